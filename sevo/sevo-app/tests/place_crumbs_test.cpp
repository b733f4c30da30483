// The folder picker's path: which crumbs it shows and which of them ask the
// server for their folder's places.
#include "sevo_app/ui/overlay/place_crumbs.hpp"

#include "main_window_harness.hpp"

#include <gtest/gtest.h>

namespace {

namespace net = sevo_app::net;
namespace overlay = sevo_app::ui::overlay;

// Draws the crumbs alone in a window of their own, while their clicks act on the harness's main
// entity and leave requests in its queue.
struct Crumbs : main_window_harness::MainSheet {
    net::Places places;
    const net::DrivePlace drive = net::DrivePlace::space(7);
    // The builder keeps `this` and reads `places` when it draws, so the fixture must outlive the
    // window.
    gui::TestWindow open() {
        auto weak = main.downgrade();
        return f.open([this, weak](gui::Window&, gui::App&) {
            return overlay::place_crumbs(places, drive, weak);
        });
    }
    // What a click on `id` asked for: the folder of each places listing.
    std::vector<std::string> click(gui::TestWindow& w, const std::string& id) {
        EXPECT_TRUE(w.click(id)) << id;
        f.t.run_until_parked();
        w.draw();
        std::vector<std::string> folders;
        // Emptying the queue makes each click answer for its own requests only.
        while (auto r = s().session.requests->try_recv())
            if (const auto* p = r->as<net::Request::LoadPlaces>()) {
                EXPECT_EQ(p->place, drive);
                folders.push_back(p->folder);
            }
        return folders;
    }
};

TEST(PlaceCrumbs, TheLastCrumbIsWhereTheItemGoesAndEveryOtherListsItsFolder) {
    struct Case {
        const char* name;
        std::string library;
        std::vector<net::Crumb> path;
        std::vector<std::pair<std::string, std::string>> shown; // id, text
        // An empty list means the click asks nothing, while {""} means one listing of the top
        // folder, whose id is the empty string.
        std::vector<std::pair<std::string, std::vector<std::string>>> clicks;
    };
    const std::vector<Case> cases{
        {"the top", "", {}, {{"place-top", "Knihovna"}}, {{"place-top", {}}}},
        {"two folders down",
         "Dokumenty týmu",
         {{"a1", "Smlouvy"}, {"b2", "2025"}},
         {{"place-top", "Dokumenty týmu"}, {"place-crumb-0", "Smlouvy"}, {"place-crumb-1", "2025"}},
         {{"place-top", {""}}, {"place-crumb-0", {"a1"}}, {"place-crumb-1", {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Crumbs h;
        // With no library name the top crumb falls back to "Knihovna".
        h.places.library = c.library;
        h.places.path = c.path;
        auto w = h.open();
        w.draw();
        for (const auto& [id, text] : c.shown)
            EXPECT_EQ(w.text(id), text) << id;
        // Crumbs count from 0, so a path of two folders ends at place-crumb-1 and place-crumb-2
        // must be absent.
        EXPECT_FALSE(w.find("place-crumb-" + std::to_string(c.path.size())));
        for (const auto& [id, folders] : c.clicks)
            EXPECT_EQ(h.click(w, id), folders) << id;
    }
}

} // namespace
