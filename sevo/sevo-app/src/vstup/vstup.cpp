// The sign-in view's drawing, and opening its window.
#include "sevo_app/vstup/vstup.hpp"

#include "core_kit/kit_theme.hpp"
#include "core_kit/theme.hpp"
#include "sevo_app/actions.hpp"
#include "sevo_app/macos.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/vstup/handwriting.hpp"

#include "core_clients/utf8.hpp"
#include "core_base/timeline.hpp"

#include <kit/theme.hpp>
#include <gui/canvas.hpp>
#include <gui/div.hpp>
#include <gui/text_element.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace sevo_app::vstup {

namespace {

using ui::style::s;

bool high_contrast() {
    return core_kit::RAIL[3] != 0;
}
bool dark() {
    return core_kit::RAIL[1] != 0;
}

// Only the ordinary colour goes through core_kit::c; the high-contrast one is used exactly as
// written.
core_kit::Rgba design(std::uint32_t colour, std::uint32_t contrast) {
    return high_contrast() ? core_kit::to_rgba(contrast) : core_kit::c(colour);
}

gui::Hsla hsla(core_kit::Rgba c) {
    return gui::to_hsla(c);
}

// `from` moved the fraction `k` of the way towards `to`, channel by channel.
gui::Hsla towards(core_kit::Rgba from, core_kit::Rgba to, float k) {
    // With k at 0.06, a channel going from 1.0 towards 0.0 becomes 0.94. The alpha is always 1,
    // whatever the two colours carry, and k is not clamped, so callers keep it between 0 and 1.
    return hsla({from.r + (to.r - from.r) * k, from.g + (to.g - from.g) * k,
                 from.b + (to.b - from.b) * k, 1});
}

// Keeps the fraction of a second, which the animation times in render depend on.
float seconds(gui::Duration d) {
    return std::chrono::duration<float>(d).count();
}

// The steps that wait for a worker's result. While one of them holds, render keeps asking for
// frames and runs the busy part of the handwriting.
bool busy_step(const Step::Value& step) {
    return std::holds_alternative<Step::Loading>(step) ||
           std::holds_alternative<Step::Browser>(step);
}

gui::Div muted_line(const char* id, const char* text) {
    return std::move(
        gui::div().id(id).text_color(hsla(design(0x615F61, 0xD8D8D8))).child(gui::text(text)));
}

// "Zrušit" while the browser is waited for, and only then: "Přihlašuje se…"
// ends by itself, and a cancel there would leave the window with nothing to
// come back from.
gui::AnyElement cancel_button(const gui::WeakEntity<Vstup>& view) {
    return gui::AnyElement(ui::style::secondary_button("vstup-zrusit")
                               .label("Zrušit")
                               .on_click([view](gui::Window&, gui::App& app) {
                                   (void)view.update(app, [&](Vstup& v, gui::Context<Vstup>& vcx) {
                                       v.cancel_browser(vcx);
                                   });
                               }));
}

// Compares the whole name and folds only the ASCII letters A to Z, independent of the locale:
// "Microsoft" and "MICROSOFT" match, "microsoft365" fails on its length.
bool is_microsoft(const std::string& name) {
    static constexpr std::string_view word = "microsoft";
    return name.size() == word.size() &&
           std::equal(name.begin(), name.end(), word.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
           });
}

template <class Op>gui::ClickFn on_view(gui::WeakEntity<Vstup> view, Op op) {
    // Turns an operation on the view into a click handler. The handler holds the view weakly, so a
    // button's closure does not keep the view alive.
    return [view, op](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        (void)view.update(app, [&](Vstup& v, gui::Context<Vstup>& cx) { op(v, w, cx); });
    };
}

// The colours here are fixed values that follow the dark flag alone; they pass through neither
// design() nor the kit's palette.
gui::AnyElement microsoft_button(std::size_t index, gui::ClickFn click) {
    const bool night = dark();
    const gui::Hsla second = gui::rgb(night ? 0x3B3B3B : 0xF3F3F3);
    // Two squares of 10 with a gap of 1; two such rows, again 1 apart, make the logo a square 21
    // units wide and high before s() is applied.
    auto logo_row = [](std::uint32_t a, std::uint32_t b) {
        return gui::div().flex_row().gap(s(1)).child(logo_square(a)).child(logo_square(b));
    };
    // The provider's index is part of the id, so two providers that both match the name still get
    // distinct buttons.
    auto button = gui::div()
                      .id(gui::ElementId("vstup-microsoft", std::int64_t(index)))
                      .w_full()
                      .h(s(41))
                      .flex_row()
                      .items_center()
                      .justify_center()
                      .gap(s(12))
                      .rounded(s(8))
                      .text_size(s(15))
                      .font_weight(600)
                      .bg(gui::rgb(night ? 0x2F2F2F : 0xFFFFFF))
                      .text_color(gui::rgb(night ? 0xFFFFFF : 0x5E5E5E))
                      .cursor_pointer()
                      .hover([second](gui::StyleEdit& e) { e.bg(second); })
                      .child(gui::div()
                                 .flex_col()
                                 .gap(s(1))
                                 .child(logo_row(0xF25022, 0x7FBA00))
                                 .child(logo_row(0x00A4EF, 0xFFB900)))
                      .child(gui::text("Přihlásit se účtem Microsoft"));
    // The light fill is plain white on a nearly white page, so an outline marks the button's edge;
    // the dark fill goes without one.
    if (!night)
        button.border(1).border_color(gui::rgb(0x8C8C8C));
    button.on_click(std::move(click));
    return gui::AnyElement(std::move(button));
}

} // namespace

// A browser sign-in may still be running when the view goes. The flag is shared with its worker,
// so setting it here reaches the job; outside a browser sign-in there is usually no flag to set.
Vstup::~Vstup() {
    if (cancel)
        cancel->store(true);
}

gui::AnyElement field_slot(const Vstup::Field& field) {
    return gui::AnyElement(gui::div().w_full().child(gui::view(field)));
}

// A button with no click handler, drawn in place of the active one while the input is incomplete.
// It uses the active button's id and label, so the first valid character swaps one for the other
// in the same spot.
gui::AnyElement quiet_button(gui::ElementId id, std::string label) {
    // The fill is mixed from the background colour towards the text colour: 6 % of the way in
    // light appearance, 10 % in dark.
    core_kit::Rgba from = high_contrast() ? core_kit::to_rgba(0x000000) : core_kit::c(0xFFFFFF);
    core_kit::Rgba to = high_contrast() ? core_kit::to_rgba(0xFFFFFF) : core_kit::c(0x1D1C1D);
    return gui::AnyElement(gui::div()
                                .id(std::move(id))
                                .w_full()
                                .h(s(32))
                                .flex_row()
                                .items_center()
                                .justify_center()
                                .rounded(s(8))
                                .font_weight(600)
                                .text_color(hsla(design(0x615F61, 0xD8D8D8)))
                                .bg(towards(from, to, dark() ? 0.10f : 0.06f))
                                .child(gui::text(std::move(label))));
}

gui::AnyElement logo_square(std::uint32_t colour) {
    return gui::AnyElement(gui::div().w(s(10)).h(s(10)).flex_none().bg(gui::rgb(colour)));
}

gui::AnyElement Vstup::render(gui::Window& window, gui::Context<Vstup>& cx) {
    // Before anyone is signed in there are no preferences: the window takes
    // the desktop's appearance, and the kit's colours follow it.
    if (const std::uint8_t night = window.appearance() == gui::Appearance::Dark ? 1 : 0;
        core_kit::RAIL[1] != night) {
        // Written before any colour is worked out below, so this same frame is already drawn in
        // the new appearance. The comparison above keeps the theme from being synchronised again
        // on every frame.
        core_kit::RAIL[1] = night;
        kit::sync_theme(cx.app);
    }
    const gui::Instant now = cx.app.now();
    // Time since the window opened, from the same app clock that set opened_at. The handwriting
    // and the form's fade are both computed from it.
    const float t = seconds(now - opened_at);
    const float written = WRITING->end;
    const bool busy_now = busy_step(step);
    // Set on the first busy frame and then left alone, so going from one busy step straight to
    // another does not restart the movement. The first frame that is not busy clears it.
    if (busy_now && !busy_since)
        busy_since = now;
    if (!busy_now)
        busy_since.reset();
    float busy_time = 0;
    // The busy clock cannot run ahead of the greeting. If the writing ends at 2 s and the wait
    // began at 0, then at 1.5 s this gives min(1.5, -0.5) = -0.5, and at 3 s it gives min(3, 1) =
    // 1. For a wait begun at 5 s, the time at 6 s is simply 1.
    if (busy_since)
        busy_time = std::min(seconds(now - *busy_since), t - written);
    // Frames are requested only while something moves. The extra half second also covers the
    // form's fade, which ends 0.25 s after the writing; later repaints come from notify.
    if (t < written + 0.5f || busy_now)
        window.request_animation_frame();

    const core_kit::Rgba surface = design(0xFFFFFF, 0x000000);
    const core_kit::Rgba accent = design(0x5F7434, 0xFFFF00);
    gui::LinearGradient gradient;
    gradient.angle = 180;
    // The page colour gets a slight tint of the accent, 10 % in light and 6 % in dark, which fades
    // to the plain page colour at 0.55 of the gradient's length.
    gradient.from = towards(surface, accent, dark() ? 0.06f : 0.10f);
    gradient.from_position = 0;
    gradient.to = hsla(surface);
    gradient.to_position = 0.55f;

    HandwritingFrame frame;
    // Half a second after the word is written it no longer changes: a later
    // clock paints the same frame again.
    frame.v = std::min(t, written + 0.5f);
    // busy_since rather than the step is passed on, which is the same thing here, since the two
    // were brought into line above.
    frame.busy = busy_since.has_value();
    frame.o = busy_time;
    frame.start = accent;
    frame.end = design(0x1D1C1D, 0xFFFFFF);
    // The first callback has nothing to prepare. The second holds its own copy of the frame, so
    // painting does not read the view, and it starts at the canvas's own origin.
    auto pen = gui::canvas(
                   [](gui::Bounds, gui::Window&, gui::App&) { return std::shared_ptr<void>(); },
                   [frame](gui::Bounds b, std::shared_ptr<void>, gui::Window& w, gui::App&) {
                       paint_handwriting(frame, b.origin, w);
                   })
                   .w(s(320))
                   .h(s(104))
                   .flex_none();

    // The form fades in and rises into place as the greeting's last stroke
    // ends: it starts 0.2 s before that and has settled 0.45 s later. Its
    // field takes typing from the first frame all the same.
    const float x = std::clamp((t - (written - 0.2f)) / 0.45f, 0.0f, 1.0f);
    // Fast at first, then slowing: x = 0.5 already gives 1 - 0.0625 = 0.9375, which leaves the
    // form 0.75 of its 12 units below its final place.
    const float e = 1 - std::pow(1 - x, 4.0f);
    auto form = gui::div()
                    .id("vstup-form")
                    .w(s(320))
                    .flex_col()
                    .gap(s(16))
                    .relative_position()
                    .top(s((1 - e) * 12))
                    .opacity(e)
                    .child(render_step(window, cx));
    // The message is a child of the form, under the step's controls, so an error that arrives
    // early fades in together with them.
    if (error)
        form.child(gui::div()
                       .id("vstup-chyba")
                       .text_color(hsla(design(0xA44B35, 0xFF7A7A)))
                       .child(gui::text(*error)));

    auto view = cx.weak_entity();
    // The app's menus stand above the greeting, as in every other window.
    return macos::with_menu_bar(gui::AnyElement(
        gui::div()
            .id("vstup")
            .key_context("Vstup")
            .track_focus(focus)
            .on_action<Odeslat>([view](const Odeslat&, gui::Window& w, gui::App& app) {
                (void)view.update(app,
                                  [&](Vstup& v, gui::Context<Vstup>& vcx) { v.submit(w, vcx); });
            })
            // The desktop's own interface face: a system face name of
            // another platform would fall back to whatever the fonts match.
            .font_family(kit::base(cx.app).font_family)
            .text_size(s(14))
            .size_full()
            .flex_col()
            .items_center()
            .bg_gradient(gradient)
            .child(std::move(pen))
            .child(std::move(form))), window, cx.app);
}

// Draws the controls of the current step only. The click handlers run later, when the step may
// have changed, so they capture values and a weak view, not pointers into `step`.
gui::AnyElement Vstup::render_step(gui::Window&, gui::Context<Vstup>& cx) {
    auto view = cx.weak_entity();
    auto column = gui::div().id("vstup-krok").w_full().flex_col().gap(s(12));
    // Captures cx by reference, so it may be called only while this method runs and must not be
    // stored in a click handler.
    auto trimmed_empty = [&](const Field& f) {
        return core_clients::trim_space(f.read(cx.app).text).empty();
    };

    if (std::holds_alternative<Step::Server>(step)) {
        column.child(field_slot(server_field));
        // The test ignores surrounding spaces. An active button therefore means some text is
        // there, not that it is a valid address; submit_server still decides that.
        if (trimmed_empty(server_field))
            column.child(quiet_button("vstup-pokracovat", "Pokračovat"));
        else
            column.child(ui::style::primary_button("vstup-pokracovat", "Pokračovat")
                             .on_click([view](gui::Window& w, gui::App& app) {
                                 (void)view.update(app, [&](Vstup& v, gui::Context<Vstup>& vcx) {
                                     v.submit_server(w, vcx);
                                 });
                             }));
    } else if (std::holds_alternative<Step::Loading>(step)) {
        column.child(muted_line("vstup-stav", "Přihlašuje se…"));
    } else if (const auto* failed = std::get_if<Step::Failed>(&step)) {
        // `failed` points into the step, which the retry itself replaces, so the handler gets its
        // own copy of the address.
        std::string address = failed->address;
        column.child(ui::style::primary_button("vstup-znovu", "Zkusit znovu")
                         .on_click([view, address](gui::Window&, gui::App& app) {
                             (void)view.update(app, [&](Vstup& v, gui::Context<Vstup>& vcx) {
                                 // A second click handled before the redraw finds the step at
                                 // Loading and does nothing, so one retry starts one load.
                                 if (std::holds_alternative<Step::Failed>(v.step))
                                     v.load_options(address, vcx);
                             });
                         }));
    } else if (const auto* choose = std::get_if<Step::Choose>(&step)) {
        const Offer& offer = choose->offer;
        for (std::size_t i = 0; i < offer.providers.size(); ++i) {
            // Only the index is captured, not the provider; sign_in_browser looks it up in the
            // offer held at the time of the click.
            auto pick = on_view(view, [i](Vstup& v, gui::Window&, gui::Context<Vstup>& vcx) {
                v.sign_in_browser(i, vcx);
            });
            const auto& p = offer.providers[i];
            if (is_microsoft(p.name)) {
                column.child(microsoft_button(i, std::move(pick)));
                continue;
            }
            gui::ElementId id("vstup-poskytovatel", std::int64_t(i));
            std::string label = "Přihlásit se přes " + p.display_name;
            // The kit's buttons call back without a click event, while `pick` expects one. An
            // empty event will do, because on_view ignores it.
            auto click = [pick](gui::Window& w, gui::App& app) { pick({}, w, app); };
            // The prominent style depends on the position in the list, not on being the first
            // button of this kind. With Microsoft at index 0 and another provider at index 1, the
            // other one is drawn as secondary.
            if (i == 0)
                column.child(ui::style::primary_button_id(std::move(id), std::move(label))
                                 .on_click(std::move(click)));
            else
                column.child(ui::style::secondary_button_id(std::move(id))
                                 .label(std::move(label))
                                 .on_click(std::move(click)));
        }
        if (offer.password) {
            // The dividing line is drawn only when provider buttons stand above the password form.
            if (!offer.providers.empty())
                column.child(gui::div()
                                 .id("vstup-oddelovac")
                                 .w_full()
                                 .h(s(1))
                                 .my(s(8))
                                 .flex_none()
                                 .bg(hsla(design(0xE6E6E4, 0xB4B4B4))));
            column.child(field_slot(user_field)).child(field_slot(password_field));
            // The same conditions as in sign_in_password: the name must hold more than spaces, the
            // password must merely not be empty. If one changes, the other has to follow, or an
            // active button would do nothing.
            const bool ready =
                !trimmed_empty(user_field) && !password_field.read(cx.app).text.empty();
            auto go = [view](gui::Window&, gui::App& app) {
                (void)view.update(
                    app, [&](Vstup& v, gui::Context<Vstup>& vcx) { v.sign_in_password(vcx); });
            };
            // The password button has three looks: quiet until both fields are filled, primary
            // when it is the only way in, and secondary when providers are offered above it.
            if (!ready)
                column.child(quiet_button("vstup-heslo", "Přihlásit se"));
            else if (offer.providers.empty())
                column.child(ui::style::primary_button("vstup-heslo", "Přihlásit se").on_click(go));
            else
                column.child(
                    ui::style::secondary_button("vstup-heslo").label("Přihlásit se").on_click(go));
        }
    } else if (std::holds_alternative<Step::Browser>(step)) {
        column.child(muted_line("vstup-stav", "Čeká se na prohlížeč")).child(cancel_button(view));
    } else if (std::holds_alternative<Step::Code>(step)) {
        column.child(field_slot(code_field));
        // send_code trims the code in the same way, so a field holding only spaces shows the quiet
        // button and would not be sent either.
        if (trimmed_empty(code_field))
            column.child(quiet_button("vstup-overit", "Ověřit"));
        else
            column.child(ui::style::primary_button("vstup-overit", "Ověřit")
                             .on_click([view](gui::Window&, gui::App& app) {
                                 (void)view.update(app, [&](Vstup& v, gui::Context<Vstup>& vcx) {
                                     v.send_code(vcx);
                                 });
                             }));
    }
    return gui::AnyElement(std::move(column));
}

// Opens the window and builds its view inside the callback, then returns the window's id, or the
// error if it could not be opened. With a server given, loading starts at once; without one, the
// user types the address.
core_base::Result<gui::WindowId, gui::Error>
open_window(gui::App& app, std::optional<std::string> server, std::optional<std::string> join,
            std::shared_ptr<ui::MainWindowClaim> claim, SignedIn signed_in) {
    // No options can be loaded for an empty address: the user would see a
    // failure and a "Zkusit znovu" that can never succeed, so the window
    // asks for the address instead.
    if (server && core_clients::trim_space(*server).empty())
        server.reset();
    // The scale is a percentage: 150 gives k = 1.5 and a window of 660 by 780.
    const float k = float(core_kit::SCALE) / 100.0f;
    const gui::Size size{440 * k, 520 * k};
    gui::WindowOptions options;
    options.bounds = gui::centred_in_work_area(size, app.displays());
    options.title = "sevo";
    options.resizable = false;
    options.minimizable = false;
    // Centred however many windows are open already (after a sign-out the
    // main window may still stand), and clear of the desktop's panels.
    options.keep_place = true;

    auto opened =
        app.open_window<Vstup>(options, [&](gui::Window& window, gui::Context<Vstup>& cx) {
            auto field = [&](const char* placeholder) {
                return cx.app.new_entity<input::Field>([&](gui::Context<input::Field>&) {
                    return input::Field("SignIn", placeholder);
                });
            };
            Vstup v;
            v.server_field = field("https://");
            v.user_field = field("Uživatelské jméno");
            v.password_field = field("Heslo");
            (void)v.password_field.update(
                cx.app, [](input::Field& f, gui::Context<input::Field>&) { f.masked = true; });
            v.code_field = field("Kód z ověřovací aplikace");
            // The zero point of the greeting's animation; render measures every time from here.
            v.opened_at = cx.app.now();
            // Copied, not moved, because the address is read again below to start the load.
            v.server = server;
            v.join = std::move(join);
            // start_worker uses this id to drop results for a closed window, and finish uses it to
            // close the right one.
            v.window = window.id();
            // Without a claim from the caller the view keeps the one it was made with; finish and
            // start_worker use the claim without testing it for null.
            if (claim)
                v.claim = std::move(claim);
            v.signed_in = std::move(signed_in);
            // A change in any of the four fields repaints the view. That is how render_step gets
            // to test the input again and swap a quiet button for an active one while the user
            // types.
            for (const auto* f : {&v.server_field, &v.user_field, &v.password_field, &v.code_field})
                v.subscriptions.push_back(cx.template subscribe<input::Changed>(
                    *f, [](Vstup&, const input::Changed&, gui::Context<Vstup>& vcx) {
                        vcx.notify();
                    }));
            if (server) {
                // Opened at the loading step: a failure offers "Zkusit znovu".
                v.step = Step::Loading{};
                // load_options reads the step set above and finds it is not Server, so a failure
                // leads to Step::Failed with this address. The attempt number it raises is in `v`
                // and is returned with it, so the result still matches later.
                v.load_options(*server, cx);
                SEVO_STAMP("window: options asked");
            }
            // Comes after the load has been started, because the choice of focus depends on the
            // final step.
            v.focus_first(window, cx);
            return v;
        });
    // The error goes back to the caller unchanged; there is no window to refresh.
    if (!opened)
        return opened;
    (void)app.update_window(*opened, [](gui::Window& w, gui::App& a) {
        (void)a;
        w.refresh();
    });
    SEVO_STAMP("window: opened");
    return opened;
}

} // namespace sevo_app::vstup
