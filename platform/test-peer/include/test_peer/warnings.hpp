#pragma once
// Records the warnings that the code under test writes to the journal, from
// every thread, so that a test can read them back.
#include <string>
#include <utility>
#include <vector>

namespace test_peer {

struct Warning {
    std::string target;
    std::string message;
    std::vector<std::pair<std::string, std::string>> fields; // values as text
};

// Installs the recorder as the process's receiver on the first call; gives
// and forgets what was recorded since the last call.
std::vector<Warning> take_warnings();

} // namespace test_peer
