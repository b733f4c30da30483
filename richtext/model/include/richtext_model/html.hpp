#pragma once
// HTML out and in for mail bodies and the clipboard. The writer gives one
// self-contained fragment with inline CSS; the reader goes through the
// document engine's HTML import after two rewrites (mention spans back to
// mention links, Word list paragraphs to lists).
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scribola_formats/model.hpp"

namespace scribola_doc {
class Document;
namespace table {
struct Table;
} // namespace table
} // namespace scribola_doc

namespace richtext_model::html {

// One picture handed out in content-id mode.
struct Attachment {
    std::string content_id;  // "image{n}@richtext"
    std::string_view mime;   // static text
    scribola_formats::model::PictureBytes bytes; // shared with the document
};

struct Output {
    std::string html;
    std::vector<Attachment> attachments; // empty unless content ids were asked for
};

// What a table's look gives one cell: its borders and shading (absent when
// the look sets none) and the character formatting under its runs' own.
struct BakedLook {
    std::optional<scribola_formats::model::Borders> borders;
    std::optional<scribola_formats::model::Rgb> shading;
    scribola_doc::props::CharProps chr;
};
// The look of the cell at (row, index within the row) of a table.
using CellLookFn = std::function<BakedLook(const scribola_doc::Document &,
                                           const scribola_doc::table::Table &, std::size_t row,
                                           std::size_t cell)>;

// Writes every table's looks into the cells of the document, nested tables
// included: each table's looks are all taken before any of its cells change.
void bake_tables(scribola_doc::Document &doc, const CellLookFn &look);

// The document (left unchanged) as HTML. With `cid`, pictures refer to
// "cid:" ids and come back as attachments; else they are data URIs. A body
// holding a table at its top level is written from a copy with every table's
// look (its style, look flags and own formatting) baked into its cells.
Output write(const scribola_doc::Document &doc, bool cid);

// Mention spans as the writer makes them turned back into mention links.
std::string rewrite_mention_spans(std::string_view html);
// HTML text as a new document; only data: URI pictures are taken.
scribola_doc::Document read(std::string_view html);

} // namespace richtext_model::html
