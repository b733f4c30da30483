#pragma once
// Attachments out of a message: their bytes from the account's server, a
// saved copy in the user's downloads folder that never replaces a file, and
// a copy at exactly the path the user chose.
#include <filesystem>
#include <string>
#include <string_view>

#include "core_base/result.hpp"
#include "core_mail/backend.hpp"
#include "core_mail/error.hpp"
#include "core_mail/records.hpp"

namespace core_mail::mail {

// The attachment's bytes from the server (a JMAP download, or the IMAP
// part by its blob id); waits for the server.
core_base::Result<std::string, Error> attachment_bytes(const Backend& backend, const Attachment& attachment);

// The folder of the user's downloads: the one the desktop names in
// "user-dirs.dirs", else "Downloads" in the home folder; made when missing.
std::filesystem::path downloads_folder();

// Writes the bytes as a new file in the folder, under the proposed name made
// safe ("priloha" when nothing is left), numbered "name (2).ext" and on while
// the name is taken. The file is created exclusively, so neither a file nor a
// link that appears meanwhile is written through.
core_base::Result<std::filesystem::path, Error> save_new(const std::filesystem::path& folder,
                                                         std::string_view proposed, std::string_view bytes);

// Downloads the attachment and saves it into the downloads folder; the path
// written, or why not (the views tell it in their words).
core_base::Result<std::filesystem::path, Error> save_attachment(const Backend& backend,
                                                                const Attachment& attachment);

} // namespace core_mail::mail

namespace core_mail::files {

// Downloads the attachment and writes it to exactly the path given (the
// user chose it, and was asked before a file there is replaced). The bytes
// go into a new file beside it that takes the place of the old one only
// once whole and on the disk, with the old file's permissions; a failure
// leaves what was there. The folder is not made here.
core_base::Result<void, Error> save(const mail::Backend& backend, const mail::Attachment& attachment,
                                    const std::filesystem::path& path);

} // namespace core_mail::files
