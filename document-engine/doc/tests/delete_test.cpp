#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

using namespace scribola_doc;
using support::at;
using support::text_para;

namespace {
std::vector<std::string> shown_texts(const Document &d) {
    std::vector<std::string> out;
    for (auto &b : d.body)
        out.push_back(b->is_para() ? support::shown(*b->para()) : "<table>");
    return out;
}
} // namespace

TEST(DeleteRange, InsideOneParagraph) {
    for (bool swapped : {false, true}) {
        Document d = support::doc_of({"hello world"});
        auto r = swapped ? d.delete_range(at({0}, 9), at({0}, 2))
                         : d.delete_range(at({0}, 2), at({0}, 9));
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, at({0}, 2));
        EXPECT_EQ(support::body_para(d, 0).text, "held");
    }
}

TEST(DeleteRange, RefusesBeforeChanging) {
    Document d = support::doc_of({"\xC3\xA9t\xC3\xA9"});
    d.add_part(PartKind::Footnote, {});
    Document before = d;
    struct Case {
        Pos a, b;
        std::string error;
    };
    const Case cases[] = {
        {at({0}, 0), at({0}, 0, StoryRef::part(1)), "range spans stories"},
        {at({0}, 0), at({0}, 4), "offset 4 is not a character boundary in the paragraph"},
        {at({0}, 1), at({0}, 3), "offset 1 is not a character boundary in the paragraph"},
        {at({0}, 0), at({7}, 0), "no paragraph at 7"},
    };
    for (auto &c : cases) {
        TEST_ROW(cases, c);
        auto r = d.delete_range(c.a, c.b);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_EQ(d.body, before.body);
    }
    // Equal positions are returned as they are, valid or not.
    EXPECT_EQ(*d.delete_range(at({9}, 99), at({9}, 99)), at({9}, 99));
}

TEST(DeleteRange, JoinsParagraphsOfOneList) {
    Document d = support::doc_of({"abc", "mid", "def", "tail"});
    d.body[0].make_mut().para()->props.style = "First";
    d.body[2].make_mut().para()->props.style = "Second";
    SectionProps sec;
    sec.page_w = 300;
    d.body[2].make_mut().para()->section = sec;
    auto r = d.delete_range(at({2}, 2), at({0}, 1));
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, at({0}, 1));
    EXPECT_EQ(shown_texts(d), (std::vector<std::string>{"af", "tail"}));
    const Paragraph &joined = support::body_para(d, 0);
    EXPECT_EQ(joined.props.style, "First");
    ASSERT_TRUE(joined.section);
    EXPECT_EQ(joined.section->page_w, 300);
}

TEST(DeleteRange, RemovedSectionBreakHandsOnItsHeaders) {
    Document d = support::doc_of({"one", "two"});
    SectionProps brk;
    brk.headers.default_ = 5;
    brk.footers.first = 6;
    d.body[0].make_mut().para()->section = brk;
    d.last_section.mut().headers.default_ = 9;
    ASSERT_TRUE(d.delete_range(at({0}, 3), at({1}, 0)));
    EXPECT_EQ(shown_texts(d), std::vector<std::string>{"onetwo"});
    EXPECT_FALSE(support::body_para(d, 0).section);
    EXPECT_EQ(d.last_section->headers.default_, 9u);
    EXPECT_EQ(d.last_section->footers.first, 6u);
}

TEST(DeleteRange, ContentControlMarkersStayWhole) {
    {
        SCOPED_TRACE("a control wholly inside goes");
        Document d = support::doc({para_block(support::marked("a[bc]d"))});
        ASSERT_TRUE(d.delete_range(at({0}, 0), at({0}, 10)));
        EXPECT_EQ(support::shown(support::body_para(d, 0)), "");
    }
    {
        SCOPED_TRACE("a start marker inside, end outside: the start stays");
        Document d = support::doc({para_block(support::marked("ab[cd]e"))});
        ASSERT_TRUE(d.delete_range(at({0}, 1), at({0}, 6)));
        EXPECT_EQ(support::shown(support::body_para(d, 0)), "a|d|e");
        EXPECT_EQ(d.control_ranges(StoryRef::body()).size(), 1u);
    }
    {
        SCOPED_TRACE("a start marker in a removed middle paragraph moves to the join");
        CharProps b = support::bold();
        Paragraph mid = text_para("mm");
        ASSERT_TRUE(mid.insert_object(1, support::control_start(), b));
        Document d =
            support::doc({para_block(text_para("abc")), para_block(mid), para_block(support::marked("x]y"))});
        ASSERT_TRUE(d.delete_range(at({0}, 1), at({2}, 1)));
        ASSERT_EQ(d.body.size(), 1u);
        const Paragraph &p = support::body_para(d, 0);
        EXPECT_EQ(support::shown(p), "a||y");
        EXPECT_EQ(p.props_at(4), b);
        EXPECT_EQ(d.control_ranges(StoryRef::body()).size(), 1u);
    }
}

TEST(DeleteRange, CoveredTablesGo) {
    auto make = [] {
        return support::doc({para_block(text_para("abcd")),
                        table_block(support::table({{"a", "b"}, {"c", "dd"}})),
                        para_block(text_para("xyzw"))});
    };
    {
        SCOPED_TRACE("into the end of the table's last paragraph");
        Document d = make();
        auto r = d.delete_range(at({0}, 2), at({1, 1, 1, 0}, 2));
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, at({0}, 2));
        EXPECT_EQ(shown_texts(d), std::vector<std::string>{"abxyzw"});
    }
    {
        SCOPED_TRACE("from the start of the table's first paragraph");
        Document d = make();
        auto r = d.delete_range(at({1, 0, 0, 0}, 0), at({2}, 3));
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, at({1}, 0));
        EXPECT_EQ(shown_texts(d), (std::vector<std::string>{"abcd", "w"}));
    }
    {
        SCOPED_TRACE("ending inside a cell keeps the table");
        Document d = make();
        auto r = d.delete_range(at({0}, 2), at({1, 1, 0, 0}, 1));
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, at({0}, 2));
        EXPECT_EQ(shown_texts(d), (std::vector<std::string>{"ab", "<table>", "xyzw"}));
        const Table &t = *d.body[1]->table();
        EXPECT_EQ(t.rows[0].cells[0].blocks[0]->para()->text, "");
        EXPECT_EQ(t.rows[1].cells[0].blocks[0]->para()->text, "");
        EXPECT_EQ(t.rows[1].cells[1].blocks[0]->para()->text, "dd");
    }
    {
        SCOPED_TRACE("between cells of one table");
        Document d = make();
        auto r = d.delete_range(at({1, 0, 1, 0}, 0), at({1, 1, 1, 0}, 1));
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, at({1, 0, 1, 0}, 0));
        const Table &t = *d.body[1]->table();
        EXPECT_EQ(t.rows[0].cells[0].blocks[0]->para()->text, "a");
        EXPECT_EQ(t.rows[1].cells[1].blocks[0]->para()->text, "d");
    }
    {
        SCOPED_TRACE("a final table leaves a paragraph behind");
        Document d = support::doc({para_block(text_para("ab")), table_block(support::table({{"x"}}))});
        d.body.push_back(para_block(text_para("")));
        ASSERT_TRUE(d.delete_range(at({0}, 0), at({2}, 0)));
        EXPECT_EQ(shown_texts(d), std::vector<std::string>{""});
    }
}

TEST(DeleteRange, SnapshotKeepsItsBlocks) {
    Document d = support::doc({para_block(text_para("abcd")), table_block(support::table({{"a"}})),
                          para_block(text_para("xyzw"))});
    Document snap = d;
    ASSERT_TRUE(d.delete_range(at({0}, 1), at({2}, 3)));
    EXPECT_EQ(shown_texts(d), std::vector<std::string>{"aw"});
    EXPECT_EQ(shown_texts(snap), (std::vector<std::string>{"abcd", "<table>", "xyzw"}));
}

TEST(DeleteRange, KeepsMarkersWhosePartnerIsAtTableLevel) {
    Table t = support::table({{"x"}});
    t.controls.open.push_back(ContentControl{});
    Document d = support::doc({table_block(t), para_block(support::marked("ab]cd"))});
    ASSERT_TRUE(d.delete_range(at({1}, 0), at({1}, 7)));
    EXPECT_EQ(support::shown(support::body_para(d, 1)), "|");
    auto pairs = control::pair_events(control::control_events(d.body));
    EXPECT_TRUE(pairs.unmatched.empty());
}
