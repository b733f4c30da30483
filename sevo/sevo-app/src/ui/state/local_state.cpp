// The file-sync agent's state as one read.
#include "sevo_app/ui/state/local_state.hpp"

namespace sevo_app::ui {

SyncSnapshot load_sync_state() {
    SyncSnapshot out;
    out.config = soubory::config::Config::load();
    out.status = soubory::status::Status::read();
    out.running = soubory::status::Instance::running();
    return out;
}

} // namespace sevo_app::ui
