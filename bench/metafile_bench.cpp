// Parsing and placing a 5 MB EMF of paths, text and bitmaps.
#include "scribola_metafile/picture.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Appends the low 32 bits of v, lowest byte first. Taking int64_t lets one helper write negative
// numbers and unsigned constants alike, and the cast to uint64_t keeps the shifts well defined:
// -12 comes out as F4 FF FF FF.
void put32(std::string& b, int64_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(char((uint64_t(v) >> (8 * i)) & 0xFF));
}
void put16(std::string& b, int v) {
    b.push_back(char(v & 0xFF));
    b.push_back(char((v >> 8) & 0xFF));
}
// Wraps a body in its 8-byte type and size prefix; the size counts that prefix too, so a 4-byte
// body is written with size 12. Nothing is padded here, so each caller hands over a body whose
// length is a multiple of four, as EMF records need.
void record(std::string& out, int type, const std::string& body) {
    put32(out, type);
    put32(out, int64_t(8 + body.size()));
    out += body;
}

std::string big_emf() {
    std::string h;
    // The header is written by hand and must add up to the 88 bytes it states: 8 + 32 + 16 + 4 +
    // 12 + 16. A field added or dropped below shifts all that follows.
    put32(h, 1), put32(h, 88);
    for (int v : {0, 0, 2000, 2000, 0, 0, 50000, 50000}) put32(h, v);
    put32(h, 0x464D4520), put32(h, 0x10000), put32(h, 0), put32(h, 0);
    put16(h, 1), put16(h, 0);
    put32(h, 0), put32(h, 0), put32(h, 0);
    for (int v : {1000, 1000, 250, 250}) put32(h, v);
    std::string out = h;
    std::string font;
    for (int v : {1, -12, 0, 0, 0, 400}) put32(font, v);
    font += std::string(8, '\0');
    for (char c : std::string("Carlito")) put16(font, c);
    // The name fills only 14 bytes after the first 32; the zeros up to 92 also end it.
    font.resize(92, '\0');
    record(out, 82, font);
    std::string sel;
    // The same 1 that opens the font body, so the text records below use that font.
    put32(sel, 1);
    record(out, 37, sel);
    int i = 0;
    // The size is tested before each round, so the result overshoots 5,000,000 bytes by less than
    // one round, at most 1,912 bytes with a bitmap, plus the 20-byte closing record.
    while (out.size() < 5 * 1000 * 1000) {
        // a polygon of 200 points
        std::string poly(16, '\0');
        put32(poly, 200);
        // The remainders keep the points inside the 2000 × 2000 bounds of the header. y wraps
        // within one polygon: k = 153 gives 1989, k = 154 gives 2.
        for (int k = 0; k < 200; ++k) put16(poly, (i + k * 7) % 2000), put16(poly, (k * 13) % 2000);
        record(out, 86, poly);
        // a line of text with advances
        std::string t(68, '\0');
        // Offsets are counted from the start of the record, while t lacks the 8-byte prefix, hence
        // at - 8. Four bytes replace four, so the length stays 68.
        auto set = [&](size_t at, int64_t v) {
            std::string b;
            put32(b, v);
            // The fixed part ends at 8 + 68 = 76, where the characters start; 20 of them at two
            // bytes each put the advances at 116. A change of the count 20 must move 116 as well.
            t.replace(at - 8, 4, b);
        };
        set(36, i % 2000), set(40, (i * 3) % 2000), set(44, 20), set(48, 76), set(72, 116);
        for (int k = 0; k < 20; ++k) put16(t, 'a' + k);
        for (int k = 0; k < 20; ++k) put32(t, 9);
        record(out, 84, t);
        // a 16 × 16 24-bit bitmap
        if (i % 4 == 0) {
            std::string b(72, '\0');
            auto s = [&](size_t at, int64_t v) {
                std::string x;
                put32(x, v);
                b.replace(at - 8, 4, x);
            };
            // The same arithmetic as for the text: 8 + 72 = 80 for the bitmap header, 40 bytes
            // later at 120 the pixels. A row is 16 × 3 = 48 bytes, already a multiple of four, so
            // it needs no padding.
            s(24, i % 2000), s(28, 100), s(40, 16), s(44, 16), s(48, 80), s(52, 40), s(56, 120),
                s(60, 16 * 16 * 3), s(68, 0xCC0020), s(72, 32), s(76, 32);
            std::string bmi;
            put32(bmi, 40), put32(bmi, 16), put32(bmi, 16), put16(bmi, 1), put16(bmi, 24);
            bmi.resize(40, '\0');
            b += bmi + std::string(16 * 16 * 3, char(i));
            record(out, 81, b);
        }
        ++i;
    }
    record(out, 14, std::string(12, '\0'));
    return out;
}

void BM_ParseAndPlace5MbEmf(benchmark::State& state) {
    // Built once, outside the timed loop; parsing, placing and the release of both results are
    // timed.
    std::string emf = big_emf();
    for (auto _ : state) {
        auto pic = scribola_metafile::parse(emf);
        auto placed = pic->place(0, 0, 500, 500, {});
        benchmark::DoNotOptimize(placed.size());
    }
    state.counters["bytes"] = double(emf.size());
}
BENCHMARK(BM_ParseAndPlace5MbEmf)->Unit(benchmark::kMillisecond);

} // namespace
