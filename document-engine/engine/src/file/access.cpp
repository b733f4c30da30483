// The automation roots: a per-thread slot and the check of a path against it.
// Paths are resolved through the disk, so links cannot lead out of a root;
// the tail of a path that does not exist yet (a file about to be saved) is
// carried over from the deepest folder that does.
#include "core_base/system_error.hpp"
#include "scribola_engine/file_access.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace scribola_engine::file_access {

namespace {

// Null means that no roots are set for this thread, and the checks then let every path through.
// Another thread has its own slot, so work handed over to one isn't covered by the roots set here.
thread_local std::shared_ptr<const AutomationRoots> slot;

std::string rejected(std::string_view what) {
    return "automation path rejected: " + std::string(what);
}

std::string cannot_resolve(std::string_view path, int err) {
    return rejected("cannot resolve " + std::string(path) + ": " + core_base::system_error_text(err));
}

// The path made absolute without the disk: empty and "." steps dropped, ".." kept.
core_base::Result<std::string, int> absolute_steps(std::string_view path) {
    // The path must not be empty, because its first character is read; `check` turns an empty one
    // away beforehand.
    std::string joined;
    if (path.front() != '/') {
        std::vector<char> buf(PATH_MAX + 1);
        if (!::getcwd(buf.data(), buf.size()))
            return core_base::err(errno);
        joined = buf.data();
        joined += '/';
    }
    joined += path;
    // With /home/u as the current folder, ./a//b/../c becomes /home/u/a/b/../c. The ".." must
    // stay: if b is a link, its parent is wherever the link leads, which only the disk can tell.
    std::string out;
    std::size_t i = 0;
    while (i < joined.size()) {
        std::size_t j = joined.find('/', i);
        if (j == std::string::npos)
            j = joined.size();
        const std::string_view step(joined.data() + i, j - i);
        if (!step.empty() && step != ".") {
            out += '/';
            out += step;
        }
        i = j + 1;
    }
    // A path such as "/" or "/." has no steps left and means the root folder.
    if (out.empty())
        out = "/";
    return out;
}

// The resolved form of an absolute path whose end may not exist yet.
core_base::Result<std::string, std::string> resolve(std::string_view given, std::string candidate) {
    std::vector<std::string> missing;
    // Each turn tries the whole candidate and, if it doesn't exist, moves its last step to
    // `missing`. For /r/new/a.txt with only /r on the disk, a.txt and then new are set aside, /r
    // resolves, and the two are put back in reverse order.
    for (;;) {
        if (char* real = ::realpath(candidate.c_str(), nullptr)) {
            std::string out(real);
            std::free(real);
            for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
                // Only the root folder ends in a slash; without this test a file in it would start
                // with two.
                if (out.back() != '/')
                    out += '/';
                out += *it;
            }
            return out;
        }
        // Kept now, because lstat below overwrites errno.
        const int real_err = errno;
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) == 0) {
            // The link exists but its target doesn't. Treating it as a missing name would let a
            // later save follow it to a place that was never checked.
            if (S_ISLNK(st.st_mode))
                return core_base::err(rejected("a link that leads nowhere: " + std::string(given)));
            return core_base::err(cannot_resolve(given, real_err));
        }
        if (errno != ENOENT)
            return core_base::err(cannot_resolve(given, errno));
        const std::size_t slash = candidate.rfind('/');
        const std::string last = candidate.substr(slash + 1);
        // Below a folder that doesn't exist there is nothing to resolve ".." against, and carrying
        // it over would let the result climb out of the root after the comparison.
        if (last == "..")
            return core_base::err(
                rejected("parent traversal below a folder that doesn't exist: " + std::string(given)));
        // Nothing is left to strip, so the loop ends here.
        if (last.empty() || slash == std::string::npos)
            return core_base::err(cannot_resolve(given, ENOENT));
        missing.push_back(last);
        candidate = slash == 0 ? std::string("/") : candidate.substr(0, slash);
    }
}

} // namespace

// Compares text only, so both paths must already be resolved. The character after the root has to
// be a slash: /data/ab doesn't lie under /data/a.
bool lies_under(std::string_view path, std::string_view root) {
    // This root already ends in its slash, so the test for a slash after it would fail on /etc.
    if (root == "/")
        return !path.empty() && path.front() == '/';
    if (path.substr(0, root.size()) != root)
        return false;
    return path.size() == root.size() || path[root.size()] == '/';
}

core_base::Result<void, std::string> AutomationRoots::check(std::string_view path, bool write) const {
    // The two rights are separate: a write root alone doesn't allow reading, and an absent root
    // refuses that kind of access altogether.
    const auto& root = write ? write_root : read_root;
    if (!root)
        return core_base::err(std::string("automation filesystem access is not granted: ") +
                              (write ? "write" : "read") +
                              " authority is absent: " + std::string(path));
    if (path.empty())
        return core_base::err(rejected("path is empty"));
    auto absolute = absolute_steps(path);
    if (!absolute.ok())
        return core_base::err(cannot_resolve(path, absolute.error()));
    auto resolved = resolve(path, std::move(absolute).value());
    if (!resolved.ok())
        return core_base::err(std::move(resolved).error());
    if (!lies_under(resolved.value(), *root))
        return core_base::err(rejected(std::string("outside the ") + (write ? "write" : "read") +
                                       " root " + *root + ": " + std::string(path)));
    return core_base::ok;
}

core_base::Result<void, std::string> check_read(std::string_view path) {
    if (!slot)
        return core_base::ok;
    return slot->check(path, false);
}

core_base::Result<void, std::string> check_write(std::string_view path) {
    if (!slot)
        return core_base::ok;
    return slot->check(path, true);
}

// Keeps the roots that were in force, so scopes can nest. They must end in reverse order and on
// the thread that opened them, because the destructor puts back what this one found.
ScopedRoots::ScopedRoots(std::shared_ptr<const AutomationRoots> roots)
    : previous_(std::exchange(slot, std::move(roots))) {}

ScopedRoots::~ScopedRoots() { slot = std::move(previous_); }

core_base::Result<AutomationRoots, std::string>
resolved_roots(std::optional<std::string> read_root, std::optional<std::string> write_root) {
    AutomationRoots out;
    for (auto [given, kept] : {std::pair{&read_root, &out.read_root},
                               std::pair{&write_root, &out.write_root}}) {
        // A root that isn't given stays absent, and `check` then refuses that access.
        if (!*given)
            continue;
        // Resolved in the same way as the paths later compared with it. If /r were a link to
        // /data/r, files in it would resolve to /data/r/... and never match the text /r. A root
        // that doesn't exist is an error.
        char* real = ::realpath((*given)->c_str(), nullptr);
        if (!real)
            return core_base::err(**given + ": " + core_base::system_error_text(errno));
        *kept = std::string(real);
        std::free(real);
    }
    return out;
}

} // namespace scribola_engine::file_access
