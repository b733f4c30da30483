#pragma once
// The package operations on this platform. An installed app is a bundle: a
// folder with "bin/sevo" and the marker "sevo.bundle" naming its product and
// version. A package is a zstd-compressed tar archive with that folder at
// its top. Every failure is a text for the verdict.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core_base/result.hpp"

namespace core_pack::linux_ops {

inline constexpr std::string_view kMarker = "sevo.bundle";

// What a program run to its end left: its wait status and output.
struct Ran {
    int status = 0;
    std::string out, err; // as UTF-8, invalid sequences replaced
    bool ok() const { return status == 0; }
};
// Runs a program from an argument vector (no shell), standard input on
// /dev/null, and waits; the system's text when it cannot start.
core_base::Result<Ran, std::string> execute(const std::vector<std::string>& command);

// Runs a program from an argument vector (no shell), standard input on
// /dev/null, and waits: its standard output followed by its standard error,
// or "{command} answered {status}: {output}" / "{command}: {error}".
core_base::Result<std::string, std::string> run(const std::vector<std::string>& command);
// The command as messages write it: each word quoted, separated by spaces.
std::string command_text(const std::vector<std::string>& command);
// "exit status: 1", "signal: 9 (SIGKILL)".
std::string status_text(int wait_status);

// A package unpacked into a mount folder; the folder goes with the value.
class Mounted {
public:
    // Unpacks what stays inside the folder: files, folders and links to
    // places within; no "..", absolute names, devices or FIFOs; setuid,
    // setgid and world-write bits dropped; size and entry count capped.
    static core_base::Result<Mounted, std::string> attach(const std::filesystem::path& package,
                                                          const std::filesystem::path& mount);
    // The one bundle (a folder holding the marker) at the package's top.
    core_base::Result<std::filesystem::path, std::string> app() const;

    Mounted(Mounted&& o) noexcept;
    Mounted& operator=(Mounted&&) = delete;
    ~Mounted();

private:
    explicit Mounted(std::filesystem::path mount) : mount_(std::move(mount)) {}
    std::filesystem::path mount_;
};

// Copies a tree, keeping modes and links.
core_base::Result<void, std::string> copy_tree(const std::filesystem::path& from, const std::filesystem::path& to);
// Exchanges the new bundle with the installed one in one step (a plain
// rename when nothing is installed there).
std::error_code swap(const std::filesystem::path& fresh, const std::filesystem::path& installed);
// The bundle around an executable ".../<bundle>/bin/<exe>" holding the marker.
std::optional<std::filesystem::path> bundle_of(const std::filesystem::path& exe);
// Whether a bundle is one of `product`'s with an executable "bin/<product>".
core_base::Result<void, std::string> check_app(const std::filesystem::path& app, std::string_view product);
// The product and version its marker names.
struct Marker {
    std::string product, version;
};
std::optional<Marker> read_marker(const std::filesystem::path& app);
// Packs a bundle into a package: "<image>" written through a temporary.
// An archive is written as it streams, so no stage folder is sized first and
// no image is made again when a disk image tool is busy; names go in as they
// are stored, which Linux file systems keep as written (none is decomposed).
core_base::Result<void, std::string> pack(const std::filesystem::path& app, const std::filesystem::path& image);

// Limits of an unpacked package: unpacking writes its whole content to disk,
// so a faulty package must not fill it or take for ever.
inline constexpr std::uint64_t kMaxUnpacked = 4ull << 30; // bytes
inline constexpr std::uint64_t kMaxEntries = 200000;

} // namespace core_pack::linux_ops
