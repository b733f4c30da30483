#pragma once
// The app's side of its own updates: the updater's settings for the server,
// one check (the preview channel first when the server rings it), the
// thread that checks every four hours, and the hand-over of a staged update.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core_base/channel.hpp"
#include "core_pack/desktop.hpp"

namespace sevo_app::release {

// The trusted release keys this build was made with (comma-separated hex).
std::string_view built_in_keys();

// The updater's settings for the server: "sevo", the stable channel, the
// feed beside the server, the built-in keys, this build's version.
core_pack::desktop::Desktop setup(std::string_view server);

struct NoUpdate {};
struct Ready {
    std::string version;
};
struct Failed {
    std::string text; // "the release is not trusted: …"
};
using Outcome = std::variant<NoUpdate, Ready, Failed>;

// One check: with the ring "preview", the preview feed first (its failure
// only logged); then the stable one.
Outcome check(const core_pack::desktop::Desktop& d);

// The body of the thread "sevo-update": waits up to a minute for the ring,
// then checks, reports a ready version on the channel and sleeps four hours,
// until the channel is closed.
void update_thread(core_pack::desktop::Desktop d, std::shared_ptr<core_base::Channel<std::string>> ready);
// The program's entry allows the checks; a window opened anywhere else (the
// tests' headless windows) starts no thread.
void allow_update_checks();
// Starts it detached; false when checks are not allowed, no key is built in
// or the thread could not start.
bool start_update_thread(const core_pack::desktop::Desktop& d, std::shared_ptr<core_base::Channel<std::string>> ready);

// Hands a staged update to the updater, at most once a process; with
// `relaunch` the app starts again once it is in.
void hand_over(const core_pack::desktop::Desktop& d, bool relaunch);

} // namespace sevo_app::release
