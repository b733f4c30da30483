// The main window's entity in the headless harness: the dispatcher's arms
// fed replies directly, the tasks on the manual clock, actions by
// keystroke through the real key map; and against the loopback team server
// with its real workers: the first requests, the realtime socket, a refused
// session and the end of the workers.
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/macos.hpp"
#include "sevo_app/ui/front.hpp"
#include "sevo_app/ui/main_window.hpp"
#include "richtext/editor.hpp"
#include "sevo_app/ui/composer_steps.hpp"
#include "sevo_app/ui/ringing.hpp"
#include "../src/ui/chat/seams.hpp"
#include "notify_testing/bus.hpp"
#include "sevo_app/macos/notices.hpp"
#include "sevo_app/ui/sevo.hpp"

#include "core_clients/native.hpp"
#include "core_kit/kit_theme.hpp"
#include "soubory/sign_in.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"
#include "test_team/team_server.hpp"

#include <kit/dialog.hpp>
#include <kit/kit.hpp>
#include <ui/headless.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

namespace net = sevo_app::net;
using namespace sevo_app::ui;

// Puts a text into a composer as typing would: the change is the user's.
void type_into(Sevo& s, ComposerSlot slot, std::string_view text) {
    steps::set_content(s.composer(slot), text, {}, s.app());
}
using namespace std::chrono_literals;
using R = net::Request;

template <class K> bool is(const net::Request& r) {
    return r.index() == net::Request::index_of<K>;
}

const char* kDomainsJson = R"([{"id":1,"name":"Firma","internal":true,"people":[],
  "teams":[{"id":30,"name":"Vývoj","role":"owner"}],
  "spaces":[
    {"id":6,"name":"Staré","kind":"channel","archived":true},
    {"id":7,"name":"Obecné","kind":"channel","general":true,"team":30},
    {"id":8,"name":"Novinky","kind":"channel","pinned":true,"team":30},
    {"id":9,"name":"Petr","kind":"direct"}]}])";

net::Me sample_me() {
    net::Me me;
    me.id = 4;
    net::Domain d;
    d.id = 1;
    d.name = "Firma";
    auto space = [](std::int64_t id, const char* kind, bool general = false, bool pinned = false) {
        net::Space s;
        s.id = id;
        s.kind = kind;
        s.general = general;
        s.pinned = pinned;
        return s;
    };
    d.spaces = {space(7, "channel", true), space(8, "channel", false, true), space(9, "direct"),
                space(10, "direct")};
    d.spaces[0].team = 30;
    net::Team team;
    team.id = 30;
    team.role = "owner";
    d.teams = {team};
    me.domains = {d};
    me.settings.status = "busy";
    return me;
}

net::Row row(std::int64_t thread, std::int64_t space, bool counts = true, std::string reason = "") {
    net::Row r;
    r.thread = thread;
    r.space = space;
    r.counts = counts;
    r.reason = std::move(reason);
    return r;
}

net::Conversation conversation(std::int64_t id, std::int64_t space, std::string draft = {}) {
    net::Conversation c;
    c.id = id;
    c.space = space;
    c.draft = std::move(draft);
    net::Msg m;
    m.id = id * 10;
    m.author.id = 5;
    c.messages = {m};
    return c;
}

// The entity in a headless window without workers: what it queues stays on
// the request channel for the test to read.
struct Offline {
    test_peer::TempDir config;
    test_peer::EnvGuard env;
    ui::TestApp t;
    std::optional<ui::TestWindow> w;
    ui::Entity<Sevo> entity;

    explicit Offline(std::optional<WindowPrefs> prefs = std::nullopt) {
        env.unset("APPDATA");
        env.set("XDG_CONFIG_HOME", config.path().string());
        env.set("XDG_RUNTIME_DIR", config.path().string());
        kit::init(t.app());
        sevo_app::register_actions(t.app());
        sevo_app::keymap::bind(t.app());
        w.emplace(t.open_window<Sevo>({1200, 800}, [&](ui::Window&, ui::Context<Sevo>& cx) {
            return Sevo("http://127.0.0.1:9", "Jana Nováková", std::string("listek"), prefs, cx,
                        false);
        }));
        entity = *std::static_pointer_cast<ui::Entity<Sevo>>(w->window().root_holder());
        w->window().focus(s().focus); // as the opener does
        w->draw();
        drain();
    }
    const Sevo& s() { return entity.read(t.app()); }
    template <class F> void edit(F f) {
        entity.update(t.app(), [&](Sevo& s, ui::Context<Sevo>& cx) { f(s, cx); });
        t.run_until_parked();
    }
    void reply(net::Reply r) {
        edit([&](Sevo& s, ui::Context<Sevo>& cx) { s.apply_reply(std::move(r), cx); });
    }
    std::vector<net::Request> drain() {
        std::vector<net::Request> out;
        while (auto r = s().requests->try_recv())
            out.push_back(std::move(*r));
        return out;
    }
    template <class K> std::size_t count(const std::vector<net::Request>& rs) {
        return std::size_t(std::count_if(rs.begin(), rs.end(), [](const auto& r) { return is<K>(r); }));
    }
    std::vector<std::string> live() {
        std::vector<std::string> out;
        while (auto text = s().live_commands->try_recv())
            out.push_back(*text);
        return out;
    }
    void me() {
        reply(net::Reply::Me{sample_me()});
        drain();
    }
};

TEST(MainWindowState, StartsFromThePreferencesOrTheirDefaults) {
    {
        Offline o;
        EXPECT_EQ(o.s().calendar_view, 2);
        EXPECT_EQ(o.s().time_scale, 30u);
        EXPECT_FALSE(o.s().ctrl_enter);
        EXPECT_FALSE(o.s().conversation_composer.read(o.t.app()).enter_newline);
        EXPECT_TRUE(o.s().notes_composer.read(o.t.app()).enter_newline);
        EXPECT_EQ(o.s().pane, (Pane{PaneKind::Inbox, 0}));
        EXPECT_EQ(o.t.app().window(o.w->id())->title(), "Jana Nováková | sevo");
        EXPECT_EQ(o.s().fields.size(), 47u);
        EXPECT_EQ(o.s().field(FieldId::PollOption1).read(o.t.app()).placeholder->c_str(),
                  std::string("Možnost 1"));
    }
    WindowPrefs p{0, 0, 800, 600};
    p.time_scale = 45;
    p.calendar = 4;
    p.ctrl_enter = true;
    p.thread = 77;
    Offline o(p);
    EXPECT_EQ(o.s().time_scale, 30u);
    EXPECT_EQ(o.s().calendar_view, 3);
    EXPECT_TRUE(o.s().space_chat_composer.read(o.t.app()).enter_newline);
    EXPECT_EQ(o.s().reopen_thread, 77);
}

TEST(MainWindowDispatch, FirstUserRecordStartsTheSessionOnce) {
    Offline o;
    o.edit([](Sevo& s, auto&) { s.reopen_space = 8; });
    o.reply(net::Reply::Me{sample_me()});
    auto queued = o.drain();
    EXPECT_EQ(o.count<R::LoadBranding>(queued), 1u);
    EXPECT_EQ(o.count<R::LoadUpdateRing>(queued), 1u);
    EXPECT_EQ(o.count<R::LoadGameKinds>(queued), 1u);
    EXPECT_EQ(o.count<R::LoadPeople>(queued), 1u);
    EXPECT_EQ(o.s().pane, (Pane{PaneKind::Space, 8}));
    EXPECT_EQ(o.s().selected_domain, 1);
    EXPECT_EQ(o.s().my_status, 2);
    EXPECT_TRUE(o.s().collapsed_groups.count({1, 3}));
    ASSERT_TRUE(o.s().started);

    o.edit([](Sevo& s, auto&) { s.pane = {PaneKind::Inbox, 0}; });
    o.reply(net::Reply::Me{sample_me()});
    queued = o.drain();
    EXPECT_EQ(o.count<R::LoadBranding>(queued), 0u);
    EXPECT_EQ(o.count<R::LoadSpaceThreads>(queued), 0u);
    EXPECT_EQ(o.s().pane.kind, PaneKind::Inbox);
}

TEST(MainWindowDispatch, AnswersForWhatIsNoLongerShownAreDropped) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) { s.pane = {PaneKind::Space, 7}; });

    // An activity page of another filter only moves the unread count.
    o.edit([](Sevo& s, auto&) { s.activity_filter = "mentions"; });
    net::Activity a;
    a.unread = 3;
    a.items.resize(2);
    o.reply(net::Reply::Activity{a, std::nullopt});
    EXPECT_EQ(o.s().activity_unread, 3u);
    EXPECT_TRUE(o.s().activity.items.empty());
    o.w->draw();
    EXPECT_EQ(o.t.app().window(o.w->id())->title(), "(3) Jana Nováková | sevo");

    // A feed of a direct space asks for its chat and keeps nothing.
    net::Feed feed;
    feed.space = 9;
    o.reply(net::Reply::Feed{feed, false});
    auto queued = o.drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_TRUE(is<R::LoadChat>(queued[0]));
    EXPECT_FALSE(o.s().space_conversation);

    // Threads of another space, search rows of an old query.
    o.reply(net::Reply::SpaceThreads{{row(1, 8)}, 8});
    EXPECT_TRUE(o.s().space_threads.empty());
    o.edit([](Sevo& s, auto&) { s.search_query = "nové"; });
    o.reply(net::Reply::SearchRows{"staré", {row(1, 8)}});
    EXPECT_TRUE(o.s().search_rows.empty());
    o.reply(net::Reply::SearchRows{"nové", {row(1, 8)}});
    EXPECT_EQ(o.s().search_rows.size(), 1u);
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
        Offline o;
        o.edit([&](Sevo& s, auto&) {
            s.reopen_thread = c.remembered;
            s.pane = {c.pane, 0};
            s.error_text = "staré";
        });
        o.reply(net::Reply::Inbox{{row(54, 7), row(55, 7)}});
        auto queued = o.drain();
        EXPECT_FALSE(o.s().error_text);
        EXPECT_FALSE(o.s().reopen_thread);
        if (!c.opens) {
            EXPECT_TRUE(queued.empty());
            continue;
        }
        ASSERT_EQ(queued.size(), 1u);
        ASSERT_TRUE(is<R::LoadThread>(queued[0]));
        EXPECT_EQ(queued[0].as<R::LoadThread>()->thread, *c.opens);
    }
}

TEST(MainWindowDispatch, ThreadRepliesKeepTheReaderOrFillThePeek) {
    Offline o;
    o.me();
    o.reply(net::Reply::Thread{conversation(12, 7, "koncept")});
    EXPECT_EQ(o.s().thread->id, 12);
    EXPECT_EQ(o.s().composer_markup(ComposerSlot::Conversation, o.t.app()), "koncept");
    auto queued = o.drain();
    EXPECT_EQ(o.count<R::LoadInbox>(queued), 1u);
    EXPECT_EQ(o.count<R::LoadActivity>(queued), 1u);
    EXPECT_EQ(o.count<R::FetchPicture>(queued), 1u);

    // The same thread again keeps what is typed and where the reader is.
    o.edit([](Sevo& s, auto&) {
        type_into(s, ComposerSlot::Conversation, "píšu");
        s.thread->first_unread = 120;
        s.quote = std::pair<std::int64_t, std::string>{1, "citace"};
    });
    o.reply(net::Reply::Thread{conversation(12, 7, "jiný koncept")});
    EXPECT_EQ(o.s().composer_markup(ComposerSlot::Conversation, o.t.app()), "píšu");
    EXPECT_EQ(o.s().thread->first_unread, 120);
    EXPECT_TRUE(o.s().quote);

    // The activity peek's thread leaves the open thread alone.
    o.edit([](Sevo& s, auto&) { s.scroll_request = std::pair{13, std::optional<std::int64_t>(130)}; });
    o.reply(net::Reply::Thread{conversation(13, 8)});
    EXPECT_EQ(o.s().thread->id, 12);
    EXPECT_EQ(o.s().peek_conversation->id, 13);
    EXPECT_FALSE(o.s().scroll_request);
    EXPECT_TRUE(o.s().quote);

    // A linked thread opens in its space.
    o.edit([](Sevo& s, auto&) { s.thread_link = 14; });
    o.reply(net::Reply::Thread{conversation(14, 8)});
    EXPECT_EQ(o.s().pane, (Pane{PaneKind::Space, 8}));
    EXPECT_EQ(o.s().thread_highlight, 14);
    EXPECT_TRUE(o.s().thread_cache.count(14));
}

TEST(MainWindowDispatch, AcceptedChatMessageWaitsForTheNewestPage) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) {
        s.pane = {PaneKind::Space, 9};
        s.unsent.push_back({1, std::nullopt, 9, "ahoj", "", false, {}, {}, {}, {}});
    });
    o.reply(net::Reply::MessageSent{1});
    EXPECT_TRUE(o.s().unsent[0].accepted);
    auto queued = o.drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_TRUE(is<R::LoadChat>(queued[0]));
    net::Chat older;
    older.space = 9;
    older.thread = 90;
    o.reply(net::Reply::Chat{older, true});
    EXPECT_EQ(o.s().unsent.size(), 1u);
    EXPECT_EQ(o.s().chat_threads.at(9), 90);
    o.reply(net::Reply::Chat{older, false});
    EXPECT_TRUE(o.s().unsent.empty());
    EXPECT_EQ(o.s().space_conversation->space, 9);

    o.edit([](Sevo& s, auto&) { s.unsent.push_back({2, 12, std::nullopt, "x", "", false, {}, {}, {}, {}}); });
    o.reply(net::Reply::MessageNotSent{"server neodpovídá", 2});
    EXPECT_EQ(o.s().unsent.back().error, "server neodpovídá");
}

TEST(MainWindowDispatch, NoticesAndTheClipboard) {
    Offline o;
    o.reply(net::Reply::FileLink{""});
    EXPECT_EQ(o.s().notice, "Odkaz se nepovedl");
    EXPECT_FALSE(o.t.platform().clipboard);
    o.reply(net::Reply::FileLink{"https://sevo/f/1"});
    EXPECT_EQ(o.s().notice, "Odkaz je ve schránce");
    EXPECT_EQ(o.t.platform().clipboard->text, "https://sevo/f/1");
    o.reply(net::Reply::FileSaved{"/home/jana/Stažené/zprava.pdf"});
    EXPECT_EQ(o.s().notice, "Uloženo do Stažených: zprava.pdf");
    // A download outside the downloads folder is not opened.
    o.reply(net::Reply::Downloaded{o.config.file("spust.desktop", "[Desktop Entry]")});
    EXPECT_TRUE(o.t.platform().opened_urls.empty());
}

TEST(MainWindowDispatch, ConnectionComingBackReloads) {
    Offline o;
    o.me();
    o.reply(net::Reply::Connection{true});
    EXPECT_TRUE(o.drain().empty());
    EXPECT_TRUE(o.s().presence.count(4));
    o.reply(net::Reply::Connection{false});
    EXPECT_TRUE(o.s().presence.empty());
    EXPECT_FALSE(o.s().connected);
    o.edit([](Sevo& s, auto&) { s.thread = conversation(12, 7); });
    o.reply(net::Reply::Connection{true});
    auto queued = o.drain();
    EXPECT_EQ(o.count<R::LoadInbox>(queued), 1u);
    EXPECT_EQ(o.count<R::LoadActivity>(queued), 1u);
    EXPECT_EQ(o.count<R::LoadThread>(queued), 1u);
}

TEST(MainWindowDispatch, AnErrorStaysEightSecondsAfterTheLastOne) {
    Offline o;
    o.reply(net::Reply::Failed{"server neodpovídá"});
    o.t.advance_clock(5s);
    o.reply(net::Reply::Failed{"nečitelná odpověď"});
    o.t.advance_clock(4s); // the first clean-up finds a newer error
    EXPECT_EQ(o.s().error_text, "nečitelná odpověď");
    o.t.advance_clock(4s);
    EXPECT_FALSE(o.s().error_text);

    // The same text again counts as a new error.
    o.reply(net::Reply::Failed{"server neodpovídá"});
    o.t.advance_clock(5s);
    o.reply(net::Reply::Failed{"server neodpovídá"});
    o.t.advance_clock(4s);
    EXPECT_TRUE(o.s().error_text);
    o.t.advance_clock(4s);
    EXPECT_FALSE(o.s().error_text);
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
    ASSERT_TRUE(o.t.run_until([&] { return o.s().image_cache.count("http://x/a") == 1; }));
    o.t.run_until_parked();
    EXPECT_FALSE(o.s().image_cache.count("http://x/b"));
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
        EXPECT_EQ(o.s().badge_shown, 4u);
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
    ASSERT_EQ(o.s().typing.size(), 1u);
    o.t.advance_clock(3600ms);
    EXPECT_EQ(o.s().typing.size(), 1u);
    o.t.advance_clock(900ms);
    EXPECT_TRUE(o.s().typing.empty());

    // A changed reply composer is saved as the thread's draft within a second.
    o.edit([](Sevo& s, ui::Context<Sevo>& cx) {
        s.thread = conversation(12, 7);
        type_into(s, ComposerSlot::Conversation, "rozepsané");
    });
    o.drain();
    o.t.advance_clock(1s);
    auto queued = o.drain();
    ASSERT_EQ(o.count<R::SaveDraft>(queued), 1u);
    EXPECT_EQ(queued.back().as<R::SaveDraft>()->body, "rozepsané");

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
        o.edit([&](Sevo& s, ui::Context<Sevo>& cx) {
            type_into(s, ComposerSlot::Conversation, text);
        });
    };
    o.edit([](Sevo& s, auto&) {
        s.thread = conversation(42, 7);
        s.notice = "Přeposláno";
    });
    type("a");
    o.t.advance_clock(2s);
    type("ab");
    EXPECT_EQ(o.live(), std::vector<std::string>{R"({"t":"typing","thread":42})"});
    EXPECT_FALSE(o.s().notice);
    o.t.advance_clock(1s);
    type("abc");
    EXPECT_EQ(o.live().size(), 1u);

    // A text the program put in is not typing.
    o.edit([](Sevo& s, ui::Context<Sevo>& cx) {
        s.set_composer_text(ComposerSlot::Conversation, "koncept", cx.app);
        s.draft_dirty = false;
    });
    EXPECT_FALSE(o.s().draft_dirty);
    EXPECT_TRUE(o.s().expected_texts.empty());
}

TEST(MainWindowComposers, PastedPictureUploadedFromThePrivateFolder) {
    Offline o;
    o.edit([](Sevo& s, ui::Context<Sevo>& cx) {
        s.thread = conversation(42, 7);
        type_into(s, ComposerSlot::Conversation, "viz obrázek");
        s.on_conversation_composer_event(
            richtext::RichTextEvent{richtext::RichTextEvent::PastedPicture, {'P', 'N', 'G'}, "png"},
            cx);
    });
    auto queued = o.drain();
    ASSERT_EQ(queued.size(), 1u);
    const auto* attach = queued[0].as<R::AttachFile>();
    ASSERT_TRUE(attach);
    EXPECT_EQ(attach->thread, 42);
    EXPECT_EQ(attach->text, "viz obrázek");
    EXPECT_TRUE(attach->remove_after);
    EXPECT_EQ(attach->path.parent_path().parent_path(), o.config.path());
    EXPECT_EQ(test_peer::read_file(attach->path), "PNG");
}

TEST(MainWindowFinder, LinksJumpAndOtherTextSearches) {
    Offline o;
    o.me();
    auto finder = [&](std::string text) {
        o.edit([&](Sevo& s, ui::Context<Sevo>& cx) { s.set_field(FieldId::Finder, text, cx.app); });
    };
    finder("sevo://space/8");
    EXPECT_EQ(o.s().pane, (Pane{PaneKind::Space, 8}));
    EXPECT_EQ(o.s().field_text(FieldId::Finder, o.t.app()), "");
    finder("sevo://team/30"); // its general space is loaded
    EXPECT_EQ(o.s().pane, (Pane{PaneKind::Space, 7}));
    finder("sevo://thread/12/message/120");
    EXPECT_EQ(o.s().scroll_mark, 120);
    auto queued = o.drain();
    EXPECT_EQ(o.count<R::LoadThreadAround>(queued), 1u);
    finder("sevo://space/42");
    EXPECT_EQ(o.s().pane.kind, PaneKind::Search);
    EXPECT_EQ(o.s().field_text(FieldId::Finder, o.t.app()), "sevo://space/42");
    EXPECT_EQ(o.count<R::Search>(o.drain()), 1u);
    finder("s");
    EXPECT_EQ(o.s().pane.kind, PaneKind::Inbox);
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
            s.me = me;
            s.set_section(true);
        });
        if (c.shown)
            EXPECT_EQ(o.s().pane, (Pane{PaneKind::Space, c.shown}));
        else
            EXPECT_EQ(o.s().pane.kind, PaneKind::Inbox);
    }
}

TEST(MainWindowNavigation, HistoryByKeysRecordsOneStepPerFrame) {
    Offline o;
    o.me();
    o.w->draw();
    for (std::int64_t space : {7, 8, 9}) {
        o.edit([&](Sevo& s, auto&) { s.pane = {PaneKind::Space, space}; });
        o.w->draw();
    }
    o.edit([](Sevo& s, auto&) { s.pane = {PaneKind::Search, 1}; });
    o.edit([](Sevo& s, auto&) { s.pane = {PaneKind::Search, 2}; });
    o.w->draw();
    // Inbox, 7 (the first Me's space), 8, 9; the two searches count once.
    EXPECT_EQ(o.s().back_stack.size(), 4u);
    o.w->keystrokes("ctrl-[ ctrl-[ ctrl-]");
    o.t.run_until_parked();
    EXPECT_EQ(o.s().pane, (Pane{PaneKind::Space, 9}));
    EXPECT_EQ(o.s().forward_stack.size(), 1u);
    o.edit([](Sevo& s, auto&) { s.pane = {PaneKind::Saved, 0}; });
    o.w->draw();
    EXPECT_TRUE(o.s().forward_stack.empty());
}

TEST(MainWindowNavigation, LeavingASpaceKeepsOrDropsItsPostDraft) {
    Offline o;
    o.me();
    o.w->draw();
    auto go = [&](std::int64_t space) {
        o.edit([&](Sevo& s, auto&) { s.pane = {PaneKind::Space, space}; });
        o.w->draw();
        o.t.run_until_parked();
    };
    go(8);
    o.edit([&](Sevo& s, ui::Context<Sevo>& cx) {
        s.new_post_open = true;
        s.post_with_subject = true;
        s.set_field(FieldId::Subject, "Plán", cx.app);
        type_into(s, ComposerSlot::Thread, "body");
    });
    go(7);
    EXPECT_EQ(o.s().post_drafts.at(8).subject, "Plán");
    EXPECT_EQ(o.s().composer_markup(ComposerSlot::Thread, o.t.app()), "");
    o.drain();
    go(8);
    EXPECT_TRUE(o.s().new_post_open);
    EXPECT_TRUE(o.s().post_with_subject);
    EXPECT_EQ(o.s().composer_markup(ComposerSlot::Thread, o.t.app()), "body");
    EXPECT_EQ(o.s().field_text(FieldId::Subject, o.t.app()), "Plán");
    EXPECT_EQ(o.count<R::LoadTabs>(o.drain()), 1u);
    // Blank: the space's draft goes.
    o.edit([&](Sevo& s, ui::Context<Sevo>& cx) {
        s.set_field(FieldId::Subject, " ", cx.app);
        type_into(s, ComposerSlot::Thread, "");
    });
    go(7);
    EXPECT_FALSE(o.s().post_drafts.count(8));
    // A direct space's draft goes to the server, when its thread is known.
    o.edit([](Sevo& s, auto&) { s.chat_threads[9] = 90; });
    go(9);
    o.edit([](Sevo& s, auto&) { type_into(s, ComposerSlot::Thread, "ahoj"); });
    o.drain();
    go(7);
    auto queued = o.drain();
    ASSERT_EQ(o.count<R::SaveDraft>(queued), 1u);
    // An edited post is neither a local nor a server draft.
    go(8);
    o.edit([&](Sevo& s, ui::Context<Sevo>& cx) {
        s.editing_slot = ComposerSlot::Thread;
        s.new_post_open = true;
        s.set_field(FieldId::Subject, "Oprava", cx.app);
        type_into(s, ComposerSlot::Thread, "upravený text");
    });
    go(7);
    EXPECT_FALSE(o.s().post_drafts.count(8));
    EXPECT_EQ(o.s().editing_slot, ComposerSlot::None);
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

    o.w->keystrokes("ctrl-/");
    o.t.run_until_parked();
    ASSERT_TRUE(o.s().overlay);
    EXPECT_EQ(o.s().overlay->kind, OverlayKind::Keys);
    o.w->draw();
    o.t.run_until_parked();
    o.w->dispatch(sevo_app::sevo::Keys{});
    o.t.run_until_parked();
    EXPECT_FALSE(o.s().overlay);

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
        s.pane = {PaneKind::Space, 7};
        s.thread = conversation(12, 7);
        s.viewer = Sevo::Viewer{{"a"}, 0};
        s.find_open = true;
        s.place = 9;
        s.forward_pending = std::pair<std::int64_t, std::optional<std::string>>{1, std::nullopt};
        s.overlay = Overlay{OverlayKind::Palette};
    });
    o.w->draw();
    auto escape = [&] {
        o.w->dispatch(sevo_app::sevo::Escape{});
        o.t.run_until_parked();
    };
    escape();
    EXPECT_FALSE(o.s().viewer);
    EXPECT_FALSE(o.s().forward_pending);
    EXPECT_TRUE(o.s().find_open);
    escape();
    EXPECT_FALSE(o.s().find_open);
    escape();
    EXPECT_FALSE(o.s().overlay);
    escape();
    EXPECT_FALSE(o.s().place);
    escape();
    EXPECT_FALSE(o.s().thread);
    escape(); // nothing left: only a new frame
    EXPECT_EQ(o.s().pane, (Pane{PaneKind::Space, 7}));
}

TEST(MainWindowActions, ModalOverlaysLiveInTheDialogLayer) {
    Offline o;
    auto frame = [&] {
        o.w->draw();
        o.t.run_until_parked();
    };
    o.w->keystrokes("ctrl-p");
    frame();
    ASSERT_EQ(o.s().overlay->kind, OverlayKind::Palette);
    EXPECT_EQ(kit::dialog_count(o.w->window(), o.t.app()), 1u);
    // Side panels are no dialogs.
    o.edit([](Sevo& s, auto&) { s.overlay = Overlay{OverlayKind::Space, 7}; });
    frame();
    EXPECT_EQ(kit::dialog_count(o.w->window(), o.t.app()), 0u);
    EXPECT_TRUE(o.w->window().is_focused(o.s().focus));
    EXPECT_EQ(o.s().overlay->kind, OverlayKind::Space);
    // The kit's own closing ends the overlay too.
    o.edit([](Sevo& s, auto&) { s.overlay = Overlay{OverlayKind::Settings}; });
    frame();
    kit::close_dialog(o.w->window(), o.t.app());
    frame();
    EXPECT_FALSE(o.s().overlay);
}

TEST(MainWindowNavigation, RowsPersonCardAndTheProblemReport) {
    Offline o;
    o.me();
    o.reply(net::Reply::Inbox{{row(1, 7), row(2, 7), row(3, 7)}});
    o.edit([](Sevo& s, auto&) {
        s.pane = {PaneKind::Inbox, 0};
        s.thread.reset();
    });
    o.drain();
    auto stepped = [&](int step) {
        o.edit([&](Sevo& s, auto&) { s.step_row(step, nullptr); });
        auto queued = o.drain();
        return queued.back().as<R::LoadThread>()->thread;
    };
    EXPECT_EQ(stepped(1), 1);
    o.edit([](Sevo& s, auto&) { s.thread = conversation(1, 7); });
    EXPECT_EQ(stepped(-1), 1);
    EXPECT_EQ(stepped(1), 2);
    o.edit([](Sevo& s, auto&) { s.pane = {PaneKind::Calendar, 0}; });
    o.edit([](Sevo& s, auto&) { s.step_row(1, nullptr); });
    EXPECT_TRUE(o.drain().empty());

    o.edit([](Sevo& s, auto&) { s.open_person_card("Petr", 5); });
    EXPECT_EQ(o.s().overlay->kind, OverlayKind::Person);
    o.edit([](Sevo& s, auto&) { s.open_person_card("Petr", 5); });
    EXPECT_FALSE(o.s().overlay);

    o.edit([](Sevo& s, ui::Context<Sevo>& cx) {
        s.pane = {PaneKind::Space, 7};
        s.thread = conversation(12, 7);
        s.overlay = Overlay{OverlayKind::Palette};
        s.describe_view(cx);
    });
    EXPECT_EQ(o.s().report_screen, "space 7, thread 12, dialog palette");
    EXPECT_FALSE(o.s().overlay);
}

TEST(MainWindowNavigation, ShowDayScrollsToTheFirstMeetingOfTheDay) {
    Offline o;
    net::Meeting nine;
    nine.start = 1699948800; // 9:00 local at +01:00
    o.edit([&](Sevo& s, auto&) {
        s.utc_offset = {1, 0, 0};
        s.agenda = net::Agenda{};
        s.agenda->meetings = {nine};
        s.show_day(1700000000, 0);
    });
    EXPECT_EQ(o.s().calendar_view, 3);
    EXPECT_EQ(o.s().calendar_grid.offset().y, -500); // 540 minutes, 40 rows' margin
    o.edit([&](Sevo& s, auto&) {
        s.time_scale = 60;
        s.show_day(1700000000 + 86400, 1699948800 + 86400 + 600); // no meeting: the time given
    });
    EXPECT_EQ(o.s().calendar_grid.offset().y, -235);
}

TEST(MainWindowNavigation, DroppedMeetingMovesOnlyWhenItsStartChanges) {
    Offline o;
    const std::int64_t day = 19675;
    const std::int64_t late = day * 86400 + 1425 * 60 - 3600; // 23:45 local at +01:00
    auto drop = [&](Sevo::DragSlot slot, std::int64_t start, std::int64_t on_day) {
        o.edit([&](Sevo& s, ui::Context<Sevo>& cx) {
            s.utc_offset = {1, 0, 0};
            s.moved_meeting.reset();
            s.drag_slot = slot;
            s.meeting_drop(3, start, on_day, cx);
        });
        EXPECT_FALSE(o.s().drag_slot.on);
        return o.s().moved_meeting;
    };
    EXPECT_FALSE(drop({true, day, 1440}, late, day)); // past midnight is 23:45: no change
    EXPECT_EQ(drop({true, day, 600}, late, day), 3);
    EXPECT_EQ(drop({true, day + 1, 600}, late, day), 3); // tracked elsewhere: the day only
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

// ---- realtime events ----

net::Msg message(std::int64_t id, std::int64_t author, std::string body) {
    net::Msg m;
    m.id = id;
    m.author = {author, author == 4 ? "Jana" : "Petr"};
    m.body = std::move(body);
    return m;
}

void live(Offline& o, net::Live event) {
    o.reply(net::Reply::Live{std::move(event)});
}

// One message shown in the open thread, the space's chat and a thread
// opened in a post list, once as a reply: every copy changes alike.
TEST(MainWindowLive, EventsChangeEveryLoadedCopy) {
    Offline o;
    o.me();
    net::Person petr;
    petr.id = 5;
    petr.name = "Petr";
    o.reply(net::Reply::People{{petr}, 1});
    o.edit([](Sevo& s, auto&) {
        s.pane = {PaneKind::Space, 9};
        s.thread = conversation(12, 9);
        s.thread->messages = {message(120, 5, "a"), message(121, 4, "moje")};
        net::Chat chat;
        chat.space = 9;
        chat.messages = {message(121, 4, "moje"), message(122, 4, "smazaná")};
        chat.messages[1].deleted = true;
        s.space_conversation = Sevo::SpaceConversation{9, std::nullopt, chat};
        net::Msg head = message(50, 5, "vlákno");
        head.tail = {message(120, 5, "a")};
        s.thread_cache[50] = {head};
        s.editing_slot = ComposerSlot::Conversation;
        s.editing_message = 121;
    });
    o.drain();
    auto copies = [&](std::int64_t id) {
        std::vector<net::Msg> out;
        const Sevo& s = o.s();
        for (const auto& m : s.thread->messages)
            if (m.id == id)
                out.push_back(m);
        for (const auto& m : s.space_conversation->chat->messages)
            if (m.id == id)
                out.push_back(m);
        for (const auto& r : s.thread_cache.at(50).front().tail)
            if (r.id == id)
                out.push_back(r);
        return out;
    };
    live(o, net::live::MessageEdited{120, "opraveno", 1700});
    ASSERT_EQ(copies(120).size(), 2u);
    for (const auto& m : copies(120)) {
        EXPECT_EQ(m.body, "opraveno");
        EXPECT_EQ(m.edited_at, 1700);
    }
    live(o, net::live::Reacted{120, "👍", {5, "Petr"}, true});
    live(o, net::live::Reacted{120, "👍", {4, "Jana"}, true});
    live(o, net::live::Reacted{120, "👍", {5, "Petr"}, false});
    live(o, net::live::Reacted{120, "🎉", {5, "Petr"}, false}); // nothing to take back
    live(o, net::live::Pinned{120, net::Who{5, "Petr"}});
    for (const auto& m : copies(120)) {
        ASSERT_EQ(m.reactions.size(), 1u);
        EXPECT_EQ(m.reactions[0].count, 1u);
        EXPECT_TRUE(m.reactions[0].mine);
        EXPECT_EQ(m.reactions[0].who, (std::vector<net::Who>{{4, "Jana"}}));
        EXPECT_EQ(m.pinned_by, (net::Who{5, "Petr"}));
    }
    live(o, net::live::Reacted{120, "👍", {4, "Jana"}, false});
    EXPECT_TRUE(copies(120).front().reactions.empty());

    // Read marks go on the user's own messages that still stand, by name.
    live(o, net::live::Seen{9, {7, "Adam"}});
    live(o, net::live::Seen{9, {5, "Petr"}});
    live(o, net::live::Seen{9, {5, "Petr"}});
    live(o, net::live::Seen{9, {4, "Jana"}}); // the user's own
    const auto& chat = *o.s().space_conversation->chat;
    EXPECT_EQ(chat.seen_by, (std::vector<net::Who>{{7, "Adam"}, {5, "Petr"}}));
    EXPECT_EQ(chat.messages[0].seen, (std::vector<net::Who>{{7, "Adam"}, {5, "Petr"}}));
    EXPECT_TRUE(chat.messages[1].seen.empty());

    // The message being edited goes: every copy says so and the edit ends.
    live(o, net::live::MessageDeleted{121});
    ASSERT_EQ(copies(121).size(), 2u);
    for (const auto& m : copies(121)) {
        EXPECT_TRUE(m.deleted);
        EXPECT_EQ(m.body, "zpráva byla smazána");
    }
    EXPECT_EQ(o.s().editing_slot, ComposerSlot::None);

    // Status: "in-call" shows in the directory, not in the user's own key.
    live(o, net::live::StatusChanged{{4, "Jana"}, "in-call", "na poradě", std::nullopt});
    EXPECT_EQ(o.s().my_status, 6);
    EXPECT_EQ(o.s().me->settings.status, "busy");
    EXPECT_EQ(o.s().me->settings.note, "na poradě");
    live(o, net::live::StatusChanged{{5, "Petr"}, "away", "", std::string("2025-03-01")});
    EXPECT_EQ(o.s().people.at(1)[0].label, "Nepřítomno");
    EXPECT_EQ(o.s().people.at(1)[0].ooo, "2025-03-01");

    live(o, net::live::TopicChanged{9, "nové téma"});
    EXPECT_EQ(o.s().thread->topic, "nové téma");
    net::Last last;
    last.text = "ahoj";
    live(o, net::live::ChatLast{9, last});
    EXPECT_EQ(o.s().find_space(9)->last, last);
    live(o, net::live::ThreadState{12, "waiting", net::Who{5, "Petr"}});
    EXPECT_EQ(o.s().thread->state, "waiting");
}

TEST(MainWindowLive, NewMessageArrivesOnceAndClearsItsWaitingCopy) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, ui::Context<Sevo>& cx) {
        s.thread = conversation(12, 9);
        s.thread->waiting_on = net::Who{5, "Petr"};
        s.thread->state = "waiting";
        s.typing.push_back({12, 5, "Petr", cx.app.now()});
        s.unsent = {Unsent{1, 12, std::nullopt, "ahoj"}, Unsent{2, 12, std::nullopt, "ahoj"},
                    Unsent{3, std::nullopt, 9, "v chatu"}};
        s.chat_threads[9] = 12;
    });
    o.drain();
    live(o, net::live::Message{12, 500, {4, "Jana"}, {}, "ahoj", 1700});
    live(o, net::live::Message{12, 501, {4, "Jana"}, {}, "v chatu", 1701});
    ASSERT_EQ(o.s().unsent.size(), 1u);
    EXPECT_EQ(o.s().unsent[0].local, 2);
    EXPECT_TRUE(o.s().typing.empty());
    EXPECT_EQ(o.s().thread->state, "waiting"); // the user's own answer

    auto queued = o.drain();
    EXPECT_EQ(o.count<R::MarkThreadSeen>(queued), 2u);
    live(o, net::live::Message{12, 502, {5, "Petr"}, {4}, "zdravím", 1702});
    live(o, net::live::Message{12, 502, {5, "Petr"}, {4}, "zdravím", 1702}); // once only
    queued = o.drain();
    EXPECT_EQ(o.count<R::MarkThreadSeen>(queued), 1u);
    EXPECT_EQ(o.count<R::LoadInbox>(queued), 2u);
    const auto& msgs = o.s().thread->messages;
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_TRUE(msgs.back().mentions_me);
    EXPECT_EQ(o.s().thread->state, "open");
    EXPECT_FALSE(o.s().thread->waiting_on);
}

// What each event asks for again depends on what is loaded.
TEST(MainWindowLive, ReloadsOnlyWhatIsLoaded) {
    struct Case {
        const char* name;
        net::Live event;
        std::function<void(Sevo&)> setup;
        std::vector<int> kinds; // request kinds, in order
    };
    const auto k = [](auto tag) { return int(net::Request::index_of<decltype(tag)>); };
    const std::vector<Case> cases = {
        {"tabs never loaded", net::live::TabsChanged{7}, {}, {}},
        {"tabs loaded", net::live::TabsChanged{7}, [](Sevo& s) { s.tabs[7] = {}; },
         {k(R::LoadTabs{})}},
        {"poll everywhere", net::live::PollChanged{12, 7},
         [](Sevo& s) {
             s.pane = {PaneKind::Space, 7};
             s.thread = conversation(12, 7);
             s.thread_cache[12] = {};
         },
         {k(R::LoadFeed{}), k(R::LoadThread{}), k(R::ReloadThread{})}},
        {"poll elsewhere", net::live::PollChanged{12, 7}, {}, {}},
        {"spaces on a team page", net::live::SpacesChanged{},
         [](Sevo& s) { s.pane = {PaneKind::Team, 30}; },
         {k(R::LoadMe{}), k(R::LoadTeamMembers{}), k(R::LoadTeamChannels{}), k(R::LoadPeople{}),
          k(R::LoadTeamActivity{}), k(R::LoadDeletedChannels{})}},
        {"invitation", net::live::MeetingInvited{3, "Porada", 0, {5, "Petr"}},
         [](Sevo& s) { s.pane = {PaneKind::Calls, 0}; },
         {k(R::LoadMeetings{}), k(R::LoadActivity{}), k(R::LoadCalls{})}},
        {"game of the shown space", net::live::GameChanged{9},
         [](Sevo& s) { s.pane = {PaneKind::Space, 9}; }, {k(R::LoadChat{})}},
        {"call gone", net::live::CallChanged{12, std::nullopt},
         [](Sevo& s) { s.thread = conversation(12, 7); },
         {k(R::LoadThread{}), k(R::LoadInbox{}), k(R::LoadActivity{})}},
    };
    for (const auto& c : cases) {
        Offline o;
        o.me();
        o.edit([&](Sevo& s, auto&) {
            s.pane = {PaneKind::Inbox, 0};
            if (c.setup)
                c.setup(s);
        });
        o.drain();
        live(o, c.event);
        std::vector<int> kinds;
        for (const auto& r : o.drain())
            kinds.push_back(int(r.index()));
        EXPECT_EQ(kinds, c.kinds) << c.name;
    }
}

TEST(MainWindowLive, RingingEndsByTimeOutOrByTheCallsChange) {
    Offline o;
    o.me();
    net::Msg card = message(70, 5, "Hovor");
    card.call = net::CallTile{88, "video", "ringing", {5, "Petr"}};
    o.edit([&](Sevo& s, auto&) {
        s.thread = conversation(12, 9);
        s.thread->messages = {card};
    });
    live(o, net::live::CallRinging{12, 88, {5, "Petr"}, "audio", "u"});
    ASSERT_TRUE(o.s().ringing);
    EXPECT_EQ(o.s().ringing->caller, "Petr");
    o.t.advance_clock(30s);
    o.t.run_until_parked();
    EXPECT_TRUE(o.s().ringing);
    o.t.advance_clock(1s);
    o.t.run_until_parked();
    EXPECT_FALSE(o.s().ringing);

    // A later ring replaces the first; the call's end stops it and its card
    // in every message shows the end.
    live(o, net::live::CallRinging{12, 87, {5, "Petr"}, "video", "u"});
    o.t.advance_clock(20s);
    live(o, net::live::CallRinging{12, 88, {5, "Petr"}, "video", "u"});
    o.t.advance_clock(15s);
    o.t.run_until_parked();
    ASSERT_TRUE(o.s().ringing);
    EXPECT_EQ(o.s().ringing->call, 88);
    live(o, net::live::CallChanged{12, net::CallTile{88, "video", "missed", {5, "Petr"}}});
    EXPECT_FALSE(o.s().ringing);
    EXPECT_EQ((*o.s().thread->messages[0].call).state, "missed");
}

// A started call joins at once (audio without video) or, for a meeting,
// waits on the pre-join screen; a game seat to take opens the game.
TEST(MainWindowDispatch, CallsAndGamesGoToTheirViews) {
    Offline o;
    std::vector<std::pair<std::string, bool>> started;
    incall::CallHooks hooks;
    hooks.start = [&](Sevo&, const std::string& url, bool video, std::int64_t, auto, auto&) {
        started.emplace_back(url, video);
    };
    incall::set_call_hooks(hooks);
    o.edit([](Sevo& s, auto&) { s.thread = conversation(12, 7); });
    o.drain();
    o.reply(net::Reply::CallStarted{"http://c/a", 1, "audio", 12});
    o.reply(net::Reply::CallStarted{"http://c/v", 2, "video", 12});
    o.reply(net::Reply::CallStarted{"http://c/m", 3, "meeting", 12});
    incall::set_call_hooks({});
    EXPECT_EQ(started, (std::vector<std::pair<std::string, bool>>{{"http://c/a", false},
                                                                 {"http://c/v", true}}));
    ASSERT_TRUE(chat::seams::last_prejoin());
    EXPECT_EQ(chat::seams::last_prejoin()->url, "http://c/m");
    EXPECT_TRUE(chat::seams::last_prejoin()->video);
    EXPECT_EQ(o.count<R::LoadThread>(o.drain()), 3u);

    struct Seat {
        const char* status;
        std::optional<std::uint8_t> seat;
        bool opens;
    };
    for (const Seat& c : std::vector<Seat>{{"invited", 1, true},
                                           {"playing", 2, true},
                                           {"invited", 2, false},
                                           {"playing", std::nullopt, false}}) {
        test_peer::take_warnings();
        net::GameCard game;
        game.status = c.status;
        game.seat = c.seat;
        o.reply(net::Reply::Game{game});
        EXPECT_EQ(!test_peer::take_warnings().empty(), c.opens) << c.status;
    }
}

// The settings' device section runs the camera preview and the level
// meter; a new device choice restarts its worker, a failed one waits for
// another choice, and neither runs during a call or after the section closes.
TEST(MainWindowFrame, DeviceWorkersFollowTheDeviceSection) {
    Offline o;
    auto frame = [&](auto change) {
        o.edit([&](Sevo& s, auto&) { change(s); });
        o.w->draw();
        o.t.run_until_parked();
    };
    frame([](Sevo& s) {
        Overlay settings{OverlayKind::Settings};
        settings.choice = 4;
        s.overlay = settings;
    });
    ASSERT_TRUE(o.s().preview.receiver && o.s().meter.receiver);
    const auto first_preview = o.s().preview.receiver;
    const auto first_stop = o.s().preview.stop;
    EXPECT_EQ(o.s().preview.run, 1u);
    frame([](Sevo& s) { s.device_choice.camera = "USB"; });
    EXPECT_EQ(o.s().preview.run, 2u);
    EXPECT_EQ(o.s().meter.run, 1u);
    EXPECT_TRUE(first_preview->closed());
    EXPECT_TRUE(first_stop->load());

    o.s().preview.receiver->send(PreviewMessage{std::string("kamera se nespustila")});
    ASSERT_TRUE(o.t.run_until([&] { return o.s().preview.error.has_value(); }, 5s));
    frame([](Sevo&) {});
    EXPECT_EQ(o.s().preview.error, "kamera se nespustila");
    EXPECT_EQ(o.s().preview.run, 2u) << "a failed camera is not tried again as it is";
    frame([](Sevo& s) { s.device_choice.camera = "Jiná"; });
    EXPECT_EQ(o.s().preview.run, 3u);
    EXPECT_FALSE(o.s().preview.error);

    const auto meter = o.s().meter.receiver;
    frame([](Sevo& s) { s.overlay.reset(); });
    EXPECT_FALSE(o.s().preview.receiver || o.s().meter.receiver);
    EXPECT_TRUE(meter->closed());

    incall::CallMedia media;
    incall::CallHooks hooks;
    hooks.media = [&](Sevo&) { return &media; };
    incall::set_call_hooks(hooks);
    frame([](Sevo& s) {
        Overlay settings{OverlayKind::Settings};
        settings.choice = 4;
        s.overlay = settings;
    });
    incall::set_call_hooks({});
    EXPECT_FALSE(o.s().preview.receiver || o.s().meter.receiver);
}

// The incoming call's notice shows only while the window is behind others,
// and is taken back when the ring times out.
TEST(MainWindowLive, RingNoticeOnlyBehindOtherWindowsAndTakenBack) {
    if (!std::getenv("SEVO_IN_KEYRING"))
        GTEST_SKIP() << "needs the private session bus of scripts/with-keyring";
    notify_testing::MockDaemon daemon("actions");
    ASSERT_TRUE(daemon.up());
    sevo_app::macos::prepare_notifications();
    ASSERT_NE(sevo_app::macos::notification_center(), nullptr);
    Offline o;
    o.me();
    auto flush = [] { sevo_app::macos::notification_center()->flush(); };
    o.w->window().set_active(true);
    o.w->draw();
    live(o, net::live::CallRinging{12, 87, {5, "Petr"}, "audio", "u"});
    flush();
    EXPECT_TRUE(daemon.notify_calls().empty());
    o.w->window().set_active(false);
    o.w->draw();
    live(o, net::live::CallRinging{12, 88, {5, "Petr"}, "video", "u"});
    flush();
    ASSERT_TRUE(o.t.run_until([&] { return daemon.notify_calls().size() == 1; }, 5s));
    EXPECT_EQ(daemon.notify_calls()[0].summary, "Petr");
    EXPECT_EQ(daemon.notify_calls()[0].body, "Příchozí videohovor");
    o.t.advance_clock(31s);
    o.t.run_until_parked();
    flush();
    EXPECT_TRUE(o.t.run_until([&] { return daemon.close_calls().size() == 1; }, 5s));
    EXPECT_FALSE(o.s().ringing);
}

TEST(MainWindowLive, QuietHoursHoldWithinBothBounds) {
    struct Case {
        std::optional<std::int64_t> from, to;
        int minute; // local minute of the day
        bool quiet;
    };
    const std::vector<Case> cases = {
        {1320, 420, 23 * 60 + 30, true}, {1320, 420, 6 * 60 + 59, true},
        {1320, 420, 7 * 60, false},      {1320, 420, 12 * 60, false},
        {540, 600, 540, true},           {540, 600, 600, false},
        {600, 600, 600, false},          {1320, std::nullopt, 23 * 60 + 30, false},
    };
    const sevo_app::when::Zone zone{false, {1, 0, 0}};
    for (const auto& c : cases) {
        net::Me me;
        me.quiet_from = c.from;
        me.quiet_to = c.to;
        const std::int64_t now = 86400 * 100 + c.minute * 60 - 3600; // local at +01:00
        EXPECT_EQ(in_quiet_hours(zone, me, now), c.quiet) << c.minute;
    }
}

// ---- the find bar, naming dialogs, settings and moved meetings ----

TEST(MainWindowFind, StepsWrapThroughTheLoadedHits) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) {
        s.pane = {PaneKind::Inbox, 0};
        s.thread = conversation(12, 7);
        net::Msg first = message(1, 5, "Ahoj");
        first.tail = {message(2, 4, "AHOJ všem")};
        net::Msg gone = message(3, 5, "ahoj");
        gone.deleted = true;
        s.thread->messages = {first, gone, message(4, 5, "nic"), message(5, 5, "ahoj zase")};
    });
    o.w->draw();
    o.w->dispatch(sevo_app::sevo::Find{});
    o.t.run_until_parked();
    ASSERT_TRUE(o.s().find_open);
    o.edit([](Sevo& s, ui::Context<Sevo>& cx) { s.set_field(FieldId::Find, " ahoj ", cx.app); });
    EXPECT_EQ(o.s().find_matches(o.t.app()), (std::vector<std::int64_t>{1, 2, 5}));
    EXPECT_EQ(o.s().scroll_mark, 1);
    // The bar itself is the conversation view's; the steps come from the root.
    o.w->window().focus(o.s().focus);
    o.w->draw();
    const std::vector<std::pair<bool, std::int64_t>> steps = {
        {true, 2}, {true, 5}, {true, 1}, {false, 5}, {false, 2}};
    for (const auto& [next, mark] : steps) {
        if (next)
            o.w->dispatch(sevo_app::sevo::FindNext{});
        else
            o.w->dispatch(sevo_app::sevo::FindPrev{});
        o.t.run_until_parked();
        EXPECT_EQ(o.s().scroll_mark, mark);
    }
    o.edit([](Sevo& s, ui::Context<Sevo>& cx) { s.set_field(FieldId::Find, "nenajde", cx.app); });
    EXPECT_FALSE(o.s().scroll_mark);
}

TEST(MainWindowActions, NamingDialogsSendTheTrimmedTitle) {
    struct Case {
        std::function<void(Sevo&)> open;
        int kind;
    };
    const auto k = [](auto tag) { return int(net::Request::index_of<decltype(tag)>); };
    const std::vector<Case> cases = {
        {[](Sevo& s) { s.new_channel_for = 30; }, k(R::CreateChannel{})},
        {[](Sevo& s) { s.new_team_in = 1; }, k(R::CreateTeam{})},
        {[](Sevo& s) { s.rename_team = 30; }, k(R::RenameTeam{})},
        {[](Sevo& s) { s.title_form_for = 7; }, k(R::CreateThread{})},
    };
    for (const auto& c : cases) {
        Offline o;
        o.edit([&](Sevo& s, ui::Context<Sevo>& cx) {
            c.open(s);
            s.set_field(FieldId::Title, "   ", cx.app);
        });
        o.w->draw();
        o.w->dispatch(sevo_app::sevo::StartThread{});
        o.t.run_until_parked();
        EXPECT_TRUE(o.drain().empty()) << "a blank name makes nothing";
        o.edit([&](Sevo& s, ui::Context<Sevo>& cx) { s.set_field(FieldId::Title, "  Nový  ", cx.app); });
        o.w->dispatch(sevo_app::sevo::StartThread{});
        o.t.run_until_parked();
        auto queued = o.drain();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(int(queued[0].index()), c.kind);
        if (auto* t = queued[0].as<R::CreateThread>())
            EXPECT_EQ(t->title, "Nový");
        if (auto* t = queued[0].as<R::CreateChannel>())
            EXPECT_EQ(t->name, "Nový");
        EXPECT_FALSE(o.s().new_channel_for || o.s().new_team_in || o.s().rename_team ||
                     o.s().title_form_for);
        EXPECT_EQ(o.s().field_text(FieldId::Title, o.t.app()), "");
    }
    Offline o;
    o.w->keystrokes("ctrl-,");
    o.t.run_until_parked();
    ASSERT_TRUE(o.s().overlay);
    EXPECT_EQ(o.s().overlay->kind, OverlayKind::Settings);
    EXPECT_EQ(o.s().overlay->choice, 0);
}

TEST(MainWindowNavigation, MovedEntriesSaveByTheirKind) {
    Offline o;
    o.me();
    net::Occurrence mine;
    mine.meeting = 40;
    mine.occurrence = 2;
    mine.title = "Porada";
    mine.start = 1700000000;
    mine.end = 1700003600;
    mine.mine = true;
    mine.invitees = {{5, "Petr", "", ""}, {std::nullopt, "", "host@example.cz", ""}};
    net::Occurrence theirs = mine;
    theirs.meeting = 41;
    theirs.mine = false;
    o.edit([&](Sevo& s, auto&) { s.meetings = {mine, theirs}; });
    o.drain();
    o.edit([](Sevo& s, auto&) {
        s.save_meeting(5, 1700007200);   // a booking
        s.save_meeting(-1, 1700007200);  // the user's meeting, an hour long
        s.save_meeting(-2, 1700007200);  // not the user's to move
        s.save_meeting(-9, 1700007200);  // no such entry
    });
    auto queued = o.drain();
    ASSERT_EQ(queued.size(), 2u);
    const auto* booking = queued[0].as<R::MoveBooking>();
    ASSERT_TRUE(booking);
    EXPECT_EQ(booking->booking, 5);
    EXPECT_EQ(booking->start, "2023-11-15T00:13:20Z");
    const auto* update = queued[1].as<R::UpdateMeeting>();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->meeting, 40);
    EXPECT_EQ(update->body.find("start")->as_number()->i64(), 1700007200);
    EXPECT_EQ(update->body.find("end")->as_number()->i64(), 1700010800);
    EXPECT_EQ(*update->body.find("title")->as_string(), "Porada");
    EXPECT_EQ(update->body.find("emails")->as_array()->size(), 1u);
}

// ---- against the loopback team server, with the real workers ----

struct Online {
    test_peer::TempDir config;
    test_peer::EnvGuard env;
    test_team::TeamServer server;
    ui::TestApp t;
    std::optional<ui::TestWindow> w;
    ui::WindowId id = 0;
    std::string ticket;

    static test_team::Options options() {
        test_team::Options o;
        o.domains = kDomainsJson;
        return o;
    }
    Online() : server(options()) {
        env.unset("APPDATA");
        env.set("XDG_CONFIG_HOME", config.path().string());
        env.set("TZ", "XYZ+03:30");
        tzset();
        kit::init(t.app());
        sevo_app::register_actions(t.app());
        sevo_app::keymap::bind(t.app());
        test_peer::take_warnings();
        ticket = server.issue_ticket();
        open_main_window(t.app(), server.base_url(), {ticket, server.options().account.name},
                         std::nullopt);
        id = *remembered_main_window();
        w.emplace(t, id);
        w->window().set_inspecting(true);
        w->window().set_active(true);
        t.run_until_parked();
    }
    ~Online() {
        env.unset("TZ");
        tzset();
        test_peer::take_warnings();
    }
    ui::Entity<Sevo> entity() {
        return *std::static_pointer_cast<ui::Entity<Sevo>>(w->window().root_holder());
    }
    const Sevo& s() { return entity().read(t.app()); }
    std::size_t asked(const std::string& path) { return server.requests_to(path).size(); }
};

TEST(MainWindowOnline, FirstRequestsInOrderThenTheSessionStarts) {
    Online o;
    ASSERT_TRUE(o.t.run_until([&] { return o.s().started && o.asked("/api/spaces/7/feed") > 0; }, 5s));
    std::vector<std::string> paths;
    for (const auto& r : o.server.requests())
        if (r.path != "/ws")
            paths.push_back(r.path);
    ASSERT_GE(paths.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + 7),
              (std::vector<std::string>{"/api/me", "/api/inbox", "/api/activity", "/api/agenda",
                                        "/api/meetings", "/api/weather", "/api/clock"}));
    EXPECT_NE(o.server.requests_to("/api/clock").at(0).body.find("-210"), std::string::npos);
    EXPECT_EQ(o.s().pane, (Pane{PaneKind::Space, 7}));
    EXPECT_EQ(o.t.app().window(o.id)->title(), "Jana Nováková | sevo");

    // Ctrl+R reaches the server.
    const auto before = o.asked("/api/me");
    o.w->keystrokes("ctrl-r");
    ASSERT_TRUE(o.t.run_until([&] { return o.asked("/api/me") > before; }, 5s));
}

TEST(MainWindowOnline, RealtimeSocketCarriesTypingAndEvents) {
    Online o;
    ASSERT_TRUE(o.t.run_until([&] { return o.s().connected && o.s().started; }, 5s));
    o.entity().update(o.t.app(), [](Sevo& s, ui::Context<Sevo>& cx) {
        s.thread = conversation(42, 7);
        type_into(s, ComposerSlot::Conversation, "a");
    });
    ASSERT_TRUE(o.t.run_until([&] { return !o.server.live_texts().empty(); }, 5s));
    EXPECT_EQ(o.server.live_texts()[0], R"({"t":"typing","thread":42})");
    o.server.push_live(R"({"t":"presence","who":{"id":5,"name":"Petr"},"online":true})");
    EXPECT_TRUE(o.t.run_until([&] { return o.s().presence.count(5) == 1; }, 5s));
}

TEST(MainWindowOnline, RefusedSessionForgetsTheTicketAndSignsInAgain) {
    Online o;
    ASSERT_TRUE(o.t.run_until([&] { return o.s().started; }, 5s));
    soubory::sign_in::save("sevo", o.server.base_url(), {o.ticket, "Jana Nováková"});
    ASSERT_TRUE(core_clients::native::load("sevo", o.server.base_url()));
    o.server.revoke(o.ticket);
    o.w->keystrokes("ctrl-r");
    ASSERT_TRUE(o.t.run_until([&] { return o.t.app().window(o.id) == nullptr; }, 5s));
    EXPECT_FALSE(core_clients::native::load("sevo", o.server.base_url()));
    ASSERT_EQ(o.t.app().windows().size(), 1u); // the sign-in window
    test_peer::take_warnings();
}

TEST(MainWindowOnline, QuittingStoresTheWindowPreferences) {
    Online o;
    o.entity().update(o.t.app(), [](Sevo& s, ui::Context<Sevo>&) {
        s.pane = {PaneKind::Space, 7};
        s.compact = true;
        s.calendar_view = 0;
    });
    o.t.app().quit();
    auto stored = read_prefs("Jana Nováková");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->space, 7);
    EXPECT_TRUE(stored->compact);
    EXPECT_EQ(stored->calendar, 1);
    EXPECT_EQ(stored->zoom, 100u);
    EXPECT_GE(stored->w, 400);
}

TEST(MainWindowOnline, ClosingTheWindowEndsBothWorkers) {
    Online o;
    ASSERT_TRUE(o.t.run_until([&] { return o.s().connected && o.server.live_sockets() == 1; }, 5s));
    auto requests = o.s().requests;
    auto replies = o.s().replies;
    auto live = o.s().live_commands;
    o.t.app().close_window(o.id);
    o.t.run_until_parked();
    EXPECT_TRUE(requests->closed());
    EXPECT_TRUE(replies->closed());
    EXPECT_TRUE(live->closed());
    // The realtime worker lets its connection go.
    EXPECT_TRUE(o.t.run_until([&] { return o.server.live_sockets() == 0; }, 5s));
}

} // namespace

// Custom emoji are fetched at the address the views look them up by.
TEST(MainWindowDispatch, EmojiPicturesAreFetchedAtTheirDrawnAddress) {
    Offline o;
    net::Me me = sample_me();
    me.domains[0].emoji = {{"kapr", 90}};
    o.reply(net::Reply::Me{me});
    const auto drawn = o.s().custom_emoji(1).at("kapr");
    bool asked = false;
    for (const auto& r : o.drain())
        if (const auto* p = r.as<R::FetchPicture>())
            asked = asked || p->url == drawn;
    EXPECT_TRUE(asked) << drawn;
}
