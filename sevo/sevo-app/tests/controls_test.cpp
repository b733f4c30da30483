// The steps of switches, selectors and tabs kept in the main entity, and of
// the buttons of views other parts draw; in the headless harness without
// workers.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"
#include "sevo_app/net/flag.hpp"
#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/ui/drafts/controls.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/state/prefs.hpp"
#include "soubory/place.hpp"

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;

// The preferences as written; the program's folder is made by its sign-in.
std::optional<WindowPrefs> stored(Offline& o) {
    // The preferences are read back through read_prefs under the signed-in identity, not taken
    // from the window's state, so a step that only changed the state in memory would not pass.
    auto p = read_prefs(o.s().session.who);
    EXPECT_TRUE(p) << "no preferences";
    // A missing record has already failed the test above. The defaults only spare the caller's ->
    // from reading an empty optional, so the remaining checks still run.
    return p.value_or(WindowPrefs{});
}

// A test that reads its preferences back constructs one of these before the step that writes them.
// Creating a folder that already exists is no error, so making one for each table row is fine.
struct Folder {
    // made by the sign-in in the program
    Folder() { std::filesystem::create_directories(soubory::place::dir()); }
};

// The same six steps run without and with a loaded user record. The requests must be identical in
// both passes; what differs is whether there is a record to update.
TEST(Switches, SendTheOppositeAndKeepALoadedRecord) {
    for (const bool loaded : {false, true}) {
        Offline o;
        if (loaded)
            o.me();
        o.edit([&](Sevo& s, auto&) {
            // The bool is the state the switch shows at the click, not the wanted one: false here
            // must go out as on. The lambda names the field of the loaded settings that takes the
            // new value.
            controls::settings_switch(s, "sound", false, [](net::Settings& r, bool v) { r.sound = v; });
            controls::receipts_switch(s, true);
            controls::team_switch(s, 30, "may_add", true);
            controls::moderation_switch(s, 7, "replies", false);
            controls::warn_everyone_switch(s, 7, true);
            controls::warn_everyone_switch(s, 7, false);
        });
        // The requests come out in the order they were queued, so q[0] to q[5] match the six calls
        // above one by one. The size is asserted first because the indexing below relies on it.
        const auto q = o.drain();
        ASSERT_EQ(q.size(), 6u);
        EXPECT_EQ(q[0].as<R::SetSwitch>()->key, "sound");
        EXPECT_TRUE(q[0].as<R::SetSwitch>()->on);
        EXPECT_FALSE(q[1].as<R::SetReceipts>()->on);
        EXPECT_EQ(q[2].as<R::SetTeamSettings>()->team, 30);
        // The team switch was shown on (true), so the body carries false. The moderation switch
        // below was shown off and carries true.
        EXPECT_EQ(jsonkit::Value(q[2].as<R::SetTeamSettings>()->settings),
                  net::flag_body("may_add", false));
        EXPECT_EQ(q[3].as<R::SetModeration>()->space, 7);
        EXPECT_EQ(jsonkit::Value(q[3].as<R::SetModeration>()->settings),
                  net::flag_body("replies", true));
        // This switch sends a word under "posting" instead of a flag: shown on it goes back to
        // "anyone", shown off it becomes "warn".
        EXPECT_EQ(*jsonkit::Value(q[4].as<R::SetModeration>()->settings).get("posting"),
                  jsonkit::Value("anyone"));
        EXPECT_EQ(*jsonkit::Value(q[5].as<R::SetModeration>()->settings).get("posting"),
                  jsonkit::Value("warn"));
        // The record changes only once it has loaded.
        EXPECT_EQ(bool(o.s().loaded.me), loaded);
        // Without a record there is nothing to dereference. With one, both fields already hold the
        // new values although no reply has come: sound went from false to true, receipts from true
        // to false.
        if (loaded) {
            EXPECT_TRUE(o.s().loaded.me->settings.sound);
            EXPECT_FALSE(o.s().loaded.me->settings.receipts);
        }
    }
}

// Switching off sends a request only if a period is stored; {on, not stored} just closes the
// editor. Switching on sends nothing at all, even with a stored period, because the dates still
// have to be entered in the editor it opens.
TEST(Switches, OutOfOfficeEndsAStoredPeriodOnly) {
    struct Case {
        bool on, stored;
        std::size_t requests;
    } cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Offline o;
        o.edit([&](Sevo& s, auto&) { controls::ooo_switch(s, c.on, c.stored); });
        const auto q = o.drain();
        ASSERT_EQ(q.size(), c.requests) << c.on << c.stored;
        if (c.requests) {
            // A request without a period is the one that ends the absence; on_ooo_save sends the
            // same request type with a period filled in.
            EXPECT_FALSE(q[0].as<R::SetOutOfOffice>()->period);
        }
        EXPECT_EQ(o.s().view_state.ooo_editor_open, !c.on);
    }
}

TEST(Selectors, ZoomClampsTimeScaleAndWorkDaysAreStored) {
    Offline o;
    Folder folder;
    // Pairs of the chosen zoom and the one kept. The range is 80 to 150 with both ends allowed: 50
    // rises to 80, 125 passes unchanged, and 151 and 200 fall to 150.
    for (auto [chosen, kept] : std::initializer_list<std::pair<std::uint32_t, std::uint32_t>>{
             {50, 80}, {80, 80}, {125, 125}, {151, 150}, {200, 150}}) {
        o.edit([&, chosen = chosen](Sevo& s, auto&) { controls::choose_zoom(s, chosen, o.w->window()); });
        // The clamped value has to reach both the scale in use and the stored preferences;
        // checking one alone would miss the two drifting apart.
        EXPECT_EQ(core_kit::SCALE, kept) << chosen;
        EXPECT_EQ(stored(o)->zoom, kept) << chosen;
    }
    o.edit([&](Sevo& s, auto&) { controls::choose_time_scale(s, 15, o.w->window()); });
    EXPECT_EQ(stored(o)->time_scale, 15u);

    // The week and hours as the page showed them: the defaults before the
    // settings load, the stored ones after.
    o.edit([&](Sevo& s, auto&) { controls::toggle_work_day(s, 31, 480, 1020, 0, o.w->window()); });
    auto q = o.drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].as<R::SetWorkHours>()->days, 30);
    o.me();
    o.edit([&](Sevo& s, auto&) {
        // Bits 0 and 6 are set (65), and flipping bit 6 leaves 1. The start of 420 differs from
        // the 480 used before, so the check below shows that the hours passed in are the ones
        // sent.
        controls::toggle_work_day(s, 0b1000001, 420, 1020, 6, o.w->window());
    });
    q = o.drain();
    ASSERT_EQ(q.size(), 1u);
    const auto* work = q[0].as<R::SetWorkHours>();
    EXPECT_EQ((std::array{work->days, work->from, work->to}), (std::array<std::int64_t, 3>{1, 420, 1020}));
    EXPECT_EQ(o.s().loaded.me->settings.work_days, 1);
    // The last working day stays, sends nothing, and the preferences are
    // written all the same.
    o.edit([&](Sevo& s, auto&) { s.local.time_scale = 60; });
    // Flipping bit 0 of mask 1 would leave no working day, so the step is refused. The time scale
    // was set directly in the state just before, so finding 60 in the stored preferences proves
    // that this call wrote them.
    o.edit([&](Sevo& s, auto&) { controls::toggle_work_day(s, 1, 420, 1020, 0, o.w->window()); });
    EXPECT_TRUE(o.drain().empty());
    EXPECT_EQ(o.s().loaded.me->settings.work_days, 1);
    EXPECT_EQ(stored(o)->time_scale, 60u);
}

TEST(Selectors, CalendarOptionsScrollTheWeekToTheWorkDay) {
    // The bar's second option is the work week, its third the week.
    EXPECT_EQ(controls::calendar_option_view(1), CalendarView::WorkWeek);
    EXPECT_EQ(controls::calendar_option_view(2), CalendarView::Week);
    struct Case {
        const char* name;
        std::size_t option;
        std::optional<std::int64_t> work_from; // none: no settings loaded
        std::uint32_t time_scale;
        CalendarView view;
        // The expected scroll offset, negative when the week is scrolled down. Doubling the time
        // scale from 30 to 60 halves it, from -450 to -225. A start at 0:20 gives 0, and missing
        // settings give the same offset as a start at 480.
        float y;
    } cases[] = {
        {"week, no settings", 2, std::nullopt, 30, CalendarView::Week, -450},
        {"work week from 8:00", 1, 480, 30, CalendarView::WorkWeek, -450},
        {"work week by the hour", 1, 480, 60, CalendarView::WorkWeek, -225},
        {"work from 0:20", 2, 20, 30, CalendarView::Week, 0},
        {"month", 0, 480, 30, CalendarView::Month, -1},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Offline o;
        Folder folder;
        if (c.work_from)
            o.me();
        o.edit([&](Sevo& s, auto&) {
            if (c.work_from)
                s.loaded.me->settings.work_from = *c.work_from;
            s.local.time_scale = c.time_scale;
            // A starting offset that no week row expects. The month row must still have -1
            // afterwards, which shows that choosing the month leaves the week's scroll position
            // alone.
            s.local.calendar_scroll.set_offset({0, -1});
            controls::choose_calendar_view(s, c.option, 0, o.w->window());
        });
        EXPECT_EQ(o.s().local.calendar_view, c.view) << c.name;
        EXPECT_EQ(o.s().local.calendar_scroll.offset().y, c.y) << c.name;
        EXPECT_EQ(stored(o)->calendar, stored_calendar(c.view)) << c.name;
    }
    // "Den" shows the remembered day.
    Offline o;
    o.edit([&](Sevo& s, auto&) {
        s.local.calendar_time = 1700000000;
        controls::choose_calendar_view(s, 3, 1700000000, o.w->window());
    });
    EXPECT_EQ(o.s().local.calendar_view, CalendarView::Day);
    EXPECT_EQ(o.s().local.calendar_time, 1700000000);
}

// The space's members are requested in every row, the people of a domain only once the user record
// is there. If no domain is chosen, or the chosen one (99) is not among the user's, the request
// falls back to domain 1.
TEST(Selectors, MembersPopoverAndTeamSectionAskForTheirLists) {
    struct Case {
        const char* name;
        bool me;
        std::optional<std::int64_t> chosen;
        std::optional<std::int64_t> people_of;
    } cases[] = {
        {"no user record", false, std::nullopt, std::nullopt},
        {"no domain chosen", true, std::nullopt, 1},
        {"a domain of the user", true, 1, 1},
        {"a domain not the user's", true, 99, 1},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Offline o;
        if (c.me)
            o.me();
        o.edit([&](Sevo& s, auto&) {
            s.nav.selected_domain = c.chosen;
            controls::members_popover_opened(s, 7);
        });
        const auto q = o.drain();
        ASSERT_EQ(q.size(), c.people_of ? 2u : 1u) << c.name;
        EXPECT_EQ(q[0].as<R::LoadSpaceMembers>()->space, 7) << c.name;
        if (c.people_of) {
            EXPECT_EQ(q[1].as<R::LoadPeople>()->domain, *c.people_of) << c.name;
        }
    }
    Offline o;
    // Channels needs no list of its own, so the queue stays empty. The single request found
    // further down therefore belongs to Analytics.
    o.edit([&](Sevo& s, auto&) { controls::choose_team_section(s, 30, TeamTab::Channels); });
    EXPECT_TRUE(o.drain().empty());
    o.edit([&](Sevo& s, auto&) { controls::choose_team_section(s, 30, TeamTab::Analytics); });
    const auto q = o.drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].as<R::LoadTeamActivity>()->team, 30);
    EXPECT_EQ(o.s().rail_state.team_tab, TeamTab::Analytics);
}

TEST(OtherViews, ReadAllActivityAskedOnceAndReloaded) {
    for (const bool calls : {false, true}) {
        Offline o;
        o.edit([&](Sevo& s, auto&) {
            s.nav.pane = {calls ? PaneKind::Calls : PaneKind::Activity, 0};
            s.loaded.activity.items.resize(2);
            for (auto& item : s.loaded.activity.items)
                item.unread = true;
            s.loaded.activity_unread = 2;
            s.loaded.activity_filter = "mentions";
        });
        // Throws away whatever is queued so far, so that the counts below cover read_all_activity
        // alone.
        o.drain();
        o.edit([&](Sevo& s, auto&) { controls::read_all_activity(s); });
        const auto q = o.drain();
        ASSERT_EQ(q.size(), calls ? 3u : 2u);
        // No target means everything is marked, not one item. The mark is queued ahead of the
        // reload, and the reload keeps the filter that was set. The calls pane adds a third
        // request for its own list.
        EXPECT_FALSE(q[0].as<R::MarkActivityRead>()->target);
        EXPECT_EQ(q[1].as<R::LoadActivity>()->filter, "mentions");
        if (calls) {
            EXPECT_TRUE(q[2].as<R::LoadCalls>());
        }
        // The counter and the items are cleared in the state at once; no reply has arrived at this
        // point.
        EXPECT_EQ(o.s().loaded.activity_unread, 0u);
        for (const auto& item : o.s().loaded.activity.items)
            EXPECT_FALSE(item.unread);
    }
}

TEST(OtherViews, CallButtonsAndTheOutOfOfficeForm) {
    Offline o;
    o.edit([&](Sevo& s, auto&) { chat::call_again(s, 9, "video"); });
    auto q = o.drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].as<R::StartCall>()->space, 9);
    EXPECT_EQ(q[0].as<R::StartCall>()->kind, "video");

    // "Ztlumit" outside a call changes nothing but the notice; in one, the
    // worker is asked too.
    std::vector<std::uint8_t> commands;
    o.edit([&](Sevo& s, gui::Context<Sevo>& cx) { controls::mute_everyone(s, cx.app); });
    ASSERT_TRUE(o.s().calling.call_notice);
    EXPECT_EQ(o.s().calling.call_notice->first, "Všichni byli požádáni o ztlumení");
    // Exact equality works because the app's clock does not move between the step and this check.
    EXPECT_EQ(o.s().calling.call_notice->second, o.t.app().now() + 6s);
    std::shared_ptr<sevo_app::call::CommandChannel> channel;
    o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        // The channel is kept outside the lambda so that the commands sent to the call can be read
        // after the step.
        channel = stand_in_call(s);
        controls::mute_everyone(s, cx.app);
    });
    for (const auto& c : sent_commands(*channel))
        commands.push_back(std::uint8_t(c.index()));
    // The call is taken out before the ASSERT below, which would return from the test on failure
    // and leave it in the state.
    o.edit([](Sevo& s, auto&) { s.calling.call.reset(); });
    ASSERT_EQ(commands.size(), 1u);
    // Commands are compared by their variant index, so this checks which kind was sent, not its
    // contents. The request also went through the call's channel alone, as the empty queue on the
    // next line shows.
    EXPECT_EQ(commands[0], sevo_app::call::Command(sevo_app::call::command::AskMute{}).index());
    EXPECT_TRUE(o.drain().empty());

    // The dates and timestamps from here to the end of the test are local to this zone; in another
    // one the same numbers could fall on other days.
    ZoneAndClock zone("Europe/Prague", nullptr);
    // "Rezervace": the shown day's local date, no offered times left and no
    // meeting chosen, so that no chip stays lit and no panel comes back.
    o.edit([&](Sevo& s, auto&) {
        s.local.calendar_time = 1738537200 - 1800; // 2. 2. 2025 23:30 local
        // Leftovers from earlier use, offered times and a chosen meeting, are put in so that the
        // checks can see open_booking clear them.
        s.loaded.calendar_slots.show(std::vector<std::string>{"9:00"});
        s.planning.calendar_pick = -5001;
        controls::open_booking(s);
    });
    EXPECT_EQ(o.s().view_state.booking_day, "2025-02-02");
    EXPECT_FALSE(o.s().loaded.calendar_slots);
    EXPECT_FALSE(o.s().planning.calendar_pick) << "the chosen meeting stays chosen";
    q = o.drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_TRUE(q[0].as<R::LoadBookingKinds>());

    // "Uložit": both dates must read, else nothing happens.
    bool saved = true;
    o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        s.view_state.ooo_editor_open = true;
        s.set_field(FieldId::OooFrom, "3. 2. 2025", cx.app);
        // February has no 31st, so this date cannot be read although the first one can. The save
        // must return false, keep the form open and queue nothing.
        s.set_field(FieldId::OooTo, "31. 2. 2025", cx.app);
        s.set_field(FieldId::OooNote, "  Na horách \n", cx.app);
        saved = controls::on_ooo_save(s, cx.app);
    });
    EXPECT_FALSE(saved);
    EXPECT_TRUE(o.s().view_state.ooo_editor_open);
    EXPECT_TRUE(o.drain().empty());
    o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        // Only the bad date is replaced; the first date and the note are still in their fields
        // from the refused attempt.
        s.set_field(FieldId::OooTo, "7. 2. 2025", cx.app);
        saved = controls::on_ooo_save(s, cx.app);
    });
    EXPECT_TRUE(saved);
    EXPECT_FALSE(o.s().view_state.ooo_editor_open);
    q = o.drain();
    ASSERT_EQ(q.size(), 1u);
    const auto& period = q[0].as<R::SetOutOfOffice>()->period;
    ASSERT_TRUE(period);
    EXPECT_EQ(period->from, 1738537200); // 3. 2. 2025 0:00 at +01:00
    // The end is exclusive: 1738969200 - 1738537200 is 432000 seconds, five whole days from the
    // 3rd through the 7th.
    EXPECT_EQ(period->to, 1738969200); // the last day whole: 8. 2. 2025 0:00
    EXPECT_EQ(period->note, "  Na horách \n") << "the note goes as typed";
}

} // namespace
