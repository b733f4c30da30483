// Citation sources: one record per "b:Source", its people joined as
// "Last, First Middle" names, repeated works taken once.
#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "scribola_docx/bibliography.hpp"
#include "read/story.hpp"
#include "scribola_docx/helpers.hpp"
#include "text_util.hpp"

namespace scribola_docx::bibliography {

namespace {

constexpr xml::Namespace WORD_2004[] = {{"b", "http://schemas.microsoft.com/office/word/2004/10/bibliography"}};
constexpr std::size_t MAX_STYLE = 64;

// Looks at direct children only and ignores the prefix. The first match in document order wins, so
// a repeated element has no effect; null means there is none.
const xml::El* child_local(const xml::El& el, std::string_view local) {
    for (const xml::El* c : el.elements())
        if (c->local() == local)
            return c;
    return nullptr;
}

// A missing child and a child without text both give an empty string, so callers test only for
// empty when they choose a fallback.
std::string child_text(const xml::El& el, std::string_view local) {
    const xml::El* c = child_local(el, local);
    return c ? c->text() : std::string();
}

// Persons found by name_list_persons come first; Person elements directly under el are added only
// where el has no NameList child. Smith with first name Ann and middle name B gives "Smith, Ann
// B", and the next person follows after "; ".
std::string name_list(const xml::El& el) {
    std::vector<const xml::El*> persons = name_list_persons(el);
    if (!child_local(el, "NameList"))
        for (const xml::El* p : el.elements())
            if (p->local() == "Person")
                persons.push_back(p);
    std::string out;
    for (const xml::El* p : persons) {
        std::string last = child_text(*p, "Last"), first = child_text(*p, "First"), middle = child_text(*p, "Middle");
        std::string name;
        // Without a first name the last name stands alone and a middle name is ignored. A person
        // with neither is skipped and leaves no stray separator.
        if (first.empty()) {
            if (last.empty())
                continue;
            name = last;
        } else {
            name = last + ", " + first + (middle.empty() ? "" : " " + middle);
        }
        if (!out.empty())
            out += "; ";
        out += name;
    }
    return out;
}

// Maps a source type to the kind the model uses, accepting the table's spelling or its
// all-lowercase form. An empty type counts as a book; JournalArticle and journalarticle both give
// article; a type outside the table, such as Art, comes back lowercased as art.
std::string kind_of(std::string_view type) {
    type = core_base::text::trim_white_space(type);
    static constexpr std::pair<std::string_view, std::string_view> kinds[] = {
        {"Book", "book"},
        {"Case", "case"},
        {"Film", "film"},
        {"Misc", "other"},
        {"Report", "report"},
        {"Patent", "patent"},
        {"Thesis", "thesis"},
        {"Standard", "standard"},
        {"Interview", "interview"},
        {"BookSection", "bookSection"},
        {"Performance", "performance"},
        {"InternetSite", "website"},
        {"DocumentFromInternetSite", "website"},
        {"JournalArticle", "article"},
        {"SoundRecording", "soundrecording"},
        {"ElectronicSource", "electronicsource"},
        {"ArticleInAPeriodical", "periodical"},
        {"ConferenceProceedings", "conference"},
    };
    if (type.empty())
        return "book";
    for (auto [name, kind] : kinds)
        if (type == name || type == core_base::text::ascii_lower(name))
            return std::string(kind);
    if (type == "article" || type == "website")
        return std::string(type);
    return core_base::text::ascii_lower(type);
}

} // namespace

// The caller owns seen, so sources already met in an earlier call with the same object are dropped
// here too. max limits the kept sources of this one list.
SourceList read_source_list(const xml::El& root, SeenSources& seen, std::size_t max) {
    SourceList out;
    for (const auto& [k, v] : root.attrs) {
        auto colon = k.rfind(':');
        if ((colon == std::string::npos ? std::string_view(k) : std::string_view(k).substr(colon + 1)) != "StyleName")
            continue;
        std::string_view style = core_base::text::trim_white_space(v);
        if (!style.empty())
            out.style = read::first_chars(style, MAX_STYLE);
        break;
    }
    for (const xml::El* e : root.elements()) {
        if (e->local() != "Source")
            continue;
        // Tested only on reaching another Source, so a list with exactly max sources ends without
        // a warning.
        if (out.sources.size() >= max) {
            SEVO_WARN("scribola_docx::bibliography",
                      "docx: more than " + std::to_string(max) + " bibliography sources; the rest are dropped");
            break;
        }
        scribola_doc::Source s;
        using Field = std::string scribola_doc::Source::*;
        static constexpr std::pair<Field, std::string_view> plain[] = {
            {&scribola_doc::Source::tag, "Tag"},         {&scribola_doc::Source::title, "Title"},
            {&scribola_doc::Source::year, "Year"},       {&scribola_doc::Source::publisher, "Publisher"},
            {&scribola_doc::Source::city, "City"},       {&scribola_doc::Source::journal, "JournalName"},
            {&scribola_doc::Source::volume, "Volume"},   {&scribola_doc::Source::pages, "Pages"},
            {&scribola_doc::Source::url, "URL"},         {&scribola_doc::Source::edition, "Edition"},
            {&scribola_doc::Source::issue, "Issue"},     {&scribola_doc::Source::month, "Month"},
            {&scribola_doc::Source::day, "Day"},
        };
        for (auto [field, name] : plain)
            s.*field = child_text(*e, name);
        s.kind = kind_of(child_text(*e, "SourceType"));
        const xml::El* contributors = child_local(*e, "Author");
        if (contributors) {
            // The outer Author element groups the roles and the inner one holds the authors
            // proper. If the inner one is missing or yields no names, the people are looked for
            // under the outer element itself.
            const xml::El* author = child_local(*contributors, "Author");
            s.author = author ? name_list(*author) : std::string();
            if (s.author.empty())
                s.author = name_list(*contributors);
            if (const xml::El* editor = child_local(*contributors, "Editor"))
                s.editor = name_list(*editor);
        }
        if (s.editor.empty())
            if (const xml::El* editor = child_local(*e, "Editor"))
                s.editor = name_list(*editor);
        s.accessed = child_text(*e, "Accessed");
        if (s.accessed.empty()) {
            std::string year = child_text(*e, "YearAccessed"), month = child_text(*e, "MonthAccessed"),
                        day = child_text(*e, "DayAccessed");
            // The parts are joined as they stand, without padding: 2024, 5 and 7 give 2024-5-7. A
            // day without a month is dropped, which leaves the year alone.
            if (!year.empty() && !month.empty())
                s.accessed = year + "-" + month + (day.empty() ? "" : "-" + day);
            else
                s.accessed = year;
        }
        s.doi = child_text(*e, "DOI");
        if (s.doi.empty())
            s.doi = child_text(*e, "StandardNumber");
        if (!s.tag.empty()) {
            // A tag alone identifies a source: the first one is kept and a later one with the same
            // tag is dropped, whatever its title.
            if (!seen.tags.insert(s.tag).second)
                continue;
        } else {
            if (s.title.empty() && s.author.empty() && s.editor.empty())
                continue;
            // Untagged sources are compared by title together with author, or editor when there is
            // no author, so equal titles by different people are both kept.
            if (!seen.titles.emplace(s.title, s.author.empty() ? s.editor : s.author).second)
                continue;
        }
        out.sources.push_back(std::move(s));
    }
    return out;
}

DocxResult<SourceList> read_sources(std::string_view text) {
    SEVO_TRY(xml::El root, xml::parse(text, WORD_2004));
    if (root.name != "b:Sources")
        return core_base::err(
            DocxError::not_word_document("root element is " + shown(root.name)));
    SeenSources seen;
    return read_source_list(root, seen, MAX_SOURCES);
}

} // namespace scribola_docx::bibliography
