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

namespace sevo_app::ui::chat {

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

// The rows of a plain list of `count` items into `list`, the scrolling box
// tracked by `scroll`: all of them below `windowed_from`, else those near
// the view between spacers. `lead` and `gap` as for `built_span`; `row(i)`
// builds item i.
void add_windowed_rows(gui::Div& list, const gui::ScrollHandle& scroll, gui::Window& window,
                       std::size_t count, float lead, float gap, std::size_t windowed_from,
                       const std::function<gui::AnyElement(std::size_t)>& row);

} // namespace sevo_app::ui::chat
