// The equation commands through the session: editing in place, insertion,
// conversion, numbering, the gallery and the structure actions.
#include <memory>

#include <gtest/gtest.h>

#include "jsonkit/write.hpp"
#include "scribola_doc/math_latex.hpp"
#include "scribola_doc/math_linear.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"

namespace {

using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Pos;
using scribola_doc::math::MNode;
using scribola_doc::math::Nodes;
using scribola_engine::session::Session;
using scribola_engine::session::Selection;
using support::J;
using support::NONE;
using support::run_error;
using support::run_ok;
using Equation = InlineObject::Equation;
using scribola_engine::cmd::math_pos_json;

// `off` has to be the byte offset at which the object starts. The result is null when there is no
// paragraph, no object at that offset, or an object that is not an equation, so callers that
// dereference it rely on the setup having put one there.
const Equation* eqcmd_at(const Session& s, std::uint32_t block, std::size_t off) {
    const auto* p = s.document.para_at(Pos::body(block, off));
    const InlineObject* o = p ? p->object_at(off) : nullptr;
    return o ? o->as<Equation>() : nullptr;
}

// The one equation of paragraph `block`.
const Equation* eqcmd_only(const Session& s, std::uint32_t block = 0) {
    // Takes the first equation in offset order, so it suits paragraphs that hold a single one.
    // Null means there is none, which the deletion test checks for. Look the pointer up again
    // after a command instead of keeping it, since an edit may replace the equation.
    const auto* p = s.document.para_at(Pos::body(block, 0));
    if (!p)
        return nullptr;
    for (std::size_t off : p->object_offsets())
        if (const auto* e = p->object_at(off)->as<Equation>())
            return e;
    return nullptr;
}

std::string eqcmd_json(const jsonkit::Value& v) {
    return jsonkit::to_string(v);
}

std::string eqcmd_str(const jsonkit::Value& v, std::string_view key) {
    const jsonkit::Value* m = v.get(key);
    return m && m->as_string() ? *m->as_string() : std::string("<none>");
}

// A session whose caret stands at the end of "text", with a new equation
// being edited there.
std::unique_ptr<Session> eqcmd_editing(std::string_view paragraph = "", std::string_view args = "{}") {
    auto s = std::make_unique<Session>(Document::from_text(paragraph));
    // Offsets count UTF-8 bytes, so size() is the end of the paragraph: "see " gives 4, which
    // sel_text shows as 0:4.
    s->selection = Selection::caret(Pos::body(0, paragraph.size()));
    // `args` goes to the command as it stands. With "edit": false the equation is inserted but
    // equation_edit stays empty, so such callers must not use the cursor.
    run_ok(*s, "insert.equation", J(args));
    return s;
}

void eqcmd_type(Session& s, std::string_view t) {
    // The value is built directly, not parsed from JSON text, so backslashes and quotes in `t`
    // need no JSON escaping. A C++ literal "\\alpha " arrives as \alpha and a space.
    run_ok(s, "equation.type", jsonkit::Value(jsonkit::Object{{"text", t}}));
}

TEST(EquationInsert, NewEquationsAndTheirDisplayForm) {
    // Alone in its paragraph an equation is a display equation; beside text, inline.
    auto alone_owner = eqcmd_editing();
    Session& alone = *alone_owner;
    ASSERT_TRUE(alone.equation_edit);
    EXPECT_TRUE(eqcmd_only(alone)->display);
    // A default MathPos is an empty path with offset 0, the start of the top-level list.
    EXPECT_EQ(alone.equation_edit->cursor, scribola_doc::math_edit::MathPos{});
    auto inline_eq_owner = eqcmd_editing("see ");
    Session& inline_eq = *inline_eq_owner;
    EXPECT_FALSE(eqcmd_only(inline_eq)->display);
    // While an equation is edited, the document selection rests in front of its object: the object
    // starts at byte 4, and the selection stays there, not at 7 behind it.
    EXPECT_EQ(support::sel_text(inline_eq), "0:4");

    // A template puts the caret into its first empty slot.
    auto frac_owner = eqcmd_editing("", R"({"id": "frac.stacked"})");
    Session& frac = *frac_owner;
    // Each path pair is a node index and a slot number. [0,0] is the first node, the fraction, and
    // its slot 0, the numerator; offset 0 is the start of that still empty slot.
    EXPECT_EQ(eqcmd_json(math_pos_json(frac.equation_edit->cursor)), R"({"path":[[0,0]],"off":0})");
    ASSERT_TRUE(eqcmd_only(frac)->math);
    EXPECT_TRUE(eqcmd_only(frac)->math->nodes[0].is<MNode::Frac>());

    // A ready-made equation, not edited: the caret goes after it.
    auto euler_owner = eqcmd_editing("", R"({"builtin": "euler", "edit": false})");
    Session& euler = *euler_owner;
    EXPECT_FALSE(euler.equation_edit);
    // The object stands in the text as U+FFFC, which is three bytes in UTF-8, so the place just
    // after an object at 0 is 3. The same step of three explains the offsets in the other tests.
    EXPECT_EQ(support::sel_text(euler), "0:3");
    EXPECT_EQ(eqcmd_only(euler)->math->nodes, scribola_doc::math_linear::parse("e^(iπ)+1=0"));

    // LaTeX is taken before linear text; an unknown id is no equation at all.
    auto both_owner = eqcmd_editing("", R"({"latex": "\\frac{a}{b}", "linear": "x^2"})");
    Session& both = *both_owner;
    EXPECT_EQ(eqcmd_only(both)->math->nodes, scribola_doc::math_latex::parse_latex("\\frac{a}{b}"));
    Session s(Document::from_text(""));
    // The three cases cover an unknown builtin, an unknown id next to a usable "linear", and a
    // known id in capitals. The second shows that a bad id is refused without falling back to the
    // linear text, the third that ids are case-sensitive.
    for (const char* args : {R"({"builtin": "euclid"})", R"({"id": "nope", "linear": "x"})",
                             R"({"id": "FRAC.STACKED"})"})
        EXPECT_EQ(run_error(s, "insert.equation", J(args)), "bad parameters: unknown equation")
            << args;
}

TEST(EquationInsert, SelectedTextBecomesTheEquation) {
    Session s(Document::from_text("so  a/b  here"));
    // Bytes 2 to 9 cover "  a/b  " with two spaces on either side. The spaces are not part of the
    // equation and do not stay in the paragraph either, so the object ends up directly between
    // "so" and "here".
    s.selection = Selection{Pos::body(0, 2), Pos::body(0, 9)};
    run_ok(s, "insert.equation", NONE);
    const Equation* e = eqcmd_only(s);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->math->nodes, scribola_doc::math_linear::parse("a/b"));
    EXPECT_EQ(s.document.para_at(Pos::body(0, 0))->text, "so\xEF\xBF\xBChere");
    EXPECT_FALSE(e->display);
}

TEST(EquationEdit, TargetAndCursor) {
    Session s(Document::from_text("ab"));
    // The object goes between the letters: "a" is byte 0, the object bytes 1 to 3, "b" byte 4.
    // With no tree stored (nullopt), the commands have to read one from "x^2".
    ASSERT_TRUE(s.document
                    .insert_object(Pos::body(0, 1),
                                   InlineObject(Equation{"x^2", false, std::nullopt}), {})
                    .ok());
    // Caret elsewhere: nothing to edit.
    s.selection = Selection::caret(Pos::body(0, 0));
    EXPECT_EQ(run_error(s, "equation.edit", NONE),
              "not available: equation.edit: no equation at the caret");
    // Just after the object, with an unreadable "pos": the end of the tree
    // its linear text reads as.
    s.selection = Selection::caret(Pos::body(0, 4));
    auto r = run_ok(s, "equation.edit", J(R"({"pos": 7})"));
    // The offset counts nodes here: x^2 reads as one script node, so the end of the top-level list
    // is 1, not 3. The number 7 given as "pos" is ignored, not refused.
    EXPECT_EQ(eqcmd_json(r), R"({"editing":true,"linear":"x^2","display":false,"pos":{"path":[],"off":1}})");
    EXPECT_EQ(support::sel_text(s), "0:1");
    // The stamp tells one editing session from another. It is kept so that the next start can be
    // checked to have a larger one.
    const auto first = s.equation_edit->stamp;
    // The object selected, a cursor in the array form that is clamped; a new id.
    s.equation_edit.reset();
    s.selection = Selection{Pos::body(0, 1), Pos::body(0, 4)};
    r = run_ok(s, "equation.edit", J(R"({"pos": [[[0, 2]], 9]})"));
    // The path [0,2] leads into slot 2 of the script node, the superscript. That slot holds just
    // "2", so the requested offset 9 is cut back to 1.
    EXPECT_EQ(eqcmd_json(*r.get("pos")), R"({"path":[[0,2]],"off":1})");
    EXPECT_GT(s.equation_edit->stamp, first);
    // A cursor that gives only its offset stands in the top-level list.
    r = run_ok(s, "equation.edit", J(R"({"pos": {"off": 0}})"));
    EXPECT_EQ(eqcmd_json(*r.get("pos")), R"({"path":[],"off":0})");

    // Leaving: after the object unless "before" is true.
    for (auto [args, want] : {std::pair{"{}", "0:4"}, {R"({"before": 1})", "0:4"},
                              {R"({"before": true})", "0:1"}}) {
        run_ok(s, "equation.edit", NONE);
        run_ok(s, "equation.exit", J(args));
        EXPECT_FALSE(s.equation_edit);
        EXPECT_EQ(support::sel_text(s), want) << args;
    }
}

TEST(EquationType, BuildsUpAtWordEnds) {
    auto s_owner = eqcmd_editing();
    Session& s = *s_owner;
    // The trailing space is what triggers the build-up, and it is used up by it: one fraction node
    // remains, with no space run behind it.
    eqcmd_type(s, "a/b ");
    const Equation* e = eqcmd_only(s);
    ASSERT_EQ(e->math->nodes.size(), 1u);
    EXPECT_TRUE(e->math->nodes[0].is<MNode::Frac>());
    EXPECT_TRUE(s.equation_report.built_up);
    // A relation builds up what is before it, then goes in.
    eqcmd_type(s, "+c/d=");
    EXPECT_EQ(eqcmd_only(s)->linear, "a/b+c/d=");
    // The four nodes are the fraction a/b, the run "+", the fraction c/d and the run "=". The
    // relation triggers the build-up as the space did, but is kept as text.
    ASSERT_EQ(eqcmd_only(s)->math->nodes.size(), 4u);
    EXPECT_TRUE(eqcmd_only(s)->math->nodes[2].is<MNode::Frac>());
    // A backslash name becomes its symbol; the space goes.
    eqcmd_type(s, "\\alpha ");
    EXPECT_EQ(eqcmd_only(s)->linear, "a/b+c/d=α");
    // A space with nothing to build stays.
    eqcmd_type(s, "x ");
    EXPECT_EQ(eqcmd_only(s)->linear, "a/b+c/d=αx ");

    // Normal text: nothing is built up, the space goes in as text.
    auto n_owner = eqcmd_editing();
    Session& n = *n_owner;
    // Without a "value" the command toggles, so in this new session it turns normal text on for
    // the typing that follows.
    run_ok(n, "equation.normalText", NONE);
    eqcmd_type(n, "a/b ");
    ASSERT_EQ(eqcmd_only(n)->math->nodes.size(), 1u);
    const auto* run = eqcmd_only(n)->math->nodes[0].as<MNode::Run>();
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->run.nor);
    EXPECT_EQ(run->run.text, "a/b ");
    EXPECT_FALSE(n.equation_report.built_up);

    // LaTeX input.
    auto l_owner = eqcmd_editing();
    Session& l = *l_owner;
    // The format has to be set before typing, since it decides how the typed text is read when the
    // space completes it. That space leaves no trace in the tree.
    run_ok(l, "equation.inputFormat", J(R"({"format": "LaTeX"})"));
    eqcmd_type(l, "\\frac{1}{x} ");
    EXPECT_EQ(eqcmd_only(l)->math->nodes, scribola_doc::math_latex::parse_latex("\\frac{1}{x}"));
}

TEST(EquationType, ArgumentsLimitsAndLinearFormat) {
    auto s_owner = eqcmd_editing();
    Session& s = *s_owner;
    EXPECT_EQ(run_error(s, "equation.type", J(R"({"text": 3})")),
              "bad parameters: `text` (string) is required");
    // An empty string is a valid text, unlike the number 3 above, and does nothing: the report
    // says the equation was handled in place and did not change.
    auto r = run_ok(s, "equation.type", J(R"({"text": ""})"));
    EXPECT_EQ(eqcmd_str(r, "linear"), "");
    EXPECT_TRUE(s.equation_report.in_place);
    EXPECT_FALSE(s.equation_report.changed);

    // In linear format typed text is held literally and nothing builds up;
    // only the first 10,000 characters of a text are used.
    run_ok(s, "equation.convert", J(R"({"to": "LINEAR"})"));
    eqcmd_type(s, "a/b ");
    EXPECT_EQ(eqcmd_only(s)->linear, "a/b ");
    for (const MNode& n : eqcmd_only(s)->math->nodes) {
        ASSERT_TRUE(n.is_run());
        // The literal flag on the runs keeps "a/b " as four characters, where the same typing in
        // built-up form gave a fraction.
        EXPECT_TRUE(n.as<MNode::Run>()->run.lit);
    }
    eqcmd_type(s, std::string(10001, 'x'));
    // The 4 is "a/b " from before. Of the 10,001 letters the last is dropped, and since x takes
    // one byte, size() equals the character count.
    EXPECT_EQ(eqcmd_only(s)->linear.size(), 4u + 10000u);
}

TEST(EquationEdit, TypingUndoesAsOneStep) {
    auto s_owner = eqcmd_editing("q");
    Session& s = *s_owner;
    // Counted after the insertion, so the steps that created the equation are left out. The four
    // edits below go x, xy, x, xz and together add one step.
    const auto steps = s.undo_stack.size();
    eqcmd_type(s, "x");
    eqcmd_type(s, "y");
    run_ok(s, "equation.backspace", NONE);
    eqcmd_type(s, "z");
    EXPECT_EQ(s.undo_stack.size(), steps + 1);
    EXPECT_EQ(eqcmd_only(s)->linear, "xz");
    run_ok(s, "edit.undo", NONE);
    // One undo takes back the whole run of typing but leaves the equation itself, which belongs to
    // an earlier step. A null result here would mean that both had been merged.
    EXPECT_EQ(eqcmd_only(s)->linear, "");
}

TEST(EquationDelete, BackspaceDeleteAndTheEmptyEquation) {
    auto s_owner = eqcmd_editing("", R"({"linear": "ab"})");
    Session& s = *s_owner;
    // The linear text has no empty slot, so editing starts at its end, and the first backspace
    // removes "b".
    run_ok(s, "equation.backspace", NONE);
    EXPECT_EQ(eqcmd_only(s)->linear, "a");
    run_ok(s, "equation.move", J(R"({"dir": "home"})"));
    run_ok(s, "equation.delete", NONE);
    EXPECT_EQ(eqcmd_only(s)->linear, "");
    // An empty equation goes as a whole and editing ends.
    auto r = run_ok(s, "equation.backspace", NONE);
    EXPECT_FALSE(s.equation_edit);
    EXPECT_EQ(eqcmd_only(s), nullptr);
    EXPECT_TRUE(r.get("anchor"));
    // The object's placeholder character has to go from the text together with the object, or the
    // paragraph would keep three stray bytes.
    EXPECT_EQ(s.document.para_at(Pos::body(0, 0))->text, "");
}

TEST(EquationDelete, AroundTheCaret) {
    auto s_owner = eqcmd_editing("", R"({"linear": "abcd"})");
    Session& s = *s_owner;
    run_ok(s, "equation.move", J(R"({"dir": "left"})"));
    run_ok(s, "equation.move", J(R"({"dir": "left"})"));
    // After two moves to the left the cursor stands in ab|cd with two units on either side, so 3
    // is within the limit of 64 but more than there is. A missing "after" and a negative count get
    // the same message as a count above 64.
    const struct {
        const char* args;
        const char* want;
    } refused[] = {
        {R"({"before": 0, "after": 0})", "bad parameters: nothing to delete"},
        {R"({"before": 65, "after": 0})", "bad parameters: at most 64 units on each side"},
        {R"({"before": 1})", "bad parameters: at most 64 units on each side"},
        {R"({"before": -1, "after": 1})", "bad parameters: at most 64 units on each side"},
        {R"({"before": 3, "after": 0})", "the equation cannot delete that many units"},
        {R"({"before": 0, "after": 3})", "the equation cannot delete that many units"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(run_error(s, "equation.deleteSurrounding", J(c.args)), c.want) << c.args;
        EXPECT_EQ(eqcmd_only(s)->linear, "abcd") << c.args;
    }
    // A fraction is cut to a whole number, so 1.7 deletes one unit. From ab|cd that takes "b"
    // before the cursor and "cd" after it, leaving "a"; the reply gives the counts used.
    auto r = run_ok(s, "equation.deleteSurrounding", J(R"({"before": 1.7, "after": 2})"));
    EXPECT_EQ(eqcmd_json(r), R"({"before":1,"after":2,"changed":true})");
    EXPECT_EQ(eqcmd_only(s)->linear, "a");
}

TEST(EquationMove, DirectionsAndLeavingAtTheEnds) {
    auto s_owner = eqcmd_editing("", R"({"linear": "x"})");
    Session& s = *s_owner;
    EXPECT_EQ(run_error(s, "equation.move", J(R"({"dir": "sideways"})")),
              "bad parameters: unknown direction sideways");
    // "up" on the top line keeps the cursor; a missing "dir" moves right and
    // at the end leaves the equation after it.
    auto r = run_ok(s, "equation.move", J(R"({"dir": "up"})"));
    EXPECT_EQ(eqcmd_json(*r.get("pos")), R"({"path":[],"off":1})");
    run_ok(s, "equation.move", NONE);
    EXPECT_FALSE(s.equation_edit);
    EXPECT_EQ(support::sel_text(s), "0:3");
    // Caret 3 is just behind the object, so the equation can be entered again there. The offset 0
    // puts the cursor at its start, from where a move to the left has to leave it.
    run_ok(s, "equation.edit", J(R"({"pos": {"path": [], "off": 0}})"));
    run_ok(s, "equation.move", J(R"({"dir": "left"})"));
    EXPECT_FALSE(s.equation_edit);
    EXPECT_EQ(support::sel_text(s), "0:0");

    // Moving completes what was typed first, as an undo step of its own.
    auto t_owner = eqcmd_editing();
    Session& t = *t_owner;
    eqcmd_type(t, "a/b");
    // Typing "a/b" without a space leaves it unbuilt. The count is taken now, so the one extra
    // step is the build-up made by the move and not the typing.
    const auto steps = t.undo_stack.size();
    run_ok(t, "equation.move", J(R"({"dir": "next"})"));
    EXPECT_TRUE(eqcmd_only(t)->math->nodes[0].is<MNode::Frac>());
    EXPECT_EQ(t.undo_stack.size(), steps + 1);
    EXPECT_EQ(t.undo_stack.back()->label, "Build Up");
}

TEST(EquationEnter, BuildsUpNumbersOrLeaves) {
    auto s_owner = eqcmd_editing();
    Session& s = *s_owner;
    eqcmd_type(s, "a/b");
    // The first Enter is spent on completing a/b and editing goes on. It takes a second one, with
    // nothing left to build, to leave the equation.
    run_ok(s, "equation.enter", NONE);
    EXPECT_TRUE(s.equation_edit);
    EXPECT_TRUE(eqcmd_only(s)->math->nodes[0].is<MNode::Frac>());
    // Nothing to complete: Enter starts a new paragraph after the equation.
    auto r = run_ok(s, "equation.enter", NONE);
    EXPECT_FALSE(s.equation_edit);
    EXPECT_EQ(support::sel_text(s), "1:0");
    EXPECT_TRUE(r.get("focus"));
    EXPECT_EQ(s.document.body.size(), 2u);
}

TEST(EquationNumber, WrapsAndUnwraps) {
    auto s_owner = eqcmd_editing("", R"({"linear": "E=mc^2", "display": false})");
    Session& s = *s_owner;
    // Numbering wraps the content into an equation array with a single row and appends a run "#"
    // to that row. The equation was inserted as inline on purpose: numbering it also makes it a
    // display equation.
    run_ok(s, "equation.number", NONE);
    const Equation* e = eqcmd_only(s);
    ASSERT_EQ(e->math->nodes.size(), 1u);
    const auto* arr = e->math->nodes[0].as<MNode::EqArr>();
    ASSERT_TRUE(arr);
    ASSERT_EQ(arr->rows.size(), 1u);
    EXPECT_EQ(arr->rows[0].back(), MNode::run("#"));
    EXPECT_TRUE(e->display);
    // Asked for again: no change.
    run_ok(s, "equation.number", J(R"({"value": true})"));
    EXPECT_EQ(eqcmd_only(s)->math->nodes.size(), 1u);
    // With no "value" the command toggles, so it takes the array off again and the nodes return to
    // the top-level list without the "#". An explicit true, as above, leaves a numbered equation
    // alone.
    run_ok(s, "equation.number", NONE);
    EXPECT_EQ(eqcmd_only(s)->math->nodes, scribola_doc::math_linear::parse("E=mc^2"));
}

TEST(EquationConvert, LinearFormAndBack) {
    auto s_owner = eqcmd_editing("", R"({"linear": "a/b"})");
    Session& s = *s_owner;
    run_ok(s, "equation.convert", J(R"({"to": "LINEAR"})"));
    const Equation* e = eqcmd_only(s);
    EXPECT_TRUE(e->math->linear);
    EXPECT_EQ(e->linear, "a/b");
    // In linear form the offset counts the characters of the one-line text, so the end of "a/b" is
    // 3. As a fraction the same equation is a single node.
    EXPECT_EQ(eqcmd_json(math_pos_json(s.equation_edit->cursor)), R"({"path":[],"off":3})");
    run_ok(s, "equation.convert", J(R"({"to": "professional"})"));
    EXPECT_FALSE(eqcmd_only(s)->math->linear);
    EXPECT_EQ(eqcmd_only(s)->math->nodes, scribola_doc::math_linear::parse("a/b"));

    // With LaTeX input the one-line form is LaTeX, read back as LaTeX.
    run_ok(s, "equation.inputFormat", J(R"({"format": "latex"})"));
    run_ok(s, "equation.convert", J(R"({"to": "linear"})"));
    EXPECT_EQ(eqcmd_only(s)->linear, scribola_doc::math_latex::to_latex(
                                      scribola_doc::math_linear::parse("a/b")));
    // Without a "to" the conversion goes to the built-up form. It reads the text with the input
    // format now set, so the LaTeX input chosen above has to be still in force.
    run_ok(s, "equation.convert", NONE);
    EXPECT_EQ(eqcmd_only(s)->math->nodes, scribola_doc::math_linear::parse("a/b"));
}

TEST(EquationConvert, AllEquationsCounted) {
    Session s(Document::from_text("abc"));
    // Each insertion shifts what follows by three bytes: with an object at 0, "a" is byte 3 and
    // the next object goes to 4; "b" is then byte 7 and the last goes to 8.
    for (std::size_t off : {0u, 4u, 8u})
        ASSERT_TRUE(s.document
                        .insert_object(Pos::body(0, off),
                                       InlineObject(Equation{"x", false, std::nullopt}), {})
                        .ok());
    auto r = run_ok(s, "equation.convert", J(R"({"to": "linear", "all": true})"));
    EXPECT_EQ(eqcmd_json(r), R"({"converted":3})");
    EXPECT_TRUE(eqcmd_at(s, 0, 4)->math->linear);
    r = run_ok(s, "equation.convert", J(R"({"to": "linear", "all": true})"));
    // The count is of the equations covered, not of those changed: the second pass finds three
    // that are linear already and still reports 3.
    EXPECT_EQ(eqcmd_json(r), R"({"converted":3})");
}

TEST(EquationSettings, InputFormatNormalTextJustifyDisplay) {
    auto s_owner = eqcmd_editing("", R"({"linear": "x"})");
    Session& s = *s_owner;
    EXPECT_EQ(eqcmd_json(run_ok(s, "equation.inputFormat", J(R"({"format": "LaTeX"})"))),
              R"({"format":"latex"})");
    // A format that is not a string keeps the current setting and reports it, while an unknown
    // string such as "latexx" falls back to unicode. The order matters: latex has to be set first
    // for the two to be told apart.
    EXPECT_EQ(eqcmd_json(run_ok(s, "equation.inputFormat", J(R"({"format": 1})"))),
              R"({"format":"latex"})");
    EXPECT_EQ(eqcmd_json(run_ok(s, "equation.inputFormat", J(R"({"format": "latexx"})"))),
              R"({"format":"unicode"})");
    EXPECT_EQ(eqcmd_json(run_ok(s, "equation.normalText", NONE)), R"({"normalText":true})");
    EXPECT_EQ(eqcmd_json(run_ok(s, "equation.normalText", NONE)), R"({"normalText":false})");

    // Display is switched off first so that the check after "left" shows something: choosing a
    // justification makes the equation a display equation again. An unknown name like "middle"
    // gives CenterGroup and is not refused.
    run_ok(s, "equation.display", J(R"({"value": false})"));
    EXPECT_FALSE(eqcmd_only(s)->display);
    run_ok(s, "equation.justify", J(R"({"jc": "left"})"));
    EXPECT_EQ(eqcmd_only(s)->math->jc, scribola_doc::math::MathJc::Left);
    EXPECT_TRUE(eqcmd_only(s)->display);
    run_ok(s, "equation.justify", J(R"({"jc": "middle"})"));
    EXPECT_EQ(eqcmd_only(s)->math->jc, scribola_doc::math::MathJc::CenterGroup);
}

TEST(EquationSetGet, ReplaceAndReport) {
    Session s(Document::from_text("z"));
    ASSERT_TRUE(s.document
                    .insert_object(Pos::body(0, 0), InlineObject(Equation{"x", true, std::nullopt}),
                                   {})
                    .ok());
    s.selection = Selection::caret(Pos::body(0, 3));
    auto r = run_ok(s, "equation.get", NONE);
    // "off" is where the object starts, 0, and not the caret's 3. "pos" is null because the
    // equation is not being edited, and both texts are reported though no tree is stored.
    EXPECT_EQ(eqcmd_json(r), R"({"linear":"x","latex":"x","display":true,"linearForm":false,)"
                       R"("editing":false,"pos":null,"at":{"story":"body","path":[0],"off":0}})");
    EXPECT_EQ(run_error(s, "equation.set", NONE), "bad parameters: give linear or latex");
    run_ok(s, "equation.set", J(R"({"latex": "\\sqrt{y}"})"));
    EXPECT_EQ(eqcmd_at(s, 0, 0)->math->nodes, scribola_doc::math_latex::parse_latex("\\sqrt{y}"));
    // Setting LaTeX replaces the linear text as well, so the two forms keep describing the same
    // equation.
    EXPECT_EQ(eqcmd_at(s, 0, 0)->linear, "√y");
}

TEST(EquationStructure, SymbolsAndStructuresInsideAnEquation) {
    auto s_owner = eqcmd_editing();
    Session& s = *s_owner;
    EXPECT_EQ(run_error(s, "equation.insertSymbol", J(R"({"char": ""})")),
              "bad parameters: empty char");
    run_ok(s, "equation.insertSymbol", J(R"({"char": "α"})"));
    run_ok(s, "equation.insertStructure", J(R"({"id": "int.stacked"})"));
    // The reference is taken after both insertions, as it points into the equation's own tree. The
    // nodes are the symbol and the integral, whose stacked template puts its limits under and
    // over.
    const Nodes& nodes = eqcmd_only(s)->math->nodes;
    ASSERT_EQ(nodes.size(), 2u);
    const auto* nary = nodes[1].as<MNode::Nary>();
    ASSERT_TRUE(nary);
    EXPECT_EQ(nary->lim_loc, scribola_doc::math::LimLoc::UndOvr);
    EXPECT_EQ(run_error(s, "equation.insertStructure", J(R"({"id": "fraction"})")),
              "bad parameters: give an id, linear or latex");

    // Outside an equation, a symbol starts a new one.
    Session t(Document::from_text(""));
    run_ok(t, "equation.insertSymbol", J(R"({"char": "∞"})"));
    ASSERT_TRUE(t.equation_edit);
    EXPECT_EQ(eqcmd_only(t)->linear, "∞");
}

TEST(EquationStructure, ActionsInnermostFirstAndApplied) {
    auto s_owner = eqcmd_editing("", R"~({"linear": "■(a/b&c)"})~");
    Session& s = *s_owner;
    // The path is read from the outside in: node 0 is the matrix, slot 0 its first cell, then node
    // 0 in that cell is the fraction and slot 0 its numerator.
    run_ok(s, "equation.edit", J(R"({"pos": {"path": [[0, 0], [0, 0]], "off": 0}})"));
    auto r = run_ok(s, "equation.structureActions", NONE);
    const jsonkit::Array* list = r.get("actions")->as_array();
    ASSERT_TRUE(list);
    std::vector<std::string> got;
    for (const jsonkit::Value& a : *list)
        got.push_back(std::to_string(a.get("level")->as_number()->u64()) + " " +
                      *a.get("action")->as_string());
    // Entries are looked up by index below, so a shorter list must stop the test here. Level 1 is
    // the fraction, the second path step; level 0 is the matrix around it.
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got[0], "1 frac.skewed");
    EXPECT_EQ(got[3], "1 remove");
    EXPECT_EQ(got[4], "0 matrix.rowAbove");
    EXPECT_EQ(got.back(), "0 remove");

    // No level is given, so the action is applied where the list offers it, to the fraction inside
    // the cell. The matrix stays the outer node.
    run_ok(s, "equation.structure", J(R"({"action": "frac.skewed"})"));
    const auto* m = eqcmd_only(s)->math->nodes[0].as<MNode::Matrix>();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->rows[0][0][0].as<MNode::Frac>()->kind, scribola_doc::math::FracKind::Skewed);
    // A level that reads as no count is left out: the action list gives it.
    for (const char* args : {R"({"action": "frac.bar", "level": -1})", R"({"action": "frac.skewed", "level": -0.5})"}) {
        SCOPED_TRACE(args);
        run_ok(s, "equation.structure", J(args));
    }
    m = eqcmd_only(s)->math->nodes[0].as<MNode::Matrix>();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->rows[0][0][0].as<MNode::Frac>()->kind, scribola_doc::math::FracKind::Skewed);
    EXPECT_EQ(run_error(s, "equation.structure", J(R"({"action": "rad.toggleDegree"})")),
              "bad parameters: rad.toggleDegree doesn't apply here");
    EXPECT_EQ(run_error(s, "equation.structure", J(R"({"action": 1})")),
              "bad parameters: `action` (string) is required");

    // In the top-level list there is nothing to offer.
    run_ok(s, "equation.move", J(R"({"dir": "end"})"));
    run_ok(s, "equation.move", J(R"({"dir": "end"})"));
    EXPECT_EQ(eqcmd_json(run_ok(s, "equation.structureActions", NONE)), R"({"actions":[]})");
}

TEST(EquationGallery, CatalogueListing) {
    Session s(Document::from_text(""));
    // The reply owns the whole listing. `groups` and the references in the loops point into it, so
    // `r` has to live as long as they do.
    auto r = run_ok(s, "equation.gallery", NONE);
    const jsonkit::Array& groups = *r.get("structures")->as_array();
    std::size_t sections = 0, templates = 0;
    std::vector<std::string> labels;
    for (const jsonkit::Value& g : groups) {
        labels.push_back(*g.get("label")->as_string());
        for (const jsonkit::Value& sec : *g.get("sections")->as_array()) {
            ++sections;
            templates += sec.get("templates")->as_array()->size();
        }
    }
    // These totals pin the catalogue: adding or removing a group, section or template means
    // changing them too.
    EXPECT_EQ(groups.size(), 11u);
    EXPECT_EQ(sections, 38u);
    EXPECT_EQ(templates, 222u);
    EXPECT_EQ(labels[4], "Large Operator");
    EXPECT_EQ(labels[8], "Limit and Log");
    EXPECT_EQ(r.get("symbols")->as_array()->size(), 8u);
    EXPECT_EQ(r.get("builtins")->as_array()->size(), 14u);
    EXPECT_EQ(eqcmd_json(groups[0].get("sections")->as_array()->at(0).get("templates")->as_array()->at(0)),
              R"({"id":"frac.stacked","label":"Stacked Fraction","linear":"⬚/⬚"})");

    // Every template reads without leaving its empty-slot marks as text.
    for (const jsonkit::Value& g : groups)
        for (const jsonkit::Value& sec : *g.get("sections")->as_array())
            for (const jsonkit::Value& t : *sec.get("templates")->as_array()) {
                // A new session per template keeps one equation in the paragraph, which is what
                // eqcmd_only needs to return the right one.
                Session one(Document::from_text(""));
                run_ok(one, "insert.equation", jsonkit::Value(jsonkit::Object{
                                                   {"id", *t.get("id")->as_string()}}));
                EXPECT_EQ(eqcmd_only(one)->linear.find("⬚"), std::string::npos)
                    << *t.get("id")->as_string();
            }
}

TEST(EquationGallery, LimitLocationsAndEmptySlots) {
    const struct {
        const char* id;
        std::optional<scribola_doc::math::LimLoc> lim;
    } naries[] = {
        {"int.limits", scribola_doc::math::LimLoc::SubSup},
        {"int.stacked", scribola_doc::math::LimLoc::UndOvr},
        {"nary.sumLimits", scribola_doc::math::LimLoc::UndOvr},
        {"nary.sumScripts", scribola_doc::math::LimLoc::SubSup},
        {"nary.sumSub", scribola_doc::math::LimLoc::SubSup},
    };
    for (const auto& c : naries) {
        // The id is pasted into the JSON text unescaped, which works because these ids hold no
        // quotes or backslashes.
        auto s_owner = eqcmd_editing("", std::string(R"({"id": ")") + c.id + "\"}");
    Session& s = *s_owner;
        const auto* n = eqcmd_only(s)->math->nodes[0].as<MNode::Nary>();
        ASSERT_TRUE(n) << c.id;
        EXPECT_EQ(n->lim_loc, c.lim) << c.id;
    }
    auto m_owner = eqcmd_editing("", R"({"id": "mat.2x3"})");
    Session& m = *m_owner;
    const auto* mat = eqcmd_only(m)->math->nodes[0].as<MNode::Matrix>();
    ASSERT_TRUE(mat);
    ASSERT_EQ(mat->rows.size(), 2u);
    EXPECT_EQ(mat->rows[1].size(), 3u);
    EXPECT_TRUE(mat->rows[1][2].empty());
    // No empty slot: the caret goes to the end.
    auto v_owner = eqcmd_editing("", R"({"id": "acc.vecA"})");
    Session& v = *v_owner;
    // The accent comes with its content filled in, so the cursor is in the top-level list, behind
    // its single node.
    EXPECT_EQ(v.equation_edit->cursor.path.size(), 0u);
    EXPECT_EQ(v.equation_edit->cursor.off, 1u);
}

TEST(EquationEdit, TextCommandsEndEditingAfterTheEquation) {
    auto s_owner = eqcmd_editing("ab");
    Session& s = *s_owner;
    eqcmd_type(s, "x");
    run_ok(s, "text.insert", J(R"({"text": "!"})"));
    EXPECT_FALSE(s.equation_edit);
    // The equation starts at byte 2, where the selection rested during editing. Ending the edit
    // moves the caret behind the object first; otherwise "!" would stand in front of it.
    EXPECT_EQ(s.document.para_at(Pos::body(0, 0))->text, "ab\xEF\xBF\xBC!");
}

} // namespace

// A handler's own refusal carries no command id; only the availability
// check puts one before its reason.
TEST(EquationEdit, AHandlersRefusalNamesNoCommand) {
    Session s(Document::from_text("ab"));
    s.selection = Selection::caret(Pos::body(0, 0));
    // Compare the refusal of equation.edit in TargetAndCursor, which has "equation.edit:" between
    // "not available:" and the same reason.
    EXPECT_EQ(run_error(s, "equation.convert", NONE), "not available: no equation at the caret");
}
