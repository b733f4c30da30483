#pragma once
// Rows of a sheet by their numbers, made as the cells come, for the readers
// whose cells carry their row (xlsx, xls). Sheets list their rows in order:
// then a row is packed as soon as the next one begins and only one row is
// held as texts of its own. A grid made `ordered` that sees a row number
// go back is `disordered` and takes nothing more: the reader reads the
// sheet again into a grid that keeps every row apart until the end.
#include <cstdint>
#include <map>

#include "scribola_formats/sheet.hpp"

namespace scribola_formats::sheet {

class RowGrid {
  public:
    explicit RowGrid(bool ordered) : ordered_(ordered) {}

    // The row numbered `key`, if the grid has it.
    Row *find(std::uint64_t key) {
        if (cur_ && cur_key_ == key)
            return cur_;
        if (ordered_) {
            if (cur_ && key < cur_key_)
                disordered_ = true;
            return nullptr;
        }
        auto it = map_.find(key);
        if (it == map_.end())
            return nullptr;
        cur_ = &it->second;
        cur_key_ = key;
        return cur_;
    }
    // A new row numbered `key` (which `find` did not give), with room for
    // `width` cells; nothing once disordered.
    Row *add(std::uint64_t key, std::size_t width) {
        if (disordered_)
            return nullptr;
        ++count_;
        if (ordered_) {
            if (cur_)
                rows_.push_row(row_, 1);
            row_.clear();
            row_.reserve(width);
            cur_ = &row_;
        } else {
            cur_ = &map_.emplace(key, Row{}).first->second;
            cur_->reserve(width);
        }
        cur_key_ = key;
        return cur_;
    }
    // The row last found or added, if any.
    const Row *current() const { return cur_; }
    std::size_t size() const { return count_; }
    bool disordered() const { return disordered_; }
    void reserve(std::size_t rows, std::size_t cells, std::size_t text_bytes) {
        rows_.rows.reserve(rows, cells, text_bytes);
    }
    // The rows in the order of their numbers, through the row collector.
    RowList finish() {
        if (ordered_) {
            if (cur_)
                rows_.push_row(row_, 1);
        } else {
            for (auto &[k, row] : map_)
                rows_.push_row(row, 1);
        }
        cur_ = nullptr;
        return std::move(rows_.rows);
    }

  private:
    bool ordered_, disordered_ = false;
    Rows rows_;
    Row row_;
    std::map<std::uint64_t, Row> map_;
    Row *cur_ = nullptr;
    std::uint64_t cur_key_ = 0;
    std::size_t count_ = 0;
};

} // namespace scribola_formats::sheet
