// Permission regions and bookmarks read from the marker objects.
#include <gtest/gtest.h>

#include "support.hpp"

using namespace support;
using IO = scribola_doc::para::InlineObject;

namespace {

IO perm_start(std::uint32_t id, std::string group = {}) {
    return IO{IO::PermStart{id, std::move(group), {}}};
}
IO perm_end(std::uint32_t id) { return IO{IO::PermEnd{id}}; }
IO mark(std::string name) { return IO{IO::BookmarkStart{std::move(name)}}; }

// A paragraph of `text` with the objects put in at the given offsets (in order).
Paragraph with(std::string text, std::vector<std::pair<std::size_t, IO>> objs) {
    Paragraph p = text_para(text);
    std::size_t shift = 0;
    for (auto& [at, o] : objs) {
        (void)p.insert_object(at + shift, std::move(o), {});
        shift += 3;
    }
    return p;
}

} // namespace

TEST(PermRanges, PairsByIdMostRecentFirstAndRunsToStoryEnd) {
    // Offsets are of the text before any object went in.
    Blocks body;
    body.push_back(para_block(with("0123456789abcdefghij", {{2, perm_start(7)}, {5, perm_end(7)}})));
    body.push_back(para_block(with("abcdef", {{0, perm_start(1)}, {1, perm_start(1)}, {2, perm_end(1)},
                                              {3, perm_end(1)}, {4, perm_start(9, "EveryOne")}})));
    Document d = doc(std::move(body));
    Part header;
    Blocks hb;
    hb.push_back(para_block(with("xy", {{1, perm_end(9)}})));
    header.blocks = std::move(hb);
    d.parts[3] = std::move(header);

    auto r = d.perm_ranges();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].start, at({0}, 5));
    EXPECT_EQ(r[0].end, at({0}, 8));
    // Same id twice: the first end closes the later start.
    EXPECT_EQ(r[1].start, at({1}, 3));
    EXPECT_EQ(r[1].end, at({1}, 12));
    EXPECT_EQ(r[2].start, at({1}, 7));
    EXPECT_EQ(r[2].end, at({1}, 8));
    // An end in a header does not close a body region: it runs to the body's end.
    EXPECT_EQ(r[3].id, 9u);
    EXPECT_EQ(r[3].end, at({1}, d.body[1]->para()->text.size()));
    EXPECT_TRUE(r[3].everyone());
}

TEST(PermRanges, EveryoneIgnoresCaseOnly) {
    for (auto [group, want] : std::vector<std::pair<std::string, bool>>{
             {"everyone", true}, {"EVERYONE", true}, {"Everyone", true}, {"everyone ", false}, {"", false}}) {
        scribola_doc::PermRange r;
        r.group = group;
        EXPECT_EQ(r.everyone(), want) << group;
    }
}

TEST(Bookmarks, BodyOnlyInOrderDuplicatesKept) {
    Blocks body;
    body.push_back(para_block(with("abc", {{1, mark("a")}, {2, mark("a")}})));
    body.push_back(table_block(support::table({{"x"}})));
    Document d = doc(std::move(body));
    auto cell = d.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{1, 0, 0, 0});
    ASSERT_TRUE(cell.ok());
    (void)cell.value()->insert_object(0, mark("in cell"), {});
    Part header;
    Blocks hb;
    hb.push_back(para_block(with("h", {{0, mark("head")}})));
    header.blocks = std::move(hb);
    d.parts[1] = std::move(header);

    auto b = d.bookmarks();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0], std::make_pair(std::string("a"), at({0}, 1)));
    EXPECT_EQ(b[1], std::make_pair(std::string("a"), at({0}, 5)));
    EXPECT_EQ(b[2].first, "in cell");
    EXPECT_EQ(b[2].second, at({1, 0, 0, 0}, 0));
}
