// The device pickers, the microphone's level bar and the column that lays
// them out under their labels.
#include "call_view.hpp"
#include "sevo_app/ui/chat/row_builders.hpp"
#include "sevo_app/ui/devices/devices.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/settings/settings.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <kit/menu.hpp>

#include <algorithm>

namespace sevo_app::ui::devices {

namespace {

using style::c;
using style::s;

// A picked entry, stored once the update that drew the menu is over.
void pick(Sevo& s, std::uint8_t kind, std::optional<std::string> value, gui::Context<Sevo>& cx) {
    switch (kind) {
    case kSpeaker:
        choose_device(s, DeviceRow::Speaker, std::move(value), cx);
        break;
    case kMicrophone:
        choose_device(s, DeviceRow::Microphone, std::move(value), cx);
        break;
    case kNoise:
        choose_noise(s, !value.has_value(), cx);
        break;
    case kCamera:
        choose_device(s, DeviceRow::Camera, std::move(value), cx);
        break;
    default:
        break;
    }
}

gui::Div labelled(std::string label, gui::AnyElement content) {
    return gui::div()
        .flex_col()
        .gap(s(8))
        .mb(s(16))
        .child(gui::div().text_size(s(14)).child(gui::AnyElement(std::move(label))))
        .child(std::move(content));
}

} // namespace

std::vector<DeviceOption> device_choices(const std::optional<std::string>& default_name,
                                         const std::vector<std::string>* names) {
    std::vector<DeviceOption> out;
    out.push_back(
        {default_name ? "Výchozí (" + *default_name + ")" : std::string("Výchozí"), std::nullopt});
    if (names)
        for (const auto& name : *names)
            out.push_back({name, name});
    return out;
}

std::vector<DeviceOption> device_options(const Sevo& sv, std::uint8_t kind) {
    const auto& lists = sv.local.device_inventory;
    switch (kind) {
    case kSpeaker:
        return device_choices(lists ? lists->default_output : std::nullopt,
                              lists ? &lists->speakers : nullptr);
    case kMicrophone:
        return device_choices(lists ? lists->default_input : std::nullopt,
                              lists ? &lists->microphones : nullptr);
    case kNoise:
        return {{"Automaticky", std::nullopt}, {"Vypnuto", std::string("off")}};
    case kCamera:
        return device_choices(std::nullopt, lists ? &lists->cameras : nullptr);
    default:
        return {};
    }
}

std::optional<std::string> current_value(const Sevo& sv, std::uint8_t kind) {
    const auto& choice = sv.local.device_choice;
    // An empty saved name is the default: the devices file writes the
    // default as a key with no value, and a picker labelled with that empty
    // name would show no choice at all.
    auto named = [](const std::optional<std::string>& v) {
        return v && !v->empty() ? v : std::nullopt;
    };
    switch (kind) {
    case kSpeaker:
        return named(choice.speaker);
    case kMicrophone:
        // In a call, the one it hears: another may have taken the place of
        // the chosen one, and stays once that one is back. Naming the chosen
        // one then would tell the user a microphone is live that is not.
        if (const incall::ActiveCall* media = call_view::media(sv); media && media->mic_in_use)
            return media->mic_in_use;
        return named(choice.mic);
    case kNoise:
        return choice.noise_off ? std::optional<std::string>("off") : std::nullopt;
    case kCamera:
        return named(choice.camera);
    default:
        return std::nullopt;
    }
}

std::optional<std::size_t> chosen_entry(const std::vector<DeviceOption>& options,
                                        const std::optional<std::string>& value) {
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].value == value)
            return i;
    return std::nullopt;
}

// The entries of a device picker's menu, built afresh at each opening from
// the lists and the choice as they are then (the chosen entry is read here,
// not captured when the picker was drawn); `width` in design pixels, a longer
// list scrolls inside the menu.
void device_menu_items(const gui::WeakEntity<Sevo>& weak, std::uint8_t kind, float width, kit::PopupMenu& m,
                       gui::App& app) {
    const auto main = weak.upgrade();
    if (!main)
        return;
    const Sevo& now = main->read(app);
    const auto entries = device_options(now, kind);
    const auto at = chosen_entry(entries, current_value(now, kind));
    m.min_width(width).max_height(280);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Mark mark = at == i ? icon_mark(views::Icon::Check, 0x1D1C1D) : NO_MARK;
        m.custom(menu_item_owned(mark, entries[i].label, std::nullopt).custom,
                 [weak, kind, value = entries[i].value](gui::Window&, gui::App& a) {
                     a.defer([weak, kind, value](gui::App& later) {
                         (void)weak.update(later, [&](Sevo& s2, gui::Context<Sevo>& cx) { pick(s2, kind, value, cx); });
                     });
                 });
    }
}

// Opening the menu starts no listing of the devices, not even while none has
// answered yet: every view that shows a device menu (the settings' device
// section, the pre-join view, the call's device pane) started one as it
// opened, and a second would only take the first one's place and answer
// later.
gui::AnyElement device_menu(const Sevo& sv, const char* prefix, std::uint8_t kind, gui::Window&,
                            float width) {
    auto options = device_options(sv, kind);
    const auto value = current_value(sv, kind);
    const auto chosen = chosen_entry(options, value);
    kit::Button button = style::secondary_button_id(gui::ElementId(prefix, std::int64_t(kind)));
    button.label(chosen ? options[*chosen].label : value.value_or("")).chevron().full_width();
    button.overrides().font_weight = 400;
    const gui::WeakEntity<Sevo> weak = sv.toasts.main;
    // In design pixels: the kit scales a menu's width itself.
    const float menu_width = width;
    auto menu =
        kit::DropdownMenu(gui::ElementId(std::string(prefix) + "-drop", std::int64_t(kind)))
            .trigger(gui::AnyElement(std::move(button)))
            .menu([weak, kind, menu_width](kit::PopupMenu& m, gui::Window&, gui::App& app) {
                device_menu_items(weak, kind, menu_width, m, app);
            });
    return gui::AnyElement(
        gui::div().flex_none().w(s(width)).child(gui::AnyElement(std::move(menu))));
}

std::optional<float> shown_level(const Sevo& sv) {
    if (const incall::ActiveCall* media = call_view::media(sv))
        return media->muted ? 0.0f : call_view::own_level(sv);
    if (sv.pumps.meter.error)
        return std::nullopt;
    return sv.pumps.meter.last.value_or(0.0f);
}

gui::AnyElement level_bar(const Sevo& sv, const char* prefix, float width) {
    const auto level = shown_level(sv);
    if (!level)
        return gui::AnyElement(gui::div()
                                   .id(std::string(prefix) + "-meter")
                                   .w(s(width))
                                   .text_size(s(12))
                                   .text_color(c(0xA44B35))
                                   .child(gui::AnyElement(std::string(*sv.pumps.meter.error))));
    const std::size_t lit = settings::lit_segments(*level);
    const float segment = std::max((width - 57) / 20, 2.0f);
    auto row = gui::div()
                   .id(std::string(prefix) + "-meter")
                   .flex_row()
                   .items_center()
                   .gap(s(3))
                   .w(s(width))
                   .h(s(12));
    for (auto& bar : sevo_app::views::level_segments(20, segment, int(lit)))
        row.child(std::move(bar));
    return gui::AnyElement(std::move(row));
}

gui::AnyElement device_column(const Sevo& sv, const char* prefix, gui::Window& w, float width) {
    return gui::AnyElement(
        gui::div()
            .flex_col()
            .w(s(width))
            .child(labelled("Reproduktor", device_menu(sv, prefix, kSpeaker, w, width)))
            .child(labelled("Mikrofon", gui::AnyElement(gui::div()
                                                            .flex_col()
                                                            .gap(s(8))
                                                            .child(device_menu(
                                                                sv, prefix, kMicrophone, w, width))
                                                            .child(level_bar(sv, prefix, width)))))
            .child(labelled("Potlačení hluku", device_menu(sv, prefix, kNoise, w, width)))
            .child(labelled("Kamera", device_menu(sv, prefix, kCamera, w, width))));
}

} // namespace sevo_app::ui::devices
