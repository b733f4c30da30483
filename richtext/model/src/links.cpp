// Links in the text as the link editor needs them: the link under the caret
// and its extent, the text the editor shows, setting and removing a link.
// Mention links are never links here.
#include "core_base/text.hpp"
#include "model_util.hpp"
#include "richtext_model/mention.hpp"
#include "richtext_model/model.hpp"
#include "scribola_doc/boundaries.hpp"

namespace richtext_model {

using detail::args;
using scribola_doc::Paragraph;
using scribola_engine::session::Selection;

// A run that holds the offset wins over one that ends there, so between links A and B the answer
// is B, and after a link followed by plain text it is still that link. With runs of 2 and 3 bytes
// and offset 2, the first run is only remembered and the second, covering 2 to 5, replaces it if
// it has a link. A mention that wins gives nullopt, even where an ordinary link ends at the same
// offset.
std::optional<std::string> link_at(const std::vector<scribola_doc::para::Run> &runs,
                                   std::size_t o) {
    const std::string *found = nullptr;
    std::size_t s = 0;
    for (const auto &run : runs) {
        const std::size_t e = s + run.len;
        if (run.props.link) {
            if (s <= o && o < e) {
                found = &*run.props.link;
                break;
            }
            // No break here, since the next run may hold the offset. The strict s < o keeps out
            // empty runs, which cover no text.
            if (s < o && o == e)
                found = &*run.props.link;
        }
        s = e;
    }
    if (!found || mention::is_mention_link(*found))
        return std::nullopt;
    return *found;
}

namespace {

const Paragraph *para_of(const scribola_engine::Session &s, const Pos &p) {
    const auto *b = s.document.block(p.story, p.path);
    return b ? b->para() : nullptr;
}

bool is_link_word_char(char32_t c) {
    return scribola_doc::bidi::is_alnum(c) || c == '-' || c == '_';
}

} // namespace

std::optional<std::pair<Pos, Pos>> Model::link_range() const {
    const Pos focus = made().selection.focus;
    const Paragraph *p = para_of(made(), focus);
    if (!p)
        return std::nullopt;
    const auto target = link_at(p->runs, focus.off);
    if (!target)
        return std::nullopt;
    std::size_t r = focus.off, x = focus.off, s = 0;
    for (const auto &run : p->runs) {
        const std::size_t e = s + run.len;
        // The target has a value by now, so runs without a link cannot match. As x grows, later
        // runs are joined on: runs of 2, 3 and 4 bytes with one target and the focus at 1 give 0
        // to 9.
        if (run.props.link == target && s <= x && e >= r) {
            r = std::min(r, s);
            x = std::max(x, e);
        }
        s = e;
    }
    return std::pair{detail::at_off(focus, r), detail::at_off(focus, x)};
}

std::string Model::link_text() const {
    const Selection &sel = made().selection;
    if (!sel.collapsed()) {
        const auto [start, end] = sel.ordered();
        const std::string flat = flat_text();
        const std::size_t a = this->flat(start), b = this->flat(end);
        // Offsets here count bytes, so both ends must fall between UTF-8 characters or the slice
        // would cut one in half.
        const auto boundary = [&](std::size_t i) {
            return i <= flat.size() &&
                   (i == flat.size() || !core_base::text::utf8_continuation(flat[i]));
        };
        if (b >= a && boundary(a) && boundary(b))
            return flat.substr(a, b - a);
        return {};
    }
    const Paragraph *p = para_of(made(), sel.focus);
    if (!p)
        return {};
    const std::string_view text = p->text;
    std::size_t r, x;
    if (auto range = link_range()) {
        r = range->first.off;
        x = range->second.off;
    } else {
        // Without a link, both ends start at the caret and walk outwards over word characters: a
        // caret anywhere in "foo-bar" gives the whole of it, and one between two spaces gives an
        // empty string.
        r = x = sel.focus.off;
        if (!p->is_boundary(r))
            return {};
        while (r > 0) {
            const auto [start, c] = detail::char_before(text, r);
            if (!is_link_word_char(c))
                break;
            r = start;
        }
        while (x < text.size()) {
            const auto d = core_base::text::utf8_decode(text, x);
            if (!is_link_word_char(d.c))
                break;
            // A decode that reports no length still moves on one byte, so the loop ends.
            x += d.length ? d.length : 1;
        }
    }
    if (r > x || !p->is_boundary(r) || !p->is_boundary(x))
        return {};
    std::string out;
    for (std::string_view rest = text.substr(r, x - r); !rest.empty();) {
        // These bytes are U+FFFC, the object replacement character, in UTF-8. It is left out of
        // the result, and k + 3 steps over its three bytes.
        const auto k = rest.find("\xEF\xBF\xBC");
        out += rest.substr(0, k);
        if (k == std::string_view::npos)
            break;
        rest.remove_prefix(k + 3);
    }
    return out;
}

// Stricter than the word walk in link_text: a hyphen or underscore alone beside the caret does not
// count.
bool Model::caret_touches_word() const {
    const Pos focus = made().selection.focus;
    const Paragraph *p = para_of(made(), focus);
    if (!p || !p->is_boundary(focus.off))
        return false;
    const std::string_view text = p->text;
    if (focus.off > 0 && scribola_doc::bidi::is_alnum(detail::char_before(text, focus.off).second))
        return true;
    return focus.off < text.size() &&
           scribola_doc::bidi::is_alnum(detail::char_at(text, focus.off));
}

// An existing link under the caret is selected first, so it is replaced whole. The word is taken
// only when no text was passed; an empty text counts as passed here, yet is not sent to the
// command.
Status Model::set_link(std::string_view target, std::optional<std::string_view> text) {
    const std::uint64_t mark = undo_mark();
    if (made().selection.collapsed()) {
        if (auto range = link_range()) {
            if (auto st = select(range->first, range->second); !st.ok())
                return st;
        } else if (!text && caret_touches_word()) {
            if (auto st = exec("select.word", detail::no_args()); !st.ok())
                return st;
            const auto [start, end] = made().selection.ordered();
            std::string_view word;
            // If the selection spans two paragraphs or cuts a character, word stays empty and the
            // select below collapses to start.
            if (const Paragraph *p = made().document.para_at(start);
                p && start.path == end.path && start.off <= end.off && p->is_boundary(start.off) &&
                p->is_boundary(end.off))
                word = std::string_view(p->text).substr(start.off, end.off - start.off);
            // Trailing white space stays out of the link.
            while (!word.empty()) {
                // With "word " selected from 4 to 9, one step back drops the space and the link
                // covers 4 to 8.
                const auto [at, c] = detail::char_before(word, word.size());
                if (!core_base::text::is_white_space(c))
                    break;
                word = word.substr(0, at);
            }
            if (auto st = select(start, detail::at_off(start, start.off + word.size())); !st.ok())
                return st;
        }
    }
    jsonkit::Object a;
    a.push("url", jsonkit::Value(target));
    if (text && !text->empty())
        a.push("text", jsonkit::Value(*text));
    if (auto st = exec("insert.link", jsonkit::Value(std::move(a))); !st.ok())
        return st;
    merge_undo_since(mark);
    return {};
}

// Selecting the link moves the focus, so it is saved first and put back as a caret at the end. A
// selection that was not collapsed ends as a caret at its focus too.
Status Model::remove_link() {
    const std::uint64_t mark = undo_mark();
    const Pos focus = made().selection.focus;
    if (made().selection.collapsed()) {
        if (auto range = link_range()) {
            if (auto st = select(range->first, range->second); !st.ok())
                return st;
        }
    }
    if (auto st = exec("insert.removeLink", detail::no_args()); !st.ok())
        return st;
    made().selection = Selection::caret(focus);
    merge_undo_since(mark);
    return {};
}

} // namespace richtext_model
