/*
 * Checks how the client's settings are read, written and updated on disk, and how a library gets
 * its folder. Reading goes through real files, the written layout is compared as whole texts, and
 * the update tests point the home variables at a temporary folder. What an update leaves there is
 * then read back by Config::load, by a Python script and as a plain folder listing. The lock test
 * starts a second process, so flock and sh must be found on the path, as must python3.
 */
#include "soubory/config.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "test_peer/support.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using soubory::config::Config;
using soubory::config::Library;

// A temporary home: the agent's folder is home/.config/sevo, new libraries
// go under home/sevo.
struct Home {
    // Declared before env, whose initializer asks it for its path; members go in reverse order, so
    // the guard of the variables ends before the folder does.
    test_peer::TempDir dir{"sevo-config"};
    // APPDATA and XDG_CONFIG_HOME would send the settings elsewhere, and USERPROFILE the library
    // root, so HOME alone has a value.
    test_peer::EnvGuard env{{"APPDATA", std::nullopt},
                            {"XDG_CONFIG_HOME", std::nullopt},
                            {"USERPROFILE", std::nullopt},
                            {"HOME", dir.path().string()}};
    fs::path settings() const { return dir.path() / ".config" / "sevo" / "soubory.json"; }
    fs::path root() const { return dir.path() / "sevo"; }
};

// Runs a program to its end with the given arguments; its standard output.
std::string run(std::vector<std::string> args) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child writes into the pipe as its standard output and drops its copy of the reading end.
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // The list must end with a null pointer. The other entries point into the strings of args,
    // which therefore may not change or go before the spawn.
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0) << args[0];
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    // The parent's writing end is closed by now. Were it still open, read would never report the
    // end and the loop below would hang after the child is done.
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    // The child is waited for only once its output is drained: a child blocked on a full pipe
    // could not end.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

} // namespace

TEST(SyncConfig, ReadsObjectAndArrayFormsAndFallsBackToDefaults) {
    test_peer::TempDir dir("sevo-config");
    auto load = [&](std::string_view text) {
        return Config::load_from(dir.file("soubory.json", text));
    };
    // A file that is not there is no error and reads as the defaults.
    EXPECT_EQ(Config::load_from(dir.path() / "missing.json"), Config{});

    Config paused;
    paused.paused = true;
    EXPECT_EQ(load(R"({"paused":true})"), paused);

    // The values stand in the order server, who, root, paused, signed_out, set_up, libraries. The
    // object below leaves out signed_out, which stays false, carries the unknown members "extra"
    // and "x", which are passed over, and gives its second library as an array.
    Config full{"https://s",
                "7",
                fs::path("/data"),
                true,
                false,
                true,
                {{"me", "Moje soubory", "/data/Moje soubory"}, {"12", "Q3", "/data/Q3"}}};
    EXPECT_EQ(load(R"({"server":"https://s","who":"7","root":"/data","paused":true,"set_up":true,
        "extra":{"a":[1]},"libraries":[{"key":"me","name":"Moje soubory","path":"/data/Moje soubory","x":1},
        ["12","Q3","/data/Q3"]]})"),
              full);
    // The array form has no names, so the position alone says which value is meant.
    EXPECT_EQ(load(R"(["https://s","7","/data",true,false,true,
        [["me","Moje soubory","/data/Moje soubory"],["12","Q3","/data/Q3"]]])"),
              full);
    // An array may stop early and null means not set: two elements give a server and leave the
    // rest at the defaults.
    Config short_array;
    short_array.server = "https://s";
    EXPECT_EQ(load(R"(["https://s",null])"), short_array);

    // A repeated member, a wrong type, a library without its path, text after the value, an eighth
    // element in the array and a fourth in a library all spoil the whole text. load then gives
    // plain defaults, never the part read so far: "paused":true followed by x loads as not paused.
    for (auto broken : {R"({"server":"a","server":"b"})", R"({"paused":"true"})",
                        R"({"libraries":null})", R"({"libraries":[{"key":"me","name":"n"}]})",
                        R"({"paused":true} x)", R"(["a","b",null,false,false,false,[],1])", "",
                        "null", R"({"libraries":[["me","n","/p","extra"]]})"}) {
        EXPECT_EQ(load(broken), Config{}) << broken;
        EXPECT_FALSE(soubory::config::parse(broken)) << broken;
    }
}

// Forbidden and control characters turn into spaces, then spaces and dots are cut from the ends,
// and a name with nothing left becomes "Soubory". Inner spaces are not merged: in "Q3: plán?" the
// colon becomes a second space, while the question mark becomes a last one and is cut.
TEST(SyncConfig, FolderNames) {
    struct Case {
        const char* name;
        const char* folder;
    } cases[] = {
        {"Q3: plán?", "Q3  plán"}, {"Zápisy...", "Zápisy"},
        {" .. ", "Soubory"},       {". .", "Soubory"}, // would name the base folder's parent
        {"\t \u3000", "Soubory"},  {"", "Soubory"},
        {"a/b\\c", "a b c"},       {"a\tb", "a b"},
        {"x\u0085y<>|*\"", "x y"}, {"\u00a0Žluťoučký kůň. \u2003", "Žluťoučký kůň"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(soubory::config::folder_name(c.name), c.folder) << c.name;
    }
}

TEST(SyncConfig, AddAndRemove) {
    Home home;
    Config c;
    // A key is added once: the second "me" changes neither the name nor the path of the first.
    c.add("me", "Moje soubory");
    c.add("me", "Jiné");
    c.add("12", "Moje soubory"); // the same folder name: the next free one
    // The name is kept as given and only the folder is cleaned, so this one also wants "Moje
    // soubory" and gets the number 3.
    c.add("13", "Moje soubory?");
    c.add("team-4", "..");
    EXPECT_EQ(c.libraries,
              (std::vector<Library>{{"me", "Moje soubory", home.root() / "Moje soubory"},
                                    {"12", "Moje soubory", home.root() / "Moje soubory (2)"},
                                    {"13", "Moje soubory?", home.root() / "Moje soubory (3)"},
                                    {"team-4", "..", home.root() / "Soubory"}}));
    // Adding only picks a path and creates nothing, so the numbers above came from the list, not
    // from folders on the disk.
    EXPECT_FALSE(fs::exists(home.root()));

    // A root in the settings takes the place of the one under the home folder.
    c.root = "/data";
    c.add("14", "Q3");
    EXPECT_EQ(c.libraries.back().path, fs::path("/data/Q3"));

    // Puts in a second "12" by hand, past the check in add. Of the six entries remove must take
    // both, which leaves four in their old order; an unknown key removes nothing.
    c.libraries.push_back({"12", "again", "/x"});
    c.remove("12");
    c.remove("none");
    EXPECT_EQ(c.libraries.size(), 4u);
    EXPECT_EQ(c.libraries[1].key, "13");
}

TEST(SyncConfig, WrittenLayout) {
    Config c;
    // All seven members are written even when unset, the first three as null, and the text has no
    // newline at its end.
    EXPECT_EQ(*soubory::config::to_text(c), "{\n"
                                            "  \"server\": null,\n"
                                            "  \"who\": null,\n"
                                            "  \"root\": null,\n"
                                            "  \"paused\": false,\n"
                                            "  \"signed_out\": false,\n"
                                            "  \"set_up\": false,\n"
                                            "  \"libraries\": []\n"
                                            "}");
    c.server = "https://s";
    c.libraries = {{"me", "Moje \"soubory\" \\", "/home/a/sevo/Moje soubory"}, {"1", "b", "/c"}};
    EXPECT_EQ(*soubory::config::to_text(c), "{\n"
                                            "  \"server\": \"https://s\",\n"
                                            "  \"who\": null,\n"
                                            "  \"root\": null,\n"
                                            "  \"paused\": false,\n"
                                            "  \"signed_out\": false,\n"
                                            "  \"set_up\": false,\n"
                                            "  \"libraries\": [\n"
                                            "    {\n"
                                            "      \"key\": \"me\",\n"
                                            "      \"name\": \"Moje \\\"soubory\\\" \\\\\",\n"
                                            "      \"path\": \"/home/a/sevo/Moje soubory\"\n"
                                            "    },\n"
                                            "    {\n"
                                            "      \"key\": \"1\",\n"
                                            "      \"name\": \"b\",\n"
                                            "      \"path\": \"/c\"\n"
                                            "    }\n"
                                            "  ]\n"
                                            "}");

    // Members the client does not know keep their places and values.
    c.libraries.pop_back();
    // The second argument is the text already in the file. Known members get their new values
    // where they stand, missing ones follow at the end in the usual order, and an escaped letter
    // comes out as the letter itself.
    EXPECT_EQ(
        *soubory::config::to_text(
            c, R"({"agent":{"v":[1,{"b":null}]},"libraries":[],"server":"old","z":"\u010d"})"),
        "{\n"
        "  \"agent\": {\n"
        "    \"v\": [\n"
        "      1,\n"
        "      {\n"
        "        \"b\": null\n"
        "      }\n"
        "    ]\n"
        "  },\n"
        "  \"libraries\": [\n"
        "    {\n"
        "      \"key\": \"me\",\n"
        "      \"name\": \"Moje \\\"soubory\\\" \\\\\",\n"
        "      \"path\": \"/home/a/sevo/Moje soubory\"\n"
        "    }\n"
        "  ],\n"
        "  \"server\": \"https://s\",\n"
        "  \"z\": \"č\",\n"
        "  \"who\": null,\n"
        "  \"root\": null,\n"
        "  \"paused\": false,\n"
        "  \"signed_out\": false,\n"
        "  \"set_up\": false\n"
        "}");

    // The byte 0xFF never occurs in UTF-8, so such a path has no exact JSON text; the writer gives
    // an error instead of an altered path.
    c.libraries[0].path = "/tmp/\xff";
    auto bad = soubory::config::to_text(c);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "path contains invalid UTF-8 characters");
}

TEST(SyncConfig, UpdateRewritesUnderTheLockForOtherReaders) {
    Home home;
    auto add_me = [](Config& c) { c.add("me", "Moje soubory"); };
    ASSERT_TRUE(soubory::config::update(add_me)); // no file yet: from the defaults
    fs::create_directories(home.settings().parent_path());
    // Takes the place of what the first update wrote, so "me" is gone and the later count of one
    // library means "12" alone.
    test_peer::write_file(
        home.settings(),
        R"({"server":"https://s","agent_version":3,"libraries":[],"paused":true})");
    ASSERT_TRUE(soubory::config::update([](Config& c) { c.add("12", "Q3: plán?"); }));

    // Another reader of JSON sees the values, the unknown member included.
    const std::string script =
        "import json,sys\n"
        "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
        "print(d['server'],d['agent_version'],d['paused'],d['who'],list(d)[:2])\n"
        "for l in d['libraries']: print(l['key'],l['name'],l['path'],sep='|')\n";
    // The first two names in the file's order show that the unknown agent_version kept its place
    // between known members.
    EXPECT_EQ(run({"python3", "-c", script, home.settings().string()}),
              "https://s 3 True None ['server', 'agent_version']\n12|Q3: plán?|" +
                  (home.root() / "Q3  plán").string() + "\n");
    // The lock file stays after the update.
    EXPECT_EQ(test_peer::names_in(home.settings().parent_path()),
              (std::vector<std::string>{"soubory.json", "soubory.lock"}))
        << "no temporary file is left";
    EXPECT_EQ(Config::load().libraries.size(), 1u);

    // A second process holds the writers' lock: the update waits for it.
    fs::path lock = home.settings().parent_path() / "soubory.lock";
    // Two pipes steer the holder: it keeps the lock until hold is closed, and reports through
    // ready that it has it.
    int hold[2];
    int ready[2];
    ASSERT_EQ(::pipe(hold), 0);
    ASSERT_EQ(::pipe(ready), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, hold[0], 0);
    posix_spawn_file_actions_adddup2(&fa, ready[1], 1);
    // Were the child to keep its own copy of this writing end, its cat would never see the end of
    // input and the lock would never be let go.
    posix_spawn_file_actions_addclose(&fa, hold[1]);
    posix_spawn_file_actions_addclose(&fa, ready[0]);
    std::string lock_arg = lock.string();
    // flock runs the shell only after it has the lock, so "held" cannot arrive too early.
    std::vector<std::string> args{"flock", lock_arg, "sh", "-c", "echo held; cat >/dev/null"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawnp(&pid, "flock", &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::close(hold[0]);
    ::close(ready[1]);
    char held[5] = {};
    // Blocks until the lock is taken; the writer may start only after that, or it could win the
    // race and finish at once.
    ASSERT_EQ(::read(ready[0], held, 4), 4);
    ASSERT_EQ(std::string(held), "held");

    std::atomic<bool> finished{false};
    std::thread writer([&] {
        EXPECT_TRUE(soubory::config::update([](Config& c) { c.remove("12"); }));
        finished = true;
    });
    // The span over which the writer must wait for the holder.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(finished);
    // Reading does not wait for the writers' lock: load returns while the holder still has it,
    // with the library not yet removed.
    EXPECT_EQ(Config::load().libraries.size(), 1u);
    ::close(hold[1]); // the holder ends and lets go
    // Joining before the pipe is closed would hang, as the writer waits for the holder and the
    // holder for the pipe.
    writer.join();
    ::close(ready[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(Config::load().libraries.empty());
    // The update changed its own part only: the value from the file is still there.
    EXPECT_TRUE(Config::load().paused);
}

TEST(SyncConfig, UpdateLeavesAFileThatDoesNotReadUntouched) {
    Home home;
    fs::create_directories(home.settings().parent_path());
    const std::string broken = R"({"server":"https://s","who":"7","paused":"yes"})";
    test_peer::write_file(home.settings(), broken);
    // Unlike load, an update does not fall back to the defaults, which would write over the user's
    // server. Column 46 in the message is the closing quote of "yes".
    auto r = soubory::config::update([](Config& c) { c.add("me", "Moje soubory"); });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Nastavení synchronizace nejde uložit: invalid type: string \"yes\", "
                         "expected a boolean at line 1 column 46");
    EXPECT_EQ(test_peer::read_file(home.settings()), broken);

    // A path that cannot be written stops the update before the file is touched.
    test_peer::write_file(home.settings(), "{}");
    // This time the file reads well and the change itself cannot be written; the file must keep
    // its very bytes.
    r = soubory::config::update([](Config& c) { c.libraries.push_back({"x", "x", "/\xfe"}); });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "Nastavení synchronizace nejde uložit: path contains invalid UTF-8 characters");
    EXPECT_EQ(test_peer::read_file(home.settings()), "{}");
}
