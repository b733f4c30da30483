/*
 * Gives an element chainable style setters by having the element derive from a base that is
 * templated on the element itself. Each setter reaches the element's Style through st(), changes
 * it in place and returns the element as an rvalue, so the next call or the receiver can take it.
 * Almost all setters assign, so where two touch the same field the later call wins and the order
 * of a chain matters. The same setters also work on a Style that lives elsewhere, through a small
 * adapter holding a pointer to it.
 */
#pragma once
// Fluent style setters, shared by the elements that carry a Style.
#include "gui/style.hpp"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace gui {

// Fluent style setters shared by every element with a Style.
template <class Self> class Styled {
public:
    // The downcast is valid only when the object really is a Self, so a class must pass its own
    // name, as UniformList does with Styled<UniformList>.
    Self &self() { return static_cast<Self &>(*this); }
    // This is only a cast: called as a plain statement on a named element, a setter changes it in
    // place. Initialising another element from the result moves the named one's contents out. On a
    // temporary the reference dies with the full expression, so it must not be kept.
    Self &&done() { return std::move(self()); }
    // Self must offer a style() that returns a reference; a returned copy would not bind here.
    Style &st() { return self().style(); }

    // Leaves the direction alone. A Style starts as Block, which is_column() counts as a column
    // whatever the direction; after this call the default Row takes effect.
    Self &&flex() {
        st().display = Display::Flex;
        return done();
    }
    Self &&block() {
        st().display = Display::Block;
        return done();
    }
    // Overwrites the display mode, so a later flex() or flex_row() in the chain shows the element
    // again. invisible() uses a separate flag that those calls leave alone.
    Self &&hidden() {
        st().display = Display::None;
        return done();
    }
    Self &&invisible() {
        st().visible = false;
        return done();
    }
    // Switches to Flex as well, because a direction has no say in is_column() while the display is
    // Block.
    Self &&flex_row() {
        st().display = Display::Flex;
        st().direction = FlexDirection::Row;
        return done();
    }
    Self &&flex_col() {
        st().display = Display::Flex;
        st().direction = FlexDirection::Column;
        return done();
    }
    Self &&flex_row_reverse() {
        st().display = Display::Flex;
        st().direction = FlexDirection::RowReverse;
        return done();
    }
    Self &&flex_col_reverse() {
        st().display = Display::Flex;
        st().direction = FlexDirection::ColumnReverse;
        return done();
    }
    // Does not switch the display to Flex, unlike the direction setters.
    Self &&flex_wrap() {
        st().wrap = FlexWrap::Wrap;
        return done();
    }
    // Sets both axes, so a single-axis call belongs after it: gap(8).gap_x(4) gives 4 across and 8
    // down.
    Self &&gap(Length g) {
        st().gap_x = st().gap_y = g;
        return done();
    }
    Self &&gap(float g) { return gap(px(g)); }
    Self &&gap_x(float g) {
        st().gap_x = px(g);
        return done();
    }
    Self &&gap_y(float g) {
        st().gap_y = px(g);
        return done();
    }
    Self &&items_start() {
        st().align_items = Align::Start;
        return done();
    }
    Self &&items_center() {
        st().align_items = Align::Center;
        return done();
    }
    Self &&items_end() {
        st().align_items = Align::End;
        return done();
    }
    Self &&items_stretch() {
        st().align_items = Align::Stretch;
        return done();
    }
    Self &&items_baseline() {
        st().align_items = Align::Baseline;
        return done();
    }
    // align_self is empty until one of these setters runs, which keeps "not set" distinct from an
    // explicit Start.
    Self &&self_start() {
        st().align_self = Align::Start;
        return done();
    }
    Self &&self_center() {
        st().align_self = Align::Center;
        return done();
    }
    Self &&self_end() {
        st().align_self = Align::End;
        return done();
    }
    Self &&self_baseline() {
        st().align_self = Align::Baseline;
        return done();
    }
    Self &&justify_start() {
        st().justify = Justify::Start;
        return done();
    }
    Self &&justify_center() {
        st().justify = Justify::Center;
        return done();
    }
    Self &&justify_end() {
        st().justify = Justify::End;
        return done();
    }
    Self &&justify_between() {
        st().justify = Justify::SpaceBetween;
        return done();
    }
    Self &&justify_around() {
        st().justify = Justify::SpaceAround;
        return done();
    }
    Self &&flex_grow(float g = 1) {
        st().grow = g;
        return done();
    }
    Self &&flex_shrink(float s = 1) {
        st().shrink = s;
        return done();
    }
    // The basis is not reset: after flex_1().flex_none() it is still relative(0), not auto.
    Self &&flex_none() {
        st().grow = 0;
        st().shrink = 0;
        return done();
    }
    // With a zero basis, items share the room by their grow factors and not by the size of their
    // content: three such items in 300 px with no gaps or minimum sizes get 100 each.
    Self &&flex_1() {
        st().grow = 1;
        st().shrink = 1;
        st().basis = relative(0);
        return done();
    }
    Self &&flex_basis(Length b) {
        st().basis = b;
        return done();
    }

    Self &&w(Length l) {
        st().width = l;
        return done();
    }
    Self &&h(Length l) {
        st().height = l;
        return done();
    }
    Self &&w(float v) { return w(px(v)); }
    Self &&h(float v) { return h(px(v)); }
    Self &&size(Length l) {
        st().width = st().height = l;
        return done();
    }
    Self &&size(float v) { return size(px(v)); }
    // A fraction needs a known whole: relative(1) resolves to 300 in a whole of 300 px, and to
    // nothing when the whole is unknown.
    Self &&w_full() { return w(relative(1)); }
    Self &&h_full() { return h(relative(1)); }
    Self &&size_full() { return size(relative(1)); }
    Self &&min_w(Length l) {
        st().min_width = l;
        return done();
    }
    Self &&min_h(Length l) {
        st().min_height = l;
        return done();
    }
    Self &&max_w(Length l) {
        st().max_width = l;
        return done();
    }
    Self &&max_h(Length l) {
        st().max_height = l;
        return done();
    }
    Self &&min_w(float v) { return min_w(px(v)); }
    Self &&min_h(float v) { return min_h(px(v)); }
    Self &&max_w(float v) { return max_w(px(v)); }
    Self &&max_h(float v) { return max_h(px(v)); }

    // Replaces all four sides, so it goes before the single-side setters: p(8).pt(2) leaves 2 on
    // top, while pt(2).p(8) leaves 8.
    Self &&p(float v) {
        st().padding = Edges<Length>::all(px(v));
        return done();
    }
    // The trailing underscore matters: a member called px would hide the free function px() inside
    // this class, and the setters that build lengths with it would no longer find it.
    Self &&px_(float v) {
        st().padding.left = st().padding.right = px(v);
        return done();
    }
    Self &&py(float v) {
        st().padding.top = st().padding.bottom = px(v);
        return done();
    }
    Self &&pt(float v) {
        st().padding.top = px(v);
        return done();
    }
    Self &&pr(float v) {
        st().padding.right = px(v);
        return done();
    }
    Self &&pb(float v) {
        st().padding.bottom = px(v);
        return done();
    }
    Self &&pl(float v) {
        st().padding.left = px(v);
        return done();
    }
    Self &&padding(Edges<Length> e) {
        st().padding = e;
        return done();
    }
    Self &&m(float v) {
        st().margin = Edges<Length>::all(px(v));
        return done();
    }
    Self &&mx(float v) {
        st().margin.left = st().margin.right = px(v);
        return done();
    }
    Self &&my(float v) {
        st().margin.top = st().margin.bottom = px(v);
        return done();
    }
    Self &&mt(float v) {
        st().margin.top = px(v);
        return done();
    }
    Self &&mr(float v) {
        st().margin.right = px(v);
        return done();
    }
    Self &&mb(float v) {
        st().margin.bottom = px(v);
        return done();
    }
    Self &&ml(float v) {
        st().margin.left = px(v);
        return done();
    }
    // Auto differs from the default margin of 0 px: it resolves to no length at all and leaves the
    // amount to the layout.
    Self &&mx_auto() {
        st().margin.left = st().margin.right = auto_length();
        return done();
    }
    Self &&margin(Edges<Length> e) {
        st().margin = e;
        return done();
    }

    Self &&relative_position() {
        st().position = Position::Relative;
        return done();
    }
    // The inset setters do not imply this: top(0) alone leaves the position Relative.
    Self &&absolute() {
        st().position = Position::Absolute;
        return done();
    }
    Self &&top(float v) {
        st().inset.top = px(v);
        return done();
    }
    Self &&right(float v) {
        st().inset.right = px(v);
        return done();
    }
    Self &&bottom(float v) {
        st().inset.bottom = px(v);
        return done();
    }
    Self &&left(float v) {
        st().inset.left = px(v);
        return done();
    }
    // Takes lengths of other kinds than pixels, but replaces all four sides, including those set
    // earlier in the chain.
    Self &&inset(Edges<Length> e) {
        st().inset = e;
        return done();
    }

    Self &&overflow_hidden() {
        st().overflow_x = st().overflow_y = Overflow::Hidden;
        return done();
    }
    // Touches one axis only, so overflow_scroll().overflow_x_hidden() scrolls vertically and clips
    // horizontally.
    Self &&overflow_x_hidden() {
        st().overflow_x = Overflow::Hidden;
        return done();
    }
    Self &&overflow_y_hidden() {
        st().overflow_y = Overflow::Hidden;
        return done();
    }
    Self &&overflow_scroll() {
        st().overflow_x = st().overflow_y = Overflow::Scroll;
        return done();
    }
    Self &&overflow_x_scroll() {
        st().overflow_x = Overflow::Scroll;
        return done();
    }
    Self &&overflow_y_scroll() {
        st().overflow_y = Overflow::Scroll;
        return done();
    }

    // Replaces the whole background, so a gradient set earlier is dropped.
    Self &&bg(Hsla c) {
        st().background = Background{c, std::nullopt};
        return done();
    }
    // The plain colour is set to the gradient's first stop, so code that reads only the colour
    // still finds one that belongs to the gradient.
    Self &&bg_gradient(LinearGradient g) {
        st().background = Background{g.from, g};
        return done();
    }
    Self &&rounded(float r) {
        st().corner_radii = Corners<float>::all(r);
        return done();
    }
    Self &&rounded_corners(Corners<float> c) {
        st().corner_radii = c;
        return done();
    }
    // The size of the box is not known while styles are set, so this is a fixed large radius and
    // not one worked out from the sides.
    Self &&rounded_full() { return rounded(9999); }
    // Border widths are plain pixel numbers, not Lengths, so they cannot be given in rems or
    // fractions.
    Self &&border(float w) {
        st().border_widths = Edges<float>::all(w);
        return done();
    }
    Self &&border_widths(Edges<float> e) {
        st().border_widths = e;
        return done();
    }
    Self &&border_t(float w) {
        st().border_widths.top = w;
        return done();
    }
    Self &&border_r(float w) {
        st().border_widths.right = w;
        return done();
    }
    Self &&border_b(float w) {
        st().border_widths.bottom = w;
        return done();
    }
    Self &&border_l(float w) {
        st().border_widths.left = w;
        return done();
    }
    Self &&border_color(Hsla c) {
        st().border_color = c;
        return done();
    }
    // The dash length follows the border width: a width of 2 gives dashes of 6 and gaps of 6.
    Self &&border_dashed() {
        st().border_style = BorderStyle::Dashed;
        return done();
    }
    // Appends where the other setters assign: two calls give two shadows, and an edit of an
    // existing Style adds to the shadows already there.
    Self &&shadow(BoxShadow s) {
        st().shadows.push_back(s);
        return done();
    }
    // Assigned, not multiplied, so opacity(0.5f) twice is still 0.5; the value is not clamped
    // here.
    Self &&opacity(float o) {
        st().opacity = o;
        return done();
    }
    Self &&cursor(CursorStyle c) {
        st().cursor = c;
        return done();
    }
    Self &&cursor_pointer() { return cursor(CursorStyle::PointingHand); }

    // From here on the setters fill the text refinement, whose settings pass down to descendants;
    // a field that is never set stays empty.
    Self &&font_family(std::string f) {
        st().text.family = std::move(f);
        return done();
    }
    // Goes through rare_mut() because copies of a style may share the rare settings; writing to
    // this refinement's own copy keeps the others unchanged.
    Self &&font_features(std::string f) {
        st().text.rare_mut().features = std::move(f);
        return done();
    }
    // Accepts rems too: rems(0.875f) with a rem of 16 resolves to 14 px.
    Self &&text_size(Length s) {
        st().text.size = s;
        return done();
    }
    Self &&text_size(float s) { return text_size(px(s)); }
    Self &&font_weight(float w) {
        st().text.weight = w;
        return done();
    }
    Self &&italic() {
        st().text.style = FontStyle::Italic;
        return done();
    }
    Self &&text_color(Hsla c) {
        st().text.color = c;
        return done();
    }
    Self &&line_height(Length l) {
        st().text.line_height = l;
        return done();
    }
    Self &&line_height(float pixels) { return line_height(px(pixels)); }
    Self &&whitespace_nowrap() {
        st().text.no_wrap = true;
        return done();
    }
    // Stores an explicit false and does not empty the field, so it counts as a setting of its own.
    // It leaves the truncate flag as it was.
    Self &&whitespace_normal() {
        st().text.no_wrap = false;
        return done();
    }
    // Sets two flags, keeping the text on one line as well as cutting it; text_ellipsis() sets
    // only the second and leaves wrapping as it is.
    Self &&truncate() {
        st().text.no_wrap = true;
        st().text.truncate = true;
        return done();
    }
    // A word longer than its line breaks between its characters rather than leave the box
    // (a peer's text may hold a word of any length).
    Self &&break_long_words() {
        st().text.rare_mut().break_words = true;
        return done();
    }
    Self &&text_ellipsis() {
        st().text.truncate = true;
        return done();
    }
    Self &&line_clamp(int lines) {
        st().text.line_clamp = lines;
        return done();
    }
    Self &&text_align(TextAlign a) {
        st().text.align = a;
        return done();
    }
    Self &&text_center() { return text_align(TextAlign::Center); }
    Self &&text_right() { return text_align(TextAlign::Right); }
    // Colours behind the text and is kept with the text settings, apart from the box background
    // that bg() sets.
    Self &&text_bg(Hsla c) {
        st().text.rare_mut().background = c;
        return done();
    }
    Self &&underline(UnderlineStyle u) {
        st().text.rare_mut().underline = u;
        return done();
    }
    Self &&line_through(StrikethroughStyle s) {
        st().text.rare_mut().strikethrough = s;
        return done();
    }
};

// Style changes applied in a state (hover, group hover, drag over).
class StyleEdit : public Styled<StyleEdit> {
public:
    // Keeps a pointer without owning the Style, which must outlive this object.
    explicit StyleEdit(Style &s) : s_(&s) {}
    // Setters write straight into the referenced Style, so whatever an edit does not touch keeps
    // its value.
    Style &style() { return *s_; }

private:
    // Moving a StyleEdit copies just this pointer, so one taken from the end of a chain still
    // edits the same Style.
    Style *s_;
};
using StyleFn = std::function<void(StyleEdit &)>;

} // namespace gui
