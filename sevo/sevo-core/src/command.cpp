/*
 * Holds the static command table and answers the composer's completion queries from it.
 * commands_like compares the typed text with both words of each row and returns pointers into the
 * table, so nothing is copied and results stay valid.
 */
#include "sevo_core/command.hpp"

#include <array>

#include "sevo_core/markup.hpp"

namespace sevo_core::command {

namespace {

// A size larger than the number of rows would leave blank commands at the end, which an empty
// query would list.
constexpr std::array<Command, 11> kCommands{{
    {"vyřešeno", "resolve", "", "označí vlákno za vyřešené"},
    {"otevřít", "open", "", "vrátí vyřešené vlákno zpět mezi otevřená"},
    {"čeká", "waiting", "@jméno", "vlákno čeká na toho člověka"},
    {"přejmenovat", "rename", "název", "přejmenuje vlákno"},
    {"pozvat", "invite", "@jméno", "přidá člověka do kanálu"},
    {"ticho", "mute", "", "ztlumí tento kanál"},
    {"hovor", "call", "", "začne tady hovor a pošle odkaz"},
    {"termín", "book", "", "pošle sem odkaz na vaše volné termíny"},
    {"později", "later", "za 10 minut text", "odešle zprávu sem, až přijde čas"},
    {"připomeň", "remind", "za 2 hodiny", "vrátí tohle vlákno před vás"},
    {"pomoc", "help", "", "tenhle seznam"},
}};

} // namespace

std::string Command::shape() const {
    std::string s(name);
    if (!hint.empty()) {
        s += ' ';
        s += hint;
    }
    return s;
}

std::span<const Command> all() {
    return kCommands;
}

std::vector<const Command*> commands_like(std::string_view typed) {
    // Only the typed text and the name need folding, since an alias is already lower-case ASCII:
    // "PO" becomes "po" and finds pozvat, později and pomoc.
    const std::string want = markup::fold(typed);
    std::vector<const Command*> out;
    for (const Command& c : kCommands)
        if (markup::fold(c.name).starts_with(want) || c.alias.starts_with(want))
            out.push_back(&c);
    return out;
}

} // namespace sevo_core::command
