// Formatting, list, outline, style, design and view commands through
// Session::run: change case cycling, tab stops and borders, sorting and
// moves, the outline's collapse levels and hidden rule, list definitions,
// style matching and the inspector, design presets, zoom, character codes,
// the Unicode toggle, Paste Special and column blocks.
#include "jsonkit/write.hpp"
#include "test_peer/rows.hpp"
#include "scribola_doc/collate.hpp"
#include "scribola_engine/cmd.hpp"
#include "scribola_engine/session.hpp"
#include "script_support.hpp"
#include "support.hpp"
#include "text/symbol_handlers.hpp"
#include "core_base/number.hpp"

using scribola_doc::Document;
using scribola_doc::Pos;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

namespace {

// Returns either the result as JSON or "error: " and the message, so one string comparison covers
// both outcomes. A failure doesn't stop the test by itself: where the return value is ignored,
// only the checks that follow show whether the command worked.
std::string fv_run(Session& s, std::string_view id, std::string_view args = "{}") {
    auto r = s.run(id, support::J(args));
    if (!r)
        return "error: " + r.error().text();
    return jsonkit::to_string(r.value());
}

// Blocks are counted from 0 and offsets are bytes of UTF-8 text, so a letter outside ASCII moves
// an offset by more than one.
void fv_select(Session& s, std::uint32_t b1, std::size_t o1, std::uint32_t b2, std::size_t o2) {
    s.selection = Selection{Pos::body(b1, o1), Pos::body(b2, o2)};
}

} // namespace

TEST(ChangeCase, CyclesAndKeepsTheSelection) {
    Session s(Document::from_text("hello world. again"));
    fv_select(s, 0, 0, 0, 18);
    // Without a mode, each run picks the next case from what the text looks like now: lower to
    // upper, upper to capitalised words, and back to lower. The first three steps therefore depend
    // on their order. "toggle" flips every letter of the sentence-cased text the step before it
    // left.
    script::run(s, {
                       {.id = "format.changeCase", .doc = "HELLO WORLD. AGAIN", .sel = "0:0-0:18"},
                       {.id = "format.changeCase", .doc = "Hello World. Again"},
                       {.id = "format.changeCase", .doc = "hello world. again"},
                       {.id = "format.changeCase", .args = R"({"mode": "sentence"})", .doc = "Hello world. Again"},
                       {.id = "format.changeCase", .args = R"({"mode": "toggle"})", .doc = "hELLO WORLD. aGAIN"},
                   });
    Session t(Document::from_text("straße"));
    // "straße" has six letters but 7 bytes, since ß takes two. Upper case turns ß into SS, which
    // is also two bytes, so the end of the selection stays at 7.
    fv_select(t, 0, 0, 0, 7);
    script::run(t, {{.id = "format.changeCase", .args = R"({"mode": "upper"})", .doc = "STRASSE", .sel = "0:0-0:7"}});
}

// Tracked, the old letters are marked deleted and the new text carries the
// insertion only, not the old run's formatting change, in every paragraph.
TEST(ChangeCase, TrackedReplacementsAreInsertionsOnly) {
    using scribola_doc::Revision;
    Document d = Document::from_text("ab\ncd");
    d.settings.mut().track_changes = true;
    scribola_doc::props::CharProps changed;
    // Gives the old run a recorded formatting change. If the replacement simply copied the run's
    // properties, the inserted text would carry this record as well.
    changed.rare.mut().fmt_change = scribola_doc::props::PropChange<scribola_doc::props::CharProps>{};
    for (std::uint32_t b = 0; b < 2; ++b)
        ASSERT_TRUE(d.format_range(Pos::body(b, 0), Pos::body(b, 2),
                                   [&](scribola_doc::props::CharProps& c) { c = changed; })
                        .ok());
    Session s(std::move(d));
    fv_select(s, 0, 0, 1, 2);
    fv_run(s, "format.changeCase", R"({"mode": "upper"})");
    const auto& revs = *s.document.revisions;
    for (std::uint32_t b = 0; b < 2; ++b) {
        const auto& p = *s.document.body[b]->para();
        std::string inserted, deleted;
        std::size_t at = 0;
        // Runs hold only a length, so `at` adds up the lengths to find each run's piece of the
        // text. Deleted and inserted letters both stay in the paragraph's text, and the run's
        // `ins` or `del` tells which is which.
        for (const auto& r : p.runs) {
            const std::string piece = p.text.substr(at, r.len);
            at += r.len;
            if (r.props.ins) {
                inserted += piece;
                EXPECT_EQ(revs.at(*r.props.ins).kind, Revision::Kind::Insert) << b;
                EXPECT_FALSE(r.props.del) << b;
                EXPECT_FALSE(r.props.rare->fmt_change) << b;
            } else if (r.props.del) {
                deleted += piece;
                EXPECT_EQ(revs.at(*r.props.del).kind, Revision::Kind::Delete) << b;
            }
        }
        EXPECT_EQ(inserted, b ? "CD" : "AB");
        EXPECT_EQ(deleted, b ? "cd" : "ab");
    }
    // The selection covers every letter changed, old and new, so that the
    // next Shift+F3 changes all of them.
    EXPECT_EQ(script::selection(s), "0:0-1:4");
    // The letters that count now read "AB" and "CD", so the next case in the cycle capitalises
    // them to "Ab" and "Cd". This works only because the first change left both paragraphs
    // selected.
    fv_run(s, "format.changeCase");
    for (std::uint32_t b = 0; b < 2; ++b) {
        const auto& p = *s.document.body[b]->para();
        std::string live;
        std::size_t at = 0;
        for (const auto& r : p.runs) {
            // Letters marked deleted are still part of the text. Leaving them out gives what the
            // document would read with the changes accepted.
            if (!r.props.del)
                live += p.text.substr(at, r.len);
            at += r.len;
        }
        EXPECT_EQ(live, b ? "Cd" : "Ab");
    }
}

TEST(ChangeCase, TurkicTagsOfEveryFormDotTheI) {
    // The same language tags as AutoCorrect's case rules: two- and
    // three-letter Turkish and Azerbaijani, Crimean Tatar, in any case.
    for (const char *tag : {"tr-TR", "tur", "AZ", "aze-AZ", "crh", " tr "}) {
        Document d = Document::from_text("");
        scribola_doc::props::CharProps c;
        c.lang = tag;
        // Inserts the text with the tag on its run, so the case rules find the language in the
        // text itself and not in the document's defaults.
        ASSERT_TRUE(d.insert_text(Pos::body(0, 0), "kIi", c).ok());
        Session s(std::move(d));
        fv_select(s, 0, 0, 0, 3);
        fv_run(s, "format.changeCase", R"({"mode": "upper"})");
        EXPECT_EQ(s.document.para_at(Pos::body(0, 0))->text, "KI\u0130") << tag;
        // The upper-cased text has 4 bytes, one more than before, because İ takes two. Lowering
        // its last letter needs the selection to have grown with it from 3 to 4.
        fv_run(s, "format.changeCase", R"({"mode": "lower"})");
        EXPECT_EQ(s.document.para_at(Pos::body(0, 0))->text, "k\u0131i") << tag;
    }
}

TEST(ChangeCase, TheDottedCapitalILowersToAPlainIInEveryLanguage) {
    Session s(Document::from_text("K\u0130M"));
    // Four bytes for three letters, as İ takes two. Unicode's full lower-case mapping gives an i
    // followed by a combining dot, and the result must not contain that dot.
    fv_select(s, 0, 0, 0, 4);
    fv_run(s, "format.changeCase", R"({"mode": "lower"})");
    EXPECT_EQ(s.document.para_at(Pos::body(0, 0))->text, "kim");
}

TEST(ChangeCase, EnclosedCharactersComeAndGo) {
    Session s(Document::from_text("a12b"));
    fv_select(s, 0, 1, 0, 3);
    // Leaving `shape` out is an error, because null already has a meaning of its own: it removes
    // the enclosure.
    EXPECT_EQ(fv_run(s, "format.enclose"),
              "error: bad parameters: `shape` is required: circle, square, triangle, diamond, or null to remove");
    EXPECT_EQ(fv_run(s, "format.enclose", R"({"shape": "hexagon"})"),
              "error: bad parameters: shape: circle|square|triangle|diamond|null");
    fv_run(s, "format.enclose", R"({"shape": "circle"})");
    // The field replaces the two digits at byte 1 and keeps them as its result, which is how null
    // can put them back later.
    const auto* field = s.document.body[0]->para()->object_at(1);
    ASSERT_TRUE(field && field->as<scribola_doc::InlineObject::Field>());
    EXPECT_EQ(field->as<scribola_doc::InlineObject::Field>()->result, "12");
    // The field takes 3 bytes in the paragraph where "12" took two, so the selection that covers
    // it ends at 4 instead of 3.
    EXPECT_EQ(script::selection(s), "0:1-0:4");
    fv_run(s, "format.enclose", R"({"shape": null})");
    EXPECT_EQ(s.document.body[0]->para()->text, "a12b");
    // All of "a12b" is four half-width characters, twice what one enclosure takes.
    fv_select(s, 0, 0, 0, 4);
    EXPECT_EQ(fv_run(s, "format.enclose", R"({"shape": "square"})"),
              "error: select one full-width character or up to two half-width characters");
}

// Long lists sorted by the whole collation keys, as a plain stable sort
// orders them: keys alike far past their first bytes, equal keys, leading
// numbers, a selection that starts and ends inside the list's chunks.
TEST(ParaCmds, SortOrdersAsTheWholeKeysDo) {
    // Several shapes differ only at their end or in case, and " 7 items" and "7 items" share their
    // number, so an order decided on the first bytes or on the number alone would come out wrong.
    const char* shapes[] = {"entry of the shared long prefix alpha", "entry of the shared long prefix alphA",
                            "entry of the shared long prefix alp",   "entry of the shared long prefix beta",
                            "entry of the shared long prefix",       "ab", "Ab", "a", "b", "", " 7 items",
                            "12 items", "7 items", "7 item"};
    std::string text;
    // A fixed seed gives the same text on every run, so a failure can be repeated. The index below
    // uses the upper bits because the low bits of such a generator repeat after a short cycle.
    std::uint32_t seed = 11;
    const std::uint32_t count = 300;
    for (std::uint32_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        if (i)
            text += '\n';
        text += shapes[(seed >> 16) % std::size(shapes)];
    }
    // Sorts 286 of the 300 paragraphs, leaving 5 before and 9 after that must not move. With only
    // 14 shapes there are many equal texts in the range.
    const std::uint32_t first = 5, last = 290;
    for (const bool descending : {false, true}) {
        Session s(Document::from_text(text));
        // The language of the first selected paragraph is used for all the expected keys. A
        // session is made for each direction, so both sorts start from the same unsorted text.
        const std::string lang = scribola_engine::cmd::para_lang(s.document, *s.document.body[first]->para());
        struct Item {
            bool numbered;
            double number;
            std::string key, text;
        };
        std::vector<Item> items;
        for (std::uint32_t i = first; i <= last; ++i) {
            const std::string& t = s.document.body[i]->para()->text;
            // Skips plain spaces only, which is enough for the shapes used here; other white space
            // before a number has its own test.
            const std::size_t a = t.find_first_not_of(' ');
            const bool numbered = a != std::string::npos && t[a] >= '0' && t[a] <= '9';
            // Text without a number gets 0.0, so two such items tie on the number and the
            // collation key decides between them.
            items.push_back(Item{numbered, numbered ? core_base::number::read_prefix(t.substr(a)).value : 0.0,
                                 scribola_doc::collate::sort_bytes(t, lang), t});
        }
        std::stable_sort(items.begin(), items.end(), [&](const Item& x, const Item& y) {
            // Descending order swaps the two items instead of reversing the finished list. Items
            // that compare equal then keep the order they had in the text, in both directions.
            const Item& a = descending ? y : x;
            const Item& b = descending ? x : y;
            // Numbered items come before the rest, then the smaller number, then the smaller key.
            // " 7 items" and "7 item" both count as 7, so their keys decide.
            if (a.numbered != b.numbered)
                return a.numbered;
            if (a.number != b.number)
                return a.number < b.number;
            return a.key < b.key;
        });
        fv_select(s, first, 0, last, 1);
        ASSERT_TRUE(s.run("para.sort", jsonkit::Value(jsonkit::Object{{"descending", descending}})));
        for (std::uint32_t i = first; i <= last; ++i)
            ASSERT_EQ(s.document.body[i]->para()->text, items[i - first].text) << i << (descending ? " descending" : "");
        // The paragraphs around the selection stay.
        const Session fresh(Document::from_text(text));
        // Checks paragraphs 4 and 291, the nearest neighbours of the sorted range, against a
        // document that was not sorted.
        for (const std::uint32_t i : {first - 1, last + 1})
            EXPECT_EQ(s.document.body[i]->para()->text, fresh.document.body[i]->para()->text);
    }
}

TEST(ParaCmds, SortReadsANumberAfterAnyLeadingWhiteSpace) {
    Session s(Document::from_text("x\n\u00A09 b\n10 a\n\f8 c"));
    fv_select(s, 0, 0, 3, 1);
    ASSERT_TRUE(s.run("para.sort", jsonkit::Value(jsonkit::Object{})));
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < 4; ++i)
        texts.push_back(s.document.body[i]->para()->text);
    EXPECT_EQ(texts, (std::vector<std::string>{"\f8 c", "\u00A09 b", "10 a", "x"}));
}

// Without a language in the text or the document, sorting collates in the
// session's own language: Swedish puts ä after z.
TEST(ParaCmds, SortFallsBackToTheSessionLanguage) {
    struct Case {
        std::optional<std::string> session_lang;
        std::vector<std::string> sorted;
    };
    const Case cases[] = {
        {std::nullopt, {"a", "\u00E4", "z"}},
        {"sv-SE", {"a", "z", "\u00E4"}},
    };
    for (const auto& c : cases) {
        Document d = Document::from_text("z\n\u00E4\na");
        // A document made from text has a default language, which would be used before the
        // session's. It is removed here, and the two assertions below make sure that nothing else
        // supplies one.
        d.styles.mut().default_chr.lang.reset();
        Session s(std::move(d));
        ASSERT_TRUE(scribola_engine::cmd::doc_lang(s.document).empty());
        ASSERT_TRUE(scribola_engine::cmd::para_lang(s.document, *s.document.body[0]->para()).empty());
        s.default_language = c.session_lang;
        fv_select(s, 0, 0, 2, 1);
        ASSERT_TRUE(s.run("para.sort", jsonkit::Value(jsonkit::Object{})));
        std::vector<std::string> texts;
        for (std::uint32_t i = 0; i < 3; ++i)
            texts.push_back(s.document.body[i]->para()->text);
        EXPECT_EQ(texts, c.sorted) << c.session_lang.value_or("none");
    }
}

TEST(ParaCmds, TabsBordersShadingSortAndMoves) {
    Session s(Document::from_text("cherry\napple\nbanana\n10 x\n9 y"));
    // The selection needs only to touch the first and last paragraphs: offset 1 in the last one is
    // enough to include it whole.
    fv_select(s, 0, 0, 4, 1);
    // The steps build on each other. Numbers sort by value before words, so 9 precedes 10, and
    // descending turns all of it round. Tabs are kept by position, not in the order given: 72 and
    // then 36 is stored as 36, 72. Clearing 72.2 still removes the tab at 72, so a near match
    // counts. A shading colour that can't be read clears the shading and gives no error.
    script::run(
        s,
        {
            {.id = "para.sort", .doc = "9 y | 10 x | apple | banana | cherry"},
            {.id = "para.sort", .args = R"({"descending": true})", .doc = "cherry | banana | apple | 10 x | 9 y"},
            {.id = "caret.set", .args = R"({"pos": {"block": 1, "off": 0}})"},
            {.id = "para.moveUp", .doc = "banana | cherry | apple | 10 x | 9 y", .sel = "0:0"},
            {.id = "para.moveUp", .error = "already at the top"},
            {.id = "para.tabs", .args = R"({"set": [{"pos": 72, "align": "center"}, {"pos": 36}]})",
             .doc = R"({"tabs":[{"pos":36.0,"align":"left","leader":"none"},{"pos":72.0,"align":"center","leader":"none"}]}banana | cherry | apple | 10 x | 9 y)"},
            {.id = "para.tabs", .args = R"({"clear": [72.2]})",
             .doc = R"({"tabs":[{"pos":36.0,"align":"left","leader":"none"}]}banana | cherry | apple | 10 x | 9 y)"},
            {.id = "para.tabs", .args = R"({"set": [{"pos": 2000}]})",
             .error = "bad parameters: tab positions are points within ±1584"},
            {.id = "para.tabs", .args = R"({"clearAll": true})",
             .doc = R"({"tabs":[]}banana | cherry | apple | 10 x | 9 y)"},
            {.id = "para.shading", .args = R"({"color": "FFEE00"})",
             .doc = R"({"tabs":[],"shading":[255,238,0]}banana | cherry | apple | 10 x | 9 y)"},
            {.id = "para.shading", .args = R"({"color": "nope"})",
             .doc = R"({"tabs":[]}banana | cherry | apple | 10 x | 9 y)"},
        });
    // The start of the result shows that a width of 99 is accepted and not refused. The border is
    // then stored with width 6, and with a space of 1 although none was given.
    ASSERT_EQ(fv_run(s, "para.borders", R"({"kind": "bottom", "width": 99})").substr(0, 5), "{\"anc");
    const auto* p = s.document.body[0]->para();
    ASSERT_TRUE(p->props.borders && p->props.borders->bottom);
    EXPECT_EQ(p->props.borders->bottom->width, 6);
    EXPECT_EQ(p->props.borders->bottom->space, 1);
    fv_run(s, "para.borders", R"({"kind": "bottom"})"); // toggles off
    EXPECT_FALSE(s.document.body[0]->para()->props.borders->bottom);
    // Null doesn't stand for "no borders" here; anything but an object is refused.
    EXPECT_EQ(fv_run(s, "para.borders", R"({"sides": null})"), "error: bad parameters: `sides` is an object");
}

TEST(Outline, CollapseOneLevelAtATimeAndState) {
    Session s(Document::from_text("A\nb1\nB\nb2\nC\nc1\nD"));
    // Sets the level of one block and leaves the caret there. A failed assertion in here leaves
    // only the lambda, so the test itself goes on.
    auto heading = [&](std::uint32_t block, std::uint8_t level) {
        s.selection = Selection::caret(Pos::body(block, 0));
        ASSERT_TRUE(s.run("outline.level", support::J(R"({"level": )" + std::to_string(level) + "}")).ok());
    };
    heading(0, 1);
    heading(2, 2);
    heading(4, 3);
    heading(6, 1);
    // Has to run before the switch to Outline view, since the error it expects appears only
    // outside that view.
    EXPECT_EQ(fv_run(s, "outline.expand"), "error: not available: outline.expand: only in Outline view");
    fv_run(s, "view.outline");
    // In `levels`, 10 marks body text. Blocks 0, 2, 4 and 6 are headings at levels 1, 2, 3 and 1,
    // and all seven blocks are shown.
    EXPECT_EQ(fv_run(s, "outline.state"),
              R"({"levels":[1,10,2,10,3,10,1],"show":[0,1,2,3,4,5,6],"collapsed":[],"showLevel":0,"firstLineOnly":false,"showFormatting":true})");
    // Each collapse of "A" hides the deepest level still open below it: first the text under C
    // (block 4), then what is under B (block 2), then all that is under A. After the third, only
    // blocks 0 and 6 are shown.
    fv_run(s, "outline.collapse", R"({"block": 0})");
    EXPECT_NE(fv_run(s, "outline.state").find(R"("collapsed":[4])"), std::string::npos) << fv_run(s, "outline.state");
    fv_run(s, "outline.collapse", R"({"block": 0})");
    fv_run(s, "outline.collapse", R"({"block": 0})");
    EXPECT_NE(fv_run(s, "outline.state").find(R"("show":[0,6],"collapsed":[0,2,4])"), std::string::npos)
        << fv_run(s, "outline.state");
    // Expand undoes one step only: block 0 opens, while 2 and 4 stay collapsed and B shows without
    // its contents.
    fv_run(s, "outline.expand", R"({"block": 0})");
    EXPECT_NE(fv_run(s, "outline.state").find(R"("collapsed":[2,4])"), std::string::npos);
    // Toggle opens the whole subtree at once, so block 4 below B leaves the list together with
    // block 2.
    fv_run(s, "outline.toggle", R"({"block": 2})");
    EXPECT_NE(fv_run(s, "outline.state").find(R"("collapsed":[])"), std::string::npos);

    // A collapsed heading follows its paragraph when a block is inserted before it.
    fv_run(s, "outline.collapse", R"({"block": 4})");
    s.selection = Selection::caret(Pos::body(0, 0));
    // Splitting at the start of A puts an empty paragraph before it. C moves from block 4 to block
    // 5, and its collapsed mark must move along.
    ASSERT_TRUE(s.run("text.newParagraph", support::NONE).ok());
    EXPECT_NE(fv_run(s, "outline.state").find(R"("collapsed":[5])"), std::string::npos) << fv_run(s, "outline.state");

    // "All" is accepted in any case and comes back as 0, yet 0 is refused as input.
    EXPECT_EQ(fv_run(s, "outline.showLevel", R"({"level": "All"})"), R"({"showLevel":0})");
    EXPECT_EQ(fv_run(s, "outline.showLevel", R"({"level": 0})"),
              "error: bad parameters: `level` must be 1–9 or \"all\"");
    // Body text is 10 in the state but has to be given as "body"; 10 itself is out of range.
    EXPECT_EQ(fv_run(s, "outline.level", R"({"level": 10})"),
              "error: bad parameters: `level` must be 1–9 or \"body\": {\"level\": 1-9 | \"body\"}");
    EXPECT_EQ(fv_run(s, "outline.showFormatting", R"({"value": false})"), R"({"value":false})");
    // The view keeps the opposite of the parameter: formatting not shown is `plain` true.
    EXPECT_TRUE(s.view.outline.plain);
    // Block 3 is B since the new paragraph pushed everything down by one. Its subtree runs to the
    // end of "c1" in block 6 and stops before D, a heading of a higher level.
    s.selection = Selection::caret(Pos::body(3, 0));
    fv_run(s, "outline.selectSubtree");
    EXPECT_EQ(script::selection(s), "3:0-6:2");
}

TEST(Lists, DefineGetAndPresets) {
    Session s(Document::from_text("one\ntwo"));
    EXPECT_EQ(fv_run(s, "list.get"), "error: not in a list");
    // Values out of range are pulled back to a limit, not refused: a start of 100000 becomes 32767
    // and an indent of 5000 becomes 1584. The format name is read in any case. The second level
    // names no format and gets lowerLetter, and its `restartAfter` of 1 reads back as null.
    const std::string made = fv_run(s, "list.define",
                                 R"({"levels": [{"format": "Decimal", "start": 100000, "indentAt": 5000},)"
                                 R"( {"restartAfter": 1, "color": "nope", "text": "%1-%2"}], "name": "  "})");
    ASSERT_NE(made.find("\"num\":"), std::string::npos) << made;
    const std::string got = fv_run(s, "list.get");
    EXPECT_NE(got.find(R"("format":"decimal","text":"%1.","start":32767)"), std::string::npos) << got;
    EXPECT_NE(got.find(R"("indentAt":1584.0)"), std::string::npos) << got;
    EXPECT_NE(got.find(R"({"format":"lowerLetter","text":"%1-%2","start":1,"restartAfter":null)"), std::string::npos) << got;
    // A font or name of white space only, Unicode spaces included, is none.
    fv_run(s, "list.define", R"({"levels": [{"font": "\u00A0"}], "name": "\u3000 ", "apply": false})");
    const auto& defined = s.document.numbering->abstracts.back();
    EXPECT_FALSE(defined.levels.at(0).chr.font);
    EXPECT_FALSE(defined.name);
    EXPECT_EQ(fv_run(s, "list.define", "{}"), "error: bad parameters: `levels` (array) is required");
    // The empty array passes the check for `levels`, so this reaches the next one, the lookup of
    // the list number.
    EXPECT_EQ(fv_run(s, "list.define", R"({"levels": [], "num": 999})"), "error: bad parameters: no such list");
    // Preset names must match in case, unlike the number formats above: "Headings" is refused and
    // "headings" works.
    EXPECT_EQ(fv_run(s, "list.multilevelPreset", R"({"preset": "Headings"})"),
              "error: bad parameters: `preset` must be headings, article, outlineHeadings or chapter");
    EXPECT_EQ(fv_run(s, "list.multilevelPreset", R"({"preset": 3})"), "error: bad parameters: `preset` (string) is required");
    fv_run(s, "list.multilevelPreset", R"({"preset": "headings"})");
    // This preset ties list levels to heading styles, so applying it changes the style of the
    // paragraph as well as its numbering.
    EXPECT_EQ(*s.document.body[0]->para()->props.style, "Heading1");
    const std::string heading = fv_run(s, "list.get");
    EXPECT_NE(heading.find(R"("text":"%1.%2.%3")"), std::string::npos) << heading;
    EXPECT_NE(heading.find(R"("style":"Heading1")"), std::string::npos) << heading;
}

TEST(Styles, UpdateToMatchInspectAndLists) {
    Session s(Document::from_text("plain text here\nother"));
    fv_select(s, 0, 0, 0, 5);
    ASSERT_TRUE(s.run("format.bold", support::NONE).ok());
    // A caret inside the bold word is enough for the inspector to report bold as direct
    // formatting, and for the update to take it from there.
    s.selection = Selection::caret(Pos::body(0, 2));
    const std::string report = fv_run(s, "styles.inspect");
    EXPECT_NE(report.find(R"("direct":[{"prop":"bold","value":true})"), std::string::npos) << report;
    fv_run(s, "styles.updateToMatch");
    // The update moves bold from the text into the Normal style. The next inspection then finds no
    // direct character formatting, because the style supplies it.
    EXPECT_EQ(s.document.styles->get("Normal")->chr.bold, true);
    EXPECT_NE(fv_run(s, "styles.inspect").find(R"("character":{"style":null,"styleName":null,"direct":[]})"),
              std::string::npos);
    EXPECT_EQ(fv_run(s, "styles.updateToMatch", R"({"style": "Nope"})"), "error: bad parameters: no style `Nope`");
    EXPECT_EQ(fv_run(s, "styles.manage", R"({"sort": "size"})"),
              "error: bad parameters: unknown sort `size` (recommended|alphabetical)");
    EXPECT_NE(fv_run(s, "styles.manage").find(R"("id":"Normal")"), std::string::npos);
    // The command switches the pane, so of two equal calls the first opens it and the second
    // closes it.
    EXPECT_NE(fv_run(s, "styles.inspector").find(R"("pane":true)"), std::string::npos);
    EXPECT_NE(fv_run(s, "styles.inspector").find(R"("pane":false)"), std::string::npos);
}

TEST(Styles, ManageCountsTheStandardTableStylesAsBuiltIn) {
    Session s(Document::from_text("x"));
    scribola_doc::Style grid;
    grid.kind = scribola_doc::styles::StyleKind::Table;
    // The id is that of a standard table style, but the name is changed and the flag says it is
    // not built in. The list still reports it as built in, so the id decides. "Mine" differs only
    // in id and name, and is reported as not built in.
    grid.id = "tablegrid", grid.name = "Grid of mine", grid.builtin = false;
    scribola_doc::Style mine = grid;
    mine.id = "Mine", mine.name = "Mine";
    s.document.styles.mut().upsert(grid);
    s.document.styles.mut().upsert(mine);
    const std::string list = fv_run(s, "styles.manage", R"({"sort": "alphabetical"})");
    EXPECT_NE(list.find(R"("id":"tablegrid","name":"Grid of mine","type":"table","builtIn":true)"),
              std::string::npos)
        << list;
    EXPECT_NE(list.find(R"("id":"Mine","name":"Mine","type":"table","builtIn":false)"), std::string::npos)
        << list;
}

TEST(Design, ThemesSetsSpacingScalingAndBackground) {
    Session s(Document::from_text("x"));
    EXPECT_EQ(fv_run(s, "design.theme", R"({"name": "Nowhere"})"), "error: bad parameters: unknown theme `Nowhere`");
    // The name is found in any case and stored in its proper spelling.
    fv_run(s, "design.theme", R"({"name": "sketchbook"})");
    EXPECT_EQ(s.document.settings->theme_name, "Sketchbook");
    EXPECT_EQ(s.document.settings->minor_font, "Gill Sans");
    EXPECT_EQ(s.document.settings->theme_colors[9].hex(), "BC6C25");
    EXPECT_EQ(s.document.styles->get("Heading1")->chr.color->rgb.hex(), "588157");
    fv_run(s, "design.styleSet", R"({"name": "shaded"})");
    // The shaded set moves the heading colour 588157 behind the text and makes the text white, so
    // the heading stays readable.
    EXPECT_EQ(s.document.styles->get("Heading1")->para.shading->hex(), "588157");
    EXPECT_EQ(s.document.styles->get("Heading1")->chr.color->rgb.hex(), "FFFFFF");
    fv_run(s, "design.paragraphSpacing", R"({"value": "None"})");
    EXPECT_EQ(*s.document.styles->default_para.space_after, 8);
    struct Case {
        const char* args;
        const char* error;
    };
    // Exactly one of the two parameters must be given, as a number. Zero is refused because it
    // would change nothing, and 1001 is one past the upper limit for `percent`.
    const Case refused[] = {
        {"{}", "give exactly one of `delta` (points) or `percent`"},
        {R"({"delta": 1, "percent": 5})", "give exactly one of `delta` (points) or `percent`"},
        {R"({"delta": 0})", "`delta` must be non-zero within ±1638 pt and `percent` non-zero within -99..1000"},
        {R"({"percent": 1001})", "`delta` must be non-zero within ±1638 pt and `percent` non-zero within -99..1000"},
        {R"({"delta": "2"})", "`delta` and `percent` must be numbers"},
    };
    for (const Case& c : refused) {
        TEST_ROW(refused, c);
        EXPECT_EQ(fv_run(s, "design.scaleFontSizes", c.args), std::string("error: bad parameters: ") + c.error) << c.args;
    }
    // With no default size stored, scaling has to start from a fallback. The expected 13 is that
    // fallback of 11 plus the 2 points asked for.
    s.document.styles.mut().default_chr.size.reset();
    fv_run(s, "design.scaleFontSizes", R"({"delta": 2})");
    EXPECT_EQ(*s.document.styles->default_chr.size, 13);
    fv_run(s, "design.pageColor", R"({"color": "FFF2CC"})");
    EXPECT_EQ(s.document.settings->page_color->hex(), "FFF2CC");
    // As with paragraph shading, a colour that can't be read removes the one that was set.
    fv_run(s, "design.pageColor", R"({"color": "zz"})");
    EXPECT_FALSE(s.document.settings->page_color);
    // Text that is not a string doesn't fail; the watermark falls back to "DRAFT".
    fv_run(s, "design.watermark", R"({"text": 5})");
    EXPECT_EQ(s.document.settings->watermark->text, "DRAFT");
    // A width of 10 is cut to 6, the same limit that paragraph borders have.
    fv_run(s, "design.pageBorders", R"({"width": 10})");
    EXPECT_EQ(s.document.last_section->page_borders->borders.top->width, 6);
    EXPECT_EQ(fv_run(s, "design.pageBorders", R"({"applyTo": "all"})"), "error: bad parameters: unknown `applyTo` `all`");
    EXPECT_EQ(fv_run(s, "design.themes"), R"(["Drevik","Studio","Gallery","Atelier","Darkroom","Sketchbook"])");
}

TEST(View, ZoomModesAndState) {
    Session s(Document::from_text("x"));
    EXPECT_EQ(fv_run(s, "view.zoom", R"({"value": 9})"), "error: bad parameters: zoom must be 10–500%");
    // A boolean must not pass for the number 1; only a percentage or the name of a fit mode is
    // accepted.
    EXPECT_EQ(fv_run(s, "view.zoom", R"({"value": true})"), "error: bad parameters: zoom percent or fit mode");
    // The parameter is a percentage but the state holds a factor, so 150 becomes 1.5. A fit mode,
    // set next, keeps that factor and is reported beside it.
    EXPECT_EQ(fv_run(s, "view.zoom", R"({"value": 150})"), R"({"zoom":1.5,"fit":""})");
    EXPECT_EQ(fv_run(s, "view.zoom", R"({"value": "pageWidth"})"), R"({"zoom":1.5,"fit":"pageWidth"})");
    EXPECT_TRUE(s.view.single_column);
    fv_run(s, "view.zoom100");
    fv_run(s, "view.zoomIn");
    // One step in from 100% adds 0.1. The comparison allows a small difference because 0.1 has no
    // exact binary form.
    EXPECT_NEAR(s.view.zoom, 1.1, 1e-6);
    EXPECT_EQ(fv_run(s, "view.readMode"), R"({"mode":"print","readMode":true})");
    // Without a value the command switches the current setting, and the ruler was on.
    EXPECT_EQ(fv_run(s, "view.ruler"), R"({"value":false})");
    EXPECT_EQ(fv_run(s, "view.focus", R"({"value": true})"), R"({"value":true})");
    fv_run(s, "view.fullScreenView");
    EXPECT_FALSE(s.view.focus_mode);
    EXPECT_EQ(fv_run(s, "view.readColumnWidth", R"({"value": "huge"})"),
              "error: bad parameters: column width must be auto, narrow, medium, wide, or page");
    EXPECT_EQ(fv_run(s, "view.interfaceTheme", R"({"value": "blue"})"),
              "error: bad parameters: interface theme: light|dark|system");
    EXPECT_NE(fv_run(s, "view.state").find(R"("zoom":1.1)"), std::string::npos);
    EXPECT_EQ(fv_run(s, "view.numeral", R"({"value": "HINDI"})"), R"({"value":"hindi"})");
    EXPECT_EQ(fv_run(s, "view.numeral", R"({"value": "Arab"})"),
              "error: bad parameters: numeral mode: arabic|hindi|context|system");
    // Without a value this command reads the mode instead of changing it. It still answers
    // "hindi", so the refused "Arab" before it changed nothing.
    EXPECT_EQ(fv_run(s, "view.numeral"), R"({"value":"hindi"})");
}

TEST(Symbols, DosCodePageCharacters) {
    using scribola_engine::cmd::symbols::oem_code_char;
    struct Case {
        std::uint16_t page;
        std::uint8_t byte;
        char32_t c;
    };
    // 1250 and 1 are not OEM pages, and both give what page 437 has at that byte: Ç for 128 and é
    // for 130. Codes below 32 and 127 give graphic characters, such as the smiling face for 1 and
    // the house for 127.
    const Case cases[] = {
        {866, 128, U'\u0410'}, {437, 128, U'\u00C7'}, {1250, 128, U'\u00C7'}, {1, 130, U'\u00E9'},
        {850, 1, U'\u263A'},   {866, 1, U'\u263A'},   {437, 65, U'A'},        {437, 127, U'\u2302'},
        {850, 213, U'\u0131'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::uint32_t(oem_code_char(c.page, c.byte)), std::uint32_t(c.c)) << c.page << " " << int(c.byte);
}

TEST(Symbols, CharacterCodesAndTheUnicodeToggle) {
    Session s(Document::from_text(""));
    // The form of the code picks the table: "0233" with a leading zero is read through the ANSI
    // page, "130" without one through the OEM page, and 8364, too large for a single byte, as
    // Unicode. Each step appends to the text the step before it left.
    script::run(s, {
                       {.id = "text.typeCode", .args = R"({"code": "0233"})", .doc = "é"},
                       {.id = "text.typeCode", .args = R"({"code": "130"})", .doc = "éé"},
                       {.id = "text.typeCode", .args = R"({"code": "8364"})", .doc = "éé€"},
                       {.id = "text.typeCode", .args = R"({"code": "12x"})",
                        .error = "bad parameters: \"12x\" isn't a character code"},
                       {.id = "text.typeCode", .args = R"({"code": "65", "ansi": 1300})",
                        .error = "bad parameters: ansi must be one of [874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258]"},
                       {.id = "text.typeCode", .args = R"({"code": "130", "oem": 850})", .doc = "éé€é"},
                       {.id = "text.copyright", .doc = "éé€é©"},
                       {.id = "text.toggleUnicode", .doc = "éé€é00A9"},
                       {.id = "text.toggleUnicode", .doc = "éé€é©"},
                   });
    Session t(Document::from_text("xU+41 1f"));
    // The caret is right after "41". The toggle takes the "U+" along with the digits and leaves
    // the x before it, giving "xA".
    t.selection = Selection::caret(Pos::body(0, 5));
    script::run(t, {{.id = "text.toggleUnicode", .doc = "xA 1f"}});
    t.selection = Selection::caret(Pos::body(0, 5));
    // "1f" would be a control character, so it isn't taken as a code. The f before the caret is
    // turned into its own code, 0066, and the 1 in front of it stays.
    script::run(t, {{.id = "text.toggleUnicode", .doc = "xA 10066"}});
    t.selection = Selection::caret(Pos::body(0, 0));
    script::run(t, {{.id = "text.toggleUnicode", .error = "no character or code before the caret"}});
    // The longest run of digits that is a code wins; a lower-case prefix goes too.
    Session u(Document::from_text("u+41 110000"));
    u.selection = Selection::caret(Pos::body(0, 11));
    // 110000 lies past the last Unicode code, 10FFFF. Dropping its first digit leaves 10000, which
    // is valid, so the leading 1 stays as text.
    script::run(u, {{.id = "text.toggleUnicode", .doc = "u+41 1\U00010000"}});
    // The end of the text was changed first, so offset 4 still lies right after "u+41".
    u.selection = Selection::caret(Pos::body(0, 4));
    script::run(u, {{.id = "text.toggleUnicode", .doc = "A 1\U00010000"}});
}

TEST(Symbols, EachOemCodePageReadsItsOwnUpperHalf) {
    // A code without a leading zero reads through the chosen OEM page; the
    // low graphic characters are the same in all of them.
    const struct {
        const char *code;
        int oem;
        const char *want; // empty: not a character code
    } cases[] = {
        {"233", 437, "\u0398"}, {"128", 737, "\u0391"}, {"155", 850, "\u00F8"},
        {"165", 852, "\u0105"}, {"141", 857, "\u0131"}, {"213", 857, ""},
        {"128", 866, "\u0410"}, {"1", 866, "\u263A"},   {"127", 737, "\u2302"},
    };
    // The same code gives different letters by page: 128 is a Greek Α in 737 and a Cyrillic А in
    // 866. Code 213 has no character in 857, so that row expects the error text instead of a
    // document.
    for (const auto &c : cases) {
        Session s(Document::from_text(""));
        const std::string args =
            std::string(R"({"code": ")") + c.code + R"(", "oem": )" + std::to_string(c.oem) + "}";
        const std::string got = fv_run(s, "text.typeCode", args);
        if (*c.want)
            EXPECT_EQ(script::render(s.document), c.want) << c.code << " in " << c.oem << ": " << got;
        else
            EXPECT_EQ(got, std::string("error: bad parameters: \"") + c.code + "\" isn't a character code")
                << c.oem;
    }
}

TEST(PasteSpecial, ListsFormsAndPastesTheChosenOne) {
    Session s(Document::from_text("ab"));
    s.selection = Selection::caret(Pos::body(0, 2));
    // Without `as` nothing is pasted: the command lists the forms the given content can take and
    // asks the interface to offer them.
    EXPECT_EQ(fv_run(s, "edit.pasteSpecial", R"({"text": "plain"})"),
              R"({"formats":[{"id":"text","label":"Unformatted Text"}]})");
    fv_run(s, "edit.pasteSpecial", R"({"text": "again"})");
    std::size_t requests = 0;
    for (const auto& r : s.ui_requests)
        requests += jsonkit::to_string(r).find("pasteSpecial") != std::string::npos;
    // Two calls without `as` leave a single request waiting, so the user isn't asked twice. Each
    // comparison in the loop adds 0 or 1 to the count.
    EXPECT_EQ(requests, 1u);
    // Three refusals are kept apart: a known format the clipboard lacks, named in any case; an
    // unknown format; and a clipboard with nothing in it.
    EXPECT_EQ(fv_run(s, "edit.pasteSpecial", R"({"as": "HTML", "text": "x"})"),
              "error: the clipboard has no html content (available: text)");
    EXPECT_EQ(fv_run(s, "edit.pasteSpecial", R"({"as": "gif"})"),
              "error: bad parameters: unknown format `gif` (formatted, rtf, html, picture or text)");
    EXPECT_EQ(fv_run(s, "edit.pasteSpecial", R"({"as": "text"})"), "error: the clipboard is empty");
    // "plain" is accepted as another name for "text". The carriage return and line feed together
    // make one paragraph break, so there is no empty paragraph between "abc" and "d".
    script::run(s, {{.id = "edit.pasteSpecial", .args = R"({"as": "plain", "text": "c\r\nd"})", .doc = "abc | d"}});
    // Checks only how the message begins, because the reader's own reason follows it. Searching
    // backwards from position 0 can match nowhere but at the start.
    EXPECT_EQ(fv_run(s, "edit.pasteSpecial", R"({"as": "rtf", "rtf": "not rtf"})").rfind("error: bad RTF: ", 0), 0u);
    // Text that is RTF or HTML after its leading white space, Unicode spaces included.
    for (const char* text : {R"({"text": "\u00A0{\\rtf1 x}"})", R"({"text": "\u3000<b>x</b>"})"}) {
        const std::string listed = fv_run(s, "edit.pasteSpecial", text);
        const bool rtf = std::string(text).find("rtf") != std::string::npos;
        EXPECT_NE(listed.find(rtf ? R"({"id":"rtf")" : R"({"id":"html")"), std::string::npos) << listed;
    }
}

TEST(ColumnSelection, BlocksCopyClearAndTheMode) {
    Session s(Document::from_text("abcdef\nabcdef\nabcdef"));
    // The block spans offsets 1 to 3 in all three lines, so each row holds "bc". Giving the
    // corners selects the block without turning column mode on.
    const std::string made = fv_run(s, "select.column",
                                 R"({"anchor": {"block": 0, "off": 1}, "focus": {"block": 2, "off": 3}})");
    EXPECT_NE(made.find(R"("rows":["bc","bc","bc"],"columnMode":false)"), std::string::npos) << made;
    fv_run(s, "edit.copy");
    EXPECT_EQ(s.clipboard_text, "bc\nbc\nbc");
    // Typing removes the block from every row but puts the new text in the first row only. The
    // caret follows the Z at 0:2, and the block selection is gone.
    script::run(s, {{.id = "text.insert", .args = R"({"text": "Z"})", .doc = "aZdef | adef | adef", .sel = "0:2"}});
    EXPECT_FALSE(s.block_selection);
    EXPECT_EQ(fv_run(s, "select.column", R"({"on": "yes"})").find(R"("columnMode":true)") != std::string::npos, true);
    // The hint for column mode is shown through `last_error`, although nothing failed.
    EXPECT_EQ(s.last_error, "Column selection: the arrow keys extend the block, Esc ends it");
    EXPECT_EQ(fv_run(s, "select.column", R"({"anchor": {"block": 0}})").find(R"("columnMode":false)") != std::string::npos,
              true);
    EXPECT_EQ(fv_run(s, "select.column", R"({"anchor": 5, "focus": {"block": 0}})"), "error: bad parameters: bad `anchor`");
    // A page position needs all three values; here `from` has no `y`, while `to` is complete.
    EXPECT_EQ(fv_run(s, "select.column", R"({"from": {"page": 0, "x": 1}, "to": {"page": 0, "x": 1, "y": 1}})"),
              "error: bad parameters: `from` needs `page`, `x` and `y`");
}

TEST(ColumnSelection, AFailingSegmentLeavesTheDocumentAsItWas) {
    // A content-locked control in the first line: Change Case runs on the
    // segments from the last to the first and fails there.
    Document d = Document::from_text("abcdef\nabcdef\nabcdef");
    scribola_doc::ContentControl cc;
    cc.lock = scribola_doc::control::ControlLock::ContentLocked;
    using IO = scribola_doc::InlineObject;
    // The start mark takes 3 bytes, so in the changed text offset 7 comes after "bcd". The locked
    // control encloses those three letters.
    ASSERT_TRUE(d.insert_object(Pos::body(0, 1), IO{IO::ControlStart{cc}}, {}).ok());
    ASSERT_TRUE(d.insert_object(Pos::body(0, 7), IO{IO::ControlEnd{}}, {}).ok());
    Session s(std::move(d));
    const std::string before = script::render(s.document);
    // Offset 4 in the first line is just after the start mark, so the block begins inside the
    // locked text.
    fv_run(s, "select.column", R"({"anchor": {"block": 0, "off": 4}, "focus": {"block": 2, "off": 5}})");
    ASSERT_TRUE(s.column_segments());
    // Makes sure the rows are not all empty. With no text to change, Change Case would have no
    // reason to fail and the test would prove nothing.
    EXPECT_EQ(fv_run(s, "select.column", R"({"on": false})").find(R"("rows":["","",""])"), std::string::npos);
    const std::string failed = fv_run(s, "format.changeCase", R"({"mode": "upper"})");
    EXPECT_EQ(failed.rfind("error: ", 0), 0u) << failed;
    // The lower lines were already upper-cased when the first one failed, so the text matches only
    // if those changes were taken back too.
    EXPECT_EQ(script::render(s.document), before);
}

TEST(ColumnSelection, ExtendingOutOfACellSelectsTheCell) {
    Session s(Document::from_text("ab"));
    s.selection = Selection::caret(Pos::body(0, 2));
    ASSERT_TRUE(s.run("insert.table", support::J(R"({"rows": 2, "cols": 2})")).ok());
    // The caret at the end of the first cell's text.
    const scribola_doc::Path first_cell{1, 0, 0, 0};
    // The table was inserted after the paragraph and is block 1. The rest of the path is row 0,
    // cell 0 and the first paragraph in that cell.
    s.selection = Selection::caret(Pos{scribola_doc::StoryRef::body(), first_cell, 0});
    ASSERT_TRUE(s.run("text.insert", support::J(R"({"text": "x"})")).ok());
    // The insertion left the caret after the "x", at the end of the cell. Extending from there
    // selects the whole cell first and doesn't yet cross into the next one, so the range is row 0,
    // column 0 alone.
    ASSERT_TRUE(s.run("caret.right", support::J(R"({"extend": true})")).ok());
    const auto* range = s.cell_range();
    ASSERT_TRUE(range) << script::selection(s);
    EXPECT_EQ(range->first_row, 0u);
    EXPECT_EQ(range->last_row, 0u);
    EXPECT_EQ(range->first_col, 0u);
    EXPECT_EQ(range->last_col, 0u);
    // The next step goes on into the neighbouring cell.
    ASSERT_TRUE(s.run("caret.right", support::J(R"({"extend": true})")).ok());
    // The range is fetched again because the command changed the selection. It now runs from
    // column 0 to column 1, with the first cell still in it.
    range = s.cell_range();
    ASSERT_TRUE(range) << script::selection(s);
    EXPECT_EQ(range->first_col, 0u);
    EXPECT_EQ(range->last_col, 1u);
}
