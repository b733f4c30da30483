#include "support.hpp"
#include "kit/input.hpp"

#include <gtest/gtest.h>

using namespace kit;
using support::Fixture;

namespace {

struct InputFixture : Fixture {
    gui::Entity<InputState> a, b;
    std::vector<InputEvent> events;
    std::vector<gui::Subscription> subs;
    gui::TestWindow w;

    explicit InputFixture(InputOptions options = {}, InputOptions second = {})
        : w(make(options, second)) {}

    gui::TestWindow make(InputOptions options, InputOptions second) {
        a = InputState::create(t.app(), options);
        b = InputState::create(t.app(), second);
        subs.push_back(t.app().subscribe<InputEvent>(
            a, [this](const InputEvent& e, gui::App&) { events.push_back(e); }));
        return open([this](gui::Window&, gui::App&) {
            return gui::AnyElement(gui::div()
                                      .flex_col()
                                      .gap(8)
                                      .w(gui::px(300))
                                      .child(input(a, "a"))
                                      .child(input(b, "b")));
        });
    }
    std::string value() { return a.read(t.app()).value(); }
    TextRange sel() { return a.read(t.app()).selected_range(); }
    template <class F> void update(F&& f) {
        (void)a.update(t.app(), [&](InputState& s, gui::Context<InputState>& cx) { f(s, cx); });
        t.run_until_parked();
    }
    int count(InputEvent::Kind k) {
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const InputEvent& e) { return e.kind == k; }));
    }
};

} // namespace

TEST(Input, TypingEditingAndEvents) {
    InputFixture f;
    EXPECT_TRUE(f.w.click("a"));
    EXPECT_EQ(f.count(InputEvent::Kind::Focus), 1);
    f.w.keystrokes("a h o j space");
    f.w.type_text("světe");
    EXPECT_EQ(f.value(), "ahoj světe");
    EXPECT_GE(f.count(InputEvent::Kind::Change), 2);

    f.w.keystrokes("backspace left left shift-left");
    EXPECT_EQ(f.value(), "ahoj svět");
    EXPECT_EQ(f.sel(), (TextRange{6, 7})); // "v", caret moved over the two-byte "ě"
    f.w.keystrokes("x");
    EXPECT_EQ(f.value(), "ahoj sxět");
    f.w.keystrokes("ctrl-left");
    EXPECT_EQ(f.sel(), (TextRange{5, 5}));
    f.w.keystrokes("home shift-end");
    EXPECT_EQ(f.sel(), (TextRange{0, f.value().size()}));

    f.w.keystrokes("enter ctrl-enter");
    ASSERT_EQ(f.count(InputEvent::Kind::PressEnter), 2);
    auto enters = f.events;
    enters.erase(
        std::remove_if(enters.begin(), enters.end(),
                       [](const InputEvent& e) { return e.kind != InputEvent::Kind::PressEnter; }),
        enters.end());
    EXPECT_FALSE(enters[0].secondary);
    EXPECT_TRUE(enters[1].secondary);
    EXPECT_EQ(f.value(), "ahoj sxět"); // Enter adds no line to a single-line input

    f.w.keystrokes("tab"); // on to the second input
    EXPECT_EQ(f.count(InputEvent::Kind::Blur), 1);
    f.w.keystrokes("z");
    EXPECT_EQ(f.b.read(f.t.app()).value(), "z");
}

TEST(Input, UndoRedoAndSetValue) {
    InputFixture f;
    f.w.click("a");
    f.w.keystrokes("a b c");         // one typing group
    f.w.keystrokes("ctrl-a delete"); // a deletion of its own
    EXPECT_EQ(f.value(), "");
    f.w.keystrokes("ctrl-z");
    EXPECT_EQ(f.value(), "abc");
    f.w.keystrokes("ctrl-z");
    EXPECT_EQ(f.value(), "");
    f.w.keystrokes("ctrl-shift-z");
    EXPECT_EQ(f.value(), "abc");
    f.w.keystrokes("ctrl-y");
    EXPECT_EQ(f.value(), "");
    f.w.keystrokes("q ctrl-z ctrl-y"); // a new edit after undo, then its own undo and redo
    EXPECT_EQ(f.value(), "q");

    int changes = f.count(InputEvent::Kind::Change);
    f.update([](InputState& s, gui::Context<InputState>& cx) { s.set_value("nový", cx); });
    EXPECT_EQ(f.count(InputEvent::Kind::Change), changes);
    f.w.keystrokes("ctrl-z"); // the history started again
    EXPECT_EQ(f.value(), "nový");
    EXPECT_EQ(f.sel(), (TextRange{5, 5}));
}

TEST(Input, ClipboardAndMaskedMode) {
    InputFixture f({}, InputOptions{false, true, false, "Heslo"});
    f.w.click("a");
    f.w.type_text("jedna dva");
    f.w.keystrokes("ctrl-left shift-end ctrl-x");
    EXPECT_EQ(f.value(), "jedna ");
    ASSERT_TRUE(f.t.platform().clipboard);
    EXPECT_EQ(f.t.platform().clipboard->text, "dva");
    f.w.keystrokes("home ctrl-v");
    EXPECT_EQ(f.value(), "dvajedna ");
    f.w.keystrokes("ctrl-a ctrl-c");
    EXPECT_EQ(f.t.platform().clipboard->text, "dvajedna ");

    // The masked input shows bullets and never gives its value away.
    f.w.click("b");
    f.w.type_text("tajné");
    EXPECT_EQ(f.b.read(f.t.app()).value(), "tajné");
    f.w.keystrokes("ctrl-a ctrl-c ctrl-x");
    EXPECT_EQ(f.t.platform().clipboard->text, "dvajedna ");
    EXPECT_EQ(f.b.read(f.t.app()).value(), "tajné");
    auto handler = f.w.window().input_handler();
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->text_for_range({0, 5}, f.w.window(), f.t.app()), "");
    bool bullets = false, secret = false;
    for (auto& p : f.w.window().scene().primitives)
        if (auto* t = std::get_if<gui::TextPrim>(&p.kind))
            if (t->line) {
                bullets |=
                    t->line->text == "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";
                secret |= t->line->text.find("tajn") != std::string::npos;
            }
    EXPECT_TRUE(bullets);
    EXPECT_FALSE(secret);
}

TEST(Input, InputMethodMarkedTextInUtf16) {
    InputFixture f;
    f.w.click("a");
    f.w.type_text("a😀b"); // the emoji is two UTF-16 units and four bytes
    auto h = f.w.window().input_handler();
    ASSERT_TRUE(h);
    auto& win = f.w.window();
    auto& app = f.t.app();
    auto sel = h->selected_text_range(win, app);
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->range, (gui::Utf16Range{4, 4}));
    EXPECT_EQ(h->text_for_range({1, 3}, win, app), "😀");

    app.begin_update();
    h->replace_and_mark_text_in_range(std::nullopt, "ni", gui::Utf16Range{2, 2}, win, app);
    app.end_update();
    f.t.run_until_parked();
    EXPECT_EQ(f.value(), "a😀bni");
    EXPECT_EQ(h->marked_text_range(win, app), (gui::Utf16Range{4, 6}));
    EXPECT_TRUE(h->bounds_for_range({4, 6}, win, app));

    // Committing replaces the marked text.
    app.begin_update();
    h->replace_text_in_range(std::nullopt, "你", win, app);
    app.end_update();
    f.t.run_until_parked();
    EXPECT_EQ(f.value(), "a😀b你");
    EXPECT_FALSE(h->marked_text_range(win, app));

    f.update([](InputState& s, gui::Context<InputState>& cx) { s.replace_utf16({1, 3}, "x", cx); });
    EXPECT_EQ(f.value(), "axb你");
}

TEST(Input, MultiLineLinesAndIndent) {
    InputFixture f(InputOptions{true, false, false, ""});
    f.w.click("a");
    f.w.keystrokes("a b enter c d shift-enter e");
    EXPECT_EQ(f.value(), "ab\ncd\ne");
    EXPECT_EQ(f.count(InputEvent::Kind::PressEnter), 0);
    f.w.keystrokes("up");
    EXPECT_EQ(f.sel(), (TextRange{4, 4})); // after "c", the caret keeps its column
    f.w.keystrokes("up end");
    EXPECT_EQ(f.sel(), (TextRange{2, 2}));
    f.w.keystrokes("shift-down ctrl-]");
    EXPECT_EQ(f.value(), "    ab\n    cd\ne");
    f.w.keystrokes("ctrl-[ ctrl-[");
    EXPECT_EQ(f.value(), "ab\ncd\ne");
    f.w.keystrokes("ctrl-enter");
    EXPECT_EQ(f.count(InputEvent::Kind::PressEnter), 1);
    EXPECT_GT(f.w.bounds("a").size.height, 3 * 16.f);
}

TEST(Input, CaretBlinksAndEachStepShowsIt) {
    InputFixture f;
    auto& app = f.t.app();
    EXPECT_TRUE(f.w.click("a"));
    EXPECT_TRUE(f.a.read(app).caret_visible(app));
    f.t.advance_clock(std::chrono::milliseconds(600));
    EXPECT_FALSE(f.a.read(app).caret_visible(app));
    f.w.keystrokes("x");
    EXPECT_TRUE(f.a.read(app).caret_visible(app));
    f.t.advance_clock(std::chrono::milliseconds(1100));
    EXPECT_TRUE(f.a.read(app).caret_visible(app));
}

// A window with a focused input and an animation that has ended (the
// sign-in window) comes to rest: the caret stops blinking, shown, and no
// frame is drawn until something changes; a step blinks it again.
TEST(Input, CaretLeftAloneStopsBlinkingAndTheWindowRests) {
    Fixture f;
    auto a = InputState::create(f.t.app(), {});
    auto w = f.open([a](gui::Window&, gui::App&) {
        return gui::AnyElement(
            gui::div()
                .flex_col()
                .w(gui::px(300))
                .child(gui::with_animation(
                    "fade", gui::Animation{std::chrono::milliseconds(300), false, {}},
                    [](float t) {
                        return gui::AnyElement(gui::div().h(gui::px(4)).w(gui::px(300 * t)));
                    }))
                .child(input(a, "a")));
    });
    auto& app = f.t.app();
    EXPECT_TRUE(w.click("a"));
    f.t.advance_clock(std::chrono::seconds(15));
    EXPECT_TRUE(a.read(app).caret_visible(app));
    const auto frames = w.window().frame_count();
    f.t.advance_clock(std::chrono::seconds(2));
    EXPECT_EQ(w.window().frame_count(), frames);
    EXPECT_FALSE(app.next_timer());

    w.keystrokes("x");
    f.t.advance_clock(std::chrono::milliseconds(600));
    EXPECT_FALSE(a.read(app).caret_visible(app));
    EXPECT_GT(w.window().frame_count(), frames + 1);
}

TEST(Input, MousePlacesAndDragsTheSelection) {
    InputFixture f;
    f.w.click("a");
    f.w.type_text("hello world");
    gui::Bounds b = f.w.bounds("a");
    f.w.click({b.left() + 9, b.center().y});
    EXPECT_EQ(f.sel(), (TextRange{0, 0}));
    f.w.click({b.right() - 4, b.center().y});
    EXPECT_EQ(f.sel(), (TextRange{11, 11}));
    f.w.drag({b.left() + 9, b.center().y}, {b.right() - 4, b.center().y});
    EXPECT_EQ(f.sel(), (TextRange{0, 11}));
    f.w.click({b.left() + 12, b.center().y}, gui::MouseButton::Left, {}, 2);
    EXPECT_EQ(f.a.read(f.t.app()).selected_text(), "hello");
}

TEST(Input, TokenChipsFollowEditsAndDropWhenChanged) {
    InputFixture f;
    f.w.click("a");
    f.w.type_text("jan, eva");
    f.update([](InputState& s, gui::Context<InputState>& cx) {
        s.insert_token({0, 3}, "Jan Novák", cx); // "Jan Novák, eva"
        s.insert_token({12, 15}, "Eva Malá", cx);
    });
    EXPECT_EQ(f.value(), "Jan Novák, Eva Malá");
    auto tokens = f.a.read(f.t.app()).tokens();
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[1].range, (TextRange{12, 21}));
    // The chips paint behind their text.
    int chips = 0;
    for (auto& p : f.w.window().scene().primitives)
        if (auto* t = std::get_if<gui::TextPrim>(&p.kind))
            if (t->line)
                for (auto& r : t->line->runs)
                    chips += r.background.has_value();
    EXPECT_EQ(chips, 2);

    // An edit before a token moves it; an edit inside drops it.
    f.w.keystrokes("home x");
    tokens = f.a.read(f.t.app()).tokens();
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].range, (TextRange{1, 11}));
    f.w.keystrokes("right y"); // "xJyan Novák": the first token's text changed
    tokens = f.a.read(f.t.app()).tokens();
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].text, "Eva Malá");
    EXPECT_EQ(tokens[0].range, (TextRange{14, 23}));
    f.w.keystrokes("end backspace");
    EXPECT_TRUE(f.a.read(f.t.app()).tokens().empty());
    f.w.keystrokes("ctrl-z"); // undo brings the chip back with its text
    EXPECT_EQ(f.a.read(f.t.app()).tokens().size(), 1u);
}

TEST(Input, ARendererDrawsEachChipWhereItsTextStands) {
    InputFixture f;
    std::vector<std::tuple<std::string, float, bool>> drawn;
    f.update([&](InputState& s, gui::Context<InputState>& cx) {
        s.set_chip_renderer([&drawn](const ChipContext& chip, gui::Window&, gui::App&) {
            drawn.emplace_back(chip.token.id, chip.max_width, chip.highlighted);
            return gui::AnyElement(gui::div().id("chip-" + chip.token.id).size_full().child(gui::text(chip.token.label)));
        });
        // A value set with its chips: the one whose text is not there goes.
        s.set_content("Eva, x@y.cz", {{{0, 3}, "Eva", "eva@x.cz", "Eva"}, {{5, 8}, "Jan", "jan@x.cz", "Jan"}}, cx);
    });
    drawn.clear();
    f.w.window().refresh();
    f.w.draw();
    ASSERT_EQ(f.a.read(f.t.app()).tokens().size(), 1u);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(std::get<0>(drawn[0]), "eva@x.cz");
    EXPECT_FALSE(std::get<2>(drawn[0]));
    const gui::Bounds chip = f.w.bounds("chip-eva@x.cz");
    EXPECT_NEAR(chip.size.width, std::get<1>(drawn[0]), 0.5f);
    EXPECT_GT(chip.size.width, 0.f);
    // Its text is kept for the caret but not painted under the chip.
    for (auto& p : f.w.window().scene().primitives) {
        auto* t = std::get_if<gui::TextPrim>(&p.kind);
        if (t && t->line && t->line->text.starts_with("Eva,")) {
            EXPECT_EQ(t->line->runs.front().color.a, 0.f);
        }
    }
    // A selection reaching into the chip lights it.
    drawn.clear();
    f.update([](InputState& s, gui::Context<InputState>& cx) { s.select({2, 6}, false, cx); });
    f.w.draw();
    ASSERT_FALSE(drawn.empty());
    EXPECT_TRUE(std::get<2>(drawn.back()));
    // Its undo history starts with the value.
    f.update([](InputState& s, gui::Context<InputState>& cx) { EXPECT_FALSE(s.undo(cx)); });
}

namespace {

// The text lines painted inside `area`, top to bottom, with where they start.
struct PaintedLine {
    std::string text;
    gui::Point origin;
    float width;
};
std::vector<PaintedLine> painted_lines(gui::Window& w, gui::Bounds area) {
    std::vector<PaintedLine> out;
    for (auto& p : w.scene().primitives)
        if (auto* t = std::get_if<gui::TextPrim>(&p.kind))
            if (t->line && area.contains(p.mask.origin))
                out.push_back({t->line->text, t->origin, t->line->width});
    return out;
}

std::string joined(const std::vector<PaintedLine>& lines) {
    std::string s;
    for (auto& l : lines)
        s += l.text;
    return s;
}

} // namespace

// A long line wraps at the input's width; Up and Down move by the rows shown
// and a press on a row lands in it.
TEST(Input, MultiLineWrapsAndMovesByRows) {
    InputFixture f(InputOptions{true, false, false, ""});
    f.w.click("a");
    const std::string text = "alfa beta gama delta epsilon zeta eta theta iota kappa lambda my ny "
                             "ksi omikron pi rho sigma tau ypsilon";
    f.w.type_text(text);
    gui::Bounds box = f.w.bounds("a");
    auto rows = painted_lines(f.w.window(), box);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(joined(rows), text); // nothing lost or doubled at the breaks
    for (auto& r : rows) {
        EXPECT_LE(r.origin.x + r.width, box.right()) << r.text;
        EXPECT_NE(r.text.front(), ' ') << "a row starts with the space it broke at";
    }
    EXPECT_GE(box.size.height, float(rows.size()) * 16.f);

    // From the end, Up walks the rows one by one up to the first, then to the start.
    std::vector<std::size_t> row_start;
    for (std::size_t i = 0, at = 0; i < rows.size(); at += rows[i].text.size(), ++i)
        row_start.push_back(at);
    auto row_of = [&](std::size_t caret) {
        std::size_t r = 0;
        while (r + 1 < row_start.size() && caret >= row_start[r + 1])
            ++r;
        return r;
    };
    EXPECT_EQ(f.sel().end, text.size());
    for (std::size_t r = rows.size() - 1; r-- > 0;) {
        f.w.keystrokes("up");
        EXPECT_EQ(row_of(f.sel().end), r);
    }
    f.w.keystrokes("up");
    EXPECT_EQ(f.sel(), (TextRange{0, 0}));
    f.w.keystrokes("down shift-down");
    EXPECT_EQ(row_of(f.sel().start), 1u);
    EXPECT_EQ(row_of(f.sel().end), 2u);

    // A press on the second row, left of its first word, puts the caret at that row's start.
    f.w.click({rows[1].origin.x + 1, rows[1].origin.y + 4});
    EXPECT_EQ(f.sel(), (TextRange{row_start[1], row_start[1]}));

    // End and Home stop at the edges of the shown row: before the space the
    // row broke at, and back at the row's start.
    ASSERT_EQ(rows[1].text.back(), ' ');
    const std::size_t row_end = row_start[1] + rows[1].text.size() - 1;
    f.w.keystrokes("end");
    EXPECT_EQ(f.sel(), (TextRange{row_end, row_end}));
    f.w.keystrokes("home");
    EXPECT_EQ(f.sel(), (TextRange{row_start[1], row_start[1]}));
}

// The caret is kept in view: a multi-line input limited to three lines
// scrolls by rows, a single-line one sideways, and presses land on the text
// where it is shown.
TEST(Input, ScrollsToKeepTheCaretInView) {
    InputOptions three{true, false, false, ""};
    three.max_lines = 3;
    InputFixture f(three);
    auto& win = f.w.window();
    f.w.click("a");
    f.w.type_text("1\n2\n3\n4\n5\n6");
    gui::Bounds box = f.w.bounds("a");
    auto shown = [&](std::string_view id) {
        std::string s;
        gui::Bounds b = f.w.bounds(id);
        for (auto& l : painted_lines(win, b))
            if (l.origin.y >= b.top() && l.origin.y < b.bottom() - 8)
                s += l.text;
        return s;
    };
    EXPECT_LT(box.size.height, 5 * 16.f); // three lines and the padding
    EXPECT_EQ(shown("a"), "456");
    f.w.keystrokes("up up up");
    EXPECT_EQ(shown("a"), "345"); // just far enough for the caret's row
    f.w.keystrokes("up up");
    EXPECT_EQ(shown("a"), "123");
    f.w.keystrokes("down down down down");
    EXPECT_EQ(shown("a"), "345");

    // One line wider than the field: the end shows while the caret is there.
    f.w.click("b");
    std::string wide;
    for (int i = 0; i < 12; ++i)
        wide += "slovo" + std::to_string(i) + " ";
    f.w.type_text(wide + "konec");
    gui::Bounds bb = f.w.bounds("b");
    auto line = painted_lines(win, bb);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_LT(line[0].origin.x, bb.left()); // the start went out at the left
    EXPECT_NEAR(line[0].origin.x + line[0].width, bb.right() - 8, 12);
    auto& b = f.b;
    f.w.click({bb.right() - 12, bb.center().y}); // on the last letters, where they are shown
    EXPECT_GE(b.read(f.t.app()).selected_range().end, wide.size() + 3);
    f.w.keystrokes("home");
    line = painted_lines(win, bb);
    EXPECT_GE(line[0].origin.x, bb.left());
    f.w.click({bb.left() + 10, bb.center().y});
    EXPECT_EQ(b.read(f.t.app()).selected_range(), (TextRange{0, 0}));
}

// Keys come faster than frames when the machine is busy: what is typed right
// after Tab, before the next frame is drawn, goes to the field Tab moved to.
TEST(Input, TypingRightAfterTabBeforeAFrameGoesToTheNextField) {
    InputFixture f;
    ASSERT_TRUE(f.w.click("a"));
    f.w.type_text("jana");
    auto tab = gui::parse_keystrokes("tab");
    ASSERT_TRUE(tab);
    gui::Window& window = f.w.window();
    window.dispatch_key_down({(*tab)[0], false});
    auto input = window.input_handler();
    ASSERT_TRUE(input);
    f.t.app().begin_update();
    input->replace_text_in_range(std::nullopt, "heslo", window, f.t.app());
    f.t.app().end_update();
    f.t.run_until_parked();
    EXPECT_EQ(f.value(), "jana");
    EXPECT_EQ(f.b.read(f.t.app()).value(), "heslo");
}
