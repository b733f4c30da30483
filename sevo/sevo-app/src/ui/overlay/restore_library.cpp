// The library restore: how far back, the moment that gives, and "Obnovit".
// Choosing sends nothing; the button restores every file of the library.
#include "sevo_app/ui/overlay/drive_dialogs.hpp"

#include "sevo_app/ui/files/files.hpp"

#include "form_parts.hpp"

#include <gui/div.hpp>
#include <gui/text_element.hpp>

namespace sevo_app::ui::overlay {

using style::c;
using style::s;

// Draws the restore panel for the drive held by the open overlay. The chosen age lives in
// sv.local.restore_age: a choice changes it through files::set_restore_age, and each render works
// out the moment shown from it. The button hands files::restore_library the drive alone, not the
// age or that moment.
std::optional<gui::AnyElement> render_restore_library(Sevo& sv, gui::App& app,
                                                      gui::WeakEntity<Sevo> weak) {
    // Ages in seconds, so "Včera" is exactly 24 hours back, not the previous calendar day, and
    // 1814400 is 21 days. A choice is marked by exact equality, so a stored age missing from this
    // table marks none.
    static constexpr std::pair<std::int64_t, const char*> backs[] = {
        {3600, "Před hodinou"}, {86400, "Včera"}, {604800, "Před týdnem"}, {1814400, "Před 3 týdny"}};
    const DriveSubject* about = sv.nav.overlay ? sv.nav.overlay->as<DriveSubject>() : nullptr;
    if (!about)
        return std::nullopt;
    const DriveSubject& o = *about;
    auto choices = gui::div().flex_row().flex_wrap().gap(s(6));
    for (std::size_t i = 0; i < std::size(backs); ++i)
        choices.child(gui::AnyElement(
            style::choice(gui::ElementId("restore-when", std::int64_t(i)), backs[i].second,
                          sv.local.restore_age == backs[i].first, app)
                .on_click(on_sevo(weak, [back = backs[i].first](Sevo& x, gui::Window&, auto&) {
                    files::set_restore_age(x, back);
                }))));
    // Counted from the clock at each render: with now at 1000000 and an age of 3600 the moment is
    // 996400, and a later render shows a later one.
    const std::int64_t at = when::now() - sv.local.restore_age;
    const auto day = when::local(sv.local.zone(), at);
    const std::string moment = files::day_text(sv, at) + " " + std::to_string(day.year) + ", " +
                               files::clock_text(sv, at);

    kit::Button go = style::primary_button("restore-go", "Obnovit");
    // The handler keeps its own copy of the drive, as o refers into the overlay, which may be
    // replaced before the click.
    go.on_click(on_sevo(weak, [drive = o.drive](Sevo& x, gui::Window&, auto&) {
        files::restore_library(x, drive);
    }));
    auto body = gui::div().id("restore-form").flex_col().gap(s(12));
    body.child(std::move(choices));
    body.child(labelled("Stav souborů kanálu z doby",
                        gui::AnyElement(gui::div().id("restore-at").text_color(c(0x616061))
                                            .child(gui::text(moment)))));
    body.child(gui::div().flex_row().justify_end().child(gui::AnyElement(std::move(go))));
    return gui::AnyElement(panel_body(sv, "Obnovit soubory", 480, 360, gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::overlay
