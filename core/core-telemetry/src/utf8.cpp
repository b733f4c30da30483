/*
 * Checks and repairs UTF-8 with one shared decoder step, sequence. Both valid and lossy advance by
 * the length it returns; on 0 the first gives up, while the second writes a replacement character
 * and resumes further on.
 */
#include "utf8.hpp"

namespace core_telemetry::utf8 {

namespace {

// The length of the well-formed sequence at `i`, or 0.
std::size_t sequence(std::string_view s, std::size_t i) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = at(i);
    if (c < 0x80)
        return 1;
    std::size_t n;
    // Bounds for the second byte only; four lead bytes narrow them below.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // E0 80 to E0 9F would be overlong forms of values below U+0800.
        if (c == 0xE0)
            lo = 0xA0;
        // ED A0 and above would encode the surrogates U+D800 to U+DFFF.
        if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        // F0 80 to F0 8F would be overlong forms of values below U+10000.
        if (c == 0xF0)
            lo = 0x90;
        // F4 90 and above would pass U+10FFFF.
        if (c == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    if (i + 1 >= s.size() || at(i + 1) < lo || at(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (i + k >= s.size() || (at(i + k) & 0xC0) != 0x80)
            return 0;
    return n;
}

} // namespace

bool valid(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = sequence(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = sequence(s, i);
        if (n > 0) {
            out.append(s.substr(i, n));
            i += n;
            continue;
        }
        out += "\xEF\xBF\xBD";
        // Skip the maximal prefix of a valid sequence as one unit.
        std::size_t k = i + 1;
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte sets how many bytes one replacement may cover. For E2 82 41 the limit is
        // 3, but 41 is no continuation byte, so E2 82 becomes one U+FFFD and the walk resumes at
        // 41.
        std::size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
        while (k < s.size() && k - i < want && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80)
            ++k;
        i = (want == 1) ? i + 1 : k;
    }
    return out;
}

} // namespace core_telemetry::utf8
