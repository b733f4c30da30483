/*
 * Drives `Install` on a release that the tests stage themselves in a temp folder. `check` copies
 * the manifest and this machine's package from staging to `state/incoming/<version>` and verifies
 * them, so the first test changes one input at a time and compares the exact error text. The
 * second test works on the state folder directly: it writes verdict, installed version, journal
 * and kept packages, then reads them back or damages them. The last one hashes a small file.
 */
#include "core_pack/install.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "staged.hpp"

namespace fs = std::filesystem;
namespace inst = core_pack::install;

namespace {

// `dir` has to stay declared before `in`: members are built in that order, and `in` is built from
// `dir.path()`.
struct Root {
    test_peer::TempDir dir{"sevo-update"};
    inst::Install in = inst::install_for("sevo", "stable", {staged::kTestKey}, dir.path(), std::chrono::seconds(60), {});
};

} // namespace

TEST(Install, CheckVerifiesTheCopiesItWillInstall) {
    Root r;
    const std::string mine = inst::machine_target();
    staged::stage(r.in.staging, "0.1.82",
                  {{"sevo-0.1.82.tar.zst", "package bytes", mine}, {"other.tar.zst", "x", "linux-riscv"}});
    const auto ok = r.in.check("0.1.82", "0.1.81");
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->manifest.version, "0.1.82");
    EXPECT_EQ(test_peer::names_in(r.in.state / "incoming" / "0.1.82"),
              (std::vector<std::string>{"release.json", "sevo-0.1.82.tar.zst"}));

    // A second check of the version starts from an empty incoming folder.
    test_peer::write_file(r.in.state / "incoming" / "0.1.82" / "stale", "x");
    ASSERT_TRUE(r.in.check("0.1.82", "0.1.81"));
    EXPECT_FALSE(fs::exists(r.in.state / "incoming" / "0.1.82" / "stale"));

    // Empty `packages` stages nothing, so the version name alone must cause the refusal. An empty
    // `manifest_version` leaves the manifest at `version`: the 0.2.0 over 0.2.0 case gets past
    // that comparison and fails on "not newer".
    struct Case {
        std::string version, installed;
        std::vector<staged::Package> packages;
        std::string manifest_version, extra;
        std::string error;
    };
    const std::string upper = staged::upper_sha("p");
    for (const Case& c : std::vector<Case>{
             {"../x", "0.1", {}, "", "", "../x is not a version"},
             {".hidden", "0.1", {}, "", "", ".hidden is not a version"},
             {"", "0.1", {}, "", "", " is not a version"},
             {"0.2.0", "0.1", {{"a", "p", mine}}, "0.2.1", "", "the staged manifest is for 0.2.1"},
             {"0.2.0", "0.2.0", {{"a", "p", mine}}, "", "", "0.2.0 is not newer than 0.2.0"},
             {"0.2.0", "0.1.0", {{"a", "p", mine}}, "", R"("min_version":"0.1.5",)",
              "version 0.1.0 cannot update straight to 0.2.0; 0.1.5 or newer first"},
             {"0.2.0", "0.1", {{"a", "p", "windows-x86_64"}}, "", "", "the release has no file for " + mine},
             {"0.2.0", "0.1", {{"a", "p", mine, upper}}, "", "", "a is not what the manifest pins"},
             {"0.2.0", "0.1", {{".a", "p", "any"}}, "", "", ".a is not a plain file name"},
         }) {
        // A fresh folder for each case, because several stage the same version 0.2.0 with
        // different content.
        Root each;
        if (!c.packages.empty())
            staged::stage(each.in.staging, c.version, c.packages, c.manifest_version, c.extra);
        const auto r2 = each.in.check(c.version, c.installed);
        ASSERT_FALSE(r2) << c.error;
        EXPECT_EQ(r2.error(), c.error);
        if (c.version.find('/') != std::string::npos) {
            EXPECT_FALSE(fs::exists(each.in.state)) << "nothing is touched before the name is checked";
        }
    }

    // A staged package changed after it was pinned.
    Root changed;
    // `right` and `wrong` are both five bytes long, so a comparison of sizes could not tell them
    // apart; the hash has to.
    staged::stage(changed.in.staging, "0.3", {{"p.tar.zst", "right", "any"}});
    test_peer::write_file(changed.in.staging / "0.3" / "p.tar.zst", "wrong");
    EXPECT_EQ(changed.in.check("0.3", "0.2").error(), "p.tar.zst is not what the manifest pins");

    Root none;
    // `rfind(text, 0) == 0` tests for a prefix, which leaves the rest of the message, the cause,
    // open.
    EXPECT_EQ(none.in.check("0.3", "0.2").error().rfind("the staged release has no manifest: ", 0), 0u);
    Root signed_by_other;
    staged::stage(signed_by_other.in.staging, "0.3", {{"p", "x", "any"}});
    // Staging signs with the key that `Root` trusts; replacing the list afterwards leaves a
    // well-formed release whose signer is not in it.
    signed_by_other.in.keys = {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"};
    EXPECT_EQ(signed_by_other.in.check("0.3", "0.2").error(), "the release is signed by a key this build does not trust");
}

TEST(Install, VerdictsInstalledAndKeptPackages) {
    Root r;
    // No state folder: the verdict is lost without an error.
    const auto lost = r.in.verdict("0.1.82", "0.1.81", core_pack::Outcome::Done, "");
    EXPECT_EQ(lost.at.size(), 24u);
    EXPECT_FALSE(inst::last_verdict(r.in.state));

    fs::create_directories(r.in.state);
    r.in.verdict("2.0", "1.9", core_pack::Outcome::RolledBack, "the new version did not come up healthy");
    const auto v = inst::last_verdict(r.in.state);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->outcome, core_pack::Outcome::RolledBack);
    EXPECT_EQ(v->reason, "the new version did not come up healthy");
    // Text after the first JSON object makes the whole verdict unreadable; the reader does not
    // settle for the valid part in front.
    test_peer::write_file(r.in.state / "verdict.json", test_peer::read_file(r.in.state / "verdict.json") + "{}");
    EXPECT_FALSE(inst::last_verdict(r.in.state));

    // The argument is the fallback when the `installed` file is missing or blank. Otherwise the
    // file wins, with its line end trimmed.
    EXPECT_EQ(r.in.installed("0.1.81"), "0.1.81");
    test_peer::write_file(r.in.state / "installed", "0.1.82\n");
    EXPECT_EQ(r.in.installed("0.1.81"), "0.1.82");
    test_peer::write_file(r.in.state / "installed", " \n");
    EXPECT_EQ(r.in.installed("0.1.81"), "0.1.81");

    // These calls return an error code, so false means success.
    EXPECT_FALSE(inst::write_journal(std::error_code(), r.in.state, {"0.1.82", "0.1.81"}));
    EXPECT_EQ(test_peer::read_file(r.in.state / "package-journal.json"), R"({"version":"0.1.82","from":"0.1.81"})");
    const auto refused = std::make_error_code(std::errc::permission_denied);
    // The first argument is the result of an earlier step: an error there comes back unchanged and
    // nothing is written.
    EXPECT_EQ(inst::write_journal(refused, r.in.state / "elsewhere", {"a", "b"}), refused);
    EXPECT_FALSE(fs::exists(r.in.state / "elsewhere"));

    const auto package = r.dir.file("bundle.tar.zst", "old bundle");
    EXPECT_FALSE(r.in.keep(package, "2.4.1"));
    EXPECT_EQ(test_peer::read_file(r.in.kept("2.4.1")), "old bundle");
    for (const char* name : {"2.4.0.tar.zst", "2.3.9.tar.zst", "notes.txt", "2.4.1.tmp", "2.3.9.tmp"})
        test_peer::write_file(r.in.state / "packages" / name, "x");
    // Files go unless their name belongs to a listed version: `2.3.9.tar.zst`, `2.3.9.tmp` and the
    // unrelated `notes.txt` are removed, while `2.4.1.tmp` stays with 2.4.1.
    r.in.prune({"2.4.1", "2.4.0"});
    EXPECT_EQ(test_peer::names_in(r.in.state / "packages"),
              (std::vector<std::string>{"2.4.0.tar.zst", "2.4.1.tar.zst", "2.4.1.tmp"}));
    EXPECT_TRUE(r.in.keep(package, ""));
}

TEST(Install, HashingAFile) {
    test_peer::TempDir dir;
    const auto h = inst::hash_file(dir.file("f", "abc"));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->size, 3u);
    EXPECT_EQ(h->sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_FALSE(inst::hash_file(dir.path() / "missing"));
}
