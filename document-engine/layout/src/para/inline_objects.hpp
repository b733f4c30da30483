#pragma once
// The clusters of the inline objects a paragraph's text shows (fields, note
// references, equations).
#include <cstdint>
#include <memory>

#include "scribola_layout/builder.hpp"
#include "scribola_layout/para.hpp"

#include "scribola_doc/para.hpp"

namespace scribola_layout::para {

// Appends the object's clusters over paragraph bytes [start, end) in the
// run's formatting; false, with nothing appended, for kinds laid out
// elsewhere or not at all.
bool inline_object_clusters(Builder &b, ParaLayout &out, const ParaInput &in, const scribola_doc::InlineObject &obj,
                            std::uint64_t index, const std::shared_ptr<const ResolvedChar> &rc, std::uint64_t start,
                            std::uint64_t end);

} // namespace scribola_layout::para
