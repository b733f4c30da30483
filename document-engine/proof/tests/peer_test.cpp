// Beside the peers on the same Debian data: our suggestions and the hunspell
// program's for generated misspellings, our word checks and its for the
// Croatian and Indonesian dictionaries (two-character and aliased flags,
// bound affixes, conversions), and our hyphenation and the office suite's
// hyphenator for dictionary words. The first and last print their rates.
// hunspell's output is taken from the records in the test data folder
// (data/hunspell) when they were made by the same program version from the
// same dictionary and words, else hunspell is asked; after a change to any
// of those, SCRIBOLA_PEER_RECORD=1 asks it and writes the records anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "peer_records.hpp"
#include "peer_words.hpp"
#include "scribola_proof/hunspell.hpp"
#include "scribola_proof/hyphen.hpp"
#include "scribola_proof/suggest.hpp"

namespace scribola_proof {
namespace {

using namespace peer_words;

// A record stands for hunspell only while it was made from the same words:
// one whose key is another input's must send the test to hunspell itself.
TEST(PeerRecords, UsedOnlyWhileItsKeyMatches) {
    if (!has_program("hunspell") || !std::filesystem::exists("/usr/share/hunspell/pl_PL.dic"))
        GTEST_SKIP() << "hunspell or its Polish dictionary is not installed";
    if (writing_records())
        GTEST_SKIP() << "records are being written";
    TempDir dir("peer-records");
    const std::string args = "-l -i utf-8";
    write_gzip(dir.path() / "kept.gz", hunspell_key("pl_PL", args, "kot\n") + "\nfrom the record\n");
    EXPECT_EQ(hunspell_output("kept", "pl_PL", args, "kot\n", dir.path()), "from the record\n");
    write_gzip(dir.path() / "stale.gz", hunspell_key("pl_PL", args, "kot\n") + "\nkotx\n");
    EXPECT_EQ(hunspell_output("stale", "pl_PL", args, "kotx\nqqzx\n", dir.path()), "kotx\nqqzx\n");
}

// One test per language, so that the languages (hunspell takes minutes over
// some) run side by side as tests of their own.
class PeerSuggest : public testing::TestWithParam<std::size_t> {};

TEST_P(PeerSuggest, IntendedWordInTheFirstFiveAsOftenAsHunspell) {
    if (!has_program("hunspell"))
        GTEST_SKIP() << "hunspell is not installed";
    const SuggestLanguage l = suggest_languages().at(GetParam());
    const auto [typed, intended] = misspelt_list(l);
    if (typed.empty())
        GTEST_SKIP() << l.name << ": no dictionary to draw 2000 words from";
    std::optional<std::string> output =
        hunspell_output(std::string("suggest-") + l.hunspell, l.hunspell, "-a -i utf-8",
                        hunspell_suggestion_input(typed));
    const Answers theirs = output ? read_hunspell_answers(*output) : Answers();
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

// The suite's name keeps the Peer prefix the peer tests are picked by.
INSTANTIATE_TEST_SUITE_P(PeerLanguages, PeerSuggest, testing::Range<std::size_t>(0, suggest_languages().size()),
                         [](const testing::TestParamInfo<std::size_t>& p) {
                             return std::string(suggest_languages().at(p.param).name);
                         });

// Every way a stem's rules apply: a prefix, one or two suffixes, or both,
// whatever the flags that bind them say: words the dictionary must accept
// or reject as the rules' flags decide.
std::vector<std::string> raw_forms(const AffixDict& d, std::string_view stem) {
    std::vector<std::string> out{std::string(stem)};
    auto set = d.lookup(stem, 0);
    if (!set)
        return out;
    std::vector<std::string> suffixed;
    auto apply = [](const affix::Affix& s, std::string_view base) {
        return std::string(base.substr(0, base.size() - s.strip.size())) + s.add;
    };
    for (const affix::Affix& s : d.suffixes) {
        if (!(*set & s.flag_mask) || !s.matches_end(stem) || !stem.ends_with(s.strip))
            continue;
        std::string f = apply(s, stem);
        out.push_back(f);
        suffixed.push_back(f);
        for (const affix::Affix& t : d.suffixes) {
            if ((s.continuation_mask & t.flag_mask) && t.matches_end(f) && f.ends_with(t.strip)) {
                out.push_back(apply(t, f));
                suffixed.push_back(out.back());
            }
        }
    }
    for (const affix::Affix& p : d.prefixes) {
        if (!(*set & p.flag_mask) || !p.matches_start(stem) || !stem.starts_with(p.strip))
            continue;
        out.push_back(p.add + std::string(stem.substr(p.strip.size())));
        for (const std::string& f : suffixed) {
            if (f.starts_with(p.strip))
                out.push_back(p.add + f.substr(p.strip.size()));
        }
    }
    return out;
}

TEST(PeerSpelling, CroatianAndIndonesianWordsAsHunspellJudgesThem) {
    if (!has_program("hunspell"))
        GTEST_SKIP() << "hunspell is not installed";
    struct Language {
        const char* tag;
        // Letters put in for plain ones, as typed with accents the input conversions remove.
        std::vector<std::pair<char32_t, char32_t>> accents;
    } languages[] = {{"hr_HR", {{U'a', U'á'}, {U'e', U'è'}, {U'i', U'ȋ'}, {U'o', U'ô'}, {U'u', U'ū'}}},
                     {"id_ID", {}}};
    size_t tried = 0;
    for (const Language& l : languages) {
        auto files = hunspell::find({l.tag});
        if (!files)
            continue;
        ++tried;
        auto built = hunspell::load(files->first, files->second);
        ASSERT_TRUE(built) << l.tag << ": " << built.error();
        const AffixDict& d = *built;
        std::mt19937 rng(75);
        std::vector<std::string> words;
        std::set<std::string> seen;
        // Hyphens and dots break words before the dictionary sees them.
        auto add = [&](std::string w) {
            if (!w.empty() && w.find_first_of(".- \t") == std::string::npos &&
                seen.insert(w).second)
                words.push_back(std::move(w));
        };
        // Stems that stand alone only in their case or only with an affix.
        for (size_t s = 0; s < d.stem_count() && words.size() < 100; ++s) {
            auto set = d.lookup(d.stem(s), 0);
            if (set && (*set & d.keepcase)) {
                add(std::string(d.stem(s)));
                add(uni::capitalize(d.stem(s)));
                add(uni::to_upper(d.stem(s)));
            }
            if (set && (*set & d.needaffix) && rng() % 8 == 0)
                add(std::string(d.stem(s)));
        }
        size_t wanted = words.size() + 1500;
        while (words.size() < wanted) {
            std::vector<std::string> forms = raw_forms(d, d.stem(rng() % d.stem_count()));
            std::string w = forms[rng() % forms.size()];
            std::u32string chars = uni::chars(w);
            switch (rng() % 6) {
            case 0: // a letter dropped, or the next one doubled
                if (rng() % 2) {
                    chars.erase(rng() % chars.size(), 1);
                } else {
                    size_t i = rng() % chars.size();
                    chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(i), chars[i]);
                }
                add(uni::to_utf8(chars));
                break;
            case 1: // capitalised, or in capitals
                add(rng() % 2 ? uni::capitalize(w) : uni::to_upper(w));
                break;
            case 2: // accented
                for (char32_t& c : chars) {
                    for (auto [plain, marked] : l.accents) {
                        if (c == plain && rng() % 2)
                            c = marked;
                    }
                }
                add(uni::to_utf8(chars));
                break;
            default:
                add(w);
            }
        }
        std::string input;
        for (const std::string& w : words)
            input += w + "\n";
        std::optional<std::string> output =
            hunspell_output(std::string("check-") + l.tag, l.tag, "-l -i utf-8", input);
        ASSERT_TRUE(output) << l.tag << ": hunspell -l failed";
        std::set<std::string> rejected;
        for (const std::string& w : lines_of(*output))
            rejected.insert(w);
        // A word line ending in a blank is that word here; hunspell keeps
        // the blank in the word, so it knows none of the word's forms.
        std::set<std::string> blank_ended;
        for (const std::string& line : lines_of(read_file(files->second))) {
            if (line.ends_with(' ') && line.find_first_of("/\t") == std::string::npos)
                blank_ended.insert(line.substr(0, line.find(' ')));
        }
        size_t accepted = 0, differ = 0;
        for (const std::string& w : words) {
            bool theirs = !rejected.contains(w);
            accepted += theirs;
            bool ours = d.check(w, d.forbidden);
            if (ours == theirs)
                continue;
            ++differ;
            if (!ours || !blank_ended.contains(uni::to_lower(w)))
                ADD_FAILURE() << l.tag << " " << w << ": hunspell " << (theirs ? "accepts" : "rejects")
                              << " it";
        }
        // The sample holds both kinds in number.
        EXPECT_GT(accepted, words.size() / 3) << l.tag;
        EXPECT_GT(words.size() - accepted, words.size() / 10) << l.tag;
        std::printf("%s: %zu words, %zu accepted by hunspell, %zu judged otherwise here (each a "
                    "word written with a trailing blank)\n",
                    l.tag,
                    words.size(), accepted, differ);
    }
    if (tried == 0)
        GTEST_SKIP() << "no Croatian or Indonesian dictionary is installed";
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
