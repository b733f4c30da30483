#pragma once
#include <string_view>

// Data built into the library (see embedded.cpp.in).
namespace scribola_proof::embedded {
std::string_view en_list();       // raw DEFLATE stream of the hyphenated English list
std::string_view en_supplement(); // modern English words the list lacks
std::string_view en_variants();   // American/British spelling pairs with policies
std::string_view ru_supplement(); // modern Russian words with declension codes
} // namespace scribola_proof::embedded
