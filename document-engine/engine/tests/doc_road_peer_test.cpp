// Word 97-2003 files on the file road: LibreOffice writes a .doc from a
// committed flat ODF document; it is opened, takes a typed sentence and is
// saved as .docx, and LibreOffice's text of that save must be its own text of
// the source with the sentence in front. Our PDF of each opened .doc shows
// LibreOffice's words and pictures page by page, and python-docx reads the
// formatting of LibreOffice's own .docx of the file in ours. Encrypted copies
// (from the binary reader's fixture script, vouched for by msoffcrypto-tool)
// open only with their password. LibreOffice, python-docx and poppler run as
// black boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core_cfb/cfb.hpp"
#include "pages_peer.hpp"
#include "support.hpp"

namespace doc_road {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_engine::session::Session;

const fs::path SOURCES = fs::path(SCRIBOLA_ENGINE_TEST_DATA) / ".." / ".." / ".." / "docbin" / "tests" / "data";

bool office() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

bool convert(const fs::path& dir, const fs::path& file, const std::string& format) {
    const std::string cmd = "cd '" + dir.string() + "' && timeout 180 soffice -env:UserInstallation=file://" +
                            (dir / "profile").string() + " --headless --convert-to " + format + " --outdir '" +
                            dir.string() + "' '" + file.string() + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// The text with list labels (and the indent of a list level whose label is
// empty) and the fixture's two note citations taken out: this compares the
// paragraphs' texts whether the lists and notes come out as lists and notes
// or as plain paragraphs.
std::string without_labels_and_notes(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);
        if (line.rfind("    ", 0) == 0 && line.find(' ', 4) != std::string::npos)
            line.erase(0, line.find(' ', 4) + 1);
        const std::size_t bom = line.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
        line.erase(bom, line.find_first_not_of(' ', bom) - bom);
        for (const auto& [cited, plain] : {std::pair<std::string, std::string>{"ódy1.", "ódy."}, {"herei.", "here."}})
            if (auto p = line.find(cited); p != std::string::npos)
                line.replace(p, cited.size(), plain);
        out += line;
        at = end;
    }
    return out;
}

jsonkit::Value with_password(const fs::path& file, std::string_view password) {
    return jsonkit::Value(jsonkit::Object{{"path", file.string()}, {"password", std::string(password)}});
}

// The fixtures as LibreOffice writes them, seeing only the test's fonts: each
// .doc, and its PDF and .docx of the .doc, made once for the tests of a run.
const char* const FIXTURES[] = {"rich", "shapes", "report"};

struct Made {
    test_peer::TempDir dir{"doc-road-made"};
    bool ok = false;

    fs::path file(const std::string& name) const { return dir.path() / name; }

    Made() {
        support::use_test_fonts("doc-road-fonts");
        pages_peer::font_config(dir.path());
        std::vector<fs::path> sources, docs;
        for (const char* f : FIXTURES) {
            fs::copy_file(SOURCES / (std::string(f) + ".fodt"), file(std::string(f) + ".fodt"));
            sources.push_back(file(std::string(f) + ".fodt"));
            docs.push_back(file(std::string(f) + ".doc"));
        }
        ok = pages_peer::soffice(dir.path(), sources, "'doc:MS Word 97'") &&
             pages_peer::soffice(dir.path(), docs, "pdf") && pages_peer::soffice(dir.path(), docs, "docx");
    }
};

const Made& made() {
    static Made m;
    return m;
}

// The pages (from 1) of a PDF's pictures, in order.
std::vector<int> picture_pages(const fs::path& pdf) {
    std::istringstream in(file_support::shell("pdfimages -list " + pages_peer::in_quotes(pdf) + " 2>/dev/null"));
    std::vector<int> out;
    std::string line;
    for (int n = 0; std::getline(in, line); ++n)
        if (n >= 2 && !line.empty())
            out.push_back(std::atoi(line.c_str()));
    return out;
}

std::string docx_view(const fs::path& file, const std::string& typed = "") {
    const fs::path script = fs::path(SCRIBOLA_ENGINE_TEST_DATA) / "docx_views.py";
    return file_support::shell("/usr/bin/python3 " + pages_peer::in_quotes(script) + " doc-road " +
                               pages_peer::in_quotes(file) + (typed.empty() ? "" : " '" + typed + "'") + " 2>&1");
}

} // namespace doc_road

TEST(PeerDocRoad, OpenedEditedAndSavedAsDocx) {
    using namespace doc_road;
    if (!office())
        GTEST_SKIP() << "LibreOffice makes the fixture";
    test_peer::TempDir dir("doc-road");
    fs::copy_file(SOURCES / "rich.fodt", dir.path() / "rich.fodt");
    ASSERT_TRUE(convert(dir.path(), dir.path() / "rich.fodt", "'doc:MS Word 97'"));
    ASSERT_TRUE(convert(dir.path(), dir.path() / "rich.fodt", "'txt:Text (encoded):UTF8'"));
    const std::string expected = test_peer::read_file(dir.path() / "rich.txt");
    fs::rename(dir.path() / "rich.txt", dir.path() / "source.txt");

    Session s(Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(dir.path() / "rich.doc"));
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    EXPECT_EQ(*opened.value().get("encrypted")->as_bool(), false);
    ASSERT_TRUE(s.run("text.insert", support::J(R"({"text": "Typed first. "})")).ok());
    const fs::path saved = dir.path() / "saved.docx";
    auto r = s.run("file.saveAs", file_support::path_args(saved));
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(convert(dir.path(), saved, "'txt:Text (encoded):UTF8'"));
    std::string want = expected;
    const std::size_t bom = want.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    want.insert(bom, "Typed first. ");
    EXPECT_EQ(without_labels_and_notes(test_peer::read_file(dir.path() / "saved.txt")), without_labels_and_notes(want));
}

TEST(PeerDocRoad, EncryptedDocOpensOnlyWithItsPassword) {
    using namespace doc_road;
    if (!office() || !test_peer::python("import msoffcrypto, olefile, cryptography", {}).ok)
        GTEST_SKIP() << "LibreOffice makes the fixture, msoffcrypto-tool vouches for its encryption";
    test_peer::TempDir dir("doc-road-password");
    fs::copy_file(SOURCES / "rich.fodt", dir.path() / "rich.fodt");
    ASSERT_TRUE(convert(dir.path(), dir.path() / "rich.fodt", "'doc:MS Word 97'"));
    const fs::path file = dir.path() / "locked.doc";
    const std::string cmd = "/usr/bin/python3 '" + (SOURCES / "encrypt_doc.py").string() + "' cryptoapi '" +
                            (dir.path() / "rich.doc").string() + "' 'tajné heslo' '" + file.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    Session s(Document::from_text(""));
    auto none = s.run("file.open", file_support::path_args(file));
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().text(), "this document is protected with a password");
    auto wrong = s.run("file.open", with_password(file, "tajne heslo"));
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().text(), "the password is incorrect");
    auto right = s.run("file.open", with_password(file, "tajné heslo"));
    ASSERT_TRUE(right.ok()) << right.error().text();
    EXPECT_EQ(*right.value().get("encrypted")->as_bool(), true);
    EXPECT_NE(s.document.plain_text(scribola_doc::StoryRef::body()).find("Results of the quarter"), std::string::npos);
}

TEST(DocRoad, OldAndDamagedDocFilesGiveOnePlainMessage) {
    using namespace doc_road;
    // A Word 6/95 file and a package named .doc; the reader's texts reach the user.
    test_peer::TempDir dir("doc-road-old");
    std::string wd(1536, '\0');
    wd[0] = '\xDC';
    wd[1] = '\xA5';
    core_cfb::Writer w;
    ASSERT_TRUE(w.add_stream("WordDocument", wd).ok());
    const fs::path old = dir.file("old.doc", w.finish().value());
    Session s(Document::from_text(""));
    auto r = s.run("file.open", file_support::path_args(old));
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().text().find("not a Word 97-2003 document: Word 6.0/95 format, only Word 97-2003 is supported"),
              std::string::npos)
        << r.error().text();
    const fs::path cut = dir.file("cut.doc", w.finish().value().substr(0, 700));
    auto c = s.run("file.open", file_support::path_args(cut));
    ASSERT_FALSE(c.ok());
    EXPECT_NE(c.error().text().find("not a Word document (compound file): "), std::string::npos) << c.error().text();
}

TEST(PeerDocRoad, PagesAlikeLibreOffices) {
    using namespace doc_road;
    if (!office() || !pages_peer::on_path("pdftotext") || !pages_peer::on_path("pdfimages"))
        GTEST_SKIP() << "LibreOffice makes the fixtures and their PDFs, poppler reads the PDFs";
    const Made& m = made();
    ASSERT_TRUE(m.ok);
    for (const char* f : FIXTURES) {
        SCOPED_TRACE(f);
        const std::string name(f);
        Session s(Document::from_text(""));
        auto opened = s.run("file.open", file_support::path_args(m.file(name + ".doc")));
        ASSERT_TRUE(opened.ok()) << opened.error().text();
        const fs::path ours = m.file(name + "-ours.pdf"), theirs = m.file(name + ".pdf");
        auto saved = s.run("file.saveAs", file_support::path_args(ours));
        ASSERT_TRUE(saved.ok()) << saved.error().text();
        // As many pages, give or take one, the same words on every page; no
        // object shows as text.
        EXPECT_NEAR(pages_peer::page_count(ours), pages_peer::page_count(theirs), 1);
        EXPECT_EQ(pages_peer::alike(ours, theirs), "");
        for (int p = 1; p <= pages_peer::page_count(ours); ++p)
            EXPECT_EQ(pages_peer::page_text(ours, p).find("\xEF\xBF\xBC"), std::string::npos) << "page " << p;
        const auto pictures = picture_pages(theirs);
        EXPECT_FALSE(pictures.empty());
        EXPECT_EQ(picture_pages(ours), pictures);
    }
}

TEST(PeerDocRoad, FormattingAsLibreOfficeReadsIt) {
    using namespace doc_road;
    if (!office() || !test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "LibreOffice makes the fixtures and its .docx of them, python-docx reads both";
    const Made& m = made();
    ASSERT_TRUE(m.ok);
    // Paragraph texts, styles, list labels, bold, italic and sizes, cells and
    // their merges, sections with their orientation, headers, footers, notes
    // and the picture count, as python-docx reads LibreOffice's .docx of the
    // .doc and our save of it after a typed sentence.
    const std::string typed = "Typed first. ";
    for (const char* f : FIXTURES) {
        SCOPED_TRACE(f);
        const std::string name(f);
        Session s(Document::from_text(""));
        auto opened = s.run("file.open", file_support::path_args(m.file(name + ".doc")));
        ASSERT_TRUE(opened.ok()) << opened.error().text();
        ASSERT_TRUE(s.run("text.insert", jsonkit::Value(jsonkit::Object{{"text", typed}})).ok());
        const fs::path ours = m.file(name + "-ours.docx");
        auto saved = s.run("file.saveAs", file_support::path_args(ours));
        ASSERT_TRUE(saved.ok()) << saved.error().text();
        const fs::path a = m.file(name + ".theirs.json"), b = m.file(name + ".ours.json");
        test_peer::write_file(a, docx_view(m.file(name + ".docx")));
        test_peer::write_file(b, docx_view(ours, typed));
        EXPECT_EQ(file_support::shell("diff -u " + pages_peer::in_quotes(a) + " " + pages_peer::in_quotes(b) +
                                      " | head -150"),
                  "");
    }
}
