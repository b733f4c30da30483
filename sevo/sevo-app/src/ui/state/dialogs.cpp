// Opening the settings over a section, and what Enter in the naming field
// (a new team, channel or thread, a team's new name) sends.
#include "sevo_app/ui/state/sevo.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/settings/devices.hpp"
#include "sevo_app/ui/settings/settings.hpp"

#include <gui/window.hpp>

#include <optional>
#include <string>
#include <utility>

namespace sevo_app::ui {

void Sevo::open_settings(std::uint8_t section, gui::Context<Sevo>& cx) {
    // Every opening runs the section's steps again, also from its own row
    // of the list: the devices listed anew, the absence form filled from
    // what the server keeps, the synced devices asked for.
    if (section == 4)
        settings::spawn_load(*this, cx);
    if (section == 7)
        settings::prefill_ooo(*this, cx.app);
    if (section == 8)
        queue(net::Request::LoadDevices{});
    nav.overlay = Overlay{OverlayKind::Settings, SettingsSubject{section}};
    // The next frame takes the section as newly shown, so that a section
    // starting in a field (the absence note) puts the focus there again.
    window_sync.dialog_seen = -1;
    cx.notify();
}

void Sevo::submit_name_dialog(gui::Window& window, gui::Context<Sevo>& cx) {
    // The name goes as it was typed; trimming only decides whether a blank
    // field sends anything.
    const std::string name(field_text(FieldId::Title, cx.app));
    const bool blank = core_clients::trim_space(name).empty();
    if (view_state.rename_team) {
        const std::int64_t team = *std::exchange(view_state.rename_team, std::nullopt);
        if (!blank)
            queue(net::Request::RenameTeam{team, name});
    } else if (view_state.new_team_in) {
        const std::int64_t domain = *std::exchange(view_state.new_team_in, std::nullopt);
        if (!blank)
            queue(net::Request::CreateTeam{domain, name, rail_state.new_channel_private});
    } else if (view_state.new_channel_for) {
        const std::int64_t team = *std::exchange(view_state.new_channel_for, std::nullopt);
        if (!blank)
            queue(net::Request::CreateChannel{team, name, rail_state.new_channel_private});
    } else if (view_state.title_form_for) {
        // A thread needs its title: a blank one keeps the form open.
        if (blank)
            return;
        queue(net::Request::CreateThread{*std::exchange(view_state.title_form_for, std::nullopt),
                                         name, ""});
        set_field(FieldId::Title, {}, cx.app);
        window.focus(composer_focus(ComposerSlot::Thread, cx.app));
        cx.notify();
        return;
    } else {
        return;
    }
    // The three dialogs end also when nothing was sent.
    set_field(FieldId::Title, {}, cx.app);
    window.focus(home_focus(cx.app));
    cx.notify();
}

} // namespace sevo_app::ui
