// Games and polls.
#include "run.hpp"
#include "sevo_app/net/decode.hpp"
#include "jsonkit/read.hpp"
#include "sevo_app/net/read.hpp"

namespace sevo_app::net {

namespace {

// Starting and answering a game both bring back a game card, so they share this. A post that fails
// and an answer that does not decode as a card both end as a failure with the error's text.
Outcome games_card(const Exchange& call, const std::string& path, const jsonkit::Value& body) {
    auto sent = post_json(call.api, call.url(path), body);
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    auto card = decode_game_card(*sent);
    if (!card)
        return Outcome::failed(std::move(card).error());
    return Outcome::of(Reply::Game{std::move(*card)});
}

} // namespace

// Does not end in failure: when the fetch fails, the text does not parse or the top level is no
// array, the reply still goes out, with an empty list of kinds.
Outcome run(const Exchange& call, Request::LoadGameKinds&) {
    Reply::GameKinds out;
    // Read as every server text is, its strings without NUL characters: a
    // title holding one would be cut short where the menu shows it.
    auto got = get(call.api, call.url("/api/games/kinds"));
    // A failed fetch is turned into a JSON null, so the single array test below covers it together
    // with an answer that does not parse.
    auto list =
        got ? parse_server(*got) : core_base::Result<jsonkit::Value, jsonkit::Error>(nullptr);
    if (list && list->is_array()) {
        for (const auto& e : list->get_array()) {
            // An entry that is no object, or has no string under kind or title, is skipped by
            // itself; the rest keep the server's order.
            const auto* kind = e.is_object() ? e.get("kind") : nullptr;
            const auto* title = e.is_object() ? e.get("title") : nullptr;
            if (kind && kind->is_string() && title && title->is_string())
                out.kinds.emplace_back(kind->get_string(), title->get_string());
        }
    }
    return Outcome::of(std::move(out));
}

Outcome run(const Exchange& call, Request::StartGame& r) {
    return games_card(call, "/api/games",
                      jsonkit::Object{{"space", body::number(r.space)}, {"kind", r.kind}});
}

// Accepting and declining are the same call and differ only in the flag; both bring back the card.
Outcome run(const Exchange& call, Request::AnswerGame& r) {
    return games_card(call, "/api/games/" + body::id(r.game) + "/answer",
                      jsonkit::Object{{"accept", r.accept}});
}

Outcome run(const Exchange& call, Request::CreatePoll& r) {
    jsonkit::Array options;
    for (const auto& o : r.options)
        options.push_back(jsonkit::Value(o));
    return act_quietly(call, "/api/polls",
                       jsonkit::Object{{"space", body::or_null(r.space)},
                                      {"thread", body::or_null(r.thread)},
                                      {"question", r.question},
                                      {"options", std::move(options)},
                                      {"multiple", r.multiple}});
}

// An empty choice is still posted, as an options array with nothing in it.
Outcome run(const Exchange& call, Request::VotePoll& r) {
    jsonkit::Array options;
    for (auto o : r.options)
        options.push_back(jsonkit::Value(static_cast<unsigned long long>(o)));
    return act_quietly(call, "/api/polls/" + body::id(r.poll) + "/vote",
                       jsonkit::Object{{"options", std::move(options)}});
}

Outcome run(const Exchange& call, Request::ClosePoll& r) {
    return act_quietly(call, "/api/polls/" + body::id(r.poll) + "/close", jsonkit::Object{});
}

} // namespace sevo_app::net
