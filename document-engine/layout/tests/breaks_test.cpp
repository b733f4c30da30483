// Break opportunities: Unicode line breaking against Unicode's own tests,
// and the extra rules for slashes, hyphens and Myanmar.
#include <fstream>
#include <sstream>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "para/passes.hpp"
#include "para/utf8.hpp"

using namespace scribola_layout::para;

TEST(Breaks, AgreeWithUnicodeLineBreakTests) {
    std::ifstream in("/usr/share/unicode/auxiliary/LineBreakTest.txt");
    ASSERT_TRUE(in) << "unicode-data is not installed";
    std::string line;
    size_t cases = 0, failures = 0;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        if (line.empty()) continue;
        std::stringstream ss(line);
        std::string tok, text;
        std::vector<uint64_t> want;
        bool ours = false; // a text where our own rules add or remove breaks
        bool tailored = false;
        char32_t prev = 0;
        while (ss >> tok) {
            if (tok == "\xC3\xB7") {
                if (!text.empty()) want.push_back(text.size());
            } else if (tok != "\xC3\x97") {
                char32_t c = char32_t(std::stoul(tok, nullptr, 16));
                ours = ours || c == '/' || (prev == '-' && c >= '0' && c <= '9');
                // ICU keeps the numbers of its tailored number rule (which
                // Unicode permits) together with a sign or separator before
                // them, and a hyphen at the start with what follows.
                tailored = tailored || (prev == '.' && c >= '0' && c <= '9') ||
                           (text.empty() && (c == '-' || c == ','));
                prev = c;
                utf8::append(text, c);
            }
        }
        if (ours || tailored) continue;
        // A mandatory break at the very end is not listed; a plain one is.
        auto got = passes::break_positions(text);
        if (!want.empty() && (got.empty() || got.back() != text.size())) want.pop_back();
        ++cases;
        if (got != want && ++failures <= 10) ADD_FAILURE() << line;
    }
    EXPECT_GT(cases, 6000u);
    EXPECT_EQ(failures, 0u);
}

TEST(Breaks, OurOwnRules) {
    struct Case {
        const char* text;
        std::vector<uint64_t> want;
    } cases[] = {
        {"and/or", {6}},                // no break after a slash before a letter
        {"go /usr", {3, 7}},            // a break before a slash that opens a word
        {"10-20", {3, 5}},              // a break after a hyphen before a digit
        {"C:\\Program\\x", {3, 11, 12}}, // after a path's backslash, not between a colon and one
        {"a\\<b\\(c\\\"d", {2, 5, 10}},   // and before what may open a line, not a quote
        {"a\\\\b\\-c\\)", {2, 3, 6, 9}},    // nor a hyphen or a closing mark
        {"a b", {2, 3}},                // the plain end is listed
        {"a\n", {}},                    // a mandatory break at the end is not
        {"a\nb", {2, 3}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(passes::break_positions(c.text), c.want) << c.text;
    }
}

TEST(Breaks, BreakTextSkipsHiddenRanges) {
    // "ab[hidden]cd": the copy is "abcd", mapped back to paragraph offsets.
    auto bt = passes::break_text("abXYcd", {{2, 4}});
    EXPECT_EQ(bt.text, "abcd");
    EXPECT_EQ(bt.to_para(2), std::optional<uint64_t>(2));
    EXPECT_EQ(bt.to_para(3), std::optional<uint64_t>(5));
    EXPECT_EQ(bt.to_para(0), std::nullopt); // not a copied character end
    auto plain = passes::break_text("ab", {});
    EXPECT_EQ(plain.to_para(1), std::optional<uint64_t>(1));
}
