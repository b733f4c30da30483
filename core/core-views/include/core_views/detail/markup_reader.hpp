#pragma once
// The one implementation behind both markup readers (core_views::markup and
// sevo_core::markup). The readers differ in a single rule, whether the
// inline-code backtick needs a word boundary before it; both give the Span
// and Block types of core_views/markup.hpp, which the templates below fill.
//
// Text is decoded from UTF-8 once per call. Bytes that are not valid UTF-8
// are kept: each becomes the code point U+DC80 + byte (a lone surrogate,
// which valid UTF-8 never yields) and is written back as the same byte, so
// no input is altered or lost.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core_views::markup::detail {

std::u32string decode(std::string_view utf8);
void encode(std::string& out, std::u32string_view cps);
inline std::string encode(std::u32string_view cps) {
    std::string s;
    encode(s, cps);
    return s;
}

// The Unicode White_Space property.
bool is_whitespace(char32_t c);
// Unicode letters and digits (the Alphabetic or Numeric property).
bool is_alphanumeric(char32_t c);

struct Rules {
    bool code_needs_boundary = true;
};

// Receives spans in text order; `look` is the Look value as a byte.
class SpanSink {
public:
    virtual void span(std::string text, std::optional<std::string> link, std::uint8_t look) = 0;

protected:
    ~SpanSink() = default;
};

void read_spans(std::u32string_view text, std::uint8_t outer, Rules rules, SpanSink& out);

// One block as cut from the text; `line` is the text whose spans the block
// shows (a view into the decoded text).
struct RawBlock {
    enum class Kind : std::uint8_t { Paragraph, Code, Quote, Item, Blank } kind;
    std::u32string_view line;
    std::string lang{};   // Code
    std::string text{};   // Code
    std::string marker{}; // Item
    bool ordered = false;
};

std::vector<RawBlock> read_blocks(std::u32string_view text);

template <class Span> class Collect final : public SpanSink {
public:
    std::vector<Span> spans;
    void span(std::string text, std::optional<std::string> link, std::uint8_t look) override {
        spans.push_back(
            Span{std::move(text), std::move(link), static_cast<decltype(Span::look)>(look)});
    }
};

template <class Span>
std::vector<Span> spans_of(std::u32string_view text, std::uint8_t outer, Rules rules) {
    Collect<Span> collect;
    read_spans(text, outer, rules, collect);
    return std::move(collect.spans);
}

template <class Block> std::vector<Block> blocks_of(std::string_view text, Rules rules) {
    using Span = typename decltype(Block::Paragraph::spans)::value_type;
    const std::u32string cps = decode(text);
    std::vector<RawBlock> raw = read_blocks(cps);
    std::vector<Block> out;
    out.reserve(raw.size());
    for (RawBlock& b : raw) {
        switch (b.kind) {
        case RawBlock::Kind::Paragraph:
            out.push_back(Block{typename Block::Paragraph{spans_of<Span>(b.line, 0, rules)}});
            break;
        case RawBlock::Kind::Code:
            out.push_back(Block{typename Block::Code{std::move(b.lang), std::move(b.text)}});
            break;
        case RawBlock::Kind::Quote:
            out.push_back(Block{typename Block::Quote{spans_of<Span>(b.line, 0, rules)}});
            break;
        case RawBlock::Kind::Item:
            out.push_back(Block{typename Block::Item{std::move(b.marker),
                                                     spans_of<Span>(b.line, 0, rules), b.ordered}});
            break;
        case RawBlock::Kind::Blank: out.push_back(Block{typename Block::Blank{}}); break;
        }
    }
    return out;
}

} // namespace core_views::markup::detail
