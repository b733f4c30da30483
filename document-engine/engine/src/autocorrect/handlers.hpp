#pragma once
// AutoCorrect (internal): the options command, the typing-time correction
// and the text helpers the two share.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core_base/result.hpp"
#include "scribola_doc/pos.hpp"
#include "scribola_doc/props.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::session {
struct LastAutocorrect;
}

namespace scribola_engine::cmd::tools {
// One character in lower case, with the Turkic rule for I when `turkic`.
std::string lowercase_char(char32_t c, bool turkic);
} // namespace scribola_engine::cmd::tools

namespace scribola_engine::autocorrect {

// ---- text ----
// Number of characters (code points) of UTF-8 text.
std::size_t char_count(std::string_view s);
// Unicode case mapping of text. With `turkic`, I lowers to dotless ı and i
// raises to dotted İ; İ always lowers to a plain i.
std::string lower(std::string_view s, bool turkic = false);
std::string upper(std::string_view s, bool turkic = false);
// Whether a language tag follows the Turkic case rules (dotted and dotless i):
// Turkish, Azerbaijani and Crimean Tatar.
bool is_turkic(std::string_view tag);
// Whether the text holds a Unicode white-space character.
bool holds_white(std::string_view s);

// The word without the punctuation at its end: . , ; : ! ? ) ] " ' and the
// closing curly quotes, however many; marks at its start or inside stay.
std::string_view strip_trailing_punctuation(std::string_view word);

// ---- the last correction ----
// Whether the session's last correction is one the user took back by hand
// (erased over its start) and is about `word` at this very place: same story,
// same paragraph path, same byte offset, same bytes. Absent memo: false.
bool matches_last_autocorrect(const std::optional<session::LastAutocorrect>& memo,
                              const scribola_doc::StoryRef& story, const scribola_doc::Path& path,
                              std::size_t off, std::string_view word);
// An automatic change the typed space made before AutoCorrect ran (a list
// marker turned into a list) makes the old correction record stale: the
// record goes when the step changed something and stays otherwise. Gives the
// step's result unchanged.
core_base::Result<bool, cmd::CmdError>
forget_autocorrect_on_autoformat(core_base::Result<bool, cmd::CmdError> step, Session& s);

// ---- the options command and the learning hook ----
cmd::CmdResult options_command(Session& s, const jsonkit::Value& args);
// Undo took back the automatic correction the memo describes: teach the lists.
void learn_from_rejected(Session& s, const session::LastAutocorrect& memo);

// ---- typing ----
// Corrects the word that ends at the caret (before the typed sign, or right
// at the caret before Enter when `at_paragraph_end`).
core_base::Result<void, cmd::CmdError> correct_word(Session& s, bool at_paragraph_end);
// *bold* and _italic_: formats the span that ends at the caret; gives the
// properties of the closing delimiter's run when it formatted something.
core_base::Result<std::optional<scribola_doc::props::CharProps>, cmd::CmdError>
emphasis_autoformat(Session& s, bool at_paragraph_end);
// The text between the delimiters of such a span, as a byte range of the
// caret's paragraph, without changing anything.
std::optional<std::pair<std::size_t, std::size_t>> emphasis_span(Session& s, bool at_paragraph_end);

} // namespace scribola_engine::autocorrect
