// The linear-format text of equations: operators, where operands need
// parentheses, and where a space keeps two tokens apart.
#include "scribola_doc/linear_format.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace linear_format_test {

using namespace scribola_doc::math;
using support::frac;

// A run made without a style keeps `sty` empty, which is not the same as Plain: "2y" without a
// style is written bare as a superscript, while "ab" marked Plain gets parentheses.
MNode r(std::string t, std::optional<MathSty> sty = std::nullopt) {
    MRun run;
    run.text = std::move(t);
    run.sty = sty;
    return MNode::run(std::move(run));
}

Nodes list(std::initializer_list<MNode> n) { return Nodes(n); }

MNode script(ScriptKind kind, Nodes base, Nodes sub, Nodes sup) {
    MNode::Script s;
    s.kind = kind;
    s.base = std::move(base);
    s.sub = std::move(sub);
    s.sup = std::move(sup);
    return s;
}

// Either character may be absent, which the expected texts show as a different outer bracket. The
// stored separator is a comma, yet two elements are expected with U+2502 between them, so that row
// also pins that the comma does not reach the text.
MNode delim(std::optional<char32_t> beg, std::optional<char32_t> end, std::vector<Nodes> elems) {
    MNode::Delim d;
    d.beg = beg;
    d.end = end;
    d.sep = U',';
    d.elems = std::move(elems);
    return d;
}

TEST(LinearFormat, OperatorsOperandsAndSpaces) {
    MNode::Nary sum;
    sum.chr = U'\u2211';
    sum.sub = list({r("k"), r("="), r("1")});
    sum.sup = list({r("n")});
    sum.e = list({r("k")});
    // Copied after the limits were filled in, so `bare` still holds k=1 and n. Its row expects
    // neither, which shows that the hide flags win over the content.
    MNode::Nary bare = sum;
    bare.sub_hide = bare.sup_hide = true;
    MNode::Rad cube;
    cube.deg = list({r("3")});
    cube.e = list({r("x")});
    MNode::Func sin;
    sin.name = list({r("sin", MathSty::Plain)});
    sin.e = list({r("x")});
    MNode::EqArr numbered;
    // The number is part of the run's text. A single row is expected back as it stands, and only
    // the two-row array gets the U+2588(...@...) form.
    numbered.rows = {list({r("E=mc^2#(1)")})};
    MNode::EqArr two;
    two.rows = {list({r("a")}), list({r("b")})};
    MNode::Matrix m;
    m.rows = {{list({r("1")}), list({r("0")})}, {list({r("0")}), list({r("1")})}};

    struct Case {
        const char* what;
        Nodes nodes;
        std::string want;
    };
    // Parentheses appear where an operand would otherwise be split: b+c below a fraction bar
    // becomes (b+c), and a nested fraction becomes (b/c). A base that already is a bracket gets no
    // second pair. Plain "sin" stays bare as a known function name, but Plain "ab" does not.
    const Case cases[] = {
        {"a over b+c", list({frac(list({r("a")}), list({r("b"), r("+"), r("c")}))}), "a/(b+c)"},
        {"a over b over c", list({frac(list({r("a")}), list({frac(list({r("b")}), list({r("c")}))}))}), "a/(b/c)"},
        {"a sum of x+1 squared", list({script(ScriptKind::Sup, list({r("x+1")}), {}, list({r("2")}))}), "(x+1)^2"},
        {"a bracket squared", list({script(ScriptKind::Sup, list({delim(U'(', U')', {list({r("x+1")})})}), {}, list({r("2")}))}),
         "(x+1)^2"},
        {"a superscript word", list({script(ScriptKind::Sup, list({r("x")}), {}, list({r("2y")}))}), "x^2y"},
        {"a superscript with a point", list({script(ScriptKind::Sup, list({r("x")}), {}, list({r("a.b")}))}), "x^(a.b)"},
        {"a space after a script", list({script(ScriptKind::Sup, list({r("x")}), {}, list({r("2")})), r("y")}), "x^2 y"},
        {"a pre-script", list({script(ScriptKind::Pre, list({r("c")}), {}, list({r("b")}))}), "_()^b\u2592c"},
        {"a sum", list({sum}), "\u2211_(k=1)^n\u2592k"},
        {"a sum without limits", list({bare}), "\u2211\u2592k"},
        {"a cube root", list({cube}), "\u221A(3&x)"},
        {"two elements", list({delim(U'(', U')', {list({r("a")}), list({r("b")})})}), "(a\u2502b)"},
        {"bars", list({delim(U'|', U'|', {list({r("x")})})}), "\u251C|x|\u2524"},
        {"only an opening", list({delim(U'(', std::nullopt, {list({r("x")})})}), "\u251C(x\u2524"},
        {"no delimiters", list({delim(std::nullopt, std::nullopt, {list({r("x")})})}), "\u3016x\u3017"},
        {"a numbered row", list({numbered}), "E=mc^2#(1)"},
        {"an array", list({two}), "\u2588(a@b)"},
        {"a matrix", list({m}), "\u25A0(1&0@0&1)"},
        {"a function", list({sin}), "sin\u2061x"},
        {"a plain superscript word", list({script(ScriptKind::Sup, list({r("x")}), {}, list({r("ab", MathSty::Plain)}))}),
         "x^(ab)"},
        {"a plain function name", list({script(ScriptKind::Sup, list({r("x")}), {}, list({r("sin", MathSty::Plain)}))}),
         "x^sin"},
        {"nothing", {}, ""},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(to_linear(c.nodes), c.want) << c.what;
    }
}

TEST(LinearFormat, DeepNestingIsCut) {
    Nodes n = list({r("x")});
    // Each round moves the whole list into a new numerator, so x ends up 80 fractions deep while
    // every level adds its own y.
    for (int i = 0; i < 80; ++i)
        n = list({frac(std::move(n), list({r("y")}))});
    std::string text = to_linear(n);
    EXPECT_FALSE(text.empty());
    // The missing x shows that the innermost levels were dropped, and the check before it that the
    // outer ones were still written.
    EXPECT_EQ(text.find('x'), std::string::npos);
}

} // namespace linear_format_test
