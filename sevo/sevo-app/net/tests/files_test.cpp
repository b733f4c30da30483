// Drive uploads and downloads, the downloads folder and the names files are
// saved under, and picture fetches, against the loopback server.
#include <sys/stat.h>
#include "test_peer/rows.hpp"
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "sevo_app/net/pages.hpp"
#include "sevo_app/net/pictures.hpp"
#include "sevo_app/net/worker.hpp"
#include "support.hpp"
#include "test_peer/server.hpp"

namespace files_test {

namespace net = sevo_app::net;
using net::Outcome;
using net::Reply;
using net::Request;
using test_peer::Response;

// A listing with one item, written as an array in place of an object; the upload tests find it
// again by its name, a.txt.
constexpr const char* kListing =
    R"({"folder":"f 1","top":"root","path":[],"items":[["d1",false,"a.txt"]],"alarm":null})";

// GoogleTest builds a new fixture for each test, so the handlers and the recorded requests of one
// test never reach the next. The token given to the api is what the tests expect back as "Bearer
// tok".
class Files : public ::testing::Test {
protected:
    // Reading the warnings also takes them away, which the loop in PicturesElsewhereAreNotFetched
    // depends on. Doing it first leaves a test with only the warnings it caused itself.
    void SetUp() override { support::warnings(); }
    test_peer::Server server;
    net::Api api{std::string("tok")};
    // Runs one request to its end and hands back the outcome, with no worker thread for the test
    // to wait on. The user's name has a space and an accented letter on purpose: it must arrive as
    // jan%20nov%C3%A1k both in the x-sevo-who header and in the who parameter.
    Outcome run(Request r) {
        return net::run_request(api, server.base_url(), "jan novák", std::move(r));
    }
};

std::string read(const std::filesystem::path& p) {
    return test_peer::read_file(p);
}

// One request to the worker becomes several to the server: a POST for each file, in the order
// given, then one GET whose listing is the reply.
TEST_F(Files, DriveUploadsSendEachFileWithItsHeadersThenTheListing) {
    support::TempHome home;
    auto first = home.path() / "plán porady.txt";
    auto second = home.path() / "b.bin";
    test_peer::write_file(first, "první");
    // The length is given because the text starts with a zero byte; without it the string would
    // end up empty. Read back below, the two bytes show that a body is sent as raw bytes.
    test_peer::write_file(second, std::string("\0\xff", 2));
    server.on("POST", "/api/spaces/team-4/drive/upload",
              [](const test_peer::Request&) { return Response::json(200, "{}"); });
    server.on("GET", "/api/spaces/team-4/drive",
              [](const test_peer::Request&) { return Response::json(200, kListing); });

    auto out = run(Request::UploadToDrive{net::DrivePlace::team(4), "f 1", {first, second}});
    ASSERT_EQ(out.kind, Outcome::Kind::Reply) << out.failure;
    const auto* drive = out.reply->as<Reply::Drive>();
    // Both the pointer and the drive behind it are checked with ASSERT, since the next lines go
    // through them.
    ASSERT_TRUE(drive && drive->drive);
    EXPECT_EQ(drive->place, net::DrivePlace::team(4));
    EXPECT_EQ(drive->drive->items.at(0).name, "a.txt");
    auto sent = server.requests();
    // Two uploads and one listing. The ASSERT also guards the indexes 0 to 2 used below.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].method, "POST");
    // Header values are percent-encoded as the query is: the space becomes %20 and á, two bytes in
    // UTF-8, becomes %C3%A1. The file's name and the parent folder follow the same rule, while the
    // body stays as it is on disk.
    EXPECT_EQ(sent[0].header("x-sevo-who"), "jan%20nov%C3%A1k");
    EXPECT_EQ(sent[0].header("x-sevo-name"), "pl%C3%A1n%20porady.txt");
    EXPECT_EQ(sent[0].header("x-sevo-parent"), "f%201");
    EXPECT_EQ(sent[0].header("authorization"), "Bearer tok");
    EXPECT_EQ(sent[0].body, "první");
    EXPECT_EQ(sent[1].header("x-sevo-name"), "b.bin");
    EXPECT_EQ(sent[1].body, std::string("\0\xff", 2));
    EXPECT_EQ(sent[2].target, "/api/spaces/team-4/drive?who=jan%20nov%C3%A1k&folder=f%201");

    // No files: only the listing.
    server.clear_requests();
    // The user's own drive is addressed as "me", where a team's is "team-4" and a space's is its
    // bare number.
    server.on("GET", "/api/spaces/me/drive",
              [](const test_peer::Request&) { return Response::json(200, kListing); });
    auto listed = run(Request::UploadToDrive{net::DrivePlace::own(), "", {}});
    ASSERT_EQ(listed.kind, Outcome::Kind::Reply) << listed.failure;
    EXPECT_EQ(listed.reply->as<Reply::Drive>()->place, net::DrivePlace::own());
    ASSERT_EQ(server.requests().size(), 1u);
    // The top folder is an empty id, and the folder parameter is still sent with nothing after it.
    EXPECT_EQ(server.requests()[0].target, "/api/spaces/me/drive?who=jan%20nov%C3%A1k&folder=");
}

// Files are handled one at a time, so those before the failing one are already on the server when
// the upload stops. The ones after it are not tried.
TEST_F(Files, ADriveUploadStopsAtTheFirstFileThatFails) {
    support::TempHome home;
    auto good = home.path() / "a.txt";
    auto refused = home.path() / "velky.txt";
    test_peer::write_file(good, "a");
    test_peer::write_file(refused, "b");
    // The handler picks the refusal by the body, "b", so the same good file passes wherever it
    // stands in the row. The server's own text is not what the user gets to see.
    server.on("POST", "/api/spaces/3/drive/upload", [](const test_peer::Request& r) {
        return r.body == "b" ? Response::text(413, " Příliš velké\n") : Response::json(200, "{}");
    });
    server.on("GET", "/api/spaces/3/drive",
              [](const test_peer::Request&) { return Response::json(200, kListing); });
    // The count covers every request that reached the server. A refused file has been sent, so the
    // first row gives 2; a missing file fails before its POST, so the second gives 1; a folder in
    // place of a file fails at once and gives 0.
    struct Case {
        std::vector<std::filesystem::path> files;
        std::string failure;
        std::size_t requests;
    } cases[] = {
        {{good, refused, good}, "na server je to příliš velké", 2},
        {{good, home.path() / "není.txt", good}, std::string("nelze číst soubor: ") + std::strerror(ENOENT), 1},
        {{home.path()}, std::string("nelze číst soubor: ") + std::strerror(EISDIR), 0},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        // The server keeps recording across rows, so without this the counts would add up.
        server.clear_requests();
        auto out = run(Request::UploadToDrive{net::DrivePlace::space(3), "f1", c.files});
        EXPECT_EQ(out.kind, Outcome::Kind::Failure);
        EXPECT_EQ(out.failure, c.failure);
        EXPECT_EQ(server.requests().size(), c.requests) << c.failure; // and no listing
    }
}

// The wanted name "../\x1b.bashrc" is cut down in steps: the last component is "\x1b.bashrc",
// without the control character ".bashrc", and without the leading dot "bashrc". That name and
// "bashrc (2)" are both taken, so the file is saved as "bashrc (3)".
TEST_F(Files, DriveItemsDownloadAsNewFilesUnderASafeName) {
    support::TempHome home;
    auto downloads = home.path() / "Downloads";
    std::filesystem::create_directory(downloads);
    // A link planted under the name the file would get, and a name taken.
    auto outside = home.path() / "outside";
    test_peer::write_file(outside, "keep");
    // The link must count as a taken name. If the download were written through it, the file
    // outside the folder would be overwritten, which the check for "keep" would show.
    std::filesystem::create_symlink(outside, downloads / "bashrc");
    test_peer::write_file(downloads / "bashrc (2)", "mine");
    server.on("GET", "/api/spaces/3/drive/items/a%20b%2Fc",
              [](const test_peer::Request&) { return Response::text(200, "obsah"); });

    // The item id holds a space and a slash. The slash must go out as %2F, or it would split the
    // id into two path segments.
    auto out = run(
        Request::DownloadItem{net::DrivePlace::space(3), "a b/c", std::nullopt, "../\x1b.bashrc"});
    ASSERT_EQ(out.kind, Outcome::Kind::Reply) << out.failure;
    auto saved = out.reply->as<Reply::Downloaded>()->path;
    EXPECT_EQ(saved, downloads / "bashrc (3)");
    EXPECT_EQ(read(saved), "obsah");
    EXPECT_EQ(read(outside), "keep");
    EXPECT_EQ(read(downloads / "bashrc (2)"), "mine");
    struct stat st {};
    ASSERT_EQ(::stat(saved.c_str(), &st), 0);
    // None of the three execute bits, for owner, group or others, may be set on a downloaded file.
    EXPECT_EQ(st.st_mode & 0111, 0u);
    auto sent = server.requests();
    EXPECT_EQ(sent.back().method, "GET");
    // With no version asked for, the address has no version parameter at all; the request below,
    // with version 3, adds it after who.
    EXPECT_EQ(sent.back().target, "/api/spaces/3/drive/items/a%20b%2Fc?who=jan%20nov%C3%A1k");
    EXPECT_EQ(sent.back().header("authorization"), "Bearer tok");

    // Only the address matters here, so the outcome is dropped.
    run(Request::DownloadItem{net::DrivePlace::own(), "x", 3, "v.txt"});
    EXPECT_EQ(server.requests().back().target,
              "/api/spaces/me/drive/items/x?who=jan%20nov%C3%A1k&version=3");
}

// The folder is looked at once, after all the rows, so a partial file left by any of them would
// fail the test.
TEST_F(Files, AFailedDriveDownloadWritesNothing) {
    support::TempHome home;
    auto downloads = home.path() / "Downloads";
    std::filesystem::create_directory(downloads);
    Response huge = Response::text(200, "x");
    // The header announces one byte more than the limit while the body given is a single byte, so
    // the test need not build a body of that size.
    huge.headers.push_back({"content-length", std::to_string(net::kDownloadLimit + 1)});
    Response half = Response::text(200, "0123456789");
    // The connection ends before the whole body has come. That counts as no answer, and the part
    // already received must not stay behind as a file.
    half.mode = Response::Mode::CloseMidBody;
    struct Case {
        Response response;
        const char* failure;
    } cases[] = {
        // An error status gives the program's own words for it, never the
        // server's (here in English).
        {Response::text(404, "No such file"), "soubor na serveru není"},
        {Response::text(410, " gone\n"), "soubor na serveru není"},
        {Response::text(500, ""), "server má potíže, zkuste to za chvíli"},
        {Response::json(403, R"({"error":"x"})"), "k tomu nemáte oprávnění"},
        {huge, net::kNoAnswer},
        {half, net::kNoAnswer},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        // Answers whatever path is asked for, and takes the place of the handler from the row
        // before.
        server.otherwise([&](const test_peer::Request&) { return c.response; });
        auto out =
            run(Request::DownloadItem{net::DrivePlace::space(3), "d1", std::nullopt, "f.txt"});
        EXPECT_EQ(out.kind, Outcome::Kind::Failure);
        EXPECT_EQ(out.failure, c.failure);
    }
    EXPECT_TRUE(std::filesystem::is_empty(downloads));
}

// Covers the cleaning of a name offered by the server before it is used on disk. Where nothing is
// left of it, as with "dir/", "..." or a lone newline, the name becomes "soubor".
TEST(DownloadName, LastComponentWithoutControlsHiddenDotsOrOptionDashes) {
    const std::string long_stem(300, 'a');
    // 130 letters of two bytes make 260 bytes. Of the 255 allowed, ".txt" takes 4 and leaves 251,
    // which would cut a letter in half, so the stem stops at 250 bytes, or 125 letters.
    const std::string czech_stem = [] {
        std::string s;
        for (int i = 0; i < 130; ++i)
            s += "č"; // two bytes each
        return s;
    }();
    // Dots and dashes at the front go in any mix: "..-.x" gives "x". A byte that is not valid
    // UTF-8 turns into U+FFFD, the bytes EF BF BD. Some literals are split before "b" because b is
    // a hex digit and would otherwise be read as part of the escape.
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"zprava.pdf", "zprava.pdf"},
        {"../../etc/passwd", "passwd"},
        {".bashrc", "bashrc"},
        {"-rf", "rf"},
        {"..-.x", "x"},
        {"a\nb\x7f\tc.txt", "abc.txt"},
        {"a\xc2\x85"
         "b",
         "ab"}, // U+0085, a control character
        {"a\xc2\xa0"
         "b",
         "a\xc2\xa0"
         "b"}, // U+00A0 stays
        {"a\xff.txt", "a\xef\xbf\xbd.txt"},
        {"", "soubor"},
        {"dir/", "soubor"},
        {"...", "soubor"},
        {"\n", "soubor"},
        {long_stem + ".pdf", std::string(251, 'a') + ".pdf"},
        {czech_stem + ".txt", czech_stem.substr(0, 250) + ".txt"}, // cut between letters
        {"a." + long_stem, ("a." + long_stem).substr(0, 255)},     // no room for the extension
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // Long names are shortened in the stem to keep the extension: 251 letters and ".pdf" make
        // 255 bytes. An extension that is itself over the limit cannot be kept, so the whole name
        // is cut at 255.
        EXPECT_EQ(net::download_name(c.in), c.out) << c.in;
    }
}

// The name already fills the limit with 251 + 4 bytes. Adding " (2)" takes 4 more, so the stem
// shrinks to 247 and the sum is 255 again.
TEST(DownloadName, NumberedNamesStayWithinTheLimit) {
    test_peer::TempDir dir;
    std::string name = std::string(251, 'a') + ".pdf";
    // The name has to be taken, or there would be no reason to number it.
    test_peer::write_file(dir.path() / name, "x");
    auto next = net::free_file_name(dir.path(), name);
    EXPECT_EQ(next, std::string(247, 'a') + " (2).pdf");
}

TEST(DownloadsFolder, TheUsersDownloadFolderFirst) {
    support::TempHome home;
    // std::nullopt unsets a variable, so the settings of the machine that runs the test cannot
    // decide the result.
    test_peer::EnvGuard env{{"XDG_DOWNLOAD_DIR", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}};
    auto config = home.path() / ".config";
    std::filesystem::create_directories(config);
    // Downloads exists from the start, so a result of Stažené shows that the config file was
    // preferred, not that the fallback was missing. The last loop needs it as the place to fall
    // back to.
    std::filesystem::create_directory(home.path() / "Downloads");
    std::filesystem::create_directory(home.path() / "Stažené");
    auto elsewhere = home.path() / "jinde";
    std::filesystem::create_directory(elsewhere);

    // Written by xdg-user-dirs: relative to $HOME, with shell quoting.
    test_peer::write_file(config / "user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Plocha\"\n"
                                                     "XDG_DOWNLOAD_DIR=\"$HOME/Stažené\"\n");
    EXPECT_EQ(net::downloads_folder(), home.path() / "Stažené");
    // The variable wins over the file.
    env.set("XDG_DOWNLOAD_DIR", elsewhere.string());
    EXPECT_EQ(net::downloads_folder(), elsewhere);
    // The variable would go on winning over the files tried next.
    env.unset("XDG_DOWNLOAD_DIR");
    // The file under XDG_CONFIG_HOME.
    auto other_config = home.path() / "cfg";
    std::filesystem::create_directory(other_config);
    // An absolute path this time, without $HOME. The file in ~/.config still names Stažené, so the
    // result tells which of the two was read.
    test_peer::write_file(other_config / "user-dirs.dirs",
                          "XDG_DOWNLOAD_DIR=\"" + elsewhere.string() + "\"\n");
    env.set("XDG_CONFIG_HOME", other_config.string());
    EXPECT_EQ(net::downloads_folder(), elsewhere);
    // From here ~/.config is read again, and that is where the loop writes its values.
    env.unset("XDG_CONFIG_HOME");
    // A folder that is missing, or the home folder itself, falls back to ~/Downloads.
    for (const char* value : {"\"$HOME/Nic\"", "\"$HOME/\"", "\"$HOME\"", "relative/path"}) {
        test_peer::write_file(config / "user-dirs.dirs", std::string("XDG_DOWNLOAD_DIR=") + value);
        EXPECT_EQ(net::downloads_folder(), home.path() / "Downloads") << value;
    }
}

// With no Downloads folder to use, a folder is made under TMPDIR that only the user can enter.
TEST(DownloadsFolder, WithoutOneAPrivateTemporaryFolder) {
    // Made before TMPDIR is pointed at it, so the folders this test creates stay inside a
    // directory of its own.
    test_peer::TempDir tmp;
    test_peer::EnvGuard env{{"TMPDIR", tmp.path().string()},
                            {"XDG_DOWNLOAD_DIR", std::nullopt},
                            {"XDG_CONFIG_HOME", std::nullopt}};
    // Checks the folder afresh on each call and returns it, so the calls can be compared with one
    // another.
    auto check = [&] {
        auto folder = net::downloads_folder();
        EXPECT_EQ(folder.parent_path(), tmp.path());
        struct stat st {};
        // lstat does not follow links, so a link to a folder would fail the S_ISDIR check below.
        EXPECT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        return folder;
    };
    {
        support::TempHome home; // no Downloads in it
        auto first = check();
        EXPECT_EQ(check(), first); // the same folder for the process
        // Opened up, it is not used again.
        std::filesystem::permissions(first, std::filesystem::perms::all);
        // The folder now has mode 0777, so another must be chosen, and check() makes sure that the
        // new one is again 0700 and owned by the user.
        EXPECT_NE(check(), first);
    }
    // Now no home folder is known at all, a different case from a home without Downloads. It comes
    // after the block so that the temporary home is already gone.
    env.unset("HOME");
    env.unset("USERPROFILE");
    check();
}

} // namespace files_test

namespace files_test {

// An image's bytes as the server would send them; not decoded here.
const std::string kPng("\x89PNG\r\n\x1a\n-data", 13);

// Three answers are told apart: a picture, an error status whose body is passed on all the same,
// and a body over the limit, which gives no reply but one warning.
TEST_F(Files, PicturesOfTheServerAreFetchedWithTheToken) {
    server.on("GET", "/api/spaces/3/picture",
              [](const test_peer::Request&) { return Response::text(200, kPng); });
    server.on("GET", "/api/people/4/photo",
              [](const test_peer::Request&) { return Response::text(404, "none"); });
    // One byte over the limit, the smallest body that must be refused.
    Response big = Response::text(200, std::string(net::kPictureLimit + 1, 'x'));
    server.on("GET", "/api/teams/5/picture", [&](const test_peer::Request&) { return big; });
    const auto base = server.base_url();

    auto out = run(Request::FetchPicture{net::space_picture_url(base, 3)});
    ASSERT_EQ(out.kind, Outcome::Kind::Reply) << out.failure;
    const auto* picture = out.reply->as<Reply::Picture>();
    EXPECT_EQ(picture->url, base + "/api/spaces/3/picture");
    EXPECT_EQ(picture->bytes, kPng);
    // The token may go along because the address belongs to the server itself.
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer tok");

    // The status is not judged here: the body goes on to the decoder.
    auto missing = run(Request::FetchPicture{net::person_photo_url(base, 4)});
    ASSERT_EQ(missing.kind, Outcome::Kind::Reply);
    EXPECT_EQ(missing.reply->as<Reply::Picture>()->bytes, "none");
    EXPECT_TRUE(support::warnings().empty());

    // Too big: no reply, so the address stays asked and is not fetched again.
    auto too_big = run(Request::FetchPicture{net::team_picture_url(base, 5, 2)});
    EXPECT_EQ(too_big.kind, Outcome::Kind::Nothing);
    // The request did reach the server, so it was the size of the answer that stopped it and not
    // the address. The last argument, 2, is sent as v.
    EXPECT_EQ(server.requests().back().target, "/api/teams/5/picture?v=2");
    auto warned = support::warnings();
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].target, "sevo_app::net");
    EXPECT_EQ(warned[0].message, "a picture was not fetched");
}

// The token goes out with a picture request, so an address that is not on the server's own origin
// must be turned down before any connection is made.
TEST_F(Files, PicturesElsewhereAreNotFetched) {
    // It would answer any path with a picture, so a request sent there by mistake would succeed
    // and be seen.
    test_peer::Server other;
    other.otherwise([](const test_peer::Request&) { return Response::text(200, kPng); });
    const std::string port = std::to_string(server.port());
    // Scheme, host and port must all match; localhost is not taken as equal to 127.0.0.1. In the
    // address with @, the part before it is only user info and the real host is localhost with the
    // other port, so comparing the beginning of the text would not be enough. Relative and empty
    // addresses have no origin to match.
    const std::string address[] = {
        other.base_url() + "/api/people/1/photo",
        "http://localhost:" + port + "/api/people/1/photo",
        "https://127.0.0.1:" + port + "/api/people/1/photo",
        "http://127.0.0.1:" + port + "@localhost:" + std::to_string(other.port()) + "/x",
        "file:///etc/passwd",
        "/api/people/1/photo",
        "",
    };
    for (const auto& url : address) {
        TEST_ROW(address, url);
        auto out = run(Request::FetchPicture{url});
        EXPECT_EQ(out.kind, Outcome::Kind::Nothing) << url;
        // Taking the warnings in each round is what keeps the count at one for every row.
        auto warned = support::warnings();
        ASSERT_EQ(warned.size(), 1u) << url;
        EXPECT_EQ(warned[0].message, "a picture was not fetched");
        EXPECT_EQ(warned[0].fields.back(), (std::pair<std::string, std::string>{"url", url}));
    }
    EXPECT_TRUE(other.requests().empty());
    EXPECT_TRUE(server.requests().empty());
    // The same origin written with the default port counts as the server.
    EXPECT_TRUE(net::server_address("https://h.example/api/x", "https://H.example:443"));
    // The host is the same, but http and https are different origins.
    EXPECT_FALSE(net::server_address("http://h.example/api/x", "https://h.example"));
}

// Ids go into the path as they are, a negative one too. Free text such as the logo's version is
// encoded, so its & and = cannot begin another parameter.
TEST(PictureAddresses, FromRecordsAndNames) {
    EXPECT_EQ(net::person_photo_url("https://s", -4), "https://s/api/people/-4/photo");
    EXPECT_EQ(net::space_picture_url("https://s", 3), "https://s/api/spaces/3/picture");
    EXPECT_EQ(net::team_picture_url("https://s", 5, 3), "https://s/api/teams/5/picture?v=3");
    EXPECT_EQ(net::branding_logo_url("https://s", "7&x=1 č"),
              "https://s/core/branding/logo?v=7%26x%3D1%20%C4%8D");
    EXPECT_EQ(net::file_preview_url("https://s", 9), "https://s/api/files/9");
    // Only what follows the last dot counts, in either letter case: "x.tar.webp" passes and
    // "a.png.txt" does not. A name that is nothing but a dot and an extension passes too.
    const std::pair<const char*, bool> names[] = {
        {"a.png", true},   {"B.JPG", true},      {"c.jpeg", true}, {"d.gif", true},     {"e.bmp", true},
        {"f.webp", true},  {"x.tar.webp", true}, {".png", true},   {"webp", false},     {"png", false},
        {"a.svg", false},  {"a.png.txt", false}, {"png.", false},  {"zprava.pdf", false}, {"a", false},
        {"", false},
    };
    for (const auto& [name, picture] : names)
        EXPECT_EQ(net::previewable_file(name), picture) << name;
    // In a list of files a name without a dot is its own extension.
    for (const auto& [name, picture] : {std::pair{"png", true}, std::pair{"WEBP", true},
                                        std::pair{"a.png", true}, std::pair{"pdf", false}, std::pair{"", false}})
        EXPECT_EQ(net::previewable_file(name, true), picture) << name;
}

// The addresses come in a fixed order, the spaces of all the domains first and then the teams of
// all the domains. Records without a picture are passed over.
TEST(MissingPictures, SpacesThenTeamsNotYetAsked) {
    net::Me me;
    net::Domain first, second;
    first.spaces.push_back({.id = 1, .picture = 1});
    first.spaces.push_back({.id = 2}); // no picture
    first.teams.push_back({.id = 7, .picture = 3});
    first.teams.push_back({.id = 8});
    second.spaces.push_back({.id = 4, .picture = 9});
    // A negative number still counts as a picture and goes into the address unchanged.
    second.teams.push_back({.id = 9, .picture = -1});
    // The list holds copies of both records, so the later changes have to go through me.domains.
    me.domains = {first, second};
    const std::string s = "https://s";

    std::unordered_set<std::string> asked;
    // No Me yet, as a null pointer, simply means that nothing is missing.
    EXPECT_TRUE(net::missing_pictures(nullptr, s, asked).empty());
    auto urls = net::missing_pictures(&me, s, asked);
    EXPECT_EQ(urls, (std::vector<std::string>{"https://s/api/spaces/1/picture",
                                              "https://s/api/spaces/4/picture",
                                              "https://s/api/teams/7/picture?v=3",
                                              "https://s/api/teams/9/picture?v=-1"}));
    // Once asked, never again; a new team version is a new address.
    asked.insert(urls.begin(), urls.end());
    EXPECT_TRUE(net::missing_pictures(&me, s, asked).empty());
    // Team 7 goes from 3 to 4. The address with v=3 has been asked for but the one with v=4 has
    // not, so it alone comes back.
    me.domains[0].teams[0].picture = 4;
    EXPECT_EQ(net::missing_pictures(&me, s, asked),
              (std::vector<std::string>{"https://s/api/teams/7/picture?v=4"}));
    // A space listed in two organisations is asked for once.
    me.domains[1].spaces.push_back({.id = 1, .picture = 1});
    asked.clear();
    // Spaces 1 and 4 and teams 7 and 9 make four; counting space 1 twice would give five.
    EXPECT_EQ(net::missing_pictures(&me, s, asked).size(), 4u);
}

} // namespace files_test
