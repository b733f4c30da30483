#pragma once
// Default list levels for the lists that commands and importers create.
#include <vector>

#include "scribola_doc/document.hpp"

namespace scribola_doc::numbering {

enum class ListKind : std::uint8_t { Bullet, Numbered };

// Nine levels: bullets cycle U+2022, U+25CB, U+25AA; numbers read "%1.",
// "%2." ... in decimal, lower letter and lower roman by level modulo 3.
std::vector<Numbering::Level> levels_for(ListKind kind);

} // namespace scribola_doc::numbering
