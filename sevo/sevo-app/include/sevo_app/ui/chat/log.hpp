#pragma once
// The message log of a space's chat: one page of messages, oldest first,
// with the button that fetches older ones, day separators, one entry per
// message (avatar, header, bubble sized to its content, reactions) and the
// read marks of the user's own messages, then this space's unsent rows.
// Render functions only: the log keeps nothing but the scroll handle that
// its caller owns.
#include "sevo_app/net/msg.hpp"
#include "sevo_app/net/pages.hpp"
#include "sevo_app/ui/chat/message.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace gui {
class TextSystem;
}

namespace sevo_app::ui {
class Item;
}

namespace sevo_app::ui::chat {

// An author's name (a clickable item the caller styled) whose click opens
// the author's person card, with the card's popover on it.
gui::AnyElement author_link(Item name, const net::Who& who, gui::Context<Sevo>& cx);

// What the log works out for one message and hands to its entry.
struct EntryFacts {
    std::size_t i = 0;        // position in the page, 0 the oldest shown
    bool grouped = false;     // continues the previous message's group
    bool highlighted = false; // the entity's scroll mark names it
    std::int64_t me = 0;      // the signed-in user, 0 when none
    bool small = true;        // a two-person chat (or the space is unknown)
    bool popped = false;      // drawn in the pop-out chat window
    bool is_last_own = false; // the user's newest message of the page
};

// The whole log (a scrolling column). `popped` hides "Načíst starší" and
// always keeps to the bottom; the window gives the bubbles' widths.
gui::AnyElement render_conversation(const Sevo& s, const net::Chat& chat,
                                     const gui::ScrollHandle& scroll, bool popped,
                                     gui::Window& window, gui::Context<Sevo>& cx);

// One message of the log. Own messages stand on the right unless the
// compact layout is chosen.
gui::AnyElement render_entry(const Sevo& s, const net::Msg& m, const EntryFacts& facts,
                              const EmojiMap& emoji, float viewport_width, gui::Context<Sevo>& cx);

// "Zobrazeno" in a two-person chat, else "Přečetli: {}" with the readers'
// names as the tooltip; nothing for a message nobody has read or that is not
// the user's. Inside an entry (`standalone` false) it shows only while the
// entry is hovered.
std::optional<gui::AnyElement> read_marks(const Sevo& s, const net::Msg& m, bool small,
                                           bool standalone);

// The day separator: a rule, "dnes", "včera" or "{}. {}. {}", a rule.
gui::AnyElement day_divider(const Sevo& s, std::int64_t at);
// A message's time, 12 px in grey: for the first listed message (`index`
// 0) the date and time as `when::date_time_text` gives them, for the others
// the time alone ("9:05"). Unless `always_visible` it shows only while its
// entry (hover group "msg") is hovered.
gui::AnyElement message_time(std::size_t index, const Sevo& s, const net::Msg& m,
                             bool always_visible);

// ---- the log's decisions, for its tests ----
// Same author, same local day and less than 300 s after the previous one
// (an earlier time groups too).
bool groups_with(const net::Msg& previous, const net::Msg& m, when::Zone zone);
bool opens_day(const net::Msg& previous, const net::Msg& m, when::Zone zone);
// Fewer than 3 members, an unknown space or nobody signed in.
bool is_small_chat(const Sevo& s, std::int64_t space);
// The team whose space this is, when the space is loaded.
std::optional<std::int64_t> space_domain(const Sevo& s, std::int64_t space);
// The request behind "Načíst starší": the page before the oldest message
// shown, or the newest page when there is none.
net::Request::LoadChat older_request(const net::Chat& chat);
// Whether the log should follow its end: within 4 (scaled) pixels of it.
bool near_bottom(const gui::ScrollHandle& scroll);

// The widest line of the body as the message row draws it at 14 pixels.
float natural_text_width(std::string_view body, gui::TextSystem& text,
                         const std::string& family);
// The bubble's width in a window `viewport_width` wide; `text_width` is
// asked for only when the content decides it.
float bubble_width(const net::Msg& m, float viewport_width, bool popped,
                   const std::function<float()>& text_width);

} // namespace sevo_app::ui::chat
