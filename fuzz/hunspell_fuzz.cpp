// Hunspell affix and word files from outside: decoding, reading and querying
// must never crash. Input: the affix bytes, a NUL byte, the word bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dict_queries.hpp"
#include "scribola_proof/affix.hpp"
#include "scribola_proof/hunspell.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t nul = input.find('\0');
    std::string_view aff = input.substr(0, nul);
    std::string_view dic =
        nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    auto texts = scribola_proof::hunspell::decode(aff, dic);
    if (!texts)
        return 0;
    auto dict = scribola_proof::AffixDict::from_hunspell(texts->first, texts->second, {});
    if (!dict)
        return 0;
    query_dictionary(*dict);
    return 0;
}
