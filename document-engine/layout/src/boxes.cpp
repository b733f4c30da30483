// What accompanies a paragraph's text on a page: the margin line numbers, and
// the page border rules of a section.
#include "scribola_layout/fields.hpp"
#include "scribola_layout/place.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scribola_layout {

namespace {

// Builds the placed items for a section's page border and for the line numbers beside a paragraph.
// The border comes from the section's properties alone, while the numbers continue a count held in
// the flow and share their laid-out texts through the context. Non-finite distances are replaced
// with 0 here, so that one bad value can't spread through the coordinates.
float finite(float v) { return std::isfinite(v) ? v : 0.0f; }

Placed rule(const scribola_doc::props::Border &b, std::pair<float, float> from, std::pair<float, float> to) {
    return {Placed::Rule{b.color, finite(b.width), std::uint8_t(b.style), 0, from, to}};
}

} // namespace

std::vector<Placed> page_border_lines(const scribola_doc::section::SectionProps &s) {
    std::vector<Placed> out;
    if (!s.page_borders) return out;
    const auto &b = s.page_borders->borders;
    // Each side lies its border's space in from the page edge, 24 pt for an
    // absent border. The space is a document distance, held to 22 inches; a
    // negative one would put the rule outside the page.
    auto in = [](const std::optional<scribola_doc::props::Border> &x) {
        // finite must come first, as NaN would pass through clamp unchanged.
        return x ? std::clamp(finite(x->space), 0.0f, 1584.0f) : 24.0f;
    };
    const float w = finite(s.page_w), h = finite(s.page_h);
    // A side that isn't drawn still sets where its neighbours end. On a page 612 wide with only a
    // top border of space 36, the rule lies at y 36 and runs from x 24 to 588.
    const float top = in(b.top), left = in(b.left), bottom = h - in(b.bottom), right = w - in(b.right);
    if (b.top && b.top->visible()) out.push_back(rule(*b.top, {left, top}, {right, top}));
    if (b.bottom && b.bottom->visible()) out.push_back(rule(*b.bottom, {left, bottom}, {right, bottom}));
    if (b.left && b.left->visible()) out.push_back(rule(*b.left, {left, top}, {left, bottom}));
    if (b.right && b.right->visible()) out.push_back(rule(*b.right, {right, top}, {right, bottom}));
    return out;
}

// Numbers the lines from f up to e, the part of the paragraph being placed, with y0 as the top of
// line f. Paragraphs turned away below don't advance the count.
void place_line_numbers(fields::FieldCtx &ctx, PageFlow &flow, const para::ParaLayout &L, std::size_t f,
                        std::size_t e, float y0, std::vector<Placed> &out) {
    const auto *s = flow.section_props;
    e = std::min(e, L.lines.size());
    if (!s || !s->line_numbers || flow.continuous || L.props.style == "Header" || L.props.suppress_line_numbers ||
        f >= e)
        return;
    const auto &ln = *s->line_numbers;
    // The count is raised before use, so the base is one less than the start; starts of 0 and 1
    // both begin at 1.
    const std::uint32_t base = ln.start > 0 ? ln.start - 1 : 0;
    const float distance = std::isfinite(ln.distance) && ln.distance > 0 ? ln.distance : 18.0f;
    const float margin = finite(s->margin_left) + finite(s->gutter);
    constexpr std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
    for (std::size_t i = f; i < e; ++i) {
        const auto &line = L.lines[i];
        if (line.band_continued) continue;
        if (flow.line_number < most) ++flow.line_number;
        // Holds the sum at the largest value instead of letting it wrap round to small numbers.
        const std::uint32_t n = base > most - flow.line_number ? most : base + flow.line_number;
        // Skipped lines have already been counted. With start 3 and a step of 5, the third line is
        // the first to show its number, 5.
        if (ln.count_by >= 2 && n % ln.count_by != 0) continue;
        // The number alone is key enough, since size, colour and width are the same for all of
        // them.
        auto &laid = ctx.line_number_texts[n];
        if (!laid) {
            scribola_doc::props::CharProps c;
            c.size = 10;
            c.color = scribola_doc::props::TextColor::of({96, 96, 96});
            para::ParaInput in;
            in.document = ctx.document;
            in.width = 60;
            laid = std::make_shared<const para::ParaLayout>(
                para::layout_para(scribola_doc::para::Paragraph::with_text(std::to_string(n), c), in));
        }
        const auto *first = laid->lines.empty() ? nullptr : &laid->lines.front();
        const float w = first && !first->positions.empty() ? first->positions.back() : 10.0f;
        const float a = first ? first->baseline : 10.0f;
        // Puts the number's baseline on the line's. With y0 100, first top 28, line top 40, line
        // baseline 51 and a number baseline of 9, y is 100 + 12 + 11 - 9 = 114.
        const float y = y0 + (line.top - L.lines[f].top) + (line.baseline - line.top) - a;
        out.push_back({Placed::Lines{{}, scribola_doc::StoryRef::part(most), laid, 0, laid->lines.empty() ? 0u : 1u,
                                     margin - distance - w, y, 0}});
    }
}

} // namespace scribola_layout
