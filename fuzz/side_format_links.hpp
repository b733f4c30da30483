/*
 * Walks a tree of parsed blocks and puts the link of each text piece it reaches to the safe-link
 * check.
 */
#pragma once
// What the side-format readers' fuzz targets check of every link they keep:
// that the safe-link check accepts it. Aborts otherwise.
#include <cstdlib>
#include <vector>

#include "scribola_doc/link.hpp"
#include "scribola_formats/model.hpp"

// Calls itself for the blocks inside notes, text boxes and table cells, so its depth follows the
// nesting of the document. Kinds not named here are passed over, so a new kind that holds blocks
// needs its own branch.
inline void check_links(const std::vector<scribola_formats::model::FBlock> &blocks) {
    using namespace scribola_formats::model;
    for (const FBlock &b : blocks) {
        if (const Para *p = b.para()) {
            for (const Inline &i : p->inlines) {
                if (auto *t = std::get_if<Text>(&i)) {
                    if (t->fmt.link && !scribola_doc::link::is_safe_href(*t->fmt.link))
                        std::abort();
                } else if (auto *n = std::get_if<Note>(&i)) {
                    check_links(n->blocks);
                } else if (auto *x = std::get_if<TextBox>(&i)) {
                    check_links(x->blocks);
                }
            }
        } else if (const FTable *t = b.table()) {
            for (const auto &row : t->rows)
                for (const Cell &c : row)
                    check_links(c.blocks);
        }
    }
}
