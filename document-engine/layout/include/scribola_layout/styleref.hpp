#pragma once
// STYLEREF fields: their instruction taken apart, the tests that tell whether a
// document needs the style index, and the index itself: one flat list of the
// body's paragraphs that answers "the nearest paragraph in this style" for a
// field in the body or in a page's header or footer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scribola_doc/pos.hpp"

namespace scribola_doc {
class Document;
} // namespace scribola_doc

namespace scribola_layout::styleref {

// A STYLEREF instruction taken apart.
struct StyleRef {
    // None: the text; N the number (\n), Rw the number in full context (\r,
    // \w), S the short number (\s).
    enum class Number : std::uint8_t { None, N, Rw, S };
    std::string style;          // the style named (may be empty)
    bool from_bottom = false;   // \l
    bool position = false;      // \p
    bool suppress = false;      // \t: only the words of the label that hold its number
    Number number = Number::None; // the last one given
    bool operator==(const StyleRef &) const = default;
};

// Never fails: unknown switches are ignored, an unclosed quote runs to the end.
StyleRef parse(std::string_view instruction);

// Whether any part story (headers, footers and every other part) holds a field
// whose first word, "=" signs dropped, is STYLEREF in any letter case: a text
// box in a header is a part of its own and shows the same STYLEREF values.
bool headers_use_styleref(const scribola_doc::Document &doc);

// Control characters become spaces, then white space is trimmed at both ends.
std::string clean_text(std::string_view text);

// One body paragraph of the index.
struct Entry {
    scribola_doc::Path path;
    std::string style; // the style id; "Normal" when the paragraph names none
    std::string text;  // plain text, cleaned
    // (character style id, run text without object characters), neighbours of one style joined.
    std::vector<std::pair<std::string, std::string>> chars;
    // Each list level's number from the top down to the paragraph's, with
    // whether the paragraph's own label template shows that level.
    std::vector<std::pair<std::string, bool>> numbers;
    std::optional<std::string> label; // absent without numbering and for bullets
    std::uint32_t nth = 0;            // 1-based among the paragraphs of its style
};

// Where a field stands.
struct Scope {
    enum class Kind : std::uint8_t { Body, Page, EmptyPage };
    Kind kind = Kind::Body;
    std::size_t first = 0; // body: the field's entry; page: first shown entry; empty page: where it would begin
    std::size_t last = 0;  // page: last shown entry

    static Scope body(std::size_t at) { return {Kind::Body, at, at}; }
    static Scope page(std::size_t first, std::size_t last) { return {Kind::Page, first, last}; }
    static Scope empty_page(std::size_t at) { return {Kind::EmptyPage, at, at}; }
};

inline constexpr std::string_view kNoParagraph = "Error: no paragraph in this style.";

struct PathHash {
    std::size_t operator()(const scribola_doc::Path &p) const noexcept;
};

struct StyleIndex {
    std::vector<Entry> entries;
    std::unordered_map<scribola_doc::Path, std::size_t, PathHash> by_path;
    // Lower-cased style name or id to (style id, is a character style). Keyed
    // by the document's own style names, for one pass: a fixed hash serves.
    std::unordered_map<std::string, std::pair<std::string, bool>> styles;

    static StyleIndex build(const scribola_doc::Document &doc);
    // What the field shows at that place; the error text when nothing matches.
    std::string eval(std::string_view instruction, const Scope &scope) const;
};

} // namespace scribola_layout::styleref
