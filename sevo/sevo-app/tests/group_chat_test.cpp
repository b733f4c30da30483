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
