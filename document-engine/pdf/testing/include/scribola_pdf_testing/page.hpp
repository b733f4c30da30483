#pragma once
// Display items drawn by the PDF painter on a page of their own, for the page
// renderer's tests that hold its output beside their own pixels.
#include "scribola_doc/document.hpp"
#include "scribola_layout/display.hpp"

#include <drevik_pdf/write.hpp>

#include <string>
#include <vector>

namespace scribola_pdf_testing {

// A one-page PDF `width` × `height` points with `items` drawn in order, as the
// exporter draws a page's display items (default options, no layout).
core_base::Result<std::string, drevik_pdf::write::WriteError>
page_of(const scribola_doc::Document& doc, const std::vector<scribola_layout::display::Draw>& items,
        double width, double height);

} // namespace scribola_pdf_testing
