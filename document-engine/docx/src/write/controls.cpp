// Content controls: the opening of one "w:sdt" with its properties; the
// writer that opens a control closes it with "</w:sdtContent></w:sdt>".
#include <cstdio>

#include "core_telemetry/log.hpp"
#include "scribola_docx/xml.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write {

namespace {

using scribola_doc::ControlKind;

// Kept markup goes out verbatim only when it stands on its own in the part.
void write_kept(std::string& out, std::string_view markup, std::string_view what) {
    if (markup.empty())
        return;
    // A fragment that fails the check is dropped with a warning and the control is still written,
    // so one bad fragment costs only itself and not the markup around it.
    if (auto ok = xml::check_kept_markup(markup); ok)
        out += markup;
    else
        SEVO_WARN("scribola_docx::write", "docx: kept content-control " + std::string(what) +
                                              " is malformed (" + ok.error().text() + "); it is left out");
}

// Compares the spelled name, prefix included, without parsing; the snippet must begin with "<", so
// leading white space gives false.
bool is_element(std::string_view snippet, std::string_view name) {
    // The length test also guarantees that a character follows the name: "<w:label" alone has 8
    // characters against a 7-character name and is refused, which keeps the index below in range.
    if (snippet.size() <= name.size() + 1 || snippet[0] != '<' || snippet.substr(1, name.size()) != name)
        return false;
    // This character ends the name, so "w:label" matches "<w:label/>" but not "<w:labels/>".
    char next = snippet[name.size() + 1];
    return next == ' ' || next == '/' || next == '>';
}

// Upper-case hex padded to at least four digits: 0xA8 gives "00A8" and 0x2612 gives "2612". A code
// above 0xFFFF simply comes out longer, and the buffer holds the eight digits a 32-bit value can
// need.
std::string symbol_code(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
    return buf;
}

void list_items(std::string& out, std::string_view element, const std::vector<scribola_doc::control::ListItem>& items,
                const std::string& last) {
    if (last.empty())
        xml::write_start(out, element);
    else
        xml::write_start(out, element, {{"w:lastValue", last}});
    // An item without a value of its own takes its display text, so "Red" with an empty value is
    // written with "Red" in both attributes. An empty list leaves the element without children.
    for (const auto& item : items)
        xml::write_empty(out, "w:listItem",
                         {{"w:displayText", item.display}, {"w:value", item.value.empty() ? item.display : item.value}});
    xml::write_end(out, element);
}

// The variant holds one alternative, so at most one type element is written; a kind that no branch
// names writes nothing.
void type_element(std::string& out, const ControlKind& kind) {
    if (const auto* t = std::get_if<ControlKind::Text>(&kind.v)) {
        if (t->multi_line)
            xml::write_empty(out, "w:text", {{"w:multiLine", "1"}});
        else
            xml::write_empty(out, "w:text");
    } else if (const auto* c = std::get_if<ControlKind::CheckBox>(&kind.v)) {
        xml::write_start(out, "w14:checkbox");
        xml::write_empty(out, "w14:checked", {{"w14:val", c->checked ? "1" : "0"}});
        // Both states share one loop. The first entry spells out the tuple type so that the braced
        // list has a type to deduce, and the fonts are pointers into the kind, which outlives the
        // loop.
        for (auto [el, code, font] : {std::tuple<std::string_view, char32_t, const std::string*>{
                                          "w14:checkedState", c->checked_char, &c->checked_font},
                                      {"w14:uncheckedState", c->unchecked_char, &c->unchecked_font}}) {
            std::string hex = symbol_code(code);
            if (font->empty())
                xml::write_empty(out, el, {{"w14:val", hex}});
            else
                xml::write_empty(out, el, {{"w14:val", hex}, {"w14:font", *font}});
        }
        xml::write_end(out, "w14:checkbox");
    } else if (const auto* cb = std::get_if<ControlKind::ComboBox>(&kind.v)) {
        list_items(out, "w:comboBox", cb->items, cb->last_value);
    } else if (const auto* dd = std::get_if<ControlKind::DropDown>(&kind.v)) {
        list_items(out, "w:dropDownList", dd->items, dd->last_value);
    } else if (const auto* d = std::get_if<ControlKind::Date>(&kind.v)) {
        if (d->full_date.empty())
            xml::write_start(out, "w:date");
        else
            xml::write_start(out, "w:date", {{"w:fullDate", d->full_date}});
        // The pairs stand in the order the schema sets for the children of "w:date"; empty values
        // are skipped without disturbing it.
        for (auto [el, v] : {std::pair<std::string_view, const std::string*>{"w:dateFormat", &d->format},
                             {"w:lid", &d->lid},
                             {"w:storeMappedDataAs", &d->store_as},
                             {"w:calendar", &d->calendar}})
            if (!v->empty())
                xml::write_empty(out, el, {{"w:val", *v}});
        xml::write_end(out, "w:date");
    } else if (std::holds_alternative<ControlKind::Picture>(kind.v)) {
        xml::write_empty(out, "w:picture");
    } else if (const auto* g = std::get_if<ControlKind::Gallery>(&kind.v)) {
        // The flag changes only the enclosing element; the children and their order are the same
        // for both.
        std::string_view el = g->list ? "w:docPartList" : "w:docPartObj";
        xml::write_start(out, el);
        if (!g->gallery.empty())
            xml::write_empty(out, "w:docPartGallery", {{"w:val", g->gallery}});
        if (!g->category.empty())
            xml::write_empty(out, "w:docPartCategory", {{"w:val", g->category}});
        if (g->unique)
            xml::write_empty(out, "w:docPartUnique");
        xml::write_end(out, el);
    } else if (const auto* r = std::get_if<ControlKind::RepeatingSection>(&kind.v)) {
        xml::write_start(out, "w15:repeatingSection");
        if (!r->title.empty())
            xml::write_empty(out, "w15:sectionTitle", {{"w:val", r->title}});
        if (r->no_insert_delete)
            xml::write_empty(out, "w15:doNotAllowInsertDeleteSection");
        xml::write_end(out, "w15:repeatingSection");
    } else if (std::holds_alternative<ControlKind::RepeatingSectionItem>(kind.v)) {
        xml::write_empty(out, "w15:repeatingSectionItem");
    }
}

} // namespace

// The properties follow the sequence of the WordprocessingML schema, so a new one must be added at
// its place there and not just at the end.
void write_sdt_start(std::string& out, const scribola_doc::ContentControl& c) {
    xml::write_start(out, "w:sdt");
    xml::write_start(out, "w:sdtPr");
    write_kept(out, c.rpr_xml, "run properties");
    if (!c.title.empty())
        xml::write_empty(out, "w:alias", {{"w:val", c.title}});
    if (!c.tag.empty())
        xml::write_empty(out, "w:tag", {{"w:val", c.tag}});
    // The test is for presence, so an id of 0 is still written.
    if (c.id)
        xml::write_empty(out, "w:id", {{"w:val", std::to_string(*c.id)}});
    using scribola_doc::control::ControlLock;
    // An absent "w:lock" means unlocked, so that case writes nothing.
    switch (c.lock) {
    case ControlLock::Unlocked: break;
    case ControlLock::SdtLocked: xml::write_empty(out, "w:lock", {{"w:val", "sdtLocked"}}); break;
    case ControlLock::ContentLocked: xml::write_empty(out, "w:lock", {{"w:val", "contentLocked"}}); break;
    case ControlLock::SdtContentLocked: xml::write_empty(out, "w:lock", {{"w:val", "sdtContentLocked"}}); break;
    }
    if (!c.placeholder.empty()) {
        xml::write_start(out, "w:placeholder");
        xml::write_empty(out, "w:docPart", {{"w:val", c.placeholder}});
        xml::write_end(out, "w:placeholder");
    }
    if (c.temporary)
        xml::write_empty(out, "w:temporary");
    if (c.showing_placeholder)
        xml::write_empty(out, "w:showingPlcHdr");
    // Picks the kept properties that the schema places before the type element. Both loops below
    // use this one test, so each extra is offered exactly once: w15:appearance, w:label,
    // w:tabIndex come out as w:label, w:tabIndex, the type element, w15:appearance.
    auto first = [](std::string_view s) {
        return is_element(s, "w:dataBinding") || is_element(s, "w:label") || is_element(s, "w:tabIndex");
    };
    for (const auto& s : c.extra)
        if (first(s))
            write_kept(out, s, "property");
    type_element(out, c.kind);
    for (const auto& s : c.extra)
        if (!first(s))
            write_kept(out, s, "property");
    xml::write_end(out, "w:sdtPr");
    // The end properties are a sibling of "w:sdtPr", so they go out after it closes and before the
    // content opens.
    write_kept(out, c.end_pr_xml, "end properties");
    xml::write_start(out, "w:sdtContent");
}

} // namespace scribola_docx::write
