// Kept in a unit of its own: it is the one place the cache lays paragraphs out.
#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"

#include "scribola_doc/para.hpp"

namespace scribola_layout {

std::shared_ptr<const para::ParaLayout> LayoutCache::para(fields::FieldCtx &ctx,
                                                          const scribola_doc::para::Paragraph &p,
                                                          const para::TableFormatting *cell,
                                                          std::span<const contour::WrapObstacle> wrap,
                                                          const std::optional<para::LabelSpec> &label,
                                                          float width) {
    const auto heights = inline_box_heights(ctx, p);
    const std::uint32_t eq_before = ctx.equation_number;
    Key key = Key::of_para(ctx, p, cell, wrap, label, heights, width);
    used.insert(key);
    if (auto it = paras.find(key); it != paras.end()) {
        ++hits;
        return it->second;
    }
    ++misses;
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
    in.equation_context = eq_before;
    in.hide_deletions = ctx.hide_deletions, in.hide_moves = ctx.hide_moves;
    in.show_hidden = ctx.view.show_hidden, in.field_codes = ctx.view.field_codes;
    in.numerals = ctx.view.numerals;
    in.fit_objects = ctx.boxes.stack.empty() ? 0 : 1;
    auto laid = std::make_shared<const para::ParaLayout>(para::layout_para(p, in));
    paras.emplace(std::move(key), laid);
    return laid;
}

} // namespace scribola_layout
