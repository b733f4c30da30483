#pragma once
// One row of the side list (the inbox, a space's threads, search results,
// saved threads): the reason dot, title and age, the preview with its
// markers, and where the thread lives. Built for each row in view; keeps
// no state.
#include "sevo_app/net/lists.hpp"
#include "sevo_app/when.hpp"

#include <gui/any_element.hpp>
#include <gui/app.hpp>
#include <gui/handles.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sevo_app::ui {
class Sevo;
}

namespace sevo_app::ui::home {

// What the list hands every row.
struct RowContext {
    std::optional<std::int64_t> open_thread; // the open conversation's thread
    std::optional<std::int64_t> own_space;   // the list belongs to this space
    bool compact = false;
    when::Zone zone;
    gui::WeakEntity<Sevo> main;
};

// The look a reason gives: the dot's colour, the label and its colour.
struct ReasonLook {
    std::uint32_t dot = 0;
    std::string_view label;
    std::uint32_t label_colour = 0;
};
ReasonLook reason_look(std::string_view reason);

// The second line's text: none for a resolved thread; a preview that ends
// with the title shows only what comes before it (a name and its colon).
std::string preview_text(const net::Row& row);

gui::AnyElement render_side_row(const net::Row& row, const RowContext& context);

} // namespace sevo_app::ui::home
