#pragma once
// The step every outgoing format shares: the editor's document with its
// mentions turned into linked text, as the side-format document the writers
// walk; and the paragraphs of such a document in reading order.
#include <vector>

namespace scribola_doc {
class Document;
} // namespace scribola_doc
namespace scribola_formats::model {
struct FDoc;
struct FBlock;
struct Para;
} // namespace scribola_formats::model

namespace richtext_model {

// The document (left unchanged) as a side-format document, each mention
// object of a top-level paragraph written as "@" + name linked to the
// mention link of its id.
scribola_formats::model::FDoc export_doc(const scribola_doc::Document &doc);

// The paragraphs of the blocks in reading order: a table gives its cells'
// paragraphs row by row (nested tables the same way), covered cells none.
std::vector<const scribola_formats::model::Para *>
para_list(const std::vector<scribola_formats::model::FBlock> &blocks);

} // namespace richtext_model
