#pragma once
// Chat message markup, the text form of chat messages, posts and drafts: one
// line per paragraph with quote, bullet, number and code-fence prefixes and
// inline marks for bold, italic, strikethrough, code, links and mentions. The
// format has no escape character in either direction.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace scribola_doc {
class Document;
} // namespace scribola_doc

namespace richtext_model::markup {

// A person's id for a mention name (given without the "@"), or nothing.
using Resolver = std::function<std::optional<std::string>(std::string_view name)>;

// The document (left unchanged) as markup; one empty paragraph gives "".
std::string write(const scribola_doc::Document &doc);
// Markup as a new document of at least one paragraph; mentions come in as
// text linked to their mention link.
scribola_doc::Document read(std::string_view text, const Resolver &resolver);

} // namespace richtext_model::markup
