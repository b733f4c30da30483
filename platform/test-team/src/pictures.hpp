#pragma once
// The demo's pictures, built into the library from data/ (made by
// data/make_pictures.py).
#include <string_view>

namespace test_team::pictures {

std::string_view hory_jpg();
std::string_view jezero_png();
std::string_view chata_jpg();

} // namespace test_team::pictures
