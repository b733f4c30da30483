#pragma once
// The dictionary, ignore, spelling-switch, thesaurus and word-count commands (internal).
#include "scribola_engine/cmd.hpp"

#include <string>
#include <string_view>

namespace scribola_engine::cmd::review {
CmdResult add_to_dictionary(Session& s, const jsonkit::Value& args); // review.addToDictionary
CmdResult ignore_all(Session& s, const jsonkit::Value& args);        // review.ignoreAll
CmdResult toggle_spelling(Session& s, const jsonkit::Value& args);   // review.proofing
CmdResult thesaurus(Session& s, const jsonkit::Value& args);         // review.thesaurus
CmdResult word_count(Session& s, const jsonkit::Value& args);        // review.wordCount
// The text in double quotes, its quotes, backslashes and control characters
// escaped, for messages.
std::string quoted_in_marks(std::string_view t);
} // namespace scribola_engine::cmd::review
