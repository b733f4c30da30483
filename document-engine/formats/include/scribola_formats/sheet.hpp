#pragma once
// Workbooks as lists of records for the mail merge: which kind a file's
// bytes are, their sheet names, and the rows of one sheet with every cell
// already turned into text. Values only: no formatting, no formulas beyond
// their stored results.
//
// Workbooks here are outside input: a package entry holds at most 64 MiB
// (declared and actual), a package gives at most 160 MiB, a sheet at most
// 100,000 rows, 2,000,000 cells and 64 MiB of text, 1,000 columns.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

// Rows of cell texts packed together: every text in one buffer, each row a
// run of cell ends into it, so a cell costs four bytes beside its text.
class RowList {
  public:
    class RowView {
      public:
        class iterator {
          public:
            using iterator_category = std::random_access_iterator_tag;
            using value_type = std::string_view;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = std::string_view;
            iterator() = default;
            iterator(const RowList *l, std::size_t cell) : l_(l), cell_(cell) {}
            std::string_view operator*() const { return l_->cell(cell_); }
            std::string_view operator[](difference_type n) const { return l_->cell(cell_ + static_cast<std::size_t>(n)); }
            iterator &operator++() { ++cell_; return *this; }
            iterator operator++(int) { auto t = *this; ++cell_; return t; }
            iterator &operator--() { --cell_; return *this; }
            iterator operator--(int) { auto t = *this; --cell_; return t; }
            iterator &operator+=(difference_type n) { cell_ += static_cast<std::size_t>(n); return *this; }
            iterator &operator-=(difference_type n) { cell_ -= static_cast<std::size_t>(n); return *this; }
            friend iterator operator+(iterator a, difference_type n) { return a += n; }
            friend iterator operator+(difference_type n, iterator a) { return a += n; }
            friend iterator operator-(iterator a, difference_type n) { return a -= n; }
            friend difference_type operator-(const iterator &a, const iterator &b) {
                return static_cast<difference_type>(a.cell_) - static_cast<difference_type>(b.cell_);
            }
            friend bool operator==(const iterator &a, const iterator &b) { return a.cell_ == b.cell_; }
            friend auto operator<=>(const iterator &a, const iterator &b) { return a.cell_ <=> b.cell_; }

          private:
            const RowList *l_ = nullptr;
            std::size_t cell_ = 0;
        };
        RowView(const RowList *l, std::size_t first, std::size_t last) : l_(l), first_(first), last_(last) {}
        std::size_t size() const { return last_ - first_; }
        bool empty() const { return first_ == last_; }
        std::string_view operator[](std::size_t i) const { return l_->cell(first_ + i); }
        std::string_view front() const { return (*this)[0]; }
        std::string_view back() const { return (*this)[size() - 1]; }
        iterator begin() const { return {l_, first_}; }
        iterator end() const { return {l_, last_}; }
        // The row as texts of its own.
        Row strings() const { return Row(begin(), end()); }

      private:
        const RowList *l_;
        std::size_t first_, last_;
    };
    class iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = RowView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = RowView;
        iterator() = default;
        iterator(const RowList *l, std::size_t row) : l_(l), row_(row) {}
        RowView operator*() const { return (*l_)[row_]; }
        iterator &operator++() { ++row_; return *this; }
        iterator operator++(int) { auto t = *this; ++row_; return t; }
        friend bool operator==(const iterator &a, const iterator &b) { return a.row_ == b.row_; }

      private:
        const RowList *l_ = nullptr;
        std::size_t row_ = 0;
    };

    std::size_t size() const { return row_starts_.size() - 1; }
    bool empty() const { return size() == 0; }
    RowView operator[](std::size_t r) const { return {this, row_starts_[r], row_starts_[r + 1]}; }
    RowView front() const { return (*this)[0]; }
    RowView back() const { return (*this)[size() - 1]; }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }
    std::size_t cells() const { return ends_.size(); }
    std::size_t text_bytes() const { return text_.size(); }

    // Appends the first `count` cells of a row.
    void push(const Row &row, std::size_t count);
    void push(const Row &row) { push(row, row.size()); }
    // Room for what a reader expects: untouched room costs address space,
    // not memory, so a bound known beforehand may be reserved whole.
    void reserve(std::size_t rows, std::size_t cells, std::size_t text_bytes);
    // Every row as texts of its own.
    std::vector<Row> unpacked() const;

  private:
    std::string_view cell(std::size_t i) const {
        const std::uint32_t b = i ? ends_[i - 1] : 0;
        return std::string_view(text_).substr(b, ends_[i] - b);
    }
    std::string text_;
    std::vector<std::uint32_t> ends_;              // of each cell in text_
    std::vector<std::uint32_t> row_starts_ = {0};  // first cell of each row, then the cell count
};

// Which sheet to read: by name, or by zero-based position.
struct SheetRef {
    std::variant<std::string, std::uint32_t> v;
    static SheetRef name(std::string n) { return {std::move(n)}; }
    static SheetRef index(std::uint32_t i) { return {i}; }
};

struct SheetRows {
    std::vector<std::string> names;
    RowList rows;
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
// The numbers of a clock text ("10:30:05") split at `sep`: each piece an
// unsigned 32-bit decimal with an optional "+"; pieces that are no number
// are passed over. The whole form reads each piece up to its first ".".
std::vector<std::uint32_t> time_fields(std::string_view text, char sep);
std::vector<std::uint32_t> time_fields_whole(std::string_view text, char sep);

// ---- rows and sheet choice ---------------------------------------------------------

core_base::Result<std::size_t, std::string> pick_sheet(const std::vector<std::string> &names,
                                                       const SheetRef &sheet);

// Rows as a sheet gives them, within the limits: trailing blank cells
// dropped, blank rows left out, a row repeated `times`.
struct Rows {
    RowList rows;
    std::size_t cells = 0;
    std::size_t bytes = 0;
    void push_row(const Row &row, std::uint64_t times);
};

// The zero-based column of a cell reference ("A1" 0, "AA3" 26), or nothing.
std::optional<std::uint32_t> column_index(std::string_view ref);

} // namespace scribola_formats::sheet
