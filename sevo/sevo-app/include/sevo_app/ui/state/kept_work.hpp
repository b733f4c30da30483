#pragma once
// What a session that the server refused leaves for the next sign-in of the
// same user to the same server in this run of the program: the texts typed
// into the composers, held in memory only (never written out), on the UI
// thread. The messages not yet confirmed and the changes of texts not taken go
// to the account's file (outbox.hpp), which outlives the program.
#include <cstdint>
#include <optional>
#include <string>

namespace gui {
class App;
}

namespace sevo_app::ui {

class Sevo;

// At the forced sign-out: takes the composers' texts of the window,
// replacing whatever an earlier session left, and writes the unsent queue
// and the changes of texts to the account's file.
void keep_work(Sevo& s, gui::App& app);

// At the start of a session of the same server and user: the kept texts
// wait in it for their thread or space. What was kept is gone from the
// process then, whatever the session's server and user.
void take_kept_work(Sevo& s);

// The kept reply of a thread, or the kept input of a space's chat or new
// post; each given once.
std::optional<std::string> take_kept_reply(Sevo& s, std::int64_t thread);
std::optional<std::string> take_kept_input(Sevo& s, std::int64_t space);

} // namespace sevo_app::ui
