// Typing and the break commands. The handlers decide what a keystroke does
// (overtype, smart quotes, the AutoFormat rules that a space or punctuation
// mark sets off) and leave the inserting itself to `insert_text`, which
// applies typing formatting, content controls and tracked changes. What an
// AutoFormat rule changes it changes directly, never as a tracked revision,
// and it leaves an "AutoFormat" undo step so that one Undo takes back only
// the automatic change.
#include <unicode/uchar.h>

#include "autocorrect/handlers.hpp"
#include "core_base/text.hpp"
#include "scribola_doc/boundaries.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"
#include "text/handlers.hpp"

namespace scribola_engine::cmd {

namespace {

using core_base::text::utf8_decode;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::numbering::ListKind;
using session::Selection;

// The one character a text holds, or nothing.
std::optional<char32_t> single_char(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    const auto d = utf8_decode(text, 0);
    if (!d.valid || d.length != text.size())
        return std::nullopt;
    return d.c;
}

// The character that ends at `at` (a character boundary above 0).
char32_t typed_char_before(std::string_view text, std::size_t at) {
    const std::size_t j = core_base::text::utf8_back(text, at);
    return utf8_decode(text, j).c;
}

bool breaks_line(std::string_view text) {
    return text.find_first_of("\r\n\v") != std::string_view::npos ||
           text.find("\xE2\x80\xA9") != std::string_view::npos;
}

// Overtype: the characters the typed text replaces are selected, from the
// caret forwards, stopping before an object and at the paragraph's end.
void select_overtyped(Session& s, std::string_view text) {
    if (!s.selection.collapsed() || !s.prefs.overtype || breaks_line(text))
        return;
    const Pos caret = s.selection.focus;
    const Paragraph* p = s.document.para_at(caret);
    if (!p || !p->is_boundary(caret.off))
        return;
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += std::max<std::size_t>(1, utf8_decode(text, i).length))
        ++n;
    std::size_t end = caret.off;
    for (; n > 0 && end < p->text.size(); --n) {
        const auto d = utf8_decode(p->text, end);
        if (d.c == 0xFFFC)
            break;
        end += d.length;
    }
    if (end > caret.off)
        s.selection.anchor = Pos{caret.story, caret.path, end};
}

bool opens_quote_after(char32_t p, char32_t quote) {
    switch (p) {
    case 0x28: case 0x5B: case 0x7B: case 0x3C: case 0x2014: case 0x2013: case 0xAB:
    case 0x2039: case 0x201E: case 0x201A:
        return true;
    default:
        return u_isUWhiteSpace(static_cast<UChar32>(p)) || (quote == '"' && p == 0x2018) ||
               (quote == '\'' && p == 0x201C);
    }
}

// The curly quote for a typed straight quote at the caret, or nothing.
std::optional<std::string> smart_quote(const Session& s, char32_t quote) {
    if (quote != '"' && quote != '\'')
        return std::nullopt;
    const Paragraph* p = s.document.para_at(s.selection.focus);
    if (!p)
        return std::nullopt;
    const std::size_t off = s.selection.focus.off;
    bool open = true;
    if (off > 0) {
        if (!p->is_boundary(off))
            return std::nullopt;
        open = opens_quote_after(typed_char_before(p->text, off), quote);
    }
    if (quote == '"')
        return std::string(open ? "\u201C" : "\u201D");
    return std::string(open ? "\u2018" : "\u2019");
}

bool sets_off_autoformat(char32_t c) {
    return c == ' ' || c == ',' || c == '.' || c == ';' || c == ':' || c == '!' || c == '?';
}

// ---- AutoFormat rules ----

struct ListMarker {
    std::string_view text;
    ListKind kind;
    bool bullet;
};

const ListMarker LIST_MARKERS[] = {
    {"* ", ListKind(ListKind::Bullet), true},
    {"- ", ListKind(ListKind::BulletChar, U'-'), true},
    {"> ", ListKind(ListKind::BulletChar, 0x27A2), true},
    {"-> ", ListKind(ListKind::BulletChar, 0x2794), true},
    {"=> ", ListKind(ListKind::BulletChar, 0x21E8), true},
    {"1. ", ListKind(ListKind::Numbered), false},
    {"1) ", ListKind(ListKind::NumberedParen), false},
    {"a. ", ListKind(ListKind::LowerLetterDot), false},
    {"a) ", ListKind(ListKind::LowerLetter), false},
    {"A. ", ListKind(ListKind::UpperLetter), false},
    {"i. ", ListKind(ListKind::LowerRoman), false},
    {"I. ", ListKind(ListKind::Outline), false},
};

// A list marker typed as the whole paragraph text turns the paragraph into a
// list item: the marker goes and the caret stands at its start.
core_base::Result<bool, CmdError> list_rule(Session& s) {
    const Pos at = s.selection.focus;
    const Paragraph* p = s.document.para_at(at);
    if (!p || (at.off != 2 && at.off != 3) || !p->is_boundary(at.off))
        return false;
    const auto resolved = s.document.styles->resolve_para_in(p->props);
    if (resolved.numbering && resolved.numbering->num != 0)
        return false;
    const std::string_view before = std::string_view(p->text).substr(0, at.off);
    const ListMarker* marker = nullptr;
    for (const ListMarker& m : LIST_MARKERS)
        if (m.text == before)
            marker = &m;
    if (!marker || !(marker->bullet ? s.autocorrect.bullets : s.autocorrect.numbering))
        return false;
    std::optional<std::uint32_t> list;
    if (marker->bullet)
        list = s.document.numbering->find_kind(marker->kind);
    if (!list) {
        SEVO_TRY(auto added, s.document.numbering.mut().try_add_list(marker->kind));
        list = added;
    }
    SEVO_TRY(auto pm, s.document.para_mut(at.story, at.path));
    Paragraph& para = *pm;
    SEVO_CHECK(para.delete_(0, at.off));
    para.props.numbering = scribola_doc::props::NumRef{*list, 0};
    if (!para.props.style || *para.props.style == "Normal")
        para.props.style = "ListParagraph";
    para.touch();
    s.selection = Selection::caret(Pos{at.story, at.path, 0});
    return true;
}

// Replaces `len` bytes at `from` with `with`, in the formatting of the first
// replaced character without its revision marks.
core_base::Result<void, CmdError> replace_chars(Paragraph& p, std::size_t from, std::size_t len,
                                                std::string_view with) {
    auto props = p.props_at(from + 1);
    props.ins.reset();
    props.del.reset();
    if (props.rare->fmt_change)
        props.rare.mut().fmt_change.reset();
    SEVO_CHECK(p.delete_(from, from + len));
    SEVO_CHECK(p.insert_text(from, with, props));
    p.touch();
    return core_base::ok;
}

// Spaced hyphens become an en dash, two hyphens between words an em dash.
core_base::Result<bool, CmdError> dash_rules(Session& s) {
    const Pos at = s.selection.focus;
    const Paragraph* p = s.document.para_at(at);
    if (!p || at.off == 0 || !p->is_boundary(at.off) || p->text[at.off - 1] != ' ')
        return false;
    std::string_view t = std::string_view(p->text).substr(0, at.off);
    while (!t.empty()) {
        std::size_t start = t.size() - 1;
        while (start > 0 && core_base::text::utf8_continuation(t[start]))
            --start;
        if (!u_isUWhiteSpace(static_cast<UChar32>(utf8_decode(t, start).c)))
            break;
        t = t.substr(0, start);
    }
    struct Hit {
        std::size_t from, len;
        std::string_view dash;
        std::size_t shift;
    };
    std::optional<Hit> hit;
    if (auto k = t.rfind(" -- ");
        k != std::string_view::npos && t.find(' ', k + 4) == std::string_view::npos)
        hit = Hit{k + 1, 2, "\u2013", 1};
    else if (auto k = t.rfind(" - ");
             k != std::string_view::npos && t.find(' ', k + 3) == std::string_view::npos)
        hit = Hit{k + 1, 1, "\u2013", 2};
    else if (auto k = t.rfind("--"); k != std::string_view::npos && k > 0 && t[k - 1] != ' ')
        hit = Hit{k, 2, "\u2014", 1};
    if (!hit)
        return false;
    SEVO_TRY(auto pm, s.document.para_mut(at.story, at.path));
    SEVO_CHECK(replace_chars(*pm, hit->from, hit->len, hit->dash));
    s.selection = Selection::caret(Pos{at.story, at.path, at.off + hit->shift});
    return true;
}

bool ends_sentence_word(char32_t c) {
    switch (c) {
    case 0x29: case 0x5D: case 0x7D: case 0x22: case 0x27: case 0x201D: case 0x2019: case 0xBB:
    case 0x203A:
        return true;
    default:
        return scribola_doc::bidi::is_alnum(c);
    }
}

// Two spaces after a word: the first becomes a period.
core_base::Result<bool, CmdError> double_space_rule(Session& s) {
    const Pos at = s.selection.focus;
    const Paragraph* p = s.document.para_at(at);
    const std::size_t c = at.off;
    if (!p || c <= 2 || !p->is_boundary(c) || p->text.compare(c - 2, 2, "  ") != 0 ||
        !ends_sentence_word(typed_char_before(p->text, c - 2)))
        return false;
    SEVO_TRY(auto pm, s.document.para_mut(at.story, at.path));
    Paragraph& para = *pm;
    auto props = para.props_at(c - 1);
    SEVO_CHECK(para.delete_(c - 2, c - 1));
    SEVO_CHECK(para.insert_text(c - 2, ".", props));
    para.touch();
    s.selection = Selection::caret(at);
    return true;
}

struct TypedState {
    Pos at;
    // A second handle on the paragraph's block: a rule that writes the
    // paragraph copies it first, so this keeps the text as typed.
    scribola_doc::BlockRef block;
    Selection selection;
};

// The AutoFormat rules after a typed space or punctuation mark, each leaving
// the paragraph changed in place. Gives whether any of them changed it.
core_base::Result<bool, CmdError> autoformat(Session& s, char32_t typed, bool was_collapsed) {
    const Pos at = s.selection.focus;
    const scribola_doc::BlockRef* focus = s.document.block_ref(at.story, at.path);
    std::optional<TypedState> snap;
    if (focus && (*focus)->para())
        snap = TypedState{at, *focus, s.selection};
    const bool space = typed == ' ';
    const auto& ac = s.autocorrect;
    bool changed = false;
    bool listed = false;
    if (space && ac.enabled) {
        SEVO_TRY(listed, autocorrect::forget_autocorrect_on_autoformat(list_rule(s), s));
        changed = listed;
    }
    if (!listed) {
        if (auto r = s.services.autocorrect_word(s, false); !r) {
            s.autocorrect_undo.reset();
            return core_base::err(std::move(r.error()));
        }
        if (space && ac.enabled && ac.dashes) {
            auto dashed = dash_rules(s);
            if (!dashed) {
                s.autocorrect_undo.reset();
                return core_base::err(std::move(dashed.error()));
            }
            changed = changed || dashed.value();
        }
        if (space && was_collapsed && ac.enabled && ac.double_space_period) {
            SEVO_TRY(bool period, double_space_rule(s));
            changed = changed || period;
        }
    }
    if (snap) {
        const scribola_doc::BlockRef* now_ref = s.document.block_ref(snap->at.story, snap->at.path);
        const Paragraph* now = now_ref ? (*now_ref)->para() : nullptr;
        if (now && !now_ref->same(snap->block) && !(*now == *snap->block->para())) {
            changed = true;
            scribola_doc::Document before = s.document;
            if (auto pm = before.para_mut(snap->at.story, snap->at.path)) {
                scribola_doc::Block typed = std::move(snap->block).take();
                *pm.value() = std::move(*typed.para());
                pm.value()->touch();
            }
            s.push_undo("AutoFormat", std::move(before), snap->selection);
            // Typing on after the automatic change starts a step of its own, so
            // that Undo never takes back later typing together with the change.
            s.step_open = false;
            if (s.autocorrect_undo && !s.autocorrect_undo->undo_position)
                s.autocorrect_undo->undo_position = s.undo_mark();
        }
    }
    if (s.autocorrect_undo && !s.autocorrect_undo->undo_position)
        s.autocorrect_undo.reset();
    return changed;
}

CmdResult insert_break(Session& s, std::string_view ch) {
    SEVO_CHECK(insert_text(s, ch, true));
    return sel_result(s);
}

} // namespace

namespace handlers {

CmdResult text_insert(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::string_view text, p::req_str(args, "text"));
    const bool raw = p::boolean(args, "raw").value_or(false);
    if (!s.selection.collapsed() && !s.prefs.typing_replaces_selection)
        s.selection = Selection::caret(s.selection.ordered().first);
    select_overtyped(s, text);

    const std::optional<char32_t> one = single_char(text);
    std::optional<std::string> quote;
    if (!raw && one && s.autocorrect.enabled && s.autocorrect.smart_quotes)
        quote = smart_quote(s, *one);
    const bool was_collapsed = s.selection.collapsed();

    SEVO_TRY(InsertOutcome typed, insert_text(s, quote ? std::string_view(*quote) : text, true));

    bool rules_changed = false;
    if (!raw && one && sets_off_autoformat(*one)) {
        SEVO_TRY(rules_changed, autoformat(s, *one, was_collapsed));
    }
    s.typing_report = session::TypingReport{true, typed.changed || rules_changed,
                                            typed.touched || rules_changed,
                                            quote.has_value() || rules_changed};
    return sel_result(s);
}

CmdResult text_line_break(Session& s, const jsonkit::Value&) {
    return insert_break(s, "\n");
}

CmdResult text_page_break(Session& s, const jsonkit::Value&) {
    return insert_break(s, "\f");
}

CmdResult text_column_break(Session& s, const jsonkit::Value&) {
    return insert_break(s, "\x0E");
}

} // namespace handlers
} // namespace scribola_engine::cmd
