#pragma once
// American and British spellings and which of them each English dialect accepts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scribola_proof/lang.hpp"

namespace scribola_proof::en_variants {

struct Variant {
    std::string_view american;
    std::string_view british;
    std::array<uint8_t, 3> policy; // American, Canadian, British-spelling: u=0, b=1, *=2
};

// The records of a variants text, one per valid line, in line order.
std::vector<Variant> read_variants(std::string_view text);
// All records of the built-in list, read once.
const std::vector<Variant>& variants();

struct Tables {
    std::unordered_map<std::string, std::string> foreign;  // wrong here -> write instead
    std::unordered_map<std::string, std::string> accepted; // right here -> counterpart
};
// The tables of one English dialect, built once; nothing for other languages.
const Tables* tables(ProofLang lang);

bool is_foreign(std::string_view word, ProofLang lang);
std::optional<std::string> preferred(std::string_view word, ProofLang lang);
std::string inflect(std::string_view word, std::string_view suffix);

} // namespace scribola_proof::en_variants
