#pragma once
// The personal templates of File › New (internal): the Word templates of one
// folder and of its direct subfolders, each subfolder a category.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_engine/cmd.hpp"
#include "scribola_engine/io.hpp"

namespace scribola_engine::cmd::user_templates {

struct PersonalTemplate {
    std::string label;
    std::string path;
    std::string category; // empty at the top of the folder
    std::optional<std::string> title;
    std::optional<std::string> modified;
};

// What one folder holds of templates and subfolders.
struct FolderScan {
    std::vector<io::DirEntry> templates;
    std::vector<std::string> subfolders;
    bool more = false; // entries were left unread
};

// "file.listTemplates".
CmdResult list(Session& s, const jsonkit::Value& args);
core_base::Result<std::pair<std::vector<PersonalTemplate>, bool>, CmdError>
list_templates(std::string_view dir);
core_base::Result<void, CmdError> check_dir(std::string_view dir);
// Never fails: a folder that cannot be listed holds nothing.
FolderScan scan_folder(const std::string& folder);
// ".dotx" or ".dotm" in any case, after at least one character.
bool is_template_name(std::string_view name);

} // namespace scribola_engine::cmd::user_templates
