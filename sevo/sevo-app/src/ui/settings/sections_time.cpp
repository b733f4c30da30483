// The settings sections of devices, working time, absence and the account's
// places elsewhere: devices, calendar, out of office, synced devices and
// the organisation's administration.
#include "sections.hpp"

#include "sevo_app/ui/devices/devices.hpp"
#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/drafts/controls.hpp"
#include "sevo_app/ui/meeting/planning.hpp"

#include "gui/any_element.hpp"
#include "gui/text.hpp"
#include "gui/view_element.hpp"

#include <array>

namespace sevo_app::ui::settings {

namespace {

using style::c;
using style::s;

// The size passes through the style scale `s`, like the other measures here. The result stays a
// Div, so callers can still chain on it: the empty device list adds an id and the muted colour.
gui::Div text_at(float size, std::string text) {
    return gui::div().text_size(s(size)).child(gui::AnyElement(std::move(text)));
}

// A half-hour step of the working hours; one whose step is not allowed
// looks the same and does nothing.
gui::AnyElement work_step_button(const char* id, const char* arrow, std::int64_t days, std::int64_t from,
                          std::int64_t to, bool allowed, gui::WeakEntity<Sevo> weak) {
    // The caller works out the whole new setting while rendering, so `from` and `to` are already
    // the values after the step. The button adds no arithmetic of its own, and the click hands
    // over exactly what was computed for the drawn state.
    kit::Button b = style::secondary_button(id);
    b.label(arrow).on_click(on_sevo(weak, [=](Sevo& s2, gui::Window&, auto&) {
        // The handler is attached even when the step is not allowed; the flag travels with the
        // values, and `on_work_step` is where it takes effect. A refused step can therefore carry
        // out-of-range numbers, such as a start of -30 when the day begins at 0.
        on_work_step(s2, days, from, to, allowed);
    }));
    return gui::AnyElement(std::move(b));
}

// The fixed width and `flex_none` keep the arrows in place while the time between them changes, so
// repeated clicks land on the same button.
gui::AnyElement clock_box(std::int64_t minutes) {
    return gui::AnyElement(
        gui::div().flex_none().w(s(44)).flex_row().justify_center().child(
            gui::AnyElement(clock_text(minutes))));
}

} // namespace

// ---- 4: devices ----

gui::AnyElement devices_section(Sevo& sv, gui::Window& w, gui::WeakEntity<Sevo> weak) {
    using namespace devices;
    // The four `device_menu` calls differ only in their index: 0 speaker, 1 microphone, 2 noise
    // suppression, 3 camera. The prefix "dev" is given to the menus, the sound test, the level bar
    // and the effect picker alike. The menus and the level bar share the width 320, so they line
    // up in one column.
    return gui::AnyElement(
        gui::div()
            .flex_col()
            .child(section_heading("Zvuk"))
            // The button goes under the menu where the dialog has no room beside it.
            .child(group("Reproduktor",
                         gui::AnyElement(gui::div()
                                             .flex_row()
                                             .flex_wrap()
                                             .items_center()
                                             .gap(s(8))
                                             .child(device_menu(sv, "dev", 0, w, 320))
                                             .child(test_sound_button(sv.device_views.sound_test != nullptr,
                                                                    "dev", weak)))))
            .child(group("Mikrofon", gui::AnyElement(gui::div()
                                                         .flex_col()
                                                         .gap(s(8))
                                                         .child(device_menu(sv, "dev", 1, w, 320))
                                                         .child(level_bar(sv, "dev", 320)))))
            .child(group("Potlačení hluku", device_menu(sv, "dev", 2, w, 320)))
            .child(section_heading("Video"))
            .child(group("Kamera", gui::AnyElement(gui::div()
                                                       .flex_col()
                                                       .gap(s(12))
                                                       .child(device_menu(sv, "dev", 3, w, 320))
                                                       .child(camera_preview(sv, 480, 270)))))
            .child(group("Efekty pozadí",
                         effect_picker(sv.local.device_choice.background, "dev", weak, 480))));
}

// ---- 6: calendar ----

gui::AnyElement calendar_section(Sevo& sv, gui::Window&, gui::WeakEntity<Sevo> weak) {
    gui::App& app = sv.app();
    const net::Settings& shown = shown_settings(sv);
    // The handlers below capture these three integers by copy, so a click works from the values
    // the section was drawn with. Each control passes all three on, also when it changes only one
    // of them.
    const std::int64_t days = shown.work_days, from = shown.work_from, to = shown.work_to;
    static constexpr std::array<const char*, 7> kDays = {"po", "út", "st", "čt", "pá", "so", "ne"};
    auto day_row = gui::div().flex_row().flex_wrap().gap(s(6));
    // Bit i of `days` stands for entry i of `kDays`, with Monday as bit 0. A mask of 31 (binary
    // 0011111) marks po to pá and leaves so and ne unmarked. Reordering the names would give
    // stored masks another meaning.
    for (unsigned i = 0; i < kDays.size(); ++i)
        day_row.child(gui::AnyElement(
            style::choice(gui::ElementId("work-day", std::int64_t(i)), kDays[i],
                          (days >> i) & 1, app)
                .on_click(on_sevo(weak, [=](Sevo& s2, gui::Window& w, auto&) {
                    // The mask goes over as drawn, together with the index of the clicked day;
                    // flipping the bit is left to `toggle_work_day`.
                    controls::toggle_work_day(s2, days, from, to, i, w);
                }))));

    // Times are minutes after midnight, and the four conditions keep 0 <= from < to <= 1440. With
    // from 990 and to 1020, moving the start up would give 1020 < 1020, so it is refused, as is
    // moving the end down, because 990 > 990 is false too. The shortest day these steps can leave
    // is thus longer than zero minutes, and the end may reach 1440 itself.
    auto hours = gui::div()
                     .flex_row()
                     .items_center()
                     .text_size(s(14))
                     .child(gui::div().text_color(muted()).mr(s(6)).child(
                         gui::AnyElement(std::string("Od"))))
                     .child(work_step_button("work-from-down", "‹", days, from - 30, to, from >= 30, weak))
                     .child(clock_box(from))
                     .child(work_step_button("work-from-up", "›", days, from + 30, to, from + 30 < to, weak))
                     .child(gui::div().flex_none().w(s(12)))
                     .child(gui::div().text_color(muted()).mr(s(6)).child(
                         gui::AnyElement(std::string("Do"))))
                     .child(work_step_button("work-to-down", "‹", days, from, to - 30, to - 30 > from, weak))
                     .child(clock_box(to))
                     .child(work_step_button("work-to-up", "›", days, from, to + 30, to + 30 <= 1440, weak));

    static constexpr std::array<std::uint32_t, 3> kScales = {15, 30, 60};
    auto scales = gui::div().flex_row().flex_wrap().gap(s(6));
    // The marked segment is the one equal to `time_scale`; a value outside the list leaves all
    // three unmarked. Unlike the days and hours above, the scale is read from `sv.local`, not from
    // the settings record.
    for (std::size_t i = 0; i < kScales.size(); ++i) {
        // The handler takes its own copy of this number, because it runs long after the loop and
        // its variables are gone.
        const std::uint32_t minutes = kScales[i];
        scales.child(gui::AnyElement(
            style::segment(gui::ElementId("time-scale", std::int64_t(i)),
                           std::to_string(minutes) + " minut", sv.local.time_scale == minutes, app)
                .on_click(on_sevo(weak, [minutes](Sevo& s2, gui::Window& w, auto&) {
                    controls::choose_time_scale(s2, minutes, w);
                }))));
    }
    return gui::AnyElement(gui::div()
                               .flex_col()
                               .child(group("Pracovní dny", gui::AnyElement(std::move(day_row))))
                               .child(group("Pracovní doba", gui::AnyElement(std::move(hours))))
                               .child(group("Časové měřítko", gui::AnyElement(std::move(scales)))));
}

// ---- 7: out of office ----

gui::AnyElement ooo_section(Sevo& sv, gui::Window&, gui::WeakEntity<Sevo> weak) {
    // `stored` means the loaded record holds an absence, while `on` is also true when just the
    // editor is open. Before the record has loaded, `stored` is false and the open editor alone
    // decides.
    const bool stored = sv.loaded.me && sv.loaded.me->settings.ooo.has_value();
    const bool on = stored || sv.view_state.ooo_editor_open;
    Item row = switch_item("ooo-on", "Jsem mimo kancelář", on);
    // Both flags are passed because the switch looks the same in two cases: an absence that is
    // stored, and an editor opened with nothing saved yet. `ooo_switch` needs `stored` to tell
    // them apart when switching off.
    row.on_click(on_sevo(weak, [on, stored](Sevo& s2, gui::Window&, auto&) {
        controls::ooo_switch(s2, on, stored);
    }));
    auto column = gui::div().flex_col().gap(s(8)).child(gui::AnyElement(std::move(row)));
    if (!on)
        return gui::AnyElement(std::move(column));

    // The lambda holds `sv` by reference, which is fine since it is called only while this
    // function runs. The input views come from `sv.field`, so what the user typed outlives the
    // rebuilding of the section.
    auto date = [&](const char* label, FieldId field) {
        return gui::div()
            .flex_col()
            .flex_none()
            .gap(s(4))
            .w(s(150))
            .child(text_at(12, label).text_color(muted()))
            .child(gui::view(sv.field(field)));
    };
    auto dates = gui::div()
                     .flex_row()
                     .gap(s(10))
                     .child(date("Od", FieldId::OooFrom))
                     .child(date("Do", FieldId::OooTo));
    // The period is read again on every render, and the button follows it: a click handler is
    // attached only when the dates give a period, otherwise the button is disabled.
    const bool readable = ooo_period(sv, sv.app()).has_value();
    kit::Button save = style::primary_button("ooo-save", "Uložit");
    if (readable)
        save.on_click(on_sevo(weak, [](Sevo& s2, gui::Window&, auto& cx) {
            (void)controls::on_ooo_save(s2, cx.app);
        }));
    else
        save.disabled();
    // The width limit of 520 matches the width of the switch row, so the right-aligned button ends
    // at the same edge.
    column.child(group("Kdy", gui::AnyElement(std::move(dates))))
        .child(group("Zpráva", gui::AnyElement(gui::view(sv.field(FieldId::OooNote)))))
        .child(gui::div().flex_row().justify_end().max_w(s(520)).child(gui::AnyElement(std::move(save))));
    return gui::AnyElement(std::move(column));
}

// ---- 8: synced devices ----

gui::AnyElement synced_section(Sevo& sv, gui::Window&, gui::WeakEntity<Sevo> weak) {
    // A null pointer stands for a list that has not loaded. It shares the branch below with an
    // empty list, so both show the same text.
    const auto* listed = sv.loaded.devices ? &sv.loaded.devices->devices : nullptr;
    if (!listed || listed->empty())
        return gui::AnyElement(group(
            "Moje zařízení",
            gui::AnyElement(text_at(14, "Žádná zařízení").id("devices-empty").text_color(muted()))));
    const when::Zone zone = sv.local.zone();
    auto rows = gui::div().flex_col();
    for (std::size_t i = 0; i < listed->size(); ++i) {
        const net::SyncDevice& d = (*listed)[i];
        // The element id is built from the position in the list, but the handler captures the
        // device's own id by copy. `d` refers into the loaded list, which may have changed by the
        // time of the click, so neither the reference nor the index may be used there.
        kit::Button retire = style::secondary_button_id(gui::ElementId("device-retire", std::int64_t(i)));
        retire.label("Odebrat").on_click(on_sevo(weak, [id = d.id](Sevo& s2, gui::Window&, auto&) {
            on_device_retire(s2, id);
        }));
        // The zero minimum width lets the text column shrink below its content, so a long name
        // does not push the button out of the row. A device without an enrolment time keeps its
        // second line, with empty text.
        rows.child(list_row()
                       .child(gui::div()
                                  .flex_col()
                                  .flex_1()
                                  .min_w(gui::px(0))
                                  .child(text_at(14, d.name))
                                  .child(text_at(12, d.enrolled ? "Zapsáno " + civil_date(zone, *d.enrolled)
                                                                : std::string())
                                             .text_color(muted())))
                       .child(gui::AnyElement(std::move(retire))));
    }
    return gui::AnyElement(group("Moje zařízení", gui::AnyElement(std::move(rows))));
}

// ---- 9: the organisation's administration ----

gui::AnyElement admin_section(Sevo& sv, gui::Window&, gui::WeakEntity<Sevo>) {
    // The address falls back to an empty string when the record is not loaded or has no `admin`;
    // `admin_links` is called in either case.
    const std::string base =
        sv.loaded.me && sv.loaded.me->admin ? *sv.loaded.me->admin : std::string();
    auto rows = gui::div().flex_col();
    const auto links = admin_links(base);
    for (std::size_t i = 0; i < links.size(); ++i) {
        kit::Button open = style::secondary_button_id(gui::ElementId("admin-open", std::int64_t(i)));
        // The address is copied into the handler because `links` is gone once this function
        // returns. Opening a link needs only the App, so this click goes without `on_sevo`: it
        // neither updates the entity nor asks for a redraw.
        open.label("Otevřít").on_click([address = links[i].second](gui::Window&, gui::App& app) {
            on_admin_open(address, app);
        });
        rows.child(list_row()
                       .child(gui::div().flex_1().min_w(gui::px(0)).child(text_at(14, links[i].first)))
                       .child(gui::AnyElement(std::move(open))));
    }
    return gui::AnyElement(group("Správa v Admin", gui::AnyElement(std::move(rows))));
}

} // namespace sevo_app::ui::settings
