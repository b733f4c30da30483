#pragma once
// Word counts of texts and of block lists.
#include <cstddef>
#include <string_view>

#include "scribola_doc/numbering.hpp"

namespace scribola_doc {

// The pieces between white space and object placeholders that hold at least
// one letter or digit.
std::size_t count_words(std::string_view text);

// The words of the blocks, list labels included (as the counters number them,
// advancing them). Tables nested more than 16 levels deep count nothing.
std::size_t blocks_word_count(const Blocks& blocks, const Numbering& numbering,
                              const StyleSheet& styles, numbering::Counters& counters,
                              std::size_t depth);

} // namespace scribola_doc
