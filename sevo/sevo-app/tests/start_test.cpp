// The start parameters, the file key of old tickets, the stored session and
// the data folder.
#include "sevo_app/main.hpp"
#include "sevo_app/start.hpp"

#include "core_base/credentials.hpp"
#include "core_clients/native.hpp"
#include "soubory/place.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

using sevo_app::main::choose;
using sevo_app::main::Session;

// One row of the table: the inputs first, then the expected server, join and token. The defaults
// on the last two let a row stop after the server.
struct StartCase {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::optional<std::string> remembered;
    std::string server;
    std::optional<std::string> join{};
    bool token = false;
};

TEST(Start, ChoosesServerJoinAndToken) {
    const StartCase cases[] = {
        {"nothing given: the empty default", {}, {}, {}, ""},
        {"remembered", {}, {}, "https://kept.example", "https://kept.example"},
        {"environment over remembered",
         {},
         {{"SEVO_SERVER", "https://env.example"}},
         "https://kept.example",
         "https://env.example"},
        {"blank environment ignored",
         {},
         {{"SEVO_SERVER", "   "}},
         "https://kept.example",
         "https://kept.example"},
        {"trailing slashes and spaces go",
         {"--server", "  https://a.example/// "},
         {},
         {},
         "https://a.example"},
        {"only slashes: empty, no fallback", {"--server", " // "}, {}, "https://kept.example", ""},
        {"environment of only slashes: empty",
         {},
         {{"SEVO_SERVER", "///"}},
         "https://kept.example",
         ""},
        {"command line over environment",
         {"--server", "https://cli.example"},
         {{"SEVO_SERVER", "https://env.example"}},
         {},
         "https://cli.example"},
        {"the second --server wins",
         {"--server", "https://1", "--server", "https://2"},
         {{"SEVO_SERVER", "https://env"}},
         {},
         "https://2"},
        {"--server last keeps the environment",
         {"--server"},
         {{"SEVO_SERVER", "https://env.example"}},
         {},
         "https://env.example"},
        {"join", {"--join", "abc"}, {}, {}, "", "abc"},
        {"the second join wins", {"--join", "a", "--join", "b"}, {}, {}, "", "b"},
        {"--join last drops an earlier one", {"--join", "a", "x", "--join"}, {}, {}, "", {}},
        {"a value is not read as a switch",
         {"--join", "--server", "https://x"},
         {},
         "https://kept",
         "https://kept",
         "--server"},
        {"token pair", {}, {{"SEVO_TOKEN", "t"}, {"SEVO_NAME", "Jana"}}, {}, "", {}, true},
        {"token without a name", {}, {{"SEVO_TOKEN", "t"}, {"SEVO_NAME", ""}}, {}, "", {}, false},
        {"name without a token", {}, {{"SEVO_NAME", "Jana"}}, {}, "", {}, false},
    };
    for (const auto& c : cases) {
        // Tells an unset variable from one set to an empty or blank string, so the rows with "   "
        // and an empty SEVO_NAME test how choose() itself treats such values.
        auto env = [&](const char* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        auto start = choose(c.args, env, [&] { return c.remembered; });
        EXPECT_EQ(start.server, c.server) << c.what;
        EXPECT_EQ(start.join, c.join) << c.what;
        EXPECT_EQ(start.token.has_value(), c.token) << c.what;
        // A missing token was already reported by the check above; the second condition keeps the
        // test from reading an empty optional.
        if (c.token && start.token) {
            EXPECT_EQ(start.token->token, "t") << "used as given";
            EXPECT_EQ(start.token->name, "Jana");
        }
    }
}

TEST(Start, ProcessEnvironmentTakesOnlyUtf8) {
    // The byte 0xFF cannot occur in UTF-8, so the server's value must read as unset. The name
    // shows that valid text beyond ASCII passes.
    test_peer::EnvGuard env(
        {{"SEVO_SERVER", std::string("https://\xff")}, {"SEVO_NAME", std::string("Jiří")}});
    EXPECT_FALSE(sevo_app::main::process_env("SEVO_SERVER"));
    EXPECT_EQ(sevo_app::main::process_env("SEVO_NAME"), "Jiří");
}

TEST(TicketKey, KeepsUnicodeLettersAndDigitsOfTheFirstSixtyCharacters) {
    using sevo_app::main::ticket_key;
    // Each excluded character becomes its own underscore, with no merging: "://" gives three, and
    // the dots, the colon and the slash give one each, while "ý" is kept as a letter.
    EXPECT_EQ(ticket_key("https://tým.example.cz:8443/x"), "https___tým_example_cz_8443_x");
    EXPECT_EQ(ticket_key("a\u00b7b\u2014c\u0663"),
              "a_b_c\u0663"); // punctuation out, an Arabic digit in
    std::string long_server = "https://" + std::string(52, 'a');
    EXPECT_EQ(ticket_key(long_server + "xyz"), ticket_key(long_server + "q"));
    // The limit counts characters, not bytes: after 59 letters the first "č" is the 60th and is
    // kept whole although it takes two bytes, and the second is dropped.
    EXPECT_EQ(ticket_key(std::string(59, 'a') + "čč"), std::string(59, 'a') + "č");
}

// A private keyring and configuration folder for each test.
struct TicketFixture : ::testing::Test {
    test_peer::TempDir home{"sevo-ticket"};
    // Must follow home, whose path it uses.
    test_peer::EnvGuard env{{"APPDATA", std::nullopt},
                            {"XDG_CONFIG_HOME", (home.path() / "config").string()}};
    // Rebuilds the old file's name, so it must stay in step with the name take_ticket() looks for;
    // otherwise the tests would plant files that it never sees.
    std::filesystem::path file_for(const std::string& server) {
        return soubory::place::dir() / ("vstupenka-" + sevo_app::main::ticket_key(server) + ".txt");
    }
    // Throws away warnings left by earlier tests, so that a test's own count starts from zero.
    void SetUp() override { (void)test_peer::take_warnings(); }
};

TEST_F(TicketFixture, AdoptsAnOldFileThenReadsTheStore) {
    const std::string server = "https://adopt.example";
    (void)core_base::credentials::remove("sevo", server);
    // With neither a file nor a stored entry there is no session. This also proves that the
    // session found below comes from the planted file.
    EXPECT_FALSE(sevo_app::main::take_ticket(server));

    // The old format holds the token on the first line and the name on the second.
    test_peer::write_file(file_for(server), "tok-1\nJana Nováková\n");
    auto got = sevo_app::main::take_ticket(server);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->token, "tok-1");
    EXPECT_EQ(got->name, "Jana Nováková");
    // Adopting a ticket moves it: the file must not remain once its session has been taken over.
    EXPECT_FALSE(std::filesystem::exists(file_for(server)));
    // Whatever is logged on the way, the token must not appear in it.
    for (const auto& w : test_peer::take_warnings())
        EXPECT_EQ(w.message.find("tok-1"), std::string::npos);
    (void)core_base::credentials::remove("sevo", server);
}

TEST_F(TicketFixture, ALongAddressAdoptsNoSharedFile) {
    // Two addresses that differ after the 60th character share a file name:
    // the file may belong to the other server.
    const std::string base = "https://" + std::string(60, 'a');
    // The address has 8 + 60 + 4 = 72 characters, so its ending is lost from the file's key.
    const std::string server = base + ".one";
    (void)core_base::credentials::remove("sevo", server);
    test_peer::write_file(file_for(server), "tok-other\nCizí\n");
    EXPECT_FALSE(sevo_app::main::take_ticket(server));
    // The refused file is left in place, since the server it belongs to may still need it.
    EXPECT_TRUE(std::filesystem::exists(file_for(server)));

    // The store is given the full address, not the shortened key, so a long address can still have
    // a session of its own there.
    ASSERT_TRUE(core_clients::native::save("sevo", server, {"tok-long", "Jana"}));
    auto got = sevo_app::main::take_ticket(server);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->token, "tok-long");
    (void)core_base::credentials::remove("sevo", server);
}

TEST_F(TicketFixture, AFileThatCannotBeMovedIsWarnedAboutAndTheStartGoesOn) {
    const std::string server = "https://stuck.example";
    // Stored first, so there is a session to fall back on when the move fails.
    ASSERT_TRUE(core_clients::native::save("sevo", server, {"tok-kept", "Jana"}));
    // More than the store takes: the file stays for the next start.
    const std::string secret = "tok-2" + std::string(core_base::credentials::MAX_SECRET, 'x');
    test_peer::write_file(file_for(server), secret);
    auto got = sevo_app::main::take_ticket(server);
    ASSERT_TRUE(got) << "the stored sign-in is read all the same";
    EXPECT_EQ(got->token, "tok-kept");
    EXPECT_TRUE(std::filesystem::exists(file_for(server)));
    auto warnings = test_peer::take_warnings();
    // Exactly one warning, and the loop below checks that its fields do not give away the token
    // either.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "the ticket's old file could not be moved");
    EXPECT_EQ(warnings[0].target, "sevo_app::sign_in");
    for (const auto& [key, value] : warnings[0].fields)
        EXPECT_EQ(value.find("tok-2"), std::string::npos) << key;
    (void)core_base::credentials::remove("sevo", server);
}

TEST(DataFolder, ByTheFirstVariableSet) {
    // Clears all three, so the machine's own settings cannot decide the result.
    test_peer::EnvGuard env{
        {"LOCALAPPDATA", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}, {"HOME", std::nullopt}};
    EXPECT_EQ(sevo_app::data_folder(), std::filesystem::temp_directory_path() / "sevo");
    // The variables are set from the weakest to the strongest and the earlier ones stay set, so
    // each step proves that the new one wins: LOCALAPPDATA over XDG_DATA_HOME over HOME. HOME
    // alone gets ".local/share" added.
    env.set("HOME", "/home/h");
    EXPECT_EQ(sevo_app::data_folder(), std::filesystem::path("/home/h/.local/share/sevo"));
    env.set("XDG_DATA_HOME", "/data/x");
    EXPECT_EQ(sevo_app::data_folder(), std::filesystem::path("/data/x/sevo"));
    env.set("LOCALAPPDATA", "/f");
    EXPECT_EQ(sevo_app::data_folder(), std::filesystem::path("/f/sevo"));
}

// A data folder that cannot be made holds no journal: the program says so
// on standard error, where the journal puts what it cannot write, rather
// than nowhere. Run as the updater's probe, which ends without a window.
// A data folder that cannot be written leaves the program without a journal,
// silently: nothing on standard error, and the job runs on to its own end
// (the probe, which cannot say healthy there either, answers 1).
TEST(DataFolder, OneThatCannotBeWrittenLeavesNoJournalAndNoWord) {
    const char* program = std::getenv("SEVO_PATH");
    ASSERT_TRUE(program) << "SEVO_PATH names the program";
    test_peer::TempDir dir("sevo-blocked-data");
    // A plain file stands where the data folder's parent should be, so no "sevo" folder can be
    // made beneath it.
    const auto blocked = dir.file("soubor", "x");
    // The script prints the exit code and then whatever the program wrote to standard error, so
    // the single comparison with "1\n" below checks both the code and the silence. A program that
    // hangs is stopped after 60 seconds and fails the run.
    const auto run = test_peer::python("import os, subprocess, sys\n"
                                       "env = dict(os.environ, LOCALAPPDATA=sys.argv[2], HOME=sys.argv[3])\n"
                                       "r = subprocess.run([sys.argv[1], '--core-probe'], env=env, "
                                       "capture_output=True, timeout=60)\n"
                                       "sys.stdout.write('%d\\n' % r.returncode + r.stderr.decode())\n",
                                       {program, blocked.string(), dir.path().string()});
    ASSERT_TRUE(run.ok) << run.out;
    EXPECT_EQ(run.out, "1\n");
}

} // namespace
