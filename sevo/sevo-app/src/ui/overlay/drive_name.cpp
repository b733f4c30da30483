// The drive's name dialog: "Nová složka" and "Přejmenovat". Its button
// follows the typed name at every frame and sends the name trimmed.
#include "sevo_app/ui/overlay/drive_name.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/files/files.hpp"

#include "form_parts.hpp"

namespace sevo_app::ui::overlay {

using style::s;

// Turns the text typed in the drive-name field into a create or rename request. Drawing and
// submitting both put the field through the same check, so the button has a click handler just
// when the name passes. Both also read the open overlay, which says whether this is a rename and
// which drive and item it concerns. A submit that goes through queues its request first and then
// closes the overlay.
bool drive_name_ok(std::string_view name) {
    const std::string_view t = core_clients::trim_space(name);
    // " a/b " trims to "a/b" and fails on the slash; three spaces trim to nothing and fail as
    // empty.
    return !t.empty() && t.find('/') == std::string_view::npos &&
           t.find('\\') == std::string_view::npos;
}

void submit_drive_name(Sevo& s, gui::App& app) {
    const DriveSubject* about = s.nav.overlay ? s.nav.overlay->as<DriveSubject>() : nullptr;
    // The field is read again here, since the text may have changed after the frame that drew the
    // button.
    if (!about || !drive_name_ok(s.field_text(FieldId::DriveName, app)))
        return;
    const bool rename = s.nav.overlay->kind == OverlayKind::Rename;
    // `about` points into the overlay that the last statement resets, so what the request needs is
    // copied out of it.
    const net::DrivePlace drive = about->drive;
    const std::string item = about->item;
    std::string name(core_clients::trim_space(s.field_text(FieldId::DriveName, app)));
    std::string folder = files::shown_folder(s, drive);
    if (rename)
        s.queue(net::Request::RenameItem{drive, std::move(folder), item, std::move(name)});
    else
        s.queue(net::Request::CreateFolder{drive, std::move(folder), std::move(name)});
    s.nav.overlay.reset();
}

} // namespace sevo_app::ui::overlay

namespace sevo_app::ui::files {

using style::s;

std::optional<gui::AnyElement> render_name_dialog(Sevo& sv, gui::WeakEntity<Sevo> weak) {
    const DriveSubject* about = sv.nav.overlay ? sv.nav.overlay->as<DriveSubject>() : nullptr;
    if (!about)
        return std::nullopt;
    const bool rename = sv.nav.overlay->kind == OverlayKind::Rename;
    const bool ok = overlay::drive_name_ok(sv.field_text(FieldId::DriveName, sv.app()));
    kit::Button go = style::primary_button("drive-name-go", rename ? "Přejmenovat" : "Vytvořit");
    go.disabled(!ok);
    if (ok)
        go.on_click(
            overlay::on_sevo(weak, [](Sevo& x, gui::Window&, auto& cx) {
                overlay::submit_drive_name(x, cx.app);
            }));
    auto body = gui::div().id("drive-name-form").flex_col().gap(s(8));
    body.child(overlay::labelled("Název", gui::view(sv.field(FieldId::DriveName))));
    body.child(gui::div().flex_row().justify_end().child(gui::AnyElement(std::move(go))));
    return gui::AnyElement(panel_body(sv, rename ? "Přejmenovat" : "Nová složka", 400, 200,
                                      gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::files
