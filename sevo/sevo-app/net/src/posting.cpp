// Posting threads and messages and acting on messages.
#include "core_base/text.hpp"
#include "core_clients/utf8.hpp"
#include "sevo_app/net/decode.hpp"
#include "sevo_app/net/worker.hpp"
#include "run.hpp"
#include "jsonkit/read.hpp"
#include "sevo_app/net/read.hpp"

namespace sevo_app::net {

using body::id;
using body::integer_member;
using body::number;
using body::numbers;
using body::or_null;

namespace {

// For calls whose answer nobody reads: success gives no reply at all, and only a failure is
// reported.
Outcome posting_act(Api& api, const std::string& url, const jsonkit::Value& body) {
    auto r = post_json(api, url, body);
    return r ? Outcome::nothing() : Outcome::failed(std::move(r).error());
}

// Shared by chat and thread messages, so a member added here goes out with both. All five keys are
// in the body even when reply_to or consent is not set.
jsonkit::Object posting_message_body(const std::string& body, const std::optional<std::int64_t>& reply_to,
                          const std::string& priority, const std::optional<std::string>& consent,
                          const std::vector<std::int64_t>& mentions) {
    return jsonkit::Object{{"body", body},
                        {"reply_to", or_null(reply_to)},
                        {"priority", priority},
                        {"consent", or_null(consent)},
                        {"mentions", numbers(mentions)}};
}

// The last step of the path says what to do with the message, for example "pin", so the body stays
// an empty object.
Outcome posting_message_act(const Exchange& call, std::int64_t message, const char* what) {
    return posting_act(call.api, call.server + "/api/messages/" + id(message) + "/" + what, jsonkit::Object{});
}

} // namespace

// The new thread's id is not read from the answer; the reply names only the space. CreateThread
// below is the one that hands the id back.
Outcome run(const Exchange& call, Request::StartThread& r) {
    jsonkit::Object body{{"body", r.body},
                      {"title", r.title},
                      {"announcement", r.announcement},
                      {"mentions", numbers(r.mentions)}};
    auto sent = post_json(call.api, call.server + "/api/spaces/" + id(r.space) + "/threads", body);
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    return Outcome::of(Reply::ThreadStarted{r.space});
}

// Goes to the same address as StartThread, told apart by the at member. Success is silent here: no
// ThreadStarted follows.
Outcome run(const Exchange& call, Request::StartThreadAt& r) {
    jsonkit::Object body{{"body", r.body},
                      {"title", r.title},
                      {"announcement", r.announcement},
                      {"at", number(r.at)}};
    return posting_act(call.api, call.server + "/api/spaces/" + id(r.space) + "/threads", body);
}

// The request always has a local id, so a failure too comes back as a reply naming that id, not as
// a general failure. This lets the view mark the very message it concerns.
Outcome run(const Exchange& call, Request::SendChatMessage& r) {
    auto reply =
        post_checked(call.api, call.server + "/api/spaces/" + id(r.space) + "/chat",
                     posting_message_body(r.body, r.reply_to, r.priority, r.consent, r.mentions));
    switch (reply.kind) {
    case CheckedReply::Kind::Accepted:
        return Outcome::of(Reply::MessageSent{r.local});
    case CheckedReply::Kind::Failed:
        return Outcome::of(Reply::MessageNotSent{std::move(reply.text), r.local});
    case CheckedReply::Kind::Refused:
        return Outcome::of(
            Reply::MessageRefused{std::move(reply.policy), std::move(reply.why), r.local});
    }
    // Reached only if kind holds none of the values above; it gives the function a result on every
    // path.
    return Outcome::nothing();
}

Outcome run(const Exchange& call, Request::MarkThreadSeen& r) {
    return posting_act(call.api, call.server + "/api/threads/" + id(r.thread) + "/seen", jsonkit::Object{});
}

// Creates the thread without a body, reads its id from the answer, then uploads the files into it
// one after another. The order is forced, since an upload needs the id. A failure part way undoes
// nothing: the thread and the files already sent stay on the server.
Outcome run(const Exchange& call, Request::StartThreadWithFiles& r) {
    // Pasted files leave the disk once the server has them; after a failed
    // upload they stay for another try (the composer is empty by then).
    auto failed = [&](std::string text) {
        if (r.remove_after && !r.files.empty())
            text = kept_pasted(std::move(text), r.files.front());
        return Outcome::failed(std::move(text));
    };
    // Stays empty when there is text, which then travels with the first file. With blank text the
    // thread is named after the first file: "plan.pdf" gives the title "plan.pdf".
    std::string title;
    if (core_clients::trim_space(r.text).empty()) {
        title = "soubor";
        if (!r.files.empty()) {
            std::string last = r.files.front().filename().string();
            // The last part of a path can be empty, as after a closing slash, or be a dot name,
            // and neither serves as a title. A file name need not be valid UTF-8 either, hence the
            // lossy conversion before it goes into JSON.
            if (!last.empty() && last != "." && last != "..")
                title = core_base::text::utf8_lossy(last);
        }
    }
    auto sent = post_json(call.api, call.server + "/api/spaces/" + id(r.space) + "/threads",
                          jsonkit::Object{{"title", title}, {"body", nullptr}});
    if (!sent)
        return failed(std::move(sent).error());
    // An answer that does not parse and one without an integer id are treated alike: either way
    // there is no thread to upload into.
    auto answer = parse_server(*sent);
    std::optional<std::int64_t> thread = answer ? integer_member(*answer, "id") : std::nullopt;
    if (!thread)
        return failed("server neřekl, kam soubor patří");
    for (std::size_t i = 0; i < r.files.size(); ++i) {
        // Only the first file carries the text; repeating it would post it once per file.
        auto up =
            upload_file(call.api, call.server, call.who, *thread, r.files[i], i == 0 ? r.text : std::string());
        if (!up)
            return failed(std::move(up).error());
        // Each file is removed right after its own upload, so the one that failed and those after
        // it are still on the disk. The error_code form does not throw when removal fails, and the
        // code is ignored, because the upload itself has succeeded.
        if (r.remove_after) {
            std::error_code ec;
            std::filesystem::remove(r.files[i], ec);
        }
    }
    return Outcome::of(Reply::ThreadStarted{r.space});
}

// The local id is optional here, unlike in SendChatMessage. With it, the result is a reply that
// names the message; without it, success gives nothing and trouble is a plain failure.
Outcome run(const Exchange& call, Request::SendMessage& r) {
    auto reply =
        post_checked(call.api, call.server + "/api/threads/" + id(r.thread) + "/messages",
                     posting_message_body(r.body, r.reply_to, r.priority, r.consent, r.mentions));
    switch (reply.kind) {
    case CheckedReply::Kind::Accepted: {
        auto answer = parse_server(reply.text);
        // A text under said takes precedence: it is returned as a Notice and no MessageSent goes
        // out, whether or not there is a local id. An answer that does not parse still counts as
        // accepted.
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
        // The policy is passed on only with a local id; without one just the reason is left, as
        // the failure's text.
        if (r.local)
            return Outcome::of(
                Reply::MessageRefused{std::move(reply.policy), std::move(reply.why), *r.local});
        return Outcome::failed(std::move(reply.why));
    }
    return Outcome::nothing();
}

Outcome run(const Exchange& call, Request::PinMessage& r) { return posting_message_act(call, r.message, "pin"); }
Outcome run(const Exchange& call, Request::SaveMessage& r) { return posting_message_act(call, r.message, "save"); }
Outcome run(const Exchange& call, Request::MarkMessageUnread& r) { return posting_message_act(call, r.message, "unread"); }
Outcome run(const Exchange& call, Request::DeleteMessage& r) { return posting_message_act(call, r.message, "delete"); }

Outcome run(const Exchange& call, Request::CreateThread& r) {
    auto sent = post_json(call.api, call.server + "/api/spaces/" + id(r.space) + "/threads",
                          jsonkit::Object{{"title", r.title}, {"body", r.body}});
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    auto answer = decode_value(*sent);
    if (!answer)
        return Outcome::failed(std::move(answer).error());
    // A valid answer without an integer id gives nothing, not a failure, so a caller cannot count
    // on ThreadCreated after every success.
    if (auto thread = integer_member(*answer, "id"))
        return Outcome::of(Reply::ThreadCreated{*thread});
    return Outcome::nothing();
}

// Only the text and the mentions can change; reply_to, priority and consent are not part of an
// edit.
Outcome run(const Exchange& call, Request::EditMessage& r) {
    return posting_act(call.api, call.server + "/api/messages/" + id(r.message) + "/edit",
               jsonkit::Object{{"body", r.body}, {"mentions", numbers(r.mentions)}});
}

Outcome run(const Exchange& call, Request::ActOnCard& r) {
    // Both are built as JSON objects and sent even when the request has no entries for them, so
    // the two keys are always in the body.
    jsonkit::Object args, fields;
    for (auto& [k, v] : r.args)
        args.push(k, v);
    for (auto& [k, v] : r.fields)
        fields.push(k, v);
    return posting_act(call.api, call.server + "/api/messages/" + id(r.message) + "/act",
                       jsonkit::Object{{"name", r.name},
                                       {"args", std::move(args)},
                                       {"fields", std::move(fields)}});
}



} // namespace sevo_app::net
