// Office Math markup read into equation nodes: structures with their
// defaults, runs and their properties, depth and size limits, and the
// equation's linear text and colour as the paragraph reader keeps them.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "scribola_doc/linear_format.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_docx/math.hpp"
#include "scribola_docx/read.hpp"
#include "visitors.hpp"

namespace math_read_test {

using scribola_doc::math::MNode;
using scribola_doc::math::Nodes;

// Begins with a space because it is pasted straight behind an element name. The markup in the
// tests uses these three prefixes without declaring them itself.
constexpr std::string_view NS = " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
                                " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
                                " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";

// Wraps the markup in an equation element and reads it with CenterGroup as the justification
// passed in. A parse failure is reported but doesn't stop the function, as ASSERT can't be used
// where a value is returned.
scribola_doc::math::Math read(const std::string& inner) {
    auto el = scribola_docx::xml::parse("<m:oMath" + std::string(NS) + ">" + inner + "</m:oMath>");
    EXPECT_TRUE(el);
    return scribola_docx::math_props::collect_runs(*el, scribola_doc::math::MathJc::CenterGroup);
}

Nodes nodes(const std::string& inner) { return read(inner).nodes; }

// Builds a math run. Without properties the m:rPr element is left out, not written empty. The text
// goes in unescaped.
std::string r(const std::string& t, const std::string& pr = "") {
    return "<m:r>" + (pr.empty() ? "" : "<m:rPr>" + pr + "</m:rPr>") + "<m:t>" + t + "</m:t></m:r>";
}

TEST(MathRead, StructuresAndTheirDefaults) {
    auto d = nodes("<m:d><m:e>" + r("x") + "</m:e></m:d>");
    ASSERT_EQ(d.size(), 1u);
    const auto* delim = d[0].as<MNode::Delim>();
    ASSERT_NE(delim, nullptr);
    // With no m:dPr the delimiters are parentheses, the separator is a bar, and they grow with
    // their content.
    EXPECT_EQ(delim->beg, U'(');
    EXPECT_EQ(delim->end, U')');
    EXPECT_EQ(delim->sep, U'|');
    EXPECT_TRUE(delim->grow);
    // An empty value means no opening character, whereas a missing begChr means the default "(".
    // The delimiter also keeps one argument although the markup has none.
    auto empty_beg = nodes("<m:d><m:dPr><m:begChr m:val=\"\"/></m:dPr></m:d>");
    EXPECT_FALSE(empty_beg[0].as<MNode::Delim>()->beg);
    EXPECT_EQ(empty_beg[0].as<MNode::Delim>()->elems.size(), 1u);
    // Here an empty value falls back to the default accent, the combining circumflex, unlike the
    // empty delimiter above.
    auto acc = nodes("<m:acc><m:accPr><m:chr m:val=\"\"/></m:accPr><m:e>" + r("a") + "</m:e></m:acc>");
    EXPECT_EQ(acc[0].as<MNode::Acc>()->chr, U'\u0302');
    // m:grow without a value counts as on. The character defaults to the integral sign, and the
    // limit location stays unset, so it can be told apart from an explicit one.
    auto nary = nodes("<m:nary><m:naryPr><m:grow/></m:naryPr><m:e>" + r("x") + "</m:e></m:nary>");
    const auto* n = nary[0].as<MNode::Nary>();
    EXPECT_EQ(n->chr, U'\u222B');
    EXPECT_FALSE(n->lim_loc);
    EXPECT_TRUE(n->grow);
    EXPECT_FALSE(n->sub_hide);

    // The first column group asks for 100 columns and is cut at 64, which leaves no room for the
    // second group. The last entry being Left shows that nothing was added after the cut.
    auto matrix = nodes("<m:m><m:mPr><m:mcs><m:mc><m:mcPr><m:count m:val=\"100\"/><m:mcJc m:val=\"left\"/></m:mcPr></m:mc>"
                        "<m:mc><m:mcPr><m:count m:val=\"2\"/></m:mcPr></m:mc></m:mcs></m:mPr>" +
                        [] {
                            // 70 cells, so that the row has to be cut at 64 too, the same limit as
                            // for the column alignments.
                            std::string row = "<m:mr>";
                            for (int i = 0; i < 70; ++i)
                                row += "<m:e>" + r("c") + "</m:e>";
                            return row + "</m:mr>";
                        }() + "</m:m>");
    const auto* m = matrix[0].as<MNode::Matrix>();
    EXPECT_EQ(m->col_jc.size(), 64u);
    EXPECT_EQ(m->col_jc.back(), scribola_doc::math::ColJc::Left);
    EXPECT_EQ(m->rows.at(0).size(), 64u);

    // The Choice of an alternate is read, deleted runs are not, inserted ones are.
    auto wrapped = nodes("<mc:AlternateContent><mc:Choice Requires=\"x\">" + r("a") + "</mc:Choice><mc:Fallback>" +
                         r("b") + "</mc:Fallback></mc:AlternateContent><w:del>" + r("c") + "</w:del><w:ins>" + r("d") +
                         "</w:ins>");
    // "a" and "d" come from different wrappers but have equal properties, so they end up in one
    // run.
    ASSERT_EQ(wrapped.size(), 1u);
    EXPECT_EQ(wrapped[0].as<MNode::Run>()->run.text, "ad");
}

TEST(MathRead, RunsAndTheirProperties) {
    struct Case {
        const char* what;
        std::string xml;
        std::function<bool(const Nodes&)> check;
    };
    // Gives null for an empty list, so a check can test for a missing run before it reads one.
    auto run0 = [](const Nodes& n) { return n.empty() ? nullptr : &n[0].as<MNode::Run>()->run; };
    using scribola_doc::math::MathSty;
    // Sizes are in half points: 3 gives 1.5, while 1 (0.5 pt) and 3278 (1,639 pt) are out of range
    // and leave the size unset. In the Symbol font "a" becomes alpha and F0B1 the plus-minus sign;
    // the code 1F adds nothing. 100000041 doesn't fit in 32 bits and must not wrap round to a
    // second "A". Merging joins neighbours alone: "d" equals "ab" in its properties but stays
    // separate behind "c".
    const Case cases[] = {
        {"bold italic", r("x", "<m:sty m:val=\"bi\"/>"), [&](const Nodes& n) { return run0(n)->sty == MathSty::BoldItalic; }},
        {"unknown style", r("x", "<m:sty m:val=\"q\"/><m:scr m:val=\"roman\"/>"),
         [&](const Nodes& n) { return !run0(n)->sty && run0(n)->scr == scribola_doc::math::MathScr::Roman; }},
        {"a size of 1.5 pt", "<m:r><w:rPr><w:sz w:val=\"3\"/></w:rPr><m:t>x</m:t></m:r>",
         [&](const Nodes& n) { return run0(n)->size == 1.5f; }},
        {"too small a size", "<m:r><w:rPr><w:sz w:val=\"1\"/></w:rPr><m:t>x</m:t></m:r>",
         [&](const Nodes& n) { return !run0(n)->size; }},
        {"too large a size", "<m:r><w:rPr><w:sz w:val=\"3278\"/></w:rPr><m:t>x</m:t></m:r>",
         [&](const Nodes& n) { return !run0(n)->size; }},
        {"a break past 255", r("x", "<m:brk m:alnAt=\"300\"/>"), [&](const Nodes& n) { return run0(n)->brk == 255; }},
        {"a break without its attribute", r("x", "<m:brk/>"), [&](const Nodes& n) { return run0(n)->brk == 0; }},
        {"no text, no node", "<m:r><m:rPr/></m:r>", [](const Nodes& n) { return n.empty(); }},
        {"a space is text", r(" "), [&](const Nodes& n) { return n.size() == 1 && run0(n)->text == " "; }},
        {"a Word run in bold", "<w:r><w:rPr><w:b/><w:i w:val=\"0\"/></w:rPr><w:t>if</w:t></w:r>",
         [&](const Nodes& n) { return run0(n)->nor && run0(n)->sty == MathSty::Bold; }},
        {"a symbol font maps and is not kept",
         "<w:r><w:rPr><w:rFonts w:ascii=\"Symbol\"/></w:rPr><w:t>a</w:t><w:sym w:font=\"Symbol\" w:char=\"F0B1\"/>"
         "<w:sym w:char=\"1F\"/></w:r>",
         [&](const Nodes& n) { return run0(n)->text == "\xCE\xB1\xC2\xB1" && !run0(n)->font; }},
        {"a symbol code with leading zeros", "<m:r><w:sym w:char=\"0000000041\"/><w:sym w:char=\"100000041\"/></m:r>",
         [&](const Nodes& n) { return run0(n) && run0(n)->text == "A"; }},
        {"equal runs merge", r("a") + r("b") + r("c", "<m:sty m:val=\"p\"/>") + r("d"),
         [](const Nodes& n) { return n.size() == 3 && n[0].as<MNode::Run>()->run.text == "ab"; }},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_TRUE(c.check(nodes(c.xml))) << c.what;
    }
}

TEST(MathRead, DeepNestingEndsInEmptyArguments) {
    std::string xml = r("x");
    // Each pass puts the earlier markup into a new numerator, so the "x" ends up innermost under
    // 40 fractions.
    for (int i = 0; i < 40; ++i)
        xml = "<m:f><m:num>" + xml + "</m:num><m:den>" + r("y") + "</m:den></m:f>";
    Nodes n = nodes(xml);
    int depth = 0;
    const Nodes* at = &n;
    // Walks down the numerators. The test for an empty list has to come first, because front() on
    // one is undefined.
    while (!at->empty() && at->front().is<MNode::Frac>()) {
        at = &at->front().as<MNode::Frac>()->num;
        ++depth;
    }
    // Each fraction's arguments lie two levels below it: the 33rd is still a
    // fraction, with nothing in it.
    EXPECT_EQ(depth, 33);
    // Going past the depth limit isn't an error: the outer fractions are kept, and the deeper
    // content, including the "x", is left out.
    EXPECT_TRUE(at->empty());
}

TEST(MathRead, EquationsInParagraphsKeepLinearTextAndCommonColour) {
    // Builds a package whose one part is word/document.xml. The main part is read without a
    // content types list or relationships.
    auto doc = [](const std::string& body) {
        std::string xml = "<w:document" + std::string(NS) + "><w:body>" + body + "</w:body></w:document>";
        std::map<std::string, std::vector<std::uint8_t>> parts{{"word/document.xml", {xml.begin(), xml.end()}}};
        auto d = scribola_docx::read::read_main_part(scribola_docx::package::Package::from_parts(std::move(parts)));
        EXPECT_TRUE(d);
        return std::move(*d);
    };
    auto red = [](const std::string& t) { return "<m:r><w:rPr><w:color w:val=\"FF0000\"/></w:rPr><m:t>" + t + "</m:t></m:r>"; };
    // Three equations: one all in red, one with a red and an uncoloured run, and one in its own
    // math paragraph, aligned left.
    auto d = doc("<w:p><m:oMath><m:sSup><m:e>" + red("x") + "</m:e><m:sup>" + red("2") + "</m:sup></m:sSup>" + red("y") +
                 "</m:oMath><m:oMath>" + red("a") + r("b") + "</m:oMath></w:p>"
                 "<w:p><m:oMathPara><m:oMathParaPr><m:jc m:val=\"left\"/></m:oMathParaPr><m:oMath>" + r("z") +
                 "</m:oMath></m:oMathPara></w:p>");
    const auto& first = *d.body[0]->para();
    ASSERT_EQ(first.objects.size(), 2u);
    const auto* eq = first.objects[0].as<scribola_doc::InlineObject::Equation>();
    // The space ends the superscript, so that "y" isn't read as part of the exponent.
    EXPECT_EQ(eq->linear, "x^2 y");
    // A colour shared by all runs is kept as the text colour at the equation's position in the
    // paragraph.
    EXPECT_EQ(first.props_at(0).color, scribola_doc::props::TextColor::of({255, 0, 0}));
    scribola_docx::visit::CommonColor any;
    // The run visitor changes nodes in place and the equation is const here, so it works on a
    // copy. Folding the colours finds none, which shows that the common colour was taken off the
    // runs when it moved to the text.
    auto nodes_copy = eq->math->nodes;
    scribola_doc::math::for_each_run_mut(nodes_copy, [&](auto& m) { scribola_docx::visit::equation_color_fold(any, m); }, 0);
    EXPECT_FALSE(any.color);
    // Mixed colours stay with their runs.
    const auto* mixed = first.objects[1].as<scribola_doc::InlineObject::Equation>();
    EXPECT_EQ(mixed->math->nodes.front().as<MNode::Run>()->run.color, (scribola_doc::props::Rgb{255, 0, 0}));
    // An equation in a math paragraph is marked as display and takes the justification from that
    // paragraph's properties.
    const auto* display = d.body[1]->para()->objects[0].as<scribola_doc::InlineObject::Equation>();
    EXPECT_TRUE(display->display);
    EXPECT_EQ(display->math->jc, scribola_doc::math::MathJc::Left);
}

} // namespace math_read_test
