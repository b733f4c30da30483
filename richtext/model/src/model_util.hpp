#pragma once
// What the model's operations share: building command arguments, the body
// paragraph walk and small text tests.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "core_base/text.hpp"
#include "jsonkit/value.hpp"
#include "richtext_model/model.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_engine/session.hpp"

namespace richtext_model::detail {

using scribola_doc::Paragraph;
using scribola_doc::Pos;

using richtext_model::pos_arg;
// An argument object of the given members, in order.
jsonkit::Value args(std::initializer_list<std::pair<std::string_view, jsonkit::Value>> members);
inline jsonkit::Value no_args() {
    return jsonkit::Value(jsonkit::Object{});
}

// Calls visit(path indices, paragraph) for every paragraph of the body in reading
// order (table cells row by row, nested tables in place) until it answers
// false. Gives false when the walk was stopped.
template <class F> bool walk_body(const scribola_doc::Document &doc, F &&visit);

// The same position in the same paragraph at another offset.
inline Pos at_off(const Pos &p, std::size_t off) {
    return Pos{p.story, p.path, off};
}

// The paragraph at the focus, or null.
inline const Paragraph *focus_para(const scribola_engine::Session &s) {
    return s.document.para_at(s.selection.focus);
}

// The offset moved back onto the start of the character it falls in.
inline std::size_t char_start(std::string_view s, std::size_t off) {
    if (off > s.size())
        off = s.size();
    while (off > 0 && off < s.size() && core_base::text::utf8_continuation(s[off]))
        --off;
    return off;
}
// The character that ends at `off` (a boundary above 0): its start and value.
std::pair<std::size_t, char32_t> char_before(std::string_view s, std::size_t off);
// The character that starts at `off` (a boundary below the end).
char32_t char_at(std::string_view s, std::size_t off);

// ---- walk ----

template <class F>
bool walk_blocks(const scribola_doc::Blocks &blocks, std::vector<std::uint32_t> &path,
                 std::size_t depth, F &visit) {
    // Through the iterator: indexing finds the chunk of every block anew.
    std::uint32_t i = 0;
    for (const scribola_doc::BlockRef &ref : blocks) {
        const scribola_doc::Block &b = *ref;
        path.push_back(i++);
        if (const auto *p = b.para()) {
            if (!visit(std::as_const(path), *p))
                return false;
        } else if (const auto *t = b.table(); t && depth < scribola_doc::MAX_TABLE_NESTING) {
            for (std::size_t r = 0; r < t->rows.size(); ++r) {
                const auto &row = t->rows[r];
                for (std::size_t c = 0; c < row.cells.size(); ++c) {
                    path.push_back(static_cast<std::uint32_t>(r));
                    path.push_back(static_cast<std::uint32_t>(c));
                    if (!walk_blocks(row.cells[c].blocks, path, depth + 1, visit))
                        return false;
                    path.pop_back();
                    path.pop_back();
                }
            }
        }
        path.pop_back();
    }
    return true;
}

template <class F> bool walk_body(const scribola_doc::Document &doc, F &&visit) {
    std::vector<std::uint32_t> path;
    return walk_blocks(doc.body, path, 0, visit);
}

} // namespace richtext_model::detail
