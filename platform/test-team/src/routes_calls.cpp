// The calls list's route: the account's call history as the app reads it.
#include "calls.hpp"

namespace test_team::routes {

// Answers with the account's calls, newest first, as JSON objects joined with the space each call
// belongs to. The optional filter takes just "missed" and gets a 400 for other values. Calls of
// spaces the account is no longer a member of are left out.
Response calls_list(Call& c) {
    const auto filter = c.query("filter");
    if (filter && *filter != "missed")
        return fail(400, "filter must be missed");
    auto num = [](std::int64_t n) { return jsonkit::Number::from_i64(n); };
    jsonkit::Array out;
    const auto& calls = c.m.calls_of(c.m.me);
    // The log is walked backwards, so the call stored last comes first in the answer.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        const model::CallLog& call = *it;
        // Throws when the space is not in the model, so each logged call needs its space to exist.
        const model::Space& s = c.m.spaces.at(call.space);
        if (!is_member(c.m, s) || (filter && call.outcome != "missed"))
            continue;
        out.push_back(jsonkit::Object{{"id", num(call.id)},
                                      {"thread", num(s.chat)},
                                      {"space", num(s.id)},
                                      {"space_name", s.name},
                                      {"direct", s.kind == model::SpaceKind::Direct},
                                      {"kind", call.kind},
                                      {"direction", call.direction},
                                      {"by", c.m.who(call.by)},
                                      {"started_at", num(call.at)},
                                      {"seconds", num(call.seconds)},
                                      {"outcome", call.outcome}});
    }
    return answer(200, out);
}

} // namespace test_team::routes
