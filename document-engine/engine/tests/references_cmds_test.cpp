// Notes, field commands, citations and bibliographies, cross-references,
// the generated lists (tables of figures, index), page numbers in headers
// and footers, and content-control insertion, on real sessions.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "field_docs.hpp"
#include "jsonkit/write.hpp"
#include "references/list_handlers.hpp"
#include "scribola_engine/references.hpp"
#include "scribola_engine/session.hpp"
#include "script_support.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace references_cmds_test {

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::Source;
using scribola_doc::StoryRef;
using session::Selection;
using session::Session;
using support::J;
using support::run_error;
using support::run_ok;
namespace cit = cmd::citations;

namespace {

// Base source for the tests below, which copy it and change one field. It has no kind, journal or
// pages, so a row that needs one adds it. The author is in "Family, Given" form, which is why the
// formatted names come out as Smith with the initial J.
Source smith() {
    Source s;
    s.tag = "Smi20";
    s.author = "Smith, John";
    s.title = "Deep Water";
    s.year = "2020";
    s.publisher = "Acme";
    s.city = "Oslo";
    return s;
}

// Collects the text of the top-level paragraphs. Blocks that aren't paragraphs, such as tables,
// are skipped, so an index into the result equals a body index only while the body holds nothing
// but paragraphs.
std::vector<std::string> texts(const Document& d) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < d.body.size(); ++i)
        if (const Paragraph* p = d.body[i]->para())
            out.push_back(p->plain_text());
    return out;
}

// Returns the field numbered `n`, from 0, among the fields of one body paragraph, or null when
// there are fewer. `block` must name a paragraph. The pointer leads into the document, so take it
// again after a command that edits the text.
const InlineObject::Field* field_in(const Document& d, std::uint32_t block, std::size_t n = 0) {
    const Paragraph* p = d.body[block]->para();
    // `n--` sits behind the `&&`, so it runs for fields alone: bookmarks, note references and
    // other objects in the paragraph don't use up the count.
    for (const auto& o : p->objects)
        if (const auto* f = o.as<InlineObject::Field>(); f && n-- == 0)
            return f;
    return nullptr;
}

} // namespace

TEST(CitationFormat, InTextCitationsFollowEachStyle) {
    // The sources grow from one author to four because the styles shorten at different lengths.
    // APA already writes "et al." for three authors, while Harvard (Anglia) names three in full
    // and shortens at four.
    Source two = smith();
    two.author = "Smith, John; Jones, Ann";
    Source three = smith();
    three.author = "Smith, J; Jones, A; Brown, B";
    Source four = three;
    four.author += "; Black, C";
    struct Case {
        // Each row gives a source, the style name, the page text (empty for none) and the expected
        // citation. An unknown style name is not an error here: the last row comes out in the same
        // form as APA without pages.
        Source src;
        const char* style;
        const char* pages;
        const char* want;
    } cases[] = {
        {smith(), "APA", "12", "(Smith, 2020, p. 12)"},
        {smith(), "Chicago", "12", "(Smith 2020, 12)"},
        {smith(), "MLA", "12", "(Smith 12)"},
        {smith(), "IEEE", "12", "[3]"},
        {smith(), "GB/T 7714", "12", "[3, 12]"},
        {smith(), "GOST (name sort)", "12", "[3, p. 12]"},
        {smith(), "ISO 690 (numerical)", "12", "(3, p. 12)"},
        {two, "APA", "", "(Smith & Jones, 2020)"},
        {three, "Harvard (Anglia)", "", "(Smith, Jones and Brown, 2020)"},
        {three, "APA", "", "(Smith et al., 2020)"},
        {four, "Harvard (Anglia)", "", "(Smith et al., 2020)"},
        {smith(), "no such style", "", "(Smith, 2020)"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The 3 is the source's number in the document. Only the numbered styles print it, as in
        // "[3, 12]"; author-date rows must not show it. IEEE prints the number but leaves out the
        // pages.
        EXPECT_EQ(cit::cite(c.src, c.style, 3, c.pages), c.want) << c.style;
    }
}

TEST(CitationFormat, BibliographyEntriesExpandTemplates) {
    // Three variants for the template's edge cases: a journal takes the publisher's place in the
    // APA entry, a title that already ends in a full stop must not get a second one, and an empty
    // year becomes "n.d.".
    Source article = smith();
    article.journal = "Ocean Review";
    Source dotted = smith();
    dotted.title = "Deep Water.";
    Source undated = smith();
    undated.year.clear();
    struct Case {
        Source src;
        const char* style;
        std::uint32_t n;
        const char* want;
    } cases[] = {
        {smith(), "APA", 1, "Smith, J. (2020). Deep Water. Acme."},
        {smith(), "Chicago", 1, "Smith, John. 2020. Deep Water. Oslo: Acme."},
        {smith(), "GB/T 7714", 1, "[1] SMITH J. Deep Water[M]. Oslo: Acme, 2020."},
        {smith(), "IEEE", 2, "[2] J. Smith, \u201cDeep Water,\u201d Oslo: Acme, 2020."},
        {undated, "APA", 1, "Smith, J. (n.d.). Deep Water. Acme."},
        {article, "APA", 1, "Smith, J. (2020). Deep Water. Ocean Review."},
        {dotted, "Chicago", 1, "Smith, John. 2020. Deep Water. Oslo: Acme."},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The number is printed only by styles whose entries are numbered: IEEE with 2 starts with
        // "[2]", while APA and Chicago ignore the 1 they are given.
        EXPECT_EQ(cit::entry(c.src, c.style, c.n), c.want) << c.style;
    }
}

TEST(CitationFormat, StyleNamesNamesAndTags) {
    // Names as they may arrive from a user or from a style file: with spaces around them, in
    // another case, with a `.xsl` ending, an edition or year, or a misspelling. They map to one
    // canonical name; an empty `want` means no style is found.
    struct Case {
        const char* name;
        const char* want;
    } styles[] = {{"  apa ", "APA"},        {"xsl", ""},
                  {"Harvard - Anglia 2008", "Harvard (Anglia)"}, {"Vancouver", ""},
                  {"Gost_Title.XSL", "GOST (title sort)"},       {"ISO-690", "ISO 690 (author-date)"},
                  {"ISO690nmerical", "ISO 690 (numerical)"},     {"apa 7th edition.xsl", "APA"}};
    for (const auto& c : styles) {
        TEST_ROW(styles, c);
        const auto* st = cit::find_style(c.name);
        // `find_style` returns null for an unknown name, so the test turns null into an empty
        // string before comparing. "xsl" alone belongs here too: with no name in front of it, it
        // matches nothing.
        EXPECT_EQ(st ? std::string(st->name) : std::string(), c.want) << c.name;
    }
    // Names are split at semicolons, and the blank piece between two of them is dropped, so four
    // pieces give three names. Without a comma the last word is the family name: "Jane Doe"
    // becomes Doe, Jane. A single word is a family name with no given name.
    const auto names = cit::parse_names("Smith, John; Jane Doe;  ; Plato");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[1], (cit::PersonName{"Doe", "Jane"}));
    EXPECT_EQ(names[2], (cit::PersonName{"Plato", ""}));
    Source s;
    // The tag is three letters of the family name and the last two digits of the year. "Ø" takes
    // two bytes in UTF-8, so cutting after three bytes would give "Øs" and not "Øst". The year is
    // found inside "c. 2003".
    s.author = "Øster, Ann";
    s.year = "c. 2003";
    EXPECT_EQ(cit::default_tag(s), "Øst03");
    // With a comma but nothing before it there is no family name to cut from, so the tag starts
    // with "Src" and still takes its digits from the year.
    s.author = ", Ann";
    EXPECT_EQ(cit::default_tag(s), "Src03");
    EXPECT_EQ(cit::name_initials("John Ronald", true), "J. R.");
    // The hyphen doesn't begin a new initial and the letter keeps its case, so "jean-paul" gives
    // "j." and neither "J." nor "j.-p.".
    EXPECT_EQ(cit::name_initials("jean-paul", true), "j.");
}

TEST(CitationCommands, CitationsNumberAndRefreshWithTheStyleAndTheBibliographyLists) {
    Session s(Document::from_text("Body text.\n"));
    run_ok(s, "references.sources",
           J(R"({"add": {"tag":"A","author":"Smith, John","title":"Deep Water","year":"2020","publisher":"Acme"}})"));
    run_ok(s, "references.sources", J(R"({"add": {"tag":"B","author":"Adams, Zed","title":"Shallow","year":"2019"}})"));
    // `rfind(text, 0) == 0` is true only if the string starts with `text`. The tests use it where
    // the rest of a message isn't of interest.
    EXPECT_EQ(run_error(s, "references.sources", J(R"({"add": {"tag": 5}})")).rfind("bad parameters: ", 0), 0u);
    EXPECT_EQ(run_ok(s, "references.citationStyle", J(R"({"style": "ieee"})")).get("style")->get_string(), "IEEE");
    // Offset 4 is just after "Body". The first citation leaves the caret behind itself, so the
    // next one lands after it and the fields stand in the order B, A.
    s.selection = Selection::caret(Pos::body(0, 4));
    run_ok(s, "references.citation", J(R"({"tag": "B"})"));
    run_ok(s, "references.citation", J(R"({"tag": "A", "pages": "12"})"));
    // Cited B first, so B is [1] and A [2], whatever the list order.
    EXPECT_EQ(field_in(s.document, 0, 0)->result, "[1]");
    EXPECT_EQ(field_in(s.document, 0, 1)->result, "[2]");
    // The page text is kept in the field code as a `\p` switch. That is where a later change of
    // style finds it, since the IEEE result "[2]" doesn't show the pages.
    EXPECT_EQ(field_in(s.document, 0, 1)->instr, "CITATION A \\p 12");
    EXPECT_EQ(run_error(s, "references.citation", J(R"({"tag": "Nope"})")), "bad parameters: no source `Nope`");
    // The page text is all that follows the first \p, another \p included.
    run_ok(s, "references.citation", J(R"({"tag": "A", "pages": "12 \\p 13"})"));

    // Changing the style rewrites the citations already in the text, without a separate update
    // command: "[2]" turns into "(Smith 12)" in the same field.
    run_ok(s, "references.citationStyle", J(R"({"style": "MLA"})"));
    EXPECT_EQ(field_in(s.document, 0, 1)->result, "(Smith 12)");
    // In the JSON above, `\\p` stands for a single backslash and p, so the page text is `12 \p
    // 13`, and it must come back whole and not be cut at the second switch.
    EXPECT_EQ(field_in(s.document, 0, 2)->result, "(Smith 12 \\p 13)");
    s.selection = Selection::caret(s.document.end_of(StoryRef::body()));
    run_ok(s, "references.bibliography", support::NONE);
    const auto t = texts(s.document);
    // MLA lists by author: Adams before Smith, under its own heading.
    auto head = std::find(t.begin(), t.end(), "Works Cited");
    ASSERT_NE(head, t.end());
    // The heading and two entries must be there before `head[1]` and `head[2]` are read; otherwise
    // these would run past the end of the vector.
    ASSERT_GE(t.end() - head, 3);
    EXPECT_EQ(head[1].rfind("Adams, Zed.", 0), 0u) << head[1];
    EXPECT_EQ(head[2].rfind("Smith, John.", 0), 0u) << head[2];
    // The style is stored in the document's settings as well as in the session, so it travels with
    // the document.
    EXPECT_EQ(s.document.settings->bib_style, std::optional<std::string>("MLA"));
    EXPECT_NE(run_error(s, "references.citationStyle", J(R"({"style": "Vancouver"})")).find("style must be one of [\"APA\""),
              std::string::npos);
    // A document's own style name is taken when a session opens it.
    Document styled = Document::from_text("x");
    styled.settings.mut().bib_style = std::string("Turabian.XSL");
    // The stored name goes through the same kind of matching as one given by a user:
    // "Turabian.XSL" is opened as "Turabian".
    EXPECT_EQ(Session(styled).citation_style, "Turabian");
}

// A source given to the commands is read as the document form reads one:
// the same keys and array form, and the same refusals.
TEST(CitationCommands, SourcesAreReadAsTheDocumentFormReadsThem) {
    // Builds a JSON array of 19 strings, one more than a source accepts in array form. The comma
    // goes before each element but the first, so the text stays valid JSON and is refused for its
    // length, not its syntax.
    std::string nineteen = "[";
    for (int i = 0; i < 19; ++i)
        nineteen += i ? ", \"x\"" : "\"x\"";
    nineteen += "]";
    struct Case {
        // Raw JSON placed after `"add": `, so a row can hold an object, an array or a bare string.
        // In array form the place decides the field: the first element is the tag and the second
        // the kind.
        std::string add;
        const char* tag;   // the tag of the source added, when it is read
        const char* kind;
        const char* error; // the start of the command's error otherwise
    };
    const Case cases[] = {
        {R"(["Two", "Book"])", "Two", "Book", nullptr},
        {R"({"tag": "Web", "kind": "InternetSite", "url": "https://example.org"})", "Web", "InternetSite",
         nullptr},
        {R"({"Tag": "x", "kind": "Book"})", "Src", "Book", nullptr},
        {nineteen, nullptr, nullptr, "bad parameters: invalid length 19, expected fewer elements in array"},
        {R"(["A", null])", nullptr, nullptr, "bad parameters: invalid type: "},
        {R"({"year": 2020})", nullptr, nullptr, "bad parameters: invalid type: integer `2020`, expected a string"},
        {R"("Smith")", nullptr, nullptr, "bad parameters: invalid type: string \"Smith\", expected struct Source"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.add);
        // A new session for each row keeps the source count at 0 or 1, so a source left over from
        // an earlier row can't hide a failure.
        Session s(Document::from_text("x"));
        const jsonkit::Value args = J("{\"add\": " + c.add + "}");
        if (c.error) {
            // The second `run_error` in the message runs only if the check fails, to print the
            // full error.
            EXPECT_EQ(run_error(s, "references.sources", args).rfind(c.error, 0), 0u)
                << run_error(s, "references.sources", args);
            // A refused source must leave the list as it was, with no half-read entry in it.
            EXPECT_TRUE(s.document.sources.empty());
            continue;
        }
        run_ok(s, "references.sources", args);
        ASSERT_EQ(s.document.sources.size(), 1u);
        // Only the start of the tag is compared, because a generated tag may have more after it.
        // Keys are case-sensitive: in the row with "Tag" that key is ignored, the tag counts as
        // missing and one starting with "Src" is made.
        EXPECT_EQ(s.document.sources[0].tag.rfind(c.tag, 0), 0u) << s.document.sources[0].tag;
        EXPECT_EQ(s.document.sources[0].kind, c.kind);
        // None of the accepted rows gives a title, so this checks that a missing key is read as
        // empty text and not as an error.
        EXPECT_EQ(s.document.sources[0].title, "");
    }
}

TEST(CitationCommands, ImportTakesNewSourcesOnceAndNeedsHostPaths) {
    test_peer::TempDir dir("sources-import");
    const auto file = dir.path() / "Sources.xml";
    // The stream is a temporary, so it is closed at the end of this statement and the file is
    // complete before the command reads it. The second source has no tag and no author, so the
    // import must make a tag for it.
    std::ofstream(file) << R"(<?xml version="1.0"?><b:Sources xmlns:b="http://schemas.openxmlformats.org/officeDocument/2006/bibliography">)"
                           R"(<b:Source><b:Tag>Ada01</b:Tag><b:SourceType>Book</b:SourceType><b:Title>Engines</b:Title></b:Source>)"
                           R"(<b:Source><b:SourceType>Book</b:SourceType><b:Title>Looms</b:Title><b:Year>1999</b:Year></b:Source>)"
                           R"(</b:Sources>)";
    Session s(Document::from_text("x"));
    jsonkit::Object a;
    a.push("import", file.string());
    const jsonkit::Value args(std::move(a));
    // A session refuses host paths until `allow_host_paths` is set, so this check has to come
    // before the flag is turned on.
    EXPECT_EQ(run_error(s, "references.sources", args), "bad parameters: `path` can't be used here");
    s.allow_host_paths = true;
    // The command answers with the document's whole source list, so the 2 here is the size of the
    // list. The same import below must answer 2 again, not 4.
    EXPECT_EQ(run_ok(s, "references.sources", args).get_array().size(), 2u);
    // With no author the tag starts with "Src", and the year 1999 gives the 99, as in
    // `default_tag`.
    EXPECT_EQ(s.document.sources[1].tag, "Src99");
    EXPECT_EQ(run_ok(s, "references.sources", args).get_array().size(), 2u);
    std::ofstream(dir.path() / "other.xml") << "<root/>";
    jsonkit::Object b;
    b.push("import", (dir.path() / "other.xml").string());
    EXPECT_NE(run_error(s, "references.sources", jsonkit::Value(std::move(b))), "ok");
    // The system's words for a missing file, in English under the Czech locale.
    const std::string missing = (dir.path() / "missing.xml").string();
    // A new object is built for each path because the previous one was moved into its `Value` and
    // can't be used again.
    jsonkit::Object c;
    c.push("import", missing);
    EXPECT_EQ(run_error(s, "references.sources", jsonkit::Value(std::move(c))), missing + ": No such file or directory");
}

TEST(NoteCommands, NotesAreStoriesListedAndVisitedInOrder) {
    Session s(Document::from_text("one two three\n"));
    s.selection = Selection::caret(Pos::body(0, 3));
    // The id is kept to tell the footnote from the endnote in the list below. The mark is given
    // with spaces on both sides and is stored trimmed, as checked further down.
    const auto id = run_ok(s, "references.footnote", J(R"({"text": "First note", "mark": "  *  "})")).get("id")->get_number().u64();
    // Inserting a note puts the focus inside the note's own story, so the next line must bring it
    // back to the body before another note is inserted there.
    EXPECT_FALSE(s.selection.focus.story.is_body);
    s.selection = Selection::caret(Pos::body(0, 0));
    run_ok(s, "references.endnote", J(R"({"text": "End"})"));
    const auto notes = run_ok(s, "references.notes", support::NONE);
    // The footnote is listed first, although the endnote's reference stands at offset 0, ahead of
    // it in the text. The footnote's text starts with a space that was not in the command's
    // argument.
    ASSERT_EQ(notes.get_array().size(), 2u);
    EXPECT_EQ(notes.get(0)->get("id")->get_number().u64(), id);
    EXPECT_EQ(notes.get(0)->get("text")->get_string(), " First note");
    EXPECT_EQ(notes.get(1)->get("kind")->get_string(), "endnote");
    const Paragraph* body = s.document.body[0]->para();
    // The footnote went in at offset 3, and the endnote inserted at 0 pushed it on by three bytes,
    // the UTF-8 length of an object's placeholder character. So it is now at 3 + 3 = 6.
    const auto* ref = body->object_at(6);
    ASSERT_TRUE(ref && ref->as<InlineObject::NoteRef>());
    EXPECT_EQ(ref->as<InlineObject::NoteRef>()->custom, "*");
    // The only footnote reference is found from before and, wrapping, from after it.
    s.selection = Selection::caret(Pos::body(0, 0));
    run_ok(s, "references.nextFootnote", support::NONE);
    EXPECT_EQ(s.selection.focus, Pos::body(0, 6));
    // The caret is already on the reference. The search starts after it, reaches the end of the
    // text and comes round to the same one, so the focus doesn't change and no error is given.
    run_ok(s, "references.nextFootnote", support::NONE);
    EXPECT_EQ(s.selection.focus, Pos::body(0, 6));
    // The values of `to` are case-sensitive, so "Endnote" with a capital is refused, and the
    // refusal must come before anything is converted.
    EXPECT_EQ(run_error(s, "references.convertNotes", J(R"({"to": "Endnote"})")),
              "bad parameters: unknown `to` \"Endnote\"; use endnote, footnote or swap");
    // The plural "endnotes" is accepted. Only the footnote is counted: the note that was already
    // an endnote doesn't add to the 1.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "references.convertNotes", J(R"({"to": "endnotes"})"))), R"({"converted":1})");
}

TEST(NoteCommands, NoteOptionsReportAndClampTheStart) {
    Session s(Document::from_text("x\n"));
    // Without arguments the command changes nothing and reports the current options, here the
    // defaults. This has to run before the loop below, which changes the footnote start.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "references.noteOptions", support::NONE)),
              R"({"footnote":{"pos":"pageBottom","numFmt":"decimal","numStart":1,"numRestart":"continuous"},)"
              R"("endnote":{"pos":"docEnd","numFmt":"lowerRoman","numStart":1,"numRestart":"continuous"},)"
              R"("footnoteFormat":"decimal","endnoteFormat":"lowerRoman"})");
    // A value beyond the largest finite 32-bit float counts as absent: the start stays.
    for (auto [given, want] : {std::pair{"0", 1u}, {"-3", 1u}, {"3.402e38", 32767u}, {"2.9", 2u}, {"3.403e38", 2u},
                               {"50000", 32767u}}) {
        // The rows share one session, so their order matters. Values are cut to a whole number and
        // held between 1 and 32767: 0 and -3 give 1, 50000 gives 32767 and 2.9 gives 2. The row
        // 3.403e38 expects 2 only because 2.9 came just before it.
        const auto r = run_ok(s, "references.noteOptions", J(std::string(R"({"numStart": )") + given + "}"));
        EXPECT_EQ(r.get("footnote")->get("numStart")->get_number().u64(), want) << given;
    }
    // With no `kind` the command means footnotes, so "docEnd", which is a valid place for
    // endnotes, is refused here.
    EXPECT_EQ(run_error(s, "references.noteOptions", J(R"({"pos": "docEnd"})")),
              "bad parameters: `pos` \"docEnd\" doesn't apply here; use pageBottom or beneathText");
    EXPECT_EQ(run_error(s, "references.noteOptions", J(R"({"kind": "endnote", "numRestart": "eachPage"})")),
              "bad parameters: endnotes can't start again on each page");
}

TEST(NoteCommands, NoteOptionsForASectionChangeOnlyTheTouchedSections) {
    namespace sec = scribola_doc::section;
    Session s(Document::from_text("ab\ncd"));
    // The break goes in at the end of the second paragraph, so the first section holds both "ab"
    // and "cd".
    s.selection = Selection::caret(Pos::body(1, 2));
    run_ok(s, "layout.break", J(R"({"kind": "nextPage"})"));
    ASSERT_EQ(s.document.sections().size(), 2u);
    // Back to the first section: the "section" scope applies to the sections the selection
    // touches, and the break command may have left the caret in the second.
    s.selection = Selection::caret(Pos::body(0, 1));
    const auto r = run_ok(
        s, "references.noteOptions",
        J(R"({"kind": "endnote", "numFmt": "upperRoman", "numStart": 3, "scope": "section"})"));
    // The answer stays the note options at the caret, not the section.
    EXPECT_EQ(jsonkit::to_string(*r.get("endnote")),
              R"({"pos":"docEnd","numFmt":"upperRoman","numStart":3,"numRestart":"continuous"})");
    ASSERT_FALSE(r.get("columns"));
    const auto secs = s.document.sections();
    // `want` sets just the two fields given in the command. The others stay unset, so the
    // comparison also proves that the section didn't store defaults for the place or the restart.
    sec::NoteProps want;
    want.num_fmt = sec::NumFormat::UpperRoman;
    want.num_start = 3;
    EXPECT_EQ(secs[0].second->endnote_pr, want);
    // The next three checks mark the limits of the change: the footnotes of the same section, the
    // endnotes of the other section and the document's own settings must stay untouched.
    EXPECT_EQ(secs[0].second->footnote_pr, sec::NoteProps{});
    EXPECT_EQ(secs[1].second->endnote_pr, sec::NoteProps{});
    EXPECT_EQ(s.document.settings->endnote_pr, sec::NoteProps{});

    // The document scope then clears what the section held for the fields it sets.
    run_ok(s, "references.noteOptions", J(R"({"kind": "endnote", "numStart": 5})"));
    want.num_start.reset();
    // Only the start is cleared, because that is the one field the document-wide command set. The
    // upper Roman format stays with the section. The sections are asked for again, since the list
    // taken earlier describes the document before this command.
    EXPECT_EQ(s.document.sections()[0].second->endnote_pr, want);
}

TEST(FieldCommands, PickToggleLockStepAndUnlink) {
    Paragraph p = Paragraph::with_text("ab", {});
    // The stored result 7 is deliberately not the page the field stands on, so the unlink at the
    // end can show whether it computes the number or copies the stored text.
    InlineObject::Field page;
    page.instr = "PAGE";
    page.result = "7";
    ASSERT_TRUE(p.insert_object(1, InlineObject(page), {}).ok());
    InlineObject::Field date;
    date.instr = "DATE";
    date.result = "1/1/2026";
    ASSERT_TRUE(p.insert_object(p.text.size(), InlineObject(date), {}).ok());
    // Offsets are in bytes, and a field takes three. The paragraph is "a" at 0, PAGE from 1 to 4,
    // "b" from 4 to 5 and DATE from 5 to 8. The selections below all follow from this.
    Session s(field_docs::doc_of({p}));
    // A caret just after a field picks it.
    s.selection = Selection::caret(Pos::body(0, 4));
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "fields.toggleCode", support::NONE)), R"({"fields":1})");
    EXPECT_TRUE(field_in(s.document, 0)->code);
    // A range ending at a field's position leaves it out.
    s.selection = Selection{Pos::body(0, 0), Pos::body(0, 1)};
    // With no field picked, the command reports an error rather than quietly doing nothing.
    EXPECT_EQ(run_error(s, "fields.lock", support::NONE), "there is no field in the selection");
    s.selection = Selection{Pos::body(0, 1), Pos::body(0, 5)};
    // The range from 1 to 5 holds PAGE and ends exactly where DATE starts, so one field is counted
    // and not two.
    EXPECT_EQ(run_ok(s, "fields.selected", support::NONE).get_array().size(), 1u);
    // Next from a field selects it; from the last it wraps to the first.
    s.selection = Selection::caret(Pos::body(0, 1));
    // The caret is at 1, the very start of PAGE, so that field is selected and not skipped. The
    // next step goes from the selected field to DATE at 5.
    run_ok(s, "fields.next", support::NONE);
    EXPECT_EQ(support::sel_text(s), "0:1-0:4");
    run_ok(s, "fields.next", support::NONE);
    EXPECT_EQ(support::sel_text(s), "0:5-0:8");
    run_ok(s, "fields.next", support::NONE);
    EXPECT_EQ(support::sel_text(s), "0:1-0:4");
    s.selection = Selection::caret(Pos::body(0, 0));
    // From the start of the text there is no field behind the caret, so the search wraps to the
    // last one.
    run_ok(s, "fields.previous", support::NONE);
    EXPECT_EQ(support::sel_text(s), "0:5-0:8");
    // A code of spaces alone is refused, so a field can't be left with an empty instruction. The
    // field selected before stays as it was.
    EXPECT_EQ(run_error(s, "fields.setCode", J(R"({"code": "   "})")), "bad parameters: bad field code");
    // A caret just before a field picks it as well, so PAGE is the one unlinked. DATE is still a
    // field, and `plain_text` shows it through its stored result.
    s.selection = Selection::caret(Pos::body(0, 1));
    run_ok(s, "fields.unlink", support::NONE);
    // The page number the field shows on its page, not the stale result it stored.
    EXPECT_EQ(s.document.body[0]->para()->plain_text(), "a1b1/1/2026");
    EXPECT_EQ(run_ok(s, "view.fieldCodes", support::NONE).get("value")->get_bool(), true);
}

TEST(FieldCommands, UnlinkLeavesTheFileNamePathTitleAndAuthorShown) {
    // The path is the session's file, or none for a document that hasn't been saved, in which case
    // FILENAME shows "Document1". With `\p` the whole path is shown, without it just the last
    // part. The `\* Upper` switch must also be applied when the field becomes text.
    struct Case {
        const char* instr;
        std::optional<std::string> path;
        const char* shown;
    } cases[] = {
        {"FILENAME", "/home/eva/thesis.docx", "thesis.docx"},
        {"FILENAME \\p", "/home/eva/thesis.docx", "/home/eva/thesis.docx"},
        {"FILENAME", std::nullopt, "Document1"},
        {"TITLE", std::nullopt, "Water Study"},
        {"AUTHOR \\* Upper", std::nullopt, "EVA NOVAK"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Paragraph p = Paragraph::with_text("[]", {});
        // No result is stored in the field, so the text it leaves behind has to be worked out from
        // the path or the document's properties.
        InlineObject::Field f;
        f.instr = c.instr;
        ASSERT_TRUE(p.insert_object(1, InlineObject(f), {}).ok());
        Session s(field_docs::doc_of({p}));
        s.file_path = c.path;
        s.document.core.mut().title = "Water Study";
        s.document.core.mut().creator = "Eva Novak";
        // The brackets are one byte each and the field three, so 1 to 4 selects exactly the field.
        // The brackets show in the result that nothing beside it was replaced.
        s.selection = Selection{Pos::body(0, 1), Pos::body(0, 4)};
        run_ok(s, "fields.unlink", support::NONE);
        EXPECT_EQ(s.document.body[0]->para()->plain_text(), std::string("[") + c.shown + "]") << c.instr;
    }
}

TEST(FieldCommands, UnlinkKeepsTheFieldsOwnFormatting) {
    // The empty string tests a paragraph that holds nothing but the field, where there is no
    // neighbouring text to take formatting from. With "Page " there is plain text in front that
    // must not turn bold.
    for (const std::string before : {"", "Page "}) {
        SCOPED_TRACE(before);
        Paragraph p = Paragraph::with_text(before, {});
        scribola_doc::CharProps bold;
        bold.bold = true;
        InlineObject::Field f;
        f.instr = "PAGE";
        f.result = "9";
        ASSERT_TRUE(p.insert_object(before.size(), InlineObject(f), bold).ok());
        Session s(field_docs::doc_of({p}));
        s.selection = Selection{Pos::body(0, before.size()), Pos::body(0, before.size() + 3)};
        run_ok(s, "fields.unlink", support::NONE);
        const Paragraph& q = *s.document.body[0]->para();
        EXPECT_EQ(q.plain_text(), before + "1");
        // `props_at` reads the character that ends at the given offset. The "1" stands at
        // `before.size()`, so its formatting is read one byte further on.
        EXPECT_EQ(q.props_at(before.size() + 1).bold, std::optional<bool>(true));
        if (!before.empty()) {
            // Tests that the optional is empty: the text before the field has no bold setting at
            // all, which is not the same as bold set to false.
            EXPECT_FALSE(q.props_at(before.size()).bold);
        }
    }
}

TEST(CrossReferences, NewReferenceBookmarksCountOnlyNumbersThatFit64Bits) {
    using field_docs::styled;
    struct Case {
        // Bookmarks already in the document. The new one gets the highest number found plus one,
        // padded to nine digits: 7 and 12 give `_Ref000000013`. One plus sign is accepted; a
        // second one, a missing number or a letter after the digits means the name doesn't count.
        std::vector<std::string> names;
        const char* instr;
    } cases[] = {
        {{"_Ref000000007", "_Ref12"}, "REF _Ref000000013 \\h"},
        {{"_Ref+9"}, "REF _Ref000000010 \\h"},
        {{"_Ref++9", "_Ref", "_Ref+", "_Ref9x"}, "REF _Ref000000001 \\h"},
        {{"_Ref" + std::string(25, '9')}, "REF _Ref000000001 \\h"},
        {{"_Ref18446744073709551614"}, "REF _Ref18446744073709551615 \\h"},
        {{"_Ref+0018446744073709551615"}, "REF _Ref18446744073709551615 \\h"},
    };
    for (const auto& c : cases) {
        // In the last three rows, 25 nines don't fit in 64 bits and are ignored, so numbering
        // starts at 1. The largest value less one gives the largest value. From the largest itself
        // the number stays where it is and doesn't wrap to 0.
        TEST_ROW(cases, c);
        Paragraph see = styled("See here.", "");
        for (const auto& name : c.names) {
            // The bookmarks go after the text, so offset 4 stays just after "See" and the caret
            // set below isn't shifted. Start and end stand together, so they enclose nothing and
            // can't be taken for the caption's own bookmark.
            ASSERT_TRUE(see.insert_object(see.text.size(), InlineObject(InlineObject::BookmarkStart{name}), {}).ok());
            ASSERT_TRUE(see.insert_object(see.text.size(), InlineObject(InlineObject::BookmarkEnd{name}), {}).ok());
        }
        Session s(field_docs::doc_of({see, styled("Figure 1: Map", "Caption")}));
        s.selection = Selection::caret(Pos::body(0, 4));
        run_ok(s, "insert.crossReference", J(R"({"to": "figure", "target": "Figure 1", "show": "number"})"));
        const auto* f = field_in(s.document, 0);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->instr, c.instr);
    }
}

TEST(CrossReferences, CaptionTargetsGetOneReferenceBookmarkPerSpan) {
    using field_docs::styled;
    // "Figure 10" is there to show that the target "Figure 1" is compared as a whole label and
    // number, not as the start of a longer one.
    Session s(field_docs::doc_of({styled("See here.", ""), styled("Figure 1: Map", "Caption"),
                                  styled("Figure 10: Chart", "Caption")}));
    // Without a target the command inserts nothing and answers with the captions that could be
    // referred to.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "insert.crossReference", J(R"({"to": "figure"})"))),
              R"(["Figure 1: Map","Figure 10: Chart"])");
    s.selection = Selection::caret(Pos::body(0, 4));
    EXPECT_EQ(jsonkit::to_string(
                  run_ok(s, "insert.crossReference", J(R"({"to": "figure", "target": "Figure 1", "show": "number"})"))),
              R"({"inserted":"Figure 1"})");
    const auto* f = field_in(s.document, 0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->instr, "REF _Ref000000001 \\h");
    // This reference goes in before the first one, so it becomes field 0. Both then carry the same
    // instruction, because the bookmark round "Figure 1" already exists and is used again.
    s.selection = Selection::caret(Pos::body(0, 0));
    run_ok(s, "insert.crossReference", J(R"({"to": "figure", "target": "Figure 1", "show": "number"})"));
    EXPECT_EQ(field_in(s.document, 0, 0)->instr, "REF _Ref000000001 \\h");
    // The whole paragraph is another span: a second bookmark, then used again.
    run_ok(s, "insert.crossReference", J(R"({"to": "figure", "target": "Figure 1", "show": "aboveBelow"})"));
    // The caption comes after the reference in the text, hence "below". The caret stands behind
    // the field inserted just before, so this one is field 1.
    EXPECT_EQ(field_in(s.document, 0, 1)->result, "below");
    EXPECT_EQ(field_in(s.document, 0, 1)->instr, "REF _Ref000000002 \\h");
    run_ok(s, "insert.crossReference", J(R"({"to": "figure", "target": "Figure 1"})"));
    // Without `show` the reference gives the whole caption. Its bookmark spans the same paragraph
    // as the one for "aboveBelow", so number 2 is used again and no third is made.
    EXPECT_EQ(field_in(s.document, 0, 2)->instr, "REF _Ref000000002 \\h");
    EXPECT_EQ(field_in(s.document, 0, 2)->result, "Figure 1: Map");
    EXPECT_EQ(run_error(s, "insert.crossReference", J(R"({"to": "table", "target": "Table 9"})")),
              "bad parameters: no table `Table 9`");
}

TEST(CrossReferences, CaptionParagraphsAreThoseTheCaptionRulesRead) {
    using field_docs::styled;
    // A label of 41 letters is too long to be read as one, so its paragraph isn't a caption here
    // even though it has the style and a number.
    const std::string long_label(41, 'x');
    const Document d = field_docs::doc_of({styled("Figure 1: Map", "Caption"), styled("Figure 2: Plain", ""),
                                           styled("A picture without a number", "Caption"),
                                           styled(long_label + " 3", "Caption"), styled("Chart 4", "Caption")});
    const auto found = cit::caption_paragraphs(d, d.para_paths(StoryRef::body()));
    // Two of the five qualify, the paragraphs at 0 and 4. The others fail for one reason each: the
    // style isn't Caption, there is no number, or the label is too long.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].text, "Figure 1: Map");
    EXPECT_EQ(found[0].path, scribola_doc::Path{0});
    EXPECT_EQ(found[0].label, "Figure");
    EXPECT_EQ(found[1].path, scribola_doc::Path{4});
    EXPECT_EQ(found[1].label, "Chart");
    // Only the paths asked for, in their order.
    EXPECT_EQ(cit::caption_paragraphs(d, {scribola_doc::Path{4}, scribola_doc::Path{9}}).size(), 1u);

    // The targets offered are the same paragraphs.
    Session s{Document(d)};
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "insert.crossReference", J(R"({"to": "figure"})"))), R"(["Figure 1: Map"])");
    // "figure" is a built-in target, while another label is given as "label:" and its name, here
    // "Chart".
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "insert.crossReference", J(R"({"to": "label:Chart"})"))), R"(["Chart 4"])");
}

TEST(CrossReferences, CaptionWordTargetsNeedNoNumber) {
    using field_docs::styled;
    struct Case {
        std::string text;
        std::string style;
        bool listed;
    };
    const std::vector<Case> cases = {
        {"Figure 1 x", "Caption", true},  {"Figure: x", "Caption", true}, {"Figurex", "Caption", true},
        {"figure 1 x", "Caption", false}, {" Figure 1", "Caption", false}, {"Figure 1 x", "Normal", false},
    };
    // For "figure" the paragraph needs the Caption style and must begin with exactly "Figure". No
    // number is asked for, and "Figurex" passes because the next character isn't looked at. A
    // small f or a leading space is enough to leave the paragraph out.
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(field_docs::doc_of({styled(c.text, c.style)}));
        const std::string expected = c.listed ? "[\"" + c.text + "\"]" : "[]";
        EXPECT_EQ(jsonkit::to_string(run_ok(s, "insert.crossReference", J(R"({"to": "figure"})"))), expected);
    }
}

TEST(TableOfContents, CustomStyleLevelsReadInPairs) {
    struct Case {
        // A flat list in which each style name is followed by its level. A name left over at the
        // end, such as "Alone", has no level and is dropped.
        std::vector<std::string> items;
        // Levels are held between 1 and 9, so "12" gives 9 and "0" gives 1. A level that can't be
        // read as an 8-bit number drops its pair: "255" still gives 9, but "256", "-2" and "++1"
        // give nothing.
        std::vector<std::pair<std::string, std::uint8_t>> pairs;
    } cases[] = {
        {{"Title", "+3", "Sub", "12", "Low", "0"}, {{"Title", 3}, {"Sub", 9}, {"Low", 1}}},
        {{"A", "x", "B", "", "C", "+", "D", "-", "E", "-2", "F", "++1", "G", "2"}, {{"G", 2}}},
        {{"A", "256", "B", "255", "C", "99999999999999999999999"}, {{"B", 9}}},
        {{"A", "1", "Alone"}, {{"A", 1}}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(cmd::references::toc_style_levels(c.items), c.pairs) << testing::PrintToString(c.items);
    }
}

TEST(GeneratedLists, TableOfFiguresListsOnlyItsLabelAndKeepsItsLeader) {
    using field_docs::styled;
    Session s(field_docs::doc_of({styled("Intro", ""), styled("Body", "")}));
    s.selection = Selection::caret(Pos::body(1, 0));
    // Two captions with different labels, so the list of figures has one to include and one to
    // leave out.
    run_ok(s, "references.caption", J(R"({"label": "Figure", "text": "Map"})"));
    run_ok(s, "references.caption", J(R"({"label": "Table", "text": "Sums"})"));
    s.selection = Selection::caret(Pos::body(0, 0));
    run_ok(s, "references.tableOfFigures", J(R"({"label": "Figure", "includeLabel": false, "tabLeader": "hyphen"})"));
    // Collects the entries afresh at each call. The pointers lead into the document, and the
    // update below rebuilds the list, so `list` has to be filled again after it.
    auto entries = [&] {
        std::vector<const Paragraph*> out;
        for (std::size_t i = 0; i < s.document.body.size(); ++i)
            if (const Paragraph* p = s.document.body[i]->para(); p && p->props.style == std::optional<std::string>("ListEntry"))
                out.push_back(p);
        return out;
    };
    auto list = entries();
    ASSERT_EQ(list.size(), 1u);
    // With `includeLabel` false the entry is the caption's text without "Figure 1", then a tab and
    // the page number.
    EXPECT_EQ(list[0]->plain_text(), "Map\t1");
    ASSERT_TRUE(list[0]->props.tabs);
    // The last tab stop is the one in front of the page number, and its leader draws the line of
    // hyphens. The update must not put it back to a default.
    EXPECT_EQ(list[0]->props.tabs->back().leader, scribola_doc::props::TabLeader::Hyphen);
    run_ok(s, "references.updateFigures", support::NONE);
    list = entries();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->props.tabs->back().leader, scribola_doc::props::TabLeader::Hyphen);
    // The label is written into a quoted switch, so its own quotes are dropped and its spaces
    // become underscores. Turning page numbers off adds `\n`.
    EXPECT_EQ(cmd::index::figures_instr(J(R"({"label": "My \"Own\" Label", "pageNumbers": false})")),
              "TOC \\c \"My_Own_Label\" \\n");
}

TEST(GeneratedLists, TableOfFiguresWithBothSwitchesLeavesOutTheLabel) {
    using field_docs::styled;
    Session s(field_docs::doc_of({styled("Intro", ""), styled("Body", "")}));
    s.selection = Selection::caret(Pos::body(1, 0));
    run_ok(s, "references.caption", J(R"({"label": "Figure", "text": "Sea"})"));
    s.selection = Selection::caret(Pos::body(0, 0));
    run_ok(s, "references.tableOfFigures", J(R"({"label": "Figure"})"));
    bool changed = false;
    // The command isn't asked for both switches here; instead the inserted field's code is
    // replaced, as in a document that already has such a field. The update then has to work from
    // the code alone.
    for (std::uint32_t i = 0; i < s.document.body.size() && !changed; ++i)
        if (s.document.body[i]->para())
            for (auto& o : support::body_para(s.document, i).objects)
                if (auto* f = o.as<InlineObject::Field>(); f && f->instr.starts_with("TOC")) {
                    f->instr = "TOC \\c \"Figure\" \\a \"Figure\"";
                    changed = true;
                }
    ASSERT_TRUE(changed);
    run_ok(s, "references.updateFigures", support::NONE);
    std::vector<std::string> entries;
    for (const auto& b : s.document.body)
        if (const Paragraph* p = b->para(); p && p->props.style == std::optional<std::string>("ListEntry"))
            entries.push_back(p->plain_text());
    // `\a` means the list without label and number, and it wins over `\c` for the same label: the
    // entry is "Sea" and not "Figure 1: Sea".
    EXPECT_EQ(entries, std::vector<std::string>{"Sea\t1"});
}

TEST(GeneratedLists, TableOfFiguresListsCaptionsItsSequenceNamesWhateverTheirText) {
    using field_docs::styled;
    // 45 letters before the SEQ field: too long to read a label from.
    Paragraph caption = styled(std::string(45, 'x') + " ", "Caption");
    InlineObject::Field seq;
    // The sequence name in the field code is what ties this caption to "Figure", since its text
    // doesn't contain that word and gives no usable label.
    seq.instr = "SEQ Figure \\* ARABIC";
    seq.result = "1";
    ASSERT_TRUE(caption.insert_object(caption.text.size(), InlineObject(seq), {}).ok());
    ASSERT_TRUE(caption.insert_text(caption.text.size(), " text", {}).ok());
    Session s(field_docs::doc_of({styled("Intro", ""), caption}));
    s.selection = Selection::caret(Pos::body(0, 0));
    run_ok(s, "references.tableOfFigures", J(R"({"label": "Figure"})"));
    std::vector<std::string> entries;
    for (const auto& b : s.document.body)
        if (const Paragraph* p = b->para(); p && p->props.style == std::optional<std::string>("ListEntry"))
            entries.push_back(p->plain_text());
    // The entry is the full caption as displayed: the letters, the field's result 1 and the text
    // after it, then the tab and page number.
    EXPECT_EQ(entries, std::vector<std::string>{std::string(45, 'x') + " 1 text\t1"});
}

TEST(GeneratedLists, AuthoritiesSortInTheDocumentsLanguageElseTheRegionSetting) {
    struct Case {
        // Swedish sorts "Ä" after "Z", while German and the order used when no language is known
        // put it with "A". The last row sets both, and the document's German must win over the
        // Swedish region.
        std::optional<std::string> doc_lang, region;
        std::vector<std::string> entries;
    } cases[] = {
        {std::nullopt, std::nullopt, {"\u00C4rlig\t1", "Zeta\t1"}},
        {std::nullopt, "sv-SE", {"Zeta\t1", "\u00C4rlig\t1"}},
        {"de-DE", "sv-SE", {"\u00C4rlig\t1", "Zeta\t1"}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text("Zeta v. \u00C4rlig"));
        s.document.styles.mut().default_chr.lang = c.doc_lang;
        // The Normal style may carry a language of its own. It is cleared so that the document
        // default set above is the one language the document gives.
        if (auto* normal = s.document.styles.mut().get_mut("Normal"))
            normal->chr.lang.reset();
        s.prefs.region = c.region;
        // "Zeta" is marked first, so in the rows that expect "Ärlig" in front the result can only
        // come from sorting, not from the order of marking.
        for (const char* entry : {"Zeta", "\u00C4rlig"}) {
            s.selection = Selection::caret(s.document.end_of(StoryRef::body()));
            jsonkit::Object args;
            args.push("entry", std::string(entry));
            run_ok(s, "references.markCitation", jsonkit::Value(std::move(args)));
        }
        s.selection = Selection::caret(s.document.end_of(StoryRef::body()));
        run_ok(s, "references.tableOfAuthorities", support::NONE);
        std::vector<std::string> entries;
        for (const auto& b : s.document.body)
            if (const Paragraph* p = b->para(); p && p->props.style == std::optional<std::string>("ListEntry"))
                entries.push_back(p->plain_text());
        EXPECT_EQ(entries, c.entries);
    }
}

TEST(GeneratedLists, IndexColumnsComeFromAPlusAndDigits) {
    using field_docs::styled;
    struct Case {
        // The text put in the field's `\c` switch. Spaces round it and one plus sign are accepted,
        // and the count is held between 1 and 4, so "7" gives 4. What can't be read gives 1.
        // 4294967298 is 2 to the 32nd plus 2, which would turn into 2 if it were cut to 32 bits.
        const char* arg;
        std::uint32_t columns;
    } cases[] = {{"3", 3}, {"+2", 2}, {" 2 ", 2}, {"++3", 1}, {"7", 4}, {"0", 1}, {"x", 1}, {"4294967298", 1}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(field_docs::doc_of({styled("apple", "")}));
        run_ok(s, "references.markEntry", J(R"({"entry": "apple", "all": true, "text": "apple"})"));
        s.selection = Selection::caret(s.document.end_of(StoryRef::body()));
        run_ok(s, "references.index", J(R"({"headings": false})"));
        bool set = false;
        for (std::uint32_t i = 0; i < s.document.body.size(); ++i)
            if (s.document.body[i]->para())
                for (auto& o : support::body_para(s.document, i).objects)
                    if (auto* f = o.as<InlineObject::Field>(); f && f->instr.starts_with("INDEX")) {
                        // The code is changed directly in the field, because the rebuild reads its
                        // column count from there.
                        f->instr = std::string("INDEX \\c \"") + c.arg + "\"";
                        set = true;
                    }
        ASSERT_TRUE(set);
        run_ok(s, "references.updateIndex", support::NONE);
        // A one-column index gets no section of its own, so finding no section on an entry counts
        // as 1.
        std::uint32_t columns = 1;
        for (const auto& b : s.document.body)
            if (const Paragraph* p = b->para(); p && p->props.style == std::optional<std::string>("ListEntry") && p->section)
                columns = p->section->columns.count;
        EXPECT_EQ(columns, c.columns);
    }
}

TEST(GeneratedLists, IndexGroupsEntriesWithSubentriesPagesAndCrossReferences) {
    using field_docs::styled;
    Session s(field_docs::doc_of({styled("apple pie and apple tart", ""), styled("pineapple only", ""),
                                  styled("banana", "")}));
    // One mark is made although "apple" stands twice in the first paragraph, so a paragraph is
    // marked once. "pineapple" in the second isn't marked, because the text must match as a whole
    // word.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "references.markEntry", J(R"({"entry": "apple", "all": true, "text": "apple"})"))),
              R"({"entry":"apple","marked":1})");
    // Offset 6 is the end of "banana". The following marks go here, away from the paragraph marked
    // for "apple".
    s.selection = Selection::caret(Pos::body(2, 6));
    run_ok(s, "references.markEntry", J(R"({"entry": "fruit", "subentry": "banana", "bold": true})"));
    run_ok(s, "references.markEntry", J(R"({"entry": "plantain", "crossReference": "See banana"})"));
    // The entry is two quote characters. Quotes are dropped from an entry, which leaves it empty,
    // and that counts as no entry given.
    EXPECT_EQ(run_error(s, "references.markEntry", J(R"({"entry": "\"\""})")),
              "bad parameters: select a word or give `entry`");
    s.selection = Selection::caret(s.document.end_of(StoryRef::body()));
    run_ok(s, "references.index", J(R"({"headings": false})"));
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < s.document.body.size(); ++i)
        if (const Paragraph* p = s.document.body[i]->para(); p && p->props.style == std::optional<std::string>("ListEntry"))
            lines.push_back(p->plain_text());
    // "fruit" has no page because only its subentry was marked. The entry with a cross-reference
    // shows that text in place of a page number.
    EXPECT_EQ(lines, (std::vector<std::string>{"apple, 1", "fruit", "banana, 1", "plantain. See banana"}));
    // Rebuilding gives the same entries.
    run_ok(s, "references.updateIndex", support::NONE);
    std::size_t again = 0;
    for (std::size_t i = 0; i < s.document.body.size(); ++i)
        if (const Paragraph* p = s.document.body[i]->para(); p && p->props.style == std::optional<std::string>("ListEntry"))
            ++again;
    EXPECT_EQ(again, lines.size());
    // Two columns: the entries get a continuous section of their own, and
    // back to one column the head paragraph's break goes again.
    run_ok(s, "references.index", J(R"({"headings": false, "columns": 2})"));
    // Two places are needed: the last paragraph of the entries and the paragraph that ends with
    // the INDEX field. The first should hold the two-column section, the second the break that
    // closes the text before it.
    std::optional<std::uint32_t> last_entry, head;
    for (std::uint32_t i = 0; i < s.document.body.size(); ++i)
        if (const Paragraph* p = s.document.body[i]->para()) {
            if (p->props.style == std::optional<std::string>("ListEntry"))
                last_entry = i;
            if (!p->objects.empty() && p->objects.back().as<InlineObject::Field>() &&
                p->objects.back().as<InlineObject::Field>()->instr.rfind("INDEX", 0) == 0)
                head = i;
        }
    ASSERT_TRUE(last_entry && head);
    // Text must follow the entries, so that their section ends at the last entry and isn't the
    // document's final one.
    ASSERT_LT(*last_entry + 1, s.document.body.size());
    const Paragraph* ending = s.document.body[*last_entry]->para();
    ASSERT_TRUE(ending->section);
    EXPECT_EQ(ending->section->columns.count, 2u);
    EXPECT_EQ(ending->section->start, scribola_doc::section::SectionStart::Continuous);
    EXPECT_TRUE(s.document.body[*head]->para()->section);
    run_ok(s, "references.index", J(R"({"headings": false})"));
    // `head` is still the right index here: the entries come after that paragraph, so rebuilding
    // them doesn't move it.
    EXPECT_FALSE(s.document.body[*head]->para()->section);
    // The column count is limited to 4 when the code is written too, not just when it is read.
    // Headings are on unless turned off, hence `\h "A"`.
    EXPECT_EQ(cmd::index::index_instr(J(R"({"columns": 7, "type": "runIn"})")), "INDEX \\h \"A\" \\c \"4\" \\r");
}

TEST(HeaderFooterCommands, PageNumbersFillTheFooterOrHeader) {
    Session s(Document::from_text("x\n"));
    // The answer names the story the number went into, and that id is the key of the part in
    // `parts`. With no arguments this is a footer with a centred number.
    const auto story = run_ok(s, "insert.pageNumber", support::NONE).get("story")->get_number().u64();
    const auto& part = s.document.parts.at(static_cast<std::uint32_t>(story));
    EXPECT_EQ(part.kind, scribola_doc::PartKind::Footer);
    ASSERT_EQ(part.blocks.size(), 1u);
    const Paragraph* p = part.blocks[0]->para();
    EXPECT_EQ(p->props.align, scribola_doc::props::Align::Center);
    ASSERT_EQ(p->objects.size(), 1u);
    EXPECT_EQ(p->objects[0].as<InlineObject::Field>()->instr, "PAGE");
    const auto top = run_ok(s, "insert.pageNumber", J(R"({"position": "top", "format": "x of y", "align": "right"})"));
    const Paragraph* h = s.document.parts.at(static_cast<std::uint32_t>(top.get("story")->get_number().u64())).blocks[0]->para();
    EXPECT_EQ(h->plain_text(), "Page 1 of 1");
    // "Page " is five bytes long, so offset 6 falls on the first number and reads its formatting.
    // In this format the numbers are bold.
    EXPECT_EQ(h->props_at(6).bold, std::optional<bool>(true));
    run_ok(s, "insert.header", J(R"({"text": "one\ntwo\n"})"));
    // The id comes from the page-number command, so this also shows that the header command writes
    // into the existing header and doesn't make a second one.
    EXPECT_EQ(s.document.parts.at(static_cast<std::uint32_t>(top.get("story")->get_number().u64())).blocks.size(), 3u);
}

TEST(ContentControls, DatePickersCheckBoxesAndIds) {
    Session s(Document::from_text("\n"));
    // February 29 exists in 2024, so the date is accepted. The tab at the end of the tag is
    // removed before it is stored, as checked below.
    run_ok(s, "developer.datePicker", J(R"({"date": "2024-02-29", "tag": "when\t"})"));
    auto ranges = s.document.control_ranges(StoryRef::body());
    ASSERT_EQ(ranges.size(), 1u);
    // Ids start at 1000000 and the next control gets one more, so the check box added below has
    // 1000001.
    EXPECT_EQ(ranges[0].control.id, std::optional<std::int64_t>(1000000));
    EXPECT_EQ(ranges[0].control.tag, "when");
    EXPECT_EQ(s.document.control_text(ranges[0]), "2/29/2024");
    const auto* date = std::get_if<scribola_doc::ControlKind::Date>(&ranges[0].control.kind.v);
    ASSERT_TRUE(date);
    // The displayed text follows the date format, while the stored date is always a full timestamp
    // at midnight UTC.
    EXPECT_EQ(date->full_date, "2024-02-29T00:00:00Z");
    // 2023 isn't a leap year and there is no year 0, so both fail although they have the right
    // shape.
    for (const char* bad : {"2023-02-29", "0000-01-01"})
        EXPECT_EQ(run_error(s, "developer.datePicker", J(std::string(R"({"date": ")") + bad + "\"}")),
                  "bad parameters: date: YYYY-MM-DD");
    s.selection = Selection::caret(s.document.end_of(StoryRef::body()));
    run_ok(s, "developer.checkBox", J(R"({"checked": true})"));
    ranges = s.document.control_ranges(StoryRef::body());
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].control.id, std::optional<std::int64_t>(1000001));
    EXPECT_EQ(s.document.control_text(ranges[1]), "\u2612");
}

// The markers of a control wrapped round a selection, or put at the caret,
// take the formatting of the character at the selection's start (the mark's
// at the end of the text), not that of the character before it.
TEST(ContentControls, MarkersTakeTheFormattingOfTheirFirstCharacter) {
    // In "ab" the a is bold and the b italic. Wrapping b, or a check box at 1, must give italic
    // markers. At 2 there is no character left, so the formatting comes from the paragraph mark,
    // which has neither.
    for (const auto& [command, at, to, italic] :
         {std::tuple{"developer.plainText", 1, 2, true}, std::tuple{"developer.checkBox", 1, 1, true},
          std::tuple{"developer.checkBox", 2, 2, false}}) {
        SCOPED_TRACE(std::string(command) + " at " + std::to_string(at));
        Document d = Document::from_text("ab");
        ASSERT_TRUE(d.format_range(Pos::body(0, 0), Pos::body(0, 1), [](auto& c) { c.bold = true; }).ok());
        ASSERT_TRUE(d.format_range(Pos::body(0, 1), Pos::body(0, 2), [](auto& c) { c.italic = true; }).ok());
        Session s(std::move(d));
        s.selection = Selection{Pos::body(0, static_cast<std::size_t>(at)), Pos::body(0, static_cast<std::size_t>(to))};
        run_ok(s, command, support::NONE);
        const auto ranges = s.document.control_ranges(StoryRef::body());
        ASSERT_EQ(ranges.size(), 1u);
        const Paragraph& p = *s.document.body[0]->para();
        // A marker takes three bytes and `props_at` reads the character ending at the offset, so
        // `marker + 3` reads the marker itself. Bold there would mean the formatting came from the
        // a in front.
        for (const std::size_t marker : {ranges[0].start.off, ranges[0].end.off}) {
            const auto& props = p.props_at(marker + 3);
            EXPECT_NE(props.bold, std::optional<bool>(true)) << marker;
            EXPECT_EQ(props.italic.value_or(false), italic) << marker;
        }
    }
}

// A control made round whole paragraphs ends with the formatting of the last
// character, even when that character is a run of its own.
TEST(ContentControls, BlockControlsEndWithTheLastCharactersFormatting) {
    Document d = Document::from_text("ab!");
    ASSERT_TRUE(d.format_range(Pos::body(0, 2), Pos::body(0, 3), [](auto& c) { c.bold = true; }).ok());
    Session s(std::move(d));
    // The selection covers the whole paragraph, so the control is made round the paragraph and not
    // inside its text.
    s.selection = Selection{Pos::body(0, 0), Pos::body(0, 3)};
    // In the expected text the markers appear as U+FFFC. The first stands in the plain run with
    // "ab", and the last lies inside the bold run with "!".
    script::run(s, {{.id = "developer.richText", .doc = "\uFFFCab<{\"bold\":true}>!\uFFFC</>"}});
}

// A name finds the first control by the place of its start marker: the outer
// of two nested ones, a table cell's before a later paragraph's.
TEST(ContentControls, NamesFindTheFirstControlByItsStart) {
    using IO = InlineObject;
    // One control is found by its title and the other by its tag, so the result shows that
    // position decides and not which of the two names matched.
    scribola_doc::ContentControl outer, inner;
    outer.title = "x";
    inner.tag = "x";
    Document nested = Document::from_text("abcd");
    // The markers go in from the right, so the offsets still to be used aren't shifted. The result
    // is a, outer start, b, inner start, c, two ends, d, and the outer control starts at 1.
    for (const auto& [off, o] : {std::pair{3, IO{IO::ControlEnd{}}}, {3, IO{IO::ControlEnd{}}},
                                 {2, IO{IO::ControlStart{inner}}}, {1, IO{IO::ControlStart{outer}}}})
        ASSERT_TRUE(nested.insert_object(Pos::body(0, std::size_t(off)), o, {}).ok());
    Session s(std::move(nested));
    EXPECT_EQ(jsonkit::to_string(*run_ok(s, "developer.control", J(R"({"control": "x"})")).get("start")),
              R"({"story":"body","path":[0],"off":1})");

    Document cells = Document::from_text("pq");
    // The table goes in front, so the paragraph "pq" moves from block 0 to block 1. That is why
    // the later control is inserted at block 1.
    cells.body.insert(0, scribola_doc::table_block(scribola_doc::Table::new_(1, 1, 200)));
    scribola_doc::ContentControl in_cell, later;
    in_cell.tag = "y";
    later.title = "y";
    const scribola_doc::Path cell{0, 0, 0, 0};
    // The end marker goes in first. The start marker is then inserted at the same offset and
    // pushes it to the right, which gives an empty control in the right order.
    ASSERT_TRUE(cells.insert_object(Pos{StoryRef::body(), cell, 0}, IO{IO::ControlEnd{}}, {}).ok());
    ASSERT_TRUE(cells.insert_object(Pos{StoryRef::body(), cell, 0}, IO{IO::ControlStart{in_cell}}, {}).ok());
    ASSERT_TRUE(cells.insert_object(Pos::body(1, 1), IO{IO::ControlEnd{}}, {}).ok());
    ASSERT_TRUE(cells.insert_object(Pos::body(1, 0), IO{IO::ControlStart{later}}, {}).ok());
    Session t(std::move(cells));
    EXPECT_EQ(jsonkit::to_string(*run_ok(t, "developer.control", J(R"({"control": "y"})")).get("start")),
              R"({"story":"body","path":[0,0,0,0],"off":0})");
}

// A check box that shows its placeholder keeps the placeholder style when a
// new symbol rewrites it.
TEST(ContentControls, RewrittenPlaceholderKeepsThePlaceholderStyle) {
    Session s(Document::from_text("\n"));
    run_ok(s, "developer.checkBox", J(R"({"tag": "ok"})"));
    const auto r = s.document.control_ranges(StoryRef::body()).at(0);
    // The flag is set by hand, since the new check box shows its symbol as ordinary content. The
    // change below then has to keep it as a placeholder.
    s.document.control_mut(r.start)->showing_placeholder = true;
    // The box is unchecked, so the new unchecked symbol is the one on display and the text is
    // rewritten at once.
    script::run(s, {{.id = "developer.properties", .args = R"({"control": "ok", "uncheckedSymbol": "X"})",
                     .doc = "\uFFFC<{\"style\":\"PlaceholderText\"}>X</>\uFFFC | "}});
}

TEST(ContentControls, EditingChecksListsDatesAndRemoval) {
    Session s(Document::from_text("\n"));
    run_ok(s, "developer.checkBox", J(R"({"tag": "ok"})"));
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "developer.toggleCheckBox", J(R"({"control": "ok"})"))), R"({"checked":true})");
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "developer.toggleCheckBox", J(R"({"control": "ok"})"))), R"({"checked":false})");
    EXPECT_EQ(run_error(s, "developer.control", J(R"({"control": "nope"})")), "no content control is called \"nope\"");
    s.selection = Selection::caret(s.document.end_of(StoryRef::body()));
    // A plain string serves as both display text and value. An object without `display`, a number
    // and an empty string are skipped, so two of the five elements remain.
    run_ok(s, "developer.dropDown", J(R"({"title": "pick", "items": ["a", {"display": "B", "value": "b"}, {"value": "x"}, 5, ""]})"));
    const auto described = run_ok(s, "developer.control", J(R"({"control": "pick"})"));
    EXPECT_EQ(jsonkit::to_string(*described.get("items")), R"([{"display":"a","value":"a"},{"display":"B","value":"b"}])");
    {
        // The first 1,000 elements are looked at, skipped ones included.
        std::string many = R"({"title": "many", "items": [)";
        // The first 300 elements are numbers, which are skipped, and the rest are "x300" to
        // "x1399". Looking at the first 1,000 elements leaves 1000 - 300 = 700 items, and the last
        // is "x999".
        for (int i = 0; i < 1400; ++i)
            many += (i ? "," : "") + (i < 300 ? std::string("7") : "\"x" + std::to_string(i) + "\"");
        many += "]}";
        Session t(Document::from_text("\n"));
        run_ok(t, "developer.comboBox", J(many));
        const auto listed = run_ok(t, "developer.control", J(R"({"control": "many"})"));
        const auto& taken = listed.get("items")->get_array();
        ASSERT_EQ(taken.size(), 700u);
        EXPECT_EQ(jsonkit::to_string(*taken.back().get("value")), R"("x999")");
    }
    // The index counts from 0 and is cut to a whole number, so 1.9 picks the second item. A
    // negative index isn't cut to 0; it counts as no choice given.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "developer.chooseItem", J(R"({"control": "pick", "index": 1.9})"))),
              R"({"display":"B","value":"b"})");
    EXPECT_EQ(run_error(s, "developer.chooseItem", J(R"({"control": "pick", "index": -1})")),
              "bad parameters: give index, value or text");
    s.selection = Selection::caret(s.document.end_of(StoryRef::body()));
    run_ok(s, "developer.datePicker", J(R"({"title": "when"})"));
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "developer.setDate", J(R"({"control": "when", "date": "2024-03-05"})"))),
              R"({"date":"2024-03-05","text":"3/5/2024"})");
    // Changing the format also rewrites the text on display: the stored date stays March 5 and
    // "3/5/2024" becomes "March 5, 2024".
    run_ok(s, "developer.properties", J(R"({"control": "when", "format": "MMMM d, yyyy", "lockDelete": true})"));
    EXPECT_EQ(run_ok(s, "developer.control", J(R"({"control": "when"})")).get("text")->get_string(), "March 5, 2024");
    // The lock set just above makes the removal fail, so this control is one of the two that must
    // be left at the end, together with the check box.
    EXPECT_EQ(run_error(s, "developer.removeControl", J(R"({"control": "when"})")), "This content control can't be deleted.");
    run_ok(s, "developer.removeControl", J(R"({"control": "pick"})"));
    EXPECT_EQ(s.document.control_ranges(StoryRef::body()).size(), 2u);
    // The chosen item stays as plain text.
    std::string all;
    // A capital B occurs nowhere else in the texts of this document, so finding one shows that the
    // chosen item outlived its control.
    for (const auto& t : texts(s.document))
        all += t + "\n";
    EXPECT_NE(all.find("B"), std::string::npos) << all;
}

TEST(HeaderFooterCommands, NavigationLinkAndFontSize) {
    Session s(Document::from_text("x"));
    const auto footer = run_ok(s, "insert.pageNumber", support::NONE).get("story")->get_number().u64();
    // Inserting the header puts the focus in it. The steps below rely on that: next goes to the
    // footer, next again wraps to the header, and previous wraps back to the footer.
    const auto header = run_ok(s, "insert.header", J(R"({"text": "Top"})")).get("story")->get_number().u64();
    EXPECT_EQ(run_ok(s, "hf.next", support::NONE).get("focus")->get("story")->get("part")->get_number().u64(), footer);
    EXPECT_EQ(run_ok(s, "hf.next", support::NONE).get("focus")->get("story")->get("part")->get_number().u64(), header);
    EXPECT_EQ(run_ok(s, "hf.previous", support::NONE).get("focus")->get("story")->get("part")->get_number().u64(), footer);
    s.selection = Selection::caret(Pos::body(0, 0));
    EXPECT_EQ(run_error(s, "hf.next", support::NONE), "edit a header or footer first");
    // Distances are limited, so 500 comes back as 300, while 20 is in range and is kept.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "hf.position", J(R"({"header": 500, "footer": 20})"))),
              R"({"header":300.0,"footer":20.0})");
    run_ok(s, "layout.linkToPrevious", J(R"({"footer": true})"));
    // Linking to the previous section means that the section holds no footer of its own, so its
    // reference must be gone.
    EXPECT_FALSE(s.document.sections().back().second->footers.default_.has_value());
    // Sizes: the later run at a boundary, the mark at the end, clamped.
    Paragraph p = Paragraph::with_text("ab", {});
    ASSERT_TRUE(p.format(0, 1, [](scribola_doc::CharProps& c) { c.size = 12.0f; }).ok());
    ASSERT_TRUE(p.format(1, 2, [](scribola_doc::CharProps& c) { c.size = 2000.0f; }).ok());
    p.mark.size = 9.0f;
    Session f(field_docs::doc_of({p}));
    // Offset 1 lies between the two runs, so the size is read from the b after it, and 2000 is cut
    // to 1584.
    EXPECT_EQ(cmd::references::font_size_at(f, Pos::body(0, 1)), 1584.0f);
    EXPECT_EQ(cmd::references::font_size_at(f, Pos::body(0, 0)), 12.0f);
    EXPECT_EQ(cmd::references::font_size_at(f, Pos::body(0, 2)), 9.0f);
    // There is no block 7. The lookup doesn't fail but gives 10.5, which none of the runs in the
    // paragraph has.
    EXPECT_EQ(cmd::references::font_size_at(f, Pos::body(7, 0)), 10.5f);
}

TEST(HeaderFooterCommands, BlankAndCoverPages) {
    Session s(Document::from_text("firstsecond"));
    s.selection = Selection::caret(Pos::body(0, 5));
    run_ok(s, "insert.blankPage", support::NONE);
    // Two page breaks are put in, one ending the first half and one starting the second, and the
    // empty page lies between them. The caret stands at 1:0, in front of the second break, so
    // typing goes on the blank page.
    EXPECT_EQ(texts(s.document), (std::vector<std::string>{"first\f", "\fsecond"}));
    EXPECT_EQ(support::sel_text(s), "1:0");
    run_ok(s, "insert.coverPage", J(R"({"title": "", "subtitle": 7, "author": "Ann"})"));
    const auto t = texts(s.document);
    // The cover is 26 paragraphs, put in front of the two already there, so "first" is now at 26.
    ASSERT_EQ(t.size(), 28u);
    // An empty title was given, so it stays empty. The subtitle 7 isn't a string and counts as not
    // given, so the standard text appears instead.
    EXPECT_EQ(t[8], "");
    EXPECT_EQ(s.document.body[8]->para()->props.style, std::optional<std::string>("Title"));
    ASSERT_TRUE(s.document.body[8]->para()->props.borders);
    EXPECT_EQ(t[9], "Document subtitle");
    EXPECT_EQ(t[24], "Ann");
    // The page break at the end of the cover's last paragraph makes the document's own text start
    // on a new page.
    EXPECT_EQ(t[25].back(), '\f');
    EXPECT_EQ(t[26], "first\f");
}

// A generated list goes in where the caret splits its paragraph; the caret
// stays where the split left it, at the end of the first half.
TEST(GeneratedLists, TheCaretStaysWhereTheSplitLeftIt) {
    for (const char* id : {"references.tableOfAuthorities", "references.bibliography"}) {
        SCOPED_TRACE(id);
        Session s(Document::from_text("abcdef"));
        s.selection = Selection::caret(Pos::body(0, 3));
        run_ok(s, id, support::NONE);
        // Offset 3 is the end of "abc" after the split. Both ends of the selection are checked, so
        // the new list mustn't be left selected either.
        EXPECT_EQ(s.selection.focus, Pos::body(0, 3));
        EXPECT_EQ(s.selection.anchor, Pos::body(0, 3));
    }
}

} // namespace references_cmds_test

namespace references_cmds_test {

// Every command of these families takes odd arguments, in every story, with
// or without a recipient list, and answers with a result or an error.
TEST(ReferenceCommandsAtLarge, OddArgumentsNeverBreakTheSession) {
    const char* ids[] = {"references.footnote", "references.endnote", "references.convertNotes",
                         "references.nextFootnote", "references.notes", "references.noteOptions",
                         "references.updateFields", "view.fieldCodes", "fields.toggleCode", "fields.setCode",
                         "fields.unlink", "fields.lock", "fields.unlock", "fields.next", "fields.previous",
                         "fields.selected", "references.sources", "references.citation", "references.citationStyle",
                         "references.bibliography", "references.tableOfFigures", "references.updateFigures",
                         "references.markCitation", "references.tableOfAuthorities", "references.markEntry",
                         "references.index", "insert.crossReference", "insert.pageNumber", "insert.header",
                         "insert.footer", "hf.next", "hf.position", "layout.linkToPrevious", "developer.richText",
                         "developer.comboBox", "developer.datePicker", "developer.control", "developer.properties",
                         "developer.chooseItem", "developer.removeControl", "mailings.rules", "mailings.finish",
                         "mailings.filterRecipients", "mailings.sortRecipients", "mailings.goToRecord",
                         "mailings.envelopes", "mailings.labels", "mailings.insertField", "mailings.editRecipients"};
    // The arguments have wrong types, empty names, unknown values and numbers far outside any
    // integer range. Each set is given to commands it wasn't written for as well, so a command
    // also meets keys it doesn't know.
    const char* args[] = {"{}", "[]", "null", R"({"to": 3, "text": "", "all": true, "tag": "", "entry": "x:y"})",
                          R"({"rows": [1, {"a": [2]}], "fields": null, "record": "-"})",
                          R"({"kind": "endnote", "pos": "docEnd", "scope": "section", "numStart": 1e300})",
                          R"({"label": "", "columns": -2, "type": "runIn", "rightAlign": true, "headings": "no"})",
                          R"({"rules": [{"field": "Name", "op": "contains"}], "sort": "Name", "from": 1e30, "to": -1})",
                          R"({"single": {"row": 0, "col": 1e9}, "rows": 1e12, "size": "", "width": 1e39, "height": 1})",
                          R"({"control": "", "index": 99, "items": [[]], "format": "\t", "date": "2024-13-01"})"};
    // A caption, a paragraph with the name of a recipient field and an empty paragraph give the
    // commands something to find.
    Session s(field_docs::doc_of({field_docs::styled("Figure 1: a map", "Caption"), field_docs::styled("Name", ""),
                                  field_docs::styled("", "")}));
    run_ok(s, "mailings.recipients", J(R"({"csv": "Name\nAnn\nBob"})"));
    // One session is used throughout, so each command starts from whatever the earlier ones left:
    // odd fields, notes, controls or a selection in another story. The second round runs the first
    // commands again on a document that has been through all the others.
    for (int round = 0; round < 2; ++round)
        for (const char* a : args)
            for (const char* id : ids) {
                (void)s.run(id, J(a));
                // An edit can leave the selection pointing at text or a story that no longer
                // exists, so it is brought back into the document before the next command uses it.
                s.clamp_selection();
            }
    // Results and errors are both accepted above. What must hold at the end is that the body still
    // has a block, as a caret needs somewhere to stand.
    EXPECT_GE(s.document.body.size(), 1u);
}

} // namespace references_cmds_test
