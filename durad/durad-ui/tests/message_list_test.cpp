// The message list's state as its operations leave it.
#include "durad_ui/messages.hpp"

#include <gtest/gtest.h>

#include "mail_fixture.hpp"

namespace {

using durad_ui::messages::MessageList;
using mail_fixture::box;

core_mail::mail::Summary entry(std::string id, bool flagged = false) {
    core_mail::mail::Summary s;
    s.id = std::move(id);
    s.received_at = "2026-12-19T10:00:00Z";
    if (flagged)
        s.keywords["$flagged"] = true;
    return s;
}

std::vector<std::string> ids(const MessageList& l) {
    std::vector<std::string> out;
    for (const auto& r : l.rows)
        out.push_back(r.id);
    return out;
}

struct ListFixture {
    mail_fixture::Mail m;
    gui::Entity<MessageList> list =
        m.app().new_entity<MessageList>([](gui::Context<MessageList>&) { return MessageList{}; });
    const MessageList& l() { return list.read(m.app()); }
    template <class F> void with(F&& f) {
        list.update(m.app(), [&](MessageList& x, gui::Context<MessageList>& cx) { f(x, cx); });
    }
};

TEST(MessageList, RemovingMovesTheSelectionOn) {
    struct Case {
        std::vector<std::string> rows;
        std::optional<std::size_t> selected;
        std::string removed;
        std::vector<std::string> left;
        std::optional<std::size_t> now;
    };
    const std::vector<Case> cases = {
        {{"a", "b", "c"}, 1, "b", {"a", "c"}, 1},
        {{"a", "b", "c"}, 2, "c", {"a", "b"}, 1},
        {{"a"}, 0, "a", {}, std::nullopt},
        {{"a", "b"}, 0, "x", {"a", "b"}, 0},
        {{"a", "b"}, std::nullopt, "a", {"b"}, 0},
    };
    for (const Case& c : cases) {
        MessageList l;
        for (const auto& id : c.rows)
            l.rows.push_back(entry(id));
        l.selected = c.selected;
        l.remove(c.removed);
        EXPECT_EQ(ids(l), c.left) << c.removed;
        EXPECT_EQ(l.selected, c.now) << c.removed;
    }
}

TEST(MessageList, NewRowsKeepTheSelectedMessageAndTheFlaggedFilter) {
    MessageList l;
    l.set_rows({entry("a"), entry("b"), entry("c")});
    ASSERT_EQ(l.sections.size(), 1u);
    EXPECT_EQ(l.sections[0].end, 3u);
    l.selected = 1;
    l.set_rows({entry("x"), entry("b")});
    EXPECT_EQ(l.selected, 1u) << "b moved";
    l.set_rows({entry("x")});
    EXPECT_FALSE(l.selected) << "b went";
    l.flagged_only = true;
    l.set_rows({entry("a", true), entry("b"), entry("c", true)});
    EXPECT_EQ(ids(l), (std::vector<std::string>{"a", "c"}));
}

TEST(MessageList, OpeningSearchingAndScope) {
    ListFixture f;
    auto a = f.m.quiet("a");
    auto b = f.m.quiet("b");
    f.with([&](MessageList& l, auto& cx) {
        l.open(a, box("in", "inbox"), cx);
        l.set_rows({entry("m1"), entry("m2")});
        l.selected = 1;
        l.total = 2;
    });
    const auto generation = f.l().generation;
    f.with([&](MessageList& l, auto& cx) { l.open(a, box("in", "inbox"), cx); });
    EXPECT_EQ(ids(f.l()), (std::vector<std::string>{"m1", "m2"})) << "the same folder keeps its rows";
    EXPECT_EQ(f.l().selected, 1u);
    EXPECT_EQ(f.l().generation, generation + 1);
    f.with([&](MessageList& l, auto& cx) { l.open(b, box("in", "inbox"), cx); });
    EXPECT_TRUE(f.l().rows.empty()) << "another account's folder of the same id";
    EXPECT_FALSE(f.l().total);

    f.with([&](MessageList& l, auto& cx) { l.search(std::string("  faktura "), cx); });
    EXPECT_EQ(f.l().query, "faktura");
    const auto searched = f.l().generation;
    f.with([&](MessageList& l, auto& cx) { l.search(std::string("faktura"), cx); });
    EXPECT_EQ(f.l().generation, searched) << "the same text changes nothing";
    f.with([&](MessageList& l, auto& cx) { l.set_everywhere(true, cx); });
    EXPECT_TRUE(f.l().everywhere);
    EXPECT_EQ(f.l().generation, searched + 1) << "a new scope for the running search";
    f.with([&](MessageList& l, auto& cx) { l.search(std::string("   "), cx); });
    EXPECT_FALSE(f.l().query);

    f.with([&](MessageList& l, auto& cx) {
        l.owners = {{"m1", "b"}};
        l.close(cx);
    });
    EXPECT_FALSE(f.l().folder);
    EXPECT_FALSE(f.l().account);
    EXPECT_EQ(f.l().owner("m1"), "b") << "the hits' owners stay";
    EXPECT_FALSE(f.l().owner("m2"));
}

} // namespace

namespace {

struct ListRoot {
    gui::Entity<MessageList> list;
    gui::AnyElement render(gui::Window&, gui::Context<ListRoot>&) { return gui::view(list); }
};

// So far the list draws its note and nothing else; the note is plain text.
TEST(MessageList, DrawsItsNote) {
    ListFixture f;
    auto w = f.m.test.open_window<ListRoot>({400, 300}, [&](gui::Window&, gui::Context<ListRoot>&) {
        return ListRoot{f.list};
    });
    EXPECT_FALSE(w.find("message-list-note"));
    f.with([](MessageList& l, auto& cx) { l.set_note(std::string("Server neodpovídá <b>"), cx); });
    f.m.test.run_until_parked();
    EXPECT_EQ(w.text("message-list-note"), "Server neodpovídá <b>");
    f.with([](MessageList& l, auto& cx) { l.set_note(std::nullopt, cx); });
    f.m.test.run_until_parked();
    EXPECT_FALSE(w.find("message-list-note"));
}

} // namespace
