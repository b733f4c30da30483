// Font database speed: lookup and fallback over mixed-script runs, and the
// catalogue scan next to fontconfig's uncached scan of the same folders.
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/script.hpp"

#include <benchmark/benchmark.h>
#include <unicode/utf8.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace scribola_fonts::fontdb;

namespace {

const std::vector<std::filesystem::path> font_set{"/usr/share/fonts"};

std::vector<char32_t> decode(std::string_view s) {
    std::vector<char32_t> out;
    int32_t i = 0, n = int32_t(s.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(s.data(), i, n, c);
        if (c >= 0) out.push_back(char32_t(c));
    }
    return out;
}

struct Sample {
    std::vector<char32_t> chars;
    const char* style;
};

std::vector<Sample> mixed_runs() {
    const char* texts[] = {"Příliš žluťoučký kůň", "The quick brown fox", "مرحبا بالعالم",
                           "שלום עולם", "สวัสดีชาวโลก", "नमस्ते दुनिया", "中文字体测试", "😀🎉👍",
                           "úpěl ďábelské ódy", "jumps over the dog"};
    const char* styles[] = {"Regular", "Bold", "Italic"};
    std::vector<Sample> out;
    for (int i = 0; i < 10000; ++i) out.push_back({decode(texts[i % 10]), styles[(i / 10) % 3]});
    return out;
}

void BM_LookupAndFallback10000Runs(benchmark::State& state) {
    auto db = FontDb::with_font_dirs(font_set);
    auto runs = mixed_runs();
    auto pass = [&] {
        size_t found = 0;
        for (const auto& r : runs) {
            auto face = db->face("Source Sans 3", r.style);
            bool bold = r.style[0] == 'B', italic = r.style[0] == 'I';
            bool lacks = false;
            for (char32_t c : r.chars) lacks = lacks || !face->covers(c);
            if (lacks && db->fallback_for_run(r.chars, face->id, bold, italic)) ++found;
        }
        return found;
    };
    pass(); // catalogue scanned, fallback faces loaded
    for (auto _ : state) benchmark::DoNotOptimize(pass());
}
BENCHMARK(BM_LookupAndFallback10000Runs)->Unit(benchmark::kMillisecond);

void BM_CatalogueScanCold(benchmark::State& state) {
    for (auto _ : state) {
        auto db = FontDb::with_font_dirs(font_set);
        benchmark::DoNotOptimize(db->catalog_entries().size());
    }
}
BENCHMARK(BM_CatalogueScanCold)->Unit(benchmark::kMillisecond);

// The folders the system's font configuration lists (TeX's font tree
// among them here), found and scanned as the process-wide database does.
void BM_CatalogueScanColdConfiguredFolders(benchmark::State& state) {
    for (auto _ : state) {
        auto db = FontDb::with_font_dirs(system_font_dirs());
        benchmark::DoNotOptimize(db->catalog_entries().size());
    }
}
BENCHMARK(BM_CatalogueScanColdConfiguredFolders)->Unit(benchmark::kMillisecond);

// fontconfig's scanner reads the same folders without its cache.
void BM_FontconfigScanSameFolders(benchmark::State& state) {
    for (auto _ : state) {
        int rc = std::system("fc-scan --format '%{family}\\n' /usr/share/fonts > /dev/null 2>&1");
        benchmark::DoNotOptimize(rc);
    }
}
BENCHMARK(BM_FontconfigScanSameFolders)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
