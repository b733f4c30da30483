#include "harness.hpp"
#include "kit/content.hpp"

#include <gtest/gtest.h>

using namespace kit;
using kit_test::Fixture;

TEST(Html, ParsesBlocksSpansAndEntities) {
    auto blocks = parse_html("<html><head><title>x</title><style>p{}</style></head><body>"
                             "<h1>Porada</h1><p>Ahoj <b>všem</b>,&nbsp;viz <a "
                             "href=\"https://example.org/?a=1&amp;b=2\">odkaz</a>.</p>"
                             "<ul><li>jedna</li><li><i>dvě</i></li></ul>řádek<br>další &lt;3 "
                             "&#x1F600; &#269;<script>alert(1)</script>"
                             "<!-- <b>skryto</b> --><unknown>konec</unknown></body></html>");
    ASSERT_EQ(blocks.size(), 6u);
    EXPECT_EQ(blocks[0].kind, HtmlBlock::Kind::Heading);
    EXPECT_EQ(blocks[0].spans[0].text, "Porada");
    const auto& p = blocks[1].spans;
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0], (HtmlSpan{"Ahoj ", false}));
    EXPECT_EQ(p[1], (HtmlSpan{"všem", true}));
    EXPECT_EQ(p[2].text, ",\u00A0viz "); // the space before the link stays outside it
    EXPECT_EQ(p[3].href, "https://example.org/?a=1&b=2");
    EXPECT_EQ(p[3].text, "odkaz");
    EXPECT_EQ(p[4].text, ".");
    EXPECT_EQ(blocks[2].kind, HtmlBlock::Kind::ListItem);
    EXPECT_TRUE(blocks[3].spans[0].italic);
    EXPECT_EQ(blocks[4].spans[0].text, "řádek");
    EXPECT_EQ(blocks[5].spans[0].text, "další <3 😀 čkonec");
}

TEST(Html, ViewWrapsAndReportsLinkClicks) {
    Fixture f;
    std::vector<std::string> links;
    auto w = f.open([&](ui::Window&, ui::App&) {
        return ui::AnyElement(
            ui::div()
                .w(ui::px(200))
                .child(HtmlView("msg")
                           .html("<p>Dobrý den, posílám <a href='https://example.org/a'>zápis z "
                                 "porady</a> a prosím o "
                                 "<b>rychlou</b> odpověď do pátku.</p><p><a "
                                 "href=\"mailto:jana@example.org\">Jana</a></p>")
                           .on_link([&](const std::string& href, ui::Window&, ui::App&) {
                               links.push_back(href);
                           })));
    });
    EXPECT_EQ(w.text("msg-block-0"),
              "Dobrý den, posílám zápis z porady a prosím o rychlou odpověď do pátku.");
    EXPECT_GT(w.bounds("msg-block-0").size.height, 40.f); // wrapped onto several lines
    EXPECT_LE(w.bounds("msg-block-0").size.width, 200.f);
    EXPECT_TRUE(w.click("msg-link-1"));
    EXPECT_TRUE(w.click("msg-link-0"));
    EXPECT_EQ(links,
              (std::vector<std::string>{"mailto:jana@example.org", "https://example.org/a"}));
    w.click(w.bounds("msg-block-0").origin + ui::Point{2, 2});
    EXPECT_EQ(links.size(), 2u);
}

TEST(Attachment, SizesOpenAndRemove) {
    struct Case {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"}, {1023, "1023 B"}, {1536, "1,5 kB"}, {20 * 1024, "20 kB"}, {3565158, "3,4 MB"}};
    for (auto& c : cases)
        EXPECT_EQ(format_size(c.bytes), c.text);

    Fixture f;
    std::vector<std::string> log;
    auto w = f.open([&](ui::Window&, ui::App&) {
        return ui::AnyElement(
            AttachmentCard("att")
                .name("zápis.pdf")
                .size(1536)
                .on_open([&](ui::Window&, ui::App&) { log.push_back("open"); })
                .on_remove([&](ui::Window&, ui::App&) { log.push_back("remove"); }));
    });
    EXPECT_EQ(w.text("att-name"), "zápis.pdf");
    EXPECT_EQ(w.text("att-size"), "1,5 kB");
    w.click("att-name");
    w.click("att-remove");
    EXPECT_EQ(log, (std::vector<std::string>{"open", "remove"}));
}

TEST(Selection, SpansElementsAndCopies) {
    Fixture f;
    auto w = f.open([&](ui::Window&, ui::App&) {
        return ui::AnyElement(
            ui::div()
                .flex_col()
                .gap(10)
                .w(ui::px(300))
                .child(selectable_text("first", "Ahoj všem"))
                .child(selectable_text("second", "druhý odstavec"))
                .child(ui::div().id("blank").h(ui::px(30)).w_full().bg(ui::white())));
    });
    auto& app = f.t.app();
    ui::Bounds a = w.bounds("first"), b = w.bounds("second");
    ASSERT_GT(a.size.width, 0);
    w.drag({a.left() + 1, a.center().y}, {b.right() - 1, b.center().y});
    auto ranges = selected_ranges(w.window(), app);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], (SelectedRange{"first", 0, std::string("Ahoj všem").size()}));
    EXPECT_EQ(ranges[1].id, "second");
    EXPECT_EQ(selected_text(w.window(), app), "Ahoj všem\ndruhý odstavec");
    w.keystrokes("ctrl-c");
    ASSERT_TRUE(f.t.platform().clipboard);
    EXPECT_EQ(f.t.platform().clipboard->text, "Ahoj všem\ndruhý odstavec");

    // Backwards within one element.
    w.drag({b.right() - 1, b.center().y}, {b.left() + 1, b.center().y});
    ranges = selected_ranges(w.window(), app);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].start, 0u);
    w.click("blank");
    EXPECT_TRUE(selected_ranges(w.window(), app).empty());
}
