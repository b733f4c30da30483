#pragma once
// The updater's bookkeeping of one installation: the staged release checked
// again before anything is installed, the verdict of an attempt, the
// installed version, the packages kept for going back.
//
// The working folder <root> holds "staging/<version>/" (the downloaded
// release), "state/" (incoming copies, "verdict.json", "installed",
// "package-journal.json", "packages/<version>.tar.zst", "logs/") and the
// probe file "healthy".
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core_base/result.hpp"
#include "core_pack/records.hpp"

namespace core_pack::install {

// The package target this machine installs ("linux-x86_64"); "any" fits too.
std::string machine_target();

// Whether a version or file name is a plain name: not empty, no "/" or "\",
// not beginning with ".".
bool plain_name(std::string_view name);

struct Install {
    std::string product;
    std::string channel;
    std::vector<std::string> keys;
    std::filesystem::path staging;
    std::filesystem::path state;
    std::string probe; // "file:" and the path of <root>/healthy
    std::filesystem::path app_dir;
    std::chrono::nanoseconds wait{0};
    std::chrono::nanoseconds watch{0};
    std::chrono::nanoseconds pause = std::chrono::milliseconds(500);

    // Copies the staged release of `version` and this machine's packages
    // into "state/incoming/<version>" and checks the copies: the verified
    // release, or the reason it cannot be installed over `installed`.
    core_base::Result<Release, std::string> check(std::string_view version, std::string_view installed) const;
    // Writes the verdict of an attempt (a failure to write is dropped) and
    // logs it.
    Verdict verdict(std::string_view version, std::string_view from, Outcome outcome,
                    std::string_view reason) const;
    // The version in "state/installed", else `fallback`.
    std::string installed(std::string_view fallback) const;
    // "state/logs/<name>.log", its folder made.
    std::filesystem::path log(std::string_view name) const;
    // "state/packages/<version>.tar.zst".
    std::filesystem::path kept(std::string_view version) const;
    // Copies a package there through "<version>.tmp".
    std::error_code keep(const std::filesystem::path& package, std::string_view version) const;
    // Deletes every kept package (and leftover temporary) of other versions.
    void prune(const std::vector<std::string>& versions) const;
};

// The record for a working folder (nothing is touched).
Install install_for(std::string_view product, std::string_view channel, std::vector<std::string> keys,
                    const std::filesystem::path& root, std::chrono::nanoseconds wait,
                    const std::filesystem::path& app_dir);

// The verdict in "<state>/verdict.json"; nothing when it is missing or
// unreadable.
std::optional<Verdict> last_verdict(const std::filesystem::path& state);

// Replaces a state file whole: a reader sees the old content or the new.
std::error_code write_atomic(const std::filesystem::path& target, std::string_view bytes);
// Writes "<state>/package-journal.json" unless making the state folder failed.
std::error_code write_journal(std::error_code made, const std::filesystem::path& state, const Journal& j);

// Whether the probe address says healthy now: "file:<path>" when the path
// exists, else an http(s) address answering 2xx within 5 seconds.
bool probe(const Install& in);
// Probes at once and every `pause` until healthy or `wait` has passed.
bool wait_healthy(const Install& in);

struct Hashed {
    std::uint64_t size = 0;
    std::string sha256; // 64 lower-case hex digits
};
core_base::Result<Hashed, std::error_code> hash_file(const std::filesystem::path& file);

} // namespace core_pack::install
