// The status note dialog: the note field, the five reset choices and the
// way out that saves or clears the note.
#include "sevo_app/ui/overlay/status_note.hpp"

#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/when.hpp"

#include "form_parts.hpp"

#include <array>

namespace sevo_app::ui::overlay {

namespace {

using style::c;
using style::s;

// Draws the note's form from shared state: the text sits in the StatusNote field, the chosen reset
// in sv.home.note_expiry, and the buttons pass both on to the home actions. A reset is known by
// its position in this array, which is compared with note_expiry and given to
// home::choose_note_expiry, so reordering the labels changes what a stored choice means.
constexpr std::array<const char*, 5> kResets = {"Nikdy", "Dnes", "1 hodina", "4 hodiny",
                                                "Tento týden"};

} // namespace

std::optional<gui::AnyElement> render_status_note(Sevo& sv, gui::Window&,
                                                  gui::WeakEntity<Sevo> weak) {
    gui::App& app = sv.app();
    auto resets = gui::div().flex_row().flex_wrap().gap(s(6));
    // With note_expiry at 2, "1 hodina" is marked; a value of 5 or more marks none. The index
    // stays below 5, so the narrowing to eight bits loses nothing.
    for (std::size_t i = 0; i < kResets.size(); ++i)
        resets.child(gui::AnyElement(
            style::choice(gui::ElementId("note-reset", std::int64_t(i)), kResets[i],
                          sv.home.note_expiry == i, app)
                .on_click(on_sevo(weak, [i](Sevo& s2, gui::Window&, auto&) {
                    home::choose_note_expiry(s2, std::uint8_t(i));
                }))));
    auto footer = gui::div().flex_row().justify_end().gap(s(8));
    // Clearing is offered by the note in the loaded settings, not by the text being typed: a first
    // note still in the field shows no "Vymazat", nor does a user record not yet loaded.
    if (sv.loaded.me && !sv.loaded.me->settings.note.empty()) {
        kit::Button clear = style::secondary_button("note-clear");
        clear.label("Vymazat").on_click(
            on_sevo(weak, [](Sevo& s2, gui::Window&, auto&) { home::clear_status_note(s2); }));
        footer.child(gui::AnyElement(std::move(clear)));
    }
    footer.child(gui::AnyElement(
        style::primary_button("note-save", "Hotovo")
            .on_click(on_sevo(weak, [](Sevo& s2, gui::Window&, auto& cx) {
                // The time is read at the click, not at the render, so a dialog left open for ten
                // minutes does not pass on a time ten minutes old.
                home::save_status_note(s2, when::now(), cx.app);
            }))));
    auto body = gui::div()
                    .id("note-form")
                    .flex_col()
                    .gap(s(4))
                    .child(gui::view(sv.field(FieldId::StatusNote)))
                    .child(gui::div().text_size(s(12)).text_color(c(0x616061)).child(
                        gui::AnyElement(std::string("Vymazat po"))))
                    .child(std::move(resets))
                    .child(std::move(footer));
    return gui::AnyElement(
        panel_body(sv, "Nastavit stavovou zprávu", 440, 400, gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::overlay
