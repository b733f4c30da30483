#pragma once
// Find what and Replace with texts: plain text with special codes, literal
// text, wildcard patterns and regular expressions become one expression for
// the search engine; replacement texts become pieces expanded per match
// (internal).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_engine/find.hpp"

namespace scribola_engine::cmd::find_pattern {


struct CompiledFind {
    std::string pattern;
    bool case_insensitive = false;
    bool spans_paragraphs = false;
};

struct Piece {
    enum class Kind : std::uint8_t { Text, WholeMatch, Group, Named, Clipboard };
    Kind kind = Kind::Text;
    std::string text;    // Text: the text; Named: the name
    std::uint32_t group = 0;
    bool operator==(const Piece&) const = default;
};

// Longest Find what text, in characters, and the largest wildcard count.
inline constexpr std::size_t MAX_FIND_CHARS = 1024;
inline constexpr std::uint32_t MAX_COUNT = 1000;

core_base::Result<CompiledFind, std::string> compile(std::string_view text, const FindOptions& o);
std::vector<Piece> parse_replace(std::string_view text, const FindOptions& o);
std::vector<Piece> resolve_names(std::vector<Piece> pieces,
                                 const std::function<std::optional<std::uint32_t>(std::string_view)>& lookup);
std::string expand(const std::vector<Piece>& pieces, std::string_view found,
                   const std::function<std::optional<std::string_view>(std::uint32_t)>& group,
                   std::string_view clipboard);

} // namespace scribola_engine::cmd::find_pattern
