// The equation commands. An equation object keeps three forms of itself: the
// node tree, its linear text and, when it came from a file, the markup it was
// read from. Every command that changes the object goes through one in-place
// edit that rewrites the linear text from the tree, drops the kept markup
// (it no longer matches) and reports what changed.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "core_base/text.hpp"
#include "objects/equation_cmds.hpp"
#include "runtime/handlers.hpp"
#include "scribola_doc/linear_format.hpp"
#include "scribola_doc/math_latex.hpp"
#include "scribola_doc/math_linear.hpp"
#include "scribola_engine/json/equations.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd {

using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::math::MathJc;
using scribola_doc::math::MNode;
using scribola_doc::math::MRun;
using scribola_doc::math::Nodes;
using scribola_doc::math_edit::MathPos;
using session::EditReport;
using session::EquationEdit;
using session::Selection;
using Equation = InlineObject::Equation;

namespace math_edit = scribola_doc::math_edit;

namespace {

constexpr std::string_view NOT_EDITING = "not editing an equation";
constexpr std::string_view NO_EQUATION_AT_CARET = "no equation at the caret";
constexpr std::string_view NO_EQUATION_THERE = "no equation there";
constexpr std::string_view NO_SESSION_ID = "no equation editing session available";
constexpr std::size_t MAX_TYPED_CHARS = 10000;
// Limit for each side on its own, so one delete-surrounding command makes at most 128 single
// deletions.
constexpr std::uint64_t MAX_SURROUNDING = 64;

// Editing-session ids: one counter for the process, never giving an id twice.
std::atomic<std::uint64_t> next_edit_id{1};

// A failed exchange reloads `v`, so the loop tries again with the current counter. At UINT64_MAX
// it gives nothing instead of wrapping round to ids already handed out, and the callers turn that
// into a failed command.
std::optional<std::uint64_t> take_edit_id() {
    std::uint64_t v = next_edit_id.load();
    while (v != UINT64_MAX) {
        if (next_edit_id.compare_exchange_weak(v, v + 1))
            return v;
    }
    return std::nullopt;
}

// A handler's own refusal names no command: only the dispatcher's
// availability check puts the command's id before its reason.
CmdError not_editing() {
    return CmdError{CmdError::Kind::Unavailable, std::string(NOT_EDITING)};
}

CmdError no_equation_at_caret() {
    return CmdError{CmdError::Kind::Unavailable, std::string(NO_EQUATION_AT_CARET)};
}

// Gives null as soon as one step misses: no block there, a block that isn't a paragraph, no object
// at the offset, or an object of another kind. The pointer reaches into the document, so don't
// keep it across an edit.
const Equation* equation_at(const scribola_doc::Document& d, const Pos& at) {
    const scribola_doc::Block* b = d.block(at.story, at.path);
    const Paragraph* p = b ? b->para() : nullptr;
    const InlineObject* o = p ? p->object_at(at.off) : nullptr;
    return o ? o->as<Equation>() : nullptr;
}

Pos edited_pos(const EquationEdit& e) {
    return Pos{e.story, e.path, e.off};
}

// The tree a command works on: the kept nodes, or those read from the linear
// text when the object has none yet and is built up.
Nodes working_nodes(const Equation& eq) {
    // With `linear` set, an empty tree is really empty and is returned as it is. Without it, an
    // empty tree may just not have been read yet, so the text is parsed below. That parsed tree
    // isn't stored here: edit_object does its own parse when a command changes the object.
    if (eq.math && (!eq.math->nodes.empty() || eq.math->linear))
        return eq.math->nodes;
    return scribola_doc::math_linear::parse(eq.linear);
}

// An empty path means the top-level list, so this is the place after its last unit.
MathPos end_of(const Nodes& nodes) {
    return MathPos{{}, math_edit::units(nodes)};
}

// In the one-line form the runs hold source text, so they must be literal again after each
// insertion. Runs nested inside other nodes are not reached.
void make_top_runs_literal(Nodes& nodes) {
    for (MNode& n : nodes)
        if (auto* r = n.as<MNode::Run>())
            r->run.lit = true;
}

// Joins the source text of the one-line form: runs "a+" and "b" give "a+b". Nodes of other kinds
// add nothing.
std::string top_run_text(const Nodes& nodes) {
    std::string out;
    for (const MNode& n : nodes)
        if (const auto* r = n.as<MNode::Run>())
            out += r->run.text;
    return out;
}

// ---- the in-place edit ----

struct EditOutcome {
    // The tree or its one-line flag differs from what it was before the operation.
    bool nodes_changed = false;
    // Wider than `nodes_changed`: it also covers the display flag, the justification, the linear
    // text, a tree read for the first time and dropped markup.
    bool changed = false;
};

using EditOp = std::function<void(Equation&, MathPos&)>;

// Finds the equation, gives it a tree, runs `op` and writes the linear text,
// the dropped markup and a fresh paragraph stamp whatever `op` did.
core_base::Result<EditOutcome, CmdError> edit_object(Session& s, const Pos& at, MathPos& cursor,
                                                     const EditOp& op) {
    SEVO_TRY(Paragraph * para, s.document.para_mut(at.story, at.path));
    InlineObject* obj = para->object_at_mut(at.off);
    Equation* eq = obj ? obj->as<Equation>() : nullptr;
    if (!eq)
        return core_base::err(CmdError::failed(std::string(NO_EQUATION_THERE)));
    // The operations use `math` without a test, so it must exist before `op` runs.
    if (!eq->math)
        eq->math.emplace();
    scribola_doc::math::Math& m = *eq->math;
    bool rebuilt = false;
    // Same rule as in working_nodes, but here the parsed tree is kept. An object holding only the
    // text "x" gets its tree now, so that `op` doesn't start from an empty one.
    if (m.nodes.empty() && !eq->linear.empty() && !m.linear) {
        m.nodes = scribola_doc::math_linear::parse(eq->linear);
        rebuilt = true;
    }
    // The old state is copied after the parse above, so `nodes_changed` shows only what `op` did.
    // The parse itself counts through `rebuilt`, in `changed` alone.
    const Nodes old_nodes = m.nodes;
    const bool old_linear = m.linear;
    const MathJc old_jc = m.jc;
    const bool old_display = eq->display;
    const std::string old_text = eq->linear;
    const bool had_omml = !m.omml.empty();

    op(*eq, cursor);

    // The one-line form already holds its source text, so its runs are joined as they stand; a
    // built-up tree is written out as linear text. Either way `linear` follows the tree, and an
    // operation need not set it.
    std::string text = m.linear ? top_run_text(m.nodes) : scribola_doc::math::to_linear(m.nodes);
    EditOutcome out;
    out.nodes_changed = m.nodes != old_nodes || m.linear != old_linear;
    // The comparison has to come before the text is replaced and the markup cleared, as both old
    // values count. Dropping kept markup is a change even when tree and text stay the same.
    out.changed = out.nodes_changed || rebuilt || m.jc != old_jc || eq->display != old_display ||
                  had_omml || text != old_text;
    eq->linear = std::move(text);
    m.omml.clear();
    para->touch();
    return out;
}

// The end of an in-place edit: the cursor and the report.
void finish_edit(Session& s, const EditOutcome& o, const MathPos& cursor, bool built_up) {
    // Commands such as display or justify also work on an equation beside the caret with no
    // session open, and then there is no cursor to store.
    if (s.equation_edit)
        s.equation_edit->cursor = cursor;
    s.equation_report = EditReport{true, o.nodes_changed, o.changed || o.nodes_changed, built_up,
                                   false};
}

MathPos session_cursor(const Session& s) {
    return s.equation_edit ? s.equation_edit->cursor : MathPos{};
}

// The in-place edit of the edited (or target) equation with the session's
// cursor, finished; the command's result is the editing result.
CmdResult edit_equation_in_place(Session& s, const Pos& at, const EditOp& op, bool built_up = false) {
    // With no session the operation gets a default cursor, and whatever it leaves there is
    // discarded by finish_edit. If the edit fails, the stored cursor and the report stay as they
    // were.
    MathPos cursor = session_cursor(s);
    SEVO_TRY(EditOutcome o, edit_object(s, at, cursor, op));
    finish_edit(s, o, cursor, built_up);
    return equation::editing_result(s);
}

// A count of units: a whole number as it is, another number truncated when
// it is zero or a finite positive number of normal size; else nothing.
std::optional<std::uint64_t> count_arg(const jsonkit::Value& args, std::string_view key) {
    const jsonkit::Value* v = args.get(key);
    const jsonkit::Number* n = v ? v->as_number() : nullptr;
    if (!n)
        return std::nullopt;
    // Whole numbers skip the double below, which can't hold each one above 2^53 exactly.
    if (n->is_u64())
        return n->u64();
    const double d = n->f64();
    if (d == 0)
        return 0;
    // So 2.9 gives 2 and -0.0 gives 0, while -1, an infinity or a subnormal number gives nothing.
    if (!std::isnormal(d) || d < 0)
        return std::nullopt;
    // As a double this literal rounds to 2^64, the first value that doesn't fit. The cast below
    // would be undefined from there on, so the result stays at the maximum.
    if (d >= 18446744073709551615.0)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(d);
}

// A cursor argument in the object or the array form; one that does not read
// is no cursor, and its error is dropped.
std::optional<MathPos> math_pos_arg(const jsonkit::Value& v) {
    auto read = json::parse_math_pos(v);
    return read ? std::optional<MathPos>(std::move(read).value()) : std::nullopt;
}

// Ends the session and puts the caret beside the object. An object fills three units of paragraph
// offset, so an equation at 7 leaves the caret at 7 when `before` is set and at 10 otherwise. With
// no session the selection is only reported.
CmdResult leave(Session& s, bool before) {
    if (s.equation_edit) {
        Pos at = edited_pos(*s.equation_edit);
        if (!before)
            at.off += 3;
        s.equation_edit.reset();
        s.selection = Selection::caret(at);
    }
    return sel_result(s);
}

// ---- insertion ----

std::optional<Nodes> nodes_from_args(const jsonkit::Value& args) {
    // The sources are tried in a fixed order: id, builtin, latex, linear. An unknown id or builtin
    // gives nothing at once, even when latex or linear is also present, and insert_equation relies
    // on that to report it.
    if (auto id = p::str(args, "id")) {
        const equation::StructureTemplate* t = equation::find_template(*id);
        if (!t)
            return std::nullopt;
        Nodes nodes = scribola_doc::math_linear::parse(t->linear);
        // The template's linear text is parsed first and its limit placement is then set on the
        // tree. Only n-ary nodes at the top level get it.
        if (t->lim_loc)
            for (MNode& n : nodes)
                if (auto* nary = n.as<MNode::Nary>())
                    nary->lim_loc = t->lim_loc;
        return nodes;
    }
    if (auto id = p::str(args, "builtin")) {
        for (const equation::BuiltinEquation& b : equation::builtin_equations())
            if (b.id == *id)
                return scribola_doc::math_linear::parse(b.linear);
        return std::nullopt;
    }
    if (auto latex = p::str(args, "latex"))
        return scribola_doc::math_latex::parse_latex(*latex);
    if (auto linear = p::str(args, "linear"))
        return scribola_doc::math_linear::parse(*linear);
    return std::nullopt;
}

CmdResult insert_new_equation(Session& s, Nodes nodes, const jsonkit::Value* args) {
    // A session is tied to an object's offset, which the deletion and insertion below can shift,
    // so it ends first.
    s.equation_edit.reset();
    // Taken before the deletion, while the selection still decides the typing properties.
    const scribola_doc::props::CharProps props = s.typing_props();
    SEVO_TRY(DeleteOutcome deleted, delete_selection(s));
    const Pos at = deleted.pos;
    // Decided after the deletion: a paragraph with nothing left but white space gets a display
    // equation, one with other text an inline one. Replacing all the text of a paragraph therefore
    // gives a display equation. A `display` argument overrides this.
    bool display = true;
    if (const scribola_doc::Block* b = s.document.block(at.story, at.path))
        if (const Paragraph* p = b->para())
            display = core_base::text::trim_white_space(p->text).empty();
    if (args)
        if (auto d = p::boolean(*args, "display"))
            display = *d;
    // The caret goes to the first placeholder to fill in, or to the end when there is none. It
    // must be found here, before `nodes` is moved into the object.
    MathPos cursor = math_edit::next_placeholder(nodes, MathPos{}, false).value_or(end_of(nodes));
    Equation eq;
    eq.linear = scribola_doc::math::to_linear(nodes);
    eq.display = display;
    eq.math.emplace();
    eq.math->nodes = std::move(nodes);
    SEVO_TRY(Pos after, s.document.insert_object(at, InlineObject{std::move(eq)}, props));
    s.equation_report = EditReport{true, true, true, false, false};
    // Only an explicit `edit: false` skips the session and leaves the caret after the object.
    // Callers that pass no arguments go straight into editing.
    if (args)
        if (auto edit = p::boolean(*args, "edit"); edit && !*edit) {
            s.selection = Selection::caret(after);
            return sel_result(s);
        }
    auto id = take_edit_id();
    if (!id)
        return core_base::err(CmdError::failed(std::string(NO_SESSION_ID)));
    s.selection = Selection::caret(at);
    s.equation_edit = EquationEdit{at.story, at.path, at.off, cursor, *id};
    return equation::editing_result(s);
}

// Switches an equation between its one-line form and built-up form.
void convert_math(scribola_doc::math::Math& m, bool to_professional, bool latex) {
    // Does nothing when the equation already has the wanted form; converting twice would treat
    // source text as a tree or a tree as source text.
    if (!to_professional) {
        if (m.linear)
            return;
        // The whole tree collapses into one literal run of source text. As edit_object copies that
        // run to `linear`, the object's linear text is LaTeX while the LaTeX format is in use
        // here.
        MRun r;
        r.text = latex ? scribola_doc::math_latex::to_latex(m.nodes)
                       : scribola_doc::math::to_linear(m.nodes);
        r.lit = true;
        m.nodes = Nodes{MNode::run(std::move(r))};
        m.linear = true;
    } else {
        if (!m.linear)
            return;
        const std::string text = top_run_text(m.nodes);
        m.nodes = latex ? scribola_doc::math_latex::parse_latex(text)
                        : scribola_doc::math_linear::parse(text);
        m.linear = false;
    }
}

// An equation counts as numbered only when its whole tree is one equation array and at least one
// row has a number mark. An array with anything beside it doesn't qualify.
bool numbered(const Nodes& nodes) {
    if (nodes.size() != 1)
        return false;
    const auto* arr = nodes[0].as<MNode::EqArr>();
    if (!arr)
        return false;
    for (const Nodes& row : arr->rows)
        if (scribola_doc::math::has_number_mark(row))
            return true;
    return false;
}

// Each row loses its number mark and whatever follows it; a single row left
// stands alone again.
void remove_number(Nodes& nodes) {
    // Needs a tree for which numbered() is true: the first node is used as an equation array
    // without a test.
    auto& arr = *nodes[0].as<MNode::EqArr>();
    for (Nodes& row : arr.rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            auto* r = row[i].as<MNode::Run>();
            // A '#' in a literal run is plain text, not a number mark, so those runs are passed
            // over.
            if (!r || r->run.lit)
                continue;
            const std::size_t hash = r->run.text.find('#');
            if (hash == std::string::npos)
                continue;
            r->run.text.resize(hash);
            // A run "x#(1)" is cut to "x" and stays as the last node of the row. A bare "#"
            // becomes empty and goes too, along with all that follows it.
            row.resize(r->run.text.empty() ? i : i + 1);
            break;
        }
    }
    if (arr.rows.size() == 1) {
        // The row lives inside the array that `nodes` owns. It is moved out to a local first,
        // since assigning to `nodes` destroys that array.
        Nodes only = std::move(arr.rows[0]);
        nodes = std::move(only);
    }
}

jsonkit::Value action_json(const math_edit::StructureAction& a) {
    jsonkit::Object o;
    o.reserve(3);
    o.push("level", static_cast<std::uint64_t>(a.level));
    o.push("action", a.id);
    o.push("label", a.label);
    return jsonkit::Value(std::move(o));
}

} // namespace

// ---- shared pieces ----

std::optional<Pos> equation::equation_target(const Session& s) {
    // An open session wins over the selection, so commands act on the equation being edited
    // wherever the selection is.
    if (s.equation_edit)
        return edited_pos(*s.equation_edit);
    const Pos& f = s.selection.focus;
    const scribola_doc::Block* b = s.document.block(f.story, f.path);
    const Paragraph* p = b ? b->para() : nullptr;
    if (!p)
        return std::nullopt;
    // The object starting at the caret is tried before the one ending there. With equations at 2
    // and 5 and the caret at 5, the one at 5 is chosen.
    if (const InlineObject* o = p->object_at(f.off); o && o->is<Equation>())
        return f;
    // An object ending at the caret starts three units earlier. The test keeps the unsigned offset
    // from going below zero.
    if (f.off >= 3)
        if (const InlineObject* o = p->object_at(f.off - 3); o && o->is<Equation>())
            return Pos{f.story, f.path, f.off - 3};
    auto [start, end] = s.selection.ordered();
    if (start.story == end.story && start.path == end.path && end.off == start.off + 3)
        if (const Paragraph* sp = s.document.para_at(start))
            if (const InlineObject* o = sp->object_at(start.off); o && o->is<Equation>())
                return start;
    return std::nullopt;
}

jsonkit::Value equation::editing_result(const Session& s) {
    // Without a session the answer is the plain selection result, so commands that also work
    // outside editing can end with this call.
    if (!s.equation_edit)
        return sel_result(s);
    const Equation* eq = equation_at(s.document, edited_pos(*s.equation_edit));
    jsonkit::Object o;
    o.reserve(4);
    o.push("editing", true);
    o.push("linear", eq ? eq->linear : std::string());
    o.push("display", eq ? eq->display : false);
    o.push("pos", math_pos_json(s.equation_edit->cursor));
    return jsonkit::Value(std::move(o));
}

CmdResult equation::delete_at(Session& s, bool backward) {
    if (!s.equation_edit)
        return core_base::err(not_editing());
    const Pos at = edited_pos(*s.equation_edit);
    const Equation* eq = equation_at(s.document, at);
    if (!eq)
        return core_base::err(CmdError::failed(std::string(NO_EQUATION_THERE)));
    // Deleting in an empty equation removes the object itself. The session ends, the selection is
    // set over the object's three units and the ordinary selection delete does the rest, for both
    // directions.
    if (working_nodes(*eq).empty()) {
        s.equation_edit.reset();
        s.selection = Selection{at, Pos{at.story, at.path, at.off + 3}};
        SEVO_TRY(DeleteOutcome out, delete_selection(s));
        s.selection = Selection::caret(out.pos);
        s.equation_report = EditReport{true, true, true, false, false};
        return sel_result(s);
    }
    return edit_equation_in_place(s, at, [backward](Equation& e, MathPos& c) {
        c = backward ? math_edit::delete_back(e.math->nodes, c)
                     : math_edit::delete_forward(e.math->nodes, c);
    });
}

namespace handlers {

// ---- editing ----

CmdResult equation_edit(Session& s, const jsonkit::Value& args) {
    auto target = equation::equation_target(s);
    if (!target)
        return core_base::err(no_equation_at_caret());
    const Equation* eq = equation_at(s.document, *target);
    if (!eq)
        return core_base::err(CmdError::failed(std::string(NO_EQUATION_THERE)));
    const Nodes nodes = working_nodes(*eq);
    std::optional<MathPos> cursor;
    // A missing or unreadable `pos` puts the cursor at the end of the equation.
    if (const jsonkit::Value* v = args.get("pos"))
        cursor = math_pos_arg(*v);
    // Taken before the selection and session are touched, so running out of ids leaves both as
    // they were.
    auto id = take_edit_id();
    if (!id)
        return core_base::err(CmdError::failed(std::string(NO_SESSION_ID)));
    s.selection = Selection::caret(*target);
    // The position comes from the caller and may not exist in this tree, so it is clamped before
    // it is stored.
    const MathPos at = math_edit::clamp(nodes, cursor.value_or(end_of(nodes)));
    s.equation_edit = EquationEdit{target->story, target->path, target->off, at, *id};
    return equation::editing_result(s);
}

CmdResult equation_exit(Session& s, const jsonkit::Value& args) {
    return leave(s, p::boolean(args, "before").value_or(false));
}

CmdResult equation_type(Session& s, const jsonkit::Value& args) {
    auto text = p::str(args, "text");
    if (!text)
        return core_base::err(CmdError::bad_params("`text` (string) is required"));
    if (!s.equation_edit)
        return core_base::err(not_editing());
    // Empty text succeeds without touching the object, so the kept markup stays and the report
    // shows no change.
    if (text->empty()) {
        s.equation_report = EditReport{true, false, false, false, false};
        return equation::editing_result(s);
    }
    // The first 10,000 characters, on a character boundary.
    std::size_t end = 0, chars = 0;
    // Steps by whole decoded characters, so the cut never splits a UTF-8 sequence. Text past the
    // limit is dropped without an error.
    while (end < text->size() && chars < MAX_TYPED_CHARS) {
        end += core_base::text::utf8_decode(*text, end).length;
        ++chars;
    }
    const std::string_view typed = text->substr(0, end);
    const bool normal = s.math_normal_text, latex = s.math_input_latex;
    bool built_up = false;
    auto op = [&](Equation& e, MathPos& c) {
        Nodes& nodes = e.math->nodes;
        // The one-line form takes the text as it comes, with no build-up, and its runs are made
        // literal again. In built-up form type_text may turn what was typed into structures and
        // says so through `built_up`.
        if (e.math->linear) {
            c = math_edit::insert_text(nodes, c, typed, false);
            make_top_runs_literal(nodes);
            return;
        }
        c = math_edit::type_text(nodes, c, typed, normal, latex, &built_up);
    };
    // These steps are spelled out instead of using edit_equation_in_place because `built_up` is
    // known only after the operation has run, while that helper takes it beforehand.
    MathPos cursor = session_cursor(s);
    SEVO_TRY(EditOutcome o, edit_object(s, edited_pos(*s.equation_edit), cursor, op));
    finish_edit(s, o, cursor, built_up);
    // Set only once the edit has succeeded; a failed one has returned already.
    s.merge_equation_typing = true;
    return equation::editing_result(s);
}

CmdResult equation_move(Session& s, const jsonkit::Value& args) {
    if (!s.equation_edit)
        return core_base::err(not_editing());
    std::string_view dir = p::str(args, "dir").value_or("right");
    static constexpr std::string_view DIRS[] = {"up",   "end",  "left", "down",
                                                "home", "next", "prev", "right"};
    // Checked before anything else happens, so an unknown direction can't set off the build-up
    // below.
    if (std::find(std::begin(DIRS), std::end(DIRS), dir) == std::end(DIRS)) {
        std::string message = "unknown direction ";
        message.append(dir);
        return core_base::err(CmdError::bad_params(std::move(message)));
    }
    const Pos at = edited_pos(*s.equation_edit);
    const Equation* eq = equation_at(s.document, at);
    if (!eq)
        return core_base::err(CmdError::failed(std::string(NO_EQUATION_THERE)));
    Nodes nodes = working_nodes(*eq);
    MathPos cursor = s.equation_edit->cursor;
    const bool linear_form = eq->math && eq->math->linear;
    // In the one-line form and in normal-text mode the typed text stays as it is, so there is
    // nothing to complete.
    if (!linear_form && !s.math_normal_text) {
        // What was typed last is completed before the caret leaves it.
        Nodes copy = nodes;
        bool did = false;
        if (auto q = math_edit::autocorrect(copy, cursor)) {
            cursor = *q;
            did = true;
        }
        if (auto q = math_edit::build_up(copy, cursor, s.math_input_latex)) {
            cursor = *q;
            did = true;
        }
        // The work is done on a copy so that an ordinary move leaves the document alone. If the
        // copy turns out equal, only the cursor found along the way is used.
        if (did && copy != nodes) {
            // The checkpoint must come before the edit, to hold the state without the build-up. As
            // this change happens inside a move, the generation and the modified flag are also
            // updated by hand here.
            s.checkpoint("Build Up");
            MathPos c = cursor;
            SEVO_TRY(EditOutcome o,
                     edit_object(s, at, c, [&copy](Equation& e, MathPos&) { e.math->nodes = copy; }));
            finish_edit(s, o, c, true);
            // Stays at the maximum instead of wrapping round to a generation already used.
            if (s.generation != UINT64_MAX)
                ++s.generation;
            s.modified = true;
            // The move below has to run on the tree the cursor now belongs to.
            nodes = std::move(copy);
        }
    }
    std::optional<MathPos> moved;
    if (dir == "left" || dir == "right") {
        moved = dir == "left" ? math_edit::move_left(nodes, cursor)
                              : math_edit::move_right(nodes, cursor);
        // No further place in that direction means the caret steps out of the equation: before it
        // for left, after it for right. The other directions stay inside, and the cursor keeps its
        // place when they find no target.
        if (!moved)
            return leave(s, dir == "left");
    } else if (dir == "up" || dir == "down") {
        moved = math_edit::move_vertical(nodes, cursor, dir == "up");
    } else if (dir == "home" || dir == "end") {
        moved = math_edit::home_end(nodes, cursor, dir == "end");
    } else {
        moved = math_edit::next_placeholder(nodes, cursor, dir == "prev");
    }
    if (s.equation_edit)
        s.equation_edit->cursor = moved.value_or(cursor);
    return equation::editing_result(s);
}

CmdResult equation_backspace(Session& s, const jsonkit::Value&) {
    // Only backspace sets the merge flag, and only when the deletion succeeded; equation_delete
    // leaves the flag alone.
    auto r = equation::delete_at(s, true);
    if (r)
        s.merge_equation_typing = true;
    return r;
}

CmdResult equation_delete(Session& s, const jsonkit::Value&) {
    return equation::delete_at(s, false);
}

CmdResult equation_delete_surrounding(Session& s, const jsonkit::Value& args) {
    if (!s.equation_edit)
        return core_base::err(not_editing());
    const auto before = count_arg(args, "before"), after = count_arg(args, "after");
    // Two zeros get their own message. A count that is missing or unreadable, such as -1, falls
    // through to the limit message below.
    if (before && after && *before == 0 && *after == 0)
        return core_base::err(CmdError::bad_params("nothing to delete"));
    if (!before || !after || *before > MAX_SURROUNDING || *after > MAX_SURROUNDING)
        return core_base::err(CmdError::bad_params("at most 64 units on each side"));
    const Pos at = edited_pos(*s.equation_edit);
    const Equation* eq = equation_at(s.document, at);
    if (!eq)
        return core_base::err(CmdError::failed(std::string(NO_EQUATION_THERE)));
    // All deletions run on a copy, so a failure part of the way through leaves the object
    // unchanged.
    Nodes work = working_nodes(*eq);
    MathPos cursor = s.equation_edit->cursor;
    for (std::uint64_t i = 0; i < *before + *after; ++i) {
        // Backward steps come first: before 2 and after 1 gives two backward deletions, then one
        // forward. Each step must change the tree. One that only moves the cursor is an error too,
        // with a message of its own, since the count asked for would not be met.
        const Nodes prior = work;
        const MathPos prior_cursor = cursor;
        cursor = i < *before ? math_edit::delete_back(work, cursor)
                             : math_edit::delete_forward(work, cursor);
        if (work == prior) {
            if (cursor == prior_cursor)
                return core_base::err(
                    CmdError::failed("the equation cannot delete that many units"));
            return core_base::err(CmdError::failed("the equation delete made no progress"));
        }
    }
    MathPos c = cursor;
    // Hands the finished tree over in one edit. The operation moves `work` away, which is fine
    // because edit_object runs it once and nothing reads it afterwards.
    SEVO_TRY(EditOutcome o, edit_object(s, at, c, [&work, &cursor](Equation& e, MathPos& cc) {
                 e.math->nodes = std::move(work);
                 cc = cursor;
             }));
    finish_edit(s, o, c, false);
    jsonkit::Object out;
    out.reserve(3);
    out.push("before", *before);
    out.push("after", *after);
    out.push("changed", true);
    return jsonkit::Value(std::move(out));
}

CmdResult equation_enter(Session& s, const jsonkit::Value&) {
    if (!s.equation_edit)
        return core_base::err(not_editing());
    const Pos at = edited_pos(*s.equation_edit);
    const bool latex = s.math_input_latex;
    bool handled = false;
    MathPos cursor = s.equation_edit->cursor;
    // Enter is offered to the equation first, in this order: autocorrect, build-up, then
    // numbering. In the one-line form none of them applies, and Enter goes on to the new
    // paragraph.
    SEVO_TRY(EditOutcome o, edit_object(s, at, cursor, [&](Equation& e, MathPos& c) {
                 if (e.math->linear)
                     return;
                 Nodes& nodes = e.math->nodes;
                 if (auto q = math_edit::autocorrect(nodes, c)) {
                     c = *q;
                     handled = true;
                 }
                 if (auto q = math_edit::build_up(nodes, c, latex)) {
                     c = *q;
                     handled = true;
                 }
                 // Numbering can rebuild the top level of the tree, so the old cursor path may no
                 // longer fit and the cursor goes to the end.
                 if (math_edit::number_equation(nodes)) {
                     handled = true;
                     c = end_of(nodes);
                 }
             }));
    if (handled) {
        finish_edit(s, o, cursor, true);
        return equation::editing_result(s);
    }
    // Enter outside the equation: a new paragraph after it.
    s.equation_edit.reset();
    // `at` is a copy taken before the session was reset, so it still gives the object's place.
    // Three units further is just after it.
    SEVO_TRY(Pos next, new_paragraph(s, Pos{at.story, at.path, at.off + 3}, true));
    s.selection = Selection::caret(next);
    s.equation_report = EditReport{true, true, true, false, false};
    return sel_result(s);
}

// ---- insertion, conversion and properties ----

CmdResult insert_equation(Session& s, const jsonkit::Value& args) {
    std::string selected;
    // Read now because insert_new_equation deletes the selection before it inserts.
    if (!s.selection.collapsed())
        selected = s.selected_text();
    std::optional<Nodes> nodes = nodes_from_args(args);
    if (!nodes) {
        // nodes_from_args also gives nothing when no source was named, so the arguments are looked
        // at again to tell an unknown id from a missing one.
        if (p::str(args, "id") || p::str(args, "builtin"))
            return core_base::err(CmdError::bad_params("unknown equation"));
        // With no source given, the selected text becomes the equation: " a+b " is trimmed and
        // parsed as "a+b". An empty selection gives an equation parsed from empty text.
        nodes = scribola_doc::math_linear::parse(core_base::text::trim_white_space(selected));
    }
    return insert_new_equation(s, std::move(*nodes), &args);
}

CmdResult equation_insert_structure(Session& s, const jsonkit::Value& args) {
    std::optional<Nodes> nodes = nodes_from_args(args);
    if (!nodes)
        return core_base::err(CmdError::bad_params("give an id, linear or latex"));
    // Passing no arguments means that the paragraph alone decides display or inline, and that
    // editing always starts.
    if (!s.equation_edit)
        return insert_new_equation(s, std::move(*nodes), nullptr);
    return edit_equation_in_place(s, edited_pos(*s.equation_edit), [&nodes](Equation& e, MathPos& c) {
        // A structure can't stand as a node among source text, so in the one-line form its linear
        // text is inserted instead.
        if (e.math->linear) {
            c = math_edit::insert_text(e.math->nodes, c, scribola_doc::math::to_linear(*nodes),
                                       false);
            make_top_runs_literal(e.math->nodes);
        } else {
            c = math_edit::insert_nodes(e.math->nodes, c, std::move(*nodes));
        }
    });
}

CmdResult equation_insert_symbol(Session& s, const jsonkit::Value& args) {
    auto ch = p::str(args, "char");
    if (!ch)
        return core_base::err(CmdError::bad_params("`char` (string) is required"));
    if (ch->empty())
        return core_base::err(CmdError::bad_params("empty char"));
    // Outside a session the symbol starts a new equation of its own, read as linear text.
    if (!s.equation_edit)
        return insert_new_equation(s, scribola_doc::math_linear::parse(*ch), nullptr);
    const bool normal = s.math_normal_text;
    return edit_equation_in_place(s, edited_pos(*s.equation_edit), [&](Equation& e, MathPos& c) {
        c = math_edit::insert_text(e.math->nodes, c, *ch, normal);
        if (e.math->linear)
            make_top_runs_literal(e.math->nodes);
    });
}

CmdResult equation_convert(Session& s, const jsonkit::Value& args) {
    const auto to = p::str(args, "to");
    // Only "linear", in any letter case, asks for the one-line form. A missing `to` or any other
    // word means built-up.
    const bool to_professional = !(to && core_base::text::ascii_iequal(*to, "linear"));
    const bool latex = s.math_input_latex;
    auto op = [&](Equation& e, MathPos&) { convert_math(*e.math, to_professional, latex); };
    if (p::boolean(args, "all").value_or(false)) {
        // `all` covers the body and then each part of the document.
        std::vector<StoryRef> stories{StoryRef::body()};
        for (const auto& [id, part] : s.document.parts)
            stories.push_back(StoryRef::part(id));
        std::uint64_t count = 0;
        EditOutcome all;
        for (StoryRef story : stories) {
            for (const scribola_doc::Path& path : s.document.para_paths(story)) {
                const scribola_doc::Block* b = s.document.block(story, path);
                const Paragraph* p = b ? b->para() : nullptr;
                if (!p)
                    continue;
                for (std::size_t off : p->object_offsets()) {
                    // The paragraph is looked up afresh for each object, because the edit before
                    // it went through mutable access. The offsets remain good, as a conversion
                    // changes an equation in place and moves nothing around it.
                    const Paragraph* now = s.document.block(story, path)->para();
                    const InlineObject* o = now->object_at(off);
                    if (!o || !o->is<Equation>())
                        continue;
                    // Counts each equation visited, including those that already had the wanted
                    // form.
                    ++count;
                    MathPos unused;
                    SEVO_TRY(EditOutcome o1, edit_object(s, Pos{story, path, off}, unused, op));
                    all.nodes_changed |= o1.nodes_changed;
                    all.changed |= o1.changed;
                }
            }
        }
        // The edited equation may have been converted too, and its old cursor path may not exist
        // in the new tree.
        if (s.equation_edit)
            s.equation_edit->cursor = MathPos{};
        s.clamp_selection();
        s.equation_report = EditReport{true, all.nodes_changed, all.changed || all.nodes_changed,
                                       false, false};
        return jsonkit::Value(jsonkit::Object{{"converted", count}});
    }
    auto target = equation::equation_target(s);
    if (!target)
        return core_base::err(no_equation_at_caret());
    return edit_equation_in_place(s, *target, [&](Equation& e, MathPos& c) {
        op(e, c);
        // The old path belongs to the other form, so the cursor goes to the end of the new tree.
        c = end_of(e.math->nodes);
    });
}

CmdResult equation_input_format(Session& s, const jsonkit::Value& args) {
    // Any string other than "latex", in any letter case, selects unicode. With no `format` the
    // setting is only reported.
    if (auto f = p::str(args, "format"))
        s.math_input_latex = f->size() == 5 && core_base::text::ascii_iequal(*f, "latex");
    return jsonkit::Value(
        jsonkit::Object{{"format", s.math_input_latex ? "latex" : "unicode"}});
}

CmdResult equation_normal_text(Session& s, const jsonkit::Value& args) {
    // Without a `value` the mode is switched over.
    s.math_normal_text = p::boolean(args, "value").value_or(!s.math_normal_text);
    return jsonkit::Value(jsonkit::Object{{"normalText", s.math_normal_text}});
}

CmdResult equation_display(Session& s, const jsonkit::Value& args) {
    auto target = equation::equation_target(s);
    if (!target)
        return core_base::err(no_equation_at_caret());
    const auto value = p::boolean(args, "value");
    return edit_equation_in_place(s, *target, [&value](Equation& e, MathPos&) {
        e.display = value.value_or(!e.display);
    });
}

CmdResult equation_justify(Session& s, const jsonkit::Value& args) {
    auto target = equation::equation_target(s);
    if (!target)
        return core_base::err(no_equation_at_caret());
    const std::string_view jc = p::str(args, "jc").value_or("");
    // An unknown or missing `jc` falls back to the centred group instead of being an error.
    const MathJc value = jc == "left"     ? MathJc::Left
                         : jc == "right"  ? MathJc::Right
                         : jc == "center" ? MathJc::Center
                                          : MathJc::CenterGroup;
    return edit_equation_in_place(s, *target, [value](Equation& e, MathPos&) {
        e.math->jc = value;
        // Choosing a justification also turns an inline equation into a display one.
        e.display = true;
    });
}

CmdResult equation_number(Session& s, const jsonkit::Value& args) {
    auto target = equation::equation_target(s);
    if (!target)
        return core_base::err(no_equation_at_caret());
    const auto value = p::boolean(args, "value");
    auto r = edit_equation_in_place(s, *target, [&value](Equation& e, MathPos&) {
        Nodes& nodes = e.math->nodes;
        // Without a `value` the command toggles. Asking for the state the equation already has
        // leaves the tree alone.
        const bool is_numbered = numbered(nodes);
        const bool wanted = value.value_or(!is_numbered);
        if (wanted && !is_numbered) {
            // The whole equation becomes the only row of a new array, with "#" at its end: nodes
            // [A, B] become one array with the row [A, B, "#"]. remove_number undoes this by
            // cutting the row at the mark and unwrapping it.
            Nodes row = std::move(nodes);
            row.push_back(MNode::run("#"));
            MNode::EqArr arr;
            arr.rows.push_back(std::move(row));
            nodes = Nodes{MNode(std::move(arr))};
            e.display = true;
        } else if (!wanted && is_numbered) {
            remove_number(nodes);
        }
    });
    if (r) {
        s.clamp_selection();
        // Built again after the clamp, since without a session the result describes the selection,
        // which may just have moved.
        r = equation::editing_result(s);
    }
    return r;
}

CmdResult equation_set(Session& s, const jsonkit::Value& args) {
    auto target = equation::equation_target(s);
    if (!target)
        return core_base::err(no_equation_at_caret());
    std::optional<Nodes> nodes = nodes_from_args(args);
    if (!nodes)
        return core_base::err(CmdError::bad_params("give linear or latex"));
    // Replaces the whole tree, so an equation in the one-line form comes out built up, and the
    // cursor goes to the end. Display and justification are kept.
    return edit_equation_in_place(s, *target, [&nodes](Equation& e, MathPos& c) {
        e.math->nodes = std::move(*nodes);
        e.math->linear = false;
        c = end_of(e.math->nodes);
    });
}

CmdResult equation_get(Session& s, const jsonkit::Value&) {
    auto target = equation::equation_target(s);
    if (!target)
        return core_base::err(no_equation_at_caret());
    const Equation* eq = equation_at(s.document, *target);
    if (!eq)
        return core_base::err(CmdError::failed(std::string(NO_EQUATION_THERE)));
    jsonkit::Object o;
    o.reserve(7);
    o.push("linear", eq->linear);
    // Made from the working tree, so an object that has only linear text gets LaTeX as well. That
    // tree isn't stored: this command doesn't change the object.
    o.push("latex", scribola_doc::math_latex::to_latex(working_nodes(*eq)));
    o.push("display", eq->display);
    o.push("linearForm", eq->math ? eq->math->linear : false);
    o.push("editing", s.equation_edit.has_value());
    o.push("pos", s.equation_edit ? math_pos_json(s.equation_edit->cursor) : jsonkit::Value());
    o.push("at", pos_json(*target));
    return jsonkit::Value(std::move(o));
}

CmdResult equation_gallery(Session&, const jsonkit::Value&) {
    jsonkit::Array groups;
    for (const equation::StructureGroup& g : equation::structure_gallery()) {
        std::string label(g.label);
        // Some labels may hold a line break; the caller gets them on one line.
        std::replace(label.begin(), label.end(), '\n', ' ');
        jsonkit::Array sections;
        for (const equation::StructureSection& sec : g.sections) {
            jsonkit::Array templates;
            for (const equation::StructureTemplate& t : sec.templates)
                templates.push_back(jsonkit::Value(
                    jsonkit::Object{{"id", t.id}, {"label", t.label}, {"linear", t.linear}}));
            sections.push_back(jsonkit::Value(
                jsonkit::Object{{"name", sec.name}, {"templates", std::move(templates)}}));
        }
        groups.push_back(jsonkit::Value(jsonkit::Object{
            {"id", g.id}, {"label", std::move(label)}, {"sections", std::move(sections)}}));
    }
    jsonkit::Array symbols;
    for (const equation::SymbolSet& set : equation::symbol_sets())
        symbols.push_back(jsonkit::Value(jsonkit::Object{{"name", set.name}, {"chars", set.chars}}));
    jsonkit::Array builtins;
    for (const equation::BuiltinEquation& b : equation::builtin_equations())
        builtins.push_back(jsonkit::Value(
            jsonkit::Object{{"id", b.id}, {"label", b.label}, {"linear", b.linear}}));
    return jsonkit::Value(jsonkit::Object{{"structures", std::move(groups)},
                                          {"symbols", std::move(symbols)},
                                          {"builtins", std::move(builtins)}});
}

// ---- structure actions ----

CmdResult equation_structure_actions(Session& s, const jsonkit::Value&) {
    if (!s.equation_edit)
        return core_base::err(not_editing());
    const Equation* eq = equation_at(s.document, edited_pos(*s.equation_edit));
    if (!eq)
        return core_base::err(CmdError::failed(std::string(NO_EQUATION_THERE)));
    jsonkit::Array list;
    // The list depends on the cursor: it offers what can be done at the place where the caret
    // stands.
    for (const auto& a : math_edit::structure_actions(working_nodes(*eq), s.equation_edit->cursor))
        list.push_back(action_json(a));
    return jsonkit::Value(jsonkit::Object{{"actions", std::move(list)}});
}

CmdResult equation_structure(Session& s, const jsonkit::Value& args) {
    auto action = p::str(args, "action");
    if (!action)
        return core_base::err(CmdError::bad_params("`action` (string) is required"));
    if (!s.equation_edit)
        return core_base::err(not_editing());
    const Pos at = edited_pos(*s.equation_edit);
    const Equation* eq = equation_at(s.document, at);
    if (!eq)
        return core_base::err(CmdError::failed(std::string(NO_EQUATION_THERE)));
    const std::string id(*action);
    auto doesnt_apply = [&id] {
        std::string message = id;
        message.append(" doesn't apply here");
        return CmdError::bad_params(std::move(message));
    };
    // A level that doesn't read as a count (negative, not finite) is absent:
    // the action list gives it.
    std::optional<std::size_t> level;
    // A level given by the caller is not checked against the list here; apply_structure decides
    // whether it fits. The clamp matters where size_t is narrower than 64 bits.
    if (auto n = count_arg(args, "level")) {
        level = static_cast<std::size_t>(std::min<std::uint64_t>(*n, SIZE_MAX));
    } else {
        // The first listed action with this id gives the level. When none has it, the command ends
        // before the object is opened for editing.
        for (const auto& a : math_edit::structure_actions(working_nodes(*eq),
                                                          s.equation_edit->cursor))
            if (a.id == id) {
                level = a.level;
                break;
            }
        if (!level)
            return core_base::err(doesnt_apply());
    }
    bool applied = false;
    MathPos cursor = s.equation_edit->cursor;
    // edit_object succeeds even when the operation does nothing, so `applied` carries the answer
    // out of the lambda. The cursor moves only when the action took effect.
    SEVO_TRY(EditOutcome o, edit_object(s, at, cursor, [&](Equation& e, MathPos& c) {
                 if (auto q = math_edit::apply_structure(e.math->nodes, c, *level, id)) {
                     c = *q;
                     applied = true;
                 }
             }));
    if (!applied)
        return core_base::err(doesnt_apply());
    finish_edit(s, o, cursor, false);
    return equation::editing_result(s);
}

} // namespace handlers
} // namespace scribola_engine::cmd
