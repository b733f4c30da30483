/*
 * Finds and loads the Hunspell dictionary of each language and decides whether a word counts as
 * correctly spelled. A LangSpec holds the tags to look for and the log texts; load_language turns
 * it into a dictionary, and a slot per language or Spanish variant receives that loader. The
 * is_correct_with functions ask the dictionary first, then the user's words, and for Uruguayan
 * Spanish and Polish try further word forms. A missing or broken dictionary is logged and replaced
 * by an empty one, so callers of load_language have no error to handle.
 */
#include "scribola_proof/languages.hpp"

#include <array>

#include "scribola_proof/grammar.hpp"
#include "scribola_proof/hunspell.hpp"
#include "scribola_proof/log.hpp"
#include "scribola_proof/proof.hpp"
#include "slots.hpp"
#include "uni.hpp"

namespace scribola_proof {

namespace {

// The first tag also serves as the key under which load errors are noted, so tags must not be
// empty. target is a bare pointer and has to outlive the spec; the specs here pass string
// literals.
struct LangSpec {
    std::vector<std::string> tags;
    const char* target;
    std::string missing;     // logged when nothing is installed
    std::string fail_prefix; // put before the error text of a failed load
};

AffixDict load_language(const LangSpec& spec) {
    auto found = hunspell::find(spec.tags);
    if (!found) {
        // With nothing installed there is no failed load to report, so an error noted earlier
        // under this key is cleared.
        hunspell::clear_load_error(spec.tags[0]);
        log::write(log::Level::Info, spec.target, spec.missing);
        return AffixDict();
    }
    // The load runs first, as an argument; its result then passes through note_load_result
    // together with the path before it is tested here.
    auto result = hunspell::note_load_result(spec.tags[0], found->second,
                                             hunspell::load(found->first, found->second));
    if (!result) {
        log::write(log::Level::Warning, spec.target, spec.fail_prefix + result.error());
        return AffixDict();
    }
    return std::move(result).value();
}

LangSpec simple(std::vector<std::string> tags, const char* target, const char* name) {
    // Copied before tags is moved into the spec, because the message needs it too. For Czech it
    // reads "Czech spelling: no Hunspell cs_CZ dictionary installed".
    std::string first = tags[0];
    return LangSpec{std::move(tags), target,
                    std::string(name) + " spelling: no Hunspell " + first + " dictionary installed",
                    std::string(name) + " spelling: "};
}

// This and the functions below build their spec once, on the first call. The names matter:
// SCRIBOLA_PROOF_SLOT puts "spec_" before the namespace name to find them.
const LangSpec& spec_cs() {
    static const LangSpec s = simple({"cs_CZ", "cs-CZ", "cs"}, "scribola_proof::cs", "Czech");
    return s;
}
const LangSpec& spec_hr() {
    static const LangSpec s = simple({"hr_HR", "hr-HR", "hr"}, "scribola_proof::hr", "Croatian");
    return s;
}
const LangSpec& spec_id() {
    static const LangSpec s =
        simple({"id_ID", "id-ID", "id", "in_ID"}, "scribola_proof::id", "Indonesian");
    return s;
}
const LangSpec& spec_it() {
    static const LangSpec s =
        simple({"it_IT", "it_CH", "it-IT", "it"}, "scribola_proof::it", "Italian");
    return s;
}
const LangSpec& spec_pl() {
    static const LangSpec s = simple({"pl_PL", "pl-PL", "pl"}, "scribola_proof::pl", "Polish");
    return s;
}
const LangSpec& spec_pt() {
    static const LangSpec s = simple({"pt_BR", "pt-BR", "pt"}, "scribola_proof::pt", "Portuguese");
    return s;
}
const LangSpec& spec_ru() {
    static const LangSpec s = simple({"ru_RU", "ru-RU", "ru"}, "scribola_proof::ru", "Russian");
    return s;
}

// The number selects both the spec and the slot, so its order has to match the array in spec_es.
// Any other language, plain Es included, gives 0, the Spanish of Spain.
size_t spanish_index(ProofLang lang) {
    switch (lang) {
    case ProofLang::EsMx:
        return 1;
    case ProofLang::Es419:
        return 2;
    case ProofLang::EsUy:
        return 3;
    default:
        return 0;
    }
}

// i is not checked and must be 0 to 3, as spanish_index delivers it.
const LangSpec& spec_es(size_t i) {
    static const std::array<LangSpec, 4> specs = [] {
        auto make = [](std::vector<std::string> tags, const char* variant) {
            std::string first = tags[0];
            return LangSpec{std::move(tags), "scribola_proof::es",
                            std::string(variant) + " spelling: no Hunspell " + first +
                                " dictionary installed",
                            std::string(variant) + " spelling: "};
        };
        // Each list begins with the variant's own tag and goes on to related ones, so that a user
        // without the exact dictionary can still get a neighbouring one: Uruguay lists Argentina,
        // then Latin America, then general Spanish. The first tags differ, which keeps the load
        // errors of the variants apart.
        return std::array<LangSpec, 4>{
            make({"es_ES", "es-ES", "es_ANY", "es"}, "Spanish (Spain)"),
            make({"es_MX", "es-MX", "es_419", "es-419", "es_ANY", "es"}, "Spanish (Mexico)"),
            make({"es_419", "es-419", "es_ANY", "es", "es_US", "es_MX", "es_AR", "es-AR"},
                 "Spanish (Latin America)"),
            make({"es_UY", "es-UY", "es_AR", "es-AR", "es_419", "es-419", "es_ANY", "es"},
                 "Spanish (Uruguay)"),
        };
    }();
    return specs[i];
}

// Looks for the files without loading them, and returns the same path that load_language notes
// with its load result.
std::optional<std::filesystem::path> installed(const LangSpec& spec) {
    auto found = hunspell::find(spec.tags);
    if (!found)
        return std::nullopt;
    return found->second;
}

// User words are looked up in lower case, so a capital at the start of a sentence does not matter.
bool user_lower(std::string_view word) {
    return is_user_word(uni::to_lower(word));
}

} // namespace

// Writes dictionary() and reload_dictionary() for one language. The slot is a static inside an
// unnamed namespace within the language's own, so each expansion has its own slot and other source
// files cannot reach it. The loader is passed as a function, which leaves it to the slot when to
// run it.
#define SCRIBOLA_PROOF_SLOT(ns)                                                                    \
    namespace ns {                                                                                 \
    namespace {                                                                                    \
    Slot<AffixDict>& slot() {                                                                      \
        static Slot<AffixDict> s;                                                                  \
        return s;                                                                                  \
    }                                                                                              \
    }                                                                                              \
    DictHandle dictionary() {                                                                      \
        return slot().get([] { return load_language(spec_##ns()); });                              \
    }                                                                                              \
    void reload_dictionary() {                                                                     \
        slot().reset();                                                                            \
    }                                                                                              \
    }

// Spanish is not in this list because its dictionary depends on the variant; it has an array of
// slots below.
SCRIBOLA_PROOF_SLOT(cs)
SCRIBOLA_PROOF_SLOT(hr)
SCRIBOLA_PROOF_SLOT(id)
SCRIBOLA_PROOF_SLOT(it)
SCRIBOLA_PROOF_SLOT(pl)
SCRIBOLA_PROOF_SLOT(pt)
SCRIBOLA_PROOF_SLOT(ru)
#undef SCRIBOLA_PROOF_SLOT

std::optional<std::filesystem::path> cs::installed_path() {
    return installed(spec_cs());
}
std::optional<std::filesystem::path> ru::installed_path() {
    return installed(spec_ru());
}

namespace es {

namespace {
// One slot per variant, in the order of spanish_index, so texts in two kinds of Spanish do not
// push out each other's dictionary.
std::array<Slot<AffixDict>, 4>& slots() {
    static std::array<Slot<AffixDict>, 4> s;
    return s;
}
} // namespace

DictHandle dictionary(ProofLang lang) {
    size_t i = spanish_index(lang);
    // i is captured by value, so the loader does not depend on this call's local variable.
    return slots()[i].get([i] { return load_language(spec_es(i)); });
}

void reload_dictionary() {
    for (auto& s : slots())
        s.reset();
}

// The word passes if the dictionary or the user's words know it. For Uruguayan Spanish a voseo
// form also passes if one of its possible infinitives is in the dictionary: "hablás" leads to
// "hablar".
bool is_correct_with(const AffixDict& dict, std::string_view word, ProofLang lang) {
    if (dict.check(word, dict.forbidden))
        return true;
    std::string lower = uni::to_lower(word);
    if (is_user_word(lower))
        return true;
    if (lang != ProofLang::EsUy)
        return false;
    // Bounds the work on very long words, since each candidate infinitive costs another dictionary
    // lookup.
    if (uni::length(lower) > 120)
        return false;
    for (const std::string& inf : voseo::infinitives(lower)) {
        // Candidates under four characters are ignored, as so short a stem proves little: "dá"
        // leads to "dar", which has three and does not count.
        if (uni::length(inf) >= 4 && dict.check(inf, dict.forbidden))
            return true;
    }
    return false;
}

} // namespace es

bool it::is_correct_with(const AffixDict& dict, std::string_view word) {
    return dict.check(word, dict.forbidden) || user_lower(word);
}

// Besides known words this accepts a foreign name with a Polish case ending after an apostrophe.
// "Kennedy'ego" splits into "Kennedy" and "ego" and passes. The name itself is not looked up; a
// capital and at least two characters are enough.
bool pl::is_correct_with(const AffixDict& dict, std::string_view word) {
    if (dict.check(word, dict.forbidden) || user_lower(word))
        return true;
    // The split is at the first plain apostrophe, so a second one would land in the ending and
    // match nothing in the list.
    size_t apostrophe = word.find('\'');
    if (apostrophe == std::string_view::npos)
        return false;
    std::string_view head = word.substr(0, apostrophe);
    std::string_view ending = word.substr(apostrophe + 1);
    if (head.empty() || uni::length(head) < 2)
        return false;
    size_t i = 0;
    if (!uni::is_upper_ch(uni::next(head, i)))
        return false;
    // The size must equal the number of entries. A larger one would leave empty views at the end,
    // and those would match a word that stops right after its apostrophe.
    static constexpr std::array<std::string_view, 17> kEndings = {
        "a", "e",   "i",   "m",   "u",   "y",   "em", "om",  "ą",
        "ę", "ach", "ami", "ego", "emu", "owi", "ów", "owie"};
    // The whole ending has to match, in lower case: "Kennedy'EGO" is not accepted here.
    for (std::string_view e : kEndings) {
        if (ending == e)
            return true;
    }
    return false;
}

} // namespace scribola_proof
