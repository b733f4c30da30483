// Fields on a page: their names, the \p switch, what page-dependent fields
// show, and what a paragraph with fields, check boxes and note references
// puts on its line.
#include "layout_fonts.hpp"
#include "round_page.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"

#include <gtest/gtest.h>

using namespace scribola_layout;
using scribola_doc::InlineObject;
using scribola_doc::NumFormat;
using scribola_doc::Paragraph;

TEST(FieldText, NamesAndPSwitch) {
    struct Case {
        const char *instr, *name;
    };
    for (const auto &c : {Case{"page", "PAGE"}, Case{" PAGE \\* roman", "PAGE"}, Case{"=PAGE", "PAGE"},
                          Case{"\u00A0\u3000numPages", "NUMPAGES"}, Case{"===", ""}, Case{"", ""}}) {
        SCOPED_TRACE(c.instr);
        EXPECT_EQ(fields::field_name(c.instr), c.name);
    }
    struct PCase {
        const char *instr;
        bool p;
    };
    for (const auto &c : {PCase{"PAGEREF x \\p", true}, PCase{"PAGEREF x \\P", true}, PCase{"X \\p \\h", true},
                          PCase{"X \\page", false}, PCase{"X \\p2", false}, PCase{"X p", false},
                          PCase{"X \\p\u00E9", false}, PCase{"REF a \\p\\h", true},
                          PCase{"REF a \\p\"x\"", true}, PCase{"", false}}) {
        SCOPED_TRACE(c.instr);
        EXPECT_EQ(fields::has_p_switch(c.instr), c.p);
    }
}

TEST(FieldText, PageFieldsAndStoredResults) {
    fields::FieldCtx ctx;
    ctx.page.page = 4, ctx.page.pages = 12, ctx.page.section_pages = 3, ctx.page.section = 2;
    ctx.page.format = std::uint8_t(NumFormat::LowerRoman);
    ctx.marks->emplace("Intro", std::pair{std::uint32_t(7), NumFormat::UpperRoman});
    ctx.marks->emplace("My mark", std::pair{std::uint32_t(9), NumFormat::Decimal});
    ctx.title = std::make_shared<const std::string>("Report");
    ctx.author = std::make_shared<const std::string>("Ann");
    struct Case {
        const char *instr, *result;
        fields::FieldText want;
    };
    const Case cases[] = {
        {"PAGE", "1", {"iv", true}},
        {"PAGE \\* Arabic", "1", {"4", true}},
        {"page", "1", {"iv", true}},
        {"=PAGE", "1", {"iv", true}},
        {"NUMPAGES", "1", {"12", true}},
        {"SECTIONPAGES", "1", {"3", true}},
        {"SECTION \\* roman", "1", {"ii", true}},
        {"PAGEREF Intro \\h", "x", {"VII", true}},
        {"PAGEREF Intro \\* Arabic", "x", {"7", true}},
        {"PAGEREF intro", "x", {"x", false}},
        {"PAGEREF \"My mark\"", "x", {"9", true}},
        {"PAGEREF Intro \\p", "x", {"x", false}},
        {"STYLEREF Heading", "old", {"old", false}},
        {"TITLE", "Draft", {"Draft", false}},
        {"TITLE", "", {"Report", false}},
        {"AUTHOR \\* Upper", "", {"ANN", false}},
        {"FILENAME", "", {"Document1", false}},
        {"ASK q \"Prompt?\"", "kept", {"", false}},
        {"SET x 5", "kept", {"", false}},
        {"DATE \\@ \"d.M.yyyy\"", "1.2.2024", {"1.2.2024", false}},
        {"", "stored", {"stored", false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.instr);
        EXPECT_EQ(fields::field_text_on(c.instr, c.result, ctx, 4), c.want);
    }
    ctx.file_name = std::make_shared<const std::string>("report.docx");
    ctx.file_path = std::make_shared<const std::string>("/home/ann/report.docx");
    EXPECT_EQ(fields::field_text_on("FILENAME \\p", "", ctx, 4).text, "/home/ann/report.docx");
    EXPECT_EQ(fields::field_text_on("FILENAME \\* Upper", "", ctx, 4).text, "REPORT.DOCX");
    ctx.marks->clear();
    EXPECT_EQ(fields::field_text_on("PAGEREF Intro", "x", ctx, 4).text, "x");
}

namespace {

Paragraph with_object(InlineObject obj, const std::string &before = "ab") {
    Paragraph p = round_page::para(0, before);
    EXPECT_TRUE(p.insert_object(p.text.size(), std::move(obj), round_page::chars()));
    return p;
}

} // namespace

TEST(FieldText, FieldsChecksAndMarksOnTheLine) {
    layout_fonts::use_round_font();
    auto doc = std::make_shared<scribola_doc::Document>(scribola_doc::Document::new_());
    LayoutCache cache;
    fields::FieldCtx ctx;
    ctx.document = doc, ctx.cache = &cache;
    ctx.page.page = 12;
    auto lay = [&](const Paragraph &p) { return cache.para(ctx, p, nullptr, {}, std::nullopt, 400); };
    auto object_cluster = [](const para::ParaLayout &L) {
        for (const auto &c : L.clusters)
            if (c.start == 2) return c;
        return para::Cluster{};
    };
    // A PAGE field shows the page as one unit: two digits of 5 pt.
    const auto page = lay(with_object(InlineObject(InlineObject::Field{"PAGE", "1", false, false, false, ""})));
    EXPECT_FLOAT_EQ(object_cluster(*page).width, 10);
    EXPECT_TRUE(page->page_fields);
    // Its code in braces when its toggle is on, shaded grey.
    const auto code = lay(with_object(InlineObject(InlineObject::Field{"PAGE", "1", false, false, true, ""})));
    EXPECT_FLOAT_EQ(object_cluster(*code).width, 5 * 8);
    const auto &run = code->style_runs[object_cluster(*code).style_run];
    ASSERT_TRUE(run.props->shading);
    EXPECT_EQ(*run.props->shading, (scribola_doc::props::Rgb{217, 217, 217}));
    // The code is trimmed of the white space round it, line ends too.
    const auto padded =
        lay(with_object(InlineObject(InlineObject::Field{"\u00A0PAGE \r\n", "1", false, false, true, ""})));
    ASSERT_FALSE(padded->inline_texts.empty());
    EXPECT_EQ(padded->inline_texts.back().text, "{ PAGE }");
    // A REF with \h links its result to the bookmark; words part at any white space.
    const struct {
        const char *instr;
        std::optional<std::string> link;
    } refs[] = {
        {"REF Intro \\h", "#Intro"},
        {" ref \"My mark\" \\* Upper \\h", "#My mark"},
        {"REF\u00A0Intro\u2003\\h", "#Intro"},
        {"REF Intro\\h", "#Intro"},
        {"REF Intro \\H", std::nullopt},
        {"REF Intro \\hx", std::nullopt},
        {"REF Intro \"\\h\"", std::nullopt},
        {"REFS Intro \\h", std::nullopt},
        {"REF \\h", std::nullopt},
    };
    for (const auto &r : refs) {
        SCOPED_TRACE(r.instr);
        const auto ref = lay(with_object(InlineObject(InlineObject::Field{r.instr, "see", false, false, false, ""})));
        EXPECT_EQ(ref->style_runs[object_cluster(*ref).style_run].props->link, r.link);
    }
    // A legacy check box is a box as tall as the text; its own size scales it.
    const std::string checked = "<w:ffData><w:checkBox><w:checked/></w:checkBox></w:ffData>";
    const auto box = lay(with_object(InlineObject(InlineObject::Field{"FORMCHECKBOX", "", false, false, false, checked})));
    const auto bc = object_cluster(*box);
    EXPECT_EQ(bc.kind, para::ClusterKind::Object);
    const auto &br = box->style_runs[bc.style_run];
    EXPECT_FLOAT_EQ(bc.width, br.ascent + br.descent);
    const std::string sized = "<w:ffData><w:checkBox><w:size w:val=\"40\"/></w:checkBox></w:ffData>";
    const auto big = lay(with_object(InlineObject(InlineObject::Field{"FORMCHECKBOX", "", false, false, false, sized})));
    EXPECT_FLOAT_EQ(object_cluster(*big).width, 2 * (br.ascent + br.descent));
    // A drop-down shows its chosen entry.
    const std::string list = "<w:ddList><w:result w:val=\"1\"/><w:listEntry w:val=\"one\"/><w:listEntry w:val=\"three\"/></w:ddList>";
    const auto dd = lay(with_object(InlineObject(InlineObject::Field{"FORMDROPDOWN", "", false, false, false, list})));
    EXPECT_FLOAT_EQ(object_cluster(*dd).width, 25);
    // A circled character, its text shrunk into the frame: at size 10 a text
    // of 5 pt gives a 10.5 pt frame, text of size 6.2, a cluster of 11.5 pt and
    // a frame top 8.65 pt above the baseline.
    const auto circled =
        lay(with_object(InlineObject(InlineObject::Field{"eq \\o\\ac(\u25CB,1)", "", false, false, false, ""})));
    ASSERT_EQ(circled->enclosures.size(), 1u);
    const auto &[ck, frame] = circled->enclosures[0];
    EXPECT_FLOAT_EQ(circled->clusters[ck].width, 11.5f);
    EXPECT_FLOAT_EQ(frame.width, 10.5f);
    EXPECT_FLOAT_EQ(frame.height, 10.5f);
    EXPECT_NEAR(frame.x, 0.5f, 1e-5f);
    EXPECT_NEAR(frame.y, 8.65f, 1e-5f);
    EXPECT_NEAR(frame.line_width, 0.6f, 1e-6f);
    EXPECT_EQ(frame.shape, 2);
    EXPECT_NEAR(circled->style_runs[circled->clusters[ck].style_run].props->size, 6.2f, 1e-5f);
    // An equation is laid out built up (narrower than its linear form's
    // seven characters) as one unit; a display one ends its line.
    InlineObject::Equation eq;
    eq.linear = "a/2+x^2";
    const auto inline_eq = lay(with_object(InlineObject(eq)));
    EXPECT_GT(object_cluster(*inline_eq).width, 0);
    EXPECT_LT(object_cluster(*inline_eq).width, 35);
    EXPECT_EQ(inline_eq->equations.size(), 1u);
    EXPECT_TRUE(inline_eq->display_equations.empty());
    eq.display = true;
    const auto display = lay(with_object(InlineObject(eq), "ab"));
    ASSERT_EQ(display->display_equations.size(), 1u);
    // A note reference shows its custom mark raised, and cites its note.
    const auto note = lay(with_object(InlineObject(InlineObject::NoteRef{scribola_doc::para::NoteKind::Footnote, 5, "*"})));
    ASSERT_EQ(note->note_refs.size(), 1u);
    EXPECT_EQ(note->note_refs[0].second, 5u);
    EXPECT_EQ(note->style_runs[object_cluster(*note).style_run].props->vert_align,
              scribola_doc::props::VertAlign::Superscript);
}

TEST(FieldText, ANoteMarkWithoutItsNumberTakesTheDocumentsFormat) {
    // Without the note numbers of a page, a note's mark is its note number 1
    // in the section's format, else the document's: raised, each character
    // is 3.25 pt wide, and "one" has three where "1" and "i" have one.
    using scribola_doc::para::NoteKind;
    struct Case {
        const char *name;
        NoteKind kind;
        std::optional<NumFormat> section;
        float width;
    };
    const Case cases[] = {
        {"footnote in the document's format", NoteKind::Footnote, std::nullopt, 3 * 3.25f},
        {"endnote in the document's format", NoteKind::Endnote, std::nullopt, 3 * 3.25f},
        {"the section's own format first", NoteKind::Footnote, NumFormat::Decimal, 3.25f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        layout_fonts::use_round_font();
        auto doc = std::make_shared<scribola_doc::Document>(scribola_doc::Document::new_());
        doc->settings.mut().footnote_format = doc->settings.mut().endnote_format = NumFormat::CardinalText;
        doc->last_section.mut().footnote_pr.num_fmt = doc->last_section.mut().endnote_pr.num_fmt = c.section;
        LayoutCache cache;
        fields::FieldCtx ctx;
        ctx.document = doc, ctx.cache = &cache;
        const auto laid = cache.para(ctx, with_object(InlineObject(InlineObject::NoteRef{c.kind, 5, ""})), nullptr, {},
                                     std::nullopt, 400);
        ASSERT_EQ(laid->note_refs.size(), 1u);
        EXPECT_FLOAT_EQ(laid->clusters[laid->note_refs[0].first].width, c.width);
    }
}
