// The label dialog: one chip per label the drive policy offers. The item's
// current label is shown chosen until another chip is picked; "Uložit"
// waits for a pick and sends the label's id.
#include "sevo_app/ui/overlay/drive_dialogs.hpp"

#include "sevo_app/ui/files/files.hpp"

#include "form_parts.hpp"

#include <gui/div.hpp>

namespace sevo_app::ui::overlay {

using style::s;

// Draws the policy's labels as chips and marks one from either the user's pick or the item's
// present label. A click on a chip stores the pick through `files::choose_label`, and the redraw
// that follows marks it and enables the save button. Until a policy is loaded there are no chips.
std::optional<gui::AnyElement> render_label(Sevo& sv, gui::App& app, gui::WeakEntity<Sevo> weak) {
    const DriveSubject* about = sv.nav.overlay ? sv.nav.overlay->as<DriveSubject>() : nullptr;
    if (!about)
        return std::nullopt;
    const DriveSubject& o = *about;
    // Stays empty when the drive has no listing or the item is not in it; then no chip is marked
    // before a pick.
    std::optional<std::string> current;
    if (const net::Drive* d = files::listing(sv, o.drive))
        for (const auto& it : d->items)
            if (it.id == o.item) {
                current = it.label;
                break;
            }
    const auto& chosen = sv.loaded.drive_label_choice;
    auto chips = gui::div().id("label-chips").flex_row().flex_wrap().gap(s(6));
    if (sv.loaded.policy) {
        const auto& labels = sv.loaded.policy->labels;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // A pick is compared by label id, the item's present label by name. Once there is a
            // pick the present label no longer counts, so two chips are not marked for different
            // reasons.
            const bool selected = chosen ? *chosen == labels[i].id : current == labels[i].name;
            chips.child(gui::AnyElement(
                style::segment(gui::ElementId("label-chip", std::int64_t(i)), labels[i].name, selected, app)
                    .on_click(on_sevo(weak, [id = labels[i].id](Sevo& x, gui::Window&, auto&) {
                        files::choose_label(x, id);
                    }))));
        }
    }
    kit::Button go = style::primary_button("label-go", "Uložit");
    go.disabled(!chosen);
    // The handler passes the drive and the item but not the picked label, which stays in the
    // loaded state.
    if (chosen)
        go.on_click(on_sevo(weak, [drive = o.drive, item = o.item](Sevo& x, gui::Window&, auto&) {
            files::save_label(x, drive, item);
        }));
    auto body = gui::div().id("label-form").flex_col().gap(s(12));
    body.child(labelled("Štítek", gui::AnyElement(std::move(chips))));
    body.child(gui::div().flex_row().justify_end().child(gui::AnyElement(std::move(go))));
    return gui::AnyElement(panel_body(sv, "Štítek", 440, 300, gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::overlay
