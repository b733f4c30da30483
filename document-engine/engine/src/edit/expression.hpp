#pragma once
// The expression library one search runs on. RE2, in linear time, takes
// every pattern but those with word assertions: its word characters are ASCII
// and it has no word-start and word-end assertions, so those go to PCRE2,
// whose word characters are Unicode letters, numbers and the low line. The
// pattern is the translated Find what (or the typed expression) as
// `find_pattern::compile` wrote it (internal).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core_base/result.hpp"

namespace re2 {
class RE2;
}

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

    // Whether PCRE2 serves this pattern (its word assertions are Unicode).
    bool unicode_words() const { return pcre_ != nullptr; }
    // RE2, when it serves this pattern.
    const re2::RE2* re2() const;
    std::uint32_t groups() const;
    std::optional<std::uint32_t> group_number(std::string_view name) const;
    // The leftmost-first match in `text` starting at `at` or later, the text
    // around `at` seen by assertions. Groups 0 (the whole match) to
    // caps.size() - 1 come back as views into `text`, one with no data for a
    // group that took no part. An error is a limit of the library reached.
    core_base::Result<bool, std::string> match(std::string_view text, std::size_t at,
                                               std::span<std::string_view> caps) const;

private:
    struct Re2;
    struct Pcre;
    Expression();
    std::unique_ptr<Re2> re_;
    std::unique_ptr<Pcre> pcre_;
};

} // namespace scribola_engine::cmd::find_pattern
