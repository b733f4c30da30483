/*
 * Shows styled text that can be selected, copied and clicked where it holds links. In a frame,
 * request_layout cuts the text into runs and measures them, prepaint lays them out at the final
 * width, joins the shared selection and sets up the mouse handlers, and paint draws the result;
 * each step reads members the one before it filled. Hover and press outlast the frame in a shared
 * cell. A right press leaves its link in a thread-local slot, from which context_menu builds its
 * link entries.
 */
#include "sevo_app/select/selectable.hpp"

#include "durad_ui/links.hpp"
#include "sevo_app/ui/chat/message_body.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <kit/content.hpp>
#include <kit/theme.hpp>
#include <gui/tooltip.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace sevo_app::select {

// Written by the right-press handlers in listen and emptied by context_menu. Being thread-local it
// needs no lock, but the menu must be built on the thread that handled the press.
thread_local std::optional<ClickedLink> RIGHT_CLICKED_LINK;

namespace style = sevo_app::ui::style;
using Range = std::pair<std::uint64_t, std::uint64_t>;

// The state that must survive from one frame to the next. The mouse handlers share it, and
// request_layout reads hovered from it, so a change made by an event shows in the next layout.
// Ranges are byte offsets into the text, the end not included.
struct Selectable::Cell {
    std::optional<Range> hovered;
    struct Press {
        gui::Point at;
        std::optional<std::string> target;
    };
    // Set by a single left press on the text, with an empty target when no link was under it; the
    // next left release takes it.
    std::optional<Press> pressed;
};

namespace {

// What the element keeps under its path in the tree between frames.
struct KeptCell {
    std::shared_ptr<Selectable::Cell> cell = std::make_shared<Selectable::Cell>();
};

// Overwrites only what the refinement sets and leaves the rest of the run as it was. The less
// common fields sit behind a pointer that may be null.
void lay_over(gui::TextRun& run, const gui::TextStyleRefinement& r) {
    if (r.family)
        run.font.family = *r.family;
    if (r.weight)
        run.font.weight = *r.weight;
    if (r.style)
        run.font.style = *r.style;
    if (r.color)
        run.color = *r.color;
    if (const gui::TextStyleRefinement::Rare* x = r.rare()) {
        if (x->fallbacks)
            run.font.fallbacks = *x->fallbacks;
        if (x->features)
            run.font.features = *x->features;
        if (x->background)
            run.background = *x->background;
        if (x->underline)
            run.underline = *x->underline;
        if (x->strikethrough)
            run.strikethrough = *x->strikethrough;
    }
}

} // namespace

// Gives one entry per span at the same index, which is how text_runs finds it. A span without a
// colour or background leaves that field empty.
std::vector<SpanInk> span_inks(const std::vector<Span>& spans) {
    std::vector<SpanInk> out;
    out.reserve(spans.size());
    for (const Span& s : spans) {
        SpanInk ink;
        if (s.colour)
            ink.colour = style::c(*s.colour);
        if (s.background)
            ink.background = style::c(*s.background);
        out.push_back(ink);
    }
    return out;
}

// Cuts the text into runs that cover its length bytes once, without gaps, filling the stretches
// between spans with the plain style. With length 10 and spans 2 to 5 and 4 to 8, the runs are 2
// plain bytes, 3 of the first span, 3 of the second (5 to 8) and 2 plain. Spans should come in
// order of their start: bytes before the point already reached are not styled again.
std::vector<gui::TextRun> text_runs(std::size_t length, const std::vector<Span>& spans,
                                     const gui::TextStyle& plain, std::optional<Range> hovered,
                                     const std::vector<SpanInk>* inks) {
    std::vector<gui::TextRun> runs;
    std::size_t at = 0;
    const float line = style::s(1);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const Span& s = spans[i];
        // The list may be absent or shorter than the spans; the colour is then worked out from the
        // span itself.
        const SpanInk* ink = inks && i < inks->size() ? &(*inks)[i] : nullptr;
        std::size_t start = std::min<std::size_t>(s.start, length);
        // Raising the end to the start first turns a reversed span into an empty one, so the
        // lengths below cannot wrap around.
        std::size_t end = std::min<std::size_t>(std::max(s.end, s.start), length);
        if (start < at)
            start = at; // overlapping spans: the earlier one keeps its bytes
        if (start > at)
            runs.push_back(plain.run(start - at));
        if (end <= start) {
            // The plain run before an empty span has been pushed already. Without moving on to
            // start, those bytes would be emitted a second time.
            at = std::max(at, start);
            continue;
        }
        gui::TextRun run = plain.run(end - start);
        if (s.colour)
            run.color = ink && ink->colour ? *ink->colour : style::c(*s.colour);
        if (s.weight)
            run.font.weight = *s.weight;
        if (s.background)
            run.background = ink && ink->background ? *ink->background : style::c(*s.background);
        // The hover underline needs a span with exactly the hovered link's range, compared before
        // any clipping.
        bool underline =
            s.underline || (hovered && hovered->first == s.start && hovered->second == s.end);
        if (underline)
            run.underline = gui::UnderlineStyle{run.color, line, false};
        if (s.strikethrough)
            run.strikethrough = gui::StrikethroughStyle{run.color, line};
        if (s.code)
            run.font.family = CODE_FAMILY;
        // Laid on after the span's own settings, so the highlight wins where both set the same
        // thing.
        if (s.highlight)
            lay_over(run, *s.highlight);
        // The highlight may have taken the underline away. One that is wanted is put back, in the
        // colour the highlight left.
        if (underline && !run.underline)
            run.underline = gui::UnderlineStyle{run.color, line, false};
        runs.push_back(std::move(run));
        at = end;
    }
    if (at < length)
        runs.push_back(plain.run(length - at));
    return runs;
}

// Returns the bytes from from to to, with a link that the range touches replaced by its whole
// copy_text, even when only part of it is selected. For "see here now" with a link at 4 to 8 whose
// copy_text is "URL", copying 6 to 12 gives "URL now". The links must be in text order, since at
// only moves forward.
std::string copy_text(const std::string& text, const std::vector<Link>& links, std::size_t from,
                      std::size_t to) {
    to = std::min(to, text.size());
    std::string out;
    std::size_t at = from;
    for (const Link& l : links) {
        if (l.end <= at || l.start >= to)
            continue;
        if (l.start > at)
            out.append(text, at, l.start - at);
        out += l.copy_text;
        at = std::max<std::size_t>(at, l.end);
        if (at >= to)
            break;
    }
    if (at < to)
        out.append(text, at, to - at);
    return out;
}

// Takes a point relative to the text's origin. The byte at a link's end no longer belongs to it,
// and where links overlap the first in the list wins.
std::optional<LinkHit> link_at(const gui::TextLayout& layout, const std::vector<Link>& links,
                               gui::Point local) {
    auto index = layout.index_for_position(local);
    if (!index)
        return std::nullopt;
    for (const Link& l : links)
        if (l.start <= *index && *index < l.end)
            return LinkHit{l.start, l.end, l.target};
    return std::nullopt;
}

// The inks are made from the member spans_, as the parameter has been moved from by then. This
// holds only while spans_ is declared before inks_ in the class.
Selectable::Selectable(gui::ElementId id, std::string text, std::vector<Span> spans,
                       std::vector<Link> links, LinkHandler on_link)
    : id_(std::move(id)), text_(std::move(text)), spans_(std::move(spans)), inks_(span_inks(spans_)),
      links_(std::move(links)), on_link_(std::move(on_link)) {}
Selectable::~Selectable() = default;
Selectable::Selectable(Selectable&&) noexcept = default;

gui::LayoutId Selectable::request_layout(gui::Window& window, gui::App& app) {
    // Fetched before the runs are built, because they depend on which link is hovered.
    cell_ = window.element_state<KeptCell>().cell;
    const gui::TextStyle& plain = window.text_style();
    colour_ = plain.color;
    runs_ = text_runs(text_.size(), spans_, plain, cell_->hovered, &inks_);
    params_ = gui::TextLayoutParams{};
    params_.font_size = plain.size;
    params_.line_height = plain.line_height_px(window.rem_size());
    params_.align = plain.align;
    params_.break_words = plain.break_words;
    no_wrap_ = plain.no_wrap;
    // The layout reads the style until the frame ends.
    box_ = gui::Style();
    box_.max_width = gui::relative(1);
    gui::App* a = &app;
    // The measuring function owns copies of the text, runs and parameters, so it reads none of
    // these from the element when it is called.
    return window.request_measured_layout(
        box_, [a, text = text_, runs = runs_, params = params_, no_wrap = no_wrap_](
                  std::optional<float> known_w, std::optional<float>, float avail_w, float) {
            gui::TextLayoutParams p = params;
            float width = known_w ? *known_w : avail_w;
            // A text that breaks its words where the line ends can be as narrow as its box:
            // its longest word (a megabyte without a space) would else widen every box
            // around it past the window.
            if (!known_w && width <= 0 && !no_wrap && p.break_words)
                return gui::Size{0, 0};
            // An endless or zero width sets no wrapping, so the text is measured at its natural
            // width.
            if (!no_wrap && std::isfinite(width) && width > 0)
                p.wrap_width = width;
            auto l = a->text_system().layout(text, runs, p);
            // The width reported never exceeds the wrap width: at a wrap width of 200, a line of
            // 230 reports 200 and one of 80 reports 80.
            return gui::Size{std::min(l->size.width, p.wrap_width.value_or(l->size.width)),
                              l->size.height};
        });
}

void Selectable::prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) {
    gui::TextLayoutParams p = params_;
    // The extra half pixel absorbs rounding between the measured and the final width. Text
    // measured at 120.3 in a box of 120 wraps at 120.5 and keeps its last word on the line.
    if (!no_wrap_)
        p.wrap_width = bounds.size.width + 0.5f;
    layout_ = app.text_system().layout(text_, runs_, p);
    hitbox_ = window.insert_hitbox(bounds);
    auto links = links_;
    // The last argument lets a copy put link addresses or other copy_text in place of the shown
    // text. It holds its own copies of text and links. The entry returned is what paint asks for
    // its selected range.
    entry_ = kit::join_selection(window, app,
                                 {id_.text(), text_, bounds, layout_, hitbox_,
                                  [text = text_, links](std::size_t from, std::size_t to) {
                                      return copy_text(text, links, from, to);
                                  }});
    listen(bounds.origin, window);
}

// Called from prepaint, so the handlers match the layout and position of the current frame. They
// capture copies or shared pointers and never the element itself.
void Selectable::listen(gui::Point origin, gui::Window& window) {
    window.set_cursor_style(
        cell_->hovered ? gui::CursorStyle::PointingHand : gui::CursorStyle::IBeam, hitbox_);
    // Where the link under the pointer goes shows on hover: a link's text
    // may name another address than the one it opens, and the user sees
    // the real target before clicking.
    if (cell_->hovered)
        for (const Link& l : links_)
            if (l.start == cell_->hovered->first && l.end == cell_->hovered->second) {
                // The key must differ between links of one text. The multiplier is odd, so
                // different starts give different products even when they overflow 64 bits, and
                // adding 1 keeps a link at byte 0 from leaving the hash unchanged.
                const std::uint64_t key =
                    std::hash<std::string>{}(id_.text()) ^ ((l.start + 1) * 0x9E3779B97F4A7C15ull);
                window.set_tooltip(hitbox_, key, [shown = kit::shown_address(l.target)](gui::Window&, gui::App&) {
                    return gui::text_tooltip(shown);
                });
                break;
            }

    const gui::HitboxId hb = hitbox_;
    auto layout = layout_;
    auto cell = cell_;
    // Capture comes before bubble, so the link of an earlier right press is forgotten before a
    // handler below may record a new one. It is registered for texts without links too.
    window.on_mouse_event<gui::MouseDownEvent>(
        [](const gui::MouseDownEvent& e, gui::DispatchPhase phase, gui::Window&, gui::App&) {
            if (phase == gui::DispatchPhase::Capture && e.button == gui::MouseButton::Right)
                RIGHT_CLICKED_LINK.reset();
        });
    // Selecting read-only text takes the keyboard from whatever had it, so
    // that a copy key copies the selection.
    window.on_mouse_event<gui::MouseDownEvent>([hb](const gui::MouseDownEvent& e,
                                                     gui::DispatchPhase phase, gui::Window& w,
                                                     gui::App&) {
        if (phase == gui::DispatchPhase::Bubble && e.button == gui::MouseButton::Left &&
            w.is_hovered(hb) && w.focused())
            w.blur();
    });
    if (links_.empty())
        return;
    auto links = std::make_shared<const std::vector<Link>>(links_);
    // Events carry window positions, while link_at expects them relative to the text.
    auto under = [layout, links, origin](gui::Point p) {
        return link_at(*layout, *links, p - origin);
    };
    // The text a link shows, as the question about a link asks it.
    auto shown = [text = std::make_shared<const std::string>(text_)](const LinkHit& hit) {
        // substr throws when its start lies past the end, hence the clamp. A reversed range gives
        // a count of 0.
        return text->substr(std::min<std::size_t>(hit.start, text->size()),
                            std::size_t(hit.end - std::min(hit.start, hit.end)));
    };
    window.on_mouse_event<gui::MouseDownEvent>([hb, under, shown](const gui::MouseDownEvent& e,
                                                                   gui::DispatchPhase phase,
                                                                   gui::Window& w, gui::App&) {
        // Without the hover test, a text away from the pointer would find no link and wipe the one
        // recorded by the text that was pressed.
        if (phase != gui::DispatchPhase::Bubble || e.button != gui::MouseButton::Right ||
            !w.is_hovered(hb))
            return;
        if (auto hit = under(e.position))
            RIGHT_CLICKED_LINK = ClickedLink{hit->target, shown(*hit)};
        else
            RIGHT_CLICKED_LINK.reset();
    });
    window.on_mouse_event<gui::MouseMoveEvent>([hb, under, cell](const gui::MouseMoveEvent& e,
                                                                  gui::DispatchPhase phase,
                                                                  gui::Window& w, gui::App&) {
        if (phase != gui::DispatchPhase::Bubble)
            return;
        std::optional<Range> now;
        // Off the text, now stays empty, so a pointer that leaves clears the hover.
        if (w.is_hovered(hb))
            if (auto hit = under(e.position))
                now = Range{hit->start, hit->end};
        // Moves within the same link ask for no redraw. A change does, since underline, cursor and
        // tooltip are set only while a frame is built.
        if (now != cell->hovered) {
            cell->hovered = now;
            w.refresh();
        }
    });
    // Without a handler the links still answer to hover and right press, but a left click does
    // nothing with them.
    if (!on_link_)
        return;
    auto on_link = on_link_;
    window.on_mouse_event<gui::MouseDownEvent>([hb, under, cell](const gui::MouseDownEvent& e,
                                                                  gui::DispatchPhase phase,
                                                                  gui::Window& w, gui::App&) {
        if (phase != gui::DispatchPhase::Bubble || e.button != gui::MouseButton::Left ||
            !w.is_hovered(hb))
            return;
        if (e.click_count == 1) {
            auto hit = under(e.position);
            cell->pressed =
                Cell::Press{e.position, hit ? std::optional(hit->target) : std::nullopt};
        } else {
            // The second press of a double click forgets the link, so its release does not follow
            // the link again.
            cell->pressed.reset();
        }
    });
    window.on_mouse_event<gui::MouseUpEvent>(
        [hb, under, shown, cell, on_link](const gui::MouseUpEvent& e, gui::DispatchPhase phase,
                                          gui::Window& w, gui::App& a) {
            if (phase != gui::DispatchPhase::Bubble || e.button != gui::MouseButton::Left)
                return;
            auto pressed = std::move(cell->pressed);
            // A moved-from optional still counts as filled, so it is reset. This happens before
            // the hover test: a release outside the text also ends the press, and no later release
            // can pair with it.
            cell->pressed.reset();
            if (!pressed || !pressed->target)
                return;
            // Tells a click from a drag that selects text. Were the slack 4 pixels, a release 3
            // away on both axes would still count and one 4 away on either would not.
            const float slack = style::s(4);
            if (std::fabs(e.position.x - pressed->at.x) >= slack ||
                std::fabs(e.position.y - pressed->at.y) >= slack || !w.is_hovered(hb))
                return;
            auto hit = under(e.position);
            // The release must land on a link with the same target as the press; the two need not
            // be the same stretch of text.
            if (hit && hit->target == *pressed->target)
                on_link(hit->target, shown(*hit), w, a);
        });
}

// Needs layout_ and entry_ from prepaint.
void Selectable::paint(gui::Bounds bounds, gui::Window& window, gui::App& app) {
    // The selection under the text.
    if (auto r = kit::entry_selection(window, app, entry_)) {
        gui::Point a = layout_->position_for_index(r->first);
        gui::Point b = layout_->position_for_index(r->second);
        const float h = layout_->line_height, l = bounds.left(), w = bounds.size.width;
        const gui::Hsla colour = kit::col(kit::colors(app).selection);
        auto fill = [&](float x0, float y, float x1, float height) {
            // Drops empty pieces, such as the last row of a selection that ends at the very start
            // of a line.
            if (x1 > x0 && height > 0)
                window.paint_quad(gui::fill({{x0, y}, {x1 - x0, height}}, colour));
        };
        const float top = bounds.top();
        // Tops less than half a pixel apart count as one row. Otherwise the selection is drawn as
        // up to three boxes: the first row to the right edge, the full-width rows between, and the
        // last row up to its end. With rows 20 high and tops at 0 and 60, they cover 0 to 20, 20
        // to 60 and 60 to 80; with tops at 0 and 20 there is no middle box.
        if (std::fabs(a.y - b.y) < 0.5f) {
            fill(l + a.x, top + a.y, l + b.x, h);
        } else {
            fill(l + a.x, top + a.y, l + w, h);
            if (a.y + h < b.y)
                fill(l, top + a.y + h, l + w, b.y - (a.y + h));
            fill(l, top + b.y, l + b.x, h);
        }
    }
    auto inspect = window.begin_inspect(id_, bounds, gui::Style());
    window.paint_text(layout_, bounds.origin, colour_);
    window.inspect_text(text_);
    window.end_inspect(inspect);
}

kit::MenuItem copy_item(views::Icon icon, std::string label, std::string text) {
    kit::MenuItem item = sevo_app::ui::menu_item(sevo_app::ui::icon_mark(icon, 0x1D1C1D),
                                                 std::move(label), 0x1D1C1D, std::nullopt, true);
    // The item owns the text, as it is chosen after the menu has been built.
    item.handler = [text = std::move(text)](gui::Window&, gui::App& app) {
        app.write_to_clipboard(gui::ClipboardItem{text, {}, {}, {}});
    };
    return item;
}

void follow_link(const std::string& target, const std::string& text, gui::Window& window,
                 gui::App& app) {
    durad_ui::links::follow(target, text, window, app);
}

// A row to be read, not chosen: it is disabled and has no handler.
kit::MenuItem target_item(const std::string& target) {
    std::string shown = sevo_app::ui::link_label(target);
    kit::MenuItem item = sevo_app::ui::menu_item(sevo_app::ui::icon_mark(views::Icon::Globe, 0x616061),
                                                 shown, 0x616061, std::nullopt, false);
    item.label = std::move(shown);
    item.disabled = true;
    return item;
}

// Puts Copy first, greyed out when nothing is selected so that it keeps its place, and adds three
// rows about the link if the right press hit one: its address, open and copy.
void context_menu(kit::PopupMenu& menu, gui::Window& window, gui::App& app) {
    std::string selected = kit::selected_text(window, app);
    menu.min_width(210);
    if (selected.empty()) {
        kit::MenuItem copy = sevo_app::ui::menu_item(sevo_app::ui::icon_mark(views::Icon::Copy, 0x616061),
                                                     "Kopírovat", 0x616061, std::nullopt, false);
        copy.disabled = true;
        menu.items.push_back(std::move(copy));
    } else
        menu.items.push_back(copy_item(views::Icon::Copy, "Kopírovat", std::move(selected)));
    std::optional<ClickedLink> link = std::move(RIGHT_CLICKED_LINK);
    // Taking the link empties the slot, so a menu opened later without a press on a link does not
    // offer this one again.
    RIGHT_CLICKED_LINK.reset();
    if (!link)
        return;
    // The address the link opens, as the hover shows it: its text may name
    // another one.
    menu.items.push_back(target_item(link->target));
    kit::MenuItem open =
        sevo_app::ui::menu_item(sevo_app::ui::icon_mark(views::Icon::Globe, 0x1D1C1D),
                                "Otevřít odkaz", 0x1D1C1D, std::nullopt, true);
    open.handler = [link = *link](gui::Window& w, gui::App& a) { follow_link(link.target, link.text, w, a); };
    menu.items.push_back(std::move(open));
    menu.items.push_back(copy_item(views::Icon::Link, "Kopírovat odkaz", link->target));
}

} // namespace sevo_app::select
