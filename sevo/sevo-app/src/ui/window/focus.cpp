// The main window's focus steps: the dialog's starting field, which takes
// the focus once the dialog layer has drawn it, and the main view's hold on
// the focus when nothing else keeps it.
#include "sevo_app/ui/window/focus.hpp"

#include "gui/window.hpp"
#include "gui/input.hpp"
#include "kit/focus_return.hpp"
#include "sevo_app/input/field.hpp"

#include <utility>

namespace sevo_app::ui {

namespace {

bool naming_open(const Sevo& s) {
    return s.view_state.new_channel_for || s.view_state.new_team_in || s.view_state.rename_team;
}

std::optional<FieldId> named_field(const Overlay& overlay) {
    switch (overlay.kind) {
    // The settings page starts in the absence note on that section only.
    case OverlayKind::Settings:
        return overlay.settings_section() == 7 ? std::optional(FieldId::OooNote) : std::nullopt;
    case OverlayKind::NewGroupChat: return FieldId::Group;
    case OverlayKind::NewPoll: return FieldId::PollQuestion;
    case OverlayKind::NewMeeting: return FieldId::PlanTitle;
    case OverlayKind::Reason: return FieldId::ConsentReason;
    case OverlayKind::TabOfSpace: return FieldId::TabName;
    case OverlayKind::JoinWithCode: return FieldId::JoinCode;
    case OverlayKind::StatusNote: return FieldId::StatusNote;
    case OverlayKind::AddMembers: return FieldId::TeamAdd;
    case OverlayKind::Report: return FieldId::ReportText;
    case OverlayKind::NewFolder:
    case OverlayKind::Rename: return FieldId::DriveName;
    case OverlayKind::Hold:
    case OverlayKind::Retention: return FieldId::HoldReason;
    case OverlayKind::Share: return FieldId::DrivePass;
    default: return std::nullopt;
    }
}

} // namespace

int dialog_shown(const Sevo& s) {
    // Each section of the settings page counts as a dialog of its own, so
    // that moving to one that starts in a field puts the focus there.
    if (const auto section = s.nav.overlay ? s.nav.overlay->settings_section() : std::nullopt)
        return 1000 + *section;
    if (s.nav.overlay && !s.nav.overlay->is_panel())
        return int(s.nav.overlay->kind);
    return naming_open(s) ? 255 : -1;
}

bool dialog_starts_in_field(const Sevo& s) {
    if (s.nav.overlay && !s.nav.overlay->is_panel())
        return s.nav.overlay->kind == OverlayKind::Palette ||
               named_field(*s.nav.overlay).has_value();
    return naming_open(s);
}

std::optional<gui::FocusHandle> dialog_field(const Sevo& s, gui::App& app) {
    if (!dialog_starts_in_field(s))
        return std::nullopt;
    std::optional<gui::Entity<input::Field>> field;
    if (!s.nav.overlay || s.nav.overlay->is_panel())
        field = s.field(FieldId::Title);
    else if (s.nav.overlay->kind == OverlayKind::Palette)
        // The palette makes its own field at its first render.
        field = s.palette.field;
    else
        field = s.field(*named_field(*s.nav.overlay));
    if (!field || !*field)
        return std::nullopt;
    return field->read(app).focus;
}

void focus_dialog_field(gui::Window& window, gui::WeakEntity<Sevo> weak, int tries) {
    window.on_next_frame([weak, tries](gui::Window& w, gui::App& app) {
        auto main = weak.upgrade();
        if (!main)
            return;
        const Sevo& s = main->read(app);
        const auto target = dialog_field(s, app);
        if (target && w.drew_focusable(*target)) {
            w.focus(*target);
            return;
        }
        if (tries >= 2 && s.window_sync.pending_focus)
            focus_dialog_field(w, weak, tries - 1);
    });
}

void keep_focus(const Sevo& s, gui::Window& window, const std::optional<gui::FocusHandle>& own, gui::App& app) {
    if ((s.nav.overlay && !s.nav.overlay->is_panel()) || naming_open(s))
        return;
    const gui::FocusHandle home = s.home_focus(app);
    // A home given the focus that no frame has drawn yet (the mail window
    // just made) keeps it: the next frame draws it.
    if (window.focused() == home.id() || window.contains_focus(home) || (own && window.contains_focus(*own)))
        return;
    window.focus(home);
}

void note_typing_focus(Sevo& s, const gui::Keystroke& key, const gui::Window& window) {
    const gui::Modifiers& m = key.modifiers;
    if (key.key_char.empty() || m.control || m.alt || m.super || s.window_sync.layer_seen)
        return;
    if (auto at = window.focused_handle())
        s.window_sync.typing_focus = std::move(at);
}

void follow_layers(Sevo& s, gui::Window& window, gui::App& app) {
    const bool open = dialog_shown(s) >= 0 || s.nav.overlay || s.view_state.viewer ||
                      s.view_state.message_history || s.nav.find_open;
    if (open == std::exchange(s.window_sync.layer_seen, open))
        return;
    const gui::FocusHandle home = s.home_focus(app);
    if (open) {
        // Where the user was typing, when a frame still draws it; else what
        // had the keyboard before the last press (the one on a picture or a
        // button that opened the layer took it), else what has it now.
        std::optional<gui::FocusHandle> at = s.window_sync.typing_focus;
        if (!at || !window.drew_focusable(*at))
            at = window.focused_handle_before_press();
        if (!at || at->id() == home.id() || !window.drew_focusable(*at))
            at = window.focused_handle();
        s.window_sync.return_focus = at;
        s.window_sync.focus_in_layer = window.focused_handle();
        return;
    }
    auto back = std::exchange(s.window_sync.return_focus, std::nullopt);
    auto left = std::exchange(s.window_sync.focus_in_layer, std::nullopt);
    if (!back || back->id() == home.id())
        return;
    // The keyboard goes back unless the user has moved it elsewhere while
    // the layer was open: still where the layer's opening left it (on the
    // button pressed to open it), it would take the next keys there.
    window.on_next_frame([back = *back, home, left](gui::Window& w, gui::App&) {
        const std::optional<gui::FocusHandle> now = w.focused_handle();
        if (!now || now->id() == home.id() || !w.drew_focusable(*now) ||
            (left && now->id() == left->id()))
            (void)kit::return_focus(w, back);
    });
}

} // namespace sevo_app::ui
