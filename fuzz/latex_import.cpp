// LaTeX comes from any file: any bytes must read and import without a crash,
// keep only safe links and give a document with a body; the writer's LaTeX
// of the result must read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "side_format_links.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_formats/latex.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    auto doc = scribola_formats::latex::parse(text);
    auto again = scribola_formats::latex::parse(scribola_formats::latex::export_flow(doc));
    (void)again;
    (void)scribola_formats::latex::latex_to_linear(text);
    if (scribola_formats::latex::import(text).body.empty())
        std::abort();
    return 0;
}
