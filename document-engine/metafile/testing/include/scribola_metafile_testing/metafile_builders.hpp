#pragma once
// Small writers of EMF and WMF files for the tests.
#include <cstdint>
#include <initializer_list>
#include <string>

namespace mf_test {

inline void put16(std::string& b, int v) {
    b.push_back(char(v & 0xFF));
    b.push_back(char((v >> 8) & 0xFF));
}
inline void put32(std::string& b, int64_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(char((uint64_t(v) >> (8 * i)) & 0xFF));
}

struct Wmf {
    std::string records;
    int max_words = 3;
    Wmf& rec(int fn, std::initializer_list<int> params) {
        std::string r;
        put32(r, 3 + int64_t(params.size()));
        put16(r, fn);
        for (int p : params) put16(r, p);
        max_words = std::max<int>(max_words, int(r.size() / 2));
        records += r;
        return *this;
    }
    Wmf& raw(int fn, const std::string& body) {
        std::string r;
        put32(r, int64_t(3 + body.size() / 2));
        put16(r, fn);
        records += r + body;
        max_words = std::max<int>(max_words, int((6 + body.size()) / 2));
        return *this;
    }
    std::string bytes(bool placeable = false, int l = 0, int t = 0, int r = 0, int b = 0,
                      int inch = 1440) const {
        std::string out;
        if (placeable) {
            put32(out, int64_t(0x9AC6CDD7u));
            put16(out, 0);
            put16(out, l), put16(out, t), put16(out, r), put16(out, b);
            put16(out, inch);
            put32(out, 0);
            put16(out, 0);
        }
        std::string body = records;
        put32(body, 3);
        put16(body, 0); // end of file
        put16(out, 1);
        put16(out, 9);
        put16(out, 0x300);
        put32(out, int64_t(9 + body.size() / 2));
        put16(out, 0);
        put32(out, max_words);
        put16(out, 0);
        return out + body;
    }
};

struct Emf {
    std::string records;
    Emf& rec(int type, std::initializer_list<int64_t> values) {
        std::string r;
        put32(r, type);
        put32(r, 8 + 4 * int64_t(values.size()));
        for (auto v : values) put32(r, v);
        records += r;
        return *this;
    }
    Emf& raw(int type, const std::string& body) {
        std::string r;
        put32(r, type);
        put32(r, int64_t(8 + body.size()));
        records += r + body;
        return *this;
    }
    // bounds in device units; frame in 0.01 mm; device 1000 × 1000 px over 250 × 250 mm
    std::string bytes(int bl = 0, int bt = 0, int br = 0, int bb = 0, int fl = 0, int ft = 0,
                      int fr = 0, int fb = 0, bool eof = true) const {
        std::string h;
        put32(h, 1);
        put32(h, 88);
        put32(h, bl), put32(h, bt), put32(h, br), put32(h, bb);
        put32(h, fl), put32(h, ft), put32(h, fr), put32(h, fb);
        put32(h, 0x464D4520);
        put32(h, 0x10000);
        put32(h, 0); // size, unused here
        put32(h, 0);
        put16(h, 1), put16(h, 0);
        put32(h, 0), put32(h, 0), put32(h, 0);
        put32(h, 1000), put32(h, 1000), put32(h, 250), put32(h, 250);
        std::string out = h + records;
        if (eof) {
            put32(out, 14);
            put32(out, 20);
            put32(out, 0), put32(out, 0), put32(out, 0);
        }
        return out;
    }
};

} // namespace mf_test
