// Section properties, and the header and footer stories a section uses.
#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "read/props.hpp"
#include "scribola_docx/helpers.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::SectionProps;
using namespace scribola_doc::section;

// A missing w:val and an empty one look alike to the callers, which treat both as an unknown word.
std::string_view val(const El& el) { return el.attr("w:val").value_or(""); }

void read_page_size(SectionProps& s, const El& el) {
    // A side under 36 points (720 twips) is ignored and the record keeps the size it had, so a
    // zero or negative size cannot reach the page.
    if (auto w = twips(el, "w:w"); w && *w >= 36)
        s.page_w = *w;
    if (auto h = twips(el, "w:h"); h && *h >= 36)
        s.page_h = *h;
    // A given orientation decides by itself, even against the sizes. Without one, the wider side
    // decides, which is why both sizes have to be read first.
    if (auto orient = el.attr("w:orient"))
        s.landscape = *orient == "landscape";
    else
        s.landscape = s.page_w > s.page_h;
}

void read_margins(SectionProps& s, const El& el) {
    // The two arrays run in parallel: entry `i` of one belongs to entry `i` of the other, so a new
    // margin must go into both at the same place and the loop bound must grow with them.
    float* fields[] = {&s.margin_top, &s.margin_bottom, &s.margin_left, &s.margin_right,
                       &s.header,     &s.footer,        &s.gutter};
    const std::string_view names[] = {"w:top", "w:bottom", "w:left", "w:right", "w:header", "w:footer", "w:gutter"};
    // The cap is the longer page side as known at this moment. w:pgSz therefore has to come before
    // w:pgMar among the children, or the record's default size is used.
    float cap = std::max(s.page_w, s.page_h);
    for (std::size_t i = 0; i < 7; ++i) {
        // The sign is dropped, so "-1440" gives 72 points. The cap applies to margins without an
        // attribute too: on a 612 by 792 page no field ends above 792.
        if (auto v = twips(el, names[i]))
            *fields[i] = std::abs(*v);
        *fields[i] = std::min(*fields[i], cap);
    }
}

Columns read_columns(const El& el) {
    Columns c;
    auto n = int_attr(el, "w:num");
    // The count stays within 1 to 45, and a missing or unreadable number means one column.
    c.count = static_cast<std::uint32_t>(n ? std::clamp<std::int64_t>(*n, 1, 45) : 1);
    auto space = twips(el, "w:space");
    // A missing gap is 36 points, while a negative one becomes 0.
    c.space = space ? std::max(*space, 0.0f) : 36.0f;
    auto sep = el.attr("w:sep");
    // The line between columns needs the attribute to be there: absent means none, and any text
    // but an exact off means yes.
    c.separator = sep && !exact_off(*sep);
    auto equal = el.attr("w:equalWidth");
    // Single w:col widths count only when equal width is switched off explicitly. If the attribute
    // is absent, they are ignored.
    if (equal && exact_off(*equal)) {
        for (const auto& node : el.children) {
            const El* col = node.element();
            if (!col || col->name != "w:col")
                continue;
            if (c.widths.size() >= 45)
                break;
            // A column with a missing or unreadable width still takes its place, with 0, so the
            // later columns keep their positions.
            c.widths.emplace_back(std::max(twips(*col, "w:w").value_or(0.0f), 0.0f),
                                  std::max(twips(*col, "w:space").value_or(0.0f), 0.0f));
        }
        // The listed columns overrule w:num: w:num="2" with three w:col children gives 3. With
        // none listed, the count from w:num stands.
        if (!c.widths.empty())
            c.count = static_cast<std::uint32_t>(c.widths.size());
    }
    return c;
}

void read_page_numbers(SectionProps& s, const El& el) {
    auto start = int_attr(el, "w:start");
    // A missing start clears the number, so the count is not restarted, whereas a negative one
    // becomes a start of 0. The clamp comes before the cast, so large values stop at the 32-bit
    // maximum instead of wrapping.
    s.page_num_start = start ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(
                                   std::clamp<std::int64_t>(*start, 0, UINT32_MAX)))
                             : std::nullopt;
    if (auto fmt = el.attr("w:fmt"))
        s.page_num_format = num_format_from_ooxml(*fmt);
    s.page_num_set = !s.page_num_start && s.page_num_format == NumFormat::Decimal;
}

LineNumbering read_line_numbers(const El& el) {
    LineNumbering l;
    auto by = int_attr(el, "w:countBy");
    l.count_by = static_cast<std::uint32_t>(by ? std::clamp<std::int64_t>(*by, 1, 100) : 1);
    auto start = int_attr(el, "w:start");
    // The stored start is one above the written one: "0" gives 1, the same as no attribute, and
    // "4" gives 5. Clamping before the addition holds the result to at most 32768.
    l.start = static_cast<std::uint32_t>(start ? std::clamp<std::int64_t>(*start, 0, 32767) + 1 : 1);
    l.distance = std::max(twips(el, "w:distance").value_or(0.0f), 0.0f);
    std::string_view restart = el.attr("w:restart").value_or("");
    // Any other word, or none, restarts the numbers on each page.
    l.restart = restart == "newSection"   ? LineNumberRestart::Section
                : restart == "continuous" ? LineNumberRestart::Continuous
                                          : LineNumberRestart::Page;
    return l;
}

DocGrid read_doc_grid(const El& el) {
    DocGrid g;
    g.type = doc_grid_type_from_ooxml(el.attr("w:type").value_or("")).value_or(DocGridType::Default);
    auto pitch = twips(el, "w:linePitch");
    // A missing, zero or negative pitch becomes 18 points, so later code never meets a grid
    // without height. "360" gives the same 18.
    g.line_pitch = pitch && std::isfinite(*pitch) && *pitch > 0 ? std::min(*pitch, 1584.0f) : 18.0f;
    auto space = int_attr(el, "w:charSpace");
    // The limits lie well inside 32 bits, so the cast cannot change the value.
    g.char_space = static_cast<std::int32_t>(space ? std::clamp<std::int64_t>(*space, -6488064, 6488064) : 0);
    return g;
}

// Each reference becomes a story read from its part once, shared by every
// section that points at the same part.
void resolve_headers(ReadCtx& ctx, const std::vector<props::HfRef>& refs, const Rels& rels, SectionProps& s) {
    using scribola_doc::PartKind;
    for (const auto& ref : refs) {
        // A reference whose id has no relationship, or whose relationship is external, is skipped
        // and leaves the section's slot as it was.
        const Rel* rel = nullptr;
        for (const auto& r : rels)
            if (r.id == ref.rel_id) {
                rel = &r;
                break;
            }
        if (!rel || rel->external)
            continue;
        std::optional<std::uint32_t> id;
        // The key is the target part, not the relationship id, so two ids that lead to one part
        // share a story. The first reference also fixes whether that story is a header or a
        // footer.
        if (auto known = ctx.header_stories.find(rel->target); known != ctx.header_stories.end()) {
            id = known->second;
        } else if (ctx.doc.parts.size() < 50000 && ctx.header_depth <= 3) {
            // The story is registered before its content is read. If reading the blocks leads back
            // here for the same part, the id is found and the part is not read again. The limits
            // on parts and depth stop long chains of different parts.
            id = ctx.doc.add_part(ref.footer ? PartKind::Footer : PartKind::Header, {});
            ctx.header_stories.emplace(rel->target, *id);
            // If the part is missing or does not parse, the new story stays empty, but the section
            // still points at it.
            const auto* bytes = ctx.parts ? package::find_part_ci(*ctx.parts, rel->target) : nullptr;
            if (bytes) {
                auto root = xml::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
                if (root) {
                    Rels part_rels = package::read_rels(*ctx.parts, rel->target);
                    // A fresh state keeps the story apart from the one being read around it.
                    StoryState st;
                    st.header_footer = true;
                    Blocks blocks;
                    ++ctx.header_depth;
                    read_blocks(ctx, st, *root, part_rels, blocks, 0);
                    --ctx.header_depth;
                    // The story is finished before its blocks are moved away, as finish_story
                    // works on both.
                    finish_story(st, blocks);
                    // The part is looked up by id only now, because reading the blocks may have
                    // added parts and moved the earlier entries.
                    if (!blocks.empty())
                        ctx.doc.parts[*id].blocks = std::move(blocks);
                }
            }
        }
        if (!id)
            continue;
        // Any kind but "even" and "first" falls into the default slot. If two references name the
        // same kind, the later one wins.
        auto& set = ref.footer ? s.footers : s.headers;
        (ref.kind == "even" ? set.even : ref.kind == "first" ? set.first : set.default_) = *id;
    }
}

} // namespace

NoteProps read_note_props(const El& el, bool with_format) {
    NoteProps n;
    if (const El* pos = el.child("w:pos")) {
        std::string_view v = val(*pos);
        // The position in the name table is cast straight to the enum, so the table and the enum
        // must keep the same order. An unknown name leaves the record's default.
        for (std::size_t i = 0; i < note_pos_names.size(); ++i)
            if (v == note_pos_names[i])
                n.pos = static_cast<NotePosition>(i);
    }
    if (with_format)
        if (const El* fmt = el.child("w:numFmt"))
            if (auto v = fmt->attr("w:val"))
                n.num_fmt = num_format_from_ooxml(*v);
    if (const El* start = el.child("w:numStart"))
        if (auto v = int_attr(*start, "w:val"))
            n.num_start = static_cast<std::uint32_t>(std::clamp<std::int64_t>(*v, 1, 32767));
    if (const El* restart = el.child("w:numRestart")) {
        std::string_view v = val(*restart);
        for (std::size_t i = 0; i < note_restart_names.size(); ++i)
            if (v == note_restart_names[i])
                n.num_restart = static_cast<NoteRestart>(i);
    }
    return n;
}

// References are collected but not resolved, because this reader also serves the old properties of
// a tracked change, which must not create stories. It needs no context for the same reason.
std::pair<SectionProps, std::vector<props::HfRef>> read_sect_pr(const El& sect_pr) {
    SectionProps s;
    std::vector<props::HfRef> refs;
    for (const auto& node : sect_pr.children) {
        const El* c = node.element();
        if (!c)
            continue;
        const std::string_view name = c->name;
        if (name == "w:headerReference" || name == "w:footerReference") {
            // A reference without an id could not be resolved and is dropped. One without a type
            // counts as "default".
            if (auto id = c->attr("r:id"))
                refs.push_back({std::string(c->attr("w:type").value_or("default")), std::string(*id),
                                name == "w:footerReference"});
        } else if (name == "w:pgSz") {
            read_page_size(s, *c);
        } else if (name == "w:pgMar") {
            read_margins(s, *c);
        } else if (name == "w:type") {
            std::string_view v = val(*c);
            // An unknown or empty word means the next page, while a section without w:type keeps
            // the record's own start.
            s.start = v == "continuous" ? SectionStart::Continuous
                      : v == "evenPage" ? SectionStart::EvenPage
                      : v == "oddPage"  ? SectionStart::OddPage
                      : v == "nextColumn" ? SectionStart::NextColumn
                                          : SectionStart::NextPage;
        } else if (name == "w:cols") {
            s.columns = read_columns(*c);
        } else if (name == "w:titlePg") {
            s.title_page = on_off(*c);
        } else if (name == "w:bidi") {
            s.rtl = on_off(*c);
        } else if (name == "w:formProt") {
            s.form_prot = on_off(*c);
        } else if (name == "w:vAlign") {
            std::string_view v = val(*c);
            s.valign = v == "center" ? SectionVAlign::Center
                       : v == "both" ? SectionVAlign::Justify
                       : v == "bottom" ? SectionVAlign::Bottom
                                       : SectionVAlign::Top;
        } else if (name == "w:textDirection") {
            s.text_direction = scribola_doc::props::text_direction_from_ooxml(val(*c));
            s.text_direction_set = val(*c) == "lrTb";
        } else if (name == "w:footnotePr") {
            s.footnote_pr = read_note_props(*c, true);
        } else if (name == "w:endnotePr") {
            s.endnote_pr = read_note_props(*c, true);
        } else if (name == "w:pgNumType") {
            read_page_numbers(s, *c);
        } else if (name == "w:lnNumType") {
            s.line_numbers = read_line_numbers(*c);
        } else if (name == "w:pgBorders") {
            PageBorders b;
            b.borders = read_borders(*c);
            s.page_borders = std::move(b);
        } else if (name == "w:docGrid") {
            s.doc_grid = read_doc_grid(*c);
        }
    }
    return {std::move(s), std::move(refs)};
}

SectionProps read_section(ReadCtx& ctx, const El& sect_pr, const Rels& rels) {
    auto [s, refs] = read_sect_pr(sect_pr);
    if (const El* change = sect_pr.child("w:sectPrChange")) {
        scribola_doc::props::PropChange<SectionProps> c;
        // Only the properties of the old version are kept; its header and footer references are
        // thrown away. A change without an inner w:sectPr is still recorded, with default old
        // properties.
        if (const El* old = change->child("w:sectPr"))
            c.old = read_sect_pr(*old).first;
        c.rev = revision(ctx, RevKind::Format, *change, std::nullopt);
        s.fmt_change = scribola_doc::Boxed<scribola_doc::props::PropChange<SectionProps>>(std::move(c));
    }
    // This comes last and fills in the stories of the current version, using the relationships of
    // the part the section stands in.
    resolve_headers(ctx, refs, rels, s);
    // `s` is a structured binding, which is not moved on return by itself, so without std::move
    // the whole record would be copied.
    return std::move(s);
}

} // namespace scribola_docx::read
