// The problem report's body: secrets scrubbed at any depth, the journal's
// recent lines read from the two newest day files, capped, and the body as
// a JSON reader of its own sees it.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "core_base/time.hpp"
#include "core_telemetry/journal.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "sevo_app/hlaseni/report.hpp"
#include "test_peer/support.hpp"

namespace hlaseni = sevo_app::hlaseni;

namespace {

jsonkit::Value json(std::string_view text) {
    auto v = jsonkit::parse(text);
    EXPECT_TRUE(v) << text;
    return v ? std::move(v).value() : jsonkit::Value();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

} // namespace

TEST(ReportScrub, MasksTextsAtAnyDepthAndLeavesKeysNumbersAndOrder) {
    auto in = json(R"({"z":1,"outer":{"list":[{"deep":"token=abc ok"}, "bearer xyz"]},)"
                   R"("token=key":"plain","token":true,"password":42,"a":null})");
    EXPECT_EQ(jsonkit::to_string(hlaseni::scrub_value(std::move(in))),
              R"({"z":1,"outer":{"list":[{"deep":"token=[redacted] ok"},"bearer [redacted]"]},)"
              R"("token=key":"plain","token":true,"password":42,"a":null})");
}

TEST(ReportJournal, TailKeepsTheNewestLinesWithinTheCap) {
    const std::vector<std::string> lines = {"aaaa", "bb", "c"};
    struct Case {
        std::size_t cap;
        std::string out;
    } cases[] = {{100, "aaaa\nbb\nc"}, {10, "aaaa\nbb\nc"}, {9, "bb\nc"}, {5, "bb\nc"}, {4, "c"}, {2, "c"}, {1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(hlaseni::tail_join(lines, c.cap), c.out) << c.cap;
    EXPECT_EQ(hlaseni::tail_join({}), "");
    // The newest line alone over the cap empties the value, however short the rest.
    const std::vector<std::string> big = {"x", std::string(hlaseni::kLogCap, 'y')};
    EXPECT_EQ(hlaseni::tail_join(big), "");
}

TEST(ReportJournal, ReadsTheTwoNewestDaysFromTheCutOffSecondRedacted) {
    test_peer::TempDir dir("report");
    const std::string since = "2026-12-19T16:00:00";
    auto line = [](std::string time, std::string rest) {
        return R"({"time":")" + time + R"(",)" + rest + "}";
    };
    dir.file("sevo-2026-12-16.log", line("2026-12-19T16:30:00", R"("message":"oldest day")") + "\n");
    dir.file("sevo-2026-12-17.log",
             joined({line("2026-12-19T16:00:00.000Z", R"("message":"on the second")"),
                     line("2026-12-19T15:59:59.999Z", R"("message":"a second early")"),
                     R"({"message":"no time"})", line("2026-12-19", R"("message":"short")"),
                     line("2026-12-19T16:01:00Z", R"("message":"trailing")") + " x",
                     "not json"}));
    dir.file("sevo-2026-12-18.log",
             line("2026-12-19T16:02:00Z", R"("target":"sevo_app::call::peer","token":"t1")") +
                 "\r\n" +
                 line("2026-12-19T16:03:00Z",
                      R"("target":"sevo_app::recall","fields":{"url":"/x?token=abc"})") +
                 "\n" + line("2026-12-19T16:04:00Z", R"("message":"partly)"));
    dir.file("other-2026-12-19.log", line("2026-12-19T16:05:00Z", R"("message":"other app")"));
    auto j = hlaseni::gather(dir.path(), "sevo", since);
    EXPECT_EQ(j.events, (std::vector<std::string>{
                            R"({"time":"2026-12-19T16:00:00.000Z","message":"on the second"})",
                            R"({"time":"2026-12-19T16:02:00Z","target":"sevo_app::call::peer",)"
                            R"("token":"[redacted]"})",
                            R"({"time":"2026-12-19T16:03:00Z","target":"sevo_app::recall",)"
                            R"("fields":{"url":"/x?token=[redacted]"}})"}));
    EXPECT_EQ(j.calls, (std::vector<std::string>{j.events.at(1)}));
    EXPECT_TRUE(hlaseni::gather(dir.path() / "missing", "sevo", since).events.empty());
}

TEST(ReportBody, TheJournalWriterFillsItAndAJsonReaderFindsNoSecret) {
    test_peer::TempDir dir("report");
    const auto now = std::chrono::system_clock::now();
    const auto folder = dir.path() / "logs";
    {
        auto started = core_telemetry::journal::start(folder, "sevo", false);
        ASSERT_TRUE(started);
        auto& [sink, thread] = *started;
        const auto time = core_base::time::rfc3339_millis(now);
        const auto old = core_base::time::rfc3339_millis(now - std::chrono::minutes(11));
        sink.write(R"({"time":")" + old + R"(","message":"before the window"})");
        sink.write(R"({"time":")" + time +
                   R"(","message":"sign-in","target":"sevo_app::net",)"
                   R"("fields":{"authorization":"Bearer abc","note":"token=abc"}})");
        sink.write(R"({"time":")" + time +
                   R"(","message":"joined","target":"sevo_app::call","fields":{"n":2}})");
        sink.flush();
        { auto last = std::move(sink); } // the last sender gone, the writer ends
        thread.join();
    }
    auto body = hlaseni::compose({"  U mě to padá, token=abc\n", "http://127.0.0.1:1", "space 7",
                                  folder, now, std::string("\x89PNG", 4)});
    ASSERT_TRUE(body);
    auto file = dir.file("body.json", jsonkit::to_string(*body));
    const std::string script =
        "import json,sys\n"
        "b=json.load(open(sys.argv[1]))\n"
        "assert list(b)==['text','version','commit','os','server','screen','log','call_log',"
        "'screenshot'], list(b)\n"
        "assert b['os']=='linux' and b['text']=='U mě to padá, token=[redacted]', b\n"
        "assert b['screenshot']=='iVBORw==' and b['screen']=='space 7', b\n"
        "log=[json.loads(l) for l in b['log'].split('\\n')]\n"
        "assert [e['message'] for e in log]==['sign-in','joined'], log\n"
        "assert log[0]['fields']=={'authorization':'[redacted]','note':'token=[redacted]'}\n"
        "assert [json.loads(l)['message'] for l in b['call_log'].split('\\n')]==['joined']\n"
        "assert 'abc' not in open(sys.argv[1]).read()\n";
    auto check = dir.file("check.py", script);
    EXPECT_EQ(std::system(("/usr/bin/python3 " + check.string() + " " + file.string()).c_str()), 0);
    EXPECT_FALSE(hlaseni::compose({" \n\t", "s", "", folder, now, std::nullopt}));
}
