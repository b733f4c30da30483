// The activity feed's routes: the account's entries, narrowed by a filter,
// and marking one entry or all of them read.
#include "calls.hpp"

#include <string>

namespace test_team::routes {

namespace {

jsonkit::Value num(std::int64_t n) {
    return jsonkit::Number::from_i64(n);
}

// A person missing from people gets an empty name, so the entry still goes out with its id.
jsonkit::Value item_json(const Model& m, const ActivityItem& a) {
    const auto person = m.people.find(a.who);
    jsonkit::Object o{{"id", num(a.id)},
                      {"kind", a.kind},
                      {"who", jsonkit::Object{{"id", num(a.who)},
                                              {"name", person == m.people.end()
                                                           ? std::string()
                                                           : person->second.name}}},
                      {"title", a.title},
                      {"space_name", a.space_name},
                      {"thread", num(a.thread)},
                      {"excerpt", a.excerpt},
                      {"at", num(a.at)},
                      {"unread", a.unread}};
    // Optional values add their key only when set: a missed call filed by finish_call has
    // call_kind but neither message nor emoji.
    if (a.message)
        o.push("message", num(*a.message));
    if (a.emoji)
        o.push("emoji", *a.emoji);
    if (a.call_kind)
        o.push("call_kind", *a.call_kind);
    return o;
}

// Whether the entry passes the filter key; false for a key nobody sends.
bool passes(const ActivityItem& a, std::string_view filter) {
    if (filter == "unread")
        return a.unread;
    if (filter == "mentions")
        return a.kind == "mention";
    if (filter == "replies")
        return a.kind == "reply";
    if (filter == "reactions")
        return a.kind == "reaction";
    // The kind alone is enough, as finish_call files a "call" entry only when the outcome is
    // "missed".
    if (filter == "missed")
        return a.kind == "call";
    return false;
}

// Keep these keys in step with passes: one added only here is accepted but matches nothing, one
// added only there is refused with 400.
bool known_filter(std::string_view f) {
    return f == "unread" || f == "mentions" || f == "replies" || f == "reactions" || f == "missed";
}

} // namespace

Response activity(Call& c) {
    const auto filter = c.query("filter");
    if (filter && !known_filter(*filter))
        return fail(400, "unknown filter");
    jsonkit::Array items;
    std::int64_t unread = 0;
    for (const auto& a : c.m.feed(c.m.me)) {
        // Counted before the filter, so the total covers the whole feed: with two unread replies
        // and one read mention, "mentions" returns one item and unread 2.
        unread += a.unread;
        if (!filter || passes(a, *filter))
            items.push_back(item_json(c.m, a));
    }
    return answer(200, jsonkit::Object{{"unread", num(unread)}, {"items", std::move(items)}});
}

// {"all": true}, or {"kind": text, "id": number} for one entry.
Response activity_read(Call& c) {
    const jsonkit::Value* all = field(c, "all");
    // A false or non-boolean "all" falls through, and the request then needs kind and id.
    if (all && all->is_bool() && all->get_bool()) {
        for (auto& a : c.m.feed(c.m.me))
            a.unread = false;
        return done();
    }
    const std::string* kind = text_field(c, "kind");
    const auto id = id_field(c, "id");
    if (!kind || !id)
        return fail(400, "either all or kind and id");
    // Both must match, so a right id under another kind ends in 404. An entry already read still
    // succeeds, so repeating the request is harmless.
    for (auto& a : c.m.feed(c.m.me))
        if (a.kind == *kind && a.id == *id) {
            a.unread = false;
            return done();
        }
    return fail(404, "no such entry");
}

} // namespace test_team::routes
