// Editing an equation's structures: fractions, scripts, n-ary operators,
// delimiters, matrices and equation arrays changed in place.
#include <algorithm>
#include <string>
#include <utility>

#include "math/math_chars.hpp"
#include "math/math_edit_detail.hpp"
#include "scribola_doc/math_edit.hpp"
#include "scribola_doc/math_latex.hpp"
#include "scribola_doc/math_linear.hpp"
#include "scribola_doc/linear_format.hpp"
#include "scribola_doc/math_symbols.hpp"
#include "core_base/text.hpp"

namespace scribola_doc::math_edit {

namespace {

using math::MRun;

// Upper bound for inserting rows into an equation array or a matrix. It is tested before the
// insertion, so 999 rows may still grow to 1000, and an array that already holds more is left as
// it is.
constexpr std::size_t MAX_ROWS = 1000;
// Compared with the widest row, since the rows of a matrix may differ in length.
constexpr std::size_t MAX_COLS = 64;

bool integral(char32_t c) {
    return (c >= 0x222B && c <= 0x2233) || c == 0x2A0C;
}

// Whether an n-ary operator's limits stand beside it rather than under and over.
bool limits_at_side(const MNode::Nary& n) {
    // The same limit setting reads differently by operator: an integral counts as beside unless
    // UndOvr is set, the others count as under and over unless SubSup is set.
    if (integral(n.chr))
        return n.lim_loc != math::LimLoc::UndOvr;
    return n.lim_loc == math::LimLoc::SubSup;
}

// Appends what the menu can offer for one structure; a run adds nothing. The ids are plain strings
// that apply_structure and the change functions compare again, so a new or renamed id must be
// changed in both places. The level is stored so that the action can find its structure later.
void actions_of(const MNode& node, std::size_t level, std::vector<StructureAction>& out) {
    auto add = [&](std::string_view id, std::string_view label) {
        out.push_back({id, level, label});
    };
    if (auto* f = node.as<MNode::Frac>()) {
        using math::FracKind;
        if (f->kind != FracKind::Bar)
            add("frac.bar", "Change to Stacked Fraction");
        if (f->kind != FracKind::Skewed)
            add("frac.skewed", "Change to Skewed Fraction");
        if (f->kind != FracKind::Linear)
            add("frac.linear", "Change to Linear Fraction");
        if (f->kind != FracKind::NoBar)
            add("frac.noBar", "Remove Fraction Bar");
        add("remove", "Remove Fraction");
    } else if (auto* s = node.as<MNode::Script>()) {
        using math::ScriptKind;
        // A single script can gain the other one, and a pair can lose either. Any further kind is
        // offered the removal alone.
        if (s->kind == ScriptKind::Sup)
            add("script.addSub", "Add Subscript");
        if (s->kind == ScriptKind::Sub)
            add("script.addSup", "Add Superscript");
        if (s->kind == ScriptKind::SubSup) {
            add("script.removeSub", "Remove Subscript");
            add("script.removeSup", "Remove Superscript");
        }
        add("remove", "Remove Scripts");
    } else if (auto* r = node.as<MNode::Rad>()) {
        add("rad.toggleDegree", r->deg_hide ? "Show Degree" : "Hide Degree");
        add("remove", "Remove Radical");
    } else if (auto* n = node.as<MNode::Nary>()) {
        if (limits_at_side(*n))
            add("nary.limitsUnder", "Change Limit Location to Under-Over");
        else
            add("nary.limitsSide", "Change Limit Location to Subscript-Superscript");
        add("nary.toggleLower", n->sub_hide ? "Show Lower Limit" : "Hide Lower Limit");
        add("nary.toggleUpper", n->sup_hide ? "Show Upper Limit" : "Hide Upper Limit");
        add("nary.toggleGrow", n->grow ? "Don't Grow with Argument" : "Grow with Argument");
        add("remove", "Remove Operator");
    } else if (auto* d = node.as<MNode::Delim>()) {
        add("delim.addSeparator", "Insert Argument After");
        // The last argument cannot be deleted; change_delim applies the same test.
        if (d->elems.size() > 1)
            add("delim.deleteArgument", "Delete Argument");
        add("delim.toggleGrow", d->grow ? "Don't Stretch Brackets" : "Stretch Brackets");
        add("remove", "Remove Brackets");
    } else if (node.is<MNode::Acc>()) {
        add("remove", "Remove Accent");
    } else if (auto* m = node.as<MNode::Matrix>()) {
        (void)m;
        add("matrix.rowAbove", "Insert Row Above");
        add("matrix.rowBelow", "Insert Row Below");
        add("matrix.colBefore", "Insert Column Before");
        add("matrix.colAfter", "Insert Column After");
        add("matrix.deleteRow", "Delete Row");
        add("matrix.deleteCol", "Delete Column");
        add("remove", "Remove Matrix");
    } else if (!node.is_run()) {
        if (auto* b = node.as<MNode::Bar>())
            add("bar.flip", b->top ? "Change to Underbar" : "Change to Overbar");
        if (auto* g = node.as<MNode::GroupChr>())
            add("group.flip", g->top ? "Move Character Below" : "Move Character Above");
        if (node.is<MNode::EqArr>()) {
            add("eqarr.rowAbove", "Insert Equation Before");
            add("eqarr.rowBelow", "Insert Equation After");
            add("eqarr.deleteRow", "Delete Equation");
        }
        add("remove", "Remove Structure");
    }
}

// The pairs are symmetric, so flipping twice gives the first character back. For a character
// outside the pairs the caller still turns the position flag and the character stays.
char32_t flipped_group(char32_t c) {
    switch (c) {
    case 0x23DC:
        return 0x23DD;
    case 0x23DD:
        return 0x23DC;
    case 0x23DE:
        return 0x23DF;
    case 0x23DF:
        return 0x23DE;
    case 0x23B4:
        return 0x23B5;
    case 0x23B5:
        return 0x23B4;
    default:
        return c;
    }
}

// Rows may be ragged, so the first row's length is not enough. The result is 0 for a matrix
// without cells.
std::size_t widest(const MNode::Matrix& m) {
    std::size_t c = 0;
    for (const auto& row : m.rows)
        c = std::max(c, row.size());
    return c;
}

// The row and column of cell index `s`, counted row by row.
std::pair<std::size_t, std::size_t> cell_of(const MNode::Matrix& m, std::size_t s) {
    // With rows of 2 and 3 cells, s = 3 passes the first row, becomes 1, and gives row 1, column
    // 1.
    for (std::size_t r = 0; r < m.rows.size(); ++r) {
        if (s < m.rows[r].size())
            return {r, s};
        s -= m.rows[r].size();
    }
    return {0, 0};
}

// The inverse of cell_of for an existing cell. Passing the number of rows with column 0 gives the
// count of all cells; the column itself is not checked against the row.
std::size_t cell_index(const MNode::Matrix& m, std::size_t row, std::size_t col) {
    std::size_t s = 0;
    for (std::size_t r = 0; r < row && r < m.rows.size(); ++r)
        s += m.rows[r].size();
    return s + col;
}

// The change an action makes to structure `S` whose slot `s` holds the caret:
// the slot the caret goes to (nothing: it stays), or no result when the action
// does not fit the structure.
enum class Fit : std::uint8_t { No, Stay, Slot };
// The defaults mean refusal, so a plain `return {}` tells apply_structure to give no position. The
// slot is read only when fit is Slot.
struct Outcome {
    Fit fit = Fit::No;
    std::size_t slot = 0;
};

Outcome change_frac(MNode::Frac& f, std::string_view id) {
    using math::FracKind;
    // Any id without a case of its own ends as Bar, so the caller must have checked the "frac."
    // prefix. The slots are untouched, which lets the caret stay.
    f.kind = id == "frac.skewed"   ? FracKind::Skewed
             : id == "frac.linear" ? FracKind::Linear
             : id == "frac.noBar"  ? FracKind::NoBar
                                   : FracKind::Bar;
    return {Fit::Stay};
}

Outcome change_script(MNode::Script& sc, std::string_view id) {
    using math::ScriptKind;
    // Slots count as base 0, subscript 1, superscript 2. Adding a superscript therefore sends the
    // caret to slot 2, ready for typing.
    if (id == "script.addSup" || id == "script.addSub") {
        sc.kind = ScriptKind::SubSup;
        return {Fit::Slot, id == "script.addSup" ? 2u : 1u};
    }
    // The contents of the removed script are discarded, and the caret moves to the script that
    // remains, since its own slot may be the one that was emptied.
    if (id == "script.removeSub") {
        sc.kind = ScriptKind::Sup;
        sc.sub.clear();
        return {Fit::Slot, 2};
    }
    if (id == "script.removeSup") {
        sc.kind = ScriptKind::Sub;
        sc.sup.clear();
        return {Fit::Slot, 1};
    }
    return {};
}

Outcome change_nary(MNode::Nary& n, std::string_view id) {
    if (id == "nary.limitsSide")
        n.lim_loc = math::LimLoc::SubSup;
    else if (id == "nary.limitsUnder")
        n.lim_loc = math::LimLoc::UndOvr;
    else if (id == "nary.toggleGrow")
        n.grow = !n.grow;
    else if (id == "nary.toggleLower" || id == "nary.toggleUpper") {
        bool lower = id == "nary.toggleLower";
        // A reference, so that one branch serves both limits and writes the flag back into the
        // node.
        bool& hide = lower ? n.sub_hide : n.sup_hide;
        hide = !hide;
        if (hide)
            (lower ? n.sub : n.sup).clear();
        // Slots count as lower 0, upper 1, operand 2. Hiding the lower limit clears it and moves
        // the caret to 2; showing it again gives an empty limit and moves the caret to 0.
        return {Fit::Slot, hide ? 2u : (lower ? 0u : 1u)};
    } else {
        return {};
    }
    return {Fit::Stay};
}

Outcome change_delim(MNode::Delim& d, std::string_view id, std::size_t s) {
    if (id == "delim.toggleGrow") {
        d.grow = !d.grow;
        return {Fit::Stay};
    }
    if (id == "delim.addSeparator") {
        // The new argument follows the caret's: with two arguments and s = 0 it gets index 1 and
        // the old second one moves to 2. The bound keeps the insertion inside the list.
        std::size_t at = std::min(s + 1, d.elems.size());
        d.elems.insert(d.elems.begin() + static_cast<std::ptrdiff_t>(at), Nodes{});
        // A separator already chosen is kept; the bar is only the default for brackets that had
        // none.
        if (!d.sep)
            d.sep = U'|';
        return {Fit::Slot, at};
    }
    if (id == "delim.deleteArgument" && d.elems.size() > 1) {
        std::size_t at = std::min(s, d.elems.size() - 1);
        d.elems.erase(d.elems.begin() + static_cast<std::ptrdiff_t>(at));
        // The size is read after the erase. Deleting the last of three arguments (at = 2) puts the
        // caret in 1, while deleting the first leaves it in 0, on the argument that moved up.
        return {Fit::Slot, std::min(d.elems.size() - 1, at)};
    }
    return {};
}

Outcome change_eqarr(MNode::EqArr& a, std::string_view id, std::size_t s) {
    if ((id == "eqarr.rowAbove" || id == "eqarr.rowBelow") && a.rows.size() < MAX_ROWS) {
        std::size_t at = std::min(id == "eqarr.rowAbove" ? s : s + 1, a.rows.size());
        a.rows.insert(a.rows.begin() + static_cast<std::ptrdiff_t>(at), Nodes{});
        return {Fit::Slot, at};
    }
    if (id == "eqarr.deleteRow" && a.rows.size() > 1) {
        std::size_t at = std::min(s, a.rows.size() - 1);
        a.rows.erase(a.rows.begin() + static_cast<std::ptrdiff_t>(at));
        return {Fit::Slot, std::min(a.rows.size() - 1, at)};
    }
    // At the row limit, or with a single equation left, nothing changes but the action still
    // counts as fitting, so the caller returns a position and not a refusal.
    return {Fit::Stay};
}

Outcome change_matrix(MNode::Matrix& m, std::string_view id, std::size_t s) {
    auto [row, col] = cell_of(m, s);
    // A new row gets as many cells as the widest one, and at least one so that the caret has a
    // cell to stand in.
    std::size_t cols = std::max<std::size_t>(widest(m), 1);
    // Turns row and column back into a slot after the change, because an insertion shifts the
    // row-by-row count. In a 2 by 2 matrix with the caret in slot 1, a row below gives row 1,
    // column 1, which is slot 3.
    auto at = [&](std::size_t r, std::size_t c) { return Outcome{Fit::Slot, cell_index(m, r, c)}; };
    if ((id == "matrix.rowAbove" || id == "matrix.rowBelow") && m.rows.size() < MAX_ROWS) {
        std::size_t r = id == "matrix.rowAbove" ? row : row + 1;
        m.rows.insert(m.rows.begin() + static_cast<std::ptrdiff_t>(r), std::vector<Nodes>(cols));
        return at(r, std::min(col, cols - 1));
    }
    if ((id == "matrix.colBefore" || id == "matrix.colAfter") && widest(m) < MAX_COLS) {
        std::size_t c = id == "matrix.colBefore" ? col : col + 1;
        // Rows shorter than the target column get their new cell at the end, so each row grows by
        // one and the caret's row cannot be empty afterwards.
        for (auto& cells : m.rows)
            cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(std::min(c, cells.size())),
                         Nodes{});
        return at(row, std::min(c, m.rows[row].size() - 1));
    }
    if (id == "matrix.deleteRow" && m.rows.size() > 1) {
        m.rows.erase(m.rows.begin() + static_cast<std::ptrdiff_t>(row));
        std::size_t r = std::min(m.rows.size() - 1, row);
        // Rows may hold fewer cells than the caret's column: the caret takes
        // the row's last cell rather than one of the next row.
        return at(r, std::min(col, m.rows[r].empty() ? 0 : m.rows[r].size() - 1));
    }
    if (id == "matrix.deleteCol" && widest(m) > 1) {
        std::size_t c_count = widest(m);
        for (auto& cells : m.rows)
            if (col < cells.size())
                cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(col));
        // The old width less 2 is the last column left: deleting column 2 of 3 gives min(1, 2) =
        // 1. The guard above keeps the width at 2 or more, so the subtraction cannot wrap.
        std::size_t c = std::min(c_count - 2, col);
        if (!m.rows[row].empty())
            c = std::min(c, m.rows[row].size() - 1);
        return at(row, c);
    }
    // Reached when a limit or the last row or column blocks the action, or the id has no case
    // here. The matrix is unchanged and the caret goes to the start of its cell.
    return Outcome{Fit::Slot, s < cell_index(m, m.rows.size(), 0) ? s : 0};
}

// The structure's type picks the handler and the id must suit it; a mismatch ends in a refusal.
// The refusing paths return before they alter the node, so a failed action leaves the tree as it
// was.
Outcome change(MNode& S, std::string_view id, std::size_t s) {
    auto prefixed = [&](std::string_view p) { return id.starts_with(p); };
    if (auto* f = S.as<MNode::Frac>(); f && prefixed("frac."))
        return change_frac(*f, id);
    if (auto* sc = S.as<MNode::Script>())
        return change_script(*sc, id);
    if (auto* r = S.as<MNode::Rad>(); r && id == "rad.toggleDegree") {
        r->deg_hide = !r->deg_hide;
        if (r->deg_hide)
            r->deg.clear();
        return {Fit::Slot, r->deg_hide ? 1u : 0u};
    }
    if (auto* n = S.as<MNode::Nary>())
        return change_nary(*n, id);
    if (auto* d = S.as<MNode::Delim>())
        return change_delim(*d, id, s);
    if (auto* b = S.as<MNode::Bar>(); b && id == "bar.flip") {
        b->top = !b->top;
        return {Fit::Stay};
    }
    // The position flag and the character change together, or a brace moved below would keep the
    // shape meant for the top.
    if (auto* g = S.as<MNode::GroupChr>(); g && id == "group.flip") {
        g->top = !g->top;
        g->chr = flipped_group(g->chr);
        return {Fit::Stay};
    }
    if (auto* a = S.as<MNode::EqArr>(); a && prefixed("eqarr."))
        return change_eqarr(*a, id, s);
    if (auto* m = S.as<MNode::Matrix>(); m && prefixed("matrix."))
        return change_matrix(*m, id, s);
    return {};
}

constexpr std::u32string_view BUILD_CHARS =
    U"(/[^_{|\u00A6\u00AF\u2016\u2044\u2061\u2215\u221A\u221B\u221C\u220F\u2210\u2211"
    U"\u22C0\u22C1\u22C2\u22C3\u2308\u230A\u23DE\u23DF\u251C\u252C\u2534\u2581\u2588\u2592"
    U"\u25A0\u25A1\u25AD\u27E1\u27E8\u2A00\u2A01\u2A02\u2A04\u2A06\u2A0C\u3016";

// A cheap test that spares the linear parser texts with nothing to build. It may say yes too
// often, because build_up later compares the result with the input.
bool builds(std::string_view t) {
    for (char32_t c : math::chars::decode(t, t.size())) {
        if (BUILD_CHARS.find(c) != std::u32string_view::npos)
            return true;
        if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x20D0 && c <= 0x20FF))
            return true;
        if (c >= 0x222B && c <= 0x2233)
            return true;
    }
    // Names are found anywhere in the text, so "cosmos" passes because of "cos".
    for (std::string_view f : math_symbols::functions())
        if (t.find(f) != std::string_view::npos)
            return true;
    return false;
}

bool is_unfinished(const Nodes& l, std::size_t depth) {
    // Beyond this depth the nodes count as finished, which bounds the recursion.
    if (depth > 64)
        return false;
    for (const auto& n : l) {
        if (auto* r = n.as<MNode::Run>()) {
            // A backslash still in the text is taken as a name not yet completed.
            if (r->run.text.find('\\') != std::string::npos)
                return true;
            continue;
        }
        // An opening bracket without its closing one: the user may still be typing inside it.
        if (auto* d = n.as<MNode::Delim>(); d && d->beg && !d->end)
            return true;
        bool found = false;
        for (std::size_t s = 0, k = n.slot_count(); s < k && !found; ++s)
            found = is_unfinished(*n.child(s), depth + 1);
        if (found)
            return true;
    }
    return false;
}

// Whether the text ends in an operator still waiting for its operand («a/»,
// «√»). Such a text is left as typed, although only unbalanced or unfinished
// input would have to be: built now, the operand would stay empty and the caret
// outside it, so that the space after «\sqrt» would make an empty radical and
// the «(x+1)» typed next would follow it instead of going under it.
bool awaits_operand(std::string_view t) {
    if (t.empty())
        return false;
    // Steps back over continuation bytes to the lead byte of the last character. For "a√", four
    // bytes long, i goes from 3 to 1. The empty text is turned away first because size() - 1 would
    // wrap.
    std::size_t i = t.size() - 1;
    while (i > 0 && core_base::text::utf8_continuation(t[i]))
        --i;
    char32_t last = math::chars::decode(t.substr(i), 1)[0];
    constexpr std::u32string_view OPEN =
        U"/^_\u00A6\u2044\u2215\u221A\u221B\u221C\u2581\u00AF\u25A1\u25AD\u27E1\u252C\u2534"
        U"\u2592\u23B4\u23B5\u23DC\u23DD\u23DE\u23DF\u220F\u2210\u2211\u22C0\u22C1\u22C2"
        U"\u22C3\u2A00\u2A01\u2A02\u2A04\u2A06\u2A0C";
    return OPEN.find(last) != std::u32string_view::npos || (last >= 0x222B && last <= 0x2233);
}

// A run that ends the stretch build-up reads: formatting of its own.
bool formatted(const MNode& n) {
    // Arrays and matrices stop the stretch as well, so they are not written out and parsed again.
    // Other structures may be part of it.
    if (n.is<MNode::EqArr>() || n.is<MNode::Matrix>())
        return true;
    auto* r = n.as<MNode::Run>();
    return r && (r->run.nor || r->run.lit || r->run.scr != math::MathScr::Roman || r->run.color ||
                 r->run.size || r->run.font);
}

} // namespace

std::vector<StructureAction> structure_actions(const Nodes& nodes, const MathPos& pos) {
    MathPos p = clamp(nodes, pos);
    std::vector<StructureAction> out;
    // Counts down from the deepest step, so the innermost structure's actions come first. An empty
    // path gives no actions.
    for (std::size_t level = p.path.size(); level-- > 0;) {
        std::vector<MathStep> before(p.path.begin(),
                                     p.path.begin() + static_cast<std::ptrdiff_t>(level));
        const Nodes* l = list_at(nodes, before);
        if (!l || p.path[level].node >= l->size())
            continue;
        actions_of((*l)[p.path[level].node], level, out);
    }
    return out;
}

// The level is an index into the clamped path, as handed out by structure_actions for the same
// position. Returns nothing when the level, the node or the id does not fit.
std::optional<MathPos> apply_structure(Nodes& nodes, const MathPos& pos, std::size_t level,
                                       std::string_view id) {
    MathPos p = clamp(nodes, pos);
    if (level >= p.path.size())
        return std::nullopt;
    auto [j, s] = p.path[level];
    std::vector<MathStep> before(p.path.begin(),
                                 p.path.begin() + static_cast<std::ptrdiff_t>(level));
    Nodes* P = list_at_mut(nodes, before);
    if (!P || j >= P->size())
        return std::nullopt;
    MNode& S = (*P)[j];
    if (S.is_run())
        return std::nullopt;
    if (id == "remove") {
        // Counted before the structure is dissolved. The caret lands where it stood: after a run
        // "ab" the offset is 2, in front of the freed contents.
        std::size_t b = detail::units_before(*P, j);
        detail::dissolve_at(*P, j);
        return detail::normalize_at(nodes, MathPos{before, b});
    }
    Outcome o = change(S, id, s);
    if (o.fit == Fit::No)
        return std::nullopt;
    MathPos out = p;
    // The steps below the structure may no longer exist after the change, so the path is cut here
    // and ends in the chosen slot.
    if (o.fit == Fit::Slot) {
        out.path = before;
        out.path.push_back({j, o.slot});
        out.off = 0;
    }
    return detail::normalize_at(nodes, clamp(nodes, out));
}

std::optional<MathPos> build_up(Nodes& nodes, const MathPos& pos, bool latex) {
    MathPos p = clamp(nodes, pos);
    Nodes* L = list_at_mut(nodes, p.path);
    if (!L)
        return std::nullopt;
    // split_at may have cut a run at the caret, so giving up must also normalise the tree before
    // returning nothing.
    auto none = [&]() -> std::optional<MathPos> {
        normalize(nodes, 0);
        return std::nullopt;
    };
    std::size_t e = split_at(*L, p.off);
    std::size_t a = e;
    while (a > 0 && !formatted((*L)[a - 1]))
        --a;
    if (a == e)
        return none();
    // A copy, so the list keeps its nodes until the result has passed the tests below.
    Nodes segment(L->begin() + static_cast<std::ptrdiff_t>(a),
                  L->begin() + static_cast<std::ptrdiff_t>(e));
    std::string text;
    math::write_linear(segment, text, 0);
    Nodes built;
    if (latex) {
        built = math_latex::parse_latex(text);
    } else {
        if (!builds(text))
            return none();
        built = math_linear::parse(text);
    }
    if (built.size() == 1)
        if (auto* arr = built[0].as<MNode::EqArr>();
            arr && arr->rows.size() == 1 && math::has_number_mark(arr->rows[0])) {
            // The row goes through a local first: it lives inside `built`, and assigning it
            // directly would destroy the source during the assignment.
            Nodes row = std::move(arr->rows[0]);
            built = std::move(row);
        }
    // Both sides are merged before the comparison, so that a different division into runs does not
    // count as a change. The segment is moved from here and must not be used afterwards.
    built = math::merge_runs(std::move(built));
    if (built == math::merge_runs(std::move(segment)))
        return none();
    // Compares the number of braces and not their nesting: "\frac{a" has one against none and
    // stays as typed. The linear format has its own tests instead.
    if (latex) {
        if (std::count(text.begin(), text.end(), '{') != std::count(text.begin(), text.end(), '}'))
            return none();
    } else if (is_unfinished(built, 0) || awaits_operand(text)) {
        return none();
    }
    std::size_t start = detail::units_before(*L, a);
    // Must be measured before the nodes are moved out of `built`.
    std::size_t added = units(built);
    L->erase(L->begin() + static_cast<std::ptrdiff_t>(a),
             L->begin() + static_cast<std::ptrdiff_t>(e));
    L->insert(L->begin() + static_cast<std::ptrdiff_t>(a), std::make_move_iterator(built.begin()),
              std::make_move_iterator(built.end()));
    // The caret goes behind the result. If "a/b" after two units becomes one fraction, start is 2,
    // added is 1 and the caret lands at 3, not 5.
    return detail::normalize_at(nodes, MathPos{p.path, start + added});
}

// Wraps the whole list as the single row of an equation array when a run of the list itself holds
// '#'. Runs inside structures are not searched, and without a hit the list is untouched.
bool number_equation(Nodes& nodes) {
    for (const auto& n : nodes) {
        auto* r = n.as<MNode::Run>();
        if (r && !r->run.nor && !r->run.lit && r->run.text.find('#') != std::string::npos) {
            MNode::EqArr arr;
            arr.rows.push_back(std::move(nodes));
            // Brings the moved-from list to a known empty state before it is filled again. The
            // loop's references are dead from here on, hence the return straight after.
            nodes.clear();
            nodes.push_back(std::move(arr));
            return true;
        }
    }
    return false;
}

} // namespace scribola_doc::math_edit
