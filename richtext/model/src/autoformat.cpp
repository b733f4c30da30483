// Typing into the session with the editor's chat-style autoformat: a code
// fence or ">" at the start of a paragraph gives a code block or a quote,
// Enter in an empty quote or code paragraph returns to body text, and a span
// closed by "**", "~~" or a grave accent before a space or punctuation
// becomes bold, struck through or code-font text without its marks.
#include <array>

#include "core_base/text.hpp"
#include "model_util.hpp"
#include "richtext_model/model.hpp"
#include "scribola_doc/boundaries.hpp"
#include "scribola_formats/model.hpp"

namespace richtext_model {

using detail::args;
using detail::at_off;
using detail::pos_arg;
using scribola_doc::Paragraph;

namespace {

struct BlockStart {
    std::string_view begins;
    std::size_t caret;
    std::string_view typed;
    std::string_view style;
};
constexpr std::array<BlockStart, 2> BLOCK_STARTS = {{
    {"``", 2, "`", "Code"},
    {">", 1, " ", "Quote"},
}};

struct Emphasis {
    std::string_view mark;
    std::string_view command;
    std::string_view key;
    bool font; // the argument is the code font's name, else `true`
};
constexpr std::array<Emphasis, 3> EMPHASES = {{
    {"**", "format.bold", "value", false},
    {"~~", "format.strikethrough", "value", false},
    {"`", "format.font", "name", true},
}};

bool is_emphasis_trigger(char32_t c) {
    return c == ' ' || c == ',' || c == '.' || c == ';' || c == ':' || c == '!' || c == '?';
}

bool may_open_emphasis(char32_t c) {
    return core_base::text::is_white_space(c) || c == '(' || c == '[' || c == '{' || c == '"' ||
           c == '\'' || c == 0x201C || c == 0x2018;
}

// The one byte typed by a "text.insert", when the arguments hold exactly that.
std::optional<std::string_view> one_typed_byte(const jsonkit::Value &a) {
    const jsonkit::Object *o = a.as_object();
    const jsonkit::Value *t = o ? o->find("text") : nullptr;
    const std::string *s = t ? t->as_string() : nullptr;
    if (!s || s->size() != 1)
        return std::nullopt;
    return std::string_view(*s);
}

struct Inner {
    std::size_t open, close;
};

// Where the row's mark opens and closes a span that ends at `t` (just before
// the trigger), when every test of the rule passes.
std::optional<Inner> emphasis_span(std::string_view text, std::size_t t, std::string_view m) {
    using core_base::text::is_white_space;
    const std::size_t n = m.size();
    const char32_t f = static_cast<unsigned char>(m[0]);
    if (t < n || text.substr(t - n, n) != m)
        return std::nullopt;
    const std::size_t close = t - n;
    if (close > 0 && detail::char_before(text, close).second == f)
        return std::nullopt;
    const std::size_t o = text.substr(0, close).rfind(m);
    if (o == std::string_view::npos)
        return std::nullopt;
    const std::string_view inner = text.substr(o + n, close - o - n);
    if (inner.empty())
        return std::nullopt;
    const char32_t first = detail::char_at(inner, 0);
    const char32_t last = detail::char_before(inner, inner.size()).second;
    if (is_white_space(first) || first == f || is_white_space(last) || last == f)
        return std::nullopt;
    bool alnum = false;
    for (std::size_t i = 0; i < inner.size();) {
        const auto d = core_base::text::utf8_decode(inner, i);
        i += d.length ? d.length : 1;
        if (d.c == 0xFFFC)
            return std::nullopt;
        alnum = alnum || scribola_doc::bidi::is_alnum(d.c);
    }
    if (!alnum)
        return std::nullopt;
    if (o > 0 && !may_open_emphasis(detail::char_before(text, o).second))
        return std::nullopt;
    return Inner{o, close};
}

// Whether typing `a` at the caret would end with a trigger right after a
// closing mark that the emphasis rule takes. Typing into the same undo step
// as the text before would otherwise keep the trigger in the state that one
// undo of the rule goes back to.
bool closes_emphasis(const scribola_engine::Session &s, const jsonkit::Value &a) {
    const jsonkit::Object *o = a.as_object();
    const jsonkit::Value *t = o ? o->find("text") : nullptr;
    const std::string *typed = t ? t->as_string() : nullptr;
    if (!typed || typed->empty() || !core_base::text::utf8_valid(*typed))
        return false;
    const auto [start, trigger] = detail::char_before(*typed, typed->size());
    if (!is_emphasis_trigger(trigger))
        return false;
    const Pos caret = s.selection.focus;
    const Paragraph *p = s.document.para_at(caret);
    if (!p || !p->is_boundary(caret.off))
        return false;
    const std::string_view before = std::string_view(p->text).substr(0, caret.off);
    const char last = start > 0 ? (*typed)[start - 1] : before.empty() ? '\0' : before.back();
    if (last != '*' && last != '~' && last != '`')
        return false;
    std::string text(before);
    text += *typed;
    for (const Emphasis &row : EMPHASES)
        if (emphasis_span(text, before.size() + start, row.mark))
            return true;
    return false;
}

} // namespace

// Tries the emphasis rows after a typed character; true when one was applied
// (`status` then holds the outcome of its commands).
bool Model::apply_emphasis(std::uint64_t mark, Status &status) {
    const auto &sel = made().selection;
    if (!sel.collapsed())
        return false;
    const Pos caret = sel.focus;
    const Paragraph *p = made().document.para_at(caret);
    if (!p || !p->is_boundary(caret.off) || caret.off == 0)
        return false;
    const std::string_view text = p->text;
    const std::size_t c = caret.off;
    const auto [t, ch] = detail::char_before(text, c);
    if (!is_emphasis_trigger(ch))
        return false;
    for (const Emphasis &row : EMPHASES) {
        const auto span = emphasis_span(text, t, row.mark);
        if (!span)
            continue;
        const std::size_t n = row.mark.size(), o = span->open, close = span->close;
        const jsonkit::Value value = row.font ? jsonkit::Value("Courier New") : jsonkit::Value(true);
        const std::pair<std::string_view, jsonkit::Value> steps[] = {
            {"select.range", args({{"anchor", pos_arg(at_off(caret, close))},
                                   {"focus", pos_arg(at_off(caret, t))}})},
            {"text.delete", detail::no_args()},
            {"select.range", args({{"anchor", pos_arg(at_off(caret, o))},
                                   {"focus", pos_arg(at_off(caret, o + n))}})},
            {"text.delete", detail::no_args()},
            {"select.range", args({{"anchor", pos_arg(at_off(caret, o))},
                                   {"focus", pos_arg(at_off(caret, close - n))}})},
            {row.command, args({{row.key, value}})},
            {"caret.set", args({{"pos", pos_arg(at_off(caret, c - 2 * n))}})},
        };
        for (const auto &[id, a] : steps) {
            status = exec(id, a);
            if (!status.ok())
                return true;
        }
        merge_undo_since(mark);
        return true;
    }
    return false;
}

scribola_engine::cmd::CmdResult Model::run(std::string_view id, const jsonkit::Value &a) {
    const std::uint64_t mark = undo_mark();
    auto &s = made();
    const bool collapsed = s.selection.collapsed();
    const Pos caret = s.selection.focus;

    if (id == "text.insert") {
        const auto typed = one_typed_byte(a);
        const Paragraph *p = typed && collapsed ? s.document.para_at(caret) : nullptr;
        if (p && p->is_boundary(caret.off) && !p->props.numbering) {
            for (const BlockStart &row : BLOCK_STARTS) {
                if (caret.off != row.caret || *typed != row.typed ||
                    std::string_view(p->text).substr(0, row.begins.size()) != row.begins)
                    continue;
                const std::pair<std::string_view, jsonkit::Value> steps[] = {
                    {"select.range",
                     args({{"anchor", pos_arg(at_off(caret, 0))}, {"focus", pos_arg(caret)}})},
                    {"text.delete", detail::no_args()},
                    {"para.style", args({{"style", jsonkit::Value(row.style)}})},
                };
                for (const auto &[step, sa] : steps)
                    if (auto st = exec(step, sa); !st.ok())
                        return std::move(st).take_err();
                merge_undo_since(mark);
                return jsonkit::Value(jsonkit::Object{});
            }
        }
    } else if (id == "text.newParagraph") {
        const auto *b = s.document.block(caret.story, caret.path);
        const Paragraph *p = b ? b->para() : nullptr;
        if (p && collapsed && p->text.empty() && !p->props.numbering) {
            const auto kind = scribola_formats::model::para_kind(s.document, *p).kind;
            if (kind == scribola_formats::model::ParaKind::Quote ||
                kind == scribola_formats::model::ParaKind::Code)
                return s.run("para.normal", detail::no_args());
        }
    }

    if (id == "text.insert" && collapsed && closes_emphasis(s, a)) {
        // The trigger starts an undo step of its own, which the rule's
        // commands then join.
        s.typing_chain = false;
        s.typing_merge_selection.reset();
    }
    auto result = s.run(id, a);
    if (!result)
        return result;
    if (id == "text.insert") {
        Status st;
        if (apply_emphasis(mark, st) && !st.ok())
            return std::move(st).take_err();
    }
    fix_merged_selection();
    return result;
}

Status Model::type_text(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 1;
        while (i + len < text.size() && core_base::text::utf8_continuation(text[i + len]))
            ++len;
        auto r = run("text.insert", args({{"text", jsonkit::Value(text.substr(i, len))}}));
        if (!r)
            return std::move(r).take_err();
        i += len;
    }
    return {};
}

} // namespace richtext_model
