#pragma once
#include <string_view>

// Recognising Vietnamese text, which has no dictionary and must not be checked
// as English.
namespace scribola_proof::vi {
bool is_vietnamese_word(std::string_view word);
bool looks_vietnamese(std::string_view text);
} // namespace scribola_proof::vi
