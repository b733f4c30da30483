// Typed text and input-method composition into the editor.
#include "richtext/input.hpp"

#include <algorithm>

#include "core_base/text.hpp"
#include "editor_util.hpp"
#include "richtext/editor.hpp"
#include "scribola_engine/session.hpp"
#include "gui/window.hpp"

namespace richtext {

namespace {

// Answers an input method's questions about the text and carries out its edits on the RichText
// behind editor_. Callers count in UTF-16 units of the flat text while the model counts in UTF-8
// bytes, so the queries fetch the flat text and convert on the way in or out. An edit selects the
// range, inserts or deletes, and hands after_edit the change counter read beforehand. Composed
// text is remembered as a byte range in rt.marked, which replace_and_mark_text_in_range sets and
// marked_text_range reports.
std::string normalise_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A carriage return becomes one line feed and swallows a line feed right after it, so
        // "a\r\nb\rc" gives "a\nb\nc".
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace

std::optional<std::string> EditorInput::text_for_range(gui::Utf16Range range, gui::Window &,
                                                       gui::App &app) {
    auto r = editor_.update(app, [&](RichText &rt, RichText::Cx &) -> std::optional<std::string> {
        auto flat = rt.model.flat_text();
        auto a = core_base::text::utf8_offset_of_utf16(flat, range.start), b = core_base::text::utf8_offset_of_utf16(flat, range.end);
        // A reversed range is refused here, since b - a would wrap round to a huge count in
        // substr.
        if (b < a)
            return std::nullopt;
        return flat.substr(a, b - a);
    });
    // Two layers can be empty, the update itself and the answer inside it; both reach the caller
    // as nullopt.
    return r ? *r : std::nullopt;
}

std::optional<gui::SelectedRange> EditorInput::selected_text_range(gui::Window &, gui::App &app) {
    auto r = editor_.update(app, [&](RichText &rt, RichText::Cx &) {
        auto flat = rt.model.flat_text();
        const auto &sel = rt.model.session().selection;
        auto a = core_base::text::utf16_offset_of_utf8(flat, rt.model.flat(sel.anchor));
        auto f = core_base::text::utf16_offset_of_utf8(flat, rt.model.flat(sel.focus));
        // The range is put in ascending order and the flag keeps the direction: an anchor at 7
        // with the focus at 3 gives {3, 7} and true.
        return gui::SelectedRange{{std::min(a, f), std::max(a, f)}, f < a};
    });
    if (!r)
        return std::nullopt;
    return *r;
}

std::optional<gui::Utf16Range> EditorInput::marked_text_range(gui::Window &, gui::App &app) {
    auto r = editor_.update(app, [&](RichText &rt, RichText::Cx &) -> std::optional<gui::Utf16Range> {
        if (!rt.marked)
            return std::nullopt;
        auto flat = rt.model.flat_text();
        return gui::Utf16Range{core_base::text::utf16_offset_of_utf8(flat, rt.marked->first),
                              core_base::text::utf16_offset_of_utf8(flat, rt.marked->second)};
    });
    return r ? *r : std::nullopt;
}

void EditorInput::unmark_text(gui::Window &, gui::App &app) {
    (void)editor_.update(app, [&](RichText &rt, RichText::Cx &cx) { rt.unmark_text(cx); });
}

void EditorInput::replace_text_in_range(std::optional<gui::Utf16Range> range, std::string_view text,
                                        gui::Window &, gui::App &app) {
    (void)editor_.update(app, [&](RichText &rt, RichText::Cx &cx) {
        auto flat = rt.model.flat_text();
        auto [a, b] = rt.input_range(flat, range);
        auto from = rt.model.unflat(a), to = rt.model.unflat(b);
        auto typed = normalise_line_ends(text);
        // Tabs and line breaks reach the document through the keys only.
        if (!typed.empty() &&
            typed.find_first_not_of("\t\n") == std::string::npos)
            return;
        // Input made only of tabs and line breaks has returned by now, so it leaves this state and
        // the selection alone.
        rt.pasted.reset();
        // Read before select and the edit, because after_edit is given the earlier value.
        auto before = change_counter(rt.model);
        if (rt.model.select(from, to).ok()) {
            // Empty text means deletion: the range just selected is removed and nothing is typed.
            if (typed.empty())
                (void)rt.model.delete_selection();
            else
                (void)rt.model.type_text(typed);
        }
        rt.after_edit(before, cx);
    });
}

void EditorInput::replace_and_mark_text_in_range(std::optional<gui::Utf16Range> range,
                                                 std::string_view text,
                                                 std::optional<gui::Utf16Range> new_selected,
                                                 gui::Window &, gui::App &app) {
    (void)editor_.update(app, [&](RichText &rt, RichText::Cx &cx) {
        auto flat = rt.model.flat_text();
        auto [a, b] = rt.input_range(flat, range);
        auto from = rt.model.unflat(a), to = rt.model.unflat(b);
        rt.pasted.reset();
        auto before = change_counter(rt.model);
        if (rt.model.select(from, to).ok()) {
            // Straight into the session: an autoformat rule firing inside
            // the marked text would move it from under the mark.
            jsonkit::Object o;
            o.push("text", jsonkit::Value(text));
            if (text.empty())
                (void)rt.model.delete_selection();
            else
                (void)rt.model.session().run("text.insert", jsonkit::Value(std::move(o)));
        }
        rt.after_edit(before, cx);
        // A composition emptied by the input method has deleted its range above; there is no text
        // left to mark or select in.
        if (text.empty())
            return;
        // from was worked out before the edit, so it is clamped to the document as it stands now
        // before it is turned into an offset.
        auto h = rt.model.flat(rt.model.clamp_pos(from));
        // The mark counts UTF-8 bytes of the flat text: a start of 10 and three bytes of text give
        // {10, 13}.
        rt.marked = std::pair<std::uint64_t, std::uint64_t>{h, h + text.size()};
        if (new_selected) {
            // new_selected counts from the start of the composed text, not of the document. In
            // "éa" the UTF-16 offset 1 is byte 2, so the selection starts at h + 2.
            auto s = core_base::text::utf8_offset_of_utf16(text, new_selected->start);
            auto e = core_base::text::utf8_offset_of_utf16(text, new_selected->end);
            rt.model.set_selection(rt.model.unflat(h + s), rt.model.unflat(h + e));
        }
        cx.notify();
    });
}

std::optional<gui::Bounds> EditorInput::bounds_for_range(gui::Utf16Range range, gui::Window &,
                                                        gui::App &app) {
    auto r = editor_.update(app, [&](RichText &rt, RichText::Cx &) -> std::optional<gui::Bounds> {
        if (!rt.layout)
            return std::nullopt;
        auto flat = rt.model.flat_text();
        auto p1 = rt.model.unflat(core_base::text::utf8_offset_of_utf16(flat, range.start));
        auto p2 = rt.model.unflat(core_base::text::utf8_offset_of_utf16(flat, range.end));
        auto c1 = rt.caret_of(p1, app.text_system());
        auto c2 = rt.caret_of(p2, app.text_system());
        float ox = rt.bounds ? rt.bounds->x : 0, oy = rt.bounds ? rt.bounds->y : 0;
        // The carets are moved by the editor's origin and the scroll offset. When the range ends
        // on a lower line further left, the width becomes 0 rather than negative: carets at (50,
        // 20) and (30, 40), the first 18 high, give a width of 0 and a height of 38.
        return gui::Bounds{{ox + c1.x, oy - rt.scroll_y + c1.y},
                          {std::max(c1.x, c2.x) - c1.x, std::max(c1.y, c2.y) - c1.y + c1.height}};
    });
    return r ? *r : std::nullopt;
}

std::optional<std::size_t> EditorInput::character_index_for_point(gui::Point p, gui::Window &,
                                                                  gui::App &app) {
    auto r = editor_.update(app, [&](RichText &rt, RichText::Cx &) -> std::optional<std::size_t> {
        // Without laid out paragraphs there is no position to find for the point.
        if (!rt.layout || rt.layout->paras.empty())
            return std::nullopt;
        auto pt = rt.editor_point(p);
        auto pos = rt.pos_at(pt.x, pt.y, app.text_system());
        auto flat = rt.model.flat_text();
        return core_base::text::utf16_offset_of_utf8(flat, rt.model.flat(pos));
    });
    return r ? *r : std::nullopt;
}

} // namespace richtext
