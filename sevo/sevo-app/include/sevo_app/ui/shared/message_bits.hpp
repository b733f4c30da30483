#pragma once
// Small pieces that message rows, cards, toasts, dialogs and panels share:
// a thin divider, a secondary line, the priority label, the short list of
// names, a meeting's time, the warning box for content not shown, the
// outside-link button of a file, the square icon button and the popover
// state of a person. None keeps state of its own.
#include "sevo_app/ui/shared/status_dot.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app/when.hpp"

#include <sevo_core/who.hpp>
#include <gui/app.hpp>
#include <gui/div.hpp>

#include <kit/controls.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sevo_app::ui {

class Sevo;

// A reaction as a pill, a feed line or a floating mark shows it: a peer may
// put any text in one, and a pill or a line holds a few characters.
std::string shown_reaction(std::string_view emoji);

// The 8-px status dot of a person (kind 0 while not loaded).
gui::Div presence_dot(const Sevo& s, std::int64_t person);

// A 1 x 18 bar in the colour at 40 %, 4 from what stands before it.
gui::Div tinted_bar(std::uint32_t colour);

// A line of secondary text.
gui::Div section_label(std::string text);

// The pill of an "urgent" or "important" message; nothing for any other word
// (the words are compared exactly).
std::optional<gui::Div> priority_label(std::string_view priority);

// The parts that hold text, joined by ", ": a part left blank (a post
// without a title, a file without an author) leaves no comma behind.
std::string comma_list(std::initializer_list<std::string_view> parts);

// "Eva, Jan" for up to six people; more give the first five and
// " a {} další" with the number of the others.
std::string names_text(std::span<const sevo_core::who::Who> people);

// A meeting's time in the main entity's zone: "st 5. 3. 2025, 9:00–10:30";
// all day: "st 5. 3. 2025, celý den" or "5. 3. 2025 – 7. 3. 2025, celý den"
// (`end` is exclusive).
std::string meeting_time_text(const Sevo& main, std::int64_t start, std::int64_t end, bool all_day);
// The same in a given zone (views that follow the system's zone rules).
std::string meeting_time_text(when::Zone zone, std::int64_t start, std::int64_t end, bool all_day);

// The warning box: a bold title over a detail.
gui::Div notice_box(std::string title, std::string detail);

// Asks the server for a link to the file that works outside the team, and
// tells the user it is being made.
kit::Button file_link_button(std::int64_t file, gui::WeakEntity<Sevo> main);

// A 28 x 28 icon button with a tooltip; the caller adds the click.
kit::Button tool_button(gui::ElementId id, views::Icon icon, std::string tooltip);
// A small ghost button with this id; the caller adds the icon, the tooltip
// and the click.
kit::Button icon_button(gui::ElementId id);
// A flexible rule 1 pixel high in the border colour.
gui::Div hrule();

// What the person-card popover of a person needs.
struct PersonPopover {
    std::string name;
    std::int64_t person = 0;
    gui::WeakEntity<Sevo> main;
};
PersonPopover open_handler(const sevo_core::who::Who& who, gui::WeakEntity<Sevo> main);

// "mailto:" with the address percent-encoded on both sides of its last "@",
// so that nothing in it can add headers or a body.
std::string mail_address_url(std::string_view address);

} // namespace sevo_app::ui
