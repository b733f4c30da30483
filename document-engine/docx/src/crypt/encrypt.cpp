// Saving with a password: the package Agile-encrypted (AES-256-CBC, SHA-512,
// an HMAC over the encrypted stream) in a version-3 compound file beside the
// data-space streams that name the transform.
#include <openssl/crypto.h>

#include <cstring>

#include "core_base/text.hpp"
#include "core_cfb/cfb.hpp"
#include "crypt/crypt_util.hpp"
#include "scribola_docx/crypt.hpp"
#include "scribola_docx/write.hpp"

namespace scribola_docx::crypt {

namespace {

// The low byte goes out first on every machine: 0x0102 is written as 02 01 00 00.
void push_le32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}


} // namespace

// The length is rounded up to a multiple of 16 and the added bytes stay zero: 20 bytes become 32,
// 32 stay 32, and empty input gives an empty buffer. The real length isn't kept in the result, so
// the caller has to store it elsewhere.
SecretBytes pad_to_block(std::string_view data) {
    SecretBytes out((data.size() + 15) / 16 * 16);
    if (!data.empty())
        std::memcpy(out.data(), data.data(), data.size());
    return out;
}

// The length prefix counts UTF-16 bytes, not characters, and leaves out the padding that follows
// the text.
void push_unicode_lp_p4(std::string& out, std::string_view text) {
    SecretBytes u = utf16le(text);
    push_le32(out, static_cast<std::uint32_t>(u.size()));
    out.append(u.view());
    // UTF-16 text has an even byte count, so the remainder here is 0 or 2, and two zero bytes are
    // enough to reach a multiple of four.
    if (u.size() % 4)
        out.append(2, '\0');
}

std::string version_stream() {
    std::string s;
    push_unicode_lp_p4(s, "Microsoft.Container.DataSpaces");
    for (int i = 0; i < 3; ++i)
        push_le32(s, 1);
    return s;
}

std::string data_space_map_stream() {
    std::string entry;
    push_le32(entry, 1); // reference components
    push_le32(entry, 0); // a stream
    push_unicode_lp_p4(entry, "EncryptedPackage");
    push_unicode_lp_p4(entry, "StrongEncryptionDataSpace");
    std::string s;
    push_le32(s, 8);
    push_le32(s, 1);
    // The entry's length includes this four-byte field itself. The two names take 36 and 56 bytes
    // with prefix and padding, and the two integers 8, so the entry is 100 bytes and 104 is
    // written.
    push_le32(s, static_cast<std::uint32_t>(entry.size() + 4));
    s += entry;
    return s;
}

std::string data_space_definition_stream() {
    std::string s;
    push_le32(s, 8);
    push_le32(s, 1);
    push_unicode_lp_p4(s, "StrongEncryptionTransform");
    return s;
}

std::string transform_info_stream() {
    std::string id;
    push_unicode_lp_p4(id, "{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}");
    std::string s;
    // This length covers itself, the integer after it and the id. The id is 38 characters, so 76
    // bytes plus its prefix make 80, and 88 is written.
    push_le32(s, static_cast<std::uint32_t>(8 + id.size()));
    push_le32(s, 1);
    s += id;
    push_unicode_lp_p4(s, "Microsoft.Container.EncryptionTransform");
    for (std::uint32_t v : {1u, 1u, 1u, 0u, 16u, 0u, 4u})
        push_le32(s, v);
    return s;
}

DocxResult<std::string> encrypt_with_spin_count(std::string_view package, std::string_view password,
                                                std::uint32_t spin_count) {
    if (password.empty())
        return core_base::err(enc("the password is empty"));
    if (core_base::text::utf8_count(password) > MAX_PASSWORD_CHARS)
        return core_base::err(enc("passwords are at most " + std::to_string(MAX_PASSWORD_CHARS) + " characters"));
    // The clamped count is used both for the hash and in the XML below, so the file states the
    // number of rounds that were really run.
    const std::uint32_t spin = std::min(spin_count, MAX_SPIN_COUNT);
    // Segments are numbered with a 32-bit counter that goes into each IV. More segments than it
    // can count would make it wrap and repeat IVs under the same key.
    if ((package.size() + SEGMENT - 1) / SEGMENT > std::uint64_t(UINT32_MAX))
        return core_base::err(enc("the document is too large to encrypt"));
    // Two separate salts: key_salt feeds the IVs of the package segments and of the HMAC values,
    // enc_salt the password hash and the IV of the key encryptor.
    SEVO_TRY(SecretBytes key_salt, random_bytes(16));
    SEVO_TRY(SecretBytes enc_salt, random_bytes(16));
    SEVO_TRY(SecretBytes pkg_key, random_bytes(32));
    SEVO_TRY(SecretBytes verifier, random_bytes(16));
    SEVO_TRY(SecretBytes hmac_key, random_bytes(64));
    constexpr HashAlgorithm SHA = HashAlgorithm::Sha512;

    // The package in segments; the last one padded with zeros, whose copy is
    // the only plaintext this makes.
    std::string stream;
    // Room for the eight-byte size and at most 15 bytes of padding, so the resize below doesn't
    // reallocate.
    stream.reserve(package.size() + 24);
    // The unpadded length leads the stream in clear, low byte first, so that a reader can drop the
    // zeros added to the last block.
    const std::uint64_t size = package.size();
    for (int i = 0; i < 8; ++i)
        stream.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
    const std::size_t whole = package.size() / SEGMENT * SEGMENT;
    // The stream gets its final size before a pointer into it is taken; growing it later could
    // leave that pointer dangling. A 20-byte package gives 8 + 32 = 40 bytes.
    stream.resize(8 + (package.size() + 15) / 16 * 16, '\0');
    auto* out = reinterpret_cast<unsigned char*>(stream.data()) + 8;
    // A pass the crypto library refuses fails the save: the package is
    // never written out with segments left in the clear.
    if (!aes_cbc_segments(pkg_key.view(), package.substr(0, whole), SHA, key_salt.view(), out, true, 0))
        return core_base::err(enc("the cipher failed"));
    if (whole < package.size()) {
        SecretBytes last = pad_to_block(package.substr(whole));
        // The index continues from the segments already done, so the tail gets the same IV it
        // would have had in a single pass.
        if (!aes_cbc_segments(pkg_key.view(), last.view(), SHA, key_salt.view(), out + whole, true,
                              static_cast<std::uint32_t>(whole / SEGMENT)))
            return core_base::err(enc("the cipher failed"));
    }

    // The password key encryptor.
    SecretBytes h = password_hash(SHA, enc_salt.view(), password, spin);
    // With no block key the IV is the salt itself, already 16 bytes long. The three values below
    // share it, but each is encrypted under a key of its own.
    const std::string iv = derive_iv(SHA, enc_salt.view(), std::nullopt, 16);
    SecretBytes k1 = derive_block_key(SHA, h.view(), BK_INPUT, 32);
    SecretBytes k2 = derive_block_key(SHA, h.view(), BK_VALUE, 32);
    SecretBytes k3 = derive_block_key(SHA, h.view(), BK_KEY, 32);
    // The SHA-512 hash is 64 bytes, four whole blocks, so it can be encrypted without padding.
    SecretBytes verifier_hash = hash_parts(SHA, verifier.view());
    SEVO_TRY(std::string ev_input, aes_cbc_encrypt(k1.view(), iv, verifier.view()));
    SEVO_TRY(std::string ev_value, aes_cbc_encrypt(k2.view(), iv, verifier_hash.view()));
    SEVO_TRY(std::string ek_value, aes_cbc_encrypt(k3.view(), iv, pkg_key.view()));

    // Data integrity.
    SEVO_TRY(std::string ehk, aes_cbc_encrypt(pkg_key.view(), derive_iv(SHA, key_salt.view(), BK_HMAC_KEY, 16),
                                              hmac_key.view()));
    // The HMAC covers the size prefix as well as the ciphertext, so it has to be computed after
    // the last segment is in place and the stream mustn't change afterwards.
    SecretBytes hv = hmac(SHA, hmac_key.view(), stream);
    SEVO_TRY(std::string ehv, aes_cbc_encrypt(pkg_key.view(), derive_iv(SHA, key_salt.view(), BK_HMAC_VALUE, 16),
                                              hv.view()));

    using core_base::text::base64;
    // These attributes describe both the package key and the password encryptor, and have to agree
    // with the sizes used above: 16-byte salts, a 32-byte key and 64-byte hashes.
    const std::string common = "saltSize=\"16\" blockSize=\"16\" keyBits=\"256\" hashSize=\"64\" "
                               "cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA512\"";
    // The explicit length is needed because the literal contains zero bytes; without it the string
    // would end after the first byte.
    std::string info("\x04\x00\x04\x00\x40\x00\x00\x00", 8);
    info += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    info += "<encryption xmlns=\"" + std::string(ENCRYPTION_NS) + "\" xmlns:p=\"" + std::string(PASSWORD_NS) + "\">";
    info += "<keyData " + common + " saltValue=\"" + base64(key_salt.view()) + "\"/>";
    info += "<dataIntegrity encryptedHmacKey=\"" + base64(ehk) + "\" encryptedHmacValue=\"" + base64(ehv) + "\"/>";
    info += "<keyEncryptors><keyEncryptor uri=\"" + std::string(PASSWORD_NS) + "\">";
    info += "<p:encryptedKey spinCount=\"" + std::to_string(spin) + "\" " + common + " saltValue=\"" +
            base64(enc_salt.view()) + "\" encryptedVerifierHashInput=\"" + base64(ev_input) +
            "\" encryptedVerifierHashValue=\"" + base64(ev_value) + "\" encryptedKeyValue=\"" + base64(ek_value) +
            "\"/>";
    info += "</keyEncryptor></keyEncryptors></encryption>";

    core_cfb::Writer w;
    // The \x06 stands in a literal of its own before "DataSpaces" because a hex escape takes in
    // every hex digit after it, and D and a are hex digits. "Primary" starts with none, so it
    // needs no split.
    const std::pair<std::string_view, std::string> streams[] = {
        {"\x06" "DataSpaces/Version", version_stream()},
        {"\x06" "DataSpaces/DataSpaceMap", data_space_map_stream()},
        {"\x06" "DataSpaces/DataSpaceInfo/StrongEncryptionDataSpace", data_space_definition_stream()},
        {"\x06" "DataSpaces/TransformInfo/StrongEncryptionTransform/\x06Primary", transform_info_stream()},
        {"EncryptionInfo", info},
    };
    for (const auto& [path, data] : streams)
        if (auto r = w.add_stream(path, data); !r)
            return core_base::err(enc("couldn't write the compound file (" + r.error().message + ")"));
    // The large stream is passed directly; the array above owns its strings and would have held a
    // second copy.
    if (auto r = w.add_stream("EncryptedPackage", stream); !r)
        return core_base::err(enc("couldn't write the compound file (" + r.error().message + ")"));
    auto file = w.finish();
    if (!file)
        return core_base::err(enc("couldn't write the compound file (" + file.error().message + ")"));
    return std::move(*file);
}

} // namespace scribola_docx::crypt

namespace scribola_docx {

DocxResult<std::string> write_with_password(const scribola_doc::Document& doc, Flavor flavor,
                                            std::string_view password) {
    SEVO_TRY(std::string package, write::write_as(doc, flavor));
    auto out = crypt::encrypt_with_spin_count(package, password, crypt::SAVE_SPIN_COUNT);
    // The plaintext is wiped whether or not encryption succeeded, and not before, since the
    // encryptor reads it through a view. Clearing the capacity also covers bytes past the current
    // end.
    OPENSSL_cleanse(package.data(), package.capacity());
    return out;
}

} // namespace scribola_docx
