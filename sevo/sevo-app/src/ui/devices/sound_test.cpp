// The test sound: a short chime on the chosen speaker, for 1.6 s.
#include "looks.hpp"
#include "sevo_app/call/media.hpp"
#include "sevo_app/ui/devices/devices.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <chrono>

namespace sevo_app::ui::devices {

namespace {

using namespace std::chrono_literals;
using style::c;
using style::s;

// By then the third tone has faded to a few per cent of its start.
constexpr auto kSoundLength = 1600ms;

} // namespace

gui::AnyElement test_sound_button(bool playing, const char* prefix, gui::WeakEntity<Sevo> main) {
    kit::Button b{gui::ElementId(std::string(prefix) + "-test-sound")};
    b.label("Přehrát zkušební zvuk").disabled(playing);
    b.overrides().font_weight = 600;
    const gui::Hsla ground = high_contrast() ? gui::rgb(0xB4B4B4) : c(0xE6E6E4);
    b.overrides().background = ground;
    // The palette's ink: the call's turns it light on its dark buttons.
    b.custom({ground, high_contrast() ? gui::rgb(0x000000) : c(0x1D1C1D), high_contrast() ? ground : c(0xEDF2E1)});
    b.on_click([main](gui::Window&, gui::App& app) {
        (void)main.update(app, [](Sevo& sv, gui::Context<Sevo>& cx) { start_sound_test(sv, cx); });
    });
    return gui::AnyElement(std::move(b));
}

void start_sound_test(Sevo& sv, gui::Context<Sevo>& cx) {
    if (sv.device_views.sound_test)
        return;
    // The speaker opens (or fails) before this returns.
    auto started = call::media::start_sound_test();
    if (!started.ok()) {
        // The window's banner shows it, in a call or not.
        (void)sv.calling.call_error.show(started.error());
        cx.notify();
        return;
    }
    auto playing = std::make_shared<call::media::KeepAlive>(std::move(started.value()));
    sv.device_views.sound_test = playing;
    cx.timer(kSoundLength, [sound = std::weak_ptr<void>(playing)](Sevo& s2,
                                                                  gui::Context<Sevo>& c2) {
          // Only the sound this timer was started for.
          if (s2.device_views.sound_test && s2.device_views.sound_test == sound.lock()) {
              s2.device_views.sound_test.reset();
              c2.notify();
          }
      }).detach();
    cx.notify();
}

} // namespace sevo_app::ui::devices
