// The search page headless: when typing searches, what each search carries,
// which answers it keeps, and what its rows show and do.
#include "main_window_harness.hpp"
#include "petrs_chat.hpp"
#include "sevo_app/net/pictures.hpp"
#include "sevo_app/ui/search/search.hpp"

#include <kit/menu.hpp>

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;

std::vector<net::SearchQuery> asked(const std::vector<net::Request>& rs) {
    std::vector<net::SearchQuery> out;
    for (const auto& r : rs)
        if (const auto* q = r.as<R::SearchTab>())
            out.push_back(q->query);
    return out;
}

net::Hit hit(std::int64_t id, std::string title, std::string excerpt, bool chat = false) {
    net::Hit h;
    h.id = id;
    h.thread = 13;
    h.space_name = "Obecné";
    h.author = {5, "Petr Svoboda"};
    h.title = std::move(title);
    h.excerpt = std::move(excerpt);
    h.chat = chat;
    return h;
}

TEST(SearchPage, TypingSearchesAndOnlyTheCurrentAnswerIsKept) {
    Offline o;
    o.me();
    o.set(FieldId::Finder, "n");
    EXPECT_TRUE(asked(o.drain()).empty()) << "one letter asks nothing";
    o.set(FieldId::Finder, " na ");
    EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Search);
    EXPECT_EQ(o.w->text("search-results"), "Hledá se…");
    const auto first = asked(o.drain());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (net::SearchQuery{{}, {}, {}, false, false, "na", "messages"})) << "trimmed";
    // The answer to the trimmed text is the one the page waits for.
    o.reply(net::Reply::SearchResults{first[0], net::search::Messages{{hit(1, "Plán", "nasazení")}}});
    o.draw();
    EXPECT_TRUE(o.w->find("hit-0")) << "the page kept waiting";
    o.set(FieldId::Finder, "nas");
    ASSERT_EQ(asked(o.drain()).size(), 1u);
    // The answer of the older text comes last and is dropped.
    o.reply(net::Reply::SearchResults{{{}, {}, {}, false, false, "nas", "messages"},
                                      net::search::Messages{{hit(1, "Plán", "nasazení")}}});
    o.reply(net::Reply::SearchResults{first[0], net::search::Messages{}});
    o.draw();
    EXPECT_TRUE(o.w->find("hit-0"));
    // A filter's answer must carry that filter; the results stay meanwhile.
    o.click("f-files");
    const auto filtered = asked(o.drain());
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_TRUE(filtered[0].files);
    EXPECT_TRUE(o.w->find("hit-0"));
    o.reply(net::Reply::SearchResults{{{}, {}, {}, false, false, "nas", "messages"},
                                      net::search::Messages{}});
    EXPECT_TRUE(o.w->find("hit-0")) << "an answer without the filter is stale";
    o.reply(net::Reply::SearchResults{filtered[0], net::search::Messages{}});
    o.draw();
    EXPECT_FALSE(o.w->find("hit-0"));
    EXPECT_NE(o.w->text("search-results").find("Nic nenalezeno"), std::string::npos);
    // Activating a hit opens its thread at the message.
    o.reply(net::Reply::SearchResults{filtered[0], net::search::Messages{{hit(130, "Plán", "x")}}});
    o.draw();
    o.drain();
    o.click("hit-0");
    EXPECT_EQ(o.count<R::LoadThreadAround>(o.drain()), 1u);
    // Another tab clears the results, hides the filters and sends them still.
    o.set(FieldId::Finder, "nas");
    o.drain();
    o.click("search-tab-1");
    EXPECT_FALSE(o.w->find("f-files"));
    const auto people = asked(o.drain());
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].tab, "people");
    EXPECT_TRUE(people[0].files);
    EXPECT_EQ(o.w->text("search-results"), "Hledá se…");
    // One letter closes the page.
    o.set(FieldId::Finder, "n");
    EXPECT_NE(o.s().nav.pane.kind, PaneKind::Search);
}

std::int64_t fixed_now() { return 1767607200; } // Monday 2026-01-05 10:00 UTC

TEST(SearchPage, DateBounds) {
    ZoneAndClock tz("UTC", fixed_now);
    const sevo_app::when::Zone utc{false, {}};
    const std::int64_t monday = 1767571200, first = 1767225600; // 2026-01-05, 2026-01-01
    struct Case {
        DateFilter f;
        std::int64_t now;
        std::optional<std::int64_t> bound;
    };
    for (const Case& c : {Case{DateFilter::Any, fixed_now(), std::nullopt},
                          Case{DateFilter::Today, fixed_now(), monday},
                          Case{DateFilter::ThisWeek, fixed_now(), monday},
                          Case{DateFilter::ThisWeek, monday + 86400 * 3, monday},
                          Case{DateFilter::ThisMonth, fixed_now(), first},
                          Case{DateFilter::ThisMonth, first + 3600, first}})
        EXPECT_EQ(search::date_bound(c.f, utc, c.now), c.bound) << int(c.f) << " " << c.now;
}

TEST(SearchPage, HitPlaceLine) {
    struct Case {
        net::Hit h;
        std::string line;
    };
    for (const Case& c : {Case{hit(1, "Nasazení…", "Nasazení proběhne"), "# Obecné"},
                          Case{hit(1, "Nasazení…", "Zítra"), "# Obecné, Nasazení…"},
                          Case{hit(1, "  ", "Zítra"), "# Obecné"},
                          Case{hit(1, "Plán", "x", true), "Obecné"},
                          // The texts as they came: compared and shown unchanged.
                          Case{hit(1, "*Plán*", "*Plán* na pondělí"), "# Obecné"},
                          Case{hit(1, "*Plán*", "Plán na pondělí"), "# Obecné, *Plán*"}})
        EXPECT_EQ(search::hit_place(c.h), c.line) << c.h.title;
}

// A found message shows what its markup reads: no fences, no mention links.
TEST(SearchPage, HitsShowTheirMarkupAsItReads) {
    Offline o;
    o.me();
    o.set(FieldId::Finder, "nas");
    const auto sent = asked(o.drain());
    ASSERT_EQ(sent.size(), 1u);
    o.reply(net::Reply::SearchResults{
        sent[0], net::search::Messages{{hit(1, "Plán", "```cpp\nint nasazeni();\n```"),
                                        hit(2, "Plán", "[@Jana Nováková](mention:4) nasadí")}}});
    o.draw();
    const std::string first = o.w->text("hit-0"), second = o.w->text("hit-1");
    EXPECT_NE(first.find("int nasazeni();"), std::string::npos) << first;
    EXPECT_EQ(first.find("```"), std::string::npos) << first;
    EXPECT_NE(second.find("@Jana Nováková nasadí"), std::string::npos) << second;
    EXPECT_EQ(second.find("mention:"), std::string::npos) << second;
}

// A hit in the user's chat with Petr names that chat by Petr, whatever
// name the server gives it.
TEST(SearchPage, AHitInAOneToOneChatNamesItByTheOtherMember) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) {
        net::Space& chat = s.loaded.me->domains[0].spaces[2]; // space 9
        chat.name = "Jana Nováková";
        chat.with = net::Who{5, "Petr Svoboda"};
        chat.members = 2;
        s.composing.chat_threads[9] = 13;
    });
    o.set(FieldId::Finder, "nas");
    const auto sent = asked(o.drain());
    ASSERT_EQ(sent.size(), 1u);
    net::Hit in_chat = hit(1, "", "nasadím zítra", true);
    in_chat.space_name = "Jana Nováková";
    in_chat.author = {5, "Petr"};
    o.reply(net::Reply::SearchResults{sent[0], net::search::Messages{{in_chat}}});
    o.draw();
    const std::string row = o.w->text("hit-0");
    EXPECT_NE(row.find("Petr Svoboda"), std::string::npos) << row;
    EXPECT_EQ(row.find("Jana"), std::string::npos) << row;
}

// Signed in to the demo, the user's record read before Petr opened a chat
// with the user: the server's hit in that chat carries the name it keeps,
// the user's own. The hit names the chat by Petr once the chat is known.
TEST(SearchPage, AHitInAChatTheRecordLacksNamesItByTheOtherMember) {
    SignedInDemo h;
    const std::int64_t chat = petrs_chat::unlisted_chat_named_as_petr_opened_it(h);
    gui::TestWindow& w = *h.main;
    w.keystrokes("ctrl-k");
    ASSERT_TRUE(h.shows(
        [&] {
            return w.window().contains_focus(h.s().field(FieldId::Finder).read(h.t.app()).focus);
        },
        "the finder's focus"));
    w.type_text("chvilku");
    const auto row = [&] { return w.find("hit-0") ? w.text("hit-0") : std::string(); };
    const auto named_by_petr = [&] {
        // The author's name and the place's.
        const std::string r = row();
        const std::size_t first = r.find("Petr Svoboda");
        return first != std::string::npos && r.find("Petr Svoboda", first + 1) != std::string::npos;
    };
    EXPECT_TRUE(h.shows(named_by_petr, "the hit's chat named by Petr")) << row();
    EXPECT_EQ(row().find("Jana"), std::string::npos) << row();
    EXPECT_NE(h.s().find_space(chat), nullptr);
}

// The search page open on "nas" for a user whose team has named spaces, one
// of them archived, and whose people include a bot.
struct Page : Offline {
    Page() {
        me();
        edit([](Sevo& s, auto&) {
            auto& spaces = s.loaded.me->domains[0].spaces;
            const char* names[] = {"Obecné", "Novinky", "Petr", "Eva"};
            for (std::size_t i = 0; i < spaces.size(); ++i)
                spaces[i].name = names[i];
            net::Space old;
            old.id = 6;
            old.name = "Staré";
            old.kind = "channel";
            old.archived = true;
            spaces.push_back(old);
        });
        net::Person petr, bot;
        petr.id = 5;
        petr.name = "Petr Svoboda";
        bot.id = 6;
        bot.name = "Robot";
        bot.is_bot = true;
        reply(net::Reply::People{{petr, bot}, 1});
        set(FieldId::Finder, "nas");
        drain();
    }
    // The chip's menu entries' texts, in order.
    std::vector<std::string> entries(const std::string& chip, int menu) {
        std::vector<std::string> out;
        EXPECT_TRUE(click(chip));
        const std::string prefix = chip + "-" + std::to_string(menu) + "-menu-item-";
        for (int i = 0; w->find(prefix + std::to_string(i)); ++i)
            out.push_back(w->text(prefix + std::to_string(i)));
        w->keystrokes("escape");
        draw();
        return out;
    }
    // The chip's entry chosen; the one search it sent.
    net::SearchQuery choose(const std::string& chip, int menu, int entry) {
        EXPECT_TRUE(click(chip));
        EXPECT_TRUE(click(chip + "-" + std::to_string(menu) + "-menu-item-" + std::to_string(entry)));
        const auto sent = asked(drain());
        EXPECT_EQ(sent.size(), 1u) << chip;
        return sent.empty() ? net::SearchQuery{} : sent[0];
    }
};

TEST(SearchPage, FilterMenusListTheirChoicesAndSetTheirFilter) {
    ZoneAndClock tz("UTC", fixed_now);
    Page o;
    EXPECT_EQ(o.w->text("f-from"), "Od: kdokoli");
    EXPECT_EQ(o.w->text("f-in"), "V: všude");
    EXPECT_EQ(o.w->text("f-date"), "Datum: kdykoli");
    EXPECT_EQ(o.entries("f-from", 0), (std::vector<std::string>{"Kdokoli", "Petr Svoboda"}));
    EXPECT_EQ(o.entries("f-in", 1),
              (std::vector<std::string>{"Všude", "Obecné", "Novinky", "Petr", "Eva"}));
    EXPECT_EQ(o.entries("f-date", 2),
              (std::vector<std::string>{"Kdykoli", "Dnes", "Tento týden", "Tento měsíc"}));

    EXPECT_EQ(o.choose("f-from", 0, 1).from, "Petr Svoboda");
    EXPECT_EQ(o.w->text("f-from"), "Od: Petr Svoboda");
    const net::SearchQuery in = o.choose("f-in", 1, 2);
    EXPECT_EQ(in.space, 8);
    EXPECT_EQ(in.from, "Petr Svoboda") << "the other filters go along";
    EXPECT_EQ(o.w->text("f-in"), "V: Novinky");
    EXPECT_EQ(o.choose("f-date", 2, 2).after, 1767571200) << "Monday's midnight";
    EXPECT_EQ(o.w->text("f-date"), "Datum: tento týden");
    o.click("f-mentions");
    const auto mentions = asked(o.drain());
    ASSERT_EQ(mentions.size(), 1u);
    EXPECT_TRUE(mentions[0].mentions);
    EXPECT_EQ(mentions[0].space, 8);

    // A filtered space no longer loaded reads empty, still chosen.
    o.edit([](Sevo& s, auto&) { std::erase_if(s.loaded.me->domains[0].spaces, [](const net::Space& sp) { return sp.id == 8; }); });
    o.draw();
    EXPECT_EQ(o.w->text("f-in"), "V: ");
    EXPECT_EQ(o.s().searching.place, 8);

    const net::SearchQuery cleared = o.choose("f-from", 0, 0);
    EXPECT_FALSE(cleared.from);
    EXPECT_EQ(o.w->text("f-from"), "Od: kdokoli");
}

// A picked filter is only scheduled by the click: it is set, and the search
// sent, once the click's own update has finished.
TEST(SearchPage, AFilterEntryActsAfterTheClick) {
    Page o;
    kit::PopupMenu menu;
    search::filter_menu(2, o.entity.downgrade(), menu, o.t.app());
    ASSERT_EQ(menu.items.size(), 4u);
    (void)o.t.app().update_window(o.w->id(), [&](gui::Window& win, gui::App& app) {
        menu.items[1].handler(win, app); // "Dnes"
        EXPECT_EQ(o.s().searching.date, DateFilter::Any);
        EXPECT_TRUE(asked(o.drain()).empty());
    });
    o.t.run_until_parked();
    EXPECT_EQ(o.s().searching.date, DateFilter::Today);
    EXPECT_EQ(asked(o.drain()).size(), 1u);
}

// The menus are 240 wide at least and 320 at most, a long name cut short.
TEST(SearchPage, FilterMenusKeepTheirWidths) {
    Page o;
    net::Person long_name;
    long_name.id = 7;
    long_name.name = std::string(60, 'W');
    o.reply(net::Reply::People{{long_name}, 1});
    o.draw();
    ASSERT_TRUE(o.click("f-date"));
    ASSERT_TRUE(o.w->find("f-date-2-menu"));
    EXPECT_FLOAT_EQ(o.w->bounds("f-date-2-menu").size.width, 240);
    o.w->keystrokes("escape");
    o.draw();
    ASSERT_TRUE(o.click("f-from"));
    ASSERT_TRUE(o.w->find("f-from-0-menu-item-1"));
    EXPECT_FLOAT_EQ(o.w->bounds("f-from-0-menu").size.width, 320);
}

// A found person opens the person card, and carries the person's menu on a
// right click as every other name does.
TEST(SearchPage, FoundPeopleOpenTheirCardAndCarryTheirMenu) {
    Page o;
    o.click("search-tab-1");
    const auto sent = asked(o.drain());
    ASSERT_EQ(sent.size(), 1u);
    net::Person eva;
    eva.id = 7;
    eva.name = "Eva Malá";
    o.reply(net::Reply::SearchResults{sent[0], net::search::People{{eva}}});
    o.draw();
    ASSERT_TRUE(o.w->find("hit-person-0"));
    o.w->click(o.w->bounds("hit-person-0").center(), gui::MouseButton::Right);
    o.draw();
    ASSERT_TRUE(o.w->find("context-menu-hit-person-card-0"));
    std::vector<std::string> items;
    for (int i = 0; o.w->find("context-menu-hit-person-card-0-item-" + std::to_string(i)); ++i)
        items.push_back(o.w->text("context-menu-hit-person-card-0-item-" + std::to_string(i)));
    EXPECT_NE(std::find(items.begin(), items.end(), "Zobrazit profil"), items.end());
    o.w->keystrokes("escape");
    o.draw();
    o.click("hit-person-0");
    ASSERT_TRUE(o.s().nav.overlay);
    EXPECT_EQ(o.s().nav.overlay->kind, OverlayKind::Person);
}

TEST(SearchPage, FoundFilesOpenWhereTheyBelong) {
    Page o;
    o.click("search-tab-2");
    const auto sent = asked(o.drain());
    ASSERT_EQ(sent.size(), 1u);
    net::FileHits hits;
    net::Recent doc;
    doc.id = "d1";
    doc.name = "Plán nasazení.docx";
    doc.folder = "Projekty";
    doc.place = "Moje soubory";
    hits.library = {doc};
    auto filed = [](std::int64_t id, std::string name, std::string mime, std::int64_t bytes) {
        net::Filed f;
        f.file = id;
        f.name = std::move(name);
        f.mime = std::move(mime);
        f.bytes = bytes;
        f.space = "Obecné";
        f.author = {5, "Petr Svoboda"};
        return f;
    };
    hits.attached = {filed(71, "graf.png", "image/png", 1536),
                     filed(72, "nasazeni.pdf", "application/pdf", 1048576)};
    o.reply(net::Reply::SearchResults{sent[0], net::search::Files{hits}});
    o.draw();
    EXPECT_NE(o.w->text("hit-file-0").find("2 kB"), std::string::npos) << o.w->text("hit-file-0");
    EXPECT_NE(o.w->text("hit-file-1").find("1.0 MB"), std::string::npos)
        << o.w->text("hit-file-1");

    // A picture opens in the viewer on its own.
    o.click("hit-file-0");
    ASSERT_TRUE(o.s().view_state.viewer);
    EXPECT_EQ(o.s().view_state.viewer->pictures,
              (std::vector<Sevo::ViewerEntry>{{std::nullopt, 71, {}, "graf.png"}}));
    EXPECT_EQ(o.s().view_state.viewer->index, 0u);
    o.edit([](Sevo& s, auto&) { s.view_state.viewer.reset(); });
    o.drain();
    o.draw(); // the viewer covered the page
    // Any other file is fetched to be opened once saved.
    o.click("hit-file-1");
    auto queued = o.drain();
    ASSERT_EQ(queued.size(), 1u);
    ASSERT_TRUE(is<R::OpenFile>(queued[0]));
    EXPECT_EQ(queued[0].as<R::OpenFile>()->file, 72);

    // The document opens; its place line opens the own drive at its folder instead.
    o.click("hit-doc-0");
    queued = o.drain();
    ASSERT_EQ(queued.size(), 1u);
    ASSERT_TRUE(is<R::DownloadItem>(queued[0]));
    EXPECT_EQ(queued[0].as<R::DownloadItem>()->item, "d1");
    o.click("hit-doc-place-0");
    queued = o.drain();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_TRUE(is<R::LoadDriveHome>(queued[0]));
    ASSERT_TRUE(is<R::LoadDrive>(queued[1]));
    EXPECT_EQ(queued[1].as<R::LoadDrive>()->folder, "Projekty");
    EXPECT_EQ(queued[1].as<R::LoadDrive>()->place, net::DrivePlace::own());
    EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Files);
}

} // namespace
