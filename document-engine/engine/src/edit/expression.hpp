#pragma once
// The expression one search runs on, built by PCRE2 with Unicode character
// classes: its word characters are Unicode letters, numbers and the low line,
// whatever option or pattern asked for a word assertion. The pattern is the
// translated Find what (or the typed expression) as `find_pattern::compile`
// wrote it (internal).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core_base/result.hpp"

namespace scribola_engine::cmd::find_pattern {

struct CompiledFind;

// The largest compiled expression.
inline constexpr std::size_t MAX_EXPRESSION_BYTES = std::size_t{1} << 20;

class Expression {
public:
    // The library's own description of a pattern it refuses is the error.
    static core_base::Result<std::unique_ptr<Expression>, std::string> build(const CompiledFind& c);
    ~Expression();
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    std::uint32_t groups() const;
    std::optional<std::uint32_t> group_number(std::string_view name) const;
    // The leftmost-first match in `text` starting at `at` or later, the text
    // around `at` seen by assertions. Groups 0 (the whole match) to
    // caps.size() - 1 come back as views into `text`, one with no data for a
    // group that took no part. An error is a limit of the library reached.
    core_base::Result<bool, std::string> match(std::string_view text, std::size_t at,
                                               std::span<std::string_view> caps) const;

private:
    struct Pcre;
    Expression();
    std::unique_ptr<Pcre> pcre_;
};

} // namespace scribola_engine::cmd::find_pattern
