#pragma once
// The problem report: the user's text, the build, what was on screen and the
// last minutes of the journal, every secret masked before it leaves.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jsonkit/value.hpp"

namespace sevo_app::hlaseni {

// The value with every text inside it, at any depth, passed through the
// journal's scrubber; keys, numbers, booleans and null stay as they are, and
// objects keep the order of their members.
jsonkit::Value scrub_value(jsonkit::Value value);

// How much of the journal a report carries: each of "log" and "call_log"
// holds at most this many bytes, counting one line end per line.
inline constexpr std::size_t kLogCap = 2 * 1024 * 1024;
// The journal a report reads reaches back this far.
inline constexpr std::chrono::minutes kLogWindow{10};

// The oldest journal time a report keeps: ten minutes before `now`, as the
// first 19 characters of a journal time ("2026-12-19T16:05:00").
std::string cutoff(std::chrono::system_clock::time_point now);

// The newest lines whose byte lengths plus one line end each stay within
// `cap`, joined by "\n" oldest first; empty when the newest alone exceeds it.
std::string tail_join(const std::vector<std::string>& lines, std::size_t cap = kLogCap);

struct Journal {
    std::vector<std::string> events; // compact JSON, redacted and scrubbed, oldest first
    std::vector<std::string> calls;  // those whose "target" holds "::call"
};

// The events of the app's two newest day files in `folder` stamped at or
// after `since`; unreadable files and lines that are not one JSON value with
// a usable "time" are left out.
Journal gather(const std::filesystem::path& folder, std::string_view app, std::string_view since);

struct Inputs {
    std::string text;   // as typed
    std::string server; // the team server in use
    std::string screen; // what was on screen when the report was asked for
    std::filesystem::path journal; // the journal folder
    std::chrono::system_clock::time_point now;
    std::optional<std::string> screenshot; // PNG bytes, only when the user attached it
};

// The report's body, its keys in the server's order: text, version, commit,
// os, server, screen, log, call_log, screenshot. Nothing when the text is
// only white space.
std::optional<jsonkit::Object> compose(const Inputs& in);

} // namespace sevo_app::hlaseni
