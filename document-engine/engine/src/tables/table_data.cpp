// Text turned into a table, tables sorted by a column, and the ready-made
// quick tables.
#include <algorithm>
#include <cmath>
#include <variant>

#include "core_base/text.hpp"
#include "scribola_doc/collate.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/table_cmds.hpp"
#include "tables/ops.hpp"
#include "tables/table_formula.hpp"
#include "tables/table_resize.hpp"

namespace scribola_engine::cmd::handlers {

using scribola_doc::Block;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::Table;
using session::Selection;
namespace txt = core_base::text;

namespace {

// The separator of a conversion: a character, or none for paragraph mode.
core_base::Result<std::optional<std::string>, CmdError> separator_arg(const jsonkit::Value& args) {
    const std::string sep(p::str(args, "separator").value_or("tab"));
    if (sep == "tab")
        return std::optional<std::string>("\t");
    if (sep == "comma")
        return std::optional<std::string>(",");
    if (sep == "paragraph")
        return std::optional<std::string>();
    if (sep == "other") {
        auto c = p::str(args, "char");
        if (!c || c->empty() || (*c)[0] == '\n' || (*c)[0] == '\r')
            return core_base::err(CmdError::bad_params("`char` (the separating character) is required with `other`"));
        const auto d = txt::utf8_decode(*c, 0);
        return std::optional<std::string>(std::string(c->substr(0, std::max<std::size_t>(d.length, 1))));
    }
    return core_base::err(CmdError::bad_params("unknown separator `" + sep + "`"));
}

// The paragraphs of the selection: siblings in one story, all paragraphs.
struct Lines {
    scribola_doc::StoryRef story;
    Path parent;
    std::uint32_t first = 0, last = 0;
};

core_base::Result<Lines, CmdError> text_table_lines(const Session& s) {
    auto [a, b] = s.selection.ordered();
    if (!(a.story == b.story) || a.path.ix.empty() || b.path.ix.empty() || a.path.ix.size() != b.path.ix.size() ||
        !std::equal(a.path.ix.begin(), a.path.ix.end() - 1, b.path.ix.begin()))
        return core_base::err(CmdError::failed("select paragraphs to convert"));
    Lines l{a.story, Path(std::vector<std::uint32_t>(a.path.ix.begin(), a.path.ix.end() - 1)), a.path.ix.back(),
            b.path.ix.back()};
    for (std::uint32_t i = l.first; i <= l.last; ++i) {
        auto ix = l.parent.ix;
        ix.push_back(i);
        const auto* block = s.document.block(l.story, Path(std::move(ix)));
        if (!block || !block->para())
            return core_base::err(CmdError::failed("select only paragraphs to convert"));
    }
    return l;
}

Path child(const Path& parent, std::uint32_t i) {
    auto ix = parent.ix;
    ix.push_back(i);
    return Path(std::move(ix));
}

// The byte ranges of a paragraph's text between separators, narrowed to
// leave out white space at both ends.
std::vector<std::pair<std::size_t, std::size_t>> piece_ranges(const std::string& text,
                                                              const std::optional<std::string>& sep) {
    std::vector<std::pair<std::size_t, std::size_t>> raw;
    if (!sep || *sep == "\xEF\xBF\xBC") {
        raw.push_back({0, text.size()});
    } else {
        std::size_t start = 0;
        for (;;) {
            const std::size_t at = text.find(*sep, start);
            if (at == std::string::npos) {
                raw.push_back({start, text.size()});
                break;
            }
            raw.push_back({start, at});
            start = at + sep->size();
        }
    }
    for (auto& [a, b] : raw) {
        const std::string_view part = std::string_view(text).substr(a, b - a);
        const std::string_view trimmed = txt::trim_white_space(part);
        if (trimmed.empty()) {
            b = a;
        } else {
            a += std::size_t(trimmed.data() - part.data());
            b = a + trimmed.size();
        }
    }
    return raw;
}

core_base::Result<Paragraph, CmdError> cut_piece(const Paragraph& p, std::size_t a, std::size_t b) {
    Paragraph copy = p;
    if (b < copy.text.size())
        SEVO_CHECK(copy.split_off(b));
    if (a == 0)
        return copy;
    SEVO_TRY(auto piece, copy.split_off(a));
    return piece;
}

} // namespace

CmdResult table_from_text(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto sep, separator_arg(args));
    const std::string autofit(p::str(args, "autofit").value_or("initial"));
    if (autofit != "initial" && autofit != "fixed" && autofit != "contents" && autofit != "window")
        return core_base::err(CmdError::bad_params("unknown AutoFit behavior `" + autofit + "`"));
    float width = 0;
    if (autofit == "initial" || autofit == "fixed") {
        const jsonkit::Value* w = args.get("width");
        if (w && !w->is_null()) {
            const double v = w->is_number() ? w->get_number().f64() : -1;
            if (!w->is_number() || !(v >= 0 && v <= 1584))
                return core_base::err(CmdError::bad_params("`width` must be between 0 and 1584 pt (22 in)"));
            width = float(v);
        }
    }
    std::optional<std::uint32_t> columns;
    if (const jsonkit::Value* c = args.get("columns"); c && c->is_number() && c->get_number().f64() >= 0) {
        const double v = std::trunc(c->get_number().f64());
        columns = std::uint32_t(std::clamp(v, 1.0, 63.0));
    }
    SEVO_TRY(auto lines, text_table_lines(s));
    // Cut every paragraph into its pieces.
    std::vector<std::vector<Paragraph>> pieces;
    for (std::uint32_t i = lines.first; i <= lines.last; ++i) {
        const Paragraph& p = *s.document.block(lines.story, child(lines.parent, i))->para();
        std::vector<Paragraph> row;
        for (auto [a, b] : piece_ranges(p.text, sep)) {
            SEVO_TRY(auto piece, cut_piece(p, a, b));
            row.push_back(std::move(piece));
        }
        pieces.push_back(std::move(row));
    }
    std::size_t cols = 1;
    if (columns)
        cols = *columns;
    else if (sep)
        for (const auto& r : pieces)
            cols = std::max(cols, r.size());
    if (cols > scribola_doc::table::MAX_COLS)
        return core_base::err(CmdError::failed("a table can have at most 63 columns"));
    std::vector<std::vector<Paragraph>> rows;
    if (sep) {
        for (auto& r : pieces)
            for (std::size_t k = 0; k < r.size(); k += cols)
                rows.emplace_back(std::make_move_iterator(r.begin() + std::ptrdiff_t(k)),
                                  std::make_move_iterator(r.begin() + std::ptrdiff_t(std::min(k + cols, r.size()))));
    } else {
        std::vector<Paragraph> flat;
        for (auto& r : pieces)
            for (auto& p : r)
                flat.push_back(std::move(p));
        for (std::size_t k = 0; k < flat.size(); k += cols)
            rows.emplace_back(std::make_move_iterator(flat.begin() + std::ptrdiff_t(k)),
                              std::make_move_iterator(flat.begin() + std::ptrdiff_t(std::min(k + cols, flat.size()))));
    }
    if (rows.size() > scribola_doc::table::MAX_ROWS)
        return core_base::err(CmdError::failed("a table can have at most " +
                                               std::to_string(scribola_doc::table::MAX_ROWS) + " rows"));
    Table t = Table::new_(std::uint32_t(std::max<std::size_t>(rows.size(), 1)), std::uint32_t(cols),
                          table::text_width(s));
    if (width > 0) {
        for (float& g : t.grid)
            g = width;
        for (auto& r : t.rows)
            for (auto& c : r.cells)
                c.props.width = width;
    }
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size() && c < t.rows[r].cells.size(); ++c)
            t.rows[r].cells[c].blocks = {scribola_doc::para_block(std::move(rows[r][c]))};
    // The last paragraph removed keeps its properties for a paragraph after
    // the table when nothing would follow it.
    Paragraph last_para = *s.document.block(lines.story, child(lines.parent, lines.last))->para();
    for (std::uint32_t i = lines.last + 1; i-- > lines.first;)
        SEVO_CHECK(s.document.remove_block(lines.story, child(lines.parent, i)));
    const Path at = child(lines.parent, lines.first);
    SEVO_CHECK(s.document.insert_block(lines.story, at, Block(std::move(t))));
    const Path after = child(lines.parent, lines.first + 1);
    if (!s.document.block(lines.story, after)) {
        Paragraph empty;
        empty.props = last_para.props;
        empty.mark = last_para.mark;
        SEVO_CHECK(s.document.insert_block(lines.story, after, Block(std::move(empty))));
    }
    auto cell = at.ix;
    cell.insert(cell.end(), {0, 0, 0});
    s.selection = Selection::caret(s.document.clamp(Pos{lines.story, Path(std::move(cell)), 0}));
    if (autofit != "initial")
        return table_autofit(s, jsonkit::Value(jsonkit::Object{{"mode", autofit}}));
    return sel_result(s);
}

CmdResult table_to_text(Session& s, const jsonkit::Value& args) {
    auto at = table::caret_place(s);
    if (!at)
        return core_base::err(table::not_in_table(s));
    const auto* block = s.document.block(at->story, at->table);
    const Table* current = block ? block->table() : nullptr;
    if (!current)
        return core_base::err(CmdError::failed("no table"));
    SEVO_TRY(auto sep, separator_arg(args));
    if (current->rows.empty())
        return core_base::err(CmdError::failed("no table"));
    // The rows: the whole table for the caret alone, else the selected rows.
    const auto cells = table::selected_cells(s);
    std::size_t first = 0, last = current->rows.size() - 1;
    const bool ranged = s.cell_range() != nullptr;
    if (cells.size() > 1 || (cells.size() == 1 && ranged)) {
        first = SIZE_MAX;
        last = 0;
        for (auto [r, c] : cells) {
            first = std::min<std::size_t>(first, r);
            last = std::max<std::size_t>(last, r);
        }
        last = std::min(last, current->rows.size() - 1);
        first = std::min(first, last);
    }
    Table lead = *current;
    Table middle = lead.split_off(first);
    Table tail = middle.split_off(last - first + 1);
    std::vector<Block> out;
    for (auto& row : middle.rows) {
        if (!sep) {
            for (auto& cell : row.cells)
                for (const auto& b : cell.blocks) {
                    Block copy = *b;
                    if (auto* para = copy.para())
                        para->touch();
                    out.push_back(std::move(copy));
                }
            continue;
        }
        std::optional<Paragraph> line;
        auto close = [&] {
            if (line) {
                line->touch();
                out.emplace_back(std::move(*line));
                line.reset();
            }
        };
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            if (c > 0) {
                if (!line)
                    line.emplace();
                line->append(Paragraph::with_text(*sep, {}));
            }
            bool first_para = true;
            for (const auto& b : row.cells[c].blocks) {
                if (const auto* para = b->para()) {
                    if (first_para) {
                        if (!line)
                            line = *para;
                        else
                            line->append(*para);
                        first_para = false;
                    } else {
                        close();
                        line = *para;
                    }
                } else {
                    close();
                    out.push_back(*b);
                }
            }
        }
        close();
    }
    if (out.empty())
        out.emplace_back(Paragraph());
    const StoryRef story = at->story;
    const Path table_path = at->table;
    SEVO_CHECK(s.document.remove_block(story, table_path));
    auto ix = table_path.ix;
    std::uint32_t index = ix.back();
    ix.pop_back();
    const Path parent(std::move(ix));
    if (!lead.rows.empty())
        SEVO_CHECK(s.document.insert_block(story, child(parent, index++), Block(std::move(lead))));
    const std::uint32_t first_block = index;
    for (auto& b : out)
        SEVO_CHECK(s.document.insert_block(story, child(parent, index++), std::move(b)));
    if (!tail.rows.empty())
        SEVO_CHECK(s.document.insert_block(story, child(parent, index++), Block(std::move(tail))));
    s.block_selection.reset();
    s.selection = Selection::caret(s.document.clamp(Pos{story, child(parent, first_block), 0}));
    return sel_result(s);
}

namespace {

struct SortRow {
    bool is_number = false;
    double number = 0;
    scribola_doc::collate::SortKey key;
    scribola_doc::Row row;
};

std::optional<std::string> first_lang(const scribola_doc::Document& d, const scribola_doc::Blocks& blocks) {
    for (const auto& b : blocks)
        if (const auto* para = b->para()) {
            if (txt::trim_white_space(para->plain_text()).empty())
                continue;
            std::string l = para_lang(d, *para);
            return l.empty() ? std::nullopt : std::optional(l);
        }
    return std::nullopt;
}

// Gives every paragraph of the table (nested tables included) a fresh stamp,
// walking the table already borrowed for change rather than looking each
// paragraph up by its path.
void touch_cells(Table& t, std::size_t depth = 0) {
    if (depth > scribola_doc::MAX_WALK_DEPTH)
        return;
    for (auto& row : t.rows)
        for (auto& cell : row.cells)
            for (std::size_t i = 0; i < cell.blocks.size(); ++i) {
                scribola_doc::Block& b = cell.blocks[i].make_mut();
                if (auto* p = b.para())
                    p->touch();
                else if (auto* nested = b.table())
                    touch_cells(*nested, depth + 1);
            }
}

bool key_less(const SortRow& a, const SortRow& b) {
    if (a.is_number != b.is_number)
        return a.is_number;
    if (a.is_number) {
        // The total order of floats: finite keys compare by value.
        return a.number < b.number;
    }
    return a.key < b.key;
}

} // namespace

CmdResult table_sort(Session& s, const jsonkit::Value& args) {
    std::size_t column = 0;
    if (const jsonkit::Value* c = args.get("column"); c && c->is_number() && c->get_number().f64() >= 0)
        column = std::size_t(std::min(c->get_number().f64(), 1e9));
    const bool descending = p::boolean(args, "descending").value_or(false);
    const auto header_arg = p::boolean(args, "header");
    auto at = table::caret_place(s);
    if (!at)
        return core_base::err(table::not_in_table(s));
    const auto* block = s.document.block(at->story, at->table);
    const Table* current = block ? block->table() : nullptr;
    if (!current)
        return core_base::err(CmdError::failed("no table"));
    std::size_t header = header_arg ? (*header_arg ? 1 : 0)
                                    : (!current->rows.empty() && current->rows[0].props.header ? 1 : 0);
    header = std::min(header, current->rows.size());
    // Each row's own language, looked up once; the first of them is the table's.
    std::vector<std::optional<std::string>> row_langs(current->rows.size());
    std::optional<std::string> lang;
    for (std::size_t r = header; r < current->rows.size(); ++r)
        if (column < current->rows[r].cells.size()) {
            row_langs[r] = first_lang(s.document, current->rows[r].cells[column].blocks);
            if (!lang)
                lang = row_langs[r];
        }
    if (!lang) {
        if (std::string d = doc_lang(s.document); !d.empty())
            lang = d;
        else if (s.default_language)
            lang = *s.default_language;
    }
    SEVO_TRY(Table * t, table::borrow_table(s, *at));
    std::vector<SortRow> keyed;
    keyed.reserve(t->rows.size() - header);
    for (std::size_t r = header; r < t->rows.size(); ++r) {
        SortRow k;
        std::string text;
        std::optional<std::string> row_lang = lang;
        if (column < t->rows[r].cells.size()) {
            const auto& cell = t->rows[r].cells[column];
            text = std::string(txt::trim_white_space(table_formula::cell_text(cell.blocks)));
            if (row_langs[r])
                row_lang = row_langs[r];
        }
        const std::optional<std::string_view> lv =
            row_lang ? std::optional<std::string_view>(*row_lang) : std::nullopt;
        if (auto n = table_formula::parse_number(text, lv); n && std::isfinite(*n)) {
            k.is_number = true;
            k.number = *n;
        } else {
            k.key = scribola_doc::collate::sort_key(text, row_lang.value_or(""));
        }
        k.row = std::move(t->rows[r]);
        keyed.push_back(std::move(k));
    }
    if (descending)
        std::stable_sort(keyed.begin(), keyed.end(), [](const SortRow& a, const SortRow& b) { return key_less(b, a); });
    else
        std::stable_sort(keyed.begin(), keyed.end(), key_less);
    for (std::size_t i = 0; i < keyed.size(); ++i)
        t->rows[header + i] = std::move(keyed[i].row);
    touch_cells(*t);
    return sel_result(s);
}

CmdResult table_quick(Session& s, const jsonkit::Value& args) {
    const std::string kind(p::str(args, "kind").value_or("tabular"));
    using Rows = std::vector<std::vector<std::string>>;
    Rows rows;
    std::string style = "GridTable4AccentBlue";
    if (kind == "calendar") {
        style = "GridTable1Light";
        rows.push_back({"M", "T", "W", "T", "F", "S", "S"});
        int day = 1;
        for (int w = 0; w < 6; ++w) {
            std::vector<std::string> week;
            for (int d = 0; d < 7; ++d) {
                const int slot = w * 7 + d;
                if (slot >= 2 && day <= 31)
                    week.push_back(std::to_string(day++));
                else
                    week.push_back("");
            }
            rows.push_back(std::move(week));
        }
    } else if (kind == "matrix") {
        rows = {{"", "Column A", "Column B", "Column C"},
                {"Row 1", "1", "2", "3"},
                {"Row 2", "4", "5", "6"},
                {"Row 3", "7", "8", "9"}};
    } else {
        rows = {{"Item", "Needed"}, {"Books", "1"},  {"Magazines", "3"}, {"Notebooks", "1"},
                {"Paper pads", "1"}, {"Pens", "3"}, {"Pencils", "2"}};
    }
    std::size_t cols = 0;
    for (const auto& r : rows)
        cols = std::max(cols, r.size());
    Table t = Table::new_(std::uint32_t(rows.size()), std::uint32_t(cols), table::text_width(s));
    t.props.style = style;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].empty())
                t.rows[r].cells[c].blocks = {scribola_doc::para_block(Paragraph::with_text(rows[r][c], {}))};
    t.rows[0].props.header = true;
    SEVO_TRY(auto deleted, delete_selection(s));
    SEVO_TRY(auto split, s.document.split_paragraph(deleted.pos));
    SEVO_CHECK(s.document.insert_block(split.story, split.path, Block(std::move(t))));
    auto cell = split.path.ix;
    cell.insert(cell.end(), {0, 0, 0});
    s.selection = Selection::caret(Pos{split.story, Path(std::move(cell)), 0});
    return sel_result(s);
}

} // namespace scribola_engine::cmd::handlers
