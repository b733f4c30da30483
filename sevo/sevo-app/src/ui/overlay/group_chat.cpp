// The new group chat dialog "Nový chat": the people picked as chips, the
// "Komu" field filtering the domain's members, and the button that opens
// the conversation with all of them once two or more are picked.
#include "sevo_app/ui/overlay/palette.hpp"

#include "sevo_app/ui/chat/windowing.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app/ui/rail/faces.hpp"
#include "sevo_core/markup.hpp"
#include "sevo_app/ui/people/candidates.hpp"

#include "gui/any_element.hpp"
#include "gui/window.hpp"
#include "kit/controls.hpp"

namespace sevo_app::ui::overlay {

namespace {

using Picked = std::vector<std::pair<std::string, std::int64_t>>;

// Runs a step of the dialog on the entity and draws again.
template <class F> void on_dialog(const gui::WeakEntity<Sevo>& weak, gui::App& app, F f) {
    (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
        f(sv);
        cx.notify();
    });
}

gui::AnyElement chip(const Sevo& sv, const std::pair<std::string, std::int64_t>& who,
                     const gui::WeakEntity<Sevo>& weak) {
    const std::int64_t id = who.second;
    return gui::AnyElement(
        gui::div()
            .id(gui::ElementId("chip", id))
            .flex_row()
            .items_center()
            .gap(style::s(4))
            .px_(style::s(6))
            .py(style::s(2))
            .rounded(style::s(999))
            .bg(style::c(0xEDF2E1))
            .text_color(style::c(0x5F7434))
            .cursor_pointer()
            .max_w(gui::relative(1))
            .min_w(gui::px(0))
            .child(avatar(sv, net::Who{id, who.first}, 18))
            .child(gui::div().flex_shrink().min_w(gui::px(0)).truncate().child(gui::text(who.first)))
            .child(views::icon(views::Icon::X, 0x5F7434, 11))
            .on_click([weak, id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                on_dialog(weak, app, [&](Sevo& s2) { home::unpick_for_group(s2, id); });
            }));
}

gui::AnyElement candidate(const Sevo& sv, const net::Who& who,
                          const gui::WeakEntity<Sevo>& weak) {
    const gui::Hsla over = style::fade(0xE6E6E4, 0.7f);
    return gui::AnyElement(
        gui::div()
            .id(gui::ElementId("pick", who.id))
            .flex_row()
            .items_center()
            .gap(style::s(8))
            .px_(style::s(6))
            .py(style::s(4))
            .rounded(style::s(6))
            .cursor_pointer()
            .hover([over](gui::StyleEdit& st) { st.bg(over); })
            .child(avatar_with_presence(sv, who, 22))
            .child(gui::div().flex_shrink().min_w(gui::px(0)).truncate().child(gui::text(who.name)))
            .on_click([weak, who](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                on_dialog(weak, app,
                          [&](Sevo& s2) { home::pick_for_group(s2, who.name, who.id, w, app); });
            }));
}

} // namespace

std::optional<gui::AnyElement> render_group_chat(Sevo& sv, gui::Window& window, gui::App& app,
                                                 gui::WeakEntity<Sevo> weak) {
    const DomainSubject* about = sv.nav.overlay ? sv.nav.overlay->as<DomainSubject>() : nullptr;
    if (!about || sv.nav.overlay->kind != OverlayKind::NewGroupChat)
        return std::nullopt;
    const std::int64_t domain = about->domain;
    static const Picked none;
    const Picked& picked = sv.view_state.group_picks && sv.view_state.group_picks->first == domain
                               ? sv.view_state.group_picks->second
                               : none;
    const std::string query = sevo_core::markup::fold(sv.field_text(FieldId::Group, app));

    auto body = gui::div().id("group-chat").flex_col().gap(style::s(10));
    if (!picked.empty()) {
        auto chips = gui::div().flex_row().flex_wrap().gap(style::s(4));
        for (const auto& p : picked)
            chips.child(chip(sv, p, weak));
        body.child(gui::AnyElement(std::move(chips)));
    }
    body.child(gui::view(sv.field(FieldId::Group)));

    std::vector<std::int64_t> chosen;
    for (const auto& p : picked)
        chosen.push_back(p.second);
    std::vector<const net::Who*> found;
    if (sv.loaded.me)
        for (const auto& d : sv.loaded.me->domains)
            if (d.id == domain)
                found = people_candidates(sv, d.people, chosen, query);
    // A domain may have people by the thousand: only the rows near the view are built, so
    // that what a frame builds stays bounded by what it shows (as the team page's members:
    // 5,000 rows built whole took 35.5 ms a frame, 0.85 ms so).
    auto list = chat::scrolled_rows(window, "group-candidates", style::s(240), style::s(1),
                                    found.size(),
                                    [&](std::size_t i) { return candidate(sv, *found[i], weak); });
    const bool any = !found.empty();
    if (any)
        body.child(gui::AnyElement(std::move(list)));
    else
        body.child(gui::AnyElement(section_label("Nikdo nenalezen")));

    auto go = style::primary_button("group-go", "Otevřít konverzaci")
                  .disabled(picked.size() < 2)
                  .on_click([weak](gui::Window&, gui::App& a) {
                      on_dialog(weak, a, [](Sevo& s2) { home::start_group_chat(s2); });
                  });
    body.child(gui::AnyElement(gui::div()
                                   .flex_row()
                                   .justify_end()
                                   .gap(style::s(8))
                                   .mt(style::s(4))
                                   .child(std::move(go))));
    // 470 high at most, as the dialog itself is laid out; the entity's
    // description of the overlay layer gave 560 only as an example.
    return gui::AnyElement(
        panel_body(sv, "Nový chat", 560, 470, gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::overlay
