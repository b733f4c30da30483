// The domain browser, the manage-channel dialog and the channel information
// panel in the headless window: what each shows for the loaded records and
// what its clicks queue.
#include "main_window_harness.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/manage/manage.hpp"
#include "sevo_app/ui/rail/browse.hpp"
#include "sevo_app/ui/state/prefs.hpp"

#include "jsonkit/write.hpp"
#include "sevo_app/net/pictures.hpp"

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;

// One domain "Firma" (1) with team 30 and its channels 7 (general) and 8;
// the user's role in the team and the team's rights are the test's.
net::Me me_with(std::string role, bool may_create = false, bool may_delete = false) {
    net::Me me = sample_me();
    auto& d = me.domains[0];
    d.teams[0].role = std::move(role);
    d.teams[0].may_create = may_create;
    d.teams[0].may_delete = may_delete;
    d.spaces[0].name = "Obecné";
    d.spaces[0].topic = "Starý popis";
    d.spaces[1].name = "Novinky";
    d.spaces[1].team = 30;
    d.spaces[1].topic = "Co je nového";
    return me;
}

struct Window : Offline {
    explicit Window(std::optional<net::Me> me = me_with("owner")) {
        if (me)
            reply(net::Reply::Me{std::move(*me)});
        drain();
    }
    void open(OverlayKind kind, std::int64_t id = 0) {
        edit([&](Sevo& s, auto&) {
            const bool channel = kind == OverlayKind::ManageChannel;
            s.nav.overlay = channel ? Overlay{kind, ChannelSubject{id}} : Overlay{kind};
        });
        draw();
    }
    bool shows(std::string_view id) { return w->find(id).has_value(); }
    std::string text(std::string_view id) { return w->text(id); }
};

net::Channel channel(std::int64_t id, std::string name, std::int64_t members, bool inside,
                     std::string topic = {}) {
    net::Channel c;
    c.id = id;
    c.name = std::move(name);
    c.members = members;
    c.inside = inside;
    c.topic = std::move(topic);
    return c;
}

net::Member member(std::int64_t id, std::string name, std::string role = {},
                   bool moderator = false) {
    net::Member m;
    m.id = id;
    m.name = std::move(name);
    m.role = std::move(role);
    m.moderator = moderator;
    return m;
}

// ---- the browser ----

TEST(Browse, CountsReadAsCzechNumbersDo) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 lidí"}, {1, "1 člověk"}, {2, "2 lidé"},  {4, "4 lidé"},
        {5, "5 lidí"}, {21, "21 lidí"}, {-3, "0 lidí"},
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(people_count(count), text) << count;
}

TEST(Browse, SectionsFollowWhatIsLoaded) {
    // Without the user record only the code row is there.
    {
        Window w(std::nullopt);
        w.open(OverlayKind::BrowseChannels);
        ASSERT_TRUE(w.shows("browse-code"));
        EXPECT_EQ(w.text("browse-body").find("Týmy"), std::string::npos);
    }
    net::Me me = me_with("owner");
    net::Team archived_owned, archived_member, owned;
    archived_owned.id = 31, archived_owned.name = "Starý tým", archived_owned.role = "owner";
    archived_owned.archived = true;
    archived_member = archived_owned;
    archived_member.id = 32, archived_member.role = "member";
    owned.id = 33, owned.role = "owner";
    me.domains[0].teams.insert(me.domains[0].teams.end(), {archived_owned, archived_member, owned});
    Window w(me);
    // A chosen domain that is gone: the first one is browsed.
    w.edit([](Sevo& s, auto&) { s.nav.selected_domain = 99; });
    w.open(OverlayKind::BrowseChannels);
    EXPECT_TRUE(w.shows("browse-team-31"));
    EXPECT_FALSE(w.shows("browse-team-32"));
    EXPECT_FALSE(w.shows("browse-team-33"));
    // Before the listings arrive: no teams heading; an empty listing shows it.
    EXPECT_EQ(w.text("browse-body").find("Týmy\n"), std::string::npos);
    w.edit([](Sevo& s, auto&) { s.loaded.domain_teams[1] = {}; });
    w.draw();
    EXPECT_NE(w.text("browse-body").find("Týmy"), std::string::npos);

    w.edit([](Sevo& s, auto&) {
        s.loaded.domain_channels[1] = {channel(8, "Novinky", 3, true, "Co je nového"),
                                       channel(12, "Nábor", 1, false)};
    });
    w.draw();
    EXPECT_NE(w.text("browse-8").find("3 lidé, Co je nového"), std::string::npos);
    EXPECT_EQ(w.text("browse-8").find("Vstoupit"), std::string::npos);
    EXPECT_NE(w.text("browse-12").find("1 člověk"), std::string::npos);
    EXPECT_NE(w.text("browse-12").find("Vstoupit"), std::string::npos);
    // The domain's name heads its channels.
    EXPECT_NE(w.text("browse-body").find("Firma"), std::string::npos);
}

TEST(Browse, ClicksJoinOpenRestoreAndManage) {
    net::Me me = me_with("owner");
    net::Team archived;
    archived.id = 31, archived.name = "Starý tým", archived.role = "owner",
    archived.archived = true;
    me.domains[0].teams.push_back(archived);
    Window w(me);
    auto browse = [&] {
        w.edit([](Sevo& s, auto&) {
            net::TeamListing open;
            open.id = 40, open.name = "Marketing", open.members = 5;
            s.loaded.domain_teams[1] = {open};
            s.loaded.domain_channels[1] = {channel(8, "Novinky", 3, true),
                                           channel(12, "Nábor", 1, false)};
        });
        w.open(OverlayKind::BrowseChannels);
        w.drain();
    };
    browse();

    // "Připojit": the user joins, then the teams and the channels come again.
    ASSERT_TRUE(w.click("join-team-40"));
    auto q = w.drain();
    ASSERT_EQ(q.size(), 3u);
    const auto* join = q[0].as<R::SetTeamMember>();
    ASSERT_TRUE(join);
    EXPECT_EQ(join->team, 40);
    EXPECT_FALSE(join->person);
    EXPECT_FALSE(join->role);
    EXPECT_EQ(q[1].as<R::LoadDomainTeams>()->domain, 1);
    EXPECT_EQ(q[2].as<R::LoadDomainChannels>()->domain, 1);
    EXPECT_TRUE(w.s().nav.overlay);

    // "Obnovit" restores the archived team and leaves the browser open.
    ASSERT_TRUE(w.click("browse-restore-31"));
    q = w.drain();
    ASSERT_EQ(q.size(), 1u);
    ASSERT_TRUE(q[0].as<R::ArchiveTeam>());
    EXPECT_EQ(q[0].as<R::ArchiveTeam>()->team, 31);
    EXPECT_FALSE(q[0].as<R::ArchiveTeam>()->archived);
    EXPECT_TRUE(w.s().nav.overlay);

    // A channel the user is in opens without a join; another is joined first.
    ASSERT_TRUE(w.click("browse-8"));
    q = w.drain();
    EXPECT_EQ(w.count<R::SetSpaceMember>(q), 0u);
    EXPECT_EQ(w.s().nav.pane, (Pane{PaneKind::Space, 8}));
    EXPECT_FALSE(w.s().nav.overlay);
    browse();
    ASSERT_TRUE(w.click("browse-12"));
    q = w.drain();
    ASSERT_GE(q.size(), 3u);
    ASSERT_TRUE(q[0].as<R::SetSpaceMember>());
    EXPECT_EQ(q[0].as<R::SetSpaceMember>()->space, 12);
    EXPECT_FALSE(q[0].as<R::SetSpaceMember>()->person);
    EXPECT_TRUE(q[1].as<R::LoadDomainChannels>());
    ASSERT_TRUE(q[2].as<R::LoadSpaceThreads>());
    EXPECT_EQ(q[2].as<R::LoadSpaceThreads>()->space, 12);
    EXPECT_EQ(w.s().nav.pane, (Pane{PaneKind::Space, 12}));
    // The channel already shown is opened afresh: its loaded threads go too.
    w.edit([](Sevo& s, auto&) { s.loaded.space_threads = {row(70, 12)}; });
    browse();
    ASSERT_TRUE(w.click("browse-12"));
    q = w.drain();
    EXPECT_TRUE(w.s().loaded.space_threads.empty());
    EXPECT_EQ(w.count<R::LoadSpaceThreads>(q), 1u);
    EXPECT_EQ(w.s().nav.pane, (Pane{PaneKind::Space, 12}));

    // "Spravovat": the team's page on its settings.
    browse();
    ASSERT_TRUE(w.click("browse-manage-31"));
    EXPECT_FALSE(w.s().nav.overlay);
    EXPECT_EQ(w.s().nav.pane, (Pane{PaneKind::Team, 31}));
    EXPECT_EQ(w.s().rail_state.team_tab, TeamTab::Settings);

    // "Připojit se kódem": the join dialog over an empty code.
    browse();
    w.set(FieldId::JoinCode, "STARY");
    ASSERT_TRUE(w.click("browse-code"));
    EXPECT_EQ(w.s().nav.overlay->kind, OverlayKind::JoinWithCode);
    EXPECT_EQ(w.s().field_text(FieldId::JoinCode, w.t.app()), "");
}

// ---- the manage-channel dialog ----

TEST(ManageChannel, WhatEachUserSees) {
    struct Case {
        const char* name;
        net::Me me;
        std::int64_t space;
        bool is_private;
        std::vector<const char*> shown, hidden;
    };
    const Case cases[] = {
        {"a member who may create, in the general channel",
         me_with("member", true),
         7,
         false,
         {"ChanDesc", "chan-save"},
         {"ChanName", "moderated", "warn", "chan-archive"}},
        {"an owner of a channel without moderation",
         me_with("owner"),
         8,
         false,
         {"ChanName", "moderated", "chan-archive", "chan-delete"},
         {"starts-0", "warn", "replies"}},
        {"an owner of the general channel",
         me_with("owner"),
         7,
         false,
         {"moderated", "warn"},
         {"ChanName", "chan-archive"}},
        {"an owner of a private general channel",
         me_with("owner"),
         7,
         true,
         {"ChanDesc"},
         {"moderated", "warn"}},
        {"a member without rights",
         me_with("member"),
         8,
         false,
         {"ChanDesc"},
         {"ChanName", "moderated", "chan-archive"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        net::Me me = c.me;
        for (auto& sp : me.domains[0].spaces)
            sp.is_private = c.is_private;
        Window w(me);
        w.open(OverlayKind::ManageChannel, c.space);
        ASSERT_TRUE(w.shows("chan-edit"));
        for (const char* id : c.shown)
            EXPECT_TRUE(w.shows(id)) << id;
        for (const char* id : c.hidden)
            EXPECT_FALSE(w.shows(id)) << id;
    }
    // A space that is not loaded: the frame with an empty body.
    Window w;
    w.open(OverlayKind::ManageChannel, 99);
    EXPECT_TRUE(w.shows("chan-edit"));
    EXPECT_FALSE(w.shows("ChanDesc"));
    EXPECT_EQ(w.text("overlay-title"), "Spravovat kanál");
}

TEST(ManageChannel, OpensFilledAndSavesOnlyWhatChanged) {
    Window w;
    // The open conversation's topic is fresher than the list's copy.
    w.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.thread = conversation(70, 8);
        s.nav.thread->topic = "Nový popis";
        s.open_channel_editor(8, cx);
    });
    auto q = w.drain();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].as<R::LoadSpaceMembers>()->space, 8);
    EXPECT_EQ(q[1].as<R::LoadTeamMembers>()->team, 30);
    ASSERT_EQ(w.s().nav.overlay, (Overlay{OverlayKind::ManageChannel, ChannelSubject{8}}));
    EXPECT_EQ(w.s().field_text(FieldId::ChanName, w.t.app()), "Novinky");
    EXPECT_EQ(w.s().field_text(FieldId::ChanDesc, w.t.app()), "Nový popis");
    w.draw();

    // Nothing changed, or the name emptied: "Uložit" does nothing.
    ASSERT_TRUE(w.click("chan-save"));
    w.set(FieldId::ChanName, "");
    ASSERT_TRUE(w.click("chan-save"));
    EXPECT_TRUE(w.drain().empty());
    EXPECT_TRUE(w.s().nav.overlay);

    // The texts go as typed, blanks and all.
    w.set(FieldId::ChanName, "");
    w.set(FieldId::ChanDesc, "abc ");
    ASSERT_TRUE(w.click("chan-save"));
    q = w.drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].as<R::SetTopic>()->topic, "abc ");
    w.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.open_channel_editor(8, cx); });
    (void)w.drain();
    w.draw();
    w.set(FieldId::ChanName, " Zprávy ");
    ASSERT_TRUE(w.click("chan-save"));
    q = w.drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].as<R::RenameSpace>()->name, " Zprávy ");
    w.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.open_channel_editor(8, cx); });
    (void)w.drain();
    w.draw();

    // An emptied description is a change; the new name goes with it.
    w.set(FieldId::ChanName, "Zprávy");
    w.set(FieldId::ChanDesc, "");
    ASSERT_TRUE(w.click("chan-save"));
    q = w.drain();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].as<R::RenameSpace>()->name, "Zprávy");
    EXPECT_EQ(q[1].as<R::SetTopic>()->topic, "");
    EXPECT_FALSE(w.s().nav.overlay);
}

TEST(ManageChannel, ModerationControlsSendTheOppositeOfWhatTheyShow) {
    net::Me me = me_with("owner");
    auto& general = me.domains[0].spaces[0];
    general.moderated = true;
    general.bots = false;
    general.posting = "warn";
    Window w(me);
    w.edit([](Sevo& s, auto&) {
        // The owner is known from the team's list, or from its own role.
        s.loaded.members[7] = {member(4, "Jana Nováková"), member(5, "Petr", "", true),
                               member(6, "Eva"), member(8, "Tomáš", "owner")};
        s.loaded.team_members[30] = {member(4, "Jana Nováková", "owner")};
    });
    w.open(OverlayKind::ManageChannel, 7);
    struct Click {
        const char* id;
        const char* body;
        bool window_file = false; // the window file has been written by now
    };
    ASSERT_FALSE(sevo_app::ui::read_prefs(w.s().session.who));
    for (const Click& c :
         {Click{"moderated", R"({"moderated":false})"}, Click{"replies", R"({"replies":false})"},
          // The switch itself is part of its row.
          Click{"replies-switch", R"({"replies":false})"}, Click{"bots", R"({"bots":true})"},
          // Choosing who may start posts rewrites the window file too.
          Click{"starts-1", R"({"posting":"owners"})", true},
          Click{"starts-0", R"({"posting":"anyone"})", true},
          Click{"warn", R"({"posting":"anyone"})", true}}) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(w.click(c.id));
        EXPECT_EQ(sevo_app::ui::read_prefs(w.s().session.who).has_value(), c.window_file);
        auto q = w.drain();
        ASSERT_EQ(q.size(), 1u);
        const auto* set = q[0].as<R::SetModeration>();
        ASSERT_TRUE(set);
        EXPECT_EQ(set->space, 7);
        EXPECT_EQ(jsonkit::to_string(jsonkit::Value(set->settings)), c.body);
    }
    // Owners are checked and take no click; the others toggle.
    EXPECT_NE(w.text("mod-7-8").find("vlastník"), std::string::npos);
    EXPECT_NE(w.text("mod-7-4").find("vlastník"), std::string::npos);
    ASSERT_TRUE(w.click("mod-7-4"));
    EXPECT_TRUE(w.drain().empty());
    for (const auto& [id, on] : {std::pair{"mod-7-5", false}, std::pair{"mod-7-6", true}}) {
        ASSERT_TRUE(w.click(id));
        auto q = w.drain();
        ASSERT_EQ(q.size(), 1u);
        const auto* mod = q[0].as<R::SetModerator>();
        ASSERT_TRUE(mod);
        EXPECT_EQ(mod->on, on) << id;
    }
    EXPECT_TRUE(w.s().nav.overlay);

    // Archive and delete go through the confirmation.
    for (const char* button : {"chan-delete", "chan-archive"}) {
        Window plain;
        plain.open(OverlayKind::ManageChannel, 8);
        ASSERT_TRUE(plain.click(button));
        EXPECT_TRUE(plain.drain().empty()) << button;
        plain.draw();
        ASSERT_TRUE(plain.w->click("confirm-go")) << button;
        plain.t.run_until_parked();
        auto q = plain.drain();
        ASSERT_EQ(q.size(), 1u) << button;
        if (std::string_view(button) == "chan-delete")
            EXPECT_EQ(q[0].as<R::DeleteSpace>()->space, 8);
        else
            EXPECT_TRUE(q[0].as<R::ArchiveSpace>()->archived);
    }
}

// ---- the information panel ----

TEST(ChannelInfo, MembersWithoutBotsPinsAndDescription) {
    const std::int64_t bots[] = {6, 9};
    const std::vector<net::Member> list = {member(5, "A"), member(6, "Bot"), member(7, "B"),
                                           member(9, "Bot 2")};
    std::span<const net::Member> rest(list);
    std::vector<std::int64_t> seen;
    while (auto m = manage::non_bot_members(rest, bots))
        seen.push_back(m->id);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{5, 7}));

    Window w;
    w.edit([](Sevo& s, auto&) {
        s.loaded.space_details = true;
        s.nav.pane = {PaneKind::Space, 8};
        // Thirteen people and a bot of the domain.
        for (std::int64_t i = 0; i < 14; ++i)
            s.loaded.members[8].push_back(member(100 + i, "Člověk " + std::to_string(i)));
        net::Person bot;
        bot.id = 113;
        bot.is_bot = true;
        s.loaded.people[1] = {bot};
        for (std::int64_t i = 0; i < 6; ++i) {
            net::Pinned p;
            p.message = 500 + i;
            p.thread = 70;
            p.excerpt = "Připnuto " + std::to_string(i);
            s.loaded.pinned[8].push_back(p);
        }
    });
    w.draw();
    ASSERT_TRUE(w.shows("info"));
    // The list's own topic is not the description: only the open conversation's.
    EXPECT_NE(w.text("info-description").find("Bez popisu"), std::string::npos);
    EXPECT_NE(w.text("info").find("Členové (13)"), std::string::npos);
    EXPECT_TRUE(w.shows("info-face-111"));
    EXPECT_FALSE(w.shows("info-face-112"));
    EXPECT_FALSE(w.shows("info-face-113"));
    EXPECT_NE(w.text("info").find("Připnuté (6)"), std::string::npos);
    EXPECT_TRUE(w.shows("info-pin-504"));
    EXPECT_FALSE(w.shows("info-pin-505"));
    EXPECT_TRUE(w.shows("info-pins"));
    EXPECT_NE(w.text("info").find("Soubory (0)"), std::string::npos);
    // The channel's shown posts carry its description, and a change of it
    // reaches them; an open conversation of the channel is fresher still.
    w.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        net::Feed feed;
        feed.space = 8;
        feed.topic = "Starý popis";
        s.nav.space_conversation = Sevo::SpaceConversation{8, feed, std::nullopt};
        s.apply_live(net::live::TopicChanged{8, "Popis kanálu"}, cx);
        s.loaded.pinned[8].pop_back();
    });
    w.draw();
    EXPECT_EQ(w.text("info-description"), "Popis kanálu");
    EXPECT_FALSE(w.shows("info-pins"));
    w.edit([](Sevo& s, auto&) {
        s.nav.thread = conversation(70, 8);
        s.nav.thread->topic = "Z konverzace";
    });
    w.draw();
    EXPECT_EQ(w.text("info-description"), "Z konverzace");

    // A face opens the person's card, a pin its thread at the message.
    w.drain();
    ASSERT_TRUE(w.click("info-face-101"));
    ASSERT_TRUE(w.s().nav.overlay);
    EXPECT_EQ(w.s().nav.overlay->kind, OverlayKind::Person);
    EXPECT_EQ(std::get<PersonSubject>(w.s().nav.overlay->of).person, 101);
    w.edit([](Sevo& s, auto&) { s.nav.overlay.reset(); });
    w.drain();
    ASSERT_TRUE(w.click("info-pin-502"));
    auto q = w.drain();
    ASSERT_EQ(w.count<R::LoadThreadAround>(q), 1u);
    EXPECT_EQ(w.s().nav.scroll_mark, 502);
    // The panel's links are coloured text with the plain pointer.
    w.w->mouse_move(w.w->bounds("info-members").center());
    EXPECT_EQ(w.w->find("info-members")->style.cursor, gui::CursorStyle::Arrow);
    ASSERT_TRUE(w.click("info-members"));
    EXPECT_EQ(w.count<R::LoadSpaceMembers>(w.drain()), 1u);
    ASSERT_TRUE(w.click("info-close"));
    EXPECT_FALSE(w.s().loaded.space_details);
    EXPECT_FALSE(w.shows("info"));
}

// A pin shows its excerpt's text without its marks, and its time by the
// offset of its own instant, whatever offset was read at start: at 0:30 of
// a summer night, with the winter offset read, a pin seven hours old is of
// the day before.
TEST(ChannelInfo, APinsExcerptAsGivenAndItsTimeByItsOwnOffset) {
    const std::int64_t now = 1752532200; // 2025-07-15 0:30 in Prague (+02:00)
    ZoneAndClock zone("Europe/Prague", [] { return std::int64_t(1752532200); });
    Window w;
    w.edit([&](Sevo& s, auto&) {
        s.local.utc_offset = sevo_app::when::Offset::of(3600);
        s.loaded.space_details = true;
        s.nav.pane = {PaneKind::Space, 8};
        net::Pinned p;
        p.message = 500;
        p.thread = 70;
        p.author = {5, "Petr"};
        p.excerpt = "*a* b";
        p.at = now - 7 * 3600;
        s.loaded.pinned[8].push_back(p);
    });
    w.draw();
    const std::string pin = w.text("info-pin-500");
    EXPECT_NE(pin.find("*a* b"), std::string::npos) << "the excerpt as the server gave it: " << pin;
    EXPECT_NE(pin.find("Petr, včera"), std::string::npos) << pin;
}

TEST(ChannelInfo, PeoplePhotosAreAskedForOnce) {
    Window w;
    net::Person with_photo, without;
    with_photo.id = 5;
    with_photo.photo = 1;
    without.id = 6;
    w.reply(net::Reply::People{{with_photo, without}, 1});
    w.reply(net::Reply::People{{with_photo}, 1});
    auto q = w.drain();
    ASSERT_EQ(w.count<R::FetchPicture>(q), 1u);
    for (const auto& r : q) {
        if (const auto* f = r.as<R::FetchPicture>()) {
            EXPECT_EQ(f->url, net::person_photo_url(w.s().session.server, 5));
        }
    }
}

// ---- against the team server ----

TEST(ManageServed, ChangesOfTheDialogsReachTheServerAndComeBack) {
    test_team::Options options;
    options.demo = true;
    SignedIn h(options, nullptr, std::nullopt);
    const auto d = h.server.demo();
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    auto click = [&](const std::string& id) {
        const bool hit = w.click(id);
        h.t.run_until_parked();
        w.draw();
        return hit;
    };
    auto soon = [&](auto done) {
        return h.t.run_until(
            [&] {
                w.draw();
                return done();
            },
            5s);
    };
    auto record = [&] { return h.s().find_space(d.second); };
    const std::string space = std::to_string(d.second);
    h.entity().update(
        h.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) { s.open_channel_editor(d.second, cx); });
    ASSERT_TRUE(soon([&] { return w.find("moderated").has_value(); }));

    // Moderation: the channel's record comes back moderated with its rules.
    ASSERT_TRUE(click("moderated"));
    ASSERT_TRUE(soon([&] { return w.find("starts-1").has_value(); }));
    EXPECT_TRUE(record()->moderated);
    ASSERT_TRUE(click("starts-1"));
    EXPECT_TRUE(soon([&] { return record()->posting == "owners"; }));
    const std::string petr = "mod-" + space + "-" + std::to_string(d.petr);
    ASSERT_TRUE(soon([&] { return w.find(petr).has_value(); }));
    ASSERT_TRUE(click(petr));
    EXPECT_TRUE(soon([&] {
        for (const auto& m : h.s().loaded.members.at(d.second))
            if (m.id == d.petr)
                return m.moderator;
        return false;
    }));

    // The name and the description.
    h.entity().update(h.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.set_field(FieldId::ChanName, "Nápady", cx.app);
        s.set_field(FieldId::ChanDesc, "Co zkusit", cx.app);
    });
    w.draw();
    ASSERT_TRUE(click("chan-save"));
    EXPECT_TRUE(soon([&] { return record()->name == "Nápady" && record()->topic == "Co zkusit"; }));
    EXPECT_EQ(h.wait_for("/api/spaces/" + space + "/topic", "POST").at(0).body,
              R"({"topic":"Co zkusit"})");

    // A public team the user is not in: "Připojit" takes the user in.
    const std::int64_t team = h.server.add_team(d.domain, "Marketing");
    h.server.leave_team(team, h.server.options().account.id);
    h.entity().update(h.t.app(),
                      [&](Sevo& s, gui::Context<Sevo>&) { home::browse_domain(s, d.domain); });
    const std::string join = "join-team-" + std::to_string(team);
    ASSERT_TRUE(soon([&] { return w.find(join).has_value(); }));
    ASSERT_TRUE(click(join));
    EXPECT_TRUE(soon([&] {
        for (const auto& t : h.s().loaded.domain_teams.at(d.domain))
            if (t.id == team)
                return t.inside;
        return false;
    }));
    EXPECT_EQ(h.wait_for("/api/teams/" + std::to_string(team) + "/members", "POST").at(0).body,
              R"({"person":null,"remove":false,"role":null})");
}

} // namespace
