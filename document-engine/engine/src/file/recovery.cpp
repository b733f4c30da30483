// Recovery: the session's end of the link to the host's recovery worker, the
// "file.recover" command, the password guard, and the worker with its store.
#include "scribola_engine/recovery.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core_base/system_error.hpp"
#include "core_base/files.hpp"
#include "core_base/thread.hpp"
#include "core_base/uuid.hpp"
#include "core_telemetry/log.hpp"
#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/json/document.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::recovery {

namespace {

constexpr std::string_view NO_HOST = "local recovery requires the desktop host";

// Ids are the worker's own: letters, digits and hyphens, so that an id from
// a command can never name a file outside the store.
bool sound_id(std::string_view id) {
    if (id.empty() || id.size() > 64)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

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

bool listed(const RecoveryLink& link, std::string_view id) {
    return std::any_of(link.documents.begin(), link.documents.end(),
                       [&](const RecoveryDocument& d) { return d.id == id; });
}

// Waits for the reply of the request in flight, at most until `deadline`.
core_base::Result<RecoveryReply, cmd::CmdError>
await_reply(RecoveryLink& link, std::chrono::steady_clock::time_point deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    auto reply = link.replies->recv_for(std::max(left, std::chrono::steady_clock::duration::zero()));
    if (!reply) {
        if (link.replies->closed())
            return core_base::err(cmd::CmdError::failed("receiving on a closed channel"));
        return core_base::err(cmd::CmdError::failed(std::string(BUSY)));
    }
    link.documents = std::move(reply->documents);
    link.busy = false;
    return std::move(*reply);
}

std::string copy_path(const std::string& store, std::string_view id) {
    return store + "/" + std::string(id) + ".json";
}

// A stored copy: its listing and the whole stored value, or why it can't be read.
core_base::Result<std::pair<RecoveryDocument, jsonkit::Value>, std::string>
read_copy(const std::string& store, const std::string& id) {
    SEVO_TRY(auto bytes, io::read_file_capped(copy_path(store, id), io::DOCUMENT_CAP, "file"));
    auto v = jsonkit::parse(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!v.ok() || !v.value().get("document"))
        return core_base::err(std::string("the recovery copy is damaged"));
    RecoveryDocument entry{id, {}, {}};
    if (auto n = v.value().get("name"); n && n->as_string())
        entry.name = *n->as_string();
    if (auto t = v.value().get("savedAt"); t && t->as_string())
        entry.saved_at = *t->as_string();
    return std::pair{std::move(entry), std::move(v).value()};
}

} // namespace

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
    busy = true;
    error.reset();
    return core_base::ok;
}

cmd::CmdResult recover(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* restore = args.get("restore");
    const jsonkit::Value* discard = args.get("discard");
    if (restore && discard)
        return core_base::err(cmd::CmdError::bad_params("choose restore or discard"));
    RecoveryLink* link = s.recovery_link.get();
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
        r.generation = s.doc_epoch;
        r.changes = s.generation;
        SEVO_CHECK(sent(link->send(std::move(r))));
        if (discard && link->own_id == id)
            link->discard_mark = s.generation;
        return status(s);
    }
    if (const jsonkit::Value* refresh = args.get("refresh")) {
        if (!link)
            return core_base::err(cmd::CmdError(cmd::CmdError::Kind::Unavailable, std::string(NO_HOST)));
        if (!refresh->as_bool() || !*refresh->as_bool())
            return core_base::err(cmd::CmdError::bad_params("refresh must be true"));
        SEVO_CHECK(sent(link->send(RecoveryRequest{})));
    }
    return status(s);
}

// ---- the worker ----

Worker::Worker(std::string store)
    : store_(std::move(store)), requests_(Requests::bounded(16)), replies_(Replies::unbounded()) {
    if (auto e = core_base::files::private_folder(store_, core_base::files::Existing::Tighten))
        SEVO_WARN("scribola_engine::recovery", "recovery: store folder: " + core_base::system_error_text(e));
    thread_ = core_base::thread::spawn("scribola-recovery", [this] { serve(); });
}

Worker::~Worker() {
    requests_->close();
    if (thread_.joinable())
        thread_.join();
    replies_->close();
}

std::shared_ptr<RecoveryLink> Worker::link() const {
    auto l = std::make_shared<RecoveryLink>();
    l->connected = true;
    l->enabled = true;
    l->requests = requests_;
    l->replies = replies_;
    return l;
}

void Worker::index_store() {
    DIR* dir = ::opendir(store_.c_str());
    if (!dir)
        return;
    while (const dirent* d = ::readdir(dir)) {
        std::string id = d->d_name;
        if (id.size() <= 5 || id.compare(id.size() - 5, 5, ".json") != 0)
            continue;
        id.resize(id.size() - 5);
        if (!sound_id(id))
            continue;
        if (auto copy = read_copy(store_, id); copy.ok())
            index_[id] = std::move(copy.value().first);
    }
    ::closedir(dir);
}

void Worker::serve() {
    index_store();
    while (auto request = requests_->recv())
        replies_->send(handle(*request));
}

RecoveryReply Worker::handle(RecoveryRequest& request) {
    RecoveryReply reply;
    auto fail = [&reply](std::string text) {
        reply.outcome = RecoveryReply::Outcome::Failed;
        reply.message = std::move(text);
    };
    switch (request.kind) {
    case RecoveryRequest::Kind::Refresh:
    case RecoveryRequest::Kind::Flush:
        break;
    case RecoveryRequest::Kind::Discard:
        if (!sound_id(request.id))
            fail("no such recovery copy");
        else if (::unlink(copy_path(store_, request.id).c_str()) != 0 && errno != ENOENT)
            fail("the recovery copy could not be removed: " + core_base::system_error_text(errno));
        else
            index_.erase(request.id);
        break;
    case RecoveryRequest::Kind::Restore: {
        if (!sound_id(request.id)) {
            fail("no such recovery copy");
            break;
        }
        auto stored = read_copy(store_, request.id);
        if (!stored.ok()) {
            fail(std::move(stored).error());
            break;
        }
        RecoveryCopy copy;
        copy.entry = std::move(stored.value().first);
        copy.content = jsonkit::to_string(*stored.value().second.get("document"));
        reply.outcome = RecoveryReply::Outcome::Restored;
        reply.copy = std::move(copy);
        reply.generation = request.generation;
        reply.changes = request.changes;
        break;
    }
    case RecoveryRequest::Kind::Save: {
        if (!request.copy || !sound_id(request.copy->entry.id)) {
            fail("the recovery copy has no id");
            break;
        }
        const auto& e = request.copy->entry;
        std::string text = "{\"name\":" + jsonkit::to_string(jsonkit::Value(e.name)) +
                           ",\"savedAt\":" + jsonkit::to_string(jsonkit::Value(e.saved_at)) +
                           ",\"document\":" + request.copy->content + "}";
        auto r = io::safe_save::write(copy_path(store_, e.id), text, 0600);
        if (!r.ok())
            fail(r.error().text);
        else
            index_[e.id] = e;
        break;
    }
    }
    // The list, newest first.
    for (const auto& [id, entry] : index_)
        reply.documents.push_back(entry);
    std::sort(reply.documents.begin(), reply.documents.end(),
              [](const RecoveryDocument& a, const RecoveryDocument& b) {
                  return a.saved_at != b.saved_at ? a.saved_at > b.saved_at : a.id < b.id;
              });
    return reply;
}

// ---- the host's side ----

namespace host {

void take_replies(Session& s) {
    RecoveryLink* link = s.recovery_link.get();
    if (!link)
        return;
    while (auto reply = link->replies->try_recv()) {
        link->documents = std::move(reply->documents);
        link->busy = false;
        link->enabled = true;
        if (reply->outcome == RecoveryReply::Outcome::Failed) {
            link->error = reply->message;
            continue;
        }
        if (reply->outcome != RecoveryReply::Outcome::Restored || !reply->copy)
            continue;
        jsonkit::Reader r(reply->copy->content);
        auto doc = json::read_document(r);
        if (!doc.ok()) {
            link->error = "the recovery copy could not be read: " + doc.error().text();
            continue;
        }
        s.set_document(std::move(doc).value());
        s.file_path.reset();
        s.document_name = reply->copy->entry.name;
        // The restored document carries on in the copy it came from.
        link->own_id = reply->copy->entry.id;
        link->own_generation = s.doc_epoch;
        link->copied_changes.reset();
        s.modified = true;
    }
}

bool save_copy(Session& s) {
    RecoveryLink* link = s.recovery_link.get();
    if (!link || link->busy || s.password || !s.modified)
        return false;
    if (link->own_generation == s.doc_epoch && link->copied_changes == s.generation)
        return false;
    if (link->discard_mark == s.generation)
        return false;
    auto text = json::document_to_text(s.document);
    if (!text.ok()) {
        link->error = text.error();
        return false;
    }
    if (link->own_generation != s.doc_epoch || !link->own_id)
        link->own_id = core_base::uuid::v7();
    RecoveryRequest r;
    r.kind = RecoveryRequest::Kind::Save;
    r.copy = RecoveryCopy{{*link->own_id, s.resolved_filenames().first, cmd::now_iso()},
                          std::move(text).value()};
    if (!link->send(std::move(r)).ok())
        return false;
    link->own_generation = s.doc_epoch;
    link->copied_changes = s.generation;
    return true;
}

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

core_base::Result<void, cmd::CmdError> Session::release_recovery_copy() {
    using namespace recovery;
    RecoveryLink* link = recovery_link.get();
    if (!link || link->own_generation != doc_epoch || !link->own_id)
        return core_base::ok;
    const std::string own = *link->own_id;
    // The worker gets one bounded wait in all: a stuck worker must not hang the session.
    const auto deadline = std::chrono::steady_clock::now() + GUARD_WAIT;
    if (link->busy) {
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
    link->own_id.reset();
    link->discard_mark.reset();
    link->copied_changes.reset();
    return core_base::ok;
}

} // namespace scribola_engine::session
