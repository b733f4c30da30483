// The new group chat dialog in the headless main window: filtering the
// domain's members, picking and dropping people, and the one request (only
// once two people or more are picked).
#include "main_window_harness.hpp"

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;

struct Dialog : Offline {
    Dialog() {
        net::Me me = sample_me();
        me.domains[0].people = {
            {4, "Jana Nováková"}, {5, "Petr Svoboda"}, {6, "Eva Dvořáková"}, {7, "Tomáš Král"}};
        net::Domain other;
        other.id = 2;
        other.name = "Spolek";
        other.people = {{8, "Olga Malá"}};
        me.domains.push_back(other);
        reply(net::Reply::Me{me});
        drain();
        open(1);
    }
    void open(std::int64_t domain) {
        edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            s.open_name_dialog(domain, 0, 0, &w->window(), cx);
        });
        draw();
        draw();
    }
    void type(std::string_view text) {
        w->type_text(text);
        t.run_until_parked();
        draw();
    }
    bool click(const std::string& id) {
        const bool found = w->click(id);
        t.run_until_parked();
        draw();
        return found;
    }
    std::vector<std::int64_t> picked() {
        std::vector<std::int64_t> out;
        if (s().view_state.group_picks)
            for (const auto& p : s().view_state.group_picks->second)
                out.push_back(p.second);
        return out;
    }
};

TEST(GroupChat, PickFilterAndOpen) {
    Dialog d;
    ASSERT_TRUE(d.w->find("group-chat"));
    // The user is never a candidate; everybody else of the domain is.
    EXPECT_FALSE(d.w->find("pick-4"));
    EXPECT_TRUE(d.w->find("pick-5") && d.w->find("pick-6") && d.w->find("pick-7"));
    EXPECT_FALSE(d.w->find("pick-8"));
    // Capitals and marks typed find the name as written; the pick empties the field.
    d.type("DVORAK");
    ASSERT_EQ(d.s().field_text(FieldId::Group, d.t.app()), "DVORAK");
    EXPECT_FALSE(d.w->find("pick-5"));
    ASSERT_TRUE(d.click("pick-6"));
    EXPECT_EQ(d.s().field_text(FieldId::Group, d.t.app()), "");
    EXPECT_FALSE(d.w->find("pick-6")) << "a picked person is no candidate";
    ASSERT_TRUE(d.w->find("chip-6"));
    d.type("nikdo takový");
    EXPECT_NE(d.w->text("group-chat").find("Nikdo nenalezen"), std::string::npos);
    d.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.set_field(FieldId::Group, {}, cx.app); });
    d.draw();
    ASSERT_TRUE(d.click("pick-7"));
    ASSERT_TRUE(d.click("pick-5"));
    // A chip clicked goes back among the candidates.
    ASSERT_TRUE(d.click("chip-7"));
    EXPECT_TRUE(d.w->find("pick-7"));
    ASSERT_TRUE(d.click("pick-7"));
    EXPECT_EQ(d.picked(), (std::vector<std::int64_t>{6, 5, 7}));
    ASSERT_TRUE(d.click("group-go"));
    const auto sent = d.drain();
    ASSERT_EQ(sent.size(), 1u);
    const auto* group = sent[0].as<net::Request::OpenGroupChat>();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->people, (std::vector<std::int64_t>{6, 5, 7}));
    EXPECT_EQ(group->domain, 1);
    EXPECT_FALSE(d.s().nav.overlay.has_value());

    // One person picked is no group: the button does nothing and the pick stays.
    d.open(1);
    ASSERT_TRUE(d.click("pick-6"));
    d.click("group-go");
    EXPECT_TRUE(d.drain().empty()) << "one person picked queues nothing";
    EXPECT_TRUE(d.s().nav.overlay.has_value());
    EXPECT_EQ(d.picked(), (std::vector<std::int64_t>{6}));
    EXPECT_TRUE(d.w->find("chip-6"));

    // Another domain's dialog starts with an empty pick and its own people.
    d.open(1);
    d.click("pick-5");
    d.open(2);
    EXPECT_TRUE(d.picked().empty());
    EXPECT_FALSE(d.w->find("chip-5"));
    EXPECT_TRUE(d.w->find("pick-8"));
}

} // namespace

namespace {

// The settings panel of a group chat the user's record does not hold yet (a
// chat made since the record came): the panel asks for the record again,
// once, and says it is loading until the record comes; it is never drawn as
// a channel's meanwhile, and a panel left open for another space is not
// drawn under this conversation's header.
TEST(GroupChat, PanelOfAChatTheRecordLacksWaitsForItsRecord) {
    Offline o;
    o.me();
    net::Conversation lunch;
    lunch.id = 500;
    lunch.space = 77;
    lunch.domain = 1;
    lunch.title = "Oběd";
    lunch.people = {{4, "Jana Nováková"}, {5, "Petr Svoboda"}, {6, "Eva Dvořáková"}};
    o.edit([&](Sevo& s, gui::Context<Sevo>&) {
        s.nav.pane = {PaneKind::Inbox, 0};
        s.nav.thread = lunch;
        s.nav.overlay = Overlay{OverlayKind::Space, SpaceSubject{77}};
    });
    o.draw();
    o.draw();
    auto state = [&] {
        return "panel: " + (o.w->find("space-panel") ? o.w->text("space-panel") : std::string("none"));
    };
    ASSERT_TRUE(o.w->find("space-panel-loading")) << state();
    EXPECT_EQ(o.w->text("space-panel").find("Kdo je v kanálu"), std::string::npos) << state();
    EXPECT_EQ(o.count<R::LoadMe>(o.drain()), 1u) << "asked again once, however often drawn";

    net::Me me = sample_me();
    net::Space group;
    group.id = 77;
    group.kind = "direct";
    group.members = 3;
    me.domains[0].spaces.push_back(group);
    o.reply(net::Reply::Me{me});
    o.draw();
    EXPECT_TRUE(o.w->find("space-picture-77")) << state();
    EXPECT_NE(o.w->text("space-panel").find("Kdo je v konverzaci"), std::string::npos) << state();

    // The panel of the channel shown before stays out of the chat's page.
    o.edit([&](Sevo& s, gui::Context<Sevo>&) { s.nav.overlay = Overlay{OverlayKind::Space, SpaceSubject{7}}; });
    o.draw();
    EXPECT_FALSE(o.w->find("space-panel")) << state();
}

} // namespace
