// The ODT reader's passes before the body: events out of the XML reader,
// the style definitions, page layouts and master pages, header and footer
// collection, metadata, and the lookups along style chains.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core_base/text.hpp"
#include "odt/odt_reader.hpp"
#include "scribola_formats/html.hpp"
#include "scribola_formats/mathml.hpp"
#include "scribola_formats/values.hpp"

namespace scribola_formats::odt {

namespace text = core_base::text;

// ---- events -----------------------------------------------------------------

namespace {

// The prefixes the format's own writers give its namespaces.
constexpr std::pair<std::string_view, std::string_view> USUAL_PREFIXES[] = {
    {"urn:oasis:names:tc:opendocument:xmlns:office:1.0", "office"},
    {"urn:oasis:names:tc:opendocument:xmlns:style:1.0", "style"},
    {"urn:oasis:names:tc:opendocument:xmlns:text:1.0", "text"},
    {"urn:oasis:names:tc:opendocument:xmlns:table:1.0", "table"},
    {"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0", "draw"},
    {"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0", "fo"},
    {"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0", "svg"},
    {"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0", "number"},
    {"urn:oasis:names:tc:opendocument:xmlns:meta:1.0", "meta"},
    {"urn:oasis:names:tc:opendocument:xmlns:chart:1.0", "chart"},
    {"urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0", "dr3d"},
    {"urn:oasis:names:tc:opendocument:xmlns:form:1.0", "form"},
    {"urn:oasis:names:tc:opendocument:xmlns:script:1.0", "script"},
    {"urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0", "loext"},
    {"http://www.w3.org/1999/xlink", "xlink"},
    {"http://purl.org/dc/elements/1.1/", "dc"},
    {"http://www.w3.org/1998/Math/MathML", "math"},
};

} // namespace

// Reads one part with the XML reader and hands every start, end and text event to f. It returns an
// empty string when the part ends cleanly and the reader's message when it does not; events before
// the error have already reached f, so a caller that ignores the result keeps what was read so
// far. The views inside an Ev hold only during the call to f, so a handler that keeps a name or
// value must copy it.
std::string pump(std::string_view bytes, const std::function<void(const Ev &)> &f) {
    xml::Options opt;
    opt.tolerate_unknown_references = true;
    // A tag's attributes beyond the 128th are passed over.
    opt.max_attributes = 128;
    // The passes keep no stack per element: the body converter ignores what
    // lies deeper than its own limit but still takes its text, so nesting
    // must not end the part here first.
    opt.max_depth = std::numeric_limits<std::size_t>::max();
    xml::Reader r(bytes, opt);
    // Declared outside the loop because ev.attrs is a span over this vector. It must outlive the
    // switch below and stay unchanged until f returns.
    std::vector<xml::Attr> attrs;
    // A deque, because push_back leaves its earlier strings where they are. One event can mend
    // several names and values, and views of the first must survive the adding of the later ones;
    // a growing vector would move them.
    std::deque<std::string> mended; // names and values that were not UTF-8
    // Gives valid UTF-8 back as it is, with no copy. Anything else is stored in its lossy form,
    // and the view then points into that stored copy.
    auto fix = [&](std::string_view s) -> std::string_view {
        if (text::utf8_valid(s))
            return s;
        mended.push_back(text::utf8_lossy(s));
        return mended.back();
    };
    // The passes know names by the prefixes the format's writers use. A
    // file that binds one of its namespaces to a prefix of its own (an XML
    // library's "ns0") has its names read with the usual prefix instead:
    // the namespace is what names an element, not the letters before it.
    // (Declarations are taken for the whole part, not per element.)
    std::vector<std::pair<std::string, std::string_view>> renamed;
    std::deque<std::string> named;
    // Swaps a file's own prefix for the usual one. With "ns0" bound to the text namespace, "ns0:p"
    // is read as "text:p", while a name with no colon or an unlisted prefix passes unchanged. When
    // nothing is renamed it returns at once.
    auto usual = [&](std::string_view name) -> std::string_view {
        if (renamed.empty())
            return name;
        const std::size_t colon = name.find(':');
        if (colon == std::string_view::npos)
            return name;
        for (const auto &[own, canon] : renamed)
            if (name.substr(0, colon) == own) {
                named.push_back(std::string(canon) + std::string(name.substr(colon)));
                return named.back();
            }
        return name;
    };
    for (;;) {
        // The mended and renamed strings of the last event are dropped here, after f has finished
        // with them. Memory stays bound to one event, however long the part is.
        mended.clear();
        named.clear();
        Ev ev;
        switch (r.next()) {
        case xml::Event::Start:
            ev.kind = Ev::Kind::Start;
            for (const auto &a : r.attrs()) {
                // Default declarations, a plain "xmlns" with no prefix, do not match here. The
                // list of renamed prefixes stops growing at 64 entries, since each prefixed name
                // is compared against the list.
                if (!a.name.starts_with("xmlns:") || renamed.size() >= 64)
                    continue;
                const std::string_view own = a.name.substr(6);
                // A file that already uses the usual prefix adds nothing to the list, so for such
                // files the renaming costs one check per name.
                for (const auto &[uri, canon] : USUAL_PREFIXES)
                    if (a.value == uri && own != canon) {
                        // A prefix bound again to another of the listed namespaces drops its older
                        // entry first. The list thus holds one meaning per prefix, and usual()
                        // need not care about the order of entries.
                        std::erase_if(renamed, [&](const auto &e) { return e.first == own; });
                        renamed.emplace_back(std::string(own), canon);
                    }
            }
            // The name is read after the loop over the declarations, because an element may
            // declare the very prefix it is written with, as a part's root usually does. Read
            // earlier, the root's own name would keep its foreign prefix.
            ev.name = usual(fix(r.name()));
            attrs.clear();
            for (const auto &a : r.attrs())
                attrs.push_back({usual(fix(a.name)), fix(a.value)});
            ev.attrs = attrs;
            break;
        case xml::Event::End:
            ev.kind = Ev::Kind::End;
            ev.name = usual(fix(r.name()));
            break;
        case xml::Event::Text:
            // A text comes as one event with its references resolved, not
            // cut at each reference: a handler that takes one text as one
            // value (a keyword, a field's setting) would otherwise take
            // "y&amp;z" as three.
            ev.kind = Ev::Kind::Text;
            if (r.cdata())
                ev.text = fix(r.text());
            else if (text::utf8_valid(r.text()))
                ev.text = r.text();
            break;
        case xml::Event::Eof:
            return {};
        case xml::Event::Error:
            return r.error(); // it says where
        }
        f(ev);
    }
}

// Finds an attribute by its full name in the usual spelling, such as "style:name". The first match
// wins. An absent attribute gives none while an empty one gives an empty view, and several callers
// treat the two differently. The result points into the event and ends with it.
std::optional<std::string_view> attr(std::span<const xml::Attr> attrs, std::string_view name) {
    for (const auto &a : attrs)
        if (a.name == name)
            return a.value;
    return std::nullopt;
}

// Cuts at the last colon, so "text:p" gives "p" and a name without a colon comes back whole. The
// prefix is lost, so callers that need it test it with has_prefix as well.
std::string_view local_name(std::string_view q) {
    auto c = q.rfind(':');
    return c == std::string_view::npos ? q : q.substr(c + 1);
}

// The colon must follow at once: "style" matches "style:name" but not "styles:name". The size test
// comes first and keeps the index behind the prefix in range.
bool has_prefix(std::string_view q, std::string_view prefix) {
    return q.size() > prefix.size() && q.substr(0, prefix.size()) == prefix &&
           q[prefix.size()] == ':';
}

// ---- values ---------------------------------------------------------------------

std::optional<std::uint64_t> parse_u64(std::string_view t) { return sheet::parse_u64(t); }

// A number above 255 gives none; it is not held to 255. So "256" counts as unreadable, just like a
// word.
std::optional<std::uint8_t> parse_u8(std::string_view t) {
    auto v = parse_int(t);
    if (!v || *v > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(*v);
}

namespace {

// A list level as the document shows it: the numbers of as many levels as

// A tab stop as the format writes it: its place, kind and leader.
std::optional<scribola_doc::props::TabStop> tab_stop_of(std::span<const xml::Attr> a) {
    using A = scribola_doc::props::TabAlign;
    using L = scribola_doc::props::TabLeader;
    // The position is what makes a tab stop: without a readable one, or with one more than 1584
    // points (22 inches) to either side, there is no stop and the caller adds nothing.
    auto at = attr(a, "style:position");
    auto pos = at ? parse_len(*at) : std::nullopt;
    if (!pos || *pos < -1584 || *pos > 1584)
        return std::nullopt;
    scribola_doc::props::TabStop t;
    t.pos = *pos;
    // With no type given the stop keeps the default alignment of TabStop. A type that is given but
    // not known here counts as left.
    if (auto v = attr(a, "style:type"))
        t.align = *v == "right" ? A::Right : *v == "center" ? A::Center : *v == "char" ? A::Decimal : A::Left;
    // The leader's own character wins over the line style. Only when that character is missing or
    // blank does the style decide, so "-" with a dotted style gives a hyphen leader. A character
    // with no match, such as "*", becomes dots.
    const auto text = attr(a, "style:leader-text");
    const auto line = attr(a, "style:leader-style");
    if (text && !text::trim_white_space(*text).empty())
        t.leader = *text == "." ? L::Dot : *text == "-" ? L::Hyphen : *text == "_" ? L::Underscore
                 : *text == "\xC2\xB7" ? L::MiddleDot : L::Dot;
    else if (line && *line != "none")
        t.leader = *line == "solid" ? L::Underscore : *line == "dash" ? L::Hyphen : L::Dot;
    return t;
}

// A number format as the format writes it: "1", "a", "A", "i", "I"; empty
// for none.
scribola_doc::section::NumFormat num_format_of(std::string_view f) {
    using F = scribola_doc::section::NumFormat;
    // The five cases are exact and case matters, since "a" and "A" name different formats. "1" has
    // no case of its own: it falls to Decimal along with whatever else is not listed.
    return f.empty()  ? F::None
           : f == "a" ? F::LowerLetter
           : f == "A" ? F::UpperLetter
           : f == "i" ? F::LowerRoman
           : f == "I" ? F::UpperRoman
                      : F::Decimal;
}

// it displays, joined by full stops, between its prefix and suffix.
model::ListLevelDef level_def(std::string_view local, std::span<const xml::Attr> a, std::size_t level) {
    using F = scribola_doc::section::NumFormat;
    // The level counts from nought here, while the labels written into def.text count from one.
    // The caller has already turned the file's one-based level into this form.
    model::ListLevelDef def;
    // Every level style that is not a numbered one becomes a bullet, an image level included.
    // Without a bullet character of its own it shows the round bullet U+2022.
    if (local != "list-level-style-number") {
        def.format = F::Bullet;
        auto c = attr(a, "text:bullet-char");
        def.text = c && !c->empty() ? std::string(*c) : std::string("\xE2\x80\xA2");
        return def;
    }
    // A missing number format is read like an empty one: the level has no number, and its label is
    // made of the prefix and suffix alone.
    const auto fmt = attr(a, "style:num-format");
    def.format = num_format_of(fmt ? *fmt : std::string_view());
    if (auto v = attr(a, "text:start-value"))
        if (auto n = parse_int(*v); n && *n <= 32767)
            def.start = *n;
    // How many levels the label shows, one unless the file says more. It cannot pass level + 1,
    // because the loop below starts at level + 1 - shown and an unsigned count would wrap below
    // nought.
    std::size_t shown = 1;
    if (auto v = attr(a, "text:display-levels"))
        if (auto n = parse_int(*v); n && *n > 0)
            shown = std::min<std::size_t>(*n, level + 1);
    // The label is built from nothing, so a default text of ListLevelDef cannot end up in front of
    // the prefix.
    def.text.clear();
    if (auto v = attr(a, "style:num-prefix"))
        def.text += *v;
    if (def.format != F::None)
        for (std::size_t l = level + 1 - shown; l <= level; ++l) {
            // Each shown level is a percent sign and its number, with full stops between. For the
            // third level (level 2) showing two levels, l runs from 1 to 2 and gives "%2.%3"; with
            // "(" and ")" as prefix and suffix the label text is "(%2.%3)".
            if (l > level + 1 - shown)
                def.text += '.';
            def.text += '%';
            def.text += static_cast<char>('1' + l);
        }
    if (auto v = attr(a, "style:num-suffix"))
        def.text += *v;
    return def;
}

// Reads a whole number text or nothing: "12pt" fails because characters are left over. A leading
// plus is taken off by hand, since std::from_chars does not accept one, and the finite test
// refuses the words "inf" and "nan", which it does accept.
std::optional<float> parse_float(std::string_view t) {
    if (!t.empty() && t[0] == '+')
        t.remove_prefix(1);
    if (t.empty() || t[0] == '+')
        return std::nullopt;
    float v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::string_view trimmed(std::string_view s) { return text::trim_white_space(s); }

bool is_none(std::string_view v) { return text::ascii_iequal(trimmed(v), "none"); }

// A border as the file writes it ("0.5pt solid #000000", "none"): its
// width, line and colour; none draws no line.
scribola_doc::props::Border border_of(std::string_view v) {
    // The words of a border may come in any order, as each is known by its look: a "#" starts a
    // colour, a digit starts a width, and the rest name a line.
    scribola_doc::props::Border b;
    std::string_view rest = trimmed(v);
    bool line = false;
    while (!rest.empty()) {
        // With no space left, find gives npos, and the smaller of that and the size makes the last
        // word run to the end of the text.
        const std::size_t end = std::min(rest.find(' '), rest.size());
        const std::string_view word = rest.substr(0, end);
        rest = trimmed(rest.substr(end));
        if (word.empty())
            continue;
        if (word.front() == '#') {
            b.color = model::parse_color(word);
        } else if (auto w = parse_len(word); w && std::isdigit(static_cast<unsigned char>(word.front()))) {
            // Widths past 12 points are held to 12, not refused, so a very thick line is still
            // drawn.
            b.width = std::clamp(*w, 0.0f, 12.0f);
        } else if (text::ascii_iequal(word, "double")) {
            b.style = scribola_doc::props::BorderStyle::Double;
            line = true;
        } else if (!text::ascii_iequal(word, "none") && !text::ascii_iequal(word, "hidden")) {
            // A line word this code does not tell apart, such as "dashed" or "dotted", is drawn as
            // a single line, so the border stays visible even though its pattern is lost.
            b.style = scribola_doc::props::BorderStyle::Single;
            line = true;
        }
    }
    // A border needs both a line word and a width above nought. "0.5pt none #000000" has a width
    // but no line, so the empty border comes back without the width or colour already read.
    if (!line || b.width <= 0)
        return scribola_doc::props::Border{};
    return b;
}

// The four sides a style gives (top, left, bottom, right): one value for
// every side, then each side's own.
template <class T, class Read>
std::array<std::optional<T>, 4> four_sides(std::span<const xml::Attr> a, const char *all, const char *const (&names)[4],
                                           Read read) {
    // The order is top, left, bottom, right, and the names passed in must follow it, because
    // callers pick sides by index. A padding of "2pt" with a left padding of "5pt" gives 2, 5, 2,
    // 2. A side whose value cannot be read keeps what the common value gave it.
    std::array<std::optional<T>, 4> sides{};
    if (auto v = attr(a, all))
        if (auto x = read(*v))
            sides.fill(*x);
    for (std::size_t i = 0; i < 4; ++i)
        if (auto v = attr(a, names[i]))
            if (auto x = read(*v))
                sides[i] = *x;
    return sides;
}

// Negative and unreadable paddings count as not given, and large ones are held to 1584 points. The
// result tells a side that was left out from one given as nought, which the callers need for their
// own defaults.
std::array<std::optional<float>, 4> padding_sides(std::span<const xml::Attr> a) {
    static const char *const names[] = {"fo:padding-top", "fo:padding-left", "fo:padding-bottom", "fo:padding-right"};
    return four_sides<float>(a, "fo:padding", names, [](std::string_view v) -> std::optional<float> {
        if (auto w = parse_len(v); w && *w >= 0)
            return std::min(*w, 1584.0f);
        return std::nullopt;
    });
}

// A side written as "none" yields a border that is present but draws nothing, not an empty
// optional. That lets it override the common value, so code that draws must ask visible() and not
// just whether a side is there.
std::array<std::optional<scribola_doc::props::Border>, 4> border_sides(std::span<const xml::Attr> a) {
    static const char *const names[] = {"fo:border-top", "fo:border-left", "fo:border-bottom", "fo:border-right"};
    return four_sides<scribola_doc::props::Border>(
        a, "fo:border", names, [](std::string_view v) { return std::optional(border_of(v)); });
}

// The first family of a list, without quotes.
std::string first_family(std::string_view v) {
    // With no comma, substr takes the whole value. "'My Font', serif" gives My Font. The result
    // may be empty, for an empty value or one of quotes alone, and the callers test for that
    // before they use it.
    auto comma = v.find(',');
    std::string_view f = trimmed(v.substr(0, comma));
    while (!f.empty() && (f.front() == '\'' || f.front() == '"'))
        f.remove_prefix(1);
    while (!f.empty() && (f.back() == '\'' || f.back() == '"'))
        f.remove_suffix(1);
    return std::string(f);
}

// "start" and "end" are taken as left and right whatever the text's direction. Other words give
// none, so that the caller can leave an inherited alignment in place.
std::optional<model::Align> align_of(std::string_view v) {
    std::string a = text::ascii_lower(trimmed(v));
    if (a == "start" || a == "left")
        return model::Align::Left;
    if (a == "center")
        return model::Align::Center;
    if (a == "end" || a == "right")
        return model::Align::Right;
    if (a == "justify")
        return model::Align::Justify;
    return std::nullopt;
}

// A value written as a percentage ("85%"), the number before the sign;
// none for any other value.
std::optional<float> percent_of(std::string_view v) {
    const std::string_view t = trimmed(v);
    if (t.empty() || t.back() != '%')
        return std::nullopt;
    // White space is allowed before the sign as well, so "85 %" reads as 85. A lone "%" leaves an
    // empty text, which parse_float refuses.
    return parse_float(trimmed(t.substr(0, t.size() - 1)));
}

// Whether a "fo:break-before" starts a page: "page" does, "auto" and
// "column" say it does not (over a parent's page break); any other value
// says nothing and the parent's stands.
std::optional<bool> page_break_of(std::string_view v) {
    const std::string_view t = trimmed(v);
    if (text::ascii_iequal(t, "page"))
        return true;
    if (text::ascii_iequal(t, "auto") || text::ascii_iequal(t, "column"))
        return false;
    return std::nullopt;
}

// Keeps apart a page number to start from and a word such as "auto". Numbers are held to 32767.
// For a word only the kind is set, and value stays at its default.
PageNumber page_number_of(std::string_view v) {
    PageNumber n;
    if (auto x = parse_int(v)) {
        n.kind = PageNumber::Kind::Number;
        n.value = std::min<std::uint32_t>(*x, 32767);
    } else {
        n.kind = PageNumber::Kind::Text;
    }
    return n;
}

// Tries the names from left to right and stops looking once one is found. The order of the
// arguments is thus the order of preference, and a later name counts only when the earlier ones
// are absent.
template <class... Names>
std::optional<std::string_view> first_attr(std::span<const xml::Attr> attrs, Names... names) {
    std::optional<std::string_view> v;
    ((v ? void() : void(v = attr(attrs, names))), ...);
    return v;
}

} // namespace

// Turns a length into points: "2.54cm" gives 72 and "1in" gives 72 too. A number without a unit is
// taken as points. An unknown unit stays attached to the number and makes parse_float fail, so
// "2em" and "50%" are refused. Negative lengths pass, and each caller sets its own range.
std::optional<float> parse_len(std::string_view raw) {
    std::string t = text::ascii_lower(trimmed(raw));
    std::string_view s = t;
    float scale = 1;
    if (s.size() > 1) {
        static constexpr std::pair<std::string_view, float> units[] = {
            {"pt", 1.0f},           {"in", 72.0f},  {"cm", 72.0f / 2.54f},
            {"mm", 72.0f / 25.4f}, {"pc", 12.0f}, {"px", 0.75f}};
        for (const auto &[u, k] : units)
            if (s.size() >= u.size() && s.substr(s.size() - u.size()) == u) {
                // The rest is trimmed again once the unit is off, so that "1 cm" reads like "1cm".
                s = trimmed(s.substr(0, s.size() - u.size()));
                scale = k;
                break;
            }
    }
    auto v = parse_float(s);
    if (!v)
        return std::nullopt;
    // The number was finite before scaling, but a huge one in inches can overflow once multiplied
    // by 72, hence the second finite test.
    float r = *v * scale;
    if (!std::isfinite(r))
        return std::nullopt;
    return r;
}

// Numeric weights from 600 up count as bold, so 500 does not. A value that is neither "bold" nor a
// number is not bold.
bool is_bold(std::string_view value) {
    std::string_view v = trimmed(value);
    if (text::ascii_iequal(v, "bold"))
        return true;
    auto n = parse_int(v);
    return n && *n >= 600;
}

bool is_italic(std::string_view value) {
    std::string_view v = trimmed(value);
    return text::ascii_iequal(v, "italic") || text::ascii_iequal(v, "oblique");
}

// Yields at least one column. A missing, unreadable or zero count leaves 1, a count past 45 is
// held there, and the gap is half an inch (36 points) unless a readable one is given.
Columns read_columns(std::span<const xml::Attr> attrs) {
    Columns c;
    c.count = 1;
    if (auto v = attr(attrs, "fo:column-count"))
        if (auto n = parse_int(*v); n && *n > 0)
            c.count = std::min<std::uint32_t>(*n, 45);
    c.space = 36;
    if (auto v = attr(attrs, "fo:column-gap"))
        if (auto g = parse_len(*v); g && *g >= 0)
            c.space = std::min(*g, 1584.0f);
    return c;
}

// The three numbers of a part are its relative width, its start indent and its end indent, in that
// order; set_column_widths reads them by index. The width is a share such as "3*", not a length,
// and stays 0 when it is missing or unreadable.
ColumnPart read_column_part(std::span<const xml::Attr> attrs) {
    ColumnPart part{0, 0, 0};
    if (auto v = attr(attrs, "style:rel-width")) {
        std::string_view t = trimmed(*v);
        if (!t.empty() && t.back() == '*')
            t.remove_suffix(1);
        if (auto n = parse_int(t); n && *n > 0)
            part[0] = float(*n);
    }
    for (const auto &[k, name] : {std::pair{1, "fo:start-indent"}, std::pair{2, "fo:end-indent"}})
        if (auto v = attr(attrs, name))
            if (auto x = parse_len(*v); x && *x >= 0)
                part[std::size_t(k)] = std::min(*x, 1584.0f);
    return part;
}

// Turns the columns' shares into widths in points. When the parts do not match the column count,
// or the text width is not above nought, it changes nothing and the columns stay evenly spaced by
// c.space. Because the comparison is negated, a NaN width is turned away too.
void set_column_widths(Columns &c, const std::vector<ColumnPart> &parts, float text_width) {
    if (c.count < 2 || parts.size() != c.count || !(text_width > 0))
        return;
    // For a text width of 468 and shares of 1 and 3 the total is 4, and the columns get 117 and
    // 351 points. An end indent of 9 on the first and a start indent of 9 on the second leave them
    // 108 and 342 wide with a gap of 18.
    double total = 0;
    float least = parts[0][0], most = parts[0][0];
    for (const auto &p : parts) {
        total += p[0];
        least = std::min(least, p[0]), most = std::max(most, p[0]);
    }
    // Equal shares are what writers give even columns, off by one unit.
    if (!(total > 0) || least <= 0 || most - least <= 1)
        return;
    c.widths.clear();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const float share = float(double(text_width) * parts[i][0] / total);
        // The gap after a column is its own end indent plus the next one's start indent. The last
        // column has no gap, and the index i + 1 is read only while there is a next part.
        const float after = i + 1 < parts.size() ? parts[i][2] + parts[i + 1][1] : 0;
        // Indents wider than the share would make a negative width, so a column is kept at least
        // 18 points wide.
        c.widths.emplace_back(std::max(share - parts[i][1] - parts[i][2], 18.0f), after);
    }
}

// The element's presence is what asks for a line between columns. Only a style of "none" takes it
// away again; with no style given the line is drawn.
bool column_sep(std::span<const xml::Attr> attrs) {
    auto v = attr(attrs, "style:style");
    return !(v && *v == "none");
}

// ---- style pass -------------------------------------------------------------------

namespace {

// Collects definitions while the reader walks through a part. start() opens a style or list and
// fills it from the elements inside, and end() stores it in out. The property handlers choose
// their target by what is open at that moment, so start and end must see the events in file order.
struct StylePass {
    Styles &out;
    bool content;
    // Which enclosing elements are open. in_default covers only the default style of the paragraph
    // family and in_table_default that of the table family; defaults of other families set
    // neither, and their text and paragraph properties are passed over.
    bool in_auto = false, in_default = false, in_table_default = false;
    // The style being read, with its name. It reaches out.styles only at its end element, so a
    // part that breaks off in the middle of a style leaves no half-read entry.
    std::optional<std::pair<std::string, StyleInfo>> style{};
    // The list style being read. An empty optional means no list is open or the one in the file
    // has no name, and level styles are then ignored. The outline style is held here under an
    // empty name.
    std::optional<std::pair<std::string, ListLevels>> list{};
    // The full level definitions of the open list, ten while one is open and none otherwise. Code
    // that indexes it checks the size first.
    std::vector<model::ListLevelDef> list_defs{};
    // The level whose properties the elements inside its level style give.
    std::optional<std::size_t> list_level{};

    // Where a list level puts its text and its label. Labels aligned on
    // their own (the newer form) give the text's indent and the label's
    // start before it; the older form gives the label's start from the
    // margin and the room it takes, the text starting after both.
    void list_level_props(std::string_view local, std::span<const xml::Attr> a) {
        // These properties also turn up where no level is open, or after the definitions have been
        // cleared. Both cases end here, before the index is used.
        if (!list_level || *list_level >= list_defs.size())
            return;
        model::ListLevelDef &def = list_defs[*list_level];
        // Lengths beyond 1000 points either way count as not given; they are not held to the
        // limit. A missing or refused length becomes nought where it is used.
        auto length = [&](const char *name) -> std::optional<float> {
            if (auto v = attr(a, name))
                if (auto n = parse_len(*v); n && std::isfinite(*n) && std::abs(*n) <= 1000.0f)
                    return n;
            return std::nullopt;
        };
        if (local == "list-level-label-alignment") {
            // What the element leaves out is nought: the label at the
            // margin, the text after it.
            def.indent = std::max(length("fo:margin-left").value_or(0.0f), 0.0f);
            // The text's first-line indent is negative when the label hangs to its left, so the
            // sign is turned. A left margin of 36 with a text indent of -18 gives an indent of 36
            // and a hanging of 18: the label starts at 18. A positive text indent gives no
            // hanging.
            def.hanging = std::max(-length("fo:text-indent").value_or(0.0f), 0.0f);
            return;
        }
        // In this mode the measures stand in the label-alignment element inside this one, which
        // comes as an event of its own. Going on here would mark the level as measured from the
        // paragraph.
        auto mode = attr(a, "text:list-level-position-and-space-mode");
        if (mode && trimmed(*mode) == "label-alignment")
            return;
        // In the older form a space before of 18 and a label width of 18 put the text at 36 and
        // the label 18 before it. With neither given, the level keeps its default measures and
        // only from_paragraph is set.
        const float before = length("text:space-before").value_or(0.0f);
        const float label = length("text:min-label-width").value_or(0.0f);
        def.from_paragraph = true;
        if (attr(a, "text:space-before") || attr(a, "text:min-label-width")) {
            def.indent = std::max(before + label, 0.0f);
            def.hanging = std::max(label, 0.0f);
        }
    }

    // Text properties have three possible owners, tried in this order: the list level that is
    // open, the paragraph defaults, and the style being read. With none of them open the element
    // has no effect.
    void text_props(std::span<const xml::Attr> a) {
        auto family = first_attr(a, "fo:font-family", "style:font-name");
        auto fixed = [&] {
            auto p = attr(a, "style:font-pitch");
            return p && text::ascii_iequal(trimmed(*p), "fixed");
        };
        if (!style && list_level && *list_level < list_defs.size()) {
            // The label's own font.
            if (family)
                if (std::string f = first_family(*family); !f.empty())
                    list_defs[*list_level].font = f;
            return;
        }
        if (!style) {
            if (!in_default)
                return;
            if (auto k = attr(a, "style:letter-kerning"))
                out.kerning = trimmed(*k) == "true";
            // out.hyphenates tells whether the defaults or a style read so far turn hyphenation
            // on. It is never set back, so a later "false" changes only its own style or the
            // defaults.
            if (auto h = attr(a, "fo:hyphenate")) {
                out.defaults.hyphenate = trimmed(*h) == "true";
                out.hyphenates = out.hyphenates || *out.defaults.hyphenate;
            }
            // A fixed-pitch family is not taken as the document's default font, since such a
            // family stands for code elsewhere in this pass.
            if (family) {
                std::string f = first_family(*family);
                if (!f.empty() && !model::is_mono(f))
                    out.default_font = f;
            }
            if (auto v = attr(a, "fo:font-size"))
                if (auto z = parse_len(*v); z && *z >= 1.0f && *z <= 1638.0f)
                    out.defaults.size = *z;
            if (auto v = attr(a, "fo:color"))
                if (auto c = model::parse_color(*v))
                    out.defaults.color = *c;
            return;
        }
        // From here the values go into the open style. Most fields are optionals, so a value that
        // is left out or cannot be read stays unset, and the lookups along the chain can go on to
        // the parent.
        StyleInfo &s = style->second;
        // The plain weight comes first; the one for Asian scripts and then the one for complex
        // scripts are asked only when those before them are absent. The font style below follows
        // the same order.
        if (auto v = first_attr(a, "fo:font-weight", "style:font-weight-asian",
                                "style:font-weight-complex"))
            s.bold = is_bold(*v);
        if (auto v = first_attr(a, "fo:font-style", "style:font-style-asian",
                                "style:font-style-complex"))
            s.italic = is_italic(*v);
        if (auto v = first_attr(a, "style:text-underline-style", "style:text-underline-type"))
            s.underline = !is_none(*v);
        if (auto v = first_attr(a, "style:text-line-through-style", "style:text-line-through-type"))
            s.strike = !is_none(*v);
        // The first word carries the raise, either a keyword or a percentage; the second, the size
        // of the raised text, is not used. "super 58%" and "33% 58%" give superscript and "-33%
        // 58%" subscript. "0% 100%" sets both to false, which switches off a parent's raise.
        if (auto v = attr(a, "style:text-position")) {
            const auto words = core_base::text::white_space_words(*v);
            std::string_view token = words.empty() ? std::string_view() : words.front();
            std::string_view num = token;
            while (!num.empty() && num.back() == '%')
                num.remove_suffix(1);
            float n = parse_float(num).value_or(0);
            s.sup = text::ascii_iequal(token, "super") || n > 0;
            s.sub = text::ascii_iequal(token, "sub") || n < 0;
        }
        if (auto v = attr(a, "fo:color"))
            if (auto c = model::parse_color(*v))
                s.color = *c;
        // Only the capitals the model can show are taken: a lower-case or
        // capitalised transform leaves the letters as typed.
        if (auto v = attr(a, "fo:text-transform"))
            s.caps = text::ascii_iequal(trimmed(*v), "uppercase");
        // Other values set an explicit false, which overrides small capitals from a parent style.
        if (auto v = attr(a, "fo:font-variant"))
            s.small_caps = text::ascii_iequal(trimmed(*v), "small-caps");
        if (auto v = attr(a, "fo:hyphenate")) {
            s.hyphenate = trimmed(*v) == "true";
            out.hyphenates = out.hyphenates || *s.hyphenate;
        }
        // "normal" is stored as a spacing of nought, not left unset, so that it cancels a spacing
        // from the parent. Lengths are held to 22 inches either way.
        if (auto v = attr(a, "fo:letter-spacing")) {
            if (text::ascii_iequal(trimmed(*v), "normal"))
                s.letter_spacing = 0.0f;
            else if (auto l = parse_len(trimmed(*v)); l && std::isfinite(*l))
                s.letter_spacing = std::clamp(*l, -1584.0f, 1584.0f);
        }
        if (auto v = attr(a, "style:text-scale"))
            if (auto pct = percent_of(*v); pct && *pct > 0)
                s.text_scale = std::min(*pct, 600.0f);
        if (auto v = attr(a, "fo:background-color"))
            if (auto c = model::parse_color(*v))
                s.highlight = *c;
        // A style holds either a size in points or a share of its parent's size, not both, so
        // setting one clears the other. "80%" is kept as 0.8 until resolve_size_shares can look up
        // the parent. Sizes outside 1 to 1638 points are passed over.
        if (auto v = attr(a, "fo:font-size")) {
            std::string_view t = trimmed(*v);
            if (auto pct = percent_of(t)) {
                // A share of the size the style's parent gives.
                if (*pct > 0 && *pct <= 10000) {
                    s.size_scale = *pct / 100.0f;
                    s.size.reset();
                }
            } else if (auto z = parse_len(t); z && *z >= 1.0f && *z <= 1638.0f) {
                s.size = *z;
                s.size_scale.reset();
            }
        }
        // A fixed-pitch family marks the text as code and is kept by name:
        // the face the file names is set where it is installed.
        if (family) {
            // The mark has three states. A fixed-pitch family sets it, another named family clears
            // it so that a parent's mark ends here, and an empty family name with no fixed pitch
            // leaves it unset.
            std::string f = first_family(*family);
            if (model::is_mono(f) || fixed())
                s.mono = true;
            else if (!f.empty())
                s.mono = false;
            if (!f.empty())
                s.font = f;
        }
    }

    // Spacing, indents and line height, for a style or the defaults.
    static void spacing_props(StyleInfo &s, std::span<const xml::Attr> a) {
        // A length outside the range, or one that cannot be read, leaves the slot as it is. Since
        // the groups below are set to nought first, such a value then counts as nought, not as the
        // parent's.
        auto len = [&](std::string_view name, std::optional<float> &slot) {
            if (auto v = attr(a, name))
                if (auto l = parse_len(*v); l && *l > -1584.0f && *l < 1584.0f)
                    slot = *l;
        };
        // The office suite keeps the space above and below a paragraph as one
        // setting, and its indents on either side and of the first line as
        // another: a style that gives one of a set gives the others as none,
        // not its parent's.
        const bool vertical = attr(a, "fo:margin-top") || attr(a, "fo:margin-bottom");
        const bool sides = attr(a, "fo:margin-left") || attr(a, "fo:margin-right") || attr(a, "fo:text-indent");
        // The zeros go in before the given values are read, or they would wipe them. A style that
        // gives only a top margin of 6pt ends with 6 above and 0 below, and its left and right
        // margins stay unset for the parent to fill.
        if (vertical)
            s.margin_top = s.margin_bottom = 0.0f;
        if (sides)
            s.margin_left = s.margin_right = s.text_indent = 0.0f;
        len("fo:margin-top", s.margin_top);
        len("fo:margin-bottom", s.margin_bottom);
        len("fo:margin-left", s.margin_left);
        len("fo:margin-right", s.margin_right);
        len("fo:text-indent", s.text_indent);
        // A percentage becomes a multiple, so "150%" gives 1.5, and a length such as "14pt" an
        // exact height. The at-least height is looked at only when fo:line-height is absent; an
        // unreadable fo:line-height does not bring it in.
        if (auto v = attr(a, "fo:line-height")) {
            std::string_view t = trimmed(*v);
            if (text::ascii_iequal(t, "normal")) {
                s.line_height = model::LineSpacing::multiple(1.0f);
            } else if (auto pct = percent_of(t)) {
                if (*pct >= 6 && *pct <= 13200)
                    s.line_height = model::LineSpacing::multiple(*pct / 100.0f);
            } else if (auto l = parse_len(t); l && *l >= 1 && *l <= 1584) {
                s.line_height = model::LineSpacing::exactly(*l);
            }
        } else if (auto v = attr(a, "style:line-height-at-least")) {
            if (auto l = parse_len(*v); l && *l >= 0 && *l <= 1584)
                s.line_height = model::LineSpacing::at_least(*l);
        }
        // Counts past 255 are held there because the fields are one byte wide; a plain cast would
        // turn 256 into 0.
        for (auto [name, count] :
             {std::pair{"fo:orphans", &s.orphans}, std::pair{"fo:widows", &s.widows}})
            if (auto v = attr(a, name))
                if (auto n = parse_u64(trimmed(*v)))
                    *count = static_cast<std::uint8_t>(std::min<std::uint64_t>(*n, 255));
    }

    // Needs an open style, as it goes straight to style->second; start() checks that before it
    // calls.
    void para_props(std::span<const xml::Attr> a) {
        StyleInfo &s = style->second;
        spacing_props(s, a);
        if (auto v = attr(a, "fo:text-align"))
            if (auto al = align_of(*v))
                s.align = al;
        if (auto v = attr(a, "fo:break-before"))
            if (auto b = page_break_of(*v))
                s.break_before = b;
        // Only the two words the format defines are taken. Anything else leaves the field unset,
        // so the parent's choice stands.
        if (auto v = attr(a, "fo:keep-with-next")) {
            if (*v == "auto")
                s.keep_with_next = false;
            else if (*v == "always")
                s.keep_with_next = true;
        }
        if (auto v = attr(a, "fo:keep-together")) {
            if (*v == "auto")
                s.keep_together = false;
            else if (*v == "always")
                s.keep_together = true;
        }
        if (auto v = attr(a, "style:page-number"))
            s.page_number = page_number_of(*v);
        // Both spellings are read and the second overrides the first when a style carries both.
        for (const char *name : {"style:contextual-spacing", "loext:contextual-spacing"})
            if (auto v = attr(a, name))
                s.contextual_spacing = trimmed(*v) == "true";
        // border_bottom records that the style names a bottom border at all, while bottom_line
        // below is stored only when border_of finds a line that can be drawn.
        if (auto v = attr(a, "fo:border-bottom"); v && !is_none(*v)) {
            s.border_bottom = true;
            scribola_doc::props::Border line = border_of(*v);
            // A double line is as wide as its two lines and the gap between
            // them ("0.0008in 0.0016in 0.0008in").
            if (auto w = attr(a, "style:border-line-width-bottom");
                w && line.style == scribola_doc::props::BorderStyle::Double) {
                float sum = 0;
                int parts = 0;
                // At most three widths are read, and the loop stops at the first that is missing,
                // unreadable or negative.
                for (std::string_view rest = trimmed(*w); !rest.empty() && parts < 3; ++parts) {
                    const std::size_t end = std::min(rest.find(' '), rest.size());
                    const auto part = parse_len(rest.substr(0, end));
                    if (!part || *part < 0)
                        break;
                    sum += *part;
                    rest = trimmed(rest.substr(end));
                }
                // The sum is used only when all three parts were read, as two of them would not
                // give the full width. For 0.0008in, 0.0016in and 0.0008in it is 0.0032in, about
                // 0.23 points. Otherwise the width from fo:border-bottom stays.
                if (parts == 3)
                    line.width = std::clamp(sum, 0.0f, 12.0f);
            }
            // The .docx and .doc formats hold the room between a line and
            // the text to 31 pt; this format does not.
            for (const char *name : {"fo:padding-bottom", "fo:padding"})
                if (auto pad = attr(a, name)) {
                    if (auto x = parse_len(*pad); x && *x >= 0)
                        line.space = std::min(*x, 1584.0f);
                    // The first padding attribute present decides, even when its value is refused,
                    // so the side's own padding is not replaced by the common one.
                    break;
                }
            if (line.style != scribola_doc::props::BorderStyle::None)
                s.bottom_line = line;
        }
        if (auto v = attr(a, "fo:background-color"))
            if (auto c = model::parse_color(*v))
                s.para_background = *c;
        // A box is stored as soon as one side is mentioned, even if every side says "none". The
        // empty box then differs from an unset one, and a style can take off its parent's borders.
        if (const auto lines = border_sides(a);
            std::any_of(lines.begin(), lines.end(), [](const auto &x) { return x.has_value(); })) {
            const auto pads = padding_sides(a);
            model::Borders box;
            std::optional<scribola_doc::props::Border> *slots[] = {&box.top, &box.left, &box.bottom, &box.right};
            for (std::size_t i = 0; i < 4; ++i)
                if (lines[i] && lines[i]->visible()) {
                    // The room between line and text comes from the same side's padding; both
                    // arrays use the order top, left, bottom, right, as does slots.
                    scribola_doc::props::Border line = *lines[i];
                    line.space = pads[i].value_or(0.0f);
                    *slots[i] = line;
                }
            s.para_box = box;
        }
    }

    // The drop cap of a paragraph style. The model drops one letter, so a
    // length of several characters or a word ("style:length") drops the
    // first letter.
    void drop_cap_props(std::span<const xml::Attr> a) {
        // A drop cap is recorded whenever the element is there. Below two lines, or with no count,
        // lines stays 0, which means none but still counts as set over the parent's. More than ten
        // lines are held to ten.
        StyleInfo &s = style->second;
        model::DropCap d;
        d.lines = 0;
        if (auto v = attr(a, "style:lines"))
            if (auto n = parse_u64(trimmed(*v)); n && *n >= 2)
                d.lines = static_cast<std::uint8_t>(std::min<std::uint64_t>(*n, 10));
        if (auto v = attr(a, "style:distance"))
            if (auto x = parse_len(*v); x && *x > 0)
                d.distance = std::min(*x, 1584.0f);
        s.drop_cap = d;
        if (auto v = attr(a, "style:style-name"); v && !trimmed(*v).empty())
            s.drop_cap_style = std::string(trimmed(*v));
        else
            s.drop_cap_style.reset();
    }

    // Reads the fill, border, padding, margins, position and wrapping of a frame or shape. The
    // order of the fill tests matters, because later ones may overrule earlier ones. Needs an open
    // style, like para_props.
    void graphic_props(std::span<const xml::Attr> a) {
        StyleInfo &s = style->second;
        // Only a solid fill counts. Other kinds, such as a gradient, set filled to false.
        if (auto v = attr(a, "draw:fill"))
            s.filled = text::ascii_iequal(trimmed(*v), "solid");
        if (auto v = attr(a, "draw:fill-color"))
            s.fill_color = model::parse_color(*v);
        // A frame's background, unless it is see-through.
        if (auto v = attr(a, "fo:background-color")) {
            if (text::ascii_iequal(trimmed(*v), "transparent")) {
                s.filled = false;
            } else if (auto c = model::parse_color(*v)) {
                s.fill_color = *c;
                // A background colour turns the fill on only when draw:fill is silent. With
                // draw:fill set to "none" the colour is kept but the shape stays unfilled.
                if (!attr(a, "draw:fill"))
                    s.filled = true;
            }
        }
        // Tests for a shape that cannot be seen at all: an opacity of 0% or less, or a
        // transparency of 100% or more. Partial values return false and leave the fill solid.
        auto clear = [&](std::string_view name, bool full) {
            auto v = attr(a, name);
            auto pct = v ? percent_of(*v) : std::nullopt;
            return pct && (full ? *pct >= 100 : *pct <= 0);
        };
        // Comes after the fill and background, so that a wholly transparent shape stays unfilled
        // whatever colour it names.
        if (clear("draw:opacity", false) || clear("style:background-transparency", true))
            s.filled = false;
        if (auto v = attr(a, "draw:stroke"))
            s.stroked = !is_none(*v);
        if (auto v = attr(a, "svg:stroke-color"))
            s.stroke_color = model::parse_color(*v);
        if (auto v = attr(a, "svg:stroke-width"))
            s.stroke_width = parse_len(*v);
        // A frame's border, "0.99pt solid #c00000": the first side that has
        // one stands for all.
        for (const char *name : {"fo:border", "fo:border-top", "fo:border-left", "fo:border-bottom", "fo:border-right"}) {
            auto v = attr(a, name);
            if (!v)
                continue;
            if (is_none(*v) || text::ascii_iequal(trimmed(*v), "hidden")) {
                // Only the common border may switch the line off. A single side of "none" says
                // nothing about the other sides, so the search goes on to them.
                if (std::string_view(name) == "fo:border")
                    s.stroked = false;
                continue;
            }
            std::optional<float> width;
            std::optional<model::Rgb> color;
            std::string_view rest = trimmed(*v);
            while (!rest.empty()) {
                const std::size_t cut = rest.find_first_of(" \t");
                const std::string_view token = rest.substr(0, cut);
                rest = cut == std::string_view::npos ? std::string_view() : trimmed(rest.substr(cut));
                // The colour and width are picked out by their look and the line word is ignored.
                // A later width in the same value replaces an earlier one.
                if (token.starts_with('#'))
                    color = model::parse_color(token);
                else if (auto w = parse_len(token); w && !core_base::text::is_ascii_letter(token[0]))
                    width = *w;
            }
            s.stroked = true;
            // A border without a colour is drawn black. This also replaces a stroke colour read
            // above, since a border given in the fo: form comes later and wins.
            s.stroke_color = color.value_or(model::Rgb{0, 0, 0});
            if (width && *width > 0)
                s.stroke_width = *width;
            break;
        }
        {
            // The model has one padding for the whole frame, so the largest of the values given is
            // used: a common padding of 2pt with a left one of 5pt gives 5.
            std::optional<float> pad;
            for (const char *name : {"fo:padding", "fo:padding-top", "fo:padding-left", "fo:padding-bottom", "fo:padding-right"})
                if (auto v = attr(a, name))
                    if (auto w = parse_len(*v); w && *w >= 0)
                        pad = std::max(pad.value_or(0.0f), std::min(*w, 1584.0f));
            if (pad)
                s.padding = pad;
        }
        // A frame's margins are its distance from the text round it.
        for (auto [name, slot] : {std::pair{"fo:margin-top", &s.margin_top}, {"fo:margin-bottom", &s.margin_bottom},
                                  {"fo:margin-left", &s.margin_left}, {"fo:margin-right", &s.margin_right}})
            if (auto v = attr(a, name))
                if (auto w = parse_len(*v); w && *w >= 0)
                    *slot = std::min(*w, 1584.0f);
        // The position words are copied as they are written and not checked here, so they may hold
        // words unknown to this code.
        for (auto [name, slot] : {std::pair{"style:horizontal-pos", &s.h_pos}, {"style:horizontal-rel", &s.h_rel},
                                  {"style:vertical-pos", &s.v_pos}, {"style:vertical-rel", &s.v_rel}})
            if (auto v = attr(a, name))
                *slot = std::string(trimmed(*v));
        for (const char *name : {"draw:auto-grow-height", "style:auto-grow-height"})
            if (auto v = attr(a, name))
                s.auto_grow = text::ascii_iequal(trimmed(*v), "true");
        // The format's "none" means that no text runs beside the frame, which is the model's
        // top-and-bottom wrap, not the absence of a wrap setting. Text that runs through goes over
        // or under the frame by style:run-through, with "in front" when that is not "background".
        // Unknown words leave wrap unset.
        if (auto v = attr(a, "style:wrap")) {
            using W = scribola_doc::wrap::WrapMode;
            const std::string_view w = trimmed(*v);
            if (w == "none")
                s.wrap = W::TopAndBottom;
            else if (w == "run-through")
                s.wrap = attr(a, "style:run-through") == std::optional<std::string_view>("background")
                             ? W::BehindText
                             : W::InFrontOfText;
            else if (w == "parallel" || w == "dynamic" || w == "left" || w == "right" || w == "biggest")
                s.wrap = W::Square;
        }
    }

    // The outline style is a list style of its own kind: its levels are
    // numbered ones, the labels of the headings.
    static std::string_view list_local(std::string_view local) {
        return local == "outline-level-style" ? std::string_view("list-level-style-number") : local;
    }

    // Most elements are told apart by local name alone. For short names such as "style", "column"
    // or "columns" the prefix is checked too, so that an element of another namespace with the
    // same local name is not mistaken for them.
    void start(const Ev &ev) {
        std::string_view local = list_local(local_name(ev.name));
        const bool styled = has_prefix(ev.name, "style");
        auto a = ev.attrs;
        if (local == "style" && styled) {
            // A style without a name could not be looked up, so none is opened, and the properties
            // inside it find nothing to fill.
            auto name = attr(a, "style:name");
            if (!name)
                return;
            StyleInfo s;
            if (auto v = attr(a, "style:parent-style-name"))
                s.parent = std::string(*v);
            if (auto v = attr(a, "style:display-name"))
                s.display_name = std::string(*v);
            if (auto v = attr(a, "style:master-page-name"))
                s.master_page = std::string(*v);
            if (auto v = attr(a, "style:default-outline-level"))
                s.outline_level = parse_u8(*v);
            // Only the automatic styles of the part read with content set are marked.
            // leads_to_standard uses the mark to decide what a style without a parent rests on.
            s.automatic = in_auto && content;
            style.emplace(std::string(*name), std::move(s));
        } else if (local == "columns" && styled) {
            if (style) {
                style->second.columns = read_columns(a);
                // A columns element starts its list of parts afresh, since the parts are matched
                // to this element's own count later.
                style->second.column_parts.clear();
            }
        } else if (local == "column" && styled) {
            // Parts are taken only after the columns element that holds them, and no more than 45
            // of them, the same limit read_columns puts on the count.
            if (style && style->second.columns && style->second.column_parts.size() < 45)
                style->second.column_parts.push_back(read_column_part(a));
        } else if (local == "column-sep") {
            if (style && style->second.columns)
                style->second.columns->separator = column_sep(a);
        } else if (local == "outline-style") {
            list_defs.assign(10, model::ListLevelDef{});
            list.emplace(std::string(), ListLevels{});
        } else if (local == "list-style") {
            list_defs.assign(10, model::ListLevelDef{});
            // A list style without a name closes whatever list was open, so its levels are skipped
            // and do not land in another list.
            if (auto name = attr(a, "style:name"))
                list.emplace(std::string(*name), ListLevels{});
            else
                list.reset();
        } else if (local == "default-style" && styled) {
            auto f = attr(a, "style:family");
            in_default = f && *f == "paragraph";
            in_table_default = f && *f == "table";
        } else if (local == "text-properties") {
            text_props(a);
        } else if (local == "automatic-styles") {
            in_auto = true;
        } else if (local == "table-properties") {
            if (style) {
                if (auto v = attr(a, "style:width"))
                    if (auto w = parse_len(*v); w && *w > 0 && *w <= 1584)
                        style->second.table_width = *w;
                if (auto v = attr(a, "table:align"))
                    style->second.table_align = align_of(*v);
                if (auto v = attr(a, "style:page-number"))
                    style->second.page_number = page_number_of(*v);
                if (auto v = attr(a, "fo:break-before"))
                    if (auto b = page_break_of(*v))
                        style->second.break_before = b;
            }
            // The border model may stand in a table's own style or in the default style for
            // tables, which sets the value for the whole document. Any value but "collapsing"
            // counts as separate borders.
            if (auto v = attr(a, "table:border-model")) {
                const bool collapsing = trimmed(*v) == "collapsing";
                if (style)
                    style->second.collapsing = collapsing;
                else if (in_table_default)
                    out.collapsing = collapsing;
            }
        } else if (local == "tab-stops" && styled) {
            // The list is created even if no stop follows. A style with an empty list says it has
            // no stops, which differs from one that does not mention them.
            if (style)
                style->second.tabs.emplace();
        } else if (local == "tab-stop" && styled) {
            if (style && style->second.tabs && style->second.tabs->size() < 64)
                if (auto stop = tab_stop_of(a))
                    style->second.tabs->push_back(*stop);
        } else if (local == "drop-cap") {
            if (style)
                drop_cap_props(a);
        } else if (local == "paragraph-properties") {
            if (style)
                para_props(a);
            else if (in_default) {
                // Without an open style these are the document's paragraph defaults, and they go
                // through the same rules as a style's own spacing.
                spacing_props(out.defaults, a);
                if (auto v = attr(a, "style:tab-stop-distance"))
                    if (auto d = parse_len(*v); d && *d >= 1.0f && *d <= 1584.0f)
                        out.default_tab = *d;
            }
        } else if (local == "graphic-properties") {
            if (style)
                graphic_props(a);
        } else if (local == "table-cell-properties") {
            if (!style)
                return;
            if (auto v = attr(a, "fo:background-color"))
                if (auto c = model::parse_color(*v))
                    style->second.cell_background = *c;
            {
                const auto sides = padding_sides(a);
                // Padding is stored as a set of four once one side is given. With only a left
                // padding of 2pt the cell gets 0, 2, 0, 5.4; with no side given it stays unset and
                // the parent style is asked.
                if (std::any_of(sides.begin(), sides.end(), [](const auto &x) { return x.has_value(); })) {
                    // A side the style leaves out has what a cell has without one.
                    const std::array<float, 4> usual{0, 5.4f, 0, 5.4f};
                    std::array<float, 4> pad{};
                    for (std::size_t i = 0; i < 4; ++i)
                        pad[i] = sides[i].value_or(usual[i]);
                    style->second.cell_padding = pad;
                }
            }
            {
                const auto sides = border_sides(a);
                if (std::any_of(sides.begin(), sides.end(), [](const auto &x) { return x.has_value(); })) {
                    // Sides the style does not mention stay unset in the stored set, while a side
                    // of "none" is stored as a border that draws nothing.
                    model::Borders b;
                    b.top = sides[0];
                    b.left = sides[1];
                    b.bottom = sides[2];
                    b.right = sides[3];
                    style->second.cell_borders = b;
                }
            }
            if (auto v = attr(a, "style:vertical-align")) {
                std::string_view t = trimmed(*v);
                style->second.cell_valign =
                    t == "middle" || t == "center" ? std::optional(model::VAlign::Center)
                    : t == "bottom"                ? std::optional(model::VAlign::Bottom)
                    : t == "top"                   ? std::optional(model::VAlign::Top)
                                                   : std::nullopt;
            }
        } else if (local == "list-level-style-number" || local == "list-level-style-bullet" ||
                   local == "list-level-style-image") {
            if (!list)
                return;
            // The file counts levels from 1 and the tables from 0. A missing or unreadable level
            // becomes the first, and levels past 10 share the last.
            std::size_t level = 0;
            if (auto v = attr(a, "text:level"))
                if (auto n = parse_int(*v); n && *n > 0)
                    level = std::min<std::uint32_t>(*n, 10) - 1;
            auto fmt = attr(a, "style:num-format");
            // Records whether the level shows a number at all. A numbered level with an empty
            // format shows none and is marked false, like a bullet.
            list->second[level] = local == "list-level-style-number" && fmt && !fmt->empty();
            if (level < list_defs.size()) {
                list_defs[level] = level_def(local, a, level);
                // The label's text style gives its font and size.
                if (auto v = attr(a, "text:style-name"))
                    if (auto it = out.styles.find(std::string(*v)); it != out.styles.end()) {
                        // The lookup finds only a style already stored when this level begins, and
                        // it takes that style's own font and size without asking its parents. A
                        // font named in the level's own text properties comes later and replaces
                        // this one.
                        if (it->second.font)
                            list_defs[level].font = it->second.font;
                        if (it->second.size)
                            list_defs[level].size = it->second.size;
                    }
            }
            // From here until the level's end element, text properties and label measures go to
            // this level.
            list_level = level;
        } else if (local == "list-level-properties" || local == "list-level-label-alignment") {
            list_level_props(local, a);
        } else if (local == "table-row-properties") {
            // A row that must not break across pages; "auto" lets it.
            if (auto v = attr(a, "fo:keep-together"); v && style)
                style->second.keep_together = trimmed(*v) == "always";
        } else if (local == "table-column-properties") {
            if (!style)
                return;
            if (auto v = attr(a, "style:column-width"))
                if (auto w = parse_len(*v))
                    style->second.column_width = *w;
            if (auto v = attr(a, "style:rel-column-width")) {
                // A relative width such as "3*" loses its star and is kept as the number 3. It is
                // a share among the columns, so no unit applies.
                std::string_view t = trimmed(*v);
                if (!t.empty() && t.back() == '*')
                    t.remove_suffix(1);
                if (auto r = parse_float(t); r && *r > 0 && std::isfinite(*r))
                    style->second.rel_column_width = *r;
            }
        }
    }

    void end(const Ev &ev) {
        std::string_view local = list_local(local_name(ev.name));
        const bool styled = has_prefix(ev.name, "style");
        if (local == "style" && styled) {
            if (!style)
                return;
            // The style is taken out and closed before the limit is checked, so a full table still
            // leaves the pass ready for the next style.
            auto s = std::move(*style);
            style.reset();
            // A full table takes nothing more, a new definition of a name
            // it holds included.
            if (out.styles.size() >= MAX_STYLES)
                return;
            // A later definition of a name replaces the earlier one whole; their properties are
            // not merged.
            out.styles.insert_or_assign(std::move(s.first), std::move(s.second));
        } else if (local == "list-level-style-number" || local == "list-level-style-bullet" ||
                   local == "list-level-style-image") {
            // Closes the level, so that text properties met later do not change its label's font.
            list_level.reset();
        } else if (local == "outline-style") {
            if (list)
                out.outline = std::make_shared<const std::vector<model::ListLevelDef>>(std::move(list_defs));
            // After the move the vector's contents are unspecified, so it is cleared to bring it
            // back to a known empty state. The same is done for a named list below.
            list_defs.clear();
            list.reset();
        } else if (local == "list-style") {
            if (list) {
                // The two tables are filled together under one name: which levels are numbered,
                // and the full definitions. The definitions are shared and const, so holders of
                // the pointer cannot change them for each other.
                out.list_styles[list->first] = list->second;
                out.list_defs[list->first] = std::make_shared<const std::vector<model::ListLevelDef>>(std::move(list_defs));
            }
            list_defs.clear();
            list.reset();
        } else if (local == "default-style" && styled) {
            in_default = in_table_default = false;
        } else if (local == "automatic-styles") {
            in_auto = false;
        }
    }
};

} // namespace

// Sizes given as a share of the parent style's become sizes in points:
// the share of the nearest size up the chain, or of the default size.
static void resolve_size_shares(Styles &styles) {
    // The map is walked in its own order, and a parent may be resolved before or after its child.
    // Both ways lead to the same size unless the limits cut in, because a resolved parent ends the
    // search with a size that already holds its share. Only values are changed, so the iteration
    // stays valid.
    for (auto &entry : styles.styles) {
        StyleInfo &info = entry.second;
        if (!info.size_scale || info.size)
            continue;
        // The chain starts with the style itself, so its own share is multiplied in first. A style
        // of 50% under one of 80% under one of 20 points gets 0.5 times 0.8 times 20, which is 8
        // points.
        float scale = 1;
        std::optional<float> base;
        for (const auto &link : style_chain(styles.styles, entry.first)) {
            if (link.second->size) {
                base = link.second->size;
                break;
            }
            if (link.second->size_scale)
                scale *= *link.second->size_scale;
        }
        // With no size on the chain the document's default stands in, or 12 points if there is
        // none. The result is held to the range that sizes in points must keep.
        info.size = std::clamp(base.value_or(styles.defaults.size.value_or(12.0f)) * scale, 1.0f, 1638.0f);
        info.size_scale.reset();
    }
}

// Adds a part's styles to those already in the table, so parts read later can replace names from
// earlier ones. An XML error is not reported here; the styles closed before it are kept.
void read_styles(Styles &styles, std::string_view bytes, bool content) {
    StylePass pass{styles, content};
    pump(bytes, [&](const Ev &ev) {
        if (ev.kind == Ev::Kind::Start)
            pass.start(ev);
        else if (ev.kind == Ev::Kind::End)
            pass.end(ev);
    });
    // Done after the whole part is read, because a style may come before the parent it names, and
    // the share needs that parent's size.
    resolve_size_shares(styles);
}

// ---- page layouts and master pages ---------------------------------------------------

// A page layout's length: absent, unreadable or negative is none, and a
// length past a document's reach is held to 22 inches.
static float page_len(std::span<const xml::Attr> attrs, std::string_view name) {
    auto v = attr(attrs, name);
    auto x = v ? parse_len(*v) : std::nullopt;
    return x && *x >= 0 ? std::min(*x, 1584.0f) : 0.0f;
}

// Takes one event at a time and keeps its place in s: the open layout's name in current, and in
// in_hf whether a header's or footer's style is open. page-layout-properties creates a layout's
// entry; header room, columns and the note line are added to an entry that exists and are passed
// over otherwise.
void read_master_pages(PageLayouts &s, const Ev &ev) {
    std::string_view local = local_name(ev.name);
    if (ev.kind == Ev::Kind::End) {
        if (local == "page-layout")
            s.current.reset();
        if (local == "header-style" || local == "footer-style")
            s.in_hf = 0;
        return;
    }
    if (ev.kind != Ev::Kind::Start)
        return;
    if (local == "header-style" || local == "footer-style") {
        // 1 stands for the header and 2 for the footer, with 0 for neither.
        s.in_hf = local == "header-style" ? 1 : 2;
    } else if (local == "header-footer-properties") {
        if (!s.current || !s.in_hf)
            return;
        auto it = s.layouts.find(*s.current);
        if (it == s.layouts.end())
            return;
        auto len = [&](std::string_view n) { return page_len(ev.attrs, n); };
        // The spacing that counts is the one facing the body: below a header, above a footer.
        HeaderRoom room{len("fo:min-height"), len(s.in_hf == 1 ? "fo:margin-bottom" : "fo:margin-top")};
        const auto pad = padding_sides(ev.attrs);
        const auto lines = border_sides(ev.attrs);
        // Indices 0 and 2 are top and bottom. The frame measures height only, so the left and
        // right sides add nothing. With 2pt of padding and a 1pt line on every side it is 2 + 1 +
        // 2 + 1, or 6 points.
        for (std::size_t i : {0u, 2u}) {
            room.frame += pad[i].value_or(0.0f);
            if (lines[i] && lines[i]->visible())
                room.frame += lines[i]->width;
        }
        room.frame = std::min(room.frame, 1584.0f);
        if (auto d = attr(ev.attrs, "style:dynamic-spacing"))
            room.dynamic = trimmed(*d) == "true";
        (s.in_hf == 1 ? it->second.header : it->second.footer) = room;
    } else if (local == "page-layout" && has_prefix(ev.name, "style")) {
        auto n = attr(ev.attrs, "style:name");
        s.current = n ? std::optional<std::string>(std::string(*n)) : std::nullopt;
    } else if (local == "page-layout-properties") {
        // Once 10,000 layouts are held, the properties of further ones are not stored.
        if (!s.current || s.layouts.size() >= 10'000)
            return;
        PageLayouts::Layout l;
        // Names and values are copied into strings, as the event's views end when this call
        // returns. They are kept as text and read later by page_setup.
        for (const auto &a : ev.attrs)
            l.attrs.emplace_back(std::string(a.name), std::string(a.value));
        // The assignment replaces an entry of the same name whole, along with any header room or
        // columns added to it.
        s.layouts[*s.current] = std::move(l);
    } else if (local == "columns" && has_prefix(ev.name, "style")) {
        if (!s.current)
            return;
        if (auto it = s.layouts.find(*s.current); it != s.layouts.end()) {
            it->second.columns = read_columns(ev.attrs);
            it->second.column_parts.clear();
        }
    } else if (local == "column" && has_prefix(ev.name, "style")) {
        if (!s.current)
            return;
        if (auto it = s.layouts.find(*s.current);
            it != s.layouts.end() && it->second.columns && it->second.column_parts.size() < 45)
            it->second.column_parts.push_back(read_column_part(ev.attrs));
    } else if (local == "footnote-sep" && has_prefix(ev.name, "style")) {
        if (!s.current)
            return;
        auto it = s.layouts.find(*s.current);
        if (it == s.layouts.end())
            return;
        auto len = [&](std::string_view n) { return page_len(ev.attrs, n); };
        NoteSep sep{len("style:distance-before-sep"), len("style:width"), len("style:distance-after-sep")};
        auto style = attr(ev.attrs, "style:line-style");
        // The line above the notes is drawn if it has a width and its style is not "none"; a
        // missing style counts as drawn. The distances are kept even when there is no line.
        sep.drawn = sep.width > 0 && !(style && is_none(*style));
        it->second.note_sep = sep;
    } else if (local == "column-sep") {
        if (!s.current)
            return;
        if (auto it = s.layouts.find(*s.current); it != s.layouts.end() && it->second.columns)
            it->second.columns->separator = column_sep(ev.attrs);
    } else if (local == "master-page") {
        auto n = attr(ev.attrs, "style:name");
        auto l = attr(ev.attrs, "style:page-layout-name");
        // A master page needs both its own name and a layout's name. They are kept in a list in
        // file order, because build_masters takes the first usable one for the document's first
        // page.
        if (n && l && s.masters.size() < 10'000) {
            s.masters.emplace_back(std::string(*n), std::string(*l));
            // A page style that names itself as the next one changes nothing and is left out. If a
            // name comes twice, the first entry stands.
            if (auto next = attr(ev.attrs, "style:next-style-name"); next && *next != *n)
                s.next.emplace(std::string(*n), std::string(*next));
        }
    }
}

namespace {

// Does for the stored attributes what attr does for an event's. The view points into the layout's
// strings and is good as long as the layout is unchanged.
std::optional<std::string_view> pair_attr(const std::vector<std::pair<std::string, std::string>> &a,
                                          std::string_view name) {
    for (const auto &[n, v] : a)
        if (n == name)
            return std::string_view(v);
    return std::nullopt;
}

// A page's border stands at its margin, and its padding lies between the
// border and the text: the text area shrinks by both, and the border is
// drawn where the margin ends.
void page_frame(const PageLayouts::Layout &l, SectionProps &p, float cap) {
    // The common border and padding are laid on all sides first, and each side's own value then
    // replaces them. A side of "none" thus removes the common border from that side.
    std::array<std::optional<scribola_doc::props::Border>, 4> sides{};
    std::array<float, 4> pad{};
    if (auto v = pair_attr(l.attrs, "fo:border"))
        sides.fill(border_of(*v));
    if (auto v = pair_attr(l.attrs, "fo:padding"))
        if (auto x = parse_len(*v); x && *x >= 0)
            pad.fill(std::min(*x, 1584.0f));
    const char *borders[] = {"fo:border-top", "fo:border-left", "fo:border-bottom", "fo:border-right"};
    const char *paddings[] = {"fo:padding-top", "fo:padding-left", "fo:padding-bottom", "fo:padding-right"};
    for (std::size_t i = 0; i < 4; ++i) {
        if (auto v = pair_attr(l.attrs, borders[i]))
            sides[i] = border_of(*v);
        if (auto v = pair_attr(l.attrs, paddings[i]))
            if (auto x = parse_len(*v); x && *x >= 0)
                pad[i] = std::min(*x, 1584.0f);
    }
    // The margins are listed in the same order as the sides, since one index serves borders,
    // paddings and margins in the loop below.
    float *margins[] = {&p.margin_top, &p.margin_left, &p.margin_bottom, &p.margin_right};
    scribola_doc::section::PageBorders frame;
    frame.offset_from = "page";
    std::optional<scribola_doc::props::Border> *kept[] = {&frame.borders.top, &frame.borders.left,
                                                          &frame.borders.bottom, &frame.borders.right};
    bool any = false;
    for (std::size_t i = 0; i < 4; ++i) {
        float room = pad[i];
        if (sides[i] && sides[i]->visible()) {
            scribola_doc::props::Border b = *sides[i];
            // The distance runs from the page's edge to the middle of the line, and must be worked
            // out before the margin grows. With a margin of 72, a padding of 5 and a 1pt line it
            // is 72.5, and the margin then becomes 78.
            b.space = *margins[i] + b.width / 2;
            *kept[i] = b;
            room += b.width;
            any = true;
        }
        *margins[i] = std::min(*margins[i] + room, cap);
    }
    // Padding without a visible line still narrows the text area, but no page borders are
    // recorded.
    if (any)
        p.page_borders = std::move(frame);
}

SectionProps page_setup(const PageLayouts::Layout &l) {
    SectionProps p; // 612 by 792 points, 72-point margins, 36-point distances
    p.columns = Columns{};
    // Sides shorter than half an inch are refused as unreadable, and those longer than 22 inches
    // are held to that.
    auto size = [&](std::string_view n) -> std::optional<float> {
        auto v = pair_attr(l.attrs, n);
        if (!v)
            return std::nullopt;
        auto x = parse_len(*v);
        if (!x || *x < 36)
            return std::nullopt;
        return std::min(*x, 1584.0f);
    };
    auto w = size("fo:page-width"), h = size("fo:page-height");
    // Width and height are taken together or not at all, so that one readable side is not paired
    // with the default for the other.
    if (w && h) {
        p.page_w = *w;
        p.page_h = *h;
    }
    // A stated orientation is taken as it is, even against the page's shape; otherwise a page
    // wider than it is high is landscape.
    auto o = pair_attr(l.attrs, "style:print-orientation");
    if (o && *o == "portrait")
        p.landscape = false;
    else if (o && *o == "landscape")
        p.landscape = true;
    else
        p.landscape = p.page_w > p.page_h;
    // Margins are held to the longer side of the page, both here and where the border, header and
    // footer add to them.
    const float cap = std::max(p.page_w, p.page_h);
    auto margin = [&](std::string_view n, float &field) {
        if (auto v = pair_attr(l.attrs, n))
            if (auto x = parse_len(*v); x && *x >= 0)
                field = std::min(*x, cap);
    };
    margin("fo:margin-top", p.margin_top);
    margin("fo:margin-bottom", p.margin_bottom);
    margin("fo:margin-left", p.margin_left);
    margin("fo:margin-right", p.margin_right);
    // Must follow the margins, which it enlarges, and come before the columns and the header,
    // which are worked out from the enlarged margins.
    page_frame(l, p, cap);
    if (auto f = pair_attr(l.attrs, "style:num-format"); f && !f->empty())
        p.page_num_format = num_format_of(*f);
    // Comes after the frame, so the width shared among the columns is what the left and right
    // margins leave. The header and footer below change only top and bottom and do not matter
    // here.
    if (l.columns && l.columns->count >= 2) {
        p.columns = *l.columns;
        set_column_widths(p.columns, l.column_parts, p.page_w - p.margin_left - p.margin_right - p.gutter);
    }
    // The page's margin is where its header or footer starts, and the body
    // keeps their least height and their spacing clear of them: the header
    // distance is the margin, and the body's margin grows by that room
    // (the header's text, once known, may take more: see the parts).
    if (l.header) {
        // The old margin must be saved as the header distance before it grows. If the margin is 50
        // and room(0) gives 30, the header starts at 50 and the body at 80.
        p.header = p.margin_top;
        p.margin_top = std::min(p.margin_top + l.header->room(0), cap);
    }
    if (l.footer) {
        p.footer = p.margin_bottom;
        p.margin_bottom = std::min(p.margin_bottom + l.footer->room(0), cap);
    }
    return p;
}

} // namespace

// Joins each master page to its layout and stores the page setup under the master's name. It runs
// on what read_master_pages gathered, and read_page_regions needs its result to know which masters
// exist.
void build_masters(const PageLayouts &state, Styles &styles) {
    for (const auto &[name, layout] : state.masters) {
        auto it = state.layouts.find(layout);
        // A master whose layout was not found is skipped and so cannot become the first one
        // either.
        if (it == state.layouts.end())
            continue;
        SectionProps p = page_setup(it->second);
        // When a master's name comes twice, the first usable one keeps its place, here through the
        // count and below through emplace.
        if ((it->second.header || it->second.footer) && !styles.rooms.count(name))
            styles.rooms.emplace(name, std::pair{it->second.header, it->second.footer});
        if (!styles.first_master) {
            // first_page takes a copy and must do so before p is moved into the table below.
            styles.first_page = p;
            styles.first_master = name;
            styles.note_sep = it->second.note_sep;
        }
        styles.masters.emplace(name, std::move(p));
    }
    styles.next_master = state.next;
}

// ---- metadata -----------------------------------------------------------------------

void read_meta(MetaTexts &m, const Ev &ev) {
    // The place in this list plus one is the code kept for an open element. The first seven must
    // stay in step with the array of targets further down, and the keyword is the eighth.
    static constexpr std::string_view kFields[] = {"dc:title",           "meta:initial-creator", "dc:subject",
                                                   "dc:description",     "meta:creation-date",   "dc:creator",
                                                   "dc:date",            "meta:keyword"};
    if (ev.kind == Ev::Kind::Start) {
        std::uint8_t code = 0;
        for (std::size_t k = 0; k < std::size(kFields); ++k)
            if (ev.name == kFields[k])
                code = static_cast<std::uint8_t>(k + 1);
        // Every element is pushed, unknown ones with code 0, so that each end event pops its own
        // entry and the stack stays level.
        m.open.push_back(code);
        return;
    }
    if (ev.kind == Ev::Kind::End) {
        if (!m.open.empty())
            m.open.pop_back();
        return;
    }
    if (m.open.empty())
        return;
    std::string *const fields[] = {&m.title,         &m.initial_creator, &m.subject, &m.description,
                                   &m.creation_date, &m.creator,         &m.date};
    // Text belongs to the innermost open element. Text in an unknown element nested inside a title
    // has code 0 and is dropped, and the title's own text before and after it is joined.
    const std::uint8_t code = m.open.back();
    if (code >= 1 && code <= 7)
        *fields[code - 1] += ev.text;
    // The XML reader gives a keyword's text as one event, references
    // resolved, so "y&amp;z" stays the one keyword the file holds.
    else if (code == 8)
        m.keywords.emplace_back(ev.text);
}

model::FMeta meta_of(const MetaTexts &m) {
    model::FMeta f;
    f.title = m.title;
    f.subject = m.subject;
    f.description = m.description;
    // The first author is preferred, and the last editor stands in when there is none. The dates
    // below follow the same pattern.
    f.author = m.initial_creator.empty() ? m.creator : m.initial_creator;
    for (const auto &k : m.keywords) {
        if (!f.keywords.empty())
            f.keywords += ", ";
        f.keywords += k;
    }
    std::string_view c = trimmed(m.creation_date.empty() ? m.date : m.creation_date);
    if (c.empty())
        return f;
    // Hyphens are looked for only after the "T", because the date before it contains them too.
    // That way a zone such as "-05:00" is found.
    auto t = c.find('T');
    bool zoned = c.back() == 'Z' || c.back() == 'z' || c.find('+') != std::string_view::npos ||
                 (t != std::string_view::npos && c.find('-', t) != std::string_view::npos);
    // A time with a zone is kept as written. One without loses its fraction and is marked as UTC,
    // so "T10:00:00.123" ends as "T10:00:00Z".
    if (zoned)
        f.created = std::string(c);
    else
        f.created = std::string(c.substr(0, c.find('.'))) + "Z";
    return f;
}

// ---- headers and footers --------------------------------------------------------------

namespace {

// Matches full names, so it relies on pump having put the usual prefixes in. The first-page header
// and footer are known under two prefixes and both lead to the same slot.
std::optional<Slot> slot_of(std::string_view q) {
    if (q == "style:header")
        return Slot::Header;
    if (q == "style:header-left")
        return Slot::HeaderLeft;
    if (q == "style:header-first" || q == "loext:header-first")
        return Slot::HeaderFirst;
    if (q == "style:footer")
        return Slot::Footer;
    if (q == "style:footer-left")
        return Slot::FooterLeft;
    if (q == "style:footer-first" || q == "loext:footer-first")
        return Slot::FooterFirst;
    return std::nullopt;
}

// Copies an event whole, since its views end with the call that delivered it, while the collected
// parts are read later.
StoredEv stored(const Ev &ev) {
    StoredEv s{ev.kind, std::string(ev.name), {}, std::string(ev.text)};
    for (const auto &a : ev.attrs)
        s.attrs.emplace_back(std::string(a.name), std::string(a.value));
    return s;
}

} // namespace

// Gathers the events inside each header and footer of the known master pages. Outside waits for a
// region, Collecting stores its events and Skipping passes over them. styles.masters must be
// filled first, as regions of a master not found there are ignored.
void read_page_regions(PageParts &s, const Styles &styles, const Ev &ev) {
    using Mode = PageParts::Mode;
    if (s.mode == Mode::Outside) {
        if (ev.kind == Ev::Kind::Start && ev.name == "style:master-page") {
            auto n = attr(ev.attrs, "style:name");
            if (n && styles.masters.count(std::string(*n)))
                s.master = std::string(*n);
            else
                s.master.reset();
        } else if (ev.kind == Ev::Kind::End && ev.name == "style:master-page") {
            s.master.reset();
        } else if (ev.kind == Ev::Kind::Start && s.master) {
            auto slot = slot_of(ev.name);
            if (!slot)
                return;
            // depth counts the elements open inside the region, not the region itself. An end
            // event at depth 0 is therefore the region's own end.
            s.depth = 0;
            auto d = attr(ev.attrs, "style:display");
            std::pair<std::string, std::string> key{*s.master, std::string(ev.name)};
            bool seen = std::find(s.seen.begin(), s.seen.end(), key) != s.seen.end();
            // A region that is not displayed is skipped, and so is a second one of the same
            // element name in the same master. A hidden region is not entered in seen, so a
            // displayed one after it is still taken.
            if ((d && *d == "false") || seen) {
                s.mode = Mode::Skipping;
                return;
            }
            s.seen.push_back(std::move(key));
            s.parts.push_back({*s.master, *slot, {}});
            s.mode = Mode::Collecting;
        }
        return;
    }
    if (ev.kind == Ev::Kind::Start) {
        ++s.depth;
    } else if (ev.kind == Ev::Kind::End) {
        // The region's own start and end are not stored; the part holds what lies between them.
        // This test also runs while skipping, which is how that mode ends.
        if (s.depth == 0) {
            s.mode = Mode::Outside;
            return;
        }
        --s.depth;
    }
    // One budget of events is shared by the regions. When it runs out in the middle of a region,
    // the part is removed whole, so no header or footer is left cut off with elements still open.
    if (s.mode == Mode::Collecting && s.budget == 0) {
        s.parts.pop_back();
        s.mode = Mode::Skipping;
    }
    if (s.mode == Mode::Collecting) {
        s.parts.back().events.push_back(stored(ev));
        --s.budget;
    }
}

// ---- style chains ------------------------------------------------------------------------

std::vector<std::pair<std::string_view, const StyleInfo *>> style_chain(const StyleMap &map,
                                                                       std::string_view name) {
    // Lists a style and its parents, nearest first. It ends at a style with no parent, at a name
    // the map lacks, at a name already listed, or after 16 links. An unknown name gives an empty
    // chain. The views and pointers refer into the map, so they hold only while its entries stay.
    std::vector<std::pair<std::string_view, const StyleInfo *>> chain;
    std::string key(name);
    while (chain.size() < 16) {
        auto it = map.find(key);
        if (it == map.end())
            break;
        bool again = false;
        // Guards against styles that name each other as parents: "A" under "B" under "A" gives A
        // and B and then stops.
        for (const auto &c : chain)
            again = again || c.first == it->first;
        if (again)
            break;
        chain.emplace_back(it->first, &it->second);
        if (!it->second.parent)
            break;
        key = *it->second.parent;
    }
    return chain;
}

std::string outline_style_name(int level) { return " outline " + std::to_string(level); }

bool leads_to_standard(const StyleMap &map,
                       const std::vector<std::pair<std::string_view, const StyleInfo *>> &chain) {
    // An empty chain comes from a name that is not in the map, and such a paragraph rests on the
    // default style.
    if (chain.empty())
        return true;
    for (const auto &[name, s] : chain)
        if (name == "Standard" && !s->automatic)
            return true;
    // An automatic style of no parent, or one whose parent is not there,
    // stands on the default paragraph style "Standard"; a style of the
    // file's own of no parent stands on the format's defaults alone.
    const StyleInfo &last = *chain.back().second;
    return last.automatic || (last.parent && !map.count(*last.parent));
}

void fill_without_standard(model::Fmt &f, model::Para &p, const Styles &st) {
    // Fills only what is still empty, so it must run after the paragraph's and text's own
    // properties have been laid.
    const model::FStyle own = base_of(st, false);
    if (!f.size)
        f.size = own.fmt.size;
    // Code text without a font is left alone, so that it is not given the document's ordinary
    // face.
    if (!f.font && !f.code)
        f.font = own.fmt.font;
    // Nor the width "Standard" gives its letters.
    if (auto it = st.styles.find("Standard");
        !f.scale && it != st.styles.end() && !it->second.automatic && it->second.text_scale)
        f.scale = own.fmt.scale.value_or(100.0f);
    // Text of no colour is in the automatic one, unless "Standard" gives
    // the rest of the file one.
    if (!f.color && (own.fmt.color || base_of(st, true).fmt.color))
        f.color = own.fmt.color.value_or(model::Rgb{0, 0, 0});
    if (!p.space_before)
        p.space_before = own.para.space_before;
    if (!p.space_after)
        p.space_after = own.para.space_after;
    if (!p.line_spacing)
        p.line_spacing = own.para.line_spacing;
}

namespace {

// Asks each style of the chain in turn and returns the first value found, so the nearest style
// wins. The chain lookups below go through it and differ only in the field they read.
template <class T, class F> std::optional<T> chain_find(const StyleMap &map, std::string_view n, F f) {
    for (const auto &[name, s] : style_chain(map, n))
        if (auto v = f(*s))
            return v;
    return std::nullopt;
}

} // namespace

std::optional<float> chain_column_width(const StyleMap &map, std::string_view name) {
    return chain_find<float>(map, name, [](const StyleInfo &s) { return s.column_width; });
}
// The nearest style with borders gives all four sides at once. A side it leaves unset is not
// looked for further up the chain.
std::optional<model::Borders> chain_cell_borders(const StyleMap &map, std::string_view name) {
    return chain_find<model::Borders>(map, name, [](const StyleInfo &s) { return s.cell_borders; });
}
std::optional<float> chain_rel_column_width(const StyleMap &map, std::string_view name) {
    return chain_find<float>(map, name, [](const StyleInfo &s) { return s.rel_column_width; });
}
std::optional<std::array<float, 4>> chain_cell_padding(const StyleMap &map, std::string_view name) {
    return chain_find<std::array<float, 4>>(map, name, [](const StyleInfo &s) { return s.cell_padding; });
}

std::optional<model::Rgb> chain_cell_background(const StyleMap &map, std::string_view name) {
    return chain_find<model::Rgb>(map, name, [](const StyleInfo &s) { return s.cell_background; });
}
std::optional<model::VAlign> chain_v_align(const StyleMap &map, std::string_view name) {
    return chain_find<model::VAlign>(map, name, [](const StyleInfo &s) { return s.cell_valign; });
}
std::optional<Columns> chain_columns(const StyleMap &map, std::string_view name) {
    return chain_find<Columns>(map, name, [](const StyleInfo &s) { return s.columns; });
}
// The parts come from the same style that chain_columns takes its columns from, even when it has
// none. Parts from a parent could belong to a different column count.
std::vector<ColumnPart> chain_column_parts(const StyleMap &map, std::string_view name) {
    return chain_find<std::vector<ColumnPart>>(map, name, [](const StyleInfo &s) {
               return s.columns ? std::optional(s.column_parts) : std::nullopt;
           }).value_or(std::vector<ColumnPart>{});
}

// Lays a style's set properties over f and leaves the rest. The optionals let a style say "not
// bold" over a bold parent. As later calls win, a chain must be laid from its far end to its near
// one.
void lay_char_props(model::Fmt &f, const StyleInfo &s) {
    if (s.font)
        f.font = s.font;
    if (s.size)
        f.size = s.size;
    if (s.color)
        f.color = s.color;
    if (s.highlight)
        f.background = s.highlight;
    if (s.bold)
        f.bold = *s.bold;
    if (s.italic)
        f.italic = *s.italic;
    if (s.underline)
        f.underline = *s.underline;
    if (s.strike)
        f.strike = *s.strike;
    if (s.caps)
        f.caps = *s.caps;
    if (s.small_caps)
        f.small_caps = *s.small_caps;
    if (s.sup)
        f.sup = *s.sup;
    if (s.sub)
        f.sub = *s.sub;
    if (s.mono)
        f.code = *s.mono;
    if (s.letter_spacing)
        f.spacing = *s.letter_spacing;
    if (s.text_scale)
        f.scale = *s.text_scale;
}

// Works the other way round from lay_char_props: it fills only empty slots, so the nearest source
// has to come first. Space above and below is raised to nought if negative, while indents may stay
// negative.
void fill_para_props(model::Para &p, const StyleInfo &s) {
    auto fill = [](std::optional<float> &slot, std::optional<float> v, bool spacing) {
        if (!slot && v)
            slot = spacing ? std::max(*v, 0.0f) : *v;
    };
    fill(p.space_before, s.margin_top, true);
    fill(p.space_after, s.margin_bottom, true);
    fill(p.indent_left, s.margin_left, false);
    fill(p.indent_right, s.margin_right, false);
    fill(p.indent_first, s.text_indent, false);
    if (!p.line_spacing && s.line_height)
        p.line_spacing = s.line_height;
}

model::Fmt span_fmt(const StyleMap &map, std::string_view name, const model::Fmt &base) {
    model::Fmt f = base;
    auto chain = style_chain(map, name);
    // The chain is nearest first, so it is walked backwards: the farthest parent goes on first and
    // the named style last. An unknown name gives an empty chain and the base comes back
    // unchanged.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        lay_char_props(f, *it->second);
    return f;
}

// Adds a number format switch to a field name: "PAGE" with the format "i" becomes "PAGE \* roman".
// Without a format, or with an empty one, the name stands alone and the field sets no format of
// its own.
std::string page_field_instr(std::string_view name, std::span<const xml::Attr> attrs) {
    std::string instr(name);
    const auto fmt = attr(attrs, "style:num-format");
    if (!fmt || fmt->empty())
        return instr;
    using F = scribola_doc::section::NumFormat;
    switch (num_format_of(*fmt)) {
    case F::LowerRoman: return instr + " \\* roman";
    case F::UpperRoman: return instr + " \\* ROMAN";
    case F::LowerLetter: return instr + " \\* alphabetic";
    case F::UpperLetter: return instr + " \\* ALPHABETIC";
    default: return instr + " \\* Arabic";
    }
}

void append_inlines(model::Para &p, std::vector<model::Inline> items) {
    for (auto &i : items) {
        if (auto *t = std::get_if<model::Text>(&i))
            p.push_text(t->text, t->fmt);
        else
            p.inlines.push_back(std::move(i));
    }
}

std::optional<model::Picture> frame_picture(std::optional<float> width, std::optional<float> height,
                                            std::string_view alt, model::PictureBytes bytes) {
    return html::picture_inline(width, height, std::string(trimmed(alt)), std::move(bytes));
}

// A formula object's content is a MathML document.
std::optional<model::Equation> read_formula(std::string_view content) {
    mathml::FormulaTree tree;
    // The reader's error is not looked at here, as a formula cut short may still be of use; the
    // test below decides from what the tree holds.
    pump(content, [&](const Ev &ev) {
        const xml::Event kind = ev.kind == Ev::Kind::Start ? xml::Event::Start
                                : ev.kind == Ev::Kind::End ? xml::Event::End
                                                           : xml::Event::Text;
        mathml::tree_event(tree, kind, ev.name, ev.attrs, ev.text);
    });
    // Formula XML cut off, or broken, once its root was reached: what it had
    // completed until then is the formula.
    if (!tree.result && !tree.open.empty())
        tree.result = std::move(tree.open.front());
    if (!tree.result)
        return std::nullopt;
    return mathml::read(*tree.result);
}

} // namespace scribola_formats::odt
