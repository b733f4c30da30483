// Reads arbitrary bytes as the content of one paragraph of a Word package
// that also holds a picture and a chart part: the drawing readers (frames,
// shapes, groups, VML) take whatever comes; what reads must write, and what is
// written must read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core_zip/zip.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"
#include "scribola_docx/xml.hpp"

namespace {

std::string declarations() {
    std::string out;
    for (const auto& ns : scribola_docx::xml::namespaces()) {
        out += " xmlns:";
        out += ns.prefix;
        out += "=\"";
        out += ns.uri;
        out += '"';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string decls = declarations();
    static const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    std::string_view content(reinterpret_cast<const char*>(data), size);
    core_zip::Writer zip;
    auto add = [&](std::string_view name, std::string_view bytes) { (void)zip.add(name, bytes); };
    add("_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"word/document.xml\"/>"
                       "</Relationships>");
    add("word/document.xml", "<w:document" + decls + "><w:body><w:p>" + std::string(content) +
                                 "</w:p></w:body></w:document>");
    add("word/_rels/document.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId7\" Type=\"" + rel + "image\" Target=\"media/pic.png\"/><Relationship Id=\"rId9\" Type=\"" + rel +
        "chart\" Target=\"charts/chart1.xml\"/></Relationships>");
    add("word/media/pic.png", "\x89PNG\r\n\x1a\n");
    add("word/charts/chart1.xml", "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/>");
    if (!zip.finish())
        return 0;
    auto doc = scribola_docx::read::read(zip.take());
    if (!doc)
        return 0;
    auto written = scribola_docx::write::write_as(*doc, scribola_docx::Flavor::Document);
    if (!written)
        std::abort();
    if (!scribola_docx::read::read(*written))
        std::abort();
    return 0;
}
