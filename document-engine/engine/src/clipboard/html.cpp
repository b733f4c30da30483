// Clipboard HTML: the copied part behind the clipboard header, and the
// document read from it with block quotations indented as the source page's
// style sheet said. The clipboard text is outside input: offsets are read as
// overflow-checked numbers and slices stay inside the text on character
// boundaries.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core_base/text.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_engine/paste.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_formats/html.hpp"

namespace scribola_engine::cmd::paste {

namespace {

using core_base::text::utf8_decode;

// An unsigned decimal number of machine width, with an optional "+".
std::optional<std::size_t> header_number(std::string_view v) {
    // A lone "+" is left empty and refused below; a "-" fails the digit test.
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    if (v.empty())
        return std::nullopt;
    std::size_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const std::size_t digit = static_cast<std::size_t>(c - '0');
        // Tests before multiplying, so n never wraps. With 64 bits, 1844674407370955161 may still
        // take the digit 5 but not 6.
        if (n > (std::numeric_limits<std::size_t>::max() - digit) / 10)
            return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

// Reads the number between the first occurrence of the key and the end of its line; zero padding
// is harmless, "0000000105" gives 105.
std::optional<std::size_t> header_offset(std::string_view text, std::string_view key) {
    const std::size_t k = text.find(key);
    if (k == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = text.substr(k + key.size());
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    return header_number(trim_unicode(rest));
}

// Calls `f` for each piece of `s` between separators.
template <class F> void split_each(std::string_view s, char sep, F f) {
    // Calls f at least once, even for empty text, and a trailing separator yields a last empty
    // piece: "a;" gives "a" and "". Callbacks must tolerate empty pieces.
    for (;;) {
        const std::size_t k = s.find(sep);
        f(s.substr(0, k));
        if (k == std::string_view::npos)
            return;
        s.remove_prefix(k + 1);
    }
}

constexpr float MAX_QUOTE_MARGIN = 1584;

// No result means the caller keeps the margin it had. NaN is refused because std::clamp would pass
// it through; negative lengths become 0 and huge ones 1584.
std::optional<float> margin_value(const CssLength& css_len_pt, std::string_view v) {
    if (!css_len_pt)
        return std::nullopt;
    std::optional<float> pt = css_len_pt(v);
    if (!pt || std::isnan(*pt))
        return std::nullopt;
    return std::clamp(*pt, 0.0f, MAX_QUOTE_MARGIN);
}

// Later declarations override earlier ones. Names are compared in lower case, which relies on
// quote_margins lowering the text first.
void apply_quote_declarations(std::string_view decls, const CssLength& css_len_pt, float& left,
                              float& right) {
    split_each(decls, ';', [&](std::string_view decl) {
        const std::size_t colon = decl.find(':');
        if (colon == std::string_view::npos)
            return;
        const std::string_view name = trim_unicode(decl.substr(0, colon));
        const std::string_view value = decl.substr(colon + 1);
        if (name == "margin-left") {
            if (auto v = margin_value(css_len_pt, value))
                left = *v;
        } else if (name == "margin-right") {
            if (auto v = margin_value(css_len_pt, value))
                right = *v;
        } else if (name == "margin") {
            const std::vector<std::string_view> words = core_base::text::white_space_words(value);
            if (words.empty())
                return;
            // The CSS shorthand runs top, right, bottom, left. One word serves both sides, two or
            // three give both sides the second, and four give the left its own: "0 10px 0 30px"
            // sets right to 10px and left to 30px.
            const std::string_view r = words.size() >= 2 ? words[1] : words[0];
            const std::string_view l = words.size() >= 4   ? words[3]
                                       : words.size() >= 2 ? words[1]
                                                           : words[0];
            if (auto v = margin_value(css_len_pt, r))
                right = *v;
            if (auto v = margin_value(css_len_pt, l))
                left = *v;
        }
    });
}

// Only the bare element selector counts: "p, blockquote" matches, "div blockquote" and
// "blockquote.x" don't.
bool names_blockquote(std::string_view selectors) {
    bool found = false;
    split_each(selectors, ',', [&](std::string_view sel) {
        sel = trim_unicode(sel);
        // A style sheet wrapped in an HTML comment leaves its opening mark in front of the first
        // selector.
        while (sel.substr(0, 4) == "<!--")
            sel.remove_prefix(4);
        if (trim_unicode(sel) == "blockquote")
            found = true;
    });
    return found;
}

// Cutting at each closing brace leaves "selectors { declarations" pieces; a piece without an
// opening brace, such as the white space after the last rule, is skipped.
void apply_style_text(std::string_view style, const CssLength& css_len_pt, float& left,
                      float& right) {
    split_each(style, '}', [&](std::string_view rule) {
        const std::size_t brace = rule.find('{');
        if (brace == std::string_view::npos)
            return;
        if (names_blockquote(rule.substr(0, brace)))
            apply_quote_declarations(rule.substr(brace + 1), css_len_pt, left, right);
    });
}

// Kept for a side that no blockquote rule sets.
constexpr float DEFAULT_QUOTE_MARGIN = 36;

} // namespace

std::string_view trim_unicode(std::string_view s) {
    return core_base::text::trim_white_space(s);
}

// The result is a view into text, so text must outlive it. Input without the header is taken as
// HTML as it stands.
std::string_view html_fragment(std::string_view text) {
    if (text.size() >= 8 && text.substr(0, 8) == "Version:") {
        const auto start = header_offset(text, "StartFragment:");
        const auto end = header_offset(text, "EndFragment:");
        // Checking the order first keeps the length subtraction from wrapping. If an offset is
        // missing or unusable, the slice falls back to everything from the first "<".
        if (start && end && *end >= *start && core_base::text::utf8_boundary(text, *start) &&
            core_base::text::utf8_boundary(text, *end))
            return text.substr(*start, *end - *start);
        const std::size_t lt = text.find('<');
        return lt == std::string_view::npos ? std::string_view() : text.substr(lt);
    }
    return text;
}

// Walks the style elements in order, so a later sheet overrides an earlier one side by side.
// Lowering the copy makes tag, selector and property matching independent of ASCII case.
std::pair<float, float> quote_margins(std::string_view text, const CssLength& css_len_pt) {
    float left = DEFAULT_QUOTE_MARGIN, right = DEFAULT_QUOTE_MARGIN;
    const std::string lower = core_base::text::ascii_lower(text);
    const std::string_view all(lower);
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = all.find("<style", from);
        if (open == std::string_view::npos)
            break;
        const std::size_t gt = all.find('>', open + 6);
        if (gt == std::string_view::npos)
            break;
        const std::size_t close = all.find("</style", gt + 1);
        // An unclosed style element is read to the end of the text.
        const std::size_t stop = close == std::string_view::npos ? all.size() : close;
        apply_style_text(all.substr(gt + 1, stop - gt - 1), css_len_pt, left, right);
        if (close == std::string_view::npos)
            break;
        // The search can resume at the closing tag itself, as "</style" doesn't match "<style".
        from = close;
    }
    return {left, right};
}

scribola_doc::Document html_document(const Session& s, std::string_view text) {
    scribola_doc::Document doc = s.services.html_import
                                     ? s.services.html_import(html_fragment(text))
                                     : scribola_doc::Document::new_();
    // Read from the whole text, not the fragment, because style elements usually stand in the page
    // head, outside the copied part.
    const std::pair<float, float> margins = quote_margins(text, scribola_formats::html::css_len_pt);
    const float left = margins.first, right = margins.second;
    for (std::size_t i = 0; i < doc.body.size(); ++i) {
        bool has_quote = false;
        scribola_doc::for_each_para(*doc.body[i], [&](const scribola_doc::Paragraph& p) {
            has_quote = has_quote || p.props.style == "Quote";
        });
        if (!has_quote)
            continue; // leave unchanged blocks shared
        visit_paras_mut(doc.body[i].make_mut(), 0, [&](scribola_doc::Paragraph& p) {
            if (p.props.style != "Quote")
                return;
            // The Quote style gives way to direct indents. An indent the paragraph already has on
            // a side wins over the style sheet's margin.
            p.props.style.reset();
            if (!p.props.indent_left)
                p.props.indent_left = left;
            if (!p.props.indent_right)
                p.props.indent_right = right;
            p.touch();
        });
    }
    return doc;
}

} // namespace scribola_engine::cmd::paste
