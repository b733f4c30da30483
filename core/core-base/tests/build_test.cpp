/*
 * Checks the texts made from a build record: the header with product, version and system name, the
 * description with commit and day, and the record of the running program. The expected texts are
 * written out whole, so a changed separator or bracket fails too.
 */
#include "core_base/build.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

using core_base::build::Build;
using core_base::build::header_for;

// Filtering drops characters and puts nothing in their place. The system name may keep a space,
// which the product may not, and an empty product or version still leaves the slash.
TEST(BuildHeader, FiltersEachPart) {
    struct Case {
        Build b;
        std::string os, want;
    } cases[] = {
        {{"sevo", "0.1.81", "598939093", "2026-10-30T17:38:19Z"}, "macos", "sevo/0.1.81 (macos)"},
        {{"se vo(x)", "1", "", ""}, "linux", "sevox/1 (linux)"},
        {{"s\xC3\xA9vo", "1", "", ""}, "linux", "svo/1 (linux)"},
        {{"", "", "", ""}, "macos", "/ (macos)"},
        {{"sevo", "1", "", ""}, "lin(ux) \x01x\\", "sevo/1 (linux x)"},
        {{"a+b-c.d_e!", "1", "", ""}, "x", "a+b-c.d_e/1 (x)"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(header_for(c.b, c.os), c.want) << c.b.product;
    }
}

TEST(BuildHeader, CutsLongParts) {
    Build b{"sevo", std::string(70, '7'), "", ""};
    EXPECT_EQ(header_for(b, "linux"), "sevo/" + std::string(64, '7') + " (linux)");
    // Dropped characters do not count towards the limit.
    Build c{"sevo", std::string(10, ' ') + std::string(64, '1') + "2", "", ""};
    // The ten spaces go first, the 64 ones then fill the limit, and the final 2 is cut.
    EXPECT_EQ(header_for(c, "x"), "sevo/" + std::string(64, '1') + " (x)");
    // The system name has a larger limit than the version: 100 of its 120 characters stay.
    EXPECT_EQ(header_for(b, std::string(120, 'o')), "sevo/" + std::string(64, '7') + " (" + std::string(100, 'o') + ")");
}

// An empty commit or time takes its comma with it, and with both empty the brackets go too.
TEST(BuildDescribe, Details) {
    struct Case {
        std::string commit, built, want;
    } cases[] = {
        {"598939093", "2026-10-30T17:38:19Z", "0.1.81 (598939093, 2026-10-30)"},
        {"", "2026-10-30T17:38:19Z", "0.1.81 (2026-10-30)"},
        {"598939093", "", "0.1.81 (598939093)"},
        {"", "", "0.1.81"},
        {"598939093", "2026", "0.1.81 (598939093, 2026)"},
        // The tenth byte is inside a two-byte character: the whole text is used.
        {"", "2026-10-3\xC3\xA9x", "0.1.81 (2026-10-3\xC3\xA9x)"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ((Build{"sevo", "0.1.81", c.commit, c.built}.describe()), c.want);
    }
}

TEST(BuildCurrent, NamesThisProgram) {
    const Build& b = core_base::build::current();
    EXPECT_EQ(b.product, "sevo");
    EXPECT_FALSE(b.version.empty());
    // Twenty characters is the length of a time written like 2026-10-30T17:38:19Z.
    EXPECT_EQ(b.built.size(), 20u);
    EXPECT_EQ(core_base::build::client_header_value(), "sevo/" + b.version + " (linux)");
    EXPECT_STREQ(core_base::build::os_name(), "linux");
}
