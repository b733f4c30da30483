#include "core_pack/records.hpp"

#include <gtest/gtest.h>

#include "core_base/time.hpp"
#include "test_peer/support.hpp"

namespace {

const std::string kTestKey = "430f97b26ae5e2df233f71f8385a75d5bee103f389332db261fac197cf1db379";

std::string manifest_text(std::string_view extra = "") {
    return std::string(R"({"product":"sevo","version":"0.1.82","channel":"stable",)"
                       R"("published_at":"2026-12-01T10:00:00Z","expires_at":"2099-01-01T00:00:00Z",)"
                       R"("files":[{"name":"sevo-0.1.82.tar.zst","sha256":"ab","size":3,"target":"any"}])") +
           std::string(extra) + "}";
}

std::string release_text(std::string_view manifest) {
    return R"({"manifest":)" + std::string(manifest) + R"(,"key_id":"0123456789abcdef","signature":"00"})";
}

} // namespace

TEST(Records, ReleasesReadByTheRules) {
    struct Case {
        std::string text;
        const char* error; // empty: reads
    };
    for (const Case& c : std::vector<Case>{
             {release_text(manifest_text()), ""},
             {release_text(manifest_text()) + "\n", ""},
             {release_text(manifest_text(R"(,"notes":"")")), ""},
             {release_text(manifest_text(R"(,"notes":null)")), "invalid type: null"},
             {release_text(manifest_text(R"(,"min_version":null,"later":{"x":[1]})")), ""},
             {release_text(manifest_text(R"(,"channel":"beta")")), "duplicate field `channel`"},
             {release_text(manifest_text()) + "{}", "trailing characters"},
             {"", "EOF while parsing a value"},
             {R"({"manifest":)" + manifest_text() + R"(,"key_id":"a"})", "missing field `signature`"},
         }) {
        const auto r = core_pack::read_release(c.text);
        if (!*c.error) {
            EXPECT_TRUE(r) << c.text << ": " << (r ? "" : r.error());
        } else {
            ASSERT_FALSE(r) << c.text;
            EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
            EXPECT_NE(r.error().find(" at line "), std::string::npos) << r.error();
        }
    }
    const auto nulled = core_pack::read_release(release_text(manifest_text(R"(,"min_version":null)")));
    EXPECT_FALSE(nulled->manifest.min_version);
    const auto empty = core_pack::read_release(release_text(manifest_text(R"(,"min_version":"")")));
    EXPECT_EQ(empty->manifest.min_version, "");

    for (const char* size : {"12.0", "1e3", "-1", "\"3\""}) {
        std::string text = release_text(manifest_text());
        text.replace(text.find("\"size\":3"), 8, std::string("\"size\":") + size);
        EXPECT_FALSE(core_pack::read_release(text)) << size;
    }
    // The array form, with its eighth value left out.
    const auto positional = core_pack::read_release(
        R"([["sevo","1","stable","p","e",null,[]],"0123456789abcdef","00"])");
    ASSERT_TRUE(positional) << positional.error();
    EXPECT_EQ(positional->manifest.version, "1");
    EXPECT_TRUE(positional->manifest.notes.empty());
}

TEST(Records, VerdictsAndJournals) {
    const std::string v = R"({"version":"2.0","from":"1.9","outcome":"rolled_back","reason":"r","at":"t","new":1})";
    ASSERT_TRUE(core_pack::read_verdict(v));
    EXPECT_EQ(core_pack::read_verdict(v)->outcome, core_pack::Outcome::RolledBack);
    auto o = core_pack::read_verdict(R"({"version":"2.0","from":"1.9","outcome":{"failed":null},"reason":"","at":"t"})");
    ASSERT_TRUE(o) << o.error();
    EXPECT_EQ(o->outcome, core_pack::Outcome::Failed);
    const auto capital = core_pack::read_verdict(R"({"version":"2","from":"1","outcome":"Done","reason":"","at":"t"})");
    ASSERT_FALSE(capital);
    EXPECT_NE(capital.error().find("unknown variant `Done`"), std::string::npos) << capital.error();

    const core_pack::Verdict written{"0.1.82", "0.1.81", core_pack::Outcome::Done, "", "2026-12-20T12:00:00.000Z"};
    EXPECT_EQ(core_pack::write_verdict(written),
              "{\n  \"version\": \"0.1.82\",\n  \"from\": \"0.1.81\",\n  \"outcome\": \"done\",\n"
              "  \"reason\": \"\",\n  \"at\": \"2026-12-20T12:00:00.000Z\"\n}");
    EXPECT_EQ(core_pack::write_journal_text({"0.1.82", "0.1.81"}), R"({"version":"0.1.82","from":"0.1.81"})");
    EXPECT_EQ(core_pack::read_journal(core_pack::write_journal_text({"a", "b"}))->from, "b");
}

TEST(Records, ReleaseJsonIsPrettyAndReadsBack) {
    auto r = core_pack::read_release(release_text(manifest_text(R"(,"notes":"tab\there")")));
    ASSERT_TRUE(r);
    const std::string text = core_pack::write_release(*r);
    EXPECT_EQ(text.substr(0, 32), "{\n  \"manifest\": {\n    \"product\":");
    EXPECT_NE(text.find("    \"files\": [\n      {\n        \"name\": \"sevo-0.1.82.tar.zst\",\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"notes\": \"tab\\there\""), std::string::npos);
    EXPECT_NE(text.back(), '\n');
    const auto again = core_pack::read_release(text);
    ASSERT_TRUE(again);
    EXPECT_EQ(core_base::release::canonical(again->manifest), core_base::release::canonical(r->manifest));
    r->manifest.files.clear();
    EXPECT_NE(core_pack::write_release(*r).find("\"files\": [],"), std::string::npos);
}

// A release signed by the independent signer verifies here, and any change
// of a signed text breaks it.
TEST(Records, AReleaseSignedByTheTestSignerVerifies) {
    test_peer::TempDir dir;
    const auto manifest = dir.file("manifest.json",
                                   R"({"product":"sevo","version":"0.1.82","channel":"stable",)"
                                   R"("published_at":"2026-12-01T10:00:00Z","expires_at":"2099-01-01T00:00:00+02:00",)"
                                   R"("min_version":"0.1.50","files":[{"name":"a/b","sha256":"ab","size":0,"target":"any"}],)"
                                   R"("notes":"Opravy \"chyb\"\t\u0001 é /\\"})");
    const char* given = std::getenv("SEVO_RELEASE_KEYS_DIR");
    ASSERT_TRUE(given) << "SEVO_RELEASE_KEYS_DIR names the test signer's folder";
    const std::string dir_keys = given;
    const auto signed_ = test_peer::python(test_peer::read_file(dir_keys + "/sign_release.py"),
                                           {dir_keys + "/release-test-key.hex", manifest.string()});
    ASSERT_TRUE(signed_.ok) << signed_.out;
    auto r = core_pack::read_release(signed_.out);
    ASSERT_TRUE(r) << r.error() << "\n" << signed_.out;
    const auto now = core_base::time::Clock::now();
    EXPECT_TRUE(core_base::release::verify(*r, {kTestKey}, "sevo", "stable", now));
    r->manifest.notes += " ";
    EXPECT_EQ(core_base::release::verify(*r, {kTestKey}, "sevo", "stable", now).error().kind,
              core_base::release::Error::Kind::BadSignature);
}
