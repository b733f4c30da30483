// Unsent messages in the conversation: the states a row shows and what its
// controls do to the queue; the copy entries and capitalising they use.
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/chat/unsent_row.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/copy_entry.hpp"

#include "main_window_harness.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace unsent_row_test {

namespace sui = sevo_app::ui;
namespace net = sevo_app::net;

// Test fixture around a main window whose queue of unsent messages the tests fill through `edit`
// and read back through `s`. `open` draws that same queue as rows, so a change made by a row's
// control shows both in the state and in the next drawing.
struct Queue : main_window_harness::MainSheet {
    // Every entry of the queue as a row of one layout.
    gui::TestWindow open(bool bubbles) {
        // Captured by value, since the builder is called again for later drawings, after `open`
        // has returned. The strong handle is there to read the queue; the rows get only the weak
        // one for their controls.
        auto weak = main.downgrade();
        auto entity = main;
        return f.open(
            [weak, entity, bubbles](gui::Window&, gui::App& app) {
                const sui::Sevo& s = entity.read(app);
                gui::Div col = gui::div().w(gui::px(600)).flex_col();
                for (const sui::Unsent& u : s.composing.unsent)
                    col.child(sui::chat::render_unsent(s, u, bubbles, weak));
                return gui::AnyElement(std::move(col));
            },
            {700, 900});
    }
    // The redraw matters: without it, lookups after the click would still see the rows as they
    // were before it. A failed assertion here leaves only this helper, and the calling test goes
    // on.
    void click(gui::TestWindow& w, const std::string& id) {
        ASSERT_TRUE(w.click(id)) << id;
        f.t.run_until_parked();
        w.draw();
    }
};

// The number is both the row's identity and part of its text: entry 2 reads "zpráva 2" and its
// controls end in "-2". Without an error the message counts as still on its way; a policy goes
// with an error and picks the controls.
sui::Unsent entry(std::int64_t n, std::optional<std::string> error,
                  std::optional<std::string> policy, std::string priority = "") {
    return {n, 12, std::nullopt, "zpráva " + std::to_string(n), priority, false, error, policy};
}

TEST(UnsentRow, StatesShowTheirControls) {
    struct Case {
        sui::Unsent u;
        std::vector<const char*> shown, hidden;
    };
    const std::vector<const char*> all = {"unsent",      "retry",       "drop",
                                          "give-reason", "send-anyway", "drop-stopped"};
    // A failure without a policy can be retried; one with a policy cannot, and the policy decides
    // what else is offered. Matching is exact: "Warn" is not "warn", so like "block" it leaves
    // only dropping the message.
    const Case cases[] = {
        {entry(1, {}, {}), {}, all},
        {entry(2, "spojení spadlo", {}),
         {"unsent", "retry", "drop"},
         {"give-reason", "send-anyway", "drop-stopped"}},
        {entry(3, "zakázáno", "warn"),
         {"send-anyway", "drop-stopped"},
         {"give-reason", "retry", "unsent"}},
        {entry(4, "zakázáno", "reason"), {"give-reason", "drop-stopped"}, {"send-anyway"}},
        {entry(5, "zakázáno", "Warn"), {"drop-stopped"}, {"send-anyway", "give-reason"}},
        {entry(6, "zakázáno", "block"), {"drop-stopped"}, {"send-anyway", "give-reason"}},
    };
    Queue q;
    // All six go into one queue and one layout, which works because their numbers differ and so do
    // the ids built from them.
    q.edit([&](sui::Sevo& s) {
        for (const Case& c : cases) {
            TEST_ROW(cases, c);
            s.composing.unsent.push_back(c.u);
        }
    });
    // Both layouts must offer the same controls for the same state.
    for (bool bubbles : {true, false}) {
        auto w = q.open(bubbles);
        for (const Case& c : cases) {
            TEST_ROW(cases, c);
            const std::string n = "-" + std::to_string(c.u.local);
            for (const char* id : c.shown)
                EXPECT_TRUE(w.find(id + n)) << id << n;
            for (const char* id : c.hidden)
                EXPECT_FALSE(w.find(id + n)) << id << n;
            EXPECT_EQ(w.text("out" + std::to_string(c.u.local) + "-0-0"), c.u.text);
        }
        EXPECT_TRUE(view_sheet::painted_text(w, "Odesílá se…"));
        EXPECT_TRUE(view_sheet::painted_text(w, "Neodesláno"));
        // Cases 3 to 6 hold the error in lower case, so the capital comes from the row.
        EXPECT_TRUE(view_sheet::painted_text(w, "Zakázáno")) << "the stop message capitalised";
    }
}

TEST(UnsentRow, FailureShowsInTheAppsTooltip) {
    Queue q;
    q.edit([](sui::Sevo& s) { s.composing.unsent = {entry(2, "spojení spadlo", {})}; });
    auto w = q.open(true);
    const gui::Bounds b = w.bounds("unsent-2");
    // Just inside the left edge and halfway down, so that the pointer rests on the label itself.
    w.mouse_move({b.origin.x + 2, b.origin.y + b.size.height / 2});
    // The tooltip waits for the pointer to rest, so the test's clock is moved on before the next
    // drawing.
    q.f.t.advance_clock(std::chrono::milliseconds(700));
    w.draw();
    ASSERT_TRUE(w.find("tooltip"));
    EXPECT_EQ(w.text("tooltip"), "spojení spadlo");
    EXPECT_EQ(w.find("tooltip")->style.background->color, sui::style::c(0xFDFDFC))
        << "the light tooltip the other rows show";
}

TEST(UnsentRow, PriorityBadgeOnlyInBubbles) {
    Queue q;
    q.edit([](sui::Sevo& s) { s.composing.unsent.push_back(entry(1, {}, {}, "important")); });
    auto bubbles = q.open(true);
    EXPECT_TRUE(view_sheet::painted_text(bubbles, "Důležité"));
    auto list = q.open(false);
    EXPECT_FALSE(view_sheet::painted_text(list, "Důležité"));
    // The name also proves that the list row was painted, so the missing badge is not just an
    // empty window.
    EXPECT_TRUE(view_sheet::painted_text(list, "Jana Nováková"));
}

// The user's own text waiting to go marks no mention of the user as one to them.
TEST(UnsentRow, OwnMentionIsNotHighlighted) {
    Queue q;
    q.edit([](sui::Sevo& s) {
        // The name has to match the mention below; otherwise there would be nothing to highlight
        // and the test would prove nothing.
        s.session.who = "Jana";
        sui::Unsent u = entry(1, {}, {});
        u.text = "@Jana ahoj";
        s.composing.unsent.push_back(u);
    });
    auto w = q.open(true);
    const auto layout = view_sheet::painted_text(w, "@Jana ahoj");
    ASSERT_TRUE(layout && !layout->runs.empty());
    // The first run starts at "@Jana", so a highlighted mention would show in its colour.
    EXPECT_EQ(layout->runs[0].color, sevo_app::ui::style::c(0x5F7434));
}

TEST(UnsentRow, ControlsChangeTheQueue) {
    Queue q;
    q.edit([](sui::Sevo& s) {
        // The counter is raised before it is used, so the retried message gets 11, clear of the 7
        // to 9 in the queue.
        s.composing.next_local_id = 10;
        s.composing.unsent = {entry(7, "chyba", {}, "urgent"), entry(8, "chyba", {}),
                    entry(9, "zakázáno", "reason")};
        // Differs from entry 7's "urgent", so a retry that leaked its priority into the composer
        // would be noticed.
        s.composing.priority = sui::Priority::Standard;
    });
    auto w = q.open(false);
    q.click(w, "retry-7");
    // Still three: entry 7 leaves and its copy joins at the end, giving 8, 9, 11.
    ASSERT_EQ(q.s().composing.unsent.size(), 3u);
    // A reference into the queue, good only until the next click changes it.
    const sui::Unsent& again = q.s().composing.unsent.back();
    EXPECT_EQ(again.local, 11) << "a new number, at the end of the queue";
    EXPECT_EQ(again.text, "zpráva 7");
    EXPECT_EQ(again.priority, "") << "a thread message goes out through send-text, without one";
    EXPECT_FALSE(again.error);
    EXPECT_EQ(q.s().composing.priority, sui::Priority::Standard) << "the composer's own is kept";
    EXPECT_TRUE(w.find("out11-0-0"));
    EXPECT_FALSE(w.find("retry-7"));

    q.click(w, "drop-8");
    ASSERT_EQ(q.s().composing.unsent.size(), 2u);
    EXPECT_EQ(q.s().composing.unsent.front().local, 9);

    // An old reason is left in the field first, so that its clearing can be seen.
    q.edit([](sui::Sevo& s) { s.set_field(sui::FieldId::ConsentReason, "minule", s.app()); });
    q.click(w, "give-reason-9");
    EXPECT_EQ(q.s().field_text(sui::FieldId::ConsentReason, q.f.t.app()), "")
        << "the last reason is not offered again";
    ASSERT_TRUE(q.s().nav.overlay);
    EXPECT_EQ(q.s().nav.overlay->kind, sui::OverlayKind::Reason);
    EXPECT_EQ(std::get<sui::UnsentSubject>(q.s().nav.overlay->of).local, 9);
    EXPECT_EQ(q.s().composing.unsent.size(), 2u) << "the entry waits for the reason";
}

TEST(CopyEntry, CopiesAndConfirmsThroughTheMainEntity) {
    Queue q;
    auto w = q.open(false);
    auto copy = sevo_app::views::copy_entry(q.main.downgrade(), sevo_app::views::Icon::Copy,
                                            "Kopírovat", "text zprávy", std::nullopt);
    // An earlier notice shows that copying without a confirmation text leaves the notice alone.
    q.edit([](sui::Sevo& s) { s.loaded.notice.show("dřív"); });
    copy.handler(w.window(), q.f.t.app());
    EXPECT_EQ(q.f.t.app().read_from_clipboard()->text, "text zprávy");
    EXPECT_EQ(q.s().loaded.notice, "dřív") << "no confirmation";
    auto link = sevo_app::views::copy_entry(q.main.downgrade(), sevo_app::views::Icon::Link,
                                            "Kopírovat odkaz", "https://a.example/x",
                                            "Odkaz je ve schránce.");
    link.handler(w.window(), q.f.t.app());
    // Run twice, as the handler must keep its text and confirmation after the first use.
    link.handler(w.window(), q.f.t.app());
    EXPECT_EQ(q.f.t.app().read_from_clipboard()->text, "https://a.example/x");
    EXPECT_EQ(q.s().loaded.notice, "Odkaz je ve schránce.");
    // With the entity gone the text is still copied.
    auto orphan = sevo_app::views::copy_entry({}, sevo_app::views::Icon::Copy, "Kopírovat adresu",
                                              "a@b.example", "Adresa je ve schránce.");
    orphan.handler(w.window(), q.f.t.app());
    EXPECT_EQ(q.f.t.app().read_from_clipboard()->text, "a@b.example");
}

TEST(CopyEntry, Capitalise) {
    // Only the first letter changes, even one of several bytes such as "č". The result can be
    // longer than the input, as "ß" becomes "SS"; a leading digit or an empty string stays as it
    // is.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"čtvrtek", "Čtvrtek"},
        {"ßtraße", "SStraße"},
        {"3. ledna", "3. ledna"},
        {"Úterý", "Úterý"},
        {"a", "A"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(sevo_app::capitalise(in), out) << in;
}

} // namespace unsent_row_test
