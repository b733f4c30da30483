// Reads arbitrary bytes as a Word 2003 XML document. A conversion that
// succeeds gives a package with a main part (held as elements) and its content
// types, within the package limits, which the main reader then reads without
// failing on the main part's root.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scribola_docx/flat.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/xml.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto pkg = scribola_docx::wordml2003::read(bytes);
    if (!pkg)
        return 0;
    const auto main = pkg->deferred.find("word/document.xml");
    if (main == pkg->deferred.end() || !main->second.elements || !pkg->parts.count("[Content_Types].xml") ||
        !pkg->parts.count("_rels/.rels") || !pkg->parts.count("word/styles.xml"))
        std::abort();
    std::uint64_t total = 0;
    for (const auto& [name, block] : pkg->parts)
        total += block->size();
    total += main->second.elements->size();
    if (total > 4 * static_cast<std::uint64_t>(size) + (1u << 20) && total > scribola_docx::package::MAX_TOTAL)
        std::abort();
    auto doc = scribola_docx::read::read_main_part(*pkg);
    if (!doc && doc.error().kind == scribola_docx::DocxError::Kind::NotWordDocument)
        std::abort();
    return 0;
}
