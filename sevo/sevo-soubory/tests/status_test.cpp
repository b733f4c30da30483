#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "soubory/status.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"

namespace {

using soubory::status::AgentState;
using soubory::status::Fix;
using soubory::status::Instance;
using soubory::status::LibraryStatus;
using soubory::status::Problem;
using soubory::status::Status;

TEST(AgentStatus, ReadsBothFormsWithDefaults) {
    struct Case {
        const char* text;
        Status want;
    };
    Status full;
    full.state = AgentState::SignedOut;
    full.who = "jana";
    full.problem = Problem{"Přihlaste se znovu", Fix::SignIn};
    full.libraries = {LibraryStatus{"k1", "Dokumenty", "/home/jana/Dokumenty", 1700000000, {}},
                      LibraryStatus{"k2", "Fotky", "/f", {}, std::string("disk je plný")}};
    Status syncing;
    syncing.state = AgentState::Syncing;
    const Case cases[] = {
        {R"({"libraries": []})", Status{}},
        {R"( {"state":"Syncing","who":null,"problem":null,"extra":[1,{"x":2}]} )", syncing},
        {R"({"state":{"SignedOut":null},"who":"jana",
             "problem":{"words":"Přihlaste se znovu","fix":"SignIn","more":1},
             "libraries":[{"key":"k1","name":"Dokumenty","path":"/home/jana/Dokumenty","last":1700000000},
                          ["k2","Fotky","/f",null,"disk je plný"]]})",
         full},
        {R"(["Syncing"])", syncing},
        {R"(["SignedOut","jana",["Přihlaste se znovu","SignIn"],
             [["k1","Dokumenty","/home/jana/Dokumenty",1700000000,null],
              {"key":"k2","name":"Fotky","path":"/f","error":"disk je plný"}]])",
         full},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto got = Status::parse(c.text);
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(*got, c.want) << c.text;
    }
}

TEST(AgentStatus, AnyFaultMakesTheWholeStatusAbsent) {
    const char* cases[] = {
        R"({"state":"syncing"})", // names compare exactly
        R"({"state":null})",
        R"({"state":"Current","state":"Current"})", // a repeated key
        R"({"problem":{"words":"x"}})",             // a problem needs its fix
        R"({"problem":{"words":"x","fix":"Retry","fix":"Retry"}})",
        R"({"libraries":null})",
        R"({"libraries":[{"key":"k","name":"n","path":"/p","last":1.5}]})",
        R"({"libraries":[{"key":"k","name":"n","path":"/p","last":1e3}]})",
        R"({"libraries":[{"key":"k","name":"n","path":"/p","last":9223372036854775808}]})",
        R"({"libraries":[{"key":"k","name":"n"}]})", // path is required
        R"({"libraries":[["k","n","/p",null]]})",    // the array form needs all five
        R"({"problem":["x"]})",
        R"(["Current",null,null,[],"more"])",
        R"({"libraries":[]} x)", // text after the value
        R"("Current")",
        "",
    };
    for (const char* text : cases)
        EXPECT_FALSE(Status::parse(text)) << text;
}

TEST(AgentStatus, ReadsTheFileAndIsAbsentWithoutIt) {
    test_peer::TempDir dir("sevo-status");
    EXPECT_FALSE(Status::read_from(dir.path() / "soubory-stav.json"));
    auto path = dir.file("soubory-stav.json", R"({"state":"Paused"})");
    auto got = Status::read_from(path);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->state, AgentState::Paused);
}

// Another process holding the lock on `lock` (opened with `flags`) until
// the value goes.
struct LockHolder {
    bool holds = false;
    pid_t pid = -1;
    int to_child[2] = {-1, -1}, from_child[2] = {-1, -1};
    explicit LockHolder(const std::filesystem::path& lock, int flags = O_WRONLY) {
        if (::pipe(to_child) != 0 || ::pipe(from_child) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            int fd = ::open(lock.c_str(), flags);
            char c = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
            (void)!::write(from_child[1], &c, 1);
            (void)!::read(to_child[0], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        holds = pid > 0 && ::read(from_child[0], &c, 1) == 1 && c == 'y';
    }
    ~LockHolder() {
        if (pid > 0) {
            (void)!::write(to_child[1], "x", 1);
            ::waitpid(pid, nullptr, 0);
        }
        for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]})
            if (fd >= 0)
                ::close(fd);
    }
};

TEST(AgentRunning, TheLockHeldElsewhereMeansRunningAndTheProbeKeepsNoLock) {
    test_peer::TempDir dir("sevo-lock");
    const auto lock = dir.path() / "soubory-agent.lock";
    EXPECT_FALSE(Instance::running_at(lock));
    EXPECT_TRUE(std::filesystem::exists(lock)) << "the probe creates the file";
    EXPECT_FALSE(Instance::running_at(lock)) << "the first probe left no lock behind";

    // Another process takes the lock and keeps it until told to end.
    {
        LockHolder agent(lock);
        ASSERT_TRUE(agent.holds);
        EXPECT_TRUE(Instance::running_at(lock));
    }
    EXPECT_FALSE(Instance::running_at(lock));

    EXPECT_FALSE(Instance::running_at(dir.path() / "no-such-folder" / "soubory-agent.lock"));
}

// A folder for the agent's files inside a temporary folder of the test's own.
struct AgentFolder {
    test_peer::TempDir dir{"sevo-watch"};
    std::filesystem::path folder = dir.path() / "sevo";
    AgentFolder() { std::filesystem::create_directory(folder); }
};

// The watch speaks for the agent's two files only, and closes its channel
// when it ends or the folder goes.
TEST(AgentWatch, TellsOfTheAgentsFilesAloneAndEndsWithTheFolder) {
    using namespace std::chrono_literals;
    AgentFolder agent_folder;
    const test_peer::TempDir& dir = agent_folder.dir;
    const auto& folder = agent_folder.folder;
    auto changed = core_base::Channel<bool>::bounded(1);
    auto watch = soubory::status::Watch::start(folder, changed);
    ASSERT_TRUE(watch);
    EXPECT_FALSE(soubory::status::Watch::start(dir.path() / "missing", changed));

    test_peer::write_file(folder / "window-Jana.txt", "x=1\n");
    EXPECT_FALSE(changed->recv_for(300ms)) << "another file is no change of the agent's";
    for (const char* file : {"soubory-stav.json", "soubory.json"}) {
        for (int i = 0; i < 3; ++i)
            test_peer::write_file(folder / file, "{}");
        EXPECT_EQ(changed->recv_for(2s), true) << file;
        while (changed->recv_for(200ms)) {
        }
    }
    std::filesystem::rename(folder / "soubory.json", dir.path() / "away.json");
    EXPECT_EQ(changed->recv_for(2s), true) << "a file moved away";

    // An agent taking its lock, then leaving it, is told each time; a probe
    // of the lock (as every reader makes) is no news.
    while (changed->recv_for(200ms)) {
    }
    (void)Instance::running_at(folder / "soubory-agent.lock");
    EXPECT_FALSE(changed->recv_for(300ms)) << "a probe alone";
    {
        // Opened for reading only, as flock(1) does: its end writes nothing.
        LockHolder agent(folder / "soubory-agent.lock", O_RDONLY);
        ASSERT_TRUE(agent.holds);
        EXPECT_EQ(changed->recv_for(2s), true) << "the agent started";
        while (changed->recv_for(200ms)) {
        }
    }
    EXPECT_EQ(changed->recv_for(2s), true) << "the agent ended";

    watch.reset();
    EXPECT_TRUE(changed->closed());
    auto again = core_base::Channel<bool>::bounded(1);
    watch = soubory::status::Watch::start(folder, again);
    ASSERT_TRUE(watch);
    // The new watch looks at the agent's lock as it starts, which may put the
    // lock file back while the folder is being emptied: remove until it is gone.
    std::error_code gone;
    for (int i = 0; i < 100 && std::filesystem::exists(folder); ++i)
        std::filesystem::remove_all(folder, gone);
    EXPECT_FALSE(std::filesystem::exists(folder)) << gone.message();
    while (again->recv_for(2s)) {
    }
    EXPECT_TRUE(again->closed()) << "the folder went away";
}

// Every watch of one folder is told of a change, and one that ends leaves
// the others watching.
TEST(AgentWatch, WatchesOfOneFolderAreEachToldAndEndOnTheirOwn) {
    using namespace std::chrono_literals;
    AgentFolder agent_folder;
    const auto& folder = agent_folder.folder;
    auto first = core_base::Channel<bool>::bounded(1);
    auto second = core_base::Channel<bool>::bounded(1);
    auto one = soubory::status::Watch::start(folder, first);
    auto two = soubory::status::Watch::start(folder, second);
    ASSERT_TRUE(one && two);
    test_peer::write_file(folder / "soubory.json", "{}");
    EXPECT_EQ(first->recv_for(2s), true);
    EXPECT_EQ(second->recv_for(2s), true);

    one.reset();
    EXPECT_TRUE(first->closed());
    EXPECT_FALSE(second->closed());
    while (second->recv_for(200ms)) {
    }
    test_peer::write_file(folder / "soubory-stav.json", "{}");
    EXPECT_EQ(second->recv_for(2s), true) << "the other watch goes on";
    EXPECT_EQ(test_peer::threads_named("sevo-sync-watch"), 1);

    // The last watch of the folder ends its thread and joins it.
    two.reset();
    EXPECT_TRUE(second->closed());
    // Joined, it may still be listed for a moment.
    EXPECT_TRUE(test_peer::eventually([] { return test_peer::threads_named("sevo-sync-watch") == 0; },
                                      test_peer::within(5s)));
}

} // namespace
