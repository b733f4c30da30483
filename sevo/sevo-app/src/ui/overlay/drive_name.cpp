// The drive's name dialog: "Nová složka" and "Přejmenovat". Its button
// follows the typed name at every frame and sends the name trimmed.
#include "sevo_app/ui/overlay/drive_name.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/files/files.hpp"

#include "form_parts.hpp"

namespace sevo_app::ui::overlay {

using style::s;

bool drive_name_ok(std::string_view name) {
    const std::string_view t = core_clients::trim_space(name);
    return !t.empty() && t.find('/') == std::string_view::npos &&
           t.find('\\') == std::string_view::npos;
}

std::optional<gui::AnyElement> render_drive_name(Sevo& sv, gui::WeakEntity<Sevo> weak) {
    const DriveSubject* about = sv.nav.overlay ? sv.nav.overlay->as<DriveSubject>() : nullptr;
    if (!about)
        return std::nullopt;
    const DriveSubject& o = *about;
    const bool rename = sv.nav.overlay->kind == OverlayKind::Rename;
    const bool ok = drive_name_ok(sv.field_text(FieldId::DriveName, sv.app()));
    kit::Button go = style::primary_button("drive-name-go", rename ? "Přejmenovat" : "Vytvořit");
    go.disabled(!ok);
    if (ok)
        go.on_click(on_sevo(weak, [drive = o.drive, item = rename ? std::optional(o.item) : std::nullopt](
                                      Sevo& x, gui::Window&, auto& cx) {
            std::string name(core_clients::trim_space(x.field_text(FieldId::DriveName, cx.app)));
            std::string folder = files::shown_folder(x, drive);
            if (item)
                x.queue(net::Request::RenameItem{drive, std::move(folder), *item, std::move(name)});
            else
                x.queue(net::Request::CreateFolder{drive, std::move(folder), std::move(name)});
            x.nav.overlay.reset();
        }));
    auto body = gui::div().id("drive-name-form").flex_col().gap(s(8));
    body.child(labelled("Název", gui::view(sv.field(FieldId::DriveName))));
    body.child(gui::div().flex_row().justify_end().child(gui::AnyElement(std::move(go))));
    return gui::AnyElement(panel_body(sv, rename ? "Přejmenovat" : "Nová složka", 400, 200,
                                      gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::overlay
