// The conversation pane in a headless window without workers: the read line
// and the local time as tables, the log's days, "nové" line, groups and
// tints, the pinned strip, the banners, the jump to the newest message, the
// send and attach buttons; the header's texts and buttons, the settings
// panel's actions and their requests, and the person card.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"
#include "test_peer/support.hpp"

#include "sevo_app/ui/chat/pane.hpp"
#include "sevo_app/ui/details/details.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"

#include <cstdlib>
#include <ctime>

namespace chat_pane_tests {

namespace net = sevo_app::net;
namespace when = sevo_app::when;
using namespace sevo_app::ui;
using main_window_harness::is;
using main_window_harness::Offline;
using R = net::Request;

// 2025-03-06 10:00 UTC: "now" for the date words.
constexpr std::int64_t kNow = 1741255200;
// This lies 36000 seconds before kNow, so a time between the two falls on the current day and one
// below kToday on an earlier day. Tests derive yesterday from it by taking off 86400.
constexpr std::int64_t kToday = 1741219200; // its midnight
// Some element ids below spell these numbers out as text: "m-7-2" is person 2 in kChannel, and
// "save-name-9" belongs to kGroup. If a value changes here, those strings have to change with it.
constexpr std::int64_t kChannel = 7, kGroup = 9, kGeneral = 11, kThread = 50;

std::int64_t fixed_now() {
    return kNow;
}

// UTC and a fixed clock for one test.
struct Utc : main_window_harness::ZoneAndClock {
    Utc() : ZoneAndClock("UTC", &fixed_now) {}
};

// The id picks the name, so tests can expect a text from a number: 2 is Petr, 3 Olga, 4 Jana (the
// signed-in user), 5 Karel, 6 Marie. Ids wrap after 7, so 8 gives Eva again, and a negative id
// would index before the table.
net::Who who(std::int64_t id) {
    static const char* names[] = {"Eva", "Jan", "Petr", "Olga", "Jana", "Karel", "Marie", "Věra"};
    return {id, names[id % 8]};
}

// The message is put in kThread whatever conversation it ends up in. Tests that need another
// thread change the conversation's id and leave the messages as they are.
net::Msg msg(std::int64_t id, std::int64_t author, std::int64_t at, std::string body = "ahoj") {
    net::Msg m;
    m.id = id;
    m.author = who(author);
    m.at = at;
    m.body = std::move(body);
    m.thread = kThread;
    return m;
}

net::Me account() {
    net::Me me;
    // The signed-in user is person 4. This id decides whom the read line leaves out, who gets no
    // chip in the header and whose card has no chat tile.
    me.id = 4;
    net::Domain d;
    d.id = 1;
    d.name = "Firma";
    d.internal = true;
    net::Space channel;
    channel.id = kChannel;
    channel.name = "Vývoj";
    channel.kind = "channel";
    channel.members = 4;
    net::Space group;
    group.id = kGroup;
    group.name = "Oběd";
    group.kind = "direct";
    group.members = 3;
    group.named = true;
    // The general channel starts as a copy of the ordinary one, so it has the same kind and member
    // count. Any difference in the settings panel between the two therefore comes from the flag
    // set below, not from the kind.
    net::Space general = channel;
    general.id = kGeneral;
    general.name = "Obecné";
    general.general = true;
    d.spaces = {channel, group, general};
    me.domains = {d};
    return me;
}

// The space name stays "Vývoj" even when another space id is passed. A label that reads "Oběd" for
// kGroup must therefore come from the account's record, not from the conversation. The people
// include the user (4), so tests can check that the user is left out.
net::Conversation thread_of(std::vector<net::Msg> messages, std::int64_t space = kChannel) {
    net::Conversation c;
    c.id = kThread;
    c.title = "Vydání 2.4";
    c.space = space;
    c.space_name = "Vývoj";
    c.domain = 1;
    c.domain_name = "Firma";
    c.people = {who(4), who(2), who(3)};
    c.messages = std::move(messages);
    return c;
}

// An element's fill as the last frame drew it (transparent when none).
gui::Hsla fill(const std::optional<gui::Inspected>& e) {
    // A missing element and one without a background give the same transparent colour. A
    // comparison with a tint then fails instead of crashing, but an EXPECT_NE would pass for a
    // missing element, so it needs a second check that the element is there. For the chip "m-7-5"
    // the click that follows does that.
    if (!e || !e->style.background)
        return gui::transparent_black();
    return e->style.background->color;
}

// A window over the main entity that draws the chat pane alone.
struct PaneHost {
    gui::Entity<Sevo> main;
    // The host owns no state of its own. It borrows the main entity through update, which gives
    // the pane the Context<Sevo> it needs, and wraps the result in a column that fills the window
    // so that the pane has a size to lay out in.
    gui::AnyElement render(gui::Window& w, gui::Context<PaneHost>& cx) {
        gui::AnyElement pane = main.update(cx.app, [&](Sevo& s, gui::Context<Sevo>& scx) {
            return chat::render_chat_pane(s, w, scx);
        });
        return gui::AnyElement(gui::div().flex_col().size_full().child(std::move(pane)));
    }
};

// Member order matters here. The zone is built before the constructor's body runs, so the clock is
// already fixed when the account arrives, and the host window goes away before the zone and before
// the test app in the base.
struct Pane : Offline {
    Utc zone;
    std::optional<gui::TestWindow> host;
    explicit Pane(gui::Size size = {1200, 800}) {
        reply(net::Reply::Me{account()});
        // The local offset is set by hand to zero to agree with the UTC zone, and the pane starts
        // on the inbox, the state from which the tests begin.
        edit([](Sevo& s, auto&) {
            s.local.utc_offset = when::Offset::of(0);
            s.nav.pane = {PaneKind::Inbox, 0};
        });
        // Requests caused by signing in are thrown away here, so the first call of asked in a test
        // does not see them.
        drain();
        host.emplace(t.open_window<PaneHost>(
            size, [main = entity](gui::Window&, gui::Context<PaneHost>&) { return PaneHost{main}; }));
        redraw();
    }
    // The conversation goes straight into the navigation state, with no request or reply. The
    // drain comes after the redraw because drawing may itself ask for things, and a test that
    // clicks next should find just what its click asked for.
    void open(net::Conversation c) {
        edit([&](Sevo& s, auto&) { s.nav.thread = std::move(c); });
        redraw();
        drain();
    }
    // Pending work runs first so that the frame shows the result of the last edit, and again after
    // the draw to settle whatever the frame queued. An edit alone does not redraw, so found and
    // painted need this call in between.
    void redraw() {
        t.run_until_parked();
        host->draw();
        t.run_until_parked();
    }
    bool found(std::string_view id) { return host->find(id).has_value(); }
    bool painted(std::string_view text) { return view_sheet::painted_text(*host, text) != nullptr; }
    // The hit is taken before the redraw and returned after it, so a caller can check both that
    // the element was there and, with found or painted, what the click changed. A miss still
    // redraws.
    bool click(std::string_view id) {
        const bool hit = host->click(id);
        redraw();
        return hit;
    }
    // This empties the whole queue and keeps one kind, so requests of other kinds are lost. To
    // check two kinds from one click, call drain once and search its result, as PinsChipAndGear
    // does.
    template <class K> std::vector<K> asked() {
        std::vector<K> out;
        for (auto& r : drain())
            if (auto* k = r.as<K>())
                out.push_back(*k);
        return out;
    }
};

// ---- the read line and the local time ----

TEST(ChatPane, ReadLineNamesWhoReadOrNotWithoutTheUser) {
    Pane p;
    struct Case {
        std::vector<std::int64_t> read, unread;
        std::optional<std::string> line;
    };
    // The shorter list is the one named. With 2 readers and 3 others the readers are listed; with
    // 3 readers and 1 other the line names the one who has not read. No readers adds "zatím", and
    // nobody left unread gives "všichni". Person 4 is taken out first, so {2, 4} against {4}
    // counts as one reader and none unread, while {4} against {4} leaves nothing to say and no
    // line. The verb follows the number of names.
    const Case cases[] = {
        {{2, 3}, {5, 6, 7}, "přečetli Petr, Olga"},
        {{2, 3, 5}, {6}, "nepřečetl Marie"},
        {{}, {6}, "zatím nepřečetl Marie"},
        {{}, {5, 6}, "zatím nepřečetli Karel, Marie"},
        {{2, 3}, {}, "přečetli všichni"},
        {{2, 4}, {4}, "přečetli všichni"}, // the user counts in neither list
        {{4}, {4}, std::nullopt},
        {{2}, {3}, "nepřečetl Olga"}, // equal lengths name those who have not
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        net::Conversation conv = thread_of({msg(1, 2, kNow)});
        conv.read_by.clear();
        conv.unread_by.clear();
        for (auto id : c.read)
            conv.read_by.push_back(who(id));
        for (auto id : c.unread)
            conv.unread_by.push_back(who(id));
        EXPECT_EQ(chat::read_line(p.s(), conv), c.line) << c.read.size() << "/" << c.unread.size();
        // The lists alone decide, whatever the log holds.
        conv.messages.front().deleted = true;
        EXPECT_EQ(chat::read_line(p.s(), conv), c.line);
        conv.messages.clear();
        EXPECT_EQ(chat::read_line(p.s(), conv), c.line);
    }
}

TEST(PersonCard, LocalTimeAndItsDifference) {
    struct Case {
        std::int64_t now, offset, own;
        const char* time;
        const char* note;
    };
    const std::int64_t late = kToday + 23 * 3600 + 30 * 60; // 23:30 UTC
    // Offsets are minutes from UTC and the note shows offset minus own. 180 - 60 = 120 is a whole
    // number of hours, so it reads +2 h; -30 - 60 = -90 and 390 - 60 = 330 are not, so they stay
    // in minutes. An equal offset gives no difference at all. The last row starts at 0:05 UTC, and
    // going back 600 minutes has to wrap to 14:05, not to a negative time.
    const Case cases[] = {
        {late, 60, 60, "0:30", "Místní čas"},
        {late, 180, 60, "2:30", "Místní čas, +2 h"},
        {late, -30, 60, "23:00", "Místní čas, -90 min"},
        {late, 390, 60, "6:00", "Místní čas, +330 min"},
        {kToday + 300, -600, 0, "14:05", "Místní čas, -10 h"}, // before midnight the day before
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(details::person_local_time(c.now, c.offset), c.time) << c.offset;
        EXPECT_EQ(details::local_time_note(c.offset, c.own), c.note) << c.offset;
    }
}

// ---- the log ----

TEST(PaneLog, DaysUnreadLineAndGroups) {
    Pane p;
    const std::int64_t y = kToday - 86400 + 9 * 3600; // 9:00 yesterday
    net::Conversation c = thread_of({msg(1, 2, y), msg(2, 2, y + 299), msg(3, 2, y + 599),
                                     msg(4, 2, kToday + 3600), msg(5, 2, kToday + 3660),
                                     msg(6, 3, kToday + 3700)});
    c.messages[5].announced = true;
    // This is a message id. Message 5 stands at position 4 in the list, which is why the row
    // "author-4" has a head below.
    c.first_unread = 5;
    // open takes the conversation by value, so the test keeps its own copy, can change it and open
    // it again further down.
    p.open(c);
    // The start of the conversation shows its bare date; a later day comes between rules.
    EXPECT_TRUE(p.painted("včera"));
    EXPECT_TRUE(p.painted("dnes"));
    EXPECT_TRUE(p.painted("nové"));
    EXPECT_TRUE(p.painted("důležité"));
    struct Row {
        std::size_t n;
        bool head;
    };
    // 299 s groups, 300 s after that does not; the unread line starts a group.
    for (const Row r : {Row{0, true}, Row{1, false}, Row{2, true}, Row{3, true}, Row{4, true},
                        Row{5, true}})
        EXPECT_EQ(p.found("author-" + std::to_string(r.n)), r.head) << r.n;
    // Compared with itself the message has the same author and no time between, so nothing starts
    // a group.
    EXPECT_FALSE(chat::starts_group(&c.messages[4], c.messages[4], false));
    net::Msg announced = c.messages[4];
    announced.announced = true;
    // The copy is 60 s after message 4 and by the same author, so the announced flag alone must
    // start the group. Message 6 in the log could not show this, as its author differs too.
    EXPECT_TRUE(chat::starts_group(&c.messages[3], announced, false));

    // With older messages the page's first date stands between two rules.
    c.more = true;
    p.open(c);
    EXPECT_TRUE(p.found("older"));
    ASSERT_TRUE(p.click("older"));
    const auto older = p.asked<R::LoadOlderMessages>();
    ASSERT_EQ(older.size(), 1u);
    EXPECT_EQ(older[0].thread, kThread);
    // The page is asked for by the id of the oldest message already loaded, here 1.
    EXPECT_EQ(older[0].before, 1);
}

TEST(PaneLog, TintsAndTheActionsBar) {
    Pane p;
    net::Conversation c = thread_of({msg(1, 2, kNow - 600), msg(2, 3, kNow - 300),
                                     msg(3, 2, kNow - 100)});
    c.messages[0].mentions_me = true;
    // Both live messages mention the user, so the second row can show which tint wins when a
    // mention and the scroll mark meet.
    c.messages[1].mentions_me = true;
    c.messages[2].deleted = true;
    // The mark is set before open because open already draws. It holds a message id, so 2 marks
    // the row "msg-1": the "msg-" ids count rows from 0, while "rp-" and "log-msg-" carry message
    // ids.
    p.edit([](Sevo& s, auto&) { s.nav.scroll_mark = 2; });
    p.open(c);
    const auto mention = p.host->find("msg-0"), marked = p.host->find("msg-1");
    ASSERT_TRUE(mention && marked);
    EXPECT_EQ(fill(mention), style::c(0xFDF6E6));
    // The scroll mark wins over the mention, with the accent border.
    EXPECT_EQ(fill(marked), style::c(0xEDF2E1));
    EXPECT_EQ(marked->style.border_color, style::c(0x5F7434));

    // The bar comes with the pointer; a deleted message has none.
    auto hover = [&](const char* id) {
        const gui::Bounds b = p.host->bounds(id);
        // The point is worked out from the last drawn frame: 40 from the row's left edge and
        // halfway down. The row must therefore have been drawn before it can be hovered.
        p.host->mouse_move({b.origin.x + 40, b.origin.y + b.size.height / 2});
        p.redraw();
        p.redraw();
    };
    hover("msg-0");
    EXPECT_TRUE(p.found("rp-1"));
    EXPECT_FALSE(p.found("rp-2"));
    hover("msg-2");
    // The deleted message still has its row, so the absence of "rp-3" below is not for want of a
    // row.
    EXPECT_TRUE(p.found("log-msg-3"));
    EXPECT_FALSE(p.found("rp-3"));
}

// In the main window itself: the dispatcher names the marked message's row.
TEST(PaneLog, LongThreadOpensAtItsMarkedMessage) {
    Offline o;
    Utc zone;
    o.reply(net::Reply::Me{account()});
    std::vector<net::Msg> many;
    // The times run in steps of 300 s from kNow - 89700 up to exactly kNow, and neighbours have
    // different authors. That makes a log far taller than the window, with message 40 a long way
    // from the newest.
    for (std::int64_t i = 1; i <= 300; ++i)
        many.push_back(msg(i, 2 + i % 3, kNow - 90000 + i * 300, "zpráva " + std::to_string(i)));
    net::Conversation c = thread_of(many);
    c.more = true;
    // The mark has to be in place before the thread's reply arrives. The reply is what opens the
    // conversation, and the log then takes its first position from the mark.
    o.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Inbox, 0};
        s.nav.scroll_mark = 40;
    });
    o.reply(net::Reply::Thread{c});
    // The bounds are read after several frames, so that the log's position has settled around the
    // marked row.
    for (int i = 0; i < 3; ++i)
        o.draw();
    // Only the rows around the mark are built, and the marked one shows.
    ASSERT_TRUE(o.w->find("log-msg-40"));
    EXPECT_FALSE(o.w->find("log-msg-300"));
    const gui::Bounds log = o.w->bounds("log"), row = o.w->bounds("log-msg-40");
    EXPECT_GE(row.origin.y, log.origin.y);
    EXPECT_LE(row.origin.y + row.size.height, log.origin.y + log.size.height);
}

TEST(PaneLog, EmptyThreadShowsItsUnsentMessages) {
    Pane p;
    p.edit([](Sevo& s, auto&) {
        Unsent u;
        u.local = 1;
        u.thread = kThread;
        u.text = "čekám";
        s.composing.unsent.push_back(u);
        // The second unsent message is a copy that differs in id, thread and text, so its thread
        // is what must keep it out of the open conversation.
        Unsent other = u;
        other.local = 2;
        other.thread = kThread + 1;
        other.text = "jinam";
        s.composing.unsent.push_back(other);
    });
    p.open(thread_of({}));
    EXPECT_TRUE(p.painted("Zatím žádné zprávy"));
    EXPECT_TRUE(p.painted("čekám"));
    EXPECT_FALSE(p.painted("jinam"));
}

// ---- the pane ----

TEST(ChatPane, PinnedStripListsLivePinsAndItsClickPins) {
    Pane p;
    net::Conversation c = thread_of({msg(1, 2, kNow - 60, "Schůzka v pátek\r\nv 9:00"),
                                     msg(2, 3, kNow - 30, "smazáno")});
    c.messages[0].more().pinned_by = who(2);
    c.messages[1].more().pinned_by = who(3);
    // A deleted message keeps its pinned_by, so the strip has to look at both fields. Going by the
    // pin alone would list message 2 as well.
    c.messages[1].deleted = true;
    p.open(c);
    EXPECT_TRUE(p.found("pinned-1"));
    EXPECT_FALSE(p.found("pinned-2"));
    EXPECT_TRUE(p.painted("Petr: Schůzka v pátek"));
    ASSERT_TRUE(p.click("pinned-1"));
    const auto pins = p.asked<R::PinMessage>();
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].message, 1);

    // A conversation whose only pin is deleted has no strip.
    c.messages[0].more().pinned_by.reset();
    p.open(c);
    EXPECT_FALSE(p.found("pinned-strip"));
}

TEST(ChatPane, NoticeEditAndQuoteBanners) {
    Pane p;
    p.open(thread_of({msg(1, 2, kNow - 60)}));
    EXPECT_FALSE(p.found("said"));
    EXPECT_FALSE(p.found("edit-banner"));
    EXPECT_FALSE(p.found("quote-banner"));
    p.edit([](Sevo& s, auto&) {
        // The text mixes both kinds of line end and finishes with one. The two lines are looked
        // for separately below.
        s.loaded.notice.show("Odkaz je ve schránce\r\ndruhý řádek\n");
        s.nav.editing_slot = ComposerSlot::Conversation;
        s.nav.editing_message = 1;
        // The edit and the quote both point at message 1, so its row "msg-0" takes the target's
        // tint while both banners show.
        s.composing.quote = std::pair{std::int64_t(1), std::string("Ahoj všem")};
    });
    p.redraw();
    EXPECT_TRUE(p.painted("Odkaz je ve schránce"));
    EXPECT_TRUE(p.painted("druhý řádek"));
    EXPECT_TRUE(p.painted("upravujete zprávu"));
    EXPECT_TRUE(p.painted("odpovídáte na:"));
    EXPECT_TRUE(p.painted("Ahoj všem"));
    // The composer's target is tinted in the log.
    EXPECT_EQ(fill(p.host->find("msg-0")), style::c(0xEDF2E1));
    // The notice is its lines alone, with nothing to click; it goes with its text.
    ASSERT_TRUE(p.found("said"));
    EXPECT_FALSE(p.found("notice-close"));
    p.edit([](Sevo& s, auto&) { s.loaded.notice.clear(); });
    p.redraw();
    EXPECT_FALSE(p.found("said"));
    EXPECT_FALSE(p.painted("Odkaz je ve schránce"));
}

TEST(ChatPane, JumpToNewestShowsWhileScrolledUpAndNoListIsOpen) {
    // The lower window and forty messages make the log overflow; without that there would be
    // nothing to scroll and no button to test.
    Pane p({1200, 600});
    std::vector<net::Msg> many;
    for (std::int64_t i = 1; i <= 40; ++i)
        many.push_back(msg(i, 2 + i % 2, kNow - 4000 + i * 60));
    p.open(thread_of(many));
    p.redraw();
    EXPECT_FALSE(p.found("to-newest"));
    // Offset 0 is the top of the log and scrolling down makes it negative. This puts the view at
    // the oldest message, as far from the newest as it can be.
    p.edit([](Sevo& s, auto&) { s.nav.thread_list.set_offset({0, 0}); });
    p.redraw();
    EXPECT_TRUE(p.found("to-newest"));
    p.edit([](Sevo& s, auto&) {
        Completion list;
        // One blank entry is enough: the button yields to an open list, whatever the list holds.
        list.entries.push_back({});
        s.composing.completion = list;
    });
    p.redraw();
    EXPECT_FALSE(p.found("to-newest"));
    p.edit([](Sevo& s, auto&) { s.composing.completion.reset(); });
    p.redraw();
    ASSERT_TRUE(p.click("to-newest"));
    p.redraw();
    const auto& scroll = p.s().nav.thread_list;
    // The offset is negative and the maximum positive, so at the bottom the two add up to zero.
    // The check allows one unit for rounding.
    EXPECT_NEAR(-scroll.offset().y, scroll.max_offset().y, 1);
    EXPECT_FALSE(p.found("to-newest"));
}

TEST(ChatPane, SendButtonWakesWithTextAndSendsTheReplyWithItsQuote) {
    Pane p;
    p.open(thread_of({msg(1, 2, kNow - 60)}));
    ASSERT_TRUE(p.found("thread-send"));
    EXPECT_EQ(fill(p.host->find("thread-send")), style::c(0xFDFDFC));
    // The result of the click is left unchecked on purpose. With an empty composer what matters is
    // that no request goes out, whether or not the button counts as hit.
    p.click("thread-send");
    EXPECT_TRUE(p.asked<R::SendMessage>().empty());

    p.edit([](Sevo& s, auto&) {
        main_window_harness::type_into(s, ComposerSlot::Conversation, "*díky*");
    });
    p.edit([](Sevo& s, auto&) { s.composing.quote = std::pair{std::int64_t(1), std::string("ahoj")}; });
    p.redraw();
    EXPECT_EQ(fill(p.host->find("thread-send")), style::c(0xEDF2E1));
    ASSERT_TRUE(p.click("thread-send"));
    const auto sent = p.asked<R::SendMessage>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].thread, kThread);
    EXPECT_EQ(sent[0].body, "*díky*");
    // The first half of the quote's pair is the message id and becomes reply_to. The second half
    // is the text shown in the banner and is not added to the body. Sending then clears both the
    // quote and the composer.
    EXPECT_EQ(sent[0].reply_to, 1);
    EXPECT_FALSE(p.s().composing.quote);
    EXPECT_TRUE(p.s().composer_empty(ComposerSlot::Conversation, p.t.app()));
}

TEST(ChatPane, AttachTakesTheTextOnlyOnceFilesAreChosen) {
    Pane p;
    p.open(thread_of({msg(1, 2, kNow - 60)}));
    p.edit([](Sevo& s, auto&) {
        main_window_harness::type_into(s, ComposerSlot::Conversation, "posílám");
    });
    // An empty optional is how the file dialog reports that the user cancelled. The text must then
    // stay in the composer, since no file took it along.
    p.t.platform().answer_paths = [](const gui::PathPromptOptions&) {
        return std::optional<std::vector<std::filesystem::path>>();
    };
    ASSERT_TRUE(p.click("thread-attach"));
    EXPECT_TRUE(p.asked<R::AttachFile>().empty());
    EXPECT_EQ(p.s().composer_markup(ComposerSlot::Conversation, p.t.app()), "posílám");

    p.t.platform().answer_paths = [](const gui::PathPromptOptions&) {
        return std::optional(std::vector<std::filesystem::path>{"/tmp/a.pdf", "/tmp/b.png"});
    };
    ASSERT_TRUE(p.click("thread-attach"));
    const auto files = p.asked<R::AttachFile>();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, "/tmp/a.pdf");
    // The text travels with the first file and later files go with an empty one, so two files do
    // not post it twice.
    EXPECT_EQ(files[0].text, "posílám");
    EXPECT_EQ(files[1].text, "");
    EXPECT_EQ(files[1].thread, kThread);
    EXPECT_TRUE(p.s().composer_empty(ComposerSlot::Conversation, p.t.app()));

    // Files chosen after the user went to another thread still go where they
    // were asked for, and that other thread's text stays in its composer.
    net::Conversation other = thread_of({msg(1, 2, kNow - 60)});
    // The conversation's id alone makes this another thread; the message inside keeps kThread.
    other.id = kThread + 1;
    p.open(std::move(other));
    p.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        main_window_harness::type_into(s, ComposerSlot::Conversation, "jiné vlákno");
        // Calling this directly stands for a dialog answered late: the thread it names is no
        // longer the one open. The composer's text belongs to the open thread, so the file must go
        // to kThread with an empty text.
        sevo_app::ui::chat::attach_to_thread(s, kThread, {"/tmp/c.pdf"}, cx.app);
    });
    const auto late = p.asked<R::AttachFile>();
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].thread, kThread);
    EXPECT_EQ(late[0].text, "");
    EXPECT_EQ(p.s().composer_markup(ComposerSlot::Conversation, p.t.app()), "jiné vlákno");
}

TEST(ChatPane, BlankStripWithoutAThread) {
    struct Case {
        PaneKind kind;
        bool rows;
        bool caption;
    };
    for (const Case c : {Case{PaneKind::Inbox, true, true}, Case{PaneKind::Inbox, false, false},
                         Case{PaneKind::Saved, true, true}, Case{PaneKind::Activity, true, false}}) {
        // A fresh pane for each case keeps rows loaded by one case from showing up in the next.
        Pane p;
        p.edit([&](Sevo& s, auto&) {
            s.nav.pane = {c.kind, 0};
            if (c.rows) {
                s.loaded.inbox = {main_window_harness::row(1, kChannel)};
                // The same rows fill the inbox and the saved list, so one flag serves both kinds
                // of pane.
                s.loaded.saved_rows = s.loaded.inbox;
            }
        });
        p.redraw();
        EXPECT_EQ(p.painted("Nic nevybráno"), c.caption) << int(c.kind) << c.rows;
        EXPECT_FALSE(p.found("space-header"));
    }
}

// ---- the header ----

TEST(SpaceHeader, TextsBackButtonAndJoin) {
    Pane p;
    net::Conversation c = thread_of({msg(1, 2, kNow - 60)});
    p.open(c);
    EXPECT_EQ(p.host->text("space-title"), "Vydání 2.4");
    EXPECT_EQ(p.host->text("space-name"), "# Vývoj");
    EXPECT_EQ(p.host->text("space-domain"), "Firma");
    EXPECT_FALSE(p.found("back-to-list"));
    EXPECT_FALSE(p.found("join-call"));
    EXPECT_TRUE(p.found("join-group"));
    // The user has no chip; the others do.
    EXPECT_FALSE(p.found("who-4"));
    EXPECT_TRUE(p.found("who-2"));
    EXPECT_TRUE(p.found("who-3"));

    struct Label {
        std::int64_t space;
        const char* label;
    };
    // The conversation's own space name is "Archiv" in each case, so the label shows its source.
    // The group and the channel are in the account's record and use the name there, with "# " for
    // the channel only. Space 99 is not in the record, so the label falls back to the
    // conversation's name and marks it as a channel.
    for (const Label l : {Label{kGroup, "Oběd"}, Label{kChannel, "# Vývoj"}, Label{99, "# Archiv"}}) {
        net::Conversation other = c;
        other.space = l.space;
        other.space_name = "Archiv";
        EXPECT_EQ(details::space_label(p.s(), other), l.label);
    }

    c.call = net::Call{77, "audio", "https://example.com/hovor/77"};
    p.open(c);
    ASSERT_TRUE(p.click("join-call"));
    const auto& pre = p.s().calling.prejoin;
    ASSERT_TRUE(pre);
    EXPECT_EQ(pre->link, "https://example.com/hovor/77");
    EXPECT_FALSE(pre->video);
    EXPECT_EQ(pre->call, 77);
    EXPECT_FALSE(pre->has_place);

    // In that call the button goes; another call in the conversation brings it back.
    p.edit([](Sevo& s, auto&) {
        s.calling.prejoin.reset();
        // The active call itself is blank, so the link set beside it is what ties it to the
        // conversation's call. Call 78 has another link, and that is why its join button shows
        // while this call is still on.
        s.calling.call = incall::ActiveCall{};
        s.calling.call_link = "https://example.com/hovor/77";
    });
    p.redraw();
    EXPECT_TRUE(p.found("join-group"));
    EXPECT_FALSE(p.found("join-call"));
    c.call = net::Call{78, "video", "https://example.com/hovor/78"};
    p.open(c);
    EXPECT_TRUE(p.found("join-call"));
    p.edit([](Sevo& s, auto&) {
        s.calling.call.reset();
        s.calling.call_link.reset();
    });

    // Beside a space page (or on a narrow window) the way back shows and closes the thread.
    p.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Space, kChannel}; });
    p.redraw();
    ASSERT_TRUE(p.click("back-to-list"));
    EXPECT_FALSE(p.s().nav.thread);
}

// An address from a message or a meeting: the own server's call links open
// the pre-join screen, for the open conversation's call when it names the
// same room; everything else goes to the checked opener.
TEST(CallLinks, OwnServerLinksOpenThePrejoinScreen) {
    struct Case {
        const char* calls; // the signed-in user's calls address; null: unknown
        // In the first case the query after the room does not stop it from matching the
        // conversation's call, so the id 77 and its audio kind are taken over. Room 78 is not that
        // call, so there is no id and video is on. A path outside the calls address, or no known
        // calls address, sends the link to the browser.
        const char* link;
        bool prejoin, video;
        std::optional<std::int64_t> call;
    } cases[] = {
        {"https://example.com/hovor/", "https://example.com/hovor/77?heslo=1", true, false, 77},
        {"https://example.com/hovor/", "https://example.com/hovor/78", true, true, std::nullopt},
        {"https://example.com/hovor/", "https://example.com/jinde/77", false, false, std::nullopt},
        {nullptr, "https://example.com/hovor/77", false, false, std::nullopt},
    };
    for (const Case& k : cases) {
        // The recorder comes before the pane so that it is already in place when a link is opened,
        // and it outlives the pane. Links are then collected instead of opened.
        const test_peer::RecordingBrowser browser;
        Pane p;
        net::Conversation c = thread_of({msg(1, 2, kNow - 60)});
        c.call = net::Call{77, "audio", "https://example.com/hovor/77"};
        p.open(c);
        p.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            s.loaded.me->hovory = k.calls ? std::optional<std::string>(k.calls) : std::nullopt;
            incall::open_call_link(s, k.link, cx);
        });
        const auto& pre = p.s().calling.prejoin;
        ASSERT_EQ(bool(pre), k.prejoin) << k.link;
        if (pre) {
            // The link is kept whole, with its query, although the query was ignored when matching
            // the room.
            EXPECT_EQ(pre->link, k.link);
            EXPECT_EQ(pre->video, k.video) << k.link;
            EXPECT_EQ(pre->call, k.call) << k.link;
            EXPECT_TRUE(browser.opened().empty());
        } else {
            EXPECT_EQ(browser.opened(1), std::vector<std::string>{k.link});
        }
    }
}

TEST(SpaceHeader, PinsChipAndGear) {
    Pane p;
    p.open(thread_of({msg(1, 2, kNow - 60)}));
    ASSERT_TRUE(p.click("space-pins"));
    // One click makes two kinds of request, so the queue is drained once and searched twice.
    auto asked = p.drain();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const auto& r) {
        // The lambda's parameter type is deduced, which makes as a dependent name, so the template
        // keyword is needed for this to parse.
        return r.template as<R::LoadPinned>() && r.template as<R::LoadPinned>()->space == kChannel;
    }));
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(),
                            [](const auto& r) { return is<R::LoadSpaceThreads>(r); }));
    // The full name is needed because the test struct Pane in this namespace hides the
    // application's type of the same name.
    EXPECT_EQ(p.s().nav.pane, (sevo_app::ui::Pane{PaneKind::Space, kChannel}));
    EXPECT_EQ(p.s().space_page.side, (std::pair{kChannel, std::uint8_t(1)}));

    p.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Inbox, 0}; });
    p.redraw();
    ASSERT_TRUE(p.click("who-2"));
    ASSERT_TRUE(p.s().nav.overlay);
    EXPECT_EQ(p.s().nav.overlay->kind, OverlayKind::Person);
    EXPECT_EQ(std::get<PersonSubject>(p.s().nav.overlay->of).person, 2);
    EXPECT_EQ(p.asked<R::LoadPersonCard>().size(), 1u);

    // The person card is still open at this point, so the click has to replace one overlay with
    // the other. A further click on the same button below closes the panel.
    ASSERT_TRUE(p.click("space-settings"));
    ASSERT_TRUE(p.s().nav.overlay);
    EXPECT_EQ(p.s().nav.overlay->kind, OverlayKind::Space);
    asked = p.drain();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const auto& r) {
        return r.template as<R::LoadPeople>() && r.template as<R::LoadPeople>()->domain == 1;
    }));
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const auto& r) {
        return r.template as<R::LoadHooks>() && r.template as<R::LoadHooks>()->space == kChannel;
    }));
    EXPECT_TRUE(p.found("space-panel"));
    ASSERT_TRUE(p.click("space-settings"));
    EXPECT_FALSE(p.s().nav.overlay);
    EXPECT_FALSE(p.found("space-panel"));
}

// ---- the settings panel ----

struct Panel : Pane {
    explicit Panel(std::int64_t space = kChannel) {
        // The base constructor has already signed in and opened the window, so the conversation
        // can be opened at once. Its people are 4, 2 and 3, which makes person 2 below a member
        // and person 5 a candidate.
        net::Conversation c = thread_of({msg(1, 2, kNow - 60)}, space);
        open(c);
        edit([&](Sevo& s, auto&) {
            net::Person bot{6, "Robot", "", "", "", true};
            s.loaded.people[1] = {net::Person{2, "Petr"}, net::Person{5, "Karel"}, bot};
            // Hooks are loaded for kChannel alone, so a panel over another space has none to list.
            s.loaded.hooks[kChannel] = {net::Hook{"Build", "t0k3n"}};
        });
        redraw();
        // An ASSERT returns from the function it is in and cannot be used in a constructor, so a
        // failed click is recorded and the test goes on.
        EXPECT_TRUE(click("space-settings"));
        // Opening the panel asks for people and hooks. Dropping those here leaves the tests with
        // just the requests of their own clicks.
        drain();
    }
};

TEST(SpacePanel, ChipsHooksAndTheirRequests) {
    Panel p;
    EXPECT_TRUE(p.painted("Kdo je v kanálu"));
    EXPECT_FALSE(p.painted("Skupina"));
    // A bot never gets a chip; a member's chip is marked.
    EXPECT_FALSE(p.found("m-7-6"));
    EXPECT_EQ(fill(p.host->find("m-7-2")), style::c(0xEDF2E1));
    EXPECT_NE(fill(p.host->find("m-7-5")), style::c(0xEDF2E1));
    // The same kind of chip works both ways: clicking a member asks for removal, clicking someone
    // else asks for adding. The remove flags below tell the two requests apart.
    ASSERT_TRUE(p.click("m-7-2"));
    ASSERT_TRUE(p.click("m-7-5"));
    const auto members = p.asked<R::SetSpaceMember>();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].person, 2);
    EXPECT_TRUE(members[0].remove);
    EXPECT_EQ(members[1].person, 5);
    EXPECT_FALSE(members[1].remove);

    // The whole address goes to the clipboard as plain text.
    ASSERT_TRUE(p.click("h-t0k3n"));
    ASSERT_TRUE(p.t.platform().clipboard);
    EXPECT_EQ(p.t.platform().clipboard->text, "http://127.0.0.1:9/hook/t0k3n");
    EXPECT_TRUE(p.t.platform().clipboard->html.empty());

    // "Přidat adresu" waits for a name that is more than spaces.
    p.edit([](Sevo& s, auto&) { s.set_field(FieldId::HookName, "  \u00a0", s.app()); });
    p.redraw();
    // The name consists of ordinary spaces and a no-break space, so trimming must know more than
    // the ASCII blank. As with the send button, only the missing request counts, not whether the
    // click hit.
    p.click("add-hook");
    EXPECT_TRUE(p.asked<R::AddHook>().empty());
    p.edit([](Sevo& s, auto&) { s.set_field(FieldId::HookName, "  CI noční  ", s.app()); });
    p.redraw();
    ASSERT_TRUE(p.click("add-hook"));
    const auto hooks = p.asked<R::AddHook>();
    ASSERT_EQ(hooks.size(), 1u);
    // The outer spaces are cut and the one inside the name is kept.
    EXPECT_EQ(hooks[0].name, "CI noční");
    EXPECT_EQ(p.s().field_text(FieldId::HookName, p.t.app()), "");

    ASSERT_TRUE(p.click("archive"));
    const auto archived = p.asked<R::ArchiveSpace>();
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_TRUE(archived[0].archived);
    EXPECT_FALSE(p.s().nav.overlay);
    EXPECT_EQ(p.s().nav.pane.kind, PaneKind::Inbox);
}

TEST(SpacePanel, GroupNameAndLeaving) {
    Panel p(kGroup);
    EXPECT_TRUE(p.painted("Skupina"));
    EXPECT_TRUE(p.painted("Kdo je v konverzaci"));
    EXPECT_TRUE(p.painted("Přejmenovat"));
    EXPECT_TRUE(p.painted("teď: Oběd"));
    // The field opens with the current name in it, so renaming starts from the old text.
    EXPECT_EQ(p.s().field_text(FieldId::SpaceName, p.t.app()), "Oběd");
    p.edit([](Sevo& s, auto&) { s.set_field(FieldId::SpaceName, "  Obědová parta ", s.app()); });
    p.redraw();
    ASSERT_TRUE(p.click("save-name-9"));
    auto names = p.asked<R::RenameSpace>();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].space, kGroup);
    EXPECT_EQ(names[0].name, "Obědová parta");
    ASSERT_TRUE(p.click("clear-name-9"));
    names = p.asked<R::RenameSpace>();
    ASSERT_EQ(names.size(), 1u);
    // Clearing goes out as the same request with an empty name, and the field is emptied along
    // with it.
    EXPECT_EQ(names[0].name, "");
    EXPECT_EQ(p.s().field_text(FieldId::SpaceName, p.t.app()), "");

    // The picture asks for a file to frame; a cancelled choice changes nothing.
    int asked_for_file = 0;
    p.t.platform().answer_paths = [&](const gui::PathPromptOptions&) {
        ++asked_for_file;
        return std::optional<std::vector<std::filesystem::path>>();
    };
    ASSERT_TRUE(p.click("space-picture-9"));
    EXPECT_EQ(asked_for_file, 1);

    ASSERT_TRUE(p.click("leave"));
    const auto left = p.asked<R::SetSpaceMember>();
    ASSERT_EQ(left.size(), 1u);
    // Leaving uses the same request as removing a member, but without a person; that is how it
    // differs from a chip's click.
    EXPECT_FALSE(left[0].person);
    EXPECT_TRUE(left[0].remove);
    EXPECT_FALSE(p.s().nav.overlay);
}

TEST(SpacePanel, GeneralChannelKeepsItsPeople) {
    Panel general(kGeneral);
    EXPECT_FALSE(general.found("leave"));
    EXPECT_FALSE(general.found("archive"));
    EXPECT_TRUE(general.painted("Žádné webhooky"));
    // A space the user's record does not hold: loading while the record is
    // asked for again; one the new record lacks too is taken for a channel.
    Panel unknown(99);
    EXPECT_TRUE(unknown.found("space-panel-loading"));
    EXPECT_FALSE(unknown.found("leave"));
    EXPECT_FALSE(unknown.painted("Kdo je v kanálu"));
    // The record arrives again and still lacks space 99. The panel must now leave its loading
    // state and not wait for a space that will not come.
    unknown.reply(net::Reply::Me{account()});
    unknown.redraw();
    EXPECT_TRUE(unknown.found("leave"));
    EXPECT_TRUE(unknown.painted("Kdo je v kanálu"));
}

// ---- the person card ----

struct Card : Pane {
    // The card gets a window of its own over the same entity as the pane's. The helpers has and
    // shows look here, while the inherited found and painted keep looking at the pane.
    std::optional<gui::TestWindow> card;
    Card() {
        card.emplace(t.open_window<CardHost>({400, 400}, [main = entity](gui::Window&,
                                                                        gui::Context<CardHost>&) {
            return CardHost{main};
        }));
    }
    struct CardHost {
        gui::Entity<Sevo> main;
        gui::AnyElement render(gui::Window& w, gui::Context<CardHost>& cx) {
            auto inner = main.update(cx.app, [&](Sevo& s, gui::Context<Sevo>& scx) {
                return details::render_person_card(s, w, scx);
            });
            auto root = gui::div().size_full();
            // No card comes back when none is open, and the window then stays blank, so has and
            // shows simply answer false.
            if (inner)
                root.add_child(std::move(*inner));
            return gui::AnyElement(std::move(root));
        }
    };
    // Opening goes through the application's own method, then the card window alone is drawn. The
    // requests it caused are drained, so asked afterwards reports what a click added.
    void show(std::int64_t person, std::string name) {
        edit([&](Sevo& s, auto&) { s.open_person_card(name, person); });
        t.run_until_parked();
        card->draw();
        drain();
    }
    bool has(std::string_view id) { return card->find(id).has_value(); }
    bool shows(std::string_view text) { return view_sheet::painted_text(*card, text) != nullptr; }
};

TEST(PersonCard, WhatItShowsForWhom) {
    Card c;
    c.edit([](Sevo& s, auto&) {
        net::Person guest{2, "Petr", "available", "", "", false, "Vývojář", "Brno"};
        guest.guest = true;
        net::Person bot{6, "Robot", "", "", "", true};
        bot.place = "Server";
        s.loaded.people[1] = {guest, bot, net::Person{4, "Jana"}};
        // The loaded card carries the address and the offset in minutes. It is what gives Petr the
        // e-mail tile; person 8 has no such entry and gets none.
        s.loaded.person_cards[2] = net::Card{2, std::string("petr@example.com"), 120};
    });
    c.show(2, "Petr");
    EXPECT_TRUE(c.shows("Petr (host)"));
    EXPECT_TRUE(c.shows("Vývojář"));
    EXPECT_TRUE(c.shows("Kontaktní údaje"));
    EXPECT_TRUE(c.shows("Brno"));
    EXPECT_TRUE(c.shows("12:00")); // 10:00 UTC at +120 minutes
    EXPECT_TRUE(c.shows("Místní čas, +2 h"));
    for (const char* tile : {"card-chat", "card-video", "card-audio", "card-email", "card-mail"})
        EXPECT_TRUE(c.has(tile)) << tile;
    ASSERT_TRUE(c.card->click("card-chat"));
    c.t.run_until_parked();
    const auto direct = c.asked<R::OpenDirect>();
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(direct[0].with, 2);
    // The direct conversation needs a domain as well as a person, and 1 is the domain whose people
    // list holds person 2.
    EXPECT_EQ(direct[0].domain, 1);
    EXPECT_FALSE(c.s().nav.overlay);

    // A bot has no tiles but its details; nobody loaded shows the name alone.
    c.show(6, "Robot");
    EXPECT_FALSE(c.has("card-chat"));
    EXPECT_TRUE(c.shows("Server"));
    c.show(6, "Robot");
    // Person 8 is in no loaded list, so the name can only come from the call itself. The presence
    // falls back to "Offline", yet a chat can still be started.
    c.show(8, "Věra");
    EXPECT_TRUE(c.shows("Věra"));
    EXPECT_TRUE(c.shows("Offline"));
    EXPECT_TRUE(c.has("card-chat"));
    EXPECT_FALSE(c.has("card-email"));
    EXPECT_FALSE(c.shows("Kontaktní údaje"));
    c.show(8, "Věra");

    // The user's own card leads to the status menu.
    c.show(4, "Jana");
    // Person 4 is the signed-in user, who gets the way to the status menu in place of a chat tile.
    EXPECT_FALSE(c.has("card-chat"));
    ASSERT_TRUE(c.card->click("card-my-status"));
    c.t.run_until_parked();
    EXPECT_TRUE(c.s().top_bar.user_menu_open) << "in the same update";
    // show has already drained its own requests, so this one was made after it.
    EXPECT_EQ(c.asked<R::LoadPersonCard>().size(), 1u);
    EXPECT_FALSE(c.s().nav.overlay);
}

} // namespace chat_pane_tests
