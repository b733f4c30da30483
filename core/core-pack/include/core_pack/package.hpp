#pragma once
// The update steps: an interrupted update taken back, the staged release
// checked again, this machine's package verified and installed over the
// running app's bundle, the new version probed, and the old one put back
// when it does not come up. Every road ends in one written verdict.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core_base/result.hpp"
#include "core_pack/install.hpp"
#include "core_pack/records.hpp"

namespace core_pack::package {

// The platform's installer, as the update steps use it.
class Installer {
public:
    virtual ~Installer() = default;
    // Installs a package over the running app (going back: the kept one),
    // writing one line to `log`.
    virtual core_base::Result<void, std::string> install(const std::filesystem::path& package, bool back,
                                                         const std::filesystem::path& log) = 0;
    // Ends the probe of the last install.
    virtual core_base::Result<void, std::string> stop() = 0;
    virtual core_base::Result<void, std::string> verify(const std::filesystem::path& package) = 0;
};

// The installer of the app bundle the client runs from: the package
// unpacked beside it, checked, swapped in, and its program started with
// "--core-probe". It holds the product, not a signing team: the check is
// the bundle's marker naming the product, alike going forward and back,
// as there is no code signature to ask for a team on Linux. The swapped-in
// bundle keeps its name as written: Linux file systems store names as they
// are given, so no decomposed spelling needs a rename.
class DesktopInstaller final : public Installer {
public:
    DesktopInstaller(std::filesystem::path exe, std::filesystem::path healthy, std::filesystem::path mount,
                     std::string product);
    ~DesktopInstaller() override;
    core_base::Result<void, std::string> install(const std::filesystem::path& package, bool back,
                                                 const std::filesystem::path& log) override;
    core_base::Result<void, std::string> stop() override;
    core_base::Result<void, std::string> verify(const std::filesystem::path& package) override;

private:
    std::filesystem::path exe_, healthy_, mount_;
    std::string product_;
    std::mutex mu_;
    int probe_child_ = -1; // a pid, -1 for none
};

struct PackageHooks {
    std::vector<std::vector<std::string>> backup;  // commands run before an install
    std::vector<std::vector<std::string>> restore; // and when going back
    // A code-signing requirement on the package; no installer here can meet
    // it, so an update that asks for one is refused before anything changes.
    std::optional<std::string> authenticode;
};

// Runs commands with "{backup}", "{state}", "{from}" and "{version}" filled in.
core_base::Result<void, std::string> hook(const std::vector<std::vector<std::string>>& commands,
                                          const std::filesystem::path& state, std::string_view from,
                                          std::string_view version);

// The names of this machine's packages (".tar.zst" for its target or "any").
std::vector<std::string> machine_files(const std::vector<File>& files);

Verdict apply(const install::Install& in, Installer& installer, const PackageHooks& hooks, std::string_view version,
              std::string_view running);
Verdict roll_back(const install::Install& in, Installer& installer, const PackageHooks& hooks,
                  std::string_view version, std::string_view from, std::string reason);

} // namespace core_pack::package
