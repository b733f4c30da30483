// Suggestions for words from outside in Polish, Portuguese, Russian and
// Turkish over the installed dictionaries: never a crash, never more than
// asked for. Input: a selector byte, then the word.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scribola_proof/proof.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 200)
        return 0;
    static const scribola_proof::ProofLang langs[] = {
        scribola_proof::ProofLang::Pl, scribola_proof::ProofLang::Pt,
        scribola_proof::ProofLang::Ru, scribola_proof::ProofLang::Tr};
    auto lang = langs[data[0] % 4];
    size_t limit = (data[0] >> 2) % 8;
    std::string word(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto out = scribola_proof::suggest_in(word, limit, lang);
    if (out.size() > limit)
        std::abort();
    return 0;
}
