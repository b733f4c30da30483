#pragma once
// What a container element does with input: listeners, state styles, drag.
#include "gui/any_element.hpp"
#include "gui/handles.hpp"
#include "gui/input.hpp"
#include "gui/styled.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace gui {

struct DragPayload {
    std::shared_ptr<void> value;
    std::type_index type = typeid(void);
    std::function<AnyElement(Window &, App &)> preview;
    Point grab_offset;
};

using MouseDownFn = std::function<void(const MouseDownEvent &, Window &, App &)>;
using MouseUpFn = std::function<void(const MouseUpEvent &, Window &, App &)>;
using MouseMoveFn = std::function<void(const MouseMoveEvent &, Window &, App &)>;
using ScrollFn = std::function<void(const ScrollWheelEvent &, Window &, App &)>;
using ClickFn = std::function<void(const ClickEvent &, Window &, App &)>;
using KeyDownFn = std::function<void(const KeyDownEvent &, DispatchPhase, Window &, App &)>;
using ActionFn = std::function<void(const Action &, DispatchPhase, Window &, App &)>;
// A mouse listener of an element: the event (of the handler's type), the phase, and the
// element's hitbox in the frame that registered it.
using MouseHandlerFn =
    std::function<void(const void *event, DispatchPhase, Window &, App &, HitboxId)>;

struct Interactivity {
    // What the hover looks of a row and its listeners need: most elements with any
    // interactivity have only these, made and dropped by the thousand in every frame (their
    // lists too, so these take their room from the frame's blocks).
    std::string group;
    StyleFn hover_style;
    std::vector<std::pair<std::string, StyleFn>,
                detail::FrameAllocator<std::pair<std::string, StyleFn>>>
        group_hover_styles;
    std::vector<std::string, detail::FrameAllocator<std::string>> visible_on_group_hover;
    struct MouseHandler {
        std::type_index type;
        MouseHandlerFn fn;
    };
    // Built once with the element; each frame that draws it registers them by reference.
    std::vector<MouseHandler> mouse;
    std::vector<ClickFn> click;
    struct ActionHandler {
        std::type_index type;
        ActionFn fn;
        bool handles_bubble; // a bubble-phase handler stops the action unless it calls propagate()
    };
    // The rest, which fewer elements have, kept apart so that the common block stays small.
    struct Rare {
        std::string key_context;
        std::optional<FocusHandle> focus;
        std::optional<ScrollHandle> scroll;
        StyleFn active_style, focus_style;
        std::vector<KeyDownFn> key_down;
        std::vector<ActionHandler> actions;
        std::unique_ptr<DragPayload> drag;
        std::vector<std::pair<std::type_index, StyleFn>> drag_over;
        std::function<AnyElement(Window &, App &)> tooltip;
        static void *operator new(std::size_t size) { return detail::frame_allocate(size); }
        static void operator delete(void *p, std::size_t size) noexcept {
            detail::frame_release(p, size);
        }
    };
    // Nothing when none of the rare parts is set.
    const Rare *rare() const { return rare_.get(); }
    // For setting them.
    Rare &more() {
        if (!rare_)
            rare_.reset(new Rare);
        return *rare_;
    }
    bool occlude = false;
    bool block_mouse = false;
    // The element and each frame that registered its handlers share it: the frame's
    // listeners refer to the handlers here instead of copying them.
    uint32_t holders = 1;
    struct Release {
        void operator()(Interactivity *ia) const noexcept {
            if (--ia->holders == 0)
                delete ia;
        }
    };
    using Ptr = std::unique_ptr<Interactivity, Release>;

    Interactivity();
    ~Interactivity();
    static void *operator new(std::size_t size) { return detail::frame_allocate(size); }
    static void operator delete(void *p, std::size_t size) noexcept {
        detail::frame_release(p, size);
    }

private:
    std::unique_ptr<Rare> rare_;
};

} // namespace gui
