// The pull reader's scanner: the reader's own state and errors, strings and
// their escapes, and the structural steps (brackets, commas, colons, keys,
// literals, skipped values).
#include <bit>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pull_internal.hpp"

namespace jsonkit {

using namespace internal;

// Moves one cursor, pos_, forward over a text the reader does not own, and reports what it meets
// through true or false results plus a stored error. Structural steps look at the next byte that
// is not white space, consume it when it fits, and otherwise record an error; the first error
// stays until forget_error. Strings are split into plain runs and escapes, decoded into a caller's
// buffer where needed. Containers follow a fixed order: a begin step takes a depth level, a
// has-next step handles commas and leaves the closing bracket in place, and an end step consumes
// that bracket.
Reader::Reader(std::string_view text, ParseOptions options)
    : begin_(text.data()), end_(text.data() + text.size()), size_(text.size()),
      remaining_depth_(options.max_depth), drop_nul_(options.drop_nul),
      null_as_unit_(options.null_as_unit), unbounded_skip_(options.unbounded_skip) {}

namespace {
// JSON's four white space bytes; isspace would also accept vertical tab and form feed.
inline bool ws_byte(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
} // namespace

// Leaves the cursor on the next byte that is not white space and returns it as 0 to 255, or
// returns -1 at the end of the text. The byte is not consumed, so asking again gives the same
// answer.
int Reader::skip_ws_run() {
    const char* p = begin_ + pos_;
    const char* const end = end_;
    auto found = [&](const char* at, unsigned char c) {
        pos_ = static_cast<std::size_t>(at - begin_);
        return static_cast<int>(c);
    };
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    // Pretty text breaks the line after nearly every value and indents the
    // next by up to a few dozen spaces: the 32 bytes after the break are
    // compared with a space at once, and the first that is not one ends the
    // run unless it is white space or a control byte, which the walk below
    // takes on. All 32 spaces also go there (the count is then 32 and the
    // byte after them a space or more).
    if (end - p > 33 && *p == '\n') {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 17));
        // The shift binds tighter than the OR, so bits 0-15 stand for the bytes of `lo` and 16-31
        // for those of `hi`. After a break and four spaces the lowest set bit is 4, and `at`
        // becomes p + 5.
        const std::uint32_t others =
            ~(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, space))) |
              static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, space))) << 16);
        const char* at = p + 1 + std::countr_zero(others);
        // With 32 spaces `at` is p + 33, which is why the test above asks for more than 33 bytes.
        // The unsigned type keeps UTF-8 bytes from 0x80 up above the space.
        const auto c = static_cast<unsigned char>(*at);
        if (c > ' ')
            return found(at, c);
        p = at;
    }
#endif
    // Pretty text puts one space between a key's colon and its value.
    if (end - p >= 2 && p[0] == ' ' && static_cast<unsigned char>(p[1]) > ' ')
        return found(p + 1, static_cast<unsigned char>(p[1]));
#if defined(__SSE2__)
    // Other runs: the spaces are passed 32 bytes at a time by one mask of
    // the bytes that are not spaces. Where that mask stops on other white
    // space (a tab, a second break), the walk goes on after it.
    if (p < end && *p == '\n')
        ++p;
    // Each load needs 32 readable bytes; a shorter tail is left to the byte loop at the end.
    while (end - p >= 32) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const std::uint32_t spaces =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, space))) |
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, space))) << 16;
        if (spaces == 0xFFFFFFFFu) {
            p += 32;
            continue;
        }
        // The full mask was handled above, so a zero bit exists and the count is below 32.
        const char* at = p + std::countr_zero(~spaces);
        if (!ws_byte(*at))
            return found(at, static_cast<unsigned char>(*at));
        p = at + 1;
    }
#endif
    for (; p < end; ++p)
        if (!ws_byte(*p))
            return found(p, static_cast<unsigned char>(*p));
    // -1 cannot be mistaken for a byte, since `found` returns bytes unsigned.
    pos_ = size_;
    return -1;
}

void Reader::position(std::size_t offset, std::size_t& line, std::size_t& column) const {
    std::size_t line_start = 0;
    line = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (begin_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    column = offset - line_start;
}

// For errors found after the offending byte was consumed: pos_ is then just past it and position()
// names that byte. The constant false lets callers write `return r.fail(...)`. A later error never
// replaces an earlier one.
bool Reader::fail(std::string_view message) {
    if (failed_)
        return false;
    failed_ = true;
    error_.message.assign(message);
    position(pos_, error_.line, error_.column);
    return false;
}

// For errors about a byte that was looked at but not consumed. Counting one byte further places
// the error on it: in "[1 x" the cursor is at 3 and the column is 4. At the end of the text the
// offset is held at size_.
bool Reader::fail_peek(std::string_view message) {
    if (failed_)
        return false;
    failed_ = true;
    error_.message.assign(message);
    position(pos_ + 1 < size_ ? pos_ + 1 : size_, error_.line, error_.column);
    return false;
}

bool Reader::fail_unplaced(std::string message) {
    if (failed_)
        return false;
    failed_ = true;
    error_.message = std::move(message);
    error_.line = 0;
    error_.column = 0;
    return false;
}

// Clears the error alone; the cursor and the remaining depth stay where the failed step left them.
void Reader::forget_error() {
    failed_ = false;
    error_ = Error{};
}

// Gives an unplaced error the current cursor's position, so it has to be called before the cursor
// moves on. An error that already has a line keeps it.
bool Reader::place_error() {
    if (failed_ && error_.line == 0)
        position(pos_, error_.line, error_.column);
    return false;
}

// --- strings ------------------------------------------------------------------------

namespace {

// Four hex digits of a \u escape.
bool decode_hex(Reader& r, std::uint32_t& out) {
    std::string_view text = r.text();
    std::size_t at = r.offset();
    // Too few bytes for four digits: the rest is consumed so that the error lies at the end of the
    // text.
    if (text.size() - at < 4) {
        while (!r.at_end())
            r.bump();
        return r.fail(msg::eof_string);
    }
    std::uint32_t n = 0;
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        int h = core_base::text::hex_value(text[at + i]);
        if (h < 0)
            ok = false;
        // A bad digit counts as 0 and the loop goes on, so that all four bytes are consumed before
        // the error is placed. "00e9" builds up 0, 0, 0xE, 0xE9.
        n = (n << 4) | static_cast<std::uint32_t>(h < 0 ? 0 : h);
    }
    r.advance_to(at + 4);
    if (!ok)
        return r.fail(msg::invalid_escape);
    out = n;
    return true;
}

// Expects the cursor just after the backslash and appends the decoded character to `out`. On
// success the cursor is just past the whole escape, both halves of a surrogate pair included.
bool parse_escape(Reader& r, std::string& out) {
    int c = r.peek();
    if (c < 0)
        return r.fail(msg::eof_string);
    r.bump();
    if (c != 'u') {
        // The table holds zero for a byte that forms no simple escape.
        const char plain = kSimpleEscape.decoded[static_cast<unsigned char>(c)];
        if (!plain)
            return r.fail(msg::invalid_escape);
        out.push_back(plain);
        return true;
    }
    std::uint32_t n = 0;
    if (!decode_hex(r, n))
        return false;
    // A trailing surrogate can stand only after a leading one, and those are consumed together
    // below.
    if (n >= 0xDC00 && n <= 0xDFFF)
        return r.fail(msg::lone_surrogate);
    if (n < 0xD800 || n > 0xDBFF) {
        if (n != 0 || !r.drop_nul())
            core_base::text::utf8_append(out, n);
        return true;
    }
    // A leading surrogate must be followed by an escaped trailing one; NUL
    // escapes between them go when they are dropped.
    if (r.drop_nul()) {
        const std::string_view text = r.text();
        // The offset is never past the end, so substr cannot throw; near the end it gives a
        // shorter piece, which does not match.
        while (text.substr(r.offset(), 6) == "\\u0000")
            r.advance_to(r.offset() + 6);
    }
    for (char want : {'\\', 'u'}) {
        int next = r.peek();
        if (next < 0)
            return r.fail(msg::eof_string);
        // Consumed before the comparison, so the error position includes the unexpected byte.
        r.bump();
        if (next != want)
            return r.fail(msg::end_of_hex_escape);
    }
    std::uint32_t n2 = 0;
    if (!decode_hex(r, n2))
        return false;
    if (n2 < 0xDC00 || n2 > 0xDFFF)
        return r.fail(msg::lone_surrogate);
    // Each half carries ten bits: for D83D and DE00, 0x3D << 10 is 0xF400, OR 0x200 gives 0xF600,
    // and adding 0x10000 gives U+1F600.
    core_base::text::utf8_append(out, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
    return true;
}

} // namespace

namespace {

// The decoded bytes of a string with escapes, gathered on the stack and
// handed to the string in few appends: a short text, the most met, in one.
class Decoded {
public:
    // Clears the target at once, so views into its former content end here.
    explicit Decoded(std::string& buf) : buf_(buf) { buf_.clear(); }
    void add(const char* p, std::size_t n) {
        // used_ never exceeds kRoom, so the subtraction cannot wrap. A run larger than the whole
        // room goes straight to the string, after the flush that keeps the order.
        if (n > kRoom - used_) {
            flush();
            if (n > kRoom) {
                buf_.append(p, n);
                return;
            }
        }
        char* o = local_ + used_;
        used_ += n;
        // The short runs between escapes are copied without a library call,
        // by two loads that may overlap.
        if (n >= 8 && n <= 16) {
            // For n = 11 the loads cover bytes 0-7 and 3-10; the length bounds keep both inside
            // the run.
            std::memcpy(o, p, 8);
            std::memcpy(o + n - 8, p + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(o, p, 4);
            std::memcpy(o + n - 4, p + n - 4, 4);
        } else if (n < 4) {
            for (std::size_t k = 0; k < n; ++k)
                o[k] = p[k];
        } else {
            std::memcpy(o, p, n);
        }
    }
    void add(char c) {
        if (used_ == kRoom)
            flush();
        local_[used_++] = c;
    }
    // A code point below the surrogates or above them, as UTF-8.
    void add_code(char32_t n) {
        // Three bytes are the most a code point below 0x10000 needs; larger ones reach the string
        // through parse_escape.
        if (kRoom - used_ < 3)
            flush();
        char* o = local_ + used_;
        if (n < 0x80) {
            o[0] = static_cast<char>(n);
            used_ += 1;
        } else if (n < 0x800) {
            o[0] = static_cast<char>(0xC0 | (n >> 6));
            o[1] = static_cast<char>(0x80 | (n & 0x3F));
            used_ += 2;
        } else {
            // U+20AC becomes E2 82 AC: the top 4 bits, then 6, then 6.
            o[0] = static_cast<char>(0xE0 | (n >> 12));
            o[1] = static_cast<char>(0x80 | ((n >> 6) & 0x3F));
            o[2] = static_cast<char>(0x80 | (n & 0x3F));
            used_ += 3;
        }
    }
    // Everything gathered is in the string.
    std::string& flush() {
        // Has to run before anything else appends to the string or takes a view of it; otherwise
        // the gathered bytes would land out of order or be missing.
        buf_.append(local_, used_);
        used_ = 0;
        return buf_;
    }

private:
    static constexpr std::size_t kRoom = 256;
    std::string& buf_;
    std::size_t used_ = 0;
    char local_[kRoom];
};

} // namespace

// Takes over where a plain scan stopped on something other than the closing quote. `start` is the
// first byte after the opening quote, `i` the byte that stopped the scan, and `high` what the scan
// gathered about bytes from 0x80 up. On success `out` views `buf`, so it lasts only while `buf` is
// unchanged.
[[gnu::noinline]] bool internal::parse_str_rest(Reader& r, std::string_view& out, std::size_t start,
                                                std::size_t i, unsigned char high,
                                                std::string& buf) {
    std::string_view text = r.text();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    r.advance_to(i);
    if (i == text.size())
        return r.fail(msg::eof_string);
    // The caller has dealt with a quote, so a stop here that is not a backslash is a raw control
    // byte.
    if (bytes[i] != '\\') {
        r.bump();
        return r.fail(msg::control_character);
    }
    // From the first escape on, the string is decoded into `buf`.
    Decoded d(buf);
    const bool drop_nul = r.drop_nul();
    for (;;) {
        // bytes[i] is a backslash; what comes before it from `start` is plain.
        d.add(text.data() + start, i - start);
        // The common escapes are decoded here; the rest, and every
        // malformed one, by parse_escape.
        if (text.size() - i >= 6 && bytes[i + 1] == 'u') {
            const int h0 = core_base::text::hex_value(bytes[i + 2]),
                      h1 = core_base::text::hex_value(bytes[i + 3]),
                      h2 = core_base::text::hex_value(bytes[i + 4]),
                      h3 = core_base::text::hex_value(bytes[i + 5]);
            const auto n = static_cast<char32_t>((h0 << 12) | (h1 << 8) | (h2 << 4) | h3);
            // hex_value is negative for a non-digit and the sign bit survives the OR, so one test
            // covers four digits. Surrogates go to parse_escape, which can pair them.
            if ((h0 | h1 | h2 | h3) >= 0 && (n < 0xD800 || n > 0xDFFF)) {
                if (n != 0 || !drop_nul)
                    d.add_code(n);
                // The next plain run starts after the escape's six bytes; a dropped NUL simply
                // adds nothing.
                start = i = i + 6;
            } else {
                r.advance_to(i + 1);
                // parse_escape appends to the string itself, hence the flush first; gathering then
                // resumes with an empty local buffer.
                if (!parse_escape(r, d.flush()))
                    return false;
                start = i = r.offset();
            }
        } else {
            // A backslash as the last byte must not read past the text; it yields 0, and
            // parse_escape reports the end of the string.
            const char plain = text.size() - i >= 2 ? kSimpleEscape.decoded[bytes[i + 1]] : 0;
            if (plain) {
                d.add(plain);
                start = i = i + 2;
            } else {
                r.advance_to(i + 1);
                if (!parse_escape(r, d.flush()))
                    return false;
                start = i = r.offset();
            }
        }
        // `high` is passed on from run to run, so at the closing quote it speaks for the whole
        // string.
        i = scan_plain(bytes, i, text.size(), high);
        r.advance_to(i);
        if (i == text.size())
            return r.fail(msg::eof_string);
        const unsigned char c = bytes[i];
        if (c == '"') {
            d.add(text.data() + start, i - start);
            out = d.flush();
            r.bump();
            // Validated once over the decoded text. Escapes produce whole characters, so a string
            // without high bytes in its plain runs needs no check, and an escape cannot complete a
            // broken sequence.
            if ((high & 0x80) && !valid_utf8(out))
                return r.fail(msg::invalid_code_point);
            return true;
        }
        if (c != '\\') {
            r.bump();
            return r.fail(msg::control_character);
        }
    }
}

bool detail::string_rest(Reader& r, std::string_view& out) {
    return parse_str(r, out);
}

// Finds the closing quote without decoding, starting just after the opening one. Escapes are
// checked for form; pairing surrogates and validating UTF-8 belong to the decoding path.
bool internal::ignore_str(Reader& r) {
    std::string_view text = r.text();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = r.offset();
    for (;;) {
        unsigned char high = 0;
        i = scan_plain(bytes, i, text.size(), high);
        r.advance_to(i);
        if (i == text.size())
            return r.fail(msg::eof_string);
        unsigned char c = bytes[i];
        if (c == '"') {
            r.bump();
            return true;
        }
        if (c != '\\')
            return r.fail(msg::control_character);
        // Stepping over the backslash and the byte after it keeps an escaped quote from ending the
        // string.
        r.bump();
        int e = r.peek();
        if (e < 0)
            return r.fail(msg::eof_string);
        r.bump();
        if (e == 'u') {
            std::uint32_t n;
            if (!decode_hex(r, n))
                return false;
        } else if (!std::strchr("\"\\/bfnrt", e)) {
            return r.fail(msg::invalid_escape);
        }
        i = r.offset();
    }
}

// --- steps ------------------------------------------------------------------------

Next detail::map_has_next_key_full(Reader& r, bool& first) {
    // `first` belongs to the caller, starts true and is cleared here. Item leaves the cursor on
    // the key's quote, End on the brace, which end_map consumes.
    if (r.failed())
        return Next::Failed;
    int c = r.skip_ws();
    if (c == '}')
        return Next::End;
    // In "{,", `first` is still set, so the comma is not consumed and is reported as a key that is
    // not a string.
    if (c == ',' && !first) {
        r.bump();
        c = r.skip_ws();
    } else if (c < 0) {
        r.fail_peek(msg::eof_object);
        return Next::Failed;
    } else if (first) {
        first = false;
    } else {
        r.fail_peek(msg::expected_object_comma);
        return Next::Failed;
    }
    if (c == '"')
        return Next::Item;
    // Reached only after a comma, as in {"a":1,}; a brace directly after the opening one or after
    // a value has already returned End.
    if (c == '}')
        r.fail_peek(msg::trailing_comma);
    else if (c < 0)
        r.fail_peek(msg::eof_value);
    else
        r.fail_peek(msg::key_must_be_string);
    return Next::Failed;
}

Next detail::seq_has_next_full(Reader& r, bool& first) {
    if (r.failed())
        return Next::Failed;
    int c = r.skip_ws();
    if (c < 0) {
        r.fail_peek(msg::eof_list);
        return Next::Failed;
    }
    if (c == ']')
        return Next::End;
    // The first element's byte is not examined; whoever reads the value rejects a wrong one, such
    // as the comma in "[,".
    if (first) {
        first = false;
        return Next::Item;
    }
    if (c != ',') {
        r.fail_peek(msg::expected_list_comma);
        return Next::Failed;
    }
    r.bump();
    c = r.skip_ws();
    if (c == ']')
        r.fail_peek(msg::trailing_comma);
    else if (c < 0)
        r.fail_peek(msg::eof_value);
    else
        return Next::Item;
    return Next::Failed;
}

bool detail::read_key_full(Reader& r, std::string_view& key) {
    if (r.failed())
        return false;
    if (r.skip_ws() != '"')
        return r.fail_peek(msg::expected_quote);
    r.bump();
    return parse_str(r, key);
}

bool detail::parse_colon_full(Reader& r) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c == ':') {
        r.bump();
        return true;
    }
    return r.fail_peek(c < 0 ? msg::eof_object : msg::expected_colon);
}

// Each turn of the outer loop passes one scalar or opening bracket, then closes what ends there
// and passes the next member's key and colon. For [1,{"a":2}] the stack goes "[", "[{", "[" and
// empty, which ends the call just past the last bracket.
bool skip_value(Reader& r) {
    if (r.failed())
        return false;
    // Open brackets are kept on a small explicit stack, so deep input costs
    // no recursion.
    std::string stack;
    for (;;) {
        int c = r.skip_ws();
        bool scalar = true;
        switch (c) {
        case -1:
            return r.fail_peek(msg::eof_value);
        case 'n':
            r.bump();
            if (!parse_ident(r, "ull"))
                return false;
            break;
        case 't':
            r.bump();
            if (!parse_ident(r, "rue"))
                return false;
            break;
        case 'f':
            r.bump();
            if (!parse_ident(r, "alse"))
                return false;
            break;
        case '"':
            r.bump();
            if (!ignore_str(r))
                return false;
            break;
        case '[':
        case '{':
            // Unless the reader says otherwise, every array or object opened
            // takes a level, so that one depth bound holds whichever keys a
            // reader knows; the stack itself needs no bound.
            if (!r.unbounded_skip() && !r.enter())
                return false;
            r.bump();
            stack.push_back(static_cast<char>(c));
            scalar = false;
            break;
        default:
            if (c == '-' || is_digit(c)) {
                if (!ignore_number(r))
                    return false;
                break;
            }
            return r.fail_peek(msg::expected_value);
        }
        // After a value: close what ends here, or move to the next member.
        bool accept_comma = scalar;
        // Must come before the inner loop, which reads stack.back().
        if (scalar && stack.empty())
            return true;
        for (;;) {
            char frame = stack.back();
            c = r.skip_ws();
            if (c < 0)
                return r.fail_peek(frame == '[' ? msg::eof_list : msg::eof_object);
            if (c == ',' && accept_comma) {
                r.bump();
                break;
            }
            if ((c == ']' && frame == '[') || (c == '}' && frame == '{')) {
                r.bump();
                // Mirrors the enter() at the opening bracket; both test the same option, so the
                // levels stay balanced.
                if (!r.unbounded_skip())
                    r.leave();
                stack.pop_back();
                if (stack.empty())
                    return true;
                accept_comma = true;
                continue;
            }
            if (accept_comma)
                return r.fail_peek(frame == '[' ? msg::expected_list_comma
                                                : msg::expected_object_comma);
            break;
        }
        // Only objects have a key and colon before the next value. After a trailing comma the
        // brace is met here and reported as a key that is not a string.
        if (stack.back() == '{') {
            c = r.skip_ws();
            if (c < 0)
                return r.fail_peek(msg::eof_object);
            if (c != '"')
                return r.fail_peek(msg::key_must_be_string);
            r.bump();
            if (!ignore_str(r))
                return false;
            c = r.skip_ws();
            if (c < 0)
                return r.fail_peek(msg::eof_object);
            if (c != ':')
                return r.fail_peek(msg::expected_colon);
            r.bump();
        }
    }
}

// Consumes the brace but gives back no depth level; TreeParser::object, for one, calls leave()
// itself just before.
bool end_map(Reader& r) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c == '}') {
        r.bump();
        return true;
    }
    if (c == ',')
        return r.fail_peek(msg::trailing_comma);
    return r.fail_peek(c < 0 ? msg::eof_object : msg::trailing_characters);
}

bool end_seq(Reader& r) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c == ']') {
        r.bump();
        return true;
    }
    if (c == ',') {
        // The comma is consumed to tell "[1,]" from an array with more elements than the caller
        // read; the error is then placed on what follows it.
        r.bump();
        return r.fail_peek(r.skip_ws() == ']' ? msg::trailing_comma : msg::trailing_characters);
    }
    return r.fail_peek(c < 0 ? msg::eof_list : msg::trailing_characters);
}

// Only white space may follow the last value.
bool end_of_text(Reader& r) {
    if (r.failed())
        return false;
    if (r.skip_ws() >= 0)
        return r.fail_peek(msg::trailing_characters);
    return true;
}

// `expected` describes what the caller wanted, for the wrong-type message; the end of the text has
// a message of its own. Success takes a depth level, which has to be matched by a leave().
bool begin_map(Reader& r, std::string_view expected) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    if (c != '{')
        return fail_invalid_type(r, expected);
    if (!r.enter())
        return false;
    r.bump();
    return true;
}

bool begin_seq(Reader& r, std::string_view expected) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    if (c != '[')
        return fail_invalid_type(r, expected);
    if (!r.enter())
        return false;
    r.bump();
    return true;
}

bool detail::read_str_full(Reader& r, std::string_view& out, std::string_view expected) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    if (c != '"')
        return fail_invalid_type(r, expected);
    r.bump();
    return parse_str(r, out);
}

// A string with escapes is decoded straight into `out`, not copied there
// from the scratch space.
bool read_string(Reader& r, std::string& out) {
    if (r.failed() || r.skip_ws() != '"') {
        // Covers an earlier failure, the end of the text and a value of another type;
        // read_str_full looks at the same byte again and picks the error.
        std::string_view s;
        if (!detail::read_str_full(r, s, "a string"))
            return false;
        out.assign(s);
        return true;
    }
    r.bump();
    const std::string_view text = r.text();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t start = r.offset();
    unsigned char high = 0;
    const std::size_t i = scan_plain(bytes, start, text.size(), high);
    std::string_view s;
    // Without escapes `s` views the input itself, and `out` is written only after the UTF-8 check.
    if (i < text.size() && bytes[i] == '"') {
        s = text.substr(start, i - start);
        r.advance_to(i + 1);
        if (high && !valid_utf8(s))
            return r.fail(msg::invalid_code_point);
    } else if (!parse_str_rest(r, s, start, i, high, out)) {
        // By now `out` may have been cleared or partly filled, so its content means nothing after
        // a failure.
        return false;
    }
    // Equal pointers mean parse_str_rest has already decoded into `out`; otherwise the text is
    // still to be copied from the input.
    if (s.data() != out.data())
        out.assign(s);
    return true;
}

bool read_bool(Reader& r, bool& out) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    // Either word whole, told apart without a branch on which it is: the
    // two come mixed in no order a processor can foresee.
    const std::string_view text = r.text();
    const std::size_t at = r.offset();
    // The load reads 8 bytes, so a word closer to the end of the text takes the byte-by-byte route
    // below.
    if (std::endian::native == std::endian::little && text.size() - at >= 8) {
        std::uint64_t x;
        std::memcpy(&x, text.data() + at, 8);
        constexpr std::uint64_t word_true = 0x65757274;    // "true", first byte lowest
        constexpr std::uint64_t word_false = 0x65736C6166; // "false"
        // The masks cut the load to each word's length, 4 and 5 bytes, so whatever follows the
        // word does not matter here.
        const bool is_true = (x & 0xFFFFFFFF) == word_true;
        const bool is_false = (x & 0xFFFFFFFFFF) == word_false;
        if (is_true | is_false) {
            out = is_true;
            // Moves 4 bytes for "true" (5 - 1) and 5 for "false" (5 - 0).
            r.advance_to(at + 5 - static_cast<std::size_t>(is_true));
            return true;
        }
    }
    if (c == 't') {
        r.bump();
        // Set before the rest of the word is checked, so a misspelt word fails with `out` already
        // changed.
        out = true;
        return parse_ident(r, "rue");
    }
    if (c == 'f') {
        r.bump();
        out = false;
        return parse_ident(r, "alse");
    }
    return fail_invalid_type(r, "a boolean");
}

// Expects the cursor on the 'n'. `is_null` is written only on success, so the caller sets its
// starting value.
bool detail::null_rest(Reader& r, bool& is_null) {
    r.bump();
    if (!parse_ident(r, "ull"))
        return false;
    is_null = true;
    return true;
}

} // namespace jsonkit
