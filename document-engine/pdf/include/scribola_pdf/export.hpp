#pragma once
// PDF export of a laid-out document: options, errors, how a laid-out page
// lands on its PDF page, and the two entries (lay out and export; export a
// given layout).
#include <core_base/result.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scribola_layout/para.hpp"

namespace scribola_doc {
class Document;
}
namespace scribola_layout {
struct DocLayout;
}

namespace scribola_pdf {

struct PaperFit {
    std::uint32_t mode = 0; // 1: fit the content onto the paper; else keep the page size
    float width = 0, height = 0;
};

struct PdfOptions {
    std::optional<std::vector<std::uint32_t>> pages; // output order; absent: every page
    std::optional<std::string> title;
    std::optional<std::string> author;
    PaperFit fit;
    bool tagged = true;
    bool markup = false;
    bool balloons = false;
    bool compress = true;
    scribola_layout::NumeralMode numerals = scribola_layout::NumeralMode::Arabic;
};

struct PdfError {
    enum Kind : std::uint8_t { NoPages, NoSuchPage, Write };
    Kind kind = Write;
    std::uint32_t page = 0; // NoSuchPage: 1-based
    std::string text;       // Write

    std::string display() const;
    std::string message() const { return display(); }
};

struct PagePlacement {
    float width = 0, height = 0, content_width = 0;
    float scale = 1, offset_x = 0, offset_y = 0;
};

// Where a laid-out page of width w and height h, with a balloon column of
// width b, lands on its PDF page.
PagePlacement page_placement(float w, float h, float b, const PaperFit& fit);

// A created date of the document's properties as a PDF date: year, month,
// day, hour, minute, second; nothing when it does not read.
struct PdfDate {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool operator==(const PdfDate&) const = default;
};
std::optional<PdfDate> parse_created(std::string_view created);
// Keywords split at ";" and ",", trimmed, empty ones dropped.
std::vector<std::string> split_keywords(std::string_view keywords);

// Lays the document out and exports it.
core_base::Result<std::string, PdfError> export_document(const scribola_doc::Document& doc,
                                                         const PdfOptions& options);
// Exports a layout the caller made.
core_base::Result<std::string, PdfError> export_layout(const scribola_doc::Document& doc,
                                                       const scribola_layout::DocLayout& layout,
                                                       const PdfOptions& options);
// Exports the layout `make` returns, which nothing else reads: each page's
// layout is let go once drawn. It may come without its line index, which is
// built here when bookmarks need it. A font that cannot be embedded asks
// `make` for the layout again, for the pass that draws it as outlines.
core_base::Result<std::string, PdfError> export_made_layout(const scribola_doc::Document& doc,
                                                            const std::function<scribola_layout::DocLayout()>& make,
                                                            const PdfOptions& options);

} // namespace scribola_pdf
