// Tracked deletions of table structure. With change tracking on, deleting a
// row, column, cell or table that holds text marks the text deleted and marks
// the rows (every row for a table) or cells with the same revision; the
// structure itself goes when the deletion is accepted and its text is gone.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"
#include "tables/ops.hpp"

namespace scribola_engine::cmd::table {

using scribola_doc::Path;
using scribola_doc::StoryRef;
using scribola_doc::Table;

namespace {

constexpr std::string_view ALREADY_DELETED =
    "The table's text is already marked deleted; accept or reject the change first.";

// Nested tables deeper than this are left as they are.
constexpr std::size_t MAX_DEPTH = 64;

// A block path has 1 + 3k indices; a row's ends one index, a cell's two, past
// its table's.
std::size_t past_table(const Path& p) { return p.empty() ? 0 : (p.size() - 1) % 3; }

Path table_part(const Path& p) {
    return Path(std::vector<std::uint32_t>(p.ix.begin(), p.ix.end() - past_table(p)));
}

core_base::Result<void, CmdError> mark_structure(Session& s, StoryRef story,
                                                 const std::vector<Path>& blocks,
                                                 std::uint32_t rev) {
    for (const Path& p : blocks) {
        const std::size_t extra = past_table(p);
        SEVO_TRY(Table * t, s.document.table_mut(story, table_part(p)));
        if (extra == 0) {
            for (auto& row : t->rows)
                row.props.del = rev;
            continue;
        }
        const std::uint32_t r = p[p.size() - extra];
        if (r >= t->rows.size())
            continue;
        if (extra == 1) {
            t->rows[r].props.del = rev;
        } else if (const std::uint32_t c = p[p.size() - 1]; c < t->rows[r].cells.size()) {
            t->rows[r].cells[c].props.del = rev;
        }
    }
    return core_base::ok;
}

// The paths of the tables in `blocks` (`ix` their container's), each before
// the tables nested in it.
void table_paths(const scribola_doc::Blocks& blocks, std::vector<std::uint32_t>& ix,
                 std::vector<Path>& out, std::size_t depth) {
    if (depth > MAX_DEPTH)
        return;
    for (std::uint32_t k = 0; k < blocks.size(); ++k) {
        const Table* t = blocks[k]->table();
        if (!t)
            continue;
        ix.push_back(k);
        out.emplace_back(ix);
        for (std::uint32_t r = 0; r < t->rows.size(); ++r)
            for (std::uint32_t c = 0; c < t->rows[r].cells.size(); ++c) {
                ix.push_back(r);
                ix.push_back(c);
                table_paths(t->rows[r].cells[c].blocks, ix, out, depth + 1);
                ix.resize(ix.size() - 2);
            }
        ix.pop_back();
    }
}

bool holds_text(const scribola_doc::Blocks& blocks, std::size_t depth) {
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const scribola_doc::Block& b = *blocks[k];
        if (const auto* p = b.para(); p && !p->text.empty())
            return true;
        if (const Table* t = b.table(); t && depth < MAX_DEPTH)
            for (const auto& row : t->rows)
                for (const auto& cell : row.cells)
                    if (holds_text(cell.blocks, depth + 1))
                        return true;
    }
    return false;
}

bool row_holds_text(const scribola_doc::Row& row) {
    return std::any_of(row.cells.begin(), row.cells.end(),
                       [](const scribola_doc::Cell& c) { return holds_text(c.blocks, 0); });
}

// The grid columns a cell covers as [first, end), capped at the grid.
std::pair<std::size_t, std::size_t> columns_in_grid(const Table& t, std::size_t r, std::size_t c) {
    const auto [first, last] = tools::cell_grid_columns(t, r, c);
    return {std::min<std::size_t>(first, t.grid.size()),
            std::min<std::size_t>(std::size_t{last} + 1, t.grid.size())};
}

// Carries out one accepted deletion whose text is gone: a marked row, or the
// cells one revision marked once all of them are empty. The cells of a
// deleted column are all the cells lying wholly in its grid columns, so when
// every such cell bears the mark the columns go (narrowing wider cells that
// reach into them); otherwise each marked cell leaves its row. Answers
// whether something was done.
bool remove_one(Table& t, const std::function<bool(const std::optional<std::uint32_t>&)>& wanted) {
    for (std::size_t r = t.rows.size(); r-- > 0;)
        if (wanted(t.rows[r].props.del) && !row_holds_text(t.rows[r])) {
            t.delete_row(r);
            return true;
        }
    std::map<std::uint32_t, std::vector<std::pair<std::size_t, std::size_t>>> groups;
    for (std::size_t r = 0; r < t.rows.size(); ++r)
        for (std::size_t c = 0; c < t.rows[r].cells.size(); ++c)
            if (const auto& del = t.rows[r].cells[c].props.del; wanted(del))
                groups[*del].push_back({r, c});
    for (const auto& [rev, cells] : groups) {
        const bool empty = std::none_of(cells.begin(), cells.end(), [&](const auto& rc) {
            return holds_text(t.rows[rc.first].cells[rc.second].blocks, 0);
        });
        if (!empty)
            continue;
        std::set<std::size_t> cols;
        for (auto [r, c] : cells) {
            auto [a, b] = columns_in_grid(t, r, c);
            for (std::size_t g = a; g < b; ++g)
                cols.insert(g);
        }
        bool column = !cols.empty();
        for (std::size_t r = 0; r < t.rows.size() && column; ++r)
            for (std::size_t c = 0; c < t.rows[r].cells.size() && column; ++c) {
                auto [a, b] = columns_in_grid(t, r, c);
                bool inside = a < b;
                for (std::size_t g = a; g < b && inside; ++g)
                    inside = cols.contains(g);
                column = !inside || t.rows[r].cells[c].props.del == rev;
            }
        if (column && cols.size() >= t.grid.size()) {
            t.rows.clear();
        } else if (column) {
            for (auto g = cols.rbegin(); g != cols.rend(); ++g)
                t.delete_col(*g);
        } else {
            for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
                auto& row = t.rows[it->first].cells;
                row.erase(row.begin() + static_cast<std::ptrdiff_t>(it->second));
            }
            std::erase_if(t.rows, [](const scribola_doc::Row& row) { return row.cells.empty(); });
        }
        return true;
    }
    return false;
}

bool has_marks(const Table& t, const std::function<bool(const std::optional<std::uint32_t>&)>& wanted) {
    for (const auto& row : t.rows) {
        if (wanted(row.props.del))
            return true;
        for (const auto& cell : row.cells)
            if (wanted(cell.props.del))
                return true;
    }
    return false;
}

void clear_marks(Table& t, const std::function<bool(const std::optional<std::uint32_t>&)>& wanted) {
    for (auto& row : t.rows) {
        if (wanted(row.props.del))
            row.props.del.reset();
        for (auto& cell : row.cells)
            if (wanted(cell.props.del))
                cell.props.del.reset();
    }
}

} // namespace

std::optional<CmdResult> delete_tracked(Session& s, StoryRef story,
                                        const std::vector<Path>& blocks) {
    const std::vector<TextSpan> spans = block_spans(s, story, blocks);
    for (const auto& [a, b] : spans)
        if (auto ok = s.services.check_delete(s, a, b); !ok)
            return CmdResult(std::move(ok).take_err());
    if (!s.track_changes())
        return std::nullopt;
    auto any = [&](bool skip_deleted) {
        return std::any_of(spans.begin(), spans.end(), [&](const TextSpan& sp) {
            return has_text(s, sp.first, sp.second, skip_deleted);
        });
    };
    if (any(true)) {
        const std::uint32_t rev = new_revision(s, scribola_doc::Revision::Kind::Delete);
        for (auto it = spans.rbegin(); it != spans.rend(); ++it)
            if (auto r = delete_para_range(s, it->first, it->second, rev); !r)
                return CmdResult(std::move(r).take_err());
        if (auto r = mark_structure(s, story, blocks, rev); !r)
            return CmdResult(std::move(r).take_err());
        s.selection = session::Selection::caret(s.document.clamp(spans.front().first));
        return sel_result(s);
    }
    if (any(false)) {
        s.last_error = std::string(ALREADY_DELETED);
        return CmdResult(core_base::err(CmdError::failed(std::string(ALREADY_DELETED))));
    }
    return std::nullopt;
}

core_base::Result<void, CmdError> settle_deletions(Session& s, StoryRef story,
                                                   const std::set<std::uint32_t>* revs,
                                                   bool accept) {
    const scribola_doc::Blocks* blocks = s.document.story(story);
    if (!blocks)
        return core_base::ok;
    std::vector<Path> tables;
    std::vector<std::uint32_t> ix;
    table_paths(*blocks, ix, tables, 0);
    const auto wanted = [revs](const std::optional<std::uint32_t>& del) {
        return del && (!revs || revs->contains(*del));
    };
    // Last first: settling a table moves nothing that comes before it, and
    // the tables nested in it come after it.
    for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
        const scribola_doc::Block* b = s.document.block(story, *it);
        if (!b || !b->table() || !has_marks(*b->table(), wanted))
            continue;
        SEVO_TRY(Table * t, s.document.table_mut(story, *it));
        if (accept) {
            // Every step takes at least one marked row or cell away.
            std::size_t bound = 1;
            for (const auto& row : t->rows)
                bound += 1 + row.cells.size();
            while (bound-- > 0 && remove_one(*t, wanted)) {
            }
        }
        // What is left once every change is settled keeps no mark.
        if (!accept || !revs)
            clear_marks(*t, wanted);
        if (t->rows.empty())
            SEVO_CHECK(s.document.remove_block(story, *it));
    }
    return core_base::ok;
}

} // namespace scribola_engine::cmd::table
