/*
 * Builds a rich text editor inside a headless window for tests to drive. The constructor sets up
 * the app, creates and configures the editor, starts recording its events, opens the window and
 * clicks into the editor to focus it. Tests then send input through the window and read the
 * outcome from the model, the layout or the recorded events.
 */
#pragma once
// One editor in a headless window, on the real model and engine session.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/kit.hpp"
#include "richtext/editor.hpp"
#include "richtext/keys.hpp"
#include "scribola_engine/session.hpp"
#include "gui/headless.hpp"
#include "gui/view_element.hpp"

namespace rte {

struct Host {
    gui::Entity<richtext::RichText> editor;
    gui::FocusHandle neighbour; // a second tab stop after the editor
    gui::Div render(gui::Window &, gui::Context<Host> &) {
        return gui::div()
            .size_full()
            .p(10)
            .child(gui::view(editor))
            .child(gui::div().track_focus(neighbour));
    }
};

// A path that cannot be opened gives an empty string, not an error.
inline std::string file_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Editor {
    // Declared first so that it is built before, and destroyed after, the members that come from
    // it.
    gui::TestApp t;
    gui::Entity<richtext::RichText> editor;
    std::optional<gui::TestWindow> w;
    std::vector<richtext::RichTextEvent> events;
    gui::Subscription sub;
    gui::FocusHandle neighbour;

    explicit Editor(std::function<void(richtext::RichText &)> setup = {}) {
        kit::init(t.app());
        richtext::keys::bind(t.app());
        for (const char *f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"})
            (void)t.app().add_font(file_bytes(std::string("/usr/share/fonts/truetype/dejavu/") + f));
        editor = t.app().new_entity<richtext::RichText>(
            [](gui::Context<richtext::RichText> &cx) { return richtext::RichText(cx.app); });
        // Runs before the window exists, so the first frame is already drawn with these settings.
        if (setup)
            editor.update(t.app(), [&](richtext::RichText &rt, auto &) { setup(rt); });
        // The callback holds this Editor's address, so the object must stay where it was built.
        sub = t.app().subscribe<richtext::RichTextEvent>(
            editor, [this](const richtext::RichTextEvent &e, gui::App &) { events.push_back(e); });
        auto ed = editor;
        w.emplace(t.open_window<Host>(
            {600, 400},
            [ed, n = neighbour](gui::Window &, gui::Context<Host> &) { return Host{ed, n}; }));
        // Focus it by a click at its end.
        click_at_end();
    }

    richtext::RichText &rt() { return const_cast<richtext::RichText &>(editor.read(t.app())); }
    richtext_model::Model &model() { return rt().model; }
    std::string text() { return model().flat_text(); }
    const scribola_engine::session::Selection &sel() { return model().session().selection; }
    gui::Bounds box() { return w->bounds("richtext"); }
    void click_at_end() {
        auto b = box();
        w->click({b.origin.x + b.size.width - 5, b.origin.y + b.size.height - 3});
    }
    // Draws again, and once more for a frame that asked for another (the
    // editor growing with its content).
    void redraw() {
        w->window().refresh();
        t.run_until_parked();
        t.run_until_parked();
    }
    // Window point of a flat offset's caret (its vertical middle).
    gui::Point point_of(std::size_t flat) {
        // Needs a frame drawn before, since layout and bounds are dereferenced. With bounds y 10,
        // caret y 40, scroll 25 and caret height 20, the point's y is 10 + 40 - 25 + 10 = 35.
        auto &r = rt();
        auto c = richtext::layout::caret_point(r.layout->paras, model().unflat(flat));
        return {r.bounds->x + c.x, r.bounds->y + c.y - r.scroll_y + c.height / 2};
    }
    template <class F> void update(F &&f) {
        editor.update(t.app(), [&](richtext::RichText &r, richtext::RichText::Cx &cx) { f(r, cx); });
        t.run_until_parked();
    }
    // Counts from construction on, so a test of one step compares with a count taken before it.
    std::size_t count(richtext::RichTextEvent::Kind k) const {
        std::size_t n = 0;
        for (const auto &e : events)
            n += e.kind == k;
        return n;
    }
};

} // namespace rte
