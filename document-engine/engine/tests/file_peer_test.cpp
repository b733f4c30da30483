// The whole file road against programs that speak the format: LibreOffice
// makes a .docx from a committed flat ODF document and python-docx writes
// another; each is opened, edited and saved over itself and under a new
// name, and the peers and our own open read the edit back. Both peers run as
// black boxes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "scribola_engine/session.hpp"
#include "file_support.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_doc::StoryRef;
using scribola_engine::session::Session;
using file_support::has;
using file_support::path_args;
using file_support::quoted;
using file_support::soffice_convert;
using file_support::shell;
using test_peer::TempDir;

// Plain ASCII without quotes or backslashes, so it can be pasted into a JSON string unescaped. The
// trailing space separates it from the text it is put before.
constexpr std::string_view EDIT = "Typed by the test. ";

// Opens the file, types the edit at the start, saves it over itself and as `copy`.
void edit_and_save(const fs::path& file, const fs::path& copy) {
    // The starting document is a placeholder that file.open replaces.
    Session s(Document::from_text(""));
    auto opened = s.run("file.open", path_args(file));
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    ASSERT_TRUE(s.run("text.insert", support::J(R"({"text": ")" + std::string(EDIT) + "\"}")).ok());
    // No path is given, so the save goes to the file the session opened. It is done before
    // file.saveAs names another one.
    auto saved = s.run("file.save", support::NONE);
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    auto copied = s.run("file.saveAs", path_args(copy));
    ASSERT_TRUE(copied.ok()) << copied.error().text();
}

// Reads the file through a fresh session, so the text can only come from disk. The function
// returns a value and can't use a fatal assertion; after a failed open the caller gets the text of
// the blank document.
std::string our_text(const fs::path& file) {
    Session s(Document::from_text(""));
    auto opened = s.run("file.open", path_args(file));
    EXPECT_TRUE(opened.ok()) << file << ": " << (opened.ok() ? "" : opened.error().text());
    return s.document.plain_text(StoryRef::body());
}

} // namespace

TEST(PeerFileRoad, OfficeAndPythonDocumentsTakeAnEditAndKeepIt) {
    // Both tools are needed, since each makes one of the two source documents; with either absent
    // the whole test is skipped.
    if (!has("soffice") || std::system("/usr/bin/python3 -c 'import docx' 2>/dev/null") != 0)
        GTEST_SKIP() << "LibreOffice and python3-docx make the fixtures";
    support::use_test_fonts("files-peer-fonts");
    TempDir dir("files-peer");
    const fs::path fodt = dir.path() / "report.fodt";
    // Works on a copy, so the committed document isn't touched. The macro has to be a string
    // literal, because it is joined to "/report.fodt" at compile time.
    fs::copy_file(SCRIBOLA_ENGINE_TEST_DATA "/report.fodt", fodt);
    ASSERT_TRUE(soffice_convert(dir.path(), {fodt}, "docx", dir.path()));
    const fs::path office = dir.path() / "report.docx";
    // The converter names its output after the source, so report.fodt must have become
    // report.docx.
    ASSERT_TRUE(fs::exists(office));
    const fs::path python = dir.path() / "python.docx";
    // The script gets the target path as an argument, which spares quoting it inside the Python
    // code.
    auto made = test_peer::python("import sys, docx\n"
                                  "d = docx.Document()\n"
                                  "d.add_heading('Minutes', 1)\n"
                                  "d.add_paragraph('Everyone came on time.')\n"
                                  "d.save(sys.argv[1])\n",
                                  {python.string()});
    ASSERT_TRUE(made.ok) << made.out;

    const fs::path office_copy = dir.path() / "report-copy.docx", python_copy = dir.path() / "python-copy.docx";
    edit_and_save(office, office_copy);
    edit_and_save(python, python_copy);
    // The four stems differ (report, report-copy, python, python-copy), so the text files made
    // from them further down don't overwrite one another.
    const std::vector<fs::path> saved = {office, office_copy, python, python_copy};

    // Our own open reads the edit.
    for (const auto& f : saved)
        EXPECT_EQ(our_text(f).rfind(EDIT, 0), 0u) << f;
    // The edit was found above; this checks that the text each document had before it is still
    // there.
    EXPECT_NE(our_text(office).find("Sales grew in every region."), std::string::npos);
    EXPECT_NE(our_text(python).find("Everyone came on time."), std::string::npos);

    // python-docx reads the paragraphs.
    for (const auto& f : saved) {
        // Joins the paragraphs with newlines, so the edit can be looked for wherever the library
        // reports it.
        auto read = test_peer::python("import sys, docx\n"
                                      "print('\\n'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))\n",
                                      {f.string()});
        ASSERT_TRUE(read.ok) << f << ": " << read.out;
        EXPECT_NE(read.out.find(std::string(EDIT)), std::string::npos) << f << ": " << read.out;
    }
    // LibreOffice reads them as text, all in one run.
    const fs::path text_dir = dir.path() / "text";
    // One start of LibreOffice converts all four files, which costs far less than a start for
    // each.
    ASSERT_TRUE(soffice_convert(dir.path(), saved, "txt:Text", text_dir));
    for (const auto& f : saved) {
        // The output keeps the stem and changes the extension: report-copy.docx is read back as
        // report-copy.txt.
        const std::string text = test_peer::read_file(text_dir / f.filename().replace_extension(".txt"));
        EXPECT_NE(text.find(std::string(EDIT)), std::string::npos) << f << ": " << text;
    }

    // The other kinds of save pass their checkers.
    Session s(Document::from_text(""));
    // Opens the file that already holds the edit, so the exports below must carry it too.
    ASSERT_TRUE(s.run("file.open", path_args(office)).ok());
    for (const char* name : {"same.json", "same.pdf", "same.png"})
        ASSERT_TRUE(s.run("file.saveAs", path_args(dir.path() / name)).ok()) << name;
    // JSON is a format our own open reads, so it is checked by reading it back; the PDF and the
    // PNG go to outside tools.
    EXPECT_EQ(our_text(dir.path() / "same.json").rfind(EDIT, 0), 0u);
    // The dash sends the extracted text to standard output. The phrase leaves out the trailing
    // space of EDIT, which text extraction need not keep.
    EXPECT_NE(shell("pdftotext " + quoted(dir.path() / "same.pdf") + " - 2>&1").find("Typed by the test."),
              std::string::npos);
    // Looks for the start of the line qpdf prints when it finds no errors; error output is merged
    // in, so a missing tool fails the check as well.
    EXPECT_NE(shell("qpdf --check " + quoted(dir.path() / "same.pdf") + " 2>&1").find("No syntax or stream"),
              std::string::npos);
    EXPECT_NE(shell("pngcheck " + quoted(dir.path() / "same.png") + " 2>&1").find("OK"), std::string::npos);
}

namespace {

// One import statement takes the whole comma-separated list, so a single absent module makes the
// answer false.
bool has_python(const char* modules) { return test_peer::python(std::string("import ") + modules, {}).ok; }

// The package inside an encrypted file as text: its paragraphs, one a line,
// or the decryptor's exception name.
constexpr std::string_view DECRYPTED_TEXT = R"(import sys, io, docx, msoffcrypto
def paragraphs(path, password):
    office, plain = msoffcrypto.OfficeFile(open(path, "rb")), io.BytesIO()
    office.load_key(password=password)
    office.decrypt(plain)
    return [p.text for p in docx.Document(plain).paragraphs]
try:
    print("\n".join(paragraphs(*sys.argv[1:3])))
except Exception as e:
    print(type(e).__name__)
)";

// Arguments for file.open with a password. Both strings are copied into the value, so it doesn't
// depend on the caller's view.
jsonkit::Value open_args(const fs::path& file, std::string_view password) {
    return jsonkit::Value(jsonkit::Object{{"path", file.string()}, {"password", std::string(password)}});
}

} // namespace

TEST(PeerFileRoad, PasswordSavesOpenElsewhereOnlyWithTheirPassword) {
    if (!has_python("msoffcrypto, docx"))
        GTEST_SKIP() << "python3-msoffcrypto-tool decrypts the saves, python3-docx reads them";
    TempDir dir("files-peer-password");
    const fs::path by_encrypt = dir.path() / "by-encrypt.docx", by_save_as = dir.path() / "by-save-as.docx";
    Session s(Document::from_text("Tajná zpráva"));
    // First way to set a password: file.encrypt gives it to the session, and the save that follows
    // names only a path.
    ASSERT_TRUE(s.run("file.encrypt", support::J(R"({"password": "Heslo ěšč 🔑"})")).ok());
    ASSERT_TRUE(s.run("file.saveAs", path_args(by_encrypt)).ok());
    Session t(Document::from_text("Tajná zpráva"));
    // Second way: the password travels with the save request itself. Both ways must give a file
    // that other programs can decrypt.
    ASSERT_TRUE(t.run("file.saveAs", jsonkit::Value(jsonkit::Object{{"path", by_save_as.string()},
                                                                   {"password", std::string("Heslo ěšč 🔑")}}))
                    .ok());
    for (const auto& f : {by_encrypt, by_save_as}) {
        // The script prints the paragraph and print adds the newline, hence the "\n" at the end of
        // the expected text.
        EXPECT_EQ(test_peer::python(DECRYPTED_TEXT, {f.string(), "Heslo ěšč 🔑"}).out, "Tajná zpráva\n") << f;
        // Only the case of the first letter differs, so the password must be compared exactly. The
        // script catches the exception and prints its name, which makes the refusal plain output
        // to compare.
        EXPECT_EQ(test_peer::python(DECRYPTED_TEXT, {f.string(), "heslo ěšč 🔑"}).out, "InvalidKeyError\n") << f;
    }
}

TEST(PeerFileRoad, EncryptedFixturesOpenWithTheirPassword) {
    if (!has_python("msoffcrypto, docx, cryptography"))
        GTEST_SKIP() << "python3-docx writes, python3-cryptography encrypts and msoffcrypto checks the fixtures";
    const char* script = std::getenv("ENCRYPT_FIXTURE_SCRIPT");
    // The modules are present by now, so an unset variable is a failure of the test setup and not
    // a reason to skip.
    ASSERT_NE(script, nullptr);
    TempDir dir("files-peer-fixtures");
    const fs::path plain = dir.path() / "plain.docx";
    auto made = test_peer::python("import sys, docx\n"
                                  "d = docx.Document()\n"
                                  "d.add_paragraph('Zašifrovaný dokument')\n"
                                  "d.save(sys.argv[1])\n",
                                  {plain.string()});
    ASSERT_TRUE(made.ok) << made.out;
    for (const char* mode : {"agile", "standard"}) {
        const fs::path file = dir.path() / (std::string(mode) + ".docx");
        // The script's text is run as the program, with the mode, the plain file, the password and
        // the output path as its arguments.
        auto enc = test_peer::python(test_peer::read_file(script), {mode, plain.string(), "tajné heslo", file.string()});
        ASSERT_TRUE(enc.ok) << mode << ": " << enc.out;
        // Another decryptor reads the fixture first, so a badly made file is noticed here and not
        // mistaken for a failure of our own open.
        EXPECT_EQ(test_peer::python(DECRYPTED_TEXT, {file.string(), "tajné heslo"}).out, "Zašifrovaný dokument\n")
            << mode;
        // One session takes all three attempts, so the two refused opens must leave it able to
        // open the file afterwards.
        Session s(Document::from_text(""));
        auto none = s.run("file.open", path_args(file));
        ASSERT_FALSE(none.ok()) << mode;
        EXPECT_EQ(none.error().text(), "this document is protected with a password") << mode;
        // Differs from the right password by one accent (e for é), so accents must not be folded
        // away.
        auto wrong = s.run("file.open", open_args(file, "tajne heslo"));
        ASSERT_FALSE(wrong.ok()) << mode;
        EXPECT_EQ(wrong.error().text(), "the password is incorrect") << mode;
        auto right = s.run("file.open", open_args(file, "tajné heslo"));
        ASSERT_TRUE(right.ok()) << mode << ": " << right.error().text();
        EXPECT_EQ(*right.value().get("encrypted")->as_bool(), true) << mode;
        EXPECT_EQ(s.document.plain_text(StoryRef::body()), "Zašifrovaný dokument") << mode;
    }
}

TEST(PeerFileRoad, FlatXmlSavesAreWellFormed) {
    if (!has("xmllint"))
        GTEST_SKIP() << "xmllint checks the flat package";
    TempDir dir("files-peer-flat");
    const fs::path file = dir.path() / "flat.xml";
    // The angle brackets and the ampersand have to be escaped in XML; written raw, they would
    // break the file.
    Session s(Document::from_text("Zápis <z> porady & další"));
    ASSERT_TRUE(s.run("text.insert", support::J(R"({"text": ")" + std::string(EDIT) + "\"}")).ok());
    ASSERT_TRUE(s.run("file.saveAs", path_args(file)).ok());
    // With --noout xmllint prints nothing for a well-formed file, so the echoed exit code is the
    // whole output. Any warning would make the comparison fail.
    EXPECT_EQ(shell("xmllint --noout " + quoted(file) + " 2>&1; echo rc=$?"), "rc=0\n");
    // The escaped characters must come back as they were, not as entities.
    EXPECT_EQ(our_text(file), std::string(EDIT) + "Zápis <z> porady & další");
}
