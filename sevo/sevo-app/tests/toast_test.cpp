// Notices: their preview, title and in-view test, the toast windows (gate,
// privacy, stacking, timer, quick reply, clicks) and the desktop service in
// their place when one is on the bus.
#include "main_window_harness.hpp"

#include "sevo_app/ui/toast/toast.hpp"

#include <gui/window.hpp>

namespace {

using namespace main_window_harness;
namespace toast = sevo_app::ui::toast;
using sevo_app::ui::PaneKind;

// Each case pairs a message body with its expected preview: markup is taken off, the first line
// with anything left on it is kept and trimmed, and more than 140 characters are cut to 140 with
// an ellipsis added. The "what" text names the failing case.
TEST(Toasts, PreviewIsTheFirstLineOfPlainText) {
    const std::string long140(140, 'a');
    std::string czech140;
    // In UTF-8 this letter takes two bytes, so the string is 140 characters but 280 bytes. A limit
    // counted in bytes would cut it at 70 letters and fail the last case.
    for (int i = 0; i < 140; ++i)
        czech140 += "ž";
    const struct {
        const char* what;
        std::string body, want;
    } cases[] = {
        {"marks go", "  *tučně* a _kurzíva_ \nsecond", "tučně a kurzíva"},
        {"blank lines first", "\n \r\n\tahoj\r\nsvěte", "ahoj"},
        {"the line's spans as they read", ":smile: > x", "smile > x"},
        {"a quote line keeps its mark", "> citace", "> citace"},
        {"a list line keeps its mark", "- a\n- b", "- a"},
        {"inside a code block", "```\nint x;\n```", "int x;"},
        {"fence with a language", "```cpp\n\ntext", "text"},
        {"only blanks", " \n\n  ", ""},
        {"140 whole", long140, long140},
        {"141 cut", long140 + "b", long140 + "…"},
        {"characters, not bytes", czech140 + "ž", czech140 + "…"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toast::preview_text(c.body), c.want) << c.what;
}

TEST(Toasts, TitleAndInViewFollowWhatIsLoaded) {
    Offline o;
    o.edit([](Sevo& s, auto&) {
        auto titled = [](std::int64_t thread, std::int64_t space, const char* space_name,
                         const char* title) {
            net::Row r = main_window_harness::row(thread, space);
            r.space_name = space_name;
            r.title = title;
            return r;
        };
        // Thread 70 has two rows. The title expected below, "Obecné, Nasazení", is the first
        // row's, so the order of the inbox matters here.
        s.loaded.inbox = {titled(70, 7, "Obecné", "Nasazení"), titled(90, 9, "Petr", "ahoj"),
                          titled(70, 8, "jiný", "řádek")};
        // Space 8's chat is thread 80, which has no inbox row. Its title can therefore come only
        // from the space's name, which is unknown until the account's data arrives.
        s.composing.chat_threads[8] = 80;
    });
    // Signed out: no space is known to be direct, nor named.
    EXPECT_EQ(toast::conversation_title(o.s(), 90), "Petr, ahoj");
    EXPECT_EQ(toast::conversation_title(o.s(), 80), "");
    net::Me me = sample_me();
    me.domains[0].spaces[1].name = "Novinky";
    o.reply(net::Reply::Me{me});
    // After sign-in thread 90 drops its row title and reads just "Petr", as its space is now known
    // to be direct. Thread 80 gains its space's name, and 99, which nothing loaded mentions, stays
    // empty.
    const struct {
        std::int64_t thread;
        const char* want;
    } titles[] = {{70, "Obecné, Nasazení"}, {90, "Petr"}, {80, "Novinky"}, {99, ""}};
    for (const auto& c : titles)
        EXPECT_EQ(toast::conversation_title(o.s(), c.thread), c.want) << c.thread;
    // A message of a thread the window has not met names no place, even
    // where the event says which space it lies in.
    net::live::Message unknown{99, 501, {5, "Petr"}, {}, "ahoj", 1700};
    unknown.notify = net::NotifyMode::Interrupt;
    // Space 8 is already called "Novinky" here, so a title looked up from the event's space would
    // show as a subtitle that is not empty.
    unknown.space = 8;
    o.edit([](Sevo& s, auto&) { s.window_sync.window_active = false; });
    o.reply(net::Reply::Live{unknown});
    ASSERT_EQ(o.s().toasts.open.size(), 1u);
    // The window hands out its root without its type, and the static cast checks nothing: the type
    // named here must be the one the window was opened with.
    auto root = std::static_pointer_cast<gui::Entity<toast::Toast>>(
        o.t.app().window(o.s().toasts.open[0])->root_holder());
    EXPECT_EQ(root->read(o.t.app()).subtitle, "");

    o.edit([](Sevo& s, auto&) {
        // Sets up three different ways for a thread to be in view: 70 is the open thread, 80 is
        // the chat thread of the space in the pane, and 85 belongs to a message of that space's
        // loaded chat. 86 is none of these.
        s.nav.thread = conversation(70, 7);
        s.nav.pane = {PaneKind::Space, 8};
        s.nav.space_conversation = Sevo::SpaceConversation{8, std::nullopt, net::Chat{}};
        net::Msg with_replies;
        with_replies.thread = 85;
        s.nav.space_conversation->chat->messages = {with_replies};
        s.window_sync.window_active = false;
    });
    EXPECT_FALSE(toast::is_in_view(o.s(), 70)) << "an inactive window shows nothing";
    o.edit([](Sevo& s, auto&) { s.window_sync.window_active = true; });
    for (std::int64_t thread : {70, 80, 85})
        EXPECT_TRUE(toast::is_in_view(o.s(), thread)) << thread;
    EXPECT_FALSE(toast::is_in_view(o.s(), 86));
    // A chat open on another space than the pane's does not count.
    o.edit([](Sevo& s, auto&) { s.nav.space_conversation->space = 7; });
    // The message with thread 85 is still loaded. Only the mismatch between the conversation's
    // space, 7, and the pane's, 8, takes it out of view.
    EXPECT_FALSE(toast::is_in_view(o.s(), 85));
}

// The main window beside its toasts, each in a headless window of its own.
struct Toasted : Offline {
    Toasted() { t.app().set_asset_source(&sevo_app::assets::Icons::source); }
    // Calls the notifying function directly, without a live event. The checks inside it, such as
    // the one for a running call, still apply.
    void raise(toast::ToastNote note) {
        edit([&](Sevo& s, auto&) { toast::notify_user(s, std::move(note)); });
    }
    // The values go by position: kind (0 for a message, 1 for a meeting in the tests below), the
    // id to open, name, subtitle, body, urgent, and whether a reply is offered.
    static toast::ToastNote message(std::int64_t thread, std::string body = "ahoj") {
        return {0, thread, "Petr Dvořák", "Obecné, Nasazení", std::move(body), false, true};
    }
    // This is a reference to the window's own list, which changes as toasts come and go. Copy an
    // id or the whole list before a step that raises or closes one.
    const std::vector<gui::WindowId>& listed() { return s().toasts.open; }
    bool open(gui::WindowId id) { return t.app().window(id) != nullptr; }
    // Ids in the list whose window still exists, oldest first. The list alone is not proof that a
    // toast is on screen.
    std::vector<gui::WindowId> shown() {
        std::vector<gui::WindowId> out;
        for (auto id : listed())
            if (open(id))
                out.push_back(id);
        return out;
    }
    // Inspecting is turned on before the first draw, so that elements can be found by their ids in
    // the frame the caller gets.
    gui::TestWindow window(gui::WindowId id) {
        gui::TestWindow tw(t, id);
        tw.window().set_inspecting(true);
        tw.draw();
        return tw;
    }
    float top(gui::WindowId id) { return t.app().window(id)->bounds().origin.y; }
    // The id must belong to an open window, since the result of the lookup is used unchecked. The
    // reference is into the live toast, so read it again after a step.
    const toast::Toast& toast(gui::WindowId id) {
        auto root = std::static_pointer_cast<gui::Entity<toast::Toast>>(
            t.app().window(id)->root_holder());
        return root->read(t.app());
    }
    // Takes everything out of the request queue and keeps the messages. Other kinds of request are
    // lost, and a second call sees only what was queued in between.
    std::vector<net::Request::SendMessage> sent() {
        std::vector<net::Request::SendMessage> out;
        for (auto& r : drain())
            if (const auto* m = r.as<net::Request::SendMessage>())
                out.push_back(*m);
        return out;
    }
};

TEST(Toasts, GateAndPrivacy) {
    Toasted o;
    // The running call is set up through both fields, and both are cleared again further down to
    // end it.
    o.edit([](Sevo& s, auto&) {
        s.calling.call.emplace();
        s.calling.call_presence = 3;
    });
    // Signed out, a call does not hold the notice back.
    o.raise(Toasted::message(70));
    EXPECT_EQ(o.shown().size(), 1u);
    net::Me me = sample_me();
    // Both settings arrive in one reply but are tested in turn: first that the call holds a notice
    // back, then, with the call over, that the text is hidden.
    me.settings.in_calls = false;
    me.settings.preview = false;
    o.reply(net::Reply::Me{me});
    o.raise(Toasted::message(71));
    EXPECT_EQ(o.shown().size(), 1u) << "in a call, without notices in calls";
    o.edit([](Sevo& s, auto&) {
        s.calling.call.reset();
        s.calling.call_presence.reset();
    });
    o.raise(Toasted::message(72, "tajné"));
    // The clock does not move in this test, so no toast times out and the count goes from 1 to 3.
    // Index 0 is the toast from before sign-in, 1 the message and 2 this meeting.
    o.raise({1, 5, "Eva", "Pozvánka na schůzku", "Porada", false, false});
    ASSERT_EQ(o.shown().size(), 3u);
    EXPECT_EQ(o.toast(o.shown()[1]).body, "Nová zpráva");
    EXPECT_EQ(o.toast(o.shown()[1]).subtitle, "Obecné, Nasazení");
    EXPECT_EQ(o.toast(o.shown()[2]).body, "Nová pozvánka");
    EXPECT_EQ(o.toast(o.shown()[2]).name, "Eva");
}

// Toasts stack upwards from the bottom, three at most; a new one takes the
// lowest place no toast on screen holds, so one standing alone after the
// others went stands at the bottom.
TEST(Toasts, StackUpwardsAtMostThreeFromTheLowestFreePlace) {
    Toasted o;
    const gui::Bounds display = o.t.app().primary_display_bounds();
    const float bottom = display.origin.y + display.size.height;
    o.raise(Toasted::message(70));
    const gui::WindowId first = o.listed().front();
    // The toast is 364 wide and 132 high. Its right edge is 380 - 364 = 16 from the display's edge
    // and its lower edge 206 - 132 = 74 above the bottom. The next places are 142 higher each, the
    // height plus a gap of 10: 206, 348, 490.
    EXPECT_EQ(o.t.app().window(first)->bounds(),
              gui::bounds(display.origin.x + display.size.width - 380, bottom - 206, 364, 132));
    // Closed by its timer, the first leaves the bottom to the next one.
    o.t.advance_clock(8s);
    o.t.run_until_parked();
    EXPECT_FALSE(o.open(first));
    o.raise(Toasted::message(71));
    EXPECT_EQ(o.top(o.listed().back()), bottom - 206) << "a toast alone stands at the bottom";
    const gui::WindowId second = o.listed().back();
    o.raise(Toasted::message(72));
    EXPECT_EQ(o.top(o.listed().back()), bottom - 348);
    // Two toasts are open, at 206 and 348, so this one gets 490 and nothing on screen has to go.
    o.raise(Toasted::message(73));
    EXPECT_EQ(o.top(o.listed().back()), bottom - 490) << "the closed first made way";
    EXPECT_TRUE(o.open(second));
    EXPECT_EQ(o.shown().size(), 3u);
    // A fourth on screen: the oldest goes, and the new one takes its place.
    o.raise(Toasted::message(74));
    EXPECT_EQ(o.listed().size(), 3u);
    // The list is already back to three before this. The closing of the oldest toast's window is
    // checked only after the pending work has run.
    o.t.run_until_parked();
    EXPECT_FALSE(o.open(second)) << "the oldest open one made way";
    // The second toast held the bottom place, so the newest now stands lowest. The order of the
    // list is not the order on screen.
    EXPECT_EQ(o.top(o.listed().back()), bottom - 206);
    EXPECT_EQ(o.shown().size(), 3u);
}

// The timer is a check repeated every 8 s. A toast the user has typed into passes it, and a reply
// that was sent makes it close at the following check.
TEST(Toasts, ATouchedToastStaysUntilItsReplyGoes) {
    Toasted o;
    o.raise(Toasted::message(70));
    o.raise(Toasted::message(71));
    const gui::WindowId untouched = o.listed()[0], touched = o.listed()[1];
    auto tw = o.window(touched);
    ASSERT_TRUE(tw.click("ToastReply"));
    tw.type_text("a");
    o.t.run_until_parked();
    EXPECT_TRUE(o.toast(touched).engaged);
    // Both toasts were raised at the same clock time, so this one step brings the first check of
    // each.
    o.t.advance_clock(8s);
    o.t.run_until_parked();
    EXPECT_FALSE(o.open(untouched));
    // Two more checks, at 16 s and 24 s, which shows that staying open once does not stop the
    // timer.
    o.t.advance_clock(16s);
    o.t.run_until_parked();
    ASSERT_TRUE(o.open(touched)) << "looked at every 8 s, it stays";

    // Blanks are taken out of the field and nothing goes; the toast stays.
    o.drain();
    tw.keystrokes("ctrl-a backspace");
    tw.type_text("   ");
    tw.keystrokes("enter");
    o.t.run_until_parked();
    EXPECT_TRUE(o.sent().empty());
    EXPECT_EQ(o.toast(touched).reply->read(o.t.app()).text, "");
    ASSERT_TRUE(o.open(touched));

    // The reply row follows the body, 8 below it.
    tw.draw();
    // The gap is the reply row's top less the body's lower edge. The tolerance lets 5 to 11 pass,
    // so small changes in the layout do not fail the test.
    EXPECT_NEAR(tw.bounds("ToastReply").origin.y - (tw.bounds("toast-body").origin.y +
                                                   tw.bounds("toast-body").size.height),
                8, 3)
        << "the reply row keeps off the body";

    tw.keystrokes("ctrl-a backspace");
    tw.type_text("  hned tam budu ");
    tw.keystrokes("enter");
    o.t.run_until_parked();
    const auto sent = o.sent();
    ASSERT_EQ(sent.size(), 1u);
    // The reply goes to the thread of the toast it was typed in, 71, not to that of the older
    // toast, with the blanks around the text taken off.
    EXPECT_EQ(sent[0].thread, 71);
    EXPECT_EQ(sent[0].body, "hned tam budu");
    EXPECT_TRUE(o.open(touched)) << "a sent reply lets the toast go at its next check";
    // This reaches the check at 32 s, the first one after the reply went.
    o.t.advance_clock(8s);
    o.t.run_until_parked();
    EXPECT_FALSE(o.open(touched)) << "a sent reply closes the toast at the next check";
}

TEST(Toasts, ClicksOpenTheNoticeOrOnlyClose) {
    Toasted o;
    o.raise(Toasted::message(70));
    o.raise({1, 5, "Eva", "", "Porada", false, true});
    o.raise(Toasted::message(72));
    // A copy on purpose: the indices below must keep meaning the same toasts while the list
    // changes.
    const auto ids = o.listed();
    o.drain();

    auto closing = o.window(ids[0]);
    ASSERT_TRUE(closing.click("toast-close"));
    o.t.run_until_parked();
    EXPECT_FALSE(o.open(ids[0]));
    EXPECT_EQ(o.count<R::LoadThread>(o.drain()), 0u) << "the close button opens nothing";

    // A meeting's reply field sends nothing and keeps its text.
    auto meeting = o.window(ids[1]);
    ASSERT_TRUE(meeting.click("ToastReply"));
    meeting.type_text("ok");
    meeting.keystrokes("enter");
    o.t.run_until_parked();
    EXPECT_TRUE(o.sent().empty());
    EXPECT_EQ(o.toast(ids[1]).reply->read(o.t.app()).text, "ok");
    // The field was clicked and typed into just before. That holds off the timer, but not a click
    // on the body, which still opens the notice and closes the toast.
    ASSERT_TRUE(meeting.click("toast-body"));
    o.t.run_until_parked();
    EXPECT_FALSE(o.open(ids[1]));
    EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Calendar);
    EXPECT_EQ(o.count<R::LoadMeetings>(o.drain()), 1u);

    auto message = o.window(ids[2]);
    ASSERT_TRUE(message.click("toast-body"));
    o.t.run_until_parked();
    EXPECT_FALSE(o.open(ids[2]));
    // Kept in a variable because draining empties the queue, and both the count and the loop need
    // the same requests.
    const auto after = o.drain();
    ASSERT_EQ(o.count<R::LoadThread>(after), 1u);
    for (const auto& r : after) {
        if (const auto* load = r.as<R::LoadThread>()) {
            EXPECT_EQ(load->thread, 72);
        }
    }
}

TEST(Toasts, UrgentLooksAndAnEmptySubtitle) {
    Toasted o;
    // Five lines of text, urgent, no subtitle and no reply. The ordinary toast raised next has one
    // line, a subtitle and a reply, and serves as the measure for this one.
    o.raise({0, 70, "Petr", "", "pět\nřádků\ntextu\nv\ntoastu", true, false});
    o.raise(Toasted::message(71));
    auto urgent = o.window(o.listed()[0]);
    auto plain = o.window(o.listed()[1]);
    const auto urgent_image = urgent.render();
    const auto plain_image = plain.render();
    // The border's top left pixel.
    EXPECT_EQ(urgent_image.at(0, 0) & 0xFFFFFF, 0xA44B35u);
    // The mask drops the top byte, so just the three colour bytes are compared.
    EXPECT_EQ(plain_image.at(0, 0) & 0xFFFFFF, 0xE6E6E4u);
    EXPECT_FALSE(urgent.find("ToastReply")) << "no reply row without a reply";
    // Two lines of the five, and no subtitle line above them.
    const auto text = urgent.bounds("toast-text");
    const auto one_line = plain.bounds("toast-text");
    // The line height is taken from the other toast's single line, so the test does not depend on
    // the font's size.
    EXPECT_NEAR(text.size.height, 2 * one_line.size.height, 1);
    // The ordinary toast's text starts lower because its subtitle has a line above it. An empty
    // subtitle must take no room.
    EXPECT_GT(one_line.origin.y, text.origin.y);
}

// The session bus's notification service takes the notices while it is
// there, with the buttons it can show; when it goes, toasts take over.
TEST(Toasts, TheNotificationServiceWhileThereElseAToast) {
    if (!std::getenv("SEVO_IN_KEYRING"))
        GTEST_SKIP() << "needs the private session bus of scripts/with-keyring";
    // The centre starts with the first service and stays for the whole
    // test, through the services that follow and after the last has gone.
    std::optional<sevo_app::macos::HeldNotifications> held;
    // Declared after the centre's holder, so it is destroyed first and the centre outlives the
    // window that uses it.
    Toasted o;
    const struct {
        const char* capabilities;
        std::vector<std::string> actions;
    } services[] = {
        {"actions inline-reply body", {"default", "Otevřít", "inline-reply", "Odpovědět"}},
        {"actions body", {"default", "Otevřít"}},
        {"body", {}},
    };
    for (const auto& service : services) {
        SCOPED_TRACE(service.capabilities);
        // Lives for one pass of the loop, so each service is gone before the next one with other
        // capabilities starts.
        notify_testing::MockDaemon daemon(service.capabilities);
        ASSERT_TRUE(daemon.up());
        if (!held)
            held.emplace();
        auto* centre = sevo_app::macos::notification_center();
        ASSERT_NE(centre, nullptr);
        // The centre notices a new service only as events are handled. Without this wait the
        // notice could be raised too early and become a toast.
        ASSERT_TRUE(o.t.run_until([&] { return centre->has_service(); }));
        o.raise(Toasted::message(70, "Ahoj *Jano*"));
        // Flushed before the daemon's calls are read, so that the notice just raised is among
        // them.
        centre->flush();
        const auto calls = daemon.notify_calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].summary, "Petr Dvořák");
        EXPECT_EQ(calls[0].body, "Obecné, Nasazení\nAhoj *Jano*");
        // Actions come in pairs of key and label. Without "inline-reply" the reply pair is left
        // out, and without "actions" the list is empty.
        EXPECT_EQ(calls[0].actions, service.actions);
        EXPECT_TRUE(o.shown().empty());
    }
    auto* centre = sevo_app::macos::notification_center();
    ASSERT_NE(centre, nullptr);
    // The last daemon ended with the loop. Its going must be noticed before the next notice is
    // raised, or that notice would still be meant for the service.
    ASSERT_TRUE(o.t.run_until([&] { return !centre->has_service(); }));
    o.raise(Toasted::message(70));
    EXPECT_EQ(o.shown().size(), 1u);
}


TEST(Toasts, AMeetingOpensOnItsNextOccurrence) {
    const std::int64_t now = 1'800'000'000;
    // The clock has to give the same moment as the constant above, as the cases are written as
    // offsets from it.
    ZoneAndClock clock("UTC", [] { return std::int64_t(1'800'000'000); });
    auto at = [](std::int64_t meeting, std::int64_t start, std::int64_t end) {
        net::Occurrence o;
        o.meeting = meeting;
        o.start = start;
        o.end = end;
        return o;
    };
    // Of the meeting's occurrences that have not ended, the one starting earliest is shown; if all
    // have ended, the earliest of those. In the first case the one from now - 7200 ended at now -
    // 3600, so now + 3600 is chosen.
    const struct {
        const char* what;
        std::vector<net::Occurrence> meetings;
        std::optional<std::int64_t> shown;
    } cases[] = {
        {"the upcoming one, though the past one started earlier",
         {at(5, now - 7200, now - 3600), at(5, now + 3600, now + 7200)}, now + 3600},
        {"of two upcoming the earlier", {at(5, now + 9000, now + 9600), at(5, now + 3600, now + 4000)},
         now + 3600},
        {"of two past the earlier", {at(5, now - 3600, now - 3000), at(5, now - 9000, now - 8000)},
         now - 9000},
        {"one that runs now has not ended", {at(5, now - 600, now + 600), at(5, now + 60, now + 600)},
         now - 600},
        {"other meetings do not count", {at(6, now + 60, now + 600)}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh window for each case, so the request counted at the end can only come from this
        // one opening.
        Offline o;
        o.edit([&](Sevo& s, auto& cx) {
            s.loaded.meetings = c.meetings;
            // Zero marks the time as untouched. When no occurrence matches, the expected value
            // falls back to the same zero, which shows that the calendar was not moved.
            s.local.calendar_time = 0;
            s.local.calendar_view = sevo_app::ui::CalendarView::WorkWeek;
            s.open_meeting(5, cx);
        });
        EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Calendar) << c.what;
        EXPECT_EQ(o.s().local.calendar_view, sevo_app::ui::CalendarView::WorkWeek)
            << c.what << ": the view the user chose stays";
        EXPECT_EQ(o.s().local.calendar_time, c.shown.value_or(0)) << c.what;
        // The meetings are asked for once in each case, whether or not a loaded occurrence was
        // found.
        EXPECT_EQ(o.count<R::LoadMeetings>(o.drain()), 1u) << c.what;
    }
}

} // namespace
