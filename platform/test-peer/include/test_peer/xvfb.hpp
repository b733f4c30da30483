#pragma once
// A private virtual X display for tests that open real windows.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test_peer {

// Starts Xvfb on a display number the server picks itself and names once it
// listens: a number picked here could be taken by another run between the
// look and the start, and the socket found would then be the other run's
// server. `screen` is "WIDTHxHEIGHTxDEPTH"; `extra` goes after the usual
// arguments; `log` takes the server's error output (empty: none). Gives
// false, with `pid` left at -1, when no display was named within 30 s.
bool start_xvfb(const std::string& xvfb, const std::string& screen, pid_t& pid,
                std::string& display, const std::vector<std::string>& extra = {},
                const std::filesystem::path& log = {});
// Ends a server `start_xvfb` started and waits for it; `pid` becomes -1.
void stop_xvfb(pid_t& pid);

} // namespace test_peer
