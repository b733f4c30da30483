#pragma once
// Fenced code of a message: a framed box with the language's label, the code
// in the monospaced face coloured by token class, and, for long code, a
// toggle that folds it to its first lines. Colouring waits for the syntax
// set, which loads in the background: until then code is drawn plain, and
// the UI thread never waits for it. Each distinct (language, code) is
// highlighted once and then served from a process-wide cache; the unfolded
// blocks are a process-wide set of fold keys, so every copy of one code
// folds and unfolds together.
#include "gui/forward.hpp"

#include <highlight/highlight.hpp>
#include <gui/app.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sevo_app::ui {

class Sevo;

// The colouring of one code text: the name of the syntax used and the
// spans of each token class, in text order, touching spans of one class
// joined.
struct Highlighted {
    std::string syntax;
    std::vector<highlight::Span> spans;
};

// The token asked of the highlighter for a fence word: trimmed, lower-cased
// and put through the short-name table ("c#" and "csharp" give "cs"); empty
// for an empty word.
std::string code_token(std::string_view language);

// For code without a fence word: the token its content suggests ("cpp" for
// "#include" at its start, "sql" for a select statement in any case, ...),
// empty when nothing does.
std::string guessed_token(std::string_view code);

// The syntax for a fence word and its code: by token, then by the word as a
// display name; without a word, by the code's first line, then by its
// content. Nothing when none fits.
const highlight::Syntax* choose_syntax(const highlight::SyntaxSet& set, std::string_view language,
                                       std::string_view code);

// The colouring of `code` under the syntax chosen for it; nothing when no
// syntax fits. Not cached.
std::shared_ptr<const Highlighted> highlight_code(const highlight::SyntaxSet& set,
                                                  std::string_view language, std::string_view code);

// Through the process-wide cache (UI thread): the colouring of the whole
// code, made on the first call for this pair. Nothing when no syntax fits,
// or while the syntax set is still loading (the cache is then left alone).
std::shared_ptr<const Highlighted> cached_highlight(const std::string& language,
                                                    const std::string& code);
// The entries the cache holds now (at most 513).
std::size_t code_cache_size();

// Lines: pieces ending with "\n", and a last piece without one; an empty
// piece after a final "\n" is not a line.
std::size_t code_lines(std::string_view code);
// Code of more lines than this has a fold toggle; folded, it shows kFoldedLines.
inline constexpr std::size_t kFoldableAbove = 15;
inline constexpr std::size_t kFoldedLines = 12;
// The first `lines` lines, without the line breaks at their end.
std::string_view first_lines(std::string_view code, std::size_t lines);

// The key of the code in the set of unfolded blocks: SipHash-1-3 under the
// zero key of its bytes and one byte 0xFF.
std::uint64_t fold_key(std::string_view code);
bool code_unfolded(std::uint64_t key);
// Unfolds folded code and folds unfolded code.
void toggle_fold(std::uint64_t key);
// The toggle's text for code of `lines` lines.
std::string fold_label(std::size_t lines, bool unfolded);

// A run of the shown text: [start, end) bytes, coloured by a token class or
// plain.
struct CodeRun {
    std::size_t start = 0, end = 0;
    std::optional<std::uint8_t> kind;
    bool operator==(const CodeRun&) const = default;
};
// The runs of the first `length` bytes under `spans`: gaps plain, spans
// clipped to the length, no empty runs.
std::vector<CodeRun> code_runs(std::size_t length, const std::vector<highlight::Span>& spans);

// The colour of a token class in the active theme (palette themes bring
// their own).
std::uint32_t token_colour(std::uint8_t kind);

// One code block: `block_id` names its text; the fold toggle flips the key
// and re-renders through `main` (nothing happens once it is gone).
gui::AnyElement code_block(const std::string& language, const std::string& code,
                            const std::string& block_id, gui::WeakEntity<Sevo> main);

} // namespace sevo_app::ui
