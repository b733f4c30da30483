// The editor in a headless window: typing, keys, composition, the clipboard
// and paste options, the link editor, the mouse and the context menu.
#include "editor_fixture.hpp"

#include "richtext/element.hpp"
#include "richtext/input.hpp"
#include "scribola_doc/document.hpp"

namespace {

using richtext::RichText;
using richtext::RichTextEvent;
using rte::Editor;

// A 2 × 2 PNG, red.
std::string tiny_png() {
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD,
        0xD4, 0x9A, 0x73, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
        0xCF, 0xC0, 0x00, 0x44, 0x0C, 0x10, 0x0A, 0x00, 0x1F, 0xEE, 0x03, 0xFD, 0x8B, 0x5F, 0x14,
        0xD4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

TEST(Editor, TypingKeysAndUndo) {
    Editor e;
    e.w->type_text("Dobrý den");
    EXPECT_EQ(e.text(), "Dobrý den");
    EXPECT_EQ(e.count(RichTextEvent::Changed), 1u);
    e.w->keystrokes("shift-left shift-left shift-left ctrl-b");
    EXPECT_TRUE(e.model().format().bold);
    EXPECT_FALSE(e.sel().collapsed());
    // Left collapses to the selection's start and goes no further.
    auto start = e.sel().ordered().first;
    e.w->keystrokes("left");
    EXPECT_EQ(e.sel().focus, start);
    e.w->keystrokes("ctrl-z");
    e.w->keystrokes("ctrl-shift-end");
    EXPECT_FALSE(e.model().format().bold);
    e.w->keystrokes("end backspace");
    EXPECT_EQ(e.text(), "Dobrý de");
    // A tab or line break typed as text goes nowhere; CR LF inside text is one break.
    e.w->type_text("\t\n");
    EXPECT_EQ(e.text(), "Dobrý de");
    e.w->keystrokes("ctrl-a");
    e.w->type_text("a\r\nb");
    EXPECT_EQ(e.text(), "a\nb");
}

TEST(Editor, EnterSubmitsOrBreaksByConfiguration) {
    Editor send([](RichText &rt) { rt.enter_newline = false; });
    send.w->type_text("ahoj");
    send.w->keystrokes("enter");
    EXPECT_EQ(send.count(RichTextEvent::Submit), 1u);
    EXPECT_EQ(send.text(), "ahoj");
    send.w->keystrokes("shift-enter");
    EXPECT_EQ(send.text(), "ahoj\n");

    Editor mail;
    mail.w->type_text("ahoj");
    mail.w->keystrokes("enter ctrl-enter");
    EXPECT_EQ(mail.text(), "ahoj\n");
    EXPECT_EQ(mail.count(RichTextEvent::Submit), 1u);
    // With a completion list open, Up, Down and Enter are the host's.
    mail.update([](RichText &rt, auto &) { rt.completion_open = true; });
    mail.w->keystrokes("enter up");
    EXPECT_EQ(mail.text(), "ahoj\n");
}

// Ctrl+L aligns left only in an editor of paragraphs; a chat composer leaves
// the key to the views around it.
TEST(Editor, AlignmentKeysOnlyInParagraphMode) {
    for (const bool paragraphs : {false, true}) {
        SCOPED_TRACE(paragraphs ? "paragraph mode" : "chat composer");
        Editor e([&](RichText &rt) { rt.paragraph_keys = paragraphs; });
        e.w->type_text("ahoj");
        ASSERT_TRUE(e.model().command(richtext_model::EditCommand::aligned(scribola_doc::props::Align::Center)).ok());
        ASSERT_EQ(e.model().format().align, 1); // centred
        e.w->keystrokes("ctrl-l");
        EXPECT_EQ(e.model().format().align, paragraphs ? 0 : 1);
        EXPECT_EQ(e.text(), "ahoj");
    }
}

TEST(Editor, TabInAFieldWhereEnterSends) {
    Editor e([](RichText &rt) { rt.enter_newline = false; });
    e.w->type_text("ahoj");
    auto focused = [&] { return e.rt().focus.is_focused(e.w->window()); };
    ASSERT_TRUE(focused());
    // In plain text both keys leave the editor and change nothing.
    for (const char *key : {"tab", "shift-tab"}) {
        e.w->keystrokes(key);
        EXPECT_FALSE(focused()) << key;
        EXPECT_TRUE(e.neighbour.is_focused(e.w->window())) << key;
        EXPECT_EQ(e.text(), "ahoj") << key;
        e.click_at_end();
        ASSERT_TRUE(focused());
    }
    // In a list they change the item's level and keep the focus.
    e.w->keystrokes("ctrl-shift-l home tab");
    EXPECT_TRUE(focused());
    EXPECT_EQ(e.model().format().list, 0);
    EXPECT_EQ(e.model().format().list_level, 1);
    // With a completion list open Tab is the host's; Shift+Tab still acts.
    e.update([](RichText &rt, auto &) { rt.completion_open = true; });
    e.w->keystrokes("tab");
    EXPECT_EQ(e.model().format().list_level, 1);
    EXPECT_TRUE(focused());
    e.w->keystrokes("shift-tab");
    EXPECT_EQ(e.model().format().list_level, 0);
    EXPECT_TRUE(focused());
    EXPECT_EQ(e.text(), "ahoj");
}

TEST(Editor, PageLengthInLines) {
    Editor e;
    e.w->type_text("x");
    e.redraw();
    ASSERT_TRUE(e.rt().layout);
    const float line = e.rt().layout->paras.front().line_height;
    ASSERT_GT(line, 0);
    const struct {
        const char *name;
        std::optional<float> bounds_h, max_height;
        float want;
    } cases[] = {
        {"neither bounds nor a height limit", std::nullopt, std::nullopt, 15},
        {"a height limit without bounds", std::nullopt, 4.5f * line, 4},
        {"the bounds' height", 10 * line, std::nullopt, 10},
        {"a height limit before the bounds", 10 * line, 3 * line, 3},
        {"a page shorter than a line", std::nullopt, line / 2, 1},
    };
    for (const auto &c : cases) {
        e.update([&](RichText &rt, auto &) {
            rt.bounds.reset();
            if (c.bounds_h)
                rt.bounds = richtext::Rect{0, 0, 400, *c.bounds_h};
            rt.max_height = c.max_height;
            EXPECT_EQ(rt.page_lines(), c.want) << c.name;
        });
    }
}

TEST(Editor, VerticalMovementKeepsItsColumn) {
    Editor e;
    e.w->type_text("první dlouhý řádek");
    e.w->keystrokes("enter");
    e.w->type_text("kr");
    e.w->keystrokes("enter");
    e.w->type_text("třetí dlouhý řádek");
    e.w->keystrokes("up up");
    // Up twice from the end of the third line lands near the end of the first.
    EXPECT_EQ(e.sel().focus.path, (scribola_doc::Path{0}));
    EXPECT_GT(e.sel().focus.off, 15u);
    e.w->keystrokes("down");
    EXPECT_EQ(e.sel().focus, (scribola_doc::Pos::body(1, 2)));
    // Before any layout a page move does nothing; here the page is one line at least.
    e.w->keystrokes("pageup");
    EXPECT_EQ(e.sel().focus.path, (scribola_doc::Path{0}));
    e.w->keystrokes("ctrl-home end");
    EXPECT_EQ(e.sel().focus, (scribola_doc::Pos::body(0, std::string("první dlouhý řádek").size())));
}

TEST(Editor, CompositionMarksAndCommits) {
    Editor e;
    e.w->type_text("ka");
    e.w->compose("e");
    EXPECT_EQ(e.text(), "kae");
    ASSERT_TRUE(e.rt().marked);
    EXPECT_EQ(e.rt().marked->second - e.rt().marked->first, 1u);
    e.w->compose("é");
    EXPECT_EQ(e.text(), "kaé");
    EXPECT_EQ(e.rt().marked->second - e.rt().marked->first, 2u);
    e.w->commit_composition("é");
    EXPECT_EQ(e.text(), "kaé");
    EXPECT_FALSE(e.rt().marked);
    // A composition given up removes what it marked.
    e.w->compose("x");
    e.w->end_composition();
    EXPECT_EQ(e.text(), "kaé");
}

TEST(Editor, InputHandlerOffsetsAreUtf16) {
    Editor e;
    e.w->type_text("a😀b");
    auto input = e.w->window().input_handler();
    ASSERT_TRUE(input);
    auto &win = e.w->window();
    EXPECT_EQ(input->text_for_range({1, 3}, win, e.t.app()), "😀");
    // A start between the two units of the emoji moves past it.
    EXPECT_EQ(input->text_for_range({2, 4}, win, e.t.app()), "b");
    auto sel = input->selected_text_range(win, e.t.app());
    EXPECT_EQ(sel->range, (gui::Utf16Range{4, 4}));
    e.w->keystrokes("shift-left shift-left");
    sel = input->selected_text_range(win, e.t.app());
    EXPECT_EQ(sel->range, (gui::Utf16Range{1, 4}));
    EXPECT_TRUE(sel->reversed);
    auto b = input->bounds_for_range({4, 4}, win, e.t.app());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->size.width, 0);
    EXPECT_GT(b->size.height, 0);
    EXPECT_EQ(input->character_index_for_point(e.point_of(0), win, e.t.app()), 0u);
}

TEST(Editor, CopyAndCutWriteBothFlavours) {
    Editor e;
    e.w->type_text("tučný text");
    e.w->keystrokes("ctrl-c");
    EXPECT_FALSE(e.t.platform().clipboard); // nothing selected, nothing written
    e.w->keystrokes("ctrl-a ctrl-b ctrl-c");
    ASSERT_TRUE(e.t.platform().clipboard);
    EXPECT_EQ(e.t.platform().clipboard->text, "tučný text");
    EXPECT_NE(e.t.platform().clipboard->html.find("charset=utf-8"), std::string::npos);
    EXPECT_NE(e.t.platform().clipboard->html.find("tučný"), std::string::npos);
    e.w->keystrokes("ctrl-x");
    EXPECT_EQ(e.text(), "");
    e.w->keystrokes("ctrl-v");
    EXPECT_EQ(e.text(), "tučný text");
    EXPECT_TRUE(e.model().format().bold);
}

TEST(Editor, PasteOptionsByControlAndButtons) {
    Editor e([](RichText &rt) { rt.paste_options = true; });
    e.t.platform().clipboard = gui::ClipboardItem{"vložený", "<p><b>vložený</b></p>", {}, {}};
    e.w->keystrokes("ctrl-v");
    EXPECT_EQ(e.text(), "vložený");
    ASSERT_TRUE(e.w->find("richtext-pasted"));
    EXPECT_FALSE(e.w->find("richtext-paste-0"));
    // Control alone, pressed and released, opens the menu.
    e.w->modifiers({.control = true});
    e.w->modifiers({});
    ASSERT_TRUE(e.w->find("richtext-paste-2"));
    // Control with another key between does not toggle it.
    e.w->modifiers({.control = true});
    e.w->keystrokes("ctrl-c");
    e.w->modifiers({});
    EXPECT_TRUE(e.w->find("richtext-paste-2"));
    // Control with Shift does not either.
    e.w->modifiers({.control = true});
    e.w->modifiers({.control = true, .shift = true});
    e.w->modifiers({});
    EXPECT_TRUE(e.w->find("richtext-paste-2"));
    ASSERT_TRUE(e.w->click("richtext-paste-2"));
    EXPECT_EQ(e.text(), "vložený");
    EXPECT_FALSE(e.model().format().bold);
    EXPECT_FALSE(e.w->find("richtext-paste-2"));
    ASSERT_TRUE(e.rt().pasted);
    EXPECT_EQ(e.rt().pasted->option, 2);
    // The button stands 4 px right of the caret and 2 px below it (placed
    // in the frame after the one that moved the caret).
    e.t.run_until_parked();
    auto caret = e.point_of(e.model().flat(e.sel().focus));
    auto button = e.w->bounds("richtext-pasted");
    EXPECT_NEAR(button.origin.x, caret.x + 4, 1);
    EXPECT_GT(button.origin.y, caret.y);
    ASSERT_TRUE(e.w->click("richtext-pasted"));
    EXPECT_TRUE(e.w->find("richtext-paste-0"));
    // Typing ends the offer.
    e.w->type_text("x");
    EXPECT_FALSE(e.w->find("richtext-pasted"));
}

// The popups scale with the window's rem (here 32 px, a 200 % interface):
// the link editor pads by half a rem and spaces its buttons by a quarter;
// the paste options pad by a quarter and their buttons fill the panel.
TEST(Editor, PopupsAreSizedInRems) {
    Editor e([](RichText &rt) { rt.paste_options = true; });
    e.w->window().set_rem_size(32);
    e.w->type_text("web");
    e.w->keystrokes("ctrl-k");
    e.w->type_text("example.cz");
    e.w->keystrokes("enter");
    e.w->keystrokes("left ctrl-k"); // on the link: remove and apply
    e.redraw();
    const auto panel = e.w->bounds("richtext-link");
    const auto text = e.w->bounds("richtext-link-text");
    const auto remove = e.w->bounds("richtext-link-remove");
    const auto apply = e.w->bounds("richtext-link-apply");
    // 1 px edge, 16 px padding, the 96 px label column and the row's 16 px gap.
    EXPECT_FLOAT_EQ(text.left() - panel.left(), 1 + 16 + 96 + 16);
    EXPECT_FLOAT_EQ(panel.right() - apply.right(), 1 + 16);
    EXPECT_FLOAT_EQ(apply.left() - remove.right(), 8);
    e.w->keystrokes("escape");

    e.t.platform().clipboard = gui::ClipboardItem{"vložený", "<p>vložený</p>", {}, {}};
    e.w->keystrokes("ctrl-v");
    e.redraw(); // the button follows the caret in the next frame
    ASSERT_TRUE(e.w->click("richtext-pasted"));
    e.redraw();
    ASSERT_TRUE(e.w->find("richtext-paste-menu"));
    const auto menu = e.w->bounds("richtext-paste-menu");
    for (const char *id : {"richtext-paste-0", "richtext-paste-1", "richtext-paste-2"}) {
        SCOPED_TRACE(id);
        const auto b = e.w->bounds(id);
        EXPECT_FLOAT_EQ(b.left() - menu.left(), 1 + 8);
        EXPECT_FLOAT_EQ(menu.right() - b.right(), 1 + 8);
    }
}

TEST(Editor, PastedPictures) {
    // Blank HTML does not hide the picture that came with it.
    Editor host([](RichText &rt) { rt.paste_pictures = false; });
    host.t.platform().clipboard =
        gui::ClipboardItem{"", "<html><BODY> <br>\n\xC2\xA0</BODY></html>", tiny_png(), "image/png"};
    host.w->keystrokes("ctrl-v");
    ASSERT_EQ(host.count(RichTextEvent::PastedPicture), 1u);
    EXPECT_EQ(host.events.back().format, "png");
    EXPECT_EQ(host.text(), "");

    Editor e;
    e.t.platform().clipboard = gui::ClipboardItem{"", "", tiny_png(), "image/png"};
    e.w->keystrokes("ctrl-shift-v"); // no text: nothing
    EXPECT_EQ(e.text(), "");
    e.w->keystrokes("ctrl-v");
    EXPECT_EQ(e.text(), "\xEF\xBF\xBC");
    // Drawn once decoded off the UI thread.
    EXPECT_TRUE(e.t.run_until([&] {
        e.redraw();
        for (auto &[name, slot] : e.rt().pictures)
            if (slot.pending && slot.pending->ready())
                return true;
        return false;
    }));
}

TEST(Editor, HtmlContentAndLinkTargets) {
    struct Case {
        const char *html;
        bool content;
    } html_cases[] = {{"<body> <p>\xC2\xA0</p>\n</body>", false},
                      {"<BODY><p>&nbsp;</p></BODY>", true},
                      {"<p>x</p>", true},
                      {"<html><body></body><p>after</p></html>", false},
                      {"", false},
                      // A stray byte is no white space, whatever character it would be alone.
                      {"<body>\xA0</body>", true},
                      {"<body>\x85</body>", true}};
    for (auto c : html_cases)
        EXPECT_EQ(richtext::html_has_content(c.html), c.content) << c.html;
    std::pair<const char *, const char *> links[] = {{"example.cz", "https://example.cz"},
                                                     {"jana@example.cz", "mailto:jana@example.cz"},
                                                     {"jana@example.cz/x", "https://jana@example.cz/x"},
                                                     {"mailto:a@b.cz", "mailto:a@b.cz"},
                                                     {"#kotva", "#kotva"},
                                                     {"ftp://x", "ftp://x"}};
    for (auto [typed, target] : links)
        EXPECT_EQ(richtext::link_target(typed), target);
}

TEST(Editor, LinkEditorAppliesRemovesAndCloses) {
    Editor e;
    e.w->type_text("web");
    e.w->keystrokes("ctrl-k");
    ASSERT_TRUE(e.w->find("richtext-link-apply"));
    EXPECT_FALSE(e.w->find("richtext-link-remove"));
    // The address field has the focus.
    e.w->type_text("  example.cz ");
    ASSERT_TRUE(e.w->click("richtext-link-apply"));
    EXPECT_FALSE(e.w->find("richtext-link-apply"));
    EXPECT_EQ(e.text(), "web");
    e.w->keystrokes("left");
    EXPECT_EQ(e.model().format().link, "https://example.cz");
    // The editor has the focus again.
    EXPECT_TRUE(e.rt().focus.is_focused(e.w->window()));

    e.w->keystrokes("ctrl-k");
    ASSERT_TRUE(e.w->find("richtext-link-remove"));
    e.w->keystrokes("escape");
    EXPECT_FALSE(e.w->find("richtext-link-apply"));
    EXPECT_EQ(e.model().format().link, "https://example.cz");
    e.w->keystrokes("ctrl-k");
    ASSERT_TRUE(e.w->click("richtext-link-remove"));
    EXPECT_FALSE(e.model().format().link);

    // A bare caret on no word with a blank shown text shows the typed address.
    e.w->keystrokes("end");
    e.w->type_text(" ");
    e.w->keystrokes("ctrl-k");
    e.w->type_text("jana@example.cz");
    e.w->keystrokes("enter");
    EXPECT_EQ(e.text(), "web jana@example.cz");
    e.w->keystrokes("left");
    EXPECT_EQ(e.model().format().link, "mailto:jana@example.cz");
}

TEST(Editor, MouseSelectsByCharactersWordsAndParagraphs) {
    Editor e;
    e.w->type_text("jedna dva tři");
    auto mid_dva = e.point_of(7);
    e.w->click(mid_dva, gui::MouseButton::Left, {}, 2);
    auto [a, b] = e.sel().ordered();
    EXPECT_EQ(a.off, 6u);
    EXPECT_EQ(b.off, 10u);
    // Dragging after a double click extends by words.
    e.w->mouse_down(mid_dva, gui::MouseButton::Left, {}, 2);
    e.w->mouse_move(e.point_of(1), gui::MouseButton::Left);
    e.w->mouse_up(e.point_of(1));
    std::tie(a, b) = e.sel().ordered();
    EXPECT_EQ(a.off, 0u);
    EXPECT_EQ(b.off, 10u);
    // A right click inside the selection keeps it, outside moves the caret.
    e.w->mouse_down(e.point_of(3), gui::MouseButton::Right);
    e.w->mouse_up(e.point_of(3), gui::MouseButton::Right);
    e.w->keystrokes("escape");
    EXPECT_FALSE(e.sel().collapsed());
    e.w->mouse_down(e.point_of(12), gui::MouseButton::Right);
    e.w->mouse_up(e.point_of(12), gui::MouseButton::Right);
    EXPECT_TRUE(e.sel().collapsed());
    // A character drag, and Shift+click extends from the anchor.
    e.w->drag(e.point_of(0), e.point_of(5));
    std::tie(a, b) = e.sel().ordered();
    EXPECT_EQ(b.off - a.off, 5u);
    e.w->click(e.point_of(0));
    e.w->click(e.point_of(9), gui::MouseButton::Left, {.shift = true});
    std::tie(a, b) = e.sel().ordered();
    EXPECT_EQ(a.off, 0u);
    EXPECT_EQ(b.off, 9u);
    e.w->click(mid_dva, gui::MouseButton::Left, {}, 3);
    std::tie(a, b) = e.sel().ordered();
    EXPECT_EQ(b.off - a.off, std::string("jedna dva tři").size());
}

TEST(Editor, ControlClickOpensOnlyWebAndMailLinks) {
    Editor e;
    e.update([](RichText &rt, auto &cx) { rt.insert_html("<a href=\"https://a.cz\">web</a> <a href=\"file:///etc/passwd\">soubor</a>", cx); });
    e.redraw();
    e.w->click(e.point_of(1), gui::MouseButton::Left, {.control = true});
    e.w->click(e.point_of(6), gui::MouseButton::Left, {.control = true});
    EXPECT_EQ(e.t.platform().opened_urls, (std::vector<std::string>{"https://a.cz"}));
    // Plain text with Control places the caret.
    e.w->click(e.point_of(4), gui::MouseButton::Left, {.control = true});
    EXPECT_EQ(e.sel().focus.off, 4u);
}

TEST(Editor, PicturesOfAnUnreadableTypeAreNotDecoded) {
    using Image = scribola_doc::InlineObject::Image;
    Editor e;
    auto doc = e.model().session().document;
    const auto png = tiny_png();
    const std::string drawn =
        doc.add_media(std::vector<std::uint8_t>(png.begin(), png.end()), "png");
    const std::string other = doc.add_media(std::vector<std::uint8_t>{1, 2, 3, 4}, "heic");
    auto &p = *doc.body[0].make_mut().para();
    for (const std::string &name : {drawn, other})
        ASSERT_TRUE(p.insert_object(0, Image{name, 30, 30}, {}).ok());
    e.update([&](RichText &rt, auto &cx) {
        rt.model.load(doc);
        rt.reset(cx);
    });
    e.redraw();
    auto &pictures = e.rt().pictures;
    ASSERT_EQ(pictures.count(drawn), 1u);
    ASSERT_EQ(pictures.count(other), 1u);
    EXPECT_TRUE(pictures.at(drawn).pending) << "a PNG is decoded";
    EXPECT_FALSE(pictures.at(other).pending) << "bytes of no known type are not";
}

// A picture drawn larger than it was first decoded for (resized, or the
// editor widened) is decoded again for its new size, not blown up.
TEST(Editor, APictureDrawnLargerIsDecodedAgain) {
    using Image = scribola_doc::InlineObject::Image;
    Editor e;
    gui::ImageData big{1000, 1000, gui::ImageData::Format::Rgba8,
                       std::vector<std::uint8_t>(std::size_t(1000) * 1000 * 4, 200)};
    const std::string png = gui::encode_png(big);
    auto doc = e.model().session().document;
    const std::string name = doc.add_media(std::vector<std::uint8_t>(png.begin(), png.end()), "png");
    ASSERT_TRUE(doc.body[0].make_mut().para()->insert_object(0, Image{name, 50, 50}, {}).ok());
    e.update([&](RichText &rt, auto &cx) {
        rt.model.load(doc);
        rt.reset(cx);
    });
    // The width of the picture given for a drawing `w` wide, once it is at
    // least `least` wide or the wait is over.
    auto decoded_width = [&](float w, std::uint32_t least) -> std::uint32_t {
        std::shared_ptr<const gui::ImageData> image;
        (void)e.t.run_until(
            [&] {
                e.update([&](RichText &rt, auto &cx) { image = rt.picture_image(name, w, w, cx); });
                return image && image->width >= least;
            },
            std::chrono::seconds(30));
        return image ? image->width : 0;
    };
    const std::uint32_t first = decoded_width(50, 1);
    EXPECT_LT(first, 600u) << "the first drawing is small";
    EXPECT_EQ(decoded_width(300, 600), 600u) << "drawn at 300, the picture stayed the first decode";
    EXPECT_EQ(decoded_width(50, 1), 600u) << "a smaller drawing keeps the larger decode";
}

TEST(Editor, PictureSelectAndResizeByHandle) {
    Editor e;
    e.update([](RichText &rt, auto &cx) {
        auto png = tiny_png();
        rt.insert_image(std::vector<std::uint8_t>(png.begin(), png.end()), cx);
    });
    e.redraw();
    auto boxes = e.rt().picture_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    auto bx = boxes[0];
    auto &r = e.rt();
    gui::Point centre{r.bounds->x + bx.x + bx.w / 2, r.bounds->y + bx.y + bx.h / 2};
    e.w->click(centre);
    ASSERT_TRUE(e.model().selected_picture());
    float width_before = e.model().selected_picture()->w;
    gui::Point corner{r.bounds->x + bx.x + bx.w, r.bounds->y + bx.y + bx.h};
    e.w->mouse_down(corner);
    EXPECT_TRUE(e.rt().resizing);
    e.w->mouse_move({corner.x + 40, corner.y}, gui::MouseButton::Left);
    EXPECT_FLOAT_EQ(e.rt().resize_to.w, bx.w + 40);
    EXPECT_FLOAT_EQ(e.rt().resize_to.h, bx.h * (bx.w + 40) / bx.w);
    // Released outside the editor, the resize still ends.
    e.w->mouse_up({590, 390});
    EXPECT_FALSE(e.rt().resizing);
    ASSERT_TRUE(e.model().selected_picture());
    EXPECT_NEAR(e.model().selected_picture()->w, width_before * (bx.w + 40) / bx.w, 0.01);
    // Dragging far left keeps at least 16 px.
    e.redraw();
    bx = e.rt().picture_boxes()[0];
    // Inside the editor, whose bottom edge is now the picture's.
    corner = {r.bounds->x + bx.x + bx.w - 1, r.bounds->y + bx.y + bx.h - 1};
    e.w->click({corner.x - bx.w / 2, corner.y - bx.h / 2});
    ASSERT_TRUE(e.model().selected_picture());
    e.w->mouse_down(corner);
    e.w->mouse_move({corner.x - 500, corner.y}, gui::MouseButton::Left);
    EXPECT_FLOAT_EQ(e.rt().resize_to.w, 16);
    e.w->mouse_up(corner);
}

TEST(Editor, WheelScrollsOnlyATallEditor) {
    Editor e([](RichText &rt) { rt.max_height = 60; });
    for (int i = 0; i < 10; ++i) {
        e.w->type_text("řádek");
        e.w->keystrokes("enter");
    }
    e.redraw();
    auto b = e.box();
    EXPECT_NEAR(b.size.height, 60, 0.5);
    // The caret at the end was scrolled into view.
    float revealed = e.rt().scroll_y;
    EXPECT_GT(revealed, 0);
    e.w->scroll(b.center(), {0, 1000});
    EXPECT_EQ(e.rt().scroll_y, 0);
    e.w->scroll(b.center(), {0, -3}, gui::ScrollDelta::Unit::Lines);
    EXPECT_GT(e.rt().scroll_y, 0);

    Editor grows;
    grows.w->type_text("a");
    grows.w->keystrokes("enter enter enter");
    grows.redraw();
    EXPECT_GT(grows.box().size.height, 60);
    grows.w->scroll(grows.box().center(), {0, -50});
    EXPECT_EQ(grows.rt().scroll_y, 0);
}

TEST(Editor, CzechSpellingMarksAndSuggestions) {
    Editor e;
    e.w->type_text("Dobrý den, svěet");
    e.redraw();
    const auto &m = e.rt().misspelled;
    ASSERT_EQ(m.count("Dobrý den, svěet"), 1u);
    ASSERT_EQ(m.at("Dobrý den, svěet").size(), 1u);
    // The caret touching the word: the menu offers suggestions and the dictionary.
    e.w->click(e.point_of(std::string("Dobrý den, sv").size()), gui::MouseButton::Right);
    auto menu = e.w->find("context-menu-richtext");
    ASSERT_TRUE(menu);
    EXPECT_NE(menu->text.find("Přidat do slovníku"), std::string::npos);
    EXPECT_NE(menu->text.find("Vyjmout"), std::string::npos);
    EXPECT_NE(menu->text.find("Odkaz"), std::string::npos);
    EXPECT_NE(menu->text.find("světe"), std::string::npos);
    // Choosing the first suggestion replaces the word.
    ASSERT_TRUE(e.w->click("context-menu-richtext-item-0"));
    EXPECT_EQ(e.text().rfind("Dobrý den, ", 0), 0u);
    EXPECT_NE(e.text(), "Dobrý den, svěet");

    // Switched off: no marks.
    e.update([](RichText &rt, auto &cx) {
        rt.spell_check = false;
        cx.notify();
    });
    e.redraw();
    EXPECT_TRUE(e.rt().misspelled.empty());
}

// A document replaced takes what was laid out and checked of it along, also
// when the editor is not drawn again (the composer of a chat left).
TEST(Editor, AReplacedDocumentLetsItsLayoutGo) {
    Editor e;
    std::string html;
    for (int i = 0; i < 40; ++i)
        html += "<p>Dobrý den, svěet " + std::to_string(i) + "</p>";
    e.update([&](RichText &rt, auto &cx) { rt.insert_html(html, cx); });
    e.redraw();
    ASSERT_TRUE(e.rt().layout);
    ASSERT_GE(e.rt().layout->paras.size(), 40u);
    ASSERT_FALSE(e.rt().layout_cache.empty());
    ASSERT_FALSE(e.rt().misspelled.empty());
    // Looked at before anything is drawn again.
    e.editor.update(e.t.app(), [&](RichText &rt, RichText::Cx &cx) {
        rt.model.load(scribola_doc::Document::new_());
        rt.reset(cx);
    });
    EXPECT_FALSE(e.rt().layout);
    EXPECT_TRUE(e.rt().layout_cache.empty());
    EXPECT_TRUE(e.rt().layout_cache.shaped.empty());
    EXPECT_TRUE(e.rt().misspelled.empty());
    // Drawn again, the new document is laid out.
    e.redraw();
    ASSERT_TRUE(e.rt().layout);
    EXPECT_EQ(e.rt().layout->paras.size(), 1u);
}

TEST(Editor, TakeMarkupEmptiesAndReports) {
    Editor e;
    e.w->type_text("ahoj");
    auto before = e.count(RichTextEvent::Changed);
    std::string markup;
    e.update([&](RichText &rt, auto &cx) { markup = rt.take_markup(cx); });
    EXPECT_EQ(markup, "ahoj");
    EXPECT_EQ(e.text(), "");
    EXPECT_EQ(e.count(RichTextEvent::Changed), before + 1);
    // The emptied editor keeps the styles a new one has: the next message can
    // still be quoted or headed, in the editor's own font.
    e.w->type_text("> citace");
    EXPECT_EQ(e.model().format().para_kind, 3u);
    EXPECT_EQ(e.model().format().font, "Aptos");
    e.update([](RichText &rt, auto &cx) {
        rt.command(richtext_model::EditCommand(richtext_model::EditCommand::Kind::Heading), cx);
    });
    EXPECT_EQ(e.model().format().para_kind, 1u);
    // A failing command changes nothing and says nothing.
    before = e.count(RichTextEvent::Changed);
    e.update([&](RichText &rt, auto &cx) { rt.run("no.such.command", cx); });
    EXPECT_EQ(e.count(RichTextEvent::Changed), before);
}

} // namespace

namespace {

// A paragraph kept by its measures alone while it is away from the view gets
// its spelling marks once it comes near and is laid out again.
TEST(Editor, AFarParagraphBroughtNearShowsItsSpellingMarks) {
    std::string html;
    for (int i = 0; i < 400; ++i)
        html += "<p>Řádek " + std::to_string(i) + ": xqzvbnk den</p>";
    Editor e([](RichText &rt) { rt.max_height = 200; });
    e.update([&](RichText &rt, auto &cx) { rt.insert_html(html, cx); });
    e.w->keystrokes("ctrl-home");
    e.redraw();
    auto &rt = e.rt();
    ASSERT_FALSE(rt.layout->paras.at(390).rows);
    e.w->keystrokes("ctrl-end");
    e.redraw();
    const auto &p = rt.layout->paras.at(390);
    ASSERT_TRUE(p.rows && p.runs);
    const std::string text = "Řádek 390: xqzvbnk den";
    ASSERT_EQ(p.shown->text, text);
    const auto &marks = rt.misspelled.at(text);
    ASSERT_EQ(marks.size(), 1u);
    std::vector<std::pair<std::size_t, std::size_t>> wavy;
    std::size_t at = 0;
    for (const auto &r : p.runs->runs()) {
        if (r.run.underline && r.run.underline->wavy)
            wavy.emplace_back(at, at + r.run.len);
        at += r.run.len;
    }
    EXPECT_EQ(wavy, marks);
}

// The word at a focused caret is laid out without its spelling mark; away
// from it, or unfocused, with it (the mark is part of the paragraph's key,
// so the rows are shared exactly when the marks are the same).
TEST(Editor, LayoutPassLeavesOutTheMarkAtAFocusedCaret) {
    Editor e;
    e.w->type_text("xqzvbnk den");
    e.redraw();
    ASSERT_EQ(e.rt().misspelled.at("xqzvbnk den").size(), 1u);
    auto rows_with = [&](std::size_t caret, bool focused) {
        std::shared_ptr<const richtext::layout::Rows> rows;
        e.update([&](RichText &rt, auto &) {
            auto at = scribola_doc::Pos::body(0, caret);
            rt.model.set_selection(at, at);
            rt.layout_pass({0, 0, 400, 100},
                           richtext::element::editor_look(e.w->window(), e.t.app(), 14), focused,
                           e.t.app().text_system());
            rows = rt.layout->paras[0].rows;
        });
        return rows;
    };
    auto marked = rows_with(11, false);
    EXPECT_EQ(rows_with(11, true), marked); // the caret is away from the word
    EXPECT_EQ(rows_with(3, false), marked);
    for (std::size_t at : {0u, 3u, 7u}) // before, inside, right after the word
        EXPECT_NE(rows_with(at, true), marked) << at;
    // The editor's own map keeps the range.
    EXPECT_EQ(e.rt().misspelled.at("xqzvbnk den").size(), 1u);
}

} // namespace

namespace {

// The editor's document laid out with every paragraph and row shaped, for
// reference.
richtext::layout::Result shaped_whole(Editor &e) {
    auto &rt = e.rt();
    return richtext::layout::layout_document(
        rt.model.session().document, rt.bounds->w,
        richtext::element::editor_look(e.w->window(), e.t.app(), 14), {}, rt.misspelled, {},
        e.t.app().text_system());
}

// From the caret at `from` (as the reference puts it), a line up and a click
// in the middle of the editor land where the reference puts them; the
// position clicked.
richtext::Pos moves_as_in(Editor &e, const richtext::layout::Result &all,
                          const richtext::layout::CaretPoint &from) {
    e.w->keystrokes("up");
    EXPECT_EQ(e.sel().focus, richtext::layout::pos_at_point(all.paras, from.x, from.y - 1));
    const auto b = e.box();
    const gui::Point at{b.origin.x + 40, b.origin.y + b.size.height / 2};
    const auto pt = e.rt().editor_point(at);
    const auto expected = richtext::layout::pos_at_point(all.paras, pt.x, pt.y);
    e.w->click(at);
    EXPECT_EQ(e.sel().focus, expected);
    return expected;
}

} // namespace

namespace {

// A long text keeps shaped only what is near the view: the rest is measured
// alone, so the editor is as tall and every row lies where it would, and a
// paragraph is shaped once the view comes near it. The caret, a line up and
// a click land where a layout with every paragraph shaped puts them. An
// editor as tall as its text, which the window cuts off, shapes only what
// the window shows.
TEST(Editor, OnlyParagraphsNearTheViewKeepTheirShapedText) {
    std::string html;
    for (int i = 0; i < 400; ++i)
        html += "<p>Řádek " + std::to_string(i) + ": \"stav\": \"čeká na schválení\", <b>tučně</b></p>";
    for (const std::optional<float> limit : {std::optional<float>(200), std::optional<float>()}) {
        SCOPED_TRACE(limit ? "scrolls itself" : "cut off by the window");
        Editor e([&](RichText &rt) {
            rt.max_height = limit;
            rt.spell_check = false;
        });
        e.update([&](RichText &rt, auto &cx) { rt.insert_html(html, cx); });
        e.w->keystrokes("ctrl-home");
        e.redraw();
        auto &rt = e.rt();
        const auto all = shaped_whole(e);
        auto shaped = [&](std::size_t i) { return !needs_shaping(rt.layout->paras.at(i)); };
        ASSERT_EQ(rt.layout->paras.size(), all.paras.size());
        EXPECT_EQ(rt.layout->height, all.height);
        for (std::size_t i = 0; i < all.paras.size(); ++i) {
            ASSERT_EQ(rt.layout->paras[i].top, all.paras[i].top) << i;
            ASSERT_EQ(rt.layout->paras[i].height, all.paras[i].height) << i;
        }
        EXPECT_TRUE(shaped(0) && shaped(3));
        EXPECT_FALSE(shaped(200));
        EXPECT_TRUE(shaped(399)); // positions fall back on the last one
        // Away from the view a paragraph keeps its measures alone.
        EXPECT_FALSE(rt.layout->paras[200].shown || rt.layout->paras[200].rows);
        EXPECT_FALSE(rt.layout_cache.at(rt.layout->paras[200].key).rows);
        // One brought near is laid out as a layout of every paragraph has it.
        auto same_as_all = [&](std::size_t i) {
            const auto &p = rt.layout->paras.at(i), &want = all.paras.at(i);
            ASSERT_TRUE(p.shown && p.rows) << i;
            EXPECT_EQ(p.shown->text, want.shown->text) << i;
            ASSERT_EQ(p.rows->size(), want.rows->size()) << i;
            for (std::size_t r = 0; r < p.rows->size(); ++r) {
                EXPECT_EQ((*p.rows)[r].start, (*want.rows)[r].start) << i;
                EXPECT_EQ((*p.rows)[r].end, (*want.rows)[r].end) << i;
                EXPECT_EQ((*p.rows)[r].width, (*want.rows)[r].width) << i;
            }
            EXPECT_EQ(p.ascent, want.ascent) << i;
        };
        same_as_all(3);
        if (!limit)
            continue;

        e.w->keystrokes("ctrl-end");
        e.redraw();
        const auto end = e.sel().focus;
        EXPECT_EQ(end.path.ix, std::vector<std::uint32_t>{399});
        const auto c = richtext::layout::caret_point(rt.layout->paras, end),
                   want = richtext::layout::caret_point(all.paras, end);
        EXPECT_EQ(c.x, want.x);
        EXPECT_EQ(c.y, want.y);
        EXPECT_TRUE(shaped(390) && shaped(396));
        same_as_all(390);
        same_as_all(396);
        EXPECT_FALSE(shaped(3)) << "the rows at the top are still shaped";
        EXPECT_FALSE(shaped(200));
        EXPECT_FALSE(rt.layout->paras[3].rows) << "the top keeps its measures alone again";
        EXPECT_LT(rt.layout_cache.shaped.size(), 100u);

        EXPECT_GT(moves_as_in(e, all, want).path.ix.front(), 380u);
    }
}

} // namespace

namespace {

// One paragraph of thousands of rows (a long line pasted) keeps shaped only
// its rows near the view, yet every row lies where it would, and the caret,
// a line up and a click land where a layout with every row shaped puts them.
TEST(Editor, ALongParagraphKeepsShapedOnlyItsRowsNearTheView) {
    std::string text;
    for (int i = 0; i < 20'000; ++i)
        text += "slovo" + std::to_string(i % 97) + " ";
    Editor e([&](RichText &rt) {
        rt.max_height = 200;
        rt.spell_check = false;
    });
    e.update([&](RichText &rt, auto &cx) { rt.insert_text(text, cx); });
    e.w->keystrokes("ctrl-home");
    e.redraw();
    auto &rt = e.rt();
    const auto all = shaped_whole(e);
    ASSERT_EQ(rt.layout->paras.size(), 1u);
    auto shaped_rows = [&] {
        std::vector<std::size_t> out;
        const auto &rows = *rt.layout->paras[0].rows;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!richtext::rows::lacks_text(rows[i]))
                out.push_back(i);
        return out;
    };
    const auto &want = *all.paras[0].rows;
    ASSERT_GT(want.size(), 2 * richtext::layout::kRowsShapedWhole);
    EXPECT_EQ(rt.layout->height, all.height);
    const auto &rows = *rt.layout->paras[0].rows;
    ASSERT_EQ(rows.size(), want.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].start, want[r].start) << r;
        ASSERT_EQ(rows[r].y, want[r].y) << r;
        ASSERT_EQ(rows[r].width, want[r].width) << r;
    }
    auto top = shaped_rows();
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.front(), 0u);
    EXPECT_LT(top.back(), 400u);

    // The next frame lays the paragraph out anew: the rows above are let go.
    const std::size_t count = rows.size();
    e.w->keystrokes("ctrl-end");
    e.redraw();
    const auto end = e.sel().focus;
    const auto c = richtext::layout::caret_point(rt.layout->paras, end),
               at_end = richtext::layout::caret_point(all.paras, end);
    EXPECT_EQ(c.x, at_end.x);
    EXPECT_EQ(c.y, at_end.y);
    auto bottom = shaped_rows();
    ASSERT_FALSE(bottom.empty());
    EXPECT_EQ(bottom.back(), count - 1);
    EXPECT_GT(bottom.front(), count - 400) << "the rows at the top are let go";

    (void)moves_as_in(e, all, at_end);
}

} // namespace
