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

// A bounded queue of lines: many senders, one receiver that takes everything
// queued at once. The lines travel as one text, each ended by "\n", so that a
// sender copies its line once under the lock and the writer hands a whole
// batch to the file in one write; buffers go back and forth between the two
// sides and keep their capacity.
struct Queue {
    enum class Send { Sent, Full, Gone };

    // What the writer takes at once.
    struct Batch {
        // Batches up to this size keep their buffer once written: a full
        // queue of ordinary lines fits, so that a steady stream of lines
        // neither regrows nor faults in a buffer for every batch.
        static constexpr std::size_t KEPT_BYTES = std::size_t(32) << 20;

        std::string text;                            // the lines, each ended by "\n"
        std::vector<std::size_t> ends;               // where each line ends in `text`
        std::vector<std::shared_ptr<Reply>> replies; // flush requests among them

        std::size_t items() const { return ends.size() + replies.size(); }
        void clear() {
            if (text.capacity() > KEPT_BYTES) {
                std::string().swap(text);
                std::vector<std::size_t>().swap(ends);
            }
            text.clear();
            ends.clear();
            replies.clear();
        }
    };

    // Hands over a line (with `line`) or a flush request (with `reply`).
    Send send(std::string_view line, std::shared_ptr<Reply> reply, bool wait) {
        std::unique_lock lock(mu);
        while (queued.items() == CAPACITY && !receiver_gone) {
            if (!wait)
                return Send::Full;
            ++senders_waiting;
            not_full.wait(lock);
            --senders_waiting;
        }
        if (receiver_gone)
            return Send::Gone;
        if (reply) {
            queued.replies.push_back(std::move(reply));
        } else {
            queued.text.append(line);
            queued.text.push_back('\n');
            queued.ends.push_back(queued.text.size());
        }
        if (receiver_waiting)
            not_empty.notify_one();
        return Send::Sent;
    }

    // Swaps everything queued into `out`, which must be empty. With `wait`,
    // waits for one item first; false when nothing came (the senders are all
    // gone, or nothing is queued).
    bool take(Batch& out, bool wait) {
        std::unique_lock lock(mu);
        while (wait && queued.items() == 0 && !senders_gone) {
            receiver_waiting = true;
            not_empty.wait(lock);
            receiver_waiting = false;
        }
        if (queued.items() == 0)
            return false;
        std::swap(out, queued);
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
    Batch queued;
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

// An open day file. Writes come a batch at a time, so there is no buffer of
// its own.
class DayFile {
public:
    explicit DayFile(int fd) : fd_(fd) {}
    DayFile(const DayFile&) = delete;
    ~DayFile() { ::close(fd_); }

    // Appends the text; on failure, the number of bytes written before it.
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

    // fsync is Linux's full sync of a file: the data reaches the device, and
    // the drive's own cache is flushed where the file system uses barriers.
    void sync() {
        while (::fsync(fd_) == -1 && errno == EINTR) {
        }
    }

    // Takes the last `n` bytes back off the end of the file.
    void cut(std::size_t n) {
        const off_t size = ::lseek(fd_, 0, SEEK_END);
        if (size >= off_t(n))
            while (::ftruncate(fd_, size - off_t(n)) == -1 && errno == EINTR) {
            }
    }

private:
    int fd_;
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
        Queue::Batch batch;
        while (queue_->take(batch, true)) {
            do {
                handle(batch);
                batch.clear();
            } while (queue_->take(batch, false));
            end_burst();
        }
        file_.reset();
        queue_->close_receiver();
        for (auto& r : pending_)
            r->answer();
    }

private:
    // Each line goes to the day file of the date it is handled on; lines
    // that share a file are written together.
    void handle(Queue::Batch& batch) {
        for (auto& r : batch.replies)
            pending_.push_back(std::move(r));
        const std::string& text = batch.text;
        std::size_t run = 0, begin = 0; // the unwritten run, the current line
        for (std::size_t end : batch.ends) {
            Date today = utc_date(now());
            if (today != date_ || !file_) {
                write_run(batch, run, begin);
                run = begin;
                file_.reset();
                file_ = open_day(folder_, app_, today);
                date_ = today;
            }
            if (!file_) {
                std::fwrite(text.data() + begin, 1, end - begin, stderr);
                run = end;
            }
            begin = end;
        }
        write_run(batch, run, text.size());
        if (echo_)
            std::fwrite(text.data(), 1, text.size(), stdout);
    }

    // Writes the whole lines of the batch's text from `from` to `to` into
    // the file. A line the file does not take goes whole to standard error,
    // and what of it reached the file is taken back, so that no line is
    // split between the two nor runs into the next one in the file; the
    // lines after it are tried on the file again.
    void write_run(const Queue::Batch& batch, std::size_t from, std::size_t to) {
        const char* text = batch.text.data();
        while (from < to) {
            if (!file_) {
                std::fwrite(text + from, 1, to - from, stderr);
                return;
            }
            const auto failed = file_->write(text + from, to - from);
            if (!failed)
                return;
            const std::size_t at = from + *failed;
            // The line the write broke off in: from the last end at or
            // before `at` to the first end after it.
            auto next = std::upper_bound(batch.ends.begin(), batch.ends.end(), at);
            const std::size_t line_end = next == batch.ends.end() ? to : std::min(*next, to);
            const std::size_t line_start =
                next == batch.ends.begin() ? 0 : std::max(*std::prev(next), from);
            if (at > line_start)
                file_->cut(at - line_start);
            std::fwrite(text + line_start, 1, line_end - line_start, stderr);
            from = line_end;
        }
    }

    void end_burst() {
        if (file_)
            file_->sync();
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
