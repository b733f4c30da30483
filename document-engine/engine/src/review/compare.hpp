#pragma once
// Compare and combine (internal): the block keys, the tokens' merge of a
// changed pair of paragraphs and the command's handler.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::tools {

struct CompareSwitches {
    bool case_changes = true, white_space = true, formatting = true, char_level = false;
};

// White space folded to single spaces unless it counts, letters lower-cased
// unless case counts.
std::string normalize_text(std::string_view text, const CompareSwitches& sw);
// A table's cell texts, joined by tabs (nested tables the same way).
std::string compare_block_text(const scribola_doc::Table& t);
// One key per top-level block: a paragraph's normalised text, a table's
// NUL "table" NUL and its normalised text.
std::vector<std::string> compare_keys(const scribola_doc::Blocks& blocks,
                                      const CompareSwitches& sw);
// The original paragraph `a` against the revised `b`, token by token.
scribola_doc::Paragraph merged_paragraph(const scribola_doc::Paragraph& a,
                                         const scribola_doc::Paragraph& b,
                                         const CompareSwitches& sw, std::uint32_t ins,
                                         std::uint32_t del, std::uint64_t& budget);

CmdResult compare(Session& s, const jsonkit::Value& args); // review.compare, review.combine

} // namespace scribola_engine::cmd::tools
