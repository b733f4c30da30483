// Speed of the proofing library: loading the large Hunspell dictionaries
// (from the cache folder, and from their files alone), checking a paragraph,
// and suggestions for a misspelt Czech word.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "scratch_dir.hpp"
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

} // namespace
