// Starting the file-sync agent that ships beside the client.
#include "sevo_app/agent.hpp"

#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace fs = std::filesystem;
using sevo_app::AgentStart;
using sevo_app::start_agent_beside;

// Polls up to 200 times, 10 ms apart, so a missing file costs about two seconds; the last check
// also counts a file that appeared during the final sleep.
bool wait_for(const fs::path& p) {
    for (int i = 0; i < 200 && !fs::exists(p); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(p);
}

TEST(AgentStart, StartsTheProgramBesideTheClientUnlessOneRuns) {
    (void)test_peer::take_warnings();
    test_peer::TempDir dir("sevo-agent");
    // No file is ever made at this path; only its folder matters to the test.
    const auto client = dir.path() / "sevo";
    const auto marker = dir.path() / "started";
    EXPECT_EQ(start_agent_beside(client, false), AgentStart::NotShipped);

    // The script writes its argument count into its own folder, found through `$0`, so the
    // marker's place doesn't depend on the working directory.
    auto agent =
        dir.file("sevo-soubory", "#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/started\"\n");
    EXPECT_EQ(start_agent_beside(client, false), AgentStart::Failed) << "not executable";
    auto warnings = test_peer::take_warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].target, "sevo_app::ui::files");
    EXPECT_EQ(warnings[0].message, "sevo Soubory did not start");
    ASSERT_EQ(warnings[0].fields.size(), 1u);
    EXPECT_EQ(warnings[0].fields[0].first, "error");
    EXPECT_FALSE(warnings[0].fields[0].second.empty());

    // Adding the bit keeps the owner's read permission, which the shell needs to read the script.
    fs::permissions(agent, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_EQ(start_agent_beside(client, true), AgentStart::AlreadyRunning);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(start_agent_beside(client, false), AgentStart::Started);
    ASSERT_TRUE(wait_for(marker));
    EXPECT_EQ(test_peer::read_file(marker), "0\n") << "started without arguments";
    // The earlier take removed the failed start's warning, so this covers only the two calls after
    // it.
    EXPECT_TRUE(test_peer::take_warnings().empty());
}

} // namespace
