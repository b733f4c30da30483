// Keystrokes, key bindings with contexts, action dispatch along the focus
// path, focus order and text input.
#include "gui/headless.hpp"

#include "gui_testing/text_sink.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

using namespace gui;

namespace {

// The second argument is the name an action is looked up by, as in reg.build("sevo::Send"), and
// what name() returns. The third is its documentation, which ActionRegistry::doc gives back for
// Send.
UI_ACTION(Send, "sevo::Send", "Sends the message");
UI_ACTION(Left, "richtext::Left", nullptr);
UI_ACTION(NextField, "field::NextField", nullptr);
UI_ACTION(Save, "test::Save", nullptr);

using Sink = ui_test::TextSink;

// Two nested key contexts with a focusable field inside, and a second field.
struct Form {
    // Held in the view, so each render tracks the same three handles and the focus survives a
    // redraw.
    FocusHandle outer_focus, field_focus, other_focus;
    // Not owned and without a default. The handlers write through it unchecked, so whoever builds
    // a Form must pass a vector that outlives the events sent to its window.
    std::vector<std::string> *log;
    // Shared, so a test can keep its own pointer to the sink after the form has gone into the
    // window, and read there what was typed.
    std::shared_ptr<Sink> sink = std::make_shared<Sink>();
    bool let_send_through = false;
    std::vector<std::string> *observed = nullptr; // keystrokes and modifiers seen window-wide

    // The handlers capture copies of the members, not `this`. A changed flag or pointer therefore
    // takes effect only in the handlers that the next render builds.
    Div render(Window &, Context<Form> &) {
        auto log_to = log;
        auto seen = observed;
        bool through = let_send_through;
        // The canvas inside the editor hands this sink to handle_input together with the field's
        // focus handle. That ties typed text to the editor's focus: with the focus elsewhere, the
        // sink receives nothing.
        auto sink_ptr = sink;
        FocusHandle field = field_focus;
        return div()
            .id("form")
            .size_full()
            .flex_col()
            .key_context("Form")
            .track_focus(outer_focus)
            .on_keystroke_observed([seen](const KeystrokeObservedEvent &e, Window &, App &) {
                // Stays null in forms that don't observe. `handled` is true for a key taken as
                // text as well as for one taken by a binding, so "x" typed into the editor is
                // logged as "x taken".
                if (seen)
                    seen->push_back(e.keystroke.text() + (e.handled ? " taken" : " free"));
            })
            .on_modifiers_changed([seen](const ModifiersChangedEvent &e, Window &, App &) {
                // Only Control is looked at; a change that leaves it up is logged as "none held"
                // whatever else is down.
                if (seen)
                    seen->push_back(e.modifiers.control ? "ctrl held" : "none held");
            })
            .on_action<Send>(
                [log_to](const Send &, Window &, App &) { log_to->push_back("form Send"); })
            .capture_action<Send>([log_to](const Action &, DispatchPhase p, Window &, App &) {
                if (p == DispatchPhase::Capture)
                    log_to->push_back("form capture");
            })
            .child(
                div()
                    .id("editor")
                    .key_context("RichText RichTextParagraph")
                    .track_focus(field_focus)
                    .h(30)
                    .on_action<Send>([log_to, through](const Send &, Window &w, App &) {
                        // An action stops at the handler that takes it. Without the call to
                        // propagate below, the form's own Send handler never runs and "form Send"
                        // is missing from the log.
                        log_to->push_back("editor Send");
                        if (through)
                            w.propagate();
                    })
                    .on_action<Left>([log_to](const Left &, Window &, App &) {
                        log_to->push_back("editor Left");
                    })
                    .child(canvas([](Bounds, Window &, App &) { return std::shared_ptr<void>(); },
                                  [field, sink_ptr](Bounds, std::shared_ptr<void>, Window &w,
                                                    App &) { w.handle_input(field, sink_ptr); })))
            .child(div().id("other").h(30).track_focus(other_focus));
    }
};

} // namespace

// Each row is parsed and written back in canonical form, where both "cmd" and "secondary" become
// "ctrl". The character a key types is there only when no command modifier is held: shift-a types
// "A", ctrl-k nothing.
TEST(Keystrokes, ParseTable) {
    struct Case {
        const char *text;
        bool ok;
        const char *canonical;
        const char *key_char;
    };
    // In "ctrl--" the first hyphen separates and the second is the key. The byte rows are split
    // into two literals because a, b and c are hex digits and would otherwise be read as part of
    // the \x escape.
    for (auto c : std::vector<Case>{{"ctrl-shift-left", true, "ctrl-shift-left", ""},
                                    {"cmd-enter", true, "ctrl-enter", ""},
                                    {"secondary-k", true, "ctrl-k", ""},
                                    {"alt-f4", true, "alt-f4", ""},
                                    {"shift-a", true, "shift-a", "A"},
                                    {"space", true, "space", " "},
                                    {"ctrl--", true, "ctrl--", ""},
                                    {"é", true, "é", "é"},
                                    // A stray byte does not start a character of four.
                                    {"\x80" "abc", false, "", ""},
                                    {"\xF8" "abc", false, "", ""},
                                    {"hyper-a", false, "", ""},
                                    {"ctrl-nonsense", false, "", ""},
                                    {"", false, "", ""}}) {
        auto k = parse_keystroke(c.text);
        // Has to be an ASSERT: the lines after it dereference k, which holds a keystroke only when
        // parsing succeeded.
        ASSERT_EQ(k.ok(), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(k->text(), c.canonical) << c.text;
        EXPECT_EQ(k->key_char, c.key_char) << c.text;
    }
    // Two spaces between the strokes still count as one separator, so the chord has two keystrokes
    // and no empty one.
    auto chord = parse_keystrokes("ctrl-k  ctrl-s");
    ASSERT_TRUE(chord.ok());
    EXPECT_EQ(chord->size(), 2u);
}

// For a key that isn't a letter, Shift is dropped once it has served to type the character:
// Ctrl+Shift with "*" becomes "ctrl-*", and the unshifted "8" is kept as an alternate. Letters
// keep Shift, as does a named key such as Tab.
TEST(Keystrokes, ShiftThatTypesANonLetterIsNoModifier) {
    // The fields are positional: the first is Control and the third is Shift.
    const Modifiers ctrl_shift{true, false, true}, shift{false, false, true};
    struct Case {
        Modifiers held;
        const char *key;
        bool letter;
        const char *unshifted;
        const char *text;      // the keystroke as typed
        const char *alternate; // what it is tried as next ("" = nothing)
    } cases[] = {
        {ctrl_shift, "*", false, "8", "ctrl-*", "8"},
        {ctrl_shift, "E", true, "e", "ctrl-shift-e", ""},
        {shift, "tab", false, "", "shift-tab", ""},
        {shift, "!", false, "", "!", ""},
        {ctrl_shift, "1", false, "+", "ctrl-1", "+"},
    };
    for (const Case &c : cases) {
        TEST_ROW(cases, c);
        Keystroke k = layout_keystroke(c.held, c.key, c.letter, c.unshifted);
        EXPECT_EQ(k.text(), c.text) << c.key;
        EXPECT_EQ(k.unshifted_key, c.alternate) << c.key;
    }

    // As typed first; Shift with the unshifted key only when that finds nothing.
    Keymap map;
    // Ctrl+Shift+8 on a layout that types "*" there fits two of these bindings, "ctrl-*" and
    // "ctrl-shift-8". Binding both to different actions shows which is tried first.
    map.add({KeyBinding::make<Send>("ctrl-shift-."), KeyBinding::make<Save>("ctrl-shift-8"),
             KeyBinding::make<Left>("ctrl-*")});
    // Matches a single keystroke with no contexts. An empty string stands for no match, since the
    // action pointer is then null.
    auto name = [&](Keystroke k) {
        auto m = map.match({std::move(k)}, {});
        return m.action ? std::string(m.action->name()) : std::string();
    };
    // "ctrl->" is bound to nothing, so the alternate "." is tried with Shift and finds
    // "ctrl-shift-.".
    EXPECT_EQ(name(layout_keystroke(ctrl_shift, ">", false, ".")), "sevo::Send");
    // "ctrl-*" matches as typed, so the Save binding on "ctrl-shift-8" is never reached.
    EXPECT_EQ(name(layout_keystroke(ctrl_shift, "*", false, "8")), "richtext::Left");
    // Shift isn't held here, so the keystroke is plain "ctrl-8" and must not find the binding on
    // "ctrl-shift-8".
    EXPECT_EQ(name(layout_keystroke({true}, "8", false, "8")), "");
}

// EXPECT_DEATH runs the statement in a child process and matches the message against what that
// child writes to stderr, so the abort doesn't end the test run.
TEST(Keystrokes, BadBindingStopsTheProcess) {
    EXPECT_DEATH(KeyBinding::make<Send>("ctrl-bogus-x"), "invalid key binding");
}

TEST(Actions, RegisteredByNameAndEqualByType) {
    ActionRegistry reg;
    reg.add<Send>();
    reg.add<Left>();
    auto built = reg.build("sevo::Send");
    ASSERT_TRUE(built.ok());
    // Send and Left carry no data, so equality comes down to the type.
    EXPECT_TRUE((*built)->equals(Send{}));
    EXPECT_FALSE((*built)->equals(Left{}));
    EXPECT_EQ((*built)->name(), "sevo::Send");
    EXPECT_EQ(reg.doc("sevo::Send"), std::optional<std::string>("Sends the message"));
    EXPECT_FALSE(reg.build("sevo::Nope").ok());
}

// A context stack lists one set of names per level, outermost first, and a binding with a context
// applies when some level carries that name. The deepest such level wins: Enter is Left in the
// editor, where both Form and RichText match, and Send in the form alone.
TEST(Keymap, ClosestContextWinsAndGlobalBindingsApplyEverywhere) {
    Keymap km;
    km.add({KeyBinding::make<Save>("ctrl-s"), KeyBinding::make<Send>("enter", "Form"),
            KeyBinding::make<Left>("enter", "RichText"),
            KeyBinding::make<NextField>("ctrl-k ctrl-n")});
    auto ks = [](const char *t) { return *parse_keystrokes(t); };
    // The last level holds two names because the editor's key_context string names two, separated
    // by a space. The empty first level stands for an element without a context.
    std::vector<std::vector<std::string>> in_editor{
        {}, {"Form"}, {"RichText", "RichTextParagraph"}};
    std::vector<std::vector<std::string>> in_form{{}, {"Form"}};
    EXPECT_TRUE(km.match(ks("enter"), in_editor).action->equals(Left{}));
    EXPECT_TRUE(km.match(ks("enter"), in_form).action->equals(Send{}));
    // Both bindings of Enter ask for a context, so a stack with no names matches neither.
    EXPECT_EQ(km.match(ks("enter"), {{}}).action, nullptr);
    EXPECT_TRUE(km.match(ks("ctrl-s"), in_editor).action->equals(Save{}));
    // The first stroke of a chord gives no action but reports `pending`, which tells the caller to
    // wait for the next stroke and match both together.
    auto first = km.match(ks("ctrl-k"), in_form);
    EXPECT_TRUE(first.pending);
    EXPECT_EQ(first.action, nullptr);
    EXPECT_TRUE(km.match(ks("ctrl-k ctrl-n"), in_form).action->equals(NextField{}));
    EXPECT_EQ(km.keystrokes_for(Send{}).front().text(), "enter");
    // Where the focus is, no key that a binding there takes for another
    // action: in the editor Enter is Left's.
    EXPECT_EQ(km.keystrokes_for(Send{}, in_form).front().text(), "enter");
    // Enter is Send's only key, and in the editor the deeper RichText binding gives it to Left, so
    // there is no key left to show for Send.
    EXPECT_TRUE(km.keystrokes_for(Send{}, in_editor).empty());
    // Send's binding doesn't apply in this stack either, but nothing else takes Enter here, so the
    // key is still reported.
    EXPECT_EQ(km.keystrokes_for(Send{}, {{}}).front().text(), "enter");
    EXPECT_EQ(km.keystrokes_for(Save{}, in_editor).front().text(), "ctrl-s");
}

TEST(Dispatch, CaptureThenBubbleAlongTheFocusPath) {
    TestApp t;
    std::vector<std::string> log;
    t.app().bind_keys(
        {KeyBinding::make<Send>("cmd-enter"), KeyBinding::make<Left>("left", "RichText")});
    // The three empty braces create fresh focus handles for outer, field and other, in member
    // order; the log pointer comes fourth. Reordering the members of Form breaks this.
    auto w = t.open_window<Form>({300, 200}, [&](Window &, Context<Form> &) {
        return Form{{}, {}, {}, &log};
    });
    w.click("editor"); // focuses the editor
    w.keystrokes("cmd-enter");
    // The form's capture handler runs first, on the way down to the focus. The editor then takes
    // the action without propagating it, so "form Send" must not appear.
    EXPECT_EQ(log, (std::vector<std::string>{"form capture", "editor Send"}));

    log.clear();
    w.keystrokes("left");
    EXPECT_EQ(log, (std::vector<std::string>{"editor Left"}));

    // Outside the editor the RichText binding does not apply.
    log.clear();
    // The focused element is now a sibling of the editor, so its path holds the Form context but
    // not RichText.
    w.click("other");
    w.keystrokes("left");
    EXPECT_TRUE(log.empty());
}

TEST(Dispatch, HandlerLetsTheActionPropagateAndGlobalHandlersCatchTheRest) {
    TestApp t;
    std::vector<std::string> log;
    int global = 0;
    t.app().on_action<Save>([&](const Save &, App &) { ++global; });
    auto w = t.open_window<Form>({300, 200}, [&](Window &, Context<Form> &) {
        Form f{{}, {}, {}, &log};
        f.let_send_through = true;
        return f;
    });
    w.click("editor");
    // dispatch returns whether some handler took the action. Here the editor passes it on and the
    // form's handler ends it.
    EXPECT_TRUE(w.dispatch(Send{}));
    EXPECT_EQ(log, (std::vector<std::string>{"form capture", "editor Send", "form Send"}));
    // No element handles Save, so it falls through to the handler registered on the app, which
    // counts as taken too.
    EXPECT_TRUE(w.dispatch(Save{}));
    EXPECT_EQ(global, 1);
    EXPECT_FALSE(w.dispatch(NextField{}));
}

TEST(Focus, TabOrderAndFocusQueries) {
    TestApp t;
    std::vector<std::string> log;
    auto w = t.open_window<Form>({300, 200}, [&](Window &, Context<Form> &) {
        return Form{{}, {}, {}, &log};
    });
    // Each step lets the app settle before reading the focus. The fourth step coming back to
    // `first` shows that the tree has three stops, and stepping back from there wraps to the last.
    Window &win = w.window();
    // Focus order follows the tree: form, editor, other, then round again.
    win.focus_next();
    t.run_until_parked();
    auto first = win.focused();
    win.focus_next();
    t.run_until_parked();
    auto second = win.focused();
    win.focus_next();
    t.run_until_parked();
    auto third = win.focused();
    win.focus_next();
    t.run_until_parked();
    EXPECT_EQ(win.focused(), first);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    win.focus_prev();
    t.run_until_parked();
    EXPECT_EQ(win.focused(), third);
    win.blur();
    EXPECT_FALSE(win.focused());
}

namespace {
// A field outside a scope that holds two fields and a nested one.
struct Scoped {
    // Copies of a handle stand for the same focus target. The test relies on this: it keeps one
    // Scoped for itself and gives the window a copy.
    FocusHandle outside, scope, first, nested, last;
    Div render(Window &, Context<Scoped> &) {
        return div()
            .size_full()
            .flex_col()
            .child(div().h(20).track_focus(outside))
            .child(div()
                       .flex_col()
                       .track_focus(scope)
                       .child(div().h(20).track_focus(first))
                       .child(div().child(div().h(20).track_focus(nested)))
                       .child(div().h(20).track_focus(last)));
    }
};
} // namespace

TEST(Focus, TabOrderKeptInsideAScope) {
    TestApp t;
    Scoped handles;
    // Set before the view is copied from `handles`. The scope tracks a handle too and would
    // otherwise be a stop of its own, ahead of `first`.
    handles.scope.tab_stop(false);
    Scoped *v = &handles;
    auto w = t.open_window<Scoped>({300, 200}, [&](Window &, Context<Scoped> &) { return handles; });
    Window &win = w.window();
    // From outside the scope, Tab enters at its first stop and Shift-Tab at its last.
    v->outside.focus(win);
    win.focus_next_in(v->scope);
    EXPECT_TRUE(win.is_focused(v->first));
    v->outside.focus(win);
    win.focus_prev_in(v->scope);
    EXPECT_TRUE(win.is_focused(v->last));
    // Inside, both directions wrap around without leaving it.
    std::vector<uint64_t> forward;
    // The focus starts on `last`, left there by the step above, so the first move already wraps:
    // first, nested, last, then first again. `nested` sits one div deeper and still takes its
    // place in tree order.
    for (int i = 0; i < 4; ++i) {
        win.focus_next_in(v->scope);
        t.run_until_parked();
        forward.push_back(*win.focused());
    }
    EXPECT_EQ(forward,
              (std::vector<uint64_t>{v->first.id(), v->nested.id(), v->last.id(), v->first.id()}));
    win.focus_prev_in(v->scope);
    EXPECT_TRUE(win.is_focused(v->last));

    ASSERT_TRUE(win.focused_handle());
    EXPECT_EQ(*win.focused_handle(), v->last);
    // A handle counts as drawn when an element of the window tracks it; a new one that no element
    // tracks does not.
    EXPECT_TRUE(win.drew_focusable(v->nested));
    EXPECT_FALSE(win.drew_focusable(FocusHandle()));
    win.blur();
    EXPECT_FALSE(win.focused_handle());
}

TEST(TextInput, TypedTextAndMarkedTextReachTheFocusedHandler) {
    TestApp t;
    std::vector<std::string> log;
    std::shared_ptr<Sink> sink;
    auto w = t.open_window<Form>({300, 200}, [&](Window &, Context<Form> &) {
        Form f{{}, {}, {}, &log};
        // Taken before the form is returned to the window, as the test has no other way to its
        // sink.
        sink = f.sink;
        return f;
    });
    w.keystrokes("a");
    w.compose("u");
    EXPECT_EQ(sink->text, ""); // nothing focused: no input handler
    w.click("editor");
    // The keystrokes arrive as the characters they type, "a", "B" and a space, and type_text adds
    // a whole string after them.
    w.keystrokes("a shift-b space");
    w.type_text("čaj");
    EXPECT_EQ(sink->text, "aB čaj");

    // An input method composes, then commits.
    auto input = w.window().input_handler();
    ASSERT_TRUE(input);
    input->replace_and_mark_text_in_range(std::nullopt, "ka", std::nullopt, w.window(), t.app());
    EXPECT_EQ(sink->text, "aB čajka");
    // Ranges count UTF-16 units, not bytes: "aB čaj" is six units, although "č" takes two bytes in
    // UTF-8, so the marked "ka" covers 6 to 8.
    EXPECT_EQ(sink->marked, (Utf16Range{6, 8}));
    // With no range given, the text replaces what is marked, and the mark goes with it. The emoji
    // is a surrogate pair, two units, so it fills 6 to 8 again.
    input->replace_text_in_range(std::nullopt, "😀", w.window(), t.app());
    EXPECT_EQ(sink->text, "aB čaj😀");
    EXPECT_FALSE(sink->marked);
    EXPECT_EQ(input->text_for_range({6, 8}, w.window(), t.app()), std::optional<std::string>("😀"));

    // The same steps as the system's input method takes them.
    w.compose("u");
    // Each compose replaces the previous marked text instead of adding to it: "ue9" takes the
    // place of "u" and, starting after eight units, covers 8 to 11.
    w.compose("ue9");
    EXPECT_EQ(sink->text, "aB čaj😀ue9");
    EXPECT_EQ(sink->marked, (Utf16Range{8, 11}));
    w.commit_composition("é");
    EXPECT_EQ(sink->text, "aB čaj😀é");
    EXPECT_FALSE(sink->marked);
    // A composition given up leaves no trace.
    w.compose("😀");
    // The committed "é" is one unit, so the text is nine units long and the two-unit emoji marks 9
    // to 11.
    EXPECT_EQ(sink->marked, (Utf16Range{9, 11}));
    w.end_composition();
    EXPECT_EQ(sink->text, "aB čaj😀é");
    EXPECT_FALSE(sink->marked);
}

namespace {

// The form with what it observes window-wide written to `seen`.
TestWindow observing_form(TestApp &t, std::vector<std::string> &log,
                          std::vector<std::string> &seen) {
    return t.open_window<Form>({300, 200}, [&](Window &, Context<Form> &) {
        Form f{{}, {}, {}, &log};
        f.observed = &seen;
        return f;
    });
}

} // namespace

// A gesture of modifiers alone must learn of every key between its press and
// release, including those a binding takes before any key listener runs.
TEST(Keystrokes, EveryKeyIsObservedAfterDispatchBoundOnesIncluded) {
    TestApp t;
    std::vector<std::string> log, seen;
    t.app().bind_keys({KeyBinding::make<Send>("ctrl-c")});
    auto w = observing_form(t, log, seen);
    w.click("editor");
    // The bare modifier press and release are sent separately around the key, so that the log
    // shows the bound key falling between them.
    w.modifiers({.control = true});
    w.keystrokes("ctrl-c");
    w.modifiers({});
    w.keystrokes("escape x");
    EXPECT_EQ(log, (std::vector<std::string>{"form capture", "editor Send"}));
    // Escape has neither a binding nor text to type, so it is free. "x" is taken by the sink as
    // text, which is why it leaves no entry in the action log.
    EXPECT_EQ(seen, (std::vector<std::string>{"ctrl held", "ctrl-c taken", "none held",
                                              "escape free", "x taken"}));
}

TEST(Keystrokes, AKeyThatClosesItsWindowIsStillObserved) {
    TestApp t;
    std::vector<std::string> log, seen;
    t.app().bind_keys({KeyBinding::make<Save>("ctrl-w")});
    auto w = observing_form(t, log, seen);
    // The id is copied out first: the handler closes the window by it, and the last check looks
    // the window up after it is gone.
    WindowId id = w.id();
    t.app().on_action<Save>([id](const Save &, App &app) { app.close_window(id); });
    // Sent straight to the window, without the test helper's keystrokes call. The result is true
    // because the Save handler took the key, even though that handler closes the window during the
    // dispatch.
    EXPECT_TRUE(w.window().dispatch_key_down({*parse_keystroke("ctrl-w"), false}));
    EXPECT_EQ(seen, (std::vector<std::string>{"ctrl-w taken"}));
    t.run_until_parked();
    EXPECT_FALSE(t.app().window(id));
}
