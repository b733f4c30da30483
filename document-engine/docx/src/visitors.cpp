/*
 * Gathers the colours of an equation's runs into one state, lifts a colour they all share off the
 * runs, and answers two yes-or-no questions about inline objects. hoist_color walks the runs
 * twice: the first pass only reads, and the second clears them once the state shows agreement on a
 * set colour, so a refused hoist leaves the nodes as they were. The object tests look at a shape
 * itself or at a group's direct children, not at groups nested deeper.
 */
#include "visitors.hpp"

#include "core_base/text.hpp"

namespace scribola_docx::visit {

void equation_color_fold(CommonColor& state, const scribola_doc::math::MRun& run) {
    if (!state.seen) {
        state.seen = true;
        state.color = run.color;
    } else if (state.color != run.color) {
        // Nothing sets this back, so one differing run decides: red, none, red ends as false.
        state.agree = false;
    }
}

void clear_run_color(scribola_doc::math::MRun& run) { run.color.reset(); }

void fill_run_color(scribola_doc::math::MRun& run, const scribola_doc::props::Rgb& color) {
    if (!run.color)
        run.color = color;
}

std::optional<scribola_doc::props::Rgb> hoist_color(scribola_doc::math::Nodes& nodes) {
    CommonColor state;
    scribola_doc::math::for_each_run_mut(nodes, [&](scribola_doc::math::MRun& r) { equation_color_fold(state, r); }, 0);
    if (!state.seen || !state.agree || !state.color)
        return std::nullopt;
    scribola_doc::math::for_each_run_mut(nodes, clear_run_color, 0);
    return state.color;
}

bool has_drawing_id(const scribola_doc::InlineObject& obj) {
    using scribola_doc::InlineObject;
    if (const auto* s = obj.as<InlineObject::Shape>())
        return s->extra.id != 0;
    if (const auto* g = obj.as<InlineObject::Group>())
        for (const auto& child : g->children)
            if (const auto* s = child.obj.as<InlineObject::Shape>(); s && s->extra.id != 0)
                return true;
    return false;
}

bool has_text_box_story(const scribola_doc::InlineObject& obj) {
    using scribola_doc::InlineObject;
    if (const auto* s = obj.as<InlineObject::Shape>())
        return s->story && *s->story != 0;
    if (const auto* g = obj.as<InlineObject::Group>())
        for (const auto& child : g->children)
            if (const auto* s = child.obj.as<InlineObject::Shape>(); s && s->story && *s->story != 0)
                return true;
    return false;
}

void TextSink::write_char(char32_t c) { write_str(core_base::text::utf8_encode(c)); }

} // namespace scribola_docx::visit
