// Attachments fetched from the server and saved to the downloads folder
// without replacing a file.
#include "core_mail/saving.hpp"
#include "core_base/env.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>

#include "core_base/system_error.hpp"
#include "core_mail/mail.hpp"

namespace core_mail::mail {
namespace {

// XDG_DOWNLOAD_DIR from the desktop's user-dirs file: "$HOME/..." or an
// absolute path; the home folder itself means the entry is switched off.
std::optional<std::filesystem::path> desktop_downloads(const std::filesystem::path& home) {
    const auto config = core_base::env::get("XDG_CONFIG_HOME");
    std::filesystem::path dir =
        config && config->starts_with('/') ? std::filesystem::path(*config) : home / ".config";
    std::ifstream in(dir / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        std::string_view text = line;
        constexpr std::string_view key = "XDG_DOWNLOAD_DIR=\"";
        if (!text.starts_with(key) || !text.ends_with('"')) continue;
        text = text.substr(key.size(), text.size() - key.size() - 1);
        std::filesystem::path path;
        if (text.starts_with("$HOME/")) path = home / text.substr(6);
        else if (text.starts_with("/")) path = text;
        else continue;
        if ((path / "").lexically_normal() == (home / "").lexically_normal()) continue;
        return path;
    }
    return std::nullopt;
}

} // namespace

core_base::Result<std::string, Error> attachment_bytes(const Backend& backend, const Attachment& attachment) {
    if (const auto* jmap = std::get_if<Jmap>(&backend))
        return jmap->client.download(jmap->account, attachment.blob_id, attachment.name.value_or("file"),
                                     attachment.kind);
    return std::get<imap::Imap>(backend).blob(attachment.blob_id);
}

std::filesystem::path downloads_folder() {
    // The desktop names its downloads folder in user-dirs (there is no
    // USERPROFILE here); without a home, the temporary folder stands in.
    const auto home_text = core_base::env::get("HOME");
    std::filesystem::path home;
    if (home_text && !home_text->empty()) {
        home = *home_text;
    } else {
        std::error_code ec;
        home = std::filesystem::temp_directory_path(ec);
        if (ec || home.empty())
            home = "/tmp";
    }
    std::filesystem::path folder = desktop_downloads(home).value_or(home / "Downloads");
    std::error_code ignored; // a folder that cannot be made fails the write after
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

namespace {

// A new file in the folder under the proposed name made safe, numbered while
// the name is taken; created exclusively without following a link. The name
// is taken by the create itself, not by asking first whether it is free: a
// file made between the question and the write (another save at the same
// moment) would be overwritten.
struct SavedFile {
    int fd = -1;
    std::filesystem::path path;
};

core_base::Result<SavedFile, Error> create_saved(const std::filesystem::path& folder, std::string_view proposed) {
    const std::filesystem::path first = folder / file_name(proposed, "priloha");
    for (std::uint64_t n = 1;; ++n) {
        std::filesystem::path path = n == 1 ? first : numbered(first, n);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return core_base::err(Error::file(core_base::system_error_text(errno)));
        return SavedFile{fd, std::move(path)};
    }
}

// The errno of a failed write, or 0.
int write_saved(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return wrote < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

// Closes the file; the file is ours, so on a failure before (`failed`) or
// at the close no half copy stays.
core_base::Result<std::filesystem::path, Error> close_saved(SavedFile file, std::optional<Error> failed) {
    if (::close(file.fd) != 0 && !failed) failed = Error::file(core_base::system_error_text(errno));
    if (failed) {
        ::unlink(file.path.c_str());
        return core_base::err(std::move(*failed));
    }
    return std::move(file.path);
}

} // namespace

core_base::Result<std::filesystem::path, Error> save_new(const std::filesystem::path& folder,
                                                         std::string_view proposed, std::string_view bytes) {
    auto file = create_saved(folder, proposed);
    if (!file) return core_base::err(std::move(file.error()));
    std::optional<Error> failed;
    if (int e = write_saved(file->fd, bytes)) failed = Error::file(core_base::system_error_text(e));
    return close_saved(std::move(*file), std::move(failed));
}

core_base::Result<std::filesystem::path, Error> save_attachment(const Backend& backend,
                                                                const Attachment& attachment) {
    std::filesystem::path folder = downloads_folder();
    const auto* jmap = std::get_if<Jmap>(&backend);
    if (!jmap) {
        auto bytes = attachment_bytes(backend, attachment);
        if (!bytes) return core_base::err(std::move(bytes.error()));
        return save_new(folder, attachment.name.value_or(""), *bytes);
    }
    // A blob goes into the file as it arrives: written while the rest comes,
    // and never held whole.
    auto file = create_saved(folder, attachment.name.value_or(""));
    if (!file) return core_base::err(std::move(file.error()));
    int write_error = 0;
    auto got = jmap->client.download(jmap->account, attachment.blob_id, attachment.name.value_or("file"),
                                     attachment.kind, [&](std::string_view piece) {
                                         write_error = write_saved(file->fd, piece);
                                         return write_error == 0;
                                     });
    std::optional<Error> failed;
    if (write_error) failed = Error::file(core_base::system_error_text(write_error));
    else if (!got) failed = std::move(got.error());
    return close_saved(std::move(*file), std::move(failed));
}

} // namespace core_mail::mail

namespace core_mail::files {
namespace {

// The name of a temporary file beside the target: "." + the target's name
// + ".xxxxxxxx.part", the name cut (at a character's start) so that the
// whole stays within the 255 bytes a file name may have; a target whose
// name is that long is still written.
std::string temporary_name(const std::filesystem::path& target, unsigned tag) {
    constexpr std::size_t kMostName = 255;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.part", tag);
    std::string name = target.filename().string();
    const std::size_t room = kMostName - 1 - std::strlen(suffix);
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return "." + name + suffix;
}

} // namespace

// The file the user chose is replaced only once its new contents are whole
// and on the disk: written in place, a failed download or a full disk would
// leave half a file where the user's file was. The new file takes the
// permissions of the one it replaces, so that a file the user kept private
// does not come back readable by others.
core_base::Result<void, Error> save(const mail::Backend& backend, const mail::Attachment& attachment,
                                    const std::filesystem::path& path) {
    auto bytes = mail::attachment_bytes(backend, attachment);
    if (!bytes) return core_base::err(std::move(bytes.error()));
    const auto failure = [](int code) { return core_base::err(Error::file(core_base::system_error_text(code))); };
    struct stat old {};
    const bool replaces = ::stat(path.c_str(), &old) == 0;
    std::random_device seed;
    std::filesystem::path temporary;
    int fd = -1;
    // A new name of our own beside the target; never one that is there.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = path.parent_path() / temporary_name(path, unsigned(seed()));
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return failure(errno);
    int code = 0;
    if (replaces && ::fchmod(fd, old.st_mode & 07777) != 0) code = errno;
    if (code == 0) code = mail::write_saved(fd, *bytes);
    if (code == 0 && ::fsync(fd) != 0) code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) code = errno;
    if (code != 0) {
        ::unlink(temporary.c_str());
        return failure(code);
    }
    return {};
}

} // namespace core_mail::files
