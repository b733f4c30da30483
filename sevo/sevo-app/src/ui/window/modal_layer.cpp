// The overlay layer: the body of the open dialog kind with the frame it
// asks for, and the card the main window's dialog layer draws around it.
#include "regions.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core_kit/theme.hpp"
#include "gui/any_element.hpp"
#include "gui/canvas.hpp"
#include "gui/div.hpp"
#include "gui/text.hpp"
#include "gui/window.hpp"
#include "sevo_app/ui/overlay/keys.hpp"
#include "sevo_app/ui/overlay/palette.hpp"
#include "sevo_app/ui/ankety/poll_form.hpp"
#include "sevo_app/ui/files/files.hpp"
#include "sevo_app/ui/overlay/add_members.hpp"
#include "sevo_app/ui/overlay/drive_dialogs.hpp"
#include "sevo_app/ui/overlay/drive_name.hpp"
#include "sevo_app/ui/overlay/naming.hpp"
#include "sevo_app/ui/overlay/reason.hpp"
#include "sevo_app/ui/overlay/status_note.hpp"
#include "sevo_app/ui/overlay/tabs.hpp"
#include "sevo_app/hlaseni/dialog.hpp"
#include "sevo_app/ui/photo/photo.hpp"
#include "sevo_app/ui/manage/manage.hpp"
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/rail/browse.hpp"
#include "sevo_app/ui/settings/settings.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/window/root_listeners.hpp"

#include <kit/controls.hpp>
#include <kit/dialog.hpp>

namespace sevo_app::ui {

namespace {

// The open dialog as the layer builds it this frame: its title (empty for an
// untitled card), its width in unscaled pixels and its body.
struct OverlayFrame {
    std::string title;
    float width = 0;
    gui::AnyElement body;
};

// The body of the open dialog kind with its frame request; nothing for no
// overlay, a side panel, or a body that asked for no frame.
std::optional<OverlayFrame> render_overlay(Sevo& s, gui::Window& w, gui::App& app,
                                           gui::WeakEntity<Sevo> weak) {
    s.composing.panel_title.reset();
    std::optional<gui::AnyElement> body;
    if (s.nav.overlay && !s.nav.overlay->is_panel()) {
        switch (s.nav.overlay->kind) {
        case OverlayKind::Photo: body = photo::render_photo_dialog(s, w, weak); break;
        case OverlayKind::Keys: body = overlay::render_keys(s, w, weak); break;
        case OverlayKind::Palette: body = overlay::render_palette(s, w, app, weak); break;
        case OverlayKind::NewGroupChat:
            body = overlay::render_group_chat(s, w, app, weak);
            break;
        case OverlayKind::NewPoll: body = ankety::render_poll_form(s, w, weak); break;
        case OverlayKind::NewMeeting: body = meeting::render_planning(s, w, app, weak); break;
        case OverlayKind::Reason: body = overlay::render_reason(s, w, weak); break;
        case OverlayKind::TabOfSpace: body = overlay::render_tab_dialog(s, w, weak); break;
        case OverlayKind::JoinWithCode: body = overlay::render_join_dialog(s, w, weak); break;
        case OverlayKind::StatusNote: body = overlay::render_status_note(s, w, weak); break;
        case OverlayKind::AddMembers: body = overlay::render_add_members(s, w, weak); break;
        case OverlayKind::Report: body = hlaseni::render_report_dialog(s, w, weak); break;
        case OverlayKind::BrowseChannels: body = render_browse(s, w, weak); break;
        case OverlayKind::Settings: body = settings::render_settings(s, w, weak); break;
        case OverlayKind::ManageChannel:
            if (const auto* edited = s.nav.overlay->as<ChannelSubject>())
                body = manage::render_channel_edit(s, edited->channel, w, weak);
            break;
        case OverlayKind::NewFolder:
        case OverlayKind::Rename: body = files::render_name_dialog(s, weak); break;
        case OverlayKind::Share:
            if (const auto* shared = s.nav.overlay->as<DriveSubject>())
                body = files::render_share_dialog(s, shared->drive, weak, app);
            break;
        case OverlayKind::MoveOrCopy: body = overlay::render_move_copy(s, weak); break;
        case OverlayKind::RestoreLibrary:
            body = overlay::render_restore_library(s, app, weak);
            break;
        case OverlayKind::Label: body = overlay::render_label(s, app, weak); break;
        case OverlayKind::Retention: body = overlay::render_retention(s, app, weak); break;
        case OverlayKind::Hold: body = overlay::render_hold(s, weak); break;
        case OverlayKind::History: body = overlay::render_file_history(s); break;
        default: break;
        }
    }
    // With no dialog drawn, the naming dialog while one of its modes is set.
    if (!body)
        body = overlay::render_naming(s, w, weak);
    // A body without a frame request is not shown.
    auto title = std::exchange(s.composing.panel_title, std::nullopt);
    if (!title || !body)
        return std::nullopt;
    return OverlayFrame{std::move(*title), s.composing.panel_width, std::move(*body)};
}

} // namespace

namespace regions {

namespace {

using style::c;
using style::s;

// The height the dialog's content box had when the last frame laid it out.
struct ContentHeight {
    std::shared_ptr<float> pixels = std::make_shared<float>(0.0f);
};

// The card of a dialog: a titled one centred by the height of its content
// on the last frame and the 81 its title and padding add (never closer than
// 16 px to the top), the untitled palette at a fixed place below the top bar.
gui::AnyElement card(gui::Window& w, OverlayFrame frame, const gui::WeakEntity<Sevo>& main) {
    const bool titled = !frame.title.empty();
    const std::shared_ptr<float> measured = w.element_state<ContentHeight>().pixels;
    const float top =
        titled ? std::max(s(16), (w.viewport_size().height - *measured - s(81)) / 2) : s(90);
    auto box = gui::div()
                   .id("overlay-card")
                   .flex_col()
                   .gap(s(12))
                   .w(s(frame.width))
                   // A card wider than a narrow window would be cut off at
                   // both sides, its buttons out of reach.
                   .max_w(gui::percent(94))
                   .mt(top)
                   .p(s(titled ? 24 : 10))
                   .bg(c(0xFDFDFC))
                   .border(1)
                   .border_color(c(0xE6E6E4))
                   .rounded(s(titled ? 24 : 10))
                   .text_color(c(0x1D1C1D))
                   .text_size(s(14))
                   .font_family(".SystemUIFont");
    // A titled card can be closed by its button as well as by Escape; the
    // layer's close ends the overlay with what belonged to it.
    if (titled)
        box.child(gui::div()
                      .flex_row()
                      .items_center()
                      .justify_between()
                      .gap(s(8))
                      .child(gui::div()
                                 .id("overlay-title")
                                 .text_size(s(20))
                                 .font_weight(600)
                                 .child(gui::text(std::move(frame.title))))
                      .child(kit::Button(gui::ElementId("overlay-close"))
                                 .icon("x")
                                 .ghost()
                                 .size(kit::ButtonSize::Small)
                                 .on_click([](gui::Window& win, gui::App& a) {
                                     kit::close_dialog(win, a);
                                 })));
    // Over the content box, a layer that paints nothing records its height;
    // a content whose height changed takes its place on one more frame.
    auto measure = gui::canvas(
                       [measured](gui::Bounds b, gui::Window& win, gui::App&) {
                           if (b.size.height != *measured) {
                               *measured = b.size.height;
                               win.refresh();
                           }
                           return std::shared_ptr<void>();
                       },
                       [](gui::Bounds, std::shared_ptr<void>, gui::Window&, gui::App&) {})
                       .absolute()
                       .left(0)
                       .top(0)
                       .size_full();
    // Enter in a naming field inside the dialog submits it from here.
    auto content = gui::div().id("overlay-content").flex_col().pt(s(8));
    attach_listener<sevo::StartThread>(content, main);
    box.child(std::move(content).child(std::move(frame.body)).child(gui::AnyElement(std::move(measure))));
    return gui::AnyElement(std::move(box));
}

} // namespace

// The layer draws while the main window's own render has `Sevo` in hand
// (the dialog layer is the last child of that render), so the state is
// reached through the window's root entity as that render sees it.
Region build_overlay_dialog(gui::Window& w, gui::App& app) {
    auto holder = std::static_pointer_cast<gui::Entity<Sevo>>(w.root_holder());
    if (!holder || !*holder)
        return std::nullopt;
    auto& sv = const_cast<Sevo&>(holder->read(app));
    auto main = holder->downgrade();
    auto frame = render_overlay(sv, w, app, main);
    if (!frame)
        return std::nullopt;
    return card(w, std::move(*frame), main);
}

} // namespace regions

} // namespace sevo_app::ui
