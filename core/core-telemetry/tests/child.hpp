#pragma once
// Scenarios that need a process of their own (process-wide installation,
// crashes) run in a fresh copy of the test binary.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace support {

using Scenario = int (*)(const std::filesystem::path& dir);
std::map<std::string, Scenario>& scenarios();

struct RegisterScenario {
    RegisterScenario(const char* name, Scenario s) { scenarios()[name] = s; }
};

struct ChildRun {
    int status = 0;  // as waitpid reports it
    std::string out; // standard output after the scenario began
    std::string err; // standard error
};

struct ChildEnv {
    std::vector<std::string> set;   // "NAME=value"
    std::vector<std::string> unset; // "NAME"
};

// Runs the scenario with `dir` as its folder. With `terminal`, standard
// output and standard error are a pseudo-terminal, captured into `out`.
ChildRun run_child(const std::string& scenario, const std::filesystem::path& dir,
                   const ChildEnv& env = {}, bool terminal = false);

} // namespace support

#define CHILD_SCENARIO(name)                                                                       \
    static int name(const std::filesystem::path& dir);                                             \
    static support::RegisterScenario register_##name(#name, name);                                 \
    static int name(const std::filesystem::path& dir)
