#pragma once
// Small hand-made .doc files and byte builders for the reader's tests.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core_cfb/cfb.hpp"

namespace docbin_test {

inline void put16(std::string& s, std::size_t at, std::uint16_t v) {
    if (s.size() < at + 2)
        s.resize(at + 2, '\0');
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
inline void put32(std::string& s, std::size_t at, std::uint32_t v) {
    put16(s, at, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(s, at + 2, static_cast<std::uint16_t>(v >> 16));
}
inline std::string le16(std::uint16_t v) {
    std::string s;
    put16(s, 0, v);
    return s;
}
inline std::string le32(std::uint32_t v) {
    std::string s;
    put32(s, 0, v);
    return s;
}

// A FIB head: identifier, nFib 0x00C1, csw 14, cslw 22, the counts and
// 0x5D fc/lcb pairs, in a WordDocument stream of `size` bytes.
inline std::string fib(std::size_t size = 1536, std::uint32_t ccp_text = 0) {
    std::string wd(size, '\0');
    put16(wd, 0, 0xA5EC);
    put16(wd, 2, 0x00C1);
    put16(wd, 32, 14);
    put16(wd, 62, 22);
    put32(wd, 76, ccp_text);
    put16(wd, 152, 0x5D);
    return wd;
}
inline void set_word(std::string& wd, std::size_t word, std::uint32_t v) { put32(wd, 154 + 4 * word, v); }

// A .doc whose text is one 8-bit piece at byte 1024 of the WordDocument
// stream; `table` is appended behind the Clx, at the offset it reports.
struct MiniDoc {
    std::string text;
    std::string extra_table; // placed at `extra_at()`
    std::vector<std::pair<std::size_t, std::uint32_t>> words;
    std::vector<std::pair<std::string, std::string>> streams;
    std::size_t wd_size = 1536;
    std::uint32_t repeat = 1; // pieces, each holding the whole text again

    static constexpr std::size_t TEXT_AT = 1024;
    std::size_t clx_size() const { return 5 + 4 * (repeat + 1) + 8 * std::size_t(repeat); }
    std::uint32_t extra_at() const { return static_cast<std::uint32_t>(clx_size()); }

    std::string word_document() const {
        std::string wd = fib(std::max(wd_size, TEXT_AT + text.size()), static_cast<std::uint32_t>(repeat * text.size()));
        wd.replace(TEXT_AT, text.size(), text);
        set_word(wd, 66, 0);
        set_word(wd, 67, static_cast<std::uint32_t>(clx_size()));
        for (const auto& [w, v] : words)
            set_word(wd, w, v);
        return wd;
    }
    std::string table() const {
        std::string t;
        t += '\x02';
        t += le32(static_cast<std::uint32_t>(clx_size() - 5));
        for (std::uint32_t k = 0; k <= repeat; ++k)
            t += le32(static_cast<std::uint32_t>(k * text.size()));
        for (std::uint32_t k = 0; k < repeat; ++k) {
            t += le16(0);
            t += le32(static_cast<std::uint32_t>(TEXT_AT * 2) | 0x40000000u);
            t += le16(0);
        }
        return t + extra_table;
    }
    std::string bytes() const {
        core_cfb::Writer w;
        (void)w.add_stream("WordDocument", word_document());
        (void)w.add_stream("0Table", table());
        for (const auto& [name, data] : streams)
            (void)w.add_stream(name, data);
        return w.finish().value();
    }
};

inline std::string cfb_with(const std::vector<std::pair<std::string, std::string>>& streams) {
    core_cfb::Writer w;
    for (const auto& [name, data] : streams)
        (void)w.add_stream(name, data);
    return w.finish().value();
}

} // namespace docbin_test
