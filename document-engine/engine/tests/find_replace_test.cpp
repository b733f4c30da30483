// Find what translation (special codes, wildcards, counts and their errors),
// replacement pieces, and the find and replace commands on documents: marks
// between paragraphs, tracked deletions, wildcard swaps, paragraph marks in
// replacements, the match cap and the one-step undo of Replace All.
#include "test_peer/rows.hpp"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "edit/expression.hpp"
#include "edit/find_pattern.hpp"
#include "edit/handlers.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "script_support.hpp"
#include "core_base/text.hpp"

using scribola_doc::Document;
using scribola_engine::cmd::find_pattern::FindOptions;
using scribola_engine::session::Session;
namespace fp = scribola_engine::cmd::find_pattern;

namespace {

// Every option except wildcards keeps its default, so a row that uses this differs from a plain
// row by that one flag.
FindOptions wild() {
    FindOptions o;
    o.wildcards = true;
    return o;
}

// Folds both outcomes into one string, so a table row can expect either a pattern or an error:
// "a{3,2}" with wildcards gives "error: {3,2} is not a valid count". A test that needs the other
// fields of the result calls `fp::compile` itself.
std::string compiled(std::string_view text, const FindOptions& o) {
    auto c = fp::compile(text, o);
    return c ? c.value().pattern : "error: " + c.error();
}

// Takes the parse result without a check, so the text must be valid JSON.
jsonkit::Value args(std::string_view json) {
    return jsonkit::parse(json).value();
}

// Runs the command on the caller's session, so what it changes (selection, kept find options,
// document) carries over to the next call. The "error: " prefix lets one comparison cover success
// and failure.
std::string run_json(Session& s, std::string_view id, std::string_view json) {
    auto r = s.run(id, args(json));
    if (!r)
        return "error: " + r.error().text();
    return jsonkit::to_string(r.value());
}

} // namespace

// The pattern stands for a paragraph mark with \r and for a section break with \x{1D}. That is why
// `?`, `*` and `[!...]` exclude both characters: a wildcard must not run over the end of a
// paragraph.
TEST(FindPattern, TranslatesTheFourKindsOfFindWhat) {
    FindOptions plain;
    FindOptions literal;
    literal.special = false;
    FindOptions regex;
    // With `wholeWord` too, the expression is put in a group before the boundaries go on. Without
    // the group, "a|an" would become "\ba|an\b", which ties each boundary to one alternative only.
    regex.regex = true;
    regex.wholeWord = true;
    // The gap class goes between letters and takes the place of the typed space, so "ab c" also
    // finds "abc" and "a b c". It admits spaces, tabs and no-break spaces, but no marks.
    FindOptions spaces;
    spaces.ignoreSpace = true;
    struct Case {
        std::string_view text;
        FindOptions opts;
        std::string_view want;
    };
    // A numeric code needs its leading zero: "^0150" is an en dash, while "^150" is searched as
    // typed, as is "^P", since codes are case-sensitive. `*` becomes a lazy repeat, so "colo*r"
    // stops at the first r. `<` and `>` become a boundary plus a look at the word side, which
    // tells a word's start from its end. Counts accept a comma or semicolon and drop spaces, even
    // wide ones; a missing lower bound becomes 0. "99999999999" must report the limit of 1000 and
    // not overflow.
    const Case cases[] = {
        {"a.b", plain, "a\\.b"},
        {"^p^t^#", plain, "\\r\\t[0-9]"},
        {"^P", plain, "\\^P"},
        {"^0150", plain, "–"},
        {"^u8364", plain, "€"},
        {"^150", plain, "\\^150"},
        {"ab c", spaces, "a[ \\t\\x{A0}]*b[ \\t\\x{A0}]*c"},
        {"^p", literal, "\\^p"},
        {"a|an", regex, "\\b(?:a|an)\\b"},
        {"colou?r", wild(), "colou[^\\r\\x{1D}]r"},
        {"colo*r", wild(), "colo[^\\r\\x{1D}]*?r"},
        {"<(int)>", wild(), "\\b(?=\\w)(int)\\b(?<=\\w)"},
        {"(int)@", wild(), "(int)+"},
        {"[!0-9]", wild(), "[^\\r\\x{1D}0-9]"},
        {"a{2,3}", wild(), "a{2,3}"},
        {"a{2;3}", wild(), "a{2,3}"},
        {"a{ 2 , 3 }", wild(), "a{2,3}"},
        {"a{\u00A02\u3000}", wild(), "a{2}"},
        {"a{,3}", wild(), "a{0,3}"},
        {"a{2,}", wild(), "a{2,}"},
        {"\\*", wild(), "\\*"},
        {"[9-0]", wild(), "error: [9-0] is not in ascending order"},
        {"[]", wild(), "error: [ ] needs at least one character"},
        {"[!]", wild(), "error: [ ] needs at least one character"},
        {"ab[c", wild(), "error: a [ needs a closing ]"},
        {"a{2", wild(), "error: a { needs a closing }"},
        {"a{x}", wild(), "error: {x} is not a valid count"},
        {"a{}", wild(), "error: {} is not a valid count"},
        {"a{1001}", wild(), "error: counts go up to 1000"},
        {"a{99999999999}", wild(), "error: counts go up to 1000"},
        {"a{3,2}", wild(), "error: {3,2} is not a valid count"},
        {"\\1", wild(), "error: back-references (\\1) work in Replace with, not in Find what"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(compiled(c.text, c.opts), c.want) << c.text;
    }

    // The flag must be set however the mark is written, as ^p or as its character code ^13.
    EXPECT_TRUE(fp::compile("^p^p", plain).value().spans_paragraphs);
    EXPECT_TRUE(fp::compile("^13", plain).value().spans_paragraphs);
    // A wildcard search is case-sensitive by default, a plain one is not.
    EXPECT_FALSE(fp::compile("Cat", wild()).value().case_insensitive);
    EXPECT_TRUE(fp::compile("Cat", plain).value().case_insensitive);
    // Both sides of the length limit: 1024 characters compile, 1025 are refused with a message.
    EXPECT_TRUE(fp::compile(std::string(1024, 'a'), plain));
    EXPECT_EQ(compiled(std::string(1025, 'a'), plain),
              "error: the Find what text is longer than 1024 characters");
}

// A pattern that would backtrack without end stops at the library's limit
// and fails the search; it does not hold the editor.
TEST(FindReplace, EndlessBacktrackingStopsAtTheLimit) {
    // The first paragraph has no x or y, so the matcher would have to try every way to split 3000
    // letters among five repeats before giving up. The second paragraph does hold a match, yet the
    // whole search reports the error and no partial result.
    Session s(Document::from_text(std::string(3000, 'a') + "\nabcdefx"));
    EXPECT_EQ(run_json(s, "edit.advancedFind", R"({"text": "?@?@?@?@?@[xy]", "wildcards": true})"),
              "error: bad parameters: bad pattern: match limit exceeded");
}

TEST(FindPattern, ReplacementPiecesExpand) {
    FindOptions regex;
    regex.regex = true;
    FindOptions plain;
    FindOptions literal;
    literal.special = false;
    // Stands in for the groups of a match. A group without a value expands to nothing, which is
    // why "$9" leaves no trace in the result.
    auto groups = [](std::uint32_t g) -> std::optional<std::string_view> {
        if (g == 1)
            return std::string_view("one");
        if (g == 2)
            return std::string_view("two");
        return std::nullopt;
    };
    // Maps the name to group 2, so both "${word}" and "$word" end up as "two".
    auto names = [](std::string_view n) -> std::optional<std::uint32_t> {
        if (n == "word")
            return 2u;
        return std::nullopt;
    };
    struct Case {
        std::string_view with;
        FindOptions opts;
        std::string_view want;
    };
    // The found text is "f", a section break and "g"; the clipboard text is "a\r\nb\nc". Either
    // kind of clipboard line end turns into a single paragraph mark. "$1a" is read as one name,
    // "1a", and not as group 1 followed by "a"; as no such name exists, it gives an empty text.
    // "$$" gives one dollar sign.
    const Case cases[] = {
        {"^&^&", plain, "f\rgf\rg"}, // a section break in the found text becomes a paragraph mark
        {"^&", literal, "^&"},
        {"[^c]", plain, "[a\rb\rc]"},
        {"\\2 \\1", wild(), "two one"},
        {"${word} $word $$ \\n$9", regex, "two two $ \r"},
        {"$1a", regex, ""},
        {"$1", regex, "one"},
        {"x^t^0150", plain, "x\t–"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // Order matters: parsing leaves group names in the pieces, `resolve_names` turns them into
        // numbers, and `expand` can look groups up by number only.
        const auto pieces = fp::resolve_names(fp::parse_replace(c.with, c.opts), names);
        EXPECT_EQ(fp::expand(pieces, "f\x1Dg", groups, "a\r\nb\nc"), c.want) << c.with;
    }
}

TEST(FindReplace, FindsAcrossMarksOnlyBetweenSiblingParagraphs) {
    Session s(Document::from_text("ab\ncd\nef"));
    // The match starts before the b in the first paragraph and ends after the c in the second; the
    // mark between them belongs to neither offset.
    EXPECT_EQ(run_json(s, "edit.advancedFind", R"({"text": "b^pc"})"),
              R"({"count":1,"matches":[{"start":{"story":"body","path":[0],"off":1},"end":{"story":"body","path":[1],"off":1}}],"highlight":false})");
    // A match that ends with the mark ends at the start of the next paragraph.
    EXPECT_EQ(run_json(s, "edit.find", R"({"text": "ef^p"})"), R"({"count":0,"matches":[]})");
    EXPECT_EQ(run_json(s, "edit.find", R"({"text": "d^p"})"),
              R"({"count":1,"matches":[{"start":{"story":"body","path":[1],"off":1},"end":{"story":"body","path":[2],"off":0}}]})");
    // The find command also selects what it found, here from before the d to the start of the last
    // paragraph.
    EXPECT_EQ(script::selection(s), "1:1-2:0");
    // An empty pattern reports nothing, and options stay for the next find.
    EXPECT_EQ(run_json(s, "edit.find", R"({"text": "x*", "regex": true})"), R"({"count":0,"matches":[]})");
    // The regex flag comes from the call before. Read as plain text, "[ce]" would match nothing
    // here.
    EXPECT_EQ(run_json(s, "edit.find", R"({"text": "[ce]"})"),
              R"({"count":2,"matches":[{"start":{"story":"body","path":[1],"off":0},"end":{"story":"body","path":[1],"off":1}},{"start":{"story":"body","path":[2],"off":0},"end":{"story":"body","path":[2],"off":1}}]})");
    EXPECT_EQ(run_json(s, "edit.find", R"~({"text": "(", "regex": true})~"),
              "error: bad parameters: bad pattern: missing closing parenthesis");
}

// Word starts, word ends and whole words, on both roads (listing and
// replacing): a word character is any letter or number, not only ASCII.
TEST(FindReplace, WordAssertionsFollowUnicodeLetters) {
    struct Case {
        const char* text;
        const char* find; // the arguments of the search
        const char* want; // the matched texts, or the error
    };
    // The Czech rows fail if only ASCII letters count as word characters: "č" would then end a
    // word, and "aj" would pass as a whole word inside "čaj". In "kůň ků" the pattern "k?>" takes
    // only the second word, because in the first one a letter follows the ů. In "ab cd", "<*>"
    // gives two matches, not one long one, since the star is lazy.
    const Case cases[] = {
        {"ab cd", R"({"text": "<*>", "wildcards": true})", "ab|cd"},
        {"ab cd", R"({"text": "<?", "wildcards": true})", "a|c"},
        {"ab cd", R"({"text": "?>", "wildcards": true})", "b|d"},
        {"pít čaj", R"({"text": "čaj", "wholeWord": true})", "čaj"},
        {"čaj", R"({"text": "aj", "wholeWord": true})", ""},
        {"čaj kůň", R"({"text": "aj", "matchSuffix": true})", "aj"},
        {"čaj kůň", R"({"text": "aj", "matchPrefix": true})", ""},
        {"čaj kůň", R"({"text": "ků", "matchPrefix": true})", "ků"},
        {"čaj kůň", R"({"text": "<(č)?", "wildcards": true})", "ča"},
        {"kůň ků", R"({"text": "k?>", "wildcards": true})", "ků"},
        // A typed expression's word assertions and classes are Unicode's too.
        {"ten čas běží", R"({"text": "\\bčas\\b", "regex": true})", "čas"},
        {"čas", R"({"text": "\\w+", "regex": true})", "čas"},
        {"čas", R"({"text": "\\Bas", "regex": true})", "as"},
        // The library reads a typed "\b{end}" as a boundary and the text "{end}".
        {"b{end}", R"({"text": "b\\b{end}", "regex": true})", "b{end}"},
        {"x", R"({"text": "(", "regex": true, "wholeWord": true})",
         "error: bad parameters: bad pattern: missing closing parenthesis"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // A new session for each row, because find options stay in a session: the wildcards of one
        // row would otherwise change how the next is read.
        Session s(Document::from_text(c.text));
        auto r = s.run("edit.advancedFind", args(c.find));
        std::string got;
        if (!r) {
            got = "error: " + r.error().text();
        } else {
            // The offsets of a match count bytes of the paragraph's text, so they can cut it
            // directly: in "pít čaj" the match runs from 5 to 9, as í and č take two bytes each.
            // Reading only the first paragraph is enough, since no row has a line break.
            const std::string_view para = s.document.body[0]->para()->text;
            for (const auto& m : r.value().get("matches")->get_array()) {
                const auto from = m.get("start")->get("off")->get_number().u64();
                const auto to = m.get("end")->get("off")->get_number().u64();
                // Joins the matches with a bar, so one string shows both their number and their
                // texts.
                got += std::string(got.empty() ? "" : "|") + std::string(para.substr(from, to - from));
            }
        }
        EXPECT_EQ(got, c.want) << c.text << " " << c.find;
    }
    Session s(Document::from_text("pít čaj, čajovna"));
    // The first step leaves "čajovna" alone because "čaj" is not a whole word there. In the
    // second, "<(k?)" takes "ká" from "kávu" and writes it twice, giving "kákávu". The raw string
    // needs its own delimiter because the pattern contains a closing parenthesis followed by a
    // quote, which would end a plain one.
    script::run(s, {{.id = "edit.replaceAll", .args = R"({"text": "čaj", "with": "kávu", "wholeWord": true})",
                     .doc = "pít kávu, čajovna", .result = R"({"replaced":1})"},
                    {.id = "edit.replaceAll", .args = R"~({"text": "<(k?)", "with": "\\1\\1", "wildcards": true})~",
                     .doc = "pít kákávu, čajovna", .result = R"({"replaced":1})"}});
}

// An expression's compiled program may take up to a megabyte.
TEST(FindReplace, ExpressionsHaveASizeLimit) {
    Session s(Document::from_text("x"));
    EXPECT_EQ(run_json(s, "edit.find", R"({"text": "^${300}", "wildcards": true})"), R"({"count":0,"matches":[]})");
    // The largest count that wildcards accept must still fit in the size limit.
    EXPECT_EQ(run_json(s, "edit.find", R"({"text": "^${1000}", "wildcards": true})"), R"({"count":0,"matches":[]})");
    // Three nested counts of 1000 ask for a billion copies of x, so the expression is refused when
    // it is compiled, before any text is searched.
    EXPECT_EQ(run_json(s, "edit.find", R"({"text": "((x{1000}){1000}){1000}", "regex": true})"),
              "error: bad parameters: bad pattern: regular expression is too large");
}

TEST(FindReplace, SectionBreaksAndTablesSplitTheSearchedText) {
    Session s(Document::from_text("ab\ncd"));
    // The break splits the paragraph at its end, which leaves an empty paragraph between "ab" and
    // "cd". This is the gap in the rendered text below.
    s.selection = {scribola_doc::Pos::body(0, 2), scribola_doc::Pos::body(0, 2)};
    ASSERT_TRUE(s.run("layout.break", args(R"({"kind": "continuous"})")));
    // "ab" now ends a section: its mark is a section break, not a paragraph mark.
    EXPECT_EQ(run_json(s, "edit.advancedFind", R"({"text": "b^b"})").find(R"("count":1)"), 1u);
    // Position 1 is right after the opening brace, so the check holds only if the count is the
    // first field of the result.
    EXPECT_EQ(run_json(s, "edit.advancedFind", R"({"text": "b^p"})").find(R"("count":0)"), 1u);
    // A replacement never makes a section break again: a paragraph mark takes its place.
    ASSERT_TRUE(s.run("edit.replaceAll", args(R"({"text": "b^b", "with": "^&"})")));
    // Only one section is left, which shows that "^&" did not put the found break back.
    EXPECT_EQ(s.document.sections().size(), 1u);
    EXPECT_EQ(script::render(s.document), "ab |  | cd");
    Session t(Document::from_text("ab"));
    t.selection = {scribola_doc::Pos::body(0, 2), scribola_doc::Pos::body(0, 2)};
    ASSERT_TRUE(t.run("insert.table", args(R"({"rows": 1, "cols": 1})")));
    // The block after "ab" is now a table, so no paragraph mark joins the text to what follows and
    // "^p" has nothing to match.
    EXPECT_EQ(run_json(t, "edit.advancedFind", R"({"text": "b^p"})").find(R"("count":0)"), 1u)
        << run_json(t, "edit.advancedFind", R"({"text": "b^p"})");
}

TEST(FindReplace, StepsWrapAndReplaceAllIsOneUndoStep) {
    Session s(Document::from_text("one two\nthree four"));
    // The letter o stands at 0:0, 0:6 and 1:7. A step without arguments uses the kept text, and
    // stepping back from the first match wraps to the third, index 2. The replacement with "^p"
    // must switch wildcards off, since the step before left them on. Its three matches lie in
    // "two", "one" and "four", so two paragraphs become five.
    script::run(
        s,
        {
            {.id = "edit.findNext", .args = R"({"text": "o"})", .sel = "0:0-0:1",
             .result = R"({"index":0,"count":3})"},
            {.id = "edit.findPrevious", .sel = "1:7-1:8", .result = R"({"index":2,"count":3})"},
            {.id = "edit.findNext", .sel = "0:0-0:1"},
            {.id = "edit.findNext", .args = R"({"text": "zzz"})", .error = "no matches"},
            {.id = "edit.replaceAll",
             .args = R"~({"text": "([a-z]@) ([a-z]@)", "with": "\\2 \\1", "wildcards": true})~",
             .doc = "two one | four three", .result = R"({"replaced":2})"},
            {.id = "edit.replaceAll",
             .args = R"({"text": "o", "with": "^p", "wildcards": false})",
             .doc = "tw |   | ne | f | ur three", .result = R"({"replaced":3})"},
            {.id = "edit.replaceAll", .args = R"({"text": "qq"})", .result = R"({"replaced":0})"},
            {.id = "edit.replace", .args = R"({})", .result = R"({"remaining":0})"},
        });
    // Both last commands succeeded, so `last_error` also carries notices for the user and does not
    // by itself mean a failure.
    EXPECT_EQ(s.last_error, "All done. We made 0 replacements.");
    // A new session has no kept search text, so the same empty arguments that worked above are now
    // an error.
    Session fresh(Document::from_text("x"));
    EXPECT_EQ(run_json(fresh, "edit.replaceAll", "{}"),
              "error: bad parameters: `text` (string) is required");
    // A tab that is not a string falls back to replace, while an unknown name is refused.
    EXPECT_EQ(run_json(fresh, "edit.findReplace", R"({"tab": 3})"), R"({"open":"replace"})");
    EXPECT_EQ(run_json(fresh, "edit.findReplace", R"({"tab": "page"})"),
              "error: bad parameters: `tab` is find, replace or goto, not `page`");
}

TEST(FindReplace, ReplaceChangesOnlyTheSelectedMatch) {
    Session s(Document::from_text("aXa"));
    // Replace takes two calls to change anything: one to select a match, the next to replace it
    // and move on to the following one. The second call repeats no arguments and relies on the
    // kept text and replacement.
    script::run(s, {
                       // The caret is not a match: nothing is replaced, the first match is selected.
                       {.id = "edit.replace", .args = R"({"text": "a", "with": "b"})", .doc = "aXa",
                        .sel = "0:0-0:1", .result = R"({"remaining":2})"},
                       {.id = "edit.replace", .doc = "bXa", .sel = "0:2-0:3",
                        .result = R"({"remaining":1})"},
                   });
}

TEST(FindReplace, TrackedDeletionsAreNeitherFoundNorCrossed) {
    Session s(Document::from_text("axb"));
    // With tracking on, the delete leaves the x in the paragraph as marked text. Without it the
    // text would be "ab" and the first search would succeed.
    s.document.settings.mut().track_changes = true;
    s.selection = {scribola_doc::Pos::body(0, 1), scribola_doc::Pos::body(0, 2)};
    ASSERT_TRUE(s.run("text.delete", args("{}")));
    // The neighbours of deleted text do not count as adjacent, so a match cannot span the
    // deletion.
    EXPECT_EQ(run_json(s, "edit.advancedFind", R"({"text": "ab"})"),
              R"({"count":0,"matches":[],"highlight":false})");
    EXPECT_EQ(run_json(s, "edit.advancedFind", R"({"text": "x"})"),
              R"({"count":0,"matches":[],"highlight":false})");
}

TEST(FindReplace, StopsAtTheMatchCap) {
    Session s(Document::from_text(std::string(150000, 'a')));
    const auto r = s.run("edit.advancedFind", args(R"({"text": "a"})"));
    ASSERT_TRUE(r);
    // The search stops at 100000 of the 150000 possible matches, so the count is a cap and not the
    // true total. The list in the result is cut much shorter, to 200 entries.
    EXPECT_EQ(r.value().get("count")->get_number().u64(), 100000u);
    EXPECT_EQ(r.value().get("matches")->get_array().size(), 200u);
}

TEST(FindReplace, JoinedOffsetsMapToPositions) {
    namespace ed = scribola_engine::cmd::edit;
    using scribola_doc::Path;
    // "ab", a mark and "cd", from the body paragraphs [0] and [1].
    const std::vector<ed::Seg> segs{{0, 0, 0, 2, false}, {2, 0, 2, 1, true}, {3, 1, 0, 2, false}};
    // A segment refers to its paragraph by index into this list, so the two must agree. Segment
    // {3, 1, 0, 2, false} says: joined offset 3 is offset 0 of the second paragraph, for two
    // characters.
    const std::vector<Path> paths{Path{0}, Path{1}};
    struct Case {
        std::size_t off;
        bool end_bias;
        std::string want;
    };
    // Without the end bias the offset must be where a character or mark begins, so 5, the end of
    // the text, gives nothing. With it, something must end there, so 0 gives nothing. An end at 3,
    // just after the mark, moves to the start of the next paragraph: "1:0".
    const Case cases[] = {
        {2, false, "0:2"}, {2, true, "0:2"}, {3, false, "1:0"}, {3, true, "1:0"},
        {5, true, "1:2"},  {5, false, "-"},  {0, true, "-"},    {0, false, "0:0"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        const auto pos = ed::joined_offset_pos(segs, paths, scribola_doc::StoryRef::body(), c.off, c.end_bias);
        const std::string got = pos ? std::to_string(pos->path.last()) + ":" + std::to_string(pos->off) : "-";
        EXPECT_EQ(got, c.want) << c.off << (c.end_bias ? " with the end bias" : "");
    }
    // A paragraph index past the path list gives nothing.
    EXPECT_FALSE(ed::joined_offset_pos(segs, {Path{0}}, scribola_doc::StoryRef::body(), 4, false));
}

// Replace All over paragraphs with several matches each, formatted runs,
// an inline object and a match across a mark: each replacement takes the
// properties of the first character it replaces, the object stays, and one
// undo brings the whole text and its runs back.
TEST(FindReplace, ReplaceAllKeepsRunsAndObjectsAndUndoesAtOnce) {
    Session s(Document::from_text("lorem ipsum lorem ipsum\nx lorem ipsum\ntail lorem\nipsum"));
    s.selection = {scribola_doc::Pos::body(0, 6), scribola_doc::Pos::body(0, 11)};
    ASSERT_TRUE(s.run("format.bold", args("{}")));
    // Puts the inline object at the end of the paragraph, behind the text that is about to be
    // replaced.
    s.selection = {scribola_doc::Pos::body(1, 13), scribola_doc::Pos::body(1, 13)};
    ASSERT_TRUE(s.run("insert.bookmark", args(R"({"name": "here"})")));
    // Taken after the bold and the bookmark, so the undo steps at the end must restore those too,
    // but not go past them.
    const Document before = s.document;
    // Three matches: two in the first paragraph and one in the second. In the last two paragraphs
    // a mark, not a space, parts the words, so they are left for the next replacement.
    const std::string swapped = run_json(
        s, "edit.replaceAll", R"~({"text": "(lorem) (ipsum)", "with": "\\2 \\1", "wildcards": true})~");
    EXPECT_EQ(swapped, R"({"replaced":3})");
    const auto* p0 = s.document.body[0]->para();
    EXPECT_EQ(p0->text, "ipsum lorem ipsum lorem");
    // The first replacement starts in plain text; the bold word went with it.
    ASSERT_EQ(p0->runs.size(), 1u);
    EXPECT_FALSE(p0->runs[0].props.bold);
    const auto* p1 = s.document.body[1]->para();
    // Rules out an empty list, for which the comparison that follows could pass without showing
    // anything.
    EXPECT_FALSE(p1->objects.empty());
    EXPECT_EQ(p1->objects, before.body[1]->para()->objects);
    EXPECT_EQ(p1->plain_text().substr(0, 13), "x ipsum lorem");
    // Wildcards are switched off by name, because the option is still on from the first
    // replacement.
    EXPECT_EQ(run_json(s, "edit.replaceAll", R"~({"text": "lorem^pipsum", "with": "L^pI", "wildcards": false})~"),
              R"({"replaced":1})");
    EXPECT_EQ(script::render(s.document).substr(script::render(s.document).rfind("tail")), "tail L | I");
    // One undo for each of the two Replace All calls, however many matches each changed.
    ASSERT_TRUE(s.run("edit.undo", args("{}")));
    ASSERT_TRUE(s.run("edit.undo", args("{}")));
    EXPECT_TRUE(s.document.same_content(before));
}

TEST(GoTo, PagesBookmarksParagraphsAndBack) {
    Session s(Document::from_text("a\nb\nc"));
    // Paragraph numbers count from 1, so 3 gives "2:0", and a number past the end stops at the
    // last paragraph. "_top" works without such a bookmark being in the document, while any
    // unknown name is an error. Going back fails, as nothing has been edited yet: caret moves
    // alone do not count.
    script::run(s, {
                       {.id = "edit.goto", .args = R"({"paragraph": 3})", .sel = "2:0"},
                       {.id = "edit.goto", .args = R"({"paragraph": 1000})", .sel = "2:0"},
                       {.id = "edit.goto", .args = R"({"bookmark": "_top"})", .sel = "0:0"},
                       {.id = "edit.goto", .args = R"({"bookmark": "x"})", .error = "no bookmark `x`"},
                       {.id = "edit.goto", .args = R"({"page": 0})", .sel = "0:0"},
                       {.id = "edit.goto", .args = R"({"pageBy": 1.0, "page": 9})", .sel = "0:0"},
                       {.id = "edit.goBack", .error = "no edits to go back to yet"},
                   });
    ASSERT_FALSE(s.ui_requests.empty());
    EXPECT_EQ(jsonkit::to_string(s.ui_requests.back()), R"({"scrollTo":"caret"})");
    // Emptied so that the next check sees the request of the next command and not an older one.
    s.ui_requests.clear();
    // A negative page asks the interface to open the dialog.
    ASSERT_TRUE(s.run("edit.goto", args(R"({"page": -1})")));
    EXPECT_EQ(jsonkit::to_string(s.ui_requests.back()), R"({"open":"goto"})");
    // Typing z after the c leaves the caret at 2:2. Going back must return there, to where the
    // edit ended, and not to 2:1, where it began.
    s.selection = {scribola_doc::Pos::body(2, 1), scribola_doc::Pos::body(2, 1)};
    ASSERT_TRUE(s.run("text.insert", args(R"({"text": "z"})")));
    ASSERT_TRUE(s.run("edit.goto", args(R"({"paragraph": 1})")));
    script::run(s, {{.id = "edit.goBack", .sel = "2:2"}});
}

TEST(FormatPainter, CopiesOnceOrStaysWhenSticky) {
    Session s(Document::from_text("ab cd ef"));
    ASSERT_TRUE(s.run("select.range", args(R"({"anchor": {"block": 0, "off": 0}, "focus": {"block": 0, "off": 2}})")));
    ASSERT_TRUE(s.run("format.bold", args("{}")));
    s.selection = {scribola_doc::Pos::body(0, 1), scribola_doc::Pos::body(0, 1)};
    // A second call of the painter switches it off and drops the copied formatting. A normal copy
    // is used up by one paste, so the next one fails; a sticky copy remains. The sticky copy is
    // taken from the "c", which the earlier paste made bold. A selection is painted exactly, as
    // "c" in "cd", while a bare caret at offset 7 paints the whole word "ef".
    script::run(
        s,
        {
            {.id = "edit.formatPainter", .result = R"({"active":true})"},
            {.id = "edit.formatPainter", .result = R"({"active":false})"},
            {.id = "edit.pasteFormat", .error = "no formatting copied"},
            {.id = "edit.copyFormat", .sel = "0:1"},
            {.id = "select.range", .args = R"({"anchor": {"block": 0, "off": 3}, "focus": {"block": 0, "off": 4}})"},
            {.id = "edit.pasteFormat", .doc = R"(<{"bold":true,"boldCs":true}>ab</> <{"bold":true,"boldCs":true}>c</>d ef)"},
            {.id = "edit.pasteFormat", .error = "no formatting copied"},
            {.id = "edit.formatPainter", .args = R"({"sticky": true})", .result = R"({"active":true})"},
            {.id = "select.range", .args = R"({"anchor": {"block": 0, "off": 7}, "focus": {"block": 0, "off": 7}})"},
            {.id = "edit.pasteFormat", .doc = R"(<{"bold":true,"boldCs":true}>ab</> <{"bold":true,"boldCs":true}>c</>d <{"bold":true,"boldCs":true}>ef</>)"},
            {.id = "edit.pasteFormat"},
        });
}

// The three rules: a word takes only the copied formatting (its own link and
// symbol font go) but keeps its tracked marks; a run of a selection keeps its
// own link and symbol font always; a paragraph takes the copied paragraph
// formatting whole.
TEST(FormatPainter, PasteRulesKeepLinksAndTrackedMarks) {
    namespace ed = scribola_engine::cmd::edit;
    scribola_doc::CharProps copied;
    copied.bold = true;
    scribola_doc::CharProps linked = copied;
    linked.link = "#other";
    // The target has one property of each kind: plain formatting that must go, a link and a symbol
    // font whose fate depends on the rule, and a tracked insertion that must stay.
    scribola_doc::CharProps run;
    run.italic = true;
    run.link = "#own";
    run.ins = 4;
    run.rare.mut().sym_font = "Symbol";
    struct Case {
        bool range;
        const scribola_doc::CharProps* with;
        std::string_view link;
        std::uint32_t ins;
        std::string_view sym_font;
    };
    // Only the first column decides whether the target's own link survives. A word takes the link
    // of the copy, or loses its own when the copy has none; a selected run keeps "#own" even if
    // the copy brings another link.
    const Case cases[] = {
        {false, &copied, "", 4, ""},
        {false, &linked, "#other", 4, ""},
        {true, &copied, "#own", 4, "Symbol"},
        {true, &linked, "#own", 4, "Symbol"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // The painters change their argument in place, so each row needs its own copy of the run.
        scribola_doc::CharProps got = run;
        if (c.range)
            ed::paint_range{*c.with}(got);
        else
            ed::paint_word{*c.with}(got);
        EXPECT_EQ(got.bold, std::optional<bool>(true));
        // Painting replaces the formatting and does not add to it: italic is absent from the copy,
        // so it must go.
        EXPECT_FALSE(got.italic) << c.range;
        EXPECT_EQ(got.link.value_or(""), c.link) << c.range;
        EXPECT_EQ(got.ins, std::optional<std::uint32_t>(c.ins)) << c.range;
        EXPECT_EQ(got.rare->sym_font.value_or(""), c.sym_font) << c.range;
    }
    scribola_doc::props::ParaProps para, target;
    para.style = "Quote";
    target.style = "Heading1";
    target.keep_next = true;
    ed::paint_para{para}(target);
    // Full equality also shows that `keep_next`, which the copy does not set, was cleared.
    EXPECT_EQ(target, para);
    // The word at the caret in a tracked insertion stays inserted.
    Session s(Document::from_text("ab cd"));
    s.selection = {scribola_doc::Pos::body(0, 0), scribola_doc::Pos::body(0, 2)};
    ASSERT_TRUE(s.run("format.bold", args("{}")));
    ASSERT_TRUE(s.run("edit.copyFormat", args("{}")));
    auto& marked = s.document.body[0].make_mut().para()->runs;
    ASSERT_EQ(marked.size(), 2u);
    // Sets the insertion mark straight on the run " cd", without a command, so the run is longer
    // than the word that will be painted.
    marked[1].props.ins = 1;
    s.selection = {scribola_doc::Pos::body(0, 4), scribola_doc::Pos::body(0, 4)};
    ASSERT_TRUE(s.run("edit.pasteFormat", args("{}")));
    // Looks the runs up again, because the paste edits them. The last run is the painted "cd",
    // which must be both inserted and bold.
    const auto& runs = s.document.body[0]->para()->runs;
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().props.ins, std::optional<std::uint32_t>(1));
    EXPECT_EQ(runs.back().props.bold, std::optional<bool>(true));
}

// Formatting copied from a tracked deletion or insertion carries no revision
// mark onto the painted text, whether a word or a selection takes it.
TEST(FormatPainter, CopiedFormattingLeavesRevisionMarksBehind) {
    for (const bool range : {false, true}) {
        Session s(Document::from_text("ab cd ef"));
        auto& runs = s.document.body[0].make_mut().para()->runs;
        ASSERT_EQ(runs.size(), 1u);
        scribola_doc::Run tracked = runs[0];
        tracked.len = 2;
        tracked.props.bold = true;
        // Revision number 0 still counts as a mark, because the fields are optional: the checks
        // below ask whether a mark is present, not whether it is zero.
        tracked.props.del = 0;
        tracked.props.ins = 0;
        tracked.props.rare.mut().fmt_change = scribola_doc::props::PropChange<scribola_doc::CharProps>{};
        // The old run must shrink before the new one goes in front of it. Afterwards index 0 would
        // be the new run, and the lengths must still add up to the eight characters of the text.
        runs[0].len -= 2;
        runs.insert(runs.begin(), tracked);
        s.selection = {scribola_doc::Pos::body(0, 1), scribola_doc::Pos::body(0, 1)};
        ASSERT_TRUE(s.run("edit.copyFormat", args("{}")));
        // Both ways must paint the same characters, "cd" at offsets 3 to 5: one by selecting them,
        // the other from a caret inside the word.
        if (range)
            s.selection = {scribola_doc::Pos::body(0, 3), scribola_doc::Pos::body(0, 5)};
        else
            s.selection = {scribola_doc::Pos::body(0, 4), scribola_doc::Pos::body(0, 4)};
        ASSERT_TRUE(s.run("edit.pasteFormat", args("{}"))) << s.last_error;
        const auto& para = *s.document.body[0]->para();
        std::size_t at = 0;
        for (const auto& run : para.runs) {
            // Looks only at runs that start inside "cd". The run copied from keeps its marks and
            // would fail these checks.
            if (at >= 3 && at < 5) {
                EXPECT_EQ(run.props.bold, std::optional<bool>(true)) << range;
                EXPECT_FALSE(run.props.del) << range;
                EXPECT_FALSE(run.props.ins) << range;
                EXPECT_FALSE(run.props.rare->fmt_change) << range;
            }
            at += run.len;
        }
    }
}

// The session keeps a search's matches as paragraph indexes and offsets. Over
// runs of several formats, a table, a tracked deletion and matches across
// marks, every match it lists is the one the position-placing search of
// Replace All finds; stepping from inside a cell selects the next and the
// previous of those; a search inside the selection keeps the matches lying
// wholly in it.
TEST(FindReplace, KeptMatchesAreThePositionsReplaceAllFinds) {
    namespace ed = scribola_engine::cmd::edit;
    using scribola_doc::Pos;
    using scribola_engine::session::Selection;
    Session s(Document::from_text("lorem ipsum lorem\nipsum dolor ipsum\ntail lorem\nend ipsum"));
    // Makes only "ips" bold, so a match of "ipsum" has to run over two formats.
    s.selection = {Pos::body(0, 6), Pos::body(0, 9)};
    ASSERT_TRUE(s.run("format.bold", args("{}")));
    s.selection = Selection::caret(Pos::body(2, 10));
    ASSERT_TRUE(s.run("insert.table", args(R"({"rows": 2, "cols": 2})")));
    ASSERT_TRUE(s.run("text.insert", args(R"({"text": "ipsum in a cell ipsum"})")));
    // Kept for later, because the following steps move the selection and the stepping checks must
    // start inside the cell.
    const Pos in_cell = s.selection.focus;
    ASSERT_GT(in_cell.path.size(), 1u);
    s.document.settings.mut().track_changes = true;
    // Marks "dolor " as deleted, so the two remaining words of that paragraph have a tracked
    // deletion between them.
    s.selection = {Pos::body(1, 6), Pos::body(1, 12)};
    ASSERT_TRUE(s.run("text.delete", args("{}")));
    s.document.settings.mut().track_changes = false;
    const char* finds[] = {
        R"({"text": "ipsum", "wildcards": false, "regex": false})",
        R"({"text": "m^pi", "wildcards": false, "regex": false})",
        R"({"text": "m^p", "wildcards": false, "regex": false})",
        R"({"text": "u"})",
        R"({"text": "[a-z]@m", "wildcards": true})",
        R"({"text": "<i?s", "wildcards": true})",
        R"({"text": "m\\r", "wildcards": false, "regex": true})",
    };
    std::size_t total = 0;
    for (const char* find : finds) {
        // Both searches take the pattern from the session, so it has to be read before either
        // runs. Options a row does not name carry over from the row before, which is why most rows
        // name both flags.
        ed::read_find_options(s, args(find));
        auto kept = ed::match_ranges(s, scribola_doc::StoryRef::body());
        auto placed = ed::find_all(s, scribola_doc::StoryRef::body(), false);
        ASSERT_TRUE(kept && placed) << find;
        ASSERT_EQ(kept.value().size(), placed.value().size()) << find;
        for (std::size_t i = 0; i < placed.value().size(); ++i) {
            EXPECT_EQ(kept.value()[i].start, placed.value()[i].start) << find << " #" << i;
            EXPECT_EQ(kept.value()[i].end, placed.value()[i].end) << find << " #" << i;
        }
        total += placed.value().size();
    }
    // Two empty lists would agree as well, so the total shows that the patterns really found
    // something.
    EXPECT_GE(total, 20u);

    // The session still holds the last pattern of the loop, so the first is read again before
    // stepping.
    ed::read_find_options(s, args(finds[0]));
    const auto placed = ed::find_all(s, scribola_doc::StoryRef::body(), false).value();
    // Finds the first match that does not start before the caret. That one must be selected by
    // stepping forward, and the one before it by stepping back.
    std::size_t next = 0;
    while (next < placed.size() && placed[next].start < in_cell)
        ++next;
    // The caret needs a match on both sides: otherwise a step would wrap, or `next - 1` would
    // leave the list.
    ASSERT_TRUE(next > 0 && next < placed.size());
    s.selection = Selection::caret(in_cell);
    ASSERT_TRUE(s.run("edit.findNext", args("{}")));
    EXPECT_EQ(s.selection.anchor, placed[next].start);
    EXPECT_EQ(s.selection.focus, placed[next].end);
    // The step forward moved the selection, so the caret goes back into the cell first.
    s.selection = Selection::caret(in_cell);
    ASSERT_TRUE(s.run("edit.findPrevious", args("{}")));
    EXPECT_EQ(s.selection.anchor, placed[next - 1].start);
    EXPECT_EQ(s.selection.focus, placed[next - 1].end);

    // The first paragraph holds three matches of lorem or ipsum, the selection two.
    s.selection = {Pos::body(0, 0), Pos::body(0, 11)};
    EXPECT_EQ(run_json(s, "edit.advancedFind", R"~({"text": "(lorem|ipsum)", "regex": true, "in": "selection"})~"),
              R"({"count":2,"matches":[{"start":{"story":"body","path":[0],"off":0},"end":{"story":"body","path":[0],"off":5}},{"start":{"story":"body","path":[0],"off":6},"end":{"story":"body","path":[0],"off":11}}],"highlight":false})");
}

// Kept match ranges go with any change of the document, and stay while
// the document does not change.
TEST(FindHighlights, TheKeptRangesGoWhenTheDocumentChanges) {
    Session s(Document::from_text("abc abc"));
    // The stored list is empty, because the test only asks whether the cache is still there. It is
    // filed under the current generation of the session, as a valid cache would be.
    auto keep = [&] { s.highlight_cache.emplace(s.generation, std::vector<std::pair<scribola_doc::Pos, scribola_doc::Pos>>{}); };
    keep();
    ASSERT_TRUE(s.run("caret.set", support::J(R"({"pos": {"block": 0, "off": 1}})")).ok());
    EXPECT_TRUE(s.highlight_cache) << "a caret move changes no text";
    ASSERT_TRUE(s.run("text.insert", support::J(R"({"text": "x"})")).ok());
    EXPECT_FALSE(s.highlight_cache) << "typing changed the text";
}
