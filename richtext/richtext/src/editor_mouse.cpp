// The editor's mouse: caret placement and selection by characters, words and
// paragraphs, picture selection and resizing, link opening and the wheel.
#include <algorithm>

#include "editor_util.hpp"
#include "richtext/editor.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/link.hpp"
#include "scribola_engine/session.hpp"
#include "gui/window.hpp"

namespace richtext {

// Turns a window point into layout coordinates. With the editor at y 100 and scrolled by 40, a
// point at y 150 becomes 90. Before the bounds are known the origin counts as 0.
gui::Point RichText::editor_point(gui::Point p) const {
    float ox = bounds ? bounds->x : 0, oy = bounds ? bounds->y : 0;
    return {p.x - ox, p.y - oy + scroll_y};
}

// The boxes are in layout coordinates, the same as editor_point returns, so presses can be tested
// against them directly. Paragraphs without rows contribute nothing.
std::vector<layout::ObjectBox> RichText::picture_boxes() const {
    std::vector<layout::ObjectBox> out;
    if (!layout)
        return out;
    for (const auto &para : layout->paras)
        if (para.rows)
            for (const auto &row : *para.rows)
                for (const auto &frag : row.frags)
                    if (auto box = layout::object_box(para, row, frag))
                        out.push_back(std::move(*box));
    return out;
}

void RichText::on_left_press(const gui::MouseDownEvent &e, gui::Window &window, Cx &cx) {
    // Focus is taken and the paste options are dropped even when there is no layout to hit-test.
    focus.focus(window);
    pasted.reset();
    if (!layout)
        return;
    auto pt = editor_point(e.position);
    Pos pos = pos_at(pt.x, pt.y, cx.app.text_system());
    // A reference, so after the select command below it shows the new selection.
    auto &s = model.session();
    // Control, as links are followed on this desktop.
    if (e.modifiers.control) {
        // A Control press on a link ends here without moving the caret. Away from links it goes on
        // as an ordinary press.
        if (const auto *p = s.document.para_at(pos)) {
            if (auto target = richtext_model::link_at(p->runs, pos.off)) {
                // Only web and mail addresses leave the app; other links stay inert.
                if (scribola_doc::link::is_web_or_mail_link(*target))
                    cx.app.open_url(*target);
                return;
            }
        }
    }
    marked.reset();
    goal_x.reset();
    if (e.click_count <= 1 && !e.modifiers.shift) {
        auto boxes = picture_boxes();
        // The resize corner is tested before the picture bodies because it overlaps the picture
        // and would otherwise just select it again.
        if (auto pic = model.selected_picture()) {
            for (const auto &b : boxes)
                if (b.pos == pic->pos) {
                    float r = b.x + b.w, btm = b.y + b.h;
                    // The hit area reaches 7 to each side of the bottom right corner: a picture at
                    // x 10 and 100 wide reacts from 103 up to, but not including, 117.
                    if (pt.x >= r - 7 && pt.x < r + 7 && pt.y >= btm - 7 && pt.y < btm + 7) {
                        resizing = true;
                        // Both rectangles start equal, so a release without movement is recognised
                        // as no change.
                        resize_from = resize_to = Rect{b.x, b.y, b.w, b.h};
                        resize_press = pt;
                        return;
                    }
                    break;
                }
        }
        for (const auto &b : boxes)
            if (pt.x >= b.x && pt.x < b.x + b.w && pt.y >= b.y && pt.y < b.y + b.h) {
                // The picture is selected as a range of 3 offsets, so one at offset 5 selects 5 to
                // 8.
                Pos after = b.pos;
                after.off += 3;
                model.set_selection(b.pos, after);
                // Without a drag origin, moving the pointer after this press does not extend the
                // selection.
                drag.reset();
                cx.notify();
                return;
            }
    }
    if (e.click_count >= 2) {
        // The caret is placed first because the select command is given no position of its own.
        // Three or more clicks take the paragraph.
        model.set_selection(pos, pos);
        (void)model.run(e.click_count == 2 ? "select.word" : "select.paragraph",
                        jsonkit::Value(jsonkit::Object{}));
        auto [a, b] = s.selection.ordered();
        // Keeps the range of the pressed word or paragraph, which select.dragUnit needs on each
        // later move.
        drag = DragOrigin{a, b, std::uint8_t(e.click_count == 2 ? 1 : 2)};
    } else {
        // Shift keeps the old anchor and moves only the focus. In a plain drag, on_mouse_move
        // reads the anchor from the selection, not from this origin.
        auto anchor = e.modifiers.shift ? s.selection.anchor : pos;
        model.set_selection(anchor, pos);
        drag = DragOrigin{pos, pos, 0};
    }
    cx.notify();
}

void RichText::on_right_press(const gui::MouseDownEvent &e, gui::Window &window, Cx &cx) {
    focus.focus(window);
    if (!layout)
        return;
    auto pt = editor_point(e.position);
    Pos pos = pos_at(pt.x, pt.y, cx.app.text_system());
    const auto &sel = model.session().selection;
    auto [a, b] = sel.ordered();
    // A press inside the selection keeps it, so the menu's cut and copy apply to it. Elsewhere the
    // caret moves, and word_at_caret then looks at the pressed word.
    if (sel.collapsed() || pos < a || b < pos)
        model.set_selection(pos, pos);
    cx.notify();
}

void RichText::on_mouse_move(const gui::MouseMoveEvent &e, Cx &cx) {
    auto pt = editor_point(e.position);
    if (resizing) {
        // The width follows the pointer but stays at 16 or more, and the height keeps the
        // proportion: 200 by 100 dragged 50 to the right becomes 250 by 125. The model is not
        // changed until release.
        float w = std::max(16.f, resize_from.w + (pt.x - resize_press.x));
        resize_to = Rect{resize_from.x, resize_from.y, w,
                         resize_from.w > 0 ? resize_from.h * w / resize_from.w : resize_from.h};
        cx.notify();
        return;
    }
    // The button is checked on each move, so a drag whose release was missed stops selecting.
    if (!drag || e.pressed_button != gui::MouseButton::Left || !layout)
        return;
    Pos pos = pos_at(pt.x, pt.y, cx.app.text_system());
    if (drag->unit != 0) {
        jsonkit::Object o;
        o.push("unit", jsonkit::Value(drag->unit == 1 ? "word" : "paragraph"));
        o.push("start", richtext_model::pos_arg(drag->start));
        o.push("end", richtext_model::pos_arg(drag->end));
        o.push("pos", richtext_model::pos_arg(pos));
        (void)model.run("select.dragUnit", jsonkit::Value(std::move(o)));
    } else {
        model.set_selection(model.session().selection.anchor, pos);
    }
    // Makes the next prepaint scroll to the caret's row, so dragging past an edge scrolls the
    // content.
    reveal_caret = true;
    cx.notify();
}

void RichText::on_release(Cx &cx) {
    drag.reset();
    if (!resizing)
        return;
    resizing = false;
    // The picture is asked for again because the selection may have changed during the drag.
    auto pic = model.selected_picture();
    if (!pic || resize_to.w == resize_from.w || resize_from.w <= 0) {
        // Nothing changed, but the resize outline drawn while dragging has
        // to go.
        cx.notify();
        return;
    }
    // The model's width is scaled by the ratio on screen, as the two may differ: a picture of
    // width 400 shown at 200 and dragged to 250 becomes 500.
    float width = pic->w * resize_to.w / resize_from.w;
    edit(cx, [&] { (void)model.resize_picture(width); });
}

bool RichText::on_wheel(const gui::ScrollWheelEvent &e, float line_height, Cx &cx) {
    // Returns false when there is nothing to scroll: no layout, no height limit, or content that
    // fits.
    if (!layout || !max_height)
        return false;
    float largest = std::max(0.f, layout->height - *max_height);
    if (largest <= 0)
        return false;
    float dy = e.delta.pixels(line_height).y;
    // A positive delta moves towards the top. Content of 500 in a limit of 300 scrolls from 0 to
    // 200; at either end the event still counts as handled.
    scroll_y = std::clamp(scroll_y - dy, 0.f, largest);
    cx.notify();
    return true;
}

} // namespace richtext
