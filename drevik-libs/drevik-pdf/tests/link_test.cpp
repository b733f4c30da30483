/*
 * Checks safe_url against a table of link targets, so a change in which schemes, hosts or mail
 * recipients pass shows as a failing row.
 */
#include "drevik_pdf/link.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

using drevik_pdf::link::safe_url;

TEST(SafeUrl, AcceptsWebAndMailTargetsOnly) {
    struct Case {
        const char* url;
        bool safe;
    } cases[] = {
        {"https://example.org/a", true},
        {"HTTPS://example.org", true},
        {"  http://example.org  ", true},
        {"\u3000http://example.org\u00a0", true},
        {"https:/example.org", false},
        {"https://", false},
        {"https://user@", false},
        {"https://user@/path", false},
        {"https://:8080", false},
        {"https://a:b@host", true},
        {"http://[::1]:8080/x", true},
        {"http://[]:8080", false},
        {"http://[::1", false},
        {"http://host\\evil", true},
        {"mailto:?subject=hi", false},
        {"mailto:?subject=hi&TO=a@b.c", true},
        {"mailto:?To=%20", true},
        {"mailto:?to=  ", false},
        {"mailto:?tox=a@b.c", false},
        {"mailto: a@b.c", true},
        {"mailto:", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.org", false},
        {"example.org", false},
        {":http//x", false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // A mismatch does not end the loop, so one run reports every failing row.
        EXPECT_EQ(safe_url(c.url), c.safe) << c.url;
    }
}
