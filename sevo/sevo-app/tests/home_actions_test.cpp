// The operations behind the controls, each called on the main entity in the
// headless harness: what it queues for the server and what it changes.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"
#include "sevo_app/hlaseni/dialog.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/settings/settings.hpp"

#include "core_kit/theme.hpp"

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
namespace home = sevo_app::ui::home;

struct Ops : Offline {
    Ops() {
        me();
        drain();
    }
    // Runs the operation and gives what it queued.
    template <class F> std::vector<net::Request> run(F f) {
        edit([&](Sevo& s, gui::Context<Sevo>& cx) { f(s, cx); });
        return drain();
    }
};

// The one request queued, when it is of kind K.
template <class K> std::optional<K> only(const std::vector<net::Request>& queued) {
    if (queued.size() == 1)
        if (const K* k = queued[0].as<K>())
            return *k;
    return std::nullopt;
}

TEST(HomeActions, NavigationAndTheChatList) {
    Ops o;
    // The back button with nothing behind it does nothing; with a step it goes back.
    o.edit([](Sevo& s, auto&) { s.nav.back_stack.clear(); });
    const Pane before = o.s().nav.pane;
    o.run([](Sevo& s, auto&) { s.go_history(false); });
    EXPECT_EQ(o.s().nav.pane, before);
    EXPECT_TRUE(o.s().nav.forward_stack.empty());
    o.edit([](Sevo& s, auto&) { s.nav.back_stack = {Pane{PaneKind::Saved, 0}}; });
    EXPECT_TRUE(only<R::LoadSaved>(o.run([](Sevo& s, auto&) { s.go_history(false); })));
    EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Saved);

    // A space row: another space's list goes, its threads and posts are asked for.
    o.edit([](Sevo& s, auto&) { s.loaded.space_threads = {row(1, 7)}; });
    auto q = o.run([](Sevo& s, auto&) { home::show_space(s, 8); });
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].as<R::LoadSpaceThreads>()->space, 8);
    EXPECT_EQ(q[1].as<R::LoadFeed>()->space, 8);
    EXPECT_TRUE(o.s().loaded.space_threads.empty());
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 8}));

    // A person: a direct chat, unless the picker of that domain is open.
    auto direct = only<R::OpenDirect>(o.run([](Sevo& s, auto&) { home::pick_or_direct(s, 1, 5, "Petr"); }));
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->with, 5);
    EXPECT_EQ(direct->domain, 1);
    o.edit([](Sevo& s, auto&) { s.view_state.group_picks.emplace(2, std::vector<std::pair<std::string, std::int64_t>>{}); });
    EXPECT_TRUE(only<R::OpenDirect>(o.run([](Sevo& s, auto&) { home::pick_or_direct(s, 1, 5, "Petr"); })));
    o.edit([](Sevo& s, auto&) { s.view_state.group_picks->first = 1; });
    EXPECT_TRUE(o.run([](Sevo& s, auto&) { home::pick_or_direct(s, 1, 5, "Petr"); }).empty());
    EXPECT_EQ(o.s().view_state.group_picks->second.size(), 1u);
    o.run([](Sevo& s, auto&) { home::pick_or_direct(s, 1, 5, "Petr"); });
    EXPECT_TRUE(o.s().view_state.group_picks->second.empty());
}

TEST(HomeActions, ChannelPanelsAndTheBrowser) {
    Ops o;
    o.edit([](Sevo& s, auto&) { s.loaded.space_details = true; });
    EXPECT_TRUE(o.run([](Sevo& s, auto&) { home::close_channel_info(s); }).empty());
    EXPECT_FALSE(o.s().loaded.space_details);
    o.run([](Sevo& s, auto&) { home::open_channel_files(s, 8); });
    EXPECT_EQ(o.s().space_page.side, (std::pair{std::int64_t(8), std::uint8_t(0)}));

    o.run([&](Sevo& s, gui::Context<Sevo>& cx) { home::open_join_code(s, o.w->window(), cx.app); });
    EXPECT_EQ(o.s().nav.overlay->kind, OverlayKind::JoinWithCode);
    // The dialog drawn, its field takes the focus.
    o.draw();
    o.draw();
    EXPECT_TRUE(o.s().field(FieldId::JoinCode).read(o.t.app()).focus.contains_focused(o.w->window()));

    // Joining a team: members, then teams, then channels.
    auto q = o.run([](Sevo& s, auto&) { home::join_team(s, 30, 1); });
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].as<R::SetTeamMember>()->team, 30);
    EXPECT_FALSE(q[0].as<R::SetTeamMember>()->person);
    EXPECT_FALSE(q[0].as<R::SetTeamMember>()->remove);
    EXPECT_TRUE(q[1].as<R::LoadDomainTeams>());
    EXPECT_TRUE(q[2].as<R::LoadDomainChannels>());

    // A channel the user is in is opened without a membership request.
    o.edit([](Sevo& s, auto&) { s.nav.overlay = Overlay{OverlayKind::BrowseChannels}; });
    q = o.run([](Sevo& s, auto&) { home::join_channel(s, 7, 1, true); });
    ASSERT_EQ(q.size(), 2u);
    EXPECT_TRUE(q[0].as<R::LoadSpaceThreads>());
    EXPECT_FALSE(o.s().nav.overlay);
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 7}));
    q = o.run([](Sevo& s, auto&) { home::join_channel(s, 8, 1, false); });
    // The join and the reload go first; the opened space's loads follow.
    ASSERT_GE(q.size(), 4u);
    EXPECT_EQ(q[0].as<R::SetSpaceMember>()->space, 8);
    EXPECT_TRUE(q[1].as<R::LoadDomainChannels>());

    // A restored channel leaves the team's deleted list at once.
    o.edit([](Sevo& s, auto&) {
        net::DeletedChannel a, b;
        a.id = 40;
        b.id = 41;
        s.loaded.deleted_channels[30] = {a, b, a};
    });
    EXPECT_EQ(only<R::RestoreSpace>(o.run([](Sevo& s, auto&) { home::restore_channel(s, 30, 40); }))->space, 40);
    ASSERT_EQ(o.s().loaded.deleted_channels.at(30).size(), 1u);
    EXPECT_EQ(o.s().loaded.deleted_channels.at(30)[0].id, 41);

    // A search hit's place: a space the user is in opens, another asks for
    // its domain's channels, a team opens its page; the domain is chosen.
    auto place = [](std::string kind, std::int64_t id, bool inside) {
        net::Place p;
        p.kind = std::move(kind);
        p.id = id;
        p.domain = 2;
        p.inside = inside;
        return p;
    };
    q = o.run([&](Sevo& s, auto&) { home::open_hit_place(s, place("channel", 9, true)); });
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 9}));
    EXPECT_EQ(o.s().nav.selected_domain, 2);
    ASSERT_FALSE(q.empty());
    EXPECT_TRUE(q.front().as<R::LoadSpaceThreads>());
    q = o.run([&](Sevo& s, auto&) { home::open_hit_place(s, place("channel", 99, false)); });
    ASSERT_TRUE(only<R::LoadDomainChannels>(q));
    EXPECT_EQ(o.s().nav.overlay->kind, OverlayKind::BrowseChannels);
    o.run([&](Sevo& s, auto&) { home::open_hit_place(s, place("team", 30, true)); });
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Team, 30}));
}

TEST(HomeActions, NewChatTakesTwoPeopleOrMore) {
    Ops o;
    // The picks live as long as the dialog does.
    auto open = [&] {
        o.edit([](Sevo& s, auto&) {
            s.nav.overlay = Overlay{OverlayKind::NewGroupChat, DomainSubject{1}};
            s.view_state.group_picks.emplace(1, std::vector<std::pair<std::string, std::int64_t>>{});
        });
    };
    open();
    auto pick = [&](std::int64_t id) {
        o.run([&](Sevo& s, gui::Context<Sevo>& cx) { home::pick_for_group(s, "P" + std::to_string(id), id, o.w->window(), cx.app); });
    };
    // Nobody picked, or one person: nothing, and the pick stays.
    EXPECT_TRUE(o.run([](Sevo& s, auto&) { home::start_group_chat(s); }).empty());
    pick(5);
    EXPECT_TRUE(o.run([](Sevo& s, auto&) { home::start_group_chat(s); }).empty());
    ASSERT_TRUE(o.s().view_state.group_picks);
    EXPECT_EQ(o.s().view_state.group_picks->second.size(), 1u);
    open();
    pick(5);
    pick(6);
    pick(5);
    o.run([](Sevo& s, auto&) { home::unpick_for_group(s, 5); }); // both entries go
    EXPECT_EQ(o.s().view_state.group_picks->second.size(), 1u);
    pick(7);
    auto group = only<R::OpenGroupChat>(o.run([](Sevo& s, auto&) { home::start_group_chat(s); }));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->people, (std::vector<std::int64_t>{6, 7}));
    EXPECT_EQ(group->domain, 1);
    EXPECT_FALSE(o.s().view_state.group_picks);
    EXPECT_FALSE(o.s().nav.overlay);
    // With the picker closed nothing happens.
    EXPECT_TRUE(o.run([](Sevo& s, auto&) { home::unpick_for_group(s, 6); }).empty());
}

TEST(HomeActions, StatusNoteEndsAndTheReport) {
    const sevo_app::when::Zone utc{false, {}};
    const std::int64_t thursday = 1766016000 + 10 * 3600; // 2025-12-18 10:00 UTC, a Thursday
    struct Case {
        std::uint8_t choice;
        std::optional<std::int64_t> end;
    } cases[] = {
        {0, std::nullopt},
        {1, 1766016000 + 86400},
        {2, thursday + 3600},
        {3, thursday + 14400},
        {4, 1766016000 + 4 * 86400}, // the midnight after Sunday the 21st
        {9, std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(home::note_end(c.choice, thursday, utc), c.end) << int(c.choice);
    }
    // Chosen on the week's Sunday, the week ends at the coming midnight,
    // never at the Sunday's start already past.
    const std::int64_t sunday = 1766016000 + 3 * 86400 + 15 * 3600; // 2025-12-21 15:00 UTC
    EXPECT_EQ(home::note_end(4, sunday, utc), std::optional<std::int64_t>(1766016000 + 4 * 86400));

    Ops o;
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.set_field(FieldId::StatusNote, "Na cestě", cx.app);
        s.nav.overlay = Overlay{OverlayKind::StatusNote};
    });
    o.run([](Sevo& s, auto&) { home::choose_note_expiry(s, 2); });
    auto note = only<R::SetStatusNote>(o.run([&](Sevo& s, gui::Context<Sevo>& cx) { home::save_status_note(s, thursday, cx.app); }));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->note, "Na cestě");
    EXPECT_EQ(note->note_until, thursday + 3600);
    EXPECT_FALSE(o.s().nav.overlay);

    o.edit([](Sevo& s, auto&) {
        s.report.screenshot = std::string("png");
        s.nav.overlay = Overlay{OverlayKind::Report};
    });
    o.run([](Sevo& s, auto&) { sevo_app::hlaseni::cancel_report(s); });
    EXPECT_FALSE(o.s().report.screenshot);
    EXPECT_FALSE(o.s().nav.overlay);
}

TEST(HomeActions, SettingsWorkHoursAndPalettes) {
    Ops o;
    auto work =
        only<R::SetWorkHours>(o.run([](Sevo& s, auto&) { settings::on_work_step(s, 63, 420, 960, true); }));
    ASSERT_TRUE(work);
    EXPECT_EQ(work->from, 420);
    EXPECT_EQ(o.s().loaded.me->settings.work_to, 960);
    // A step that is not allowed keeps the hours and sends nothing.
    EXPECT_TRUE(o.run([](Sevo& s, auto&) { settings::on_work_step(s, 63, 390, 960, false); }).empty());
    EXPECT_EQ(o.s().loaded.me->settings.work_from, 420);
    for (std::uint32_t palette : {3u, 11u, 0u}) {
        o.edit([](Sevo& s, auto&) { s.local.system_theme = true; });
        core_kit::RAIL[3] = 1;
        o.run([&](Sevo& s, auto&) { home::choose_palette(s, palette, nullptr); });
        EXPECT_EQ(core_kit::RAIL[2], palette > 10 ? 0 : palette);
        EXPECT_EQ(core_kit::RAIL[3], 0);
        EXPECT_FALSE(o.s().local.system_theme);
        if (palette == 3) {
            EXPECT_EQ(core_kit::RAIL[1], core_kit::PALETTES[2].dark ? 1 : 0);
        }
    }
}

TEST(HomeActions, CalendarControls) {
    struct Case {
        std::int64_t now, start;
    } cases[] = {{36840, 37800}, {37800, 39600}, {-60, 0}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(home::next_half_hour(c.now), c.start) << c.now;
    }

    Ops o;
    o.run([](Sevo& s, auto&) { home::new_meeting(s, 1766052840); }); // 10:14 UTC
    ASSERT_TRUE(o.s().nav.overlay);
    EXPECT_EQ(o.s().nav.overlay->kind, OverlayKind::NewMeeting);
    EXPECT_EQ(o.s().forms.plan_span,
              (std::pair<std::int64_t, std::int64_t>{1766053800, 1766055600}));

    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.set_field(FieldId::AskMail, "   ", cx.app); });
    EXPECT_TRUE(o.run([](Sevo& s, gui::Context<Sevo>& cx) { home::invite_from_field(s, 3, cx.app); }).empty());
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.set_field(FieldId::AskMail, " eva@firma.cz ", cx.app); });
    auto invite = only<R::InviteToBooking>(o.run([](Sevo& s, gui::Context<Sevo>& cx) { home::invite_from_field(s, 3, cx.app); }));
    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->email, " eva@firma.cz ") << "sent as typed";
    EXPECT_FALSE(invite->remove);
    invite = only<R::InviteToBooking>(o.run([](Sevo& s, auto&) { home::uninvite(s, 3, "eva@firma.cz", "Eva"); }));
    ASSERT_TRUE(invite);
    EXPECT_TRUE(invite->remove);

    // A booking (id 0 and above) moves by the booking's move.
    auto moved = only<R::MoveBooking>(o.run([](Sevo& s, auto&) { home::move_entry_by(s, 3, 36000, -1800); }));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->booking, 3);
    EXPECT_EQ(moved->start, sevo_app::when::timestamp_text(34200));

    {
        // Saturday 9:00 before the spring change is Sunday's 9:00 summer time.
        ZoneAndClock prague("Europe/Prague", [] { return std::int64_t(1774684800); });
        moved = only<R::MoveBooking>(
            o.run([](Sevo& s, auto&) { home::move_entry_to_tomorrow(s, 3, 1774684800); }));
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->start, "2026-03-29T07:00:00Z");
    }

    o.edit([](Sevo& s, auto&) { s.local.time_scale = 30; });
    core_kit::SCALE = 100;
    o.run([](Sevo& s, auto&) { home::calendar_today(s, 10 * 3600); });
    EXPECT_EQ(o.s().local.calendar_time, 10 * 3600);
    {
        // Today is the date of the clock now, whatever offset was read at
        // start (+1 h): at 0:30 summer time it is the new day, half an hour
        // on from its midnight, and the grid stands at its top.
        ZoneAndClock prague("Europe/Prague", [] { return std::int64_t(1782858600); });
        o.edit([](Sevo& s, auto&) { s.local.utc_offset = sevo_app::when::Offset::of(3600); });
        o.run([](Sevo& s, auto&) { home::calendar_today(s, 1782858600); });
        EXPECT_FLOAT_EQ(o.s().local.calendar_scroll.offset().y, 0.0f);
    }
}

TEST(HomeActions, ActivityItemsOpenBesideTheFeedOrInTheMainView) {
    Ops o;
    net::Happened item;
    item.kind = "mention";
    item.id = 70;
    item.thread = 12;
    item.message = 120;
    item.unread = true;
    o.edit([&](Sevo& s, auto&) {
        s.loaded.activity.items = {item};
        s.loaded.activity_unread = 1;
    });
    auto q = o.run([&](Sevo& s, auto& cx) { home::open_activity_item(s, item, 1059, cx); });
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].as<R::MarkActivityRead>()->target->id, 70);
    EXPECT_EQ(q.back().as<R::LoadThreadAround>()->around, 120);
    EXPECT_EQ(o.s().nav.thread_link, 12); // the main view
    EXPECT_FALSE(o.s().loaded.activity.items[0].unread);
    EXPECT_EQ(o.s().loaded.activity_unread, 0u);

    item.unread = false;
    o.edit([](Sevo& s, auto&) { s.nav.thread_link.reset(); });
    q = o.run([&](Sevo& s, auto& cx) { home::open_activity_item(s, item, 1060, cx); });
    ASSERT_TRUE(only<R::LoadThreadAround>(q));
    EXPECT_FALSE(o.s().nav.thread_link); // beside the feed
    EXPECT_EQ(o.s().nav.scroll_request, (std::pair<std::int64_t, std::optional<std::int64_t>>{12, 120}));

    // An invitation opens its own meeting in the calendar, no thread.
    item.kind = "meeting";
    o.edit([](Sevo& s, auto&) {
        net::Occurrence other, invited;
        other.meeting = 69;
        invited.meeting = 70;
        other.start = invited.start = sevo_app::when::now() + 3600;
        other.end = invited.end = sevo_app::when::now() + 7200;
        s.loaded.meetings = {other, invited};
    });
    ASSERT_TRUE(only<R::LoadMeetings>(
        o.run([&](Sevo& s, auto& cx) { home::open_activity_item(s, item, 1200, cx); })));
    EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Calendar);
    EXPECT_EQ(o.s().planning.calendar_pick, sevo_app::ui::meeting::occurrence_key(70, 0));

    EXPECT_EQ(only<R::LoadCalls>(o.run([](Sevo& s, auto&) { home::filter_calls(s, "missed"); }))->filter, "missed");
    EXPECT_EQ(o.s().loaded.calls_filter, "missed");
}

TEST(HomeActions, ConversationsMessagesAndFind) {
    Ops o;
    o.reply(net::Reply::Thread{conversation(12, 8)});
    o.drain();
    auto older = only<R::LoadFeed>(o.run([](Sevo& s, auto&) { home::load_older_posts(s, 7, 300); }));
    ASSERT_TRUE(older);
    EXPECT_EQ(older->before, 300);
    EXPECT_FALSE(only<R::LoadFeed>(o.run([](Sevo& s, auto&) { home::load_older_posts(s, 7, std::nullopt); }))->before);

    o.edit([](Sevo& s, auto&) { s.nav.new_post_open = true; });
    o.run([](Sevo& s, auto&) { home::close_post_composer(s); });
    EXPECT_FALSE(o.s().nav.new_post_open);

    o.run([&](Sevo& s, gui::Context<Sevo>& cx) { home::mention_in_thread(s, o.w->window(), cx.app); });
    EXPECT_EQ(o.s().composer_markup(ComposerSlot::Conversation, o.t.app()), "@");

    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.find_open = true;
        s.nav.scroll_mark = 120;
        s.set_field(FieldId::Find, "porada", cx.app);
    });
    o.run([](Sevo& s, gui::Context<Sevo>& cx) { home::close_find_bar(s, cx.app); });
    EXPECT_FALSE(o.s().nav.find_open);
    EXPECT_FALSE(o.s().nav.scroll_mark);
    EXPECT_EQ(o.s().field_text(FieldId::Find, o.t.app()), "");

    // Search hits and papers.
    auto doc = only<R::DownloadItem>(o.run([](Sevo& s, auto&) {
        home::open_hit_doc(s, net::DrivePlace{net::DrivePlace::Owner::Space, 7}, "it-1", "plan.docx");
    }));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->place.id, 7);
    EXPECT_EQ(doc->item, "it-1");
    EXPECT_FALSE(doc->version);
    EXPECT_EQ(only<R::OpenFile>(o.run([](Sevo& s, auto&) { home::open_attachment(s, 44, "a.pdf"); }))->file, 44);
}

} // namespace
