/*
 * Runs the package steps for real on Linux, with shell scripts in place of the app. `make_bundle`
 * lays out a bundle, `tar_package` packs it, `staged::stage` publishes it, and `apply` or
 * `apply_update` installs it; the tests then read the bundle's marker and the files in the state
 * folder. The bundle script and the installer meet in one file, `healthy` in the update folder, so
 * both must be given the same folder. The tests start real processes and need `/bin/sh`, GNU tar
 * with zstd and `/proc`.
 */
#include "core_pack/package.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include "core_pack/desktop.hpp"
#include "core_pack/linux.hpp"
#include "core_telemetry/filter.hpp"
#include "core_telemetry/pipeline.hpp"
#include "staged.hpp"
#include "test_peer/server.hpp"

namespace fs = std::filesystem;
namespace lx = core_pack::linux_ops;
using core_pack::Outcome;

namespace {

// A failing command marks the test as failed but does not stop it; the caller goes on with an
// empty string.
std::string shell(const std::string& command) {
    const auto r = lx::run({"/bin/sh", "-c", command});
    EXPECT_TRUE(r) << command << ": " << (r ? "" : r.error());
    return r ? *r : std::string();
}

// An app bundle whose program, asked to probe, writes the probe file under
// `root` (a healthy version), or else does what `bad` says (a bad one).
void make_bundle(const fs::path& at, const std::string& version, const fs::path& root, bool healthy = true,
                 const std::string& bad = "exit 1") {
    fs::create_directories(at / "bin");
    // The marker is what `read_marker` and `check_app` go by: product and version come from here,
    // not from the folder name.
    test_peer::write_file(at / "sevo.bundle", R"({"product":"sevo","version":")" + version + R"("})");
    // The version is written into the script text, so the probe file shows which bundle ran. A
    // healthy script does nothing without `--core-probe`; a bad one runs `bad` whatever its
    // arguments are.
    const std::string script = healthy ? "#!/bin/sh\nif [ \"$1\" = --core-probe ]; then mkdir -p '" + root.string() +
                                             "' && printf %s " + version + " > '" + (root / "healthy").string() +
                                             "'; fi\n"
                                       : "#!/bin/sh\n" + bad + "\n";
    test_peer::write_file(at / "bin" / "sevo", script);
    fs::permissions(at / "bin" / "sevo", fs::perms(0755));
    // Throws when the link already exists, so a bundle can be made only once in the same folder.
    fs::create_symlink("bin/sevo", at / "run");
}

// A package as the release tool makes it: GNU tar with zstd.
void tar_package(const fs::path& bundle, const fs::path& package) {
    // Packing from the parent folder makes the member names start with the bundle's own name, as
    // in `sevo/bin/sevo`, with no path of the temp folder in them.
    shell("tar --zstd -C '" + bundle.parent_path().string() + "' -cf '" + package.string() + "' '" +
          bundle.filename().string() + "'");
}

// The updater of version 0.1.81 with its working folder in `dir`.
core_pack::desktop::Desktop desktop_in(const fs::path& dir) {
    core_pack::desktop::Desktop d;
    d.product = "sevo";
    d.version = "0.1.81";
    d.keys = {staged::kTestKey};
    d.folder = dir / "update";
    return d;
}

// A bundle without a readable marker gives an empty string, so a comparison with a version fails
// cleanly instead of reading an absent value.
std::string marker_version(const fs::path& bundle) {
    const auto m = lx::read_marker(bundle);
    return m ? m->version : "";
}

} // namespace

TEST(PackageOps, RunningProgramsAndTheirTexts) {
    // Both output streams end up in one text, which is why error messages can quote what a program
    // wrote to stderr.
    EXPECT_EQ(*lx::run({"/bin/sh", "-c", "printf out; printf err >&2"}), "outerr");
    const auto failed = lx::run({"/bin/sh", "-c", "echo one >&2; echo two >&2; exit 2"});
    ASSERT_FALSE(failed);
    // The message quotes each argument, then gives the status and the full output without its last
    // line end.
    EXPECT_EQ(failed.error(), "\"/bin/sh\" \"-c\" \"echo one >&2; echo two >&2; exit 2\" answered exit status: 2: one\ntwo");
    // A program that cannot be started is reported with the system's error text and no exit
    // status. The quote inside `a"b` is escaped so that the argument's bounds stay readable.
    const auto missing = lx::run({"/nonexistent/program", "a\"b"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::string("\"/nonexistent/program\" \"a\\\"b\": No such file or directory"));
    // `$$` is the shell's own process id, so the shell dies by the signal and has no exit status
    // to report.
    const auto killed = lx::run({"/bin/sh", "-c", "kill -9 $$"});
    EXPECT_NE(killed.error().find("answered signal: 9 (SIGKILL)"), std::string::npos) << killed.error();
}

TEST(PackageOps, PackagesUnpackOnlyWhatStaysInside) {
    test_peer::TempDir dir;
    const fs::path src = dir.path() / "src";
    make_bundle(src / "sevo", "0.1.82", dir.path() / "root");
    tar_package(src / "sevo", dir.path() / "good.tar.zst");
    {
        // The inner scope ends the life of `m`, which removes the mount folder; the later `attach`
        // calls use the same path again.
        auto m = lx::Mounted::attach(dir.path() / "good.tar.zst", dir.path() / "mount");
        ASSERT_TRUE(m) << m.error();
        const auto app = m->app();
        ASSERT_TRUE(app) << app.error();
        EXPECT_EQ(*app, dir.path() / "mount" / "sevo");
        EXPECT_TRUE(lx::check_app(*app, "sevo"));
        // The link must come out as a link with its relative target. The execute bit checked next
        // is needed too, or the unpacked program could not be started.
        EXPECT_EQ(fs::read_symlink(*app / "run"), "bin/sevo");
        EXPECT_EQ(fs::status(*app / "bin" / "sevo").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
        EXPECT_EQ(lx::check_app(*app, "durad").error(), app->string() + " is sevo, not durad");
    }
    EXPECT_FALSE(fs::exists(dir.path() / "mount")) << "the mount goes with its value";

    // Two bundles, or a marker-less folder only.
    make_bundle(src / "second", "0.1.82", dir.path() / "root");
    shell("tar --zstd -C '" + src.string() + "' -cf '" + (dir.path() / "two.tar.zst").string() + "' sevo second");
    fs::create_directories(src / "plain");
    shell("tar --zstd -C '" + src.string() + "' -cf '" + (dir.path() / "none.tar.zst").string() + "' plain");
    // Unpacking succeeds for both files; the count is judged later, in `app()`. Each `m` ends with
    // its round, which frees the mount path for the next one.
    for (const auto& [file, count] : std::vector<std::pair<std::string, int>>{{"two.tar.zst", 2}, {"none.tar.zst", 0}}) {
        auto m = lx::Mounted::attach(dir.path() / file, dir.path() / "mount");
        ASSERT_TRUE(m) << m.error();
        EXPECT_EQ(m->app().error(), "the package holds " + std::to_string(count) + " apps, not one");
    }

    // Hostile packages are refused; what a setuid bit asks is dropped.
    fs::create_directories(src / "evil");
    fs::create_symlink("../../etc/passwd", src / "evil" / "out");
    shell("tar --zstd -C '" + src.string() + "' -cf '" + (dir.path() / "link.tar.zst").string() + "' evil");
    // `-P` stops tar from stripping leading `..` parts, and the transform renames `plain` to
    // `../escaped`, a member name that climbs out of the target folder.
    shell("cd '" + src.string() + "' && tar --zstd -P -cf '" + (dir.path() / "dots.tar.zst").string() +
          "' --transform='s,^plain,../escaped,' plain");
    // A fifo is neither a regular file, a folder nor a link, and an archive that holds one is
    // refused as a whole.
    shell("mkfifo '" + (src / "fifo").string() + "' && tar --zstd -C '" + src.string() + "' -cf '" +
          (dir.path() / "fifo.tar.zst").string() + "' fifo");
    for (const char* bad : {"link.tar.zst", "dots.tar.zst", "fifo.tar.zst"}) {
        auto m = lx::Mounted::attach(dir.path() / bad, dir.path() / "mount");
        EXPECT_FALSE(m) << bad;
    }
    // Unpacked under `mount`, the member `../escaped` would land exactly here, next to it.
    EXPECT_FALSE(fs::exists(dir.path() / "escaped"));
    // No member keeps a set-id bit or a write right of the group or others.
    fs::permissions(src / "sevo" / "bin" / "sevo", fs::perms(04777));
    fs::permissions(src / "sevo" / "sevo.bundle", fs::perms(0666));
    fs::permissions(src / "sevo" / "bin", fs::perms(01777));
    tar_package(src / "sevo", dir.path() / "suid.tar.zst");
    auto m = lx::Mounted::attach(dir.path() / "suid.tar.zst", dir.path() / "mount");
    ASSERT_TRUE(m);
    // Expected modes follow from dropping the special bits and the write bits 022: 04777 becomes
    // 0755, 0666 becomes 0644 and the sticky folder's 01777 becomes 0755.
    struct Mode {
        const char* member;
        unsigned mode;
    } modes[] = {{"sevo/bin/sevo", 0755u}, {"sevo/sevo.bundle", 0644u}, {"sevo/bin", 0755u}};
    for (const Mode& c : modes) {
        struct stat st {};
        ASSERT_EQ(::stat((dir.path() / "mount" / c.member).c_str(), &st), 0) << c.member;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.member;
    }
}

TEST(PackageOps, PackSwapAndBundles) {
    test_peer::TempDir dir;
    make_bundle(dir.path() / "opt" / "sevo", "0.1.81", dir.path() / "root");
    ASSERT_TRUE(lx::pack(dir.path() / "opt" / "sevo", dir.path() / "0.1.81.tar.zst"));
    // Sorted because tar lists members in the order they were packed, which follows the folder's
    // own order and is not fixed.
    const std::string listed = shell("tar -tf '" + (dir.path() / "0.1.81.tar.zst").string() + "' | sort");
    EXPECT_EQ(listed, "sevo/\nsevo/bin/\nsevo/bin/sevo\nsevo/run\nsevo/sevo.bundle\n");

    // The bundle is the folder two levels above the program, `opt/sevo` for `opt/sevo/bin/sevo`. A
    // path through `lib` gives nothing, nor does a `bin` whose parent has no marker.
    EXPECT_EQ(lx::bundle_of(dir.path() / "opt" / "sevo" / "bin" / "sevo"), dir.path() / "opt" / "sevo");
    EXPECT_FALSE(lx::bundle_of(dir.path() / "opt" / "sevo" / "lib" / "sevo"));
    EXPECT_FALSE(lx::bundle_of(dir.path() / "bin" / "sevo")) << "no marker";

    make_bundle(dir.path() / "next" / "sevo", "0.1.82", dir.path() / "root");
    // With a bundle on both sides the two change places, so the old version is still at hand under
    // `next` afterwards. False means no error.
    EXPECT_FALSE(lx::swap(dir.path() / "next" / "sevo", dir.path() / "opt" / "sevo"));
    EXPECT_EQ(marker_version(dir.path() / "opt" / "sevo"), "0.1.82");
    EXPECT_EQ(marker_version(dir.path() / "next" / "sevo"), "0.1.81");
    // With nothing at the target, the bundle just ends up there. It is 0.1.81 by now, because the
    // first swap put that version under `next`.
    EXPECT_FALSE(lx::swap(dir.path() / "next" / "sevo", dir.path() / "fresh"));
    EXPECT_EQ(marker_version(dir.path() / "fresh"), "0.1.81");
}

TEST(PackageSteps, HooksAndTheMachinesPackage) {
    test_peer::TempDir dir;
    // An empty command counts as success, so a product without hooks needs no special case.
    ASSERT_TRUE(core_pack::package::hook({}, dir.path(), "1", "2"));
    // The old version comes before the new one here, the other way round from `apply`. The new
    // version is literally `{version}` to show that a value, once filled in, is not searched for
    // placeholders again.
    ASSERT_TRUE(core_pack::package::hook({{"/bin/sh", "-c", "printf '%s %s' {from} {version} > {state}/said"}}, dir.path(),
                                         "1.0", "{version}"));
    EXPECT_EQ(test_peer::read_file(dir.path() / "said"), "1.0 {version}");
    const auto failed =
        core_pack::package::hook({{"/bin/sh", "-c", "echo a >&2; echo b >&2; echo c >&2; exit 2"}}, dir.path(), "1", "2");
    ASSERT_FALSE(failed);
    // A hook's error is shorter than that of `run`: the program without its arguments, and just
    // the last line of its output, `c` out of three.
    EXPECT_EQ(failed.error(), "/bin/sh answered exit status: 2: c");

    const std::string mine = core_pack::install::machine_target();
    using F = core_pack::File;
    // The ending is matched without regard to case and the target must be this machine's or `any`.
    // `b.tar.zst` drops out by target, `notes.txt` by its ending although its target fits.
    EXPECT_EQ(core_pack::package::machine_files({F{"a.TAR.ZST", "", 0, mine}, F{"b.tar.zst", "", 0, "linux-riscv"},
                                                 F{"notes.txt", "", 0, "any"}, F{"c.tar.zst", "", 0, "any"}}),
              (std::vector<std::string>{"a.TAR.ZST", "c.tar.zst"}));
}

// The whole apply road on script bundles: a good update stands, a bad one
// goes back, an interrupted one is taken back first.
TEST(PackageSteps, UpdatesStandOrGoBack) {
    test_peer::TempDir dir;
    const fs::path root = dir.path() / "update";
    const fs::path app = dir.path() / "opt" / "sevo";
    make_bundle(app, "0.1.81", root);
    auto in = core_pack::install::install_for("sevo", "stable", {staged::kTestKey}, root, std::chrono::seconds(2),
                                              app / "bin");
    // The probe file given here is the one the bundle script writes, since `make_bundle` gets the
    // same `root`. With different folders every update would look unhealthy.
    core_pack::package::DesktopInstaller installer(app / "bin" / "sevo", root / "healthy", root / "mount", "sevo");
    const core_pack::package::PackageHooks hooks;

    // Builds, packs and stages one version for this machine. Each version has its own source
    // folder and can be staged once, as `make_bundle` cannot run twice in the same place.
    auto stage = [&](const std::string& version, bool healthy, const std::string& bad = "exit 1") {
        const fs::path src = dir.path() / ("src-" + version);
        make_bundle(src / "sevo", version, root, healthy, bad);
        tar_package(src / "sevo", dir.path() / ("sevo-" + version + ".tar.zst"));
        staged::stage(in.staging, version,
                      {{"sevo-" + version + ".tar.zst", test_peer::read_file(dir.path() / ("sevo-" + version + ".tar.zst")),
                        core_pack::install::machine_target()}});
    };

    stage("0.1.82", true);
    // A signing requirement that cannot be checked here refuses the release.
    core_pack::package::PackageHooks signed_hooks;
    signed_hooks.authenticode = "CN=Sevo";
    auto v = core_pack::package::apply(in, installer, signed_hooks, "0.1.82", "0.1.81");
    EXPECT_EQ(v.outcome, Outcome::Failed);
    // The reason names the copy under `incoming`, not the staged file: the signature step works on
    // what `check` has copied.
    EXPECT_EQ(v.reason, (in.state / "incoming" / "0.1.82" / "sevo-0.1.82.tar.zst").string() +
                            ": Authenticode is verified on Windows");
    EXPECT_EQ(marker_version(app), "0.1.81");

    v = core_pack::package::apply(in, installer, hooks, "0.1.82", "0.1.81");
    // `Failed` means the app was not changed, unlike `RolledBack`. The missing way back is noticed
    // before the swap, and no journal remains.
    EXPECT_EQ(v.outcome, Outcome::Failed);
    EXPECT_EQ(v.reason, "no package of 0.1.81 is kept to go back to");
    EXPECT_EQ(marker_version(app), "0.1.81") << "nothing installed without a way back";
    EXPECT_FALSE(fs::exists(in.state / "package-journal.json"));

    fs::create_directories(in.state / "packages");
    // Packing the installed app under its kept name supplies exactly what the refusal above asked
    // for, so the same call now goes through.
    ASSERT_TRUE(lx::pack(app, in.kept("0.1.81")));
    v = core_pack::package::apply(in, installer, hooks, "0.1.82", "0.1.81");
    EXPECT_EQ(v.outcome, Outcome::Done) << v.reason;
    EXPECT_EQ(v.from, "0.1.81");
    EXPECT_EQ(marker_version(app), "0.1.82");
    EXPECT_EQ(test_peer::read_file(in.state / "installed"), "0.1.82");
    EXPECT_FALSE(fs::exists(in.state / "package-journal.json"));
    EXPECT_TRUE(fs::exists(in.kept("0.1.82")));
    EXPECT_FALSE(fs::exists(app.parent_path() / ".sevo.next"));
    EXPECT_EQ(test_peer::read_file(in.state / "logs" / "msi-0.1.82.log").rfind("install ", 0), 0u);
    EXPECT_EQ(core_pack::install::last_verdict(in.state)->outcome, Outcome::Done);

    // A version whose probe does not say healthy, by failing, crashing or
    // hanging, is given the whole wait and then goes back; a hanging one is
    // ended by the going back.
    const fs::path hung = dir.path() / "hung.pid";
    struct Bad {
        const char* how;
        std::string version, probe;
    };
    in.wait = std::chrono::seconds(2);
    // The hanging probe writes its process id and then uses `exec`, so `sleep` keeps that id and
    // the check after the loop looks at the process that really hangs.
    for (const Bad& bad : {Bad{"fails", "0.1.83", "exit 1"}, Bad{"crashes", "0.1.84", "kill -SEGV $$"},
                           Bad{"hangs", "0.1.85", "echo $$ > '" + hung.string() + "'; exec sleep 600"}}) {
        SCOPED_TRACE(bad.how);
        stage(bad.version, false, bad.probe);
        const auto started = std::chrono::steady_clock::now();
        // 0.1.81 is passed as the installed version, yet the verdict says 0.1.82: the `installed`
        // file written by the good update takes precedence over the argument.
        v = core_pack::package::apply(in, installer, hooks, bad.version, "0.1.81");
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_GE(took, in.wait) << "went back before the wait ran out";
        // The probe file from the good 0.1.82 must not count for the new version, or the first bad
        // one would be taken as healthy.
        EXPECT_EQ(v.outcome, Outcome::RolledBack);
        EXPECT_EQ(v.from, "0.1.82");
        EXPECT_EQ(v.reason, "the new version did not come up healthy");
        EXPECT_EQ(marker_version(app), "0.1.82");
        EXPECT_EQ(test_peer::read_file(in.state / "installed"), "0.1.82");
        EXPECT_TRUE(fs::exists(in.state / "logs" / ("msi-" + bad.version + ".log")));
        // The log of going back carries the version returned to, not the one that failed, so all
        // three rounds share this name.
        EXPECT_TRUE(fs::exists(in.state / "logs" / "msi-0.1.82-back.log"));
    }
    // `atoi` gives 0 for an empty text, and `kill(0, 0)` would ask about the test's own process
    // group; hence the check before the call.
    const pid_t hanging = std::atoi(test_peer::read_file(hung).c_str());
    ASSERT_GT(hanging, 0) << "the hanging probe never ran";
    // Signal 0 sends nothing and just asks whether the process exists. A dead child that nobody
    // has waited for would still be found, so `ESRCH` also shows that it was reaped.
    EXPECT_TRUE(::kill(hanging, 0) != 0 && errno == ESRCH) << "the hanging probe outlives the going back";

    // A journal left behind: the half-done update goes back first, then the
    // asked one runs (and goes back again).
    ASSERT_FALSE(core_pack::install::write_journal({}, in.state, {"0.1.83", "0.1.82"}));
    v = core_pack::package::apply(in, installer, hooks, "0.1.83", "0.1.81");
    EXPECT_EQ(v.outcome, Outcome::RolledBack);
    EXPECT_EQ(marker_version(app), "0.1.82");
    EXPECT_FALSE(fs::exists(in.state / "package-journal.json"));
}

// The fields of the "the package was not kept" warnings, by name and text.
class KeptWarnings final : public core_telemetry::pipeline::Layer {
public:
    // The list is shared because the layer itself is moved into the pipeline, where the test can
    // no longer reach it.
    explicit KeptWarnings(std::shared_ptr<std::vector<std::pair<std::string, std::string>>> out)
        : out_(std::move(out)) {}
    void on_event(const core_telemetry::pipeline::Event& e) override {
        if (e.message != "the package was not kept")
            return;
        // Names and texts are copied into strings of their own, so they can be read after the
        // event is gone.
        for (const auto& f : e.fields)
            out_->emplace_back(std::string(f.name), std::string(f.value.text()));
    }

private:
    std::shared_ptr<std::vector<std::pair<std::string, std::string>>> out_;
};

TEST(PackageSteps, TheSwitchesOfTheProgram) {
    test_peer::TempDir dir;
    core_pack::desktop::Desktop d;
    d.product = "sevo";
    d.version = "0.1.82";
    d.folder = dir.path() / "update";
    // A switch counts when it is the first argument and matches in full. `--core-probe=1` and a
    // later `--core-probe` are left to the program, which then starts as usual.
    EXPECT_FALSE(d.run_if_asked({}));
    EXPECT_FALSE(d.run_if_asked({"--server", "x"}));
    EXPECT_FALSE(d.run_if_asked({"--core-probe=1"}));
    EXPECT_FALSE(d.run_if_asked({"x", "--core-probe"}));
    // Further arguments do not disturb the probe. It writes the running version to `healthy` and
    // creates the update folder on the way.
    EXPECT_EQ(d.run_if_asked({"--core-probe", "extra"}), 0);
    EXPECT_EQ(test_peer::read_file(d.folder / "healthy"), "0.1.82");

    // Three exit codes are told apart: 2 for wrong arguments, 1 for a step that failed, 0 for
    // success.
    EXPECT_EQ(d.run_if_asked({"--core-keep-package", "only-one"}), 2);
    {
        // The warning names the package argument as it was given.
        auto warnings = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
        std::vector<std::unique_ptr<core_telemetry::pipeline::Layer>> layers;
        layers.push_back(std::make_unique<KeptWarnings>(warnings));
        auto pipeline = std::make_shared<core_telemetry::pipeline::Pipeline>(
            std::make_shared<core_telemetry::filter::Reloadable>(
                std::move(core_telemetry::filter::Filter::parse("trace").value())),
            std::move(layers));
        // The pipeline must be in place before the switch runs, and it is the default just inside
        // these braces. The filter is set to `trace` so that it does not hold the warning back.
        core_telemetry::pipeline::ScopedDefault scope(pipeline);
        const std::string missing = (dir.path() / "missing").string();
        EXPECT_EQ(d.run_if_asked({"--core-keep-package", missing, "0.1.80"}), 1);
        EXPECT_NE(std::find(warnings->begin(), warnings->end(), std::pair{std::string("msi"), missing}),
                  warnings->end());
    }
    test_peer::write_file(dir.path() / "p.tar.zst", "package");
    EXPECT_EQ(d.run_if_asked({"--core-keep-package", (dir.path() / "p.tar.zst").string(), "0.1.80"}), 0);
    EXPECT_EQ(test_peer::read_file(d.folder / "state" / "packages" / "0.1.80.tar.zst"), "package");

    // The first call lacks the last word, `stay` or `relaunch`; the next two have it but give `/`
    // or nothing as the program's path. All are refused as wrong arguments.
    EXPECT_EQ(d.run_if_asked({"--core-apply-update", "0.1.83", "1", "/opt/sevo/bin/sevo"}), 2);
    EXPECT_EQ(d.run_if_asked({"--core-apply-update", "0.1.83", "1", "/", "stay"}), 2);
    EXPECT_EQ(d.run_if_asked({"--core-apply-update", "0.1.83", "1", "", "stay"}), 2);

    d.folder = dir.path() / "blocked";
    // A plain file where the folder should be makes creating it fail, so the probe has to answer 1
    // instead of claiming health.
    test_peer::write_file(d.folder, "a file where the folder goes");
    EXPECT_EQ(d.run_if_asked({"--core-probe"}), 1);
}

// The apply process waits for the client to go, then runs the steps; a
// version that is not staged fails with the check's reason and the client
// starts again with its own arguments.
TEST(PackageSteps, TheApplyProcessWaitsForTheClient) {
    test_peer::TempDir dir;
    const core_pack::desktop::Desktop d = desktop_in(dir.path());
    const fs::path app = dir.path() / "opt" / "sevo";
    make_bundle(app, "0.1.81", d.folder);
    // The relaunched client leaves its arguments where the test reads them.
    test_peer::write_file(app / "bin" / "sevo",
                          "#!/bin/sh\nprintf '%s|' \"$@\" > '" + (dir.path() / "relaunched").string() + "'\n");
    fs::permissions(app / "bin" / "sevo", fs::perms(0755));
    fs::create_directories(d.folder / "helper" / "sevo-update-old");

    // The child plays the client and lives for 0.6 s. It leaves through `_exit`, so the copied
    // test process runs no exit handlers and flushes no buffers a second time.
    const pid_t client = ::fork();
    if (client == 0) {
        ::usleep(600000);
        ::_exit(0);
    }
    // An ended child stays a zombie and keeps its process id until someone waits for it. Reaping
    // on a thread lets the id vanish while `apply_update` is still waiting for it.
    std::thread reaper([client] { ::waitpid(client, nullptr, 0); });
    const auto started = std::chrono::steady_clock::now();
    // The words after `--` are the client's own arguments. `x y` contains a space to show that it
    // arrives as one argument: the script puts `|` after each, giving `--server|x y|`.
    const int code = core_pack::desktop::apply_update(
        d, {"0.1.82", "+" + std::to_string(client), (app / "bin" / "sevo").string(), "relaunch", "--", "--server", "x y"});
    reaper.join();
    // The clock starts a little after the fork, so the bound is 500 ms and not the full 600 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_EQ(code, 1);
    const auto v = core_pack::install::last_verdict(d.folder / "state");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->outcome, Outcome::Failed);
    EXPECT_EQ(v->reason.rfind("the staged release has no manifest: ", 0), 0u) << v->reason;
    // This copy exists although the update failed at its check: keeping the installed version
    // comes before the steps and does not depend on them.
    EXPECT_TRUE(fs::exists(d.folder / "state" / "packages" / "0.1.81.tar.zst")) << "the installed app is kept";
    EXPECT_FALSE(fs::exists(d.folder / "helper" / "sevo-update-old")) << "older helper copies go";
    // The relaunched script makes its file before it writes it: wait for the
    // words, not for the file.
    for (int i = 0; i < 250 && test_peer::read_file(dir.path() / "relaunched") != "--server|x y|"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop above gives up after 250 rounds of 20 ms, about 5 s; this comparison turns running
    // out of time into a failure.
    EXPECT_EQ(test_peer::read_file(dir.path() / "relaunched"), "--server|x y|");
}

// The apply process keeps the copy it runs from (a program cannot be taken
// away under itself), so the next start of the app removes it: every helper
// copy goes once nothing runs from it, the one still running is waited for.
TEST(PackageSteps, HelperCopiesGoOnceNothingRunsFromThem) {
    test_peer::TempDir dir;
    const core_pack::desktop::Desktop d = desktop_in(dir.path());
    const fs::path helper = d.folder / "helper";
    EXPECT_EQ(d.remove_helper_copies(std::chrono::milliseconds(0)), 0u) << "no folder is nothing";
    // Copies come in two shapes, a folder that holds a whole bundle and a single file; both must
    // be found.
    fs::create_directories(helper / "sevo-update-20261230101010" / "sevo" / "bin");
    test_peer::write_file(helper / "sevo-update-20261229101010.exe", "an older copy");
    fs::copy_file("/bin/sleep", helper / "sevo-update-20261231101010.exe");
    const fs::path running = helper / "sevo-update-20261230101010" / "sevo" / "bin" / "sevo";
    fs::copy_file("/bin/sleep", running);
    fs::permissions(running, fs::perms(0755));

    // The copy a finished apply process ran from, and one still running.
    std::string arg0 = running.string(), arg1 = "1";
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    const pid_t apply = ::fork();
    if (apply == 0) {
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    ASSERT_GT(apply, 0);
    std::thread reaper([apply] { ::waitpid(apply, nullptr, 0); });
    // Until `execv` has happened, this link names the test program, and the copy would look
    // unused. The loop therefore waits for the link to change, at most 250 times 10 ms.
    // `weakly_canonical` resolves links in the temp path as the kernel does.
    const fs::path exe = fs::path("/proc") / std::to_string(apply) / "exe";
    for (int i = 0; i < 250; ++i) {
        std::error_code ec;
        if (fs::read_symlink(exe, ec) == fs::weakly_canonical(running))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // With no time to wait, the two single files go and the folder whose program still sleeps is
    // passed over.
    EXPECT_EQ(d.remove_helper_copies(std::chrono::milliseconds(0)), 2u);
    EXPECT_FALSE(fs::exists(helper / "sevo-update-20261229101010.exe"));
    EXPECT_FALSE(fs::exists(helper / "sevo-update-20261231101010.exe"));
    EXPECT_TRUE(fs::exists(running)) << "a copy still running stays";

    // A program that ends meanwhile stops the wait: the copy still running
    // stays for the next start.
    std::stop_source ending;
    const auto asked = std::chrono::steady_clock::now();
    // A value the call cannot return here, with one copy left, so the 0 below must come from the
    // thread.
    std::size_t removed_while_ending = 99;
    std::thread waiting([&] { removed_while_ending = d.remove_helper_copies(std::chrono::seconds(30), ending.get_token()); });
    // The stop may arrive before or during the wait, and both must end it. If it were ignored, the
    // call would outlast the one-second sleep, remove the copy and return 1.
    ending.request_stop();
    waiting.join();
    EXPECT_EQ(removed_while_ending, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    EXPECT_TRUE(fs::exists(running));

    // The 30 s are an upper limit: the wait ends soon after the sleeping program does, and the
    // copy it ran from is the one counted.
    EXPECT_EQ(d.remove_helper_copies(std::chrono::seconds(30)), 1u) << "waited for until it ended";
    reaper.join();
    EXPECT_TRUE(fs::is_empty(helper));
}

TEST(PackageSteps, ProbesAndTheHealthWait) {
    test_peer::TempDir dir;
    test_peer::Server server;
    // A 204 without a body is enough for health; `/missing` has no handler and must count as
    // unhealthy.
    server.on("GET", "/ok", [](const test_peer::Request&) { return test_peer::Response::text(204, ""); });
    auto in = core_pack::install::install_for("sevo", "stable", {}, dir.path(), std::chrono::milliseconds(300), {});
    in.pause = std::chrono::milliseconds(50);
    struct Case {
        std::string probe;
        bool healthy;
    };
    test_peer::write_file(dir.path() / "healthy", "0.1.82");
    // A `file:` probe asks whether the file exists. An empty path and a text that is no address
    // are plain unhealthy answers, not errors.
    for (const Case& c : std::vector<Case>{{"file:" + (dir.path() / "healthy").string(), true},
                                           {"file:" + (dir.path() / "nothing").string(), false},
                                           {"file:", false},
                                           {server.base_url() + "/ok", true},
                                           {server.base_url() + "/missing", false},
                                           {"not an address", false}}) {
        in.probe = c.probe;
        EXPECT_EQ(core_pack::install::probe(in), c.healthy) << c.probe;
    }
    in.probe = "file:" + (dir.path() / "later").string();
    // The file appears after 120 ms, inside the 300 ms wait. With a pause of 50 ms the first tries
    // fail and a later one finds it, so this passes only if the probe is repeated.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        test_peer::write_file(dir.path() / "later", "x");
    });
    EXPECT_TRUE(core_pack::install::wait_healthy(in));
    writer.join();
    in.probe = "file:" + (dir.path() / "never").string();
    EXPECT_FALSE(core_pack::install::wait_healthy(in));
}

// After a good update the working folder keeps what the steps keep (the
// packages of the new and the previous version, the bookkeeping, the logs)
// and no other copy of the package: neither the download nor the checked
// copy stays. Every folder is its user's alone, whatever the umask.
TEST(PackageSteps, AGoodUpdateLeavesOnlyWhatTheStepsKeepInPrivateFolders) {
    // Under 022 a folder made without an explicit mode would come out as 0755, so finding 0700
    // below proves that the mode is set on purpose. The umask belongs to the whole process and is
    // put back after the update.
    const mode_t umask_before = ::umask(022);
    test_peer::TempDir dir;
    core_pack::desktop::Desktop d = desktop_in(dir.path());
    d.wait = std::chrono::seconds(5);
    const fs::path app = dir.path() / "opt" / "sevo";
    make_bundle(app, "0.1.81", d.folder);
    const fs::path src = dir.path() / "src";
    make_bundle(src / "sevo", "0.1.82", d.folder);
    const fs::path package = dir.path() / "sevo-0.1.82.tar.zst";
    tar_package(src / "sevo", package);
    staged::stage(d.folder / "staging", "0.1.82",
                  {{"sevo-0.1.82.tar.zst", test_peer::read_file(package), core_pack::install::machine_target()}});
    ::chmod(d.folder.c_str(), 0755); // as an earlier version left it
    ::chmod((d.folder / "staging").c_str(), 0700); // as the check makes it

    // The empty second argument means there is no client to wait for, and `stay` that none is
    // started afterwards. No package of 0.1.81 is kept by hand here: `apply_update` packs the
    // installed app itself before the steps need it.
    EXPECT_EQ(core_pack::desktop::apply_update(d, {"0.1.82", "", (app / "bin" / "sevo").string(), "stay"}), 0);
    ::umask(umask_before);
    EXPECT_EQ(marker_version(app), "0.1.82");
    std::set<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(d.folder)) {
        const std::string rel = fs::relative(e.path(), d.folder).string();
        left.insert(rel);
        struct stat st {};
        // `lstat` looks at the entry itself, so a link to a folder would not be judged as a
        // folder.
        ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
        if (S_ISDIR(st.st_mode)) {
            EXPECT_EQ(st.st_mode & 07777, 0700u) << rel;
        }
    }
    // The iterator visits what is inside the folder but not the folder itself, which was set to
    // 0755 above and has to be tightened too.
    struct stat root {};
    ASSERT_EQ(::stat(d.folder.c_str(), &root), 0);
    EXPECT_EQ(root.st_mode & 07777, 0700u);
    // The comparison is exact, so a leftover fails the test as much as a missing file. `staging`
    // and `state/incoming` stay as empty folders, and no journal, mount or helper copy is listed.
    const std::set<std::string> kept = {"healthy",
                                        "staging",
                                        "state",
                                        "state/backups",
                                        "state/installed",
                                        "state/logs",
                                        "state/logs/msi-0.1.82.log",
                                        "state/packages",
                                        "state/packages/0.1.81.tar.zst",
                                        "state/packages/0.1.82.tar.zst",
                                        "state/verdict.json",
                                        "state/incoming"};
    EXPECT_EQ(left, kept);
}
