// Server-defined cards: the chart's axis, the texts of card values, and the
// card drawn in a headless window with the main entity, where typing,
// choosing and an action click send the card's own fields.
#include "main_window_harness.hpp"
#include "sevo_app/select/selectable.hpp"
#include "sevo_app/ui/chat/card_tree.hpp"
#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/ui/chat/unsent_row.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/busy_line.hpp"

#include "sevo_app_testing/card_records.hpp"
#include "sevo_app_testing/headless_window.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>

#include "test_peer/rows.hpp"
#include "test_peer/support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using main_window_harness::menu_labels;


namespace net = sevo_app::net;
namespace node = core_views::node;
namespace views = sevo_app::views;
using core_views::value::Binding;
using core_views::value::Value;
using sevo_app::ui::Sevo;
using Fact = core_views::show::Fact;
using Tone = core_views::show::Tone;

// NaN is dropped from the points while infinity is kept, so the axis tests need both.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The cases pin these rules: zero is within the axis, the ends are rounded outwards to whole
// steps, and an end already on a step stays. So 3, 7, 12 with step 5 ends at 15, and 15 alone ends
// at 15 too. With no point above zero the top is 1, which keeps the axis from having no height.
TEST(ChartAxis, StepTopBottomAndTicks) {
    struct Case {
        std::vector<std::optional<double>> points;
        double bottom, top;
        std::vector<double> ticks;
    };
    const Case cases[] = {
        {{3, 7, 12}, 0, 15, {0, 5, 10, 15}},
        {{-4, 10}, -5, 10, {-5, 0, 5, 10}},
        {{0.2, 0.9}, 0, 1, {0, 0.5, 1}},
        {{250}, 0, 300, {0, 100, 200, 300}},
        {{}, 0, 1, {0, 1}},
        {{0, 0, std::nullopt}, 0, 1, {0, 1}},
        {{-3}, -3, 1, {-3, -2, -1, 0, 1}},
        {{15}, 0, 15, {0, 5, 10, 15}},
        // Points that are no numbers count as absent.
        {{kNaN, 12}, 0, 15, {0, 5, 10, 15}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The argument is a list of series; each case has a single one.
        const views::ChartAxis axis = views::chart_axis({c.points});
        EXPECT_DOUBLE_EQ(axis.bottom, c.bottom);
        EXPECT_DOUBLE_EQ(axis.top, c.top);
        // Stops here on a wrong count, as the loop below indexes both lists.
        ASSERT_EQ(axis.ticks.size(), c.ticks.size()) << c.top;
        for (std::size_t i = 0; i < c.ticks.size(); ++i)
            EXPECT_NEAR(axis.ticks[i], c.ticks[i], 1e-12);
    }
    // An infinite point counts: with no step past it the axis spans the data.
    const views::ChartAxis endless = views::chart_axis({{12, kInf}});
    EXPECT_EQ(endless.top, kInf);
    EXPECT_EQ(endless.ticks, (std::vector<double>{0, kInf}));
    // The largest doubles still give a short finite axis.
    const double big = std::numeric_limits<double>::max();
    // The span from -max to max overflows a double to infinity, so an axis that simply subtracts
    // the ends would not stay finite.
    const views::ChartAxis edge = views::chart_axis({{big, -big}});
    EXPECT_TRUE(std::isfinite(edge.top) && std::isfinite(edge.bottom));
    // At most 64 steps, so that a huge range cannot fill memory with ticks.
    EXPECT_LE(edge.ticks.size(), 65u);
}

// The step is the count divided by eight, rounded up, so at most eight labels are drawn: 9 gives
// 2, and 100 gives 13, which labels 0, 13 and so on to 91. No categories still give 1, never a
// step of zero.
TEST(ChartAxis, CategoryLabelStep) {
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 1}, {8, 1}, {9, 2}, {100, 13}};
    for (auto [n, k] : cases)
        EXPECT_EQ(views::label_step(n), k) << n;
}

// Binds to the fact stored under "metric:", the name and "/5m"; the tests must use exactly that
// key.
Binding metric(const char* name) {
    return Binding(Binding::Metric{name, "5m"});
}

// Bindings are followed from fact to fact: a leads to b, so its text is b's 2.5. The facts loop
// and back point at each other and end in an empty text instead of running on.
TEST(CardValue, TextsToneAndBindingChains) {
    views::Facts facts;
    facts["metric:a/5m"] = Fact{Value(metric("b")), "", Tone::Busy};
    facts["metric:b/5m"] = Fact{Value(2.5), "", Tone::Alarm};
    facts["metric:loop/5m"] = Fact{Value(metric("back")), "", std::nullopt};
    facts["metric:back/5m"] = Fact{Value(metric("loop")), "", std::nullopt};
    // A list that holds itself: the first item gives "1", the second is already being resolved and
    // gives nothing, hence "1, " with the separator left over.
    facts["metric:self/5m"] = Fact{Value(Value::List{Value(1), Value(metric("self"))}), "", {}};
    struct Case {
        Value value;
        const char* text;
        std::optional<std::uint8_t> tone;
    };
    const Case cases[] = {
        {Value(Value::List{Value(1), Value(true), Value(), Value("a")}), "1, true, none, a", {}},
        {Value(-7), "-7", {}},
        {Value(0.1), "0.1", {}},
        {Value(metric("a")), "2.5", 4},
        {Value(metric("missing")), "", {}},
        {Value(metric("loop")), "", {}},
        {Value(metric("self")), "1, ", {}},
        {Value(Value::List{Value(metric("b")), Value(metric("b"))}), "2.5, 2.5", {}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // Text and tone are looked up by separate calls, and both have to end on the looping
        // facts. A list has no tone, even when each of its items has one.
        EXPECT_EQ(views::value_text(c.value, facts), c.text);
        EXPECT_EQ(views::value_tone(c.value, facts), c.tone) << c.text;
    }
}

// The values fit a sine around 0.675 with a swing of 0.325 over one period: the middle at 0, the
// peak 1.0 at a quarter, the low 0.35 at three quarters.
TEST(CardValue, BusyPulseSwingsBetweenItsBounds) {
    EXPECT_NEAR(views::pulse_opacity(0), 0.675f, 1e-6);
    EXPECT_NEAR(views::pulse_opacity(0.25f), 1.0f, 1e-6);
    EXPECT_NEAR(views::pulse_opacity(0.75f), 0.35f, 1e-6);
}

// A prefix names a message when "m" is followed by one whole signed number and nothing else. One
// sign is allowed, so "m+7" is 7 but "m+-1" is nothing. A number past 64 bits gives nothing rather
// than the nearest value; the largest that fits is still read.
TEST(CardAction, MessagePrefixes) {
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"m42", 42},         {"m-3", -3},         {"m+7", 7},     {"m", std::nullopt},
        {"m+", std::nullopt}, {"m-", std::nullopt}, {"m12a", std::nullopt},
        {"m+-1", std::nullopt}, {"x12", std::nullopt}, {"m99999999999999999999", std::nullopt},
        {"m9223372036854775807", INT64_MAX}};
    for (auto [prefix, id] : cases)
        EXPECT_EQ(views::card_message(prefix), id) << prefix;
}

// A carriage return before the line feed is dropped, and a line feed at the end closes the last
// line without starting another. So an empty text has no lines, while a lone line feed has one
// empty line.
TEST(TextLines, SplitsAtLineFeeds) {
    using L = std::vector<std::string>;
    EXPECT_EQ(views::text_lines("a\r\nb\n"), (L{"a", "b"}));
    EXPECT_EQ(views::text_lines("a\n\nb"), (L{"a", "", "b"}));
    EXPECT_EQ(views::text_lines(""), L{});
    EXPECT_EQ(views::text_lines("\n"), L{""});
}

// ---- drawn ----

using sevo_app_testing::shown;

// A card with one node of each kind the tests act on. Every card built here has the same node ids
// and field names, so two of them in one window are told apart by their prefix alone.
net::Screen form_card() {
    net::Screen screen;
    // The level is an argument fixed by the server; it is sent in args, apart from what the user
    // fills in.
    node::Action approve{"approve", "Schválit", {{"level", Value(2)}}, false};
    node::Action reject{"reject", "Zamítnout", {}, true};
    screen.root = shown(
        "root", node::Stack{},
        {shown("h", node::Heading{"Nasazení", 1, Value(metric("cpu"))}),
         shown("city", node::Field{"city", "Město", node::InputKind::Text}),
         shown("size", node::Choice{"size", "Velikost", {{"S", "Malá"}, {"L", "Velká"}}}),
         shown("more", node::Details{"Podrobnosti", {}, true},
               {shown("note", node::Field{"note", "Poznámka", node::InputKind::Multiline})}),
         shown("ok", node::Approval{"Schválit nasazení?", {}},
               {shown("reject", reject), shown("approve", approve)}),
         net::Shown{net::shown::Pending{"wait"}},
         net::Shown{net::shown::Rejected{"bad", "no access"}}});
    // The key must match the heading's metric binding, or the tag would have neither text nor
    // badge.
    screen.facts["metric:cpu/5m"] = Fact{Value("vysoká"), "", Tone::Alarm};
    return screen;
}

// The window's root view: it draws the cards one under another. Each is paired with its prefix,
// which starts the ids of its elements and, as in "m42", names the message an action is sent for.
struct Host {
    gui::Entity<Sevo> sevo;
    std::vector<std::pair<std::string, net::Screen>> cards;
    gui::AnyElement render(gui::Window&, gui::Context<Host>& cx) {
        auto column = gui::div().id("cards").size_full().flex_col().gap(20).p(10);
        // Drawing a card needs the main entity and its context, so the whole loop runs inside one
        // update of it.
        sevo.update(cx.app, [&](Sevo& s, gui::Context<Sevo>& scx) {
            for (const auto& [prefix, screen] : cards)
                column.add_child(views::render_card(s, screen, prefix, scx));
        });
        return gui::AnyElement(std::move(column));
    }
};

// Holds the app, its window and the two entities. Members are destroyed from the last to the
// first, so the entities and the window go before the app they belong to; keep the app declared
// first.
struct Drawn : sevo_app_testing::ConfigHome {
    gui::TestApp t;
    std::optional<gui::TestWindow> w;
    gui::Entity<Sevo> sevo;
    gui::Entity<Host> host;

    // The main entity is made while the window's root is being built, as the host needs it.
    // Requests queued during the start are thrown away before the first check, and the redraw
    // leaves fields and elements in place for the test.
    explicit Drawn(std::vector<std::pair<std::string, net::Screen>> cards) {
        kit::init(t.app());
        w.emplace(t.open_window<Host>({800, 1200}, [&](gui::Window&, gui::Context<Host>& cx) {
            sevo = cx.new_entity<Sevo>([](gui::Context<Sevo>& scx) {
                return Sevo("http://127.0.0.1:9", "Jana", std::string("t"), std::nullopt, scx,
                            false);
            });
            return Host{sevo, std::move(cards)};
        }));
        // The holder is an untyped pointer to the root's entity. The static cast checks nothing,
        // so the type here must be the one the window was opened with.
        host = *std::static_pointer_cast<gui::Entity<Host>>(w->window().root_holder());
        drain();
        redraw();
    }
    const Sevo& s() { return sevo.read(t.app()); }
    // Marks the host as changed so that its cards are rendered again, lets queued work finish,
    // then draws. Needed after a change that no click has made, such as moving the clock.
    void redraw() {
        host.update(t.app(), [](Host&, gui::Context<Host>& cx) { cx.notify(); });
        t.run_until_parked();
        w->draw();
    }
    // The result says that the element was there to be hit, not that anything came of it: an inert
    // button gives true as well. Whether an action went out is told by drain().
    bool click(std::string_view id) {
        const bool hit = w->click(id);
        t.run_until_parked();
        w->draw();
        return hit;
    }
    // Sets the whole text of a field, with no key presses. The key is the card's prefix, a slash
    // and the field's name; at() throws if no such field has been made yet.
    void type(const std::string& key, std::string text) {
        s().cards.fields.at(key).update(
            t.app(), [&](sevo_app::input::Field& f, gui::Context<sevo_app::input::Field>& cx) {
                f.set_text(text, cx);
            });
        t.run_until_parked();
    }
    // Takes what is queued without waiting, so every call also clears the way for the next check.
    std::vector<net::Request> drain() {
        std::vector<net::Request> out;
        while (auto r = s().session.requests->try_recv())
            out.push_back(std::move(*r));
        return out;
    }
};

TEST(CardTree, ActionSendsOnlyItsOwnCardsFieldsInKeyOrderThenWaits) {
    Drawn d({{"m42", form_card()}, {"m43", form_card()}});
    // Same names in two cards: two fields.
    ASSERT_TRUE(d.s().cards.fields.count("m42/city") && d.s().cards.fields.count("m43/city"));
    // Different entities, so typing in one card cannot change the other.
    EXPECT_NE(d.s().cards.fields.at("m42/city"), d.s().cards.fields.at("m43/city"));
    d.type("m42/city", "Brno");
    d.type("m42/note", "rychle");
    d.type("m43/city", "Praha");
    ASSERT_TRUE(d.click("m42/size=L"));
    EXPECT_TRUE(d.drain().empty()); // a choice alone sends nothing
    EXPECT_EQ(d.s().cards.choices.at("m42/size"), "L");

    ASSERT_TRUE(d.click("m42/approve"));
    auto sent = d.drain();
    ASSERT_EQ(sent.size(), 1u);
    const auto* act = sent[0].as<net::Request::ActOnCard>();
    ASSERT_TRUE(act);
    // Read from the prefix "m42".
    EXPECT_EQ(act->message, 42);
    EXPECT_EQ(act->name, "approve");
    EXPECT_EQ(act->args.at("level"), jsonkit::Value(2));
    using F = std::map<std::string, std::string>;
    // The names come without the prefix, and the map keeps them sorted. The other card's "Praha"
    // is missing, while the note inside the details section and the choice are sent with the typed
    // field.
    EXPECT_EQ(act->fields, (F{{"city", "Brno"}, {"note", "rychle"}, {"size", "L"}}));

    // Pending: the clicked one shows "…", the other is inert.
    EXPECT_NE(d.w->text("m42/approve").find("Schválit…"), std::string::npos);
    // The click lands, as the button is still drawn, but sends nothing.
    EXPECT_TRUE(d.click("m42/reject"));
    EXPECT_TRUE(d.drain().empty());
    // The other card is not held up.
    ASSERT_TRUE(d.click("m43/reject"));
    ASSERT_EQ(d.drain().size(), 1u);

    // Twenty seconds still count as pending; the first draw after them frees the card.
    d.t.advance_clock(std::chrono::seconds(20));
    d.redraw();
    EXPECT_TRUE(d.click("m42/reject"));
    EXPECT_TRUE(d.drain().empty());
    // Now 20.5 seconds after the click on approve, just past the limit.
    d.t.advance_clock(std::chrono::milliseconds(500));
    d.redraw();
    // This starts a new wait of twenty seconds. The clock is not moved again, so the card has to
    // be pending through the rest of the test.
    ASSERT_TRUE(d.click("m42/reject"));
    sent = d.drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].as<net::Request::ActOnCard>()->name, "reject");

    // The server's answer does not free the card: only the twenty seconds
    // do. A refusal comes as the failure of the request and says why.
    d.sevo.update(d.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
        net::Reply::Failed failed{"server požadavek odmítl"};
        // The failure carries the index of the kind of request it answers; it has to be set by
        // hand here, as no request was really made.
        failed.request = net::Request::index_of<net::Request::ActOnCard>;
        s.apply_reply(std::move(failed), cx);
    });
    d.redraw();
    EXPECT_NE(d.w->text("m42/reject").find("Zamítnout…"), std::string::npos)
        << "the answer freed the card";
    EXPECT_TRUE(d.click("m42/approve"));
    EXPECT_TRUE(d.drain().empty());
    EXPECT_EQ(d.s().loaded.error_text, "server požadavek odmítl");
}

// Two inputs share one name, and the choice wins over the typed text. The second card has a prefix
// that names no message.
TEST(CardTree, ChoiceOverFieldAndCardsOutsideMessagesSendNothing) {
    net::Screen screen = form_card();
    auto& root = std::get<net::shown::Node>(screen.root.v);
    // The node's id is "dup" but its name is "size". Field state is kept by name, which is why the
    // text is typed under "m7/size".
    root.children.push_back(shown("dup", node::Field{"size", "Velikost", node::InputKind::Text}));
    Drawn d({{"m7", screen}, {"draft", form_card()}});
    d.type("m7/size", "typed");
    ASSERT_TRUE(d.click("m7/size=S"));
    ASSERT_TRUE(d.click("m7/approve"));
    auto sent = d.drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].as<net::Request::ActOnCard>()->fields.at("size"), "S");

    ASSERT_TRUE(d.click("draft/approve"));
    EXPECT_TRUE(d.drain().empty());
    // The click is still recorded as pending, just as for a card within a message.
    EXPECT_TRUE(d.s().cards.pending.count("draft"));
}

TEST(CardTree, DetailsKeepTheirStateAndNodesDrawByKind) {
    // Refers to the list inside the local screen, so all additions must come before the screen is
    // copied into the window.
    net::Screen screen = form_card();
    auto& children = std::get<net::shown::Node>(screen.root.v).children;
    children.insert(children.begin(),
                    shown("t", node::Table{{"Jméno", "Stav"}, {{Value("web"), Value("běží")}}}));
    children.push_back(shown("st", node::Status{"Provoz", Value("běží")}));
    children.push_back(net::Shown{net::shown::Node{
        "code", node::Text{}, {}, {net::prose::Code{"cpp", "int x;"}}, {}, {}}});
    Drawn d({{"m42", screen}});
    // A status's key and a code block are card text with the copy menu.
    EXPECT_EQ(d.w->text("m42/st/k0"), "Provoz");
    for (const char* menu : {"context-menu-m42/st/k0/menu", "context-menu-m42/code/0/menu"})
        EXPECT_TRUE(d.w->find(menu).has_value()) << menu;
    // The header's summary is in the second text colour; a table's column
    // names are card text as its cells are.
    EXPECT_EQ(d.w->find("m42/more/head")->style.text.color, sevo_app::ui::style::c(0x616061));
    // Ids within a table: "h1" is the second column name, "0/1" the second cell of the first row.
    EXPECT_EQ(d.w->text("m42/t/h1"), "Stav");
    EXPECT_EQ(d.w->text("m42/t/0/1"), "běží");
    // Every cell of a table, its column names too, has a copy menu of its
    // own; none is wrapped round the whole table.
    for (const char* menu : {"context-menu-m42/t/h0/menu", "context-menu-m42/t/h1/menu",
                             "context-menu-m42/t/0/0/menu", "context-menu-m42/t/0/1/menu"})
        EXPECT_TRUE(d.w->find(menu).has_value()) << menu;
    EXPECT_FALSE(d.w->find("context-menu-m42/t/menu").has_value());
    // A right click on a cell opens that cell's own menu, which is drawn with the next frame.
    d.w->click(d.w->bounds("m42/t/0/1").center(), gui::MouseButton::Right);
    d.redraw();
    EXPECT_TRUE(d.w->find("context-menu-context-menu-m42/t/0/1/menu-item-0").has_value());
    // The section starts open, as form_card() says, so the first click closes it.
    ASSERT_TRUE(d.click("m42/more/head"));
    EXPECT_FALSE(d.s().cards.open.at("m42/more"));
    // The server sends the card again: the section stays closed.
    d.host.update(d.t.app(), [](Host& h, gui::Context<Host>& cx) {
        // The new card has no table, status or code, but its section has the same id. The open
        // state is held by the main entity under "m42/more", not in the screen, and so outlives
        // the replacement.
        h.cards[0].second = form_card();
        cx.notify();
    });
    d.redraw();
    EXPECT_FALSE(d.s().cards.open.at("m42/more"));
    ASSERT_TRUE(d.click("m42/more/head"));
    EXPECT_TRUE(d.s().cards.open.at("m42/more"));

    // The tag's fact is alarmed: the badge shows, the tag's text right after
    // it; the rejected node its reason.
    ASSERT_TRUE(d.w->find("badge-metric:cpu/5m").has_value());
    // The tag's text has no element id to ask for, so its left edge is taken from the drawn scene,
    // where a text is held either as a layout or as a single line.
    std::optional<float> tag_left;
    for (auto& p : d.w->window().scene().primitives)
        if (auto* t = std::get_if<gui::TextPrim>(&p.kind))
            if ((t->layout && t->layout->text == "vysoká") || (t->line && t->line->text == "vysoká"))
                tag_left = t->origin.x;
    ASSERT_TRUE(tag_left);
    // Equal edges mean that no gap lies between badge and text.
    EXPECT_FLOAT_EQ(*tag_left, d.w->bounds("badge-metric:cpu/5m").right());
    const std::string text = d.w->text("cards");
    EXPECT_NE(text.find("Rejected bad"), std::string::npos);
    EXPECT_NE(text.find("no access"), std::string::npos);
    EXPECT_NE(text.find("vysoká"), std::string::npos);
}

// The heading is wrapped from the inside out in 500 stacks. Drawing has to give up on the way
// down, so the window opens and the innermost text is missing.
TEST(CardTree, NestingPastTheReadersDepthStops) {
    net::Shown deep = shown("leaf", node::Heading{"dno", 2, std::nullopt});
    for (int i = 0; i < 500; ++i)
        deep = shown("s" + std::to_string(i), node::Stack{}, {std::move(deep)});
    net::Screen screen;
    screen.root = std::move(deep);
    Drawn d({{"m1", std::move(screen)}});
    EXPECT_EQ(d.w->text("cards").find("dno"), std::string::npos);
}

TEST(CardTree, ProseLinksOpenThroughTheCheckedOpener) {
    // Made before the clicks, so that it catches the address instead of a real browser being
    // started.
    const test_peer::RecordingBrowser browser;
    net::shown::Node text;
    text.id = "t";
    text.node = node::Text{};
    // Three pieces in one paragraph: a web link, an emoji drawn as ":kapr:" and a link to a local
    // file.
    text.prose = {net::prose::Paragraph{{{"web", "link", "https://example.test/a"},
                                         {"kapr", "emoji", std::nullopt},
                                         {"soubor", "link", "file:///etc/passwd"}}}};
    net::Screen screen;
    screen.root = net::Shown{text};
    Drawn d({{"m5", std::move(screen)}});
    const gui::Bounds b = d.w->bounds("m5/t/0");
    // Four pixels inside the left edge falls on the first link; the next click, four inside the
    // right edge, falls on the last one.
    d.w->click({b.origin.x + 4, b.origin.y + b.size.height / 2});
    d.w->click({b.origin.x + b.size.width - 4, b.origin.y + b.size.height / 2});
    d.t.run_until_parked();
    EXPECT_EQ(browser.opened(1), std::vector<std::string>{"https://example.test/a"});
    EXPECT_TRUE(d.t.platform().opened_urls.empty()) << "the file link is refused";
    EXPECT_NE(d.w->text("cards").find("web:kapr:soubor"), std::string::npos);
    EXPECT_TRUE(d.w->find("context-menu-m5/t/0/menu").has_value());
}

// A label that is empty or equal to the address adds nothing, so the bare address is copied; any
// other label goes in front, with the address in brackets.
TEST(CardText, LinkCopyText) {
    EXPECT_EQ(views::link_copy_text("https://a.test", "https://a.test"), "https://a.test");
    EXPECT_EQ(views::link_copy_text("", "https://a.test"), "https://a.test");
    EXPECT_EQ(views::link_copy_text("návod", "https://a.test"), "návod (https://a.test)");
}

TEST(TextMenu, LinkEntriesOnceThenTheMessagesOwn) {
    Drawn d({});
    namespace chat = sevo_app::ui::chat;
    gui::Window& window = d.w->window();
    gui::App& app = d.t.app();
    const chat::MessageRef ref{d.sevo.downgrade(), 5};
    kit::PopupMenu own;
    // The message's own entries, built alone as the measure for the menus below.
    chat::message_menu(ref, 5, own, app);
    ASSERT_FALSE(own.items.empty());

    kit::PopupMenu plain;
    chat::link_menu(ref, plain, window, app);
    EXPECT_EQ(menu_labels(plain), menu_labels(own)); // no separator on top

    // The clicked link is handed over through this global, which has to be set before the menu is
    // built.
    sevo_app::select::RIGHT_CLICKED_LINK = sevo_app::select::ClickedLink{"https://example.test/x", "x"};
    kit::PopupMenu on_link;
    chat::link_menu(ref, on_link, window, app);
    // Where the link goes leads, not to be chosen.
    auto expected =
        std::vector<std::string>{"https://example.test/x", "Otevřít odkaz", "Kopírovat odkaz", "--"};
    // The message's entries follow the link's three and the separator, in unchanged order.
    for (auto& l : menu_labels(own))
        expected.push_back(l);
    EXPECT_EQ(menu_labels(on_link), expected);
    EXPECT_TRUE(on_link.items[0].disabled);
    // The copy entry puts the link on the clipboard and says so.
    on_link.items[2].handler(window, app);
    d.t.run_until_parked();
    // Stops here if nothing was copied, as the next line reads through the optional.
    ASSERT_TRUE(d.t.platform().clipboard);
    EXPECT_EQ(d.t.platform().clipboard->text, "https://example.test/x");
    EXPECT_EQ(d.s().loaded.notice, "Odkaz je ve schránce.");
    // "Otevřít odkaz" goes to the browser the user named.
    const test_peer::RecordingBrowser browser;
    on_link.items[1].handler(window, app);
    d.t.run_until_parked();
    EXPECT_EQ(browser.opened(1), std::vector<std::string>{"https://example.test/x"});
    EXPECT_TRUE(d.t.platform().opened_urls.empty());

    // The link was not set again, so its entries are gone: one right click counts for one menu.
    // Otherwise a later click beside any link would still offer the old one.
    kit::PopupMenu again;
    chat::link_menu(ref, again, window, app);
    EXPECT_EQ(menu_labels(again), menu_labels(own));

    kit::PopupMenu files;
    chat::file_menu(chat::FileRef{"a.pdf", d.sevo.downgrade(), 9, 0}, files);
    EXPECT_EQ(menu_labels(files), (std::vector<std::string>{"Otevřít", "Uložit", "Kopírovat odkaz"}));
}

TEST(Unsent, ReasonGoesWithTheEntryTrimmedAndTheDialogCloses) {
    Drawn d({});
    d.sevo.update(d.t.app(), [](Sevo& s, gui::Context<Sevo>& cx) {
        sevo_app::ui::Unsent u;
        // This number ties the parts together: the dialog's subject and the call below both name
        // entry 3.
        u.local = 3;
        u.space = 7;
        u.text = "ahoj";
        u.priority = "urgent";
        s.composing.unsent.push_back(u);
        namespace ui = sevo_app::ui;
        s.nav.overlay = ui::Overlay{ui::OverlayKind::Reason, ui::UnsentSubject{3}};
        s.set_field(sevo_app::ui::FieldId::ConsentReason, "  porada  ", cx.app);
    });
    // Lets the work queued by the first update finish before the reason is read in the second.
    d.t.run_until_parked();
    d.sevo.update(d.t.app(), [](Sevo& s, gui::Context<Sevo>& cx) {
        sevo_app::ui::chat::send_with_reason(s, 3, cx);
    });
    EXPECT_FALSE(d.s().nav.overlay);
    auto sent = d.drain();
    ASSERT_EQ(sent.size(), 1u);
    const auto* chat = sent[0].as<net::Request::SendChatMessage>();
    ASSERT_TRUE(chat);
    // The spaces around the typed reason are cut off.
    EXPECT_EQ(chat->consent, "porada");
    EXPECT_EQ(chat->priority, "urgent");
    // The urgent priority came from the unsent entry; the composer's own setting is left at
    // standard for the next message.
    EXPECT_EQ(d.s().composing.priority, sevo_app::ui::Priority::Standard);
}

// On a track of 100 the segment is 30 long, which leaves 70 to travel. It starts at 0, is at 35
// after a quarter of the period and reaches the far end, 70 to 100, at the half.
TEST(BusyLine, SegmentSweepsAThirdOfTheTrackAndBack) {
    const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {0.5f, 0.7f}, {0.25f, 0.35f}};
    for (auto [t, from] : cases) {
        const auto [a, b] = sevo_app::views::busy_segment(t, 100);
        EXPECT_NEAR(a, from * 100, 1e-3) << t;
        EXPECT_NEAR(b - a, 30, 1e-3) << t;
    }
}

} // namespace
