#pragma once
// The template and organizer commands (internal): the template a document is
// attached to, styles brought over from a template or another file, and the
// renaming of custom styles.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::templates {

CmdResult templates(Session& s, const jsonkit::Value& args);
CmdResult attach_template(Session& s, const jsonkit::Value& args);
CmdResult detach_template(Session& s, const jsonkit::Value& args);
CmdResult link_styles(Session& s, const jsonkit::Value& args);
CmdResult update_styles(Session& s, const jsonkit::Value& args);
CmdResult organizer(Session& s, const jsonkit::Value& args);
CmdResult copy_from(Session& s, const jsonkit::Value& args);
CmdResult rename(Session& s, const jsonkit::Value& args);

// A local file path for the text (a path or a file: URL), relative ones
// against the document's folder; nothing for network paths and other URLs.
std::optional<std::string> local_path(std::string_view text,
                                      const std::optional<std::string>& document_path);
// The document whose styles a command takes: the bytes of `data` when given
// (the path then only names them), else the file, where the session lets
// commands read host files; a relative path is taken from the document's folder.
core_base::Result<scribola_doc::Document, CmdError>
load_style_source(const Session& s, std::string_view path, std::optional<std::string_view> data);
// [{"id", "name", "type", "builtIn"}] by lower-cased name.
jsonkit::Value style_list(const scribola_doc::Document& d);
// {"template", "linkStyles"}.
jsonkit::Value template_state(const scribola_doc::Settings& settings);

// Copies the source's styles of these ids, with the styles they depend on,
// into the target: {"added", "replaced", "skipped"}, names in source order.
jsonkit::Value copy_styles(scribola_doc::Document& target, const scribola_doc::Document& source,
                           const std::vector<std::string>& ids);
// The template's default formatting and all of its styles.
jsonkit::Value apply_template_styles(scribola_doc::Document& target,
                                     const scribola_doc::Document& templ);

} // namespace scribola_engine::cmd::templates
