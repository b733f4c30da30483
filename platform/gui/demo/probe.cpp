// A window that reports on standard output what reaches it from the desktop,
// for the real-window test: modifier changes, every key press, text typed or
// composed through the input method into its one field, and the clipboard.
// Ctrl+C writes a known text and HTML to the clipboard, Ctrl+V reads the
// clipboard (and decodes a picture found there), Ctrl+Q quits.
#include "gui/gtk.hpp"
#include "gui/img.hpp"
#include "gui/window.hpp"

#include "../tests/text_sink.hpp"

#include <cstdio>
#include <string>

using namespace gui;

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
    for (auto [on, name] :
         {std::pair{m.control, "ctrl"}, {m.alt, "alt"}, {m.shift, "shift"}, {m.super, "super"}})
        if (on)
            out += out.empty() ? name : std::string("-") + name;
    return out.empty() ? "none" : out;
}

struct Probe {
    FocusHandle focus;
    std::shared_ptr<ui_test::TextSink> field = [] {
        auto sink = std::make_shared<ui_test::TextSink>();
        sink->changed = [](const char *kind, const std::string &text) {
            say(std::string(kind) + " " + text);
        };
        return sink;
    }();
    std::shared_ptr<PendingImage> picture;

    Div render(Window &, Context<Probe> &cx) {
        auto self = cx.weak_entity();
        auto input = field;
        FocusHandle f = focus;
        return div()
            .size_full()
            .bg(rgb(0xF8F8F7))
            .key_context("Probe")
            .track_focus(focus)
            .on_modifiers_changed([](const ModifiersChangedEvent &e, Window &, App &) {
                say("mods " + held(e.modifiers));
            })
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
        say("read text=" + item->text + " html=" + item->html + " image=" + item->image_mime + " " +
            std::to_string(item->image.size()));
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
        app.bind_keys({KeyBinding::make<Copy>("ctrl-c", "Probe"),
                       KeyBinding::make<Paste>("ctrl-v", "Probe"),
                       KeyBinding::make<Quit>("ctrl-q", "Probe")});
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
