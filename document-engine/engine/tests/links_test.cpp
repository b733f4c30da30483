// Bookmarks and hyperlinks.
#include <gtest/gtest.h>

#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"
#include "script_support.hpp"
#include "support.hpp"
#include "jsonkit/write.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using session::Selection;
using session::Session;
using support::J;

namespace links_test {

// U+FFFC in UTF-8, the character that stands for an inline object in paragraph text. It takes
// three bytes, so each marker placed before a position moves that position's offset by 3.
const std::string MARK = "\xEF\xBF\xBC";

// Every bookmark marker of the name in every story: (starts, ends).
std::pair<int, int> markers(const Document& d, std::string_view name) {
    // Starts and ends are counted apart, so a test can tell a full pair (1, 1) from a stray end
    // (0, 1) or a duplicate. Names must match exactly, including case.
    int starts = 0, ends = 0;
    for (StoryRef story : d.all_stories())
        for (const Path& path : d.para_paths(story)) {
            const auto* p = d.block(story, path)->para();
            for (std::size_t off : p->object_offsets()) {
                const InlineObject* o = p->object_at(off);
                if (const auto* st = o->as<InlineObject::BookmarkStart>(); st && st->name == name)
                    ++starts;
                if (const auto* en = o->as<InlineObject::BookmarkEnd>(); en && en->name == name)
                    ++ends;
            }
        }
    return {starts, ends};
}

// The text of each run of the paragraph with its link and style.
std::string runs(const Document& d, std::uint32_t block) {
    const auto* p = d.body[block]->para();
    std::string out;
    // Runs store only their length, so the byte offset of each one is the sum of the lengths
    // before it.
    std::size_t at = 0;
    for (const auto& r : p->runs) {
        out += "[" + p->text.substr(at, r.len);
        if (r.props.link)
            out += " ->" + *r.props.link;
        if (r.props.style)
            out += " @" + *r.props.style;
        out += "]";
        at += r.len;
    }
    return out;
}

cmd::CmdResult run_link_cmd(Session& s, std::string_view id, std::string_view args = "{}") {
    return s.run(id, J(args));
}

} // namespace links_test

using namespace links_test;

TEST(Bookmarks, NameRule) {
    const std::string two_byte = "\xC3\xA9"; // é
    // 40 letters but 80 bytes: accepting this name shows that the limit counts characters, not
    // bytes.
    std::string forty_wide;
    for (int i = 0; i < 40; ++i)
        forty_wide += two_byte;
    // Each side of the length limit is tried, then the allowed first characters, then separators.
    // The last name holds the byte FF, which never occurs in valid UTF-8.
    const std::vector<std::pair<std::string, bool>> cases = {
        {std::string(40, 'a'), true},
        {std::string(41, 'a'), false},
        {forty_wide, true},
        {"_hidden", true},
        {"a1_b2", true},
        {"\xCE\xA9mega", true},
        {"1abc", false},
        {"a b", false},
        {"a-b", false},
        {"a.b", false},
        {"", false},
        {"a\xFF", false},
    };
    for (const auto& [name, ok] : cases)
        EXPECT_EQ(cmd::insert::bookmark_name_ok(name), ok) << name;
}

TEST(Bookmarks, MarkMoveSpanAndDelete) {
    Document d = Document::from_text("Hello world");
    // An old bookmark of the same name in a header, and one with no end marker.
    scribola_doc::Blocks header;
    auto hp = scribola_doc::Paragraph::with_text("head", {});
    // The end marker goes in first, while offset 4 is still the end of "head". Inserting the start
    // marker first would push that place to 7.
    ASSERT_TRUE(hp.insert_object(4, InlineObject::BookmarkEnd{"first"}, {}).ok());
    ASSERT_TRUE(hp.insert_object(0, InlineObject::BookmarkStart{"first"}, {}).ok());
    header.push_back(scribola_doc::para_block(std::move(hp)));
    d.add_part(scribola_doc::PartKind::Header, std::move(header));
    Session s(std::move(d));
    s.selection = {Pos::body(0, 0), Pos::body(0, 5)};
    // The two refused steps come first, so the third also shows that they left the text alone. Its
    // start marker takes bytes 0 to 3, which moves the selected "Hello" from 0-5 to 3-8, and the
    // end marker follows at 8.
    script::run(s, {
                       {.id = "insert.bookmark",
                        .args = R"({"name": 5})",
                        .error = "bad parameters: `name` (string) is required"},
                       {.id = "insert.bookmark",
                        .args = R"({"name": "my mark"})",
                        .error = "bad parameters: bookmark names start with a letter, have no "
                                 "spaces and at most 40 "
                                 "characters"},
                       {.id = "insert.bookmark",
                        .args = R"({"name": "first"})",
                        .doc = (MARK + "Hello" + MARK + " world").c_str(),
                        .sel = "0:3-0:8"},
                   });
    // The count covers the header too, so (1, 1) means the old pair there was removed when the
    // body got the name.
    EXPECT_EQ(markers(s.document, "first"), std::make_pair(1, 1));
    auto span = cmd::insert::bookmark_range(s.document, "first");
    ASSERT_TRUE(span);
    // A range lies between the markers: it begins after the three bytes of the start marker and
    // stops where the end marker begins.
    EXPECT_EQ(span->first, Pos::body(0, 3));
    EXPECT_EQ(span->second, Pos::body(0, 8));
    EXPECT_FALSE(cmd::insert::bookmark_range(s.document, "none"));

    // Marking the name again moves it; the selection keeps its characters.
    s.selection = {Pos::body(0, 11), Pos::body(0, 13)}; // " w"
    // With the old markers taken out, " w" moves from 11-13 back to 5-7. The new start marker at 5
    // then pushes it to 8-10, which is the selection expected below.
    ASSERT_TRUE(run_link_cmd(s, "insert.bookmark", R"({"name": "first"})").ok());
    EXPECT_EQ(markers(s.document, "first"), std::make_pair(1, 1));
    EXPECT_EQ(s.document.body[0]->para()->text, "Hello" + MARK + " w" + MARK + "orld");
    EXPECT_EQ(script::selection(s), "0:8-0:10");
    // At a caret the bookmark is empty and typing goes into it.
    s.selection = Selection::caret(Pos::body(0, 0));
    ASSERT_TRUE(run_link_cmd(s, "insert.bookmark", R"({"name": "empty"})").ok());
    // The caret sits between the two markers: the start marker fills bytes 0 to 3 and the end
    // marker comes right after the caret.
    EXPECT_EQ(script::selection(s), "0:3");
    EXPECT_EQ(cmd::insert::bookmark_range(s.document, "empty"),
              std::make_pair(Pos::body(0, 3), Pos::body(0, 3)));
    // Takes the "empty" pair out again, so the offsets below count from a paragraph that starts
    // with "Hello".
    ASSERT_TRUE(run_link_cmd(s, "edit.undo").ok());

    // A start marker alone spans nothing; deleting it succeeds. An end marker
    // alone is no bookmark.
    {
        auto para = s.document.para_mut(StoryRef::body(), Path{0});
        // Both inserts are at offset 0, so the later one ends up in front: "lonely" at 0-3, "open"
        // at 3-6. The empty range of "open" is therefore at 6, just after its start marker.
        ASSERT_TRUE((*para)->insert_object(0, InlineObject::BookmarkStart{"open"}, {}).ok());
        ASSERT_TRUE((*para)->insert_object(0, InlineObject::BookmarkEnd{"lonely"}, {}).ok());
    }
    const auto open = cmd::insert::bookmark_range(s.document, "open");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->first, open->second);
    EXPECT_EQ(open->first, Pos::body(0, 6));
    s.selection = Selection::caret(Pos::body(0, 0));
    // Deleting looks for a start marker: "open" has one and succeeds, "lonely" has none and is
    // refused. The second delete of "first" fails because the first one removed its markers.
    script::run(s, {
                       {.id = "insert.deleteBookmark", .args = R"({"name": "open"})"},
                       {.id = "insert.deleteBookmark",
                        .args = R"({"name": "lonely"})",
                        .error = "bad parameters: no bookmark `lonely`"},
                       {.id = "insert.deleteBookmark", .args = R"({"name": "first"})"},
                       {.id = "insert.deleteBookmark",
                        .args = R"({"name": "first"})",
                        .error = "bad parameters: no bookmark `first`"},
                   });
    EXPECT_EQ(markers(s.document, "first"), std::make_pair(0, 0));
    // The refused delete left the stray end marker in place.
    EXPECT_EQ(markers(s.document, "lonely"), std::make_pair(0, 1));
}

TEST(Bookmarks, EndMarkerFoundParagraphByParagraphAfterTheStart) {
    // "first" ends before its start in paragraph 0 and again in paragraph 1;
    // paragraph 2 holds a table.
    Document d = Document::from_text("ab\ncd\nef");
    auto& p0 = support::body_para(d, 0);
    // The order of inserts gives paragraph 0 this layout: end "first" at 0, "ab" at 3, start
    // "first" at 5, end "First" at 8. Only the capital letter keeps that last marker from closing
    // the bookmark.
    ASSERT_TRUE(p0.insert_object(2, InlineObject::BookmarkStart{"first"}, {}).ok());
    ASSERT_TRUE(p0.insert_object(0, InlineObject::BookmarkEnd{"first"}, {}).ok());
    ASSERT_TRUE(p0.insert_object(p0.text.size(), InlineObject::BookmarkEnd{"First"}, {}).ok());
    auto& p1 = support::body_para(d, 1);
    ASSERT_TRUE(p1.insert_object(1, InlineObject::BookmarkEnd{"first"}, {}).ok());
    // The table becomes block 2 and "ef" moves down to block 3. Path 2 then names a block that is
    // no paragraph and path 7 one past the end; both must give no result rather than fail.
    d.body.insert(2, scribola_doc::table_block(scribola_doc::Table::new_(1, 1, 100)));
    const Pos start = Pos::body(0, 5);
    using cmd::insert::bookmark_end;
    // In the start's own paragraph an end marker counts only when it comes after the start. The
    // one at 0 is before 5, and "First" is another name.
    EXPECT_EQ(bookmark_end(d, start, "first", Path{0}), std::nullopt);
    EXPECT_EQ(bookmark_end(d, Pos::body(0, 0), "first", Path{0}), std::nullopt); // at the start itself
    EXPECT_EQ(bookmark_end(d, Pos::body(1, 4), "first", Path{0}), Pos::body(0, 0)); // another paragraph: all count
    EXPECT_EQ(bookmark_end(d, start, "first", Path{1}), Pos::body(1, 1));
    EXPECT_EQ(bookmark_end(d, start, "first", Path{2}), std::nullopt);
    EXPECT_EQ(bookmark_end(d, start, "first", Path{7}), std::nullopt);
    // The span opens at 5 + 3 = 8, past the start marker, and closes at the end marker in the next
    // paragraph. With no end marker to be found, as for "none", it is empty at 8.
    EXPECT_EQ(cmd::insert::bookmark_span(d, "first", start), std::make_pair(Pos::body(0, 8), Pos::body(1, 1)));
    EXPECT_EQ(cmd::insert::bookmark_span(d, "none", start), std::make_pair(Pos::body(0, 8), Pos::body(0, 8)));
}

TEST(Links, TargetsAndInsertion) {
    Document d = Document::from_text("Title\nBody text\nMore");
    // The heading style is what puts block 0 in the list of heading targets and lets a link name
    // it by block number.
    ASSERT_TRUE(d.format_paragraphs(Pos::body(0, 0), Pos::body(0, 0), [](auto& p) {
                     p.style = "Heading1";
                 }).ok());
    {
        auto para = d.para_mut(StoryRef::body(), Path{2});
        // Again the end marker goes in before anything at offset 0 can shift the end of "More".
        // The second "spot" start marker is a deliberate duplicate.
        ASSERT_TRUE((*para)->insert_object(4, InlineObject::BookmarkEnd{"_hid"}, {}).ok());
        ASSERT_TRUE((*para)->insert_object(0, InlineObject::BookmarkStart{"_hid"}, {}).ok());
        ASSERT_TRUE((*para)->insert_object(0, InlineObject::BookmarkStart{"spot"}, {}).ok());
        ASSERT_TRUE((*para)->insert_object(0, InlineObject::BookmarkStart{"spot"}, {}).ok());
    }
    Session s(std::move(d));
    auto r = run_link_cmd(s, "link.targets");
    ASSERT_TRUE(r.ok());
    // "spot" is listed once despite its two start markers, and "_hid" is left out because names
    // with a leading underscore are hidden.
    EXPECT_EQ(
        jsonkit::to_string(r.value()),
        R"({"top":true,"headings":[{"block":0,"level":1,"text":"Title"}],"bookmarks":["spot"]})");

    // Over a selection the text is kept and becomes the link.
    s.selection = {Pos::body(1, 0), Pos::body(1, 4)};
    // With no arguments the command changes nothing and only queues a request to open the link
    // dialog. The refused targets that follow keep the selection, so the last step still links
    // "Body".
    script::run(
        s, {
               {.id = "insert.link", .sel = "1:0-1:4"},
               {.id = "insert.link", .args = R"({"url": ""})", .error = "bad parameters: bad url"},
               {.id = "insert.link",
                .args = R"({"bookmark": "nope"})",
                .error = "bad parameters: no bookmark `nope`"},
               {.id = "insert.link",
                .args = R"({"heading": 1})",
                .error = "bad parameters: block 1 is not a heading"},
               {.id = "insert.link",
                .args = R"({"url": "https://example.test/", "text": "ignored"})",
                .sel = "1:0-1:4"},
           });
    EXPECT_EQ(s.ui_requests.back(), J(R"({"open": "link"})"));
    // Linking splits the run at the selection's end and sets the Hyperlink style along with the
    // target. The "text" argument is not used, since the selection supplies the words.
    EXPECT_EQ(runs(s.document, 1), "[Body ->https://example.test/ @Hyperlink][ text]");
    const std::string long_url(4097, 'u');
    r = run_link_cmd(s, "insert.link", "{\"url\": \"" + long_url + "\"}");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "bad parameters: bad url");

    // At a caret the display text goes in, and typing after it is plain.
    s.selection = Selection::caret(Pos::body(1, 9));
    // A url that is not a string is passed over, so "top" decides the target. Its display text has
    // 19 bytes, which takes the caret from 9 to 28; "!" then makes it 29, and "there" 34.
    script::run(s, {
                       {.id = "insert.link", .args = R"({"url": 5, "top": true})", .sel = "1:28"},
                       {.id = "text.insert", .args = R"({"text": "!"})", .sel = "1:29"},
                       {.id = "insert.link",
                        .args = R"({"bookmark": "_hid", "text": "there"})",
                        .sel = "1:34"},
                   });
    // The "!" has a run of its own without link or style, so a link does not spread to what is
    // typed after it. A hidden bookmark can still be linked by name.
    EXPECT_EQ(runs(s.document, 1),
              "[Body ->https://example.test/ @Hyperlink][ text][Top of the Document ->#_top "
              "@Hyperlink][!][there ->#_hid @Hyperlink]");

    // A heading target gets its hidden bookmark once.
    s.selection = Selection::caret(Pos::body(2, 0));
    // A fractional block number is accepted, and 0.5 leads to block 0.
    ASSERT_TRUE(run_link_cmd(s, "insert.link", R"({"heading": 0.5})").ok());
    EXPECT_EQ(markers(s.document, "_Toc000000001"), std::make_pair(1, 1));
    EXPECT_EQ(s.document.body[0]->para()->text, MARK + "Title" + MARK);
    // The second link to the same heading finds the bookmark made by the first, so the marker
    // count stays at one pair.
    ASSERT_TRUE(run_link_cmd(s, "insert.link", R"({"heading": 0})").ok());
    EXPECT_EQ(markers(s.document, "_Toc000000001"), std::make_pair(1, 1));
    // A substring is enough here, because paragraph 2 also holds the marker characters from the
    // setup and the text "More".
    EXPECT_NE(runs(s.document, 2).find("Title ->#_Toc000000001 @Hyperlink]"), std::string::npos)
        << runs(s.document, 2);
}

TEST(Links, RemoveLinkKeepsOtherStyles) {
    Document d = Document::from_text("one two");
    // The two ranges meet at offset 3 but differ in style: the first has the one that comes with
    // links, the second a style of its own.
    ASSERT_TRUE(d.format_range(Pos::body(0, 0), Pos::body(0, 3), [](auto& c) {
                     c.link = "https://a.test/";
                     c.style = "Hyperlink";
                 }).ok());
    ASSERT_TRUE(d.format_range(Pos::body(0, 3), Pos::body(0, 7), [](auto& c) {
                     c.link = "https://b.test/";
                     c.style = "Strong";
                 }).ok());
    Session s(std::move(d));
    s.selection = {Pos::body(0, 0), Pos::body(0, 7)};
    script::run(s, {{.id = "insert.removeLink", .sel = "0:0-0:7"}});
    // Both links are gone. The Hyperlink style goes with its link, while Strong stays because it
    // does not belong to the link.
    EXPECT_EQ(runs(s.document, 0), "[one][ two @Strong]");
}
