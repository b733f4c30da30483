/*
 * Holds the text helpers: UTF-8 and UTF-16 conversion, trimming and splitting, escaping, base64,
 * sizes, integers and small parsers. The UTF-8 part rests on lead_of, which both the decoder and
 * the validator use, so they agree on what is well formed. Trimming, word splitting and escaping
 * for messages step through text by the length utf8_decode reports, also over malformed bytes.
 * Functions that return string_view give parts of their input, which must stay alive. Parsers
 * report bad input through an empty optional rather than an exception.
 */
#include "core_base/text.hpp"
#include "core_base/base64_fault.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace core_base::text {

namespace {

// The bytes that may follow a lead byte: the length of the whole sequence
// and the range of its second byte (later bytes are any continuation byte).
// Narrowing the second byte is what excludes overlong forms (E0, F0),
// surrogates (ED) and values past U+10FFFF (F4).
struct Lead {
    std::uint8_t length = 0; // 0: not a lead byte
    unsigned char lo = 0x80, hi = 0xBF;
};

// C0 and C1 are no lead bytes, since they could only start overlong forms of ASCII, nor are F5 and
// above, which would pass U+10FFFF. These and lone continuation bytes get length 0.
constexpr Lead lead_of(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF)
        return {2, 0x80, 0xBF};
    if (b == 0xE0)
        return {3, 0xA0, 0xBF};
    if (b == 0xED)
        return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF)
        return {3, 0x80, 0xBF};
    if (b == 0xF0)
        return {4, 0x90, 0xBF};
    if (b == 0xF4)
        return {4, 0x80, 0x8F};
    if (b >= 0xF1 && b <= 0xF3)
        return {4, 0x80, 0xBF};
    return {};
}

bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

constexpr char kReplacementBytes[] = "\xEF\xBF\xBD";

} // namespace

// On malformed input the result is the replacement character, and its length is the number of
// bytes to skip, at least 1. A caller that advances by length therefore always gets on while i is
// inside the text.
Decoded utf8_decode(std::string_view s, std::size_t i) {
    if (i >= s.size())
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const std::size_t left = s.size() - i;
    const unsigned char b = p[0];
    if (b < 0x80)
        return {b, 1, true};
    const Lead lead = lead_of(b);
    if (lead.length == 0)
        return {kReplacement, 1, false};
    // Skips the lead byte alone, so the byte after it is decoded afresh: C3 41 gives one
    // replacement and then "A".
    if (left < 2 || p[1] < lead.lo || p[1] > lead.hi)
        return {kReplacement, 1, false};
    // The shift leaves the lead's payload bits: masks 1F, 0F and 07 for lengths 2, 3 and 4. E2 82
    // AC builds up as 2, then 0x82, then 0x20AC.
    char32_t c = b & (0x7F >> lead.length);
    c = (c << 6) | (p[1] & 0x3F);
    for (std::uint8_t k = 2; k < lead.length; ++k) {
        // The bytes accepted so far count as one fault: E2 82 before "A" is a single replacement
        // of length 2. The bound comes first so that p[k] is not read past the end.
        if (k >= left || !is_continuation(p[k]))
            return {kReplacement, k, false};
        c = (c << 6) | (p[k] & 0x3F);
    }
    return {c, lead.length, true};
}

// Accepts exactly what utf8_decode would decode without a fault, but builds no code points. Empty
// text is valid.
bool utf8_valid(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            // Runs of ASCII eight bytes at a time.
            while (end - p >= 8) {
                std::uint64_t x;
                std::memcpy(&x, p, 8);
                // Tests the top bit of all eight bytes at once, whatever the machine's byte order.
                // On a hit the outer loop goes on byte by byte to the non-ASCII one.
                if (x & 0x8080808080808080)
                    break;
                p += 8;
            }
            continue;
        }
        const Lead lead = lead_of(c);
        // The remaining length is checked before p[1] and later bytes are read.
        if (lead.length == 0 || end - p < lead.length)
            return false;
        if (p[1] < lead.lo || p[1] > lead.hi)
            return false;
        for (int k = 2; k < lead.length; ++k)
            if (!is_continuation(p[k]))
                return false;
        p += lead.length;
    }
    return true;
}

// Each fault that utf8_decode reports becomes one U+FFFD, so a truncated sequence of several bytes
// yields one mark, not one per byte.
std::string utf8_lossy(std::string_view s) {
    if (utf8_valid(s))
        return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        // Well-formed stretches are copied whole.
        std::size_t start = i;
        // Declared outside the loop because the decode that ended it is still needed: its length
        // says how many bytes the replacement stands for.
        Decoded d;
        while (i < s.size() && (d = utf8_decode(s, i)).valid)
            i += d.length;
        out.append(s, start, i - start);
        if (i < s.size()) {
            out += kReplacementBytes;
            i += d.length;
        }
    }
    return out;
}

// Expects a Unicode scalar value; surrogates and values past U+10FFFF are not checked here.
// Example: U+20AC falls in the three-byte range and becomes E2 82 AC.
void utf8_append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf8_encode(char32_t c) {
    std::string out;
    utf8_append(out, c);
    return out;
}

// Finds where the character ending before `end` starts: in "a" followed by E2 82 AC, end 4 gives
// 1. Needs end > floor, since end - 1 would wrap at 0, and never goes below floor.
std::size_t utf8_back(std::string_view s, std::size_t end, std::size_t floor) {
    std::size_t i = end - 1;
    while (i > floor && is_continuation(static_cast<unsigned char>(s[i])))
        --i;
    return i;
}

// A high surrogate is held in pending_ until the next unit shows whether it has a partner; 0 means
// none is held, which is no surrogate value and so cannot be confused with one.
void Utf16Decoder::put(std::string& out, char16_t unit) {
    const char32_t u = unit;
    if (pending_ != 0) {
        const char32_t high = pending_;
        pending_ = 0;
        if (u >= 0xDC00 && u <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            utf8_append(out, 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
            return;
        }
        // The held surrogate had no partner. The current unit is still to be handled below and may
        // itself start a new pair.
        utf8_append(out, kReplacement);
    }
    if (u >= 0xD800 && u <= 0xDBFF)
        pending_ = unit;
    else
        utf8_append(out, u >= 0xDC00 && u <= 0xDFFF ? kReplacement : u);
}

// A pair may be split between two calls, because the first half stays in the decoder.
void Utf16Decoder::append(std::string& out, std::u16string_view units) {
    for (char16_t u : units)
        put(out, u);
}

// Has to follow the last append, or a trailing high surrogate would vanish without a mark. It also
// clears the decoder for another text.
void Utf16Decoder::finish(std::string& out) {
    if (pending_ != 0)
        utf8_append(out, kReplacement);
    pending_ = 0;
}

void utf16_append(std::string& out, std::u16string_view units) {
    Utf16Decoder d;
    d.append(out, units);
    d.finish(out);
}

std::string utf16_to_utf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    utf16_append(out, units);
    return out;
}

// Works on unit pairs of bytes, so an odd last byte is left out. Reading byte by byte avoids any
// need for alignment.
void utf16_append(std::string& out, std::string_view bytes, ByteOrder order) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t count = bytes.size() / 2;
    const bool little = order == ByteOrder::Little;
    Utf16Decoder d;
    for (std::size_t k = 0; k < count; ++k, p += 2)
        d.put(out, char16_t(little ? p[0] | p[1] << 8 : p[0] << 8 | p[1]));
    d.finish(out);
}

std::string utf16_to_utf8(std::string_view bytes, ByteOrder order) {
    std::string out;
    out.reserve(bytes.size());
    utf16_append(out, bytes, order);
    return out;
}

// nullopt means there is no byte order mark, which leaves the choice of encoding to the caller. A
// mark with nothing after it gives an empty string instead.
std::optional<std::string> utf16_bom_to_utf8(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE"))
        return utf16_to_utf8(bytes.substr(2), ByteOrder::Little);
    if (bytes.starts_with("\xFE\xFF"))
        return utf16_to_utf8(bytes.substr(2), ByteOrder::Big);
    return std::nullopt;
}

// A four-byte character counts as two units, a surrogate pair. An offset between the two halves
// moves on past the character: for U+1F600, both 1 and 2 units give byte 4.
std::size_t utf8_offset_of_utf16(std::string_view s, std::size_t units) {
    std::size_t i = 0, counted = 0;
    while (i < s.size() && counted < units) {
        const std::size_t next = utf8_next(s, i);
        counted += utf8_lead_length(s[i]) == 4 ? 2 : 1;
        i = next;
    }
    return i;
}

// An offset inside a character counts that character in full, and one past the end is taken as the
// end.
std::size_t utf16_offset_of_utf8(std::string_view s, std::size_t bytes) {
    bytes = bytes < s.size() ? bytes : s.size();
    std::size_t units = 0;
    for (std::size_t i = 0; i < bytes; i = utf8_next(s, i))
        units += utf8_lead_length(s[i]) == 4 ? 2 : 1;
    return units;
}

// Treats set as single bytes, so it suits ASCII sets. Text made up of nothing but set characters
// gives an empty view, which also keeps the subtraction below from running on npos.
std::string_view trim_set(std::string_view s, std::string_view set) {
    const std::size_t first = s.find_first_not_of(set);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(set) - first + 1);
}

std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() && is_ascii_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_ascii_space(s.back()))
        s.remove_suffix(1);
    return s;
}

namespace {

// Unicode white space off both ends. From the end, the last character is the
// one whose lead byte comes before any trailing continuation bytes; `exact`
// asks that it also end the text.
std::string_view trim_white_space_in(std::string_view s, bool exact) {
    std::size_t from = 0;
    while (from < s.size()) {
        // Malformed bytes are not white space, so trimming stops at them and they stay in the
        // result.
        const Decoded d = utf8_decode(s, from);
        if (!d.valid || !is_white_space(d.c))
            break;
        from += d.length;
    }
    std::size_t to = s.size();
    while (to > from) {
        // With `from` as the floor, the backward search cannot enter what was trimmed off the
        // front.
        const std::size_t start = utf8_back(s, to, from);
        const Decoded d = utf8_decode(s, start);
        // For "a", a space and a stray byte 80, the space is found as the start but ends one byte
        // short of `to`. With exact, trimming stops there; without it, both bytes go and "a"
        // remains.
        if (!d.valid || (exact && start + d.length != to) || !is_white_space(d.c))
            break;
        to = start;
    }
    return s.substr(from, to - from);
}

} // namespace

std::string_view trim_white_space(std::string_view s) {
    return trim_white_space_in(s, true);
}

// "a , b" gives "a". Without a separator, or when the first item is blank, the list comes back
// whole and untrimmed.
std::string_view first_listed(std::string_view list, char separator) {
    const auto cut = list.find(separator);
    if (cut == std::string_view::npos) return list;
    const std::string_view first = trim_white_space(list.substr(0, cut));
    return first.empty() ? list : first;
}

// Also drops stray continuation bytes that directly follow trailing white space, where
// trim_white_space would stop.
std::string_view trim_white_space_loose_end(std::string_view s) {
    return trim_white_space_in(s, false);
}

// Words past max_words are dropped, not joined to the last one, and a maximum of 0 gives an empty
// list. Malformed bytes count as part of a word.
std::vector<std::string_view> white_space_words(std::string_view text, std::size_t max_words) {
    std::vector<std::string_view> out;
    std::size_t start = std::string_view::npos;
    for (std::size_t i = 0; i < text.size() && out.size() < max_words;) {
        const auto d = utf8_decode(text, i);
        const bool space = d.valid && is_white_space(d.c);
        if (space && start != std::string_view::npos) {
            out.push_back(text.substr(start, i - start));
            start = std::string_view::npos;
        } else if (!space && start == std::string_view::npos) {
            start = i;
        }
        i += d.length;
    }
    // The last word has no white space after it to close it, so it is added here if there is still
    // room.
    if (start != std::string_view::npos && out.size() < max_words)
        out.push_back(text.substr(start));
    return out;
}

// Looking at single bytes is enough for UTF-8, since no byte of a multi-byte character equals one
// of these ASCII marks.
void append_markup_escaped(std::string& out, std::string_view s, Quote quote) {
    std::size_t plain = 0; // start of the stretch copied as it is
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::string_view entity;
        switch (s[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            if (quote == Quote::Escape)
                entity = "&quot;";
            break;
        default:
            break;
        }
        if (entity.empty())
            continue;
        // Writes the untouched stretch before the mark, then the entity: for "a<b" that is "a",
        // "&lt;", and the final append adds "b".
        out.append(s, plain, i - plain);
        out += entity;
        plain = i + 1;
    }
    out.append(s, plain);
}

std::string markup_escaped(std::string_view s, Quote quote) {
    std::string out;
    out.reserve(s.size());
    append_markup_escaped(out, s, quote);
    return out;
}

namespace {

// Characters a message shows escaped: controls and the invisible format
// characters, which would otherwise hide or break the text around them.
bool invisible_in_message(char32_t c) {
    // Beyond the control ranges this covers the soft hyphen (AD), zero-width characters and
    // direction marks (200B to 200F), line separators and direction overrides (2028 to 202E) and
    // the byte order mark (FEFF).
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

} // namespace

// max_chars limits the characters written, escapes at their full width, not those read. The
// ellipsis that marks a cut comes on top of the limit.
void append_shown_escaped(std::string& out, std::string_view s, Quote quote,
                          std::size_t max_chars) {
    std::size_t shown = 0; // characters written so far
    for (std::size_t i = 0; i < s.size();) {
        const Decoded d = utf8_decode(s, i);
        char buf[24];
        // May point into buf, which lives for one round of the loop, so it is appended before the
        // round ends.
        std::string_view piece; // an escape, or the character itself when empty
        if (!d.valid) {
            std::size_t n = 0;
            // Four characters per bad byte. A malformed stretch is at most three bytes long, so 12
            // characters and the final zero fit in buf.
            for (std::size_t k = 0; k < d.length; ++k)
                n += static_cast<std::size_t>(std::snprintf(buf + n, sizeof buf - n, "\\x%02X",
                                                            static_cast<unsigned char>(s[i + k])));
            piece = std::string_view(buf, n);
        } else if (d.c == '"' && quote == Quote::Escape) {
            piece = "\\\"";
        } else if (d.c == '\\') {
            piece = "\\\\";
        } else if (d.c == '\n') {
            piece = "\\n";
        } else if (d.c == '\r') {
            piece = "\\r";
        } else if (d.c == '\t') {
            piece = "\\t";
        } else if (d.c == 0) {
            piece = "\\0";
        } else if (invisible_in_message(d.c)) {
            const int n = std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(d.c));
            piece = std::string_view(buf, static_cast<std::size_t>(n));
        }
        // Escapes are pure ASCII, so their size in bytes is their width; an unescaped character
        // counts as 1 whatever its byte length.
        const std::size_t width = piece.empty() ? 1 : piece.size();
        // An escape is written whole or not at all: with a limit of 3, "ab" and a line feed give
        // "ab" and the ellipsis, since 2 + 2 > 3.
        if (shown + width > max_chars) {
            out += "\xE2\x80\xA6";
            return;
        }
        out += piece.empty() ? s.substr(i, d.length) : piece;
        shown += width;
        i += d.length;
    }
}

// Keeps double quotes as they are and shows at most 60 characters plus the ellipsis.
std::string shown_in_error(std::string_view s) {
    std::string out;
    append_shown_escaped(out, s, Quote::Keep, 60);
    return out;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = ascii_lower(c);
    return out;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Differs from kBase64 only in the last two places, 62 and 63, which avoids "+" and "/".
constexpr char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Each three bytes make 24 bits and so four digits: "Man" becomes "TWFu".
std::string encode64(std::string_view bytes, const char* alphabet, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0)
        return out;
    // One byte left gives two digits and two bytes give three, with the unused low bits zero: "M"
    // becomes "TQ", and "TQ==" when padded.
    const unsigned v = (at(i) << 16) | (rest == 2 ? at(i + 1) << 8 : 0u);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    if (rest == 2)
        out += alphabet[(v >> 6) & 63];
    if (pad)
        out.append(3 - rest, '=');
    return out;
}

// The reverse of kBase64, filled at compile time, with -1 for bytes that are no digit. It must be
// indexed with an unsigned char, since a plain char may be negative.
struct Base64Values {
    signed char value[256];
    constexpr Base64Values() : value() {
        for (int c = 0; c < 256; ++c)
            value[c] = -1;
        for (int k = 0; k < 64; ++k)
            value[static_cast<unsigned char>(kBase64[k])] = static_cast<signed char>(k);
    }
};
constexpr Base64Values kBase64Values;

} // namespace

std::string base64(std::string_view bytes) {
    return encode64(bytes, kBase64, true);
}

std::string base64url(std::string_view bytes) {
    return encode64(bytes, kBase64Url, false);
}

// Takes both alphabets, even mixed, skips ASCII white space and does not check the length. Bits
// left over that do not fill a byte are dropped, so a lone "T" decodes to nothing. Any other
// character gives nullopt.
std::optional<std::vector<std::uint8_t>> base64_decode_loose(std::string_view text,
                                                             Padding padding) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t acc = 0;
    int bits = 0;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r')
            continue;
        if (c == '=') {
            // With Padding::End nothing after the first "=" is looked at, not even for bad
            // characters. Otherwise "=" is passed over and later digits continue the same bit
            // stream.
            if (padding == Padding::End)
                break;
            continue;
        }
        int v = kBase64Values.value[static_cast<unsigned char>(c)];
        if (c == '-')
            v = 62;
        else if (c == '_')
            v = 63;
        if (v < 0)
            return std::nullopt;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // "TW" makes 19 * 64 + 22 = 0x4D6 with 12 bits: the upper eight give 0x4D, "M", and
            // the mask keeps the low four for the next digit.
            out.push_back(static_cast<std::uint8_t>(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    return out;
}

// The strict form: standard alphabet, no white space, padding required. Empty text decodes to an
// empty string. "TR==" has spare bits set, so SpareBits::Zero refuses it; otherwise it decodes to
// "M" like "TQ==".
std::optional<std::string> base64_decode(std::string_view text, SpareBits spare) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t pad = 0;
    // Non-empty text is at least four long by now, so size - 2 is in range. More than two "="
    // still fail, as the extra one is looked up as a digit.
    if (!text.empty() && text.back() == '=')
        pad = text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const std::size_t digits = last ? 4 - pad : 4;
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            int d = 0;
            // Padding places add zero bits, which keeps v at 24 bits and the shifts below the same
            // for each group.
            if (k < digits) {
                d = kBase64Values.value[static_cast<unsigned char>(text[i + k])];
                if (d < 0)
                    return std::nullopt;
            }
            v = (v << 6) | static_cast<unsigned>(d);
        }
        out += static_cast<char>(v >> 16);
        if (digits > 2)
            out += static_cast<char>((v >> 8) & 0xFF);
        if (digits > 3)
            out += static_cast<char>(v & 0xFF);
        // Bits past the last byte must be zero, so that each byte string has
        // exactly one encoding.
        if (spare == SpareBits::Zero && ((digits == 2 && (v & 0xFFFF)) || (digits == 3 && (v & 0xFF))))
            return std::nullopt;
    }
    return out;
}

// Explains a refusal in words; an empty result means no fault was found. The conditions match
// those of base64_decode with SpareBits::Zero, so a change to one needs the same change in the
// other. Bad characters are reported before a bad length.
std::string base64_fault(std::string_view text) {
    auto shown = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        if (b > ' ' && b < 0x7F) {
            // Built in place: GCC 12 at -O3 takes "`" + std::string(1, c)
            // for an overlapping copy and fails the optimised build.
            std::string quoted(3, '`');
            quoted[1] = c;
            return quoted;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", b);
        return std::string("byte ") + hex;
    };
    std::size_t padding = 0;
    // The bound matters for text made up of "=" alone.
    while (padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    const std::size_t digits = text.size() - padding;
    for (std::size_t i = 0; i < digits; ++i) {
        if (text[i] == '=')
            return "base64 padding `=` at offset " + std::to_string(i) + " before the end";
        if (kBase64Values.value[static_cast<unsigned char>(text[i])] < 0)
            return "invalid base64 character " + shown(text[i]) + " at offset " + std::to_string(i);
    }
    if (text.size() % 4 != 0)
        return "base64 text of length " + std::to_string(text.size()) +
               ", which is not a multiple of 4";
    if (padding > 2)
        return "invalid base64 padding: " + std::to_string(padding) + " `=` at the end";
    // The bits of the last character that carry no byte must be zero.
    const std::size_t spare = padding == 1 ? 2 : padding == 2 ? 4 : 0;
    // Three digits carry 18 bits for two bytes, leaving 2 spare; two digits carry 12 bits for one
    // byte, leaving 4. The length check above ensures that there is a digit before the padding.
    if (spare && (kBase64Values.value[static_cast<unsigned char>(text[digits - 1])] &
                  ((1 << spare) - 1)))
        return "invalid last base64 character " + shown(text[digits - 1]) + " at offset " +
               std::to_string(digits - 1) + ": its unused bits are not zero";
    return {};
}

// Each unit is 1024 of the one before, and MB is the largest, so bigger sizes show as a larger
// number of MB.
std::string size_text(std::uint64_t bytes, SizeTextOptions options) {
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    // nearbyint rounds as the default mode does: to the nearest, ties to even.
    if (bytes < 1048576) {
        using Kilobytes = SizeTextOptions::Kilobytes;
        if (options.kilobytes == Kilobytes::Exact) {
            // A quotient by a power of two is exact in a double, and its
            // shortest form has no trailing zeros.
            char out[32];
            // 1536 bytes give "1.5 kB".
            const auto end = std::to_chars(out, out + sizeof out, double(bytes) / 1024.0).ptr;
            return std::string(out, end) + " kB";
        }
        // 2047 bytes are "1 kB" with Down and "2 kB" rounded. Rounding can reach "1024 kB" just
        // below the first MB.
        return std::to_string(options.kilobytes == Kilobytes::Down
                                  ? bytes / 1024
                                  : std::uint64_t(std::nearbyint(double(bytes) / 1024.0))) +
               " kB";
    }
    // Rounded once as whole tenths, so a carry reaches the whole part: 1.96 MB is 20 tenths and
    // shows as 2 and 0.
    const auto tenths = std::uint64_t(std::nearbyint(double(bytes) / 1048576.0 * 10.0));
    return std::to_string(tenths / 10) + options.decimal_mark + std::to_string(tenths % 10) +
           " MB";
}

// A negative size stays in bytes, since the cast to unsigned would make it a huge one.
std::string size_text(std::int64_t bytes, SizeTextOptions options) {
    if (bytes < 0)
        return std::to_string(bytes) + " B";
    return size_text(std::uint64_t(bytes), options);
}

// Accepts a single leading "+" but no "-". A value too large becomes UINT64_MAX instead of
// failing, yet a non-digit after that point still gives nullopt.
std::optional<std::uint64_t> plus_digits(std::string_view s) {
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    std::uint64_t v = 0;
    constexpr std::uint64_t max = UINT64_MAX;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const std::uint64_t d = std::uint64_t(c - '0');
        v = v > (max - d) / 10 ? max : v * 10 + d;
    }
    return v;
}

// Unlike plus_digits, a value out of range gives nullopt here. A sign with no digits after it is
// refused too.
std::optional<std::int64_t> signed_digits(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return std::nullopt;
    // Gathered as the negative value, whose range is one larger.
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int d = c - '0';
        // Division truncates toward zero, which makes the limit exact: at v = -922337203685477580
        // a digit 8 still fits and a 9 is refused.
        if (v < (INT64_MIN + d) / 10)
            return std::nullopt;
        v = v * 10 - d;
    }
    if (!negative) {
        // This value has no positive counterpart, so negating it would overflow.
        if (v == INT64_MIN)
            return std::nullopt;
        v = -v;
    }
    return v;
}

// Reads "key = value" lines ending in LF or CRLF. Only the first "=" splits, so "a = b=c" maps a
// to "b=c". Lines without "=" are skipped, and a repeated key keeps its last value.
std::map<std::string, std::string, std::less<>> key_values(std::string_view text) {
    std::map<std::string, std::string, std::less<>> out;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Moved on before the line is examined, so that the continue below cannot loop on the same
        // line.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        auto eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        out[std::string(trim_white_space(line.substr(0, eq)))] =
            std::string(trim_white_space(line.substr(eq + 1)));
    }
    return out;
}


// Finds the ">" that ends a markup declaration, passing over any inside quotes or square brackets:
// in `<!DOCTYPE a [<!ENTITY b "c">]>` it is the last one. An unclosed quote or bracket gives npos.
std::size_t declaration_end(std::string_view s, std::size_t from) {
    int brackets = 0;
    char quote = 0;
    for (std::size_t i = from; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            // Only the same kind of quote closes it, so an apostrophe inside double quotes is
            // plain content.
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Each "{}" takes the next argument in turn. Inserted text is not searched for further "{}", spare
// arguments are ignored, and a "{}" with no argument left is copied as it stands.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out.push_back(pattern[i]);
        }
    }
    return out;
}

} // namespace core_base::text
