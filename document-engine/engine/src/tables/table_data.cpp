// Text turned into a table, tables sorted by a column, and the ready-made
// quick tables.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

#include "core_base/text.hpp"
#include "scribola_doc/collate.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/table_cmds.hpp"
#include "shared/command_helpers.hpp"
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

// A place in the blocks a table-to-text conversion builds: the block's index
// and, in a paragraph, a byte offset.
struct OutPos {
    std::size_t block = 0, off = 0;
};

// The content controls a conversion carries over, with the places where they
// start and end; put into the built blocks once they are all there.
class ControlMarks {
public:
    void start(OutPos at, std::vector<scribola_doc::ContentControl> open) {
        if (!open.empty())
            marks_.push_back(Mark{at, std::move(open), 0, marks_.size()});
    }
    void end(OutPos at, std::uint32_t close) {
        if (close > 0)
            marks_.push_back(Mark{at, {}, close, marks_.size()});
    }

    // Starts go in as start objects at their offset, one after another in
    // the order given, or onto a table's own list of starts; ends as end
    // objects (at most 1024 in one paragraph) or onto a table's count.
    core_base::Result<void, CmdError> apply(std::vector<Block>& out) {
        if (marks_.empty() || out.empty())
            return {};
        for (auto& m : marks_)
            m.at.block = std::min(m.at.block, out.size() - 1);
        // From the back, so that an object put in moves nothing still to come;
        // at one offset the later mark first, so the earlier one stands before it.
        std::sort(marks_.begin(), marks_.end(), [](const Mark& a, const Mark& b) {
            if (a.at.block != b.at.block)
                return a.at.block > b.at.block;
            if (a.at.off != b.at.off)
                return a.at.off > b.at.off;
            return a.seq > b.seq;
        });
        std::size_t ends_block = SIZE_MAX, ends = 0;
        for (auto& m : marks_) {
            Block& b = out[m.at.block];
            if (auto* t = b.table()) {
                for (auto& c : m.open)
                    t->controls.open.push_back(std::move(c));
                t->controls.close = std::uint32_t(std::min<std::uint64_t>(
                    std::uint64_t{t->controls.close} + m.close, std::numeric_limits<std::uint32_t>::max()));
                continue;
            }
            Paragraph& p = *b.para();
            const std::size_t off = std::min(m.at.off, p.text.size());
            for (std::size_t i = m.open.size(); i-- > 0;) {
                const scribola_doc::CharProps props = p.text.empty() ? p.mark : p.props_at(std::min(off, p.text.size() - 1));
                SEVO_CHECK(p.insert_object(off, scribola_doc::InlineObject(scribola_doc::InlineObject::ControlStart{
                                                     std::move(m.open[i])}),
                                           props));
            }
            if (ends_block != m.at.block)
                ends_block = m.at.block, ends = 0;
            for (std::uint32_t k = 0; k < m.close && ends < MAX_END_MARKERS; ++k, ++ends) {
                const scribola_doc::CharProps props = p.text.empty() || off == 0 ? p.mark : p.props_at(off - 1);
                SEVO_CHECK(p.insert_object(off, scribola_doc::InlineObject(scribola_doc::InlineObject::ControlEnd{}),
                                           props));
            }
        }
        return {};
    }

private:
    static constexpr std::size_t MAX_END_MARKERS = 1024;
    struct Mark {
        OutPos at;
        std::vector<scribola_doc::ContentControl> open;
        std::uint32_t close = 0;
        std::size_t seq = 0;
    };
    std::vector<Mark> marks_;
};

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
    for (std::uint32_t i = lines.last + 1; i-- > lines.first;)
        SEVO_CHECK(s.document.remove_block(lines.story, child(lines.parent, i)));
    const Path at = child(lines.parent, lines.first);
    SEVO_CHECK(s.document.insert_block(lines.story, at, Block(std::move(t))));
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
    // Content controls of the converted rows survive: the table's own when
    // the converted rows begin or end it, and those of each row and cell, at
    // their own places: the rows and cells they belonged to are gone, and a
    // control kept around its own text keeps its extent.
    ControlMarks marks;
    std::vector<scribola_doc::ContentControl> table_open;
    if (lead.rows.empty())
        table_open = std::move(lead.controls.open);
    const std::uint32_t table_close = tail.rows.empty() ? tail.controls.close : 0;
    std::vector<Block> out;
    for (std::size_t r = 0; r < middle.rows.size(); ++r) {
        auto& row = middle.rows[r];
        // Where the row's first cell begins: the table's and the row's starts go there.
        bool row_started = false;
        auto row_start = [&](OutPos where) {
            if (row_started)
                return;
            row_started = true;
            if (r == 0)
                marks.start(where, std::move(table_open));
            marks.start(where, std::move(row.controls.open));
        };
        OutPos row_end{out.size(), 0};
        if (!sep) {
            for (auto& cell : row.cells) {
                bool cell_started = false;
                for (const auto& b : cell.blocks) {
                    const OutPos here{out.size(), 0};
                    if (!cell_started) {
                        row_start(here);
                        marks.start(here, std::move(cell.controls.open));
                        cell_started = true;
                    }
                    Block copy = *b;
                    if (auto* para = copy.para())
                        para->touch();
                    const std::size_t len = copy.para() ? copy.para()->text.size() : 0;
                    out.push_back(std::move(copy));
                    row_end = OutPos{out.size() - 1, len};
                }
                if (!cell_started) {
                    row_start(row_end);
                    marks.start(row_end, std::move(cell.controls.open));
                }
                marks.end(row_end, cell.controls.close);
            }
            row_start(row_end);
            marks.end(row_end, row.controls.close);
            if (r + 1 == middle.rows.size())
                marks.end(row_end, table_close);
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
        // The current paragraph takes the index it will have once closed.
        auto line_end = [&] { return OutPos{out.size(), line ? line->text.size() : 0}; };
        row_end = line_end();
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            auto& cell = row.cells[c];
            if (c > 0) {
                if (!line)
                    line.emplace();
                line->append(Paragraph::with_text(*sep, {}));
            }
            bool first_para = true, cell_started = false;
            OutPos cell_end{};
            auto cell_start = [&](OutPos where) {
                if (cell_started)
                    return;
                cell_started = true;
                row_start(where);
                marks.start(where, std::move(cell.controls.open));
            };
            for (const auto& b : cell.blocks) {
                if (const auto* para = b->para()) {
                    if (first_para) {
                        cell_start(line_end());
                        if (!line)
                            line = *para;
                        else
                            line->append(*para);
                        first_para = false;
                    } else {
                        close();
                        line = *para;
                    }
                    cell_end = line_end();
                } else {
                    close();
                    cell_start(OutPos{out.size(), 0});
                    cell_end = OutPos{out.size(), 0};
                    out.push_back(*b);
                }
            }
            if (!cell_started) {
                cell_start(line_end());
                cell_end = line_end();
            }
            marks.end(cell_end, cell.controls.close);
            row_end = cell_end;
        }
        row_start(line_end());
        marks.end(row_end, row.controls.close);
        if (r + 1 == middle.rows.size())
            marks.end(row_end, table_close);
        close();
    }
    if (out.empty())
        out.emplace_back(Paragraph());
    SEVO_CHECK(marks.apply(out));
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

// The plain text of a paragraph; the paragraph's own text, uncopied, when it
// holds no object (the text of a long table's cells mostly).
std::string_view plain_text_of(const Paragraph& p, std::string& scratch) {
    if (p.objects.empty() && p.text.find(scribola_doc::para::OBJ) == std::string::npos)
        return p.text;
    scratch = p.plain_text();
    return scratch;
}

// `cell_text` of the blocks, uncopied for a cell of one paragraph.
std::string_view cell_text_of(const scribola_doc::Blocks& blocks, std::string& scratch) {
    if (blocks.size() == 1)
        if (const auto* p = blocks.front()->para())
            return plain_text_of(*p, scratch);
    scratch = table_formula::cell_text(blocks);
    return scratch;
}

// The language of a paragraph, resolved once for each distinct pair of
// paragraph style and leading character formatting: the rows of a long table
// mostly share both.
class LangMemo {
public:
    explicit LangMemo(const scribola_doc::Document& d) : d_(d) {}

    std::optional<std::string> of(const Paragraph& p) {
        const scribola_doc::props::CharProps* src = &p.mark;
        for (const auto& run : p.runs)
            if (run.len != 0) {
                src = &run.props;
                break;
            }
        for (const auto& e : seen_)
            if (e.style == p.props.style && e.props == *src)
                return e.lang;
        std::string l = para_lang(d_, p);
        if (seen_.size() == 8)
            seen_.erase(seen_.begin());
        seen_.push_back(Entry{p.props.style, *src, l.empty() ? std::nullopt : std::optional(std::move(l))});
        return seen_.back().lang;
    }

    // The language of the first paragraph with text among the blocks.
    std::optional<std::string> first(const scribola_doc::Blocks& blocks) {
        for (const auto& b : blocks)
            if (const auto* para = b->para()) {
                if (txt::trim_white_space(plain_text_of(*para, scratch_)).empty())
                    continue;
                return of(*para);
            }
        return std::nullopt;
    }

private:
    struct Entry {
        scribola_doc::OptText style;
        scribola_doc::props::CharProps props;
        std::optional<std::string> lang;
    };
    const scribola_doc::Document& d_;
    std::vector<Entry> seen_;
    std::string scratch_;
};

// A row to sort: its index among the sorted rows, whether its key is a text,
// and the key's first eight bytes as a number (a text's collation bytes, a
// number's bits turned so that unsigned order is the total order of floats),
// which settle most comparisons without reaching the key itself.
struct SortItem {
    std::uint64_t prefix;
    std::uint32_t index;
    bool text;
};

std::uint64_t number_prefix(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
}

std::uint64_t text_prefix(std::string_view key) {
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < 8; ++i)
        out = (out << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return out;
}

// Numbers before texts; numbers by value in the total order of floats (equal
// numbers, "2.0" and "2", are equal keys: a column sorts by what its cells
// say, not how they are written, and rows of one value keep the order the
// user gave them); texts by their collation bytes (a shorter prefix first).
// Equal keys keep their order in both directions (the sort is stable).
struct SortOrder {
    const std::string& bytes;
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& spans; // (start, length) in `bytes`

    bool operator()(const SortItem& a, const SortItem& b) const {
        if (a.text != b.text)
            return b.text;
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return a.text && key(a.index) < key(b.index);
    }
    std::string_view key(std::uint32_t i) const {
        return std::string_view(bytes).substr(spans[i].first, spans[i].second);
    }
};

} // namespace

CmdResult sort_table(Session& s, const jsonkit::Value& args) {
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
    const std::size_t n = current->rows.size() - header;
    // The language of rows whose cell has none: the first row language, else
    // the document's, else the session's region setting.
    const std::optional<std::string> fallback = helpers::fallback_lang(s);
    // The rows are read once, in their order: a table the undo step shares is
    // copied row by row while each row's key is worked out from the copy just
    // made, so the cells are fetched from memory once. The copy is then put in
    // place of the shared table; an unshared table is sorted where it is.
    SEVO_TRY(scribola_doc::Blocks * list, s.document.container_mut(at->story, at->table));
    scribola_doc::BlockRef& ref = (*list)[at->table.last()];
    const bool in_place = ref.unique();
    Table copy;
    Table* t = nullptr;
    if (in_place) {
        t = ref.make_mut().table();
    } else {
        copy.props = current->props;
        copy.grid = current->grid;
        copy.controls = current->controls;
        copy.rows.reserve(current->rows.size());
        copy.rows.insert(copy.rows.end(), current->rows.begin(), current->rows.begin() + std::ptrdiff_t(header));
        t = &copy;
    }
    LangMemo langs(s.document);
    std::vector<SortItem> items(n);
    std::string bytes, scratch;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans(n);
    std::optional<std::string> lang;         // the table language, once a row gives one
    std::vector<std::uint32_t> provisional; // rows keyed with the fallback before that
    auto key_of = [&](std::uint32_t i, const scribola_doc::Row& row, const std::optional<std::string>& row_lang) {
        std::string_view text;
        if (column < row.cells.size())
            text = txt::trim_white_space(cell_text_of(row.cells[column].blocks, scratch));
        const std::optional<std::string_view> lv =
            row_lang ? std::optional<std::string_view>(*row_lang) : std::nullopt;
        SortItem& item = items[i];
        item.index = i;
        const std::size_t start = bytes.size();
        scribola_doc::collate::append_sort_bytes(bytes, text, lv.value_or(""));
        spans[i] = {std::uint32_t(start), std::uint32_t(bytes.size() - start)};
        if (auto v = table_formula::parse_number(text, lv); v && std::isfinite(*v)) {
            item.text = false;
            item.prefix = number_prefix(*v);
        } else {
            item.text = true;
            item.prefix = text_prefix(std::string_view(bytes).substr(start));
        }
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!in_place) {
            if (i + 8 < n)
                __builtin_prefetch(current->rows[header + i + 8].cells.data());
            copy.rows.push_back(current->rows[header + i]);
        }
        const scribola_doc::Row& row = t->rows[header + i];
        std::optional<std::string> row_lang;
        if (column < row.cells.size())
            row_lang = langs.first(row.cells[column].blocks);
        if (row_lang) {
            if (!lang)
                lang = row_lang;
            key_of(i, row, row_lang);
        } else {
            if (!lang)
                provisional.push_back(i);
            key_of(i, row, lang ? lang : fallback);
        }
    }
    // Rows keyed before the table language was known take it now.
    if (lang && lang != fallback)
        for (std::uint32_t i : provisional)
            key_of(i, t->rows[header + i], lang);
    const SortOrder order{bytes, spans};
    if (descending)
        std::stable_sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) { return order(b, a); });
    else
        std::stable_sort(items.begin(), items.end(), order);
    bool moved = false;
    for (std::uint32_t i = 0; i < n && !moved; ++i)
        moved = items[i].index != i;
    // The rows move with their properties and cells; rows already in order
    // leave the table as it is.
    if (moved) {
        std::vector<scribola_doc::Row> sorted;
        sorted.reserve(n);
        for (const auto& item : items)
            sorted.push_back(std::move(t->rows[header + item.index]));
        std::move(sorted.begin(), sorted.end(), t->rows.begin() + std::ptrdiff_t(header));
        if (!in_place)
            ref = scribola_doc::table_block(std::move(copy));
    }
    SEVO_CHECK(table::mark_table_changed(s, at->story, at->table));
    // The rows keep their cells: the runtime need not look for empty ones.
    if (at->story.is_body && at->table.size() == 1)
        s.moved_rows = Session::MovedRows{at->table.last(), block, s.document.body[at->table.last()].get()};
    return sel_result(s);
}

CmdResult quick_table(Session& s, const jsonkit::Value& args) {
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
