// Links through the model on a real session: finding the link at the caret,
// the link editor's text, setting and removing links.
#include "model_fixtures.hpp"

namespace {

using namespace rtm;
using rtfx::bold;
using rtfx::linked;
using rtfx::text;

// Offsets follow from the lengths added up: 3, 4 and 2 put the middle run at 3 to 7. A null
// pointer leaves the run without a link.
std::vector<scribola_doc::para::Run> runs(std::vector<std::pair<std::size_t, const char *>> given) {
    std::vector<scribola_doc::para::Run> out;
    for (auto [len, link] : given) {
        scribola_doc::para::Run r;
        r.len = len;
        if (link)
            r.props.link = link;
        out.push_back(r);
    }
    return out;
}

TEST(Links, LinkAtPrefersTheRunStartingAtTheOffset) {
    using richtext_model::link_at;
    const auto plain_link_plain = runs({{3, nullptr}, {4, "L"}, {2, nullptr}});
    const auto two_links = runs({{3, "A"}, {3, "B"}});
    const auto mention = runs({{3, "#rt-mention-4"}, {2, "#rt-mention-"}});
    // A linked run that starts at the offset wins, so 3 between A and B gives B. If the run
    // starting there has no link, the one ending there counts: 7 still gives L, but 8 gives
    // nothing. A mention link is not reported, whether its id is filled or empty.
    const struct {
        const std::vector<scribola_doc::para::Run> *runs;
        std::size_t off;
        std::optional<std::string> link;
    } cases[] = {
        {&plain_link_plain, 0, std::nullopt},
        {&plain_link_plain, 3, "L"},
        {&plain_link_plain, 5, "L"},
        {&plain_link_plain, 7, "L"},
        {&plain_link_plain, 8, std::nullopt},
        {&two_links, 3, "B"},
        {&two_links, 6, "B"},
        {&two_links, 0, "A"},
        {&mention, 1, std::nullopt},
        {&mention, 4, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(link_at(*c.runs, c.off), c.link) << c.off;
}

TEST(Links, CaretInALinkFindsItsRangeAndText) {
    Model m =
        model_of({rtfx::para({{"see ", {}}, {"site", linked("https://a.example")}, {" now", {}}})});
    // The start, the middle and the end of the link, which covers 4 to 8. Its end still counts as
    // inside.
    for (std::size_t off : {4u, 6u, 8u}) {
        caret(m, at({0}, off));
        auto range = m.link_range();
        ASSERT_TRUE(range) << off;
        EXPECT_EQ(range->first, at({0}, 4));
        EXPECT_EQ(range->second, at({0}, 8));
        EXPECT_EQ(m.link_text(), "site");
    }
    caret(m, at({0}, 2));
    EXPECT_FALSE(m.link_range());
    // Outside a link the text offered is the word around the caret, without the space after it.
    EXPECT_EQ(m.link_text(), "see");
}

TEST(Links, SetLinkReplacesTheWholeLinkAndRemoveLinkKeepsTheCaret) {
    Model m =
        model_of({rtfx::para({{"see ", {}}, {"site", linked("https://a.example")}, {" now", {}}})});
    // There is no selection here, so the new address has to go to the whole link around the caret.
    caret(m, at({0}, 6));
    ASSERT_TRUE(m.set_link("https://b.example").ok());
    EXPECT_EQ(text_of(m), "see site now");
    // The caret is placed again so that the checks do not depend on where set_link leaves it.
    caret(m, at({0}, 6));
    EXPECT_EQ(m.format().link, "https://b.example");
    auto range = m.link_range();
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first.off, 4u);
    EXPECT_EQ(range->second.off, 8u);

    ASSERT_TRUE(m.remove_link().ok());
    EXPECT_FALSE(m.link_range());
    // Removing a link has to select it first, so this checks that the caret is put back and no
    // selection is left.
    EXPECT_EQ(m.session().selection.focus, at({0}, 6));
    EXPECT_TRUE(m.session().selection.collapsed());
    for (const auto &r : para(m, {0}).runs)
        EXPECT_FALSE(r.props.link);
    undo(m); // the selecting and the unlinking were one step
    EXPECT_TRUE(m.link_range());
}

TEST(Links, AMentionLinkIsNoLink) {
    // A link whose id does not decode stays a link after loading.
    Model m = model_of({rtfx::para({{"hi ", {}}, {"@Al-x", linked("#rt-mention-%G1")}})});
    caret(m, at({0}, 5));
    EXPECT_FALSE(m.link_range());
    // The caret's word leaves out the "@" but goes on across the hyphen.
    EXPECT_EQ(m.link_text(), "Al-x");
    EXPECT_FALSE(m.format().link);
}

TEST(Links, SetLinkOnACaretSelectsTheWordWithoutTrailingSpace) {
    Model m = model_of({text("go there now")});
    Recorder rec(m);
    caret(m, at({0}, 5));
    ASSERT_TRUE(m.set_link("https://x.example").ok());
    EXPECT_EQ(text_of(m), "go there now");
    caret(m, at({0}, 4));
    auto range = m.link_range();
    ASSERT_TRUE(range);
    // The caret at 5 stands in "there", which covers 3 to 8. The space at 8 must stay outside the
    // link.
    EXPECT_EQ(range->first.off, 3u);
    EXPECT_EQ(range->second.off, 8u);
    EXPECT_EQ(rec.last_change(), R"(insert.link {"url":"https://x.example"})");
    // Linking is one undo step.
    undo(m);
    caret(m, at({0}, 4));
    EXPECT_FALSE(m.link_range());
}

TEST(Links, SetLinkWithTextOrBetweenSpacesLeavesTheCaret) {
    Model m = model_of({text("go  now")});
    Recorder rec(m);
    // Offset 3 lies between the two spaces, so there is no word that could be linked.
    caret(m, at({0}, 3));
    EXPECT_FALSE(m.caret_touches_word());
    ASSERT_TRUE(m.set_link("https://x.example").ok());
    EXPECT_EQ(rec.lines().back(), R"(insert.link {"url":"https://x.example"})");

    Model w = model_of({text("a word")});
    Recorder wrec(w);
    caret(w, at({0}, 4));
    EXPECT_TRUE(w.caret_touches_word());
    ASSERT_TRUE(w.set_link("https://y.example", "here").ok());
    // With a text given, one command is recorded and no selecting comes before it. The text goes
    // in at the caret, so the word around it is split: "a wo", "here", "rd".
    EXPECT_EQ(wrec.lines(), (std::vector<std::string>{
                                R"(insert.link {"url":"https://y.example","text":"here"})"}));
    EXPECT_EQ(text_of(w), "a wohererd");
}

TEST(Links, LinkTextOfSelectionsAndWords) {
    Model m = model_of({text("first-line_x here"), text("second")});
    m.set_selection(at({0}, 11), at({1}, 3));
    // Offset 11 is the "x" that ends the first word. The paragraph break between the two parts
    // becomes a newline.
    EXPECT_EQ(m.link_text(), "x here\nsec");
    m.set_selection(at({1}, 3), at({0}, 11)); // backwards: the same
    EXPECT_EQ(m.link_text(), "x here\nsec");
    caret(m, at({0}, 3));
    // Hyphen and underscore both count as part of a word.
    EXPECT_EQ(m.link_text(), "first-line_x");
}

TEST(Links, ASplitLinkRangeStartsAtTheRunThatReachesTheCaret) {
    const std::string url = "https://s.example";
    Model m =
        model_of({rtfx::para({{"ab", linked(url, bold())}, {"cd", linked(url)}, {" e", {}}})});
    caret(m, at({0}, 3));
    auto range = m.link_range();
    ASSERT_TRUE(range);
    // Bold splits the link into runs at 0 to 2 and 2 to 4. The range starts with the caret's run
    // and does not reach back over the bold one, though both have the same address.
    EXPECT_EQ(range->first.off, 2u);
    EXPECT_EQ(range->second.off, 4u);
    caret(m, at({0}, 1));
    // Going forward, the range does take in the next run with the same address, so it ends at 4
    // and not at 2.
    EXPECT_EQ(m.link_range()->second.off, 4u);
}

} // namespace
