#pragma once
// The text system: shaping of single lines from styled runs and layout of
// wrapped paragraphs. Results are shared and cached between frames, so an
// unchanged frame shapes nothing again.
#include "gui/geometry.hpp"

#include <core_base/result.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

enum class FontStyle { Normal, Italic, Oblique };

struct Font {
    std::string family = "Sans";
    std::vector<std::string> fallbacks;
    // OpenType features in the "liga=0, tnum" form; empty for the defaults.
    std::string features;
    float weight = 400;
    FontStyle style = FontStyle::Normal;
    friend bool operator==(const Font &, const Font &) = default;
};

struct UnderlineStyle {
    Hsla color;
    float thickness = 1;
    bool wavy = false;
    friend bool operator==(const UnderlineStyle &, const UnderlineStyle &) = default;
};

struct StrikethroughStyle {
    Hsla color;
    float thickness = 1;
    friend bool operator==(const StrikethroughStyle &, const StrikethroughStyle &) = default;
};

// A styled stretch of `len` bytes of the shaped text.
struct TextRun {
    std::size_t len = 0;
    Font font;
    Hsla color = black();
    std::optional<Hsla> background{};
    std::optional<UnderlineStyle> underline{};
    std::optional<StrikethroughStyle> strikethrough{};
    friend bool operator==(const TextRun &, const TextRun &) = default;
};

struct ShapedGlyph {
    uint32_t id = 0;
    Point position;        // pen position of the glyph, relative to the line's origin
    std::size_t index = 0; // byte index of the glyph's first character
};

struct TextImpl; // the shaped form the renderer draws

// One shaped line. Positions are relative to the left of the line; y = 0 is
// the top of the line box (ascent + descent).
struct ShapedLine {
    std::string text;
    float font_size = 0;
    float width = 0, ascent = 0, descent = 0;
    std::vector<ShapedGlyph> glyphs;
    std::vector<TextRun> runs;
    std::shared_ptr<TextImpl> impl;

    // The x of the caret before byte `index` (the end of the line past the last one).
    float x_for_index(std::size_t index) const;
    // The byte index of the glyph under x, or nothing past either end.
    std::optional<std::size_t> index_for_x(float x) const;
    // The caret index nearest to x (0 .. text.size()).
    std::size_t closest_index_for_x(float x) const;
};

enum class TextAlign { Left, Center, Right };

struct TextLayoutParams {
    float font_size = 14;
    float line_height = 0;           // in pixels; 0 = the font's own
    std::optional<float> wrap_width; // nothing = one line of any width
    bool truncate = false;           // end with an ellipsis instead of overflowing
    // A word longer than its line breaks between characters rather than overflow.
    bool break_words = false;
    std::optional<int> line_clamp;   // at most this many lines, the last ellipsised
    TextAlign align = TextAlign::Left;
    friend bool operator==(const TextLayoutParams &, const TextLayoutParams &) = default;
};

// A paragraph laid out into lines.
struct TextLayout {
    std::string text;
    // The styled stretches it was laid out from: their colours are the ones painted.
    std::vector<TextRun> runs;
    TextLayoutParams params;
    Size size; // of all lines
    int line_count = 0;
    float line_height = 0;
    float first_baseline = 0;
    bool ellipsised = false;
    // Whether its first line runs right to left.
    bool right_to_left = false;
    // The unrounded extent (width to the right edge of the widest line, height of all
    // lines), where the layout knew it when made; negative otherwise.
    float exact_width = -1, exact_height = -1;
    std::shared_ptr<TextImpl> impl;

    // Byte index of the character at p (relative to the layout's origin), or
    // nothing when p lies outside the text.
    std::optional<std::size_t> index_for_position(Point p) const;
    // Caret position (top of the line) of byte index `index`.
    Point position_for_index(std::size_t index) const;
};

struct TextError {
    std::string message;
    std::string text() const { return message; }
};

struct TextStats {
    uint64_t shaped = 0; // shaping runs done since creation
    uint64_t reused = 0; // cache hits
};

// Offsets between UTF-8 bytes and UTF-16 code units (input methods count the latter).
// A text of any length (a peer's) as a line shows it: at most `most_chars`
// characters, cut at a character's boundary (an emoji with its modifiers, a
// letter with its marks stays whole) with "…" after. A shorter text comes
// back whole; ill-formed UTF-8 is made valid either way.
std::string cut_text(std::string_view text, std::size_t most_chars);

std::size_t utf16_to_utf8(std::string_view text, std::size_t utf16_offset);
std::size_t utf8_to_utf16(std::string_view text, std::size_t utf8_offset);

struct ItemShapes; // the shaped items themselves, kept in text.cpp

// Shaped items that lines measured together share (see TextSystem::measure_line), let go
// with it. Used with one text system at a time.
class ShapedItems {
public:
    ShapedItems();
    ~ShapedItems();
    ShapedItems(const ShapedItems &) = delete;
    ShapedItems &operator=(const ShapedItems &) = delete;
    ItemShapes &shapes() { return *shapes_; }

private:
    std::unique_ptr<ItemShapes> shapes_;
};

class TextSystem {
public:
    TextSystem();
    ~TextSystem();
    TextSystem(const TextSystem &) = delete;
    TextSystem &operator=(const TextSystem &) = delete;

    // Makes a font given as TrueType or OpenType bytes available by its family name.
    core_base::Result<std::string, TextError> add_font(std::string_view bytes);
    std::vector<std::string> families() const;

    std::shared_ptr<const ShapedLine> shape_line(std::string_view text, float font_size,
                                                 const std::vector<TextRun> &runs);
    // The same line for a caller that only measures it: found in the caches when it is there,
    // else shaped without being kept in them, so that text measured once and let go (a long
    // document's lines away from the view) holds no memory past its caller. Lines measured
    // with the same `shared` items share the shaping of their alike items (a paragraph's
    // stretches and its rows' pieces of them), which go with it.
    std::shared_ptr<const ShapedLine> measure_line(std::string_view text, float font_size,
                                                   const std::vector<TextRun> &runs,
                                                   ShapedItems *shared = nullptr);
    std::shared_ptr<const TextLayout>
    layout(std::string_view text, const std::vector<TextRun> &runs, const TextLayoutParams &params);

    // Ends a frame: entries this frame did not use are dropped, but for the
    // most recently used of them up to the idle capacity.
    void finish_frame();
    // How many entries no frame uses now stay for a later one, of lines and
    // of layouts each; 0 (the default) keeps only what the last frame used.
    void set_idle_capacity(std::size_t entries);
    const TextStats &stats() const;

    struct Impl;
    Impl &impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace gui
