#pragma once
// Plain text: decoding the bytes of any text-like file whatever their
// encoding (byte-order marks, UTF-16 without a mark, UTF-8, legacy code
// pages guessed by a detector), telling whether bytes are text at all, and
// the plain-text import and export of documents.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scribola_formats/model.hpp"

namespace scribola_doc {
class Document;
}

namespace scribola_formats::txt {

// The text of the bytes, by byte-order mark, UTF-16 without a mark, valid
// UTF-8, else the legacy code page the detector guesses. Malformed input
// becomes U+FFFD; never fails.
std::string decode(std::string_view bytes);
// The bytes decoded in the encoding a label of the Encoding Standard names
// (a byte-order mark overrides it); nothing for an unknown label.
std::optional<std::string> decode_as(std::string_view bytes, std::string_view label);
// Whether the bytes look like text: at most one control character in a
// hundred, no zero byte outside UTF-16, not a PDF.
bool is_text(std::string_view bytes);
// Bytes that are not UTF-8 and carry no mark, decoded by the detector's guess.
std::string legacy(std::string_view bytes);
// UTF-16 in the given byte order; an odd last byte is dropped and unpaired
// surrogates become U+FFFD.
std::string decode_utf16(std::string_view bytes, bool little_endian);

// A document with one plain paragraph per line of the decoded text.
scribola_doc::Document import(std::string_view bytes);
// The document as text: list items with their labels after one tab per
// level, table rows as tab-separated cells, lines ended by CR LF.
std::string export_(const scribola_doc::Document &doc);

// Appends the lines of side-format blocks (see export_).
void block_lines(const std::vector<model::FBlock> &blocks, std::vector<std::string> &lines,
                 model::ListCounter &counter, std::size_t depth);

} // namespace scribola_formats::txt
