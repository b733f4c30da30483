#pragma once
// The recovery worker of a desktop host and the host's side of the link: a
// store folder (0700) of copies (0600), each the document's JSON form with its
// name and saving time, written by the safe save on a thread of its own. The
// session holds only its end of the link (scribola_engine/recovery.hpp); the
// test host attaches this worker to its session.
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "scribola_engine/recovery.hpp"

namespace recovery_host {

using scribola_engine::Session;
using scribola_engine::recovery::RecoveryDocument;
using scribola_engine::recovery::RecoveryLink;
using scribola_engine::recovery::RecoveryReply;
using scribola_engine::recovery::RecoveryRequest;
using scribola_engine::recovery::Replies;
using scribola_engine::recovery::Requests;

class Worker {
public:
    explicit Worker(std::string store);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // A link for a session, connected to this worker.
    std::shared_ptr<RecoveryLink> link() const;
    const std::string& store() const { return store_; }

private:
    void serve();
    RecoveryReply handle(RecoveryRequest& request);
    // The copies in the store when the worker starts.
    void index_store();

    std::string store_;
    // The copies by id, kept as they are saved and discarded (worker thread only).
    std::map<std::string, RecoveryDocument> index_;
    std::shared_ptr<Requests> requests_;
    std::shared_ptr<Replies> replies_;
    std::thread thread_;
};

// Takes the replies that arrived: the list, busy, the error of a failed
// outcome; a restored copy becomes the session's document (without a file path).
void take_replies(Session& s);
// Sends a copy of the current document unless it has a password or nothing
// changed since its last copy; false when nothing was sent.
bool save_copy(Session& s);

} // namespace recovery_host
