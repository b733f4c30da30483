#pragma once
// The xls (BIFF8) reader behind the workbook entry points.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_formats/sheet.hpp"
#include "sheet_grid.hpp"

namespace scribola_formats::sheet::xls {

struct Globals {
    std::vector<std::pair<std::string, std::uint32_t>> sheets; // name, BOF position
    std::vector<std::string> strings;
    std::vector<std::optional<DateKind>> xf_kinds;
    bool date1904 = false;
};

struct Pieces;

// The Workbook stream where it lies in the file, as the runs of sectors
// that hold it, or owned when it is kept in the mini stream. A record that
// straddles two runs is copied, once; the rest is read in place.
class Stream {
  public:
    static Stream owned(std::string bytes);
    static Stream of_runs(std::vector<std::string_view> runs);
    std::size_t size() const { return size_; }
    // The bytes [pos, pos + n) together (n within the stream); a copy
    // kept until the stream goes when they straddle runs.
    std::string_view bytes(std::size_t pos, std::size_t n) const;

  private:
    std::string owned_;
    std::vector<std::string_view> runs_;
    std::vector<std::size_t> starts_;
    std::size_t size_ = 0;
    bool is_owned_ = false;
    mutable std::size_t last_ = 0;
    mutable std::deque<std::string> copies_;
};

// The cells of a sheet into rows, within the reader's limits. A cell counts
// against the cell limit once, however often it is written: the limit is of
// cells held, and the byte budget, which every write is charged, bounds a
// sheet that writes one cell over and over.
struct CellStore {
    RowGrid &rows;
    std::size_t cells = 0, bytes = 0;
    void put(std::uint16_t row, std::uint16_t col, std::string text);
};

core_base::Result<Stream, std::string> read_workbook_stream(std::string_view bytes);
core_base::Result<Globals, std::string> read_globals(const Stream &stream);
std::optional<std::string> read_string_at(std::string_view data, std::size_t offset);
core_base::Result<std::vector<std::string>, std::string> sheet_names(std::string_view bytes);
core_base::Result<SheetRows, std::string> read_rows(std::string_view bytes, const SheetRef &sheet);

} // namespace scribola_formats::sheet::xls
