#pragma once
// Fragments: the unit of copy and paste. A run of blocks cut out of a document
// with the text-box stories its drawing objects refer to, held by value so that
// it can travel between documents (clipboard, collected pieces, paste).
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/document.hpp"

namespace scribola_doc {

// How a paragraph's text is read by the block-text walker.
enum class TextMode : std::uint8_t {
    All,              // every character, inline objects spelled out
    Shown,            // as All, symbol-font codes mapped to Unicode
    WithoutDeletions, // as All, without the runs marked deleted
};

// Appends the text of the blocks: each paragraph's text and "\n"; each table
// row's cells joined by "\t" and "\n" (cell text on one line). Tables nested
// more than 16 levels deep give empty cells. Callers pass depth 0.
void blocks_text(const Blocks& blocks, std::string& out, std::size_t depth, TextMode mode);
void blocks_text(const std::vector<Block>& blocks, std::string& out, std::size_t depth,
                 TextMode mode);

namespace edit {

struct Fragment {
    std::vector<Block> blocks;
    // Text-box stories that the drawing objects in `blocks` reach, under their
    // ids in the source; no other kind of part travels.
    std::map<std::uint32_t, Part> parts;

    // One plain paragraph per line; trailing CRs of each line dropped.
    static Fragment from_text(std::string_view text);
    // Appends `piece` so that each piece ends in a paragraph break and the
    // whole ends in one empty paragraph; the piece's text boxes get fresh ids.
    void append_piece(Fragment piece);
    // Every character of the paragraphs; no final "\n".
    std::string plain_text() const;
    // The text as the paragraphs show it, for the plain-text clipboard flavour.
    std::string clipboard_text() const;
    // The only equation of a fragment that otherwise holds only white space:
    // its linear text and display flag.
    std::optional<std::pair<std::string, bool>> sole_equation() const;

    bool operator==(const Fragment&) const = default;
};

} // namespace edit

using edit::Fragment;

// The text-box parts of `src` that the blocks reach, directly or through text
// boxes inside text boxes; each part is visited once.
std::map<std::uint32_t, Part> collect_text_box_parts(const std::map<std::uint32_t, Part>& src,
                                                     const std::vector<Block>& blocks);

// Appends the block to `out`, tables nested deeper than `room` levels
// reduced to it: the tables that would lie too deep become their paragraphs.
void limit_table_nesting(Block b, std::size_t room, std::vector<Block>& out);

inline constexpr std::size_t MAX_TEXT_BOX_LEVEL = 8;
inline constexpr std::size_t TEXT_BOX_COPY_BUDGET = 4096;

} // namespace scribola_doc
