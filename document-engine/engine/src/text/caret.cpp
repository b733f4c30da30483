// Caret movement commands: characters, words, lines, paragraphs, pages and
// the document's ends, moving the caret or extending the selection.
//
// Horizontal moves are logical unless the paragraph holds right-to-left text;
// then they follow the laid-out line. Vertical, page and line-edge moves ask
// the page layout. Every layout answer is optional: without one the caret
// moves logically or stays, never fails.
#include <optional>

#include "scribola_engine/caret.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/hit.hpp"
#include "text/handlers.hpp"

#include "core_base/text.hpp"

namespace scribola_engine::cmd {

using scribola_doc::Pos;
using session::Selection;

namespace caret {

void set_caret(Session& s, const Pos& pos, bool extend) {
    if (!extend)
        s.selection.anchor = pos;
    s.selection.focus = pos;
    s.pending_typing_props.reset();
}

Pos step_forward(const Session& s, const Pos& pos) {
    const auto* para = s.document.para_at(pos);
    if (!para)
        return pos;
    if (pos.off < para->text.size())
        return Pos{pos.story, pos.path, para->next_boundary(pos.off)};
    if (auto next = s.document.next_para(pos.story, pos.path))
        return Pos{pos.story, std::move(*next), 0};
    return pos;
}

Pos step_back(const Session& s, const Pos& pos) {
    const auto* para = s.document.para_at(pos);
    if (!para)
        return pos;
    if (pos.off > 0)
        return Pos{pos.story, pos.path, para->prev_boundary(pos.off)};
    if (auto prev = s.document.prev_para(pos.story, pos.path)) {
        Pos out{pos.story, std::move(*prev), 0};
        if (const auto* p = s.document.para_at(out))
            out.off = p->text.size();
        return out;
    }
    return pos;
}

Pos word_right(const Session& s, const Pos& pos) {
    const auto* para = s.document.para_at(pos);
    if (para && pos.off < para->text.size())
        return Pos{pos.story, pos.path, para->word_end(pos.off)};
    return step_forward(s, pos);
}

Pos word_left_step(const Session& s, const Pos& pos) {
    // word_start skips the non-word characters before the offset, then the
    // word before them: the start of the word the caret is in or after.
    const auto* para = s.document.para_at(pos);
    if (para && pos.off > 0)
        return Pos{pos.story, pos.path, para->word_start(pos.off)};
    return step_back(s, pos);
}

Pos para_up(const Session& s, const Pos& pos) {
    if (pos.off > 0)
        return Pos{pos.story, pos.path, 0};
    if (auto prev = s.document.prev_para(pos.story, pos.path))
        return Pos{pos.story, std::move(*prev), 0};
    return Pos{pos.story, pos.path, 0};
}

Pos next_para_step(const Session& s, const Pos& pos) {
    if (auto next = s.document.next_para(pos.story, pos.path))
        return Pos{pos.story, std::move(*next), 0};
    const auto* para = s.document.para_at(pos);
    return Pos{pos.story, pos.path, para ? para->text.size() : 0};
}

bool para_is_rtl(const Session& s) {
    const auto* para = s.document.para_at(s.selection.focus);
    return para && s.document.styles->resolve_para_in(para->props).bidi;
}

bool extend_arg(const jsonkit::Value& args) {
    return p::boolean(args, "extend").value_or(false);
}

CmdResult logical_move(Session& s, const jsonkit::Value& args, Mover mover) {
    const bool extend = extend_arg(args);
    s.goal_x.reset();
    set_caret(s, mover(s, s.selection.focus), extend);
    return sel_result(s);
}

} // namespace caret

namespace {

using namespace caret;

// The pages of the session's current layout, laid out anew when the document
// or the view changed; null when the layout service gives no pages. The
// shared pointer keeps them alive for the command.
struct CaretLayout {
    std::shared_ptr<const session::DocLayout> held;
    const scribola_layout::DocLayout* pages = nullptr;
};

CaretLayout caret_layout(Session& s) {
    CaretLayout out;
    out.held = s.fresh_layout(s.typing_word());
    if (out.held)
        out.pages = session::pages_of(*out.held);
    return out;
}

bool in_rtl_block(char32_t c) {
    const auto in = [c](char32_t a, char32_t b) { return c >= a && c <= b; };
    return in(0x0590, 0x08FF) || in(0xFB1D, 0xFDFF) || in(0xFE70, 0xFEFF) || in(0x10800, 0x10FFF) ||
           in(0x1E800, 0x1EFFF);
}

// Right-to-left characters anywhere in the text, or a right-to-left paragraph:
// a single Hebrew letter in an otherwise left-to-right paragraph reorders its line.
bool follows_layout(const Session& s, const scribola_doc::Paragraph& para) {
    const std::string& t = para.text;
    for (std::size_t i = 0; i < t.size();) {
        const auto d = core_base::text::utf8_decode(t, i);
        if (d.length == 0)
            break;
        if (in_rtl_block(d.c))
            return true;
        i += d.length;
    }
    return para_is_rtl(s);
}

CmdResult horizontal(Session& s, const jsonkit::Value& args, bool left) {
    const bool extend = extend_arg(args);
    if (!extend && !s.selection.collapsed()) {
        // A selection collapses to the side the arrow points to, without moving.
        auto [start, end] = s.selection.ordered();
        s.selection = Selection::caret(left != para_is_rtl(s) ? start : end);
        s.goal_x.reset();
        return sel_result(s);
    }
    const Mover logical = left ? step_back : step_forward;
    const Pos focus = s.selection.focus;
    const auto* para = s.document.para_at(focus);
    if (!para || !follows_layout(s, *para))
        return logical_move(s, args, logical);

    s.goal_x.reset();
    const auto laid = caret_layout(s);
    scribola_layout::VisualStep step;
    if (laid.pages)
        step = laid.pages->visual_step(focus, left, s.page_hint());
    Pos to = focus;
    switch (step.kind) {
    case scribola_layout::VisualStep::Kind::Moved:
        to = step.pos;
        break;
    case scribola_layout::VisualStep::Kind::NoLayout:
        to = logical(s, focus);
        break;
    case scribola_layout::VisualStep::Kind::LineEdge:
        if (step.rtl != left) {
            // Heading for the line's logical start: the place before it.
            if (step.start > 0)
                to = Pos{focus.story, focus.path, para->prev_boundary(step.start)};
            else
                to = step_back(s, Pos{focus.story, focus.path, 0});
        } else if (step.last) {
            to = step_forward(s, Pos{focus.story, focus.path, para->text.size()});
        } else {
            to = Pos{focus.story, focus.path, static_cast<std::size_t>(step.end)};
        }
        break;
    }
    set_caret(s, to, extend);
    return sel_result(s);
}

CmdResult line_edge(Session& s, const jsonkit::Value& args, bool home) {
    const bool extend = extend_arg(args);
    s.goal_x.reset();
    Pos to = s.selection.focus;
    const auto laid = caret_layout(s);
    if (laid.pages)
        if (auto bounds = laid.pages->line_bounds(to, s.page_hint()))
            to = home ? bounds->first : bounds->second;
    set_caret(s, to, extend);
    return sel_result(s);
}

CmdResult vertical(Session& s, const jsonkit::Value& args, std::int32_t direction) {
    const bool extend = extend_arg(args);
    const Pos focus = s.selection.focus;
    const auto laid = caret_layout(s);
    std::optional<scribola_layout::VerticalMove> move;
    if (laid.pages)
        move = laid.pages->vertical(focus, s.goal_x.has_value(), direction, s.page_hint(),
                                    s.goal_x.value_or(0.0f));
    Pos to;
    if (!move) {
        // Past the first or last line: the story's start or end.
        to = direction < 0 ? s.document.start_of(focus.story) : s.document.end_of(focus.story);
    } else {
        s.goal_x = move->goal_x;
        to = move->pos;
        if (auto c = laid.pages->caret_on(to, s.page_hint()))
            s.set_page_hint(c->page);
    }
    set_caret(s, to, extend);
    return sel_result(s);
}

CmdResult page_move(Session& s, const jsonkit::Value& args, std::int32_t direction) {
    const bool extend = extend_arg(args);
    const Pos focus = s.selection.focus;
    const auto laid = caret_layout(s);
    if (!laid.pages)
        return sel_result(s);
    const auto c = laid.pages->caret_on(focus, s.page_hint());
    if (!c)
        return sel_result(s);
    const std::size_t last = laid.pages->pages.empty() ? 0 : laid.pages->pages.size() - 1;
    std::size_t target = c->page;
    if (direction < 0)
        target = target > 0 ? target - 1 : 0;
    else
        target = target < last ? target + 1 : last;
    // The same point on the neighbouring page, within the caret's story.
    const auto hit = laid.pages->hit(target, focus.story, c->x, c->y + 1.0f);
    s.set_page_hint(target);
    set_caret(s, hit ? *hit : focus, extend);
    return sel_result(s);
}

CmdResult doc_edge(Session& s, const jsonkit::Value& args, bool end) {
    const bool extend = extend_arg(args);
    s.goal_x.reset();
    const auto story = s.selection.focus.story;
    set_caret(s, end ? s.document.end_of(story) : s.document.start_of(story), extend);
    return sel_result(s);
}

CmdResult word_move(Session& s, const jsonkit::Value& args, bool left) {
    // In a right-to-left paragraph the word before in text order lies to the right.
    return logical_move(s, args, left != para_is_rtl(s) ? word_left_step : word_right);
}

} // namespace

namespace handlers {

CmdResult caret_move(Session& s, const jsonkit::Value& args, CaretMove move) {
    switch (move) {
    case CaretMove::Left:
    case CaretMove::Right:
        return horizontal(s, args, move == CaretMove::Left);
    case CaretMove::Up:
    case CaretMove::Down:
        return vertical(s, args, move == CaretMove::Up ? -1 : 1);
    case CaretMove::WordLeft:
    case CaretMove::WordRight:
        return word_move(s, args, move == CaretMove::WordLeft);
    case CaretMove::Home:
    case CaretMove::End:
        return line_edge(s, args, move == CaretMove::Home);
    case CaretMove::ParaUp:
        return logical_move(s, args, para_up);
    case CaretMove::ParaDown:
        return logical_move(s, args, next_para_step);
    case CaretMove::DocStart:
    case CaretMove::DocEnd:
        return doc_edge(s, args, move == CaretMove::DocEnd);
    case CaretMove::PageUp:
    case CaretMove::PageDown:
        break;
    }
    return page_move(s, args, move == CaretMove::PageUp ? -1 : 1);
}

CmdResult caret_set(Session& s, const jsonkit::Value& args) {
    const bool extend = extend_arg(args);
    Pos to;
    const jsonkit::Value* pos = args.get("pos");
    if (pos) {
        auto parsed = parse_pos(*pos);
        if (!parsed)
            return core_base::err(CmdError::bad_params("bad `pos`"));
        to = *parsed;
    } else {
        const auto page = p::u64(args, "page");
        const auto x = p::f32(args, "x");
        const auto y = p::f32(args, "y");
        if (!page || !x || !y)
            return core_base::err(CmdError::bad_params("`pos` or `page`/`x`/`y` required"));
        const auto story = story_param(s, args);
        const std::size_t index = static_cast<std::size_t>(*page);
        s.set_page_hint(index);
        const auto laid = caret_layout(s);
        std::optional<Pos> hit;
        if (laid.pages)
            hit = laid.pages->hit(index, story, *x, *y);
        if (!hit)
            return core_base::err(CmdError::failed("no text on that page"));
        to = *hit;
    }
    s.goal_x.reset();
    set_caret(s, s.document.clamp(to), extend);
    return sel_result(s);
}

} // namespace handlers
} // namespace scribola_engine::cmd
