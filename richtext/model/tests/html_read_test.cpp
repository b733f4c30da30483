/*
 * Pins down how HTML turns into a rich text document. String cases go straight to the pass that
 * turns mention spans into links. Whole documents go through the writer, the reader and
 * export_doc, so the checks can look at side-format blocks and runs. A last snippet of handwritten
 * HTML covers Word lists and remote pictures.
 */
#include <gtest/gtest.h>

#include "richtext_model/export.hpp"
#include "richtext_model/html.hpp"
#include "rt_fixtures.hpp"

using namespace richtext_model;
namespace fm = scribola_formats::model;

TEST(HtmlRead, MentionSpanRewrite) {
    // An id is first unescaped from HTML and then percent-encoded, so its ampersand ends as %26.
    // The first closing span tag after the opening one ends the link, even when it belongs to a
    // nested span. An unquoted id, an unfinished tag or a missing closing tag leaves the input as
    // it was.
    const std::pair<std::string, std::string> cases[] = {
        {"<span data-mention-idx>", "<span data-mention-idx>"},
        {"<p><span data-mention-id=\"42\" style=\"x\">@Al</span></p>",
         "<p><a href=\"#rt-mention-42\">@Al</a></p>"},
        {"<span data-mention-id='a&amp;b'>@A</span>", "<a href=\"#rt-mention-a%26b\">@A</a>"},
        {"<span data-mention-id=\"1\">a<span>b</span>c</span>",
         "<a href=\"#rt-mention-1\">a<span>b</a>c</span>"},
        {"<span data-mention-id=42>x</span>", "<span data-mention-id=42>x</span>"},
        {"<span data-mention-id=\"1\">x", "<span data-mention-id=\"1\">x"},
        {"a <span data-mention-id=\"1\" no close", "a <span data-mention-id=\"1\" no close"},
    };
    for (const auto &[in, want] : cases)
        EXPECT_EQ(html::rewrite_mention_spans(in), want) << in;
}

TEST(HtmlRead, WriterOutputReadsBack) {
    using namespace rtfx;
    auto doc = doc_of({para({{"bold", bold()}, {" and ", {}}, {"link", linked("https://h/")}}),
                       item("one", false), item("two", true, 1)});
    auto back = export_doc(html::read(written(html::write(doc, false)).html));
    ASSERT_EQ(back.blocks.size(), 3u);
    const auto &runs = back.blocks[0].para()->inlines;
    EXPECT_TRUE(std::get<fm::Text>(runs[0]).fmt.bold);
    EXPECT_EQ(std::get<fm::Text>(runs.back()).fmt.link, "https://h/");
    EXPECT_FALSE(back.blocks[1].para()->list->ordered);
    EXPECT_TRUE(back.blocks[2].para()->list->ordered);
    EXPECT_EQ(back.blocks[2].para()->list->level, 1u);

    // A mention keeps its id through HTML as a mention link.
    auto m = export_doc(html::read(written(html::write(with_mention("Hi ", "a&b \"c\"", "Al"), false)).html));
    const auto &t = std::get<fm::Text>(m.blocks[0].para()->inlines.back());
    EXPECT_EQ(t.text, "@Al");
    EXPECT_EQ(t.fmt.link, mention::link_for("a&b \"c\""));

    // Word lists become lists; remote pictures are not fetched.
    auto w = export_doc(html::read(
        "<p class=MsoListParagraph><![if !supportlists]>1.<![endif]>x</p>"
        "<img src=\"https://evil.example/p.png\" alt=\"\">"));
    // Only a lower bound, because the picture may leave a block of its own. The loop below then
    // rules out a picture in the paragraphs.
    ASSERT_GE(w.blocks.size(), 1u);
    ASSERT_TRUE(w.blocks[0].para()->list);
    EXPECT_TRUE(w.blocks[0].para()->list->ordered);
    EXPECT_EQ(w.blocks[0].para()->text(), "x");
    for (const auto &b : w.blocks)
        if (b.para()) {
            for (const auto &i : b.para()->inlines)
                EXPECT_FALSE(std::holds_alternative<fm::Picture>(i));
        }
}
