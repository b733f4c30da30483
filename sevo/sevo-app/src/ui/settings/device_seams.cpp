// Stand-ins for the call's device views until the call's own are drawn:
// disabled controls, as no choice can be made here yet.
#include "device_views.hpp"
#include "sevo_app/ui/settings/devices.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include "gui/any_element.hpp"

namespace sevo_app::ui::devices {

namespace {

using style::s;

// The device a menu would show: the one chosen, else the system's default.
std::string shown_device(const Sevo& sv, std::uint8_t kind) {
    const auto& choice = sv.local.device_choice;
    const auto& lists = sv.local.device_lists;
    switch (kind) {
    case 0: return choice.speaker.value_or(lists ? lists->default_output.value_or("") : "");
    case 1: return choice.mic.value_or(lists ? lists->default_input.value_or("") : "");
    case 3: return choice.camera.value_or("");
    default: return "";
    }
}

} // namespace

gui::AnyElement device_menu(const Sevo& sv, const char* prefix, std::uint8_t kind, gui::Window&,
                            float width) {
    kit::Button b = style::secondary_button_id(
        gui::ElementId(std::string(prefix) + "-menu", std::int64_t(kind)));
    b.label(shown_device(sv, kind)).disabled();
    return gui::AnyElement(gui::div().w(s(width)).child(gui::AnyElement(std::move(b))));
}

gui::AnyElement test_sound_button(const Sevo&, const char* prefix, gui::Window&) {
    kit::Button b = style::secondary_button_id(gui::ElementId(std::string(prefix) + "-test-sound"));
    b.label("Přehrát zkušební zvuk").disabled();
    return gui::AnyElement(std::move(b));
}

gui::AnyElement camera_preview(const Sevo&, float width, float height) {
    return gui::AnyElement(
        gui::div().w(s(width)).h(s(height)).rounded(s(8)).bg(style::c(0xE6E6E4)));
}

gui::AnyElement render_devices(const Sevo&, const char*, gui::Window&, float width) {
    return gui::AnyElement(gui::div().w(s(width)));
}

} // namespace sevo_app::ui::devices
