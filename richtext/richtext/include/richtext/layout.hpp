#pragma once
// The editor's own layout: paragraphs and tables stacked in one column as wide
// as the editor, no pages and no floating objects. Every paragraph becomes a
// ParaLayout (shown text, rows, optional list label); its expensive part is
// kept in a cache under a key of everything that shapes it, so a pass after
// typing reshapes only the paragraph typed in. Every paragraph is measured,
// but only those near the view keep their layout: a body paragraph away from
// it keeps its height alone, and is laid out again from the document once it
// comes near (a pasted draft of tens of thousands of lines would otherwise
// hold the shown text, rows and runs of every line). Lengths are logical
// pixels; document offsets index a paragraph's text, shown offsets its shown
// text (inline objects replaced by what is shown for them).
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "richtext/rows.hpp"
#include "richtext_model/cells.hpp"
#include "scribola_doc/pos.hpp"
#include "scribola_doc/props.hpp"
#include "scribola_formats/model.hpp"
#include "gui/text.hpp"

namespace scribola_doc {
class Document;
class Blocks;
namespace para {
struct Paragraph;
} // namespace para
namespace table {
struct Table;
} // namespace table
} // namespace scribola_doc

namespace richtext::layout {

using BlockPath = std::vector<std::uint32_t>;

// The editor's colours and fonts.
struct Look {
    gui::Hsla text, muted, link, code_background, mention_background, spelling;
    std::string mono_family;
    gui::Font ui_family; // the default font: family, features, fallbacks, weight, style
    float base_size = 16;
};

struct Range {
    std::size_t start = 0, end = 0;
    bool operator==(const Range &) const = default;
};

enum class PieceKind : std::uint8_t { Text, Object, Picture };

// One stretch of a paragraph's document text and what is shown for it.
struct Piece {
    PieceKind kind = PieceKind::Text;
    std::string name;  // the picture's media name (pictures only)
    float w = 0, h = 0; // pictures only
    Range doc;          // an object's or picture's U+FFFC: 3 bytes
    Range shown;
    Range span; // offsets are converted through it; equal to `shown` here
};

struct Shown {
    std::string text;
    std::vector<Piece> pieces; // in document order
};

using Rows = std::vector<rows::Row>;

// The styles of runs, each kept once for every paragraph of a cache (a long
// document is written in a few of them): kept runs name them by index.
struct RunStyles {
    std::vector<rows::SizedRun> styles; // of length 0
    std::unordered_multimap<std::uint64_t, std::uint32_t> by_hash;
    // The index of the run's style, added when new.
    std::uint32_t index_of(const rows::SizedRun &run);
};
// A paragraph's runs as its layout keeps them, to shape its text again.
struct KeptRuns {
    struct Span {
        std::size_t len = 0;
        std::uint32_t style = 0;
    };
    std::vector<Span> spans;
    std::shared_ptr<const RunStyles> styles;
    KeptRuns(const std::vector<rows::SizedRun> &runs, std::shared_ptr<RunStyles> table);
    std::vector<rows::SizedRun> runs() const;
};

// The cached part of a paragraph's layout: its rows without their text (see
// rows::RowInput::lines_kept), and the runs their text is shaped from. A body
// paragraph away from the view keeps only its measures: no shown text, rows
// or runs.
struct Cached {
    std::shared_ptr<const Shown> shown;
    std::shared_ptr<const Rows> rows;
    std::shared_ptr<const KeptRuns> runs;
    float ascent = 0, caret_height = 0;
    float height = 0; // the sum of its rows' heights
};
// The rows with their text shaped, of the paragraphs shaped in the last
// pass or since, by the rows without it that they were shaped from.
struct ShapedRows {
    std::shared_ptr<const Rows> measured, shaped;
};
using Shaped = std::unordered_map<const Rows *, ShapedRows>;
// What the pass that made a cache laid out with, beyond the document and the
// spelling map: a paragraph kept by its measures is laid out again with it.
struct PassInputs;
// The paragraphs' cached parts by key (those in table cells too), with the
// inputs of the pass.
struct Cache : std::unordered_map<std::uint64_t, Cached> {
    Shaped shaped;
    std::shared_ptr<RunStyles> styles; // of the entries' runs
    std::shared_ptr<const PassInputs> inputs;
};

// A list paragraph's label, as it is shaped.
struct Label {
    std::string text;
    gui::TextRun run;
    float size = 16;
};

struct ParaLayout {
    BlockPath path;
    std::shared_ptr<const Label> list_label;
    std::shared_ptr<const gui::ShapedLine> label; // the list label shaped, once shaped
    float label_x = 0;
    std::shared_ptr<const Shown> shown;
    // The rows: with their text once the paragraph is shaped (see shape_para),
    // else `measured`.
    std::shared_ptr<const Rows> rows;
    std::shared_ptr<const Rows> measured; // without their text
    std::shared_ptr<const KeptRuns> runs;
    float ascent = 0;       // of a space at the paragraph's size in the default font
    float caret_height = 0; // that space's ascent plus descent
    std::optional<std::pair<float, float>> code_band; // top, bottom
    float left = 0, top = 0, height = 0;
    float text_x = 0;
    float line_height = 0;
    float width = 0; // available for breaking
    std::uint8_t kind = 0, level = 0;
    // The cache key and the paragraph's change stamp it was laid out from:
    // a layout kept by its measures alone is made again under them.
    std::uint64_t key = 0, rev = 0;
};

// The look of a table cell (character formatting from the table, borders,
// shading), as the rich-text model works it out.
using CellLook = richtext_model::cells::CellLook;

struct CellBox {
    BlockPath path; // of the table
    CellLook look;
    float x = 0, y = 0, w = 0, h = 0;
    std::size_t row = 0, col = 0;
};

// The input method's marked text: its paragraph, start and end (the largest
// offset when it runs on into another paragraph).
struct Marked {
    BlockPath path;
    std::size_t start = 0, end = 0;
};

// Misspelled document ranges by paragraph text. The map is keyed by a 64-bit
// hash of the text, not by a copy of it: with a copy, a 4 MiB draft of 46,700
// lines held its text once more in the map (about 10 MB of the draft
// benchmark's peak). Two texts of one hash would share their marks; at 64 bits
// that takes billions of paragraphs to be likely.
using SpellingRanges = std::vector<std::pair<std::size_t, std::size_t>>;
struct Spelling : std::unordered_map<std::uint64_t, SpellingRanges> {
    using Base = std::unordered_map<std::uint64_t, SpellingRanges>;
    static std::uint64_t key_of(std::string_view text);
    Spelling() = default;
    Spelling(std::initializer_list<std::pair<std::string_view, SpellingRanges>> marks) {
        for (const auto &[text, ranges] : marks)
            emplace(text, ranges);
    }
    SpellingRanges &at(std::string_view text) { return Base::at(key_of(text)); }
    const SpellingRanges &at(std::string_view text) const { return Base::at(key_of(text)); }
    SpellingRanges &operator[](std::string_view text) { return Base::operator[](key_of(text)); }
    iterator find(std::string_view text) { return Base::find(key_of(text)); }
    const_iterator find(std::string_view text) const { return Base::find(key_of(text)); }
    std::size_t count(std::string_view text) const { return Base::count(key_of(text)); }
    node_type extract(std::string_view text) { return Base::extract(key_of(text)); }
    using Base::insert;
    std::pair<iterator, bool> emplace(std::string_view text, SpellingRanges ranges) {
        return Base::emplace(key_of(text), std::move(ranges));
    }
};

inline constexpr std::uint8_t NO_KIND = 255;

// The paragraphs a pass shapes: those reaching into [top, bottom] (content
// coordinates) and those on the paths named, with the first and the last
// paragraph, on which positions fall back.
struct Near {
    float top = 0, bottom = 0;
    std::vector<BlockPath> paths;
};

// The inputs of a pass beyond the document, the spelling map and the cache.
struct PassInputs {
    Look look;
    std::optional<Marked> marked;
    std::uint64_t env = 0;
    float base_pt = 11;
    float base_multiple = 1;
};

// One layout pass, threaded through every block.
struct Pass {
    std::vector<ParaLayout> paras;
    std::vector<CellBox> cells;
    std::optional<Marked> marked;
    std::optional<scribola_doc::props::CharProps> cell_text; // overrides of the cell laid out
    scribola_formats::model::ListCounter list_counter;
    const scribola_doc::Document *doc = nullptr;
    Look look;
    const Spelling *spelling = nullptr;
    Cache previous; // entries move out when reused
    Cache cache;    // the cache being built
    std::optional<Near> near; // nothing: every paragraph is shaped
    std::uint64_t env = 0;
    float base_pt = 11;
    float base_multiple = 1;
    float y = 0;
    std::uint8_t prev_kind = NO_KIND;
};

// Copies the pending document text [pending, end) to the shown text as a
// text piece; clears the pending start.
void flush_text(std::string &shown, std::vector<Piece> &pieces,
                std::optional<std::size_t> &pending, std::size_t end, std::string_view doc_text);

// Lays out one paragraph between the x bounds at pass.y; appends its layout
// and advances pass.y.
void layout_paragraph(Pass &pass, const scribola_doc::para::Paragraph &p, const BlockPath &path,
                      gui::TextSystem &ts, float left, float right);

// Lays out blocks one under another from pass.y on; block i gets the path
// prefix followed by i. Tables are laid out cell by cell.
void layout_blocks(Pass &pass, const scribola_doc::Blocks &blocks, const BlockPath &prefix,
                   gui::TextSystem &ts, float left, float right);

// The document's default font size in points (at least 1) and the default
// paragraph's line spacing factor (1 unless a multiple above 0).
std::pair<float, float> doc_defaults(const scribola_doc::Document &doc);
// A hash of the look's colours, base size and families with the defaults.
std::uint64_t env_hash(const Look &look, float base_pt, float base_multiple);

// What one pass leaves.
struct Result {
    std::vector<ParaLayout> paras;
    std::vector<CellBox> cells;
    float height = 0;
    Cache cache; // for the next pass
};
// A whole pass over the document's body at the given width: the editor's
// relayout hands in the marked range and the spelling map it has prepared,
// its previous cache, and which paragraphs to shape (nothing: all of them).
Result layout_document(const scribola_doc::Document &doc, float width, const Look &look,
                       std::optional<Marked> marked, const Spelling &spelling, Cache previous,
                       gui::TextSystem &ts, std::optional<Near> near = std::nullopt);

// Whether a paragraph's rows or label wait for their text to be shaped.
bool needs_shaping(const ParaLayout &para);
// A paragraph of more rows than this is shaped only near where it is asked
// about (see shape_para); one of fewer is shaped whole.
inline constexpr std::size_t kRowsShapedWhole = 512;
// Shapes a paragraph's rows and label: rows shaped before are found in
// `from` (moved out of it) or `cache.shaped`, rows shaped now are put into
// `cache.shaped`. A paragraph kept by its measures alone is first laid out
// again from the document (when it still holds the paragraph it was laid out
// from) with the cache's pass inputs, and the cache keeps that layout under
// its key. A paragraph of many rows (a long line pasted) has shaped only its
// rows reaching into `span` (top and bottom in content coordinates) and
// those near them, as long as a span is given.
void shape_para(ParaLayout &para, Shaped *from, Cache &cache, const scribola_doc::Document &doc,
                const Spelling &spelling, gui::TextSystem &ts,
                std::optional<std::pair<float, float>> span = std::nullopt);

// ---- positions and points ----

// The shown offset of a document offset and back.
std::size_t to_shown(const Shown &shown, std::size_t doc_offset);
std::size_t to_doc(const Shown &shown, std::size_t shown_offset);

struct CaretPoint {
    float x = 0, y = 0, height = 0;
};
// The paragraph on a position's path, when it is laid out (caret_point then
// takes the last one).
std::optional<std::size_t> para_of(const std::vector<ParaLayout> &paras,
                                   const scribola_doc::Pos &pos);
// The paragraph pos_at_point reads for a point (nothing only without paragraphs).
std::optional<std::size_t> para_at_point(const std::vector<ParaLayout> &paras, float x, float y);
// The caret's top-left corner and height for a document position.
CaretPoint caret_point(const std::vector<ParaLayout> &paras, const scribola_doc::Pos &pos);
// The document position under a point of the content.
scribola_doc::Pos pos_at_point(const std::vector<ParaLayout> &paras, float x, float y);
// The top and bottom of the row that holds a position.
std::optional<std::pair<float, float>> row_span(const std::vector<ParaLayout> &paras,
                                                const scribola_doc::Pos &pos);

// A picture fragment's document position and box (content coordinates);
// nothing for a text fragment.
struct ObjectBox {
    scribola_doc::Pos pos;
    float x = 0, y = 0, w = 0, h = 0;
};
std::optional<ObjectBox> object_box(const ParaLayout &para, const rows::Row &row,
                                    const rows::Frag &frag);

} // namespace richtext::layout
