#pragma once
// The proofing library's entry points: spelling and grammar findings of a
// text, one-word tests, suggestions, word cutting, the installed dictionaries
// and the user's own words.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_proof/lang.hpp"

namespace scribola_proof {

// One finding. kind: 0 = spelling, 1 = grammar.
struct Issue {
    std::string message;
    std::vector<std::string> suggestions;
    size_t start = 0;
    size_t end = 0;
    uint8_t kind = 0;
    ProofLang lang = ProofLang::EnUs;

    bool operator==(const Issue&) const = default;
};

struct ProofOptions {
    bool ignore_uppercase = false;
    bool ignore_numbers = false;
    bool ignore_internet = false;
};

// A language run: bytes start..end of the text are in lang.
struct LangRange {
    size_t start = 0;
    size_t end = 0;
    ProofLang lang = ProofLang::EnUs;
};

struct Word {
    size_t start = 0;
    size_t end = 0;
    bool operator==(const Word&) const = default;
};

// The white-space-delimited token around a word and whether it looks like an
// internet or e-mail address.
struct Token {
    size_t start = 0;
    size_t end = 0;
    bool is_link = false;
};

std::vector<Word> words(std::string_view text);
Token token_around(std::string_view text, size_t start, size_t end);
std::optional<Issue> check_word(std::string_view text, size_t start, size_t end, ProofLang lang,
                                const ProofOptions& options, bool is_link);
std::vector<Issue> check_text_with(std::string_view text, const std::vector<LangRange>& runs,
                                   const ProofOptions& options, bool grammar, bool list_item);
std::vector<Issue> check_spelling_in(std::string_view text, ProofLang lang);
bool is_correct_in_with(std::string_view word, ProofLang lang, const ProofOptions& options);
bool is_correct_with(std::string_view word, const ProofOptions& options);
std::vector<std::string> suggest_in(std::string_view word, size_t limit, ProofLang lang);
// English suggestions: nearest words of the built-in vocabulary.
std::vector<std::string> suggest(std::string_view word, size_t limit);
std::vector<std::pair<ProofLang, std::optional<std::filesystem::path>>> installed_dictionaries();

// ---- the user's words ----

// Counts changes of the user word sets (and dictionary reloads); layout caches
// include it in their keys.
extern std::atomic<uint64_t> PROOF_GENERATION;

void add_word(std::string_view word);
bool remove_word(std::string_view word);
void ignore_word(std::string_view word);
std::optional<std::string> custom_word(std::string_view word);
std::vector<std::string> user_dictionary();
// The words kept at `path` (a folder: its default file) joined to the
// user's dictionary, as a session that keeps them there starts.
void load_user_dictionary(const std::filesystem::path& path);
core_base::Result<void, std::error_code>
save_user_dictionary(const std::filesystem::path& path, const std::vector<std::string>& removed);
bool is_user_word(std::string_view word);

inline constexpr size_t kMaxUserWordChars = 64;

} // namespace scribola_proof
