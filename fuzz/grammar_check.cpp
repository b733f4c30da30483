// Spelling and grammar findings of text from outside, in any mix of
// languages: never a crash, and every finding lies inside the text, start not
// after end, both on character boundaries (the commands cut the paragraph
// there). Input: a byte giving the number of language spans (0 to 3), three
// bytes per span (start and end as eighths of the text, language), then
// UTF-8 text (ill-formed bytes included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core_base/text.hpp"
#include "scribola_proof/proof.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    size_t spans = data[0] % 4;
    size_t head = 1 + 3 * spans;
    if (size < head)
        return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + head, size - head);
    if (text.size() > 100000)
        return 0;
    std::vector<scribola_proof::LangRange> runs;
    for (size_t k = 0; k < spans; ++k) {
        const uint8_t* s = data + 1 + 3 * k;
        runs.push_back({text.size() * (s[0] % 9) / 8, text.size() * (s[1] % 9) / 8,
                        static_cast<scribola_proof::ProofLang>(s[2] % 18)});
    }
    // The character boundaries as the proofing code decodes the text.
    std::vector<bool> boundary(text.size() + 1, false);
    for (size_t i = 0; i < text.size();) {
        boundary[i] = true;
        i += core_base::text::utf8_decode(text, i).length;
    }
    boundary[text.size()] = true;
    for (const scribola_proof::Issue& i :
         scribola_proof::check_text_with(text, runs, {}, true, (data[0] & 0x80) != 0)) {
        if (i.start > i.end || i.end > text.size() || !boundary[i.start] || !boundary[i.end])
            std::abort();
    }
    return 0;
}
