#pragma once
// OpenDocument text: the reading routines shared by the package reader.
#include <optional>
#include <string_view>

#include "scribola_doc/section.hpp"

namespace scribola_formats::odt {

// The reference without its leading "./" pairs.
std::string_view strip_dot_slash(std::string_view ref);
// The candidate columns when they differ from those in force (one column
// and no columns count as the same); nothing otherwise.
std::optional<scribola_doc::section::Columns>
changed_columns(std::optional<scribola_doc::section::Columns> candidate,
                const scribola_doc::section::Columns &current);

} // namespace scribola_formats::odt
