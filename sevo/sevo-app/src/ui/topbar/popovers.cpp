// The banner under the top bar, and the two popovers the root places at the
// pointer: the person card and a message's edit history. Each shows exactly
// while its state is present; a press outside a popover ends that state.
#include "sevo_app/ui/topbar/topbar.hpp"

#include "sevo_app/ui/details/details.hpp"
#include "sevo_app/ui/overlay/history.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/copy_entry.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "ui/window/regions.hpp"

#include <gui/anchored.hpp>
#include <gui/deferred.hpp>
#include <gui/div.hpp>
#include <kit/menu.hpp>

namespace sevo_app::ui::topbar {

namespace {

using style::c;
using style::s;
using Weak = gui::WeakEntity<Sevo>;

// Above the page, below the kit's own menus and popovers.
constexpr int kPopoverLayer = 80;

// The card at `at` (window coordinates), kept inside the window; its
// floating element is named after the card.
gui::AnyElement at_point(gui::Point at, const std::string& card_id, gui::Div card) {
    // The suffix keeps the two ids apart: for "history-popover" the floating element is
    // "history-popover-at", while the card inside keeps the plain name.
    return gui::AnyElement(gui::deferred(
        gui::AnyElement(gui::anchored().position(at).child(
            gui::AnyElement(gui::div().id(card_id + "-at").child(std::move(card))))),
        kPopoverLayer));
}

} // namespace

// Picks a single text, and the order of the checks is the priority. With both an error text and a
// call error set, the first is shown, and the call error appears once the first is cleared. The
// flag beside the text says whether the banner gets a close button.
std::optional<BannerText> banner_text(const Sevo& sv) {
    if (sv.loaded.error_text)
        return BannerText{capitalise(*sv.loaded.error_text), true};
    // What ended or refused a call, until the user closes it or calls again.
    if (sv.calling.call_error)
        return BannerText{capitalise(*sv.calling.call_error), true};
    // This text is shown as stored, without capitalising. It and the connecting notice below
    // cannot be closed by hand: they stay until the state behind them changes.
    if (sv.loaded.user_load_failure)
        return BannerText{*sv.loaded.user_load_failure, false};
    // Checked last, so a lost connection shows only when there is no error to report.
    if (!sv.loaded.connected)
        return BannerText{"Připojování…", false};
    return std::nullopt;
}

} // namespace sevo_app::ui::topbar

namespace sevo_app::ui::regions {

using style::c;
using style::s;

// Gives no region when there is no text, so the banner takes up no room in the window.
Region banner(Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
    const auto shown = topbar::banner_text(sv);
    if (!shown)
        return std::nullopt;
    auto band = gui::div()
                    .id("banner")
                    .flex()
                    .flex_row()
                    .flex_none()
                    .w_full()
                    .px_(s(16))
                    .py(s(8))
                    .items_center()
                    .justify_between()
                    .bg(c(0xF7E9E4))
                    .border_b(s(1))
                    .border_color(c(0xE6E6E4))
                    .text_color(c(0xA44B35))
                    .text_size(s(14))
                    .child(gui::div().id("banner-text").child(shown->text));
    if (shown->closable) {
        Item close = style::clickable("banner-close");
        close.pointing();
        close.content.flex().items_center().justify_center();
        close.child(views::icon(views::Icon::X, 0xA44B35, 14));
        close.on_click([main = cx.weak_entity()](gui::Window&, gui::App& app) {
            (void)main.update(app, [](Sevo& s2, gui::Context<Sevo>& c2) {
                // The state is read again at the click, in the same order as banner_text, so that
                // the message on show is the one cleared. A new closable kind needs a branch here
                // as well as there. One press clears one message; a second one waiting behind it
                // then takes its place.
                if (s2.loaded.error_text)
                    s2.loaded.error_text.clear();
                else
                    (void)s2.calling.call_error.clear();
                c2.notify();
            });
        });
        band.child(gui::AnyElement(std::move(close)));
    }
    return gui::AnyElement(std::move(band));
}

// Shown only while the overlay slot holds a person. The card's corner is set 8 units right of and
// below the anchor, before scaling, so it does not start right under the pointer.
Region person_card(Sevo& sv, gui::Window& w, gui::Context<Sevo>& cx) {
    if (!sv.nav.overlay || sv.nav.overlay->kind != OverlayKind::Person)
        return std::nullopt;
    auto content = details::render_person_card(sv, w, cx);
    const gui::Point at{sv.view_state.card_anchor.x + s(8), sv.view_state.card_anchor.y + s(8)};
    // When there is no content to render, the card still opens around an empty element. It stays
    // tied to the overlay state, and its closing handler is there to end that state.
    auto card = kit::popover_card(
        "person-card-popover", 340.f, 16,
        content ? std::move(*content) : gui::AnyElement(gui::div()),
        [main = cx.weak_entity()](gui::Window&, gui::App& app) {
            (void)main.update(app, [](Sevo& s2, gui::Context<Sevo>& c2) {
                // The slot is shared by overlays of several kinds. Testing the kind again keeps a
                // late close of this card from dropping another overlay that has taken the slot
                // meanwhile.
                if (s2.nav.overlay && s2.nav.overlay->kind == OverlayKind::Person)
                    s2.nav.overlay.reset();
                c2.notify();
            });
        },
        w, cx.app);
    return topbar::at_point(at, "person-card-popover", std::move(card));
}

// The history has a state field of its own rather than the shared overlay slot, so its closing
// handler can reset it without testing a kind.
Region history(Sevo& sv, gui::Window& w, gui::Context<Sevo>& cx) {
    if (!sv.view_state.message_history)
        return std::nullopt;
    // Only the height is shifted: the card keeps the anchor's x and hangs 10 units below it,
    // before scaling.
    const gui::Point at{sv.top_bar.history_anchor.x, sv.top_bar.history_anchor.y + s(10)};
    auto versions = ui::edit_history(sv, cx);
    auto card = kit::popover_card(
        "history-popover", 320.f, 12,
        versions ? std::move(*versions) : gui::AnyElement(gui::div()),
        [main = cx.weak_entity()](gui::Window&, gui::App& app) {
            (void)main.update(app, [](Sevo& s2, gui::Context<Sevo>& c2) {
                s2.view_state.message_history.reset();
                c2.notify();
            });
        },
        w, cx.app);
    return topbar::at_point(at, "history-popover", std::move(card));
}

} // namespace sevo_app::ui::regions
