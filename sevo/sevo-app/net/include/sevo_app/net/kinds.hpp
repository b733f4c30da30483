#pragma once
// The kinds that the server names by a word in its records (a space's kind,
// a call's state, a game's status, ...), each read once into an enumeration
// where the app takes the record. The records keep the word as it came, so
// what goes back to the server is unchanged; words the app does not tell
// apart read as `Other`.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace sevo_app::net {

// The kind `word` names among `words`, else `other`.
template <class E, std::size_t N>
constexpr E word_kind(std::string_view word, const std::pair<std::string_view, E> (&words)[N],
                      E other) {
    for (const auto& [w, kind] : words)
        if (w == word)
            return kind;
    return other;
}

// Space::kind: "direct" for a chat between two people, "channel" for a
// channel; any other kind (a group chat) is neither.
enum class SpaceKind : std::uint8_t { Direct, Channel, Other };
constexpr SpaceKind space_kind(std::string_view word) {
    return word_kind(word, {{"direct", SpaceKind::Direct}, {"channel", SpaceKind::Channel}},
                     SpaceKind::Other);
}

// Space::loudness.
enum class Loudness : std::uint8_t { Muted, Other };
constexpr Loudness loudness(std::string_view word) {
    return word_kind(word, {{"muted", Loudness::Muted}}, Loudness::Other);
}

// Space::posting.
enum class Posting : std::uint8_t { Warn, Other };
constexpr Posting posting(std::string_view word) {
    return word_kind(word, {{"warn", Posting::Warn}}, Posting::Other);
}

// Row::reason: why an inbox row is there.
enum class RowReason : std::uint8_t { Draft, Mentioned, Blocking, Other };
constexpr RowReason row_reason(std::string_view word) {
    return word_kind(word,
                     {{"draft", RowReason::Draft},
                      {"mentioned", RowReason::Mentioned},
                      {"blocking", RowReason::Blocking}},
                     RowReason::Other);
}
// A row that asks for the user's attention by itself.
constexpr bool calls_attention(RowReason reason) {
    return reason == RowReason::Mentioned || reason == RowReason::Blocking;
}

// The kind of a call: its card, its start and its ringing.
enum class CallKind : std::uint8_t { Audio, Meeting, Other };
constexpr CallKind call_kind(std::string_view word) {
    return word_kind(word, {{"audio", CallKind::Audio}, {"meeting", CallKind::Meeting}},
                     CallKind::Other);
}

// CallTile::state.
enum class CallState : std::uint8_t { Live, Ringing, Missed, Declined, Ended, Other };
constexpr CallState call_state(std::string_view word) {
    return word_kind(word,
                     {{"live", CallState::Live},
                      {"ringing", CallState::Ringing},
                      {"missed", CallState::Missed},
                      {"declined", CallState::Declined},
                      {"ended", CallState::Ended}},
                     CallState::Other);
}
// A call that is over: missed, declined or ended.
constexpr bool call_over(CallState state) {
    return state == CallState::Missed || state == CallState::Declined || state == CallState::Ended;
}

// GameCard::status.
enum class GameStatus : std::uint8_t { Invited, Playing, Declined, Other };
constexpr GameStatus game_status(std::string_view word) {
    return word_kind(word,
                     {{"invited", GameStatus::Invited},
                      {"playing", GameStatus::Playing},
                      {"declined", GameStatus::Declined}},
                     GameStatus::Other);
}

// Team::role: the user's role in a team.
enum class TeamRole : std::uint8_t { Owner, Other };
constexpr TeamRole team_role(std::string_view word) {
    return word_kind(word, {{"owner", TeamRole::Owner}}, TeamRole::Other);
}

// Tab::kind: "web" for a link to a web page, any other kind a note of the
// space's own.
enum class TabKind : std::uint8_t { Web, Note };
constexpr TabKind tab_kind(std::string_view word) {
    return word_kind(word, {{"web", TabKind::Web}}, TabKind::Note);
}

// Agenda::state: whether the calendar answered.
enum class AgendaState : std::uint8_t { Ok, Other };
constexpr AgendaState agenda_state(std::string_view word) {
    return word_kind(word, {{"ok", AgendaState::Ok}}, AgendaState::Other);
}

// The policy a refused message names: it asks for a reason, or warns and lets
// the user send anyway.
enum class SendPolicy : std::uint8_t { Reason, Warn, Other };
constexpr SendPolicy send_policy(std::string_view word) {
    return word_kind(word, {{"reason", SendPolicy::Reason}, {"warn", SendPolicy::Warn}},
                     SendPolicy::Other);
}

// Msg::priority: no word, or any other, is a standard message.
enum class Priority : std::uint8_t { Standard = 0, Important = 1, Urgent = 2 };
constexpr Priority priority(std::string_view word) {
    return word_kind(word, {{"important", Priority::Important}, {"urgent", Priority::Urgent}},
                     Priority::Standard);
}

} // namespace sevo_app::net
