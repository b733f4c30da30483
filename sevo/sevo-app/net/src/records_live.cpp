// Realtime events: the tagged union of what the server pushes.
#include "records.hpp"
#include "sevo_app/net/read.hpp"

// --- realtime events ----------------------------------------------------------------------------

template <> struct jsonkit::Enum<sevo_app::net::NotifyMode> {
    static constexpr std::array<std::string_view, 3> names{"interrupt", "quietly", "nothing"};
    // Events carry the level inside buffered content, where the server may
    // also send its index.
    static constexpr bool by_index = true;
};

template <> struct jsonkit::Union<sevo_app::net::Live> {
    static constexpr std::string_view name = "Live";
    static constexpr std::string_view tag = "t";
    static constexpr std::array<std::string_view, 23> names{
        "message",         "thread-state",   "presence",
        "typing",          "message-edited", "message-deleted",
        "view-changed",    "reacted",        "spaces-changed",
        "pinned",          "status-changed", "topic-changed",
        "call-changed",    "seen",           "tabs-changed",
        "call-ringing",    "nudge",          "meeting-invited",
        "meeting-changed", "game-changed",   "poll-changed",
        "files-changed",   "chat-last"};
};

JSON_READERS(sevo_app::net::NotifyMode);
JSON_READERS(sevo_app::net::Live);
