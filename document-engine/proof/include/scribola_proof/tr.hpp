#pragma once
// Turkish: a dictionary of its own kind (numeric flags, suffix rules only)
// and the Turkish word test with dotted and dotless i.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace scribola_proof::tr {

struct TrSuffixRule {
    std::string strip;
    std::string add;
    std::string condition;
};

class TrDict {
public:
    static TrDict from_hunspell(std::string_view affix_text, std::string_view word_text);
    bool contains(std::string_view word) const;
    bool empty() const { return stems.empty(); }

    std::unordered_map<std::string, std::vector<uint16_t>> stems;
    std::unordered_map<uint16_t, std::vector<TrSuffixRule>> rules;
    std::unordered_map<std::string, std::vector<std::pair<uint16_t, uint16_t>>> by_add;
    size_t max_add_chars = 0;
};

using TrHandle = std::shared_ptr<const TrDict>;
TrHandle dictionary();
void reload_dictionary();
bool is_correct_with(const TrDict& dict, std::string_view word);

} // namespace scribola_proof::tr

namespace scribola_proof::tr::suggest {
// "I" -> "ı", "İ" -> "i", everything else by its full lower-case mapping.
std::string turkish_to_lower(std::string_view text);
} // namespace scribola_proof::tr::suggest

namespace scribola_proof::tr::grammar {
// The first character upper-cased with i -> İ and ı -> I, the rest unchanged.
std::string turkish_capitalize(std::string_view word);
} // namespace scribola_proof::tr::grammar
