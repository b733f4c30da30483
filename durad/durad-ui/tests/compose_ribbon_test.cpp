// The compose window's ribbon: its labels, menus, buttons and compact form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gui/div.hpp>
#include <gui/headless.hpp>
#include <gui/view_element.hpp>
#include <kit/dialog.hpp>
#include <kit/input.hpp>
#include <kit/kit.hpp>
#include <kit/menu.hpp>
#include <kit/theme.hpp>
#include <richtext/editor.hpp>
#include <richtext/keys.hpp>
#include <richtext_model/html.hpp>
#include <scribola_engine/session.hpp>

#include "durad_ui/compose_ribbon.hpp"

// Named, not anonymous: the tests build in unity batches with others.
namespace compose_ribbon_test {

namespace cr = durad_ui::compose;
using Body = gui::Entity<richtext::RichText>;
using Format = richtext_model::state::FormatState;

// Reads the whole file in binary, so font data is passed on unchanged. A file that cannot be
// opened gives an empty string rather than an error.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The ribbon over its body, as the compose window places them, with the
// dialog layer; it counts what it hands to the window.
struct Host {
    Body body;
    cr::RibbonState state;
    // Without a value the signature has not come yet and the signature buttons stay disabled.
    std::optional<std::string> signature;
    // Handed to the ribbon as it is, apart from the real window's size, so a test can ask for the
    // compact form without resizing the window.
    float width = 1280;
    // Tests compare these to prove that a button reached its callback, and how many times.
    // `changes` goes up once for each state change the ribbon asks for.
    int changes = 0, address_book = 0, check_names = 0, attach = 0, pictures = 0;
    // Filled in SetUp with the subscription that follows the body; the short initialiser there
    // leaves it at its default until then.
    gui::Subscription watch{};

    gui::AnyElement render(gui::Window& w, gui::Context<Host>& cx) {
        // The callbacks below hold the host weakly, so the handlers made while drawing do not own
        // the host that draws them.
        auto self = cx.weak_entity();
        cr::RibbonHost h;
        h.body = body;
        h.signature = signature;
        // The ribbon never writes its state itself: it hands over a function, which is applied to
        // the host's own copy, counted once and followed by a notify so the new state gets drawn.
        h.change = [self](const std::function<void(cr::RibbonState&)>& f, gui::App& app) {
            (void)self.update(app, [&](Host& host, gui::Context<Host>& c) {
                f(host.state);
                ++host.changes;
                c.notify();
            });
        };
        // Makes a click handler from a pointer to one of the counters, so the four window buttons
        // share one body. It does not notify, because the counters are not drawn.
        auto count = [self](int Host::*n) {
            return [self, n](gui::Window&, gui::App& app) {
                (void)self.update(app, [&](Host& host, gui::Context<Host>&) { ++(host.*n); });
            };
        };
        h.address_book = count(&Host::address_book);
        h.check_names = count(&Host::check_names);
        h.attach = count(&Host::attach);
        h.pictures = count(&Host::pictures);
        // Ribbon above, body in the height that is left. The dialog layer is part of the same
        // tree, so a dialog opened from the ribbon can be found and pressed like any button.
        return gui::div()
            .size_full()
            .flex_col()
            .child(cr::ribbon(state, h, width, w, cx.app))
            .child(gui::div().flex_1().child(gui::view(body)))
            .child(kit::dialog_layer(w, cx.app));
    }
};

// The window's root is a thin wrapper: the host stays an entity the fixture holds, so tests can
// update it from outside and the window draws the result.
struct Root {
    gui::Entity<Host> host;
    gui::AnyElement render(gui::Window&, gui::Context<Root>&) { return gui::div().size_full().child(gui::view(host)); }
};

// Members are destroyed in reverse order: the window first, then the host, and last the app that
// both were created in.
struct ComposeRibbon : ::testing::Test {
    gui::TestApp t;
    gui::Entity<Host> host;
    // Optional because it can be opened only in SetUp, once the host it shows exists.
    std::optional<gui::TestWindow> w;

    void SetUp() override {
        kit::init(t.app());
        richtext::keys::bind(t.app());
        // Any path under "icons/" gets the same blank 16 × 16 picture and other paths get nothing,
        // so the tests depend on no icon files. Button checks therefore rest on text, colour and
        // opacity, not on what an icon shows.
        t.app().set_asset_source([](std::string_view path) -> std::optional<std::string> {
            if (path.substr(0, 6) != "icons/")
                return std::nullopt;
            return std::string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'/>");
        });
        // The results are dropped, so a machine without these fonts does not fail here.
        for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
            (void)t.app().add_font(file_bytes(std::string("/usr/share/fonts/truetype/dejavu/") + f));
        Body body = t.app().new_entity<richtext::RichText>(
            [](gui::Context<richtext::RichText>& cx) { return richtext::RichText(cx.app); });
        // The initialiser sets body, state and signature; width keeps its 1280, the same as the
        // window opened below, so each test starts with the full ribbon.
        host = t.app().new_entity<Host>([&](gui::Context<Host>& cx) {
            Host h{body, {}, std::nullopt};
            // The compose window draws again whenever its body changes.
            h.watch = cx.observe(body, [](Host&, gui::Context<Host>& c) { c.notify(); });
            return h;
        });
        // A local copy of the handle, so the window's builder captures the host by value and not
        // the fixture.
        auto hh = host;
        w.emplace(t.open_window<Root>({1280, 700}, [hh](gui::Window&, gui::Context<Root>&) { return Root{hh}; }));
    }

    // Returns the handle, not the editor, so callers can read it again after each change.
    Body body() { return host.read(t.app()).body; }
    const Host& h() { return host.read(t.app()); }
    // read() gives a const editor, while the model is wanted through a plain reference, hence the
    // cast. The tests just look through it; their edits go through the ribbon, the keyboard or
    // on_body, which also redraw.
    richtext_model::Model& model() {
        return const_cast<richtext::RichText&>(body().read(t.app())).model;
    }
    // The formatting at the caret, the same facts the ribbon's lit buttons are checked against.
    Format format() { return model().format(); }
    // Serialises the whole document, so table tests can count rows and cells by their tags instead
    // of walking the model.
    std::string html() { return richtext_model::html::write(model().session().document, false).html; }
    // The order matters: waiting work finishes first, then the window is marked stale and drawn,
    // so find, text and bounds see the outcome of the last action and not the frame before it.
    void redraw() {
        t.run_until_parked();
        w->window().refresh();
        w->draw();
    }
    // Changes the host directly, past the ribbon's change callback, so `changes` does not move.
    void set(std::function<void(Host&)> f) {
        host.update(t.app(), [&](Host& x, gui::Context<Host>& cx) {
            f(x);
            cx.notify();
        });
        redraw();
    }
    // For steps the test takes on the editor itself, such as moving the caret or undoing, without
    // pressing a ribbon button.
    void on_body(std::function<void(richtext::RichText&, richtext::RichText::Cx&)> f) {
        body().update(t.app(), [&](richtext::RichText& rt, richtext::RichText::Cx& cx) { f(rt, cx); });
        redraw();
    }
    // A missing control fails the test with its id and is not clicked. The assertion leaves just
    // this helper; the calling test runs on.
    void press(std::string_view id) {
        ASSERT_TRUE(w->find(id)) << id;
        w->click(id);
        redraw();
    }
    // Lit means the background has the theme's active list colour. A control that is not drawn, or
    // has no background, counts as not lit.
    bool lit(std::string_view id) {
        auto e = w->find(id);
        return e && e->style.background && e->style.background->color == kit::col(kit::colors(t.app()).list_active);
    }
    // A disabled control is told by its faded look, an opacity below 1. One that is not drawn
    // counts as not disabled.
    bool disabled(std::string_view id) {
        auto e = w->find(id);
        return e && e->style.opacity < 1;
    }
    bool body_focused() { return w->window().is_focused(body().read(t.app()).focus); }
    // Tabs 0 to 5 are there at any time; 6 and 7 exist just while the caret is in a table, so
    // pressing them elsewhere fails in press().
    void tab(std::size_t i) { press("compose-tabs-tab-" + std::to_string(i)); }
    // Counts matches by moving on one character after each. Searching for "<td" finds opening tags
    // with or without attributes, and never the closing ones, which start with "</".
    std::size_t count_of(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    // A table of `rows` × `cols` inserted through the picker.
    void insert_table(int rows, int cols) {
        // The table button lives on this tab, so the tab has to be chosen before the button can be
        // found.
        tab(2);
        press("table");
        // A cell's id is row × 16 + column: 2 × 2 is cell 34, 1 × 1 is cell 17. With at most 10
        // columns no two cells share a number. The pointer goes over the cell before the click, as
        // a user's would.
        w->mouse_move(w->bounds("table-cell-" + std::to_string(rows * 16 + cols)).center());
        redraw();
        press("table-cell-" + std::to_string(rows * 16 + cols));
    }
};

// A menu's entries, filled by a builder.
kit::PopupMenu menu_of(std::function<void(kit::PopupMenu&)> fill) {
    // The builders append to a menu they are given, so a plain local one is enough and no popover
    // has to be opened.
    kit::PopupMenu m;
    fill(m);
    return m;
}

// Keeps the menu's order. Comparing the result with a list of one label also proves that no second
// entry is checked.
std::vector<std::string> checked_labels(const kit::PopupMenu& m) {
    std::vector<std::string> out;
    for (const auto& item : m.items)
        if (item.checked)
            out.push_back(item.label);
    return out;
}

using Labels = std::vector<std::string>;

// Labels use a decimal comma. A point size drops decimals it does not need, 11 giving "11", while
// a spacing keeps at least one, 1 giving "1,0".
TEST(ComposeRibbonText, SizeAndSpacingLabelsAndSplitCounts) {
    for (auto [size, text] : std::vector<std::pair<float, const char*>>{
             {11, "11"}, {10.5f, "10,5"}, {11.02f, "11,02"}, {8, "8"}, {72, "72"}})
        EXPECT_EQ(cr::point_label(size), text) << size;
    Labels spacing;
    for (float f : {1.f, 1.15f, 1.5f, 2.f, 2.5f, 3.f})
        spacing.push_back(cr::spacing_label(f));
    EXPECT_EQ(spacing, (Labels{"1,0", "1,15", "1,5", "2,0", "2,5", "3,0"}));

    struct Case {
        const char* typed;
        int count;
    };
    // Space around the number, the non-breaking one included, and a single plus are accepted. 1 to
    // 63 stay as typed, 64 to 255 come down to 63, and 256 or more gives 1, as do zero, a minus,
    // letters and an empty field. The literal "\xC2\xA0" "5\t" is in two pieces because a hex
    // escape would otherwise take the 5 as one more digit.
    for (auto c : {Case{" 3 ", 3}, Case{"+2", 2}, Case{"\xC2\xA0" "5\t", 5}, Case{"62", 62}, Case{"63", 63},
                   Case{"64", 63}, Case{"255", 63}, Case{"256", 1}, Case{"300", 1}, Case{"0", 1}, Case{"", 1},
                   Case{"+", 1}, Case{"-1", 1}, Case{"abc", 1}, Case{"3a", 1}, Case{"++3", 1},
                   Case{"99999999999999999999", 1}})
        EXPECT_EQ(cr::split_count(c.typed), c.count) << c.typed;
}

// The menus are built here without being opened, and their handlers called directly; the last
// lines then look at the drop-downs in the window to see that the result reached the ribbon.
TEST_F(ComposeRibbon, MenusCheckTheCurrentValueAndRunOnTheBody) {
    Body b = body();
    // The last argument is the current value and decides just the check mark; the entries are the
    // same whatever it is.
    auto fonts = [&](const char* family) { return menu_of([&](kit::PopupMenu& m) { cr::font_menu(m, b, family); }); };
    EXPECT_EQ(fonts("Aptos").items.size(), 10u);
    EXPECT_EQ(checked_labels(fonts("Georgia")), Labels{"Georgia"});
    EXPECT_TRUE(checked_labels(fonts("aptos")).empty()); // case counts
    EXPECT_TRUE(checked_labels(fonts("Arial ")).empty());

    auto sizes = [&](float pt) { return menu_of([&](kit::PopupMenu& m) { cr::size_menu(m, b, pt); }); };
    EXPECT_EQ(sizes(11).items.size(), 17u);
    EXPECT_EQ(sizes(11).items[3].label, "10,5");
    // Sizes match with a small tolerance: 10.52 is 0.02 from 10.5 and still checks it, 10.56 is
    // 0.06 away and checks nothing. Likewise 11.02 checks "11", though point_label would write it
    // "11,02".
    EXPECT_EQ(checked_labels(sizes(10.5f)), Labels{"10,5"});
    EXPECT_EQ(checked_labels(sizes(10.52f)), Labels{"10,5"});
    EXPECT_TRUE(checked_labels(sizes(10.56f)).empty());
    EXPECT_EQ(checked_labels(sizes(11.02f)), Labels{"11"});

    auto spacings = [&](float f) { return menu_of([&](kit::PopupMenu& m) { cr::spacing_menu(m, b, f); }); };
    // Spacing has a tolerance too: 1.149 is 0.001 from 1.15 and matches, 1.17 is 0.02 away and
    // does not.
    EXPECT_EQ(checked_labels(spacings(1.149f)), Labels{"1,15"});
    EXPECT_TRUE(checked_labels(spacings(1.17f)).empty());
    EXPECT_TRUE(checked_labels(spacings(0)).empty()); // a paragraph without spacing

    // The paste menu is a heading that cannot be clicked, then its three
    // options, with no check mark.
    auto paste = menu_of([&](kit::PopupMenu& m) { cr::paste_menu(m, b); });
    // Stops before items[0] is read if the builder added nothing.
    ASSERT_FALSE(paste.items.empty());
    EXPECT_EQ(paste.items[0].kind, kit::MenuItem::Kind::Heading);
    EXPECT_EQ(paste.items[0].label, "Možnosti vložení:");
    EXPECT_FALSE(paste.items[0].selectable());
    Labels pasted;
    // Starts at 1 to step over the heading at 0, which is an item like the others.
    for (std::size_t i = 1; i < paste.items.size(); ++i) {
        EXPECT_EQ(paste.items[i].kind, kit::MenuItem::Kind::Entry) << paste.items[i].label;
        pasted.push_back(paste.items[i].label);
    }
    EXPECT_EQ(pasted, (Labels{"Zachovat zdrojové formátování", "Sloučit formátování", "Zachovat pouze text"}));
    EXPECT_TRUE(checked_labels(paste).empty());

    auto borders = menu_of([&](kit::PopupMenu& m) { cr::borders_menu(m, b); });
    // The exact count is asserted, not just expected, because fixed positions are read next.
    ASSERT_EQ(borders.items.size(), 8u);
    EXPECT_EQ(borders.items[3].label, "Bez ohraničení");
    for (const auto& item : borders.items)
        EXPECT_EQ(item.kind, kit::MenuItem::Kind::Entry);
    auto shading = menu_of([&](kit::PopupMenu& m) { cr::shading_menu(m, b); });
    // Positions 0 to 7 come before the separator at 8 and the removal at 9; the table test below
    // clicks positions 5 and 9 of this menu.
    ASSERT_EQ(shading.items.size(), 10u);
    EXPECT_EQ(shading.items[8].kind, kit::MenuItem::Kind::Separator);
    EXPECT_EQ(shading.items[9].label, "Bez barvy");
    auto removal = menu_of([&](kit::PopupMenu& m) { cr::table_menu(m, b); });
    ASSERT_EQ(removal.items.size(), 3u);
    EXPECT_EQ(removal.items[2].label, "Odstranit tabulku");

    // A choice runs on the body and hands it the focus.
    fonts("Aptos").items[4].handler(w->window(), t.app());
    sizes(11).items[6].handler(w->window(), t.app());
    spacings(0).items[2].handler(w->window(), t.app());
    redraw();
    EXPECT_EQ(format().font, "Georgia");
    EXPECT_FLOAT_EQ(format().size, 14);
    EXPECT_FLOAT_EQ(format().line_spacing, 1.5f);
    EXPECT_TRUE(body_focused());
    // The drop-downs show what the caret has.
    EXPECT_EQ(w->text("font-family-button"), "Georgia");
    EXPECT_EQ(w->text("font-size-button"), "14");
}

// One body serves the whole test and each step starts from the formatting the one before left, so
// the steps cannot be reordered freely.
TEST_F(ComposeRibbon, ButtonsLightFromTheFormattingAndFocusTheBody) {
    EXPECT_EQ(w->text("compose-tabs-tab-1"), "Zpráva");
    EXPECT_TRUE(w->find("compose-tabs-tab-5"));
    EXPECT_FALSE(w->find("compose-tabs-tab-6")); // no table tabs outside a table

    EXPECT_FALSE(lit("bold"));
    press("bold");
    EXPECT_TRUE(format().bold);
    EXPECT_TRUE(lit("bold"));
    EXPECT_TRUE(body_focused());
    // Typed while bold is on, so the next press has to turn bold off at a caret that stands right
    // after bold text.
    w->type_text("tučně");
    redraw();
    press("bold");
    EXPECT_FALSE(lit("bold"));

    // Colour and highlight set the usual one, or take a present one away.
    press("color");
    // Asserted because the next line reads through the optional.
    ASSERT_TRUE(format().color);
    EXPECT_EQ(format().color->hex(), "C00000");
    EXPECT_TRUE(lit("color"));
    press("color");
    EXPECT_FALSE(format().color);
    press("highlight");
    EXPECT_TRUE(format().highlight);
    EXPECT_TRUE(lit("highlight"));
    press("highlight");
    EXPECT_FALSE(format().highlight);

    press("bullets");
    EXPECT_TRUE(lit("bullets"));
    EXPECT_FALSE(lit("numbering"));
    press("outdent"); // at the first level the list ends
    EXPECT_EQ(format().list, 2);
    EXPECT_FALSE(lit("bullets"));

    press("align-center");
    EXPECT_TRUE(lit("align-center"));
    EXPECT_FALSE(lit("align-left"));

    // Styles, the quote and undo on the text format tab.
    tab(4);
    // A fresh look at the paragraph styles: lists and alignment were changed above, yet the style
    // is still the normal one.
    EXPECT_TRUE(lit("normal"));
    press("heading-2");
    EXPECT_TRUE(lit("heading-2"));
    EXPECT_FALSE(lit("normal"));
    EXPECT_FALSE(lit("heading-1"));
    press("heading-2"); // a lit heading turns the paragraph normal
    EXPECT_TRUE(lit("normal"));
    press("quote");
    // para_kind reads 3 inside a quote and 0 in a normal paragraph, and these two values tell the
    // steps below apart.
    EXPECT_EQ(format().para_kind, 3);
    EXPECT_TRUE(lit("quote"));
    press("quote");
    EXPECT_EQ(format().para_kind, 0);
    EXPECT_TRUE(lit("as-html"));
    EXPECT_TRUE(disabled("as-text"));
    EXPECT_FALSE(disabled("undo"));
    // The last edit took the quote away, so undoing it brings 3 back.
    press("undo");
    EXPECT_EQ(format().para_kind, 3);
    EXPECT_TRUE(body_focused());

    // The clipboard: the main part pastes, its arrow offers the options.
    t.platform().clipboard = gui::ClipboardItem{"vloženo", "", "", ""};
    tab(1);
    press("paste");
    EXPECT_NE(model().flat_text().find("vloženo"), std::string::npos);
    EXPECT_TRUE(body_focused());
    press("paste-split-more");
    // The heading takes number 0 in the drawn menu as well, so the three options are items 1 to 3.
    EXPECT_EQ(w->text("paste-split-menu-item-0"), "Možnosti vložení:");
    EXPECT_EQ(w->text("paste-split-menu-item-1"), "Zachovat zdrojové formátování");
    EXPECT_EQ(w->text("paste-split-menu-item-3"), "Zachovat pouze text");

    // Tab 0 shows the message groups with "Soubor" chosen.
    tab(0);
    EXPECT_TRUE(w->find("paste"));
    EXPECT_TRUE(w->find("check-names"));
    tab(5);
    EXPECT_TRUE(disabled("spelling"));
    EXPECT_TRUE(disabled("language"));
}

// Tests both sides of the limit: 1179 is compact, 1180 is not. The window itself stays 1280 wide,
// so the form follows the width given to the ribbon and nothing else.
TEST_F(ComposeRibbon, CompactBelow1180ShowsStackedButtonsAsIcons) {
    for (float width : {1179.f, 1180.f}) {
        set([&](Host& x) { x.width = width; });
        const bool compact = width < 1180;
        // In the compact form the button is still there but has no text, so its label reads as an
        // empty string.
        EXPECT_EQ(w->text("cut"), compact ? "" : "Vyjmout") << width;
        EXPECT_EQ(w->text("follow-up"), compact ? "" : "Zpráva k vyřízení") << width;
        EXPECT_EQ(w->text("bold"), "") << width; // command buttons never have labels
        EXPECT_EQ(w->text("address-book"), "Adresář") << width;
    }
    // Tab 7 exists just inside a table, so one is inserted before the ribbon is narrowed. Its
    // buttons keep their labels even at 900.
    insert_table(1, 1);
    set([](Host& x) { x.width = 900; });
    tab(7);
    EXPECT_EQ(w->text("col-left"), "Vložit vlevo");
}

// Follows three ways a button can act: through a callback to the window, on the body, and on the
// ribbon's own state.
TEST_F(ComposeRibbon, WindowButtonsSignatureAndBcc) {
    press("address-book");
    press("check-names");
    press("attach");
    tab(2);
    press("insert-attach");
    press("pictures"); // the window reads the picture file
    EXPECT_EQ(h().pictures, 1);
    EXPECT_EQ(h().address_book, 1);
    EXPECT_EQ(h().check_names, 1);
    // Two, because the attach buttons of the message tab and of the insert tab have different ids
    // but share one callback.
    EXPECT_EQ(h().attach, 2);

    // The signature buttons wait for the signature; a blank one counts.
    EXPECT_TRUE(disabled("insert-signature"));
    set([](Host& x) { x.signature = ""; });
    EXPECT_FALSE(disabled("insert-signature"));
    set([](Host& x) { x.signature = "<p>S pozdravem <b>Jana</b></p>"; });
    press("insert-signature");
    // Searched in the flat text, where the bold name follows the greeting without tags between
    // them, so this also shows that the signature went in as parsed HTML.
    EXPECT_NE(model().flat_text().find("S pozdravem Jana"), std::string::npos);
    EXPECT_TRUE(body_focused());

    // The link box opens with its own field focused.
    press("insert-link");
    EXPECT_TRUE(body().read(t.app()).link_editor);
    EXPECT_FALSE(body_focused());
    // Sent to the link box, which has the focus, so the steps after it start without the box in
    // the way.
    w->keystrokes("escape");
    redraw();

    tab(3);
    EXPECT_FALSE(lit("bcc"));
    press("bcc");
    EXPECT_TRUE(h().state.show_bcc);
    EXPECT_TRUE(lit("bcc"));
    press("bcc");
    EXPECT_FALSE(h().state.show_bcc);
    EXPECT_TRUE(disabled("from"));
    EXPECT_TRUE(disabled("read-receipt"));
}

TEST_F(ComposeRibbon, TablePickerHighlightsAndInserts) {
    tab(2);
    press("table");
    EXPECT_TRUE(h().state.picker_open);
    EXPECT_EQ(w->text("table-picker-caption"), "Vložit tabulku");
    // Counts the cells filled with the selection colour over the grid of 8 rows by 10 columns. It
    // reads each cell without checking that it was found, so the picker must be open and drawn
    // when this is called.
    auto lit_cells = [&] {
        int n = 0;
        for (int r = 1; r <= 8; ++r)
            for (int c = 1; c <= 10; ++c)
                n += w->find("table-cell-" + std::to_string(r * 16 + c))->style.background->color ==
                     kit::col(kit::colors(t.app()).selection);
        return n;
    };
    EXPECT_EQ(lit_cells(), 0);
    // Taken after the picker opened, since opening it goes through the state too and must not be
    // mixed with the moves.
    const int changes = h().changes;
    const auto cell = w->bounds("table-cell-52"); // row 3, column 4
    w->mouse_move(cell.center());
    redraw();
    w->mouse_move({cell.center().x + 2, cell.center().y + 2}); // within the same cell
    redraw();
    // Two moves but one change: entering the cell is reported, moving 2 pixels within it is not.
    // Otherwise each small pointer move would redraw the window.
    EXPECT_EQ(h().changes, changes + 1);
    // Cell 52 is 3 × 16 + 4, so the block from the corner to it is 3 × 4 = 12 cells. The caption
    // names columns first, hence "4 × 3".
    EXPECT_EQ(lit_cells(), 12);
    EXPECT_EQ(w->find("table-cell-52")->style.border_color, kit::col(kit::colors(t.app()).selection));
    EXPECT_EQ(w->text("table-picker-caption"), "Tabulka 4 × 3");
    w->mouse_move(w->bounds("table-cell-138").center()); // row 8, column 10
    redraw();
    EXPECT_EQ(lit_cells(), 80);
    EXPECT_EQ(w->text("table-picker-caption"), "Tabulka 10 × 8");

    // Closing forgets the highlighted cell; the next visit starts plain.
    w->keystrokes("escape");
    redraw();
    EXPECT_FALSE(h().state.picker_open);
    press("table");
    // Zero rows means that no cell is highlighted, and the caption goes back to its plain text.
    EXPECT_EQ(h().state.picker_rows, 0);
    EXPECT_EQ(w->text("table-picker-caption"), "Vložit tabulku");

    w->mouse_move(w->bounds("table-cell-35").center()); // row 2, column 3
    redraw();
    press("table-cell-35");
    EXPECT_FALSE(h().state.picker_open);
    EXPECT_FALSE(w->find("table-picker-popover"));
    EXPECT_TRUE(format().in_table);
    EXPECT_TRUE(body_focused());
    EXPECT_EQ(count_of(html(), "<tr"), 2u);
    // Cell 35 is 2 × 16 + 3: two rows of three cells, six in all.
    EXPECT_EQ(count_of(html(), "<td"), 6u);
    // In the table the strip has its two table tabs.
    EXPECT_EQ(w->text("compose-tabs-tab-6"), "Návrh tabulky");
    EXPECT_EQ(w->text("compose-tabs-tab-7"), "Rozložení");
}

// The caret stays in the table's first cell unless a step moves it, and that cell is what the
// shading, row and column buttons act on.
TEST_F(ComposeRibbon, TableTabsStyleLookAndRows) {
    insert_table(2, 2);
    tab(6);
    // Look options show the table's and flip it.
    const auto& c = kit::colors(t.app());
    // Pairs each option's id with the format flag it flips. The flag is read before the press, so
    // the check holds whether the new table starts with it on or off.
    for (auto [id, flag] : {std::pair{"look-header", &Format::header_row}, std::pair{"look-banded", &Format::banded_rows},
                            std::pair{"look-first", &Format::first_column}}) {
        const bool before = format().*flag;
        const std::string box = std::string(id) + "-box";
        EXPECT_EQ(w->find(box)->style.background->color == kit::col(c.primary.background), before) << id;
        press(id);
        EXPECT_EQ(format().*flag, !before) << id;
        EXPECT_EQ(w->find(box)->style.background->color == kit::col(c.primary.background), !before) << id;
    }
    EXPECT_TRUE(body_focused());

    // The gallery frames the current style in the selection colour; the
    // stripes are not framed (each has its own line under it).
    auto framed = [&] {
        std::vector<std::string> out;
        for (const auto& s : cr::table_styles())
            if (w->find(s.id)->style.border_color == kit::col(c.selection))
                out.push_back(s.id);
        return out;
    };
    for (const auto& s : cr::table_styles()) {
        const auto stripes = w->find(std::string(s.id) + "-stripes");
        ASSERT_TRUE(stripes) << s.id;
        EXPECT_EQ(stripes->style.border_widths.top, 0.f) << s.id;
        EXPECT_EQ(stripes->style.border_widths.left, 0.f) << s.id;
    }
    press("GridTable4AccentBlue");
    // The style is optional on two levels, and both must hold a value before it is read twice
    // through on the next line.
    ASSERT_TRUE(format().table_style && *format().table_style);
    EXPECT_EQ(**format().table_style, "GridTable4AccentBlue");
    EXPECT_EQ(framed(), Labels{"GridTable4AccentBlue"});

    // A table tab stays chosen while the caret is out of the table, and
    // comes back with it.
    on_body([](richtext::RichText& rt, richtext::RichText::Cx& cx) { rt.nav("caret.docEnd", false, cx); });
    // There is a place for the caret after the table, and the rest of this block depends on having
    // reached it.
    ASSERT_FALSE(format().in_table);
    EXPECT_FALSE(w->find("compose-tabs-tab-6"));
    EXPECT_FALSE(w->find("look-header"));
    EXPECT_TRUE(w->find("check-names")); // the message groups
    // The stored tab is left at 6 although the strip no longer has it; the ribbon shows the
    // message groups in the meantime. That is why the table tab returns without a click.
    EXPECT_EQ(h().state.tab, 6u);
    on_body([](richtext::RichText& rt, richtext::RichText::Cx& cx) { rt.nav("caret.docStart", false, cx); });
    ASSERT_TRUE(format().in_table);
    EXPECT_TRUE(w->find("look-header"));

    // Shading and borders from their menus.
    press("table-shading-button");
    EXPECT_EQ(w->text("table-shading-menu-item-9"), "Bez barvy");
    press("table-shading-menu-item-5"); // "Žlutá"
    // Lowered so the check does not depend on how the writer spells hex digits. The cast to
    // unsigned char is needed because std::tolower is undefined for negative values, which bytes
    // of non-ASCII text can be.
    std::string lower = html();
    for (char& ch : lower)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(lower.find("ffff00"), std::string::npos);
    press("table-shading-button");
    press("table-shading-menu-item-9");
    lower = html();
    for (char& ch : lower)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    // That cell alone was yellow, so once its shading is gone the colour appears nowhere in the
    // document.
    EXPECT_EQ(lower.find("ffff00"), std::string::npos);
    EXPECT_TRUE(body_focused());

    // Rows and columns.
    tab(7);
    press("row-below");
    // The 2 × 2 table grows to 3 rows, and with the new column to 3 × 3 = 9 cells.
    EXPECT_EQ(count_of(html(), "<tr"), 3u);
    press("col-right");
    EXPECT_EQ(count_of(html(), "<td"), 9u);
    press("cells-merge"); // one cell alone: the document refuses, nothing shows
    EXPECT_EQ(count_of(html(), "<td"), 9u);
    press("table-delete-button");
    EXPECT_EQ(w->text("table-delete-menu-item-2"), "Odstranit tabulku");
    press("table-delete-menu-item-0");
    // Entry 0 of the removal menu takes out the caret's row, leaving two of the three.
    EXPECT_EQ(count_of(html(), "<tr"), 2u);
    EXPECT_TRUE(body_focused());
}

// Starts each split from a table of one cell, so the counts asked for can be read straight from
// the result.
TEST_F(ComposeRibbon, SplitCellsDialogReadsItsCounts) {
    insert_table(1, 1);
    tab(7);
    // Rows first, then cells. The numbers are std::size_t, so the expected pairs must be of that
    // type to compare.
    auto cells = [&] { return std::pair(count_of(html(), "<tr"), count_of(html(), "<td")); };
    press("cells-split");
    ASSERT_EQ(kit::dialog_count(w->window(), t.app()), 1u);
    press("split-cancel");
    EXPECT_EQ(kit::dialog_count(w->window(), t.app()), 0u);
    // Cancelling leaves the single cell as it was.
    EXPECT_EQ(cells(), std::pair(std::size_t{1}, std::size_t{1}));

    // As it opens: two columns, one row.
    press("cells-split");
    press("split-ok");
    EXPECT_EQ(kit::dialog_count(w->window(), t.app()), 0u);
    EXPECT_EQ(cells(), std::pair(std::size_t{1}, std::size_t{2}));
    EXPECT_TRUE(body_focused());
    // Takes the split back, so the typed counts below also apply to one cell; the assertion after
    // it guards that start.
    on_body([](richtext::RichText& rt, richtext::RichText::Cx& cx) { rt.command(richtext_model::EditCommand::Kind::Undo, cx); });
    ASSERT_EQ(cells(), std::pair(std::size_t{1}, std::size_t{1}));

    // Typed counts, with space around and a plus sign.
    press("cells-split");
    // The field already holds a count, so its content is selected first and the typing replaces it
    // instead of adding to it.
    auto type_into = [&](const char* id, const char* text) {
        press(id);
        w->keystrokes("ctrl-a");
        w->type_text(text);
        redraw();
    };
    type_into("split-columns", " 3 ");
    type_into("split-rows", "+2");
    press("split-ok");
    // Three columns by two rows give 2 rows and 6 cells, so " 3 " and "+2" were read as 3 and 2.
    EXPECT_EQ(cells(), std::pair(std::size_t{2}, std::size_t{6}));
}

} // namespace compose_ribbon_test
