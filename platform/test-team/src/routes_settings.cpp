// The settings page's routes: the account's settings merged from each
// change and answered whole, its out-of-office period, its quiet hours, its
// synced devices and its profile photo. The account keeps them across
// sign-ins; "/api/me" shows them.
#include "calls.hpp"

#include <algorithm>
#include <string>

namespace test_team::routes {

namespace {

jsonkit::Value setting_num(std::int64_t n) {
    return jsonkit::Number::from_i64(n);
}

std::optional<std::int64_t> setting_int(const jsonkit::Value* v) {
    if (!v || !v->is_number() || !v->get_number().is_i64())
        return std::nullopt;
    return v->get_number().i64();
}

bool known_level(const jsonkit::Value& v) {
    const auto* text = v.as_string();
    return text && (*text == "banner" || *text == "feed" || *text == "off");
}

bool known_notify_kind(std::string_view k) {
    return k == "mentions" || k == "replies" || k == "reactions" || k == "chat" || k == "calls";
}

// The settings record: what was never set is left out, and the client
// takes its defaults for it.
const jsonkit::Object& account_record(const Model& m) {
    return m.account().record;
}

// {"priority": [{"who": id, "on": flag}, ...]}: each person in or out of the
// list, named as the model knows them.
std::optional<Response> merge_priority_changes(Call& c, const jsonkit::Value& v) {
    const auto* changes = v.as_array();
    if (!changes)
        return fail(400, "priority must be an array");
    jsonkit::Array list;
    if (const auto* kept = c.m.account().record.find("priority"); kept && kept->is_array())
        list = kept->get_array();
    for (const auto& change : *changes) {
        const auto who = setting_int(change.get("who"));
        const auto* on = change.get("on") ? change.get("on")->as_bool() : nullptr;
        if (!who || !on)
            return fail(400, "a priority change is {\"who\": id, \"on\": flag}");
        auto at = std::find_if(list.begin(), list.end(), [&](const jsonkit::Value& w) {
            return setting_int(w.get("id")) == who;
        });
        if (*on && at == list.end())
            list.push_back(c.m.who(*who));
        else if (!*on && at != list.end())
            list.erase(at);
    }
    c.m.account().record.set("priority", std::move(list));
    return std::nullopt;
}

} // namespace

void add_account_settings(const Model& m, jsonkit::Object& me) {
    // An account that never changed a setting has no record: the client's
    // defaults stand.
    if (!m.account().record.empty())
        me.push("settings", account_record(m));
    if (m.account().quiet_from && m.account().quiet_to) {
        me.push("quiet_from", setting_num(*m.account().quiet_from));
        me.push("quiet_to", setting_num(*m.account().quiet_to));
    }
}

// POST "/api/settings": "notify" (kind to level), "receipts", "sound",
// "preview", "in_calls" (flags), "priority" (changes) and "work" ([days,
// from, to]); anything else is refused, and nothing of a refused body is kept.
Response settings_post(Call& c) {
    const auto* body = c.body.as_object();
    if (!body || body->empty())
        return fail(400, "the body must be an object of settings");
    const model::AccountSettings before = c.m.account();
    auto refuse = [&](const char* why) {
        c.m.account() = before;
        return fail(400, why);
    };
    for (const auto& [key, v] : *body) {
        if (key == "notify") {
            const auto* kinds = v.as_object();
            if (!kinds)
                return refuse("notify must be an object");
            // The record carries all five kinds: what was never chosen has the
            // levels a new account starts with.
            jsonkit::Object merged{{"mentions", "banner"}, {"replies", "feed"},
                                   {"reactions", "feed"},  {"chat", "banner"},
                                   {"calls", "banner"}};
            if (const auto* kept = c.m.account().record.find("notify"); kept && kept->is_object())
                merged = kept->get_object();
            for (const auto& [kind, choice] : *kinds) {
                if (!known_notify_kind(kind) || !known_level(choice))
                    return refuse("notify maps an event kind to banner, feed or off");
                merged.set(kind, choice);
            }
            c.m.account().record.set("notify", std::move(merged));
        } else if (key == "receipts" || key == "sound" || key == "preview" || key == "in_calls") {
            if (!v.is_bool())
                return refuse("a switch must be true or false");
            c.m.account().record.set(key, v);
        } else if (key == "priority") {
            if (auto refused = merge_priority_changes(c, v)) {
                c.m.account() = before;
                return *refused;
            }
        } else if (key == "work") {
            const auto* parts = v.as_array();
            if (!parts || parts->size() != 3)
                return refuse("work is [days, from, to]");
            const auto days = setting_int(&(*parts)[0]), from = setting_int(&(*parts)[1]),
                       to = setting_int(&(*parts)[2]);
            if (!days || !from || !to || *days < 0 || *days > 127 || *from < 0 || *from >= *to ||
                *to > 1440)
                return refuse("work days are 0 to 127, and 0 <= from < to <= 1440");
            c.m.account().record.set("work_days", setting_num(*days));
            c.m.account().record.set("work_from", setting_num(*from));
            c.m.account().record.set("work_to", setting_num(*to));
        } else {
            return refuse("unknown setting");
        }
    }
    return answer(200, account_record(c.m));
}

// POST "/api/ooo": {} ends the period; {"from", "to", "note"} sets it.
Response ooo_post(Call& c) {
    const auto* body = c.body.as_object();
    if (!body)
        return fail(400, "the body must be an object");
    if (body->empty()) {
        c.m.account().record.erase("ooo");
        return answer(200, account_record(c.m));
    }
    const auto from = setting_int(body->find("from")), to = setting_int(body->find("to"));
    const auto* note = text_field(c, "note");
    if (!from || !to || !note || *to <= *from)
        return fail(400, "an out-of-office period is from < to with a note");
    c.m.account().record.set("ooo", jsonkit::Object{{"from", setting_num(*from)}, {"to", setting_num(*to)},
                                                  {"note", *note}});
    return answer(200, account_record(c.m));
}

// POST "/api/quiet": both minutes (0 to 1439) or both null.
Response quiet_post(Call& c) {
    const auto* from = field(c, "from");
    const auto* to = field(c, "to");
    if (!from || !to)
        return fail(400, "quiet hours need from and to");
    if (from->is_null() && to->is_null()) {
        c.m.account().quiet_from.reset();
        c.m.account().quiet_to.reset();
        return done();
    }
    const auto f = setting_int(from), t = setting_int(to);
    if (!f || !t || *f < 0 || *f >= 1440 || *t < 0 || *t >= 1440)
        return fail(400, "quiet hours are minutes after midnight, or both null");
    c.m.account().quiet_from = f;
    c.m.account().quiet_to = t;
    return done();
}

// GET "/api/devices?who=": the account's synced devices.
Response devices_list(Call& c) {
    jsonkit::Array out;
    for (const auto& [id, name, enrolled] : c.m.account().devices) {
        jsonkit::Object d{{"id", id}, {"name", name}};
        if (enrolled)
            d.push("enrolled", setting_num(*enrolled));
        out.push_back(std::move(d));
    }
    return answer(200, jsonkit::Object{{"devices", std::move(out)}});
}

// POST "/api/devices/{}/retire".
Response device_retire(Call& c) {
    auto& devices = c.m.account().devices;
    const std::string id = std::to_string(c.id());
    const auto at = std::find_if(devices.begin(), devices.end(),
                                 [&](const auto& d) { return std::get<0>(d) == id; });
    if (at == devices.end())
        return fail(404, "no such device");
    devices.erase(at);
    return done();
}

// POST (a JPEG) and DELETE "/api/profile/photo"; GET "/api/people/{}/photo"
// serves the account's photo. The account's windows hear of a change.
Response profile_photo(Call& c) {
    if (c.r.method == "DELETE") {
        if (c.m.account().photo.empty())
            return fail(404, "no photo");
        c.m.account().photo.clear();
    } else {
        if (c.r.header("content-type") != "image/jpeg")
            return fail(415, "the photo must be sent as image/jpeg");
        if (c.r.body.size() < 4 || c.r.body.compare(0, 3, "\xFF\xD8\xFF") != 0)
            return fail(400, "the body is not a JPEG");
        c.m.account().photo = c.r.body;
        ++c.m.account().photo_version;
    }
    c.m.send_live(jsonkit::Object{{"t", "spaces-changed"}});
    return done();
}

Response person_photo(Call& c) {
    const auto& own = c.m.settings_of(c.id());
    if (own.photo.empty())
        return fail(404, "no photo");
    return Response{200, {{"content-type", "image/jpeg"}}, own.photo};
}

} // namespace test_team::routes
