#pragma once
// Helpers shared by the font library's sources.
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/sfnt.hpp"

namespace scribola_fonts::fontdb {

std::vector<FaceRecord> catalog_face(const sfnt::Face& face, uint32_t index);
bool face_is_east_asian(const sfnt::Face& face);
// The thirteen built-in font files, in the order their faces are loaded.
std::vector<std::string_view> builtin_font_files();
// The family the system's font configuration gives a face that names none,
// else empty.
std::string configured_default_family();

} // namespace scribola_fonts::fontdb
