#pragma once
// The floating actions bar of a message row, the reaction chips under a
// message, and the quote block of a reply.
#include "sevo_app/ui/chat/message.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sevo_app::ui::chat {

// Where a message row is shown: it decides the reply button and where the bar floats.
enum class MessagePlace : std::uint8_t { Pane = 0, Posts = 1, Log = 2 };

inline constexpr std::array<std::string_view, 4> QUICK_REACTIONS{"👍", "✅", "👀", "🎉"};
inline constexpr std::array<std::string_view, 40> REACTION_EMOJI{
    "👍", "👎",       "✅",    "❌", "👀",    "🎉", "🔥",    "💡",      "❤️",  "😄",
    "😅", "😐",       "🤔", "🙏", "👏",    "🚀", "🐛",    "⚠️", "⏰",       "📌",
    "📎", "🔒",       "🔑",    "💰", "📈",    "📉", "🧹", "🧪",   "🛠️", "☕",
    "🍀", "🌧️", "🥳", "😴", "🤷", "🙈", "💬",    "📞",      "🗓️", "✍️"};

// The bar: quick reactions, the reaction picker, save, reply (by place),
// forward and the message menu. The row must be the hover group "msg";
// `post_thread` is the post's thread in a post list.
gui::AnyElement render_message_actions(const Sevo& s, std::int64_t id, const net::Msg& m,
                                        MessagePlace place, std::optional<std::int64_t> post_thread,
                                        gui::Context<Sevo>& cx);

// One chip per reaction: the emoji or the team's picture for it, the count,
// and who reacted as the tooltip. A click sends the same reaction again.
// Of more than kMostReactions only those of shown_reactions have a chip,
// and a last one says "+{}" with the number of the others.
inline constexpr std::size_t kMostReactions = 24;
// The places of the reactions shown: the first, and every one of the user's
// own (so that the user can take it back), kMostReactions in all at most.
std::vector<std::size_t> shown_reactions(std::span<const net::Reaction> reactions);
gui::AnyElement render_reactions(const Sevo& s, std::int64_t id,
                                  std::span<const net::Reaction> reactions,
                                  const EmojiMap& emoji, gui::Context<Sevo>& cx);
// The picture address of a ":name:" reaction, when the team has one.
std::optional<std::string> custom_picture(std::string_view emoji, const EmojiMap& map);

// The name over the quoted text, the text cut to one line.
gui::AnyElement reply_quote(std::string name, std::string text);

// ---- what the bar's buttons do ----
void react(Sevo& s, std::int64_t message, std::string emoji);
// Flips `saved` on every loaded copy of the message and asks the server.
void toggle_saved(Sevo& s, std::int64_t message);
// Chat pane: quote the message in composer 0.
void quote_message(Sevo& s, std::int64_t message, const std::string& body, gui::Window& w);
// Conversation log: answer the message from composer 1.
void reply_to_message(Sevo& s, std::int64_t message, gui::Window& w);
// Choose where to forward the message: the palette.
void forward_message(Sevo& s, std::int64_t message);
// The first line of a body that is not blank, cut to `chars` characters.
std::string first_line(std::string_view body, std::size_t chars, bool skip_blank);

} // namespace sevo_app::ui::chat
