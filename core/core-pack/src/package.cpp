/*
 * Replaces an installed app with a downloaded package and goes back to the previous one when the
 * new one fails. apply drives the run: it checks the release, verifies the package, runs the
 * backup commands, writes a journal, installs, waits for health and then keeps watching for a
 * while. Once the journal is written, a failed install or health check goes through roll_back,
 * which stops the service, restores the data and installs the kept package of the old version. The
 * journal links separate runs: one found at the start of apply belongs to a run that did not
 * finish, and is undone first. DesktopInstaller works on the bundle itself, with mu_ guarding the
 * one probe child it remembers.
 */
#include "core_pack/package.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "core_base/files.hpp"
#include "core_base/text.hpp"
#include "core_pack/linux.hpp"
#include "core_telemetry/log.hpp"
#include "core_base/system_error.hpp"

extern char** environ;

namespace core_pack::package {

namespace fs = std::filesystem;

namespace {

using core_base::text::fill;

void replace_all(std::string& s, std::string_view what, std::string_view with) {
    // The search resumes after the inserted text, so a value that contains the placeholder itself
    // is not expanded again and the loop ends. Replacing {from} at position 4 with 1.2 resumes at
    // 7. The text searched for must not be empty, as it would match at every position without end.
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

// Runs `use` on the one app a package holds, unpacked into `mount` for the
// while.
template <class F>
core_base::Result<void, std::string> in_package(const fs::path& package, const fs::path& mount, F use) {
    // The path given to use lies inside this mount, so use must be finished with it, by copying
    // for example, before it returns.
    auto mounted = linux_ops::Mounted::attach(package, mount);
    if (!mounted)
        return core_base::err(std::move(mounted).error());
    auto app = mounted->app();
    if (!app)
        return core_base::err(std::move(app).error());
    return use(*app);
}

} // namespace

DesktopInstaller::DesktopInstaller(fs::path exe, fs::path healthy, fs::path mount, std::string product)
    : exe_(std::move(exe)), healthy_(std::move(healthy)), mount_(std::move(mount)), product_(std::move(product)) {}

DesktopInstaller::~DesktopInstaller() {
    // The probe's handle only: a probe that runs on is the new client.
    std::lock_guard lock(mu_);
    // WNOHANG collects a probe that has already exited and returns at once for one still running,
    // so destruction neither waits nor kills.
    if (probe_child_ > 0)
        (void)::waitpid(probe_child_, nullptr, WNOHANG);
}

core_base::Result<void, std::string> DesktopInstaller::verify(const fs::path& package) {
    return in_package(package, mount_, [&](const fs::path& app) { return linux_ops::check_app(app, product_); });
}

core_base::Result<void, std::string> DesktopInstaller::install(const fs::path& package, bool back, const fs::path& log) {
    std::error_code ec;
    // A file left by an earlier start could pass for the new client's sign of life, so it goes
    // before anything is installed.
    fs::remove(healthy_, ec);
    const auto bundle = linux_ops::bundle_of(exe_);
    if (!bundle)
        return core_base::err(std::string("the client does not run from an app bundle"));
    const fs::path folder = bundle->parent_path();
    if (folder.empty())
        return core_base::err(std::string("the app has no folder"));
    const fs::path name = bundle->filename();
    if (name.empty())
        return core_base::err(std::string("the app has no name"));
    // The work folder is a hidden sibling of the bundle, where the copy is completed and checked
    // before the live app is touched. For an exe named client whose bundle lies in /opt, it is
    // /opt/.client.next.
    const fs::path work = folder / ("." + core_base::text::utf8_lossy(exe_.filename().string()) + ".next");
    // What an interrupted install left here is cleared first. The folder is created only if that
    // worked, so the one test of ec below covers both steps.
    fs::remove_all(work, ec);
    if (!ec)
        fs::create_directories(work, ec);
    if (ec)
        return core_base::err(core_base::system_error_text(ec));
    if (auto copied = in_package(package, mount_, [&](const fs::path& app) { return linux_ops::copy_tree(app, work / name); });
        !copied)
        return copied;
    // The copy is checked again because it, not the mounted package, is what goes live; a failed
    // check skips the swap and leaves the bundle as it was. The outcome is held rather than
    // returned so that the log and the cleanup happen for a failure too.
    core_base::Result<void, std::string> outcome = linux_ops::check_app(work / name, product_);
    if (outcome) {
        if (const auto swapped = linux_ops::swap(work / name, *bundle))
            outcome = core_base::err(core_base::system_error_text(swapped));
    }
    (void)core_base::files::replace(log, fill("{} {} over {}: {}\n", {back ? "back" : "install", package.string(),
                                                                       bundle->string(),
                                                                       outcome ? "Ok(())" : "Err(" + outcome.error() + ")"}));
    fs::remove_all(work, ec);
    if (!outcome)
        return outcome;
    // The new client proves it starts by writing the probe file.
    std::vector<std::string> words{exe_.string(), "--core-probe"};
    // posix_spawn wants writable strings ended by a null pointer. The array only points into
    // words, which must therefore outlive the call.
    char* argv[] = {words[0].data(), words[1].data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe_.c_str(), nullptr, nullptr, argv, environ);
    // posix_spawn returns its error number instead of setting errno.
    if (spawned != 0)
        return core_base::err(core_base::system_error_text(spawned));
    std::lock_guard lock(mu_);
    // Only one pid is remembered, so the previous probe is collected, if it has exited, before its
    // pid is overwritten.
    if (probe_child_ > 0)
        (void)::waitpid(probe_child_, nullptr, WNOHANG);
    probe_child_ = pid;
    return core_base::ok;
}

// Clears the remembered pid first, so a second call finds nothing to do. Only a waitpid answer of
// 0 means the child still runs, and only then is it killed. Any other answer means the pid is no
// longer a child of this process, and a signal could reach an unrelated one that has taken over
// the number.
core_base::Result<void, std::string> DesktopInstaller::stop() {
    std::lock_guard lock(mu_);
    const int pid = probe_child_;
    probe_child_ = -1;
    if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
        (void)::kill(pid, SIGKILL);
        // This wait blocks until the killed child is gone, and starts again when a signal
        // interrupts it.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    return core_base::ok;
}

// Runs the commands in order and stops at the first that cannot run or answers badly; those before
// it are not undone. Placeholders are filled word by word, so a path with spaces stays one word.
// Backup and restore must be given the same version, since it picks the folder: state /s and
// version 2.0 make {backup} into /s/backups/2.0.
core_base::Result<void, std::string> hook(const std::vector<std::vector<std::string>>& commands, const fs::path& state,
                                          std::string_view from, std::string_view version) {
    const fs::path backup = state / "backups" / std::string(version);
    for (const auto& command : commands) {
        if (command.empty())
            continue;
        std::vector<std::string> words = command;
        for (std::string& w : words) {
            replace_all(w, "{backup}", backup.string());
            replace_all(w, "{state}", state.string());
            replace_all(w, "{from}", from);
            replace_all(w, "{version}", version);
        }
        const auto ran = linux_ops::execute(words);
        if (!ran)
            return core_base::err(fill("{}: {}", {command.front(), ran.error()}));
        if (!ran->ok()) {
            // Only the last line of what it said on standard error.
            std::string_view said = core_base::text::trim_white_space(ran->err);
            // The trim above has removed the final newline, so the last one left stands before the
            // last line: "warn\nno space\n" yields "no space".
            if (const auto nl = said.rfind('\n'); nl != std::string_view::npos)
                said = core_base::text::trim_white_space(said.substr(nl + 1));
            return core_base::err(fill("{} answered {}: {}", {command.front(), linux_ops::status_text(ran->status), said}));
        }
    }
    return core_base::ok;
}

std::vector<std::string> machine_files(const std::vector<File>& files) {
    const std::string target = install::machine_target();
    std::vector<std::string> out;
    for (const File& f : files) {
        if (f.target != target && f.target != "any")
            continue;
        std::string lower = f.name;
        for (char& c : lower)
            c = core_base::text::ascii_lower(c);
        // This system's packages are zstd tar archives.
        constexpr std::string_view suffix = ".tar.zst";
        // The size test keeps the subtraction from wrapping and passes over a file named by the
        // suffix alone. Case is ignored for the match only: App.TAR.ZST is accepted and returned
        // as published.
        if (lower.size() > suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(f.name);
    }
    return out;
}

// Carries on when a step fails and adds the failure to reason, so reason is where an incomplete
// return shows. The service stops before its data is put back, and the data is back before the old
// version starts on it. The journal goes last, so a run that dies in here is rolled back again by
// the next apply.
Verdict roll_back(const install::Install& in, Installer& installer, const PackageHooks& hooks, std::string_view version,
                  std::string_view from, std::string reason) {
    if (auto stopped = installer.stop(); !stopped)
        reason += fill("; the service did not stop: {}", {stopped.error()});
    if (auto put = hook(hooks.restore, in.state, from, version); !put)
        reason += fill("; the data was not put back: {}", {put.error()});
    const fs::path kept = in.kept(from);
    const fs::path log = in.log(std::string(from) + "-back");
    if (auto back = installer.install(kept, true, log); !back)
        reason += fill("; {} did not go back in: {}", {from, back.error()});
    else if (!install::wait_healthy(in))
        reason += fill("; {} is back but not healthy", {from});
    std::error_code ec;
    fs::remove(in.state / "package-journal.json", ec);
    return in.verdict(version, from, Outcome::RolledBack, reason);
}

Verdict apply(const install::Install& in, Installer& installer, const PackageHooks& hooks, std::string_view version,
              std::string_view running) {
    // An earlier apply process that died mid-install left its journal: the
    // app may be half replaced, so the old version goes back in first.
    if (const auto text = core_base::files::read_whole(in.state / "package-journal.json")) {
        if (const auto journal = read_journal(*text)) {
            const Verdict v = roll_back(in, installer, hooks, journal->version, journal->from,
                                        "the updater stopped mid-update");
            SEVO_WARN("core_pack::desktop", "an update interrupted earlier was rolled back",
                      {{"v", core_telemetry::log::DebugText{write_verdict(v)}}});
        }
    }
    const std::string installed = in.installed(running);
    // fail is for errors before the installer has changed anything; go_back is for those after the
    // journal, when the app may already be replaced.
    auto fail = [&](const std::string& reason) { return in.verdict(version, installed, Outcome::Failed, reason); };
    auto go_back = [&](std::string reason) {
        return roll_back(in, installer, hooks, version, installed, std::move(reason));
    };
    const auto release = in.check(version, installed);
    if (!release)
        return fail(release.error());
    const auto names = machine_files(release->manifest.files);
    // None means nothing to install here, and with two there is no rule for choosing between them.
    if (names.size() != 1)
        return fail("the release does not carry one package for this machine");
    const fs::path package = in.state / "incoming" / std::string(version) / names.front();
    if (hooks.authenticode)
        return fail(package.string() + ": Authenticode is verified on Windows");
    if (auto verified = installer.verify(package); !verified)
        return fail(verified.error());
    std::error_code ec;
    // roll_back installs from this kept package, so its absence ends the run while nothing has
    // been changed yet.
    if (!fs::exists(in.kept(installed), ec))
        return fail(fill("no package of {} is kept to go back to", {installed}));
    const fs::path backup = in.state / "backups" / std::string(version);
    // Files from an earlier attempt at the same version must not mix with the new backup, or a
    // restore could bring old data back.
    fs::remove_all(backup, ec);
    if (ec)
        return fail(fill("the backup folder: {}", {core_base::system_error_text(ec)}));
    // As the rest of the working folder: others must not change what the
    // install and its way back use.
    (void)core_base::files::private_folder(in.state / "backups");
    if (auto saved = hook(hooks.backup, in.state, installed, version); !saved)
        return fail(fill("the backup: {}", {saved.error()}));
    const std::error_code made = core_base::files::private_folder(in.state);
    // The journal comes after the backup and before the install. Written earlier, a crash during
    // the backup would lead to a restore from half a backup; written later, a half replaced app
    // would go unnoticed.
    if (const auto written = install::write_journal(made, in.state, {std::string(version), installed}))
        return fail(fill("the journal: {}", {core_base::system_error_text(written)}));
    const fs::path log = in.log(version);
    if (auto done = installer.install(package, false, log); !done)
        return go_back(fill("the install: {}", {done.error()}));
    if (!install::wait_healthy(in))
        return go_back("the new version did not come up healthy");
    const auto deadline = std::chrono::steady_clock::now() + in.watch;
    int failed_in_a_row = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(in.pause);
        // One good probe resets the count: bad, bad, good, bad leaves it at 1, and only three bad
        // ones in a row give up the new version.
        failed_in_a_row = install::probe(in) ? 0 : failed_in_a_row + 1;
        if (failed_in_a_row == 3)
            return go_back("the service failed 3 health checks in a row after starting");
    }
    // The new package is kept so that the next update has something to go back to. A failure is
    // only logged, as the new version already runs and has passed its watch.
    if (const auto kept = in.keep(package, version))
        SEVO_ERROR("core_pack::package", fill("the package of {} could not be kept: {}", {version, core_base::system_error_text(kept)}));
    in.prune({std::string(version), installed});
    (void)install::write_atomic(in.state / "installed", version);
    // The journal is removed only after the new version is recorded. A run that stops before this
    // line is undone by the next apply.
    fs::remove(in.state / "package-journal.json", ec);
    return in.verdict(version, installed, Outcome::Done, "");
}

} // namespace core_pack::package
