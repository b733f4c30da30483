#pragma once
// The HTML reader: a forgiving single-pass reader of HTML text (files, mail
// bodies, the clipboard) into the side-format model, and the escaping and
// character-reference functions every HTML-related piece shares.
//
// HTML here is outside input: script, style, noscript, template and textarea
// content is skipped, only presentational attributes and inline styles are
// read, links pass the safe-link check and pictures come from data: URIs (or
// a loader the caller trusts). Fixed caps bound the work on hostile input.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "scribola_formats/model.hpp"

namespace scribola_formats::html {

// ---- escaping and character references --------------------------------------

// Text escaped for element content and double-quoted attribute values.
std::string esc(std::string_view text);
// Every character reference that decode_entity accepts replaced, in one pass.
std::string unescape(std::string_view text);
// The characters that the body of one reference (between "&" and ";") stands
// for, or nothing.
std::optional<std::string> decode_entity(std::string_view body);

// ---- tokenizer ------------------------------------------------------------------

using Attrs = std::vector<std::pair<std::string, std::string>>;

struct StartTag {
    std::string name; // lower case
    Attrs attrs;      // names lower case, values with references decoded
    bool self_closing = false;
};
struct EndTag {
    std::string name;
};
struct TextTok {
    std::string text; // comments and declarations come out empty
};
using Token = std::variant<StartTag, EndTag, TextTok>;

struct Tokenizer {
    std::string_view input;
    std::size_t pos = 0;
};

// The next token, or nothing at the end of the input.
std::optional<Token> next_token(Tokenizer &t);

// ---- reader routines --------------------------------------------------------------

// The leading run of ASCII letters, digits, ":" and "-", lower-cased.
std::string tag_name(std::string_view after_lt);
// A "width"/"height" attribute in pixels ("px" optional); nothing for a
// percentage or another text.
std::optional<float> px_attr(const Attrs &attrs, std::string_view name);
// A picture inline from PNG, JPEG, GIF, WebP or BMP bytes, sized in points
// (natural size 0.75 pt per pixel, at most 468 pt wide); nothing for other
// bytes.
std::optional<model::Picture> picture_inline(std::optional<float> width,
                                             std::optional<float> height, std::string alt,
                                             model::PictureBytes bytes);
// "top", "middle"/"center" or "bottom" in any case.
std::optional<model::VAlign> v_align(std::string_view value);
// Runs of ASCII white space as one space, trimmed; unchanged when verbatim.
std::string ruby_text(bool preformatted, std::string_view text);
// A CSS length or font-size keyword in points.
std::optional<float> css_len_pt(std::string_view value);
// The element kind (0 inline ... 10 head, 255 for names not listed) and the
// level byte (heading digit; 0 bullets, 1 numbers for lists).
std::pair<std::uint8_t, std::uint8_t> block_kind(std::string_view name);

// ---- reading ----------------------------------------------------------------------

// Turns the trimmed source of an image that is not a data: URI into picture
// bytes. Only callers that trust the HTML and its references pass one.
using PictureLoader = std::function<std::optional<model::PictureBytes>(std::string_view)>;

// Reads HTML text into the side-format model. Never fails.
model::FDoc parse_with(std::string_view html, const PictureLoader &loader);
// parse_with without a loader (only data: URI pictures survive).
model::FDoc read(std::string_view html);

// HTML text as a new document with the default page (612 x 792 pt, 72 pt
// margins, header and footer 36 pt from the edge). Fetches nothing.
scribola_doc::Document import(std::string_view html);
// HTML text as a new document with the caller's loader and section.
scribola_doc::Document import_on(std::string_view html, const PictureLoader &loader,
                                 const model::SectionProps &section);

// The text of an HTML file's bytes: by byte-order mark, else by the charset
// or encoding declared in the first 2048 bytes, else as UTF-8 or the
// plain-text decoder's guess.
std::string decode(std::string_view bytes);

// ---- writing ----------------------------------------------------------------------

// The document as a complete HTML5 file in its language ("en" when it has
// none).
std::string export_(const scribola_doc::Document &doc);
std::string export_flow(const model::FDoc &doc, std::string_view lang);
// The document's body as a bare fragment for the clipboard: a charset
// declaration and the blocks, no head, title or style sheet.
std::string export_fragment(const scribola_doc::Document &doc);
// The inline content of one paragraph or cell.
std::string inlines_html(const std::vector<model::Inline> &inlines);

} // namespace scribola_formats::html
