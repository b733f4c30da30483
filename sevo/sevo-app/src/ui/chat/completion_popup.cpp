// The completion list drawn beside the caret of the composer that owns it.
#include "sevo_app/ui/chat/composer.hpp"

#include "richtext/editor.hpp"
#include "richtext/keys.hpp"
#include "richtext/layout.hpp"
#include "sevo_app/actions.hpp"
#include "scribola_engine/session.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/anchored.hpp>
#include <gui/deferred.hpp>
#include <gui/img.hpp>
#include <gui/window.hpp>

namespace sevo_app::ui::chat {

using style::c;
using style::s;

bool owns_completion(const Sevo& sv, ComposerSlot slot) {
    return sv.composing.completion && sv.composing.completion_owner == slot;
}

gui::Div pass_completion_keys(gui::Div editor_box) {
    // The key map gives a key to the innermost context that binds it, the
    // editor's; what the editor passes on arrives here as its own action.
    return std::move(editor_box)
        .on_action<richtext::keys::Up>([](const richtext::keys::Up&, gui::Window& w, gui::App&) {
            (void)w.dispatch_action(sevo::HitUp{});
        })
        .on_action<richtext::keys::Down>(
            [](const richtext::keys::Down&, gui::Window& w, gui::App&) {
                (void)w.dispatch_action(sevo::HitDown{});
            })
        .on_action<richtext::keys::Enter>(
            [](const richtext::keys::Enter&, gui::Window& w, gui::App&) {
                (void)w.dispatch_action(sevo::Send{});
            });
}

namespace {

// Where the popup's bottom-left corner goes in the window: 8 left of and 6
// above the caret of the owner's editor; nothing while the caret is not laid
// out.
std::optional<gui::Point> caret_anchor(const Sevo& sv, gui::App& app) {
    const auto editor = sv.composer(sv.composing.completion_owner);
    if (!editor)
        return std::nullopt;
    const richtext::RichText& rt = editor.read(app);
    if (!rt.layout || rt.layout->paras.empty() || !rt.bounds)
        return std::nullopt;
    const auto caret =
        richtext::layout::caret_point(rt.layout->paras, rt.model.session().selection.focus);
    return gui::Point{rt.bounds->x + caret.x - s(8), rt.bounds->y + caret.y - rt.scroll_y - s(6)};
}

gui::AnyElement completion_row(const Sevo& sv, const Completion& list, std::size_t i,
                                const gui::WeakEntity<Sevo>& weak) {
    const CompletionEntry& e = list.entries[i];
    const bool wide = list.trigger == '!' || list.trigger == '/';
    auto row = gui::div()
                   .id(gui::ElementId("cmpl", std::int64_t(i)))
                   .flex_row()
                   .items_center()
                   .gap(s(8))
                   .px_(s(8))
                   .py(s(4))
                   .rounded(s(8))
                   .cursor_pointer();
    if (i == list.selected)
        row.bg(c(0xEDF2E1));
    else
        row.hover([](gui::StyleEdit& st) { st.bg(c(0xF4F4F3)); });
    if (e.presence != 2)
        row.add_child(gui::div().size(s(7)).flex_none().rounded(s(999)).bg(
            c((e.presence & 1) ? 0x5F7434 : 0xE6E6E4)));
    if (e.picture) {
        auto it = sv.pictures.image_cache.find(*e.picture);
        if (it != sv.pictures.image_cache.end() && it->second)
            row.add_child(gui::img(it->second).size(s(16)).flex_none());
        else
            row.add_child(gui::div().size(s(16)).flex_none());
    }
    // A name of any length is cut with "…" where the row has no room, its detail after it.
    auto label = gui::div().text_size(s(14)).truncate().flex_shrink().min_w(gui::px(0)).child(
        gui::AnyElement(e.label));
    if (wide)
        label.font_family("JetBrains Mono").w(s(136)).flex_none();
    row.add_child(std::move(label));
    if (!e.detail.empty())
        row.add_child(gui::div()
                          .text_size(s(12))
                          .text_color(c(0x616061))
                          .flex_1()
                          .flex_basis(gui::px(0))
                          .min_w(gui::px(0))
                          .truncate()
                          .child(gui::AnyElement(e.detail)));
    row.on_click([weak, i](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
            // The list may have changed since this frame: only a row that
            // still exists is taken.
            if (!s2.composing.completion || i >= s2.composing.completion->entries.size())
                return;
            s2.composing.completion->selected = i;
            s2.accept_completion(cx);
        });
    });
    return row;
}

} // namespace

std::optional<gui::AnyElement> render_completion_popup(const Sevo& sv, gui::Window&,
                                                        gui::Context<Sevo>& cx) {
    if (!sv.composing.completion || sv.composing.completion->entries.empty())
        return std::nullopt;
    const Completion& list = *sv.composing.completion;
    const bool wide = list.trigger == '!' || list.trigger == '/';
    const auto weak = cx.weak_entity();
    auto box = gui::div()
                   .id("shortlist")
                   .flex_col()
                   .w(s(wide ? 400 : 232))
                   .p(s(4))
                   .rounded(s(12))
                   .bg(c(0xFDFDFC))
                   .border(1)
                   .border_color(c(0xE6E6E4))
                   .occlude();
    for (std::size_t i = 0; i < list.entries.size(); ++i)
        box.add_child(completion_row(sv, list, i, weak));

    if (auto at = caret_anchor(sv, cx.app))
        return gui::AnyElement(gui::deferred(
            gui::anchored().position(*at).anchor(gui::Corner::BottomLeft).child(std::move(box)),
            2));
    // Not laid out yet: above the container, 6 over its top and 20 from its left.
    return gui::AnyElement(gui::div().relative_position().h(0).w_full().child(
        gui::div().absolute().bottom(s(6)).left(s(20)).child(std::move(box))));
}

} // namespace sevo_app::ui::chat
