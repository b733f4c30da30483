#pragma once
// The data a SmartArt diagram is drawn from: a layout, an outline of text
// items with their levels, and a colour scheme.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scribola_doc::smart_art {

enum class SmartArtLayout : std::uint8_t {
    BasicList,
    Process,
    Cycle,
    Hierarchy,
    Pyramid,
    Radial,
    Matrix,
    Venn,
};
inline constexpr std::array<std::string_view, 8> layout_names = {
    "basicList", "process", "cycle", "hierarchy", "pyramid", "radial", "matrix", "venn"};

enum class SmartArtColors : std::uint8_t {
    Accent1,
    Accent2,
    Accent3,
    Accent4,
    Accent5,
    Accent6,
    Colorful,
};
inline constexpr std::array<std::string_view, 7> colors_names = {
    "accent1", "accent2", "accent3", "accent4", "accent5", "accent6", "colorful"};

struct SmartArtItem {
    std::string text;
    std::uint8_t level = 0; // 0 at the top of the outline
    bool operator==(const SmartArtItem&) const = default;
};

struct SmartArtSpec {
    SmartArtLayout layout = SmartArtLayout::BasicList;
    std::vector<SmartArtItem> items;
    SmartArtColors colors = SmartArtColors::Accent1;
    // The sample items a new diagram of the layout starts with.
    static SmartArtSpec sample(SmartArtLayout layout);
    // At most 100 items, levels from 0 rising by at most one (at most 7), texts cleaned.
    void sanitize();
    SmartArtSpec sanitized() const&;
    SmartArtSpec sanitized() &&;
    // For each item the index of its parent in the outline, if any.
    std::vector<std::optional<std::size_t>> parents() const;
    // The items below item `i` in the outline, as the range [start, end).
    std::pair<std::size_t, std::size_t> descendants(std::size_t i) const;
    bool operator==(const SmartArtSpec&) const = default;
};

} // namespace scribola_doc::smart_art
