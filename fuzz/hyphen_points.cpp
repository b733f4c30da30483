// Hyphenation of text from outside, in any language: never a crash, and every
// break lies inside the text, ascending. Input: a language byte, then UTF-8
// text (ill-formed bytes included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scribola_proof/hyphen.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    auto lang = static_cast<scribola_proof::ProofLang>(data[0] % 18);
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    scribola_proof::hyphen::HyphenOptions options{data[0] % 7u, data[0] % 3u, data[0] % 4u,
                                                  (data[0] & 0x80) != 0};
    auto points = scribola_proof::hyphen::hyphen_points_in(text, options, lang);
    auto [all, source] = scribola_proof::hyphen::word_breaks_in(text, lang);
    (void)source;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == 0 || all[i] >= text.size() || (i > 0 && all[i] <= all[i - 1]))
            std::abort();
    }
    if (points.size() > all.size())
        std::abort();
    return 0;
}
