// Complex and simple fields, hyperlink fields and phonetic guides as the reader makes them.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "read_support.hpp"

namespace {

using namespace read_support;
using Field = InlineObject::Field;

// Listing the kinds in document order lets one vector comparison check number, order and kind
// together, so a stray extra object fails the test as surely as a missing one.
std::vector<std::string> object_types(const Paragraph& p) {
    std::vector<std::string> out;
    for (const auto& o : p.objects)
        out.emplace_back(o.type_name());
    return out;
}

// A failed read is recorded without stopping the test, and the caller then gets an empty document.
// The error is asked for only when the expectation fails, because gtest evaluates the streamed
// part only then.
Document body(const std::string& xml) {
    auto d = read_body(xml);
    EXPECT_TRUE(d) << d.error().text();
    return d ? std::move(*d) : Document{};
}

TEST(Fields, CollapseToOneFieldObject) {
    struct Case {
        const char* what;
        std::string para;
        // The expected instruction has its outer blanks trimmed, so " PAGE " is kept as "PAGE". In
        // the nested row the inner field gives only its result to the outer instruction: "IF "
        // plus "Ann" plus the rest, with "MERGEFIELD name" dropped.
        std::string instr, result;
    } cases[] = {
        {"no separator", fld("begin") + instr(" PAGE ") + fld("end"), "PAGE", ""},
        {"plain result", fld("begin") + instr("NUMPAGES") + fld("separate") + run("9") + fld("end"), "NUMPAGES", "9"},
        {"simple field", "<w:fldSimple w:instr=\" DATE \">" + run("today") + "</w:fldSimple>", "DATE", "today"},
        {"hyperlink without target", fld("begin") + instr("HYPERLINK") + fld("separate") + run("x") + fld("end"),
         "HYPERLINK", "x"},
        {"nested field in the instruction",
         fld("begin") + instr("IF ") + fld("begin") + instr("MERGEFIELD name") + fld("separate") + run("Ann") +
             fld("end") + instr(" = \"Ann\" yes no") + fld("separate") + run("yes") + fld("end"),
         "IF Ann = \"Ann\" yes no", "yes"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Document d = body("<w:p>" + c.para + "</w:p>");
        const Paragraph& p = para(d, 0);
        // Fatal on purpose, since the next line indexes the first object.
        ASSERT_EQ(p.objects.size(), 1u) << c.what;
        const Field* f = p.objects[0].as<Field>();
        ASSERT_TRUE(f) << c.what;
        EXPECT_EQ(f->instr, c.instr) << c.what;
        EXPECT_EQ(f->result, c.result) << c.what;
        // These bytes are U+FFFC, the object replacement character, in UTF-8. The paragraph text
        // holds that one placeholder for the field, and the result text is found only in the field
        // object.
        EXPECT_EQ(p.text, "\xEF\xBF\xBC") << c.what;
    }
}

TEST(Fields, HyperlinkFieldsBecomeLinkedRuns) {
    // Three paragraphs: a file with a bookmark whose result also contains a link of its own, a
    // bookmark alone, and an instruction that starts with a no-break space rather than an ordinary
    // one.
    Document d = body("<w:p>" + fld("begin") + instr("HYPERLINK \"report.pdf\" \\l \"top\"") + fld("separate") +
                      run("see ") + "<w:hyperlink w:anchor=\"own\">" + run("there") + "</w:hyperlink>" + fld("end") +
                      "</w:p><w:p>" + fld("begin") + instr("HYPERLINK \\l top") + fld("separate") + run("up") +
                      fld("end") + "</w:p><w:p>" + fld("begin") + instr("\u00a0HYPERLINK \"x.pdf\"") +
                      fld("separate") + run("x") + fld("end") + "</w:p>");
    const Paragraph& p = para(d, 0);
    EXPECT_TRUE(p.objects.empty());
    EXPECT_EQ(p.text, "see there");
    // Two runs remain because their links differ: the inner hyperlink element keeps its own target
    // instead of taking that of the field around it.
    ASSERT_EQ(p.runs.size(), 2u);
    // The file and the \l bookmark are joined with a hash, so report.pdf and top give
    // report.pdf#top. Without a file, as in the second paragraph, only #top is left.
    EXPECT_EQ(p.runs[0].props.link, scribola_doc::OptText("report.pdf#top"));
    EXPECT_EQ(p.runs[1].props.link, scribola_doc::OptText("#own"));
    EXPECT_EQ(para(d, 1).runs.at(0).props.link, scribola_doc::OptText("#top"));
    // Blanks before the word are trimmed alike when the word is looked at and
    // when the instruction is split.
    EXPECT_TRUE(para(d, 2).objects.empty());
    EXPECT_EQ(para(d, 2).runs.at(0).props.link, scribola_doc::OptText("x.pdf"));
}

TEST(Fields, RangesKeepLiveContent) {
    // A table of contents keeps its entries as paragraphs between a start and an end.
    Document toc = body("<w:p>" + fld("begin") + instr("TOC \\o") + fld("separate") + run("One") + "</w:p><w:p>" +
                        run("Two") + fld("end") + "</w:p>");
    // Start and end are separate objects, each in the paragraph where its mark stood, so the
    // entries between them stay ordinary text. The instruction is kept on the start.
    EXPECT_EQ(object_types(para(toc, 0)), (std::vector<std::string>{"fieldStart"}));
    EXPECT_EQ(para(toc, 0).objects[0].as<InlineObject::FieldStart>()->instr, "TOC \\o");
    EXPECT_EQ(texts(toc), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(object_types(para(toc, 1)), (std::vector<std::string>{"fieldEnd"}));

    // A result that is partly a tracked insertion stays content too.
    Document ins = body("<w:p>" + fld("begin") + instr("REF x") + fld("separate") + run("old") +
                        "<w:ins w:id=\"1\" w:author=\"A\">" + run("new") + "</w:ins>" + fld("end") + "</w:p>");
    const Paragraph& p = para(ins, 0);
    // Folding this result into one string would lose which part was inserted, so the field becomes
    // a start and end pair here although it lies within one paragraph.
    EXPECT_EQ(object_types(p), (std::vector<std::string>{"fieldStart", "fieldEnd"}));
    EXPECT_EQ(p.plain_text(), "oldnew");
}

TEST(Fields, FieldsAcrossParagraphsAndTooDeep) {
    // The field ends in a later paragraph than it begins, so its result is not gathered into the
    // object as it is for a field closed in the same paragraph.
    Document d = body("<w:p>" + fld("begin") + instr("QUOTE") + fld("separate") + run("first") + "</w:p><w:p>" +
                      run("second") + fld("end") + run(" after") + "</w:p>");
    const Paragraph& p = para(d, 0);
    ASSERT_EQ(object_types(p), (std::vector<std::string>{"field"}));
    EXPECT_EQ(p.objects[0].as<Field>()->result, "");
    // The literal is split because a hex escape takes every hex digit that follows, and the f of
    // "first" would be read as part of \xBC.
    EXPECT_EQ(p.text, "\xEF\xBF\xBC" "first");
    EXPECT_EQ(para(d, 1).text, "second after");

    std::string deep;
    // The instructions run from F0 to F32, which is one level more than the reader opens: F0 to
    // F31 become fields. None has a separator, so all their results are empty.
    for (int i = 0; i < 33; ++i)
        deep += fld("begin") + instr("F" + std::to_string(i) + " ");
    for (int i = 0; i < 33; ++i)
        deep += fld("end");
    Document nested = body("<w:p>" + deep + run("tail") + "</w:p>");
    const Paragraph& n = para(nested, 0);
    ASSERT_EQ(n.objects.size(), 1u);
    // Each inner field's empty result joins the outer instruction; the 33rd never opens.
    EXPECT_EQ(n.objects[0].as<Field>()->instr, "F0");
    // Text after the last end must be ordinary content again, which shows that the level that
    // never opened did not leave the reader inside a field.
    EXPECT_EQ(n.plain_text(), "tail");
}

TEST(Fields, EnclosuresTakeTheirSizes) {
    // The w:sz value counts half points, so 21 stands for 10.5 pt and 32 for 16 pt.
    auto sz = [](int half_points) { return "<w:rPr><w:sz w:val=\"" + std::to_string(half_points) + "\"/></w:rPr>"; };
    // The instruction is cut into several runs so that the enclosing symbol alone can have another
    // size than the text around it.
    auto eq = [&](int symbol, int text) {
        return body("<w:p>" + fld("begin", sz(text)) + instr("eq \\o\\ac(", sz(text)) + instr("\u25CB", sz(symbol)) +
                    instr(",", sz(text)) + instr("1", sz(text)) + instr(")", sz(text)) + fld("separate", sz(text)) +
                    fld("end", sz(text)) + "</w:p>");
    };
    Document big = eq(32, 21);
    const Field* f = para(big, 0).objects.at(0).as<Field>();
    ASSERT_TRUE(f);
    // The switch at the end comes from the sizes, not from the source instruction: the symbol at
    // 32 is larger than the text at 21. With 21 for both, as below, nothing is added.
    EXPECT_EQ(f->instr, "eq \\o\\ac(\u25CB,1) \\* enlarge");
    // Nothing stands between the separator and the end, so the result is the enclosed text taken
    // from the instruction.
    EXPECT_EQ(f->result, "1");
    Document same = eq(21, 21);
    EXPECT_EQ(para(same, 0).objects.at(0).as<Field>()->instr, "eq \\o\\ac(\u25CB,1)");
}

TEST(Fields, PhoneticGuides) {
    auto ruby = [](const std::string& rt, const std::string& pr, const std::string& base_rpr) {
        return body("<w:p><w:r><w:ruby>" + pr + "<w:rt>" + rt + "</w:rt><w:rubyBase>" + run("\u6F22", base_rpr) +
                    "</w:rubyBase></w:ruby></w:r></w:p>");
    };
    // With no guide text there is nothing to set above the base, so the base stays as plain text
    // and no object is made.
    Document plain = ruby("", "", "");
    EXPECT_EQ(para(plain, 0).text, "\u6F22");
    EXPECT_TRUE(para(plain, 0).objects.empty());

    Document bare = ruby(run("kan"), "", "");
    const auto* r = para(bare, 0).objects.at(0).as<InlineObject::Ruby>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->base, "\u6F22");
    EXPECT_EQ(r->ruby, "kan");
    // Zero means that the base run states no size of its own. The guide still gets a usable size
    // and raise of 5 pt each.
    EXPECT_EQ(r->base_size, 0.0f);
    EXPECT_EQ(r->size, 5.0f);
    EXPECT_FLOAT_EQ(r->raise, 5.0f);

    Document sized = ruby(run("kan"), "", "<w:rPr><w:sz w:val=\"20\"/></w:rPr>");
    r = para(sized, 0).objects.at(0).as<InlineObject::Ruby>();
    ASSERT_TRUE(r);
    // The base is 20 half points, so 10 pt, and the guide takes half of it. The raise now follows
    // the base size as well, 9 pt instead of 5.
    EXPECT_EQ(r->base_size, 10.0f);
    EXPECT_EQ(r->size, 5.0f);
    EXPECT_FLOAT_EQ(r->raise, 9.0f);

    Document props = ruby(run("kan"), "<w:rubyPr><w:rubyAlign w:val=\"left\"/><w:hps w:val=\"12\"/>"
                                      "<w:hpsRaise w:val=\"20\"/><w:lid w:val=\"ja-JP\"/></w:rubyPr>", "");
    r = para(props, 0).objects.at(0).as<InlineObject::Ruby>();
    ASSERT_TRUE(r);
    // Sizes given in the ruby properties win over derived ones and are halved to points: 12
    // becomes 6 and 20 becomes 10.
    EXPECT_EQ(r->size, 6.0f);
    EXPECT_EQ(r->raise, 10.0f);
    EXPECT_EQ(r->lang, "ja-JP");
    EXPECT_EQ(r->align, scribola_doc::para::RubyAlign::Left);
}

} // namespace

namespace {

TEST(Fields, TableOfContentsUnderItsHeading) {
    auto styled = [](const char* style, const std::string& content) {
        return std::string("<w:p><w:pPr><w:pStyle w:val=\"") + style + "\"/></w:pPr>" + content + "</w:p>";
    };
    std::string toc = styled("TOCHeading", run("Contents")) +
                      styled("TOC1", fld("begin") + instr("TOC \\o \"1-3\" \\h") + fld("separate") +
                                         "<w:hyperlink w:anchor=\"_Toc1\"><w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/>"
                                         "</w:rPr><w:t>One</w:t></w:r></w:hyperlink>") +
                      styled("TOC1", run("Two") + fld("end"));
    // The same paragraphs are read bare and inside a content control, and both must give the same
    // document.
    for (bool wrapped : {false, true}) {
        std::string xml = wrapped ? "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/>"
                                    "<w:docPartUnique/></w:docPartObj></w:sdtPr><w:sdtContent>" + toc +
                                        "</w:sdtContent></w:sdt>"
                                  : toc;
        Document d = body(xml + "<w:p>" + run("Body") + "</w:p>");
        // Heading, two entries and the body paragraph: the control adds no blocks of its own.
        ASSERT_EQ(d.body.size(), 4u) << wrapped;
        const Paragraph& heading = para(d, 0);
        ASSERT_EQ(object_types(heading), (std::vector<std::string>{"field"})) << wrapped;
        EXPECT_EQ(heading.objects[0].as<Field>()->instr, "TOC \\o \"1-3\" \\h");
        // The field began in the first entry but is now one object at the end of the heading,
        // after its text. The entries therefore carry neither a start nor an end.
        EXPECT_EQ(heading.text, "Contents\xEF\xBF\xBC");
        const Paragraph& one = para(d, 1);
        EXPECT_TRUE(one.objects.empty()) << wrapped;
        EXPECT_EQ(one.text, "One");
        EXPECT_EQ(one.runs.at(0).props.link, scribola_doc::OptText("#_Toc1"));
        EXPECT_FALSE(one.runs.at(0).props.style); // the link keeps no link style
        EXPECT_TRUE(para(d, 2).objects.empty()) << wrapped;
    }
}

TEST(Fields, TableOfContentsControlWithTheFieldEndAlone) {
    // The control wraps an empty paragraph, the entries, and a last paragraph
    // holding only the field's end: that paragraph goes, its field end joins
    // the entry before it, the field moves into the empty first paragraph and
    // the control's markers are gone.
    auto styled = [](const char* style, const std::string& content) {
        return std::string("<w:p><w:pPr><w:pStyle w:val=\"") + style + "\"/></w:pPr>" + content + "</w:p>";
    };
    // Four paragraphs go into the control and one follows it. Dropping the one that holds only the
    // field end leaves the four counted below.
    std::string toc = "<w:p/>" +
                      styled("TOC1", fld("begin") + instr("TOC \\o \"1-3\" \\h") + fld("separate") + run("One")) +
                      styled("TOC1", run("Two")) + "<w:p>" + fld("end") + "</w:p>";
    Document d = body("<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/>"
                      "<w:docPartUnique/></w:docPartObj></w:sdtPr><w:sdtContent>" +
                      toc + "</w:sdtContent></w:sdt><w:p>" + run("Body") + "</w:p>");
    ASSERT_EQ(d.body.size(), 4u);
    const Paragraph& head = para(d, 0);
    EXPECT_EQ(object_types(head), (std::vector<std::string>{"field"}));
    // The check above does not stop the test on a mismatch, so these two guard the calls to back()
    // and the use of the pointer.
    ASSERT_FALSE(head.objects.empty());
    ASSERT_NE(head.objects.back().as<Field>(), nullptr);
    EXPECT_EQ(head.objects.back().as<Field>()->instr, "TOC \\o \"1-3\" \\h");
    EXPECT_EQ(para(d, 1).text, "One");
    EXPECT_TRUE(para(d, 1).objects.empty());
    EXPECT_EQ(para(d, 2).text, "Two");
    // The end that joined this entry must be gone again once the field has moved to the first
    // paragraph.
    EXPECT_TRUE(para(d, 2).objects.empty());
    EXPECT_EQ(para(d, 3).text, "Body");
}

} // namespace
