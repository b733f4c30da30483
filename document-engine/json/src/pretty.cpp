#include "scribola_engine/json/pretty.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core_base/panic.hpp"
#include "core_base/text.hpp"
#include "jsonkit/escape.hpp"
#include "jsonkit/value.hpp"
#include "jsonkit/write.hpp"

namespace scribola_engine::json {

namespace {

// The shortest digits of a float and its decimal exponent: d1.d2…dn × 10^E.
struct Digits {
    char d[24];
    int n = 0;
    int exp = 0;
};

template <class F> Digits shortest(F f) {
    char buf[48];
    // Scientific with no precision gives the shortest digits that read back
    // (and the nearest among them): "1.2345679e+05".
    auto res = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
    Digits out;
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            out.d[out.n++] = *p;
    while (out.n > 1 && out.d[out.n - 1] == '0')
        --out.n;
    if (p < res.ptr) {
        ++p;
        if (p < res.ptr && *p == '+')
            ++p;
        std::from_chars(p, res.ptr, out.exp);
    }
    return out;
}

[[gnu::always_inline]] inline void copy16(char* to, const char* from) {
    std::memcpy(to, from, 16);
}

// A short copy (keys, most values) without a library call: two loads that
// may overlap, of the widest size that fits, or 16 bytes at a time and a
// last 16 that overlaps the ones before.
[[gnu::always_inline]] inline void copy_short(char* to, const char* from, std::size_t n) {
    if (n >= 16) {
        for (std::size_t i = 0; i + 16 < n; i += 16)
            copy16(to + i, from + i);
        copy16(to + n - 16, from + n - 16);
    } else if (n >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else if (n > 0) {
        const char a = from[0], b = from[n / 2], c = from[n - 1];
        to[0] = a;
        to[n / 2] = b;
        to[n - 1] = c;
    }
}

// A float's text is made in place, in room the caller holds for it.
constexpr std::size_t kNumberRoom = 64;
struct Chars {
    char* d;
    std::size_t n = 0;
    void operator+=(char c) { d[n++] = c; }
    void operator+=(const char* s) {
        while (*s)
            d[n++] = *s++;
    }
    [[gnu::always_inline]] void append(const char* s, std::size_t k) {
        copy_short(d + n, s, k);
        n += k;
    }
    void append(std::size_t k, char c) {
        std::memset(d + n, c, k);
        n += k;
    }
};

// The common floats of a document (whole numbers, and sizes with up to three
// decimals such as 10.5 or 0.125) without the general shortest-digits
// search, which costs several hundred instructions a number. Gives the
// same text as the general path or false, for a positive finite float:
// the first of one to three decimals whose nearest decimal lies strictly
// within half a unit in the last place reads back as the float, and no
// text with fewer digits does (one with fewer decimals was not within
// reach, one with more has more digits). Where two decimals of one length
// could both read back (a unit in the last place of 10^-k or more), at a
// power of two (where the units below and above differ) and at an exact
// tie, the general path decides.
template <class Out> bool append_short_float(Out& out, float a) {
    if (!(a < 16777216.0f))
        return false;
    if (a >= 1.0f && a == std::trunc(a)) {
        char buf[16];
        auto res = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(a));
        out.append(buf, static_cast<std::size_t>(res.ptr - buf));
        out.append(".0", 2);
        return true;
    }
    // Quarters below 2^16 (120.5, 240.25, 0.75): their digits are exact, and
    // no text with fewer decimals is within half a unit in the last place
    // of them (at most 2^-9, against 0.05 to the nearest with one decimal
    // less).
    if (a < 65536.0f) {
        const float q = a * 4; // exact
        const auto quarters = static_cast<std::uint32_t>(q);
        if (static_cast<float>(quarters) == q) {
            static constexpr const char* kQuarters[] = {".0", ".25", ".5", ".75"};
            static constexpr std::size_t kLengths[] = {2, 3, 2, 3};
            char buf[16];
            auto res = std::to_chars(buf, buf + sizeof buf, quarters / 4);
            out.append(buf, static_cast<std::size_t>(res.ptr - buf));
            out.append(kQuarters[quarters % 4], kLengths[quarters % 4]);
            return true;
        }
    }
    // The float's exponent from its bits, without a library call: a normal
    // float is 1.m times 2^(e - 127). Below the normal range and at a power
    // of two (no bit of m set) the general path decides.
    std::uint32_t bits;
    std::memcpy(&bits, &a, 4);
    const std::uint32_t e = bits >> 23;
    if (bits == 0x3e000000) {
        // 0.125, a common size and a power of two (0.25 and 0.5 are
        // quarters, above): its digits are exact and no shorter text is
        // within its reach.
        out.append("0.125", 5);
        return true;
    }
    if (e == 0 || (bits & 0x7fffff) == 0)
        return false;
    // The unit in the last place of the float, 2^(e - 127 - 23), made as a
    // double from its exponent bits.
    const std::uint64_t ulp_bits = std::uint64_t{e - 150 + 1023} << 52;
    double ulp;
    std::memcpy(&ulp, &ulp_bits, 8);
    const double d = static_cast<double>(a);
    static constexpr std::uint32_t kTens[] = {1, 10, 100, 1000};
    for (int k = 1; k <= 3; ++k) {
        const double ten = kTens[k];
        const double reach = ulp * ten; // exact: a power of two times 10^k
        if (reach >= 1.0)
            return false;
        const double s = d * ten; // exact: 24 bits times at most 10 bits
        // The nearest whole number; a tie goes either way, as it is refused
        // below.
        const auto m = static_cast<double>(static_cast<std::int64_t>(s + 0.5));
        const double off = std::fabs(s - m);
        if (off == 0.5)
            return false;
        if (2 * off >= reach)
            continue;
        const auto n = static_cast<std::uint32_t>(m);
        if (n == 0 || n % 10 == 0)
            return false;
        char buf[16];
        auto res = std::to_chars(buf, buf + sizeof buf, n / kTens[k]);
        out.append(buf, static_cast<std::size_t>(res.ptr - buf));
        char tail[4] = {'.', '0', '0', '0'};
        std::uint32_t rest = n % kTens[k];
        for (int i = k; i >= 1; --i) {
            tail[i] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        out.append(tail, static_cast<std::size_t>(k + 1));
        return true;
    }
    return false;
}

template <class Out> void append_int(Out& out, int v) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<std::size_t>(res.ptr - buf));
}

template <class Out, class F> void append_float(Out& out, F f, int low, int high) {
    if (!std::isfinite(f)) {
        out += "null";
        return;
    }
    if (std::signbit(f))
        out += '-';
    if (f == 0) {
        out += "0.0";
        return;
    }
    if constexpr (std::is_same_v<F, float>) {
        if (append_short_float(out, std::fabs(f)))
            return;
    }
    const Digits s = shortest(std::fabs(f));
    const int n = s.n;
    const int e = s.exp;
    if (e < low || e > high) {
        out += s.d[0];
        if (n > 1) {
            out += '.';
            out.append(s.d + 1, static_cast<std::size_t>(n - 1));
        }
        out += 'e';
        out += e > 0 ? '+' : '-';
        append_int(out, std::abs(e));
    } else if (e >= n - 1) {
        out.append(s.d, static_cast<std::size_t>(n));
        out.append(static_cast<std::size_t>(e - n + 1), '0');
        out += ".0";
    } else if (e >= 0) {
        out.append(s.d, static_cast<std::size_t>(e + 1));
        out += '.';
        out.append(s.d + e + 1, static_cast<std::size_t>(n - e - 1));
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-e - 1), '0');
        out.append(s.d, static_cast<std::size_t>(n));
    }
}

using jsonkit::escape::kHex;
using jsonkit::escape::needs_escape;

inline bool plain_byte(unsigned char c) {
    return c >= 0x20 && c != '"' && c != '\\';
}

// The escape of a byte that needs one, as the form writes it; its length.
std::size_t escape(unsigned char c, char* p) {
    p[0] = '\\';
    switch (c) {
    case '"':
        p[1] = '"';
        return 2;
    case '\\':
        p[1] = '\\';
        return 2;
    case '\b':
        p[1] = 'b';
        return 2;
    case '\f':
        p[1] = 'f';
        return 2;
    case '\n':
        p[1] = 'n';
        return 2;
    case '\r':
        p[1] = 'r';
        return 2;
    case '\t':
        p[1] = 't';
        return 2;
    default:
        p[1] = 'u';
        p[2] = '0';
        p[3] = '0';
        p[4] = kHex[c >> 4];
        p[5] = kHex[c & 0xF];
        return 6;
    }
}

} // namespace

void append_f32(std::string& out, float f) {
    append_float(out, f, -6, 12);
}

void append_f64(std::string& out, double d) {
    append_float(out, d, -5, 15);
}

// A block of the text: its header, then its bytes.
struct PrettyWriter::Block {
    Block* next;
    // Its bytes, and how many of them hold text once the text has gone on
    // in the next block.
    std::size_t cap;
    std::size_t size;
    char* data() { return reinterpret_cast<char*>(this + 1); }
    const char* data() const { return reinterpret_cast<const char*>(this + 1); }
};

namespace {
// Blocks start small, for the many short texts, and double up to a size
// where one more allocation costs nothing beside filling it, so that the
// room a long text holds past its end stays under one block.
constexpr std::size_t kFirstBlock = 4096;
constexpr std::size_t kLargestBlock = std::size_t{1} << 20;
} // namespace

PrettyWriter::~PrettyWriter() {
    release();
}

void PrettyWriter::release() {
    for (Block* b = first_; b;) {
        Block* next = b->next;
        std::free(b);
        b = next;
    }
    first_ = last_ = nullptr;
    cur_ = end_ = nullptr;
    held_ = 0;
}

void PrettyWriter::grow(std::size_t n) {
    // The bytes past the text are scratch: the text goes on in a new block,
    // and the one before keeps what it holds where it is.
    std::size_t cap = kFirstBlock;
    if (last_) {
        last_->size = static_cast<std::size_t>(cur_ - last_->data());
        held_ += last_->size;
        cap = std::min(last_->cap * 2, kLargestBlock);
    }
    // A value longer than a block has one of its own, with room after it.
    if (cap < n)
        cap = n + kFirstBlock;
    auto* b = static_cast<Block*>(std::malloc(sizeof(Block) + cap));
    if (!b)
        throw std::bad_alloc();
    b->next = nullptr;
    b->cap = cap;
    b->size = 0;
    (last_ ? last_->next : first_) = b;
    last_ = b;
    cur_ = b->data();
    end_ = cur_ + cap;
}

void PrettyWriter::copy_text(std::string& out) const {
    if (!last_)
        return;
    out.reserve(out.size() + held_ + static_cast<std::size_t>(cur_ - last_->data()));
    for (const Block* b = first_; b != last_; b = b->next)
        out.append(b->data(), b->size);
    out.append(last_->data(), static_cast<std::size_t>(cur_ - last_->data()));
}

const std::string& PrettyWriter::output() const {
    shown_.clear();
    copy_text(shown_);
    return shown_;
}

std::string PrettyWriter::take() {
    // One copy of each byte, into a string made at its size.
    std::string out;
    copy_text(out);
    release();
    return out;
}

void PrettyWriter::put(const char* s, std::size_t n) {
    std::memcpy(room(n), s, n);
    wrote(n);
}

void append_string(std::string& out, std::string_view s) {
    jsonkit::write_string(out, s);
}

bool PrettyWriter::fail(std::string_view member, std::string_view why) {
    if (!error_)
        error_ = "cannot write `" + std::string(member) + "`: " + std::string(why);
    return false;
}

namespace {
// The leads of entries (in the header, for the inline roads): a comma, a
// line break and the indentation of the deepest level, padded by two
// chunks of spaces, as a lead is copied in whole chunks of 16 bytes, not by
// a call for a few bytes.
constexpr std::size_t kIndentChars = 1 + 2 * kMaxDepth;
constexpr std::size_t kChunk = 16;
constexpr std::size_t kLeadRoom = 2 * kChunk;
static_assert(sizeof detail::kPrettyLead.text == 1 + kIndentChars + kLeadRoom);
constexpr const char* kCommaNewlineIndent = detail::kPrettyLead.text;
constexpr const char* kNewlineIndent = kCommaNewlineIndent + 1;

// `n` bytes of the lead at `p`, which has room for kLeadRoom bytes past
// the lead (and for kLeadRoom bytes when the lead is shorter).
inline void copy_lead(char* p, const char* from, std::size_t n) {
    copy16(p, from);
    copy16(p + kChunk, from + kChunk);
    if (n > kLeadRoom) [[unlikely]] {
        for (std::size_t i = kLeadRoom; i < n; i += kChunk)
            copy16(p + i, from + i);
    }
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
inline std::uint64_t zero_bytes(std::uint64_t x) {
    return (x - kOnes) & ~x & kHighs;
}
// Eight bytes of printable ASCII without quote or backslash.
inline bool plain_word(std::uint64_t x) {
    return !needs_escape(x) && (x & kHighs) == 0 && zero_bytes(x ^ (kOnes * 0x7f)) == 0;
}
inline bool plain_key_byte(char c) {
    return c >= 0x20 && c <= 0x7e && c != '"' && c != '\\';
}

// Copies a key to `p` (room for it) and says whether it goes out as it is
// between its quotes: the form's own keys and most names (printable ASCII
// without quote or backslash). Words are loaded within the key only: the
// last one overlaps the one before.
bool copy_plain_key(char* p, std::string_view key) {
    const char* s = key.data();
    const std::size_t n = key.size();
    if (n < 8) {
        bool plain = true;
        for (std::size_t i = 0; i < n; ++i) {
            p[i] = s[i];
            plain = plain && plain_key_byte(s[i]);
        }
        return plain;
    }
    bool plain = true;
    std::size_t i = 0;
    std::uint64_t x;
    for (; i + 8 <= n; i += 8) {
        std::memcpy(&x, s + i, 8);
        std::memcpy(p + i, &x, 8);
        plain = plain && plain_word(x);
    }
    if (i < n) {
        std::memcpy(&x, s + n - 8, 8);
        std::memcpy(p + n - 8, &x, 8);
        plain = plain && plain_word(x);
    }
    return plain;
}

#if defined(__SSE2__)
// The bytes of `v` that need an escape, as a mask of 16 bits.
inline unsigned escapes(__m128i v) {
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
    const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(quote, backslash))));
}
inline __m128i load16(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store16(char* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
#endif

// Copies a string that needs no escape to `to` and says so, or says it
// needs one (what was copied is then scratch). Bytes are loaded within
// the string only: short ones by words that may overlap, longer ones 16 at
// a time and a last 16 that overlaps the ones before.
inline bool copy_plain(char* to, const char* from, std::size_t n) {
#if defined(__SSE2__)
    if (n >= 16) {
        for (std::size_t i = 0; i + 16 < n; i += 16) {
            const __m128i v = load16(from + i);
            if (escapes(v))
                return false;
            store16(to + i, v);
        }
        const __m128i v = load16(from + n - 16);
        store16(to + n - 16, v);
        return escapes(v) == 0;
    }
    std::uint64_t a = 0, b = 0;
    if (n >= 8) {
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        std::uint32_t x, y;
        std::memcpy(&x, from, 4);
        std::memcpy(&y, from + n - 4, 4);
        std::memcpy(to, &x, 4);
        std::memcpy(to + n - 4, &y, 4);
        a = x;
        b = y;
    } else if (n > 0) {
        const auto x = static_cast<unsigned char>(from[0]);
        const auto y = static_cast<unsigned char>(from[n / 2]);
        const auto z = static_cast<unsigned char>(from[n - 1]);
        to[0] = static_cast<char>(x);
        to[n / 2] = static_cast<char>(y);
        to[n - 1] = static_cast<char>(z);
        a = x | std::uint64_t{y} << 8 | std::uint64_t{z} << 16;
    }
    // The bytes past a short string's own are zero, which would need an
    // escape: only the string's own are looked at.
    const unsigned own = n >= 8 ? 0xffff : n >= 4 ? 0x0f0f : (1u << n) - 1;
    return (escapes(_mm_set_epi64x(static_cast<long long>(b), static_cast<long long>(a))) & own) ==
           0;
#else
    std::memcpy(to, from, n);
    for (std::size_t i = 0; i < n; ++i)
        if (!plain_byte(static_cast<unsigned char>(from[i])))
            return false;
    return true;
#endif
}

// "00" to "99".
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> a{};
    for (std::size_t i = 0; i < 100; ++i) {
        a[2 * i] = static_cast<char>('0' + i / 10);
        a[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return a;
}();

// The digits of `n` at `p` (room for 20), and their end. Most numbers of a
// document are of one or two digits.
[[gnu::always_inline]] inline char* put_digits(char* p, std::uint64_t n) {
    if (n < 10) {
        *p = static_cast<char>('0' + n);
        return p + 1;
    }
    if (n < 100) {
        std::memcpy(p, kDigitPairs.data() + 2 * n, 2);
        return p + 2;
    }
    return std::to_chars(p, p + 20, n).ptr;
}

// The text of a float that is not whole at `p` (kNumberRoom bytes), and
// its length: off the whole numbers' road, which then calls nothing.
[[gnu::noinline]] std::size_t f32_text(char* p, float f) {
    Chars c{p};
    append_float(c, f, -6, 12);
    return c.n;
}

// A member where there is no object: a fault of the writer's caller.
[[noreturn, gnu::noinline, gnu::cold]] void not_in_an_object() {
    core_base::panic("internal error: entered unreachable code");
}
} // namespace

// Each entry and value below checks its room once; where the block is
// full, it grows it and starts again, so that the common road calls
// nothing and keeps its values in scratch registers.
template <class R, class... A>
R PrettyWriter::grow_then(std::size_t n, R (PrettyWriter::*again)(A...), A... a) {
    grow(n);
    return (this->*again)(a...);
}

void PrettyWriter::entry_start() {
    const unsigned top = top_;
    const std::size_t comma = top & kHasEntry;
    const std::size_t lead = comma + 1 + 2 * depth_;
    if (static_cast<std::size_t>(end_ - cur_) < lead + kLeadRoom) [[unlikely]]
        return grow_then(lead + kLeadRoom, &PrettyWriter::entry_start);
    top_ = static_cast<unsigned char>(top | kHasEntry);
    copy_lead(cur_, kCommaNewlineIndent + 1 - comma, lead);
    cur_ += lead;
}

bool PrettyWriter::open(char bracket) {
    if (depth_ >= kMaxDepth) [[unlikely]]
        return fail(key_, "recursion limit exceeded");
    if (cur_ == end_) [[unlikely]]
        return grow_then(1, &PrettyWriter::open, bracket);
    *cur_++ = bracket;
    outer_[depth_] = top_;
    ++depth_;
    top_ = bracket == '{' ? kObject : 0;
    return true;
}

void PrettyWriter::close(char bracket) {
    const bool had = top_ & kHasEntry;
    const std::size_t indent = had ? 2 * depth_ - 1 : 0;
    if (static_cast<std::size_t>(end_ - cur_) < indent + 1 + kLeadRoom) [[unlikely]]
        return grow_then(indent + 1 + kLeadRoom, &PrettyWriter::close, bracket);
    --depth_;
    top_ = outer_[depth_];
    char* p = cur_;
    copy_lead(p, kNewlineIndent, indent);
    p[indent] = bracket;
    cur_ = p + indent + 1;
}

void PrettyWriter::write_key(std::string_view key) {
    const unsigned top = top_;
    if (!(top & kObject)) [[unlikely]]
        not_in_an_object();
    key_ = key;
    // The separator, the indentation, the quoted key and ": " at once.
    const std::size_t comma = top & kHasEntry;
    const std::size_t lead = comma + 1 + 2 * depth_;
    char* p = room(lead + kLeadRoom + key.size() + 4);
    // The chunks of the lead reach past it: the key goes after them.
    copy_lead(p, kCommaNewlineIndent + 1 - comma, lead);
    if (copy_plain_key(p + lead + 1, key)) {
        top_ = static_cast<unsigned char>(top | kHasEntry);
        p[lead] = '"';
        p += lead + 1 + key.size();
        p[0] = '"';
        p[1] = ':';
        p[2] = ' ';
        wrote(lead + key.size() + 4);
        return;
    }
    entry_start();
    string(key);
    put(": ", 2);
}

void PrettyWriter::plain_key_slow(std::string_view key) {
    const unsigned top = top_;
    if (!(top & kObject)) [[unlikely]]
        not_in_an_object();
    const std::size_t n = key.size();
    const std::size_t comma = top & kHasEntry;
    const std::size_t lead = comma + 1 + 2 * depth_;
    // The lead's chunks reach past it; the key, its quotes and ": " (and
    // a byte of scratch) go after the lead.
    const std::size_t need = lead + kLeadRoom + n + 4;
    if (static_cast<std::size_t>(end_ - cur_) < need) [[unlikely]]
        return grow_then(need, &PrettyWriter::plain_key_slow, key);
    key_ = key;
    top_ = static_cast<unsigned char>(top | kHasEntry);
    char* p = cur_;
    copy_lead(p, kCommaNewlineIndent + 1 - comma, lead);
    p += lead;
    p[0] = '"';
    copy_short(p + 1, key.data(), n);
    std::memcpy(p + 1 + n, "\": ", 4);
    cur_ = p + n + 4;
}

void PrettyWriter::write_u32(std::uint32_t key) {
    // The digits live in the writer, as the member's key must while its
    // value is written.
    auto res = std::to_chars(number_key_, number_key_ + sizeof number_key_, key);
    write_key(std::string_view(number_key_, static_cast<std::size_t>(res.ptr - number_key_)));
}

void PrettyWriter::null() {
    if (static_cast<std::size_t>(end_ - cur_) < 4) [[unlikely]]
        return grow_then(4, &PrettyWriter::null);
    std::memcpy(cur_, "null", 4);
    cur_ += 4;
}
void PrettyWriter::boolean(bool b) {
    // Both words stored as eight bytes; only the word's own are counted.
    if (static_cast<std::size_t>(end_ - cur_) < 8) [[unlikely]]
        return grow_then(8, &PrettyWriter::boolean, b);
    std::memcpy(cur_, b ? "true\0\0\0\0" : "false\0\0\0", 8);
    cur_ += b ? 4 : 5;
}
void PrettyWriter::u64(std::uint64_t n) {
    if (static_cast<std::size_t>(end_ - cur_) < 24) [[unlikely]]
        return grow_then(24, &PrettyWriter::u64, n);
    cur_ = put_digits(cur_, n);
}
void PrettyWriter::i64(std::int64_t n) {
    char* p = room(24);
    auto res = std::to_chars(p, p + 24, n);
    wrote(static_cast<std::size_t>(res.ptr - p));
}
void PrettyWriter::string(std::string_view s) {
    const char* const data = s.data();
    const std::size_t n = s.size();
    // Most strings need no escape: found so while they are copied, they go
    // out with their quotes at once.
    if (static_cast<std::size_t>(end_ - cur_) >= n + 2) [[likely]] {
        char* p = cur_;
        if (copy_plain(p + 1, data, n)) [[likely]] {
            p[0] = '"';
            p[n + 1] = '"';
            cur_ = p + n + 2;
            return;
        }
    }
    escaped_string(s);
}

void PrettyWriter::base64_string(std::string_view bytes) {
    put("\"", 1);
    // Whole groups of three bytes a slice, so that padding comes only at the
    // end; Base64 needs no escape.
    constexpr std::size_t kSlice = 3 * 16384;
    for (std::size_t i = 0; i < bytes.size(); i += kSlice) {
        const std::string part = core_base::text::base64(bytes.substr(i, kSlice));
        put(part.data(), part.size());
    }
    put("\"", 1);
}

void PrettyWriter::escaped_string(std::string_view s) {
    const char* const data = s.data();
    const std::size_t n = s.size();
    put("\"", 1);
    // A part of the string at a time, with room for each of its bytes
    // escaped as \u00XX and for a 16-byte copy past them.
    constexpr std::size_t kPart = 4096;
    for (std::size_t i = 0; i < n;) {
        const std::size_t part_end = std::min(n, i + kPart);
        char* const start = room(6 * (part_end - i) + 16);
        char* p = start;
        while (i < part_end) {
#if defined(__SSE2__)
            // Plain bytes go 16 at a time, up to the first that needs an
            // escape.
            if (part_end - i >= 16) {
                const __m128i v = load16(data + i);
                store16(p, v);
                const unsigned m = escapes(v);
                if (m == 0) {
                    p += 16;
                    i += 16;
                    continue;
                }
                const auto k = static_cast<std::size_t>(std::countr_zero(m));
                p += k;
                i += k;
            } else {
                // The last bytes in words, as a short string goes; where one
                // needs an escape, byte by byte up to it.
                const std::size_t rest = part_end - i;
                if (copy_plain(p, data + i, rest)) {
                    p += rest;
                    i = part_end;
                    break;
                }
                while (plain_byte(static_cast<unsigned char>(data[i])))
                    *p++ = data[i++];
            }
#else
            if (plain_byte(static_cast<unsigned char>(data[i]))) {
                *p++ = data[i++];
                continue;
            }
#endif
            p += escape(static_cast<unsigned char>(data[i]), p);
            ++i;
        }
        wrote(static_cast<std::size_t>(p - start));
    }
    put("\"", 1);
}

void PrettyWriter::f32(float f) {
    if (static_cast<std::size_t>(end_ - cur_) < kNumberRoom) [[unlikely]]
        return grow_then(kNumberRoom, &PrettyWriter::f32, f);
    // Whole numbers (and zero) are the most common: their digits and ".0",
    // as the general rule writes them. Not finite fails the comparison.
    const float a = std::fabs(f);
    if (a < 16777216.0f) {
        const auto whole = static_cast<std::uint32_t>(a);
        if (static_cast<float>(whole) == a) {
            char* p = cur_;
            *p = '-';
            p += std::signbit(f) ? 1 : 0;
            p = put_digits(p, whole);
            std::memcpy(p, ".0", 2);
            cur_ = p + 2;
            return;
        }
    }
    cur_ += f32_text(cur_, f);
}
void PrettyWriter::f64(double d) {
    Chars c{room(kNumberRoom)};
    append_float(c, d, -5, 15);
    wrote(c.n);
}

bool PrettyWriter::value(const jsonkit::Value& v) {
    using jsonkit::Number;
    switch (v.type()) {
    case jsonkit::Type::Null:
        null();
        return true;
    case jsonkit::Type::Bool:
        boolean(v.get_bool());
        return true;
    case jsonkit::Type::Number: {
        const Number& n = v.get_number();
        if (n.kind() == Number::Kind::PosInt)
            u64(n.u64());
        else if (n.kind() == Number::Kind::NegInt)
            i64(n.i64());
        else
            f64(n.f64());
        return true;
    }
    case jsonkit::Type::String:
        string(v.get_string());
        return true;
    case jsonkit::Type::Array:
        if (!begin_array())
            return false;
        for (const auto& e : v.get_array()) {
            begin_array_element();
            if (!value(e))
                return false;
        }
        return end_array();
    case jsonkit::Type::Object:
        if (!begin_object())
            return false;
        for (const auto& [k, e] : v.get_object()) {
            write_key(k);
            if (!value(e))
                return false;
        }
        return end_object();
    }
    return true;
}

} // namespace scribola_engine::json

#include "describe.hpp"

namespace scribola_engine::json {

core_base::Result<std::string, std::string> pretty_text(const TypeWriter& writer, const void* v) {
    PrettyWriter w;
    if (!writer.text(w, v))
        return core_base::err(w.error().value_or("cannot write the value"));
    return w.take();
}

} // namespace scribola_engine::json
