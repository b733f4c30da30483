// Files dropped on the main window from the system.
#include "regions.hpp"

#include "sevo_app/net/transport.hpp"
#include "sevo_app/ui/files/files.hpp"

#include <sys/stat.h>

namespace sevo_app::ui::regions {

namespace {

// The dropped files that can go: regular files (a link to one counts)
// within the upload limit. A FIFO or a device would keep the upload worker
// waiting, a folder cannot be sent, a larger file would be refused. The
// text tells of the first one left out.
std::vector<std::filesystem::path> uploadable(const std::vector<std::filesystem::path>& paths,
                                              std::optional<std::string>& left_out) {
    std::vector<std::filesystem::path> out;
    for (const auto& path : paths) {
        struct stat st {};
        const bool file = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        if (file && std::uint64_t(st.st_size) <= net::kUploadLimit) {
            out.push_back(path);
            continue;
        }
        if (!left_out)
            left_out = file ? std::string("soubor je větší než 32 MB")
                            : "nelze číst soubor: " + path.filename().string();
    }
    return out;
}

} // namespace

void drop_files(Sevo& s, const std::vector<std::filesystem::path>& dropped,
                gui::Context<Sevo>& cx) {
    std::optional<std::string> left_out;
    const auto paths = uploadable(dropped, left_out);
    if (left_out)
        s.show_error(std::move(*left_out), cx);
    if (paths.empty())
        return;
    if (auto drive = files::shown_drive(s)) {
        s.queue(net::Request::UploadToDrive{*drive, files::shown_folder(s, *drive), paths});
    } else if (s.nav.pane.kind == PaneKind::Space) {
        // Titled after the first file.
        s.queue(net::Request::StartThreadWithFiles{s.nav.pane.id, {}, paths});
    } else if (s.nav.thread) {
        for (const auto& path : paths)
            s.queue(net::Request::AttachFile{s.nav.thread->id, path, {}});
    } else {
        return;
    }
    cx.notify();
}

} // namespace sevo_app::ui::regions
