#pragma once
// Literal texts that every match of a pattern contains (see prefilter.cpp).
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace highlight {

// Texts at least one of which every match contains; nullopt when the
// pattern requires none that can be told.
std::optional<std::vector<std::string>> required_texts(std::string_view pattern);
// The bytes that the first character of every match starts with; nullopt
// when the pattern can match empty text or the reading is unsure.
std::optional<std::bitset<256>> first_bytes(std::string_view pattern);
// What every match of a pattern starts with: a stretch of `bytes`, then
// one of `texts`.
struct LeadIn {
    std::bitset<256> bytes;
    std::vector<std::string> texts; // in byte order
    std::bitset<256> starts;        // the texts' first bytes
    // False when no match can start at `at` in the subject.
    bool allows(std::string_view subject, std::size_t at) const;
    // Every place from `from` on that `allows` says yes to, in order.
    void places(std::string_view subject, std::size_t from, std::vector<std::uint32_t>& out) const;

private:
    bool text_at(std::string_view subject, std::size_t q) const;
};
// The lead-in of a pattern, or nullopt when it cannot be told (or is no
// help).
std::optional<LeadIn> lead_in(std::string_view pattern);
// The bytes and byte pairs of a line: a quick "surely not in it" for texts.
class TextPairs {
public:
    void index(std::string_view text);
    // False when the text surely does not occur in the indexed line.
    bool may_hold(std::string_view t) const;
    // A byte pair (first * 256 + second), or a single byte (kByte | byte):
    // false when it surely does not occur.
    static constexpr std::uint32_t kByte = 0x10000;
    bool holds(std::uint32_t key) const {
        return (key & kByte) != 0 ? bytes_.test(key & 0xFF) : pairs_.test(key);
    }

private:
    std::bitset<256> bytes_;
    std::bitset<65536> pairs_;
};

// Required texts (see required_texts) with their byte pairs worked out
// once: the test a pattern makes on every line it meets.
class NeededTexts {
public:
    explicit NeededTexts(std::vector<std::string> texts);
    // As last_start.
    std::size_t last_start(std::string_view subject, const TextPairs* pairs) const;

private:
    // Each text with its first and last pair (or its byte), the texts in
    // order of first pair; `skip` is the first text with another first pair.
    struct Text {
        std::string text;
        std::uint32_t first = 0, last = 0, skip = 0;
    };
    std::vector<Text> texts_;
    bool empty_ = false; // an empty text: found everywhere
};

// Whether the subject contains one of the texts; `pairs`, when given,
// indexes the subject or a line the subject is part of.
bool may_match(const std::vector<std::string>& texts, std::string_view subject,
               const TextPairs* pairs = nullptr);
// The last place in the subject where one of the texts starts (npos: none):
// no match of the pattern starts after it.
std::size_t last_start(const std::vector<std::string>& texts, std::string_view subject,
                       const TextPairs* pairs = nullptr);

// A count such as {2}, {1,} or {,3} at `at` in a pattern (at its '{'):
// the least number it allows (up to 1000) and the place after it; nullopt
// when the brace is not a count (the engine takes it as a letter).
struct Count {
    std::size_t min = 0;
    std::size_t end = 0;
};
std::optional<Count> read_count(std::string_view pattern, std::size_t at);

// The pattern rewritten so that the engine backtracks less: it matches at
// the same places with the same groups (see quicker_form.cpp). A pattern
// the rewriter does not follow comes back unchanged.
std::string quicker_form(std::string_view pattern);

} // namespace highlight
