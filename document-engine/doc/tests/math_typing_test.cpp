// Changing equations at the caret: typing, inserting and deleting, the
// structure actions, build-up and numbering.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_doc/math_edit.hpp"
#include "scribola_doc/math_latex.hpp"
#include "scribola_doc/math_linear.hpp"
#include "support.hpp"

namespace {

using namespace scribola_doc::math;
using namespace scribola_doc::math_edit;
using support::frac;
using support::run;
using support::shape;

// Each path step names a structure and one of its slots; an empty path is the equation's own list.
// The offset counts within the innermost list, one for each character and one for a whole
// structure.
MathPos at(std::vector<MathStep> path, std::size_t off) {
    return MathPos{std::move(path), off};
}

MNode styled(std::string text, bool nor, bool lit = false) {
    MRun r{std::move(text)};
    r.nor = nor;
    r.lit = lit;
    // Runs made by insert_text with a true last argument print the same '~ in shape, so both kinds
    // can be compared. A lit run prints as "!".
    if (nor)
        r.sty = MathSty::Plain;
    return MNode::run(std::move(r));
}

// Types `text` into an empty equation as the typing command does.
Nodes typed(std::string_view text, bool latex = false, MathPos* caret = nullptr) {
    Nodes eq;
    MathPos p = type_text(eq, {}, text, false, latex);
    if (caret)
        *caret = p;
    return eq;
}

TEST(MathTyping, InsertTextJoinsOrSplitsRuns) {
    Nodes eq{run("x")};
    MathPos p = insert_text(eq, at({}, 1), "ab", false);
    EXPECT_EQ(shape(eq), R"~("xab")~");
    EXPECT_EQ(p, at({}, 3));
    insert_text(eq, p, "t", true);
    EXPECT_EQ(shape(eq), R"~("xab" "t"'~)~");

    Nodes lit{styled("ab", false, true)};
    // Ordinary input may not join a lit run, so the run is cut at the caret and both halves stay
    // lit.
    insert_text(lit, at({}, 1), "x", false);
    EXPECT_EQ(shape(lit), R"~("a"! "x" "b"!)~");

    Nodes mixed{styled("t", true), run("y")};
    // Offset 1 touches both runs. The left one is of another kind, so "x" joins the front of "y".
    insert_text(mixed, at({}, 1), "x", false);
    EXPECT_EQ(shape(mixed), R"~("t"'~ "xy")~");

    Nodes same{run("x")};
    EXPECT_EQ(insert_text(same, at({}, 1), "", false), at({}, 1));
    EXPECT_EQ(shape(same), R"~("x")~");

    // The tail of a split run keeps every property of the run.
    MRun red{"abcd"};
    red.color = scribola_doc::props::Rgb{255, 0, 0};
    Nodes split{MNode::run(red)};
    EXPECT_EQ(split_at(split, 2), 1u);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[1].as<MNode::Run>()->run.color, red.color);
    EXPECT_EQ(split[1].as<MNode::Run>()->run.text, "cd");
}

TEST(MathTyping, InsertNodesPutsTheCaretInTheFirstEmptySlot) {
    Nodes eq{run("ab")};
    // The run is cut around the fraction, and the caret enters the numerator, slot 0, because it
    // is the first empty slot.
    MathPos p = insert_nodes(eq, at({}, 1), {frac({}, {run("d")})});
    EXPECT_EQ(shape(eq), R"~("a" frac(;"d") "b")~");
    EXPECT_EQ(p, at({{1, 0}}, 0));

    Nodes full{run("ab")};
    // With no empty slot the caret goes behind the last inserted node: 2 for "ab", 1 for the
    // fraction and 1 for "e" give 4.
    p = insert_nodes(full, at({}, 2), {frac({run("c")}, {run("d")}), run("e")});
    EXPECT_EQ(shape(full), R"~("ab" frac("c";"d") "e")~");
    EXPECT_EQ(p, at({}, 4));
}

// Backspace behind a filled fraction moves into it and deletes nothing. From the start of the
// numerator it dissolves the fraction and joins the slots in order: "a" and "b" flow into the run
// "x", and the caret lands at 1, where the fraction stood. A fraction with both slots empty is
// removed at once.
TEST(MathTyping, BackspaceEntersRemovesOrDissolves) {
    struct Case {
        const char* what;
        Nodes eq;
        MathPos pos;
        const char* want;
        MathPos caret;
    };
    const Case cases[] = {
        {"a character", {run("xyz")}, at({}, 2), R"~("xz")~", at({}, 1)},
        {"after a fraction enters its end",
         {frac({run("a")}, {run("b")})},
         at({}, 1),
         R"~(frac("a";"b"))~",
         at({{0, 1}}, 1)},
        {"at the start of the numerator dissolves",
         {run("x"), frac({run("a")}, {run("b")})},
         at({{1, 0}}, 0),
         R"~("xab")~",
         at({}, 1)},
        {"at the start of the denominator goes to the numerator's end",
         {frac({run("a")}, {run("b")})},
         at({{0, 1}}, 0),
         R"~(frac("a";"b"))~",
         at({{0, 0}}, 1)},
        {"an empty fraction goes from either slot",
         {run("x"), frac({}, {})},
         at({{1, 1}}, 0),
         R"~("x")~",
         at({}, 1)},
        {"an empty fraction before the caret goes",
         {frac({}, {}), run("y")},
         at({}, 1),
         R"~("y")~",
         at({}, 0)},
        {"runs left equal merge",
         {run("a"), frac({}, {}), run("b")},
         at({}, 2),
         R"~("ab")~",
         at({}, 1)},
        {"start of the equation", {run("a")}, at({}, 0), R"~("a")~", at({}, 0)},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Nodes eq = c.eq;
        MathPos p = delete_back(eq, c.pos);
        EXPECT_EQ(shape(eq), c.want) << c.what;
        EXPECT_EQ(p, c.caret) << c.what;
    }
}

TEST(MathTyping, DeleteForwardNeverDissolvesContent) {
    Nodes eq{run("x"), frac({run("a")}, {run("b")}), run("y")};
    // The caret walks through the fraction without changing it: numerator, denominator, then out
    // to offset 2, which counts "x" and the fraction as one each. Only the call with "y" ahead
    // removes something.
    EXPECT_EQ(delete_forward(eq, at({}, 1)), at({{1, 0}}, 0));
    EXPECT_EQ(delete_forward(eq, at({{1, 0}}, 1)), at({{1, 1}}, 0));
    EXPECT_EQ(delete_forward(eq, at({{1, 1}}, 1)), at({}, 2));
    EXPECT_EQ(shape(eq), R"~("x" frac("a";"b") "y")~");
    EXPECT_EQ(delete_forward(eq, at({}, 2)), at({}, 2));
    EXPECT_EQ(shape(eq), R"~("x" frac("a";"b"))~");

    Nodes empty{run("x"), frac({}, {}), run("y")};
    // With both slots empty there is no content to lose, so the fraction goes and the runs beside
    // it merge.
    EXPECT_EQ(delete_forward(empty, at({{1, 0}}, 0)), at({}, 1));
    EXPECT_EQ(shape(empty), R"~("xy")~");
}

TEST(MathTyping, AutocorrectReplacesAKnownName) {
    struct Case {
        const char* run;
        std::size_t off;
        const char* want;
        // Empty when nothing was replaced. Otherwise it counts characters, not UTF-8 bytes, so
        // "xα" gives 2.
        std::optional<std::size_t> caret;
    };
    // The name must reach from the backslash to the caret, so text after the caret stays, as in
    // "\alphax" at 6. A digit or hyphen breaks the name, and a lone backslash has none.
    const Case cases[] = {
        {"x\\alpha", 7, R"~("xα")~", 2},
        {"\\alphax", 6, R"~("αx")~", 1},
        {"\\alpha1", 7, R"~("\alpha1")~", std::nullopt},
        {"\\al-pha", 7, R"~("\al-pha")~", std::nullopt},
        {"\\", 1, R"~("\")~", std::nullopt},
        {"\\doubleR", 8, R"~("ℝ")~", 1},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Nodes eq{run(c.run)};
        auto p = autocorrect(eq, at({}, c.off));
        EXPECT_EQ(shape(eq), c.want) << c.run;
        EXPECT_EQ(p ? std::optional(p->off) : std::nullopt, c.caret) << c.run;
    }
    Nodes normal{styled("\\alpha", true)};
    EXPECT_FALSE(autocorrect(normal, at({}, 6)));
}

TEST(MathTyping, NextPlaceholderWrapsAround) {
    Nodes eq{frac({}, {run("b")}), frac({run("c")}, {})};
    // The empty slots are the first numerator and the second denominator. A search from one of
    // them passes it over and comes round to the other in either direction; it returns to its
    // start only when there is no other.
    EXPECT_EQ(next_placeholder(eq, at({}, 0), false), at({{0, 0}}, 0));
    EXPECT_EQ(next_placeholder(eq, at({{0, 0}}, 0), false), at({{1, 1}}, 0));
    EXPECT_EQ(next_placeholder(eq, at({{1, 1}}, 0), false), at({{0, 0}}, 0));
    EXPECT_EQ(next_placeholder(eq, at({{0, 0}}, 0), true), at({{1, 1}}, 0));
    Nodes one{frac({}, {run("b")})};
    EXPECT_EQ(next_placeholder(one, at({{0, 0}}, 0), false), at({{0, 0}}, 0));
    EXPECT_FALSE(next_placeholder(Nodes{run("x")}, at({}, 0), false));
}

TEST(MathTyping, NormalizeStopsBelowTheDepthLimit) {
    Nodes deep{support::nested_fracs(70)};
    // Split runs at every level; only those down to the limit are merged.
    std::function<void(Nodes&)> split = [&](Nodes& l) {
        for (auto& n : l)
            if (auto* f = n.as<MNode::Frac>())
                split(f->num);
        // The run is inserted after the loop, because inserting into the vector being looped over
        // would invalidate the iterators.
        l.insert(l.begin(), run(""));
    };
    split(deep);
    normalize(deep, 0);
    std::size_t level = 0, empties = 0;
    const Nodes* l = &deep;
    while (l) {
        const Nodes* next = nullptr;
        for (const auto& n : *l) {
            if (auto* r = n.as<MNode::Run>(); r && r->run.text.empty())
                ++empties;
            if (auto* f = n.as<MNode::Frac>())
                next = &f->num;
        }
        l = next;
        ++level;
    }
    // Seventy fractions inside each other make 71 lists, counting the outermost. This shows that
    // the walk reached the bottom, which the next count relies on.
    EXPECT_EQ(level, 71u);
    // Depths 0 to 64 are cleaned, which is 65 lists, so the empty runs of the 6 deepest stay.
    EXPECT_EQ(empties, 71u - 65u);
}

TEST(MathBuildUp, TypingBuildsAsEachWordEnds) {
    struct Case {
        const char* typed;
        bool latex;
        // A space that triggers a build or replaces a name is used up, while one that changes
        // nothing stays, as in "x y ". Other word ends remain: "a/b=c" keeps its "=".
        const char* want;
    };
    // In "\sqrt (x+1) " the first space gets the name looked up and the last one builds the
    // radical. A group left open, as in "(a ", stays plain text in both notations.
    const Case cases[] = {
        {"a/b ", false, R"~(frac("a";"b"))~"},
        {"x y ", false, R"~("x y ")~"},
        {"sinx ", false, R"~("sinx ")~"},
        {"x^2 ", false, R"~(sup("x";"2"))~"},
        {"\\sqrt (x+1) ", false, R"~(rad!(;"x+1"))~"},
        // Only the name just before a word end is looked up.
        {"\\sqrt(x+1) ", false, R"~("\sqrt(x+1) ")~"},
        {"\\alpha ", false, R"~("α")~"},
        {"\\alpha+\\beta=", false, R"~("\alpha+β=")~"},
        {"a/b=c", false, R"~(frac("a";"b") "=c")~"},
        {"(a ", false, R"~("(a ")~"},
        {"\\frac{a}{b} ", true, R"~(frac("a";"b"))~"},
        {"\\frac{a ", true, R"~("\frac{a ")~"},
        {"x^2 ", true, R"~(sup("x";"2"))~"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        MathPos caret;
        Nodes eq = typed(c.typed, c.latex, &caret);
        EXPECT_EQ(shape(eq), c.want) << c.typed;
        EXPECT_EQ(caret, at({}, units(eq))) << c.typed;
    }
}

TEST(MathBuildUp, SegmentStopsAtFormattedRunsAndUnchangedTextGivesNothing) {
    MRun red{"q"};
    red.color = scribola_doc::props::Rgb{255, 0, 0};
    Nodes eq{run("x/"), MNode::run(red), run("a/b")};
    // The caret is at the end: 2 for "x/", 1 for "q" and 3 for "a/b" give 6. The build stops at
    // the red run, so "x/" does not gain a denominator, and the new caret is 2 + 1 + 1 = 4.
    auto p = build_up(eq, at({}, 6), false);
    EXPECT_EQ(shape(eq), R"~("x/" "q" frac("a";"b"))~");
    EXPECT_EQ(p, at({}, 4));

    Nodes done{frac({run("a")}, {run("b")})};
    EXPECT_FALSE(build_up(done, at({}, 1), false));
    EXPECT_EQ(shape(done), R"~(frac("a";"b"))~");
}

TEST(MathBuildUp, NumberMarkIsUnwrappedThenNumbered) {
    MathPos caret;
    Nodes eq = typed("E=mc^2#(1)", false, &caret);
    auto p = build_up(eq, caret, false);
    ASSERT_TRUE(p);
    EXPECT_EQ(shape(eq), R"~("E=m" sup("c";"2") "#" delim[()]("1"))~");
    EXPECT_TRUE(number_equation(eq));
    EXPECT_EQ(shape(eq), R"~(eqarr("E=m" sup("c";"2") "#" delim[()]("1")))~");

    // A "#" inside a fraction does not count as the number mark, so there is nothing to number.
    Nodes inner{frac({run("a#b")}, {run("2")})};
    EXPECT_FALSE(number_equation(inner));
}

TEST(MathStructures, ActionsInnermostFirst) {
    // The caret in the numerator of a fraction that is a superscript's base.
    Nodes eq{MNode::Script{ScriptKind::Sup, {frac({run("a")}, {run("b")})}, {}, {run("2")}}};
    // The first step leads into the script's base, the second into the numerator. An action's
    // level is the index of its step in the path: 1 is the fraction, 0 the script around it.
    auto acts = structure_actions(eq, at({{0, 0}, {0, 0}}, 0));
    std::string ids;
    for (const auto& a : acts)
        ids += std::string(a.id) + "@" + std::to_string(a.level) + " ";
    EXPECT_EQ(ids, "frac.skewed@1 frac.linear@1 frac.noBar@1 remove@1 script.addSub@0 remove@0 ");

    // The form a fraction already has is not offered, so a skewed one gets "frac.bar" in place of
    // "frac.skewed".
    Nodes skewed{MNode::Frac{FracKind::Skewed, {run("a")}, {run("b")}}};
    ids.clear();
    for (const auto& a : structure_actions(skewed, at({{0, 0}}, 0)))
        ids += std::string(a.id) + " ";
    EXPECT_EQ(ids, "frac.bar frac.linear frac.noBar remove ");

    MNode::Nary integral;
    MNode::Nary sum;
    sum.chr = U'∑';
    // The two operators start with different limit placement, and the first action offers the
    // opposite one: under for the default character, side for the sum.
    EXPECT_EQ(structure_actions(Nodes{integral}, at({{0, 2}}, 0))[0].id, "nary.limitsUnder");
    EXPECT_EQ(structure_actions(Nodes{sum}, at({{0, 2}}, 0))[0].id, "nary.limitsSide");
}

TEST(MathStructures, ApplyChangesAndPlacesTheCaret) {
    MNode::Delim one;
    one.beg = U'(';
    one.end = U')';
    one.elems = {{run("a")}};
    MNode::Rad rad;
    rad.deg = {run("3")};
    rad.e = {run("x")};
    MNode::GroupChr brace{0x23DE, true, {run("a")}};
    MNode::Matrix wide;
    wide.rows.assign(1, std::vector<Nodes>(64, Nodes{run("x")}));
    MNode::Matrix two;
    two.rows = {{{run("a")}, {run("b")}}, {{run("c")}, {run("d")}}};
    // Rows of a matrix read from a file may hold fewer cells than others.
    MNode::Matrix ragged;
    ragged.rows = {{{run("a")}, {run("b")}, {run("c")}}, {{run("d")}, {run("e")}}};

    struct Case {
        const char* what;
        Nodes eq;
        MathPos pos;
        const char* id;
        const char* want; // nullptr: no result, tree unchanged
        MathPos caret;
    };
    // Matrix slots are numbered row by row. In `two`, slot 3 is row 1, column 1 (from 0), and a
    // new row below puts the caret in the same column: 2 * 2 + 1 = 5. In `ragged`, the rows start
    // at slots 0 and 3, so slot 4 is "e"; once its column is gone, "d" is slot 2 and takes the
    // caret.
    const Case cases[] = {
        {"remove a fraction",
         {frac({run("a")}, {run("b")})},
         at({{0, 1}}, 1),
         "remove",
         R"~("ab")~",
         at({}, 0)},
        {"delete the only argument", {one}, at({{0, 0}}, 0), "delim.deleteArgument", nullptr, {}},
        {"add an argument",
         {one},
         at({{0, 0}}, 1),
         "delim.addSeparator",
         R"~(delim[()|]("a"|))~",
         at({{0, 1}}, 0)},
        {"hide a degree",
         {rad},
         at({{0, 1}}, 0),
         "rad.toggleDegree",
         R"~(rad!(;"x"))~",
         at({{0, 1}}, 0)},
        {"flip a brace",
         {brace},
         at({{0, 0}}, 0),
         "group.flip",
         R"~(group⏟_("a"))~",
         at({{0, 0}}, 0)},
        {"a fraction id on a radical", {rad}, at({{0, 1}}, 0), "frac.skewed", nullptr, {}},
        {"matrix at 64 columns",
         {wide},
         at({{0, 5}}, 0),
         "matrix.colAfter",
         nullptr /* unchanged, caret at its cell */,
         at({{0, 5}}, 0)},
        {"matrix row below",
         {two},
         at({{0, 3}}, 0),
         "matrix.rowBelow",
         R"~(matrix("a"&"b"@"c"&"d"@&))~",
         at({{0, 5}}, 0)},
        {"matrix column delete",
         {two},
         at({{0, 1}}, 0),
         "matrix.deleteCol",
         R"~(matrix("a"@"c"))~",
         at({{0, 0}}, 0)},
        {"matrix column delete in a short row keeps the caret in its row",
         {ragged},
         at({{0, 4}}, 0),
         "matrix.deleteCol",
         R"~(matrix("a"&"c"@"d"))~",
         at({{0, 2}}, 0)},
        {"matrix row delete onto a short row takes its last cell",
         {ragged},
         at({{0, 2}}, 0),
         "matrix.deleteRow",
         R"~(matrix("d"&"e"))~",
         at({{0, 1}}, 0)},
        {"level off the path", {frac({run("a")}, {})}, at({{0, 0}}, 0), "remove", nullptr, {}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Nodes eq = c.eq;
        // The path has one step, so 0 is the only level on it and 1 must be refused. This row and
        // the matrix rows are recognised by their text, so renaming one changes what is checked.
        std::size_t level = std::string_view(c.what) == "level off the path" ? 1 : 0;
        auto p = apply_structure(eq, c.pos, level, c.id);
        if (!c.want) {
            EXPECT_EQ(shape(eq), shape(c.eq)) << c.what;
            // The full matrix refuses the new column but still returns the caret, while the other
            // refused actions return nothing.
            if (std::string_view(c.what).starts_with("matrix"))
                EXPECT_EQ(p, c.caret) << c.what;
            else
                EXPECT_FALSE(p) << c.what;
            continue;
        }
        EXPECT_EQ(shape(eq), c.want) << c.what;
        EXPECT_EQ(p, c.caret) << c.what;
    }

    // Hiding a degree empties it; showing it again puts the caret in it.
    Nodes eq{rad};
    auto p = apply_structure(eq, at({{0, 1}}, 0), 0, "rad.toggleDegree");
    p = apply_structure(eq, *p, 0, "rad.toggleDegree");
    EXPECT_EQ(shape(eq), R"~(rad(;"x"))~");
    EXPECT_EQ(p, at({{0, 0}}, 0));
}

} // namespace
