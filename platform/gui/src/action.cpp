/*
 * Turns key binding text into keystrokes and finds which action a typed sequence triggers. Text is
 * split at spaces into keystrokes, each normalised to modifier flags plus a lower-case key, and a
 * binding stores the result with its action and optional context. The keymap compares typed
 * keystrokes with its bindings, preferring the innermost context and then the latest binding, and
 * can also go backwards from an action to the keys that reach it. Parse errors come back as
 * results, but constructing a binding from bad text ends the process. The registry is separate: it
 * builds actions by name through stored factory functions.
 */
#include "gui/action.hpp"

#include "gui/app.hpp"

#include <algorithm>
#include "core_base/text.hpp"

namespace gui {

// Adding a name again replaces both its doc and its factory. The doc pointer is stored without
// copying its text, so the text must outlive the registry; a null doc is allowed and reads back as
// nothing from doc().
void ActionRegistry::add(const char *name, const char *doc, std::unique_ptr<Action> (*make)()) {
    entries_[name] = {doc, make};
}

core_base::Result<std::unique_ptr<Action>, ActionError>
ActionRegistry::build(std::string_view name) const {
    auto it = entries_.find(name);
    if (it == entries_.end())
        return core_base::err(ActionError{"no action named " + std::string(name)});
    return it->second.make();
}

std::optional<std::string> ActionRegistry::doc(std::string_view name) const {
    auto it = entries_.find(name);
    if (it == entries_.end() || !it->second.doc)
        return std::nullopt;
    return std::string(it->second.doc);
}

std::vector<std::string> ActionRegistry::names() const {
    std::vector<std::string> out;
    for (auto &[n, e] : entries_)
        out.push_back(n);
    return out;
}

namespace {

bool known_key(std::string_view k) {
    static const char *named[] = {
        "enter", "escape", "tab",    "backspace", "delete", "space", "left", "right", "up", "down",
        "home",  "end",    "pageup", "pagedown",  "insert", "menu",  "f1",   "f2",    "f3", "f4",
        "f5",    "f6",     "f7",     "f8",        "f9",     "f10",   "f11",  "f12",   "-",  "=",
        "+",     "[",      "]",      "\\",        ";",      "'",     ",",    ".",     "/",  "`"};
    for (auto n : named)
        if (k == n)
            return true;
    // One character (possibly multi-byte UTF-8) is a key of its own.
    if (k.empty())
        return false;
    // Plain char may be signed, so the byte is made unsigned before it is compared with 0x80.
    unsigned char c = k[0];
    std::size_t len = core_base::text::utf8_lead_length(c);
    // The length given by the lead byte must cover the whole text, so "ab" is refused although "a"
    // is a key. A literal space is refused as well: it separates keystrokes and has to be written
    // "space".
    return k.size() == len && (len > 1 || (c > ' ' && c < 0x80));
}

} // namespace

// Modifiers come out in a fixed order whatever order they were written in: "shift-cmd-a" parses
// and prints as "ctrl-shift-a".
std::string Keystroke::text() const {
    std::string out;
    if (modifiers.control)
        out += "ctrl-";
    if (modifiers.alt)
        out += "alt-";
    if (modifiers.shift)
        out += "shift-";
    if (modifiers.super)
        out += "super-";
    return out + key;
}

// Peels modifiers off the front until what remains is the key, then checks the key. An upper-case
// letter is lowered without implying Shift, so "A" parses like "a"; Shift has to be written out.
core_base::Result<Keystroke, ActionError> parse_keystroke(std::string_view text) {
    Keystroke k;
    std::string_view rest = text;
    // A trailing "-" is the minus key ("ctrl--").
    while (true) {
        auto dash = rest.find('-');
        // For "ctrl--" the first dash is at 4 of 6 characters, so "ctrl" is taken and "-" remains;
        // there the dash is at 0 and the loop stops with "-" as the key. In "a-" the dash is last,
        // so the whole text is tried as a key and refused.
        if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size())
            break;
        std::string_view mod = rest.substr(0, dash);
        if (mod == "ctrl" || mod == "control" || mod == "cmd" || mod == "secondary")
            k.modifiers.control = true;
        else if (mod == "alt" || mod == "option")
            k.modifiers.alt = true;
        else if (mod == "shift")
            k.modifiers.shift = true;
        else if (mod == "super" || mod == "win" || mod == "fn")
            k.modifiers.super = true;
        else
            return core_base::err(ActionError{"unknown modifier \"" + std::string(mod) +
                                              "\" in \"" + std::string(text) + "\""});
        rest = rest.substr(dash + 1);
    }
    std::string key(rest);
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z')
        key[0] = char(key[0] - 'A' + 'a');
    if (!known_key(key))
        return core_base::err(
            ActionError{"unknown key \"" + key + "\" in \"" + std::string(text) + "\""});
    k.key = key;
    // Tells characters from named keys: "up" is longer than one byte but starts with an ASCII
    // byte, so it yields no text, while a multi-byte character starts at 0x80 or above.
    bool one_char = !key.empty() && key.size() <= 4 && known_key(key) &&
                    (key.size() == 1 || static_cast<unsigned char>(key[0]) >= 0x80);
    // Only a keystroke without Control, Alt or Super carries text. "shift-a" keeps the key "a" but
    // gets the text "A".
    if (!k.modifiers.control && !k.modifiers.alt && !k.modifiers.super) {
        if (key == "space")
            k.key_char = " ";
        else if (one_char)
            k.key_char = key;
        if (k.modifiers.shift && k.key_char.size() == 1 && k.key_char[0] >= 'a' &&
            k.key_char[0] <= 'z')
            k.key_char[0] = char(k.key_char[0] - 'a' + 'A');
    }
    return k;
}

// Runs of spaces count as one separator, and leading or trailing ones are ignored. Text with no
// keystroke in it is an error, so a successful result holds at least one.
core_base::Result<std::vector<Keystroke>, ActionError> parse_keystrokes(std::string_view text) {
    std::vector<Keystroke> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        std::size_t j = text.find(' ', i);
        if (j == std::string_view::npos)
            j = text.size();
        if (j > i) {
            SEVO_TRY(auto k, parse_keystroke(text.substr(i, j - i)));
            out.push_back(std::move(k));
        }
        i = j;
    }
    if (out.empty())
        return core_base::err(ActionError{"empty keystroke"});
    return out;
}

namespace {
// One character, not a key name.
bool one_character(const std::string &key) {
    if (key.empty())
        return false;
    unsigned char c = static_cast<unsigned char>(key[0]);
    std::size_t len = core_base::text::utf8_lead_length(c);
    return key.size() == len && (len > 1 || (c > ' ' && c < 0x80));
}
std::string lower_ascii(std::string key) {
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z')
        key[0] = char(key[0] - 'A' + 'a');
    return key;
}
} // namespace

// Brings a key event into the form that parsed bindings have. Shift with a letter stays a
// modifier: "A" becomes "a" with Shift, as "shift-a" parses.
Keystroke layout_keystroke(Modifiers held, std::string key, bool letter, std::string unshifted) {
    Keystroke k;
    k.modifiers = held;
    k.key = lower_ascii(std::move(key));
    // For other characters Shift is already part of the character. Where Shift and "/" give "?",
    // the key becomes "?" without Shift, as the binding "?" parses, and "/" is kept as the
    // unshifted key for the second matching pass.
    if (held.shift && !letter && one_character(k.key)) {
        k.modifiers.shift = false;
        if (one_character(unshifted))
            k.unshifted_key = lower_ascii(std::move(unshifted));
    }
    return k;
}

namespace {
// A context names one key context as elements declare it: a letter or "_",
// then letters, digits and "_".
bool context_name(std::string_view name) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (name.empty() || !letter(name.front()))
        return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}
} // namespace

// Invalid keystrokes or an invalid context abort the process through detail::fail, so a
// constructed binding has at least one keystroke. Text from outside the program should go through
// parse_keystrokes first, which reports errors instead.
KeyBinding::KeyBinding(std::string_view keystrokes_text, std::unique_ptr<Action> a,
                       std::optional<std::string> ctx)
    : action(std::move(a)), context(std::move(ctx)) {
    auto parsed = parse_keystrokes(keystrokes_text);
    if (!parsed)
        detail::fail("invalid key binding: " + parsed.error().message);
    // A binding whose context could never match would be dead without a word.
    if (context && !context_name(*context))
        detail::fail("invalid key context: \"" + *context + "\"");
    keystrokes = std::move(parsed).value();
}

// The action is uniquely owned, so a copy needs its own clone; a null action stays null.
KeyBinding::KeyBinding(const KeyBinding &o)
    : keystrokes(o.keystrokes), action(o.action ? o.action->boxed_clone() : nullptr),
      context(o.context) {}

void Keymap::add(std::vector<KeyBinding> bindings) {
    for (auto &b : bindings)
        bindings_.push_back(std::move(b));
}

// The outer list of contexts runs from the outermost element to the innermost. The action returned
// is borrowed from its binding, which keeps ownership. A pending first pass also prevents the
// second, so a sequence begun as typed is not overtaken by an unshifted match.
Keymap::Match Keymap::match(const std::vector<Keystroke> &typed,
                            const std::vector<std::vector<std::string>> &contexts) const {
    // Depth of the innermost element that declares the binding's context; -1
    // for bindings that apply everywhere; nothing when it does not apply.
    auto depth_of = [&](const KeyBinding &b) -> std::optional<int> {
        if (!b.context)
            return -1;
        for (int i = int(contexts.size()) - 1; i >= 0; --i)
            for (auto &c : contexts[i])
                if (c == *b.context)
                    return i;
        return std::nullopt;
    };
    // First as typed; only when that finds nothing, Shift with the keys'
    // unshifted characters.
    Match m = match_pass(typed, depth_of, false);
    if (!m.action && !m.pending)
        m = match_pass(typed, depth_of, true);
    return m;
}

Keymap::Match
Keymap::match_pass(const std::vector<Keystroke> &typed,
                   const std::function<std::optional<int>(const KeyBinding &)> &depth_of,
                   bool unshifted) const {
    Match m;
    // Below the -1 of a binding without context, so that such a binding can still win. With
    // contexts {{"Pane"}, {"Editor"}}, an "Editor" binding has depth 1 and beats "Pane" at 0 and a
    // global one at -1, in whatever order they were added.
    int best = -2;
    for (auto &b : bindings_) {
        // Also keeps the indexing below within the binding's keystrokes.
        if (b.keystrokes.size() < typed.size())
            continue;
        bool prefix = true;
        for (std::size_t i = 0; i < typed.size() && prefix; ++i)
            prefix = unshifted ? b.keystrokes[i].matches_unshifted(typed[i])
                               : b.keystrokes[i].matches(typed[i]);
        if (!prefix)
            continue;
        auto d = depth_of(b);
        if (!d)
            continue;
        // Reached only after the context check, so a longer sequence bound in some other context
        // does not leave the keys pending here.
        if (b.keystrokes.size() > typed.size()) {
            m.pending = true;
            continue;
        }
        if (*d >= best) { // later bindings override earlier ones at the same depth
            best = *d;
            m.action = b.action.get();
        }
    }
    // A complete match wins over longer ones: with "ctrl-k" and "ctrl-k ctrl-s" both bound here,
    // typing ctrl-k acts at once.
    if (m.action)
        m.pending = false;
    return m;
}

// Searches from the newest binding back and ignores contexts; empty when nothing binds the action.
std::vector<Keystroke> Keymap::keystrokes_for(const Action &action) const {
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
        if (it->action && it->action->equals(action))
            return it->keystrokes;
    return {};
}

std::vector<Keystroke> Keymap::keystrokes_for(const Action &action,
                                              const std::vector<std::vector<std::string>> &contexts) const {
    // A binding whose keys are taken is passed over and the search goes on to older ones, so an
    // action may be shown with an earlier shortcut that still reaches it.
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
        if (it->action && it->action->equals(action)) {
            // Left out only when a binding there takes the keys for another
            // action: a menu may act on a view the focus is not in.
            const Match m = match(it->keystrokes, contexts);
            if (!m.action || m.action->equals(action))
                return it->keystrokes;
        }
    return {};
}

} // namespace gui
