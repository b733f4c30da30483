// The search page's tabs: messages, people, files and places of the model
// whose text holds the query, ASCII letters in any case. The messages tab
// also takes its filters: author, space, time bound, attachments, mentions.
#include "calls.hpp"

namespace test_team::routes {

namespace {

jsonkit::Value n(std::int64_t v) { return jsonkit::Number::from_i64(v); }

// Only the text is lowered here, so q must come in lower case already, as search_tab passes it. An
// empty q is held by every text.
bool holds(std::string_view text, const std::string& q) {
    return ascii_lower(text).find(q) != std::string::npos;
}

// Keeps a missing key apart from an empty value: search_tab refuses the first and accepts the
// second.
std::optional<std::string> query_text(const Call& c, const char* key) {
    const auto raw = c.query(key);
    return raw ? std::optional(decode(*raw)) : std::nullopt;
}

std::optional<std::int64_t> query_id(const Call& c, const char* key) {
    const auto raw = query_text(c, key);
    if (!raw)
        return std::nullopt;
    try {
        // stoll throws on text without a number and on one out of range. Both end as no value, so
        // that filter is simply not applied.
        return std::stoll(*raw);
    } catch (...) {
        return std::nullopt;
    }
}

jsonkit::Array messages(const Call& c, const std::string& q) {
    const auto from = query_text(c, "from");
    const auto space = query_id(c, "space");
    const auto after = query_id(c, "after");
    const bool files = c.query("files") == "true", mentions = c.query("mentions") == "true";
    // The mention looked for is "@" followed by the account's name as the model has it, matched
    // with its exact case, unlike the query.
    const auto mine = c.m.people.find(c.m.me);
    // Appended, not "@" + a temporary: GCC 12 at -O3 warns of an overlap in that.
    std::string me = "@";
    if (mine != c.m.people.end())
        me += mine->second.name;
    jsonkit::Array out;
    for (const auto& [id, msg] : c.m.messages) {
        const auto thread = c.m.threads.find(msg.thread);
        if (thread == c.m.threads.end())
            continue;
        const auto& t = thread->second;
        // Throws when the space is missing, so each thread's space must be in the model; a message
        // whose thread is gone was skipped above.
        const auto& s = c.m.spaces.at(t.space);
        // Membership comes before all filters, so no filter can bring up a message from a space
        // the account isn't in. The time bound is inclusive: with after = 100 a message at 99
        // drops out and one at 100 stays.
        if (!is_member(c.m, s) || !holds(msg.body, q) || (space && *space != s.id) ||
            (after && msg.at < *after) || (files && msg.files.empty()) ||
            (mentions && msg.body.find(me) == std::string::npos))
            continue;
        const auto author = c.m.people.find(msg.author);
        // The author's name must match whole and in its exact case. A message by someone the model
        // doesn't know is dropped only when this filter is set.
        if (from && (author == c.m.people.end() || author->second.name != *from))
            continue;
        // A bare array, so the client reads the values by position and their order must not
        // change. The last two tell whether files are attached and whether the space is something
        // other than a channel.
        out.push_back(jsonkit::Array{n(id), n(t.id), s.name, c.m.who(msg.author), msg.body,
                                     n(msg.at), t.title, !msg.files.empty(),
                                     s.kind != model::SpaceKind::Channel});
    }
    return out;
}

jsonkit::Array people(const Call& c, const std::string& q) {
    jsonkit::Array out;
    for (const auto& [id, p] : c.m.people)
        if (holds(p.name, q) || holds(p.email, q))
            out.push_back(jsonkit::Object{{"id", n(id)}, {"name", p.name}, {"status", p.status},
                                          {"label", ""}, {"note", p.note}, {"is_bot", false},
                                          {"email", p.email}});
    return out;
}

jsonkit::Object files(const Call& c, const std::string& q) {
    jsonkit::Array attached;
    for (const auto& [id, f] : c.m.files) {
        // A file reaches its space through its message and thread. All three must be in the model,
        // since at throws on a missing one.
        const auto& msg = c.m.messages.at(f.message);
        const auto& s = c.m.spaces.at(c.m.threads.at(msg.thread).space);
        if (is_member(c.m, s) && holds(f.name, q))
            attached.push_back(jsonkit::Object{{"file", n(id)}, {"name", f.name},
                                               {"bytes", n(f.bytes)}, {"mime", f.mime},
                                               {"thread", n(msg.thread)},
                                               {"author", c.m.who(msg.author)}, {"at", n(msg.at)},
                                               {"space", s.name}, {"space_id", n(s.id)}});
    }
    // The library part is sent empty, so the answer keeps both keys.
    return jsonkit::Object{{"library", jsonkit::Array{}}, {"attached", std::move(attached)}};
}

// Teams come first, then channels. Channels the account isn't in are listed too, and the last
// value says whether it is a member; for teams that is always true.
jsonkit::Array places(const Call& c, const std::string& q) {
    jsonkit::Array out;
    for (const auto& [id, t] : c.m.teams)
        if (holds(t.name, q))
            out.push_back(jsonkit::Array{"team", n(id), t.name, "", n(t.domain), true});
    for (const auto& [id, s] : c.m.spaces)
        if (s.kind == model::SpaceKind::Channel && holds(s.name, q))
            out.push_back(jsonkit::Array{"channel", n(id), s.name,
                                         s.team ? c.m.teams.at(*s.team).name : std::string(),
                                         n(s.domain), is_member(c.m, s)});
    return out;
}

} // namespace

// Bytes outside A to Z stay as they are, so UTF-8 text keeps its length and meaning, but "Ú" and
// "ú" remain different letters to the search.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    return out;
}

Response search_tab(Call& c, std::string_view tab) {
    const auto raw = query_text(c, "q");
    if (!raw)
        return fail(400, "q is missing");
    const std::string q = ascii_lower(*raw);
    if (tab == "people")
        return answer(200, people(c, q));
    if (tab == "files")
        return answer(200, files(c, q));
    if (tab == "places")
        return answer(200, places(c, q));
    // Any other tab name, not just the messages one, is answered with messages.
    return answer(200, messages(c, q));
}

} // namespace test_team::routes
