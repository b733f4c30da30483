// Which tiles the call's stage shows, in which arrangement and at which
// size; the full stage goes into the call body, the compact card carries
// its own status line and toolbar.
#include "sevo_app/ui/incall/screen.hpp"

#include <core_kit/theme.hpp>

#include "sevo_app/ui/incall/people.hpp"

#include "sevo_app/ui/shared/style.hpp"

#include <gui/div.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <cmath>

namespace sevo_app::ui::incall {

namespace {

using style::c;
using style::fade;
using style::s;

// In design pixels: s() scales it for drawing, while the size sums below use it raw because
// StageArea is in design pixels too.
constexpr float kGap = 10;
constexpr float kRowHeight = 130; // the small tiles under a spotlight

bool has_peer(const std::vector<Shown>& tiles, std::int64_t peer) {
    return std::any_of(tiles.begin(), tiles.end(), [&](const Shown& t) { return t.peer == peer; });
}

// The zero minimum sizes let the stage shrink below the size of its tiles when the parent is
// small.
gui::Div stage_box() {
    return gui::div().id("stage-tiles").flex().flex_1().size_full().min_w(gui::px(0)).min_h(gui::px(0));
}

gui::AnyElement grid(Sevo& sv, const ActiveCall& call, const std::vector<Shown>& tiles,
                     StageArea area, gui::Context<Sevo>& cx) {
    // All tiles share one size at 4:3. The sum allows gaps of 10 where the box draws 6, which
    // leaves some room to spare in each row.
    const float width = grid_tile_width(tiles.size(), area);
    auto box = stage_box().flex_row().flex_wrap().gap(s(6)).items_center().justify_center();
    for (const Shown& t : tiles)
        box.child(render_tile(sv, call, t.peer, t.name, width, width * 3 / 4, cx));
    return gui::AnyElement(std::move(box));
}

// large has to be the peer of one of the tiles, which choose_arrangement sees to; without a match
// only the row of small tiles is drawn.
gui::AnyElement spotlight(Sevo& sv, const ActiveCall& call, const std::vector<Shown>& tiles,
                          std::int64_t large, StageArea area, gui::Context<Sevo>& cx) {
    const float height = spotlight_height(area);
    auto row = gui::div().flex().flex_row().gap(s(kGap)).justify_center();
    std::optional<gui::AnyElement> big;
    for (const Shown& t : tiles) {
        // The first match becomes the large tile; the test on big sends a second tile with the
        // same id to the row.
        if (t.peer == large && !big)
            big = render_tile(sv, call, t.peer, t.name, height * 4 / 3, height, cx);
        else
            row.child(render_tile(sv, call, t.peer, t.name, kRowHeight * 4 / 3, kRowHeight, cx));
    }
    auto box = stage_box().flex_col().gap(s(kGap)).items_center().justify_center();
    if (big)
        box.child(std::move(*big));
    box.child(gui::AnyElement(std::move(row)));
    return gui::AnyElement(std::move(box));
}

// The notice sits in the middle while the user's own tile is absolute in the bottom-right corner,
// so the tile does not push the text aside.
gui::AnyElement alone(Sevo& sv, const ActiveCall& call, gui::Context<Sevo>& cx) {
    return gui::AnyElement(
        stage_box()
            .relative_position()
            .items_center()
            .justify_center()
            .child(gui::AnyElement(gui::div()
                                       .id("stage-alone")
                                       .text_size(s(14))
                                       .text_color(gui::to_hsla(core_kit::rail_colour(0x616061)))
                                       .child(gui::AnyElement("Zatím jste tu sám"))))
            .child(gui::AnyElement(gui::div().absolute().right(s(10)).bottom(s(10)).child(
                render_tile(sv, call, kLocalPeer, "vy", 240, 180, cx)))));
}

// The compact card's tiles have a fixed size and wrap, so neither the stage area nor the chosen
// arrangement matters here. A single tile is the user's own, and the notice then fills the rest of
// the row.
gui::AnyElement strip_grid(Sevo& sv, const ActiveCall& call, const std::vector<Shown>& tiles,
                           gui::Context<Sevo>& cx) {
    auto box = gui::div().flex().flex_row().flex_wrap().gap(s(6));
    for (const Shown& t : tiles)
        box.child(render_tile(sv, call, t.peer, t.name, 200, 150, cx));
    if (tiles.size() == 1)
        box.child(gui::AnyElement(gui::div()
                                      .id("stage-alone")
                                      .flex()
                                      .flex_1()
                                      .h(s(150))
                                      .rounded(s(12))
                                      .bg(fade(0x1D1C1D, 0.06f))
                                      .items_center()
                                      .justify_center()
                                      .text_size(s(12))
                                      .text_color(c(0x616061))
                                      .child(gui::AnyElement("Zatím jste tu sám"))));
    return gui::AnyElement(gui::div().flex().overflow_hidden().child(gui::AnyElement(std::move(box))));
}

} // namespace

// The user is always first, so tiles[1] is the first other peer, if there is one;
// choose_arrangement relies on this order.
std::vector<Shown> shown_tiles(const ActiveCall& call) {
    std::vector<Shown> out{{kLocalPeer, "vy"}};
    for (const CallPeer& p : call.peers)
        if (!call.me || p.id != *call.me)
            out.push_back({p.id, p.name});
    return out;
}

// A pin wins over the speaker view, and that over the grid. With nobody else in the call both are
// ignored and the result is Alone.
StageChoice choose_arrangement(const Sevo& s, const ActiveCall& call,
                               const std::vector<Shown>& tiles) {
    const bool peers = tiles.size() > 1;
    const auto& pinned = s.calling.pinned;
    // A pin on a peer who is no longer shown is passed over but not cleared, so it counts again if
    // that id returns.
    if (peers && pinned && has_peer(tiles, *pinned))
        return {Arrangement::Spotlight, *pinned};
    if (peers && s.calling.speaker_view != 0) {
        // The user's own voice does not move the spotlight. When the speaker is the user, unknown
        // or not shown, the first other peer gets it; that tile exists because peers is true.
        if (call.speaker && *call.speaker != kLocalPeer && has_peer(tiles, *call.speaker))
            return {Arrangement::Spotlight, *call.speaker};
        return {Arrangement::Spotlight, tiles[1].peer};
    }
    return {peers ? Arrangement::Grid : Arrangement::Alone, 0};
}

// Takes the room for side pane and bars off the viewport and converts the rest to design pixels. A
// viewport of 1280 by 800 at zoom 125 with a pane open gives (1280 - 512.5) * 100 / 125 = 614 by
// (800 - 207.5) * 100 / 125 = 474. A tiny window can give negative sizes, which the lower bounds
// of the two functions below absorb.
StageArea stage_area(gui::Size viewport, std::uint32_t zoom, bool side_pane) {
    // At least 1, since z is a divisor below.
    const float z = float(std::max<std::uint32_t>(zoom, 1));
    const float side = side_pane ? 410 : 40;
    return {(viewport.width - side * z / 100) * 100 / z, (viewport.height - 166 * z / 100) * 100 / z};
}

// Tries each number of columns and keeps the one with the widest 4:3 tile. For 3 tiles in 614 by
// 474, one column gives about 193 (limited by height), two give 292 and three about 191 (both
// limited by width), so the result is 292.
float grid_tile_width(std::size_t tiles, StageArea area) {
    float best = 0;
    for (std::size_t cols = 1; cols <= tiles; ++cols) {
        // Rounded up: 3 tiles in 2 columns need 2 rows.
        const std::size_t rows = (tiles + cols - 1) / cols;
        const float across = (area.width - float(cols + 1) * kGap) / float(cols);
        const float down = (area.height - float(rows + 1) * kGap) / float(rows) * 4 / 3;
        best = std::max(best, std::min(across, down));
    }
    // The lower bound holds even where such tiles do not fit, and is also the answer for no tiles
    // at all.
    return std::max(best, 200.0f);
}

// The large tile gets what the small row and one gap leave, unless its 4:3 width would be too
// wide. For 614 by 474 that is min(334, 460.5) = 334, and spotlight makes it about 445 wide.
float spotlight_height(StageArea area) {
    return std::max(std::min(area.height - kRowHeight - kGap, area.width * 3 / 4), 120.0f);
}

std::optional<gui::AnyElement> render_call(Sevo& sv, bool full, gui::Window& window,
                                           gui::Context<Sevo>& cx) {
    // Pictures replaced since the last frame: the scene painted then holds
    // its own share of them, so ours can go.
    sv.calling.released_images.clear();
    // Comes after the clearing above, so replaced pictures are let go even once the call has
    // ended.
    if (!sv.calling.call)
        return std::nullopt;
    // A reference into sv.calling, so nothing called while drawing may reset the call.
    const ActiveCall& call = *sv.calling.call;
    const std::vector<Shown> tiles = shown_tiles(call);
    if (!full) {
        auto card = gui::div()
                        .id("call")
                        .flex()
                        .flex_col()
                        .gap(s(6))
                        .p(s(8))
                        .rounded(s(12))
                        .bg(c(0xF4F4F3));
        card.child(strip_grid(sv, call, tiles, cx));
        // render_lobby may still return nothing for a door that is not empty, hence the second
        // test.
        if (!call.door.empty())
            if (auto door = render_lobby(call.door, cx))
                card.child(std::move(*door));
        card.child(gui::AnyElement(gui::div()
                                       .flex()
                                       .flex_row()
                                       .items_center()
                                       .gap(s(10))
                                       .child(render_status(sv, call.reconnecting))
                                       .child(render_toolbar(sv, call, false, window, cx))));
        return gui::AnyElement(std::move(card));
    }
    const StageArea area =
        stage_area(window.viewport_size(), style::scale, sv.calling.side_pane != 255);
    // The spotlight field is read for Arrangement::Spotlight alone; for the other two it is a
    // plain 0.
    const StageChoice choice = choose_arrangement(sv, call, tiles);
    gui::AnyElement stage = choice.arrangement == Arrangement::Alone ? alone(sv, call, cx)
                            : choice.arrangement == Arrangement::Grid
                                ? grid(sv, call, tiles, area, cx)
                                : spotlight(sv, call, tiles, choice.spotlight, area, cx);
    return render_body(sv, std::move(stage), call, window, cx);
}

} // namespace sevo_app::ui::incall
