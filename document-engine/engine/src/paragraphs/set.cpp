// "para.set": a whole set of paragraph properties in the document form, with
// alignment and indents given as seen on the page.
#include <algorithm>

#include "paragraphs/handlers.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/json/para_props.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::para::handlers {

using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::props::ParaProps;

namespace {

// Values the caller gave as seen on the page. An empty member means that side was not given, so
// the paragraph keeps whatever it has once `props` is laid over it.
struct OnPage {
    std::optional<AlignAs> align;
    std::optional<float> left, right;
};

core_base::Result<OnPage, CmdError> read_on_page(const jsonkit::Value& args) {
    OnPage out;
    const jsonkit::Value* v = args.get("onPage");
    if (!v || !v->is_object())
        return out;
    if (auto a = p::str(*v, "align")) {
        out.align = page_align(*a);
        if (!out.align)
            return core_base::err(
                CmdError::bad_params("unknown alignment `" + std::string(*a) + "`"));
    }
    // An indent beyond the limit is pulled back to it and not refused: 2000 is stored as 1584, and
    // -2000 as -1584.
    constexpr float lim = 1584.0f;
    if (auto l = p::f32(*v, "left"))
        out.left = std::clamp(*l, -lim, lim);
    if (auto r = p::f32(*v, "right"))
        out.right = std::clamp(*r, -lim, lim);
    return out;
}

// The stored indents swap sides in a right-to-left paragraph: a page left of 36 goes to
// `indent_right` when `rtl` is true and to `indent_left` otherwise.
void apply_on_page(ParaProps& props, const OnPage& page, bool rtl) {
    if (page.align)
        props.align = stored_align(*page.align, rtl);
    if (page.left)
        (rtl ? props.indent_right : props.indent_left) = *page.left;
    if (page.right)
        (rtl ? props.indent_left : props.indent_right) = *page.right;
}

} // namespace

CmdResult set(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* given = args.get("props");
    auto read = scribola_engine::json::para_props_from_value(given ? *given : jsonkit::Value());
    if (!read)
        return core_base::err(CmdError::bad_params(read.error().text()));
    const ParaProps props = std::move(read).value();
    // Both arguments are read before the loop, so a bad alignment is refused while the document is
    // still unchanged.
    SEVO_TRY(const OnPage page, read_on_page(args));

    const auto story = s.selection.focus.story;
    for (const Path& path : selected_paths(s)) {
        const Paragraph* now = s.document.para_at(Pos{story, path, 0});
        if (!now)
            continue;
        ParaProps merged = now->props;
        merged.overlay(props);
        // The direction comes from the merged properties, resolved through the styles. A command
        // that sets `bidi` and a page-side indent together is therefore mapped by the new
        // direction, not the old one.
        const bool rtl = s.document.styles->resolve_para_in(merged).bidi;
        SEVO_TRY(auto pm, s.document.para_mut(story, path));
        Paragraph& p = *pm;
        p.props = std::move(merged);
        // This runs after the overlay, so a page-side value wins over the same alignment or indent
        // given in `props`.
        apply_on_page(p.props, page, rtl);
        p.touch();
    }
    return sel_result(s);
}

} // namespace scribola_engine::cmd::para::handlers
