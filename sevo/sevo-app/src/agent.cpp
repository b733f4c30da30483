// Starting the file-sync agent beside the client.
#include "sevo_app/agent.hpp"

#include "core_base/thread.hpp"
#include "core_telemetry/log.hpp"
#include "soubory/status.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <system_error>
#include "core_base/system_error.hpp"

extern char** environ;

namespace sevo_app {

namespace {

constexpr const char* kAgentTarget = "sevo_app::ui::files";

} // namespace

AgentStart start_agent_beside(const std::filesystem::path& client, bool running) {
    if (running)
        return AgentStart::AlreadyRunning;
    if (!client.has_parent_path())
        return AgentStart::NotShipped;
    const auto agent = client.parent_path() / "sevo-soubory";
    std::error_code ec;
    if (!std::filesystem::exists(agent, ec))
        return AgentStart::NotShipped;

    std::string program = agent.string();
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        SEVO_WARN(kAgentTarget, "sevo Soubory did not start",
                  {{"error", core_base::system_error_text(error)}});
        return AgentStart::Failed;
    }
    // The agent lives on its own; a thread only collects its exit status so
    // that no finished agent lingers as a zombie while the client runs.
    if (auto waiter =
            core_base::thread::try_spawn("sevo-agent-wait", [pid] { ::waitpid(pid, nullptr, 0); }))
        waiter->detach();
    return AgentStart::Started;
}

void start_soubory() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return;
    start_agent_beside(self, soubory::status::Instance::running());
}

} // namespace sevo_app
