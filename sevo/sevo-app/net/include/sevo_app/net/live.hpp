/*
 * Gives each kind of realtime event its own plain struct and joins them all in the variant Live,
 * so one value holds exactly one event and the alternative it holds tells the kind. Some events
 * carry the new values themselves, such as an edited body or a topic, while others carry just an
 * id, or nothing, and say only that something changed. The structs are aggregates, so their member
 * order is part of how they are built.
 */
#pragma once
// The realtime events of the server's WebSocket: one event per text frame,
// a JSON object whose key "t" names its kind.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sevo_app/net/cards.hpp"
#include "sevo_app/net/parts.hpp"

namespace sevo_app::net {

// How an event wants its recipient alerted.
enum class NotifyMode : std::uint8_t { Interrupt, Quietly, Nothing };

namespace live {
// Member order matters: `space` is the eleventh member here as it is the eleventh element of the
// server's message, and an initializer list fills members by position. A member put in the middle
// would shift the later ones.
struct Message {
    std::int64_t thread = 0;
    std::int64_t id = 0;
    Who author;
    std::vector<std::int64_t> mentions;
    std::string body;
    std::int64_t at = 0;
    std::vector<File> files{};
    std::optional<Screen> screen{};
    // The default has to be spelled out: a value-initialized NotifyMode is 0, which is Interrupt,
    // the loudest mode.
    NotifyMode notify = NotifyMode::Nothing;
    std::vector<Link> links{};
    // The space the thread lies in, when the server names it. The server's
    // message carries it as its eleventh element, so it is read to take the
    // record whole; a notice of a thread the window does not know names no
    // place, so nothing in the window reads it now.
    std::optional<std::int64_t> space{};
    friend bool operator==(const Message&, const Message&) = default;
};
struct ThreadState {
    std::int64_t thread = 0;
    std::string state;
    std::optional<Who> who;
    friend bool operator==(const ThreadState&, const ThreadState&) = default;
};
struct Presence {
    Who who;
    bool online = false;
    friend bool operator==(const Presence&, const Presence&) = default;
};
// Carries no flag for the end of typing, unlike Presence, whose `online` tells both directions.
struct Typing {
    std::int64_t thread = 0;
    Who who;
    friend bool operator==(const Typing&, const Typing&) = default;
};
// Names no thread, so the message has to be found by its id alone; the same holds for
// MessageDeleted.
struct MessageEdited {
    std::int64_t id = 0;
    std::string body;
    std::int64_t edited_at = 0;
    friend bool operator==(const MessageEdited&, const MessageEdited&) = default;
};
struct MessageDeleted {
    std::int64_t id = 0;
    friend bool operator==(const MessageDeleted&, const MessageDeleted&) = default;
};
struct ViewChanged {
    std::int64_t id = 0;
    Screen screen;
    friend bool operator==(const ViewChanged&, const ViewChanged&) = default;
};
// One event serves both directions: `on` is true for a reaction given and false for one taken
// back.
struct Reacted {
    std::int64_t message = 0;
    std::string emoji;
    Who who;
    bool on = false;
    NotifyMode notify = NotifyMode::Nothing;
    friend bool operator==(const Reacted&, const Reacted&) = default;
};
// With no members, two of these compare equal, so equality cannot tell a repeated event from the
// first.
struct SpacesChanged {
    friend bool operator==(const SpacesChanged&, const SpacesChanged&) = default;
};
// A different type from net::Pinned, the listing record; inside namespace live the bare name means
// this one.
struct Pinned {
    std::int64_t message = 0;
    std::optional<Who> who;
    friend bool operator==(const Pinned&, const Pinned&) = default;
};
struct StatusChanged {
    Who who;
    std::string status;
    std::string note;
    // An absent value and an empty string are different states here and compare unequal.
    std::optional<std::string> ooo;
    friend bool operator==(const StatusChanged&, const StatusChanged&) = default;
};
struct TopicChanged {
    std::int64_t space = 0;
    std::string topic;
    friend bool operator==(const TopicChanged&, const TopicChanged&) = default;
};
struct CallChanged {
    std::int64_t thread = 0;
    std::optional<CallTile> tile;
    friend bool operator==(const CallChanged&, const CallChanged&) = default;
};
struct Seen {
    std::int64_t space = 0;
    Who who;
    friend bool operator==(const Seen&, const Seen&) = default;
};
struct TabsChanged {
    std::int64_t space = 0;
    friend bool operator==(const TabsChanged&, const TabsChanged&) = default;
};
struct CallRinging {
    std::int64_t thread = 0;
    std::int64_t call = 0;
    Who from;
    // The server's word, kept as it came; call_kind turns "audio" into CallKind::Audio and an
    // unknown word into CallKind::Other.
    std::string kind;
    std::string url;
    friend bool operator==(const CallRinging&, const CallRinging&) = default;
};
struct Nudge {
    std::int64_t thread = 0;
    Who author;
    std::string body;
    NotifyMode notify = NotifyMode::Nothing;
    friend bool operator==(const Nudge&, const Nudge&) = default;
};
struct MeetingInvited {
    std::int64_t meeting = 0;
    std::string title;
    std::int64_t start = 0;
    Who from;
    NotifyMode notify = NotifyMode::Nothing;
    friend bool operator==(const MeetingInvited&, const MeetingInvited&) = default;
};
struct MeetingChanged {
    std::int64_t meeting = 0;
    friend bool operator==(const MeetingChanged&, const MeetingChanged&) = default;
};
struct GameChanged {
    std::int64_t space = 0;
    friend bool operator==(const GameChanged&, const GameChanged&) = default;
};
struct PollChanged {
    std::int64_t thread = 0;
    std::int64_t space = 0;
    friend bool operator==(const PollChanged&, const PollChanged&) = default;
};
// Empty like SpacesChanged, yet the two stay distinct in Live, since variants holding different
// alternatives compare unequal.
struct FilesChanged {
    friend bool operator==(const FilesChanged&, const FilesChanged&) = default;
};
struct ChatLast {
    std::int64_t space = 0;
    std::optional<Last> last;
    friend bool operator==(const ChatLast&, const ChatLast&) = default;
};
} // namespace live

using Live =
    std::variant<live::Message, live::ThreadState, live::Presence, live::Typing,
                 live::MessageEdited, live::MessageDeleted, live::ViewChanged, live::Reacted,
                 live::SpacesChanged, live::Pinned, live::StatusChanged, live::TopicChanged,
                 live::CallChanged, live::Seen, live::TabsChanged, live::CallRinging, live::Nudge,
                 live::MeetingInvited, live::MeetingChanged, live::GameChanged, live::PollChanged,
                 live::FilesChanged, live::ChatLast>;

} // namespace sevo_app::net
