// Key chord texts in normal form, the command of a chord, and the Linux key
// press rules over the command table's chords (which stay as written).
#include "scribola_engine/keymap.hpp"

#include <algorithm>
#include <array>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "core_base/case_map.hpp"
#include "core_base/text.hpp"

namespace scribola_engine::keymap {

namespace {

using core_base::text::utf8_decode;

// Counted in bytes, after the outer white space is trimmed.
constexpr std::size_t CHORD_LIMIT = 48;

// These spellings are the normal form: read_key matches without regard to ASCII case but returns
// the entry, so "pageup" becomes "PageUp". The names chord_key produces for such keys have to
// match an entry here.
constexpr std::array<std::string_view, 15> NAMED_KEYS = {
    "Left",  "Right", "Up",        "Down",   "Home",   "End",   "PageUp", "PageDown",
    "Enter", "Tab",   "Backspace", "Delete", "Escape", "Space", "Insert"};

bool white(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

using core_base::text::ascii_iequal;

// The modifiers of a chord in their fixed order, each followed by "+".
std::string modifiers(bool mod, bool ctrl, bool alt, bool shift) {
    // Chords are compared as plain strings, so this order must stay the same for every caller:
    // "shift+mod+k" and "Mod+Shift+K" both end as "Mod+Shift+K".
    std::string out;
    if (mod)
        out += "Mod+";
    if (ctrl)
        out += "Ctrl+";
    if (alt)
        out += "Alt+";
    if (shift)
        out += "Shift+";
    return out;
}

// Tries a single character, then a named key, then F1 to F24. The single character comes first, so
// "f" alone is the letter F and not an unfinished function key.
std::optional<std::string> read_key(std::string_view key) {
    if (key.empty())
        return std::nullopt;
    const auto d = utf8_decode(key, 0);
    // True when the first code point fills the whole text. White space and control characters are
    // refused here, so the space bar has to be written "Space".
    if (d.length == key.size()) {
        if (!d.valid || white(d.c) || d.c <= 0x1F || (d.c >= 0x7F && d.c <= 0x9F))
            return std::nullopt;
        std::string out;
        core_base::text::append_case_mapped(out, d.c, core_base::text::Case::Upper);
        return out;
    }
    for (std::string_view named : NAMED_KEYS)
        if (ascii_iequal(key, named))
            return std::string(named);
    if ((key[0] == 'F' || key[0] == 'f') && key.size() > 1) {
        unsigned n = 0;
        for (char ch : key.substr(1)) {
            if (ch < '0' || ch > '9')
                return std::nullopt;
            n = n * 10 + unsigned(ch - '0');
            // Stopping above 255 keeps a long run of digits from overflowing n. Leading zeros
            // vanish: "F05" gives "F5".
            if (n > 255)
                return std::nullopt;
        }
        if (n >= 1 && n <= 24)
            return "F" + std::to_string(n);
    }
    return std::nullopt;
}

} // namespace

// Everything that stores or compares chords relies on this form. Modifiers may come in any order,
// any ASCII case and repeated, but not with spaces around the "+": "Ctrl + K" gives nothing.
std::optional<std::string> normalize(std::string_view text) {
    text = core_base::text::trim_white_space(text);
    if (text.empty() || text.size() > CHORD_LIMIT)
        return std::nullopt;
    std::string_view mods, key;
    // A closing "++" means the plus key itself: "Ctrl++" splits into "Ctrl" and "+". Splitting at
    // the last "+" would leave an empty key, which is why a lone "+" is refused and the bare plus
    // key is written "++".
    if (text.size() >= 2 && text.substr(text.size() - 2) == "++") {
        key = "+";
        mods = text.substr(0, text.size() - 2);
    } else if (const auto plus = text.rfind('+'); plus != std::string_view::npos) {
        key = text.substr(plus + 1);
        mods = text.substr(0, plus);
    } else {
        key = text;
    }
    bool mod = false, ctrl = false, alt = false, shift = false;
    while (!mods.empty()) {
        const auto plus = mods.find('+');
        const std::string_view piece = mods.substr(0, plus);
        mods = plus == std::string_view::npos ? std::string_view() : mods.substr(plus + 1);
        if (piece.empty())
            continue;
        if (ascii_iequal(piece, "mod"))
            mod = true;
        else if (ascii_iequal(piece, "ctrl"))
            ctrl = true;
        else if (ascii_iequal(piece, "alt"))
            alt = true;
        else if (ascii_iequal(piece, "shift"))
            shift = true;
        else
            return std::nullopt;
    }
    auto k = read_key(key);
    if (!k)
        return std::nullopt;
    return modifiers(mod, ctrl, alt, shift) + *k;
}

// The chord must already be in normal form, since it is compared exactly. The first command in
// table order wins, and the pointer returned points into specs.
const CommandSpec* spec_for_key(std::span<const CommandSpec> specs, std::string_view chord) {
    for (const CommandSpec& spec : specs) {
        std::string_view rest = spec.shortcut;
        if (rest.empty())
            continue;
        while (true) {
            // Alternatives are parted by a slash with a space on both sides, so a chord on the
            // slash key such as "Mod+/" stays whole. A piece that doesn't normalise is passed over
            // and the next one is tried.
            const auto sep = rest.find(" / ");
            const auto piece = normalize(rest.substr(0, sep));
            if (piece && *piece == chord)
                return &spec;
            if (sep == std::string_view::npos)
                break;
            rest = rest.substr(sep + 3);
        }
    }
    return nullptr;
}

namespace {

// Toolkit key names whose chord spelling differs.
std::string_view chord_key(std::string_view name) {
    struct Alias {
        std::string_view from, to;
    };
    // Matched with exact case; a name not listed goes on unchanged for normalize to judge.
    static constexpr Alias ALIASES[] = {
        {"Return", "Enter"},      {"KP_Enter", "Enter"},     {"ISO_Enter", "Enter"},
        {"Page_Up", "PageUp"},    {"Prior", "PageUp"},       {"Page_Down", "PageDown"},
        {"Next", "PageDown"},     {"ISO_Left_Tab", "Tab"},   {"minus", "-"},
        {"equal", "="},           {"plus", "+"},             {"period", "."},
        {"comma", ","},           {"greater", ">"},          {"less", "<"},
        {"bracketleft", "["},     {"bracketright", "]"},     {"slash", "/"},
        {"backslash", "\\"},      {"semicolon", ";"},        {"apostrophe", "'"},
        {"grave", "`"},           {"asterisk", "*"},
    };
    for (const Alias& a : ALIASES)
        if (a.from == name)
            return a.to;
    return name;
}

const CommandSpec* look_up(std::span<const CommandSpec> specs, std::string_view key, bool mod,
                           bool ctrl, bool alt, bool shift) {
    // With a modifier in front, the plus key yields text such as "Mod++", which normalize reads
    // correctly.
    const auto chord = normalize(modifiers(mod, ctrl, alt, shift) + std::string(key));
    return chord ? spec_for_key(specs, *chord) : nullptr;
}

bool is_caret_command(const CommandSpec& spec) {
    return spec.id.starts_with("caret.");
}

} // namespace

// Tries the chords from the most specific reading to the loosest, and the first hit wins. The
// second member of the result is true when Shift was held but the command was found by its chord
// without Shift.
std::optional<KeyCommand> linux_command(std::span<const CommandSpec> specs, const LinuxKey& press) {
    if (press.super)
        return std::nullopt;
    const std::string_view key = chord_key(press.key);
    const auto plain = normalize(key == "+" ? std::string_view("++") : key);
    if (!plain)
        return std::nullopt;
    if (press.ctrl && !press.alt) {
        // Ctrl with the horizontal arrows moves by words, as the Alt chords do.
        if (*plain == "Left" || *plain == "Right") {
            // Ctrl+Shift+Left looks up "Alt+Left" and carries Shift in the result. When the table
            // has no such chord, the press goes on to the ordinary lookups below.
            if (const CommandSpec* word = look_up(specs, *plain, false, false, true, false))
                return KeyCommand{word->id, press.shift};
        }
        // Ctrl+Q quits the application.
        if (*plain == "Q" && !press.shift)
            return std::nullopt;
    }
    // Ctrl is passed as Mod, so a table chord "Mod+B" answers Ctrl+B.
    if (const CommandSpec* spec = look_up(specs, key, press.ctrl, false, press.alt, press.shift))
        return KeyCommand{spec->id, false};
    if (press.shift) {
        // Only caret commands may be found with Shift left out; otherwise an unassigned
        // Ctrl+Shift+B would run the command of Ctrl+B.
        const CommandSpec* spec = look_up(specs, key, press.ctrl, false, press.alt, false);
        if (spec && is_caret_command(*spec))
            return KeyCommand{spec->id, true};
    }
    // Chords the table writes with a literal "Ctrl" come last, so a "Mod" chord on the same key
    // takes precedence.
    if (press.ctrl) {
        if (const CommandSpec* spec = look_up(specs, key, false, true, press.alt, press.shift))
            return KeyCommand{spec->id, false};
    }
    return std::nullopt;
}

} // namespace scribola_engine::keymap

namespace scribola_engine::keymap {

namespace {

const CommandSpec* find_id(std::span<const CommandSpec> specs, std::string_view id) {
    for (const CommandSpec& s : specs)
        if (s.id == id)
            return &s;
    return nullptr;
}

std::string quoted(std::string_view text) {
    std::string out = "`";
    out += text;
    out += '`';
    return out;
}

} // namespace

const CommandSpec* default_command(std::span<const CommandSpec> specs, std::string_view chord) {
    return spec_for_key(specs, chord);
}

// The user's assignment comes first, then the cleared mark, then the table's default. An
// assignment whose command isn't in specs doesn't end the search; the later two steps still
// decide.
const CommandSpec* KeyMap::resolve(std::span<const CommandSpec> specs,
                                   std::string_view chord) const {
    auto norm = normalize(chord);
    if (!norm)
        return nullptr;
    if (auto it = assigned.find(*norm); it != assigned.end())
        if (const CommandSpec* s = find_id(specs, it->second))
            return s;
    if (cleared.count(*norm))
        return nullptr;
    return default_command(specs, *norm);
}

// On success returns the id of the other command that held the chord, or nothing if it was free or
// already belonged to this one. Both errors return before the map is touched.
core_base::Result<std::optional<std::string>, std::string>
KeyMap::assign(std::span<const CommandSpec> specs, std::string_view id, std::string_view chord) {
    if (!find_id(specs, id))
        return core_base::err("unknown command " + quoted(id));
    auto norm = normalize(chord);
    if (!norm)
        return core_base::err(quoted(chord) + " isn't a key (e.g. Mod+Shift+K, Alt+F7, F2)");
    std::optional<std::string> before;
    // Has to be worked out before the edits below, because resolve reads the same two containers
    // they change.
    if (const CommandSpec* now = resolve(specs, *norm); now && now->id != id)
        before = std::string(now->id);
    const CommandSpec* owner = default_command(specs, *norm);
    // Giving a chord back to its default command erases the entries instead of storing one, so the
    // table's own chord applies again.
    if (owner && owner->id == id) {
        assigned.erase(*norm);
        cleared.erase(*norm);
    } else {
        assigned[*norm] = std::string(id);
        if (owner)
            cleared.insert(*norm);
    }
    return before;
}

// False means the chord doesn't currently lead to this command, and nothing is changed.
core_base::Result<bool, std::string> KeyMap::remove(std::span<const CommandSpec> specs,
                                                    std::string_view id, std::string_view chord) {
    auto norm = normalize(chord);
    if (!norm)
        return core_base::err(quoted(chord) + " isn't a key");
    const CommandSpec* now = resolve(specs, *norm);
    if (!now || now->id != id)
        return false;
    assigned.erase(*norm);
    // Without the mark the default would return. If "Mod+K" belongs to A by default and was
    // assigned to B, removing it from B leaves it without a command and doesn't hand it back to A.
    if (default_command(specs, *norm))
        cleared.insert(*norm);
    return true;
}

// Lists the table's chords first, in the order written, then the user's own, each once and in
// normal form.
std::vector<std::string> KeyMap::keys_for(std::span<const CommandSpec> specs,
                                          std::string_view id) const {
    std::vector<std::string> out;
    auto listed = [&](const std::string& c) {
        return std::find(out.begin(), out.end(), c) != out.end();
    };
    if (const CommandSpec* spec = find_id(specs, id)) {
        std::string_view rest = spec->shortcut;
        while (!rest.empty()) {
            const auto sep = rest.find(" / ");
            auto piece = normalize(rest.substr(0, sep));
            // Moves on before the checks below, so a piece they skip can't be read again without
            // end.
            rest = sep == std::string_view::npos ? std::string_view{} : rest.substr(sep + 3);
            if (!piece || listed(*piece))
                continue;
            // Once the user has changed something, a default chord counts only if it still leads
            // to this command, which leaves out those cleared or given to another.
            if (!assigned.empty() || !cleared.empty()) {
                const CommandSpec* now = resolve(specs, *piece);
                if (!now || now->id != id)
                    continue;
            }
            out.push_back(std::move(*piece));
        }
    }
    for (const auto& [chord, cmd] : assigned)
        if (cmd == id && !listed(chord))
            out.push_back(chord);
    return out;
}

} // namespace scribola_engine::keymap
