/*
 * Builds lists of small elements from plain values and hands them to the caller, who places them
 * in a row or a layer. The functions keep no state between calls, and an empty input gives an
 * empty list. The two emoji lists share one button helper, which asks the caller's click maker for
 * a handler for each emoji. The faces overlap by negative margins, the floating reactions are
 * animated, and the bars and segments show a level by colour.
 */
#include "sevo_app/ui/chat/row_builders.hpp"

#include "sevo_app/ui/chat/actions.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/views/avatar.hpp"
#include "sevo_app/ui/views/motion.hpp"
#include "sevo_app/ui/rail/faces.hpp"

#include <gui/animation.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>

namespace sevo_app::views {

using ui::style::c;
using ui::style::fade;
using ui::style::s;

// Each face after the first is pulled 6 to the left over the one before. With s(n) equal to n,
// three faces of 24 take 24 + 18 + 18 = 60. The number of faces isn't limited here.
std::vector<gui::AnyElement> call_card_faces(const std::vector<std::string>& names) {
    std::vector<gui::AnyElement> out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out.push_back(gui::AnyElement(gui::div()
                                          .id(gui::ElementId("call-face", std::int64_t(i)))
                                          .ml(i == 0 ? 0.0f : -s(6))
                                          .child(gui::AnyElement(
                                              initials_avatar(names[i], 24).rounded(s(999))))));
    return out;
}

// The 18 face and a border of 1 on both sides fill the box of 20, and the white ring sets
// overlapping faces apart. With an overlap of 4, three faces take 20 + 16 + 16 = 52.
std::vector<gui::AnyElement> reply_faces(const std::vector<net::Who>& people,
                                         const ui::Sevo& sevo) {
    std::vector<gui::AnyElement> out;
    for (std::size_t i = 0; i < people.size(); ++i)
        out.push_back(gui::AnyElement(gui::div()
                                          .size(s(20))
                                          .flex_none()
                                          .ml(i == 0 ? 0.0f : -s(4))
                                          .rounded(s(9999))
                                          .border(s(1))
                                          .border_color(c(0xFFFFFF))
                                          .overflow_hidden()
                                          .child(avatar(sevo, people[i], 18))));
    return out;
}

namespace {

// click is called while the button is built, not when it is pressed: it gets the emoji and returns
// the handler.
gui::AnyElement emoji_button(gui::ElementId id, float size, const std::string& emoji,
                             const EmojiClick& click) {
    return gui::AnyElement(gui::div()
                               .id(std::move(id))
                               .size(s(size))
                               .flex()
                               .items_center()
                               .justify_center()
                               .rounded(s(6))
                               .text_size(s(20))
                               .cursor_pointer()
                               .hover([](gui::StyleEdit& e) { e.bg(c(0xF4F4F3)); })
                               .child(gui::AnyElement(emoji))
                               .on_click(click(emoji)));
}

constexpr std::array<std::string_view, 5> CALL_REACTIONS{"👍", "❤️", "😂", "😮", "👏"};

} // namespace

// The composer's picker offers the whole reaction list, the same emoji a
// message's reaction picker offers, so that what can be put on a message can
// also be written in one.
std::vector<gui::AnyElement> emoji_buttons(const EmojiClick& click) {
    std::vector<gui::AnyElement> out;
    for (std::size_t i = 0; i < ui::chat::REACTION_EMOJI.size(); ++i)
        out.push_back(emoji_button(gui::ElementId("compose-emoji", std::int64_t(i)), 32,
                                   std::string(ui::chat::REACTION_EMOJI[i]), click));
    return out;
}

// Offers the short fixed list above in buttons of 40, against 32 in the composer's picker; the
// emoji itself is drawn at the same size in both.
std::vector<gui::AnyElement> reaction_buttons(const EmojiClick& click) {
    std::vector<gui::AnyElement> out;
    for (std::size_t i = 0; i < CALL_REACTIONS.size(); ++i)
        out.push_back(emoji_button(gui::ElementId("react", std::int64_t(i)), 40,
                                   std::string(CALL_REACTIONS[i]), click));
    return out;
}

// Ids come from the reaction's own number and not from its place in the list, so a reaction keeps
// its id, and with it its running animation, when older ones drop out.
std::vector<gui::AnyElement> floating_reactions(const std::vector<RecentReaction>& recent) {
    std::vector<gui::AnyElement> out;
    for (const RecentReaction& r : recent) {
        // Spreads successive reactions over three lanes so they don't cover one another: numbers
        // 0, 1 and 2 give -38, -16 and 6, and number 3 is back at -38. The lane is a margin added
        // to the middle of the parent.
        const float lane = float(int(r.number % 3) * 22 - 38);
        gui::Animation rise{std::chrono::seconds(3), false, {}};
        out.push_back(gui::AnyElement(gui::with_animation(
            gui::ElementId("react", std::int64_t(r.number)), std::move(rise),
            [emoji = ui::shown_reaction(r.emoji), lane, number = std::int64_t(r.number)](float t) {
                // The element is built anew for each step t from values copied into the closure,
                // because r belongs to the caller's list and may be gone while the animation runs.
                const views::FloatStep step = views::float_away(t);
                return gui::AnyElement(
                    gui::div()
                        .id(gui::ElementId("react", number))
                        .absolute()
                        .inset({gui::auto_length(), gui::auto_length(), gui::px(s(step.offset)),
                                gui::relative(0.5f)})
                        .ml(s(lane))
                        .text_size(s(28))
                        .opacity(step.opacity)
                        .child(gui::AnyElement(emoji)));
            })));
    }
    return out;
}

std::vector<gui::AnyElement> quality_bars(int first, int last, int lit, std::uint32_t lit_colour,
                                          std::uint32_t unlit_colour) {
    std::vector<gui::AnyElement> out;
    for (int i = first; i <= last; ++i)
        out.push_back(gui::AnyElement(gui::div()
                                          .w(s(2.5f))
                                          .h(s(2 + 2.6f * float(i)))
                                          .rounded(s(999))
                                          .bg(i <= lit ? c(lit_colour) : fade(unlit_colour, 0.3f))));
    return out;
}

// Here lit is a count, since the segments are numbered from 0: a count of 5 with lit at 2 colours
// segments 0 and 1. A lit of 0 or less colours none, and one above count colours them all, so the
// caller needn't clamp it.
std::vector<gui::AnyElement> level_segments(int count, float width, int lit) {
    std::vector<gui::AnyElement> out;
    for (int i = 0; i < count; ++i)
        out.push_back(gui::AnyElement(
            gui::div().flex_none().w(s(width)).h(s(6)).rounded(s(999)).bg(c(i < lit ? 0x5F7434 : 0xE6E6E4))));
    return out;
}

} // namespace sevo_app::views
