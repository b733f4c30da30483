// Go to a page, a bookmark or a numbered paragraph, and back to earlier edit
// positions; and the format painter, which copies the formatting at the
// selection and puts it down on another selection or the word at the caret.
#include <algorithm>
#include <limits>

#include "edit/handlers.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/flow.hpp"
#include "scribola_layout/hit.hpp"
#include "scribola_layout/para.hpp"

namespace scribola_engine::cmd::edit {

using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;

namespace {

// A JSON integer: any negative integer or a non-negative one below 2^63.
std::optional<std::int64_t> goto_integer(const jsonkit::Value& args, std::string_view key) {
    // A missing key, a non-number, a fraction or a value outside 64-bit signed range reads as
    // absent, so go_to moves on to its next argument instead of failing.
    const jsonkit::Value* v = args.is_object() ? args.get(key) : nullptr;
    const jsonkit::Number* n = v ? v->as_number() : nullptr;
    if (!n || !n->is_integer() || !n->is_i64())
        return std::nullopt;
    return n->i64();
}

// A JSON number zero or above, truncated.
std::optional<std::uint64_t> goto_count(const jsonkit::Value& args, std::string_view key) {
    return p::u64(args, key);
}

// `page` counts from 1 and must not be 0: the unsigned `page - 1` would wrap and the minimum would
// then pick the last page. A number past the end lands on the last page too.
CmdResult go_to_page(Session& s, std::uint64_t page) {
    auto laid = s.fresh_layout(s.typing_word());
    const auto* pages = laid ? session::pages_of(*laid) : nullptr;
    if (pages && !pages->pages.empty()) {
        const std::size_t index =
            static_cast<std::size_t>(std::min<std::uint64_t>(page - 1, pages->pages.size() - 1));
        // The first body line placed on the page takes the caret; lines of other stories are
        // passed over. If the page has none, the selection stays where it was.
        for (const auto& item : pages->pages[index].items) {
            const auto* lines = std::get_if<scribola_layout::Placed::Lines>(&item.v);
            if (!lines || !lines->story.is_body || !lines->layout)
                continue;
            if (lines->first >= lines->layout->lines.size())
                continue;
            // The offset is that of the first line placed here, not of the paragraph, so a
            // paragraph continued from the page before puts the caret at its continuation.
            const Pos at{scribola_doc::StoryRef::body(), Path(lines->path),
                         static_cast<std::size_t>(lines->layout->lines[lines->first].start_offset)};
            s.selection = session::Selection::caret(s.document.clamp(at));
            s.set_page_hint(index);
            break;
        }
    }
    // Scrolling is requested even when no layout or no body line was found.
    s.push_ui_request(jsonkit::Value(jsonkit::Object{{"scrollTo", "caret"}}));
    return sel_result(s);
}

} // namespace

namespace handlers {

CmdResult go_to(Session& s, const jsonkit::Value& args) {
    // The arguments are tried in a fixed order, `pageBy`, `page`, `bookmark`, `paragraph`, and the
    // first usable one decides; with none, the UI is asked to open its go-to dialog.
    if (auto by = goto_integer(args, "pageBy")) {
        // Without a layout or a page for the caret, the move counts from page 1, so `pageBy` 2
        // leads to page 3.
        std::int64_t current = 1;
        auto laid = s.fresh_layout(s.typing_word());
        if (laid) {
            if (const auto* pages = session::pages_of(*laid))
                if (auto c = pages->caret_on(s.selection.focus, s.page_hint()))
                    current = static_cast<std::int64_t>(c->page) + 1;
        }
        std::int64_t target = 0;
        // From page 3, a `pageBy` of -5 gives -2, raised to 1 below. A sum too large becomes the
        // largest integer, which go_to_page cuts down to the last page.
        if (__builtin_add_overflow(current, *by, &target))
            target = *by > 0 ? std::numeric_limits<std::int64_t>::max() : 1;
        return go_to_page(s, static_cast<std::uint64_t>(std::max<std::int64_t>(target, 1)));
    }
    if (auto page = goto_count(args, "page"))
        return go_to_page(s, std::max<std::uint64_t>(*page, 1));
    if (auto name = p::str(args, "bookmark")) {
        // This name is taken before the bookmark lookup, so it works without such a bookmark in
        // the document.
        if (*name == "_top") {
            s.selection = session::Selection::caret(Pos::body(0, 0));
            s.clamp_selection();
            return sel_result(s);
        }
        auto range = insert::bookmark_range(s.document, *name);
        if (!range)
            return core_base::err(CmdError::failed("no bookmark `" + std::string(*name) + "`"));
        s.selection = session::Selection{range->first, range->second};
        return sel_result(s);
    }
    // Paragraphs count from 1, and 0 is read as 1. Unlike a page, a number past the last paragraph
    // leaves the selection alone, and the command still succeeds.
    if (auto n = goto_count(args, "paragraph")) {
        const auto paths = s.document.para_paths(scribola_doc::StoryRef::body());
        const std::uint64_t k = std::max<std::uint64_t>(*n, 1);
        if (k <= paths.size())
            s.selection = session::Selection::caret(
                Pos{scribola_doc::StoryRef::body(), paths[static_cast<std::size_t>(k - 1)], 0});
        return sel_result(s);
    }
    s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "goto"}}));
    return sel_result(s);
}

CmdResult go_back(Session& s, const jsonkit::Value&) {
    auto pos = s.go_back();
    if (!pos)
        return core_base::err(CmdError::failed("no edits to go back to yet"));
    s.selection = session::Selection::caret(*pos);
    s.goal_x.reset();
    return sel_result(s);
}

} // namespace handlers

// ---- format painter ----

void copy_format(Session& s) {
    const Pos start = s.selection.ordered().first;
    scribola_doc::CharProps chars;
    scribola_doc::props::ParaProps para;
    if (const Paragraph* p = s.document.para_at(start)) {
        // The paragraph mark's formatting stands when no run reaches past the offset: an empty
        // paragraph or a caret at its end. With runs of 5 and 3 characters, offset 5 takes the
        // second run and offset 8 the mark.
        chars = p->mark;
        std::size_t at = 0;
        for (const auto& run : p->runs) {
            at += run.len;
            if (at > start.off) {
                chars = run.props;
                break;
            }
        }
        para = p->props;
    }
    // A revision mark is no formatting: laid onto other text it would make
    // that text someone's insertion or deletion.
    chars.ins.reset();
    chars.del.reset();
    if (chars.rare->fmt_change)
        chars.rare.mut().fmt_change.reset();
    s.painter_chars = std::move(chars);
    s.painter_para = std::move(para);
    s.painter_sticky = false;
}

namespace handlers {

// Works as a toggle: held character formatting means the painter is on, and a second call drops
// it. `sticky` must be set after copy_format, which resets it.
CmdResult format_painter(Session& s, const jsonkit::Value& args) {
    if (!s.painter_chars) {
        edit::copy_format(s);
        s.painter_sticky = p::boolean(args, "sticky").value_or(false);
        return jsonkit::Value(jsonkit::Object{{"active", true}});
    }
    s.painter_chars.reset();
    s.painter_para = {};
    return jsonkit::Value(jsonkit::Object{{"active", false}});
}

CmdResult copy_format(Session& s, const jsonkit::Value&) {
    edit::copy_format(s);
    return sel_result(s);
}

} // namespace handlers

// The run keeps its own revision marks: painting changes how the text
// looks, not who inserted or deleted it, and the source's marks would make
// the painted text an insertion or deletion it never was.
void paint_word::operator()(scribola_doc::CharProps& run) const {
    // Starting from empty properties is what drops the run's link and symbol font. The overlay
    // leaves the kept marks alone because copy_format has stripped the copied ones.
    scribola_doc::CharProps kept;
    kept.ins = run.ins;
    kept.del = run.del;
    if (run.rare->fmt_change)
        kept.rare.mut().fmt_change = run.rare->fmt_change;
    kept.overlay(copied);
    run = std::move(kept);
}

void paint_range::operator()(scribola_doc::CharProps& run) const {
    // Saved before the overlay, which may bring the source's link; a run without a link thus ends
    // without one.
    auto link = run.link;
    run = run.cleared();
    run.overlay(copied);
    run.link = std::move(link);
}

void paint_para::operator()(scribola_doc::props::ParaProps& para) const { para = copied; }

namespace handlers {

CmdResult paste_format(Session& s, const jsonkit::Value&) {
    if (!s.painter_chars)
        return core_base::err(CmdError::failed("no formatting copied"));
    // Local copies, because the paint rules hold references to them while the document is being
    // changed.
    const scribola_doc::CharProps chars = *s.painter_chars;
    const scribola_doc::props::ParaProps para = s.painter_para;
    const auto [start, end] = s.selection.ordered();
    const paint_para para_step{para};
    if (start != end) {
        SEVO_CHECK(s.document.format_range(start, end, paint_range{chars}));
        // A selection from offset 3 to 8 of one paragraph changes characters only; one starting at
        // offset 0, or reaching into another paragraph, takes the paragraph formatting as well.
        const bool inside_one = start.story == end.story && start.path == end.path && start.off != 0;
        if (!inside_one)
            SEVO_CHECK(s.document.format_paragraphs(start, end, para_step));
    } else {
        if (const Paragraph* p = s.document.para_at(start)) {
            const auto [a, b] = p->word_at(start.off);
            Pos wa = start, wb = start;
            wa.off = a;
            wb.off = b;
            // With no word at the caret the range is empty and only the paragraph formatting is
            // applied.
            if (a < b)
                SEVO_CHECK(s.document.format_range(wa, wb, paint_word{chars}));
        }
        SEVO_CHECK(s.document.format_paragraphs(start, start, para_step));
    }
    // Unless sticky, the formatting serves one paste, and the next fails until something is copied
    // again.
    if (!s.painter_sticky) {
        s.painter_chars.reset();
        s.painter_para = {};
    }
    return sel_result(s);
}

} // namespace handlers

} // namespace scribola_engine::cmd::edit
