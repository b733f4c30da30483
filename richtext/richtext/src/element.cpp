// The element that draws the editor's content: it asks for its height, runs
// the layout pass, keeps the caret in view and paints bands, cells,
// selection, text, pictures, the picture frame, the placeholder and the caret.
#include "richtext/element.hpp"

#include <algorithm>
#include <cmath>

#include "kit/theme.hpp"
#include "richtext/editor.hpp"
#include "richtext/input.hpp"
#include "scribola_engine/session.hpp"
#include "gui/img.hpp"
#include "gui/window.hpp"

namespace richtext::element {

namespace {

// Packs the channels as 0xRRGGBB, so 0x12, 0x34 and 0x56 give 0x123456. Widening comes before the
// shifts.
gui::Hsla rgb_of(const scribola_doc::props::Rgb &c) {
    return gui::rgb((std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b);
}

float theme_size(gui::App &app) {
    // Without a theme the size is 14. request_layout and paint both use this, so they compare
    // heights computed from the same size.
    if (auto *s = app.try_global<kit::ThemeState>())
        return s->base.font_size;
    return 14;
}

} // namespace

// Fixed colours are set first and replaced where a theme exists, so the editor can be drawn
// without one.
layout::Look editor_look(gui::Window &window, gui::App &app, float size) {
    layout::Look look;
    const auto &ts = window.text_style();
    look.ui_family = ts.font;
    look.mono_family = "Monospace";
    look.text = gui::rgb(0x1D1C1D);
    look.muted = gui::rgb(0x616061);
    look.link = gui::rgb(0x1264A3);
    look.spelling = gui::rgb(0xA44B35);
    if (auto *s = app.try_global<kit::ThemeState>()) {
        const auto &c = s->theme.colors;
        look.text = kit::col(c.foreground);
        look.muted = kit::col(c.muted_foreground);
        look.link = kit::col(c.link);
        look.spelling = kit::col(c.red);
        look.mono_family = s->base.mono_font_family;
    }
    // Derived after the theme step so that the tints follow the theme's text and link colours.
    look.code_background = look.text.opacity(0.07f);
    look.mention_background = look.link.opacity(0.12f);
    look.base_size = size;
    return look;
}

Colours editor_colours(gui::App &app) {
    Colours c;
    // Without a theme the defaults of Colours remain.
    if (auto *s = app.try_global<kit::ThemeState>()) {
        const auto &k = s->theme.colors;
        c.text = kit::col(k.foreground);
        c.selection = kit::col(k.selection);
        c.caret = kit::col(k.caret);
        c.outline = kit::col(k.border);
        c.handle = kit::col(k.background);
        c.popup = kit::col(k.popover);
        c.radius = s->base.radius;
    }
    return c;
}

TextElement::TextElement(gui::Entity<RichText> editor) : editor_(std::move(editor)) {}

gui::LayoutId TextElement::request_layout(gui::Window &window, gui::App &app) {
    // The height comes from the editor's content as known now; paint asks for another frame if it
    // turns out different.
    float h = editor_.read(app).wanted_height(theme_size(app));
    // The layout keeps a pointer to the style until the frame is laid out.
    style_ = gui::Style{};
    style_.width = gui::relative(1);
    style_.height = gui::px(h);
    return window.request_layout(style_, std::vector<gui::LayoutId>{});
}

void TextElement::prepaint(gui::Bounds b, gui::Window &window, gui::App &app) {
    // Everything drawn is rebuilt each frame. Without the reset, lists would grow and an old
    // caret, frame or placeholder would linger.
    state_ = {};
    auto colours = editor_colours(app);
    // The editor's own text size takes precedence over the theme's.
    float size = editor_.read(app).text_size.value_or(theme_size(app));
    auto look = editor_look(window, app, size);
    // The window's rows where the editor shows: its bounds inside the clip.
    const gui::Bounds mask = window.content_mask();
    // The visible band in window coordinates. An editor from 100 to 400 under a clip from 150 to
    // 300 shows 150 to 300. When the two do not meet, the outer max makes the band empty and never
    // negative.
    const float shown_top = std::max(b.origin.y, mask.origin.y);
    const float shown_bottom =
        std::max(shown_top, std::min(b.origin.y + b.size.height, mask.origin.y + mask.size.height));
    editor_.update(app, [&](RichText &rt, RichText::Cx &cx) {
        bool focused = rt.focus.is_focused(window);
        state_.focused = focused;
        auto &ts = app.text_system();
        // This must come before everything below, as the caret, the picture boxes and the rows are
        // all read from the layout it makes.
        rt.layout_pass(Rect{b.origin.x, b.origin.y, b.size.width, b.size.height}, look, focused,
                       ts, std::pair{shown_top, shown_bottom});
        if (!rt.layout)
            return;
        const auto &lay = *rt.layout;
        const auto &sel = rt.model.session().selection;
        auto caret = rt.caret_of(sel.focus, ts);
        float h = b.size.height;
        float max_scroll = std::max(lay.height - h, 0.f);
        // The stored scroll may be too large after the content has shrunk.
        float s = std::min(rt.scroll_y, max_scroll);
        // Scrolls just far enough to show the caret's whole row. With a height of 100 and scroll
        // 0, a row from 130 to 150 gives scroll 50. If no row is found, the caret's own box is
        // used.
        if (rt.reveal_caret) {
            auto span = layout::row_span(lay.paras, sel.focus);
            float top = span ? span->first : caret.y;
            float bottom = span ? span->second : caret.y + caret.height;
            if (top < s)
                s = top;
            else if (bottom > s + h)
                s = bottom - h;
        }
        s = std::clamp(s, 0.f, max_scroll);
        // Adding ox and oy takes layout coordinates to window coordinates, with the scroll already
        // included.
        float ox = b.origin.x, oy = b.origin.y - s;
        state_.scroll = s;
        // The visible band is moved into layout coordinates, where rows can be compared with it.
        // With the editor at 100, scroll 40 and a band from 100, it starts at 40.
        state_.shown_top = shown_top - oy;
        state_.shown_bottom = shown_bottom - oy;
        // Shaping waits until the scroll is final, so that it covers the rows this frame will
        // show.
        rt.shape_view(state_.shown_top, state_.shown_bottom, ts);

        // Code bands are collected before cells, and paint draws in list order, so cell shading
        // and borders lie over them.
        for (const auto &p : lay.paras)
            if (p.code_band) {
                gui::Quad q = gui::fill(gui::Bounds{{ox + p.left, oy + p.code_band->first},
                                                 {p.text_x + p.width - p.left,
                                                  p.code_band->second - p.code_band->first}},
                                      look.text.opacity(0.05f));
                q.radii = gui::Corners<float>::all(colours.radius);
                state_.backgrounds.push_back(q);
            }
        for (const auto &cell : lay.cells) {
            gui::Bounds r{{ox + cell.x, oy + cell.y}, {cell.w, cell.h}};
            if (cell.look.shading)
                state_.backgrounds.push_back(gui::fill(r, rgb_of(*cell.look.shading)));
            const auto &bd = cell.look.borders;
            // The order top, right, bottom, left must match the index tests that choose the
            // rectangle below.
            const std::optional<scribola_doc::props::Border> *edges[4] = {&bd.top, &bd.right,
                                                                          &bd.bottom, &bd.left};
            bool any_edge = false;
            for (auto *e : edges)
                any_edge = any_edge || (e->has_value() && (*e)->visible());
            // A cell without a visible edge gets a thin outline, so the table's grid can still be
            // seen while editing.
            if (!any_edge) {
                state_.backgrounds.push_back(gui::outline(r, colours.outline));
                continue;
            }
            for (int i = 0; i < 4; ++i) {
                const auto &e = *edges[i];
                if (!e || !e->visible())
                    continue;
                // A border width of 3 becomes 4 on screen, and thin ones are raised to at least 1
                // so they do not vanish.
                float t = rows::round_px(std::max(e->width * 4.f / 3.f, 1.f));
                gui::Hsla col = e->color ? rgb_of(*e->color) : look.text;
                // Each edge lies inside the cell's rectangle, so thick borders do not spill into
                // the neighbouring cell.
                gui::Bounds eb = i == 0   ? gui::Bounds{r.origin, {r.size.width, t}}
                                : i == 1 ? gui::Bounds{{r.origin.x + r.size.width - t, r.origin.y},
                                                      {t, r.size.height}}
                                : i == 2 ? gui::Bounds{{r.origin.x, r.origin.y + r.size.height - t},
                                                      {r.size.width, t}}
                                         : gui::Bounds{r.origin, {t, r.size.height}};
                state_.backgrounds.push_back(gui::fill(eb, col));
            }
        }

        // The frame comes from the picture's laid-out box. While resizing, the dragged rectangle
        // replaces it, but only if the box was found.
        std::optional<gui::Bounds> frame;
        if (auto pic = rt.model.selected_picture()) {
            for (const auto &box : rt.picture_boxes())
                if (box.pos == pic->pos) {
                    frame = gui::Bounds{{ox + box.x, oy + box.y}, {box.w, box.h}};
                    break;
                }
            if (frame && rt.resizing)
                frame = gui::Bounds{{ox + rt.resize_to.x, oy + rt.resize_to.y},
                                   {rt.resize_to.w, rt.resize_to.h}};
        }
        state_.frame = frame;

        // A framed picture is also a selected range, but the frame already shows that, so no
        // selection colour is drawn.
        if (!frame && !sel.collapsed() && !lay.paras.empty()) {
            // Without focus the selection stays visible at half strength.
            auto colour = focused ? colours.selection : colours.selection.opacity(0.5f);
            auto [start, end] = sel.ordered();
            std::size_t first = 0, last = 0;
            // If the end's paragraph is not in the layout, only the first paragraph is coloured,
            // from the start offset to its end.
            bool found_end = false;
            for (std::size_t i = 0; i < lay.paras.size(); ++i) {
                if (lay.paras[i].path == start.path.ix)
                    first = i;
            }
            last = first;
            for (std::size_t i = 0; i < lay.paras.size(); ++i)
                if (lay.paras[i].path == end.path.ix) {
                    last = i;
                    found_end = true;
                }
            if (!found_end)
                last = first;
            for (std::size_t i = first; i <= last && i < lay.paras.size(); ++i) {
                const auto &p = lay.paras[i];
                if (!p.rows || !p.shown)
                    continue;
                // Offsets are converted from the stored text to the shown text, as rows count in
                // the latter. Only the first paragraph starts partway and only the last ends
                // partway; -1 stands for no limit.
                std::size_t s0 = i == first ? layout::to_shown(*p.shown, start.off) : 0;
                std::size_t e0 = i == last && found_end ? layout::to_shown(*p.shown, end.off)
                                                        : std::size_t(-1);
                for (const auto &row : *p.rows) {
                    if (row.end < s0 || row.start > e0)
                        continue;
                    // Rows out of sight draw nothing (a long line selected
                    // whole has tens of thousands).
                    if (p.top + row.y + row.height < state_.shown_top ||
                        p.top + row.y > state_.shown_bottom)
                        continue;
                    // A row that ends exactly where the selection starts holds none of it. Without
                    // this skip, the minimum width below would paint a sliver at its end.
                    if (s0 != e0 && row.end > row.start && row.end == s0)
                        continue;
                    // A row that begins after the selection's start is coloured from its left
                    // edge.
                    float x0 = row.start > s0 ? row.x
                                              : row.caret_at(s0, p.ascent, p.caret_height).x;
                    // In the row holding the end, the colour stops at the end's caret position.
                    // Other rows are coloured to their full width, at least 6 wide, so a selected
                    // empty line is still visible.
                    float x1 = (i == last && e0 >= row.start && e0 <= row.end)
                                   ? row.caret_at(e0, p.ascent, p.caret_height).x
                                   : std::max(x0 + 6, row.x + row.width);
                    if (x1 > x0)
                        state_.selection.push_back(gui::fill(
                            gui::Bounds{{ox + p.text_x + x0, oy + p.top + row.y},
                                       {x1 - x0, row.height}},
                            colour));
                }
            }
        }

        // Marked text keeps the caret visible even when the selection is not collapsed. The bar is
        // 1.5 wide and centred on the caret's x.
        if (focused && (sel.collapsed() || rt.marked))
            state_.caret = gui::fill(gui::Bounds{{ox + caret.x - 0.75f, oy + caret.y},
                                               {1.5f, caret.height}},
                                    colours.caret);

        // Marked text hides the placeholder while the model is still empty; otherwise the two
        // would be drawn over each other.
        if (rt.model.is_empty() && !rt.marked && !rt.placeholder.empty()) {
            gui::TextRun run;
            run.len = rt.placeholder.size();
            run.font = look.ui_family;
            run.color = look.muted;
            state_.placeholder = app.text_system().shape_line(rt.placeholder, size, {run});
            // The placeholder starts where the first paragraph's text would. Without paragraphs it
            // sits at the editor's corner with a height derived from the text size.
            if (!lay.paras.empty()) {
                state_.placeholder_at = {ox + lay.paras[0].text_x, oy + lay.paras[0].top};
                state_.placeholder_height = lay.paras[0].line_height;
            } else {
                state_.placeholder_at = {ox, oy};
                state_.placeholder_height = rows::round_px(size * 1.42f);
            }
        }

        for (const auto &p : lay.paras) {
            if (!p.rows)
                continue;
            for (const auto &row : *p.rows)
                for (const auto &frag : row.frags) {
                    const auto *pf = std::get_if<rows::PictureFrag>(&frag);
                    if (!pf)
                        continue;
                    // The picture stands on the row's baseline: its top is the baseline minus its
                    // height.
                    gui::Bounds r{{ox + p.text_x + row.x + pf->x,
                                  oy + p.top + row.y + row.baseline - pf->h},
                                 {pf->w, pf->h}};
                    // Dragging the corner changes the size but not the origin, so an equal origin
                    // identifies the framed picture, which is then drawn at the size being
                    // dragged.
                    if (frame && frame->origin.x == r.origin.x && frame->origin.y == r.origin.y)
                        r.size = frame->size;
                    // The image may be null; paint then draws an outline in its place.
                    state_.pictures.push_back({r, rt.picture_image(pf->name, pf->w, pf->h, cx)});
                }
        }
        // The scroll is stored once it is final, so later presses, which add scroll_y in
        // editor_point, match what is on screen.
        rt.set_scroll(s);
        // The popups were placed from the previous layout: draw again when
        // the caret moved since.
        if (rt.popup_at) {
            // The lower end of the caret in window coordinates, compared with where the popups
            // were placed. The small tolerance keeps rounding from asking for a redraw every
            // frame.
            gui::Point now{b.origin.x + caret.x, b.origin.y + caret.y - s + caret.height};
            if (std::fabs(now.x - rt.popup_at->x) > 0.01f || std::fabs(now.y - rt.popup_at->y) > 0.01f)
                window.refresh();
        }
    });
}

void TextElement::paint(gui::Bounds b, gui::Window &window, gui::App &app) {
    auto colours = editor_colours(app);
    const auto &rt = editor_.read(app);
    // Text input is routed to this editor only while it has focus. The handler gets a weak handle,
    // so it does not keep the editor alive.
    if (state_.focused)
        window.handle_input(rt.focus, std::make_shared<EditorInput>(editor_.downgrade()));
    // A drag or a picture resize follows the pointer beyond the editor too.
    auto weak = editor_.downgrade();
    window.on_mouse_event<gui::MouseMoveEvent>(
        [weak](const gui::MouseMoveEvent &e, gui::DispatchPhase phase, gui::Window &, gui::App &a) {
            // The listener is called for more than one phase; reacting to one handles each move
            // once.
            if (phase != gui::DispatchPhase::Bubble)
                return;
            (void)weak.update(a, [&](RichText &r, RichText::Cx &cx) {
                // Checked when the event arrives, not at paint time, because a drag may begin
                // after this frame was painted.
                if (r.resizing || r.drag)
                    r.on_mouse_move(e, cx);
            });
        });
    // Clips all drawing to the editor's bounds and must be matched by the pop below. Later calls
    // paint over earlier ones: backgrounds, selection, text, pictures, frame, placeholder, caret.
    window.push_content_mask(b);
    for (const auto &q : state_.backgrounds)
        window.paint_quad(q);
    for (const auto &q : state_.selection)
        window.paint_quad(q);
    if (rt.layout) {
        float s = state_.scroll;
        for (const auto &p : rt.layout->paras) {
            // Skips whole paragraphs out of sight before looking at their rows. The band is in
            // layout coordinates, as are p.top and p.height.
            if (p.top + p.height < state_.shown_top || p.top > state_.shown_bottom || !p.rows)
                continue;
            float top = b.origin.y - s + p.top;
            // The label shares the baseline of the paragraph's first row, so it lines up even if
            // its own ascent differs.
            if (p.label && !p.rows->empty()) {
                const auto &r0 = p.rows->front();
                window.paint_line(p.label,
                                  {b.origin.x + p.label_x, top + r0.y + r0.baseline - p.label->ascent},
                                  p.label->ascent + p.label->descent);
            }
            for (const auto &row : *p.rows) {
                // Only the rows in sight: a long line has tens of thousands.
                if (p.top + row.y + row.height < state_.shown_top ||
                    p.top + row.y > state_.shown_bottom)
                    continue;
                // Only text is drawn here; picture fragments were collected in prepaint and follow
                // after all the text.
                for (const auto &frag : row.frags)
                    if (const auto *tf = std::get_if<rows::TextFrag>(&frag); tf && tf->line)
                        window.paint_line(tf->line,
                                          {b.origin.x + p.text_x + row.x + tf->x,
                                           top + row.y + row.baseline - tf->ascent},
                                          tf->ascent + tf->descent);
            }
        }
    }
    for (const auto &[r, image] : state_.pictures) {
        if (image)
            window.paint_image(r, gui::Corners<float>::all(2), image);
        else
            window.paint_quad(gui::outline(r, colours.outline));
    }
    if (state_.frame) {
        window.paint_quad(gui::outline(*state_.frame, colours.text));
        auto f = *state_.frame;
        // The handle is 8 by 8, centred on the frame's bottom right corner. The area that reacts
        // in on_left_press has the same centre but is larger.
        gui::Quad handle = gui::fill(
            gui::Bounds{{f.origin.x + f.size.width - 4, f.origin.y + f.size.height - 4}, {8, 8}},
            colours.handle);
        handle.border_widths = gui::Edges<float>::all(1);
        handle.border_color = colours.text;
        window.paint_quad(handle);
    }
    if (state_.placeholder)
        window.paint_line(state_.placeholder, state_.placeholder_at, state_.placeholder_height);
    if (state_.caret)
        window.paint_quad(*state_.caret);
    window.pop_content_mask();
    // Grow or shrink with the content in the next frame.
    float wanted = rt.wanted_height(theme_size(app));
    // Differences of up to half a pixel are ignored, so rounding cannot cause endless redraws. A
    // refresh leads back to request_layout, which asks for the new height.
    if (std::fabs(wanted - b.size.height) > 0.5f)
        window.refresh();
}

} // namespace richtext::element
