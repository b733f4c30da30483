#pragma once
// Value readers the numbering and settings readers call whose own versions
// come with the property readers. // replaced at merge
#include <optional>
#include <string>
#include <string_view>

#include "read/story.hpp"

namespace scribola_docx::read {

// A measure in points from a value in units of 1/divisor point, or with a
// unit suffix ("pt", "in", "cm", "mm", "pc", "pi", "px", "emu"). // replaced at merge
std::optional<float> parse_measure(std::string_view text, double divisor);
// A "w:jc" value as an alignment. // replaced at merge
scribola_doc::props::Align para_align(std::string_view value);
// A style id as the model uses it. // replaced at merge
std::string map_style_id(const ReadCtx& ctx, std::string_view id);

// Note properties of a section or the settings. // replaced at merge
void read_note_props(const El& pr, scribola_doc::section::NoteProps& out, bool with_format);
// A picture a relationship points to, into the document's media; its media
// name. // replaced at merge
std::optional<std::string> import_media(ReadCtx& ctx, const Rels& rels, std::string_view id);

} // namespace scribola_docx::read
