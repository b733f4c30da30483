/*
 * Tests client start-up from end to end: retention, the filter, the journal, the console and a
 * second start. Installation is process-wide, so each test launches a child scenario and then
 * judges it from outside by its exit code, its day files and its captured output. Scenarios return
 * 0 on success and a code from 10 up for the step that went wrong. Most tests also set or unset
 * the variables that would otherwise leak in from the machine, such as the host name and the
 * filter.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <re2/re2.h>

#include "child.hpp"
#include "core_telemetry/client.hpp"
#include "core_telemetry/facade.hpp"
#include "core_telemetry/log.hpp"
#include "support.hpp"

namespace client = core_telemetry::client;
using core_telemetry::StartError;
using core_telemetry::log::Level;

namespace {

// The level "info" applies when SEVO_LOG is unset, and 14 is the number of days to keep, which
// reappears as keep_days in the retention event.
client::Options options(const std::filesystem::path& dir) {
    return {"sevo", dir, "info", 14};
}

// Every line of every day file in the folder's "logs", times replaced by "T".
std::vector<std::string> journal_lines(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    // Only the time at the start of a line varies between runs; with it replaced, whole lines can
    // be compared.
    static const re2::RE2 time(R"re(^\{"time":"[^"]*")re");
    for (const auto& d : core_telemetry::journal::days(dir / "logs", "sevo"))
        for (auto l : support::lines_of(support::read_file(d.path))) {
            re2::RE2::Replace(&l, time, R"({"time":"T")");
            out.push_back(l);
        }
    return out;
}

std::filesystem::path today_file(const std::filesystem::path& dir) {
    auto today = core_telemetry::journal::utc_date(std::chrono::system_clock::now());
    return dir / "logs" / core_telemetry::journal::file_name("sevo", today);
}

int exit_code(int status) {
    // A child killed by a signal gives -1, which matches no expected code, so a crash cannot pass
    // as a result.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The text ends after the comma that follows the instance, so callers append the message and what
// comes after it.
std::string head(const char* instance, const char* level = "info") {
    return std::string(R"({"time":"T","level":")") + level + R"(","product":"sevo","instance":")" +
           instance + R"(",)";
}

} // namespace

CHILD_SCENARIO(start_and_log) {
    // The result must live until the scenario returns: its destructor flushes the journal, and the
    // process then ends through _Exit, which runs no static destructors.
    auto t = client::init(options(dir));
    if (!t)
        return 10;
    SEVO_INFO("core_x", "info event", {{"n", 1}});
    SEVO_DEBUG("core_x", "debug event");
    // Saves the number of the very next line, which the test expects in log.line. Nothing, not
    // even a comment, may be put between this line and the facade call.
    support::write_file(dir / "line", std::to_string(__LINE__ + 1));
    SEVO_LOG(Level::Warn, "core_mail::imap", "from the facade");
    // Below the info level, so the expected lines do not contain it.
    SEVO_LOG(Level::Debug, "core_mail::imap", "dropped");
    return 0;
}

TEST(ClientInit, StartsSweepsLogsAndEchoesWhenNotATerminal) {
    support::TempDir tmp;
    std::filesystem::create_directories(tmp.path() / "logs");
    // All three days lie far beyond the 14 kept, so the sweep removes them and reports gone as 3.
    // Their "old" lines must not show up in the journal afterwards.
    for (const char* old : {"sevo-2020-01-01.log", "sevo-2020-01-02.log", "sevo-2020-01-03.log"})
        support::write_file(tmp.path() / "logs" / old, "old\n");
    // With COMPUTERNAME unset the instance comes from HOSTNAME, and with SEVO_LOG unset the level
    // comes from the options.
    auto run = support::run_child("start_and_log", tmp.path(),
                                  {{"HOSTNAME=box"}, {"COMPUTERNAME", "SEVO_LOG"}});
    ASSERT_EQ(exit_code(run.status), 0) << run.err;
    auto lines = journal_lines(tmp.path());
    // The order matters: the retention event is logged during the start, ahead of the scenario's
    // own events. The facade record has the target "log" and carries its own target, module path,
    // file and line as fields.
    std::vector<std::string> expected = {
        head("box") + R"("message":"journal retention","target":"core_telemetry::client",)"
                      R"("fields":{"gone":3,"keep_days":14}})",
        head("box") + R"("message":"info event","target":"core_x","fields":{"n":1}})",
        head("box", "warn") +
            R"("message":"from the facade","target":"log","fields":{"log.target":"core_mail::imap",)"
            R"("log.module_path":"core_mail::imap","log.file":")" +
            std::string(__FILE__) + R"(","log.line":)" + support::read_file(tmp.path() / "line") +
            "}}",
    };
    EXPECT_EQ(lines, expected);
    // Standard output is a file here: it receives the journal's own lines.
    std::vector<std::string> echoed;
    static const re2::RE2 time(R"re(^\{"time":"[^"]*")re");
    for (auto l : support::lines_of(run.out)) {
        re2::RE2::Replace(&l, time, R"({"time":"T")");
        echoed.push_back(l);
    }
    EXPECT_EQ(echoed, expected);
}

CHILD_SCENARIO(start_where_no_folder_can_be) {
    // A plain file takes the place of the data folder, so the "logs" folder cannot be created
    // beneath it.
    support::write_file(dir / "data", "x");
    auto t = client::init(options(dir / "data"));
    if (t)
        return 10;
    if (t.error().kind != StartError::Kind::Journal || t.error().folder != dir / "data" / "logs")
        return 11;
    // Logging after a failed start must be harmless and silent; the test checks that both outputs
    // are empty.
    SEVO_WARN("core_x", "not heard");
    return 0;
}

// A data folder that cannot be written (here a file, which stops root too)
// fails the start: nothing is installed and nothing is said anywhere.
TEST(ClientInit, AJournalWithoutAFolderFailsTheStart) {
    support::TempDir tmp;
    auto run = support::run_child("start_where_no_folder_can_be", tmp.path(), {{"HOSTNAME=box"}, {"SEVO_LOG"}});
    ASSERT_EQ(exit_code(run.status), 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
}

CHILD_SCENARIO(start_with_env_filter) {
    auto t = client::init(options(dir));
    // Adding the kind to 10 lets the test tell from the exit code which error stopped the start.
    if (!t)
        return 10 + static_cast<int>(t.error().kind);
    // Under "warn,,core_x=debug" the error passes by the general level, the debug event passes
    // because core_x also covers core_x::inner, and the info event from core_y is dropped.
    SEVO_ERROR("core_y", "error event");
    SEVO_DEBUG("core_x::inner", "debug event");
    SEVO_INFO("core_y", "info event");
    return 0;
}

// The rows cover three readings of the variable. An empty value counts as set and means no
// directives, so it replaces the "info" default and records nothing. An empty part between commas
// is skipped. An unknown level such as "loud" fails the start with the filter error.
TEST(ClientInit, FilterComesFromTheEnvironmentStrictly) {
    struct Case {
        const char* filter;
        int code;
        std::vector<std::string> messages;
    } cases[] = {
        {"SEVO_LOG=", 0, {}},
        {"SEVO_LOG=warn,,core_x=debug", 0, {"error event", "debug event"}},
        {"SEVO_LOG=info,core_x=loud", 10 + int(StartError::Kind::Filter), {}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        support::TempDir tmp;
        auto run = support::run_child("start_with_env_filter", tmp.path(),
                                      {{c.filter, "COMPUTERNAME=", "HOSTNAME=box"}, {}});
        EXPECT_EQ(exit_code(run.status), c.code) << c.filter << run.err;
        // Started with no directive: nothing is recorded, but today's file exists.
        if (c.code == 0) {
            EXPECT_TRUE(std::filesystem::exists(today_file(tmp.path()))) << c.filter;
        }
        auto lines = journal_lines(tmp.path());
        // This has to stop the test on a mismatch, because the loop below uses the same index for
        // both lists.
        ASSERT_EQ(lines.size(), c.messages.size()) << c.filter;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NE(lines[i].find(R"("message":")" + c.messages[i] + "\""), std::string::npos);
            // An empty COMPUTERNAME still wins over HOSTNAME.
            EXPECT_NE(lines[i].find(R"("instance":"",)"), std::string::npos);
        }
        // Standard output is a file: the journal echoes its lines there.
        EXPECT_EQ(support::lines_of(run.out).size(), c.messages.size()) << c.filter;
    }
}

CHILD_SCENARIO(start_twice) {
    // Separate folders show which start recorded an event. The journal starts before the
    // installation is tried, so the second call gets as far as the install error.
    auto first = client::init(options(dir / "first"));
    if (!first)
        return 10;
    auto second = client::init(options(dir / "second"));
    if (second || second.error().kind != StartError::Kind::Install)
        return 11;
    SEVO_INFO("core_x", "after the second start");
    return 0;
}

TEST(ClientInit, SecondStartFailsAndTheFirstKeepsWorking) {
    support::TempDir tmp;
    auto run =
        support::run_child("start_twice", tmp.path(), {{}, {"COMPUTERNAME", "HOSTNAME", "SEVO_LOG"}});
    ASSERT_EQ(exit_code(run.status), 0) << run.err;
    auto lines = journal_lines(tmp.path() / "first");
    // No old day files exist here, and the test expects no retention event, only the scenario's
    // own line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], head("") + R"("message":"after the second start","target":"core_x"})");
    EXPECT_TRUE(journal_lines(tmp.path() / "second").empty());
}

CHILD_SCENARIO(console_lines) {
    auto t = client::init(options(dir));
    if (!t)
        return 10;
    // The password field is there to be masked: its value must not reach the terminal.
    SEVO_INFO("core_x", "hello", {{"n", 7}, {"password", "hunter2"}});
    return 0;
}

TEST(ClientInit, TerminalGetsConsoleLinesColouredUnlessNoColor) {
    for (bool no_colour : {false, true}) {
        support::TempDir tmp;
        // NO_COLOR is removed from the inherited environment for both rounds. Entries in set are
        // added after that removal, so the value pushed below still reaches the child.
        support::ChildEnv env{{"HOSTNAME=box"}, {"SEVO_LOG", "NO_COLOR"}};
        if (no_colour)
            env.set.push_back("NO_COLOR=1");
        auto run = support::run_child("console_lines", tmp.path(), env, true);
        ASSERT_EQ(exit_code(run.status), 0) << run.out;
        // On a terminal the journal must not echo its JSON lines as well.
        EXPECT_EQ(run.out.find("{\"time\""), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("hunter2"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("\x1b["), no_colour ? std::string::npos : run.out.find("\x1b["));
        if (no_colour) {
            // Fixes the whole plain layout: time in milliseconds, level padded to five places,
            // target, message, then the fields with the password masked.
            EXPECT_TRUE(re2::RE2::PartialMatch(
                run.out, R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z  INFO core_x: )"
                         R"(hello n=7 password=\[redacted\])"))
                << run.out;
        } else {
            // Only the level is wrapped in the green colour code, padding included.
            EXPECT_NE(run.out.find("\x1b[32m INFO\x1b[0m"), std::string::npos) << run.out;
        }
        // The console does not replace the journal; the day file still receives the event.
        EXPECT_EQ(journal_lines(tmp.path()).size(), 1u);
    }
}

namespace {

// Each call keeps its span entered until the deeper calls return, so the event at depth 0 is
// logged inside all of them. Because entered is declared after span, it is destroyed first and the
// span is left before it goes away.
void nest_console_spans(int depth) {
    if (depth == 0) {
        SEVO_INFO("core_x", "deep");
        return;
    }
    auto span = SEVO_SPAN("core_x", "level");
    auto entered = span.enter();
    nest_console_spans(depth - 1);
}

} // namespace

CHILD_SCENARIO(console_deep_spans) {
    auto t = client::init(options(dir));
    if (!t)
        return 10;
    // Entered before the recursion, so it must come first in the line and show its field, ahead of
    // 70 spans without fields.
    auto outer = SEVO_SPAN("core_x", "outer", {{"trace_id", "t0"}});
    auto in_outer = outer.enter();
    nest_console_spans(70);
    return 0;
}

// However deep the spans nest, the console line names them all, outermost first.
TEST(ClientInit, ConsoleLineNamesEveryEnclosingSpan) {
    support::TempDir tmp;
    auto run = support::run_child("console_deep_spans", tmp.path(),
                                  {{"HOSTNAME=box", "NO_COLOR=1"}, {"SEVO_LOG"}}, true);
    ASSERT_EQ(exit_code(run.status), 0) << run.out;
    // Spans are joined by colons with no spaces, and fields stand in braces after the name.
    std::string spans = "outer{trace_id=t0}:";
    for (int i = 0; i < 70; ++i)
        spans += "level:";
    EXPECT_NE(run.out.find(" INFO " + spans + " core_x: deep"), std::string::npos) << run.out;
}

// Logging sites keep the filter's decision; a reload, or a span that narrows
// the filter, must still change what they record.
CHILD_SCENARIO(kept_decisions) {
    auto t = client::init(options(dir));
    if (!t)
        return 10;
    auto reload = [&](const char* text) {
        // The Telemetry holds the filter weakly, so it is locked for the call. The texts passed
        // here must parse, since the result is taken without a check.
        t->filter.lock()->reload(core_telemetry::filter::Filter::parse(text).value());
    };
    // Each lambda holds exactly one logging site, which all its calls share. Writing the macro out
    // at every call would create new sites, and no kept decision would ever be used again.
    auto debug_site = [](int n) { SEVO_DEBUG("core_x", "debug", {{"n", n}}); };
    auto info_site = [](int n) { SEVO_INFO("core_x", "info", {{"n", n}}); };
    // The first round makes each site's decision and the second relies on the kept one.
    for (int n : {1, 2}) {
        debug_site(n); // dropped, and kept as dropped
        info_site(n);  // recorded, and kept as recorded
    }
    // Both sites must change or confirm their decision now: debug was dropped before and has to be
    // recorded, while info stays recorded through the debug level of core_x.
    reload("warn,core_x=debug");
    debug_site(3);
    info_site(3);
    // Debug is now allowed only inside a span named sync, so the call with 4, made outside one, is
    // dropped.
    reload("warn,[sync]=debug");
    debug_site(4);
    {
        // The span itself is at warn, which the general part of the filter lets through.
        auto span = SEVO_SPAN_AT(Level::Warn, "core_y", "sync");
        auto entered = span.enter();
        debug_site(5); // inside a span that lets debug through
    }
    // The span has been left, so the debug decision made inside it must no longer apply, and info
    // falls under the general warn level.
    debug_site(6);
    info_site(6);
    return 0;
}

TEST(ClientInit, KeptSiteDecisionsFollowReloadsAndSpans) {
    support::TempDir tmp;
    auto run = support::run_child("kept_decisions", tmp.path(),
                                  {{"HOSTNAME=box"}, {"COMPUTERNAME", "SEVO_LOG"}});
    ASSERT_EQ(exit_code(run.status), 0) << run.err;
    std::vector<std::string> messages;
    for (const auto& l : journal_lines(tmp.path())) {
        auto at = l.find(R"("message":")");
        auto n = l.find(R"("n":)");
        // Lines without an n field, such as a retention event, are passed over.
        if (at != std::string::npos && n != std::string::npos)
            messages.push_back(l.substr(at + 11, l.find('"', at + 11) - at - 11) + " " +
                               l.substr(n + 4, 1));
    }
    // Missing are debug 1 and 2 under the first filter, debug 4 outside the span, and both events
    // numbered 6 after it.
    EXPECT_EQ(messages,
              (std::vector<std::string>{"info 1", "info 2", "debug 3", "info 3", "debug 5"}));
}
