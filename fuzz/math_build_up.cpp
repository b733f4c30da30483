// Random edit scripts on an equation: typing (with autocorrect and build-up at
// every word end), Backspace, Delete, caret moves, ready-made structures and
// structure actions. Nothing may crash and the caret always stays valid.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "byte_reader.hpp"
#include "scribola_doc/math_edit.hpp"
#include "scribola_doc/math_latex.hpp"
#include "scribola_doc/math_linear.hpp"

namespace {

using namespace scribola_doc::math_edit;
using scribola_doc::math::Nodes;

// Plays an edit script on one equation: each step takes an operation byte and an argument byte,
// and the argument picks from the tables here or sets a direction. The equation and the caret
// carry over from step to step, so later edits act on whatever tree the earlier ones left. After
// every step the caret must be one that clamp leaves unchanged, and the final tree is written out
// as LaTeX. Some keys are whole words, typed in a single call.
constexpr std::array<std::string_view, 40> KEYS = {
    "a",      "b",      "x",      "2",      " ",      "/",      "^",      "_",
    "(",      ")",      "[",      "]",      "{",      "}",      "|",      "&",
    "@",      "#",      "=",      "+",      "\\",     "alpha",  "sqrt",   "frac",
    "sin",    "lim",    "\u221A", "\u2211", "\u2592", "\u25A0", "\u2588", "\u251C",
    "\u2524", "\u2502", "\u0302", "\u23DE", "\u2534", "\u252C", "\u00A6", "\u2192"};

// Linear-form text, parsed anew for each insertion, so a structure can land inside any other that
// the caret has reached.
constexpr std::array<std::string_view, 12> STRUCTURES = {"a/b",
                                                         "x^2",
                                                         "\u221A(x)",
                                                         "\u2211_(k=1)^n\u2592k",
                                                         "\u25A0(a&b@c&d)",
                                                         "\u2588(a@b)",
                                                         "(a\u2502b)",
                                                         "lim_(n\u2192\u221E) a",
                                                         "\u23DE(a+b)",
                                                         "x\u0302",
                                                         "_a^b\u2592c",
                                                         "\u27E1x"};

// Names are picked without regard to the structure at the caret, so apply_structure also meets
// actions that do not fit; it then may return nothing and the caret stays.
constexpr std::array<std::string_view, 24> ACTIONS = {"remove",
                                                      "frac.skewed",
                                                      "frac.bar",
                                                      "script.addSub",
                                                      "script.addSup",
                                                      "script.removeSub",
                                                      "script.removeSup",
                                                      "rad.toggleDegree",
                                                      "nary.limitsSide",
                                                      "nary.limitsUnder",
                                                      "nary.toggleLower",
                                                      "nary.toggleUpper",
                                                      "delim.addSeparator",
                                                      "delim.deleteArgument",
                                                      "bar.flip",
                                                      "group.flip",
                                                      "eqarr.rowAbove",
                                                      "eqarr.rowBelow",
                                                      "eqarr.deleteRow",
                                                      "matrix.rowAbove",
                                                      "matrix.colAfter",
                                                      "matrix.deleteRow",
                                                      "matrix.deleteCol",
                                                      "nary.toggleGrow"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in{data, size};
    Nodes eq;
    MathPos p;
    // Read once, so typing and build_up use the same mode for the whole script.
    const bool latex = in.byte() & 1;
    // The cap of 400 steps bounds the run, as structures inserted into one another can make the
    // tree large.
    for (int steps = 0; in.n && steps < 400; ++steps) {
        const std::uint8_t op = in.byte();
        // Read even for operations that ignore it, so that every step makes the same two reads.
        const std::uint8_t arg = in.byte();
        // Typing holds three of the twelve cases, so about a quarter of the operation bytes type a
        // key. The top bit is a separate switch for type_text: 0x84 (132) gives case 0 with it on,
        // and an argument of 45 then types KEYS[5], a slash.
        switch (op % 12) {
        case 0:
        case 1:
        case 2:
            p = type_text(eq, p, KEYS[arg % KEYS.size()], (op & 0x80) != 0, latex);
            break;
        case 3:
            p = delete_back(eq, p);
            break;
        case 4:
            p = delete_forward(eq, p);
            break;
        case 5:
            // A move that finds nowhere to go returns no position, and the caret stays put.
            p = move_left(eq, p).value_or(p);
            break;
        case 6:
            p = move_right(eq, p).value_or(p);
            break;
        case 7:
            p = move_vertical(eq, p, arg & 1).value_or(p);
            break;
        case 8:
            p = insert_nodes(eq, p,
                             scribola_doc::math_linear::parse(STRUCTURES[arg % STRUCTURES.size()]));
            break;
        case 9: {
            auto acts = structure_actions(eq, p);
            // With no actions on offer the raw argument serves as the level, which tries levels
            // that may not exist. Otherwise it picks an offered one: for three actions, 26 takes
            // the level of acts[2] and, from the table of 24, the name "frac.bar".
            std::size_t level = acts.empty() ? arg : acts[arg % acts.size()].level;
            if (auto q = apply_structure(eq, p, level, ACTIONS[arg % ACTIONS.size()]))
                p = *q;
            break;
        }
        case 10:
            // The caret is replaced only when build_up returns a new one.
            if (auto q = build_up(eq, p, latex))
                p = *q;
            break;
        default:
            p = next_placeholder(eq, p, arg & 1).value_or(p);
            // As Enter does: a wrapped equation puts the caret at its end.
            if ((arg & 2) && number_equation(eq))
                p = MathPos{{}, units(eq)};
            break;
        }
        // A caret that clamp would move points outside the tree, so comparing the two catches an
        // edit that returned a stale position, at the very step that made it.
        if (!(clamp(eq, p) == p))
            std::abort();
    }
    (void)scribola_doc::math_latex::to_latex(eq);
    return 0;
}
