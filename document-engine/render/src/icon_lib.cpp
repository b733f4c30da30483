// The icon library: the drawing texts of the table parsed once, the search
// by words, and the drawing of one icon.
#include "scribola_render/icon_lib.hpp"

#include "bands.hpp"

#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <variant>

#include <core_base/case_map.hpp>
#include <core_base/text.hpp>
#include <core_telemetry/log.hpp>

namespace scribola_render {

namespace {

// Reads the small drawing language of the icons and paints its shapes. Text is split into tokens,
// parse_text turns these into polylines through a Builder, with curves already flattened to
// points, and library keeps the result for the whole table from its first use on. The lists in the
// library stand in table order, so a table index also finds an icon's pieces. render looks up that
// index by id and strokes or fills the pieces in bands of rows, while search works on the table's
// words alone.
constexpr double PI = 3.14159265358979323846;

struct Tok {
    bool command = false;
    char letter = 0;
    float number = 0;
};

// Each letter is a token of its own, and commas and white space only separate. A number may begin
// with a sign and ends before the next character that is neither digit nor dot, so "1-2" gives 1
// and -2. There is no exponent form: "1e5" splits into 1, the letter e and 5, and parse_text then
// refuses the e.
core_base::Result<std::vector<Tok>, std::string> tokens(std::string_view text) {
    std::vector<Tok> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto d = core_base::text::utf8_decode(text, i);
        const char c = text[i];
        if (c == ',' || core_base::text::is_white_space(d.c)) {
            i += std::max<std::size_t>(d.length, 1);
            continue;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            out.push_back({true, c, 0});
            ++i;
            continue;
        }
        // The first character is taken whatever it is, which lets a sign in and guarantees
        // progress. A stray symbol ends up in the run and is reported as a bad number.
        std::size_t end = i + std::max<std::size_t>(d.length, 1);
        while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
            ++end;
        const std::string_view run = text.substr(i, end - i);
        std::string_view digits = run;
        // from_chars takes a minus but no plus, so the plus is cut off. A lone "+" is kept and
        // fails below.
        if (digits.size() > 1 && digits.front() == '+')
            digits.remove_prefix(1);
        float v = 0;
        // The whole run must be used up: "1.5.2" stops after 1.5 and is an error.
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (ec != std::errc() || p != digits.data() + digits.size() || !std::isfinite(v))
            return core_base::err("bad number " + std::string(run));
        out.push_back({false, 0, v});
        i = end;
    }
    return out;
}

using Pt = std::pair<float, float>;

// Collects finished pieces in out and the polyline being drawn in current. A shape with its own
// outline goes through closed_shape, which first finishes the polyline in progress.
struct Builder {
    bool fill = false;
    std::vector<Piece> out;
    std::vector<Pt> current;
    bool open = false; // a current polyline exists

    void end(bool closed) {
        // A polyline of fewer than two points, such as a lone M, leaves no piece. Filled pieces
        // are marked closed even without a Z.
        if (open && current.size() >= 2)
            out.push_back({std::move(current), closed || fill, fill});
        current.clear();
        open = false;
    }
    void closed_shape(std::vector<Pt> pts) {
        end(false);
        out.push_back({std::move(pts), true, fill});
    }
};

// How many numbers a command takes. Z and unknown letters both give 0, so the caller has to tell
// them apart. No result may exceed 6, the size of the argument array in parse_text.
std::size_t needs(char c) {
    switch (c) {
    case 'M':
    case 'L': return 2;
    case 'Q': return 4;
    case 'C': return 6;
    case 'A':
    case 'R': return 5;
    case 'O': return 3;
    default: return 0;
    }
}

core_base::Result<std::vector<Piece>, std::string> parse_text(std::string_view text, bool fill) {
    SEVO_TRY(auto toks, tokens(text));
    Builder b;
    b.fill = fill;
    std::size_t i = 0;
    char repeat = 0; // the command further numbers continue
    while (i < toks.size()) {
        char cmd = 0;
        if (toks[i].command) {
            cmd = toks[i].letter;
            ++i;
            if (cmd < 'A' || cmd > 'Z' || (needs(cmd) == 0 && cmd != 'Z'))
                return core_base::err("unknown command '" + std::string(1, cmd) + "'");
        } else {
            // Numbers without a letter continue the last command, and after M they count as L: "M
            // 0 0 10 0 10 10" draws two lines. A, O, R and Z set repeat to 0, so numbers after
            // them are an error.
            if (!repeat)
                return core_base::err(std::string("number without a command"));
            cmd = repeat;
        }
        const std::size_t n = needs(cmd);
        float a[6] = {};
        for (std::size_t k = 0; k < n; ++k) {
            if (i >= toks.size() || toks[i].command)
                return core_base::err(std::string(1, cmd) + " needs " + std::to_string(n) + " numbers");
            a[k] = toks[i++].number;
        }
        switch (cmd) {
        case 'M':
            b.end(false);
            b.open = true;
            b.current.push_back({a[0], a[1]});
            repeat = 'L';
            break;
        case 'L':
        case 'Q':
        case 'C': {
            if (!b.open || b.current.empty())
                return core_base::err(std::string(1, cmd) + " without a current point");
            // Copied by value, because the push_back calls below may move the vector's storage
            // while the curve still needs its start point.
            const Pt p0 = b.current.back();
            if (cmd == 'L') {
                b.current.push_back({a[0], a[1]});
            } else if (cmd == 'Q') {
                // Starts at 1 since p0 is already in the polyline. The last step has t = 1 and u =
                // 0, which lands on the end point.
                for (int k = 1; k <= 12; ++k) {
                    const float t = float(k) / 12, u = 1 - t;
                    b.current.push_back({u * u * p0.first + 2 * u * t * a[0] + t * t * a[2],
                                         u * u * p0.second + 2 * u * t * a[1] + t * t * a[3]});
                }
            } else {
                for (int k = 1; k <= 16; ++k) {
                    const float t = float(k) / 16, u = 1 - t;
                    b.current.push_back(
                        {u * u * u * p0.first + 3 * u * u * t * a[0] + 3 * u * t * t * a[2] + t * t * t * a[4],
                         u * u * u * p0.second + 3 * u * u * t * a[1] + 3 * u * t * t * a[3] + t * t * t * a[5]});
                }
            }
            repeat = cmd;
            break;
        }
        case 'A': {
            const float r = a[2], a0 = a[3], a1 = a[4];
            if (!(r > 0) || std::fabs(a1 - a0) > 720)
                return core_base::err(std::string("bad arc"));
            // One step for each 7.5 degrees begun, and at least two: a quarter circle takes 12
            // steps and adds 13 points. The limit of 720 degrees above keeps this count under 100.
            const int steps = std::max(int(std::ceil(std::fabs(a1 - a0) / 7.5f)), 2);
            // An arc carries on the open polyline, if there is one, with a straight line to its
            // first point; otherwise it starts a new one. L, Q and C may follow from its end.
            b.open = true;
            for (int k = 0; k <= steps; ++k) {
                const double ang = (a0 + (a1 - a0) * double(k) / steps) * PI / 180;
                b.current.push_back({float(a[0] + r * std::cos(ang)), float(a[1] + r * std::sin(ang))});
            }
            repeat = 0;
            break;
        }
        case 'O': {
            if (!(a[2] > 0))
                return core_base::err(std::string("bad circle"));
            std::vector<Pt> pts;
            // The 48 points stop at 352.5 degrees; closing the shape draws the last side.
            for (int k = 0; k < 48; ++k) {
                const double ang = k * 7.5 * PI / 180;
                pts.push_back({float(a[0] + a[2] * std::cos(ang)), float(a[1] + a[2] * std::sin(ang))});
            }
            b.closed_shape(std::move(pts));
            repeat = 0;
            break;
        }
        case 'R': {
            const float x = a[0], y = a[1], w = a[2], h = a[3];
            if (!(w > 0) || !(h > 0))
                return core_base::err(std::string("bad rectangle"));
            // The radius can't pass half the shorter side: a 10 by 4 rectangle asked for 9 gets 2.
            const float r = std::clamp(a[4], 0.0f, std::min(w, h) / 2);
            const Pt centres[4] = {{x + r, y + r}, {x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}};
            std::vector<Pt> pts;
            for (int c = 0; c < 4; ++c) {
                for (int k = 0; k < 7; ++k) {
                    // Each corner turns 90 degrees in steps of 15, starting from the left side at
                    // 180 degrees, and the four corners follow one another around the rectangle.
                    const double ang = (180 + 90 * c + 15 * k) * PI / 180;
                    const float dx = r == 0 ? 0 : float(r * std::cos(ang));
                    const float dy = r == 0 ? 0 : float(r * std::sin(ang));
                    const Pt p{centres[c].first + dx, centres[c].second + dy};
                    // With radius 0 the seven points of a corner coincide, and dropping repeats
                    // leaves just the four corners.
                    if (pts.empty() || pts.back() != p)
                        pts.push_back(p);
                }
            }
            b.closed_shape(std::move(pts));
            repeat = 0;
            break;
        }
        case 'Z':
            b.end(true);
            repeat = 0;
            break;
        default: break;
        }
    }
    b.end(false);
    return std::move(b.out);
}

struct Library {
    std::vector<std::vector<Piece>> parsed;
};

// Parsed by the first caller under call_once; others arriving meanwhile wait for it. After that
// the lists are only read, so threads may share them.
const Library& library() {
    static std::once_flag once;
    static Library lib;
    std::call_once(once, [] {
        for (const Icon& icon : icon_lib::table()) {
            auto r = Icon::parse(icon);
            if (!r) {
                SEVO_ERROR("scribola_render::icon_lib", "icon library: " + r.error());
                // An icon that fails to parse still gets an empty entry; without it the entries
                // after it would no longer match their table index.
                lib.parsed.emplace_back();
            } else {
                lib.parsed.push_back(std::move(*r));
            }
        }
    });
    return lib;
}

std::string lowered(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto d = core_base::text::utf8_decode(s, i);
        core_base::text::append_case_mapped(out, d.c, core_base::text::Case::Lower);
        i += std::max<std::size_t>(d.length, 1);
    }
    return out;
}

} // namespace

// Kind 1 is filled and any other kind is stroked. The first text with an error fails the whole
// icon, and the pieces read before it are dropped.
core_base::Result<std::vector<Piece>, std::string> Icon::parse(const Icon& icon) {
    std::vector<Piece> all;
    for (const auto& [kind, text] : icon.pieces) {
        auto r = parse_text(text, kind == 1);
        if (!r)
            return core_base::err(std::string(icon.id) + ": " + r.error());
        for (auto& p : *r)
            all.push_back(std::move(p));
    }
    return all;
}

namespace icon_lib {

// An index past the end gives a shared empty list. Both lists are static, so the reference stays
// valid.
const std::vector<Piece>& pieces(std::size_t i) {
    static const std::vector<Piece> none;
    const auto& lib = library();
    return i < lib.parsed.size() ? lib.parsed[i] : none;
}

// Every word of the query must occur somewhere in the icon's id, title, category name or keywords,
// in any order and also inside a longer word. A query without words matches the whole category.
std::vector<const Icon*> search(std::string_view query, std::uint8_t category) {
    std::vector<std::string> words;
    std::size_t i = 0, start = 0;
    auto flush = [&](std::size_t end) {
        if (end > start)
            words.push_back(lowered(query.substr(start, end - start)));
    };
    while (i < query.size()) {
        const auto d = core_base::text::utf8_decode(query, i);
        const std::size_t len = std::max<std::size_t>(d.length, 1);
        if (core_base::text::is_white_space(d.c)) {
            // The word is taken before start moves past the white space. Runs of white space add
            // nothing, since flush skips an empty range.
            flush(i);
            start = i + len;
        }
        i += len;
    }
    flush(query.size());
    std::vector<const Icon*> out;
    for (const Icon& icon : table()) {
        if (category != ANY_CATEGORY && icon.category != category)
            continue;
        const std::string title = lowered(icon.title);
        const std::string cat = icon.category < CATEGORIES.size() ? lowered(CATEGORIES[icon.category]) : "";
        bool all = true;
        for (const auto& w : words) {
            // Only the title and category name are lowered here. Ids and keywords are compared as
            // stored, so a capital letter in them can't match a lowered word.
            bool found = icon.id.find(w) != std::string_view::npos || title.find(w) != std::string::npos ||
                         cat.find(w) != std::string::npos;
            for (const auto k : icon.keywords)
                found = found || k.find(w) != std::string_view::npos;
            if (!found) {
                all = false;
                break;
            }
        }
        if (all)
            out.push_back(&icon);
    }
    return out;
}

Rendered render(const Icon& icon, std::uint32_t size, std::uint32_t rgb) {
    size = std::clamp<std::uint32_t>(size, 8, 4096);
    Rendered out;
    out.width = out.height = size;
    out.pixels.assign(std::size_t(size) * size * 4, 0);
    const auto list = table();
    std::size_t index = list.size();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == icon.id)
            index = i;
    // An icon whose id is not in the table gives a fully transparent square of the clamped size.
    if (index == list.size())
        return out;
    // Fetched before the bands start, so a first-time parse of the table runs on the calling
    // thread.
    const auto& ps = pieces(index);
    // Drawn as the pages are: cairo, premultiplied, in bands of rows on
    // worker threads, each band a surface of its own over its rows.
    draw_in_bands(size, [&](std::uint32_t top, std::uint32_t rows) {
        std::uint8_t* band = out.pixels.data() + std::size_t(top) * size * 4;
        cairo_surface_t* surface =
            cairo_image_surface_create_for_data(band, CAIRO_FORMAT_ARGB32, int(size), int(rows), int(size) * 4);
        cairo_t* cr = cairo_create(surface);
        // Icons are drawn on a grid of 24 units: at size 48, k is 2 and the line width of 2 units
        // becomes 4 pixels.
        const double k = size / 24.0;
        // The shift comes before the scale, so it counts in pixels: with k = 2 and top = 64, y =
        // 40 lands on 80 - 64 = row 16 of the band.
        cairo_translate(cr, 0, -double(top));
        cairo_scale(cr, k, k);
        // Red sits in the lowest byte: 0x336699 means red 0x99, green 0x66 and blue 0x33.
        cairo_set_source_rgba(cr, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0,
                              1);
        cairo_set_line_width(cr, 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_miter_limit(cr, 4);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        for (const Piece& p : ps) {
            if (p.points.empty())
                continue;
            cairo_new_path(cr);
            cairo_move_to(cr, p.points[0].first, p.points[0].second);
            for (std::size_t i = 1; i < p.points.size(); ++i)
                cairo_line_to(cr, p.points[i].first, p.points[i].second);
            if (p.closed)
                cairo_close_path(cr);
            if (p.fill)
                cairo_fill(cr);
            else
                cairo_stroke(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        // Reorders only this band's own rows, and only after the flush has put the finished words
        // into them.
        argb_words_to_rgba(band, std::size_t(size) * rows);
    });
    return out;
}

} // namespace icon_lib
} // namespace scribola_render
