#pragma once
#include <string_view>

// Data built into the library (see embedded.cpp.in).
namespace scribola_proof::embedded {
std::string_view en_list();       // raw DEFLATE stream of the hyphenated English list
std::string_view en_supplement(); // modern English words the list lacks
std::string_view en_variants();   // American/British spelling pairs with policies
std::string_view ru_supplement(); // modern Russian words with declension codes
// Hyphenation patterns in TeX notation, and exception words where a set has them.
std::string_view hyph_de();
std::string_view hyph_it();
std::string_view hyph_pl();
std::string_view hyph_pl_exceptions();
std::string_view hyph_pt();
std::string_view hyph_pt_exceptions();
std::string_view hyph_en();
} // namespace scribola_proof::embedded
