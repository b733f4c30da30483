#pragma once
// One message of a conversation as the logs show it: the priority label, the
// quote, the body or the cards that stand in its place, the pinned and
// edited marks, the attachments and the link previews. Render functions
// only: they read the main entity and the record, and their handlers change
// the main entity through its weak handle.
#include "sevo_app/net/msg.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sevo_app::ui::chat {

// Custom emoji of a team: name (without colons) to picture address.
using EmojiMap = std::map<std::string, std::string, std::less<>>;

// What a message's menu acts on.
struct MessageRef {
    gui::WeakEntity<Sevo> main;
    std::int64_t id = 0;
    static MessageRef of(std::int64_t id, gui::Context<Sevo>& cx) {
        return {cx.weak_entity(), id};
    }
};

// What an attachment's menu acts on; `picture` is 1 for a picture, else 0.
struct FileRef {
    std::string name;
    gui::WeakEntity<Sevo> main;
    std::int64_t id = 0;
    int picture = 0;
    static FileRef of(std::string name, std::int64_t id, int picture, gui::Context<Sevo>& cx) {
        return {std::move(name), cx.weak_entity(), id, picture};
    }
};

// The message's content column. `show_quote` draws the "{author}: {text}"
// line of a reply (the chat-pane log); the space chat log draws its own.
gui::AnyElement render_message(const Sevo& s, const net::Msg& m, const EmojiMap& emoji,
                                bool show_quote, gui::Context<Sevo>& cx);

// ---- the parts of the row, each drawn from one record ----
gui::AnyElement call_card(const Sevo& s, const net::CallTile& call, gui::Context<Sevo>& cx);
gui::AnyElement meeting_card(const Sevo& s, const net::Msg& m, const net::MeetingCard& meeting,
                              gui::Context<Sevo>& cx);
gui::AnyElement game_card(const net::GameCard& game, gui::Context<Sevo>& cx);
gui::AnyElement screen_card(const Sevo& s, const net::Msg& m, const net::Screen& screen,
                             gui::Context<Sevo>& cx);
gui::AnyElement attachment(const Sevo& s, const net::File& file, gui::Context<Sevo>& cx);
gui::AnyElement link_preview(const net::Msg& m, const net::Link& link, gui::Context<Sevo>& cx);

// The call card's words for a state: title and design colour; `kind` is the
// call's kind ("audio", "video", "meeting").
struct CallLook {
    std::string title;
    std::uint32_t colour = 0;
};
CallLook call_look(const net::CallTile& call);
// The subtitle under the title: the start time, "od {time}", "{name} volá"
// or the call's length.
std::string call_subtitle(const net::CallTile& call, when::Zone zone);
// Whether the card carries "Připojit se".
bool call_joinable(const net::CallTile& call);
// The line under a game's names.
std::string game_status(const net::GameCard& game);
// The repeat line of a meeting: "Denně", "Každý pracovní den", "Týdně",
// "Měsíčně"; nothing for any other rule.
std::optional<std::string> repeat_text(const std::string& rule);


// The edited mark's click: closes the history of this message, or opens it
// empty and asks for the versions.
void toggle_history(Sevo& s, std::int64_t message);

// What a deleted message says in place of its text: the realtime event
// puts it there, and a message the server lists as deleted (without its
// text) shows it too.
inline constexpr const char* kDeletedText = "zpráva byla smazána";

// ---- lookups over the loaded messages ----
// (The loaded messages themselves: `Sevo::find_message`.)
// The team's custom emoji, "{server}/api/emoji/{file}" each; none without a
// user or an unknown team.
EmojiMap custom_emoji(const Sevo& s, std::int64_t domain);

} // namespace sevo_app::ui::chat
