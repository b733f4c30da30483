/*
 * Checks how a caret moves through an equation and how a stale caret is repaired. A position is a
 * path of (node, child) steps down to one slot, plus an offset counted in units within that slot's
 * list. Most tests build a small equation, move from a given position and compare the result as
 * text made by `show`. `walk` repeats a sideways move until there is none left, so a whole tour
 * can be checked in one string and then retraced in the other direction.
 */
#include "scribola_doc/math_edit.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support.hpp"

namespace {

using namespace scribola_doc::math;
using namespace scribola_doc::math_edit;
using support::frac;
using support::run;

MNode script(ScriptKind k, Nodes base, Nodes sub, Nodes sup) {
    return MNode::Script{k, std::move(base), std::move(sub), std::move(sup)};
}
MathPos math_at(std::vector<MathStep> path, std::size_t off) {
    return MathPos{std::move(path), off};
}

// Prints the steps and then the offset: offset 2 in child 0 of node 1 is "(1,0):2", and a
// top-level position has just ":2".
std::string show(const MathPos& p) {
    std::ostringstream o;
    for (const auto& s : p.path) o << "(" << s.node << "," << s.child << ")";
    o << ":" << p.off;
    return o.str();
}
std::string show(const std::optional<MathPos>& p) {
    return p ? show(*p) : "none";
}
// Each position is followed by a space, the last one too, which is why the expected tours end in a
// space.
std::string show(const std::vector<MathPos>& ps) {
    std::string out;
    for (const auto& p : ps) out += show(p) + " ";
    return out;
}

// The starting position is part of the result, so an equation with no stops to either side gives
// one entry.
std::vector<MathPos> walk(const Nodes& nodes, MathPos from, bool right) {
    std::vector<MathPos> seen{from};
    while (auto next = right ? move_right(nodes, seen.back()) : move_left(nodes, seen.back())) {
        seen.push_back(*next);
        // Ends the tour if the moves ever go round in a circle, so such an error shows up as a
        // wrong list instead of a test that hangs.
        if (seen.size() > 200) break;
    }
    return seen;
}

// Fractions nested `levels` deep through their numerators, innermost holding "x".
Nodes nested_frac_list(int levels) {
    MNode inner = run("x");
    for (int i = 0; i < levels; ++i) {
        MNode::Frac f;
        // The old content has to move into the numerator before `inner` is overwritten with the
        // new fraction.
        f.num.push_back(std::move(inner));
        inner = std::move(f);
    }
    return Nodes{std::move(inner)};
}

TEST(MathCursor, UnitsCountCodePointsAndWholeStructures) {
    EXPECT_EQ(units({}), 0u);
    // e + combining acute is two units; a fraction is one whatever it holds.
    EXPECT_EQ(units({run("e\xCC\x81"), frac({run("abc")}, {}), run("\xCE\xB1")}), 4u);
}

TEST(MathCursor, ClampRepairsStalePositions) {
    // With the radical added below, the top level has 5 units: two letters, the fraction, c and
    // the radical.
    Nodes eq{run("ab"), frac({run("xyz")}, {run("d")}), run("c")};
    MNode::Rad rad;
    rad.deg_hide = true;
    rad.deg = {run("3")};
    rad.e = {run("y")};
    eq.push_back(rad);

    struct Case {
        const char* what;
        MathPos in, want;
    };
    // A bad node index goes to the end of the list it was looked up in, so (1,0)(4,0) becomes
    // (1,0):3 after xyz. A step that names a run, or a slot its node lacks, goes in front of that
    // node: the run c starts after 2 + 1 units, hence :3, and the fraction after 2, hence :2.
    const Case cases[] = {
        {"valid position kept", math_at({{1, 0}}, 2), math_at({{1, 0}}, 2)},
        {"offset past the slot end", math_at({{1, 1}}, 9), math_at({{1, 1}}, 1)},
        {"offset past the equation end", math_at({}, 99), math_at({}, 5)},
        {"node index past the list", math_at({{7, 0}}, 0), math_at({}, 5)},
        {"node index past a nested list", math_at({{1, 0}, {4, 0}}, 0), math_at({{1, 0}}, 3)},
        {"step names a run", math_at({{2, 0}}, 0), math_at({}, 3)},
        {"slot the node lacks", math_at({{1, 2}, {0, 0}}, 1), math_at({}, 2)},
        {"hidden degree stays valid", math_at({{3, 0}}, 1), math_at({{3, 0}}, 1)},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(show(clamp(eq, c.in)), show(c.want)) << c.what;
    }

    EXPECT_EQ(clamp({}, math_at({{0, 0}}, 4)), math_at({}, 0));

    // The path is longer than the limit, so it is cut first and the offset fitted afterwards. The
    // slot reached there holds one fraction, which is one unit, so 5 becomes 1.
    Nodes deep = nested_frac_list(70);
    MathPos p;
    p.path.assign(70, MathStep{0, 0});
    p.off = 5;
    MathPos c = clamp(deep, p);
    EXPECT_EQ(c.path.size(), MAX_PATH);
    EXPECT_EQ(c.off, 1u);
}

TEST(MathCursor, EmptyEquationHasNowhereToGo) {
    MathPos start;
    EXPECT_FALSE(move_left({}, start));
    EXPECT_FALSE(move_right({}, start));
    EXPECT_FALSE(move_vertical({}, start, true));
    EXPECT_FALSE(move_vertical({}, start, false));
    EXPECT_EQ(home_end({}, start, true), start);
    EXPECT_EQ(home_end({}, start, false), start);
}

TEST(MathCursor, RightEntersAndLeavesStructuresSlotBySlot) {
    Nodes eq{run("a"), frac({run("b")}, {run("c")}), run("d")};
    auto right = walk(eq, {}, true);
    // The end of the numerator and the start of the denominator are separate stops, as are the
    // places just before and just after the fraction.
    EXPECT_EQ(show(right), ":0 :1 (1,0):0 (1,0):1 (1,1):0 (1,1):1 :2 :3 ");
    auto left = walk(eq, right.back(), false);
    std::reverse(left.begin(), left.end());
    EXPECT_EQ(left, right);
}

TEST(MathCursor, VisitingOrderOfScriptsRadicalsAndOperators) {
    MNode::Rad hidden;
    hidden.deg_hide = true;
    hidden.deg = {run("3")};
    hidden.e = {run("y")};
    MNode::Nary sum;
    sum.sub_hide = true;
    sum.sup = {run("n")};
    sum.e = {};
    struct Case {
        const char* what;
        MNode node;
        const char* right;
    };
    // Child numbers name slots, not the order of visits: a script has base 0, sub 1 and sup 2, yet
    // a pre-script is toured 1, 2, 0. Hidden slots are passed over even when they have content,
    // while an empty visible one still gets its single stop, such as (0,2):0.
    const Case cases[] = {
        {"pre-script: sub, sup, base", script(ScriptKind::Pre, {run("b")}, {run("1")}, {run("2")}),
         ":0 (0,1):0 (0,1):1 (0,2):0 (0,2):1 (0,0):0 (0,0):1 :1 "},
        {"superscript: base, sup", script(ScriptKind::Sup, {run("b")}, {}, {run("2")}),
         ":0 (0,0):0 (0,0):1 (0,2):0 (0,2):1 :1 "},
        {"hidden degree: body only", hidden, ":0 (0,1):0 (0,1):1 :1 "},
        {"hidden lower limit; empty body", sum, ":0 (0,1):0 (0,1):1 (0,2):0 :1 "},
        {"no navigable slots", MNode::EqArr{}, ":0 :1 "},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Nodes eq{c.node};
        auto right = walk(eq, {}, true);
        EXPECT_EQ(show(right), c.right) << c.what;
        // Moving left retraces the same stops backwards.
        auto left = walk(eq, right.back(), false);
        std::reverse(left.begin(), left.end());
        EXPECT_EQ(show(left), c.right) << c.what;
    }
}

TEST(MathCursor, LeftEntersAtTheEndOfTheLastSlot) {
    Nodes eq{frac({run("ab")}, {run("cde")})};
    // The three moves go from after the fraction to the end of "cde", from its start to the end of
    // "ab", and from there out to the front of the fraction.
    EXPECT_EQ(show(move_left(eq, math_at({}, 1))), "(0,1):3");
    EXPECT_EQ(show(move_left(eq, math_at({{0, 1}}, 0))), "(0,0):2");
    EXPECT_EQ(show(move_left(eq, math_at({{0, 0}}, 0))), ":0");
}

TEST(MathCursor, HiddenDegreeIsLeftSideways) {
    MNode::Rad r;
    r.deg_hide = true;
    r.deg = {run("3")};
    r.e = {run("y")};
    Nodes eq{run("a"), r};
    // A caret that is already in the hidden degree leaves the whole radical, to :2 behind it or :1
    // before it, and does not pass through the visible body.
    EXPECT_EQ(show(move_right(eq, math_at({{1, 0}}, 1))), ":2");
    EXPECT_EQ(show(move_left(eq, math_at({{1, 0}}, 0))), ":1");
}

TEST(MathCursor, CaretDoesNotEnterPastThePathLimit) {
    Nodes deep = nested_frac_list(70);
    MathPos p;
    p.path.assign(MAX_PATH, MathStep{0, 0});
    // Before the fraction at depth 64: it is stepped over, not entered.
    EXPECT_EQ(move_right(deep, p)->path.size(), MAX_PATH);
    EXPECT_EQ(move_right(deep, p)->off, 1u);
}

TEST(MathCursor, VerticalMoves) {
    // A fraction in the base of a superscript.
    Nodes eq{script(ScriptKind::Sup, {frac({run("abc")}, {run("de")})}, {}, {run("xy")})};
    MNode::Matrix m;
    // Cells are numbered through the rows: a, b, c are 0 to 2 and d, e are 3 and 4. Going down
    // from c finds no third cell in the second row and takes its last one, 4.
    m.rows = {{{run("a")}, {run("b")}, {run("c")}}, {{run("d")}, {run("e")}}};
    MNode::Lim upper{true, {run("e")}, {run("l")}};
    MNode::Lim lower{false, {run("e")}, {run("l")}};
    MNode::Nary nary;
    nary.sup_hide = true;
    MNode::EqArr arr{{{run("r0")}, {run("r1")}}};
    // The first number in each expected position below is an index into this list, so a new node
    // belongs at its end.
    Nodes other{MNode(m),    upper, lower,
                nary,        arr,   script(ScriptKind::SubSup, {run("b")}, {run("1")}, {run("2")}),
                frac({}, {})};

    struct Case {
        const char* what;
        const Nodes* eq;
        MathPos from;
        bool up;
        const char* want;
    };
    // A move between slots keeps the offset as far as the target allows: 3 in "abc" becomes 2 in
    // "de". If the node has no slot in that direction, the enclosing nodes are tried, so going up
    // from the numerator reaches the superscript, where the caret lands at the end and not at the
    // old offset.
    const Case cases[] = {
        {"den to num keeps offset", &eq, math_at({{0, 0}, {0, 1}}, 2), true, "(0,0)(0,0):2"},
        {"num to den clamps offset", &eq, math_at({{0, 0}, {0, 0}}, 3), false, "(0,0)(0,1):2"},
        {"num goes outwards to the sup end", &eq, math_at({{0, 0}, {0, 0}}, 1), true, "(0,2):2"},
        {"nothing below", &eq, math_at({{0, 0}, {0, 1}}, 0), false, "none"},
        {"top level", &eq, math_at({}, 0), true, "none"},
        {"matrix down to a shorter row", &other, math_at({{0, 2}}, 1), false, "(0,4):1"},
        {"matrix up", &other, math_at({{0, 4}}, 0), true, "(0,1):0"},
        {"matrix past the last row", &other, math_at({{0, 3}}, 0), false, "none"},
        {"upper limit: up to lim", &other, math_at({{1, 0}}, 1), true, "(1,1):1"},
        {"upper limit: down to e", &other, math_at({{1, 1}}, 0), false, "(1,0):0"},
        {"lower limit: down to lim", &other, math_at({{2, 0}}, 0), false, "(2,1):0"},
        {"lower limit: not up", &other, math_at({{2, 0}}, 0), true, "none"},
        {"hidden upper limit", &other, math_at({{3, 0}}, 0), true, "none"},
        {"nary sup down to sub", &other, math_at({{3, 1}}, 0), false, "(3,0):0"},
        {"array row up", &other, math_at({{4, 1}}, 2), true, "(4,0):2"},
        {"array first row up", &other, math_at({{4, 0}}, 0), true, "none"},
        {"subSup base up", &other, math_at({{5, 0}}, 1), true, "(5,2):1"},
        {"subSup sup down", &other, math_at({{5, 2}}, 0), false, "(5,1):0"},
        {"empty fraction num down", &other, math_at({{6, 0}}, 0), false, "(6,1):0"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(show(move_vertical(*c.eq, c.from, c.up)), c.want) << c.what;
    }
}

TEST(MathCursor, HomeAndEndGoToTheSlotThenTheEquation) {
    Nodes eq{run("a"), frac({run("bc")}, {}), run("d")};
    MathPos p = math_at({{1, 0}}, 1);
    p = home_end(eq, p, false);
    EXPECT_EQ(show(p), "(1,0):0");
    // A second press at the edge of a slot jumps to the edge of the whole equation, and at the
    // equation's own end the caret stays put.
    EXPECT_EQ(show(home_end(eq, p, false)), ":0");
    p = home_end(eq, math_at({{1, 0}}, 1), true);
    EXPECT_EQ(show(p), "(1,0):2");
    EXPECT_EQ(show(home_end(eq, p, true)), ":3");
    EXPECT_EQ(show(home_end(eq, math_at({}, 3), true)), ":3");
}

TEST(MathCursor, OffsetsStepThroughCodePoints) {
    // The text is four bytes but three code points, so the combining mark has a stop of its own
    // and no stop falls inside its bytes.
    Nodes eq{run("e\xCC\x81x")};
    EXPECT_EQ(show(walk(eq, {}, true)), ":0 :1 :2 :3 ");
}

TEST(MathCursor, ListAtResolvesPaths) {
    Nodes eq{frac({run("a")}, {run("b")})};
    // Compares addresses: an empty path must give the equation's own list and not a copy. A slot
    // that the node lacks gives null.
    EXPECT_EQ(list_at(eq, {}), &eq);
    EXPECT_EQ(*list_at(eq, {{0, 1}}), Nodes{run("b")});
    EXPECT_EQ(list_at(eq, {{0, 2}}), nullptr);
    // The list returned is the one inside the equation, so the added run shows up in the
    // numerator.
    list_at_mut(eq, {{0, 0}})->push_back(run("c"));
    EXPECT_EQ(eq[0].as<MNode::Frac>()->num.size(), 2u);
}

} // namespace
