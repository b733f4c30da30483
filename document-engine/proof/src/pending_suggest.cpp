// Suggesters whose candidate rules are not written yet: they suggest nothing,
// which the entry points treat like a word without suggestions.
#include "scribola_proof/suggest.hpp"

namespace scribola_proof {

std::vector<std::string> pl::suggest::suggest_in(const AffixDict&, std::string_view, size_t) {
    return {};
}
std::vector<std::string> pt::suggest::suggest_in(const AffixDict&, std::string_view, size_t) {
    return {};
}
std::vector<std::string> ru::suggest::suggest_in(const AffixDict&, std::string_view, size_t) {
    return {};
}
std::vector<std::string> tr::suggest::suggest_with(const TrDict&, std::string_view, size_t) {
    return {};
}

} // namespace scribola_proof
