// The channel and team menus of the chat list's rows, built on the main
// entity in the headless harness: which entries each kind of space and each
// right in the team gives, what choosing one queues or opens, and the
// question before an archive or a deletion with what confirming it sends.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"
#include "sevo_app/ui/rail/row_menus.hpp"

#include <kit/dialog.hpp>

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;

// A team of the user's with the role and rights given, and its channels:
// 40 ordinary, 41 general, 42 private; 50 a channel of a team that is not
// loaded, 60 a direct chat.
struct TeamRights {
    // The tables below fill this by position, so the order of the fields matters: {"member",
    // false, true} is a member who may delete, and {"member", false, false, true} one who may add.
    std::string role = "member";
    bool may_create = false, may_delete = false, may_add = false, hidden = false;
};

net::Me menu_me(const TeamRights& r) {
    net::Me me;
    // The user's own id; the member lists of the leaving test name the user by this number.
    me.id = 4;
    net::Domain d;
    d.id = 3;
    net::Team team;
    team.id = 7;
    team.name = "Vývoj";
    team.role = r.role;
    team.may_create = r.may_create;
    team.may_delete = r.may_delete;
    team.may_add = r.may_add;
    team.hidden = r.hidden;
    d.teams = {team};
    const auto space = [](std::int64_t id, std::optional<std::int64_t> in, const char* name,
                          const char* kind) {
        net::Space s;
        s.id = id;
        s.team = in;
        s.name = name;
        s.kind = kind;
        return s;
    };
    // The team number links a space to its rights. Team 99 is not among the domain's teams, so
    // channel 50 finds none, and the direct chat has no team at all.
    d.spaces = {space(40, 7, "Novinky", "channel"), space(41, 7, "Obecné", "channel"),
                space(42, 7, "Tajné", "channel"), space(50, 99, "Cizí", "channel"),
                space(60, std::nullopt, "Petr Malý", "direct")};
    // The flags are set by position in the list above: index 1 is space 41 and index 2 is space
    // 42. A space put in before them would move the flags to the wrong ones.
    d.spaces[1].general = true;
    d.spaces[2].is_private = true;
    me.domains = {d};
    return me;
}

// A main entity with the record of menu_me already loaded. The tests change its state through edit
// or space, build a menu from that state, and read what a chosen entry queued.
struct RowMenus : Offline {
    explicit RowMenus(const TeamRights& r = {}) { set_me(menu_me(r)); }
    void set_me(net::Me me) {
        // Taking in the record may queue requests of its own; the drain throws them away, so that
        // a test later counts just what its own step sent.
        reply(net::Reply::Me{std::move(me)});
        drain();
    }
    // Changes a loaded space in place, without a reply from the server. It reads the user record
    // without asking whether there is one, so it must not be called after a test has reset that
    // record; an unknown id changes nothing.
    template <class F> void space(std::int64_t id, F f) {
        edit([&](Sevo& s, gui::Context<Sevo>&) {
            for (auto& d : s.loaded.me->domains)
                for (auto& sp : d.spaces)
                    if (sp.id == id)
                        f(sp);
        });
    }
    // Builds the menu anew from the state of this moment. A test that wants an old menu keeps the
    // returned one and changes the state afterwards.
    kit::PopupMenu channel(std::int64_t space) {
        kit::PopupMenu m;
        channel::channel_menu(entity.downgrade(), space, m, t.app());
        return m;
    }
    kit::PopupMenu team(std::int64_t id) {
        kit::PopupMenu m;
        team::team_menu(entity.downgrade(), id, m, t.app());
        return m;
    }
    // Chooses the entry with the label, as a click in the window does, and
    // gives what that queued.
    std::vector<net::Request> choose(const kit::PopupMenu& m, const std::string& label) {
        // Takes the first entry whose label matches exactly and which has a handler, so a heading
        // is passed over even if its text is the same.
        for (const auto& item : m.items)
            if (item.label == label && item.handler) {
                item.handler(w->window(), t.app());
                // Work the handler put off must run before the drain, or its requests would be
                // missed here and turn up in the next step.
                t.run_until_parked();
                return drain();
            }
        // The empty result alone would look like an entry that sends nothing, which several tests
        // expect; the recorded failure tells the two apart.
        ADD_FAILURE() << "no entry " << label;
        return {};
    }
    std::size_t dialogs() { return kit::dialog_count(w->window(), t.app()); }
};

// One line per entry: the label with its icon, "✓" on the checked one,
// "[…]" around a heading that cannot be chosen, "—" for a separator.
std::vector<std::string> menu_lines(const kit::PopupMenu& m) {
    std::vector<std::string> out;
    for (const auto& item : m.items) {
        if (item.kind == kit::MenuItem::Kind::Separator) {
            out.push_back("—");
            continue;
        }
        // The parts come in a fixed order, label, icon, check, so the checked level reads "Veškerá
        // aktivita check ✓": the word check is the icon's name and the mark comes from the flag.
        std::string line = item.disabled ? "[" + item.label + "]" : item.label;
        if (!item.icon.empty())
            line += " " + item.icon;
        if (item.checked)
            line += " ✓";
        // An entry that can be chosen but does nothing gets this ending, so it fails the
        // comparison with the expected lines instead of passing by its label.
        if (!item.disabled && !item.handler)
            line += " (no handler)";
        out.push_back(line);
    }
    return out;
}

using MenuLines = std::vector<std::string>;

TEST(ChannelMenu, EntriesFollowTheKindOfSpaceAndTheRightsInItsTeam) {
    // The head of a channel's menu. menu_me sets no loudness, so the check on the first level is
    // what a space has by default.
    const MenuLines levels = {"[Oznámení kanálu]", "Veškerá aktivita check ✓", "Jen zmínky",
                          "Vypnuto", "—"};
    const auto with = [&](MenuLines tail) {
        MenuLines all = levels;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // The separator belongs to this group: without the right to delete, the line goes together
    // with the two entries.
    const MenuLines removal = {"—", "Archivovat kanál archive", "Odstranit kanál trash"};
    const auto plus = [](MenuLines a, const MenuLines& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const MenuLines plain = {"Připnout pin", "Skrýt kanál eye-off", "Spravovat kanál gear",
                         "Získat odkaz na kanál link"};
    // Filled by position as well; archived comes last with a default, so just the rows about
    // archived channels name it.
    struct Case {
        const char* what;
        TeamRights rights;
        std::int64_t space;
        MenuLines expected;
        bool archived = false;
    };
    // The owner rows leave the three rights false, so the role alone gives editing and removal.
    // For a member, may_create gives the editing entry and may_delete the removal group. The
    // general channel can be neither hidden nor removed, even by the owner. The role is compared
    // exactly: "Owner " counts as a plain member. An archived channel keeps the same entries and
    // labels.
    const Case cases[] = {
        {"owner", {"owner"}, 40,
         with(plus(plus(plain, {"Upravit kanál pencil"}), removal))},
        {"owner, private channel", {"owner"}, 42,
         with(plus(plus(plain, {"Upravit kanál pencil"}), removal))},
        {"owner, general channel", {"owner"}, 41,
         with({"Připnout pin", "Spravovat kanál gear", "Získat odkaz na kanál link",
               "Upravit kanál pencil"})},
        {"member without rights", {}, 40, with(plain)},
        {"member who may create", {"member", true}, 40,
         with(plus(plain, {"Upravit kanál pencil"}))},
        {"member who may delete", {"member", false, true}, 40, with(plus(plain, removal))},
        {"a role that only looks like owner", {"Owner "}, 40, with(plain)},
        {"team not loaded", {"owner"}, 50, with(plain)},
        {"direct chat", {"owner"}, 60, {"Připnout pin", "Ztlumit bell-off", "Skrýt archive"}},
        {"owner, archived channel", {"owner"}, 40,
         with(plus(plus(plain, {"Upravit kanál pencil"}), removal)), true},
        {"member who may delete, archived channel", {"member", false, true}, 40,
         with(plus(plain, removal)), true},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // A fresh entity for each row, as the role and rights are part of the loaded record.
        RowMenus m(c.rights);
        m.space(c.space, [&](net::Space& s) { s.archived = c.archived; });
        EXPECT_EQ(menu_lines(m.channel(c.space)), c.expected) << c.what;
    }

    // The labels follow the flags; the check follows the exact level.
    RowMenus m;
    m.space(40, [](net::Space& s) {
        s.pinned = true;
        s.loudness = "mentions";
    });
    // Positions in these lines: 0 the heading, 1 to 3 the levels, 4 the separator, 5 the pin
    // entry.
    const MenuLines pinned = menu_lines(m.channel(40));
    EXPECT_EQ(pinned[2], "Jen zmínky check ✓");
    EXPECT_EQ(pinned[1], "Veškerá aktivita");
    EXPECT_EQ(pinned[5], "Odepnout pin");
    // A value that is none of the three known levels, even one differing by a trailing space,
    // leaves all the levels unchecked rather than falling back to the first.
    for (const char* odd : {"", "Muted", "normal "}) {
        m.space(40, [&](net::Space& s) { s.loudness = odd; });
        for (const auto& item : m.channel(40).items)
            EXPECT_FALSE(item.checked) << "'" << odd << "' checks " << item.label;
    }
    m.space(60, [](net::Space& s) { s.loudness = "muted"; });
    EXPECT_EQ(menu_lines(m.channel(60))[1], "Zrušit ztlumení bell-off");

    // No user record, an unknown space or a released entity: no entries.
    EXPECT_TRUE(m.channel(12345).items.empty());
    // From here on the fixture's space helper can no longer be used, since it reads the record.
    m.edit([](Sevo& s, auto&) { s.loaded.me.reset(); });
    EXPECT_TRUE(m.channel(40).items.empty());
    // Built by hand, because the fixture's channel always passes the live entity.
    kit::PopupMenu none;
    channel::channel_menu(gui::WeakEntity<Sevo>{}, 40, none, m.t.app());
    EXPECT_TRUE(none.items.empty());
}

TEST(ChannelMenu, EntriesSendWhatTheMenuSawAndOpenTheirDialogs) {
    RowMenus m({"owner"});
    m.space(40, [](net::Space& s) { s.pinned = true; });
    // Built while the channel is pinned, so the entry reads "Odepnout" and carries on = false. The
    // pin is then taken off behind its back, and the request must still say false; a handler that
    // flipped the current flag would send true.
    const kit::PopupMenu built = m.channel(40);
    // A change after the menu was built does not change what it sends.
    m.space(40, [](net::Space& s) { s.pinned = false; });
    auto q = m.choose(built, "Odepnout");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].as<R::PinSpace>()->space, 40);
    EXPECT_FALSE(q[0].as<R::PinSpace>()->on);
    q = m.choose(m.channel(40), "Připnout");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_TRUE(q[0].as<R::PinSpace>()->on);

    struct Level {
        const char* label;
        std::int64_t space;
        const char* sent;
    };
    // A channel's "Vypnuto" and a direct chat's "Ztlumit" send the same value, "muted", under
    // different labels.
    for (const Level& l : {Level{"Veškerá aktivita", 40, "normal"}, Level{"Jen zmínky", 40, "mentions"},
                           Level{"Vypnuto", 40, "muted"}, Level{"Ztlumit", 60, "muted"}}) {
        q = m.choose(m.channel(l.space), l.label);
        ASSERT_EQ(q.size(), 1u) << l.label;
        EXPECT_EQ(q[0].as<R::SetLoudness>()->space, l.space);
        EXPECT_EQ(q[0].as<R::SetLoudness>()->loudness, l.sent) << l.label;
    }
    m.space(60, [](net::Space& s) { s.loudness = "muted"; });
    q = m.choose(m.channel(60), "Zrušit ztlumení");
    ASSERT_EQ(q.size(), 1u);
    // Unmuting goes to "normal"; it does not bring back the level from before.
    EXPECT_EQ(q[0].as<R::SetLoudness>()->loudness, "normal");
    for (const auto& [label, space] : {std::pair{"Skrýt kanál", 40}, std::pair{"Skrýt", 60}}) {
        q = m.choose(m.channel(space), label);
        ASSERT_EQ(q.size(), 1u) << label;
        EXPECT_EQ(q[0].as<R::HideSpace>()->space, space);
        EXPECT_TRUE(q[0].as<R::HideSpace>()->on);
    }

    // Managing and editing open the same overlay of the space.
    for (const char* label : {"Spravovat kanál", "Upravit kanál"}) {
        // Closed before each label, so the second entry has to open the overlay itself and cannot
        // pass on what the first left behind.
        m.edit([](Sevo& s, auto&) { s.nav.overlay.reset(); });
        q = m.choose(m.channel(42), label);
        ASSERT_FALSE(q.empty()) << label;
        // The overlay asks for its members at once; the test pins down the first request and
        // allows others after it.
        EXPECT_EQ(q[0].as<R::LoadSpaceMembers>()->space, 42) << label;
        m.edit([&](Sevo& s, auto&) {
            ASSERT_TRUE(s.nav.overlay) << label;
            EXPECT_EQ(s.nav.overlay->kind, OverlayKind::ManageChannel) << label;
            EXPECT_EQ(std::get<ChannelSubject>(s.nav.overlay->of).channel, 42) << label;
        });
    }
    m.edit([](Sevo& s, auto&) { s.nav.overlay.reset(); });
    m.draw();

    // The link goes to the clipboard as plain text, with one notice; a
    // second link replaces the first.
    m.edit([](Sevo& s, auto&) { s.loaded.notice.show("Ukládám…"); });
    // Nothing is queued for a link: it is made from the id, without asking the server. Channel 42
    // is copied first and 40 after it, so finding 40 on the clipboard shows the replacement, and
    // the notice put up before must have given way too.
    EXPECT_TRUE(m.choose(m.channel(42), "Získat odkaz na kanál").empty());
    EXPECT_TRUE(m.choose(m.channel(40), "Získat odkaz na kanál").empty());
    auto clip = m.t.app().read_from_clipboard();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->text, "sevo://space/40");
    EXPECT_TRUE(clip->html.empty());
    EXPECT_EQ(m.s().loaded.notice, "Odkaz zkopírován");

    // Archiving and deleting only ask; the row's menu mark goes.
    m.edit([](Sevo& s, auto&) { s.rail_state.open_channel_menu = {true, 40}; });
    EXPECT_TRUE(m.choose(m.channel(40), "Archivovat kanál").empty());
    EXPECT_EQ(m.dialogs(), 1u);
    EXPECT_FALSE(m.s().rail_state.open_channel_menu.first);
}

TEST(TeamMenu, EntriesFollowTheRoleAndTheTeamsRights) {
    // Expected although all the owner's rights are false: as in the channel menu, the role is
    // enough.
    const MenuLines owner = {"Spravovat tým gear", "Přidat kanál hash", "Přidat člena users",
                         "Získat odkaz na tým link", "—", "Skrýt eye-off", "Upravit tým pencil",
                         "Opustit tým log-out", "Archivovat archive", "Odstranit tým trash"};
    struct Case {
        const char* what;
        TeamRights rights;
        MenuLines expected;
    };
    // may_create and may_add each bring one entry into the first group. Hiding changes the label
    // to "Zobrazit" while the icon stays the same.
    const Case cases[] = {
        {"owner, whatever the rights say", {"owner"}, owner},
        {"plain member", {},
         {"Spravovat tým gear", "Získat odkaz na tým link", "—", "Skrýt eye-off",
          "Opustit tým log-out"}},
        {"member who may create", {"member", true},
         {"Spravovat tým gear", "Přidat kanál hash", "Získat odkaz na tým link", "—",
          "Skrýt eye-off", "Opustit tým log-out"}},
        {"member who may add", {"member", false, false, true},
         {"Spravovat tým gear", "Přidat člena users", "Získat odkaz na tým link", "—",
          "Skrýt eye-off", "Opustit tým log-out"}},
        {"hidden team", {"member", false, false, false, true},
         {"Spravovat tým gear", "Získat odkaz na tým link", "—", "Zobrazit eye-off",
          "Opustit tým log-out"}},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        RowMenus m(c.rights);
        EXPECT_EQ(menu_lines(m.team(7)), c.expected) << c.what;
    }
    RowMenus m;
    // Team 8 is not in the record, and an unknown team gives an empty menu like a missing record
    // does.
    EXPECT_TRUE(m.team(8).items.empty());
    m.edit([](Sevo& s, auto&) { s.loaded.me.reset(); });
    EXPECT_TRUE(m.team(7).items.empty());
}

TEST(TeamMenu, EntriesOpenThePageAndDialogsAndSendTheirRequests) {
    RowMenus m({"owner"});
    m.edit([](Sevo& s, auto&) { s.rail_state.open_team_menu = {true, 7}; });
    (void)m.choose(m.team(7), "Spravovat tým");
    // Managing and editing lead to the same page of the team and differ in the tab: Members for
    // the first, Settings for the second.
    EXPECT_EQ(m.s().nav.pane, (Pane{PaneKind::Team, 7}));
    EXPECT_EQ(m.s().rail_state.team_tab, TeamTab::Members);
    EXPECT_FALSE(m.s().rail_state.open_team_menu.first);
    (void)m.choose(m.team(7), "Upravit tým");
    EXPECT_EQ(m.s().rail_state.team_tab, TeamTab::Settings);

    (void)m.choose(m.team(7), "Přidat kanál");
    // The new channel's form is tied to the team by its id, not by an overlay.
    EXPECT_EQ(m.s().view_state.new_channel_for, 7);
    (void)m.choose(m.team(7), "Přidat člena");
    ASSERT_TRUE(m.s().nav.overlay);
    EXPECT_EQ(m.s().nav.overlay->kind, OverlayKind::AddMembers);
    EXPECT_EQ(std::get<TeamSubject>(m.s().nav.overlay->of).team, 7);
    // The overlay is closed again so that the steps after it start from the bare page.
    m.edit([](Sevo& s, auto&) { s.nav.overlay.reset(); });

    EXPECT_TRUE(m.choose(m.team(7), "Získat odkaz na tým").empty());
    EXPECT_EQ(m.t.app().read_from_clipboard()->text, "sevo://team/7");
    EXPECT_EQ(m.s().loaded.notice, "Odkaz zkopírován");

    // Hiding reads the team's flag when chosen, not when the menu was built.
    const kit::PopupMenu shown = m.team(7);
    m.edit([](Sevo& s, auto&) { s.loaded.me->domains[0].teams[0].hidden = true; });
    auto q = m.choose(shown, "Skrýt");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].as<R::HideTeam>()->team, 7);
    EXPECT_FALSE(q[0].as<R::HideTeam>()->on);
    m.edit([](Sevo& s, auto&) { s.loaded.me.reset(); });
    // Called directly, because without a user record there is no menu to choose from. A team that
    // is not found counts as shown, so the toggle asks to hide it.
    m.edit([](Sevo& s, auto&) { s.toggle_team_hidden(7); });
    q = m.drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_TRUE(q[0].as<R::HideTeam>()->on) << "a team not loaded is hidden";
}

// Leaving: refused only to the one owner a loaded member list shows.
TEST(TeamMenu, LeavingIsRefusedOnlyToTheTeamsOnlyOwner) {
    const auto member = [](std::int64_t id, const char* role) {
        net::Member x;
        x.id = id;
        x.role = role;
        return x;
    };
    struct Case {
        const char* what;
        std::string role;
        // No value means the list was never loaded, an empty vector means it was loaded with
        // nobody in it. In the rows below the outer braces make the optional and the inner ones
        // the vector.
        std::optional<std::vector<net::Member>> members;
        bool refused;
    };
    // Refusing takes both: the list names user 4 as "owner", and nobody else in it has exactly
    // that role. With 4 and 5 both owners leaving goes through; with 5 as "owner " it is refused,
    // as that is not the role. Where the list is missing or does not show the user as owner, the
    // request is sent.
    const Case cases[] = {
        {"the only owner", "owner", {{member(4, "owner"), member(5, "member")}}, true},
        {"one of two owners", "owner", {{member(4, "owner"), member(5, "owner")}}, false},
        {"members not loaded", "owner", std::nullopt, false},
        {"an empty list", "owner", std::vector<net::Member>{}, false},
        {"the user not listed", "owner", {{member(5, "owner")}}, false},
        {"listed as no owner", "owner", {{member(4, "member"), member(5, "owner")}}, false},
        {"another owner's role not quite owner", "owner",
         {{member(4, "owner"), member(5, "owner ")}}, true},
        {"a member", "member", {{member(4, "member"), member(5, "owner")}}, false},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        RowMenus m({c.role});
        m.edit([&](Sevo& s, auto&) {
            // The page of the team itself is open, so that leaving has something to go away from.
            s.nav.pane = {PaneKind::Team, 7};
            if (c.members)
                s.loaded.team_members[7] = *c.members;
        });
        // The role in the record is what menu_me set; the list of members is a separate source,
        // which is why the rows can make the two disagree.
        const auto q = m.choose(m.team(7), "Opustit tým");
        if (c.refused) {
            EXPECT_TRUE(q.empty()) << c.what;
            EXPECT_EQ(m.s().loaded.notice, "Tým musí mít aspoň jednoho vlastníka.") << c.what;
            EXPECT_EQ(m.s().nav.pane, (Pane{PaneKind::Team, 7})) << c.what;
            continue;
        }
        // Two requests in this order: the leaving itself, then a fresh inbox, because the page
        // shown was the team's and the pane goes back to the default.
        ASSERT_EQ(q.size(), 2u) << c.what;
        const auto* leave = q[0].as<R::SetTeamMember>();
        ASSERT_TRUE(leave) << c.what;
        EXPECT_EQ(leave->team, 7);
        // No person is named, which is how this request stands for the user; the role stays empty
        // too, since the member is removed and not changed.
        EXPECT_FALSE(leave->person);
        EXPECT_TRUE(leave->remove);
        EXPECT_FALSE(leave->role);
        EXPECT_TRUE(is<R::LoadInbox>(q[1])) << c.what;
        EXPECT_EQ(m.s().nav.pane, Pane{}) << c.what;
    }
    // Leaving another team than the page shows keeps the page.
    RowMenus m;
    m.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Team, 9}; });
    // One request instead of two: the page of team 9 stays, so no inbox is loaded in its place.
    EXPECT_EQ(m.choose(m.team(7), "Opustit tým").size(), 1u);
    EXPECT_EQ(m.s().nav.pane, (Pane{PaneKind::Team, 9}));
}

// The question, its buttons and what confirming sends, for both targets and
// both actions, asked from the pane or page of the target itself.
TEST(Confirmation, AsksByNameAndConfirmingSendsAndLeavesWhatWent) {
    struct Case {
        bool team, remove;
        const char* title;
        const char* go;
        Pane shown;
        // True for one row: archiving a team keeps its page open, while archiving a channel or
        // deleting either target leaves the pane.
        bool pane_stays;
    };
    const Case cases[] = {
        {false, false, "Archivovat kanál Novinky?", "Archivovat", {PaneKind::Space, 40}, false},
        {false, true, "Odstranit kanál Novinky?", "Odstranit", {PaneKind::Space, 40}, false},
        {true, false, "Archivovat tým Vývoj?", "Archivovat", {PaneKind::Team, 7}, true},
        {true, true, "Odstranit tým Vývoj?", "Odstranit", {PaneKind::Team, 7}, false},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        RowMenus m({"owner"});
        // The pane is set in the same edit as the question, so confirming finds the target on
        // show.
        m.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            s.nav.pane = c.shown;
            if (c.team)
                s.confirm_team_action(7, c.remove, m.w->window().id(), cx);
            else
                s.confirm_channel_action(40, c.remove, m.w->window().id(), cx);
        });
        // Asking sends nothing; the request has to wait for the button.
        EXPECT_TRUE(m.drain().empty());
        // The dialog must be drawn before its text and bounds can be read and its button clicked.
        m.draw();
        EXPECT_EQ(m.dialogs(), 1u);
        // The texts are joined without a space between them, as in "Archivovat kanál
        // Novinky?ZrušitArchivovat".
        EXPECT_EQ(m.w->text("confirm-dialog"), std::string(c.title) + "Zrušit" + c.go) << c.title;
        EXPECT_LT(m.w->bounds("confirm-cancel").origin.x, m.w->bounds("confirm-go").origin.x);
        ASSERT_TRUE(m.w->click("confirm-go"));
        m.t.run_until_parked();
        EXPECT_EQ(m.dialogs(), 0u) << c.title;
        const auto q = m.drain();
        // The second request is the inbox that takes the place of the pane left. For the archived
        // team there is just one, so reading q[1] below is guarded by the same flag.
        ASSERT_EQ(q.size(), c.pane_stays ? 1u : 2u) << c.title;
        if (c.team && c.remove)
            EXPECT_EQ(q[0].as<R::DeleteTeam>()->team, 7);
        else if (c.team)
            EXPECT_TRUE(q[0].as<R::ArchiveTeam>()->archived);
        else if (c.remove)
            EXPECT_EQ(q[0].as<R::DeleteSpace>()->space, 40);
        else
            EXPECT_TRUE(q[0].as<R::ArchiveSpace>()->archived);
        if (!c.pane_stays) {
            EXPECT_TRUE(is<R::LoadInbox>(q[1])) << c.title;
        }
        EXPECT_EQ(m.s().nav.pane, c.pane_stays ? c.shown : Pane{}) << c.title;
    }
}

TEST(Confirmation, CancelOnlyClosesAndTheRemovedChannelsOverlayCloses) {
    RowMenus m({"owner"});
    // Draws after asking, so that the buttons can be clicked right away.
    const auto ask = [&](std::int64_t space, bool remove) {
        m.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            s.confirm_channel_action(space, remove, m.w->window().id(), cx);
        });
        m.draw();
    };
    ask(40, true);
    ASSERT_TRUE(m.w->click("confirm-cancel"));
    m.t.run_until_parked();
    EXPECT_EQ(m.dialogs(), 0u);
    EXPECT_TRUE(m.drain().empty());

    // A channel not loaded is asked about without a name, and still sent.
    ask(777, false);
    // The name is empty, which leaves the space before the question mark.
    EXPECT_EQ(m.w->text("confirm-dialog"), "Archivovat kanál ?ZrušitArchivovat");
    ASSERT_TRUE(m.w->click("confirm-go"));
    m.t.run_until_parked();
    auto q = m.drain();
    // No inbox follows, since the pane was not showing channel 777.
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].as<R::ArchiveSpace>()->space, 777);

    // The manage overlay of the removed channel closes; another one stays.
    for (const auto& [overlay, stays] : {std::pair{40, false}, std::pair{42, true}}) {
        m.edit([&, o = overlay](Sevo& s, auto&) {
            s.nav.overlay = Overlay{OverlayKind::ManageChannel, ChannelSubject{o}};
        });
        m.draw(); // the overlay is open before its archive button is used
        ask(40, false);
        ASSERT_TRUE(m.w->click("confirm-go"));
        m.t.run_until_parked();
        EXPECT_EQ(m.s().nav.overlay.has_value(), stays) << overlay;
        // Clears what this round left, the overlay and the queued requests, before the next one
        // opens its own.
        m.edit([](Sevo& s, auto&) { s.nav.overlay.reset(); });
        m.draw();
        m.drain();
    }
}

// The question sits in the middle of a tall window and near the top of a
// low one.
TEST(Confirmation, StandsInTheMiddleOfTheWindow) {
    // Centred with its top at 180 in a window 500 high, the box is 500 − 2 × 180 = 140 high. In
    // 150 the same box would begin at 5, so the 16 expected there is a least distance from the
    // top.
    for (const auto& [height, top] : {std::pair{500.0f, 180.0f}, std::pair{150.0f, 16.0f}}) {
        // A window of its own for each height, as the fixture used above takes no size.
        RailWindow w({}, "Jana", "listek", std::nullopt, {900, height});
        // The user record has to be there before the question, which takes the team's name from
        // it.
        w.reply(net::Reply::Me{menu_me({"owner"})});
        w.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            s.confirm_team_action(7, true, w.w->window().id(), cx);
        });
        w.draw();
        EXPECT_FLOAT_EQ(w.w->bounds("confirm-dialog").origin.y, top) << height;
    }
}

} // namespace
