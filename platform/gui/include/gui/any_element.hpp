#pragma once
// The element interface and the owned element the frame keeps with its bounds.
#include "gui/forward.hpp"
#include "gui/geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace gui {

// Names elements whose state lasts between frames.
struct ElementId {
    std::string name;
    std::optional<int64_t> number;

    ElementId() = default;
    ElementId(const char *n) : name(n) {}
    ElementId(std::string n) : name(std::move(n)) {}
    ElementId(std::string_view n) : name(n) {}
    ElementId(int64_t n) : number(n) {}
    ElementId(int n) : number(n) {}
    ElementId(std::string n, int64_t i) : name(std::move(n)), number(i) {}
    // "name", "7" or "name-7".
    std::string text() const;
    uint64_t hash() const;
    friend bool operator==(const ElementId &, const ElementId &) = default;
};

namespace detail {
// Memory for objects that are made and dropped by the thousand in every frame
// (elements, their interactivity): blocks of a few sizes kept per thread for
// reuse, so that a frame does not go through the general allocator for each.
void *frame_allocate(std::size_t size);
void frame_release(void *p, std::size_t size) noexcept;

// The same blocks for the lists such objects hold (a container's children).
template <class T> struct FrameAllocator {
    using value_type = T;
    FrameAllocator() = default;
    template <class U> FrameAllocator(const FrameAllocator<U> &) {}
    T *allocate(std::size_t n) { return static_cast<T *>(frame_allocate(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { frame_release(p, n * sizeof(T)); }
    friend bool operator==(const FrameAllocator &, const FrameAllocator &) { return true; }
};
} // namespace detail

class Element {
public:
    virtual ~Element() = default;
    static void *operator new(std::size_t size) { return detail::frame_allocate(size); }
    static void operator delete(void *p, std::size_t size) noexcept {
        detail::frame_release(p, size);
    }
    static void *operator new(std::size_t size, std::align_val_t align) {
        return ::operator new(size, align);
    }
    static void operator delete(void *p, std::size_t size, std::align_val_t align) noexcept {
        (void)size; // not every compiler declares the sized aligned form
        ::operator delete(p, align);
    }
    // The id state is kept under, if any; it lives as long as the element.
    virtual const ElementId *element_id() const { return nullptr; }
    virtual LayoutId request_layout(Window &window, App &app) = 0;
    virtual void prepaint(Bounds /*bounds*/, Window & /*window*/, App & /*app*/) {}
    virtual void paint(Bounds bounds, Window &window, App &app) = 0;
};

// An owned element, with what the frame learned about it.
class AnyElement {
public:
    AnyElement() = default;
    AnyElement(std::unique_ptr<Element> e) : e_(std::move(e)) {}
    template <class E, class = std::enable_if_t<std::is_base_of_v<Element, std::decay_t<E>> &&
                                                !std::is_lvalue_reference_v<E>>>
    AnyElement(E &&e) : e_(take(std::move(e))) {}
    AnyElement(std::string text);
    AnyElement(const char *text);

    explicit operator bool() const { return e_ != nullptr; }
    Element *get() const { return e_.get(); }

    LayoutId request_layout(Window &window, App &app, std::size_t index);
    void prepaint(Window &window, App &app);
    void paint(Window &window, App &app);
    // Lays out and paints the element on its own, at `origin` with `available` space.
    void draw_at(Point origin, Size available, Window &window, App &app, bool fill_width = false,
                 bool fill_height = false);
    Bounds bounds() const { return bounds_; }
    LayoutId layout_id() const { return layout_; }

private:
    // An element that keeps its parts in a block of their own hands the block over.
    template <class E> static std::unique_ptr<Element> take(E &&e) {
        if constexpr (requires { std::move(e).into_element(); })
            return std::move(e).into_element();
        else
            return std::make_unique<std::decay_t<E>>(std::move(e));
    }
    std::unique_ptr<Element> e_;
    LayoutId layout_ = 0;
    uint64_t key_ = 0;
    Bounds bounds_;
};

// A container's children.
using ElementList = std::vector<AnyElement, detail::FrameAllocator<AnyElement>>;

} // namespace gui
