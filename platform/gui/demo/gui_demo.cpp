// A window with a scrolling list of a thousand rows, a text input, a
// menu-like popover and an animation. With --screenshot PATH it saves what
// the window shows after its first frames and quits.
#include "gui/gtk.hpp"
#include "gui/window.hpp"

#include <cstdio>
#include <cstring>
#include <string>

using namespace gui;
using namespace std::chrono_literals;

namespace {

// Builds one window over two pieces of state: a Field entity with the typed text and a Demo entity
// with the menu and the last choice. Demo::render makes the whole element tree from them, and its
// handlers change the state through an entity update followed by cx.notify. Typed text takes
// another path: a canvas in the field gives the window a FieldInput, which edits the Field. main
// registers the actions and keys, creates the Field before the window that shows it, and with a
// screenshot path sets a timer that saves the picture and quits.
UI_ACTION(ToggleMenu, "demo::ToggleMenu", "Opens or closes the menu");
UI_ACTION(Quit, "demo::Quit", "Quits the demo");

struct Field {
    std::string text;
    // The text still being composed by the input method, in UTF-16 units, while text is UTF-8.
    // Offsets have to be converted before they index the string.
    std::optional<Utf16Range> marked;
    FocusHandle focus;
};

// Edits the field's text for typed text and the input method.
class FieldInput : public InputHandler {
public:
    explicit FieldInput(Entity<Field> f) : field_(std::move(f)) {}
    // The range comes in UTF-16 units and is cut in bytes. In "Zpráva" the range 3 to 5 becomes
    // bytes 3 to 6, since á takes two bytes, and gives "áv".
    std::optional<std::string> text_for_range(Utf16Range r, Window &, App &app) override {
        const auto &t = field_.read(app).text;
        std::size_t a = utf16_to_utf8(t, r.start), b = utf16_to_utf8(t, r.end);
        return t.substr(a, b - a);
    }
    // The field keeps no caret: the selection is always empty and at the end of the text.
    std::optional<SelectedRange> selected_text_range(Window &, App &app) override {
        std::size_t end = utf8_to_utf16(field_.read(app).text, field_.read(app).text.size());
        return SelectedRange{{end, end}, false};
    }
    std::optional<Utf16Range> marked_text_range(Window &, App &app) override {
        return field_.read(app).marked;
    }
    // Drops only the mark; the composed text stays in the field as ordinary text.
    void unmark_text(Window &, App &app) override {
        field_.update(app, [](Field &f, Context<Field> &cx) {
            f.marked.reset();
            cx.notify();
        });
    }
    // An explicit range wins, then the composed text, then the end of the field. Clearing the mark
    // afterwards makes the text final, so the next input without a range is appended.
    void replace_text_in_range(std::optional<Utf16Range> r, std::string_view text, Window &,
                               App &app) override {
        field_.update(app, [&](Field &f, Context<Field> &cx) {
            replace(f, r ? r : f.marked, text);
            f.marked.reset();
            cx.notify();
        });
    }
    // Composition step by step: with "Ahoj " in the field, "sv" goes in at 5 and is marked 5 to 7.
    // A following "svě" without a range replaces just that and is marked 5 to 8. The selection the
    // input method proposes is ignored, as the caret stays at the end.
    void replace_and_mark_text_in_range(std::optional<Utf16Range> r, std::string_view text,
                                        std::optional<Utf16Range>, Window &, App &app) override {
        field_.update(app, [&](Field &f, Context<Field> &cx) {
            std::size_t start = replace(f, r ? r : f.marked, text);
            f.marked = Utf16Range{start, start + utf8_to_utf16(text, text.size())};
            cx.notify();
        });
    }
    std::optional<Bounds> bounds_for_range(Utf16Range, Window &, App &) override {
        return std::nullopt;
    }
    std::optional<std::size_t> character_index_for_point(Point, Window &, App &) override {
        return std::nullopt;
    }

private:
    // Both ends are converted before the text changes, because the conversion reads the old text.
    // The returned start is in UTF-16 units and still holds afterwards, since nothing before it
    // has moved.
    static std::size_t replace(Field &f, std::optional<Utf16Range> r, std::string_view text) {
        std::size_t end16 = utf8_to_utf16(f.text, f.text.size());
        Utf16Range range = r.value_or(Utf16Range{end16, end16});
        std::size_t a = utf16_to_utf8(f.text, range.start), b = utf16_to_utf8(f.text, range.end);
        f.text.replace(a, b - a, text);
        return range.start;
    }
    Entity<Field> field_;
};

struct Demo {
    Entity<Field> field;
    bool menu_open = false;
    std::string chosen = "nic";

    // Rows are built from the index alone, with labels counted from one: i = 5 shows "Uživatel 6"
    // in colour 5 % 4 = 1. The message is truncated to keep it from wrapping, as the uniform list
    // needs rows of one height.
    AnyElement row(std::size_t i) {
        static const uint32_t colours[] = {0x5F7434, 0x3A6EA5, 0xA5563A, 0x7A3AA5};
        return div()
            .id(ElementId("row", int64_t(i)))
            .flex_row()
            .items_center()
            .gap(10)
            .px_(12)
            .py(6)
            .hover([](StyleEdit &s) { s.bg(rgb(0xEDF2E1)); })
            .child(div().size(32).rounded_full().bg(rgb(colours[i % 4])))
            .child(div()
                       .flex_col()
                       .flex_1()
                       .child(div().font_weight(600).child("Uživatel " + std::to_string(i + 1)))
                       .child(div()
                                  .text_color(rgb(0x616061))
                                  .truncate()
                                  .child("Zpráva číslo " + std::to_string(i + 1) +
                                         ": dobrý den, posílám podklady.")));
    }

    Div render(Window &window, Context<Demo> &cx) {
        // The handlers in the tree get a weak handle, so they do not keep Demo alive. Their
        // updates can then find it gone, and the result is dropped because there is nothing left
        // to change.
        auto self = cx.weak_entity();
        const Field &f = field.read(cx.app);
        // Copied out of the entity, because the paint callback below runs after the reference f
        // has gone out of scope.
        FocusHandle focus = f.focus;
        auto input = std::make_shared<FieldInput>(field);
        // "Demo" is also the context named by the cmd-m binding in main; the two have to be
        // changed together.
        Div root = div()
                       .id("root")
                       .size_full()
                       .flex_col()
                       .bg(rgb(0xF8F8F7))
                       .key_context("Demo")
                       .text_size(14)
                       .on_action<ToggleMenu>([self](const ToggleMenu &, Window &, App &app) {
                           (void)self.update(app, [](Demo &d, Context<Demo> &cx) {
                               d.menu_open = !d.menu_open;
                               cx.notify();
                           });
                       });
        Div menu_button = div()
                              .id("menu-button")
                              .px_(12)
                              .py(6)
                              .rounded(6)
                              .bg(rgb(0x5F7434))
                              .text_color(white())
                              .cursor_pointer()
                              .child("Nabídka")
                              .on_click([self](const ClickEvent &, Window &, App &app) {
                                  (void)self.update(app, [](Demo &d, Context<Demo> &cx) {
                                      d.menu_open = !d.menu_open;
                                      cx.notify();
                                  });
                              });
        if (menu_open) {
            // Built only while the menu is open, as a child of the button; the top margin of 36
            // sets it below the button's own label. occlude keeps the pointer from reaching what
            // lies under the panel.
            Div panel = div()
                            .id("menu")
                            .flex_col()
                            .text_color(rgb(0x1D1C1D))
                            .w(180)
                            .p(4)
                            .mt(36)
                            .rounded(8)
                            .bg(white())
                            .border(1)
                            .border_color(rgb(0xE6E6E4))
                            .shadow({rgba(0x00000030), {0, 4}, 12, 0})
                            .occlude();
            for (const char *label : {"Otevřít", "Uložit", "Zavřít"}) {
                // The click handler outlives this loop, so it takes its own copy of the label. The
                // inner lambda can capture by reference, because update runs it before returning.
                std::string l = label;
                panel = std::move(panel).child(
                    div()
                        .id(ElementId(std::string("menu-") + label))
                        .px_(8)
                        .py(4)
                        .rounded(4)
                        .hover([](StyleEdit &s) { s.bg(rgb(0xEDF2E1)); })
                        .child(l)
                        .on_click([self, l](const ClickEvent &, Window &, App &app) {
                            (void)self.update(app, [&](Demo &d, Context<Demo> &cx) {
                                d.chosen = l;
                                d.menu_open = false;
                                cx.notify();
                            });
                        }));
            }
            // The builder calls take the element over, so the button is moved in and the result
            // assigned back before the header uses it.
            menu_button =
                std::move(menu_button).child(deferred(anchored().child(std::move(panel)), 1));
        }
        // The empty flex_1 element takes up the free width and pushes the animated bar to the
        // right edge.
        Div header =
            div()
                .id("header")
                .flex_row()
                .items_center()
                .gap(12)
                .p(12)
                .border_b(1)
                .border_color(rgb(0xE6E6E4))
                .child(div().font_weight(700).text_size(18).child("Sevo"))
                .child(std::move(menu_button))
                .child(div().id("chosen").child("Vybráno: " + chosen))
                .child(div().flex_1())
                .child(with_animation("spinner", Animation{1200ms, true, ease_in_out}, [](float t) {
                    // t is the progress of the animation and sets the inner bar's share of the
                    // outer one: at t = 0.25 it is 20 of 80 wide.
                    return AnyElement(
                        div()
                            .w(80)
                            .h(6)
                            .rounded(3)
                            .bg(rgb(0xE6E6E4))
                            .child(div().h(6).w(relative(t)).rounded(3).bg(rgb(0x3A6EA5))));
                }));
        // The border colour and the placeholder are chosen anew in each render, from the focus and
        // from whether the text is empty.
        Div field_box =
            div()
                .id("field")
                .track_focus(focus)
                .m(12)
                .px_(10)
                .py(8)
                .rounded(6)
                .bg(white())
                .border(1)
                .border_color(window.is_focused(focus) ? rgb(0x5F7434) : rgb(0xD0D0CE))
                .cursor(CursorStyle::IBeam)
                .child(f.text.empty()
                           ? AnyElement(div().text_color(rgb(0x9A999A)).child("Napište zprávu…"))
                           : AnyElement(div().child(f.text)))
                .child(canvas([](Bounds, Window &, App &) { return std::shared_ptr<void>(); },
                              [focus, input](Bounds, std::shared_ptr<void>, Window &w, App &) {
                                  // The canvas draws nothing and is there for this call, the only
                                  // link between the window's text input and FieldInput. The
                                  // handler is tied to the same focus handle that the box tracks,
                                  // so the two must not differ.
                                  w.handle_input(focus, input);
                              }));
        // Only the rows asked for are built: begin = 10 and end = 25 make fifteen elements, not a
        // thousand.
        auto list = uniform_list(
            "rows", 1000, [self](std::size_t begin, std::size_t end, Window &, App &app) {
                std::vector<AnyElement> rows;
                // The strong handle holds Demo for the whole loop; if it is already gone, the list
                // gets no rows.
                auto me = self.upgrade();
                if (!me)
                    return rows;
                for (std::size_t i = begin; i < end; ++i)
                    rows.push_back(
                        me->update(app, [&](Demo &d, Context<Demo> &) { return d.row(i); }));
                return rows;
            });
        // min_h(0) lets the list's box shrink below the height of its content. Without it a flex
        // child keeps at least that height, and the list would run out of the window instead of
        // scrolling.
        return std::move(root)
            .child(std::move(header))
            .child(std::move(field_box))
            .child(div().flex_1().min_h(0).flex_col().child(std::move(list).flex_1().w_full()));
    }
};

} // namespace

// The exit status is 0 on success, 1 if the window did not open and 2 if the picture was not
// saved.
int main(int argc, char **argv) {
    std::string screenshot;
    // Stops one short of the end so that argv[i + 1] is always an argument: a --screenshot with no
    // path after it is ignored. Given twice, the last path counts.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--screenshot") == 0)
            screenshot = argv[i + 1];
    App app(gtk_platform("sevo-ui-demo"));
    // Outside app.run because the timer writes to it after the start-up callback has returned, and
    // main returns it once the loop has ended.
    int status = 0;
    app.run([&](App &app) {
        app.register_action<ToggleMenu>();
        app.register_action<Quit>();
        // cmd-m works only within the "Demo" context, where the root element handles the action;
        // ctrl-q has no context and goes to the handler set on the app.
        app.bind_keys(
            {KeyBinding::make<ToggleMenu>("cmd-m", "Demo"), KeyBinding::make<Quit>("ctrl-q")});
        app.on_action<Quit>([](const Quit &, App &a) { a.quit(); });
        WindowOptions options;
        options.bounds = bounds(0, 0, 800, 600);
        options.title = "Sevo – ukázka";
        // Created apart from the window, so that Demo and the screenshot code below share one
        // Field.
        auto field = app.new_entity<Field>([](Context<Field> &) { return Field{}; });
        auto id = app.open_window<Demo>(options, [&](Window &w, Context<Demo> &) {
            // Focus is given at once, so typing reaches the field without a click.
            field.read(app).focus.focus(w);
            Demo d{field};
            // For a picture the menu starts open, as nobody is there to click it.
            d.menu_open = !screenshot.empty();
            return d;
        });
        // Without a window nothing would ever end the loop, so it is ended here.
        if (!id) {
            status = 1;
            app.quit();
            return;
        }
        WindowId wid = *id;
        auto observer = app.observe_window_activation(wid, [](bool, App &) {});
        observer.detach();
        if (!screenshot.empty()) {
            // Show the popover and some typed text, then take the picture.
            field.update(app, [](Field &f, Context<Field> &cx) {
                f.text = "Ahoj světe";
                cx.notify();
            });
            // The delay leaves the window time to draw the open menu and the new text. The path
            // and the window's id are captured by value, since the timer fires after this callback
            // has returned.
            app.timer(800ms,
                      [wid, screenshot, &status](App &a) {
                          // Looked up by id only now, because the window may have been closed
                          // during the delay; a null result counts as a failed picture.
                          Window *w = a.window(wid);
                          if (!w || !save_window_screenshot(*w, screenshot)) {
                              std::fprintf(stderr, "ui_demo: no screenshot\n");
                              status = 2;
                          }
                          a.quit();
                      })
                .detach();
        }
        app.set_quit_on_last_window_closed(true);
    });
    return status;
}
