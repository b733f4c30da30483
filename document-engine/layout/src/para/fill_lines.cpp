// A plain line filler: every cluster on one line at the paragraph's start,
// height from the tallest style run. Enough for the records above it to be
// used and tested; lines at a width, tabs, alignment and wrapping belong to
// the full line filler.
#include <algorithm>

#include "scribola_layout/para.hpp"

namespace scribola_layout::para {

void fill_lines(ParaLayout& layout, const ParaInput& in, uint32_t mark_run,
                const std::optional<LabelSpec>& label) {
    (void)in;
    (void)label;
    Line line;
    line.first = 0;
    line.end = layout.clusters.size();
    line.start_offset = 0;
    line.end_offset = layout.text_len;
    float x = std::max(layout.props.indent_left + layout.props.indent_first, 0.0f);
    float ascent = 0, descent = 0;
    auto take = [&](uint32_t run) {
        if (run < layout.style_runs.size()) {
            ascent = std::max(ascent, layout.style_runs[run].ascent);
            descent = std::max(descent, layout.style_runs[run].descent);
        }
    };
    if (layout.clusters.empty()) take(mark_run);
    for (const auto& c : layout.clusters) {
        line.positions.push_back(x);
        x += c.width;
        take(c.style_run);
        ascent = std::max(ascent, c.ascent);
        descent = std::max(descent, c.descent);
    }
    line.positions.push_back(x);
    line.ascent = ascent;
    line.descent = descent;
    line.baseline = ascent;
    line.height = ascent + descent;
    line.x_start = 0;
    line.x_end = std::max(in.width, 1.0f);
    line.rtl = layout.props.bidi;
    line.ending = 4;
    layout.lines.assign(1, line);
    layout.height = line.height;
}

} // namespace scribola_layout::para
