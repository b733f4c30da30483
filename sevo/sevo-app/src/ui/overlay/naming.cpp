// The naming dialog: "Název", for a new channel the team it goes to, for
// anything new who sees it, and the button that submits what is set.
#include "sevo_app/ui/overlay/naming.hpp"

#include "form_parts.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/window.hpp>

#include <algorithm>

namespace sevo_app::ui::overlay {

namespace {

using style::c;
using style::s;

const net::Domain* domain_with_team(const Sevo& sv, std::int64_t team) {
    if (!sv.loaded.me)
        return nullptr;
    for (const net::Domain& d : sv.loaded.me->domains)
        if (std::any_of(d.teams.begin(), d.teams.end(),
                        [team](const net::Team& t) { return t.id == team; }))
            return &d;
    return nullptr;
}

void focus_title(Sevo& sv, gui::Window& w, gui::App& app) {
    w.focus(sv.field(FieldId::Title).read(app).focus);
}

} // namespace

void cancel_naming(Sevo& sv, gui::Window& window, gui::App& app) {
    sv.view_state.new_channel_for.reset();
    sv.view_state.new_team_in.reset();
    sv.view_state.rename_team.reset();
    sv.set_field(FieldId::Title, {}, app);
    window.focus(sv.home_focus(app));
}

std::optional<gui::AnyElement> render_naming(Sevo& sv, gui::Window&, gui::WeakEntity<Sevo> weak) {
    enum class Mode { Team, Channel, Rename } mode;
    const net::Domain* domain = nullptr;
    const auto& vs = sv.view_state;
    if (vs.new_team_in) {
        mode = Mode::Team;
    } else if (vs.new_channel_for) {
        mode = Mode::Channel;
        domain = domain_with_team(sv, *vs.new_channel_for);
    } else if (vs.rename_team) {
        mode = Mode::Rename;
        // A team the loaded domains do not hold has nothing to draw.
        if (!domain_with_team(sv, *vs.rename_team))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    gui::App& app = sv.app();
    auto body = gui::div().id("naming-form").flex_col().gap(s(6)).child(
        labelled("Název", gui::view(sv.field(FieldId::Title))));

    // "make-team" is this dialog's chip of a team: it chooses the new
    // channel's team, where the calendar's actions know the id as the make-a-team
    // form's domain; the naming dialog's own rule holds here.
    if (mode == Mode::Channel && domain && domain->teams.size() >= 2) {
        auto chips = gui::div().flex_row().flex_wrap().gap(s(6));
        for (std::size_t i = 0; i < domain->teams.size(); ++i) {
            const std::int64_t team = domain->teams[i].id;
            // A team's name of any length: the chip is no wider than the dialog, its
            // name cut with "…".
            chips.child(gui::AnyElement(
                style::segment(gui::ElementId("make-team", std::int64_t(i)), domain->teams[i].name,
                               team == *vs.new_channel_for, app)
                    .refine([](gui::StyleEdit& e) { e.max_w(gui::relative(1)).min_w(gui::px(0)).truncate(); })
                    .on_click(on_sevo(weak, [team](Sevo& s2, gui::Window& w, auto& cx) {
                        s2.view_state.new_channel_for = team;
                        focus_title(s2, w, cx.app);
                    }))));
        }
        body.child(labelled("Tým", gui::AnyElement(std::move(chips))));
    }
    if (mode != Mode::Rename) {
        const bool hidden = sv.rail_state.new_channel_private;
        auto choose = [weak](bool to) {
            return on_sevo(weak, [to](Sevo& s2, gui::Window& w, auto& cx) {
                s2.rail_state.new_channel_private = to;
                focus_title(s2, w, cx.app);
            });
        };
        body.child(labelled(
            "Kdo ho uvidí",
            gui::AnyElement(
                gui::div()
                    .flex_row()
                    .gap(s(6))
                    .child(gui::AnyElement(
                        style::filter_tab("make-public",
                                          mode == Mode::Channel ? "Celý tým" : "Kdokoli z domény",
                                          !hidden, app)
                            .on_click(choose(false))))
                    .child(gui::AnyElement(style::filter_tab("make-private", "Jen pozvaní", hidden, app)
                                               .on_click(choose(true)))))));
    }

    kit::Button cancel = style::secondary_button("dialog-cancel");
    cancel.label("Zrušit").on_click(on_sevo(
        weak, [](Sevo& s2, gui::Window& w, auto& cx) { cancel_naming(s2, w, cx.app); }));
    const bool blank = core_clients::trim_space(sv.field_text(FieldId::Title, app)).empty();
    kit::Button go = style::primary_button("make-go", mode == Mode::Rename ? "Uložit" : "Vytvořit");
    go.disabled(blank);
    if (!blank)
        go.on_click([weak](gui::Window& w, gui::App& a) {
            (void)weak.update(a, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                s2.submit_name_dialog(w, cx);
            });
        });
    body.child(cancel_and_go(std::move(cancel), std::move(go)));
    const char* title =
        mode == Mode::Team ? "Nový tým" : mode == Mode::Channel ? "Nový kanál" : "Přejmenovat tým";
    return gui::AnyElement(panel_body(sv, title, 440, 420, gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::overlay
