#pragma once
// The files built into the library (see CMakeLists.txt).
#include <string_view>

namespace highlight::embedded {
std::string_view grammars(); // the packed grammar package
std::string_view notices();  // its licence texts, deflated
std::string_view powershell();
} // namespace highlight::embedded
