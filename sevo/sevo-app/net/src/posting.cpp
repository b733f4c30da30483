// Posting threads and messages and acting on messages.
#include "core_base/text.hpp"
#include "core_clients/utf8.hpp"
#include "sevo_app/net/decode.hpp"
#include "sevo_app/net/worker.hpp"
#include "json/read.hpp"

namespace sevo_app::net {

namespace {

std::string id(std::int64_t v) {
    return std::to_string(v);
}

::json::Value number(std::int64_t v) {
    return ::json::Value(static_cast<long long>(v));
}

::json::Value numbers(const std::vector<std::int64_t>& ids) {
    ::json::Array out;
    out.reserve(ids.size());
    for (auto v : ids)
        out.push_back(number(v));
    return out;
}

template <class T> ::json::Value or_null(const std::optional<T>& v) {
    if (!v)
        return nullptr;
    if constexpr (std::is_same_v<T, std::int64_t>)
        return number(*v);
    else
        return ::json::Value(*v);
}

std::optional<std::int64_t> integer_member(const ::json::Value& v, const char* key) {
    const auto* m = v.get(key);
    if (!m || !m->is_number() || !m->get_number().is_integer() || !m->get_number().is_i64())
        return std::nullopt;
    return m->get_number().i64();
}

Outcome act(Api& api, const std::string& url, const ::json::Value& body) {
    auto r = post_json(api, url, body);
    return r ? Outcome::nothing() : Outcome::failed(std::move(r).error());
}

::json::Object message_body(const std::string& body, const std::optional<std::int64_t>& reply_to,
                          const std::string& priority, const std::optional<std::string>& consent,
                          const std::vector<std::int64_t>& mentions) {
    return ::json::Object{{"body", body},
                        {"reply_to", or_null(reply_to)},
                        {"priority", priority},
                        {"consent", or_null(consent)},
                        {"mentions", numbers(mentions)}};
}

struct Runner {
    Api& api;
    const std::string& server;
    const std::string& who;

    Outcome operator()(Request::StartThread& r) {
        ::json::Object body{{"body", r.body},
                          {"title", r.title},
                          {"announcement", r.announcement},
                          {"mentions", numbers(r.mentions)}};
        auto sent = post_json(api, server + "/api/spaces/" + id(r.space) + "/threads", body);
        if (!sent)
            return Outcome::failed(std::move(sent).error());
        return Outcome::of(Reply::ThreadStarted{r.space});
    }

    Outcome operator()(Request::StartThreadAt& r) {
        ::json::Object body{{"body", r.body},
                          {"title", r.title},
                          {"announcement", r.announcement},
                          {"at", number(r.at)}};
        return act(api, server + "/api/spaces/" + id(r.space) + "/threads", body);
    }

    Outcome operator()(Request::SendChatMessage& r) {
        auto reply =
            post_checked(api, server + "/api/spaces/" + id(r.space) + "/chat",
                         message_body(r.body, r.reply_to, r.priority, r.consent, r.mentions));
        switch (reply.kind) {
        case CheckedReply::Kind::Accepted:
            return Outcome::of(Reply::MessageSent{r.local});
        case CheckedReply::Kind::Failed:
            return Outcome::of(Reply::MessageNotSent{std::move(reply.text), r.local});
        case CheckedReply::Kind::Refused:
            return Outcome::of(
                Reply::MessageRefused{std::move(reply.policy), std::move(reply.why), r.local});
        }
        return Outcome::nothing();
    }

    Outcome operator()(Request::MarkThreadSeen& r) {
        return act(api, server + "/api/threads/" + id(r.thread) + "/seen", ::json::Object{});
    }

    Outcome operator()(Request::StartThreadWithFiles& r) {
        std::string title;
        if (core_clients::trim_space(r.text).empty()) {
            title = "soubor";
            if (!r.files.empty()) {
                std::string last = r.files.front().filename().string();
                if (!last.empty() && last != "." && last != "..")
                    title = core_base::text::utf8_lossy(last);
            }
        }
        auto sent = post_json(api, server + "/api/spaces/" + id(r.space) + "/threads",
                              ::json::Object{{"title", title}, {"body", nullptr}});
        if (!sent)
            return Outcome::failed(std::move(sent).error());
        auto answer = ::json::parse(*sent);
        std::optional<std::int64_t> thread = answer ? integer_member(*answer, "id") : std::nullopt;
        if (!thread)
            return Outcome::failed("server neřekl, kam soubor patří");
        for (std::size_t i = 0; i < r.files.size(); ++i) {
            auto up =
                upload_file(api, server, who, *thread, r.files[i], i == 0 ? r.text : std::string());
            if (!up)
                return Outcome::failed(std::move(up).error());
        }
        return Outcome::of(Reply::ThreadStarted{r.space});
    }

    Outcome operator()(Request::SendMessage& r) {
        auto reply =
            post_checked(api, server + "/api/threads/" + id(r.thread) + "/messages",
                         message_body(r.body, r.reply_to, r.priority, r.consent, r.mentions));
        switch (reply.kind) {
        case CheckedReply::Kind::Accepted: {
            auto answer = ::json::parse(reply.text);
            if (answer) {
                if (const auto* said = answer->get("said"); said && said->is_string())
                    return Outcome::of(Reply::Notice{said->get_string()});
            }
            return r.local ? Outcome::of(Reply::MessageSent{*r.local}) : Outcome::nothing();
        }
        case CheckedReply::Kind::Failed:
            if (r.local)
                return Outcome::of(Reply::MessageNotSent{std::move(reply.text), *r.local});
            return Outcome::failed(std::move(reply.text));
        case CheckedReply::Kind::Refused:
            if (r.local)
                return Outcome::of(
                    Reply::MessageRefused{std::move(reply.policy), std::move(reply.why), *r.local});
            return Outcome::failed(std::move(reply.why));
        }
        return Outcome::nothing();
    }

    Outcome operator()(Request::PinMessage& r) { return message_act(r.message, "pin"); }
    Outcome operator()(Request::SaveMessage& r) { return message_act(r.message, "save"); }
    Outcome operator()(Request::MarkMessageUnread& r) { return message_act(r.message, "unread"); }
    Outcome operator()(Request::DeleteMessage& r) { return message_act(r.message, "delete"); }

    Outcome operator()(Request::CreateThread& r) {
        auto sent = post_json(api, server + "/api/spaces/" + id(r.space) + "/threads",
                              ::json::Object{{"title", r.title}, {"body", r.body}});
        if (!sent)
            return Outcome::failed(std::move(sent).error());
        auto answer = decode_value(*sent);
        if (!answer)
            return Outcome::failed(std::move(answer).error());
        if (auto thread = integer_member(*answer, "id"))
            return Outcome::of(Reply::ThreadCreated{*thread});
        return Outcome::nothing();
    }

    Outcome operator()(Request::EditMessage& r) {
        return act(api, server + "/api/messages/" + id(r.message) + "/edit",
                   ::json::Object{{"body", r.body}, {"mentions", numbers(r.mentions)}});
    }

    Outcome operator()(Request::ActOnCard& r) {
        ::json::Object args, fields;
        for (auto& [k, v] : r.args)
            args.push(k, v);
        for (auto& [k, v] : r.fields)
            fields.push(k, v);
        return act(api, server + "/api/messages/" + id(r.message) + "/act",
                   ::json::Object{
                       {"name", r.name}, {"args", std::move(args)}, {"fields", std::move(fields)}});
    }

    Outcome message_act(std::int64_t message, const char* what) {
        return act(api, server + "/api/messages/" + id(message) + "/" + what, ::json::Object{});
    }
};

} // namespace

Outcome run_request(Api& api, const std::string& server, const std::string& who, Request request) {
    return std::visit(Runner{api, server, who}, request.kind);
}

} // namespace sevo_app::net
