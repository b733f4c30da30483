#pragma once
// Rows of one paragraph, built on the UI framework's single-line shaper: the
// shown text is cut into segments (one shaped line per font size) and items
// (words, line breaks, pictures), the items are broken into rows of the
// available width, and every row is made of fragments that are shaped and
// painted on their own. Offsets are bytes of the paragraph's shown text;
// lengths are logical pixels.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "gui/text.hpp"

namespace richtext::rows {

// A text run with the font size it is shaped at.
struct SizedRun {
    gui::TextRun run;
    float size = 16;
};

// A stretch of the shown text shaped at one font size.
struct Seg {
    std::shared_ptr<const gui::ShapedLine> line;
    std::size_t start = 0;
    float size = 16;
};

struct Word {
    std::size_t start = 0, end = 0; // end includes the trailing white space
    std::size_t seg = 0;            // index of the segment holding the word
    std::size_t trim_end = 0;       // end without the trailing white space
};
struct PictureItem {
    std::string name;
    std::size_t offset = 0; // of its U+FFFC (3 bytes)
    float w = 0, h = 0;
};
struct Break {
    std::size_t offset = 0; // of its "\n"
};
// One unit of line breaking.
using Item = std::variant<Word, PictureItem, Break>;

// How row building shapes its text: kept, through the text system's caches, so that the
// rows' lines are there to paint and to place the caret in; or only measured, for the rows
// of a paragraph away from the view, whose lines are let go once the rows are measured.
enum class Shaping : std::uint8_t { Kept, Measured };

struct TextFrag {
    // The fragment's own text, shaped at `size`; none in rows whose text is not shaped (see
    // without_text), which keep only what the fragment measured.
    std::shared_ptr<const gui::ShapedLine> line;
    std::size_t start = 0, end = 0;
    float x = 0;
    float ascent = 0, descent = 0; // half leading included
    float width = 0;               // of its shaped line
    float size = 16;
};
struct PictureFrag {
    std::string name;
    float w = 0, h = 0;
    std::size_t start = 0, end = 0; // end = start + 3
    float x = 0;
    // The picture stands on the baseline: its ascent is its height, its descent 0.
    float ascent() const { return h; }
};
using Frag = std::variant<TextFrag, PictureFrag>;

struct Row {
    std::vector<Frag> frags; // left to right
    std::size_t start = 0, end = 0;
    float y = 0;        // top, from the paragraph's top
    float height = 0;   // whole pixels
    float baseline = 0; // from the row's top, whole pixels
    float x = 0;        // alignment offset added to every fragment's x
    float width = 0;    // of the content

    // The shown offset for an x measured from the paragraph's text origin;
    // `is_last` tells whether this is the paragraph's last row.
    std::size_t index_at(bool is_last, float x) const;
    struct Caret {
        float x = 0, y = 0, height = 0;
    };
    // The caret for a shown offset: x from the text origin, y from the row's
    // top; ascent0 and height0 stand in where the row has no fragment.
    Caret caret_at(std::size_t offset, float ascent0, float height0) const;
};

enum class LineMode : std::uint8_t { Multiple, Exact, AtLeast };
// How a paragraph spaces its lines: a factor of single spacing (Multiple) or
// a height in pixels (Exact, AtLeast).
struct LineRule {
    LineMode mode = LineMode::Multiple;
    float value = 1;
};
// The line height of font size s under the rule.
float line_height(const LineRule &rule, float size);

enum class Align : std::uint8_t { Left, Center, Right, Justify };

// A picture of the paragraph as row building sees it.
struct Picture {
    std::string name;
    std::size_t offset = 0;
    float w = 0, h = 0;
};

// Half-away-from-zero rounding to whole pixels.
float round_px(float v);
// The shaped line's x for byte index i: the first glyph at or after i, else
// the line's width.
float x_for(const gui::ShapedLine &line, std::size_t i);
// The byte index nearest to x; a tie goes to the earlier index.
std::size_t closest_index(const gui::ShapedLine &line, float x);
// The font size at a shown offset: the run holding it, else the last run's,
// else 16.
float size_at(const std::vector<SizedRun> &runs, std::size_t offset);

// Appends a run, lengthening the last one instead when style and size are equal.
void push_run(std::vector<SizedRun> &runs, const gui::TextRun &run, float size);
// The framework runs of the sized runs overlapping [a, b), cut to the overlap.
std::vector<gui::TextRun> runs_in(const std::vector<SizedRun> &runs, std::size_t a,
                                 std::size_t b);

// What row building shapes with: the text system, how, and for measured
// rows the items that the paragraph's lines share.
struct Shaper {
    gui::TextSystem &ts;
    Shaping shaping = Shaping::Kept;
    gui::ShapedItems *items = nullptr;
    Shaper(gui::TextSystem &system, Shaping how = Shaping::Kept,
           gui::ShapedItems *shared = nullptr)
        : ts(system), shaping(how), items(shared) {}
    std::shared_ptr<const gui::ShapedLine> operator()(std::string_view text, float size,
                                                      const std::vector<gui::TextRun> &runs) const;
};

// Closes the open segment (when it starts before `offset`): shapes it,
// appends it and its words.
void flush_segment(std::optional<std::size_t> &open, std::size_t offset, std::string_view shown,
                   const std::vector<SizedRun> &runs, std::vector<Seg> &segs,
                   std::vector<Item> &items, const Shaper &shape);

// A text fragment being gathered while a row's placements are walked.
struct PendingFrag {
    std::size_t seg = 0;
    float x = 0;
    std::size_t start = 0, end = 0;
};
// Closes the pending text fragment: shapes its text at its segment's size and
// appends it with half the leading of that size above and below.
void flush_row(std::optional<PendingFrag> &pending, std::string_view shown,
               const std::vector<SizedRun> &runs, const std::vector<Seg> &segs,
               const LineRule &rule, std::vector<Frag> &frags, const Shaper &shape);

// Everything row building needs of one paragraph.
struct RowInput {
    std::string_view shown;
    const std::vector<SizedRun> &runs;
    const std::vector<Picture> &pictures; // in offset order
    float width = 0;                      // available width W
    float size = 16;                      // the paragraph's font size in pixels
    LineRule rule;
    Align align = Align::Left;
    float ascent0 = 0, descent0 = 0; // of a space at the paragraph's size
    Shaping shaping = Shaping::Kept;
};
std::vector<Row> build_rows(const RowInput &in, gui::TextSystem &ts);

// The rows with their text fragments' lines let go: every measure stays.
std::vector<Row> without_text(std::vector<Row> rows);
// Whether a row has a text fragment whose line is not there.
bool lacks_text(const Row &row);
// Rows without their text (see without_text) with every text fragment shaped again from the
// paragraph's shown text and runs, as row building shaped it.
std::vector<Row> with_text(const std::vector<Row> &rows, std::string_view shown,
                           const std::vector<SizedRun> &runs, gui::TextSystem &ts);

// The width a fragment takes for hit testing (a text fragment's whole line).
float frag_width(const Frag &f);
// The start and end of a fragment.
std::pair<std::size_t, std::size_t> frag_range(const Frag &f);

} // namespace richtext::rows
