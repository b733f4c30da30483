/*
 * Tests the checks on a signed release: the Ed25519 signature, the exact text that is signed, key
 * ids, verification, version order and the minimum version rule. The helpers build a valid
 * release: one fills a manifest, another signs the message made from it with OpenSSL. The
 * verification test then copies that release and spoils one thing at a time. A manifest changed
 * after signing no longer matches its signature, so a case that needs other fields must sign
 * again.
 */
#include "core_base/release.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>

#include "core_base/time.hpp"

namespace rel = core_base::release;
using K = rel::Error::Kind;

namespace {

std::string unhex(std::string_view h) {
    std::string out;
    // Two digits make one byte; the bound on i + 1 drops a lone last digit instead of reading half
    // a pair.
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
    return out;
}

std::string hex(std::string_view b) {
    static constexpr char d[] = "0123456789abcdef";
    std::string out;
    // The unsigned type keeps c >> 4 within 0 to 15; a signed byte above 0x7f would give a
    // negative index. 0xa9 gives d[10] and d[9], "a9".
    for (const unsigned char c : b) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

// RFC 8032, test 1: the key pair signs here what the tests release.
const std::string kSecret = "9d68b2611d09c6f951f6cec145ff2f35cd9047342d34e1508eb9f3485dc22c1f";
const std::string kPublic = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

std::string sign(std::string_view message) {
    const std::string secret = unhex(kSecret);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                     reinterpret_cast<const unsigned char*>(secret.data()), secret.size()),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so the digest stays null, and the message is signed in one
    // call, not piece by piece.
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
    unsigned char sig[64];
    std::size_t len = sizeof sig;
    EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    return hex(std::string_view(reinterpret_cast<const char*>(sig), len));
}

rel::Manifest manifest() {
    rel::Manifest m;
    m.product = "sevo";
    m.version = "0.1.82";
    m.channel = "stable";
    m.published_at = "2026-12-01T10:00:00Z";
    // Midnight at +01:00 is 23:00 UTC on the day before; the expiry check below relies on this
    // offset.
    m.expires_at = "2026-11-30T00:00:00+01:00";
    m.files = {{"sevo-0.1.82.tar.zst", std::string(64, 'a'), 12, "linux-x86_64"}};
    return m;
}

rel::Release signed_release(rel::Manifest m) {
    rel::Release r;
    r.manifest = std::move(m);
    r.key_id = *rel::key_id(kPublic);
    r.signature = sign(rel::signed_message(r.manifest));
    return r;
}

core_base::time::TimePoint at(std::string_view t) {
    return *core_base::time::parse_rfc3339(t);
}

const auto kBefore = at("2026-11-20T00:00:00Z");

} // namespace

TEST(Release, TheStandardsVectorsVerify) {
    EXPECT_TRUE(rel::ed25519_verify(unhex(kPublic),
                                    unhex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"),
                                    ""));
    const std::string sig2 = unhex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
    const std::string key2 = unhex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
    EXPECT_TRUE(rel::ed25519_verify(key2, sig2, "\x72"));
    // 0x72 and 0x73 differ in one bit, enough to fail. The next two lines pass a key of 31 bytes
    // and a signature of 63, which must give false.
    EXPECT_FALSE(rel::ed25519_verify(key2, sig2, "\x73"));
    EXPECT_FALSE(rel::ed25519_verify(key2.substr(1), sig2, "\x72"));
    EXPECT_FALSE(rel::ed25519_verify(key2, sig2.substr(1), "\x72"));
}

TEST(Release, TheCanonicalTextIsTheSignersBytes) {
    rel::Manifest m = manifest();
    EXPECT_EQ(rel::canonical(m),
              R"({"product":"sevo","version":"0.1.82","channel":"stable","published_at":"2026-12-01T10:00:00Z",)"
              R"("expires_at":"2026-11-30T00:00:00+01:00","files":[{"name":"sevo-0.1.82.tar.zst","sha256":")" +
                  std::string(64, 'a') + R"(","size":12,"target":"linux-x86_64"}]})");
    m.files.clear();
    // An empty min_version is still written, as "", whereas the unset one above left no key at
    // all. In the notes, the quote, backslash, tab and byte 0x01 are escaped, while the slash, the
    // é and 0x7f stay as they are.
    m.min_version = "";
    m.notes = "a\"\\\t\x01/é\x7f";
    EXPECT_EQ(rel::canonical(m).substr(rel::canonical(m).find("\"min_version\"")),
              "\"min_version\":\"\",\"files\":[],\"notes\":\"a\\\"\\\\\\t\\u0001/é\x7f\"}");
    EXPECT_EQ(rel::signed_message(m).substr(0, 16), "sevo-release-v1\n");
    EXPECT_EQ(rel::kFormatTag.size(), 15u);
}

TEST(Release, KeyIds) {
    EXPECT_EQ(*rel::key_id(" " + kPublic + "\n"), *rel::key_id(kPublic));
    EXPECT_EQ(rel::key_id(kPublic)->size(), 16u);
    for (const char* bad : {"abc", "zz", "0g"})
        EXPECT_EQ(rel::key_id(bad).error().kind, K::KeyMalformed) << bad;
    EXPECT_TRUE(rel::key_id(""));
}

TEST(Release, VerificationRunsItsChecksInOrder) {
    const rel::Release good = signed_release(manifest());
    const std::vector<std::string> keys{kPublic};
    ASSERT_TRUE(rel::verify(good, keys, "sevo", "stable", kBefore));
    // The result points into the release passed in, not at a copy, so it must not outlive that
    // release.
    EXPECT_EQ(*rel::verify(good, keys, "sevo", "stable", kBefore), &good.manifest);

    // The end is exclusive: at this instant the release has expired, and one nanosecond earlier it
    // still holds.
    const auto expiry = at("2026-11-29T23:00:00Z");
    EXPECT_EQ(rel::verify(good, keys, "sevo", "stable", expiry).error(), (rel::Error{K::Expired, "2026-11-30T00:00:00+01:00"}));
    EXPECT_TRUE(rel::verify(good, keys, "sevo", "stable", expiry - std::chrono::nanoseconds(1)));

    struct Case {
        const char* what;
        rel::Release release;
        std::vector<std::string> keys;
        std::string product, channel;
        rel::Error error;
    };
    // Key ids compare with case, signatures do not: the same change makes the key untrusted here
    // but leaves the signature valid at the end of the test.
    rel::Release upper = good;
    for (char& c : upper.key_id)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    rel::Release upper_sig = good;
    for (char& c : upper_sig.signature)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    rel::Release line_feed = good;
    line_feed.signature += "\n";
    rel::Release changed = good;
    changed.manifest.notes = "x";
    rel::Manifest later = manifest();
    later.expires_at = "tomorrow";
    // Signed again after the change, so the signature holds and the unreadable date alone causes
    // the error.
    const rel::Release tomorrow = signed_release(later);
    const std::string other_key = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
    // A malformed key fails the check on either side of the one that matches. The product and
    // channel in an error are the release's own, not those asked for.
    for (const Case& c : std::vector<Case>{
             {"no keys", good, {}, "sevo", "stable", {K::UntrustedKey}},
             {"another key", good, {other_key}, "sevo", "stable", {K::UntrustedKey}},
             {"a malformed key after the match", good, {kPublic, "zz"}, "sevo", "stable", {K::KeyMalformed}},
             {"a malformed key before it", good, {"zz", kPublic}, "sevo", "stable", {K::KeyMalformed}},
             {"an upper-case key id", upper, keys, "sevo", "stable", {K::UntrustedKey}},
             {"a line feed after the signature", line_feed, keys, "sevo", "stable", {K::BadSignature}},
             {"notes added after signing", changed, keys, "sevo", "stable", {K::BadSignature}},
             {"another product", good, keys, "durad", "stable", {K::WrongProduct, "sevo"}},
             {"another channel", good, keys, "sevo", "preview", {K::WrongChannel, "stable"}},
             {"an unreadable expiry", tomorrow, keys, "sevo", "stable", {K::Expired, "tomorrow"}},
         }) {
        const auto r = rel::verify(c.release, c.keys, c.product, c.channel, kBefore);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
    }
    EXPECT_TRUE(rel::verify(upper_sig, keys, "sevo", "stable", kBefore)) << "upper-case hex signatures";
    EXPECT_TRUE(rel::verify(good, {other_key, kPublic}, "sevo", "stable", kBefore));
}

TEST(Release, VersionsCompare) {
    struct Case {
        const char *a, *b;
        bool newer;
    };
    // When the shared parts are equal the longer version is newer, so "1.2.0" beats "1.2" and not
    // the reverse. A release beats its own pre-release, but pre-releases are not ranked by number:
    // beta.10 is not newer than beta.9. Twenty nines, beyond 64 bits, are not newer than 1.
    for (const Case& c : std::vector<Case>{
             {"v1.2.10", "1.2.9", true},  {"1.2", "1.2.0", false},         {"1.2.0", "1.2", true},
             {"1.2.3", "1.2.3-rc1", true}, {"1.2.3-rc1", "1.2.3", false},  {"1.2.3-", "1.2.3", false},
             {"1.2.3", "1.2.3-", false},  {"1.2.3-beta.10", "1.2.3-beta.9", false},
             {"1.x", "1.0", false},       {"vv1.3", "1.2", true},          {" +2 ", "1", true},
             {"99999999999999999999", "1", false}, {"0.1.82", "0.1.81", true}, {"0.1.81", "0.1.81", false},
         })
        EXPECT_EQ(rel::newer(c.a, c.b), c.newer) << c.a << " / " << c.b;
}

TEST(Release, TheMinimumVersionRule) {
    rel::Manifest m = manifest();
    m.version = "0.1.81";
    m.min_version = "0.1.75";
    // There are three outcomes: an error when the running version is below the minimum, true when
    // the manifest's version is newer, false when it is not. The star on the later lines matters,
    // since the bare result tells only whether there was an error.
    const auto skip = rel::applies(m, "0.1.70");
    ASSERT_FALSE(skip);
    EXPECT_EQ(skip.error().text(), "version 0.1.70 cannot update straight to 0.1.81; 0.1.75 or newer first");
    EXPECT_TRUE(*rel::applies(m, "0.1.75"));
    EXPECT_FALSE(*rel::applies(m, "0.1.81"));
    EXPECT_FALSE(*rel::applies(m, "0.2"));
    m.min_version.reset();
    EXPECT_TRUE(*rel::applies(m, "0.0.1"));
}

TEST(Release, ErrorTexts) {
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((rel::Error{K::Mismatch, "a.tar.zst"}).text(), "a.tar.zst does not match the manifest");
    EXPECT_EQ((rel::Error{K::NotInManifest, "b"}).text(), "b is not in the manifest");
    EXPECT_EQ((rel::Error{K::WrongProduct, "x"}).text(), "the release is for x, not this product");
    EXPECT_EQ((rel::Error{K::WrongChannel, "beta"}).text(), "the release is for the beta channel");
    EXPECT_EQ((rel::Error{K::UntrustedKey}).text(), "the release is signed by a key this build does not trust");
}
