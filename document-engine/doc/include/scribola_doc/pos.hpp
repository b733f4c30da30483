#pragma once
// Addresses in a document: which story, which block (a path of indices down
// through tables) and which byte of a paragraph's text.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core_base/result.hpp"

namespace scribola_doc {

// Names a story: the body, or a part by its id. The body orders first, parts by id.
struct StoryRef {
    bool is_body = true;
    std::uint32_t id = 0;

    static StoryRef body() { return {}; }
    static StoryRef part(std::uint32_t id) { return {false, id}; }
    // "Body" or "Part(7)".
    std::string text() const;

    bool operator==(const StoryRef &o) const {
        return is_body == o.is_body && (is_body || id == o.id);
    }
    std::strong_ordering operator<=>(const StoryRef &o) const {
        if (is_body || o.is_body)
            return o.is_body <=> is_body;
        return id <=> o.id;
    }
};

// Block b of a story is [b]; each table level appends (row, cell, block).
struct Path {
    std::vector<std::uint32_t> ix;

    Path() = default;
    Path(std::initializer_list<std::uint32_t> l) : ix(l) {}
    explicit Path(std::vector<std::uint32_t> v) : ix(std::move(v)) {}

    static Path top(std::uint32_t b) { return Path{b}; }
    // The table holding this block, with row and cell index; nothing for a short path.
    struct CellPlace;
    std::optional<CellPlace> cell() const;
    Path with_last(std::uint32_t i) const;
    // Indices joined by "/".
    std::string text() const;

    std::size_t size() const { return ix.size(); }
    bool empty() const { return ix.empty(); }
    std::uint32_t last() const { return ix.empty() ? 0 : ix.back(); }
    std::uint32_t operator[](std::size_t i) const { return ix[i]; }
    // Number of table levels the path goes through.
    std::size_t depth() const { return ix.empty() ? 0 : (ix.size() - 1) / 3; }

    bool operator==(const Path &) const = default;
    // Element by element; a prefix sorts first: document order of blocks.
    std::strong_ordering operator<=>(const Path &o) const { return ix <=> o.ix; }
};

struct Path::CellPlace {
    Path table;
    std::uint32_t row = 0, cell = 0;
    bool operator==(const CellPlace &) const = default;
};

// A place in a paragraph: story, paragraph path, byte offset.
struct Pos {
    StoryRef story;
    Path path;
    std::size_t off = 0;

    static Pos body(std::uint32_t block, std::size_t off) {
        return {StoryRef::body(), Path{block}, off};
    }
    bool operator==(const Pos &) const = default;
    // Story, then path, then offset: the document order of positions.
    std::strong_ordering operator<=>(const Pos &o) const {
        if (auto c = story <=> o.story; c != 0)
            return c;
        if (auto c = path <=> o.path; c != 0)
            return c;
        return off <=> o.off;
    }
    static std::strong_ordering cmp(const Pos &a, const Pos &b) { return a <=> b; }
};

// The error of every fallible model operation.
struct DocError {
    enum class Kind { NotCharBoundary, NoParagraph, NoStory, Invalid };
    Kind kind = Kind::Invalid;
    std::size_t offset = 0; // NotCharBoundary
    std::string message;    // NoParagraph: the path text; Invalid: the message
    StoryRef story;         // NoStory

    static DocError not_char_boundary(std::size_t off) {
        return {Kind::NotCharBoundary, off, {}, {}};
    }
    static DocError no_paragraph(const Path &p) { return {Kind::NoParagraph, 0, p.text(), {}}; }
    static DocError no_story(StoryRef s) { return {Kind::NoStory, 0, {}, s}; }
    static DocError invalid(std::string m) { return {Kind::Invalid, 0, std::move(m), {}}; }

    std::string text() const;
    bool operator==(const DocError &) const = default;
};

template <class T> using DocResult = core_base::Result<T, DocError>;
using DocStatus = core_base::Result<void, DocError>;

} // namespace scribola_doc
