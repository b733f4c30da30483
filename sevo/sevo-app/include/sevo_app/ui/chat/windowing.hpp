#pragma once
// Long scrolling lists that build only the items near the view: each list
// remembers, by its scroll handle, which item every child of its last frame
// held and how tall each item came out, and gives the range of items worth
// building with the heights of the others for the spacers around it.
#include "gui/forward.hpp"

#include <gui/handles.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace sevo_app::net {
struct Msg;
} // namespace sevo_app::net

namespace sevo_app::ui::chat {

// From this many messages on, a conversation's log builds those near the view only: a few
// of the server's pages are built whole. Built whole, a frame of a thread of 1,000
// messages took 57 ms and of a chat of 1,000 70 ms (pane_bench, space_bench), four
// frames of the 16.7 ms a frame may take, and what a frame builds grew with every message
// a page brings (a page of 100,000 posts); so 0.36 ms and 0.55 ms, bounded by the view.
inline constexpr std::size_t kLogWindowedFrom = 120;
// The items' keys of a log of messages: their ids.
std::vector<std::int64_t> message_keys(const std::vector<net::Msg>& messages);

// What a list learned from its last frame. Item keys are never 0; 0 marks
// the children that are no item (buttons, spacers).
struct ListMemo {
    std::weak_ptr<gui::ScrollHandle::State> state;
    std::vector<std::int64_t> child_key; // by child index
    std::unordered_map<std::int64_t, float> heights;
    float width = -1;
    // The height assumed for items never laid out: fixed once chosen, so
    // that spacers do not move what shows as more items are measured.
    float guess = 0;
};

// The memo of the list behind `scroll`, with the heights of its last frame
// taken in (forgotten when the width changed, as text wraps anew).
ListMemo& list_memo(const gui::ScrollHandle& scroll);

// The items to build: within half a view above and one and a half below
// what shows, centred on `reveal` when given or at the end with `stick`;
// `above` and `below` are the heights of the items left out. `lead` is
// what the list holds above its first item, `gap` the space between items.
struct BuiltSpan {
    std::size_t first = 0, end = 0;
    float above = 0, below = 0;
};
BuiltSpan built_span(ListMemo& memo, const std::vector<std::int64_t>& keys,
                     const gui::ScrollHandle& scroll, gui::Window& window, float lead, float gap,
                     std::optional<std::size_t> reveal, bool stick);

// A spacer of `height` into `list`, standing for the items left out (none when 0).
void add_spacer(gui::Div& list, ListMemo& memo, float height);

// The items of a long list of `keys` to build this frame, in a list whose first `before`
// children are no items: all of them below `windowed_from`, else those near the view, as
// built_span gives them. An item the handle was asked to bring into view (by its place
// among the children of the list built whole) is the one the span stands on; `reveal`
// names it, and the list asks the handle again for that item's place among the children
// it builds.
struct WindowedItems {
    BuiltSpan span;
    std::optional<std::size_t> reveal;
};
WindowedItems windowed_items(ListMemo& memo, const std::vector<std::int64_t>& keys,
                             const gui::ScrollHandle& scroll, gui::Window& window, float lead,
                             float gap, std::size_t before, bool stick,
                             std::size_t windowed_from);

// A column of `count` rows (`row(i)` builds row i), `gap` apart, at most `most_height` high
// and scrolling beyond, kept scrolled by its place in the window: only the rows near its
// view are built (a list of people by the thousand).
gui::Div scrolled_rows(gui::Window& window, gui::ElementId id, float most_height, float gap,
                       std::size_t count, const std::function<gui::AnyElement(std::size_t)>& row);

// The rows of a plain list of `count` items into `list`, the scrolling box
// tracked by `scroll`: all of them below `windowed_from`, else those near
// the view between spacers. `lead` and `gap` as for `built_span`; `row(i)`
// builds item i.
void add_windowed_rows(gui::Div& list, const gui::ScrollHandle& scroll, gui::Window& window,
                       std::size_t count, float lead, float gap, std::size_t windowed_from,
                       const std::function<gui::AnyElement(std::size_t)>& row);

} // namespace sevo_app::ui::chat
