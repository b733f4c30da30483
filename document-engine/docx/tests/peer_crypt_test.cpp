// Encrypted packages against an independent implementation: Python's Office
// decryptor reads our password saves, and fixtures that a committed script
// encrypts with Python's crypto library (Agile and Standard) open here.
#include <gtest/gtest.h>

#include <cstdlib>

#include "scribola_doc/para.hpp"
#include "scribola_docx/crypt.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"
#include "test_peer/support.hpp"

namespace {

// Imports the module in a child process and goes by the exit status, so a missing interpreter
// counts as a missing module. The name lands inside quotes in a shell command and must be a plain
// module name.
bool have_python(const char* module) {
    return std::system(("/usr/bin/python3 -c 'import " + std::string(module) + "' 2>/dev/null").c_str()) == 0;
}

// Decrypts the file with the password; prints the plaintext's SHA-1, or the
// exception's class name.
constexpr std::string_view DECRYPT = R"(import sys, io, hashlib, msoffcrypto
f = msoffcrypto.OfficeFile(open(sys.argv[1], "rb"))
try:
    f.load_key(password=sys.argv[2])
    out = io.BytesIO()
    f.decrypt(out)
    print(hashlib.sha1(out.getvalue()).hexdigest())
except Exception as e:
    print(type(e).__name__)
)";

// The result keeps the line feed that print adds. The decrypting script prints its hash the same
// way, so the two outputs compare without trimming.
std::string sha1_of(const test_peer::TempDir& dir, std::string_view bytes) {
    auto p = dir.file("plain.bin", bytes);
    return test_peer::python("import sys, hashlib; print(hashlib.sha1(open(sys.argv[1], 'rb').read()).hexdigest())",
                             {p.string()})
        .out;
}

// Blocks that are not paragraphs are passed over, so a comparison covers the text of the body's
// own paragraphs.
std::vector<std::string> paragraph_texts(const scribola_doc::Document& d) {
    std::vector<std::string> out;
    for (const auto& b : d.body)
        if (const auto* p = b->para())
            out.push_back(p->plain_text());
    return out;
}

TEST(PeerMsoffcrypto, DecryptsOurSavesOnlyWithTheirPassword) {
    if (!have_python("msoffcrypto"))
        GTEST_SKIP() << "python3-msoffcrypto-tool decrypts the save";
    test_peer::TempDir dir("crypt-peer");
    scribola_doc::Document doc;
    // Emptied first, so the document holds the one paragraph added next, whatever a new document
    // starts with.
    doc.body.clear();
    doc.body.push_back(scribola_doc::para_block(scribola_doc::para::Paragraph::with_text("Tajná zpráva", {})));
    // Written without a password, this is the plaintext expected from the decryptor. The
    // comparison by hash needs two writes of one document to give the same bytes.
    auto package = scribola_docx::write::write_as(doc, scribola_docx::Flavor::Document);
    ASSERT_TRUE(package);
    // The save road: the package written and encrypted with the engine's spin count.
    auto file = scribola_docx::write_with_password(doc, scribola_docx::Flavor::Document, "Heslo ěšč 🔑");
    ASSERT_TRUE(file) << file.error().text();
    auto path = dir.file("saved.docx", *file);
    // The password mixes ASCII, accented letters and a character outside the basic plane. Office
    // encryption hashes the password as UTF-16, where that last one takes two code units, so a
    // faulty conversion would show here.
    auto right = test_peer::python(DECRYPT, {path.string(), "Heslo ěšč 🔑"});
    ASSERT_TRUE(right.ok) << right.out;
    EXPECT_EQ(right.out, sha1_of(dir, *package));
    // Differs from the right password in the case of its first letter alone. The script catches
    // the exception and prints its class name, which is what the next line compares.
    auto wrong = test_peer::python(DECRYPT, {path.string(), "heslo ěšč 🔑"});
    EXPECT_EQ(wrong.out, "InvalidKeyError\n");
    // And it reads back here with the same password.
    auto back = scribola_docx::read_with_password(*file, "Heslo ěšč 🔑");
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(paragraph_texts(*back), std::vector<std::string>{"Tajná zpráva"});
}

TEST(PeerEncryptedFixtures, AgileAndStandardOpenWithTheirPassword) {
    // Three modules take part, so the test is skipped if one of them is absent.
    if (!have_python("msoffcrypto") || !have_python("docx") || !have_python("cryptography"))
        GTEST_SKIP() << "python3-docx writes, python3-cryptography encrypts and msoffcrypto checks the fixtures";
    const char* script = std::getenv("ENCRYPT_FIXTURE_SCRIPT");
    // An unset variable fails the test instead of skipping it: the script is part of the setup,
    // unlike the Python modules.
    ASSERT_NE(script, nullptr);
    test_peer::TempDir dir("crypt-fixtures");
    auto plain = dir.path() / "plain.docx";
    auto made = test_peer::python(R"(import sys, docx
d = docx.Document()
d.add_paragraph("Zašifrovaný dokument")
d.add_paragraph("second paragraph")
d.save(sys.argv[1])
)", {plain.string()});
    ASSERT_TRUE(made.ok) << made.out;
    const std::string package = test_peer::read_file(plain);
    for (const char* mode : {"agile", "standard"}) {
        auto out = dir.path() / (std::string(mode) + ".docx");
        // The script's text is read and run with four arguments in a fixed order: mode, source,
        // password, target.
        auto enc = test_peer::python(test_peer::read_file(script), {mode, plain.string(), "tajné heslo", out.string()});
        ASSERT_TRUE(enc.ok) << mode << ": " << enc.out;
        // The independent decryptor vouches for the fixture.
        EXPECT_EQ(test_peer::python(DECRYPT, {out.string(), "tajné heslo"}).out, sha1_of(dir, package)) << mode;
        const std::string bytes = test_peer::read_file(out);
        ASSERT_TRUE(scribola_docx::crypt::is_encrypted(bytes)) << mode;
        auto doc = scribola_docx::read_with_password(bytes, "tajné heslo");
        ASSERT_TRUE(doc) << mode << ": " << doc.error().text();
        EXPECT_EQ(paragraph_texts(*doc), (std::vector<std::string>{"Zašifrovaný dokument", "second paragraph"})) << mode;
        // Decrypting alone must give back the very bytes python-docx wrote, which the paragraph
        // comparison above would not prove.
        auto plain_bytes = scribola_docx::crypt::decrypt(bytes, "tajné heslo");
        ASSERT_TRUE(plain_bytes);
        EXPECT_TRUE(plain_bytes->view() == package) << mode;
        // One accent is missing, so the password must not be folded to plain letters before it is
        // hashed.
        auto wrong = scribola_docx::read_with_password(bytes, "tajne heslo");
        ASSERT_FALSE(wrong);
        EXPECT_EQ(wrong.error().text(), "the password is incorrect") << mode;
        // Opening without a password gives a text of its own, which lets a caller tell a protected
        // file from a wrong password.
        auto none = scribola_docx::read::read(bytes);
        ASSERT_FALSE(none);
        EXPECT_EQ(none.error().text(), "this document is protected with a password") << mode;
    }
}

} // namespace
