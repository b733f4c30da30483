/*
 * Checks how a Session's pages are laid out, reused and set up from its options. Two tests drive a
 * Session through layout(): an edit or a changed view or preference must give a new layout, while
 * an untouched session gives the same one back. The other two need no session: they fill a
 * session::LayoutOptions by hand and check what page_layout_options makes of it, on screen and
 * with for_export set.
 */
#include <gtest/gtest.h>

#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using session::Session;

TEST(PageLayoutHook, TheSessionLaysOutPagesAndReusesParagraphs) {
    Session s(Document::from_text("one\ntwo\nthree"));
    auto first = s.layout();
    const auto* pages = session::pages_of(*first);
    ASSERT_NE(pages, nullptr);
    ASSERT_FALSE(pages->pages.empty());
    EXPECT_EQ(pages->lines.size(), 3u);
    auto* cache = dynamic_cast<session::PageLayoutCache*>(s.layout_cache.get());
    ASSERT_NE(cache, nullptr);
    // The misses of the first layout are the base, so the later check counts just what the edit
    // adds: from a base of 3 it expects 4.
    const auto misses = cache->cache.misses;

    ASSERT_TRUE(s.run("text.insert", jsonkit::Value(jsonkit::Object{{"text", "s"}})).ok());
    auto second = s.layout();
    EXPECT_NE(second, first);
    // Only the paragraph typed into is laid out again.
    EXPECT_EQ(cache->cache.misses, misses + 1);
    EXPECT_EQ(session::pages_of(*second)->lines.size(), 3u);
}

TEST(PageLayoutHook, EveryOptionLayoutReadsMakesANewLayout) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing and get the
        // session passed in.
        void (*change)(Session&);
    };
    const Case cases[] = {
        {"field codes", [](Session& s) { s.view.show_field_codes = true; }},
        {"hidden text", [](Session& s) { s.prefs.marks.hidden = true; }},
        {"grammar marks", [](Session& s) { s.prefs.mark_grammar = !s.prefs.mark_grammar; }},
        {"internet addresses", [](Session& s) { s.prefs.ignore_internet = !s.prefs.ignore_internet; }},
        {"web view", [](Session& s) { s.view.mode = session::ViewMode::Web; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new session, so one case's change can't carry into the next.
        Session s(Document::from_text("word"));
        auto a = s.layout();
        // Without this check, a session that made a new layout on every call would pass the test
        // below whatever the option did.
        EXPECT_EQ(s.layout(), a);
        c.change(s);
        EXPECT_NE(s.layout(), a);
    }
}

TEST(PageLayoutHook, SessionOptionsMapOntoLayoutOptions) {
    session::LayoutOptions in;
    in.key.mode = 1;
    in.key.page_width = 640;
    in.key.hide_markup = true;
    in.key.hide_deletions = true;
    in.key.hide_moved_from = true;
    in.key.balloons = true;
    in.key.proofing = true;
    in.key.numeral = 1;
    in.key.outline_view = session::OutlineView{{4, 9}, 3, true, true};
    in.key.typing_word = std::tuple(std::uint64_t(5), std::size_t(1), std::size_t(3));
    in.file_name = "a.docx";
    in.field_codes = true;
    in.show_hidden = true;
    in.show_comments = true;
    auto o = session::page_layout_options(in);
    EXPECT_EQ(o.view_mode, 1);
    EXPECT_EQ(o.view_width, 640);
    EXPECT_TRUE(o.no_markup && o.hide_deleted && o.hide_moved_from && o.revision_balloons);
    EXPECT_TRUE(o.check_spelling && o.field_codes && o.show_hidden);
    EXPECT_FALSE(o.balloons); // comment balloons belong to export
    EXPECT_EQ(o.numeral_mode, scribola_layout::NumeralMode::Hindi);
    EXPECT_EQ(o.outline_level, 3);
    EXPECT_TRUE(o.outline_first_line);
    EXPECT_EQ(o.collapsed, (std::vector<std::uint64_t>{4, 9}));
    EXPECT_EQ(o.typing_word, in.key.typing_word);
    EXPECT_EQ(*o.file_name, "a.docx");

    // Only for_export changes, so each difference between e and o comes from it: the typing word,
    // field codes and hidden text drop out, comment balloons come on, and the numeral choice
    // stays.
    in.for_export = true;
    auto e = session::page_layout_options(in);
    EXPECT_EQ(e.view_mode, 0);
    EXPECT_TRUE(e.balloons);
    EXPECT_FALSE(e.typing_word || e.check_spelling || e.field_codes || e.show_hidden || e.no_markup);
    EXPECT_TRUE(e.mark_grammar && e.ignore_uppercase && e.ignore_numbers && e.ignore_internet);
    EXPECT_EQ(e.numeral_mode, scribola_layout::NumeralMode::Hindi);
}

TEST(PageLayoutHook, SystemNumeralsReachLayoutAsArabic) {
    // The session has no language to resolve System by, on screen or in export.
    session::LayoutOptions in;
    // Here 3 gives Arabic and 2 gives Context; the test above has 1 give Hindi.
    in.key.numeral = 3;
    for (const bool for_export : {false, true}) {
        in.for_export = for_export;
        EXPECT_EQ(session::page_layout_options(in).numeral_mode, scribola_layout::NumeralMode::Arabic)
            << for_export;
    }
    in.key.numeral = 2;
    EXPECT_EQ(session::page_layout_options(in).numeral_mode, scribola_layout::NumeralMode::Context);
}
