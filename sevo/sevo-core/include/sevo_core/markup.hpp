#pragma once
// The display reader of message markup for the conversation views, toasts
// and notifications: a text cut into display blocks (paragraph lines, fenced
// code, quote lines, list items, blank lines) and each line into styled
// inline spans. It never fails and keeps no state. Here an inline-code
// backtick opens anywhere, without a word boundary before it.
//
// Also the fold with which filters and completion lists compare names.
#include <string>
#include <string_view>
#include <vector>

#include "core_views/markup.hpp"

namespace sevo_core::markup {

// The types are those of the editor's reader, which this one shares; the
// two differ only in how they read.
using core_views::markup::Block;
using core_views::markup::Look;
using core_views::markup::Span;

// The blocks of a whole markup text in text order; never empty.
std::vector<Block> blocks(std::string_view text);

// The spans of one line or fragment of text inside emphasis of the look `outer`
// (`Plain` at the top level), in text order; empty for an empty text.
std::vector<Span> spans(std::string_view text, Look outer = Look::Plain);

// What markup shows, as one line of plain text for lists, previews, search
// hits and the palette: the texts of every block's spans without their marks
// and link targets (a mention reads "@Name", a custom emoji ":name:"), a list
// item after its marker,
// the code of a fence without the fence and with its line breaks as spaces;
// blank lines are dropped and the blocks joined by one space.
std::string plain(std::string_view text);

// The folded form of a name: lower case, with the marks taken off a fixed set
// of accented letters, so that "ŽLUŤOUČKÝ Kůň" and "zlutoucky kun" compare
// equal. Other letters keep their marks (ã, ñ, ø, ő, ű), and ß stays.
std::string fold(std::string_view text);

} // namespace sevo_core::markup
