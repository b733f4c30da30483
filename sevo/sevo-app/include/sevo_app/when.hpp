#pragma once
// Short texts for lengths of time.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sevo_app::when {

// The length of a call: "42 s", "5 min", "2 h", "2 h 2 min". Leftover
// seconds are dropped from a minute on; hours never roll over into days; a
// negative length counts as none.
std::string duration(std::int64_t seconds);

// A UTC offset split into signed parts of one sign: -03:30 is (-3, -30, 0).
struct Offset {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    std::int64_t total_seconds() const { return hours * 3600 + minutes * 60 + seconds; }
    friend bool operator==(const Offset&, const Offset&) = default;
};

// The local offset at a Unix time; `fallback` when the time is out of range.
Offset local_offset(std::int64_t unix_seconds, Offset fallback = {});
Offset offset_of_seconds(std::int64_t seconds);

// The zone named by the target of the link (the system's "/etc/localtime"):
// what follows "zoneinfo/" in it; nothing when the link does not read, is not
// UTF-8 or names no such folder.
std::optional<std::string> local_zone_name(const std::filesystem::path& link = "/etc/localtime");

} // namespace sevo_app::when
