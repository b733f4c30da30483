#pragma once
// The file steps that uploads and downloads share: reading a local file
// within the upload limit, the name it travels under, and fetching a body
// into the downloads folder.
#include <filesystem>
#include <string>

#include "core_base/result.hpp"
#include "sevo_app/net/transport.hpp"

namespace sevo_app::net {

// The file's bytes, at most kUploadLimit; "nelze číst soubor: {}" or
// "soubor je větší než 32 MB" otherwise.
core_base::Result<std::string, std::string> read_upload(const std::filesystem::path& path);
// The last component of the path as text (invalid UTF-8 replaced), or
// "soubor" when the path has no ordinary last component.
std::string upload_name(const std::filesystem::path& path);

// GET of `url`, then the body saved under `file_name` in the downloads
// folder: the saved path, or the failure text. An error status gives the
// program's own text for it ("soubor na serveru není" for a file that is
// not there) and writes nothing.
core_base::Result<std::string, std::string> download_url(Api& api, const std::string& url,
                                                         const std::string& file_name);

} // namespace sevo_app::net
