// These tests talk to a real Secret Service: CTest runs this binary inside
// scripts/with-keyring, a private D-Bus session with an unlocked keyring.
#include "core_base/credentials.hpp"
#include "core_base/env.hpp"
#include "core_base/store.hpp"
#include "core_base/time.hpp"
#include "test_peer/support.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <re2/re2.h>
#include <unistd.h>

namespace cred = core_base::credentials;
using cred::Bytes;
using Kind = cred::Error::Kind;

namespace {

Bytes bytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// A fresh namespace per test keeps the tests independent of each other.
std::string test_ns() {
    // Gives a name such as sevo-test-Credentials-RemoveIsIdempotent. GoogleTest has a current test
    // only while one runs, so this must be called from inside a test body.
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    return std::string("sevo-test-") + info->test_suite_name() + "-" + info->name();
}

// A store failure is recorded here and then comes back as nullopt, the same as an absent item. A
// caller expecting nullopt therefore still fails its test when the store cannot be reached.
std::optional<Bytes> must_get(std::string_view ns, std::string_view key) {
    auto r = cred::get(ns, key);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text())
                        << " (run this binary through scripts/with-keyring)";
    return r.ok() ? *r : std::nullopt;
}

// ASSERT_TRUE leaves only this helper: the calling test is marked failed but goes on with its next
// line.
void must_put(std::string_view ns, std::string_view key, const Bytes &secret) {
    auto r = cred::put(ns, key, secret);
    ASSERT_TRUE(r.ok()) << r.error().text() << " (run this binary through scripts/with-keyring)";
}

using test_peer::TempDir;

} // namespace

TEST(Credentials, ErrorTexts) {
    EXPECT_EQ(cred::Error::unavailable().text(), "this system keeps no credentials for programs");
    EXPECT_EQ(cred::Error::too_large().text(), "a credential holds at most 2560 bytes");
    EXPECT_EQ(cred::Error::refused("no").text(), "the credential store refused: no");
}

TEST(Credentials, WritesReadsAndReplaces) {
    const auto ns = test_ns();
    EXPECT_EQ(must_get(ns, "never-written"), std::nullopt);

    // Zero bytes at both ends, a line feed and bytes that are not UTF-8 show a store that would
    // stop at a terminator or treat the secret as text.
    Bytes binary = {0x00, 0xFF, 0x0A, 0x80, 0x00};
    // Exactly MAX_SECRET bytes must still be accepted; the next test tries one more.
    Bytes limit(cred::MAX_SECRET, 0x5A);
    struct Case {
        const char *key;
        std::vector<Bytes> writes; // the last one is what stays
    } cases[] = {
        {"ticket", {bytes("first\n")}},
        {"overwritten", {bytes("first"), bytes("second")}},
        {"shrunk to nothing", {bytes("something"), {}}},
        {"empty", {{}}},
        {"binary", {binary}},
        {"at the limit", {limit}},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        for (const auto &w : c.writes)
            must_put(ns, c.key, w);
        auto got = must_get(ns, c.key);
        // An empty secret counts as an item: it must come back as a value of no bytes, not as
        // nullopt.
        ASSERT_TRUE(got.has_value()) << c.key;
        EXPECT_EQ(*got, c.writes.back()) << c.key;
    }
}

TEST(Credentials, TooLargeLeavesTheItemAlone) {
    const auto ns = test_ns();
    must_put(ns, "k", bytes("kept"));
    // One byte over the limit. The refusal must come before the old item is touched, which the
    // last read of this test confirms.
    auto r = cred::put(ns, "k", Bytes(cred::MAX_SECRET + 1, 1));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), cred::Error::too_large());
    EXPECT_EQ(r.error().text(), "a credential holds at most 2560 bytes");
    EXPECT_EQ(must_get(ns, "k"), bytes("kept"));
}

// An item is found by the joined text of namespace and key. The colon between them is not escaped,
// so different pairs can name one item: namespace "n:a" with key "b" and namespace "n" with key
// "a:b" both give "n:a:b".
TEST(Credentials, ServiceTextAddressesTheItem) {
    EXPECT_EQ(cred::service("sevo", "a:b"), "sevo:a:b");
    EXPECT_EQ(cred::service("", ""), ":");

    const auto ns = test_ns();
    must_put(ns + ":a", "b", bytes("one item"));
    EXPECT_EQ(must_get(ns, "a:b"), bytes("one item"));
    // Other namespaces and keys are other items.
    EXPECT_EQ(must_get(ns + "-other", "a:b"), std::nullopt);
    // The item's text only begins with this one; a lookup must match the whole text.
    EXPECT_EQ(must_get(ns, "a"), std::nullopt);
    // Empty parts are used unchanged.
    must_put(ns + ":x", "", bytes("empty key"));
    EXPECT_EQ(must_get(ns, "x:"), bytes("empty key"));

    // Removing through one spelling of the pair must remove what was written through the other.
    ASSERT_TRUE(cred::remove(ns, "a:b").ok());
    EXPECT_EQ(must_get(ns + ":a", "b"), std::nullopt);
}

TEST(Credentials, RemoveIsIdempotent) {
    const auto ns = test_ns();
    // Success means the item is absent afterwards, not that there was one to delete, so a caller
    // may repeat a removal.
    EXPECT_TRUE(cred::remove(ns, "never-written").ok());
    must_put(ns, "k", bytes("x"));
    must_put(ns, "other", bytes("y"));
    EXPECT_TRUE(cred::remove(ns, "k").ok());
    EXPECT_EQ(must_get(ns, "k"), std::nullopt);
    EXPECT_TRUE(cred::remove(ns, "k").ok());
    EXPECT_EQ(must_get(ns, "other"), bytes("y"));
}

TEST(Credentials, RefusesNamesThatAreNotText) {
    // The byte 0xFF occurs nowhere in valid UTF-8, so this key is refused although the secret
    // itself is fine.
    auto r = cred::put(test_ns(), "\xFF", bytes("x"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, Kind::Refused);
}

TEST(CredentialsAdopt, MovesTheFileIntoTheStore) {
    const auto ns = test_ns();
    TempDir dir;
    auto path = dir.file("vstupenka-1.txt", "ticket\r\n");
    auto r = cred::adopt_file(ns, "ticket", path);
    ASSERT_TRUE(r.ok()) << r.error().text();
    // The result has two levels: ok says nothing failed, and the value inside says whether a file
    // was moved.
    EXPECT_TRUE(*r);
    EXPECT_EQ(must_get(ns, "ticket"), bytes("ticket\r\n")); // nothing trimmed
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(CredentialsAdopt, MissingFileIsNoMove) {
    const auto ns = test_ns();
    TempDir dir;
    // A missing file is an ordinary outcome, ok with false, so a caller can try the adoption
    // without first checking for the file.
    auto r = cred::adopt_file(ns, "ticket", dir.path() / "absent.txt");
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_FALSE(*r);
    EXPECT_EQ(must_get(ns, "ticket"), std::nullopt);
}

// A failure before the secret is stored must leave both sides as they were: the path still exists
// and the store has no item. The 3000 bytes pass the limit of 2560, and the folder stands for a
// path that cannot be read as a file.
TEST(CredentialsAdopt, FailuresKeepTheFile) {
    const auto ns = test_ns();
    TempDir dir;
    struct Case {
        const char *name;
        std::filesystem::path path;
        Kind kind;
    } cases[] = {
        {"too large", dir.file("big.txt", std::string(3000, 'x')), Kind::TooLarge},
        {"a folder", dir.path(), Kind::Refused},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto r = cred::adopt_file(ns, "ticket", c.path);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().kind, c.kind) << c.name;
        EXPECT_TRUE(std::filesystem::exists(c.path)) << c.name;
        EXPECT_EQ(must_get(ns, "ticket"), std::nullopt) << c.name;
    }
}

// The secret is stored before the file is deleted, so a refused deletion leaves it in both places
// and is reported as an error. An error from adopt_file therefore does not prove that the store is
// unchanged.
TEST(CredentialsAdopt, UndeletableFileIsStoredAndReported) {
    const auto ns = test_ns();
    TempDir dir;
    auto real = dir.file("ticket.txt", "kept\n");
    // The open descriptor's name under /proc reads the file, but the system
    // refuses to delete it, even for root.
    int fd = ::open(real.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    // The descriptor must stay open until this returns, since its name under /proc ends with it.
    auto r = cred::adopt_file(ns, "ticket", path);
    ::close(fd);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, Kind::Refused);
    // rfind with position 0 tests for a prefix. The words after it come from the system and are
    // left open.
    EXPECT_EQ(r.error().reason.rfind(path + " was kept but not deleted: ", 0), 0u)
        << r.error().reason;
    EXPECT_EQ(must_get(ns, "ticket"), bytes("kept\n"));
}

// Without a session bus there is no store: every operation says so, and none
// falls back to keeping the secret elsewhere. GLib keeps one bus connection
// per process, so this runs in a fresh child process.
TEST(CredentialsDeathTest, UnavailableWithoutSecretService) {
    // In this style the child starts the program anew and runs this test from its beginning up to
    // the death check. A plain fork would instead inherit a bus connection made by an earlier
    // test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    auto path = dir.file("ticket.txt", "secret");
    const auto bus = dir.path() / "bus";
    const char* real = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // The address is copied before check changes the variable, because the pointer from getenv
    // need not stay valid after that.
    const std::string real_bus = real ? real : "";
    // Runs in the child only. Expectations failing there would not reach the parent, so the
    // outcome is gathered in one flag and told through the text on stderr; the exit code is 0
    // either way.
    auto check = [&] {
        core_base::env::set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sevo-test-bus");
        auto unavailable = [](const cred::Error &e) { return e == cred::Error::unavailable(); };
        auto g = cred::get("sevo", "k");
        auto p = cred::put("sevo", "k", bytes("x"));
        auto d = cred::remove("sevo", "k");
        auto a = cred::adopt_file("sevo", "k", path);
        bool all = !g.ok() && unavailable(g.error()) && !p.ok() && unavailable(p.error()) &&
                   !d.ok() && unavailable(d.error()) && !a.ok() && unavailable(a.error());
        // Nothing of the failure is kept: once a bus answers at that same
        // address, the next call reaches the store at once.
        const std::string prefix = "unix:path=";
        // This part needs a bus address that begins with a socket path; with another form it is
        // skipped and the four failures above decide alone.
        if (all && real_bus.rfind(prefix, 0) == 0) {
            // The path ends at the first comma: in "unix:path=/tmp/b,guid=1" the comma is at 16
            // and the prefix is 10 long, which leaves the 6 characters "/tmp/b". Without a comma
            // the length comes out huge and substr stops at the end of the text.
            const std::string socket = real_bus.substr(prefix.size(), real_bus.find(',') - prefix.size());
            core_base::env::set("DBUS_SESSION_BUS_ADDRESS", (prefix + bus.string()).c_str());
            // The link does not exist yet, so this call must fail. The link is then made at that
            // same address, and only a fresh attempt to connect can make the following call
            // succeed.
            auto before = cred::get("sevo", "k");
            std::filesystem::create_symlink(socket, bus);
            auto again = cred::get("sevo", "k");
            all = !before.ok() && unavailable(before.error()) && again.ok();
        }
        std::fprintf(stderr, all ? "all unavailable" : "some operation did not fail");
        std::exit(0);
    };
    EXPECT_EXIT(check(), testing::ExitedWithCode(0), "all unavailable");
    EXPECT_TRUE(std::filesystem::exists(path));
    // A too-large secret is refused before any store is asked.
    EXPECT_EXIT(
        {
            core_base::env::set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sevo-test-bus");
            auto p = cred::put("sevo", "k", Bytes(cred::MAX_SECRET + 1));
            std::fprintf(stderr, "%s", p.ok() ? "stored" : p.error().text().c_str());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "at most 2560 bytes");
}

TEST(Store, NowIsUtcWithMilliseconds) {
    using core_base::time::Clock;
    using namespace std::chrono;
    // The text keeps whole milliseconds, so the lower bound is cut to them as well. Otherwise a
    // start at 12.3456 s would lie after its own text, 12.345.
    auto before = time_point_cast<milliseconds>(Clock::now());
    std::string now = core_base::store::now();
    auto after = Clock::now();
    EXPECT_TRUE(re2::RE2::FullMatch(now, R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)"))
        << now;
    auto parsed = core_base::time::parse_rfc3339(now);
    ASSERT_TRUE(parsed.has_value()) << now;
    EXPECT_GE(*parsed, before);
    EXPECT_LE(*parsed, after);
}
