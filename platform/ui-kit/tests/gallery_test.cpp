#include "gallery.hpp"
#include "support.hpp"
#include "test_peer/xvfb.hpp"

#include <core_kit/theme.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test leaves the theme flags and the scale as it found them.
class Gallery : public testing::Test {
protected:
    void TearDown() override {
        core_kit::RAIL = {0, 0, 0, 0};
        core_kit::SCALE = 100;
    }
    gui::TestApp t;
    gui::TestWindow open() {
        t.app().set_asset_source(kit_gallery::icon_source);
        kit::init(t.app());
        return t.open_window<kit_gallery::Gallery>(
            {1100, 640}, [](gui::Window&, gui::Context<kit_gallery::Gallery>& cx) {
                return kit_gallery::Gallery::create(cx.app);
            });
    }
    void redraw(gui::TestWindow& w) {
        w.window().refresh();
        t.run_until_parked();
    }
};

uint32_t rgb_at(const gui::RenderedImage& img, gui::Point p) {
    return img.at(int(p.x), int(p.y)) & 0xFFFFFF;
}

} // namespace

TEST_F(Gallery, PaintsEveryControlAndFollowsTheTheme) {
    auto w = open();
    for (const char* id : {"g-default", "g-primary", "g-ribbon", "g-switch", "g-check", "g-tabs",
                           "g-menu-button", "g-split", "g-pop-button", "g-name", "g-password",
                           "g-notes", "g-sidebar", "g-list", "g-panels-divider-0"})
        EXPECT_TRUE(w.find(id)) << id;
    auto path = std::filesystem::temp_directory_path() /
                ("kit-gallery-" + std::to_string(getpid()) + ".png");
    ASSERT_TRUE(w.save_png(path));
    EXPECT_GT(std::filesystem::file_size(path), 10000u);
    std::filesystem::remove(path);

    auto img = w.render();
    gui::Bounds primary = w.bounds("g-primary");
    gui::Point inside{primary.left() + 3, primary.center().y};
    gui::Point corner{w.bounds("g-panels-panel-0").left() + 4,
                     w.bounds("g-panels-panel-0").top() + 4};
    EXPECT_EQ(rgb_at(img, inside), 0x5F7434u);
    EXPECT_EQ(rgb_at(img, corner), 0xFFFFFFu);
    EXPECT_EQ(rgb_at(img, {w.bounds("g-sidebar").left() + 2, w.bounds("g-sidebar").bottom() - 4}),
              0xF4F4F3u);

    struct Case {
        const char* name;
        std::array<std::uint8_t, 4> rail;
        uint32_t background, accent;
    } cases[] = {
        {"dark", {0, 1, 0, 0}, 0x1A1D21, 0x9CBB52},
        {"high contrast", {0, 0, 0, 1}, 0x000000, 0xFFFF00},
        {"palette", {0, 1, 7, 0}, 0x282828, 0x83A598},
        {"light", {0, 0, 0, 0}, 0xFFFFFF, 0x5F7434},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t before = kit::theme_changes(t.app());
        core_kit::RAIL = c.rail;
        redraw(w);
        EXPECT_EQ(kit::theme_changes(t.app()), before + 1);
        img = w.render();
        EXPECT_EQ(rgb_at(img, corner), c.background);
        EXPECT_EQ(rgb_at(img, inside), c.accent);
    }
    // Nothing changed: no rebuild.
    uint64_t before = kit::theme_changes(t.app());
    redraw(w);
    EXPECT_EQ(kit::theme_changes(t.app()), before);

    // The UI scale grows the controls and the kit's text.
    float height = w.bounds("g-default").size.height;
    core_kit::SCALE = 125;
    redraw(w);
    EXPECT_FLOAT_EQ(w.bounds("g-default").size.height, height * 1.25f);
    EXPECT_FLOAT_EQ(kit::base(t.app()).font_size, 17.5f);
}

TEST_F(Gallery, ObserversHearOfThemeChanges) {
    auto w = open();
    int heard = 0;
    auto sub = kit::observe_theme(t.app(), [&](gui::App&) { ++heard; });
    core_kit::RAIL[1] = 1;
    redraw(w);
    EXPECT_EQ(heard, 1);
    sub.reset();
    core_kit::RAIL[1] = 0;
    redraw(w);
    EXPECT_EQ(heard, 1);
}

// The gallery's icons (Složky, Odeslat, Nová, Více) are line drawings, each
// its own: drawn through the framework, their ink is a thin figure, not a
// filled blob, and no two are alike.
TEST_F(Gallery, IconsAreLineDrawingsOfTheirOwn) {
    t.app().set_asset_source(kit_gallery::icon_source);
    kit::init(t.app());
    constexpr int kSize = 32;
    const char* names[] = {"folder", "send", "mail", "chev-down"};
    auto w = t.open_window<support::Host>(
        {4 * (kSize + 8) + 16, kSize + 16}, [&](gui::Window&, gui::Context<support::Host>&) {
            return support::Host{[&](gui::Window&, gui::App&) {
                auto row = gui::div().flex_row().gap(8).text_color(gui::rgb(0x000000));
                for (const char* name : names)
                    row.child(gui::div()
                                  .id(name)
                                  .size(gui::px(kSize))
                                  .child(gui::svg()
                                             .path(std::string("icons/") + name + ".svg")
                                             .size(gui::px(kSize))));
                return gui::AnyElement(std::move(row));
            }};
        });
    auto img = w.render();
    std::vector<std::vector<bool>> inks;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        gui::Bounds b = w.bounds(name);
        std::vector<bool> ink;
        int count = 0, left = kSize, right = -1, top = kSize, bottom = -1;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                uint32_t c = rgb_at(img, {b.left() + float(x), b.top() + float(y)});
                bool dark = (c & 0xFF) < 0x80 && (c >> 8 & 0xFF) < 0x80 && (c >> 16) < 0x80;
                ink.push_back(dark);
                if (dark) {
                    ++count;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        ASSERT_GT(count, 0) << "no icon drawn";
        // A filled disc covers about 4/5 of the box around it; a line drawing far less.
        float box = float((right - left + 1) * (bottom - top + 1));
        EXPECT_LT(float(count) / box, 0.6f);
        for (std::size_t i = 0; i < inks.size(); ++i) {
            std::size_t differing = 0;
            for (std::size_t p = 0; p < ink.size(); ++p)
                differing += inks[i][p] != ink[p];
            EXPECT_GT(differing, 8u) << "drawn like " << names[i];
        }
        inks.push_back(std::move(ink));
    }
}

// The dark-mode switch turns the dark theme on and off again.
TEST_F(Gallery, DarkSwitchDarkensTheWindow) {
    auto w = open();
    gui::Point corner{w.bounds("g-panels-panel-0").left() + 4,
                      w.bounds("g-panels-panel-0").top() + 4};
    EXPECT_EQ(rgb_at(w.render(), corner), 0xFFFFFFu);
    w.click("g-switch");
    t.run_until_parked();
    EXPECT_EQ(rgb_at(w.render(), corner), 0x1A1D21u);
    w.click("g-switch");
    t.run_until_parked();
    EXPECT_EQ(rgb_at(w.render(), corner), 0xFFFFFFu);
}

// The gallery in a real window on a private virtual display, once.
TEST(GalleryWindow, ShowsUnderXvfb) {
    std::string xvfb = "/usr/bin/Xvfb";
    if (access(xvfb.c_str(), X_OK) != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    pid_t server = -1;
    std::string display;
    ASSERT_TRUE(test_peer::start_xvfb(xvfb, "1280x800x24", server, display)) << "no virtual display";
    auto png = std::filesystem::temp_directory_path() /
               ("kit-gallery-x-" + std::to_string(getpid()) + ".png");
    pid_t gallery = fork();
    if (gallery == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("GDK_BACKEND", "x11", 1);
        setenv("GSK_RENDERER", "cairo", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        // The toolkit's accessibility talks to a bus service that a busy machine
        // may start minutes late, holding the window up meanwhile; no test reads it.
        setenv("GTK_A11Y", "none", 1);
        // The toolkit keeps much for the life of the process (more so without
        // a session bus); leaks there are not ours to judge here.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execl(std::getenv("KIT_GALLERY_PATH"), "kit_gallery", "--screenshot", png.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    for (int i = 0; i < 300; ++i) {
        if (waitpid(gallery, &status, WNOHANG) == gallery)
            break;
        usleep(100000);
        if (i == 299) {
            kill(gallery, SIGKILL);
            waitpid(gallery, &status, 0);
        }
    }
    test_peer::stop_xvfb(server);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(std::filesystem::exists(png));
    EXPECT_GT(std::filesystem::file_size(png), 20000u);
    std::filesystem::remove(png);
}

// Tab reaches every control once per round, the inputs among them, and
// Shift+Tab goes back.
TEST_F(Gallery, TabReachesEveryControl) {
    auto w = open();
    std::vector<uint64_t> order;
    for (int i = 0; i < 60; ++i) {
        w.keystrokes("tab");
        auto f = w.window().focused();
        ASSERT_TRUE(f);
        if (!order.empty() && *f == order.front())
            break;
        order.push_back(*f);
    }
    std::set<uint64_t> distinct(order.begin(), order.end());
    EXPECT_EQ(distinct.size(), order.size());
    // Buttons (the disabled one excepted), toggles, tab bars, triggers, inputs, sidebar and list.
    EXPECT_EQ(order.size(), 7u + 2 + 2 + 4 + 3 + 2);
    w.keystrokes("shift-tab");
    EXPECT_EQ(w.window().focused(), order.back());
    for (const char* id : {"g-name", "g-notes", "g-switch", "g-list"}) {
        w.click(id);
        ASSERT_TRUE(w.window().focused());
        EXPECT_TRUE(distinct.count(*w.window().focused())) << id;
    }
}
