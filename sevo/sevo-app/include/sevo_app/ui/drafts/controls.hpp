#pragma once
// The steps behind switches, selectors and tabs whose choice lives in the
// main entity (the settings page, a team's settings, the channel editor, the
// calendar bar, the team page, a space's members popover), and behind the
// buttons of views that other parts of the window draw (the activity feed,
// the call's people list and toolbar, the settings page's out-of-office
// form). Each runs inside an update of the main entity and
// changes it and the request queue; the caller notifies unless a step says
// it does not change anything.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <string>

namespace sevo_app::ui::controls {

// ---- switches ----
// A switch of the settings page under its settings key: the new value (not
// `on`) into the loaded settings through `set`, and to the server.
using SettingSetter = void (*)(net::Settings&, bool);
void settings_switch(Sevo& s, const std::string& key, bool on, SettingSetter set);
void receipts_switch(Sevo& s, bool on);
// "Jsem mimo kancelář": switched off while the server keeps a period, the
// period ends there too.
void ooo_switch(Sevo& s, bool on, bool period_stored);
// The zoom (80 to 150 %) and the calendar's time scale; both are stored in
// the window preferences.
void choose_zoom(Sevo& s, std::uint32_t percent, const gui::Window& window);
void choose_time_scale(Sevo& s, std::uint32_t minutes, const gui::Window& window);
// A weekday's button (0 Monday ... 6 Sunday) of the work week, with the
// days and hours the page showed when it was drawn; the last working day
// stays. The preferences are written either way.
void toggle_work_day(Sevo& s, std::int64_t days, std::int64_t from, std::int64_t to,
                     unsigned weekday, const gui::Window& window);
// A team's setting, a channel's moderation setting, and the channel's
// "Upozornit, že příspěvek dostanou všichni".
void team_switch(Sevo& s, std::int64_t team, const std::string& key, bool on);
void moderation_switch(Sevo& s, std::int64_t space, const std::string& key, bool on);
void warn_everyone_switch(Sevo& s, std::int64_t space, bool on);

// ---- choices ----
// The members popover of a space opening: its members and the people of the
// domain shown (else the first domain).
void members_popover_opened(Sevo& s, std::int64_t space);
// The team page's section; the analytics section asks for the activity.
void choose_team_section(Sevo& s, std::int64_t team, TeamTab tab);
// The calendar bar's option ("Měsíc", "Pracovní týden", "Týden", "Den") as
// its view, and the view as the option the bar marks: the same swap.
CalendarView calendar_option_view(std::size_t option);
// The view of option `option`; the week views scroll to half an hour before
// the work day. `now` is for the day view's first meeting.
void choose_calendar_view(Sevo& s, std::size_t option, std::int64_t now, const gui::Window& window);

// ---- buttons of other views ----
// "Označit vše jako přečtené" of the activity feed.
void read_all_activity(Sevo& s);
// "Ztlumit" of the call's people list: everyone is asked to mute, and the
// call's notice says so for 6 s.
void mute_everyone(Sevo& s, gui::App& app);
// "Rezervace" of the calendar bar: the booking panel for the day shown, its
// offered times emptied and the booking kinds asked for.
void open_booking(Sevo& s);
// "Uložit" of the out-of-office form; false (nothing changed) unless both
// dates read.
bool on_ooo_save(Sevo& s, gui::App& app);

} // namespace sevo_app::ui::controls
