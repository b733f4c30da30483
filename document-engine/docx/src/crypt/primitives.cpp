// The hashing, cipher and random primitives of package encryption, on
// OpenSSL's EVP interface.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core_base/text.hpp"
#include "crypt/crypt_util.hpp"
#include "scribola_docx/crypt.hpp"
#include "core_base/system_error.hpp"

namespace scribola_docx::crypt {

// ---- SecretBytes ---------------------------------------------------------------

SecretBytes::SecretBytes(std::size_t n) : p_(n ? new unsigned char[n]() : nullptr), n_(n), cap_(n) {}

// Delegates to the zero-filled allocation. An empty view leaves the pointer null, and the copy is
// skipped.
SecretBytes::SecretBytes(std::string_view copy) : SecretBytes(copy.size()) {
    if (!copy.empty())
        std::memcpy(p_, copy.data(), copy.size());
}

// The source is left null with zero sizes, so the buffer has one owner and a later release() of
// the source does nothing.
SecretBytes::SecretBytes(SecretBytes&& o) noexcept : p_(o.p_), n_(o.n_), cap_(o.cap_) {
    o.p_ = nullptr;
    o.n_ = o.cap_ = 0;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& o) noexcept {
    // Without this check a self-move would wipe and free the very bytes it is meant to keep.
    if (this != &o) {
        release();
        p_ = o.p_;
        n_ = o.n_;
        cap_ = o.cap_;
        o.p_ = nullptr;
        o.n_ = o.cap_ = 0;
    }
    return *this;
}

// Shortens the contents in place and wipes the part cut off; a larger n is ignored. The buffer
// isn't reallocated, so pointers into it stay valid, and cap_ keeps the allocated size for
// release().
void SecretBytes::shrink(std::size_t n) {
    if (n >= n_)
        return;
    OPENSSL_cleanse(p_ + n, n_ - n);
    n_ = n;
}

// Wipes the whole allocation, not just the current length, before freeing it. OPENSSL_cleanse is
// used because a plain memset just before a delete may be optimised away. Resetting the fields
// makes a second call harmless.
void SecretBytes::release() {
    if (p_) {
        OPENSSL_cleanse(p_, cap_);
        delete[] p_;
    }
    p_ = nullptr;
    n_ = cap_ = 0;
}

// ---- hashes ---------------------------------------------------------------------

namespace {

// The digests fetched once: a digest named by EVP_sha512() and the like is
// looked up again at every initialisation, which costs more than a round of
// the password hash itself.
const EVP_MD* md(HashAlgorithm a) {
    // Indexed by the enumerator's value, so this order has to match the order of HashAlgorithm.
    // The static is initialised once, on first use, even with several threads.
    static const EVP_MD* const fetched[4] = {
        EVP_MD_fetch(nullptr, "SHA1", nullptr), EVP_MD_fetch(nullptr, "SHA256", nullptr),
        EVP_MD_fetch(nullptr, "SHA384", nullptr), EVP_MD_fetch(nullptr, "SHA512", nullptr)};
    const EVP_MD* legacy = nullptr;
    switch (a) {
    case HashAlgorithm::Sha1: legacy = EVP_sha1(); break;
    case HashAlgorithm::Sha256: legacy = EVP_sha256(); break;
    case HashAlgorithm::Sha384: legacy = EVP_sha384(); break;
    case HashAlgorithm::Sha512: legacy = EVP_sha512(); break;
    }
    const EVP_MD* f = fetched[static_cast<int>(a)];
    // If the fetch gave null, the built-in digest is used instead, at the cost of the repeated
    // lookup.
    return f ? f : legacy;
}

struct MdCtx {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~MdCtx() { EVP_MD_CTX_free(ctx); }
};

// Frees the context on every way out, including the early error returns of the AES functions.
struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// Fetched once too, for the same reason: the package is enciphered segment
// by segment, each with an initialisation of its own.
const EVP_CIPHER* cipher(std::size_t key_len, bool cbc) {
    // CBC ciphers fill slots 0 to 2 and ECB ciphers 3 to 5, each by rising key length. A 24-byte
    // key in ECB mode gives 1 + 3 = slot 4.
    static const EVP_CIPHER* const fetched[6] = {
        EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr), EVP_CIPHER_fetch(nullptr, "AES-192-CBC", nullptr),
        EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr), EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr),
        EVP_CIPHER_fetch(nullptr, "AES-192-ECB", nullptr), EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr)};
    int at = 0;
    const EVP_CIPHER* legacy = nullptr;
    switch (key_len) {
    case 16: at = 0, legacy = cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb(); break;
    case 24: at = 1, legacy = cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb(); break;
    case 32: at = 2, legacy = cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb(); break;
    // A key of another length has no cipher; callers must check for null before starting a pass.
    default: return nullptr;
    }
    const EVP_CIPHER* f = fetched[at + (cbc ? 0 : 3)];
    return f ? f : legacy;
}

DocxError key_length_error(std::size_t key_len) {
    return DocxError::encryption("unsupported AES key length " + std::to_string(key_len * 8) + " bits");
}

// The crypto library can refuse a pass it was set up for (no memory, a
// provider it cannot load); that is an error, never bytes left unciphered.
DocxError cipher_failed() { return DocxError::encryption("the cipher failed"); }

// One AES pass over whole blocks into `out` (of the data's length).
bool aes_run(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* c, std::string_view key, std::string_view iv,
             std::string_view data, unsigned char* out, bool enc) {
    // Cipher, key and IV are all set again on each call, so one context can serve many segments.
    // An empty IV is passed as null, which is what the ECB pass relies on.
    if (EVP_CipherInit_ex(ctx, c, nullptr, ubytes(key), iv.empty() ? nullptr : ubytes(iv), enc ? 1 : 0) != 1)
        return false;
    // Padding is off because `out` has exactly the data's length: with it on, encryption would add
    // a block past the end, and decryption would try to strip one. The data must therefore be
    // whole blocks.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int len = 0;
    if (!data.empty() && EVP_CipherUpdate(ctx, out, &len, ubytes(data), static_cast<int>(data.size())) != 1)
        return false;
    int tail = 0;
    // With padding off, the final step fails if a partial block is left over, and the length check
    // makes sure that every input byte came out.
    return EVP_CipherFinal_ex(ctx, out + len, &tail) == 1 && std::size_t(len + tail) == data.size();
}

} // namespace

std::size_t digest_size(HashAlgorithm a) {
    switch (a) {
    case HashAlgorithm::Sha1: return 20;
    case HashAlgorithm::Sha256: return 32;
    case HashAlgorithm::Sha384: return 48;
    case HashAlgorithm::Sha512: return 64;
    }
    // A value outside the enumerators gets the largest of these sizes.
    return 64;
}

// Hyphens are dropped and ASCII letters upper-cased before comparing, so "sha-256", "SHA256" and
// "SHA-256" all match. Any other name gives nullopt.
std::optional<HashAlgorithm> hash_algorithm(std::string_view name) {
    std::string n;
    for (char c : name)
        if (c != '-')
            n.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    if (n == "SHA1") return HashAlgorithm::Sha1;
    if (n == "SHA256") return HashAlgorithm::Sha256;
    if (n == "SHA384") return HashAlgorithm::Sha384;
    if (n == "SHA512") return HashAlgorithm::Sha512;
    return std::nullopt;
}

// Hashes the two parts as one run of bytes with nothing between them, so "ab" + "c" gives the same
// digest as "a" + "bc". An empty second part adds nothing.
SecretBytes hash_parts(HashAlgorithm a, std::string_view first, std::string_view second) {
    SecretBytes out(digest_size(a));
    MdCtx m;
    EVP_DigestInit_ex(m.ctx, md(a), nullptr);
    EVP_DigestUpdate(m.ctx, first.data(), first.size());
    EVP_DigestUpdate(m.ctx, second.data(), second.size());
    EVP_DigestFinal_ex(m.ctx, out.data(), nullptr);
    return out;
}

// Returns the whole tag, 64 bytes for SHA-512, which is a whole number of AES blocks.
SecretBytes hmac(HashAlgorithm a, std::string_view key, std::string_view message) {
    SecretBytes out(digest_size(a));
    unsigned int len = 0;
    HMAC(md(a), key.data(), static_cast<int>(key.size()), ubytes(message), message.size(), out.data(), &len);
    return out;
}

SecretBytes utf16le(std::string_view password) {
    // A first pass counts the code units so the buffer can be allocated once at its exact size;
    // growing it would mean moving password bytes between buffers.
    std::size_t units = 0;
    for (std::size_t i = 0; i < password.size();) {
        auto d = core_base::text::utf8_decode(password, i);
        i += d.length;
        units += d.c >= 0x10000 ? 2 : 1;
    }
    SecretBytes out(units * 2);
    std::size_t at = 0;
    auto put = [&](std::uint32_t u) {
        out.data()[at++] = static_cast<unsigned char>(u & 0xFF);
        out.data()[at++] = static_cast<unsigned char>(u >> 8);
    };
    for (std::size_t i = 0; i < password.size();) {
        auto d = core_base::text::utf8_decode(password, i);
        i += d.length;
        if (d.c >= 0x10000) {
            // Code points from 0x10000 up become a surrogate pair. For U+1F600 the offset is
            // 0xF600: its high bits 0x3D give D83D and its low ten bits 0x200 give DE00, stored as
            // 3D D8 00 DE.
            put(0xD800 + ((d.c - 0x10000) >> 10));
            put(0xDC00 + ((d.c - 0x10000) & 0x3FF));
        } else {
            put(d.c);
        }
    }
    return out;
}

namespace {

// H0 = hash(salt ‖ password), then n rounds over the previous hash and the
// round's counter, the counter first or last.
SecretBytes iterate(HashAlgorithm a, std::string_view salt, std::string_view password, std::uint32_t n,
                    bool counter_first) {
    SecretBytes pw = utf16le(password);
    SecretBytes h = hash_parts(a, salt, pw.view());
    const std::size_t d = h.size();
    // One buffer holds a round's whole input, counter and hash side by side: 68 bytes for SHA-512.
    // With the counter first, the hash starts at offset 4; otherwise the counter starts at offset
    // d.
    SecretBytes buf(4 + d);
    unsigned char* hash_at = buf.data() + (counter_first ? 4 : 0);
    unsigned char* counter_at = buf.data() + (counter_first ? 0 : d);
    // Puts H0 in place for the first round; with n = 0 it is also what gets returned.
    std::memcpy(hash_at, h.data(), d);
    const EVP_MD* m = md(a);
    MdCtx ctx;
    for (std::uint32_t i = 0; i < n; ++i) {
        // The counter is little-endian and starts at 0, so round 258 is written as 02 01 00 00.
        counter_at[0] = static_cast<unsigned char>(i);
        counter_at[1] = static_cast<unsigned char>(i >> 8);
        counter_at[2] = static_cast<unsigned char>(i >> 16);
        counter_at[3] = static_cast<unsigned char>(i >> 24);
        EVP_DigestInit_ex(ctx.ctx, m, nullptr);
        EVP_DigestUpdate(ctx.ctx, buf.data(), buf.size());
        // The digest lands where the next round reads it, so nothing is copied between rounds. It
        // is finished after the input has been consumed, so overwriting that input is fine.
        EVP_DigestFinal_ex(ctx.ctx, hash_at, nullptr);
    }
    std::memcpy(h.data(), hash_at, d);
    return h;
}

} // namespace

// The clamp bounds the work a large count can ask for. The encryptor applies the same limit before
// writing its count, so both agree.
SecretBytes password_hash(HashAlgorithm a, std::string_view salt, std::string_view password,
                          std::uint32_t spin_count) {
    return iterate(a, salt, password, std::min(spin_count, MAX_SPIN_COUNT), true);
}

// Here the counter follows the hash, and n is used as given, without the clamp of password_hash.
SecretBytes protection_digest(HashAlgorithm a, std::string_view salt, std::string_view password,
                              std::uint32_t n) {
    return iterate(a, salt, password, n, false);
}

std::string derive_iv(HashAlgorithm a, std::string_view salt, std::optional<std::string_view> block_key,
                      std::size_t n) {
    // With a block key the IV comes from hash(salt ‖ block key); without one it is the salt.
    std::string out = block_key ? std::string(hash_parts(a, salt, *block_key).view()) : std::string(salt);
    // The resize either cuts or pads: a 64-byte digest keeps its first 16 bytes, while an 8-byte
    // salt would get eight bytes of 0x36 after it.
    out.resize(n, '\x36');
    return out;
}

SecretBytes derive_block_key(HashAlgorithm a, std::string_view h, std::string_view block_key, std::size_t n) {
    SecretBytes digest = hash_parts(a, h, block_key);
    SecretBytes out(n);
    // Filled first, so that a digest shorter than the key leaves 0x36 behind it: SHA-1 gives 20
    // bytes, and a 32-byte key ends in 12 fill bytes. A SHA-512 digest is cut to its first 32.
    std::memset(out.data(), 0x36, n);
    std::memcpy(out.data(), digest.data(), std::min(n, digest.size()));
    return out;
}

DocxResult<SecretBytes> random_bytes(std::size_t n) {
    SecretBytes out(n);
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked for, so the loop goes on from where it stopped.
    // A call interrupted by a signal is simply repeated.
    while (got < n) {
        ssize_t r = getrandom(out.data() + got, n - got, 0);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            // errno is saved at once, because the cleanup and message building that follow could
            // change it.
            int e = errno;
            out.release();
            return core_base::err(
                DocxError::encryption("no secure random numbers available (" + core_base::system_error_text(e) + ")"));
        }
        got += static_cast<std::size_t>(r);
    }
    return out;
}

// The plaintext comes back at the full length of the data, with padding still on it; a caller that
// knows the real length has to cut it. Empty data gives an empty result, but only after the key
// and IV have passed their checks.
DocxResult<SecretBytes> aes_cbc_decrypt(std::string_view key, std::string_view iv, std::string_view data) {
    const EVP_CIPHER* c = cipher(key.size(), true);
    if (!c)
        return core_base::err(key_length_error(key.size()));
    if (data.size() % 16)
        return core_base::err(DocxError::encryption("encrypted data isn't a whole number of blocks"));
    if (iv.size() != 16)
        return core_base::err(DocxError::encryption("bad initialization vector"));
    SecretBytes out(data.size());
    if (data.empty())
        return out;
    CipherCtx ctx;
    if (!aes_run(ctx.ctx, c, key, iv, data, out.data(), false))
        return core_base::err(cipher_failed());
    return out;
}

// Adds no padding: a 64-byte hash is accepted, 20 bytes are refused. The result is a plain string
// rather than SecretBytes, since it holds ciphertext.
DocxResult<std::string> aes_cbc_encrypt(std::string_view key, std::string_view iv, std::string_view data) {
    const EVP_CIPHER* c = cipher(key.size(), true);
    if (!c)
        return core_base::err(key_length_error(key.size()));
    if (iv.size() != 16)
        return core_base::err(DocxError::encryption("bad initialization vector"));
    if (data.size() % 16)
        return core_base::err(DocxError::encryption("encrypted data isn't a whole number of blocks"));
    std::string out(data.size(), '\0');
    if (data.empty())
        return out;
    CipherCtx ctx;
    if (!aes_run(ctx.ctx, c, key, iv, data, reinterpret_cast<unsigned char*>(out.data()), true))
        return core_base::err(cipher_failed());
    return out;
}

DocxResult<SecretBytes> aes_ecb_decrypt(std::string_view key, std::string_view data) {
    const EVP_CIPHER* c = cipher(key.size(), false);
    if (!c)
        return core_base::err(key_length_error(key.size()));
    if (data.size() % 16)
        return core_base::err(DocxError::encryption("encrypted data isn't a whole number of blocks"));
    SecretBytes out(data.size());
    if (data.empty())
        return out;
    CipherCtx ctx;
    // ECB takes no IV; the empty view becomes a null pointer in aes_run.
    if (!aes_run(ctx.ctx, c, key, {}, data, out.data(), false))
        return core_base::err(cipher_failed());
    return out;
}

// ---- segments ----------------------------------------------------------------------

bool aes_cbc_segments(std::string_view key, std::string_view data, HashAlgorithm a, std::string_view salt,
                      unsigned char* out, bool enc, std::uint32_t first_index) {
    const EVP_CIPHER* c = cipher(key.size(), true);
    if (!c)
        return false;
    CipherCtx ctx;
    // Numbering starts at first_index, so a caller can process a stream in several calls, provided
    // each call starts on a segment boundary.
    std::uint32_t i = first_index;
    for (std::size_t at = 0; at < data.size(); at += SEGMENT, ++i) {
        char counter[4] = {static_cast<char>(i), static_cast<char>(i >> 8), static_cast<char>(i >> 16),
                           static_cast<char>(i >> 24)};
        // Each segment has an IV from hash(salt ‖ counter), with the counter low byte first, so
        // segments don't chain into one another and can be processed separately.
        std::string iv = derive_iv(a, salt, std::string_view(counter, 4), 16);
        // The last chunk may be shorter than SEGMENT but must still be a multiple of 16, or the
        // pass fails.
        std::string_view chunk = data.substr(at, SEGMENT);
        // Output goes to the same offset as the input. When a segment fails, earlier ones are
        // already written, so the caller has to discard the buffer on false.
        if (!aes_run(ctx.ctx, c, key, iv, chunk, out + at, enc))
            return false;
    }
    return true;
}

// CRYPTO_memcmp takes the same time wherever the bytes differ, but it needs equal lengths, so the
// sizes are compared first. A length mismatch returns at once.
bool equal_ct(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace scribola_docx::crypt
