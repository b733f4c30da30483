#include "core_pack/update.hpp"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "core_pack/install.hpp"
#include "staged.hpp"
#include "test_peer/server.hpp"

namespace fs = std::filesystem;
namespace up = core_pack::update;
using Kind = up::UpdateError::Kind;

TEST(UpdateAddresses, WhichFeedsAndFilesAreUsed) {
    for (const char* yes : {"https://example.org/x", "https://8.8.8.8", "http://192.168.1.20:8080/u", "http://10.0.0.5",
                            "http://127.0.0.1", "http://169.254.3.4/", "http://172.31.255.255", "http://[fd12::1]:8443/u",
                            "http://[::1]", "http://[fe80::1]/"})
        EXPECT_TRUE(up::reachable(yes)) << yes;
    for (const char* no : {"HTTPS://example.org", "ftp://10.0.0.1", "http://172.32.0.1", "http://8.8.4.4",
                           "http://[2001:db8::1]/", "http://localhost:8080", "http://", "http://user@10.0.0.1/",
                           "http://10.0.0", "http://[fd12::1"})
        EXPECT_FALSE(up::reachable(no)) << no;

    EXPECT_EQ(up::authority("https://User@Example.ORG:8443/a"), "user@example.org:8443");
    EXPECT_FALSE(up::authority("example.org/a"));
    EXPECT_TRUE(up::same_host("https://EXAMPLE.org/u/1/a", "https://example.org/u/stable.json"));
    EXPECT_FALSE(up::same_host("https://example.org:443/u/1/a", "https://example.org/u/stable.json"));
    EXPECT_FALSE(up::same_host("http://10.0.0.1/u/1/a", "https://10.0.0.1/u/stable.json"));
    EXPECT_FALSE(up::same_host("http://example.org/u/1/a", "http://example.org/u/stable.json"));
}

namespace {

// The server's update feed and release files, with cues.
struct Feed {
    test_peer::Server server;
    test_peer::TempDir dir{"sevo-update"};
    std::mutex mu;
    std::map<std::string, test_peer::Response> answers; // by path

    Feed() {
        server.otherwise([this](const test_peer::Request& r) {
            std::lock_guard lock(mu);
            const auto it = answers.find(r.path);
            return it == answers.end() ? test_peer::Response::text(404, "nic") : it->second;
        });
    }
    void answer(const std::string& path, test_peer::Response r) {
        std::lock_guard lock(mu);
        answers[path] = std::move(r);
    }
    // The feed names the release; its packages lie beside it.
    void release(const std::string& version, const std::vector<staged::Package>& packages, const std::string& extra = {}) {
        answer("/updates/windows/stable.json",
               test_peer::Response::json(200, staged::signed_text(staged::manifest_json(version, packages, extra))));
        for (const auto& p : packages)
            answer("/updates/windows/" + version + "/" + p.name, test_peer::Response::text(200, p.bytes));
    }
    core_pack::desktop::Desktop desktop(std::string running = "0.1.81") {
        auto d = core_pack::desktop::Desktop::for_server("sevo", server.base_url() + "//", staged::kTestKey, running);
        d.folder = dir.path();
        return d;
    }
    std::size_t file_requests() {
        std::size_t n = 0;
        for (const auto& r : server.requests())
            n += r.path.find(".json") == std::string::npos;
        return n;
    }
    fs::path staging() const { return dir.path() / "staging"; }
};

const std::string kMine = core_pack::install::machine_target();

} // namespace

TEST(UpdateCheck, AReleaseComesDownIsStagedAndReady) {
    Feed f;
    f.release("0.1.82", {{"sevo-0.1.82.tar.zst", std::string(100000, 'p'), kMine},
                         {"data.tar.zst", "", "any"},
                         {"other.tar.zst", "x", "linux-riscv"}});
    const auto d = f.desktop();
    EXPECT_EQ(d.feed, f.server.base_url() + "/updates/windows/stable.json");
    fs::create_directories(f.staging() / "0.1.80");
    const auto r = up::fetch_release(d);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, "0.1.82");
    EXPECT_EQ(test_peer::names_in(f.staging()), std::vector<std::string>{"0.1.82"}) << "other versions pruned";
    EXPECT_EQ(test_peer::names_in(f.staging() / "0.1.82"),
              (std::vector<std::string>{"data.tar.zst", "release.json", "sevo-0.1.82.tar.zst"}));
    EXPECT_EQ(test_peer::read_file(f.staging() / "0.1.82" / "sevo-0.1.82.tar.zst"), std::string(100000, 'p'));
    // The folders hold what only their user should read, those made earlier
    // with looser rights too.
    for (const fs::path& p : {d.folder, f.staging(), f.staging() / "0.1.82"})
        EXPECT_EQ(fs::status(p).permissions(), fs::perms::owner_all) << p;
    EXPECT_EQ(f.file_requests(), 2u);
    EXPECT_EQ(d.ready(), "0.1.82");
    for (const auto& rq : f.server.requests())
        EXPECT_EQ(rq.method, "GET");

    // Staged and ready: the next check fetches no file again.
    f.server.clear_requests();
    ASSERT_EQ(*up::fetch_release(d), "0.1.82");
    EXPECT_EQ(f.file_requests(), 0u);

    // A staged package cut short is no longer ready; an expired release neither.
    test_peer::write_file(f.staging() / "0.1.82" / "sevo-0.1.82.tar.zst", "p");
    EXPECT_FALSE(d.ready());

    // The version whose install did not stand is not offered again.
    fs::create_directories(d.folder / "state");
    test_peer::write_file(d.folder / "state" / "verdict.json",
                          R"({"version":"0.1.82","from":"0.1.81","outcome":"rolled_back","reason":"r","at":"t"})");
    f.server.clear_requests();
    EXPECT_EQ(*up::fetch_release(d), std::nullopt);
    EXPECT_TRUE(test_peer::names_in(f.staging()).empty());
    EXPECT_EQ(f.file_requests(), 0u);

    // Nothing newer: staging is emptied.
    fs::remove(d.folder / "state" / "verdict.json");
    fs::create_directories(f.staging() / "0.1.79");
    EXPECT_EQ(*up::fetch_release(f.desktop("0.1.82")), std::nullopt);
    EXPECT_TRUE(test_peer::names_in(f.staging()).empty());
}

TEST(UpdateCheck, FeedFailuresAndTheirTexts) {
    Feed f;
    auto d = f.desktop();
    struct Case {
        const char* what;
        std::function<void()> set;
        Kind kind;
        std::string text;
    };
    const std::string big(up::kFeedLimit + 1, ' ');
    for (const Case& c : std::vector<Case>{
             {"no feed", [] {}, Kind::Transfer, "the release did not come down: the server answered 404"},
             {"a redirect", [&] { f.answer("/updates/windows/stable.json", test_peer::Response::redirect(302, "https://elsewhere.example/x.json")); },
              Kind::Transfer,
              "the release did not come down: the server redirected the request to https://elsewhere.example/x.json, which is not followed"},
             {"over a mebibyte", [&] { f.answer("/updates/windows/stable.json", test_peer::Response::json(200, big)); },
              Kind::Mismatch, "the release is not what the manifest promised: more than 1048576 bytes"},
             {"a second value", [&] { f.answer("/updates/windows/stable.json", test_peer::Response::json(200, "{} {}")); },
              Kind::Trust, "the release is not trusted: the manifest is unreadable: "},
             {"min version", [&] { f.release("0.2.0", {{"a", "p", kMine}}, R"("min_version":"0.1.90",)"); },
              Kind::Trust, "the release is not trusted: version 0.1.81 cannot update straight to 0.2.0; 0.1.90 or newer first"},
         }) {
        c.set();
        const auto r = up::fetch_release(d);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().kind, c.kind) << c.what;
        EXPECT_EQ(r.error().text().substr(0, c.text.size()), c.text) << c.what;
    }
    EXPECT_FALSE(fs::exists(f.staging())) << "nothing written before the release is trusted";

    // A feed of exactly the limit is read (and then verified).
    std::string exact = staged::signed_text(staged::manifest_json("0.1.82", {{"a", "p", kMine}}));
    exact.append(up::kFeedLimit - exact.size(), ' ');
    f.answer("/updates/windows/stable.json", test_peer::Response::json(200, exact));
    f.answer("/updates/windows/0.1.82/a", test_peer::Response::text(200, "p"));
    const auto read = up::fetch_release(d);
    ASSERT_TRUE(read) << read.error().text();

    f.server.clear_requests();
    d.keys.clear();
    EXPECT_EQ(*up::fetch_release(d), std::nullopt);
    EXPECT_TRUE(f.server.requests().empty()) << "no keys, no request";
    d = f.desktop();
    d.feed = "http://localhost:" + std::to_string(f.server.port()) + "/updates/windows/stable.json";
    EXPECT_EQ(up::fetch_release(d).error().text(),
              "the release is not trusted: the feed is neither https nor on a private address");
    EXPECT_TRUE(f.server.requests().empty());
}

TEST(UpdateCheck, FilesStopAtTheirPinsAndNothingPartlyStays) {
    struct Case {
        const char* what;
        std::vector<staged::Package> packages;
        std::function<void(Feed&)> serve; // after the release is served as pinned
        Kind kind;
        std::string message;
        std::vector<std::string> left; // in the version folder
    };
    const std::string upper = staged::upper_sha("p");
    for (const Case& c : std::vector<Case>{
             {"a byte too many", {{"a", "pp", kMine}},
              [](Feed& f) { f.answer("/updates/windows/0.1.82/a", test_peer::Response::text(200, "ppp")); },
              Kind::Mismatch, "a is longer than pinned", {}},
             {"a byte short", {{"a", "pp", kMine}},
              [](Feed& f) { f.answer("/updates/windows/0.1.82/a", test_peer::Response::text(200, "p")); },
              Kind::Mismatch, "a does not match the manifest", {}},
             {"another hash", {{"a", "p", kMine, upper}}, [](Feed&) {}, Kind::Mismatch, "a does not match the manifest", {}},
             {"the second of two fails", {{"a", "p", kMine}, {"b", "q", "any"}},
              [](Feed& f) { f.answer("/updates/windows/0.1.82/b", test_peer::Response::text(500, "")); },
              Kind::Transfer, "b: the server answered 500", {"a"}},
             {"a name that is a path", {{"../x", "p", kMine}}, [](Feed&) {}, Kind::Trust, "../x is not a plain file name", {}},
             {"a hidden name", {{".a", "p", "any"}}, [](Feed&) {}, Kind::Trust, ".a is not a plain file name", {}},
             {"the body breaks off", {{"a", std::string(4000, 'p'), kMine}},
              [](Feed& f) {
                  auto r = test_peer::Response::text(200, std::string(4000, 'p'));
                  r.mode = test_peer::Response::Mode::CloseMidBody;
                  f.answer("/updates/windows/0.1.82/a", r);
              },
              Kind::Transfer, "a: ", {"a.part"}},
         }) {
        Feed f;
        f.release("0.1.82", c.packages);
        c.serve(f);
        fs::create_directories(f.staging() / "0.1.82");
        test_peer::write_file(f.staging() / "0.1.82" / "old", "from an earlier attempt");
        const auto r = up::fetch_release(f.desktop());
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().kind, c.kind) << c.what;
        EXPECT_EQ(r.error().message.substr(0, c.message.size()), c.message) << c.what << ": " << r.error().message;
        EXPECT_EQ(test_peer::names_in(f.staging() / "0.1.82"), c.left) << c.what;
    }

    Feed none;
    none.release("0.1.82", {{"a", "p", "windows-x86_64"}});
    fs::create_directories(none.staging() / "0.1.80");
    const auto r = up::fetch_release(none.desktop());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "the release has no file for " + kMine);
    EXPECT_EQ(test_peer::names_in(none.staging()), std::vector<std::string>{"0.1.80"})
        << "no version folder, and a failed download prunes nothing";
}

TEST(UpdateStaging, ReadyFailedAndPruned) {
    test_peer::TempDir dir;
    core_pack::desktop::Desktop d = core_pack::desktop::Desktop::for_server("sevo", "https://h", " , " + staged::kTestKey + " ,", "0.1.81");
    EXPECT_EQ(d.keys, std::vector<std::string>{staged::kTestKey});
    d.folder = dir.path();
    EXPECT_FALSE(d.ready());
    staged::stage(d.folder / "staging", "0.1.82", {{"a", "p", kMine}});
    staged::stage(d.folder / "staging", "0.1.90", {{"a", "p", "any"}});
    staged::stage(d.folder / "staging", "0.1.95", {{"a", "p", kMine}}, "0.1.95", R"("min_version":"0.1.85",)");
    EXPECT_EQ(d.ready(), "0.1.90") << "the newest that applies";
    d.channel = "preview";
    EXPECT_FALSE(d.ready());
    d.channel = "stable";

    fs::create_directories(d.folder / "state");
    test_peer::write_file(d.folder / "state" / "verdict.json",
                          R"({"version":"0.1.90","from":"0.1.81","outcome":"failed","reason":"r","at":"t"})");
    EXPECT_TRUE(d.failed("0.1.90"));
    EXPECT_FALSE(d.failed("0.1.90.0"));
    EXPECT_EQ(d.ready(), "0.1.82");
    test_peer::write_file(d.folder / "state" / "verdict.json",
                          R"({"version":"0.1.90","from":"0.1.81","outcome":"done","reason":"","at":"t"})");
    EXPECT_FALSE(d.failed("0.1.90"));

    d.prune_staging("0.1.82");
    EXPECT_EQ(test_peer::names_in(d.folder / "staging"), std::vector<std::string>{"0.1.82"});
    d.prune_staging("");
    EXPECT_TRUE(test_peer::names_in(d.folder / "staging").empty());
}
