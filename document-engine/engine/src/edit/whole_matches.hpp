#pragma once
// Whole matches of a translated Find what (no groups asked for), for the
// searches that only list where the matches are. RE2 finds each match in two
// passes (forward to its end, backward to its start); a backtracking engine
// finds it in one, several times faster on a long list of short matches. A
// pattern with case kept that is only one-character sets, counts and word
// boundaries (most wildcard patterns) goes to a small matcher of our own,
// which skips to the byte every match starts with and makes no library call
// per match; other patterns the translation makes that both libraries read
// alike go to a JIT-compiled backtracking engine. Both are stopped by a step
// limit (a pattern that would backtrack without end falls back to RE2 for
// the rest of the search); neither is used for a regular expression a user
// typed (internal).
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace re2 {
class RE2;
}

namespace scribola_engine::cmd::find_pattern {

class WholeMatches {
public:
    // `re` is the compiled `pattern`; `translated` when the pattern was made
    // from a Find what text rather than typed as an expression.
    WholeMatches(const re2::RE2& re, std::string_view pattern, bool case_insensitive, bool translated);
    ~WholeMatches();
    WholeMatches(const WholeMatches&) = delete;
    WholeMatches& operator=(const WholeMatches&) = delete;

    // A new text to search (its UTF-8 is checked once, by the first search).
    void begin(std::string_view text);
    // The leftmost-first match in text[at, end) of the text given to begin,
    // as offsets into it; the whole text is the context of word boundaries.
    // The offsets come back through references: a pair returned by value
    // through the layers costs a stalled load per match.
    bool find(std::size_t at, std::size_t end, std::size_t& start, std::size_t& stop);
    std::optional<std::pair<std::size_t, std::size_t>> next(std::size_t at, std::size_t end) {
        std::size_t start = 0, stop = 0;
        if (!find(at, end, start, stop))
            return std::nullopt;
        return std::pair<std::size_t, std::size_t>(start, stop);
    }
    // Which engine serves this search now: the own matcher of one-character
    // sets, the JIT engine, or RE2 (from the start, or after a step limit).
    enum class Engine { Sets, Jit, Re2 };
    Engine engine() const;
    bool fast() const { return engine() != Engine::Re2; }

private:
    struct Simple;
    struct Jit;
    const re2::RE2& re_;
    std::unique_ptr<Simple> simple_;
    std::unique_ptr<Jit> jit_;
    std::string_view text_;
};

} // namespace scribola_engine::cmd::find_pattern
