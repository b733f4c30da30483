// RTF comes from files and the clipboard: any bytes must read and import
// without a crash, keep only safe links, give a document with a body, and
// what the writer makes of it must read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "side_format_links.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_formats/rtf.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view rtf(reinterpret_cast<const char *>(data), size);
    auto parsed = scribola_formats::rtf::parse(rtf);
    if (!parsed.ok())
        return 0;
    check_links(parsed.value().body.blocks);
    auto doc = scribola_formats::rtf::import(rtf);
    if (!doc.ok() || doc.value().body.empty())
        std::abort();
    const std::string out = scribola_formats::rtf::export_(doc.value());
    for (unsigned char c : out)
        if (c >= 0x80)
            std::abort();
    if (!scribola_formats::rtf::parse(out).ok())
        std::abort();
    return 0;
}
