#pragma once
// The slash commands a user can type in a conversation's composer, and the
// matcher of its completion list. What each command does is the
// conversation view's business.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sevo_core::command {

struct Command {
    std::string_view name;  // the Czech command word
    std::string_view alias; // the English one, lower-case ASCII
    std::string_view hint;  // what follows the word, possibly nothing
    std::string_view about; // one line of description

    // "čeká @jméno", or the name alone when there is no hint.
    std::string shape() const;
};

// Every command, in the order of every result.
std::span<const Command> all();

// The commands whose folded name, or failing that whose alias, begins with
// the folded text typed after "/"; all of them for an empty text. In table
// order; the references point into the static table.
std::vector<const Command*> commands_like(std::string_view typed);

} // namespace sevo_core::command
