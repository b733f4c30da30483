#pragma once
// What one frame registers for input: hitboxes, mouse listeners, the
// dispatch tree of key contexts and action handlers, focus order.
#include "gui/window.hpp"

#include <unordered_map>
#include <unordered_set>

namespace gui {

struct Frame {
    struct Hitbox {
        Bounds bounds;
        uint64_t key;
        int parent; // index, -1 for none
        bool occlude;
        // Of an element shown only while a group is hovered, and not shown:
        // the pointer passes through it and its children.
        bool hidden = false;
    };
    // A listener is a function of its own, or a record `call` reads: an element's
    // interactivity (`target`, kept alive by the frame), its hitbox, and its key (the
    // element's, or the place of the handler in the interactivity's list).
    struct MouseListener {
        using Call = void (*)(const MouseListener &, const void *event, DispatchPhase, Window &,
                              App &);
        std::type_index type;
        std::function<void(const void *, DispatchPhase, Window &, App &)> fn;
        Call call = nullptr;
        const void *target = nullptr;
        HitboxId hitbox = 0;
        uint64_t key = 0;
        void operator()(const void *event, DispatchPhase phase, Window &w, App &a) const {
            if (call)
                call(*this, event, phase, w, a);
            else
                fn(event, phase, w, a);
        }
    };
    struct DispatchNode {
        int parent = -1;
        std::vector<std::string> contexts;
        std::optional<uint64_t> focus;
        // The key and action handlers of the element that made the node, before those
        // added to the node itself.
        const Interactivity *element = nullptr;
        std::vector<KeyDownFn> keys;
        std::vector<Interactivity::ActionHandler> actions;
    };
    struct DeferredDraw {
        std::shared_ptr<AnyElement> element;
        Point origin;
        int priority;
        int dispatch_parent;
        uint64_t key;
        TextStyle text_style;
        // The hover groups around the place it was deferred from.
        std::vector<std::pair<std::string, HitboxId>> groups;
        // Moved to lie inside the window where it would cross an edge; where
        // its bottom goes instead when it does not fit below (a tooltip goes
        // above the pointer).
        bool keep_inside = true;
        std::optional<float> flipped_bottom{};
        // Kept inside the view it was placed in rather than the window:
        // clipped to it, and the pointer over it is over its owner's
        // hitbox too.
        std::optional<Bounds> view{};
        HitboxId owner = 0;
    };
    // A scrolling element, for the keys that scroll (Page Up and Down, Home,
    // End): its offset, its hitbox, the height of its view and the focus
    // stops drawn inside it (indexes into `focus_order`).
    struct ScrollArea {
        std::shared_ptr<ScrollHandle::State> state;
        HitboxId hitbox;
        float page;
        std::size_t focus_begin, focus_end;
    };
    struct Tooltip {
        HitboxId hitbox;
        uint64_t key;
        std::function<AnyElement(Window &, App &)> build;
        const std::function<AnyElement(Window &, App &)> *element_build = nullptr;
        const std::function<AnyElement(Window &, App &)> &builder() const {
            return element_build ? *element_build : build;
        }
    };

    Frame() = default;
    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;
    ~Frame() {
        for (Interactivity *ia : kept)
            Interactivity::Release()(ia);
    }
    // Empties the frame for the next one to be built in, keeping its lists' storage.
    void reset() {
        for (Interactivity *ia : kept)
            Interactivity::Release()(ia);
        kept.clear();
        hitboxes.clear();
        hovered.clear();
        hovered_keys.clear();
        mouse.clear();
        nodes.erase(nodes.begin() + 1, nodes.end());
        nodes[0] = DispatchNode{};
        focus_order.clear();
        groups.clear();
        painting_groups.clear();
        shown.clear();
        cursors.clear();
        inputs.clear();
        inspected.clear();
        inspect_stack.clear();
        drawn = DrawnFrame{};
        drawn_stack.clear();
        deferred.clear();
        tooltips.clear();
        scroll_areas.clear();
        focus_scroll_areas.clear();
    }
    // Shares the element's interactivity with this frame, for records that refer to it.
    const Interactivity &keep(Interactivity &ia) {
        ++ia.holders;
        kept.push_back(&ia);
        return ia;
    }

    std::vector<Hitbox> hitboxes;
    std::vector<int> hovered; // top first
    std::unordered_set<uint64_t> hovered_keys;
    std::vector<MouseListener> mouse;
    std::vector<DispatchNode> nodes{DispatchNode{}};
    std::vector<FocusHandle> focus_order;
    std::unordered_map<std::string, HitboxId> groups;
    // The groups whose children are prepainting or painting now, innermost
    // last: one name used by many rows answers for the row being drawn.
    std::unordered_map<std::string, std::vector<HitboxId>> painting_groups;
    // The keys of the elements shown only on a group's hover that this frame
    // painted: in the next frame they take the pointer from the start.
    std::unordered_set<uint64_t> shown;
    std::vector<std::pair<HitboxId, CursorStyle>> cursors;
    // Every text input drawn, by its focus id: typing that comes after a
    // focus move and before the next frame goes to the newly focused one.
    std::vector<std::pair<uint64_t, std::shared_ptr<InputHandler>>> inputs;
    std::vector<Inspected> inspected;
    std::vector<std::size_t> inspect_stack;
    DrawnFrame drawn;
    std::vector<int> drawn_stack;
    std::vector<DeferredDraw> deferred;
    std::vector<Tooltip> tooltips;
    std::vector<ScrollArea> scroll_areas; // outermost first
    // For each of `focus_order`: the scroll areas drawn inside that element.
    std::vector<std::pair<std::size_t, std::size_t>> focus_scroll_areas;
    std::vector<Interactivity *> kept;
};

} // namespace gui
