#pragma once
// What one frame registers for input: hitboxes, mouse listeners, the
// dispatch tree of key contexts and action handlers, focus order.
#include "ui/window.hpp"

#include <unordered_map>
#include <unordered_set>

namespace ui {

struct Frame {
    struct Hitbox {
        Bounds bounds;
        uint64_t key;
        int parent; // index, -1 for none
        bool occlude;
    };
    struct MouseListener {
        std::type_index type;
        std::function<void(const void *, DispatchPhase, Window &, App &)> fn;
    };
    struct DispatchNode {
        int parent = -1;
        std::vector<std::string> contexts;
        std::optional<uint64_t> focus;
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
    };
    struct Tooltip {
        HitboxId hitbox;
        uint64_t key;
        std::function<AnyElement(Window &, App &)> build;
    };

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
    std::vector<std::pair<HitboxId, CursorStyle>> cursors;
    std::shared_ptr<InputHandler> input;
    std::vector<Inspected> inspected;
    std::vector<std::size_t> inspect_stack;
    std::vector<DeferredDraw> deferred;
    std::vector<Tooltip> tooltips;
};

} // namespace ui
