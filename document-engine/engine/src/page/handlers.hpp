#pragma once
// The page commands (layout.*): the sections a command changes and the
// handlers of the command table (internal).
#include <cstddef>
#include <functional>
#include <vector>

#include "scribola_doc/section.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::page {

// The position of the focus's section in `Document::sections`.
std::size_t section_index_of_focus(const Session& s);
// The keys (end block indices) of every section the selection touches.
std::vector<std::size_t> sections_in_selection(const Session& s);
// Whether the selection is text of the main story outside tables.
bool selection_sectionable(const Session& s);
// The focus section's properties (the defaults when there is none).
scribola_doc::section::SectionProps sect(const Session& s);
// The focus section in the document form (null when it cannot be written).
jsonkit::Value sect_json(const Session& s);
using SectionChange = std::function<void(scribola_doc::section::SectionProps&)>;
// Applies the change to every section the selection touches.
void change_sections(Session& s, const SectionChange& change);
// The same, answering the focus section in the document form.
jsonkit::Value update_sections(Session& s, const SectionChange& change);

namespace handlers {
CmdResult orientation(Session& s, const jsonkit::Value& args);
CmdResult vertical_align(Session& s, const jsonkit::Value& args);
CmdResult section_rtl(Session& s, const jsonkit::Value& args);
CmdResult different_first_page(Session& s, const jsonkit::Value& args);
CmdResult different_odd_even(Session& s, const jsonkit::Value& args);
CmdResult page_number_format(Session& s, const jsonkit::Value& args);
CmdResult section(Session& s, const jsonkit::Value& args);
CmdResult size(Session& s, const jsonkit::Value& args);
CmdResult margins(Session& s, const jsonkit::Value& args);
CmdResult page_setup(Session& s, const jsonkit::Value& args);
CmdResult columns(Session& s, const jsonkit::Value& args);
CmdResult break_(Session& s, const jsonkit::Value& args);
CmdResult line_numbers(Session& s, const jsonkit::Value& args);
CmdResult hyphenation(Session& s, const jsonkit::Value& args);
CmdResult manual_hyphenation(Session& s, const jsonkit::Value& args);
CmdResult document_grid(Session& s, const jsonkit::Value& args);
CmdResult text_direction(Session& s, const jsonkit::Value& args);
} // namespace handlers

} // namespace scribola_engine::cmd::page
