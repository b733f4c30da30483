/*
 * Chained setters fill in an icon's path and an optional colour, and the element overrides take
 * part in layout and painting.
 */
#pragma once
#include "gui/any_element.hpp"
#include "gui/styled.hpp"

#include <optional>
#include <string>

namespace gui {

// An SVG icon from the assets, painted in the current text colour.
class Svg : public Element, public Styled<Svg> {
public:
    Svg();
    Svg(const Svg &);
    Svg &operator=(const Svg &);
    Svg(Svg &&) noexcept;
    Svg &operator=(Svg &&) noexcept;
    ~Svg() override;
    Style &style() { return style_; }
    // Returns this same object, so a chain begun on the temporary from svg() must be moved into a
    // value before the full expression ends.
    Svg &&path(std::string p) {
        path_ = std::move(p);
        return std::move(*this);
    }
    Svg &&color(Hsla c) {
        color_ = c;
        return std::move(*this);
    }
    LayoutId request_layout(Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;

private:
    Style style_;
    std::string path_;
    // Empty until color() is called, which keeps "none chosen" apart from every real colour, a
    // transparent one included.
    std::optional<Hsla> color_;
    Hsla inherited_;
};
inline Svg svg() {
    return Svg();
}

} // namespace gui
