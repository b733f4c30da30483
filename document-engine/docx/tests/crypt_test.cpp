// Encrypted packages: our own saves read back, every refusal of a damaged or
// unsupported description, the primitives' edge cases, and the protection
// hash against values of a reference written apart from this code
// (tests/data/protection_reference.py).
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core_cfb/cfb.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_docx/crypt.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"
#include "scribola_docx/xml.hpp"

namespace {

namespace crypt = scribola_docx::crypt;
using crypt::PasswordCheck;

// Fills the buffer from the index alone, so a failing size gives the same bytes on the next run.
// The i / 13 term adds one more step every 13 bytes, out of phase with the 16-byte AES block: s[0]
// is 0, s[1] is 97, and s[13] is (1261 + 1) & 0xFF = 238.
std::string crypt_pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 97 + i / 13) & 0xFF);
    return s;
}

// The low default spin count keeps the many encryptions here cheap. The check is an EXPECT because
// gtest's ASSERT macros need a void function; on failure the test is marked failed and an empty
// string goes back to the caller. The message after << is evaluated only when the check fails, so
// error() isn't touched on success.
std::string encrypted(std::string_view package, std::string_view password = "heslo", std::uint32_t spin = 10) {
    auto r = crypt::encrypt_with_spin_count(package, password, spin);
    EXPECT_TRUE(r) << r.error().text();
    return r ? *r : std::string();
}

// Takes one stream out of a compound file by name. A stream that can't be read marks the test as
// failed and comes back as an empty string.
std::string stream_of(const std::string& file, std::string_view name) {
    auto f = core_cfb::File::open(file);
    EXPECT_TRUE(f);
    auto r = f->read(name);
    EXPECT_TRUE(r);
    return r ? *r : std::string();
}

// The same compound file with one stream changed.
std::string with_stream(const std::string& file, std::string_view name, const std::function<void(std::string&)>& edit) {
    // The container is rebuilt rather than patched, so an edit may change the length of a stream,
    // as the cases that cut or lengthen EncryptionInfo do. The input file stays as it was.
    auto f = core_cfb::File::open(file);
    core_cfb::Writer w;
    for (const auto& e : f->entries()) {
        // Only streams are copied, each under its own path; entries of another kind aren't added
        // to the new file.
        if (e.kind != core_cfb::Kind::Stream)
            continue;
        std::string data = *f->read(e.path);
        // The edit works on a copy of the stream's data before it is added. If no path equals the
        // name, edit never runs and the copy has the same streams as the original.
        if (e.path == name)
            edit(data);
        EXPECT_TRUE(w.add_stream(e.path, data));
    }
    return *w.finish();
}

// Changes the first occurrence only; later ones keep their text. When the text isn't found,
// ASSERT_NE fails the test and returns from this helper, not from the calling test, which goes on
// with the string unchanged. The ASSERT is allowed here because the function returns void.
void replace_first(std::string& s, std::string_view from, std::string_view to) {
    auto at = s.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    s.replace(at, from.size(), to);
}

// Folds success and failure into one string, so a table can compare either with a plain EXPECT_EQ.
// A decryption that succeeds where a refusal was expected shows up as "(decrypted)" in the failure
// message.
std::string error_text(const scribola_docx::DocxResult<crypt::SecretBytes>& r) {
    return r ? std::string("(decrypted)") : r.error().text();
}

TEST(Encryption, SavesDecryptToTheSameBytes) {
    // The sizes sit on both sides of a boundary: 15 and 16 for the AES block, 4095 to 4097 for the
    // 4096-byte segments in which agile encryption handles a package. 20000 bytes need five
    // segments, the last one partly filled.
    for (std::size_t n : {0u, 1u, 15u, 16u, 4095u, 4096u, 4097u, 20000u}) {
        const std::string package = crypt_pattern(n);
        const std::string file = encrypted(package);
        const std::string stream = stream_of(file, "EncryptedPackage");
        // The stream holds an 8-byte length and then the data rounded up to whole 16-byte blocks.
        // For n = 4097 that is 8 + 257 * 16 = 4120 bytes; for n = 0 it is the 8 bytes alone.
        EXPECT_EQ(stream.size(), 8 + (n + 15) / 16 * 16) << n;
        auto plain = crypt::decrypt(file, "heslo");
        ASSERT_TRUE(plain) << n << ": " << plain.error().text();
        // Comparing inside EXPECT_TRUE keeps a failure from printing up to 20000 bytes of binary
        // data; the size is printed instead.
        EXPECT_TRUE(plain->view() == package) << n;
    }
    // An empty package gets no cipher block at all, just its length of zero.
    EXPECT_EQ(stream_of(encrypted(""), "EncryptedPackage"), std::string(8, '\0'));
    const std::string info = stream_of(encrypted("x"), "EncryptionInfo");
    // The description starts with version 4.4 as two little-endian 16-bit numbers. The explicit
    // length of 8 is needed because the literal contains zero bytes, and without it the string
    // would end after the first \x04.
    EXPECT_EQ(info.substr(0, 8), std::string("\x04\x00\x04\x00\x40\x00\x00\x00", 8));
    EXPECT_TRUE(crypt::is_encrypted(encrypted("x")));
    // Passwords count characters, not bytes; one outside the BMP is two UTF-16 units.
    std::string astral;
    // 255 characters is the longest password accepted. This one takes 1020 bytes in UTF-8 and 510
    // units in UTF-16, so a limit counted in either of those would refuse it.
    for (int i = 0; i < 255; ++i)
        astral += "\xF0\x9F\x94\x91";
    const std::string f = encrypted("data", astral, 1);
    auto back = crypt::decrypt(f, astral);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->view(), "data");
}

TEST(Encryption, WritingRefusesBadPasswordsAndClampsTheSpinCount) {
    auto text = [](std::string_view pw) {
        // The spin count of 0 makes the accepted password cheap to process; the lengths tried
        // below are the empty one and the two on either side of the limit, 255 and 256.
        auto r = crypt::encrypt_with_spin_count("x", pw, 0);
        return r ? std::string("ok") : r.error().text();
    };
    EXPECT_EQ(text(""), "encrypted document: the password is empty");
    EXPECT_EQ(text(std::string(255, 'a')), "ok");
    EXPECT_EQ(text(std::string(256, 'a')), "encrypted document: passwords are at most 255 characters");
    auto spin_of = [](std::uint32_t spin) {
        std::string info = stream_of(encrypted("x", "p", spin), "EncryptionInfo");
        // The searched text, spinCount=" with its quote, is 11 characters long, so at + 11 is the
        // first digit and the next quote ends the value.
        auto at = info.find("spinCount=\"");
        return info.substr(at + 11, info.find('"', at + 11) - at - 11);
    };
    // Zero is written as given, not raised to some minimum, and the reader must accept it and run
    // the same number of rounds, which the decryption below shows.
    EXPECT_EQ(spin_of(0), "0");
    auto plain = crypt::decrypt(encrypted("zero rounds", "p", 0), "p");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->view(), "zero rounds");
}

// Each change to a good file, and what decrypting it with the right password
// (or none, or a wrong one) then says.
TEST(Encryption, DecryptionReportsEachDefectInItsWords) {
    // All the cases start from this one file. Its 5000 bytes fill one 4096-byte segment and part
    // of a second, so byte 100 of the stream, which the tampering cases flip, lies in the
    // encrypted data after the 8-byte length.
    const std::string good = encrypted(crypt_pattern(5000));
    // Each call starts again from the good file, so edits from different cases don't add up.
    auto info = [&](std::function<void(std::string&)> edit) { return with_stream(good, "EncryptionInfo", edit); };
    // A password of nullopt means none was given and asks for one; an empty string is a password
    // that was given, and is simply wrong.
    struct Case {
        const char* what;
        std::string file;
        std::optional<std::string> password;
        std::string expected;
    };
    // The passwords also pin the order of the checks. Most faults in the algorithm description are
    // tried with none, and must be reported in place of the request for a password. A damaged
    // package with a wrong password says the password is incorrect, since the password is checked
    // before the integrity of the data. Renaming spinCount to spinCounts leaves no usable password
    // encryptor, hence the certificate message.
    std::vector<Case> cases = {
        {"no password", good, std::nullopt, "this document is protected with a password"},
        {"wrong password", good, "Heslo", "the password is incorrect"},
        {"empty password", good, "", "the password is incorrect"},
        {"spin count over the maximum",
         info([](std::string& s) { replace_first(s, "spinCount=\"10\"", "spinCount=\"10000001\""); }), "heslo",
         "encrypted document: spinCount 10000001 is over the allowed maximum"},
        {"negative spin count", info([](std::string& s) { replace_first(s, "spinCount=\"10\"", "spinCount=\"-1\""); }),
         "heslo", "encrypted document: bad spinCount"},
        {"certificate encryptor only", info([](std::string& s) { replace_first(s, "spinCount=", "spinCounts="); }),
         std::nullopt,
         "encrypted document: this file isn't protected with a password (only certificate encryption is listed)"},
        {"other chaining",
         info([](std::string& s) { replace_first(s, "ChainingModeCBC", "ChainingModeCFB"); }), std::nullopt,
         "encrypted document: the \"ChainingModeCFB\" chaining mode isn't supported"},
        {"other cipher", info([](std::string& s) { replace_first(s, "\"AES\"", "\"DES\""); }), std::nullopt,
         "encrypted document: the \"DES\" cipher isn't supported"},
        {"other hash", info([](std::string& s) { replace_first(s, "\"SHA512\"", "\"MD5\""); }), std::nullopt,
         "encrypted document: the \"MD5\" hash algorithm isn't supported"},
        {"hash size", info([](std::string& s) { replace_first(s, "hashSize=\"64\"", "hashSize=\"20\""); }),
         std::nullopt, "encrypted document: hashSize doesn't match the hash algorithm"},
        {"block size", info([](std::string& s) { replace_first(s, "blockSize=\"16\"", "blockSize=\"8\""); }),
         std::nullopt, "encrypted document: AES needs a block size of 16, not 8"},
        {"key size", info([](std::string& s) { replace_first(s, "keyBits=\"256\"", "keyBits=\"100\""); }),
         std::nullopt, "encrypted document: unsupported AES key size 100"},
        {"key size text", info([](std::string& s) { replace_first(s, "keyBits=\"256\"", "keyBits=\"2x\""); }),
         std::nullopt, "encrypted document: bad keyBits"},
        {"salt size", info([](std::string& s) { replace_first(s, "saltSize=\"16\"", "saltSize=\"15\""); }),
         std::nullopt, "encrypted document: the salt doesn't match saltSize"},
        {"salt not base64", info([](std::string& s) { replace_first(s, "saltValue=\"", "saltValue=\"@"); }),
         std::nullopt, "encrypted document: saltValue isn't valid base64"},
        {"no data integrity",
         info([](std::string& s) {
             // Cuts the whole self-closing element, from its < through the two characters of />.
             // The XML stays well formed, so the refusal is about the missing element and not
             // about parsing.
             auto a = s.find("<dataIntegrity");
             s.erase(a, s.find("/>", a) + 2 - a);
         }),
         "heslo", "encrypted document: EncryptionInfo has no dataIntegrity, so the document cannot be checked for tampering"},
        {"extensible", info([](std::string& s) { s[2] = 3; }), "heslo",
         "encrypted document: this file uses extensible encryption, which Scribola can't open"},
        {"unknown version", info([](std::string& s) { s[0] = 1, s[2] = 1; }), "heslo",
         "encrypted document: unknown encryption version 1.1"},
        {"short info", info([](std::string& s) { s.resize(3); }), "heslo",
         "encrypted document: EncryptionInfo is truncated"},
        {"tampered package, right password",
         with_stream(good, "EncryptedPackage", [](std::string& s) { s[100] ^= 1; }), "heslo",
         "encrypted document: the document is damaged (its integrity check failed)"},
        {"tampered package, wrong password",
         with_stream(good, "EncryptedPackage", [](std::string& s) { s[100] ^= 1; }), "Heslo",
         "the password is incorrect"},
        {"not a compound file", "PK\x03\x04 not one", "heslo",
         "encrypted document: not a readable compound file (no compound-file signature)"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(error_text(crypt::decrypt(c.file, c.password)), c.expected) << c.what;
    }
    // Names written in other ways are the same algorithms.
    for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"\"SHA512\"", "\"SHA-512\""}, {"\"SHA512\"", "\"sha512\""}, {"\"AES\"", "\"aes\""}}) {
        std::string file = info([&, from = from, to = to](std::string& s) {
            // Replaces every occurrence, unlike replace_first, so the whole description uses the
            // other spelling. The search resumes at the start of the replacement, which ends only
            // because no replacement contains the text searched for; a new pair must keep to that.
            for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at))
                s.replace(at, from.size(), to);
        });
        EXPECT_EQ(error_text(crypt::decrypt(file, "heslo")), "(decrypted)") << to;
    }
}

TEST(Encryption, ReaderRoadsTellEncryptedPackagesApart) {
    scribola_doc::Document doc;
    // An empty document saved in the usual way gives a real package, so reading it back after
    // decryption tests the whole road and not only the cipher.
    auto zip = scribola_docx::write::write_as(doc, scribola_docx::Flavor::Document);
    ASSERT_TRUE(zip);
    const std::string file = encrypted(*zip, "heslo", 10);
    // The reader without a password must recognise the encrypted container and ask for one, rather
    // than complain about a broken package.
    auto plain_read = scribola_docx::read::read(file);
    ASSERT_FALSE(plain_read);
    EXPECT_EQ(plain_read.error().text(), "this document is protected with a password");
    EXPECT_TRUE(scribola_docx::read_with_password(file, "heslo"));
    auto wrong = scribola_docx::read_with_password(file, "jine");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().text(), "the password is incorrect");
    // A password given for an unencrypted package is not looked at.
    EXPECT_TRUE(scribola_docx::read_with_password(*zip, "heslo"));

    // Two well-formed compound files that must not pass as encrypted: one has neither of the
    // expected streams, the other has the name EncryptionInfo on a storage instead of a stream.
    core_cfb::Writer other;
    ASSERT_TRUE(other.add_stream("WordDocument", "binary document"));
    core_cfb::Writer storage;
    ASSERT_TRUE(storage.add_storage("EncryptionInfo"));
    ASSERT_TRUE(storage.add_stream("EncryptedPackage", "x"));
    // The other inputs are the first four bytes of the compound-file signature with nothing after
    // them, 600 bytes without a signature, and a plain package. Each has to give false.
    for (const std::string& bytes :
         {std::string("\xD0\xCF\x11\xE0"), std::string(600, 'x'), *other.finish(), *storage.finish(), *zip})
        EXPECT_FALSE(crypt::is_encrypted(bytes));
}

// A Standard description built field by field, and the refusals of its header.
std::string standard_info() {
    // The result is 116 bytes long, and StandardHeaderRefusals patches it by offset: version at 0,
    // flags at 4, header size at 8, the header itself from 12 to 43, salt size at 44, salt and
    // verifier from 48, verifier hash size at 80 and the hash from 84. Adding or moving a field
    // here shifts the offsets used there.
    std::string s;
    // Writes the lowest byte first whatever the machine's byte order: 0x660E becomes 0E 66 00 00.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>(v >> (8 * i)));
    };
    s = std::string("\x03\x00\x02\x00", 4);
    u32(0x24);
    // The header size must agree with the eight 4-byte words that follow. Among them are the
    // cipher at offset 20, the hash at 24 and the key size in bits at 28.
    u32(32);
    for (std::uint32_t v : {0x24u, 0u, 0x660Eu, 0x8004u, 128u, 0x18u, 0u, 0u})
        u32(v);
    u32(16);
    s += std::string(32, 's'); // salt and verifier
    u32(20);
    // The salt, verifier and hash are filler, which is enough for the header checks and for a
    // password to be refused, but not for a successful decryption.
    s += std::string(32, 'h');
    return s;
}

TEST(Encryption, StandardHeaderRefusals) {
    // Every call edits a fresh description. With no password given, a header that passes its
    // checks ends in the request for a password, so any other message comes from the edit.
    auto text = [](std::function<void(std::string&)> edit, std::optional<std::string_view> pw = std::nullopt) {
        std::string info = standard_info();
        edit(info);
        return error_text(crypt::decrypt_standard(info, std::string(8, '\0'), pw));
    };
    // Overwrites four bytes in place, lowest first, so the length and the later offsets stay the
    // same.
    auto set32 = [](std::string& s, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s[at + i] = static_cast<char>(v >> (8 * i));
    };
    // The unedited description is the control case: without it, the refusals below could come from
    // a fault in standard_info itself.
    EXPECT_EQ(text([](std::string&) {}), "this document is protected with a password");
    // One byte less than the 32 bytes of fixed fields.
    EXPECT_EQ(text([&](std::string& s) { set32(s, 8, 31); }), "encrypted document: the encryption header is too short");
    // Clearing bit 0x20 of the flags 0x24 leaves 0x04, which no longer says AES; the next case
    // sets bit 0x10 as well, giving 0x34, and is refused as extensible although the AES bit is
    // still there.
    EXPECT_EQ(text([&](std::string& s) { set32(s, 4, 0x04); }),
              "encrypted document: this file's encryption isn't AES, which Scribola can't open");
    EXPECT_EQ(text([&](std::string& s) { set32(s, 4, 0x34); }),
              "encrypted document: this file uses extensible encryption, which Scribola can't open");
    EXPECT_EQ(text([&](std::string& s) { set32(s, 20, 0x6801); }),
              "encrypted document: encryption algorithm 0x6801 isn't supported");
    EXPECT_EQ(text([&](std::string& s) { set32(s, 24, 0x8003); }),
              "encrypted document: hash algorithm 0x8003 isn't supported");
    // 256 bits is a valid AES key size, but the cipher field still names the algorithm that goes
    // with 128, so the two disagree.
    EXPECT_EQ(text([&](std::string& s) { set32(s, 28, 256); }),
              "encrypted document: the key size doesn't match the encryption algorithm");
    EXPECT_EQ(text([&](std::string& s) { set32(s, 44, 15); }), "encrypted document: the salt isn't 16 bytes");
    EXPECT_EQ(text([&](std::string& s) { set32(s, 80, 32); }),
              "encrypted document: the password verifier hash isn't SHA-1");
    // 115 of 116 bytes: just the last byte of the verifier hash is missing. The next case ends
    // inside the flags, before any header can be read.
    EXPECT_EQ(text([](std::string& s) { s.resize(s.size() - 1); }), "encrypted document: EncryptionInfo is truncated");
    EXPECT_EQ(text([](std::string& s) { s.resize(7); }), "encrypted document: EncryptionInfo is truncated");
    // A password is looked at only after the header has passed, and the filler verifier matches
    // none.
    EXPECT_EQ(text([](std::string&) {}, "any"), "the password is incorrect");
}

TEST(Encryption, Primitives) {
    auto text = [](const auto& r) { return r ? std::string("ok") : r.error().text(); };
    const std::string k16(16, 'k'), iv(16, 'i');
    // These three calls fix the order of the checks. Here the key, the vector and the data are all
    // wrong and the key is named; next the key is right and the data length is named; last only
    // the vector is left to blame.
    EXPECT_EQ(text(crypt::aes_cbc_decrypt(std::string(20, 'k'), "short", "odd")),
              "encrypted document: unsupported AES key length 160 bits");
    EXPECT_EQ(text(crypt::aes_cbc_decrypt(k16, "short", std::string(20, 'd'))),
              "encrypted document: encrypted data isn't a whole number of blocks");
    EXPECT_EQ(text(crypt::aes_cbc_decrypt(k16, "short", std::string(32, 'd'))),
              "encrypted document: bad initialization vector");
    // No data is a whole number of blocks, namely zero, and decrypts to nothing.
    EXPECT_EQ(crypt::aes_cbc_decrypt(k16, iv, "")->size(), 0u);
    // The three AES key lengths in bytes, for 128, 192 and 256 bits. The 64 bytes are four full
    // blocks and come back exactly, with no padding added by the cipher call.
    for (std::size_t key : {16u, 24u, 32u}) {
        auto c = crypt::aes_cbc_encrypt(std::string(key, 'k'), iv, crypt_pattern(64));
        ASSERT_TRUE(c);
        EXPECT_EQ(crypt::aes_cbc_decrypt(std::string(key, 'k'), iv, *c)->view(), crypt_pattern(64));
    }
    // Zero bytes fill up the last block, and a length that already fits gets no extra block: 16
    // stays 16 and 17 becomes 32. Such padding can't be told from data that ends in zeros, so the
    // true length has to be kept elsewhere.
    for (auto [n, want] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {1, 16}, {16, 16}, {17, 32}}) {
        const std::string data = crypt_pattern(n);
        EXPECT_EQ(crypt::pad_to_block(data).view(), data + std::string(want - n, '\0')) << n;
    }
    // Keys are fitted: a short digest padded with 0x36, a long one cut.
    const auto digest = crypt::hash_parts(crypt::HashAlgorithm::Sha1, "H", "blockkey");
    EXPECT_EQ(crypt::derive_block_key(crypt::HashAlgorithm::Sha1, "H", "blockkey", 32).view(),
              std::string(digest.view()) + std::string(12, '\x36'));
    EXPECT_EQ(crypt::derive_block_key(crypt::HashAlgorithm::Sha1, "H", "blockkey", 16).view(), digest.view().substr(0, 16));
    // Without a block key the salt isn't hashed; it is fitted as it stands, here 4 bytes plus 12
    // of filling.
    EXPECT_EQ(crypt::derive_iv(crypt::HashAlgorithm::Sha1, "salt", std::nullopt, 16), "salt" + std::string(12, '\x36'));
    // Letter case and the hyphen don't matter, but a leading space does, and an algorithm that
    // isn't supported gives nullopt rather than a nearby one.
    for (auto [name, want] : std::vector<std::pair<std::string, std::optional<crypt::HashAlgorithm>>>{
             {"sha-256", crypt::HashAlgorithm::Sha256}, {"SHA256", crypt::HashAlgorithm::Sha256},
             {"Sha-256", crypt::HashAlgorithm::Sha256}, {"SHA-1", crypt::HashAlgorithm::Sha1},
             {"sha384", crypt::HashAlgorithm::Sha384}, {"SHA-512", crypt::HashAlgorithm::Sha512},
             {"SHA-224", std::nullopt}, {"MD5", std::nullopt}, {" SHA1", std::nullopt}})
        EXPECT_EQ(crypt::hash_algorithm(name), want) << name;
    // Spaces around the number and a leading plus are accepted. A minus, trailing letters, a sign
    // without digits, an empty value and a number too big for 64 bits are refused; the largest
    // 64-bit value still passes, so overflow can't wrap into a small count.
    for (auto [value, want] : std::vector<std::pair<std::string, std::optional<std::uint64_t>>>{
             {" +42 ", 42}, {"18446744073709551615", UINT64_MAX}, {"42a", std::nullopt}, {"-1", std::nullopt},
             {"+", std::nullopt}, {"", std::nullopt}, {"123456789012345678901", std::nullopt}}) {
        scribola_docx::xml::El el("x");
        el.attrs.push_back({"n", value});
        auto r = crypt::number_attr(el, "n");
        EXPECT_EQ(r ? std::optional<std::uint64_t>(*r) : std::nullopt, want) << value;
        if (!r) {
            EXPECT_EQ(r.error().text(), "encrypted document: bad n");
        }
    }
}

// ---- document protection ---------------------------------------------------------

constexpr std::string_view SALT = "AAECAwQFBgcICQoLDA0ODw=="; // bytes 0..15

// The last two passwords share a key because only the first 15 characters count. The literal with
// \xEF\xBB\xBF is split in two since a, b and c are hex digits and would otherwise be read as part
// of the last escape.
TEST(Protection, LegacyKeysMatchTheReference) {
    for (auto [password, key] : std::vector<std::pair<std::string, std::string>>{
             {"", "00000000"},
             {"a", "88CE779D"},
             {"Password1", "EEE13BA9"},
             {"heslo", "B2C73CBD"},
             {"Žluťoučký kůň", "CFE57040"},
             {"\xEF\xBB\xBF" "abc", "1ACC4A51"},
             {"abcdefghijklmnopqrst", "BCC6055A"},
             {"abcdefghijklmno", "BCC6055A"}})
        EXPECT_EQ(crypt::legacy_password_key(password), key) << password;
}

TEST(Protection, RecordsCheckAsTheReferenceSays) {
    using R = crypt::ProtectionRecord;
    // Base64 text of the raw digests: 64 bytes for h512 and 32 for h256. The difference in length
    // matters below, where h256 is put into a record that names SHA-512.
    const std::string h512 = "EgmreMznAHW4lImcrKK1aLxugp7dei65H/fuWxgatD4//keJhdAFi4VPkBlPEEKVCn/bYBiqA7dME0INPHHFjw==";
    const std::string h256 = "tyURcdw6ssLRN+En/wzQOizWuEeS9stQFCQTUzl93wQ=";
    const std::string legacy1 = "osS0i0LCoLvJZPRvD3yoohOJPeY=";
    const std::string legacy512 =
        "6r3Jw1haxpK3TSe8jOzRMu2eUsqDM5Z3eroRNrwQsxa5tWBpbtOF+7NLyq5Yby4u2FsVwy2IpVsjjtA0+PtPaA==";
    // The spaces around the spin count are deliberate input: the record must still check as
    // correct with them.
    const R current = {{"w:edit", "readOnly"},   {"w:algorithmName", "SHA-512"}, {"w:hashValue", h512},
                       {"w:saltValue", std::string(SALT)}, {"w:spinCount", " 100000 "}};
    // Works on its own copy of the record, so current and transitional stay intact for the other
    // cases. A name already there gets the new value in its place; a missing one is appended, as
    // w:hash is to current.
    auto with = [](R r, std::string name, std::string value) {
        for (auto& [n, v] : r)
            if (n == name) {
                v = value;
                return r;
            }
        r.push_back({name, value});
        return r;
    };
    // Also takes a copy; a name that isn't there leaves the record as it was.
    auto without = [](R r, std::string name) {
        std::erase_if(r, [&](const auto& p) { return p.first == name; });
        return r;
    };
    // The older form has its own attribute names and gives the algorithm as a number: the cases
    // take 4 for SHA-1 and 14 for SHA-512.
    const R transitional = {{"w:cryptProviderType", "rsaAES"}, {"w:cryptAlgorithmClass", "hash"},
                            {"w:cryptAlgorithmType", "typeAny"}, {"w:cryptAlgorithmSid", "4"},
                            {"w:cryptSpinCount", "100000"}, {"w:hash", legacy1}, {"w:salt", std::string(SALT)}};
    struct Case {
        const char* what;
        R record;
        std::string password;
        PasswordCheck want;
    };
    // Unsupported means the record can't be evaluated, and is kept apart from Incorrect, so a user
    // isn't told that a good password is wrong. NoPassword is for records that hold no hash.
    // Missing salt and spin count are read as no salt and zero rounds. In "spare bits set" the
    // final w (110000) becomes x (110001); only the top two bits of that character carry data, so
    // the decoded bytes are the same. w:algIdExt is refused by its presence, even with the value
    // 0.
    std::vector<Case> cases = {
        {"current form", current, "heslo", PasswordCheck::Correct},
        {"other case", current, "Heslo", PasswordCheck::Incorrect},
        {"SHA-256", {{"w:algorithmName", "sha-256"}, {"w:hashValue", h256}, {"w:saltValue", std::string(SALT)},
                     {"w:spinCount", "1000"}}, "Žluťoučký kůň", PasswordCheck::Correct},
        {"no salt, no rounds", {{"w:algorithmName", "SHA1"}, {"w:hashValue", "Bi2wlscoUV4DPPjEihwfC5p5OEs="}}, "x",
         PasswordCheck::Correct},
        {"empty record", {}, "heslo", PasswordCheck::NoPassword},
        {"restriction only", {{"w:edit", "comments"}, {"w:enforcement", "1"}}, "", PasswordCheck::NoPassword},
        {"no algorithm", without(current, "w:algorithmName"), "heslo", PasswordCheck::Unsupported},
        {"unknown algorithm", with(with(current, "w:algorithmName", "MD5"), "w:hash", legacy1), "heslo",
         PasswordCheck::Unsupported},
        {"spin count over the maximum", with(current, "w:spinCount", "10000001"), "heslo", PasswordCheck::Unsupported},
        {"negative spin count", with(current, "w:spinCount", "-5"), "heslo", PasswordCheck::Unsupported},
        {"spin count not a number", with(current, "w:spinCount", "many"), "heslo", PasswordCheck::Unsupported},
        {"hash not base64", with(current, "w:hashValue", "***"), "heslo", PasswordCheck::Unsupported},
        {"spare bits set", with(current, "w:hashValue", h512.substr(0, h512.size() - 3) + "x=="), "heslo",
         PasswordCheck::Correct},
        {"hash of another length", with(current, "w:hashValue", h256), "heslo", PasswordCheck::Unsupported},
        {"transitional SHA-1", transitional, "Password1", PasswordCheck::Correct},
        {"transitional, wrong", transitional, "Password2", PasswordCheck::Incorrect},
        {"transitional SHA-512",
         with(with(with(transitional, "w:cryptAlgorithmSid", "14"), "w:hash", legacy512), "w:cryptSpinCount", "50"),
         "heslo", PasswordCheck::Correct},
        {"transitional Sid 3", with(transitional, "w:cryptAlgorithmSid", "3"), "Password1", PasswordCheck::Unsupported},
        {"transitional without Sid", without(transitional, "w:cryptAlgorithmSid"), "Password1",
         PasswordCheck::Unsupported},
        {"algIdExt", with(transitional, "w:algIdExt", "0"), "Password1", PasswordCheck::Unsupported},
        {"other class", with(transitional, "w:cryptAlgorithmClass", "cipher"), "Password1",
         PasswordCheck::Unsupported},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(crypt::check_protection_password(c.record, c.password), c.want) << c.what;
    }
}

// Hash and check are run against each other here, so the record must use the attribute names the
// check looks for. Agreement with other programs rests on the reference values in the test above,
// as an error shared by both sides would go unseen here.
TEST(Protection, WrittenRecordsCheck) {
    auto record = crypt::protection_hash("heslo", 1000);
    ASSERT_TRUE(record);
    // An ASSERT, because the lines below index the record and would read past the end of a shorter
    // one. They also fix the order: the algorithm comes first and the spin count last.
    ASSERT_EQ(record->size(), 4u);
    EXPECT_EQ((*record)[0], (std::pair<std::string, std::string>{"w:algorithmName", "SHA-512"}));
    EXPECT_EQ((*record)[3], (std::pair<std::string, std::string>{"w:spinCount", "1000"}));
    EXPECT_EQ(crypt::check_protection_password(*record, "heslo"), PasswordCheck::Correct);
    EXPECT_EQ(crypt::check_protection_password(*record, "HESLO"), PasswordCheck::Incorrect);
    // A count of zero is written out as "0" instead of being left out, and the check then runs no
    // rounds either.
    auto zero = crypt::protection_hash("x", 0);
    ASSERT_TRUE(zero);
    EXPECT_EQ((*zero)[3].second, "0");
    EXPECT_EQ(crypt::check_protection_password(*zero, "x"), PasswordCheck::Correct);
    // The same limits and the same words as for encrypting a package.
    EXPECT_EQ(crypt::protection_hash("", 10).error().text(), "encrypted document: the password is empty");
    EXPECT_EQ(crypt::protection_hash(std::string(256, 'p'), 10).error().text(),
              "encrypted document: passwords are at most 255 characters");
}

} // namespace
