/*
 * Keeps one text selection per window that can run across several separately drawn texts,
 * highlights it and hands out the selected ranges or text. In prepaint a text is laid out for its
 * final width and joins the window's list, which starts afresh with the first join of a new frame;
 * in paint it asks for its own slice of the selection and draws that behind the glyphs. The two
 * ends are kept as key, occurrence and byte index, not as list positions, so they outlive the
 * rebuilding of the list and are looked up again on each query. Mouse listeners move these ends
 * and request a refresh.
 */
#include "kit/content.hpp"
#include <cmath>

#include "kit/kit.hpp"
#include "kit/theme.hpp"

#include "core_base/text.hpp"
#include <cctype>
#include <map>

namespace kit {

namespace {

struct Registered {
    uint64_t key = 0; // the element's path in the tree
    std::string id, text;
    gui::Bounds bounds;
    std::shared_ptr<const gui::TextLayout> layout;
    // Gives the text to copy for a byte range of this entry; when it is empty, selected_text takes
    // the plain substring.
    std::function<std::string(std::size_t, std::size_t)> copy;
};

// A place in one entry: the entry's key, which of the entries with that key
// in drawing order (one element drawn twice has one key), and a byte index.
struct Point2 {
    uint64_t key = 0;
    std::size_t occurrence = 0;
    std::size_t index = 0;
};

bool word_byte_at(std::string_view s, std::size_t i) {
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters, so any non-ASCII character counts
    // as part of a word without being decoded. The cast matters because isalnum is undefined for
    // negative char values.
    auto u = static_cast<unsigned char>(s[i]);
    return u >= 0x80 || std::isalnum(u) || u == '_';
}

// The word around byte `i` of `s`, or the one character there when it is
// not part of a word.
std::pair<std::size_t, std::size_t> word_around(std::string_view s, std::size_t i) {
    if (i >= s.size())
        return {s.size(), s.size()};
    // Moves to the first byte of the character holding byte `i`, so the range cannot begin inside
    // one. In "foo bar", byte 5 widens to 4..7, while byte 3 is the space and gives 3..4.
    i = core_base::text::utf8_back(s, i + 1);
    std::size_t from = i, to = i + 1;
    while (to < s.size() && core_base::text::utf8_continuation(s[to]))
        ++to;
    if (!word_byte_at(s, i))
        return {from, to};
    while (from > 0 && word_byte_at(s, from - 1))
        --from;
    while (to < s.size() && word_byte_at(s, to))
        ++to;
    return {from, to};
}

// One window's selectable texts as drawn in the last frame, and the selection.
struct WindowSelection {
    // Stands for "no frame yet", so the first join starts a new list.
    uint64_t frame = ~0ull;
    std::vector<Registered> current, previous;
    std::optional<Point2> anchor, focus;
    bool dragging = false;

    const std::vector<Registered>& entries() const { return current.empty() ? previous : current; }
    // Turns a stored place back into a list position. `seen` advances only on entries with the
    // same key, so occurrence 1 finds the second of them. The result is -1 when the text is no
    // longer drawn, and range_in then reports no selection.
    int order(const Point2& at) const {
        auto& e = entries();
        std::size_t seen = 0;
        for (std::size_t i = 0; i < e.size(); ++i)
            if (e[i].key == at.key && seen++ == at.occurrence)
                return int(i);
        return -1;
    }
    // The inverse of order(): counts the earlier entries that share the key. `entry` must be a
    // valid list position.
    Point2 place(std::size_t entry, std::size_t index) const {
        auto& e = entries();
        std::size_t occurrence = 0;
        for (std::size_t i = 0; i < entry; ++i)
            occurrence += e[i].key == e[entry].key;
        return Point2{e[entry].key, occurrence, index};
    }
    std::optional<std::size_t> entry_at(gui::Point p) const {
        auto& e = entries();
        for (std::size_t i = 0; i < e.size(); ++i)
            if (e[i].bounds.contains(p))
                return i;
        return std::nullopt;
    }
    std::optional<Point2> hit(gui::Point p) const {
        if (auto i = entry_at(p))
            return place(*i, nearest(entries()[*i], p));
        return std::nullopt;
    }
    // Finds the caret place, a byte index from 0 to the text's size, closest to a point in window
    // coordinates.
    static std::size_t nearest(const Registered& r, gui::Point p) {
        gui::Point local = p - r.bounds.origin;
        if (auto i = r.layout->index_for_position(local)) {
            // Past the middle of a character the caret goes after it.
            gui::Point at = r.layout->position_for_index(*i);
            std::size_t next = *i + 1;
            while (next < r.text.size() &&
                   core_base::text::utf8_continuation(r.text[next]))
                ++next;
            gui::Point after = r.layout->position_for_index(next);
            // The x positions can be compared only on one line; at a wrap the next place may sit
            // at the start of the line below. For a character from x = 10 to 18, a press at 15 is
            // past the middle, 14, and yields the place after it.
            if (after.y == at.y && local.x > (at.x + after.x) / 2)
                return next;
            return *i;
        }
        // Outside the glyphs, a point above the text or left of its first line means the start,
        // and everything else means the end.
        return local.y < 0 || (local.y < r.layout->line_height && local.x < 0) ? 0 : r.text.size();
    }
    // The byte under the point itself (not the nearer caret place), for
    // double clicks.
    static std::size_t under(const Registered& r, gui::Point p) {
        if (auto i = r.layout->index_for_position(p - r.bounds.origin))
            return *i;
        return nearest(r, p);
    }
};

struct Selections {
    std::map<gui::WindowId, std::shared_ptr<WindowSelection>> by_window;
};

// Creates the global and the window's state on first use. The state is shared because mouse
// listeners hold it beyond the call that registered them.
std::shared_ptr<WindowSelection> selection_of(gui::Window& window, gui::App& app) {
    if (!app.has_global<Selections>())
        app.set_global(Selections{});
    auto& s = app.global<Selections>().by_window[window.id()];
    if (!s)
        s = std::make_shared<WindowSelection>();
    return s;
}

// The selected byte range within entry `i`, if any.
std::optional<std::pair<std::size_t, std::size_t>> range_in(const WindowSelection& s,
                                                            std::size_t i) {
    if (!s.anchor || !s.focus)
        return std::nullopt;
    // Both ends must still be on the list; if one has gone, nothing is selected, though the stored
    // ends are left as they are.
    int a = s.order(*s.anchor), f = s.order(*s.focus);
    if (a < 0 || f < 0)
        return std::nullopt;
    Point2 from = *s.anchor, to = *s.focus;
    // A drag may run backwards, so the ends are put in drawing order first. With the anchor in
    // entry 2 at byte 5 and the focus in entry 0 at byte 3, entry 0 is selected from byte 3, entry
    // 1 whole and entry 2 up to byte 5.
    if (f < a || (f == a && to.index < from.index)) {
        std::swap(from, to);
        std::swap(a, f);
    }
    int k = int(i);
    if (k < a || k > f)
        return std::nullopt;
    const auto& text = s.entries()[i].text;
    // The indices may come from an earlier frame whose text was longer, so they are clamped to the
    // present size.
    std::size_t start = k == a ? std::min(from.index, text.size()) : 0;
    std::size_t end = k == f ? std::min(to.index, text.size()) : text.size();
    if (start >= end)
        return std::nullopt;
    return std::make_pair(start, end);
}

class SelectableText : public gui::Element {
public:
    SelectableText(std::string id, std::string text)
        : id_(std::move(id)), element_id_(id_), text_(std::move(text)) {}
    const gui::ElementId* element_id() const override { return &element_id_; }

    gui::LayoutId request_layout(gui::Window& window, gui::App& app) override {
        style_ = window.text_style();
        float rem = window.rem_size();
        auto runs = std::vector<gui::TextRun>{style_.run(text_.size())};
        gui::TextLayoutParams params;
        params.font_size = style_.size;
        params.line_height = style_.line_height_px(rem);
        params_ = params;
        std::string text = text_;
        gui::App* a = &app;
        // The layout keeps a pointer to the style until the frame ends.
        box_ = gui::Style();
        box_.width = gui::relative(1); // as wide as its container; the text wraps inside
        return window.request_measured_layout(
            box_, [a, text, runs, params](std::optional<float> known_w, std::optional<float>,
                                          float avail_w, float) {
                gui::TextLayoutParams p = params;
                float width = known_w ? *known_w : avail_w;
                // An infinite or zero width sets no wrap width, so the text is measured unwrapped.
                if (std::isfinite(width) && width > 0)
                    p.wrap_width = width;
                auto l = a->text_system().layout(text, runs, p);
                return gui::Size{std::min(l->size.width, p.wrap_width.value_or(l->size.width)),
                                l->size.height};
            });
    }

    void prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) override {
        gui::TextLayoutParams p = params_;
        // The extra half pixel keeps a rounded-down width from wrapping a line that fitted when it
        // was measured.
        p.wrap_width = bounds.size.width + 0.5f;
        layout_ = app.text_system().layout(text_, {style_.run(text_.size())}, p);
        gui::HitboxId hitbox = window.insert_hitbox(bounds);
        window.set_cursor_style(gui::CursorStyle::IBeam, hitbox);
        // The index is valid for this frame's list only; paint uses it to find the same entry
        // again.
        index_ = join_selection(window, app, {id_, text_, bounds, layout_, hitbox, {}});
    }

    void paint(gui::Bounds bounds, gui::Window& window, gui::App& app) override {
        if (auto r = entry_selection(window, app, index_)) {
            gui::Hsla colour = col(colors(app).selection);
            gui::Point a = layout_->position_for_index(r->first),
                      b = layout_->position_for_index(r->second);
            float lh = layout_->line_height;
            // Draws one quad per wrapped line. With a line height of 20, a = (30, 0), b = (12, 40)
            // and a width of 200, the quads span 30..200, 0..200 and 0..12. The 0.1 tolerance
            // absorbs float drift from adding `lh` repeatedly.
            for (float y = a.y; y <= b.y + 0.1f; y += lh) {
                float x1 = y == a.y ? a.x : 0;
                float x2 = std::abs(y - b.y) < 0.1f ? b.x : bounds.size.width;
                if (x2 > x1)
                    window.paint_quad(gui::fill(
                        {{bounds.origin.x + x1, bounds.origin.y + y}, {x2 - x1, lh}}, colour));
                // Without a positive line height `y` would never pass b.y and the loop would not
                // end.
                if (lh <= 0)
                    break;
            }
        }
        auto inspect = window.begin_inspect(gui::ElementId(id_), bounds, gui::Style());
        window.paint_text(layout_, bounds.origin, style_.color);
        window.inspect_text(text_);
        window.end_inspect(inspect);
    }

private:
    // Must stay declared before element_id_, which is built from it, since members are initialised
    // in declaration order.
    std::string id_;
    gui::ElementId element_id_;
    std::string text_;
    gui::TextStyle style_;
    gui::Style box_;
    gui::TextLayoutParams params_;
    std::shared_ptr<const gui::TextLayout> layout_;
    std::size_t index_ = 0;
};

} // namespace

// Call once per frame for each selectable text, in reading order, because the order of joining
// decides which entries lie between the two ends.
std::size_t join_selection(gui::Window& window, gui::App& app, SelectableEntry entry) {
    auto sel = selection_of(window, app);
    if (sel->frame != window.frame_count()) {
        sel->frame = window.frame_count();
        sel->previous = std::move(sel->current);
        // A moved-from vector has unspecified contents, so it is emptied explicitly.
        sel->current.clear();
    }
    sel->current.push_back({window.current_key(), std::move(entry.id), std::move(entry.text),
                            entry.bounds, std::move(entry.layout), std::move(entry.copy)});
    const std::size_t index = sel->current.size() - 1;
    gui::HitboxId hb = entry.hitbox;
    window.on_mouse_event<gui::MouseDownEvent>(
        [sel, hb](const gui::MouseDownEvent& e, gui::DispatchPhase p, gui::Window& w, gui::App&) {
            if (p != gui::DispatchPhase::Bubble || e.button != gui::MouseButton::Left)
                return;
            // One press reaches the listeners of several texts. Once the first has cleared the
            // ends, the check on them spares the others a repeated refresh.
            if (!w.is_hovered(hb)) {
                // A press on no selectable text at all clears the selection.
                if (!sel->hit(e.position) && (sel->anchor || sel->focus)) {
                    sel->anchor.reset();
                    sel->focus.reset();
                    w.refresh();
                }
                return;
            }
            auto at = sel->hit(e.position);
            if (!at)
                return;
            if (e.click_count >= 2) {
                std::size_t i = *sel->entry_at(e.position);
                const Registered& r = sel->entries()[i];
                // Uses the byte under the pointer, since a press on the right half of the last "o"
                // in "foo bar" has its nearest caret place at 3, the space, and would miss the
                // word. Three or more clicks take the whole text.
                auto [from, to] = e.click_count == 2
                                      ? word_around(r.text, WindowSelection::under(r, e.position))
                                      : std::pair<std::size_t, std::size_t>{0, r.text.size()};
                sel->anchor = sel->place(i, from);
                sel->focus = sel->place(i, to);
            } else if (e.modifiers.shift && sel->anchor) {
                sel->focus = at;
            } else {
                // Equal ends make an empty range, so a plain click shows no selection until the
                // focus moves.
                sel->anchor = sel->focus = at;
            }
            sel->dragging = true;
            w.refresh();
        });
    // Relies on the press handler setting `dragging` before its refresh: the frame drawn next then
    // registers these listeners.
    if (sel->dragging && index == 0) {
        // One listener per window follows the drag over every text.
        window.on_mouse_event<gui::MouseMoveEvent>(
            [sel](const gui::MouseMoveEvent& e, gui::DispatchPhase p, gui::Window& w, gui::App&) {
                if (p != gui::DispatchPhase::Capture || !sel->dragging)
                    return;
                // A move without the left button held ends the drag even if the release was never
                // heard.
                if (e.pressed_button != gui::MouseButton::Left) {
                    sel->dragging = false;
                    return;
                }
                // Away from any text the focus stays at its last place.
                if (auto at = sel->hit(e.position)) {
                    sel->focus = at;
                    w.refresh();
                }
            });
        window.on_mouse_event<gui::MouseUpEvent>(
            [sel](const gui::MouseUpEvent&, gui::DispatchPhase p, gui::Window&, gui::App&) {
                if (p == gui::DispatchPhase::Capture)
                    sel->dragging = false;
            });
    }
    return index;
}

// Ask only after all texts of the frame have joined; until then an end in a later entry is not
// found and the result is empty.
std::optional<std::pair<std::size_t, std::size_t>> entry_selection(gui::Window& window, gui::App& app,
                                                                   std::size_t entry) {
    auto sel = selection_of(window, app);
    if (entry >= sel->entries().size())
        return std::nullopt;
    return range_in(*sel, entry);
}

gui::AnyElement selectable_text(std::string id, std::string text) {
    return gui::AnyElement(SelectableText(std::move(id), std::move(text)));
}

std::vector<SelectedRange> selected_ranges(gui::Window& window, gui::App& app) {
    auto sel = selection_of(window, app);
    std::vector<SelectedRange> out;
    for (std::size_t i = 0; i < sel->entries().size(); ++i)
        if (auto r = range_in(*sel, i))
            out.push_back({sel->entries()[i].id, r->first, r->second});
    return out;
}

std::string selected_text(gui::Window& window, gui::App& app) {
    auto sel = selection_of(window, app);
    std::string out;
    // Testing `out` for emptiness would not do, as a copy function may return an empty string and
    // its line break would be lost.
    bool first = true;
    for (std::size_t i = 0; i < sel->entries().size(); ++i) {
        auto r = range_in(*sel, i);
        if (!r)
            continue;
        if (!first)
            out += '\n';
        first = false;
        const Registered& e = sel->entries()[i];
        out += e.copy ? e.copy(r->first, r->second) : e.text.substr(r->first, r->second - r->first);
    }
    return out;
}

// Leaves `dragging` alone; a move that follows sets only the focus, and range_in needs both ends.
void clear_selection(gui::Window& window, gui::App& app) {
    auto sel = selection_of(window, app);
    sel->anchor.reset();
    sel->focus.reset();
    window.refresh();
}

} // namespace kit
