// AutoCorrect settings and lists: the built-in tables, the lookups the
// typing-time correction uses, the "tools.autocorrect" options command, and
// what undoing an automatic correction teaches the exception lists.
#include <algorithm>
#include <array>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "autocorrect/handlers.hpp"
#include "core_base/case_map.hpp"
#include "core_base/text.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine {

namespace cmd::tools {

// Takes one code point; map_case sends it the characters its ASCII shortcut leaves out. The result
// is a string because a lowered character can need a different number of bytes.
std::string lowercase_char(char32_t c, bool turkic) {
    // The dotted capital I lowers to a plain i in every language.
    if (c == 0x130)
        return "i";
    std::string out;
    // Whichever Turkic language the caller detected, the mapping is asked for under the single tag
    // "tr"; other text passes an empty tag.
    core_base::text::append_case_mapped(out, c, core_base::text::Case::Lower, turkic ? "tr" : "");
    return out;
}

} // namespace cmd::tools

namespace autocorrect {

namespace {

using core_base::text::utf8_decode;

// Walks the text by code point: plain ASCII is mapped by arithmetic, the rest through the Unicode
// case mapping. The output can differ in byte length from the input (İ takes two bytes, its
// lower-case i one), so byte offsets into `s` must not be reused on the result, and the reserved
// size is just a first estimate.
std::string map_case(std::string_view s, bool to_upper, bool turkic) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto d = utf8_decode(s, i);
        // A decoded length of 0 still moves one byte on, otherwise the loop would never end.
        i += d.length ? d.length : 1;
        const char32_t c = d.c;
        if (c < 0x80 && !(turkic && (c == 'i' || c == 'I'))) {
            const char b = static_cast<char>(c);
            // ASCII cases lie 32 apart: 'a' is 97 and 'A' is 65. Digits and signs fall through
            // unchanged.
            out += to_upper ? (b >= 'a' && b <= 'z' ? char(b - 32) : b)
                            : (b >= 'A' && b <= 'Z' ? char(b + 32) : b);
        } else if (!to_upper) {
            out += cmd::tools::lowercase_char(c, turkic);
        } else {
            core_base::text::append_case_mapped(out, c, core_base::text::Case::Upper, turkic ? "tr" : "");
        }
    }
    return out;
}

// Looks for CR and LF alone; spaces and tabs pass, so an AutoCorrect entry may hold several words
// as long as it stays on one line.
bool holds_line_break(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Below 0x80 the plain range decides, and ICU's Lowercase property is asked from there on. Digits,
// signs and letters without case are neither lower nor upper here.
bool is_lower_letter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 0x80 && u_isULowercase(static_cast<UChar32>(c)));
}

bool is_upper_letter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0x80 && u_isUUppercase(static_cast<UChar32>(c)));
}

// One character that is not a lower-case letter is enough to fail, and empty text fails too. "teh"
// passes; "(c)" and "1/2" do not, which keeps replacement_in from looking for capitalised forms of
// them.
bool all_lower_letters(std::string_view s) {
    if (s.empty())
        return false;
    for (std::size_t i = 0; i < s.size();) {
        const auto d = utf8_decode(s, i);
        if (!is_lower_letter(d.c))
            return false;
        i += d.length ? d.length : 1;
    }
    return true;
}

// A built-in entry that only English text gets: letters and apostrophes, at
// least one letter.
bool is_word_entry(std::string_view from) {
    // Remembers that a letter was seen, so that text made of apostrophes alone is no word. "dont"
    // and "i" count as words; "->", "1/2" and "(tm)" fail at their first sign and therefore stay
    // active in text of other languages.
    bool letter = false;
    for (std::size_t i = 0; i < from.size();) {
        const auto d = utf8_decode(from, i);
        i += d.length ? d.length : 1;
        if (d.c == '\'')
            continue;
        if (!cmd::is_letter(d.c))
            return false;
        letter = true;
    }
    return letter;
}

// These strings must match the `from` texts of the built-in table exactly: a fraction added there
// but not here would ignore the `fractions` switch.
bool is_fraction(std::string_view from) {
    return from == "1/2" || from == "1/4" || from == "3/4";
}

// Linear search with exact, case-sensitive comparison, so callers must pass the word in the
// spelling the list uses.
template <class List> bool contains(const List& list, std::string_view v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// The word with its first character raised when that is a lower-case letter.
std::string raise_first(const std::string& to) {
    // Empty text has no first character to decode.
    if (to.empty())
        return to;
    const auto d = utf8_decode(to, 0);
    if (!is_lower_letter(d.c))
        return to;
    // Raised without the Turkic rule, so a leading i becomes a plain I. Only the bytes of the
    // first character are passed on: "a lot" becomes "A lot", while "I" was already returned
    // unchanged above.
    std::string out = autocorrect::upper(std::string_view(to).substr(0, d.length));
    // With a std::string argument the number is a start position: this appends everything from
    // byte d.length on, not the first d.length bytes.
    out.append(to, d.length);
    return out;
}

} // namespace

std::size_t char_count(std::string_view s) {
    return core_base::text::utf8_count(s);
}

std::string lower(std::string_view s, bool turkic) {
    return map_case(s, false, turkic);
}

std::string upper(std::string_view s, bool turkic) {
    return map_case(s, true, turkic);
}

// Stops at the first white-space character; empty text holds none.
bool holds_white(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto d = core_base::text::utf8_decode(s, i);
        if (core_base::text::is_white_space(d.c))
            return true;
        i += d.length ? d.length : 1;
    }
    return false;
}

} // namespace autocorrect

namespace session {

// The table is built on the first call and then shared by reference. Keys are in lower case where
// they are words, because replacement_in derives the capitalised forms from them, and a key of
// letters and apostrophes is applied to English text only.
const std::vector<AutoCorrectEntry>& AutoCorrectPrefs::builtin_entries() {
    static const std::vector<AutoCorrectEntry> table = {
        {"teh", "the"},
        {"adn", "and"},
        {"recieve", "receive"},
        {"recieved", "received"},
        {"seperate", "separate"},
        {"definately", "definitely"},
        {"occured", "occurred"},
        {"untill", "until"},
        {"wich", "which"},
        {"becuase", "because"},
        {"thier", "their"},
        {"alot", "a lot"},
        {"accomodate", "accommodate"},
        {"acheive", "achieve"},
        {"beleive", "believe"},
        {"calender", "calendar"},
        {"goverment", "government"},
        {"tommorow", "tomorrow"},
        {"wierd", "weird"},
        {"i", "I"},
        {"dont", "don't"},
        {"cant", "can't"},
        {"wont", "won't"},
        {"didnt", "didn't"},
        {"doesnt", "doesn't"},
        {"isnt", "isn't"},
        {"(c)", "\u00A9"},
        {"(r)", "\u00AE"},
        {"(tm)", "\u2122"},
        {"...", "\u2026"},
        {"->", "\u2192"},
        {"-->", "\u2192"},
        {"<-", "\u2190"},
        {"=>", "\u21D2"},
        {":)", "\u263A"},
        {":-)", "\u263A"},
        {":(", "\u2639"},
        {":-(", "\u2639"},
        {":|", "\U0001F610"},
        {"1/2", "\u00BD"},
        {"1/4", "\u00BC"},
        {"3/4", "\u00BE"},
    };
    return table;
}

// Entries are lower case and keep their full stops. Lookups compare exactly, so a word has to be
// lowered first: "etc." is found, "Etc." is not.
const std::vector<std::string_view>& AutoCorrectPrefs::builtin_abbreviations() {
    static const std::vector<std::string_view> table = {
        "e.g.", "i.e.", "etc.", "vs.",     "cf.",  "mr.",  "mrs.", "ms.",
        "dr.",  "st.",  "no.",  "approx.", "fig.", "p.",   "pp.",  "jr.",
        "sr.",  "ca.",  "inc.", "ltd.",    "co.",  "vol.", "a.m.", "p.m.",
    };
    return table;
}

const std::vector<std::string_view>& AutoCorrectPrefs::builtin_initial_caps() {
    static const std::vector<std::string_view> table = {"CDs", "IDs", "PCs", "TVs", "DJs",
                                                        "GBs", "KBs", "MBs", "TBs", "VMs"};
    return table;
}

// Checks without changing anything; the two add functions for exceptions rely on it and silently
// ignore a word it refuses. The length limit counts characters, not bytes.
bool AutoCorrectPrefs::valid_exception_word(std::string_view word) {
    if (core_base::text::trim_white_space(word).empty() ||
        autocorrect::char_count(word) > MAX_WORD_CHARS || autocorrect::holds_white(word))
        return false;
    // U+FFFC is Unicode's object replacement character, a placeholder for something that is not
    // text, so a word containing it is refused.
    return word.find("\uFFFC") == std::string_view::npos;
}

// The user's entries come first and apply in any language. After them the built-in table is
// searched in order, exact spelling before capitalised spelling for the entry at hand, and the
// first match wins. No match gives nullopt, which differs from a user entry whose replacement is
// empty.
std::optional<std::string> AutoCorrectPrefs::replacement_in(std::string_view word,
                                                            bool english) const {
    if (auto it = entry_index_.find(word); it != entry_index_.end())
        return entries_[it->second].to;
    const auto first =
        word.empty() ? core_base::text::Decoded{} : core_base::text::utf8_decode(word, 0);
    // The empty word is tested first because there is no character to decode in it.
    const bool capital_first = !word.empty() && autocorrect::is_upper_letter(first.c);
    std::optional<std::string> lowered;
    // A built-in entry is passed over when it is an English word in other text, was deleted, has a
    // user entry for the same `from`, or is a fraction with that switch off. The user's entry
    // hides the built-in one for capitalised forms too: with a user entry for "teh", the word
    // "Teh" finds nothing unless the user added that spelling as well.
    for (const AutoCorrectEntry& e : builtin_entries()) {
        if ((!english && autocorrect::is_word_entry(e.from)) ||
            autocorrect::contains(deleted_entries_, e.from) ||
            entry_index_.find(e.from) != entry_index_.end() ||
            (!fractions && autocorrect::is_fraction(e.from)))
            continue;
        if (word == e.from)
            return e.to;
        // Derives the capitalised form: "Teh" is lowered to "teh", matches, and gives "The". The
        // whole word is lowered, so "TEH" gives "The" too. The word "I" finds the entry "i" and
        // gets "I" back, so a result can equal the word passed in.
        if (capital_first && autocorrect::all_lower_letters(e.from)) {
            // Lowered at most once per call, and not at all when no entry needs it.
            if (!lowered)
                lowered = autocorrect::lower(word);
            if (*lowered == e.from)
                return autocorrect::raise_first(e.to);
        }
    }
    return std::nullopt;
}

// The user's own words count at once; a built-in abbreviation counts unless it has been marked as
// deleted. The built-in table is constant, so deletions live in a list of their own.
bool AutoCorrectPrefs::is_exception(std::string_view word) const {
    if (exception_set_.find(word) != exception_set_.end())
        return true;
    if (!autocorrect::contains(builtin_abbreviations(), word))
        return false;
    return std::none_of(
        deleted_exceptions_.begin(), deleted_exceptions_.end(),
        [&](const std::string& d) { return core_base::text::ascii_iequal(d, word); });
}

std::vector<std::string> AutoCorrectPrefs::exception_list() const {
    std::vector<std::string> out;
    out.reserve(builtin_abbreviations().size() + exceptions_.size());
    for (std::string_view a : builtin_abbreviations())
        if (std::none_of(deleted_exceptions_.begin(), deleted_exceptions_.end(),
                         [&](const std::string& d) { return core_base::text::ascii_iequal(d, a); }))
            out.emplace_back(a);
    // The user's words are added after the remaining built-in ones, so a word held in both places
    // can appear twice until the steps below.
    out.insert(out.end(), exceptions_.begin(), exceptions_.end());
    std::sort(out.begin(), out.end());
    // std::unique drops equal neighbours only, which is why the sort must come first.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Merges the built-in entries still in force with the user's. Each entry is paired with its
// lower-case `from` so that the case mapping runs once per entry instead of at every comparison of
// the sort.
std::vector<AutoCorrectListed> AutoCorrectPrefs::list() const {
    std::vector<std::pair<std::string, AutoCorrectListed>> keyed;
    keyed.reserve(builtin_entries().size() + entries_.size());
    for (const AutoCorrectEntry& e : builtin_entries())
        if (!autocorrect::contains(deleted_entries_, e.from) &&
            entry_index_.find(e.from) == entry_index_.end())
            keyed.emplace_back(autocorrect::lower(e.from), AutoCorrectListed{e.from, e.to, true});
    for (const AutoCorrectEntry& e : entries_)
        keyed.emplace_back(autocorrect::lower(e.from), AutoCorrectListed{e.from, e.to, false});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        // Order ignores case first and then falls back on the exact spelling: a user entry "Teh"
        // and the built-in "teh" share the key "teh", and "Teh" comes first because capitals sort
        // lower in ASCII.
        if (a.first != b.first)
            return a.first < b.first;
        return a.second.from < b.second.from;
    });
    std::vector<AutoCorrectListed> out;
    out.reserve(keyed.size());
    for (auto& k : keyed)
        out.push_back(std::move(k.second));
    return out;
}

bool AutoCorrectPrefs::keeps_initial_caps(std::string_view word) const {
    return caps_set_.find(word) != caps_set_.end();
}

void AutoCorrectPrefs::add_exception(std::string_view word) {
    if (!valid_exception_word(word))
        return;
    // Must run before the early return below: for a built-in abbreviation that was deleted,
    // lifting the deletion mark is the whole job, and the word does not enter the user's list.
    std::erase(deleted_exceptions_, word);
    if (autocorrect::contains(builtin_abbreviations(), word) || exception_set_.count(word) ||
        exceptions_.size() >= MAX_WORDS)
        return;
    // The vector supplies the list and the set answers lookups, so both must change together.
    exceptions_.emplace_back(word);
    exception_set_.emplace(word);
}

// Case is kept as given, because the capitals are what the exception is about. Invalid, built-in
// or repeated words and a full list leave everything as it was, without a report.
void AutoCorrectPrefs::add_initial_caps_exception(std::string_view word) {
    if (!valid_exception_word(word) || autocorrect::contains(builtin_initial_caps(), word) ||
        caps_set_.count(word) || caps_exceptions_.size() >= MAX_WORDS)
        return;
    caps_exceptions_.emplace_back(word);
    caps_set_.emplace(word);
}

// Validates both texts before touching anything. `from` must not be blank, while `to` may be
// empty.
AutoCorrectPrefs::AddEntry AutoCorrectPrefs::add_entry(std::string_view from, std::string_view to) {
    if (core_base::text::trim_white_space(from).empty() ||
        autocorrect::char_count(from) > MAX_FROM_CHARS || autocorrect::holds_line_break(from) ||
        autocorrect::char_count(to) > MAX_TO_CHARS || autocorrect::holds_line_break(to))
        return AddEntry::Invalid;
    // An older entry for the same `from` goes first. That frees its place, so a list at its limit
    // still accepts a new replacement for a text it already holds; the entry then moves to the
    // end.
    remove_replacement(from);
    if (entries_.size() >= MAX_ENTRIES)
        return AddEntry::TooMany;
    // The index takes the size before the push, which is the position the new entry is about to
    // get.
    entry_index_.emplace(std::string(from), entries_.size());
    entries_.push_back(AutoCorrectEntry{std::string(from), std::string(to)});
    // Clears a deletion mark on the built-in entry of the same `from`. The user's entry hides that
    // one for now, and it takes effect again if the user's entry is removed by itself.
    remove_deleted_builtin(from);
    return AddEntry::Added;
}

void AutoCorrectPrefs::remove_deleted_builtin(std::string_view from) {
    std::erase(deleted_entries_, from);
}

// Keeps `entry_index_` in step with `entries_`: the index maps each `from` to its position in the
// vector, so a removal has to renumber what follows. Returns false when the user has no such
// entry; built-in ones are not touched.
bool AutoCorrectPrefs::remove_replacement(std::string_view from) {
    const auto it = entry_index_.find(from);
    if (it == entry_index_.end())
        return false;
    // Copied out first, because erasing from the index invalidates `it`.
    const std::size_t at = it->second;
    entry_index_.erase(it);
    // Later entries slide down by one: removing position 1 of three moves the entry at 2 to 1, and
    // the loop below records that.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    // Only the entries after the removed one moved.
    for (std::size_t i = at; i < entries_.size(); ++i)
        entry_index_[entries_[i].from] = i;
    return true;
}

// Records the name in `deleted_entries_`, since the table itself is constant. Returns true only
// for a fresh deletion; an unknown name or one already deleted gives false, and options_command
// depends on that for its error.
bool AutoCorrectPrefs::delete_builtin_entry(std::string_view from) {
    const auto& table = builtin_entries();
    const bool built_in = std::any_of(table.begin(), table.end(),
                                      [&](const AutoCorrectEntry& e) { return e.from == from; });
    if (!built_in || autocorrect::contains(deleted_entries_, from))
        return false;
    deleted_entries_.emplace_back(from);
    return true;
}

// Handles both sources: a user's word is taken out of set and vector, and a built-in abbreviation
// is marked as deleted, once at most. A word found in neither changes nothing.
void AutoCorrectPrefs::delete_exception(std::string_view word) {
    if (exception_set_.erase(std::string(word)))
        std::erase(exceptions_, word);
    if (autocorrect::contains(builtin_abbreviations(), word) &&
        !autocorrect::contains(deleted_exceptions_, word))
        deleted_exceptions_.emplace_back(word);
}

void AutoCorrectPrefs::delete_initial_caps_exception(std::string_view word) {
    if (caps_set_.erase(std::string(word)))
        std::erase(caps_exceptions_, word);
}

} // namespace session

namespace autocorrect {

namespace {

using session::AutoCorrectPrefs;

// Pairs an option key with a pointer to the bool member it controls, so one table serves both
// setting the options and reporting them. A new switch needs one more row and a larger array size.
struct Switch {
    std::string_view key;
    bool AutoCorrectPrefs::*field;
};

// The switches by their option keys, in the order the options report them.
constexpr std::array<Switch, 21> SWITCHES = {{
    {"enabled", &AutoCorrectPrefs::enabled},
    {"replaceText", &AutoCorrectPrefs::replace_text},
    {"twoInitialCaps", &AutoCorrectPrefs::two_initial_caps},
    {"capSentences", &AutoCorrectPrefs::cap_sentences},
    {"capCells", &AutoCorrectPrefs::cap_cells},
    {"capDays", &AutoCorrectPrefs::cap_days},
    {"capsLock", &AutoCorrectPrefs::caps_lock},
    {"smartQuotes", &AutoCorrectPrefs::smart_quotes},
    {"fractions", &AutoCorrectPrefs::fractions},
    {"ordinals", &AutoCorrectPrefs::ordinals},
    {"boldItalic", &AutoCorrectPrefs::bold_italic},
    {"dashes", &AutoCorrectPrefs::dashes},
    {"links", &AutoCorrectPrefs::links},
    {"bullets", &AutoCorrectPrefs::bullets},
    {"numbering", &AutoCorrectPrefs::numbering},
    {"borderLines", &AutoCorrectPrefs::border_lines},
    {"tabIndent", &AutoCorrectPrefs::tab_indent},
    {"headingStyles", &AutoCorrectPrefs::heading_styles},
    {"doubleSpacePeriod", &AutoCorrectPrefs::double_space_period},
    {"autoAddFirstLetter", &AutoCorrectPrefs::auto_add_first_letter},
    {"autoAddInitialCaps", &AutoCorrectPrefs::auto_add_initial_caps},
}};

// A trimmed abbreviation or word that is one line without white space.
bool one_plain_word(std::string_view w) {
    // Expects the word already trimmed. options_command calls it ahead of the add functions
    // because those drop a bad word silently, while the user should get an error message.
    return !w.empty() && char_count(w) <= AutoCorrectPrefs::MAX_WORD_CHARS &&
           w.find_first_of("\r\n") == std::string_view::npos && !holds_white(w);
}

// Reports the whole state: the switches, the merged entries with their origin, the user's entries
// alone, and both exception lists.
jsonkit::Value options_result(const AutoCorrectPrefs& ac) {
    jsonkit::Object out;
    for (const Switch& sw : SWITCHES)
        out.push(std::string(sw.key), ac.*sw.field);
    jsonkit::Array entries;
    for (const auto& row : ac.list())
        entries.push_back(
            jsonkit::Object{{"from", row.from}, {"to", row.to}, {"builtIn", row.built_in}});
    out.push("entries", std::move(entries));
    jsonkit::Array user;
    // These pairs keep the stored order, unlike the sorted "entries" above.
    for (const auto& e : ac.entries())
        user.push_back(jsonkit::Array{e.from, e.to});
    out.push("user", std::move(user));
    jsonkit::Array exceptions;
    // exception_list returns a fresh vector that lives as long as the loop, so its strings can be
    // moved out without affecting the preferences.
    for (auto& w : ac.exception_list())
        exceptions.push_back(std::move(w));
    out.push("exceptions", std::move(exceptions));
    jsonkit::Array caps;
    for (std::string_view w : AutoCorrectPrefs::builtin_initial_caps())
        caps.push_back(w);
    for (const auto& w : ac.initial_caps_exceptions())
        caps.push_back(w);
    out.push("initialCapsExceptions", std::move(caps));
    return out;
}

} // namespace

// Applies what `args` names in a fixed order: switches, add, delete, then the exceptions. An error
// ends the command where it occurs, and the steps before it stay applied. Because adding precedes
// deleting, an entry named in both ends up deleted. Without arguments the command just reports the
// options.
cmd::CmdResult options_command(Session& s, const jsonkit::Value& args) {
    AutoCorrectPrefs& ac = s.autocorrect;
    // A switch missing from `args` keeps its value.
    for (const Switch& sw : SWITCHES)
        if (auto v = p::boolean(args, sw.key))
            ac.*sw.field = *v;

    if (const jsonkit::Value* add = args.get("add")) {
        const jsonkit::Value* from = add->get("from");
        const jsonkit::Value* to = add->get("to");
        if (!from || !to || !from->is_string() || !to->is_string())
            return core_base::err(
                CmdError::bad_params(R"(`add` is {"from": string, "to": string})"));
        switch (ac.add_entry(from->get_string(), to->get_string())) {
        case AutoCorrectPrefs::AddEntry::Invalid:
            return core_base::err(CmdError::bad_params(
                "an entry replaces 1\u2013255 characters (one line) with at most 2000"));
        case AutoCorrectPrefs::AddEntry::TooMany:
            return core_base::err(CmdError::failed("too many AutoCorrect entries"));
        case AutoCorrectPrefs::AddEntry::Added:
            break;
        }
    }
    if (auto from = p::str(args, "delete")) {
        // The result is stored so that the built-in deletion below runs in either case. Deleting
        // "teh" thus removes a user's entry and marks the built-in one too, and neither is applied
        // afterwards. The error is left for when both calls found nothing to do.
        const bool removed = ac.remove_replacement(*from);
        if (!ac.delete_builtin_entry(*from) && !removed) {
            std::string quoted;
            jsonkit::write_string(quoted, *from);
            return core_base::err(CmdError::failed("no AutoCorrect entry " + quoted));
        }
    }
    if (auto w = p::str(args, "addException")) {
        // Trimmed and lowered to fit the spelling of the built-in abbreviations: " Approx. "
        // becomes "approx.". The deletion below normalises the same way, so it finds what was
        // stored here.
        const std::string word = lower(core_base::text::trim_white_space(*w));
        if (!one_plain_word(word))
            return core_base::err(
                CmdError::bad_params(R"(an exception is one abbreviation, like "approx.")"));
        ac.add_exception(word);
    }
    if (auto w = p::str(args, "deleteException"))
        ac.delete_exception(lower(core_base::text::trim_white_space(*w)));
    if (auto w = p::str(args, "addInitialCapsException")) {
        // Trimmed but not lowered, since "IDs" in lower case would lose the pattern to be kept.
        // The view points into `*w`, which lives to the end of this block.
        const std::string_view word = core_base::text::trim_white_space(*w);
        if (!one_plain_word(word))
            return core_base::err(
                CmdError::bad_params(R"(an INitial CAps exception is one word, like "IDs")"));
        ac.add_initial_caps_exception(word);
    }
    if (auto w = p::str(args, "deleteInitialCapsException"))
        ac.delete_initial_caps_exception(core_base::text::trim_white_space(*w));
    return options_result(ac);
}

// Passes on up to two things the memo may hold, an abbreviation and a word with initial capitals,
// each under its own switch. Undoing the same correction repeatedly adds nothing new, because the
// add functions ignore words they already have.
void learn_from_rejected(Session& s, const session::LastAutocorrect& memo) {
    AutoCorrectPrefs& ac = s.autocorrect;
    // An empty abbreviation means the memo has none to teach.
    if (!memo.abbreviation.empty() && ac.auto_add_first_letter)
        ac.add_exception(memo.abbreviation);
    if (memo.initial_caps_word && ac.auto_add_initial_caps)
        ac.add_initial_caps_exception(*memo.initial_caps_word);
}

} // namespace autocorrect

} // namespace scribola_engine
