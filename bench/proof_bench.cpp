// Speed of the proofing library: loading the large Hunspell dictionaries
// (from the cache folder, and from their files alone), checking a paragraph,
// suggestions for a misspelt Czech word, suggestions for 2,000 generated
// misspellings per language beside the hunspell program on the same words,
// and hyphenation beside the office suite's hyphenator.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "embedded.hpp"
#include "peer_words.hpp"
#include "scratch_dir.hpp"
#include "scribola_proof/hyphen.hpp"
#include "scribola_proof/dict_cache.hpp"
#include "scribola_proof/hunspell.hpp"
#include "scribola_proof/languages.hpp"
#include "scribola_proof/proof.hpp"

namespace {

using namespace scribola_proof;

// Every dictionary this program loads keeps its binary form in a cache
// folder of the program's own, gone at exit.
struct CacheFolder : ScratchDir {
    CacheFolder() : ScratchDir("sevo-proof-bench-cache") { dict_cache::set_folder(dir); }
} cache_folder;

using Load = core_base::Result<AffixDict, std::string> (*)(const std::filesystem::path&,
                                                           const std::filesystem::path&);

void time_load(benchmark::State& state, const char* tag, Load load) {
    auto pair = hunspell::find({tag});
    if (!pair) {
        state.SkipWithError("dictionary not installed");
        return;
    }
    // Untimed: the files in the page cache, the binary form in the cache folder.
    if (!load(pair->first, pair->second)) {
        state.SkipWithError("dictionary does not load");
        return;
    }
    for (auto _ : state) {
        auto dict = load(pair->first, pair->second);
        benchmark::DoNotOptimize(dict);
    }
}

// A load as every start but the first makes it: from the binary form in the
// cache folder.
void load_dictionary(benchmark::State& state, const char* tag) {
    time_load(state, tag, hunspell::load);
}
BENCHMARK_CAPTURE(load_dictionary, czech, "cs_CZ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load_dictionary, russian, "ru_RU")->Unit(benchmark::kMillisecond);

// The first load: the dictionary's files read, parsed and indexed.
void build_dictionary(benchmark::State& state, const char* tag) {
    time_load(state, tag, hunspell::build);
}
BENCHMARK_CAPTURE(build_dictionary, czech, "cs_CZ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(build_dictionary, russian, "ru_RU")->Unit(benchmark::kMillisecond);

std::string repeat_to_100_words(const std::string& sentence) {
    std::string text;
    size_t words = 0;
    while (words < 100) {
        for (size_t i = 0; i < sentence.size() && words < 100; ++i) {
            text += sentence[i];
            if (sentence[i] == ' ')
                ++words;
        }
        if (words < 100) {
            text += ' ';
            ++words;
        }
    }
    return text;
}

void check_paragraph(benchmark::State& state, ProofLang lang, const std::string& sentence) {
    std::string text = repeat_to_100_words(sentence);
    std::vector<LangRange> runs = {{0, text.size(), lang}};
    ProofOptions options;
    check_text_with(text, runs, options, false, false); // loads the vocabulary
    for (auto _ : state)
        benchmark::DoNotOptimize(check_text_with(text, runs, options, false, false));
}
BENCHMARK_CAPTURE(check_paragraph, english, ProofLang::EnUs,
                  std::string("The quick brown fox jumps over the lazy dog while the children were "
                              "playing happily in the garden, and nobody noticed the mistkae"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(
    check_paragraph, czech, ProofLang::Cs,
    std::string("Příliš žluťoučký kůň úpěl ďábelské ódy, zatímco děti si hrály na zahradě "
                "a nikdo si nevšiml té chbyy v textu"))
    ->Unit(benchmark::kMicrosecond);

void suggest_czech(benchmark::State& state, const char* word) {
    suggest_in("kocka", 5, ProofLang::Cs); // loads the dictionary
    for (auto _ : state)
        benchmark::DoNotOptimize(suggest_in(word, 5, ProofLang::Cs));
}
BENCHMARK_CAPTURE(suggest_czech, kocka, "kocka")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(suggest_czech, nejkrasnejsi, "nejkrasnejsi")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(suggest_czech, prazsky, "prazsky")->Unit(benchmark::kMillisecond);
// The slowest kind: long accented words with a doubled, missing or swapped
// letter (many diacritic variants and edits, and a dictionary scan).
BENCHMARK_CAPTURE(suggest_czech, nejneakreditoovanejsi, "nejneakreditoovanější")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(suggest_czech, peripleuriitidou, "peripleuriitidou")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(suggest_czech, nedsecendencni, "nedsecendenční")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(suggest_czech, neceelozavodnimu, "neceelozávodnímu")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(suggest_czech, brandysko_boleslavskymi, "brnadýsko-boleslavskými")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(suggest_czech, upper_mixed, "NEOTEXTOVáVANOSTI")->Unit(benchmark::kMillisecond);

void suggest_english(benchmark::State& state) {
    suggest_in("recieve", 5, ProofLang::EnUs);
    for (auto _ : state)
        benchmark::DoNotOptimize(suggest_in("recieve", 5, ProofLang::EnUs));
}
BENCHMARK(suggest_english)->Unit(benchmark::kMillisecond);

// Suggestions for each generated list, the dictionary loaded before.
void suggest_list(benchmark::State& state, size_t language) {
    const peer_words::SuggestLanguage l = peer_words::suggest_languages()[language];
    const peer_words::MisspeltList list = peer_words::misspelt_list(l);
    if (list.typed.empty()) {
        state.SkipWithError("dictionary not installed");
        return;
    }
    for (auto _ : state) {
        for (const std::string& w : list.typed)
            benchmark::DoNotOptimize(suggest_in(w, 5, l.lang));
    }
    state.counters["words"] = double(list.typed.size());
}
BENCHMARK_CAPTURE(suggest_list, polish, 0)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(suggest_list, portuguese, 1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(suggest_list, russian, 2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(suggest_list, turkish, 3)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same list through one whole hunspell -a process (its start included).
void hunspell_list(benchmark::State& state, size_t language) {
    const peer_words::SuggestLanguage l = peer_words::suggest_languages()[language];
    const peer_words::MisspeltList list = peer_words::misspelt_list(l);
    if (list.typed.empty() || !peer_words::has_program("hunspell")) {
        state.SkipWithError("hunspell or the dictionary not installed");
        return;
    }
    for (auto _ : state) {
        auto answers = peer_words::hunspell_suggestions({{l.hunspell, list.typed}});
        benchmark::DoNotOptimize(answers);
    }
    state.counters["words"] = double(list.typed.size());
}
BENCHMARK_CAPTURE(hunspell_list, polish, 0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(hunspell_list, portuguese, 1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(hunspell_list, russian, 2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(hunspell_list, turkish, 3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

const peer_words::HyphenationList& hyphenation_words() {
    static const peer_words::HyphenationList list = peer_words::hyphenation_list();
    return list;
}

// Every break of the 5,000 words of each of six languages, patterns parsed before.
void hyphenate_words(benchmark::State& state) {
    const auto& list = hyphenation_words();
    const hyphen::HyphenOptions margins{2, 2, 2, true};
    for (const auto& [l, word] : list.words)
        hyphen::hyphen_points_in(word, margins, l->lang);
    for (auto _ : state) {
        for (const auto& [l, word] : list.words)
            benchmark::DoNotOptimize(hyphen::hyphen_points_in(word, margins, l->lang));
    }
    state.counters["words"] = double(list.words.size());
}
BENCHMARK(hyphenate_words)->Unit(benchmark::kMillisecond);

// The office suite's hyphenator on the same words, its calls timed inside
// the suite's own process (the script reports their sum).
void office_hyphenator(benchmark::State& state) {
    if (!peer_words::has_program("soffice")) {
        state.SkipWithError("the office suite is not installed");
        return;
    }
    const auto& list = hyphenation_words();
    for (auto _ : state) {
        peer_words::OfficeBreaks theirs = peer_words::office_breaks(list);
        if (theirs.breaks.empty()) {
            state.SkipWithError("the office suite's hyphenator did not answer");
            return;
        }
        state.SetIterationTime(theirs.seconds);
    }
    state.counters["words"] = double(list.words.size());
}
BENCHMARK(office_hyphenator)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A first hyphenation request's cost: parsing the largest pattern set.
void parse_german_patterns(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(hyphen::Patterns::parse(embedded::hyph_de()));
}
BENCHMARK(parse_german_patterns)->Unit(benchmark::kMillisecond);

} // namespace
