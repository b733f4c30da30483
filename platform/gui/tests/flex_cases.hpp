#pragma once
// Layout cases held once as data: a tree of styles (and text leaves), written both as
// HTML/CSS for a browser and as a tree for our layout engine. Random cases come from a
// seed; the table names one behaviour a row.
#include "gui/style.hpp"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace flexcase {

struct Node {
    gui::Style style;
    std::string text; // a wrapping text leaf when not empty (its style is the default)
    float text_size = 0; // of a text leaf, when not kFontSize; its lines 1.3 times as tall
    std::vector<Node> children;
};

struct Case {
    std::string name;
    float width = 600, height = 400; // the space the root is laid out in
    bool fill_height = true;         // an auto-height root takes the whole height
    Node root;
};

// Text in cases: DejaVu Sans at 14 px with 18.2 px lines on both sides.
inline constexpr float kFontSize = 14;
inline constexpr float kLineHeight = 18.2f;
inline float font_size_of(const Node& n) {
    return n.text_size > 0 ? n.text_size : kFontSize;
}
inline float line_height_of(const Node& n) {
    return n.text_size > 0 ? n.text_size * 1.3f : kLineHeight;
}

std::string css_of(const gui::Style& s, bool is_root, const Case& c);
// One page with every case; its script writes each node's box into the DOM as
// "case node x y w h" lines inside <pre id=out>.
std::string html_page(const std::vector<Case>& cases);
// Nodes in pre-order, as the page numbers them.
void flatten(const Node& n, std::vector<const Node*>& out);
// The case written as nested CSS, for failure messages.
std::string describe(const Case& c);

std::vector<Case> table_cases();
// Every feature both sides have.
std::vector<Case> random_cases(uint32_t seed, int count);
// What views are made of: text, flex_1, flex_none, gaps, centring, padding, w_full,
// clipping, overlays with insets.
std::vector<Case> view_cases(uint32_t seed, int count);

} // namespace flexcase
