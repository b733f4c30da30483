// The styles and numbering parts: the style sheet with its document defaults
// and table styles, and the list definitions with their instances.
#include <algorithm>
#include <cmath>
#include <set>

#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "scribola_docx/xml.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write {

namespace {

using scribola_doc::styles::Style;
using scribola_doc::styles::StyleKind;
using scribola_doc::styles::TablePart;

// The return after the switch catches a value outside the enumeration, so such a style is still
// written as a paragraph style. Without it the function would run off its end for that value.
std::string_view kind_name(StyleKind k) {
    switch (k) {
    case StyleKind::Paragraph: return "paragraph";
    case StyleKind::Character: return "character";
    case StyleKind::Table: return "table";
    case StyleKind::Numbering: return "numbering";
    }
    return "paragraph";
}

// Gives the style id that counts as the default of its kind when the sheet flags none.
// write_styles compares it with the id exactly, case included, and not with the display name.
std::string_view conventional_default(StyleKind k) {
    switch (k) {
    case StyleKind::Paragraph: return "Normal";
    case StyleKind::Character: return "DefaultParagraphFont";
    case StyleKind::Table: return "TableNormal";
    case StyleKind::Numbering: return "NoList";
    }
    return "";
}

// Word stores its built-in style names in lower case, so a display name is mapped back before it
// goes into "w:name". Only that element passes through here; ids and the references between styles
// keep their spelling. A name that matches nothing is returned unchanged.
std::string builtin_name(std::string_view text) {
    static constexpr std::pair<std::string_view, std::string_view> names[] = {
        {"Caption", "caption"},
        {"Header", "header"},
        {"Footer", "footer"},
        {"Footnote Text", "footnote text"},
        {"Footnote Reference", "footnote reference"},
        {"Endnote Text", "endnote text"},
        {"Endnote Reference", "endnote reference"},
        {"Annotation Text", "annotation text"},
        {"Annotation Reference", "annotation reference"},
        {"Annotation Subject", "annotation subject"},
        {"Table of Figures", "table of figures"},
        {"Normal Indent", "normal indent"},
        {"Line Number", "line number"},
        {"Page Number", "page number"},
        {"Index Heading", "index heading"},
        {"Envelope Address", "envelope address"},
        {"Envelope Return", "envelope return"},
        {"TOA Heading", "toa heading"},
        {"Table of Authorities", "table of authorities"},
    };
    for (const auto& [display, name] : names)
        if (core_base::text::ascii_iequal(text, display))
            return std::string(name);
    // Numbered names must be the prefix plus exactly one digit, and the prefix is matched with its
    // case, unlike the table above. "Heading 1" becomes "heading 1", while "Heading 10" is one
    // character too long and stays as it is.
    for (auto [prefix, lower] : {std::pair<std::string_view, std::string_view>{"Heading ", "heading "},
                                 {"TOC ", "toc "},
                                 {"Index ", "index "}})
        if (text.size() == prefix.size() + 1 && text.starts_with(prefix) && text.back() >= '0' && text.back() <= '9')
            return std::string(lower) + text.back();
    return std::string(text);
}

// Writes the table-wide properties first and then one "w:tblStylePr" for each part that has
// something to say. This is the order the format sets for the tail of a style, so write_style
// calls it last.
void write_table_style(std::string& out, const scribola_doc::styles::TableStyleParts& t) {
    if (t.borders || t.cell_margins || t.band_size || t.col_band_size) {
        xml::write_start(out, "w:tblPr");
        // The test is for presence, not for a value above zero, so a stored 0 is written as 0.
        // Large sizes are cut: 5000 comes out as 1000.
        if (t.band_size)
            xml::write_empty(out, "w:tblStyleRowBandSize",
                             {{"w:val", std::to_string(std::min<std::uint32_t>(*t.band_size, 1000))}});
        if (t.col_band_size)
            xml::write_empty(out, "w:tblStyleColBandSize",
                             {{"w:val", std::to_string(std::min<std::uint32_t>(*t.col_band_size, 1000))}});
        if (t.borders)
            props::write_borders(out, "w:tblBorders", *t.borders, "w:insideH");
        if (t.cell_margins)
            props::write_margins(out, "w:tblCellMar", *t.cell_margins);
        xml::write_end(out, "w:tblPr");
    }
    for (TablePart part : scribola_doc::styles::parts_in_applied_order) {
        auto f = t.part(part);
        bool chr = !f.chr.formatting().is_empty();
        // Borders of the whole table are not repeated at cell level. A WholeTable part that has
        // borders and nothing else is therefore skipped by the test below.
        bool borders = part != TablePart::WholeTable && f.borders;
        if (!f.align && !chr && !borders && !f.fill && !f.v_align)
            continue;
        xml::write_start(out, "w:tblStylePr",
                         {{"w:type", scribola_doc::styles::table_part_names[static_cast<std::size_t>(part)]}});
        if (f.align) {
            // The alignment is carried in an otherwise default ParaProps so that write_ppr does
            // the spelling, the same as for ordinary paragraphs.
            scribola_doc::ParaProps p;
            p.align = f.align;
            xml::write_start(out, "w:pPr");
            write_ppr(out, p, false, nullptr);
            xml::write_end(out, "w:pPr");
        }
        if (chr) {
            xml::write_start(out, "w:rPr");
            write_rpr(out, f.chr);
            xml::write_end(out, "w:rPr");
        }
        // The cell element is opened only when one of its three possible children will follow.
        // Paragraph, run and cell properties must stay in this order to fit the schema.
        if (borders || f.fill || f.v_align) {
            xml::write_start(out, "w:tcPr");
            if (borders)
                props::write_borders(out, "w:tcBorders", *f.borders, "w:insideH");
            if (f.fill)
                props::write_shading(out, *f.fill);
            if (f.v_align)
                xml::write_empty(out, "w:vAlign", {{"w:val", scribola_doc::props::name(*f.v_align)}});
            xml::write_end(out, "w:tcPr");
        }
        xml::write_end(out, "w:tblStylePr");
    }
}

// The children of "w:style" form a fixed sequence in the schema, from the name through the flags
// to the properties. A new element has to go in at its own place in that sequence, not at the end.
void write_style(std::string& out, const Style& s, bool is_default) {
    std::vector<xml::Attr> attrs{{"w:type", kind_name(s.kind)}, {"w:styleId", s.id}};
    if (is_default)
        attrs.emplace_back("w:default", "1");
    if (!s.builtin)
        attrs.emplace_back("w:customStyle", "1");
    xml::write_start(out, "w:style", xml::Attrs(attrs));
    // A style without a name is listed under its id, so "w:name" is written in either case.
    xml::write_empty(out, "w:name", {{"w:val", builtin_name(s.name.empty() ? s.id : s.name)}});
    if (s.based_on)
        xml::write_empty(out, "w:basedOn", {{"w:val", *s.based_on}});
    if (s.next)
        xml::write_empty(out, "w:next", {{"w:val", *s.next}});
    if (s.linked)
        xml::write_empty(out, "w:link", {{"w:val", *s.linked}});
    if (s.priority)
        xml::write_empty(out, "w:uiPriority", {{"w:val", std::to_string(*s.priority)}});
    // The pair means hidden until first used: with "w:semiHidden" alone the style would stay out
    // of the list even after a paragraph takes it.
    if (s.hidden) {
        xml::write_empty(out, "w:semiHidden");
        xml::write_empty(out, "w:unhideWhenUsed");
    }
    if (s.quick)
        xml::write_empty(out, "w:qFormat");
    if (s.locked)
        xml::write_empty(out, "w:locked");
    // Character styles cannot hold paragraph properties, so theirs are passed over. For the other
    // kinds, comparing with a default ParaProps keeps an empty "w:pPr" out of the part.
    if (s.kind != StyleKind::Character && !(s.para == scribola_doc::ParaProps{})) {
        xml::write_start(out, "w:pPr");
        write_ppr(out, s.para, false, nullptr);
        xml::write_end(out, "w:pPr");
    }
    if (s.kind != StyleKind::Numbering && !s.chr.formatting().is_empty()) {
        xml::write_start(out, "w:rPr");
        write_rpr(out, s.chr);
        xml::write_end(out, "w:rPr");
    }
    if (s.table)
        write_table_style(out, *s.table);
    xml::write_end(out, "w:style");
}

// Maps to the spellings of "w:lvlJc", where justified text is called "both". A value outside the
// enumeration falls back to "left".
std::string_view level_jc(scribola_doc::props::Align a) {
    using scribola_doc::props::Align;
    switch (a) {
    case Align::Left: return "left";
    case Align::Center: return "center";
    case Align::Right: return "right";
    case Align::Justify: return "both";
    case Align::Distribute: return "distribute";
    }
    return "left";
}

} // namespace

std::string write_styles(const scribola_doc::StyleSheet& sheet) {
    std::string out;
    start_root(out, "w:styles");
    xml::write_start(out, "w:docDefaults");
    xml::write_start(out, "w:rPrDefault");
    xml::write_start(out, "w:rPr");
    // A sheet with no default size gets 11 written explicitly, so the reader's own fallback does
    // not decide the text size. The size is set on a copy because the sheet is const.
    if (sheet.default_chr.size) {
        write_rpr(out, sheet.default_chr);
    } else {
        scribola_doc::CharProps sized = sheet.default_chr;
        sized.size = 11;
        write_rpr(out, sized);
    }
    xml::write_end(out, "w:rPr");
    xml::write_end(out, "w:rPrDefault");
    // The presence flag keeps an empty "w:pPrDefault" for a sheet that had one, even when each
    // property equals its default.
    if (sheet.default_para_present || !(sheet.default_para == scribola_doc::ParaProps{})) {
        xml::write_start(out, "w:pPrDefault");
        xml::write_start(out, "w:pPr");
        write_ppr(out, sheet.default_para, false, nullptr);
        xml::write_end(out, "w:pPr");
        xml::write_end(out, "w:pPrDefault");
    }
    xml::write_end(out, "w:docDefaults");
    // The latent styles go back as they were read, but only when they stand
    // on their own: damaged text would make the whole part unreadable.
    if (sheet.latent_styles) {
        if (auto ok = xml::check_kept_markup(*sheet.latent_styles))
            out += *sheet.latent_styles;
        else
            SEVO_WARN("scribola_docx::write", "docx: kept latent styles are malformed (" + ok.error().text() +
                                                  "); the latent styles are left out");
    }
    // All explicit defaults are collected before any style is written, because a flagged style may
    // come after the conventional one. If "Body" is flagged as the paragraph default, "Normal" is
    // not marked as well, wherever it stands in the list.
    std::set<StyleKind> flagged;
    for (const auto& s : sheet.styles)
        if (s.default_)
            flagged.insert(s.kind);
    for (const auto& s : sheet.styles) {
        bool is_default = s.default_ || (!flagged.count(s.kind) && s.id == conventional_default(s.kind));
        write_style(out, s, is_default);
    }
    xml::write_end(out, "w:styles");
    return out;
}

// Serves both the levels of a definition and the full replacements inside "w:lvlOverride". The
// index comes from the caller, since the level itself is not asked for its position.
void write_level(std::string& out, unsigned index, const scribola_doc::Numbering::Level& l) {
    xml::write_start(out, "w:lvl", {{"w:ilvl", std::to_string(index)}});
    xml::write_empty(out, "w:start", {{"w:val", std::to_string(l.start)}});
    xml::write_empty(out, "w:numFmt", {{"w:val", scribola_doc::section::ooxml(l.format)}});
    // Zero means that the level keeps counting and does not restart. A restart level outside 1 to
    // 9 is left out, which gives the format's usual behaviour of restarting after any higher
    // level.
    if (!l.restart)
        xml::write_empty(out, "w:lvlRestart", {{"w:val", "0"}});
    else if (l.restart_after && *l.restart_after >= 1 && *l.restart_after <= 9)
        xml::write_empty(out, "w:lvlRestart", {{"w:val", std::to_string(*l.restart_after)}});
    if (l.style)
        xml::write_empty(out, "w:pStyle", {{"w:val", *l.style}});
    if (l.legal)
        xml::write_empty(out, "w:isLgl");
    using LevelSuffix = scribola_doc::Numbering::LevelSuffix;
    // A tab is what the format assumes when "w:suff" is absent, so only the space and the empty
    // suffix are spelled out.
    if (l.suffix != LevelSuffix::Tab)
        xml::write_empty(out, "w:suff", {{"w:val", l.suffix == LevelSuffix::Space ? "space" : "nothing"}});
    xml::write_empty(out, "w:lvlText", {{"w:val", l.text}});
    xml::write_empty(out, "w:lvlJc", {{"w:val", level_jc(l.align)}});
    xml::write_start(out, "w:pPr");
    if (l.tab && std::isfinite(*l.tab)) {
        xml::write_start(out, "w:tabs");
        xml::write_empty(out, "w:tab", {{"w:val", "num"}, {"w:pos", std::to_string(props::twips(*l.tab, -1584, 1584))}});
        xml::write_end(out, "w:tabs");
    }
    std::string left = std::to_string(props::twips(l.indent, -14400, 14400));
    // The sign of the hanging indent chooses the attribute, as the two exclude each other and take
    // no negative value here. A hanging of 18 gives "w:hanging" from 18, and one of -18 gives
    // "w:firstLine" from 18.
    if (l.hanging >= 0)
        xml::write_empty(out, "w:ind",
                         {{"w:left", left}, {"w:hanging", std::to_string(props::twips(l.hanging, 0, 14400))}});
    else
        xml::write_empty(out, "w:ind",
                         {{"w:left", left}, {"w:firstLine", std::to_string(props::twips(-l.hanging, 0, 14400))}});
    xml::write_end(out, "w:pPr");
    write_rpr_element(out, l.chr);
    xml::write_end(out, "w:lvl");
}

// Writes all definitions before the first instance, as the schema demands. Each "w:num" then
// points back to its definition by abstract id.
std::string write_numbering(const scribola_doc::Document& doc) {
    const auto& numbering = doc.numbering.get();
    std::string out;
    start_root(out, "w:numbering");
    std::set<std::string> nsids;
    for (const auto& a : numbering.abstracts) {
        xml::write_start(out, "w:abstractNum", {{"w:abstractNumId", std::to_string(a.id)}});
        // The nsid identifies one list definition, so a repeated value is kept for the first
        // definition that has it and omitted from later ones.
        if (a.nsid && nsids.insert(*a.nsid).second)
            xml::write_empty(out, "w:nsid", {{"w:val", *a.nsid}});
        // A stored type wins. Otherwise the level count decides: three levels give "multilevel",
        // while one or none gives "singleLevel".
        std::string multi = a.multi_level_type ? *a.multi_level_type
                            : a.levels.size() > 1 ? std::string("multilevel")
                                                  : std::string("singleLevel");
        xml::write_empty(out, "w:multiLevelType", {{"w:val", multi}});
        if (a.tmpl)
            xml::write_empty(out, "w:tmpl", {{"w:val", *a.tmpl}});
        if (a.name)
            xml::write_empty(out, "w:name", {{"w:val", *a.name}});
        for (std::size_t i = 0; i < a.levels.size() && i < 9; ++i)
            write_level(out, static_cast<unsigned>(i), a.levels[i]);
        xml::write_end(out, "w:abstractNum");
    }
    for (const auto& n : numbering.nums) {
        xml::write_start(out, "w:num", {{"w:numId", std::to_string(n.id)}});
        xml::write_empty(out, "w:abstractNumId", {{"w:val", std::to_string(n.abstract_id)}});
        // Walking the levels in order, not the stored overrides, yields at most one
        // "w:lvlOverride" per level, in ascending order, with a start value and a replacement
        // level joined in it.
        for (unsigned level = 0; level < 9; ++level) {
            const std::uint32_t* start = nullptr;
            const scribola_doc::Numbering::Level* over = nullptr;
            // Levels above 8 are folded onto 8 and the first match wins, so with overrides for 8
            // and then 12 the one for 12 is ignored. The entries are bound by reference because
            // the pointers outlive the loop.
            for (const auto& [l, s] : n.start_overrides)
                if (std::min<unsigned>(l, 8) == level) {
                    start = &s;
                    break;
                }
            for (const auto& [l, lv] : n.level_overrides)
                if (std::min<unsigned>(l, 8) == level) {
                    over = &lv;
                    break;
                }
            if (!start && !over)
                continue;
            xml::write_start(out, "w:lvlOverride", {{"w:ilvl", std::to_string(level)}});
            if (start)
                xml::write_empty(out, "w:startOverride", {{"w:val", std::to_string(*start)}});
            if (over)
                write_level(out, level, *over);
            xml::write_end(out, "w:lvlOverride");
        }
        xml::write_end(out, "w:num");
    }
    xml::write_end(out, "w:numbering");
    return out;
}

} // namespace scribola_docx::write
