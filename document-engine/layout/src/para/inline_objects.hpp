#pragma once
// The clusters of the inline objects a paragraph's text shows (fields, note
// references, equations).
#include <cstdint>
#include <memory>

#include "scribola_layout/builder.hpp"
#include "scribola_layout/para.hpp"

#include "scribola_doc/opt_text.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/props.hpp"

namespace scribola_layout::para {

// The run's own character formatting and what it is resolved in: the
// paragraph's style and, inside a table, the table's formatting.
struct RunChars {
    const scribola_doc::props::CharProps &props;
    const scribola_doc::OptText &para_style;
    const scribola_doc::props::CharProps *table_chr = nullptr;
};

// Appends the object's clusters over paragraph bytes [start, end) in the
// run's formatting; false, with nothing appended, for kinds laid out
// elsewhere or not at all.
bool inline_object_clusters(Builder &b, ParaLayout &out, const ParaInput &in, const scribola_doc::InlineObject &obj,
                            std::uint64_t index, const RunChars &run, const std::shared_ptr<const ResolvedChar> &rc,
                            std::uint64_t start, std::uint64_t end);

} // namespace scribola_layout::para
