#pragma once
// MathML: presentation MathML read into equations of the side-format model,
// and equations written as presentation MathML with their linear text kept
// as an annotation, so that a reader of our own output takes the equation
// back unchanged.
//
// MathML here is outside input: the reader converts at most 20,000 elements
// 64 levels deep, and tables of at most 256 rows of 256 cells.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_formats/model.hpp"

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
// The first math element of an XML text (a formula object of a package) as
// an equation: the tree is gathered 64 elements deep; a math element that
// never closes gives none, unless the formula passes 80,000 events while it
// is open: then it ends there with the children its root has completed.
std::optional<model::Equation> read_xml(std::string_view xml);

// One math element for an equation in the linear format.
std::string linear_to_mathml(std::string_view linear, bool display);

} // namespace scribola_formats::mathml
