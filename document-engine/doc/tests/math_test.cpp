/*
 * Checks the equation tree and the functions that work on it: styled letters, joining of runs,
 * depth-limited walks, slot numbering and enum names. The trees are built by hand and mostly
 * compared with the tree's own equality, so size, colour and column alignment count, unlike in a
 * comparison of printed shapes. The larger tests run a table of cases in one loop and attach the
 * failing case to the message. No state is shared between tests, so they can run in any order.
 */
#include "scribola_doc/math.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_doc/math_linear.hpp"
#include "support.hpp"

namespace {

using namespace scribola_doc::math;
using scribola_doc::math_linear::map_args;
using support::frac;
using support::nested_fracs;
using support::run;



// The mapping takes a letter, two style flags and an alphabet and gives the styled code point, or
// the letter itself where no styled form is expected. Flags an alphabet has no use for are
// ignored: double-struck R stays U+211D even when bold and italic are both set.
TEST(MathAlnum, MapsLettersDigitsAndGreek) {
    struct Case {
        char32_t ch;
        bool bold, italic;
        MathScr scr;
        char32_t want;
    };
    // Most results are a block start plus an offset, but Unicode leaves gaps. Italic small letters
    // start at U+1D44E, so h would fall on the reserved U+1D455 and must become U+210E instead;
    // bold italic has no gap there, and h is U+1D482 + 7 = U+1D489. In Greek, the unassigned
    // U+03A2 lies 17 places after U+0391, where the styled blocks hold the theta symbol, so a
    // plain offset would wrongly style it.
    const Case cases[] = {
        // Latin, every alphabet and its holes in the Letterlike Symbols block.
        {U'a', false, false, MathScr::Roman, U'a'},
        {U'A', false, true, MathScr::Roman, 0x1D434},
        {U'z', true, false, MathScr::Roman, 0x1D433},
        {U'h', false, true, MathScr::Roman, 0x210E},
        {U'h', true, true, MathScr::Roman, 0x1D489},
        {U'A', false, false, MathScr::Script, 0x1D49C},
        {U'B', false, true, MathScr::Script, 0x212C},
        {U'B', true, false, MathScr::Script, 0x1D4D1},
        {U'g', false, false, MathScr::Script, 0x210A},
        {U'C', false, false, MathScr::Fraktur, 0x212D},
        {U'C', true, false, MathScr::Fraktur, 0x1D56E},
        {U'a', false, false, MathScr::Fraktur, 0x1D51E},
        {U'R', false, false, MathScr::DoubleStruck, 0x211D},
        {U'R', true, true, MathScr::DoubleStruck, 0x211D},
        {U'A', true, false, MathScr::DoubleStruck, 0x1D538},
        {U'a', false, false, MathScr::SansSerif, 0x1D5BA},
        {U'a', false, true, MathScr::SansSerif, 0x1D622},
        {U'a', true, false, MathScr::SansSerif, 0x1D5EE},
        {U'a', true, true, MathScr::SansSerif, 0x1D656},
        {U'Z', true, true, MathScr::Monospace, 0x1D689},
        // Digits.
        {U'2', false, true, MathScr::Roman, U'2'},
        {U'2', true, false, MathScr::Roman, 0x1D7D0},
        {U'2', true, false, MathScr::Script, U'2'},
        {U'0', false, false, MathScr::DoubleStruck, 0x1D7D8},
        {U'9', false, false, MathScr::SansSerif, 0x1D7EB},
        {U'9', true, false, MathScr::SansSerif, 0x1D7F5},
        {U'1', false, false, MathScr::Monospace, 0x1D7F7},
        // Greek, roman only; the seven symbols only when italic.
        {0x03B1, false, false, MathScr::Roman, 0x03B1},
        {0x03B1, false, true, MathScr::Script, 0x03B1},
        {0x03B1, false, true, MathScr::Roman, 0x1D6FC},
        {0x03A9, true, false, MathScr::Roman, 0x1D6C0},
        {0x0391, true, true, MathScr::Roman, 0x1D71C},
        {0x2202, true, false, MathScr::Roman, 0x2202},
        {0x2202, false, true, MathScr::Roman, 0x1D715},
        {0x2202, true, true, MathScr::Roman, 0x1D74F},
        {0x03D6, false, true, MathScr::Roman, 0x1D71B},
        {0x03A2, true, true, MathScr::Roman, 0x03A2},
        {0x03A2, false, true, MathScr::Roman, 0x03A2},
        {0x03F4, true, true, MathScr::Roman, 0x03F4},
        {0x03F4, false, true, MathScr::Roman, 0x03F4},
        {U'+', true, true, MathScr::Roman, U'+'},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The cast makes the message show the code point as a hex number instead of streaming a
        // char32_t.
        EXPECT_EQ(math_alnum(c.ch, c.bold, c.italic, c.scr), c.want)
            << std::hex << "U+" << static_cast<unsigned>(c.ch) << " bold " << c.bold << " italic "
            << c.italic << " " << name(c.scr);
    }
}

// Two neighbours join only if the second could continue the first without losing anything. An
// optional property that is set on one side and unset on the other counts as a difference.
TEST(MergeRuns, JoinsRunsWithEqualPropertiesOnly) {
    MRun bold{"a"};
    bold.sty = MathSty::Bold;
    MRun brk{"b"};
    // Zero is a set value here: a break at 0 must still keep the runs apart, so presence has to be
    // tested, not truth.
    brk.brk = 0;
    MRun brk_a{"a"};
    brk_a.brk = 2;
    MRun sized{"b"};
    sized.size = 12.0f;
    MRun red{"b"};
    red.color = scribola_doc::props::Rgb{255, 0, 0};

    struct Case {
        const char* what;
        Nodes in;
        Nodes want;
    };
    // A break on the first run does not prevent joining, since it stays at the start of the joined
    // text; the result must carry its value 2.
    MRun ab_brk{"ab"};
    ab_brk.brk = 2;
    const Case cases[] = {
        {"same properties", {run("a"), run("b")}, {run("ab")}},
        {"different style", {MNode::run(bold), run("b")}, {MNode::run(bold), run("b")}},
        {"break on the second", {run("a"), MNode::run(brk)}, {run("a"), MNode::run(brk)}},
        {"break on the first", {MNode::run(brk_a), run("b")}, {MNode::run(ab_brk)}},
        {"size set on one", {run("a"), MNode::run(sized)}, {run("a"), MNode::run(sized)}},
        {"colour set on one", {run("a"), MNode::run(red)}, {run("a"), MNode::run(red)}},
        {"separated by a structure",
         {run("a"), frac({}, {}), run("b"), run("c")},
         {run("a"), frac({}, {}), run("bc")}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(merge_runs(c.in), c.want) << c.what;
    }
}

// Joining has to recurse through both a matrix cell and the fraction inside it, while the siblings
// x and y at the top are joined too.
TEST(MergeRuns, ReachesIntoMatrixCells) {
    MNode::Matrix m;
    m.rows = {{{run("1")}, {frac({run("a"), run("b")}, {run("c"), run("d")})}}};
    m.col_jc = {ColJc::Left, ColJc::Right};
    Nodes out = merge_runs({MNode(m), run("x"), run("y")});

    // Starting from a copy of the input means that the alignment and the untouched first cell are
    // also compared.
    MNode::Matrix want = m;
    want.rows[0][1] = {frac({run("ab")}, {run("cd")})};
    EXPECT_EQ(out, (Nodes{MNode(want), run("xy")}));
}

// A "#" counts only in a top-level run with neither lit nor nor set. The same sign inside a
// fraction is ordinary content.
TEST(MathTree, NumberMarkOnlyAtTopLevelInMathRuns) {
    MRun lit{"#1"};
    lit.lit = true;
    MRun nor{"#1"};
    nor.nor = true;
    EXPECT_TRUE(has_number_mark({run("E=mc^2#(1)")}));
    EXPECT_FALSE(has_number_mark({frac({run("#")}, {})}));
    EXPECT_FALSE(has_number_mark({MNode::run(lit), MNode::run(nor)}));
    EXPECT_FALSE(has_number_mark({}));
}

TEST(MathTree, RunVisitorStopsBelowDepthLimit) {
    Nodes chain{nested_fracs(70)};
    int seen = 0;
    for_each_run_mut(
        chain,
        [&](MRun& r) {
            // Appending to the text shows that the walk hands out the tree's own runs, and a run
            // visited twice would end in "!!".
            r.text += "!";
            ++seen;
        },
        0);
    // The numerators of the first 64 fractions (lists 1 to 64 levels deep);
    // the top list holds no run and deeper lists are skipped.
    EXPECT_EQ(seen, 64);
    EXPECT_EQ(chain[0].as<MNode::Frac>()->num[0].as<MNode::Run>()->run.text, "n!");

    // Runs of every kind of list are visited in slot order.
    MNode::Script s{ScriptKind::SubSup, {run("b")}, {run("sub")}, {run("sup")}};
    // The plain run comes first, then the script's lists in the order base, sub, sup.
    Nodes list{run("a"), s};
    std::string order;
    for_each_run_mut(
        list, [&](MRun& r) { order += r.text + ","; }, 0);
    EXPECT_EQ(order, "a,b,sub,sup,");
}

// A tree that passes has at most 31 levels, well within the 64 that for_each_run_mut reaches, so
// that walk misses none of its runs.
TEST(MathTree, TooDeepAtThirtyTwoLevels) {
    // nested_fracs(k) puts its deepest run k levels below the top node.
    EXPECT_FALSE(too_deep(run("x")));
    EXPECT_FALSE(too_deep(nested_fracs(31)));
    EXPECT_TRUE(too_deep(nested_fracs(32)));
    EXPECT_TRUE(too_deep(nested_fracs(300)));
}

// The function is called once per argument list, empty lists included, and its return value
// replaces the list. Everything else in the node must survive unchanged.
TEST(MathTree, MapArgsRebuildsEveryArgumentInSlotOrder) {
    MNode::Matrix m;
    m.rows = {{{run("a")}, {run("b")}}, {}, {{run("c")}}};
    m.col_jc = {ColJc::Right};
    std::string order;
    // Logs the first run of each list, or "-" for an empty one, then appends a run so that a
    // replaced list can be told from the old one. The first entry must be a run, or the
    // dereference fails.
    auto mark = [&](Nodes l) {
        order += l.empty() ? std::string("-") : l[0].as<MNode::Run>()->run.text;
        l.push_back(run("'"));
        return l;
    };
    MNode out = map_args(MNode(m), mark);
    EXPECT_EQ(order, "abc");
    auto* mm = out.as<MNode::Matrix>();
    ASSERT_NE(mm, nullptr);
    EXPECT_EQ(mm->col_jc, m.col_jc);
    // Index 2 is valid only if the empty middle row was kept.
    EXPECT_EQ(mm->rows[2][0], (Nodes{run("c"), run("'")}));

    MNode::Nary n;
    n.chr = U'\u2211';
    n.sup_hide = true;
    n.e = {run("x")};
    order.clear();
    MNode nout = map_args(MNode(n), mark);
    // The two dashes are the empty limits: the upper one is passed on even though it is hidden.
    EXPECT_EQ(order, "--x");
    EXPECT_EQ(nout.as<MNode::Nary>()->chr, U'\u2211');
    EXPECT_TRUE(nout.as<MNode::Nary>()->sup_hide);

    order.clear();
    // A run has no argument lists, so it comes back equal and the log stays empty.
    EXPECT_EQ(map_args(run("r"), mark), run("r"));
    EXPECT_EQ(order, "");
}

TEST(MathTree, EqualityIsStructuralAndCopiesAreDeep) {
    MRun a{"x"};
    a.size = 11.0f;
    MRun b = a;
    EXPECT_EQ(MNode::run(a), MNode::run(b));
    // An unset size is not equal to an explicit one.
    b.size.reset();
    EXPECT_NE(MNode::run(a), MNode::run(b));
    EXPECT_NE(frac({run("1")}, {run("2")}), frac({run("1")}, {run("3")}));
    EXPECT_NE(MNode(MNode::Bar{true, {}}), MNode(MNode::Acc{}));

    Math m;
    m.nodes = {frac({run("1")}, {run("2")})};
    Math copy = m;
    // The edit is made two levels down, where a shallow copy would also change the original.
    copy.nodes[0].as<MNode::Frac>()->num[0] = run("9");
    EXPECT_NE(m, copy);
    EXPECT_EQ(m.nodes[0].as<MNode::Frac>()->num[0], run("1"));
}

TEST(MathTree, SlotsAndNavigableSlots) {
    MNode::Matrix m;
    m.rows = {{{run("a")}, {run("b")}, {run("c")}}, {}, {{run("d")}}};
    MNode mat(m);
    // Slots are numbered across the rows: three cells, none from the empty row, then one, so index
    // 3 is the d cell. An index past the end gives null.
    EXPECT_EQ(mat.slot_count(), 4u);
    EXPECT_EQ(*mat.child(3), Nodes{run("d")});
    EXPECT_EQ(mat.child(4), nullptr);
    EXPECT_EQ(run("x").child(0), nullptr);
    EXPECT_EQ(MNode(MNode::Boxed{}).child(1), nullptr);

    MNode lim = MNode::Lim{true, {run("e")}, {run("l")}};
    *lim.child_mut(1) = {run("k")};
    EXPECT_EQ(lim.as<MNode::Lim>()->lim, Nodes{run("k")});

    using V = std::vector<std::size_t>;
    MNode::Rad hidden_deg;
    hidden_deg.deg_hide = true;
    MNode::Nary no_sub;
    no_sub.sub_hide = true;
    MNode::Delim d;
    d.elems.resize(3);
    // The expected lists are slot indexes in the order they are moved through. Sup skips the
    // unused slot 1, Pre visits both scripts before base slot 0, and hidden slots drop out. Slots
    // that are merely empty stay, as the default Rad shows.
    const std::pair<MNode, V> cases[] = {
        {run("x"), {}},
        {frac({}, {}), {0, 1}},
        {MNode::Script{ScriptKind::Sup, {}, {}, {}}, {0, 2}},
        {MNode::Script{ScriptKind::Sub, {}, {}, {}}, {0, 1}},
        {MNode::Script{ScriptKind::SubSup, {}, {}, {}}, {0, 1, 2}},
        {MNode::Script{ScriptKind::Pre, {}, {}, {}}, {1, 2, 0}},
        {MNode::Rad{}, {0, 1}},
        {hidden_deg, {1}},
        {MNode::Nary{}, {0, 1, 2}},
        {no_sub, {1, 2}},
        {d, {0, 1, 2}},
        {mat, {0, 1, 2, 3}},
        {MNode::GroupChr{}, {0}},
        {MNode::EqArr{}, {}},
    };
    for (const auto& [node, want] : cases) EXPECT_EQ(node.nav_children(), want) << node.tag();
}

// The names are camel case and matched exactly, so "Left" gives nothing.
TEST(MathTree, NamesRoundTrip) {
    EXPECT_EQ(MNode(MNode::BorderBox{}).tag(), "borderBox");
    EXPECT_EQ(MNode(MNode::Phant{}).tag(), "phant");
    EXPECT_EQ(name(MathJc::CenterGroup), "centerGroup");
    EXPECT_EQ(frac_kind_from("noBar"), FracKind::NoBar);
    EXPECT_EQ(script_kind_from(name(ScriptKind::Pre)), ScriptKind::Pre);
    EXPECT_EQ(lim_loc_from("undOvr"), LimLoc::UndOvr);
    EXPECT_EQ(math_sty_from("boldItalic"), MathSty::BoldItalic);
    EXPECT_EQ(math_scr_from("doubleStruck"), MathScr::DoubleStruck);
    EXPECT_EQ(col_jc_from("right"), ColJc::Right);
    EXPECT_EQ(math_jc_from("Left"), std::nullopt);
}

} // namespace
