// Message markup comes from other people: any bytes must read without a
// crash, give at least one block and never an empty span.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core_views/markup.hpp"
#include "sevo_core/markup.hpp"

namespace {
template <class Span> void check_spans(const std::vector<Span>& spans) {
    for (const Span& s : spans)
        if (s.text.empty()) std::abort();
}

template <class Block> void check_blocks(const std::vector<Block>& blocks) {
    if (blocks.empty()) std::abort();
    for (const Block& b : blocks) {
        if (auto* p = std::get_if<typename Block::Paragraph>(&b.kind)) check_spans(p->spans);
        if (auto* q = std::get_if<typename Block::Quote>(&b.kind)) check_spans(q->spans);
        if (auto* i = std::get_if<typename Block::Item>(&b.kind)) check_spans(i->spans);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    check_blocks(sevo_core::markup::blocks(text));
    check_blocks(core_views::markup::blocks(text));
    check_spans(sevo_core::markup::spans(text, sevo_core::markup::Look::Italic));
    (void)sevo_core::markup::fold(text);
    return 0;
}
