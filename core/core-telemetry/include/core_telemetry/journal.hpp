#pragma once
// The journal writer: one thread, "core-journal", appends finished lines to
// the day file of the current UTC date ("{app}-{YYYY-MM-DD}.log" in the
// journal folder) and syncs the file whenever its queue runs empty. Logging
// threads only hand lines over, through a `Sink`.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core_base/result.hpp"

namespace core_telemetry::journal {

using Date = std::chrono::year_month_day;

// How many items the journal queue holds before senders wait.
inline constexpr std::size_t CAPACITY = 65536;

struct Queue;

// The sending side of the journal queue. Copies are further senders; the
// queue closes when the last copy goes.
class Sink {
public:
    Sink() = default;

    // Hands one line (without line end) to the writer, waiting while the
    // queue is full; the text is copied, so the caller may reuse its buffer.
    // On the writer's own thread it never waits: a line that finds the queue
    // full goes to standard error. When the writer is gone the line goes to
    // standard error.
    void write(std::string_view line) const;
    // Waits, without a time limit, until everything sent before is written
    // and synced; returns at once when the writer is gone. Must not be
    // called on the "core-journal" thread.
    void flush() const;

    explicit operator bool() const { return sender_ != nullptr; }

private:
    friend core_base::Result<std::pair<Sink, std::thread>, std::error_code>
    start(const std::filesystem::path&, std::string_view, bool);
    struct Sender;
    std::shared_ptr<Sender> sender_;
};

// Creates the folder (owner-only), starts the "core-journal" thread and
// returns the first sink with the thread's handle; a folder that cannot be
// made or a thread that cannot start is the error, and nothing runs.
core_base::Result<std::pair<Sink, std::thread>, std::error_code>
start(const std::filesystem::path& folder, std::string_view app, bool echo);

// "sevo-2026-12-16.log".
std::string file_name(std::string_view app, Date date);

// The date of an app's day file name: the app name, "-", a date as
// "%Y-%m-%d" and ".log"; nothing for every other name.
std::optional<Date> day_of(std::string_view app, std::string_view file_name);

struct Day {
    Date date;
    std::filesystem::path path;
};

// The app's day files in a folder, oldest first (then by path); empty when
// the folder cannot be read.
std::vector<Day> days(const std::filesystem::path& folder, std::string_view app);

// Calls `f` with each line of a day file's text, without its line end ("\r\n"
// counts as one); a last line without a line feed is a line too.
template <class F> void each_line(std::string_view text, F&& f) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::size_t stop = end;
        if (nl != std::string_view::npos && stop > start && text[stop - 1] == '\r')
            --stop;
        f(text.substr(start, stop - start));
        start = end + 1;
    }
}

// The UTC date of a moment.
Date utc_date(std::chrono::system_clock::time_point t);

} // namespace core_telemetry::journal
