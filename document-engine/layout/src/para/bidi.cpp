// Bidirectional levels through ICU's implementation of the algorithm, with
// the levels of characters that the algorithm removes (X9) taken from the
// byte before them, and the line rule and visual order over clusters.
#include <algorithm>
#include <vector>

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include "para/utf8.hpp"
#include "scribola_layout/para.hpp"

namespace scribola_layout::para {

namespace {

bool removed_by_x9(UCharDirection d) {
    return d == U_BOUNDARY_NEUTRAL || d == U_LEFT_TO_RIGHT_EMBEDDING ||
           d == U_RIGHT_TO_LEFT_EMBEDDING || d == U_LEFT_TO_RIGHT_OVERRIDE ||
           d == U_RIGHT_TO_LEFT_OVERRIDE || d == U_POP_DIRECTIONAL_FORMAT;
}

// A character that can make some level odd in a left-to-right paragraph. The
// right-to-left embeddings, overrides and isolates count too (an override of
// Latin letters must still reverse them), and Arabic-Indic digits, whose
// brackets take the right-to-left direction.
bool opens_rtl(UCharDirection d) {
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_ARABIC_NUMBER ||
           d == U_RIGHT_TO_LEFT_EMBEDDING || d == U_RIGHT_TO_LEFT_OVERRIDE ||
           d == U_RIGHT_TO_LEFT_ISOLATE;
}

struct BidiHandle {
    UBiDi* p = ubidi_open();
    ~BidiHandle() {
        if (p) ubidi_close(p);
    }
};

} // namespace

std::vector<uint8_t> bidi_levels(std::string_view text, bool right_to_left) {
    std::vector<uint8_t> out;
    if (text.empty()) return out;
    // Most paragraphs hold nothing that opens right-to-left text: one look
    // at the bytes settles it (every such character lies past U+058F, so its
    // lead byte is 0xD6 or more).
    bool any_rtl = right_to_left;
    for (size_t i = 0; i < text.size() && !any_rtl;) {
        if (static_cast<unsigned char>(text[i]) < 0xD6) {
            ++i;
            continue;
        }
        size_t len;
        char32_t c = utf8::decode(text, i, len);
        if (c >= 0x0590 && opens_rtl(u_charDirection(UChar32(c)))) any_rtl = true;
        i += len;
    }
    if (!any_rtl) return out;
    std::vector<UChar> u16;
    std::vector<size_t> byte_of; // UTF-16 unit -> byte offset of its character
    u16.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t len;
        char32_t c = utf8::decode(text, i, len);
        if (c >= 0x10000) {
            u16.push_back(UChar(0xD7C0 + (c >> 10)));
            u16.push_back(UChar(0xDC00 | (c & 0x3FF)));
            byte_of.push_back(i);
            byte_of.push_back(i);
        } else {
            u16.push_back(UChar(c));
            byte_of.push_back(i);
        }
        i += len;
    }
    const uint8_t para_level = right_to_left ? 1 : 0;
    out.assign(text.size(), para_level);
    BidiHandle bidi;
    UErrorCode err = U_ZERO_ERROR;
    if (!bidi.p) return out;
    ubidi_setPara(bidi.p, u16.data(), int32_t(u16.size()), para_level, nullptr, &err);
    // The library's levels already put white space at a paragraph's end and
    // before tabs at the paragraph's level; lines apply that rule again over
    // their own clusters, so no line changes by it.
    const UBiDiLevel* levels = U_SUCCESS(err) ? ubidi_getLevels(bidi.p, &err) : nullptr;
    if (!levels || U_FAILURE(err)) return out;
    size_t unit = 0;
    uint8_t previous = para_level;
    for (size_t i = 0; i < text.size();) {
        size_t len;
        char32_t c = utf8::decode(text, i, len);
        uint8_t level = levels[unit] & ~UBIDI_LEVEL_OVERRIDE;
        if (removed_by_x9(u_charDirection(UChar32(c)))) level = previous;
        std::fill(out.begin() + i, out.begin() + i + len, level);
        previous = level;
        unit += c >= 0x10000 ? 2 : 1;
        i += len;
    }
    return out;
}

std::vector<uint64_t> visual_order(const std::vector<uint8_t>& levels) {
    std::vector<uint64_t> order(levels.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    uint8_t high = 0, low_odd = 0xFF;
    for (uint8_t l : levels) {
        high = std::max(high, l);
        if (l & 1) low_odd = std::min(low_odd, l);
    }
    if (low_odd == 0xFF) return order;
    for (int v = high; v >= low_odd; --v) {
        size_t i = 0;
        while (i < order.size()) {
            if (levels[order[i]] < v) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < order.size() && levels[order[j]] >= v) ++j;
            std::reverse(order.begin() + i, order.begin() + j);
            i = j;
        }
    }
    return order;
}

std::vector<uint8_t> line_levels(const ClusterList& clusters, uint64_t first, uint64_t end,
                                 const std::vector<uint8_t>& levels, bool right_to_left) {
    const uint8_t para_level = right_to_left ? 1 : 0;
    end = std::min<uint64_t>(end, clusters.size());
    first = std::min(first, end);
    std::vector<uint8_t> out(end - first, para_level);
    // Without levels every cluster stands at the paragraph's level.
    if (levels.empty()) return out;
    for (uint64_t i = first; i < end; ++i) {
        uint64_t s = clusters[i].start;
        if (s < levels.size()) out[i - first] = levels[s];
    }
    bool trailing = true;
    for (uint64_t k = end; k-- > first;) {
        const Cluster& c = clusters[k];
        switch (c.kind) {
        case ClusterKind::Tab:
        case ClusterKind::LineBreak:
            out[k - first] = para_level;
            trailing = true;
            break;
        case ClusterKind::Space:
        case ClusterKind::PageBreak:
        case ClusterKind::ColumnBreak:
            if (trailing) out[k - first] = para_level;
            break;
        default:
            if (c.width == 0) {
                if (trailing) out[k - first] = para_level;
            } else {
                trailing = false;
            }
        }
    }
    return out;
}

} // namespace scribola_layout::para
