// The message body from markup: the tidied blocks, the looks of the text
// pieces, and the laid-out body in a headless window.
#include "sevo_app/ui/chat/message_body.hpp"

#include "view_sheet.hpp"
#include "test_peer/support.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace message_body_test {

namespace sui = sevo_app::ui;
namespace sel = sevo_app::select;
namespace markup = sevo_core::markup;
using view_sheet::Fixture;

std::string kinds(const std::vector<markup::Block>& blocks) {
    static const char* names[] = {"p", "code", "quote", "item", "gap"};
    std::string out;
    for (auto& b : blocks)
        out += std::string(out.empty() ? "" : " ") + names[b.kind.index()];
    return out;
}

TEST(MessageBody, BlocksNeverStartOrEndWithAGapNorShowTwo) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"\n\n\n", ""},
        {"jedna\n\n\n\ndvě", "p gap p"},
        {"\njedna\n", "p"},
        {"```\n  \n\t\n```\nza", "p"},
        {"> citace\n• bod\n1. první\n```js\nx()\n```", "quote item item code"},
    };
    for (auto [text, want] : cases)
        EXPECT_EQ(kinds(sui::body_blocks(text)), want) << text;
}

TEST(MessageBody, LongLinkTextsAreShortened) {
    std::string query = std::string(30, 'a') + "?" + std::string(49, 'b'); // 80, "?" the 31st
    EXPECT_EQ(sui::link_label(query), std::string(30, 'a') + "…");
    EXPECT_EQ(sui::link_label(std::string(70, 'c')), std::string(57, 'c') + "…");
    EXPECT_EQ(sui::link_label(std::string(58, 'd')), std::string(58, 'd'));
    // Characters, not bytes: 58 letters with marks stay whole.
    std::string marked;
    for (int i = 0; i < 58; ++i)
        marked += "ř";
    EXPECT_EQ(sui::link_label(marked), marked);
    EXPECT_EQ(sui::link_label(marked + "#x"), marked + "…");
}

// The pieces of one paragraph as the body builds them.
std::vector<const sel::Selectable*> pieces(gui::Div& row) {
    std::vector<const sel::Selectable*> out;
    for (auto& c : row.child_elements())
        out.push_back(dynamic_cast<const sel::Selectable*>(c.get()));
    return out;
}

TEST(MessageBody, LooksOfTheSpans) {
    auto spans = markup::spans("ahoj *tučně* _kurzíva_ ~pryč~ `kód` @Eva @jiný "
                               "[web](https://a.example/x) :party:");
    sui::EmojiMap emoji{{"party", "https://a.example/party.png"}};
    for (bool muted : {false, true}) {
        auto row = sui::render_spans(spans, muted, "EVA", emoji, "m1-0", {});
        auto p = pieces(row);
        ASSERT_EQ(p.size(), 2u) << "text, then the picture";
        ASSERT_TRUE(p[0]);
        EXPECT_FALSE(p[1]);
        const auto& s = p[0]->spans();
        const std::string& text = p[0]->text();
        auto look_of = [&](std::string_view piece) -> const sel::Span& {
            std::size_t at = text.find(piece);
            for (auto& sp : s)
                if (sp.start == at)
                    return sp;
            ADD_FAILURE() << "no span for " << piece;
            return s.front();
        };
        EXPECT_EQ(look_of("ahoj").colour, muted ? 0x616061u : 0x1D1C1Du);
        EXPECT_EQ(look_of("tučně").weight, 600.f);
        EXPECT_FALSE(look_of("tučně").colour) << "strong text takes its container's colour";
        EXPECT_EQ(look_of("kurzíva").weight, 300.f);
        EXPECT_EQ(look_of("kurzíva").colour, 0x616061u);
        EXPECT_TRUE(look_of("pryč").strikethrough);
        EXPECT_TRUE(look_of("kód").code);
        EXPECT_EQ(look_of("kód").background, 0xF4F4F3u);
        EXPECT_EQ(look_of("@Eva").colour, 0xA44B35u) << "a mention of me, in another case";
        EXPECT_EQ(look_of("@jiný").colour, 0x5F7434u);
        EXPECT_EQ(look_of("web").colour, 0x5F7434u);
        ASSERT_EQ(p[0]->links().size(), 1u);
        const sel::Link& l = p[0]->links()[0];
        EXPECT_EQ(l.target, "https://a.example/x");
        EXPECT_EQ(l.copy_text, "web (https://a.example/x)");
        EXPECT_EQ(text.substr(l.start, l.end - l.start), "web");
    }
    // A link copies as its target alone only when its label holds the whole
    // target; a label that is part of the target comes before it.
    struct Case {
        const char *text, *copy;
    } cases[] = {
        {"[example.com](https://example.com)", "example.com (https://example.com)"},
        {"[https://example.com](https://example.com)", "https://example.com"},
        {"[viz https://example.com](https://example.com)", "https://example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto link_row = sui::render_spans(markup::spans(c.text), false, "", {}, "l", {});
        auto links = pieces(link_row);
        ASSERT_FALSE(links.empty());
        ASSERT_TRUE(links[0]);
        ASSERT_EQ(links[0]->links().size(), 1u);
        EXPECT_EQ(links[0]->links()[0].copy_text, c.copy);
    }
    // Without `me` no mention stands out; an unknown emoji is its text.
    auto row = sui::render_spans(markup::spans("@ :party: x"), false, "", {}, "b", {});
    auto p = pieces(row);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0]->text(), "@ :party: x");
}

TEST(MessageBody, LaidOutBlocks) {
    Fixture f;
    std::vector<std::string> opened;
    sui::BodyHooks hooks;
    hooks.on_link = [&](const std::string& a, const std::string&, gui::Window&, gui::App&) { opened.push_back(a); };
    const char* text = "Ahoj :party: všem\n"
                       "\n\n\n"
                       "> citace *tučně*\n"
                       "• bod\n"
                       "12. dvanáctý\n"
                       "```cpp\nint main() {}\n```\n"
                       "viz [web](https://a.example/)";
    sui::EmojiMap emoji{{"party", "https://a.example/p.png"}};
    auto w = f.open(
        [&](gui::Window&, gui::App&) {
            return gui::AnyElement(
                gui::div()
                    .id("host")
                    .w(gui::px(500))
                    .child(sui::message_body(text, "m4711", false, "eva", emoji, hooks)));
        },
        {700, 600});
    // Paragraph pieces: text 0, picture 1, text 2.
    EXPECT_EQ(w.text("m4711-0-0"), "Ahoj ");
    EXPECT_EQ(w.text("m4711-0-2"), " všem");
    EXPECT_FALSE(w.find("m4711-0-1"));
    gui::Bounds first = w.bounds("m4711-0-0"), quote = w.bounds("m4711-2-0");
    // One 7-high gap (and the column's 1-px gaps) between the first line and the quote.
    EXPECT_NEAR(quote.top() - first.bottom(), 7 + 2 + 2, 1.5);
    EXPECT_EQ(w.text("m4711-2-0"), "citace tučně");
    // Labels: 22 for numbers, 10 for bullets, text 8 after them.
    gui::Bounds bullet = w.bounds("m4711-3-0"), numbered = w.bounds("m4711-4-0");
    EXPECT_NEAR(bullet.left() - first.left(), 10 + 8, 0.5);
    EXPECT_NEAR(numbered.left() - first.left(), 22 + 8, 0.5);
    EXPECT_EQ(w.text("m4711-5"), "int main() {}");
    // The link opens through the caller.
    auto layout = view_sheet::painted_text(w, "viz web");
    ASSERT_TRUE(layout);
    gui::Bounds link = w.bounds("m4711-6-0");
    gui::Point at = layout->position_for_index(5);
    w.click({link.left() + at.x + 1, link.top() + layout->line_height / 2});
    f.t.run_until_parked();
    EXPECT_EQ(opened, std::vector<std::string>{"https://a.example/"});
}

// Without a handler of its own, a body's link goes to the application's
// checked opener (markup makes links of web addresses only); a web link
// goes to the browser the user named.
TEST(MessageBody, LinksWithoutAHandlerGoToTheCheckedOpener) {
    const test_peer::RecordingBrowser browser;
    Fixture f;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(
            gui::div()
                .w(gui::px(500))
                .child(sui::message_body("[a](https://a.example/) [b](file:///etc/passwd)", "m1",
                                         false, "", {}, {})));
    });
    auto layout = view_sheet::painted_text(w, "a [b](file:///etc/passwd)");
    ASSERT_TRUE(layout);
    gui::Bounds b = w.bounds("m1-0-0");
    for (std::size_t i : {0u, 4u}) {
        gui::Point at = layout->position_for_index(i);
        w.click({b.left() + at.x + 1, b.top() + layout->line_height / 2});
        f.t.run_until_parked();
    }
    EXPECT_EQ(browser.opened(1), std::vector<std::string>{"https://a.example/"});
    EXPECT_TRUE(f.t.platform().opened_urls.empty());
}

// A paragraph's pieces stand on one baseline: an emoji picture with its bottom on it, the
// text on either side of it on the same line.
TEST(MessageBody, AnEmojiStandsOnTheTextsBaseline) {
    Fixture f;
    auto party = std::make_shared<gui::ImageData>();
    party->width = party->height = 19;
    party->pixels.assign(19 * 19 * 4, 0xC0);
    sui::BodyHooks hooks;
    hooks.picture = [party](const std::string&) { return party; };
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(gui::div().w(gui::px(500)).child(sui::message_body(
            "a :party: b", "m1", false, "", {{"party", "https://a.example/party.png"}}, hooks)));
    });
    std::optional<gui::Bounds> picture;
    for (auto& p : w.window().scene().primitives)
        if (auto* image = std::get_if<gui::ImagePrim>(&p.kind); image && image->image == party)
            picture = image->bounds;
    ASSERT_TRUE(picture) << "the emoji is not painted";
    const float baseline = view_sheet::painted_baseline(w, "a ");
    EXPECT_NEAR(picture->bottom(), baseline, 0.05f);
    EXPECT_NEAR(view_sheet::painted_baseline(w, " b"), baseline, 0.05f);
}

} // namespace message_body_test
