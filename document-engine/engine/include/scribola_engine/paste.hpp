#pragma once
// The paste engine's readers: the paragraph visitor, the HTML of a clipboard
// text, and documents read from the clipboard turned into fragments that fit
// the session's document.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include <string>
#include <variant>

#include "core_base/result.hpp"
#include "scribola_doc/fragment.hpp"
#include "scribola_engine/forward.hpp"

namespace jsonkit {
class Value;
}

namespace scribola_engine::cmd::paste {

// Clipboard flavours are outside input: an "html" or "rtf" member longer than
// this is passed over by the automatic choice.
inline constexpr std::size_t MAX_FLAVOUR_BYTES = 16u << 20;

// What a paste inserts: a fragment with every property of the model, or plain
// text whose line breaks are "\n".
struct Rich {
    scribola_doc::Fragment fragment;
};
struct Text {
    std::string text;
};
using PasteContent = std::variant<Rich, Text>;

// Chooses what a paste inserts from the host's flavours ("text", "html",
// "rtf") and the session's own clipboard: the session's fragment while the
// host's text shows that the system clipboard still holds it, else the HTML
// (then RTF) read into a fragment, else the text; "the clipboard is empty".
core_base::Result<PasteContent, CmdError> paste_content(Session& s, const jsonkit::Value& args);

// A fragment read from the "html" member, else from "rtf", when the document
// read holds anything worth pasting. Reading merges the source's media,
// lists, styles and revisions into the session's document.
std::optional<scribola_doc::Fragment> rich_fragment(Session& s, const jsonkit::Value& args);

// Inserts the fragment at the caret, replacing the selection; under tracked
// changes the pasted content is marked inserted (or as a move's destination).
// The caret ends right after the pasted content.
core_base::Result<void, CmdError> insert(Session& s, scribola_doc::Fragment fragment);

// Pastes plain text with the typing properties at the caret, one paragraph per
// line. Never completes a tracked move.
core_base::Result<void, CmdError> insert_text(Session& s, std::string_view text);

// Restyles the fragment to look like the text at the caret: paragraph
// properties of the caret's paragraph, the typing character properties, and
// of the runs' own only bold, italic, strikethrough, underline, link and
// revision marks.
void merge_formatting(const Session& s, scribola_doc::Fragment& fragment);

// Line ends as the typing primitive reads them: every CR LF, then every LF,
// becomes a CR (a paragraph break).
std::string paragraph_breaks(std::string_view text);

// The text trimmed of Unicode white space at both ends; bytes that are not
// UTF-8 are kept.
std::string_view trim_unicode(std::string_view s);

// Hands every paragraph of the block to the visitor, table cells included,
// making shared cell blocks the table's own first. Tables nested more than 64
// levels below the block are left alone. Callers pass depth 0.
void visit_paras_mut(scribola_doc::Block& block, std::size_t depth,
                     const std::function<void(scribola_doc::Paragraph&)>& visit);

// The copied HTML of a clipboard text: behind a "Version:" header the bytes
// between its StartFragment and EndFragment offsets when they are sound, else
// from the first "<"; any other text whole. Always a slice of `text`.
std::string_view html_fragment(std::string_view text);

using CssLength = std::function<std::optional<float>(std::string_view)>;

// The left and right indents (points) that the clipboard's style sheets give
// "blockquote"; 36 each unless a rule says otherwise.
std::pair<float, float> quote_margins(std::string_view text, const CssLength& css_len_pt);

// The clipboard HTML read into a document through the session's HTML reader,
// quotation paragraphs turned into indented plain paragraphs.
scribola_doc::Document html_document(const Session& s, std::string_view text);

// Renumbering of a pasted document's revision numbers into the session's
// revisions list: nothing for a number that has no place there.
using RevisionMap = std::function<std::optional<std::uint32_t>(std::uint32_t)>;

// Moves the source's media, list definitions, missing styles and revision
// records into the session's document and gives the source's body as a
// fragment whose references point at them. Changes the session's document
// at once, whether or not the fragment is pasted afterwards. Pictures wider
// than the narrowest text are shrunk to it unless `fit_pictures` is false:
// the text of a file inserted into the document comes in the same way, so
// that its references stay sound, but keeps its pictures' size.
scribola_doc::edit::Fragment fragment_from_doc(Session& s, scribola_doc::Document source, bool fit_pictures = true);

// Renumbers the revisions of the formatting changes of a table, its rows and
// cells, and of the tables in its cells (to 64 levels).
void remap_table_revisions(scribola_doc::Block& block, std::size_t depth, const RevisionMap& map);

} // namespace scribola_engine::cmd::paste
