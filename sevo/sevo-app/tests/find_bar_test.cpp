// The find bar drawn in the headless window: its counter, its buttons and
// keys, where a step scrolls, and what opening and closing leave behind.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"
#include "sevo_app/ui/search/find_bar.hpp"

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;

net::Msg msg(std::int64_t id, std::string body, bool deleted = false) {
    net::Msg m;
    m.id = id;
    m.author = {5, "Petr"};
    m.body = std::move(body);
    m.deleted = deleted;
    return m;
}

// A thread open beside the inbox: a deleted hit first (it still takes a
// row), a hit with a hit among its replies, one without, one accented.
struct FindBarWindow : Offline {
    FindBarWindow() {
        me();
        edit([](Sevo& s, auto&) {
            s.nav.pane = {PaneKind::Inbox, 0};
            s.nav.thread = conversation(12, 7);
            s.nav.thread->more = true;
            net::Msg second = msg(2, "Ahoj");
            second.tail = {msg(3, "nic"), msg(4, "**ahoj** všem")};
            s.nav.thread->messages = {msg(1, "ahoj", true), second, msg(5, "ahój"),
                                      msg(6, "AHOJ znovu")};
        });
        draw();
        draw(); // the opened thread's composer takes the focus after its first frame
        w->keystrokes("ctrl-f");
        draw();
    }
    void type(std::string text) { set(FieldId::Find, std::move(text)); }
    std::string counter() { return w->text("find-count"); }
};

TEST(FindBar, CounterFollowsTheStepsAndTheText) {
    FindBarWindow o;
    ASSERT_TRUE(o.w->find("find-bar"));
    EXPECT_EQ(o.counter(), "");
    o.w->type_text("   "); // the focus went to the field
    o.draw();
    EXPECT_EQ(o.s().field_text(FieldId::Find, o.t.app()), "   ");
    EXPECT_EQ(o.counter(), "") << "a blank text counts nothing";

    // Lower-cased but not stripped of accents; the deleted one never counts.
    o.type("AHOJ");
    EXPECT_EQ(o.s().find_matches(o.t.app()), (std::vector<std::int64_t>{2, 4, 6}));
    EXPECT_EQ(o.counter(), "1 z 3");
    EXPECT_EQ(o.s().nav.scroll_mark, 2);

    struct Step {
        const char* button;
        std::int64_t mark;
        const char* counter;
    };
    for (const Step& st : std::vector<Step>{{"find-next", 4, "2 z 3"},
                                            {"find-next", 6, "3 z 3"},
                                            {"find-next", 2, "1 z 3"},
                                            {"find-prev", 6, "3 z 3"}}) {
        ASSERT_TRUE(o.click(st.button)) << st.button;
        EXPECT_EQ(o.s().nav.scroll_mark, st.mark) << st.button;
        EXPECT_EQ(o.counter(), st.counter) << st.button;
    }
    // Enter and Shift+Enter step from the field.
    o.w->window().focus(o.s().field(FieldId::Find).read(o.t.app()).focus);
    o.draw();
    o.w->keystrokes("enter");
    o.draw();
    EXPECT_EQ(o.counter(), "1 z 3");
    o.w->keystrokes("shift-enter");
    o.draw();
    EXPECT_EQ(o.counter(), "3 z 3");

    // Another text starts again at the first hit of the new text.
    o.type("aho");
    EXPECT_EQ(o.counter(), "1 z 3");
    EXPECT_EQ(o.s().nav.scroll_mark, 2);
    o.type("nenajde");
    EXPECT_EQ(o.counter(), "Žádná shoda");
    EXPECT_FALSE(o.s().nav.scroll_mark);
    ASSERT_TRUE(o.click("find-next"));
    EXPECT_FALSE(o.s().nav.scroll_mark);
}

TEST(FindBar, AReplyScrollsToItsMessageRow) {
    FindBarWindow o;
    o.type("ahoj");
    // The first hit, 2, is the second message, after the "older" row.
    auto reveal = [&] { return o.s().nav.thread_list.state()->reveal; };
    ASSERT_TRUE(o.click("find-next"));
    EXPECT_EQ(o.s().nav.scroll_mark, 4) << "the reply itself is marked";
    // Read before the next frame's layout takes the scroll.
    std::optional<std::size_t> row;
    auto step = [&](int by) {
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            s.find_step(by, cx);
            row = reveal();
        });
    };
    step(0);
    EXPECT_EQ(row, std::optional<std::size_t>(2)) << "the row of its message";
    step(1);
    EXPECT_EQ(row, std::optional<std::size_t>(4)) << "deleted and unmatched rows count";
}

// A step puts the hit's row at the top of the list, also one that lay
// below the view.
TEST(FindBar, AStepPutsTheHitsRowAtTheTop) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Inbox, 0};
        s.nav.thread = conversation(12, 7);
        s.nav.thread->messages.clear(); // one row a message, the hit the 25th
        for (int i = 1; i <= 50; ++i)
            s.nav.thread->messages.push_back(msg(i, i == 25 ? "hledaná věc" : "řádek " + std::to_string(i)));
    });
    o.draw();
    o.draw();
    o.w->keystrokes("ctrl-f");
    o.draw();
    const auto list = o.s().nav.thread_list.state();
    list->offset = {0, 0};
    o.draw();
    o.set(FieldId::Find, "hledaná");
    ASSERT_TRUE(o.click("find-next"));
    o.draw();
    ASSERT_GT(list->children.size(), 24u);
    EXPECT_NEAR(list->children[24].top() - list->bounds.top() + list->offset.y, 0, 1)
        << "the row lies " << list->children[24].top() - list->bounds.top() + list->offset.y << " below the top";
}

TEST(FindBar, HitsThatGoLeaveTheCounterOnTheLast) {
    FindBarWindow o;
    o.type("ahoj");
    ASSERT_TRUE(o.click("find-prev"));
    EXPECT_EQ(o.counter(), "3 z 3");
    o.edit([](Sevo& s, auto&) { s.nav.thread->messages.pop_back(); });
    o.draw();
    EXPECT_EQ(o.counter(), "2 z 2") << "held to the last until the next step";
    ASSERT_TRUE(o.click("find-next"));
    EXPECT_EQ(o.counter(), "2 z 2") << "(2 + 1) mod 2 is the second of two";
    EXPECT_EQ(o.s().nav.scroll_mark, 4);
}

TEST(FindBar, TheCloseButtonNamesItselfAndItsKeyOnARest) {
    FindBarWindow o;
    EXPECT_FALSE(view_sheet::painted_text(*o.w, "Zavřít (Esc)"));
    o.w->mouse_move(o.w->bounds("find-close").center());
    o.draw();
    o.t.advance_clock(std::chrono::milliseconds(700));
    o.draw();
    EXPECT_TRUE(view_sheet::painted_text(*o.w, "Zavřít (Esc)"));
}

TEST(FindBar, ClosingEmptiesTheTextAndOpensOnlyOverAConversation) {
    FindBarWindow o;
    o.type("ahoj");
    ASSERT_TRUE(o.click("find-close"));
    EXPECT_FALSE(o.s().nav.find_open);
    EXPECT_FALSE(o.w->find("find-bar"));
    EXPECT_FALSE(o.s().nav.scroll_mark);
    EXPECT_EQ(o.s().field_text(FieldId::Find, o.t.app()), "");
    o.w->dispatch(sevo_app::sevo::Find{});
    o.draw();
    ASSERT_TRUE(o.w->find("find-bar"));
    EXPECT_EQ(o.counter(), "") << "opened again with no text";

    // Ctrl+F over a space whose chat is not loaded (or is another's) opens nothing.
    for (std::optional<std::int64_t> loaded : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{8}}) {
        Offline x;
        x.me();
        x.edit([&](Sevo& s, auto&) {
            s.nav.pane = {PaneKind::Space, 7};
            s.nav.thread = conversation(12, 7);
            if (loaded) {
                net::Chat chat;
                chat.space = *loaded;
                s.nav.space_conversation = Sevo::SpaceConversation{*loaded, std::nullopt, chat};
            }
        });
        x.draw();
        x.w->keystrokes("ctrl-f");
        x.draw();
        EXPECT_FALSE(x.s().nav.find_open) << (loaded ? "another space's chat" : "no chat");
    }
}

TEST(FindBar, LowerCaseKeepsAccentsAndWhatIsNotText) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"AHOJ Světe", "ahoj světe"},
        {"ŽLUŤOUČKÝ KŮŇ", "žluťoučký kůň"},
        {"ΑΘΗΝΑ Москва", "αθηνα москва"},
        {"\u0130", "i\u0307"},                 // one letter lowers to two
        {"\uFF21\U00010400", "\uFF41\U00010428"}, // three and four bytes
        {"a\xC3(\xFF" "B", "a\xC3(\xFF" "b"},   // not UTF-8: kept as it is
        {std::string(300, 'X') + "Ž", std::string(300, 'x') + "ž"},
    };
    std::string out = "left over";
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        search::lower_case(c.in, out);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

// On a channel's posts a reply is found in its post, which the posts list
// brings into view.
TEST(FindBar, AHitInAPostBringsThePostIntoView) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Space, 7};
        net::Feed feed;
        feed.space = 7;
        for (std::int64_t i = 1; i <= 3; ++i) {
            net::FeedItem post;
            post.thread = 100 + i;
            post.head = msg(i, "příspěvek");
            feed.items.push_back(post);
        }
        feed.items[1].tail = {msg(20, "Nasazení v pátek")};
        s.nav.space_conversation = Sevo::SpaceConversation{7, feed, std::nullopt};
    });
    o.draw();
    o.draw();
    o.w->keystrokes("ctrl-f");
    o.draw();
    ASSERT_TRUE(o.s().nav.find_open);
    std::optional<Sevo::PostToShow> post;
    o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        s.set_field(FieldId::Find, "nasazení", cx.app);
        s.find_step(0, cx);
        post = s.nav.thread_highlight;
    });
    EXPECT_EQ(o.s().nav.scroll_mark, 20);
    EXPECT_EQ(post, (Sevo::PostToShow{7, 102, false})) << "shown in the feed held";
    o.draw();
    EXPECT_EQ(o.w->text("find-count"), "1 z 1");
    EXPECT_FALSE(o.s().nav.thread_highlight) << "the posts list took it";
}

} // namespace
