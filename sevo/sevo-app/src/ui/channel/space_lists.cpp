// The pinned and file lists of a space.
#include "core_base/text.hpp"
#include "sevo_app/ui/channel/space_lists.hpp"

#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/empty_state.hpp"
#include "sevo_app/ui/views/icon.hpp"

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace sevo_app::ui::channel {

using style::c;
using style::s;
using views::Icon;

namespace {

// Builds the pinned list and the file list of a space as scrolling columns of clickable rows. Both
// go through space_list, which looks up the space's records, calls the given row builder for each,
// and shows an empty state when there are none. The row builders start from row_frame and add
// their content and click. A click closes the side view and then opens the thread that the record
// belongs to.
gui::Div list_frame(const char* id) {
    return gui::div()
        .id(id)
        .flex_1()
        .min_h(gui::px(0))
        .overflow_y_scroll()
        .px_(s(20))
        .py(s(16));
}

// Gives only the look shared by the rows: rounded corners, hover colour and padding. The caller
// sets the direction of the content, fills it and attaches the click.
Item row_frame(gui::ElementId id) {
    Item row = style::clickable_b(std::move(id));
    row.shell.overrides().radius = s(8);
    row.hover_bg(c(0xF4F4F3));
    row.content.py(s(8)).px_(s(10));
    return row;
}

// The click of a row: the side view closes and the draft is kept first.
template <class F> kit::Handler leave_side(const gui::WeakEntity<Sevo>& main, F f) {
    // f is copied into the handler and called through a const lambda, so it must be callable
    // without changing itself. It runs after the side view is closed, so a view it opens is not
    // closed again.
    return [main, f](gui::Window&, gui::App& app) {
        (void)main.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            sv.space_page.side.reset();
            sv.save_draft(app);
            f(sv);
            cx.notify();
        });
    };
}

// The shared frame: the rows of the space's list, or the empty state.
template <class Record, class Row>
gui::AnyElement space_list(const char* id, const std::unordered_map<std::int64_t, std::vector<Record>>& lists,
                           std::int64_t space, const char* caption, Icon icon, Row row) {
    // The row builder is called here, before the function returns, which is why the callers'
    // lambdas may capture their locals by reference.
    auto list = gui::div().flex_col().gap(s(2));
    auto it = lists.find(space);
    // A space with no entry and one with an empty list look the same, so a list still on its way
    // reads as empty.
    if (it == lists.end() || it->second.empty())
        list.child(nit::empty_state(caption, icon, 16));
    else
        for (const Record& r : it->second)
            list.child(row(r));
    return gui::AnyElement(list_frame(id).child(std::move(list)));
}

} // namespace

// Needs the pinned records loaded beforehand; choose_space_tab queues that request when the tab is
// picked.
gui::AnyElement render_pinned_list(const Sevo& sv, std::int64_t space, gui::Context<Sevo>& cx) {
    const gui::WeakEntity<Sevo> main = cx.weak_entity();
    const when::Zone zone = sv.local.zone();
    return space_list("pins-page", sv.loaded.pinned, space, "Nic připnutého", Icon::Pin,
                      [&](const net::Pinned& p) {
        Item row = row_frame(gui::ElementId("pin", p.message));
        row.content.flex_col().gap(s(2));
        // The author and title share the width left over and are cut when too long, while the time
        // keeps its full width.
        row.child(gui::div()
                      .flex_row()
                      .items_center()
                      .gap(s(8))
                      .child(views::icon(Icon::Pin, 0xA87A1F, 12))
                      .child(gui::div()
                                 .flex_1()
                                 .min_w(gui::px(0))
                                 .text_size(s(12))
                                 .text_color(c(0x616061))
                                 .truncate()
                                 .child(comma_list({p.author.name, p.title})))
                      .child(gui::div()
                                 .flex_none()
                                 .text_size(s(12))
                                 .text_color(c(0x616061))
                                 .child(when::ago(zone, p.at))));
        row.child(gui::div().text_size(s(14)).truncate().child(p.excerpt));
        // Both ids are copied because the record may be gone by the time of the click. The message
        // id lets the thread open at the pinned message rather than just anywhere in it.
        row.on_click([main, thread = p.thread, message = p.message](gui::Window&, gui::App& app) {
            (void)main.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                s2.space_page.side.reset();
                s2.open_thread_at(thread, message);
                c2.notify();
            });
        });
        return gui::AnyElement(std::move(row));
    });
}

// The space page falls back on this list for spaces that are not channels of a team; those show
// the drive instead.
gui::AnyElement render_file_list(const Sevo& sv, std::int64_t space, gui::Context<Sevo>& cx) {
    const gui::WeakEntity<Sevo> main = cx.weak_entity();
    const when::Zone zone = sv.local.zone();
    return space_list("files-page", sv.loaded.space_files, space, "Žádné soubory", Icon::File,
                      [&](const net::Filed& f) {
        Item row = row_frame(gui::ElementId("filed", f.file));
        row.content.flex_row().items_center().gap(s(8));
        // "image/png" gets the image icon; "application/pdf" or an empty type gets the file icon.
        const bool image = f.mime.size() >= 6 && f.mime.starts_with("image/");
        row.child(views::icon(image ? Icon::Image : Icon::File, 0x616061, 15));
        row.child(gui::div().flex_1().min_w(gui::px(0)).text_size(s(14)).truncate().child(f.name));
        row.child(gui::div()
                      .flex_none()
                      .text_size(s(12))
                      .text_color(c(0x616061))
                      .child(comma_list({f.author.name, core_base::text::size_text(f.bytes), when::ago(zone, f.at)})));
        // A file record is opened by its thread alone, with no message to land on, so the old
        // scroll mark is dropped before the thread is asked for.
        row.on_click(leave_side(main, [thread = f.thread](Sevo& s2) {
            s2.nav.scroll_mark.reset();
            s2.queue(net::Request::LoadThread{thread});
        }));
        return gui::AnyElement(std::move(row));
    });
}

} // namespace sevo_app::ui::channel
