#pragma once
// Table formulas: "=SUM(ABOVE)" and its kin, read from a field instruction,
// parsed, evaluated against the table that holds the field and formatted.
// The work per formula is bounded: 512 bytes of text, 32 levels of nesting
// and 100,000 cell lookups.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/table.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::table_formula {

inline constexpr std::size_t MAX_FORMULA_BYTES = 512;
inline constexpr std::uint32_t MAX_NESTING = 32;
inline constexpr std::uint64_t MAX_LOOKUPS = 100000;

// ---- tokens and the expression tree ----

struct FormulaToken {
    enum class Kind : std::uint8_t { Num, Word, Sym, Cmp };
    Kind kind = Kind::Num;
    double num = 0;
    std::string text; // the word, the symbol or the comparison
};

enum class RangeDirection : std::uint8_t { Above, Left, Right, Below };

struct FormulaExpr {
    enum class Kind : std::uint8_t { Num, CellRef, Range, Dir, Neg, Bin, Cmp, Call };
    Kind kind = Kind::Num;
    double num = 0;
    std::string text; // the reference as written, the comparison, the function name
    std::uint32_t row = 0, col = 0;           // CellRef; Range's first corner
    std::uint32_t row_last = 0, col_last = 0; // Range
    RangeDirection dir = RangeDirection::Above;
    char op = 0; // Bin
    std::vector<std::unique_ptr<FormulaExpr>> args; // operands and arguments in order
};

struct FormulaParser {
    std::vector<FormulaToken> toks;
    std::size_t pos = 0;
    std::uint32_t depth = 0;
};

// One comparison-level expression from the parser's position; the position
// is left after it (the caller reports what is left over).
core_base::Result<std::unique_ptr<FormulaExpr>, CmdError> parse_formula(FormulaParser& p);
// The formula text (without its "=") cut into tokens.
core_base::Result<std::vector<FormulaToken>, CmdError> tokenize(std::string_view text);
// A cell reference "B4" as 0-based (row, column): columns A..BK, rows 1..32767.
std::optional<std::pair<std::uint32_t, std::uint32_t>> cell_ref(std::string_view word);

// ---- numbers, evaluation and formatting ----

// The number a cell's text holds: "(1,234.50)" is -1234.5, "$ 1 234" 1234, "12%" 12.
std::optional<double> parse_number(std::string_view text, std::optional<std::string_view> lang);
// The formula part and the switch part ("\#" or "\*" on) of an instruction.
std::pair<std::string_view, std::optional<std::string_view>> split_switch(std::string_view instr);
core_base::Result<double, CmdError> evaluate_with(const scribola_doc::Table& table,
                                                  const scribola_doc::Document* doc,
                                                  std::optional<std::string_view> lang, std::size_t row,
                                                  std::size_t cell, std::string_view formula);
std::string format_picture(std::string_view picture, double value);
core_base::Result<std::string, CmdError> evaluate_field_with(const scribola_doc::Table& table,
                                                             const scribola_doc::Document* doc,
                                                             std::optional<std::string_view> lang,
                                                             std::size_t row, std::size_t cell,
                                                             std::string_view instr);

// The plain text of a cell: its paragraphs' texts joined with "\n", nested
// tables left out.
std::string cell_text(const scribola_doc::Blocks& blocks);

// The shown text of a formula field at `path` (a paragraph inside a table
// cell of the story), or nothing when the path is not inside a table. A
// failure shows as "!" and the error.
std::optional<std::string> field_text_at(const scribola_doc::Document& doc, scribola_doc::StoryRef story,
                                         const scribola_doc::Path& para_path, std::string_view instr,
                                         std::optional<std::string_view> lang);

} // namespace scribola_engine::cmd::table_formula

namespace scribola_engine::cmd::handlers {
CmdResult table_formula_insert(Session& s, const jsonkit::Value& args);
} // namespace scribola_engine::cmd::handlers
