// The booking panel: a meeting kind, the guest's name and address, and one
// of the free start times the server offers on the calendar's day.
#include "sevo_app/ui/meeting/planning.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui::meeting {

namespace {

using style::c;
using style::s;

// Returned by value so that a caller can still add spacing, as the labels "S kým" and "Kdy" do.
gui::Div booking_label(const char* text) {
    return gui::div().text_size(s(12)).font_weight(500).text_color(c(0x616061)).child(
        gui::AnyElement(std::string(text)));
}

// The handler keeps copies of the weak handle and the step, and redraws after the step. The lambda
// is not mutable, so the step is called as const and cannot change its own captures.
template <class F> kit::Handler booking_click(gui::WeakEntity<Sevo> weak, F step) {
    return [weak, step](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            step(sv, cx.app);
            cx.notify();
        });
    };
}

} // namespace

// The panel is redrawn from Sevo's state, and its clicks change that state: a kind goes through
// choose_booking_kind, which asks for the day's slots, a time goes through book_slot, and "Zavřít"
// through cancel_booking.
gui::AnyElement render_booking(Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
    gui::App& app = cx.app;
    const auto weak = cx.weak_entity();
    // A copy, because the kind rows carry it into their handlers.
    const std::string day = sv.view_state.booking_day.value_or("");
    // A reference is enough here, as no handler captures it. Empty means that no kind is chosen
    // yet.
    const std::string& slug = sv.planning.booking_slug;
    auto panel = gui::div()
                     .id("booking-panel")
                     .flex_col()
                     .gap(s(8))
                     .w(s(330))
                     .h_full()
                     .flex_none()
                     .p(s(16))
                     .border_l(1)
                     .border_color(c(0xE6E6E4))
                     .overflow_y_scroll();
    panel.child(gui::div().font_family(".SystemUIFont").font_weight(600).text_size(s(20)).child(
        gui::AnyElement(std::string("Nová schůzka"))));
    panel.child(gui::div().text_size(s(12)).text_color(c(0x616061)).child(
        gui::AnyElement(when::date_text(sv.local.zone(), sv.local.calendar_time))));
    panel.child(booking_label("Druh"));
    // Must outlive kinds, which may refer to it while nothing is loaded.
    const std::vector<net::Kind> none;
    const auto& kinds = sv.loaded.calendar_kinds ? sv.loaded.calendar_kinds->kinds : none;
    if (kinds.empty())
        panel.child(section_label("Žádné druhy schůzek"));
    for (const auto& kind : kinds) {
        Item row = style::check_row("kind-" + kind.slug);
        row.content.flex_row()
            .items_center()
            .justify_between()
            .py(s(6))
            .px_(s(8))
            .rounded(s(8))
            .border(1)
            .border_color(c(0xE6E6E4))
            .gap(s(8))
            .min_w(gui::px(0))
            .bg(c(kind.slug == slug ? 0xEDF2E1 : 0xFDFDFC))
            // A kind's name of any length is cut with "…": its length stays beside it.
            .child(gui::div().flex_shrink().min_w(gui::px(0)).truncate().text_size(s(14)).child(
                gui::AnyElement(kind.name)))
            .child(gui::div().flex_none().text_size(s(12)).text_color(c(0x616061)).child(
                gui::AnyElement(std::to_string(kind.minutes) + " min")));
        // Choosing a kind drops the old slots and asks for new ones, also when the row is the one
        // already chosen. The name and address typed below are kept.
        row.on_click(booking_click(weak, [chosen = kind.slug, day](Sevo& s2, gui::App&) {
            choose_booking_kind(s2, chosen, day);
        }));
        panel.child(gui::AnyElement(std::move(row)));
    }
    panel.child(booking_label("S kým").pt(s(4)));
    panel.child(gui::div().child(gui::view(sv.field(FieldId::GuestName))));
    panel.child(gui::div().child(gui::view(sv.field(FieldId::GuestMail))));
    // Slots belong to a kind, so times are offered only once one is chosen.
    if (!slug.empty()) {
        panel.child(booking_label("Kdy").pt(s(4)));
        static const std::vector<std::string> none;
        const auto& slots = sv.loaded.calendar_slots ? *sv.loaded.calendar_slots : none;
        if (slots.empty())
            panel.child(section_label("Žádný volný termín"));
        // The same test that book_slot makes again before it sends: a name of blanks fails, and
        // the address needs an "@". The address is not trimmed here, which cannot change the
        // result, as blanks around it neither add nor remove an "@".
        const bool complete =
            !core_clients::trim_space(sv.field_text(FieldId::GuestName, app)).empty() &&
            sv.field_text(FieldId::GuestMail, app).find('@') != std::string::npos;
        auto times = gui::div().flex_row().flex_wrap().gap(s(4));
        // At most 48 times are drawn, indexes 0 to 47; later slots are left out.
        for (std::size_t i = 0; i < slots.size() && i < 48; ++i) {
            kit::Button b = style::secondary_button_id(gui::ElementId("slot", std::int64_t(i)));
            b.overrides().font_weight = 400;
            b.refine([](gui::StyleEdit& e) { e.px_(s(8)); });
            // slot_time turns the server's text into seconds for the label: "1970-01-02T09:30:00"
            // gives 86400 + 32400 + 1800 = 120600. Text it cannot read gives 0.
            b.label(clock_text(sv.local.zone(), slot_time(slots[i])));
            b.disabled(!complete);
            // The handler sends the slot's original text, not the parsed time. When book_slot
            // refuses, it queues nothing and leaves the fields as they are, so its result needs no
            // handling.
            if (complete)
                b.on_click(booking_click(weak, [slot = slots[i]](Sevo& s2, gui::App& a) {
                    (void)book_slot(s2, slot, a);
                }));
            times.child(gui::AnyElement(std::move(b)));
        }
        panel.child(std::move(times));
    }
    kit::Button close = style::secondary_button("cal-cancel-new");
    // cancel_booking forgets the day and the kind but not the typed guest; only a successful
    // book_slot clears those two fields.
    close.label("Zavřít").on_click(booking_click(weak, [](Sevo& s2, gui::App&) { cancel_booking(s2); }));
    panel.child(gui::div().pt(s(8)).child(gui::AnyElement(std::move(close))));
    return gui::AnyElement(std::move(panel));
}

} // namespace sevo_app::ui::meeting
