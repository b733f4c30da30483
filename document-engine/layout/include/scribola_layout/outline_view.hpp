#pragma once
// Outline levels of the body's blocks and which blocks the outline view
// hides for a shown depth and a set of collapsed headings.
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace scribola_doc {
class Document;
namespace para {
struct Paragraph;
}
} // namespace scribola_doc

namespace scribola_layout::outline {

// 1 to 9 for headings (the resolved outline level 0 to 8 plus one), 10 for
// body text.
std::uint8_t para_level(const scribola_doc::Document &doc, const scribola_doc::para::Paragraph &p);
// One level per top-level block; tables are body text.
std::vector<std::uint8_t> levels(const scribola_doc::Document &doc);

struct OutlineView {
    std::optional<std::set<std::uint32_t>> collapsed; // block indexes of collapsed headings
    std::uint8_t level = 0;                           // 1 to 9 shown; anything else shows all
};
// Whether each block is hidden: deeper than the shown level, or inside a
// collapsed heading up to the next heading of its level or higher.
std::vector<bool> hidden(const std::vector<std::uint8_t> &levels, const OutlineView &view);

} // namespace scribola_layout::outline
