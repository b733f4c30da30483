// Lays out paragraphs built from the input: clusters of every kind with widths,
// tab stops, alignment, line spacing, the grid, levels and wrap obstacles, then
// asks every line's queries. Nothing may crash, hang or leave a cluster out.
#include "scribola_layout/contour.hpp"
#include "scribola_layout/para.hpp"

#include "byte_reader.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace scribola_layout;
using namespace scribola_layout::para;

namespace {

using Reader = ByteReader;

} // namespace

// Builds one paragraph from the input, breaks it into lines with fill_lines, then checks the
// result and runs the position queries on it. Settings are read first, then the obstacles and the
// grid; what is left becomes clusters, so the order of reads fixes what a given input means.
// Clusters, boxes, hyphen points and levels must agree on index and offset, and all are in the
// paragraph before fill_lines runs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Reader r{data, size, -1e30f, 8.0f};
    ParaLayout p;
    StyleRun run;
    auto props = std::make_shared<ResolvedChar>();
    props->size = 10;
    run.props = props;
    run.ascent = 8, run.descent = 2, run.size = 10;
    p.style_runs.push_back(run);
    const float width = r.num();
    const std::uint8_t flags = r.byte();
    // Align takes the whole byte modulo 5, so it overlaps the bits used below: 0x2B (43) gives
    // align 3, bidi on and rule 2.
    p.props.align = scribola_doc::props::Align(flags % 5);
    p.props.bidi = flags & 8;
    const std::uint8_t rule = (flags >> 4) % 3;
    p.props.line_spacing = {scribola_doc::props::LineSpacing::Rule(rule), r.num()};
    p.props.indent_left = r.num(), p.props.indent_right = r.num(), p.props.indent_first = r.num();
    for (int t = r.byte() % 8; t > 0; --t)
        p.props.tabs.push_back({r.num(), scribola_doc::props::TabAlign(r.byte() % 6),
                                scribola_doc::props::TabLeader(r.byte() % 5)});
    std::vector<contour::WrapObstacle> wrap;
    for (int o = r.byte() % 4; o > 0; --o) {
        contour::WrapObstacle w;
        w.left = r.num(), w.top = r.num(), w.right = r.num(), w.bottom = r.num();
        const std::uint8_t f = r.byte();
        // Bits 0 and 1 pick the side, bits 2 and 3 the two switches, bit 4 adds a contour and bit
        // 5 is handed to it: 0x1D gives side 1, both switches on and a contour.
        w.side = f % 4, w.no_beside = (f >> 2) & 1, w.exact_probe = (f >> 3) & 1;
        if (f & 16) {
            std::vector<contour::Point> pts;
            for (int k = r.byte() % 12; k > 0; --k) pts.emplace_back(r.num(), r.num());
            w.contour = contour::Contour::make(pts, f & 32, r.num(), r.num(), r.num()).contour;
        }
        wrap.push_back(std::move(w));
    }
    ParaInput in;
    in.width = width;
    in.wrap = wrap;
    const std::uint8_t grid = r.byte();
    if (grid & 1) in.grid.present = 1, in.grid.line_pitch = r.num();
    p.props.snap_to_grid = grid & 2;
    const bool with_levels = grid & 4;
    std::uint64_t off = 0;
    std::vector<Cluster> clusters;
    std::vector<ClusterBox> boxes;
    while (r.n > 0 && clusters.size() < 4096) {
        const std::uint8_t b = r.byte();
        Cluster c;
        c.kind = ClusterKind(b % 8);
        // Clusters cover the text without gaps: each starts where the last ended and spans one
        // offset, or two when the top bit is set.
        c.start = std::uint32_t(off), c.end = std::uint32_t(off + 1 + (b >> 7));
        off = c.end;
        c.width = (b & 64) ? r.num() : float(b % 13);
        c.break_after = (b >> 3) & 1;
        c.comma_or_period = (b >> 4) & 1;
        // Only one style run exists, so index 7 points past the list and layout has to cope with
        // it.
        c.style_run = (b & 32) ? 7 : 0;
        // The box is set before the push, while clusters.size() is still this cluster's own index;
        // after the push the same index is size() - 1.
        if (c.kind == ClusterKind::Object) set_box(boxes, clusters.size(), float(b % 29), 0);
        clusters.push_back(c);
        if ((b & 0x30) == 0x30) p.hyphen_points.push_back(std::uint32_t(clusters.size() - 1));
    }
    p.clusters = std::move(clusters);
    p.cluster_boxes = std::move(boxes);
    p.text_len = off;
    if (with_levels)
        for (std::uint64_t i = 0; i < off; ++i) p.levels.push_back(std::uint8_t(i * 7 % 5));
    fill_lines(p, in, 0, std::nullopt);
    std::uint64_t next = 0;
    for (std::size_t l = 0; l < p.lines.size(); ++l) {
        const Line &line = p.lines[l];
        // Lines must join end to end: 0-4, 4-4, 4-9 passes because an empty line is allowed, while
        // 0-4, 5-9 aborts for skipping cluster 4.
        if (line.first != next || line.end < line.first) std::abort();
        next = line.end;
        for (const float x : line.positions)
            if (!std::isfinite(x)) std::abort();
        for (const auto o : p.line_offsets(l)) (void)p.x_of(l, o);
        (void)p.x_spans(l, line.start_offset, line.end_offset);
        (void)p.off_at_x(l, 10);
    }
    // Joined lines could still stop early, so the last end must equal the cluster count.
    if (next != p.clusters.size()) std::abort();
    return 0;
}
