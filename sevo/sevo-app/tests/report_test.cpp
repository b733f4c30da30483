// The problem report's body: secrets scrubbed at any depth, the journal's
// recent lines read from the two newest day files, capped, and the body as
// a JSON reader of its own sees it.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <chrono>
#include <thread>

#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "core_telemetry/journal.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "sevo_app/hlaseni/report.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "test_peer/support.hpp"
#include "main_window_harness.hpp"
#include "sevo_app/start.hpp"

namespace hlaseni = sevo_app::hlaseni;

namespace {

// Google Test's ASSERT macros return without a value, so a helper that returns one has to use
// EXPECT. Text that doesn't parse is recorded as a failure, and the caller goes on with a default
// value.
jsonkit::Value json(std::string_view text) {
    auto v = jsonkit::parse(text);
    EXPECT_TRUE(v) << text;
    return v ? std::move(v).value() : jsonkit::Value();
}

// The last line gets its line break too, so the day file built from it ends in a complete line.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

} // namespace

TEST(ReportScrub, MasksTextsAtAnyDepthAndLeavesKeysNumbersAndOrder) {
    // The input pairs secrets with near misses. A secret inside a string goes wherever it is
    // nested, while a key that looks like one stays, and so do true and 42 under "token" and
    // "password", since they are not strings. Comparing the written text also pins the order of
    // the members.
    auto in = json(R"({"z":1,"outer":{"list":[{"deep":"token=abc ok"}, "bearer xyz"]},)"
                   R"("token=key":"plain","token":true,"password":42,"a":null})");
    EXPECT_EQ(jsonkit::to_string(hlaseni::scrub_value(std::move(in))),
              R"({"z":1,"outer":{"list":[{"deep":"token=[redacted] ok"},"bearer [redacted]"]},)"
              R"("token=key":"plain","token":true,"password":42,"a":null})");
}

TEST(ReportJournal, TailKeepsTheNewestLinesWithinTheCap) {
    const std::vector<std::string> lines = {"aaaa", "bb", "c"};
    // Each line costs its length plus one for a line break, though the result ends without one.
    // The three lines cost 5 + 3 + 2 = 10, so a cap of 10 takes all of them and 9 drops "aaaa".
    // "bb" and "c" need 5, and "c" alone needs 2, so a cap of 1 leaves nothing.
    struct Case {
        std::size_t cap;
        std::string out;
    } cases[] = {{100, "aaaa\nbb\nc"}, {10, "aaaa\nbb\nc"}, {9, "bb\nc"}, {5, "bb\nc"}, {4, "c"}, {2, "c"}, {1, ""}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(hlaseni::tail_join(lines, c.cap), c.out) << c.cap;
    }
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
    // The entry's own time lies after the cut-off, so nothing but the day in the file's name can
    // keep it out: two newer day files stand beside it.
    dir.file("sevo-2026-12-16.log", line("2026-12-19T16:30:00", R"("message":"oldest day")") + "\n");
    // Just the first of these six lines may come through, which makes the cut-off inclusive. The
    // others are a millisecond too early, lack a time, have one cut short to the date, carry text
    // after the closing brace, or are not JSON.
    dir.file("sevo-2026-12-17.log",
             joined({line("2026-12-19T16:00:00.000Z", R"("message":"on the second")"),
                     line("2026-12-19T15:59:59.999Z", R"("message":"a second early")"),
                     R"({"message":"no time"})", line("2026-12-19", R"("message":"short")"),
                     line("2026-12-19T16:01:00Z", R"("message":"trailing")") + " x",
                     "not json"}));
    // Covers the line endings: a CRLF, which must not end up in the entry, and a last line with an
    // unclosed string and no line break, as if the writer were caught halfway. That last line is
    // dropped without losing the two before it.
    dir.file("sevo-2026-12-18.log",
             line("2026-12-19T16:02:00Z", R"("target":"sevo_app::call::peer","token":"t1")") +
                 "\r\n" +
                 line("2026-12-19T16:03:00Z",
                      R"("target":"sevo_app::recall","fields":{"url":"/x?token=abc"})") +
                 "\n" + line("2026-12-19T16:04:00Z", R"("message":"partly)"));
    // Another program's log with a later date. If it counted as one of the two newest days, it
    // would push out the file of the 17th and "on the second" would be missing below.
    dir.file("other-2026-12-19.log", line("2026-12-19T16:05:00Z", R"("message":"other app")"));
    auto j = hlaseni::gather(dir.path(), "sevo", since);
    EXPECT_EQ(j.events, (std::vector<std::string>{
                            R"({"time":"2026-12-19T16:00:00.000Z","message":"on the second"})",
                            R"({"time":"2026-12-19T16:02:00Z","target":"sevo_app::call::peer",)"
                            R"("token":"[redacted]"})",
                            R"({"time":"2026-12-19T16:03:00Z","target":"sevo_app::recall",)"
                            R"("fields":{"url":"/x?token=[redacted]"}})"}));
    // The calls are a subset of the events, already masked. "sevo_app::recall" stays out, so a
    // target that merely contains "call" is not enough.
    EXPECT_EQ(j.calls, (std::vector<std::string>{j.events.at(1)}));
    // A folder that doesn't exist gives an empty journal, not an error.
    EXPECT_TRUE(hlaseni::gather(dir.path() / "missing", "sevo", since).events.empty());
}

TEST(ReportBody, TheJournalWriterFillsItAndAJsonReaderFindsNoSecret) {
    test_peer::TempDir dir("report");
    // One moment serves both the entries' times and compose, so a slow run can't move an entry
    // across the edge of the window.
    const auto now = std::chrono::system_clock::now();
    const auto folder = dir.path() / "logs";
    {
        auto started = core_telemetry::journal::start(folder, "sevo", false);
        ASSERT_TRUE(started);
        // The names refer into the started pair itself, so moving the sink out further down leaves
        // no second sender behind in it.
        auto& [sink, thread] = *started;
        const auto time = core_base::time::rfc3339_millis(now);
        const auto old = core_base::time::rfc3339_millis(now - std::chrono::minutes(11));
        sink.write(R"({"time":")" + old + R"(","message":"before the window"})");
        sink.write(R"({"time":")" + time +
                   R"(","message":"sign-in","target":"sevo_app::net",)"
                   R"("fields":{"authorization":"Bearer tajny","note":"token=tajny"}})");
        sink.write(R"({"time":")" + time +
                   R"(","message":"joined","target":"sevo_app::call","fields":{"n":2}})");
        sink.flush();
        { auto last = std::move(sink); } // the last sender gone, the writer ends
        // This returns once the writer has ended, so compose reads finished files. With a sender
        // still alive it would wait for good.
        thread.join();
    }
    // The text comes with blanks around it, which the body must not keep. The picture is four
    // bytes: one full Base64 group of three and a single byte left over, hence the "==" the script
    // expects.
    auto body = hlaseni::compose({"  U mě to padá, token=tajny\n", "http://127.0.0.1:1", "space 7",
                                  folder, now, std::string("\x89PNG", 4)});
    ASSERT_TRUE(body);
    auto file = dir.file("body.json", jsonkit::to_string(*body));
    // Python keeps an object's members in the order read, so list(b) checks the order of the keys
    // as well as their names. The last check searches the raw file, which would also catch a
    // secret in a member that no other line looks at.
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
        "assert 'tajny' not in open(sys.argv[1]).read()\n";
    auto check = dir.file("check.py", script);
    // A failed assert ends Python with a non-zero status, which is all this side sees; the details
    // go to the error output.
    EXPECT_EQ(std::system(("/usr/bin/python3 " + check.string() + " " + file.string()).c_str()), 0);
    // A text of nothing but white space counts as empty and yields no body.
    EXPECT_FALSE(hlaseni::compose({" \n\t", "s", "", folder, now, std::nullopt}));
}

// The dialog in the signed-in window: Ctrl+Shift+F keeps the window's
// picture, opens with the attach choice off and keeps it once ticked, and
// "Odeslat" reaches the server.
TEST(ReportDialog, OpensWithTheChoiceOffAndSendsTheTypedReport) {
    main_window_harness::SignedIn in("[]");
    test_peer::TempDir data("report");
    // Has to come before the data folder is first asked for, so that the entry written below and
    // the report's search for it meet in the temporary folder.
    in.env.set("LOCALAPPDATA", data.path().string());
    {
        auto started = core_telemetry::journal::start(sevo_app::data_folder() / "logs", "sevo", false);
        ASSERT_TRUE(started);
        auto& [sink, thread] = *started;
        sink.write(R"({"time":")" + core_base::time::rfc3339_millis(std::chrono::system_clock::now()) +
                   R"(","message":"upload","fields":{"url":"/f?token=tajny"}})");
        { auto last = std::move(sink); }
        thread.join();
    }
    auto& w = *in.main;
    w.window().set_inspecting(true);
    auto open = [&] {
        w.keystrokes("ctrl-shift-f");
        in.t.run_until_parked();
        // The form doesn't open on the key press alone: it waits on the clock, which stands still
        // here until it is moved.
        in.t.advance_clock(std::chrono::milliseconds(200));
        (void)in.learn("report-shot", data.path() / "report.png");
    };
    // The first run applies what the click set off, the draw shows the new state, and the second
    // run finishes whatever drawing has queued.
    auto settle = [&] {
        in.t.run_until_parked();
        w.draw();
        in.t.run_until_parked();
    };
    open();
    ASSERT_TRUE(in.s().nav.overlay && in.s().nav.overlay->kind == sevo_app::ui::OverlayKind::Report);
    // The picture is taken whatever the choice says. The screenshot field holds its bytes and
    // report_screenshot only whether to attach it, so cancelling can drop one and keep the other.
    ASSERT_TRUE(in.s().report.screenshot);
    EXPECT_EQ(in.s().report.screenshot->substr(0, 4), "\x89PNG");
    EXPECT_FALSE(in.s().report.report_screenshot);
    EXPECT_TRUE(w.find("report-shot-box"));
    // Nothing typed: "Odeslat" stays disabled and the dialog open.
    EXPECT_TRUE(w.click("report-send"));
    settle();
    EXPECT_TRUE(in.s().nav.overlay);
    // Ticked, then cancelled: the picture is gone, the choice kept for the
    // next opening.
    EXPECT_TRUE(w.click("report-shot"));
    settle();
    EXPECT_TRUE(in.s().report.report_screenshot);
    EXPECT_TRUE(w.click("report-cancel"));
    settle();
    EXPECT_FALSE(in.s().nav.overlay);
    EXPECT_FALSE(in.s().report.screenshot);
    open();
    EXPECT_TRUE(in.s().report.report_screenshot) << "the choice lasts";
    // No click on the field comes first, so this also shows that the opened dialog takes typing
    // straight away.
    w.type_text("  Nejde odeslat, token=tajny ");
    settle();
    EXPECT_TRUE(w.click("report-send"));
    auto sent = in.wait_for("/api/reports", "POST");
    // Exactly one, which also proves that the click on the disabled button sent nothing earlier.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(in.s().nav.overlay);
    EXPECT_FALSE(in.s().report.screenshot);
    auto body = json(sent[0].body);
    const auto* o = body.as_object();
    ASSERT_TRUE(o);
    std::vector<std::string> keys;
    for (const auto& [k, v] : *o)
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"text", "version", "commit", "os", "server",
                                              "screen", "log", "call_log", "screenshot"}));
    EXPECT_EQ(*o->find("text")->as_string(), "Nejde odeslat, token=[redacted]");
    EXPECT_EQ(*o->find("os")->as_string(), "linux");
    EXPECT_EQ(*o->find("server")->as_string(), in.server.base_url());
    EXPECT_NE(o->find("log")->as_string()->find("/f?token=[redacted]"), std::string::npos);
    const auto* shot = o->find("screenshot")->as_string();
    ASSERT_TRUE(shot);
    auto png = core_base::text::base64_decode(*shot);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->substr(0, 4), "\x89PNG");
    // The rest of the body holds the ticket nowhere (the picture's Base64
    // may hold any three letters; the ticket's letters are not hexadecimal,
    // so the build's commit holds it nowhere either).
    auto rest = *o;
    rest.erase("screenshot");
    EXPECT_EQ(jsonkit::to_string(rest).find("tajny"), std::string::npos);
}

// Without a picture the row is grey and inert; the report then carries none.
TEST(ReportDialog, WithoutAPictureTheRowIsGreyAndInertAndTheReportCarriesNone) {
    using sevo_app::ui::FieldId;
    // With the choice already on, a missing picture must still neither be attached nor hold the
    // report back.
    for (bool attach : {false, true}) {
        main_window_harness::Offline o;
        o.me();
        // The dialog is put up directly, not with the keystroke, so no picture is ever taken.
        o.edit([&](sevo_app::ui::Sevo& s, auto& cx) {
            s.report.report_screenshot = attach;
            s.nav.overlay = sevo_app::ui::Overlay{sevo_app::ui::OverlayKind::Report};
            s.set_field(FieldId::ReportText, "Nejde to", cx.app);
        });
        o.draw();
        ASSERT_FALSE(o.s().report.screenshot);
        bool grey = false;
        // The label is searched for among what was really painted, its text lying in the layout if
        // there is one and in the single line otherwise. If it isn't drawn at all, grey stays
        // false and the check fails too.
        for (auto& p : o.w->window().scene().primitives)
            if (auto* t = std::get_if<gui::TextPrim>(&p.kind))
                if ((t->layout ? t->layout->text : t->line->text) == "Přiložit snímek obrazovky")
                    grey = t->color == sevo_app::ui::style::c(0x616061);
        EXPECT_TRUE(grey) << attach;
        o.click("report-shot");
        EXPECT_EQ(o.s().report.report_screenshot, attach) << "a click changes nothing";
        // Throws away the requests queued so far, so the count below covers just what the send
        // click causes.
        o.drain();
        ASSERT_TRUE(o.click("report-send"));
        const auto sent = o.drain();
        ASSERT_EQ(o.count<sevo_app::net::Request::SendReport>(sent), 1u);
        for (const auto& r : sent) {
            if (const auto* report = r.as<sevo_app::net::Request::SendReport>()) {
                // The key is still there with a null value, so the body has the same members with
                // or without a picture.
                EXPECT_TRUE(report->report.find("screenshot")->is_null());
            }
        }
    }
}

// Asked for over an open dialog, the form waits until the window has drawn
// itself without that dialog, so that the picture shows what lay under it.
TEST(ReportDialog, WaitsForTheWindowWithoutTheClosedDialog) {
    using sevo_app::ui::Overlay;
    using sevo_app::ui::OverlayKind;
    main_window_harness::SignedIn in("[]");
    auto& w = *in.main;
    (void)in.entity().update(in.t.app(), [](sevo_app::ui::Sevo& s, auto& cx) {
        s.nav.overlay = Overlay{OverlayKind::Keys};
        cx.notify();
    });
    in.t.run_until_parked();
    // Paints the open dialog first, so that the window's last drawing really has it in view when
    // the keys are pressed.
    w.draw();
    w.keystrokes("ctrl-shift-f");
    in.t.run_until_parked();
    // The key press closes the old dialog at once, but neither the picture nor the form exists
    // until the clock moves.
    EXPECT_FALSE(in.s().nav.overlay);
    EXPECT_FALSE(in.s().report.screenshot);
    // The description of the screen is taken at the key press and so still names the dialog that
    // the picture will no longer show.
    EXPECT_NE(in.s().view_state.report_screen.find(", dialog keys"), std::string::npos)
        << in.s().view_state.report_screen;
    in.t.advance_clock(std::chrono::milliseconds(200));
    ASSERT_TRUE(in.s().nav.overlay);
    EXPECT_EQ(in.s().nav.overlay->kind, OverlayKind::Report);
    EXPECT_TRUE(in.s().report.screenshot);
}
