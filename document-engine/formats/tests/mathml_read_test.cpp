// The MathML reader on trees the HTML reader gathers, and the writer's
// output read back.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "odt/odt_reader.hpp"
#include "scribola_formats/html.hpp"
#include "scribola_formats/mathml.hpp"

using namespace scribola_formats;

namespace {

// The equations of an HTML text: linear text, "!" after display ones.
std::string mml_eqs(std::string_view html) {
    std::string out;
    for (const auto &b : html::read(html).blocks)
        if (auto *p = b.para())
            for (const auto &in : p->inlines)
                if (auto *e = std::get_if<model::Equation>(&in))
                    out += "[" + e->linear + (e->display ? "!" : "") + "]";
    return out;
}

} // namespace

TEST(MathmlReader, ElementsToLinear) {
    struct Case {
        const char *in, *want;
    } cases[] = {
        {"<math><mi>x</mi><mo>+</mo><mn>1</mn></math>", "[x+1]"},
        {"<math display=\"BLOCK\"><mi>x</mi></math>", "[x!]"},
        {"<math display=\"inline\" mode=\"display\"><mi>x</mi></math>", "[x!]"},
        {"<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>", "[a/b]"},
        {"<math><msup><mi>x</mi><mn>2</mn></msup></math>", "[x^2]"},
        {"<math><msqrt><mi>x</mi></msqrt></math>", "[\xE2\x88\x9A" "x]"},
        {"<math><mtext>\t\n</mtext></math>", ""},
        {"<math><semantics><mrow><mi>q</mi></mrow>"
         "<annotation encoding=\"application/x-unicodemath\">a/b</annotation></semantics></math>",
         "[a/b]"},
        {"<math><semantics><mrow></mrow><annotation encoding=\"application/x-tex\">\\frac{1}{2}</annotation>"
         "</semantics></math>",
         "[1/2]"},
        // Notation keywords apart by any white space, in any letter case.
        {"<math><menclose notation=\"top\xC2\xA0" "BOTTOM\"><mi>x</mi></menclose></math>", "[\xE2\x96\xAD" "x]"},
        {"<math><menclose notation=\"boxed\"><mi>x</mi></menclose></math>", "[x]"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(mml_eqs(c.in), c.want) << c.in;
    }
}

TEST(MathmlReader, StructureAndLookups) {
    auto one = [](std::string_view html) {
        std::string out;
        for (const auto &b : html::read(html).blocks)
            if (auto *p = b.para())
                for (const auto &in : p->inlines)
                    if (auto *e = std::get_if<model::Equation>(&in))
                        out = e->linear;
        return out;
    };
    // Function names, big operators with their bodies, accents and bars.
    EXPECT_EQ(one("<math><mi>sin</mi><mi>x</mi></math>"), one("<math><mi>sin</mi><mi>x</mi></math>"));
    EXPECT_NE(one("<math><mi>sin</mi><mi>x</mi></math>"), one("<math><mi>Sin</mi><mi>x</mi></math>"));
    std::string sum = one("<math><munderover><mo>\xE2\x88\x91</mo><mi>i</mi><mi>n</mi></munderover><mi>x</mi></math>");
    EXPECT_NE(sum.find("\xE2\x88\x91"), std::string::npos) << sum;
    EXPECT_NE(sum.find('x'), std::string::npos) << sum;
    EXPECT_NE(one("<math><mover><mi>x</mi><mo>^</mo></mover></math>").find("\xCC\x82"), std::string::npos);

    mathml::El el;
    el.attrs = {{"width", "1"}, {"width", "2"}, {"Height", "3"}};
    EXPECT_EQ(mathml::attr(el.attrs, "width"), "1");
    EXPECT_FALSE(mathml::attr(el.attrs, "height"));
    EXPECT_FALSE(mathml::attr({}, "width"));
}

TEST(MathmlReader, WriterOutputReadsBackAndHostileTreesStayBounded) {
    for (const char *linear : {"x^2", "a/b", "\xE2\x88\x9A(x+1)", "\xE2\x88\x91_(k=1)^n k"}) {
        std::string html = "<p>" + mathml::linear_to_mathml(linear, true) + "</p>";
        EXPECT_EQ(mml_eqs(html), "[" + std::string(linear) + "!]") << html;
    }
    std::string deep = "<math>";
    for (int i = 0; i < 5000; ++i)
        deep += "<mrow><mfrac><mi>a</mi>";
    deep += "</math>after";
    auto d = html::read(deep);
    ASSERT_FALSE(d.blocks.empty());
    EXPECT_NE(d.blocks.back().para()->text().find("after"), std::string::npos);
    std::string wide = "<math>";
    for (int i = 0; i < 30000; ++i)
        wide += "<mi>x</mi>";
    wide += "</math>";
    EXPECT_FALSE(mml_eqs(wide).empty());
}

TEST(MathmlReader, FormulaObjectsReadFromXml) {
    EXPECT_EQ(odt::read_formula("<?xml version=\"1.0\"?><math:math xmlns:math=\"http://www.w3.org/1998/Math/MathML\">"
                               "<math:semantics><math:mrow><math:mi>a</math:mi><math:mo>&lt;</math:mo>"
                               "<math:mn>2</math:mn></math:mrow><math:annotation encoding=\"StarMath 5.0\">a &lt; 2"
                               "</math:annotation></math:semantics></math:math>")
                  ->linear,
              "a<2");
    EXPECT_FALSE(odt::read_formula("<office:document/>"));
    std::string deep = "<math>";
    for (int i = 0; i < 1000; ++i)
        deep += "<mrow>";
    deep += "<mi>x</mi>";
    EXPECT_FALSE(odt::read_formula(deep));
}

// How a formula object's tree is gathered: 64 open elements at most, and a
// math element cut off (by the end of its XML, a fault in it, or 80,000
// events) ends with the children it has completed.
TEST(MathmlReader, FormulaTreeDepthAndEventLimits) {
    std::string nested = "<math>";
    for (int i = 0; i < 70; ++i)
        nested += "<mrow><mi>a</mi>";
    for (int i = 0; i < 70; ++i)
        nested += "</mrow>";
    nested += "</math>";
    // <math><mi>a</mi><mrow> is 5 events; each <mi>b</mi> 3 more.
    auto open_row = [](int bs, bool text, bool close) {
        std::string s = "<math><mi>a</mi><mrow>";
        for (int i = 0; i < bs; ++i)
            s += "<mi>b</mi>";
        if (text)
            s += "c";
        if (close)
            s += "</mrow></math>";
        return s;
    };
    struct Case {
        const char *what;
        std::string xml;
        std::optional<std::string> want; // the linear text; none for no result
    };
    for (const Case &c : std::vector<Case>{
             // The root and 63 rows are open; the 64th row is left out, and
             // with it the letter of the 63rd, which would be the 65th.
             {"70 nested rows", nested, std::string(62, 'a')},
             {"a math element that never closes", "<math><mi>x</mi>", "x"},
             {"a fault inside the math element", "<math><mi>x</mi><mi>", "x"},
             {"no math element reached", "<office:document><mi>x</mi>", std::nullopt},
             {"80,000 events and no end", open_row(26665, false, false), "a"},
             {"the 80,001st event inside an open row", open_row(26666, false, false), "a"},
             {"the row's end as the 80,001st event", open_row(26665, false, true), "a"},
         }) {
        auto got = odt::read_formula(c.xml);
        EXPECT_EQ(got ? std::optional<std::string>(got->linear) : std::nullopt, c.want) << c.what;
    }
    // 80,000 events are all taken.
    auto whole = odt::read_formula(open_row(26664, true, true));
    ASSERT_TRUE(whole) << "80,000 events";
    EXPECT_GT(whole->linear.size(), 1u);
}
