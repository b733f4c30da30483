// The jump palette's steps and body: the query field, the forward header,
// the entry rows with the keyboard's selection, and what a choice opens.
#include "sevo_app/ui/overlay/palette.hpp"

#include "sevo_app/actions.hpp"
#include "sevo_app/input/field.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/views/icon.hpp"

#include "core_base/text.hpp"
#include "kit/kit.hpp"
#include "gui/any_element.hpp"
#include "gui/list.hpp"
#include "gui/window.hpp"

#include <algorithm>
#include <memory>
#include <vector>

namespace sevo_app::ui::overlay {

namespace {

using style::c;
using style::s;

// Every entry row has this height (design pixels), so the list knows its
// length without building the rows: only those in view are built, and a big
// account's thousands of entries cost a frame no more than a dozen.
constexpr float kRowHeight = 28;
// The list's most (design pixels); past it the list scrolls.
constexpr float kListHeight = 420;

std::vector<PaletteEntry> entries_of(const Sevo& sv) {
    return palette_entries(sv.loaded.me ? &*sv.loaded.me : nullptr, sv.loaded.inbox,
                           sv.loaded.search_rows, sv.loaded.space_threads,
                           sv.view_state.forward_pending.has_value());
}

// A fresh palette at its first render after opening: the field made once
// and emptied (the dialog layer then gives it the focus).
void start(Sevo& sv, gui::App& app, const gui::WeakEntity<Sevo>& weak) {
    if (!sv.palette.field) {
        auto field = app.new_entity<input::Field>([](gui::Context<input::Field>&) {
            return input::Field("Palette", "Skočit na vlákno, kanál nebo člověka");
        });
        sv.palette.changed = app.subscribe<input::Changed>(
            field, [weak, field](const input::Changed&, gui::App& a) {
                const std::string text = field.read(a).text;
                (void)weak.update(a, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                    palette_query_changed(s2, text);
                    cx.notify();
                });
            });
        sv.palette.field = field;
    }
    sv.palette.field->update(app, [](input::Field& f, gui::Context<input::Field>& fcx) {
        f.set_text({}, fcx);
    });
    sv.palette.query.clear();
    sv.palette.selected = 0;
    sv.palette.list.set_offset({});
    sv.view_state.palette_list = true;
}

gui::AnyElement entry_row(const PaletteEntry& e, std::size_t index, bool selected,
                          const gui::WeakEntity<Sevo>& weak) {
    const gui::Hsla over = style::fade(0xE6E6E4, 0.7f);
    auto row = gui::div()
                   .id(gui::ElementId("palette-" + std::to_string(index)))
                   .w_full()
                   .h(s(kRowHeight))
                   .flex_row()
                   .items_center()
                   .gap(s(8))
                   .px_(s(6))
                   .py(s(4))
                   .rounded(s(6))
                   .cursor_pointer()
                   .hover([over](gui::StyleEdit& st) { st.bg(over); })
                   .child(views::icon(views::Icon(e.icon), 0x616061, 14))
                   .child(gui::AnyElement(
                       gui::div().min_w(gui::px(0)).truncate().child(gui::text(e.title))))
                   // The subtitle takes what the title leaves, cut with "…": a domain's
                   // name of any length would else run out of the row.
                   .child(gui::AnyElement(gui::div()
                                               .flex_1()
                                               .flex_basis(gui::px(0))
                                               .min_w(gui::px(0))
                                               .text_size(s(12))
                                               .text_color(c(0x616061))
                                               .truncate()
                                               .child(gui::text(e.subtitle))));
    if (selected)
        row.bg(c(0xEDF2E1));
    row.on_click([weak, e](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            choose_palette_entry(sv, e, w, cx);
        });
    });
    return gui::AnyElement(std::move(row));
}

gui::AnyElement forward_header(const std::string& preview) {
    return gui::AnyElement(gui::div()
                               .id("palette-forward")
                               .flex_row()
                               .items_center()
                               .gap(s(8))
                               .px_(s(6))
                               .pb(s(8))
                               .child(views::icon(views::Icon::Forward, 0x5F7434, 14))
                               .child(gui::AnyElement(gui::div()
                                                          .flex_none()
                                                          .text_size(s(12))
                                                          .text_color(c(0x616061))
                                                          .child(gui::text("Přeposlat kam:"))))
                               .child(gui::AnyElement(gui::div()
                                                          .min_w(gui::px(0))
                                                          .text_size(s(12))
                                                          .truncate()
                                                          .child(gui::text(preview)))));
}

// The selection steps and Enter, while the palette's field has the focus.
template <class A, class F> void on_key(gui::Div& box, const gui::WeakEntity<Sevo>& weak, F f) {
    box.on_action<A>([weak, f](const A&, gui::Window& w, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) { f(sv, w, cx); });
    });
}

void step_selection(Sevo& sv, int step, gui::Context<Sevo>& cx);

// Up and Down move the selection: taken from the field before its caret
// sees them (it has one line only).
template <class A> void step_keys(gui::Div& box, const gui::WeakEntity<Sevo>& weak, int step) {
    box.capture_action<A>(
        [weak, step](const gui::Action&, gui::DispatchPhase phase, gui::Window& w, gui::App& app) {
            if (phase != gui::DispatchPhase::Capture)
                return;
            w.stop_propagation();
            (void)weak.update(app,
                              [&](Sevo& sv, gui::Context<Sevo>& cx) { step_selection(sv, step, cx); });
        });
}

void step_selection(Sevo& sv, int step, gui::Context<Sevo>& cx) {
    const auto found = palette_matches(entries_of(sv), sv.palette.query).size();
    if (found == 0)
        return;
    const auto at = std::int64_t(std::min(sv.palette.selected, found - 1)) + step;
    sv.palette.selected = std::size_t((at + std::int64_t(found)) % std::int64_t(found));
    sv.palette.list.scroll_to_item(sv.palette.selected);
    cx.notify();
}

} // namespace

void palette_query_changed(Sevo& sv, std::string_view text) {
    sv.palette.query = std::string(text);
    sv.palette.selected = 0;
    sv.palette.list.set_offset({});
    if (core_base::text::utf8_count(sv.palette.query) >= 2)
        sv.queue(net::Request::Search{sv.palette.query});
}

void choose_palette_entry(Sevo& sv, const PaletteEntry& e, gui::Window& window,
                          gui::Context<Sevo>& cx) {
    sv.nav.overlay.reset();
    const auto forward = std::exchange(sv.view_state.forward_pending, std::nullopt);
    if (forward && e.jump == Jump::Thread) {
        sv.queue_saying(net::Request::ForwardMessage{forward->first, e.id, ""}, "Přeposláno");
        cx.notify();
        return;
    }
    // A forward goes into a thread only: any other choice drops it and
    // opens what was chosen.
    switch (e.jump) {
    case Jump::Saved:
        sv.nav.pane = {PaneKind::Saved, 0};
        sv.queue(net::Request::LoadSaved{});
        break;
    case Jump::Space:
        // The space's threads come afresh, the shown one's too.
        sv.loaded.space_threads.clear();
        home::show_space(sv, e.id);
        break;
    case Jump::Thread:
        sv.open_thread(e.id, &window);
        break;
    case Jump::Person:
        sv.queue(net::Request::OpenDirect{e.id, e.domain});
        break;
    }
    window.focus(sv.home_focus(cx.app));
    cx.notify();
}

std::optional<gui::AnyElement> render_palette(Sevo& sv, gui::Window&, gui::App& app,
                                              gui::WeakEntity<Sevo> weak) {
    if (!sv.nav.overlay || sv.nav.overlay->kind != OverlayKind::Palette)
        return std::nullopt;
    if (!sv.view_state.palette_list || !sv.palette.field)
        start(sv, app, weak);
    auto entries = std::make_shared<const std::vector<PaletteEntry>>(entries_of(sv));
    auto found =
        std::make_shared<const std::vector<std::size_t>>(palette_matches(*entries, sv.palette.query));
    const std::size_t count = found->size();
    const std::size_t selected = count ? std::min(sv.palette.selected, count - 1) : 0;

    // Only the rows in view are built, when the list lays itself out.
    auto list = gui::uniform_list("palette-list", count,
                                  [entries, found, selected, weak](std::size_t begin, std::size_t end,
                                                                   gui::Window&, gui::App&) {
                                      std::vector<gui::AnyElement> out;
                                      for (std::size_t i = begin; i < end && i < found->size(); ++i)
                                          out.push_back(entry_row((*entries)[(*found)[i]], i,
                                                                  i == selected, weak));
                                      return out;
                                  })
                    .track_scroll(sv.palette.list)
                    .w_full()
                    .h(std::min(float(count) * s(kRowHeight), s(kListHeight)))
                    .flex_none();

    auto box = gui::div().id("palette").flex_col().gap(s(8)).key_context("Palette");
    if (sv.view_state.forward_pending)
        box.child(forward_header(sv.view_state.forward_pending->second.value_or("")));
    box.child(gui::view(*sv.palette.field))
        .child(gui::AnyElement(std::move(list)));
    step_keys<kit::Up>(box, weak, -1);
    step_keys<kit::Down>(box, weak, 1);
    on_key<sevo::OpenRow>(box, weak, [](Sevo& s2, gui::Window& w, gui::Context<Sevo>& cx) {
        const auto all = entries_of(s2);
        const auto hits = palette_matches(all, s2.palette.query);
        if (hits.empty())
            return;
        choose_palette_entry(s2, all[hits[std::min(s2.palette.selected, hits.size() - 1)]], w, cx);
    });
    // Untitled: the frame draws the body alone.
    sv.composing.panel_title = std::string();
    sv.composing.panel_width = 560;
    return gui::AnyElement(std::move(box));
}

} // namespace sevo_app::ui::overlay
