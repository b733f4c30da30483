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
#include <mutex>

#include "core_base/thread.hpp"
#include "folder.hpp"
#include "journal_internal.hpp"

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

// One queued item: a line, or a flush request when `reply` is set.
struct Item {
    std::string line;
    std::shared_ptr<Reply> reply;
};

void write_stderr(const std::string& text) {
    std::string out = text + "\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
}

} // namespace

// A bounded queue with its slots allocated up front: many senders, one
// receiver that takes everything queued at once.
struct Queue {
    enum class Send { Sent, Full, Gone };
    // Slots and writer items up to this many keep their line buffers.
    static constexpr std::size_t KEPT_BUFFERS = 4096;
    // Kept buffers start this large, so that ordinary lines never regrow them.
    static constexpr std::size_t BUFFER_START = 512;

    Queue() : slots(CAPACITY) {}

    // Copies the line into the slot's own buffer, so that line buffers are
    // allocated and freed on the same thread and slots keep their capacity.
    Send send(Item& item, bool wait) {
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
        Item& slot = slots[(head + count) % CAPACITY];
        if (count < KEPT_BUFFERS && slot.line.capacity() < BUFFER_START)
            slot.line.reserve(BUFFER_START);
        slot.line.assign(item.line);
        slot.reply = std::move(item.reply);
        ++count;
        if (receiver_waiting)
            not_empty.notify_one();
        return Send::Sent;
    }

    // Swaps every queued item into `out[0..n)` and returns n. With `wait`,
    // waits for one first; 0 when nothing came (the senders are all gone,
    // or nothing is queued). The buffers swapped back keep their capacity.
    std::size_t drain(std::vector<Item>& out, bool wait) {
        std::unique_lock lock(mu);
        while (wait && count == 0 && !senders_gone) {
            receiver_waiting = true;
            not_empty.wait(lock);
            receiver_waiting = false;
        }
        std::size_t n = count;
        if (out.size() < n)
            out.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            Item& slot = slots[(head + i) % CAPACITY];
            if (i < KEPT_BUFFERS) {
                out[i].line.swap(slot.line);
            } else {
                out[i].line = std::move(slot.line);
                slot.line = std::string();
            }
            out[i].reply = std::move(slot.reply);
        }
        // The queue is empty: start over at the first slot, so that the slots
        // in everyday use, and their buffers, stay few.
        head = 0;
        count = 0;
        if (senders_waiting)
            not_full.notify_all();
        return n;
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
    std::vector<Item> slots;
    std::size_t head = 0, count = 0, senders_waiting = 0;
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

// An open day file behind an 8,192-byte write buffer.
class DayFile {
public:
    static constexpr std::size_t BUFFER = 8192;

    explicit DayFile(int fd) : fd_(fd) {}
    DayFile(const DayFile&) = delete;
    ~DayFile() {
        flush();
        ::close(fd_);
    }

    bool write(const std::string& text) {
        if (text.size() > BUFFER - len_ && !flush())
            return false;
        if (text.size() >= BUFFER)
            return write_all(text.data(), text.size());
        std::memcpy(buf_ + len_, text.data(), text.size());
        len_ += text.size();
        return true;
    }

    bool flush() {
        std::size_t n = len_;
        len_ = 0;
        return n == 0 || write_all(buf_, n);
    }

    void sync() {
        while (::fsync(fd_) == -1 && errno == EINTR) {
        }
    }

private:
    bool write_all(const char* p, std::size_t n) {
        while (n > 0) {
            ssize_t w = ::write(fd_, p, n);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            p += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }

    int fd_;
    std::size_t len_ = 0;
    char buf_[BUFFER];
};

std::unique_ptr<DayFile> open_day(const std::filesystem::path& folder, std::string_view app,
                                  Date date) {
    auto path = folder / file_name(app, date);
    // Owner-only: the journal holds identifiers and message text.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string msg = "the journal cannot open its file: ";
        msg += std::strerror(errno);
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
        std::vector<Item> items;
        while (queue_->drain(items, true)) {
            do {
                for (auto& item : items)
                    handle(item);
                items.clear();
            } while (queue_->drain(items, false));
            end_burst();
        }
        file_.reset();
        queue_->close_receiver();
        for (auto& r : pending_)
            r->answer();
    }

private:
    void handle(Item& item) {
        if (item.reply) {
            pending_.push_back(std::move(item.reply));
            return;
        }
        Date today = utc_date(now());
        if (today != date_ || !file_) {
            file_.reset();
            file_ = open_day(folder_, app_, today);
            date_ = today;
        }
        item.line.push_back('\n');
        if (!file_ || !file_->write(item.line))
            std::fwrite(item.line.data(), 1, item.line.size(), stderr);
        if (echo_)
            std::fwrite(item.line.data(), 1, item.line.size(), stdout);
    }

    void end_burst() {
        if (file_) {
            file_->flush();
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

void Sink::write(std::string line) const {
    if (!sender_) {
        write_stderr(line);
        return;
    }
    Item item{std::move(line), nullptr};
    if (sender_->queue->send(item, !t_writer) != Queue::Send::Sent)
        write_stderr(item.line);
}

void Sink::flush() const {
    if (!sender_ || t_writer)
        return;
    auto reply = std::make_shared<Reply>();
    Item item{{}, reply};
    if (sender_->queue->send(item, true) != Queue::Send::Sent)
        return;
    reply->wait();
}

core_base::Result<std::pair<Sink, std::thread>, std::error_code>
start(const std::filesystem::path& folder, std::string_view app, bool echo) {
    if (auto ec = core_telemetry::folder::make_private(folder))
        return core_base::err(ec);
    auto queue = std::make_shared<Queue>();
    Sink sink;
    sink.sender_ = std::make_shared<Sink::Sender>(queue);
    auto writer = std::make_shared<Writer>(queue, folder, std::string(app), echo);
    try {
        std::thread t = core_base::thread::spawn("core-journal", [writer] { writer->run(); });
        return std::make_pair(std::move(sink), std::move(t));
    } catch (const std::system_error& e) {
        return core_base::err(e.code());
    }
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
