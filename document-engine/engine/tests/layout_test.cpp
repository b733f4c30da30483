/*
 * Replaces a session's layout service with a stub that counts its calls and keeps the last
 * options, so the tests can tell a reused layout from a newly built one. Layouts for display go
 * through the session's cache, while export layouts bypass it. The last test covers the bounded
 * queue of UI requests and needs no stub.
 */
#include <gtest/gtest.h>

#include "scribola_engine/session.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using session::Session;

namespace {
struct Counting {
    int made = 0;
    session::LayoutOptions last;
};
void count_layouts(Session& s, Counting& c) {
    // The lambda holds c by reference, so c must be alive whenever the session lays out.
    s.services.layout = [&c](const Document&, session::LayoutCache&,
                             const session::LayoutOptions& o) {
        ++c.made;
        c.last = o;
        return std::make_shared<const session::DocLayout>();
    };
}
} // namespace

TEST(Layout, ReusedUntilAnInputChanges) {
    Session s(Document::from_text("word"));
    Counting c;
    count_layouts(s, c);
    auto a = s.layout();
    EXPECT_EQ(s.layout(), a);
    EXPECT_EQ(c.made, 1);

    s.view.web_width = 500; // only matters in web layout
    s.layout();
    EXPECT_EQ(c.made, 1);
    s.view.mode = session::ViewMode::Web;
    s.layout();
    EXPECT_EQ(c.made, 2);
    EXPECT_EQ(c.last.key.page_width, 500);
    s.view.mode = session::ViewMode::Print;

    // The return to Print and this insert together cost one layout, because none is asked for in
    // between.
    ASSERT_TRUE(s.run("text.insert", jsonkit::Value(jsonkit::Object{{"text", "s"}})).ok());
    s.layout();
    EXPECT_EQ(c.made, 3);
    EXPECT_TRUE(c.last.key.typing_word.has_value());
    // Moving the caret into another place drops the typing word: a new layout.
    s.selection = session::Selection::caret(scribola_doc::Pos::body(0, 0));
    s.layout();
    EXPECT_EQ(c.made, 4);
    EXPECT_FALSE(c.last.key.typing_word.has_value());
    EXPECT_FALSE(s.typing_word_rec.has_value());
}

TEST(Layout, ExportLayoutIsUncachedAndHonoursMarkup) {
    Session s(Document::from_text("x"));
    Counting c;
    count_layouts(s, c);
    s.export_layout_with(false);
    EXPECT_FALSE(c.last.show_comments);
    s.export_layout_with(true);
    EXPECT_TRUE(c.last.show_comments);
    EXPECT_FALSE(s.cached_layout.has_value());
}

TEST(UiRequests, QueueKeepsTheNewest64) {
    Session s(Document::from_text(""));
    for (int i = 0; i < 65; ++i)
        s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "zoom"}, {"n", i}}));
    // Values 0 to 64 were pushed; 0 fell out, so the front is 1.
    ASSERT_EQ(s.ui_requests.size(), 64u);
    EXPECT_EQ(*s.ui_requests.front().get("n"), jsonkit::Value(1));
}
