/*
 * Checks a staged release before it is installed, keeps an install's records and packages under
 * one state folder, and polls for the sign that the program is healthy. install_for fills the
 * Install that the other steps read their paths and limits from. check copies the release from
 * staging to state/incoming and judges the copy, so a later change in staging does not alter what
 * was checked. Records go through write_atomic, while packages are copied under a temporary name
 * and then renamed.
 */
#include "core_pack/install.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "core_base/build.hpp"
#include "core_base/files.hpp"
#include "core_base/store.hpp"
#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "core_telemetry/log.hpp"
#include "http/client.hpp"
#include "http/tls_config.hpp"
#include "core_base/system_error.hpp"

namespace core_pack::install {

namespace fs = std::filesystem;

namespace {

using core_base::text::fill;

// This system's packages are zstd tar archives, kept under their version.
constexpr std::string_view kPackageSuffix = ".tar.zst";

// The version a kept package's file stands for: its name without
// ".tar.zst" or ".tmp"; other names stand for none.
std::string package_stem(const std::string& name) {
    // The name must be longer than the suffix, so a file called just ".tmp" gives no stem instead
    // of an empty version. "1.4.0.tar.zst" and "1.4.0.tmp" both give "1.4.0".
    auto strip = [&](std::string_view suffix) -> std::optional<std::string> {
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return name.substr(0, name.size() - suffix.size());
        return std::nullopt;
    };
    if (auto s = strip(kPackageSuffix))
        return *s;
    if (auto s = strip(".tmp"))
        return *s;
    return {};
}

} // namespace

// Joins system and architecture with a dash; check compares the result letter for letter with the
// target of each file in the manifest.
std::string machine_target() {
    return std::string(core_base::build::os_name()) + "-" + core_base::build::arch_name();
}

// Guards names that become a single path component. Refusing a leading dot covers "." and ".." as
// well as hidden names, and both kinds of slash are refused, so "1.4.0" passes while "../x" and
// "a/b" do not.
bool plain_name(std::string_view name) {
    return !name.empty() && name.front() != '.' && name.find_first_of("/\\") == std::string_view::npos;
}

// Only puts paths together and touches no file. The probe address names the same root/healthy file
// that the program writes when started with --core-probe, so the two must change together.
Install install_for(std::string_view product, std::string_view channel, std::vector<std::string> keys,
                    const fs::path& root, std::chrono::nanoseconds wait, const fs::path& app_dir) {
    Install in;
    in.product = product;
    in.channel = channel;
    in.keys = std::move(keys);
    in.staging = root / "staging";
    in.state = root / "state";
    in.probe = "file:" + (root / "healthy").string();
    in.app_dir = app_dir;
    in.wait = wait;
    return in;
}

core_base::Result<Release, std::string> Install::check(std::string_view version, std::string_view installed) const {
    using core_base::err;
    // This has to come before the paths are built: with ".." as the version, the incoming path
    // would mean the state folder itself, and the remove_all below would empty it.
    if (!plain_name(version))
        return err(fill("{} is not a version", {version}));
    const fs::path incoming = state / "incoming" / std::string(version);
    const fs::path staged = staging / std::string(version);
    std::error_code ec;
    fs::remove_all(incoming, ec);
    // The package about to be installed waits here: the user's alone.
    if (!ec)
        ec = core_base::files::private_folder(incoming);
    if (ec)
        return err(fill("the incoming folder: {}", {core_base::system_error_text(ec)}));
    // The manifest is copied first and read from the copy, so the text that is verified is the
    // text that stays in the incoming folder.
    fs::copy_file(staged / "release.json", incoming / "release.json", fs::copy_options::overwrite_existing, ec);
    if (ec)
        return err(fill("the staged release has no manifest: {}", {core_base::system_error_text(ec)}));
    const auto text = core_base::files::read_whole(incoming / "release.json");
    if (!text) {
        const std::error_code why(errno, std::generic_category());
        return err(fill("the staged release has no manifest: {}", {core_base::system_error_text(why)}));
    }
    auto release = read_release(*text);
    if (!release)
        return err(fill("the staged manifest is unreadable: {}", {release.error()}));
    // The signature check comes before the manifest's fields are used: the version, targets, names
    // and hashes below count only once verify has accepted the release for these keys, this
    // product and this channel.
    const auto checked = core_base::release::verify(*release, keys, product, channel, core_base::time::Clock::now());
    if (!checked)
        return err(checked.error().text());
    const Manifest& m = release->manifest;
    // A validly signed manifest of another release could lie in this version's folder; the version
    // asked for and the version signed must agree.
    if (m.version != version)
        return err(fill("the staged manifest is for {}", {m.version}));
    // Two different refusals: an error means the question could not be answered for this manifest,
    // while a plain false means the release is not newer than what is installed.
    const auto applies = core_base::release::applies(m, installed);
    if (!applies)
        return err(applies.error().text());
    if (!*applies)
        return err(fill("{} is not newer than {}", {version, installed}));
    // A release may carry files for several systems. Those for this machine and those marked "any"
    // are taken; the pointers refer into release, which therefore must not be moved before the
    // loop below ends.
    const std::string target = machine_target();
    std::vector<const File*> mine;
    for (const File& f : m.files)
        if (f.target == target || f.target == "any")
            mine.push_back(&f);
    if (mine.empty())
        return err(fill("the release has no file for {}", {target}));
    for (const File* f : mine) {
        // The name comes from the manifest and is joined to two folders, so a separator in it
        // would lead the copy out of both.
        if (!plain_name(f->name))
            return err(fill("{} is not a plain file name", {f->name}));
        fs::copy_file(staged / f->name, incoming / f->name, fs::copy_options::overwrite_existing, ec);
        if (ec)
            return err(fill("{}: {}", {f->name, core_base::system_error_text(ec)}));
        // The hash is taken from the copy and not from the staged file, so it speaks for the bytes
        // that will be used. Size and digest must both match.
        const auto hashed = hash_file(incoming / f->name);
        if (!hashed)
            return err(fill("{}: {}", {f->name, core_base::system_error_text(hashed.error())}));
        if (hashed->size != f->size || hashed->sha256 != f->sha256)
            return err(fill("{} is not what the manifest pins", {f->name}));
    }
    return std::move(*release);
}

// The record on disk is best effort: a failed write is ignored and the caller still gets the
// verdict, with the current time as its last member.
Verdict Install::verdict(std::string_view version, std::string_view from, Outcome outcome,
                         std::string_view reason) const {
    Verdict v{std::string(version), std::string(from), outcome, std::string(reason),
              core_base::store::now()};
    (void)write_atomic(state / "verdict.json", write_verdict(v));
    if (outcome == Outcome::Done)
        SEVO_INFO("core_pack::install", "updated", {{"version", v.version}, {"from", v.from}});
    else
        SEVO_WARN("core_pack::install", "the update did not stand",
                  {{"version", v.version}, {"from", v.from}, {"outcome", outcome_text(outcome)}, {"reason", v.reason}});
    return v;
}

// A missing file, text that is not UTF-8 and a file of nothing but white space all lead to the
// fallback. A file holding "1.4.0" and a newline gives "1.4.0".
std::string Install::installed(std::string_view fallback) const {
    const auto text = core_base::files::read_whole(state / "installed");
    if (!text || !core_base::text::utf8_valid(*text))
        return std::string(fallback);
    const std::string trimmed(core_base::text::trim_white_space(*text));
    return trimmed.empty() ? std::string(fallback) : trimmed;
}

fs::path Install::log(std::string_view name) const {
    (void)core_base::files::private_folder(state / "logs");
    return state / "logs" / ("msi-" + std::string(name) + ".log");
}

fs::path Install::kept(std::string_view version) const {
    return state / "packages" / (std::string(version) + std::string(kPackageSuffix));
}

std::error_code Install::keep(const fs::path& package, std::string_view version) const {
    // A version with a separator or ".." would place the package outside
    // the packages folder.
    if (!plain_name(version))
        return std::make_error_code(std::errc::invalid_argument);
    const fs::path d = kept(version);
    std::error_code ec = core_base::files::private_folder(d.parent_path());
    if (ec)
        return ec;
    // The temporary file lies in the same folder as the final one, so the rename stays on one file
    // system and replaces an older package in one step. An interrupted copy leaves a ".tmp"
    // behind, not a half package under the final name.
    const fs::path t = d.parent_path() / (std::string(version) + ".tmp");
    fs::copy_file(package, t, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return ec;
    fs::rename(t, d, ec);
    return ec;
}

// Removes what belongs to none of the given versions. With "1.4.0" in the list, "1.4.0.tar.zst"
// and "1.4.0.tmp" stay; "1.4.0.tar.zst.tmp", the name pack writes under, has the stem
// "1.4.0.tar.zst" and goes. Failures are ignored, so a file that cannot be removed does not stop
// the rest.
void Install::prune(const std::vector<std::string>& versions) const {
    std::error_code ec;
    fs::directory_iterator it(state / "packages", ec);
    if (ec)
        return;
    for (const fs::directory_entry& e : it) {
        const std::string stem = package_stem(e.path().filename().string());
        if (!stem.empty() && std::find(versions.begin(), versions.end(), stem) != versions.end())
            continue;
        std::error_code gone;
        fs::remove(e.path(), gone);
    }
}

// No verdict yet and a verdict that cannot be parsed look the same to the caller: both give
// nothing.
std::optional<Verdict> last_verdict(const fs::path& state) {
    const auto text = core_base::files::read_whole(state / "verdict.json");
    if (!text)
        return std::nullopt;
    auto v = read_verdict(*text);
    if (!v)
        return std::nullopt;
    return std::move(*v);
}

std::error_code write_atomic(const fs::path& target, std::string_view bytes) {
    // The shared replace syncs the folder after the rename as well, so a
    // power cut cannot lose a journal that an interrupted install needs.
    return core_base::files::replace(target, bytes);
}

// Takes the result of the step before it, so the two can be chained: if that step failed, its
// error is passed on and no journal is written.
std::error_code write_journal(std::error_code made, const fs::path& state, const Journal& j) {
    if (made)
        return made;
    return write_atomic(state / "package-journal.json", write_journal_text(j));
}

// Asks once. A "file:" address is answered by whether the path exists, with a dangling link
// counting as present and an empty path as unhealthy; other addresses are fetched, and a status
// from 200 to 299 counts as healthy.
bool probe(const Install& in) {
    const std::string& a = in.probe;
    if (a.size() >= 5 && a.rfind("file:", 0) == 0) {
        if (a.size() == 5)
            return false;
        std::error_code ec;
        return fs::exists(fs::symlink_status(a.substr(5), ec));
    }
    http::Client client(http::tls::sign_in_tls_config());
    if (!client.ok())
        return false;
    http::Request rq;
    rq.url = a;
    rq.time_limit = std::chrono::seconds(5);
    const auto reply = client.perform(rq);
    return reply && reply->status >= 200 && reply->status < 300;
}

// Probes before looking at the clock, so even a wait of zero gets one try. With a wait of 1 s and
// a pause of 300 ms, quick probes run at about 0, 300, 600, 900 and 1200 ms: the last one starts
// after the deadline and still counts.
bool wait_healthy(const Install& in) {
    const auto deadline = std::chrono::steady_clock::now() + in.wait;
    for (;;) {
        if (probe(in))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(in.pause);
    }
}

// Counts the size from the bytes that were hashed instead of asking the file system, so both
// values describe the same content. A file of 100000 bytes is read as 65536 and 34464, then a read
// of 0 ends the loop.
core_base::Result<Hashed, std::error_code> hash_file(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return core_base::err(std::error_code(errno, std::generic_category()));
    core_base::release::Sha256 hasher;
    Hashed out;
    std::string block(65536, '\0');
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0) {
            // errno is saved first because close may overwrite it.
            const int e = errno;
            ::close(fd);
            return core_base::err(std::error_code(e, std::generic_category()));
        }
        if (n == 0)
            break;
        hasher.update(std::string_view(block.data(), static_cast<std::size_t>(n)));
        out.size += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    out.sha256 = hasher.hex_digest();
    return out;
}

} // namespace core_pack::install
