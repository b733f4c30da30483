#pragma once
// Header and footer editing for the command table (internal): opening a
// page's header or footer, making one where a page has none, and closing the
// editing, which drops the ones made here and left empty.
#include <cstdint>
#include <vector>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::insert {

CmdResult edit_header(Session& s, const jsonkit::Value& args);
CmdResult edit_footer(Session& s, const jsonkit::Value& args);
CmdResult create_header(Session& s, const jsonkit::Value& args);
CmdResult create_footer(Session& s, const jsonkit::Value& args);
CmdResult close_header(Session& s, const jsonkit::Value& args);
CmdResult remove_empty_headers(Session& s, const jsonkit::Value& args);
// Filling a header or footer with text or a preset, page numbers, and
// taking headers or footers off the sections.
CmdResult header(Session& s, const jsonkit::Value& args);
CmdResult footer(Session& s, const jsonkit::Value& args);
CmdResult page_number(Session& s, const jsonkit::Value& args);
CmdResult remove_header(Session& s, const jsonkit::Value& args);
CmdResult remove_footer(Session& s, const jsonkit::Value& args);
// Moving between the headers and footers the sections name, linking a
// section's headers or footers to the previous section's, and their distances.
CmdResult next_part(Session& s, const jsonkit::Value& args);
CmdResult previous_part(Session& s, const jsonkit::Value& args);
CmdResult link_to_previous(Session& s, const jsonkit::Value& args);
CmdResult position(Session& s, const jsonkit::Value& args);
// Page breaks, a blank page and the cover page.
CmdResult page_break(Session& s, const jsonkit::Value& args);
CmdResult blank_page(Session& s, const jsonkit::Value& args);
CmdResult cover_page(Session& s, const jsonkit::Value& args);

// The parts of `Session::new_parts` that are still headers or footers of one
// paragraph with no text and no objects, in that list's order.
std::vector<std::uint32_t> empty_created_parts(const Session& s);
// Takes the parts out of every section's header and footer slots and out of
// the document; answers whether any part was removed.
bool remove_header_parts(scribola_doc::Document& doc, const std::vector<std::uint32_t>& ids);

} // namespace scribola_engine::cmd::insert

namespace scribola_engine::cmd::tools {

// Moves the caret to the start of the header or footer `step` places on in
// the list the sections name (headers, then footers, no part twice).
CmdResult header_footer_step(Session& s, int step);

} // namespace scribola_engine::cmd::tools
