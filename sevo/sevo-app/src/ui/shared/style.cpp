/*
 * Gives the kit's buttons, rows and entrance animation the app's own look. Colours are written as
 * design values and pass through c() or fade(), which apply the theme at the call. Two private
 * builders carry the shared shapes: chip() for round labelled choices and item() for bare rows
 * with free content. A row is handed out as an Item whose fields and content the caller may still
 * change; Item::build() then turns them into the finished button.
 */
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/motion.hpp"

#include "core_kit/theme.hpp"
#include "sevo_app/ui/incall/incall.hpp"

#include <memory>

namespace sevo_app::ui {

Item::Item(kit::Button shell_) : shell(std::move(shell_)), text_colour(style::c(0x1D1C1D)) {}

// Moves both the content and the shell out, so an Item can be built once; set its fields before
// this call.
gui::AnyElement Item::build(gui::Window&, gui::App&) {
    const gui::Hsla clear = gui::transparent_black();
    // Without a hover background the row stays clear under the pointer as well. A second text
    // colour, when set, replaces text_colour.
    const gui::Hsla under = hover_background.value_or(clear);
    shell.custom({clear, second_text_colour.value_or(text_colour), under, under, false});
    kit::ButtonStyle& o = shell.overrides();
    // Any sign that the row reacts forces the pointing hand, even over a cursor set earlier.
    // Otherwise a cursor the caller chose stays, and the arrow is just the fallback.
    if (hover_background || second_text_colour || pointer)
        o.cursor = gui::CursorStyle::PointingHand;
    else if (!o.cursor)
        // The kit would show the pointing hand on every button.
        o.cursor = gui::CursorStyle::Arrow;
    // A text size set on the shell is passed on to the content as it is, so it must already be
    // scaled. The default of 14 is scaled here.
    const float size = o.text_size.value_or(style::s(14));
    shell.child(std::move(content).w_full().h_full().whitespace_normal().text_size(size));
    return gui::AnyElement(std::move(shell));
}

} // namespace sevo_app::ui

namespace sevo_app::ui::style {

namespace {

// Chips and pills stay round at any height.
constexpr float ROUND = 999;

std::string kit_icon(Icon icon) {
    return std::string(views::icon_name(icon));
}

// Top and bottom padding keep whatever the kit or the caller gave them.
void side_padding(kit::ButtonStyle& o, float pad) {
    o.pad_left = pad;
    o.pad_right = pad;
}

// The common body of filter_tab, choice and segment: a change here shows in all three.
kit::Button chip(gui::ElementId id, std::string label, bool selected) {
    const gui::Hsla clear = gui::transparent_black();
    const gui::Hsla back = selected ? c(0xEDF2E1) : clear;
    const gui::Hsla text = selected ? c(0x5F7434) : c(0x1D1C1D);
    const gui::Hsla border = selected ? c(0x5F7434) : c(0xE6E6E4);
    // A selected chip keeps its own background under the pointer; an unselected one gets a faint
    // grey.
    const gui::Hsla under = selected ? back : fade(0xE6E6E4, 0.7f);
    kit::Button b(std::move(id));
    b.custom({back, text, under, under, false}).label(std::move(label));
    kit::ButtonStyle& o = b.overrides();
    if (selected)
        o.font_weight = 600;
    o.border_width = 1; // a hairline at every scale
    o.background = back;
    side_padding(o, s(12));
    o.height = gui::px(s(28));
    o.border_color = border;
    o.radius = s(ROUND);
    return b;
}

// Strips the kit's button down to a bare container: no padding, no rounding, normal weight, and a
// height that grows with its content. Rows need that height because build() lets their text wrap.
Item item(gui::ElementId id) {
    kit::Button shell(std::move(id));
    kit::ButtonStyle& o = shell.overrides();
    o.radius = 0;
    o.pad_left = o.pad_right = o.pad_top = o.pad_bottom = 0;
    o.font_weight = 400;
    o.line_height = gui::relative(1.618f);
    o.auto_height = true;
    return Item(std::move(shell));
}

} // namespace

gui::Hsla c(std::uint32_t design) {
    const core_kit::Rgba m = core_kit::c(design);
    return gui::to_hsla(m);
}

// The kit and the gui library each have their own Hsla type, so the mapped colour is copied over
// field by field.
gui::Hsla fade(std::uint32_t design, float a) {
    const core_kit::Hsla m = core_kit::fade(design, a);
    return gui::Hsla{m.h, m.s, m.l, m.a};
}

kit::Button primary_button_id(gui::ElementId id, std::string label) {
    kit::Button b(std::move(id));
    b.overrides().font_weight = 600;
    side_padding(b.overrides(), s(12));
    b.primary().label(std::move(label));
    return b;
}

kit::Button primary_button(const char* id, std::string label) {
    return primary_button_id(gui::ElementId(id), std::move(label));
}

// Comes without a label, which the caller adds, as link_button does.
kit::Button secondary_button_id(gui::ElementId id) {
    kit::Button b(std::move(id));
    b.overrides().font_weight = 600;
    side_padding(b.overrides(), s(12));
    b.overrides().border_color = c(0xE6E6E4);
    return b;
}

kit::Button secondary_button(const char* id) {
    return secondary_button_id(gui::ElementId(id));
}

kit::Button link_button(const char* id, Icon icon, std::string label) {
    kit::Button b = secondary_button(id);
    b.label(std::move(label)).icon(kit_icon(icon));
    return b;
}

kit::Button pill(std::string id, Icon icon, std::string tooltip) {
    kit::Button b{gui::ElementId(std::move(id))};
    b.ghost().size(kit::ButtonSize::Small).icon(kit_icon(icon)).tooltip(std::move(tooltip));
    b.overrides().radius = s(ROUND);
    return b;
}

kit::Button filter_tab(const char* id, std::string label, bool selected, gui::App&) {
    return chip(gui::ElementId(id), std::move(label), selected);
}

kit::Button choice(gui::ElementId id, std::string label, bool selected, gui::App&) {
    return chip(std::move(id), std::move(label), selected);
}

kit::Button segment(gui::ElementId id, std::string label, bool selected, gui::App&) {
    return chip(std::move(id), std::move(label), selected);
}

// This, check_row and clickable_b build the same bare row and differ only in the type of id they
// accept.
Item clickable(const char* id) {
    return item(gui::ElementId(id));
}

Item check_row(std::string id) {
    return item(gui::ElementId(std::move(id)));
}

Item clickable_b(gui::ElementId id) {
    return item(std::move(id));
}

Item rail_row(gui::ElementId id, bool selected) {
    Item row = clickable_b(std::move(id));
    // Setting a hover background also makes Item::build() show the pointing hand.
    row.hover_background = fade(0xE6E6E4, 0.7f);
    // The kit's button is already a row with its items centred across.
    row.shell.overrides().radius = s(8);
    if (selected)
        row.shell.overrides().background = c(0xFDFDFC);
    return row;
}

kit::Button more_button(gui::ElementId id, gui::App&) {
    const gui::Hsla under = fade(0xE6E6E4, 0.7f);
    kit::Button b(std::move(id));
    b.custom({gui::transparent_black(), c(0x615F61), under, under, false})
        .size(kit::ButtonSize::XSmall)
        .icon(kit_icon(Icon::More))
        .tooltip("Další možnosti");
    return b;
}

// The kit's tab draws the selection itself, its weight included.
kit::Tab tab_label(gui::ElementId id, std::string text, bool selected) {
    auto label = gui::div().text_size(s(14)).child(std::move(text));
    return kit::Tab(std::move(id)).selected(selected).child(gui::AnyElement(std::move(label)));
}

// Copies of the click handler share one callback, so any state the callback holds is common to
// them.
kit::Button call_tool_button(gui::ElementId id, Icon icon, std::string label, std::string tooltip,
                             bool active, kit::Handler callback) {
    kit::Button b =
        incall::call_button(std::move(id), icon, std::move(label), std::move(tooltip), active);
    // The kit copies its click handler; the closure itself is kept once.
    auto shared = std::make_shared<kit::Handler>(std::move(callback));
    b.on_click([shared](gui::Window& w, gui::App& a) { (*shared)(w, a); });
    return b;
}

// The two ids name different things: box_id the wrapping element, entrance_id the animation.
gui::Animated side_button(kit::Button button, const char* box_id, const char* entrance_id) {
    return rise_in(gui::div().id(box_id).flex_none().child(std::move(button)), entrance_id, 8);
}

// The rise is given unscaled and is scaled once, when the animation is made. The callback moves
// the div out, so one animation can draw it a single time.
gui::Animated rise_in(gui::Div element, const char* id, float rise) {
    // The lambda is not mutable, so a div captured by value would be const and could not be moved
    // out; behind a shared pointer it can.
    auto kept = std::make_shared<gui::Div>(std::move(element));
    const float distance = s(rise);
    gui::Animation animation{std::chrono::milliseconds(140), false, gui::ease_out_quint};
    return gui::with_animation(id, animation, [kept, distance](float p) {
        // One element per frame: the tree is built anew for the next one.
        return gui::AnyElement(views::fade_slide_in(std::move(*kept), p, distance));
    });
}

} // namespace sevo_app::ui::style
