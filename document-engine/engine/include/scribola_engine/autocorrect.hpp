#pragma once
// AutoCorrect: the session's settings and lists, and the memo of the last
// automatic correction through which undoing it teaches the exception lists.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "scribola_doc/pos.hpp"

namespace scribola_engine::session {

struct AutoCorrectEntry {
    std::string from, to;
    bool operator==(const AutoCorrectEntry&) const = default;
};

// One row of the combined replacement list that the options show.
struct AutoCorrectListed {
    std::string from, to;
    bool built_in = false;
    bool operator==(const AutoCorrectListed&) const = default;
};

// Hashing that looks up std::string keys by std::string_view without a copy.
struct AutoCorrectHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The AutoCorrect switches, the user's replacement entries and exception
// lists, and the built-in entries and abbreviations the user deleted. Session
// state: never written into a document, untouched by undo.
//
// Every list is bounded, whoever fills it: at most MAX_ENTRIES entries whose
// key has 1-255 characters and whose replacement at most 2,000, and at most
// MAX_WORDS words in each exception list. The user lists keep an index so
// that a lookup costs the same with ten entries as with ten thousand; the
// order in which entries were added is kept.
class AutoCorrectPrefs {
public:
    // ---- switches, in the order the options report them ----
    bool enabled = true;
    bool replace_text = true;
    bool two_initial_caps = true;
    bool cap_sentences = true;
    bool cap_cells = true;
    bool cap_days = true;
    bool caps_lock = true;
    bool smart_quotes = true;
    bool fractions = true;
    bool ordinals = true;
    bool bold_italic = false;
    bool dashes = true;
    bool links = true;
    bool bullets = true;
    bool numbering = true;
    bool border_lines = true;
    bool tab_indent = false;
    bool heading_styles = false;
    bool double_space_period = false;
    bool auto_add_first_letter = true;
    bool auto_add_initial_caps = true;

    static constexpr std::size_t MAX_ENTRIES = 10000;
    static constexpr std::size_t MAX_WORDS = 10000;
    static constexpr std::size_t MAX_FROM_CHARS = 255;
    static constexpr std::size_t MAX_TO_CHARS = 2000;
    static constexpr std::size_t MAX_WORD_CHARS = 255;

    // ---- the lists ----
    const std::vector<AutoCorrectEntry>& entries() const { return entries_; }
    const std::vector<std::string>& deleted_builtin_entries() const { return deleted_entries_; }
    const std::vector<std::string>& exceptions() const { return exceptions_; }
    const std::vector<std::string>& deleted_builtin_exceptions() const {
        return deleted_exceptions_;
    }
    const std::vector<std::string>& initial_caps_exceptions() const { return caps_exceptions_; }

    // The replacement for a whole word: the user's entries first, then the
    // built-in list (word entries only for English text), first match wins.
    std::optional<std::string> replacement_in(std::string_view word, bool english) const;
    // The built-in abbreviations still listed and the user's, sorted, no duplicates.
    std::vector<std::string> exception_list() const;
    // Whether a word is in exception_list(), without building it.
    bool is_exception(std::string_view word) const;
    // Built-in entries not deleted or overridden, then the user's, sorted by key.
    std::vector<AutoCorrectListed> list() const;
    // Whether a word is one of the user's TWo INitial CApitals exceptions.
    bool keeps_initial_caps(std::string_view word) const;

    void add_exception(std::string_view word);
    void add_initial_caps_exception(std::string_view word);

    // ---- editing the entries ----
    enum class AddEntry : std::uint8_t { Added, Invalid, TooMany };
    // Adds or replaces the entry for `from`; Invalid when a text is empty,
    // too long or more than one line, TooMany when the list is full.
    AddEntry add_entry(std::string_view from, std::string_view to);
    // Removes the user's entry for `from`; false when there was none.
    bool remove_replacement(std::string_view from);
    // Takes `from` off the list of deleted built-in entries.
    void remove_deleted_builtin(std::string_view from);
    // Marks a built-in entry deleted; false when `from` is no built-in key or
    // is already deleted.
    bool delete_builtin_entry(std::string_view from);
    // Removes a word from the user's abbreviations and marks a built-in one deleted.
    void delete_exception(std::string_view word);
    void delete_initial_caps_exception(std::string_view word);

    // ---- the built-in tables ----
    static const std::vector<AutoCorrectEntry>& builtin_entries();
    static const std::vector<std::string_view>& builtin_abbreviations();
    static const std::vector<std::string_view>& builtin_initial_caps();
    // A word that may go into an exception list: not blank, at most 255
    // characters, no white space and no object character.
    static bool valid_exception_word(std::string_view word);

private:
    std::vector<AutoCorrectEntry> entries_;
    std::vector<std::string> deleted_entries_;
    std::vector<std::string> exceptions_;
    std::vector<std::string> deleted_exceptions_;
    std::vector<std::string> caps_exceptions_;
    // Key of each user entry to its place in entries_.
    std::unordered_map<std::string, std::size_t, AutoCorrectHash, std::equal_to<>> entry_index_;
    std::unordered_set<std::string, AutoCorrectHash, std::equal_to<>> exception_set_;
    std::unordered_set<std::string, AutoCorrectHash, std::equal_to<>> caps_set_;
};

// The last automatic correction, kept so that undoing it right away can teach
// the exception lists. Only one exists at a time.
struct LastAutocorrect {
    scribola_doc::Path path;
    // The lower-cased word with its final period before an automatic
    // sentence capital; empty when none.
    std::string abbreviation;
    // The letters of a word as typed before its two initial capitals were corrected.
    std::optional<std::string> initial_caps_word;
    scribola_doc::StoryRef story;
    // The undo position of the "AutoFormat" step, set by the typing code.
    std::optional<std::uint64_t> undo_position;
    // Byte offset of the corrected word in the paragraph.
    std::size_t word_start = 0;
    // Set when the user later deleted text across word_start.
    bool retouched = false;
};

} // namespace scribola_engine::session
