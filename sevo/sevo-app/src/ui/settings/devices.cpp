// The settings page's device lists, read off the UI thread.
#include "sevo_app/ui/settings/devices.hpp"

#include "capture/devices.hpp"
#include "sevo_app/ui/state/sevo.hpp"

namespace sevo_app::ui::settings {

DeviceLists list_devices() {
    auto sound = capture::sound_devices();
    DeviceLists out;
    out.microphones = std::move(sound.inputs);
    out.speakers = std::move(sound.outputs);
    out.cameras = capture::cameras();
    out.default_input = std::move(sound.default_input);
    out.default_output = std::move(sound.default_output);
    return out;
}

void spawn_load(Sevo& s, gui::Context<Sevo>& cx) {
    auto self = cx.weak_entity();
    // Each opening lists afresh and shows what it found, unless an opening
    // after it has answered first: the devices as they were before would
    // take the place of those found since. What is shown stays meanwhile.
    const auto listing = s.local.device_inventory.claim();
    cx.app.background<DeviceLists>(&list_devices, [self, listing](DeviceLists lists, gui::App& app) {
          (void)self.update(app, [&](Sevo& s2, gui::Context<Sevo>& c) {
              if (!s2.local.device_inventory.holds(listing) || s2.local.device_inventory == lists)
                  return;
              s2.local.device_inventory.show(listing, std::move(lists));
              c.notify();
          });
      }).detach();
}

} // namespace sevo_app::ui::settings
