// Files into and out of a drive library: uploads into a folder and an
// item (or one of its versions) saved in the downloads folder.
#include "run.hpp"
#include "sevo_app/net/refresh.hpp"
#include "transfer.hpp"

namespace sevo_app::net {

// Each file in turn; the first that cannot be read or is refused stops the
// rest, and only a complete run fetches the folder's listing.
Outcome run(const Exchange& call, Request::UploadToDrive& r) {
    const std::string url = call.url("/api/spaces/" + r.place.text() + "/drive/upload");
    for (const auto& path : r.files) {
        auto bytes = read_upload(path);
        if (!bytes)
            return Outcome::failed(std::move(bytes).error());
        Outgoing req = with_who_header(authorized_post(call.api, url), encode(call.who));
        req.headers.emplace_back("x-sevo-name", encode(upload_name(path)));
        req.headers.emplace_back("x-sevo-parent", encode(r.folder));
        req.body = std::move(*bytes);
        // A redirect would go on as a GET without the file; its answer is
        // not the upload's.
        auto reply = send(call.api, std::move(req), kTextLimit, Redirects::Refuse);
        if (!reply)
            return Outcome::failed(describe_error(reply.error()));
        auto answer = read_body(*reply);
        if (!answer)
            return Outcome::failed(std::move(answer).error());
    }
    auto drive = refresh_drive(call.api, call.server, call.who, r.place, r.folder);
    if (!drive)
        return Outcome::failed(std::move(drive).error());
    return Outcome::of(Reply::Drive{r.place, std::move(*drive)});
}

Outcome run(const Exchange& call, Request::DownloadItem& r) {
    std::string path = "/api/spaces/" + r.place.text() + "/drive/items/" + encode(r.item) +
                       "?who=" + encode(call.who);
    if (r.version)
        path += "&version=" + std::to_string(*r.version);
    auto saved = download_url(call.api, call.url(path), r.name);
    if (!saved)
        return Outcome::failed(std::move(saved).error());
    return Outcome::of(Reply::Downloaded{std::move(*saved)});
}

} // namespace sevo_app::net
