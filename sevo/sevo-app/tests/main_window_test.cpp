// The main window's entity in the headless harness: the dispatcher's arms
// fed replies directly, the tasks on the manual clock, actions by
// keystroke through the real key map.
#include "main_window_harness.hpp"
#include "sevo_app/net/transport.hpp"
#include "test_peer/rows.hpp"
#include "richtext/editor.hpp"

#include <functional>

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
using namespace sevo_app::ui;
using namespace std::chrono_literals;

TEST(MainWindowState, StartsFromThePreferencesOrTheirDefaults) {
    {
        Offline o;
        EXPECT_EQ(o.s().local.calendar_view, CalendarView::WorkWeek);
        EXPECT_EQ(o.s().local.time_scale, 30u);
        EXPECT_FALSE(o.s().local.ctrl_enter);
        EXPECT_FALSE(o.s().composing.conversation_composer.read(o.t.app()).enter_newline);
        EXPECT_TRUE(o.s().composing.notes_composer.read(o.t.app()).enter_newline);
        EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Inbox, 0}));
        EXPECT_EQ(o.t.app().window(o.w->id())->title(), "Jana Nováková | sevo");
        EXPECT_EQ(o.s().forms.fields.size(), 47u);
        EXPECT_EQ(o.s().field(FieldId::PollOption1).read(o.t.app()).placeholder->c_str(),
                  std::string("Možnost 1"));
    }
    WindowPrefs p{0, 0, 800, 600};
    p.time_scale = 45;
    p.calendar = 4;
    p.ctrl_enter = true;
    p.thread = 77;
    Offline o(p);
    EXPECT_EQ(o.s().local.time_scale, 30u);
    EXPECT_EQ(o.s().local.calendar_view, CalendarView::Day);
    EXPECT_TRUE(o.s().composing.space_chat_composer.read(o.t.app()).enter_newline);
    EXPECT_EQ(o.s().nav.reopen_thread, 77);
}

// Following the desktop: the render that sees the desktop turn dark draws
// the kit's controls dark too, not only the window's own views.
TEST(MainWindowState, FollowingTheDesktopTurnsTheKitDarkInTheSameRender) {
    Offline o;
    o.edit([](Sevo& s, auto&) { s.local.system_theme = true; });
    o.draw();
    ASSERT_EQ(core_kit::RAIL[1], 0);
    ASSERT_GT(kit::col(kit::colors(o.t.app()).background).l, 0.5f);
    o.t.platform().appearance_value = gui::Appearance::Dark;
    o.w->draw();
    EXPECT_EQ(core_kit::RAIL[1], 1);
    EXPECT_LT(kit::col(kit::colors(o.t.app()).background).l, 0.5f);
}

TEST(MainWindowDispatch, FirstUserRecordStartsTheSessionOnce) {
    Offline o;
    o.edit([](Sevo& s, auto&) { s.nav.reopen_space = 8; });
    o.reply(net::Reply::Me{sample_me()});
    auto queued = o.drain();
    EXPECT_EQ(o.count<R::LoadBranding>(queued), 1u);
    EXPECT_EQ(o.count<R::LoadUpdateRing>(queued), 1u);
    EXPECT_EQ(o.count<R::LoadGameKinds>(queued), 1u);
    EXPECT_EQ(o.count<R::LoadPeople>(queued), 1u);
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 8}));
    EXPECT_EQ(o.s().nav.selected_domain, 1);
    EXPECT_EQ(o.s().loaded.my_status, 2);
    EXPECT_TRUE(o.s().view_state.collapsed_groups.count({1, 3}));
    ASSERT_TRUE(o.s().loaded.started);

    o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Inbox, 0}; });
    o.reply(net::Reply::Me{sample_me()});
    queued = o.drain();
    EXPECT_EQ(o.count<R::LoadBranding>(queued), 0u);
    EXPECT_EQ(o.count<R::LoadSpaceThreads>(queued), 0u);
    EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Inbox);
}

TEST(MainWindowDispatch, AnswersForWhatIsNoLongerShownAreDropped) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Space, 7}; });

    // An activity page of another filter only moves the unread count.
    o.edit([](Sevo& s, auto&) { s.loaded.activity_filter = "mentions"; });
    net::Activity a;
    a.unread = 3;
    a.items.resize(2);
    o.reply(net::Reply::Activity{a, std::nullopt});
    EXPECT_EQ(o.s().loaded.activity_unread, 3u);
    EXPECT_TRUE(o.s().loaded.activity.items.empty());
    o.w->draw();
    EXPECT_EQ(o.t.app().window(o.w->id())->title(), "(3) Jana Nováková | sevo");

    // A feed of a direct space asks for its chat and keeps nothing.
    net::Feed feed;
    feed.space = 9;
    o.reply(net::Reply::Feed{feed, false});
    auto queued = o.drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_TRUE(is<R::LoadChat>(queued[0]));
    EXPECT_FALSE(o.s().nav.space_conversation);

    // Threads of another space, search rows of an old query.
    o.reply(net::Reply::SpaceThreads{{row(1, 8)}, 8});
    EXPECT_TRUE(o.s().loaded.space_threads.empty());
    o.edit([](Sevo& s, auto&) { s.loaded.search_query = "nové"; });
    o.reply(net::Reply::SearchRows{"staré", {row(1, 8)}});
    EXPECT_TRUE(o.s().loaded.search_rows.empty());
    o.reply(net::Reply::SearchRows{"nové", {row(1, 8)}});
    EXPECT_EQ(o.s().loaded.search_rows.size(), 1u);
}

TEST(MainWindowDispatch, InboxOpensTheRememberedThreadOrTheFirstRow) {
    struct Case {
        std::optional<std::int64_t> remembered;
        PaneKind pane;
        std::optional<std::int64_t> opens;
    } cases[] = {
        {55, PaneKind::Inbox, 55},
        {99, PaneKind::Inbox, 54},
        {99, PaneKind::Saved, std::nullopt},
        {std::nullopt, PaneKind::Inbox, 54},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Offline o;
        o.edit([&](Sevo& s, auto&) {
            s.nav.reopen_thread = c.remembered;
            s.nav.pane = {c.pane, 0};
            s.loaded.error_text.show("staré");
        });
        o.reply(net::Reply::Inbox{{row(54, 7), row(55, 7)}});
        auto queued = o.drain();
        EXPECT_FALSE(o.s().loaded.error_text);
        EXPECT_FALSE(o.s().nav.reopen_thread);
        if (!c.opens) {
            EXPECT_TRUE(queued.empty());
            continue;
        }
        ASSERT_EQ(queued.size(), 1u);
        ASSERT_TRUE(is<R::LoadThread>(queued[0]));
        EXPECT_EQ(queued[0].as<R::LoadThread>()->thread, *c.opens);
    }
}

// A thread the user asked for (a row, or a jump to one of its messages) is
// not covered by the inbox's own pick: an inbox answered before that
// thread's answer opens nothing; once its load failed, the next one picks
// again.
TEST(MainWindowDispatch, TheInboxPicksNoThreadWhileOneTheUserAskedForIsComing) {
    const std::vector<std::pair<const char*, std::function<void(Sevo&)>>> steps = {
        {"a row", [](Sevo& s) { s.load_thread(55); }},
        {"a jump to a message", [](Sevo& s) { s.open_thread_at(55, 550); }},
    };
    for (const auto& [what, do_step] : steps) {
        SCOPED_TRACE(what);
        const std::function<void(Sevo&)>& step = do_step;
        Offline o;
        o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Inbox, 0}; });
        o.drain();
        o.edit([&](Sevo& s, auto&) { step(s); });
        const auto asked = o.drain();
        ASSERT_FALSE(asked.empty());
        o.reply(net::Reply::Inbox{{row(54, 7), row(55, 7)}});
        EXPECT_EQ(o.count<R::LoadThread>(o.drain()), 0u) << "the first row's thread would cover the one asked for";

        net::Reply failed =
            net::Reply::Failed{"server neodpovídá", false, std::size_t(asked.back().index())};
        failed.asked = asked.back().asked;
        o.reply(std::move(failed));
        o.drain();
        o.reply(net::Reply::Inbox{{row(54, 7), row(55, 7)}});
        const auto picked = o.drain();
        ASSERT_EQ(o.count<R::LoadThread>(picked), 1u);
        EXPECT_EQ(picked.back().as<R::LoadThread>()->thread, 54);
    }
}

TEST(MainWindowDispatch, ThreadRepliesKeepTheReaderOrFillThePeek) {
    Offline o;
    o.me();
    o.reply(net::Reply::Thread{conversation(12, 7, "koncept")});
    EXPECT_EQ(o.s().nav.thread->id, 12);
    EXPECT_EQ(o.s().composer_markup(ComposerSlot::Conversation, o.t.app()), "koncept");
    auto queued = o.drain();
    EXPECT_EQ(o.count<R::LoadInbox>(queued), 1u);
    EXPECT_EQ(o.count<R::LoadActivity>(queued), 1u);
    EXPECT_EQ(o.count<R::FetchPicture>(queued), 1u);

    // The same thread again keeps what is typed and where the reader is.
    o.edit([](Sevo& s, auto&) {
        type_into(s, ComposerSlot::Conversation, "píšu");
        s.nav.thread->first_unread = 120;
        s.composing.quote = std::pair<std::int64_t, std::string>{1, "citace"};
    });
    o.reply(net::Reply::Thread{conversation(12, 7, "jiný koncept")});
    EXPECT_EQ(o.s().composer_markup(ComposerSlot::Conversation, o.t.app()), "píšu");
    EXPECT_EQ(o.s().nav.thread->first_unread, 120);
    EXPECT_TRUE(o.s().composing.quote);

    // The activity peek's thread leaves the open thread alone.
    o.edit([](Sevo& s, auto&) {
        s.nav.scroll_request = std::pair{13, std::optional<std::int64_t>(130)};
    });
    o.reply(net::Reply::Thread{conversation(13, 8)});
    EXPECT_EQ(o.s().nav.thread->id, 12);
    EXPECT_EQ(o.s().nav.peek_conversation->id, 13);
    EXPECT_FALSE(o.s().nav.scroll_request);
    EXPECT_TRUE(o.s().composing.quote);

    // A linked thread opens in its space.
    o.edit([](Sevo& s, auto&) { s.nav.thread_link = 14; });
    o.reply(net::Reply::Thread{conversation(14, 8)});
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 8}));
    EXPECT_EQ(o.s().nav.thread_highlight, (Sevo::PostToShow{8, 14, true}));
    EXPECT_TRUE(o.s().loaded.thread_cache.count(14));
}

// A notification's thread is asked for and opens where it lives, whatever
// the pane showed: its space comes with it, the thread marked, and it is the
// open conversation with its draft. Its activity entries are left as they are.
TEST(MainWindowDispatch, ANotifiedThreadOpensInItsSpace) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Space, 7};
        s.nav.thread = conversation(12, 7);
        net::Happened entry;
        entry.kind = "mention";
        entry.id = 3;
        entry.thread = 17;
        entry.unread = true;
        s.loaded.activity.items = {entry};
    });
    o.drain();
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.open_notified(false, 17, cx); });
    const auto queued = o.drain();
    ASSERT_EQ(o.count<R::LoadThread>(queued), 1u);
    EXPECT_EQ(o.count<R::MarkActivityRead>(queued), 0u);
    EXPECT_TRUE(o.s().loaded.activity.items[0].unread);
    EXPECT_EQ(o.s().nav.thread_link, 17);
    o.reply(net::Reply::Thread{conversation(17, 8, "koncept")});
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 8}));
    EXPECT_EQ(o.s().nav.thread_highlight, (Sevo::PostToShow{8, 17, true}));
    EXPECT_FALSE(o.s().nav.thread_link);
    ASSERT_TRUE(o.s().nav.thread);
    EXPECT_EQ(o.s().nav.thread->id, 17);
    EXPECT_EQ(o.s().composer_markup(ComposerSlot::Conversation, o.t.app()), "koncept");
}

TEST(MainWindowDispatch, AcceptedChatMessageWaitsForTheNewestPage) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Space, 9};
        s.composing.unsent.push_back({1, std::nullopt, 9, "ahoj", "", false, {}, {}, {}, {}});
    });
    o.reply(net::Reply::MessageSent{1});
    EXPECT_TRUE(o.s().composing.unsent[0].accepted);
    auto queued = o.drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_TRUE(is<R::LoadChat>(queued[0]));
    net::Chat older;
    older.space = 9;
    older.thread = 90;
    o.reply(net::Reply::Chat{older, true});
    EXPECT_EQ(o.s().composing.unsent.size(), 1u);
    EXPECT_EQ(o.s().composing.chat_threads.at(9), 90);
    o.reply(net::Reply::Chat{older, false});
    EXPECT_TRUE(o.s().composing.unsent.empty());
    EXPECT_EQ(o.s().nav.space_conversation->space, 9);

    o.edit([](Sevo& s, auto&) {
        s.composing.unsent.push_back({2, 12, std::nullopt, "x", "", false, {}, {}, {}, {}});
    });
    o.reply(net::Reply::MessageNotSent{"server neodpovídá", 2});
    EXPECT_EQ(o.s().composing.unsent.back().error, "server neodpovídá");
}

// A send that timed out while the server stalled may have reached it: once
// the user's message of that text comes after the send (as an event or on
// a page), the entry is no longer "Neodesláno", and "Zkusit znovu" never
// posts what the chat already holds. An earlier message of the same text
// is not taken for it.
TEST(MainWindowDispatch, AMessageThatArrivesAfterItsSendFailedIsNoLongerUnsent) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Space, 9}; });
    auto own = [](std::int64_t id, const char* body) {
        net::Msg m;
        m.id = id;
        m.thread = 90;
        m.author = {4, "Jana Nováková"};
        m.body = body;
        return m;
    };
    net::Chat page;
    page.space = 9;
    page.thread = 90;
    page.messages = {own(900, "ahoj"), own(901, "znovu")};
    o.reply(net::Reply::Chat{page, false});
    (void)o.drain();
    // Written and sent; the send fails. Gives its local number.
    auto send_failing = [&](const char* text) -> std::int64_t {
        o.edit([&](Sevo& s, auto&) { type_into(s, sevo_app::ui::ComposerSlot::Thread, text); });
        o.draw();
        EXPECT_TRUE(o.click("channel-send"));
        std::int64_t local = 0;
        for (const auto& r : o.drain())
            if (const auto* m = r.as<R::SendChatMessage>())
                local = m->local;
        EXPECT_NE(local, 0) << text << ": nothing sent";
        o.reply(net::Reply::MessageNotSent{"server neodpovídá", local});
        o.draw();
        EXPECT_TRUE(o.w->find("retry-" + std::to_string(local))) << text << ": no retry shown";
        return local;
    };
    auto unsent = [&](std::int64_t local) {
        const auto& q = o.s().composing.unsent;
        return std::any_of(q.begin(), q.end(), [&](const sevo_app::ui::Unsent& u) { return u.local == local; });
    };

    // Its event comes after all.
    const std::int64_t first = send_failing("ahoj");
    o.reply(net::Reply::Live{net::live::Message{90, 902, {4, "Jana Nováková"}, {}, "ahoj", 1700}});
    o.draw();
    EXPECT_FALSE(unsent(first)) << "the message arrived, yet it is still unsent";
    EXPECT_FALSE(o.w->find("retry-" + std::to_string(first)));

    // A page brings it (its event was lost with the connection).
    const std::int64_t second = send_failing("znovu");
    page.messages = {own(900, "ahoj"), own(901, "znovu"), own(902, "ahoj"), own(903, "znovu")};
    o.reply(net::Reply::Chat{page, false});
    o.draw();
    EXPECT_FALSE(unsent(second)) << "the page holds it, yet it is still unsent";

    // The chat holds it when the user asks to send it again: nothing goes.
    const std::int64_t third = send_failing("potřetí");
    o.edit([&](Sevo& s, auto&) { s.nav.space_conversation->chat->messages.push_back(own(904, "potřetí")); });
    o.draw();
    ASSERT_TRUE(o.click("retry-" + std::to_string(third)));
    EXPECT_EQ(o.count<R::SendChatMessage>(o.drain()), 0u) << "posted a second time";
    EXPECT_FALSE(unsent(third));

    // One the server does not have goes again.
    const std::int64_t fourth = send_failing("ahoj");
    ASSERT_TRUE(o.click("retry-" + std::to_string(fourth)));
    EXPECT_EQ(o.count<R::SendChatMessage>(o.drain()), 1u);
}

TEST(MainWindowDispatch, NoticesAndTheClipboard) {
    Offline o;
    o.reply(net::Reply::FileLink{""});
    EXPECT_EQ(o.s().loaded.notice, "Odkaz se nepovedl");
    EXPECT_FALSE(o.t.platform().clipboard);
    o.reply(net::Reply::FileLink{"https://sevo/f/1"});
    EXPECT_EQ(o.s().loaded.notice, "Odkaz je ve schránce");
    EXPECT_EQ(o.t.platform().clipboard->text, "https://sevo/f/1");
    // No conversation composer is drawn: the window's foot says it.
    o.draw();
    ASSERT_TRUE(o.w->find("window-notice")) << "the copied link is not confirmed";
    EXPECT_FALSE(o.w->find("notice-close")) << "the notice is its text alone";
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.loaded.notice.clear();
        cx.notify();
    });
    o.draw();
    EXPECT_FALSE(o.w->find("window-notice"));
    o.reply(net::Reply::FileSaved{"/home/jana/Stažené/zprava.pdf"});
    EXPECT_EQ(o.s().loaded.notice, "Uloženo do Stažených: zprava.pdf");
    o.reply(net::Reply::FileSaved{"/home/jana/Stažené/zpr\xE1va.pdf"}); // Latin-1 on disk
    EXPECT_EQ(o.s().loaded.notice, "Uloženo do Stažených: zpr\uFFFDva.pdf");
    // A download outside the downloads folder is not opened.
    o.reply(net::Reply::Downloaded{o.config.file("spust.desktop", "[Desktop Entry]")});
    EXPECT_TRUE(o.t.platform().opened_files.empty());
}

// A finished download says where it went; without a downloads folder it
// went to the user's own folder under the temporary one, and the notice
// gives that folder's path.
TEST(MainWindowDispatch, ADownloadSaysWhereItWent) {
    Offline o;
    const auto home = o.config.path() / "domov";
    std::filesystem::create_directories(home);
    o.env.set("HOME", home.string());
    o.env.unset("XDG_DOWNLOAD_DIR");
    o.env.set("XDG_CONFIG_HOME", (home / ".config").string());
    const auto stand_in = sevo_app::net::downloads_folder();
    ASSERT_TRUE(sevo_app::net::is_stand_in_downloads(stand_in)) << stand_in;
    test_peer::write_file(stand_in / "zprava.pdf", "%PDF");
    o.reply(net::Reply::Downloaded{stand_in / "zprava.pdf"});
    EXPECT_EQ(o.s().loaded.notice,
              "Složka Stažené chybí, soubor je uložen v " + stand_in.string() + ": zprava.pdf");
    std::filesystem::remove_all(stand_in);
    o.reply(net::Reply::Downloaded{home / "Downloads" / "plan.pdf"});
    EXPECT_EQ(o.s().loaded.notice, "Uloženo do Stažených: plan.pdf");
}

TEST(MainWindowDispatch, ConnectionComingBackReloads) {
    Offline o;
    o.me();
    o.reply(net::Reply::Connection{true});
    EXPECT_TRUE(o.drain().empty());
    EXPECT_TRUE(o.s().loaded.presence.count(4));
    o.reply(net::Reply::Connection{false});
    EXPECT_TRUE(o.s().loaded.presence.empty());
    EXPECT_FALSE(o.s().loaded.connected);
    o.edit([](Sevo& s, auto&) { s.nav.thread = conversation(12, 7); });
    o.reply(net::Reply::Connection{true});
    auto queued = o.drain();
    EXPECT_EQ(o.count<R::LoadInbox>(queued), 1u);
    EXPECT_EQ(o.count<R::LoadActivity>(queued), 1u);
    EXPECT_EQ(o.count<R::LoadThread>(queued), 1u);
}

// The inbox requests the window queued since the last look.
std::vector<net::Request> inbox_asked(Offline& o) {
    std::vector<net::Request> out;
    for (auto& r : o.drain())
        if (is<R::LoadInbox>(r))
            out.push_back(std::move(r));
    return out;
}

// Each error clears itself 8 s after it came while the banner still reads
// it: another text lives its own 8 s, the same text again goes with the
// first one's time.
TEST(MainWindowDispatch, AnErrorLivesItsEightSeconds) {
    struct Case {
        const char* second;
        bool after_first_timer;
    } cases[] = {{"nečitelná odpověď", true}, {"server požadavek odmítl", false}};
    for (const auto& c : cases) {
        Offline o;
        o.reply(net::Reply::Failed{"server požadavek odmítl"});
        o.t.advance_clock(3s);
        o.reply(net::Reply::Failed{c.second});
        EXPECT_EQ(o.s().loaded.error_text, c.second);
        o.t.advance_clock(5100ms);
        EXPECT_EQ(bool(o.s().loaded.error_text), c.after_first_timer) << c.second;
        o.t.advance_clock(3s);
        EXPECT_FALSE(o.s().loaded.error_text) << c.second;
    }
}

// A silent server is told for as long as it stays silent: the banner still
// says so a minute on, and neither a failed send nor a socket going down
// takes it away. Meanwhile the window asks for its inbox a while after the
// silence was told (an idle window asks nothing else), and the first answer
// of any kind, through either worker, ends the word, whenever its request
// was asked: a page asked before the silence, a save whose answer holds
// nothing to apply, a realtime event, the socket coming up. What the
// silence kept back is then asked for again.
TEST(MainWindowDispatch, ASilentServerIsToldUntilItAnswersAnything) {
    const struct {
        const char* what;
        std::function<net::Reply(std::uint64_t before)> answer;
        bool asks_again;
    } cases[] = {
        {"an inbox asked before the silence",
         [](std::uint64_t before) {
             net::Reply r = net::Reply::Inbox{};
             r.asked = before;
             return r;
         },
         true},
        {"a draft saved",
         [](std::uint64_t) {
             net::Reply r = net::Reply::Answered{std::size_t(R::index_of<R::SaveDraft>)};
             r.asked = next_asking();
             return r;
         },
         true},
        {"a realtime event", [](std::uint64_t) { return net::Reply(net::Reply::Live{net::live::TabsChanged{7}}); },
         true},
        // The socket's own arm asks again, once it has been up before.
        {"the socket up", [](std::uint64_t) { return net::Reply(net::Reply::Connection{true}); }, false},
    };
    for (const auto& c : cases) {
        Offline o;
        o.me();
        o.edit([](Sevo& s, auto&) { s.queue(net::Request::LoadInbox{}); });
        const auto before = inbox_asked(o);
        o.reply(net::Reply::Failed{"server neodpovídá"});
        std::size_t probes = 0;
        for (auto wait : {9s, 60s}) {
            o.t.advance_clock(wait);
            probes += inbox_asked(o).size();
            o.draw();
            EXPECT_EQ(o.w->text("banner-text"), "Server neodpovídá")
                << "gone after a wait of " << wait.count() << " s";
        }
        EXPECT_EQ(probes, 1u) << "the window does not ask whether the server answers again";
        net::Reply unsent = net::Reply::MessageNotSent{"server neodpovídá", 1};
        unsent.asked = next_asking();
        o.reply(std::move(unsent));
        o.reply(net::Reply::Connection{false});
        o.draw();
        EXPECT_EQ(o.w->text("banner-text"), "Server neodpovídá") << "gone on an answer that is no answer";
        o.reply(c.answer(before.at(0).asked));
        o.draw();
        EXPECT_FALSE(o.s().loaded.error_text) << c.what << ": the server answered and the banner still says it is silent";
        EXPECT_NE(o.w->text("banner-text"), "Server neodpovídá") << c.what;
        EXPECT_EQ(inbox_asked(o).size(), c.asks_again ? 1u : 0u) << c.what;
    }
}

TEST(MainWindowDispatch, AFailedReloadOfTheUserIsAnErrorLikeAnyOther) {
    Offline o;
    o.me();
    o.reply(net::Reply::Failed{"server požadavek odmítl", true});
    EXPECT_EQ(o.s().loaded.error_text, "server požadavek odmítl");
    EXPECT_FALSE(o.s().loaded.user_load_failure);
    o.t.advance_clock(61s);
    EXPECT_EQ(o.count<R::LoadMe>(o.drain()), 0u);
    EXPECT_FALSE(o.s().loaded.error_text);
}

TEST(MainWindowDispatch, PicturesAreDecodedOnceAndBadBytesDropped) {
    const std::string png(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
        "\x00\x01\x08\x06\x00\x00\x00\xf4\x22\x7f\x8a\x00\x00\x00\x0e\x49\x44\x41\x54\x78\x9c\x63"
        "\xf8\xcf\xc0\x00\x42\x0d\x00\x0f\x7a\x03\x7e\x77\xe9\x7f\x97\x00\x00\x00\x00\x49\x45\x4e"
        "\x44\xae\x42\x60\x82",
        71);
    Offline o;
    o.reply(net::Reply::Picture{"http://x/a", png});
    o.reply(net::Reply::Picture{"http://x/b", "not a picture"});
    ASSERT_TRUE(o.t.run_until([&] { return o.s().pictures.image_cache.count("http://x/a") == 1; }));
    o.t.run_until_parked();
    EXPECT_FALSE(o.s().pictures.image_cache.count("http://x/b"));
}

TEST(MainWindowBadge, CountsDirectSpacesOnceAndSetsTheBadgeOnChange) {
    std::vector<std::optional<std::string>> labels;
    sevo_app::macos::set_dock_badge_sink([&](auto l) { labels.push_back(l); });
    {
        Offline o;
        o.me();
        o.reply(net::Reply::Inbox{{row(1, 9), row(2, 9), row(3, 10, true, "draft"), row(4, 7),
                                   row(5, 10, false)}});
        EXPECT_EQ(o.s().unread_direct_count(), 1u);
        net::Activity a;
        a.unread = 3;
        o.reply(net::Reply::Activity{a, std::nullopt});
        o.edit([](Sevo& s, auto&) { s.refresh_badge(); });
        EXPECT_EQ(o.s().loaded.badge_shown, 4u);
        o.w->draw();
        EXPECT_EQ(o.t.app().window(o.w->id())->title(), "(4) Jana Nováková | sevo");
    }
    sevo_app::macos::set_dock_badge_sink({});
    ASSERT_FALSE(labels.empty());
    EXPECT_FALSE(labels.front()); // the first frame clears it once
    EXPECT_EQ(labels.back(), "4");
    EXPECT_EQ(std::count(labels.begin(), labels.end(), std::optional<std::string>("4")), 1);
}

TEST(MainWindowTasks, TypingSweepDraftsAndCalendarOnTheClock) {
    Offline o;
    o.me();
    o.reply(net::Reply::Live{net::Live{net::live::Typing{12, {5, "Petr"}}}});
    ASSERT_EQ(o.s().loaded.typing.size(), 1u);
    o.t.advance_clock(3600ms);
    EXPECT_EQ(o.s().loaded.typing.size(), 1u);
    o.t.advance_clock(900ms);
    EXPECT_TRUE(o.s().loaded.typing.empty());

    // A changed reply composer is saved as the thread's draft within a second.
    o.edit([](Sevo& s, gui::Context<Sevo>&) {
        s.nav.thread = conversation(12, 7);
        type_into(s, ComposerSlot::Conversation, "rozepsané");
    });
    o.drain();
    o.t.advance_clock(1s);
    auto queued = o.drain();
    ASSERT_EQ(o.count<R::SaveDraft>(queued), 1u);
    EXPECT_EQ(queued.back().as<R::SaveDraft>()->body, "rozepsané");
    // Nothing left to sweep or to save: no timer wakes the window before the
    // calendar's minute.
    o.t.advance_clock(1s);
    const auto next = o.t.app().next_timer();
    ASSERT_TRUE(next);
    EXPECT_GT(*next - o.t.app().now(), 50s);

    // Meetings every fifth minute; agenda and weather only with a working agenda.
    o.t.advance_clock(240s);
    EXPECT_EQ(o.count<R::LoadMeetings>(o.drain()), 0u);
    o.t.advance_clock(60s);
    queued = o.drain();
    EXPECT_EQ(o.count<R::LoadMeetings>(queued), 1u);
    EXPECT_EQ(o.count<R::LoadAgenda>(queued), 0u);
    net::Agenda agenda;
    agenda.state = "ok";
    o.reply(net::Reply::Agenda{agenda});
    o.t.advance_clock(600s);
    queued = o.drain();
    EXPECT_EQ(o.count<R::LoadMeetings>(queued), 2u);
    EXPECT_EQ(o.count<R::LoadAgenda>(queued), 2u);
    EXPECT_EQ(o.count<R::LoadWeather>(queued), 1u);
}

TEST(MainWindowComposers, TypingNoticeAtMostEveryThreeSeconds) {
    Offline o;
    auto type = [&](std::string text) {
        o.edit([&](Sevo& s, gui::Context<Sevo>&) {
            type_into(s, ComposerSlot::Conversation, text);
        });
    };
    o.edit([](Sevo& s, auto&) {
        s.nav.thread = conversation(42, 7);
        s.loaded.notice.show("Přeposláno");
    });
    type("a");
    o.t.advance_clock(2s);
    type("ab");
    EXPECT_EQ(o.live(), std::vector<std::string>{R"({"t":"typing","thread":42})"});
    EXPECT_FALSE(o.s().loaded.notice);
    o.t.advance_clock(1s);
    type("abc");
    EXPECT_EQ(o.live().size(), 1u);

    // A text the program put in is not typing.
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.set_composer_text(ComposerSlot::Conversation, "koncept", cx.app);
        s.composing.draft_dirty = false;
    });
    EXPECT_FALSE(o.s().composing.draft_dirty);
    EXPECT_TRUE(o.s().composing.expected_texts.empty());
}

TEST(MainWindowComposers, PastedPictureUploadedFromThePrivateFolder) {
    Offline o;
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.thread = conversation(42, 7);
        type_into(s, ComposerSlot::Conversation, "viz obrázek");
        s.on_conversation_composer_event(
            richtext::RichTextEvent{richtext::RichTextEvent::PastedPicture, {'P', 'N', 'G'}, "png"},
            cx);
    });
    auto queued = o.drain();
    ASSERT_EQ(queued.size(), 2u);
    const auto* attach = queued[0].as<R::AttachFile>();
    ASSERT_TRUE(attach);
    EXPECT_EQ(attach->thread, 42);
    EXPECT_EQ(attach->text, "viz obrázek");
    // The text went with the picture: the thread's draft goes too.
    const auto* draft = queued[1].as<R::SaveDraft>();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->thread, 42);
    EXPECT_EQ(draft->body, "");
    EXPECT_TRUE(attach->remove_after);
    EXPECT_EQ(attach->path.parent_path().parent_path(), o.config.path());
    EXPECT_EQ(test_peer::read_file(attach->path), "PNG");
}

TEST(MainWindowFinder, LinksJumpAndOtherTextSearches) {
    Offline o;
    o.me();
    auto finder = [&](std::string text) {
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) { s.set_field(FieldId::Finder, text, cx.app); });
    };
    // A followed link changes the place and leaves an open overlay as it is.
    auto overlay = [&] { o.edit([](Sevo& s, auto&) { s.nav.overlay = Overlay{OverlayKind::Keys}; }); };
    overlay();
    finder("sevo://space/8");
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 8}));
    EXPECT_EQ(o.s().field_text(FieldId::Finder, o.t.app()), "");
    EXPECT_TRUE(o.s().nav.overlay) << "a space's link";
    overlay();
    finder("sevo://team/30"); // its general space is loaded
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 7}));
    EXPECT_TRUE(o.s().nav.overlay) << "a team's link";
    overlay();
    finder("sevo://thread/12/message/120");
    EXPECT_EQ(o.s().nav.scroll_mark, 120);
    EXPECT_TRUE(o.s().nav.overlay) << "a message's link";
    o.edit([](Sevo& s, auto&) { s.nav.overlay.reset(); });
    auto queued = o.drain();
    EXPECT_EQ(o.count<R::LoadThreadAround>(queued), 1u);
    finder("sevo://space/42");
    EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Search);
    EXPECT_EQ(o.s().field_text(FieldId::Finder, o.t.app()), "sevo://space/42");
    EXPECT_EQ(o.count<R::SearchTab>(o.drain()), 1u);
    finder("s");
    EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Inbox);
    EXPECT_TRUE(o.drain().empty());
}

TEST(MainWindowNavigation, SectionChoosesPinnedThenGeneralSpaces) {
    struct Case {
        std::vector<std::tuple<std::int64_t, bool, bool>> channels; // id, general, pinned
        std::int64_t shown;
    } cases[] = {
        {{{1, true, false}, {2, false, true}, {3, false, false}}, 2},
        {{{1, true, false}, {3, false, false}}, 1},
        {{{2, false, true}, {3, false, true}}, 2},
        {{}, 0},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Offline o;
        net::Me me;
        me.id = 4;
        net::Domain d;
        d.id = 1;
        for (auto [id, general, pinned] : c.channels) {
            net::Space s;
            s.id = id;
            s.kind = "channel";
            s.general = general;
            s.pinned = pinned;
            d.spaces.push_back(s);
        }
        me.domains = {d};
        o.edit([&](Sevo& s, auto&) {
            s.loaded.me = me;
            s.set_section(true);
        });
        if (c.shown)
            EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, c.shown}));
        else
            EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Inbox);
    }
}

TEST(MainWindowNavigation, HistoryByKeysRecordsOneStepPerFrame) {
    Offline o;
    o.me();
    o.w->draw();
    for (std::int64_t space : {7, 8, 9}) {
        o.edit([&](Sevo& s, auto&) { s.nav.pane = {PaneKind::Space, space}; });
        o.w->draw();
    }
    o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Search, 1}; });
    o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Search, 2}; });
    o.w->draw();
    // Inbox, 7 (the first Me's space), 8, 9; the two searches count once.
    EXPECT_EQ(o.s().nav.back_stack.size(), 4u);
    o.w->keystrokes("ctrl-[ ctrl-[ ctrl-]");
    o.t.run_until_parked();
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 9}));
    EXPECT_EQ(o.s().nav.forward_stack.size(), 1u);
    o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Saved, 0}; });
    o.w->draw();
    EXPECT_TRUE(o.s().nav.forward_stack.empty());
}

TEST(MainWindowNavigation, LeavingASpaceKeepsOrDropsItsPostDraft) {
    Offline o;
    o.me();
    o.w->draw();
    auto go = [&](std::int64_t space) {
        o.edit([&](Sevo& s, auto&) { s.nav.pane = {PaneKind::Space, space}; });
        o.w->draw();
        o.t.run_until_parked();
    };
    go(8);
    o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.new_post_open = true;
        s.nav.post_with_subject = true;
        s.set_field(FieldId::Subject, "Plán", cx.app);
        type_into(s, ComposerSlot::Thread, "body");
    });
    go(7);
    EXPECT_EQ(o.s().view_state.post_drafts.at(8).subject, "Plán");
    EXPECT_EQ(o.s().composer_markup(ComposerSlot::Thread, o.t.app()), "");
    o.drain();
    go(8);
    EXPECT_TRUE(o.s().nav.new_post_open);
    EXPECT_TRUE(o.s().nav.post_with_subject);
    EXPECT_EQ(o.s().composer_markup(ComposerSlot::Thread, o.t.app()), "body");
    EXPECT_EQ(o.s().field_text(FieldId::Subject, o.t.app()), "Plán");
    EXPECT_EQ(o.count<R::LoadTabs>(o.drain()), 1u);
    // Blank: the space's draft goes.
    o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        s.set_field(FieldId::Subject, " ", cx.app);
        type_into(s, ComposerSlot::Thread, "");
    });
    go(7);
    EXPECT_FALSE(o.s().view_state.post_drafts.count(8));
    // A direct space's draft goes to the server, when its thread is known.
    o.edit([](Sevo& s, auto&) { s.composing.chat_threads[9] = 90; });
    go(9);
    o.edit([](Sevo& s, auto&) { type_into(s, ComposerSlot::Thread, "ahoj"); });
    o.drain();
    go(7);
    auto queued = o.drain();
    ASSERT_EQ(o.count<R::SaveDraft>(queued), 1u);
    // Left again before its page came (a slow load, or one that failed), the
    // chat keeps the draft the server holds: the empty composer is no draft.
    go(9);
    o.drain();
    go(7);
    EXPECT_EQ(o.count<R::SaveDraft>(o.drain()), 0u) << "the chat's draft is saved as nothing";
    // An edited post is neither a local nor a server draft.
    go(8);
    o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.editing_slot = ComposerSlot::Thread;
        s.nav.new_post_open = true;
        s.set_field(FieldId::Subject, "Oprava", cx.app);
        type_into(s, ComposerSlot::Thread, "upravený text");
    });
    go(7);
    EXPECT_FALSE(o.s().view_state.post_drafts.count(8));
    EXPECT_EQ(o.s().nav.editing_slot, ComposerSlot::None);
    EXPECT_EQ(o.s().composer_markup(ComposerSlot::Thread, o.t.app()), "");
}

TEST(MainWindowActions, KeysReachTheirHandlers) {
    Offline o;
    o.w->draw();
    o.w->keystrokes("ctrl-r");
    o.t.run_until_parked();
    auto queued = o.drain();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_TRUE(is<R::LoadMe>(queued[0]));
    EXPECT_TRUE(is<R::LoadInbox>(queued[1]));

    // A focus on a field the window does not draw (the finder's after
    // Ctrl+E, the find bar's) leaves the keys their way to the handlers.
    o.w->keystrokes("ctrl-e");
    o.w->window().focus(o.s().field(FieldId::Find).read(o.t.app()).focus);
    o.w->draw();
    o.t.run_until_parked();
    o.w->keystrokes("ctrl-r");
    o.t.run_until_parked();
    EXPECT_EQ(o.drain().size(), 2u) << "Ctrl+R still reaches its handler";

    // Ctrl+, opens the settings on their first section.
    o.w->keystrokes("ctrl-,");
    o.t.run_until_parked();
    o.w->draw();
    ASSERT_TRUE(o.s().nav.overlay);
    EXPECT_EQ(o.s().nav.overlay->kind, OverlayKind::Settings);
    EXPECT_EQ(o.s().nav.overlay->settings_section(), 0);
    EXPECT_EQ(o.w->text("settings-heading"), "Obecné");
    o.edit([](Sevo& s, auto&) { s.nav.overlay.reset(); });

    o.w->keystrokes("ctrl-=");
    o.t.run_until_parked();
    EXPECT_EQ(core_kit::SCALE, 110u);
    auto stored = read_prefs("Jana Nováková");
    o.w->keystrokes("ctrl-0");
    o.t.run_until_parked();
    EXPECT_EQ(core_kit::SCALE, 100u);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->zoom, 110u);
}

TEST(MainWindowActions, EscapePeelsOneThingPerPress) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Space, 7};
        s.nav.thread = conversation(12, 7);
        s.view_state.viewer = Sevo::Viewer{{Sevo::ViewerEntry{.file = 1, .name = "a"}}, 0};
        s.nav.find_open = true;
        s.nav.place = 9;
        s.view_state.forward_pending =
            std::pair<std::int64_t, std::optional<std::string>>{1, std::nullopt};
        s.nav.overlay = Overlay{OverlayKind::Palette};
    });
    o.w->draw();
    auto escape = [&] {
        o.w->dispatch(sevo_app::sevo::Escape{});
        o.t.run_until_parked();
    };
    escape();
    EXPECT_FALSE(o.s().view_state.viewer);
    EXPECT_FALSE(o.s().view_state.forward_pending);
    EXPECT_TRUE(o.s().nav.find_open);
    escape();
    EXPECT_FALSE(o.s().nav.find_open);
    escape();
    EXPECT_FALSE(o.s().nav.overlay);
    escape();
    EXPECT_FALSE(o.s().nav.place);
    // A finder that holds only white space (a no-break space too) is empty.
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.set_field(FieldId::Finder, "\u00a0", cx.app); });
    escape();
    EXPECT_FALSE(o.s().nav.thread);
    escape(); // nothing left: only a new frame
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 7}));
}

TEST(MainWindowActions, ModalOverlaysLiveInTheDialogLayer) {
    Offline o;
    auto frame = [&] {
        o.w->draw();
        o.t.run_until_parked();
    };
    o.edit([](Sevo& s, auto&) { s.nav.overlay = Overlay{OverlayKind::Palette}; });
    frame();
    EXPECT_EQ(kit::dialog_count(o.w->window(), o.t.app()), 1u);
    // Side panels are no dialogs.
    o.edit([](Sevo& s, auto&) { s.nav.overlay = Overlay{OverlayKind::Space, SpaceSubject{7}}; });
    frame();
    EXPECT_EQ(kit::dialog_count(o.w->window(), o.t.app()), 0u);
    EXPECT_TRUE(o.w->window().is_focused(o.s().nav.focus));
    EXPECT_EQ(o.s().nav.overlay->kind, OverlayKind::Space);
    // The kit's own closing ends the overlay too.
    o.edit([](Sevo& s, auto&) { s.nav.overlay = Overlay{OverlayKind::Settings}; });
    frame();
    kit::close_dialog(o.w->window(), o.t.app());
    frame();
    EXPECT_FALSE(o.s().nav.overlay);
}

TEST(MainWindowNavigation, RowsPersonCardAndTheProblemReport) {
    Offline o;
    o.me();
    o.reply(net::Reply::Inbox{{row(1, 7), row(2, 7), row(3, 7)}});
    o.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Inbox, 0};
        s.nav.thread.reset();
    });
    o.drain();
    auto stepped = [&](int step) {
        o.edit([&](Sevo& s, auto&) { s.step_row(step, nullptr); });
        auto queued = o.drain();
        return queued.back().as<R::LoadThread>()->thread;
    };
    EXPECT_EQ(stepped(1), 1);
    o.edit([](Sevo& s, auto&) { s.nav.thread = conversation(1, 7); });
    EXPECT_EQ(stepped(-1), 1);
    EXPECT_EQ(stepped(1), 2);
    o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Calendar, 0}; });
    o.edit([](Sevo& s, auto&) { s.step_row(1, nullptr); });
    EXPECT_TRUE(o.drain().empty());

    o.edit([](Sevo& s, auto&) { s.open_person_card("Petr", 5); });
    EXPECT_EQ(o.s().nav.overlay->kind, OverlayKind::Person);
    o.edit([](Sevo& s, auto&) { s.open_person_card("Petr", 5); });
    EXPECT_FALSE(o.s().nav.overlay);

    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.pane = {PaneKind::Space, 7};
        s.nav.thread = conversation(12, 7);
        s.nav.overlay = Overlay{OverlayKind::Palette};
        s.describe_view(cx);
    });
    EXPECT_EQ(o.s().view_state.report_screen, "space 7, thread 12, dialog palette");
    EXPECT_FALSE(o.s().nav.overlay);
    // A running call and the open menus of the chat list are named too, in
    // that order around the overlay.
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.pane = {PaneKind::Team, 4};
        s.nav.thread.reset();
        s.calling.call.emplace();
        s.calling.call_presence = 31;
        s.nav.overlay = Overlay{OverlayKind::Keys};
        s.rail_state.open_team_menu = {true, 4};
        s.rail_state.open_channel_menu = {true, 40};
        s.describe_view(cx);
        s.calling.call.reset();
        s.calling.call_presence.reset();
        s.rail_state.open_team_menu.first = s.rail_state.open_channel_menu.first = false;
    });
    EXPECT_EQ(o.s().view_state.report_screen,
              "team 4, call 31, dialog keys, team 4 menu, row 40 menu");
    // Each menu alone, and the files row menu and a member list after the
    // chat list's.
    struct Case {
        std::function<void(Sevo&)> open;
        const char* said;
    };
    const Case menus[] = {
        {[](Sevo& s) { s.rail_state.open_team_menu = {true, 4}; }, "inbox, team 4 menu"},
        {[](Sevo& s) { s.rail_state.open_channel_menu = {true, 40}; }, "inbox, row 40 menu"},
        {[](Sevo& s) { s.drive.item_menu = "i-5"; }, "inbox, files row menu"},
        {[](Sevo& s) { s.space_page.members_popover = 7; }, "inbox, members of 7"},
        {[](Sevo& s) {
             s.rail_state.open_channel_menu = {true, 40};
             s.drive.item_menu = "i-5";
             s.space_page.members_popover = 7;
         },
         "inbox, row 40 menu, files row menu, members of 7"},
    };
    for (const Case& c : menus) {
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            s.nav.pane = {PaneKind::Inbox, 0};
            s.rail_state.open_team_menu.first = s.rail_state.open_channel_menu.first = false;
            s.drive.item_menu.reset();
            s.space_page.members_popover.reset();
            c.open(s);
            s.describe_view(cx);
        });
        EXPECT_EQ(o.s().view_state.report_screen, c.said);
    }
}

TEST(MainWindowNavigation, ShowDayScrollsToTheFirstMeetingOfTheDay) {
    ZoneAndClock zone("Etc/GMT-1", nullptr); // +01:00
    Offline o;
    net::Meeting nine;
    nine.start = 1699948800; // 9:00 local at +01:00
    o.edit([&](Sevo& s, auto&) {
        s.local.utc_offset = {1, 0, 0};
        s.loaded.agenda = net::Agenda{};
        s.loaded.agenda->meetings = {nine};
        s.show_day(1700000000, 0);
    });
    EXPECT_EQ(o.s().local.calendar_view, CalendarView::Day);
    EXPECT_EQ(o.s().local.calendar_scroll.offset().y, -500); // 540 minutes, 40 rows' margin
    o.edit([&](Sevo& s, auto&) {
        s.local.time_scale = 60;
        s.show_day(1700000000 + 86400, 1699948800 + 86400 + 600); // no meeting: the time given
    });
    EXPECT_EQ(o.s().local.calendar_scroll.offset().y, -235);
}

TEST(MainWindowNavigation, DroppedMeetingMovesOnlyWhenItsStartChanges) {
    ZoneAndClock zone("Etc/GMT-1", nullptr); // +01:00
    Offline o;
    const std::int64_t day = 19675;
    const std::int64_t late = day * 86400 + 1425 * 60 - 3600; // 23:45 local at +01:00
    auto drop = [&](Sevo::DragSlot slot, std::int64_t start, std::int64_t on_day) {
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            s.local.utc_offset = {1, 0, 0};
            s.view_state.moved_meeting.reset();
            s.view_state.drag_slot = slot;
            s.meeting_drop(3, start, on_day, cx);
        });
        EXPECT_FALSE(o.s().view_state.drag_slot.on);
        return o.s().view_state.moved_meeting;
    };
    EXPECT_FALSE(drop({true, day, 1440}, late, day)); // past midnight is 23:45: no change
    EXPECT_EQ(drop({true, day, 600}, late, day), 3);
    // Tracked elsewhere: the day only, and the meeting is on that day already.
    EXPECT_FALSE(drop({true, day + 1, 600}, late, day));
    EXPECT_EQ(drop({}, late, day + 2), 3);
}

TEST(MainWindowCompletion, CandidatesFoldAndSkipTheUser) {
    Offline o;
    o.me();
    auto labels = [](const std::vector<CompletionEntry>& es) {
        std::vector<std::string> out;
        for (const auto& e : es)
            out.push_back(e.label);
        return out;
    };
    EXPECT_EQ(labels(o.s().keyword_candidates("")), (std::vector<std::string>{"důležité", "oznámení"}));
    EXPECT_EQ(labels(o.s().keyword_candidates("ozn")), std::vector<std::string>{"oznámení"});
    EXPECT_EQ(labels(o.s().keyword_candidates("DŮL")), std::vector<std::string>{"důležité"});
    net::Person petr;
    petr.id = 5;
    petr.name = "Petr";
    petr.job = "vývoj";
    o.reply(net::Reply::People{{petr}, 1});
    o.reply(net::Reply::Live{net::Live{net::live::Presence{{5, "Petr"}, true}}});
    const std::vector<net::Who> source = {{4, "Petra Já"}, {5, "Petr"}, {6, "Pavel"}};
    auto people = o.s().people_candidates(source, "pe", 6);
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].insert, "Petr ");
    EXPECT_EQ(people[0].detail, "vývoj");
    EXPECT_EQ(people[0].presence, 1);
    EXPECT_EQ(people[0].mention, (std::pair<std::string, std::int64_t>{"Petr", 5}));
    auto emoji = o.s().emoji_candidates({{"party", "http://x/e"}}, "par", 6);
    ASSERT_EQ(emoji.size(), 1u);
    EXPECT_EQ(emoji[0].insert, "party: ");
    EXPECT_EQ(emoji[0].label, ":party:");
}

} // namespace
