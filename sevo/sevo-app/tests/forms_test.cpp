// The main window's form dialogs: the poll form's rows, choices and send,
// and the reason a stopped message is sent again with, headless and against
// the test team server.
#include "sevo_app/ui/ankety/poll_card.hpp"
#include "sevo_app/ui/ankety/poll_form.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/prefs.hpp"

#include "main_window_harness.hpp"

#include "jsonkit/read.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace main_window_harness;
using sevo_app::ui::FieldId;
using sevo_app::ui::OverlayKind;
using namespace std::chrono_literals;

// Adds the row's zero-based index to PollOption1's value, so option(0) is PollOption1 and
// option(9) the field of the tenth row. That holds as long as the option fields stay consecutive
// enumerators of FieldId. The cast checks no range: an index of 10 or more names whatever field
// follows, or none.
FieldId option(std::size_t i) {
    return FieldId(std::size_t(FieldId::PollOption1) + i);
}

// A signed-in offline window with the poll form already open for space 42, the space a sent poll
// must carry.
struct PollWindow : Offline {
    PollWindow() {
        me();
        open();
    }
    // Kept apart from the constructor so that a test can open the form again in the same window
    // and see which parts of the last draft were reset.
    void open() {
        edit([&](Sevo& s, auto& cx) { sevo_app::ui::ankety::open_poll_form(s, 42, &w->window(), cx.app); });
        draw();
    }
    std::string text(FieldId f) { return s().field_text(f, t.app()); }
    // Gives the first CreatePoll among the drained requests and skips the others, or null when
    // there is none. The pointer leads into the caller's vector, so the drained requests must be
    // held in a variable for as long as it is read.
    const net::Request::CreatePoll* sent(std::vector<net::Request>& rs) {
        for (auto& r : rs)
            if (auto* p = r.as<net::Request::CreatePoll>())
                return p;
        return nullptr;
    }
};

// Every case gets its own window, so no draft leaks into the next one. The click must land in the
// invalid cases too: what tells them apart is the missing request and the form that stays open.
TEST(PollForm, SendIsHeldBackUntilTheDraftHasAQuestionAndTwoOptions) {
    struct Case {
        const char* question;
        std::vector<const char*> options;
        bool valid;
    };
    for (const Case& c : {
             Case{"Kdy?", {"po", ""}, false},
             Case{"Kdy?", {"po", "   "}, false},
             Case{"  ", {"po", "út"}, false},
             Case{"Kdy?", {"po", "út"}, true},
         }) {
        // The question and the second option are what the cases vary, so these two name the
        // failing one.
        SCOPED_TRACE(c.question + std::string("|") + c.options[1]);
        PollWindow w;
        w.set(FieldId::PollQuestion, c.question);
        for (std::size_t i = 0; i < c.options.size(); ++i)
            w.set(option(i), c.options[i]);
        // Drops what is queued so far; what the next drain returns then comes from the click.
        w.drain();
        ASSERT_TRUE(w.click("poll-send"));
        auto sent = w.drain();
        EXPECT_EQ(w.sent(sent) != nullptr, c.valid);
        EXPECT_EQ(w.s().nav.overlay.has_value(), !c.valid);
    }
}

// Follows one draft through adding, removing and filling rows up to the request, then opens the
// form again to see that none of it is left.
TEST(PollForm, RowsComeAndGoAndTheSendCarriesTrimmedOptionsInOrder) {
    PollWindow w;
    ASSERT_TRUE(w.w->find("poll-form"));
    EXPECT_EQ(w.s().nav.overlay->kind, OverlayKind::NewPoll);
    // Two rows have no remove buttons; a third brings them.
    EXPECT_FALSE(w.w->find("poll-option-off-0"));
    ASSERT_TRUE(w.click("poll-option-add"));
    EXPECT_EQ(w.s().poll_form.options, 3u);
    EXPECT_TRUE(w.w->find("poll-option-off-2"));

    // A, blank, C: taking the first leaves the blank and C, not enough.
    w.set(FieldId::PollQuestion, "Oběd?");
    // Row 1 is left untouched and is the blank between the two letters.
    w.set(option(0), "A");
    w.set(option(2), "C");
    ASSERT_TRUE(w.click("poll-option-off-0"));
    EXPECT_EQ(w.s().poll_form.options, 2u);
    // The texts move up by one row: the blank from row 1 to row 0, "C" from row 2 to row 1. The
    // field of the row that went is emptied as well, otherwise adding a row again would bring the
    // old "C" back.
    EXPECT_EQ(w.text(option(0)), "");
    EXPECT_EQ(w.text(option(1)), "C");
    EXPECT_EQ(w.text(option(2)), "");
    EXPECT_FALSE(w.w->find("poll-option-off-0"));
    w.drain();
    ASSERT_TRUE(w.click("poll-send"));
    // There are two rows but one filled option, so rows alone do not make a draft valid. The whole
    // drain must be empty, not just free of polls.
    EXPECT_TRUE(w.drain().empty());

    // Up to ten rows; the add button goes at ten.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(w.click("poll-option-add"));
    // The two rows left plus eight clicks.
    EXPECT_EQ(w.s().poll_form.options, 10u);
    EXPECT_FALSE(w.w->find("poll-option-add"));
    // With "C" still in row 1, filling rows 4 and 9 leaves gaps before, between and after the
    // options.
    w.set(option(4), "  Pizza ");
    w.set(option(9), "Polévka");
    ASSERT_TRUE(w.click("poll-multiple"));
    EXPECT_TRUE(w.s().poll_form.multiple);
    // The looks swap: the chosen kind in the accent's light fill (seen
    // with the pointer away from it).
    w.w->mouse_move({1, 1});
    w.draw();
    const gui::Hsla chosen = sevo_app::ui::style::c(0xEDF2E1);
    EXPECT_EQ(w.w->find("poll-multiple")->style.background->color, chosen);
    EXPECT_NE(w.w->find("poll-single")->style.background->color, chosen);
    ASSERT_TRUE(w.click("poll-send"));
    auto sent = w.drain();
    const auto* poll = w.sent(sent);
    ASSERT_TRUE(poll);
    EXPECT_EQ(poll->space, 42);
    EXPECT_FALSE(poll->thread);
    EXPECT_EQ(poll->question, "Oběd?");
    // Rows 1, 4 and 9 in row order, "  Pizza " without its spaces. The seven blank rows are
    // dropped and leave no empty strings behind.
    EXPECT_EQ(poll->options, (std::vector<std::string>{"C", "Pizza", "Polévka"}));
    EXPECT_TRUE(poll->multiple);
    EXPECT_FALSE(w.s().nav.overlay);
    // An empty target is how the state says that no poll is being made; the removal after closing,
    // at the end of this test, relies on it.
    EXPECT_FALSE(w.s().poll_form.target);

    // Opened again: two empty rows, one answer.
    w.open();
    EXPECT_EQ(w.s().poll_form.options, 2u);
    EXPECT_FALSE(w.s().poll_form.multiple);
    EXPECT_EQ(w.text(option(1)), "");
    EXPECT_EQ(w.text(FieldId::PollQuestion), "");
    // "Zrušit" sends nothing; a choice clicked after the form closed is inert.
    ASSERT_TRUE(w.click("poll-close"));
    EXPECT_FALSE(w.s().nav.overlay);
    EXPECT_TRUE(w.drain().empty());
    // Called directly, as a closed form has no button to click. It must neither fail nor set a
    // target again.
    w.edit([](Sevo& s, auto&) { sevo_app::ui::ankety::remove_poll_row(s, 0, s.app()); });
    EXPECT_FALSE(w.s().poll_form.target);
}

// ---- the naming dialog ----

struct NamingWindow : Offline {
    // The sample domain with a second team, "Vývoj".
    NamingWindow() {
        // Changes a copy of the sample user before it is handed over as the server's answer. The
        // teams' order matters: the dialog numbers its buttons by position, so "Podpora" is
        // make-team-0 and "Vývoj", id 31, is make-team-1.
        auto me = main_window_harness::sample_me();
        net::Team second;
        second.id = 31;
        second.name = "Vývoj";
        me.domains[0].teams[0].name = "Podpora";
        me.domains[0].teams.push_back(second);
        reply(net::Reply::Me{me});
        // Requests set off by the sign-in answer are dropped here, so the tests can count exactly
        // what their own clicks send.
        drain();
    }
    // Writes to the Title field, which the channel, team and rename modes share, and draws so that
    // the buttons see the new text.
    void name(std::string text) {
        edit([&](Sevo& s, auto& cx) { s.set_field(FieldId::Title, std::move(text), cx.app); });
        draw();
    }
};

TEST(NamingDialog, ANewChannelGoesToTheChosenTeamSeenAsChosen) {
    NamingWindow w;
    // The second argument picks the mode: 1 ends in a CreateChannel here, 2 in a CreateTeam in the
    // next test. The third is the team chosen at first, 30, which the click below must replace.
    w.edit([&](Sevo& s, auto& cx) { s.open_name_dialog(1, 1, 30, &w.w->window(), cx); });
    w.draw();
    ASSERT_TRUE(w.w->find("naming-form"));
    EXPECT_TRUE(w.w->find("make-team-1"));
    EXPECT_EQ(w.w->text("make-public"), "Celý tým");
    ASSERT_TRUE(w.click("make-team-1"));
    // The button carries the position 1, the state the id of the team at that position, 31.
    EXPECT_EQ(w.s().view_state.new_channel_for, 31);
    ASSERT_TRUE(w.click("make-private"));
    EXPECT_TRUE(w.s().rail_state.new_channel_private);
    // A blank name keeps "Vytvořit" from sending.
    w.name("   ");
    ASSERT_TRUE(w.click("make-go"));
    EXPECT_TRUE(w.drain().empty());
    w.name("  Noční směna ");
    ASSERT_TRUE(w.click("make-go"));
    auto sent = w.drain();
    ASSERT_EQ(sent.size(), 1u);
    const auto* made = sent[0].as<net::Request::CreateChannel>();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->team, 31);
    // The spaces are still there: the blank check looks past them, but the name goes out as typed,
    // unlike a poll's options or a tab's name, which are trimmed.
    EXPECT_EQ(made->name, "  Noční směna ");
    EXPECT_TRUE(made->is_private);
    // The team the channel was meant for is cleared once the request is out, and the form goes
    // away.
    EXPECT_FALSE(w.s().view_state.new_channel_for);
    EXPECT_FALSE(w.w->find("naming-form"));
}

// One table row for a new team and one for a rename. Each opens its mode, names the labels it must
// show and judges the single request that follows. The channel mode has its own test above.
TEST(NamingDialog, EachModeHasItsOwnTitleChoicesAndButton) {
    struct Case {
        std::function<void(Sevo&, gui::Context<Sevo>&)> open;
        const char* public_label; // none for a rename
        const char* go;
        std::function<bool(const net::Request&)> sent;
    };
    const std::vector<Case> cases = {
        {[](Sevo& s, auto& cx) { s.open_name_dialog(1, 2, 0, nullptr, cx); }, "Kdokoli z domény",
         "Vytvořit",
         [](const net::Request& r) {
             // as() gives null for a request of another kind, so the pointer is tested before its
             // fields are read.
             auto* q = r.as<net::Request::CreateTeam>();
             return q && q->domain == 1 && q->name == " Jádro " && !q->is_private;
         }},
        {[](Sevo& s, auto&) { s.view_state.rename_team = 30; }, nullptr, "Uložit",
         [](const net::Request& r) {
             auto* q = r.as<net::Request::RenameTeam>();
             return q && q->team == 30 && q->name == " Jádro ";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        NamingWindow w;
        w.edit([&](Sevo& s, auto& cx) { c.open(s, cx); });
        w.name(" Jádro ");
        ASSERT_TRUE(w.w->find("naming-form"));
        // Neither mode has a team to choose, so not even the first team's button is there.
        EXPECT_FALSE(w.w->find("make-team-0"));
        // A null label stands for a mode without the public and private choice, so the button's
        // presence must match it.
        EXPECT_EQ(w.w->find("make-public").has_value(), c.public_label != nullptr);
        if (c.public_label) {
            EXPECT_EQ(w.w->text("make-public"), c.public_label);
        }
        EXPECT_EQ(w.w->text("make-go"), c.go);
        ASSERT_TRUE(w.click("make-go"));
        auto sent = w.drain();
        // One request in all; a second one, even of the right kind, would fail the case.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_TRUE(c.sent(sent[0]));
    }
    // A team of no loaded domain has no dialog; "Zrušit" ends every mode.
    NamingWindow w;
    w.edit([](Sevo& s, auto&) { s.view_state.rename_team = 99; });
    EXPECT_FALSE(w.w->find("naming-form"));
    // The rename is taken back before the new team is set, so that just one mode is asked for.
    w.edit([](Sevo& s, auto&) {
        s.view_state.rename_team.reset();
        s.view_state.new_team_in = 1;
    });
    w.name("rozepsané");
    ASSERT_TRUE(w.click("dialog-cancel"));
    EXPECT_FALSE(w.s().view_state.new_team_in);
    // Cancelling empties the shared Title field too, otherwise "rozepsané" would turn up in the
    // next naming dialog.
    EXPECT_EQ(w.s().field_text(FieldId::Title, w.t.app()), "");
    EXPECT_TRUE(w.drain().empty());
}

// ---- tabs and codes ----

struct FormWindow : Offline {
    // Signed in with no dialog open; the tests open their own.
    FormWindow() { me(); }
};

TEST(TabDialog, AWebTabNeedsANameAndAnHttpAddress) {
    struct Case {
        const char* name;
        const char* url;
        bool sent;
    };
    for (const Case& c : {
             Case{"Wiki", "", false},
             Case{"Wiki", "wiki.example.com", false},
             Case{"Wiki", "ftp://wiki.example.com", false},
             Case{"Wiki", "javascript:alert(1)", false},
             Case{"  ", "https://wiki.example.com", false},
             Case{" Wiki ", " https://wiki.example.com ", true},
             Case{"Wiki", "http://", true},
         }) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.url);
        FormWindow w;
        // Space 7, not editing, and 0 because a new tab has no id yet. The editing calls further
        // down pass true and the id of a tab.
        w.edit([&](Sevo& s, auto& cx) { s.open_tab_editor(7, false, 0, &w.w->window(), cx.app); });
        w.set(FieldId::TabName, c.name);
        w.set(FieldId::TabUrl, c.url);
        ASSERT_TRUE(w.w->find("tab-form"));
        EXPECT_EQ(w.w->text("tab-done"), "Přidat");
        ASSERT_TRUE(w.click("tab-done"));
        auto sent = w.drain();
        // ASSERT rather than EXPECT, since the first element is read next when the case expects a
        // request.
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            const auto* tab = sent[0].as<net::Request::AddTab>();
            ASSERT_TRUE(tab);
            EXPECT_EQ(tab->space, 7);
            EXPECT_EQ(tab->kind, "web");
            EXPECT_EQ(tab->name, "Wiki");
            // Two cases get this far. The one with "wiki" in its address must arrive without the
            // spaces around it, the other unchanged.
            EXPECT_EQ(tab->url, std::string(c.url).find("wiki") != std::string::npos
                                    ? "https://wiki.example.com"
                                    : "http://");
            EXPECT_FALSE(w.s().nav.overlay);
        }
    }
}

// Switches the kind back and forth with an address already typed, to show that hiding the field
// keeps its text but that a notes tab does not send it.
TEST(TabDialog, ANotesTabHidesTheAddressAndSendsNone) {
    FormWindow w;
    w.edit([&](Sevo& s, auto& cx) { s.open_tab_editor(7, false, 0, &w.w->window(), cx.app); });
    w.set(FieldId::TabUrl, "https://rozepsane");
    // Nothing may be stored yet, or the check after the click would pass without the click having
    // written anything.
    ASSERT_FALSE(sevo_app::ui::read_prefs(w.s().session.who));
    ASSERT_TRUE(w.click("tab-kind-1"));
    EXPECT_TRUE(sevo_app::ui::read_prefs(w.s().session.who)) << "a choice rewrites the window file";
    EXPECT_FALSE(w.w->find("TabUrl"));
    ASSERT_TRUE(w.click("tab-kind-0"));
    EXPECT_TRUE(w.w->find("TabUrl"));
    // The address outlived the time its field was hidden.
    EXPECT_EQ(w.s().field_text(FieldId::TabUrl, w.t.app()), "https://rozepsane");
    ASSERT_TRUE(w.click("tab-kind-1"));
    w.set(FieldId::TabName, "Zápisy");
    ASSERT_TRUE(w.click("tab-done"));
    auto sent = w.drain();
    ASSERT_EQ(sent.size(), 1u);
    const auto* added = sent[0].as<net::Request::AddTab>();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->kind, "note");
    EXPECT_EQ(added->url, "");

    // Editing a notes tab: no kind to choose, and no "url" goes.
    w.reply(net::Reply::Tabs{{net::Tab{55, "note", "Zápisy", "", "<p>x</p>"}}, 7});
    // The editor is given just the id, 55, so the answer listing that tab has to come first.
    w.edit([&](Sevo& s, auto& cx) { s.open_tab_editor(7, true, 55, &w.w->window(), cx.app); });
    w.draw();
    EXPECT_FALSE(w.w->find("tab-kind-0"));
    EXPECT_EQ(w.w->text("tab-done"), "Uložit");
    w.set(FieldId::TabName, "Zápisy z porad");
    ASSERT_TRUE(w.click("tab-done"));
    sent = w.drain();
    ASSERT_EQ(sent.size(), 1u);
    const auto* updated = sent[0].as<net::Request::UpdateTab>();
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->tab, 55);
    EXPECT_EQ(updated->name, "Zápisy z porad");
    // Here the url is an optional left unset, where adding a notes tab sends an empty string.
    EXPECT_FALSE(updated->url);

    // The editor knows two kinds: a tab of any kind but "note" is edited as
    // a web page, with its address.
    const struct {
        const char* kind;
        const char* edited_as;
    } kinds[] = {{"web", "web"}, {"note", "note"}, {"wiki", "web"}, {"", "web"}, {"Note", "web"}};
    // The same window serves all five kinds: each answer lists tab 56 under another kind and the
    // editor is opened on it again. The match is exact, so "Note" with a capital is edited as a
    // web page, and so is an empty kind.
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        w.reply(net::Reply::Tabs{{net::Tab{56, k.kind, "Karta", "https://a.cz", ""}}, 7});
        w.edit([&](Sevo& s, auto& cx) { s.open_tab_editor(7, true, 56, &w.w->window(), cx.app); });
        EXPECT_EQ(w.s().composing.tab_kind, k.edited_as);
    }
}

// The accented letters tell characters from bytes. "ščř4" is four characters but seven bytes in
// UTF-8, and eight characters with its spaces, so counting either bytes or spaces would let it
// through. "ščř45" has exactly the five needed.
TEST(JoinDialog, FiveCharactersBesideTheSpacesSendTheTrimmedCode) {
    FormWindow w;
    w.edit([&](Sevo& s, auto& cx) { sevo_app::ui::home::open_join_code(s, w.w->window(), cx.app); });
    w.set(FieldId::JoinCode, "  ščř4  ");
    ASSERT_TRUE(w.click("join-go"));
    EXPECT_TRUE(w.drain().empty());
    w.set(FieldId::JoinCode, "  ščř45  ");
    ASSERT_TRUE(w.click("join-go"));
    auto sent = w.drain();
    ASSERT_EQ(sent.size(), 1u);
    const auto* join = sent[0].as<net::Request::JoinTeam>();
    ASSERT_TRUE(join);
    EXPECT_EQ(join->code, "ščř45");
    // The dialog waits for the team the server names.
    EXPECT_TRUE(w.s().nav.overlay);
}

// Enter is bound only in the naming field: in the tab and join dialogs'
// fields it sends nothing, and their buttons do.
TEST(TabAndJoinDialogs, EnterInTheirFieldsSendsNothing) {
    // The drafts are ones the buttons would accept, with a web address that has its scheme and a
    // code of five characters. Silence after Enter therefore cannot come from a draft that was
    // held back.
    struct Case {
        const char* dialog;
        std::function<void(Sevo&, gui::Window&, gui::App&)> open;
        std::vector<std::pair<FieldId, std::string>> typed;
    };
    const Case cases[] = {
        {"tab",
         [](Sevo& s, gui::Window& w, gui::App& app) { s.open_tab_editor(7, false, 0, &w, app); },
         {{FieldId::TabName, "Zápisy"}, {FieldId::TabUrl, "https://zapisy.example"}}},
        {"join",
         [](Sevo& s, gui::Window& w, gui::App& app) { sevo_app::ui::home::open_join_code(s, w, app); },
         {{FieldId::JoinCode, "ščř45"}}},
    };
    for (const Case& c : cases) {
        FormWindow w;
        w.edit([&](Sevo& s, auto& cx) { c.open(s, w.w->window(), cx.app); });
        // Opening a dialog may queue requests of its own; they are dropped so that the last check
        // sees what Enter did.
        w.drain();
        // Enter is pressed after each field, so the tab dialog gets it once with a name alone and
        // once with the draft complete.
        for (const auto& [field, text] : c.typed) {
            w.set(field, text);
            w.w->keystrokes("enter");
            // Lets any work the key started finish first; a request queued later would slip past
            // the empty check.
            w.t.run_until_parked();
        }
        EXPECT_TRUE(w.drain().empty()) << c.dialog;
        EXPECT_TRUE(w.s().nav.overlay) << c.dialog;
    }
}

// ---- the status note ----

TEST(StatusNote, SavesTheTrimmedNoteWithItsEndAndClearsIt) {
    // Thursday 18 December 2025, 23:30 in Prague.
    ZoneAndClock zone("Europe/Prague", [] { return std::int64_t(1766097000); });
    // Declared after the zone and clock, so it is destroyed before them and sees the fixed time
    // for its whole life.
    FormWindow w;
    // Sets the overlay directly, without touching the note's text or the chosen expiry, so the
    // second opening shows what the first one left.
    auto open = [&] {
        w.edit([](Sevo& s, auto&) { s.nav.overlay = sevo_app::ui::Overlay{OverlayKind::StatusNote}; });
        w.draw();
    };
    open();
    ASSERT_TRUE(w.w->find("note-form"));
    // No note yet: only "Hotovo".
    EXPECT_FALSE(w.w->find("note-clear"));
    // Picks "Dnes", kept as note_expiry 1. The end is an absolute time in seconds at Prague's
    // midnight, 1800 after the fixed clock. Reckoned in UTC, where it is 22:30, midnight would be
    // 5400 seconds away.
    ASSERT_TRUE(w.click("note-reset-1"));
    w.set(FieldId::StatusNote, "  Na cestě ");
    ASSERT_TRUE(w.click("note-save"));
    auto sent = w.drain();
    ASSERT_EQ(sent.size(), 1u);
    const auto* note = sent[0].as<net::Request::SetStatusNote>();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->note, "Na cestě");
    // "Dnes" at 23:30 ends at the coming midnight.
    EXPECT_EQ(note->note_until, std::int64_t(1766097000 + 1800));
    EXPECT_FALSE(w.s().nav.overlay);
    // The local copy shows the note before the server answers.
    EXPECT_EQ(w.s().loaded.me->settings.note, "Na cestě");

    // The choice is kept; with a note, "Vymazat" clears it everywhere.
    open();
    EXPECT_EQ(w.s().home.note_expiry, 1);
    ASSERT_TRUE(w.click("note-clear"));
    sent = w.drain();
    ASSERT_EQ(sent.size(), 1u);
    note = sent[0].as<net::Request::SetStatusNote>();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->note, "");
    // A cleared note has no end: the optional is unset although the expiry choice is still 1.
    EXPECT_FALSE(note->note_until);
    EXPECT_EQ(w.s().loaded.me->settings.note, "");
    EXPECT_FALSE(w.s().nav.overlay);
    // Clearing changes the saved note and leaves the field as it was typed, spaces included.
    EXPECT_EQ(w.s().field_text(FieldId::StatusNote, w.t.app()), "  Na cestě ");
}

// ---- adding members ----

TEST(AddMembers, FindsPeopleOfTheTeamsDomainPicksThemAndAddsThemInOneGo) {
    FormWindow w;
    // The requests of the sign-in go first, so the two counts below belong to opening the dialog.
    w.drain();
    w.edit([&](Sevo& s, auto& cx) { s.open_add_members(30, &w.w->window(), cx); });
    auto asked = w.drain();
    // Both lists are needed: the people to search in and the team's members to leave out of the
    // offers.
    EXPECT_EQ(w.count<net::Request::LoadTeamMembers>(asked), 1u);
    EXPECT_EQ(w.count<net::Request::LoadPeople>(asked), 1u);
    ASSERT_TRUE(w.s().nav.overlay);
    EXPECT_EQ(w.s().nav.overlay->kind, OverlayKind::AddMembers);

    // Eight Nováks, a bot and a member of the team among the domain's people.
    std::vector<net::Person> people;
    // Ids 101 to 108 with the matching number in the name, so an id in a check below tells which
    // Novák is meant.
    for (std::int64_t i = 1; i <= 8; ++i) {
        net::Person p;
        p.id = 100 + i;
        p.name = "Jan Novák " + std::to_string(i);
        people.push_back(p);
    }
    people[0].job = "Podpora";
    people[0].place = "Brno";
    people[0].email = "jan1@firma.cz";
    // Index 1 is person 102, the bot, and index 2 is 103, the guest. A guest may be offered, a bot
    // may not.
    people[1].is_bot = true;
    people[2].guest = true;
    w.reply(net::Reply::People{people, 1});
    w.reply(net::Reply::TeamMembers{{net::Member{false, 104, "Jan Novák 4", "member"}}, 30});
    // The search trims the text and ignores case and accents, so "novak" finds "Novák". Of the
    // eight, 102 falls out as a bot and 104 as a member, which leaves the six expected.
    w.set(FieldId::TeamAdd, "  novak ");
    // Six at most, in directory order, without the bot and the member.
    for (std::int64_t id : {101, 103, 105, 106, 107, 108})
        EXPECT_TRUE(w.w->find("team-offer-" + std::to_string(id))) << id;
    for (std::int64_t id : {102, 104})
        EXPECT_FALSE(w.w->find("team-offer-" + std::to_string(id))) << id;
    // After the avatar's initials: a guest is marked, details follow the name.
    EXPECT_TRUE(w.w->text("team-offer-103").ends_with("Jan Novák 3 (host)"));
    // The name and the details are separate texts, which text() joins without a space. The job and
    // the address are shown; the place, "Brno", is not.
    EXPECT_TRUE(w.w->text("team-offer-101").ends_with("Jan Novák 1Podpora, jan1@firma.cz"));
    // With nothing picked "Přidat" is disabled: a click sends nothing and the
    // dialog stays.
    w.click("team-add-go");
    EXPECT_TRUE(w.drain().empty());
    EXPECT_TRUE(w.s().nav.overlay);

    ASSERT_TRUE(w.click("team-offer-101"));
    // Picking empties the search field, so the next name can be typed at once.
    EXPECT_EQ(w.s().field_text(FieldId::TeamAdd, w.t.app()), "");
    w.set(FieldId::TeamAdd, "novak");
    // The picked one is no candidate now; the next of the directory is.
    EXPECT_FALSE(w.w->find("team-offer-101"));
    ASSERT_TRUE(w.click("team-offer-103"));
    w.set(FieldId::TeamAdd, "novak 5");
    ASSERT_TRUE(w.click("team-offer-105"));
    // In the order they were clicked: 101, 103, 105. The chips and the requests follow this order.
    ASSERT_EQ(w.s().member_add.picked_members.size(), 3u);
    // A click on the chip takes the person away, every entry of them at once;
    // that makes them findable again.
    w.edit([](Sevo& s, auto&) {
        // Builds a double entry by hand, making the list 101, 103, 105, 103. Removing by position
        // would take away one of the two; removing by id leaves 101 and 105.
        const net::Who again = s.member_add.picked_members[1];
        s.member_add.picked_members.push_back(again);
    });
    w.draw();
    // The number in the chip's id is the position in the pick, here person 103, while the offers
    // carry the person's id.
    ASSERT_TRUE(w.click("team-picked-1"));
    ASSERT_EQ(w.s().member_add.picked_members.size(), 2u);
    EXPECT_EQ(w.s().member_add.picked_members[0].id, 101);
    EXPECT_EQ(w.s().member_add.picked_members[1].id, 105);
    EXPECT_TRUE(w.s().nav.overlay) << "the dialog stays";
    w.set(FieldId::TeamAdd, "novak 3");
    EXPECT_TRUE(w.w->find("team-offer-103"));

    ASSERT_TRUE(w.click("team-add-go"));
    auto sent = w.drain();
    // One request for each person picked, in pick order, then the member list asked for again. The
    // reload comes last so that its answer can hold the people just added.
    ASSERT_EQ(sent.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto* add = sent[i].as<net::Request::SetTeamMember>();
        ASSERT_TRUE(add);
        EXPECT_EQ(add->team, 30);
        EXPECT_EQ(add->person, i == 0 ? 101 : 105);
        EXPECT_FALSE(add->remove);
        // No role is named for a new member; the server test further down sees it sent as null.
        EXPECT_FALSE(add->role);
    }
    EXPECT_TRUE(is<net::Request::LoadTeamMembers>(sent[2]));
    EXPECT_FALSE(w.s().nav.overlay);
    EXPECT_TRUE(w.s().member_add.picked_members.empty());

    // "Zrušit" forgets the pick.
    w.edit([&](Sevo& s, auto& cx) { s.open_add_members(30, &w.w->window(), cx); });
    w.drain();
    w.set(FieldId::TeamAdd, "novak");
    ASSERT_TRUE(w.click("team-offer-101"));
    ASSERT_TRUE(w.click("team-add-close"));
    EXPECT_TRUE(w.s().member_add.picked_members.empty());
    EXPECT_FALSE(w.s().nav.overlay);
    EXPECT_TRUE(w.drain().empty());
}

// ---- against the team server ----

// The demo team, with the window opening on one of its spaces.
test_team::Options demo() {
    // Also used by showing(), so both servers are set up from the same options.
    test_team::Options o;
    o.demo = true;
    return o;
}
// Takes a pointer to a member of Demo because the caller has no server yet from which to read an
// id. It starts a short-lived demo server, copies the space's id out and lets the server go. This
// rests on the demo data getting the same ids each time it is set up.
sevo_app::ui::WindowPrefs showing(std::int64_t test_team::Demo::*space) {
    sevo_app::ui::WindowPrefs prefs;
    prefs.space = test_team::TeamServer(demo()).demo().*space;
    return prefs;
}

// A window signed in to a demo server and opened on the given space. The base class is constructed
// first, so its server already runs when d is read from it.
struct Served : SignedIn {
    test_team::Demo d;
    explicit Served(std::int64_t test_team::Demo::*space)
        : SignedIn(demo(), nullptr, showing(space)), d(server.demo()) {
        main->window().set_inspecting(true);
    }
    // Runs f with the entity and its context, then lets the work it started finish and draws, so
    // the next click or lookup meets the new state.
    template <class F> void edit(F f) {
        entity().update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) { f(s, cx); });
        t.run_until_parked();
        main->draw();
    }
    bool click(const std::string& id) {
        (void)learn(id, "forms-headless-" + id + ".png");
        // The result is kept until the work and the new frame are done, so a caller that gets true
        // can look at the outcome straight away.
        const bool hit = main->click(id);
        t.run_until_parked();
        main->draw();
        return hit;
    }
};

// Goes the whole way from a blank post through its poll button to the server and back, until the
// poll is painted on the space's page.
TEST(PollForm, ThePollsButtonOfASpacePostsThePollTheChannelThenShows) {
    Served h(&test_team::Demo::general);
    ASSERT_TRUE(h.click("start-post"));
    ASSERT_TRUE(h.click("compose-poll"));
    ASSERT_TRUE(h.s().nav.overlay);
    ASSERT_TRUE(h.click("PollQuestion"));
    h.main->type_text("Kam na oběd?");
    ASSERT_TRUE(h.click("poll-option-add"));
    // The third field has a row thanks to the click just before. The options are set directly, the
    // question through the keyboard.
    h.edit([](Sevo& s, auto& cx) {
        s.set_field(option(0), "Pizza", cx.app);
        s.set_field(option(1), " Bistro ", cx.app);
        s.set_field(option(2), "Kantýna", cx.app);
    });
    // The typed question must have survived the added row and the options set after it.
    EXPECT_EQ(h.s().field_text(FieldId::PollQuestion, h.t.app()), "Kam na oběd?");
    ASSERT_TRUE(h.click("poll-send"));
    auto posts = h.wait_for("/api/polls", "POST");
    ASSERT_EQ(posts.size(), 1u);
    // The keys in this order, the options trimmed.
    EXPECT_EQ(posts[0].body,
              R"({"space":)" + std::to_string(h.d.general) +
                  R"(,"thread":null,"question":"Kam na oběd?","options":["Pizza","Bistro","Kantýna"],"multiple":false})");
    EXPECT_FALSE(h.s().nav.overlay);
    // The blank post was opened only for the poll; the poll comes back as a post.
    EXPECT_FALSE(h.s().nav.new_post_open);
    // Each try draws first, because the text is read from the painted frame and the new post comes
    // at a time the test does not control.
    EXPECT_TRUE(h.t.run_until([&] { h.main->draw(); return h.main->text("space-page").find("Kam na oběd?") != std::string::npos; }, test_peer::time_left()));
}

TEST(ReasonDialog, ARefusedMessageGoesAgainWithTheTrimmedReason) {
    Served h(&test_team::Demo::general);
    // Makes the server refuse messages in this space that bring no reason. The text starts in
    // lower case so that the dialog's capital letter can be seen.
    h.server.ask_reason(h.d.general, "zpráva potřebuje důvod: mimo pracovní dobu");
    // A reply under the channel's first post.
    const std::string send_path = "/api/threads/" + std::to_string(h.d.welcome) + "/messages";
    h.edit([&](Sevo& s, auto&) { s.send_text(h.d.welcome, "Ahoj"); });
    ASSERT_EQ(h.wait_for(send_path, "POST").size(), 1u);
    // The refusal arrives after the request was recorded, so having seen the POST is not enough.
    // The list is checked for being empty before its first entry is read.
    ASSERT_TRUE(h.t.run_until(
        [&] { return !h.s().composing.unsent.empty() && h.s().composing.unsent[0].policy; }, test_peer::time_left()));
    // The stopped message is known by its local id, which also names its button.
    const std::int64_t local = h.s().composing.unsent[0].local;
    // The first post is at the top of the list: scrolled up to it.
    const auto list = h.main->bounds("posts");
    // The pointer is put 40 pixels inside the list so that the wheel reaches it; the distance is
    // simply far more than the list is long.
    h.main->scroll({list.origin.x + 40, list.origin.y + 40}, {0, 100000});
    h.t.run_until_parked();
    ASSERT_TRUE(h.click("give-reason-" + std::to_string(local)));
    ASSERT_TRUE(h.s().nav.overlay);
    EXPECT_EQ(h.s().nav.overlay->kind, OverlayKind::Reason);
    // The refusal as the server worded it, with a capital first letter.
    EXPECT_EQ(h.main->text("reason-why"), "Zpráva potřebuje důvod: mimo pracovní dobu");

    // Spaces only keep "Odeslat" from sending.
    ASSERT_TRUE(h.click("ConsentReason"));
    h.main->type_text("   ");
    h.main->draw();
    ASSERT_TRUE(h.click("reason-go"));
    EXPECT_TRUE(h.s().nav.overlay);
    // Typed after the three spaces already in the field, which then holds "   porada s klientem ".
    // The request must carry it without the spaces at either end.
    h.main->type_text("porada s klientem ");
    h.main->draw();
    ASSERT_TRUE(h.click("reason-go"));
    EXPECT_FALSE(h.s().nav.overlay);
    // Waits for two because the refused attempt went to the same path; the second entry is the one
    // with the reason.
    auto sends = h.wait_for(send_path, "POST", 2);
    ASSERT_EQ(sends.size(), 2u);
    // Just the consent is of interest, so the body is parsed instead of compared whole. The parsed
    // value must stay in its variable, as consent points into it.
    auto body = jsonkit::parse(sends[1].body);
    ASSERT_TRUE(body);
    const auto* consent = body->get("consent");
    ASSERT_TRUE(consent && consent->is_string());
    EXPECT_EQ(consent->get_string(), "porada s klientem");
    EXPECT_TRUE(h.t.run_until([&] { return h.s().composing.unsent.empty(); }, test_peer::time_left()));
}

TEST(AddMembers, ThePickedPersonJoinsTheTeamOnTheServer) {
    Served h(&test_team::Demo::general);
    // Added to the domain but not to the team, and before the dialog opens, so that the people it
    // loads include him and he can be offered.
    const std::int64_t karel = h.server.add_person(h.d.domain, "Karel Malý");
    const std::string path = "/api/teams/" + std::to_string(h.d.team) + "/members";
    h.edit([&](Sevo& s, auto& cx) { s.open_add_members(h.d.team, &h.main->window(), cx); });
    // Offers depend on both answers, which may come in either order, so typing waits until the two
    // are there.
    ASSERT_TRUE(h.t.run_until(
        [&] { return h.s().loaded.people.count(h.d.domain) && h.s().loaded.team_members.count(h.d.team); },
        test_peer::time_left()));
    ASSERT_TRUE(h.click("TeamAdd"));
    h.main->type_text("maly");
    ASSERT_TRUE(h.click("team-offer-" + std::to_string(karel)));
    ASSERT_TRUE(h.click("team-add-go"));
    auto posts = h.wait_for(path, "POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body,
              R"({"person":)" + std::to_string(karel) + R"(,"remove":false,"role":null})");
    // The list asked for again holds the new member.
    EXPECT_TRUE(h.t.run_until(
        [&] {
            // The team has had an entry since the dialog loaded its members, so finding the entry
            // proves nothing yet. Karel's id in it shows that the list was read again after the
            // POST.
            const auto& m = h.s().loaded.team_members;
            auto it = m.find(h.d.team);
            return it != m.end() && std::any_of(it->second.begin(), it->second.end(),
                                                [&](const net::Member& x) { return x.id == karel; });
        },
        test_peer::time_left()));
}

TEST(JoinDialog, TheServerTakesTheCodeAndTheTeamPageOpens) {
    Served h(&test_team::Demo::general);
    h.server.set_team_code(h.d.team, "VYVOJ-2026");
    h.edit([&](Sevo& s, auto& cx) { sevo_app::ui::home::open_join_code(s, h.main->window(), cx.app); });
    ASSERT_TRUE(h.click("JoinCode"));
    // A code no team has: the dialog stays, and the window's banner says so
    // in the program's own words, not the server's (English) ones.
    h.main->type_text("VYVOJ-2025");
    // Ten characters pass the dialog's own check of five, so the refusal comes from the server.
    ASSERT_TRUE(h.click("join-go"));
    ASSERT_TRUE(h.t.run_until([&] { return h.s().loaded.error_text.has_value(); },
                              test_peer::time_left()))
        << "the window says nothing of the wrong code";
    h.main->draw();
    EXPECT_EQ(h.main->text("banner-text"), "Na serveru to není");
    ASSERT_TRUE(h.s().nav.overlay);
    // Replaces the wrong code instead of adding to it, and the spaces around it must be gone from
    // the request.
    h.edit([&](Sevo& s, auto& cx) { s.set_field(FieldId::JoinCode, " VYVOJ-2026 ", cx.app); });
    ASSERT_TRUE(h.click("join-go"));
    // The wrong code was posted to the same path, so the accepted one is the second request.
    auto posts = h.wait_for("/api/teams/join", "POST", 2);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].body, R"({"code":"VYVOJ-2026"})");
    // The dialog closes on the server's answer, not on the click. The pane is checked after that,
    // as it is the answer that names the team to open.
    EXPECT_TRUE(h.t.run_until([&] { return !h.s().nav.overlay; }, test_peer::time_left()));
    EXPECT_EQ(h.s().nav.pane.kind, sevo_app::ui::PaneKind::Team);
    EXPECT_EQ(h.s().nav.pane.id, h.d.team);
}

} // namespace
