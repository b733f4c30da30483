// The calls pane headless: each row's line of what the call was, its boxes
// and its actions by kind; the filter chips and a late reply for the other
// filter; the right-click menu; and the history as the team server lists it.
#include "sevo_app/ui/calls/calls.hpp"

#include "main_window_harness.hpp"

#include "sevo_app/net/worker.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

namespace {

using namespace main_window_harness;
using sevo_app::ui::PaneKind;
namespace calls = sevo_app::ui::calls;

// The tests tell people apart by these ids; one case pairs Eva's id with Petr's name to show that
// the id decides.
constexpr std::int64_t kPetr = 5, kEva = 6;

// Builds one history row. Fields that a test does not pass are derived or fixed, so the expected
// texts and ids below can be worked out from the arguments.
net::CallRecord record(std::int64_t id, std::int64_t space, const char* kind,
                       const char* direction, const char* outcome, bool direct,
                       sevo_core::who::Who by, std::int64_t seconds = 75) {
    net::CallRecord r;
    r.id = id;
    // Record 3 gets thread 30, the number the chat test looks for in LoadThread.
    r.thread = id * 10;
    r.space = space;
    // The chat's name follows from direct alone, not from the caller: a direct record by Eva still
    // carries the name Petr. The cases in space 10 rely on this, as there the caller is compared
    // with the chat's name.
    r.space_name = direct ? "Petr" : "Obecné";
    r.kind = kind;
    r.direction = direction;
    r.outcome = outcome;
    r.direct = direct;
    r.by = std::move(by);
    // The same start for every record; the row test sets its clock 300 seconds later to get "před
    // 5 minutami".
    r.started_at = 1766131200;
    r.seconds = seconds;
    return r;
}

const sevo_core::who::Who petr{kPetr, "Petr"}, eva{kEva, "Eva"}, jana{4, "Jana Nováková"};

// The sample record with space 9 as a direct chat with Petr and space 10 as
// one whose peer is not given.
struct CallsPane : Offline {
    // The account record goes in before the pane opens, so that rows can look up their space. The
    // drain throws away the requests queued by this set-up, so each test sees just what its own
    // steps ask for.
    CallsPane() {
        net::Me m = sample_me();
        // Giving the peer here makes the caller comparison in space 9 go by id.
        m.domains[0].spaces[2].with = petr;
        m.domains[0].spaces[2].name = "Petr";
        reply(net::Reply::Me{m});
        edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Calls, 0}; });
        drain();
        draw();
    }
    // Answers with the filter now in force, so the pane accepts the list. A reply for another
    // filter has to be built by hand, as the filter test does.
    void show(std::vector<net::CallRecord> list) {
        reply(net::Reply::Calls{std::move(list), s().loaded.calls_filter});
        draw();
    }
    bool shown(std::string_view id) { return w->find(id).has_value(); }
    // Hovers the row, which shows its actions, and clicks one of them.
    std::vector<net::Request> act(std::int64_t row, const std::string& button) {
        // The pointer must be over the row and a frame drawn before the click, or the row's button
        // is not there to hit.
        w->mouse_move(w->bounds("call-record-" + std::to_string(row)).center());
        draw();
        // A missed click is reported but does not stop the test; the caller then gets an empty
        // list, which its own size check catches.
        EXPECT_TRUE(click(button + "-" + std::to_string(row))) << button;
        return drain();
    }
};

TEST(CallsPane, EachRowSaysWhatTheCallWasAndNamesTheCallerOnlyWhereItTells) {
    // Must live until the last draw of the test, as the rows' ages are worked out from this clock.
    ZoneAndClock at("UTC", [] { return std::int64_t(1766131200 + 300); });
    CallsPane p;
    struct Case {
        net::CallRecord r;
        const char* line;
    };
    const Case cases[] = {
        {record(1, 9, "audio", "in", "missed", true, petr), "Příchozí, zmeškaný"},
        {record(2, 9, "audio", "in", "answered", true, eva), "Příchozí, Eva"},
        {record(3, 9, "video", "out", "unanswered", true, jana), "Odchozí, nepřijatý"},
        {record(4, 7, "meeting", "out", "answered", false, jana), "Schůzka, Jana Nováková"},
        {record(5, 7, "video", "in", "declined", false, petr), "Příchozí, odmítnutý, Petr"},
        // Without the chat's peer on the space record, the caller is the
        // peer when named as the chat is.
        {record(6, 10, "audio", "in", "answered", true, petr), "Příchozí"},
        {record(7, 10, "audio", "in", "answered", true, eva), "Příchozí, Eva"},
        // The chat's peer is told by id, not by a name that matches.
        {record(8, 9, "audio", "in", "answered", true, {kEva, "Petr"}), "Příchozí, Petr"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // Asks for the line directly, with no row drawn; the state is passed along because the
        // chat's peer comes from the space record, not from the call.
        EXPECT_EQ(calls::describe_call(p.s(), c.r), c.line) << c.r.id;
    }

    // Zero seconds leaves the length out of the row, while 3720 is 3600 + 120 and reads "1 h 2
    // min".
    p.show({record(1, 9, "audio", "in", "missed", true, petr, 0),
            record(4, 7, "meeting", "out", "answered", false, jana, 3720)});
    // The row's texts are joined with no separator: chat name, line, length if there is one, age.
    EXPECT_EQ(p.w->text("call-record-1"), "PetrPříchozí, zmeškanýpřed 5 minutami");
    EXPECT_EQ(p.w->text("call-record-4"), "ObecnéSchůzka, Jana Nováková1 h 2 minpřed 5 minutami");
    EXPECT_FALSE(p.shown("call-back-4")) << "only a one-to-one call calls back";
    EXPECT_FALSE(p.w->text("calls-body").starts_with("Žádné hovory"));
}

TEST(CallsPane, TheFilterAsksAgainAndAReplyForTheOtherFilterIsDropped) {
    CallsPane p;
    // No records yet, before the server answers and after an empty answer.
    EXPECT_NE(p.w->text("calls-body").find("Žádné hovory"), std::string::npos);
    p.show({});
    EXPECT_NE(p.w->text("calls-body").find("Žádné hovory"), std::string::npos);
    EXPECT_TRUE(p.click("calls-filter-1"));
    auto asked = p.drain();
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_TRUE(asked[0].as<R::LoadCalls>());
    EXPECT_EQ(asked[0].as<R::LoadCalls>()->filter, "missed");
    // The filter changes with the click, before any answer; later replies are compared with it.
    EXPECT_EQ(p.s().loaded.calls_filter, "missed");

    EXPECT_TRUE(p.click("calls-filter-0"));
    asked = p.drain();
    ASSERT_EQ(asked.size(), 1u);
    // The first chip stands for all calls and is sent as no filter, not as an empty string.
    EXPECT_EQ(asked[0].as<R::LoadCalls>()->filter, std::nullopt);
    // Built by hand with "missed" while the state holds no filter, so the two differ and the list
    // is not taken over.
    p.reply(net::Reply::Calls{{record(1, 9, "audio", "in", "missed", true, petr)}, "missed"});
    p.draw();
    EXPECT_FALSE(p.shown("call-record-1")) << "the late reply for missed calls";
    p.show({record(2, 9, "audio", "in", "answered", true, petr)});
    EXPECT_TRUE(p.shown("call-record-2"));
}

TEST(CallsPane, CallingBackAndOpeningTheChat) {
    CallsPane p;
    p.show({record(1, 9, "audio", "in", "missed", true, petr),
            record(2, 9, "meeting", "out", "answered", true, jana),
            record(3, 7, "video", "in", "answered", false, petr)});
    struct Back {
        std::int64_t row;
        const char* type;
    };
    // An audio call is returned as audio, a meeting as video. Row 2 was started by Jana, yet the
    // call goes to space 9: the record's space counts, not its caller.
    for (const Back& b : {Back{1, "audio"}, Back{2, "video"}}) {
        auto q = p.act(b.row, "call-back");
        ASSERT_EQ(q.size(), 1u) << b.row;
        ASSERT_TRUE(q[0].as<R::StartCall>());
        EXPECT_EQ(q[0].as<R::StartCall>()->space, 9);
        EXPECT_EQ(q[0].as<R::StartCall>()->kind, b.type);
    }

    // Another space shown: its thread list goes, the call's space and thread
    // are asked for and the old mark is forgotten.
    p.edit([](Sevo& s, auto&) {
        // Something to lose: without an entry and a mark set beforehand, the checks that both are
        // gone would pass by themselves.
        s.loaded.space_threads = {row(70, 7)};
        s.nav.scroll_mark = 2;
    });
    auto q = p.act(3, "call-chat");
    EXPECT_EQ(p.s().nav.pane.kind, PaneKind::Space);
    EXPECT_EQ(p.s().nav.pane.id, 7);
    EXPECT_FALSE(p.s().nav.scroll_mark);
    EXPECT_EQ(p.count<R::LoadSpaceThreads>(q), 1u);
    ASSERT_EQ(p.count<R::LoadThread>(q), 1u);
    for (const auto& r : q) {
        if (auto t = r.as<R::LoadThread>()) {
            // Record 3 has thread 3 * 10.
            EXPECT_EQ(t->thread, 30);
        }
    }
    EXPECT_TRUE(p.s().loaded.space_threads.empty());

    // The space already shown keeps its list (the menu's "Chat", with the
    // space in the pane).
    p.edit([](Sevo& s, auto&) { s.loaded.space_threads = {row(70, 7)}; });
    kit::PopupMenu menu;
    // Index 2 is the record with id 3 in space 7, the space already in the pane after the click
    // above.
    calls::call_menu(p.entity.downgrade(), p.s().loaded.calls_list[2], menu);
    ASSERT_EQ(menu.items.size(), 2u);
    // The handler is called without a drawn menu, so the queued work must run before the state and
    // the requests are read.
    menu.items[1].handler(p.w->window(), p.t.app());
    p.t.run_until_parked();
    EXPECT_EQ(p.s().loaded.space_threads.size(), 1u);
    EXPECT_EQ(p.count<R::LoadThread>(p.drain()), 1u);
}

TEST(CallsPane, TheMenuCallsBackOnlyForAOneToOneCall) {
    CallsPane p;
    // Turns a menu into comparable lines: label, in brackets when disabled, then the icon, then a
    // mark when the entry cannot be selected. The menu is returned too, so that a test can run its
    // handlers.
    auto lines = [&](const net::CallRecord& r) {
        kit::PopupMenu m;
        calls::call_menu(p.entity.downgrade(), r, m);
        std::vector<std::string> out;
        for (const auto& item : m.items)
            out.push_back((item.disabled ? "[" + item.label + "]" : item.label) + " " + item.icon +
                          (item.selectable() ? "" : " (inert)"));
        return std::pair{out, m};
    };
    using L = std::vector<std::string>;
    EXPECT_EQ(lines(record(1, 9, "audio", "in", "missed", true, petr)).first,
              (L{"Zavolat phone", "Chat chat"}));
    // For a group call the entry stays in its place but disabled, so "Chat" keeps index 1 in both
    // menus.
    EXPECT_EQ(lines(record(2, 7, "meeting", "in", "answered", false, petr)).first,
              (L{"[Zavolat] video (inert)", "Chat chat"}));
    auto [_, m] = lines(record(3, 9, "video", "out", "answered", true, jana));
    m.items[0].handler(p.w->window(), p.t.app());
    p.t.run_until_parked();
    auto q = p.drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].as<R::StartCall>()->kind, "video");
}

TEST(CallsServer, TheHistoryListsTheAccountsCallsNewestFirstAndFiltersMissedOnes) {
    test_team::TeamServer server;
    const test_team::Demo d = server.seed_demo();
    const std::int64_t direct = server.add_chat(d.domain, {d.petr});
    // Added before the other call, so it has to come last in the full list.
    const std::int64_t first = server.add_call(direct, d.petr, "audio", "in", "missed", 0);
    const std::int64_t second = server.add_call(d.general, 4, "meeting", "out", "answered", 600);
    // A chat of others: not the account's call.
    const std::int64_t theirs = server.add_chat(d.domain, {d.petr, d.eva}, "Jejich");
    server.add_call(theirs, d.eva, "video", "in", "missed", 0);
    // Account 4 is the one that asks. The call left behind is a missed one, so it would show up in
    // both the full and the filtered list if membership were not looked at.
    server.leave_channel(theirs, 4);

    net::Api api{server.issue_ticket()};
    // Runs one request against the test server and checks that the reply names the filter it was
    // asked with. On failure it returns an empty list, so the size checks stop the test before an
    // element is read.
    auto list = [&](std::optional<std::string> filter) {
        auto o = net::run_request(api, server.base_url(), "jana", R::LoadCalls{filter});
        EXPECT_TRUE(o.reply && o.reply->as<net::Reply::Calls>()) << o.failure;
        auto* calls = o.reply ? o.reply->as<net::Reply::Calls>() : nullptr;
        if (calls) {
            EXPECT_EQ(calls->filter, filter);
        }
        return calls ? calls->calls : std::vector<net::CallRecord>{};
    };
    auto all = list(std::nullopt);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, second);
    EXPECT_FALSE(all[0].direct);
    EXPECT_EQ(all[0].seconds, 600);
    EXPECT_EQ(all[1].id, first);
    EXPECT_TRUE(all[1].direct);
    EXPECT_EQ(all[1].by.id, d.petr);
    EXPECT_EQ(all[1].space, direct);
    EXPECT_EQ(all[1].thread, server.chat_thread(direct));
    // Strictly later, so the order above is by time and not a tie.
    EXPECT_GT(all[0].started_at, all[1].started_at);
    auto missed = list("missed");
    ASSERT_EQ(missed.size(), 1u);
    EXPECT_EQ(missed[0].id, first);
}

} // namespace
