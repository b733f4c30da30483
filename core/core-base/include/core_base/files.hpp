#pragma once
// The program's own files and folders (settings, the remembered server,
// window places, locks, caches) hold what only their user should read: folders are
// made 0700 and files 0600. A file is replaced whole, never rewritten in
// place, so that a crash or a power cut leaves the old content or the new,
// never a torn or empty file.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace core_base::files {

// What becomes of a folder that is already there.
enum class Existing {
    Keep,    // a folder the user may have made for other things too
    Tighten, // the program's own: group and other rights are taken away
};

// Makes the folder, and its missing parents, with mode 0700. With Tighten an
// existing folder of this user's (not a link to one) loses the rights of
// group and others.
std::error_code private_folder(const std::filesystem::path& folder,
                               Existing existing = Existing::Keep);

// Replaces the file by one holding `bytes`, of mode 0600: a temporary file
// beside it is written, synced and renamed over it, and the folder is synced
// so that the rename lasts too. On a failure the old file is as it was and
// no temporary file is left. The folder must exist.
std::error_code replace(const std::filesystem::path& file, std::string_view bytes);

// Removes from the folder the temporary files that a replace ended part way
// (a process killed between writing and renaming) left behind: regular files
// of this user's, named as replace names them (".<name>.XXXXXX"), unchanged
// for `age` or longer, so that a replace under way in another process keeps
// its file. The folder itself is not entered through a link, and links and
// folders in it are left alone. The count of files removed.
std::size_t remove_left_temporaries(const std::filesystem::path& folder,
                                    std::chrono::seconds age = std::chrono::minutes(1));

// The whole content of a file; nothing when it cannot be opened or read,
// errno then telling why.
std::optional<std::string> read_whole(const std::filesystem::path& file);

// Opens a file that is used in place, such as a lock file, creating it with
// mode 0600 when missing (O_CREAT and O_CLOEXEC are added to `flags`); an
// existing file of this user's loses the rights of group and others. The
// descriptor, or -1 with errno set.
int open_private(const std::filesystem::path& file, int flags);

// The folder an environment variable names, when it names an absolute path.
// As the base-directory rules have it, an empty or relative value is passed
// over: it would follow the working folder, wherever the program was started.
std::optional<std::filesystem::path> env_folder(const char* name);

} // namespace core_base::files
