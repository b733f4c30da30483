#pragma once
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace scribola_engine::speech {

// The byte range of the word that ends at `off` (letters, digits, U+2019 and
// "-" are word characters), when the part before `off` holds a letter or digit.
std::optional<std::pair<std::size_t, std::size_t>> word_span(std::string_view text,
                                                             std::size_t off);

} // namespace scribola_engine::speech
