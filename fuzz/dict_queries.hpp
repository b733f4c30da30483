#pragma once
// The queries the dictionary fuzz targets run on whatever dictionary an input
// gave: forms and checks of its first stems and a stem listing.
#include <string>
#include <string_view>

#include "scribola_proof/affix.hpp"

inline void query_dictionary(const scribola_proof::AffixDict& dict) {
    for (size_t i = 0; i < dict.stem_count() && i < 8; ++i) {
        std::string_view stem = dict.stem(i);
        for (const std::string& form : dict.forms(stem))
            dict.check(form, dict.forbidden);
        dict.check(std::string(stem) + "s", 0);
        dict.may_accept(std::string("ne") + std::string(stem));
    }
    auto stems = dict.stems_with_prefix("a");
    while (stems.next()) {
    }
}
