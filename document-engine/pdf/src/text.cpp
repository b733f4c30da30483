// Glyph runs: embeddable fonts per face, the text each glyph stands for,
// left-to-right drawing order, synthetic bold and italic, and outlines for
// faces that cannot be embedded.
#include "exporter.hpp"

#include <core_base/text.hpp>
#include <core_telemetry/log.hpp>

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

namespace scribola_pdf {

namespace text = core_base::text;

std::optional<pdf::Font> Exporter::font_for(const Face& face) {
    if (outline_fonts.count(face.id) || pass_outline_fonts.count(face.id)) return std::nullopt;
    if (auto it = fonts.find(face.id); it != fonts.end()) return it->second.font;
    std::optional<std::vector<pdf::Variation>> vars;
    if (!face.variations.empty()) {
        vars.emplace();
        for (const auto& [tag, value] : face.variations) vars->push_back({tag, value});
    }
    auto made = pdf::font(face.bytes(), face.index, vars);
    core_base::Result<void, pdf::WriteError> trial = made ? pdf::trial_subset(*made)
                                                          : core_base::Result<void, pdf::WriteError>(
                                                                std::move(made).take_err());
    if (made && trial) {
        fonts[face.id] = {&face, *made, {}};
        return *made;
    }
    fonts[face.id] = {&face, std::nullopt, {}};
    const auto& err = trial.error();
    if (err.kind == pdf::WriteError::FontUnreadable) {
        // Proven not embeddable now rather than when the file is finished: its
        // text is drawn as outlines for the rest of the pass.
        pass_outline_fonts.insert(face.id);
        SEVO_WARN("scribola_pdf", "PDF: font " + face.family + " " + face.style + " could not be embedded (" +
                                      err.text() + "); its text is drawn as outlines");
    } else if (!error) {
        error = PdfError{PdfError::Write, 0, err.text()};
    }
    return std::nullopt;
}

std::shared_ptr<const std::unordered_map<std::uint32_t, char32_t>> Exporter::glyph_chars(const Face& face) {
    if (auto it = glyph_maps.find(face.id); it != glyph_maps.end()) return it->second;
    auto map = std::make_shared<std::unordered_map<std::uint32_t, char32_t>>();
    for (const auto& [c, g] : face.chars()) map->emplace(g, c);
    glyph_maps[face.id] = map;
    return map;
}

namespace {

bool boundary(const std::string& s, std::size_t i) {
    return i == s.size() || (i < s.size() && !core_base::text::utf8_continuation(s[i]));
}

bool right_to_left(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto d = text::utf8_decode(s, i);
        i += d.length ? d.length : 1;
        auto dir = u_charDirection(static_cast<UChar32>(d.c));
        if (dir == U_RIGHT_TO_LEFT || dir == U_RIGHT_TO_LEFT_ARABIC) return true;
    }
    return false;
}

} // namespace

namespace {

// Whether the layout's clusters give every glyph its own valid text range.
bool clusters_fit(const std::string& run_text, const std::vector<Draw::Range>& clusters, std::size_t n) {
    if (clusters.size() != n) return false;
    for (const auto& [a, b] : clusters)
        if (!(a < b && b <= run_text.size() && boundary(run_text, a) && boundary(run_text, b))) return false;
    return true;
}

// The characters each glyph stands for in the text layer. A glyph that
// advances nothing and has characters of its own (the alef of a lam-alef
// that a face draws as two glyphs, a mark shaped apart from its letter)
// hands them to the neighbouring glyph whose characters come just before
// them, and stands for nothing itself: a reader of the text then finds the
// word whole, where a character without width inside a letter breaks it.
// Whether the glyph advances nothing, asked of the face once a glyph: the
// text layer asks it of nearly every glyph drawn.
bool advances_nothing(CachedFont& cached, const Face& face, std::uint32_t glyph) {
    if (glyph > 0xFFFF) return face.advance(glyph) == 0;
    if (glyph >= cached.advances.size()) cached.advances.resize(std::size_t(glyph) + 1, 0);
    std::uint8_t& known = cached.advances[glyph];
    if (known == 0) known = face.advance(glyph) == 0 ? 1 : 2;
    return known == 1;
}

std::vector<std::pair<std::size_t, std::size_t>>
text_layer_ranges(CachedFont& cached, const Face& face, const std::vector<Draw::Glyph>& glyphs,
                  std::vector<std::pair<std::size_t, std::size_t>> ranges, std::vector<bool>& silent) {
    const std::size_t n = glyphs.size();
    silent.assign(n, false);
    auto own_cluster = [&](std::size_t i) {
        return (i == 0 || ranges[i - 1] != ranges[i]) && (i + 1 >= n || ranges[i + 1] != ranges[i]);
    };
    for (std::size_t i = 0; i < n && n > 1; ++i) {
        const auto [a, b] = ranges[i];
        if (a >= b || !own_cluster(i) || !advances_nothing(cached, face, glyphs[i].id)) continue;
        for (const std::size_t j : {i - 1, i + 1}) {
            if (j >= n || silent[j] || ranges[j].second != a || advances_nothing(cached, face, glyphs[j].id))
                continue;
            // Every glyph of that neighbour's cluster (they stand together)
            // takes the wider range, so the cluster still shows it once.
            const auto old = ranges[j];
            std::size_t lo = j, hi = j;
            while (lo > 0 && ranges[lo - 1] == old) --lo;
            while (hi + 1 < n && ranges[hi + 1] == old) ++hi;
            for (std::size_t k = lo; k <= hi; ++k) ranges[k] = {old.first, b};
            silent[i] = true;
            break;
        }
    }
    return ranges;
}

} // namespace

std::vector<std::pair<std::size_t, std::size_t>>
glyph_ranges(const std::string& run_text, const std::vector<Draw::Range>& clusters, std::size_t n,
             const std::vector<std::optional<char32_t>>& gchars, std::string* made_text) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (clusters_fit(run_text, clusters, n)) return {clusters.begin(), clusters.end()};
    if (run_text.empty()) {
        std::string made;
        for (std::size_t i = 0; i < n; ++i) {
            auto start = made.size();
            text::utf8_append(made, gchars[i] ? *gchars[i] : U' ');
            out.push_back({start, made.size()});
        }
        if (made_text) *made_text = std::move(made);
        return out;
    }
    std::vector<std::size_t> starts; // byte start of every character
    std::vector<char32_t> chars;
    for (std::size_t i = 0; i < run_text.size();) {
        auto d = text::utf8_decode(run_text, i);
        starts.push_back(i);
        chars.push_back(d.c);
        i += d.length ? d.length : 1;
    }
    const std::size_t total = chars.size();
    auto start_of = [&](std::size_t k) { return k < total ? starts[k] : run_text.size(); };
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t rc = total - k, rg = n - i;
        std::size_t take = 0;
        if (rc == 0) {
            out.push_back(i == 0 ? std::make_pair<std::size_t, std::size_t>(0, run_text.size()) : out.back());
            continue;
        }
        const auto own = gchars[i];
        if (rg == 1) {
            take = rc;
        } else if (rc == rg) {
            take = 1;
        } else if (rc < rg) {
            take = (i == 0 || (own && *own == chars[k])) ? 1 : 0;
        } else {
            const std::size_t w = rc - rg + 1;
            if (own && *own == chars[k]) {
                take = 1;
            } else {
                const auto next = gchars[i + 1];
                if (!next) {
                    take = w;
                } else {
                    take = 0;
                    for (std::size_t j = 1; j < w; ++j)
                        if (chars[k + j] == *next) {
                            take = j;
                            break;
                        }
                    if (take == 0) take = (k + w < total && chars[k + w] == *next) ? w : 1;
                }
            }
        }
        if (take == 0) {
            out.push_back(out.back());
            continue;
        }
        out.push_back({start_of(k), start_of(k + take)});
        k += take;
    }
    return out;
}

std::vector<std::size_t> visual_order(const std::string& run_text, const std::vector<Draw::Glyph>& glyphs,
                                      const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
    struct Group {
        std::vector<std::size_t> members;
        float key = 0;
        std::size_t start = 0;
    };
    std::vector<Group> groups;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (groups.empty() || ranges[i] != ranges[groups.back().members.front()]) {
            groups.push_back({{i}, glyphs[i].x, ranges[i].first});
        } else {
            groups.back().members.push_back(i);
            // Total order of floats: compare as the C++ library's ordering would.
            if (std::isless(glyphs[i].x, groups.back().key)) groups.back().key = glyphs[i].x;
        }
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        if (a.key != b.key) return std::isless(a.key, b.key);
        return a.start < b.start;
    });
    std::vector<std::size_t> order;
    for (auto& g : groups) {
        auto [a, b] = ranges[g.members.front()];
        if (g.members.size() > 1 && b <= run_text.size() && right_to_left(std::string_view(run_text).substr(a, b - a)))
            std::reverse(g.members.begin(), g.members.end());
        order.insert(order.end(), g.members.begin(), g.members.end());
    }
    return order;
}

void Exporter::draw_glyph_run(pdf::Surface& s, const Draw::Glyphs& run, const std::vector<Draw::Glyph>& glyphs) {
    if (!run.face || !(run.size > 0) || !std::isfinite(run.size) || run.size > 5000 || glyphs.empty()) return;
    for (const auto& g : glyphs)
        if (!usable(g.x) || !usable(g.y)) return;
    const Face& face = *run.face;
    auto font = font_for(face);
    const bool as_outlines = outline_fonts.count(face.id) || pass_outline_fonts.count(face.id);
    if (!font && !as_outlines) {
        SEVO_WARN("scribola_pdf", "PDF: font " + face.family + " " + face.style + " could not be embedded");
        return;
    }
    const double alpha = opacity(run.alpha);
    const pdf::Rgb color{run.color.r, run.color.g, run.color.b};
    if (run.fake_italic) {
        // The baseline synthetic italics lean from: the most frequent y.
        std::map<float, int> ys;
        for (const auto& g : glyphs) ++ys[g.y];
        float base = ys.begin()->first;
        int best = 0;
        for (const auto& [y, count] : ys)
            if (count > best) best = count, base = y;
        s.push_transform(1, 0, -0.21, 1, 0.21 * base, 0);
    }
    if (font) {
        // The glyphs' own characters matter only where the layout's clusters
        // do not fit the glyphs.
        std::string made;
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        if (clusters_fit(run.text, run.glyph_text, glyphs.size())) {
            ranges.assign(run.glyph_text.begin(), run.glyph_text.end());
        } else {
            std::vector<std::optional<char32_t>> gchars;
            auto map = glyph_chars(face);
            gchars.reserve(glyphs.size());
            for (const auto& g : glyphs) {
                auto it = map->find(g.id);
                gchars.push_back(it == map->end() ? std::nullopt : std::optional<char32_t>(it->second));
            }
            ranges = glyph_ranges(run.text, run.glyph_text, glyphs.size(), gchars, &made);
        }
        const std::string& txt = run.text.empty() ? made : run.text;
        bool ascending = true;
        for (std::size_t i = 1; i < glyphs.size() && ascending; ++i)
            if (glyphs[i].x < glyphs[i - 1].x) ascending = false;
        // Glyphs already left to right are taken as they come.
        std::vector<std::size_t> order;
        if (!ascending) order = visual_order(txt, glyphs, ranges);
        pdf::GlyphRun out;
        out.font = *font;
        out.size = run.size;
        out.color = color;
        out.opacity = alpha;
        if (run.fake_bold) out.embolden = 0.03 * run.size;
        std::vector<bool> silent;
        const auto shown = text_layer_ranges(fonts[face.id], face, glyphs, std::move(ranges), silent);
        std::pair<std::size_t, std::size_t> last{SIZE_MAX, SIZE_MAX};
        out.glyphs.reserve(glyphs.size());
        out.texts.reserve(glyphs.size());
        for (std::size_t k = 0; k < glyphs.size(); ++k) {
            const std::size_t i = ascending ? k : order[k];
            out.glyphs.push_back({glyphs[i].id, glyphs[i].x, glyphs[i].y});
            if (silent[i]) {
                out.texts.emplace_back();
                continue;
            }
            // Glyphs of one cluster: the first carries its text, the others none.
            auto r = shown[i];
            if (r == last) out.texts.emplace_back();
            else out.texts.emplace_back(txt, r.first, r.second - r.first);
            last = r;
        }
        s.glyphs(out);
    } else if (auto path = glyph_outline_path(face, glyphs, run.size)) {
        s.fill(*path, color, alpha);
        if (run.fake_bold) {
            pdf::Stroke st;
            st.paint = color;
            st.opacity = alpha;
            st.width = 0.03 * run.size;
            s.stroke(*path, st);
        }
    }
    if (run.fake_italic) s.pop_transform();
}

} // namespace scribola_pdf
