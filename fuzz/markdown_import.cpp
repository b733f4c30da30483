// Markdown comes from any file: any bytes must read and import without a
// crash, keep only safe links and give a document with a body; what the
// writer makes of the result must read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "side_format_links.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_formats/markdown.hpp"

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
