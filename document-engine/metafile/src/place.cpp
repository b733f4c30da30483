// Placing a parsed metafile on a page, and laying out its text runs.
#include "scribola_metafile/picture.hpp"

#include <tuple>
#include <algorithm>
#include <cmath>
#include "core_base/text.hpp"

namespace scribola_metafile {

namespace place {

CropWindow crop_window(const Crop& c) {
    auto norm = [](float v) { return std::isfinite(v) ? std::clamp(double(v), 0.0, 1.0) : 0.0; };
    double l = std::min(norm(c.left), 0.995), t = std::min(norm(c.top), 0.995);
    double r = norm(c.right), b = norm(c.bottom);
    return {l, t, std::max(1 - l - r, 0.005), std::max(1 - t - b, 0.005)};
}

} // namespace place

std::optional<Affine> Picture::fit(double x0, double y0, double x1, double y1, const Crop& crop) const {
    auto win = place::crop_window(crop);
    double sx = (x1 - x0) / (win.width * width), sy = (y1 - y0) / (win.height * height);
    if (!std::isfinite(sx) || !std::isfinite(sy) || !(sx > 0) || !(sy > 0)) return std::nullopt;
    return Affine{sx, 0, 0, sy, x0 - win.left * width * sx, y0 - win.top * height * sy};
}

namespace {
bool in_range(double v) { return std::isfinite(v) && std::fabs(v) < 1000000; }

// Whether every figure of the path starts with a move and every close ends
// an open figure, so that placing it changes none of its commands.
bool well_formed(const std::vector<uint8_t>& kinds) {
    bool open = false;
    for (uint8_t kind : kinds) {
        if (kind > 3 || (kind != 0 && !open)) return false;
        open = kind != 3;
    }
    return true;
}
} // namespace

std::vector<place::PlacedItem> Picture::place(double x0, double y0, double x1, double y1,
                                              const Crop& crop) const {
    std::vector<place::PlacedItem> out;
    auto fitted = fit(x0, y0, x1, y1, crop);
    if (!fitted) return out;
    const Affine& m = *fitted;
    out.reserve(items.size());
    auto tx = [&](double x, double y) {
        return std::make_pair(m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f);
    };
    for (size_t i = 0; i < items.size(); ++i) {
        if (auto* s = std::get_if<Shape>(&items[i])) {
            const auto& kinds = s->commands.kinds();
            const auto& coords = s->commands.coords();
            place::PlacedShape ps;
            ps.fill = s->fill;
            ps.filled = s->filled;
            ps.even_odd = s->even_odd;
            double bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
            auto mapped = [&](double x, double y) {
                auto p = tx(x, y);
                bx0 = std::min(bx0, p.first), by0 = std::min(by0, p.second);
                bx1 = std::max(bx1, p.first), by1 = std::max(by1, p.second);
                return p;
            };
            if (well_formed(kinds)) {
                // Every command is kept as it is: only its points move.
                ps.path.assign_mapped(s->commands, mapped);
            } else {
                // A line or curve with no open figure starts one where the
                // last move was; a close with none open is dropped.
                ps.path.reserve(kinds.size() + 1, coords.size() / 2 + 1);
                bool open = false;
                double mx = 0, my = 0;
                auto push = [&](uint8_t kind, const float* pts) {
                    double xy[6];
                    for (int k = 0; k < Shape::Path::points_of(kind); ++k)
                        std::tie(xy[2 * k], xy[2 * k + 1]) = mapped(pts[2 * k], pts[2 * k + 1]);
                    ps.path.push(kind, xy);
                };
                const float* pts = coords.data();
                for (uint8_t kind : kinds) {
                    switch (kind) {
                    case 0:
                        push(0, pts);
                        mx = pts[0], my = pts[1];
                        open = true;
                        break;
                    case 1:
                    case 2:
                        if (!open) {
                            const float at[2] = {float(mx), float(my)};
                            push(0, at);
                            open = true;
                        }
                        push(kind, pts);
                        break;
                    default:
                        if (open) ps.path.push(3, nullptr);
                        open = false;
                        break;
                    }
                    pts += 2 * Shape::Path::points_of(kind);
                }
            }
            if (!in_range(bx0) || !in_range(by0) || !in_range(bx1) || !in_range(by1)) continue;
            if (s->stroke)
                ps.stroke = std::make_pair(s->stroke->color,
                                           s->stroke->width * (std::fabs(m.a) + std::fabs(m.d)) / 2);
            out.push_back(std::move(ps));
        } else if (auto* im = std::get_if<Image>(&items[i])) {
            double xs[4], ys[4];
            std::tie(xs[0], ys[0]) = tx(im->x, im->y);
            std::tie(xs[1], ys[1]) = tx(im->x + im->width, im->y);
            std::tie(xs[2], ys[2]) = tx(im->x, im->y + im->height);
            std::tie(xs[3], ys[3]) = tx(im->x + im->width, im->y + im->height);
            double ax = *std::min_element(xs, xs + 4), bx = *std::max_element(xs, xs + 4);
            double ay = *std::min_element(ys, ys + 4), by = *std::max_element(ys, ys + 4);
            if (!in_range(ax) || !in_range(bx) || !in_range(ay) || !in_range(by)) continue;
            if (!(bx - ax > 0.000001) || !(by - ay > 0.000001)) continue;
            out.push_back(place::PlacedImage{i, ax, ay, bx, by});
        } else if (auto* t = std::get_if<Text>(&items[i])) {
            auto [px, py] = tx(t->x, t->y);
            if (!in_range(px) || !in_range(py)) continue;
            double c = std::cos(t->angle), s = std::sin(t->angle);
            Affine mat{m.a * c + m.c * s, m.b * c + m.d * s, m.a * -s + m.c * c, m.b * -s + m.d * c,
                       px, py};
            out.push_back(place::PlacedText{i, mat});
        }
    }
    return out;
}

std::optional<TextLayout> Text::layout(const std::vector<GlyphInput>& glyphs, double upem,
                                       double ascent, double descent) const {
    if (!(upem > 0) || !std::isfinite(upem)) upem = 1000;
    double em = size;
    if (cell_height && ascent + descent > 0 && std::isfinite(ascent + descent))
        em = upem * size / (ascent + descent);
    if (!(em > 0) || !std::isfinite(em)) return std::nullopt;
    double scale = em / upem;
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if (!core_base::text::utf8_continuation(text[i])) starts.push_back(i);
    bool use_adv = advances.size() == starts.size();
    std::vector<double> adv_pos;
    double sum = 0;
    if (use_adv)
        for (float a : advances) {
            adv_pos.push_back(sum);
            sum += a;
        }
    TextLayout out;
    out.size = em;
    double pen = 0, char_pen = 0;
    size_t prev = SIZE_MAX;
    for (const auto& g : glyphs) {
        auto it = std::upper_bound(starts.begin(), starts.end(), g.cluster);
        size_t ch = it == starts.begin() ? 0 : size_t(it - starts.begin()) - 1;
        if (ch != prev) {
            char_pen = pen;
            prev = ch;
        }
        double x = use_adv && ch < adv_pos.size() ? adv_pos[ch] + (pen - char_pen) : pen;
        out.positions.emplace_back(x + g.x_offset * scale, -g.y_offset * scale);
        pen += g.advance * scale;
    }
    double width = use_adv ? sum : pen;
    double hs = h_align == HAlign::Left ? 0 : h_align == HAlign::Centre ? -width / 2 : -width;
    double vs = v_align == VAlign::Top ? ascent * scale : v_align == VAlign::Baseline ? 0 : -descent * scale;
    for (auto& p : out.positions) {
        p.first += hs;
        p.second += vs;
    }
    out.baseline = vs;
    return out;
}

} // namespace scribola_metafile
