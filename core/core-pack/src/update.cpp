/*
 * Fetches the release feed, checks it and stages the files of a release that applies.
 * fetch_release is the way in: it tests the feed address, reads the manifest under a size limit,
 * verifies it, and leaves out a version that does not apply, has failed before or is already
 * staged. download_files then takes each file for the target through a .part file and gives it its
 * final name once size and SHA-256 match. Errors come in three kinds: Transfer for network and
 * disk trouble, Trust for a feed or manifest that is not accepted, and Mismatch for content that
 * differs from what was promised or is too long.
 */
#include "core_pack/update.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core_base/files.hpp"
#include "core_base/release.hpp"
#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "core_pack/install.hpp"
#include "http/client.hpp"
#include "http/tls_config.hpp"
#include "core_base/system_error.hpp"

namespace core_pack::update {

namespace fs = std::filesystem;

namespace {

using core_base::text::fill;

using Kind = UpdateError::Kind;

core_base::Err<UpdateError> fail(Kind kind, std::string message) {
    return core_base::err(UpdateError{kind, std::move(message)});
}

// Why an answer that came is not one to read: a redirect is never followed
// (the feed and its files stay on the address that was checked).
std::optional<std::string> refused_status(const http::Reply& reply) {
    if (reply.status >= 200 && reply.status < 300)
        return std::nullopt;
    if (reply.status >= 300 && reply.status < 400)
        return "the server redirected the request" +
               (reply.location.empty() ? std::string() : " to " + reply.location) + ", which is not followed";
    return "the server answered " + std::to_string(reply.status);
}

bool in_v4(const in_addr& a, const char* net, int bits) {
    in_addr n{};
    inet_pton(AF_INET, net, &n);
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t(0) << (32 - bits);
    return (ntohl(a.s_addr) & mask) == (ntohl(n.s_addr) & mask);
}

// write may take only part of the bytes, so the loop drops what was taken and goes on with the
// rest. A result of 0 sets no errno and is reported as EIO. error is set only when false is
// returned.
bool write_all(int fd, std::string_view bytes, int& error) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::shared_ptr<http::Client> make_client() {
    return std::make_shared<http::Client>(http::tls::sign_in_tls_config(),
                                          http::Limits{std::chrono::seconds(15), std::chrono::seconds(60)});
}

http::Request get(const std::string& url) {
    http::Request rq;
    rq.url = url;
    rq.head_limit = std::chrono::seconds(60);
    rq.stall = std::chrono::seconds(60);
    return rq;
}

} // namespace

std::string UpdateError::text() const {
    switch (kind) {
    case Kind::Transfer: return "the release did not come down: " + message;
    case Kind::Trust: return "the release is not trusted: " + message;
    case Kind::Mismatch: return "the release is not what the manifest promised: " + message;
    }
    return message;
}

// Accepts https with any host, but plain http only when the host is a literal loopback, private or
// link-local address. Names are not looked up, so http with localhost is refused. The scheme must
// be in lower case.
bool reachable(std::string_view address) {
    if (address.rfind("https://", 0) == 0)
        return true;
    if (address.rfind("http://", 0) != 0)
        return false;
    std::string_view auth = address.substr(7);
    auth = auth.substr(0, auth.find('/'));
    std::string host;
    // An IPv6 host stands in brackets because it contains colons itself: [fd00::1]:80 gives
    // fd00::1. A bracket that is not closed gives an empty host, which neither parser accepts.
    if (!auth.empty() && auth.front() == '[') {
        const auto close = auth.find(']');
        host = close == std::string_view::npos ? std::string() : std::string(auth.substr(1, close - 1));
    } else {
        const auto colon = auth.rfind(':');
        host = std::string(colon == std::string_view::npos ? auth : auth.substr(0, colon));
    }
    in_addr v4{};
    // inet_pton takes only the four-part dotted decimal form.
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return in_v4(v4, "10.0.0.0", 8) || in_v4(v4, "127.0.0.0", 8) || in_v4(v4, "169.254.0.0", 16) ||
               in_v4(v4, "172.16.0.0", 12) || in_v4(v4, "192.168.0.0", 16);
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        const unsigned char* b = v6.s6_addr;
        static const unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        // The mask 0xfe ignores the lowest bit, so fc and fd both count as unique local addresses.
        // The loopback ::1 is next, and then link-local: 0xc0 keeps the top two bits of the second
        // byte, which lets fe80 to febf through.
        return (b[0] & 0xfe) == 0xfc || std::memcmp(b, loopback, 16) == 0 || (b[0] == 0xfe && (b[1] & 0xc0) == 0x80);
    }
    return false;
}

// Returns what stands between the scheme and the next slash, in lower case so that hosts compare
// without regard to case. The port stays part of it: Host:8443 becomes host:8443 and differs from
// host alone.
std::optional<std::string> authority(std::string_view address) {
    const auto sep = address.find("://");
    if (sep == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = address.substr(sep + 3);
    std::string out(rest.substr(0, rest.find('/')));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Scheme, host and port must all agree, so an https feed cannot lead to a file over http. The two
// schemes are compared before the authorities because authority drops them.
bool same_host(std::string_view file, std::string_view feed) {
    if (!reachable(file))
        return false;
    const auto fs_ = file.find("://"), ds = feed.find("://");
    if (fs_ == std::string_view::npos || ds == std::string_view::npos || file.substr(0, fs_) != feed.substr(0, ds))
        return false;
    return authority(file) == authority(feed);
}

core_base::Result<fs::path, UpdateError> download_files(const Updater& u, const Release& r, const fs::path& staging,
                                                        std::string_view target) {
    const Manifest& m = r.manifest;
    // The version names a folder: one that is not a plain name would put it
    // elsewhere (an empty one would empty staging itself).
    if (!install::plain_name(m.version))
        return fail(Kind::Trust, fill("{} is not a version", {m.version}));
    const fs::path folder = staging / m.version;
    std::error_code ec;
    // Each attempt starts from an empty folder, so nothing from an earlier download of this
    // version is taken for part of this one.
    fs::remove_all(folder, ec);
    // The user's alone (0700): it holds code about to be installed, which
    // nobody else may change between its check and its install.
    if (!ec)
        ec = core_base::files::private_folder(folder);
    if (ec)
        return fail(Kind::Transfer, core_base::system_error_text(ec));
    const auto last = u.feed.rfind('/');
    // Files lie in a folder named by the version, beside the feed: a feed at stable/feed.json with
    // version 2.0 has its files under stable/2.0/.
    const std::string base = last == std::string::npos ? u.feed : u.feed.substr(0, last);
    std::uint32_t completed = 0;
    for (const File& f : m.files) {
        if (f.target != target && f.target != "any")
            continue;
        if (!install::plain_name(f.name))
            return fail(Kind::Trust, fill("{} is not a plain file name", {f.name}));
        const std::string url = base + "/" + m.version + "/" + f.name;
        if (!same_host(url, u.feed))
            return fail(Kind::Trust, "a file is not on the feed's host");
        const fs::path part = folder / (f.name + ".part");
        // These are shared with the callback below, which can only answer false to stop the
        // transfer. The flags keep the reason for the checks after perform.
        int fd = -1;
        int write_error = 0;
        bool too_long = false;
        std::uint64_t count = 0;
        core_base::release::Sha256 hasher;
        http::Request rq = get(url);
        rq.on_chunk = [&](std::string_view piece) {
            // The file is made on its first piece, once the answer is known
            // to be one to keep.
            if (fd < 0) {
                fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
                if (fd < 0) {
                    write_error = errno;
                    return false;
                }
            }
            count += piece.size();
            // Tested before the piece is hashed or written, so nothing past the pinned size
            // reaches the disk. With a size of 10 and two pieces of 6, the count becomes 12 and
            // the second piece is dropped.
            if (count > f.size) {
                too_long = true;
                return false;
            }
            hasher.update(piece);
            return write_all(fd, piece, write_error);
        };
        auto reply = u.client->perform(rq);
        // Each return from here on has to close the file first. Setting fd to -1 makes a second
        // call do nothing.
        auto close_part = [&] {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        };
        if (!reply) {
            close_part();
            return fail(Kind::Transfer, fill("{}: {}", {f.name, reply.error().text()}));
        }
        if (const auto refused = refused_status(*reply)) {
            close_part();
            return fail(Kind::Transfer, fill("{}: {}", {f.name, *refused}));
        }
        // too_long and write_error are tested before body_error, so a transfer that the callback
        // stopped is reported by its own cause, whatever body_error holds.
        if (too_long) {
            close_part();
            fs::remove(part, ec);
            return fail(Kind::Mismatch, fill("{} is longer than pinned", {f.name}));
        }
        if (write_error) {
            close_part();
            return fail(Kind::Transfer, core_base::system_error_text(write_error));
        }
        if (reply->body_error) {
            close_part();
            return fail(Kind::Transfer, fill("{}: {}", {f.name, reply->body_error->text()}));
        }
        if (fd < 0) {
            // An empty body: the file is made all the same.
            fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0)
                return fail(Kind::Transfer, core_base::system_error_text(errno));
        }
        // fsync is the full sync of a file on Linux: data and size on disk.
        int synced;
        do
            synced = ::fsync(fd);
        while (synced != 0 && errno == EINTR);
        if (synced != 0) {
            // Saved first because the close may overwrite errno.
            const int e = errno;
            close_part();
            return fail(Kind::Transfer, core_base::system_error_text(e));
        }
        close_part();
        // The callback has already stopped a file that is too long, so the count catches one that
        // ended early, and the digest one of the right size with other content.
        if (count != f.size || hasher.hex_digest() != f.sha256) {
            fs::remove(part, ec);
            return fail(Kind::Mismatch, fill("{} does not match the manifest", {f.name}));
        }
        // Only a file that is synced and matches gets its final name; the suffix .part marks
        // everything else.
        fs::rename(part, folder / f.name, ec);
        if (ec)
            return fail(Kind::Transfer, core_base::system_error_text(ec));
        ++completed;
    }
    // A release may be valid and still hold nothing for this target. The empty version folder is
    // removed so that it does not look like a staged one.
    if (completed == 0) {
        fs::remove_all(folder, ec);
        return fail(Kind::Mismatch, fill("the release has no file for {}", {target}));
    }
    const int fd = ::open((folder / "release.json").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    int e = 0;
    // Written after all files are in place. write_all leaves its error in e, while a failed open
    // leaves it in errno, which is why the two cases part below.
    if (fd < 0 || !write_all(fd, write_release(r), e)) {
        if (fd < 0)
            e = errno;
        else
            ::close(fd);
        return fail(Kind::Transfer, core_base::system_error_text(e));
    }
    ::close(fd);
    return folder;
}

// An empty Checked means there is nothing to install, which is not an error; one with a version
// means that version is staged. Each check has to pass before the next step relies on what it
// covers.
core_base::Result<Checked, UpdateError> fetch_release(const desktop::Desktop& d) {
    // Without keys no signature could be verified, so the feed is not even asked for.
    if (d.keys.empty())
        return Checked{};
    Updater u{d.feed, d.product, d.channel, d.keys, d.version, make_client()};
    // The client keeps no text of why it could not be set up; this one
    // stands for it.
    if (!u.client->ok())
        return fail(Kind::Transfer, "the HTTP client could not be made");
    if (!reachable(u.feed))
        return fail(Kind::Trust, "the feed is neither https nor on a private address");
    std::string body;
    bool over = false;
    http::Request rq = get(u.feed);
    rq.on_chunk = [&](std::string_view piece) {
        // The test comes before the append, so body stays within kFeedLimit; the piece that would
        // cross it is dropped whole.
        if (body.size() + piece.size() > kFeedLimit) {
            over = true;
            return false;
        }
        body.append(piece);
        return true;
    };
    auto reply = u.client->perform(rq);
    if (!reply)
        return fail(Kind::Transfer, reply.error().text());
    if (const auto refused = refused_status(*reply))
        return fail(Kind::Transfer, *refused);
    if (over)
        return fail(Kind::Mismatch, "more than " + std::to_string(kFeedLimit) + " bytes");
    if (reply->body_error)
        return fail(Kind::Transfer, reply->body_error->text());
    auto release = read_release(body);
    if (!release)
        return fail(Kind::Trust, "the manifest is unreadable: " + release.error());
    // Nothing from the manifest is acted on before this passes: its version names a folder, and
    // its files give the addresses and digests used in the download.
    const auto checked = core_base::release::verify(*release, u.trusted(), u.product, u.channel,
                                                    core_base::time::Clock::now());
    if (!checked)
        return fail(Kind::Trust, checked.error().text());
    const Manifest& m = release->manifest;
    const auto applies = core_base::release::applies(m, u.version);
    if (!applies)
        return fail(Kind::Trust, applies.error().text());
    // A plain no from applies and a version marked as failed end the same way, as nothing to do. A
    // version that failed once is therefore not fetched again while that mark stands.
    if (!*applies || d.failed(m.version)) {
        d.prune_staging("");
        return Checked{};
    }
    // An earlier run has staged this version already, so it is not downloaded a second time.
    if (d.ready() == m.version) {
        d.prune_staging(m.version);
        return Checked{m.version};
    }
    // The staged packages are code to be installed: the folders are the
    // user's alone, and one made readable or writable by others is closed.
    std::error_code ec = core_base::files::private_folder(d.folder, core_base::files::Existing::Tighten);
    if (!ec)
        ec = core_base::files::private_folder(d.folder / "staging", core_base::files::Existing::Tighten);
    if (ec)
        return fail(Kind::Transfer, core_base::system_error_text(ec));
    auto folder = download_files(u, *release, d.folder / "staging", install::machine_target());
    if (!folder)
        return core_base::err(std::move(folder).error());
    // Pruning waits until the download has succeeded, so a failed attempt leaves the folders of
    // other versions alone.
    d.prune_staging(m.version);
    return Checked{m.version};
}

} // namespace core_pack::update
