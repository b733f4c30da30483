// One rich-text editor in a real window, for the real-window test: after
// every change it reports on standard output the document's text, whether
// the caret stands in bold, the marked text and the paste-options menu.
// Ctrl+Q quits; with --screenshot PATH it saves the window there first.
#include <cstdio>
#include <string>

#include "kit/kit.hpp"
#include "richtext/editor.hpp"
#include "richtext/keys.hpp"
#include "scribola_engine/session.hpp"
#include "gui/gtk.hpp"
#include "gui/view_element.hpp"
#include "gui/window.hpp"

using namespace gui;

namespace {

UI_ACTION(Quit, "editor_probe::Quit", nullptr);

void say(const std::string &line) {
    std::printf("%s\n", line.c_str());
    // A piped stdout is normally buffered in blocks, so without the flush a waiting reader would
    // get the line late.
    std::fflush(stdout);
}

struct Probe {
    Entity<richtext::RichText> editor;
    Subscription changed;
    std::string last;

    Div render(Window &, Context<Probe> &) {
        return div().size_full().p(16).bg(rgb(0xFDFDFC)).key_context("Probe").child(view(editor));
    }
};

std::string state_of(const richtext::RichText &rt) {
    auto &m = const_cast<richtext_model::Model &>(rt.model);
    std::string out = "text=" + m.flat_text();
    out += " bold=" + std::string(m.format().bold ? "1" : "0");
    // The length of the marked range, so 3 to 5 prints 2; a dash means that nothing is marked.
    out += " marked=" + (rt.marked ? std::to_string(rt.marked->second - rt.marked->first) : "-");
    // A dash means no paste is remembered, which differs from a remembered paste whose menu is
    // closed.
    out += " menu=" + std::string(!rt.pasted ? "-" : rt.pasted->menu_open ? "open" : "closed");
    return out;
}

} // namespace

int main(int argc, char **argv) {
    std::string screenshot;
    // Stops one short of the end so that argv[i + 1] exists: a final --screenshot without a path
    // is ignored, and of several the last wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--screenshot")
            screenshot = argv[i + 1];
    App app(gtk_platform("sevo-editor-probe"));
    int status = 0;
    app.run([&](App &app) {
        kit::init(app);
        richtext::keys::bind(app);
        app.register_action<Quit>();
        // Probe is the key context that render sets on the root element, so the two strings must
        // match.
        app.bind_keys({KeyBinding::make<Quit>("ctrl-q", "Probe")});
        app.on_action<Quit>([&](const Quit &, App &a) {
            // The picture is taken before the quit call, while the window is still open.
            if (!screenshot.empty())
                for (auto id : a.windows())
                    if (auto *w = a.window(id))
                        say(save_window_screenshot(*w, screenshot) ? "screenshot" : "no screenshot");
            a.quit();
        });
        WindowOptions options;
        options.bounds = bounds(0, 0, 640, 360);
        options.title = "editor-probe";
        auto id = app.open_window<Probe>(options, [&](Window &w, Context<Probe> &cx) {
            Probe p;
            p.editor = cx.app.new_entity<richtext::RichText>(
                [](Context<richtext::RichText> &c) { return richtext::RichText(c.app); });
            p.editor.update(cx.app, [&](richtext::RichText &rt, richtext::RichText::Cx &) {
                // Without this option a paste is not remembered, and the menu field would stay a
                // dash.
                rt.paste_options = true;
                rt.focus.focus(w);
            });
            // A copy of the handle for the observer to capture by value, because p is local to
            // this callback.
            auto ed = p.editor;
            // Reported after every redraw of the editor whose state changed.
            p.changed = cx.app.observe(ed, [ed, last = std::string()](App &a) mutable {
                auto now = state_of(ed.read(a));
                // The remembered state starts empty and a real one begins with text=, so the first
                // call always prints.
                if (now != last)
                    say(now);
                last = now;
            });
            return p;
        });
        // A failed open returns before ready is printed, and main then exits with 1.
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
