#pragma once
// The fonts a document carries into the process-wide font database (internal).
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace scribola_engine::io::containers {

// Those of the (family, font-file bytes) pairs that decode, under their
// family names; answers how many faces were new to the database.
std::size_t add_document_fonts(const std::vector<std::pair<std::string, std::string>>& fonts);

} // namespace scribola_engine::io::containers
