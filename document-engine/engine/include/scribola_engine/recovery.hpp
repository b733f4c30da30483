#pragma once
// Recovery copies of unsaved documents. The copies are written, listed and
// loaded by a worker of the host on a thread of its own; the session holds
// its end of the link (the list the worker last reported, busy and error
// state, the identity of the current document's own copy) and talks to the
// worker only through a request channel and a reply channel.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core_base/channel.hpp"
#include "core_base/result.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::recovery {

struct RecoveryDocument {
    std::string id;
    std::string name;
    std::string saved_at;
    bool operator==(const RecoveryDocument&) const = default;
};

// A whole copy: its listing and the document in its JSON form.
struct RecoveryCopy {
    RecoveryDocument entry;
    std::string content;
};

struct RecoveryRequest {
    // Save and Flush are sent by the host alone.
    enum class Kind : std::uint8_t { Refresh, Discard, Restore, Save, Flush };
    Kind kind = Kind::Refresh;
    std::string id;                    // Discard, Restore
    std::uint64_t generation = 0;      // Restore: the session's document generation
    std::uint64_t changes = 0;         // Restore: its change counter
    std::optional<RecoveryCopy> copy;  // Save
};

struct RecoveryReply {
    enum class Outcome : std::uint8_t { Failed, Done, DoneWith, Restored };
    Outcome outcome = Outcome::Done;
    std::string message;               // Failed, DoneWith
    std::optional<RecoveryCopy> copy;  // Restored
    std::uint64_t generation = 0, changes = 0; // Restored: as asked
    std::vector<RecoveryDocument> documents;
};

using Requests = core_base::Channel<RecoveryRequest>;
using Replies = core_base::Channel<RecoveryReply>;

struct RecoveryLink {
    std::vector<RecoveryDocument> documents;
    bool enabled = false, busy = false, connected = false;
    std::optional<std::string> error;
    std::optional<std::string> own_id;
    std::optional<std::uint64_t> own_generation;
    std::optional<std::uint64_t> discard_mark;
    // The change counter of the last copy the host sent.
    std::optional<std::uint64_t> copied_changes;
    std::shared_ptr<Requests> requests;
    std::shared_ptr<Replies> replies;

    // Hands the request to the worker without waiting; one at a time.
    core_base::Result<void, std::string> send(RecoveryRequest request);
};

// The longest the password guard waits for the worker.
inline constexpr std::chrono::seconds GUARD_WAIT{10};
inline constexpr std::string_view BUSY = "recovery is busy; try again when it finishes";

// "file.recover".
cmd::CmdResult recover(Session& s, const jsonkit::Value& args);

// The worker of the host: a store folder (0700) of copies (0600), each the
// document's JSON form with its name and saving time, written by the safe save.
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

// The host's side of the link around a session.
namespace host {
// Takes the replies that arrived: the list, busy, the error of a failed
// outcome; a restored copy becomes the session's document (without a file path).
void take_replies(Session& s);
// Sends a copy of the current document unless it has a password or nothing
// changed since its last copy; false when nothing was sent.
bool save_copy(Session& s);
// After a save to the document's own file: its copy is no longer needed.
void discard_own_copy(Session& s);
} // namespace host

} // namespace scribola_engine::recovery
