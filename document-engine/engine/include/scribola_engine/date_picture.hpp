#pragma once
// Date and time pictures: "dddd, MMMM d, yyyy", "h:mm am/pm" and the like,
// shown in the user's local time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scribola_engine::cmd::references {
// The picture of an instruction's date switch (backslash, at sign): quoted up
// to the closing quote, else its first word; nothing when absent or empty.
std::optional<std::string> date_picture(std::string_view instr);
} // namespace scribola_engine::cmd::references

namespace scribola_engine::cmd::insert {

struct TimeOfDay {
    std::uint32_t hour = 0, minute = 0, second = 0;
};

// The present moment in the system's time zone, written with the picture.
std::string format_date(std::string_view picture);
// The same for `seconds` since 1970-01-01 00:00:00 UTC (negative counts as 0).
std::string format_date_at(std::string_view picture, std::int64_t seconds);
// The picture interpreter: `days` counts days since 1970-01-01 and gives the weekday.
std::string format_date_parts(std::string_view picture, std::int64_t year, std::uint32_t month,
                              std::uint32_t day, TimeOfDay time, std::int64_t days);

} // namespace scribola_engine::cmd::insert
