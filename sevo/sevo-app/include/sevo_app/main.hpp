#pragma once
// The program's start: the start parameters worked out from the command line
// and the environment, the stored session of a server, and the routine the
// process entry calls.
#include "soubory/sign_in.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sevo_app::main {

// A signed-in session: the ticket and the display name that go with it.
using Session = soubory::sign_in::DeviceTicket;

// What the init routine starts from.
struct Start {
    std::string server;              // may be empty: the window then asks for one
    std::optional<Session> token;    // from SEVO_TOKEN and SEVO_NAME
    std::optional<std::string> join; // the value after "--join"
};

// There is no public server: without a chosen or remembered one the sign-in
// window opens at the address step.
inline constexpr std::string_view DEFAULT_SERVER = "";

// An environment lookup: nothing when the variable is unset (or not UTF-8).
using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// The start parameters from the arguments after the program name, the
// environment and, when neither names a server, the remembered server.
Start choose(const std::vector<std::string>& args, const EnvLookup& env,
             const std::function<std::optional<std::string>()>& remembered);

// The process's own environment, taking only values that are UTF-8.
std::optional<std::string> process_env(const char* name);

// The file-safe form of a server address used in the old ticket file's name:
// its first 60 characters, letters and digits (in the Unicode sense) kept,
// every other character "_".
std::string ticket_key(std::string_view server);

// The first `chars` characters of a text, letters and digits (in the Unicode
// sense) kept and every other character "_": the safe form of a text used in
// a file name.
std::string safe_key(std::string_view text, std::size_t chars);

// The stored session of the server, after moving an old ticket file into the
// credential store. Blocks on the store: run it off the UI thread.
std::optional<Session> take_ticket(const std::string& server);

// The whole start-up; returns the process's exit code.
int run(int argc, char** argv);

} // namespace sevo_app::main
