// Recovery: the session's end of the link to the host's recovery worker, the
// "file.recover" command and the password guard.
#include "scribola_engine/recovery.hpp"

#include <algorithm>

#include "scribola_engine/session.hpp"

namespace scribola_engine::recovery {

namespace {

// Shown when a request needs the recovery worker but the session has no link to it. A bare status
// query never gives this error.
constexpr std::string_view NO_HOST = "local recovery requires the desktop host";

// Builds the answer of "file.recover" from the link's last known state, without asking the worker.
// The same four keys are present in every case: with no link, both flags are false, the list is
// empty and the error is null.
jsonkit::Value status(const Session& s) {
    jsonkit::Object o;
    const RecoveryLink* link = s.recovery_link.get();
    o.push("enabled", link ? link->enabled : false);
    o.push("busy", link ? link->busy : false);
    jsonkit::Array docs;
    for (const auto& d : s.recovery_documents()) {
        jsonkit::Object e;
        e.push("id", d.id);
        e.push("name", d.name);
        e.push("savedAt", d.saved_at);
        docs.push_back(jsonkit::Value(std::move(e)));
    }
    o.push("documents", jsonkit::Value(std::move(docs)));
    if (link && link->error)
        o.push("error", *link->error);
    else
        o.push("error", jsonkit::Value());
    return jsonkit::Value(std::move(o));
}

// Looks only at the list the last reply brought, so an id the worker has gained since then counts
// as unknown until another reply is taken.
bool listed(const RecoveryLink& link, std::string_view id) {
    return std::any_of(link.documents.begin(), link.documents.end(),
                       [&](const RecoveryDocument& d) { return d.id == id; });
}

// Waits for the reply of the request in flight, at most until `deadline`.
core_base::Result<RecoveryReply, cmd::CmdError>
await_reply(RecoveryLink& link, std::chrono::steady_clock::time_point deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    // A deadline already behind us would give a negative wait, so it is clamped to zero.
    auto reply = link.replies->recv_for(std::max(left, std::chrono::steady_clock::duration::zero()));
    if (!reply) {
        // An empty result has two causes: a closed channel, where no reply can come, and a
        // timeout. On timeout busy stays set, because the request is still outstanding, and send()
        // refuses another until a reply has been taken.
        if (link.replies->closed())
            return core_base::err(cmd::CmdError::failed("receiving on a closed channel"));
        return core_base::err(cmd::CmdError::failed(std::string(BUSY)));
    }
    // The list is moved into the link before the reply is returned, so callers may use the outcome
    // and message but not the reply's documents.
    link.documents = std::move(reply->documents);
    link.busy = false;
    return std::move(*reply);
}

} // namespace

// Hands one request to the worker without waiting for its answer. At most one is in flight: busy
// is set here and cleared when a reply is taken.
core_base::Result<void, std::string> RecoveryLink::send(RecoveryRequest request) {
    if (!connected)
        return core_base::err(std::string("recovery worker is unavailable"));
    if (busy)
        return core_base::err(std::string(BUSY));
    switch (requests->try_send(std::move(request))) {
    case Requests::TrySend::Full:
        return core_base::err(std::string("sending on a full channel"));
    case Requests::TrySend::Closed:
        return core_base::err(std::string("sending on a closed channel"));
    case Requests::TrySend::Sent:
        break;
    }
    // Reached only after the request was queued. A refused send leaves busy and the earlier error
    // as they were, so a full channel doesn't block the next try.
    busy = true;
    error.reset();
    return core_base::ok;
}

} // namespace scribola_engine::recovery

namespace scribola_engine::cmd::tools {

using namespace scribola_engine::recovery;

// Checks everything before sending, so a bad request changes nothing. Restore or discard takes
// precedence over refresh, and with none of the three the call just reports status.
CmdResult recover(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* restore = args.get("restore");
    const jsonkit::Value* discard = args.get("discard");
    if (restore && discard)
        return core_base::err(cmd::CmdError::bad_params("choose restore or discard"));
    RecoveryLink* link = s.recovery_link.get();
    // Turns the link's plain text error into a command error, so SEVO_CHECK can pass it on.
    auto sent = [](core_base::Result<void, std::string> r) -> core_base::Result<void, cmd::CmdError> {
        if (!r.ok())
            return core_base::err(cmd::CmdError::failed(std::move(r).error()));
        return core_base::ok;
    };
    if (restore || discard) {
        if (!link)
            return core_base::err(cmd::CmdError(cmd::CmdError::Kind::Unavailable, std::string(NO_HOST)));
        const jsonkit::Value* v = restore ? restore : discard;
        if (!v->as_string())
            return core_base::err(cmd::CmdError::bad_params(restore ? "restore must be a recovery id"
                                                                    : "discard must be a recovery id"));
        const std::string id = *v->as_string();
        if (!listed(*link, id))
            return core_base::err(cmd::CmdError::failed("no such recovery copy"));
        RecoveryRequest r;
        r.kind = restore ? RecoveryRequest::Kind::Restore : RecoveryRequest::Kind::Discard;
        r.id = id;
        // The names cross over here: the request's generation carries the document's epoch, while
        // its changes field carries the session's generation.
        r.generation = s.doc_epoch;
        r.changes = s.generation;
        SEVO_CHECK(sent(link->send(std::move(r))));
        // Discarding the session's own copy notes the generation at which it was asked for. The
        // own id stays, as no reply has confirmed the discard yet.
        if (discard && link->own_id == id)
            link->discard_mark = s.generation;
        // The reply hasn't been awaited, so this status shows busy as true and may still list the
        // copy just discarded.
        return status(s);
    }
    if (const jsonkit::Value* refresh = args.get("refresh")) {
        if (!link)
            return core_base::err(cmd::CmdError(cmd::CmdError::Kind::Unavailable, std::string(NO_HOST)));
        // Only a literal true is accepted; false, a number or a string is an error, not a request
        // to skip the refresh.
        if (!refresh->as_bool() || !*refresh->as_bool())
            return core_base::err(cmd::CmdError::bad_params("refresh must be true"));
        SEVO_CHECK(sent(link->send(RecoveryRequest{})));
    }
    return status(s);
}

} // namespace scribola_engine::cmd::tools

namespace scribola_engine::recovery {

// ---- the host's side ----

namespace host {

// Asks for the discard without waiting. The epoch check keeps a copy made for an earlier document
// from being dropped on behalf of the current one. If the send is refused, the id stays and a
// later call can try again.
void discard_own_copy(Session& s) {
    RecoveryLink* link = s.recovery_link.get();
    if (!link || !link->own_id || link->own_generation != s.doc_epoch)
        return;
    RecoveryRequest r;
    r.kind = RecoveryRequest::Kind::Discard;
    r.id = *link->own_id;
    if (link->send(std::move(r)).ok()) {
        link->own_id.reset();
        link->copied_changes.reset();
    }
}

} // namespace host

} // namespace scribola_engine::recovery

namespace scribola_engine::session {

std::vector<recovery::RecoveryDocument> Session::recovery_documents() const {
    if (!recovery_link)
        return {};
    return recovery_link->documents;
}

// Unlike discard_own_copy, this returns success only once the worker has answered the discard with
// something other than failure, or when the current document has no copy to release.
core_base::Result<void, cmd::CmdError> Session::release_recovery_copy() {
    using namespace recovery;
    RecoveryLink* link = recovery_link.get();
    if (!link || link->own_generation != doc_epoch || !link->own_id)
        return core_base::ok;
    const std::string own = *link->own_id;
    // The worker gets one bounded wait in all: a stuck worker must not hang the session.
    const auto deadline = std::chrono::steady_clock::now() + GUARD_WAIT;
    if (link->busy) {
        // The outstanding reply must be taken first, or send() would refuse the discard as busy.
        // Both waits share one deadline: if this one takes 2 seconds, the second has GUARD_WAIT
        // less those 2 seconds.
        SEVO_TRY(RecoveryReply reply, await_reply(*link, deadline));
        link->enabled = true;
        if (reply.outcome == RecoveryReply::Outcome::Restored)
            return core_base::err(cmd::CmdError::failed("finish recovery before protecting this document"));
    }
    RecoveryRequest r;
    r.kind = RecoveryRequest::Kind::Discard;
    r.id = own;
    if (auto sent = link->send(std::move(r)); !sent.ok())
        return core_base::err(cmd::CmdError::failed(std::move(sent).error()));
    SEVO_TRY(RecoveryReply reply, await_reply(*link, deadline));
    if (reply.outcome == RecoveryReply::Outcome::Failed)
        return core_base::err(cmd::CmdError::failed(reply.message));
    // Forgotten only after the worker's answer, so any earlier error leaves the copy on record for
    // another attempt.
    link->own_id.reset();
    link->discard_mark.reset();
    link->copied_changes.reset();
    return core_base::ok;
}

} // namespace scribola_engine::session
