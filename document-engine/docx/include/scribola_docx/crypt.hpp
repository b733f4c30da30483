#pragma once
// Password-encrypted packages (a compound file holding the zip package
// encrypted, Agile or Standard), their writing (always Agile, AES-256 and
// SHA-512), and the hash that guards a document's editing restriction.
//
// Everything that holds secret material (a password's UTF-16 form, derived
// keys, hashes, random key material, a decrypted package) is a SecretBytes,
// overwritten with zeros over its whole allocation when it goes; verifiers
// and integrity values are compared without stopping at the first difference.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_docx/error.hpp"

namespace scribola_docx::xml {
struct El;
}

namespace scribola_docx::crypt {

// Bytes that are wiped when released. The allocation never grows: `shrink`
// only shortens the used length, and the cut tail is wiped at once.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t n);
    explicit SecretBytes(std::string_view copy);
    SecretBytes(SecretBytes&& o) noexcept;
    SecretBytes& operator=(SecretBytes&& o) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes() { release(); }

    unsigned char* data() { return p_; }
    const unsigned char* data() const { return p_; }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    std::string_view view() const { return {reinterpret_cast<const char*>(p_), n_}; }
    void shrink(std::size_t n);
    void release();

private:
    unsigned char* p_ = nullptr;
    std::size_t n_ = 0, cap_ = 0;
};

enum class HashAlgorithm { Sha1, Sha256, Sha384, Sha512 };

std::size_t digest_size(HashAlgorithm a);
// ASCII letters upper-cased and every "-" removed: "SHA1", "SHA256",
// "SHA384", "SHA512"; anything else is none.
std::optional<HashAlgorithm> hash_algorithm(std::string_view name);

inline constexpr std::uint32_t MAX_SPIN_COUNT = 10'000'000;
inline constexpr std::size_t MAX_PASSWORD_CHARS = 255;
inline constexpr std::uint64_t MAX_INFO_BYTES = 1'048'576;
// The rounds of a password save.
inline constexpr std::uint32_t SAVE_SPIN_COUNT = 100'000;

// ---- primitives ---------------------------------------------------------------

SecretBytes hash_parts(HashAlgorithm a, std::string_view first, std::string_view second = {});
// HMAC; a key longer than the hash's block is hashed first.
SecretBytes hmac(HashAlgorithm a, std::string_view key, std::string_view message);
// The password's UTF-16LE form (surrogate pairs outside the BMP).
SecretBytes utf16le(std::string_view password);
// H0 = hash(salt ‖ password), H(i+1) = hash(i ‖ Hi), min(spin, 10,000,000) rounds.
SecretBytes password_hash(HashAlgorithm a, std::string_view salt, std::string_view password,
                          std::uint32_t spin_count);
// hash(salt ‖ block key) fitted to n (0x36 appended or cut); the salt fitted when no block key.
std::string derive_iv(HashAlgorithm a, std::string_view salt, std::optional<std::string_view> block_key,
                      std::size_t n);
SecretBytes derive_block_key(HashAlgorithm a, std::string_view h, std::string_view block_key, std::size_t n);
DocxResult<SecretBytes> random_bytes(std::size_t n);

// AES without padding, keys of 16, 24 or 32 bytes.
DocxResult<SecretBytes> aes_cbc_decrypt(std::string_view key, std::string_view iv, std::string_view data);
DocxResult<std::string> aes_cbc_encrypt(std::string_view key, std::string_view iv, std::string_view data);
DocxResult<SecretBytes> aes_ecb_decrypt(std::string_view key, std::string_view data);

// ---- reading ------------------------------------------------------------------

// A compound file with the streams "EncryptionInfo" and "EncryptedPackage".
bool is_encrypted(std::string_view bytes);
// The plaintext package. Without a password a well-formed file fails with
// PasswordRequired, after every check of its description has run.
DocxResult<SecretBytes> decrypt(std::string_view bytes, std::optional<std::string_view> password);
DocxResult<SecretBytes> decrypt_standard(std::string_view info, std::string_view package,
                                         std::optional<std::string_view> password);
SecretBytes standard_key(std::string_view salt, std::string_view password, std::size_t n);

// The cipher parameters of a keyData or password encryptedKey element.
struct KeyData {
    std::string salt;
    std::uint64_t salt_size = 0, block_size = 16, key_bytes = 32;
    HashAlgorithm hash = HashAlgorithm::Sha512;
};
DocxResult<KeyData> read_key_data(const xml::El& el);
// Blanks removed anywhere, then strict base64.
DocxResult<std::string> base64_attr(const xml::El& el, std::string_view name);
// Trimmed decimal with an optional "+"; "bad {name}" otherwise.
DocxResult<std::uint64_t> number_attr(const xml::El& el, std::string_view name);
// The first pair of that name, its value trimmed.
std::optional<std::string_view> find_attr(const std::vector<std::pair<std::string, std::string>>& pairs,
                                          std::string_view name);

// ---- writing ------------------------------------------------------------------

// The package Agile-encrypted in a version-3 compound file with its data spaces.
DocxResult<std::string> encrypt_with_spin_count(std::string_view package, std::string_view password,
                                                std::uint32_t spin_count);
// A copy with zeros appended up to the next multiple of 16; the copy of
// plaintext is wiped when released.
SecretBytes pad_to_block(std::string_view data);
void push_unicode_lp_p4(std::string& out, std::string_view text);
std::string version_stream();
std::string data_space_map_stream();
std::string data_space_definition_stream();
std::string transform_info_stream();

// ---- document protection hash -------------------------------------------------

using ProtectionRecord = std::vector<std::pair<std::string, std::string>>;

enum class PasswordCheck { NoPassword, Correct, Incorrect, Unsupported };

// Hn with H0 = hash(salt ‖ password), H(i+1) = hash(Hi ‖ i): n as given.
SecretBytes protection_digest(HashAlgorithm a, std::string_view salt, std::string_view password,
                              std::uint32_t n);
// "w:algorithmName" SHA-512, "w:hashValue", "w:saltValue" (16 random bytes), "w:spinCount".
DocxResult<ProtectionRecord> protection_hash(std::string_view password, std::uint32_t spin_count);
PasswordCheck check_protection_password(const ProtectionRecord& record, std::string_view password);
PasswordCheck verify_protection_hash(HashAlgorithm a, std::string_view hash, std::optional<std::string_view> salt,
                                     std::optional<std::string_view> spin_count, std::string_view password);
// The legacy Word password hash as 8 upper-case hexadecimal digits.
std::string legacy_password_key(std::string_view password);

} // namespace scribola_docx::crypt
