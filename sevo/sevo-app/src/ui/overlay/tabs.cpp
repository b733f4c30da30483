// The tab dialog ("Přidat kartu", "Upravit kartu") and the join dialog
// ("Připojit se kódem"): single forms whose button stays off until what is
// typed can be sent.
#include "sevo_app/ui/overlay/tabs.hpp"
#include "core_base/text.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/channel/actions.hpp"

#include "form_parts.hpp"

namespace sevo_app::ui::overlay {

namespace {

using style::s;

std::string_view trimmed(const Sevo& sv, FieldId id) {
    return core_clients::trim_space(sv.field_text(id, sv.app()));
}

bool join_code_ready(const Sevo& sv) {
    return core_base::text::utf8_count(trimmed(sv, FieldId::JoinCode)) >= 5;
}

} // namespace

bool web_address(std::string_view url) {
    return url.starts_with("https://") || url.starts_with("http://");
}

std::optional<gui::AnyElement> render_tab_dialog(Sevo& sv, gui::Window&,
                                                 gui::WeakEntity<Sevo> weak) {
    const TabSubject* about = sv.nav.overlay ? sv.nav.overlay->as<TabSubject>() : nullptr;
    if (!about)
        return std::nullopt;
    const TabSubject& o = *about;
    const bool editing = o.edit;
    const bool web = net::tab_kind(sv.composing.tab_kind) == net::TabKind::Web;
    gui::App& app = sv.app();
    auto body = gui::div().id("tab-form").flex_col().gap(s(8));
    if (!editing) {
        auto kind = [&](std::int64_t n, const char* label, const char* value) {
            return gui::AnyElement(
                style::choice(gui::ElementId("tab-kind", n), label, web == (n == 0), app)
                    .on_click(on_sevo(weak, [value](Sevo& s2, gui::Window& w, auto&) {
                        s2.composing.tab_kind = value;
                        // As after the other choices made in the app's
                        // dialogs, the window file takes the record as it
                        // stands now (the open thread and space with it).
                        Sevo::save_prefs(s2.session.who, s2.current_prefs(&w));
                    })));
        };
        body.child(gui::div()
                       .flex_row()
                       .gap(s(6))
                       .child(kind(0, "Web", "web"))
                       .child(kind(1, "Poznámky", "note")));
    }
    body.child(labelled("Název", gui::view(sv.field(FieldId::TabName))));
    // A notes tab hides the address but keeps what was typed in it.
    if (web)
        body.child(labelled("Adresa", gui::view(sv.field(FieldId::TabUrl))));
    const bool ready = tab_ready(sv);
    kit::Button done = style::primary_button("tab-done", editing ? "Uložit" : "Přidat");
    done.disabled(!ready);
    if (ready)
        done.on_click(on_sevo(weak, [](Sevo& s2, gui::Window&, auto& cx) { submit_tab(s2, cx.app); }));
    body.child(gui::div().flex_row().justify_end().child(gui::AnyElement(std::move(done))));
    return gui::AnyElement(panel_body(sv, editing ? "Upravit kartu" : "Přidat kartu", 440, 360,
                                      gui::AnyElement(std::move(body))));
}

bool tab_ready(const Sevo& sv) {
    const bool web = net::tab_kind(sv.composing.tab_kind) == net::TabKind::Web;
    return !trimmed(sv, FieldId::TabName).empty() && (!web || web_address(trimmed(sv, FieldId::TabUrl)));
}

void submit_tab(Sevo& s, gui::App& app) {
    const TabSubject* about = s.nav.overlay ? s.nav.overlay->as<TabSubject>() : nullptr;
    if (!about || !tab_ready(s))
        return;
    const std::int64_t space = about->space;
    const std::optional<std::int64_t> tab = about->edit ? std::optional<std::int64_t>(about->tab) : std::nullopt;
    channel::save_tab(s, space, tab, app);
}

void submit_join_code(Sevo& s, gui::App&) {
    if (!s.nav.overlay || s.nav.overlay->kind != OverlayKind::JoinWithCode || !join_code_ready(s))
        return;
    // A code pasted from a message often brings a blank or a line end with
    // it; the server knows the code alone, so it goes trimmed.
    s.queue(net::Request::JoinTeam{std::string(trimmed(s, FieldId::JoinCode))});
}

std::optional<gui::AnyElement> render_join_dialog(Sevo& sv, gui::Window&,
                                                  gui::WeakEntity<Sevo> weak) {
    const bool ready = join_code_ready(sv);
    // Worded like every other join button of the app.
    kit::Button go = style::primary_button("join-go", "Připojit se");
    go.disabled(!ready);
    // The dialog stays until the server names the team joined.
    if (ready)
        go.on_click(
            on_sevo(weak, [](Sevo& s2, gui::Window&, auto& cx) { submit_join_code(s2, cx.app); }));
    auto body = gui::div()
                    .id("join-form")
                    .flex_col()
                    .gap(s(8))
                    .child(labelled("Kód sevo", gui::view(sv.field(FieldId::JoinCode))));
    body.child(gui::div().flex_row().justify_end().child(gui::AnyElement(std::move(go))));
    return gui::AnyElement(
        panel_body(sv, "Připojit se kódem", 400, 200, gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::overlay
