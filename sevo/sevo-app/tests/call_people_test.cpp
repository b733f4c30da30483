// The call's people pane and lobby door drawn beside the main entity: who is
// listed and in which order, the invite panel's candidates and its ring,
// the copied link, muting everyone, and letting guests in or turning them
// away.
#include "main_window_harness.hpp"

#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/incall/people.hpp"

#include <gtest/gtest.h>

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
namespace call = sevo_app::call;

// Takes the id first while the aggregate it fills has the name first and the id last, so a change
// in the order of CallPeer's fields must be followed here. Without a tag the peer is one that no
// member of the server can be matched with.
incall::CallPeer peer(std::int64_t id, std::string name, std::optional<std::string> tag = {}) {
    return {std::move(name), std::move(tag), id};
}

// The main entity with a stand-in call, the pane (or the door) drawn in a
// sheet beside it.
struct PeoplePane : MainSheet {
    std::shared_ptr<call::CommandChannel> commands;
    // Empty until open_pane or open_door has run; shows, click and rows dereference it unchecked,
    // so one of the two comes first in every test.
    std::optional<gui::TestWindow> w;

    PeoplePane() {
        edit([&](Sevo& s) {
            commands = stand_in_call(s);
            // 1 is the value under which open_pane draws the people pane; with any other its slot
            // stays empty.
            s.calling.side_pane = 1;
        });
    }
    void open_pane() {
        auto entity = main;
        // The closure is the sheet's content and reads the entity's state anew at each draw. That
        // is why tests change the state with edit and then call draw, rather than open the pane
        // again.
        w.emplace(f.open(
            [entity](gui::Window&, gui::App& app) {
                return entity.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
                    auto slot = gui::div().w(gui::px(320)).h(gui::px(700)).flex_col();
                    if (s.calling.call && s.calling.side_pane == 1)
                        incall::render_people(slot, s, *s.calling.call, cx);
                    return gui::AnyElement(std::move(slot));
                });
            },
            {360, 760}));
        w->draw();
    }
    void open_door() {
        auto entity = main;
        w.emplace(f.open(
            [entity](gui::Window&, gui::App& app) {
                return entity.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
                    auto slot = gui::div().id("door-slot").w(gui::px(500)).flex_col();
                    // render_lobby gives nothing when there is no door to show, and the slot then
                    // gets no child, which is how the door test can tell an empty door from a
                    // drawn one.
                    if (s.calling.call)
                        if (auto door = incall::render_lobby(s.calling.call->door, cx))
                            slot.child(std::move(*door));
                    return gui::AnyElement(std::move(slot));
                });
            },
            {560, 400}));
        w->draw();
    }
    incall::ActiveCall& call(Sevo& s) { return *s.calling.call; }
    bool shows(std::string_view text) { return view_sheet::painted_text(*w, text) != nullptr; }
    // Ends with a fresh frame, so lookups after it see what the click changed. A failed ASSERT
    // here leaves only this helper: the test itself goes on.
    void click(std::string_view id) {
        ASSERT_TRUE(w->click(id)) << id;
        f.t.run_until_parked();
        w->draw();
    }
    std::vector<net::Request> requests() {
        std::vector<net::Request> out;
        // Empties the queue, so each call returns just the requests made since the last one.
        // Calling it for nothing but that effect clears what the setup queued.
        while (auto r = s().session.requests->try_recv())
            out.push_back(std::move(*r));
        return out;
    }
    // The ids of the listed rows, top to bottom.
    std::vector<std::int64_t> rows(const std::vector<std::int64_t>& peers) {
        // Rows are read back by where they were painted: the vertical position is the first of the
        // pair, so sorting the pairs gives the order on the screen. Ids with no row are left out,
        // so callers may pass candidates they expect to be absent.
        std::vector<std::pair<float, std::int64_t>> at;
        for (std::int64_t p : peers)
            if (w->find(gui::ElementId("people-row", p).text()))
                at.emplace_back(w->bounds(gui::ElementId("people-row", p).text()).origin.y, p);
        std::sort(at.begin(), at.end());
        std::vector<std::int64_t> out;
        for (auto& [y, p] : at)
            out.push_back(p);
        return out;
    }
};

TEST(CallPeople, ListsTheUserFirstAndRaisedHandsAheadInTheOrderRaised) {
    // In `hands` and `order` the user's own entry is -1, not the peer id in `me`. With me = 1 and
    // peers 1, 2 and 3 the rows are -1, 2 and 3, and row 1 is missing.
    struct Case {
        const char* what;
        std::optional<std::int64_t> me;
        std::vector<std::int64_t> hands;
        std::vector<std::int64_t> order; // rows top to bottom
        const char* heading;
    };
    const std::vector<Case> cases = {
        {"nobody else", 1, {}, {-1}, "V hovoru (1)"},
        {"no hands", 1, {}, {-1, 2, 3}, "V hovoru (3)"},
        // B (3) raised first, then A (2); the hand of someone gone is skipped.
        {"hands", 1, {3, 9, 2}, {3, 2, -1}, "V hovoru (3)"},
        {"own hand", 1, {-1}, {-1, 2, 3}, "V hovoru (3)"},
        // Before the welcome every entry is listed, the user's own too.
        {"not welcomed", std::nullopt, {}, {-1, 1, 2, 3}, "V hovoru (4)"},
    };
    // Each case gets a pane and a main entity of its own, so no hand or peer carries over from the
    // case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeoplePane p;
        p.edit([&](Sevo& s) {
            auto& a = p.call(s);
            a.me = c.me;
            // Only the case named "nobody else" has the user as the sole peer. The choice goes by
            // the text of `what`, so renaming that case changes its data.
            if (std::string_view(c.what) != "nobody else")
                a.peers = {peer(1, "Jana Nováková"), peer(2, "Adam"), peer(3, "Bára")};
            else
                a.peers = {peer(1, "Jana Nováková")};
            a.hands = c.hands;
        });
        p.open_pane();
        EXPECT_TRUE(p.shows(c.heading));
        EXPECT_TRUE(p.shows("Jana Nováková (vy)"));
        EXPECT_EQ(p.rows({-1, 1, 2, 3}), c.order);
        for (std::size_t i = 0; i < c.hands.size(); ++i) {
            const std::string badge = gui::ElementId("people-hand", c.hands[i]).text();
            // Nobody among the peers has id 9, so that hand has no row to carry a badge.
            if (c.hands[i] == 9)
                continue;
            ASSERT_TRUE(p.w->find(badge)) << badge;
        }
    }
}

TEST(CallPeople, ShowsEachPersonsCameraAndMicrophone) {
    PeoplePane p;
    p.edit([&](Sevo& s) {
        auto& a = p.call(s);
        a.me = 1;
        a.peers = {peer(1, "Jana"), peer(2, "Adam"), peer(3, "Bára")};
        // The others' devices come from `flags` under their peer id, the user's own from `muted`
        // and `camera_off` of the call itself. The three rows are set differently so that a mix-up
        // between the two sources shows.
        a.flags[2] = {.muted = true, .camera_off = false};
        a.flags[3] = {.muted = false, .camera_off = true};
        a.muted = false;
        a.camera_off = true;
    });
    p.open_pane();
    // The icons of each row, left to right.
    auto icons = [&](std::int64_t id) {
        const gui::Bounds row = p.w->bounds(gui::ElementId("people-row", id).text());
        std::vector<std::pair<float, std::string>> found;
        for (auto& prim : p.w->window().scene().primitives)
            if (auto* svg = std::get_if<gui::SvgPrim>(&prim.kind)) {
                // The scene's icons do not say which row they belong to, so an icon counts for the
                // row whose height holds the icon's middle. Sorting by x then gives the camera
                // before the microphone.
                const float mid = svg->bounds.origin.y + svg->bounds.size.height / 2;
                if (mid > row.top() && mid < row.bottom())
                    found.emplace_back(svg->bounds.origin.x, svg->path);
            }
        std::sort(found.begin(), found.end());
        std::vector<std::string> out;
        for (auto& [x, path] : found)
            out.push_back(path);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(icons(-1), (V{"icons/camera-off.svg", "icons/mic.svg"}));
    EXPECT_EQ(icons(2), (V{"icons/video.svg", "icons/mic-off.svg"}));
    EXPECT_EQ(icons(3), (V{"icons/camera-off.svg", "icons/mic.svg"}));
}

TEST(CallPeople, TheInvitePanelOffersTheConversationsOthersAndRingsThem) {
    PeoplePane p;
    p.edit([&](Sevo& s) {
        s.loaded.me = sample_me(); // the user is 4
        // The members offered must be those of this conversation, so it has to equal the space of
        // the member list that arrives below.
        s.calling.call_place = 7;
        // The server's id of the call. The invite request names it, and without it nobody can be
        // rung.
        s.calling.call_presence = 55;
        auto& a = p.call(s);
        a.me = 1;
        // Adam (12) is in the call; tags that are no whole number put nobody in it.
        a.peers = {peer(1, "Jana", "4"), peer(2, "Adam", "12"), peer(3, "Cyril", "+"),
                   peer(4, "Dana", "13x"), peer(5, "Eva", "99999999999999999999")};
        auto member = [](std::int64_t id, std::string name) {
            net::Member m;
            m.id = id;
            m.name = std::move(name);
            return m;
        };
        // A list for another conversation, present from the start, whose member must not turn up
        // among the candidates of conversation 7.
        s.loaded.members[8] = {member(20, "Z jiného kanálu")};
    });
    const auto members_come = [&](std::int64_t space, std::vector<net::Member> members) {
        p.main.update(p.f.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            s.apply_reply(net::Reply::SpaceMembers{std::move(members), space}, cx);
        });
    };
    auto member = [](std::int64_t id, std::string name) {
        net::Member m;
        m.id = id;
        m.name = std::move(name);
        return m;
    };
    // Of these four, 4 and 12 are in the call by their peers' tags, which leaves 13 and 14: hence
    // the "(2)" below. Dana's peer is tagged "13x", so reading just the leading digits would
    // wrongly take her out.
    members_come(7, {member(4, "Jana"), member(12, "Adam"), member(13, "Dana"), member(14, "Filip")});
    (void)p.requests();
    p.open_pane();
    EXPECT_FALSE(p.shows("Kopírovat odkaz"));
    p.click("people-invite");
    EXPECT_TRUE(p.shows("Kopírovat odkaz"));
    EXPECT_TRUE(p.shows("Nejsou v hovoru (2)"));
    EXPECT_TRUE(p.shows("Dana"));
    EXPECT_TRUE(p.shows("Filip"));
    EXPECT_FALSE(p.shows("Z jiného kanálu"));
    EXPECT_FALSE(p.w->find("invite-12")) << "a member in the call is offered";

    p.click("invite-14");
    // Exactly one request is left, because the queue was emptied before the pane opened.
    const auto sent = p.requests();
    ASSERT_EQ(sent.size(), 1u);
    const auto* invite = sent[0].as<R::InviteToCall>();
    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->call, 55);
    EXPECT_EQ(invite->person, 14);
    // The rung person's button gives way to the word "Vyzváno" while the other candidate's stays,
    // so being invited is kept per person.
    EXPECT_FALSE(p.w->find("invite-14"));
    EXPECT_TRUE(p.shows("Vyzváno"));
    EXPECT_TRUE(p.w->find("invite-13"));

    // Without the server's call, or with the members of another
    // conversation, nobody is offered.
    p.edit([](Sevo& s) { s.calling.call_presence.reset(); });
    p.w->draw();
    EXPECT_FALSE(p.shows("Nejsou v hovoru (2)"));
    p.edit([](Sevo& s) { s.calling.call_presence = 55; });
    members_come(8, {member(20, "Z jiného kanálu")});
    p.w->draw();
    EXPECT_FALSE(p.w->find("invite-13")) << "the list last loaded is another conversation's";
    members_come(7, {member(13, "Dana")});
    p.w->draw();
    EXPECT_TRUE(p.w->find("invite-13"));
    // The same rule from the other side: the loaded list is still that of 7, but the call now
    // belongs to 9. The people in the call do not depend on either, so the heading still counts
    // the user and four others.
    p.edit([](Sevo& s) { s.calling.call_place = 9; });
    p.w->draw();
    EXPECT_FALSE(p.w->find("invite-13"));
    EXPECT_TRUE(p.shows("V hovoru (5)"));
}

TEST(CallPeople, CopiesTheLinkAsPlainTextUntilThePanelIsToggled) {
    PeoplePane p;
    p.open_pane();
    p.click("people-invite");
    // No link: nothing copied, nothing said.
    p.click("invite-copy");
    EXPECT_FALSE(p.f.t.platform().clipboard);
    EXPECT_TRUE(p.shows("Kopírovat odkaz"));

    p.edit([](Sevo& s) { s.calling.call_link = "https://hovory.example.test/r/abc"; });
    p.w->draw();
    p.click("invite-copy");
    ASSERT_TRUE(p.f.t.platform().clipboard);
    EXPECT_EQ(p.f.t.platform().clipboard->text, "https://hovory.example.test/r/abc");
    EXPECT_TRUE(p.f.t.platform().clipboard->html.empty());
    EXPECT_TRUE(p.shows("Odkaz zkopírován"));
    // The first click closes the panel and the second opens it again, which brings the button's
    // first label back.
    p.click("people-invite");
    p.click("people-invite");
    EXPECT_TRUE(p.shows("Kopírovat odkaz"));
}

TEST(CallPeople, TheHostAsksEveryoneToMuteAndThePaneCloses) {
    PeoplePane p;
    p.open_pane();
    EXPECT_FALSE(p.w->find("people-mute-all"));
    // The button depends on this flag alone here; nothing else about the call changes between the
    // two draws.
    p.edit([](Sevo& s) { s.calling.call_host = true; });
    p.w->draw();
    p.click("people-mute-all");
    const auto sent = sent_commands(*p.commands);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<call::command::AskMute>(sent[0]));
    ASSERT_TRUE(p.s().calling.call_notice);
    EXPECT_EQ(p.s().calling.call_notice->first, "Všichni byli požádáni o ztlumení");
    // The second part of the notice is a time on the app's clock, and must still lie more than
    // five seconds ahead once the click has been handled.
    EXPECT_GT(p.s().calling.call_notice->second, p.f.t.app().now() + 5s);

    p.click("people-close");
    // 255 stands for no side pane. As it is not 1, the next draw leaves the slot empty.
    EXPECT_EQ(p.s().calling.side_pane, 255);
    EXPECT_FALSE(p.w->find("call-people"));
}

TEST(CallDoor, ListsGuestsAndAnswersEveryRowOfTheOneAnswered) {
    PeoplePane p;
    p.open_door();
    EXPECT_FALSE(p.w->find("call-door")) << "an empty door takes room";

    p.edit([&](Sevo& s) {
        // Guest 7 is listed twice. Names are trimmed before they are shown, and one made only of
        // blanks, the no-break and em spaces included, becomes "Host".
        p.call(s).door = {peer(7, "  Karel  "), peer(8, " \u00A0\u2003"), peer(9, "Karel"), peer(7, "Karel")};
    });
    p.w->draw();
    EXPECT_TRUE(p.shows("Karel čeká v předsálí"));
    EXPECT_TRUE(p.shows("Host čeká v předsálí"));
    // The buttons are numbered by place in the list, not by guest id: guest 7 has rows 0 and 3.
    for (const char* id : {"door-admit-0", "door-decline-0", "door-admit-3", "door-decline-3"})
        EXPECT_TRUE(p.w->find(id)) << id;

    // Both rows of guest 7 go with one answer.
    p.click("door-admit-0");
    auto sent = sent_commands(*p.commands);
    ASSERT_EQ(sent.size(), 1u);
    const auto* door = std::get_if<call::command::Door>(&sent[0]);
    ASSERT_TRUE(door);
    EXPECT_EQ(door->peer, 7u);
    EXPECT_TRUE(door->admit);
    using Ids = std::vector<std::int64_t>;
    auto ids = [&] {
        Ids out;
        for (const auto& g : p.s().calling.call->door)
            out.push_back(g.id);
        return out;
    };
    EXPECT_EQ(ids(), (Ids{8, 9}));

    // With both rows of 7 gone the list is 8, 9, so place 1 is now guest 9.
    p.click("door-decline-1");
    sent = sent_commands(*p.commands);
    ASSERT_EQ(sent.size(), 1u);
    door = std::get_if<call::command::Door>(&sent[0]);
    ASSERT_TRUE(door);
    EXPECT_EQ(door->peer, 9u);
    EXPECT_FALSE(door->admit);
    EXPECT_EQ(ids(), (Ids{8}));

    // A guest no longer listed is still answered; a worker gone changes
    // nothing but the list.
    p.edit([&](Sevo& s) { incall::answer_door(p.call(s), 30, true); });
    sent = sent_commands(*p.commands);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<call::command::Door>(sent[0]).peer, 30u);
    EXPECT_EQ(ids(), (Ids{8}));
    p.edit([&](Sevo& s) {
        // Drops the call's own pointer to the channel, so the answer has nowhere to go; guest 8
        // must leave the list all the same.
        p.call(s).commands.reset();
        incall::answer_door(p.call(s), 8, false);
    });
    EXPECT_TRUE(ids().empty());
}

} // namespace
