#include "sevo_app/ui/state/prefs.hpp"

#include "core_base/files.hpp"
#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "soubory/place.hpp"
#include "sevo_app/main.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <vector>

namespace sevo_app::ui {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFileKeyChars = 40;

std::optional<float> parse_float(std::string_view s) {
    return core_base::number::read<float>(s);
}

template <class U> U parse_unsigned(std::string_view s) {
    auto v = core_base::text::plus_digits(s);
    if (!v || *v > std::numeric_limits<U>::max())
        return 0;
    return U(*v);
}

std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return s.str();
}

// Written whole and renamed into place: a crash while the window closes
// leaves the old places, never an empty file.
// A file that cannot be written keeps what it held (or stays absent); the
// next start falls back to it or to the defaults, and nothing is said.
void write_file(const fs::path& path, const std::string& text) {
    (void)core_base::files::replace(path, text);
}

std::string whole(float v) {
    return core_base::number::text(std::round(v), {core_base::number::Format::Form::Fixed, 0});
}

std::string optional_id(const std::optional<std::int64_t>& id) {
    return id ? std::to_string(*id) : std::string();
}

} // namespace

std::optional<std::int64_t> parse_id(std::string_view s) {
    return core_base::text::signed_digits(s);
}

std::string file_key(std::string_view text) {
    return main::safe_key(text, kFileKeyChars);
}

fs::path config_dir_file(std::string_view key) {
    return soubory::place::dir() / ("window-" + file_key(key) + ".txt");
}

std::string prefs_text(const WindowPrefs& p) {
    auto flag = [](bool b) { return b ? "1" : "0"; };
    std::string out;
    out += "x=" + whole(p.x) + "\ny=" + whole(p.y) + "\nw=" + whole(p.w) + "\nh=" + whole(p.h);
    out += "\nthread=" + optional_id(p.thread) + "\nspace=" + optional_id(p.space);
    out += std::string("\ncompact=") + flag(p.compact) + "\ndark=" + flag(p.dark) +
           "\nsystem=" + flag(p.system);
    out += "\nzoom=" + std::to_string(p.zoom) + "\nctrl_enter=" + flag(p.ctrl_enter) +
           "\ncontrast=" + flag(p.contrast);
    out += "\ntime_scale=" + std::to_string(p.time_scale) +
           "\ncalendar=" + std::to_string(unsigned(p.calendar)) +
           "\nscheme=" + std::to_string(unsigned(p.scheme)) + "\n";
    return out;
}

std::optional<WindowPrefs> parse_prefs(std::string_view text) {
    auto kv = core_base::text::key_values(text);
    WindowPrefs p;
    for (auto [key, slot] : {std::pair{"x", &p.x}, {"y", &p.y}, {"w", &p.w}, {"h", &p.h}}) {
        auto it = kv.find(key);
        if (it == kv.end())
            continue;
        auto v = parse_float(it->second);
        if (!v)
            return std::nullopt; // a broken coordinate spoils the whole file
        *slot = *v;
    }
    auto value = [&](std::string_view key) -> std::optional<std::string_view> {
        auto it = kv.find(key);
        if (it == kv.end())
            return std::nullopt;
        return std::string_view(it->second);
    };
    auto flag = [&](std::string_view key) { return value(key) == std::string_view("1"); };
    if (auto v = value("thread"))
        p.thread = parse_id(*v);
    if (auto v = value("space"))
        p.space = parse_id(*v);
    p.compact = flag("compact");
    p.dark = flag("dark");
    p.system = flag("system");
    p.ctrl_enter = flag("ctrl_enter");
    p.contrast = flag("contrast");
    if (auto v = value("zoom"))
        p.zoom = parse_unsigned<std::uint32_t>(*v);
    if (auto v = value("time_scale"))
        p.time_scale = parse_unsigned<std::uint32_t>(*v);
    if (auto v = value("calendar"))
        p.calendar = parse_unsigned<std::uint8_t>(*v);
    if (auto v = value("scheme"))
        p.scheme = parse_unsigned<std::uint8_t>(*v);
    if (!(p.w >= 400 && p.h >= 300))
        return std::nullopt;
    return p;
}

std::optional<WindowPrefs> read_prefs(std::string_view who) {
    auto text = read_file(config_dir_file(who));
    if (!text || !core_base::text::utf8_valid(*text))
        return std::nullopt;
    return parse_prefs(*text);
}

void write_prefs(std::string_view who, const WindowPrefs& prefs) {
    write_file(config_dir_file(who), prefs_text(prefs));
}

// Week is stored as 3 and the work week as 2, as the calendar bar writes its
// tabs ("Týden" is 3): the window file and the bar must read one code alike.
// A missing or unknown code opens the work week, the view a first start shows.
std::uint8_t stored_calendar(CalendarView view) {
    switch (view) {
    case CalendarView::Month: return 1;
    case CalendarView::Week: return 3;
    case CalendarView::Day: return 4;
    case CalendarView::WorkWeek: break;
    }
    return 2;
}

CalendarView calendar_from_stored(std::optional<std::uint8_t> stored) {
    switch (stored.value_or(0)) {
    case 1: return CalendarView::Month;
    case 3: return CalendarView::Week;
    case 4: return CalendarView::Day;
    default: return CalendarView::WorkWeek;
    }
}

} // namespace sevo_app::ui

