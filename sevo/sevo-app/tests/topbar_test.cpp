// The top bar in the main window's root render (the mark with the app icon
// and the organisation's logo, the history buttons, the finder's slot, the
// user button and its menu), the banner under it and the two popovers the
// root places at the pointer.
#include "main_window_harness.hpp"

#include "sevo_app/ui/topbar/topbar.hpp"

#include <gui/img.hpp>
#include <gui/scene.hpp>

#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace main_window_harness;
using sevo_app::ui::OverlayKind;
using sevo_app::ui::Pane;
using sevo_app::ui::PaneKind;
namespace topbar = sevo_app::ui::topbar;

struct Bar : Offline {
    Bar() {
        t.app().set_asset_source(&sevo_app::assets::Icons::source);
        me();
        draw();
    }
    // The brightest pixel inside the element (its darkest channel): the
    // rail's text colour against its faint grey.
    int brightest(const std::string& id) {
        const gui::Bounds b = w->bounds(id);
        const gui::RenderedImage image = w->render();
        int out = 0;
        for (int y = int(b.origin.y); y < int(b.origin.y + b.size.height); ++y)
            for (int x = int(b.origin.x); x < int(b.origin.x + b.size.width); ++x) {
                const std::uint32_t p = image.at(x, y);
                out = std::max(out, int(std::min({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF})));
            }
        return out;
    }
    // Back lit and forward grey, or the other way round.
    bool lit(bool back) {
        const int b = brightest("back"), f = brightest("forward");
        return back ? b > f + 40 : f > b + 40;
    }
    // Whether the text shows as a tooltip after a rest on the element.
    bool tooltip_over(const std::string& id, std::string_view text) {
        const gui::Bounds b = w->bounds(id);
        w->mouse_move({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
        draw();
        t.advance_clock(700ms);
        draw();
        return view_sheet::painted_text(*w, text) != nullptr;
    }
};

TEST(TopBar, PlacesTheMarkTheHistoryTheFinderAndTheUserInOrder) {
    Bar b;
    gui::TestWindow& w = *b.w;
    const gui::Bounds bar = w.bounds("topbar");
    EXPECT_FLOAT_EQ(bar.size.height, 40);
    EXPECT_FLOAT_EQ(w.bounds("workspace").origin.x, 78) << "room for the window's buttons";
    EXPECT_FLOAT_EQ(w.bounds("workspace").size.width, 304);
    EXPECT_EQ(w.bounds("workspace-icon").size, (gui::Size{22, 22}));
    EXPECT_EQ(w.text("workspace-name"), "sevo");
    EXPECT_FALSE(w.find("workspace-logo")) << "no branding";
    EXPECT_EQ(w.text("me-name"), "Jana Nováková");
    float x = 0;
    for (const char* id : {"workspace", "back", "forward", "drag-left", "search", "drag-right",
                           "me"}) {
        ASSERT_TRUE(w.find(id)) << id;
        EXPECT_GE(w.bounds(id).origin.x, x) << id;
        x = w.bounds(id).origin.x;
    }
    EXPECT_EQ(w.bounds("back").size, (gui::Size{28, 28}));
    EXPECT_FLOAT_EQ(w.bounds("me").size.height, 30);
    EXPECT_TRUE(w.find("Finder")) << "the finder's field sits in the slot";
    EXPECT_EQ(core_kit::RAIL[0], 0) << "the rail colours end with the bar";
}

TEST(TopBar, TheFinderSlotIsAtMostThreeFifthsOfTheBar) {
    {
        RailWindow r({}, "Jana Nováková", "listek", std::nullopt, {1400, 700});
        EXPECT_FLOAT_EQ(r.w->bounds("search").size.width, 560);
    }
    RailWindow r({}, "Jana Nováková", "listek", std::nullopt, {700, 700});
    EXPECT_LE(r.w->bounds("search").size.width, 0.6f * 700);
    EXPECT_LE(r.w->bounds("me").right(), 700) << "the user button stays in the window";
    EXPECT_EQ(r.w->text("me-name"), "Jana Nováková") << "a narrow window still names the user";
}

// The finder's key reaches the field in the bar from anywhere in the window,
// and what is typed then is the finder's text, handled as the finder does.
TEST(TopBar, CtrlKFocusesTheFinderInTheBar) {
    Bar b;
    const auto finder = b.s().field(sevo_app::ui::FieldId::Finder).read(b.t.app()).focus;
    b.w->keystrokes("ctrl-k");
    b.draw();
    b.draw();
    EXPECT_TRUE(b.w->window().contains_focus(finder));
    b.w->type_text("porada");
    b.draw();
    EXPECT_EQ(b.s().field_text(sevo_app::ui::FieldId::Finder, b.t.app()), "porada");
    EXPECT_EQ(b.s().nav.pane.kind, PaneKind::Search) << "the finder's own handling runs";
}

TEST(TopBar, TheLogoShowsOnceItsPictureIsIn) {
    Bar b;
    const std::string url = "http://127.0.0.1:9/core/branding/logo?v=sevo";
    b.edit([&](Sevo& s, auto&) { s.loaded.branding_logo = url; });
    b.draw();
    EXPECT_FALSE(b.w->find("workspace-logo")) << "the picture is still on its way";
    b.edit([&](Sevo& s, auto& cx) {
        s.pictures.image_cache["http://127.0.0.1:9/core/branding/logo?v=other"] = picture(10, 10);
        cx.notify();
    });
    b.draw();
    EXPECT_FALSE(b.w->find("workspace-logo")) << "only the picture of that very address";
    b.edit([&](Sevo& s, auto& cx) {
        s.pictures.image_cache[url] = picture(400, 40);
        cx.notify();
    });
    b.draw();
    ASSERT_TRUE(b.w->find("workspace-logo"));
    EXPECT_FLOAT_EQ(b.w->bounds("workspace-logo").size.height, 18);
    EXPECT_FLOAT_EQ(b.w->bounds("workspace-logo").size.width, 96);
}

// An empty history leaves a button grey and inert, its tooltip still shown;
// a full one goes back and forth through the main state's history.
TEST(TopBar, HistoryButtonsFollowTheirStacks) {
    Bar b;
    gui::TestWindow& w = *b.w;
    b.edit([](Sevo& s, auto& cx) {
        s.nav.back_stack.clear();
        s.nav.forward_stack.clear();
        cx.notify();
    });
    b.draw();
    const int grey = b.brightest("back");
    EXPECT_NEAR(b.brightest("forward"), grey, 4);
    EXPECT_TRUE(b.tooltip_over("back", "Zpět (Ctrl+[)"));
    EXPECT_TRUE(b.tooltip_over("forward", "Vpřed (Ctrl+])"));
    const Pane before = b.s().nav.pane;
    ASSERT_TRUE(w.click("back"));
    ASSERT_TRUE(w.click("forward"));
    b.draw();
    EXPECT_EQ(b.s().nav.pane, before);
    EXPECT_TRUE(b.s().nav.back_stack.empty());

    b.edit([](Sevo& s, auto& cx) {
        s.nav.pane = {PaneKind::Space, 9};
        cx.notify();
    });
    b.draw();
    ASSERT_EQ(b.s().nav.pane, (Pane{PaneKind::Space, 9}));
    ASSERT_EQ(b.s().nav.back_stack.size(), 1u);
    EXPECT_TRUE(b.lit(true));
    EXPECT_NEAR(b.brightest("forward"), grey, 4);
    EXPECT_TRUE(b.tooltip_over("back", "Zpět (Ctrl+[)"));
    b.drain();
    ASSERT_TRUE(w.click("back"));
    b.draw();
    EXPECT_EQ(b.s().nav.pane, before);
    EXPECT_EQ(b.s().nav.forward_stack, (std::vector<Pane>{{PaneKind::Space, 9}}));
    EXPECT_TRUE(b.lit(false));
    EXPECT_NEAR(b.brightest("back"), grey, 4);
    ASSERT_TRUE(w.click("forward"));
    b.draw();
    EXPECT_EQ(b.s().nav.pane, (Pane{PaneKind::Space, 9}));
    const auto asked = b.drain();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const net::Request& r) {
        return is<R::LoadSpaceThreads>(r);
    })) << "the space came back with its loads";
}

TEST(TopBar, TheUserMenuIsBuiltOncePerOpeningAndDroppedOnClosing) {
    Bar b;
    gui::TestWindow& w = *b.w;
    ASSERT_TRUE(w.click("me"));
    b.draw();
    EXPECT_TRUE(b.s().top_bar.user_menu_open);
    ASSERT_TRUE(w.find("user-menu"));
    EXPECT_TRUE(view_sheet::painted_text(w, "Nastavit stavovou zprávu"));
    const auto kept = b.s().top_bar.user_menu_view;
    ASSERT_TRUE(kept);
    // A note set while the menu is open shows at the next opening only.
    b.edit([](Sevo& s, auto& cx) {
        s.loaded.me->settings.note = "Na obědě";
        cx.notify();
    });
    b.draw();
    EXPECT_EQ(b.s().top_bar.user_menu_view, kept) << "reused while open";
    EXPECT_FALSE(view_sheet::painted_text(w, "Na obědě"));

    w.click(gui::Point{600, 600}); // outside
    b.draw();
    EXPECT_FALSE(b.s().top_bar.user_menu_open);
    EXPECT_FALSE(b.s().top_bar.user_menu_view);
    EXPECT_FALSE(w.find("user-menu"));

    // Opened from elsewhere (the person card's own status): a fresh menu.
    b.edit([](Sevo& s, auto& cx) {
        s.top_bar.user_menu_open = true;
        cx.notify();
    });
    b.draw();
    EXPECT_TRUE(w.find("user-menu"));
    EXPECT_NE(b.s().top_bar.user_menu_view, kept);
    EXPECT_TRUE(view_sheet::painted_text(w, "Na obědě"));
}

TEST(TopBar, AppIconIsScaledOncePerSize) {
    // Sizes no other view of this process draws the icon at.
    const auto small = topbar::app_icon(97);
    ASSERT_TRUE(small);
    const std::size_t sizes = topbar::app_icon_sizes();
    EXPECT_EQ(topbar::app_icon(97), small) << "the cached picture is shared";
    EXPECT_EQ(topbar::app_icon_sizes(), sizes);
    const auto large = topbar::app_icon(194);
    EXPECT_EQ(topbar::app_icon_sizes(), sizes + 1);
    EXPECT_EQ(topbar::app_icon(97), small) << "back to the first display";
    EXPECT_EQ(topbar::app_icon_sizes(), sizes + 1);
    for (const auto& [icon, side] : {std::pair{small, 97u}, std::pair{large, 194u}}) {
        EXPECT_EQ(icon->width, side);
        EXPECT_EQ(icon->height, side);
        EXPECT_EQ(icon->format, gui::ImageData::Format::Rgba8);
        ASSERT_EQ(icon->pixels.size(), std::size_t(side) * side * 4);
        const auto alpha = [&, &icon = icon, side = side](std::uint32_t x, std::uint32_t y) {
            return icon->pixels[(std::size_t(y) * side + x) * 4 + 3];
        };
        EXPECT_LT(alpha(0, 0), 40) << "the rounded corner is clear";
        EXPECT_EQ(alpha(side / 2, side / 2), 255) << "the mark is solid";
    }
}

// The icon is made for the display's pixels alone: the UI zoom draws the
// same picture in a larger box.
TEST(TopBar, TheAppIconsPixelsFollowTheDisplayNotTheZoom) {
    Bar b;
    for (std::uint32_t zoom : {100u, 125u, 150u}) {
        SCOPED_TRACE(zoom);
        const UiScale scale(zoom);
        b.draw();
        const gui::Bounds box = b.w->bounds("workspace-icon");
        EXPECT_FLOAT_EQ(box.size.width, 22.f * float(zoom) / 100.f);
        std::shared_ptr<const gui::ImageData> drawn;
        for (const auto& p : b.w->window().scene().primitives)
            if (const auto* image = std::get_if<gui::ImagePrim>(&p.kind);
                image && box.contains(image->bounds.center()))
                drawn = image->image;
        ASSERT_TRUE(drawn) << "no icon drawn in its box";
        const auto pixels = std::uint32_t(std::lround(b.w->window().scale_factor() * 22.f));
        EXPECT_EQ(drawn->width, pixels);
        EXPECT_EQ(drawn->height, pixels);
    }
}

// ---- the banner ----

TEST(Banner, ShowsTheErrorCapitalisedElseTheConnectionWhileItIsDown) {
    struct Case {
        std::optional<std::string> error;
        bool connected;
        std::optional<topbar::BannerText> shown;
    };
    const Case cases[] = {
        {std::nullopt, true, std::nullopt},
        {std::nullopt, false, topbar::BannerText{"Připojování…", false}},
        {"ßpatný", true, topbar::BannerText{"SSpatný", true}},
        {"čas vypršel", true, topbar::BannerText{"Čas vypršel", true}},
        {"404 nenalezeno", true, topbar::BannerText{"404 nenalezeno", true}},
        {"(chyba)", false, topbar::BannerText{"(chyba)", true}},
    };
    Bar b;
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        b.edit([&](Sevo& s, auto& cx) {
            if (c.error)
                s.loaded.error_text.show(*c.error);
            else
                s.loaded.error_text.clear();
            s.loaded.connected = c.connected;
            cx.notify();
        });
        b.draw();
        EXPECT_EQ(topbar::banner_text(b.s()), c.shown) << c.error.value_or("-");
        if (!c.shown) {
            EXPECT_FALSE(b.w->find("banner"));
            continue;
        }
        EXPECT_EQ(b.w->text("banner-text"), c.shown->text);
        EXPECT_EQ(b.w->find("banner-close").has_value(), c.shown->closable);
        EXPECT_GE(b.w->bounds("banner").origin.y, b.w->bounds("topbar").bottom());
    }
}

TEST(Banner, ClosingTheErrorLeavesTheConnectionNotice) {
    Bar b;
    b.edit([](Sevo& s, auto& cx) {
        s.loaded.error_text.show("server neodpovídá");
        s.loaded.connected = false;
        cx.notify();
    });
    b.draw();
    EXPECT_EQ(b.w->text("banner-text"), "Server neodpovídá");
    ASSERT_TRUE(b.w->click("banner-close"));
    b.draw();
    EXPECT_FALSE(b.s().loaded.error_text);
    EXPECT_EQ(b.w->text("banner-text"), "Připojování…");
    EXPECT_FALSE(b.w->find("banner-close")) << "the connection's notice cannot be closed";
    b.edit([](Sevo& s, auto& cx) {
        s.loaded.connected = true;
        cx.notify();
    });
    b.draw();
    EXPECT_FALSE(b.w->find("banner"));
}

// ---- the popovers at the pointer ----

// A press that came with no move before it (a tap where the pointer was
// put) is where a popover it opens stands, not the last move's place.
TEST(Popovers, APressWithNoMoveBeforeItIsTheAnchor) {
    Bar b;
    gui::TestWindow& w = *b.w;
    w.mouse_move({300, 200});
    b.draw();
    w.mouse_down({640, 360});
    w.mouse_up({640, 360});
    EXPECT_EQ(b.s().view_state.pointer, (gui::Point{640, 360}));
}

TEST(Popovers, OpenAtThePointerTogetherAndEachGoesByAPressOutside) {
    Bar b;
    gui::TestWindow& w = *b.w;
    w.mouse_move({300, 200});
    EXPECT_EQ(b.s().view_state.pointer, (gui::Point{300, 200}));
    b.edit([](Sevo& s, auto& cx) {
        s.open_person_card("Petr Svoboda", 5);
        cx.notify();
    });
    w.mouse_move({500, 420});
    b.edit([](Sevo& s, auto& cx) {
        s.view_state.message_history = Sevo::MessageHistory{77, {}};
        s.top_bar.history_anchor = s.view_state.pointer;
        cx.notify();
    });
    b.draw();
    ASSERT_TRUE(w.find("person-card-popover"));
    ASSERT_TRUE(w.find("history-popover")) << "both at once";
    EXPECT_EQ(w.bounds("person-card-popover").origin, (gui::Point{308, 208}));
    EXPECT_FLOAT_EQ(w.bounds("person-card-popover").size.width, 340);
    EXPECT_TRUE(w.find("person-card-popover-at"));
    EXPECT_EQ(w.bounds("history-popover").origin, (gui::Point{500, 430}));
    EXPECT_FLOAT_EQ(w.bounds("history-popover").size.width, 320);
    EXPECT_TRUE(w.find("history"));

    // A press inside the history popover keeps it, and dismisses the card.
    ASSERT_TRUE(w.click("history"));
    b.draw();
    EXPECT_FALSE(b.s().nav.overlay);
    EXPECT_FALSE(w.find("person-card-popover"));
    EXPECT_TRUE(b.s().view_state.message_history);
    w.click(gui::Point{1000, 700});
    b.draw();
    EXPECT_FALSE(b.s().view_state.message_history);
    EXPECT_FALSE(w.find("history-popover"));
}

TEST(Popovers, TheCardStaysInsideTheWindowNearItsEdge) {
    Bar b;
    b.w->mouse_move({1190, 790});
    b.edit([](Sevo& s, auto& cx) {
        s.open_person_card("Petr Svoboda", 5);
        cx.notify();
    });
    b.draw();
    const gui::Bounds card = b.w->bounds("person-card-popover");
    EXPECT_LE(card.right(), 1200);
    EXPECT_LE(card.bottom(), 800);
    EXPECT_EQ(b.s().nav.overlay->kind, OverlayKind::Person);
}

} // namespace

namespace {

// Against the loopback team server: the branding's logo is fetched and drawn
// in the mark, and a realtime socket the server drops shows "Připojování…"
// until the program is connected again.
TEST(TopBarLive, LogoFromTheServerAndTheBannerWhileTheSocketIsDown) {
    SignedIn h("[]");
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    const auto shows = [&](const char* id) {
        return h.t.run_until(
            [&] {
                w.draw();
                return w.find(id).has_value();
            },
            10s);
    };
    const auto gone = [&](const char* id) {
        return h.t.run_until(
            [&] {
                w.draw();
                return !w.find(id);
            },
            10s);
    };
    ASSERT_TRUE(shows("workspace-logo"));
    EXPECT_EQ(h.server.requests_to("/core/branding/logo").size(), 1u);
    EXPECT_EQ(w.bounds("workspace-logo").size, (gui::Size{54, 18})) << "72 × 24 at 18 high";
    ASSERT_TRUE(h.t.run_until([&] { return h.s().loaded.connected; }, test_peer::time_left()));
    // What the empty account's first loads were refused is not this test's.
    h.t.run_until_parked();
    w.draw();
    if (w.find("banner-close")) {
        ASSERT_TRUE(w.click("banner-close"));
    }
    ASSERT_TRUE(gone("banner")) << "connected";

    h.server.drop_live(true);
    ASSERT_TRUE(shows("banner"));
    EXPECT_EQ(w.text("banner-text"), "Připojování…");
    EXPECT_FALSE(w.find("banner-close"));
    EXPECT_FALSE(h.s().loaded.connected);
    // Held off, the program keeps trying and keeps the notice. The dropped
    // socket's side of the server may still be closing on a busy machine:
    // only once it has gone does an open socket mean a new one.
    ASSERT_TRUE(h.t.run_until([&] { return h.server.live_sockets() == 0; }, test_peer::time_left()))
        << "the dropped socket is still counted";
    EXPECT_FALSE(h.t.run_until([&] { return h.server.live_sockets() > 0; }, 1500ms));
    w.draw();
    EXPECT_EQ(w.text("banner-text"), "Připojování…");

    h.server.allow_live();
    // The loads made again once it is back may meet the first loads'
    // refusal, whose banner is not the notice.
    ASSERT_TRUE(h.t.run_until(
        [&] {
            w.draw();
            return !w.find("banner") || w.text("banner-text") != "Připojování…";
        },
        test_peer::time_left()))
        << "the notice goes once the socket is open again";
    EXPECT_TRUE(h.s().loaded.connected);
    // The program knows its socket is open before the server's side of it
    // has been counted on a busy machine.
    EXPECT_TRUE(h.t.run_until([&] { return h.server.live_sockets() == 1; }, test_peer::time_left()))
        << "open sockets: " << h.server.live_sockets();
}

} // namespace
