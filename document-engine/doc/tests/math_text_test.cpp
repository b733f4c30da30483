// The equation name tables and the text forms of equations: the linear form
// and LaTeX, read and written.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_doc/math_latex.hpp"
#include "scribola_doc/math_linear.hpp"
#include "scribola_doc/linear_format.hpp"
#include "scribola_doc/math_symbols.hpp"
#include "support.hpp"

namespace {

using namespace scribola_doc;
using namespace scribola_doc::math;
using support::run;
using support::shape;

// One reading case: the source text and the shape its tree must print as. The linear and the LaTeX
// reader share it; the writer tests start from trees and declare their own.
struct Case {
    const char* in;
    const char* want;
};

// A styled name is a prefix plus exactly one character, so "doubleR" is found while "double" and
// "doubleRR" are not. Digits exist only for the double prefix among those tried. Letter case
// matters: "Alpha" is a symbol and "ALPHA" is not.
TEST(MathSymbols, NamesAndStyledLetters) {
    struct Sym {
        const char* name;
        std::optional<char32_t> want;
    };
    const Sym cases[] = {
        {"alpha", U'α'},
        {"epsilon", 0x03F5},
        {"varepsilon", 0x03B5},
        {"phi", 0x03D5},
        {"varphi", 0x03C6},
        {"Alpha", 0x0391},
        {"ALPHA", std::nullopt},
        {"doubleR", 0x211D},
        {"double1", 0x1D7D9},
        {"scriptL", 0x2112},
        {"scripta", 0x1D4B6},
        {"frakturZ", 0x2128},
        {"script1", std::nullopt},
        {"fraktur2", std::nullopt},
        {"doubleRR", std::nullopt},
        {"double", std::nullopt},
        {"of", 0x2592},
        {"naryand", 0x2592},
        {"matrix", 0x25A0},
        {"blacksquare", 0x25A0},
        {"quad", 0x2003},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(math_symbols::symbol(c.name), c.want) << c.name;
    }
    // The exact sizes are pinned, so adding or removing a table entry means changing the count
    // here.
    EXPECT_EQ(math_symbols::table().size(), 325u);
    // Several names can lead to one character, but the reverse lookup gives a single one, and an
    // empty string for a character with no name.
    EXPECT_EQ(math_symbols::name_of(0x2264), "le");
    EXPECT_EQ(math_symbols::name_of(0x2192), "rightarrow");
    EXPECT_EQ(math_symbols::name_of(U'x'), "");
    EXPECT_TRUE(math_symbols::is_function("sin"));
    EXPECT_FALSE(math_symbols::is_function("Sin"));
    EXPECT_FALSE(math_symbols::is_function("sinc"));
    EXPECT_EQ(math_symbols::functions().size(), 38u);
}

// A script operand runs on until a space: "x^2y" raises x to 2y, while "x^2 y" leaves y outside.
// Brackets that only group an operand vanish, as in "(a+b)/(c+d)", but a group that is itself a
// script base is kept as a fenceless delim[..].
TEST(MathLinear, ReadsStructures) {
    // In "a+b/c" the fraction takes just b and c, so the run before it is "a+". In "E=mc^2 #(1)"
    // the script takes only c, and the top-level "#" wraps the whole line in an equation array of
    // one row. Sub and sup may come in either order and give the same node.
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"a/b", R"~(frac("a";"b"))~"},
        {"a+b/c", R"~("a+" frac("b";"c"))~"},
        {"(a+b)/(c+d)", R"~(frac("a+b";"c+d"))~"},
        {"1/(a+b)^2", R"~(frac("1";sup(delim[..]("a+b");"2")))~"},
        {"x_1^2", R"~(subsup("x";"1";"2"))~"},
        {"x^2_1", R"~(subsup("x";"1";"2"))~"},
        {"_a^b▒c", R"~(pre("a";"b";"c"))~"},
        {"x^2y", R"~(sup("x";"2y"))~"},
        {"x^2 y", R"~(sup("x";"2") "y")~"},
        {"x^2^3", R"~(sup(sup("x";"2");"3"))~"},
        {"∑_(k=1)^n▒k", R"~(nary∑("k=1";"n";"k"))~"},
        {"∫▒f", R"~(nary∫-^(;;"f"))~"},
        {"√(2&x)", R"~(rad("2";"x"))~"},
        {"∛x", R"~(rad("3";"x"))~"},
        {"√x", R"~(rad!(;"x"))~"},
        {"√(x+1)", R"~(rad!(;"x+1"))~"},
        {"■(a&b@c&d)", R"~(matrix("a"&"b"@"c"&"d"))~"},
        {"█(a&=b@c&=d)", R"~(eqarr("a&=b"@"c&=d"))~"},
        {"sin(x)", R"~(func("sin"';"x"))~"},
        {"sin x", R"~("sin"' "x")~"},
        {"sinx", R"~("sinx")~"},
        {"lim_(n→∞) a_n", R"~(lim_("lim"';"n→∞") sub("a";"n"))~"},
        {"|x|", R"~(delim[||]("x"))~"},
        {"|x", R"~("|x")~"},
        {"(a", R"~(delim[(.]("a"))~"},
        {"(a│b)", R"~(delim[()|]("a"|"b"))~"},
        {"├[0,1)┤", R"~(delim[[)]("0,1"))~"},
        {"├(a┤", R"~(delim[(.]("a"))~"},
        {"E=mc^2 #(1)", R"~(eqarr("E=m" sup("c";"2") "#" delim[()]("1")))~"},
        {"\\alpha", R"~("\alpha")~"},
        {"a/=", R"~(frac("a";"="))~"},
        {"x̂", "acc\u0302(\"x\")"},
        {"(a+b)̂", "acc\u0302(\"a+b\")"},
        {"⏞(a+b)", R"~(group⏞^("a+b"))~"},
        {"¯x ▁y □z ▭w ⟡v", R"~(overbar("x") underbar("y") boxed("z") borderBox("w") phant("v"))~"},
        {"a┴b", R"~(lim^("a";"b"))~"},
        {"■x", R"~("■x")~"},
    };
    // Unfinished input is covered too. An opening bracket without a partner becomes a delimiter
    // with an absent end, whereas a lone "|" stays text, because nothing marks it as an opening
    // sign.
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(shape(math_linear::parse(c.in)), c.want) << c.in;
    }
}

// However long or deep the input is, the reader must not drop typed characters. It stops building
// structure at its limits and keeps the remainder as a run.
TEST(MathLinear, LongAndDeepInputKeepsItsRest) {
    // Past the length limit the rest is not read as structure but kept.
    std::string xs(30000, 'x');
    Nodes long_one = math_linear::parse(xs);
    ASSERT_EQ(long_one.size(), 1u);
    EXPECT_EQ(long_one[0].as<MNode::Run>()->run.text, xs);

    // The slash comes after 20000 letters, so it must end up as text and not as a fraction.
    std::string tail = std::string(20000, 'a') + "/b";
    EXPECT_EQ(shape(math_linear::parse(tail)), "\"" + std::string(20000, 'a') + "/b\"");

    // Brackets nested past the reader's depth: the unread rest is one run, so
    // every typed character is still there.
    std::string deep(200, '(');
    deep += "x";
    deep += std::string(200, ')');
    Nodes nodes = math_linear::parse(deep);
    std::string text = to_linear(nodes);
    // Exactly one x shows that the unread rest was neither lost nor added twice. The brackets are
    // checked only for a minimum, since the writer may add closing ones of its own.
    EXPECT_EQ(std::count(text.begin(), text.end(), 'x'), 1);
    EXPECT_GE(std::count(text.begin(), text.end(), ')'), 200);
}

// The writer adds brackets and spaces only where the reader would otherwise group differently. The
// first table fixes the exact text, and the loop at the end checks that such text leads back to
// the same tree.
TEST(MathLinear, WritesWhatReadsBack) {
    auto sup = [](Nodes base, Nodes s) {
        // The order of the initialisers is kind, base, sub, sup, so the empty braces are the
        // unused sub.
        return MNode(MNode::Script{ScriptKind::Sup, std::move(base), {}, std::move(s)});
    };
    auto frac = [](Nodes a, Nodes b) { return support::frac(std::move(a), std::move(b)); };
    MNode::Delim parens;
    parens.beg = U'(';
    parens.end = U')';
    parens.elems = {{run("x+1")}};
    MNode::Delim bars;
    // Opening and closing signs are the same here, so the expected text sets them off explicitly
    // as ├|x|┤.
    bars.beg = bars.end = U'|';
    bars.elems = {{run("x")}};
    MNode::Delim two;
    two.beg = U'(';
    two.end = U')';
    two.sep = U',';
    two.elems = {{run("a")}, {run("b")}};
    MNode::Rad cube;
    cube.deg = {run("3")};
    cube.e = {run("x")};
    MNode::Nary sum;
    sum.chr = U'∑';
    sum.sub = {run("k=1")};
    sum.sup = {run("n")};
    sum.e = {run("k")};
    MNode::Nary bare = sum;
    // The limits copied from sum are still filled in, so "∑▒k" proves that the hide flags decide
    // and not the content.
    bare.sub_hide = bare.sup_hide = true;
    // The empty sub is written as "_()", which keeps its place in front of the "^b".
    MNode::Script pre{ScriptKind::Pre, {run("c")}, {}, {run("b")}};
    MNode::EqArr numbered;
    // A single row that holds a number mark is written as a bare line, without the █ of an
    // equation array, because reading the "#" brings the array back.
    numbered.rows = {{run("E=m"), sup({run("c")}, {run("2")}), run("#(1)")}};
    MRun sin{"sin"};
    sin.sty = MathSty::Plain;

    struct W {
        Nodes in;
        const char* want;
    };
    // "b+c" needs brackets as a denominator, since "a/b+c" would end the fraction at b. An
    // exponent "2y" needs none, while "a.b" does. A base that is already in parentheses gets no
    // second pair. The space in "x^2 y" keeps y out of the exponent.
    const W cases[] = {
        {{frac({run("a")}, {run("b+c")})}, "a/(b+c)"},
        {{frac({run("a")}, {frac({run("b")}, {run("c")})})}, "a/(b/c)"},
        {{sup({run("x+1")}, {run("2")})}, "(x+1)^2"},
        {{sup({parens}, {run("2")})}, "(x+1)^2"},
        {{sup({run("x")}, {run("2y")})}, "x^2y"},
        {{sup({run("x")}, {run("a.b")})}, "x^(a.b)"},
        {{sup({run("x")}, {run("2")}), run("y")}, "x^2 y"},
        {{pre}, "_()^b▒c"},
        {{bare}, "∑▒k"},
        {{sum}, "∑_(k=1)^n▒k"},
        {{cube}, "√(3&x)"},
        {{two}, "(a│b)"},
        {{bars}, "├|x|┤"},
        {{numbered}, "E=mc^2#(1)"},
        {{MNode::Func{{MNode::run(sin)}, {run("x")}}}, "sin\u2061x"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(to_linear(c.in), c.want) << shape(c.in);
    }

    // What the writer gives reads back as the same tree.
    const char* round[] = {"a/(b+c)", "∑_(k=1)^n▒k", "■(a&b@c&d)",
                           "x^2 y",   "√(3&x)",      "(a+b)^2=a^2+2ab+b^2"};
    // The trees are compared, not the texts, so the writer may choose another spelling as long as
    // it reads back alike.
    for (const char* t : round) {
        Nodes once = math_linear::parse(t);
        EXPECT_EQ(shape(math_linear::parse(to_linear(once))), shape(once)) << t;
    }
}

// Unlike in the linear form, a script without braces takes one item, and "\frac12" takes one digit
// per argument. Missing arguments leave an empty slot instead of failing. Unknown commands stay as
// text, and a stray "\end" does not stop the reading.
TEST(MathLatex, ReadsStructures) {
    // A sum's operand ends before the next "+" or "=", so in "\sum_i a_i + b" only a_i belongs to
    // it. An alphabet command reaches into structures: "\mathbf" over a fraction makes both of its
    // runs bold. A "#" wraps the line in an array only at the top level, not inside "\text" or a
    // fraction. A trailing "\\" in a matrix adds no empty row.
    const Case cases[] = {
        {"", ""},
        {"  ", ""},
        {"x^2", R"~(sup("x";"2"))~"},
        {"x_1^2", R"~(subsup("x";"1";"2"))~"},
        {"x^2_1", R"~(subsup("x";"1";"2"))~"},
        {"x^a^b", R"~(sup(sup("x";"a");"b"))~"},
        {"^2", R"~(sup(;"2"))~"},
        {"\\frac12", R"~(frac("1";"2"))~"},
        {"\\frac{a}", R"~(frac("a";))~"},
        {"\\sqrt[3]{x}", R"~(rad("3";"x"))~"},
        {"\\sqrt{x}", R"~(rad!(;"x"))~"},
        {"\\sqrt[]{x}", R"~(rad!(;"x"))~"},
        {"\\sum_{i=1}^{n} i", R"~(nary∑("i=1";"n";"i"))~"},
        {"\\sum\\limits_i", R"~(nary∑^.undOvr("i";;))~"},
        {"\\int\\nolimits", R"~(nary∫-^.subSup(;;))~"},
        {"\\sum_i a_i + b", R"~(nary∑^("i";;sub("a";"i")) "+b")~"},
        {"\\sum_i \\sum_j a_{ij} = 0", R"~(nary∑^("i";;nary∑^("j";;sub("a";"ij"))) "=0")~"},
        {"\\left( \\frac{a}{b} \\right)", R"~(delim[()](frac("a";"b")))~"},
        {"\\left. x \\right|", R"~(delim[.|]("x"))~"},
        {"\\left( a \\middle\\| b \\right)", R"~(delim[()‖]("a"|"b"))~"},
        {"\\left( a \\middle. b \\right)", R"~(delim[()|]("a"|"b"))~"},
        {"\\left( a \\middle b", R"~(delim[(.b]("a"|))~"},
        {"\\sin x", R"~(func("sin"';"x"))~"},
        {"\\sin^2 x", R"~(func(sup("sin"';"2");"x"))~"},
        {"\\lim_{x \\to 0} f(x)", R"~(func(lim_("lim"';"x→0");"f") "(x)")~"},
        {"\\mathbf{x}", R"~("x"b)~"},
        {"\\mathbb{R}", R"~("R"@doubleStruck)~"},
        {"\\mathbf{\\frac{a}{b}}", R"~(frac("a"b;"b"b))~"},
        {"\\mathbb{\\mathrm{x}}", R"~("x"'@doubleStruck)~"},
        {"\\text{a  b}", R"~("a b"'~)~"},
        {"\\text {if}", R"~("if"'~)~"},
        {"\\text{\\alpha}", R"~("α"'~)~"},
        {"\\text{\\%}", R"~("%"'~)~"},
        {"\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}", R"~(delim[()](matrix("a"&"b"@"c"&"d")))~"},
        {"\\begin{bmatrix}a\\\\\\end{bmatrix}", R"~(delim[[]](matrix("a")))~"},
        {"\\begin{cases}x&y\\\\z\\end{cases}", R"~(delim[{.](eqarr("x&y"@"z")))~"},
        {"\\begin{align*}a&=b\\end{align*}", R"~(eqarr("a&=b"))~"},
        {"E=mc^2 \\tag{1}", R"~(eqarr("E=m" sup("c";"2") "# (1)"))~"},
        {"a#b", R"~(eqarr("a#b"))~"},
        {"a\\#b", R"~(eqarr("a" "#"! "b"))~"},
        {"\\text{a#b}", R"~("a#b"'~)~"},
        {"\\frac{a#b}{2}", R"~(frac("a#b";"2"))~"},
        {"\\binom{n}{k}", R"~(delim[()](frac.noBar("n";"k")))~"},
        {"\\genfrac{}{}{0pt}{}{a}{b}", R"~(frac.noBar("a";"b"))~"},
        {"\\genfrac{[}{]}{}{}{a}{b}", R"~(delim[[]](frac("a";"b")))~"},
        {"\\genfrac{}{}{0}{}{a}{b}", R"~(frac("a";"b"))~"},
        {"\\genfrac{}{}{0e1pt}{}{a}{b}", R"~(frac.noBar("a";"b"))~"},
        {"\\genfrac{}{}{0x0pt}{}{a}{b}", R"~(frac("a";"b"))~"},
        {"\\overbrace{a+b}^{n}", R"~(lim^(group⏞^("a+b");"n"))~"},
        {"\\overbrace{a+b}_{n}", R"~(sub(group⏞^("a+b");"n"))~"},
        {"\\foo", R"~("\foo")~"},
        {"\\", ""},
        {"a \\\\ b", R"~("ab")~"},
        {"\\operatorname*{argmax}_{x} f", R"~(lim_("argmax"';"x") "f")~"},
        {"\\operatorname{argmax}_x", R"~("argmax"' "x")~"},
        {"\\alpha\\to\\quad\\doubleR", "\"α→\u2003ℝ\""},
        {"\\frac{a}&b", R"~(frac("a";) "b")~"},
        {"{\\sin}x", R"~("sin"' "x")~"},
        {"\\end{x}", R"~("x")~"},
        {"\\int_0^1 f(x)\\,dx = 1", "nary∫(\"0\";\"1\";\"f(x)\u2009dx\") \"=1\""},

        // A script's base is the one character before it, through a group's
        // end, a style switch or a command that gives nothing.
        {"ab^2", R"~("a" sup("b";"2"))~"},
        {"a{bc}^2", R"~("ab" sup("c";"2"))~"},
        {"ab{}^2", R"~("a" sup("b";"2"))~"},
        {"xy\\displaystyle^2", R"~("x" sup("y";"2"))~"},
        {";e\\Bigl}^2", R"~(";" sup("e";"2"))~"},
        {"\\sin{xy}^2", R"~(func("sin"';sup(delim[..]("xy");"2")))~"},
    };
    // For "\genfrac", a thickness that reads as zero with a unit removes the bar: "0pt" and
    // "0e1pt" do, but "0" without a unit and the hexadecimal "0x0pt" leave it in place.
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(shape(math_latex::parse_latex(c.in)), c.want) << c.in;
    }

    // The shape leaves out alignment, so the columns are read from the node. The "|" in "l|cr"
    // makes no column of its own, which leaves three.
    Nodes arr = math_latex::parse_latex("\\begin{array}{l|cr}a&b&c\\end{array}");
    ASSERT_EQ(arr.size(), 1u);
    EXPECT_EQ(arr[0].as<MNode::Matrix>()->col_jc,
              (std::vector<ColJc>{ColJc::Left, ColJc::Center, ColJc::Right}));
}

// Nesting and length each have a limit, and past either one the source is kept as it was typed.
TEST(MathLatex, NestingLimitsKeepTheRestAsText) {
    auto nested = [](int levels) {
        return std::string(static_cast<std::size_t>(levels), '{') + "x" +
               std::string(static_cast<std::size_t>(levels), '}');
    };
    // Twenty levels are within the limit, so the braces are consumed as groups and only x remains.
    EXPECT_EQ(shape(math_latex::parse_latex(nested(20))), R"~("x")~");
    // Past the nesting limit the unread rest, braces and all, stays as text.
    Nodes deep = math_latex::parse_latex(nested(40));
    ASSERT_EQ(deep.size(), 1u);
    std::string rest = deep[0].as<MNode::Run>()->run.text;
    EXPECT_NE(rest.find('x'), std::string::npos);
    // All forty closing braces must be present, including those that match groups opened before
    // the limit was reached.
    EXPECT_TRUE(rest.ends_with(std::string(40, '}')));

    // A braced argument costs the level of its group only, so 25 nested
    // roots are read whole.
    std::string roots;
    for (int i = 0; i < 25; ++i)
        roots += "\\sqrt{";
    roots += "x" + std::string(25, '}');
    Nodes rad = math_latex::parse_latex(roots);
    ASSERT_EQ(rad.size(), 1u);
    // Points into rad and moves one radicand deeper per step, so rad must stay unchanged until the
    // last check.
    const Nodes* in = &rad;
    // The assertions stop the test at the first level that is not a single root, before the
    // pointer is dereferenced.
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(in->size(), 1u) << "level " << i;
        const auto* r = (*in)[0].as<MNode::Rad>();
        ASSERT_TRUE(r) << "level " << i;
        in = &r->e;
    }
    EXPECT_EQ(shape(*in), R"~("x")~");

    // The fraction stands before the limit and is read as structure. The "\alpha" comes after
    // 20000 letters and must stay spelled out in the second run instead of becoming a symbol.
    std::string long_one = "\\frac{a}{b}" + std::string(20000, 'y') + "\\alpha";
    Nodes l = math_latex::parse_latex(long_one);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_TRUE(l[1].as<MNode::Run>()->run.text.ends_with("yyy\\alpha"));
}

// Checks the exact LaTeX for trees from two sources: those the reader can produce come from
// parsed, and those with particular properties are built by hand.
TEST(MathLatex, Writes) {
    auto parsed = [](const char* t) { return math_latex::parse_latex(t); };
    MRun nor{"50% off"};
    nor.nor = true;
    MRun slash{"\\"};
    nor.sty = MathSty::Plain;
    MRun ds{"R"};
    ds.scr = MathScr::DoubleStruck;
    MRun bold_script{"R"};
    bold_script.sty = MathSty::Bold;
    bold_script.scr = MathScr::Script;
    MRun upright{"ab"};
    upright.sty = MathSty::Plain;
    MRun max{"max"};
    max.sty = MathSty::Plain;
    MRun lit_amp{"a&b"};
    // With lit set, the "&" is a character and must come out as "\&"; unescaped, it would be an
    // alignment point in the row.
    lit_amp.lit = true;
    MNode::Nary integral;
    // Side limits are what an integral has by default, so this one is written without a limits
    // command, while integral_under needs "\limits". For the sum it is the other way round, and
    // side limits need "\nolimits".
    integral.lim_loc = LimLoc::SubSup;
    integral.sub = {run("0")};
    integral.sup = {run("1")};
    integral.e = {run("f")};
    MNode::Nary integral_under = integral;
    integral_under.lim_loc = LimLoc::UndOvr;
    MNode::Nary sum_side;
    sum_side.chr = U'∑';
    sum_side.lim_loc = LimLoc::SubSup;
    sum_side.sub = {run("i")};
    sum_side.e = {run("x")};
    MNode::Nary hidden = sum_side;
    // The sub still holds i, so the missing "_{i}" in the expected text comes from the flag alone.
    hidden.sub_hide = true;
    MNode::EqArr lit_row;
    lit_row.rows = {{MNode::run(lit_amp)}, {run("c")}};
    MNode::Acc ring{0x030A, {run("x")}};

    struct W {
        Nodes in;
        const char* want;
    };
    // Scripts always get braces around base and script, which spares the writer any choice by
    // length. A command word is followed by a space so the next letter cannot extend its name, but
    // that space is dropped at the very end: "\alpha \beta". A Plain run that names a function
    // becomes that command, as "\max", and other Plain text goes into "\mathrm".
    const W cases[] = {
        {{}, ""},
        {{run("  ")}, ""},
        {parsed("\\frac{a}{b}"), "\\frac{a}{b}"},
        {{MNode::Frac{FracKind::NoBar, {run("a")}, {run("b")}}}, "\\genfrac{}{}{0pt}{}{a}{b}"},
        {{MNode::Frac{FracKind::Skewed, {run("a")}, {run("b")}}}, "{a}/{b}"},
        {parsed("x^2"), "{x}^{2}"},
        {parsed("x_1^2"), "{x}_{1}^{2}"},
        {{MNode::Script{ScriptKind::Pre, {run("x")}, {run("1")}, {run("2")}}}, "{}_{1}^{2}{x}"},
        {parsed("\\sqrt[3]{x}"), "\\sqrt[3]{x}"},
        {parsed("\\sqrt{x}"), "\\sqrt{x}"},
        {parsed("\\sin x"), "\\sin {x}"},
        {parsed("\\lim_{n\\to\\infty}"), "\\lim _{n\\rightarrow \\infty }"},
        {{run("α")}, "\\alpha"},
        {{run("αβ")}, "\\alpha \\beta"},
        {{run("≤")}, "\\le"},
        {{run("‖")}, "\\Vert"},
        {{run("▒")}, "▒"},
        {{run("√")}, "√"},
        {{run("□")}, "\\square"},
        {{run("a#b")}, "a\\#b"},
        {{MNode::run(slash)}, "\\backslash"},
        {{run("−1")}, "-1"},
        {{MNode::run(nor)}, "\\text{50\\% off}"},
        {{MNode::run(ds)}, "\\mathbb{R}"},
        {{MNode::run(bold_script)}, "\\mathcal{R}"},
        {{MNode::run(upright)}, "\\mathrm{ab}"},
        {{MNode::run(max)}, "\\max"},
        {parsed("\\left(a\\right)"), "\\left(a\\right)"},
        {parsed("\\left. a \\right|"), "\\left.a\\right|"},
        {parsed("\\left\\langle a\\right\\rangle"), "\\left\\langle a\\right\\rangle"},
        {parsed("\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}"),
         "\\left(\\begin{matrix}a&b\\\\c&d\\end{matrix}\\right)"},
        {parsed("\\begin{aligned}a&=b\\\\c&=d\\end{aligned}"),
         "\\begin{aligned}a&=b\\\\c&=d\\end{aligned}"},
        {{lit_row}, "\\begin{aligned}a\\&b\\\\c\\end{aligned}"},
        {parsed("E=mc^2 \\tag{1}"), "E=m{c}^{2}\\# (1)"},
        {parsed("\\hat{x}"), "\\hat{x}"},
        {{ring}, "\\vec{x}"},
        {parsed("\\boxed{x}"), "\\boxed{x}"},
        {parsed("\\phantom{x}"), "\\phantom{x}"},
        {parsed("\\underline{x}"), "\\underline{x}"},
        {{integral}, "\\int_{0}^{1} {f}"},
        {{integral_under}, "\\int\\limits_{0}^{1} {f}"},
        {{sum_side}, "\\sum\\nolimits_{i} {x}"},
        {{hidden}, "\\sum\\nolimits {x}"},
        {parsed("\\frac{a}{b}+\\sqrt[3]{x}"), "\\frac{a}{b}+\\sqrt[3]{x}"},
        {parsed("\\overbrace{a+b}^{n}"), "\\overbrace{a+b}^{n}"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(math_latex::to_latex(c.in), c.want) << shape(c.in);
    }

    // Reading what the writer gives reaches the same tree.
    const char* round[] = {"\\frac{1}{\\sqrt{x}}", "\\sum_{i=1}^{n} i^2",
                           "x_1^2+\\alpha",        "\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}",
                           "\\binom{n}{k}",        "\\mathbb{R}\\to\\mathcal{C}",
                           "\\text{if } x\\le 0"};
    // The sources are only a way to get trees. The binomial, for one, is stored as a barless
    // fraction in parentheses, so its written form may differ from "\binom" as long as the shape
    // matches.
    for (const char* t : round) {
        Nodes once = math_latex::parse_latex(t);
        EXPECT_EQ(shape(math_latex::parse_latex(math_latex::to_latex(once))), shape(once)) << t;
    }
}

// A limit over a brace at the deepest written level still writes what the
// brace holds: the brace's content stands at the limit's own depth.
TEST(MathLatex, ALimitOverABraceAtTheDeepestLevelKeepsItsContent) {
    // The reader turns a brace with a script above it into a limit whose base is the brace, so two
    // nodes stand between the top and the letter a.
    Nodes nodes = math_latex::parse_latex("\\overbrace{a}^{n}");
    ASSERT_EQ(nodes.size(), 1u);
    ASSERT_TRUE(nodes[0].as<MNode::Lim>());
    // 63 boxes around it put the limit at depth 64.
    for (int i = 0; i < 63; ++i)
        nodes = Nodes{MNode(MNode::Boxed{std::move(nodes)})};
    // Searching for the inner text is enough, since the 63 boxes only wrap it. If the brace
    // counted as a further level, its content would be past the limit and a would be missing.
    const std::string written = math_latex::to_latex(nodes);
    EXPECT_NE(written.find("\\overbrace{a}^{n}"), std::string::npos) << written;
}

} // namespace
