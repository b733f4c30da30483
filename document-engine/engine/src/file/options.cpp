// The options command: one command both reads the session's settings and
// changes them. Every given setting is checked before any is applied, so a
// wrong one leaves all of them as they were. The settings live in the session.
#include "file/options.hpp"
#include "core_base/env.hpp"

#include <sys/stat.h>

#include <array>
#include <cstdlib>

#include "core_base/text.hpp"
#include "file/handlers.hpp"
#include "scribola_engine/file_access.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/json/results.hpp"
#include "scribola_engine/paste.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_proof/hunspell.hpp"
#include "scribola_proof/languages.hpp"
#include "scribola_proof/proof.hpp"
#include "scribola_proof/tr.hpp"

namespace scribola_engine::cmd::options {

namespace {

namespace text = core_base::text;

// Runs the options command for a session: check turns the JSON arguments into a Pending, apply
// writes that into the preferences, the view and the proofing library, and current reads the
// result back as the answer. With no setting given, apply asks the interface to open the options
// on a pane instead. Keys and fields are matched by position, so SWITCHES with switch_slots, and
// MARKS with mark_slots, must keep the same order. folder_setting, word_list and
// use_dictionaries_folder need no session.
constexpr std::array<std::string_view, 8> PANES = {
    "general", "display", "proofing", "save", "language", "accessibility", "advanced", "agents"};
// The position is the stored value: "points" is kept as 3, and current turns 3 back into the name.
// Reordering the list would change the meaning of numbers already kept.
constexpr std::array<std::string_view, 5> UNITS = {"inches", "centimeters", "millimeters",
                                                   "points", "picas"};
// Position i here, in switch_slots and in Pending::switches means the same setting; a key moved in
// one place alone would write another setting's value.
constexpr std::array<std::string_view, 7> SWITCHES = {
    "typingReplacesSelection", "insertKeyOvertype", "overtype",      "markGrammar",
    "ignoreUppercase",         "ignoreNumbers",     "ignoreInternet"};
constexpr std::array<std::string_view, 4> MARKS = {"tabs", "spaces", "paragraphs", "hidden"};
constexpr std::size_t WORDS_AT_MOST = 1000;
constexpr std::size_t WORD_CHARS = 64;
constexpr std::size_t INITIALS_CHARS = 9;
constexpr std::size_t FOLDER_CHARS = 4096;

// The session's switches in the order of their keys.
template <class P> auto switch_slots(P& p) {
    return std::array{&p.typing_replaces_selection, &p.insert_key_overtype, &p.overtype,
                      &p.mark_grammar,              &p.ignore_uppercase,    &p.ignore_numbers,
                      &p.ignore_internet};
}
template <class M> auto mark_slots(M& m) {
    return std::array{&m.tabs, &m.spaces, &m.paragraphs, &m.hidden};
}

// A member that is there and not null; none when the arguments are no object.
const jsonkit::Value* given(const jsonkit::Value& args, std::string_view key) {
    if (!args.is_object())
        return nullptr;
    // Null counts as absent, so a null can't reset a setting; "auto" does that for the units, the
    // region and the two folders.
    const jsonkit::Value* v = args.get(key);
    return v && !v->is_null() ? v : nullptr;
}

CmdError not_a_switch(std::string_view key) {
    return CmdError::bad_params("`" + std::string(key) + "` must be true or false");
}

// Gives an empty optional for a missing key, the value for a boolean, and an error for another
// type. The string "true" and the number 1 are therefore refused.
core_base::Result<std::optional<bool>, CmdError> switch_of(const jsonkit::Value* v,
                                                           std::string_view key) {
    if (!v)
        return std::optional<bool>();
    if (!v->is_bool())
        return core_base::err(not_a_switch(key));
    return std::optional<bool>(v->get_bool());
}

// Empty text means the same as "auto", and "AUTO" matches too. The callers trim first, so a text
// of nothing but blanks also counts.
bool is_auto(std::string_view t) { return t.empty() || text::ascii_iequal(t, "auto"); }

// "en" for every English variant, "es" for every Spanish one.
std::string_view language_code(scribola_proof::ProofLang l) {
    using scribola_proof::ProofLang;
    if (scribola_proof::lang::is_english(l))
        return "en";
    if (scribola_proof::lang::is_spanish(l))
        return "es";
    switch (l) {
    case ProofLang::Pl: return "pl";
    case ProofLang::Bg: return "bg";
    case ProofLang::Pt: return "pt";
    case ProofLang::It: return "it";
    case ProofLang::Hr: return "hr";
    case ProofLang::Tr: return "tr";
    case ProofLang::Ru: return "ru";
    case ProofLang::Cs: return "cs";
    case ProofLang::Id: return "id";
    case ProofLang::De: return "de";
    default: return "";
    }
}

jsonkit::Value region_json(const session::Region& r) {
    jsonkit::Object o;
    o.push("language", r.language);
    o.push("territory", r.region);
    o.push("paper", r.uses_letter() ? "Letter" : "A4");
    o.push("decimal", std::string(1, r.decimal()));
    return jsonkit::Value(std::move(o));
}

jsonkit::Value marks_json(const session::FormattingMarks& m) {
    return jsonkit::Value(jsonkit::Object{{"tabs", m.tabs},
                                          {"spaces", m.spaces},
                                          {"paragraphs", m.paragraphs},
                                          {"hidden", m.hidden}});
}

// Every given setting, checked; nothing of it is applied yet.
struct Pending {
    std::string pane = "general";
    std::optional<std::string> author, initials;
    // Two levels: the outer optional tells whether the setting was given, the inner one whether it
    // has a value of its own. "auto" is a filled outer optional holding an empty inner one, which
    // makes apply clear the preference.
    std::optional<std::optional<std::uint8_t>> units;
    std::optional<std::optional<std::string>> region, dictionaries_folder, templates_folder;
    std::array<std::optional<bool>, 7> switches;
    std::array<std::optional<bool>, 4> marks;
    std::optional<bool> check_spelling;
    std::vector<std::string> add, remove;

    // The pane isn't counted, so a call with a pane alone still opens the options. An empty word
    // list isn't counted either, as it changes nothing.
    bool any() const {
        auto set = [](const auto& list) {
            return std::any_of(list.begin(), list.end(), [](const auto& v) { return v.has_value(); });
        };
        return author || initials || units || region || dictionaries_folder || templates_folder ||
               set(switches) || set(marks) || check_spelling || !add.empty() || !remove.empty();
    }
};

core_base::Result<Pending, CmdError> check(const jsonkit::Value& args) {
    Pending p;
    if (const jsonkit::Value* pane = given(args, "pane"); pane && pane->is_string()) {
        const std::string& name = pane->get_string();
        if (std::find(PANES.begin(), PANES.end(), name) == PANES.end()) {
            std::string all;
            for (std::string_view n : PANES)
                all += (all.empty() ? "" : ", ") + std::string(n);
            return core_base::err(
                CmdError::bad_params("unknown pane `" + name + "`; one of " + all));
        }
        p.pane = name;
    }
    if (const jsonkit::Value* v = given(args, "author")) {
        if (!v->is_string())
            return core_base::err(CmdError::bad_params("`author` must be a string"));
        // Kept as given: set_author may still refuse the name, which is why apply calls it first.
        p.author = v->get_string();
    }
    if (const jsonkit::Value* v = given(args, "initials")) {
        if (!v->is_string())
            return core_base::err(CmdError::bad_params("`initials` must be a string"));
        // Initials as kept: trimmed, without control characters, at most nine characters.
        p.initials = io::without_control_characters(paste::trim_unicode(v->get_string()),
                                                    INITIALS_CHARS);
    }
    if (const jsonkit::Value* v = given(args, "units")) {
        // A name only, and refused with the command's own list: "auto" (the
        // region's unit) is a choice here that the measure names lack.
        const std::string* name = v->as_string();
        // A value that isn't a string gives a null name and so the end position, and ends in the
        // same refusal as an unknown unit. "millimeters" gives position 2.
        const auto at = name ? std::find(UNITS.begin(), UNITS.end(), *name) : UNITS.end();
        if (name && *name == "auto")
            p.units = std::optional<std::uint8_t>();
        else if (at != UNITS.end())
            p.units = static_cast<std::uint8_t>(at - UNITS.begin());
        else
            return core_base::err(CmdError::bad_params(
                "`units` is one of inches, centimeters, millimeters, points, picas, auto"));
    }
    if (const jsonkit::Value* v = given(args, "region")) {
        if (!v->is_string())
            return core_base::err(
                CmdError::bad_params("`region` must be a locale tag like pl-PL, or auto"));
        const std::string_view tag = paste::trim_unicode(v->get_string());
        if (is_auto(tag)) {
            p.region = std::optional<std::string>();
        } else {
            // The tag is kept in the form from_tag understood: language "pl" with region "PL" is
            // stored as "pl-PL", and without a region as plain "pl".
            const session::Region r = session::Region::from_tag(tag);
            p.region = r.region.empty() ? r.language : r.language + "-" + r.region;
        }
    }
    // The last member of each tuple says whether a network folder is refused: for templates yes,
    // for dictionaries no. slot points into p, so the result lands in the matching field.
    for (auto [key, slot, refuse] :
         {std::tuple{std::string_view("dictionariesFolder"), &p.dictionaries_folder, false},
          std::tuple{std::string_view("userTemplatesFolder"), &p.templates_folder, true}}) {
        const jsonkit::Value* v = given(args, key);
        if (!v)
            continue;
        if (!v->is_string())
            return core_base::err(CmdError::bad_params("`" + std::string(key) +
                                                       "` must be a folder path, or auto"));
        SEVO_TRY(*slot, folder_setting(key, v->get_string(), refuse));
    }
    for (std::size_t i = 0; i < p.switches.size(); ++i) {
        SEVO_TRY(p.switches[i], switch_of(given(args, SWITCHES[i]), SWITCHES[i]));
    }
    if (const jsonkit::Value* v = given(args, "marks")) {
        if (!v->is_object())
            return core_base::err(CmdError::bad_params("`marks` must be an object of true/false"));
        // Marks can be given singly: with "tabs" alone the other three stay unset and keep their
        // values in the session.
        for (std::size_t i = 0; i < MARKS.size(); ++i) {
            SEVO_TRY(p.marks[i], switch_of(given(*v, MARKS[i]), MARKS[i]));
        }
    }
    SEVO_TRY(p.check_spelling, switch_of(given(args, "checkSpelling"), "checkSpelling"));
    SEVO_TRY(p.add, word_list(args, "addWords"));
    SEVO_TRY(p.remove, word_list(args, "removeWords"));
    return p;
}

} // namespace

// Turns the text of a folder setting into a full path, or into an empty optional for "auto". The
// tests of length and control characters come first and the look at the disk last, so what can't
// be a path is refused before the file system is asked.
core_base::Result<std::optional<std::string>, CmdError>
folder_setting(std::string_view key, std::string_view given_text, bool refuse_network) {
    const std::string k(key);
    const std::string_view trimmed = paste::trim_unicode(given_text);
    if (is_auto(trimmed))
        return std::optional<std::string>();
    if (text::utf8_count(trimmed) > FOLDER_CHARS || io::has_control_character(trimmed))
        return core_base::err(CmdError::bad_params("`" + k + "` isn't a folder path"));
    std::string path(trimmed);
    // "~/words" with HOME "/home/u" becomes "/home/u/words"; a slash is added only if HOME lacks
    // one at its end. Without HOME the "~" stays, and the full-path test below refuses it.
    if (trimmed.starts_with("~/"))
        if (const auto home = core_base::env::get("HOME"); home && !home->empty())
            path = (*home + (home->ends_with('/') ? "" : "/")) + std::string(trimmed.substr(2));
    // Both forms are tested, since a HOME on a network drive shows only in the expanded path.
    if (refuse_network && (io::is_network_path(trimmed) || io::is_network_path(path)))
        return core_base::err(CmdError::bad_params("`" + k + "` can't be a network folder"));
    if (!path.starts_with('/'))
        return core_base::err(
            CmdError::bad_params("`" + k + "`: " + std::string(trimmed) + " isn't a full path"));
    // A folder from an automation is read from only inside its read root.
    if (auto allowed = file_access::check_read(path); !allowed.ok())
        return core_base::err(CmdError::failed(std::move(allowed).error()));
    // stat follows links, so a link to a folder is accepted, while a plain file or a dangling link
    // is refused.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return core_base::err(CmdError::failed("no folder at " + path));
    return std::optional<std::string>(text::utf8_lossy(path));
}

// A missing key and an empty list both give no words. One bad entry refuses the whole list. The
// words come back trimmed, in the order given, with duplicates kept.
core_base::Result<std::vector<std::string>, CmdError> word_list(const jsonkit::Value& args,
                                                                std::string_view key) {
    std::vector<std::string> out;
    const jsonkit::Value* v = given(args, key);
    if (!v)
        return out;
    const std::string k(key);
    const auto not_words = [&] {
        return core_base::err(CmdError::bad_params("`" + k + "` must be a list of words"));
    };
    const jsonkit::Array* items = v->as_array();
    if (!items)
        return not_words();
    if (items->size() > WORDS_AT_MOST)
        return core_base::err(CmdError::bad_params("`" + k + "` takes at most " +
                                                   std::to_string(WORDS_AT_MOST) + " words"));
    for (const jsonkit::Value& item : *items) {
        const std::string* w = item.as_string();
        if (!w)
            return not_words();
        const std::string_view word = paste::trim_unicode(*w);
        bool single = !word.empty() && text::utf8_count(word) <= WORD_CHARS;
        for (std::size_t i = 0; single && i < word.size();) {
            const auto d = text::utf8_decode(word, i);
            single = !io::is_control_character(d.c) && !text::is_white_space(d.c);
            // A decode length of zero must still advance by one byte, or the loop would never end.
            i += d.length == 0 ? 1 : d.length;
        }
        if (!single)
            return core_base::err(CmdError::bad_params(
                "`" + k + "`: " + std::string(word) + " isn't a single word of at most " +
                std::to_string(WORD_CHARS) + " characters"));
        out.emplace_back(word);
    }
    return out;
}

// The folder has to be set before the reloads, which would otherwise run with the previous one
// still in place. An empty optional, which is what "auto" leaves, is passed on as no folder.
void use_dictionaries_folder(const std::optional<std::string>& folder) {
    scribola_proof::hunspell::set_dictionary_dir(
        folder ? std::optional<std::filesystem::path>(*folder) : std::nullopt);
    scribola_proof::pl::reload_dictionary();
    scribola_proof::pt::reload_dictionary();
    scribola_proof::it::reload_dictionary();
    scribola_proof::hr::reload_dictionary();
    scribola_proof::tr::reload_dictionary();
    scribola_proof::ru::reload_dictionary();
    scribola_proof::cs::reload_dictionary();
    scribola_proof::id::reload_dictionary();
    scribola_proof::es::reload_dictionary();
    scribola_proof::PROOF_GENERATION.fetch_add(1);
}

jsonkit::Value current(const Session& s) {
    const session::Prefs& p = s.prefs;
    jsonkit::Object o;
    o.push("author", p.author);
    o.push("initials", s.user_initials());
    // s.units() answers with a unit even while none is chosen, and unitsFromRegion tells the two
    // cases apart. The bound keeps the index inside the list, so a number past the end reads as
    // "picas".
    o.push("units", std::string(UNITS[std::min<std::size_t>(s.units(), UNITS.size() - 1)]));
    o.push("unitsFromRegion", !p.units.has_value());
    o.push("region", region_json(p.region ? session::Region::from_tag(*p.region) : s.system_region));
    o.push("regionFromSystem", !p.region.has_value());
    o.push("typingReplacesSelection", p.typing_replaces_selection);
    o.push("insertKeyOvertype", p.insert_key_overtype);
    o.push("overtype", p.overtype);
    o.push("marks", marks_json(p.marks));
    // Taken from the view, not from the preference; apply sets the two together.
    o.push("checkSpelling", s.view.proofing);
    o.push("markGrammar", p.mark_grammar);
    o.push("ignoreUppercase", p.ignore_uppercase);
    o.push("ignoreNumbers", p.ignore_numbers);
    o.push("ignoreInternet", p.ignore_internet);
    jsonkit::Array words;
    for (std::string& w : scribola_proof::user_dictionary())
        words.push_back(jsonkit::Value(std::move(w)));
    o.push("dictionary", jsonkit::Value(std::move(words)));
    o.push("dictionariesFolder", json::string_to_value(p.dictionaries_folder));
    o.push("userTemplatesFolder", json::string_to_value(p.user_templates_folder));
    jsonkit::Array dictionaries;
    for (const auto& [lang, file] : scribola_proof::installed_dictionaries())
        dictionaries.push_back(jsonkit::Value(jsonkit::Object{
            {"language", std::string(language_code(lang))},
            {"file", file ? jsonkit::Value(text::utf8_lossy(file->string())) : jsonkit::Value()}}));
    o.push("dictionaries", jsonkit::Value(std::move(dictionaries)));
    return jsonkit::Value(std::move(o));
}

CmdResult apply(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(Pending p, check(args));
    // This is the one step that can still end the command with an error once the check has passed,
    // so it runs before the other settings are written.
    if (p.author) {
        SEVO_TRY(auto changed [[maybe_unused]],
                 file::set_author(s, jsonkit::Value(jsonkit::Object{{"name", *p.author}})));
    }
    if (p.initials)
        s.prefs.initials = *p.initials;
    // Only the outer optional is tested. After "auto" the inner one is empty, and copying it
    // clears the stored unit, so current reports it as coming from the region.
    if (p.units)
        s.prefs.units = *p.units;
    if (p.region)
        s.prefs.region = *p.region;
    if (p.dictionaries_folder) {
        use_dictionaries_folder(*p.dictionaries_folder);
        s.prefs.dictionaries_folder = *p.dictionaries_folder;
    }
    if (p.templates_folder)
        s.prefs.user_templates_folder = *p.templates_folder;
    const auto switches = switch_slots(s.prefs);
    for (std::size_t i = 0; i < switches.size(); ++i)
        if (p.switches[i])
            *switches[i] = *p.switches[i];
    const auto marks = mark_slots(s.prefs.marks);
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (p.marks[i])
            *marks[i] = *p.marks[i];
    if (p.check_spelling)
        s.view.proofing = s.prefs.check_spelling = *p.check_spelling;
    // Additions go first, so for a word in both lists the removal is the later of the two calls.
    for (const std::string& w : p.add)
        scribola_proof::add_word(w);
    for (const std::string& w : p.remove)
        scribola_proof::remove_word(w);
    if (!p.add.empty() || !p.remove.empty())
        s.save_user_dictionary(p.remove);
    const bool opened = !p.any();
    // Opening and changing exclude each other: a pane sent along with a setting is checked but
    // opens nothing. The relayout comes after the writes, so one pass takes in the new marks,
    // proofing and dictionaries.
    if (opened) {
        s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "options"}, {"pane", p.pane}}));
    } else {
        s.relayout();
    }
    // Read after the writes, so the answer carries the values now in force.
    jsonkit::Value out = current(s);
    out.get_object().push("opened", opened);
    return out;
}

} // namespace scribola_engine::cmd::options
