#pragma once
// Paragraph layouts made by hand from ASCII: every letter is a 6 pt text
// cluster, ' ' a 6 pt space with a break after it, '\t' a tab, '\n' a line
// break, '-' a letter after which the line may break, '.' a 4 pt period.
// One style run: ascent 8, descent 2, size 10.
#include "scribola_layout/contour.hpp"
#include "scribola_layout/para.hpp"

#include <memory>
#include <string_view>

namespace synthetic {

using namespace scribola_layout::para;

inline ParaLayout make(std::string_view text, std::vector<std::uint8_t> levels = {}) {
    ParaLayout p;
    StyleRun r;
    auto props = std::make_shared<ResolvedChar>();
    props->size = 10;
    r.props = props;
    r.size = 10, r.ascent = 8, r.descent = 2;
    p.style_runs.push_back(r);
    std::vector<Cluster> clusters;
    for (std::size_t i = 0; i < text.size(); ++i) {
        Cluster c;
        c.start = i, c.end = i + 1, c.width = 6;
        switch (text[i]) {
        case ' ': c.kind = ClusterKind::Space, c.break_after = 1; break;
        case '\t': c.kind = ClusterKind::Tab, c.width = 0; break;
        case '\n': c.kind = ClusterKind::LineBreak, c.width = 0, c.break_after = 1; break;
        case '-': c.break_after = 1; break;
        case '.': c.width = 4, c.comma_or_period = 1; break;
        default: break;
        }
        clusters.push_back(c);
    }
    p.clusters = std::move(clusters);
    p.text_len = text.size();
    p.levels = std::move(levels);
    return p;
}

inline ParaLayout fill(ParaLayout p, float width, std::vector<scribola_layout::contour::WrapObstacle> wrap = {}) {
    ParaInput in;
    in.width = width;
    in.wrap = wrap;
    fill_lines(p, in, 0, std::nullopt);
    return p;
}

} // namespace synthetic
