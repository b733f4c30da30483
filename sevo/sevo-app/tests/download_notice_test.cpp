// A file saved from a message, in the main window against the loopback team
// server: the window says the download is under way until it ends, a server
// that refuses it in its own (English) words is read in the program's Czech
// ones, and a server that stays silent is told of within 25 seconds.
#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/chat/message.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include "test_peer/deadline.hpp"

#include "main_window_harness.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>

namespace download_notice_tests {

using namespace sevo_app::ui;
using namespace std::chrono_literals;

const char* kDomains = R"([{"id":1,"name":"Firma","internal":true,
  "people":[{"id":5,"name":"Petr Svoboda"}],
  "spaces":[{"id":9,"name":"Petr","kind":"direct"}]}])";

// A home with its downloads folder, for the files saved.
struct Home {
    test_peer::TempDir dir{"sevo-downloads"};
    test_peer::EnvGuard env{{"HOME", dir.path().string()}, {"XDG_DOWNLOAD_DIR", std::nullopt}};
    Home() { std::filesystem::create_directory(dir.path() / "Downloads"); }
};

struct Window : main_window_harness::SignedIn {
    Window() : SignedIn(kDomains) { main->window().set_inspecting(true); }
    // "Uložit" of a message's file, as its menu does it.
    void save(std::int64_t file, const char* name) {
        entity().update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            chat::save_file(s, chat::FileRef::of(name, file, 0, cx));
            cx.notify();
        });
    }
    // Whether the window's notice or its banner reads `text`.
    bool reads(const std::string& text) {
        for (const char* id : {"window-notice", "said", "banner"})
            if (main->find(id) && main->text(id).find(text) != std::string::npos)
                return true;
        return false;
    }
    // Whether it comes to read `text` within `within`, the window drawn
    // afresh each turn.
    ::testing::AssertionResult comes(const std::string& text, std::chrono::milliseconds within) {
        if (t.run_until(
                [&] {
                    main->draw();
                    return reads(text);
                },
                within))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "no \"" << text << "\"; the notice holds \"" << s().loaded.notice.value_or("")
               << "\", the banner " << (main->find("banner") ? main->text("banner") : "none");
    }
};

TEST(DownloadNotice, ASavedFileSaysItIsUnderWayAndARefusalIsInCzech) {
    Window f;
    Home home;
    auto go = std::make_shared<std::atomic<bool>>(false);
    struct Release {
        std::shared_ptr<std::atomic<bool>> go;
        ~Release() { *go = true; }
    } release{go};
    f.server.http().on("GET", "/api/files/78", [go](const test_peer::Request&) {
        (void)test_peer::eventually([&] { return go->load(); });
        return test_peer::Response::text(200, "obsah");
    });
    f.server.http().on("GET", "/api/files/77", [](const test_peer::Request&) {
        return test_peer::Response::text(404, "No such file");
    });

    f.save(78, "zprava.txt");
    EXPECT_TRUE(f.comes("Ukládám…", 10s)) << "while the file comes";
    *go = true;
    EXPECT_TRUE(f.comes("Uloženo do Stažených: zprava.txt", 30s));
    EXPECT_FALSE(f.reads("Ukládám…"));
    EXPECT_TRUE(std::filesystem::exists(home.dir.path() / "Downloads" / "zprava.txt"));

    // An attachment opened from a search hit says so too.
    *go = false;
    f.server.http().on("GET", "/api/files/80", [go](const test_peer::Request&) {
        (void)test_peer::eventually([&] { return go->load(); });
        return test_peer::Response::text(200, "příloha");
    });
    f.entity().update(f.t.app(), [](Sevo& s, gui::Context<Sevo>& cx) {
        home::open_attachment(s, 80, "priloha.txt");
        cx.notify();
    });
    EXPECT_TRUE(f.comes("Stahuji…", 10s)) << "while the attachment comes";
    *go = true;
    EXPECT_TRUE(f.comes("Uloženo do Stažených: priloha.txt", 30s));

    f.save(77, "chybi.txt");
    EXPECT_TRUE(f.comes("Soubor na serveru není", 30s)) << "the refusal in Czech";
    EXPECT_FALSE(f.reads("No such file"));
    EXPECT_FALSE(f.reads("Ukládám…"));
}

TEST(DownloadNotice, ASilentServerIsToldOfWithinTwentyFiveSeconds) {
    Window f;
    Home home;
    // The silence is counted from when the request reached the server: on a
    // busy machine the worker may send it a while after the click.
    using Clock = std::chrono::steady_clock;
    auto reached = std::make_shared<std::atomic<Clock::rep>>(0);
    f.server.http().on("GET", "/api/files/79", [reached](const test_peer::Request&) {
        reached->store(Clock::now().time_since_epoch().count());
        return test_peer::Response::never();
    });
    f.save(79, "ticho.txt");
    EXPECT_TRUE(f.comes("Ukládám…", 10s)) << "while it waits";
    ASSERT_TRUE(f.comes("Server neodpovídá", test_peer::time_left()));
    ASSERT_NE(reached->load(), 0) << "the download reached the server";
    EXPECT_LE(Clock::now() - Clock::time_point(Clock::duration(reached->load())), 25s);
    EXPECT_FALSE(f.reads("Ukládám…"));
}

} // namespace download_notice_tests
