// Recognising and decrypting password-protected packages: the compound
// file's two streams, the Agile XML description and the Standard binary header.
#include <openssl/crypto.h>

#include <cstring>

#include "core_base/bytes.hpp"
#include "core_base/text.hpp"
#include "core_cfb/cfb.hpp"
#include "crypt/crypt_util.hpp"
#include "scribola_docx/crypt.hpp"
#include "scribola_docx/xml.hpp"

namespace scribola_docx::crypt {

namespace {

// Recognises a password-protected package and turns it back into the plain document bytes. decrypt
// reads the EncryptionInfo and EncryptedPackage streams from the compound file and picks
// decrypt_agile or decrypt_standard by the version at the start of EncryptionInfo. Both follow one
// path: check the description, ask for a password if none was given, derive a key, test it against
// the stored verifier, then decrypt the package and cut off its padding. Agile also checks an HMAC
// over the package before decrypting it. Failures come back as a DocxError, with separate kinds
// for a missing and a wrong password.
DocxError truncated_info() { return enc("EncryptionInfo is truncated"); }
DocxError package_truncated() { return enc("the encrypted package is truncated"); }
DocxError password_required() { return DocxError{DocxError::Kind::PasswordRequired, {}}; }
DocxError wrong_password() { return DocxError{DocxError::Kind::WrongPassword, {}}; }

// Puts text from the file into an error message in quotes, escaped first, because an algorithm
// name there can hold any characters.
std::string quoted(std::string_view v) {
    std::string out = "\"";
    core_base::text::append_shown_escaped(out, v, core_base::text::Quote::Escape);
    out += '"';
    return out;
}

std::string_view trimmed(std::string_view v) { return core_base::text::trim_white_space(v); }


// Looks at direct children only and compares local names, so the namespace prefix a file uses
// doesn't matter. Gives the first match, or null.
const xml::El* first_child(const xml::El& el, std::string_view local) {
    for (const xml::El* c : el.elements())
        if (c->local() == local)
            return c;
    return nullptr;
}

// The stream, with its size allowance checked before anything is copied.
DocxResult<std::string> read_stream(const core_cfb::File& f, std::string_view name, std::uint64_t limit) {
    auto r = f.read(name, limit);
    if (r)
        return std::move(*r);
    // A stream over its allowance is reported as a limit error, apart from the encryption errors
    // used for other read failures.
    if (r.error().kind == core_cfb::Error::Kind::TooLarge)
        return core_base::err(DocxError::limit_exceeded(std::string(name) + " is too large"));
    return core_base::err(enc("can't read " + std::string(name) + " (" + r.error().message + ")"));
}

// StreamSize and the ciphertext it needs, checked against the stream.
DocxResult<std::pair<std::uint64_t, std::string_view>> package_body(std::string_view pkg) {
    // The stream starts with the plain length as 8 little-endian bytes; the ciphertext follows.
    if (pkg.size() < 8)
        return core_base::err(package_truncated());
    const std::uint64_t size = core_base::bytes::le64(pkg, 0);
    std::string_view rest = pkg.substr(8);
    // The second test keeps size + 15 below from wrapping round to a small number.
    if (size > rest.size() || size > UINT64_MAX - 15)
        return core_base::err(package_truncated());
    // The cipher works on 16-byte blocks, so a length of 20 needs 32 bytes of ciphertext. If only
    // 30 follow, the package is truncated; bytes past the 32 are ignored.
    const std::uint64_t rounded = (size + 15) / 16 * 16;
    if (rounded > rest.size())
        return core_base::err(package_truncated());
    return std::pair{size, rest.substr(0, static_cast<std::size_t>(rounded))};
}

// Works with two sets of parameters: `key_data` describes how the package is encrypted, and `e`
// how the password protects the package key. They can differ in hash, salt and key size, so they
// mustn't be mixed up.
DocxResult<SecretBytes> decrypt_agile(std::string_view info, std::string_view package,
                                      std::optional<std::string_view> password) {
    // The XML comes after an 8-byte prefix. A shorter stream gives the parser an empty text, since
    // substr(8) would throw.
    SEVO_TRY(xml::El root, xml::parse(info.size() >= 8 ? info.substr(8) : std::string_view()));
    if (root.local() != "encryption")
        return core_base::err(enc("EncryptionInfo has no <encryption> element"));
    const xml::El* kd = first_child(root, "keyData");
    if (!kd)
        return core_base::err(enc("EncryptionInfo has no keyData"));
    SEVO_TRY(KeyData key_data, read_key_data(*kd));
    const xml::El* integrity = first_child(root, "dataIntegrity");
    if (!integrity)
        return core_base::err(
            enc("EncryptionInfo has no dataIntegrity, so the document cannot be checked for tampering"));
    SEVO_TRY(std::string enc_hmac_key, base64_attr(*integrity, "encryptedHmacKey"));
    SEVO_TRY(std::string enc_hmac_value, base64_attr(*integrity, "encryptedHmacValue"));
    const xml::El* encryptors = first_child(root, "keyEncryptors");
    if (!encryptors)
        return core_base::err(enc("EncryptionInfo has no keyEncryptors"));
    // Takes the first encryptedKey that has a spinCount, which marks a password entry. Certificate
    // entries have none and are passed over, so a file protected both ways still opens with its
    // password.
    const xml::El* ek = nullptr;
    for (const xml::El* k : encryptors->elements()) {
        if (k->local() != "keyEncryptor")
            continue;
        for (const xml::El* c : k->elements())
            if (c->local() == "encryptedKey" && c->attr("spinCount")) {
                ek = c;
                break;
            }
        if (ek)
            break;
    }
    if (!ek)
        return core_base::err(enc("this file isn't protected with a password (only certificate encryption is listed)"));
    SEVO_TRY(KeyData e, read_key_data(*ek));
    auto spin_text = trimmed(*ek->attr("spinCount"));
    auto spin = decimal(spin_text);
    // This bound makes the later cast to 32 bits exact.
    if (!spin || *spin > UINT32_MAX)
        return core_base::err(enc("bad spinCount"));
    // Checked before any hashing, because the time password_hash takes grows with this count.
    if (*spin > MAX_SPIN_COUNT)
        return core_base::err(enc("spinCount " + std::to_string(*spin) + " is over the allowed maximum"));
    SEVO_TRY(std::string ev_input, base64_attr(*ek, "encryptedVerifierHashInput"));
    SEVO_TRY(std::string ev_value, base64_attr(*ek, "encryptedVerifierHashValue"));
    SEVO_TRY(std::string ek_value, base64_attr(*ek, "encryptedKeyValue"));
    // Asked only once the description has been read, so a damaged or unsupported file reports that
    // and doesn't prompt for a password first.
    if (!password)
        return core_base::err(password_required());

    // The password's verifier.
    SecretBytes h = password_hash(e.hash, e.salt, *password, static_cast<std::uint32_t>(*spin));
    // One password hash gives three keys, each with its own block key: for the verifier input, for
    // the verifier hash and, further down, for the package key. All three decryptions share the IV
    // made from the salt.
    const std::size_t ekb = static_cast<std::size_t>(e.key_bytes);
    SecretBytes k1 = derive_block_key(e.hash, h.view(), BK_INPUT, ekb);
    SecretBytes k2 = derive_block_key(e.hash, h.view(), BK_VALUE, ekb);
    const std::string iv = derive_iv(e.hash, e.salt, std::nullopt, static_cast<std::size_t>(e.block_size));
    SEVO_TRY(SecretBytes vin, aes_cbc_decrypt(k1.view(), iv, ev_input));
    // The input is as long as the salt before padding. Without this check the substr below would
    // quietly hash fewer bytes.
    if (vin.size() < e.salt_size)
        return core_base::err(enc("the password verifier is too short"));
    SEVO_TRY(SecretBytes vhv, aes_cbc_decrypt(k2.view(), iv, ev_value));
    const std::size_t ed = digest_size(e.hash);
    if (vhv.size() < ed)
        return core_base::err(enc("the password verifier hash is too short"));
    // Only the declared bytes are hashed, not the padding. The stored hash is cut the same way: a
    // 20-byte SHA-1 digest is padded to 32 bytes, and the first 20 count.
    SecretBytes vin_hash = hash_parts(e.hash, vin.view().substr(0, static_cast<std::size_t>(e.salt_size)));
    if (!equal_ct(vin_hash.view(), vhv.view().substr(0, ed)))
        return core_base::err(wrong_password());

    // The package key, then the integrity check over the whole stream.
    SecretBytes k3 = derive_block_key(e.hash, h.view(), BK_KEY, ekb);
    SEVO_TRY(SecretBytes kv, aes_cbc_decrypt(k3.view(), iv, ek_value));
    const std::size_t kb = static_cast<std::size_t>(key_data.key_bytes);
    if (kv.size() < kb)
        return core_base::err(enc("the encrypted key is too short"));
    // Drops the padding: a 24-byte key, for instance, comes out of decryption as 32 bytes.
    kv.shrink(kb);
    const std::size_t kbs = static_cast<std::size_t>(key_data.block_size);
    // From here on the package's own hash and salt are used, with the package key. The HMAC key
    // and the HMAC value have separate block keys, so their IVs differ.
    SEVO_TRY(SecretBytes hk, aes_cbc_decrypt(kv.view(), derive_iv(key_data.hash, key_data.salt, BK_HMAC_KEY, kbs),
                                             enc_hmac_key));
    const std::size_t kd_size = digest_size(key_data.hash);
    // The HMAC key is as long as the digest; the min leaves a shorter one as it is.
    hk.shrink(std::min(kd_size, hk.size()));
    SEVO_TRY(SecretBytes hv, aes_cbc_decrypt(kv.view(), derive_iv(key_data.hash, key_data.salt, BK_HMAC_VALUE, kbs),
                                             enc_hmac_value));
    if (hv.size() < kd_size)
        return core_base::err(enc("the integrity check value is too short"));
    // Covers the stream as stored, including its 8-byte length, so a changed length is noticed
    // too. This has to come before package_body relies on that length.
    SecretBytes mac = hmac(key_data.hash, hk.view(), package);
    if (!equal_ct(mac.view(), hv.view().substr(0, kd_size)))
        return core_base::err(enc("the document is damaged (its integrity check failed)"));

    SEVO_TRY(auto body, package_body(package));
    // The segment index that goes into each IV has 32 bits, so the number of segments must fit.
    // The division rounds up: 4112 bytes make two segments.
    if ((body.second.size() + SEGMENT - 1) / SEGMENT > std::uint64_t(UINT32_MAX))
        return core_base::err(enc("the encrypted package is too large"));
    // Holds whole blocks at first, as the cipher writes the padding too; the shrink below cuts it
    // to the stored length.
    SecretBytes out(body.second.size());
    // A pass the crypto library refuses is an error, not garbled text.
    if (!aes_cbc_segments(kv.view(), body.second, key_data.hash, key_data.salt, out.data(), false, 0))
        return core_base::err(enc("the cipher failed"));
    out.shrink(static_cast<std::size_t>(body.first));
    return out;
}

} // namespace

// Callers trim white space first, as a space is refused here. A lone "+" or a second sign gives
// none.
std::optional<std::uint64_t> decimal(std::string_view v) {
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    if (v.empty())
        return std::nullopt;
    std::uint64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return std::nullopt;
        std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so n never wraps. The largest value ends in 5: with its other
        // digits read, a final 5 passes and a 6 is refused.
        if (n > (UINT64_MAX - d) / 10)
            return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

// ---- attribute readers ---------------------------------------------------------------

std::optional<std::string_view> find_attr(const std::vector<std::pair<std::string, std::string>>& pairs,
                                          std::string_view name) {
    for (const auto& [n, v] : pairs)
        if (n == name)
            return trimmed(v);
    return std::nullopt;
}

// A missing attribute and a malformed one give the same error, which names the attribute.
DocxResult<std::uint64_t> number_attr(const xml::El& el, std::string_view name) {
    auto v = el.attr(name);
    auto n = v ? decimal(trimmed(*v)) : std::nullopt;
    if (!n)
        return core_base::err(enc("bad " + std::string(name)));
    return *n;
}

// XML may break a long value over several lines, so white space is removed before decoding.
DocxResult<std::string> base64_attr(const xml::El& el, std::string_view name) {
    auto v = el.attr(name);
    if (!v)
        return core_base::err(enc(std::string(name) + " is missing"));
    std::string compact;
    compact.reserve(v->size());
    for (char c : *v)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            compact.push_back(c);
    auto d = core_base::text::base64_decode(compact);
    if (!d)
        return core_base::err(enc(std::string(name) + " isn't valid base64"));
    return std::move(*d);
}

// Reads the attributes that keyData and encryptedKey have in common, for the package and for the
// password. A KeyData returned from here has a 16-byte block, a key of 16, 24 or 32 bytes and a
// salt of exactly salt_size bytes, and decrypt_agile counts on that.
DocxResult<KeyData> read_key_data(const xml::El& el) {
    auto plain = [&](std::string_view n) { return el.attr(n).value_or(std::string_view()); };
    if (!core_base::text::ascii_iequal(plain("cipherAlgorithm"), "AES"))
        return core_base::err(enc("the " + quoted(plain("cipherAlgorithm")) + " cipher isn't supported"));
    if (plain("cipherChaining") != "ChainingModeCBC")
        return core_base::err(enc("the " + quoted(plain("cipherChaining")) + " chaining mode isn't supported"));
    auto hash = hash_algorithm(plain("hashAlgorithm"));
    if (!hash)
        return core_base::err(enc("the " + quoted(plain("hashAlgorithm")) + " hash algorithm isn't supported"));
    KeyData k;
    k.hash = *hash;
    SEVO_TRY(std::uint64_t hash_size, number_attr(el, "hashSize"));
    // The size follows from the algorithm, so a different one means the description contradicts
    // itself.
    if (hash_size != digest_size(k.hash))
        return core_base::err(enc("hashSize doesn't match the hash algorithm"));
    SEVO_TRY(k.block_size, number_attr(el, "blockSize"));
    if (k.block_size != 16)
        return core_base::err(enc("AES needs a block size of 16, not " + std::to_string(k.block_size)));
    SEVO_TRY(std::uint64_t bits, number_attr(el, "keyBits"));
    if (bits != 128 && bits != 192 && bits != 256)
        return core_base::err(enc("unsupported AES key size " + std::to_string(bits)));
    k.key_bytes = bits / 8;
    SEVO_TRY(k.salt, base64_attr(el, "saltValue"));
    SEVO_TRY(k.salt_size, number_attr(el, "saltSize"));
    if (k.salt_size == 0 || k.salt_size != k.salt.size())
        return core_base::err(enc("the salt doesn't match saltSize"));
    return k;
}

// ---- entry points ------------------------------------------------------------------------

bool is_encrypted(std::string_view bytes) {
    // The signature test comes first, so an ordinary package is turned away without being opened
    // as a compound file.
    if (bytes.size() < 8 || bytes.substr(0, 8) != core_cfb::SIGNATURE)
        return false;
    auto f = core_cfb::File::open(bytes);
    // Other documents are compound files too; only the two streams together mark an encrypted
    // package.
    return f && f->kind("EncryptionInfo") == core_cfb::Kind::Stream &&
           f->kind("EncryptedPackage") == core_cfb::Kind::Stream;
}

// Expects the bytes of the whole compound file. Without a password it still checks the
// description, then answers PasswordRequired.
DocxResult<SecretBytes> decrypt(std::string_view bytes, std::optional<std::string_view> password) {
    auto f = core_cfb::File::open(bytes);
    if (!f)
        return core_base::err(enc("not a readable compound file (" + f.error().message + ")"));
    SEVO_TRY(std::string info, read_stream(*f, "EncryptionInfo", MAX_INFO_BYTES));
    // A stream can't hold more than the file around it, so the file's size serves as its limit.
    SEVO_TRY(std::string package, read_stream(*f, "EncryptedPackage", bytes.size()));
    if (info.size() < 4)
        return core_base::err(truncated_info());
    // Two little-endian 16-bit numbers, major then minor. The minor decides the format: 2 is
    // Standard, 4 (with major 4) is Agile, and 3 is the extensible kind, which gets its own
    // message.
    const std::uint16_t major = core_base::bytes::le16(info, 0), minor = core_base::bytes::le16(info, 2);
    if ((major == 2 || major == 3 || major == 4) && minor == 2)
        return decrypt_standard(info, package, password);
    if (major == 4 && minor == 4)
        return decrypt_agile(info, package, password);
    if ((major == 3 || major == 4) && minor == 3)
        return core_base::err(enc("this file uses extensible encryption, which Scribola can't open"));
    return core_base::err(enc("unknown encryption version " + std::to_string(major) + "." + std::to_string(minor)));
}

// Derives the AES key of the Standard format. The salted password hash is hashed once more with a
// block number, then stretched to 40 bytes from which the key is cut.
SecretBytes standard_key(std::string_view salt, std::string_view password, std::size_t n) {
    SecretBytes h = password_hash(HashAlgorithm::Sha1, salt, password, 50000);
    // The length is given explicitly, because a string_view made from the literal alone would end
    // at its first zero byte.
    SecretBytes hf = hash_parts(HashAlgorithm::Sha1, h.view(), std::string_view("\0\0\0\0", 4));
    SecretBytes buf(64);
    SecretBytes x(40);
    for (int round = 0; round < 2; ++round) {
        const unsigned char fill = round == 0 ? 0x36 : 0x5C;
        // Refilled in each round, as the XOR of the round before changed it. The 20 digest bytes
        // alter the start of the block and the other 44 keep the fill.
        std::memset(buf.data(), fill, 64);
        for (std::size_t i = 0; i < hf.size(); ++i)
            buf.data()[i] ^= hf.data()[i];
        SecretBytes xi = hash_parts(HashAlgorithm::Sha1, buf.view());
        std::memcpy(x.data() + round * 20, xi.data(), 20);
    }
    // A 16-byte key lies within the first digest; a 32-byte key takes all 20 bytes of it and 12 of
    // the second.
    x.shrink(std::min<std::size_t>(n, 40));
    return x;
}

// Reads a fixed binary layout: version, flags, header length, the header itself, then the
// verifier. Each length is checked before the fields behind it are read.
DocxResult<SecretBytes> decrypt_standard(std::string_view info, std::string_view package,
                                         std::optional<std::string_view> password) {
    using core_base::bytes::le32;
    auto u32 = [&](std::size_t at) -> std::optional<std::uint32_t> {
        // Subtracts after the first test instead of adding to `at`, so the sum can't overflow.
        if (info.size() < at || info.size() - at < 4)
            return std::nullopt;
        return le32(info, at);
    };
    if (info.size() < 8)
        return core_base::err(truncated_info());
    const std::uint32_t flags = le32(info, 4);
    if (flags & 0x10)
        return core_base::err(enc("this file uses extensible encryption, which Scribola can't open"));
    // Both flag bits have to be set; with just one of them the file is refused.
    if ((flags & 0x24) != 0x24)
        return core_base::err(enc("this file's encryption isn't AES, which Scribola can't open"));
    if (info.size() < 12)
        return core_base::err(truncated_info());
    const std::uint32_t header = le32(info, 8);
    if (header < 32)
        return core_base::err(enc("the encryption header is too short"));
    // Added in 64 bits: in 32 bits a header length of 0xFFFFFFFF plus 12 would wrap to 11 and
    // pass.
    if (std::uint64_t(12) + header > info.size())
        return core_base::err(truncated_info());
    const std::uint32_t alg = le32(info, 20), alg_hash = le32(info, 24), key_bits = le32(info, 28);
    std::uint32_t bits = 0;
    switch (alg) {
    // Zero means the file names no algorithm and is taken as 128 bits; the key size field still
    // has to agree below.
    case 0:
    case 0x660E: bits = 128; break;
    case 0x660F: bits = 192; break;
    case 0x6610: bits = 256; break;
    default: {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", alg);
        return core_base::err(enc("encryption algorithm 0x" + std::string(hex) + " isn't supported"));
    }
    }
    if (alg_hash != 0 && alg_hash != 0x8004) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", alg_hash);
        return core_base::err(enc("hash algorithm 0x" + std::string(hex) + " isn't supported"));
    }
    if (key_bits != bits)
        return core_base::err(enc("the key size doesn't match the encryption algorithm"));
    // The verifier starts where the header ends. With the shortest header, 32 bytes, v is 44 and
    // the stream needs at least 116 bytes, the v + 72 tested below.
    const std::size_t v = 12 + std::size_t(header);
    auto salt_size = u32(v);
    if (!salt_size)
        return core_base::err(truncated_info());
    if (*salt_size != 16)
        return core_base::err(enc("the salt isn't 16 bytes"));
    if (info.size() < v + 36)
        return core_base::err(truncated_info());
    const std::string_view salt = info.substr(v + 4, 16), verifier = info.substr(v + 20, 16);
    auto vh_size = u32(v + 36);
    if (!vh_size)
        return core_base::err(truncated_info());
    if (*vh_size != 20)
        return core_base::err(enc("the password verifier hash isn't SHA-1"));
    if (info.size() < v + 72)
        return core_base::err(truncated_info());
    // The 20-byte SHA-1 digest is stored padded to two AES blocks, hence 32 bytes here and the cut
    // to 20 in the comparison.
    const std::string_view verifier_hash = info.substr(v + 40, 32);
    if (!password)
        return core_base::err(password_required());

    SecretBytes key = standard_key(salt, *password, bits / 8);
    SEVO_TRY(SecretBytes plain_verifier, aes_ecb_decrypt(key.view(), verifier));
    SEVO_TRY(SecretBytes plain_hash, aes_ecb_decrypt(key.view(), verifier_hash));
    if (plain_hash.size() < 20)
        return core_base::err(enc("the password verifier hash is too short"));
    // A right password makes the hash of the decrypted verifier equal the decrypted hash. Testing
    // this first means the package isn't decrypted with a wrong key.
    SecretBytes check = hash_parts(HashAlgorithm::Sha1, plain_verifier.view());
    if (!equal_ct(check.view(), plain_hash.view().substr(0, 20)))
        return core_base::err(wrong_password());
    SEVO_TRY(auto body, package_body(package));
    // The same key decrypts the package. package_body has already rounded the ciphertext to whole
    // blocks, and the shrink then drops the padding.
    SEVO_TRY(SecretBytes out, aes_ecb_decrypt(key.view(), body.second));
    out.shrink(static_cast<std::size_t>(body.first));
    return out;
}

} // namespace scribola_docx::crypt
