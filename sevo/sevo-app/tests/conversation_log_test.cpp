// The space chat log and its entries in the headless harness: grouping and
// day separators in Prague time, the sides of own and others' messages,
// bubble widths, read marks, the older-page button, the stick to the bottom,
// and the older-page request reaching the loopback team server.
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/window/main_window.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include "main_window_harness.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"
#include "test_team/team_server.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>
#include <gui/scene.hpp>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <variant>

namespace conversation_log_test {

namespace net = sevo_app::net;
namespace when = sevo_app::when;
using namespace sevo_app::ui;
using namespace sevo_app::ui::chat;
using namespace std::chrono_literals;

// 2025-03-06 00:00 in Prague (23:00 UTC the day before).
constexpr std::int64_t kMidnight = 1741215600;
// Noon of 5 March in Prague.
constexpr std::int64_t kNoon = kMidnight - 12 * 3600;
// "Now" for the date words: 10:00 on 6 March.
constexpr std::int64_t kNow = kMidnight + 10 * 3600;

// The clock is handed over by address, so this stays a plain function. With it fixed at 10:00 on 6
// March, a message from 5 March reads "včera" and one from after midnight reads "dnes" on every
// run.
std::int64_t now_value() {
    return kNow;
}

// Prague time and a fixed clock for one test.
struct Prague : main_window_harness::ZoneAndClock {
    // The zone matters as much as the clock: in March Prague is one hour ahead of UTC, and the
    // cases around midnight below depend on that hour.
    Prague() : ZoneAndClock("Europe/Prague", &now_value) {}
};

// Names repeat every eight ids, except that id 4, the user, is always Jana. Id 12 also leaves
// remainder 4 but gets "Karel". Ids must not be negative, since the remainder indexes the array
// directly.
net::Who person(std::int64_t id) {
    static const char* names[] = {"Eva", "Jan", "Petr", "Olga", "Karel", "Marie", "Tomáš", "Věra"};
    net::Who w;
    w.id = id;
    w.name = id == 4 ? "Jana Nováková" : names[id % 8];
    return w;
}

// Times are Unix seconds. Fields not set here keep their defaults, so a test adds cards, files,
// readers or the deleted flag itself.
net::Msg msg(std::int64_t id, std::int64_t author, std::int64_t at, std::string body = "ahoj") {
    net::Msg m;
    m.id = id;
    m.author = person(author);
    m.at = at;
    m.body = std::move(body);
    return m;
}

// Ids start at 10, so the user (4) is never among the first readers, and the names run Petr, Olga,
// Karel, Marie, Tomáš, Věra, then Eva for id 16. The tooltip texts in the read mark tests rely on
// this order.
std::vector<net::Who> readers(std::int64_t n) {
    std::vector<net::Who> out;
    for (std::int64_t i = 0; i < n; ++i)
        out.push_back(person(10 + i));
    return out;
}

// The user (4) in one team with a channel of five (7) and a direct chat (9).
net::Me account() {
    // Only these two spaces are loaded. A test that names another space, such as 99, exercises the
    // path where the log finds no member count.
    net::Me me;
    me.id = 4;
    net::Domain d;
    d.id = 1;
    net::Space channel;
    channel.id = 7;
    channel.kind = "channel";
    channel.members = 5;
    net::Space direct;
    direct.id = 9;
    direct.kind = "direct";
    direct.members = 2;
    d.spaces = {channel, direct};
    me.domains = {d};
    return me;
}

// Fixture for drawing the log alone, without the rest of the main window. The chat, the popped
// flag and the height are read anew on each draw, so a test can change them after opening and call
// draw to see the result. The object must outlive its window, because the render closure keeps a
// pointer to it.
struct Log : main_window_harness::MainSheet {
    Prague zone;
    net::Chat chat;
    gui::ScrollHandle scroll;
    bool popped = false;
    float height = 600;

    Log() {
        edit([](Sevo& s) {
            s.loaded.me = account();
            // The log follows the system's zone rules, not this offset.
            s.local.utc_offset = when::Offset::of(0);
        });
        // The channel of five is the default. Tests that need the two-person layout or its read
        // marks switch to space 9 before opening.
        chat.space = 7;
    }
    gui::TestWindow open(gui::Size size = {900, 700}) {
        auto entity = main;
        return f.open(
            [this, entity, size](gui::Window& w, gui::App& app) {
                // The log needs a context of the Sevo entity, so it is rendered inside an update
                // of that entity, and the finished element is passed out as the result.
                gui::AnyElement log = entity.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
                    return render_conversation(s, chat, scroll, popped, w, cx);
                });
                // The size is copied into the closure while the height is read through the
                // fixture. The box has a definite height, so a log longer than it has to scroll.
                return gui::AnyElement(gui::div()
                                            .w(gui::px(size.width - 40))
                                            .h(gui::px(height))
                                            .flex_col()
                                            .font_family(".SystemUIFont")
                                            .child(std::move(log)));
            },
            size);
    }
    // Empties the queue without waiting and keeps the order of sending. Call it once before a
    // click to throw away earlier requests, then again after it, so that what comes back belongs
    // to the click.
    std::vector<net::Request> drain() {
        std::vector<net::Request> out;
        while (auto r = s().session.requests->try_recv())
            out.push_back(std::move(*r));
        return out;
    }
    // Uses the bounds of the last drawn frame, so the element must already be on screen. The point
    // is two pixels inside the left edge at half height, and the closing draw makes the hovered
    // state visible to the next check.
    void hover(gui::TestWindow& w, std::string_view id) {
        const gui::Bounds b = w.bounds(id);
        w.mouse_move({b.origin.x + 2, b.origin.y + b.size.height / 2});
        w.draw();
    }
};

// The match is on a whole painted text, not on a part of one: the day test finds "včera 23:58" and
// yet expects "včera" alone to be absent.
bool painted(gui::TestWindow& w, std::string_view text) {
    return view_sheet::painted_text(w, text) != nullptr;
}

// ---- grouping and days ----

TEST(ChatLog, GroupingAndDayChangesFollowPragueTime) {
    Prague zone;
    // The zero offset is a decoy. Read as UTC, the pair around kMidnight would fall on one day and
    // the pair around utc_midnight on two, the reverse of what the last two cases expect.
    const when::Zone z{true, when::Offset::of(0)};
    const std::int64_t utc_midnight = kMidnight + 3600;
    struct Case {
        std::int64_t author_before, before, author, at;
        bool grouped, new_day;
    };
    // The gap that still groups ends just short of five minutes: 299 seconds groups, 300 does not.
    // The pair around Prague midnight is only 60 seconds apart with one author, so it is the day
    // change alone that splits it.
    const Case cases[] = {
        {4, kNoon, 4, kNoon + 299, true, false},
        {4, kNoon, 4, kNoon + 300, false, false},
        {4, kNoon, 6, kNoon + 10, false, false},
        {4, kNoon + 100, 4, kNoon, true, false}, // an earlier time groups too
        {4, kMidnight - 30, 4, kMidnight + 30, false, true},
        {4, utc_midnight - 30, 4, utc_midnight + 30, true, false}, // 1:00 in Prague
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // The order of the arguments matters: the first message is the one standing above in the
        // log, the second the one being judged against it.
        const net::Msg a = msg(1, c.author_before, c.before), b = msg(2, c.author, c.at);
        EXPECT_EQ(groups_with(a, b, z), c.grouped) << c.before << " " << c.at;
        EXPECT_EQ(opens_day(a, b, z), c.new_day) << c.before << " " << c.at;
    }
}

TEST(ChatLog, GroupedEntriesAndDaySeparatorsAsDrawn) {
    Log l;
    // A long first bubble keeps its actions bar off the author's name.
    l.chat.messages = {msg(1, 6, kMidnight - 90, "Dobrý večer, posílám shrnutí dnešní porady"),
                       msg(2, 6, kMidnight - 60),
                       msg(3, 6, kMidnight + 30), msg(4, 5, kMidnight + 60)};
    auto w = l.open();
    // The first message carries the date in its time, and no separator.
    EXPECT_TRUE(painted(w, "včera 23:58"));
    EXPECT_FALSE(painted(w, "včera"));
    // The message after midnight opens a new day and a new group.
    EXPECT_TRUE(painted(w, "dnes"));
    EXPECT_TRUE(painted(w, "0:00"));
    struct Row {
        std::int64_t id;
        std::size_t i;
        bool head;
    };
    // Two numberings are in use. Faces and bubbles are named by message id, while authors and rows
    // are named by place in the list, so message 2 is "face-2" but "chat-author-1". Message 3
    // heads a group although it follows message 2 by 90 seconds, because midnight lies between
    // them.
    for (const Row r : {Row{1, 0, true}, Row{2, 1, false}, Row{3, 2, true}, Row{4, 3, true}}) {
        const std::string i = std::to_string(r.i);
        EXPECT_EQ(w.find("face-" + std::to_string(r.id)).has_value(), r.head) << r.id;
        EXPECT_EQ(w.find("chat-author-" + i).has_value(), r.head) << r.id;
    }
    // A grouped message shows its time only while hovered.
    EXPECT_FALSE(painted(w, "23:59"));
    // Row 1 is the second message, id 2, sent at 23:59 and grouped under the first.
    l.hover(w, "chat-msg-1");
    EXPECT_TRUE(painted(w, "23:59"));
    // The grouped bubble lines up with the group's first one.
    EXPECT_FLOAT_EQ(w.bounds("chat-bubble-2").origin.x, w.bounds("chat-bubble-1").origin.x);

    // The author's name opens the person card.
    l.drain();
    ASSERT_TRUE(w.click("chat-author-0"));
    l.f.t.run_until_parked();
    ASSERT_TRUE(l.s().nav.overlay);
    EXPECT_EQ(l.s().nav.overlay->kind, OverlayKind::Person);
    // The card must carry the author's id. A subject of another type would make the get throw and
    // fail the test.
    EXPECT_EQ(std::get<PersonSubject>(l.s().nav.overlay->of).person, 6);
}

// ---- sides and layouts ----

TEST(ChatEntry, OwnMessagesStandRightUnlessCompact) {
    struct Case {
        std::int64_t author;
        bool compact;
        bool avatar_left;
        bool name;
        float chip;
    };
    // A two-person chat: names only in the compact layout.
    const Case cases[] = {
        {6, false, true, false, 32},
        {4, false, false, false, 32},
        {6, true, true, true, 24},
        {4, true, true, true, 24},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Log l;
        l.chat.space = 9;
        l.edit([&](Sevo& s) { s.local.compact = c.compact; });
        l.chat.messages = {msg(1, c.author, kNoon)};
        auto w = l.open();
        const gui::Bounds chip = w.bounds("face-1"), bubble = w.bounds("chat-bubble-1"),
                           log = w.bounds("chat");
        // Comparing the left edges is enough to tell the side: the avatar stands either before the
        // bubble or after it.
        EXPECT_EQ(chip.origin.x < bubble.origin.x, c.avatar_left) << c.author << c.compact;
        EXPECT_EQ(w.find("chat-author-0").has_value(), c.name) << c.author << c.compact;
        EXPECT_FLOAT_EQ(chip.size.width, c.chip) << c.author << c.compact;
        if (!c.avatar_left) // own bubbles end at the log's right edge (less its padding)
            EXPECT_NEAR(chip.origin.x + chip.size.width, log.origin.x + log.size.width - 20, 1);
        else
            EXPECT_NEAR(chip.origin.x, log.origin.x + 20, 1);
    }
}

// The expected width is the text width plus 30, so 100 gives 130. A text of 5 would give 35 and is
// raised to 48, or to 220 when the message quotes another.
TEST(ChatEntry, BubbleWidths) {
    struct Case {
        const char* what;
        float viewport;
        bool popped;
        float text;
        float width;
        net::Msg m;
    };
    // Builds a fresh message for each row and lets the row change only what it is about, so no
    // card leaks from one case into the next.
    auto with = [](auto f) {
        net::Msg m = msg(1, 6, kNoon);
        f(m);
        return m;
    };
    // The cards stay empty because their presence alone decides the width here.
    net::CallTile call;
    net::GameCard game;
    net::PollCard poll;
    net::MeetingCard meeting;
    net::Screen screen;
    // Order and limits show in the pairs. A call beats a meeting, giving 440 and not 488. Deleting
    // a call brings back the plain 130, but a deleted screen keeps its width. In a narrow viewport
    // the limit wins over the card, so a call shrinks from 440 to 160.
    const Case cases[] = {
        {"plain", 1200, false, 100, 130, with([](net::Msg&) {})},
        {"tiny", 1200, false, 5, 48, with([](net::Msg&) {})},
        {"tiny reply", 1200, false, 5, 220,
         with([](net::Msg& m) { m.more().reply_to = net::Quote{}; })},
        {"call", 1200, false, 100, 440, with([&](net::Msg& m) { m.more().call = call; })},
        {"deleted call", 1200, false, 100, 130, with([&](net::Msg& m) {
             m.more().call = call;
             m.deleted = true;
         })},
        {"call before meeting", 1200, false, 100, 440, with([&](net::Msg& m) {
             m.more().meeting = meeting;
             m.more().call = call;
         })},
        {"game", 1200, false, 100, 328, with([&](net::Msg& m) { m.more().game = game; })},
        {"poll", 1200, false, 100, 388, with([&](net::Msg& m) { m.more().poll = poll; })},
        {"meeting", 1200, false, 100, 488, with([&](net::Msg& m) { m.more().meeting = meeting; })},
        {"file", 1200, false, 100, 589.5f, with([](net::Msg& m) { m.files.resize(1); })},
        {"link", 1200, false, 100, 589.5f, with([](net::Msg& m) { m.more().links.resize(1); })},
        {"deleted screen", 1200, false, 100, 589.5f, with([&](net::Msg& m) {
             m.more().screen = screen;
             m.deleted = true;
         })},
        {"narrow", 500, false, 1000, 160, with([](net::Msg&) {})},
        {"narrow call", 500, false, 1000, 160, with([&](net::Msg& m) { m.more().call = call; })},
        {"popped", 500, true, 1000, 322.5f, with([](net::Msg&) {})},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // The text width is passed as a callable, so a row can supply a bare number and the test
        // needs no fonts or window.
        EXPECT_FLOAT_EQ(bubble_width(c.m, c.viewport, c.popped, [&] { return c.text; }), c.width)
            << c.what;
    }
}

TEST(ChatEntry, ShortTextBubbleFitsItsTextAndCardsDropTheFrame) {
    Log l;
    // The body has formatting marks that the painted text looked for below lacks, so finding that
    // text shows the marks were taken out before drawing.
    const std::string body = "Posílám *podklady* k `poradě`, viz @Petr.";
    net::Msg text = msg(1, 6, kNoon, body);
    net::Msg card = msg(2, 5, kNoon + 600, "");
    card.more().call = net::CallTile{};
    // Copied after the call is attached, so the deleted message still holds its card. What the
    // last checks show is that the deleted flag outweighs it. The steps of 600 seconds and the
    // change of author keep the messages from grouping.
    net::Msg gone = card;
    gone.id = 3;
    gone.deleted = true;
    gone.at += 600;
    l.chat.messages = {text, card, gone};
    auto w = l.open({1400, 700});
    const float measured = natural_text_width(body, l.f.t.app().text_system(), ".SystemUIFont");
    // Guards the next check: a measured width near zero would let the minimum bubble width decide
    // instead of the text.
    EXPECT_GT(measured, 100);
    EXPECT_FLOAT_EQ(w.bounds("chat-bubble-1").size.width, measured + 30);
    // The body fits on one line.
    auto drawn = view_sheet::painted_text(w, "Posílám podklady k poradě, viz @Petr.");
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->line_count, 1);
    // A card draws its own frame; a deleted message is a plain bubble again.
    EXPECT_FALSE(w.find("chat-bubble-2")->style.background);
    EXPECT_FLOAT_EQ(w.bounds("chat-bubble-2").size.width, 440);
    EXPECT_TRUE(w.find("chat-bubble-3")->style.background);
    // As wide as the note drawn in its place.
    EXPECT_FLOAT_EQ(w.bounds("chat-bubble-3").size.width,
                    natural_text_width(kDeletedText, l.f.t.app().text_system(), ".SystemUIFont") +
                        30);
}

TEST(ChatEntry, HighlightAndActionsBar) {
    for (bool popped : {false, true}) {
        Log l;
        l.popped = popped;
        // The mark holds a message id, not a place in the list, so it is bubble 2 that takes the
        // highlighted border.
        l.edit([](Sevo& s) { s.nav.scroll_mark = 2; });
        net::Msg gone = msg(3, 6, kNoon + 1200);
        gone.deleted = true;
        l.chat.messages = {msg(1, 6, kNoon), msg(2, 5, kNoon + 600), gone};
        auto w = l.open();
        EXPECT_EQ(w.find("chat-bubble-2")->style.border_color, style::c(0x5F7434));
        EXPECT_EQ(w.find("chat-bubble-1")->style.border_color, style::c(0xFDFDFC));
        // Row 1 holds message 2, whose bar must appear unless the log is popped out. Row 2 holds
        // the deleted message 3, which gets no bar in either form.
        l.hover(w, "chat-msg-1");
        EXPECT_EQ(w.find("fw-2").has_value(), !popped) << popped;
        l.hover(w, "chat-msg-2");
        EXPECT_FALSE(w.find("fw-3")) << popped;
        // An open reaction picker keeps its bar while the pointer is elsewhere.
        l.edit([](Sevo& s) { s.nav.overlay = Overlay{OverlayKind::Reactions, MessageSubject{1}}; });
        w.draw();
        EXPECT_EQ(w.find("fw-1").has_value(), !popped) << popped;
    }
}

// The actions bar over a short message of someone else's stands past the
// sender's name and the time above the bubble, not over them.
TEST(ChatEntry, TheActionsBarLeavesTheHeaderInSight) {
    Log l;
    // An hour between the two and different authors give each message a header of its own, and the
    // short bodies leave the bubbles narrower than those headers.
    l.chat.messages = {msg(1, 6, kNoon, "ok"), msg(2, 5, kNoon + 3600, "dobře")};
    auto w = l.open();
    for (std::int64_t i : {0, 1}) {
        const std::string id = std::to_string(i + 1);
        // The header, drawn before the bar shows: the texts on the author's
        // line, from the name on.
        w.mouse_move({0, 0});
        w.draw();
        ASSERT_FALSE(w.find("q-" + id + "-\xF0\x9F\x91\x8D"));
        const gui::Bounds author = w.bounds("chat-author-" + std::to_string(i));
        // Starts at the right edge of the name and grows over every text that begins at or after
        // the name and whose vertical middle lies within the author's line. That takes in the time
        // without naming its element.
        float header_right = author.origin.x + author.size.width;
        for (auto& p : w.window().scene().primitives)
            if (auto* t = std::get_if<gui::TextPrim>(&p.kind)) {
                // A text primitive carries its size either in a layout or in a single line, so
                // both are tried, and one with neither counts as zero wide.
                const float width = t->layout ? t->layout->size.width : t->line ? t->line->width : 0;
                const float middle = t->origin.y + (t->layout ? t->layout->size.height / 2 : 6);
                if (t->origin.x >= author.origin.x && middle > author.origin.y &&
                    middle < author.origin.y + author.size.height)
                    header_right = std::max(header_right, t->origin.x + width);
            }
        // Without this the main check could pass for nothing: a bar placed over a bubble wider
        // than its header would clear the header anyway.
        ASSERT_GT(header_right, w.bounds("chat-bubble-" + id).size.width + author.origin.x)
            << "the header is no wider than the bubble: nothing to show";
        l.hover(w, "chat-bubble-" + id);
        const auto first = w.find("q-" + id + "-\xF0\x9F\x91\x8D");
        ASSERT_TRUE(first) << "no bar over message " << id;
        EXPECT_GE(first->bounds.origin.x, header_right)
            << "the bar over message " << id << " covers its header";
    }
}

// In a run of short messages the pointer goes from a message up onto its
// actions bar, which covers the message above: the bar stays the one of
// the message it left, and its buttons take the click.
TEST(ChatEntry, TheActionsBarOfAShortMessageInARunCanBeReached) {
    for (std::int64_t author : {6, 4}) { // someone else's run, the user's own
        Log l;
        // Twenty seconds apart, all six fall into one group, so rows 2 to 6 have no header between
        // them and a bar reaches over the row above.
        for (std::int64_t i = 1; i <= 6; ++i)
            l.chat.messages.push_back(msg(i, author, kNoon + 20 * i, "ok"));
        auto w = l.open();
        // Only inner messages are tried, so each has a neighbour above whose bar could wrongly
        // take over.
        for (std::int64_t i : {3, 4, 5}) {
            const std::string id = std::to_string(i);
            const gui::Bounds bubble = w.bounds("chat-bubble-" + id);
            w.mouse_move({bubble.origin.x + bubble.size.width / 2, bubble.origin.y + bubble.size.height / 2});
            w.draw();
            ASSERT_TRUE(w.find("sv-" + id)) << author << ": no bar over message " << id;
            // Along the message's line to below the bar, then up onto it,
            // step by step, as a hand moves the pointer.
            const gui::Bounds save = w.bounds("sv-" + id);
            // Two pixels below the bubble's top edge keeps the sideways part of the path on the
            // message itself.
            const float line = bubble.origin.y + 2;
            // Sixteen points: eight go sideways to the button's middle and eight go up to it. A
            // single jump onto the button would never cross the places where the bar could be
            // lost.
            std::vector<gui::Point> path;
            for (int step = 1; step <= 8; ++step)
                path.push_back({bubble.center().x + (save.center().x - bubble.center().x) * float(step) / 8, line});
            for (int step = 1; step <= 8; ++step)
                path.push_back({save.center().x, line + (save.center().y - line) * float(step) / 8});
            for (const gui::Point p : path) {
                // The second frame is drawn with the pointer at rest, so a bar that appears in one
                // frame and is gone in the next is caught.
                w.mouse_move(p);
                w.draw();
                w.draw();
            }
            EXPECT_TRUE(w.find("sv-" + id)) << author << ": the bar of message " << id << " went";
            EXPECT_FALSE(w.find("sv-" + std::to_string(i - 1)))
                << author << ": the pointer on the bar of message " << id << " shows the bar above";
            l.drain();
            ASSERT_TRUE(w.click("sv-" + id)) << author << ": " << id;
            l.f.t.run_until_parked();
            const auto sent = l.drain();
            // Other requests may go out with the click; what counts is a save naming this very
            // message and not its neighbour.
            EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const net::Request& r) {
                const auto* save_request = r.as<net::Request::SaveMessage>();
                return save_request && save_request->message == i;
            })) << author << ": the click on the bar of message " << id << " saved nothing of it";
            // Takes the pointer off the log so that the next message starts without a bar left
            // from this one.
            w.mouse_move({0, 0});
            w.draw();
        }
    }
}

// ---- read marks ----

TEST(ReadMarks, TextAndReadersBySizeOfChat) {
    struct Case {
        std::int64_t space;
        std::int64_t author;
        std::int64_t readers;
        const char* text; // nullptr: no marks
        const char* tooltip;
    };
    // In the channel up to six readers are listed by name. From seven on, five are named and the
    // rest counted, so seven gives "a 2 další". A small chat shows only a word and no tooltip.
    const Case cases[] = {
        {9, 4, 2, "Zobrazeno", nullptr},
        {99, 4, 2, "Zobrazeno", nullptr}, // a space not loaded counts as small
        {7, 4, 2, "Přečetli: 2", "Petr, Olga"},
        {7, 4, 6, "Přečetli: 6", "Petr, Olga, Karel, Marie, Tomáš, Věra"},
        {7, 4, 7, "Přečetli: 7", "Petr, Olga, Karel, Marie, Tomáš a 2 další"},
        {7, 4, 0, nullptr, nullptr},
        {7, 6, 3, nullptr, nullptr}, // someone else's message
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Log l;
        l.chat.space = c.space;
        net::Msg m = msg(1, c.author, kNoon);
        // Readers are set even on someone else's message, so the missing marks in the last case
        // come from the author and not from an empty list.
        m.more().seen = readers(c.readers);
        l.chat.messages = {m};
        auto w = l.open();
        if (!c.text) {
            EXPECT_FALSE(w.find("seen-1")) << c.space << " " << c.readers;
            continue;
        }
        // The newest own message shows its marks without hovering.
        EXPECT_EQ(w.text("seen-1"), c.text);
        l.hover(w, "seen-1");
        // The tooltip appears only after a delay, so the test clock is moved on by hand. The same
        // wait runs before the check for no tooltip, which would otherwise pass too early.
        l.f.t.advance_clock(700ms);
        w.draw();
        if (c.tooltip)
            EXPECT_EQ(w.text("tooltip"), c.tooltip);
        else
            EXPECT_FALSE(w.find("tooltip"));
    }
}

TEST(ReadMarks, OlderOwnMessagesShowThemOnlyWhileHovered) {
    for (bool compact : {false, true}) {
        Log l;
        l.chat.space = 9;
        l.edit([&](Sevo& s) { s.local.compact = compact; });
        // An hour apart, so the two do not group, and the second is the newest message of the
        // user.
        net::Msg older = msg(1, 4, kNoon), newest = msg(2, 4, kNoon + 3600);
        older.more().seen = newest.more().seen = readers(1);
        l.chat.messages = {older, newest};
        auto w = l.open();
        EXPECT_FALSE(w.find("seen-1"));
        ASSERT_TRUE(w.find("seen-2"));
        const gui::Bounds log = w.bounds("chat"), marks = w.bounds("seen-2");
        if (compact)
            EXPECT_NEAR(marks.origin.x, log.origin.x + 20 + 32, 1);
        else
            EXPECT_NEAR(marks.origin.x + marks.size.width, log.origin.x + log.size.width - 20, 1);
        // The standalone line stands under the entry.
        EXPECT_GE(marks.origin.y, w.bounds("chat-msg-1").origin.y + w.bounds("chat-msg-1").size.height);
        // Row 0 is the older message, id 1, whose marks were absent until now.
        l.hover(w, "chat-msg-0");
        if (compact) {
            // Laid out like others' messages, which carry no marks.
            EXPECT_FALSE(w.find("seen-1"));
            continue;
        }
        // Inside the entry, on the inner side of the bubble.
        EXPECT_EQ(w.text("seen-1"), "Zobrazeno");
        EXPECT_LT(w.bounds("seen-1").origin.x, w.bounds("chat-bubble-1").origin.x);
    }
}

// ---- the head of the log and its end ----

TEST(ChatLog, OlderPageButtonEmptyStateAndUnsentRows) {
    struct Case {
        bool more, popped, with_messages;
        bool button, empty;
        std::optional<std::int64_t> before;
    };
    // The button needs more pages and a log that is not popped out. The empty note needs no
    // messages and no more pages, so an empty log with older pages does not claim to be empty. The
    // request asks for what precedes the first message, id 11, or names no bound when there is
    // none.
    const Case cases[] = {
        {true, false, false, true, false, std::nullopt},
        {true, false, true, true, false, 11},
        {true, true, true, false, false, std::nullopt},
        {true, true, false, false, false, std::nullopt},
        {false, false, false, false, true, std::nullopt},
        {false, true, false, false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Log l;
        l.popped = c.popped;
        l.chat.more = c.more;
        if (c.with_messages)
            l.chat.messages = {msg(11, 6, kNoon), msg(12, 5, kNoon + 60)};
        // One unsent message for this space, one for another space and one for a thread. Only the
        // first may show, and it does so even beside the empty note.
        l.edit([](Sevo& s) {
            s.composing.unsent.push_back({1, std::nullopt, 7, "zpráva do kanálu"});
            s.composing.unsent.push_back({2, std::nullopt, 9, "zpráva jinam"});
            s.composing.unsent.push_back({3, 70, std::nullopt, "zpráva do vlákna"});
        });
        auto w = l.open();
        const std::string all = w.text(c.popped ? "popped-chat" : "chat");
        EXPECT_EQ(w.find("older").has_value(), c.button) << c.more << c.popped;
        EXPECT_EQ(all.find("Zatím žádné zprávy") != std::string::npos, c.empty);
        EXPECT_NE(all.find("zpráva do kanálu"), std::string::npos);
        EXPECT_EQ(all.find("zpráva jinam"), std::string::npos);
        EXPECT_EQ(all.find("zpráva do vlákna"), std::string::npos);
        if (!c.button)
            continue;
        EXPECT_EQ(w.text("older"), "Načíst starší");
        l.drain();
        ASSERT_TRUE(w.click("older"));
        l.f.t.run_until_parked();
        const auto sent = l.drain();
        // Exactly one request: a click that asked for the same page twice would fail here.
        ASSERT_EQ(sent.size(), 1u);
        const auto* load = sent[0].as<net::Request::LoadChat>();
        ASSERT_TRUE(load);
        EXPECT_EQ(load->space, 7);
        EXPECT_EQ(load->before, c.before);
    }
}

TEST(ChatLog, SticksToTheBottomOnlyWithinFourPixels) {
    struct Case {
        bool popped;
        ModalState modal;
        float short_by;
        bool follows;
    };
    constexpr auto closed = ModalState::Closed, open = ModalState::Open;
    // Four pixels from the end still follows and five does not. An open modal stops the main log
    // from following even at the very end, but not the popped one.
    const Case cases[] = {
        {false, closed, 4, true}, {false, closed, 5, false}, {false, open, 0, false},
        {true, open, 0, true},    {true, closed, 5, false},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Log l;
        l.popped = c.popped;
        l.height = 300;
        // Alternating authors ten minutes apart never group, which makes thirty full entries, far
        // more than the 300 pixels hold.
        for (int i = 0; i < 30; ++i)
            l.chat.messages.push_back(msg(100 + i, 5 + i % 2, kNoon + 600 * i));
        auto w = l.open();
        const float first_max = l.scroll.max_offset().y;
        ASSERT_GT(first_max, 100);
        // The first frame starts at the end.
        EXPECT_FLOAT_EQ(l.scroll.offset().y, -first_max);
        l.edit([&](Sevo& s) { s.window_sync.modal_state = c.modal; });
        // Offsets are negative: 0 is the top and minus the maximum is the end. With a short_by of
        // 4 the log rests four pixels above the end as it was before the new message.
        l.scroll.set_offset({0, -(first_max - c.short_by)});
        l.chat.messages.push_back(msg(500, 6, kNoon + 86400, "nová"));
        // The position is read after a second frame, so a scroll that settles from the first
        // frame's layout is counted too.
        w.draw();
        w.draw();
        const float max = l.scroll.max_offset().y;
        // The end must have moved, or following and staying put could not be told apart.
        ASSERT_GT(max, first_max);
        if (c.follows)
            EXPECT_FLOAT_EQ(l.scroll.offset().y, -max) << c.popped << int(c.modal) << c.short_by;
        else
            EXPECT_FLOAT_EQ(l.scroll.offset().y, -(first_max - c.short_by))
                << c.popped << int(c.modal) << c.short_by;
    }
}

// A long log keeps to its end, and a caller revealing a row by its place
// gets that entry in view.
TEST(ChatLog, LongLogKeepsItsEndAndRevealsARow) {
    Log l;
    l.height = 300;
    // Entry 72 falls exactly on midnight (72 times 600 seconds is twelve hours after noon), so a
    // day change lies above the row revealed below.
    for (int i = 0; i < 150; ++i)
        l.chat.messages.push_back(msg(100 + i, 5 + i % 2, kNoon + 600 * i));
    auto w = l.open();
    w.draw();
    EXPECT_TRUE(w.find("chat-msg-149")) << "the end, where the log keeps to";
    EXPECT_FLOAT_EQ(l.scroll.offset().y, -l.scroll.max_offset().y);

    // Takes the place in the log, not the message id: place 75 holds message 175.
    l.scroll.scroll_to_item(75);
    w.draw();
    w.draw();
    ASSERT_TRUE(w.find("chat-msg-75"));
    const gui::Bounds row = w.bounds("chat-msg-75"), view = w.bounds("chat");
    // The two checks together ask only that the row and the view touch, so a partly visible row is
    // enough.
    EXPECT_GE(row.origin.y + row.size.height, view.origin.y);
    EXPECT_LE(row.origin.y, view.origin.y + view.size.height);
}

// ---- against the loopback team server ----

TEST(ChatLogOnline, OlderPagesAreAskedForWithAndWithoutBefore) {
    main_window_harness::SignedIn in("[]");
    gui::TestApp& t = in.t;
    test_team::TeamServer& server = in.server;
    auto sevo = in.entity();

    // A small root view that draws only the log against the signed-in state. It holds the chat by
    // pointer so that the test can put messages in between two draws.
    struct Host {
        gui::Entity<Sevo> sevo;
        net::Chat* chat;
        gui::ScrollHandle scroll;
        gui::AnyElement render(gui::Window& w, gui::Context<Host>& cx) {
            return gui::div().size_full().flex_col().child(
                sevo.update(cx.app, [&](Sevo& s, gui::Context<Sevo>& scx) {
                    return render_conversation(s, *chat, scroll, false, w, scx);
                }));
        }
    };
    net::Chat chat;
    chat.space = 7;
    chat.more = true;
    auto host = t.open_window<Host>({800, 600}, [&](gui::Window&, gui::Context<Host>&) {
        return Host{sevo, &chat, {}};
    });
    const std::string path = "/api/spaces/7/chat";
    // Requests to this path made before the first click are counted and skipped, so the index used
    // at the end points at the first click's request.
    const std::size_t before_clicks = server.requests_to(path).size();
    ASSERT_TRUE(host.click("older"));
    // The request travels to a real loopback server, so the test keeps running the app until it
    // arrives or the time left runs out.
    ASSERT_TRUE(t.run_until([&] { return server.requests_to(path).size() > before_clicks; }, test_peer::time_left()));

    chat.messages = {msg(41, 6, kNoon), msg(42, 6, kNoon + 60)};
    // The frame has to be drawn again before the click, so that the button acts on the filled
    // chat, whose first message is 41.
    host.draw();
    ASSERT_TRUE(host.click("older"));
    ASSERT_TRUE(t.run_until(
        [&] {
            for (const auto& r : server.requests_to(path))
                if (r.query == "before=41")
                    return true;
            return false;
        },
        test_peer::time_left()));
    const auto asked = server.requests_to(path);
    // With no messages there is nothing to page back from, so the first request has an empty query
    // where the second has "before=41".
    EXPECT_EQ(asked[before_clicks].query, "");
    EXPECT_EQ(asked[before_clicks].method, "GET");
    test_peer::take_warnings();
}

} // namespace conversation_log_test
