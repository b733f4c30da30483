#pragma once
// Recovery copies of unsaved documents. The copies are written, listed and
// loaded by a worker of the host on a thread of its own; the session holds
// its end of the link (the list the worker last reported, busy and error
// state, the identity of the current document's own copy) and talks to the
// worker only through a request channel and a reply channel.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

// The host's side of the link around a session.
namespace host {
// After a save to the document's own file: its copy is no longer needed.
void discard_own_copy(Session& s);
} // namespace host

} // namespace scribola_engine::recovery

namespace scribola_engine::cmd::tools {

// "file.recover".
CmdResult recover(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::tools
