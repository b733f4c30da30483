#pragma once
// Styles of container elements: the flex layout inputs and the look.
#include "gui/geometry.hpp"
#include "gui/input.hpp"
#include "gui/text.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gui {

struct Length {
    enum class Kind : uint8_t { Auto, Px, Rems, Fraction };
    Kind kind = Kind::Auto;
    float value = 0;

    bool is_auto() const { return kind == Kind::Auto; }
    // The length in pixels; nothing for auto, or a fraction of an unknown whole.
    std::optional<float> resolve(std::optional<float> whole, float rem) const {
        // Pixels and auto first: they are most lengths, and layout resolves many.
        if (kind == Kind::Px)
            return value;
        if (kind == Kind::Auto)
            return std::nullopt;
        if (kind == Kind::Rems)
            return value * rem;
        if (whole)
            return value * *whole;
        return std::nullopt;
    }
    friend bool operator==(const Length &, const Length &) = default;
};

inline Length px(float v) {
    return {Length::Kind::Px, v};
}
inline Length rems(float v) {
    return {Length::Kind::Rems, v};
}
inline Length relative(float fraction) {
    return {Length::Kind::Fraction, fraction};
}
inline Length percent(float p) {
    return {Length::Kind::Fraction, p / 100.f};
}
inline Length auto_length() {
    return {};
}

enum class Display : uint8_t { Block, Flex, None };
enum class Position : uint8_t { Relative, Absolute };
enum class FlexDirection : uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : uint8_t { NoWrap, Wrap };
// Baseline lines a row's items up on the first baseline of their text (an item with no text
// on its bottom margin edge); in a column it is Start.
enum class Align : uint8_t { Start, End, Center, Stretch, Baseline };
enum class Justify : uint8_t { Start, End, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class Overflow : uint8_t { Visible, Hidden, Scroll };
// How a border is drawn: one line, or dashes as long as three of its widths
// with gaps as long.
enum class BorderStyle : uint8_t { Solid, Dashed };

struct BoxShadow {
    Hsla color;
    Point offset;
    float blur = 0;
    float spread = 0;
    friend bool operator==(const BoxShadow &, const BoxShadow &) = default;
};

// A two-stop linear gradient; the angle is in degrees, 0 = bottom to top, 90 = left to right.
struct LinearGradient {
    float angle = 180;
    Hsla from;
    float from_position = 0;
    Hsla to;
    float to_position = 1;
    friend bool operator==(const LinearGradient &, const LinearGradient &) = default;
};

struct Background {
    Hsla color;
    std::optional<LinearGradient> gradient;
    friend bool operator==(const Background &, const Background &) = default;
};

// Text settings an element passes down to its descendants.
struct TextStyleRefinement {
    struct Rare;

private:
    // First, beside the family: the members that own memory (see Div's parts).
    std::shared_ptr<Rare> rare_;

public:
    std::optional<std::string> family;
    std::optional<Length> size;
    std::optional<float> weight;
    std::optional<FontStyle> style;
    std::optional<Hsla> color;
    std::optional<Length> line_height; // px or relative to the size
    std::optional<bool> no_wrap;
    std::optional<bool> truncate;
    std::optional<int> line_clamp;
    std::optional<TextAlign> align;

    // The settings few elements make, kept apart so that every container's style stays
    // small; copies share them until one of the copies changes them.
    struct Rare {
        std::optional<std::vector<std::string>> fallbacks;
        std::optional<std::string> features;
        std::optional<Hsla> background;
        std::optional<UnderlineStyle> underline;
        std::optional<StrikethroughStyle> strikethrough;
        std::optional<bool> break_words;
    };
    // Nothing when none of them is set.
    const Rare *rare() const { return rare_.get(); }
    // For setting them: this refinement's own copy.
    Rare &rare_mut();
    // Asked of every container in every pass: inline.
    bool empty() const {
        if (family || size || weight || style || color || line_height || no_wrap || truncate ||
            line_clamp || align)
            return false;
        const Rare *r = rare();
        return !r || (!r->fallbacks && !r->features && !r->background && !r->underline &&
                      !r->strikethrough && !r->break_words);
    }
};

struct TextStyle {
    Font font;
    float size = 14;
    Hsla color = black();
    Length line_height = relative(1.3f);
    bool no_wrap = false;
    bool truncate = false;
    // A word longer than its line breaks between its characters (overflow-wrap: break-word).
    bool break_words = false;
    std::optional<int> line_clamp;
    TextAlign align = TextAlign::Left;
    std::optional<Hsla> background;
    std::optional<UnderlineStyle> underline;
    std::optional<StrikethroughStyle> strikethrough;

    void refine(const TextStyleRefinement &r, float rem);
    float line_height_px(float rem) const;
    TextRun run(std::size_t len) const;
};

struct Style {
    // The members that own memory lead (see Div's parts).
    std::vector<BoxShadow> shadows;
    TextStyleRefinement text;
    Display display = Display::Block;
    bool visible = true;
    Position position = Position::Relative;
    Edges<Length> inset;
    Length width, height, min_width, min_height, max_width, max_height;
    Edges<Length> margin = Edges<Length>::all(px(0));
    Edges<Length> padding = Edges<Length>::all(px(0));
    Edges<float> border_widths;
    Length gap_x = px(0), gap_y = px(0);
    FlexDirection direction = FlexDirection::Row;
    FlexWrap wrap = FlexWrap::NoWrap;
    std::optional<Align> align_items;
    std::optional<Align> align_self;
    Justify justify = Justify::Start;
    float grow = 0;
    float shrink = 1;
    Length basis;
    Overflow overflow_x = Overflow::Visible, overflow_y = Overflow::Visible;

    std::optional<Background> background;
    Hsla border_color;
    BorderStyle border_style = BorderStyle::Solid;
    Corners<float> corner_radii;
    float opacity = 1;
    std::optional<CursorStyle> cursor;

    bool is_column() const {
        return display == Display::Block || direction == FlexDirection::Column ||
               direction == FlexDirection::ColumnReverse;
    }
};

} // namespace gui
