#pragma once
// The layout cache: laid-out paragraphs by the key of everything that can
// change them, the keys used in a pass, hit and miss counts, and the traced
// wrap outlines of pictures.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "scribola_doc/numbering.hpp"
#include "scribola_layout/para.hpp"

namespace scribola_layout {

namespace fields {
struct FieldCtx;
}
struct LayoutOptions;

struct Key {
    std::uint64_t rev = 0;
    std::uint32_t width = 0; // f32 bits
    std::optional<std::string> label;       // text, indents, suffix, alignment, tab joined by "|"
    std::optional<scribola_doc::props::CharProps> label_props; // the label's character formatting
    std::optional<std::array<std::uint32_t, 4>> page; // page, pages, section pages, section
    std::uint64_t page_marks = 0;
    std::uint8_t page_format = 0;
    std::uint64_t page_fields = 0;  // hash of the line-to-page list
    std::uint64_t cell_text = 0;    // hash of the cell formatting, 0 outside tables
    std::uint64_t notes = 0;        // note state when the paragraph cites a note
    std::uint64_t wrap = 0;         // hash of the wrap obstacles
    std::uint32_t equation_base = 0;
    std::optional<std::uint32_t> read_param;
    std::optional<std::uint32_t> line_spacing; // f32 bits of the override
    std::uint32_t line_pitch = 0, char_pitch = 0, grid_font_size = 0; // f32 bits
    std::uint8_t grid_snap = 0;
    std::uint8_t in_text_box = 0;
    std::uint64_t boxes = 0; // hash of the measured inline text-box heights
    std::uint8_t hide_deletions = 0, hide_moves = 0;
    std::uint64_t styleref = 0;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> typing;
    // Inputs of the paragraph layout that the pass context decides.
    std::uint8_t show_hidden = 0, field_codes = 0, numerals = 0, proofing = 0;
    std::array<std::uint8_t, 3> proofing_options{};

    bool operator==(const Key &) const = default;

    // The key of a paragraph under the current context; advances the running
    // equation number and the page-count flag.
    static Key of_para(fields::FieldCtx &ctx, const scribola_doc::para::Paragraph &p,
                       const para::TableFormatting *cell, std::span<const contour::WrapObstacle> wrap,
                       const std::optional<para::LabelSpec> &label,
                       const std::vector<std::pair<std::uint64_t, float>> &heights, float width);
};

struct KeyHash {
    std::size_t operator()(const Key &k) const;
};

using Outline = std::shared_ptr<const std::vector<std::pair<float, float>>>;

struct OutlineKey {
    std::string media;
    std::uintptr_t data = 0; // identity of the shared picture bytes
    std::uint64_t len = 0;
    std::array<std::uint32_t, 4> crop{}; // f32 bits
    bool operator==(const OutlineKey &) const = default;
};
struct OutlineKeyHash {
    std::size_t operator()(const OutlineKey &k) const;
};

class LayoutCache {
public:
    std::unordered_map<Key, std::shared_ptr<const para::ParaLayout>, KeyHash> paras;
    std::unordered_set<Key, KeyHash> used;
    std::uint64_t hits = 0, misses = 0;
    std::unordered_map<OutlineKey, std::optional<Outline>, OutlineKeyHash> outlines;

    // The paragraph's layout under the context, laid out on a miss.
    std::shared_ptr<const para::ParaLayout> para(fields::FieldCtx &ctx, const scribola_doc::para::Paragraph &p,
                                                 const para::TableFormatting *cell,
                                                 std::span<const contour::WrapObstacle> wrap,
                                                 const std::optional<para::LabelSpec> &label, float width);
    // Narrowest and widest content widths of measured paragraphs.
    std::unordered_map<Key, std::pair<float, float>, KeyHash> widths;
    // Stands for every document-wide input no key covers; see `layout_fingerprint`.
    std::uint64_t fingerprint = 0;

    // Empties the paragraph, width and outline maps; the counters, the used
    // keys and the fingerprint stay.
    void clear();
    // Start of a pass: a changed fingerprint empties the paragraph and width
    // maps; the used keys are forgotten. Returns whether the maps were emptied.
    bool pass_start(const scribola_doc::Document &doc, const LayoutOptions &options);
    // End of a finished pass: once the maps hold more than four times the
    // working set (at least 1024), only the keys this pass used survive.
    void pass_end();

    // The style sheet and numbering the last fingerprint saw, with the number
    // that stands for them in it: equal values keep the number, any change
    // draws a new one.
    struct StyleMemo;
    std::shared_ptr<const StyleMemo> style_memo;
};

// The layout fingerprint: style sheet and numbering, default tab stop and
// footnote number format, the view and proofing options, the user-dictionary
// generation and the file names fields show. Updates the cache's style memo.
std::uint64_t layout_fingerprint(LayoutCache &cache, const scribola_doc::Document &doc, const LayoutOptions &options);

// The label of a list level showing `text`.
para::LabelSpec label_spec(std::string text, const scribola_doc::Numbering::Level &level);
// The paragraph's list label (direct numbering, else its style's), advancing
// the counters; nothing outside lists and for levels that show no label.
std::optional<para::LabelSpec> next_list_label(const scribola_doc::Document &doc,
                                               scribola_doc::numbering::Counters &counters,
                                               const scribola_doc::para::Paragraph &p);
// The same with the pass's counters; call once per placement of the paragraph.
std::optional<para::LabelSpec> para_label(fields::FieldCtx &ctx, const scribola_doc::para::Paragraph &p);
// Whether the paragraph's numbering names an existing list instance.
bool is_numbered(const scribola_doc::Document &doc, const scribola_doc::para::Paragraph &p);

// Whether the paragraph's list level shows a label.
bool has_list_label(const scribola_doc::Document &doc, const scribola_doc::para::Paragraph &p);

// Heights of the paragraph's inline text boxes that size to their text,
// measured by laying their stories out.
std::vector<std::pair<std::uint64_t, float>> inline_box_heights(fields::FieldCtx &ctx,
                                                                 const scribola_doc::para::Paragraph &p);

} // namespace scribola_layout
