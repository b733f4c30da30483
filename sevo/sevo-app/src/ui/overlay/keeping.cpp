// The library's keeping page (its retention rule, its holds with their
// release, a hold on the whole place) and the small dialog that holds one
// item. Both are drawn from the keeping record the server last sent for the
// drive; without one: no rule, no library name, no holds.
#include "sevo_app/ui/overlay/drive_dialogs.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/files/files.hpp"

#include "form_parts.hpp"

#include <gui/div.hpp>
#include <gui/text_element.hpp>

namespace sevo_app::ui::overlay {

using style::c;
using style::s;

namespace {

// Builds two dialogs around holds on a drive: the page with the retention rule and the list of
// holds, and the form that holds a single item. Both take the drive from the open overlay and
// return nothing when the overlay has no drive subject. They share one reason field, and in both
// the button that places a hold gets its handler only while that field has text. Clicks go to the
// functions in `files` with the drive, and `on_sevo` redraws afterwards.
constexpr std::uint32_t kKeepMuted = 0x616061;

gui::AnyElement muted_text(std::string text) {
    return gui::AnyElement(gui::div().text_color(c(kKeepMuted)).child(gui::text(std::move(text))));
}

// Spaces alone do not count as a reason. The text is read from the field at each call, so the
// buttons follow it from one drawing to the next.
bool reason_typed(const Sevo& sv, gui::App& app) {
    return !core_clients::trim_space(sv.field_text(FieldId::HoldReason, app)).empty();
}

// `index` serves just for element ids within this drawing; the release goes by the hold's own id,
// so it does not depend on the row's position.
gui::AnyElement hold_row(Sevo& sv, gui::WeakEntity<Sevo> weak, const net::DrivePlace& drive,
                         std::size_t index, const net::HoldRow& hold) {
    // A hold on the whole place gets a fixed caption whatever its name; one on an item without a
    // name gets an empty caption.
    const std::string what = hold.whole ? "Celé místo" : hold.name.value_or("");
    const std::string why =
        hold.reason + ", " + hold.by + ", " + (hold.at ? files::day_text(sv, *hold.at) : std::string());
    kit::Button lift = style::secondary_button_id(gui::ElementId("hold-lift", std::int64_t(index)));
    // The drive and the id are captured by value, because the click comes after the references
    // passed to this function have ended.
    lift.label("Uvolnit").on_click(on_sevo(weak, [drive, id = hold.id](Sevo& x, gui::Window&, auto&) {
        files::lift_hold(x, drive, id);
    }));
    return gui::AnyElement(
        gui::div().id(gui::ElementId("hold-row", std::int64_t(index))).flex_row().items_center()
            .gap(s(8)).p(s(10)).rounded(s(8)).bg(c(0xE6E6E4))
            .child(gui::div().flex_col().flex_1().min_w(gui::px(0)).gap(s(2))
                       .child(gui::text(what))
                       .child(gui::div().text_size(s(12)).text_color(c(kKeepMuted)).child(gui::text(why))))
            .child(gui::AnyElement(std::move(lift))));
}

} // namespace

// Puts the page together from three parts: the rule choices, the hold rows and the form for a hold
// on the whole place. All it shows of the rule and the holds comes from one keeping record, looked
// up by the drive's text form.
std::optional<gui::AnyElement> render_retention(Sevo& sv, gui::App& app, gui::WeakEntity<Sevo> weak) {
    static constexpr std::pair<std::int64_t, const char*> rules[] = {
        {0, "Bez pravidla"}, {365, "1 rok"}, {1095, "3 roky"}, {1825, "5 let"}, {3650, "10 let"}};
    const DriveSubject* about = sv.nav.overlay ? sv.nav.overlay->as<DriveSubject>() : nullptr;
    if (!about)
        return std::nullopt;
    const net::DrivePlace drive = about->drive;
    // `k` is a reference and needs something to refer to when the drive has no record; being
    // static, this empty one outlives the call.
    static const net::Keeping none;
    auto found = sv.loaded.drive_keeping.find(drive.text());
    const net::Keeping& k = found == sv.loaded.drive_keeping.end() ? none : found->second;

    auto rule = gui::div().flex_col().gap(s(8));
    if (!k.library.empty())
        rule.child(gui::div().id("keep-library").text_size(s(14)).text_color(c(kKeepMuted))
                       .child(gui::text(k.library)));
    auto choices = gui::div().flex_row().flex_wrap().gap(s(6));
    for (std::size_t i = 0; i < std::size(rules); ++i) {
        // The first entry stands for no rule, so its 0 is never sent: index 0 gives an empty
        // value, index 2 gives 1095. A record with 730 days would equal none of the five, and no
        // choice would be marked.
        const std::optional<std::int64_t> days =
            i == 0 ? std::nullopt : std::optional<std::int64_t>(rules[i].first);
        choices.child(gui::AnyElement(
            style::choice(gui::ElementId("keep-days", std::int64_t(i)), rules[i].second,
                          k.retention == days, app)
                .on_click(on_sevo(weak, [drive, days](Sevo& x, gui::Window&, auto&) {
                    files::set_retention(x, drive, days);
                }))));
    }
    rule.child(std::move(choices));

    auto holds = gui::div().id("hold-list").flex_col().gap(s(6));
    for (std::size_t i = 0; i < k.holds.size(); ++i)
        holds.child(hold_row(sv, weak, drive, i, k.holds[i]));
    if (k.holds.empty())
        holds.child(muted_text("Žádné blokace"));

    // The reason is checked while drawing, and an empty one leaves the button both disabled and
    // without a handler.
    const bool typed = reason_typed(sv, app);
    kit::Button go = style::primary_button("hold-go", "Blokovat celé místo");
    go.disabled(!typed);
    if (typed)
        go.on_click(on_sevo(weak, [drive](Sevo& x, gui::Window&, auto& cx) {
            // No item is given here, which makes it a hold on the whole place; the item dialog
            // below passes its item's id in the same position.
            files::place_hold(x, drive, std::nullopt, cx.app);
        }));

    auto body = gui::div().id("keeping-form").flex_col();
    body.child(style::section(k.library.empty() ? "Uchování" : "Uchování knihovny",
                              gui::AnyElement(std::move(rule))));
    body.child(style::section("Blokace", gui::AnyElement(std::move(holds))));
    body.child(gui::div().flex_col().gap(s(8))
                   .child(labelled("Důvod blokace", gui::view(sv.field(FieldId::HoldReason))))
                   .child(gui::div().flex_row().justify_end().child(gui::AnyElement(std::move(go)))));
    return gui::AnyElement(panel_body(sv, "Uchování a blokace", 520, 600, gui::AnyElement(std::move(body))));
}

// The one-item counterpart of the page above. It does not look at the keeping record, so it draws
// the same whether or not one has come.
std::optional<gui::AnyElement> render_hold(Sevo& sv, gui::WeakEntity<Sevo> weak) {
    const DriveSubject* about = sv.nav.overlay ? sv.nav.overlay->as<DriveSubject>() : nullptr;
    if (!about)
        return std::nullopt;
    const DriveSubject& o = *about;
    const bool typed = reason_typed(sv, sv.app());
    kit::Button go = style::primary_button("hold-item-go", "Blokovat");
    go.disabled(!typed);
    if (typed)
        go.on_click(on_sevo(weak, [drive = o.drive, item = o.item](Sevo& x, gui::Window&, auto& cx) {
            files::place_hold(x, drive, item, cx.app);
        }));
    auto body = gui::div().id("hold-form").flex_col().gap(s(8));
    body.child(gui::div().text_color(c(kKeepMuted)).line_clamp(2).child(gui::text(o.name))); // as the share dialog's
    body.child(labelled("Důvod", gui::view(sv.field(FieldId::HoldReason))));
    body.child(gui::div().flex_row().justify_end().child(gui::AnyElement(std::move(go))));
    return gui::AnyElement(panel_body(sv, "Blokovat", 440, 300, gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::overlay
