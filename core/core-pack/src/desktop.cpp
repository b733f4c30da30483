/*
 * Works out where a product's data lives, builds the updater's record for one server, and picks or
 * clears staged releases under the working folder. The folder computed when the record is built is
 * where the later calls look: `ready` and `prune_staging` walk its "staging" and `ready` and
 * `failed` read the verdict in its "state". `ready` puts each staged folder through its checks and
 * keeps the highest version left, changing nothing on disk. Both `ready` and `failed` judge a past
 * attempt by the same rule, so they agree on which version is barred.
 */
#include "core_pack/desktop.hpp"

#include <cstdlib>
#include <system_error>

#include "core_base/release.hpp"
#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "core_base/files.hpp"
#include "core_pack/install.hpp"
#include "core_pack/records.hpp"

namespace core_pack::desktop {

namespace {

// Only variables that name an absolute path: an empty or relative one would
// put the data wherever the program was started. XDG_DATA_HOME comes before
// HOME's own folder, as the desktop's base-directory rules place user data.
std::filesystem::path base() {
    using core_base::files::env_folder;
    if (auto v = env_folder("LOCALAPPDATA"))
        return *v;
    if (auto v = env_folder("XDG_DATA_HOME"))
        return *v;
    if (auto v = env_folder("HOME"))
        return *v / ".local" / "share";
    std::error_code ec;
    // The error code form keeps a missing temporary folder from throwing; "/tmp" then stands in.
    auto tmp = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : tmp;
}

// Whether the last install attempt went to `version` and did not stand.
bool did_not_stand(const std::optional<Verdict>& verdict, std::string_view version) {
    // No verdict bars nothing. Only the last attempt is remembered, so a verdict on another
    // version lifts the bar, while Failed and RolledBack both set it.
    return verdict && verdict->version == version && verdict->outcome != Outcome::Done;
}

} // namespace

std::filesystem::path Desktop::folder_of(std::string_view product) {
    return data(product) / "update";
}

std::filesystem::path Desktop::data(std::string_view product) {
    return base() / std::string(product);
}

std::vector<std::string> split_keys(std::string_view text) {
    std::vector<std::string> out;
    for (;;) {
        const auto comma = text.find(',');
        // Without a comma `find` gives npos and `substr` takes the whole rest, so the last piece
        // is handled before the loop ends. " k1,, k2" gives "k1" and "k2".
        const auto piece = core_base::text::trim_white_space(text.substr(0, comma));
        if (!piece.empty())
            out.emplace_back(piece);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

Desktop Desktop::for_server(std::string_view product, std::string_view server, std::string_view keys,
                            std::string_view version) {
    while (!server.empty() && server.back() == '/')
        server.remove_suffix(1);
    Desktop d;
    d.product = product;
    d.feed = std::string(server) + "/updates/windows/stable.json";
    d.keys = split_keys(keys);
    d.version = version;
    d.folder = folder_of(product);
    return d;
}

std::optional<std::string> Desktop::ready() const {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder / "staging", ec);
    if (ec)
        return std::nullopt;
    const std::string target = install::machine_target();
    const auto now = core_base::time::Clock::now();
    // The last verdict is read once for all staged releases.
    const auto verdict = install::last_verdict(folder / "state");
    std::optional<std::string> kept;
    for (const fs::directory_entry& e : it) {
        const auto text = core_base::files::read_whole(e.path() / "release.json");
        if (!text)
            continue;
        auto release = read_release(*text);
        if (!release || !core_base::release::verify(*release, keys, product, channel, now))
            continue;
        const Manifest& m = release->manifest;
        bool complete = true;
        for (const File& f : m.files) {
            if (f.target != target && f.target != "any")
                continue;
            std::error_code size_ec;
            // A name that is not plain never came down: the download refuses it.
            const auto size = install::plain_name(f.name) ? fs::file_size(e.path() / f.name, size_ec) : 0;
            // The size is only a cheap test for a missing or cut-off file; the content is not
            // hashed here.
            if (!install::plain_name(f.name) || size_ec || size != f.size) {
                complete = false;
                break;
            }
        }
        if (!complete)
            continue;
        const auto applies = core_base::release::applies(m, version);
        // `applies` can fail as well as say no, so the result is tested before its value is read.
        if (!applies || !*applies || did_not_stand(verdict, m.version))
            continue;
        // Directory order is unspecified, so each candidate is compared with the best so far.
        if (!kept || core_base::release::newer(m.version, *kept))
            kept = m.version;
    }
    return kept;
}

bool Desktop::failed(std::string_view v) const {
    return did_not_stand(install::last_verdict(folder / "state"), v);
}

void Desktop::prune_staging(std::string_view keep) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder / "staging", ec);
    if (ec)
        return;
    // Paths are gathered first, because deleting entries during the walk leaves it unspecified
    // what the iterator still shows.
    std::vector<fs::path> gone;
    for (const fs::directory_entry& e : it) {
        const std::string name = e.path().filename().string();
        if (keep.empty() || name != keep || !core_base::text::utf8_valid(name))
            gone.push_back(e.path());
    }
    for (const fs::path& p : gone) {
        // A folder that cannot be removed is left behind and the rest are still tried.
        std::error_code rm;
        fs::remove_all(p, rm);
    }
}

} // namespace core_pack::desktop
