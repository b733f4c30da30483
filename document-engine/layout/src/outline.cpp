/*
 * Finds the outline along which text wraps around an object with tight or through wrapping, and
 * returns nothing where there is none. A stored wrap polygon goes first, then a shape's own
 * outline, then a trace of the picture's alpha channel. The trace lays a coarse grid over the
 * cropped picture, takes the outer opaque cells of each grid row and returns their simplified
 * convex hull in fractions of the crop window. Only traces go through the layout cache, because
 * they need the whole picture decoded.
 */
#include "scribola_layout/outline.hpp"
#include "scribola_doc/object_helpers.hpp"

#include "scribola_doc/para.hpp"
#include "scribola_doc/shape_effects.hpp"
#include "scribola_doc/wrap.hpp"
#include "scribola_geom/picture.hpp"
#include "scribola_metafile/picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace scribola_layout {
namespace {

using scribola_doc::para::InlineObject;
namespace pic = scribola_geom::picture;

constexpr std::uint32_t max_side = 8192;
constexpr std::size_t max_outline_entries = 255;

// The alpha of each pixel, or nothing for colour types without alpha.
std::optional<std::vector<std::uint8_t>> alpha_of(const pic::Image &img) {
    // Widened before multiplying, so the product isn't computed in 32 bits.
    const std::size_t count = std::size_t(img.width) * img.height;
    // Bytes per pixel, and the offset of the alpha sample within a pixel.
    std::size_t step = 0, at = 0;
    switch (img.color) {
    case pic::ColorType::La8: step = 2, at = 1; break;
    case pic::ColorType::Rgba8: step = 4, at = 3; break;
    // Has the same step as Rgba8, so the loop below needs the offset as well to tell the two
    // apart.
    case pic::ColorType::La16: step = 4, at = 2; break;
    case pic::ColorType::Rgba16: step = 8, at = 6; break;
    case pic::ColorType::Rgba32F: step = 16, at = 12; break;
    default: return std::nullopt;
    }
    // A buffer shorter than its dimensions promise is refused, as the loop would read past its
    // end.
    if (img.pixels.size() < count * step) return std::nullopt;
    std::vector<std::uint8_t> a(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t *p = img.pixels.data() + i * step + at;
        if (step == 16) {
            float f;
            std::memcpy(&f, p, 4);
            // Rounds to the nearest step, so 0.5 becomes 128; infinite or NaN alpha counts as
            // transparent.
            a[i] = std::isfinite(f) ? std::uint8_t(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f) : 0;
        } else if (step == 4 && at == 2) {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            // Keeps the upper byte of the 16-bit value: 0x80FF becomes 0x80.
            a[i] = std::uint8_t(v >> 8);
        } else if (step == 8) {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            a[i] = std::uint8_t(v >> 8);
        } else {
            a[i] = *p;
        }
    }
    return a;
}

std::optional<Outline> trace(std::string_view bytes, const float crop[4]) {
    auto probed = pic::probe(bytes);
    if (!probed) return std::nullopt;
    const auto &pr = *probed;
    // Decided from the probed header before the costly decode: JPEG carries no alpha, and very
    // large pictures are skipped.
    if (pr.format == pic::PictureFormat::Jpeg || pr.width > max_side || pr.height > max_side) return std::nullopt;
    auto decoded = pr.decode(pic::decode_budget);
    if (!decoded) return std::nullopt;
    const auto &img = *decoded;
    const auto alpha = alpha_of(img);
    if (!alpha) return std::nullopt;
    const std::int64_t W = img.width, H = img.height;
    const auto win = scribola_metafile::place::crop_window({crop[0], crop[1], crop[2], crop[3]});
    // Rounding down at the near edge and up at the far edge takes in pixels that the crop window
    // covers only in part.
    const std::int64_t x0 = std::min<std::int64_t>(W, std::int64_t(std::floor(win.left * double(W))));
    const std::int64_t x1 =
        std::min(std::max<std::int64_t>(std::int64_t(std::ceil((win.left + win.width) * double(W))), x0), W);
    const std::int64_t y0 = std::min<std::int64_t>(H, std::int64_t(std::floor(win.top * double(H))));
    const std::int64_t y1 =
        std::min(std::max<std::int64_t>(std::int64_t(std::ceil((win.top + win.height) * double(H))), y0), H);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    // The cell side is chosen so that the longer side has at most 48 cells. A window of 1000 by
    // 500 pixels gives L 21, M 48 and N 24.
    const std::int64_t L = std::max<std::int64_t>(1, (std::max(x1 - x0, y1 - y0) + 47) / 48);
    const std::int64_t M = std::clamp<std::int64_t>((x1 - x0 + L - 1) / L, 1, 1024);
    const std::int64_t N = std::clamp<std::int64_t>((y1 - y0 + L - 1) / L, 1, 1024);
    // Large cells are sampled, not read in full: with L 21 each second pixel in each second row is
    // looked at.
    const std::int64_t S = L > 15 ? L / 8 : 1;
    auto opaque = [&](std::int64_t cx, std::int64_t cy) {
        // One sampled pixel of alpha 128 or more makes the cell opaque. The limits cut the last
        // cells off at the window's edge.
        for (std::int64_t y = y0 + cy * L; y < std::min(y0 + (cy + 1) * L, y1); y += S)
            for (std::int64_t x = x0 + cx * L; x < std::min(x0 + (cx + 1) * L, x1); x += S)
                if ((*alpha)[std::size_t(y * W + x)] >= 128) return true;
        return false;
    };
    std::vector<scribola_doc::wrap::IPoint> pts;
    bool every_row_full = true;
    for (std::int64_t row = 0; row < N; ++row) {
        std::int64_t l = -1, r = -1;
        for (std::int64_t c = 0; c < M; ++c)
            if (opaque(c, row)) {
                l = c;
                break;
            }
        if (l >= 0)
            for (std::int64_t c = M - 1; c >= l; --c)
                if (opaque(c, row)) {
                    r = c;
                    break;
                }
        // Only the outer cells count; holes inside a row don't affect the result, while an empty
        // row clears the flag.
        if (l != 0 || r != M - 1) every_row_full = false;
        if (l < 0) continue;
        const auto i32 = [](std::int64_t v) { return std::int32_t(v); };
        // Adds the corners of the outer cells, so that the hull encloses them whole: row 3 with l
        // 2 and r 4 gives x 2 and 5 at y 3 and 4.
        pts.push_back({i32(l), i32(row)});
        pts.push_back({i32(l), i32(row + 1)});
        pts.push_back({i32(r + 1), i32(row)});
        pts.push_back({i32(r + 1), i32(row + 1)});
    }
    // A picture opaque at both edges in all rows wraps like its frame, and a fully transparent one
    // has nothing to wrap around.
    if (every_row_full || pts.empty()) return std::nullopt;
    auto hull = scribola_doc::wrap::simplify_convex(scribola_doc::wrap::convex_hull(std::move(pts)), 64);
    if (hull.size() < 3) return std::nullopt;
    auto out = std::make_shared<std::vector<std::pair<float, float>>>();
    const double vw = win.width * double(W), vh = win.height * double(H);
    for (const auto &[hx, hy] : hull) {
        const double ux = double(hx) / double(M), uy = double(hy) / double(N);
        // Goes from cells to pixels to a fraction of the window: with L 21 and no crop, cell edge
        // 10 is pixel 210, or 0.21 of a width of 1000.
        const double fx = (ux * double(L * M) + double(x0) - win.left * double(W)) / vw;
        const double fy = (uy * double(L * N) + double(y0) - win.top * double(H)) / vh;
        // The last cell may reach beyond the window, as 48 cells of 21 make 1008 pixels, so the
        // result is clamped to 1.
        out->emplace_back(float(std::clamp(fx, 0.0, 1.0)), float(std::clamp(fy, 0.0, 1.0)));
    }
    return Outline(std::move(out));
}

} // namespace

std::optional<Outline> picture_wrap_outline(const Media &media, LayoutCache &cache, const InlineObject &object) {
    const auto *fl = scribola_doc::para::placement_of(object);
    using scribola_doc::para::WrapMode;
    if (!fl || (fl->wrap != WrapMode::Tight && fl->wrap != WrapMode::Through)) return std::nullopt;
    // A stored polygon takes precedence over shape and picture. Its coordinates run to 21600 per
    // side, so 10800 becomes 0.5; points after the first 1024 are dropped.
    if (fl->wrap_polygon) {
        auto out = std::make_shared<std::vector<std::pair<float, float>>>();
        for (const auto &[x, y] : fl->wrap_polygon->points) {
            if (out->size() >= 1024) break;
            out->emplace_back(float(x) / 21600.0f, float(y) / 21600.0f);
        }
        return Outline(std::move(out));
    }
    // A preset shape wraps along its own outline (none for shapes whose
    // outline is their frame).
    if (const auto *sh = object.as<InlineObject::Shape>()) {
        auto outline = scribola_doc::wrap::shape_outline(sh->kind, sh->extra.corner, sh->w, sh->h);
        if (!outline) return std::nullopt;
        return Outline(std::make_shared<std::vector<std::pair<float, float>>>(std::move(*outline)));
    }
    const auto *img = object.as<InlineObject::Image>();
    if (!img) return std::nullopt;
    auto it = media.find(img->media);
    if (it == media.end() || !it->second) return std::nullopt;
    const auto &bytes = *it->second;
    // The address and length of the bytes are part of the key beside the media id, so other data
    // under the same id doesn't match the old entry.
    OutlineKey key{img->media, reinterpret_cast<std::uintptr_t>(it->second.get()), bytes.size(), {}};
    for (int i = 0; i < 4; ++i) std::memcpy(&key.crop[i], &img->crop[i], 4);
    // An entry may also hold an empty result, which keeps a picture without an outline from being
    // decoded again at each layout.
    if (auto hit = cache.outlines.find(key); hit != cache.outlines.end()) return hit->second;
    auto traced = trace({reinterpret_cast<const char *>(bytes.data()), bytes.size()}, img->crop);
    // The whole map is dropped when it has grown past the limit; entries still needed are simply
    // traced again.
    if (cache.outlines.size() > max_outline_entries) cache.outlines.clear();
    cache.outlines.emplace(std::move(key), traced);
    return traced;
}

} // namespace scribola_layout
