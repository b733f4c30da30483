// The editor's view: the interactive container with its key, mouse and
// modifier listeners, the context menu, the link editor and the paste options.
#include <algorithm>

#include "kit/controls.hpp"
#include "kit/input.hpp"
#include "kit/menu.hpp"
#include "richtext/editor.hpp"
#include "richtext/element.hpp"
#include "richtext/keys.hpp"
#include "scribola_engine/session.hpp"
#include "gui/window.hpp"

namespace richtext {

namespace {

using Weak = gui::WeakEntity<RichText>;

// The outcome of the update is discarded, so a caller cannot tell from this call whether f ran. A
// handler that needs a value back has f write it through a captured reference, and must give that
// variable a sensible starting value first.
template <class F> void on_editor(const Weak &weak, gui::App &app, F &&f) {
    (void)weak.update(app, [&](RichText &rt, RichText::Cx &cx) { f(rt, cx); });
}

// Adds a handler of action A that runs f on the editor.
template <class A, class F> gui::Div &&act(gui::Div &&d, const Weak &weak, F f) {
    // The listener runs long after this function has returned, so it keeps its own copies of weak
    // and f. The listener's operator() is const, so f must be callable as const: a mutable lambda
    // would not compile here. The editor, window and context reach f only at the moment of the
    // action.
    return std::move(d).on_action<A>([weak, f](const A &, gui::Window &w, gui::App &app) {
        on_editor(weak, app, [&](RichText &rt, RichText::Cx &cx) { f(rt, w, cx); });
    });
}

// Label and input have fixed widths of 96 and 300, so rows stacked in the same popup line up in
// two columns whatever the label text.
gui::Div field_row(const char *label, const gui::Entity<kit::InputState> &input,
                  const char *id) {
    return gui::div()
        .flex_row()
        .items_center()
        .gap(gui::rems(0.5f))
        .child(gui::div().w(96).text_size(gui::rems(0.875f)).child(label))
        .child(gui::div().w(300).child(kit::input(input, id)));
}

using Cx = RichText::Cx;

// Alignment from the keyboard.
gui::Div bind_alignment(gui::Div box, const Weak &weak) {
    using namespace keys;
    // The outer lambda is called once while binding and returns the real handler. The inner one
    // must capture the alignment by value, because the parameter is gone by the time a key is
    // pressed.
    auto align = [](scribola_doc::props::Align a) {
        return [a](RichText &rt, gui::Window &, Cx &c) {
            rt.command(richtext_model::EditCommand::aligned(a), c);
        };
    };
    box = act<AlignLeft>(std::move(box), weak, align(scribola_doc::props::Align::Left));
    box = act<AlignCenter>(std::move(box), weak, align(scribola_doc::props::Align::Center));
    box = act<AlignRight>(std::move(box), weak, align(scribola_doc::props::Align::Right));
    return act<Justify>(std::move(box), weak, align(scribola_doc::props::Align::Justify));
}

// The Control toggle of the paste options watches the modifiers and every key.
gui::Div watch_modifiers(gui::Div box, const Weak &weak) {
    // The editor gets the complete modifier state from the event, not just the key that changed,
    // and decides for itself whether Control went down or up.
    box = std::move(box).on_modifiers_changed(
        [weak](const gui::ModifiersChangedEvent &e, gui::Window &, gui::App &app) {
            on_editor(weak, app, [&](RichText &rt, Cx &c) { rt.on_modifiers(e.modifiers, c); });
        });
    // Every key press disarms the Control toggle, bound keys included.
    return std::move(box).on_keystroke_observed(
        [weak](const gui::KeystrokeObservedEvent &, gui::Window &, gui::App &app) {
            // The keystroke itself is not passed on, as any key has the same effect here.
            on_editor(weak, app, [&](RichText &rt, Cx &c) { rt.on_key_down(c); });
        });
}

// Caret and selection moves by character, word, line, page and document.
gui::Div bind_caret_moves(gui::Div box, const Weak &weak) {
    using namespace keys;
    // The handler stores the id as a bare pointer and reads it on each key press, so pass only
    // string literals or other text that lives as long as the program.
    auto nav = [](const char *id, bool extend) {
        return [id, extend](RichText &rt, gui::Window &, Cx &c) { rt.nav(id, extend, c); };
    };
    // With passes set and the completion list open, the key is handed on and the caret stays put,
    // so an outer handler can act on it. Only plain Up and Down set it; the selecting variants
    // extend the selection even while the list is open. Negative lines go up, positive lines go
    // down.
    auto vertical = [](float lines, bool extend, bool passes) {
        return [=](RichText &rt, gui::Window &w, Cx &c) {
            if (passes && rt.completion_open) {
                w.propagate();
                return;
            }
            rt.move_vertical(lines, extend, c);
        };
    };
    // The page size is asked for at the key press, not while binding, so it reflects the editor at
    // that moment. With page_lines() at 20, sign -1 moves the caret by -20 lines and sign 1 by 20.
    auto page = [](float sign, bool extend) {
        return [=](RichText &rt, gui::Window &, Cx &c) {
            rt.move_vertical(sign * rt.page_lines(), extend, c);
        };
    };
    // Line ends have their own method instead of a nav id. The first flag picks the end of the
    // line over its start, the second extends the selection: edge(true, false) is a plain End.
    auto edge = [](bool to_end, bool extend) {
        return [=](RichText &rt, gui::Window &, Cx &c) { rt.line_edge(to_end, extend, c); };
    };
    // Plain Left and Right differ from their selecting variants: they call collapse_or_move, which
    // also has to deal with an existing selection, while the Shift forms go straight to nav with
    // extend set. The flag is false for left and true for right.
    box = act<Left>(std::move(box), weak, [](RichText &rt, gui::Window &, Cx &c) {
        rt.collapse_or_move("caret.left", false, c);
    });
    box = act<Right>(std::move(box), weak, [](RichText &rt, gui::Window &, Cx &c) {
        rt.collapse_or_move("caret.right", true, c);
    });
    box = act<Up>(std::move(box), weak, vertical(-1, false, true));
    box = act<Down>(std::move(box), weak, vertical(1, false, true));
    box = act<SelectLeft>(std::move(box), weak, nav("caret.left", true));
    box = act<SelectRight>(std::move(box), weak, nav("caret.right", true));
    box = act<SelectUp>(std::move(box), weak, vertical(-1, true, false));
    box = act<SelectDown>(std::move(box), weak, vertical(1, true, false));
    box = act<WordLeft>(std::move(box), weak, nav("caret.wordLeft", false));
    box = act<WordRight>(std::move(box), weak, nav("caret.wordRight", false));
    box = act<SelectWordLeft>(std::move(box), weak, nav("caret.wordLeft", true));
    box = act<SelectWordRight>(std::move(box), weak, nav("caret.wordRight", true));
    box = act<LineStart>(std::move(box), weak, edge(false, false));
    box = act<LineEnd>(std::move(box), weak, edge(true, false));
    box = act<SelectLineStart>(std::move(box), weak, edge(false, true));
    box = act<SelectLineEnd>(std::move(box), weak, edge(true, true));
    box = act<DocStart>(std::move(box), weak, nav("caret.docStart", false));
    box = act<DocEnd>(std::move(box), weak, nav("caret.docEnd", false));
    box = act<SelectDocStart>(std::move(box), weak, nav("caret.docStart", true));
    box = act<SelectDocEnd>(std::move(box), weak, nav("caret.docEnd", true));
    box = act<PageUp>(std::move(box), weak, page(-1, false));
    box = act<PageDown>(std::move(box), weak, page(1, false));
    box = act<SelectPageUp>(std::move(box), weak, page(-1, true));
    return act<SelectPageDown>(std::move(box), weak, page(1, true));
}

// Deleting, new lines and sending, Tab, select all, the clipboard, undo and
// the character formats.
gui::Div bind_editing(gui::Div box, const Weak &weak) {
    using namespace keys;
    using K = richtext_model::EditCommand::Kind;
    // As with nav, the id pointer is kept rather than copied, so it has to be a literal.
    auto run = [](const char *id) {
        return [id](RichText &rt, gui::Window &, Cx &c) { rt.run(id, c); };
    };
    auto cmd = [](K k) {
        return [k](RichText &rt, gui::Window &, Cx &c) {
            rt.command(richtext_model::EditCommand(k), c);
        };
    };
    // Tab has three possible outcomes, tried in order: hand the key on to an open completion list,
    // move the keyboard focus, or run the editing command. Shift+Tab skips the first, so an open
    // list does not hold it back.
    auto tab = [](bool back) {
        return [back](RichText &rt, gui::Window &w, Cx &c) {
            if (!back && rt.completion_open) {
                w.propagate();
                return;
            }
            // Focus moves only in the mode where Enter submits, and then only when list equals 2
            // and the caret is outside a table. With the same list value inside a table, the test
            // fails and text.tab or text.backTab runs. When enter_newline is set, Tab never leaves
            // the editor from here.
            if (!rt.enter_newline) {
                auto f = rt.model.format();
                if (f.list == 2 && !f.in_table) {
                    if (back)
                        w.focus_prev();
                    else
                        w.focus_next();
                    return;
                }
            }
            rt.run(back ? "text.backTab" : "text.tab", c);
        };
    };
    box = act<Backspace>(std::move(box), weak, run("text.backspace"));
    box = act<Delete>(std::move(box), weak, run("text.delete"));
    box = act<DeleteWordBack>(std::move(box), weak, run("text.deleteWordBack"));
    box = act<DeleteWordForward>(std::move(box), weak, run("text.deleteWordForward"));
    // The completion list comes first, so an Enter meant for it neither splits the paragraph nor
    // submits. Only after that does enter_newline choose between a new paragraph and the Submit
    // event, which the editor emits without touching the text.
    box = act<Enter>(std::move(box), weak, [](RichText &rt, gui::Window &w, Cx &c) {
        if (rt.completion_open)
            w.propagate();
        else if (rt.enter_newline)
            rt.run("text.newParagraph", c);
        else
            c.emit(RichTextEvent{RichTextEvent::Submit, {}, {}});
    });
    // Shift+Enter gives the break that plain Enter does not: a line break when Enter already makes
    // paragraphs, a new paragraph when Enter submits. It does not look at the completion list.
    box = act<ShiftEnter>(std::move(box), weak, [](RichText &rt, gui::Window &, Cx &c) {
        rt.run(rt.enter_newline ? "text.lineBreak" : "text.newParagraph", c);
    });
    // Ctrl+Enter submits exactly in the mode where plain Enter does not, so either mode keeps a
    // key for sending. In the other mode the key is passed on for outer handlers.
    box = act<CtrlEnter>(std::move(box), weak, [](RichText &rt, gui::Window &w, Cx &c) {
        if (rt.enter_newline)
            c.emit(RichTextEvent{RichTextEvent::Submit, {}, {}});
        else
            w.propagate();
    });
    box = act<Tab>(std::move(box), weak, tab(false));
    box = act<ShiftTab>(std::move(box), weak, tab(true));
    // Selecting everything is handled as a caret command, with extend false because the result
    // does not build on the current selection.
    box = act<SelectAll>(std::move(box), weak, [](RichText &rt, gui::Window &, Cx &c) {
        rt.nav("select.all", false, c);
    });
    box = act<Copy>(std::move(box), weak, [](RichText &rt, gui::Window &, Cx &c) { rt.copy(c); });
    box = act<Cut>(std::move(box), weak, [](RichText &rt, gui::Window &, Cx &c) { rt.cut(c); });
    box = act<Paste>(std::move(box), weak, [](RichText &rt, gui::Window &, Cx &c) { rt.paste(c); });
    box = act<PastePlain>(std::move(box), weak,
                          [](RichText &rt, gui::Window &, Cx &c) { rt.paste_plain(c); });
    box = act<Undo>(std::move(box), weak, cmd(K::Undo));
    box = act<Redo>(std::move(box), weak, cmd(K::Redo));
    box = act<Bold>(std::move(box), weak, cmd(K::Bold));
    box = act<Italic>(std::move(box), weak, cmd(K::Italic));
    box = act<Underline>(std::move(box), weak, cmd(K::Underline));
    box = act<Strikethrough>(std::move(box), weak, cmd(K::Strikethrough));
    box = act<Bullets>(std::move(box), weak, cmd(K::Bullets));
    return act<Link>(std::move(box), weak,
                     [](RichText &rt, gui::Window &w, Cx &c) { rt.open_link_editor(w, c); });
}

// Presses place the caret and start a drag, releases end it, the wheel
// scrolls the editor when it can.
gui::Div bind_pointer(gui::Div box, const Weak &weak) {
    // Releases are watched both inside and outside the box. Without the second listener, a drag
    // that ends beyond the editor's edge would go on after the button is up.
    return std::move(box)
        .on_mouse_down(gui::MouseButton::Left,
                       [weak](const gui::MouseDownEvent &e, gui::Window &w, gui::App &app) {
                           on_editor(weak, app,
                                     [&](RichText &rt, Cx &c) { rt.on_left_press(e, w, c); });
                       })
        .on_mouse_down(gui::MouseButton::Right,
                       [weak](const gui::MouseDownEvent &e, gui::Window &w, gui::App &app) {
                           on_editor(weak, app,
                                     [&](RichText &rt, Cx &c) { rt.on_right_press(e, w, c); });
                       })
        .on_mouse_up(gui::MouseButton::Left,
                     [weak](const gui::MouseUpEvent &, gui::Window &, gui::App &app) {
                         on_editor(weak, app, [&](RichText &rt, Cx &c) { rt.on_release(c); });
                     })
        .on_mouse_up_out(gui::MouseButton::Left,
                         [weak](const gui::MouseUpEvent &, gui::Window &, gui::App &app) {
                             on_editor(weak, app, [&](RichText &rt, Cx &c) { rt.on_release(c); });
                         })
        .on_scroll_wheel([weak](const gui::ScrollWheelEvent &e, gui::Window &w, gui::App &app) {
            // Starts as false so that, if the update does not run, the event still travels on. The
            // update fills it in before the test below.
            bool took = false;
            on_editor(weak, app,
                      [&](RichText &rt, Cx &c) { took = rt.on_wheel(e, w.line_height(), c); });
            // The event is stopped only when the editor used it. Otherwise it goes on, so a
            // surrounding scroll area can move instead.
            if (took)
                w.stop_propagation();
        });
}

// The context menu opens at the pointer after the press placed the caret.
gui::Div with_context_menu(gui::Div box, RichText &rt, const Weak &weak, gui::Window &window,
                           Cx &cx) {
    // The stack is created on the first render and kept on the editor, since the element tree is
    // rebuilt on every render and an open menu has to outlast that. The listener below shares
    // ownership of it.
    if (!rt.menu_stack)
        rt.menu_stack = std::make_shared<kit::MenuStack>();
    auto stack = rt.menu_stack;
    // The builder runs when the menu opens and enters the editor through its own update, so the
    // entries come from the editor's state at that time.
    kit::MenuBuilder build = [weak](kit::PopupMenu &m, gui::Window &w, gui::App &app) {
        on_editor(weak, app, [&](RichText &r, Cx &c) { r.context_menu(m, w, c); });
    };
    box = std::move(box).on_mouse_down(
        gui::MouseButton::Right,
        [stack, build](const gui::MouseDownEvent &e, gui::Window &w, gui::App &app) {
            // Opening is put off until the current event has been dealt with, so the right press
            // handler from bind_pointer has placed the caret before the menu is built. The event
            // is copied because the reference would be dead by then, and the window is looked up
            // again by id because it may have closed meanwhile.
            app.defer([stack, build, e, wid = w.id()](gui::App &a) {
                if (auto *win = a.window(wid))
                    kit::open_menu(*stack, build, e.position, *win, a);
            });
        });
    if (stack->open())
        box = std::move(box).child(
            kit::menu_element(stack, "context-menu-richtext", {}, rt.focus, window, cx.app));
    return box;
}

// The frame of a popup under the caret, padded by `pad` rem. Its sizes follow
// the window's rem, so they grow with the interface scale.
gui::Div popup_panel(const element::Colours &colours, float pad) {
    return gui::div()
        .flex_col()
        .padding(gui::Edges<gui::Length>::all(gui::rems(pad)))
        .gap(gui::rems(0.25f))
        .border(1)
        .border_color(colours.outline)
        .rounded(colours.radius)
        .bg(colours.popup)
        .shadow(gui::BoxShadow{gui::rgba(0x00000024), {0, 2}, 8, 0})
        .occlude();
}

// The link editor: the shown text, the address, remove (for a link being
// edited) and apply.
gui::Div link_popup(const LinkEditor &editor, const Weak &weak,
                    const element::Colours &colours) {
    using namespace keys;
    auto buttons = gui::div().flex_row().items_center().justify_end().gap(gui::rems(0.25f));
    // Added before the apply button, so it stands to its left. For a new link there is nothing to
    // remove and the row holds apply alone.
    if (editor.editing_link)
        buttons = std::move(buttons).child(
            kit::Button("richtext-link-remove")
                .label("Odebrat")
                .on_click([weak](gui::Window &w, gui::App &app) {
                    on_editor(weak, app, [&](RichText &rt, Cx &c) { rt.remove_link(w, c); });
                }));
    buttons = std::move(buttons).child(
        kit::Button("richtext-link-apply")
            .label("Použít")
            .primary()
            .on_click([weak](gui::Window &w, gui::App &app) {
                on_editor(weak, app, [&](RichText &rt, Cx &c) { rt.apply_link(w, c); });
            }));
    // The popup has its own key context and handles CloseLink itself, because it is not placed
    // inside the editor's box and does not share that box's listeners.
    return popup_panel(colours, 0.5f)
        .id("richtext-link")
        .key_context("RichTextLink")
        .on_action<CloseLink>([weak](const CloseLink &, gui::Window &w, gui::App &app) {
            on_editor(weak, app, [&](RichText &rt, Cx &c) { rt.close_link_editor(w, c); });
        })
        .child(field_row("Zobrazený text", editor.text_input, "richtext-link-text"))
        .child(field_row("Adresa", editor.address_input, "richtext-link-address"))
        .child(std::move(buttons));
}

// The paste options: the "(Ctrl)" button and, when open, the three ways to
// paste again.
gui::Div paste_popup(const Pasted &pasted, const Weak &weak,
                       const element::Colours &colours) {
    auto col = gui::div().flex_col().gap(2).child(
        kit::Button("richtext-pasted")
            .label("(Ctrl)")
            .tooltip("Možnosti vložení")
            .size(kit::ButtonSize::XSmall)
            .on_click([weak](gui::Window &w, gui::App &app) {
                // The keyboard stays with the text, so Control still toggles.
                on_editor(weak, app, [&](RichText &rt, Cx &c) {
                    rt.toggle_paste_menu(c);
                    rt.focus.focus(w);
                });
            }));
    // While the menu is closed, the column holds just the button.
    if (!pasted.menu_open)
        return col;
    auto options = popup_panel(colours, 0.25f).id("richtext-paste-menu");
    // The index is at once the button's id suffix, its label, the mark for the option in use and
    // the argument to repaste, so the values 0 to 2 must mean the same in paste_option_label,
    // repaste and Pasted::option.
    for (std::uint8_t o = 0; o < 3; ++o)
        options = std::move(options).child(
            kit::Button(gui::ElementId("richtext-paste", o))
                .label(paste_option_label(o))
                .ghost()
                .full_width()
                .selected(pasted.option == o)
                .on_click([weak, o](gui::Window &w, gui::App &app) {
                    // As with the button above, focus returns to the text after the click, so
                    // typing can go on at once.
                    on_editor(weak, app, [&](RichText &rt, Cx &c) {
                        rt.repaste(o, c);
                        rt.focus.focus(w);
                    });
                }));
    return std::move(col).child(std::move(options));
}

} // namespace

// Builds two layers: an inner box with the text and all listeners, and an outer one that adds the
// popups beside it. Each bind step takes the box by value and returns it with more handlers, so
// the result has to be assigned back every time.
gui::Div RichText::render(gui::Window &window, Cx &cx) {
    refresh_spelling();
    Weak weak = cx.weak_entity();
    // Both contexts include RichText, so bindings for it work in either case; RichTextParagraph is
    // added only with paragraph_keys, for bindings that should apply in that mode alone.
    gui::Div box = gui::div()
                       .id("richtext")
                       .key_context(paragraph_keys ? "RichText RichTextParagraph" : "RichText")
                       .track_focus(focus)
                       .w_full();
    box = bind_alignment(std::move(box), weak);
    box = watch_modifiers(std::move(box), weak);
    box = bind_caret_moves(std::move(box), weak);
    box = bind_editing(std::move(box), weak);
    box = bind_pointer(std::move(box), weak).child(element::TextElement(cx.entity()));
    // Comes after bind_pointer, which has already added its own right press listener to the same
    // box.
    box = with_context_menu(std::move(box), *this, weak, window, cx);

    // Popups become siblings of the box rather than its children, so keys typed in the link fields
    // do not pass through the editor's own handlers, such as Backspace or Enter.
    gui::Div outer = gui::div().w_full().child(std::move(box));
    // Cleared on every render, so a position is held only when this render shows a popup.
    popup_at.reset();
    // The caret position needs both the layout and the bounds. Until both exist, a pending popup
    // is left out and appears with a later render.
    if (!layout || !bounds || (!link_editor && !pasted))
        return outer;
    auto caret = caret_of(model.session().selection.focus, cx.app.text_system());
    // The caret is measured from the start of the content, the popup from the window, so the
    // bounds are added and the vertical scroll taken off. With bounds at (40, 100), caret at (12,
    // 240), height 18 and scroll_y 200, cx0 is 52 and below is 100 + 240 - 200 + 18 = 158.
    float cx0 = bounds->x + caret.x;
    float below = bounds->y + caret.y - scroll_y + caret.height;
    // Stores the point without the small gaps; each popup adds its own. For (52, 158) the link
    // editor goes to (52, 162) and the paste options to (56, 160).
    popup_at = gui::Point{cx0, below};
    auto colours = element::editor_colours(cx.app);
    if (link_editor) {
        auto popup = link_popup(*link_editor, weak, colours);
        outer = std::move(outer).child(
            gui::deferred(gui::anchored().position({cx0, below + 4}).child(std::move(popup)), 1));
    }
    // Not an else branch: if both are set, both popups are shown, with the paste options added
    // last.
    if (pasted) {
        auto popup = paste_popup(*pasted, weak, colours);
        auto anchored = gui::anchored().position({cx0 + 4, below + 2}).child(std::move(popup));
        outer = std::move(outer).child(gui::deferred(std::move(anchored), 1));
    }
    return outer;
}

} // namespace richtext
