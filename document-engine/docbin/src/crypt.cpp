// Password-protected documents: XOR obfuscation, RC4 and RC4 CryptoAPI.
// The digests are OpenSSL's; RC4 is our own small routine (OpenSSL keeps it
// only in a provider the build does not load). Everything derived from the
// password is wiped when it goes, and verifiers are compared in constant time.
//
// A stream's key is set anew for every 512-byte block, from a digest of a few
// bytes; through the EVP interface that digest costs three times what it does
// through the plain one, the difference a few per cent of a whole read, so the
// block keys use the plain digests, which OpenSSL 3 marks as deprecated.
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/sha.h>

#include <algorithm>
#include <bit>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "internal.hpp"

namespace scribola_docbin::crypt {

namespace {
// An encryption header shorter than its fields require.
DocbinError encryption_header_truncated_error() {
    return DocbinError::malformed("the encryption header is truncated");
}
} // namespace

void Secret::wipe() {
    if (!s_.empty())
        OPENSSL_cleanse(s_.data(), s_.size());
    s_.clear();
}

Secret& Secret::operator=(Secret&& o) noexcept {
    if (this != &o) {
        wipe();
        s_ = std::move(o.s_);
        o.wipe();
    }
    return *this;
}

namespace {

// The state and the data are never one array: saying so lets the state stay
// where it is rather than be reloaded after every store to the data.
void keystream(unsigned char* __restrict st, unsigned char& i_at, unsigned char& j_at,
               const unsigned char* in, unsigned char* out, std::size_t n) {
    unsigned char i = i_at, j = j_at;
    for (std::size_t k = 0; k < n; ++k) {
        i = static_cast<unsigned char>(i + 1);
        const unsigned char si = st[i];
        j = static_cast<unsigned char>(j + si);
        const unsigned char sj = st[j];
        st[i] = sj;
        st[j] = si;
        out[k] = static_cast<unsigned char>(in[k] ^ st[static_cast<unsigned char>(si + sj)]);
    }
    i_at = i;
    j_at = j;
}

// Blocks worked on together by `lanes_*`. RC4 is one chain of dependent
// loads and stores per key; the chains of a few blocks, each with its own
// key, interleaved, keep the processor busy where one alone leaves it waiting.
// Eight lanes leave the schedule a fifth cheaper than four, and their eight
// indices still stay in registers.
//
// A state entry is a word, not a byte: RC4 stores to entry i and then reads
// entry i + 1, and with bytes the two share a word, which the processor
// holds back behind the store as though they overlapped; words decrypt a
// stream about a quarter faster.
//
// A lane's state is followed by a cache line it does not use. Without it the
// states lie 1 KiB apart, and entry i of lane w + 4 is exactly 4 KiB after
// entry i of lane w: every step's loads in lanes 4 to 7 then match the low
// address bits of the stores lanes 0 to 3 have just made, and the processor
// holds them back as if they overlapped. That cost a tenth of the
// decryption where it was timed, and several times that on processors
// slower to clear such loads.
constexpr int LANES = 8;
constexpr std::size_t BLOCK = 512;
constexpr std::size_t LANE_GAP = 16; // entries, one cache line
using LaneState = std::uint32_t[256 + LANE_GAP];

// Every lane's state set to the identity. Made in registers, four entries
// a store: copied from a table with a string move, they took twice as long,
// the move's start-up and its loads besides the stores. The passes over
// whole runs keep to 16-byte vectors, which every x86-64 processor has:
// 32-byte ones picked at run time saved a twenty-fifth on one kind of
// processor, too little for a second path to keep fast on every kind.
void lanes_identity(LaneState* st) {
#if defined(__SSE2__)
    __m128i entries = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i four = _mm_set1_epi32(4);
    for (std::size_t k = 0; k < 256; k += 4) {
        for (int w = 0; w < LANES; ++w)
            _mm_store_si128(reinterpret_cast<__m128i*>(st[w] + k), entries);
        entries = _mm_add_epi32(entries, four);
    }
#else
    for (int w = 0; w < LANES; ++w)
        for (std::uint32_t k = 0; k < 256; ++k)
            st[w][k] = k;
#endif
}

// The key schedule of each lane's key; all keys are `len` bytes (len > 0).
// The walk over the key stays one short loop even for the common 16-byte
// keys: unrolled, with each key byte at a fixed place, the key bytes of
// the lanes spill to the stack and the schedule took five times as long.
// The lanes' bytes at one place of their keys lie together in one word,
// taken with one load a step rather than one a lane: the schedule waits on
// its loads and stores, and the shifts that pick a lane's byte out run
// beside them. `packed` holds those words, and the caller wipes it once
// after all its blocks: wiped after every schedule, the call and the pass
// over the whole buffer took a hundredth of the decryption.
using PackedKeys = std::uint64_t[EVP_MAX_MD_SIZE];
void lanes_schedule(LaneState* __restrict st,
                    const unsigned char (*__restrict keys)[EVP_MAX_MD_SIZE], std::size_t len,
                    PackedKeys& packed) {
    for (std::size_t at = 0; at < len; ++at) {
        std::uint64_t word = 0;
        for (int w = 0; w < LANES; ++w)
            word |= std::uint64_t(keys[w][at]) << (8 * w);
        packed[at] = word;
    }
    lanes_identity(st);
    // Indices as wide as an address, so that the compiler keeps each in the
    // register it indexes with instead of copying it there every step.
    std::size_t j[LANES] = {};
    auto step = [&](std::size_t k, std::uint64_t key_bytes) {
        for (int w = 0; w < LANES; ++w) {
            const std::uint32_t t = st[w][k];
            j[w] = (j[w] + t + ((key_bytes >> (8 * w)) & 0xFF)) & 0xFF;
            st[w][k] = st[w][j[w]];
            st[w][j[w]] = t;
        }
    };
    for (std::size_t k = 0, at = 0; k < 256; ++k) {
        step(k, packed[at]);
        if (++at == len)
            at = 0;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define SCRIBOLA_RC4_STEP_ASM 1
// One keystream step of lane W, whose state follows the lanes before it:
// at_i is entry i of lane 0. Every entry and index is below 256, so the two
// sums mod 256 are byte adds into registers whose upper bits stay zero, and
// each register indexes the state as it is; written in C++, every sum takes
// a zero-extension besides, and the loop, short of execution units, ran a
// tenth slower. The entry the step draws from the keystream goes to a
// vector register, where the lanes' are packed for the keystream's store.
template <int W>
inline __attribute__((always_inline)) __m128i lane_step(std::uint32_t* base,
                                                        std::uint32_t* at_i, std::size_t& j) {
    std::size_t si, sj;
    __m128i t;
    asm volatile("movl %c[d](%[at_i]), %k[si]\n\t"
                 "addb %b[si], %b[j]\n\t"
                 "movl %c[d](%[base],%[j],4), %k[sj]\n\t"
                 "movl %k[sj], %c[d](%[at_i])\n\t"
                 "movl %k[si], %c[d](%[base],%[j],4)\n\t"
                 "addb %b[sj], %b[si]\n\t"
                 "movd %c[d](%[base],%[si],4), %[t]"
                 : [j] "+r"(j), [si] "=&r"(si), [sj] "=&r"(sj), [t] "=x"(t)
                 : [at_i] "r"(at_i), [base] "r"(base), [d] "i"(W * sizeof(LaneState))
                 : "memory");
    return t;
}
#endif


// Each lane's keystream over its own whole block of the LANES blocks at in,
// written to the same place at out; in and out are the same bytes or apart.
// The keystream goes to `ks` and is laid over the data in one pass after: a
// store in the loop instead of a load and a store. In `ks` the lanes' bytes
// at one place of their blocks lie side by side, so that a step's eight
// bytes are packed into one store instead of eight stores to eight cache
// lines: the loop is bound by its stores, and this way it runs a sixth
// faster. The pass after turns each eight such words back into eight bytes
// of every lane.
// Byte k of a block takes i = (k + 1) mod 256: in each half of the block i
// runs from 1 to 255 and then is 0, and spelt out that way it needs no mask
// and addresses the states from a pointer that moves, a few per cent faster
// than the loop over k alone.
void lanes_apply(LaneState* __restrict st, const unsigned char* in, unsigned char* out,
                 unsigned char* __restrict ks) {
    static_assert(BLOCK % 256 == 0 && BLOCK % 16 == 0 && LANES == 8);
#if defined(SCRIBOLA_RC4_STEP_ASM)
    // Eight names, not an array: the steps' memory clobber would keep an
    // array's indices in memory.
    std::size_t j0 = 0, j1 = 0, j2 = 0, j3 = 0, j4 = 0, j5 = 0, j6 = 0, j7 = 0;
    // The eight lanes' keystream bytes of step i, as 16-bit words. Inlined
    // without fail: called, it would keep the indices in memory all the same.
    auto draw = [&](std::size_t i) __attribute__((always_inline)) {
        std::uint32_t* const base = st[0];
        std::uint32_t* const at_i = base + i;
        const __m128i t01 =
            _mm_unpacklo_epi32(lane_step<0>(base, at_i, j0), lane_step<1>(base, at_i, j1));
        const __m128i t23 =
            _mm_unpacklo_epi32(lane_step<2>(base, at_i, j2), lane_step<3>(base, at_i, j3));
        const __m128i t45 =
            _mm_unpacklo_epi32(lane_step<4>(base, at_i, j4), lane_step<5>(base, at_i, j5));
        const __m128i t67 =
            _mm_unpacklo_epi32(lane_step<6>(base, at_i, j6), lane_step<7>(base, at_i, j7));
        // Entries are below 256, so the packings keep them whole.
        return _mm_packs_epi32(_mm_unpacklo_epi64(t01, t23), _mm_unpacklo_epi64(t45, t67));
    };
    // Two steps' bytes go out in one store.
    auto two_steps = [&](std::size_t i, std::size_t k) __attribute__((always_inline)) {
        const __m128i first = draw(i);
        _mm_store_si128(reinterpret_cast<__m128i*>(ks + LANES * k),
                        _mm_packus_epi16(first, draw(i + 1)));
    };
    static_assert(LANES * 2 == 16);
    for (std::size_t half = 0; half < BLOCK; half += 256) {
        for (std::size_t i = 1; i < 255; i += 2)
            two_steps(i, half + i - 1);
        const __m128i last = draw(255);
        _mm_store_si128(reinterpret_cast<__m128i*>(ks + LANES * (half + 254)),
                        _mm_packus_epi16(last, draw(0)));
    }
#else
    std::size_t j[LANES] = {};
    auto step = [&](std::size_t i, std::size_t k) {
        for (int w = 0; w < LANES; ++w) {
            const std::uint32_t si = st[w][i];
            j[w] = (j[w] + si) & 0xFF;
            const std::uint32_t sj = st[w][j[w]];
            st[w][i] = sj;
            st[w][j[w]] = si;
            ks[LANES * k + std::size_t(w)] = static_cast<unsigned char>(st[w][(si + sj) & 0xFF]);
        }
    };
    for (std::size_t half = 0; half < BLOCK; half += 256) {
        for (std::size_t i = 1; i < 255; i += 2) {
            step(i, half + i - 1);
            step(i + 1, half + i);
        }
        step(255, half + 254);
        step(0, half + 255);
    }
#endif
#if defined(__SSE2__)
    // The eight words of places k..k+7 turned into eight bytes of each lane:
    // lanes 2p and 2p + 1 in the low and high halves of c[p].
    auto turn = [ks](std::size_t k, __m128i* c) {
        const auto* q = reinterpret_cast<const __m128i*>(ks + LANES * k);
        __m128i a[4];
        for (int m = 0; m < 4; ++m) {
            const __m128i x = _mm_loadu_si128(q + m);
            a[m] = _mm_unpacklo_epi8(x, _mm_srli_si128(x, 8));
        }
        const __m128i b0 = _mm_unpacklo_epi16(a[0], a[1]), b1 = _mm_unpackhi_epi16(a[0], a[1]);
        const __m128i b2 = _mm_unpacklo_epi16(a[2], a[3]), b3 = _mm_unpackhi_epi16(a[2], a[3]);
        c[0] = _mm_unpacklo_epi32(b0, b2);
        c[1] = _mm_unpackhi_epi32(b0, b2);
        c[2] = _mm_unpacklo_epi32(b1, b3);
        c[3] = _mm_unpackhi_epi32(b1, b3);
    };
    auto lay = [in, out](std::size_t at, __m128i stream) {
        const __m128i data = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_xor_si128(data, stream));
    };
    for (std::size_t k = 0; k < BLOCK; k += 16) {
        __m128i lo[4], hi[4];
        turn(k, lo);
        turn(k + 8, hi);
        for (int p = 0; p < 4; ++p) {
            const std::size_t at = std::size_t(2 * p) * BLOCK + k;
            lay(at, _mm_unpacklo_epi64(lo[p], hi[p]));
            lay(at + BLOCK, _mm_unpackhi_epi64(lo[p], hi[p]));
        }
    }
#else
    for (int w = 0; w < LANES; ++w)
        for (std::size_t k = 0; k < BLOCK; ++k) {
            const std::size_t at = std::size_t(w) * BLOCK + k;
            out[at] = static_cast<unsigned char>(in[at] ^ ks[LANES * k + std::size_t(w)]);
        }
#endif
}

} // namespace

Rc4::Rc4(std::string_view key) {
    rekey(key);
}

void Rc4::rekey(std::string_view key) {
    for (int k = 0; k < 256; ++k)
        s_[k] = static_cast<unsigned char>(k);
    // A key is set anew for every 512-byte block, so the schedule walks the
    // key with a wrapping index rather than dividing for each byte.
    unsigned char j = 0;
    const auto* kb = reinterpret_cast<const unsigned char*>(key.data());
    for (std::size_t k = 0, at = 0; k < 256 && !key.empty(); ++k) {
        const unsigned char t = s_[k];
        j = static_cast<unsigned char>(j + t + kb[at]);
        s_[k] = s_[j];
        s_[j] = t;
        if (++at == key.size())
            at = 0;
    }
    i_ = 0;
    j_ = 0;
}

Rc4::~Rc4() {
    OPENSSL_cleanse(s_, sizeof s_);
}

void Rc4::apply(unsigned char* data, std::size_t n) {
    keystream(s_, i_, j_, data, data, n);
}

namespace {

Secret digest(const EVP_MD* md, std::string_view data) {
    Secret out;
    out.bytes().resize(static_cast<std::size_t>(EVP_MD_get_size(md)));
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(out.bytes().data()), &len,
               md, nullptr);
    out.bytes().resize(len);
    return out;
}

void put_le32(std::string& s, std::uint32_t v) {
    for (int k = 0; k < 32; k += 8)
        s.push_back(static_cast<char>((v >> k) & 0xFF));
}

} // namespace

Secret md5(std::string_view data) {
    return digest(EVP_md5(), data);
}
Secret sha1(std::string_view data) {
    return digest(EVP_sha1(), data);
}

bool same_bytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Secret utf16le(std::string_view password) {
    Secret out;
    std::size_t i = 0;
    while (i < password.size()) {
        const auto c0 = static_cast<unsigned char>(password[i]);
        char32_t c = c0;
        std::size_t n = 1;
        if (c0 >= 0xF0 && i + 3 < password.size()) {
            c = ((c0 & 0x07u) << 18) |
                ((static_cast<unsigned char>(password[i + 1]) & 0x3Fu) << 12) |
                ((static_cast<unsigned char>(password[i + 2]) & 0x3Fu) << 6) |
                (static_cast<unsigned char>(password[i + 3]) & 0x3Fu);
            n = 4;
        } else if (c0 >= 0xE0 && i + 2 < password.size()) {
            c = ((c0 & 0x0Fu) << 12) |
                ((static_cast<unsigned char>(password[i + 1]) & 0x3Fu) << 6) |
                (static_cast<unsigned char>(password[i + 2]) & 0x3Fu);
            n = 3;
        } else if (c0 >= 0xC0 && i + 1 < password.size()) {
            c = ((c0 & 0x1Fu) << 6) | (static_cast<unsigned char>(password[i + 1]) & 0x3Fu);
            n = 2;
        }
        i += n;
        auto unit = [&out](char32_t u) {
            out.bytes().push_back(static_cast<char>(u & 0xFF));
            out.bytes().push_back(static_cast<char>((u >> 8) & 0xFF));
        };
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

// ---- XOR obfuscation ----

namespace {

constexpr std::uint16_t INITIAL_CODE[15] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C,
                                            0x0E10, 0xF1CE, 0x313E, 0x1872, 0xE139,
                                            0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
constexpr std::uint16_t XOR_MATRIX[105] = {
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7,
    0x9DCF, 0x2BBF, 0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4,
    0x1BA8, 0x3750, 0x6EA0, 0xDD40, 0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45,
    0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A, 0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC,
    0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0, 0xB861, 0x60E3, 0xC1C6, 0x93AD,
    0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10, 0xAA51, 0x4483,
    0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373,
    0x06E6, 0x0DCC, 0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};
constexpr std::uint8_t PAD_ARRAY[15] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                        0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

std::uint8_t xor_ror(std::uint8_t a, std::uint8_t b) {
    const std::uint8_t v = a ^ b;
    return static_cast<std::uint8_t>((v >> 1) | (v << 7));
}

Secret xor_array(std::string_view pw) {
    const std::uint16_t key = xor_key16(pw);
    const auto hi = static_cast<std::uint8_t>(key >> 8), lo = static_cast<std::uint8_t>(key & 0xFF);
    Secret out;
    out.bytes().assign(16, '\0');
    auto* a = reinterpret_cast<std::uint8_t*>(out.bytes().data());
    auto p = [&pw](std::size_t i) { return static_cast<std::uint8_t>(pw[i]); };
    std::size_t index = pw.size();
    if (index % 2 == 1) {
        a[index] = xor_ror(PAD_ARRAY[0], hi);
        --index;
        a[index] = xor_ror(p(pw.size() - 1), lo);
    }
    while (index > 0) {
        --index;
        a[index] = xor_ror(p(index), hi);
        --index;
        a[index] = xor_ror(p(index), lo);
    }
    std::size_t at = 15;
    for (std::size_t pad = 15 - pw.size(); pad > 0;) {
        a[at] = xor_ror(PAD_ARRAY[pad], hi);
        --at;
        --pad;
        a[at] = xor_ror(PAD_ARRAY[pad], lo);
        --at;
        if (pad == 0)
            break;
        --pad;
    }
    return out;
}

// The one-byte forms of a password that XOR obfuscation may have used.
std::vector<Secret> xor_forms(std::string_view password) {
    const Secret units = utf16le(password);
    const std::string& u = units.bytes();
    Secret a, b;
    bool all_latin1 = true;
    for (std::size_t i = 0; i + 1 < u.size(); i += 2) {
        const auto low = static_cast<std::uint8_t>(u[i]),
                   high = static_cast<std::uint8_t>(u[i + 1]);
        if (high != 0)
            all_latin1 = false;
        if (a.bytes().size() < 15)
            a.bytes().push_back(static_cast<char>(low));
        if (b.bytes().size() < 15)
            b.bytes().push_back(static_cast<char>(low != 0 ? low : high));
    }
    std::vector<Secret> out;
    if (all_latin1 && !a.bytes().empty())
        out.push_back(std::move(a));
    if (!b.bytes().empty() && (out.empty() || !same_bytes(out[0].bytes(), b.bytes())))
        out.push_back(std::move(b));
    return out;
}

Result<Key> rc4_key(std::string_view table, std::string_view password) {
    if (table.size() < 52)
        return core_base::err(encryption_header_truncated_error());
    const std::string_view salt = table.substr(4, 16);
    const Secret pw = utf16le(password);
    const Secret h0 = md5(pw.bytes());
    Secret buf;
    for (int k = 0; k < 16; ++k) {
        buf.bytes().append(h0.bytes(), 0, 5);
        buf.bytes().append(salt);
    }
    Secret h1 = md5(buf.bytes());
    h1.bytes().resize(5);
    Key key;
    key.kind = Key::Kind::Rc4;
    key.material = std::move(h1);
    key.key_len = 16;
    key.clear_prefix = 52;
    Secret check(table.substr(20, 32));
    const Secret bk = block_key(key, 0);
    Rc4 rc4(bk.bytes());
    rc4.apply(reinterpret_cast<unsigned char*>(check.bytes().data()), 32);
    const Secret hash = md5(std::string_view(check.bytes()).substr(0, 16));
    if (!same_bytes(hash.bytes(), std::string_view(check.bytes()).substr(16, 16)))
        return core_base::err(DocbinError::wrong_password());
    return key;
}

Result<Key> cryptoapi_key(std::string_view t, std::string_view password) {
    auto truncated = [] { return core_base::err(encryption_header_truncated_error()); };
    if (t.size() < 8)
        return truncated();
    const std::uint32_t flags = bin::u32(t, 4);
    if (flags & 0x10)
        return core_base::err(
            encrypted_error("the document uses an external encryption provider"));
    if (flags & 0x20)
        return core_base::err(encrypted_error(
            "this Word 97-2003 file claims AES encryption, which is only defined for the newer "
            "encrypted-package format; it can't be opened"));
    if (!(flags & 0x04))
        return core_base::err(encrypted_error("unknown encryption header"));
    if (t.size() < 12)
        return truncated();
    const std::uint32_t header = bin::u32(t, 8);
    if (header < 32 || header > t.size())
        return core_base::err(DocbinError::malformed("the encryption header has a bad size"));
    const std::uint32_t alg = bin::u32(t, 20), hash_alg = bin::u32(t, 24);
    std::uint32_t bits = bin::u32(t, 28);
    if (alg != 0 && alg != 0x6801)
        return core_base::err(
            encrypted_error("encryption algorithm 0x" + bin::hex_upper(alg, 0)));
    if (hash_alg != 0 && hash_alg != 0x8004)
        return core_base::err(
            encrypted_error("hash algorithm 0x" + bin::hex_upper(hash_alg, 0)));
    if (bits == 0)
        bits = 40;
    if (bits < 40 || bits > 128 || bits % 8 != 0)
        return core_base::err(encrypted_error("a " + std::to_string(bits) + "-bit key"));
    const std::uint64_t v = 12 + std::uint64_t(header);
    if (!bin::fits(t, v, 4) || bin::u32(t, v) != 16)
        return core_base::err(DocbinError::malformed("the encryption salt has a bad size"));
    if (!bin::fits(t, v, 36))
        return truncated();
    if (!bin::fits(t, v, 40) || bin::u32(t, v + 36) != 20)
        return core_base::err(encrypted_error("a verifier hash that is not SHA-1"));
    if (!bin::fits(t, v, 60))
        return truncated();
    const Secret pw = utf16le(password);
    Secret salted(t.substr(static_cast<std::size_t>(v + 4), 16));
    salted.bytes().append(pw.bytes());
    Key key;
    key.kind = Key::Kind::CryptoApi;
    key.material = sha1(salted.bytes());
    key.key_len = bits / 8;
    key.clear_prefix = static_cast<std::size_t>(v + 60);
    Secret check(t.substr(static_cast<std::size_t>(v + 20), 16));
    check.bytes().append(t.substr(static_cast<std::size_t>(v + 40), 20));
    const Secret bk = block_key(key, 0);
    Rc4 rc4(bk.bytes());
    rc4.apply(reinterpret_cast<unsigned char*>(check.bytes().data()), check.bytes().size());
    const Secret hash = sha1(std::string_view(check.bytes()).substr(0, 16));
    if (!same_bytes(hash.bytes(), std::string_view(check.bytes()).substr(16, 20)))
        return core_base::err(DocbinError::wrong_password());
    return key;
}

} // namespace

std::uint16_t xor_key16(std::string_view pw) {
    if (pw.empty() || pw.size() > 15)
        return 0;
    std::uint16_t key = INITIAL_CODE[pw.size() - 1];
    int element = 0x68;
    for (std::size_t i = pw.size(); i-- > 0;) {
        std::uint8_t c = static_cast<std::uint8_t>(pw[i]);
        for (int bit = 0; bit < 7; ++bit) {
            if (c & 0x40)
                key ^= XOR_MATRIX[element];
            c = static_cast<std::uint8_t>(c << 1);
            --element;
        }
    }
    return key;
}

std::uint32_t xor_key(std::string_view pw) {
    return (std::uint32_t(xor_key16(pw)) << 16) | xor_verifier(pw);
}

DocbinError encrypted_error(std::string text) { return DocbinError::encrypted(std::move(text)); }

std::uint16_t xor_verifier(std::string_view pw) {
    std::uint16_t v = 0;
    std::string bytes;
    bytes.push_back(static_cast<char>(pw.size()));
    bytes += pw;
    for (std::size_t i = bytes.size(); i-- > 0;) {
        const std::uint16_t bit = (v & 0x4000) ? 1 : 0;
        v = static_cast<std::uint16_t>(((v << 1) & 0x7FFF) | bit);
        v ^= static_cast<std::uint8_t>(bytes[i]);
    }
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return static_cast<std::uint16_t>(v ^ 0xCE4B);
}

Secret block_key(const Key& key, std::uint32_t block) {
    Secret in(key.material.bytes());
    put_le32(in.bytes(), block);
    if (key.kind == Key::Kind::Rc4)
        return md5(in.bytes());
    Secret h = sha1(in.bytes());
    h.bytes().resize(std::min(key.key_len, h.bytes().size()));
    if (key.key_len == 5)
        h.bytes().resize(16, '\0');
    return h;
}

Result<Key> open_encryption(std::uint16_t fib_flags, std::uint32_t lkey, std::string_view table,
                            std::string_view password) {
    if (fib_flags & 0x8000) {
        for (const Secret& form : xor_forms(password)) {
            if (xor_key(form.bytes()) == lkey) {
                Key key;
                key.kind = Key::Kind::Xor;
                key.material = xor_array(form.bytes());
                return key;
            }
        }
        return core_base::err(DocbinError::wrong_password());
    }
    if (table.size() < 4)
        return core_base::err(encryption_header_truncated_error());
    const std::uint16_t major = bin::u16(table, 0), minor = bin::u16(table, 2);
    if (major == 1 && minor == 1)
        return rc4_key(table, password);
    if ((major == 2 || major == 3 || major == 4) && minor == 2)
        return cryptoapi_key(table, password);
    return core_base::err(encrypted_error(
        "unknown encryption version " + std::to_string(major) + "." + std::to_string(minor)));
}

namespace {

// The number of 512-byte blocks of a stream of `size` bytes.
std::uint64_t block_count(std::size_t size) {
    return std::min<std::uint64_t>((std::uint64_t(size) + 511) / 512,
                                   std::uint64_t(UINT32_MAX) + 1);
}

// Keys, states, keystreams and digest states of the blocks at hand, kept
// for all the blocks of a stream and wiped once when it is decrypted.
struct BlockScratch {
    unsigned char keys[LANES][EVP_MAX_MD_SIZE];
    PackedKeys packed_keys;
    alignas(64) LaneState states[LANES];
    alignas(64) unsigned char lane_keystream[LANES * BLOCK];
    unsigned char padded[LANES][64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    MD5_CTX md5_state[LANES];
    SHA_CTX sha1_state[LANES];
#pragma GCC diagnostic pop

    BlockScratch() = default;
    BlockScratch(const BlockScratch&) = delete;
    BlockScratch& operator=(const BlockScratch&) = delete;
    ~BlockScratch() { OPENSSL_cleanse(this, sizeof *this); }
};

// The RC4 blocks of a stream of `size` bytes, decrypted in place; each byte
// is read once and written once.
void decrypt_blocks(const Key& key, unsigned char* bytes, std::size_t size) {
    BlockScratch scratch;
    Secret material(key.material.bytes());
    material.bytes().append(4, '\0');
    const std::size_t tail = material.bytes().size() - 4;
    auto& keys = scratch.keys;
    auto& packed_keys = scratch.packed_keys;
    auto& states = scratch.states;
    auto& lane_keystream = scratch.lane_keystream;
    // The material and a block's number nearly always fit one digest
    // block with its padding (5 or 20 bytes and 4), which is then made
    // once: a block's key is one transform of it with the number written
    // in, without the digest's buffering and padding per block. Each lane
    // has its own copy and its own digest state, so that the numbers and
    // states of all the lanes' blocks are written before the first transform
    // reads its own: with one copy, each transform read a number just
    // written byte by byte, which the processor cannot hand on to a wider
    // load, and waited for the stores to settle before it could start.
    const std::size_t data_len = material.bytes().size();
    const bool one_block = data_len <= 55;
    auto& padded = scratch.padded;
    std::memset(padded, 0, sizeof padded);
    if (one_block) {
        std::memcpy(padded[0], material.bytes().data(), tail);
        padded[0][data_len] = 0x80;
        const std::uint64_t bits = std::uint64_t(data_len) * 8;
        for (int k = 0; k < 8; ++k) {
            const auto b = static_cast<unsigned char>((bits >> (8 * k)) & 0xFF);
            // MD5 counts its length little-endian, SHA-1 big-endian.
            (key.kind == Key::Kind::Rc4 ? padded[0][56 + k] : padded[0][63 - k]) = b;
        }
        for (int w = 1; w < LANES; ++w)
            std::memcpy(padded[w], padded[0], sizeof padded[0]);
    }
    auto put_word = [](std::uint32_t word, bool big_endian, unsigned char* to) {
        if (big_endian != (std::endian::native == std::endian::big))
            word = __builtin_bswap32(word);
        std::memcpy(to, &word, 4);
    };
    // The digests' states, set afresh for every key.
    auto& md5_state = scratch.md5_state;
    auto& sha1_state = scratch.sha1_state;
    // A block's number written in and lane w's digest state set up for it.
    auto start_key = [&](std::uint64_t block, int w) {
        unsigned char* number =
            one_block ? padded[w] + tail
                      : reinterpret_cast<unsigned char*>(material.bytes().data()) + tail;
        for (int k = 0; k < 4; ++k)
            number[k] = static_cast<unsigned char>((block >> (8 * k)) & 0xFF);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (key.kind == Key::Kind::Rc4)
            MD5_Init(&md5_state[w]);
        else
            SHA1_Init(&sha1_state[w]);
#pragma GCC diagnostic pop
    };
    // The key of the block started in lane w into `to`, its length
    // returned: the same key as `block_key`, MD5 whole, or SHA-1 cut to the
    // key length, a 40-bit key widened to 128 bits with zeros.
    auto finish_key = [&](int w, unsigned char* to) -> std::size_t {
        const auto* data = reinterpret_cast<const unsigned char*>(material.bytes().data());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (key.kind == Key::Kind::Rc4) {
            MD5_CTX& c = md5_state[w];
            if (one_block) {
                MD5_Transform(&c, padded[w]);
                put_word(c.A, false, to);
                put_word(c.B, false, to + 4);
                put_word(c.C, false, to + 8);
                put_word(c.D, false, to + 12);
            } else {
                MD5_Update(&c, data, data_len);
                MD5_Final(to, &c);
            }
            return MD5_DIGEST_LENGTH;
        }
        SHA_CTX& c = sha1_state[w];
        if (one_block) {
            SHA1_Transform(&c, padded[w]);
            put_word(c.h0, true, to);
            put_word(c.h1, true, to + 4);
            put_word(c.h2, true, to + 8);
            put_word(c.h3, true, to + 12);
            put_word(c.h4, true, to + 16);
        } else {
            SHA1_Update(&c, data, data_len);
            SHA1_Final(to, &c);
        }
#pragma GCC diagnostic pop
        if (key.key_len == 5) {
            std::fill(to + 5, to + 16, 0);
            return 16;
        }
        return std::min<std::size_t>(key.key_len, SHA_DIGEST_LENGTH);
    };
    // One cipher keyed anew per block for the blocks left over.
    Rc4 rc4{std::string_view()};
    const std::uint64_t lim = block_count(size);
    for (std::uint64_t block = 0; block < lim;) {
        const auto at = static_cast<std::size_t>(block * BLOCK);
        if (lim - block >= LANES && size - at >= LANES * BLOCK) {
            // The next blocks' bytes are asked for now, to arrive while
            // these are worked on: a long stream's bytes are rarely still
            // cached, and the pass that lays the keystream over the data
            // waited for them. A block's lines are asked for before each
            // key's digest: all asked for at once, before the schedule, the
            // requests queued behind each other and held up the schedule's
            // loads, and the decryption took a tenth longer.
            unsigned char* next = nullptr;
            if (const std::size_t after = at + LANES * BLOCK; size - after >= LANES * BLOCK)
                next = bytes + after;
            // Without the one digest block the material is shared, and each
            // key is finished before the next is started.
            if (one_block)
                for (int w = 0; w < LANES; ++w)
                    start_key(block + std::uint64_t(w), w);
            std::size_t len = 0;
            for (int w = 0; w < LANES; ++w) {
                if (next)
                    for (std::size_t line = std::size_t(w) * BLOCK; line < (w + 1) * BLOCK;
                         line += 64)
                        __builtin_prefetch(next + line, 1);
                if (!one_block)
                    start_key(block + std::uint64_t(w), w);
                len = finish_key(w, keys[w]);
            }
            if (len > 0) {
                lanes_schedule(states, keys, len, packed_keys);
                lanes_apply(states, bytes + at, bytes + at, lane_keystream);
                block += LANES;
                continue;
            }
        }
        const std::size_t n = std::min<std::size_t>(BLOCK, size - at);
        start_key(block, 0);
        const std::size_t len = finish_key(0, keys[0]);
        rc4.rekey(std::string_view(reinterpret_cast<const char*>(keys[0]), len));
        rc4.apply(bytes + at, n);
        ++block;
    }
}

} // namespace

void decrypt_stream(const Key& key, std::string& s, std::size_t start) {
    if (key.kind == Key::Kind::Xor) {
        const std::string& a = key.material.bytes();
        for (std::size_t i = start; i < s.size(); ++i) {
            const char k = a[i % 16];
            if (s[i] != 0 && s[i] != k)
                s[i] = static_cast<char>(s[i] ^ k);
        }
        return;
    }
    const std::size_t keep = std::min(start, s.size());
    Secret prefix(std::string_view(s).substr(0, keep));
    auto* bytes = reinterpret_cast<unsigned char*>(s.data());
    decrypt_blocks(key, bytes, s.size());
    std::copy(prefix.bytes().begin(), prefix.bytes().end(), s.begin());
}

} // namespace scribola_docbin::crypt
