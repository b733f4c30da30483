// The desktop host's recovery worker and its side of the link.
#include "host/recovery_host.hpp"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <iostream>

#include <dirent.h>
#include <unistd.h>

#include "core_base/files.hpp"
#include "core_base/system_error.hpp"
#include "core_base/thread.hpp"
#include "core_base/uuid.hpp"
#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/json/document.hpp"
#include "scribola_engine/session.hpp"

namespace recovery_host {

namespace io = scribola_engine::io;
namespace json = scribola_engine::json;
namespace cmd = scribola_engine::cmd;
using scribola_engine::recovery::RecoveryCopy;

namespace {

// The host's warnings go to its standard error.
void warn(const std::string& text) { std::cerr << "recovery: " << text << "\n"; }

// Ids are the worker's own: letters, digits and hyphens, so that an id from
// a command can never name a file outside the store.
bool sound_id(std::string_view id) {
    // An empty id would name the file ".json". The worker's ids are UUIDs of 36 characters in text
    // form, well within the limit of 64.
    if (id.empty() || id.size() > 64)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// Does no checking of its own: every caller passes the id through sound_id first, and a new caller
// must do the same.
std::string copy_path(const std::string& store, std::string_view id) {
    return store + "/" + std::string(id) + ".json";
}

// A stored copy: its listing and the whole stored value, or why it can't be read.
core_base::Result<std::pair<RecoveryDocument, jsonkit::Value>, std::string>
read_copy(const std::string& store, const std::string& id) {
    SEVO_TRY(auto bytes, io::read_file_capped(copy_path(store, id), io::DOCUMENT_CAP, "file"));
    auto v = jsonkit::parse(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Only "document" is required. A copy without a name or a saving time is still usable, and
    // those fields of its listing stay empty.
    if (!v.ok() || !v.value().get("document"))
        return core_base::err(std::string("the recovery copy is damaged"));
    // The id comes from the file name, not from the contents, so a listing always points to the
    // file it was read from.
    RecoveryDocument entry{id, {}, {}};
    if (auto n = v.value().get("name"); n && n->as_string())
        entry.name = *n->as_string();
    if (auto t = v.value().get("savedAt"); t && t->as_string())
        entry.saved_at = *t->as_string();
    return std::pair{std::move(entry), std::move(v).value()};
}

} // namespace

// The replies have no limit, so the worker never has to wait for the session to collect them,
// while at most 16 requests can queue up. The thread starts last, once the queues and the folder
// it uses are set up. A folder that can't be prepared gives a warning only, and the worker runs
// anyway.
Worker::Worker(std::string store)
    : store_(std::move(store)), requests_(Requests::bounded(16)), replies_(Replies::unbounded()) {
    if (auto e = core_base::files::private_folder(store_, core_base::files::Existing::Tighten))
        warn("store folder: " + core_base::system_error_text(e));
    thread_ = core_base::thread::spawn("scribola-recovery", [this] { serve(); });
}

// The order matters. Closing the requests ends the loop in serve, joining waits for the reply it
// may still be sending, and only then are the replies closed.
Worker::~Worker() {
    requests_->close();
    if (thread_.joinable())
        thread_.join();
    replies_->close();
}

// The link gets the same two queues the worker uses, so whatever the session sends through it
// reaches serve, and the answers come back to take_replies.
std::shared_ptr<RecoveryLink> Worker::link() const {
    auto l = std::make_shared<RecoveryLink>();
    l->connected = true;
    l->enabled = true;
    l->requests = requests_;
    l->replies = replies_;
    return l;
}

// Fills the list from the files left in the store by earlier runs. A folder that can't be opened
// leaves it empty.
void Worker::index_store() {
    DIR* dir = ::opendir(store_.c_str());
    if (!dir)
        return;
    while (const dirent* d = ::readdir(dir)) {
        std::string id = d->d_name;
        // Five characters is ".json" alone, which would leave no id; "a.json" has six and gives
        // "a".
        if (id.size() <= 5 || id.compare(id.size() - 5, 5, ".json") != 0)
            continue;
        id.resize(id.size() - 5);
        if (!sound_id(id))
            continue;
        // A damaged copy is left out of the list, but its file is not touched. Each copy is parsed
        // whole, yet only its listing is kept in memory.
        if (auto copy = read_copy(store_, id); copy.ok())
            index_[id] = std::move(copy.value().first);
    }
    ::closedir(dir);
}

// Runs on the worker's thread. The index is filled, changed and read from here through index_store
// and handle, one request at a time, which is why it needs no lock. The loop ends when recv gives
// nothing more after the queue is closed.
void Worker::serve() {
    try {
        index_store();
    } catch (const std::exception& e) {
        warn(std::string("store not read: ") + e.what());
    }
    while (auto request = requests_->recv()) {
        RecoveryReply reply;
        // A failure the handler does not expect (memory running out while a
        // copy is read or written) answers the request instead of ending the
        // program from this thread.
        try {
            reply = handle(*request);
        } catch (const std::exception& e) {
            reply = RecoveryReply{};
            reply.outcome = RecoveryReply::Outcome::Failed;
            reply.message = std::string("recovery failed: ") + e.what();
        }
        replies_->send(std::move(reply));
    }
}

// Carries out one request and answers it. A failure only marks the reply and leaves the switch, so
// the reply still gets the current list at the end.
RecoveryReply Worker::handle(RecoveryRequest& request) {
    RecoveryReply reply;
    auto fail = [&reply](std::string text) {
        reply.outcome = RecoveryReply::Outcome::Failed;
        reply.message = std::move(text);
    };
    switch (request.kind) {
    case RecoveryRequest::Kind::Refresh:
    // Nothing to do besides sending the list. As requests are handled one by one, the answer to a
    // Flush also tells that the requests taken before it are finished.
    case RecoveryRequest::Kind::Flush:
        break;
    case RecoveryRequest::Kind::Discard:
        // A file that is already gone counts as removed, so discarding twice succeeds. On any
        // other error the entry stays listed, since its file is still there.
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
        // The index holds only listings, so the content is read from the file again. This also
        // notices a copy damaged or removed since it was listed.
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
        // The name and the time go through the JSON writer, which quotes and escapes them. The
        // content is put in as it is and must already be valid JSON, as the text from save_copy
        // is; otherwise the whole copy could not be parsed later.
        std::string text = "{\"name\":" + jsonkit::to_string(jsonkit::Value(e.name)) +
                           ",\"savedAt\":" + jsonkit::to_string(jsonkit::Value(e.saved_at)) +
                           ",\"document\":" + request.copy->content + "}";
        // Mode 0600 lets only the owner read the copy, which holds the document's full text. The
        // index changes only after the write succeeds, so the list never shows a save that failed.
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
                  // The times are compared as text, which puts them in time order as long as they
                  // share one ISO form. Equal times fall back to the id, so the order does not
                  // vary between replies.
                  return a.saved_at != b.saved_at ? a.saved_at > b.saved_at : a.id < b.id;
              });
    return reply;
}

// Collects every waiting reply without blocking, so it can be called often from the session's
// side. Each reply replaces the list and frees the link for the next request.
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
        // The check comes before set_document, so a copy that can't be read leaves the open
        // document, its path and its name as they were.
        if (!doc.ok()) {
            link->error = "the recovery copy could not be read: " + doc.error().text();
            continue;
        }
        s.set_document(std::move(doc).value());
        s.file_path.reset();
        s.document_name = reply->copy->entry.name;
        // The restored document carries on in the copy it came from.
        link->own_id = reply->copy->entry.id;
        // Read after set_document, so that it is the epoch of the restored document. With an older
        // value save_copy would see a different document and start a new copy under a new id.
        link->own_generation = s.doc_epoch;
        // With no copied state noted and the document marked as modified, the checks in save_copy
        // don't hold back the next copy.
        link->copied_changes.reset();
        s.modified = true;
    }
}

// Returns true when a request has been handed to the worker, not when the copy is on disk; a
// failed write arrives later through take_replies. Documents with a password are skipped because
// the copy would hold their text unencrypted.
bool save_copy(Session& s) {
    RecoveryLink* link = s.recovery_link.get();
    if (!link || link->busy || s.password || !s.modified)
        return false;
    // Skips work when nothing has changed since the last copy. If generation 7 of this document
    // was copied, a call at 7 sends nothing and a call at 8 sends a new copy.
    if (link->own_generation == s.doc_epoch && link->copied_changes == s.generation)
        return false;
    if (link->discard_mark == s.generation)
        return false;
    auto text = json::document_to_text(s.document);
    if (!text.ok()) {
        link->error = text.error();
        return false;
    }
    // The same document keeps its id, so each new copy overwrites the one before. Another document
    // gets a fresh id, which keeps the earlier document's copy from being overwritten.
    if (link->own_generation != s.doc_epoch || !link->own_id)
        link->own_id = core_base::uuid::v7();
    RecoveryRequest r;
    r.kind = RecoveryRequest::Kind::Save;
    r.copy = RecoveryCopy{{*link->own_id, s.resolved_filenames().first, cmd::now_iso()},
                          std::move(text).value()};
    // The state is noted as copied only after the request has been accepted. If sending fails, the
    // next call finds the old marks and tries again.
    if (!link->send(std::move(r)).ok())
        return false;
    link->own_generation = s.doc_epoch;
    link->copied_changes = s.generation;
    return true;
}

} // namespace recovery_host
