// Composer drafts: what the program puts into a composer is no typing, a
// reply left behind is kept and sent, and the draft saving sends only what
// changed; in the headless harness without workers.
#include "main_window_harness.hpp"
#include "richtext/editor.hpp"
#include "test_peer/rows.hpp"

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;

std::vector<std::pair<std::int64_t, std::string>> drafts_sent(const std::vector<net::Request>& rs) {
    std::vector<std::pair<std::int64_t, std::string>> out;
    for (const auto& r : rs)
        if (const auto* d = r.as<R::SaveDraft>())
            out.emplace_back(d->thread, d->body);
    return out;
}

using Sent = std::vector<std::pair<std::int64_t, std::string>>;

TEST(Drafts, AReplyLeftBehindIsKeptSentAndPutBackAsTheProgramsOwn) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) { s.open_space(500, nullptr); });
    o.edit([](Sevo& s, auto&) { type_into(s, ComposerSlot::SpaceChat, "rozepsané"); });
    EXPECT_TRUE(o.s().composing.chat_dirty);
    o.drain();

    // Another thread's editor: the text is the first thread's draft, here and
    // on the server, and the new editor starts empty.
    o.edit([](Sevo& s, auto&) { s.open_space(501, nullptr); });
    EXPECT_EQ(drafts_sent(o.drain()), (Sent{{500, "rozepsané"}}));
    EXPECT_EQ(o.s().composing.drafts.at(500), "rozepsané");
    EXPECT_FALSE(o.s().composing.chat_dirty);
    EXPECT_TRUE(o.s().composer_empty(ComposerSlot::SpaceChat, o.t.app()));

    // Back again: the draft is restored without counting as typing.
    o.edit([](Sevo& s, auto&) { s.open_space(500, nullptr); });
    EXPECT_EQ(o.s().composer_markup(ComposerSlot::SpaceChat, o.t.app()), "rozepsané");
    EXPECT_FALSE(o.s().composing.chat_dirty);
    EXPECT_TRUE(o.s().composing.expected_texts.empty());
    o.drain();
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.flush_drafts(cx.app); });
    EXPECT_TRUE(drafts_sent(o.drain()).empty());

    // A blank text leaves no local draft and empties the server's.
    o.edit([](Sevo& s, auto&) { type_into(s, ComposerSlot::SpaceChat, "   "); });
    o.drain();
    o.edit([](Sevo& s, auto&) { s.close_place(); });
    EXPECT_EQ(drafts_sent(o.drain()),
              (Sent{{500, o.s().composer_markup(ComposerSlot::SpaceChat, o.t.app())}}));
    EXPECT_FALSE(o.s().composing.drafts.contains(500));

    // The text of a message being edited is no draft.
    o.edit([](Sevo& s, auto&) {
        s.open_space(502, nullptr);
        s.nav.editing_slot = ComposerSlot::SpaceChat;
        type_into(s, ComposerSlot::SpaceChat, "oprava");
    });
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.keep_local_draft(cx.app); });
    EXPECT_TRUE(drafts_sent(o.drain()).empty());
    EXPECT_FALSE(o.s().composing.drafts.contains(502));
    EXPECT_FALSE(o.s().composing.chat_dirty);
}

TEST(Drafts, SavingSendsWhatChangedAndLowersEveryFlag) {
    struct Case {
        const char* name;
        bool reply, chat, notes;   // the dirty flags raised
        bool in_space, editing_chat, notes_tab;
        Sent drafts;               // the drafts sent
        std::size_t tabs;          // notes saved
    } cases[] = {
        {"nothing changed", false, false, false, true, false, true, {}, 0},
        {"a reply", true, false, false, true, false, true, {{500, "odpověď"}}, 0},
        {"the space chat", false, true, false, true, false, true, {{91, "chat"}}, 0},
        {"the space chat while a message is edited", false, true, false, true, true, true, {}, 0},
        {"the space chat outside the space", false, true, false, false, false, true, {}, 0},
        {"the notes", false, false, true, true, false, true, {}, 1},
        {"the notes without their tab", false, false, true, true, false, false, {}, 0},
        {"all three", true, true, true, true, false, true, {{500, "odpověď"}, {91, "chat"}}, 1},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Offline o;
        o.me();
        o.edit([&](Sevo& s, auto&) {
            s.nav.pane = c.in_space ? Pane{PaneKind::Space, 9} : Pane{PaneKind::Inbox, 0};
            s.composing.chat_threads[9] = 91;
        });
        o.draw();
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            s.open_space(500, nullptr);
            steps::set_content(s.composer(ComposerSlot::SpaceChat), "odpověď", {}, cx.app);
            steps::set_content(s.composer(ComposerSlot::Thread), "chat", {}, cx.app);
            steps::set_content(s.composer(ComposerSlot::Notes), "poznámky", {}, cx.app);
        });
        o.drain();
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            s.composing.chat_dirty = c.reply;
            s.composing.post_dirty = c.chat;
            s.composing.notes_dirty = c.notes;
            s.nav.editing_slot = c.editing_chat ? ComposerSlot::Thread : ComposerSlot::None;
            if (c.notes_tab)
                s.loaded.notes_tab = 40;
            else
                s.loaded.notes_tab.reset();
            s.flush_drafts(cx.app);
        });
        const auto queued = o.drain();
        EXPECT_EQ(drafts_sent(queued), c.drafts) << c.name;
        EXPECT_EQ(o.count<R::UpdateTab>(queued), c.tabs) << c.name;
        for (const auto& r : queued)
            if (const auto* tab = r.as<R::UpdateTab>()) {
                EXPECT_EQ(tab->tab, 40) << c.name;
                EXPECT_EQ(tab->body, "poznámky") << c.name;
                EXPECT_FALSE(tab->name || tab->url) << c.name;
            }
        const auto& k = o.s().composing;
        EXPECT_FALSE(k.chat_dirty || k.post_dirty || k.notes_dirty) << c.name;
    }
}

TEST(Drafts, TextTheEditorWritesBackOtherwiseIsStillTheProgramsOwn) {
    Offline o;
    // The editor turns a typed list mark into its bullet.
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.composing.expected_texts = {"- a", "jiný"};
        s.set_composer_text(ComposerSlot::Notes, "- a", cx.app);
        EXPECT_EQ(s.composing.expected_texts, (std::vector<std::string>{"jiný", "• a"}));
    });
    EXPECT_FALSE(o.s().composing.notes_dirty);
    EXPECT_EQ(o.s().composing.expected_texts, (std::vector<std::string>{"jiný"}));
}

TEST(Drafts, TheSameTextSetTwiceIsExpectedTwice) {
    Offline o;
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.set_composer_text(ComposerSlot::Notes, "ahoj", cx.app);
        s.set_composer_text(ComposerSlot::Notes, "ahoj", cx.app);
        EXPECT_EQ(s.composing.expected_texts, (std::vector<std::string>{"ahoj", "ahoj"}));
    });
    // Neither setting counts as typing.
    EXPECT_FALSE(o.s().composing.notes_dirty);
}

} // namespace

namespace {

// Two threads asked for one after the other before either came: the open
// thread's draft is not overwritten by the emptied composer, each thread
// that comes shows its own draft, and what is typed then is the last one's.
TEST(Drafts, ThreadsAskedForInARowKeepEachOnesDraft) {
    Offline o;
    o.me();
    auto shown = [&] { return o.s().composer_markup(ComposerSlot::Conversation, o.t.app()); };
    o.reply(net::Reply::Thread{conversation(11, 7, "první")});
    o.drain();
    EXPECT_EQ(shown(), "první");
    o.edit([](Sevo& s, auto&) {
        s.load_thread(12);
        s.load_thread(13);
    });
    EXPECT_EQ(drafts_sent(o.drain()), (Sent{{11, "první"}})) << "the open thread's draft, once";
    o.reply(net::Reply::Thread{conversation(12, 7, "druhý")});
    EXPECT_EQ(shown(), "druhý");
    o.reply(net::Reply::Thread{conversation(13, 7, "třetí")});
    EXPECT_EQ(shown(), "třetí") << "the thread that came last shows its own draft";
    for (const auto& [thread, body] : drafts_sent(o.drain())) {
        EXPECT_NE(thread, 11) << "the first thread's draft overwritten with \"" << body << "\"";
        EXPECT_FALSE(thread == 13 && body == "druhý") << "the second thread's draft stored as the third's";
    }
    o.edit([](Sevo& s, auto&) { type_into(s, ComposerSlot::Conversation, "třetí!"); });
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.flush_drafts(cx.app); });
    EXPECT_EQ(drafts_sent(o.drain()), (Sent{{13, "třetí!"}}));

    // A text left when the thread closed goes back to its thread, not to
    // the next one that opens.
    o.edit([](Sevo& s, auto&) { s.nav.thread.reset(); });
    o.reply(net::Reply::Thread{conversation(14, 7)});
    EXPECT_EQ(drafts_sent(o.drain()), (Sent{{13, "třetí!"}}));
    EXPECT_EQ(shown(), "");
}

} // namespace

namespace {

// A chat whose draft on the server is one long paragraph (a text pasted
// without line breaks): the composer measures every row, so that it scrolls
// as far as the text goes, but keeps shaped only the rows near what it
// shows; leaving the chat lets go of its layout.
TEST(Drafts, ALongDraftKeepsShapedOnlyTheRowsNearTheView) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto& cx) {
        s.nav.pane = {PaneKind::Space, 9};
        s.load_conversation(9);
        cx.notify();
    });
    o.draw();
    net::Chat page;
    page.space = 9;
    page.thread = 90;
    for (int i = 0; i < 25'000; ++i)
        page.draft += "Koncept ";
    o.reply(net::Reply::Chat{page, false});
    o.draw();
    o.draw();
    const auto composer = o.s().composer(ComposerSlot::Thread);
    {
        const richtext::RichText& rt = composer.read(o.t.app());
        ASSERT_TRUE(rt.layout);
        ASSERT_EQ(rt.layout->paras.size(), 1u);
        const auto& rows = *rt.layout->paras[0].rows;
        std::size_t shaped = 0, placed = 0;
        for (const auto& row : rows) {
            shaped += richtext::rows::lacks_text(row) ? 0 : 1;
            placed += row.end - row.start;
        }
        EXPECT_EQ(placed, page.draft.size()) << "every row is measured";
        ASSERT_GT(rows.size(), 1000u);
        EXPECT_LT(shaped, 2 * richtext::layout::kRowsShapedWhole / 3)
            << "of " << rows.size() << " rows";
    }
    o.edit([](Sevo& s, auto& cx) {
        s.nav.pane = {PaneKind::Space, 8};
        s.load_conversation(8);
        cx.notify();
    });
    o.draw();
    const richtext::RichText& rt = composer.read(o.t.app());
    EXPECT_FALSE(rt.layout);
    EXPECT_TRUE(rt.layout_cache.empty() && rt.layout_cache.shaped.empty());
}

} // namespace
