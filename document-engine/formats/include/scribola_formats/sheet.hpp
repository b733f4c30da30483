#pragma once
// Workbooks as lists of records for the mail merge: which kind a file's
// bytes are, their sheet names, and the rows of one sheet with every cell
// already turned into text. Values only: no formatting, no formulas beyond
// their stored results.
//
// Workbooks here are outside input: a package entry holds at most 64 MiB
// (declared and actual), a package gives at most 160 MiB, a sheet at most
// 100,000 rows, 2,000,000 cells and 64 MiB of text, 1,000 columns.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core_base/result.hpp"

namespace scribola_formats::sheet {

enum class SheetKind : std::uint8_t { Xlsx, Xls, Ods };
enum class DateKind : std::uint8_t { Date = 0, Time = 1, DateTime = 2 };

using Row = std::vector<std::string>;

// Which sheet to read: by name, or by zero-based position.
struct SheetRef {
    std::variant<std::string, std::uint32_t> v;
    static SheetRef name(std::string n) { return {std::move(n)}; }
    static SheetRef index(std::uint32_t i) { return {i}; }
};

struct SheetRows {
    std::vector<std::string> names;
    std::vector<Row> rows;
};

// "xls", "xlsx", "xlsm" or "ods", leading dots skipped, in any case.
bool is_extension(std::string_view ext);
// The kind of workbook the bytes hold, by their content alone.
std::optional<SheetKind> detect(std::string_view bytes);
core_base::Result<std::vector<std::string>, std::string> sheet_names(std::string_view bytes);
core_base::Result<SheetRows, std::string> read_rows(std::string_view bytes, const SheetRef &sheet);
// The header's texts as unique field names ("Column 3" for a blank one).
std::vector<std::string> field_names(const std::vector<std::string> &header);

// ---- values as text --------------------------------------------------------------

std::optional<DateKind> date_kind_of(std::string_view format_code);
std::optional<std::string> serial_to_text(bool date1904, DateKind kind, double serial);
std::string number_text(double v);
std::optional<std::string> iso_date_text(std::string_view text);

// ---- rows and sheet choice ---------------------------------------------------------

core_base::Result<std::size_t, std::string> pick_sheet(const std::vector<std::string> &names,
                                                       const SheetRef &sheet);

struct Rows {
    std::vector<Row> rows;
    std::size_t cells = 0;
    std::size_t bytes = 0;
    void push_row(Row row, std::uint64_t times);
};

// The zero-based column of a cell reference ("A1" 0, "AA3" 26), or nothing.
std::optional<std::uint32_t> column_index(std::string_view ref);

} // namespace scribola_formats::sheet
