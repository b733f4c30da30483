#pragma once
// Whole matches of a translated Find what (no groups asked for), for the
// searches that only list where the matches are. RE2 finds each match in two
// passes (forward to its end, backward to its start); a backtracking engine
// finds it in one, several times faster on a long list of short matches. A
// pattern with case kept that is only one-character sets, counts and word
// assertions (most wildcard patterns) goes to a small matcher of our own,
// which skips to the byte every match starts with and makes no library call
// per match; other patterns the translation makes for RE2 that both
// libraries read alike go to a JIT-compiled backtracking engine. Both are
// stopped by a step limit (a pattern that would backtrack without end falls
// back to the search's own library for the rest of the search); neither is
// used for a regular expression a user typed (internal).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace scribola_engine::cmd::find_pattern {

class Expression;

class WholeMatches {
public:
    // `lib` is the compiled `pattern`; `translated` when the pattern was made
    // from a Find what text rather than typed as an expression.
    WholeMatches(const Expression& lib, std::string_view pattern, bool case_insensitive, bool translated);
    ~WholeMatches();
    WholeMatches(const WholeMatches&) = delete;
    WholeMatches& operator=(const WholeMatches&) = delete;

    // A new text to search, one piece of a paragraph's searched text: its
    // ends are the ends of the text for every assertion (its UTF-8 is
    // checked once, by the first search).
    void begin(std::string_view text);
    // The leftmost-first match in the text given to begin from `at`, as
    // offsets into it. The offsets come back through references: a pair
    // returned by value through the layers costs a stalled load per match.
    // False also when the library fails (`error`).
    bool find(std::size_t at, std::size_t& start, std::size_t& stop);
    std::optional<std::pair<std::size_t, std::size_t>> next(std::size_t at) {
        std::size_t start = 0, stop = 0;
        if (!find(at, start, stop))
            return std::nullopt;
        return std::pair<std::size_t, std::size_t>(start, stop);
    }
    // The library's failure that ended the last find, if it failed.
    const std::optional<std::string>& error() const { return error_; }
    // Which engine serves this search now: the own matcher of one-character
    // sets, the JIT engine, or the search's own library (from the start, or
    // after a step limit).
    enum class Engine { Sets, Jit, Library };
    Engine engine() const;
    bool fast() const { return engine() != Engine::Library; }

private:
    struct Simple;
    struct Jit;
    const Expression& lib_;
    std::unique_ptr<Simple> simple_;
    std::unique_ptr<Jit> jit_;
    std::string_view text_;
    std::optional<std::string> error_;
};

} // namespace scribola_engine::cmd::find_pattern
