// Handing a drive to the file-sync agent: the library goes into (or out of)
// the agent's settings through their locked edit, and the agent is started
// when a library is added. The agent reads the settings on its own.
#include "sevo_app/ui/files/files.hpp"

#include "core_base/thread.hpp"
#include "sevo_app/agent.hpp"
#include "soubory/config.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <system_error>

extern char** environ;

namespace sevo_app::ui::files {

namespace {

std::string library_name(const Sevo& s, const net::DrivePlace& drive) {
    switch (drive.owner) {
    case net::DrivePlace::Owner::Own: return "Moje soubory";
    case net::DrivePlace::Owner::Space: {
        const net::Space* sp = s.loaded.me ? s.find_space(drive.id) : nullptr;
        return sp ? sp->name : "Soubory";
    }
    case net::DrivePlace::Owner::Team: break;
    }
    return s.drive.team_library ? s.drive.team_library->second : "Soubory";
}

// The settings as the edit left them, or the notice of why they stay;
// whether the edit was written.
bool edit_settings(Sevo& s, const std::function<void(soubory::config::Config&)>& edit) {
    auto done = soubory::config::update(edit);
    if (!done) {
        s.loaded.notice.show(done.error());
        return false;
    }
    // A read of the agent's files still in flight began before this edit:
    // its copy would undo it until the next read. The edit's own write
    // brings a fresh one.
    s.timers.sync_read.cancel();
    s.local.sync_config = soubory::config::Config::load();
    return true;
}

} // namespace

void sync_library(Sevo& s, const net::DrivePlace& drive) {
    const std::string key = drive.text(), name = library_name(s, drive);
    // Settings that could not be written hold no library for the agent to
    // keep: it is not started for nothing.
    if (edit_settings(s, [&](soubory::config::Config& c) { c.add(key, name); }))
        start_soubory();
}

void unsync_library(Sevo& s, const net::DrivePlace& drive) {
    const std::string key = drive.text();
    edit_settings(s, [&](soubory::config::Config& c) { c.remove(key); });
}

bool open_sync_folder(const Sevo& s, const std::filesystem::path& folder) {
    bool listed = false;
    for (const auto& lib : s.local.sync_config.libraries)
        listed |= lib.path == folder;
    std::error_code ec;
    // Only a folder the agent keeps, and only as the opener's one argument.
    if (!listed || !std::filesystem::is_directory(folder, ec))
        return false;
    std::string program = "xdg-open", path = folder.string();
    char* argv[] = {program.data(), path.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    if (auto waiter = core_base::thread::try_spawn("sevo-open-wait",
                                                   [pid] { ::waitpid(pid, nullptr, 0); }))
        waiter->detach();
    return true;
}

} // namespace sevo_app::ui::files
