// Loading lists of threads, feed and chat pages, and conversations.
#include "run.hpp"
#include "sevo_app/net/decode.hpp"

namespace sevo_app::net {

namespace {

// An absent id adds nothing to the path, while a present id adds the parameter even when it is 0.
// The text starts the query with "?", so it must follow a path that has no query yet.
std::string pages_before(const std::optional<std::int64_t>& before) {
    return before ? "?before=" + body::id(*before) : std::string();
}

} // namespace

Outcome run(const Exchange& call, Request::LoadInbox&) {
    return load_reply(call, "/api/inbox", decode_rows,
                      [](std::vector<Row> rows) { return Reply::Inbox{std::move(rows)}; });
}

Outcome run(const Exchange& call, Request::LoadSaved&) {
    return load_reply(call, "/api/saved", decode_rows,
                      [](std::vector<Row> rows) { return Reply::SavedList{std::move(rows)}; });
}

// The reply repeats the space of the request, so rows that arrive late can still be matched to the
// space they belong to.
Outcome run(const Exchange& call, Request::LoadSpaceThreads& r) {
    return load_reply(call, "/api/spaces/" + body::id(r.space) + "/threads", decode_rows,
                      [&](std::vector<Row> rows) { return Reply::SpaceThreads{std::move(rows), r.space}; });
}

Outcome run(const Exchange& call, Request::LoadFeed& r) {
    return load_reply(call, "/api/spaces/" + body::id(r.space) + "/feed" + pages_before(r.before),
                      decode_feed, [&](Feed feed) {
                          // The flag is true when the request carried a before id, which lets the
                          // receiver tell an older page from the first load.
                          return Reply::Feed{std::move(feed), r.before.has_value()};
                      });
}

Outcome run(const Exchange& call, Request::LoadChat& r) {
    return load_reply(call, "/api/spaces/" + body::id(r.space) + "/chat" + pages_before(r.before),
                      decode_chat, [&](Chat chat) {
                          // As with the feed, the flag marks a page asked for with a before id.
                          return Reply::Chat{std::move(chat), r.before.has_value()};
                      });
}

Outcome run(const Exchange& call, Request::LoadThread& r) {
    return load_reply(call, "/api/threads/" + body::id(r.thread), decode_conversation,
                      [](Conversation c) { return Reply::Thread{std::move(c)}; });
}

// Path and decoder are those of LoadThread; the reply type alone tells the receiver that this is a
// reload.
Outcome run(const Exchange& call, Request::ReloadThread& r) {
    return load_reply(call, "/api/threads/" + body::id(r.thread), decode_conversation,
                      [](Conversation c) { return Reply::ThreadReloaded{std::move(c)}; });
}

// The before id is not optional here, so the query is written out directly instead of through
// pages_before.
Outcome run(const Exchange& call, Request::LoadOlderMessages& r) {
    return load_reply(call,
                      "/api/threads/" + body::id(r.thread) + "?before=" + body::id(r.before),
                      decode_conversation,
                      [](Conversation c) { return Reply::OlderMessages{std::move(c)}; });
}

// The query is encoded for the URL but goes back in the reply as typed, so the rows can be matched
// to the search that asked for them.
Outcome run(const Exchange& call, Request::Search& r) {
    return load_reply(call, "/api/search?q=" + encode(r.query), decode_rows,
                      [&](std::vector<Row> rows) { return Reply::SearchRows{r.query, std::move(rows)}; });
}

} // namespace sevo_app::net
