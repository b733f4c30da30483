// Who the signed-in user is, the server's branding, and changes of the
// user's status, settings, out-of-office period and photo.
#include "run.hpp"
#include "sevo_app/release.hpp"
#include "sevo_app/net/decode.hpp"
#include "sevo_app/net/flag.hpp"
#include "jsonkit/read.hpp"
#include "sevo_app/net/read.hpp"

namespace sevo_app::net {

namespace {

// Settings changes answer with the user's whole settings record.
Outcome account_settings(const Exchange& call, const std::string& path, const jsonkit::Value& body) {
    // A refused post and an unreadable answer both end as failures, but only the second happens
    // after the server has taken the request. Callers get new settings only from the server's
    // record, never from the values they sent.
    auto sent = post_json(call.api, call.url(path), body);
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    auto settings = decode_settings(*sent);
    if (!settings)
        return Outcome::failed(std::move(settings).error());
    return Outcome::of(Reply::Settings{std::move(*settings)});
}

} // namespace

// Failures here travel as a Reply::Failed built by the local helper, with its second field true,
// instead of through Outcome::failed as in the other requests of this file.
Outcome run(const Exchange& call, Request::LoadMe&) {
    auto failed = [](std::string text) { return Outcome::of(Reply::Failed{std::move(text), true}); };
    // Uses send and not get, because the status has to be looked at before the body is judged.
    auto got = send(call.api, authorized_get(call.api, call.url("/api/me")), kTextLimit);
    if (!got)
        return failed(describe_error(got.error()));
    // A 401 means signed out only while a token is held. Without one the same answer goes on to
    // read_body and is handled like any other response.
    if (got->status == 401 && call.api.token())
        return Outcome::of(Reply::SignedOut{});
    auto body = read_body(*got);
    if (!body)
        return failed(std::move(body).error());
    auto me = decode_me(*body);
    if (!me)
        return failed(std::move(me).error());
    return Outcome::of(Reply::Me{std::move(*me)});
}

// Cannot fail: a failed request, unreadable text, a missing "branding" object or a logo that is
// not a string all lead to the same reply with the logo left unset.
Outcome run(const Exchange& call, Request::LoadBranding&) {
    Reply::Branding out;
    if (auto body = get(call.api, call.url("/core/branding"))) {
        if (auto v = parse_server(*body)) {
            const auto* branding = v->get("branding");
            const auto* logo = branding && branding->is_object() ? branding->get("logo") : nullptr;
            if (logo && logo->is_string())
                out.logo = logo->get_string();
        }
    }
    return Outcome::of(std::move(out));
}

// The result goes into the process-wide ring, not into a reply, so the outcome is nothing on every
// path. A value other than "stable" or "preview" leaves the ring kept earlier in place.
Outcome run(const Exchange& call, Request::LoadUpdateRing&) {
    if (auto body = get(call.api, call.url("/core/updates/ring"))) {
        if (auto v = parse_server(*body)) {
            if (const auto* ring = v->get("ring"); ring && ring->is_string())
                release::set_ring(ring->get_string());
        }
    }
    return Outcome::nothing();
}

// Shares its address with the status note. The two bodies use different keys, so neither request
// mentions the other's fields; an absent end time is sent as an explicit null.
Outcome run(const Exchange& call, Request::SetStatus& r) {
    return act_quietly(call, "/api/status",
                       jsonkit::Object{{"status", r.status}, {"until", body::or_null(r.until)}});
}

Outcome run(const Exchange& call, Request::SendReport& r) {
    auto sent = post_json(call.api, call.url("/api/reports"), r.report);
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    return Outcome::of(Reply::Notice{"Hlášení odesláno"});
}

Outcome run(const Exchange& call, Request::SetStatusNote& r) {
    return act_quietly(call, "/api/status",
                       jsonkit::Object{{"note", r.note}, {"note_until", body::or_null(r.note_until)}});
}

// The key is known only at run time, so the inner object is filled by push: key "sound" with value
// true would give {"notify": {"sound": true}}.
Outcome run(const Exchange& call, Request::SetNotify& r) {
    jsonkit::Object inner;
    inner.push(r.key, r.value);
    return account_settings(call, "/api/settings", jsonkit::Object{{"notify", std::move(inner)}});
}

Outcome run(const Exchange& call, Request::SetReceipts& r) {
    return account_settings(call, "/api/settings", flag_body("receipts", r.on));
}

Outcome run(const Exchange& call, Request::SetSwitch& r) {
    return account_settings(call, "/api/settings", flag_body(r.key, r.on));
}

// Sends the list in the order given, which the array preserves; an empty list goes out as an empty
// array, not as a missing member.
Outcome run(const Exchange& call, Request::SetApps& r) {
    jsonkit::Array apps;
    for (const auto& a : r.apps)
        apps.push_back(jsonkit::Object{{"key", a.key}, {"pinned", a.pinned}});
    return account_settings(call, "/api/settings", jsonkit::Object{{"apps", std::move(apps)}});
}

// Carries one person's change, wrapped in an array because "priority" is sent as a list.
Outcome run(const Exchange& call, Request::SetPriorityPerson& r) {
    jsonkit::Array one;
    one.push_back(jsonkit::Object{{"who", body::number(r.who)}, {"on", r.on}});
    return account_settings(call, "/api/settings", jsonkit::Object{{"priority", std::move(one)}});
}

// The three numbers have no names in the body, so their order (days, from, to) is part of the
// format and must not change.
Outcome run(const Exchange& call, Request::SetWorkHours& r) {
    return account_settings(call, "/api/settings",
                            jsonkit::Object{{"work", body::numbers({r.days, r.from, r.to})}});
}

// Without a period the body is an empty object, with no "from", "to" or "note" at all. That is how
// the end of the absence is expressed.
Outcome run(const Exchange& call, Request::SetOutOfOffice& r) {
    jsonkit::Object o;
    if (r.period) {
        o.push("from", body::number(r.period->from));
        o.push("to", body::number(r.period->to));
        o.push("note", r.period->note);
    }
    return account_settings(call, "/api/ooo", o);
}

Outcome run(const Exchange& call, Request::SetPhoto& r) {
    auto req = with_jpeg_type(
        with_who_header(authorized_post(call.api, call.url("/api/profile/photo")), encode(call.who)));
    // The picture is moved out of the request, so r.picture must not be read after this point.
    req.body = std::move(r.picture);
    return picture_change(call, std::move(req));
}

Outcome run(const Exchange& call, Request::RemovePhoto&) {
    return picture_change(call, with_who_header(authorized_delete(call.api, call.url("/api/profile/photo")),
                                                 encode(call.who)));
}

} // namespace sevo_app::net
