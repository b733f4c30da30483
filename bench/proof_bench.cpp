// Speed of the proofing library: loading the large Hunspell dictionaries
// (from the cache folder, and from their files alone), checking a paragraph,
// suggestions for a misspelt Czech word, suggestions for 2,000 generated
// misspellings per language beside the hunspell program on the same words,
// hyphenation beside the office suite's hyphenator, and grammar checking of
// 10 MB of text per language beside hunspell -l on the same text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "embedded.hpp"
#include "peer_words.hpp"
#include "scratch_dir.hpp"
#include "scribola_proof/hyphen.hpp"
#include "scribola_proof/dict.hpp"
#include "scribola_proof/grammar.hpp"
#include "scribola_proof/hunspell.hpp"
#include "scribola_proof/languages.hpp"
#include "scribola_proof/proof.hpp"
#include "uni.hpp"

namespace {

using namespace scribola_proof;

// FNV-1a: the fingerprints by which a faster checker or suggester is shown
// to answer what the slower one did.
constexpr uint64_t kFnvStart = 14695981039346656037ull;
uint64_t fnv(uint64_t h, std::string_view bytes) {
    for (unsigned char b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}
// One suggestion: its bytes and an end mark.
uint64_t fnv_suggestion(uint64_t h, std::string_view s) {
    return fnv(fnv(h, s), "\xFF");
}
// The first `n` suggestions of each word in the language, word by word.
uint64_t suggestions_hash(const std::vector<std::string>& words, size_t n, ProofLang lang) {
    uint64_t h = kFnvStart;
    for (const std::string& w : words) {
        for (const std::string& g : suggest_in(w, n, lang))
            h = fnv_suggestion(h, g);
        h = fnv(h, "\xFE");
    }
    return h;
}
void set_hash_label(benchmark::State& state, uint64_t hash) {
    char label[40];
    std::snprintf(label, sizeof label, "hash %016llx", static_cast<unsigned long long>(hash));
    state.SetLabel(label);
}

void load_dictionary(benchmark::State& state, const char* tag) {
    auto pair = hunspell::find({tag});
    if (!pair) {
        state.SkipWithError("dictionary not installed");
        return;
    }
    // Untimed: the files in the page cache.
    if (!hunspell::load(pair->first, pair->second)) {
        state.SkipWithError("dictionary does not load");
        return;
    }
    for (auto _ : state) {
        auto dict = hunspell::load(pair->first, pair->second);
        benchmark::DoNotOptimize(dict);
    }
}
BENCHMARK_CAPTURE(load_dictionary, czech, "cs_CZ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load_dictionary, russian, "ru_RU")->Unit(benchmark::kMillisecond);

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

// One typing slip in a word of at least one byte (the seeded generator
// picks which): a letter dropped, doubled, changed to one of `letters` or
// swapped with the next.
void misspell(std::string& w, std::mt19937& rng, const std::string& letters) {
    size_t at = rng() % w.size();
    switch (rng() % 4) {
    case 0:
        w.erase(at, 1);
        break;
    case 1:
        w = w.substr(0, at + 1) + w.substr(at);
        break;
    case 2:
        w[at] = letters[rng() % letters.size()];
        break;
    default:
        if (at + 1 < w.size())
            std::swap(w[at], w[at + 1]);
        break;
    }
}

// English suggestions for 2,000 misspellings of words drawn from the
// built-in list (fixed seed: a letter dropped, doubled, changed or swapped
// with the next, in lower, capitalised and upper case, with a few non-ASCII
// words and hyphenated pairs), in the three English variants and the plain
// nearest-word form. The label carries a hash of every suggestion, so that
// a faster suggester can be shown to answer the same.
std::vector<std::string> english_misspellings() {
    const dict::Dictionary& d = dict::english();
    std::mt19937 rng(82);
    std::vector<std::string> out = {"naïve", "naiive", "cafe", "Zürich", "résumé", "déjà",
                                    "colur", "recieve", "Teh", "HOUS", "it\u2019s", "dont",
                                    "re-enterr", "mother-in-lw", "x", "qwzrtx"};
    const std::string letters = "abcdefghijklmnopqrstuvwxyz'";
    while (out.size() < 2000 && d.size() > 0) {
        std::string w(d.word(rng() % d.size()));
        if (w.size() < 2)
            continue;
        misspell(w, rng, letters);
        if (rng() % 8 == 0 && !w.empty() && w[0] >= 'a' && w[0] <= 'z')
            w[0] = char(w[0] - 'a' + 'A');
        else if (rng() % 16 == 0)
            for (char& c : w)
                c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        if (rng() % 32 == 0) {
            w.push_back('-');
            w.append(d.word(rng() % d.size()));
        }
        out.push_back(std::move(w));
    }
    return out;
}

void suggest_english_list(benchmark::State& state) {
    const std::vector<std::string> list = english_misspellings();
    suggest_in("recieve", 5, ProofLang::EnUs); // loads the word list
    uint64_t hash = kFnvStart;
    auto mix = [&hash](std::string_view t) { hash = fnv_suggestion(hash, t); };
    size_t given = 0;
    for (auto _ : state) {
        hash = kFnvStart;
        given = 0;
        for (const std::string& w : list) {
            for (ProofLang l : {ProofLang::EnUs, ProofLang::EnGb, ProofLang::EnCa}) {
                for (const std::string& g : suggest_in(w, 6, l)) {
                    mix(g);
                    ++given;
                }
                mix("|");
            }
            for (const std::string& g : suggest(w, 40)) {
                mix(g);
                ++given;
            }
            mix("||");
        }
    }
    state.counters["words"] = double(list.size());
    state.counters["suggestions"] = double(given);
    set_hash_label(state, hash);
}
BENCHMARK(suggest_english_list)->Unit(benchmark::kMillisecond)->Iterations(1);

// Suggestions for each generated list, the dictionary loaded before.
void suggest_list(benchmark::State& state, size_t language) {
    const peer_words::SuggestLanguage l = peer_words::suggest_languages()[language];
    const peer_words::MisspeltList list = peer_words::misspelt_list(l);
    if (list.typed.empty()) {
        state.SkipWithError("dictionary not installed");
        return;
    }
    uint64_t hash = kFnvStart;
    for (auto _ : state)
        hash = suggestions_hash(list.typed, 5, l.lang);
    state.counters["words"] = double(list.typed.size());
    set_hash_label(state, hash);
}
BENCHMARK_CAPTURE(suggest_list, polish, 0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(suggest_list, portuguese, 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(suggest_list, russian, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(suggest_list, turkish, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same list through one whole hunspell -a process (its start included).
// Its suggester takes up to half a second a word on the larger dictionaries,
// so it is given an evenly spread sample of the list and its time is carried
// over to the whole list: the start of an empty process, then the sample's
// time beyond it for each word of the list. The peer's rows run once a run
// of the program, whatever the repetitions: they time the same programs every
// time, and repeated they made the program run for a quarter of an hour.
constexpr int kPeerRepetitions = 1;
void hunspell_list(benchmark::State& state, size_t language) {
    constexpr std::size_t kSample = 40;
    const peer_words::SuggestLanguage l = peer_words::suggest_languages()[language];
    const peer_words::MisspeltList list = peer_words::misspelt_list(l);
    if (list.typed.empty() || !peer_words::has_program("hunspell")) {
        state.SkipWithError("hunspell or the dictionary not installed");
        return;
    }
    std::vector<std::string> sample;
    const std::size_t step = std::max<std::size_t>(1, list.typed.size() / kSample);
    for (std::size_t i = 0; i < list.typed.size() && sample.size() < kSample; i += step)
        sample.push_back(list.typed[i]);
    using Clock = std::chrono::steady_clock;
    const auto seconds_of = [&](const std::vector<std::string>& words) {
        const auto start = Clock::now();
        auto answers = peer_words::hunspell_suggestions({{l.hunspell, words}});
        benchmark::DoNotOptimize(answers);
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        const double empty = seconds_of({});
        const double sampled = seconds_of(sample);
        const double per_word = std::max(sampled - empty, 0.0) / double(sample.size());
        state.SetIterationTime(empty + per_word * double(list.typed.size()));
    }
    state.counters["words"] = double(list.typed.size());
    state.counters["sampled"] = double(sample.size());
}
BENCHMARK_CAPTURE(hunspell_list, polish, 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kPeerRepetitions)
    ->UseManualTime();
BENCHMARK_CAPTURE(hunspell_list, portuguese, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kPeerRepetitions)
    ->UseManualTime();
BENCHMARK_CAPTURE(hunspell_list, russian, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kPeerRepetitions)
    ->UseManualTime();
BENCHMARK_CAPTURE(hunspell_list, turkish, 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kPeerRepetitions)
    ->UseManualTime();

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
// the suite's own process (the script reports their sum). All the words: a
// sample carried over to the whole list counts each language's first call,
// which loads its patterns, several times over.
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
BENCHMARK(office_hyphenator)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kPeerRepetitions)
    ->UseManualTime();

// A first hyphenation request's cost: parsing the largest pattern set.
void parse_german_patterns(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(hyphen::Patterns::parse(embedded::hyph_de()));
}
BENCHMARK(parse_german_patterns)->Unit(benchmark::kMillisecond);

// ---- grammar over 10 MB of text per language ----

struct GrammarLanguage {
    const char* name;
    ProofLang lang;
    const char* dictionary; // hunspell's -d
};

constexpr GrammarLanguage kGrammarLanguages[] = {
    {"english", ProofLang::EnUs, "en_US"}, {"czech", ProofLang::Cs, "cs_CZ"},
    {"spanish", ProofLang::Es, "es_ES"},   {"croatian", ProofLang::Hr, "hr_HR"},
    {"indonesian", ProofLang::Id, "id_ID"}, {"italian", ProofLang::It, "it_IT"},
    {"polish", ProofLang::Pl, "pl_PL"},    {"portuguese", ProofLang::Pt, "pt_BR"},
    {"russian", ProofLang::Ru, "ru_RU"},   {"turkish", ProofLang::Tr, "tr_TR"},
};

constexpr size_t kGrammarBytes = 10u << 20;

std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Paragraphs of real prose for English (Debian's licence texts), of the
// dictionary's words made into sentences for the others; about 10 MB of
// UTF-8, no paragraph above 100,000 bytes.
std::vector<std::string> grammar_paragraphs(const GrammarLanguage& l) {
    std::vector<std::string> out;
    std::string source;
    if (l.lang == ProofLang::EnUs) {
        for (const auto& e : std::filesystem::directory_iterator("/usr/share/common-licenses")) {
            if (e.is_regular_file())
                source += file_text(e.path()) + "\n\n";
        }
    } else if (auto pair = hunspell::find({l.dictionary})) {
        // The word list in UTF-8 whatever its own encoding (Polish and
        // Indonesian come in ISO 8859).
        auto texts = hunspell::decode(file_text(pair->first), file_text(pair->second));
        if (!texts)
            return out;
        std::istringstream dic(texts->second);
        std::string line, sentence;
        std::getline(dic, line); // the word count
        size_t n = 0;
        while (std::getline(dic, line)) {
            std::string word = line.substr(0, line.find_first_of("/\t "));
            if (word.empty())
                continue;
            sentence += (n % 12 == 0 ? "" : " ") + word;
            if (++n % 12 == 0) {
                source += affix::capitalize(sentence) + (n % 96 == 0 ? ".\n\n" : ". ");
                sentence.clear();
            }
        }
    }
    if (source.empty())
        return out;
    size_t total = 0;
    while (total < kGrammarBytes) {
        size_t start = 0;
        while (start < source.size() && total < kGrammarBytes) {
            size_t end = source.find("\n\n", start);
            if (end == std::string::npos)
                end = source.size();
            std::string para = source.substr(start, std::min<size_t>(end - start, 100000));
            for (char& c : para)
                if (c == '\n')
                    c = ' ';
            if (!para.empty()) {
                total += para.size();
                out.push_back(std::move(para));
            }
            start = end + 2;
        }
    }
    return out;
}

const std::vector<std::string>& paragraphs_of(size_t k) {
    static std::vector<std::string> cache[std::size(kGrammarLanguages)];
    if (cache[k].empty())
        cache[k] = grammar_paragraphs(kGrammarLanguages[k]);
    return cache[k];
}

// Suggestions for up to 300 misspellings per language made from the words
// of its 10 MB text (fixed seed: a letter dropped, doubled, changed or
// swapped), for the languages the generated lists above leave out; the
// label carries a hash of every suggestion, to show a faster suggester
// answers the same.
void suggest_edited_words(benchmark::State& state, size_t k) {
    const GrammarLanguage& l = kGrammarLanguages[k];
    std::vector<std::string> typed;
    std::mt19937 rng(82);
    const std::string letters = "aeioulnrstcdmpbgvzkjhfy";
    size_t seen = 0;
    for (const std::string& para : paragraphs_of(k)) {
        for (size_t start = 0; start < para.size() && typed.size() < 300;) {
            size_t end = para.find_first_of(" .", start);
            if (end == std::string::npos)
                end = para.size();
            std::string w = para.substr(start, end - start);
            start = end + 1;
            if (w.size() < 3 || ++seen % 97 != 0)
                continue;
            misspell(w, rng, letters);
            if (uni::valid(w) && !check_spelling_in(w, l.lang).empty())
                typed.push_back(std::move(w));
        }
        if (typed.size() >= 300)
            break;
    }
    if (typed.empty()) {
        state.SkipWithError("dictionary not installed");
        return;
    }
    uint64_t hash = kFnvStart;
    for (auto _ : state)
        hash = suggestions_hash(typed, 6, l.lang);
    state.counters["words"] = double(typed.size());
    set_hash_label(state, hash);
}
BENCHMARK_CAPTURE(suggest_edited_words, czech, 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(suggest_edited_words, spanish, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(suggest_edited_words, croatian, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(suggest_edited_words, indonesian, 4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(suggest_edited_words, italian, 5)->Unit(benchmark::kMillisecond)->Iterations(1);

std::vector<Issue> grammar_of(ProofLang lang, std::string_view text, const std::vector<Word>& ws) {
    switch (lang) {
    case ProofLang::Cs:
        return cs::grammar::check(text, ws);
    case ProofLang::Id:
        return id::grammar::check(text, ws);
    case ProofLang::Es:
        return es::grammar::check(text, ws, lang);
    case ProofLang::Hr:
        return hr::grammar::check_with(text, ws, true);
    case ProofLang::It:
        return it::grammar::check_with(text, ws, true);
    case ProofLang::Pl:
        return pl::grammar::check_with(text, ws, true);
    case ProofLang::Pt:
        return pt::grammar::check_with(text, ws, true);
    case ProofLang::Ru:
        return ru::grammar::check_with(text, ws, true);
    case ProofLang::Tr:
        return tr::grammar::check_with(text, ws, true);
    default:
        return grammar_en(text, ws, true);
    }
}

uint64_t issue_hash(uint64_t h, const Issue& i) {
    const uint64_t fields[] = {i.start, i.end, uint64_t(i.kind), uint64_t(i.lang)};
    h = fnv(h, std::string_view(reinterpret_cast<const char*>(fields), sizeof fields));
    h = fnv(h, i.message);
    for (const std::string& s : i.suggestions)
        h = fnv(fnv(h, s), std::string_view("\0", 1));
    return fnv(h, std::string_view("\1", 1));
}

// mode 0: the grammar checker alone, splitting the words itself; 1:
// spelling alone; 2: both, as the layout asks for them; 3: the grammar
// checker on the words split before (what it adds to the spelling, which
// hands it the words it split); 4: the word splitting alone.
void check_10mb(benchmark::State& state, size_t k, int mode) {
    const GrammarLanguage& l = kGrammarLanguages[k];
    const auto& paras = paragraphs_of(k);
    if (paras.empty()) {
        state.SkipWithError("no text for the language");
        return;
    }
    std::vector<std::vector<Word>> split;
    if (mode == 3) {
        for (const std::string& p : paras)
            split.push_back(words(p));
    }
    size_t bytes = 0, found = 0;
    uint64_t hash = kFnvStart;
    for (auto _ : state) {
        for (size_t n = 0; n < paras.size(); ++n) {
            const std::string& p = paras[n];
            bytes += p.size();
            if (mode == 4) {
                found += words(p).size();
                continue;
            }
            std::vector<Issue> issues =
                mode == 0   ? grammar_of(l.lang, p, words(p))
                : mode == 3 ? grammar_of(l.lang, p, split[n])
                            : check_text_with(p, {{0, p.size(), l.lang}}, {}, mode == 2, false);
            found += issues.size();
            for (const Issue& i : issues)
                hash = issue_hash(hash, i);
        }
    }
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["findings"] = double(found) / double(state.iterations());
    // A fingerprint of every finding (range, kind, language, message and
    // suggestions), so that a faster checker can be shown to find the same:
    // 52 bits, exact in the counter's double.
    state.counters["hash"] = double(hash & ((uint64_t{1} << 52) - 1));
}

// hunspell -l over the same text, its start included. A whole 10 MB takes it
// about a minute a language, so it is given every fiftieth paragraph (some
// 200 KB) and its time is carried over to the whole text: the start of a
// process with nothing to check, then the sample's time beyond it for each
// byte of the text.
void hunspell_l_10mb(benchmark::State& state, size_t k) {
    constexpr std::size_t kEvery = 50;
    const GrammarLanguage& l = kGrammarLanguages[k];
    const auto& paras = paragraphs_of(k);
    auto pair = hunspell::find({l.dictionary});
    if (paras.empty() || !pair || !peer_words::has_program("hunspell")) {
        state.SkipWithError("hunspell or the dictionary not installed");
        return;
    }
    ScratchDir dir("sevo-proof-bench-grammar");
    const std::filesystem::path sample = dir.dir / "sample.txt", nothing = dir.dir / "empty.txt";
    std::size_t bytes = 0, sampled_bytes = 0;
    {
        std::ofstream out(sample, std::ios::binary);
        for (std::size_t i = 0; i < paras.size(); ++i) {
            bytes += paras[i].size() + 1;
            if (i % kEvery == 0) {
                out << paras[i] << '\n';
                sampled_bytes += paras[i].size() + 1;
            }
        }
        std::ofstream{nothing, std::ios::binary};
    }
    std::filesystem::path d = pair->second;
    d.replace_extension();
    const auto seconds_of = [&](const std::filesystem::path& file) {
        const std::string cmd = "hunspell -i utf-8 -d '" + d.string() + "' -l < '" +
                                file.string() + "' > /dev/null 2>&1";
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0)
            return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        const double empty = seconds_of(nothing), checked = seconds_of(sample);
        if (empty < 0 || checked < 0) {
            state.SkipWithError("hunspell failed");
            return;
        }
        const double per_byte = std::max(checked - empty, 0.0) / double(sampled_bytes);
        state.SetIterationTime(empty + per_byte * double(bytes));
    }
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["sampled_bytes"] = double(sampled_bytes);
}

#define GRAMMAR_BENCH(name, k)                                                                     \
    BENCHMARK_CAPTURE(check_10mb, name##_grammar, k, 0)->Unit(benchmark::kMillisecond)->Iterations(1); \
    BENCHMARK_CAPTURE(check_10mb, name##_grammar_on_words, k, 3)                                     \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Iterations(1);                                                                           \
    BENCHMARK_CAPTURE(check_10mb, name##_words, k, 4)->Unit(benchmark::kMillisecond)->Iterations(1); \
    BENCHMARK_CAPTURE(check_10mb, name##_spelling, k, 1)->Unit(benchmark::kMillisecond)->Iterations(1); \
    BENCHMARK_CAPTURE(check_10mb, name##_both, k, 2)->Unit(benchmark::kMillisecond)->Iterations(1); \
    BENCHMARK_CAPTURE(hunspell_l_10mb, name, k)                                                    \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Iterations(1)                                                                            \
        ->Repetitions(kPeerRepetitions)                                                            \
        ->UseManualTime();
GRAMMAR_BENCH(english, 0)
GRAMMAR_BENCH(czech, 1)
GRAMMAR_BENCH(spanish, 2)
GRAMMAR_BENCH(croatian, 3)
GRAMMAR_BENCH(indonesian, 4)
GRAMMAR_BENCH(italian, 5)
GRAMMAR_BENCH(polish, 6)
GRAMMAR_BENCH(portuguese, 7)
GRAMMAR_BENCH(russian, 8)
GRAMMAR_BENCH(turkish, 9)
#undef GRAMMAR_BENCH

} // namespace
