/*
 * Feeds Word clipboard HTML to the wordlist functions and compares the markup that comes back as
 * exact strings. A helper builds list paragraphs from a marker, a text, a left margin and a level.
 * The first test runs a table of inputs through the rewriter; the second varies the margins to see
 * when one paragraph nests in another.
 */
#include <gtest/gtest.h>

#include "richtext_model/wordlist.hpp"

using namespace richtext_model;

namespace {

// A Word list paragraph in the clipboard form with conditional comments.
std::string wp(std::string marker, std::string text, std::string margin = "36.0pt",
               std::string level = "1") {
    return "<p class=MsoListParagraphCxSpFirst style='margin-left:" + margin +
           ";text-indent:-18.0pt;mso-list:l0 level" + level +
           " lfo1'><![if !supportlists]><span style='font-family:Symbol'>" + marker +
           "<span style='font:7.0pt \"Times New Roman\"'>&nbsp;&nbsp; </span></span>"
           "<![endif]>" + text + "</p>";
}

} // namespace

TEST(WordList, RewritesRunsOfListParagraphs) {
    // The marker picks the list kind: 1. and iv. give ol, a bullet or no marker at all gives ul,
    // and a change of kind at one margin starts a new list. Markup that is not a closed p with the
    // list class must come back unchanged, even a pre carrying that class.
    const std::pair<std::string, std::string> cases[] = {
        {"<p>plain</p><pre>x</pre>", "<p>plain</p><pre>x</pre>"},
        {wp("1.", "a") + "\r\n" + wp("2.", "b") + wp("3.", "c"),
         "<ol><li>a</li><li>b</li><li>c</li></ol>"},
        {wp("·", "a") + wp("o", "b", "72.0pt", "2"), "<ul><li>a<ul><li>b</li></ul></li></ul>"},
        {wp("·", "a") + wp("1.", "b"), "<ul><li>a</li></ul><ol><li>b</li></ol>"},
        {wp("·", "a") + "<p>mid</p>" + wp("·", "b"),
         "<ul><li>a</li></ul><p>mid</p><ul><li>b</li></ul>"},
        {"<P CLASS=MsoListParagraph>whole</P>", "<ul><li>whole</li></ul>"},
        {"<p class=MsoListParagraph><span style='font:7.0pt x'>iv.</span>roman</p>",
         "<ol><li>roman</li></ol>"},
        {"<p class=MsoListParagraph><span style='font-family:Symbol'>\xC2\xB7<span "
         "style='font:7.0pt x'>&nbsp;</span></span>text</p>",
         "<ul><li>text</li></ul>"},
        {"<p class=MsoListParagraph><span><span style='font:7.0pt x'>1.</span></b>t</p>",
         "<ol><li></b>t</li></ol>"},
        {"<p><param x><pre class=MsoListParagraph>k</pre>", "<p><param x><pre class=MsoListParagraph>k</pre>"},
        {"<p class=MsoListParagraph style=x>no close", "<p class=MsoListParagraph style=x>no close"},
    };
    for (const auto &[in, want] : cases)
        EXPECT_EQ(wordlist::rewrite(in), want) << in;
}

TEST(WordList, MarginsAndDepth) {
    // Each margin reading decides the order of depths.
    auto depth_of_second = [](std::string first, std::string second) {
        // Both paragraphs have level 1 here, so the margins alone can cause nesting.
        return wordlist::rewrite(wp("·", "a", first) + wp("·", "b", second));
    };
    const std::string nested = "<ul><li>a<ul><li>b</li></ul></li></ul>";
    const std::string flat = "<ul><li>a</li><li>b</li></ul>";
    EXPECT_EQ(depth_of_second("1in", "73pt"), nested);
    EXPECT_EQ(depth_of_second("1in", "72pt"), flat);
    // 2.54 cm is 72 pt, so the margins differ by 0.009 pt and still count as one depth.
    EXPECT_EQ(depth_of_second("2.54cm", "72.009pt"), flat);
    // A fraction is read with its point under the users' locale too: 1.5 in
    // is 108 pt, deeper than 72 pt (read as 1, it would be the default 36).
    EXPECT_EQ(depth_of_second("1.5in", "72pt"), "<ul><li><ul><li>a</li></ul></li><li>b</li></ul>");
    // 48 px at 96 px to the inch is 36 pt.
    EXPECT_EQ(depth_of_second("48px", "36pt"), flat);
    // With its leading space the value counts as the default 36 pt; read as 72 pt, it would put a
    // deeper than b.
    EXPECT_EQ(depth_of_second(" 1in", "36pt"), flat);
    std::string many;
    for (int i = 1; i <= 10; ++i)
        many += wp("·", std::to_string(i), std::to_string(i * 10) + "pt");
    auto out = wordlist::rewrite(many);
    std::size_t deepest = 0, open = 0;
    for (std::size_t at = 0; at < out.size(); ++at) {
        if (out.compare(at, 4, "<ul>") == 0)
            deepest = std::max(deepest, ++open);
        else if (out.compare(at, 5, "</ul>") == 0)
            --open;
    }
    // Ten growing margins, 10 to 100 pt, open only nine nested lists: item 10 stays beside item 9.
    EXPECT_EQ(deepest, 9u) << out;
    EXPECT_NE(out.find("<li>9</li><li>10</li>"), std::string::npos) << out;

    std::string skipped;
    wordlist::write_lists(skipped, {{"x", 0, true, 1}});
    EXPECT_EQ(skipped, "<ol><li>x</li></ol>");
    // The tags, the entity space and the trailing no-break space (bytes C2 A0) all drop out.
    EXPECT_EQ(wordlist::marker_text("<span>&nbsp;1.<b>&gt;</b>></span>\xC2\xA0"), "1.>");
}
