// Proofing runs, the checker's text and the filtering of findings.
#include <gtest/gtest.h>

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/proofing.hpp"

using namespace scribola_layout::para;
using scribola_doc::CharProps;
using scribola_doc::Paragraph;

namespace {

// A paragraph of (text, props) runs.
Paragraph para_of(const std::vector<std::pair<std::string, CharProps>>& runs) {
    // Run lengths count bytes, not characters, and a run stores no start: its offset is the sum of
    // the lengths before it. Text and run are therefore appended together, which keeps the lengths
    // adding up to the text's size.
    Paragraph p;
    for (const auto& [text, props] : runs) {
        p.text += text;
        p.runs.push_back({text.size(), props});
    }
    return p;
}

// Takes a plain function pointer, so the lambdas passed in must capture nothing.
CharProps with(void (*set)(CharProps&)) {
    CharProps c;
    set(c);
    return c;
}

// Reduces issues to their byte ranges, end exclusive, so that a test compares positions without
// depending on the checker's messages.
std::vector<std::pair<size_t, size_t>> spans(const std::vector<scribola_proof::Issue>& is) {
    std::vector<std::pair<size_t, size_t>> out;
    for (const auto& i : is) out.emplace_back(i.start, i.end);
    return out;
}

} // namespace

TEST(Proofing, RunsCarryLanguageAndSkip) {
    auto doc = scribola_doc::Document::new_();
    auto cs = with([](CharProps& c) { c.lang = "cs-CZ"; });
    auto link = with([](CharProps& c) { c.link = "https://example.org"; });
    auto hidden = with([](CharProps& c) { c.hidden = true; });
    auto noproof = with([](CharProps& c) { c.rare.mut().no_proof = true; });
    Paragraph p = para_of({{"ahoj ", cs}, {"link ", link}, {"x ", hidden}, {"y", noproof}, {"z", {}}});
    auto runs = proof_runs(doc, p, nullptr);
    ASSERT_EQ(runs.size(), 5u);
    // Start, end, language, skip: "ahoj " fills bytes 0 to 5. The lengths 5, 5, 2 and 1 put the
    // last run at 13, and with no language of its own it comes out as EnUs.
    EXPECT_EQ(runs[0], (ProofRun{0, 5, uint8_t(scribola_proof::ProofLang::Cs), 0}));
    EXPECT_EQ(runs[1].skip, 1);
    EXPECT_EQ(runs[2].skip, 1);
    EXPECT_EQ(runs[3].skip, 1);
    EXPECT_EQ(runs[4], (ProofRun{13, 14, uint8_t(scribola_proof::ProofLang::EnUs), 0}));
    EXPECT_EQ(run_lang_at(runs, 0), uint8_t(scribola_proof::ProofLang::Cs));
    // Offset 4 is the last byte inside the first run; an offset past all runs gives 0.
    EXPECT_EQ(run_lang_at(runs, 4), uint8_t(scribola_proof::ProofLang::Cs));
    EXPECT_EQ(run_lang_at(runs, 99), 0);
    EXPECT_TRUE(proof_runs(doc, Paragraph(), nullptr).empty());
}

TEST(Proofing, TextKeepsEveryOffset) {
    // Index 0 already marks the run as deleted; a set value counts, not a nonzero one.
    auto del = with([](CharProps& c) { c.del = 0; });
    // Each masked byte becomes one \x01: three for U+FFFC, three for the deleted two-byte letter
    // plus "x". The literal is split before "c" because the hex escape would otherwise take it in
    // as a digit.
    Paragraph p = para_of({{"ab\xEF\xBF\xBC" "c ", {}}, {"\xC3\xA9x", del}, {" d", {}}});
    EXPECT_EQ(proof_text(p), std::string("ab\x01\x01\x01" "c \x01\x01\x01 d"));
    EXPECT_EQ(proof_text(Paragraph()), "");
}

TEST(Proofing, IssuesSkipHiddenLinkedDeletedAndBlankText) {
    auto doc = scribola_doc::Document::new_();
    auto link = with([](CharProps& c) { c.link = "#x"; });
    auto del = with([](CharProps& c) { c.del = 0; });
    // A misspelling in plain text is found; the same word in a hyperlink or a
    // deleted run is not, and the word after the deletion keeps its offset.
    Paragraph p = para_of({{"The qwzrtx ", {}}, {"qwzrtx", link}, {" ", {}}, {"qwzrtx", del},
                           {" and qwzrtx.", {}}});
    auto issues = paragraph_issues(p, proof_runs(doc, p, nullptr), {0, 0, 0}, false, false);
    // The runs start at 0, 11, 17, 18 and 24; " and " takes five bytes, so the last word begins at
    // 29.
    EXPECT_EQ(spans(issues), (std::vector<std::pair<size_t, size_t>>{{4, 10}, {29, 35}}));

    // An issue that reaches into a skipped run is dropped as a whole.
    Paragraph q = para_of({{"The qwz", {}}, {"rtx is here", link}});
    // The word covers 4 to 10, while the link begins at 7.
    EXPECT_TRUE(paragraph_issues(q, proof_runs(doc, q, nullptr), {0, 0, 0}, false, false).empty());

    Paragraph blank = para_of({{"   \t ", {}}});
    EXPECT_TRUE(paragraph_issues(blank, proof_runs(doc, blank, nullptr), {0, 0, 0}, true, false).empty());

    // 100,000 bytes are checked, one more are not.
    std::string big = "qwzrtx " + std::string(100000 - 7, 'a');
    // Seven bytes of "qwzrtx " and 99,993 of filler make exactly 100,000.
    Paragraph at = para_of({{big, {}}});
    EXPECT_FALSE(paragraph_issues(at, proof_runs(doc, at, nullptr), {0, 0, 0}, false, false).empty());
    Paragraph over = para_of({{big + "a", {}}});
    EXPECT_TRUE(paragraph_issues(over, proof_runs(doc, over, nullptr), {0, 0, 0}, false, false).empty());
}

TEST(Proofing, ListItems) {
    auto doc = scribola_doc::Document::new_();
    scribola_doc::Style st;
    st.id = "Listed";
    st.para.numbering = scribola_doc::props::NumRef{0, 0};
    doc.styles.mut().upsert(st);
    Paragraph p;
    p.props.style = "Listed";
    EXPECT_FALSE(is_list_item(doc, p)); // the style's list id 0 removes numbering
    // The paragraph's own list 3 overrides the style's list 0.
    p.props.numbering = scribola_doc::props::NumRef{3, 1};
    EXPECT_TRUE(is_list_item(doc, p));
    st.para.numbering = scribola_doc::props::NumRef{5, 0};
    // The same id replaces the earlier style, so q, which sets no numbering yet, takes list 5 from
    // it.
    doc.styles.mut().upsert(st);
    Paragraph q;
    q.props.style = "Listed";
    EXPECT_TRUE(is_list_item(doc, q));
    q.props.numbering = scribola_doc::props::NumRef{0, 0};
    EXPECT_FALSE(is_list_item(doc, q)); // its own numbering decides
}
