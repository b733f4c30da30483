#pragma once
// The handlers of the file commands for the command table (internal).
#include <memory>

#include "scribola_engine/cmd.hpp"
#include "scribola_engine/io.hpp"

namespace scribola_layout {
struct DocLayout;
}
namespace scribola_engine::session {
struct DocLayout;
}

namespace scribola_engine::cmd::file {

CmdResult rename(Session& s, const jsonkit::Value& args);
CmdResult new_document(Session& s, const jsonkit::Value& args);
CmdResult open(Session& s, const jsonkit::Value& args);
CmdResult save(Session& s, const jsonkit::Value& args);
CmdResult save_as(Session& s, const jsonkit::Value& args);
CmdResult encrypt(Session& s, const jsonkit::Value& args);
CmdResult export_pdf(Session& s, const jsonkit::Value& args);
CmdResult export_png(Session& s, const jsonkit::Value& args);
CmdResult print_markup(Session& s, const jsonkit::Value& args);
CmdResult print(Session& s, const jsonkit::Value& args);
CmdResult close(Session& s, const jsonkit::Value& args);
CmdResult set_author(Session& s, const jsonkit::Value& args);

// Properties, information and privacy (properties.cpp).
CmdResult properties(Session& s, const jsonkit::Value& args);
CmdResult info(Session& s, const jsonkit::Value& args);
CmdResult privacy_options(Session& s, const jsonkit::Value& args);
CmdResult privacy(Session& s, const jsonkit::Value& args);
// {"removePersonalInfo", "removeDateTime"}, the answer of both privacy commands.
jsonkit::Value privacy_value(bool remove_personal_info, bool remove_date_time);

// The session's current page layout, kept alive by `hold`; null when the
// layout is not one of pages (agent.cpp).
const scribola_layout::DocLayout* paged_layout(Session& s,
                                              std::shared_ptr<const session::DocLayout>& hold);
// The time that layout took, in milliseconds; null without pages or when not finite.
jsonkit::Value layout_ms(const scribola_layout::DocLayout* pages);

// The agent commands: the document read as data, its text replaced (agent.cpp).
CmdResult document_inspect(Session& s, const jsonkit::Value& args);
CmdResult document_text(Session& s, const jsonkit::Value& args);
CmdResult document_paragraph(Session& s, const jsonkit::Value& args);
CmdResult document_selection(Session& s, const jsonkit::Value& args);
CmdResult document_layout(Session& s, const jsonkit::Value& args);
CmdResult document_set_text(Session& s, const jsonkit::Value& args);

// The export options every save, export and print takes from its arguments
// and the session.
io::ExportOptions export_options(const Session& s, const jsonkit::Value& args);
// Characters (code points; a stray byte counts as one) of a text.
std::size_t char_count(std::string_view s);
// The user name as stored: trimmed, without control characters, at most 255
// characters; a blank one is refused.
core_base::Result<std::string, CmdError> normalize_author(std::string_view name);

} // namespace scribola_engine::cmd::file
