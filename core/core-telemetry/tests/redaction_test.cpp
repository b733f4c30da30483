/*
 * Pins down with tables which names secret() accepts and what scrub() masks in free text. The two
 * agree on names: "mytoken" is refused by the first and its value left alone by the second. The
 * last test checks that text with nothing to mask keeps its buffer.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core_telemetry/line.hpp"

using core_telemetry::line::scrub;
using core_telemetry::line::secret;

// The last part of a name decides, after "_" or "." and whatever its case: "api.KEY" counts, while
// "key_id" has the word in the wrong place. A hyphen does not separate, so "my-token" is refused.
TEST(Secret, NamesBySuffixAndCase) {
    struct Case {
        const char* name;
        bool secret;
    } cases[] = {
        {"password", true},
        {"Authorization", true},
        {"access_token", true},
        {"PASSPHRASE", true},
        {"api.KEY", true},
        {"refresh_Token", true},
        {"cookie", true},
        {"tokens", false},
        {"keys", false},
        {"secretary", false},
        {"mytoken", false},
        {"my-token", false},
        {"", false},
        {"_", false},
        {"key_id", false},
        {"ключ_token", true},
        {"tokén", false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(secret(c.name), c.secret) << c.name;
    }
}

TEST(Scrub, MasksValuesAndTokens) {
    // Forty characters after the underscore are the fewest that get masked; the row with 39 stays.
    // The part before it may have 16 characters but not 17, and "Sk" fails by its capital.
    const std::string tok40(40, 'a');
    struct Case {
        std::string in, out;
    } cases[] = {
        // key rule: value up to the next key delimiter
        {"access_token=abc&x=1", "access_token=[redacted]&x=1"},
        {"password=a=b:c;next", "password=[redacted];next"},
        {"PASSWORD=x y", "PASSWORD=[redacted] y"},
        {"token=", "token="},
        {"token= x", "token= x"},
        {"token=\"quoted\"", "token=\"quoted\""},
        {"token=&a", "token=&a"},
        {"token=,a", "token=,a"},
        {"mytoken=abc my-token=abc", "mytoken=abc my-token=abc"},
        {"my_token=abc my.token=abc", "my_token=[redacted] my.token=[redacted]"},
        {"token: abc", "token: abc"},
        {"{\"token\":\"abc\"}", "{\"token\":\"abc\"}"},
        // bearer rule: value up to a space, quote or control delimiter
        {"Authorization: Bearer abc.def/ghi=", "Authorization: Bearer [redacted]"},
        {"BEARER xyz\"rest", "BEARER [redacted]\"rest"},
        {"bearer\tabc", "bearer\tabc"},
        {"bearer  abc", "bearer  abc"},
        {"bearer ", "bearer "},
        {"bearer \vx", "bearer [redacted]"},
        // long prefixed tokens
        {"key sk_" + tok40 + " end", "key [redacted] end"},
        {"sk_" + std::string(39, 'a'), "sk_" + std::string(39, 'a')},
        {"Sk_" + tok40, "Sk_" + tok40},
        {std::string(17, 'a') + "_" + tok40, std::string(17, 'a') + "_" + tok40},
        {"_" + tok40, "_" + tok40},
        {std::string(16, '9') + "_" + tok40 + "-x", "[redacted]"},
        {"bearer  ghp_" + tok40, "bearer  [redacted]"},
        // multi-byte characters end words and stay whole
        {"token=héllo wörld", "token=[redacted] wörld"},
        {"žtoken=abc", "žtoken=[redacted]"},
        {"nothing to see", "nothing to see"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(scrub(c.in), c.out) << c.in;
    }
}

TEST(Scrub, UnchangedTextIsTheSameText) {
    // At 200 characters the text lies on the heap, so a move hands over the same pointer. A string
    // short enough for the inline buffer would change its address even without a rewrite. The "="
    // added next follows a space, so it has no key to mask.
    std::string text(200, 'x');
    text += " plain words and an = sign";
    const char* before = text.data();
    std::string out = scrub(std::move(text));
    EXPECT_EQ(out.data(), before);
}
