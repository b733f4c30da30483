#pragma once
// Buttons, switches, checkboxes and tab bars. They hold no state of their
// own beyond focus: the caller passes the current value and hears of
// changes through the handlers.
#include "kit/component.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {

using Handler = std::function<void(gui::Window&, gui::App&)>;

enum class Variant { Default, Primary, Ghost, Danger, Custom };
enum class ButtonSize { XSmall, Small, Medium };

struct CustomColors {
    gui::Hsla background, foreground, hover;
    // The background while pressed; the hover colour when unset.
    std::optional<gui::Hsla> pressed{};
    // A soft shadow under the button.
    bool shadow = false;
    // The ring while the button has the keyboard; the kit's when unset (one
    // made for the theme's own surfaces).
    std::optional<gui::Hsla> ring{};
};

// Parts of a button's look that replace the kit's own; what is left unset
// keeps the kit's value. Unlike `refine`, shared looks can read them back.
struct ButtonStyle {
    std::optional<float> pad_left, pad_right, pad_top, pad_bottom;
    std::optional<float> font_weight;
    std::optional<float> text_size;
    std::optional<gui::Length> line_height; // pixels or relative to the text size
    std::optional<float> radius;           // all four corners
    std::optional<float> border_width;     // all four sides
    std::optional<gui::Hsla> border_color;
    std::optional<gui::Hsla> background;
    std::optional<gui::Length> height;
    bool auto_height = false; // the content's height instead of the size's
    // In place of the pointing hand of enabled buttons.
    std::optional<gui::CursorStyle> cursor;
};

class Button : public Component {
public:
    explicit Button(gui::ElementId id) : Component(std::move(id)) {}
    Button&& label(std::string text) {
        label_ = std::move(text);
        return std::move(*this);
    }
    // An icon from the assets ("icons/<name>.svg").
    Button&& icon(std::string name) {
        icon_ = std::move(name);
        return std::move(*this);
    }
    Button&& variant(Variant v) {
        variant_ = v;
        return std::move(*this);
    }
    Button&& primary() { return variant(Variant::Primary); }
    Button&& ghost() { return variant(Variant::Ghost); }
    Button&& danger() { return variant(Variant::Danger); }
    Button&& custom(CustomColors c) {
        custom_ = c;
        return variant(Variant::Custom);
    }
    Button&& size(ButtonSize s) {
        size_ = s;
        return std::move(*this);
    }
    Button&& tooltip(std::string text) {
        tooltip_ = std::move(text);
        return std::move(*this);
    }
    // A tooltip that also shows the key bound to the action.
    Button&& tooltip(std::string text, const gui::Action& action) {
        tooltip_ = std::move(text);
        tooltip_action_ = std::shared_ptr<gui::Action>(action.boxed_clone());
        return std::move(*this);
    }
    Button&& disabled(bool d = true) {
        disabled_ = d;
        return std::move(*this);
    }
    Button&& selected(bool s = true) {
        selected_ = s;
        return std::move(*this);
    }
    Button&& on_click(Handler f) {
        click_ = std::move(f);
        return std::move(*this);
    }
    // The large icon-over-label button of ribbons.
    Button&& ribbon(bool r = true) {
        ribbon_ = r;
        return std::move(*this);
    }
    // A trailing chevron, for buttons that open a menu.
    Button&& chevron(bool c = true) {
        chevron_ = c;
        return std::move(*this);
    }
    Button&& full_width(bool f = true) {
        full_width_ = f;
        return std::move(*this);
    }
    // Style changes made after the button's own look (weight, padding, border
    // colour): shared looks built on the kit's buttons set them here.
    Button&& refine(gui::StyleFn f) {
        refine_ = std::move(f);
        return std::move(*this);
    }
    ButtonStyle& overrides() { return overrides_; }
    const ButtonStyle& overrides() const { return overrides_; }
    // Content drawn after the icon and label; a button with children is no
    // square icon button.
    Button&& child(gui::AnyElement e) {
        children_.push_back(std::move(e));
        return std::move(*this);
    }

protected:
    gui::AnyElement build(gui::Window& window, gui::App& app) override;

private:
    std::string label_, icon_, tooltip_;
    ButtonStyle overrides_;
    std::vector<gui::AnyElement> children_;
    std::shared_ptr<gui::Action> tooltip_action_;
    Variant variant_ = Variant::Default;
    ButtonSize size_ = ButtonSize::Medium;
    CustomColors custom_;
    bool disabled_ = false, selected_ = false, ribbon_ = false, chevron_ = false,
         full_width_ = false;
    Handler click_;
    gui::StyleFn refine_;
};

// The text a button's tooltip shows: the text and the bound key.
std::string tooltip_text(gui::App& app, const std::string& text, const gui::Action* action);

using ToggleHandler = std::function<void(bool, gui::Window&, gui::App&)>;

// A control that is on or off, with a label beside it: what a switch and a
// check box share. They differ only in the look of the part that shows the
// state, which each builds itself.
template <class Self>
class Toggle : public Component {
public:
    explicit Toggle(gui::ElementId id) : Component(std::move(id)) {}
    Self&& checked(bool c) {
        checked_ = c;
        return std::move(self());
    }
    Self&& label(std::string l) {
        label_ = std::move(l);
        return std::move(self());
    }
    Self&& disabled(bool d = true) {
        disabled_ = d;
        return std::move(self());
    }
    Self&& on_change(ToggleHandler f) {
        change_ = std::move(f);
        return std::move(self());
    }

protected:
    bool checked_ = false, disabled_ = false;
    std::string label_;
    ToggleHandler change_;

private:
    Self& self() { return static_cast<Self&>(*this); }
};

// A track with a sliding knob.
class Switch : public Toggle<Switch> {
public:
    using Toggle::Toggle;

protected:
    gui::AnyElement build(gui::Window& window, gui::App& app) override;
};

// A box with a tick.
class Checkbox : public Toggle<Checkbox> {
public:
    using Toggle::Toggle;

protected:
    gui::AnyElement build(gui::Window& window, gui::App& app) override;
};

using IndexHandler = std::function<void(std::size_t, gui::Window&, gui::App&)>;

// One tab in the look of a tab bar's, holding any children; without an id
// it keeps no state.
class Tab : public Component {
public:
    Tab() = default;
    explicit Tab(gui::ElementId id) : Component(std::move(id)) {}
    Tab&& selected(bool s = true) {
        selected_ = s;
        return std::move(*this);
    }
    Tab&& child(gui::AnyElement e) {
        children_.push_back(std::move(e));
        return std::move(*this);
    }
    Tab&& on_click(Handler f) {
        click_ = std::move(f);
        return std::move(*this);
    }

protected:
    gui::AnyElement build(gui::Window& window, gui::App& app) override;

private:
    bool selected_ = false;
    std::vector<gui::AnyElement> children_;
    Handler click_;
};

// Tabs are "<id>-tab-<index>".
class TabBar : public Component {
public:
    explicit TabBar(gui::ElementId id) : Component(std::move(id)) {}
    TabBar&& tabs(std::vector<std::string> labels) {
        labels_ = std::move(labels);
        return std::move(*this);
    }
    TabBar&& selected(std::size_t index) {
        selected_ = index;
        return std::move(*this);
    }
    // Tabs drawn as segments of one pill.
    TabBar&& segmented(bool s = true) {
        segmented_ = s;
        return std::move(*this);
    }
    TabBar&& on_click(IndexHandler f) {
        click_ = std::move(f);
        return std::move(*this);
    }

protected:
    gui::AnyElement build(gui::Window& window, gui::App& app) override;

private:
    std::vector<std::string> labels_;
    std::size_t selected_ = 0;
    bool segmented_ = false;
    IndexHandler click_;
};

} // namespace kit
