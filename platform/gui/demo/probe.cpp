// A window that reports on standard output what reaches it from the desktop,
// for the real-window test: modifier changes, every key press, text typed or
// composed through the input method into its one field, and the clipboard.
// Ctrl+C writes a known text and HTML to the clipboard, Ctrl+V reads the
// clipboard (and decodes a picture found there), Ctrl+Q quits.
//
// With --idle it shows a window that comes to rest instead: an animation that
// ends, background jobs that have run and a channel that stays open, each
// frame reported ("frame N"), and "settled" once all of that is over, so that
// a test can watch the process do nothing.
//
// With --renderer it opens a window, reports the renderer that draws it
// ("renderer NAME") and what GDK_DEBUG holds then ("GDK_DEBUG VALUE", "-" when
// unset), and ends.
#include "gui/gtk.hpp"
#include "gui/img.hpp"
#include "gui/window.hpp"

#include "gui_testing/text_sink.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace gui;
using namespace std::chrono_literals;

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

// What the resting window has done, read on the main thread.
struct RestState {
    float t = 0;               // the animation's value in the frame last built
    bool end_drawn = false;    // a frame of its end value was painted
    std::chrono::steady_clock::time_point last_frame = std::chrono::steady_clock::now();
    int jobs_done = 0, items = 0;
    bool at_rest() const {
        return end_drawn && jobs_done == 3 && items == 1 &&
               std::chrono::steady_clock::now() - last_frame >= 300ms;
    }
};

// A window that comes to rest: a short animation, background jobs and a
// channel receive that stays open with nothing more to take.
struct Resting {
    std::shared_ptr<core_base::Channel<int>> channel = core_base::Channel<int>::unbounded();
    std::shared_ptr<RestState> state = std::make_shared<RestState>();
    std::vector<Task> tasks;

    Div render(Window &w, Context<Resting> &) {
        return div()
            .size_full()
            .bg(rgb(0xF8F8F7))
            .child(with_animation("fade-in", Animation{300ms, false, {}},
                                  [st = state](float t) {
                                      st->t = t;
                                      return AnyElement(
                                          div().w(px(40 + 100 * t)).h(px(20)).bg(rgb(0x5F7434)));
                                  }))
            .child(
                canvas([](Bounds, Window &, App &) { return std::shared_ptr<void>(); },
                       [st = state, frames = w.frame_count()](Bounds, std::shared_ptr<void>, Window &, App &) {
                           say("frame " + std::to_string(frames));
                           st->last_frame = std::chrono::steady_clock::now();
                           if (st->t >= 1.0f && !std::exchange(st->end_drawn, true))
                               say("animation ended");
                       })
                    .size(px(1)));
    }
};

// Says "settled" once the window is at rest: its animation's end drawn, its
// jobs and the channel's item taken, and no frame for 300 ms. Asked again
// every 50 ms until then (a fixed span from the start would pass for rest
// on a machine too busy to have drawn the window yet).
void say_settled_at_rest(App &app, std::shared_ptr<RestState> state) {
    app.timer(50ms, [state](App &a) {
           if (state->at_rest())
               say("settled");
           else
               say_settled_at_rest(a, state);
       }).detach();
}

int run_resting() {
    App app(gtk_platform("sevo-ui-probe-idle"));
    std::shared_ptr<RestState> state;
    app.run([&](App &app) {
        WindowOptions options;
        options.bounds = bounds(0, 0, 320, 200);
        options.title = "ui-probe-idle";
        auto id = app.open_window<Resting>(options, [&](Window &, Context<Resting> &cx) {
            Resting r;
            state = r.state;
            auto self = cx.weak_entity();
            for (int i = 0; i < 3; ++i)
                r.tasks.push_back(cx.app.background<int>(
                    [i] { return i; },
                    [self](int, App &a) {
                        (void)self.update(a, [](Resting &r, Context<Resting> &) { ++r.state->jobs_done; });
                    }));
            r.tasks.push_back(cx.app.receive<int>(r.channel, [self](int, App &a) {
                (void)self.update(a, [](Resting &r, Context<Resting> &) { ++r.state->items; });
            }));
            r.channel->send(1);
            return r;
        });
        if (!id) {
            app.quit();
            return;
        }
        app.set_quit_on_last_window_closed(true);
        say_settled_at_rest(app, state);
    });
    return 0;
}

struct Blank {
    Div render(Window &, Context<Blank> &) { return div().size_full(); }
};

int run_renderer() {
    App app(gtk_platform("sevo-ui-probe-renderer"));
    int status = 0;
    app.run([&](App &app) {
        WindowOptions options;
        options.bounds = bounds(0, 0, 200, 100);
        options.title = "ui-probe-renderer";
        auto id = app.open_window<Blank>(options, [](Window &, Context<Blank> &) { return Blank{}; });
        if (Window *w = id ? app.window(*id) : nullptr) {
            say("renderer " + window_renderer(*w));
            const char *debug = std::getenv("GDK_DEBUG");
            say(std::string("GDK_DEBUG ") + (debug ? debug : "-"));
        } else {
            status = 1;
        }
        app.quit();
    });
    return status;
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--idle")
        return run_resting();
    if (argc > 1 && std::string_view(argv[1]) == "--renderer")
        return run_renderer();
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
