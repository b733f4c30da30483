#include "sevo_app/release/updates.hpp"

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "release_keys.hpp"
#include "core_base/build.hpp"
#include "core_base/thread.hpp"
#include "core_pack/linux.hpp"
#include "core_pack/update.hpp"
#include "core_telemetry/log.hpp"
#include "sevo_app/release.hpp"

namespace sevo_app::release {

namespace {

constexpr const char* kTarget = "sevo_app::release";

std::atomic<bool>& checks_allowed() {
    static std::atomic<bool> flag{false};
    return flag;
}

std::atomic<bool>& handed_over() {
    static std::atomic<bool> flag{false};
    return flag;
}

// The app's own arguments, as it was started.
std::vector<std::string> own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> out;
    std::string word;
    bool first = true;
    while (std::getline(in, word, '\0')) {
        if (!first)
            out.push_back(word);
        first = false;
    }
    return out;
}

void replace_all(std::string& s, std::string_view what, std::string_view with) {
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

} // namespace

std::string_view built_in_keys() {
    return SEVO_BUILT_IN_RELEASE_KEYS;
}

// The version installed: the one the app's bundle names when it runs from
// one (the unit an update replaces), else this build's own.
// Read once: the program running does not change while it runs, even when an
// update replaces its bundle meanwhile (each main window asks).
std::string running_version() {
    static const std::string version = [] {
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec)
            if (const auto bundle = core_pack::linux_ops::bundle_of(exe))
                if (const auto marker = core_pack::linux_ops::read_marker(*bundle))
                    return marker->version;
        return core_base::build::current().version;
    }();
    return version;
}

core_pack::desktop::Desktop setup(std::string_view server) {
    return core_pack::desktop::Desktop::for_server("sevo", server, built_in_keys(), running_version());
}

Outcome check(const core_pack::desktop::Desktop& d) {
    if (ring() == "preview") {
        core_pack::desktop::Desktop preview = d;
        preview.channel = "preview";
        replace_all(preview.feed, "/stable.json", "/preview.json");
        auto got = core_pack::update::fetch_release(preview);
        if (got && *got)
            return Ready{**got};
        if (!got)
            SEVO_INFO(kTarget, "nothing to take from preview", {{"error", got.error().text()}});
    }
    auto got = core_pack::update::fetch_release(d);
    if (!got)
        return Failed{got.error().text()};
    if (*got)
        return Ready{**got};
    return NoUpdate{};
}

// The check runs blocking on this thread of its own: the updater's fetch is
// a blocking one, and nothing else runs here that it could hold up. The
// thread ends as soon as the main window's channel closes, also while it
// waits between checks, rather than at the next ready update it could no
// longer send: it would otherwise outlive the window, and the program.
void update_thread(core_pack::desktop::Desktop d, std::shared_ptr<core_base::Channel<std::string>> ready) {
    for (int attempt = 0; attempt < 30 && !ring(); ++attempt)
        if (ready->closed_within(std::chrono::seconds(2)))
            return;
    for (;;) {
        const Outcome o = check(d);
        if (const auto* f = std::get_if<Failed>(&o))
            SEVO_WARN(kTarget, "the update check failed", {{"error", f->text}});
        if (const auto* r = std::get_if<Ready>(&o)) {
            SEVO_INFO(kTarget, "an update is ready", {{"version", r->version}});
            if (!ready->send(r->version))
                return;
        }
        if (ready->closed_within(std::chrono::seconds(14400)))
            return;
    }
}

void allow_update_checks() {
    checks_allowed() = true;
}

bool start_update_thread(const core_pack::desktop::Desktop& d, std::shared_ptr<core_base::Channel<std::string>> ready) {
    // A build made without signing keys trusts no manifest: every check would
    // end as untrusted and warn again each four hours, so it runs none.
    if (!checks_allowed() || d.keys.empty())
        return false;
    auto started = core_base::thread::try_spawn("sevo-update", [d, ready] { update_thread(d, ready); });
    if (!started)
        return false;
    started->detach();
    return true;
}

void hand_over(const core_pack::desktop::Desktop& d, bool relaunch) {
    if (!d.ready())
        return;
    if (handed_over().exchange(true))
        return;
    if (const auto failed = d.apply(relaunch, own_arguments()))
        SEVO_ERROR(kTarget, "the update could not be handed over", {{"error", *failed}});
}

} // namespace sevo_app::release
