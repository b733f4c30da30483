// Beside the peers on the same Debian data: our suggestions and the hunspell
// program's for generated misspellings, and our hyphenation and the office
// suite's hyphenator for dictionary words. Both print their rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "peer_words.hpp"
#include "scribola_proof/hyphen.hpp"
#include "scribola_proof/suggest.hpp"

namespace scribola_proof {
namespace {

using namespace peer_words;

TEST(PeerSuggest, IntendedWordInTheFirstFiveAsOftenAsHunspell) {
    if (!has_program("hunspell"))
        GTEST_SKIP() << "hunspell is not installed";
    std::vector<SuggestLanguage> languages;
    std::vector<MisspeltList> lists;
    std::vector<std::pair<std::string, std::vector<std::string>>> asked;
    for (const SuggestLanguage& l : suggest_languages()) {
        MisspeltList list = misspelt_list(l);
        if (list.typed.empty()) {
            std::printf("%s: no dictionary to draw 2000 words from\n", l.name);
            continue;
        }
        languages.push_back(l);
        asked.emplace_back(l.hunspell, list.typed);
        lists.push_back(std::move(list));
    }
    std::vector<Answers> answers = hunspell_suggestions(asked);
    for (size_t k = 0; k < languages.size(); ++k) {
        const SuggestLanguage& l = languages[k];
        const auto& [typed, intended] = lists[k];
        const Answers& theirs = answers[k];
        ASSERT_EQ(theirs.size(), typed.size()) << l.name;
        size_t counted = 0, ours_hit = 0, theirs_hit = 0, same_first = 0;
        for (size_t i = 0; i < typed.size(); ++i) {
            if (!theirs[i])
                continue; // hunspell accepts it: nothing to compare
            std::vector<std::string> ours = suggest_in(typed[i], 5, l.lang);
            std::vector<std::string> hs = *theirs[i];
            if (hs.size() > 5)
                hs.resize(5);
            ++counted;
            ours_hit += has(ours, intended[i]);
            theirs_hit += has(hs, intended[i]);
            same_first += !ours.empty() && !hs.empty() && ours[0] == hs[0];
        }
        ASSERT_GT(counted, 1500u) << l.name;
        double ours_rate = 100.0 * ours_hit / counted, theirs_rate = 100.0 * theirs_hit / counted;
        std::printf("%s: intended word in the first five: ours %.1f %%, hunspell %.1f %%; "
                    "same first suggestion %.1f %% (%zu misspellings)\n",
                    l.name, ours_rate, theirs_rate, 100.0 * same_first / counted, counted);
        RecordProperty(std::string(l.name) + "_ours", std::to_string(ours_rate));
        RecordProperty(std::string(l.name) + "_hunspell", std::to_string(theirs_rate));
        EXPECT_GE(ours_rate, theirs_rate - 3.0) << l.name;
    }
}

TEST(PeerHyphenation, BreaksBesideTheOfficeSuitesHyphenator) {
    if (!has_program("soffice") || !has_program("/usr/bin/python3"))
        GTEST_SKIP() << "the office suite is not installed";
    // The suite's Polish, Portuguese and English dictionaries hold the
    // patterns we embed, so nearly every word must break alike. Its German
    // and Italian ones are other pattern sets (German from the older TeX
    // tables with a compound list, Italian a set of its own): there the
    // floors only catch a lookup gone wrong. Russian breaks by rule here and
    // by patterns there; its rate is only printed.
    const std::map<std::string, double> floors = {{"German", 93},  {"Italian", 87},
                                                  {"Polish", 97},  {"Portuguese", 97},
                                                  {"English", 97}, {"Russian", 0}};
    HyphenationList list = hyphenation_list();
    OfficeBreaks theirs = office_breaks(list);
    ASSERT_EQ(theirs.breaks.size(), list.words.size());

    std::map<std::string, std::pair<size_t, size_t>> tally; // (same, all)
    const hyphen::HyphenOptions margins{2, 2, 2, true};
    for (size_t i = 0; i < list.words.size(); ++i) {
        const auto& [l, word] = list.words[i];
        std::string ours;
        for (size_t p : hyphen::hyphen_points_in(word, margins, l->lang))
            ours += (ours.empty() ? "" : ",") + std::to_string(p);
        auto& [same, all] = tally[l->name];
        same += ours == theirs.breaks[i];
        ++all;
    }
    for (const HyphenLanguage& l : hyphen_languages()) {
        auto [same, all] = tally[l.name];
        if (all == 0) {
            std::printf("%s: no words to hyphenate\n", l.name);
            continue;
        }
        double rate = 100.0 * same / all;
        std::printf("%s: the same breaks as the office suite for %.1f %% of %zu words\n", l.name,
                    rate, all);
        RecordProperty(std::string(l.name) + "_hyphenation", std::to_string(rate));
        EXPECT_GE(rate, floors.at(l.name)) << l.name;
    }
    std::printf("the office suite's hyphenator took %.1f s for %zu words\n", theirs.seconds,
                list.words.size());
}

} // namespace
} // namespace scribola_proof
