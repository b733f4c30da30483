/*
 * Runs a named scenario in a new process made from the test binary itself and captures what it
 * prints. The parent side, run_child, passes the scenario name and folder through two environment
 * variables and restricts the child to the ChildProcess.Run test. That test looks up the scenario,
 * prints a mark, runs the function and exits with its result. The parent cuts the output at the
 * mark, so the test framework's own banner is dropped.
 */
#include "child.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support.hpp"

extern char** environ;

namespace support {

namespace {
// Must equal the text that ChildProcess.Run prints.
constexpr const char* MARK = "--- scenario ---\n";

std::string after_mark(const std::string& text) {
    auto at = text.find(MARK);
    // Without a mark the whole text is kept, so the output of a child that failed early can still
    // be seen.
    return at == std::string::npos ? text : text.substr(at + std::strlen(MARK));
}
} // namespace

std::map<std::string, Scenario>& scenarios() {
    // A local static is built on first use, so scenarios registered during static initialisation
    // of other source files find the map ready in whatever order they run.
    static std::map<std::string, Scenario> all;
    return all;
}

ChildRun run_child(const std::string& scenario, const std::filesystem::path& dir,
                   const ChildEnv& env, bool terminal) {
    std::vector<std::string> vars;
    auto name_of = [](const std::string& kv) { return kv.substr(0, kv.find('=')); };
    for (char** e = environ; *e; ++e) {
        std::string kv = *e, name = name_of(kv);
        // Inherited entries are dropped if they are unset, replaced or reserved for the child, so
        // no name appears twice because of the parent's environment.
        bool drop = name == "SEVO_TEST_SCENARIO" || name == "SEVO_TEST_DIR";
        for (const auto& u : env.unset)
            drop = drop || u == name;
        for (const auto& s : env.set)
            drop = drop || name_of(s) == name;
        if (!drop)
            vars.push_back(kv);
    }
    for (const auto& s : env.set)
        vars.push_back(s);
    vars.push_back("SEVO_TEST_SCENARIO=" + scenario);
    vars.push_back("SEVO_TEST_DIR=" + dir.string());
    std::vector<char*> envp;
    // These pointers refer to the strings in vars, which must not change from here until the exec.
    for (auto& v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe", filter = "--gtest_filter=ChildProcess.Run";
    char* argv[] = {exe.data(), filter.data(), nullptr};

    ChildRun run;
    auto out_path = dir / ".child-out", err_path = dir / ".child-err";
    if (terminal) {
        int master = -1;
        pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            ::execve(exe.c_str(), argv, envp.data());
            ::_exit(127);
        }
        // Standard output and standard error arrive mixed on the terminal, so err stays empty in
        // this mode.
        std::string text;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(master, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                text.append(buf, static_cast<std::size_t>(n));
        ::close(master);
        ::waitpid(pid, &run.status, 0);
        // The terminal turns each line feed into a carriage return and a line feed.
        std::erase(text, '\r');
        // The mark ends in a plain line feed and can be found only after the carriage returns are
        // gone.
        run.out = after_mark(text);
        return run;
    }
    // Files, unlike pipes, cannot fill up and block the child while the parent waits. The original
    // descriptors close at exec, while the copies made by dup2 stay open.
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(exe.c_str(), argv, envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    ::waitpid(pid, &run.status, 0);
    run.out = after_mark(read_file(out_path));
    run.err = read_file(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return run;
}

} // namespace support

// The entry of a child: runs the scenario named in the environment and
// ends the process with its result. Skipped in the ordinary test run.
TEST(ChildProcess, Run) {
    const char* name = std::getenv("SEVO_TEST_SCENARIO");
    const char* dir = std::getenv("SEVO_TEST_DIR");
    if (!name || !dir)
        GTEST_SKIP() << "runs only inside a child process";
    auto it = support::scenarios().find(name);
    // An unknown scenario ends with 126, distinct from the 127 of a failed exec.
    if (it == support::scenarios().end())
        std::_Exit(126);
    std::fputs("--- scenario ---\n", stdout);
    // Flushed at once so that the mark comes before anything the scenario writes to the descriptor
    // directly.
    std::fflush(stdout);
    int code = it->second(dir);
    // The journal writer still runs; end without static destructors.
    std::fflush(nullptr);
    std::_Exit(code);
}
