// Opens arbitrary bytes as a Word package and reads its main part; a document
// that reads must write, and what is written must read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scribola_docx/package.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto pkg = scribola_docx::package::open_zip(bytes);
    if (!pkg)
        return 0;
    (void)scribola_docx::package::read_content_types(*pkg);
    auto doc = scribola_docx::read::read_main_part(*pkg);
    if (!doc)
        return 0;
    auto written = scribola_docx::write::write_as(*doc, scribola_docx::Flavor::Document);
    if (!written)
        std::abort();
    if (!scribola_docx::read::read(*written))
        std::abort();
    return 0;
}
