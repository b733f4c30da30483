#pragma once
// The call screen: the stage with a tile for each person, the body around
// it (header, status line, toolbar, side pane) and the compact card that
// stands for the call beside the conversation.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sevo_app::ui::incall {

// ---- one tile ----

// The tile of one person (-1 the user), `width` × `height` design pixels:
// the newest picture or a state text, the name label with its marks and
// link bars, the hand badge and the reactions flying up. A click pins or
// unpins the person.
gui::AnyElement render_tile(Sevo& s, const ActiveCall& call, std::int64_t peer,
                            const std::string& name, float width, float height,
                            gui::Context<Sevo>& cx);
// The person pinned, or unpinned when they already were.
void toggle_pin(Sevo& s, std::int64_t peer);
// The link grade a tile shows: a remote peer's own, the user's the worst of
// the call (none before anyone is graded).
std::optional<std::uint8_t> link_grade(const ActiveCall& call, std::int64_t peer);
// The person's place among the raised hands, from 1.
std::optional<std::size_t> hand_position(const ActiveCall& call, std::int64_t peer);

// ---- the stage ----

// One shown tile.
struct Shown {
    std::int64_t peer = 0;
    std::string name;
};
// The user first ("vy"), then the room list in its order, leaving out the
// user's own entry once the welcome has named it.
std::vector<Shown> shown_tiles(const ActiveCall& call);

enum class Arrangement : std::uint8_t { Grid, Spotlight, Alone };
struct StageChoice {
    Arrangement arrangement = Arrangement::Grid;
    std::int64_t spotlight = 0; // with Arrangement::Spotlight
};
// The pinned tile large when it is shown, else the speaker (or the first
// peer) in the speaker view, else the grid; nobody else: alone.
StageChoice choose_arrangement(const Sevo& s, const ActiveCall& call,
                               const std::vector<Shown>& tiles);

// The room for the stage in design pixels, from the window's viewport: 40
// wide and 166 high go to the frame around it, 410 wide with a side pane.
struct StageArea {
    float width = 0, height = 0;
};
StageArea stage_area(gui::Size viewport, std::uint32_t zoom, bool side_pane);
// The widest equal 4:3 tile that fits `tiles` tiles in a grid, at least 200.
float grid_tile_width(std::size_t tiles, StageArea area);
// The spotlight's height over its row of small tiles, at least 120.
float spotlight_height(StageArea area);

// What the main window shows of a running call: the full stage in its body
// (`full`) or the compact card; nothing without a call.
std::optional<gui::AnyElement> render_call(Sevo& s, bool full, gui::Window& window,
                                           gui::Context<Sevo>& cx);

// ---- around the stage ----

// The full stage's frame: the lobby door, the header with the title, the
// status line and the toolbar, then the stage beside the side pane. Drawn
// in the rail palette.
gui::AnyElement render_body(Sevo& s, gui::AnyElement stage, const ActiveCall& call,
                            gui::Window& window, gui::Context<Sevo>& cx);
// The running time and, while reconnecting, "Obnovování spojení…", else the
// passing notice.
gui::AnyElement render_status(const Sevo& s, bool reconnecting);
// "mm:ss", from an hour on "h:mm:ss"; a negative time reads as 0.
std::string call_time_text(std::int64_t seconds);

// The row of call controls: the compact card's (`full` false) or the full
// stage's, which hides some controls in narrow windows.
gui::AnyElement render_toolbar(Sevo& s, const ActiveCall& call, bool full, gui::Window& window,
                               gui::Context<Sevo>& cx);

} // namespace sevo_app::ui::incall
