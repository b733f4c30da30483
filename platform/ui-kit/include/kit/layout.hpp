#pragma once
// A sidebar of collapsible items with badges, and groups of panels whose
// dividers can be dragged; dragged sizes are kept under the group's id.
#include "kit/component.hpp"
#include "kit/controls.hpp"

#include <optional>
#include <string>
#include <vector>

namespace kit {

// Text at the end of a sidebar row, in place of a count badge; strong
// draws it semibold in the accent's colour, otherwise it is muted.
struct SidebarSuffix {
    std::string text;
    bool strong = false;
};

struct SidebarItem {
    std::string id; // the element is "<sidebar id>-<item id>"
    std::string label, icon;
    std::optional<uint32_t> badge; // a count shown at the end; nothing or 0 shows none
    bool active = false;
    Handler on_click;
    std::vector<SidebarItem> children; // items with children collapse and expand
    std::optional<SidebarSuffix> suffix{}; // "<sidebar id>-<item id>-suffix"
    // A row that only tells something: it takes no click and the arrows pass it by.
    bool inert = false;
};

struct SidebarGroup {
    std::string heading; // may be empty
    std::vector<SidebarItem> items;
};

// Arrows move the highlight, Right and Left expand and collapse, Enter
// clicks; a click on an item with children toggles it as well.
class Sidebar : public Component {
public:
    explicit Sidebar(gui::ElementId id) : Component(std::move(id)) {}
    Sidebar&& header(gui::AnyElement e) {
        header_ = std::move(e);
        return std::move(*this);
    }
    Sidebar&& footer(gui::AnyElement e) {
        footer_ = std::move(e);
        return std::move(*this);
    }
    Sidebar&& groups(std::vector<SidebarGroup> g) {
        groups_ = std::move(g);
        return std::move(*this);
    }
    Sidebar&& width(float w) {
        width_ = w;
        return std::move(*this);
    }
    // The width of what holds it (a resizable panel) in place of its own.
    Sidebar&& fill_width(bool f = true) {
        fill_width_ = f;
        return std::move(*this);
    }

protected:
    gui::AnyElement build(gui::Window& window, gui::App& app) override;

private:
    gui::AnyElement header_, footer_;
    std::vector<SidebarGroup> groups_;
    float width_ = 240;
    bool fill_width_ = false;
};

struct Panel {
    gui::AnyElement content;
    float size = 240; // initial size; the last panel takes what is left
    float min = 80;
    float max = 100000;
};

// Dividers are "<id>-divider-<n>", panels "<id>-panel-<n>".
class PanelGroup : public Component {
public:
    explicit PanelGroup(gui::ElementId id) : Component(std::move(id)) {}
    PanelGroup&& vertical(bool v = true) {
        vertical_ = v;
        return std::move(*this);
    }
    PanelGroup&& panel(Panel p) {
        panels_.push_back(std::move(p));
        return std::move(*this);
    }

protected:
    gui::AnyElement build(gui::Window& window, gui::App& app) override;

private:
    bool vertical_ = false;
    std::vector<Panel> panels_;
};

// The kept size of panel `index` in the group with this id, if it was dragged.
std::optional<float> kept_panel_size(gui::App& app, const std::string& group, std::size_t index);

} // namespace kit
