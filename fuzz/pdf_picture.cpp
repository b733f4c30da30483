// A page exported to PDF with the input as its page picture, stretched and
// tiled: probing, JPEG pass-through, decoding, metafile vectors and their
// text all take the picture drawer's road.
#include "scribola_doc/document.hpp"
#include "scribola_pdf/export.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto doc = scribola_doc::Document::new_();
    doc.media["pic"] = scribola_doc::Bytes(std::vector<std::uint8_t>(data, data + size));
    for (const char* fill : {"stretch", "tile"}) {
        doc.settings.mut().page_picture = scribola_doc::PagePicture{"pic", fill, ""};
        scribola_pdf::PdfOptions options;
        options.compress = false;
        (void)scribola_pdf::export_document(doc, options);
    }
    return 0;
}
