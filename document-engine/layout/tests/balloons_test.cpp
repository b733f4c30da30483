// Comment threads for the balloon column: anchors in document order and the
// replies of each thread, with their bounds.
#include "scribola_layout/balloons.hpp"

#include <gtest/gtest.h>

#include "scribola_doc/document.hpp"

// A namespace of its own: the test files share compilation units.
namespace balloons_test {

using namespace scribola_layout::balloons;
using scribola_doc::para::InlineObject;

namespace {

scribola_doc::CommentInfo comment(std::optional<std::uint32_t> parent = std::nullopt) {
    scribola_doc::CommentInfo c;
    c.author = "Ann";
    c.parent = parent;
    return c;
}

// A body paragraph "x" with start marks of the ids before it.
scribola_doc::BlockRef marked(std::initializer_list<std::uint32_t> ids) {
    auto p = scribola_doc::Paragraph::with_text("x", {});
    for (auto id : ids) EXPECT_TRUE(p.insert_object(p.text.size(), InlineObject(InlineObject::CommentStart{id}), {}));
    return scribola_doc::para_block(p);
}

} // namespace

TEST(Balloons, AnchorsOfThreadRootsInDocumentOrder) {
    auto doc = scribola_doc::Document::new_();
    EXPECT_TRUE(anchors(doc).empty());
    auto& c = doc.comments.mut();
    c[1] = comment();
    c[2] = comment(1);  // a reply: no balloon of its own
    c[3] = comment(99); // its parent was deleted: a thread of its own
    c[4] = comment(5);  // two comments naming each other
    c[5] = comment(4);
    c[6] = comment(7);  // a cycle of three: 64 steps end elsewhere
    c[7] = comment(8);
    c[8] = comment(6);
    doc.body.clear();
    doc.body.push_back(marked({2, 1}));
    doc.body.push_back(marked({3, 1, 42, 4, 5, 6}));
    const auto got = anchors(doc);
    std::vector<std::uint32_t> ids;
    for (const auto& a : got) ids.push_back(a.id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 3, 4, 5}));
    // The first mark wins: comment 1 stands in the first paragraph, after
    // its reply's mark.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].pos.path, scribola_doc::Path{0});
    EXPECT_EQ(got[0].pos.off, 4u);
    EXPECT_EQ(doc.block(scribola_doc::StoryRef::body(), scribola_doc::Path{0})->para()->object_at(got[0].pos.off)->as<InlineObject::CommentStart>()->id, 1u);

    const auto r = replies(doc);
    EXPECT_EQ(r, (std::map<std::uint32_t, std::vector<std::uint32_t>>{{1, {2}}, {6, {8}}, {7, {6}}, {8, {7}}}));
}

TEST(Balloons, BoundsOnAnchorsAndReplies) {
    auto doc = scribola_doc::Document::new_();
    auto& c = doc.comments.mut();
    c[0] = comment();
    for (std::uint32_t i = 1; i <= 250; ++i) c[i] = comment(0);
    for (std::uint32_t i = 1000; i < 6100; ++i) c[i] = comment();
    doc.body.clear();
    for (std::uint32_t i = 1000; i < 6100; i += 100) {
        std::vector<std::uint32_t> ids;
        auto p = scribola_doc::Paragraph::with_text("x", {});
        for (std::uint32_t k = i; k < i + 100; ++k)
            ASSERT_TRUE(p.insert_object(p.text.size(), InlineObject(InlineObject::CommentStart{k}), {}));
        doc.body.push_back(scribola_doc::para_block(p));
    }
    EXPECT_EQ(anchors(doc).size(), max_anchors);
    const auto r = replies(doc);
    ASSERT_EQ(r.at(0).size(), max_replies);
    EXPECT_EQ(r.at(0).front(), 1u);
    EXPECT_EQ(r.at(0).back(), 200u);
}

} // namespace balloons_test
