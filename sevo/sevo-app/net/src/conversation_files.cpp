// Files in conversations: attaching, downloading and the list of files.
#include "run.hpp"
#include "sevo_app/net/decode.hpp"

namespace sevo_app::net {

std::string kept_pasted(std::string why, const std::filesystem::path& file) {
    return std::move(why) + " (vložený obrázek zůstal v " + file.string() + ")";
}

Outcome run(const Exchange& call, Request::AttachFile& r) {
    auto sent = upload_file(call.api, call.server, call.who, r.thread, r.path, r.text);
    if (!sent)
        return Outcome::failed(r.remove_after ? kept_pasted(std::move(sent).error(), r.path)
                                              : std::move(sent).error());
    // A pasted picture is a file of the app's own, written only to be sent:
    // it goes once the server has it (and stays after a failed upload,
    // the composer being empty by then, so that it can be sent again).
    if (r.remove_after) {
        std::error_code ec;
        std::filesystem::remove(r.path, ec);
    }
    return Outcome::nothing();
}

Outcome run(const Exchange& call, Request::OpenFile& r) {
    auto saved = download(call.api, call.server, r.file, r.name);
    if (!saved)
        return Outcome::failed(std::move(saved).error());
    return Outcome::of(Reply::Downloaded{std::move(*saved)});
}

Outcome run(const Exchange& call, Request::DownloadFile& r) {
    auto saved = download(call.api, call.server, r.file, r.name);
    if (!saved)
        return Outcome::failed(std::move(saved).error());
    return Outcome::of(Reply::FileSaved{std::move(*saved)});
}

Outcome run(const Exchange& call, Request::LoadFiles&) {
    return load_reply(call, "/api/files", decode_space_files,
                      [](std::vector<Filed> files) { return Reply::Files{std::move(files)}; });
}

} // namespace sevo_app::net
