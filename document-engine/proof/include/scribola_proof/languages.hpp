#pragma once
// The Hunspell-checked languages: each owns its dictionary, loaded once on
// first use and shared; a reload empties the slot. Languages without
// installed files get an empty dictionary, which accepts every word.
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "scribola_proof/affix.hpp"
#include "scribola_proof/lang.hpp"

namespace scribola_proof {
using DictHandle = std::shared_ptr<const AffixDict>;
}

#define SCRIBOLA_PROOF_LANGUAGE(ns)                                                                \
    namespace scribola_proof::ns {                                                                 \
    DictHandle dictionary();                                                                       \
    void reload_dictionary();                                                                      \
    }

SCRIBOLA_PROOF_LANGUAGE(cs)
SCRIBOLA_PROOF_LANGUAGE(hr)
SCRIBOLA_PROOF_LANGUAGE(id)
SCRIBOLA_PROOF_LANGUAGE(it)
SCRIBOLA_PROOF_LANGUAGE(pl)
SCRIBOLA_PROOF_LANGUAGE(pt)
SCRIBOLA_PROOF_LANGUAGE(ru)
#undef SCRIBOLA_PROOF_LANGUAGE

namespace scribola_proof::cs {
std::optional<std::filesystem::path> installed_path();
}

namespace scribola_proof::ru {
std::optional<std::filesystem::path> installed_path();
// The Russian word test: supplement, ё restoration, derived words, compounds.
bool is_correct_with(const AffixDict& dict, std::string_view word);
} // namespace scribola_proof::ru

namespace scribola_proof::es {
// The dictionary of a Spanish variant (EsMx, Es419, EsUy; anything else is Spain).
DictHandle dictionary(ProofLang lang);
void reload_dictionary();
bool is_correct_with(const AffixDict& dict, std::string_view word, ProofLang lang);
} // namespace scribola_proof::es

namespace scribola_proof::it {
bool is_correct_with(const AffixDict& dict, std::string_view word);
}

namespace scribola_proof::pl {
// Also accepts inflected foreign names such as Kennedy'ego.
bool is_correct_with(const AffixDict& dict, std::string_view word);
} // namespace scribola_proof::pl
