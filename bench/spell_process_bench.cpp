// Checking 94,000 Czech words as a whole process, from its start to its end:
// our checker (dictionary load, every word, the rejected ones printed) against
// the command-line Hunspell program doing the same with `-l` on the same file.
// Ours runs with its dictionary cache already made (every start after the
// first) and with an empty cache folder (the first start, which makes it).
//
// The words are made by bench/make_czech_words.py from the installed Czech
// dictionary (its words, many with one of their affixes, about a quarter
// misspelt) and kept in the build folder until the script changes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using bench_child::Ran;
using bench_child::run;

constexpr const char* kAffix = "/usr/share/hunspell/cs_CZ.aff";
constexpr const char* kWords = "/usr/share/hunspell/cs_CZ.dic";
constexpr const char* kScript = SEVO_SOURCE_DIR "/bench/make_czech_words.py";

struct WordList {
    fs::path path;
    std::string error;
};

const WordList& word_list() {
    static const WordList w = [] {
        WordList out;
        out.path = fs::path(SEVO_BINARY_DIR) / "bench-data" / "czech-words.txt";
        std::error_code ec;
        if (!fs::exists(kWords, ec)) {
            out.error = "the Czech dictionary (hunspell-cs) is not installed";
            return out;
        }
        bool fresh = fs::exists(out.path, ec) &&
                     fs::last_write_time(out.path, ec) > fs::last_write_time(kScript, ec);
        if (!fresh) {
            fs::create_directories(out.path.parent_path(), ec);
            if (!run({"/usr/bin/python3", kScript, kAffix, kWords, out.path.string()}).ok)
                out.error = "bench/make_czech_words.py failed";
        }
        return out;
    }();
    return w;
}

// A cache folder of its own for our checker, gone at exit.
const fs::path& cache_home() {
    static ScratchDir c("sevo-spell-cache");
    return c.dir;
}

std::vector<std::string> ours_args() {
    return {SEVO_CHECK_WORDS, "cs_CZ", word_list().path.string()};
}
std::vector<std::string> ours_env() {
    return {"XDG_CACHE_HOME=" + cache_home().string()};
}
std::vector<std::string> hunspell_args() {
    return {"hunspell",
            "-l",
            "-i",
            "utf-8",
            "-d",
            "/usr/share/hunspell/cs_CZ",
            word_list().path.string()};
}

std::set<std::string> lines(const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.insert(line);
    return out;
}

// The other program's rejected words, once, for the agreement counters.
const std::set<std::string>& rejected_by(bool hunspell) {
    static const std::set<std::string> ours = lines(run(ours_args(), {}, true, ours_env()).out);
    static const std::set<std::string> theirs = lines(run(hunspell_args(), {}, true).out);
    return hunspell ? theirs : ours;
}

void time_process(benchmark::State& state, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, bool fresh_cache, bool hunspell) {
    if (!word_list().error.empty()) {
        state.SkipWithError(word_list().error.c_str());
        return;
    }
    run(args, {}, false, env); // untimed: the files in the page cache, our cache made
    double cpu = 0;
    Ran last;
    for (auto _ : state) {
        if (fresh_cache) {
            std::error_code ec;
            fs::remove_all(cache_home(), ec);
        }
        last = run(args, {}, true, env);
        if (!last.ok) {
            state.SkipWithError("the checker failed");
            return;
        }
        state.SetIterationTime(last.seconds);
        cpu += last.cpu_seconds;
    }
    std::set<std::string> mine = lines(last.out);
    const std::set<std::string>& other = rejected_by(!hunspell);
    std::vector<std::string> differ;
    std::set_symmetric_difference(mine.begin(), mine.end(), other.begin(), other.end(),
                                  std::back_inserter(differ));
    state.counters["cpu_ms"] = cpu * 1e3 / double(state.iterations());
    state.counters["rejected"] = double(mine.size());
    state.counters["differ"] = double(differ.size());
    state.counters["peak_mib"] = double(last.maxrss_kib) / 1024.0;
}

void ours_cached(benchmark::State& state) {
    time_process(state, ours_args(), ours_env(), false, false);
}
void ours_first_start(benchmark::State& state) {
    time_process(state, ours_args(), ours_env(), true, false);
}
void hunspell_program(benchmark::State& state) {
    time_process(state, hunspell_args(), {}, false, true);
}
BENCHMARK(ours_cached)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(ours_first_start)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(hunspell_program)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
