// The records of the realtime events, each a case of the union in records_live.cpp.
#include "records.hpp"

namespace sevo_app::net::records {
inline NotifyMode nothing() {
    return NotifyMode::Nothing;
}
} // namespace sevo_app::net::records

#define SEVO_LIVE_CASE(Type, ...)                                                                  \
    template <> struct json::Record<sevo_app::net::live::Type> {                                   \
        using T = sevo_app::net::live::Type;                                                       \
        static constexpr std::string_view kind = "struct variant";                                 \
        static constexpr std::string_view name = "Live::" #Type;                                   \
        static constexpr auto fields = std::make_tuple(__VA_ARGS__);                               \
    }
SEVO_LIVE_CASE(Message, json::required("thread", &T::thread), json::required("id", &T::id),
               json::required("author", &T::author), json::defaulted("mentions", &T::mentions),
               json::required("body", &T::body), json::required("at", &T::at),
               json::defaulted("files", &T::files), json::defaulted("screen", &T::screen),
               json::defaulted("notify", &T::notify, &sevo_app::net::records::nothing));
SEVO_LIVE_CASE(ThreadState, json::required("thread", &T::thread),
               json::required("state", &T::state), json::optional("who", &T::who));
SEVO_LIVE_CASE(Presence, json::required("who", &T::who), json::required("online", &T::online));
SEVO_LIVE_CASE(Typing, json::required("thread", &T::thread), json::required("who", &T::who));
SEVO_LIVE_CASE(MessageEdited, json::required("id", &T::id), json::required("body", &T::body),
               json::required("edited_at", &T::edited_at));
SEVO_LIVE_CASE(MessageDeleted, json::required("id", &T::id));
SEVO_LIVE_CASE(ViewChanged, json::required("id", &T::id), json::required("screen", &T::screen));
SEVO_LIVE_CASE(Reacted, json::required("message", &T::message), json::required("emoji", &T::emoji),
               json::required("who", &T::who), json::required("on", &T::on),
               json::defaulted("notify", &T::notify, &sevo_app::net::records::nothing));
SEVO_LIVE_CASE(SpacesChanged);
SEVO_LIVE_CASE(Pinned, json::required("message", &T::message), json::optional("who", &T::who));
SEVO_LIVE_CASE(StatusChanged, json::required("who", &T::who), json::required("status", &T::status),
               json::defaulted("note", &T::note), json::defaulted("ooo", &T::ooo));
SEVO_LIVE_CASE(TopicChanged, json::required("space", &T::space),
               json::required("topic", &T::topic));
SEVO_LIVE_CASE(CallChanged, json::required("thread", &T::thread),
               json::defaulted("tile", &T::tile));
SEVO_LIVE_CASE(Seen, json::required("space", &T::space), json::required("who", &T::who));
SEVO_LIVE_CASE(TabsChanged, json::required("space", &T::space));
SEVO_LIVE_CASE(CallRinging, json::required("thread", &T::thread), json::required("call", &T::call),
               json::required("from", &T::from), json::required("kind", &T::kind),
               json::required("url", &T::url));
SEVO_LIVE_CASE(Nudge, json::required("thread", &T::thread), json::required("author", &T::author),
               json::required("body", &T::body),
               json::defaulted("notify", &T::notify, &sevo_app::net::records::nothing));
SEVO_LIVE_CASE(MeetingInvited, json::required("meeting", &T::meeting),
               json::required("title", &T::title), json::required("start", &T::start),
               json::required("from", &T::from),
               json::defaulted("notify", &T::notify, &sevo_app::net::records::nothing));
SEVO_LIVE_CASE(MeetingChanged, json::required("meeting", &T::meeting));
SEVO_LIVE_CASE(GameChanged, json::required("space", &T::space));
SEVO_LIVE_CASE(PollChanged, json::required("thread", &T::thread),
               json::required("space", &T::space));
SEVO_LIVE_CASE(FilesChanged);
SEVO_LIVE_CASE(ChatLast, json::required("space", &T::space), json::defaulted("last", &T::last));
#undef SEVO_LIVE_CASE

JSON_READERS(sevo_app::net::live::Message);
JSON_READERS(sevo_app::net::live::ThreadState);
JSON_READERS(sevo_app::net::live::Presence);
JSON_READERS(sevo_app::net::live::Typing);
JSON_READERS(sevo_app::net::live::MessageEdited);
JSON_READERS(sevo_app::net::live::MessageDeleted);
JSON_READERS(sevo_app::net::live::ViewChanged);
JSON_READERS(sevo_app::net::live::Reacted);
JSON_READERS(sevo_app::net::live::SpacesChanged);
JSON_READERS(sevo_app::net::live::Pinned);
JSON_READERS(sevo_app::net::live::StatusChanged);
JSON_READERS(sevo_app::net::live::TopicChanged);
JSON_READERS(sevo_app::net::live::CallChanged);
JSON_READERS(sevo_app::net::live::Seen);
JSON_READERS(sevo_app::net::live::TabsChanged);
JSON_READERS(sevo_app::net::live::CallRinging);
JSON_READERS(sevo_app::net::live::Nudge);
JSON_READERS(sevo_app::net::live::MeetingInvited);
JSON_READERS(sevo_app::net::live::MeetingChanged);
JSON_READERS(sevo_app::net::live::GameChanged);
JSON_READERS(sevo_app::net::live::PollChanged);
JSON_READERS(sevo_app::net::live::FilesChanged);
JSON_READERS(sevo_app::net::live::ChatLast);
