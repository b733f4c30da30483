#include "scribola_engine/io.hpp"

namespace scribola_engine::io::safe_save {

GuidedError guided(const std::system_error& error, std::string_view explanation) {
    std::string m = error.code().message();
    m += ". ";
    m += explanation;
    m += " Use Save As to save the document in another folder, or allow Scribola to use this "
         "folder in System Settings \u203a Privacy & Security \u203a Files and Folders, then save "
         "again.";
    return GuidedError(error.code(), Guided{std::move(m)});
}

} // namespace scribola_engine::io::safe_save
