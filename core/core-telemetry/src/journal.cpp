#include "core_telemetry/journal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <span>

#include "core_base/files.hpp"
#include "core_base/thread.hpp"
#include "journal_internal.hpp"
#include "core_base/system_error.hpp"

namespace core_telemetry::journal {

namespace {

using Clock = std::chrono::system_clock;

std::atomic<internal::Now> g_clock{nullptr};
thread_local bool t_writer = false;

Clock::time_point now() {
    internal::Now f = g_clock.load(std::memory_order_relaxed);
    return f ? f() : Clock::now();
}

// A flush request's answer: set once by the writer.
struct Reply {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;

    void answer() {
        std::lock_guard lock(mu);
        done = true;
        cv.notify_all();
    }
    void wait() {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return done; });
    }
};

void write_stderr(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 1);
    out.append(text);
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stderr);
}

} // namespace

// What the journal channel carries: a flush request when `reply` is set,
// else a line (one struct in place of a variant, so that a slot keeps its
// text's memory while it carries a flush request).
struct JournalItem {
    std::string line;
    std::shared_ptr<Reply> reply;
};

// The journal channel: a bounded queue of items (a line or a flush request),
// many senders and one receiver. Its slots are made once, at the start; a
// slot's text keeps its capacity from one line to the next (the receiver
// swaps its own buffer in), so that a sender copies its line into memory
// that is already there.
struct Queue {
    enum class Send { Sent, Full, Gone };

    // A slot's text longer than this is let go once taken, so that one huge
    // line does not hold its memory for the life of the process.
    static constexpr std::size_t KEPT_BYTES = 64 * 1024;

    Queue() : slots(CAPACITY) {}

    // Hands over a line (with `line`) or a flush request (with `reply`).
    Send send(std::string_view line, std::shared_ptr<Reply> reply, bool wait) {
        std::unique_lock lock(mu);
        while (count == CAPACITY && !receiver_gone) {
            if (!wait)
                return Send::Full;
            ++senders_waiting;
            not_full.wait(lock);
            --senders_waiting;
        }
        if (receiver_gone)
            return Send::Gone;
        JournalItem& slot = slots[(head + count) % CAPACITY];
        if (reply)
            slot.reply = std::move(reply);
        else
            slot.line.assign(line);
        ++count;
        if (receiver_waiting)
            not_empty.notify_one();
        return Send::Sent;
    }

    // Takes the next item into `out`. With `wait`, waits for one; false
    // when none came (the senders are all gone, or nothing is queued).
    bool take(JournalItem& out, bool wait) {
        std::unique_lock lock(mu);
        while (wait && count == 0 && !senders_gone) {
            receiver_waiting = true;
            not_empty.wait(lock);
            receiver_waiting = false;
        }
        if (count == 0)
            return false;
        JournalItem& slot = slots[head];
        out.reply = std::move(slot.reply);
        slot.reply.reset();
        out.line.clear();
        std::swap(out.line, slot.line);
        if (slot.line.capacity() > KEPT_BYTES)
            std::string().swap(slot.line);
        head = (head + 1) % CAPACITY;
        --count;
        if (senders_waiting)
            not_full.notify_all();
        return true;
    }

    void close_senders() {
        std::lock_guard lock(mu);
        senders_gone = true;
        not_empty.notify_all();
    }
    void close_receiver() {
        std::lock_guard lock(mu);
        receiver_gone = true;
        not_full.notify_all();
    }

    std::mutex mu;
    std::condition_variable not_empty, not_full;
    std::vector<JournalItem> slots;
    std::size_t head = 0, count = 0;
    std::size_t senders_waiting = 0;
    bool receiver_waiting = false, senders_gone = false, receiver_gone = false;
};

struct Sink::Sender {
    explicit Sender(std::shared_ptr<Queue> q) : queue(std::move(q)) {}
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { queue->close_senders(); }
    std::shared_ptr<Queue> queue;
};

namespace {

// An open day file behind its write buffer of 8,192 bytes. The buffer holds
// whole lines; a line that does not fit first empties it, and a line of the
// buffer's size or more goes straight to the file.
class DayFile {
public:
    static constexpr std::size_t BUFFER = 8192;

    explicit DayFile(int fd) : fd_(fd) { buffer_.reserve(BUFFER); }
    DayFile(const DayFile&) = delete;
    ~DayFile() { ::close(fd_); }

    // Appends the line and its "\n"; false when the file did not take it,
    // so that the caller sends it elsewhere.
    bool write_line(std::string_view line) {
        const std::size_t need = line.size() + 1;
        if (buffer_.size() + need > BUFFER)
            empty();
        if (need >= BUFFER) {
            std::string whole;
            whole.reserve(need);
            whole.append(line).push_back('\n');
            const std::size_t end = whole.size();
            return write_lines(whole, {&end, 1}, false);
        }
        buffer_.append(line).push_back('\n');
        ends_.push_back(buffer_.size());
        return true;
    }

    // Writes out what the buffer holds; a line the file does not take goes to
    // standard error.
    void empty() {
        if (!buffer_.empty())
            (void)write_lines(buffer_, ends_, true);
        buffer_.clear();
        ends_.clear();
    }

    // fsync is Linux's full sync of a file: the data reaches the device, and
    // the drive's own cache is flushed where the file system uses barriers.
    void sync() {
        while (::fsync(fd_) == -1 && errno == EINTR) {
        }
    }

private:
    // Writes the lines of `text` (each ending at one of `ends`) into the
    // file. A line the file does not take whole is taken back off the file,
    // so that no line is split between the file and standard error nor runs
    // into the next one; with `to_stderr` it goes there whole, and the lines
    // after it are tried on the file again. False when some line was not
    // taken.
    bool write_lines(std::string_view text, std::span<const std::size_t> ends, bool to_stderr) {
        bool all = true;
        std::size_t from = 0;
        while (from < text.size()) {
            const auto failed = write(text.data() + from, text.size() - from);
            if (!failed)
                return all;
            all = false;
            const std::size_t at = from + *failed;
            // The line the write broke off in: from the last end at or
            // before `at` to the first end after it.
            auto next = std::upper_bound(ends.begin(), ends.end(), at);
            const std::size_t line_end = next == ends.end() ? text.size() : *next;
            const std::size_t line_start = next == ends.begin() ? 0 : std::max(*std::prev(next), from);
            if (at > line_start)
                cut(at - line_start);
            if (to_stderr)
                std::fwrite(text.data() + line_start, 1, line_end - line_start, stderr);
            from = line_end;
        }
        return all;
    }

    // Appends the bytes; on failure, the number written before it.
    std::optional<std::size_t> write(const char* p, std::size_t n) {
        std::size_t done = 0;
        while (done < n) {
            ssize_t w = ::write(fd_, p + done, n - done);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return done;
            }
            done += static_cast<std::size_t>(w);
        }
        return std::nullopt;
    }

    // Takes the last `n` bytes back off the end of the file.
    void cut(std::size_t n) {
        const off_t size = ::lseek(fd_, 0, SEEK_END);
        if (size >= off_t(n))
            while (::ftruncate(fd_, size - off_t(n)) == -1 && errno == EINTR) {
            }
    }

    int fd_;
    std::string buffer_;
    std::vector<std::size_t> ends_; // where each buffered line ends
};

std::unique_ptr<DayFile> open_day(const std::filesystem::path& folder, std::string_view app,
                                  Date date) {
    auto path = folder / file_name(app, date);
    // Owner-only: the journal holds identifiers and message text.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string msg = "the journal cannot open its file: ";
        msg += core_base::system_error_text(errno);
        write_stderr(msg);
        return nullptr;
    }
    return std::make_unique<DayFile>(fd);
}

class Writer {
public:
    Writer(std::shared_ptr<Queue> queue, std::filesystem::path folder, std::string app, bool echo)
        : queue_(std::move(queue)), folder_(std::move(folder)), app_(std::move(app)), echo_(echo) {}

    void run() {
        t_writer = true;
        date_ = utc_date(now());
        file_ = open_day(folder_, app_, date_);
        JournalItem item;
        while (queue_->take(item, true)) {
            do
                handle(item);
            while (queue_->take(item, false));
            end_burst();
        }
        if (file_)
            file_->empty();
        file_.reset();
        queue_->close_receiver();
        for (auto& r : pending_)
            r->answer();
    }

private:
    // Each line goes to the day file of the date it is handled on.
    void handle(JournalItem& item) {
        if (item.reply) {
            pending_.push_back(std::move(item.reply));
            return;
        }
        const Date today = utc_date(now());
        if (today != date_ || !file_) {
            if (file_)
                file_->empty();
            file_.reset();
            file_ = open_day(folder_, app_, today);
            date_ = today;
        }
        if (!file_ || !file_->write_line(item.line))
            write_stderr(item.line);
        if (echo_) {
            std::fwrite(item.line.data(), 1, item.line.size(), stdout);
            std::fputc('\n', stdout);
        }
    }

    void end_burst() {
        if (file_) {
            file_->empty();
            file_->sync();
        }
        if (echo_)
            std::fflush(stdout);
        for (auto& r : pending_)
            r->answer();
        pending_.clear();
    }

    std::shared_ptr<Queue> queue_;
    std::filesystem::path folder_;
    std::string app_;
    bool echo_;
    Date date_;
    std::unique_ptr<DayFile> file_;
    std::vector<std::shared_ptr<Reply>> pending_;
};

int digits(std::string_view s, std::size_t& at, std::size_t max) {
    std::size_t start = at;
    int v = 0;
    while (at < s.size() && at - start < max && s[at] >= '0' && s[at] <= '9')
        v = v * 10 + (s[at++] - '0');
    return at == start ? -1 : v;
}

} // namespace

void Sink::write(std::string_view line) const {
    if (!sender_ || sender_->queue->send(line, nullptr, !t_writer) != Queue::Send::Sent)
        write_stderr(line);
}

void Sink::flush() const {
    if (!sender_ || t_writer)
        return;
    auto reply = std::make_shared<Reply>();
    if (sender_->queue->send({}, reply, true) != Queue::Send::Sent)
        return;
    reply->wait();
}

core_base::Result<std::pair<Sink, std::thread>, std::error_code>
start(const std::filesystem::path& folder, std::string_view app, bool echo) {
    // The folder is the user's alone (0700) and each day file 0600: the
    // journal holds server addresses, names and what went wrong.
    if (auto ec = core_base::files::private_folder(folder))
        return core_base::err(ec);
    auto queue = std::make_shared<Queue>();
    Sink sink;
    sink.sender_ = std::make_shared<Sink::Sender>(queue);
    auto writer = std::make_shared<Writer>(queue, folder, std::string(app), echo);
    auto t = core_base::thread::try_spawn("core-journal", [writer] { writer->run(); });
    if (!t)
        return core_base::err(std::error_code(t.error().code, std::generic_category()));
    return std::make_pair(std::move(sink), std::move(*t));
}

std::string file_name(std::string_view app, Date date) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "-%04d-%02u-%02u.log", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return std::string(app) + buf;
}

std::optional<Date> day_of(std::string_view app, std::string_view name) {
    if (name.size() < app.size() + 1 || name.substr(0, app.size()) != app ||
        name[app.size()] != '-')
        return std::nullopt;
    std::string_view rest = name.substr(app.size() + 1);
    if (rest.size() < 4 || rest.substr(rest.size() - 4) != ".log")
        return std::nullopt;
    std::string_view part = rest.substr(0, rest.size() - 4);
    std::size_t at = 0;
    int y = digits(part, at, 4);
    if (y < 0 || at >= part.size() || part[at++] != '-')
        return std::nullopt;
    int m = digits(part, at, 2);
    if (m < 0 || at >= part.size() || part[at++] != '-')
        return std::nullopt;
    int d = digits(part, at, 2);
    if (d < 0 || at != part.size())
        return std::nullopt;
    Date date{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)),
              std::chrono::day(static_cast<unsigned>(d))};
    if (!date.ok())
        return std::nullopt;
    return date;
}

std::vector<Day> days(const std::filesystem::path& folder, std::string_view app) {
    std::vector<Day> out;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    if (ec)
        return out;
    for (; it != end; it.increment(ec)) {
        if (ec)
            break;
        auto name = it->path().filename().string();
        if (auto date = day_of(app, name))
            out.push_back({*date, folder / name});
    }
    std::stable_sort(out.begin(), out.end(), [](const Day& a, const Day& b) {
        if (a.date != b.date)
            return a.date < b.date;
        return a.path < b.path;
    });
    return out;
}

Date utc_date(std::chrono::system_clock::time_point t) {
    return Date{std::chrono::floor<std::chrono::days>(t)};
}

namespace internal {
void set_clock(Now f) {
    g_clock.store(f);
}
bool on_writer_thread() {
    return t_writer;
}
} // namespace internal

} // namespace core_telemetry::journal
