#pragma once
// A sectioned list driven by a delegate: items share one height, section
// headers have their own; only the visible rows are built, arrows move the selection, Enter
// confirms it and a right click opens the delegate's context menu for the row.
#include "kit/component.hpp"
#include "kit/menu.hpp"

#include <memory>
#include <optional>

namespace kit {

struct IndexPath {
    std::size_t section = 0, row = 0;
    friend bool operator==(const IndexPath&, const IndexPath&) = default;
};

// A list's selection held by its owner instead of the list: the owner
// selects a row and has it scrolled into view at the next layout; clicks
// and keys write the selection here too.
struct ListSelection {
    std::optional<IndexPath> selected;
    bool reveal = false;
    void select_and_reveal(IndexPath ix) {
        selected = ix;
        reveal = true;
    }
};

class ListDelegate {
public:
    virtual ~ListDelegate() = default;
    virtual std::size_t sections_count() const { return 1; }
    virtual std::size_t items_count(std::size_t section) const = 0;
    // A header row above the section's items; nothing for none.
    virtual std::optional<std::string> section_header(std::size_t) const { return std::nullopt; }
    // The height of a section's header row; nothing for the list's row height.
    virtual std::optional<float> header_height(std::size_t) const { return std::nullopt; }
    virtual gui::AnyElement render_item(IndexPath ix, bool selected, gui::Window& window,
                                       gui::App& app) = 0;
    // Shown when there are no items at all.
    virtual gui::AnyElement render_empty(gui::Window&, gui::App&) {
        return gui::AnyElement("Žádné položky");
    }
    virtual void selection_changed(std::optional<IndexPath>, gui::Window&, gui::App&) {}
    // A click with Ctrl or Shift held selected the row: only a selection,
    // not the act of a plain click. By default it is told as any selection.
    virtual void selected_by_modified_click(IndexPath ix, gui::Window& w, gui::App& a) {
        selection_changed(ix, w, a);
    }
    virtual void confirm(IndexPath, gui::Window&, gui::App&) {}
    // The context menu of a row; an empty builder shows none.
    virtual MenuBuilder context_menu(IndexPath) { return {}; }
    // While true the list shows its loading indicator.
    virtual bool loading() const { return false; }
    // Whether a section with items has a header row.
    virtual bool has_header(std::size_t section) const { return section_header(section).has_value(); }
    // A header row the delegate draws itself; nothing draws the header's
    // text in the list's own style.
    virtual std::optional<gui::AnyElement> render_header(std::size_t, gui::Window&, gui::App&) {
        return std::nullopt;
    }
};

// Rows are "<id>-row-<section>-<row>", headers "<id>-header-<section>",
// the loading indicator "<id>-loading".
class ListView : public Component {
public:
    ListView(gui::ElementId id, std::shared_ptr<ListDelegate> delegate)
        : Component(std::move(id)), delegate_(std::move(delegate)) {}
    ListView&& row_height(float h) {
        row_height_ = h;
        return std::move(*this);
    }
    // The owner's selection in place of the list's own.
    ListView&& selection(std::shared_ptr<ListSelection> shared) {
        selection_ = std::move(shared);
        return std::move(*this);
    }
    // The owner's scroll position in place of the list's own (an owner that
    // shows other rows in the same list moves it back to the top).
    ListView&& track_scroll(gui::ScrollHandle handle) {
        scroll_ = std::move(handle);
        return std::move(*this);
    }

protected:
    gui::AnyElement build(gui::Window& window, gui::App& app) override;

private:
    std::shared_ptr<ListDelegate> delegate_;
    float row_height_ = 32;
    std::shared_ptr<ListSelection> selection_;
    std::optional<gui::ScrollHandle> scroll_;
};

} // namespace kit
