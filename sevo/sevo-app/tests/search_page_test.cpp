// The search page headless: when typing searches, what each search carries,
// which answers it keeps, and what its rows show and do.
#include "main_window_harness.hpp"
#include "sevo_app/ui/search/search.hpp"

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
    EXPECT_EQ(first[0], (net::SearchQuery{{}, {}, {}, false, false, "na", "messages"}));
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
                          Case{hit(1, "Plán", "x", true), "Obecné"}})
        EXPECT_EQ(search::hit_place(c.h), c.line) << c.h.title;
}

} // namespace
