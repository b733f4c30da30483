// Captions and sequence numbers: the caption command through the session, and
// the renumbering of SEQ and body STYLEREF fields.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_engine/references.hpp"
#include "field_docs.hpp"
#include "script_support.hpp"
#include "support.hpp"

namespace seq_test {

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using session::Session;
using support::J;
using field_docs::doc_of;

namespace {

// Stands for one inline object in a paragraph's text and takes three bytes, which the offsets
// below count. As a macro it joins with the string literals next to it.
#define SEQ_TEST_OBJ "\xEF\xBF\xBC"

// The results of the paragraph's fields joined by ",".
std::string results_of(const Paragraph& p) {
    std::string out;
    // A flag rather than a test for empty `out`, because a field's result may be empty: a hidden
    // field followed by one showing 1 must give ",1", not "1".
    bool first = true;
    for (const auto& o : p.objects)
        if (const auto* f = o.as<InlineObject::Field>()) {
            if (!first) out += ',';
            out += f->result;
            first = false;
        }
    return out;
}

// Each top-level paragraph's field results, joined by " | ".
std::string all_results(const Document& d) {
    std::string out;
    for (std::size_t i = 0; i < d.body.size(); ++i) {
        // Written for every block after the first, so a paragraph without fields, or a block that
        // is no paragraph, shows as an empty place.
        if (i) out += " | ";
        if (const auto* p = d.body[i]->para()) out += results_of(*p);
    }
    return out;
}

// Builds a paragraph of fields in the given order. Each starts as dirty with the result "old", so
// a field that the update passes over can be told from one it renumbered.
Paragraph field_para(std::vector<std::string> instrs, std::string style = "", bool locked = false) {
    Paragraph p;
    for (auto& i : instrs) {
        InlineObject::Field f{std::move(i), "old"};
        f.locked = locked;
        f.dirty = true;
        (void)p.insert_object(p.text.size(), InlineObject(std::move(f)), {});
    }
    if (!style.empty()) p.props.style = style;
    return p;
}

TEST(SeqFormat, NamesAndHeadingLevels) {
    using cmd::references::heading_level;
    using cmd::references::seq_format;
    EXPECT_EQ(seq_format("lowerRoman"), "roman");
    EXPECT_EQ(seq_format("upperRoman"), "ROMAN");
    EXPECT_EQ(seq_format("lowerLetter"), "alphabetic");
    EXPECT_EQ(seq_format("ALPHABETIC"), "ALPHABETIC");
    // Letter case matters: a name that is not matched exactly falls back to ARABIC.
    EXPECT_EQ(seq_format("Roman"), "ARABIC");
    // The id must start with "Heading" in just this case, followed by a number from 1 to 9 and
    // nothing more. A space, a plus sign or a leading zero before the digit is accepted.
    const std::pair<const char*, std::optional<std::uint8_t>> cases[] = {
        {"Heading1", 1}, {"Heading 1", 1}, {"Heading01", 1}, {"Heading +9", 9}, {"Heading", std::nullopt},
        {"Heading10", std::nullopt}, {"heading1", std::nullopt}, {"Heading0", std::nullopt}, {"Heading 2x", std::nullopt},
    };
    for (const auto& [id, want] : cases) {
        Paragraph p;
        p.props.style = id;
        EXPECT_EQ(heading_level(p), want) << id;
    }
    EXPECT_EQ(heading_level(Paragraph()), std::nullopt);
}

TEST(UpdateSeq, SwitchesAndCounting) {
    Session s(doc_of({
        field_para({"SEQ Figure"}),                    // 1
        field_para({"SEQ Figure \\c"}),                // 1 again
        field_para({"SEQ Figure"}, "", true),          // locked: neither changes nor counts
        field_para({"SEQ Figure \\r 10"}),             // 10
        field_para({"SEQ Figure \\h", "SEQ figure"}),  // hidden 11; the other identifier counts alone
        field_para({"SEQ Figure \\* ROMAN", "SEQ Table \\* alphabetic"}),
        field_para({"SEQ", "SEQ Figure \\r -"}),       // no identifier; a bad \r is ignored
        field_para({"SEQ Figure \\* Caps \\* ordtext"}),
    }));
    ASSERT_TRUE(cmd::references::update_seq(s).ok());
    // XII shows that the hidden field took 11 although its own result is empty. The bare SEQ keeps
    // "old", and the field with the bad \r simply counts on to 13, which makes the last one 14,
    // "Fourteenth".
    EXPECT_EQ(all_results(s.document), "1 | 1 | old | 10 | ,1 | XII,a | old,13 | Fourteenth");
    const auto* p = s.document.body[0]->para();
    EXPECT_FALSE(p->objects[0].as<InlineObject::Field>()->dirty);
}

TEST(UpdateSeq, ChapterRestartsAndStyleRef) {
    Document d = doc_of({
        field_para({"SEQ Figure \\s 1"}),
        [] { Paragraph p = Paragraph::with_text("One", {}); p.props.style = "Heading1"; return p; }(),
        field_para({"SEQ Figure \\s 1", "STYLEREF 1 \\* Upper"}),
        field_para({"SEQ Figure \\s 1"}),
        [] { Paragraph p = Paragraph::with_text("Two", {}); p.props.style = "Heading1"; return p; }(),
        field_para({"SEQ Figure \\s 1", "STYLEREF \"heading 1\""}),
    });
    Session s(std::move(d));
    ASSERT_TRUE(cmd::references::update_seq(s).ok());
    // The headings hold no fields, hence the two empty places. With \s 1 the count restarts after
    // each level 1 heading: 1 before any heading, 1 and 2 under "One", then 1 again under "Two".
    // Each STYLEREF gives the text of the heading above it, and the quoted "heading 1" finds the
    // style Heading1.
    EXPECT_EQ(all_results(s.document), "1 |  | 1,ONE | 2 |  | 1,Two");
}

// A caption paragraph: the style, the label, the fields and the text.
TEST(Caption, CommandBuildsNumbersAndUndoes) {
    Session s(Document::from_text("one\ntwo"));
    // The caption becomes a paragraph of its own after the caret's paragraph, even with the caret
    // in the middle of "one".
    s.selection = session::Selection::caret(Pos::body(0, 1));
    const std::string cap = R"({"style":"Caption"})";
    // A simple field renders as «instruction=result».
    auto fig = [](int n) { return "\u00abSEQ Figure \\* ARABIC=" + std::to_string(n) + "\u00bb"; };
    const std::string roman = "\u00abSEQ Table \\* roman=i\u00bb";
    // The expected caret is the end of the caption, in bytes: "Figure " is 7 and the field 3,
    // giving 10; "Table " 6, the field 3 and ": Sales" 7, giving 16. The c_str() pointers come
    // from temporary strings that live until this whole call ends, so the steps can't be moved
    // into a variable as they are.
    script::run(s, {
                       {.id = "references.caption",
                        .doc = ("one | " + cap + "Figure " + fig(1) + " | two").c_str(),
                        .sel = "1:10"},
                       {.id = "references.caption",
                        .args = R"({"label": "Table", "text": "Sales", "format": "lowerRoman"})",
                        .doc = ("one | " + cap + "Figure " + fig(1) + " | " + cap + "Table " +
                                roman + ": Sales | two")
                                   .c_str(),
                        .sel = "2:16"},
                   });
    // A new Figure caption above the first renumbers it.
    s.selection = session::Selection::caret(Pos::body(1, 0));
    // The caret is in the first Figure caption, so "above" puts the new one at block 1, where it
    // takes number 1 and the old one becomes 2. A label that is not a string falls back to Figure.
    // The Table caption counts separately and stays at i.
    script::run(s, {
                       {.id = "references.caption",
                        .args = R"({"position": "above", "label": 7})",
                        .doc = ("one | " + cap + "Figure " + fig(1) + " | " + cap + "Figure " +
                                fig(2) + " | " + cap + "Table " + roman + ": Sales | two")
                                   .c_str(),
                        .sel = "1:10"},
                   });
    EXPECT_EQ(all_results(s.document), " | 1 | 2 | i | ");
    const auto* table = s.document.body[3]->para();
    EXPECT_EQ(table->objects[0].as<InlineObject::Field>()->instr, "SEQ Table \\* roman");
}

TEST(Caption, LabelsChaptersAndSeparators) {
    struct Case {
        const char* args;
        const char* text;     // the caption paragraph's text
        const char* instrs;   // its field instructions joined by ";"
    };
    // Quotes are dropped from a label, and its spaces become underscores in the SEQ identifier; a
    // label with nothing usable left gives Figure, and a long one is cut to 40 characters.
    // excludeLabel only removes the label from the text, not from the field. Chapter 2.7 is taken
    // as 2, while 12 is out of range and gives no chapter part. The separator "/" is replaced by
    // "-".
    const Case cases[] = {
        {R"({"label": "Fig. \"A\""})", "Fig. A " SEQ_TEST_OBJ, "SEQ Fig._A \\* ARABIC"},
        {R"({"label": "\"\"\\"})", "Figure " SEQ_TEST_OBJ, "SEQ Figure \\* ARABIC"},
        {R"({"label": "abcdefghijabcdefghijabcdefghijabcdefghijXYZ"})", "abcdefghijabcdefghijabcdefghijabcdefghij " SEQ_TEST_OBJ,
         "SEQ abcdefghijabcdefghijabcdefghijabcdefghij \\* ARABIC"},
        {R"({"chapter": 2.7, "separator": ":", "excludeLabel": true})", SEQ_TEST_OBJ ":" SEQ_TEST_OBJ,
         "STYLEREF 2 \\s;SEQ Figure \\* ARABIC \\s 2"},
        {R"({"chapter": 12, "separator": "/"})", "Figure " SEQ_TEST_OBJ, "SEQ Figure \\* ARABIC"},
        {R"({"chapter": 1, "separator": "/"})", "Figure " SEQ_TEST_OBJ "-" SEQ_TEST_OBJ, "STYLEREF 1 \\s;SEQ Figure \\* ARABIC \\s 1"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // A new session for each case keeps the caption at block 1, right after "x".
        Session s(Document::from_text("x"));
        ASSERT_TRUE(s.run("references.caption", J(c.args)).ok()) << c.args;
        const auto* p = s.document.body[1]->para();
        EXPECT_EQ(p->text, c.text) << c.args;
        std::string instrs;
        for (const auto& o : p->objects) {
            // Testing for empty is enough here, as no expected instruction is empty.
            if (!instrs.empty()) instrs += ';';
            instrs += o.as<InlineObject::Field>()->instr;
        }
        EXPECT_EQ(instrs, c.instrs) << c.args;
    }
}

TEST(Caption, ChapterNumberFromNumberedHeading) {
    Document d = Document::new_();
    using Level = scribola_doc::Numbering::Level;
    std::vector<Level> levels(9);
    // Levels count from 0, so this is the second one, the level the Heading2 paragraphs below use.
    levels[1].text = "%1.%2.";
    const auto id = d.numbering.mut().try_add_levels(std::nullopt, levels);
    ASSERT_TRUE(id.ok());
    // Emptied first so that the headings are blocks 0 to 2 and the caption lands at block 3.
    d.body = {};
    for (int i = 0; i < 3; ++i) {
        Paragraph h = Paragraph::with_text("Part", {});
        h.props.style = "Heading2";
        h.props.numbering = scribola_doc::props::NumRef{*id, 1};
        d.body.insert(d.body.size(), scribola_doc::para_block(std::move(h)));
    }
    Session s(std::move(d));
    s.selection = session::Selection::caret(Pos::body(2, 0));
    ASSERT_TRUE(s.run("references.caption", J(R"({"chapter": 2, "separator": ":"})")).ok());
    // The chapter number is the heading's number as STYLEREF's short form gives it.
    EXPECT_EQ(results_of(*s.document.body[3]->para()), "1.3,1");
}

TEST(Caption, SelectedPictureInsideTableGetsSiblingCaption) {
    Document d = Document::from_text("x");
    d.body.insert(1, scribola_doc::table_block(scribola_doc::Table::new_(1, 1, 200)));
    Session s(std::move(d));
    const std::size_t t = 1;
    // The path reads table block, row, cell, block in the cell: the first paragraph of the only
    // cell.
    const Pos cell{scribola_doc::StoryRef::body(), scribola_doc::Path{std::uint32_t(t), 0, 0, 0}, 0};
    ASSERT_TRUE(s.document.insert_object(cell, InlineObject(InlineObject::Image{}), {}).ok());
    // Covers exactly the picture, since an inline object takes three bytes of the paragraph's
    // text.
    s.selection = {cell, Pos{cell.story, cell.path, 3}};
    ASSERT_TRUE(s.run("references.caption", J("{}")).ok());
    const auto* table = s.document.body[t]->table();
    // The caption must be the cell's second block, not a paragraph after the table. Its caret is
    // again at 10: 7 bytes for "Figure " and 3 for the field.
    ASSERT_EQ(table->rows[0].cells[0].blocks.size(), 2u);
    EXPECT_EQ(table->rows[0].cells[0].blocks[1]->para()->props.style, "Caption");
    EXPECT_EQ(script::selection(s), std::to_string(t) + ".0.0.1:10");
}

} // namespace

} // namespace seq_test

#undef SEQ_TEST_OBJ
