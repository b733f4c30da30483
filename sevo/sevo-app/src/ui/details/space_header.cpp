// The header band of an open conversation: the way back, the title, the
// call's join button, pins, files and the settings gear, then the
// organisation, the space and the participants.
#include "sevo_app/ui/details/details.hpp"
#include "sevo_app/ui/people/person_menu.hpp"

#include "sevo_app/ui/files/files.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "../rail/rail_parts.hpp"
#include "details_parts.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui::details {

using rail::contrast_or;
using style::c;
using style::s;
using views::Icon;

namespace {

using Weak = gui::WeakEntity<Sevo>;

// Square button that leads back to the list. The click only resets nav.thread, so the pane and the
// overlay stay as they were.
gui::AnyElement back_button(const Weak& weak) {
    Item back = style::clickable("back-to-list");
    back.shell.overrides().radius = s(8);
    // The fixed height has to go with auto_height off, and the refine below sets the same 26 as
    // width, which keeps the button square. The left margin of -4 lets its box start at 16 instead
    // of the row's padding of 20.
    back.shell.overrides().auto_height = false;
    back.shell.overrides().height = gui::px(s(26));
    back.shell.refine([w = s(26)](gui::StyleEdit& e) { e.w(gui::px(w)).flex_none().ml(-s(4)); });
    back.shell.tooltip("Zpět na seznam");
    back.hover_background = style::fade(0xE6E6E4, 0.7f);
    back.content.flex().items_center().justify_center();
    back.child(views::icon(Icon::ChevLeft, 0x616061, 15));
    back.on_click(on_main(weak, [](Sevo& sv, gui::App&) { sv.nav.thread.reset(); }));
    return gui::AnyElement(std::move(back));
}

// One participant: presence dot, then name. The id is built from the person's id (person 7 gives
// "who-7"), so two people of the same name stay separate elements. The handlers hold a copy of
// who, because the reference points into the conversation being drawn and a click comes later.
gui::AnyElement participant_chip(const Sevo& sv, const net::Who& who, const Weak& weak) {
    Item chip = style::check_row("who-" + std::to_string(who.id));
    chip.text_colour = c(0x1D1C1D);
    chip.pointing();
    // The zero minimum width is needed here and on the name below. A flex child otherwise refuses
    // to get narrower than its content, and a long name would push past the line instead of being
    // cut.
    chip.content.flex_row().items_center().gap(s(4)).whitespace_nowrap().min_w(gui::px(0));
    chip.child(gui::AnyElement(presence_dot(sv, who.id)));
    // No wider than the line, a name of any length cut with "…".
    chip.child(gui::div().flex_shrink().min_w(gui::px(0)).truncate().child(gui::AnyElement(who.name)));
    chip.on_click(on_main(weak, [who](Sevo& s2, gui::App&) {
        s2.open_person_card(who.name, who.id);
    }));
    // The chip has two ways in: its own click opens the person's card, and the wrapper adds what
    // open_handler does under a separate id, "who-menu" with the person's id.
    return with_person_card(gui::AnyElement(std::move(chip)), open_handler(who, weak),
                            gui::ElementId("who-menu", who.id));
}

} // namespace

// The name as the header shows it: bare for a direct conversation, with "# " before it for the
// rest. A space titled "plans" reads "# plans". While find_space has no record the kind can't be
// told, so the "# " form is used then too.
std::string space_label(const Sevo& sv, const net::Conversation& conv) {
    const net::Space* rec = sv.find_space(conv.space);
    const std::string name = sv.space_title(conv.space, conv.space_name);
    if (rec && net::space_kind(rec->kind) == net::SpaceKind::Direct)
        return name;
    return "# " + name;
}

// Needs all three: a call on the conversation, a running call, and equal addresses. A call running
// from another conversation gives false, so the join button of this one stays.
bool in_conversation_call(const Sevo& sv, const net::Conversation& conv) {
    // The user is in it when the running call was started from its address.
    return conv.call && sv.calling.call && sv.calling.call_link == conv.call->url;
}

// Moves the main pane to the space and opens its side view on the pins. The requests are only
// queued here, so the pane can be drawn before the answers arrive. The side pair carries the space
// id along with its number, which ties the choice to this space; keep it equal to the pane's.
void show_space_pins(Sevo& sv, std::int64_t space) {
    sv.queue(net::Request::LoadPinned{space});
    sv.nav.pane = {PaneKind::Space, space};
    sv.queue(net::Request::LoadSpaceThreads{space});
    sv.space_page.side = std::pair{space, std::uint8_t(1)};
}

// Shows the space in the main pane with its threads requested, as the pins button does, but leaves
// the rest to open_drive instead of setting the side pair.
void show_space_files(Sevo& sv, std::int64_t space) {
    sv.nav.pane = {PaneKind::Space, space};
    sv.queue(net::Request::LoadSpaceThreads{space});
    files::open_drive(sv, space);
}

// The gear's action, which closes the panel if it is open for this very space and opens it
// otherwise. With space 5 open, a click for 5 closes it, while a click for 8 replaces the overlay
// with one for 8. Any other overlay is replaced as well, since there is just one slot.
void toggle_space_panel(Sevo& sv, std::int64_t space, std::int64_t domain, gui::App& app) {
    // The subject's type, the overlay's kind and the space id must all match. render_space_panel
    // makes the same three tests before it draws, so a change to one belongs in the other.
    if (const SpaceSubject* shown = sv.nav.overlay ? sv.nav.overlay->as<SpaceSubject>() : nullptr;
        shown && sv.nav.overlay->kind == OverlayKind::Space && shown->space == space) {
        // The reset destroys the subject that shown points to, so nothing may read shown after it.
        sv.nav.overlay.reset();
        return;
    }
    // People and webhooks are asked for on each opening. The panel draws from sv.loaded and does
    // not request these lists itself.
    sv.queue(net::Request::LoadPeople{domain});
    sv.queue(net::Request::LoadHooks{space});
    const net::Space* rec = sv.find_space(space);
    // The name field is one shared field, so it is refilled on opening or it would still hold the
    // text of the space edited before. A space without a given name, or without a record, starts
    // with an empty field.
    sv.set_field(FieldId::SpaceName, rec && rec->named ? rec->name : std::string(), app);
    sv.nav.overlay = Overlay{OverlayKind::Space, SpaceSubject{space}};
}

// Builds two rows: a fixed one with title and buttons, and one below that wraps and grows with the
// number of participants. Handlers take the weak handle and copies of ids, never conv itself,
// because they run after this drawing is over.
gui::AnyElement render_space_header(const Sevo& sv, const net::Conversation& conv, bool internal,
                                     bool show_back, gui::Context<Sevo>& cx) {
    const Weak weak = cx.weak_entity();
    const gui::Hsla rule = contrast_or(0xE6E6E4, 0xB4B4B4);

    auto top = gui::div()
                   .flex_row()
                   .items_center()
                   .justify_between()
                   .gap(s(10))
                   .h(gui::px(s(56)))
                   .px_(s(20))
                   .border_b(1)
                   .border_color(rule);
    if (show_back)
        top.add_child(back_button(weak));
    // With a basis of 0 and flex_1 the title gets whatever width the buttons leave, and the zero
    // minimum lets it shrink to an ellipsis. Without them a long title would push the buttons out
    // of the row.
    top.add_child(gui::div()
                      .id("space-title")
                      .flex_1()
                      .flex_basis(gui::px(0))
                      .min_w(gui::px(0))
                      .text_size(s(16))
                      .font_weight(600)
                      .whitespace_nowrap()
                      .text_ellipsis()
                      .child(gui::AnyElement(conv.title)));

    // The group is added even when it stays empty, so the row has the same children with or
    // without a call to join.
    auto join = gui::div().id("join-group").flex_none().flex_row().items_center().gap(s(2));
    if (conv.call && !in_conversation_call(sv, conv)) {
        // Read as every other button that joins a call reads.
        kit::Button b = style::primary_button("join-call", "Připojit se");
        b.icon(std::string(views::icon_name(Icon::Video)));
        // No place: the open conversation gives the screen its title.
        b.on_click([weak, call = *conv.call](gui::Window&, gui::App& app) {
            (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                // The flag after the address is true for every kind of call except an audio one.
                // The call was copied into the handler, so the click uses the call as it was when
                // the button was drawn.
                incall::show_prejoin(s2, call.url, net::call_kind(call.kind) != net::CallKind::Audio, call.id,
                                     false, 0, cx);
            });
        });
        join.add_child(gui::AnyElement(std::move(b)));
    }
    top.add_child(std::move(join));

    // Pins and files both capture just the space id and hand over to the functions above, which
    // also switch the main pane.
    kit::Button pins = tool_button("space-pins", Icon::Pin, "Připnuté");
    pins.on_click(on_main(weak, [space = conv.space](Sevo& s2, gui::App&) {
        show_space_pins(s2, space);
    }));
    top.add_child(gui::AnyElement(std::move(pins)));
    kit::Button files = tool_button("space-files", Icon::File, "Soubory");
    files.on_click(on_main(weak, [space = conv.space](Sevo& s2, gui::App&) {
        show_space_files(s2, space);
    }));
    top.add_child(gui::AnyElement(std::move(files)));

    Item gear = style::clickable("space-settings");
    gear.shell.overrides().radius = s(8);
    gear.shell.overrides().pad_left = gear.shell.overrides().pad_right = s(6);
    gear.shell.overrides().pad_top = gear.shell.overrides().pad_bottom = s(6);
    gear.shell.refine([](gui::StyleEdit& e) { e.flex_none(); });
    gear.hover_background = contrast_or(0xF4F4F3, 0x121212);
    gear.content.flex().items_center().justify_center();
    gear.child(views::icon(Icon::Gear, 0x616061, 16));
    // The domain goes along with the space because the panel lists the people of the whole domain,
    // not only those already in the space.
    gear.on_click(on_main(weak, [space = conv.space, domain = conv.domain](Sevo& s2,
                                                                               gui::App& app) {
        toggle_space_panel(s2, space, domain, app);
    }));
    top.add_child(gui::AnyElement(std::move(gear)));

    auto second = gui::div()
                      .flex_row()
                      .flex_wrap()
                      .items_center()
                      .gap(s(8))
                      .px_(s(20))
                      .py(s(8))
                      .text_size(s(12))
                      .text_color(contrast_or(0x616061, 0xD8D8D8));
    // The domain's and the space's names, each no wider than the line, cut with "…".
    second.add_child(gui::div()
                         .id("space-domain")
                         .max_w(gui::relative(1))
                         .min_w(gui::px(0))
                         .truncate()
                         .px_(s(8))
                         .py(s(2))
                         .rounded(s(999))
                         .bg(c(internal ? 0xEDF2E1 : 0xFDF6E6))
                         .text_color(c(internal ? 0x5F7434 : 0x845F16))
                         .child(gui::AnyElement(conv.domain_name)));
    second.add_child(gui::div()
                         .id("space-name")
                         .max_w(gui::relative(1))
                         .min_w(gui::px(0))
                         .truncate()
                         .child(gui::AnyElement(space_label(sv, conv))));
    // Until the user's own record is loaded, me is 0. The test below then leaves out nobody with a
    // real id, and the user's own chip is drawn among the others for that time.
    const std::int64_t me = sv.loaded.me ? sv.loaded.me->id : 0;
    for (const net::Who& who : conv.people)
        if (who.id != me)
            second.add_child(participant_chip(sv, who, weak));

    return gui::div()
        .id("space-header")
        .flex_col()
        .flex_none()
        .border_b(1)
        .border_color(rule)
        .child(std::move(top))
        .child(std::move(second));
}

} // namespace sevo_app::ui::details
