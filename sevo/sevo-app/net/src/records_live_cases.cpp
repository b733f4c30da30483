// The records of the realtime events, each a case of the union in records_live.cpp.
#include "records.hpp"

namespace sevo_app::net::records {
inline NotifyMode nothing() {
    return NotifyMode::Nothing;
}
} // namespace sevo_app::net::records

#define SEVO_LIVE_CASE(Type, ...)                                                                  \
    template <> struct jsonkit::Record<sevo_app::net::live::Type> {                                   \
        using T = sevo_app::net::live::Type;                                                       \
        static constexpr std::string_view kind = "struct variant";                                 \
        static constexpr std::string_view name = "Live::" #Type;                                   \
        static constexpr auto fields = std::make_tuple(__VA_ARGS__);                               \
    }
// Beyond its nine fields a new message also takes the link previews, when
// the server sends them: a call's announcement ("Hovor") is told from a
// message of that text by its having none, and the message shown at once
// carries its previews. Last, its space, when the server names it: the
// notice of a new post in a thread the window has not loaded names the
// channel it went to, which the thread id alone cannot tell. So the array
// form counts eleven elements, and its length error says so.
SEVO_LIVE_CASE(Message, jsonkit::required("thread", &T::thread), jsonkit::required("id", &T::id),
               jsonkit::required("author", &T::author), jsonkit::defaulted("mentions", &T::mentions),
               jsonkit::required("body", &T::body), jsonkit::required("at", &T::at),
               jsonkit::defaulted("files", &T::files), jsonkit::defaulted("screen", &T::screen),
               jsonkit::defaulted("notify", &T::notify, &sevo_app::net::records::nothing),
               jsonkit::defaulted("links", &T::links), jsonkit::optional("space", &T::space));
SEVO_LIVE_CASE(ThreadState, jsonkit::required("thread", &T::thread),
               jsonkit::required("state", &T::state), jsonkit::optional("who", &T::who));
SEVO_LIVE_CASE(Presence, jsonkit::required("who", &T::who), jsonkit::required("online", &T::online));
SEVO_LIVE_CASE(Typing, jsonkit::required("thread", &T::thread), jsonkit::required("who", &T::who));
SEVO_LIVE_CASE(MessageEdited, jsonkit::required("id", &T::id), jsonkit::required("body", &T::body),
               jsonkit::required("edited_at", &T::edited_at));
SEVO_LIVE_CASE(MessageDeleted, jsonkit::required("id", &T::id));
SEVO_LIVE_CASE(ViewChanged, jsonkit::required("id", &T::id), jsonkit::required("screen", &T::screen));
SEVO_LIVE_CASE(Reacted, jsonkit::required("message", &T::message), jsonkit::required("emoji", &T::emoji),
               jsonkit::required("who", &T::who), jsonkit::required("on", &T::on),
               jsonkit::defaulted("notify", &T::notify, &sevo_app::net::records::nothing));
SEVO_LIVE_CASE(SpacesChanged);
SEVO_LIVE_CASE(Pinned, jsonkit::required("message", &T::message), jsonkit::optional("who", &T::who));
SEVO_LIVE_CASE(StatusChanged, jsonkit::required("who", &T::who), jsonkit::required("status", &T::status),
               jsonkit::defaulted("note", &T::note), jsonkit::defaulted("ooo", &T::ooo));
SEVO_LIVE_CASE(TopicChanged, jsonkit::required("space", &T::space),
               jsonkit::required("topic", &T::topic));
SEVO_LIVE_CASE(CallChanged, jsonkit::required("thread", &T::thread),
               jsonkit::defaulted("tile", &T::tile));
SEVO_LIVE_CASE(Seen, jsonkit::required("space", &T::space), jsonkit::required("who", &T::who));
SEVO_LIVE_CASE(TabsChanged, jsonkit::required("space", &T::space));
SEVO_LIVE_CASE(CallRinging, jsonkit::required("thread", &T::thread), jsonkit::required("call", &T::call),
               jsonkit::required("from", &T::from), jsonkit::required("kind", &T::kind),
               jsonkit::required("url", &T::url));
SEVO_LIVE_CASE(Nudge, jsonkit::required("thread", &T::thread), jsonkit::required("author", &T::author),
               jsonkit::required("body", &T::body),
               jsonkit::defaulted("notify", &T::notify, &sevo_app::net::records::nothing));
SEVO_LIVE_CASE(MeetingInvited, jsonkit::required("meeting", &T::meeting),
               jsonkit::required("title", &T::title), jsonkit::required("start", &T::start),
               jsonkit::required("from", &T::from),
               jsonkit::defaulted("notify", &T::notify, &sevo_app::net::records::nothing));
SEVO_LIVE_CASE(MeetingChanged, jsonkit::required("meeting", &T::meeting));
SEVO_LIVE_CASE(GameChanged, jsonkit::required("space", &T::space));
SEVO_LIVE_CASE(PollChanged, jsonkit::required("thread", &T::thread),
               jsonkit::required("space", &T::space));
SEVO_LIVE_CASE(FilesChanged);
SEVO_LIVE_CASE(ChatLast, jsonkit::required("space", &T::space), jsonkit::defaulted("last", &T::last));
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
