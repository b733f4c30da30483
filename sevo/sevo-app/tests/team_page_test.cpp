// The team page headless: its tabs by role, header and buttons, the member
// sections with the search, role menu and removal, the channels table with
// its one action per row and the deleted channels, the settings tab's save,
// switches and code, the activity table; and the small helpers beside it.
#include "sevo_app/ui/team/helpers.hpp"
#include "sevo_app/ui/team/page.hpp"

#include "main_window_harness.hpp"

#include "jsonkit/write.hpp"

#include <gtest/gtest.h>

namespace {

using namespace main_window_harness;
using sevo_app::ui::FieldId;
using sevo_app::ui::OverlayKind;
using sevo_app::ui::PaneKind;
using sevo_app::ui::TeamTab;
namespace team = sevo_app::ui::team;

// Every reply these tests hand in carries this id, the same one that `a_team` gives the opened
// team, so the lists land on the team that is on the page.
constexpr std::int64_t kTeam = 30;

// Flags a test does not set keep the defaults of `net::Team`. The count of 7 differs from the
// length of every member list used below, so the summary tells whether it shows this number or the
// loaded list.
net::Team a_team(std::string role = "owner") {
    net::Team t;
    t.id = kTeam;
    t.name = "Vývoj";
    t.description = "Kdo staví aplikaci";
    t.role = std::move(role);
    t.members = 7;
    return t;
}

// The values go in by position, so they must follow the field order of `net::Member`; the leading
// flag stays false for all members made here.
net::Member member(std::int64_t id, const char* name, const char* role) {
    return net::Member{false, id, name, role};
}

// Starts as a joined channel with no other flag set. A test then changes the flag it is about, so
// a differing row comes from that flag.
net::TeamChannel channel(std::int64_t id, const char* name) {
    net::TeamChannel c;
    c.id = id;
    c.name = name;
    c.inside = true;
    return c;
}

// Tall enough for the whole settings tab.
struct TeamPage : RailWindow {
    TeamPage() : RailWindow({}, "Jana Nováková", "listek", std::nullopt, {1300, 1300}) {}
    // The team has to arrive in a `Me` reply before `open_team` can name it by id. The drain
    // throws away what opening asked for, so a test's next `drain()` holds only the requests of
    // its own clicks, and the draw puts the rows in place for those clicks. It may be called again
    // on the same window to bring a changed team, as the code test does.
    void open(const net::Team& t, TeamTab tab = TeamTab::Members) {
        net::Me me = sample_me();
        me.domains[0].teams = {t};
        reply(net::Reply::Me{me});
        edit([&](Sevo& s, auto& cx) { s.open_team(t.id, tab, cx); });
        drain();
        draw();
    }
    // Stands in for the answer to `LoadTeamMembers`; the rows can be looked up only after the
    // draw.
    void members(std::vector<net::Member> list) {
        reply(net::Reply::TeamMembers{std::move(list), kTeam});
        draw();
    }
    // Looks among the elements that were built, so a row scrolled far out of view counts as not
    // shown even though its member is in the list.
    bool shown(std::string_view id) { return w->find(id).has_value(); }
    // The texts of all the parts run together without separators, which is why expected strings
    // read like "Vlastníci (0)Členové (0)".
    std::string page() { return w->text("team-page"); }
};

// Reads tabs from index 0 and stops at the first id that is missing, so it relies on the tabs
// being numbered without gaps. A page without tabs gives an empty list.
std::vector<std::string> tab_texts(TeamPage& p) {
    std::vector<std::string> out;
    for (int i = 0; p.shown("team-tabs-tab-" + std::to_string(i)); ++i)
        out.push_back(p.w->text("team-tabs-tab-" + std::to_string(i)));
    return out;
}

// An owner may add people even with `may_add` false, while a member needs that flag. Archiving
// takes the add button from both and gives the restore button to the owner alone.
TEST(TeamPage, TabsHeaderAndButtonsFollowTheRoleAndTheTeamsState) {
    struct Case {
        const char* role;
        bool archived, may_add;
        std::vector<std::string> tabs;
        bool restore, add;
    };
    const std::vector<std::string> all{"Členové", "Kanály", "Nastavení", "Analytika"};
    const std::vector<std::string> two{"Členové", "Kanály"};
    for (const Case& c : {
             Case{"owner", false, false, all, false, true},
             Case{"owner", true, false, all, true, false},
             Case{"member", false, false, two, false, false},
             Case{"member", false, true, two, false, true},
             Case{"member", true, true, two, false, false},
             // Only the exact word makes an owner.
             Case{"Owner", false, false, two, false, false},
         }) {
        SCOPED_TRACE(std::string(c.role) + (c.archived ? " archived" : "") +
                     (c.may_add ? " may add" : ""));
        // A fresh window for each case, so no tab or team is carried over from the one before.
        TeamPage p;
        net::Team t = a_team(c.role);
        t.archived = c.archived;
        t.may_add = c.may_add;
        // Members are opened on the settings tab too, although they have no such tab: that is the
        // case where the page has to fall back to the member list.
        p.open(t, TeamTab::Settings);
        EXPECT_EQ(tab_texts(p), c.tabs);
        // Someone who is no owner sees the members on the settings tab's value.
        EXPECT_EQ(p.shown("team-settings"), c.tabs.size() == 4);
        // The search field belongs to the member list, so finding it proves that the fallback drew
        // that tab and did not merely leave the settings out.
        EXPECT_EQ(p.shown("TeamSearch"), c.tabs.size() == 2);
        // Owners are still on the settings tab here. The click brings every case to the same tab
        // before the buttons are compared.
        ASSERT_TRUE(p.click("team-tabs-tab-0"));
        EXPECT_EQ(p.shown("team-restore"), c.restore);
        EXPECT_EQ(p.shown("team-add-open"), c.add);
    }
}

TEST(TeamPage, TheSummaryCountsPeopleInCzechAndTheMembersWhenLoaded) {
    // Three forms: 1 alone, 2 to 4, and all the rest with 0 among them. 21 takes the form of 5 and
    // not that of 1, so the last digit does not decide.
    for (auto [n, text] : std::vector<std::pair<std::uint64_t, const char*>>{
             {0, "0 lidí"}, {1, "1 člověk"}, {2, "2 lidé"}, {4, "4 lidé"}, {5, "5 lidí"},
             {21, "21 lidí"}})
        EXPECT_EQ(team::people_count_text(n), text);

    TeamPage p;
    net::Team t = a_team();
    // Both flags at once fix the order of the words: archived, then private, then the count. The
    // joined text below also needs nothing to stand between the name and the summary, and the
    // description is empty.
    t.archived = t.is_private = true;
    t.description.clear();
    p.open(t);
    // Before the members come, the team's own count and empty sections.
    EXPECT_NE(p.page().find("VývojArchivovaný, Soukromý, 7 lidí"), std::string::npos) << p.page();
    EXPECT_NE(p.page().find("Vlastníci (0)Členové (0)"), std::string::npos);
    // Three loaded members replace the team's own 7, and the form changes with the number, from
    // "lidí" to "lidé". The guest is counted like anyone else.
    p.members({member(4, "Jana Nováková", "owner"), member(5, "Petr Svoboda", "member"),
               member(6, "Eva Nováková", "guest")});
    EXPECT_NE(p.page().find("Archivovaný, Soukromý, 3 lidé"), std::string::npos);
}

TEST(TeamPage, MembersSplitIntoOwnersAndOthersAndTheSearchFiltersBoth) {
    TeamPage p;
    p.open(a_team());
    // The owners are 4 and 8 and the rest 5 and 6. "Vlastník" is the label on the screen, not the
    // role's word "owner", so person 6 lands among the members.
    p.members({member(5, "Petr Svoboda", "member"), member(4, "Jana Nováková", "owner"),
               member(6, "Eva Nováková", "Vlastník"), member(8, "Olga Nová", "owner")});
    EXPECT_NE(p.page().find("Vlastníci (2)"), std::string::npos);
    EXPECT_NE(p.page().find("Členové (2)"), std::string::npos);
    // The own row reads "(vy)" and has no role menu or removal, even for an owner.
    EXPECT_TRUE(p.w->text("team-member-4").ends_with("Jana Nováková (vy)Vlastník"));
    EXPECT_FALSE(p.shown("team-role-4") || p.shown("team-out-4"));
    // A role the app does not know is a member's.
    EXPECT_TRUE(p.w->text("team-member-6").ends_with("Člen"));
    // Person 8 came last in the reply but stands above person 5, because the owners' section is
    // drawn first.
    EXPECT_LT(p.w->bounds("team-member-8").origin.y, p.w->bounds("team-member-5").origin.y);

    // The blanks around the query are dropped and case is ignored, the accented Á included. "nová"
    // is found inside "Nováková" as well as in "Nová", so both owners and one member stay.
    p.set(FieldId::TeamSearch, "  NOVÁ ");
    EXPECT_NE(p.page().find("Vlastníci (2)"), std::string::npos);
    EXPECT_NE(p.page().find("Členové (1)"), std::string::npos);
    EXPECT_FALSE(p.shown("team-member-5"));
    EXPECT_NE(p.page().find("4 lidé"), std::string::npos) << "the header counts everybody";
    // A new text replaces the old filter instead of narrowing it further: Petr Svoboda, hidden a
    // moment ago, is now the only match, and the owners' section stays with a zero.
    p.set(FieldId::TeamSearch, "svob");
    EXPECT_NE(p.page().find("Vlastníci (0)Členové (1)"), std::string::npos);
}

TEST(TeamPage, AThousandMembersBuildOnlyTheRowsNearTheView) {
    TeamPage p;
    p.open(a_team());
    // Ids run from 100 to 1099 with the first ten as owners, so 100 is the top row and 1099 the
    // bottom one.
    std::vector<net::Member> list;
    for (std::int64_t i = 0; i < 1000; ++i)
        list.push_back(member(100 + i, "Člověk", i < 10 ? "owner" : "member"));
    p.members(list);
    EXPECT_TRUE(p.shown("team-member-100"));
    EXPECT_FALSE(p.shown("team-member-1099"));
    // The page is as tall as all its rows, and the last one comes into view.
    for (int i = 0; i < 200 && !p.shown("team-member-1099"); ++i) {
        // Rows are built while drawing, so each step of the wheel needs its own draw before the
        // last row can be looked for. The limit of 200 steps makes a list that never gets there
        // fail the check below instead of looping forever.
        p.w->scroll({800, 700}, {0, -2000});
        p.draw();
    }
    EXPECT_TRUE(p.shown("team-member-1099"));
    // Rows are also dropped once they are far above the view, so the number built stays small
    // wherever the page is scrolled.
    EXPECT_FALSE(p.shown("team-member-100"));
}

TEST(TeamPage, AMemberSeesPlainRolesAndNoRemoval) {
    TeamPage p;
    // Neither person listed here is the account itself, so the missing controls come from the
    // viewer's role and not from the rule for the own row.
    p.open(a_team("member"));
    p.members({member(5, "Petr Svoboda", "owner"), member(6, "Eva Dvořáková", "member")});
    for (const char* id : {"team-role-5", "team-out-5", "team-role-6", "team-out-6"})
        EXPECT_FALSE(p.shown(id)) << id;
    EXPECT_TRUE(p.w->text("team-member-5").ends_with("Vlastník"));
}

TEST(TeamPage, TheRoleMenuSendsOnlyAChangeAndReloadsAndRemovalAsksNothing) {
    TeamPage p;
    p.open(a_team());
    p.members({member(4, "Jana Nováková", "owner"), member(5, "Petr Svoboda", "member"),
               member(6, "Eva Dvořáková", "guest")});
    // Opens the person's role menu, picks an entry by its position (0 is "Člen", 1 is the owner)
    // and returns the requests that this caused, leaving none behind for the next call.
    auto choose = [&](std::int64_t who, int entry) {
        const std::string id = std::to_string(who);
        EXPECT_TRUE(p.click("team-role-" + id));
        const std::string item = "team-role-drop-" + id + "-menu-item-" + std::to_string(entry);
        EXPECT_TRUE(p.click(item)) << item;
        return p.drain();
    };
    // "Člen" for a member, or for a role the app does not know: nothing.
    EXPECT_TRUE(choose(5, 0).empty());
    // The guest's row already reads "Člen", so choosing that entry changes nothing on the screen
    // and must not quietly overwrite the unknown role with "member".
    EXPECT_TRUE(choose(6, 0).empty());
    auto sent = choose(5, 1);
    // The change goes first and the reload second; the other way round the list could come back
    // with the old role.
    ASSERT_EQ(sent.size(), 2u);
    const auto* role = sent[0].as<R::SetTeamMember>();
    ASSERT_TRUE(role);
    EXPECT_EQ(role->team, kTeam);
    EXPECT_EQ(role->person, 5);
    EXPECT_FALSE(role->remove);
    EXPECT_EQ(role->role, "owner");
    ASSERT_TRUE(sent[1].as<R::LoadTeamMembers>());
    // The row changes only with the reloaded list.
    EXPECT_TRUE(p.w->text("team-member-5").ends_with("Člen"));
    p.members({member(4, "Jana Nováková", "owner"), member(5, "Petr Svoboda", "owner")});
    EXPECT_TRUE(p.w->text("team-member-5").ends_with("Vlastník"));
    EXPECT_NE(p.page().find("Vlastníci (2)"), std::string::npos);

    // Two clicks without a reply between them: there is no question to answer, and the row with
    // its button stays until a new list arrives. Each click therefore sends its own removal and
    // reload, four requests in all.
    ASSERT_TRUE(p.click("team-out-5"));
    ASSERT_TRUE(p.click("team-out-5"));
    sent = p.drain();
    ASSERT_EQ(sent.size(), 4u);
    for (std::size_t i : {0u, 2u}) {
        const auto* out = sent[i].as<R::SetTeamMember>();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->person, 5);
        EXPECT_TRUE(out->remove);
        // A removal leaves the role unset, so one request never both changes a role and removes
        // the person.
        EXPECT_FALSE(out->role);
        EXPECT_TRUE(sent[i + 1].as<R::LoadTeamMembers>());
    }
}

TEST(TeamPage, TabClicksSwitchAndAnalyticsAsksForItsChartEachTime) {
    TeamPage p;
    p.open(a_team());
    ASSERT_TRUE(p.click("team-tabs-tab-1"));
    EXPECT_EQ(p.s().rail_state.team_tab, TeamTab::Channels);
    // Going to the channels tab only changes what is drawn; it asks for nothing by itself, unlike
    // the analytics tab.
    EXPECT_TRUE(p.drain().empty());
    // The second round clicks the tab that is already open, and it still asks again, so a click
    // there doubles as a refresh.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(p.click("team-tabs-tab-3"));
        auto sent = p.drain();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_TRUE(sent[0].as<R::LoadTeamActivity>());
    }
    EXPECT_TRUE(p.shown("team-analytics"));
    // The tab bar takes the focus and the arrow keys step through its tabs,
    // round from the last to the first.
    p.w->keystrokes("right");
    p.draw();
    EXPECT_EQ(p.s().rail_state.team_tab, TeamTab::Members);
    p.w->keystrokes("right");
    p.draw();
    EXPECT_EQ(p.s().rail_state.team_tab, TeamTab::Channels);
}

TEST(TeamPage, AddAndRestoreButtonsOpenTheDialogAndAskForTheTeamBack) {
    TeamPage p;
    p.open(a_team());
    ASSERT_TRUE(p.click("team-add-open"));
    ASSERT_TRUE(p.s().nav.overlay);
    EXPECT_EQ(p.s().nav.overlay->kind, OverlayKind::AddMembers);
    // The dialog has to know which team it adds to. `std::get` throws if the overlay was opened
    // for another kind of subject, which fails the test as well.
    EXPECT_EQ(std::get<sevo_app::ui::TeamSubject>(p.s().nav.overlay->of).team, kTeam);

    // Needs a second window with an archived team, since the add and the restore button are never
    // offered together.
    TeamPage archived;
    net::Team t = a_team();
    t.archived = true;
    archived.open(t);
    ASSERT_TRUE(archived.click("team-restore"));
    auto sent = archived.drain();
    ASSERT_EQ(sent.size(), 1u);
    const auto* restore = sent[0].as<R::ArchiveTeam>();
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->team, kTeam);
    // Bringing a team back is the archive request with its flag turned off; there is no separate
    // request for it.
    EXPECT_FALSE(restore->archived);
}

// ---- the channels tab ----

TEST(TeamChannels, EachRowOffersTheOneActionItsFlagsAllow) {
    struct Case {
        const char* what;
        std::string role;
        bool may_delete;
        net::TeamChannel ch;
        const char* label; // none: no button
    };
    // Each channel differs from a plain joined one in a single flag. An archived channel is the
    // only kind here whose action also depends on the viewer: it takes an owner or `may_delete`.
    net::TeamChannel general = channel(11, "Obecné");
    general.general = true;
    net::TeamChannel hidden = channel(12, "Skryté");
    hidden.hidden = true;
    net::TeamChannel plain = channel(13, "Návrhy");
    net::TeamChannel outside = channel(14, "Cizí");
    outside.inside = false;
    net::TeamChannel archived = channel(15, "Staré");
    archived.archived = true;
    for (const Case& c : {
             Case{"general", "owner", false, general, nullptr},
             Case{"hidden", "member", false, hidden, "Zobrazit"},
             Case{"visible", "member", false, plain, "Skrýt"},
             Case{"outside", "member", false, outside, "Připojit se"},
             Case{"archived, owner", "owner", false, archived, "Obnovit"},
             Case{"archived, may delete", "member", true, archived, "Obnovit"},
             Case{"archived, member", "member", false, archived, nullptr},
         }) {
        SCOPED_TRACE(c.what);
        TeamPage p;
        net::Team t = a_team(c.role);
        t.may_delete = c.may_delete;
        p.open(t, TeamTab::Channels);
        p.reply(net::Reply::TeamChannels{{c.ch}, kTeam});
        p.draw();
        const std::string act = "team-channel-act-" + std::to_string(c.ch.id);
        // Must stop the case on a mismatch: what follows reads the button's text and builds a
        // string from the label, which is null where no button is expected.
        ASSERT_EQ(p.shown(act), c.label != nullptr);
        if (!c.label)
            continue;
        EXPECT_EQ(p.w->text(act), c.label);
        // The action's click is its own: the row's channel does not open.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(p.click(act));
        // The clicks reached the button without opening the row: the pane is still the team's and
        // has not become the channel's.
        EXPECT_EQ(p.s().nav.pane.kind, PaneKind::Team);
        // No reply came between the two clicks, so the button kept its label and the second click
        // sent the same pair again: the action at 0 and 2, the reload of the channels right after
        // each.
        auto sent = p.drain();
        ASSERT_EQ(sent.size(), 4u);
        // Hiding and showing share one request and differ in `on`, which is true only for "Skrýt".
        // Restoring is the archive request with false, and joining is a membership request that
        // names no person.
        for (std::size_t i : {0u, 2u}) {
            EXPECT_TRUE(sent[i + 1].as<R::LoadTeamChannels>());
            if (const auto* h = sent[i].as<R::HideSpace>())
                EXPECT_EQ(h->on, std::string(c.label) == "Skrýt");
            else if (const auto* a = sent[i].as<R::ArchiveSpace>())
                EXPECT_FALSE(a->archived);
            else if (const auto* j = sent[i].as<R::SetSpaceMember>())
                EXPECT_TRUE(!j->person && !j->remove);
            else
                ADD_FAILURE() << "unexpected request " << sent[i].index();
        }
    }
}

TEST(TeamChannels, OnlyJoinedOpenChannelsOpenAndCellsShowTheirData) {
    // The clock is pinned because the last-activity cell is worded relative to now: 30 seconds ago
    // reads "teď".
    ZoneAndClock zone("UTC", [] { return std::int64_t(1766131200); });
    TeamPage p;
    p.open(a_team(), TeamTab::Channels);
    net::Team t = a_team();
    net::TeamChannel open = channel(13, "Návrhy");
    open.topic = "Nápady";
    open.members = 12;
    open.last_at = 1766131200 - 30;
    open.is_private = true;
    net::TeamChannel outside = channel(14, "Cizí");
    outside.inside = false;
    net::TeamChannel archived = channel(15, "Staré");
    archived.archived = true;
    net::TeamChannel wordy = channel(16, "Kanál s opravdu velmi dlouhým názvem, který se nevejde");
    p.reply(net::Reply::TeamChannels{{open, outside, archived, wordy}, kTeam});
    p.draw();
    // The cells in order: name, topic, member count, last activity, action. Being private adds no
    // text.
    EXPECT_EQ(p.w->text("team-channel-13"), "NávrhyNápady12teďSkrýt");
    // Without a topic or a last message those cells are empty, while a member count of zero is
    // still written out.
    EXPECT_EQ(p.w->text("team-channel-15"), "Staré0Obnovit");
    // Short or long, every name has the same box.
    for (const char* name : {"team-channel-name-13", "team-channel-name-16"})
        EXPECT_FLOAT_EQ(p.w->bounds(name).size.width, 180) << name;
    // Both clicks find their row, yet neither a channel the account has not joined nor an archived
    // one opens or asks for anything.
    ASSERT_TRUE(p.click("team-channel-14"));
    ASSERT_TRUE(p.click("team-channel-15"));
    EXPECT_EQ(p.s().nav.pane.kind, PaneKind::Team);
    EXPECT_TRUE(p.drain().empty());
    ASSERT_TRUE(p.click("team-channel-13"));
    EXPECT_EQ(p.s().nav.pane, (sevo_app::ui::Pane{PaneKind::Space, 13}));
    auto sent = p.drain();
    ASSERT_FALSE(sent.empty());
    EXPECT_TRUE(sent[0].as<R::LoadSpaceThreads>());
}

TEST(TeamChannels, DeletedChannelsAreTheOwnersAndLeaveAtOnceWhenRestored) {
    ZoneAndClock zone("UTC", [] { return std::int64_t(1766131200); });
    // The first time is midnight UTC on 1 December 2024. With the zone pinned to UTC it reads "1.
    // 12. 2024"; in a zone west of it the same moment would still be 30 November.
    std::vector<net::DeletedChannel> gone{{21, "Pryč", false, 1733011200}, {22, "Tajné", true, 1766131200}};
    for (const char* role : {"owner", "member"}) {
        SCOPED_TRACE(role);
        TeamPage p;
        net::Team t = a_team(role);
        // Both roles get the right to delete, and the same list is handed to both pages below, so
        // the role alone decides who sees the deleted channels.
        t.may_delete = true;
        p.open(t, TeamTab::Channels);
        p.reply(net::Reply::DeletedChannels{gone, kTeam});
        p.draw();
        const bool owner = std::string(role) == "owner";
        ASSERT_EQ(p.shown("team-deleted-21"), owner);
        if (!owner)
            continue;
        EXPECT_EQ(p.w->text("team-deleted-21"), "Pryč1. 12. 2024Obnovit");
        ASSERT_TRUE(p.click("team-deleted-restore-21"));
        auto sent = p.drain();
        // One request and no reload: the row is taken off the page at the click, before any
        // answer, and the other deleted channel stays.
        ASSERT_EQ(sent.size(), 1u);
        const auto* r = sent[0].as<R::RestoreSpace>();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->space, 21);
        EXPECT_FALSE(p.shown("team-deleted-21"));
        EXPECT_TRUE(p.shown("team-deleted-22"));
    }
}

// ---- the settings tab ----

// The texts are sent as typed, blanks and all: a change of blanks alone is a
// change the button offers and the save sends.
TEST(TeamSettings, SaveSendsOnlyWhatChangedAsTyped) {
    struct Case {
        const char* name;
        const char* desc;
        // Which of the two requests the case expects; both false means that the save sends
        // nothing.
        bool rename, describe;
    };
    for (const Case& c : {
             Case{"Vývoj", "Kdo staví aplikaci", false, false},
             Case{"Vývoj", " Nový popis ", false, true},
             Case{"vývoj", "Kdo staví aplikaci", true, false},
             Case{"  Vývoj a provoz ", "", true, true},
             Case{"Vývoj ", "Kdo staví aplikaci", true, false},
         }) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.desc);
        TeamPage p;
        p.open(a_team(), TeamTab::Settings);
        p.set(FieldId::TeamName, c.name);
        p.set(FieldId::TeamDesc, c.desc);
        // The click finds the button even when nothing changed; in that case the empty drain is
        // what shows that the save did nothing.
        EXPECT_TRUE(p.click("team-save"));
        auto sent = p.drain();
        ASSERT_EQ(sent.size(), std::size_t(c.rename) + std::size_t(c.describe));
        // The rename goes out first. With both changed the description sits at index 1; with the
        // description alone it sits at 0, so the index moves on only past a rename.
        std::size_t i = 0;
        if (c.rename) {
            const auto* r = sent[i++].as<R::RenameTeam>();
            ASSERT_TRUE(r);
            EXPECT_EQ(r->name, c.name);
        }
        if (c.describe) {
            const auto* r = sent[i].as<R::SetTeamSettings>();
            ASSERT_TRUE(r);
            // Compared as whole JSON text, so a second key beside the description would fail. An
            // emptied description is sent as an empty string and not left out.
            EXPECT_EQ(jsonkit::to_string(r->settings),
                      jsonkit::to_string(jsonkit::Object{
                          {"description", std::string(c.desc)}}));
        }
    }
}

TEST(TeamSettings, SwitchesAskForTheOppositeAndStayUntilTheTeamComesBack) {
    TeamPage p;
    net::Team t = a_team();
    // One switch starts off, so the test sees both directions: this one asks for true and the
    // others, which start on, ask for false.
    t.may_add = false;
    t.mention_team = true;
    p.open(t, TeamTab::Settings);
    // Each body holds the one key of its switch and nothing else, so flipping one cannot write
    // back stale values of the others.
    for (auto [row, body] : std::vector<std::pair<const char*, const char*>>{
             {"perm-create", R"({"may_create":false})"},
             {"perm-delete", R"({"may_delete":false})"},
             {"perm-add", R"({"may_add":true})"},
             {"mention-team", R"({"mention_team":false})"},
             {"mention-channel", R"({"mention_channel":false})"}}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(p.click(row));
        auto sent = p.drain();
        ASSERT_EQ(sent.size(), 1u);
        const auto* r = sent[0].as<R::SetTeamSettings>();
        ASSERT_TRUE(r);
        EXPECT_EQ(jsonkit::to_string(r->settings), body);
    }
}

TEST(TeamSettings, TheCodeIsMadeCopiedAsTextRenewedAndRemoved) {
    TeamPage p;
    net::Team t = a_team();
    t.archived = true;
    p.open(t, TeamTab::Settings);
    // Archived without a code: nothing to make, and the team can come back.
    ASSERT_TRUE(p.shown("code-make"));
    // The result of the click is left unchecked on purpose of the rule tested here: whether or not
    // the button takes it, no request may follow for an archived team.
    p.click("code-make");
    EXPECT_TRUE(p.drain().empty());
    EXPECT_TRUE(p.shown("team-unarchive"));
    EXPECT_FALSE(p.shown("team-archive"));

    TeamPage q;
    t.archived = false;
    q.open(t, TeamTab::Settings);
    ASSERT_TRUE(q.click("code-make"));
    auto sent = q.drain();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].as<R::SetTeamCode>());
    // Making a code is the code request with `off` false; the renewal below sends the very same
    // thing.
    EXPECT_FALSE(sent[0].as<R::SetTeamCode>()->off);
    // "Archivovat tým" only asks; the question sends.
    ASSERT_TRUE(q.click("team-archive"));
    EXPECT_TRUE(q.drain().empty());
    q.draw();
    ASSERT_TRUE(q.w->click("confirm-go"));
    // Runs the work that the answer to the question left waiting; the archive request has to be
    // out before the drain looks for it.
    q.t.run_until_parked();
    sent = q.drain();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].as<R::ArchiveTeam>());
    EXPECT_TRUE(sent[0].as<R::ArchiveTeam>()->archived);

    // The code holds characters that mean markup in HTML. It must be shown and copied letter for
    // letter, with the clipboard's HTML part left empty.
    t.code = "K7Q2<b>";
    q.open(t, TeamTab::Settings);
    EXPECT_EQ(q.w->text("team-code"), "K7Q2<b>");
    ASSERT_TRUE(q.click("code-copy"));
    EXPECT_TRUE(q.drain().empty());
    ASSERT_TRUE(q.t.platform().clipboard);
    EXPECT_EQ(q.t.platform().clipboard->text, "K7Q2<b>");
    EXPECT_TRUE(q.t.platform().clipboard->html.empty());
    EXPECT_EQ(q.s().loaded.notice, "Kód zkopírován");
    // No reply follows the first click, so the code and its buttons are still there for the second
    // one.
    for (auto [id, off] : {std::pair{"code-reset", false}, std::pair{"code-off", true}}) {
        ASSERT_TRUE(q.click(id));
        sent = q.drain();
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_TRUE(sent[0].as<R::SetTeamCode>());
        EXPECT_EQ(sent[0].as<R::SetTeamCode>()->off, off) << id;
    }
}

// ---- the analytics tab ----

TEST(TeamAnalytics, WeekColumnsEndWithThisWeeksMondayAndBarsScaleToTheBusiest) {
    // Sunday 21 December 2025, noon UTC: its week began on Monday the 15th.
    ZoneAndClock zone("UTC", [] { return std::int64_t(1766318400); });
    // Counts back in whole weeks from the Monday of the current week, oldest first: three weeks
    // give 1, 8 and 15 December.
    EXPECT_EQ(team::week_labels({false, {}}, 1766318400, 3),
              (std::vector<std::string>{"1. 12.", "8. 12.", "15. 12."}));
    TeamPage p;
    p.open(a_team(), TeamTab::Analytics);
    // Before any answer the table already has its headings, eight weeks from 27 October to 15
    // December, above the line saying that nothing happened.
    EXPECT_EQ(p.w->text("team-analytics"),
              "Zprávy za týden27. 10.3. 11.10. 11.17. 11.24. 11.1. 12.8. 12.15. 12."
              "Za posledních 8 týdnů nic");
    // Channels that counted no week ("weeks": [] each) are no activity.
    p.reply(net::Reply::TeamActivity{{{"Obecné", {}}, {"Návrhy", {}}}, kTeam});
    p.draw();
    EXPECT_EQ(p.w->text("team-analytics"),
              "Zprávy za týden27. 10.3. 11.10. 11.17. 11.24. 11.1. 12.8. 12.15. 12."
              "Za posledních 8 týdnů nic");
    // The headings are two, as many as the first channel has counts, while the second channel
    // still draws all three of its own: "281" is 2, 8 and 1.
    p.reply(net::Reply::TeamActivity{{{"Obecné", {0, 4}}, {"Návrhy", {2, 8, 1}}}, kTeam});
    p.draw();
    EXPECT_EQ(p.w->text("team-analytics"), "Zprávy za týden8. 12.15. 12.Obecné04Návrhy281");
    // Bars of 0, 14, 7, 28 and 3.5 pixels: the count's share of the busiest cell.
    for (auto [id, width] : std::vector<std::pair<const char*, float>>{
             {"team-bar-0-0", 0}, {"team-bar-0-1", 14}, {"team-bar-1-0", 7}, {"team-bar-1-1", 28},
             {"team-bar-1-2", 3.5f}})
        EXPECT_FLOAT_EQ(p.w->bounds(id).size.width, width) << id;
    // The zero count is grey beside the dark others, and at 150 % everything grows.
    core_kit::SCALE = 150;
    // The new scale shows with the next draw: the widest bar goes from 28 to 28 × 1.5 = 42 pixels.
    p.draw();
    EXPECT_FLOAT_EQ(p.w->bounds("team-bar-1-1").size.width, 42);
}

// ---- the small helpers ----

TEST(ViewHelpers, ClockTextsBecomeMinutesOrNothing) {
    using sevo_app::ui::meeting::parse_clock;
    // Hours times 60 plus minutes: 9:05 is 545, and 23:59 gives the largest value, 1439. A dot
    // serves as well as a colon, and blanks around the parts are ignored. A sign is accepted, but
    // minus is fine only before a zero hour. Both parts need digits, a second colon is refused,
    // and an hour too long for a number gives nothing instead of wrapping round.
    for (auto [text, minutes] : std::vector<std::pair<const char*, std::optional<std::uint32_t>>>{
             {"9:05", 545}, {" 9 . 05 ", 545}, {"23:59", 1439}, {"0:00", 0}, {"+7:05", 425},
             {"-0:15", 15}, {"24:00", {}}, {"12:60", {}}, {"-1:30", {}}, {"7", {}},
             {"12:", {}}, {":30", {}}, {"+:30", {}}, {"12:3a", {}}, {"12:30:45", {}},
             {"99999999999999999999:00", {}}})
        EXPECT_EQ(parse_clock(text), minutes) << text;
}

} // namespace
