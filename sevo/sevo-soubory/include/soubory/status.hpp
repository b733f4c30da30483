#pragma once
// What the file-sync agent reports about itself: its status file, written by
// the agent and only read here, and whether an agent runs (it holds a lock
// on a file beside it).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core_base/channel.hpp"

namespace soubory::status {

enum class AgentState { Current, Syncing, Paused, Error, SignedOut };
enum class Fix { SignIn, Retry, EnableExtension };

struct Problem {
    std::string words;
    Fix fix = Fix::Retry;
    bool operator==(const Problem&) const = default;
};

struct LibraryStatus {
    std::string key;
    std::string name;
    std::filesystem::path path;
    std::optional<std::int64_t> last; // seconds since the epoch
    std::optional<std::string> error;
    bool operator==(const LibraryStatus&) const = default;
};

struct Status {
    AgentState state = AgentState::Current;
    std::optional<std::string> who;
    std::optional<Problem> problem;
    std::vector<LibraryStatus> libraries;
    bool operator==(const Status&) const = default;

    // The record in "soubory-stav.json" of the agent's folder; nothing when
    // the file is missing or does not hold a valid record.
    static std::optional<Status> read();
    static std::optional<Status> read_from(const std::filesystem::path& path);
    // The record in a text (the file's content).
    static std::optional<Status> parse(std::string_view text);
};

struct Instance {
    // Whether an agent holds its lock on "soubory-agent.lock" in the agent's folder.
    static bool running();
    // Whether the lock on this file is held elsewhere. The probe creates the
    // file when missing (mode 0600, and an existing one loses the rights of
    // group and others) and never keeps the lock; a file that cannot be
    // opened counts as not running, a lock that cannot be taken as running.
    static bool running_at(const std::filesystem::path& path);
};

// Tells when the agent's settings ("soubory.json") or status
// ("soubory-stav.json") may have changed, or whether an agent runs, so that a
// reader need not look at them on a timer: a thread sleeps on the folder's
// change notices and puts a `true` on the channel after each of those files
// written, made, renamed or removed there, and after an agent took or left
// its lock (the lock file opened or closed, then probed; a notice already
// waiting stands for those that follow it). The
// channel is closed when the watch ends, and also when the folder itself
// goes away.
//
// One thread watches a folder for the whole process, for every watch of it
// at once: a window that opens or goes only joins or leaves its list, where
// a thread and notices of its own would be set up and torn down each time.
// The thread ends with the folder, telling every watch of it.
class Watch {
public:
    // Nothing when the folder cannot be watched.
    static std::unique_ptr<Watch> start(const std::filesystem::path& folder,
                                        std::shared_ptr<core_base::Channel<bool>> changed);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // The folder's watch shared by the process; defined with the thread.
    struct Folder;

private:
    Watch(std::shared_ptr<Folder> folder, std::shared_ptr<core_base::Channel<bool>> changed);
    std::shared_ptr<Folder> folder_;
    std::shared_ptr<core_base::Channel<bool>> changed_;
};

} // namespace soubory::status
