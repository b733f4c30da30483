// Word 97-2003 files on the file road: LibreOffice writes a .doc from a
// committed flat ODF document; it is opened, takes a typed sentence and is
// saved as .docx, and LibreOffice's text of that save must be its own text of
// the source with the sentence in front. Encrypted copies (from the binary
// reader's fixture script, vouched for by msoffcrypto-tool) open only with
// their password. LibreOffice runs as a black box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core_cfb/cfb.hpp"
#include "file_support.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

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
