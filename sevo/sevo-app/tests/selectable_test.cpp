// The selectable text: its runs and copy form, and in a headless window its
// selection, link clicks, hovered underline and context menu.
#include "sevo_app/select/selectable.hpp"

#include "view_sheet.hpp"

#include <kit/content.hpp>
#include <kit/dialog.hpp>
#include <kit/menu.hpp>
#include <kit/theme.hpp>

#include "test_peer/rows.hpp"
#include "test_peer/support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace selectable_test {

namespace sel = sevo_app::select;
using view_sheet::Fixture;

// Each row gives the byte lengths of the runs that must come out, so the lengths of a row add up
// to the whole text. The letter ó takes two bytes, which puts "kód" at 5..9 and "odkaz" at 10..15;
// offsets here count bytes, not letters.
TEST(SelectableRuns, SpansOverThePlainStyle) {
    gui::TextStyle plain;
    plain.color = gui::rgb(0x101010);
    const std::string text = "ahoj kód odkaz konec"; // 21 bytes
    struct Case {
        const char* what;
        std::vector<sel::Span> spans;
        // The byte range of the link under the pointer, or nullopt when there is none. In the last
        // row it equals the second span, 10..15.
        std::optional<std::pair<std::uint64_t, std::uint64_t>> hovered;
        std::vector<std::size_t> lengths;
    } cases[] = {
        {"no spans", {}, std::nullopt, {text.size()}},
        {"span at 0",
         {{.start = 0, .end = 4, .weight = 600.f}},
         std::nullopt,
         {4, text.size() - 4}},
        {"span to the end", {{.start = 15, .end = 21, .code = true}}, std::nullopt, {15, 6}},
        {"two spans",
         {{.start = 5, .end = 9, .code = true}, {.start = 10, .end = 15}},
         std::pair<std::uint64_t, std::uint64_t>{10, 15},
         {5, 4, 1, 5, 6}},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // Text outside the spans must get runs of its own. With spans 5..9 and 10..15 the runs are
        // 0..5, 5..9, 9..10, 10..15 and 15..21, so the single space between the spans is a run
        // too.
        auto runs = sel::text_runs(text.size(), c.spans, plain, c.hovered);
        std::vector<std::size_t> lengths;
        for (auto& r : runs)
            lengths.push_back(r.len);
        EXPECT_EQ(lengths, c.lengths) << c.what;
    }
    // Takes the "two spans" row by its index, so that row must stay fourth in the table. Run 1 is
    // the code span, run 3 the hovered link, and run 0 is text before any span.
    auto runs = sel::text_runs(text.size(), cases[3].spans, plain, cases[3].hovered);
    EXPECT_EQ(runs[1].font.family, sel::CODE_FAMILY);
    EXPECT_FALSE(runs[1].underline);
    EXPECT_TRUE(runs[3].underline) << "the hovered link's span is underlined";
    EXPECT_EQ(runs[0].font.family, plain.font.family);

    sel::Span styled{
        .start = 0, .end = 4, .colour = 0x616061u, .background = 0xF4F4F3u, .strikethrough = true};
    // The highlight is a refinement over the span's own style: it sets only the weight, so the
    // colour and background checked below must still come from the span.
    styled.highlight = gui::TextStyleRefinement{};
    styled.highlight->weight = 700;
    auto r = sel::text_runs(4, {styled}, plain, std::nullopt)[0];
    EXPECT_EQ(r.color, gui::rgb(0x616061));
    EXPECT_EQ(r.background, gui::rgb(0xF4F4F3));
    ASSERT_TRUE(r.strikethrough);
    // The line through the text takes the span's colour, not the plain style's 0x101010.
    EXPECT_EQ(r.strikethrough->color, gui::rgb(0x616061));
    EXPECT_EQ(r.font.weight, 700);
}

// A selection that touches any part of a link copies the link's whole copy form, while text
// outside links is cut at the exact byte. For 6..12 the selection starts inside "odkaz" at 4..9,
// so the full form comes first, followed by bytes 9..12, " a ".
TEST(SelectableRuns, CopyFormPutsLinksWhole) {
    const std::string text = "viz odkaz a jiný";
    const std::vector<sel::Link> links = {
        {"https://a.example/x", "odkaz (https://a.example/x)", 4, 9}};
    // Both ranges are half open. A selection ending at 4, where the link starts, and one starting
    // at 9, where it ends, do not touch the link and copy plain text only.
    const struct {
        std::size_t from, to;
        const char* want;
    } cases[] = {
        {0, text.size(), "viz odkaz (https://a.example/x) a jiný"},
        {0, 4, "viz "},
        {5, 7, "odkaz (https://a.example/x)"}, // inside the link
        {6, 12, "odkaz (https://a.example/x) a "},
        {9, text.size(), " a jiný"},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(sel::copy_text(text, links, c.from, c.to), c.want) << c.from << ".." << c.to;
    }
    // Without a link over it the same range 4..9 copies just the bytes selected.
    EXPECT_EQ(sel::copy_text(text, {}, 4, 9), "odkaz");
}

// One line of text with two links, each element's origin known.
struct Page {
    static constexpr const char* TEXT = "Viz web nebo mail a konec";
    // "web" at 4..7, "mail" at 13..17.
    std::vector<std::string> clicked;
    // The window is declared after the fixture it is opened from and so is destroyed first. The
    // list of clicked targets stands before both, since the link handler in the window's view
    // writes to it.
    Fixture f;
    std::unique_ptr<gui::TestWindow> w;
    // Set in the constructor's initialiser list, so it already has its value when the body opens
    // the window whose view reads it.
    bool twice = false;

    // The view and the link handler keep a pointer to this object, so a Page has to stay where it
    // was constructed for as long as its window can draw.
    Page(bool open_through_app = false, bool twice_ = false) : twice(twice_) {
        w = std::make_unique<gui::TestWindow>(
            f.open([this, open_through_app](gui::Window&, gui::App&) {
                sel::LinkHandler handler = [this, open_through_app](const std::string& target,
                                                                    const std::string& text,
                                                                    gui::Window& w, gui::App& app) {
                    // Recorded before the link is followed, so the list counts every link the text
                    // reported, including one that the opener then refuses.
                    clicked.push_back(target);
                    if (open_through_app)
                        sel::follow_link(target, text, w, app);
                };
                // Builds a fresh element on each call, but always with the id "body", so with two
                // drawings both carry the same id under one parent.
                auto make = [&] {
                    return sel::Selectable(
                        "body", TEXT,
                        {{.start = 4, .end = 7, .colour = 0x5F7434u}, {.start = 13, .end = 17}},
                        {{"https://web.example/", "web", 4, 7},
                         {"javascript:alert(1)", "mail", 13, 17}},
                        handler);
                };
                auto col = gui::div().flex_col().gap(10).w(gui::px(400)).text_size(14);
                // Only the first drawing sits inside a context menu; the second one is added bare,
                // 10 pixels below it.
                col = std::move(col).child(
                    kit::ContextMenu("ctx").child(gui::AnyElement(make())).menu(&sel::context_menu));
                if (twice)
                    col = std::move(col).child(gui::AnyElement(make()));
                return gui::AnyElement(std::move(col));
            }));
    }
    // The window position of byte `i`'s left edge, mid-line, in the first element.
    gui::Point at(std::size_t i, float dx = 1) {
        auto layout = view_sheet::painted_text(*w, TEXT);
        gui::Bounds b = w->bounds("body");
        gui::Point p = layout->position_for_index(i);
        return {b.left() + p.x + dx, b.top() + p.y + layout->line_height / 2};
    }
};

// A click opens a link only if press and release fall on the same link, the pointer hardly moved
// and the click count is one. The byte numbers refer to the page's text: 5 and 6 are in "web", 14
// is in "mail" and 8 is plain text.
TEST(Selectable, PlainClicksOpenLinksDragsAndDoubleClicksDoNot) {
    const struct {
        const char* what;
        std::size_t press, release;
        // Measured from the left edge of the release byte, while the press is at 1. The distance
        // moved is therefore this value less one: 3.9 is a move of 2.9 pixels and still a click, 5
        // is a move of 4 and already a drag.
        float release_dx;
        int clicks;
        bool opens;
    } cases[] = {
        {"click", 5, 5, 1, 1, true},
        {"slight move", 5, 5, 3.9f, 1, true},
        {"a move of 4", 5, 5, 5, 1, false},
        {"press on one link, release on another", 6, 14, 1, 1, false},
        {"press on text, release on a link", 8, 5, 1, 1, false},
        {"double click", 5, 5, 1, 2, false},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        // A new page for each row, so that neither recorded clicks nor a selection carry over into
        // the next.
        Page p;
        gui::Point down = p.at(c.press, 1);
        gui::Point up = p.at(c.release, 1);
        up.x += c.release_dx - 1;
        p.w->mouse_down(down, gui::MouseButton::Left, {}, c.clicks);
        // A row without movement sends no move event at all, which keeps the plain click and the
        // double click free of any drag.
        if (up != down)
            p.w->mouse_move(up, gui::MouseButton::Left);
        p.w->mouse_up(up, gui::MouseButton::Left, {}, c.clicks);
        p.f.t.run_until_parked();
        EXPECT_EQ(p.clicked.size(), c.opens ? 1u : 0u) << c.what;
        if (c.opens && !p.clicked.empty()) {
            EXPECT_EQ(p.clicked[0], "https://web.example/");
        }
    }
}

// A web link goes to the browser the user named; the checked opener
// refuses every other kind of address but the app's few.
TEST(Selectable, LinksOpenOnlyThroughTheCheckedOpener) {
    const test_peer::RecordingBrowser browser;
    Page p(true);
    p.w->click(p.at(5));
    p.w->click(p.at(14));
    // Both links reach the handler. The difference shows only in the browser, which gets the https
    // address and not the javascript one.
    EXPECT_EQ(p.clicked.size(), 2u);
    EXPECT_EQ(browser.opened(1), std::vector<std::string>{"https://web.example/"});
    // The web link must go to the named browser alone, not through the platform's own way of
    // opening addresses as well.
    EXPECT_TRUE(p.f.t.platform().opened_urls.empty());
}

// A link shows where it goes on hover and in its menu, whatever its text
// says; one whose text names another address opens only once the question
// naming both is answered, by a click and from the menu alike.
TEST(Selectable, ALinkShowsWhereItGoesAndOneNamingAnotherAddressAsksFirst) {
    const test_peer::RecordingBrowser browser;
    view_sheet::Fixture f;
    const std::string text = "Přihlaste se na www.banka.test dnes";
    // The offsets are searched for because they count bytes: ř takes two, so the address starts at
    // 17 and ends at 31.
    const std::size_t from = text.find("www."), to = from + std::string("www.banka.test").size();
    const std::string fished = "https://zly.example/prihlaseni";
    const std::string question =
        "Text odkazu uvádí adresu „www.banka.test“, odkaz ale vede na „https://zly.example/prihlaseni“.";
    // The view includes the dialog layer because the question is drawn there; without it
    // "dialog-0" could not be found.
    auto w = f.open([&](gui::Window& window, gui::App& app) {
        return gui::AnyElement(
            gui::div()
                .size_full()
                .child(gui::div().w(gui::px(500)).text_size(14).child(
                    kit::ContextMenu("ctx")
                        .child(gui::AnyElement(sel::Selectable("body", text, {{.start = from, .end = to}},
                                                               {{fished, "www.banka.test", from, to}},
                                                               &sel::follow_link)))
                        .menu(&sel::context_menu)))
                .child(kit::dialog_layer(window, app)));
    });
    // Draws first so that a dialog opened by the last action is in the frame, then looks for the
    // full sentence, which names both the address in the text and the real target.
    auto asks = [&] {
        w.draw();
        return w.find("dialog-0") && w.text("dialog-0").find(question) != std::string::npos;
    };
    auto layout = view_sheet::painted_text(w, text);
    ASSERT_TRUE(layout);
    const gui::Bounds b = w.bounds("body");
    const gui::Point on_link{b.left() + layout->position_for_index(from + 3).x,
                             b.top() + layout->line_height / 2};
    // Checked before the pointer moves, so that finding the target painted later can only be due
    // to the hover.
    EXPECT_FALSE(view_sheet::painted_text(w, fished));
    w.mouse_move(on_link);
    // The target appears after a delay, so the test clock is moved on by two seconds instead of
    // waiting.
    f.t.advance_clock(std::chrono::seconds(2));
    w.draw();
    EXPECT_TRUE(view_sheet::painted_text(w, fished)) << "the target on hover";
    w.mouse_move({1, 1});
    f.t.run_until_parked();

    w.click(on_link);
    f.t.run_until_parked();
    EXPECT_TRUE(asks()) << "no question";
    EXPECT_TRUE(browser.opened().empty()) << "opened at one click";
    // Refusing must open nothing, and it also clears the dialog, so the question found after the
    // menu entry is a new one.
    ASSERT_TRUE(w.click("dialog-0-cancel"));
    f.t.run_until_parked();
    EXPECT_TRUE(browser.opened().empty());

    w.click(on_link, gui::MouseButton::Right);
    f.t.run_until_parked();
    ASSERT_TRUE(w.find("context-menu-ctx-item-1"));
    EXPECT_EQ(w.find("context-menu-ctx-item-1")->text, fished) << "the target in the menu";
    EXPECT_EQ(w.find("context-menu-ctx-item-2")->text, "Otevřít odkaz");
    ASSERT_TRUE(w.click("context-menu-ctx-item-2"));
    f.t.run_until_parked();
    EXPECT_TRUE(asks()) << "the menu opens it without a question";
    EXPECT_TRUE(browser.opened().empty());
    ASSERT_TRUE(w.click("dialog-0-ok"));
    f.t.run_until_parked();
    // The list holds exactly one address, so neither the cancelled question nor the menu entry
    // opened anything before the answer.
    EXPECT_EQ(browser.opened(1), std::vector<std::string>{fished});
}

TEST(Selectable, HoveredLinkIsUnderlinedAndTheHandPointsAtIt) {
    Page p;
    // Ink under the baseline of a word without descenders is its underline.
    auto underlined = [&](std::size_t byte) {
        auto layout = view_sheet::painted_text(*p.w, Page::TEXT);
        // Maps a byte to the link it belongs to: 5 gives "web" at 4..7, 14 gives "mail" at 13..17.
        std::size_t from = byte <= 7 ? 4 : 13, to = byte <= 7 ? 7 : 17;
        gui::Bounds b = p.w->bounds("body");
        auto img = p.w->render();
        // Looks only below the baseline and one pixel in from both ends of the word, so that the
        // letters and their neighbours leave no ink in the area. Any pixel there that differs from
        // the grey 0x808080 counts as underline.
        for (float y = b.top() + layout->first_baseline + 1; y < b.top() + layout->line_height; ++y)
            for (float x = b.left() + layout->position_for_index(from).x + 1;
                 x < b.left() + layout->position_for_index(to).x - 1; ++x)
                if (view_sheet::pixel(img, x, y) != 0x808080u)
                    return true;
        return false;
    };
    // The helper above uses the layout without a check, so a text that was not painted has to stop
    // the test here.
    ASSERT_NE(view_sheet::painted_text(*p.w, Page::TEXT), nullptr);
    EXPECT_FALSE(underlined(5));
    p.w->mouse_move(p.at(1));
    p.f.t.run_until_parked();
    // The count is taken once the pointer already rests on plain text, so the move from byte 1 to
    // byte 2 is the only thing that could add a frame.
    auto frames = p.w->window().frame_count();
    p.w->mouse_move(p.at(2));
    p.f.t.run_until_parked();
    EXPECT_EQ(p.w->window().frame_count(), frames) << "plain text asks for no redraw";
    p.w->mouse_move(p.at(5));
    p.f.t.run_until_parked();
    EXPECT_TRUE(underlined(5));
    EXPECT_FALSE(underlined(14));
    frames = p.w->window().frame_count();
    p.w->mouse_move(p.at(6));
    p.f.t.run_until_parked();
    EXPECT_EQ(p.w->window().frame_count(), frames) << "moving within one link";
    // Byte 9 lies in "nebo", between the two links, so leaving the link has to remove its
    // underline.
    p.w->mouse_move(p.at(9));
    p.f.t.run_until_parked();
    EXPECT_FALSE(underlined(5));
}

TEST(Selectable, DragSelectsAndCopiesLinksInTheirCopyForm) {
    Page p;
    auto& app = p.f.t.app();
    // Half a pixel past a byte's left edge still counts as that edge, so the drag covers bytes
    // 0..9: "Viz web" and the first letter of "nebo". The first link's copy form is "web", the
    // same as its text, so the clipboard must match the selection exactly.
    p.w->drag(p.at(0, 0.5f), p.at(9, 0.5f));
    EXPECT_EQ(kit::selected_text(p.w->window(), app), "Viz web n");
    p.w->keystrokes("ctrl-c");
    ASSERT_TRUE(p.f.t.platform().clipboard);
    EXPECT_EQ(p.f.t.platform().clipboard->text, "Viz web n");
    EXPECT_TRUE(p.clicked.empty()) << "the drag started on text, not on a link";
    // A double click takes the word.
    p.w->click(p.at(20), gui::MouseButton::Left, {}, 2);
    EXPECT_EQ(kit::selected_text(p.w->window(), app), "konec");
}

// The menu of a right click: the link entries only when the click was on a link.
TEST(Selectable, ContextMenuOffersTheLinkUnderThePointer) {
    Page p;
    auto labels = [&] {
        std::vector<std::string> out;
        // Probes one index more than the four entries a link's menu has, so an extra entry would
        // show up in the comparison.
        for (int i = 0; i < 5; ++i)
            if (auto t = p.w->find("context-menu-ctx-item-" + std::to_string(i)))
                out.push_back(t->text);
        return out;
    };
    p.w->click(p.at(5), gui::MouseButton::Right);
    p.f.t.run_until_parked();
    ASSERT_TRUE(p.w->find("context-menu-ctx"));
    EXPECT_EQ(labels(), (std::vector<std::string>{"Kopírovat", "https://web.example/", "Otevřít odkaz",
                                                  "Kopírovat odkaz"}));
    p.w->click("context-menu-ctx-item-3");
    p.f.t.run_until_parked();
    ASSERT_TRUE(p.f.t.platform().clipboard);
    // Copying the link gives its target, not its copy form, which on this page is only the word
    // "web".
    EXPECT_EQ(p.f.t.platform().clipboard->text, "https://web.example/");

    // Plain text right after a link: no link entries, and nothing selected
    // leaves "Kopírovat" disabled (choosing it copies nothing).
    p.f.t.platform().clipboard.reset();
    p.w->click(p.at(1), gui::MouseButton::Right);
    p.f.t.run_until_parked();
    EXPECT_EQ(labels(), std::vector<std::string>{"Kopírovat"});
    p.w->click("context-menu-ctx-item-0");
    p.f.t.run_until_parked();
    EXPECT_FALSE(p.f.t.platform().clipboard);
    // The entry is marked disabled, not only drawn grey.
    kit::PopupMenu menu;
    // Fills a menu directly, with no click of its own, so it reflects the right click on plain
    // text just before: one entry and no link.
    sel::context_menu(menu, p.w->window(), p.f.t.app());
    ASSERT_EQ(menu.items.size(), 1u);
    EXPECT_TRUE(menu.items[0].disabled);
}

// Selection rectangles: one on a line, three over three lines.
TEST(Selectable, SelectionPaintsOneRectanglePerBandOfLines) {
    Fixture f;
    const std::string text = "jedna dva tři čtyři pět šest sedm osm devět deset jedenáct dvanáct";
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(gui::div()
                                  .w(gui::px(120))
                                  .text_size(14)
                                  .child(gui::AnyElement(sel::Selectable("long", text))));
    });
    auto& app = f.t.app();
    auto layout = view_sheet::painted_text(w, text);
    // The longest drag below ends at 3.5 line heights, which is in the fourth line, so the narrow
    // box must wrap the text into at least four.
    ASSERT_GE(layout->line_count, 4);
    gui::Bounds b = w.bounds("long");
    // Selection rectangles are told apart from everything else painted by their background being
    // exactly the theme's selection colour.
    auto quads = [&] {
        gui::Hsla colour = kit::col(kit::colors(app).selection);
        int n = 0;
        for (auto& p : w.window().scene().primitives)
            if (auto* q = std::get_if<gui::Quad>(&p.kind))
                n += q->background.color == colour;
        return n;
    };
    float lh = layout->line_height;
    w.drag({b.left() + 2, b.top() + lh / 2}, {b.left() + 40, b.top() + lh / 2});
    EXPECT_EQ(quads(), 1);
    // This selection covers four lines but paints three rectangles: the rest of the first line,
    // one block for the two full lines between, and the start of the fourth. A new drag replaces
    // the old selection, so the earlier rectangle is not counted again.
    w.drag({b.left() + 30, b.top() + lh / 2}, {b.left() + 30, b.top() + lh * 3.5f});
    EXPECT_EQ(quads(), 3);
    // Ending in the second line leaves no full lines between, so only the first and last parts
    // remain.
    w.drag({b.left() + 30, b.top() + lh / 2}, {b.left() + 30, b.top() + lh * 1.5f});
    EXPECT_EQ(quads(), 2);
}

// A press on the text takes the keyboard from the element that had it.
TEST(Selectable, PressTakesTheFocus) {
    Fixture f;
    gui::FocusHandle field;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(gui::div()
                                  .flex_col()
                                  .w(gui::px(300))
                                  .child(gui::div().id("field").h(20).w_full().track_focus(field))
                                  .child(gui::AnyElement(sel::Selectable("text", "Ahoj všem"))));
    });
    w.window().focus(field);
    f.t.run_until_parked();
    // Without this the last check would pass even if the field had never had the focus.
    ASSERT_TRUE(w.window().is_focused(field));
    w.click("text");
    EXPECT_FALSE(w.window().is_focused(field));
}

// One message drawn twice in a frame (the same id under one parent): both
// draw, a hover underlines only the link under the pointer, a selection
// marks only the drawing it was made in.
TEST(Selectable, OneIdTwiceInAFrame) {
    Page p(false, true);
    auto& app = p.f.t.app();
    gui::Bounds first = p.w->bounds("body");
    gui::Point second = p.at(5);
    // Moves the point down by one drawing's height and the gap of 10, so it lands on the same byte
    // of "web" in the lower drawing.
    second.y += first.size.height + 10;
    p.w->mouse_move(second);
    p.f.t.run_until_parked();
    p.w->click(second);
    p.f.t.run_until_parked();
    // One click gives exactly one entry, so the upper drawing with the same id must not answer it
    // too.
    EXPECT_EQ(p.clicked, std::vector<std::string>{"https://web.example/"});
    p.w->click(second, gui::MouseButton::Left, {}, 2);
    // Both drawings hold the same text under the same id, so a selection kept by id alone would
    // give two ranges here.
    auto ranges = kit::selected_ranges(p.w->window(), app);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(kit::selected_text(p.w->window(), app), "web");
}

} // namespace selectable_test
