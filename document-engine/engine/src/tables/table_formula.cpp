// Table formulas: the tokens, the grammar, the evaluation against the table
// that holds the formula, the number pictures, and the command that puts a
// formula field into a cell.
#include "tables/table_formula.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "scribola_doc/locale_number.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/table_cmds.hpp"
#include "scribola_layout/field_switches.hpp"
#include "shared/command_helpers.hpp"
#include "tables/ops.hpp"

namespace scribola_engine::cmd::table_formula {

namespace {

using scribola_doc::Table;
namespace txt = core_base::text;

// Both error helpers build the same kind of error and differ only in this prefix. The prefix also
// marks a range used where one number is needed, although that only shows up during evaluation.
CmdError syntax_error(std::string_view message) {
    return CmdError::failed("syntax error: " + std::string(message));
}
CmdError failed(std::string message) {
    return CmdError::failed(std::move(message));
}

using ExprPtr = std::unique_ptr<FormulaExpr>;
using ExprResult = core_base::Result<ExprPtr, CmdError>;

ExprPtr node(FormulaExpr::Kind k) {
    auto e = std::make_unique<FormulaExpr>();
    e->kind = k;
    return e;
}

// The bounds test comes first, so asking at the end of the formula gives false and callers need no
// check of their own. Looking at `text[0]` is enough because tokenize stores one character in each
// Sym token.
bool is_sym(const FormulaParser& p, char c) {
    return p.pos < p.toks.size() && p.toks[p.pos].kind == FormulaToken::Kind::Sym && p.toks[p.pos].text[0] == c;
}

// Counts one level of nesting for as long as it lives.
struct Nest {
    FormulaParser& p;
    // Runs on every way out of the scope, including the early returns of the SEVO_ macros, so a
    // level is given back once its part has been parsed. The test keeps the count from dropping
    // below zero.
    ~Nest() {
        if (p.depth > 0)
            --p.depth;
    }
};
// Counts the level that a Nest made right after the call gives back, so the two belong together in
// that order. The count goes up before the test: MAX_NESTING levels pass and the next one fails.
// Parentheses, calls, signs and `^` each go through here because each makes the parser call
// itself, and the limit bounds that recursion.
core_base::Result<void, CmdError> enter_nesting(FormulaParser& p) {
    if (++p.depth > MAX_NESTING)
        return core_base::err(syntax_error("the formula is nested too deeply"));
    return {};
}

ExprResult parse_sum(FormulaParser& p);
ExprResult parse_power(FormulaParser& p);

// Reads one operand: a number, a bracketed formula, a call, a direction word, TRUE or FALSE, a
// cell or a range. On success `p.pos` stands just past it, which the callers rely on to see the
// operator that follows.
ExprResult parse_primary(FormulaParser& p) {
    if (p.pos >= p.toks.size())
        return core_base::err(syntax_error("the formula ends too soon"));
    const FormulaToken& t = p.toks[p.pos];
    switch (t.kind) {
    case FormulaToken::Kind::Num: {
        ++p.pos;
        auto e = node(FormulaExpr::Kind::Num);
        e->num = t.num;
        return e;
    }
    case FormulaToken::Kind::Cmp: return core_base::err(syntax_error("`" + t.text + "` is in the wrong place"));
    case FormulaToken::Kind::Sym: {
        if (t.text != "(")
            return core_base::err(syntax_error("`" + t.text + "` is in the wrong place"));
        ++p.pos;
        SEVO_CHECK(enter_nesting(p));
        Nest nest{p};
        // Starts again at the lowest precedence, so brackets may hold a comparison: `(A1>2)*5`
        // gives 5 or 0. No node is made for the brackets, since the shape of the tree already
        // holds the grouping.
        SEVO_TRY(auto inner, parse_formula(p));
        if (!is_sym(p, ')'))
            return core_base::err(syntax_error("a `(` is missing its `)`"));
        ++p.pos;
        return inner;
    }
    case FormulaToken::Kind::Word: break;
    }
    const std::string word = t.text;
    ++p.pos;
    // The bracket is looked for before the word is matched with anything else, so a name shaped
    // like a cell reference, such as `LOG10(`, is read as a call. The name isn't checked here; an
    // unknown one fails in call_function, and only if that call is evaluated.
    if (is_sym(p, '(')) {
        ++p.pos;
        SEVO_CHECK(enter_nesting(p));
        Nest nest{p};
        auto call = node(FormulaExpr::Kind::Call);
        call->text = word;
        // An empty argument list is accepted here for any name. call_function decides which
        // functions can do without arguments.
        if (is_sym(p, ')')) {
            ++p.pos;
            return call;
        }
        for (;;) {
            // An argument is a whole formula, comparison included, as in `IF(A1>3,1,0)`. After a
            // comma another argument must follow, so `SUM(1,)` fails inside this call.
            SEVO_TRY(auto arg, parse_formula(p));
            call->args.push_back(std::move(arg));
            if (is_sym(p, ',')) {
                ++p.pos;
                continue;
            }
            if (is_sym(p, ')')) {
                ++p.pos;
                return call;
            }
            // The message names the function alone, as the parser's other
            // messages name their token.
            return core_base::err(syntax_error("`" + word + "` needs `,` or `)` between its arguments"));
        }
    }
    static constexpr std::pair<std::string_view, RangeDirection> dirs[] = {{"ABOVE", RangeDirection::Above},
                                                                           {"LEFT", RangeDirection::Left},
                                                                           {"RIGHT", RangeDirection::Right},
                                                                           {"BELOW", RangeDirection::Below}};
    for (auto [name, d] : dirs)
        if (word == name) {
            auto e = node(FormulaExpr::Kind::Dir);
            e->dir = d;
            return e;
        }
    // Without brackets these become the same node as `TRUE()` and `FALSE()`, so call_function
    // gives the value for both spellings.
    if (word == "TRUE" || word == "FALSE") {
        auto e = node(FormulaExpr::Kind::Call);
        e->text = word;
        return e;
    }
    auto ref = cell_ref(word);
    if (!ref)
        return core_base::err(syntax_error("`" + word + "` isn't a cell reference or a function"));
    if (is_sym(p, ':')) {
        ++p.pos;
        if (p.pos >= p.toks.size() || p.toks[p.pos].kind != FormulaToken::Kind::Word)
            return core_base::err(syntax_error("a range ends with a cell reference, such as B4"));
        const std::string& second = p.toks[p.pos].text;
        auto other = cell_ref(second);
        if (!other)
            return core_base::err(syntax_error("`" + second + "` isn't a cell reference"));
        ++p.pos;
        auto e = node(FormulaExpr::Kind::Range);
        // The corners may come in any order: `B4:A1` and `A1:B4` both give rows 0 to 3 and columns
        // 0 to 1. The last row and column are inclusive, and range() relies on first not being
        // greater than last.
        e->row = std::min(ref->first, other->first);
        e->row_last = std::max(ref->first, other->first);
        e->col = std::min(ref->second, other->second);
        e->col_last = std::max(ref->second, other->second);
        return e;
    }
    auto e = node(FormulaExpr::Kind::CellRef);
    // The reference is kept as text for the message eval gives when the cell holds no number; the
    // lookup itself uses the row and column.
    e->text = word;
    e->row = ref->first;
    e->col = ref->second;
    return e;
}

// Signs may be repeated, and each one counts as a nesting level: `--5` is two Neg nodes around 5.
// A plus leaves no node, so `+A1:A3` is still a list that SUM can take, while a minus needs a
// single number and refuses a range.
ExprResult parse_unary(FormulaParser& p) {
    if (is_sym(p, '+') || is_sym(p, '-')) {
        const bool neg = is_sym(p, '-');
        ++p.pos;
        SEVO_CHECK(enter_nesting(p));
        Nest nest{p};
        SEVO_TRY(auto operand, parse_unary(p));
        if (!neg)
            return operand;
        auto e = node(FormulaExpr::Kind::Neg);
        e->args.push_back(std::move(operand));
        return e;
    }
    return parse_primary(p);
}

// The right side calls parse_power again, so powers group from the right: `2^3^2` is 2^9 = 512.
// The left side is a signed operand, which binds a leading minus tighter than the power: `-2^2` is
// (-2)^2 = 4. The right side may carry a sign too, as in `2^-1`.
ExprResult parse_power(FormulaParser& p) {
    SEVO_TRY(auto left, parse_unary(p));
    if (!is_sym(p, '^'))
        return left;
    ++p.pos;
    SEVO_CHECK(enter_nesting(p));
    Nest nest{p};
    SEVO_TRY(auto right, parse_power(p));
    auto e = node(FormulaExpr::Kind::Bin);
    e->op = '^';
    e->args.push_back(std::move(left));
    e->args.push_back(std::move(right));
    return e;
}

// A left-associative run of operands joined by either of two operators.
ExprResult parse_binary(FormulaParser& p, ExprResult (*operand)(FormulaParser&), char a, char b) {
    SEVO_TRY(auto left, operand(p));
    // Each turn makes the tree so far the left child of the new node, which gives `10-4-3` the
    // value 3 and not 9. A long run deepens the tree without counting as nesting, so its depth is
    // bounded by the length limit in evaluate_with.
    while (is_sym(p, a) || is_sym(p, b)) {
        const char op = p.toks[p.pos++].text[0];
        SEVO_TRY(auto right, operand(p));
        auto e = node(FormulaExpr::Kind::Bin);
        e->op = op;
        e->args.push_back(std::move(left));
        e->args.push_back(std::move(right));
        left = std::move(e);
    }
    return left;
}

// Precedence comes from which function reads the operands: sums are made of products and products
// of powers, so `2+3*4` is 14.
ExprResult parse_product(FormulaParser& p) {
    return parse_binary(p, parse_power, '*', '/');
}

ExprResult parse_sum(FormulaParser& p) {
    return parse_binary(p, parse_product, '+', '-');
}

// ---- evaluation ----

struct FormulaValue {
    // When `list` is set, the value is `items` and `num` means nothing; otherwise it is the other
    // way round. Lists come from ranges and direction words, and only numbers_of takes them in;
    // expect_number and evaluate_with refuse them.
    bool list = false;
    double num = 0;
    std::vector<double> items;
};
using ValueResult = core_base::Result<FormulaValue, CmdError>;

// What one evaluation needs. The table is held by reference and must outlive it. `row`, `cell` and
// `column` place the formula itself: LEFT and RIGHT walk by cell index, ABOVE and BELOW by grid
// column, because merged cells can give the same column different indexes in different rows.
// `lookups` runs over the whole formula and is not reset between functions.
struct FormulaContext {
    const Table& table;
    const scribola_doc::Document* doc;
    std::optional<std::string_view> lang;
    std::size_t row, cell;
    std::uint32_t column;
    std::uint64_t lookups = 0;
};

std::uint32_t span_of(const scribola_doc::Cell& c) {
    return scribola_doc::table::effective_span(c.props);
}

// The grid column where a cell starts: the columns skipped before the row plus the spans of the
// cells to its left. With one column skipped and spans 2 and 1, cell 1 starts at column 3. A
// missing row gives 0, and an index past the last cell gives the column after the row's end.
std::uint32_t grid_column(const Table& t, std::size_t row, std::size_t cell) {
    if (row >= t.rows.size())
        return 0;
    const auto& r = t.rows[row];
    std::uint32_t g = std::min<std::uint32_t>(r.props.grid_before, 63);
    for (std::size_t i = 0; i < cell && i < r.cells.size(); ++i)
        g += span_of(r.cells[i]);
    return g;
}

// The opposite of grid_column: which cell lies over a grid column. With one column skipped and
// spans 2 and 1, column 0 has no cell, columns 1 and 2 give cell 0, column 3 gives cell 1, and
// column 4 has none again.
std::optional<std::size_t> cell_covering(const Table& t, std::size_t row, std::uint32_t col) {
    if (row >= t.rows.size())
        return std::nullopt;
    const auto& r = t.rows[row];
    std::uint32_t g = std::min<std::uint32_t>(r.props.grid_before, 63);
    // Columns skipped before the row have no cell. Without this test the loop would hand them to
    // the first cell.
    if (col < g)
        return std::nullopt;
    for (std::size_t i = 0; i < r.cells.size(); ++i) {
        g += span_of(r.cells[i]);
        if (col < g)
            return i;
    }
    return std::nullopt;
}

// The language a cell's text is read in: its first non-blank paragraph's.
std::optional<std::string> cell_lang(const scribola_doc::Document* doc, const scribola_doc::Blocks& blocks) {
    if (!doc)
        return std::nullopt;
    for (const auto& b : blocks)
        if (const auto* para = b->para()) {
            if (txt::trim_white_space(para->plain_text()).empty())
                continue;
            std::string l = para_lang(*doc, *para);
            // The first paragraph with text decides alone. If it has no language, later paragraphs
            // aren't asked and the caller falls back to its own default.
            if (l.empty())
                return std::nullopt;
            return l;
        }
    return std::nullopt;
}

// A cell's own number, read from its text in its first non-blank paragraph's
// language; cell_value_at finds the cell by row and grid column and counts
// the lookup.
std::optional<double> cell_number(const FormulaContext& c, const scribola_doc::Cell& cell) {
    const auto lang = cell_lang(c.doc, cell.blocks);
    return parse_number(cell_text(cell.blocks), lang ? std::optional<std::string_view>(*lang) : c.lang);
}

// Adds to the running total and stops the formula once it passes MAX_LOOKUPS, which bounds the
// work of formulas that name large ranges again and again. The sum sticks at the largest value
// instead of wrapping round, since a wrapped total would look small and pass the test.
core_base::Result<void, CmdError> count_lookups(FormulaContext& c, std::uint64_t n) {
    c.lookups = n > std::numeric_limits<std::uint64_t>::max() - c.lookups ? std::numeric_limits<std::uint64_t>::max()
                                                                         : c.lookups + n;
    if (c.lookups > MAX_LOOKUPS)
        return core_base::err(failed("Formula too complex"));
    return {};
}

// An empty optional is not an error: it means there is no cell at that place, or a cell whose text
// is no number. Ranges and directions pass over it, while a lone cell reference turns it into a
// failure.
core_base::Result<std::optional<double>, CmdError> cell_value_at(FormulaContext& c, std::size_t row, std::uint32_t col) {
    SEVO_CHECK(count_lookups(c, 1));
    auto i = cell_covering(c.table, row, col);
    if (!i)
        return std::optional<double>{};
    return cell_number(c, c.table.rows[row].cells[*i]);
}

// Stops infinity and NaN from going further. Operators may overflow, since whoever takes their
// result as a number checks it here.
core_base::Result<double, CmdError> finite(double v) {
    if (!std::isfinite(v))
        return core_base::err(failed("the result is not a number"));
    return v;
}

core_base::Result<double, CmdError> expect_number(const FormulaValue& v) {
    if (v.list)
        return core_base::err(syntax_error("a range can only be used inside a function"));
    return finite(v.num);
}

FormulaValue number(double v) {
    return FormulaValue{false, v, {}};
}

ValueResult eval(const FormulaExpr& e, FormulaContext& c);

// Flattens the arguments into one list: `SUM(A1:A2,5)` with 1 and 2 in the cells gives 1, 2, 5.
// List items come from parse_number, which returns finite values, so only single values are
// checked. An argument that fails makes the whole call fail.
core_base::Result<std::vector<double>, CmdError> numbers_of(const std::vector<ExprPtr>& args, FormulaContext& c) {
    std::vector<double> out;
    for (const auto& a : args) {
        SEVO_TRY(auto v, eval(*a, c));
        if (v.list) {
            out.insert(out.end(), v.items.begin(), v.items.end());
        } else {
            SEVO_TRY(double n, finite(v.num));
            out.push_back(n);
        }
    }
    return out;
}

core_base::Result<double, CmdError> arg_number(const FormulaExpr& e, FormulaContext& c) {
    SEVO_TRY(auto v, eval(e, c));
    return expect_number(v);
}

core_base::Result<double, CmdError> one_argument(std::string_view name, const std::vector<ExprPtr>& args,
                                                 FormulaContext& c) {
    if (args.size() != 1)
        return core_base::err(failed(std::string(name) + " takes one argument"));
    return arg_number(*args[0], c);
}

ValueResult call_function(const std::string& name, const std::vector<ExprPtr>& args, FormulaContext& c) {
    static constexpr std::string_view needing[] = {"SUM", "AVERAGE", "PRODUCT", "COUNT", "MAX",   "MIN",
                                                   "AND", "OR",      "NOT",     "IF",    "ABS",   "INT",
                                                   "SIGN", "MOD",    "ROUND",   "DEFINED"};
    // Only known names are caught here. `TRUE()` and `FALSE()` go on to their own branch, and an
    // unknown name reaches the error at the end.
    if (args.empty())
        for (auto n : needing)
            if (name == n)
                return core_base::err(syntax_error(name + "() needs an argument"));
    if (name == "SUM" || name == "AVERAGE" || name == "PRODUCT" || name == "COUNT" || name == "MAX" ||
        name == "MIN" || name == "AND" || name == "OR") {
        SEVO_TRY(auto nums, numbers_of(args, c));
        if (name == "SUM" || name == "AVERAGE") {
            double sum = 0;
            for (double n : nums)
                sum += n;
            // A range without numbers is no error for these functions: SUM, AVERAGE and COUNT give
            // 0, PRODUCT gives 1, and MAX and MIN give 0. AND and OR below do fail then, as there
            // is nothing to test.
            if (name == "AVERAGE")
                return number(nums.empty() ? 0 : sum / double(nums.size()));
            return number(sum);
        }
        if (name == "PRODUCT") {
            double prod = 1;
            for (double n : nums)
                prod *= n;
            return number(prod);
        }
        if (name == "COUNT")
            return number(double(nums.size()));
        if (name == "MAX" || name == "MIN") {
            if (nums.empty())
                return number(0);
            double best = nums[0];
            for (double n : nums)
                best = name == "MAX" ? std::max(best, n) : std::min(best, n);
            return number(best);
        }
        if (nums.empty())
            return core_base::err(failed(name + " has no numbers to test"));
        bool all = true, any = false;
        for (double n : nums) {
            all = all && n != 0;
            any = any || n != 0;
        }
        return number(name == "AND" ? (all ? 1 : 0) : (any ? 1 : 0));
    }
    if (name == "NOT" || name == "ABS" || name == "INT" || name == "SIGN") {
        SEVO_TRY(double v, one_argument(name, args, c));
        if (name == "NOT")
            return number(v == 0 ? 1 : 0);
        if (name == "ABS")
            return number(std::fabs(v));
        // INT rounds down and doesn't cut off the fraction: `INT(-2.5)` is -3.
        if (name == "INT")
            return number(std::floor(v));
        return number(v == 0 ? 0 : v > 0 ? 1 : -1);
    }
    if (name == "MOD" || name == "ROUND") {
        if (args.size() != 2)
            return core_base::err(failed(name + " takes two arguments"));
        SEVO_TRY(double a, arg_number(*args[0], c));
        SEVO_TRY(double b, arg_number(*args[1], c));
        if (name == "MOD") {
            if (b == 0)
                return core_base::err(failed("division by zero"));
            // The result takes the sign of the divisor: `MOD(-7,3)` is -7 - 3 * floor(-7/3) = -7 +
            // 9 = 2, where C's fmod would give -1.
            return number(a - b * std::floor(a / b));
        }
        // The number of places is cut to a whole number between -15 and 15. A negative one rounds
        // left of the decimal point: `ROUND(1234.5,-2)` scales to 12.345, rounds to 12 and gives
        // 1200. Halves round away from zero. If scaling up overflows, the number is far too large
        // to have decimals and comes back as it was.
        const double n = std::trunc(std::clamp(b, -15.0, 15.0));
        const double p = std::pow(10.0, n);
        if (!std::isfinite(a * p))
            return number(a);
        SEVO_TRY(double r, finite(std::round(a * p) / p));
        return number(r);
    }
    if (name == "IF") {
        if (args.size() != 3)
            return core_base::err(failed("IF takes three arguments: a condition, the value when it is true, and the "
                                         "value when it is false"));
        SEVO_TRY(double cond, arg_number(*args[0], c));
        // Only the chosen branch is evaluated, so `IF(B1=0,0,A1/B1)` doesn't divide by zero when
        // B1 is 0. The other branch must still parse. Both the condition and the chosen branch
        // must be single numbers.
        SEVO_TRY(double v, arg_number(*args[cond == 0 ? 2 : 1], c));
        return number(v);
    }
    if (name == "DEFINED") {
        if (args.size() != 1)
            return core_base::err(failed("DEFINED takes one argument"));
        // Any failure of the argument counts as not defined: an empty cell, a division by zero, an
        // unknown function. Syntax is checked earlier, so text that doesn't parse still fails the
        // whole formula. A range counts as defined even when it holds no numbers.
        return number(eval(*args[0], c).ok() ? 1 : 0);
    }
    if (name == "TRUE" || name == "FALSE") {
        if (!args.empty())
            return core_base::err(failed(name + " takes no arguments"));
        return number(name == "TRUE" ? 1 : 0);
    }
    return core_base::err(failed("unknown formula function `" + name + "`"));
}

// Cells without a number before the first number are passed over; the first
// one after a number ends the walk.
struct Collect {
    std::vector<double> items;
    bool done = false;
    // `done` also stops the walks in direction(), so cells beyond the gap aren't visited there.
    void take(std::optional<double> n) {
        if (done)
            return;
        if (n)
            items.push_back(*n);
        else if (!items.empty())
            done = true;
    }
};

// Walks from the formula's cell outwards, nearest cell first. With 5, an empty cell, 10 and 20
// above the formula, ABOVE takes 20 and 10, stops at the empty cell and leaves out the 5, so SUM
// gives 30. Empty cells right next to the formula don't end the walk.
ValueResult direction(RangeDirection d, FormulaContext& c) {
    Collect col;
    if (d == RangeDirection::Above || d == RangeDirection::Below) {
        const std::size_t n = c.table.rows.size();
        if (d == RangeDirection::Above) {
            // `r-- > 0` tests before it counts down, so the unsigned index reaches row 0 without
            // wrapping. Taking the smaller of the two keeps a formula row past the table's end
            // inside the table.
            for (std::size_t r = std::min(c.row, n); r-- > 0 && !col.done;) {
                SEVO_TRY(auto v, cell_value_at(c, r, c.column));
                col.take(v);
            }
        } else {
            for (std::size_t r = c.row + 1; r < n && !col.done; ++r) {
                SEVO_TRY(auto v, cell_value_at(c, r, c.column));
                col.take(v);
            }
        }
        return FormulaValue{true, 0, std::move(col.items)};
    }
    if (c.row >= c.table.rows.size())
        return FormulaValue{true, 0, {}};
    const auto& cells = c.table.rows[c.row].cells;
    // The whole row is counted and read at once, whichever way the walk goes, so LEFT costs one
    // lookup for each cell of the row even if it stops early.
    SEVO_CHECK(count_lookups(c, cells.size()));
    std::vector<std::optional<double>> nums;
    for (const auto& cell : cells)
        nums.push_back(cell_number(c, cell));
    if (d == RangeDirection::Left) {
        for (std::size_t i = std::min(c.cell, cells.size()); i-- > 0 && !col.done;)
            col.take(nums[i]);
    } else {
        for (std::size_t i = c.cell + 1; i < cells.size() && !col.done; ++i)
            col.take(nums[i]);
    }
    return FormulaValue{true, 0, std::move(col.items)};
}

// Collects the numbers of a rectangle row by row; cells without a number are passed over. No
// exception is made for the cell that holds the formula.
ValueResult range(const FormulaExpr& e, FormulaContext& c) {
    // The widest row, or the grid if that is wider, limits the columns visited. With the row limit
    // below, `A1:BK50` on a table of 3 rows and 4 columns visits 12 places and not 3150.
    std::uint64_t width = c.table.grid.size();
    for (const auto& r : c.table.rows) {
        std::uint64_t w = std::min<std::uint32_t>(r.props.grid_before, 63) + r.props.grid_after;
        for (const auto& cell : r.cells)
            w += span_of(cell);
        width = std::max(width, w);
    }
    FormulaValue out{true, 0, {}};
    const std::size_t rows_end = std::min<std::size_t>(std::size_t(e.row_last) + 1, c.table.rows.size());
    const std::uint64_t cols_end = std::min<std::uint64_t>(std::uint64_t(e.col_last) + 1, width);
    for (std::size_t r = e.row; r < rows_end; ++r) {
        std::optional<std::size_t> last;
        for (std::uint64_t g = e.col; g < cols_end; ++g) {
            const auto covering = cell_covering(c.table, r, std::uint32_t(g));
            // A cell that spans several grid columns is met once for each of them but must count
            // once. With a cell over columns A and B, `SUM(A1:C1)` adds it a single time. `last`
            // starts afresh in each row because it is an index within the row.
            if (covering && last && *covering == *last)
                continue;
            last = covering;
            SEVO_TRY(auto v, cell_value_at(c, r, std::uint32_t(g)));
            if (v)
                out.items.push_back(*v);
        }
    }
    return out;
}

ValueResult eval(const FormulaExpr& e, FormulaContext& c) {
    switch (e.kind) {
    case FormulaExpr::Kind::Num: return number(e.num);
    case FormulaExpr::Kind::CellRef: {
        SEVO_TRY(auto v, cell_value_at(c, e.row, e.col));
        // A cell named on its own must hold a number, unlike one inside a range: with A2 empty,
        // `SUM(A1,A2)` fails while `SUM(A1:A2)` adds A1 alone.
        if (!v)
            return core_base::err(failed(e.text + " doesn't hold a number"));
        return number(*v);
    }
    case FormulaExpr::Kind::Range: return range(e, c);
    case FormulaExpr::Kind::Dir: return direction(e.dir, c);
    case FormulaExpr::Kind::Neg: {
        SEVO_TRY(double v, arg_number(*e.args[0], c));
        return number(-v);
    }
    case FormulaExpr::Kind::Bin: {
        SEVO_TRY(double a, arg_number(*e.args[0], c));
        SEVO_TRY(double b, arg_number(*e.args[1], c));
        switch (e.op) {
        case '+': return number(a + b);
        case '-': return number(a - b);
        case '*': return number(a * b);
        case '/':
            if (b == 0)
                return core_base::err(failed("division by zero"));
            return number(a / b);
        default: {
            // A power can have no real result, as with a negative base and a fractional exponent,
            // or it can overflow; both end as an error here.
            SEVO_TRY(double p, finite(std::pow(a, b)));
            return number(p);
        }
        }
    }
    case FormulaExpr::Kind::Cmp: {
        SEVO_TRY(double a, arg_number(*e.args[0], c));
        SEVO_TRY(double b, arg_number(*e.args[1], c));
        bool holds = false;
        // Both sides are finite at this point, so writing `<=` as "not greater" gives the same
        // answer as testing it directly. The result is 1 or 0, which lets comparisons be added up
        // or passed to AND and OR.
        if (e.text == "=")
            holds = a == b;
        else if (e.text == "<>")
            holds = a != b;
        else if (e.text == "<")
            holds = a < b;
        else if (e.text == ">")
            holds = a > b;
        else if (e.text == "<=")
            holds = !(a > b);
        else
            holds = !(a < b);
        return number(holds ? 1 : 0);
    }
    case FormulaExpr::Kind::Call: return call_function(e.text, e.args, c);
    }
    return number(0);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_alpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Reads the whole of `t` as a number with a point for decimals, whatever the language; anything
// left over makes it fail. from_chars also accepts words such as "inf", so callers filter the
// characters first, as tokenize and parse_number do.
std::optional<double> read_decimal(std::string_view t) {
    if (t.empty())
        return std::nullopt;
    std::string_view body = t;
    // One sign at most: the reader takes a '-' itself, so a '+' it is left
    // with is the whole of the sign.
    if (body.front() == '+') {
        body.remove_prefix(1);
        if (!body.empty() && (body.front() == '-' || body.front() == '+'))
            return std::nullopt;
    }
    double v = 0;
    auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    if (ec != std::errc() || p != body.data() + body.size())
        return std::nullopt;
    return v;
}

// The language fields are formatted in: the formula cell's, else the first
// cell's of the table (at most 100 looked at) that has one, else `lang`.
std::optional<std::string> format_lang(const Table& t, const scribola_doc::Document* doc,
                                       std::optional<std::string_view> lang, std::size_t row, std::size_t cell) {
    if (!doc)
        return lang ? std::optional<std::string>(std::string(*lang)) : std::nullopt;
    if (row < t.rows.size() && cell < t.rows[row].cells.size())
        if (auto l = cell_lang(doc, t.rows[row].cells[cell].blocks))
            return l;
    std::size_t seen = 0;
    for (const auto& r : t.rows)
        for (const auto& c : r.cells) {
            if (seen++ >= 100)
                return lang ? std::optional<std::string>(std::string(*lang)) : std::nullopt;
            if (auto l = cell_lang(doc, c.blocks))
                return l;
        }
    return lang ? std::optional<std::string>(std::string(*lang)) : std::nullopt;
}

} // namespace

// Turns a name such as `B4` into (row, column), both from zero and the row first: `B4` gives (3,
// 1). Letters count in base 26 from A = 1, so AA is 27 and the last column accepted is BK, 63.
// Both limits are tested inside the loops, which keeps a long run of letters or digits from
// overflowing. Row 0, missing letters or missing digits give no reference.
std::optional<std::pair<std::uint32_t, std::uint32_t>> cell_ref(std::string_view w) {
    std::size_t i = 0;
    std::uint64_t col = 0;
    while (i < w.size() && is_alpha(w[i])) {
        col = col * 26 + std::uint64_t(txt::ascii_lower(w[i]) - 'a' + 1);
        if (col > 63)
            return std::nullopt;
        ++i;
    }
    if (i == 0 || i == w.size())
        return std::nullopt;
    std::uint64_t row = 0;
    for (std::size_t j = i; j < w.size(); ++j) {
        if (!is_digit(w[j]))
            return std::nullopt;
        row = row * 10 + std::uint64_t(w[j] - '0');
        if (row > scribola_doc::table::MAX_ROWS)
            return std::nullopt;
    }
    if (row < 1 || col < 1)
        return std::nullopt;
    return std::pair{std::uint32_t(row - 1), std::uint32_t(col - 1)};
}

// The lowest level of the grammar: a sum, or two sums with one comparison between them. `1+1=2`
// compares 2 with 2 and gives 1. A second comparison isn't read, so `1<2<3` leaves tokens over,
// which evaluate_with reports.
core_base::Result<std::unique_ptr<FormulaExpr>, CmdError> parse_formula(FormulaParser& p) {
    SEVO_TRY(auto left, parse_sum(p));
    if (p.pos < p.toks.size() && p.toks[p.pos].kind == FormulaToken::Kind::Cmp) {
        std::string op = p.toks[p.pos++].text;
        SEVO_TRY(auto right, parse_sum(p));
        auto e = node(FormulaExpr::Kind::Cmp);
        e->text = std::move(op);
        e->args.push_back(std::move(left));
        e->args.push_back(std::move(right));
        return e;
    }
    return left;
}

core_base::Result<std::vector<FormulaToken>, CmdError> tokenize(std::string_view t) {
    std::vector<FormulaToken> out;
    std::size_t i = 0;
    while (i < t.size()) {
        const auto d = txt::utf8_decode(t, i);
        // At least one byte is taken even if the decoder reports none, so the loop always moves
        // on.
        const std::size_t len = std::max<std::size_t>(d.length, 1);
        const char c = t[i];
        if (txt::is_white_space(d.c)) {
            i += len;
            continue;
        }
        // No exponent is read: `1E5` becomes the number 1 and the word E5, which the parser then
        // refuses. A comma separates arguments and is no decimal sign here, whatever the table's
        // language.
        if (is_digit(c) || c == '.') {
            std::size_t end = i;
            while (end < t.size() && (is_digit(t[end]) || t[end] == '.'))
                ++end;
            const std::string_view run = t.substr(i, end - i);
            auto v = read_decimal(run);
            if (!v || run.find('.') != run.rfind('.'))
                return core_base::err(syntax_error(core_base::text::fill("`{}` isn't a number", {run})));
            out.push_back({FormulaToken::Kind::Num, *v, {}});
            i = end;
            continue;
        }
        if (is_alpha(c)) {
            std::size_t end = i;
            std::string word;
            // Digits may follow letters, so `B4` is one word. Storing it in capitals lets the
            // parser and call_function compare names directly, and makes `sum` and `SUM` the same.
            while (end < t.size() && (is_alpha(t[end]) || is_digit(t[end]))) {
                const char ch = t[end++];
                word += (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch;
            }
            out.push_back({FormulaToken::Kind::Word, 0, std::move(word)});
            i = end;
            continue;
        }
        if (std::string_view("()*+,-/:^").find(c) != std::string_view::npos) {
            out.push_back({FormulaToken::Kind::Sym, 0, std::string(1, c)});
            ++i;
            continue;
        }
        if (c == '<' || c == '>' || c == '=') {
            std::string op(1, c);
            // The longer operator is taken whenever the next character completes one, so `<=`
            // doesn't fall apart into `<` and `=`.
            if (c == '<' && i + 1 < t.size() && (t[i + 1] == '=' || t[i + 1] == '>'))
                op += t[i + 1];
            else if (c == '>' && i + 1 < t.size() && t[i + 1] == '=')
                op += '=';
            out.push_back({FormulaToken::Kind::Cmp, 0, op});
            i += op.size();
            continue;
        }
        return core_base::err(syntax_error(core_base::text::fill("`{}` isn't part of a formula", {t.substr(i, len)})));
    }
    return out;
}

// Reads the number a cell shows. The language's own reader goes first, since a comma or a point
// can mean different things in different languages; the plain reading after it is for text the
// first one refuses.
std::optional<double> parse_number(std::string_view text, std::optional<std::string_view> lang) {
    // Plain ASCII text without a digit holds no number in any reading.
    if (std::none_of(text.begin(), text.end(), [](char c) { return is_digit(c) || (c & 0x80); }))
        return std::nullopt;
    std::string_view t = txt::trim_white_space(text);
    bool negative = false;
    // Brackets around the whole text mean a negative number, so `(12)` is read as -12. The
    // brackets are taken off first because neither reader below is meant to see them.
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
        t = txt::trim_white_space(t.substr(1, t.size() - 2));
        negative = true;
    }
    if (auto v = scribola_doc::locale_number::parse_number(t, lang)) {
        const double r = negative ? -std::fabs(*v) : *v;
        return std::isfinite(r) ? std::optional(r) : std::nullopt;
    }
    std::string rest;
    std::size_t i = 0;
    while (i < t.size()) {
        const auto d = txt::utf8_decode(t, i);
        const std::size_t len = std::max<std::size_t>(d.length, 1);
        i += len;
        // The fallback drops spaces, commas, the percent sign and currency signs, then reads what
        // is left with a decimal point: `$1,234.50` becomes 1234.5. A percent sign doesn't divide,
        // so `12%` gives 12 here. Any other character means the text is no number.
        if (txt::is_white_space(d.c) || d.c == ',' || d.c == '$' || d.c == '%' || d.c == 0xA3 || d.c == 0xA5 ||
            d.c == 0x20AC || d.c == 0x9F3)
            continue;
        if (!(d.c < 0x80 && (is_digit(char(d.c)) || d.c == '+' || d.c == '-' || d.c == '.' || d.c == 'E' ||
                             d.c == 'e')))
            return std::nullopt;
        rest += char(d.c);
    }
    if (rest.empty())
        return std::nullopt;
    auto v = read_decimal(rest);
    if (!v)
        return std::nullopt;
    const double r = negative ? -*v : *v;
    return std::isfinite(r) ? std::optional(r) : std::nullopt;
}

// Cuts the instruction at the first `\#` or `\*`. ` =A1 \# "0.00"` gives the formula ` =A1` and
// the switches `\# "0.00"`. npos is the largest value, so the smaller of the two positions is
// right even if one switch is missing. Both parts are views into `instr`, which must outlive them.
std::pair<std::string_view, std::optional<std::string_view>> split_switch(std::string_view instr) {
    const std::size_t a = instr.find("\\#"), b = instr.find("\\*");
    const std::size_t at = std::min(a, b);
    if (at == std::string_view::npos)
        return {instr, std::nullopt};
    std::string_view formula = instr.substr(0, at);
    // Only the end is trimmed: the length check counts the formula's leading space.
    const std::string_view kept = txt::trim_white_space(formula);
    formula = kept.empty() ? formula.substr(0, 0) : formula.substr(0, std::size_t(kept.data() - formula.data()) + kept.size());
    return {formula, instr.substr(at)};
}

// The length is checked before any parsing, as it also bounds the number of tokens and the depth
// of the tree. The leading `=` is optional. Tokens left over after a complete formula are an
// error, so `1 2` fails and doesn't quietly give 1.
core_base::Result<double, CmdError> evaluate_with(const Table& table, const scribola_doc::Document* doc,
                                                  std::optional<std::string_view> lang, std::size_t row,
                                                  std::size_t cell, std::string_view formula) {
    if (formula.size() > MAX_FORMULA_BYTES)
        return core_base::err(syntax_error("the formula is longer than " + std::to_string(MAX_FORMULA_BYTES) +
                                           " characters"));
    std::string_view f = txt::trim_white_space(formula);
    if (!f.empty() && f.front() == '=')
        f.remove_prefix(1);
    FormulaParser p;
    SEVO_TRY(p.toks, tokenize(f));
    SEVO_TRY(auto root, parse_formula(p));
    if (p.pos < p.toks.size())
        return core_base::err(syntax_error("unexpected text after the formula"));
    FormulaContext c{table, doc, lang, row, cell, grid_column(table, row, cell), 0};
    SEVO_TRY(auto v, eval(*root, c));
    if (v.list)
        return core_base::err(syntax_error("a range or ABOVE/LEFT/RIGHT/BELOW needs a function, such as SUM"));
    return finite(v.num);
}

// Formats a value with a picture of up to three sections split by semicolons: positive, negative
// and zero. `#` stands for an optional digit and `0` for one that is shown even when it is zero.
// `$#,##0.00` turns 1234.5 into `$1,234.50`.
std::string format_picture(std::string_view picture, double value) {
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semi = picture.find(';', start);
        sections.push_back(picture.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
        if (semi == std::string_view::npos)
            break;
        start = semi + 1;
    }
    std::string_view section = sections[0];
    double magnitude = std::fabs(value);
    bool minus = false;
    // A negative section writes its own sign, so the value goes in without a minus: `0.00;(0.00)`
    // shows -3.5 as `(3.50)`. With a single section the minus is put in front of the prefix, as in
    // `-$3.50`.
    if (value < 0 && sections.size() >= 2) {
        section = sections[1];
    } else if (value == 0 && sections.size() >= 3) {
        section = sections[2];
        magnitude = 0;
    } else {
        minus = value < 0;
    }
    const std::size_t first = section.find_first_of("#0");
    // A section without a digit place is plain text and replaces the number altogether, which lets
    // a zero section be a word.
    if (first == std::string_view::npos)
        return std::string(section);
    const std::string_view prefix = section.substr(0, first);
    std::size_t end = first;
    while (end < section.size() && std::string_view("#0,.").find(section[end]) != std::string_view::npos)
        ++end;
    const std::string_view mask = section.substr(first, end - first), suffix = section.substr(end);
    // A percent sign on either side of the digits multiplies by 100 before rounding, so `0%` shows
    // 0.25 as `25%`.
    if (prefix.find('%') != std::string_view::npos || suffix.find('%') != std::string_view::npos)
        magnitude *= 100;
    const std::size_t dot = mask.find('.');
    const std::string_view int_mask = mask.substr(0, dot);
    const std::string_view frac_mask = dot == std::string_view::npos ? std::string_view() : mask.substr(dot + 1);
    const std::size_t min_int = std::min<std::size_t>(std::count(int_mask.begin(), int_mask.end(), '0'), 64);
    const std::size_t decimals = std::min<std::size_t>(
        std::count(frac_mask.begin(), frac_mask.end(), '0') + std::count(frac_mask.begin(), frac_mask.end(), '#'), 15);
    const std::size_t min_dec = std::min<std::size_t>(std::count(frac_mask.begin(), frac_mask.end(), '0'), decimals);
    const double scale = std::pow(10.0, double(decimals));
    const double rounded = std::round(magnitude * scale) / scale;
    // Scaling a very large value can overflow; it is then written without the picture.
    if (!std::isfinite(rounded))
        return scribola_doc::locale_number::format_number(std::nullopt, value);
    const std::string digits =
        core_base::number::text(rounded, {core_base::number::Format::Form::Fixed, int(decimals)});
    const std::size_t p = digits.find('.');
    std::string int_digits = digits.substr(0, p);
    std::string frac_digits = p == std::string::npos ? "" : digits.substr(p + 1);
    // A whole part of 0 shows only if the picture asks for it with a `0`: `#.##` turns 0.5 into
    // `.5`. Where the picture has more zeros than the number has digits, zeros go in front, so
    // `000` shows 7 as `007`.
    if (int_digits == "0" && int_mask.find('0') == std::string_view::npos)
        int_digits.clear();
    else if (int_digits.size() < min_int)
        int_digits.insert(0, min_int - int_digits.size(), '0');
    if (int_mask.find(',') != std::string_view::npos && int_digits.size() > 3) {
        std::string grouped;
        const std::size_t lead = int_digits.size() % 3;
        for (std::size_t i = 0; i < int_digits.size(); ++i) {
            // `lead` is the size of the short first group: 12345 has lead 2 and gets its comma
            // before index 2, giving `12,345`. The test `i >= lead` is needed because `i - lead`
            // is unsigned and wraps round below it; at index 1 the wrapped value divides by 3 and
            // would put a comma after the 1.
            if (i && (i - lead) % 3 == 0 && i >= lead)
                grouped += ',';
            grouped += int_digits[i];
        }
        int_digits = std::move(grouped);
    }
    // Decimals asked for with `#` disappear when they end in zeros, those asked for with `0` stay:
    // `0.0#` shows 2.5 as `2.5` and 2 as `2.0`.
    while (frac_digits.size() > min_dec && !frac_digits.empty() && frac_digits.back() == '0')
        frac_digits.pop_back();
    std::string number = int_digits;
    if (!frac_digits.empty())
        number += "." + frac_digits;
    // The sign depends on the rounded value, so -0.004 under `0.00` shows `0.00` without a minus.
    const std::string sign = minus && rounded != 0 ? "-" : "";
    return sign + std::string(prefix) + number + std::string(suffix);
}

// Gives the text a formula field shows. The value is worked out first, then written with the `\#`
// picture or, without one, in the table's language. A `\*` switch comes last and may change the
// letter case or replace the text with words, letters or roman numerals.
core_base::Result<std::string, CmdError> evaluate_field_with(const Table& table, const scribola_doc::Document* doc,
                                                             std::optional<std::string_view> lang, std::size_t row,
                                                             std::size_t cell, std::string_view instr) {
    const auto [formula, switches] = split_switch(instr);
    SEVO_TRY(double value, evaluate_with(table, doc, lang, row, cell, formula));
    std::string picture;
    if (switches) {
        const std::size_t hash = switches->find("\\#");
        if (hash != std::string_view::npos) {
            std::string_view rest = switches->substr(hash + 2);
            while (!rest.empty()) {
                const auto d = txt::utf8_decode(rest, 0);
                if (!d.valid || !txt::is_white_space(d.c))
                    break;
                rest.remove_prefix(d.length);
            }
            // A quoted picture may contain spaces and runs to the next quote, or to the end if
            // none follows. Without quotes, the picture is the first word.
            if (!rest.empty() && rest.front() == '"') {
                rest.remove_prefix(1);
                picture = std::string(rest.substr(0, rest.find('"')));
            } else {
                const auto words = txt::white_space_words(rest, 1);
                picture = words.empty() ? std::string() : std::string(words.front());
            }
            picture = std::string(txt::utf8_first(picture, 64));
        }
    }
    std::string text;
    if (!picture.empty()) {
        text = format_picture(picture, value);
    } else {
        const auto fl = format_lang(table, doc, lang, row, cell);
        text = scribola_doc::locale_number::format_number(fl ? std::optional<std::string_view>(*fl) : std::nullopt,
                                                          value);
    }
    if (switches) {
        // Joins the parts outside quotes, those with an even number, so that text inside a quoted
        // picture isn't taken for a format switch. `\# "0.00" \* Upper` leaves just `\#` and `\*
        // Upper`. The space put between parts keeps them from running together.
        std::string plain;
        std::size_t piece = 0, from = 0;
        for (;;) {
            const std::size_t q = switches->find('"', from);
            const std::string_view part =
                switches->substr(from, q == std::string_view::npos ? std::string_view::npos : q - from);
            if (piece % 2 == 0) {
                if (!plain.empty())
                    plain += ' ';
                plain += part;
            }
            ++piece;
            if (q == std::string_view::npos)
                break;
            from = q + 1;
        }
        namespace lf = scribola_layout::fields;
        using NF = scribola_doc::NumFormat;
        const auto fmt = lf::format_switch(plain);
        const bool whole = value == std::floor(value);
        if (fmt && *fmt == NF::DollarText) {
            // If the amount can't be put into words, the number text made above stays.
            if (auto d = lf::dollar_text(value))
                text = *d;
            text = lf::apply_case_switch(*switches, std::move(text));
        } else if (!fmt || *fmt == NF::Decimal) {
            text = lf::apply_case_switch(*switches, std::move(text));
        } else {
            // The range each format accepts. The default upper end is the largest 32-bit unsigned
            // value, which keeps the cast below defined.
            double lo = 0, hi = 4294967295.0;
            if (*fmt == NF::UpperRoman || *fmt == NF::LowerRoman)
                lo = 1, hi = 50000;
            else if (*fmt == NF::UpperLetter || *fmt == NF::LowerLetter)
                lo = 1, hi = 780;
            else if (*fmt == NF::CardinalText || *fmt == NF::OrdinalText)
                hi = 999999;
            // A fraction, or a number outside the range, keeps its text from above: 3.5 with a
            // roman format is still shown as a number and is not cut to III.
            if (whole && value >= lo && value <= hi)
                text = lf::field_number(plain, *fmt, std::uint32_t(value));
            else
                text = lf::apply_case_switch(*switches, std::move(text));
        }
    }
    return text;
}

// Joins the cell's own paragraphs with line breaks. Tables nested in the cell are left out, so
// their numbers don't become part of the cell's value.
std::string cell_text(const scribola_doc::Blocks& blocks) {
    std::string out;
    bool first = true;
    for (const auto& b : blocks)
        if (const auto* p = b->para()) {
            if (!first)
                out += '\n';
            out += p->plain_text();
            first = false;
        }
    return out;
}

// Finds the table around a paragraph from its path, whose last three entries are row, cell and
// block. The path {5, 2, 1, 0} is the first block of row 2, cell 1 in the table at {5}, so fewer
// than four entries means no table. No value means the field isn't in a table, while a formula
// that fails gives its message after a `!`, so the error shows in the field's place.
std::optional<std::string> field_text_at(const scribola_doc::Document& doc, scribola_doc::StoryRef story,
                                         const scribola_doc::Path& para_path, std::string_view instr,
                                         std::optional<std::string_view> lang) {
    const auto& ix = para_path.ix;
    if (ix.size() < 4)
        return std::nullopt;
    const scribola_doc::Path table_path(std::vector<std::uint32_t>(ix.begin(), ix.end() - 3));
    const auto* block = doc.block(story, table_path);
    const Table* t = block ? block->table() : nullptr;
    if (!t)
        return std::nullopt;
    auto r = evaluate_field_with(*t, &doc, lang, ix[ix.size() - 3], ix[ix.size() - 2], instr);
    if (!r)
        return "!" + r.error().text();
    return std::move(*r);
}

} // namespace scribola_engine::cmd::table_formula

namespace scribola_engine::cmd::handlers {

CmdResult table_formula_insert(Session& s, const jsonkit::Value& args) {
    namespace tf = table_formula;
    namespace txt = core_base::text;
    const scribola_doc::Pos caret = s.selection.focus;
    const auto& ix = caret.path.ix;
    if (ix.size() < 4)
        return core_base::err(table::not_in_table(s));
    const scribola_doc::Path table_path(std::vector<std::uint32_t>(ix.begin(), ix.end() - 3));
    const std::size_t row = ix[ix.size() - 3], cell = ix[ix.size() - 2];
    const std::string given(p::str(args, "formula").value_or("=SUM(ABOVE)"));
    const auto* block = s.document.block(caret.story, table_path);
    const scribola_doc::Table* t = block ? block->table() : nullptr;
    if (!t)
        return core_base::err(CmdError::failed("no table"));
    const std::optional<std::string> lang = helpers::fallback_lang(s);
    const std::optional<std::string_view> lang_view = lang ? std::optional<std::string_view>(*lang) : std::nullopt;
    // The `=` is taken off so that a name can be compared with the bare list below, and put back
    // once when `instr` is built. `f` and the parts cut from it are views into `given`, which has
    // to live until then.
    std::string_view f = txt::trim_white_space(given);
    if (!f.empty() && f.front() == '=')
        f.remove_prefix(1);
    const auto [formula_part, switch_part] = tf::split_switch(f);
    std::string formula(txt::trim_white_space(formula_part));
    // Only the formula is put in capitals. The switch part keeps its case, as a picture may hold
    // text that is shown as it stands.
    for (char& c : formula)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    // Only a name standing alone: with a switch part the text is a formula of its own.
    if (!switch_part && formula.find('(') == std::string::npos) {
        static constexpr std::string_view bare[] = {"SUM", "MAX", "MIN", "COUNT", "AVERAGE", "PRODUCT"};
        for (auto name : bare)
            if (formula == name) {
                // A bare `SUM` becomes `SUM(ABOVE)` if any row above has a number in the same grid
                // column, and `SUM(LEFT)` if not. The search goes by grid column and not by cell
                // index, so merged cells in other rows don't shift it.
                bool above = false;
                const std::uint32_t g = table::grid_start(*t, row, cell);
                for (std::size_t r = 0; r < row && r < t->rows.size() && !above; ++r)
                    if (auto i = t->cell_at_grid(r, g))
                        above = tf::parse_number(tf::cell_text(t->rows[r].cells[*i].blocks), lang_view).has_value();
                formula = std::string(name) + (above ? "(ABOVE)" : "(LEFT)");
            }
    }
    std::string instr = "=" + formula;
    if (switch_part)
        instr += " " + std::string(*switch_part);
    // The formula is evaluated before the document is touched, so one that fails returns its error
    // and inserts nothing. `t` points into the document and isn't used after the insertion below.
    SEVO_TRY(std::string shown, tf::evaluate_field_with(*t, &s.document, lang_view, row, cell, instr));
    scribola_doc::InlineObject::Field field;
    // The field stores both the instruction, from which it can be worked out again, and the text
    // it shows now.
    field.instr = instr;
    field.result = shown;
    const auto props = s.typing_props();
    SEVO_TRY(auto after, s.document.insert_object(caret, scribola_doc::InlineObject(std::move(field)), props));
    s.selection = session::Selection::caret(after);
    return jsonkit::Value(jsonkit::Object{{"result", shown}, {"formula", instr}});
}

} // namespace scribola_engine::cmd::handlers
