// The reason dialog: the refusal as the server worded it, the "Důvod" field
// and the resend, which goes through the unsent queue's own retry.
#include "sevo_app/ui/overlay/reason.hpp"

#include "form_parts.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/chat/unsent_row.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/copy_entry.hpp"

#include <gui/window.hpp>

#include <algorithm>

namespace sevo_app::ui::overlay {

using style::c;
using style::s;

std::optional<gui::AnyElement> render_reason(Sevo& sv, gui::Window&, gui::WeakEntity<Sevo> weak) {
    const UnsentSubject* about = sv.nav.overlay ? sv.nav.overlay->as<UnsentSubject>() : nullptr;
    if (!about)
        return std::nullopt;
    const std::int64_t local = about->local;
    // A message no longer queued shows no refusal; sending then finds nothing.
    std::string refusal;
    const auto& queue = sv.composing.unsent;
    if (auto it = std::find_if(queue.begin(), queue.end(),
                               [local](const Unsent& u) { return u.local == local; });
        it != queue.end() && it->policy)
        refusal = it->error.value_or("");

    // A blank reason is no reason: sending without one is the unsent row's
    // own "send anyway", so this button waits for words.
    const bool blank =
        core_clients::trim_space(sv.field_text(FieldId::ConsentReason, sv.app())).empty();
    kit::Button go = style::primary_button("reason-go", "Odeslat");
    go.disabled(blank);
    if (!blank)
        go.on_click([weak, local](gui::Window&, gui::App& app) {
            (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                chat::send_with_reason(s2, local, cx);
            });
        });
    auto body = gui::div()
                    .id("reason-form")
                    .flex_col()
                    .gap(s(10))
                    // Four lines at most, cut with "…": the server's words of any length
                    // would push the field and the button out of the dialog.
                    .child(gui::div()
                               .id("reason-why")
                               .text_size(s(14))
                               .text_color(c(0x616061))
                               .line_clamp(4)
                               .child(gui::AnyElement(capitalise(refusal))))
                    .child(labelled("Důvod", gui::view(sv.field(FieldId::ConsentReason))))
                    .child(gui::div().flex_row().justify_end().child(gui::AnyElement(std::move(go))));
    return gui::AnyElement(panel_body(sv, "Uvést důvod", 440, 300, gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::overlay
