#pragma once
// The two local preference files in the configuration folder: the window
// preferences of one signed-in user ("window-{key}.txt") and the device
// choice for calls ("devices.txt"). Both are key=value lines, private to
// their owner (0600) and replaced whole through a synced temporary file;
// reading never fails (defaults), a failed write leaves the old file and
// only a journal line.
#include "sevo_app/call/device_choice.hpp"
#include "gui/forward.hpp"
#include "sevo_app/ui/state/selectors.hpp"
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sevo_app::ui {

// A signed 64-bit decimal with an optional sign and nothing after it.
std::optional<std::int64_t> parse_id(std::string_view text);

// The text made file-name safe: its first 40 characters, letters and digits
// (in the Unicode sense) kept, every other character "_".
std::string file_key(std::string_view text);

// "window-{file key}.txt" in the configuration folder, which is created
// (with its parents, mode 0700) on every call; creation failures are left to the read
// or write that follows.
std::filesystem::path config_dir_file(std::string_view key);

// The window and view preferences of one user.
struct WindowPrefs {
    float x = 0, y = 0, w = 0, h = 0;
    std::optional<std::int64_t> thread{};
    std::optional<std::int64_t> space{};
    bool compact = false;
    bool dark = false;
    bool system = false;
    std::uint32_t zoom = 0;
    bool ctrl_enter = false;
    bool contrast = false;
    std::uint32_t time_scale = 0;
    std::uint8_t calendar = 0; // as stored: 1 month, 3 work week, 2 week, 4 day
    std::uint8_t scheme = 0;
    friend bool operator==(const WindowPrefs&, const WindowPrefs&) = default;
};

// The file's text: fifteen lines in a fixed order.
std::string prefs_text(const WindowPrefs& prefs);
// The record from a file's text; nothing when a coordinate does not parse or
// the window is smaller than 400 x 300.
std::optional<WindowPrefs> parse_prefs(std::string_view text);
// The record of a user, read from its file.
std::optional<WindowPrefs> read_prefs(std::string_view who);
// Writes the user's whole file.
void write_prefs(std::string_view who, const WindowPrefs& prefs);

// The file keeps the calendar's views as 1, 3, 2, 4; anything else read from
// the file is view 2.
std::uint8_t stored_calendar(CalendarView view);
CalendarView calendar_from_stored(std::optional<std::uint8_t> stored);

} // namespace sevo_app::ui
