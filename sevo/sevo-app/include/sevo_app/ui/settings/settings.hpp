#pragma once
// The settings page over the main window: ten sections beside their list,
// the rows they share, and the steps behind their controls. Local choices
// (zoom, theme, scheme, density, send key, time scale) live in the entity
// and the theme flags and rewrite the window file; account settings change
// the loaded record first and go to the server, whose answer replaces it.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sevo_app::ui::settings {

inline constexpr std::uint8_t kSections = 10;
// "Obecné" ... "Správa organizace"; the label is also the section's heading.
std::string_view section_label(std::uint8_t section);
// Whether the navigation lists the section: the administration only for a
// loaded user with an administration address.
bool section_listed(const Sevo& s, std::uint8_t section);

// The page's body for the overlay layer, on the section the overlay carries.
std::optional<gui::AnyElement> render_settings(Sevo& s, gui::Window& window,
                                               gui::WeakEntity<Sevo> weak);

// ---- what the sections read ----
// The height of the page's two columns at 100 %: the viewport (scaled
// pixels) back at 100 % less 120, kept within 240 and 620.
float page_height(float viewport_height, std::uint32_t scale);
// Lit segments of the 20 of the level meter for a linear level.
std::size_t lit_segments(float level);
// Minutes after midnight as "8:00", "17:30", "24:00".
std::string clock_text(std::int64_t minutes);
// A local date as "5. 3. 2025".
std::string civil_date(when::Zone zone, std::int64_t t);
// Everyone of the user's domains once, by name (bytes) then id, without
// the user; empty without a record.
std::vector<net::Who> priority_candidates(const net::Me* me);
// An out-of-office period: from the local midnight that starts the first
// date to the one that ends the second; none unless both dates read and
// the end comes after the start.
struct OooPeriod {
    std::int64_t from = 0, to = 0;
    friend bool operator==(const OooPeriod&, const OooPeriod&) = default;
};
std::optional<OooPeriod> read_period(when::Zone zone, std::string_view from, std::string_view to);
std::optional<OooPeriod> ooo_period(const Sevo& s, gui::App& app);
// The administration console's five places: (label, address).
std::vector<std::pair<std::string, std::string>> admin_links(std::string_view base);

// ---- the steps behind the controls (each inside an update; the caller notifies) ----
// Theme button 0 "Světlý", 1 "Tmavý", 2 "Podle systému", 3 "Vysoký kontrast".
void choose_theme(Sevo& s, std::uint8_t theme, const gui::Window* window);
void choose_density(Sevo& s, bool compact, const gui::Window* window);
// Enter or Ctrl+Enter sends; the composers follow at once.
void choose_send_key(Sevo& s, bool ctrl_enter, const gui::Window* window, gui::App& app);
// An event kind's level ("banner", "feed", "off"), sent as given.
void choose_notify(Sevo& s, const std::string& kind, const std::string& level,
                   const gui::Window* window);
// Quiet hours from and to (minutes after midnight), or none.
void choose_quiet(Sevo& s, std::optional<std::pair<std::int64_t, std::int64_t>> hours,
                  const gui::Window* window);
// A half-hour step of the working hours, with the day set, start and end it
// leads to: kept on the user's settings and sent when the step is allowed,
// else nothing. The window file is not written.
void on_work_step(Sevo& s, std::int64_t days, std::int64_t from, std::int64_t to, bool allowed);
// A priority person ticked or unticked: the opposite of what the row showed.
void toggle_priority(Sevo& s, const net::Who& who, bool shown_on);
// A synced device retired; the list comes again with the answer.
void on_device_retire(Sevo& s, std::string device);
// "Otevřít": only an http or https address goes to the browser.
void on_admin_open(const std::string& address, gui::App& app);
// The diagnostics archive written now; its path or the error is kept.
void collect_diagnostics(Sevo& s);
// The out-of-office fields from the stored period, else today and a week
// on, and the stored note.
void prefill_ooo(Sevo& s, gui::App& app);

} // namespace sevo_app::ui::settings
