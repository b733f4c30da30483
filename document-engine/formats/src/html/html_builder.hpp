#pragma once
// The state of one HTML reading pass: open elements, open tables and cells,
// the paragraph being filled and where finished blocks go.
#include <optional>
#include <string>
#include <vector>

#include "scribola_formats/html.hpp"

namespace scribola_formats::html {

inline constexpr std::uint8_t kInline = 0, kBlock = 1, kHeading = 2, kQuote = 3, kPre = 4,
                              kList = 5, kItem = 6, kTable = 7, kRow = 8, kCell = 9, kHead = 10;
inline constexpr std::uint8_t kNoAlign = 255;
inline constexpr std::size_t kMaxOpen = 256;

struct El {
    std::string name;
    model::Fmt fmt;
    std::int32_t spacing_rule = -1; // -1 none, 0 multiple, 2 exactly (points)
    float spacing = 0;
    std::uint8_t kind = kInline;
    std::uint8_t level = 0;
    bool pre = false;
    bool break_before = false;
    bool break_after = false;
    bool has_para = false;
    std::uint8_t align = kNoAlign;
};

struct TableB {
    std::vector<std::vector<model::Cell>> rows;
    std::optional<std::vector<model::Cell>> row;
    bool border = false;
};

// The alignment that applies at the innermost of the first n entries: the
// first set alignment walking outward to (not including) the innermost
// table, else the table's own.
std::uint8_t cell_alignment(const std::vector<El> &stack, std::size_t n);

struct Builder {
    std::vector<std::vector<model::FBlock>> containers;
    std::vector<model::Cell> cells;
    std::vector<TableB> tables;
    std::vector<El> stack;
    model::FMeta meta;
    std::optional<model::Para> para;
    std::optional<std::string> title_buf;
    const PictureLoader *loader = nullptr;
    bool item_cont = false;
    bool pending_break = false;
    bool ends_pre = false;
    std::optional<bool> starts_pre;
    // Counts over `stack`, so that text and new paragraphs need not walk it.
    std::size_t open_heads = 0, open_pres = 0, open_breaks = 0;

    Builder() { containers.emplace_back(); }

    model::Para &current_para();
    void finish_para();
    void close_to(std::size_t depth);
    void start_tag(const std::string &name, const Attrs &attrs, bool self_closing);

    bool head_open() const { return open_heads > 0; }
    bool pre_open() const { return open_pres > 0; }
    void push_el(El el);
    // The innermost open element's formatting (plain when none is open).
    model::Fmt inner_fmt() const { return stack.empty() ? model::Fmt{} : stack.back().fmt; }

private:
    friend struct StartTags; // what start tags do at once (html_start_tag.cpp)
    void picture(const Attrs &attrs);
    void file_block(model::FBlock b);
};

} // namespace scribola_formats::html
