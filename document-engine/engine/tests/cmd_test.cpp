/*
 * Checks how the engine's commands read JSON parameters, write positions back as JSON, word their
 * errors, and stamp tracked changes. The tests share no state: those that need a session or
 * document build their own from a short text. Most compare a helper's result with a fixed text or
 * value, so a change in wording or key order shows up here. The revision test is one long sequence
 * in which each expectation depends on the records and the author set by the steps before it.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_engine/cmd.hpp"
#include "scribola_engine/session.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using support::J;

TEST(CmdError, DisplayTexts) {
    EXPECT_EQ(CmdError::unknown_command("x.y").text(), "unknown command `x.y`");
    EXPECT_EQ(CmdError::bad_params("`a` (number) is required").text(),
              "bad parameters: `a` (number) is required");
    EXPECT_EQ(CmdError::unavailable("edit.cut", "nothing is selected").text(),
              "not available: edit.cut: nothing is selected");
    auto model = scribola_doc::DocError::not_char_boundary(3);
    // An error from the document model passes through with its text unchanged, without a "bad
    // parameters" or "not available" prefix.
    EXPECT_EQ(CmdError::from(model).text(), model.text());
}

TEST(Args, NumberGetters) {
    const jsonkit::Value a = J(R"({"a": 3.7, "b": -0.0, "c": -1, "d": 1e30, "e": 1e39, "f": "12",
                                "g": 16777217, "h": 2.9, "i": 7})");
    // Fractions are cut off, not rounded: 3.7 gives 3 and 2.9 gives 2. Negative zero counts as 0,
    // while -1 gives no value.
    EXPECT_EQ(p::u64(a, "a"), 3u);
    EXPECT_EQ(p::u64(a, "b"), 0u);
    EXPECT_EQ(p::u64(a, "c"), std::nullopt);
    // The two getters treat overflow differently: u64 clamps 1e30 to its largest value, but f32
    // refuses 1e39, which is beyond the largest finite float.
    EXPECT_EQ(p::u64(a, "d"), UINT64_MAX);
    EXPECT_EQ(p::u64(a, "h"), 2u);
    EXPECT_EQ(p::u64(a, "i"), 7u);
    EXPECT_EQ(p::u64(a, "f"), std::nullopt);
    EXPECT_EQ(p::f32(a, "e"), std::nullopt);
    EXPECT_EQ(p::f32(a, "f"), std::nullopt);
    // 16777217 is 2^24 + 1, which a float can't hold, so it rounds to the even neighbour 16777216.
    EXPECT_EQ(p::f32(a, "g"), 16777216.0f);
    EXPECT_EQ(p::str(J("[1]"), "a"), std::nullopt); // not an object: no members
    // The member "f" is present but holds the string "12", and the error is worded as if it were
    // missing. Numeric strings are not converted.
    auto req = p::req_f32(a, "f");
    ASSERT_FALSE(req.ok());
    EXPECT_EQ(req.error().text(), "bad parameters: `f` (number) is required");
    auto s = p::req_str(a, "a");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().text(), "bad parameters: `a` (string) is required");
}

TEST(Positions, ParseTable) {
    struct Case {
        const char* json;
        std::optional<Pos> want;
    };
    const Pos part3{StoryRef::part(3), scribola_doc::Path{0, 1, 2, 0}, 4};
    // A bare block number stands for a one-step path with offset 0 unless "off" is given. A
    // negative offset becomes 0, but a negative block is refused. The array form needs all three
    // elements. An extra key is ignored at the top level yet refused inside the story object. Path
    // steps must be written as integers that fit: 4294967296 is 2^32, one more than 32 bits hold,
    // and 1.0 is refused although it is whole.
    const Case cases[] = {
        {R"({"story": "body", "path": [2], "off": 5})", Pos::body(2, 5)},
        // Without a story the position is in the main text.
        {R"({"path": [2], "off": 5})", Pos::body(2, 5)},
        {R"({"block": 4})", Pos::body(4, 0)},
        {R"({"block": 4, "off": 9})", Pos::body(4, 9)},
        {R"({"block": 4, "off": -2})", Pos::body(4, 0)},
        {R"({"block": -1})", std::nullopt},
        {R"(["body", [0], 0])", Pos::body(0, 0)},
        {R"(["body", [0]])", std::nullopt},
        {R"({"story": "body", "path": [1], "off": 2, "extra": true})", Pos::body(1, 2)},
        {R"({"story": {"part": 3}, "path": [0, 1, 2, 0], "off": 4})", part3},
        {R"({"story": "header", "path": [0], "off": 0})", std::nullopt},
        {R"({"story": {"part": 3, "x": 1}, "path": [0], "off": 0})", std::nullopt},
        {R"({"story": "body", "path": [4294967296], "off": 0})", std::nullopt},
        {R"({"story": "body", "path": [1.0], "off": 0})", std::nullopt},
        {R"("body")", std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(cmd::parse_pos(J(c.json)), c.want) << c.json;
    }
}

TEST(Positions, JsonFormKeepsKeyOrder) {
    // Compared as text, since comparing parsed values might not notice a changed key order.
    EXPECT_EQ(jsonkit::to_string(cmd::pos_json(Pos::body(3, 12))),
              R"({"story":"body","path":[3],"off":12})");
    const Pos p{StoryRef::part(7), scribola_doc::Path{0, 1, 2, 0}, 0};
    EXPECT_EQ(jsonkit::to_string(cmd::pos_json(p)),
              R"({"story":{"part":7},"path":[0,1,2,0],"off":0})");
    // What pos_json writes, parse_pos must read back as the same position, here with a part story
    // and a nested path.
    EXPECT_EQ(cmd::parse_pos(cmd::pos_json(p)), p);
}

TEST(Positions, EquationCursorJsonForm) {
    using scribola_doc::math_edit::MathPos;
    // Each step of an equation path is a pair and becomes a two-element array, so two steps give
    // [[1,0],[0,2]].
    const MathPos nested{{{1, 0}, {0, 2}}, 3};
    EXPECT_EQ(jsonkit::to_string(cmd::math_pos_json(nested)), R"({"path":[[1,0],[0,2]],"off":3})");
    EXPECT_EQ(jsonkit::to_string(cmd::math_pos_json(MathPos{})), R"({"path":[],"off":0})");
}

TEST(Positions, SelectionResultAndStoryParam) {
    session::Session s(scribola_doc::Document::from_text("ab"));
    EXPECT_EQ(
        jsonkit::to_string(cmd::sel_result(s)),
        R"({"anchor":{"story":"body","path":[0],"off":0},"focus":{"story":"body","path":[0],"off":0}})");
    EXPECT_EQ(cmd::story_param(s, J(R"({"story": {"part": 5}})")), StoryRef::part(5));
    // An unknown story falls back to the main text here, whereas parse_pos refuses the same
    // "header". Parameters that are not an object fall back too.
    EXPECT_EQ(cmd::story_param(s, J(R"({"story": "header"})")), StoryRef::body());
    EXPECT_EQ(cmd::story_param(s, J("3")), StoryRef::body());
}

TEST(Dates, IsoFromUnixSeconds) {
    // The rows cover the epoch, the leap day of 2000 (a century year divisible by 400), the last
    // second of a day, an ordinary date, and the first second of year 10000, where the year grows
    // to five digits.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {86399, "1970-01-01T23:59:59Z"},
        {1709622489, "2024-03-05T07:08:09Z"},
        {253402300800, "10000-01-01T00:00:00Z"},
    };
    for (auto [secs, want] : cases)
        EXPECT_EQ(cmd::iso_from_unix_secs(secs), want) << secs;
    // Every 64-bit input gives a text.
    EXPECT_FALSE(cmd::iso_from_unix_secs(UINT64_MAX).empty());
}

TEST(Revisions, SharedWithinOneSecondPerKindAndAuthor) {
    using K = scribola_doc::Revision::Kind;
    session::Session s(scribola_doc::Document::from_text("a"));
    const std::uint64_t t = 1700000000;
    // The returned value is an index into the document's revisions, as the date check further down
    // uses it. A second call with the same kind, author and second must give the same index.
    const auto d1 = cmd::new_revision_at(s, K::Delete, t);
    EXPECT_EQ(cmd::new_revision_at(s, K::Delete, t), d1);
    const auto i1 = cmd::new_revision_at(s, K::Insert, t);
    EXPECT_NE(i1, d1);
    const auto d2 = cmd::new_revision_at(s, K::Delete, t + 1);
    EXPECT_NE(d2, d1);
    // Kind and second now match d2, so the changed author alone must force a new record.
    s.prefs.author = "Someone Else";
    EXPECT_NE(cmd::new_revision_at(s, K::Delete, t + 1), d2);
    EXPECT_EQ((*s.document.revisions)[d1].date, "2023-11-14T22:13:20Z");

    // A move's record and the pending cut's record are never reused.
    s.document.revisions.mut()[d2].move_name = "move1";
    // This has to be the name d2 was made under. Otherwise the differing author would already
    // explain a new record, and the check of the move name would prove nothing.
    s.prefs.author = "Scribola User";
    EXPECT_NE(cmd::new_revision_at(s, K::Delete, t + 1), d2);
    // No earlier record has the second t + 5, so without the pending move the next call would be
    // expected to return i2 again.
    const auto i2 = cmd::new_revision_at(s, K::Insert, t + 5);
    s.pending_move = session::PendingMove{i2};
    EXPECT_NE(cmd::new_revision_at(s, K::Insert, t + 5), i2);
}

TEST(Revisions, ParagraphLanguage) {
    scribola_doc::Document d = scribola_doc::Document::from_text("");
    scribola_doc::Paragraph p;
    p.text = "ab";
    scribola_doc::props::CharProps cs;
    cs.lang = "cs-CZ";
    p.runs = {{0, {}}, {2, cs}};
    // The first run sets no language, so the answer comes from the later run that does, not from
    // the document's default.
    EXPECT_EQ(cmd::para_lang(d, p), "cs-CZ");
    scribola_doc::Paragraph empty;
    // With no text to ask, the language comes from the paragraph mark. If the mark has none
    // either, the document's language is used.
    empty.mark.lang = "de-DE";
    EXPECT_EQ(cmd::para_lang(d, empty), "de-DE");
    EXPECT_EQ(cmd::para_lang(d, scribola_doc::Paragraph{}), cmd::doc_lang(d));
}

#include "scribola_engine/io.hpp"

TEST(GuidedError, KeepsTheKindAndExplains) {
    const std::system_error denied(std::make_error_code(std::errc::permission_denied));
    auto g = io::safe_save::guided(denied, io::safe_save::FOLDER_REFUSED);
    // The error code survives the added explanation, so callers can still branch on the kind of
    // failure.
    EXPECT_EQ(g.code(), std::make_error_code(std::errc::permission_denied));
    // The text starts with the system's own message for the code, so this expectation depends on
    // the platform's wording.
    EXPECT_EQ(std::string(g.what()),
              std::string("Permission denied") +
                  ". Scribola can't create files in this folder. Use Save As to save the document "
                  "in another folder, or change the folder's permissions so that you may create "
                  "files in it, then save again.");
}
