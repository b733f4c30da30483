#pragma once
// The layout context page layout owns for one pass: the values paragraph and
// block layout read (view options, grid, page and note state, running equation
// number, text-box budget and measured heights, the cell-formatting memo), and
// the two field names layout keys depend on.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/box_budget.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_layout/para.hpp"

namespace scribola_doc::section {
struct SectionProps;
}
namespace scribola_layout::floats {
struct ChainFlows;
struct TextBoxChainIndex;
}

namespace scribola_layout {
class LayoutCache;
}
namespace scribola_layout::styleref {
struct StyleIndex;
struct Scope;
} // namespace scribola_layout::styleref

namespace scribola_layout {

// Free functions: an enum class has no members.
// The mode of a name lower-cased: "arabic", "hindi", "context", "system";
// nothing for any other name.
std::optional<NumeralMode> parse_numeral_mode(std::string_view text);
// System becomes Hindi for the languages written with Arabic-Indic digits
// (by the tag's primary part) and Arabic otherwise; other modes stay.
NumeralMode resolve_numeral_mode(NumeralMode mode, std::optional<std::string_view> language);

} // namespace scribola_layout

namespace scribola_layout::fields {

// The number of one note reference.
struct NoteNum {
    std::size_t section = 0;
    std::uint32_t number = 0;
    std::uint32_t ordinal = 0; // among references of the same kind, from 1
    scribola_doc::NumFormat format = scribola_doc::NumFormat::Decimal;
};

struct ViewOptions {
    // The word being typed: the paragraph stamp it belongs to and its byte range.
    std::optional<std::pair<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>>> typing_word;
    std::optional<float> line_spacing; // used when the mode is 3
    std::uint8_t line_spacing_mode = 0;
    bool proofing = false; // draw proofing marks
    std::uint8_t proofing_mode = 0;
    std::array<std::uint8_t, 3> proofing_options{};
    bool show_hidden = false;
    bool field_codes = false;
    NumeralMode numerals = NumeralMode::Arabic;
};

// The page a page-dependent field shows.
struct PageContext {
    std::uint32_t page = 0, pages = 0, section_pages = 0, section = 0;
    std::uint64_t marks = 0;  // bookmark-marks fingerprint
    std::uint8_t format = 0;  // page number format
    bool operator==(const PageContext &) const = default;
};

// The pass's field values, under the names the page loop fills them by.
struct FieldCtx {
    std::shared_ptr<const scribola_doc::Document> document;
    LayoutCache *cache = nullptr;
    ViewOptions view;
    std::uint8_t hide_deletions = 0, hide_moves = 0;
    // The same two flags for a story other than the body: the balloon view
    // takes the deletions and moves of the body alone into the margin.
    std::uint8_t part_hide_deletions = 0, part_hide_moves = 0;
    para::Grid grid;
    PageContext page;
    // The page the page loop is building while it lays out a body table:
    // objects of its cells that stand against the page are placed on it.
    const scribola_doc::section::SectionProps *page_geometry = nullptr;
    std::uint32_t page_flags = 0; // bit 0: odd page
    std::uint8_t page_kind = 0;   // 0 plain, 1 mirrored margins
    std::vector<std::pair<std::uint64_t, std::uint32_t>> line_pages; // (text offset, page)
    std::uint32_t equation_number = 0;
    std::uint8_t uses_page_count = 0;   // a paragraph of this pass uses NUMPAGES or SECTIONPAGES
    std::uint8_t record_page_count = 0; // this pass records that at all
    std::uint64_t notes = 0;            // note numbering state
    scribola_doc::BoxBudget boxes;
    // The text of text-box chains laid out at their boxes' widths, for the
    // other boxes of a chain (or the same box placed again) on the page.
    std::shared_ptr<floats::ChainFlows> chain_flows;
    // Where each linked text box stands in its chain, built when the pass starts.
    std::shared_ptr<const floats::TextBoxChainIndex> chain_index;
    // (text-box id, width bits) to (measured, height).
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<std::uint32_t, float>> box_heights;
    // Recent table-cell and label formattings with their numbers, at most 64
    // each, where no cache keeps them.
    std::vector<std::pair<para::TableFormatting, std::uint64_t>> cell_contexts;
    std::vector<std::pair<scribola_doc::props::CharProps, std::uint64_t>> label_props;
    bool has_style_index = false;
    // Set while a header or footer inherited from a section of another text
    // width is laid out: that width, from which its top-level tables of a
    // percentage width take their size.
    std::optional<float> percent_base;
    // The STYLEREF index and the place the pass evaluates such fields for (the
    // page being finished); with both, keys hash what the fields show there.
    std::shared_ptr<const styleref::StyleIndex> style_index;
    std::shared_ptr<const styleref::Scope> styleref_page;

    // Values fields show that only the pass knows.
    std::shared_ptr<std::map<std::uint32_t, NoteNum>> note_numbers = std::make_shared<std::map<std::uint32_t, NoteNum>>();
    std::shared_ptr<const std::string> title = std::make_shared<const std::string>();
    std::shared_ptr<const std::string> author = std::make_shared<const std::string>();
    std::shared_ptr<const std::string> file_name = std::make_shared<const std::string>();
    std::shared_ptr<const std::string> file_path = std::make_shared<const std::string>();
    // Bookmark name to (page number, page number format), for PAGEREF.
    std::shared_ptr<std::map<std::string, std::pair<std::uint32_t, scribola_doc::NumFormat>>> marks =
        std::make_shared<std::map<std::string, std::pair<std::uint32_t, scribola_doc::NumFormat>>>();

    // List counters of the body walk, advanced once per placed list paragraph.
    scribola_doc::numbering::Counters counters;
    // Laid-out line-number texts by number.
    std::map<std::uint32_t, std::shared_ptr<const para::ParaLayout>> line_number_texts;

    // A note's mark: its number in its format, else 1 in the fallback format.
    std::string note_mark(std::uint32_t note, scribola_doc::NumFormat fallback) const;
    // Fingerprint of `marks` (sorted by name); set into `page.marks` when they change.
    std::uint64_t marks_key() const;

    // A hash of what the paragraph's STYLEREF fields show here; 0 without a style index.
    std::uint64_t styleref_key(const scribola_doc::para::Paragraph &p) const;
};

// A field's name: the first word of its instruction (Unicode white space
// between words) without leading "=", ASCII upper-cased.
std::string field_name(std::string_view instruction);
// Whether the instruction carries the switch \p (not \page, not \p2). The
// field update asks it too (FILENAME, REF and PAGEREF): one reading of \p for
// the page and for the update.
bool has_p_switch(std::string_view instruction);

// What a field shows on a page, and whether the page decided it.
struct FieldText {
    std::string text;
    bool page_dependent = false;
    bool operator==(const FieldText &) const = default;
};
// Evaluates page numbers and counts, PAGEREF, STYLEREF and the document's
// texts for the page numbered `page`; every other field shows `result`.
FieldText field_text_on(std::string_view instruction, std::string_view result, const FieldCtx &ctx,
                        std::uint32_t page);

} // namespace scribola_layout::fields

namespace scribola_layout::styleref {
// Whether one of the paragraph's field objects is named "STYLEREF".
bool has_styleref(const scribola_doc::para::Paragraph &p);
} // namespace scribola_layout::styleref
