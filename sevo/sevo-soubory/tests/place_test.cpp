#include "test_peer/rows.hpp"
#include "core_base/env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "soubory/config.hpp"
#include "soubory/place.hpp"
#include "soubory/sign_in.hpp"
#include "soubory/status.hpp"
#include "test_peer/support.hpp"

namespace {

namespace fs = std::filesystem;

// The four variables the folder is chosen by: all cleared, then the given
// ones set; everything is put back at the end.
struct Env {
    test_peer::EnvGuard guard;
    explicit Env(std::initializer_list<std::pair<const char*, const char*>> vars) {
        for (const char* n : {"APPDATA", "XDG_CONFIG_HOME", "HOME", "USERPROFILE"})
            guard.unset(n);
        for (auto [n, v] : vars)
            guard.set(n, v);
    }
};

void set_zone(const char* tz) {
    core_base::env::set("TZ", tz);
    ::tzset();
}

TEST(Place, ConfigFolderByTheFirstVariableSetAndCreated) {
    test_peer::TempDir tmp("sevo-place");
    const fs::path base = tmp.path();
    {
        Env env({{"HOME", base.c_str()}});
        EXPECT_EQ(soubory::place::dir(), base / ".config" / "sevo");
        EXPECT_TRUE(fs::is_directory(base / ".config" / "sevo"));
    }
    {
        Env env({{"HOME", "/nowhere"}, {"XDG_CONFIG_HOME", (base / "x").c_str()}});
        EXPECT_EQ(soubory::place::dir(), base / "x" / "sevo");
    }
    {
        Env env({{"HOME", "/nowhere"},
                 {"XDG_CONFIG_HOME", "/nowhere"},
                 {"APPDATA", (base / "a").c_str()}});
        EXPECT_EQ(soubory::place::dir(), base / "a" / "sevo");
    }
    {
        // None set: the system's temporary folder, here one of the test's own.
        Env env({{"TMPDIR", base.c_str()}});
        EXPECT_EQ(soubory::place::dir(), fs::temp_directory_path() / "sevo");
        EXPECT_EQ(fs::temp_directory_path(), base);
    }
    {
        // An empty or relative value is passed over: a "sevo" folder beside
        // where the program was started keeps its rights and gets no files.
        const fs::path started = base / "started";
        fs::create_directories(started / "sevo");
        fs::permissions(started / "sevo", fs::perms(0755));
        const fs::path was = fs::current_path();
        fs::current_path(started);
        for (const char* value : {"", "sevo-cfg", "./x"}) {
            SCOPED_TRACE(value);
            Env env({{"HOME", (base / "h").c_str()}, {"XDG_CONFIG_HOME", value}, {"APPDATA", ""}});
            EXPECT_EQ(soubory::place::dir(), base / "h" / ".config" / "sevo");
        }
        fs::current_path(was);
        EXPECT_EQ(fs::status(started / "sevo").permissions() & fs::perms::all, fs::perms(0755));
        EXPECT_FALSE(fs::exists(started / "sevo-cfg"));
    }
    {
        Env env({{"HOME", "/Users/a"}});
        EXPECT_EQ(soubory::place::default_root(), fs::path("/Users/a/sevo"));
        EXPECT_FALSE(fs::exists("/Users/a/sevo"));
        Env env2({{"HOME", "/Users/a"}, {"USERPROFILE", "/p"}});
        EXPECT_EQ(soubory::place::default_root(), fs::path("/p/sevo"));
    }
}

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

// Every file the client writes in the agent's folder, under the usual umask
// and over a folder and files that an earlier version left readable to all:
// the folder and each file end up the owner's alone, and nothing else is
// left beside them.
TEST(Place, TheFolderAndEveryFileWrittenInItAreTheOwnersAlone) {
    test_peer::TempDir tmp("sevo-private");
    Env env({{"HOME", tmp.path().c_str()}});
    const mode_t umask_was = ::umask(022);
    const fs::path folder = tmp.path() / ".config" / "sevo";
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0755);
    // The same server as will be remembered: written anew only to close it.
    for (auto [name, text] : {std::pair{"server.txt", "https://s\n"},
                              {"soubory.lock", ""},
                              {"soubory-agent.lock", ""}}) {
        test_peer::write_file(folder / name, text);
        ::chmod((folder / name).c_str(), 0644);
    }
    struct Writer {
        const char* file;
        std::function<void()> write;
    };
    const std::vector<Writer> writers = {
        {"server.txt", [] { soubory::sign_in::remember_server("https://s"); }},
        {"soubory.json",
         [] { (void)soubory::config::update([](auto& c) { c.add("me", "Moje soubory"); }); }},
        {"soubory.lock", [] {}}, // taken by the update above
        {"soubory-agent.lock", [] { (void)soubory::status::Instance::running(); }},
    };
    std::vector<std::string> names;
    for (const auto& w : writers) {
        TEST_ROW(writers, w);
        w.write();
        names.push_back(w.file);
        EXPECT_EQ(mode_of(folder / w.file), 0600u) << w.file;
    }
    ::umask(umask_was);
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(soubory::sign_in::remembered_server(), "https://s");
    EXPECT_EQ(soubory::config::Config::load().libraries.size(), 1u);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(test_peer::names_in(folder), names) << "a temporary file was left";
}

// The folder is closed once a process, but a folder made again in its place
// (here by another program, readable to all) is closed again.
TEST(Place, AFolderMadeAgainIsClosedAgain) {
    test_peer::TempDir tmp("sevo-private");
    Env env({{"HOME", tmp.path().c_str()}});
    const fs::path folder = tmp.path() / ".config" / "sevo";
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(soubory::place::dir(), folder);
    EXPECT_EQ(mode_of(folder), 0700u);
    fs::remove(folder);
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(soubory::place::dir(), folder);
    EXPECT_EQ(mode_of(folder), 0700u);
    fs::remove(folder);
    EXPECT_EQ(soubory::place::dir(), folder);
    EXPECT_TRUE(fs::is_directory(folder)) << "a folder gone is made again";
}

TEST(Place, ClockTextInTheOffsetOfItsMoment) {
    set_zone("UTC");
    struct Case {
        std::int64_t secs;
        const char* text;
    } cases[] = {{0, "0:00"},    {3300, "0:55"},           {45000, "12:30"},         {59, "0:00"},
                 {-60, "23:59"}, {253402300800LL, "0:00"}, {-377705116801LL, "0:00"}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(soubory::place::clock(c.secs), c.text) << c.secs;
    }
    set_zone("CET-1");
    EXPECT_EQ(soubory::place::clock(82800), "0:00");
    EXPECT_EQ(soubory::place::clock(253402300800LL), "1:00");
    // Whatever the season today, a summer moment reads in summer time and
    // a winter one in winter time: 8:00 UTC on 14 July and on 14 January.
    set_zone("Europe/Prague");
    EXPECT_EQ(soubory::place::clock(1815552000), "10:00");
    EXPECT_EQ(soubory::place::clock(1799913600), "9:00");
    set_zone("UTC");
}

TEST(Words, OneSentencePerKind) {
    set_zone("UTC");
    using K = soubory::sign_in::SignInError::Kind;
    using E = soubory::sign_in::SignInError;
    struct Case {
        E error;
        const char* sentence;
    } cases[] = {
        {E::of(K::Unreachable), "Server neodpovídá."},
        {E::of(K::UntrustedCertificate), "Certifikát serveru není důvěryhodný."},
        {E::of(K::NotOffered), "Tento server přihlášení nenabízí."},
        {E::of(K::Refused), "Jméno nebo heslo nesedí."},
        {E::of(K::TooManyAttempts), "Z tohoto místa je příliš mnoho pokusů."},
        {E::of(K::Locked), "Účet je zamčený."},
        {E{K::Locked, 1893488400, {}}, "Účet je zamčený do 9:00."},
        {E::of(K::ProviderFailed), "Přihlášení u poskytovatele se nepovedlo."},
        {E::of(K::TimedOut), "Přihlášení nedoběhlo včas. Zkuste to znovu."},
        {E::of(K::Cancelled), ""},
        {E::of(K::BrowserFailed), "Prohlížeč se nepodařilo otevřít."},
        {E::other("no token"), "Přihlášení se nepovedlo."},
        {E::other(""), "Přihlášení se nepovedlo."},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(soubory::sign_in::words(c.error), c.sentence);
    }
}

} // namespace
