// ODT packages come from files: any bytes must open or be refused without a
// crash. Bytes that are not an archive are read as the package's content.xml,
// so the XML reader and the body converter see them too. A document read
// has a body, and what the writer makes of it must read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core_zip/zip.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_formats/odt.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::string package;
    if (bytes.substr(0, 2) != "PK") {
        core_zip::Writer w;
        if (!w.add("mimetype", "application/vnd.oasis.opendocument.text", core_zip::Method::Stored).ok() ||
            !w.add("content.xml", bytes, core_zip::Method::Stored).ok() || !w.finish().ok())
            std::abort();
        package = w.take();
        bytes = package;
    }
    auto doc = scribola_formats::odt::import(bytes);
    if (!doc.ok())
        return 0;
    if (doc.value().body.empty())
        std::abort();
    auto out = scribola_formats::odt::export_(doc.value());
    if (!out.ok())
        std::abort();
    auto again = scribola_formats::odt::import(out.value());
    if (!again.ok() || again.value().body.empty())
        std::abort();
    return 0;
}
