#pragma once
// The app's shared looks for buttons, chips, clickable rows, tab labels and
// entrance animations, built on the kit's controls. They keep no state: every
// call reads the UI scale and the theme flags afresh, so a zoom or theme
// change shows at the next render. The caller completes what they return
// (label, click handler, children).
#include "core_kit/kit_theme.hpp"
#include "gui/forward.hpp"
#include "sevo_app/ui/views/icon.hpp"

#include <kit/controls.hpp>
#include <gui/animation.hpp>
#include <gui/div.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace sevo_app::ui {

class Sevo;

// A clickable row or box drawn by the app: a kit button as its shell, a
// content box the caller fills, and the colours the shell takes when it is
// drawn. The cursor is the pointing hand only when a hover background or a
// second text colour is set or `pointer` asks for it.
class Item : public kit::Component {
public:
    explicit Item(kit::Button shell);

    kit::Button shell;
    gui::Div content;
    gui::Hsla text_colour;
    std::optional<gui::Hsla> hover_background;
    // Replaces the text colour when set.
    std::optional<gui::Hsla> second_text_colour;
    bool pointer = false;

    Item&& child(gui::AnyElement e) {
        content.add_child(std::move(e));
        return std::move(*this);
    }
    Item&& hover_bg(gui::Hsla c) {
        hover_background = c;
        return std::move(*this);
    }
    Item&& second_text(gui::Hsla c) {
        second_text_colour = c;
        return std::move(*this);
    }
    Item&& pointing(bool p = true) {
        pointer = p;
        return std::move(*this);
    }
    Item&& on_click(kit::Handler f) {
        shell.on_click(std::move(f));
        return std::move(*this);
    }

protected:
    gui::AnyElement build(gui::Window& window, gui::App& app) override;
};

} // namespace sevo_app::ui

namespace sevo_app::ui::style {

// The one UI scale percentage of the process: every view length is
// multiplied by it and divided by 100.
inline std::uint32_t& scale = core_kit::SCALE;

// `n` pixels at the current scale.
inline float s(float n) {
    return n * float(scale) / 100.0f;
}

// A design colour (0xRRGGBB of the light theme) in the active theme.
gui::Hsla c(std::uint32_t design);
// The same with alpha `a` (clamped to 0..1).
gui::Hsla fade(std::uint32_t design, float a);

using views::Icon;

// The primary look: semibold label, 12 (scaled) side padding.
kit::Button primary_button(const char* id, std::string label);
kit::Button primary_button_id(gui::ElementId id, std::string label);
// The default look with the same weight and padding and a light grey border;
// the caller adds the label.
kit::Button secondary_button(const char* id);
kit::Button secondary_button_id(gui::ElementId id);
// The secondary look with an icon and a label.
kit::Button link_button(const char* id, Icon icon, std::string label);
// A small, fully round icon button with a plain tooltip.
kit::Button pill(std::string id, Icon icon, std::string tooltip);

// A pill-shaped chip that is either chosen (light green, semibold) or not
// (outlined); 28 high. The three differ only in the form of the id.
kit::Button filter_tab(const char* id, std::string label, bool selected, gui::App& app);
kit::Button choice(gui::ElementId id, std::string label, bool selected, gui::App& app);
kit::Button segment(gui::ElementId id, std::string label, bool selected, gui::App& app);

// A square, unpadded clickable with the app's text colour, content's height
// and a relative line height of 1.618.
Item clickable(const char* id);
Item check_row(std::string id);
Item clickable_b(gui::ElementId id);
// A clickable row of the rail: rounded, faint hover fill, a light fill when
// selected.
Item rail_row(gui::ElementId id, bool selected);

// The extra-small "…" button that opens a menu.
kit::Button more_button(gui::ElementId id, gui::App& app);

// A tab whose label sits in a box with 14 (scaled) text, semibold while the
// tab is the selected one.
kit::Tab tab_label(gui::ElementId id, std::string text, bool selected);

// The call toolbar's button with a click handler. The kit's click handler
// carries no event, so the callback gets the window and the application.
kit::Button call_tool_button(gui::ElementId id, Icon icon, std::string label, std::string tooltip,
                             bool active, kit::Handler callback);

// The box fading in over 140 ms while it rises `rise` (scaled) pixels into
// place; 0 gives a pure fade-in.
gui::Animated rise_in(gui::Div element, const char* id, float rise);

// A side panel's button as its panel shows: in a box of its own under
// `box_id`, which rises 8 (scaled) pixels into place as it fades in (the
// entrance's own id `entrance_id`).
gui::Animated side_button(kit::Button button, const char* box_id, const char* entrance_id);

// The 56-px bar over a list pane with its 20-px semibold title, 20 in from
// both sides and a hairline below; the caller adds what sits at its end.
gui::Div pane_header(std::string title);

// ---- the settings-like dialogs ----
// A heading (14 px semibold) over its body, 8 between them and 16 below.
gui::Div section(std::string heading, gui::AnyElement body);
// A row `key` with its label and the kit's switch "{key}-switch"; a click
// sends the space's moderation setting `key` as the opposite of `checked`.
Item space_switch_row(const char* key, std::string label, bool checked, std::int64_t space,
                      gui::WeakEntity<Sevo> weak);

} // namespace sevo_app::ui::style
