// The styles part: document defaults, latent styles and every style, table
// styles with their conditional parts; ids that change on the way in (a
// default paragraph style not called "Normal", table-of-contents styles) are
// remembered so that later references agree with the sheet.
#include "core_base/text.hpp"
#include "read/parts.hpp"
#include "read/props.hpp"
#include "read/tables.hpp"
#include "scribola_docx/helpers.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::Style;
using scribola_doc::StyleSheet;
using scribola_doc::props::ParaProps;
using scribola_doc::styles::PartFormat;
using scribola_doc::styles::StyleKind;
using scribola_doc::styles::TablePart;
using scribola_doc::styles::TableStyleParts;

// Elements beyond this count are skipped, while the ones already collected are still read.
constexpr std::size_t MAX_STYLES = 10'000;
// Counts w:tblStylePr elements of one style, including those whose type is not recognised.
constexpr std::size_t MAX_TABLE_PARTS = 64;
// The limit is on the written-out XML text, in bytes. Longer text is left out whole, because a cut
// one would no longer be well-formed.
constexpr std::size_t MAX_LATENT = 1'048'576;

// A style's parts are each optional: a missing element reads as nothing set.
ParaProps style_para_props(const ReadCtx& ctx, const El* ppr) {
    return ppr ? read_para_props(ctx, *ppr).first : ParaProps{};
}
CharProps style_run_props(const ReadCtx& ctx, const El* rpr) { return rpr ? read_run_props(ctx, *rpr) : CharProps{}; }
std::optional<scribola_doc::props::Borders> style_borders(const El* borders) {
    return borders ? std::optional(read_borders(*borders)) : std::nullopt;
}
std::optional<scribola_doc::props::Rgb> style_shading(const ReadCtx& ctx, const El* shd) {
    return shd ? read_shading(ctx, *shd) : std::nullopt;
}
std::optional<std::array<float, 4>> style_margins(const El* margins) {
    return margins ? std::optional(read_cell_margins(*margins)) : std::nullopt;
}

// An absent attribute compares unequal to both words and so reads as false, as does a spelling
// other than "1" or "true".
bool is_true(std::optional<std::string_view> v) { return v == "1" || v == "true"; }

// The id goes through map_style_id, so a reference follows the renames in ctx.style_ids. That map
// must be filled by rename_ids before this is called. A missing or empty value means no reference.
std::optional<std::string> style_ref(ReadCtx& ctx, const El& style, std::string_view child) {
    const El* e = style.child(child);
    auto v = e ? e->attr("w:val") : std::nullopt;
    if (!v || v->empty())
        return std::nullopt;
    return map_style_id(ctx, *v);
}

// A missing element is false; for one that is present, on_off decides from its value.
bool flag(const El& style, std::string_view child) {
    const El* e = style.child(child);
    return e && on_off(*e);
}

// Turns the lower-case built-in names used in the file into the ones shown to the user. Matching
// is exact and case-sensitive, and a name that is not listed comes back unchanged.
std::string display_name(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> builtin[] = {
        {"caption", "Caption"},
        {"header", "Header"},
        {"footer", "Footer"},
        {"footnote text", "Footnote Text"},
        {"footnote reference", "Footnote Reference"},
        {"endnote text", "Endnote Text"},
        {"endnote reference", "Endnote Reference"},
        {"annotation text", "Annotation Text"},
        {"annotation reference", "Annotation Reference"},
        {"annotation subject", "Annotation Subject"},
        {"table of figures", "Table of Figures"},
        {"normal indent", "Normal Indent"},
        {"line number", "Line Number"},
        {"page number", "Page Number"},
        {"index heading", "Index Heading"},
        {"envelope address", "Envelope Address"},
        {"envelope return", "Envelope Return"},
        {"toa heading", "TOA Heading"},
        {"table of authorities", "Table of Authorities"},
    };
    for (auto [from, to] : builtin)
        if (name == from)
            return std::string(to);
    static constexpr std::pair<std::string_view, std::string_view> numbered[] = {
        {"heading ", "Heading "}, {"toc ", "TOC "}, {"index ", "Index "}};
    // The size test allows exactly one character after the prefix, so "heading 1" becomes "Heading
    // 1" and "toc 3" becomes "TOC 3", while "heading 10" falls through and keeps its spelling.
    for (auto [from, to] : numbered)
        if (name.size() == from.size() + 1 && name.starts_with(from) && name.back() >= '0' && name.back() <= '9')
            return std::string(to) + name.back();
    return std::string(name);
}

// The id a default style of this kind is expected to have. read_styles compares against it to mark
// only those defaults that go by another id.
std::string_view canonical_id(StyleKind kind) {
    switch (kind) {
    case StyleKind::Paragraph: return "Normal";
    case StyleKind::Character: return "DefaultParagraphFont";
    case StyleKind::Table: return "TableNormal";
    case StyleKind::Numbering: return "NoList";
    }
    return "Normal";
}

// Numbers out of range are pulled to the nearest end instead of being refused: with a high of
// 1000, 5000 gives 1000 and -5 gives 0. Absent or unreadable values stay unset, which keeps them
// apart from a real 0.
std::optional<std::uint32_t> clamped_number(const El* el, std::uint32_t high) {
    auto v = el ? el->attr("w:val") : std::nullopt;
    auto n = v ? xml::parse_number(*v) : std::nullopt;
    if (!n)
        return std::nullopt;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(*n, 0, high));
}

// The first 10000 style elements of the part.
std::vector<const El*> style_elements(const El& root) {
    std::vector<const El*> out;
    for (const El* e : root.elements())
        if (e->name == "w:style" && out.size() < MAX_STYLES)
            out.push_back(e);
    return out;
}

// Fills ctx.style_ids before any style is read, because w:basedOn, w:next and w:link may name a
// style that comes later in the part. The default paragraph style is handled first, then the
// table-of-contents styles, which leave an id alone once it has a mapping.
void rename_ids(ReadCtx& ctx, const std::vector<const El*>& styles) {
    // When a style already owns the id "Normal", mapping another one to it would give two styles
    // the same id, and read_styles would let the later replace the earlier.
    bool has_normal = std::any_of(styles.begin(), styles.end(), [](const El* s) { return s->attr("w:styleId") == "Normal"; });
    if (!has_normal)
        for (const El* s : styles)
            if (s->attr("w:type") == "paragraph" && is_true(s->attr("w:default"))) {
                if (auto id = s->attr("w:styleId"))
                    ctx.style_ids[std::string(*id)] = "Normal";
                // Only the first default paragraph style counts; the search ends here even if that
                // style has no id.
                break;
            }
    // Starts with the ids as the file spells them and grows with the targets handed out below, so
    // no target collides with either.
    std::vector<std::string> taken;
    for (const El* s : styles)
        if (auto id = s->attr("w:styleId"))
            taken.emplace_back(*id);
    for (const El* s : styles) {
        auto type = s->attr("w:type");
        auto id = s->attr("w:styleId");
        const El* name_el = s->child("w:name");
        auto name = name_el ? name_el->attr("w:val") : std::nullopt;
        // A style without a type counts as a paragraph style, which matches how read_styles picks
        // the kind.
        if ((type && *type != "paragraph") || !id || !name)
            continue;
        std::string lower = core_base::text::ascii_lower(core_base::text::trim_white_space(*name));
        if (lower.empty())
            continue;
        std::string target;
        // This test must come before the prefix test, since "toc heading" also starts with "toc ".
        if (lower == "toc heading") {
            target = "TOCHeading";
        } else if (lower.starts_with("toc ")) {
            // "TOC 3" is lowered to "toc 3", its digits give 3 and the target is "TOC3". For "toc
            // 12" the number is out of range, the target stays empty and the style keeps its id.
            auto n = core_base::text::plus_digits(std::string_view(lower).substr(4));
            if (n && *n >= 1 && *n <= 9)
                target = "TOC" + std::to_string(*n);
        }
        // A style whose id is already "TOC3" finds itself in the list and needs no mapping. If two
        // styles share a name, the first gets the target and the second keeps its own id.
        if (target.empty() || std::find(taken.begin(), taken.end(), target) != taken.end() ||
            ctx.style_ids.count(std::string(*id)))
            continue;
        taken.push_back(target);
        ctx.style_ids[std::string(*id)] = target;
    }
}

// Unset and Top are different results: only a missing element or value gives nothing, while a
// value other than "center" or "bottom" gives Top.
std::optional<scribola_doc::props::VAlign> v_align(const El* tc_pr) {
    const El* v = tc_pr ? tc_pr->child("w:vAlign") : nullptr;
    auto val = v ? v->attr("w:val") : std::nullopt;
    if (!val)
        return std::nullopt;
    using scribola_doc::props::VAlign;
    return *val == "center" ? VAlign::Center : *val == "bottom" ? VAlign::Bottom : VAlign::Top;
}

// Needs style.para and style.chr to be read already, because the whole-table part is laid over
// them. Direct table properties come first, then the conditional parts in file order.
void read_table_record(ReadCtx& ctx, const El& el, Style& style) {
    TableStyleParts t;
    if (const El* pr = el.child("w:tblPr")) {
        t.borders = style_borders(pr->child("w:tblBorders"));
        t.fill = style_shading(ctx, pr->child("w:shd"));
        t.cell_margins = style_margins(pr->child("w:tblCellMar"));
        t.band_size = clamped_number(pr->child("w:tblStyleRowBandSize"), 1000);
        t.col_band_size = clamped_number(pr->child("w:tblStyleColBandSize"), 1000);
    }
    std::size_t parts = 0;
    for (const El* p : el.elements()) {
        // The counter moves only for w:tblStylePr, thanks to the short circuit, so other children
        // do not use up the limit.
        if (p->name != "w:tblStylePr" || ++parts > MAX_TABLE_PARTS)
            continue;
        auto type = p->attr("w:type");
        auto part = type ? scribola_doc::styles::table_part_from_ooxml(*type) : std::nullopt;
        if (!part)
            continue;
        CharProps chr = style_run_props(ctx, p->child("w:rPr"));
        const El* ppr = p->child("w:pPr");
        ParaProps para = style_para_props(ctx, ppr);
        const El* tc_pr = p->child("w:tcPr");
        auto fill = tc_pr ? style_shading(ctx, tc_pr->child("w:shd")) : std::nullopt;
        auto valign = v_align(tc_pr);
        // The whole-table part is folded into the style itself: its text properties go over the
        // style's own, and its fill and table borders replace those from w:tblPr when given. Only
        // the vertical alignment is kept as a region.
        if (*part == TablePart::WholeTable) {
            if (ppr)
                style.para.overlay(para);
            style.chr.overlay(chr);
            if (fill)
                t.fill = fill;
            if (const El* own = p->child("w:tblPr"))
                if (const El* b = own->child("w:tblBorders"))
                    t.borders = style_borders(b);
            if (valign) {
                PartFormat only;
                only.v_align = valign;
                t.regions[TablePart::WholeTable] = only;
            }
            continue;
        }
        PartFormat fmt;
        fmt.chr = std::move(chr);
        fmt.fill = fill;
        fmt.borders = tc_pr ? style_borders(tc_pr->child("w:tcBorders")) : std::nullopt;
        // Of the paragraph properties, a conditional part keeps only the alignment.
        if (ppr)
            fmt.align = para.align;
        fmt.v_align = valign;
        t.set_part(*part, std::move(fmt));
    }
    // With nothing set, style.table stays empty, so a table style without table formatting does
    // not carry an empty record.
    if (!(t == TableStyleParts{}))
        style.table = std::move(t);
}

} // namespace

// A part without text counts as success and leaves ctx.doc.styles as it was. The sheet is built in
// a local and moved in at the end, so an XML error returns before the document's styles are
// touched.
DocxResult<void> read_styles(ReadCtx& ctx, std::string_view part) {
    auto text = part_text(ctx, part);
    if (!text)
        return {};
    SEVO_TRY(El root, xml::parse(*text));
    std::vector<const El*> styles = style_elements(root);
    rename_ids(ctx, styles);

    StyleSheet sheet = StyleSheet::empty();
    if (const El* defaults = root.child("w:docDefaults")) {
        const El* ppr_default = defaults->child("w:pPrDefault");
        // Records that the element exists, even when it holds no w:pPr and the defaults read as
        // empty.
        sheet.default_para_present = ppr_default != nullptr;
        if (const El* rpr_default = defaults->child("w:rPrDefault"))
            sheet.default_chr = style_run_props(ctx, rpr_default->child("w:rPr"));
        if (ppr_default) {
            sheet.default_para = style_para_props(ctx, ppr_default->child("w:pPr"));
            sheet.default_para.frame.reset();
        }
    }
    // Runs whether or not the part has w:docDefaults, so the default size is set from here on.
    if (!sheet.default_chr.size)
        sheet.default_chr.size = 10;
    if (const El* latent = root.child("w:latentStyles")) {
        std::string xml_text;
        latent->write_to(xml_text);
        if (xml_text.size() <= MAX_LATENT)
            sheet.latent_styles = std::move(xml_text);
    }

    for (const El* el : styles) {
        auto raw_id = el->attr("w:styleId");
        // Without an id no other style could refer to it, so the style is dropped.
        if (!raw_id || raw_id->empty())
            continue;
        Style s;
        s.id = map_style_id(ctx, *raw_id);
        auto type = el->attr("w:type");
        s.kind = type == "character" ? StyleKind::Character
                 : type == "table"   ? StyleKind::Table
                 : type == "numbering" ? StyleKind::Numbering
                                       : StyleKind::Paragraph;
        const El* name_el = el->child("w:name");
        auto name = name_el ? name_el->attr("w:val") : std::nullopt;
        // A style without a name shows its id, after any renaming.
        s.name = name ? display_name(*name) : s.id;
        s.based_on = style_ref(ctx, *el, "w:basedOn");
        // Both ids are mapped by now, so a style based on itself is caught under its new id too;
        // its ancestor chain would otherwise lead back to itself.
        if (s.based_on == s.id)
            s.based_on.reset();
        s.next = style_ref(ctx, *el, "w:next");
        s.linked = style_ref(ctx, *el, "w:link");
        s.priority = clamped_number(el->child("w:uiPriority"), UINT32_MAX);
        s.quick = flag(*el, "w:qFormat");
        s.hidden = flag(*el, "w:semiHidden") || flag(*el, "w:hidden");
        s.locked = flag(*el, "w:locked");
        s.builtin = !is_true(el->attr("w:customStyle"));
        // A default paragraph style "Standard" that was renamed to "Normal" is not marked, as its
        // id already says so. A default table style with an id other than "TableNormal" is.
        s.default_ = is_true(el->attr("w:default")) && s.id != canonical_id(s.kind);
        s.para = style_para_props(ctx, el->child("w:pPr"));
        s.chr = style_run_props(ctx, el->child("w:rPr"));
        if (s.kind == StyleKind::Table)
            read_table_record(ctx, *el, s);
        // For a repeated id the later style wins but takes the place of the earlier one, so ids
        // stay unique and the order stable.
        auto same = std::find_if(sheet.styles.begin(), sheet.styles.end(), [&](const Style& o) { return o.id == s.id; });
        if (same != sheet.styles.end())
            *same = std::move(s);
        else
            sheet.styles.push_back(std::move(s));
    }

    // A style that gives only a list level takes the list of the nearest
    // ancestor that names one.
    for (auto& s : sheet.styles) {
        // This waits until the whole list is read, since an ancestor may come after the style
        // based on it.
        if (!s.para.numbering || s.para.numbering->num != LEVEL_ONLY)
            continue;
        std::optional<std::uint32_t> num;
        if (s.based_on) {
            auto chain = sheet.chain(*s.based_on);
            // Walking the chain backwards meets the nearest ancestor first. If A names list 5, B
            // is based on A and C on B, both with only a level, C gets 5 whether or not B was
            // filled in before it.
            for (auto it = chain.rbegin(); it != chain.rend() && !num; ++it)
                if ((*it)->para.numbering && (*it)->para.numbering->num != LEVEL_ONLY)
                    num = (*it)->para.numbering->num;
        }
        if (num)
            s.para.numbering->num = *num;
        else
            s.para.numbering.reset();
    }
    // The defaults have no ancestor to take a list from, so a bare level is dropped.
    if (sheet.default_para.numbering && sheet.default_para.numbering->num == LEVEL_ONLY)
        sheet.default_para.numbering.reset();

    if (std::none_of(sheet.styles.begin(), sheet.styles.end(), [](const Style& s) { return s.quick; }))
        sheet.add_default_gallery();
    // The list grew style by style: it keeps only what it holds.
    sheet.styles.shrink_to_fit();
    ctx.doc.styles = std::move(sheet);
    return {};
}

} // namespace scribola_docx::read
