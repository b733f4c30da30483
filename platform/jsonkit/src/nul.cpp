#include "jsonkit/nul.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jsonkit {

namespace {

constexpr std::string_view kNul = "\\u0000";

// Whether the text holds the six bytes of the escape anywhere. Server texts
// hold many other escapes, and a search that stops at every backslash costs
// about twice as much on them as one that looks at the first, second, third
// and last bytes of sixteen places at once.
bool holds_nul_escape(std::string_view text) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const char* p = text.data();
    const std::size_t n = text.size();
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i u = _mm_set1_epi8('u');
    const __m128i zero = _mm_set1_epi8('0');
    auto at = [p](std::size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)); };
    // Sixteen starting places per step; the loads reach five bytes past them.
    for (; n - i >= 16 + kNul.size() - 1; i += 16) {
        const __m128i hits =
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(at(i), backslash), _mm_cmpeq_epi8(at(i + 1), u)),
                          _mm_and_si128(_mm_cmpeq_epi8(at(i + 2), zero), _mm_cmpeq_epi8(at(i + 5), zero)));
        for (auto m = static_cast<unsigned>(_mm_movemask_epi8(hits)); m; m &= m - 1)
            if (text.compare(i + static_cast<std::size_t>(__builtin_ctz(m)), kNul.size(), kNul) == 0)
                return true;
    }
#endif
    return text.find(kNul, i) != std::string_view::npos;
}

} // namespace

bool drop_nul_escapes(std::string_view text, std::string& out) {
    constexpr std::string_view nul = kNul;
    if (!holds_nul_escape(text))
        return false;
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\\') {
            out.push_back(text[i++]);
            continue;
        }
        if (text.compare(i, nul.size(), nul) == 0) {
            i += nul.size();
            continue;
        }
        // Any other escape goes over whole, so that "\\u0000" stays text.
        out.append(text.substr(i, 2));
        i += 2;
    }
    return true;
}

core_base::Result<Value, Error> parse_without_nul(std::string_view text) {
    ParseOptions options;
    options.drop_nul = true;
    return parse(text, options);
}

} // namespace jsonkit
