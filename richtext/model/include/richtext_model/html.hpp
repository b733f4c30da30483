#pragma once
// HTML out and in for mail bodies and the clipboard. The writer gives one
// self-contained fragment with inline CSS; the reader goes through the
// document engine's HTML import after two rewrites (mention spans back to
// mention links, Word list paragraphs to lists).
#include <string>
#include <string_view>
#include <vector>

#include "scribola_formats/model.hpp"

namespace scribola_doc {
class Document;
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

// The document (left unchanged) as HTML. With `cid`, pictures refer to
// "cid:" ids and come back as attachments; else they are data URIs.
Output write(const scribola_doc::Document &doc, bool cid);

// Mention spans as the writer makes them turned back into mention links.
std::string rewrite_mention_spans(std::string_view html);
// HTML text as a new document; only data: URI pictures are taken.
scribola_doc::Document read(std::string_view html);

} // namespace richtext_model::html
