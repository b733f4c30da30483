// The cache's lay-out-on-miss and the measuring of text boxes that size to
// their text, which lays their stories out.
#include "scribola_layout/cache.hpp"
#include "ahead.hpp"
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

// The bottom of the items of a flow.
float items_bottom(const std::vector<Placed> &items) {
    float bottom = 0;
    for (const auto &it : items) {
        if (const auto *l = std::get_if<Placed::Lines>(&it.v)) {
            const auto &L = *l->layout;
            if (l->end > l->first && l->end <= L.lines.size())
                bottom = std::max(bottom, l->y + L.lines[l->end - 1].top + L.lines[l->end - 1].height -
                                              L.lines[l->first].top);
        } else if (const auto *o = std::get_if<Placed::Object>(&it.v)) {
            bottom = std::max(bottom, o->y + o->h);
        } else if (const auto *f = std::get_if<Placed::Fill>(&it.v)) {
            bottom = std::max(bottom, f->y + f->h);
        } else if (const auto *r = std::get_if<Placed::Rule>(&it.v)) {
            bottom = std::max({bottom, r->from.second, r->to.second});
        }
    }
    return bottom;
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
        bool chained = false;
        if (part && ctx.document)
            for (const auto &[other, q] : ctx.document->parts) chained = chained || (q.next && *q.next == id);
        if (part && part->kind == scribola_doc::PartKind::TextBox && part->auto_fit && part->vert != "vert" &&
            part->vert != "vert270" && !part->next && !chained && ctx.boxes.enter(id)) {
            float inset[4] = {7.2f, 3.6f, 7.2f, 3.6f}; // left, top, right, bottom
            if (part->inset)
                for (int k = 0; k < 4; ++k) inset[k] = float(std::min<std::uint32_t>((*part->inset)[k], 20116800)) / 12700.0f;
            const float w = std::isfinite(s->w) ? s->w : 0.0f;
            const float content = std::max(w - inset[0] - inset[2], 12.0f);
            AnchorArea area;
            area.kind = 2;
            const std::uint8_t del = ctx.hide_deletions, mov = ctx.hide_moves;
            auto flow = flow_blocks(ctx, scribola_doc::StoryRef::part(id), part->blocks, {}, false, content, nullptr,
                                    0, area);
            ctx.hide_deletions = del, ctx.hide_moves = mov;
            ctx.boxes.leave();
            const float h = inset[1] + items_bottom(flow.placed) + inset[3];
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
    in.typing_word = key.typing;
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

std::shared_ptr<const para::ParaLayout> LayoutCache::refill_around(const Key &key, const para::ParaInput &in) {
    Key plain = key;
    plain.wrap = 0;
    const auto it = paras.find(HashedKey{&plain, KeyHash{}(plain)});
    if (it == paras.end() || !it->second) return nullptr;
    const auto &base = *it->second;
    // Filling lines changes the widths of tabs and the place of a dropped
    // capital, and a hidden paragraph is folded up after it: those are laid
    // out anew.
    if (base.drop_cap || !base.hidden.empty()) return nullptr;
    for (const auto &c : base.clusters)
        if (c.kind == para::ClusterKind::Tab) return nullptr;
    auto laid = std::make_shared<para::ParaLayout>(base);
    para::fill_lines(*laid, in, base.mark_run, in.label);
    return laid;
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
            paras.emplace(std::move(key), laid);
            return laid;
        }
    const auto in = para_input(ctx, key, cell, wrap, label, heights, width, eq_before);
    if (!wrap.empty())
        if (auto refilled = refill_around(key, in)) {
            paras.emplace(std::move(key), refilled);
            return refilled;
        }
    auto laid = std::make_shared<const para::ParaLayout>(para::layout_para(p, in));
    paras.emplace(std::move(key), laid);
    return laid;
}

} // namespace scribola_layout
