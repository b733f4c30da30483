// The calls pane: header, the two filter chips, and the history's rows with
// their hover actions and right-click menu.
#include "sevo_app/ui/calls/calls.hpp"

#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/empty_state.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app/when.hpp"

#include "gui/any_element.hpp"
#include "gui/window.hpp"

#include <kit/controls.hpp>

namespace sevo_app::ui::calls {

namespace {

using style::c;
using style::s;
using views::Icon;

// Draws the call history as a pane: a header, two filter chips and a scrolling list with one row
// per record, each row carrying hover buttons and a right-click menu. render_calls reads the
// records and the chosen filter from the loaded state and hands each record to call_row. Clicks
// run the other way: a handler keeps a weak handle to Sevo with its own copy of the record or
// filter, enters Sevo through update and acts there. The hover buttons and the menu share the
// steps call_back and open_chat, so both ways do the same.
constexpr std::uint32_t kMissed = 0xA44B35, kGrey = 0x616061, kInk = 0x1D1C1D, kLine = 0xE6E6E4;

// The outcome is compared as plain text, and just the exact word "missed" turns a row red.
// "unanswered" and "declined" are worded in describe_call but keep the usual colours.
bool missed(const net::CallRecord& r) {
    return r.outcome == "missed";
}

// Meetings call back as video calls, like every kind but audio.
std::string call_type(const net::CallRecord& r) {
    return net::call_kind(r.kind) == net::CallKind::Audio ? "audio" : "video";
}

// Shows what the call was, so a meeting gets Icon::Users here, while back_icon gives the same
// record Icon::Video.
Icon kind_icon(const net::CallRecord& r) {
    switch (net::call_kind(r.kind)) {
    case net::CallKind::Audio: return Icon::Phone;
    case net::CallKind::Meeting: return Icon::Users;
    // Breaks to the return after the switch, so an unrecognised kind is drawn as a video call, in
    // line with call_type.
    case net::CallKind::Other: break;
    }
    return Icon::Video;
}

// Must agree with call_type: the icon promises the kind of call that call_back will start. A
// change to one needs the same change in the other.
Icon back_icon(const net::CallRecord& r) {
    return net::call_kind(r.kind) == net::CallKind::Audio ? Icon::Phone : Icon::Video;
}

// Calls into the space of the record, not to the person in r.by, who may be someone other than the
// peer.
void call_back(Sevo& sv, const net::CallRecord& r) {
    chat::call_again(sv, r.space, call_type(r));
}

void open_chat(Sevo& sv, const net::CallRecord& r) {
    chat::chat_of_call(sv, r.space, r.thread);
}

using Step = void (*)(Sevo&, const net::CallRecord&);

// The record is captured by value because the click comes after the render that built the row,
// when the list it came from may have been replaced. The step is a plain function pointer, so it
// cannot carry state of its own; what it needs must be in the record or in Sevo.
kit::Handler on_record(gui::WeakEntity<Sevo> main, const net::CallRecord& r, Step step) {
    return [main, r, step](gui::Window&, gui::App& app) {
        (void)main.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            step(sv, r);
            cx.notify();
        });
    };
}

// n only keeps the chips' element ids apart. A filter of nullopt stands for all calls, and the
// handler owns its copy of it.
void filter_chip(gui::Div& row, std::int64_t n, const char* label, bool selected,
                 std::optional<std::string> filter, gui::WeakEntity<Sevo> main, gui::App& app) {
    kit::Button chip = style::choice(gui::ElementId("calls-filter", n), label, selected, app);
    chip.on_click([main, filter](gui::Window&, gui::App& a) {
        (void)main.update(a, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            home::filter_calls(sv, filter);
            cx.notify();
        });
    });
    row.child(gui::AnyElement(std::move(chip)));
}

gui::AnyElement action_button(gui::ElementId id, Icon icon, const char* label,
                              kit::Handler click) {
    kit::Button b = style::secondary_button_id(std::move(id));
    b.icon(std::string(views::icon_name(icon))).label(label);
    b.on_click(std::move(click));
    return gui::AnyElement(std::move(b));
}

// The fixed width with flex_none keeps the duration and time columns aligned from row to row. An
// empty text still takes up its width.
gui::Div fixed_box(float width, std::string text) {
    return gui::div()
        .w(gui::px(s(width)))
        .flex_none()
        .text_size(s(12))
        .text_color(c(kGrey))
        .child(std::move(text));
}

gui::AnyElement call_row(const Sevo& sv, const net::CallRecord& r, const when::Zone& zone,
                         gui::WeakEntity<Sevo> main) {
    // The group name holds the record's id so that hovering a row shows that row's buttons only;
    // one name for all rows would tie them together.
    const std::string group = "call-record-" + std::to_string(r.id);
    const bool lost = missed(r);
    auto actions = gui::div().flex_row().flex_none().gap(s(6)).visible_on_group_hover(group);
    // A record that is not direct gets no call button here, while call_menu keeps the entry and
    // greys it out.
    if (r.direct)
        actions.child(action_button(gui::ElementId("call-back", r.id), back_icon(r), "Zavolat",
                                    on_record(main, r, call_back)));
    actions.child(action_button(gui::ElementId("call-chat", r.id), Icon::Chat, "Chat",
                                on_record(main, r, open_chat)));
    // The middle column takes the width left over, and its minimum width of 0 lets long names
    // shrink and be cut instead of pushing the boxes after it. A call of 0 seconds leaves the
    // duration box blank but still 70 wide.
    auto row = gui::div()
                   .id(gui::ElementId("call-record", r.id))
                   .group(group)
                   .flex_row()
                   .items_center()
                   .gap(s(12))
                   .px_(s(12))
                   .pt(s(8))
                   .pb(s(8))
                   .border_b(1)
                   .border_color(c(kLine))
                   .hover([](gui::StyleEdit& e) { e.bg(c(0xFDFDFC)); })
                   .child(views::icon(kind_icon(r), lost ? kMissed : kGrey, 16))
                   .child(gui::div()
                              .flex_col()
                              .flex_1()
                              .min_w(gui::px(0))
                              // A line each, a place's or a caller's name of any
                              // length cut with "…".
                              .child(gui::div()
                                         .text_size(s(14))
                                         .text_color(c(lost ? kMissed : kInk))
                                         .truncate()
                                         .child(r.space_name))
                              .child(gui::div()
                                         .text_size(s(12))
                                         .text_color(c(kGrey))
                                         .truncate()
                                         .child(describe_call(sv, r))))
                   .child(fixed_box(70, r.seconds >= 1 ? when::duration(r.seconds) : std::string()))
                   .child(fixed_box(110, when::ago(zone, r.started_at)))
                   .child(std::move(actions));
    // The menu wraps the finished row and fills itself through call_menu from its own copy of the
    // record.
    return gui::AnyElement(
        kit::ContextMenu(gui::ElementId("context-menu-call-record-" + std::to_string(r.id)))
            .child(gui::AnyElement(std::move(row)))
            .menu([main, r](kit::PopupMenu& m, gui::Window&, gui::App&) { call_menu(main, r, m); }));
}

// An inactive entry is grey, marked disabled and given no handler at all, so pick is simply
// dropped.
void menu_entry(kit::PopupMenu& menu, Icon icon, std::string label, bool active, kit::Handler pick) {
    const std::uint32_t colour = active ? kInk : kGrey;
    // The label is passed on without a move because the next line still needs it.
    kit::MenuItem item = menu_item(icon_mark(icon, colour), label, colour, std::nullopt, active);
    item.label = std::move(label);
    item.icon = std::string(views::icon_name(icon));
    item.disabled = !active;
    if (active)
        item.handler = std::move(pick);
    menu.items.push_back(std::move(item));
}

} // namespace

// Puts the text together in up to three parts: direction or meeting, outcome, name. A direct
// incoming call missed from the peer gives "Příchozí, zmeškaný". Any direction but "out" reads as
// incoming, and an outcome outside the three below adds nothing.
std::string describe_call(const Sevo& sv, const net::CallRecord& r) {
    std::string text = net::call_kind(r.kind) == net::CallKind::Meeting ? "Schůzka"
                       : r.direction == "out"                            ? "Odchozí"
                                                                         : "Příchozí";
    if (r.outcome == "unanswered")
        text += ", nepřijatý";
    else if (r.outcome == "declined")
        text += ", odmítnutý";
    else if (r.outcome == "missed")
        text += ", zmeškaný";
    // The name comparison is only the fallback. When the space is loaded and has a peer, the ids
    // decide instead, as two people can share a name.
    bool by_peer = r.by.name == r.space_name;
    if (const net::Space* space = sv.find_space(r.space); space && space->with)
        by_peer = space->with->id == r.by.id;
    // The name is left out where it would repeat the row's title: for a direct call that went out,
    // or one that came from the peer. Any call that is not direct names its caller.
    if (!r.direct || (r.direction == "in" && !by_peer))
        text += ", " + r.by.name;
    return text;
}

void call_menu(gui::WeakEntity<Sevo> main, const net::CallRecord& r, kit::PopupMenu& menu) {
    // The kit scales the width itself.
    menu.min_width(210);
    // The last flag before the handler follows r.direct, so for a group record the entry stays in
    // place but cannot be picked.
    menu_entry(menu, back_icon(r), "Zavolat", r.direct,
               after_click(main, [r](Sevo& sv, gui::Window&, auto&) { call_back(sv, r); }));
    menu_entry(menu, Icon::Chat, "Chat", true,
               after_click(main, [r](Sevo& sv, gui::Window&, auto&) { open_chat(sv, r); }));
}

gui::AnyElement render_calls(Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
    const gui::WeakEntity<Sevo> main = cx.weak_entity();
    // With no filter set, the comparison with "missed" below is false, so just the first chip is
    // lit. A filter of any other value would light neither.
    const std::optional<std::string>& filter = sv.loaded.calls_filter;
    auto chips = gui::div().flex_row().gap(s(6));
    filter_chip(chips, 0, "Vše", !filter, std::nullopt, main, cx.app);
    filter_chip(chips, 1, "Zmeškané", filter == "missed", "missed", main, cx.app);

    // The minimum height of 0 lets the body shrink to the pane, so the rows scroll inside it
    // rather than stretching it.
    auto body = gui::div().id("calls-body").flex_col().flex_1().min_h(gui::px(0)).overflow_y_scroll();
    if (sv.loaded.calls_list.empty())
        body.child(nit::empty_state("Žádné hovory", Icon::Phone, 50));
    // Taken once, so that all rows of a frame reckon their times in the same zone.
    const when::Zone zone = sv.local.zone();
    auto rows = gui::div().flex_col();
    for (const net::CallRecord& r : sv.loaded.calls_list)
        rows.child(call_row(sv, r, zone, main));
    body.child(std::move(rows));

    return gui::AnyElement(
        gui::div()
            .id("calls-pane")
            .flex_col()
            .flex_1()
            .h_full()
            .min_w(gui::px(0))
            .child(style::pane_header("Hovory"))
            .child(gui::div().flex_none().px_(s(20)).pt(s(16)).pb(s(6)).child(std::move(chips)))
            .child(std::move(body)));
}

} // namespace sevo_app::ui::calls
