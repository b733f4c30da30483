// Header and footer editing through the session: the caret goes into a
// page's header or footer, one is made where the page has none, and the made
// ones that stay empty are dropped on closing and left out of saved files.
#include <gtest/gtest.h>

#include <filesystem>

#include "jsonkit/write.hpp"
#include "scribola_engine/session.hpp"
#include "file_support.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace headers_test {

using scribola_doc::Document;
using scribola_doc::PartKind;
using scribola_doc::StoryRef;
using scribola_engine::session::Session;
using support::J;

// Folds success and failure into one string, so a test can compare either with a single
// expectation: the returned value as JSON text when the command succeeds, the error's own text
// when it fails.
std::string outcome(Session& s, std::string_view id, std::string_view args) {
    auto r = s.run(id, J(args));
    return r.ok() ? jsonkit::to_string(r.value()) : r.error().text();
}

// Counts over the document's whole part list, not over what the sections name, so a part that is
// still stored but no longer used by a section is counted too.
std::size_t parts_of(const Document& d, PartKind kind) {
    std::size_t n = 0;
    for (const auto& [id, part] : d.parts)
        n += part.kind == kind;
    return n;
}


TEST(HeaderEditing, OpeningAndClosingWithoutTypingLeavesTheDocumentAsItWas) {
    Session s(Document::from_text("First paragraph\nSecond paragraph"));
    ASSERT_TRUE(s.run("caret.set", J(R"({"pos": {"block": 1, "off": 3}})")).ok());
    // Taken after the caret has moved to block 1, offset 3. Closing must bring back exactly this
    // place, and a caret that merely fell back to the start of the body would not pass.
    const auto before = s.selection;
    const auto header = s.run("insert.editHeader", support::NONE);
    ASSERT_TRUE(header.ok()) << header.error().text();
    // The command answers with the number of the story it opened. That same number is the part's
    // id, so the checks below use it for the caret's story, the section's header slot and the list
    // of new parts.
    const auto id = header.value().get("story")->as_number()->u64();
    EXPECT_EQ(s.selection.focus.story, StoryRef::part(std::uint32_t(id)));
    EXPECT_EQ(s.document.last_section->headers.default_, std::optional<std::uint32_t>(std::uint32_t(id)));
    EXPECT_EQ(s.new_parts, std::vector<std::uint32_t>{std::uint32_t(id)});
    // Asking again finds the same header and makes no other.
    EXPECT_EQ(outcome(s, "insert.editHeader", "{}"), "{\"story\":" + std::to_string(id) + "}");
    EXPECT_EQ(parts_of(s.document, PartKind::Header), 1u);

    ASSERT_TRUE(s.run("insert.closeHeader", support::NONE).ok());
    EXPECT_EQ(parts_of(s.document, PartKind::Header), 0u);
    // The slot has to be emptied along with the part. If only the part went, the section would
    // name a header that no longer exists.
    EXPECT_FALSE(s.document.last_section->headers.default_);
    EXPECT_EQ(s.selection, before);
}

TEST(HeaderEditing, TypedHeadersStayAndPagesAreChecked) {
    Session s(Document::from_text("Body"));
    // The cases run in order on one session and build on each other. Page 99 is refused; 3.5 is
    // cut to 3, which this short document does not have; -1 is not refused and opens a footer. The
    // header comes last so that the caret is left in it for the typing below.
    const struct {
        std::string id, args, expected;
    } cases[] = {
        {"insert.editHeader", R"({"page": 99})", "bad parameters: no page 99"},
        {"insert.createFooter", R"({"page": 3.5})", "bad parameters: no page 3"},
        {"insert.editFooter", R"({"page": -1})", "{\"story\":"},
        {"insert.createHeader", R"({"page": 0})", "{\"story\":"},
    };
    // Only the beginning is compared, because the number that follows "story": is chosen when the
    // part is made.
    for (const auto& c : cases)
        EXPECT_TRUE(outcome(s, c.id, c.args).starts_with(c.expected)) << c.id << " " << c.args;
    EXPECT_EQ(s.header_page, std::optional<std::size_t>(0));
    ASSERT_TRUE(s.run("text.insert", J(R"({"text": "Running head"})")).ok());
    // One footer from the third case and one header from the fourth; the two refused commands made
    // nothing.
    ASSERT_EQ(s.new_parts.size(), 2u);
    ASSERT_TRUE(s.run("insert.closeHeader", support::NONE).ok());
    // The footer made on the way stayed empty and goes; the typed header stays.
    EXPECT_EQ(parts_of(s.document, PartKind::Footer), 0u);
    // Stops the test here on failure, since the next check dereferences the section's header slot.
    ASSERT_EQ(parts_of(s.document, PartKind::Header), 1u);
    EXPECT_EQ(s.document.plain_text(StoryRef::part(*s.document.last_section->headers.default_)), "Running head");
    EXPECT_TRUE(s.selection.focus.story.is_body);
    // Back in the page's header from the body, nothing new is made.
    EXPECT_EQ(outcome(s, "insert.editHeader", R"({"page": 0})"),
              "{\"story\":" + std::to_string(*s.document.last_section->headers.default_) + "}");
    // The same count as before closing, although the footer has been dropped since. A third entry
    // would mean that reopening had made another header.
    EXPECT_EQ(s.new_parts.size(), 2u);
}

TEST(HeaderEditing, APageShowingNoHeaderGetsANewOneInTheFirstSection) {
    Document d = Document::from_text("a\nb");
    scribola_doc::Blocks blocks;
    blocks.push_back(scribola_doc::para_block(scribola_doc::Paragraph::with_text("Top", {})));
    const std::uint32_t top = d.add_part(PartKind::Header, std::move(blocks));
    scribola_doc::SectionProps first;
    first.headers.default_ = top;
    // Section properties on a paragraph end a section there. Paragraph "a" thus closes the first
    // section, which shows the header "Top", and "b" falls into the last section, whose properties
    // are held by the document itself.
    support::body_para(d, 0).section = first;
    // The second section names a header the document does not have: its page shows none.
    d.last_section.mut().headers.default_ = top + 100;
    Session s(std::move(d));
    // Page 0 already shows a header, so its number is returned and nothing is made. That is why
    // the list of new parts below holds a single entry.
    ASSERT_EQ(outcome(s, "insert.editHeader", R"({"page": 0})"), "{\"story\":" + std::to_string(top) + "}");
    const auto made = s.run("insert.editHeader", J(R"({"page": 1})"));
    ASSERT_TRUE(made.ok()) << made.error().text();
    const auto id = std::uint32_t(made.value().get("story")->as_number()->u64());
    EXPECT_NE(id, top);
    EXPECT_EQ(s.new_parts, std::vector<std::uint32_t>{id});
    // The slot that held "Top" now names the new header: it was asked for on page 1, yet it is set
    // in the first section and not in the one that page belongs to.
    EXPECT_EQ(s.document.sections().front().second->headers.default_, std::optional<std::uint32_t>(id));
}

TEST(HeaderEditing, RemovedEmptyHeadersLeaveNoSectionBreakNamingThem) {
    Document d = Document::from_text("a\nb");
    scribola_doc::Table t = scribola_doc::Table::new_(1, 1, 300);
    scribola_doc::Paragraph cell = scribola_doc::Paragraph::with_text("in a cell", {});
    cell.section = scribola_doc::SectionProps{};
    t.rows[0].cells[0].blocks = {scribola_doc::para_block(std::move(cell))};
    // Goes in at index 1, between the two paragraphs, so the body becomes "a", the table, "b".
    ASSERT_TRUE(d.insert_block(StoryRef::body(), scribola_doc::Path{1}, scribola_doc::Block(std::move(t))).ok());
    Session s(std::move(d));
    const auto made = s.run("insert.createHeader", support::NONE);
    ASSERT_TRUE(made.ok()) << made.error().text();
    const auto id = std::uint32_t(made.value().get("story")->as_number()->u64());
    // Read from the outside in: body block 1 (the table), row 0, cell 0, block 0 of that cell.
    const scribola_doc::Path in_cell{1, 0, 0, 0};
    // The extra references are planted only now because the header's number is not known until it
    // has been made. One sits on a body paragraph, the other on the paragraph inside the table.
    support::body_para(s.document, 0).section = scribola_doc::SectionProps{};
    support::body_para(s.document, 0).section->headers.default_ = id;
    // A header's number in a footer slot, and in the first-page one. Clearing that looked only at
    // header slots, only at default slots or only at top-level paragraphs would leave this
    // reference behind.
    s.document.para_mut(StoryRef::body(), in_cell).value()->section->footers.first = id;
    ASSERT_TRUE(s.run("insert.closeHeader", support::NONE).ok());
    EXPECT_EQ(s.document.parts.count(id), 0u);
    for (const auto& path : s.document.para_paths(StoryRef::body())) {
        const auto* p = s.document.block(StoryRef::body(), path)->para();
        if (!p->section)
            continue;
        // Checks six slots for each section break. The path length printed on failure tells where
        // the leftover is: 1 for a body paragraph, 4 for the one in the cell.
        for (const auto* set : {&p->section->headers, &p->section->footers})
            for (const auto& slot : {set->default_, set->first, set->even})
                EXPECT_NE(slot, std::optional<std::uint32_t>(id)) << path.ix.size();
    }
}

TEST(PeerHeaderSaves, EmptyHeadersMadeHereStayOutOfTheFile) {
    test_peer::TempDir dir("header-saves");
    const std::filesystem::path file = dir.path() / "headers.docx";
    Session s(Document::from_text("Body text"));
    ASSERT_TRUE(s.run("insert.createHeader", support::NONE).ok());
    // Comes after the header, so the caret ends up in the footer, and the text typed further down
    // lands there.
    ASSERT_TRUE(s.run("insert.createFooter", support::NONE).ok());
    ASSERT_TRUE(s.run("file.save", file_support::path_args(file)).ok());
    // The live document keeps them: the user may still type into them.
    EXPECT_EQ(parts_of(s.document, PartKind::Header), 1u);
    EXPECT_EQ(parts_of(s.document, PartKind::Footer), 1u);
    // python-docx reports a header or footer as linked to the previous one when the section has no
    // definition of its own, so True means nothing was written. Both flags are printed before the
    // paragraphs are read, because reading the paragraphs of a missing footer makes python-docx
    // add one in memory.
    const std::string read =
        "/usr/bin/python3 -c \"import docx, sys; d = docx.Document(sys.argv[1]); s = d.sections[0]; "
        "print(s.header.is_linked_to_previous, s.footer.is_linked_to_previous, "
        "'|'.join(p.text for p in s.footer.paragraphs))\" '" + file.string() + "'";
    // The blank before the line end is print's separator in front of the joined footer text, which
    // is empty here.
    EXPECT_EQ(file_support::shell(read), "True True \n");

    ASSERT_TRUE(s.run("text.insert", J(R"({"text": "Page foot"})")).ok());
    // No path this time: the session saves to the file it was given before. The footer now has
    // text and is written, while the header is still empty and stays out.
    ASSERT_TRUE(s.run("file.save", support::NONE).ok());
    EXPECT_EQ(file_support::shell(read), "True False Page foot\n");
}

} // namespace headers_test
