// The editor entity: construction, the edit epilogue, caret movements, the
// layout pass and the spelling and picture caches.
#include "richtext/editor.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core_base/text.hpp"
#include "editor_util.hpp"
#include "richtext_model/markup.hpp"
#include "richtext_model/model.hpp"
#include "richtext_model/spell.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/table.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_proof/lang.hpp"
#include "gui/img.hpp"
#include "kit/input.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace richtext {

namespace {

// A document of this many paragraphs or more, or a layout this tall (some
// four thousand lines: a long line pasted is one paragraph), let go, leaves
// enough freed memory behind to hand back to the system.
constexpr std::size_t kManyParagraphs = 4096;
constexpr float kTallLayout = 4096 * 20;

// Hands the freed pages of the heap back to the system: the C heap keeps
// what lies below memory still in use, so a long text let go would stay
// resident for the rest of the run.
void give_back_freed_pages() {
#if defined(__GLIBC__)
    (void)malloc_trim(0);
#endif
}

bool proofing_available() {
    return scribola_proof::lang::has_spelling(
        scribola_proof::lang::from_tag(richtext_model::spell::language));
}

// Whether the framework's decoder reads pictures of a file type.
bool decodable(std::string_view type) {
    for (std::string_view known : {"png", "jpeg", "gif", "bmp", "webp"})
        if (type == known)
            return true;
    return false;
}

} // namespace

std::uint64_t change_counter(const richtext_model::Model &m) {
    return m.session().generation;
}


RichText::RichText(gui::App &) {
    focus.tab_stop(true);
}
RichText::RichText(RichText &&) noexcept = default;
RichText &RichText::operator=(RichText &&) noexcept = default;
RichText::~RichText() = default;

// ---- the edit epilogue ----


void RichText::after_edit(std::uint64_t before, Cx &cx) {
    marked.reset();
    goal_x.reset();
    reveal_caret = true;
    if (change_counter(model) != before)
        cx.emit(RichTextEvent{RichTextEvent::Changed, {}, {}});
    cx.notify();
}

void RichText::insert_html(std::string_view html, Cx &cx) {
    edit(cx, [&] { (void)model.paste(std::nullopt, html); });
}

void RichText::insert_text(std::string_view text, Cx &cx) {
    edit(cx, [&] { (void)model.insert_text(text); });
}

void RichText::insert_image(const std::vector<std::uint8_t> &bytes, Cx &cx) {
    edit(cx, [&] { (void)model.insert_image(bytes); });
}

std::string RichText::take_markup(Cx &cx) {
    auto out = richtext_model::markup::write(model.session().document);
    // A new document, as the editor starts with: its built-in styles are
    // what quoting, headings and "Normal" apply.
    model.load(scribola_doc::Document::new_());
    reset(cx);
    return out;
}

void RichText::complete_text(std::string_view query, std::string_view replacement, Cx &cx) {
    edit(cx, [&] { (void)model.complete_text(query, replacement); });
}

void RichText::complete_mention(std::string_view query, const richtext_model::mention::Mention &m,
                                Cx &cx) {
    edit(cx, [&] { (void)model.complete_mention(query, m); });
}

void RichText::command(richtext_model::EditCommand c, Cx &cx) {
    edit(cx, [&] { (void)model.command(c); });
}

void RichText::nav(std::string_view id, bool extend, Cx &cx) {
    jsonkit::Object o;
    o.push("extend", jsonkit::Value(extend));
    (void)model.run(id, jsonkit::Value(std::move(o)));
    marked.reset();
    pasted.reset();
    reveal_caret = true;
    cx.notify();
}

void RichText::run(std::string_view id, Cx &cx) {
    edit(cx, [&] { (void)model.run(id, jsonkit::Value(jsonkit::Object{})); });
}

void RichText::reset(Cx &cx) {
    marked.reset();
    goal_x.reset();
    pictures.clear();
    // What was laid out and checked of the document replaced goes with it,
    // not at the next pass: an editor no longer drawn (the composer of a
    // chat left) would keep it as long as it lives, for a long text several
    // times the text's size.
    const std::size_t dropped = layout ? layout->paras.size() : 0;
    const float tall = layout ? layout->height : 0;
    layout.reset();
    layout_cache = {};
    misspelled = {};
    if (dropped >= kManyParagraphs || tall >= kTallLayout)
        give_back_freed_pages();
    reveal_caret = true;
    cx.emit(RichTextEvent{RichTextEvent::Changed, {}, {}});
    cx.notify();
}

void RichText::select_to(const Pos &pos, bool extend, Cx &cx) {
    auto anchor = extend ? model.session().selection.anchor : pos;
    model.set_selection(anchor, pos);
    marked.reset();
    pasted.reset();
    reveal_caret = true;
    cx.notify();
}

void RichText::unmark_text(Cx &cx) {
    marked.reset();
    cx.notify();
}

std::pair<std::size_t, std::size_t> RichText::input_range(std::string_view text,
                                                          std::optional<gui::Utf16Range> range) const {
    if (range) {
        if (text.empty())
            return {0, 0};
        return {core_base::text::utf8_offset_of_utf16(text, range->start), core_base::text::utf8_offset_of_utf16(text, range->end)};
    }
    if (marked)
        return {std::size_t(marked->first), std::size_t(marked->second)};
    auto [a, b] = model.session().selection.ordered();
    return {model.flat(a), model.flat(b)};
}

// ---- movements ----

void RichText::collapse_or_move(std::string_view id, bool to_end, Cx &cx) {
    const auto &sel = model.session().selection;
    if (sel.collapsed()) {
        nav(id, false, cx);
        return;
    }
    auto [a, b] = sel.ordered();
    select_to(to_end ? b : a, false, cx);
}

void RichText::line_edge(bool to_end, bool extend, Cx &cx) {
    if (!layout)
        return;
    Pos focus_pos = model.session().selection.focus;
    auto &ts = cx.app.text_system();
    auto caret = caret_of(focus_pos, ts);
    float x = to_end ? 1'000'000.f : 0.f;
    for (const auto &p : layout->paras)
        if (p.path == focus_pos.path.ix) {
            x = to_end ? p.text_x + p.width - 0.5f : p.left;
            break;
        }
    auto hit = pos_at(x, caret.y + caret.height / 2, ts);
    if (hit.path != focus_pos.path)
        hit = focus_pos;
    select_to(hit, extend, cx);
}

void RichText::move_vertical(float lines, bool extend, Cx &cx) {
    if (!layout)
        return;
    const auto &sel = model.session().selection;
    auto &ts = cx.app.text_system();
    float gx = goal_x ? *goal_x : caret_of(sel.focus, ts).x;
    Pos start = sel.focus;
    if (!extend && !sel.collapsed()) {
        auto [a, b] = sel.ordered();
        start = lines < 0 ? a : b;
    }
    auto c = caret_of(start, ts);
    auto span = layout::row_span(layout->paras, start);
    float y;
    if (lines == 1)
        y = span ? span->second + 1 : c.y + c.height + 1;
    else if (lines == -1)
        y = span ? span->first - 1 : c.y - 1;
    else
        y = lines * c.height + c.y + c.height / 2;
    Pos target;
    // A layout without paragraphs has no last one to go to: the start stands.
    if (y < 0 || layout->paras.empty()) {
        target = Pos{scribola_doc::StoryRef::body(),
                     layout->paras.empty() ? scribola_doc::Path{0}
                                           : scribola_doc::Path(layout->paras.front().path),
                     0};
    } else if (y < layout->height) {
        target = pos_at(gx, y, ts);
    } else {
        const auto &last = layout->paras.back();
        std::size_t end = 0;
        if (last.shown && !last.shown->pieces.empty())
            end = last.shown->pieces.back().doc.end;
        target = Pos{scribola_doc::StoryRef::body(), scribola_doc::Path(last.path), end};
    }
    select_to(target, extend, cx);
    goal_x = gx;
}

float RichText::page_lines() const {
    float line = layout && !layout->paras.empty() ? layout->paras.front().line_height : 20.f;
    // A line spacing of 0 gives a line no height: a page of it would be
    // endlessly many lines, and Page Down a jump past every end.
    if (line <= 0)
        line = 20;
    float page = bounds ? max_height.value_or(bounds->h) : max_height.value_or(15 * line);
    return std::max(1.f, std::floor(page / line));
}

// ---- layout pass ----

namespace {

// The content rows kept shaped around those [top, bottom] the view shows: as
// many again above and below, so that a page up or down finds them shaped.
std::pair<float, float> near_rows(float top, float bottom) {
    const float h = std::max(bottom - top, 0.f);
    return {top - h, top + 2 * h};
}

} // namespace

void RichText::layout_pass(Rect at, const layout::Look &look, bool focused, gui::TextSystem &ts,
                           std::optional<std::pair<float, float>> visible) {
    auto started = std::chrono::steady_clock::now();
    const auto &s = model.session();
    auto sel = s.selection;
    // The rows shown, as the last frame scrolled.
    float top = scroll_y, bottom = scroll_y + at.h;
    if (visible) {
        top = std::max(top, visible->first - at.y + scroll_y);
        bottom = std::min(bottom, visible->second - at.y + scroll_y);
    }
    layout::Near near;
    std::tie(near.top, near.bottom) = near_rows(top, std::max(top, bottom));
    near.paths = {sel.focus.path.ix, sel.anchor.path.ix};
    // The marks at a focused caret are left out of this pass alone: they are
    // taken out of the editor's map and put back after it, so that the map of
    // every paragraph's text is not copied for each pass.
    std::optional<std::pair<layout::Spelling::iterator, layout::Spelling::mapped_type>> put_back;
    if (focused) {
        if (const auto *p = s.document.para_at(sel.focus)) {
            auto it = misspelled.find(p->text);
            if (it != misspelled.end()) {
                put_back.emplace(it, it->second);
                std::erase_if(it->second, [&](const auto &r) {
                    return r.first <= sel.focus.off && sel.focus.off <= r.second;
                });
            }
        }
    }
    std::optional<layout::Marked> mark;
    if (marked) {
        auto a = model.unflat(marked->first);
        auto b = model.unflat(marked->second);
        layout::Marked m;
        m.path = a.path.ix;
        m.start = a.off;
        m.end = a.path == b.path ? b.off : std::size_t(-1);
        near.paths.push_back(m.path);
        mark = std::move(m);
    }
    // The last pass's layouts go before the new ones are made (what of them
    // is worth keeping is in the cache): a long text would otherwise be laid
    // out twice over for the moment.
    layout.reset();
    auto result = layout::layout_document(s.document, at.w, look, std::move(mark), misspelled,
                                          std::move(layout_cache), ts, std::move(near));
    if (put_back)
        put_back->first->second = std::move(put_back->second);
    layout_cache = std::move(result.cache);
    layout = Laid{std::move(result.paras), std::move(result.cells), result.height};
    bounds = at;
    last_pass = std::chrono::steady_clock::now() - started;
}

void RichText::shape_view(float top, float bottom, gui::TextSystem &ts) {
    if (!layout)
        return;
    auto [from, to] = near_rows(top, std::max(top, bottom));
    for (auto &p : layout->paras)
        if (p.top <= to && p.top + p.height >= from)
            layout::shape_para(p, nullptr, layout_cache, model.session().document, misspelled,
                               ts, std::pair{from, to});
}

layout::CaretPoint RichText::caret_of(const Pos &pos, gui::TextSystem &ts) {
    if (layout && !layout->paras.empty()) {
        auto i = layout::para_of(layout->paras, pos).value_or(layout->paras.size() - 1);
        // In a paragraph of many rows, the row that holds the caret: found
        // once the paragraph is laid out (one kept by its measures is laid
        // out again first).
        auto &p = layout->paras[i];
        auto shape = [&](std::pair<float, float> span) {
            layout::shape_para(p, nullptr, layout_cache, model.session().document, misspelled,
                               ts, span);
        };
        if (!p.rows)
            shape({p.top, p.top});
        if (auto span = layout::row_span(layout->paras, pos))
            shape(*span);
        return layout::caret_point(layout->paras, pos);
    }
    return layout::caret_point({}, pos);
}

Pos RichText::pos_at(float x, float y, gui::TextSystem &ts) {
    if (!layout)
        return layout::pos_at_point({}, x, y);
    if (auto i = layout::para_at_point(layout->paras, x, y))
        layout::shape_para(layout->paras[*i], nullptr, layout_cache,
                           model.session().document, misspelled, ts, std::pair{y, y});
    return layout::pos_at_point(layout->paras, x, y);
}

void RichText::refresh_spelling() {
    if (!spell_check || !proofing_available()) {
        misspelled.clear();
        return;
    }
    // The entries of texts still there move over whole, not copied: a long
    // text would otherwise be held twice for the moment.
    layout::Spelling fresh;
    for (const auto &[path, p] : richtext_model::all_paragraphs(model.session().document)) {
        if (fresh.count(p->text))
            continue;
        if (auto kept = misspelled.extract(p->text))
            fresh.insert(std::move(kept));
        else
            fresh.emplace(p->text, richtext_model::spell::check(p->text));
    }
    misspelled = std::move(fresh);
}

std::shared_ptr<const gui::ImageData> RichText::picture_image(const std::string &name, float w,
                                                             float h, Cx &cx) {
    // Never decoded larger than drawn (twice that for dense screens).
    const gui::Size fit{std::max(1.f, w * 2), std::max(1.f, h * 2)};
    auto decode = [&](gui::Size to) -> std::shared_ptr<gui::PendingImage> {
        const auto &media = model.session().document.media;
        auto m = media.find(name);
        // A picture of a type nothing here decodes is left undrawn at once.
        if (m == media.end() || !decodable(richtext_model::image_ext(name, *m->second)))
            return nullptr;
        gui::DecodeOptions opts;
        opts.fit = to;
        auto weak = cx.weak_entity();
        return gui::decode_image(cx.app, std::string(m->second->begin(), m->second->end()), opts,
                                 [weak](gui::App &app) {
                                     (void)weak.update(app, [](RichText &, Cx &c) { c.notify(); });
                                 });
    };
    auto it = pictures.find(name);
    if (it == pictures.end())
        it = pictures.emplace(name, PictureSlot{decode(fit), fit, nullptr, {}}).first;
    PictureSlot &slot = it->second;
    // Drawn larger than it was decoded for (resized, or the editor widened):
    // decoded again for the new size, the old picture shown meanwhile.
    if (slot.pending && (fit.width > slot.fit.width || fit.height > slot.fit.height) &&
        !(slot.larger && fit.width <= slot.larger_fit.width && fit.height <= slot.larger_fit.height)) {
        slot.larger = decode(fit);
        slot.larger_fit = fit;
    }
    if (slot.larger && slot.larger->ready()) {
        slot.pending = std::move(slot.larger);
        slot.fit = slot.larger_fit;
    }
    if (!slot.pending || !slot.pending->ready())
        return nullptr;
    return slot.pending->image();
}

void RichText::set_scroll(float offset) {
    scroll_y = offset;
    reveal_caret = false;
}

float RichText::wanted_height(float theme_size) const {
    float f = text_size.value_or(theme_size);
    float line = rows::round_px(f * 1.42f);
    float h = line * float(min_lines);
    float content = layout ? layout->height : h;
    float height = std::max(h, content);
    if (max_height)
        height = std::min(std::max(h, *max_height), std::max(h, content));
    return height;
}

} // namespace richtext
