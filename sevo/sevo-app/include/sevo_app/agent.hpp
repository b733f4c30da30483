#pragma once
// Making sure the file-sync agent runs: it ships beside the client's program
// and is started unless one already holds its lock.
#include <filesystem>

namespace sevo_app {

enum class AgentStart {
    AlreadyRunning,
    NotShipped, // no program "sevo-soubory" beside the client (nothing logged)
    Started,
    Failed, // the start failed; a warning is logged
};

// Starts "sevo-soubory" from the folder of `client` (the client's program)
// with no arguments and the client's environment, not waiting for it, unless
// `running`.
AgentStart start_agent_beside(const std::filesystem::path& client, bool running);

// The same for the running client, asking whether an agent runs.
void start_soubory();

} // namespace sevo_app
