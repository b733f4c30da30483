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

// How row building shapes its text: kept, through the text system's caches, so that the
// rows' lines are there to paint and to place the caret in; or only measured, for the rows
// of a paragraph away from the view, whose lines are let go once the rows are measured.
enum class Shaping : std::uint8_t { Kept, Measured };

struct TextFrag {
    // The fragment's own text, shaped at `size`; none in rows whose text is not shaped (see
    // RowInput::lines_kept), which keep only what the fragment measured.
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
    // Whether the rows keep their text fragments' lines; without them each
    // row's lines go as soon as the row is measured.
    bool lines_kept = true;
};
std::vector<Row> build_rows(const RowInput &in, gui::TextSystem &ts);

// Whether a row has a text fragment whose line is not there.
bool lacks_text(const Row &row);
// Rows without their text (see RowInput::lines_kept) with every text fragment of rows
// [first, last) shaped again from the paragraph's shown text and runs, as row building shaped
// it; the other rows stay as they are.
std::vector<Row> with_text(const std::vector<Row> &rows, std::string_view shown,
                           const std::vector<SizedRun> &runs, gui::TextSystem &ts,
                           std::size_t first = 0, std::size_t last = SIZE_MAX);

// The width a fragment takes for hit testing (a text fragment's whole line).
float frag_width(const Frag &f);
// The start and end of a fragment.
std::pair<std::size_t, std::size_t> frag_range(const Frag &f);

} // namespace richtext::rows
