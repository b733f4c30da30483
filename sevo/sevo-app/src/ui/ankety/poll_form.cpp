// The poll form "Nová anketa" over the main window: what it draws from the
// form state and fields, and its rows, choices and ways out.
#include "sevo_app/ui/ankety/poll_form.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/ankety/poll_card.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "ui/overlay/form_parts.hpp"

#include <gui/window.hpp>

#include <utility>

namespace sevo_app::ui::ankety {

namespace {

using style::c;
using style::s;

// Maps a zero-based row to its field, so row 2 is two past PollOption1. The option ids must stay
// consecutive, and i must be below kPollOptions.
FieldId option_field(std::size_t i) {
    return FieldId(std::size_t(FieldId::PollOption1) + i);
}

gui::Div form_caption(const char* text) {
    return gui::div().pt(s(4)).text_size(s(12)).text_color(c(0x616061)).child(
        gui::AnyElement(std::string(text)));
}

// One of the two answer choices; the chosen one in the accent's light fill.
kit::Button poll_kind_choice(bool multiple, gui::WeakEntity<Sevo> weak, const char* id,
                             const char* label, bool value) {
    kit::Button b = style::secondary_button(id);
    // Each button stands for one value of the flag, and the one whose value equals the current
    // setting is highlighted. The pair is drawn with false and true, so exactly one of them is
    // lit.
    if (multiple == value) {
        b.overrides().background = c(0xEDF2E1);
        b.overrides().border_color = c(0x5F7434);
        b.refine([fg = c(0x5F7434)](gui::StyleEdit& e) { e.text_color(fg); });
    }
    b.label(label);
    // A click after the form closed changes nothing, but still redraws.
    b.on_click(overlay::on_sevo(weak, [value](Sevo& sv, gui::Window&, auto&) {
        if (sv.poll_form.target)
            sv.poll_form.multiple = value;
    }));
    return b;
}

} // namespace

// Removes a row by moving the later texts up one field, because rows are fixed fields and not a
// list that can shrink. With A, B, C, D and i = 1 the fields become A, C, D and blank, and three
// rows remain.
void remove_poll_row(Sevo& sv, std::size_t i, gui::App& app) {
    const std::size_t shown = std::min(sv.poll_form.options, kPollOptions);
    // Refuses to go below two rows, and ignores an index past the shown ones, such as a click
    // meant for a row that has since gone.
    if (shown <= 2 || i >= shown)
        return;
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < shown; ++k)
        if (k != i)
            texts.push_back(sv.field_text(option_field(k), app));
    for (std::size_t k = 0; k < texts.size(); ++k)
        sv.set_field(option_field(k), std::move(texts[k]), app);
    // The last shown field has been copied one place up, or was the removed row itself. Left
    // uncleared, its old text would return with the next added row.
    sv.set_field(option_field(shown - 1), {}, app);
    sv.poll_form.options = shown - 1;
}

void add_poll_row(Sevo& sv, gui::Window* window, gui::App& app) {
    if (sv.poll_form.options >= kPollOptions)
        return;
    // The old count is the index of the new row: with two rows shown, row becomes 2 and the count
    // 3. The field is already blank thanks to open_poll_form and remove_poll_row.
    const std::size_t row = sv.poll_form.options++;
    if (window)
        window->focus(sv.field(option_field(row)).read(app).focus);
}

// Clears the target and the overlay together, since the target marks the form as open and the
// overlay puts it on screen. Typed texts stay in their fields until open_poll_form empties them.
void close_poll_form(Sevo& sv) {
    sv.poll_form.target.reset();
    sv.nav.overlay.reset();
}

// Returns false and leaves the form open and untouched when the draft is not complete; true means
// the request was queued and the form closed.
bool send_poll(Sevo& sv, gui::App& app) {
    auto draft = poll_options(sv, app);
    if (!draft)
        return false;
    // poll_options gives no draft without a target, so the target is set here. The binding is a
    // copy, which stays valid after close_poll_form resets the original.
    const auto [space, thread] = *sv.poll_form.target;
    sv.queue(net::Request::CreatePoll{space, thread, std::move(draft->first),
                                      std::move(draft->second), sv.poll_form.multiple});
    // A new post left blank was only opened to hold the poll.
    if (sv.nav.new_post_open && sv.composer_empty(ComposerSlot::Thread, app) &&
        core_clients::trim_space(sv.field_text(FieldId::Subject, app)).empty())
        sv.nav.new_post_open = false;
    close_poll_form(sv);
    return true;
}

std::optional<gui::AnyElement> render_poll_form(Sevo& sv, gui::Window&,
                                                gui::WeakEntity<Sevo> weak) {
    if (!sv.poll_form.target)
        return std::nullopt;
    gui::App& app = sv.app();
    // The same cap as in poll_options and remove_poll_row, so what is drawn, read and removed
    // covers the same rows.
    const std::size_t shown = std::min(sv.poll_form.options, kPollOptions);

    auto rows = gui::div().flex_col().gap(s(6));
    for (std::size_t i = 0; i < shown; ++i) {
        auto row = gui::div().flex_row().items_center().gap(s(6)).child(
            gui::div().flex_1().child(gui::view(sv.field(option_field(i)))));
        // With two rows the remove button is left out, matching the limit that remove_poll_row
        // enforces itself.
        if (shown >= 3) {
            kit::Button off{gui::ElementId("poll-option-off", std::int64_t(i))};
            off.ghost()
                .size(kit::ButtonSize::Small)
                .icon(std::string(views::icon_name(views::Icon::X)))
                .tooltip("Odebrat možnost")
                .on_click(overlay::on_sevo(weak, [i](Sevo& s2, gui::Window&, auto& cx) {
                    remove_poll_row(s2, i, cx.app);
                }));
            row.child(gui::AnyElement(std::move(off)));
        }
        rows.child(std::move(row));
    }

    auto body = gui::div()
                    .id("poll-form")
                    .flex_col()
                    .gap(s(8))
                    .pt(s(4))
                    .child(form_caption("Otázka"))
                    .child(gui::view(sv.field(FieldId::PollQuestion)))
                    .child(form_caption("Možnosti"))
                    .child(std::move(rows));
    // Once the last field is in use the link disappears; add_poll_row checks the same limit again
    // for a late click.
    if (shown < kPollOptions)
        body.child(gui::AnyElement(
            style::link_button("poll-option-add", views::Icon::Plus, "Přidat možnost")
                .on_click(overlay::on_sevo(weak, [](Sevo& s2, gui::Window& w, auto& cx) {
                    add_poll_row(s2, &w, cx.app);
                }))));
    body.child(gui::div()
                   .flex_row()
                   .gap(s(6))
                   .child(gui::AnyElement(poll_kind_choice(sv.poll_form.multiple, weak,
                                                           "poll-single", "Jedna odpověď", false)))
                   .child(gui::AnyElement(poll_kind_choice(
                       sv.poll_form.multiple, weak, "poll-multiple", "Více odpovědí", true))));

    kit::Button close = style::secondary_button("poll-close");
    close.label("Zrušit").on_click(
        overlay::on_sevo(weak, [](Sevo& s2, gui::Window&, auto&) { close_poll_form(s2); }));
    // Recomputed on each draw from the current field texts. The click handler is attached just for
    // a valid draft, and send_poll reads the fields again, so it sends what they hold at the click
    // and not what was drawn.
    const bool valid = poll_options(sv, app).has_value();
    kit::Button send = style::primary_button("poll-send", "Odeslat");
    send.disabled(!valid);
    if (valid)
        send.on_click(
            overlay::on_sevo(weak, [](Sevo& s2, gui::Window&, auto& cx) { (void)send_poll(s2, cx.app); }));
    body.child(overlay::cancel_and_go(std::move(close), std::move(send)).mt(s(10)));
    return gui::AnyElement(panel_body(sv, "Nová anketa", 480, 560, gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::ankety
