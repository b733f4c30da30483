// Repainting only where a frame changed: the damage found from two scenes,
// the window's picture as patches over a whole drawing, and the scene a
// window keeps for the comparison.
#include "damage.hpp"
#include "gtk_picture.hpp"
#include "render.hpp"

#include "gui/headless.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace gui;

namespace {

Primitive quad(Bounds b, std::uint32_t colour, Bounds mask = bounds(0, 0, 400, 300)) {
    return Primitive{fill(b, rgb(colour)), mask, 1, 0};
}

Scene scene_of(std::vector<Primitive> primitives) {
    Scene s;
    s.primitives = std::move(primitives);
    return s;
}

// A pen's stroke as the handwriting lays it out: a body of small squares
// along a wave, two triangles a square, and after all of them a cap of one
// triangle on each square, so that a longer stroke puts its new squares in
// the middle of the list.
Path stroke(int squares, Point at = {20, 40}) {
    Path p;
    auto centre = [&](int k) {
        return Point{at.x + float(k) * 0.9f, at.y + 12 * std::sin(float(k) * 0.06f)};
    };
    for (int k = 0; k < squares; ++k) {
        const Point c = centre(k);
        p.triangle({{c.x - 2, c.y - 2}, 1}, {{c.x + 2, c.y - 2}, 1}, {{c.x + 2, c.y + 2}, 1});
        p.triangle({{c.x - 2, c.y - 2}, 1}, {{c.x + 2, c.y + 2}, 1}, {{c.x - 2, c.y + 2}, 1});
    }
    for (int k = 0; k < squares; ++k) {
        const Point c = centre(k);
        p.triangle({{c.x - 1, c.y - 3}, 1}, {{c.x + 1, c.y - 3}, 1}, {{c.x, c.y + 3}, 1});
    }
    return p;
}

Primitive ink(Path path, Hsla colour) {
    return Primitive{PathPrim{std::move(path), colour, std::nullopt}, bounds(0, 0, 400, 300), 1, 0};
}

bool covers(const std::vector<Bounds> &rects, const Bounds &b) {
    // Every whole pixel of b lies in one of the rectangles.
    for (float y = std::floor(b.top()); y < b.bottom(); ++y)
        for (float x = std::floor(b.left()); x < b.right(); ++x) {
            bool in = false;
            for (const Bounds &r : rects)
                in = in || r.contains({x + 0.5f, y + 0.5f});
            if (!in)
                return false;
        }
    return true;
}

float total_area(const std::vector<Bounds> &rects) {
    float a = 0;
    for (const Bounds &r : rects)
        a += area_of(r);
    return a;
}

} // namespace

// What changed is covered, and little else: a primitive recoloured, put in,
// painted in another order over its neighbour, cut by its clip; a frame
// where most things moved is new all over.
TEST(SceneDamage, CoversWhatChangedAndLittleElse) {
    const Primitive bg = quad(bounds(0, 0, 400, 300), 0xFFFFFF);
    const Primitive a = quad(bounds(10, 10, 50, 20), 0xFF0000);
    const Primitive b = quad(bounds(40, 15, 50, 20), 0x00FF00);
    const Primitive c = quad(bounds(200.5f, 100.25f, 30, 10), 0x0000FF);
    std::vector<Primitive> row, moved;
    for (int i = 0; i < 80; ++i) {
        row.push_back(quad(bounds(5, float(i) * 3, 100, 3), 0x101010u * std::uint32_t(i % 8)));
        moved.push_back(
            quad(bounds(5, float(i) * 3 + 1, 100, 3), 0x101010u * std::uint32_t(i % 8)));
    }
    struct Case {
        std::string name;
        std::vector<Primitive> before, after;
        bool everything;
        std::vector<Bounds> changed; // must be covered
        float most;                  // the area damaged at most
    };
    const Case cases[] = {
        {"the same frame", {bg, a, b}, {bg, a, b}, false, {}, 0},
        {"one recoloured",
         {bg, a, b},
         {bg, a, quad(bounds(40, 15, 50, 20), 0x0000FF)},
         false,
         {bounds(40, 15, 50, 20)},
         52 * 22},
        {"one put in the middle",
         {bg, a, b},
         {bg, a, c, b},
         false,
         {bounds(200, 100, 31, 11)},
         33 * 13},
        {"two painted the other way round",
         {bg, a, b},
         {bg, b, a},
         false,
         {bounds(40, 15, 20, 15)},
         2 * 52 * 22},
        {"cut by its clip",
         {bg, quad(bounds(10, 10, 50, 20), 0xFF0000, bounds(0, 0, 30, 300))},
         {bg, quad(bounds(10, 10, 50, 20), 0x00FFFF, bounds(0, 0, 30, 300))},
         false,
         {bounds(10, 10, 20, 20)},
         21 * 22},
        {"most of it moved", row, moved, true, {}, 0},
    };
    for (const Case &k : cases) {
        TEST_ROW(cases, k);
        const Damage d = scene_damage(scene_of(k.before), scene_of(k.after), {400, 300});
        EXPECT_EQ(d.everything, k.everything);
        if (k.everything)
            continue;
        for (const Bounds &r : k.changed)
            EXPECT_TRUE(covers(d.rects, r));
        EXPECT_LE(total_area(d.rects), k.most);
        for (const Bounds &r : d.rects) // whole pixels
            EXPECT_EQ(r, bounds(std::floor(r.left()), std::floor(r.top()), std::ceil(r.size.width),
                                std::ceil(r.size.height)));
    }
}

// A fill paints the union of its triangles: a stroke that grows, with its
// new triangles in the middle of the list, damages where those are; one that
// changes colour damages all of it.
TEST(SceneDamage, AGrowingStrokeDamagesOnlyWhereItGrew) {
    const Hsla ink_colour = rgb(0x5F7434);
    const Scene before =
        scene_of({quad(bounds(0, 0, 400, 300), 0xFFFFFF), ink(stroke(200), ink_colour)});
    const Scene after =
        scene_of({quad(bounds(0, 0, 400, 300), 0xFFFFFF), ink(stroke(204), ink_colour)});
    const Damage grown = scene_damage(before, after, {400, 300});
    ASSERT_FALSE(grown.everything);
    const Bounds whole = stroke(204).bounds();
    // The four new squares, at x 20 + 0.9 k for k = 200 .. 203, and their caps.
    EXPECT_TRUE(
        covers(grown.rects, bounds(20 + 0.9f * 200 - 2, 40 + 12 * std::sin(12.f) - 3, 6, 6)));
    EXPECT_LT(total_area(grown.rects), area_of(whole) / 10);

    const Scene recoloured =
        scene_of({quad(bounds(0, 0, 400, 300), 0xFFFFFF), ink(stroke(204), rgb(0x1D1C1D))});
    const Damage faded = scene_damage(after, recoloured, {400, 300});
    EXPECT_TRUE(covers(faded.rects, whole));
}

namespace {

// The pixels of a drawing, white first, as 0xAARRGGBB words.
std::vector<std::uint32_t> pixels(int w, int h, const std::function<void(cairo_t *)> &draw) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t *cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    std::vector<std::uint32_t> out(std::size_t(w) * std::size_t(h));
    const unsigned char *data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[std::size_t(y) * std::size_t(w)],
                    data + std::ptrdiff_t(y) * cairo_image_surface_get_stride(s),
                    std::size_t(w) * 4);
    cairo_surface_destroy(s);
    return out;
}

// The largest difference of one colour channel between two drawings.
int largest_difference(const std::vector<std::uint32_t> &a, const std::vector<std::uint32_t> &b) {
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16, 24})
            most =
                std::max(most, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
    return most;
}

} // namespace

// Frame after frame of a stroke being written beside a blinking caret, then
// fading to its final colour, then a change of the whole window: the
// picture GTK is handed (the drawing and the patches over it) shows what a
// drawing of the whole frame shows, and only the last frame draws it whole.
// A channel may differ by one where a fill is painted through its kept
// coverage instead of filled.
TEST(PatchedPicture, PatchesShowWhatAWholeDrawingShows) {
    constexpr int W = 400, H = 160;
    // The node types are registered as the toolkit starts, which needs no
    // display for nodes alone.
    g_type_ensure(GSK_TYPE_CAIRO_NODE);
    g_type_ensure(GSK_TYPE_CONTAINER_NODE);
    PatchedPicture picture;
    RenderCache cache;
    Scene shown;
    auto frame = [&](int step) {
        const int written = std::min(step, 40) * 6 + 40;
        const float fade = std::clamp(float(step - 40) / 10.f, 0.f, 1.f);
        const Hsla colour =
            to_hsla(Rgba{0.37f * (1 - fade) + 0.11f * fade, 0.45f * (1 - fade) + 0.11f * fade,
                         0.2f * (1 - fade) + 0.11f * fade, 1});
        std::vector<Primitive> p = {quad(bounds(0, 0, W, H), step > 52 ? 0xEEF0E8 : 0xFFFFFF),
                                    ink(stroke(written), colour),
                                    quad(bounds(30, 120, 340, 30), 0xF3F3F3)};
        if (step % 6 < 3)
            p.push_back(quad(bounds(40, 126, 1, 18), 0x1D1C1D)); // the caret
        return scene_of(std::move(p));
    };
    for (int step = 0; step <= 54; ++step) {
        SCOPED_TRACE("frame " + std::to_string(step));
        const Scene next = frame(step);
        picture.update(next, scene_damage(shown, next, {W, H}), W, H, 1, cache);
        shown = next;
        const auto patched = pixels(W, H, [&](cairo_t *cr) {
            GtkSnapshot *snapshot = gtk_snapshot_new();
            picture.append_to(snapshot);
            if (GskRenderNode *node = gtk_snapshot_free_to_node(snapshot)) {
                gsk_render_node_draw(node, cr);
                gsk_render_node_unref(node);
            }
        });
        RenderCache fresh;
        const auto whole = pixels(W, H, [&](cairo_t *cr) { render_scene(next, cr, fresh); });
        ASSERT_LE(largest_difference(patched, whole), 1);
        EXPECT_EQ(picture.whole_draws(), step <= 52 ? 1u : 2u);
    }
}

// A window that repaints only where frames differ keeps the scene last
// shown: two frames drawn before one is shown are both compared with it.
TEST(PatchedPicture, TheWindowKeepsTheSceneLastShown) {
    TestApp t;
    struct View {
        std::uint32_t colour = 0xFF0000;
        AnyElement render(Window &, Context<View> &) {
            return AnyElement(div().size_full().bg(rgb(colour)));
        }
    };
    TestWindow w = t.open_window<View>({100, 50}, [](Window &, Context<View> &) { return View{}; });
    Window &window = w.window();
    auto root = *std::static_pointer_cast<Entity<View>>(window.root_holder());
    auto paint = [&](std::uint32_t colour) {
        (void)root.update(t.app(), [&](View &v, Context<View> &) { v.colour = colour; });
        window.draw();
    };
    auto colour_of = [](const Scene &s) {
        for (const Primitive &p : s.primitives)
            if (const auto *q = std::get_if<Quad>(&p.kind))
                return q->background.color;
        return Hsla{};
    };
    window.keep_shown_scene();
    paint(0xFF0000);
    window.scene_shown();
    EXPECT_EQ(window.replaced_scene(), nullptr);
    paint(0x00FF00);
    paint(0x0000FF);
    ASSERT_NE(window.replaced_scene(), nullptr);
    EXPECT_EQ(colour_of(*window.replaced_scene()), rgb(0xFF0000));
    EXPECT_EQ(colour_of(window.scene()), rgb(0x0000FF));
    window.scene_shown();
    EXPECT_EQ(window.replaced_scene(), nullptr);
}
