// A window that reports on standard output what reaches it from the desktop,
// for the real-window test: modifier changes, every key press, text typed or
// composed through the input method into its one field, and the clipboard.
// Ctrl+C writes a known text and HTML to the clipboard, Ctrl+V reads the
// clipboard (and decodes a picture found there), Ctrl+Q quits.
#include "ui/gtk.hpp"
#include "ui/img.hpp"
#include "ui/window.hpp"

#include <cstdio>
#include <string>

using namespace ui;

namespace {

UI_ACTION(Copy, "probe::Copy", nullptr);
UI_ACTION(Paste, "probe::Paste", nullptr);
UI_ACTION(Quit, "probe::Quit", nullptr);

void say(const std::string &line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string held(Modifiers m) {
    std::string out;
    for (auto [on, name] : {std::pair{m.control, "ctrl"}, {m.alt, "alt"}, {m.shift, "shift"},
                            {m.super, "super"}})
        if (on)
            out += out.empty() ? name : std::string("-") + name;
    return out.empty() ? "none" : out;
}

// The field's text; every change is reported.
struct Field : InputHandler {
    std::string text;
    std::optional<Utf16Range> marked;
    std::optional<std::string> text_for_range(Utf16Range r, Window &, App &) override {
        auto a = utf16_to_utf8(text, r.start), b = utf16_to_utf8(text, r.end);
        return text.substr(a, b - a);
    }
    std::optional<SelectedRange> selected_text_range(Window &, App &) override {
        auto n = utf8_to_utf16(text, text.size());
        return SelectedRange{{n, n}, false};
    }
    std::optional<Utf16Range> marked_text_range(Window &, App &) override { return marked; }
    void unmark_text(Window &, App &) override { marked.reset(); }
    void replace_text_in_range(std::optional<Utf16Range> r, std::string_view t, Window &,
                               App &) override {
        replace(r ? r : marked, t);
        marked.reset();
        say("text " + text);
    }
    void replace_and_mark_text_in_range(std::optional<Utf16Range> r, std::string_view t,
                                        std::optional<Utf16Range>, Window &, App &) override {
        auto start = replace(r ? r : marked, t);
        marked = Utf16Range{start, start + utf8_to_utf16(t, t.size())};
        say("marked " + text);
    }
    std::optional<Bounds> bounds_for_range(Utf16Range, Window &, App &) override {
        return bounds(10, 10, 1, 16);
    }
    std::optional<std::size_t> character_index_for_point(Point, Window &, App &) override {
        return std::nullopt;
    }
    std::size_t replace(std::optional<Utf16Range> r, std::string_view t) {
        auto n = utf8_to_utf16(text, text.size());
        Utf16Range range = r.value_or(Utf16Range{n, n});
        auto a = utf16_to_utf8(text, range.start), b = utf16_to_utf8(text, range.end);
        text.replace(a, b - a, t);
        return range.start;
    }
};

struct Probe {
    FocusHandle focus;
    std::shared_ptr<Field> field = std::make_shared<Field>();
    std::shared_ptr<PendingImage> picture;

    Div render(Window &, Context<Probe> &cx) {
        auto self = cx.weak_entity();
        auto input = field;
        FocusHandle f = focus;
        return div()
            .size_full()
            .bg(rgb(0xF8F8F7))
            .track_focus(focus)
            .on_modifiers_changed(
                [](const ModifiersChangedEvent &e, Window &, App &) { say("mods " + held(e.modifiers)); })
            .on_keystroke_observed([](const KeystrokeObservedEvent &e, Window &, App &) {
                say("key " + e.keystroke.text() + (e.handled ? " taken" : " free"));
            })
            .on_action<Paste>([self](const Paste &, Window &, App &app) {
                (void)self.update(app, [](Probe &p, Context<Probe> &cx) { p.paste(cx.app); });
            })
            .child(canvas([](Bounds, Window &, App &) { return std::shared_ptr<void>(); },
                          [f, input](Bounds, std::shared_ptr<void>, Window &w, App &) {
                              w.handle_input(f, input);
                          }));
    }

    void paste(App &app) {
        auto item = app.read_from_clipboard();
        if (!item) {
            say("read nothing");
            return;
        }
        say("read text=" + item->text + " html=" + item->html + " image=" + item->image_mime +
            " " + std::to_string(item->image.size()));
        if (item->image.empty())
            return;
        picture = decode_image(app, item->image, {.fit = Size{100, 100}}, [this](App &) {
            if (picture && picture->image())
                say("decoded " + std::to_string(picture->image()->width) + "x" +
                    std::to_string(picture->image()->height));
            else
                say("decoded nothing");
        });
        say(picture->ready() ? "picture ready at once" : "picture decoding");
    }
};

} // namespace

int main() {
    App app(gtk_platform("sevo-ui-probe"));
    int status = 0;
    app.run([&](App &app) {
        app.register_action<Copy>();
        app.register_action<Paste>();
        app.register_action<Quit>();
        app.bind_keys({KeyBinding::make<Copy>("ctrl-c"), KeyBinding::make<Paste>("ctrl-v"),
                       KeyBinding::make<Quit>("ctrl-q")});
        app.on_action<Quit>([](const Quit &, App &a) { a.quit(); });
        app.on_action<Copy>([](const Copy &, App &a) {
            a.write_to_clipboard({"Žluťoučký kůň", "<b>Žluťoučký</b> kůň", {}, {}});
            say("written");
        });
        WindowOptions options;
        options.bounds = bounds(0, 0, 320, 200);
        options.title = "ui-probe";
        auto id = app.open_window<Probe>(options, [&](Window &w, Context<Probe> &) {
            Probe p;
            p.focus.focus(w);
            return p;
        });
        if (!id) {
            status = 1;
            app.quit();
            return;
        }
        app.set_quit_on_last_window_closed(true);
        say("ready");
    });
    return status;
}
