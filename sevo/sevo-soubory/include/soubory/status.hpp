#pragma once
// What the file-sync agent reports about itself: its status file, written by
// the agent and only read here, and whether an agent runs (it holds a lock
// on a file beside it).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>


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

} // namespace soubory::status
