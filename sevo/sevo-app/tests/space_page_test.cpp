// The space page and what it places, in a headless window without workers:
// a channel row's click, the tabs and lists, the poll card's votes, a group
// chat's composer, the main area's columns; and the chat page merge, the
// unsent queue's bookkeeping, the call tones and the small texts as tables.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"

#include "sevo_app/ui/activity/main_area.hpp"
#include "sevo_app/ui/channel/actions.hpp"
#include "sevo_app/ui/details/details.hpp"
#include "sevo_app/ui/ankety/poll_card.hpp"
#include "sevo_app/ui/channel/space_lists.hpp"
#include "sevo_app/ui/channel/space_page.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/hry/games.hpp"
#include "sevo_app/call/tones.hpp"
#include "../src/ui/rail/rail_parts.hpp"
#include "sevo_app/ui/rail/rail.hpp"

#include <cmath>

namespace space_page_tests {

namespace net = sevo_app::net;
using namespace sevo_app::ui;
using main_window_harness::is;
using main_window_harness::Offline;

// The ids under which the tests address the spaces that team_me() reshapes: rows, tabs and members
// carry them in their element ids, so channel 8 is found as "space-8", "space-tabs-8" and
// "member-8-5".
constexpr std::int64_t kChannel = 8, kGroup = 10, kPartner = 9;

// Works by position in the sample's space list, so the sample must hold at least four spaces in a
// fixed order; space_page tests read "Novinky" back from space 8, which ties index 1 to kChannel.
// The space at index 0 stays as the sample has it.
net::Me team_me() {
    net::Me me = main_window_harness::sample_me();
    auto& spaces = me.domains.front().spaces;
    spaces[1].name = "Novinky";
    spaces[1].members = 3;
    // The team id makes this a team's channel, on which the drive shown in place of the file list
    // depends in SideViewsAndNoteTabsFollowTheirSpace.
    spaces[1].team = 30;
    spaces[2].name = "Petr";
    spaces[2].members = 2;
    // Naming the other person is what marks this space as a chat of two with Petr; the group at
    // index 3 gets a name and a member count but no such person.
    spaces[2].with = net::Who{5, "Petr"};
    spaces[3].name = "Parta";
    spaces[3].members = 3;
    return me;
}

// The body is derived from the id, so messages differ in text as well as in id. The thread is left
// for the caller to set, as feed() does, and times are in seconds: a test adds 86400 to reach the
// next day.
net::Msg msg(std::int64_t id, std::int64_t at = 1000) {
    net::Msg m;
    m.id = id;
    m.at = at;
    m.author = {5, "Petr"};
    m.body = "zpráva " + std::to_string(id);
    return m;
}

// A second window over the main entity that draws what the test asks for:
// by default a channel row of the chat list beside the main area.
struct Host {
    // A handle to the same entity that Offline drives, so a change made through edit() or reply()
    // is what this window draws next.
    gui::Entity<Sevo> main;
    // Empty means the default picture. A test swaps it through Fixture::body() to draw one
    // component alone.
    std::function<gui::AnyElement(Sevo&, gui::Window&, gui::Context<Sevo>&)> body{};
    // The component renderers need a Sevo and its own context, while this window's root is a Host,
    // so the drawing runs inside an update of the main entity and hands the finished element out.
    gui::AnyElement render(gui::Window& w, gui::Context<Host>& cx) {
        gui::AnyElement inner = main.update(cx.app, [&](Sevo& s, gui::Context<Sevo>& scx) {
            if (body)
                return body(s, w, scx);
            auto row = gui::div().flex_row().size_full();
            // Without a loaded space 8 the row of the list is left out and the main area is drawn
            // by itself, so a draw before the account has come does not fail here.
            if (const net::Space* space = s.find_space(kChannel))
                row.child(gui::div().w(gui::px(240)).child(rail::render_space_rows(s, *space, rail::InboxCounts::of(s.loaded.inbox), w, scx)));
            // The main area adds its columns to the row passed in, so the list row has to be
            // placed first to stand at their left.
            render_main_area(w, s, scx, row);
            return gui::AnyElement(std::move(row));
        });
        return gui::AnyElement(gui::div().size_full().child(std::move(inner)));
    }
};

// Offline supplies the main entity, the request queue and the fed replies; this adds the account
// and a second window. Tests follow one rhythm: change the state or click, redraw(), then drain()
// to see what was asked for.
struct Fixture : Offline {
    // Optional because the window can be opened only in the constructor's body, after the account
    // has been fed in.
    std::optional<gui::TestWindow> host;
    explicit Fixture(gui::Size size = {1200, 800}) {
        // The account comes before the window opens, so the very first draw already finds the
        // spaces. The drain drops what the reply itself queued, which would otherwise be counted
        // in a test's expected requests.
        reply(net::Reply::Me{team_me()});
        drain();
        host.emplace(t.open_window<Host>(
            size, [main = entity](gui::Window&, gui::Context<Host>&) { return Host{main}; }));
        host->draw();
    }
    // Replaces what the host draws and draws it at once. The cast of the window's root is
    // unchecked, so it relies on the constructor having opened this window with a Host; notify()
    // marks the view as changed before the draw.
    void body(std::function<gui::AnyElement(Sevo&, gui::Window&, gui::Context<Sevo>&)> f) {
        auto h = *std::static_pointer_cast<gui::Entity<Host>>(host->window().root_holder());
        h.update(t.app(), [&](Host& v, gui::Context<Host>& cx) {
            v.body = std::move(f);
            cx.notify();
        });
        t.run_until_parked();
        host->draw();
    }
    // Parks on both sides of the draw: first so that pending updates reach the picture, then so
    // that work started by drawing has run before the test looks at the state or drains the queue.
    void redraw() {
        t.run_until_parked();
        host->draw();
        t.run_until_parked();
    }
    bool found(std::string_view id) { return host->find(id).has_value(); }
    // Sets the pane in the state directly, without the click on a row, so tests of the page itself
    // do not depend on the chat list.
    void show(std::int64_t space) {
        edit([&](Sevo& s, auto&) { s.nav.pane = {PaneKind::Space, space}; });
        redraw();
    }
    // One post: thread 70 headed by message 700. The same pair returns in the pin test, where the
    // pin's click must lead to exactly this post. The topic is what the header shows as its
    // subtitle.
    net::Feed feed(std::int64_t space) {
        net::Feed f;
        f.space = space;
        f.topic = "Co je nového";
        net::FeedItem item;
        item.thread = 70;
        item.head = msg(700);
        item.head.thread = 70;
        f.items = {item};
        return f;
    }
};

// Goes the whole way of a user: the row's click sets the pane, the drawn page asks for its feed,
// and the reply fills posts, tabs and header.
TEST(SpacePage, ChannelRowOpensItsPageWithPostsAndTabs) {
    Fixture f;
    ASSERT_TRUE(f.host->click("space-8"));
    f.redraw();
    EXPECT_EQ(f.s().nav.pane, (Pane{PaneKind::Space, kChannel}));
    const auto asked = f.drain();
    // Looks for the feed among the requests rather than at a fixed place, since opening a page may
    // ask for other things as well.
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const net::Request& r) {
        return is<net::Request::LoadFeed>(r) && (*r.as<net::Request::LoadFeed>()).space == kChannel;
    }));
    f.reply(net::Reply::Feed{f.feed(kChannel), false});
    f.redraw();
    EXPECT_TRUE(f.found("posts")); // the posts feed's place
    EXPECT_TRUE(f.found("space-tabs-8"));
    // Tab ids count positions from the left: 0 posts, 1 files, 2 pinned. Tabs added to the space
    // follow from 3.
    EXPECT_EQ(f.host->text("space-tab-0"), "Příspěvky");
    EXPECT_EQ(f.host->text("space-tab-2"), "Připnuté");
    EXPECT_EQ(f.host->text("space-name"), "Novinky");
    EXPECT_EQ(f.host->text("space-subtitle"), "Co je nového");
    // A channel of a team its user owns: tabs may be added; the members button and the
    // information toggle show, the chat's call row does not.
    for (const char* id : {"tab-add", "members", "info-toggle", "space-meet"})
        EXPECT_TRUE(f.found(id)) << id;
    for (const char* id : {"space-video", "pop-out"})
        EXPECT_FALSE(f.found(id)) << id;

    // The members button opens its popover, which asks for the members.
    f.drain();
    ASSERT_TRUE(f.host->click("members-popover-trigger"));
    f.redraw();
    // The state remembers which space the popover belongs to, not just that one is open.
    EXPECT_EQ(f.s().space_page.members_popover, std::optional<std::int64_t>(kChannel));
    EXPECT_TRUE(f.found("leave-channel"));
    bool members = false;
    for (const auto& r : f.drain())
        members = members || is<net::Request::LoadSpaceMembers>(r);
    EXPECT_TRUE(members);
}

// A space whose conversation has not come says it is being loaded from the
// moment it is asked for, through a silence the server is told to keep
// (the page is asked for again), rather than showing an empty
// conversation; the page comes and the words go.
TEST(SpacePage, AConversationASilentServerHoldsIsSaidToLoad) {
    Fixture f;
    f.show(kChannel);
    ASSERT_TRUE(f.found("space-waiting"));
    EXPECT_EQ(f.host->text("space-waiting"), "Načítání…") << "the pane says nothing while its page is on its way";
    // A failed reply must leave the pane waiting: the words stay through the failure and go when
    // the feed comes.
    f.reply(net::Reply::Failed{"server neodpovídá"});
    f.redraw();
    EXPECT_EQ(f.host->text("space-waiting"), "Načítání…") << "the pane of a silent server says nothing";
    f.reply(net::Reply::Feed{f.feed(kChannel), false});
    f.redraw();
    EXPECT_FALSE(f.found("space-waiting"));
}

// A message that never went, in a chat of two that the server no longer
// has (it was restarted without it): the pane whose conversation does not
// come still shows it, marked unsent, with its retry.
TEST(SpacePage, AnUnsentMessageOfAChatTheServerLostStaysInSight) {
    Fixture f;
    // The entry is put straight into the queue with an error already set, as a send that was
    // refused leaves it. Its local number 77 is what the ids of the row and of its retry button
    // are built from.
    f.edit([](Sevo& s, auto&) {
        Unsent u;
        u.local = 77;
        u.space = kPartner;
        u.text = "Ahoj, jsi tam?";
        u.error = "nenalezeno";
        s.composing.unsent.push_back(std::move(u));
    });
    f.show(kPartner);
    // The failure leaves space 9 without a conversation, so the page has nothing but the waiting
    // words and the unsent queue to draw from.
    f.reply(net::Reply::Failed{"nenalezeno"});
    f.redraw();
    ASSERT_TRUE(f.found("space-waiting"));
    ASSERT_TRUE(f.found("unsent-77")) << "the message the user wrote is gone from sight";
    EXPECT_NE(f.host->text("space-body").find("Ahoj, jsi tam?"), std::string::npos) << f.host->text("space-body");
    EXPECT_TRUE(f.found("retry-77"));
}

// The header's name takes the room it is given; a space whose conversation
// has not come shows an empty area; an archived space keeps the bottom bar
// of any other.
TEST(SpacePage, NameWaitAndBottomBarOfAnArchivedSpace) {
    // The window is wide on purpose: at 1600 the header has room to spare, so a name narrower than
    // 250 could be blamed on the layout and not on the window.
    Fixture f({1600, 800});
    const std::string name = "Oznámení a plány celého vývojového týmu";
    // Archives every space but renames just the channel, so both the channel and the group visited
    // later are archived ones.
    f.edit([&](Sevo& s, auto&) {
        for (auto& sp : s.loaded.me->domains.front().spaces) {
            if (sp.id == kChannel)
                sp.name = name;
            sp.archived = true;
        }
    });
    f.show(kChannel);
    EXPECT_TRUE(f.found("space-waiting"));
    EXPECT_FALSE(f.found("space-loading"));
    f.reply(net::Reply::Feed{f.feed(kChannel), false});
    f.redraw();
    EXPECT_GT(f.host->bounds("space-name").size.width, 250) << "the name is cut short";
    EXPECT_TRUE(f.found("start-post"));
    EXPECT_FALSE(f.found("space-archived"));
    f.show(kGroup);
    f.edit([](Sevo& s, auto&) {
        // An empty chat still counts as a conversation that has come. It is enough for the
        // composer to appear, without messages or a reply from the server.
        net::Chat chat;
        chat.space = kGroup;
        s.nav.space_conversation = Sevo::SpaceConversation{kGroup, std::nullopt, chat};
    });
    f.redraw();
    EXPECT_TRUE(f.found("compose-editor"));
    EXPECT_FALSE(f.found("space-archived"));
}

// The members popover is 280 wide at 100 % and grows once with the scale.
TEST(SpacePage, MembersPopoverGrowsOnceWithTheScale) {
    Fixture f;
    f.show(kChannel);
    f.reply(net::Reply::Feed{f.feed(kChannel), false});
    // Set before the redraw and the click, so the popover is laid out at 150 %. The width then is
    // 280 x 1.5 = 420; applying the scale twice would give 630.
    const main_window_harness::UiScale scale(150);
    f.redraw();
    ASSERT_TRUE(f.host->click("members-popover-trigger"));
    f.redraw();
    ASSERT_TRUE(f.found("members-popover-popover"));
    EXPECT_FLOAT_EQ(f.host->bounds("members-popover-popover").size.width, 420.0f);
}

// Covers both directions of the pinned view: opening the tab asks for the pins once, and a click
// on a pin goes back to the posts with that post marked.
TEST(SpacePage, PinnedTabListsThePinWhoseClickFramesThePost) {
    Fixture f;
    f.show(kChannel);
    f.reply(net::Reply::Feed{f.feed(kChannel), false});
    // Clears what opening the channel asked for, so the exact count of one after the click speaks
    // of the tab alone.
    f.drain();
    ASSERT_TRUE(f.host->click("space-tab-2"));
    f.redraw();
    const auto asked = f.drain();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(is<net::Request::LoadPinned>(asked[0]));
    EXPECT_TRUE(f.found("pins-page"));
    EXPECT_FALSE(f.found("pin-700"));

    // The two pins differ in message id and title only, so the missing comma in the second row can
    // come from nothing but the empty title.
    net::Pinned pin;
    pin.message = 700;
    pin.thread = 70;
    pin.title = "Plán";
    pin.author = {5, "Petr"};
    pin.excerpt = "*Zítra* v devět";
    net::Pinned untitled = pin;
    untitled.message = 701;
    untitled.title.clear();
    // The pins are written into the state under their space instead of being replied, which keeps
    // the test to how the list draws them.
    f.edit([&](Sevo& s, auto&) { s.loaded.pinned[kChannel] = {pin, untitled}; });
    f.redraw();
    EXPECT_NE(f.host->text("pin-700").find("*Zítra* v devět"), std::string::npos)
        << "the excerpt as the server gave it";
    EXPECT_NE(f.host->text("pin-700").find("Petr, Plán"), std::string::npos)
        << f.host->text("pin-700");
    // A post without a title: its author alone, no comma left hanging.
    EXPECT_EQ(f.host->text("pin-701").find(","), std::string::npos) << f.host->text("pin-701");
    EXPECT_NE(f.host->text("pin-701").find("Petr"), std::string::npos);
    ASSERT_TRUE(f.host->click("pin-700"));
    f.redraw();
    // The click leaves two notes for the page that follows: which message to scroll to and which
    // thread it belongs to. Both are needed, since message 700 is found by way of thread 70.
    EXPECT_EQ(f.s().nav.scroll_mark, std::optional<std::int64_t>(700));
    EXPECT_EQ(f.s().nav.thread_link, std::optional<std::int64_t>(70));
    // Side 2 is the page's own view, neither files nor pins. Had the side view stayed open, the
    // marked post would be hidden behind the list.
    EXPECT_EQ(channel::side_of(f.s(), kChannel), 2);
    bool around = false;
    for (const auto& r : f.drain())
        if (is<net::Request::LoadThreadAround>(r)) {
            // Both numbers must match: the thread to load and the message to load around. With
            // several such requests the last one decides the result.
            const auto& a = (*r.as<net::Request::LoadThreadAround>());
            around = a.thread == 70 && a.around == 700;
        }
    EXPECT_TRUE(around);
    EXPECT_TRUE(f.found("posts"));
}

TEST(SpacePage, SideViewsAndNoteTabsFollowTheirSpace) {
    Fixture f;
    f.show(kChannel);
    // The address is deliberately one the opener refuses, so a click that went around the check
    // would show up in opened_urls.
    net::Tab web{1, "web", "Web", "file:///etc/passwd", ""};
    net::Tab note{2, "note", "Poznámky", "", "**ahoj**"};
    // Added tabs take the places after the three built-in ones: the web tab is "space-tab-3" by
    // position but "tab-1" by its own id, and the note is "space-tab-4".
    f.edit([&](Sevo& s, auto&) { s.loaded.tabs[kChannel] = {web, note}; });
    f.redraw();
    EXPECT_TRUE(f.found("tab-1"));
    // A web tab opens only through the checked opener, which refuses "file:".
    ASSERT_TRUE(f.host->click("space-tab-3"));
    f.redraw();
    EXPECT_TRUE(f.t.platform().opened_urls.empty());
    // A web tab is handed to the outside opener and never becomes the open tab here, whereas the
    // note below is shown inside the page.
    EXPECT_FALSE(f.s().loaded.open_tab);
    ASSERT_TRUE(f.host->click("space-tab-4"));
    f.redraw();
    EXPECT_EQ(f.s().loaded.open_tab, std::optional<std::int64_t>(2));
    // The note is remembered twice, as the open tab and as the tab whose notes are held. Opening
    // Files later clears the first.
    EXPECT_EQ(f.s().loaded.notes_tab, std::optional<std::int64_t>(2));
    EXPECT_TRUE(f.found("note"));
    // Files, then another space: the side view reads as none there.
    ASSERT_TRUE(f.host->click("space-tab-1"));
    f.redraw();
    // Side 0 is the file view. The chosen side is stored together with its space, so asking about
    // the group gives 2, the view without a side list.
    EXPECT_EQ(channel::side_of(f.s(), kChannel), 0);
    EXPECT_EQ(channel::side_of(f.s(), kGroup), 2);
    EXPECT_FALSE(f.s().loaded.open_tab);
    // A team's channel shows its drive in place of the file list.
    EXPECT_TRUE(f.found("drive-toolbar"));
    EXPECT_FALSE(f.found("files-page"));
}

// Follows a message from the composer to the request, and checks that it also waits in the unsent
// queue until the server's side is known.
TEST(SpacePage, GroupChatSendsTheTypedMessageToItsChat) {
    Fixture f;
    f.show(kGroup);
    f.drain();
    net::Chat page;
    page.space = kGroup;
    page.thread = 90;
    // Given a loaded page, the chat has a thread and messages, so the composer works on a
    // conversation in its normal state.
    page.messages = {msg(1), msg(2)};
    f.reply(net::Reply::Chat{page, false});
    f.redraw();
    EXPECT_EQ(f.host->text("space-tab-0"), "Chat");
    for (const char* id : {"space-video", "space-audio", "pop-out"})
        EXPECT_TRUE(f.found(id)) << id;
    // These belong to the channel header or, for the games, to a chat of two, so a group chat must
    // show none of them.
    for (const char* id : {"tab-add", "members", "info-toggle", "space-games"})
        EXPECT_FALSE(f.found(id)) << id;
    f.edit([](Sevo& s, auto&) {
        // The space's chat is written in the Thread slot of the composer, so typing into another
        // slot would leave the send button with nothing to send.
        main_window_harness::type_into(s, ComposerSlot::Thread, "Ahoj všem");
    });
    f.redraw();
    ASSERT_TRUE(f.host->click("channel-send"));
    f.redraw();
    bool sent = false;
    for (const auto& r : f.drain())
        if (is<net::Request::SendChatMessage>(r)) {
            const auto& m = (*r.as<net::Request::SendChatMessage>());
            sent = m.space == kGroup && m.body.find("Ahoj všem") != std::string::npos;
        }
    EXPECT_TRUE(sent);
    // Asserted rather than expected, because back() on an empty queue on the next line would be
    // undefined behaviour.
    ASSERT_FALSE(f.s().composing.unsent.empty());
    EXPECT_EQ(f.s().composing.unsent.back().space, std::optional<std::int64_t>(kGroup));
}

TEST(SpacePage, CallButtonsAndGamesMenuOfAChat) {
    Fixture f;
    // One kind of game is loaded before the chat is drawn, so the games button has something to
    // offer.
    f.edit([](Sevo& s, auto&) { s.loaded.game_kinds = {{"Piškvorky", "tictactoe"}}; });
    f.show(kPartner);
    EXPECT_TRUE(f.found("space-games"));
    f.drain();
    ASSERT_TRUE(f.host->click("space-audio"));
    f.redraw();
    const auto asked = f.drain();
    // One click must start exactly one call. The count is asserted first, since the lines after it
    // index into the list.
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_TRUE(is<net::Request::StartCall>(asked[0]));
    EXPECT_EQ((*asked[0].as<net::Request::StartCall>()).kind, "audio");
    EXPECT_EQ((*asked[0].as<net::Request::StartCall>()).space, kPartner);
}

// Draws the card alone in the host window. The options are told apart by position, so their texts
// may repeat or change without affecting a vote.
TEST(PollCard, AClickOnAnOptionQueuesItsPosition) {
    Fixture f;
    net::PollCard poll;
    poll.id = 7;
    poll.question = "Kdy?";
    poll.author = {5, "Petr"};
    for (const char* text : {"Pondělí", "Úterý", "Středa"})
        poll.options.push_back({text, 0, {}});
    poll.voters = 5;
    f.body([poll](Sevo&, gui::Window&, gui::Context<Sevo>& cx) {
        return ankety::render_poll_card(poll, cx);
    });
    // Option ids start here at 112, which is 7 x 16 for poll 7, and go up by the option's
    // position; 113 is therefore the second one. Finding the text at 0 means that the row begins
    // with it.
    EXPECT_EQ(f.host->text("poll-option-112").find("Pondělí"), 0u);
    ASSERT_TRUE(f.host->click("poll-option-113"));
    f.redraw();
    const auto asked = f.drain();
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_TRUE(is<net::Request::VotePoll>(asked[0]));
    EXPECT_EQ((*asked[0].as<net::Request::VotePoll>()).poll, 7);
    // The vote carries the position 1 for "Úterý", counted from zero, and not the 113 of the
    // element id.
    EXPECT_EQ((*asked[0].as<net::Request::VotePoll>()).options, (std::vector<std::uint64_t>{1}));
    // The poll's author is person 5 while the user is person 4, so the button that ends a poll
    // must be absent.
    EXPECT_FALSE(f.found("poll-end"));
}

// The sent list is the whole new choice, not the difference. With a single choice, clicking option
// 0 replaces {1} by {0} and clicking the chosen one does nothing. With several, clicking toggles:
// {2, 0} and a click on 0 leaves {2}, a click on 1 gives the sorted {0, 1, 2}.
TEST(PollCard, VoteChangesAndAnswerCounts) {
    struct Case {
        bool multiple, closed;
        std::vector<std::uint64_t> chosen;
        std::size_t click;
        // No value means that nothing is sent, which differs from an empty list: that one is sent
        // and takes back the last vote.
        std::optional<std::vector<std::uint64_t>> sends;
    };
    using V = std::vector<std::uint64_t>;
    const Case cases[] = {
        {false, false, {1}, 1, std::nullopt}, {false, false, {1}, 0, V{0}},
        {true, false, {2, 0}, 0, V{2}},       {true, false, {2, 0}, 1, V{0, 1, 2}},
        {true, false, {1}, 1, V{}},           {false, true, {}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        net::PollCard p;
        p.multiple = c.multiple;
        p.closed = c.closed;
        p.chosen = c.chosen;
        p.options.resize(3);
        EXPECT_EQ(ankety::vote_change(p, c.click), c.sends) << c.click;
    }
    // Czech has three forms: one, two to four, and the rest including zero. The form follows the
    // whole number and not its last digit, so 22 reads as 5 does and not as 2.
    const std::pair<std::uint64_t, const char*> counts[] = {
        {0, "0 odpovědí"}, {1, "1 odpověď"}, {2, "2 odpovědi"},
        {4, "4 odpovědi"}, {5, "5 odpovědí"}, {22, "22 odpovědí"}};
    for (const auto& [n, text] : counts)
        EXPECT_EQ(ankety::answers_text(n), text);
}

TEST(PollCard, PollsButtonOpensABlankFormAndTheFormCollectsItsOptions) {
    Fixture f;
    f.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        // Leaves an old question and an option count of 5 behind, so the blank form seen
        // afterwards proves that opening resets them, to an empty text and two options.
        s.set_field(FieldId::PollQuestion, "stará", cx.app);
        ankety::open_poll_form(s, std::nullopt, nullptr, cx.app); // nothing open: nothing
        EXPECT_FALSE(s.poll_form.target);
        s.poll_form.options = 5;
        ankety::open_poll_form(s, kChannel, nullptr, cx.app);
    });
    const Sevo& s = f.s();
    ASSERT_TRUE(s.poll_form.target);
    EXPECT_EQ(s.poll_form.target->first, std::optional<std::int64_t>(kChannel));
    // The target pairs a space with a thread. Opened for a space, it leaves the second empty.
    EXPECT_FALSE(s.poll_form.target->second);
    EXPECT_EQ(s.poll_form.options, 2u);
    ASSERT_TRUE(s.nav.overlay);
    EXPECT_EQ(s.nav.overlay->kind, OverlayKind::NewPoll);
    EXPECT_EQ(s.field_text(FieldId::PollQuestion, f.t.app()), "");

    // Reaches the n-th option's field by adding to the first one's number, so the option fields
    // must stay consecutive in FieldId.
    auto option = [](std::size_t i) { return FieldId(std::size_t(FieldId::PollOption1) + i); };
    f.edit([&](Sevo& s2, gui::Context<Sevo>& cx) {
        // A question of spaces counts as empty, so nothing is returned although two options are
        // filled in.
        s2.set_field(FieldId::PollQuestion, "  ", cx.app);
        s2.set_field(option(0), " oběd ", cx.app);
        s2.set_field(option(2), "večeře", cx.app);
        // The count says how many option fields are read. Three covers places 0 to 2, and place 1
        // is left blank to show that gaps are skipped.
        s2.poll_form.options = 3;
    });
    EXPECT_FALSE(ankety::poll_options(f.s(), f.t.app()));
    f.edit([&](Sevo& s2, gui::Context<Sevo>& cx) { s2.set_field(FieldId::PollQuestion, " Kam? ", cx.app); });
    auto got = ankety::poll_options(f.s(), f.t.app());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->first, "Kam?");
    EXPECT_EQ(got->second, (std::vector<std::string>{"oběd", "večeře"}));
    // Emptying the third field leaves "oběd" alone, and a poll with fewer than two options is not
    // accepted.
    f.edit([&](Sevo& s2, gui::Context<Sevo>& cx) { s2.set_field(option(2), "", cx.app); });
    EXPECT_FALSE(ankety::poll_options(f.s(), f.t.app()));
}

// Each row gives a window size, a pane and whether a conversation is open, then the columns that
// must and must not appear. Comparing 1200 with 900 for the same Activity pane shows the peek
// giving way when room runs out.
TEST(MainArea, ColumnsByPaneAndWidth) {
    struct Case {
        gui::Size size;
        PaneKind pane;
        bool thread;
        std::vector<const char*> shown, hidden;
    };
    const Case cases[] = {
        {{1200, 800}, PaneKind::Activity, false, {"activity", "activity-peek-pane"}, {"side-body"}},
        {{1060, 800}, PaneKind::Inbox, false, {"side-body", "chat-pane"}, {"activity"}},
        {{900, 800}, PaneKind::Activity, false, {"activity"}, {"activity-peek-pane"}},
        // The activity place keeps its list: its peek never fills on a narrow window.
        {{900, 800}, PaneKind::Activity, true, {"activity"}, {"activity-peek-pane"}},
        {{900, 800}, PaneKind::Saved, true, {"chat-pane"}, {"side-body"}},
        {{900, 800}, PaneKind::Space, true, {"space-page"}, {"side-body", "chat-pane"}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The size is fixed when the window opens, so every row needs its own fixture; this also
        // keeps one row's state out of the next.
        Fixture f(c.size);
        f.edit([&](Sevo& s, auto&) {
            // The same channel id goes into each pane. It matters to the Space row, where it names
            // the page to draw.
            s.nav.pane = {c.pane, kChannel};
            if (c.thread)
                s.nav.thread = main_window_harness::conversation(70, kChannel);
        });
        f.redraw();
        for (const char* id : c.shown)
            EXPECT_TRUE(f.found(id)) << id << " at " << c.size.width;
        for (const char* id : c.hidden)
            EXPECT_FALSE(f.found(id)) << id << " at " << c.size.width;
    }
}

TEST(MainArea, NothingChosenDrawsItsOwnPictureInEachPane) {
    struct Case {
        PaneKind pane;
        const char* area;
        const char* icon;
    };
    const Case cases[] = {
        {PaneKind::Activity, "activity-peek-pane", "icons/bell.svg"},
        {PaneKind::Inbox, "chat-pane", "icons/chat.svg"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Fixture f({1200, 800});
        f.t.app().set_asset_source(&sevo_app::assets::Icons::source);
        f.edit([&](Sevo& s, auto&) {
            s.nav.pane = {c.pane, 0};
            // One activity item here and one inbox row below, so the lists hold something that
            // could be chosen and the blank area is due to nothing being selected.
            s.loaded.activity.items.resize(1);
            s.loaded.inbox = {main_window_harness::row(1, kChannel)};
        });
        f.redraw();
        ASSERT_TRUE(view_sheet::painted_text(*f.host, "Nic nevybráno"));
        // The empty state's icon is the only picture the blank area holds.
        const gui::Bounds area = f.host->bounds(c.area);
        // Collected from the painted scene and not from elements, so an icon counts only if it
        // really was drawn.
        std::vector<std::string> icons;
        for (auto& p : f.host->window().scene().primitives)
            if (auto* svg = std::get_if<gui::SvgPrim>(&p.kind)) {
                // A picture belongs to the area if its centre lies strictly inside, which leaves
                // out icons of the list next to it. The comparison with a one-element list then
                // rejects a missing, a wrong and an extra icon alike.
                const gui::Point mid = svg->bounds.center();
                if (mid.x > area.left() && mid.x < area.left() + area.size.width &&
                    mid.y > area.top() && mid.y < area.top() + area.size.height)
                    icons.push_back(svg->path);
            }
        EXPECT_EQ(icons, std::vector<std::string>{c.icon});
    }
}

TEST(MainArea, PeekFramesItsMessageAndOpensTheConversation) {
    Fixture f;
    // The peek is given as a ready conversation, whose space_name and title become the two header
    // lines.
    net::Conversation peek = main_window_harness::conversation(70, 99);
    peek.space_name = "Jinde";
    peek.title = "Plán";
    // The messages lie a day apart, 86400 seconds, so they do not fall on one date.
    peek.messages = {msg(1, 1000), msg(2, 1000 + 86400)};
    f.edit([&](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Activity, 0};
        s.loaded.activity.items.resize(1);
        s.space_page.selected_activity = std::pair{std::string("reply"), std::int64_t(5)};
        // The message the peek frames. Opening the conversation must carry it over: it becomes the
        // scroll mark, and the peek's thread 70 becomes the thread link.
        s.space_page.peek_message = 2;
        s.nav.peek_conversation = peek;
    });
    f.redraw();
    EXPECT_EQ(f.host->text("peek-title"), "Jinde");
    EXPECT_EQ(f.host->text("peek-subtitle"), "Plán");
    EXPECT_EQ(f.host->text("activity-open"), "Přejít do kanálu");
    f.drain();
    ASSERT_TRUE(f.host->click("activity-open"));
    f.redraw();
    EXPECT_EQ(f.s().nav.scroll_mark, std::optional<std::int64_t>(2));
    EXPECT_EQ(f.s().nav.thread_link, std::optional<std::int64_t>(70));
    bool around = false;
    for (const auto& r : f.drain())
        around = around || is<net::Request::LoadThreadAround>(r);
    EXPECT_TRUE(around);
}

// The peek's title (16 px) and subtitle (12 px) share a baseline, and so do a message's
// author (14 px) and time (12 px) in its header line.
TEST(MainArea, PeekHeadersStandOnTheirTextsBaseline) {
    Fixture f;
    net::Conversation peek = main_window_harness::conversation(70, 99);
    peek.space_name = "Jinde";
    peek.title = "Plán";
    peek.messages = {msg(1, 1000)};
    // The name is unlike Petr, which also names a space and other authors here, so looking up the
    // painted text finds the message's header.
    peek.messages[0].author.name = "Květa";
    f.edit([&](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Activity, 0};
        s.loaded.activity.items.resize(1);
        s.space_page.selected_activity = std::pair{std::string("reply"), std::int64_t(5)};
        s.nav.peek_conversation = peek;
    });
    f.redraw();
    gui::TestWindow& w = *f.host;
    // Baselines are compared because texts of different sizes aligned by their boxes would sit at
    // different heights. The tolerance of 0.05 px leaves room for rounding only.
    EXPECT_NEAR(view_sheet::painted_baseline(w, "Plán"), view_sheet::painted_baseline(w, "Jinde"),
                0.05f);
    // The expected time is made with the window's own zone, so the text matches whatever zone the
    // test runs in.
    const std::string time = sevo_app::when::date_time_text(f.s().local.zone(), 1000);
    EXPECT_NEAR(view_sheet::painted_baseline(w, time), view_sheet::painted_baseline(w, "Květa"),
                0.05f);
}

// ---- the chat page merge and the unsent queue ----

std::vector<std::int64_t> ids(const net::Chat& c) {
    std::vector<std::int64_t> out;
    for (const auto& m : c.messages)
        out.push_back(m.id);
    return out;
}

// A refresh keeps held messages older than its first one: {1, 2, 3, 4} with {3, 4, 5} gives 1 to 5
// without doubles. If it shares nothing with older history, as {1, 2} against {5, 6}, it replaces
// everything. An older page goes in front of what is held.
TEST(ChatMerge, PagesJoinWhatIsHeld) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> held; // empty: nothing held
        bool held_more;
        std::vector<std::int64_t> page;
        bool page_more, older;
        std::vector<std::int64_t> merged;
        // Tells whether still older messages exist, so it follows the front of the merged list:
        // the held value when held history stays in front, the page's value when the page now
        // comes first.
        bool more;
    };
    const Case cases[] = {
        {"refresh keeps older history", {1, 2, 3, 4}, true, {3, 4, 5}, false, false, {1, 2, 3, 4, 5}, true},
        {"refresh older than all replaces", {5, 6}, true, {1, 2}, false, false, {1, 2}, false},
        {"empty refresh keeps all", {5, 6}, true, {}, false, false, {5, 6}, true},
        {"older page goes in front", {5, 6}, true, {3, 4}, false, true, {3, 4, 5, 6}, false},
        {"older page alone", {}, false, {3, 4}, true, true, {3, 4}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Offline o;
        o.edit([&](Sevo& s, auto&) {
            s.nav.pane = {PaneKind::Space, kGroup};
            // With nothing held the state has no conversation at all, so the merge has to create
            // one, as the last row expects.
            if (!c.held.empty()) {
                net::Chat held;
                held.space = kGroup;
                held.more = c.held_more;
                for (auto id : c.held)
                    held.messages.push_back(msg(id));
                s.nav.space_conversation = Sevo::SpaceConversation{kGroup, std::nullopt, held};
            }
            net::Chat page;
            page.space = kGroup;
            page.more = c.page_more;
            for (auto id : c.page)
                page.messages.push_back(msg(id));
            s.merge_chat_page(page, c.older);
        });
        const auto& sc = o.s().nav.space_conversation;
        // The chat is optional inside an optional conversation; both are checked before being
        // dereferenced.
        ASSERT_TRUE(sc && sc->chat);
        EXPECT_EQ(ids(*sc->chat), c.merged);
        EXPECT_EQ(sc->chat->more, c.more);
    }
}

TEST(ChatMerge, AMarkedMessageScrollsPastTheOlderRow) {
    Offline o;
    o.edit([&](Sevo& s, auto&) {
        // Message 1 is marked and also the first of the arriving page. Because more is true, a row
        // for older messages stands in front of it.
        s.nav.scroll_mark = 1;
        s.space_page.scroll_to_mark = true;
        net::Chat page;
        page.space = kGroup;
        page.more = true;
        page.messages = {msg(1), msg(2)};
        s.merge_chat_page(page, false);
    });
    // The request to scroll is used up by the page that brings the marked message; left set, it
    // would scroll again on a later page.
    EXPECT_FALSE(o.s().space_page.scroll_to_mark);
}

// An entry leaves the queue when a reload covers its place and the server had accepted it. Errors
// and acceptance are recorded by local number, and unknown numbers are ignored.
TEST(UnsentQueue, RepliesMoveEntriesOn) {
    Offline o;
    o.me();
    auto entry = [](std::int64_t local, std::optional<std::int64_t> thread,
                    std::optional<std::int64_t> space, bool accepted) {
        Unsent u;
        u.local = local;
        u.thread = thread;
        u.space = space;
        u.accepted = accepted;
        return u;
    };
    o.edit([&](Sevo& s, auto&) {
        s.composing.unsent = {entry(1, 70, std::nullopt, true), entry(2, 70, std::nullopt, false),
                              entry(3, std::nullopt, kGroup, true), entry(4, 71, std::nullopt, true)};
        // Reloading thread 70 removes entry 1. Entry 2 is in the same thread but was not accepted,
        // entry 3 belongs to a space and entry 4 to thread 71, so those three stay.
        s.drop_delivered_unsent(false, 0, {70});
    });
    std::vector<std::int64_t> left;
    for (const auto& u : o.s().composing.unsent)
        left.push_back(u.local);
    EXPECT_EQ(left, (std::vector<std::int64_t>{2, 3, 4})); // the unsent one stays
    // Now the group's chat has been reloaded: entry 3 goes, leaving 2 and 4, which are therefore
    // q[0] and q[1] below.
    o.edit([&](Sevo& s, auto&) { s.drop_delivered_unsent(true, kGroup, {}); });
    EXPECT_EQ(o.s().composing.unsent.size(), 2u);

    o.drain();
    o.edit([&](Sevo& s, auto&) {
        s.composing.unsent.push_back(entry(5, std::nullopt, kGroup, false));
        s.mark_unsent_sent(5);
        s.set_unsent_error(2, "nešlo to");
        // Neither 99 here nor 98 below is in the queue. Such late replies must change nothing and
        // ask for nothing.
        s.set_unsent_error(99, "zahozeno");
        // A refusal keeps the policy's name beside the error text, which a plain error does not.
        s.set_unsent_refusal(4, "zakázáno", std::string("dlp"));
        s.mark_unsent_sent(98);
    });
    const auto& q = o.s().composing.unsent;
    EXPECT_TRUE(q.back().accepted);
    EXPECT_EQ(q[0].error, std::optional<std::string>("nešlo to"));
    EXPECT_EQ(q[1].error, std::optional<std::string>("zakázáno"));
    EXPECT_EQ(q[1].policy, std::optional<std::string>("dlp"));
    const auto asked = o.drain();
    ASSERT_EQ(asked.size(), 1u); // the sent chat message reloads its space's chat
    EXPECT_TRUE(is<net::Request::LoadChat>(asked[0]));
}

// ---- small pure pieces ----

TEST(CallTones, Samples) {
    using sevo_app::call::media::tone_frame;
    using sevo_app::call::media::tone_sample;
    // The first argument picks the sound and the second is the time in seconds. A sine starts at
    // zero, and a time before the start is silent.
    EXPECT_EQ(tone_sample(0, 0), 0.0f);
    EXPECT_EQ(tone_sample(4, 0), 0.0f);
    EXPECT_EQ(tone_sample(2, -0.1f), 0.0f);
    // At 0.2 s two notes of sound 0 are heard, begun at 0 and 0.18 s; the third starts at 0.36 s
    // and must not yet add anything.
    const float t = 0.2f;
    const float two = 0.1f * std::exp(-4.0f * t) * std::sin(6.2831855f * 523.25f * t) +
                      0.1f * std::exp(-4.0f * (t - 0.18f)) * std::sin(6.2831855f * 659.25f * (t - 0.18f));
    EXPECT_NEAR(tone_sample(0, t), two, 1e-6f);
    // Sound 1 is a steady 425 Hz that fades in at 40 per second, so at 0.0125 s the factor is 40 x
    // 0.0125 = 0.5. At a full second it has faded out to zero.
    EXPECT_FLOAT_EQ(tone_sample(1, 0.0125f),
                    0.05f * std::sin(6.2831855f * 425.0f * 0.0125f) * 0.5f);
    EXPECT_EQ(tone_sample(1, 1.0f), 0.0f);
    // A number outside the table plays as sound 3 rather than failing.
    for (float x : {0.01f, 0.13f, 0.4f})
        EXPECT_EQ(tone_sample(7, x), tone_sample(3, x));
    // Frames turn into time by the rate: 3050 x 48 frames at 48000 are 3.05 s and sound like 0.05
    // s, so sound 0 comes round within three seconds.
    EXPECT_FLOAT_EQ(tone_frame(0, 3050 * 48, 48000), tone_frame(0, 50 * 48, 48000));
    // Here the frame function cuts off what the formula would still give: sound 2 is silent at 0.6
    // s, though its sample there is not zero. Sound 4 still plays at 0.65 s.
    EXPECT_EQ(tone_frame(2, 600 * 48, 48000), 0.0f);
    EXPECT_NE(tone_frame(4, 650 * 48, 48000), 0.0f);

    // Every frame of a second of each sound is its formula, in single
    // precision: a x exp(-4 (t - t0)) x sin(2π f (t - t0)) for each note.
    struct Note {
        // Frequency in hertz, amplitude, and the moment in seconds at which the note begins.
        float f, a, t0;
    };
    // The results are compared exactly, so the order of additions and the single precision
    // constants matter: adding the notes in another order could change the last bit.
    auto notes = [](float t, std::initializer_list<Note> ns) {
        float sum = 0.0f;
        for (const Note& n : ns)
            if (t >= n.t0)
                sum += n.a * std::exp(-4.0f * (t - n.t0)) * std::sin(6.2831855f * n.f * (t - n.t0));
        return sum;
    };
    // Asserts stop at the first wrong frame, which keeps a broken formula from printing 48000
    // failures; the time is added to the message.
    for (std::uint32_t n = 0; n < 48000; ++n) {
        const float at = float(n) / 48000.0f;
        ASSERT_EQ(tone_sample(0, at), notes(at, {{523.25f, 0.1f, 0}, {659.25f, 0.1f, 0.18f}, {783.99f, 0.1f, 0.36f}}))
            << at;
        ASSERT_EQ(tone_sample(2, at), notes(at, {{523.25f, 0.08f, 0}, {783.99f, 0.08f, 0.12f}})) << at;
        ASSERT_EQ(tone_sample(3, at), notes(at, {{783.99f, 0.08f, 0}, {523.25f, 0.08f, 0.12f}})) << at;
        ASSERT_EQ(tone_sample(4, at), notes(at, {{392.0f, 0.09f, 0}})) << at;
        // The two ramps reach 1 after 0.025 s and leave it at 0.975 s, so the steady tone starts
        // and ends without a jump.
        ASSERT_EQ(tone_sample(1, at), 0.05f * std::sin(6.2831855f * 425.0f * at) * std::min(40.0f * at, 1.0f) *
                                          std::min(40.0f * (1.0f - at), 1.0f))
            << at;
    }
}

TEST(GameLauncher, PageAddressAndTitle) {
    namespace hw = sevo_app::hra::window;
    // Encoding goes by UTF-8 bytes, so "ý" becomes the two bytes %C3%BD. A space becomes %20 and
    // not a plus, and the marks * - . _ pass unchanged.
    EXPECT_EQ(hw::encode_name("Jan Nový*-._"), "Jan%20Nov%C3%BD*-._");
    auto page = hw::game_page("Piškvorky", 2, "Jan Nový", true, {0xFF, 0xFF, 0xFF});
    // The colour is written as six lower-case hex digits. The mute parameter appears when set and
    // is left out altogether otherwise, as the second address shows.
    EXPECT_EQ(page.url, "sevohra://localhost/play.html?seat=2&name=Jan%20Nov%C3%BD&mute=1&bg=ffffff");
    EXPECT_EQ(page.title, "Piškvorky | sevo");
    EXPECT_EQ(hw::game_page("x", 1, "a", false, {0, 0, 0}).url,
              "sevohra://localhost/play.html?seat=1&name=a&bg=000000");
}

TEST(SpaceLists, SizesAndMeetingTimes) {
    const std::int64_t day = 1700006400; // a midnight UTC
    // 433 s after ten is 10:07:13, which gives 10:30. Exactly 10:30 gives 11:00, so the result
    // always lies later than the time asked about.
    EXPECT_EQ(home::next_half_hour(day + 10 * 3600 + 433), day + 10 * 3600 + 1800);
    EXPECT_EQ(home::next_half_hour(day + 10 * 3600 + 1800), day + 11 * 3600);
}

// Five people cover the cases: the user (4), a member who owns the channel (5), a guest who is a
// member (6), a bot (7) and someone not yet in the channel (8).
TEST(MembersPopover, RulesAndRows) {
    Fixture f;
    net::Person me{4, "Jana", "", "", ""};
    net::Person petr{5, "Petr", "", "", ""};
    net::Person host{6, "Host", "", "", ""};
    host.guest = true;
    net::Person bot{7, "Robot", "", "", ""};
    bot.is_bot = true;
    net::Person eva{8, "Eva", "", "", ""};
    f.edit([&](Sevo& s, auto&) {
        s.loaded.people[1] = {eva, me, petr, host, bot};
        // The guest is listed as a member, which is why a row for 6 is expected although guests
        // outside the channel are left out.
        s.loaded.members[kChannel] = {{false, 5, "Petr", "owner"}, {false, 6, "Host", ""}};
        s.nav.pane = {PaneKind::Space, kChannel};
    });
    f.body([](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
        return channel::render_members_popover(kChannel, s, w, cx);
    });
    // A public channel: everybody but bots and non-member guests, members first.
    EXPECT_TRUE(f.found("member-8-5"));
    EXPECT_TRUE(f.found("member-8-6"));
    EXPECT_TRUE(f.found("member-8-8"));
    EXPECT_FALSE(f.found("member-8-4")); // oneself never toggles
    EXPECT_FALSE(f.found("member-8-7"));
    EXPECT_TRUE(f.found("leave-channel"));
    f.drain();
    ASSERT_TRUE(f.host->click("member-8-5"));
    f.redraw();
    auto asked = f.drain();
    // Drops unrelated requests, so the order of the remaining two can be checked: the change has
    // to go before the reload, or the list would come back old.
    std::erase_if(asked, [](const net::Request& r) {
        return !is<net::Request::SetSpaceMember>(r) && !is<net::Request::LoadSpaceMembers>(r);
    });
    ASSERT_EQ(asked.size(), 2u); // the toggle, then the list again
    ASSERT_TRUE(is<net::Request::SetSpaceMember>(asked[0]));
    // Petr is a member already, so the toggle means removal.
    EXPECT_TRUE(asked[0].as<net::Request::SetSpaceMember>()->remove);
    EXPECT_EQ(asked[0].as<net::Request::SetSpaceMember>()->person, std::optional<std::int64_t>(5));
    EXPECT_TRUE(is<net::Request::LoadSpaceMembers>(asked[1]));

    // The general channel: nobody manages and nobody leaves.
    f.edit([&](Sevo& s, auto&) { s.loaded.members[7] = s.loaded.members[kChannel]; });
    // The general channel gets the same member list as channel 8, so the different rules come from
    // the channel and not from missing members.
    EXPECT_EQ(channel::member_rules(f.s(), 7).may_manage, false);
    EXPECT_EQ(channel::member_rules(f.s(), 7).leave_hidden, true);
    // A private channel: only its owners manage.
    f.edit([&](Sevo& s, auto&) { s.loaded.me->domains.front().spaces[1].is_private = true; });
    EXPECT_FALSE(channel::member_rules(f.s(), kChannel).may_manage);
    // Puts the user's id on the owner's entry. The channel is still private, so ownership alone
    // turns the answer to yes.
    f.edit([&](Sevo& s, auto&) { s.loaded.members[kChannel][0].id = 4; });
    EXPECT_TRUE(channel::member_rules(f.s(), kChannel).may_manage);
}

} // namespace space_page_tests

namespace space_page_tests {

TEST(SpaceActions, DialogsAndPanelsQueueTheirRequests) {
    Offline o;
    o.me();
    // Reading the kinds empties the queue, so each call reports only what was asked for since the
    // previous one.
    auto kinds = [&] {
        std::vector<int> out;
        for (const auto& r : o.drain())
            out.push_back(r.index());
        return out;
    };
    using Rq = net::Request;
    // Opening and drawing the channel first lets the page's own requests be drained, so they do
    // not mix with those of the actions.
    o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Space, kChannel}; });
    o.draw(); // the page asks for its tabs
    o.drain();
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.overlay = Overlay{};
        // The field differs from the channel's name, yet the call without the rename flag sends
        // nothing: the flag decides and not a comparison of texts.
        s.set_field(FieldId::ChanName, "  Nový  ", cx.app);
        channel::save_channel(s, kChannel, false, false, cx.app);
    });
    EXPECT_TRUE(kinds().empty()); // nothing changed: nothing sent, the panel still closes
    EXPECT_FALSE(o.s().nav.overlay);
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { channel::save_channel(s, kChannel, true, false, cx.app); });
    auto asked = o.drain();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].as<Rq::RenameSpace>()->name, "  Nový  ") << "the name goes as typed";

    // A note tab goes without its address even when the field holds one.
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.composing.tab_kind = "note";
        s.set_field(FieldId::TabName, " Zápis ", cx.app);
        s.set_field(FieldId::TabUrl, "https://example.com", cx.app);
        // Without a tab id the tab is added, with 41 that tab is updated. The name is trimmed in
        // the added one, unlike the channel's name above.
        channel::save_tab(s, kChannel, std::nullopt, cx.app);
        channel::save_tab(s, kChannel, 41, cx.app);
    });
    asked = o.drain();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].as<Rq::AddTab>()->url, "");
    EXPECT_EQ(asked[0].as<Rq::AddTab>()->name, "Zápis");
    // An added note carries an empty address, while an update leaves the address unset.
    EXPECT_FALSE(asked[1].as<Rq::UpdateTab>()->url);
    EXPECT_EQ(asked[1].as<Rq::UpdateTab>()->tab, 41);

    o.edit([](Sevo& s, auto&) {
        // The last argument is the present state and not the wanted one: a moderator now, so the
        // request says off.
        channel::toggle_moderator(s, kChannel, 5, true);
        // The open panel is about the channel being left, so leaving has to close it along with
        // the pane.
        s.nav.overlay = Overlay{OverlayKind::Space, SpaceSubject{kChannel}};
        sevo_app::ui::details::leave_space(s, kChannel);
    });
    asked = o.drain();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_FALSE(asked[0].as<Rq::SetModerator>()->on);
    // No person in the request stands for the user, so leaving is the removal of a member without
    // a name.
    EXPECT_FALSE(asked[1].as<Rq::SetSpaceMember>()->person);
    EXPECT_TRUE(asked[1].as<Rq::SetSpaceMember>()->remove);
    EXPECT_EQ(o.s().nav.pane, Pane{});
    EXPECT_FALSE(o.s().nav.overlay);

    // Archiving or deleting a channel asks first: the dialog, no request.
    o.edit([&](Sevo& s, auto& cx) { channel::archive_channel(s, kChannel, o.w->window(), cx); });
    o.edit([&](Sevo& s, auto& cx) { channel::delete_channel(s, kChannel, o.w->window(), cx); });
    // Both questions stay open one over the other, as neither was answered.
    EXPECT_EQ(kit::dialog_count(o.w->window(), o.t.app()), 2u);
    EXPECT_TRUE(kinds().empty());
}

} // namespace space_page_tests

namespace space_page_tests {

// A chat's file list gives each file's size as the team views write it.
TEST(SpacePage, FileListSizesWithADecimalPoint) {
    // Below 1024 the size is in bytes, below 1048576 in whole kB, rounded: 1100 / 1024 is 1.07 and
    // shows 1, 1600 / 1024 is 1.56 and shows 2. The unit is chosen before rounding, so 1048575
    // shows 1024 kB and not 1.0 MB.
    Fixture f;
    f.show(kGroup);
    struct Case {
        std::int64_t bytes;
        const char* shown;
    };
    const std::vector<Case> cases = {{1023, "1023 B"},     {1100, "1 kB"},      {1600, "2 kB"},
                                     {1048575, "1024 kB"}, {1048576, "1.0 MB"}, {1572864, "1.5 MB"}};
    f.edit([&](Sevo& s, auto&) {
        // Chooses the file view of the group directly; without the group's id beside it the side
        // would not apply to this space.
        s.space_page.side = std::pair{kGroup, std::uint8_t(0)};
        auto& files = s.loaded.space_files[kGroup];
        for (std::size_t i = 0; i < cases.size(); ++i)
            files.push_back({std::int64_t(i + 1), "f.bin", cases[i].bytes, "", 70, {5, "Petr"}, 0, "", 0});
    });
    f.redraw();
    ASSERT_TRUE(f.found("files-page"));
    // The rows are numbered by file id, from 1. The search takes in the name before and the comma
    // after, so a longer number or another unit cannot match by accident.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_NE(f.host->text("filed-" + std::to_string(i + 1))
                      .find(std::string("Petr, ") + cases[i].shown + ","),
                  std::string::npos)
            << cases[i].bytes;
}

// The files of a list ask for the previews of their pictures, a file named
// just by its kind among them.
TEST(SpacePage, FileListAsksForThePreviewsOfItsPictures) {
    Fixture f;
    f.drain();
    // The capital ending checks that the kind is recognised whatever its case.
    net::Filed a{1, "a.PNG", 10, "", 70, {5, "Petr"}, 0, "", 0};
    net::Filed bare = a, other = a;
    bare.file = 2, bare.name = "png";
    other.file = 3, other.name = "zprava.pdf";
    // Fed as a reply and not written into the state, because it is the arrival of the list that
    // asks for the previews.
    f.reply(net::Reply::SpaceFiles{{a, bare, other}, kGroup});
    std::vector<std::string> asked;
    // The last part of a preview's address is the file's id, so the list shows which files were
    // asked for and in what order; the PDF, file 3, must not be among them.
    for (const auto& r : f.drain())
        if (const auto* p = r.as<net::Request::FetchPicture>())
            asked.push_back(p->url.substr(p->url.rfind('/') + 1));
    EXPECT_EQ(asked, (std::vector<std::string>{"1", "2"}));
}

} // namespace space_page_tests
