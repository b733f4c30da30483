// The cache's lay-out-on-miss and the measuring of text boxes that size to
// their text, which lays their stories out.
#include "scribola_layout/cache.hpp"
#include "ahead.hpp"
#include "floats/floats_para.hpp"
#include "page/page_ops.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/flow.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"

#include <cmath>
#include <cstring>

namespace scribola_layout {

namespace {

std::uint32_t f32_bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

} // namespace

std::vector<std::pair<std::uint64_t, float>> inline_box_heights(fields::FieldCtx &ctx,
                                                                 const scribola_doc::para::Paragraph &p) {
    std::vector<std::pair<std::uint64_t, float>> out;
    for (std::size_t i = 0; i < p.objects.size(); ++i) {
        const auto *s = p.objects[i].as<scribola_doc::para::InlineObject::Shape>();
        if (!s || !s->story || s->h != 0 || s->float_.wrap != scribola_doc::para::WrapMode::Inline) continue;
        const std::uint32_t id = *s->story;
        const std::pair<std::uint32_t, std::uint32_t> key{id, f32_bits(s->w)};
        if (auto it = ctx.box_heights.find(key); it != ctx.box_heights.end()) {
            if (it->second.first) out.emplace_back(i, it->second.second);
            continue;
        }
        std::pair<std::uint32_t, float> answer{0, 0.0f};
        const scribola_doc::Part *part = nullptr;
        if (ctx.document) {
            auto it = ctx.document->parts.find(id);
            if (it != ctx.document->parts.end()) part = &it->second;
        }
        if (part && part->kind == scribola_doc::PartKind::TextBox && part->auto_fit && part->vert != "vert" &&
            part->vert != "vert270" && !part->next && !floats::in_chain(ctx, id) && ctx.boxes.enter(id)) {
            float inset[4] = {7.2f, 3.6f, 7.2f, 3.6f}; // left, top, right, bottom
            if (part->inset)
                for (int k = 0; k < 4; ++k) inset[k] = float(std::min<std::uint32_t>((*part->inset)[k], 20116800)) / 12700.0f;
            const float w = std::isfinite(s->w) ? s->w : 0.0f;
            const float content = std::max(w - inset[0] - inset[2], 12.0f);
            // The box's direction takes no part in the measure: boxes whose
            // text runs vertically keep their own height, and horizontal and
            // stacked text are laid out alike, as the box draws them.
            AnchorArea area;
            area.kind = 2;
            const std::uint8_t del = ctx.hide_deletions, mov = ctx.hide_moves;
            auto flow = flow_blocks(ctx, scribola_doc::StoryRef::part(id), part->blocks, {}, false, content, nullptr,
                                    0, area);
            ctx.hide_deletions = del, ctx.hide_moves = mov;
            ctx.boxes.leave();
            const float h = inset[1] + pageflow::items_bottom(flow.placed) + inset[3];
            if (std::isfinite(h)) answer = {1, h};
        }
        ctx.box_heights[key] = answer;
        if (answer.first) out.emplace_back(i, answer.second);
    }
    return out;
}

para::ParaInput para_input(const fields::FieldCtx &ctx, const Key &key, const para::TableFormatting *cell,
                           std::span<const contour::WrapObstacle> wrap, const std::optional<para::LabelSpec> &label,
                           const std::vector<std::pair<std::uint64_t, float>> &heights, float width,
                           std::uint32_t equation_context) {
    para::ParaInput in;
    if (key.rare && key.rare->typing) in.typing_word = *key.rare->typing;
    in.label = label;
    if (ctx.view.line_spacing_mode == 3 && ctx.view.line_spacing) in.line_spacing = ctx.view.line_spacing;
    in.grid = ctx.grid;
    in.document = ctx.document;
    in.fields = &ctx;
    in.wrap = wrap;
    in.object_heights = heights;
    in.table = cell;
    in.proofing = ctx.view.proofing ? ctx.view.proofing_mode : 2;
    in.proofing_options = ctx.view.proofing_options;
    in.width = width;
    in.equation_context = equation_context;
    in.hide_deletions = ctx.hide_deletions, in.hide_moves = ctx.hide_moves;
    in.show_hidden = ctx.view.show_hidden, in.field_codes = ctx.view.field_codes;
    in.numerals = ctx.view.numerals;
    in.fit_objects = ctx.boxes.stack.empty() ? 0 : 1;
    return in;
}

// A paragraph beside a float is laid out without wraps first, then around
// them: the second layout takes the first one's shaping and only fills its
// lines again. 300 pages with a picture on each that the text wraps around
// lay out cold in 151 ms so, against 174 ms with every such paragraph shaped
// anew (page_bench, BM_PageLayoutAroundFloatsCold, release build, one core).
std::shared_ptr<const para::ParaLayout> LayoutCache::refill_around(const Key &key, const para::ParaInput &in) {
    // The same key without wraps, as that layout's own key holds it.
    Key plain = key;
    if (plain.rare) {
        plain.rare->wrap = 0;
        if (*plain.rare == Key::Rare{}) plain.rare.reset();
    }
    const auto it = paras.find(HashedKey{&plain, KeyHash{}(plain)});
    if (it == paras.end() || !it->second) return nullptr;
    const auto &base = *it->second;
    // Filling lines changes the widths of tabs and the place of a dropped
    // capital, and a hidden paragraph is folded up after it: those are laid
    // out anew. An empty paragraph has no hidden range even when its hidden
    // mark folded it up, and costs nothing to lay out again.
    if (base.drop_cap || !base.hidden.empty() || base.text_len == 0) return nullptr;
    for (const auto &c : base.clusters)
        if (c.kind == para::ClusterKind::Tab) return nullptr;
    auto laid = std::make_shared<para::ParaLayout>(base);
    para::fill_lines(*laid, in, base.mark_run, in.label);
    return laid;
}

namespace {

// Floats compare by their bits: a shared layout must draw byte for byte as
// its own would, so -0 and 0 stay apart and NaN equals itself.
bool same_f(float a, float b) { return f32_bits(a) == f32_bits(b); }

bool same_floats(const para::PositionList &pa, const para::PositionList &pb) {
    if (pa.size() != pb.size()) return false;
    const std::vector<float> a = pa.to_vector(), b = pb.to_vector();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_f(a[i], b[i])) return false;
    return true;
}

bool same_run(const para::StyleRun &a, const para::StyleRun &b) {
    return a.face == b.face && (a.props == b.props || (a.props && b.props && *a.props == *b.props)) &&
           same_f(a.size, b.size) && same_f(a.ascent, b.ascent) && same_f(a.descent, b.descent) &&
           same_f(a.shift, b.shift) && a.fake_bold == b.fake_bold && a.fake_italic == b.fake_italic &&
           a.small_caps == b.small_caps;
}

bool same_line(const para::Line &a, const para::Line &b) {
    if (!same_floats(a.positions, b.positions) || a.leaders != b.leaders || a.pieces.size() != b.pieces.size())
        return false;
    for (std::size_t i = 0; i < a.pieces.size(); ++i)
        if (!same_f(a.pieces[i].x, b.pieces[i].x) || !same_f(a.pieces[i].width, b.pieces[i].width) ||
            a.pieces[i].level != b.pieces[i].level)
            return false;
    return a.hyphenated == b.hyphenated && a.hyphen_run == b.hyphen_run && a.hyphen_id == b.hyphen_id &&
           same_f(a.hyphen_width, b.hyphen_width) && a.first == b.first && a.end == b.end &&
           a.start_offset == b.start_offset && a.end_offset == b.end_offset && same_f(a.top, b.top) &&
           same_f(a.height, b.height) && same_f(a.baseline, b.baseline) && same_f(a.ascent, b.ascent) &&
           same_f(a.descent, b.descent) && same_f(a.x_start, b.x_start) && same_f(a.x_end, b.x_end) &&
           a.band_continued == b.band_continued && a.rtl == b.rtl && a.ending == b.ending;
}

// Whether the layout is one of the plain kind the pool takes: nothing but
// text runs (no dropped capital, label, objects, notes, equations, rubies,
// own tabs, units, enclosures or extra spaces), which covers table cells.
bool poolable(const para::ParaLayout &l) {
    return !l.drop_cap && !l.label && l.cluster_boxes.empty() && l.note_refs.empty() && l.equations.empty() &&
           l.rubies.empty() && l.display_equations.empty() && l.positional_tabs.empty() && l.inline_texts.empty() &&
           l.enclosures.empty() && l.auto_spaces.empty();
}

// A field added to these records must be compared below.
static_assert(sizeof(para::ParaLayout) == 480 && sizeof(para::Line) == 104 && sizeof(para::Cluster) == 28 &&
              sizeof(para::Glyph) == 12 && sizeof(para::StyleRun) == 48);

bool same_layout(const para::ParaLayout &a, const para::ParaLayout &b) {
    if (a.text_len != b.text_len || !same_f(a.height, b.height) || !same_f(a.drop_cap_width, b.drop_cap_width) ||
        a.page_fields != b.page_fields || a.mark_run != b.mark_run || a.style_runs.size() != b.style_runs.size() ||
        a.lines.size() != b.lines.size() || a.glyphs.size() != b.glyphs.size() ||
        a.clusters.size() != b.clusters.size())
        return false;
    for (std::size_t i = 0; i < a.glyphs.size(); ++i)
        if (a.glyphs[i].id != b.glyphs[i].id || !same_f(a.glyphs[i].x, b.glyphs[i].x) ||
            !same_f(a.glyphs[i].y, b.glyphs[i].y))
            return false;
    for (std::size_t i = 0; i < a.clusters.size(); ++i) {
        const auto &x = a.clusters[i], &y = b.clusters[i];
        if (x.kind != y.kind || x.break_after != y.break_after || x.comma_or_period != y.comma_or_period ||
            x.start != y.start || x.end != y.end || !same_f(x.width, y.width) || x.style_run != y.style_run ||
            x.first_glyph != y.first_glyph || x.end_glyph != y.end_glyph)
            return false;
    }
    for (std::size_t i = 0; i < a.style_runs.size(); ++i)
        if (!same_run(a.style_runs[i], b.style_runs[i])) return false;
    for (std::size_t i = 0; i < a.lines.size(); ++i)
        if (!same_line(a.lines[i], b.lines[i])) return false;
    return a.split_offsets == b.split_offsets && a.marks == b.marks && a.hyphen_points == b.hyphen_points && a.word_breaks == b.word_breaks &&
           a.levels == b.levels && a.hidden == b.hidden && a.props == b.props;
}

std::uint64_t layout_hash(const para::ParaLayout &l) {
    std::uint64_t h = 0x9e3779b97f4a7c15ull;
    auto mix = [&](std::uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
    };
    mix(l.text_len), mix(f32_bits(l.height)), mix(l.lines.size()), mix(l.style_runs.size());
    mix(l.glyphs.size()), mix(l.clusters.size());
    // Every layout is hashed and most are unlike any other: a few dozen
    // glyphs and clusters spread over the paragraph tell them apart, and
    // `same_layout` compares the whole of those that meet.
    constexpr std::size_t samples = 32;
    const std::size_t gn = l.glyphs.size(), gstep = gn / samples + 1;
    for (std::size_t i = 0; i < gn; i += gstep) {
        const auto g = l.glyphs[i];
        mix(std::uint64_t(g.id) << 32 | f32_bits(g.x));
    }
    const std::size_t cn = l.clusters.size(), cstep = cn / samples + 1;
    for (std::size_t i = 0; i < cn; i += cstep) {
        const auto c = l.clusters[i];
        mix(std::uint64_t(c.end) << 32 | f32_bits(c.width));
    }
    for (const auto &line : l.lines) mix(line.end << 32 | f32_bits(line.top));
    return h;
}

} // namespace

// Equal layouts held once keep the cache's records few where texts repeat
// (table cells, a template's paragraphs), and a pass over them then walks
// less memory: on 300 pages whose paragraphs repeat, an unchanged pass takes
// 2.25 ms so against 2.55 ms with a record each, and a keystroke's relayout
// 2.33 against 2.63 ms, for 4 % more on a cold layout (136 against 131 ms)
// and 126 against 114 µs on one paragraph's (page_bench and layout_bench,
// release build, one core).
std::shared_ptr<const para::ParaLayout> LayoutCache::share_alike(std::shared_ptr<const para::ParaLayout> laid) {
    if (!laid || !poolable(*laid)) return laid;
    const auto h = layout_hash(*laid);
    for (auto [it, end] = alike.equal_range(h); it != end; ++it)
        if (auto held = it->second.lock(); held && same_layout(*held, *laid)) return held;
    // Entries of layouts the cache let go are swept once the pool has doubled.
    if (alike.size() >= 2 * alike_swept + 1024) {
        std::erase_if(alike, [](const auto &e) { return e.second.expired(); });
        alike_swept = alike.size();
    }
    alike.emplace(h, laid);
    return laid;
}

std::shared_ptr<const para::ParaLayout> lay_out_uncached(fields::FieldCtx &ctx, const scribola_doc::para::Paragraph &p,
                                                         const std::optional<para::LabelSpec> &label, float width) {
    const auto heights = inline_box_heights(ctx, p);
    const std::uint32_t eq_before = ctx.equation_number;
    const Key key = Key::of_para(ctx, p, nullptr, {}, label, heights, width);
    return std::make_shared<const para::ParaLayout>(
        para::layout_para(p, para_input(ctx, key, nullptr, {}, label, heights, width, eq_before)));
}

std::shared_ptr<const para::ParaLayout> LayoutCache::para(fields::FieldCtx &ctx,
                                                          const scribola_doc::para::Paragraph &p,
                                                          const para::TableFormatting *cell,
                                                          std::span<const contour::WrapObstacle> wrap,
                                                          const std::optional<para::LabelSpec> &label,
                                                          float width) {
    const auto heights = inline_box_heights(ctx, p);
    const std::uint32_t eq_before = ctx.equation_number;
    Key key = Key::of_para(ctx, p, cell, wrap, label, heights, width);
    const std::size_t hash = KeyHash{}(key);
    used.insert_hash(hash);
    if (auto it = paras.find(HashedKey{&key, hash}); it != paras.end()) {
        ++hits;
        return it->second;
    }
    ++misses;
    if (ahead)
        if (auto laid = take_ahead(*ahead, p, key, hash)) {
            ++ahead_hits;
            laid = share_alike(std::move(laid));
            paras.emplace(std::move(key), laid);
            return laid;
        }
    const auto in = para_input(ctx, key, cell, wrap, label, heights, width, eq_before);
    if (!wrap.empty())
        if (auto refilled = refill_around(key, in)) {
            paras.emplace(std::move(key), refilled);
            return refilled;
        }
    auto laid = share_alike(std::make_shared<const para::ParaLayout>(para::layout_para(p, in)));
    paras.emplace(std::move(key), laid);
    return laid;
}

} // namespace scribola_layout
