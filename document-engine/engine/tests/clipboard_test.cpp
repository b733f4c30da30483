// Cut, copy and paste, pasting text and with merged formatting, the Spike,
// the clipboard history and the paste engine's choice of content, each step
// checked with undo and redo by the script runner.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_engine/clipboard.hpp"
#include "scribola_engine/paste.hpp"
#include "script_support.hpp"
#include "jsonkit/write.hpp"

using namespace scribola_engine;
using scribola_doc::Block;
using scribola_doc::Blocks;
using scribola_doc::Document;
using scribola_doc::Fragment;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using session::Session;
namespace edit = cmd::edit;
namespace paste = cmd::paste;
using support::J;
using support::NONE;

namespace {

// The JSON the renderer prints for a run whose only property is bold. Expected documents splice it
// in by hand, so `<` + B + `>world</>` stands for a bold "world".
constexpr const char* B = R"({"bold":true})";

// Appends each text at the paragraph's current byte length, so the runs stand in the order of the
// list. The result of each insertion is dropped; a failed one would show up as a wrong document in
// the test that uses it.
Paragraph
para_runs(std::initializer_list<std::pair<std::string_view, scribola_doc::CharProps>> runs) {
    Paragraph p;
    for (const auto& [text, props] : runs)
        (void)p.insert_text(p.text.size(), text, props);
    return p;
}

// Sets nothing but bold, so that a run carrying it renders exactly as `B` spells it.
scribola_doc::CharProps bold() {
    scribola_doc::CharProps c;
    c.bold = true;
    return c;
}

// Replaces the whole body, so whatever blocks a new document starts with are gone and a block's
// index in the tests is its index in `blocks`.
Document doc_of(std::vector<Block> blocks) {
    Document d = Document::new_();
    Blocks body;
    for (Block& b : blocks)
        body.push_back(scribola_doc::BlockRef(std::move(b)));
    d.body = std::move(body);
    return d;
}

// Both arguments are JSON text pasted in unquoted; passing the same position twice gives a caret.
// Steps take c_str() of the returned temporary, which lives until the end of the full expression
// holding the script::run call. Such steps must therefore stay inline in that call: moved into a
// named array they would keep dangling pointers.
std::string sel_range(const char* a, const char* f) {
    return std::string(R"({"anchor": )") + a + R"(, "focus": )" + f + "}";
}

} // namespace

// One session runs through the whole script, so each step starts from the document, selection and
// clipboard the steps before it left. The first paste must come before any real copy, as it relies
// on an empty clipboard.
TEST(Clipboard, CopyAndPasteRunsAndParagraphsWithTheirFormatting) {
    Session s(doc_of(
        {para_runs({{"Hello ", {}}, {"world", bold()}}), Paragraph::with_text("second", {})}));
    // A caret after the six bytes of "second". Copying there answers empty text yet leaves the
    // earlier copy of "world" in place, which is what the next paste inserts: 6 + 5 puts the caret
    // at 1:11.
    const std::string to_second_end =
        sel_range(R"({"block": 1, "off": 6})", R"({"block": 1, "off": 6})");
    // Covers "world", the end of the first paragraph and "sec", so the copy holds two paragraphs.
    // Pasted at 0:2 it splits "Hello ": "He" takes "world", "sec" takes "llo " and the rest, and
    // the caret ends after "sec" at 1:3.
    const std::string across = sel_range(R"({"block": 0, "off": 6})", R"({"block": 1, "off": 3})");
    script::run(
        s,
        {
            // A caret copies nothing and leaves the clipboard empty.
            {.id = "edit.copy", .sel = "0:0", .result = R"({"text":""})"},
            {.id = "edit.paste", .error = "the clipboard is empty"},
            {.id = "select.range",
             .args = sel_range(R"({"block": 0, "off": 6})", R"({"block": 0, "off": 11})").c_str(),
             .sel = "0:6-0:11"},
            {.id = "edit.copy", .sel = "0:6-0:11", .result = R"({"text":"world","html":"<meta charset=\"utf-8\"><p><strong>world</strong></p>\n"})"},
            {.id = "select.range", .args = to_second_end.c_str(), .sel = "1:6"},
            {.id = "edit.copy", .sel = "1:6", .result = R"({"text":""})"},
            // Without flavours, and with the host's text equal to the copy, the
            // engine's own fragment keeps its bold.
            {.id = "edit.paste",
             .doc = (std::string("Hello <") + B + ">world</> | second<" + B + ">world</>").c_str(),
             .sel = "1:11",
             .result =
                 R"({"anchor":{"story":"body","path":[1],"off":11},"focus":{"story":"body","path":[1],"off":11}})"},
            {.id = "edit.paste",
             .args = R"({"text": "world", "html": "<p>other</p>"})",
             .doc = (std::string("Hello <") + B + ">world</> | second<" + B + ">worldworld</>")
                        .c_str(),
             .sel = "1:16"},
            // Several paragraphs go between the halves of the caret's paragraph.
            {.id = "select.range", .args = across.c_str(), .sel = "0:6-1:3"},
            {.id = "edit.copy", .result = R"({"text":"world\nsec","html":"<meta charset=\"utf-8\"><p><strong>world</strong></p>\n<p>sec</p>\n"})"},
            {.id = "select.range",
             .args = sel_range(R"({"block": 0, "off": 2})", R"({"block": 0, "off": 2})").c_str(),
             .sel = "0:2"},
            {.id = "edit.paste",
             .doc = (std::string("He<") + B + ">world</> | secllo <" + B + ">world</> | second<" +
                     B + ">worldworld</>")
                        .c_str(),
             .sel = "1:3"},
        });
}

// An incoming "text" that is present decides the paste even when it is empty: that gives an error,
// not the session's own clipboard. Arguments that are not an object, such as the array in the last
// step, count as no flavours at all, so there the own clipboard is used.
TEST(Clipboard, HostTextThatDiffersIsPastedAsTextWithTheTypingProperties) {
    Session s(Document::from_text("ab"));
    // Filled directly, without a copy command, so that any use of the session's own clipboard
    // shows as "old" in the document. In the last step it does: the caret goes from 2:5 to 2:8.
    s.clipboard = Fragment::from_text("old");
    // "\r\n" and "\n" each make one paragraph break, so the host's text becomes three paragraphs
    // and the caret stops after "three", in front of the original "ab".
    script::run(
        s,
        {
            {.id = "edit.paste",
             .args = R"({"text": "one\r\ntwo\nthree"})",
             .doc = "one | two | threeab",
             .sel = "2:5"},
            {.id = "edit.paste", .args = R"({"text": ""})", .error = "the clipboard is empty"},
            // An empty "html" string counts as a flavour: the own clipboard is not taken.
            {.id = "edit.paste", .args = R"({"html": ""})", .error = "the clipboard is empty"},
            {.id = "edit.paste", .args = "[1, 2]", .doc = "one | two | threeoldab", .sel = "2:8"},
        });
}

// The first flavour lacks the opening brace, so the plain text "t" is used. The second has a space
// and a line break before `{\rtf1`, which are skipped, and it wins over the text: 1 + 8 bytes give
// 0:9. In these raw strings the backslash escapes are resolved by the JSON parser, not by C++.
TEST(Clipboard, RtfIsReadOnlyWhenItStartsLikeRtf) {
    Session s(Document::from_text(""));
    script::run(s, {
                       {.id = "edit.paste",
                        .args = R"({"rtf": "rtf1 no brace", "text": "t"})",
                        .doc = "t",
                        .sel = "0:1"},
                       {.id = "edit.paste",
                        .args = R"({"rtf": " \n{\\rtf1 from rtf}", "text": "t"})",
                        .doc = "tfrom rtf",
                        .sel = "0:9"},
                   });
}

TEST(Clipboard, PayloadOffersHtmlAndMathml) {
    Session s(Document::from_text("ab"));
    // Selects the single byte "a", so the HTML has to hold that letter and nothing of "b".
    ASSERT_TRUE(s.run("select.range",
                      J(sel_range(R"({"block": 0, "off": 0})", R"({"block": 0, "off": 1})"))));
    auto r = s.run("edit.copy", NONE);
    ASSERT_TRUE(r);
    // This pointer is obtained from the value inside `r`, and `r` is assigned again further down.
    // Every check through `html` has to come before that second copy.
    const jsonkit::Value* html = r.value().get("html");
    ASSERT_TRUE(html && html->as_string()) << jsonkit::to_string(r.value());
    // Looks for the letter between two tags without fixing which tags they are, so a change of the
    // wrapping markup does not fail the test.
    EXPECT_NE(html->as_string()->find(">a<"), std::string::npos) << *html->as_string();
    // The session keeps the same HTML it hands to the host.
    EXPECT_EQ(s.clipboard_html, *html->as_string());
    // Text without an equation must not offer the MathML flavour at all, rather than offer an
    // empty one.
    EXPECT_FALSE(r.value().get("mathml"));

    Paragraph eq;
    scribola_doc::InlineObject::Equation e;
    e.linear = "x^2";
    (void)eq.insert_object(0, e, {});
    // The new document makes the old selection meaningless, so the range is set again before the
    // next copy. An inline object takes three bytes in the paragraph's text, hence 0 to 3 for the
    // lone equation.
    s.set_document(doc_of({eq}));
    ASSERT_TRUE(s.run("select.range",
                      J(sel_range(R"({"block": 0, "off": 0})", R"({"block": 0, "off": 3})"))));
    r = s.run("edit.copy", NONE);
    ASSERT_TRUE(r);
    const jsonkit::Value* mathml = r.value().get("mathml");
    ASSERT_TRUE(mathml && mathml->as_string()) << jsonkit::to_string(r.value());
    // rfind with position 0 can match only at the very start, so this tests a prefix: the string
    // begins with the math element, with no declaration or wrapper before it.
    EXPECT_EQ(mathml->as_string()->rfind("<math", 0), 0u) << *mathml->as_string();
    // Shows that the linear form "x^2" was built up into a real superscript and not passed on as
    // text.
    EXPECT_NE(mathml->as_string()->find("<msup>"), std::string::npos) << *mathml->as_string();
}

// Bytes 4 to 8 are " cut", space included, so "keep this" is left with one space. The HTML writes
// the leading space as `&nbsp;`, since HTML would otherwise collapse it. Pasting after "end" moves
// the caret by those four bytes, from 1:3 to 1:7.
TEST(Clipboard, CutRemovesTheSelectionAndPastesElsewhere) {
    Session s(Document::from_text("keep cut this\nend"));
    script::run(
        s, {
               {.id = "edit.cut", .error = "not available: edit.cut: nothing is selected"},
               {.id = "select.range",
                .args = sel_range(R"({"block": 0, "off": 4})", R"({"block": 0, "off": 8})").c_str(),
                .sel = "0:4-0:8"},
               {.id = "edit.cut",
                .doc = "keep this | end",
                .sel = "0:4",
                .result = R"({"text":" cut","html":"<meta charset=\"utf-8\"><p>&nbsp;cut</p>\n"})"},
               {.id = "select.range",
                .args = sel_range(R"({"block": 1, "off": 3})", R"({"block": 1, "off": 3})").c_str(),
                .sel = "1:3"},
               {.id = "edit.paste",
                .args = R"({"text": " cut"})",
                .doc = "keep this | end cut",
                .sel = "1:7"},
           });
    // One entry: the cut without a selection recorded nothing and the paste adds nothing.
    ASSERT_EQ(s.clip_history.size(), 1u);
    EXPECT_EQ(s.clip_history[0].text, " cut");
}

// A cut copies first: when the removal is refused (here by a content control
// that can't be deleted) the copy is still on the clipboard and in its history.
TEST(Clipboard, RefusedCutKeepsItsCopy) {
    Document d = Document::from_text("abcdef");
    scribola_doc::ContentControl cc;
    cc.lock = scribola_doc::control::ControlLock::SdtLocked;
    // Each control marker takes three bytes. Start at 2 pushes "cdef" on to byte 5, so "cd" ends
    // at 7, which is where the end marker goes. The order matters: inserting the end marker first
    // would need other offsets.
    ASSERT_TRUE(d.insert_object(Pos::body(0, 2), scribola_doc::InlineObject{scribola_doc::InlineObject::ControlStart{cc}}, {}).ok());
    ASSERT_TRUE(d.insert_object(Pos::body(0, 7), scribola_doc::InlineObject{scribola_doc::InlineObject::ControlEnd{}}, {}).ok());
    Session s(std::move(d));
    // Six letters plus two markers of three bytes make 12, so the selection covers the control
    // completely, both markers included.
    s.selection = session::Selection{Pos::body(0, 0), Pos::body(0, 12)};
    script::run(s, {{.id = "edit.cut", .error = "This content control can't be deleted.", .unchanged = true}});
    ASSERT_TRUE(s.clipboard);
    // The copied text holds the letters alone; neither marker leaves a placeholder character in
    // it.
    EXPECT_EQ(s.clipboard_text, "abcdef");
    ASSERT_EQ(s.clip_history.size(), 1u);
    EXPECT_EQ(s.clip_history[0].text, "abcdef");
}

// With changes tracked, a cut records a deletion and leaves `pending_move` set; the paste that
// follows uses it to tie its insertion to that deletion under one move name. The cut therefore has
// to run before the paste, in the same session.
TEST(Clipboard, TrackedCutAndPasteBecomeAMove) {
    Session s(Document::from_text("Move these words. Stay.\n"));
    // Must be on before the cut, or the cut would remove the text outright and record no revision
    // to pair.
    s.document.settings.mut().track_changes = true;
    // "Move these words." is 17 bytes. The final line break in the source text gives an empty
    // second paragraph, which is the target of the paste.
    ASSERT_TRUE(s.run("select.range",
                      J(sel_range(R"({"block": 0, "off": 0})", R"({"block": 0, "off": 17})"))));
    ASSERT_TRUE(s.run("edit.cut", NONE));
    ASSERT_TRUE(s.pending_move);
    ASSERT_TRUE(s.run("select.range",
                      J(sel_range(R"({"block": 1, "off": 0})", R"({"block": 1, "off": 0})"))));
    // No flavours are passed, so the fragment kept by the cut is pasted.
    ASSERT_TRUE(s.run("edit.paste", NONE));
    const auto& revs = *s.document.revisions;
    // Two revisions, the cut's at index 0 and the paste's at index 1. The equal names below are
    // what joins them into a move.
    ASSERT_EQ(revs.size(), 2u);
    EXPECT_EQ(revs[0].move_name, "move1");
    EXPECT_EQ(revs[1].move_name, "move1");
    const Paragraph& pasted = *s.document.body[1]->para();
    EXPECT_EQ(pasted.text, "Move these words.");
    // `ins` is an index into the document's revisions, so 1 means the insertion recorded by the
    // paste.
    EXPECT_EQ(pasted.runs[0].props.ins, 1u);
}

// Pasting "x" and "y" at "he|llo" gives two paragraphs. The first ends with a paragraph mark that
// the paste made, so that mark is tracked as inserted; the second ends with the mark "hello"
// already had, which stays untracked.
TEST(Clipboard, TrackedPasteMarksTheParagraphMarksItCreated) {
    Session s(Document::from_text("hello\nnext"));
    s.document.settings.mut().track_changes = true;
    Fragment f = Fragment::from_text("x\ny");
    // Revision numbers mean something only within their own document. Carried over, 7 would point
    // past the target's revisions, which after this paste hold index 0.
    f.blocks[0].para()->mark.del = 7; // the source's marks do not travel
    s.clipboard = f;
    ASSERT_TRUE(s.run("select.range",
                      J(sel_range(R"({"block": 0, "off": 2})", R"({"block": 0, "off": 2})"))));
    ASSERT_TRUE(s.run("edit.paste", NONE));
    EXPECT_EQ(script::render(s.document), R"(he<{"ins":0}>x</> | <{"ins":0}>y</>llo | next)");
    const Paragraph& first = *s.document.body[0]->para();
    const Paragraph& last = *s.document.body[1]->para();
    EXPECT_EQ(first.mark.ins, 0u);
    EXPECT_FALSE(first.mark.del);
    EXPECT_FALSE(last.mark.ins);

    // A paste that ends in another block list marks runs, not paragraph marks.
    Session t(doc_of({Paragraph::with_text("a", {})}));
    t.document.settings.mut().track_changes = true;
    // A single paragraph without a break joins the existing one, so the paste creates no paragraph
    // mark that could be tracked.
    t.clipboard = Fragment::from_text("x");
    ASSERT_TRUE(t.run("edit.paste", NONE));
    EXPECT_FALSE(t.document.body[0]->para()->mark.ins);
}

// The selection runs from the list item to offset 0 of "end", so it holds the item, the whole
// table and an empty last piece of a paragraph. That piece explains the closing "\n" in the copied
// text and the `&nbsp;` paragraph in the HTML. Cells are parted by a tab in the text.
TEST(Clipboard, ListParagraphsAndTablesTravelWhole) {
    Paragraph item = Paragraph::with_text("item", {});
    item.props.numbering = scribola_doc::props::NumRef{1, 0};
    scribola_doc::Table t = scribola_doc::Table::new_(1, 2, 200);
    // Assigning the list replaces what the new cell held, so each cell has exactly one paragraph
    // and renders as "c1" or "c2" alone.
    t.rows[0].cells[0].blocks = {scribola_doc::para_block(Paragraph::with_text("c1", {}))};
    t.rows[0].cells[1].blocks = {scribola_doc::para_block(Paragraph::with_text("c2", {}))};
    Session s(doc_of({item, t, Paragraph::with_text("end", {})}));
    // Pasted after "end", the item's text joins that paragraph, the table becomes block 3 and the
    // empty piece becomes block 4, where the caret lands at offset 0.
    script::run(
        s,
        {
            {.id = "select.range",
             .args = sel_range(R"({"block": 0, "off": 0})", R"({"block": 2, "off": 0})").c_str(),
             .sel = "0:0-2:0"},
            {.id = "edit.copy",
             .result = R"({"text":"item\nc1\tc2\n","html":"<meta charset=\"utf-8\"><p>item</p>\n<table style=\"border-collapse:collapse\">\n)"
                       R"(<tr><td style=\"border:1px solid #999;padding:4px 6px;vertical-align:top\">c1</td>)"
                       R"(<td style=\"border:1px solid #999;padding:4px 6px;vertical-align:top\">c2</td></tr>\n)"
                       R"(</table>\n<p>&nbsp;</p>\n"})"},
            {.id = "select.range",
             .args = sel_range(R"({"block": 2, "off": 3})", R"({"block": 2, "off": 3})").c_str(),
             .sel = "2:3"},
            {.id = "edit.paste",
             // "end" had no paragraph properties of its own: it takes the list item's.
             .doc =
                 R"({"numbering":{"num":1,"level":0}}item | T[c1 ; c2] | {"numbering":{"num":1,"level":0}}enditem | T[c1 ; c2] | )",
             .sel = "4:0"},
        });
}

// Feeds the paste a Windows-style HTML clipboard string, with a header of byte offsets in front of
// the markup, then HTML cases where the content decides whether it or the plain text is used.
TEST(Clipboard, ClipboardHtmlThroughTheRealReader) {
    const std::string html_body = "<ul><li>first</li><li>second</li></ul>"
                                  "<table><tr><td>a</td><td>b</td></tr></table>";
    const std::string head = "<html><body><!--StartFragment-->";
    // Both fragment offsets are padded to ten digits, so the header's length does not depend on
    // their values. The two-pass build below needs that; with a plain %zu the real numbers would
    // make the header longer and shift the fragment.
    const std::string prefix_fmt = "Version:0.9\r\nStartHTML:0000000000\r\nEndHTML:0000000000\r\n"
                                   "StartFragment:%010zu\r\nEndFragment:%010zu\r\n";
    char header[200];
    // First pass, with zeros, just to learn the length. snprintf returns it without the closing
    // null, here 105 bytes, well within the 200 of the buffer.
    const std::size_t header_len =
        std::snprintf(header, sizeof header, prefix_fmt.c_str(), std::size_t(0), std::size_t(0));
    // Offsets count from the first byte of the header: 105 for the header plus 32 for `head` gives
    // 137, and the 82 bytes of `html_body` end at 219.
    const std::size_t start = header_len + head.size();
    std::snprintf(header, sizeof header, prefix_fmt.c_str(), start, start + html_body.size());
    const std::string clip =
        std::string(header) + head + html_body + "<!--EndFragment--></body></html>";

    Session s(Document::from_text("x"));
    // Gives the document a numbering instance 4 of its own. The pasted list must not reuse a
    // number already taken, and the check below expects 5.
    s.document.numbering.mut().nums.push_back({4, 0, {}, {}});
    // The same content also comes as plain text. That text alone could give neither numbering nor
    // a table, so finding both proves the HTML was chosen.
    jsonkit::Object args{{"text", "first\nsecond\na\tb"}, {"html", clip}};
    ASSERT_TRUE(s.run("edit.paste", jsonkit::Value(args))) << s.last_error;
    const std::string out = script::render(s.document);
    // The list's instance is numbered after the document's own.
    EXPECT_NE(out.find(R"("numbering":{"num":5)"), std::string::npos) << out;
    EXPECT_NE(out.find("first"), std::string::npos) << out;
    EXPECT_NE(out.find("T[a ; b]"), std::string::npos) << out;
    // The offsets header and the marker comments are clipboard wrapping and must not turn into
    // document text.
    EXPECT_EQ(out.find("StartFragment"), std::string::npos) << out;

    // A picture alone counts when its bytes came along as media.
    Session pic(Document::from_text(""));
    // The image travels inside the HTML as a data URI, so the paste can store it without fetching
    // anything.
    const std::string png = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQ"
                            "GAhKmMIQAAAABJRU5ErkJggg==";
    // The base64 text is spliced between two raw strings. The backslashes before the inner quotes
    // belong to the JSON, which is why they survive the raw literals.
    ASSERT_TRUE(pic.run("edit.paste", J(R"({"html": "<img src=\"data:image/png;base64,)" + png +
                                        R"(\">", "text": "pic"})")))
        << pic.last_error;
    // The bytes have to end up in the document's media as well as an object in the paragraph; an
    // object without its media entry would have nothing to show.
    EXPECT_EQ(pic.document.media.size(), 1u);
    EXPECT_EQ(pic.document.body[0]->para()->objects.size(), 1u);

    // Empty paragraphs and flavours over 16 MiB are passed over for the text.
    Session empty(Document::from_text(""));
    script::run(empty, {
                           {.id = "edit.paste",
                            .args = R"({"html": "<p> </p><p></p>", "text": "plain"})",
                            .doc = "plain",
                            .sel = "0:5"},
                       });
    // One byte over the limit, taken from the constant so that the test follows it if the limit
    // changes. The content is plain letters, so if this flavour were read, a flood of "a" would
    // appear in the document.
    jsonkit::Object huge{{"text", "t"},
                         {"html", jsonkit::Value(std::string(paste::MAX_FLAVOUR_BYTES + 1, 'a'))}};
    ASSERT_TRUE(empty.run("edit.paste", jsonkit::Value(huge)));
    // The caret was left after "plain" by the script above, so the text flavour "t" lands right
    // behind it.
    EXPECT_EQ(script::render(empty.document), "plaint");
}

// Merging keeps the typing look at the caret and lets through a few properties of the source. Each
// source run tries one group: values that must be dropped, explicit "off" values, and values that
// must survive.
TEST(Clipboard, MergeFormattingTakesTheLookOfTheCaret) {
    scribola_doc::CharProps red;
    red.bold = true;
    red.color = scribola_doc::props::TextColor::of(scribola_doc::props::Rgb{255, 0, 0});
    red.size = 20;
    // Bold set to false and underline set to None are explicit values, not absent ones. Neither
    // may switch off the target's look, so "n" comes out with the typing italic and single
    // underline.
    scribola_doc::CharProps not_bold;
    not_bold.bold = false;
    not_bold.underline = scribola_doc::props::Underline::None;
    scribola_doc::CharProps linked;
    linked.link = "https://example.org/";
    linked.underline = scribola_doc::props::Underline::Double;
    // Points at revision 0, which is why an entry is added to the document's revisions before the
    // paste; without it the mark would refer to nothing.
    linked.ins = 0;
    Paragraph source = para_runs({{"R", red}, {"n", not_bold}, {"L", linked}});
    // The paragraph style is not taken over: the expected document has no "Heading1", only the
    // target's own numbering.
    source.props.style = "Heading1";

    scribola_doc::CharProps typed;
    typed.italic = true;
    typed.size = 11;
    typed.underline = scribola_doc::props::Underline::Single;
    Paragraph target = para_runs({{"ab", typed}});
    target.props.numbering = scribola_doc::props::NumRef{1, 0};
    Session s(doc_of({target}));
    s.document.revisions.mut().push_back({});
    s.clipboard = Fragment{};
    s.clipboard->blocks.emplace_back(source);
    // The caret stands between "a" and "b", so three merged letters bring it to 0:4. The second
    // paste starts behind the link: it takes the double underline found there, but neither the
    // link nor the insertion mark. Its line break splits the list paragraph, and both halves keep
    // the numbering.
    script::run(
        s, {
               {.id = "select.range",
                .args = sel_range(R"({"block": 0, "off": 1})", R"({"block": 0, "off": 1})").c_str(),
                .sel = "0:1"},
               {.id = "edit.pasteMerge", .sel = "0:4"},
               {.id = "edit.pasteMerge", .args = R"({"text": "p\nq"})", .sel = "1:1"},
           });
    // Of the source runs only bold (when on), a double underline, the link and
    // the insertion mark survive; after the link the typing underline is double.
    EXPECT_EQ(
        script::render(s.document),
        R"({"numbering":{"num":1,"level":0}}<{"size":11.0,"italic":true,"underline":"single"}>a</>)"
        R"(<{"size":11.0,"bold":true,"italic":true,"underline":"single"}>R</>)"
        R"(<{"size":11.0,"italic":true,"underline":"single"}>n</>)"
        R"(<{"size":11.0,"italic":true,"underline":"double","link":"https://example.org/","ins":0}>L</>)"
        R"(<{"size":11.0,"italic":true,"underline":"double"}>p</>)"
        R"( | {"numbering":{"num":1,"level":0}}<{"size":11.0,"italic":true,"underline":"double"}>q</>)"
        R"(<{"size":11.0,"italic":true,"underline":"single"}>b</>)");
}

// Without flavours the command falls back to the session's clipboard and drops its formatting: the
// bold "bo" arrives as plain letters. An empty "text" is an error even while that clipboard has
// content.
TEST(Clipboard, PasteTextTypesPlainText) {
    Session s(Document::from_text("z"));
    script::run(s, {
                       {.id = "edit.pasteText", .error = "the clipboard is empty"},
                       {.id = "edit.pasteText",
                        .args = R"({"text": "a\r\nb\nc"})",
                        .doc = "a | b | cz",
                        .sel = "2:1"},
                   });
    // Set only after the first script, whose opening step needs an empty clipboard.
    s.clipboard = Fragment{};
    s.clipboard->blocks.emplace_back(para_runs({{"bo", bold()}}));
    script::run(
        s,
        {
            {.id = "edit.pasteText", .args = R"({"text": ""})", .error = "the clipboard is empty"},
            {.id = "edit.pasteText", .doc = "a | b | cboz", .sel = "2:3"},
        });
}

// The Spike is a store apart from the clipboard: each use cuts the selection and adds it to what
// is already there. Inserting puts everything in at the caret and empties it, so a second insert
// is refused.
TEST(Clipboard, SpikeCollectsCutsAndInsertsThemTogether) {
    Session s(Document::from_text("one two end"));
    // Known content that must come through the Spike commands untouched; it is compared again
    // below.
    s.clipboard = Fragment::from_text("kept");
    script::run(
        s, {
               {.id = "edit.insertSpike",
                .error = "not available: edit.insertSpike: the Spike is empty"},
               {.id = "edit.spike", .error = "not available: edit.spike: nothing is selected"},
               {.id = "select.range",
                .args = sel_range(R"({"block": 0, "off": 0})", R"({"block": 0, "off": 3})").c_str(),
                .sel = "0:0-0:3"},
               {.id = "edit.spike", .doc = " two end", .sel = "0:0"},
               {.id = "select.range",
                .args = sel_range(R"({"block": 0, "off": 1})", R"({"block": 0, "off": 4})").c_str(),
                .sel = "0:1-0:4"},
               {.id = "edit.spike", .doc = "  end", .sel = "0:1"},
           });
    // Undo brought the text back each time; the Spike kept what it collected.
    EXPECT_EQ(s.fragment_store.at("Spike").plain_text(), "one\ntwo\n");
    // Neither the clipboard nor its history takes part in collecting.
    EXPECT_EQ(s.clipboard->plain_text(), "kept");
    EXPECT_TRUE(s.clip_history.empty());
    // The caret is at 0:1, between the two spaces that were left. "one" joins the first space,
    // "two" gets its own paragraph, and the collected text's closing break puts the second space
    // and "end" in a third, with the caret at its start.
    script::run(s, {
                       {.id = "edit.insertSpike", .doc = " one | two |  end", .sel = "2:0"},
                       {.id = "edit.insertSpike",
                        .error = "not available: edit.insertSpike: the Spike is empty"},
                   });
}

TEST(ClipboardHistory, RecordsNewestFirstWithinItsBounds) {
    Session s(Document::from_text(""));
    // Uses one string as both fragment and text, so two calls with the same string are the same
    // copy in every respect.
    auto copy = [&](std::string text) { edit::record_copy(s, Fragment::from_text(text), text); };
    copy("A");
    copy("A");
    copy("B");
    copy("A");
    // Four copies give three entries, A, B, A: a copy equal to the newest is not added again, but
    // an equal one further back is no obstacle and stays in the list.
    ASSERT_EQ(s.clip_history.size(), 3u);
    EXPECT_EQ(s.clip_history[0].text, "A");
    EXPECT_EQ(s.clip_history[1].text, "B");
    // The size is twice the text's length plus 512 here, 514 for one letter. The large copies
    // further down are measured by the same sum.
    EXPECT_EQ(s.clip_history[0].size, 2 * 1 + 256 * 2u);

    for (int i = 0; i < 25; ++i)
        copy("copy " + std::to_string(i));
    // 3 old entries and 25 new ones make 28; the oldest four go, which are the three letters and
    // "copy 0".
    ASSERT_EQ(s.clip_history.size(), 24u);
    EXPECT_EQ(s.clip_history.front().text, "copy 24");
    EXPECT_EQ(s.clip_history.back().text, "copy 1");

    // Too big for one entry, or nothing at all: not recorded.
    edit::record_copy(s, Fragment::from_text("x"), std::string(2u << 20, 'x'));
    edit::record_copy(s, Fragment{}, "");
    // Checking the newest entry is enough, since either call would have put its own copy in front.
    EXPECT_EQ(s.clip_history.front().text, "copy 24");

    // About 3 MiB each: eight fit in 24 MiB.
    s.clip_history.clear();
    // Each text has 1572864 - 256 bytes; doubled, plus 512, that is exactly 3 MiB. Every copy uses
    // another letter, as a repeat of the newest would not be added.
    for (int i = 0; i < 9; ++i)
        copy(std::string((3u << 19) - 256, static_cast<char>('a' + i))); // 3 MiB with its overhead
    // Eight times 3 MiB is exactly the 24 MiB bound, so reaching it is allowed. The ninth copy
    // pushes out the oldest, the one of "a", and "b" becomes the last.
    ASSERT_EQ(s.clip_history.size(), 8u);
    EXPECT_EQ(s.clip_history.back().text[0], 'b');
}

TEST(ClipboardHistory, PreviewFoldsWhiteSpaceAndStopsAt120Characters) {
    const std::string word120(120, 'w');
    struct Case {
        std::string text, preview;
    };
    // White space at the ends goes and a run inside becomes one space; the object placeholder and
    // the em space count as white space too. In the fourth row the folded space after the 120th
    // character is still written, so the ellipsis follows a space there.
    const std::vector<Case> cases = {
        {" a\n\tb ", "a b"},
        {"x\xEF\xBF\xBCy\xE2\x80\x83z", "x y z"},
        {std::string(130, 'q'), std::string(120, 'q') + "\u2026"},
        {word120 + " more", word120 + " \u2026"},
        {"", ""},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // Built directly with an empty fragment and size 0, which shows that the preview is made
        // from the text alone.
        edit::ClipItem item{Fragment{}, c.text, 0};
        EXPECT_EQ(item.preview(), c.preview) << c.text;
    }
}

TEST(ClipboardHistory, PaneCommands) {
    Session s(Document::from_text("ab"));
    Fragment pic;
    Paragraph p = Paragraph::with_text("\xC3\xA9\xC3\xA9\xC3\xA9", {});
    pic.blocks.emplace_back(p);
    // Recorded first, so "B" is the older entry and gets index 1; index 0 is the newest.
    edit::record_copy(s, Fragment::from_text("B"), "B");
    // The text differs from the fragment on purpose. Listing counts from the text: one letter and
    // two placeholders make 3 characters, 2 of them objects, though the fragment has none. Pasting
    // uses the fragment, three letters of two bytes each.
    edit::record_copy(s, pic, "\xC3\xA9\xEF\xBF\xBC\xEF\xBF\xBC");
    // Without a boolean "value" the pane command toggles, so "yes" turns an open pane off; with
    // one it sets the state and may be repeated. Index 1.9 is cut to 1, the older "B". Pasting all
    // then adds 1 + 6 bytes behind the caret, from 0:1 to 0:8. The expected text is split before
    // "ab" because both letters would otherwise be read as part of the hex escape.
    script::run(
        s,
        {
            {.id = "edit.clipboardPane", .result = R"({"value":true,"count":2})"},
            {.id = "edit.clipboardPane",
             .args = R"({"value": "yes"})",
             .result = R"({"value":false,"count":2})"},
            {.id = "edit.clipboardPane",
             .args = R"({"value": true})",
             .result = R"({"value":true,"count":2})"},
            {.id = "edit.clipboardPane",
             .args = R"({"value": true})",
             .result = R"({"value":true,"count":2})"},
            {.id = "edit.clipboardItems",
             .result =
                 R"([{"index":0,"preview":"é","chars":3,"objects":2},{"index":1,"preview":"B","chars":1,"objects":0}])"},
            {.id = "edit.pasteClipboardItem",
             .args = R"({"index": 3})",
             .error = "bad parameters: no clipboard item 3 (there are 2)"},
            {.id = "edit.pasteClipboardItem",
             .args = R"({"index": -1})",
             .error = "bad parameters: `index` (number, 0 = newest) is required"},
            {.id = "edit.pasteClipboardItem",
             .args = R"({"index": "0"})",
             .error = "bad parameters: `index` (number, 0 = newest) is required"},
            {.id = "edit.pasteClipboardItem",
             .args = R"({"index": 1.9})",
             .doc = "Bab",
             .sel = "0:1"},
            // Oldest first: B, then the newest.
            {.id = "edit.pasteAllClipboard",
             .doc = "BB\xC3\xA9\xC3\xA9\xC3\xA9"
                    "ab",
             .sel = "0:8"},
            {.id = "edit.deleteClipboardItem",
             .args = R"({"index": 0})",
             .result = R"([{"index":0,"preview":"B","chars":1,"objects":0}])"},
            {.id = "edit.clearClipboard", .result = "[]"},
            {.id = "edit.pasteAllClipboard",
             .error = "not available: edit.pasteAllClipboard: the Clipboard pane is empty"},
        });
    EXPECT_EQ(s.clip_history.size(), 0u);
}

TEST(ClipboardHistory, CopiesAreRecordedAndClearingKeepsTheClipboard) {
    Session s(Document::from_text("abc"));
    // Clearing empties the pane's list only. The paste after it still inserts the copied "a", so
    // the session's clipboard must be kept apart from the history.
    script::run(
        s, {
               {.id = "select.range",
                .args = sel_range(R"({"block": 0, "off": 0})", R"({"block": 0, "off": 1})").c_str(),
                .sel = "0:0-0:1"},
               {.id = "edit.copy"},
               {.id = "edit.copy"},
               {.id = "edit.clearClipboard", .result = "[]"},
               {.id = "select.range",
                .args = sel_range(R"({"block": 0, "off": 3})", R"({"block": 0, "off": 3})").c_str(),
                .sel = "0:3"},
               {.id = "edit.paste", .doc = "abca", .sel = "0:4"},
           });
}
