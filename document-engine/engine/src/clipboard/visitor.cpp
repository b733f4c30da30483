// The paragraph visitor of the paste engine: every paragraph of one block,
// table cells included, handed over for change.
#include "scribola_doc/document.hpp"
#include "scribola_engine/paste.hpp"

namespace scribola_engine::cmd::paste {

// Deeper nesting is left untouched, so hostile documents cannot exhaust the stack.
constexpr std::size_t MAX_VISIT_DEPTH = 64;

void visit_paras_mut(scribola_doc::Block& block, std::size_t depth,
                     const std::function<void(scribola_doc::Paragraph&)>& visit) {
    if (depth > MAX_VISIT_DEPTH)
        return;
    if (scribola_doc::Paragraph* p = block.para()) {
        visit(*p);
        return;
    }
    for (scribola_doc::Row& row : block.table()->rows)
        for (scribola_doc::Cell& cell : row.cells)
            for (std::size_t i = 0; i < cell.blocks.size(); ++i)
                visit_paras_mut(cell.blocks[i].make_mut(), depth + 1, visit);
}

} // namespace scribola_engine::cmd::paste
