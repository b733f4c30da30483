// Markdown comes from any file: any bytes must read and import without a
// crash, keep only safe links (or the empty target of "[a]()") and give a
// document with a body; what the writer makes of the result must read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scribola_doc/document.hpp"
#include "scribola_doc/link.hpp"
#include "scribola_formats/markdown.hpp"

namespace {

void check_links(const std::vector<scribola_formats::model::FBlock> &blocks) {
    using namespace scribola_formats::model;
    for (const FBlock &b : blocks) {
        if (const Para *p = b.para()) {
            for (const Inline &i : p->inlines)
                if (auto *t = std::get_if<Text>(&i))
                    if (t->fmt.link && !t->fmt.link->empty() && !scribola_doc::link::is_safe_href(*t->fmt.link))
                        std::abort();
        } else if (const FTable *t = b.table()) {
            for (const auto &row : t->rows)
                for (const Cell &c : row)
                    check_links(c.blocks);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    auto doc = scribola_formats::markdown::parse(text);
    check_links(doc.blocks);
    if (doc.blocks.empty())
        std::abort();
    auto again = scribola_formats::markdown::parse(scribola_formats::markdown::export_flow(doc));
    check_links(again.blocks);
    if (scribola_formats::markdown::import(text).body.empty())
        std::abort();
    return 0;
}
