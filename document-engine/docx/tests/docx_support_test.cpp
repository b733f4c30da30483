// The document operations the reader and writer lean on.
#include <gtest/gtest.h>

#include "scribola_doc/document.hpp"

namespace {

using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::PartKind;

// The snapshot is the witness. Copying the document leaves both holding the same blocks, so any
// block objects_mut replaces stops being same() as its twin, while an untouched one stays shared.
TEST(DocxSupport, ObjectsMutCopiesOnlyTheBlocksItChanges) {
    Document d = Document::new_();
    Paragraph with = Paragraph::with_text("x", {});
    ASSERT_TRUE(with.insert_object(0, InlineObject(InlineObject::BookmarkStart{"a"}), {}));
    d.body.push_back(scribola_doc::para_block(with));
    Document snapshot = d;
    auto is_bookmark = [](const InlineObject& o) { return o.is<InlineObject::BookmarkStart>(); };

    // A predicate that accepts nothing must copy nothing, not even the second block, whose
    // paragraph does hold an object.
    d.objects_mut([](const InlineObject&) { return false; }, [](InlineObject&) {});
    EXPECT_TRUE(d.body[0].same(snapshot.body[0]));
    EXPECT_TRUE(d.body[1].same(snapshot.body[1]));

    // Taken before the edit, because a changed paragraph must come out with another rev than the
    // one it had.
    std::uint64_t stamp = d.body[1]->para()->rev;
    d.objects_mut(is_bookmark, [](InlineObject& o) { o.as<InlineObject::BookmarkStart>()->name = "b"; });
    EXPECT_TRUE(d.body[0].same(snapshot.body[0]));
    EXPECT_EQ(d.body[1]->para()->objects[0].as<InlineObject::BookmarkStart>()->name, "b");
    EXPECT_NE(d.body[1]->para()->rev, stamp);
    EXPECT_EQ(snapshot.body[1]->para()->objects[0].as<InlineObject::BookmarkStart>()->name, "a");
}

TEST(DocxSupport, TextBoxChains) {
    Document d = Document::new_();
    auto box = [&]() { return d.add_part(PartKind::TextBox, {}); };
    std::uint32_t a = box(), b = box(), c = box(), lone = box(), x = box(), y = box();
    d.parts[a].next = b;
    d.parts[b].next = c;
    // Two boxes name the same next one: the smaller id is its predecessor.
    d.parts[lone].next = c;
    // A cycle that no head enters gives no chain.
    d.parts[x].next = y;
    d.parts[y].next = x;
    // Box a heads a chain because no box names it. The box lone loses c to b, which leaves it
    // alone, and a single box is not listed as a chain.
    auto chains = d.text_box_chains();
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains[0], (std::vector<std::uint32_t>{a, b, c}));
}

} // namespace
