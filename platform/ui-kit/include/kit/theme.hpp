#pragma once
// The kit's theme: the record the controls draw from, kept in step with the
// active theme flags and the UI scale by sync_theme.
#include <core_kit/kit_theme.hpp>
#include <gui/forward.hpp>
#include <gui/geometry.hpp>
#include <gui/task.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace kit {

// Tokens the kit derives from the theme's colours.
struct Derived {
    gui::Hsla focus_ring; // the ring colour, softened
    gui::Hsla disabled_foreground;
    gui::Hsla chip;   // token chips in inputs
    gui::Hsla shadow; // popovers and dialogs
};

// Settings the controls take their text from.
struct Base {
    std::string font_family = "Sans";
    std::string mono_font_family = "Monospace";
    float font_size = 14;
    float mono_font_size = 13;
    float line_height = 20;
    float radius = 8;
    float radius_lg = 12;
    bool shadow = true;
};

// The kit's global state: its theme record and what it derives from it.
struct ThemeState {
    core_kit::KitTheme theme;
    Derived derived;
    Base base;
    uint64_t changes = 0; // counts rebuilds
};

gui::Hsla col(core_kit::Hsla c);

// The kit's theme record; kit::init must have run.
const core_kit::KitTheme& theme(gui::App& app);
const core_kit::KitColors& colors(gui::App& app);
const Derived& derived(gui::App& app);
const Base& base(gui::App& app);
uint64_t theme_changes(gui::App& app);

// Brings the kit's theme up to date with the theme flags and UI scale;
// cheap when nothing changed. Call at the start of the root view's render.
void sync_theme(gui::App& app);

// Called after every rebuild of the kit's theme.
gui::Subscription observe_theme(gui::App& app, std::function<void(gui::App&)> handler);

// A length of the design scaled by the UI scale.
float scaled(float pixels);

} // namespace kit
