// The jump palette: what it lists for an account, how a query narrows it,
// and, in the headless main window, typing, the search it sends, Enter and
// the forward target picker.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"
#include "sevo_app/ui/overlay/palette.hpp"
#include "sevo_app/ui/views/icon.hpp"

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
using overlay::Jump;
using sevo_app::views::Icon;

net::Space space(std::int64_t id, std::string name, const char* kind, bool is_private = false) {
    net::Space s;
    s.id = id;
    s.name = std::move(name);
    s.kind = kind;
    s.is_private = is_private;
    return s;
}

net::Row named_row(std::int64_t thread, std::int64_t space, std::string title,
                   std::string space_name) {
    net::Row r = row(thread, space);
    r.title = std::move(title);
    r.domain_name = "Firma";
    r.space_name = std::move(space_name);
    return r;
}

// Two domains; the user (4) is in both, and so is Petr (5).
net::Me account() {
    net::Me me;
    me.id = 4;
    net::Domain a;
    a.id = 1;
    a.name = "Firma";
    a.spaces = {space(7, "Obecné", "channel"), space(8, "Tajné", "channel", true),
                space(9, "Petr Svoboda", "direct"), space(11, "podpora", "channel")};
    a.spaces[2].with = net::Who{5, "Petr Svoboda"};
    a.people = {{4, "Jana Nováková"}, {5, "Petr Svoboda"}, {0, "Nenačtený"}};
    net::Domain b;
    b.id = 2;
    b.name = "Spolek";
    b.people = {{5, "Petr Svoboda"}, {6, "Eva Dvořáková"}};
    me.domains = {a, b};
    return me;
}

std::vector<std::string> titles(const std::vector<overlay::PaletteEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.title + " | " + e.subtitle);
    return out;
}

TEST(Palette, EntriesOfAnAccount) {
    const net::Me me = account();
    const std::vector<net::Row> inbox = {named_row(30, 7, "Porada", "stará jména"),
                                         named_row(31, 99, "Cizí", "Jinde")};
    // The search finds the inbox's thread again with another subtitle, and a
    // thread titled like a space and one like a person.
    const std::vector<net::Row> search = {named_row(30, 8, "Porada", "Tajné"),
                                          named_row(32, 7, "Obecné", "Obecné"),
                                          named_row(33, 7, "Eva Dvořáková", "Obecné")};
    const std::vector<net::Row> threads = {named_row(34, 7, "Plán", "Obecné"),
                                           named_row(35, 7, "[@Eva Dvořáková](mention:6) *ahoj*", "Obecné")};
    const auto entries = overlay::palette_entries(&me, inbox, search, threads, false);
    EXPECT_EQ(titles(entries), (std::vector<std::string>{
                                   "Uložené | ",
                                   "Obecné | Firma",
                                   "Tajné | Firma",
                                   "Petr Svoboda | Firma",
                                   "podpora | Firma",
                                   "Petr Svoboda | Firma",
                                   "Petr Svoboda | Spolek",
                                   "Eva Dvořáková | Spolek",
                                   "Porada | Firma, Obecné",
                                   "Cizí | Firma, Jinde",
                                   "Plán | Firma, Obecné",
                                   "[@Eva Dvořáková](mention:6) *ahoj* | Firma, Obecné",
                               }));
    // Petr is listed as a person in each of his domains, also where a
    // direct chat with him exists. A thread titled like a listed row is left
    // out, and a title is shown as it came.
    EXPECT_EQ(entries[0].icon, std::uint8_t(Icon::Bookmark));
    EXPECT_EQ(entries[1].icon, std::uint8_t(Icon::Hash));
    EXPECT_EQ(entries[2].icon, std::uint8_t(Icon::Lock));
    EXPECT_EQ(entries[3].icon, std::uint8_t(Icon::AtSign));
    EXPECT_EQ(entries[3].jump, Jump::Space);
    for (const auto& [at, domain] : {std::pair{5, 1}, std::pair{6, 2}}) {
        EXPECT_EQ(entries[at].jump, Jump::Person) << at;
        EXPECT_EQ(entries[at].icon, std::uint8_t(Icon::AtSign)) << at;
        EXPECT_EQ(entries[at].id, 5) << at;
        EXPECT_EQ(entries[at].domain, domain) << at;
    }
    EXPECT_EQ(entries[8].jump, Jump::Thread);
    EXPECT_EQ(entries[8].id, 30);
    EXPECT_EQ(entries[8].icon, std::uint8_t(Icon::Reply));

    // While forwarding there is no saved list; without a user record only
    // the saved list and the rows.
    const auto forwarding = overlay::palette_entries(&me, {}, {}, {}, true);
    EXPECT_EQ(forwarding.front().title, "Obecné");
    const auto bare = overlay::palette_entries(nullptr, inbox, {}, {}, false);
    EXPECT_EQ(titles(bare), (std::vector<std::string>{"Uložené | ", "Porada | Firma, stará jména",
                                                      "Cizí | Firma, Jinde"}));
}

TEST(Palette, QueriesNarrowAndOrder) {
    const net::Me me = account();
    const std::vector<net::Row> inbox = {named_row(30, 7, "Support: podpora tiskáren", "Obecné")};
    const auto entries = overlay::palette_entries(&me, inbox, {}, {}, false);
    auto found = [&](std::string_view q) {
        std::vector<std::string> out;
        for (auto i : overlay::palette_matches(entries, q))
            out.push_back(entries[i].title + " | " + entries[i].subtitle);
        return out;
    };
    struct Case {
        const char* query;
        std::vector<std::string> found;
    };
    const std::vector<Case> cases = {
        // The title that starts with the query before one that only holds it.
        {"POD", {"podpora | Firma", "Support: podpora tiskáren | Firma, Obecné"}},
        // Folded: marks and case do not count; every word must be found,
        // in the title or the subtitle.
        {"dvorakova", {"Eva Dvořáková | Spolek"}},
        {"petr spolek", {"Petr Svoboda | Spolek"}},
        {"tajne firma", {"Tajné | Firma"}},
        {"nic takového", {}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(found(c.query), c.found) << c.query;
    }
    EXPECT_EQ(overlay::palette_matches(entries, "").size(), entries.size());
}

// The headless main window with the account loaded and the palette open.
struct Open : Offline {
    explicit Open(const net::Me& me = account()) {
        reply(net::Reply::Me{me});
        reply(net::Reply::Inbox{{named_row(30, 7, "Porada", "Obecné")}});
        drain();
        w->draw();
        w->keystrokes("ctrl-p");
        t.run_until_parked();
        draw();
        draw();
    }
    std::vector<net::Request> type(std::string_view text) {
        w->type_text(text);
        t.run_until_parked();
        draw();
        return drain();
    }
    template <class K> std::vector<K> sent(const std::vector<net::Request>& rs) {
        std::vector<K> out;
        for (const auto& r : rs)
            if (const K* k = r.as<K>())
                out.push_back(*k);
        return out;
    }
};

std::vector<std::string> searched(const std::vector<net::Request::Search>& rs) {
    std::vector<std::string> out;
    for (const auto& r : rs)
        out.push_back(r.query);
    return out;
}

TEST(Palette, TypingSearchesFromTwoCharactersAndEnterOpens) {
    Open o;
    ASSERT_TRUE(o.s().nav.overlay && o.s().nav.overlay->kind == OverlayKind::Palette);
    ASSERT_TRUE(o.w->find("palette-0")) << "the palette lists its entries";
    // The query goes as typed, a space counting as a character; one
    // character asks nothing.
    EXPECT_TRUE(o.sent<net::Request::Search>(o.type(" ")).empty());
    EXPECT_EQ(searched(o.sent<net::Request::Search>(o.type("p"))), std::vector<std::string>{" p"});
    EXPECT_EQ(searched(o.sent<net::Request::Search>(o.type("o"))), std::vector<std::string>{" po"});
    EXPECT_EQ(searched(o.sent<net::Request::Search>(o.type("d"))),
              std::vector<std::string>{" pod"});
    EXPECT_EQ(o.s().palette.query, " pod");
    // A late answer for an older query is dropped; the current one is kept.
    o.reply(net::Reply::SearchRows{" po", {named_row(40, 7, "Pozdní", "Obecné")}});
    EXPECT_TRUE(o.s().loaded.search_rows.empty());
    o.reply(net::Reply::SearchRows{" pod", {named_row(41, 7, "Podklady", "Obecné")}});
    EXPECT_EQ(o.s().loaded.search_rows.size(), 1u);
    o.draw();
    // "podpora" (a title starting so) is first; Down picks the thread, Up
    // goes back, and Enter opens the channel.
    o.w->keystrokes("down");
    o.t.run_until_parked();
    EXPECT_EQ(o.s().palette.selected, 1u);
    o.w->keystrokes("up");
    o.t.run_until_parked();
    o.w->keystrokes("enter");
    o.t.run_until_parked();
    EXPECT_FALSE(o.s().nav.overlay.has_value());
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 11}));
    const auto loads = o.drain();
    EXPECT_EQ(o.count<net::Request::LoadSpaceThreads>(loads), 1u);

    // Opened again, the palette starts empty.
    o.w->keystrokes("ctrl-p");
    o.t.run_until_parked();
    o.draw();
    o.draw();
    EXPECT_EQ(o.s().palette.query, "");
    EXPECT_NE(o.w->text("palette-list").find("Uložené"), std::string::npos);
}

// A list far longer than its box: every entry is listed, only the rows in
// view are built, and the keys and the wheel reach the last ones, the
// selection scrolled into view.
TEST(Palette, AListLongerThanItsBoxIsReachedByKeysAndTheWheel) {
    net::Me me = account();
    for (int i = 0; i < 150; ++i)
        me.domains[0].spaces.push_back(space(100 + i, "linka " + std::to_string(i), "channel"));
    Open o(me);
    const std::size_t all =
        overlay::palette_entries(&me, o.s().loaded.inbox, {}, {}, false).size();
    ASSERT_GT(all, 150u);
    const auto shown = [&](std::size_t row) {
        const std::string id = "palette-" + std::to_string(row);
        if (!o.w->find(id))
            return false;
        const gui::Bounds list = o.w->bounds("palette-list"), at = o.w->bounds(id);
        return at.top() >= list.top() - 0.5f && at.bottom() <= list.bottom() + 0.5f;
    };
    EXPECT_TRUE(shown(0));
    EXPECT_FALSE(o.w->find("palette-40")) << "a row out of view is built";

    // Down 70 times: "linka 65" (after the saved list and four spaces).
    for (int i = 0; i < 70; ++i)
        o.w->keystrokes("down");
    o.t.run_until_parked();
    o.draw();
    EXPECT_EQ(o.s().palette.selected, 70u);
    EXPECT_TRUE(shown(70)) << "the selection is not scrolled into view";
    EXPECT_FALSE(o.w->find("palette-0"));
    // Up from the first entry goes round to the last (the inbox's thread).
    o.w->keystrokes("ctrl-p");
    o.t.run_until_parked();
    o.draw();
    o.draw();
    EXPECT_TRUE(shown(0)) << "a new opening starts at the top";
    o.w->keystrokes("up");
    o.t.run_until_parked();
    o.draw();
    EXPECT_TRUE(shown(all - 1));
    o.w->keystrokes("enter");
    o.t.run_until_parked();
    EXPECT_EQ(o.count<net::Request::LoadThread>(o.drain()), 1u) << "the last entry does not open";

    // Typing narrows and starts at the top; the wheel goes to the end of
    // what is found, and a click there opens it.
    o.w->keystrokes("ctrl-p");
    o.t.run_until_parked();
    o.draw();
    o.draw();
    o.type("linka");
    ASSERT_TRUE(shown(0));
    o.w->scroll(o.w->bounds("palette-list").center(), {0, -100000});
    o.draw();
    EXPECT_FALSE(o.w->find("palette-0"));
    ASSERT_TRUE(shown(149)) << "the wheel does not reach the end";
    o.w->click(o.w->bounds("palette-149").center());
    o.t.run_until_parked();
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 249}));
}

TEST(Palette, ChoicesOpenWhatTheyName) {
    Open o;
    auto choose = [&](Jump jump, std::int64_t id, std::int64_t domain = 0) {
        overlay::PaletteEntry e;
        e.jump = jump;
        e.id = id;
        e.domain = domain;
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            overlay::choose_palette_entry(s, e, o.w->window(), cx);
        });
        return o.drain();
    };
    auto saved = choose(Jump::Saved, 0);
    EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Saved);
    EXPECT_EQ(o.count<net::Request::LoadSaved>(saved), 1u);
    auto direct = o.sent<net::Request::OpenDirect>(choose(Jump::Person, 6, 2));
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(direct[0].with, 6);
    EXPECT_EQ(direct[0].domain, 2);
    EXPECT_EQ(o.count<net::Request::LoadThread>(choose(Jump::Thread, 30)), 1u);
    // The space shown already: its thread list is emptied until it comes again.
    o.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Space, 7};
        s.loaded.space_threads = {net::Row{}};
    });
    auto space = choose(Jump::Space, 7);
    EXPECT_EQ(o.count<net::Request::LoadSpaceThreads>(space), 1u);
    EXPECT_TRUE(o.s().loaded.space_threads.empty());
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 7}));
}

TEST(Palette, ForwardingGoesIntoAThreadAndAnyOtherChoiceOpens) {
    Open o;
    o.w->dispatch(sevo_app::sevo::Escape{});
    o.draw();
    const Pane before = o.s().nav.pane;
    auto forward = [&] {
        o.edit([](Sevo& s, auto&) {
            s.view_state.forward_pending = std::make_pair(std::int64_t(300), std::string("Ahoj"));
            s.nav.overlay = Overlay{OverlayKind::Palette};
            s.view_state.palette_list = false;
        });
        o.draw();
        o.draw();
    };
    forward();
    ASSERT_TRUE(o.w->find("palette-forward"));
    EXPECT_NE(o.w->text("palette-forward").find("Přeposlat kam:"), std::string::npos);
    EXPECT_NE(o.w->text("palette-forward").find("Ahoj"), std::string::npos);
    EXPECT_EQ(o.w->text("palette-list").find("Uložené"), std::string::npos);
    o.type("porada");
    o.w->keystrokes("enter");
    o.t.run_until_parked();
    const auto sent = o.sent<net::Request::ForwardMessage>(o.drain());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, 300);
    EXPECT_EQ(sent[0].to, 30);
    EXPECT_EQ(sent[0].note, "");
    EXPECT_EQ(o.s().loaded.notice, "Přeposláno");
    EXPECT_EQ(o.s().nav.pane, before);
    EXPECT_FALSE(o.s().view_state.forward_pending.has_value());

    // A channel, a chat or a person chosen while forwarding drops the
    // forward and opens what was chosen.
    struct Choice {
        const char* typed;
        Pane opens;
    };
    for (const Choice& c : {Choice{"obecne", {PaneKind::Space, 7}}, Choice{"petr", {PaneKind::Space, 9}}}) {
        forward();
        o.edit([](Sevo& s, gui::Context<Sevo>&) { s.loaded.notice.clear(); });
        o.type(c.typed);
        o.w->keystrokes("enter");
        o.t.run_until_parked();
        const auto asked = o.drain();
        EXPECT_TRUE(o.sent<net::Request::ForwardMessage>(asked).empty()) << c.typed;
        EXPECT_EQ(o.count<net::Request::LoadSpaceThreads>(asked), 1u) << c.typed;
        EXPECT_EQ(o.s().nav.pane, c.opens) << c.typed;
        EXPECT_FALSE(o.s().loaded.notice) << c.typed;
        EXPECT_FALSE(o.s().view_state.forward_pending.has_value()) << c.typed;
        net::Chat chat;
        chat.space = c.opens.id;
        chat.thread = 90;
        o.reply(net::Reply::Chat{chat, false});
        EXPECT_TRUE(o.sent<net::Request::ForwardMessage>(o.drain()).empty()) << c.typed;
    }
    o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        s.view_state.forward_pending = std::make_pair(std::int64_t(301), std::string("Ahoj"));
        sevo_app::ui::overlay::PaletteEntry person;
        person.jump = sevo_app::ui::overlay::Jump::Person;
        person.id = 5;
        person.domain = 1;
        sevo_app::ui::overlay::choose_palette_entry(s, person, o.w->window(), cx);
    });
    ASSERT_EQ(o.sent<net::Request::OpenDirect>(o.drain()).size(), 1u);
    EXPECT_FALSE(o.s().view_state.forward_pending.has_value());
    o.reply(net::Reply::DirectOpened{12});
    (void)o.drain();
    net::Chat chat;
    chat.space = 12;
    chat.thread = 120;
    o.reply(net::Reply::Chat{chat, false});
    EXPECT_TRUE(o.sent<net::Request::ForwardMessage>(o.drain()).empty())
        << "the person's chat gets nothing";
}

} // namespace
