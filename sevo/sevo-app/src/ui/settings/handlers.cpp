// The steps behind the settings page's controls that no other view shares,
// the page's opening steps, and the diagnostics archive.
#include "sevo_app/ui/settings/settings.hpp"

#include "sevo_app/start.hpp"
#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/state/prefs.hpp"

#include "core_base/build.hpp"
#include "core_kit/theme.hpp"
#include "core_telemetry/diagnostics.hpp"
#include "core_telemetry/log.hpp"

#include <algorithm>
#include <cstdio>

namespace sevo_app::ui::settings {

namespace {

// Saves the preferences under the session's own name, taken from the state as it stands at this
// moment. A handler must therefore put its new value into the state before it calls this, which is
// why the choose steps end with it.
void write_window_file(const Sevo& s, const gui::Window* window) {
    Sevo::save_prefs(s.session.who, s.current_prefs(window));
}

// Points into the loaded account itself, so a write through it shows on the next draw. Null until
// the account is loaded; the handlers then skip the local change but still queue their request.
// Use the pointer at once and don't keep it, as it lives no longer than the loaded account.
net::Settings* loaded_settings(Sevo& s) {
    return s.loaded.me ? &s.loaded.me->settings : nullptr;
}

} // namespace

// The numbers are those of the theme buttons: 0 light, 1 dark, 2 as the system, 3 high contrast.
// For 2 and 3 the dark flag in RAIL[1] keeps its last value: dark followed by high contrast leaves
// RAIL[1] at 1 and sets RAIL[3] to 1.
void choose_theme(Sevo& s, std::uint8_t theme, const gui::Window* window) {
    // Every theme button leaves the colour schemes; only "Světlý" and
    // "Tmavý" say whether it is dark.
    s.local.system_theme = theme == 2;
    // Slot 2 holds the colour scheme counted from 1, so 0 means that none is chosen.
    core_kit::RAIL[2] = 0;
    core_kit::RAIL[3] = theme == 3 ? 1 : 0;
    if (theme <= 1)
        core_kit::RAIL[1] = theme;
    write_window_file(s, window);
}

void choose_density(Sevo& s, bool compact, const gui::Window* window) {
    s.local.compact = compact;
    write_window_file(s, window);
}

void choose_send_key(Sevo& s, bool ctrl_enter, const gui::Window* window, gui::App& app) {
    s.local.ctrl_enter = ctrl_enter;
    // This takes no flag of its own, so the new choice has to be in the state before the call.
    s.apply_enter_setting(app);
    write_window_file(s, window);
}

// Both strings are the keys that the notification choices are built with. The loaded record
// changes first, so the page shows the choice without waiting for an answer, and the request then
// carries the same two strings.
void choose_notify(Sevo& s, const std::string& kind, const std::string& level,
                   const gui::Window* window) {
    if (auto* record = loaded_settings(s)) {
        std::optional<net::Delivery> choice;
        if (level == "banner")
            choice = net::Delivery::Banner;
        else if (level == "feed")
            choice = net::Delivery::Feed;
        else if (level == "off")
            choice = net::Delivery::Off;
        net::Delivery* slot = kind == "mentions"    ? &record->notify.mentions
                              : kind == "replies"   ? &record->notify.replies
                              : kind == "reactions" ? &record->notify.reactions
                              : kind == "chat"      ? &record->notify.chat
                              : kind == "calls"     ? &record->notify.calls
                                                    : nullptr;
        // A kind or a level outside the ones named above leaves the record as it was.
        if (choice && slot)
            *slot = *choice;
    }
    s.queue(net::Request::SetNotify{kind, level});
    write_window_file(s, window);
}

// A step that is not allowed ends here, before the record or the queue is touched. Otherwise all
// three values go together, even if only one was stepped.
void on_work_step(Sevo& s, std::int64_t days, std::int64_t from, std::int64_t to, bool allowed) {
    if (!allowed)
        return;
    if (auto* record = loaded_settings(s)) {
        record->work_days = days;
        record->work_from = from;
        record->work_to = to;
    }
    s.queue(net::Request::SetWorkHours{days, from, to});
}

// Both ends are set together or cleared together, since the page takes a pair with one end absent
// as no quiet hours. The first may be the larger: 22:00 to 7:00 comes as 1320 and 420, so don't
// sort them.
void choose_quiet(Sevo& s, std::optional<std::pair<std::int64_t, std::int64_t>> hours,
                  const gui::Window* window) {
    if (s.loaded.me) {
        s.loaded.me->quiet_from = hours ? std::optional(hours->first) : std::nullopt;
        s.loaded.me->quiet_to = hours ? std::optional(hours->second) : std::nullopt;
    }
    std::optional<net::Request::QuietHours> sent;
    if (hours)
        sent = net::Request::QuietHours{hours->first, hours->second};
    s.queue(net::Request::SetQuietHours{sent});
    write_window_file(s, window);
}

// The local list is flipped by whether it holds the person's id now, while the request asks for
// the opposite of what the clicked row showed. For a ticked row the person is erased and false is
// sent; for an unticked one the person is appended and true is sent.
void toggle_priority(Sevo& s, const net::Who& who, bool shown_on) {
    if (auto* record = loaded_settings(s)) {
        auto& list = record->priority;
        const auto at = std::find_if(list.begin(), list.end(),
                                     [&](const net::Who& w) { return w.id == who.id; });
        if (at != list.end())
            list.erase(at);
        else
            list.push_back(who);
    }
    s.queue(net::Request::SetPriorityPerson{who.id, !shown_on});
}

void on_device_retire(Sevo& s, std::string device) {
    s.queue(net::Request::RetireDevice{std::move(device)});
}

void on_admin_open(const std::string& address, gui::App& app) {
    // The address comes from the server: only a web page goes to the browser.
    if (address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0)
        app.open_url(address);
}

// Runs to its end within the click. The outcome replaces the one before: true with the path
// written, or false with the error's text, and the general section draws it from there.
void collect_diagnostics(Sevo& s) {
    const std::filesystem::path data = sevo_app::data_folder();
    const std::filesystem::path window_file = config_dir_file(s.session.who);
    const std::filesystem::path device_file = config_dir_file("").parent_path() / "devices.txt";
    core_telemetry::diagnostics::Bundle bundle;
    bundle.app = "sevo";
    bundle.journal_dir = data / "logs";
    // The bundle takes a pointer here, so the build record has to outlive the collect call below.
    bundle.build = &core_base::build::current();
    bundle.settings = {{"okno.txt", window_file}, {"zarizeni.txt", device_file}};
    bundle.out_dir = data / "diagnostics";
    bundle.days = 7;
    auto written = core_telemetry::diagnostics::collect(bundle);
    if (written) {
        const std::string path = written->string();
        SEVO_INFO("sevo_app::ui", "diagnostics collected", {{"path", path}});
        s.settings_page.diagnostics = std::pair{true, path};
    } else {
        s.settings_page.diagnostics = std::pair{false, written.error().text()};
    }
}

// Fills the three fields from the stored absence if there is one, else with today, the seventh day
// after it and an empty note. Whatever the fields held before is replaced.
void prefill_ooo(Sevo& s, gui::App& app) {
    const when::Zone zone = s.local.zone();
    std::int64_t from = when::now();
    // The seventh day after today by the calendar: a week of seconds from
    // late evening ends a day later when the clocks go forward that week.
    std::int64_t to = when::add_days(zone, from, 7);
    std::string note;
    if (s.loaded.me && s.loaded.me->settings.ooo) {
        const net::Ooo& ooo = *s.loaded.me->settings.ooo;
        // The stored end is the midnight after the last day.
        from = ooo.from;
        // One second back from that midnight falls on the last day itself: an end at the start of
        // 8 May becomes 7 May 23:59:59, and the field reads "7. 5." and the year.
        to = ooo.to - 1;
        note = ooo.note;
    }
    s.set_field(FieldId::OooFrom, civil_date(zone, from), app);
    s.set_field(FieldId::OooTo, civil_date(zone, to), app);
    s.set_field(FieldId::OooNote, std::move(note), app);
}

} // namespace sevo_app::ui::settings
