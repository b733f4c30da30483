// Sections: column boxes, properties absorbed from another section and the
// document grid.
#include "scribola_doc/section.hpp"

#include <algorithm>
#include <cmath>

namespace scribola_doc::section {

std::vector<std::pair<float, float>> SectionProps::column_boxes() const {
    float w_text = std::fmax(page_w - margin_left - margin_right - gutter, 18.0f);
    std::uint32_t n = columns.count == 0 ? 1 : std::min<std::uint32_t>(columns.count, 45);
    std::vector<std::pair<float, float>> out;
    out.reserve(n);
    if (columns.widths.size() == n) {
        // Widths wider together than the text are scaled to fit it, the
        // spaces between the columns kept: columns taken as they stand would
        // stand off the page.
        float widths = 0, spaces = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            widths += std::fmax(columns.widths[i].first, 0.0f);
            if (i + 1 < n) spaces += std::fmax(columns.widths[i].second, 0.0f);
        }
        const float scale =
            widths + spaces > w_text && w_text - spaces > 0 && widths > 0 ? (w_text - spaces) / widths : 1.0f;
        float x = 0;
        for (auto& [w, after] : columns.widths) {
            const float shown = scale < 1.0f ? std::fmax(w, 0.0f) * scale : w;
            out.emplace_back(x, std::fmax(shown, 18.0f));
            x += shown + after;
        }
    } else {
        float s = std::fmax(columns.space, 0.0f);
        float w =
            std::fmax((w_text - s * static_cast<float>(n - 1)) / static_cast<float>(n), 18.0f);
        for (std::uint32_t i = 0; i < n; ++i)
            out.emplace_back((s + w) * static_cast<float>(i), w);
    }
    if (rtl)
        for (auto& [x, w] : out)
            x = w_text - x - w;
    return out;
}

void SectionProps::absorb(const SectionProps& o) {
    auto fill = [](HeaderSet& a, const HeaderSet& b) {
        if (!a.default_)
            a.default_ = b.default_;
        if (!a.first)
            a.first = b.first;
        if (!a.even)
            a.even = b.even;
    };
    fill(headers, o.headers);
    fill(footers, o.footers);
}

std::optional<DocGridType> doc_grid_type_from_ooxml(std::string_view n) {
    for (std::size_t i = 0; i < doc_grid_type_names.size(); ++i)
        if (doc_grid_type_names[i] == n)
            return static_cast<DocGridType>(i);
    return std::nullopt;
}

// Out of line, so that the files using these records do not each compile them.
SectionProps::SectionProps() = default;
SectionProps::SectionProps(const SectionProps&) = default;
SectionProps::SectionProps(SectionProps&&) noexcept = default;
SectionProps& SectionProps::operator=(const SectionProps&) = default;
SectionProps& SectionProps::operator=(SectionProps&&) noexcept = default;
SectionProps::~SectionProps() = default;
bool SectionProps::operator==(const SectionProps&) const = default;

} // namespace scribola_doc::section
