// The activity feed, the call history and the tabs of the search page.
#include "run.hpp"
#include "sevo_app/net/decode.hpp"

namespace sevo_app::net {

namespace {

// The view's filter words are fixed words that pass encoding unchanged;
// encoding them keeps any other text from changing the query.
std::string activity_filter(const std::optional<std::string>& filter) {
    return filter ? "?filter=" + encode(*filter) : std::string();
}

template <class T> Outcome activity_found(const Exchange& call, const std::string& path,
                                          Decoded<T> (*decode)(std::string_view),
                                          SearchQuery& query) {
    return load_reply(call, path, decode, [&](T found) {
        net::SearchResults results;
        if constexpr (std::is_same_v<T, std::vector<Hit>>)
            results = search::Messages{std::move(found)};
        else if constexpr (std::is_same_v<T, std::vector<Person>>)
            results = search::People{std::move(found)};
        else if constexpr (std::is_same_v<T, FileHits>)
            results = search::Files{std::move(found)};
        else
            results = search::Places{std::move(found)};
        return Reply::SearchResults{std::move(query), std::move(results)};
    });
}

} // namespace

Outcome run(const Exchange& call, Request::LoadActivity& r) {
    return load_reply(call, "/api/activity" + activity_filter(r.filter), decode_activity,
                      [&](Activity activity) {
                          return Reply::Activity{std::move(activity), std::move(r.filter)};
                      });
}

Outcome run(const Exchange& call, Request::MarkActivityRead& r) {
    jsonkit::Object marked;
    if (r.target) {
        marked.push("kind", r.target->kind);
        marked.push("id", body::number(r.target->id));
    } else {
        marked.push("all", true);
    }
    return act_quietly(call, "/api/activity/read", marked);
}

Outcome run(const Exchange& call, Request::LoadCalls& r) {
    return load_reply(call, "/api/calls" + activity_filter(r.filter), decode_call_records,
                      [&](std::vector<CallRecord> calls) {
                          return Reply::Calls{std::move(calls), std::move(r.filter)};
                      });
}

Outcome run(const Exchange& call, Request::SearchTab& r) {
    auto& q = r.query;
    // The tab word is one of the page's fixed words, which encoding leaves
    // as they are; encoded, no other text can add to the query.
    std::string path = "/api/search?tab=" + encode(q.tab) + "&q=" + encode(q.q);
    if (q.from)
        path += "&from=" + encode(*q.from);
    if (q.space)
        path += "&space=" + body::id(*q.space);
    if (q.after)
        path += "&after=" + body::id(*q.after);
    if (q.files)
        path += "&files=true";
    if (q.mentions)
        path += "&mentions=true";
    if (q.tab == "files")
        return activity_found(call, path, decode_file_hits, q);
    if (q.tab == "people")
        return activity_found(call, path, decode_people, q);
    if (q.tab == "places")
        return activity_found(call, path, decode_places, q);
    return activity_found(call, path, decode_hits, q);
}

} // namespace sevo_app::net
