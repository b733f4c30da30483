// The line filler: greedy first-fit lines beside obstacles, with tabs, list
// labels, alignment, justification, line heights and visual order.
#include "scribola_layout/contour.hpp"
#include "scribola_layout/para.hpp"

#include "scribola_doc/document.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <span>

namespace scribola_layout::para {
namespace {

using scribola_doc::props::Align;
using scribola_doc::props::LineSpacing;
using scribola_doc::props::TabAlign;
using scribola_doc::props::VertAlign;

constexpr float eps = 0.01f;
constexpr std::size_t max_lines = 200000;

float fin(float v, float fallback = 0) { return std::isfinite(v) ? v : fallback; }
// Lengths taken from documents are held to 22 inches either way, as
// everywhere in layout.
float doc_len(float v) { return std::clamp(fin(v), -1584.0f, 1584.0f); }

enum class TabKind : std::uint8_t { Left, Center, Right, Decimal };

struct Stop {
    float pos = 0;
    TabKind align = TabKind::Left;
    std::uint8_t leader = 0;
};

struct Pending {
    bool active = false;
    float stop = 0, tab_x = 0;
    TabKind align = TabKind::Right;
    std::uint64_t cluster = 0;
};

struct Candidate {
    bool has = false;
    std::uint64_t j = 0;      // the line may end after this cluster
    float x_after = 0;        // x after it
    float x_before = 0;       // x before the break (spaces do not count)
    bool hyphen = false;
    bool tab = false;
};

struct Filler {
    ParaLayout &L;
    const ParaInput &in;
    const std::optional<LabelSpec> &spec;
    std::uint32_t mark_run;
    const ClusterList &cl;
    std::size_t n;

    float W = 1, left = 0, right = 0, first = 0;
    float default_tab = 36, zone = 18;
    std::uint32_t hyphen_limit = 0;
    bool expand_shift_return = true;
    float h0 = 14, h_exact = 14;
    bool shrink_ok = false;
    bool snap = false;
    float pitch = 0;
    bool rtl = false;
    LineSpacing ls;
    // The widths from each cluster of one unbreakable stretch to its end,
    // for the clusters from chunk_first on (see chunk_at).
    std::vector<float> chunk;
    std::size_t chunk_first = 0;
    // The tabs' widths before filling set them (those not +0), by cluster.
    std::vector<std::pair<std::size_t, float>> tab_widths;
    std::vector<contour::WrapObstacle> wrap;
    std::vector<Stop> stops;
    HyphenCache hyph_cache;
    PositionList::Steps steps; // the steps the lines' positions share
    std::vector<float> pos_room; // the positions' room between lines

    float y = 0;
    std::vector<Line> lines;
    std::size_t band_first = 0;
    std::int64_t overflow_tab = -1;
    float label_x = 0;
    bool label_x_set = false;

    // The layout's lists that filling reads for every cluster and never
    // changes, held once: most are empty.
    const std::span<const std::uint64_t> split;
    const std::span<const std::uint32_t> hyphen_points;
    const std::span<const std::pair<std::uint64_t, float>> auto_spaces;
    const std::span<const std::pair<std::uint64_t, std::uint8_t>> display_equations;

    Filler(ParaLayout &l, const ParaInput &i, std::uint32_t mark, const std::optional<LabelSpec> &s)
        : L(l), in(i), spec(s), mark_run(mark), cl(l.clusters), n(l.clusters.size()), split(l.split_offsets.get()),
          hyphen_points(l.hyphen_points.get()), auto_spaces(l.auto_spaces.get()),
          display_equations(l.display_equations.get()) {
        if (!l.word_breaks.empty())
            while (first_break < n && !(cl[first_break].break_after && !is_hyphen_point(first_break))) ++first_break;
    }
    // The paragraph's first cluster that allows a break: a word too long for
    // its line divides at its slashes only when it is the paragraph's first.
    std::size_t first_break = 0;

    // Read for nearly every cluster, several times: inlined.
    [[gnu::always_inline]] float width(std::size_t j) const { return fin(cl.width(j)); }
    // Tabs take their widths while lines are filled.
    void set_width(std::size_t j, float w) { L.clusters.set_width(j, w); }
    bool is_split(std::uint64_t off) const {
        return !split.empty() && std::binary_search(split.begin(), split.end(), off);
    }
    bool is_hyphen_point(std::size_t j) const {
        return !hyphen_points.empty() &&
               std::binary_search(hyphen_points.begin(), hyphen_points.end(), std::uint32_t(j));
    }
    float auto_space(std::size_t j) const {
        if (auto_spaces.empty()) return 0.0f;
        auto it = std::lower_bound(auto_spaces.begin(), auto_spaces.end(), std::uint64_t(j),
                                   [](const auto &p, std::uint64_t v) { return p.first < v; });
        return it != auto_spaces.end() && it->first == j ? fin(it->second) : 0.0f;
    }
    const PositionalTab *ptab(std::size_t j) const {
        for (const auto &p : L.positional_tabs)
            if (p.cluster == j) return &p;
        return nullptr;
    }
    std::optional<std::uint8_t> display_jc(std::size_t j) const {
        for (const auto &[c, jc] : display_equations)
            if (c == j) return jc;
        return std::nullopt;
    }
    const StyleRun *run(std::uint32_t r) const {
        return r < L.style_runs.size() ? &L.style_runs[r] : nullptr;
    }
    float snapv(float v) const {
        if (!std::isfinite(v)) return v;
        const float k = std::clamp(std::ceil(v / pitch - 0.001f), 1.0f, 10000.0f);
        return std::min(pitch * k, 1000000.0f);
    }

    void setup() {
        W = std::max(fin(in.width), 1.0f);
        const auto &p = L.props;
        left = doc_len(p.indent_left), right = doc_len(p.indent_right), first = doc_len(p.indent_first);
        if (in.document) {
            const float d = in.document->settings->default_tab;
            // A document length, held to 22 inches.
            default_tab = std::isfinite(d) && d > 1 ? std::min(d, 1584.0f) : 36.0f;
            const float z = in.document->settings->hyphenation_zone;
            zone = std::isfinite(z) && z >= 0 ? std::min(z, 1584.0f) : 18.0f;
            hyphen_limit = in.document->settings->consecutive_hyphen_limit;
            expand_shift_return = !in.document->settings->do_not_expand_shift_return;
        }
        ls = p.line_spacing;
        ls.value = fin(ls.value, ls.rule == LineSpacing::Rule::Multiple ? 1.0f : 0.0f);
        // Document lengths, held to 22 inches; a negative height would stack
        // the following lines upward.
        if (ls.rule != LineSpacing::Rule::Multiple) ls.value = std::clamp(ls.value, 0.0f, 1584.0f);
        if (const auto *r = run(mark_run)) {
            const float k = ls.rule == LineSpacing::Rule::Multiple ? ls.value : 1.0f;
            h0 = std::max(fin(k * (r->ascent + r->descent)), 1.0f);
        }
        h_exact = ls.rule == LineSpacing::Rule::Exactly ? std::max(ls.value, 0.0f) : h0;
        // Justified lines squeeze their spaces only in the current
        // compatibility mode; older documents keep them whole.
        shrink_ok = p.align == Align::Justify && (!in.document || in.document->settings->compat_mode >= 15);
        const auto present = in.grid.present;
        pitch = fin(in.grid.line_pitch);
        // A grid made by hand (not by Grid::of) may carry no pitch: snapping
        // to it would divide by zero.
        snap = present != 0 && present != 0xffffffffu && p.snap_to_grid && pitch >= 1;
        rtl = p.bidi;
        wrap.assign(in.wrap.begin(), in.wrap.end());
        if (rtl)
            for (auto &o : wrap) o = contour::mirrored(o, W);
        // The model's leaders stop below 255, so no stop is left out for one.
        for (const auto &t : p.tabs) {
            if (!std::isfinite(t.pos)) continue;
            Stop s;
            s.pos = doc_len(t.pos);
            s.align = t.align == TabAlign::Center    ? TabKind::Center
                      : t.align == TabAlign::Right   ? TabKind::Right
                      : t.align == TabAlign::Decimal ? TabKind::Decimal
                                                     : TabKind::Left;
            s.leader = std::uint8_t(t.leader);
            stops.push_back(s);
        }
        std::sort(stops.begin(), stops.end(), [](const Stop &a, const Stop &b) { return a.pos < b.pos; });
        for (std::size_t j = 0; j < n; ++j)
            if (cl.kind(j) == ClusterKind::Tab && std::bit_cast<std::uint32_t>(width(j)) != 0)
                tab_widths.emplace_back(j, width(j));
        // A paragraph of a line or two has little to share: its lines keep
        // their own steps.
        if (n >= 256) share_steps();
    }

    // The lines' positions step by the clusters' widths (and, right to
    // left, back by them), so the paragraph's most frequent widths are the
    // steps its lines share; the clusters count their widths from their
    // table of them.
    void share_steps() {
        const bool back = rtl || !L.levels.empty();
        std::vector<std::pair<float, std::size_t>> counts = cl.width_counts();
        // A width that is not finite counts as none, as lines read it.
        bool merge = back;
        for (auto &[w, count] : counts)
            if (!std::isfinite(w)) w = 0, merge = true;
        if (back) {
            const std::size_t m = counts.size();
            for (std::size_t k = 0; k < m; ++k) counts.emplace_back(-counts[k].first, counts[k].second);
        }
        if (merge) merge_counts(counts);
        steps = PositionList::shared_steps(std::move(counts));
    }

    // A cluster's width as it was before filling: tabs take theirs as lines
    // are filled.
    float width_before(std::size_t j) const {
        if (cl.kind(j) != ClusterKind::Tab) return width(j);
        const auto it = std::lower_bound(tab_widths.begin(), tab_widths.end(), j,
                                         [](const auto &t, std::size_t v) { return t.first < v; });
        return it != tab_widths.end() && it->first == j ? it->second : 0.0f;
    }

    // The width from cluster i to the end of its stretch that cannot break
    // (through the cluster that allows a break; spaces before it count
    // nothing), summed from that end, in the widths before filling. Only a
    // line beside an obstacle that might fit further down asks, so the sums
    // are made for the one stretch asked about, not kept for every cluster
    // of the paragraph; lines that start inside the same stretch read them
    // again.
    float chunk_at(std::size_t i) {
        if (i >= n) return 0;
        if (i >= chunk_first && i - chunk_first < chunk.size()) return chunk[i - chunk_first];
        std::size_t b = i;
        while (b < n && !(cl[b].break_after && !is_hyphen_point(b))) ++b;
        chunk.assign(std::min(b + 1, n) - i, 0.0f);
        chunk_first = i;
        float acc = 0;
        for (std::size_t k = std::min(b + 1, n); k-- > i;) {
            acc = k == b ? width_before(k) : (cl.kind(k) == ClusterKind::Space ? 0.0f : width_before(k)) + acc;
            chunk[k - i] = acc;
        }
        return chunk[0];
    }

    // The next stop after x, with the hanging-indent rule and default stops.
    Stop next_stop(float x) const {
        const Stop *found = nullptr;
        for (const auto &s : stops)
            if (s.pos > x + eps) {
                found = &s;
                break;
            }
        if (first < 0 && x + eps < left && (!found || found->pos > left)) return {left, TabKind::Left, 0};
        if (found) return *found;
        const float d = default_tab;
        float pos = x < -eps ? d * std::ceil((x - eps) / d) : d * (std::floor((x + eps) / d) + 1);
        return {std::min(pos, 1000000.0f), TabKind::Left, 0};
    }

    float line_start(std::size_t index) const {
        const float base = index == 0 ? left + first : left;
        if (L.drop_cap && L.drop_cap->indent > 0 && index < L.drop_cap->lines)
            return fin(L.drop_cap->indent) + std::max(left + first, left);
        return base;
    }
    float right_edge() const { return std::max(W - right, 1.0f); }

    void close_band() {
        if (band_first >= lines.size()) return;
        float m = 0;
        for (std::size_t k = band_first; k < lines.size(); ++k) m = std::max(m, lines[k].height);
        for (std::size_t k = band_first; k < lines.size(); ++k) {
            lines[k].baseline += m - lines[k].height;
            lines[k].height = m;
        }
        y += m;
        band_first = lines.size();
    }

    // The smallest bottom below y of the obstacles that block a default band.
    float next_band_y(float xs) const {
        float best = std::numeric_limits<float>::infinity();
        for (const auto &o : wrap) {
            const bool band = o.exact_probe ? y + h_exact >= o.top : y + h0 > o.top;
            if (!o.measure && band && y < o.bottom && xs < o.right && right_edge() > o.left)
                best = std::min(best, o.bottom);
        }
        return std::isfinite(best) && best > y ? best : y + h0;
    }

    struct Height {
        float h, b, asc, desc;
    };

    Height line_height(std::size_t f, std::size_t e, bool first_line) const {
        float asc = 0, desc = 0, obj = 0;
        bool any = false;
        const bool exactly = ls.rule == LineSpacing::Rule::Exactly;
        const std::uint64_t drop = L.drop_cap ? L.drop_cap->clusters : 0;
        // Clusters of one style run in a row: its heights are taken once.
        std::uint32_t last_text = UINT32_MAX, break_run = UINT32_MAX;
        auto text = [&](std::uint32_t r) {
            if (r == last_text) return;
            last_text = r;
            const StyleRun *sr = run(r);
            if (!sr) return;
            float pos = 0, s = 1;
            if (sr->props) {
                pos = fin(sr->props->position);
                const float size = fin(sr->props->size, 12);
                const bool script = sr->props->vert_align != VertAlign::Baseline;
                const float eff = script ? 0.65f * size : size;
                s = eff > 0 ? size / eff : 1;
            }
            asc = std::max(asc, fin(s * sr->ascent + std::max(pos, 0.0f)));
            desc = std::max(desc, fin(s * sr->descent + std::max(-pos, 0.0f)));
            any = true;
        };
        for (std::size_t j = f; j < e; ++j) {
            // Its kind and style run, not the whole record.
            const ClusterKind kind = cl.kind(j);
            if (kind == ClusterKind::Space || kind == ClusterKind::Tab || kind == ClusterKind::Ignorable) continue;
            const std::uint32_t style_run = cl.style_run(j);
            if (j < drop || !run(style_run)) continue;
            // A break sets the height only of a line that holds nothing else:
            // a line of code in a small face ended by a break in the body's
            // larger face keeps its own height.
            if (is_break(kind)) {
                if (break_run == UINT32_MAX) break_run = style_run;
                continue;
            }
            if (kind == ClusterKind::Object) {
                const float a = fin(L.cluster_ascent(j));
                if (width(j) == 0 && a == 0) continue;
                if (a <= 0) {
                    text(style_run);
                    continue;
                }
                bool eq = false;
                const std::uint32_t object = L.cluster_object(j);
                for (const auto &[idx, m] : L.equations) eq = eq || idx == object;
                if (eq && !exactly) {
                    asc = std::max(asc, a);
                    desc = std::max(desc, std::max(fin(L.cluster_descent(j)), 0.0f));
                    any = true;
                } else {
                    if (!eq) obj = std::max(obj, a);
                    text(style_run);
                }
                continue;
            }
            text(style_run);
        }
        if (!any && break_run != UINT32_MAX) text(break_run);
        if (!any || (asc == 0 && desc == 0)) {
            asc = desc = 0;
            if (const auto *r = run(mark_run)) asc = fin(r->ascent), desc = fin(r->descent);
        }
        // The line's own descent is its text's: under the exactly rule the
        // label's runs set the baseline but not the descent the line reports.
        const float text_desc = desc;
        float a2 = asc, extra = 0;
        if (first_line && L.label) {
            const float la = fin(L.label->ascent);
            if (exactly) {
                for (const auto &r : L.label->runs)
                    if (const auto *sr = run(r.style_run))
                        a2 = std::max(a2, fin(sr->ascent)), desc = std::max(desc, fin(sr->descent));
            } else {
                a2 = std::max(asc, la);
                extra = std::max(la - asc, 0.0f);
            }
        }
        const float nat = a2 + desc;
        const float f1 = obj > asc ? desc + obj : 0;
        const float f2 = obj > a2 ? desc + obj : 0;
        float h = 0, b = 0;
        switch (ls.rule) {
        case LineSpacing::Rule::Multiple:
            if (!snap) {
                h = std::max(ls.value * (asc + desc) + extra, f1);
                b = std::max(std::min(ls.value, 1.0f) * a2, std::min(obj, h - desc));
            } else {
                h = std::max(ls.value * snapv(nat), snapv(f2));
                const float a = std::max(a2, obj);
                b = a + std::max((h - a - desc) / 2, 0.0f);
            }
            break;
        case LineSpacing::Rule::AtLeast:
            if (!snap) {
                h = std::max({nat, f1, ls.value});
                b = h - desc;
            } else {
                h = std::max(snapv(std::max(nat, f2)), ls.value);
                const float a = std::max(a2, obj);
                b = a + std::max((h - a - desc) / 2, 0.0f);
            }
            break;
        case LineSpacing::Rule::Exactly:
            h = ls.value;
            b = h - desc;
            break;
        }
        return {fin(h), fin(b), std::max(asc, obj), text_desc};
    }

    enum class Outcome { Stored, Abandoned };

    // One line being filled: where it starts, the x of each of its clusters,
    // the tab that waits for its text, the last places it may end after, and
    // where and how it ends.
    struct LineFill {
        LineFill(std::size_t start, float span_left, float span_right, bool first)
            : i0(start), sl(span_left), sr(span_right), first_line(first), x(span_left), j(start), end(start) {}

        std::size_t i0;
        float sl, sr;
        bool first_line;
        std::vector<float> pos;
        std::vector<std::pair<std::uint64_t, std::uint8_t>> leaders;
        float x;
        float lab_x = 0;
        float space_total = 0;
        bool met_tab = false;
        Pending pend;
        Candidate cand, plain;
        std::uint8_t ending = 0;
        bool only_ignorable = true; // nothing but ignorable and empty objects so far
        std::size_t j;
        std::size_t end;
        bool hyphen_end = false;
        bool hyph_allowed = true;
    };

    // What a cluster does to the line being filled.
    enum class LineStep { On, Ends, Abandoned };

    // The first line starts after its list label and the label's suffix.
    void place_list_label(LineFill &f) {
        if (!f.first_line || !L.label) return;
        const float sl = f.sl;
        const float lw = fin(L.label->width);
        const std::uint8_t align = spec ? spec->align : 0;
        f.lab_x = align == 1 ? sl - lw / 2 : align == 2 ? sl - lw : sl;
        f.x = f.lab_x + lw;
        const std::uint8_t suffix = spec ? spec->suffix : 0;
        if (suffix == 1) {
            const StyleRun *r = run(L.label->style_run);
            f.x += r ? 0.25f * fin(r->size) : 3.0f;
        } else if (suffix == 0) {
            float stop = next_stop(f.x).pos;
            if (spec && spec->tab_set && std::isfinite(spec->tab_pos) && spec->tab_pos > f.x + eps &&
                spec->tab_pos < stop)
                stop = spec->tab_pos;
            f.x = std::max(f.x, stop);
        }
    }

    // Hyphenated line ends in a row stay under the paragraph's limit.
    bool hyphenation_allowed() const {
        if (hyphen_limit == 0) return true;
        std::uint32_t run_len = 0;
        for (std::size_t k = lines.size(); k-- > 0 && lines[k].hyphenated;) ++run_len;
        return run_len < hyphen_limit;
    }

    // The pending tab takes the width that puts its text at its stop: the
    // text's end, centre or decimal separator.
    void resolve_pending_tab(LineFill &f) {
        const Pending &pend = f.pend;
        if (!pend.active) return;
        const std::size_t t = pend.cluster;
        const float cur = width(t);
        float text_w = f.x - pend.tab_x - cur;
        bool aligned_at_sep = false;
        if (pend.align == TabKind::Decimal) {
            float sum = 0;
            for (std::size_t k = t + 1; k < f.i0 + f.pos.size() && k < n; ++k) {
                if (cl[k].comma_or_period) {
                    aligned_at_sep = true;
                    break;
                }
                sum += width(k);
            }
            if (aligned_at_sep) text_w = sum;
        }
        const float nw = pend.align == TabKind::Center ? std::max(pend.stop - pend.tab_x - text_w / 2, 0.0f)
                                                       : std::max(pend.stop - pend.tab_x - text_w, 0.0f);
        if (std::fabs(nw - cur) > 0.001f) {
            const float d = nw - cur;
            set_width(t, nw);
            for (std::size_t k = t + 1 - f.i0; k < f.pos.size(); ++k) f.pos[k] += d;
            f.x += d;
        }
    }

    static void end_line_before(LineFill &f, std::size_t k) {
        f.end = k;
        f.ending = 0;
    }

    // A line, page or column break ends the line after itself.
    LineStep take_break(LineFill &f, ClusterKind kind) {
        resolve_pending_tab(f);
        f.pend.active = false;
        f.pos.push_back(f.x);
        ++f.j;
        f.end = f.j;
        f.ending = kind == ClusterKind::LineBreak ? 1 : kind == ClusterKind::PageBreak ? 2 : 3;
        return LineStep::Ends;
    }

    // A tab goes to its stop: a left stop at once, the others once their
    // text is known. A tab beyond the line wraps once.
    LineStep take_tab(LineFill &f) {
        const std::size_t j = f.j;
        resolve_pending_tab(f);
        f.pend.active = false;
        Stop s;
        const PositionalTab *pt = ptab(j);
        if (pt) {
            const float o0 = pt->base == 0 ? 0 : left, o1 = pt->base == 0 ? W : W - right;
            s.pos = pt->align == 0 ? o0 : pt->align == 1 ? (o0 + o1) / 2 : o1;
            s.align = pt->align == 0 ? TabKind::Left : pt->align == 1 ? TabKind::Center : TabKind::Right;
            s.leader = pt->leader;
            if (s.pos < f.x - eps && !only_ignorable_before(f.i0, j)) {
                end_line_before(f, j);
                return LineStep::Ends;
            }
        } else {
            s = next_stop(f.x);
        }
        if (s.align == TabKind::Left && s.pos > f.sr + eps) {
            if (overflow_tab != std::int64_t(j) && !only_ignorable_before(f.i0, j)) {
                overflow_tab = std::int64_t(j);
                end_line_before(f, j);
                return LineStep::Ends;
            }
            // Having wrapped once, it takes no room; a tab that starts its
            // line unwrapped still goes to its stop.
            if (overflow_tab == std::int64_t(j)) s.pos = f.x;
        }
        f.met_tab = true;
        f.only_ignorable = false;
        f.pos.push_back(f.x);
        if (s.align == TabKind::Left) {
            set_width(j, std::max(s.pos - f.x, 0.0f));
            f.x = std::max(f.x, s.pos);
        } else {
            set_width(j, 0);
            f.pend = {true, s.pos, f.x, s.align, j};
        }
        if (s.leader != 0) f.leaders.emplace_back(j, s.leader);
        ++f.j;
        f.cand = {true, f.j - 1, f.x, f.x, false, f.pend.active};
        f.plain = f.cand;
        if (f.j == n) {
            resolve_pending_tab(f);
            f.end = f.j, f.ending = 4;
            return LineStep::Ends;
        }
        return LineStep::On;
    }

    // Whether the cluster, with the clusters split from it, fits the line:
    // beside a pending tab it may take the tab's room.
    bool cluster_fits(const LineFill &f, const Cluster &c, float dv, float as, float shrink) const {
        const std::size_t j = f.j;
        if (c.kind == ClusterKind::Space || c.kind == ClusterKind::Ignorable || j == f.i0 || is_split(c.start) ||
            f.only_ignorable)
            return true;
        const Pending &pend = f.pend;
        const float x = f.x, sr = f.sr;
        if (pend.active && (pend.align == TabKind::Right || pend.align == TabKind::Decimal))
            return dv <= width(pend.cluster) || x + dv - as <= sr + eps;
        if (pend.active && pend.align == TabKind::Center)
            return (dv / 2 <= width(pend.cluster) && x + dv / 2 <= sr + eps) || x + dv - as <= sr + eps;
        return x + dv - as <= sr + shrink + eps;
    }

    // A cluster that does not fit ends the line at the last candidate; with
    // none, a narrowed line may be given up for a wider place, else the line
    // is cut before the cluster.
    LineStep end_at_overflow(LineFill &f, bool narrowed, int abandoned) {
        const std::size_t i0 = f.i0, j = f.j;
        if (f.cand.has) {
            Candidate &cand = f.cand;
            if (cand.hyphen && f.plain.has && f.sr - f.plain.x_after <= zone) cand = f.plain;
            if (cand.tab && f.pend.active && f.pend.cluster == cand.j && !only_ignorable_before(i0, cand.j)) {
                // The pending tab goes to the next line with its text.
                f.pend.active = false;
                f.end = cand.j;
            } else {
                resolve_pending_tab(f);
                f.end = cand.j + 1;
                f.hyphen_end = cand.hyphen;
            }
            f.ending = 0;
            return LineStep::Ends;
        }
        if (abandoned < 50 && narrowed && chunk_at(i0) <= right_edge() - line_start(lines.size()) + eps) {
            for (std::size_t k = i0; k < j && k < n; ++k)
                if (cl.kind(k) == ClusterKind::Tab) set_width(k, 0);
            return LineStep::Abandoned;
        }
        // A word longer than the line that opens the paragraph (a web
        // address or a path in a cell of its own) divides where an address
        // or a path does; one that follows other words, and a word without
        // such a place, is cut between characters, filling the line.
        std::size_t cut = j;
        const auto &words = L.word_breaks;
        auto at = std::lower_bound(words.begin(), words.end(), std::uint32_t(j));
        if (i0 <= first_break && at != words.begin() && *std::prev(at) >= i0) cut = *std::prev(at) + 1;
        while (cut > i0 + 1 && is_split(cl.start(cut))) --cut;
        cut = before_ligature(i0, cut);
        resolve_pending_tab(f);
        f.end = std::max(cut, i0 + 1);
        f.ending = 0;
        return LineStep::Ends;
    }

    // A cut among the letters of a ligature moves before its glyph, which
    // is drawn with its first letter: the later ones, with no glyph of
    // their own, would be lost from the next line. A ligature that opens
    // the line keeps the cut.
    std::size_t before_ligature(std::size_t i0, std::size_t cut) const {
        std::size_t head = cut;
        while (head > i0 && head < n && ligature_tail(cl[head])) --head;
        return head < cut && head > i0 && !ligature_tail(cl[head]) ? head : cut;
    }

    // After a cluster that allows a break: a hyphen point is a candidate when
    // the hyphen fits, any other break always.
    void note_break_candidate(LineFill &f, const Cluster &c, float shrink) {
        const std::size_t j = f.j;
        const float x = f.x;
        if (is_hyphen_point(j - 1)) {
            const float hw = hyphen_width(c.style_run);
            const bool next_empty = j < n && cl.kind(j) == ClusterKind::Text && cl.start(j) == cl[j].end;
            if (f.hyph_allowed && !next_empty && x + hw <= f.sr + shrink + eps)
                f.cand = {true, j - 1, x, x, true, false};
        } else {
            f.cand = {true, j - 1, x, c.kind == ClusterKind::Space ? x - width(j - 1) : x, false, false};
            f.plain = f.cand;
        }
    }

    // Spaces always go on the line: a run of them that fills the line's
    // room gets room for the whole run (and the line's end) at once, so that
    // a line of millions of spaces does not hold its positions twice over as
    // they grow.
    void room_for_spaces(LineFill &f) const {
        std::size_t k = f.j;
        while (k < n && cl.kind(k) == ClusterKind::Space) ++k;
        f.pos.reserve(std::max(f.pos.size() + (k - f.j) + 2, 2 * f.pos.capacity()));
    }

    // Any other cluster goes on the line when it fits; a display equation
    // stands on a line of its own.
    LineStep take_text_cluster(LineFill &f, const Cluster &c, bool narrowed, int abandoned) {
        const auto jc = display_jc(f.j);
        if (jc && !only_ignorable_before(f.i0, f.j)) {
            end_line_before(f, f.j);
            return LineStep::Ends;
        }
        float dv = width(f.j);
        if (!split.empty())
            for (std::size_t k = f.j + 1; k < n && is_split(cl.start(k)); ++k) dv += width(k);
        const float as = auto_space(f.j);
        float shrink = 0;
        if (shrink_ok && !f.met_tab)
            shrink = std::min(0.25f * f.space_total,
                              0.355f * std::max(f.x + dv - as - (f.cand.has ? f.cand.x_before : f.sl), 0.0f));
        if (!cluster_fits(f, c, dv, as, shrink)) return end_at_overflow(f, narrowed, abandoned);
        const std::size_t j = f.j;
        if (c.kind == ClusterKind::Space && f.pos.size() == f.pos.capacity()) room_for_spaces(f);
        f.pos.push_back(f.x);
        f.x += width(j);
        if (c.kind == ClusterKind::Space) f.space_total += width(j);
        if (!(c.kind == ClusterKind::Ignorable ||
              (c.kind == ClusterKind::Object && width(j) == 0 && L.cluster_ascent(j) == 0)))
            f.only_ignorable = false;
        resolve_pending_tab(f);
        ++f.j;
        if (jc) {
            while (f.j < n && cl.kind(f.j) == ClusterKind::Ignorable) f.pos.push_back(f.x), ++f.j;
            f.end = f.j;
            f.ending = f.j == n ? 4 : 0;
            return LineStep::Ends;
        }
        if (c.break_after) note_break_candidate(f, c, shrink);
        if (f.j == n) {
            f.end = f.j;
            f.ending = 4;
            return LineStep::Ends;
        }
        return LineStep::On;
    }

    LineStep take_cluster(LineFill &f, bool narrowed, int abandoned) {
        const auto &c = cl[f.j];
        if (is_break(c.kind))
            return take_break(f, c.kind);
        if (c.kind == ClusterKind::Tab) return take_tab(f);
        return take_text_cluster(f, c, narrowed, abandoned);
    }

    // The line's end settled: at least one cluster, a position for each and
    // the x where the line stops.
    float settle_line_end(LineFill &f) {
        const std::size_t i0 = f.i0;
        if (f.end == i0 && i0 < n) f.end = i0 + 1;
        if (f.pos.size() < f.end - i0) f.pos.resize(f.end - i0, f.x);
        // x at the line end: where the first cluster left off the line stood.
        const float xe = f.end - i0 < f.pos.size() ? f.pos[f.end - i0] : f.x;
        f.pos.resize(f.end - i0);
        if (f.ending == 0 && f.end >= n) f.ending = 4;
        return xe;
    }

    // The line stored: its hyphen, alignment, height, extent and visual order.
    void store_line(LineFill &f, float xe, bool band_cont) {
        const std::size_t i0 = f.i0, end = f.end;
        Line ln;
        ln.first = i0, ln.end = end;
        // Marks of clusters that went on to the next line go with them.
        cut_marks(f.leaders, end);
        ln.leaders = std::move(f.leaders);
        if (f.hyphen_end && f.ending == 0) {
            auto [r, g, w] = hyphen_glyph(L.style_runs, cl.style_run(end - 1), hyph_cache);
            ln.hyphenated = 1, ln.hyphen_run = r, ln.hyphen_id = g, ln.hyphen_width = fin(w);
        }
        f.pos.push_back(xe);
        align_line(ln, f.pos, i0, end, f.sr, f.ending, f.met_tab, f.first_line, f.lab_x);
        const Height ht = line_height(i0, end, f.first_line);
        ln.top = y, ln.height = ht.h, ln.baseline = y + ht.b, ln.ascent = ht.asc, ln.descent = ht.desc;
        ln.x_start = f.sl, ln.x_end = f.sr;
        ln.band_continued = band_cont ? 1 : 0;
        ln.rtl = rtl ? 1 : 0;
        ln.ending = f.ending;
        ln.start_offset = end > i0 ? cl.start(i0) : L.text_len;
        ln.end_offset = end > i0 ? cl[end - 1].end : L.text_len;
        if (ln.hyphenated) f.pos.back() += ln.hyphen_width;
        order(ln, f.pos);
        ln.positions.assign(f.pos, steps);
        lines.push_back(std::move(ln));
    }

    // Fills one line from cluster i into the span [sl, sr].
    Outcome fill_one(std::size_t &i, float sl, float sr, bool narrowed, int abandoned, bool band_cont) {
        LineFill f(i, sl, sr, lines.empty());
        // The lines take turns with one list of positions (a line's are
        // coded into its own record).
        f.pos.swap(pos_room);
        f.pos.clear();
        place_list_label(f);
        f.hyph_allowed = hyphenation_allowed();
        Outcome o = Outcome::Stored;
        while (f.j < n) {
            const LineStep step = take_cluster(f, narrowed, abandoned);
            if (step == LineStep::Abandoned) {
                o = Outcome::Abandoned;
                break;
            }
            if (step == LineStep::Ends) break;
        }
        if (o == Outcome::Stored) {
            const float xe = settle_line_end(f);
            i = f.end;
            store_line(f, xe, band_cont);
        }
        pos_room.swap(f.pos);
        return o;
    }

    bool only_ignorable_before(std::size_t i0, std::size_t j) const {
        for (std::size_t k = i0; k < j; ++k)
            if (cl.kind(k) != ClusterKind::Ignorable) return false;
        return true;
    }

    float hyphen_width(std::uint32_t r) {
        auto [rr, g, w] = hyphen_glyph(L.style_runs, r, hyph_cache);
        return fin(w);
    }

    void align_line(Line &ln, std::vector<float> &pos, std::size_t i0, std::size_t end, float sr,
                    std::uint8_t ending, bool met_tab, bool first_line, float lab_x) {
        const std::size_t cnt = end - i0;
        std::size_t trail = cnt;
        while (trail > 0) {
            const auto k = cl.kind(i0 + trail - 1);
            if (k == ClusterKind::Space || is_break(k) || k == ClusterKind::Ignorable)
                --trail;
            else
                break;
        }
        float content_end = pos[trail];
        if (trail > 0) content_end -= auto_space(i0 + trail - 1);
        // The hyphen drawn at the line's end is part of its content, also
        // after a soft hyphen, so that alignment keeps it inside the edge.
        if (ln.hyphenated) content_end += ln.hyphen_width;
        const float free = sr - content_end;
        std::size_t after_tab = 0; // first line index after the last tab
        for (std::size_t k = 0; k < cnt; ++k)
            if (cl.kind(i0 + k) == ClusterKind::Tab) after_tab = k + 1;
        std::optional<std::uint8_t> jc;
        if (!display_equations.empty())
            for (std::size_t k = 0; k < cnt && !jc; ++k) jc = display_jc(i0 + k);
        float shift = 0;
        auto shift_from = [&](std::size_t from, float d) {
            for (std::size_t k = from; k < pos.size(); ++k) pos[k] += d;
        };
        const Align al = L.props.align;
        if (jc) {
            shift = *jc == 3 ? free : *jc == 2 ? 0 : free / 2;
            shift_from(0, shift);
        } else {
            if (free > 0 && (al == Align::Center || al == Align::Right)) {
                const float d = al == Align::Center ? free / 2 : free;
                shift_from(after_tab, d);
                if (after_tab == 0) shift = d;
            }
            const bool justify = free > 0 && (al == Align::Distribute ||
                                              (al == Align::Justify && (ending == 0 || (ending == 1 && expand_shift_return))));
            if (justify && al == Align::Justify) {
                std::vector<std::size_t> spaces;
                for (std::size_t k = after_tab; k < cnt; ++k)
                    if (cl.kind(i0 + k) == ClusterKind::Space && pos[k] < content_end - eps) spaces.push_back(k);
                if (!spaces.empty()) {
                    const float share = free / float(spaces.size());
                    for (std::size_t s = 0; s < spaces.size(); ++s) {
                        const std::size_t stop = s + 1 < spaces.size() ? spaces[s + 1] + 1 : pos.size();
                        for (std::size_t k = spaces[s] + 1; k < stop; ++k) pos[k] += share * float(s + 1);
                    }
                }
            } else if (justify) {
                // The free room is measured to the last visible cluster, so
                // only the clusters before the trailing spaces and breaks
                // share it and those move with the last: counting them too
                // would leave the text short of the right edge ("ab" before
                // a line break would end in the middle of the line).
                const std::size_t m = trail > after_tab ? trail - after_tab : 0;
                const float div = float(std::max<std::size_t>(m > 0 ? m - 1 : 0, 1));
                for (std::size_t k = 0; k < m; ++k)
                    pos[after_tab + k] += float(std::min<std::size_t>(k, std::size_t(div))) * free / div;
                for (std::size_t k = after_tab + m; k < pos.size(); ++k) pos[k] += m > 1 ? free : 0;
            }
            if (shrink_ok && !met_tab && free < 0) {
                float total = 0;
                for (std::size_t k = 0; k < trail; ++k)
                    if (cl.kind(i0 + k) == ClusterKind::Space) total += width(i0 + k);
                if (total > 0) {
                    const float ratio = std::min(-free / total, 0.25f);
                    float d = 0;
                    for (std::size_t k = 0; k < pos.size(); ++k) {
                        pos[k] -= d;
                        if (k < trail && cl.kind(i0 + k) == ClusterKind::Space) d += ratio * width(i0 + k);
                    }
                }
            }
        }
        // The label moves with the first line (the second when the first holds a lone page break).
        if (L.label) {
            bool lone_break = first_line && ending == 2;
            for (std::size_t k = 0; k < cnt && lone_break; ++k)
                lone_break = cl.kind(i0 + k) == ClusterKind::PageBreak || cl.kind(i0 + k) == ClusterKind::Ignorable;
            if (first_line) {
                label_x = lab_x + (lone_break ? 0 : shift);
                label_x_set = !lone_break;
            } else if (lines.size() == 1 && !label_x_set) {
                label_x += shift;
                label_x_set = true;
            }
        }
    }

    // Visual order of a line that holds right-to-left text, and mirroring.
    void order(Line &ln, std::vector<float> &pos) const {
        const std::size_t cnt = ln.end - ln.first;
        if (rtl) {
            const float a = W - ln.x_end, b = W - ln.x_start;
            ln.x_start = a, ln.x_end = b;
        }
        std::vector<std::uint8_t> lv;
        if (cnt > 0) lv = line_levels(cl, ln.first, ln.end, L.levels, rtl);
        const bool any = std::any_of(lv.begin(), lv.end(), [](std::uint8_t v) { return v != 0; });
        if (!rtl && !any) return;
        if (cnt == 0) {
            for (auto &p : pos) p = W - p;
            return;
        }
        std::vector<float> adv(cnt);
        float total = 0;
        for (std::size_t k = 0; k < cnt; ++k) {
            adv[k] = std::max(pos[k + 1] - pos[k], 0.0f);
            if (k + 1 == cnt) adv[k] = std::max(pos[cnt] - pos[k] - (ln.hyphenated ? ln.hyphen_width : 0), 0.0f);
            total += adv[k];
        }
        float x = rtl ? W - pos[0] - total : pos[0];
        const auto vis = visual_order(lv);
        std::vector<Piece> pieces(cnt);
        for (const auto k : vis) {
            pieces[k] = Piece{x, adv[k], lv[k]};
            x += adv[k];
        }
        for (std::size_t k = 0; k < cnt; ++k) pos[k] = pieces[k].x;
        const Piece &last = pieces[cnt - 1];
        pos[cnt] = (last.level & 1) ? last.x - ln.hyphen_width * float(ln.hyphenated != 0)
                                    : last.x + last.width + ln.hyphen_width * float(ln.hyphenated != 0);
        ln.pieces = std::move(pieces);
    }

    void empty_line(float xs) {
        Line ln;
        ln.first = ln.end = n;
        ln.start_offset = ln.end_offset = L.text_len;
        float a = 10, d = 3;
        if (const auto *r = run(mark_run)) a = fin(r->ascent), d = fin(r->descent);
        const float nat = a + d;
        float h = nat;
        switch (ls.rule) {
        case LineSpacing::Rule::Multiple: h = ls.value * (snap ? snapv(nat) : nat); break;
        case LineSpacing::Rule::AtLeast: h = std::max(snap ? snapv(nat) : nat, ls.value); break;
        case LineSpacing::Rule::Exactly: h = ls.value; break;
        }
        ln.top = y, ln.height = fin(h), ln.baseline = y + fin(h) - d, ln.ascent = a, ln.descent = d;
        ln.positions = {rtl ? W - xs : xs};
        ln.x_start = rtl ? W - right_edge() : xs, ln.x_end = rtl ? W - xs : right_edge();
        ln.rtl = rtl ? 1 : 0;
        ln.ending = 4;
        if (L.label && lines.empty()) label_x = xs, label_x_set = true;
        lines.push_back(std::move(ln));
        band_first = lines.size() - 1;
        close_band();
    }

    void run_all() {
        setup();
        std::size_t i = 0;
        std::vector<contour::Interval> spans;
        std::size_t next_span = 0;
        bool narrowed = false;
        int abandoned = 0;
        bool band_cont = false;
        while (i < n) {
            const float xs = line_start(lines.size()), xr = right_edge();
            if (next_span >= spans.size()) {
                spans.clear(), next_span = 0, narrowed = false, band_cont = false;
                band_first = lines.size();
                for (int tries = 0; tries < 50 && !wrap.empty(); ++tries) {
                    auto r = contour::free_spans(wrap, y, h0, h_exact, xs, xr);
                    if (!r.blocked) {
                        spans = std::move(r.spans);
                        narrowed = spans.size() > 1 || spans[0].first != r.xs || spans[0].second != r.xr;
                        break;
                    }
                    if (!(r.next_y > y) || !std::isfinite(r.next_y)) break;
                    y = r.next_y;
                }
                if (spans.empty()) spans = {{xs, std::max(xr, xs + 1)}}, narrowed = false;
            }
            auto [sl, sr] = spans[next_span++];
            sr = std::max(sr, sl + 1);
            const std::size_t before = lines.size();
            const Outcome o = fill_one(i, sl, sr, narrowed, abandoned, band_cont);
            if (o == Outcome::Abandoned) {
                ++abandoned;
                if (next_span >= spans.size()) {
                    if (lines.size() > band_first) close_band();
                    else y = next_band_y(xs);
                }
                continue;
            }
            abandoned = 0;
            band_cont = true;
            const auto ending = lines[before].ending;
            if (ending != 0 || i >= n || next_span >= spans.size()) {
                close_band();
                next_span = spans.size();
            }
            if (lines.size() > max_lines && i < n) {
                close_band();
                return;
            }
        }
        close_band();
        if (n == 0 || is_break(cl.kind(n - 1)))
            empty_line(line_start(lines.size()));
    }

    void finish() {
        if (L.drop_cap && L.drop_cap->lines > 0 && !lines.empty()) {
            const std::size_t N = L.drop_cap->lines;
            const Line &l1 = lines[0];
            if (lines.size() < N) y = std::max(y, l1.top + float(N) * l1.height);
            const float d = lines.size() >= N ? lines[N - 1].baseline - l1.baseline : float(N - 1) * l1.height;
            const float p = (l1.positions.empty() ? 0 : l1.positions[0]) - std::max(left + first, left);
            const float dw = fin(L.drop_cap_width);
            float c = L.props.drop_cap_margin ? dw + std::max(p, 0.0f) + doc_len(L.props.drop_cap_distance)
                                              : std::min(fin(L.drop_cap->indent), p);
            if (rtl) c = dw - c;
            const std::size_t k_end = std::min<std::size_t>(L.drop_cap->clusters, n);
            L.glyphs.rewrite([&](std::vector<Glyph> &glyphs) {
                for (std::size_t k = 0; k < k_end; ++k) {
                    const Cluster ck = cl[k];
                    for (std::uint32_t g = ck.first_glyph; g < ck.end_glyph && g < glyphs.size(); ++g)
                        glyphs[g].x -= c, glyphs[g].y -= d;
                }
            });
        }
        if (L.label) {
            float lx = label_x;
            if (rtl) lx = W - lx - fin(L.label->width);
            L.label->x = fin(lx);
        }
        // The layout keeps its lines as long as it is cached; the room they
        // grew into while being filled is given back.
        if (lines.capacity() > lines.size() + lines.size() / 8) lines.shrink_to_fit();
        L.lines = std::move(lines);
        L.height = fin(y);
    }
};

} // namespace

void fill_lines(ParaLayout &layout, const ParaInput &in, std::uint32_t mark_run,
                const std::optional<LabelSpec> &label) {
    Filler f(layout, in, mark_run, label);
    f.run_all();
    f.finish();
}

} // namespace scribola_layout::para
