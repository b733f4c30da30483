#pragma once
// The passes over a paragraph's clusters after shaping: document grid, East
// Asian auto spacing, break opportunities, split offsets and hyphen points.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_layout/builder.hpp"

namespace scribola_layout::para::passes {

using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;

// The paragraph text without hidden and marker ranges, with the paragraph
// offset of every copied character end; the text itself when nothing is cut.
struct BreakText {
    std::string text;
    bool mapped = false;
    std::vector<std::pair<uint64_t, uint64_t>> ends; // (offset in the copy, paragraph offset)
    // The paragraph offset of a copy offset that ends a copied character.
    std::optional<uint64_t> to_para(uint64_t at) const;
};
BreakText break_text(std::string_view text, Ranges cut);

// Line-break positions of Unicode line breaking, with a slash kept to the
// word after it, a break before a slash that opens a word after white space,
// a break after a hyphen before a digit, a break after a backslash inside a
// word and none between a colon and a backslash, and no mandatory break at
// the end.
std::vector<uint64_t> break_positions(std::string_view text);

// Step by step over the builder's clusters (see layout_para).
bool snap_to_grid(Builder& b, const ResolvedPara& props, const Grid& grid, std::string_view text);
void auto_space(Builder& b, const ResolvedPara& props, std::string_view text,
                std::vector<std::pair<uint64_t, float>>& spaces);
void mark_breaks(Builder& b, const ResolvedPara& props, const BreakText& bt);
std::vector<uint64_t> split_offsets(const ClusterList& clusters, std::string_view text);
// Automatic hyphenation of a paragraph: on, capitals allowed, and the
// proofing runs that give each word its language.
struct AutoHyphens {
    bool on = false;
    bool caps = true;
    const std::vector<ProofRun>* runs = nullptr;
};
std::vector<uint32_t> hyphen_points(const ClusterList& clusters, const BreakText& bt,
                                    const AutoHyphens& automatic = {});
// The break-text offsets after which automatic hyphenation may put a hyphen.
std::vector<uint64_t> auto_hyphen_offsets(const BreakText& bt, const AutoHyphens& automatic);
// The clusters after which a word too long for its line divides before it
// is cut between characters: those that end a slash inside the word,
// before a letter or digit.
std::vector<uint32_t> word_break_points(const ClusterList& clusters, const BreakText& bt);
void fix_breaks(ClusterList& clusters, const std::vector<uint64_t>& split,
                std::vector<uint32_t>& hyphens);

} // namespace scribola_layout::para::passes
