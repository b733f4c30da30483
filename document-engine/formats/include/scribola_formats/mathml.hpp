#pragma once
// MathML: presentation MathML read into equations of the side-format model,
// and equations written as presentation MathML with their linear text kept
// as an annotation, so that a reader of our own output takes the equation
// back unchanged.
//
// MathML here is outside input: the reader converts at most 20,000 elements
// 64 levels deep, and tables of at most 256 rows of 256 cells.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_formats/model.hpp"
#include "scribola_formats/xml.hpp"

namespace scribola_formats::mathml {

inline constexpr std::string_view NAMESPACE = "http://www.w3.org/1998/Math/MathML";

struct Item;

// One element as its caller parsed it: the name as written (prefix
// included), the attributes in order and the children.
struct El {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<Item> children;

    // The texts of all descendants in order, 64 element levels deep.
    std::string text() const;
};
struct Item {
    bool is_text = false;
    std::string text;
    El el;
};

// The value of the first attribute of that exact name.
std::optional<std::string_view> attr(const std::vector<std::pair<std::string, std::string>> &attrs,
                                     std::string_view name);
// One math element as an equation; nothing when it holds nothing readable.
std::optional<model::Equation> read(const El &root);
// The element tree of a formula object, built from its XML events: the
// first element whose local name is "math" is the root, 64 elements may be
// open (a deeper one is left out with its content), and events after the
// 80,000th are dropped, the root then ending with the children it has
// completed. `result` is set once the root closes or the events run out;
// `open` holds the elements still open, the root first.
struct FormulaTree {
    std::optional<El> result;
    std::vector<El> open;
    std::size_t events = 0;
    std::size_t skipped = 0;
};
// One event: a start with its name and attributes, an end, or a text.
void tree_event(FormulaTree &tree, xml::Event kind, std::string_view name, std::span<const xml::Attr> attrs,
                std::string_view text);

// One math element for an equation in the linear format.
std::string linear_to_mathml(std::string_view linear, bool display);

} // namespace scribola_formats::mathml
