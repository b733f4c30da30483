// The report dialog's body and its three actions.
#include "sevo_app/hlaseni/dialog.hpp"

#include <chrono>
#include <utility>

#include "core_base/text.hpp"
#include "gui/window.hpp"
#include "kit/controls.hpp"
#include "kit/dialog.hpp"
#include "sevo_app/hlaseni/report.hpp"
#include "sevo_app/start.hpp"
#include "sevo_app/ui/shared/style.hpp"

namespace sevo_app::hlaseni {

using ui::FieldId;
using ui::style::c;
using ui::style::s;

// Sets up a fresh report and shows the dialog. The checkbox choice in report_screenshot is not
// touched here, so it carries over from the report before.
void open_report(Sevo& sv, gui::Window& window, gui::App& app) {
    // The window as it stands before the dialog covers it, so that the user
    // may send a picture of what went wrong along with the words.
    auto picture = gui::window_png(window);
    // An empty result from window_png becomes nullopt, and render_report_dialog takes that as
    // having no picture to offer.
    sv.report.screenshot =
        picture.empty() ? std::nullopt : std::optional<std::string>(std::move(picture));
    // cancel_report leaves the typed text in the field, so it is here that the words of an earlier
    // report are cleared.
    sv.set_field(FieldId::ReportText, "", app);
    sv.nav.overlay = ui::Overlay{ui::OverlayKind::Report};
    // If the field does not exist the dialog still opens, only without the caret placed in it.
    if (auto field = sv.field(FieldId::ReportText))
        window.focus(field.read(app).focus);
}

// Closes the dialog without sending, and also serves as the last step of a successful send_report.
// The picture goes with it, while the checkbox choice and the field's text stay.
void cancel_report(Sevo& sv) {
    sv.report.screenshot.reset();
    sv.nav.overlay.reset();
}

// Returns true once the report is queued and the dialog closed, and false when compose refuses the
// text. On false the dialog stays open and its state is as it was before the call.
bool send_report(Sevo& sv, gui::App& app) {
    Inputs in;
    in.text = sv.field_text(FieldId::ReportText, app);
    in.server = sv.session.server;
    in.screen = sv.view_state.report_screen;
    in.journal = data_folder() / "logs";
    in.now = std::chrono::system_clock::now();
    // The picture is moved out of the state, not copied. With the box unticked it stays where it
    // is, in.screenshot remains empty, and cancel_report drops the picture after the send.
    if (sv.report.report_screenshot)
        in.screenshot = std::exchange(sv.report.screenshot, std::nullopt);
    auto body = compose(in);
    if (!body) {
        // compose only reads its inputs, so the picture is still in them and can go back. Without
        // this a refused send would lose it, and the row would turn grey.
        if (in.screenshot)
            sv.report.screenshot = std::move(in.screenshot);
        return false;
    }
    sv.queue(net::Request::SendReport{std::move(*body)});
    cancel_report(sv);
    return true;
}

// Builds the dialog from the current state. The click handlers hold only the weak handle and reach
// the state through it when they run, so they must not capture sv, app or other locals by
// reference.
std::optional<gui::AnyElement> render_report_dialog(Sevo& sv, gui::Window&,
                                                    gui::WeakEntity<Sevo> weak) {
    auto& app = sv.app();
    // Without a picture there is nothing to attach: the row is grey, its box
    // empty and a click does nothing; the choice itself stays for the next report.
    const bool shot = sv.report.screenshot.has_value();
    auto box = kit::Checkbox(gui::ElementId("report-shot-box")).checked(shot && sv.report.report_screenshot);
    auto row = gui::div()
                   .id("report-shot")
                   .flex_row()
                   .items_center()
                   .gap(s(8))
                   .child(gui::AnyElement(std::move(box)))
                   .child(gui::div()
                              .text_size(s(14))
                              .text_color(c(shot ? 0x1D1C1D : 0x616061))
                              .child(gui::text("Přiložit snímek obrazovky")));
    // The handler is attached only when a picture exists, which is what makes the grey row inert.
    if (shot)
        row.cursor_pointer().on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
            (void)weak.update(a, [](Sevo& v, gui::Context<Sevo>& cx) {
                v.report.report_screenshot = !v.report.report_screenshot;
                cx.notify();
            });
        });
    // Trims the same way compose does, so the button is disabled for the same texts that compose
    // would refuse, such as one made of spaces alone.
    const bool empty =
        core_base::text::trim_white_space(sv.field_text(FieldId::ReportText, app)).empty();
    auto cancel = ui::style::secondary_button("report-cancel")
                      .label("Zrušit")
                      .on_click([weak](gui::Window&, gui::App& a) {
                          (void)weak.update(a, [](Sevo& v, gui::Context<Sevo>& cx) {
                              cancel_report(v);
                              cx.notify();
                          });
                      });
    auto send = ui::style::primary_button("report-send", "Odeslat")
                    .disabled(empty)
                    .on_click([weak](gui::Window&, gui::App& a) {
                        (void)weak.update(a, [&](Sevo& v, gui::Context<Sevo>& cx) {
                            // A refused send leaves nothing new to draw, so only a successful one
                            // asks for a repaint.
                            if (send_report(v, a))
                                cx.notify();
                        });
                    });
    auto body = gui::div()
                    .flex_col()
                    .gap(s(8))
                    .child(std::move(row))
                    .child(gui::view(sv.field(FieldId::ReportText)))
                    .child(gui::div()
                               .flex_row()
                               .justify_end()
                               .gap(s(8))
                               .child(std::move(cancel))
                               .child(std::move(send)));
    return gui::AnyElement(
        ui::panel_body(sv, "Nahlásit problém", 440, 420, gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::hlaseni
