/*
 * Checks that OptText reads, compares and assigns like an optional string while its copies share
 * one text, and that ParaProps shares its borders and frame in a similar way. Sharing must not
 * show from outside: replacing a text, or writing through one copy of the borders, leaves the
 * other holders unchanged. One test copies a property record on four threads at once.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "scribola_doc/opt_text.hpp"
#include "scribola_doc/props.hpp"

using scribola_doc::OptText;

TEST(OptText, ReadsAndComparesLikeAnOptionalString) {
    OptText none, a = "Arial", b = std::string("Arial"), c = std::string_view("Times");
    EXPECT_FALSE(none.has_value());
    EXPECT_FALSE(bool(none));
    EXPECT_EQ(none, std::nullopt);
    EXPECT_EQ(none, std::optional<std::string>());
    // Having no text is distinct from having an empty one.
    EXPECT_NE(none, "");
    EXPECT_EQ(none.value_or("x"), "x");
    EXPECT_THROW((void)none.value(), std::bad_optional_access);

    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.shares(b)); // equal, though made apart
    EXPECT_NE(a, c);
    EXPECT_NE(a, none);
    EXPECT_EQ(a, "Arial");
    EXPECT_EQ("Arial", a);
    EXPECT_EQ(a, std::string("Arial"));
    EXPECT_EQ(a, std::optional<std::string>("Arial"));
    EXPECT_NE(a, std::optional<std::string>("Times"));
    EXPECT_EQ(a->size(), 5u);
    EXPECT_EQ(a.value(), "Arial");
    EXPECT_TRUE(none < a && a < c);

    std::optional<std::string> back = a;
    EXPECT_EQ(back, "Arial");
    std::optional<std::string> empty_back = none;
    EXPECT_FALSE(empty_back);

    // Equal texts made apart must also hash alike. a and b collapse into one entry, and the empty
    // value is the second.
    std::unordered_set<OptText> seen{a, b, none};
    EXPECT_EQ(seen.size(), 2u);
}

TEST(OptText, CopiesShareTheTextAndAssignmentsReplaceIt) {
    OptText a = "Heading 1";
    OptText copy = a;
    EXPECT_TRUE(copy.shares(a));
    copy = "Heading 2"; // a new text; the first holder keeps its own
    EXPECT_EQ(a, "Heading 1");
    EXPECT_EQ(copy, "Heading 2");

    copy = std::optional<std::string>("x");
    EXPECT_EQ(copy, "x");
    copy = std::optional<std::string>();
    EXPECT_FALSE(copy);
    copy = a;
    copy = std::nullopt;
    EXPECT_FALSE(copy);
    EXPECT_EQ(copy.emplace(3, 'z'), "zzz");
    copy.reset();
    EXPECT_EQ(a, "Heading 1");
    OptText moved = std::move(a);
    EXPECT_EQ(moved, "Heading 1");
}

// Property records copied on several threads release their shared texts once.
TEST(OptText, SharedAcrossThreads) {
    scribola_doc::CharProps p;
    p.font = "Courier";
    p.lang = "en-GB";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([p] {
            // Each thread owns its captured record, but the texts behind the records are shared,
            // so these copies take and drop holders of the same text concurrently.
            for (int i = 0; i < 10000; ++i) {
                scribola_doc::CharProps q = p;
                ASSERT_EQ(q.font, "Courier");
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(p, scribola_doc::CharProps(p));
    EXPECT_EQ(p.lang, "en-GB");
}

// A paragraph's frame and borders are shared between copies; writing through
// one copy leaves the others as they were.
TEST(SharedOpt, WritesCopyTheSharedValueFirst) {
    scribola_doc::ParaProps a;
    EXPECT_EQ(a.borders, std::nullopt);
    a.borders.emplace().top = scribola_doc::props::Border{scribola_doc::props::BorderStyle::Single, 1, {}, 0};
    a.frame = scribola_doc::props::TextFrame{};
    const scribola_doc::ParaProps b = a;
    // b still shares both values here, so each write must first give a its own copy; otherwise b
    // would read 3 and 10.
    a.borders->top->width = 3;
    a.frame->x = 10;
    EXPECT_EQ(b.borders->top->width, 1);
    EXPECT_EQ(b.frame->x, 0);
    EXPECT_NE(a, b);
    std::optional<scribola_doc::props::Borders> plain = b.borders;
    EXPECT_EQ(b.borders, plain);
    a.borders = plain;
    a.frame = std::nullopt;
    EXPECT_EQ(a.borders, b.borders);
    EXPECT_FALSE(a.frame.has_value());
}
