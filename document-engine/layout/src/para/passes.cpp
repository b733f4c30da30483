// Cluster passes: grid snapping, auto spacing, break opportunities through
// ICU's line breaking, split offsets and soft-hyphen points.
#include "para/passes.hpp"

#include <algorithm>
#include <cmath>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include "para/chars.hpp"
#include "para/utf8.hpp"
#include "scribola_doc/cluster.hpp"
#include "scribola_layout/kinsoku.hpp"
#include "scribola_layout/shape.hpp"
#include "scribola_proof/hyphen.hpp"
#include "scribola_proof/vi.hpp"

namespace scribola_layout::para::passes {

namespace {

bool alphanumeric(char32_t c) {
    return (c < 0x80 && ((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))) ||
           u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC) ||
           (U_GET_GC_MASK(UChar32(c)) & U_GC_N_MASK) != 0;
}

// Whether a line may start with c after a backslash: not with what the
// pairs keep to the character before it (closing marks, quotes, hyphens and
// other break-after marks, spaces, joiners and combining marks), nor with
// another backslash, which stays with the first.
bool may_open_a_line_after_backslash(char32_t c) {
    if (c == '\\') return false;
    switch (u_getIntPropertyValue(UChar32(c), UCHAR_LINE_BREAK)) {
    case U_LB_CLOSE_PUNCTUATION: case U_LB_CLOSE_PARENTHESIS: case U_LB_EXCLAMATION: case U_LB_INFIX_NUMERIC:
    case U_LB_BREAK_SYMBOLS: case U_LB_QUOTATION: case U_LB_HYPHEN: case U_LB_BREAK_AFTER: case U_LB_NONSTARTER:
    case U_LB_GLUE: case U_LB_COMBINING_MARK: case U_LB_ZWJ: case U_LB_WORD_JOINER: case U_LB_ZWSPACE:
    case U_LB_SPACE: case U_LB_MANDATORY_BREAK: case U_LB_CARRIAGE_RETURN: case U_LB_LINE_FEED:
    case U_LB_NEXT_LINE: case U_LB_SURROGATE:
        return false;
    default:
        return true;
    }
}

} // namespace

std::optional<uint64_t> BreakText::to_para(uint64_t at) const {
    if (!mapped) {
        if (at > text.size() || !utf8::is_boundary(text, at)) return std::nullopt;
        return at;
    }
    auto it = std::lower_bound(ends.begin(), ends.end(), std::make_pair(at, uint64_t(0)));
    if (it == ends.end() || it->first != at) return std::nullopt;
    return it->second;
}

BreakText break_text(std::string_view text, Ranges cut) {
    BreakText bt;
    if (cut.empty()) {
        bt.text = std::string(text);
        return bt;
    }
    std::sort(cut.begin(), cut.end());
    bt.mapped = true;
    size_t r = 0;
    for (size_t i = 0; i < text.size();) {
        size_t len;
        utf8::decode(text, i, len);
        while (r < cut.size() && cut[r].second <= i) ++r;
        bool inside = r < cut.size() && cut[r].first <= i && i < cut[r].second;
        if (!inside) {
            bt.text.append(text.substr(i, len));
            bt.ends.emplace_back(bt.text.size(), i + len);
        }
        i += len;
    }
    return bt;
}

std::vector<uint64_t> break_positions(std::string_view text) {
    std::vector<uint64_t> out;
    if (text.empty()) return out;
    out.reserve(text.size() / 4 + 4); // about one break a word
    // One line iterator per thread, pointed at each text: opening one builds
    // its rule tables.
    struct Cached {
        UBreakIterator* it = nullptr;
        ~Cached() {
            if (it) ubrk_close(it);
        }
    };
    thread_local Cached cached;
    UErrorCode err = U_ZERO_ERROR;
    if (!cached.it) {
        cached.it = ubrk_open(UBRK_LINE, "", nullptr, 0, &err);
        if (U_FAILURE(err)) cached.it = nullptr;
        err = U_ZERO_ERROR;
    }
    UBreakIterator* it = cached.it;
    UText* ut = utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &err);
    if (it && U_SUCCESS(err)) ubrk_setUText(it, ut, &err);
    if (it && U_SUCCESS(err)) {
        for (int32_t p = ubrk_following(it, 0); p != UBRK_DONE; p = ubrk_next(it)) {
            bool hard = ubrk_getRuleStatus(it) >= UBRK_LINE_HARD;
            if (size_t(p) >= text.size() && hard) continue;
            out.push_back(uint64_t(p));
        }
    }
    if (ut) utext_close(ut);
    // A slash keeps to the word after it.
    std::erase_if(out, [&](uint64_t p) {
        return p > 0 && p < text.size() && text[p - 1] == '/' && alphanumeric(utf8::at(text, p));
    });
    for (uint64_t p : slash_break_points(text)) out.push_back(p);
    // A path's backslash ends a line before whatever may open one after it
    // (a name, a "<" or a bracket; not a closing mark, a quote, a hyphen or
    // another backslash), and a drive's colon keeps the backslash after it
    // ("C:\"): the break iterator's pairs keep a backslash to the letters on
    // both sides and part a colon from one, which would cut such paths
    // character by character in a narrow column.
    std::erase_if(out, [&](uint64_t p) { return p > 0 && p < text.size() && text[p - 1] == ':' && text[p] == '\\'; });
    for (size_t p = text.find('\\'); p != std::string_view::npos; p = text.find('\\', p + 1))
        if (p > 0 && p + 1 < text.size() && !chars::is_white_space(utf8::at(text, p - 1)) &&
            may_open_a_line_after_backslash(utf8::at(text, p + 1)))
            out.push_back(p + 1);
    // A hyphen may end a line before a digit; and before a letter also
    // where it stands after a space (an option's "-name"), which the break
    // iterator's rules keep whole and the standard pairs do not.
    for (size_t p = text.find('-'); p != std::string_view::npos; p = text.find('-', p + 1)) {
        if (p + 1 >= text.size()) continue;
        const char32_t next = utf8::at(text, p + 1);
        if ((next >= '0' && next <= '9') ||
            (p > 0 && (text[p - 1] == ' ' || text[p - 1] == '\t') && u_hasBinaryProperty(UChar32(next), UCHAR_ALPHABETIC)))
            out.push_back(p + 1);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool snap_to_grid(Builder& b, const ResolvedPara& props, const Grid& grid, std::string_view text) {
    if (!props.snap_to_grid || !grid.char_grid) return false;
    float pitch = std::isfinite(grid.char_pitch) ? std::clamp(grid.char_pitch, 1.0f, 1584.0f) : 10.5f;
    float base = std::isfinite(grid.base_size) ? std::max(grid.base_size, 1.0f) : 10.5f;
    // Grid snapping moves most glyphs: they are changed unpacked, at once.
    std::vector<Glyph> glyphs = b.glyphs.to_vector();
    for (size_t i = 0; i < b.clusters.size(); ++i) {
        const Cluster c = b.clusters[i];
        if ((c.kind != ClusterKind::Text && c.kind != ClusterKind::Space) || !(c.width > 0)) continue;
        bool ea = c.start < text.size() && chars::is_grid_east_asian(utf8::at(text, c.start));
        if (!ea && !(c.kind == ClusterKind::Text && grid.snap_all)) continue;
        float n = ea ? std::round(b.style_runs[c.style_run].size / base)
                     : std::ceil(c.width / pitch - 0.01f);
        if (!std::isfinite(n)) n = 1;
        n = std::clamp(n, 1.0f, 64.0f);
        float w = pitch * n;
        float dx = (w - c.width) * 0.5f;
        for (uint32_t g = c.first_glyph; g < c.end_glyph; ++g) glyphs[g].x += dx;
        b.clusters.set_width(i, w);
    }
    b.glyphs = std::move(glyphs);
    return true;
}

void auto_space(Builder& b, const ResolvedPara& props, std::string_view text,
                std::vector<std::pair<uint64_t, float>>& spaces) {
    if (!props.auto_space_de && !props.auto_space_dn) return;
    // Space is added only next to an East Asian letter, and those all take
    // a UTF-8 lead byte of 0xE2 or more: text without one has nothing to do.
    auto may_have_east_asian = [](std::string_view s) {
        return std::any_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0xE2; });
    };
    if (!may_have_east_asian(text) &&
        std::none_of(b.inline_texts.begin(), b.inline_texts.end(),
                     [&](const InlineText& it) { return may_have_east_asian(it.text); }))
        return;
    // The last character of the previous text cluster, when there is one.
    char32_t prev = 0;
    bool has_prev = false;
    size_t prev_index = 0;
    auto ends_of = [&](size_t index, const Cluster& c) -> std::pair<char32_t, char32_t> {
        std::string_view s;
        for (const auto& it : b.inline_texts)
            if (it.cluster == index) s = it.text;
        if (s.empty() && c.start < c.end && c.end <= text.size()) s = text.substr(c.start, c.end - c.start);
        if (s.empty()) return {0, 0};
        size_t st;
        return {utf8::at(s, 0), utf8::before(s, s.size(), st)};
    };
    for (size_t i = 0; i < b.clusters.size(); ++i) {
        const Cluster c = b.clusters[i];
        if (c.kind != ClusterKind::Text) {
            if (c.kind != ClusterKind::Ignorable || c.width != 0) has_prev = false;
            continue;
        }
        auto [first, last] = ends_of(i, c);
        if (has_prev) {
            bool prev_ea = is_cjk_letter(prev), this_ea = is_cjk_letter(first);
            bool due = (prev_ea && ((props.auto_space_de && is_latin_letter(first)) ||
                                    (props.auto_space_dn && first >= '0' && first <= '9'))) ||
                       (this_ea && ((props.auto_space_de && is_latin_letter(prev)) ||
                                    (props.auto_space_dn && prev >= '0' && prev <= '9')));
            if (due) {
                const Cluster ea = prev_ea ? b.clusters[prev_index] : c;
                float size = ea.style_run < b.style_runs.size() ? b.style_runs[ea.style_run].size : 0;
                float space = std::isfinite(size) ? std::clamp(0.25f * size, 0.0f, 400.0f) : 0;
                b.clusters.set_width(prev_index, b.clusters.width(prev_index) + space);
                spaces.emplace_back(prev_index, space);
            }
        }
        prev = last;
        has_prev = true;
        prev_index = i;
    }
}

void mark_breaks(Builder& b, const ResolvedPara& props, const BreakText& bt) {
    std::vector<uint64_t> breaks = break_positions(bt.text);
    // Every Myanmar character is three bytes led by 0xE1 or 0xEA: text with
    // neither byte is not decoded to look for one.
    const std::string_view bytes = bt.text;
    const bool maybe = bytes.find('\xE1') != std::string_view::npos || bytes.find('\xEA') != std::string_view::npos;
    bool myanmar = false;
    for (size_t i = 0; maybe && i < bytes.size() && !myanmar;) {
        size_t len;
        myanmar = chars::is_myanmar(utf8::decode(bt.text, i, len));
        i += len;
    }
    if (myanmar) {
        for (size_t p : scribola_doc::cluster::myanmar_breaks(bt.text)) breaks.push_back(p);
        std::sort(breaks.begin(), breaks.end());
        breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    }
    kinsoku::apply(bt.text, breaks, props.kinsoku, props.word_wrap);
    // Paragraph offsets of the breaks, in order (the mapping keeps the order
    // of the break text), written over the breaks: text with a break at
    // every other character holds one list of them, not two.
    std::vector<uint64_t>& at = breaks;
    size_t kept = 0;
    for (const uint64_t p : breaks)
        if (auto q = bt.to_para(p)) at[kept++] = *q;
    at.resize(kept);
    if (!std::is_sorted(at.begin(), at.end())) std::sort(at.begin(), at.end());
    // Clusters come mostly in text order: a cursor walks the breaks along with
    // them and is sought again only where a cluster ends before the last one.
    auto next = at.begin();
    uint64_t last_end = 0;
    b.clusters.set_breaks([&](uint64_t end, ClusterKind kind) {
        if (end < last_end) next = std::lower_bound(at.begin(), at.end(), end);
        while (next != at.end() && *next < end) ++next;
        last_end = end;
        return kind == ClusterKind::Tab || kind == ClusterKind::Object || (next != at.end() && *next == end);
    });
}

std::vector<uint64_t> split_offsets(const ClusterList& clusters, std::string_view text) {
    std::vector<uint64_t> out;
    if (std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; })) return out;
    auto starts = scribola_doc::cluster::cluster_starts(text);
    // Clusters come mostly in text order: a cursor walks the grapheme starts
    // along with them and is sought again only where a cluster starts before
    // the one before it.
    auto next = starts.begin();
    uint64_t last = 0;
    for (size_t i = 0; i < clusters.size(); ++i) {
        const uint64_t start = clusters.start(i);
        if (start < last) next = std::lower_bound(starts.begin(), starts.end(), start);
        while (next != starts.end() && *next < start) ++next;
        last = start;
        if (start < text.size() && (next == starts.end() || *next != start)) out.push_back(start);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {

bool hyphen_word_char(char32_t c) {
    return c == '\'' || c == 0x2019 || (c < 0x80 ? ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
                                                  : c >= 0xAA && u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC));
}

bool right_to_left_char(char32_t c) {
    auto d = u_charDirection(UChar32(c));
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

} // namespace

std::vector<uint64_t> auto_hyphen_offsets(const BreakText& bt, const AutoHyphens& automatic) {
    std::vector<uint64_t> out;
    const std::string& t = bt.text;
    if (!automatic.on || scribola_proof::vi::looks_vietnamese(t)) return out;
    const scribola_proof::hyphen::HyphenOptions options{5, 2, 2, true};
    for (size_t i = 0; i < t.size();) {
        size_t len;
        char32_t c = utf8::decode(t, i, len);
        // A right single quote only continues a word, never starts one.
        if (!hyphen_word_char(c) || c == 0x2019) {
            i += len;
            continue;
        }
        size_t start = i;
        std::vector<size_t> char_starts;
        bool rtl = false;
        while (i < t.size()) {
            c = utf8::decode(t, i, len);
            if (!hyphen_word_char(c)) break;
            char_starts.push_back(i);
            rtl = rtl || right_to_left_char(c);
            i += len;
        }
        std::string_view word(t.data() + start, i - start);
        if (char_starts.size() < 5 || rtl || (!automatic.caps && para::is_all_caps(word)) ||
            scribola_proof::vi::is_vietnamese_word(word))
            continue;
        uint8_t lang = 0;
        if (automatic.runs) {
            size_t first_len;
            utf8::decode(t, start, first_len);
            if (auto end = bt.to_para(start + first_len)) lang = run_lang_at(*automatic.runs, *end - first_len);
        }
        for (size_t p : scribola_proof::hyphen::hyphen_points_in(word, options, scribola_proof::ProofLang(lang)))
            if (p < char_starts.size()) out.push_back(char_starts[p]);
    }
    return out;
}

std::vector<uint32_t> hyphen_points(const ClusterList& clusters, const BreakText& bt,
                                    const AutoHyphens& automatic) {
    std::vector<uint64_t> points;
    for (size_t p = bt.text.find("\xC2\xAD"); p != std::string::npos; p = bt.text.find("\xC2\xAD", p + 2))
        if (auto q = bt.to_para(p + 2)) points.push_back(*q);
    for (uint64_t at : auto_hyphen_offsets(bt, automatic))
        if (auto q = bt.to_para(at)) points.push_back(*q);
    std::vector<uint32_t> out;
    if (points.empty()) return out;
    std::sort(points.begin(), points.end());
    for (size_t i = 0; i < clusters.size(); ++i) {
        const auto& c = clusters[i];
        if ((c.kind == ClusterKind::Text || c.kind == ClusterKind::Ignorable) &&
            std::binary_search(points.begin(), points.end(), c.end) &&
            !(i + 1 < clusters.size() && ligature_tail(clusters[i + 1])))
            out.push_back(uint32_t(i));
    }
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<uint32_t> word_break_points(const ClusterList& clusters, const BreakText& bt) {
    // After a slash inside a word, before a letter or digit: the places a
    // web address or a path divides at.
    std::vector<uint64_t> points;
    const std::string_view text = bt.text;
    for (size_t p = text.find('/'); p != std::string_view::npos; p = text.find('/', p + 1)) {
        if (p == 0 || p + 1 >= text.size() || chars::is_white_space(utf8::at(text, p - 1)) ||
            !alphanumeric(utf8::at(text, p + 1)))
            continue;
        if (auto q = bt.to_para(p + 1)) points.push_back(*q);
    }
    std::vector<uint32_t> out;
    if (points.empty()) return out;
    for (size_t i = 0; i < clusters.size(); ++i)
        if (clusters[i].kind == ClusterKind::Text && std::binary_search(points.begin(), points.end(), clusters[i].end))
            out.push_back(uint32_t(i));
    return out;
}

void fix_breaks(ClusterList& clusters, const std::vector<uint64_t>& split,
                std::vector<uint32_t>& hyphens) {
    if (!split.empty())
        for (size_t i = 0; i < clusters.size(); ++i)
            if (std::binary_search(split.begin(), split.end(), clusters.end(i))) clusters.set_break(i, 0);
    std::erase_if(hyphens, [&](uint32_t h) {
        return h >= clusters.size() || std::binary_search(split.begin(), split.end(), clusters.end(h));
    });
    for (uint32_t h : hyphens) clusters.set_break(h, 1);
}

} // namespace scribola_layout::para::passes
