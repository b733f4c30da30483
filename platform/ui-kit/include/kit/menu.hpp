#pragma once
// Popup menus, built by a closure each time they open, and the triggers that
// open them: a context-menu wrapper (right click at the pointer), a dropdown
// trigger (under an element) and a popover trigger (any content).
#include "kit/component.hpp"
#include "kit/controls.hpp"
#include "kit/forward.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {

using MenuBuilder = std::function<void(PopupMenu&, gui::Window&, gui::App&)>;
using OpenChange = std::function<void(bool, gui::Window&, gui::App&)>;

struct MenuItem {
    enum class Kind { Entry, Heading, Separator, Submenu, Custom };
    Kind kind = Kind::Entry;
    std::string label, icon, hint;
    bool checked = false, disabled = false;
    Handler handler;
    std::shared_ptr<gui::Action> action;
    MenuBuilder submenu;
    std::function<gui::AnyElement(gui::Window&, gui::App&)> custom;

    bool selectable() const {
        return !disabled && (kind == Kind::Entry || kind == Kind::Submenu ||
                             (kind == Kind::Custom && (handler || action)));
    }
};

class PopupMenu {
public:
    PopupMenu& entry(std::string label, Handler handler);
    // Dispatches the action, to the menu's action target if it has one. The
    // key bound to the action shows as the hint.
    PopupMenu& entry(std::string label, const gui::Action& action);
    PopupMenu& heading(std::string label);
    PopupMenu& separator();
    PopupMenu& submenu(std::string label, MenuBuilder build);
    // An entry drawn by the caller; it is chosen like any other when it has a handler.
    PopupMenu& custom(std::function<gui::AnyElement(gui::Window&, gui::App&)> build,
                      Handler handler = {});
    // Modifiers of the last entry.
    PopupMenu& icon(std::string name);
    PopupMenu& checked(bool c = true);
    PopupMenu& hint(std::string text);
    PopupMenu& disabled(bool d = true);

    PopupMenu& min_width(float w) {
        min_width_ = w;
        return *this;
    }
    // A width the menu keeps whatever its entries hold: a longer label does
    // not widen it. None leaves the width to the entries, from `min_width` up.
    PopupMenu& width(float w) {
        width_ = w;
        return *this;
    }
    // The widest the menu grows with its entries; a longer entry is cut to it.
    PopupMenu& max_width(float w) {
        max_width_ = w;
        return *this;
    }
    PopupMenu& max_height(float h) {
        max_height_ = h;
        return *this;
    }
    // Where the entries' actions are dispatched.
    PopupMenu& action_target(gui::FocusHandle focus) {
        target_ = std::move(focus);
        return *this;
    }

    std::vector<MenuItem> items;
    float min_width_ = 180;
    std::optional<float> width_;
    std::optional<float> max_width_;
    float max_height_ = 420;
    std::optional<gui::FocusHandle> target_;
};

struct MenuLevel;

// The state of an open menu, kept by its trigger.
struct MenuStack {
    std::vector<std::shared_ptr<MenuLevel>> levels; // the menu and its open submenus
    gui::FocusHandle focus;
    // The key contexts the entries' key hints are read in: where the focus
    // was when the menu opened.
    std::vector<std::vector<std::string>> key_contexts;
    // What had the keyboard when the menu opened; it gets it back on closing.
    std::optional<gui::FocusHandle> return_to;
    bool open() const { return !levels.empty(); }
};

// Opens the menu built by `build` at `position` (window coordinates).
void open_menu(MenuStack& stack, const MenuBuilder& build, gui::Point position, gui::Window& window,
               gui::App& app);
// Opens the menu under `trigger`, or above it when there is no room below.
void open_menu(MenuStack& stack, const MenuBuilder& build, gui::Bounds trigger, gui::Window& window,
               gui::App& app);

// Where a floating panel of `size` goes next to `trigger` (window
// coordinates), `gap` away: below it, or to its right. Without room there it
// flips to the other side when that has more room, and it is shifted inward
// so that it stays inside the window.
enum class PopupSide { Below, Right };
gui::Point place_popup(gui::Bounds trigger, gui::Size size, gui::Size window, PopupSide side,
                      float gap);
void close_menu(MenuStack& stack, gui::Window& window);
// The open menu as a floating element; `id` names the panel ("<id>", items "<id>-item-<n>",
// submenus "<id>-sub-<level>").
gui::AnyElement menu_element(std::shared_ptr<MenuStack> stack, std::string id, OpenChange on_change,
                            gui::FocusHandle restore, gui::Window& window, gui::App& app);

// Wraps content; a right click on it opens the menu at the pointer. The
// menu panel's id is "context-menu-<id>".
class ContextMenu : public Component {
public:
    explicit ContextMenu(gui::ElementId id) : Component(std::move(id)) {}
    ContextMenu&& child(gui::AnyElement e) {
        child_ = std::move(e);
        return std::move(*this);
    }
    ContextMenu&& menu(MenuBuilder b) {
        build_ = std::move(b);
        return std::move(*this);
    }
    ContextMenu&& on_open_change(OpenChange f) {
        change_ = std::move(f);
        return std::move(*this);
    }

protected:
    gui::AnyElement build(gui::Window& window, gui::App& app) override;

private:
    gui::AnyElement child_;
    MenuBuilder build_;
    OpenChange change_;
};

// A trigger (usually a button) that opens a menu under itself on click,
// Enter or Space. The menu panel's id is "<id>-menu".
class DropdownMenu : public Component {
public:
    explicit DropdownMenu(gui::ElementId id) : Component(std::move(id)) {}
    DropdownMenu&& trigger(gui::AnyElement e) {
        trigger_ = std::move(e);
        return std::move(*this);
    }
    DropdownMenu&& menu(MenuBuilder b) {
        build_ = std::move(b);
        return std::move(*this);
    }
    DropdownMenu&& on_open_change(OpenChange f) {
        change_ = std::move(f);
        return std::move(*this);
    }

protected:
    gui::AnyElement build(gui::Window& window, gui::App& app) override;

private:
    gui::AnyElement trigger_;
    MenuBuilder build_;
    OpenChange change_;
};

// A button with a main action and a chevron part that opens a menu.
class SplitButton : public Component {
public:
    explicit SplitButton(gui::ElementId id) : Component(std::move(id)) {}
    SplitButton&& label(std::string l) {
        label_ = std::move(l);
        return std::move(*this);
    }
    SplitButton&& icon(std::string i) {
        icon_ = std::move(i);
        return std::move(*this);
    }
    SplitButton&& primary() {
        primary_ = true;
        return std::move(*this);
    }
    SplitButton&& on_click(Handler f) {
        click_ = std::move(f);
        return std::move(*this);
    }
    SplitButton&& menu(MenuBuilder b) {
        build_ = std::move(b);
        return std::move(*this);
    }
    // A main part of the caller's own (a ribbon's large button, say) in place
    // of the label, icon and click above; the menu part is then flat.
    SplitButton&& main(Button b) {
        main_ = std::make_shared<Button>(std::move(b));
        return std::move(*this);
    }

protected:
    gui::AnyElement build(gui::Window& window, gui::App& app) override;

private:
    std::string label_, icon_;
    std::shared_ptr<Button> main_;
    bool primary_ = false;
    Handler click_;
    MenuBuilder build_;
};

using ContentBuilder = std::function<gui::AnyElement(gui::Window&, gui::App&)>;

// A trigger that opens a floating panel with any content under itself; a
// press outside or Escape dismisses it. The panel's id is "<id>-popover".
class Popover : public Component {
public:
    explicit Popover(gui::ElementId id) : Component(std::move(id)) {}
    Popover&& trigger(gui::AnyElement e) {
        trigger_ = std::move(e);
        return std::move(*this);
    }
    Popover&& content(ContentBuilder b) {
        content_ = std::move(b);
        return std::move(*this);
    }
    Popover&& width(float w) {
        width_ = w;
        return std::move(*this);
    }
    Popover&& padding(float p) {
        padding_ = p;
        return std::move(*this);
    }
    Popover&& on_open_change(OpenChange f) {
        change_ = std::move(f);
        return std::move(*this);
    }
    // Open exactly while `o` is set, for a caller that keeps the state
    // itself; the trigger and the dismissal still report their wish through
    // `on_open_change`.
    Popover&& open(bool o) {
        open_ = o;
        return std::move(*this);
    }

protected:
    gui::AnyElement build(gui::Window& window, gui::App& app) override;

private:
    gui::AnyElement trigger_;
    ContentBuilder content_;
    std::optional<float> width_;
    float padding_ = 12;
    OpenChange change_;
    std::optional<bool> open_;
};

// The card of a popover without its trigger, for a panel the caller places
// itself (at the pointer, say): the popover's look, `width` and `padding`
// (unscaled; none leaves the width to the content), and `dismiss` run by a
// press outside it.
gui::Div popover_card(gui::ElementId id, std::optional<float> width, float padding,
                      gui::AnyElement content, Handler dismiss, gui::Window& window,
                      gui::App& app);

// Floats its child next to a trigger, placed by place_popup once its size is known.
class PopupAnchor : public gui::Element {
public:
    PopupAnchor(gui::Bounds trigger, PopupSide side, float gap, gui::AnyElement child)
        : trigger_(trigger), side_(side), gap_(gap),
          anchored_(gui::anchored().child(std::move(child))) {}
    gui::LayoutId request_layout(gui::Window& window, gui::App& app) override {
        return anchored_.request_layout(window, app);
    }
    void prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) override;
    void paint(gui::Bounds bounds, gui::Window& window, gui::App& app) override {
        anchored_.paint(bounds, window, app);
    }

private:
    gui::Bounds trigger_;
    PopupSide side_;
    float gap_;
    gui::Anchored anchored_;
};

// Wraps an element and records where it was laid out.
class Probe : public gui::Element {
public:
    Probe(gui::AnyElement child, std::shared_ptr<gui::Bounds> out)
        : child_(std::move(child)), out_(std::move(out)) {}
    gui::LayoutId request_layout(gui::Window& window, gui::App& app) override {
        return child_.request_layout(window, app, 0);
    }
    void prepaint(gui::Bounds, gui::Window& window, gui::App& app) override {
        child_.prepaint(window, app);
        *out_ = child_.bounds();
    }
    void paint(gui::Bounds, gui::Window& window, gui::App& app) override { child_.paint(window, app); }

private:
    gui::AnyElement child_;
    std::shared_ptr<gui::Bounds> out_;
};

} // namespace kit
