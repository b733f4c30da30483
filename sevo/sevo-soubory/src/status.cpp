#include "soubory/status.hpp"

#include "core_base/files.hpp"
#include "core_base/thread.hpp"
#include "jsonkit/pull.hpp"
#include "jsonkit/value.hpp"
#include "soubory/place.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

namespace soubory::status {

namespace {

// A reader step of a record: false makes the whole record invalid.
using jsonkit::Value;

// The members of an object, refusing a key that stands twice.
bool unique_keys(const jsonkit::Object& o) {
    std::set<std::string_view> seen;
    for (const auto& [key, value] : o)
        if (!seen.insert(key).second)
            return false;
    return true;
}

// A variant name, or the same name as the only key of an object whose value is null.
std::optional<std::string_view> variant_name(const Value& v) {
    if (auto s = v.as_string())
        return std::string_view(*s);
    if (auto o = v.as_object(); o && o->size() == 1 && o->at(0).second.is_null())
        return std::string_view(o->at(0).first);
    return std::nullopt;
}

template <class E, std::size_t N>
bool read_enum(const Value& v, const std::string_view (&names)[N], E& out) {
    auto name = variant_name(v);
    if (!name)
        return false;
    for (std::size_t i = 0; i < N; ++i)
        if (*name == names[i]) {
            out = static_cast<E>(i);
            return true;
        }
    return false;
}

constexpr std::string_view kStates[] = {"Current", "Syncing", "Paused", "Error", "SignedOut"};
constexpr std::string_view kFixes[] = {"SignIn", "Retry", "EnableExtension"};

bool read_text(const Value& v, std::string& out) {
    auto s = v.as_string();
    if (!s)
        return false;
    out = *s;
    return true;
}

bool read_optional_text(const Value& v, std::optional<std::string>& out) {
    if (v.is_null()) {
        out.reset();
        return true;
    }
    std::string s;
    if (!read_text(v, s))
        return false;
    out = std::move(s);
    return true;
}

// A whole number that fits a signed 64-bit integer, or null.
bool read_optional_time(const Value& v, std::optional<std::int64_t>& out) {
    if (v.is_null()) {
        out.reset();
        return true;
    }
    auto n = v.as_number();
    if (!n || !n->is_integer() || !n->is_i64())
        return false;
    out = n->i64();
    return true;
}

bool read_problem(const Value& v, Problem& out) {
    if (auto a = v.as_array()) {
        return a->size() == 2 && read_text((*a)[0], out.words) &&
               read_enum((*a)[1], kFixes, out.fix);
    }
    auto o = v.as_object();
    if (!o || !unique_keys(*o))
        return false;
    auto words = o->find("words");
    auto fix = o->find("fix");
    return words && fix && read_text(*words, out.words) && read_enum(*fix, kFixes, out.fix);
}

bool read_library(const Value& v, LibraryStatus& out) {
    std::string path;
    if (auto a = v.as_array()) {
        if (a->size() != 5 || !read_text((*a)[0], out.key) || !read_text((*a)[1], out.name) ||
            !read_text((*a)[2], path) || !read_optional_time((*a)[3], out.last) ||
            !read_optional_text((*a)[4], out.error))
            return false;
        out.path = path;
        return true;
    }
    auto o = v.as_object();
    if (!o || !unique_keys(*o))
        return false;
    auto key = o->find("key");
    auto name = o->find("name");
    auto where = o->find("path");
    if (!key || !name || !where || !read_text(*key, out.key) || !read_text(*name, out.name) ||
        !read_text(*where, path))
        return false;
    if (auto last = o->find("last"); last && !read_optional_time(*last, out.last))
        return false;
    if (auto error = o->find("error"); error && !read_optional_text(*error, out.error))
        return false;
    out.path = path;
    return true;
}

bool read_libraries(const Value& v, std::vector<LibraryStatus>& out) {
    auto a = v.as_array();
    if (!a)
        return false;
    for (const auto& item : *a) {
        LibraryStatus library;
        if (!read_library(item, library))
            return false;
        out.push_back(std::move(library));
    }
    return true;
}

bool read_optional_problem(const Value& v, std::optional<Problem>& out) {
    if (v.is_null())
        return true;
    Problem p;
    if (!read_problem(v, p))
        return false;
    out = std::move(p);
    return true;
}

bool read_status(const Value& v, Status& out) {
    if (auto a = v.as_array()) {
        // Missing trailing values keep their defaults.
        if (a->size() > 4)
            return false;
        const auto n = a->size();
        return (n < 1 || read_enum((*a)[0], kStates, out.state)) &&
               (n < 2 || read_optional_text((*a)[1], out.who)) &&
               (n < 3 || read_optional_problem((*a)[2], out.problem)) &&
               (n < 4 || read_libraries((*a)[3], out.libraries));
    }
    auto o = v.as_object();
    if (!o || !unique_keys(*o))
        return false;
    if (auto state = o->find("state"); state && !read_enum(*state, kStates, out.state))
        return false;
    if (auto who = o->find("who"); who && !read_optional_text(*who, out.who))
        return false;
    if (auto problem = o->find("problem"); problem && !read_optional_problem(*problem, out.problem))
        return false;
    if (auto libraries = o->find("libraries");
        libraries && !read_libraries(*libraries, out.libraries))
        return false;
    return true;
}

} // namespace

std::optional<Status> Status::parse(std::string_view text) {
    jsonkit::Reader r(text);
    Value v;
    // Repeated keys are kept so that the record readers can refuse them.
    if (!jsonkit::read_value(r, v, /*keep_duplicates=*/true) || !jsonkit::end_of_text(r))
        return std::nullopt;
    Status s;
    if (!read_status(v, s))
        return std::nullopt;
    return s;
}

std::optional<Status> Status::read_from(const std::filesystem::path& path) {
    auto text = core_base::files::read_whole(path);
    if (!text)
        return std::nullopt;
    return parse(*text);
}

std::optional<Status> Status::read() {
    return read_from(place::dir() / "soubory-stav.json");
}

bool Instance::running_at(const std::filesystem::path& path) {
    int fd = core_base::files::open_private(path, O_WRONLY);
    if (fd < 0)
        return false;
    // A shared lock: two probes at once never take each other for an agent,
    // which holds the lock exclusively.
    bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

bool Instance::running() {
    return running_at(place::dir() / "soubory-agent.lock");
}

namespace {

constexpr std::string_view kLockName = "soubory-agent.lock";

bool watched_name(std::string_view name) {
    return name == "soubory.json" || name == "soubory-stav.json";
}

// What the waiting notices tell: a watched file changed, the lock file was
// opened or closed (an agent may have started or ended), the watch is over
// (the folder went away, or the notices cannot be read).
struct Notices {
    bool changed = false, lock = false, over = false;
};

constexpr std::uint32_t kChanges = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                   IN_DELETE;
// An agent holds the lock on an open file: it opens it to start and its end
// closes it, neither of which writes anything the other files would show.
constexpr std::uint32_t kLockTouches = IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_CREATE |
                                       IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

Notices read_notices(int fd) {
    Notices out;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno != EINTR && errno != EAGAIN)
                out.over = true;
            if (errno != EINTR)
                return out;
            continue;
        }
        if (n == 0) {
            out.over = true;
            return out;
        }
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            const std::string_view name = e->len > 0 ? std::string_view(e->name) : "";
            // A lost notice may have been about any of them.
            if (e->mask & IN_Q_OVERFLOW)
                out.changed = out.lock = true;
            else if ((e->mask & kChanges) && watched_name(name))
                out.changed = true;
            else if ((e->mask & kLockTouches) && name == kLockName)
                out.lock = true;
            if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))
                out.over = true;
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
}

// Probes the lock, then passes over the notices the probe itself caused
// (its own open and close of the lock file); other news among them is kept.
bool probe_lock(const std::filesystem::path& lock, int notices, Notices& news) {
    const bool running = Instance::running_at(lock);
    const Notices own = read_notices(notices);
    news.changed |= own.changed;
    news.over |= own.over;
    return running;
}

} // namespace

struct Watch::Folder {
    explicit Folder(std::filesystem::path p) : path(std::move(p)) {}
    const std::filesystem::path path;
    // All under the watches' lock.
    std::vector<std::shared_ptr<core_base::Channel<bool>>> told;
    bool over = false;
    // The watching thread's notices and its watch, open until it is over.
    int notices = -1;
    int watch = -1;
    // The watching thread, joined by the last watch of the folder to go.
    std::thread thread;
};

namespace {

// The folders watched in the process. Never destroyed: a watching thread
// may still use it as the process ends.
struct Watches {
    std::mutex mu;
    std::vector<std::shared_ptr<Watch::Folder>> folders;
};

Watches& watches() {
    static auto* w = new Watches;
    return *w;
}

// One waiting notice stands for those that follow it on each channel.
void tell(Watch::Folder& folder) {
    std::lock_guard lock(watches().mu);
    for (const auto& channel : folder.told)
        (void)channel->try_send(true);
}

// The folder went away (or its notices cannot be read): every watch of it
// is told and closed, and a later watch of the same path starts anew.
void end(const std::shared_ptr<Watch::Folder>& folder) {
    Watches& w = watches();
    std::vector<std::shared_ptr<core_base::Channel<bool>>> told;
    {
        std::lock_guard lock(w.mu);
        folder->over = true;
        told.swap(folder->told);
        std::erase(w.folders, folder);
    }
    for (const auto& channel : told)
        channel->close();
}

void watch_folder(const std::shared_ptr<Watch::Folder>& folder, int notices) {
    const auto lock = folder->path / kLockName;
    Notices first;
    bool running = probe_lock(lock, notices, first);
    // A change made while the thread was starting is news all the same.
    if (first.changed)
        tell(*folder);
    // An agent opens the file a moment before it takes the lock, and its
    // lock goes a moment after the file closes: the lock is looked at a
    // little after its file was touched.
    bool lock_due = false;
    for (bool over = first.over; !over;) {
        pollfd fds[1] = {{notices, POLLIN, 0}};
        const int ready = ::poll(fds, 1, lock_due ? 100 : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        Notices news;
        if (ready > 0) {
            news = read_notices(notices);
            lock_due |= news.lock;
        } else {
            // Only a change of the lock's state is news.
            const bool now = probe_lock(lock, notices, news);
            news.changed |= now != running;
            running = now;
            lock_due = false;
        }
        if (news.changed || news.over)
            tell(*folder);
        over = news.over;
    }
    end(folder);
    // Closing the notices waits for the system to let go of the watch (some
    // milliseconds).
    ::close(notices);
}

} // namespace

std::unique_ptr<Watch> Watch::start(const std::filesystem::path& folder,
                                    std::shared_ptr<core_base::Channel<bool>> changed) {
    Watches& w = watches();
    std::lock_guard lock(w.mu);
    for (const auto& f : w.folders)
        if (!f->over && f->path == folder) {
            f->told.push_back(changed);
            return std::unique_ptr<Watch>(new Watch(f, std::move(changed)));
        }
    const int notices = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notices < 0)
        return nullptr;
    constexpr std::uint32_t kEvents = kChanges | kLockTouches | IN_DELETE_SELF | IN_MOVE_SELF |
                                      IN_ONLYDIR;
    const int watch = ::inotify_add_watch(notices, folder.c_str(), kEvents);
    if (watch < 0) {
        ::close(notices);
        return nullptr;
    }
    auto watched = std::make_shared<Folder>(folder);
    watched->notices = notices;
    watched->watch = watch;
    auto started = core_base::thread::try_spawn(
        "sevo-sync-watch", [watched, notices] { watch_folder(watched, notices); });
    if (!started) {
        ::close(notices);
        return nullptr;
    }
    watched->thread = std::move(*started);
    watched->told.push_back(changed);
    w.folders.push_back(watched);
    return std::unique_ptr<Watch>(new Watch(std::move(watched), std::move(changed)));
}

Watch::Watch(std::shared_ptr<Folder> folder, std::shared_ptr<core_base::Channel<bool>> changed)
    : folder_(std::move(folder)), changed_(std::move(changed)) {}

// The last watch of a folder ends its thread: the folder's watch taken
// away, the thread reads that it is over and ends, and is joined here (the
// system lets go of the notices within milliseconds). A later watch of the
// same path starts anew.
Watch::~Watch() {
    std::thread ending;
    {
        Watches& w = watches();
        std::lock_guard lock(w.mu);
        std::erase(folder_->told, changed_);
        if (folder_->told.empty()) {
            // While it is not over, the thread has not closed its notices.
            if (!folder_->over) {
                folder_->over = true;
                std::erase(w.folders, folder_);
                (void)::inotify_rm_watch(folder_->notices, folder_->watch);
            }
            ending = std::move(folder_->thread);
        }
    }
    changed_->close();
    if (ending.joinable())
        ending.join();
}

} // namespace soubory::status
