// HTML comes from mail and the clipboard: any bytes must read and import
// without a crash, keep only safe links and give a document with a body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "side_format_links.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_formats/html.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view html(reinterpret_cast<const char *>(data), size);
    check_links(scribola_formats::html::read(html).blocks);
    scribola_doc::Document doc = scribola_formats::html::import(html);
    if (doc.body.empty())
        std::abort();
    // Unescaping never grows the text by more than its references allow.
    std::string u = scribola_formats::html::unescape(html);
    if (u.size() > html.size() * 2 + 4)
        std::abort();
    return 0;
}
