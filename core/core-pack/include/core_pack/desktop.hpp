#pragma once
// The updater's record of the desktop app it updates: its settings, and the
// staged releases in its working folder.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core_pack/install.hpp"

namespace core_pack::desktop {

// No code-signing team is kept: Linux signs no programs, and the installer
// checks a bundle's marker for the product name instead, the manifest's
// pinned hashes standing for the signature.
struct Desktop {
    std::string product;                  // "sevo"
    std::string channel = "stable";       // "preview" for the preview check
    std::string feed;                     // "{server}/updates/windows/stable.json"
    std::vector<std::string> keys;        // trusted release keys, hex
    std::string version;                  // the running version
    std::filesystem::path folder;         // the working folder
    std::vector<std::string> companions;  // programs ended and started again around an update
    std::chrono::nanoseconds wait = std::chrono::seconds(60);

    // The record for an app and its server: the feed beside the server's
    // base address, the keys from their comma-separated text.
    static Desktop for_server(std::string_view product, std::string_view server, std::string_view keys,
                              std::string_view version);

    // The newest staged release that verifies, has this machine's packages
    // at their pinned sizes, applies and did not fail before.
    std::optional<std::string> ready() const;
    // Whether the last install attempt went to `version` and did not stand.
    bool failed(std::string_view version) const;
    // Removes every staged release but `keep` (the empty text keeps none).
    void prune_staging(std::string_view keep) const;
    // Removes the copies of the app that apply processes ran from (one per
    // update, as big as the app), each once no process of this user runs a
    // program from it any more; a copy still running is looked at again
    // every 200 ms for up to `patience`, or until `stop` is asked. The
    // number of copies removed.
    std::size_t remove_helper_copies(std::chrono::milliseconds patience, std::stop_token stop = {}) const;

    // The updater's own switches, when the first argument (after the
    // program) is one: "--core-probe", "--core-keep-package <package>
    // <version>", "--core-apply-update <version> <pid> <exe> relaunch|stay
    // [-- <args>]". The exit code of the job, or nothing for a normal start.
    std::optional<int> run_if_asked(const std::vector<std::string>& args) const;
    // Hands the ready update to a copy of the app that waits for this
    // process to exit, installs it and (with `relaunch`) starts the app
    // again with `own_args`. A text saying why not.
    std::optional<std::string> apply(bool relaunch, const std::vector<std::string>& own_args) const;

    // The updater's working folder, base/<product>/"update": base is
    // LOCALAPPDATA when set, else XDG_DATA_HOME, else HOME/.local/share,
    // else the system's temporary folder; an empty or relative value counts
    // as unset. Creates nothing.
    static std::filesystem::path folder_of(std::string_view product);
    // The product's data folder, base/<product>, on the same base. Creates
    // nothing.
    static std::filesystem::path data(std::string_view product);
};

// The bookkeeping record of an installation in `app_dir` (empty: only to
// keep a package).
install::Install install_for(const Desktop& d, const std::filesystem::path& app_dir);
// The apply process: the arguments after "--core-apply-update"; 0 when the
// update stood, 1 when it failed or was rolled back, 2 for unusable
// arguments.
int apply_update(const Desktop& d, const std::vector<std::string>& args);
// Starts a program with its streams on /dev/null, not waited for.
std::optional<std::string> spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args);
// Starts the app whose executable this is again, with `args`.
std::optional<std::string> relaunch(const std::filesystem::path& exe, const std::vector<std::string>& args);

// The trusted keys of a comma-separated text: pieces trimmed, empty ones dropped.
std::vector<std::string> split_keys(std::string_view text);

} // namespace core_pack::desktop
