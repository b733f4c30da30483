// The share dialog: the access mode, validity and password of a new link,
// the item's links with their revoke buttons, and the server's policy
// answer to the last attempt.
#include "blocks.hpp"
#include "../overlay/form_parts.hpp"

#include <gui/any_element.hpp>
#include <gui/div.hpp>
#include <gui/text_element.hpp>
#include <gui/window.hpp>

namespace sevo_app::ui::files {

using style::c;
using style::s;
using views::Icon;

namespace {

// Builds the share dialog's body from the state in sv.drive.share, and the one-line text for a
// link that already exists. Rendering changes none of that state: the controls hold a weak handle
// to Sevo, and their click handlers call set_share_mode, set_share_days or make_link, or queue a
// RevokeLink request. The server's last answer, when there is one, adds a box above the main
// button and settles that button's label and whether it can be pressed. The password and the
// reason are fields held by Sevo and looked up by FieldId.
const char* mode_label(std::string_view mode) {
    return mode == "edit" ? "Upravovat" : mode == "upload" ? "Jen nahrávat" : "Zobrazit";
}

gui::AnyElement group(std::string title, gui::AnyElement content) {
    return gui::AnyElement(style::section(std::move(title), std::move(content)));
}

} // namespace

// Joins the parts with commas in a fixed order. An edit link ending on day 5 of month 3 with a
// password reads "Upravovat, do 5. 3., s heslem, " followed by link.by.
std::string link_line(const Sevo& sv, const net::DriveLink& link) {
    std::string line = mode_label(link.gives);
    if (!link.expires) {
        line += ", bez omezení";
    } else {
        // The end is turned into a day in the user's zone, so the same instant can read as a
        // different day in another zone. The year is not shown.
        const auto l = when::local(sv.local.zone(), *link.expires);
        line += ", do " + std::to_string(l.day) + ". " + std::to_string(l.month) + ".";
    }
    if (link.password)
        line += ", s heslem";
    return line + ", " + link.by;
}

// Returns nullopt while no share is under way, so the caller has no dialog to draw.
std::optional<gui::AnyElement> render_share_dialog(Sevo& sv, const net::DrivePlace& drive,
                                                   gui::WeakEntity<Sevo> weak, gui::App& app) {
    if (!sv.drive.share)
        return std::nullopt;
    // A reference for this render only. The click handlers run later, so they capture copies of
    // what they need and never st itself.
    const Sevo::ShareState& st = *sv.drive.share;
    auto body = gui::div().id("share-form").flex_col().gap(s(8));
    // An item's name of any length on two lines at most, cut with "…": the dialog's
    // choices and its button stay in it.
    body.child(gui::AnyElement(gui::div().text_size(s(14)).text_color(c(0x616061)).line_clamp(2).child(gui::text(st.name))));

    static constexpr const char* modes[] = {"read", "edit", "upload"};
    auto mode_row = gui::div().flex_row().gap(s(6));
    // "upload" stands last in modes, so stopping at two hides it when st.upload is not set.
    for (std::size_t i = 0; i < (st.upload ? 3u : 2u); ++i)
        mode_row.child(gui::AnyElement(
            style::choice(gui::ElementId("share-gives", std::int64_t(i)), mode_label(modes[i]),
                          st.mode == modes[i], app)
                .on_click(on_sevo(weak, [m = modes[i]](Sevo& x, gui::Window&, gui::App&) {
                    // m points to a string literal from the static array, so it is still valid
                    // when the click comes.
                    set_share_mode(x, m);
                }))));
    body.child(group("Kdo s odkazem může", gui::AnyElement(std::move(mode_row))));

    static constexpr std::pair<const char*, std::int64_t> days[] = {
        {"1 den", 1}, {"7 dní", 7}, {"30 dní", 30}, {"Bez omezení", 0}};
    auto days_row = gui::div().flex_row().gap(s(6));
    for (std::size_t i = 0; i < 4; ++i) {
        // Zero in the table means no limit and becomes an empty optional. It then equals an empty
        // st.days, which marks "Bez omezení" as chosen, while 7 only matches a st.days holding 7.
        const std::optional<std::int64_t> value =
            days[i].second ? std::optional<std::int64_t>(days[i].second) : std::nullopt;
        days_row.child(gui::AnyElement(
            style::choice(gui::ElementId("share-days", std::int64_t(i)), days[i].first,
                          st.days == value, app)
                .on_click(on_sevo(weak, [value](Sevo& x, gui::Window&, gui::App&) {
                    set_share_days(x, value);
                }))));
    }
    body.child(group("Platnost", gui::AnyElement(std::move(days_row))));
    body.child(gui::AnyElement(overlay::labelled("Heslo", gui::view(sv.field(FieldId::DrivePass)))));

    // With no links the whole group is left out, its heading included.
    if (!st.links.empty()) {
        auto list = gui::div().id("share-links").flex_col().gap(s(6));
        for (std::size_t i = 0; i < st.links.size(); ++i) {
            const net::DriveLink& link = st.links[i];
            list.child(gui::AnyElement(
                gui::div().flex_row().items_center().gap(s(8)).text_size(s(14)).text_color(c(0x616061))
                    .child(gui::AnyElement(views::icon(Icon::Link, 0x616061, 14)))
                    .child(gui::AnyElement(gui::div().id(gui::ElementId("share-link", std::int64_t(i)))
                                               .flex_1().child(gui::text(link_line(sv, link)))))
                    .child(gui::AnyElement(
                        style::secondary_button_id(gui::ElementId("share-revoke", std::int64_t(i)))
                            .label("Odebrat")
                            .on_click(on_sevo(weak, [drive, item = st.item, id = link.id](
                                                        Sevo& x, gui::Window&, gui::App&) {
                                // drive, item and id were copied when the row was drawn, so the
                                // request names the link the user saw even if st.links has changed
                                // since.
                                x.queue(net::Request::RevokeLink{drive, item, id});
                            }))))));
        }
        body.child(group("Platné odkazy", gui::AnyElement(std::move(list))));
    }

    std::string label = "Kopírovat odkaz";
    bool enabled = true;
    if (st.check) {
        const auto& [kind, message] = *st.check;
        auto box = gui::div().id("share-check").flex_col().gap(s(8)).p(s(10)).rounded(s(8)).border(1)
                       .border_color(c(0xA44B35)).text_color(c(0xA44B35)).text_size(s(14));
        // Any kind other than "reason" and "block" reads as a plain warning.
        std::string text = kind == "reason" ? "Odkaz chce důvod: " + message
                           : kind == "block" ? "Odkaz nejde vytvořit: " + message
                                             : "Pozor: " + message;
        box.child(gui::AnyElement(gui::div().flex_row().items_center().gap(s(8))
                                      .child(gui::AnyElement(views::icon(Icon::CircleAlert, 0xA44B35, 14)))
                                      .child(gui::AnyElement(gui::div().flex_1().child(gui::text(std::move(text)))))));
        if (kind == "reason") {
            box.child(gui::view(sv.field(FieldId::ConsentReason)));
            label = "Kopírovat odkaz s důvodem";
            // Read again on each render: the button stays disabled until the reason field has some
            // text in it.
            enabled = !sv.field_text(FieldId::ConsentReason, app).empty();
        } else if (kind == "block") {
            enabled = false;
        } else if (kind == "warn") {
            // A warning leaves the button enabled and only changes its words. A kind that matches
            // no branch keeps the default label too.
            label = "Přesto kopírovat odkaz";
        }
        body.child(gui::AnyElement(std::move(box)));
    }
    kit::Button go = style::primary_button("share-go", std::move(label));
    go.disabled(!enabled);
    // The handler is attached only to an enabled button, so a blocked link has no action behind
    // it, whatever the disabled look does.
    if (enabled)
        go.on_click(on_sevo(weak, [drive](Sevo& x, gui::Window&, gui::App& a) { make_link(x, drive, a); }));
    body.child(gui::AnyElement(gui::div().flex_row().justify_end().child(gui::AnyElement(std::move(go)))));
    return gui::AnyElement(panel_body(sv, "Sdílet", 480, 560, gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::files
