// What the fields, note references and equations of a paragraph put on its
// lines: a field's result (or its code) as one unbreakable unit, a legacy
// check box as a box of the text's height, a drop-down's chosen entry, an
// overstrike's pieces on one spot, a note reference's mark raised above the
// line, an equation laid out as one box, ruby text over its base and
// positional tabs.
#include "para/inline_objects.hpp"

#include "core_base/text.hpp"
#include "para/chars.hpp"
#include "para/utf8.hpp"

#include "scribola_layout/fields.hpp"
#include "scribola_layout/math.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/enclosure.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace scribola_layout::para {
namespace {

// An object cluster of the inline object at `index` over [start, end),
// without glyphs of its own, in the given style run; its object index is
// recorded for the next cluster the builder takes.
Cluster object_cluster(Builder &b, std::uint64_t index, std::uint64_t start, std::uint64_t end,
                       std::uint32_t style_run) {
    Cluster c;
    c.kind = ClusterKind::Object;
    set_box_object(b.boxes, b.clusters.size(), index);
    c.start = start, c.end = end;
    c.style_run = style_run;
    c.first_glyph = c.end_glyph = std::uint32_t(b.glyphs.size());
    return c;
}

using scribola_doc::InlineObject;

// The page the context gives a field at this text offset.
std::uint32_t page_at(const fields::FieldCtx &ctx, std::uint64_t offset) {
    for (auto it = ctx.line_pages.rbegin(); it != ctx.line_pages.rend(); ++it)
        if (it->first <= offset) return it->second;
    return ctx.page.page;
}

// The bookmark a REF field with the \h switch links to; none without one.
std::optional<std::string> ref_link(std::string_view instr) {
    if (fields::field_name(instr) != "REF") return std::nullopt;
    // Whether the character at i is white space; `len` gets its length.
    std::size_t len = 1;
    const auto white = [&](std::size_t i) { return chars::is_white_space(utf8::decode(instr, i, len)); };
    std::size_t i = 0;
    while (i < instr.size() && white(i)) i += len;
    while (i < instr.size() && !white(i)) i += len;
    while (i < instr.size() && white(i)) i += len;
    std::string name;
    if (i < instr.size() && instr[i] == '"') {
        const std::size_t end = instr.find('"', i + 1);
        name = std::string(instr.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
        i = end == std::string_view::npos ? instr.size() : end + 1;
    } else {
        const std::size_t start = i;
        while (i < instr.size() && instr[i] != '\\' && !white(i)) i += len;
        name = std::string(instr.substr(start, i - start));
    }
    if (name.empty()) return std::nullopt;
    bool quoted = false;
    for (; i < instr.size(); ++i) {
        if (instr[i] == '"') quoted = !quoted;
        if (quoted || instr[i] != '\\' || i + 1 >= instr.size() || instr[i + 1] != 'h') continue;
        const char after = i + 2 < instr.size() ? instr[i + 2] : ' ';
        const bool alnum = (after >= '0' && after <= '9') || ((after | 0x20) >= 'a' && (after | 0x20) <= 'z');
        if (!alnum) return name;
    }
    return std::nullopt;
}

// Enclosed characters: the texts overlaid inside a circle, square, triangle
// or diamond, either the frame grown round the text or the text shrunk into it.
void enclosure(Builder &b, ParaLayout &out, std::string_view instr, scribola_doc::eq::EncloseShape shape,
               const std::vector<std::string> &texts, std::uint8_t align, const std::shared_ptr<const ResolvedChar> &rc,
               std::uint64_t start, std::uint64_t end) {
    const float s = std::clamp(std::isfinite(rc->size) ? rc->size : 11.0f, 1.0f, 1638.0f);
    const int e = std::clamp(int(shape.kind), 0, 3);
    // The widest text, shaped only to be measured.
    float W = 0;
    {
        const std::size_t c0 = b.clusters.size(), g0 = b.glyphs.size(), t0 = b.inline_texts.size();
        for (const auto &t : texts) b.shape_unit(t, start, end, rc);
        for (std::size_t i = c0; i < b.clusters.size(); ++i) W = std::max(W, b.clusters[i].width);
        b.clusters.resize(c0), b.glyphs.resize(g0), b.inline_texts.resize(t0);
        drop_boxes_from(b.boxes, c0);
    }
    const auto enc = scribola_doc::eq::Enclosure::parse(instr);
    const bool enlarge = enc && enc->enlarge;
    float H = 0, F = 0, t = s;
    if (enlarge) {
        H = s * std::array{1.4f, 1.3f, 1.75f, 1.7f}[e];
        F = std::max(H, W * std::array{1.4f, 1.3f, 2.0f, 1.8f}[e]);
    } else {
        F = H = 1.05f * s;
        t = s * std::array{0.62f, 0.68f, 0.45f, 0.5f}[e];
        const float room = F * std::array{0.7f, 0.78f, 0.5f, 0.55f}[e];
        if (W > 0 && t * W / s > room) t = room * s / W;
        t = std::max(t, 0.2f * s);
    }
    float c = 0.34f * s;
    if (e == 2) c -= 0.13f * H;
    auto props = rc;
    if (std::fabs(t - rc->size) > 0.01f) {
        auto sized = std::make_shared<ResolvedChar>(*rc);
        sized->size = sized->size_cs = t;
        props = sized;
    }
    const std::uint64_t k = b.overlay_units(texts, start, end, props, align, F + 0.1f * s, c - 0.34f * t);
    const float width = k < b.clusters.size() ? b.clusters[k].width : F;
    out.enclosures.emplace_back(k, Enclosed{(width - F) * 0.5f, 0.34f * s + H * 0.5f, F, H,
                                            std::clamp(0.06f * s, 0.4f, 4.0f),
                                            std::array<std::uint8_t, 4>{2, 0, 4, 6}[e]});
}

void field_cluster(Builder &b, ParaLayout &out, const ParaInput &in, const InlineObject &obj,
                   const InlineObject::Field &f, std::uint64_t index, const std::shared_ptr<const ResolvedChar> &rc,
                   std::uint64_t start, std::uint64_t end) {
    if (f.code != (in.field_codes != 0)) {
        auto shown = rc;
        if (!rc->highlight && !rc->shading) {
            auto grey = std::make_shared<ResolvedChar>(*rc);
            grey->shading = scribola_doc::props::Rgb{217, 217, 217};
            shown = grey;
        }
        b.shape_unit("{ " + std::string(core_base::text::trim_white_space(f.instr)) + " }", start, end, shown);
        return;
    }
    if (auto form = obj.legacy_form()) {
        if (const auto *box = std::get_if<scribola_doc::LegacyForm::CheckBox>(&form->v)) {
            const std::uint32_t run = b.style_run(rc, nullptr, false);
            const StyleRun *sr = run < b.style_runs.size() ? &b.style_runs[run] : nullptr;
            const float size = sr ? sr->size : rc->size;
            const float asc = sr ? sr->ascent : 0.8f * rc->size, desc = sr ? sr->descent : 0.2f * rc->size;
            const float k = box->size ? *box->size / std::max(size, 0.5f) : 1.0f;
            Cluster c = object_cluster(b, index, start, end, run);
            c.width = std::isfinite(k * (asc + desc)) ? std::max(k * (asc + desc), 0.0f) : 0.0f;
            set_box(b.boxes, b.clusters.size(), std::max(std::isfinite(k * asc) ? k * asc : 0.0f, 0.01f),
                    std::isfinite(k * desc) ? std::max(k * desc, 0.0f) : 0.0f);
            b.clusters.push_back(c);
            return;
        }
        if (const auto *dd = std::get_if<scribola_doc::LegacyForm::DropDown>(&form->v);
            dd && dd->selected < dd->entries.size()) {
            b.shape_unit(dd->entries[dd->selected], start, end, rc);
            return;
        }
    }
    if (auto over = scribola_doc::eq::parse_overstrike(f.instr)) {
        std::optional<scribola_doc::eq::EncloseShape> shape;
        std::vector<std::string> pieces, texts;
        for (const auto &a : over->args) {
            if (a.empty()) continue;
            pieces.push_back(a);
            if (auto sh = scribola_doc::eq::EncloseShape::from_symbol(a)) {
                if (!shape) shape = sh;
            } else {
                texts.push_back(a);
            }
        }
        if (!shape) {
            b.overlay_units(pieces, start, end, rc, over->align, 0, 0);
            return;
        }
        enclosure(b, out, f.instr, *shape, texts, over->align, rc, start, end);
        return;
    }
    fields::FieldText t{f.result, false};
    if (in.fields) t = fields::field_text_on(f.instr, f.result, *in.fields, page_at(*in.fields, start));
    if (t.page_dependent) out.page_fields = 1;
    auto props = rc;
    if (!rc->link)
        if (auto mark = ref_link(f.instr)) {
            auto linked = std::make_shared<ResolvedChar>(*rc);
            linked->link = "#" + *mark;
            props = linked;
        }
    b.shape_unit(t.text, start, end, props);
}

void note_cluster(Builder &b, ParaLayout &out, const ParaInput &in, const InlineObject::NoteRef &n,
                  const std::shared_ptr<const ResolvedChar> &rc, std::uint64_t start, std::uint64_t end) {
    std::string mark = n.custom;
    if (mark.empty()) {
        using scribola_doc::NumFormat;
        NumFormat fmt = NumFormat::Decimal;
        if (in.document) {
            const auto &sec = *in.document->last_section;
            const bool foot = n.kind == scribola_doc::para::NoteKind::Footnote;
            const auto &own = foot ? sec.footnote_pr.num_fmt : sec.endnote_pr.num_fmt;
            const auto &settings = *in.document->settings;
            // The section's own format first, as the pages number their notes:
            // a mark measured here (a table's column widths) is as wide as
            // the one the page shows.
            fmt = own.value_or(foot ? settings.footnote_format : settings.endnote_format);
        }
        mark = in.fields ? in.fields->note_mark(n.id, fmt) : "1";
    }
    auto raised = std::make_shared<ResolvedChar>(*rc);
    raised->vert_align = scribola_doc::props::VertAlign::Superscript;
    b.shape_unit(mark, start, end, raised);
    out.note_refs.emplace_back(b.clusters.size() - 1, n.id);
}

// An equation laid out by the math layout, standing in its line as one
// cluster; a display equation also ends its line.
void equation_cluster(Builder &b, ParaLayout &out, const ParaInput &in, const InlineObject::Equation &e,
                      std::uint64_t index, const std::shared_ptr<const ResolvedChar> &rc, std::uint64_t start,
                      std::uint64_t end) {
    math::BreakSettings st;
    if (in.document && in.document->settings->math) {
        const auto &m = *in.document->settings->math;
        st.wrap_indent = m.wrap_indent;
        st.brk_bin = std::uint8_t(m.brk_bin), st.brk_bin_sub = std::uint8_t(m.brk_bin_sub);
        st.wrap_right = m.wrap_right;
    }
    auto pos = [](float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; };
    const float width = std::max((std::isfinite(in.width) ? in.width : 0.0f) - pos(out.props.indent_left) -
                                     pos(out.props.indent_right),
                                 12.0f);
    static const scribola_doc::math::Math none;
    auto laid = std::make_shared<const math::MathLayout>(
        math::layout_equation(e.math ? *e.math : none, e.linear, *rc, e.display, st, b.equation_number, width));
    Cluster c = object_cluster(b, index, start, end, b.style_run(rc, nullptr, false));
    const StyleRun *sr = c.style_run < b.style_runs.size() ? &b.style_runs[c.style_run] : nullptr;
    c.width = laid->width;
    set_box(b.boxes, b.clusters.size(), std::max({laid->ascent, sr ? sr->ascent : 0.0f, 0.01f}),
            std::max(laid->descent, sr ? sr->descent : 0.0f));
    b.clusters.push_back(c);
    out.equations.emplace_back(index, std::move(laid));
    if (e.display)
        out.display_equations.emplace_back(b.clusters.size() - 1,
                                           std::uint8_t(e.math ? e.math->jc : scribola_doc::math::MathJc::CenterGroup));
}

// Ruby: the base text as one unit, the ruby text shaped small above it and
// aligned over the wider of the two.
void ruby_cluster(Builder &b, ParaLayout &out, const ParaInput &in, const InlineObject::Ruby &ruby,
                  const RunChars &run, const std::shared_ptr<const ResolvedChar> &rc, std::uint64_t start,
                  std::uint64_t end) {
    const float run_size = std::isfinite(rc->size) ? rc->size : 11.0f;
    // The document keeps 0 for a size or raise the file does not give: 0
    // means half the run's size and the run's size, not a ruby 1 pt tall.
    const float size = std::isfinite(ruby.size) && ruby.size > 0 ? std::clamp(ruby.size, 1.0f, 1584.0f) : run_size / 2;
    const float raise = std::isfinite(ruby.raise) && ruby.raise > 0 ? std::clamp(ruby.raise, 0.0f, 1584.0f) : run_size;
    b.shape_unit(ruby.base, start, end, rc);
    const std::size_t base = b.clusters.size() - 1;
    // The ruby text wears the whole formatting of its run, with what the
    // ruby sets of its own on top.
    auto small = std::make_shared<ResolvedChar>(*rc);
    if (ruby.props && in.document)
        *small = in.document->styles->resolve_char_in(
            run.para_style, run.table_chr, scribola_doc::props::CharProps(run.props).overlaid(*ruby.props));
    small->size = small->size_cs = size;
    small->position = 0;
    small->vert_align = scribola_doc::props::VertAlign::Baseline;
    const std::size_t c0 = b.clusters.size(), g0 = b.glyphs.size();
    b.shape_with(ruby.ruby, 0, small, LevelSource::None);
    std::vector<Cluster> rcl(b.clusters.begin() + std::ptrdiff_t(c0), b.clusters.end());
    std::vector<Glyph> rgl(b.glyphs.begin() + std::ptrdiff_t(g0), b.glyphs.end());
    b.clusters.resize(c0);
    drop_boxes_from(b.boxes, c0);
    b.glyphs.resize(g0);
    float T = 0;
    for (const auto &c : rcl) T += std::isfinite(c.width) ? c.width : 0.0f;
    const Cluster bc = b.clusters[base];
    const float B = bc.width, M = std::max(B, T);
    const std::size_t n = std::max<std::size_t>(rcl.size(), 1);
    using scribola_doc::para::RubyAlign;
    float first = (M - T) * 0.5f, gap = 0;
    switch (ruby.align) {
    case RubyAlign::Left: first = 0; break;
    case RubyAlign::Right:
    case RubyAlign::RightVertical: first = M - T; break;
    case RubyAlign::DistributeLetter:
        if (rcl.size() >= 2) first = 0, gap = (M - T) / float(rcl.size() - 1);
        break;
    case RubyAlign::DistributeSpace:
        gap = (M - T) / float(n), first = gap / 2;
        break;
    default: break;
    }
    RubyLayout r;
    r.text = ruby.ruby;
    r.base = base;
    r.raise = raise;
    float pen = first;
    float ascent = 0;
    for (const auto &c : rcl) {
        for (std::uint32_t g = c.first_glyph; g < c.end_glyph && g >= g0 && g - g0 < rgl.size(); ++g) {
            Glyph q = rgl[g - g0];
            q.x += pen;
            r.glyphs.emplace_back(c.style_run, q);
            r.ranges.emplace_back(c.start, c.end);
        }
        if (c.style_run < b.style_runs.size()) ascent = std::max(ascent, b.style_runs[c.style_run].ascent);
        pen += (std::isfinite(c.width) ? c.width : 0.0f) + gap;
    }
    const float shift = ruby.align == RubyAlign::Left ? 0.0f
                        : ruby.align == RubyAlign::Right || ruby.align == RubyAlign::RightVertical ? M - B
                                                                                                    : (M - B) * 0.5f;
    for (std::uint32_t g = bc.first_glyph; g < bc.end_glyph && g < b.glyphs.size(); ++g) b.glyphs.move_by(g, shift);
    b.clusters.set_width(base, M);
    set_box(b.boxes, base, ascent + raise, box_of(b.boxes, base).descent);
    out.rubies.push_back(std::move(r));
}

} // namespace

bool inline_object_clusters(Builder &b, ParaLayout &out, const ParaInput &in, const InlineObject &obj,
                            std::uint64_t index, const RunChars &run, const std::shared_ptr<const ResolvedChar> &rc,
                            std::uint64_t start, std::uint64_t end) {
    if (const auto *f = obj.as<InlineObject::Field>()) {
        field_cluster(b, out, in, obj, *f, index, rc, start, end);
        return true;
    }
    if (const auto *n = obj.as<InlineObject::NoteRef>()) {
        note_cluster(b, out, in, *n, rc, start, end);
        return true;
    }
    if (const auto *o = obj.as<InlineObject::Opaque>()) {
        // The note separator marks: a rule's room, the footnote separator's at
        // most 144 pt, the continuation separator's the whole line; only
        // their width, the rule is drawn where the line puts them.
        const bool sep = o->format == "docx" && o->xml == "<w:r><w:separator/></w:r>";
        if (sep || (o->format == "docx" && o->xml == "<w:r><w:continuationSeparator/></w:r>")) {
            auto fin0 = [](float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; };
            float w = std::max((std::isfinite(in.width) ? in.width : 0.0f) - fin0(out.props.indent_left) -
                                   fin0(out.props.indent_right),
                               1.0f);
            if (sep) w = std::min(w, 144.0f);
            Cluster c = object_cluster(b, index, start, end, b.style_run(rc, nullptr, false));
            c.width = w;
            b.clusters.push_back(c);
            return true;
        }
        // Content this program keeps but cannot lay out shows the text its
        // maker left in its place.
        b.shape_unit(o->text, start, end, rc);
        return true;
    }
    if (const auto *e = obj.as<InlineObject::Equation>()) {
        equation_cluster(b, out, in, *e, index, rc, start, end);
        return true;
    }
    if (const auto *r = obj.as<InlineObject::Ruby>()) {
        ruby_cluster(b, out, in, *r, run, rc, start, end);
        return true;
    }
    if (const auto *t = obj.as<InlineObject::PositionalTab>()) {
        // A tab to a place of its own: the margin's or indent's start, centre
        // or end; line filling finds its stop.
        Cluster c;
        c.kind = ClusterKind::Tab;
        set_box_object(b.boxes, b.clusters.size(), index);
        c.start = start, c.end = end;
        c.style_run = b.style_run(rc, nullptr, false);
        c.first_glyph = c.end_glyph = std::uint32_t(b.glyphs.size());
        b.clusters.push_back(c);
        // Stored as the line filler reads it: where it measures from, then
        // where it goes, then its leader.
        out.positional_tabs.push_back(PositionalTab{b.clusters.size() - 1, std::uint8_t(t->relative_to),
                                                    std::uint8_t(t->align), std::uint8_t(t->leader)});
        return true;
    }
    return false;
}

} // namespace scribola_layout::para
