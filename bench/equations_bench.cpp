// Equations as text. Reading 10,000 LaTeX formulas and writing them back,
// against pandoc reading the same formulas from a .tex file and writing them
// as LaTeX (timed as a whole process, the only way to ask it), in the same
// run. And build-up while typing: a 200-character equation typed one
// character at a time with build-up after every character, which must stay
// within one 60 Hz frame (16 ms) in total. And collation: sort keys of
// 100,000 words and the words sorted by them, against coreutils sort over
// the same words (whole process, same run).
#include <benchmark/benchmark.h>

#include "child_process.hpp"
#include "scratch_dir.hpp"

#include "scribola_doc/collate.hpp"
#include "scribola_doc/math_edit.hpp"
#include "scribola_doc/math_latex.hpp"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> formulas() {
    const char* shapes[] = {
        "\\frac{a_{%}}{b+%}",
        "x^{%}+y_{%}^{2}",
        "\\sqrt[3]{x+%}",
        "\\sum_{i=1}^{%} i^2",
        "\\int_0^{%} f(x)\\,dx",
        "\\left( \\frac{1}{%} \\right)",
        "\\begin{pmatrix}a&%\\\\c&d\\end{pmatrix}",
        "\\alpha+\\beta\\le\\gamma_{%}",
        "\\lim_{n\\to\\infty} \\frac{%}{n}",
        "\\mathbf{v}_{%}\\cdot\\hat{u}",
    };
    std::vector<std::string> out;
    for (int i = 0; out.size() < 10000; ++i) {
        std::string f = shapes[i % std::size(shapes)];
        for (auto at = f.find('%'); at != std::string::npos; at = f.find('%'))
            f.replace(at, 1, std::to_string(i));
        out.push_back(std::move(f));
    }
    return out;
}

void ours(benchmark::State& state) {
    const auto fs_ = formulas();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& f : fs_) {
            std::string back =
                scribola_doc::math_latex::to_latex(scribola_doc::math_latex::parse_latex(f));
            bytes += back.size();
            benchmark::DoNotOptimize(back.data());
        }
    }
    state.counters["bytes_out"] = double(bytes);
}

void pandoc(benchmark::State& state) {
    ScratchDir dir("sevo-equations-bench");
    const fs::path in = dir.dir / "formulas.tex";
    {
        std::ofstream tex(in);
        tex << "\\documentclass{article}\n\\begin{document}\n";
        for (const auto& f : formulas())
            tex << "$" << f << "$\n\n";
        tex << "\\end{document}\n";
    }
    const fs::path out = dir.dir / "out.tex";
    for (auto _ : state) {
        const auto ran = bench_child::run(
            {"pandoc", "-f", "latex", "-t", "latex", in.string(), "-o", out.string()});
        if (!ran.ok || !fs::exists(out)) {
            state.SkipWithError("pandoc did not run (scripts/setup installs pandoc)");
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
}

// Typing a long equation: build-up runs after every character, as a word end
// would ask for it, on the whole stretch typed so far.
void build_up_typing(benchmark::State& state) {
    std::string eq;
    while (eq.size() < 200)
        eq += "(a+b)^2=a^2+2ab+b^2+x_1/y ";
    eq.resize(200);
    using namespace scribola_doc::math_edit;
    for (auto _ : state) {
        scribola_doc::math::Nodes nodes;
        MathPos p;
        for (char c : eq) {
            p = insert_text(nodes, p, std::string_view(&c, 1), false);
            if (auto q = build_up(nodes, p, false))
                p = *q;
        }
        benchmark::DoNotOptimize(nodes.data());
    }
}

// Words of two to nine letters, some with accents and capitals.
std::vector<std::string> words() {
    static const char* letters[] = {"a", "b", "c", "d", "e", "é", "f", "g", "h", "i", "k", "l",
                                    "m", "n", "o", "ö", "p", "r", "s", "t", "u", "ü", "v", "z"};
    std::vector<std::string> out;
    std::uint32_t x = 2463534242u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    while (out.size() < 100000) {
        std::string w;
        const std::uint32_t len = 2 + next() % 8;
        for (std::uint32_t i = 0; i < len; ++i)
            w += letters[next() % std::size(letters)];
        if (next() % 5 == 0)
            w[0] = static_cast<char>(w[0] & 0x80 ? w[0] : w[0] - 32);
        out.push_back(std::move(w));
    }
    return out;
}

// The first four primary weights in 16 bits each, one up so that a missing
// weight (0) comes first; a weight too large for its place ends the prefix,
// and keys whose prefixes tie are compared whole.
std::uint64_t prefix(const std::vector<std::uint32_t>& p) {
    std::uint64_t out = 0;
    bool full = false;
    for (std::size_t i = 0; i < 4; ++i) {
        out <<= 16;
        if (i < p.size() && !full) {
            out |= std::min<std::uint64_t>(p[i], 0xFFFE) + 1;
            full = p[i] >= 0xFFFE;
        }
    }
    return out;
}

// The keys of all words, then the words put in their order: by the prefix
// kept beside each index, and by the whole keys where prefixes tie.
void sort_keys(benchmark::State& state) {
    const auto ws = words();
    struct Item {
        std::uint64_t prefix;
        std::uint32_t index;
    };
    for (auto _ : state) {
        std::vector<scribola_doc::collate::SortKey> keys;
        keys.reserve(ws.size());
        std::vector<Item> items;
        items.reserve(ws.size());
        for (const auto& w : ws) {
            keys.push_back(scribola_doc::collate::sort_key(w, "en"));
            items.push_back({prefix(keys.back().primary), static_cast<std::uint32_t>(items.size())});
        }
        std::stable_sort(items.begin(), items.end(), [&keys](const Item& a, const Item& b) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix;
            return keys[a.index] < keys[b.index];
        });
        benchmark::DoNotOptimize(items.data());
    }
}

void coreutils_sort(benchmark::State& state) {
    ScratchDir dir("sevo-collate-bench");
    const fs::path in = dir.dir / "words.txt";
    {
        std::ofstream f(in);
        for (const auto& w : words())
            f << w << "\n";
    }
    const fs::path out = dir.dir / "sorted.txt";
    for (auto _ : state) {
        const auto ran = bench_child::run({"sort", "-o", out.string(), in.string()}, {}, false,
                                          {"LC_ALL=C.UTF-8"});
        if (!ran.ok) {
            state.SkipWithError("sort did not run");
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
}

BENCHMARK(ours)->Unit(benchmark::kMillisecond);
BENCHMARK(pandoc)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(build_up_typing)->Unit(benchmark::kMillisecond);
BENCHMARK(sort_keys)->Unit(benchmark::kMillisecond);
BENCHMARK(coreutils_sort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
