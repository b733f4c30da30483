// Enter: content controls that refuse a paragraph break, the sample text of
// "=rand(" and "=lorem(", the AutoFormat rules that Enter sets off (border
// line, table, heading), the word correction before the split, and the split.
//
// An AutoFormat rule leaves an "AutoFormat" undo step holding the state of a
// plain Enter, so one Undo gives back the typed characters and a plain Enter.
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include <unicode/uchar.h>

#include "core_base/text.hpp"
#include "paragraphs/handlers.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::para {

namespace {

using scribola_doc::Document;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::props::Border;
using scribola_doc::props::BorderStyle;
using scribola_doc::props::ParaProps;
using session::Selection;

using Status = core_base::Result<void, CmdError>;

// ---- sample text ----

constexpr const char* RAND_SENTENCES[3] = {
    "A blank page leaves room for a new idea.",
    "The morning light falls across a notebook on the desk.",
    "Small changes in spacing can give a story a different rhythm."};
// `sample_text` picks sentences modulo 3 from either list, so both must keep three entries.
constexpr const char* LOREM_SENTENCES[3] = {
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit.",
    "Sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.",
    ("Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea "
     "commodo consequat.")};

// A decimal count in 1 to 200.
std::optional<int> sample_count(std::string_view t) {
    t = core_base::text::trim_white_space(t);
    int v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole trimmed text has to be the number: " 12 " gives 12, while "3x", "0", "201", an
    // empty string and a value too large for int give nothing.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || v < 1 || v > 200)
        return std::nullopt;
    return v;
}

// The sample text that "=rand(...)" or "=lorem(...)" at the caret asks for.
std::optional<std::string> sample_text(const Session& s) {
    if (!s.selection.collapsed())
        return std::nullopt;
    // The command must be the whole paragraph with the caret at its end, because the caller
    // replaces everything from offset 0 to the caret.
    const Paragraph* para = s.document.para_at(s.selection.focus);
    if (!para || s.selection.focus.off != para->text.size())
        return std::nullopt;
    const std::string_view text = para->text;
    const char* const* sentences = nullptr;
    std::size_t open = 0;
    if (text.size() >= 6 && text.starts_with("=rand(")) {
        sentences = RAND_SENTENCES;
        open = 6;
    } else if (text.size() > 6 && text.starts_with("=lorem(")) {
        sentences = LOREM_SENTENCES;
        open = 7;
    }
    // The bare opening "=rand(" has exactly `open` characters and is refused here; "=rand()" is
    // one longer and leaves `inner` empty, which means the defaults.
    if (!sentences || text.size() <= open || !text.ends_with(')'))
        return std::nullopt;
    const std::string_view inner = text.substr(open, text.size() - open - 1);
    // Further parentheses refuse the command, so "=rand(2)(3)" stays ordinary text.
    if (inner.find_first_of("()") != std::string_view::npos)
        return std::nullopt;
    // "=rand(2,4)" gives 2 paragraphs of 4 sentences, the fourth repeating the first. With a comma
    // both numbers must be valid, or both defaults stand: "=rand(2,x)" gives 5 of 3. The limit of
    // 200 each caps the text at 40,000 sentences.
    int paras = 5, count = 3;
    if (const auto comma = inner.find(','); comma != std::string_view::npos) {
        const auto p = sample_count(inner.substr(0, comma));
        const auto c = sample_count(inner.substr(comma + 1));
        if (p && c) {
            paras = *p;
            count = *c;
        }
    } else if (!core_base::text::trim_white_space(inner).empty()) {
        paras = sample_count(inner).value_or(5);
    }
    std::string out;
    for (int i = 0; i < paras; ++i) {
        for (int k = 0; k < count; ++k) {
            if (k)
                out += ' ';
            out += sentences[k % 3];
        }
        // Each paragraph, the last one included, is closed by a carriage return.
        out += '\r';
    }
    return out;
}

// ---- conditions shared by the rules ----

bool resolved_in_list(const Session& s, const ParaProps& props) {
    // Numbering is resolved through the styles, so a list that comes from the paragraph's style
    // counts as well. A `num` of 0 means no list.
    const auto num = s.document.styles->resolve_para_in(props).numbering;
    return num && num->num != 0;
}

// A run marked as deleted is still in the paragraph, so a rule that judges the whole text would
// count characters the user has removed. The rules refuse such paragraphs.
bool has_deleted_run(const Paragraph& p) {
    return std::any_of(p.runs.begin(), p.runs.end(),
                       [](const auto& r) { return r.props.del.has_value(); });
}

// Own style unset or "Normal", no list, no heading outline level.
bool plain_body(const Session& s, const Paragraph& p) {
    if (p.props.style && *p.props.style != "Normal")
        return false;
    const auto resolved = s.document.styles->resolve_para_in(p.props);
    if (resolved.numbering && resolved.numbering->num != 0)
        return false;
    // Outline levels 0 to 8 are headings; 9 stands for body text, so it passes like an unset
    // level.
    return !resolved.outline_level || *resolved.outline_level >= 9;
}

// The set of characters here also limits the border rule: a line such as "aaa" passes the
// repetition test but gets no border.
std::optional<Border> border_for(char c) {
    const auto make = [](BorderStyle st, float w) { return Border{st, w, std::nullopt, 1.0f}; };
    switch (c) {
    case '-':
        return make(BorderStyle::Single, 0.75f);
    case '=':
        return make(BorderStyle::Double, 0.75f);
    case '#':
        return make(BorderStyle::Triple, 0.75f);
    case '~':
        return make(BorderStyle::Wave, 0.75f);
    case '*':
        return make(BorderStyle::Dotted, 2.25f);
    case '_':
        return make(BorderStyle::Thick, 1.5f);
    default:
        return std::nullopt;
    }
}

std::optional<Border> border_rule_applies(const Session& s, const Paragraph& p, const Pos& at) {
    const auto& ac = s.autocorrect;
    const std::string& t = p.text;
    // Three characters are the minimum, and the caret must be at the end of the line: "---" with
    // the caret after it qualifies, "--" does not.
    if (!ac.enabled || !ac.border_lines || t.size() < 3 || at.off != t.size())
        return std::nullopt;
    if (!std::all_of(t.begin(), t.end(), [&](char c) { return c == t[0]; }))
        return std::nullopt;
    if (resolved_in_list(s, p.props) || has_deleted_run(p))
        return std::nullopt;
    return border_for(t[0]);
}

// The lengths of the hyphen runs of a "+--+----+" line.
std::optional<std::vector<std::size_t>> table_rule_applies(const Session& s, const Paragraph& p,
                                                           const Pos& at) {
    const std::string& t = p.text;
    // A path of one element keeps the rule to top-level body paragraphs, so no table is created
    // inside a table cell. `usable_width` depends on this too, since it takes the last path
    // element as the body block index.
    if (!at.story.is_body || !s.autocorrect.enabled || at.path.size() != 1 || at.off != t.size() ||
        resolved_in_list(s, p.props) || has_deleted_run(p))
        return std::nullopt;
    // A single "+" would pass both the front and the back test, hence the length check.
    if (t.size() <= 1 || t.front() != '+' || t.back() != '+')
        return std::nullopt;
    std::vector<std::size_t> pieces;
    std::size_t run = 0;
    // "+--+----+" gives {2, 4}. The closing "+" stores the last run, so nothing is left over after
    // the loop. An empty run ("++") or a 64th column refuses the whole line.
    for (std::size_t i = 1; i < t.size(); ++i) {
        if (t[i] == '+') {
            if (run == 0 || pieces.size() >= 63)
                return std::nullopt;
            pieces.push_back(run);
            run = 0;
        } else if (t[i] == '-') {
            ++run;
        } else {
            return std::nullopt;
        }
    }
    return pieces;
}

// Any numeric type counts, not just decimal digits, so text ending in "½" also passes.
bool letter_or_digit(char32_t c) {
    return is_letter(c) ||
           u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// The heading level the rule gives the paragraph before the empty one at `at`.
std::optional<std::uint8_t> heading_rule_applies(const Session& s, const Paragraph& here,
                                                 const Pos& at) {
    const auto& ac = s.autocorrect;
    // The rule fires on the second Enter: the caret is in an empty paragraph and the candidate
    // heading is the one above. At block 0 there is none above, and `last() - 1` would wrap
    // around.
    if (!ac.enabled || !ac.heading_styles || !at.story.is_body || at.path.size() != 1 ||
        at.path.last() == 0 || !here.text.empty())
        return std::nullopt;
    const Paragraph* prev =
        s.document.para_at(Pos{at.story, at.path.with_last(at.path.last() - 1), 0});
    // Both paragraphs must be plain body text, so a styled or listed paragraph is not turned into
    // a heading. A block above that is no paragraph gives no `prev`.
    if (!prev || !plain_body(s, here) || !plain_body(s, *prev))
        return std::nullopt;
    if (!prev->objects.empty() || prev->section || has_deleted_run(*prev))
        return std::nullopt;
    std::string_view text = prev->text;
    // Leading tabs choose the level: none gives 1, one gives 2, two give 3, and three or more
    // refuse the rule.
    std::size_t tabs = 0;
    while (tabs < text.size() && text[tabs] == '\t')
        ++tabs;
    if (tabs > 2)
        return std::nullopt;
    text.remove_prefix(tabs);
    std::size_t words = 0;
    bool in_word = false;
    char32_t last = 0;
    // Counts words as changes from space to non-space. "\tNext steps" has 1 tab, 2 words and ends
    // in a letter, so it becomes level 2. A control character, such as a tab inside the text,
    // refuses it, as does a space right after the leading tabs.
    for (std::size_t i = 0; i < text.size();) {
        const auto d = core_base::text::utf8_decode(text, i);
        const char32_t c = d.c;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return std::nullopt;
        const bool space = core_base::text::is_white_space(c);
        if (space && i == 0)
            return std::nullopt;
        if (!space && !in_word)
            ++words;
        in_word = !space;
        last = c;
        i += d.length ? d.length : 1;
    }
    // The last character must be a letter or digit, so "See below:" or text with a trailing space
    // remains body text.
    if (words < 1 || words > 5 || !letter_or_digit(last))
        return std::nullopt;
    const auto level = static_cast<std::uint8_t>(tabs + 1);
    // A locked heading style is checked here, before anything is changed, so Enter goes on as
    // usual instead of failing halfway through the rule.
    if (restricts_formatting(s)) {
        const auto* style = s.document.styles->get("Heading" + std::to_string(level));
        if (style && style->locked)
            return std::nullopt;
    }
    return level;
}

// ---- the rules ----

// Records the formatting change of a paragraph when formatting is tracked.
void track_format(Session& s, const StoryRef& story, const Path& path, const ParaProps& before) {
    // Called after the change has been made, which is why the caller must pass in the properties
    // from before it.
    if (!s.track_changes() || !s.track_options.track_formatting)
        return;
    const Paragraph* p = s.document.para_at(Pos{story, path, 0});
    // An existing record is kept, because it holds the older formatting; replacing it would lose
    // the state from before the first tracked change.
    if (!p || p->props.fmt_change)
        return;
    const std::uint32_t rev = new_revision(s, scribola_doc::Revision::Kind::Format);
    auto pm = s.document.para_mut(story, path);
    if (pm)
        pm.value()->props.fmt_change =
            scribola_doc::props::PropChange<ParaProps>{rev, before.formatting()};
}

// Empties the paragraph at `at` through the typing services; gives the caret.
core_base::Result<Pos, CmdError> clear_text(Session& s, const Pos& at) {
    // The rules that call this require the caret at the end of the text, so the range from 0 to
    // `at` covers the whole paragraph. Callers go on from the returned position, not from `at`.
    s.selection = Selection{Pos{at.story, at.path, 0}, at};
    SEVO_TRY(DeleteOutcome del, delete_selection(s));
    return del.pos;
}

// The line becomes the bottom border of the paragraph above. With "---" in block 3 under a
// paragraph in block 2, block 2 gets the border and block 3 stays, emptied, with the caret. With
// no paragraph directly above, the emptied one takes the border and a new paragraph is added for
// the caret.
Status border_rule(Session& s, const Pos& at, const Border& border) {
    SEVO_TRY(const Pos q, clear_text(s, at));
    // The paragraph above that takes the border records it as a formatting
    // revision too, not only the emptied one: the formatting-revision pass
    // after every tracked command marks each paragraph whose formatting
    // changed, and a border left untracked could not be rejected.
    // Gives the border and returns the paragraph's properties from before it.
    const auto set_bottom = [&](const Path& path) -> core_base::Result<ParaProps, CmdError> {
        const Paragraph* now = s.document.para_at(Pos{q.story, path, 0});
        const ParaProps before = now ? now->props : ParaProps{};
        SEVO_TRY(auto pm, s.document.para_mut(q.story, path));
        auto& props = pm->props;
        // Starts from the borders already set, so the other sides stay as they are.
        auto borders = props.borders.value_or(scribola_doc::props::Borders{});
        borders.bottom = border;
        props.borders = borders;
        pm->touch();
        return before;
    };
    const std::uint32_t i = q.path.last();
    if (i > 0) {
        const Path prev = q.path.with_last(i - 1);
        // The block above may be a table, which has no paragraph to take the border; the code then
        // goes on to the case below.
        const auto* block = s.document.block(q.story, prev);
        if (block && block->para()) {
            SEVO_TRY(const ParaProps before, set_bottom(prev));
            track_format(s, q.story, prev, before);
            s.selection = Selection::caret(q);
            return core_base::ok;
        }
    }
    // The revision is recorded after the split: the new paragraph copies its
    // properties from the bordered one and must not carry that record too.
    SEVO_TRY(const ParaProps before, set_bottom(q.path));
    SEVO_TRY(const Pos next, cmd::new_paragraph(s, q, true));
    SEVO_TRY(auto pm, s.document.para_mut(next.story, next.path));
    // The split copied the border too; without this reset the line would appear again under the
    // paragraph being typed in.
    pm->props.borders.reset();
    pm->touch();
    track_format(s, q.story, q.path, before);
    s.selection = Selection::caret(next);
    return core_base::ok;
}

// The text width between the margins, for example 612 - 72 - 72 - 0 = 468. The same 468 is used
// when no section is found, and 36 is the least, so wide margins cannot make it zero or negative.
float usable_width(const Document& doc, const Pos& at) {
    const auto sections = doc.sections();
    const std::size_t i = doc.section_index_of(at.path.last());
    if (i >= sections.size() || !sections[i].second)
        return 468.0f;
    const auto& sec = *sections[i].second;
    return std::max(36.0f, sec.page_w - sec.margin_left - sec.margin_right - sec.gutter);
}

Status table_rule(Session& s, const Pos& at, const std::vector<std::size_t>& pieces) {
    // The width is taken while `at` still names the typed line, before the text is cleared and the
    // table inserted.
    const float width = usable_width(s.document, at);
    std::size_t total = 0;
    for (std::size_t l : pieces)
        total += l;
    auto table = scribola_doc::Table::new_(1, static_cast<std::uint32_t>(pieces.size()), width);
    // Columns share the width in proportion to their hyphens: with 468 and {2, 4} they get 156 and
    // 312, and none goes below 6. The grid and the cell carry the same width and have to be set
    // together.
    for (std::size_t i = 0; i < pieces.size() && i < table.grid.size(); ++i) {
        const float w =
            std::max(width * float(pieces[i]) / float(std::max<std::size_t>(total, 1)), 6.0f);
        table.grid[i] = w;
        table.rows[0].cells[i].props.width = w;
    }
    SEVO_TRY(const Pos q, clear_text(s, at));
    SEVO_CHECK(s.document.insert_block(q.story, q.path, scribola_doc::Block(std::move(table))));
    // The table now stands at `q.path`; the three zeros lead to row 0, cell 0 and the first block
    // in it, so the caret lands in the first cell.
    Path first = q.path;
    first.ix.insert(first.ix.end(), {0, 0, 0});
    s.selection = Selection::caret(Pos{q.story, first, 0});
    return core_base::ok;
}

Status heading_rule(Session& s, const Pos& at, std::uint8_t level) {
    const Path prev = at.path.with_last(at.path.last() - 1);
    const Paragraph* before = s.document.para_at(Pos{at.story, prev, 0});
    // Properties and text are copied because the deletion and the heading change below edit the
    // very paragraph `before` points to.
    const ParaProps old = before ? before->props : ParaProps{};
    const std::string old_text = before ? before->text : std::string();
    // Undoes the mapping of `heading_rule_applies`: level 3 means two leading tabs. A tab is one
    // byte, so the count is also the end offset of the range to delete.
    const std::size_t tabs = level - 1u;
    if (tabs > 0) {
        s.selection = Selection{Pos{at.story, prev, 0}, Pos{at.story, prev, tabs}};
        SEVO_CHECK(delete_selection(s));
    }
    SEVO_CHECK(set_heading(s, at.story, prev, true, level));
    const Paragraph* after = s.document.para_at(Pos{at.story, prev, 0});
    if (after && after->text != old_text)
        track_format(s, at.story, prev, old);
    // The caret goes back to the empty paragraph it was in. That paragraph already serves as the
    // line after the heading, so this rule does not split.
    s.selection = Selection::caret(at);
    return core_base::ok;
}

// The plain Enter at `at`: split, caret into the new paragraph.
Status plain_enter(Session& s, const Pos& at) {
    SEVO_TRY(const Pos next, cmd::new_paragraph(s, at, true));
    s.selection = Selection::caret(next);
    s.goal_x.reset();
    return core_base::ok;
}

// Runs a rule on the state before Enter and records the plain Enter as the
// "AutoFormat" undo step that one Undo returns to.
template <class Rule> CmdResult autoformat_on_enter(Session& s, const Pos& at, Rule rule) {
    // Two results are made from one starting state. The plain Enter runs first and its document is
    // moved aside, then the saved state is put back and the rule runs on it. Putting it back is
    // essential, as `s.document` has been moved from by then.
    const Document before = s.document;
    const Selection before_sel = s.selection;
    SEVO_CHECK(plain_enter(s, at));
    Document entered = std::move(s.document);
    const Selection entered_sel = s.selection;
    s.document = before;
    s.selection = before_sel;
    // The rule runs on the restored document, so it must not use paragraph pointers taken earlier;
    // the callers' lambdas capture just positions and values. If it fails, no undo step is
    // recorded.
    SEVO_CHECK(rule());
    s.goal_x.reset();
    // The step is given the state that Undo returns to, here the plain Enter, not the state the
    // rule has just produced.
    s.push_undo("AutoFormat", std::move(entered), entered_sel);
    // Typing after the automatic change starts a step of its own.
    s.step_open = false;
    return sel_result(s);
}

// Called right after `autocorrect_word` and before the split, so a correction record without an
// undo position does not outlive the Enter.
void drop_unindexed_correction(Session& s) {
    if (s.autocorrect_undo && !s.autocorrect_undo->undo_position)
        s.autocorrect_undo.reset();
}

// Enter after an emphasis span: the conversion stays in the paragraph, the
// new paragraph's mark keeps the formatting a plain Enter would give it, and
// Undo gives the Enter without the conversion.
CmdResult enter_after_emphasis(Session& s) {
    // Works with three states: the snapshot, the corrected text, and a plain Enter on the
    // snapshot. The plain one supplies both the Undo state and the mark formatting, so it has to
    // be ready before the corrected document gets its own Enter.
    const Document snapshot = s.document;
    const Selection snapshot_sel = s.selection;
    SEVO_CHECK(s.services.autocorrect_word(s, true));
    drop_unindexed_correction(s);
    Document corrected = std::move(s.document);
    const Selection corrected_sel = s.selection;

    s.document = snapshot;
    s.selection = snapshot_sel;
    SEVO_CHECK(plain_enter(s, snapshot_sel.focus));
    Document plain = std::move(s.document);
    const Selection plain_sel = s.selection;
    std::optional<scribola_doc::props::CharProps> mark;
    if (const Paragraph* np = plain.para_at(plain_sel.focus))
        mark = np->mark;

    s.document = std::move(corrected);
    s.selection = corrected_sel;
    // The split uses the caret from the corrected state, because the conversion may have changed
    // the text before it and the snapshot's offset would no longer match.
    SEVO_CHECK(plain_enter(s, corrected_sel.focus));
    // The formatting comes from the plain run, but `ins` and `del` stay those of this paragraph's
    // own mark: they are the revision marks made by the Enter that is kept.
    if (mark) {
        const Pos here = s.selection.focus;
        SEVO_TRY(auto pm, s.document.para_mut(here.story, here.path));
        auto& own = pm->mark;
        auto kept = *mark;
        kept.ins = own.ins;
        kept.del = own.del;
        own = std::move(kept);
    }
    s.goal_x.reset();
    s.push_undo("AutoFormat", std::move(plain), plain_sel);
    s.step_open = false;
    return sel_result(s);
}

// Controls that take no paragraph break: single-line text, check box, drop-down.
bool refuses_enter(const Session& s) {
    const auto range = s.document.control_at(s.selection.focus);
    // Outside a content control, and in control kinds not tested below, Enter is allowed.
    if (!range)
        return false;
    const auto& kind = range->control.kind.v;
    using K = scribola_doc::control::ControlKind;
    if (const auto* text = std::get_if<K::Text>(&kind))
        return !text->multi_line;
    return std::holds_alternative<K::CheckBox>(kind) || std::holds_alternative<K::DropDown>(kind);
}

} // namespace

namespace handlers {

CmdResult new_paragraph(Session& s, const jsonkit::Value&) {
    // A refused Enter is not an error: it answers with the unchanged selection, before
    // `prepare_edit` or any deletion can run.
    if (refuses_enter(s))
        return sel_result(s);
    SEVO_CHECK(s.services.prepare_edit(s));

    // Tested before the selection is deleted, since the command needs a collapsed caret. Selecting
    // the typed command makes the inserted sample text replace it.
    if (auto sample = sample_text(s)) {
        const Pos end = s.selection.focus;
        s.selection = Selection{Pos{end.story, end.path, 0}, end};
        SEVO_CHECK(insert_text(s, *sample, true));
        return sel_result(s);
    }

    // The selection goes first, so the rules judge the paragraph as it stands without it, at the
    // position the deletion returns.
    SEVO_TRY(const DeleteOutcome del, delete_selection(s));
    const Pos at = del.pos;
    s.selection = Selection::caret(at);

    // At most one rule can match: the border rule needs a line of one of its six characters, the
    // table rule a line that starts with "+", and the heading rule an empty paragraph. The first
    // match ends the command, so the word correction below is skipped.
    if (const Paragraph* para = s.document.para_at(at)) {
        if (auto border = border_rule_applies(s, *para, at))
            return autoformat_on_enter(s, at, [&] { return border_rule(s, at, *border); });
        if (auto pieces = table_rule_applies(s, *para, at))
            return autoformat_on_enter(s, at, [&] { return table_rule(s, at, *pieces); });
        if (auto level = heading_rule_applies(s, *para, at))
            return autoformat_on_enter(s, at, [&] { return heading_rule(s, at, *level); });
    }

    // At offset 0 there is no text before the caret in this paragraph, so there is nothing to
    // correct. `emphasis_span` is an optional service and is tested before the call.
    if (at.off > 0) {
        if (s.services.emphasis_span && s.services.emphasis_span(s, true))
            return enter_after_emphasis(s);
        SEVO_CHECK(s.services.autocorrect_word(s, true));
        drop_unindexed_correction(s);
    }
    // Splits at the current focus instead of `at`, since the correction may have changed the
    // word's length and moved the caret.
    SEVO_CHECK(plain_enter(s, s.selection.focus));
    return sel_result(s);
}

} // namespace handlers
} // namespace scribola_engine::cmd::para
