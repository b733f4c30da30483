#pragma once
// The options command (internal): the session's settings as one object, and
// the checks and steps "file.options" applies them by.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::options {

// "file.options".
CmdResult apply(Session& s, const jsonkit::Value& args);
// Every setting, in the order the options dialog reads them.
jsonkit::Value current(const Session& s);
// Points the spelling dictionary search at the folder (none: the system
// locations only) and reloads the dictionaries found there.
void use_dictionaries_folder(const std::optional<std::string>& folder);
// The words of "addWords" or "removeWords".
core_base::Result<std::vector<std::string>, CmdError> word_list(const jsonkit::Value& args,
                                                                std::string_view key);
// A folder option: none for auto, else the folder's full path.
core_base::Result<std::optional<std::string>, CmdError>
folder_setting(std::string_view key, std::string_view text, bool refuse_network);

} // namespace scribola_engine::cmd::options
