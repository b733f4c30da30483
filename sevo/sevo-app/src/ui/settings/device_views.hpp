#pragma once
// The call's device views as the settings' device section lays them out.
// They belong to the call screens; until those land, each is a disabled
// stand-in. replaced at merge
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <string>

namespace sevo_app::ui::devices {

// Kind 0 speaker, 1 microphone, 2 noise suppression, 3 camera.
gui::AnyElement device_menu(const Sevo& s, const char* prefix, std::uint8_t kind, gui::Window& w,
                            float width);                                   // replaced at merge
gui::AnyElement test_sound_button(const Sevo& s, const char* prefix, gui::Window& w); // replaced at merge
gui::AnyElement camera_preview(const Sevo& s, float width, float height);    // replaced at merge
gui::AnyElement render_devices(const Sevo& s, const char* prefix, gui::Window& w,
                               float width);                                // replaced at merge

} // namespace sevo_app::ui::devices
