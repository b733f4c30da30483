// The proofing commands through Session::run: listing the findings, walking
// to the next one, the suggestions at a position and applying a fix.
#include <gtest/gtest.h>

#include "jsonkit/write.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using session::Session;
using support::J;
using support::NONE;
using support::run_ok;

namespace {

std::string str(const jsonkit::Value& v, std::string_view key) {
    const jsonkit::Value* m = v.as_object() ? v.as_object()->find(key) : nullptr;
    return m && m->as_string() ? std::string(*m->as_string()) : std::string("?");
}

std::string shown(const jsonkit::Value& v) {
    return jsonkit::to_string(v);
}

size_t count(const jsonkit::Value& v) {
    return v.as_array() ? v.as_array()->size() : 0;
}

} // namespace

TEST(ProofingCommands, IssuesListsGrammarAndSpellingInDocumentOrder) {
    Session s(Document::from_text("The the cat sat.\nAll fine here.\nWiem że qwzrtx."));
    auto& pl = support::body_para(s.document, 2);
    for (auto& run : pl.runs)
        run.props.lang = std::string("pl-PL");
    jsonkit::Value issues = run_ok(s, "review.issues", NONE);
    ASSERT_GE(count(issues), 2u) << shown(issues);
    const jsonkit::Value& first = (*issues.as_array())[0];
    EXPECT_EQ(shown(first),
              R"({"start":{"story":"body","path":[0],"off":0},"end":{"story":"body","path":[0],"off":7},)"
              R"("text":"The the","kind":"grammar","message":"Repeated word: \"the\"",)"
              R"("suggestions":["The"],"lang":"en"})");
    const jsonkit::Value& comma = (*issues.as_array())[1];
    EXPECT_EQ(str(comma, "message"), "Brak przecinka przed „że”");
    EXPECT_EQ(str(comma, "text"), " że");
    EXPECT_EQ(str(comma, "lang"), "pl");
}

TEST(ProofingCommands, IssuesStopsAtFiveHundred) {
    std::string text;
    for (int i = 0; i < 501; ++i)
        text += "The the.\n";
    Session s(Document::from_text(text));
    EXPECT_EQ(count(run_ok(s, "review.issues", NONE)), 500u);
}

TEST(ProofingCommands, SpellingWalksOnWrapsAndEnds) {
    Session s(Document::from_text("Fine text.\nThe the cat.\nIt is is here."));
    s.selection = session::Selection::caret(scribola_doc::Pos::body(1, 5));
    // From the caret onwards in its paragraph: nothing after offset 5 there.
    jsonkit::Value a = run_ok(s, "review.spelling", NONE);
    EXPECT_EQ(str(a, "text"), "is is");
    EXPECT_EQ(support::sel_text(s), "2:3-2:8");
    // The second run starts at the selection's end and wraps to the start.
    jsonkit::Value b = run_ok(s, "review.spelling", NONE);
    EXPECT_EQ(str(b, "text"), "The the");
    EXPECT_EQ(support::sel_text(s), "1:0-1:7");

    // In a one-paragraph story the part before the caret is searched too.
    Session one(Document::from_text("The the cat sat"));
    one.selection = session::Selection::caret(scribola_doc::Pos::body(0, 12));
    EXPECT_EQ(str(run_ok(one, "review.spelling", NONE), "text"), "The the");

    Session clean(Document::from_text("All is fine.\nReally."));
    EXPECT_EQ(shown(run_ok(clean, "review.spelling", NONE)), R"({"done":true})");
    EXPECT_EQ(clean.last_error, "The spelling and grammar check is complete.");
}

TEST(ProofingCommands, SuggestionsAtAPosition) {
    Session s(Document::from_text("It is is here, qwzrtx."));
    // An offset equal to the finding's end still finds it.
    jsonkit::Value g = run_ok(s, "review.suggestions", J(R"({"pos":{"block":0,"off":8}})"));
    EXPECT_EQ(str(g, "kind"), "grammar");
    EXPECT_EQ(shown(*g.as_object()->find("suggestions")), R"(["is"])");
    jsonkit::Value sp = run_ok(s, "review.suggestions", J(R"({"pos":{"block":0,"off":17}})"));
    EXPECT_EQ(str(sp, "kind"), "spelling");
    EXPECT_LE(count(*sp.as_object()->find("suggestions")), 6u);
    // Nothing there, and an invalid position falls back to the caret.
    EXPECT_TRUE(run_ok(s, "review.suggestions", J(R"({"pos":{"block":0,"off":11}})")).is_null());
    s.selection = session::Selection::caret(scribola_doc::Pos::body(0, 4));
    EXPECT_EQ(str(run_ok(s, "review.suggestions", J(R"({"pos":{"block":9,"off":0}})")), "text"),
              "is is");
}

TEST(ProofingCommands, ApplySuggestionReplacesTheFinding) {
    Session s(Document::from_text("It is is here."));
    EXPECT_EQ(support::run_error(s, "review.applySuggestion", NONE),
              "bad parameters: `text` (string) is required");
    s.selection = session::Selection::caret(scribola_doc::Pos::body(0, 4));
    run_ok(s, "review.applySuggestion", J(R"({"text":"is"})"));
    EXPECT_EQ(s.document.body[0]->para()->text, "It is here.");
    EXPECT_EQ(count(run_ok(s, "review.issues", NONE)), 0u);
    // One undo step brings the finding back.
    run_ok(s, "edit.undo", NONE);
    EXPECT_EQ(s.document.body[0]->para()->text, "It is is here.");

    // A deleting fix (the empty text) removes the flagged range.
    Session tr(Document::from_text("elma, ve armut"));
    for (auto& run : support::body_para(tr.document, 0).runs)
        run.props.lang = std::string("tr-TR");
    tr.selection = session::Selection::caret(scribola_doc::Pos::body(0, 5));
    run_ok(tr, "review.applySuggestion", J(R"({"text":""})"));
    EXPECT_EQ(tr.document.body[0]->para()->text, "elma ve armut");
}
