// The memo of a long list and the range of its items worth building.
#include "sevo_app/ui/chat/windowing.hpp"

#include "sevo_app/ui/shared/style.hpp"

#include <gui/div.hpp>
#include <gui/window.hpp>

#include <algorithm>

namespace sevo_app::ui::chat {

ListMemo& list_memo(const gui::ScrollHandle& scroll) {
    static std::vector<std::unique_ptr<ListMemo>> memos;
    const auto state = scroll.state();
    std::erase_if(memos, [](const auto& m) { return m->state.expired(); });
    ListMemo* memo = nullptr;
    for (auto& m : memos)
        if (m->state.lock() == state)
            memo = m.get();
    if (!memo) {
        memos.push_back(std::make_unique<ListMemo>());
        memo = memos.back().get();
        memo->state = state;
    }
    if (state->bounds.size.width != memo->width) {
        memo->heights.clear();
        // The guess of a list laid out for the first time stays: its items were built at
        // the width learnt now.
        if (memo->width > 0)
            memo->guess = 0;
        memo->width = state->bounds.size.width;
    }
    const std::size_t n = std::min(state->children.size(), memo->child_key.size());
    for (std::size_t k = 0; k < n; ++k)
        if (memo->child_key[k] != 0)
            memo->heights[memo->child_key[k]] = state->children[k].size.height;
    return *memo;
}

BuiltSpan built_span(ListMemo& memo, const std::vector<std::int64_t>& keys,
                     const gui::ScrollHandle& scroll, gui::Window& window, float lead, float gap,
                     std::optional<std::size_t> reveal, bool stick) {
    float known = 0;
    std::size_t measured = 0;
    for (std::int64_t key : keys)
        if (auto h = memo.heights.find(key); h != memo.heights.end()) {
            known += h->second;
            ++measured;
        }
    // Chosen once, from the items measured, or before any is: a guess taken up on a later
    // frame would move the spacers, and with them an item just brought into view.
    if (memo.guess <= 0)
        memo.guess = measured > 0 ? known / float(measured) : style::s(80);
    const float guess = memo.guess;
    std::vector<float> tops(keys.size() + 1, 0);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto h = memo.heights.find(keys[i]);
        tops[i + 1] = tops[i] + (h != memo.heights.end() ? h->second : guess) + gap;
    }
    const auto state = scroll.state();
    const float view =
        state->bounds.size.height > 0 ? state->bounds.size.height : window.viewport_size().height;
    float top = -scroll.offset().y - lead;
    if (reveal && *reveal < keys.size())
        top = tops[*reveal] - view / 2;
    else if (stick)
        top = tops.back() - view;
    const float lo = top - view / 2, hi = top + view * 1.5f;
    BuiltSpan span{0, keys.size(), 0, 0};
    while (span.first < keys.size() && tops[span.first + 1] < lo)
        ++span.first;
    while (span.end > span.first + 1 && tops[span.end - 1] > hi)
        --span.end;
    // A spacer stands in for its items and the gaps between them; the list
    // puts its own gap between the spacer and the items built.
    span.above = span.first > 0 ? tops[span.first] - gap : 0;
    span.below = span.end < keys.size() ? tops.back() - tops[span.end] - gap : 0;
    span.above = std::max(span.above, 0.0f);
    span.below = std::max(span.below, 0.0f);
    return span;
}

void add_spacer(gui::Div& list, ListMemo& memo, float height) {
    if (height <= 0)
        return;
    list.add_child(gui::AnyElement(gui::div().flex_none().h(height)));
    memo.child_key.push_back(0);
}

WindowedItems windowed_items(ListMemo& memo, const std::vector<std::int64_t>& keys,
                             const gui::ScrollHandle& scroll, gui::Window& window, float lead,
                             float gap, std::size_t before, bool stick,
                             std::size_t windowed_from) {
    WindowedItems out{{0, keys.size(), 0, 0}, std::nullopt};
    const auto& asked = scroll.state()->reveal;
    if (asked && *asked >= before && *asked - before < keys.size())
        out.reveal = *asked - before;
    if (keys.size() >= windowed_from)
        out.span = built_span(memo, keys, scroll, window, lead, gap, out.reveal, stick && !out.reveal);
    return out;
}

gui::Div scrolled_rows(gui::Window& window, gui::ElementId id, float most_height, float gap,
                       std::size_t count, const std::function<gui::AnyElement(std::size_t)>& row) {
    struct Kept {
        gui::ScrollHandle handle;
    };
    const gui::ScrollHandle& scroll = window.element_state<Kept>().handle;
    auto list = gui::div()
                    .id(std::move(id))
                    .flex_col()
                    .gap(gap)
                    .max_h(most_height)
                    .overflow_y_scroll()
                    .track_scroll(scroll);
    add_windowed_rows(list, scroll, window, count, 0, gap, 40, row);
    return list;
}

void add_windowed_rows(gui::Div& list, const gui::ScrollHandle& scroll, gui::Window& window,
                       std::size_t count, float lead, float gap, std::size_t windowed_from,
                       const std::function<gui::AnyElement(std::size_t)>& row) {
    ListMemo& memo = list_memo(scroll);
    memo.child_key.clear();
    BuiltSpan span{0, count, 0, 0};
    if (count >= windowed_from) {
        // The rows are keyed by their place: a list shown anew takes the
        // heights of the last as its first guess.
        std::vector<std::int64_t> keys(count);
        for (std::size_t i = 0; i < count; ++i)
            keys[i] = std::int64_t(i) + 1;
        span = built_span(memo, keys, scroll, window, lead, gap, std::nullopt, false);
    }
    add_spacer(list, memo, span.above);
    for (std::size_t i = span.first; i < span.end; ++i) {
        list.add_child(row(i));
        memo.child_key.push_back(std::int64_t(i) + 1);
    }
    add_spacer(list, memo, span.below);
}

} // namespace sevo_app::ui::chat
