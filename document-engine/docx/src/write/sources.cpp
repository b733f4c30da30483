// The bibliography sources: one custom XML data store item in the
// bibliography schema, with its properties part.
#include "core_base/text.hpp"
#include "scribola_docx/xml.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write {

namespace {

constexpr std::string_view BIB_NS = "http://schemas.openxmlformats.org/officeDocument/2006/bibliography";

std::string_view source_type(std::string_view kind) {
    std::string k = core_base::text::ascii_lower(kind);
    static constexpr std::pair<std::string_view, std::string_view> table[] = {
        {"art", "Art"},
        {"book", "Book"},
        {"case", "Case"},
        {"film", "Film"},
        {"misc", "Misc"},
        {"other", "Misc"},
        {"site", "InternetSite"},
        {"website", "InternetSite"},
        {"internetsite", "InternetSite"},
        {"report", "Report"},
        {"patent", "Patent"},
        {"thesis", "Thesis"},
        {"chapter", "BookSection"},
        {"booksection", "BookSection"},
        {"article", "JournalArticle"},
        {"journal", "JournalArticle"},
        {"journalarticle", "JournalArticle"},
        {"standard", "Standard"},
        {"interview", "Interview"},
        {"periodical", "ArticleInAPeriodical"},
        {"articleinaperiodical", "ArticleInAPeriodical"},
        {"conference", "ConferenceProceedings"},
        {"proceedings", "ConferenceProceedings"},
        {"conferenceproceedings", "ConferenceProceedings"},
        {"performance", "Performance"},
        {"soundrecording", "SoundRecording"},
        {"electronicsource", "ElectronicSource"},
        {"documentfrominternetsite", "DocumentFromInternetSite"},
    };
    for (auto [from, to] : table)
        if (k == from)
            return to;
    return "Book";
}

std::vector<std::string> split(std::string_view text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto at = text.find(sep, start);
        out.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return out;
        start = at + 1;
    }
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    for (std::size_t i = 0; i < text.size();) {
        auto d = core_base::text::utf8_decode(text, i);
        std::size_t len = d.length == 0 ? 1 : d.length;
        if (core_base::text::is_white_space(d.c)) {
            if (!cur.empty())
                out.push_back(std::move(cur));
            cur.clear();
        } else {
            cur.append(text, i, len);
        }
        i += len;
    }
    if (!cur.empty())
        out.push_back(std::move(cur));
    return out;
}

void text_el(std::string& out, std::string_view name, const std::string& value) {
    if (!value.empty())
        xml::write_text_element(out, name, {}, value);
}

} // namespace

void write_name_list(std::string& out, std::string_view names) {
    xml::write_start(out, "b:NameList");
    for (const auto& piece : split(names, ';')) {
        std::string_view person = core_base::text::trim_white_space(piece);
        if (person.empty())
            continue;
        std::string_view last = person, rest;
        if (auto comma = person.find(','); comma != std::string_view::npos) {
            last = core_base::text::trim_white_space(person.substr(0, comma));
            rest = core_base::text::trim_white_space(person.substr(comma + 1));
        }
        xml::write_start(out, "b:Person");
        xml::write_text_element(out, "b:Last", {}, last);
        auto w = words(rest);
        if (!w.empty()) {
            xml::write_text_element(out, "b:First", {}, w[0]);
            std::string middle;
            for (std::size_t i = 1; i < w.size(); ++i)
                middle += (i > 1 ? " " : "") + w[i];
            if (!middle.empty())
                xml::write_text_element(out, "b:Middle", {}, middle);
        }
        xml::write_end(out, "b:Person");
    }
    xml::write_end(out, "b:NameList");
}

std::string write_sources_part(const scribola_doc::Document& doc) {
    const auto& style_setting = doc.settings.get().bib_style;
    std::string style = style_setting ? std::string(core_base::text::trim_white_space(*style_setting)) : std::string();
    if (style.empty())
        style = "APA";
    std::string selected;
    for (char c : style)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            selected += c;
    selected = "\\" + (selected.empty() ? std::string("APA") : selected) + ".XSL";
    std::string out(xml::XML_DECLARATION);
    xml::write_start(out, "b:Sources",
                     {{"SelectedStyle", selected}, {"StyleName", style}, {"xmlns:b", BIB_NS}, {"xmlns", BIB_NS}});
    for (const auto& s : doc.sources) {
        xml::write_start(out, "b:Source");
        xml::write_text_element(out, "b:Tag", {}, s.tag);
        xml::write_text_element(out, "b:SourceType", {}, source_type(s.kind));
        if (!s.author.empty() || !s.editor.empty()) {
            xml::write_start(out, "b:Author");
            if (!s.author.empty()) {
                xml::write_start(out, "b:Author");
                write_name_list(out, s.author);
                xml::write_end(out, "b:Author");
            }
            if (!s.editor.empty()) {
                xml::write_start(out, "b:Editor");
                write_name_list(out, s.editor);
                xml::write_end(out, "b:Editor");
            }
            xml::write_end(out, "b:Author");
        }
        text_el(out, "b:Title", s.title);
        text_el(out, "b:Year", s.year);
        text_el(out, "b:Month", s.month);
        text_el(out, "b:Day", s.day);
        text_el(out, "b:City", s.city);
        text_el(out, "b:Publisher", s.publisher);
        text_el(out, "b:JournalName", s.journal);
        text_el(out, "b:Edition", s.edition);
        text_el(out, "b:Volume", s.volume);
        text_el(out, "b:Issue", s.issue);
        text_el(out, "b:Pages", s.pages);
        text_el(out, "b:URL", s.url);
        if (!s.accessed.empty()) {
            std::string_view t = core_base::text::trim_white_space(s.accessed);
            std::string year(t), month, day;
            if (!t.empty()) {
                char sep = t.find('-') != std::string_view::npos ? '-' : t.find('/') != std::string_view::npos ? '/' : 0;
                if (sep) {
                    auto pieces = split(t, sep);
                    auto trim = [](const std::string& p) { return std::string(core_base::text::trim_white_space(p)); };
                    if (pieces.size() == 2 || pieces.size() == 3) {
                        year = trim(pieces[0]);
                        month = trim(pieces[1]);
                        if (pieces.size() == 3)
                            day = trim(pieces[2]);
                    }
                }
            }
            text_el(out, "b:YearAccessed", year);
            text_el(out, "b:MonthAccessed", month);
            text_el(out, "b:DayAccessed", day);
            xml::write_text_element(out, "b:Accessed", {}, s.accessed);
        }
        if (!s.doi.empty()) {
            xml::write_text_element(out, "b:DOI", {}, s.doi);
            xml::write_text_element(out, "b:StandardNumber", {}, s.doi);
        }
        xml::write_end(out, "b:Source");
    }
    xml::write_end(out, "b:Sources");
    return out;
}

void write_sources(const scribola_doc::Document& doc, Assembly& a, PartRels& package_rels) {
    if (doc.sources.empty())
        return;
    package::add_relationship(package_rels, std::string(REL_BASE) + "customXml", "customXml/item1.xml", false);
    PartRels item_rels;
    package::add_relationship(item_rels, std::string(REL_BASE) + "customXmlProps", "itemProps1.xml", false);
    register_part(a, "customXml/item1.xml", write_sources_part(doc),
                  "application/vnd.openxmlformats-officedocument.customXml+xml", std::move(item_rels));
    std::string props(xml::XML_DECLARATION);
    xml::write_start(props, "ds:datastoreItem",
                     {{"xmlns:ds", "http://schemas.openxmlformats.org/officeDocument/2006/customXml"},
                      {"ds:itemID", "{3315B9A8-2323-4554-B8B2-1234567890AB}"}});
    xml::write_start(props, "ds:schemaRefs");
    xml::write_empty(props, "ds:schemaRef", {{"ds:uri", BIB_NS}});
    xml::write_end(props, "ds:schemaRefs");
    xml::write_end(props, "ds:datastoreItem");
    register_part(a, "customXml/itemProps1.xml", std::move(props),
                  "application/vnd.openxmlformats-officedocument.customXmlProperties+xml", {});
}

} // namespace scribola_docx::write
