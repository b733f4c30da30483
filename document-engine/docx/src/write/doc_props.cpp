// The theme and the three document properties parts: core, extended and
// custom properties.
#include <array>

#include "core_base/text.hpp"
#include "scribola_docx/xml.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write {

// Builds the theme part as text in the order the schema sets: colours, fonts, formats. Colours and
// font names come from the settings, while the format lists are constant text. One name, with a
// built-in one standing in when the settings have none, labels the theme and its three schemes.
std::string write_theme(const scribola_doc::Settings& s) {
    // The order is the schema's order for the children of a:clrScheme. Position i here has to mean
    // the same colour as position i in the fallback table and in s.theme_colors.
    static constexpr std::array<std::string_view, 12> slots = {"dk1",     "lt1",     "dk2",     "lt2",
                                                               "accent1", "accent2", "accent3", "accent4",
                                                               "accent5", "accent6", "hlink",   "folHlink"};
    static constexpr std::array<std::string_view, 12> fallback = {"000000", "FFFFFF", "0E2841", "E8E8E8",
                                                                  "156082", "E97132", "196B24", "0F9ED5",
                                                                  "A02B93", "4EA72E", "467886", "96607D"};
    std::string name = s.theme_name.empty() ? std::string("Drevik") : s.theme_name;
    std::string out(xml::XML_DECLARATION);
    xml::write_start(out, "a:theme", {{"xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"}, {"name", name}});
    xml::write_start(out, "a:themeElements");
    xml::write_start(out, "a:clrScheme", {{"name", name}});
    // Colours are chosen slot by slot. With two entries in theme_colors, dk1 and lt1 come from the
    // settings and dk2 onwards from the fallback; entries past the twelfth are not read. The
    // scheme thus has its twelve colours however short the list is.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        std::string el = "a:" + std::string(slots[i]);
        std::string hex = i < s.theme_colors.size() ? s.theme_colors[i].hex() : std::string(fallback[i]);
        xml::write_start(out, el);
        xml::write_empty(out, "a:srgbClr", {{"val", hex}});
        xml::write_end(out, el);
    }
    xml::write_end(out, "a:clrScheme");
    xml::write_start(out, "a:fontScheme", {{"name", name}});
    for (auto [el, font] : {std::pair<std::string_view, const std::string*>{"a:majorFont", &s.major_font},
                            {"a:minorFont", &s.minor_font}}) {
        xml::write_start(out, el);
        xml::write_empty(out, "a:latin", {{"typeface", *font}});
        xml::write_empty(out, "a:ea", {{"typeface", ""}});
        xml::write_empty(out, "a:cs", {{"typeface", ""}});
        xml::write_end(out, el);
    }
    xml::write_end(out, "a:fontScheme");
    xml::write_start(out, "a:fmtScheme", {{"name", name}});
    // phClr is a placeholder for the colour of the shape that uses the style. The schema wants at
    // least three entries in each format list, which is why the loops below repeat an identical
    // entry three times.
    constexpr std::string_view SOLID = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
    out += "<a:fillStyleLst>";
    for (int i = 0; i < 3; ++i)
        out += SOLID;
    out += "</a:fillStyleLst><a:lnStyleLst>";
    // Widths are in EMU, 12700 to the point, so these lines are 0.5, 1 and 1.5 points wide.
    for (int w : {6350, 12700, 19050})
        out += "<a:ln w=\"" + std::to_string(w) +
               "\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
               "<a:prstDash val=\"solid\"/><a:miter lim=\"800000\"/></a:ln>";
    out += "</a:lnStyleLst><a:effectStyleLst>";
    for (int i = 0; i < 3; ++i)
        out += "<a:effectStyle><a:effectLst/></a:effectStyle>";
    out += "</a:effectStyleLst><a:bgFillStyleLst>";
    for (int i = 0; i < 3; ++i)
        out += SOLID;
    out += "</a:bgFillStyleLst>";
    xml::write_end(out, "a:fmtScheme");
    xml::write_end(out, "a:themeElements");
    xml::write_empty(out, "a:objectDefaults");
    xml::write_empty(out, "a:extraClrSchemeLst");
    xml::write_end(out, "a:theme");
    return out;
}

// Properties without a value get no element. With remove_personal_info set, the creator and the
// last editor are dropped even when they hold text, while the title, the keywords and the other
// fields stay.
std::string write_core_props(const scribola_doc::Document& doc) {
    const auto& c = doc.core.get();
    const auto& s = doc.settings.get();
    std::string out(xml::XML_DECLARATION);
    xml::write_start(out, "cp:coreProperties",
                     {{"xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
                      {"xmlns:dc", "http://purl.org/dc/elements/1.1/"},
                      {"xmlns:dcterms", "http://purl.org/dc/terms/"},
                      {"xmlns:dcmitype", "http://purl.org/dc/dcmitype/"},
                      {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"}});
    auto text = [&](std::string_view el, const std::string& v) {
        if (!v.empty())
            xml::write_text_element(out, el, {}, v);
    };
    text("dc:title", c.title);
    text("dc:subject", c.subject);
    if (!s.remove_personal_info)
        text("dc:creator", c.creator);
    text("cp:keywords", c.keywords);
    text("dc:description", c.description);
    if (!s.remove_personal_info)
        text("cp:lastModifiedBy", c.last_modified_by);
    text("cp:category", c.category);
    // Zero plays the part here that an empty string has for the text fields: no revision is
    // recorded, so no element is written.
    if (c.revision != 0)
        xml::write_text_element(out, "cp:revision", {}, std::to_string(c.revision));
    // The document's own dates stay: removing dates concerns the marks of
    // tracked changes and comments.
    if (!c.created.empty())
        xml::write_text_element(out, "dcterms:created", {{"xsi:type", "dcterms:W3CDTF"}}, c.created);
    // Core properties require the xsi:type on dcterms dates. The stored string is copied as it is,
    // so it must already be in the W3CDTF form that the type promises.
    if (!c.modified.empty())
        xml::write_text_element(out, "dcterms:modified", {{"xsi:type", "dcterms:W3CDTF"}}, c.modified);
    xml::write_end(out, "cp:coreProperties");
    return out;
}

// Words and paragraphs are counted afresh on each call, the words in the body story. Further
// properties come from a kept passthrough entry, when there is one and it is not null.
std::string write_app_props(const scribola_doc::Document& doc) {
    std::string out(xml::XML_DECLARATION);
    xml::write_start(out, "Properties",
                     {{"xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"},
                      {"xmlns:vt", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"}});
    xml::write_text_element(out, "Application", {}, "Scribola");
    xml::write_text_element(out, "Words", {}, std::to_string(doc.story_word_count(scribola_doc::StoryRef::body())));
    xml::write_text_element(out, "Paragraphs", {}, std::to_string(doc.paragraph_count()));
    xml::write_text_element(out, "DocSecurity", {}, "0");
    if (auto it = doc.passthrough.find("scribola:app.kept"); it != doc.passthrough.end() && it->second) {
        std::string raw(it->second->begin(), it->second->end());
        // The kept data is raw bytes, so it is first turned into valid UTF-8. The line, key and
        // value below are views into this string, which must stay unchanged until the loop ends.
        std::string text = core_base::text::utf8_lossy(raw);
        bool anonymous = doc.settings.get().remove_personal_info;
        std::size_t start = 0;
        // Eight is the number of known keys. After a final line break start equals text.size();
        // that pass sees an empty line without a tab and then stops because no further break is
        // found.
        for (int line = 0; line < 8 && start <= text.size(); ++line) {
            std::size_t nl = text.find('\n', start);
            std::string_view l(text.data() + start, (nl == std::string::npos ? text.size() : nl) - start);
            if (!l.empty() && l.back() == '\r')
                l.remove_suffix(1);
            // The first tab splits the line, so later tabs stay in the value, and a line without a
            // tab is passed over. "Template", a tab, "Normal.dotm" and a carriage return give the
            // key Template and the value Normal.dotm.
            auto tab = l.find('\t');
            if (tab != std::string_view::npos) {
                std::string_view key = l.substr(0, tab), value = l.substr(tab + 1);
                // The key becomes an element name, so it must equal a listed name exactly, case
                // included. Free text from the kept lines can't reach the markup as a tag.
                bool known = false;
                for (std::string_view k : {"Template", "Manager", "Company", "HyperlinkBase", "ScaleCrop",
                                           "LinksUpToDate", "SharedDoc", "HyperlinksChanged"})
                    known = known || key == k;
                if (known && !(anonymous && (key == "Manager" || key == "Company")))
                    xml::write_text_element(out, key, {}, value);
            }
            if (nl == std::string::npos)
                break;
            start = nl + 1;
        }
    }
    xml::write_end(out, "Properties");
    return out;
}

std::string write_custom_props(const scribola_doc::Document& doc) {
    constexpr std::string_view VT = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
    std::string out(xml::XML_DECLARATION);
    xml::write_start(out, "Properties",
                     {{"xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties"},
                      {"xmlns:vt", VT}});
    // Raised before use, so the first property gets pid 2, the lowest one the format leaves to
    // properties. Unnamed properties are passed over before the count and take no number.
    std::uint32_t pid = 1;
    for (const auto& p : doc.custom_props) {
        if (p.name.empty())
            continue;
        ++pid;
        std::string id = std::to_string(pid);
        xml::Attr attrs[] = {{"fmtid", "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}"}, {"pid", id}, {"name", p.name}};
        if (p.kind == "raw") {
            // The wrapper gives the fragment a single root and binds the vt prefix, so it can be
            // parsed by itself. It serves the check alone: what is written is the bare value. A
            // value that fails is dropped whole and its pid stays unused, which leaves a gap but
            // no duplicate.
            std::string wrapped = "<x xmlns:vt=\"" + std::string(VT) + "\">" + p.value + "</x>";
            // Copied verbatim, so it must be UTF-8 too: the parser lets bad
            // bytes pass inside CDATA and comments, and the part would not
            // be well-formed.
            if (!core_base::text::utf8_valid(p.value) || !xml::parse(wrapped, {}, true))
                continue;
            xml::write_start(out, "property", xml::Attrs(attrs));
            out += p.value;
            xml::write_end(out, "property");
            continue;
        }
        // The kind becomes the name of the vt element, so it is taken from this list and not from
        // the property. A kind that is not listed is written as lpwstr, plain text, which can hold
        // whatever the value is.
        std::string_view kind = "lpwstr";
        for (std::string_view k : {"i1", "i2", "i4", "i8", "r4", "r8", "cy", "int", "ui1", "ui2", "ui4", "ui8",
                                   "bstr", "uint", "bool", "date", "lpstr", "error", "clsid", "lpwstr", "decimal",
                                   "filetime"})
            if (p.kind == k)
                kind = k;
        xml::write_start(out, "property", xml::Attrs(attrs));
        xml::write_text_element(out, "vt:" + std::string(kind), {}, p.value);
        xml::write_end(out, "property");
    }
    xml::write_end(out, "Properties");
    return out;
}

} // namespace scribola_docx::write
