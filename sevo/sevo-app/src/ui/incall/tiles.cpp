// One person on the call's stage. Everything shown is read from the call
// state at each render; only the fade-in and the reactions' flights live on
// in the framework, under the tile's and the reactions' ids.
#include "sevo_app/ui/incall/screen.hpp"

#include <core_kit/theme.hpp>

#include "sevo_app/ui/chat/row_builders.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/motion.hpp"
#include "sevo_app/when.hpp"

#include <gui/animation.hpp>
#include <gui/div.hpp>
#include <gui/img.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <memory>

namespace sevo_app::ui::incall {

namespace {

using style::c;
using style::fade;
using style::s;

// The fixed form of a colour where the rail palette drives every colour
// under high contrast; the mapped design colour otherwise.
gui::Hsla contrast_or(std::uint32_t design, std::uint32_t high_contrast) {
    // Both palette entries have to be non-zero for the fixed colour to win. If either is zero, the
    // design colour goes through the style mapping instead.
    if (core_kit::RAIL[0] != 0 && core_kit::RAIL[3] != 0)
        return gui::rgb(high_contrast);
    return c(design);
}

// render_tile builds the "face-" and "tile-" element ids from this text, so two people on one
// stage need different id_number values to keep their tiles apart.
std::string peer_text(std::int64_t peer) {
    return std::to_string(id_number(peer));
}

// The local person's flags sit directly on the call, everyone else's in call.flags. The braces
// fill PeerFlags by position, so they must follow its field order: muted, camera off, sharing,
// hand up. Someone with no entry yet gets the default flags rather than an error.
PeerFlags flags_of(const ActiveCall& call, std::int64_t peer) {
    if (peer == kLocalPeer)
        return {call.muted, call.camera_off, call.sharing, call.hand_up};
    const auto it = call.flags.find(peer);
    return it == call.flags.end() ? PeerFlags{} : it->second;
}

// The newest picture of the person while it is fresh (under 2 s) and the
// camera is on.
std::shared_ptr<const gui::ImageData> fresh_picture(Sevo& s, std::int64_t peer, bool camera_off,
                                                    gui::Instant now) {
    // A null result makes render_tile show the status text in place of a picture. This check comes
    // first, so a last frame that is still recent does not linger once the camera is off.
    if (camera_off)
        return nullptr;
    const auto at = s.calling.frame_times.find(peer);
    // The arrival time and the frame live in two separate maps, and both must hold the person
    // before frame_image is asked.
    if (at == s.calling.frame_times.end() || !s.calling.frames.contains(peer))
        return nullptr;
    // A frame stamped 10.0 s is still shown at 11.9 s and dropped at 12.0 s. The first comparison
    // keeps a stamp equal to or later than now from being subtracted; such a frame counts as
    // fresh.
    if (at->second < now && now - at->second >= std::chrono::seconds(2))
        return nullptr;
    return frame_image(s, peer);
}

// The text for a tile without a picture. A switched-off camera gives the same words for everybody;
// with the camera on, other people's tiles read as connecting for as long as no fresh frame is
// there.
std::string state_text(const Sevo& s, bool own, bool camera_off) {
    if (!own || camera_off)
        return camera_off ? "kamera vypnutá" : "spojuje se…";
    // Reached for the own tile with the camera on. With a start of 100, a clock of 106 still reads
    // as connecting and 107 reports that the camera sends no picture. A negative clock value is
    // raised to 0 before the subtraction, and a call with no start time stays at connecting.
    if (s.calling.call_started && std::max<std::int64_t>(when::now(), 0) - *s.calling.call_started > 6)
        return "kamera neposílá obraz";
    return "spojuje se…";
}

gui::AnyElement link_bars(std::uint8_t grade) {
    // A lower grade lights more bars: grade 0 gives 3, grade 1 gives 2, grade 2 gives 1.
    // name_label passes nothing above 2, so at least one bar is lit. Grade 2 also swaps the first
    // of the two colours for the warning one.
    const int lit = 3 - int(grade);
    auto box = gui::div().flex().flex_row().items_end().h(s(10)).flex_none().gap(s(2)).ml(s(2));
    for (auto& bar : views::quality_bars(1, 3, lit, grade == 2 ? 0xA44B35 : 0xFDFDFC, 0xFDFDFC))
        box.child(std::move(bar));
    return gui::AnyElement(std::move(box));
}

// The round-ended strip over a corner of the tile: the hand badge and the
// name label.
gui::Div pill(float vertical) {
    // The pill is positioned absolutely but carries no offsets itself; each caller adds its own
    // corner. It relies on the tile being the positioned parent.
    return gui::div()
        .absolute()
        .flex()
        .flex_row()
        .items_center()
        .gap(s(4))
        .py(s(vertical))
        .px_(s(6))
        .rounded(s(999))
        .text_size(s(12));
}

// The number shown is the one-based place in the queue of raised hands, as hand_position returns
// it.
gui::AnyElement hand_badge(std::size_t position) {
    return gui::AnyElement(pill(2)
                               .top(s(6))
                               .left(s(6))
                               .bg(contrast_or(0xFDF6E6, 0x2E2600))
                               .font_weight(600)
                               .text_color(contrast_or(0x845F16, 0xFFD700))
                               .child(gui::AnyElement(views::icon(views::Icon::Hand, 0x845F16, 12)))
                               .child(gui::AnyElement(std::to_string(position))));
}

// Builds the label from left to right: state icons, name, sharing text, link bars. The order of
// the child calls is the order on screen, so a new icon belongs before the name.
gui::AnyElement name_label(const std::string& name, const PeerFlags& flags, bool pinned,
                           std::optional<std::uint8_t> grade) {
    auto label = pill(1)
                     .left(s(6))
                     .bottom(s(5))
                     .bg(fade(0x1D1C1D, 0.55f))
                     .text_color(contrast_or(0xFDFDFC, 0x000000));
    if (flags.muted)
        label.child(gui::AnyElement(views::icon(views::Icon::MicOff, 0xFDFDFC, 12)));
    if (pinned)
        label.child(gui::AnyElement(views::icon(views::Icon::Pin, 0xFDFDFC, 12)));
    if (flags.sharing)
        label.child(gui::AnyElement(views::icon(views::Icon::Screen, 0xFDFDFC, 12)));
    label.child(gui::AnyElement(name));
    if (flags.sharing)
        label.child(gui::AnyElement("sdílí obrazovku"));
    // The bars are left out both when no grade is known and when the grade is above 2.
    if (grade && *grade <= 2)
        label.child(link_bars(*grade));
    return gui::AnyElement(std::move(label));
}

} // namespace

// Another person's grade is looked up directly and is empty when there is no entry. The local
// person has no link of their own, so their tile takes the worst grade among the links to the
// others.
std::optional<std::uint8_t> link_grade(const ActiveCall& call, std::int64_t peer) {
    if (peer != kLocalPeer) {
        const auto it = call.links.find(peer);
        return it == call.links.end() ? std::nullopt : std::optional(it->second);
    }
    if (call.links.empty())
        return std::nullopt;
    std::uint8_t worst = 0;
    // The highest number is the worst link, and values above 3 are passed over: grades 0, 2 and 7
    // give 2.
    for (const auto& [p, grade] : call.links)
        if (grade <= 3)
            worst = std::max(worst, grade);
    return worst;
}

// Counts from 1 in the order of call.hands: with hands 7, 3, 9 the person 9 gets 3. Someone not in
// the list gets no value, and so no badge.
std::optional<std::size_t> hand_position(const ActiveCall& call, std::int64_t peer) {
    const auto it = std::find(call.hands.begin(), call.hands.end(), peer);
    if (it == call.hands.end())
        return std::nullopt;
    return std::size_t(it - call.hands.begin()) + 1;
}

void toggle_pin(Sevo& s, std::int64_t peer) {
    auto& pinned = s.calling.pinned;
    // There is one pin at most. An empty pin compares unequal to every person, so the first click
    // sets it, a click on another tile moves it and a click on the pinned tile clears it.
    if (pinned == peer)
        pinned.reset();
    else
        pinned = peer;
}

gui::AnyElement render_tile(Sevo& sv, const ActiveCall& call, std::int64_t peer,
                            const std::string& name, float width, float height,
                            gui::Context<Sevo>& cx) {
    // One reading of the clock serves both the speaking check and the picture's age, so the two
    // agree within a render.
    const gui::Instant now = cx.app.now();
    const bool own = peer == kLocalPeer;
    const PeerFlags flags = flags_of(call, peer);
    // A muted person gets no speaking border, even if call.voices still holds recent sound from
    // before the mute.
    const bool speaking = !flags.muted && is_speaking(call.voices, peer, now);
    const bool pinned = sv.calling.pinned == peer;
    const std::string number = peer_text(peer);

    auto tile = gui::div()
                    .id(gui::ElementId("face-" + number))
                    .flex()
                    .flex_col()
                    .relative_position()
                    .w(s(width))
                    .h(s(height))
                    .flex_none()
                    .rounded(s(12))
                    .overflow_hidden()
                    .bg(fade(0x1D1C1D, 0.85f))
                    .cursor_pointer();
    if (speaking)
        tile.border(s(2)).border_color(contrast_or(0x5F7434, 0xFFFF00));
    const gui::WeakEntity<Sevo> weak = cx.weak_entity();
    // The handler keeps a weak handle and the person's id, not references to the state or the
    // call, which this render only borrows.
    tile.on_click([weak, peer](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
            toggle_pin(s2, peer);
            c2.notify();
        });
    });

    // The window that paints a tile is drawn again for a new picture.
    if (sv.calling.pictures)
        (void)sv.calling.pictures.read(cx.app);
    // The picture and the status text exclude each other; one of them fills the tile beneath the
    // badge, the reactions and the label.
    if (auto picture = fresh_picture(sv, peer, flags.camera_off, now)) {
        // A picture smaller than the tile (a 320 x 240 stream) is enlarged to it.
        tile.child(gui::AnyElement(
            gui::img(std::move(picture)).size_full().scale_up().rounded(s(12))));
    } else {
        tile.child(gui::AnyElement(gui::div()
                                       .size_full()
                                       .flex()
                                       .items_center()
                                       .justify_center()
                                       .text_size(s(12))
                                       .text_color(fade(0xFDFDFC, 0.55f))
                                       .child(gui::AnyElement(
                                           state_text(sv, own, flags.camera_off)))));
    }
    if (const auto position = hand_position(call, peer))
        tile.child(hand_badge(*position));
    // Reactions of the whole call are narrowed to this person's. Each one's id goes along, since
    // the flight's progress is kept under it between renders.
    std::vector<views::RecentReaction> flying;
    for (const FlyingReaction& r : call.reactions)
        if (r.peer == peer)
            flying.push_back({r.id, r.emoji});
    for (auto& r : views::floating_reactions(flying))
        tile.child(std::move(r));
    tile.child(name_label(name, flags, pinned, link_grade(call, peer)));

    // The shared pointer lets the animation callback, which is not mutable, move the tile out.
    // That leaves the kept element moved-from, so one callback can hand over its tile just once.
    auto kept = std::make_shared<gui::Div>(std::move(tile));
    gui::Animation appear{std::chrono::milliseconds(140), false, {}};
    return gui::AnyElement(gui::with_animation(
        gui::ElementId("tile-" + number), std::move(appear), [kept](float p) {
            // One element per frame: the tree is built anew for the next one.
            return gui::AnyElement(views::fade_in(std::move(*kept), p));
        }));
}

} // namespace sevo_app::ui::incall
