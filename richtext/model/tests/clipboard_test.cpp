// Copy, cut and the three pastes through the model on a real session.
#include "model_fixtures.hpp"

#include <cstdio>

namespace {

using namespace rtm;
using richtext_model::PasteOption;
using rtfx::linked;
using rtfx::text;

// The UTF-8 bytes of U+FFFC, the character that stands in the text for an embedded object. It
// takes three bytes, so offsets in these tests move by 3 across a picture or a mention.
const std::string OBJ = "\xEF\xBF\xBC";

// The HTML argument of the last "edit.paste" the recorder saw.
std::string pasted_html(const Recorder &rec) {
    // The walk starts at the front of the recorded steps and returns at the first edit.paste that
    // has a string html argument. The tests that call this make one paste per recorder, so there
    // is a single candidate.
    for (const auto &line : rec.m.session().macro_recording->steps)
        if (line.first == "edit.paste")
            if (const auto *h = line.second.get("html"); h && h->as_string())
                return *h->as_string();
    // A paste sent without HTML ends here too. A test that looks for markup in the result then
    // fails on its own expectation.
    return "";
}

TEST(Clipboard, NothingToCopyOrCutFromACaret) {
    Model m = model_of({text("abc")});
    EXPECT_FALSE(m.copy());
    EXPECT_FALSE(m.cut());
    EXPECT_EQ(text_of(m), "abc");
    // A cut that finds nothing must not leave an empty undo step behind.
    EXPECT_EQ(undo_depth(m), 0u);
}

TEST(Clipboard, CopyGivesPlainTextAndOneParagraphOfHtml) {
    Model m = model_of({rtfx::para({{"hello ", rtfx::bold()}, {"world", {}}})});
    // The range stops before the space that ends the bold run, so the copy has to split that run:
    // "hello" comes out, not "hello ".
    ASSERT_TRUE(m.select(at({0}, 0), at({0}, 5)).ok());
    auto clip = m.copy();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->first, "hello");
    const auto &html = rtfx::written({clip->second, {}}).html;
    EXPECT_NE(html.find("<b>hello</b>"), std::string::npos) << html;
    // The inner find gives the first "<p" and the outer one searches from the character after it,
    // so npos means there is no second paragraph.
    EXPECT_EQ(html.find("<p", html.find("<p") + 1), std::string::npos) << html;
    EXPECT_EQ(text_of(m), "hello world");
}

TEST(Clipboard, CopiedPicturesAreDataUris) {
    fm::Para p = text("a");
    p.inlines.push_back(picture());
    Model m = model_of({p});
    // The end offset 4 is one byte for "a" plus three for the picture's object character.
    ASSERT_TRUE(m.select(at({0}, 0), at({0}, 4)).ok());
    auto clip = m.copy();
    ASSERT_TRUE(clip);
    const auto &html = rtfx::written({clip->second, {}}).html;
    // The clipboard has no attachments for a cid: reference to point to, so the picture's bytes
    // have to be in the src itself.
    EXPECT_NE(html.find("src=\"data:image/png;base64,"), std::string::npos) << html;
    EXPECT_EQ(html.find("cid:"), std::string::npos);
}

TEST(Clipboard, CopyWritesUnsafeTargetsAsTextOnly) {
    // The list covers script and data schemes, mixed case, a tab inside the scheme name, and host
    // references that start with two slashes or two backslashes and have no scheme.
    for (std::string href :
         {"javascript:alert(1)", "JaVaScRiPt:x", "java\tscript:x", "data:text/html,x",
          "//evil.example", "\\\\evil.example", "vbscript:x"}) {
        Model m = model_of({rtfx::para({{"go ", {}}, {"there", linked(href)}})});
        // "go " is 3 bytes and "there" is 5, so 0 to 8 selects both runs.
        ASSERT_TRUE(m.select(at({0}, 0), at({0}, 8)).ok());
        auto clip = m.copy();
        ASSERT_TRUE(clip) << href;
        const auto &html = rtfx::written({clip->second, {}}).html;
        // The whole attribute has to be gone, not just emptied, while the link's words stay in the
        // copy.
        EXPECT_EQ(html.find("href"), std::string::npos) << html;
        EXPECT_NE(html.find("there"), std::string::npos) << html;
    }
    // The counterpart: an https target keeps its href, so the checks above can't pass merely
    // because copy drops all links.
    Model safe = model_of({rtfx::para({{"there", linked("https://ok.example")}})});
    ASSERT_TRUE(safe.select(at({0}, 0), at({0}, 5)).ok());
    EXPECT_NE(safe.copy()->second.find("href=\"https://ok.example\""), std::string::npos);
}

TEST(Clipboard, CutDeletesWhatItCopied) {
    Model m = model_of({text("hello world")});
    // Offsets 5 to 11 take the space along with "world", which is why the copied text starts with
    // a blank.
    ASSERT_TRUE(m.select(at({0}, 5), at({0}, 11)).ok());
    auto clip = m.cut();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->first, " world");
    EXPECT_EQ(text_of(m), "hello");
    undo(m);
    EXPECT_EQ(text_of(m), "hello world");
}

// Clipboard HTML as the Windows clipboard writes it, offsets included.
std::string windows_clipboard(const std::string &fragment) {
    const std::string before = "<html><body><!--StartFragment-->";
    const std::string after = "<!--EndFragment--></body></html>";
    char header[200];
    // The first pass prints zeros just to measure the header. Each number is padded to ten digits,
    // so the second pass with the real offsets has the same length, 105 bytes.
    const int len = std::snprintf(header, sizeof header,
                                  "Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\n"
                                  "StartFragment:%010d\r\nEndFragment:%010d\r\n",
                                  0, 0, 0, 0);
    // Offsets count bytes from the start of the header. For "<p>pasted</p>" the 105 header bytes
    // and 32 bytes of leading markup give start 137, the 13 byte fragment ends at 150, and the
    // total is 182.
    const int start = len + static_cast<int>(before.size());
    const int end = start + static_cast<int>(fragment.size());
    const int total = end + static_cast<int>(after.size());
    std::snprintf(header, sizeof header,
                  "Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\n"
                  "StartFragment:%010d\r\nEndFragment:%010d\r\n",
                  len, total, start, end);
    return header + before + fragment + after;
}

TEST(Clipboard, PasteCutsWindowsClipboardHtmlToItsFragment) {
    Model m = model_of({text("")});
    Recorder rec(m);
    ASSERT_TRUE(m.paste("pasted", windows_clipboard("<p>pasted</p>")).ok());
    // The recorded command already holds the bare fragment, so header, markers and body tags were
    // removed before the command ran.
    EXPECT_EQ(pasted_html(rec), "<p>pasted</p>");
    EXPECT_EQ(text_of(m), "pasted");
}

TEST(Clipboard, PastedMentionSpansBecomeFieldsAndUndoAsOne) {
    Model m = model_of({text("x")});
    ASSERT_TRUE(m.paste("hi @Ann", "<p>hi <span data-mention-id=\"4 2\">@Ann</span></p>").ok());
    // The id keeps its inner space, and the name comes back without the "@" that the span showed.
    EXPECT_EQ(m.mentions(), (std::vector<richtext_model::mention::Mention>{{"4 2", "Ann"}}));
    EXPECT_NE(text_of(m).find(OBJ), std::string::npos);
    // Inserting the text and turning the span into a field must share one undo step; otherwise the
    // single undo below would not bring back "x".
    EXPECT_EQ(undo_depth(m), 1u);
    undo(m);
    EXPECT_EQ(text_of(m), "x");
    EXPECT_TRUE(m.mentions().empty());
}

TEST(Clipboard, PasteRewritesWordLists) {
    // Builds a list item the way Word puts it on the clipboard: a plain paragraph whose mso-list
    // style holds the level, with the visible marker and its padding inside a conditional section.
    const auto item = [](std::string marker, std::string text) {
        return "<p class=MsoListParagraphCxSpFirst style='margin-left:36.0pt;text-indent:-18.0pt;"
               "mso-list:l0 level1 lfo1'><![if !supportlists]><span style='font-family:Symbol'>" +
               marker +
               "<span style='font:7.0pt \"Times New Roman\"'>&nbsp;&nbsp; </span></span>"
               "<![endif]>" +
               text + "</p>";
    };
    Model m = model_of({text("")});
    Recorder rec(m);
    ASSERT_TRUE(m.paste(std::nullopt, item("1.", "first") + item("2.", "second")).ok());
    // Both paragraphs have to join in one ordered list, with the markers "1." and "2." and their
    // padding gone from the item text.
    EXPECT_NE(pasted_html(rec).find("<ol><li>first</li><li>second</li></ol>"), std::string::npos)
        << pasted_html(rec);
    EXPECT_EQ(m.flat_text(), "first\nsecond");
    // Numbering on the second paragraph shows that the engine made real list items, not lines that
    // merely look like a list.
    EXPECT_TRUE(para(m, {1}).props.numbering);
}

TEST(Clipboard, MergePasteDropsFontsSizesAndColoursOnly) {
    Model m = model_of({text("")});
    const std::string html =
        "<p><span style=\"color:#ff0000;font-size:20pt;font-family:Papyrus\"><b>Red</b> "
        "<i>it</i> <a href=\"https://x.example\">link</a></span></p>"
        "<ul><li>item</li></ul><table><tr><td>cell</td></tr></table>";
    ASSERT_TRUE(m.paste_as(PasteOption::Merge, std::nullopt, html).ok());
    const auto &doc = m.session().document;
    // Each flag is set once its feature is seen anywhere in the document. Fonts, sizes and colours
    // are checked run by run instead, as one leftover is enough to fail.
    bool bold = false, italic = false, link = false, list = false, table = false;
    for (std::size_t b = 0; b < doc.body.size(); ++b) {
        table = table || doc.body[b]->is_table();
        const auto *p = doc.body[b]->para();
        // A table is not a paragraph, so the runs inside its cells are not looked at here.
        if (!p)
            continue;
        list = list || p->props.numbering.has_value();
        for (const auto &r : p->runs) {
            EXPECT_FALSE(r.props.font) << p->text;
            EXPECT_FALSE(r.props.size) << p->text;
            // A link takes the reader's link colour again.
            EXPECT_TRUE(r.props.link || !r.props.color) << p->text;
            bold = bold || r.props.bold == true;
            italic = italic || r.props.italic == true;
            link = link || r.props.link == "https://x.example";
        }
    }
    EXPECT_TRUE(bold && italic && link && list && table)
        << bold << italic << link << list << table << "\n"
        << m.flat_text();
}

TEST(Clipboard, MergePasteSendsHeadingsWithoutTheirStyle) {
    Model m = model_of({text("")});
    Recorder rec(m);
    ASSERT_TRUE(
        m.paste_as(PasteOption::Merge, "T", "<h2 style=\"color:red\">Title</h2><p>x</p>").ok());
    const auto sent = pasted_html(rec);
    EXPECT_NE(sent.find("<h2>Title</h2>"), std::string::npos) << sent;
    // The sent HTML must not have gained a wrapping div either.
    EXPECT_EQ(sent.find("<div"), std::string::npos) << sent;
    EXPECT_EQ(m.format().para_kind, 0); // the caret is in the pasted "x"
    EXPECT_EQ(m.format().heading_level, 0);
}

TEST(Clipboard, MergeWithoutHtmlAndTextOnlyPasteText) {
    Model merged = model_of({text("")});
    Recorder rec(merged);
    ASSERT_TRUE(merged.paste_as(PasteOption::Merge, "plain", std::nullopt).ok());
    // Merge with no HTML still goes out as edit.paste, with the html key left out rather than sent
    // as null.
    EXPECT_EQ(rec.last_change(), R"(edit.paste {"text":"plain"})");

    // The values 7 and 255 must act just like 2, the text only paste, so an unknown option number
    // never brings formatting in.
    for (std::uint8_t option : {2, 7, 255}) {
        Model m = model_of({text("")});
        Recorder r(m);
        ASSERT_TRUE(m.paste_as(richtext_model::paste_option(option), "**t** ", "<b>t</b>").ok());
        // The text ends in a space after "**t**", which would set off autoformat if it were typed.
        // Here it has to stay literal, and the HTML beside it is ignored.
        EXPECT_EQ(r.last_change(), R"(edit.pasteText {"text":"**t** "})") << int(option);
        EXPECT_EQ(text_of(m), "**t** ");
        ASSERT_TRUE(
            m.paste_as(richtext_model::paste_option(option), std::nullopt, "<b>t</b>").ok());
        // With no plain text to paste, the call succeeds but sends nothing, so the count stays at
        // the one line from the paste above.
        EXPECT_EQ(r.lines().size(), 1u);
    }
    Model keep = model_of({text("")});
    Recorder k(keep);
    ASSERT_TRUE(keep.paste_as(richtext_model::paste_option(0), "t", "<b>t</b>").ok());
    EXPECT_EQ(k.last_change(), R"(edit.paste {"text":"t","html":"<b>t</b>"})");
}

} // namespace
