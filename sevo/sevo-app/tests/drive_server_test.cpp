// The drive's requests against the loopback team server, as the app's
// request runner sends them: a file goes up into a folder and comes back
// byte for byte, versions and the trash, share links under the server's
// link policy, and the drive home and chat files the files pane shows.
#include "sevo_app/net/worker.hpp"
#include "test_peer/support.hpp"
#include "test_team/team_server.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sys/stat.h>
#include <sstream>

// A namespace of its own: the unity build joins test files.
namespace drive_server_tests {

namespace net = sevo_app::net;
using R = net::Request;
using Place = net::DrivePlace;

struct Served {
    test_peer::TempDir home;
    test_peer::EnvGuard env;
    test_team::TeamServer server;
    test_team::Demo d = server.seed_demo();
    net::Api api{server.issue_ticket()};

    Served() {
        std::filesystem::create_directories(home.path() / "Downloads");
        env.set("HOME", home.path().string());
        env.set("XDG_CONFIG_HOME", (home.path() / "config").string());
    }
    net::Outcome run(net::Request r) {
        return net::run_request(api, server.base_url(), "jana", std::move(r));
    }
    template <class K> K take(net::Request r) {
        auto o = run(std::move(r));
        EXPECT_TRUE(o.reply && o.reply->as<K>()) << o.failure;
        return o.reply && o.reply->as<K>() ? std::move(*o.reply->as<K>()) : K{};
    }
    net::Drive list(const Place& p, std::string folder = {}) {
        auto r = take<net::Reply::Drive>(R::LoadDrive{p, std::move(folder)});
        return r.drive ? *r.drive : net::Drive{};
    }
    std::filesystem::path file(const std::string& name, const std::string& bytes) {
        auto path = home.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DriveServer, UploadIntoAFolderAndDownloadBackWithItsVersions) {
    Served h;
    const std::string folder = h.server.add_drive_folder("me", "", "Projekty");
    net::Drive root = h.list(Place::own());
    ASSERT_EQ(root.items.size(), 1u);
    EXPECT_TRUE(root.items[0].folder);
    EXPECT_TRUE(root.path.empty());

    std::string bytes(200000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 % 251);
    const auto path = h.file("zpráva 1.bin", bytes);
    auto up = h.take<net::Reply::Drive>(R::UploadToDrive{Place::own(), folder, {path}});
    ASSERT_TRUE(up.drive);
    EXPECT_EQ(up.drive->folder, folder);
    ASSERT_EQ(up.drive->path.size(), 1u);
    EXPECT_EQ(up.drive->path[0].name, "Projekty");
    ASSERT_EQ(up.drive->items.size(), 1u);
    EXPECT_EQ(up.drive->items[0].name, "zpráva 1.bin");
    EXPECT_EQ(up.drive->items[0].bytes, std::int64_t(bytes.size()));
    const auto posted = h.server.requests_to("/api/spaces/me/drive/upload");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].header("x-sevo-parent"), folder);
    EXPECT_EQ(posted[0].header("x-sevo-name"), "zpr%C3%A1va%201.bin");

    // The same name again is a second version; the older one still downloads.
    h.file("zpráva 1.bin", "druhá");
    h.take<net::Reply::Drive>(R::UploadToDrive{Place::own(), folder, {path}});
    const std::string id = h.list(Place::own(), folder).items.at(0).id;
    auto versions = h.take<net::Reply::Versions>(R::LoadVersions{Place::own(), id});
    ASSERT_EQ(versions.versions.size(), 2u);
    EXPECT_EQ(versions.versions[0].version, 2);
    auto got = h.take<net::Reply::Downloaded>(R::DownloadItem{Place::own(), id, 1, "zpráva 1.bin"});
    EXPECT_EQ(got.path.parent_path(), h.home.path() / "Downloads");
    EXPECT_EQ(read_all(got.path), bytes);
    auto now = h.take<net::Reply::Downloaded>(R::DownloadItem{Place::own(), id, std::nullopt, "zpráva 1.bin"});
    EXPECT_NE(now.path, got.path) << "never over a file";
    EXPECT_EQ(read_all(now.path), "druhá");

    // Only regular files go up: a pipe would hold the worker on its open.
    const auto pipe = h.home.path() / "roura";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto refused = h.run(R::UploadToDrive{Place::own(), folder, {pipe}});
    EXPECT_EQ(refused.kind, net::Outcome::Kind::Failure);
    EXPECT_EQ(refused.failure.rfind("nelze číst soubor: ", 0), 0u) << refused.failure;
    EXPECT_EQ(h.server.requests_to("/api/spaces/me/drive/upload").size(), 2u);

    // A rename, the trash and back.
    EXPECT_TRUE(h.take<net::Reply::Drive>(R::RenameItem{Place::own(), folder, id, "plán.bin"}).drive);
    EXPECT_EQ(h.list(Place::own(), folder).items.at(0).name, "plán.bin");
    auto after = h.take<net::Reply::Drive>(R::TrashItem{Place::own(), folder, id});
    ASSERT_TRUE(after.drive);
    EXPECT_TRUE(after.drive->items.empty());
    auto bin = h.take<net::Reply::Trash>(R::LoadTrash{Place::own()});
    ASSERT_EQ(bin.items.size(), 1u);
    EXPECT_EQ(bin.items[0].name, "plán.bin");
    EXPECT_TRUE(h.take<net::Reply::Trash>(R::RestoreItem{Place::own(), id}).items.empty());
    EXPECT_EQ(h.list(Place::own(), folder).items.size(), 1u);
    // Purging needs the keeping.
    h.take<net::Reply::Drive>(R::TrashItem{Place::own(), folder, id});
    EXPECT_EQ(h.run(R::PurgeItem{Place::own(), id}).kind, net::Outcome::Kind::Failure);
    h.server.set_drive_manage("me", true);
    EXPECT_TRUE(h.take<net::Reply::Keeping>(R::LoadKeeping{Place::own()}).keeping.manage);
    EXPECT_TRUE(h.take<net::Reply::Trash>(R::PurgeItem{Place::own(), id}).items.empty());
}

TEST(DriveServer, DrivesByKeyAndTheirRefusals) {
    Served h;
    const std::string team = "team-" + std::to_string(h.d.team);
    h.server.add_drive_file(team, "", "a.txt", "a");
    h.server.add_drive_file(std::to_string(h.d.general), "", "b.txt", "bb");
    EXPECT_EQ(h.list(Place::team(h.d.team)).items.at(0).name, "a.txt");
    EXPECT_EQ(h.list(Place::space(h.d.general)).items.at(0).name, "b.txt");
    EXPECT_TRUE(h.list(Place::own()).items.empty()) << "each key its own drive";
    EXPECT_EQ(h.run(R::LoadDrive{Place::team(999999), {}}).kind, net::Outcome::Kind::Failure);
    EXPECT_EQ(h.run(R::LoadDrive{Place::own(), "nope"}).kind, net::Outcome::Kind::Failure);
    // An item id that needs encoding reaches the server as one segment.
    EXPECT_EQ(h.run(R::LoadVersions{Place::own(), "a/b c"}).kind, net::Outcome::Kind::Failure);

    auto home = h.take<net::Reply::DriveHome>(R::LoadDriveHome{});
    bool team_lib = false, space_lib = false;
    for (const auto& l : home.home.libraries) {
        team_lib |= l.team == h.d.team;
        space_lib |= !l.team && l.space == h.d.general;
    }
    EXPECT_TRUE(team_lib);
    EXPECT_TRUE(space_lib);
    ASSERT_EQ(home.home.recent.size(), 1u) << "team files are not recent files";
    EXPECT_EQ(home.home.recent[0].space, h.d.general);
    EXPECT_FALSE(h.take<net::Reply::Files>(R::LoadFiles{}).files.empty());
}

TEST(DriveServer, LinksUnderTheLinkPolicy) {
    Served h;
    const std::string id = h.server.add_drive_file("me", "", "a.txt", "a");
    auto link = [&](std::optional<std::string> consent, std::optional<std::int64_t> days = 30) {
        return h.run(R::CreateLink{Place::own(), id, "edit", days, " heslo ", std::move(consent)});
    };
    struct Case {
        const char* policy;
        std::optional<std::string> consent;
        bool made;
    };
    for (const Case& c : {Case{"reason", std::nullopt, false}, Case{"reason", "", false},
                          Case{"reason", "Zákazník", true}, Case{"warn", std::nullopt, false},
                          Case{"warn", "", true}, Case{"block", "Zákazník", false}}) {
        h.server.set_link_policy("me", c.policy, "Mimo firmu");
        auto o = link(c.consent);
        ASSERT_TRUE(o.reply) << o.failure;
        if (c.made) {
            EXPECT_TRUE(o.reply->as<net::Reply::LinkCreated>()) << c.policy;
        } else {
            const auto* refused = o.reply->as<net::Reply::LinkRefused>();
            ASSERT_TRUE(refused) << c.policy;
            EXPECT_EQ(refused->policy, c.policy);
            EXPECT_EQ(refused->why, "Mimo firmu");
        }
    }
    h.server.set_link_policy("me", "", "");
    auto made = link(std::nullopt, std::nullopt);
    ASSERT_TRUE(made.reply && made.reply->as<net::Reply::LinkCreated>()) << made.failure;
    const auto& created = *made.reply->as<net::Reply::LinkCreated>();
    EXPECT_EQ(created.url.rfind(h.server.base_url() + "/s/", 0), 0u);
    ASSERT_EQ(created.links.size(), 3u);
    EXPECT_TRUE(created.links[0].password);
    EXPECT_TRUE(created.links[0].expires);
    EXPECT_FALSE(created.links[2].expires);
    std::string body;
    for (const auto& r : h.server.requests_to("/api/spaces/me/drive/items/" + id + "/links"))
        if (r.method == "POST")
            body = r.body;
    EXPECT_NE(body.find("\"consent\":null"), std::string::npos) << body;
    EXPECT_NE(body.find("\"days\":null"), std::string::npos) << body;
    EXPECT_NE(body.find("\"password\":\" heslo \""), std::string::npos) << body;
    auto left = h.take<net::Reply::Links>(R::RevokeLink{Place::own(), id, created.links[0].id});
    EXPECT_EQ(left.links.size(), 2u);
}

} // namespace drive_server_tests

namespace drive_server_tests {

// What the drive's dialogs send: a move and a copy between folders, the
// places the picker walks, labels by id, holds that freeze an item, the
// retention rule, and a library turned back to an earlier moment.
TEST(DriveServer, DialogRequestsMoveCopyLabelHoldAndRestore) {
    Served h;
    const std::string a = h.server.add_drive_folder("me", "", "Projekty");
    const std::string b = h.server.add_drive_folder("me", "", "Archiv");
    const std::string file = h.server.add_drive_file("me", a, "plan.txt", "první");
    const Place me = Place::own();
    // The server's clock runs apart from this one: the moment before any
    // change, as a look-back from now.
    const std::int64_t seeded = h.list(me, a).items.at(0).at.value_or(0);

    auto places = h.take<net::Reply::Places>(R::LoadPlaces{me, ""}).places;
    EXPECT_EQ(places.library, "Moje soubory");
    ASSERT_EQ(places.folders.size(), 2u);
    places = h.take<net::Reply::Places>(R::LoadPlaces{me, a}).places;
    EXPECT_EQ(places.folder, a);
    ASSERT_EQ(places.path.size(), 1u);
    EXPECT_EQ(places.path[0].name, "Projekty");

    // A copy stays where it was; the listing that comes is the shown folder's.
    auto listed = h.take<net::Reply::Drive>(R::MoveItem{me, a, file, b, true});
    ASSERT_TRUE(listed.drive);
    EXPECT_EQ(listed.drive->folder, a);
    EXPECT_EQ(listed.drive->items.size(), 1u);
    EXPECT_EQ(h.list(me, b).items.size(), 1u);
    // The name is taken in "Archiv" now; the root takes it. A folder never goes into itself.
    EXPECT_FALSE(h.run(R::MoveItem{me, a, file, b, false}).failure.empty());
    EXPECT_FALSE(h.run(R::MoveItem{me, "", a, a, false}).failure.empty());
    listed = h.take<net::Reply::Drive>(R::MoveItem{me, a, file, "", false});
    EXPECT_TRUE(listed.drive->items.empty());
    EXPECT_EQ(h.list(me).items.size(), 3u);

    // Labels go by id; the listing names them.
    const auto policy = h.take<net::Reply::Policy>(R::LoadPolicy{}).policy;
    ASSERT_FALSE(policy.labels.empty());
    listed = h.take<net::Reply::Drive>(R::LabelItem{me, "", file, policy.labels.back().id});
    for (const auto& it : listed.drive->items)
        if (it.id == file) {
            EXPECT_EQ(it.label, policy.labels.back().name);
        }
    EXPECT_FALSE(h.run(R::LabelItem{me, "", file, policy.labels.back().name}).failure.empty());

    // Holds and the rule need the keeping to be the account's.
    EXPECT_FALSE(h.run(R::PlaceHold{me, "spor", file}).failure.empty());
    h.server.set_drive_manage("me", true);
    auto keeping = h.take<net::Reply::Keeping>(R::PlaceHold{me, "spor", file}).keeping;
    ASSERT_EQ(keeping.holds.size(), 1u);
    EXPECT_EQ(keeping.holds[0].name, "plan.txt");
    EXPECT_FALSE(keeping.holds[0].whole);
    EXPECT_EQ(keeping.holds[0].reason, "spor");
    EXPECT_EQ(keeping.library, "Moje soubory");
    EXPECT_FALSE(h.run(R::RenameItem{me, "", file, "jiné.txt"}).failure.empty()) << "held";
    keeping = h.take<net::Reply::Keeping>(R::PlaceHold{me, "audit", std::nullopt}).keeping;
    ASSERT_EQ(keeping.holds.size(), 2u);
    EXPECT_TRUE(keeping.holds[1].whole);
    EXPECT_FALSE(h.run(R::TrashItem{me, "", b}).failure.empty()) << "the whole place is held";
    // Each answer replaces the list the loop would walk: walk a copy.
    const auto held = keeping.holds;
    for (const auto& hold : held)
        keeping = h.take<net::Reply::Keeping>(R::LiftHold{me, hold.id}).keeping;
    EXPECT_TRUE(keeping.holds.empty());
    EXPECT_EQ(h.take<net::Reply::Keeping>(R::SetRetention{3650, me}).keeping.retention, 3650);
    EXPECT_FALSE(h.take<net::Reply::Keeping>(R::SetRetention{std::nullopt, me}).keeping.retention);
    const auto retention = h.server.requests_to("/api/spaces/me/drive/retention");
    ASSERT_EQ(retention.size(), 2u);
    EXPECT_EQ(retention[1].body, R"({"days":null})");

    // The library back to before the rename, the move and the copy: the
    // copy goes to the trash, the file back into its folder by its name.
    (void)h.take<net::Reply::Drive>(R::RenameItem{me, "", file, "jiné.txt"});
    (void)h.take<net::Reply::Drive>(R::TrashItem{me, "", b});
    auto restored = h.take<net::Reply::LibraryRestored>(R::RestoreLibrary{me, 0});
    EXPECT_EQ(restored.summary, "Soubory už takhle vypadaly") << "to this moment: nothing changes";
    const auto posted = h.server.requests_to("/api/spaces/me/drive/restore");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].body.rfind(R"({"at":)", 0), 0u);
    restored = h.take<net::Reply::LibraryRestored>(
        R::RestoreLibrary{me, std::int64_t(std::time(nullptr)) - seeded});
    EXPECT_EQ(restored.summary, "Obnoveno, změn: 3");
    ASSERT_TRUE(restored.drive);
    EXPECT_EQ(restored.drive->items.size(), 2u) << "the two folders at the root";
    const auto back = h.list(me, a).items;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].name, "plan.txt");
    EXPECT_TRUE(h.list(me, b).items.empty()) << "the copy made later is in the trash";
}

} // namespace drive_server_tests
