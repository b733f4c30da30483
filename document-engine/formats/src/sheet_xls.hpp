#pragma once
// The xls (BIFF8) reader behind the workbook entry points.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_formats/sheet.hpp"

namespace scribola_formats::sheet::xls {

struct Globals {
    std::vector<std::pair<std::string, std::uint32_t>> sheets; // name, BOF position
    std::vector<std::string> strings;
    std::vector<std::optional<DateKind>> xf_kinds;
    bool date1904 = false;
};

struct Pieces;

core_base::Result<std::string, std::string> read_workbook_stream(std::string_view bytes);
core_base::Result<Globals, std::string> read_globals(std::string_view stream);
std::optional<std::string> read_string_at(std::string_view data, std::size_t offset);
core_base::Result<std::vector<std::string>, std::string> sheet_names(std::string_view bytes);
core_base::Result<SheetRows, std::string> read_rows(std::string_view bytes, const SheetRef &sheet);

} // namespace scribola_formats::sheet::xls
