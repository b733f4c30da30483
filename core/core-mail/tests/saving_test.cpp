// Saving attachments: the bytes from a real JMAP server and Dovecot, and a
// copy in the downloads folder that never writes over a file or through a link.
#include "core_mail/saving.hpp"

#include <sys/stat.h>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mail_peers.hpp"
#include "test_mail/jmap.hpp"
#include "test_peer/support.hpp"

namespace {

using namespace core_mail;
using test_mail::JmapServer;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a comparison with expected content still fails.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// The order of the members matters: the environment is set from the path of the directory, which
// must exist first. They are destroyed in reverse, so the guard goes before the directory does.
struct Home {
    test_peer::TempDir dir{"sevo-home"};
    test_peer::EnvGuard env{{"HOME", dir.path().string()}, {"XDG_CONFIG_HOME", std::nullopt}};
};

TEST(Saving, NamesAreMadeSafeAndNumberedWithoutReplacingAnything) {
    test_peer::TempDir dir("sevo-save");
    test_peer::TempDir outside("sevo-outside");
    const auto& d = dir.path();
    // The cases share one folder and depend on their order, since a number appears only when an
    // earlier case took the name. In "../secret:plan?.txt" the leading dots go and the slash,
    // colon and question mark each become an underscore. A name with nothing left after cleaning
    // falls back to "priloha", which is why the empty name then gets "(2)".
    struct Case {
        const char* proposed;
        const char* saved;
    } cases[] = {
        {"report.pdf", "report.pdf"}, {"report.pdf", "report (2).pdf"}, {"notes", "notes"},
        {"notes", "notes (2)"},       {"../secret:plan?.txt", "_secret_plan_.txt"},
        {"  ..  ", "priloha"},       {"", "priloha (2)"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The expected name is also written as the content, so each file tells which case made it
        // and an overwritten one would show.
        auto saved = mail::save_new(d, c.proposed, c.saved);
        ASSERT_TRUE(saved.ok()) << saved.error().text();
        EXPECT_EQ(*saved, d / c.saved) << c.proposed;
        EXPECT_EQ(read_file(*saved), c.saved);
    }
    // A link in the way, even one to nothing, is passed over like a file.
    std::filesystem::create_symlink(outside.path() / "target", d / "report (3).pdf");
    EXPECT_EQ(mail::save_new(d, "report.pdf", "x").value(), d / "report (4).pdf");
    EXPECT_FALSE(std::filesystem::exists(outside.path() / "target"));
    EXPECT_EQ(read_file(d / "report.pdf"), "report.pdf");

    // A folder that cannot be written is the file error.
    auto missing = mail::save_new(d / "none", "a.txt", "x");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, Error::Kind::File);
}

TEST(Saving, DownloadsFolderFromTheDesktopElseHome) {
    Home home;
    const auto& h = home.dir.path();
    EXPECT_EQ(mail::downloads_folder(), h / "Downloads");
    EXPECT_TRUE(std::filesystem::is_directory(h / "Downloads"));
    std::filesystem::create_directories(h / ".config");
    // The comment line is passed over and $HOME in the value is replaced by the home folder. The
    // folder named here does not exist yet and is made by the call.
    home.dir.file(".config/user-dirs.dirs", "# written by the desktop\nXDG_DOWNLOAD_DIR=\"$HOME/Stažené\"\n");
    EXPECT_EQ(mail::downloads_folder(), h / "Stažené");
    EXPECT_TRUE(std::filesystem::is_directory(h / "Stažené"));
    // The home folder itself means the entry is switched off.
    home.dir.file(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n");
    EXPECT_EQ(mail::downloads_folder(), h / "Downloads");
    // Once this variable is set, the file is looked for there and no longer under .config, where
    // the switched-off entry still stands. An absolute path in the entry is used as it is.
    home.env.set("XDG_CONFIG_HOME", (h / "cfg").string());
    std::filesystem::create_directories(h / "cfg");
    home.dir.file("cfg/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + (h / "abs").string() + "\"\n");
    EXPECT_EQ(mail::downloads_folder(), h / "abs");
    // Without a home: in the temporary folder.
    home.env.unset("XDG_CONFIG_HOME");
    // Both variables have to go: with the other one left, the file under cfg could still be found
    // and name its own folder.
    home.env.unset("HOME");
    test_peer::TempDir tmp("sevo-tmp");
    home.env.set("TMPDIR", tmp.path().string());
    EXPECT_EQ(mail::downloads_folder(), tmp.path() / "Downloads");
    EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "Downloads"));
}

TEST(Saving, AttachmentFromJmapSavedTwice) {
    Home home;
    JmapServer server(mail_peers::ca());
    auto client = jmap::Client::session(jmap::Auth::basic(JmapServer::kUser, JmapServer::kPassword), server.endpoint());
    ASSERT_TRUE(client.ok()) << client.error().text();
    mail::Backend backend(*mail::Jmap::make(std::move(*client)));
    std::string pdf = "%PDF-1.4\n";
    // As 7 and 256 share no factor, the content runs through all 256 byte values, zero bytes and
    // line ends among them. A transfer that treats it as text would change it.
    for (int i = 0; i < 20000; ++i) pdf += static_cast<char>(i * 7 % 256);
    auto blob = std::get<mail::Jmap>(backend).client.upload(JmapServer::kAccount, pdf, "application/pdf");
    ASSERT_TRUE(blob.ok()) << blob.error().text();

    mail::Attachment file{*blob, "application/pdf", "x.pdf", std::nullopt, pdf.size()};
    EXPECT_EQ(mail::save_attachment(backend, file).value(), home.dir.path() / "Downloads" / "x.pdf");
    EXPECT_EQ(mail::save_attachment(backend, file).value(), home.dir.path() / "Downloads" / "x (2).pdf");
    EXPECT_EQ(read_file(home.dir.path() / "Downloads" / "x.pdf"), pdf);
    EXPECT_EQ(read_file(home.dir.path() / "Downloads" / "x (2).pdf"), pdf);
    // Without a name it is fetched as "file" and saved under the fallback.
    file.name.reset();
    EXPECT_EQ(mail::save_attachment(backend, file).value(), home.dir.path() / "Downloads" / "priloha");

    // The fetch fails, and no empty or partial file may remain. "priloha" is already taken, so a
    // leftover would have been numbered 2.
    file.blob_id = "no-such-blob";
    auto failed = mail::save_attachment(backend, file);
    ASSERT_FALSE(failed.ok());
    EXPECT_FALSE(failed.error().text().empty());
    EXPECT_FALSE(std::filesystem::exists(home.dir.path() / "Downloads" / "priloha (2)"));
}

// A path the user chose: replaced whole, keeping the permissions of the file
// it replaces, whatever length of name the file system allows, and never
// made where its folder is missing.
TEST(Saving, AChosenPathIsReplacedWholeWithItsPermissions) {
    JmapServer server(mail_peers::ca());
    auto client = jmap::Client::session(jmap::Auth::basic(JmapServer::kUser, JmapServer::kPassword), server.endpoint());
    ASSERT_TRUE(client.ok()) << client.error().text();
    mail::Backend backend(*mail::Jmap::make(std::move(*client)));
    const std::string pdf(1024, 'p');
    auto blob = std::get<mail::Jmap>(backend).client.upload(JmapServer::kAccount, pdf, "application/pdf");
    ASSERT_TRUE(blob.ok()) << blob.error().text();
    const mail::Attachment file{*blob, "application/pdf", "x.pdf", std::nullopt, pdf.size()};
    test_peer::TempDir dir("sevo-chosen");
    // Only the permission bits are kept, without the file type. A file that cannot be examined
    // gives 07777, which cannot pass for the expected 0600.
    const auto mode_of = [](const std::filesystem::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
    };
    const std::filesystem::path kept = dir.path() / "soukromy.pdf";
    // The unnamed stream closes at the end of this statement, so the old content is on disk before
    // the permissions are narrowed.
    std::ofstream(kept) << "old";
    ::chmod(kept.c_str(), 0600);
    // The name fills the usual Linux limit for one name. A temporary file named by adding anything
    // to it could not be created, and the save would fail.
    const std::filesystem::path longest = dir.path() / (std::string(251, 'a') + ".pdf"); // 255 bytes
    for (const auto& path : {kept, longest}) {
        SCOPED_TRACE(path.filename().string().size());
        auto saved = files::save(backend, file, path);
        ASSERT_TRUE(saved.ok()) << saved.error().text();
        EXPECT_EQ(read_file(path), pdf);
    }
    EXPECT_EQ(mode_of(kept), 0600u) << "a private file stays private";
    std::size_t entries = 0;
    // Each entry that is not a folder adds one. Two are the chosen paths themselves, so a third
    // would be a temporary file left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += !e.is_directory();
    EXPECT_EQ(entries, 2u) << "no temporary file stays";

    auto missing = files::save(backend, file, dir.path() / "chybi" / "x.pdf");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, Error::Kind::File);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "chybi"));
}

TEST(Saving, AttachmentFromDovecot) {
    Home home;
    auto& server = mail_peers::dovecot();
    ASSERT_TRUE(server.running()) << server.why();
    // The folder is created just for this message, so the listing below must give exactly one id.
    // The PDF is sent in base64 behind a text part.
    mail_peers::py(server, "olga",
                   "msg = ('From: Petr <petr@example.org>\\r\\nTo: olga@example.org\\r\\nSubject: smlouva\\r\\n'\n"
                   "       'MIME-Version: 1.0\\r\\nContent-Type: multipart/mixed; boundary=\"b1\"\\r\\n\\r\\n'\n"
                   "       '--b1\\r\\nContent-Type: text/plain\\r\\n\\r\\nV priloze.\\r\\n'\n"
                   "       '--b1\\r\\nContent-Type: application/pdf; name=\"smlouva.pdf\"\\r\\n'\n"
                   "       'Content-Transfer-Encoding: base64\\r\\n'\n"
                   "       'Content-Disposition: attachment; filename=\"smlouva.pdf\"\\r\\n\\r\\nJVBERi0xLjQKAP8=\\r\\n--b1--\\r\\n')\n"
                   "imap.create('Ulozene')\n"
                   "imap.append('Ulozene', None, None, msg.encode())\n");
    mail::Backend backend = mail_peers::imap_backend(server, "olga");
    auto ids = mail_peers::folder_ids(backend, "Ulozene");
    ASSERT_EQ(ids.size(), 1u);
    // "#0" after the message id picks the PDF although it is the second part, so the text part is
    // not counted. The size is given as 0 while the file has 11 bytes, which shows that the saved
    // length does not come from it.
    mail::Attachment file{ids.front() + "#0", "application/pdf", "smlouva.pdf", std::nullopt, 0};
    auto saved = mail::save_attachment(backend, file);
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    // The length is given because the text holds a zero byte: without it the string would end
    // after the 9 bytes of the header line and lose the last two.
    EXPECT_EQ(read_file(*saved), std::string("%PDF-1.4\n\0\xff", 11));
}

} // namespace
