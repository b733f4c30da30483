// The update's way from the running app to the apply process: the hand-over
// that copies the app and starts the copy, the switches the program's main
// hands over, and the apply process itself.
#include <fcntl.h>
#include "core_base/env.hpp"
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "core_base/files.hpp"
#include "core_base/store.hpp"
#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "core_pack/desktop.hpp"
#include "core_pack/linux.hpp"
#include "core_pack/package.hpp"
#include "core_telemetry/log.hpp"
#include "core_base/system_error.hpp"

namespace core_pack::desktop {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "core_pack::desktop";

std::optional<fs::path> running_exe() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::nullopt;
    return p;
}

// A process id as the hand-over writes it: digits, an optional "+", within
// the range of a pid.
std::optional<pid_t> read_pid(std::string_view s) {
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > 2147483647u)
            return std::nullopt;
    }
    return static_cast<pid_t>(v);
}

// Whether path p lies at or below folder h, part by part.
bool below(const fs::path& p, const fs::path& h) {
    auto a = p.begin();
    for (auto b = h.begin(); b != h.end(); ++b, ++a)
        if (a == p.end() || *a != *b)
            return false;
    return true;
}

// Whether a process whose program this user may look at runs it from at or
// below `entry` (the apply process runs its copy from there until it ends).
bool runs_from(const fs::path& entry) {
    std::error_code ec;
    fs::path where = fs::weakly_canonical(entry, ec);
    if (ec)
        where = entry;
    fs::directory_iterator it("/proc", ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code link;
        const fs::path exe = fs::read_symlink(it->path() / "exe", link);
        if (!link && below(exe, where))
            return true;
    }
    return false;
}

} // namespace

std::size_t Desktop::remove_helper_copies(std::chrono::milliseconds patience, std::stop_token stop) const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::size_t removed = 0;
    for (;;) {
        std::error_code ec;
        fs::directory_iterator it(folder / "helper", ec);
        if (ec)
            return removed;
        std::vector<fs::path> entries;
        for (; !ec && it != fs::directory_iterator(); it.increment(ec))
            entries.push_back(it->path());
        bool running = false;
        for (const fs::path& p : entries) {
            if (runs_from(p)) {
                running = true;
                continue;
            }
            std::error_code rm;
            if (fs::remove_all(p, rm) > 0 && !rm)
                ++removed;
        }
        if (!running || std::chrono::steady_clock::now() >= deadline || stop.stop_requested())
            return removed;
        std::mutex mu;
        std::unique_lock lock(mu);
        (void)std::condition_variable_any().wait_for(lock, stop, std::chrono::milliseconds(200),
                                                     [] { return false; });
    }
}

install::Install install_for(const Desktop& d, const fs::path& app_dir) {
    return install::install_for(d.product, d.channel, d.keys, d.folder, d.wait, app_dir);
}

std::optional<std::string> spawn_detached(const fs::path& program, const std::vector<std::string>& args) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return core_base::system_error_text(errno);
    // Two forks: the program is nobody's child here and leaves no zombie;
    // only what is safe after a fork runs before exec.
    const pid_t child = ::fork();
    if (child < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return core_base::system_error_text(e);
    }
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execv(argv[0], argv.data());
        const int e = errno;
        (void)!::write(report[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(report[1]);
    int st = 0;
    while (::waitpid(child, &st, 0) < 0 && errno == EINTR) {
    }
    int e = 0;
    ssize_t n;
    do
        n = ::read(report[0], &e, sizeof e);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == sizeof e)
        return core_base::system_error_text(e);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
        return std::string("the program could not be started");
    return std::nullopt;
}

// An install folder holds its program in bin/: it is started there directly,
// as the desktop has no opener of whole bundles.
std::optional<std::string> relaunch(const fs::path& exe, const std::vector<std::string>& args) {
    if (const auto bundle = linux_ops::bundle_of(exe))
        return spawn_detached(*bundle / "bin" / exe.filename(), args);
    return spawn_detached(exe, args);
}

std::optional<int> Desktop::run_if_asked(const std::vector<std::string>& args) const {
    if (args.empty())
        return std::nullopt;
    const std::string& mode = args.front();
    if (mode == "--core-probe") {
        // The working folder holds the program's copies and packages: others
        // must not be able to change them.
        std::error_code ec = core_base::files::private_folder(folder, core_base::files::Existing::Tighten);
        if (!ec)
            ec = core_base::files::replace(folder / "healthy", version);
        if (ec) {
            SEVO_WARN(kTarget, "the probe could not say healthy", {{"error", core_base::system_error_text(ec)}});
            return 1;
        }
        return 0;
    }
    if (mode == "--core-keep-package") {
        if (args.size() < 3)
            return 2;
        const install::Install in = install_for(*this, {});
        if (const auto ec = in.keep(args[1], args[2])) {
            SEVO_WARN(kTarget, "the package was not kept", {{"error", core_base::system_error_text(ec)}, {"msi", args[1]}});
            return 1;
        }
        return 0;
    }
    if (mode == "--core-apply-update")
        return apply_update(*this, std::vector<std::string>(args.begin() + 1, args.end()));
    return std::nullopt;
}

int apply_update(const Desktop& d, const std::vector<std::string>& args) {
    if (args.size() < 4)
        return 2;
    const std::string& version = args[0];
    std::vector<std::string> again;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--") {
            again.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
    const fs::path exe = args[2];
    const fs::path app_dir = exe.parent_path();
    if (exe.empty() || exe == exe.root_path() || app_dir.empty() || !exe.has_filename())
        return 2;
    const install::Install in = install_for(d, app_dir);
    // The working folder holds the program and its packages: its own user's
    // alone, whatever an earlier version made it with.
    (void)core_base::files::private_folder(d.folder, core_base::files::Existing::Tighten);

    if (const auto pid = read_pid(args[1])) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            if (std::chrono::steady_clock::now() >= deadline) {
                (void)core_base::files::private_folder(in.state);
                const Verdict v{version, d.version, Outcome::Failed, "the client did not exit",
                                core_base::store::now()};
                (void)install::write_atomic(in.state / "verdict.json", write_verdict(v));
                SEVO_WARN(kTarget, "the update did not start", {{"version", version}, {"why", "the client did not exit"}});
                return 1;
            }
            if (::kill(*pid, 0) != 0 && errno == ESRCH)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    const std::string user = core_base::env::get("USER").value_or("");
    for (const std::string& c : d.companions) {
        auto ended = linux_ops::run({"pkill", "-x", "-u", user, c});
        // pkill answers 1 when nothing matched: the companion was not running.
        const bool could_not_run = !ended && ended.error().find(" answered ") == std::string::npos;
        if (could_not_run)
            SEVO_WARN(kTarget, "a companion could not be ended", {{"error", ended.error()}, {"companion", c}});
        else
            SEVO_INFO(kTarget, "companion ended for the update", {{"companion", c}, {"ended", ended.ok()}});
    }

    package::DesktopInstaller installer(exe, d.folder / "healthy", d.folder / "mount", d.product);
    const package::PackageHooks hooks;

    if (const auto bundle = linux_ops::bundle_of(exe)) {
        const std::string installed = in.installed(d.version);
        const fs::path kept = in.kept(installed);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(kept, ec))) {
            std::optional<std::string> error;
            ec = core_base::files::private_folder(kept.parent_path());
            if (ec)
                error = core_base::system_error_text(ec);
            else if (auto packed = linux_ops::pack(*bundle, kept); !packed)
                error = packed.error();
            if (error)
                SEVO_WARN(kTarget, "the installed app could not be kept", {{"error", *error}});
        }
    }

    // The steps run as plain blocking calls on this process's one thread: the
    // apply process does nothing else while it waits, so no runtime is started
    // for them (and none can fail to start).
    const Verdict v = package::apply(in, installer, hooks, version, d.version);
    SEVO_INFO(kTarget, "update verdict",
              {{"version", v.version}, {"from", v.from}, {"outcome", outcome_text(v.outcome)}, {"reason", v.reason}});

    // The version has been tried: it is installed (its package kept), or its
    // verdict keeps it from being offered again. Neither its download nor
    // the checked copy the install took its package from serves again.
    if (install::plain_name(version)) {
        std::error_code rm;
        fs::remove_all(in.state / "incoming" / version, rm);
        fs::remove_all(in.staging / version, rm);
    }

    const auto self = running_exe();
    std::error_code ec;
    fs::directory_iterator it(d.folder / "helper", ec);
    if (!ec) {
        std::vector<fs::path> old;
        for (const fs::directory_entry& e : it)
            if (!self || !below(*self, e.path()))
                old.push_back(e.path());
        for (const fs::path& p : old) {
            std::error_code rm;
            fs::remove_all(p, rm);
        }
    }

    for (const std::string& c : d.companions)
        if (const auto failed = spawn_detached(app_dir / c, {}))
            SEVO_WARN(kTarget, "a companion did not start again", {{"error", *failed}, {"companion", c}});
    if (args[3] == "relaunch")
        if (const auto failed = relaunch(exe, again))
            SEVO_ERROR(kTarget, "the client did not start again", {{"error", *failed}});
    return v.outcome == Outcome::Done ? 0 : 1;
}

std::optional<std::string> Desktop::apply(bool restart, const std::vector<std::string>& own_args) const {
    const auto version = ready();
    if (!version)
        return std::string("no update is ready");
    const auto exe = running_exe();
    if (!exe)
        return core_base::system_error_text(errno ? errno : ENOENT);
    // The helper copy runs with the user's rights and replaces the program:
    // its folders are the user's alone (0700), so that nobody else can swap
    // the copy between its writing and its start.
    std::error_code ec = core_base::files::private_folder(folder, core_base::files::Existing::Tighten);
    if (!ec)
        ec = core_base::files::private_folder(folder / "helper");
    if (ec)
        return core_base::system_error_text(ec);
    // No translocated copy is refused: a program started from a download is
    // not moved aside into a read-only place on Linux, so every place it runs
    // from can be updated. The copy is the install folder itself (bin/ and
    // its marker), the program in its bin/.
    const std::string name = product + "-update-" + core_base::time::format_utc(core_base::time::Clock::now(), "%Y%m%d%H%M%S");
    fs::path copy;
    if (const auto bundle = linux_ops::bundle_of(*exe)) {
        ec = core_base::files::private_folder(folder / "helper" / name);
        if (ec)
            return core_base::system_error_text(ec);
        if (auto copied = linux_ops::copy_tree(*bundle, folder / "helper" / name / bundle->filename()); !copied)
            return copied.error();
        copy = folder / "helper" / name / bundle->filename() / "bin" / exe->filename();
    } else {
        copy = folder / "helper" / (name + ".exe");
        fs::copy_file(*exe, copy, fs::copy_options::overwrite_existing, ec);
        if (ec)
            return core_base::system_error_text(ec);
    }
    std::vector<std::string> args{"--core-apply-update", *version, std::to_string(::getpid()),
                                  core_base::text::utf8_lossy(exe->string()), restart ? "relaunch" : "stay", "--"};
    args.insert(args.end(), own_args.begin(), own_args.end());
    if (const auto failed = spawn_detached(copy, args))
        return failed;
    SEVO_INFO(kTarget, "the update is handed over", {{"copy", copy.string()}, {"relaunch", restart}});
    return std::nullopt;
}

} // namespace core_pack::desktop
