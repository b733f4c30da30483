/*
 * Runs a list of display items through the exporter's own drawing code onto a single page and
 * hands back the finished PDF bytes or the write error.
 */
#include "scribola_pdf_testing/page.hpp"

#include "exporter.hpp"

#include <set>

namespace scribola_pdf_testing {

core_base::Result<std::string, drevik_pdf::write::WriteError>
page_of(const scribola_doc::Document& doc, const std::vector<scribola_layout::display::Draw>& items,
        double width, double height) {
    const scribola_layout::DocLayout layout;
    const scribola_pdf::PdfOptions options;
    const std::set<std::uint32_t> none;
    scribola_pdf::Exporter ex(doc, layout, options, none);
    auto writer = drevik_pdf::write::Writer::new_with_language({}, {}, std::nullopt);
    auto& surface = writer.start_page(width, height);
    for (const auto& item : items) ex.draw_item(surface, item);
    // All drawing has to be done by now, since finish is called on the writer as an rvalue.
    return std::move(writer).finish();
}

} // namespace scribola_pdf_testing
