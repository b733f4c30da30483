// What an HTML start tag says: its attributes and inline styles read into
// character, paragraph, border and table formatting.
#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdlib>

#include "core_base/text.hpp"
#include "shared/decimal.hpp"
#include "html/html_builder.hpp"
#include "scribola_doc/link.hpp"

namespace scribola_formats::html {

namespace {

// The text is trimmed because callers cut a unit or a percent sign off first: "12 px" arrives here
// as "12 ".
std::optional<double> css_number(std::string_view s) {
    return decimal_number(core_base::text::trim_ascii(s));
}

// Null means the attribute is absent, while a bare attribute gives a pointer to an empty string;
// callers such as has_border tell the two apart. With duplicates the first one wins. The pointer
// leads into `attrs`, so it must not outlive it. Names are compared byte for byte.
const std::string* find_attr(const Attrs& attrs, std::string_view name) {
    for (const auto& a : attrs)
        if (a.first == name)
            return &a.second;
    return nullptr;
}

// One inline style: (property lower-cased, value trimmed, "!important" cut),
// the first `limit` pieces.
std::vector<std::pair<std::string, std::string>> style_decls(std::string_view style,
                                                             std::size_t limit = 64) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t start = 0, pieces = 0;
    // After a closing ';' `start` equals the size, which substr still accepts: "color:red;" gives
    // one declaration and then an empty piece without a colon, which is skipped.
    while (start <= style.size() && pieces < limit) {
        std::size_t semi = style.find(';', start);
        std::string_view piece = style.substr(
            start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
        // Pieces without a colon count towards the limit too, so the limit bounds the work done
        // and not just the number of declarations returned.
        ++pieces;
        // The first colon separates the property from its value, so a value may hold further
        // colons.
        auto colon = piece.find(':');
        if (colon != std::string_view::npos) {
            std::string prop =
                core_base::text::ascii_lower(core_base::text::trim_ascii(piece.substr(0, colon)));
            std::string_view value = core_base::text::trim_ascii(piece.substr(colon + 1));
            // The last '!' is looked for, and the value is cut only if "important" follows it:
            // "red ! important" becomes "red", while any other text after a '!' stays in the
            // value.
            auto bang = value.rfind('!');
            if (bang != std::string_view::npos &&
                core_base::text::ascii_lower(core_base::text::trim_ascii(value.substr(bang + 1))) ==
                    "important")
                value = core_base::text::trim_ascii(value.substr(0, bang));
            out.emplace_back(std::move(prop), std::string(value));
        }
        if (semi == std::string_view::npos)
            break;
        start = semi + 1;
    }
    return out;
}

// An "align" attribute's word is compared as written; a declaration's value
// comes trimmed.
std::uint8_t align_word(std::string_view v, bool css) {
    // The result is 0 for left, 1 for center, 2 for right and 3 for justify. The two sources
    // differ in their words: "middle" counts only in the attribute, "start" and "end" only in CSS.
    // Any other word gives kNoAlign, which callers reading CSS take as "leave the alignment
    // alone".
    std::string w = core_base::text::ascii_lower(css ? core_base::text::trim_ascii(v) : v);
    if (w == "left" || (css && w == "start"))
        return 0;
    if (w == "center" || (!css && w == "middle"))
        return 1;
    if (w == "right" || (css && w == "end"))
        return 2;
    if (w == "justify")
        return 3;
    return kNoAlign;
}

// Whether `f` accepts a word of a CSS value (a run between white space),
// trying the words in order.
template <class F> bool any_css_word(std::string_view v, F f) {
    std::size_t i = 0;
    while (i < v.size()) {
        while (i < v.size() && core_base::text::is_ascii_space(v[i]))
            ++i;
        std::size_t j = i;
        while (j < v.size() && !core_base::text::is_ascii_space(v[j]))
            ++j;
        // The run is empty only when white space ends the value, so `f` never sees an empty word.
        // The first accepted word ends the search, which lets `f` store what it found there.
        if (j > i && f(v.substr(i, j - i)))
            return true;
        i = j;
    }
    return false;
}

// One word that means "no line" hides the whole border, wherever it stands: "0 solid black" does
// not show, "1px solid black" does. An empty value shows nothing.
bool border_value_shows(std::string_view value) {
    std::string v = core_base::text::ascii_lower(core_base::text::trim_ascii(value));
    if (v.empty())
        return false;
    return !any_css_word(v, [](std::string_view w) {
        return w == "0" || w == "0px" || w == "0pt" || w == "none" || w == "hidden";
    });
}

// The border attribute is read for tables only; cells are judged by their style alone. A border
// attribute that gives no border does not settle the matter, as the style may still ask for one.
bool has_border(const Attrs& attrs, bool table) {
    if (table)
        if (const std::string* b = find_attr(attrs, "border")) {
            std::string_view v = core_base::text::trim_ascii(*b);
            // A bare border attribute, as in <table border>, arrives as an empty value and counts
            // as a border.
            if (v.empty())
                return true;
            if (auto n = parse_int(v); n && *n >= 1)
                return true;
        }
    if (const std::string* style = find_attr(attrs, "style")) {
        std::string_view s = *style;
        std::size_t start = 0;
        // The style is scanned here without style_decls and its limit on pieces. One side with a
        // visible border is enough for a true result.
        for (;;) {
            std::size_t semi = s.find(';', start);
            std::string_view piece = s.substr(
                start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
            auto colon = piece.find(':');
            if (colon != std::string_view::npos) {
                std::string prop = core_base::text::ascii_lower(
                    core_base::text::trim_ascii(piece.substr(0, colon)));
                if ((prop == "border" || prop == "border-top" || prop == "border-left" ||
                     prop == "border-right" || prop == "border-bottom") &&
                    border_value_shows(piece.substr(colon + 1)))
                    return true;
            }
            if (semi == std::string_view::npos)
                break;
            start = semi + 1;
        }
    }
    return false;
}

// Whether the open element has this name (lengths first: the searches below
// run over up to 256 open elements for every tag).
bool el_named(const El& e, std::string_view n) {
    return e.name.size() == n.size() && std::string_view(e.name) == n;
}

// `f` comes in holding the formatting inherited from the parent element, so a value that can't be
// read leaves the inherited one in place.
void apply_font_attrs(model::Fmt& f, const Attrs& attrs) {
    if (const std::string* c = find_attr(attrs, "color"))
        if (auto rgb = model::parse_color(*c))
            f.color = rgb;
    if (const std::string* face = find_attr(attrs, "face")) {
        // Only the first family of the list is used: "Arial, Helvetica" gives "Arial". Without a
        // comma find returns npos and substr keeps the whole value.
        std::string_view fam =
            core_base::text::trim_ascii(std::string_view(*face).substr(0, face->find(',')));
        // A monospaced face is kept as the code flag and its name is not stored.
        if (model::is_mono(fam))
            f.code = true;
        else if (!fam.empty())
            f.font = std::string(fam);
    }
    if (const std::string* size = find_attr(attrs, "size")) {
        std::string_view v = core_base::text::trim_ascii(*size);
        // A whole number of any length; it is clamped to 1..7 below, so it
        // saturates well past that range.
        auto whole = [](std::string_view d) -> std::optional<long> {
            if (d.empty() || d.find_first_not_of("0123456789") != std::string_view::npos)
                return std::nullopt;
            // Capping after each digit keeps the sum within range: the largest value before the
            // cap is 1000000 * 10 + 9, which fits a 32-bit long.
            long n = 0;
            for (char c : d)
                n = std::min(n * 10 + (c - '0'), 1000000L);
            return n;
        };
        std::optional<long> n;
        if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
            // A signed size is relative to 3, the default: "+2" is 5 and gives 18 pt, "-1" is 2
            // and gives 10 pt. The sign is taken off first because `whole` accepts digits only.
            if (auto d = whole(v.substr(1)))
                n = v[0] == '+' ? 3 + *d : 3 - *d;
        } else {
            n = whole(v);
        }
        if (n) {
            static constexpr float sizes[7] = {7.5f, 10, 12, 13.5f, 18, 24, 36};
            // Clamping comes before the index is formed, so "0" uses the first entry (7.5 pt) and
            // "9" the last (36 pt).
            f.size = sizes[std::clamp<long>(*n, 1, 7) - 1];
        }
    }
}

} // namespace

// Reads a CSS length or font size keyword as points: "16px" is 12, "2em" is 24 and "150%" is 18,
// since em, rem and percent are taken against a fixed 12 pt and not the parent's size. Negative
// and zero lengths pass through, so callers that need a positive size check for it themselves.
std::optional<float> css_len_pt(std::string_view value) {
    std::string v = core_base::text::ascii_lower(core_base::text::trim_ascii(value));
    struct Unit {
        std::string_view suffix;
        double factor;
    };
    // The order matters: "rem" has to come before "em", because "2rem" ends with both and the
    // shorter suffix would leave "2r" as the number.
    static const Unit units[] = {{"pt", 1},  {"px", 0.75},      {"rem", 12},       {"em", 12},
                                 {"in", 72}, {"cm", 72 / 2.54}, {"mm", 72 / 25.4}, {"%", 0.12}};
    for (const Unit& u : units)
        if (std::string_view(v).ends_with(u.suffix)) {
            // The first matching suffix decides. If the text before it is no number, the value is
            // refused and the keywords are not tried; none of them ends in a unit.
            auto n = css_number(std::string_view(v).substr(0, v.size() - u.suffix.size()));
            if (!n)
                return std::nullopt;
            double r = *n * u.factor;
            if (!std::isfinite(r))
                return std::nullopt;
            return static_cast<float>(r);
        }
    static const std::pair<std::string_view, float> keywords[] = {
        {"xx-small", 7},  {"x-small", 7.5f}, {"small", 10},   {"smaller", 10},  {"medium", 12},
        {"large", 13.5f}, {"larger", 13.5f}, {"x-large", 18}, {"xx-large", 24}, {"xxx-large", 36}};
    for (auto [k, pt] : keywords)
        if (v == k)
            return pt;
    // A number without a unit is read as pixels, so "16" gives 12 pt. In line-height a bare number
    // is a multiple instead, which is why that property tries css_number before calling this
    // function.
    auto n = css_number(v);
    if (!n)
        return std::nullopt;
    double r = *n * 0.75;
    if (!std::isfinite(r))
        return std::nullopt;
    return static_cast<float>(r);
}

// Acts of start tags that need the builder's own steps (a friend of Builder).
struct StartTags {
    // What a start tag does at once; true when that is all it does.
    static bool meta(Builder& b, const Attrs& attrs);
    static bool title(Builder& b, const Attrs& attrs);
    static bool anchor(Builder& b, const Attrs& attrs);
    static bool line_break(Builder& b, const Attrs& attrs);
    static bool rule(Builder& b, const Attrs& attrs);
    static bool word_break(Builder& b, const Attrs& attrs);
    static bool image(Builder& b, const Attrs& attrs);
    static bool nothing(Builder& b, const Attrs& attrs);
};

namespace {

// The formatting start tags give their elements.
void link_format(model::Fmt& f, const Attrs& attrs) {
    // `f` already holds the parent's formatting, so when href is missing or is_safe_href turns it
    // down, a link inherited from an outer element stays.
    if (const std::string* href = find_attr(attrs, "href")) {
        std::string_view h = core_base::text::trim_ascii(*href);
        if (scribola_doc::link::is_safe_href(h))
            f.link = std::string(h);
    }
}
void bold_format(model::Fmt& f, const Attrs&) {
    f.bold = true;
}
void italic_format(model::Fmt& f, const Attrs&) {
    f.italic = true;
}
void underline_format(model::Fmt& f, const Attrs&) {
    f.underline = true;
}
void strike_format(model::Fmt& f, const Attrs&) {
    f.strike = true;
}
void code_format(model::Fmt& f, const Attrs&) {
    f.code = true;
}
void sup_format(model::Fmt& f, const Attrs&) {
    f.sup = true;
}
void sub_format(model::Fmt& f, const Attrs&) {
    f.sub = true;
}
void mark_format(model::Fmt& f, const Attrs&) {
    f.background = model::Rgb{255, 255, 0};
}
void big_format(model::Fmt& f, const Attrs&) {
    // The size is relative to the inherited one, so nested elements add up: 10 pt becomes 12 and
    // then 14.4. With no inherited size a fixed 14 pt is used. The cap of 1638 is also the largest
    // font-size that apply_inline_style accepts.
    f.size = f.size ? std::min(*f.size * 1.2f, 1638.0f) : 14.0f;
}
void small_format(model::Fmt& f, const Attrs&) {
    // The counterpart of big_format: 12 pt shrinks to about 10, and deep nesting stops at 1 pt.
    f.size = f.size ? std::max(*f.size * 0.833f, 1.0f) : 10.0f;
}

// The open elements a start tag ends implicitly, as bits.
constexpr std::uint8_t kClosesPara = 1;    // the paragraph, up to a quote, item, table or cell
constexpr std::uint8_t kClosesHeading = 2; // a heading open innermost
constexpr std::uint8_t kClosesItem = 4;    // the list item, up to a list, table or cell
constexpr std::uint8_t kClosesTerm = 8;    // dt or dd, up to a table, cell or dl
constexpr std::uint8_t kClosesCell = 16;   // in a table: the cell, up to its table or row
constexpr std::uint8_t kClosesRow = 32;    // in a table: the row with its cells

// What a start tag does, by its name; a name not listed opens an inline
// element and does nothing else.
struct TagRule {
    // Names are stored in lower case and compared exactly, so a tag has to be looked up in lower
    // case to find its rule.
    std::string_view name;
    std::uint8_t kind = 255; // the element kind (255: inline) and its level, as block_kind
    // The rank 1 to 6 for headings; among lists, 1 sets "ol" apart from the others.
    std::uint8_t level = 0;
    // A set of the kCloses bits, carried out before `act` and before the new element is opened.
    std::uint8_t closes = 0;
    // Returning true means the tag is finished and no element is opened; false lets start_tag go
    // on to open one.
    bool (*act)(Builder&, const Attrs&) = nullptr;
    // Changes the formatting copied from the parent. It runs before the inline style, so a style
    // on the same tag has the last word: <b style="font-weight:normal"> is not bold.
    void (*format)(model::Fmt&, const Attrs&) = nullptr;
    std::uint8_t align = kNoAlign; // set over the align attribute
    // Off for tables, where the attribute places the table itself and says nothing about the text
    // in its cells.
    bool align_attr = true;        // whether the align attribute counts
    // Matters for inline elements only: <b/> opens nothing, <span/> opens an element, and block
    // kinds open theirs in either case.
    bool opens_empty = false;      // opens its element even when self-closing
    bool header_cell = false;
};

// Sorted by name.
constexpr TagRule kTagRules[] = {
    {.name = "a", .act = StartTags::anchor, .format = link_format, .opens_empty = true},
    {.name = "address", .kind = kBlock, .closes = kClosesPara, .format = italic_format},
    {.name = "area", .act = StartTags::nothing},
    {.name = "article", .kind = kBlock, .closes = kClosesPara},
    {.name = "aside", .kind = kBlock, .closes = kClosesPara},
    {.name = "b", .format = bold_format},
    {.name = "base", .act = StartTags::nothing},
    {.name = "basefont", .act = StartTags::nothing},
    {.name = "big", .format = big_format},
    {.name = "blockquote", .kind = kQuote, .closes = kClosesPara},
    {.name = "body", .kind = kBlock},
    {.name = "br", .act = StartTags::line_break},
    {.name = "caption", .kind = kBlock},
    {.name = "center", .kind = kBlock, .closes = kClosesPara, .align = 1},
    {.name = "cite", .format = italic_format},
    {.name = "code", .format = code_format},
    {.name = "col", .act = StartTags::nothing},
    {.name = "dd", .kind = kBlock, .closes = kClosesPara | kClosesTerm},
    {.name = "del", .format = strike_format},
    {.name = "details", .kind = kBlock},
    {.name = "dfn", .format = italic_format},
    {.name = "dir", .kind = kList},
    {.name = "div", .kind = kBlock, .closes = kClosesPara},
    {.name = "dl", .kind = kBlock, .closes = kClosesPara},
    {.name = "dt", .kind = kBlock, .closes = kClosesPara | kClosesTerm},
    {.name = "em", .format = italic_format},
    {.name = "embed", .act = StartTags::nothing},
    {.name = "fieldset", .kind = kBlock, .closes = kClosesPara},
    {.name = "figcaption", .kind = kBlock},
    {.name = "figure", .kind = kBlock, .closes = kClosesPara},
    {.name = "font", .format = apply_font_attrs},
    {.name = "footer", .kind = kBlock, .closes = kClosesPara},
    {.name = "form", .kind = kBlock, .closes = kClosesPara},
    {.name = "frame", .act = StartTags::nothing},
    {.name = "h1", .kind = kHeading, .level = 1, .closes = kClosesPara | kClosesHeading},
    {.name = "h2", .kind = kHeading, .level = 2, .closes = kClosesPara | kClosesHeading},
    {.name = "h3", .kind = kHeading, .level = 3, .closes = kClosesPara | kClosesHeading},
    {.name = "h4", .kind = kHeading, .level = 4, .closes = kClosesPara | kClosesHeading},
    {.name = "h5", .kind = kHeading, .level = 5, .closes = kClosesPara | kClosesHeading},
    {.name = "h6", .kind = kHeading, .level = 6, .closes = kClosesPara | kClosesHeading},
    {.name = "head", .kind = kHead},
    {.name = "header", .kind = kBlock, .closes = kClosesPara},
    {.name = "hgroup", .kind = kBlock},
    {.name = "hr", .closes = kClosesPara, .act = StartTags::rule},
    {.name = "html", .kind = kBlock},
    {.name = "i", .format = italic_format},
    {.name = "img", .act = StartTags::image},
    {.name = "input", .act = StartTags::nothing},
    {.name = "ins", .format = underline_format},
    {.name = "kbd", .format = code_format},
    {.name = "legend", .kind = kBlock},
    {.name = "li", .kind = kItem, .closes = kClosesPara | kClosesItem},
    {.name = "link", .act = StartTags::nothing},
    {.name = "listing", .kind = kPre},
    {.name = "main", .kind = kBlock, .closes = kClosesPara},
    {.name = "mark", .format = mark_format},
    {.name = "menu", .kind = kList},
    {.name = "meta", .act = StartTags::meta},
    {.name = "nav", .kind = kBlock, .closes = kClosesPara},
    {.name = "ol", .kind = kList, .level = 1, .closes = kClosesPara},
    {.name = "p", .kind = kBlock, .closes = kClosesPara},
    {.name = "param", .act = StartTags::nothing},
    {.name = "plaintext", .kind = kPre},
    {.name = "pre", .kind = kPre, .closes = kClosesPara},
    {.name = "s", .format = strike_format},
    {.name = "samp", .format = code_format},
    {.name = "section", .kind = kBlock, .closes = kClosesPara},
    {.name = "small", .format = small_format},
    {.name = "source", .act = StartTags::nothing},
    {.name = "span", .opens_empty = true},
    {.name = "strike", .format = strike_format},
    {.name = "strong", .format = bold_format},
    {.name = "sub", .format = sub_format},
    {.name = "summary", .kind = kBlock},
    {.name = "sup", .format = sup_format},
    {.name = "table", .kind = kTable, .closes = kClosesPara, .align_attr = false},
    {.name = "tbody", .kind = kBlock},
    {.name = "td", .kind = kCell, .closes = kClosesCell},
    {.name = "tfoot", .kind = kBlock},
    {.name = "th",
     .kind = kCell,
     .closes = kClosesCell,
     .format = bold_format,
     .header_cell = true},
    {.name = "thead", .kind = kBlock},
    {.name = "title", .act = StartTags::title},
    {.name = "tr", .kind = kRow, .closes = kClosesRow},
    {.name = "track", .act = StartTags::nothing},
    {.name = "tt", .format = code_format},
    {.name = "u", .format = underline_format},
    {.name = "ul", .kind = kList, .closes = kClosesPara},
    {.name = "var", .format = italic_format},
    {.name = "wbr", .act = StartTags::word_break},
    {.name = "xmp", .kind = kPre},
};
// tag_rule searches by halves and would miss entries in an unsorted table, so an entry added out
// of place stops the build.
static_assert(std::is_sorted(std::begin(kTagRules), std::end(kTagRules),
                             [](const TagRule& a, const TagRule& b) { return a.name < b.name; }));

// The defaults describe an inline element with no action, no formatting and nothing to close. It
// lives at namespace scope because tag_rule returns a reference to it.
constexpr TagRule kUnlistedTag{};

const TagRule& tag_rule(std::string_view name) {
    // lower_bound gives the first entry not less than the name, which for an unlisted name is a
    // neighbour or the end; hence both checks before it is used.
    const auto* it =
        std::lower_bound(std::begin(kTagRules), std::end(kTagRules), name,
                         [](const TagRule& r, std::string_view n) { return r.name < n; });
    return it != std::end(kTagRules) && it->name == name ? *it : kUnlistedTag;
}

// Ends the innermost open element that `match` accepts, searching outward
// until `give_up` accepts one.
template <class Match, class GiveUp> void close_innermost(Builder& b, Match match, GiveUp give_up) {
    for (std::size_t i = b.stack.size(); i-- > 0;) {
        // `match` is asked before `give_up`, so an element accepted by both is closed. The
        // function returns right after close_to, since the stack has changed and the index no
        // longer holds.
        if (match(b.stack[i])) {
            b.close_to(i);
            return;
        }
        if (give_up(b.stack[i]))
            return;
    }
}

// Ends the open elements that a start tag ends implicitly.
void close_implied(Builder& b, std::uint8_t closes) {
    auto& stack = b.stack;
    // The paragraph goes first, while the elements around it are still open. The stops keep an
    // outer paragraph alive: in <p><table><td> a new <div> finds the cell and leaves the paragraph
    // outside the table open.
    if (closes & kClosesPara)
        close_innermost(
            b, [](const El& e) { return el_named(e, "p"); },
            [](const El& e) {
                return e.kind == kQuote || e.kind == kItem || e.kind == kTable || e.kind == kCell;
            });
    // Only a heading on top of the stack is ended: <h1>a<h2> closes the h1, but in <h1><b>a<h2>
    // the innermost element is the b and the h1 stays open.
    if ((closes & kClosesHeading) && !stack.empty() && stack.back().kind == kHeading)
        b.close_to(stack.size() - 1);
    // Stopping at a list keeps nested lists whole: in <ul><li>a<ul><li>b the second li meets the
    // inner ul first, so the outer item stays open.
    if (closes & kClosesItem)
        close_innermost(
            b, [](const El& e) { return e.kind == kItem; },
            [](const El& e) { return e.kind == kList || e.kind == kTable || e.kind == kCell; });
    // A dt or a dd ends either of the two. The search stops at the dl, so terms of a nested list
    // leave the outer dd open.
    if (closes & kClosesTerm)
        close_innermost(
            b, [](const El& e) { return el_named(e, "dt") || el_named(e, "dd"); },
            [](const El& e) { return e.kind == kTable || e.kind == kCell || el_named(e, "dl"); });
    if (b.tables.empty())
        return;
    // A second <td> ends the first along with whatever is still open inside it. A table or row met
    // first means there is no open cell at this level, which also protects the cell around a
    // nested table.
    if (closes & kClosesCell)
        close_innermost(
            b, [](const El& e) { return e.kind == kCell; },
            [](const El& e) { return e.kind == kTable || e.kind == kRow; });
    if (closes & kClosesRow)
        for (std::size_t i = stack.size(); i-- > 0;) {
            if (stack[i].kind == kRow || stack[i].kind == kCell) {
                std::size_t first = i;
                // Goes on outward over neighbouring rows and cells, so that the row closes and not
                // just its cell: with table, tr, td on the stack, a new <tr> finds the td at 2,
                // moves to the tr at 1 and closes from there.
                while (first > 0 &&
                       (stack[first - 1].kind == kRow || stack[first - 1].kind == kCell))
                    --first;
                b.close_to(first);
                break;
            }
            // The row of an outer table must stay open while a nested table starts its own rows.
            if (stack[i].kind == kTable)
                break;
        }
}

// The element's inline style: formatting, alignment, line spacing, white
// space and breaks; returns the vertical alignment it gives a cell.
std::optional<model::VAlign> apply_inline_style(El& el, const Attrs& attrs) {
    std::optional<model::VAlign> css_valign;
    const std::string* style = find_attr(attrs, "style");
    if (!style)
        return css_valign;
    model::Fmt& f = el.fmt;
    // Declarations are applied in order over the inherited formatting, so a later one overrides an
    // earlier one.
    for (const auto& [prop, value] : style_decls(*style)) {
        // Keywords are compared in lower case; `value` keeps its case for font names.
        std::string lv = core_base::text::ascii_lower(value);
        if (prop == "color") {
            if (auto c = model::parse_color(value))
                f.color = c;
        } else if (prop == "font-size") {
            // A size outside 1 to 1638 pt, such as "0", is ignored and the inherited size stays.
            if (auto pt = css_len_pt(value); pt && *pt >= 1 && *pt <= 1638)
                f.size = pt;
        } else if (prop == "font-style") {
            // Every value other than these two turns italics off, which is how "normal" undoes an
            // enclosing <i>.
            f.italic = lv == "italic" || lv == "oblique";
        } else if (prop == "font-weight") {
            // parse_int is called only for text made of digits alone, so "600" is bold and "500"
            // is not. "bold" and "bolder" count by their first letters; other words, such as
            // "normal", switch bold off.
            auto n = lv.find_first_not_of("0123456789") == std::string::npos && !lv.empty()
                         ? parse_int(lv)
                         : std::nullopt;
            f.bold = lv.starts_with("bold") || (n && *n >= 600);
        } else if (prop == "font-family") {
            std::string_view fam =
                core_base::text::trim_ascii(std::string_view(value).substr(0, value.find(',')));
            // Quotes come off after the list is cut at the comma: '"Courier New", monospace' is
            // first '"Courier New"' and then the bare name.
            while (!fam.empty() && (fam.front() == '"' || fam.front() == '\''))
                fam.remove_prefix(1);
            while (!fam.empty() && (fam.back() == '"' || fam.back() == '\''))
                fam.remove_suffix(1);
            std::string lf = core_base::text::ascii_lower(fam);
            // The generic families and the CSS-wide words name no actual font, so the empty branch
            // keeps the inherited one.
            if (fam.empty() || lf == "inherit" || lf == "initial" || lf == "serif" ||
                lf == "sans-serif") {
            } else if (model::is_mono(fam) || lf == "monospace") {
                f.code = true;
            } else {
                f.font = std::string(fam);
            }
        } else if (prop == "text-align") {
            if (auto a = align_word(lv, true); a != kNoAlign)
                el.align = a;
        } else if (prop == "background" || prop == "background-color") {
            // The shorthand may hold other words besides the colour, so the first word that parses
            // as one is taken: "no-repeat #ffff00" gives yellow. If none does, the inherited
            // background stays.
            any_css_word(value, [&](std::string_view w) {
                auto c = model::parse_color(w);
                if (c)
                    f.background = c;
                return c.has_value();
            });
        } else if (prop == "line-height") {
            // Percentages and bare numbers have to be tried before css_len_pt, which would read
            // them as lengths. "150%" and "1.5" both become the multiple 1.5 under rule 0, while
            // "18px" becomes 13.5 pt under rule 2. Zero, negative and unreadable values change
            // nothing.
            if (lv == "normal") {
                el.spacing_rule = -1;
            } else if (!lv.empty() && lv.back() == '%') {
                if (auto n = css_number(std::string_view(lv).substr(0, lv.size() - 1));
                    n && *n > 0 && std::isfinite(*n)) {
                    el.spacing_rule = 0;
                    el.spacing = static_cast<float>(*n / 100);
                }
            } else if (auto n = css_number(lv); n && *n > 0 && std::isfinite(*n)) {
                el.spacing_rule = 0;
                el.spacing = static_cast<float>(*n);
            } else if (auto pt = css_len_pt(lv); pt && *pt > 0) {
                el.spacing_rule = 2;
                el.spacing = *pt;
            }
        } else if (prop == "white-space") {
            // Covers "pre", "pre-wrap" and "pre-line" alike; other values, such as "normal",
            // switch off what was inherited.
            el.pre = lv.size() >= 3 && lv.starts_with("pre");
        } else if (prop == "break-before" || prop == "page-break-before") {
            el.break_before = lv == "page" || lv == "always";
        } else if (prop == "break-after" || prop == "page-break-after") {
            el.break_after = lv == "page" || lv == "always";
        } else if (prop == "vertical-align") {
            // Both flags are set each time, so "baseline" or a cell's "top" clears a raised or
            // lowered position taken from the parent.
            f.sup = lv == "super";
            f.sub = lv == "sub";
        } else if (prop == "text-decoration" || prop == "text-decoration-line") {
            // "none" is handled first, so it clears the inherited lines before words in the same
            // value add theirs. Without "none" the inherited lines stay: "underline" inside struck
            // text gives both.
            if (lv.find("none") != std::string::npos)
                f.underline = f.strike = false;
            if (lv.find("underline") != std::string::npos)
                f.underline = true;
            if (lv.find("line-through") != std::string::npos)
                f.strike = true;
        }
    }
    // A cell's vertical alignment is read from every declaration, past the
    // pieces the formatting is taken from.
    for (const auto& [prop, value] : style_decls(*style, std::numeric_limits<std::size_t>::max()))
        if (prop == "vertical-align")
            if (auto v = v_align(core_base::text::ascii_lower(value)))
                css_valign = v;
    // The last readable value wins; an unreadable one after it does not clear it.
    return css_valign;
}

// A table, row or cell element starts its part of the innermost table; a
// cell takes its shading from the element's background.
void open_table_part(Builder& b, std::uint8_t kind, const Attrs& attrs, model::Fmt& f,
                     const std::optional<model::VAlign>& css_valign, bool header) {
    // Must run before the element is pushed: the stack then holds only its ancestors, and the
    // background removed from `f` is still missing when the element is stored. Rows and cells use
    // tables.back(), so start_tag turns them into plain blocks when no table is open.
    if (kind == kTable) {
        b.tables.push_back(TableB{{}, std::nullopt, has_border(attrs, true)});
    } else if (kind == kRow) {
        TableB& t = b.tables.back();
        // A row still being built is moved into the table before the new one starts, which keeps
        // its cells and the order of the rows.
        if (t.row) {
            t.rows.push_back(std::move(*t.row));
            t.row.reset();
        }
    } else if (kind == kCell) {
        TableB& t = b.tables.back();
        // Borders are kept per table, so one bordered cell turns them on for all of it.
        if (has_border(attrs, false))
            t.border = true;
        bool row_open = false;
        for (std::size_t i = b.stack.size(); i-- > 0;) {
            // A row beyond the nearest table belongs to an outer table and does not count for this
            // cell.
            if (b.stack[i].kind == kTable)
                break;
            if (b.stack[i].kind == kRow) {
                row_open = true;
                break;
            }
        }
        if (!row_open) {
            if (t.row)
                t.rows.push_back(std::move(*t.row));
            t.row.emplace();
        }
        model::Cell cell;
        std::optional<model::Rgb> shade;
        if (const std::string* bg = find_attr(attrs, "bgcolor"))
            shade = model::parse_color(*bg);
        // A readable bgcolor wins over the background. `f` includes what the cell inherited, so a
        // colour set on the row reaches its cells this way. The background is then cleared, or the
        // text in the cell would carry the same colour again.
        cell.shading = shade ? shade : f.background;
        f.background.reset();
        if (const std::string* va = find_attr(attrs, "valign"))
            cell.valign = v_align(*va);
        // CSS wins over the valign attribute, but only when it named a known position.
        if (css_valign)
            cell.valign = css_valign;
        if (const std::string* cs = find_attr(attrs, "colspan")) {
            // Any unsigned number, however long: past 63 it spans 63.
            auto n = core_base::text::plus_digits(core_base::text::trim_white_space(*cs));
            // Missing digits and zero both mean one column; "2" stays 2 and "100" becomes 63. The
            // minimum is taken in 64 bits, before the narrowing cast.
            cell.colspan = !n || *n == 0 ? 1 : static_cast<std::uint32_t>(std::min<std::uint64_t>(*n, 63));
        }
        if (const std::string* rs = find_attr(attrs, "rowspan")) {
            auto n = parse_int(*rs);
            // Zero or an unreadable number means one row, and "5000" is cut to 1000.
            cell.rowspan = !n || *n == 0 ? 1 : std::min<std::uint32_t>(*n, 1000);
        }
        cell.header = header;
        b.cells.push_back(std::move(cell));
        b.containers.emplace_back();
    }
}

} // namespace

// Reads the same table as start_tag; inline and unlisted names give 255 and level 0. The kind of
// an open element can differ from this, since start_tag turns a cell outside any table into a
// plain block.
std::pair<std::uint8_t, std::uint8_t> block_kind(std::string_view n) {
    const TagRule& rule = tag_rule(n);
    return {rule.kind, rule.level};
}
void Builder::picture(const Attrs& attrs) {
    std::string alt;
    if (const std::string* a = find_attr(attrs, "alt"))
        alt = *a;
    std::optional<float> w, h;
    // Attributes are in pixels and the picture is sized in points: width="96" becomes 72. The
    // style is read afterwards and overrides either side on its own; a side given by neither stays
    // empty for picture_inline to work out.
    if (auto px = px_attr(attrs, "width"))
        w = *px * 0.75f;
    if (auto px = px_attr(attrs, "height"))
        h = *px * 0.75f;
    if (const std::string* style = find_attr(attrs, "style"))
        for (const auto& [prop, value] : style_decls(*style)) {
            if (prop == "width") {
                if (auto pt = css_len_pt(value))
                    w = pt;
            } else if (prop == "height") {
                if (auto pt = css_len_pt(value))
                    h = pt;
            }
        }
    std::optional<model::PictureBytes> bytes;
    if (const std::string* src = find_attr(attrs, "src")) {
        std::string_view s = *src;
        while (!s.empty() && core_base::text::is_ascii_space(s.front()))
            s.remove_prefix(1);
        // A data URI is decoded here and never handed to the loader, even when decoding fails.
        // Other sources need a loader, and without one the picture has no bytes.
        if (s.size() > 4 && s.starts_with("data:")) {
            if (auto data = model::data_uri(s))
                bytes = model::PictureBytes(std::move(*data));
        } else if (loader && *loader) {
            bytes = (*loader)(core_base::text::trim_ascii(s));
        }
    }
    // The optional and the pointer inside it can each be empty, so both are tested. `alt` is
    // passed as a copy because it is still needed below if picture_inline finds no known image
    // format.
    if (bytes && *bytes)
        if (auto pic = picture_inline(w, h, alt, *bytes)) {
            current_para().inlines.emplace_back(std::move(*pic));
            return;
        }
    // With no usable picture the alternative text stands in for it, in the formatting of the
    // surrounding text. When that is empty too, current_para is not called and the tag leaves no
    // trace.
    if (!alt.empty())
        current_para().push_text(alt, inner_fmt());
}

bool StartTags::meta(Builder& b, const Attrs& attrs) {
    const std::string* n = find_attr(attrs, "name");
    const std::string* c = find_attr(attrs, "content");
    // A missing name gives an empty key, which matches none of the fields. Of repeated entries the
    // last one wins, and one without content stores an empty string.
    std::string key = n ? core_base::text::ascii_lower(*n) : std::string();
    std::string content = c ? *c : std::string();
    if (key == "author")
        b.meta.author = content;
    else if (key == "subject")
        b.meta.subject = content;
    else if (key == "keywords")
        b.meta.keywords = content;
    else if (key == "description")
        b.meta.description = content;
    return true;
}

bool StartTags::title(Builder& b, const Attrs&) {
    // Starts with an empty buffer, dropping whatever an earlier title left there. Returning false
    // lets the element open.
    b.title_buf = std::string();
    return false;
}

// A named anchor where the element starts, outside the head.
bool StartTags::anchor(Builder& b, const Attrs& attrs) {
    if (b.head_open())
        return false;
    // The id goes before the name, which is looked at only when there is no id at all; an empty id
    // therefore gives no anchor. The result is false in each case, so that the link element still
    // opens after the anchor.
    const std::string* id = find_attr(attrs, "id");
    if (!id)
        id = find_attr(attrs, "name");
    if (id && !id->empty())
        b.current_para().inlines.emplace_back(model::Anchor{*id});
    return false;
}

bool StartTags::line_break(Builder& b, const Attrs&) {
    // In preformatted text a break ends the paragraph. current_para is called first so that there
    // is a paragraph to finish even when the line is empty; elsewhere the break is a newline
    // within the paragraph.
    if (b.pre_open()) {
        b.current_para();
        b.finish_para();
    } else {
        b.current_para().push_text("\n", b.inner_fmt());
    }
    return true;
}

bool StartTags::rule(Builder& b, const Attrs&) {
    // Text gathered so far has to be finished first, or the rule would land ahead of it.
    b.finish_para();
    model::Para hr;
    hr.kind = model::ParaKind::Rule;
    b.file_block(std::move(hr));
    return true;
}

bool StartTags::word_break(Builder& b, const Attrs&) {
    // These bytes are U+200B, the zero width space, in UTF-8: a place where the line may break
    // without showing anything.
    b.current_para().push_text("\xE2\x80\x8B", b.inner_fmt());
    return true;
}

bool StartTags::image(Builder& b, const Attrs& attrs) {
    b.picture(attrs);
    return true;
}

// For elements without content or an end tag, which would otherwise stay on the stack and take in
// the text after them.
bool StartTags::nothing(Builder&, const Attrs&) {
    return true;
}

void Builder::start_tag(const std::string& tag, const Attrs& attrs, bool self_closing) {
    const TagRule& rule = tag_rule(tag);
    // Elements are closed first, so the tag's action and the inherited formatting below see the
    // stack as it is after the implied ends: a second <p> takes nothing from the first.
    if (rule.closes)
        close_implied(*this, rule.closes);
    if (rule.act && rule.act(*this, attrs))
        return;
    if (self_closing && rule.kind == 255 && !rule.opens_empty)
        return;
    // At the limit the tag opens no element, though its implied ends and its action have already
    // taken effect.
    if (stack.size() >= kMaxOpen)
        return;

    std::uint8_t kind = rule.kind == 255 ? kInline : rule.kind;
    if ((kind == kTable || kind == kRow || kind == kCell) && tables.size() >= 8)
        kind = kBlock;
    // open_table_part takes the innermost table without checking that there is one, so a stray row
    // or cell has to become a block here.
    if ((kind == kRow || kind == kCell) && tables.empty())
        kind = kBlock;
    // Text before a block belongs to the paragraph in front of it, so that one is finished before
    // the new element is in place.
    if (kind != kInline)
        finish_para();

    El el;
    el.name = tag;
    el.kind = kind;
    el.level = rule.level;
    if (!stack.empty()) {
        // Only the formatting and the white space mode are copied from the parent; alignment,
        // spacing and breaks are not.
        el.fmt = stack.back().fmt;
        el.pre = stack.back().pre;
    }
    if (rule.format)
        rule.format(el.fmt, attrs);
    if (rule.align_attr)
        if (const std::string* a = find_attr(attrs, "align"))
            el.align = align_word(*a, false);
    // The sources are applied from weakest to strongest: the align attribute, the tag's own
    // alignment, then the inline style. <center style="text-align:right"> is therefore
    // right-aligned.
    if (rule.align != kNoAlign)
        el.align = rule.align;
    const std::optional<model::VAlign> css_valign = apply_inline_style(el, attrs);
    // Set after the style, so a white-space declaration on a <pre> itself can't turn it off; one
    // on an element inside it still can.
    if (kind == kPre)
        el.pre = true;
    open_table_part(*this, kind, attrs, el.fmt, css_valign, rule.header_cell);
    push_el(std::move(el));
}

} // namespace scribola_formats::html
