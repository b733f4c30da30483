// The hash that guards a document's editing restriction: written in the
// current attribute form, checked in it and in the older transitional one.
#include "core_base/text.hpp"
#include "crypt/crypt_util.hpp"
#include "scribola_docx/crypt.hpp"

namespace scribola_docx::crypt {

namespace {

// The published tables of the legacy Word password hash.
constexpr std::uint16_t INITIAL_CODE[15] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                            0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
// Each row serves one password byte and each column one of its low seven bits. Rows are counted
// from the end, so the last byte uses row 14 at whatever length: with three bytes, the index 15 -
// n + i gives rows 12, 13 and 14.
constexpr std::uint16_t ENCRYPTION_MATRIX[15][7] = {
    {0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09},
    {0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF},
    {0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0},
    {0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40},
    {0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5},
    {0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A},
    {0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9},
    {0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0},
    {0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC},
    {0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10},
    {0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168},
    {0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C},
    {0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD},
    {0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC},
    {0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4},
};

// Gives nothing both for text that decimal refuses and for a number beyond 32 bits, so the cast
// below can't cut a value short.
std::optional<std::uint32_t> u32_text(std::string_view v) {
    auto n = decimal(v);
    if (!n || *n > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}

} // namespace

// Folds the password into a 32-bit key and returns it as eight uppercase hex digits, which the
// transitional check then hashes in place of the password. An empty password skips the folding and
// gives "00000000".
std::string legacy_password_key(std::string_view password) {
    if (password.substr(0, 3) == "\xEF\xBB\xBF")
        password.remove_prefix(3);
    SecretBytes units = utf16le(password);
    unsigned char bytes[15] = {};
    std::size_t n = 0;
    // Each UTF-16 unit gives one byte: its first, or its second when the first is zero. U+0041
    // gives 0x41 and U+0100 gives 0x01. Units after the fifteenth have no effect on the key.
    for (std::size_t i = 0; i + 1 < units.size() && n < 15; i += 2)
        bytes[n++] = units.data()[i] != 0 ? units.data()[i] : units.data()[i + 1];
    std::uint32_t key = 0;
    if (n > 0) {
        std::uint16_t high = INITIAL_CODE[n - 1];
        // The high half starts from a value chosen by length and takes in a matrix entry for each
        // set bit. For "A" (0x41, bits 0 and 6) it is 0xE1F0 ^ 0x1021 ^ 0x48C4 = 0xB915.
        for (std::size_t i = 0; i < n; ++i)
            for (int bit = 0; bit < 7; ++bit)
                if (bytes[i] & (1 << bit))
                    high ^= ENCRYPTION_MATRIX[15 - n + i][bit];
        std::uint16_t low = 0;
        // A left rotation within 15 bits: bit 14 comes round to bit 0 and bit 15 stays clear, so
        // 0x4001 becomes 0x0003.
        auto rot = [](std::uint16_t v) {
            return static_cast<std::uint16_t>(((v >> 14) & 1) | ((v << 1) & 0x7FFF));
        };
        // The bytes go in from last to first, and one more rotation mixes in the length. For "A",
        // low is 0x41, then 0x82 ^ 1 ^ 0xCE4B = 0xCEC8.
        for (std::size_t i = n; i-- > 0;)
            low = static_cast<std::uint16_t>(rot(low) ^ bytes[i]);
        low = static_cast<std::uint16_t>(rot(low) ^ n ^ 0xCE4B);
        key = std::uint32_t(high) << 16 | low;
    }
    char out[9];
    // The lowest byte is printed first, so the key 0xB915CEC8 of "A" reads "C8CE15B9". The ninth
    // char of the buffer is for the terminating zero.
    std::snprintf(out, sizeof out, "%02X%02X%02X%02X", key & 0xFF, (key >> 8) & 0xFF, (key >> 16) & 0xFF,
                  (key >> 24) & 0xFF);
    for (unsigned char& b : bytes)
        b = 0;
    return std::string(out, 8);
}

DocxResult<ProtectionRecord> protection_hash(std::string_view password, std::uint32_t spin_count) {
    if (password.empty())
        return core_base::err(DocxError::encryption("the password is empty"));
    if (core_base::text::utf8_count(password) > MAX_PASSWORD_CHARS)
        return core_base::err(DocxError::encryption("passwords are at most " + std::to_string(MAX_PASSWORD_CHARS) +
                                                    " characters"));
    SEVO_TRY(SecretBytes salt, random_bytes(16));
    // The clamped count is both the one hashed with and the one written out. A larger count in the
    // record would make verify_protection_hash answer Unsupported.
    const std::uint32_t n = std::min(spin_count, MAX_SPIN_COUNT);
    SecretBytes hash = protection_digest(HashAlgorithm::Sha512, salt.view(), password, n);
    return ProtectionRecord{{"w:algorithmName", "SHA-512"},
                            {"w:hashValue", core_base::text::base64(hash.view())},
                            {"w:saltValue", core_base::text::base64(salt.view())},
                            {"w:spinCount", std::to_string(n)}};
}

// Values that can't be decoded or lie out of range give Unsupported, so Incorrect means that a
// digest was computed and differed. A missing salt counts as empty and a missing spin count as
// zero.
PasswordCheck verify_protection_hash(HashAlgorithm a, std::string_view hash, std::optional<std::string_view> salt,
                                     std::optional<std::string_view> spin_count, std::string_view password) {
    // A stored record is checked whatever its spare bits hold: they carry no
    // byte of the hash or the salt.
    using core_base::text::SpareBits;
    auto stored = core_base::text::base64_decode(hash, SpareBits::Any);
    if (!stored)
        return PasswordCheck::Unsupported;
    std::string salt_bytes;
    if (salt) {
        auto s = core_base::text::base64_decode(*salt, SpareBits::Any);
        if (!s)
            return PasswordCheck::Unsupported;
        salt_bytes = std::move(*s);
    }
    std::uint32_t spin = 0;
    if (spin_count) {
        auto n = u32_text(*spin_count);
        if (!n || *n > MAX_SPIN_COUNT)
            return PasswordCheck::Unsupported;
        spin = *n;
    }
    // Tested before the digest is computed, so a hash of the wrong length costs no spinning. For
    // SHA-512 the decoded hash must be 64 bytes.
    if (stored->size() != digest_size(a) || salt_bytes.size() > 1024)
        return PasswordCheck::Unsupported;
    SecretBytes computed = protection_digest(a, salt_bytes, password, spin);
    return equal_ct(computed.view(), *stored) ? PasswordCheck::Correct : PasswordCheck::Incorrect;
}

PasswordCheck check_protection_password(const ProtectionRecord& record, std::string_view password) {
    // A record with "w:hashValue" is judged by the current form alone: if its algorithm is missing
    // or unknown the answer is Unsupported, and the transitional attributes aren't tried.
    if (auto value = find_attr(record, "w:hashValue")) {
        auto name = find_attr(record, "w:algorithmName");
        auto a = name ? hash_algorithm(*name) : std::nullopt;
        if (!a)
            return PasswordCheck::Unsupported;
        return verify_protection_hash(*a, *value, find_attr(record, "w:saltValue"), find_attr(record, "w:spinCount"),
                                      password);
    }
    auto hash = find_attr(record, "w:hash");
    if (!hash)
        return PasswordCheck::NoPassword;
    // The class and type may be absent, but when present they must hold exactly these values.
    if (auto c = find_attr(record, "w:cryptAlgorithmClass"); c && *c != "hash")
        return PasswordCheck::Unsupported;
    if (auto t = find_attr(record, "w:cryptAlgorithmType"); t && *t != "typeAny")
        return PasswordCheck::Unsupported;
    if (find_attr(record, "w:algIdExt"))
        return PasswordCheck::Unsupported;
    auto sid_text = find_attr(record, "w:cryptAlgorithmSid");
    auto sid = sid_text ? u32_text(*sid_text) : std::nullopt;
    std::optional<HashAlgorithm> a;
    // An empty optional equals none of these numbers, so a missing or unreadable id leaves `a`
    // empty and ends as Unsupported, like an id not listed.
    if (sid == 4u) a = HashAlgorithm::Sha1;
    else if (sid == 12u) a = HashAlgorithm::Sha256;
    else if (sid == 13u) a = HashAlgorithm::Sha384;
    else if (sid == 14u) a = HashAlgorithm::Sha512;
    if (!a)
        return PasswordCheck::Unsupported;
    // This form hashes the hex text of the legacy key, while the current form hashes the password
    // itself.
    return verify_protection_hash(*a, *hash, find_attr(record, "w:salt"), find_attr(record, "w:cryptSpinCount"),
                                  legacy_password_key(password));
}

} // namespace scribola_docx::crypt
