#include <gtest/gtest.h>

#include "scribola_doc/document.hpp"
#include "scribola_doc/numbering.hpp"

#include <limits>

using namespace scribola_doc;

// A copy of a document (an undo snapshot) shares its document-level records
// until one side writes; the write never shows through the other copy.
TEST(SharedRecords, SnapshotStaysIndependentOfLaterWrites) {
    Document live = Document::new_();
    const Document snap = live;
    EXPECT_TRUE(live.styles.shares(snap.styles));
    EXPECT_TRUE(live.numbering.shares(snap.numbering));

    styles::Style s;
    s.id = "Extra";
    s.name = "Extra";
    live.styles.mut().upsert(s);
    live.settings.mut().track_changes = true;
    live.revisions.mut().push_back(Revision{});
    live.comments.mut()[3] = CommentInfo{};
    ASSERT_TRUE(live.numbering.mut().try_add_list(numbering::ListKind::Numbered).ok());

    EXPECT_FALSE(snap.styles->get("Extra"));
    EXPECT_TRUE(live.styles->get("Extra"));
    EXPECT_FALSE(snap.settings->track_changes);
    EXPECT_TRUE(snap.revisions->empty());
    EXPECT_TRUE(snap.comments->empty());
    EXPECT_TRUE(snap.numbering->nums.empty());

    // A write to an unshared record keeps it in place.
    const StyleSheet* before = &*live.styles;
    live.styles.mut().remove("Extra");
    EXPECT_EQ(before, &*live.styles);
}

TEST(SharedRecords, EqualityIsByValue) {
    Document a = Document::new_();
    Document b = Document::new_();
    b.styles.mut(); // a copy of its own: equal values, no sharing
    EXPECT_FALSE(a.styles.shares(b.styles));
    EXPECT_TRUE(a.styles == b.styles);

    // A default holder reads as the empty value and equals a written one.
    Cow<Settings> unset;
    Cow<Settings> written = Settings{};
    EXPECT_TRUE(unset == written);
    EXPECT_EQ(unset->default_tab, 36.0f);
    unset.mut().default_tab = 72;
    EXPECT_FALSE(unset == written);
    EXPECT_EQ(
        Cow<Settings> {} -> default_tab, 36.0f); // the shared empty value is untouched
}

// Sharing is no shortcut for equality: a value that differs from itself (a
// NaN inside) differs from its copies too, as between records copied whole.
TEST(SharedRecords, SharedValuesAreStillCompared) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CharProps c;
    c.rare.mut().scale = nan;
    const CharProps c2 = c;
    EXPECT_TRUE(c.rare.shares(c2.rare));
    EXPECT_FALSE(c == c2);

    ParaProps p;
    p.borders = props::Borders{.top = props::Border{.style = props::BorderStyle::Single, .width = nan}};
    const ParaProps p2 = p;
    EXPECT_FALSE(p == p2);

    Document d = Document::new_();
    d.settings.mut().default_tab = nan;
    const Document snap = d;
    EXPECT_FALSE(d.settings == snap.settings);
    // The content check may still take a shared record as unchanged.
    EXPECT_TRUE(d.same_content(snap));
}
