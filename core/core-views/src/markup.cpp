/*
 * Turns marked-up text into blocks, and a text into spans of one look each. decode makes code
 * points of UTF-8, read_blocks cuts them into lines and gives each line or fenced group a kind,
 * and read_spans walks a text with SpanReader and hands the spans to a SpanSink in text order.
 * encode makes UTF-8 again wherever a piece leaves as a string, so bytes that were not valid UTF-8
 * come out unchanged. Markup that is not complete is no error; it stays ordinary text.
 */
#include "core_views/markup.hpp"

#include <unicode/uchar.h>

#include "core_base/text.hpp"
#include "core_views/detail/markup_reader.hpp"

namespace core_views::markup {
namespace detail {

// ---- UTF-8 ---------------------------------------------------------------

namespace {
// Added to a byte of 0x80 to 0xFF this gives U+DD00 to U+DD7F. Those are surrogates, which
// well-formed UTF-8 cannot encode, so an escaped byte is not mistaken for a character of the text.
constexpr char32_t kByteEscape = 0xDC80; // U+DC80 + byte for a byte that is not UTF-8
} // namespace

std::u32string decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // Two-byte sequences, most letters of the texts met, inline; the
        // rest by the shared decoder, which agrees on these.
        if (b >= 0xC2 && b <= 0xDF && i + 1 < n) {
            // C3 A9 gives (0x03 << 6) | 0x29 = U+00E9. The lead bytes C0 and C1 are left out of
            // the range because they could only start overlong forms.
            const auto t = static_cast<unsigned char>(s[i + 1]);
            if (core_base::text::utf8_continuation(t)) {
                out.push_back((char32_t{b & 0x1Fu} << 6) | (t & 0x3Fu));
                i += 2;
                continue;
            }
        }
        const core_base::text::Decoded d = core_base::text::utf8_decode(s, i);
        if (d.valid) {
            out.push_back(d.c);
            i += d.length;
        } else {
            // Only the first byte is escaped: the next may start a valid sequence.
            out.push_back(kByteEscape + b);
            ++i;
        }
    }
    return out;
}

void encode(std::string& out, std::u32string_view cps) {
    for (char32_t c : cps) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c >= kByteEscape && c <= kByteEscape + 0xFF) {
            // Tested before the general case, since utf8_append would otherwise get a surrogate:
            // U+DD7F minus U+DC80 is the byte 0xFF again.
            out.push_back(static_cast<char>(c - kByteEscape));
        } else {
            core_base::text::utf8_append(out, c);
        }
    }
}

// ---- character classes ---------------------------------------------------

bool is_whitespace(char32_t c) {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85) return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_alphanumeric(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    auto cp = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
    // Digits are not alphabetic, so the number categories are added here; a superscript two
    // (U+00B2) passes as an other number.
    auto type = u_charType(cp);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// ---- spans ---------------------------------------------------------------

namespace {

constexpr std::uint8_t kPlain = static_cast<std::uint8_t>(Look::Plain);
constexpr std::uint8_t kBold = static_cast<std::uint8_t>(Look::Bold);
constexpr std::uint8_t kItalic = static_cast<std::uint8_t>(Look::Italic);
constexpr std::uint8_t kBoldItalic = static_cast<std::uint8_t>(Look::BoldItalic);
constexpr std::uint8_t kStrike = static_cast<std::uint8_t>(Look::Strike);
constexpr std::uint8_t kCode = static_cast<std::uint8_t>(Look::Code);
constexpr std::uint8_t kMention = static_cast<std::uint8_t>(Look::Mention);
constexpr std::uint8_t kLink = static_cast<std::uint8_t>(Look::Link);
constexpr std::uint8_t kEmoji = static_cast<std::uint8_t>(Look::Emoji);

using View = std::u32string_view;

// The look of an emphasis opened by `marker` inside text of look `outer`.
std::uint8_t combined(std::uint8_t outer, char32_t marker) {
    // Only bold and italic add up: "_" inside bold gives bold italic, while "~" or a backtick
    // inside bold leaves bold. Code inside an emphasis is thus still read literally but has no
    // look of its own.
    switch (outer) {
    case kPlain:
        return marker == '*' ? kBold : marker == '_' ? kItalic : marker == '~' ? kStrike : kCode;
    case kBold: return marker == '_' ? kBoldItalic : kBold;
    case kItalic: return marker == '*' ? kBoldItalic : kItalic;
    default: return outer;
    }
}

// at must not exceed s.size(), or the unsigned difference wraps round and substr throws.
bool starts_with(View s, std::size_t at, std::u32string_view prefix) {
    return s.size() - at >= prefix.size() && s.substr(at, prefix.size()) == prefix;
}

// The length of the URL prefix at `at`, or 0.
std::size_t url_prefix(View s, std::size_t at) {
    for (std::u32string_view p : {U"https://", U"http://", U"www."})
        if (starts_with(s, at, p)) return p.size();
    return 0;
}

bool has_whitespace(View s) {
    for (char32_t c : s)
        if (is_whitespace(c)) return true;
    return false;
}

// An address in angle brackets or a link's target holds no white space
// either: text with a space between the brackets is a sentence, and a link
// to it would open something other than what the reader sees.
bool passes_url_test(View s) {
    return url_prefix(s, 0) != 0 && !has_whitespace(s);
}

bool is_url_trailer(char32_t c) {
    switch (c) {
    case '!':
    case '"':
    case ')':
    case ',':
    case '.':
    case ':':
    case ';':
    case '?': return true;
    default: return false;
    }
}

// A missing character gives s.size() and not npos, so callers can add to the result and compare it
// with the size without overflow.
std::size_t find(View s, char32_t c, std::size_t from) {
    auto at = s.find(c, from);
    return at == View::npos ? s.size() : at;
}

// Scans a text from left to right. At each position the span forms are tried in a fixed order and
// the first that fits wins; a character that starts none joins the pending plain run. The sink is
// held by reference and must outlive the reader.
class SpanReader {
public:
    SpanReader(Rules rules, SpanSink& out) : rules_(rules), out_(out) {}

    // Calls itself for the content of an emphasis. The content is then a text of its own, so its
    // first character is at a boundary: in "*@ab*" the mention is found and gets the bold look.
    void read(View s, std::uint8_t outer) {
        std::size_t pending = 0; // start of the ordinary characters not yet emitted
        std::size_t i = 0;
        // Emits the pending plain text before [i, next) becomes a span.
        auto emit = [&](std::size_t next, std::string text, std::optional<std::string> link,
                        std::uint8_t look) {
            flush(s, pending, i, outer);
            out_.span(std::move(text), std::move(link), look);
            i = pending = next;
        };
        // Inside an emphasis the outer look wins; a link there is still known by its link string.
        auto special = [&](std::uint8_t look) { return outer == kPlain ? look : outer; };

        while (i < s.size()) {
            const char32_t c = s[i];
            const bool boundary = at_boundary(s, i);

            if (c == '<' && boundary) {
                // If the brackets hold no URL, '<' becomes plain text, and the address after it is
                // not tried as a bare URL either, as '<' is no boundary character.
                std::size_t close = find(s, '>', i + 1);
                if (close < s.size()) {
                    View candidate = s.substr(i + 1, close - i - 1);
                    if (passes_url_test(candidate)) {
                        std::string url = encode(candidate);
                        emit(close + 1, url, url, special(kLink));
                        continue;
                    }
                }
            }
            if (c == '[' && boundary) {
                if (auto next = bracket_link(s, i, outer)) {
                    emit(next->end, std::move(next->text), std::move(next->link), next->look);
                    continue;
                }
            }
            if (boundary && url_prefix(s, i) != 0) {
                std::size_t end = bare_url_end(s, i);
                std::string text = encode(s.substr(i, end - i));
                std::string link = starts_with(s, i, U"www.") ? "https://" + text : text;
                emit(end, std::move(text), std::move(link), special(kLink));
                continue;
            }
            // Without a boundary a marker is an ordinary character, so "2*3*4" stays as it is. A
            // backtick may open anywhere when the rules do not ask for a boundary.
            if (is_emphasis_marker(c) && (boundary || (c == '`' && !rules_.code_needs_boundary))) {
                if (std::size_t close = emphasis_closer(s, i); close != 0) {
                    View content = s.substr(i + 1, close - i - 1);
                    std::uint8_t look = combined(outer, c);
                    // emit does not fit here because the nested read may send several spans;
                    // flushing first keeps them in order.
                    flush(s, pending, i, outer);
                    if (c == '`')
                        out_.span(encode(content), std::nullopt, look);
                    else
                        read(content, look);
                    i = pending = close + 1;
                    continue;
                }
            }
            if (c == ':' && boundary) {
                std::size_t end = i + 1;
                while (end < s.size() &&
                       (is_alphanumeric(s[end]) || s[end] == '_' || s[end] == '-'))
                    ++end;
                std::size_t name_len = end - i - 1;
                // The name must have 1 to 33 characters, so "::" stays plain. The colons are
                // markup and are dropped from the span's text.
                if (end < s.size() && s[end] == ':' && name_len >= 1 && name_len <= 33) {
                    emit(end + 1, encode(s.substr(i + 1, name_len)), std::nullopt, special(kEmoji));
                    continue;
                }
            }
            if (c == '@' && boundary && i + 1 < s.size()) {
                std::size_t end = i + 1;
                while (end < s.size() && (is_alphanumeric(s[end]) || s[end] == '.')) ++end;
                if (end > i + 1) {
                    emit(end, encode(s.substr(i, end - i)), std::nullopt, special(kMention));
                    continue;
                }
            }
            ++i; // an ordinary character
        }
        flush(s, pending, s.size(), outer);
    }

private:
    struct Found {
        std::size_t end;
        std::string text;
        std::optional<std::string> link;
        std::uint8_t look;
    };

    static bool is_emphasis_marker(char32_t c) {
        return c == '*' || c == '_' || c == '~' || c == '`';
    }

    // Looks at the source character before i, whether or not it was markup. After "*a*" that is
    // '*', so in "*a*_b_" the second part stays plain.
    static bool at_boundary(View s, std::size_t i) {
        if (i == 0) return true;
        char32_t p = s[i - 1];
        return is_whitespace(p) || p == '"' || p == '\'' || p == '(' || p == '>' || p == '[';
    }

    void flush(View s, std::size_t from, std::size_t to, std::uint8_t outer) {
        if (to > from) out_.span(encode(s.substr(from, to - from)), std::nullopt, outer);
    }

    // "[text](target)": a mention link or a link, else nothing.
    static std::optional<Found> bracket_link(View s, std::size_t open, std::uint8_t outer) {
        std::size_t close = find(s, ']', open + 1);
        // find gives the size when ']' is missing, which this test catches as well. The first ']'
        // ends the label and the first ')' ends the target, so neither can hold its own closer.
        if (close + 1 >= s.size() || s[close + 1] != '(') return std::nullopt;
        std::size_t target_end = find(s, ')', close + 2);
        if (target_end >= s.size()) return std::nullopt;
        View label = s.substr(open + 1, close - open - 1);
        View target = s.substr(close + 2, target_end - close - 2);
        auto look = [&](std::uint8_t l) { return outer == kPlain ? l : outer; };

        constexpr std::u32string_view mention = U"mention:";
        // The label must be "@" and at least one more character: "[@ab](mention:42)" gives the
        // text "@ab" and the link "42". A mention target that fails here fails the URL test below
        // too.
        if (starts_with(target, 0, mention) && label.size() > 1 && label[0] == '@') {
            View id = target.substr(mention.size());
            if (!id.empty() && !has_whitespace(id))
                return Found{target_end + 1, encode(label), encode(id), look(kMention)};
        }
        if (passes_url_test(target) && !label.empty())
            return Found{target_end + 1, encode(label), encode(target), look(kLink)};
        return std::nullopt;
    }

    // The end of a bare URL at `at` without its trailing punctuation. The
    // cut may reach into the prefix ("www." gives "www"); no prefix ends in
    // two trailers, so something is always left.
    static std::size_t bare_url_end(View s, std::size_t at) {
        std::size_t end = at;
        while (end < s.size() && !is_whitespace(s[end])) ++end;
        while (end > at && is_url_trailer(s[end - 1])) --end;
        return end;
    }

    // The closer of an emphasis opened at `open`, or 0 when it does not open.
    static std::size_t emphasis_closer(View s, std::size_t open) {
        const char32_t marker = s[open];
        if (open + 2 >= s.size()) return 0;
        char32_t first = s[open + 1];
        // A doubled marker does not open, and the second one has no boundary before it, so "**a**"
        // stays plain.
        if (is_whitespace(first) || first == marker) return 0;
        // A marker after white space is skipped: in "*a *b*" the last '*' closes, and the content
        // is "a *b". The search ends at a line feed.
        for (std::size_t j = open + 2; j < s.size() && s[j] != '\n'; ++j)
            if (s[j] == marker && !is_whitespace(s[j - 1])) return j;
        return 0;
    }

    Rules rules_;
    SpanSink& out_;
};

} // namespace

void read_spans(std::u32string_view text, std::uint8_t outer, Rules rules, SpanSink& out) {
    SpanReader(rules, out).read(text, outer);
}

// ---- blocks --------------------------------------------------------------

namespace {

std::size_t skip_whitespace(View s, std::size_t from) {
    while (from < s.size() && is_whitespace(s[from])) ++from;
    return from;
}

View trim(View s) {
    std::size_t b = skip_whitespace(s, 0);
    std::size_t e = s.size();
    while (e > b && is_whitespace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Opens and closes a code block alike; a closing line may have more text after the backticks,
// which read_blocks drops.
bool is_fence(View rest) {
    return starts_with(rest, 0, U"```");
}

bool is_ascii_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

// "12. x" or "12) x": the digits, else empty.
View number_marker(View rest) {
    std::size_t n = 0;
    while (n < rest.size() && is_ascii_digit(rest[n])) ++n;
    // At most three digits make a marker, so "2024. x" stays a paragraph. The size test keeps
    // rest[n] and rest[n + 1] in range.
    if (n == 0 || n > 3 || rest.size() < n + 2) return {};
    if ((rest[n] != '.' && rest[n] != ')') || rest[n + 1] != ' ') return {};
    return rest.substr(0, n);
}

} // namespace

std::vector<RawBlock> read_blocks(std::u32string_view text) {
    // Lines end at line feeds only; a final line feed leaves a final empty line.
    std::vector<View> lines;
    // The loop adds a line before it tests for the end, so an empty text still gives one line and
    // thus one Blank block.
    for (std::size_t start = 0;;) {
        std::size_t lf = find(text, '\n', start);
        lines.push_back(text.substr(start, lf - start));
        if (lf == text.size()) break;
        start = lf + 1;
    }

    std::vector<RawBlock> out;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        View line = lines[n];
        View rest = line.substr(skip_whitespace(line, 0));
        // A line that fits no other form stays a paragraph with its leading white space; the other
        // forms are read from rest, without it.
        RawBlock b{RawBlock::Kind::Paragraph, line};
        if (rest.empty()) {
            b.kind = RawBlock::Kind::Blank;
            b.line = {};
        } else if (is_fence(rest)) {
            b.kind = RawBlock::Kind::Code;
            b.line = {};
            b.lang = encode(trim(rest.substr(3)));
            std::size_t first = n + 1;
            std::size_t last = first; // one past the last taken line
            // A fence without a closer takes all lines to the end of the text. The lines inside
            // are not classified, so a "> " in code stays code.
            while (last < lines.size() &&
                   !is_fence(lines[last].substr(skip_whitespace(lines[last], 0))))
                ++last;
            // The taken lines lie next to each other in the text, their line
            // feeds between them.
            if (last > first) {
                const char32_t* begin = lines[first].data();
                const char32_t* end = lines[last - 1].data() + lines[last - 1].size();
                b.text = encode(View(begin, static_cast<std::size_t>(end - begin)));
            }
            n = last; // the closing fence, if any, is consumed
        } else if (rest[0] == '>') {
            b.kind = RawBlock::Kind::Quote;
            // One space after '>' belongs to the marker, more stay: "> a" and ">a" both give "a",
            // and ">> a" gives "> a".
            b.line = rest.substr(rest.size() > 1 && rest[1] == ' ' ? 2 : 1);
        } else if (rest.size() >= 2 && rest[1] == ' ' &&
                   (rest[0] == '-' || rest[0] == '*' || rest[0] == U'\u2022')) {
            // The space after the marker is required, so a line "*a*" is no item but a paragraph
            // that read_spans can make bold.
            b.kind = RawBlock::Kind::Item;
            b.marker = "\u2022";
            b.line = rest.substr(2);
        } else if (View digits = number_marker(rest); !digits.empty()) {
            b.kind = RawBlock::Kind::Item;
            b.marker = encode(digits) + ".";
            b.ordered = true;
            b.line = rest.substr(digits.size() + 2);
        }
        out.push_back(std::move(b));
    }
    return out;
}

} // namespace detail

std::vector<Block> blocks(std::string_view text) {
    return detail::blocks_of<Block>(text, detail::Rules{.code_needs_boundary = true});
}

} // namespace core_views::markup
