#include "kit/content.hpp"

#include "kit/theme.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "gui/img.hpp"

namespace kit {

namespace {

// Entities may name anything; what is no character, or NUL, becomes U+FFFD.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    core_base::text::utf8_append(out, cp);
}

// Decodes one entity at s[i] == '&'; returns the bytes consumed (0: not an entity).
std::size_t entity(std::string_view s, std::size_t i, std::string& out) {
    std::size_t semi = s.find(';', i);
    if (semi == std::string_view::npos || semi - i > 10)
        return 0;
    std::string_view name = s.substr(i + 1, semi - i - 1);
    static const struct {
        const char* name;
        uint32_t cp;
    } named[] = {{"amp", '&'},  {"lt", '<'},    {"gt", '>'},
                 {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
    for (auto& n : named)
        if (name == n.name) {
            append_utf8(out, n.cp);
            return semi - i + 1;
        }
    if (name.size() > 1 && name[0] == '#') {
        bool hex = name[1] == 'x' || name[1] == 'X';
        std::string digits(name.substr(hex ? 2 : 1));
        if (digits.empty())
            return 0;
        for (char c : digits)
            if (!(hex ? std::isxdigit(static_cast<unsigned char>(c))
                      : std::isdigit(static_cast<unsigned char>(c))))
                return 0;
        append_utf8(out, uint32_t(std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10)));
        return semi - i + 1;
    }
    return 0;
}

// The value of attribute `name` in a tag's text.
std::string attribute(std::string_view tag, std::string_view name) {
    std::string l = core_base::text::ascii_lower(tag);
    std::size_t p = 0;
    while ((p = l.find(name, p)) != std::string::npos) {
        std::size_t q = p + name.size();
        bool starts = p > 0 && std::isspace(static_cast<unsigned char>(l[p - 1]));
        while (q < l.size() && l[q] == ' ')
            ++q;
        if (starts && q < l.size() && l[q] == '=') {
            ++q;
            while (q < l.size() && l[q] == ' ')
                ++q;
            char quote = q < l.size() && (l[q] == '"' || l[q] == '\'') ? l[q] : 0;
            std::size_t start = quote ? q + 1 : q;
            std::size_t end = quote ? tag.find(quote, start) : tag.find_first_of(" >", start);
            if (end == std::string_view::npos)
                end = tag.size();
            std::string raw(tag.substr(start, end - start)), decoded;
            for (std::size_t i = 0; i < raw.size();) {
                std::size_t used = raw[i] == '&' ? entity(raw, i, decoded) : 0;
                if (used)
                    i += used;
                else
                    decoded += raw[i++];
            }
            return decoded;
        }
        p = q;
    }
    return {};
}

// A CSS or HTML colour: "#rgb", "#rrggbb", "rgb(r, g, b)" or one of the
// common names; none for anything else.
std::optional<std::uint32_t> colour_value(std::string_view text) {
    std::string v = core_base::text::ascii_lower(core_base::text::trim_white_space(text));
    if (const std::size_t bang = v.find('!'); bang != std::string::npos)
        v = std::string(core_base::text::trim_white_space(std::string_view(v).substr(0, bang)));
    const auto hex = [](char c) -> int {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    if (!v.empty() && v[0] == '#' && (v.size() == 4 || v.size() == 7)) {
        std::uint32_t out = 0;
        for (std::size_t i = 1; i < v.size(); ++i) {
            const int d = hex(v[i]);
            if (d < 0)
                return std::nullopt;
            out = v.size() == 4 ? out << 8 | std::uint32_t(d * 17) : out << 4 | std::uint32_t(d);
        }
        return out;
    }
    if (v.starts_with("rgb(") && v.ends_with(")")) {
        std::uint32_t out = 0;
        int parts = 0;
        std::string_view rest = std::string_view(v).substr(4, v.size() - 5);
        while (!rest.empty() && parts < 3) {
            const std::size_t comma = rest.find(',');
            std::string_view piece = core_base::text::trim_white_space(rest.substr(0, comma));
            int n = 0;
            if (piece.empty() || piece.size() > 3)
                return std::nullopt;
            for (char c : piece) {
                if (c < '0' || c > '9')
                    return std::nullopt;
                n = n * 10 + (c - '0');
            }
            out = out << 8 | std::uint32_t(std::min(n, 255));
            ++parts;
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        return parts == 3 && rest.empty() ? std::optional(out) : std::nullopt;
    }
    static constexpr std::pair<std::string_view, std::uint32_t> kNamed[] = {
        {"black", 0x000000}, {"white", 0xffffff},  {"red", 0xff0000},    {"green", 0x008000},
        {"blue", 0x0000ff},  {"gray", 0x808080},   {"grey", 0x808080},   {"orange", 0xffa500},
        {"purple", 0x800080}, {"yellow", 0xffff00}, {"navy", 0x000080},  {"maroon", 0x800000},
        {"teal", 0x008080},  {"olive", 0x808000},  {"silver", 0xc0c0c0}, {"lime", 0x00ff00},
        {"aqua", 0x00ffff},  {"fuchsia", 0xff00ff}, {"darkred", 0x8b0000}, {"darkgreen", 0x006400},
        {"darkblue", 0x00008b},
    };
    for (const auto& [name, value] : kNamed)
        if (v == name)
            return value;
    return std::nullopt;
}

// The text colour an opening tag's style sets with its "color"
// declaration. Black is the theme's own text colour: a message written for
// a white page stays readable on a dark one.
std::optional<std::optional<std::uint32_t>> colour_set_by(std::string_view tag) {
    std::optional<std::uint32_t> found;
    bool given = false;
    std::string style = attribute(tag, "style");
    for (std::string_view rest = style; !rest.empty();) {
        const std::size_t semicolon = rest.find(';');
        std::string_view declaration = rest.substr(0, semicolon);
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        if (core_base::text::ascii_lower(core_base::text::trim_white_space(declaration.substr(0, colon))) != "color")
            continue;
        if (auto c = colour_value(declaration.substr(colon + 1)))
            found = c, given = true;
    }
    if (!given)
        return std::nullopt;
    return found == std::uint32_t(0) ? std::optional<std::uint32_t>() : found;
}

// Elements that have no end: a colour they name colours nothing after them.
bool empty_element(const std::string& name) {
    return name == "br" || name == "img" || name == "hr" || name == "wbr" || name == "col" || name == "area" ||
           name == "input" || name == "meta" || name == "link";
}

struct Builder {
    struct List {
        bool ordered;
        int count = 0;
    };
    std::vector<HtmlBlock> blocks;
    HtmlBlock current;
    int bold = 0, italic = 0, underline = 0, strike = 0, code = 0, pre = 0, quote = 0;
    std::vector<List> lists;
    std::string href;
    // The colours the open elements set, innermost last.
    std::vector<std::pair<std::string, std::optional<std::uint32_t>>> colours;
    bool space_pending = false;
    bool skip_newline = false; // the line break right after an opening <pre>

    void text(std::string_view t) {
        for (std::size_t i = 0; i < t.size();) {
            char c = t[i];
            if (pre > 0 && (c == '\n' || c == '\r' || c == '\t')) {
                ++i;
                if (c == '\t')
                    add("    ");
                else if (c == '\n' && !std::exchange(skip_newline, false))
                    start(HtmlBlock::Kind::Preformatted, true);
                continue;
            }
            skip_newline = false;
            if (pre == 0 && std::isspace(static_cast<unsigned char>(c))) {
                space_pending = true;
                ++i;
                continue;
            }
            std::string piece;
            std::size_t used = c == '&' ? entity(t, i, piece) : 0;
            if (used) {
                i += used;
                add(piece);
                continue;
            }
            // The plain characters up to the next white space, entity or
            // line end go in at once.
            std::size_t end = i + 1;
            while (end < t.size() && t[end] != '&' && !std::isspace(static_cast<unsigned char>(t[end])))
                ++end;
            add(t.substr(i, end - i));
            i = end;
        }
    }
    void add(std::string_view piece) {
        bool cell_start = !current.cells.empty() && current.cells.back() == current.spans.size();
        bool lead_space = false;
        if (space_pending && !current.spans.empty() && !cell_start) {
            // A space after a link stays outside it.
            auto& last = current.spans.back();
            if (last.picture.empty() && (last.href.empty() || last.href == href))
                last.text += ' ';
            else
                lead_space = true;
        }
        space_pending = false;
        if (!current.spans.empty() && !cell_start) {
            // The same style as the last span: the text joins it.
            auto& last = current.spans.back();
            if (last.picture.empty() && last.bold == (bold > 0) && last.italic == (italic > 0) &&
                last.underline == (underline > 0) && last.code == (code > 0) && last.strike == (strike > 0) &&
                last.href == href && last.color == colour()) {
                if (lead_space)
                    last.text += ' ';
                last.text += piece;
                return;
            }
        }
        HtmlSpan style{{}, bold > 0, italic > 0, underline > 0, code > 0, href, strike > 0};
        style.color = colour();
        // Appended piece by piece: GCC 12's optimiser takes " " + std::string
        // for an unbounded copy and warns.
        style.text.reserve(piece.size() + 1);
        if (lead_space)
            style.text += ' ';
        style.text += piece;
        current.spans.push_back(std::move(style));
    }
    std::optional<std::uint32_t> colour() const {
        return colours.empty() ? std::nullopt : colours.back().second;
    }
    // A picture is a span of its own, never merged with text.
    void picture(std::string src, std::string alt) {
        HtmlSpan span;
        span.text = std::move(alt);
        span.href = href;
        span.picture = std::move(src);
        if (space_pending && !current.spans.empty() && current.spans.back().picture.empty())
            current.spans.back().text += ' ';
        space_pending = false;
        current.spans.push_back(std::move(span));
    }
    // Ends the current block and starts one of `kind` inside the same quotations.
    // Empty blocks are dropped, except lines of preformatted text.
    void start(HtmlBlock::Kind kind = HtmlBlock::Kind::Paragraph, bool keep_empty = false) {
        if (!current.spans.empty() || (keep_empty && current.kind == kind))
            blocks.push_back(std::move(current));
        current = HtmlBlock{};
        current.kind = pre > 0 ? HtmlBlock::Kind::Preformatted : kind;
        current.quote = quote;
        space_pending = false;
    }
    void list_item() {
        start(HtmlBlock::Kind::ListItem);
        // An item outside any list shows as a bulleted one.
        bool ordered = !lists.empty() && lists.back().ordered;
        current.marker = ordered ? std::to_string(++lists.back().count) + "." : "\u2022";
        current.indent = std::max(1, int(lists.size()));
    }
    void cell(bool header) {
        if (current.kind != HtmlBlock::Kind::TableRow)
            start(HtmlBlock::Kind::TableRow);
        current.cells.push_back(current.spans.size());
        space_pending = false;
        if (header)
            ++bold;
    }
};

// Tags whose content is no text to show.
bool hidden_content(const std::string& name) {
    return name == "script" || name == "style" || name == "head" || name == "title" ||
           name == "template" || name == "svg";
}

bool paragraph_tag(const std::string& name) {
    for (const char* n : {"p", "div", "section", "article", "header", "footer", "center", "address",
                          "dl", "dt", "dd", "table", "tbody", "thead", "tfoot"})
        if (name == n)
            return true;
    return false;
}

} // namespace

std::vector<HtmlBlock> parse_html(std::string_view s) {
    using Kind = HtmlBlock::Kind;
    Builder b;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '<') {
            std::size_t next = s.find('<', i);
            if (next == std::string_view::npos)
                next = s.size();
            b.text(s.substr(i, next - i));
            i = next;
            continue;
        }
        if (s.substr(i, 4) == "<!--") {
            std::size_t end = s.find("-->", i);
            i = end == std::string_view::npos ? s.size() : end + 3;
            continue;
        }
        std::size_t end = s.find('>', i);
        if (end == std::string_view::npos)
            break;
        std::string_view tag = s.substr(i + 1, end - i - 1);
        i = end + 1;
        bool closing = !tag.empty() && tag[0] == '/';
        std::string_view body = closing ? tag.substr(1) : tag;
        std::size_t name_end = body.find_first_of(" \t\r\n/");
        std::string name = core_base::text::ascii_lower(body.substr(0, name_end));
        if (!closing && hidden_content(name)) {
            std::size_t close = core_base::text::ascii_lower(s.substr(i)).find("</" + name);
            i = close == std::string::npos ? s.size() : i + close;
            continue;
        }
        if (closing) {
            for (auto open = b.colours.rbegin(); open != b.colours.rend(); ++open)
                if (open->first == name) {
                    b.colours.erase(std::next(open).base());
                    break;
                }
        } else if (!empty_element(name) && !tag.ends_with("/")) {
            if (auto set = colour_set_by(tag))
                b.colours.emplace_back(name, *set);
        }
        int d = closing ? -1 : 1;
        auto count = [d](int& c) { c = std::max(0, c + d); };
        if (name == "b" || name == "strong")
            count(b.bold);
        else if (name == "i" || name == "em" || name == "cite")
            count(b.italic);
        else if (name == "u" || name == "ins")
            count(b.underline);
        else if (name == "s" || name == "strike" || name == "del")
            count(b.strike);
        else if (name == "code" || name == "tt" || name == "kbd" || name == "samp")
            count(b.code);
        else if (name == "a")
            b.href = closing ? std::string() : attribute(tag, "href");
        else if (name == "br") {
            if (b.pre > 0)
                b.start(Kind::Preformatted, true);
            else if (b.current.kind == Kind::TableRow)
                b.space_pending = true;
            else if (b.current.kind == Kind::Heading) {
                int level = b.current.level;
                b.start(Kind::Heading);
                b.current.level = level;
            } else {
                // A line break that ends an empty line keeps that line: two
                // breaks make a blank line, as they do on a page. A list
                // item goes on as a plain paragraph.
                b.start(Kind::Paragraph, true);
                b.current.line_break = true;
            }
        } else if (name == "img") {
            std::string alt = attribute(tag, "alt");
            std::string src = attribute(tag, "src");
            if (!src.empty())
                b.picture(std::move(src), std::move(alt));
            else if (!alt.empty())
                b.add("[" + alt + "]");
        } else if (name == "hr") {
            b.start(Kind::Rule);
            b.blocks.push_back(b.current);
            b.start();
        } else if (name == "pre") {
            if (closing) {
                b.start();
                b.pre = std::max(0, b.pre - 1);
                b.current.kind = b.pre > 0 ? Kind::Preformatted : Kind::Paragraph;
            } else {
                ++b.pre;
                b.start(Kind::Preformatted);
                b.skip_newline = true;
            }
            count(b.code);
        } else if (name == "blockquote") {
            b.start();
            count(b.quote);
            b.current.quote = b.quote;
        } else if (name == "ul" || name == "ol") {
            b.start();
            if (closing) {
                if (!b.lists.empty())
                    b.lists.pop_back();
            } else {
                b.lists.push_back({name == "ol"});
            }
        } else if (name == "li") {
            if (closing)
                b.start();
            else
                b.list_item();
        } else if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
            b.start(closing ? Kind::Paragraph : Kind::Heading);
            if (!closing)
                b.current.level = name[1] - '0';
        } else if (name == "tr") {
            b.start(closing ? Kind::Paragraph : Kind::TableRow);
        } else if (name == "td" || name == "th") {
            if (!closing)
                b.cell(name == "th");
            else if (name == "th")
                count(b.bold);
        } else if (paragraph_tag(name)) {
            b.start();
        }
    }
    b.start();
    return b.blocks;
}

namespace {

float heading_scale(int level) {
    static const float scale[] = {1.6f, 1.4f, 1.25f, 1.1f, 1.f, 1.f};
    return scale[std::clamp(level, 1, 6) - 1];
}

} // namespace

namespace {

// A label of a host name in its ASCII form: as it is when it is ASCII, else
// "xn--" and its Punycode (RFC 3492).
std::string ascii_label(std::string_view label) {
    std::vector<char32_t> points;
    bool wide = false;
    for (std::size_t i = 0; i < label.size();) {
        const core_base::text::Decoded d = core_base::text::utf8_decode(label, i);
        if (!d.valid)
            return std::string(label);
        points.push_back(d.c);
        wide = wide || d.c >= 0x80;
        i += d.length;
    }
    if (!wide)
        return std::string(label);
    constexpr std::uint32_t kBase = 36, kTmin = 1, kTmax = 26, kSkew = 38, kDamp = 700;
    const auto digit = [](std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); };
    const auto adapt = [&](std::uint32_t delta, std::uint32_t points_so_far, bool first) {
        delta = first ? delta / kDamp : delta / 2;
        delta += delta / points_so_far;
        std::uint32_t k = 0;
        while (delta > ((kBase - kTmin) * kTmax) / 2) {
            delta /= kBase - kTmin;
            k += kBase;
        }
        return k + (kBase - kTmin + 1) * delta / (delta + kSkew);
    };
    std::string out = "xn--";
    for (char32_t c : points)
        if (c < 0x80)
            out += static_cast<char>(c);
    const std::uint32_t basic = static_cast<std::uint32_t>(out.size() - 4);
    if (basic > 0)
        out += '-';
    std::uint32_t n = 0x80, delta = 0, bias = 72, handled = basic;
    while (handled < points.size()) {
        std::uint32_t m = UINT32_MAX;
        for (char32_t c : points)
            if (c >= n && c < m)
                m = c;
        delta += (m - n) * (handled + 1);
        n = m;
        for (char32_t c : points) {
            if (c < n)
                ++delta;
            if (c != n)
                continue;
            std::uint32_t q = delta;
            for (std::uint32_t k = kBase;; k += kBase) {
                const std::uint32_t t = k <= bias ? kTmin : k >= bias + kTmax ? kTmax : k - bias;
                if (q < t)
                    break;
                out += digit(t + (q - t) % (kBase - t));
                q = (q - t) / (kBase - t);
            }
            out += digit(q);
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    return out;
}

// The address with the host of a web address in its ASCII form, so that a
// letter of another script that looks like a Latin one shows as what it is.
std::string ascii_host(std::string_view href) {
    const std::size_t scheme = href.find("://");
    if (scheme == std::string_view::npos)
        return std::string(href);
    std::size_t start = scheme + 3;
    const std::size_t end = std::min(href.find_first_of("/?#\\", start), href.size());
    if (const std::size_t at = href.substr(start, end - start).rfind('@'); at != std::string_view::npos)
        start += at + 1;
    std::size_t host_end = start;
    while (host_end < end && href[host_end] != ':')
        ++host_end;
    std::string out(href.substr(0, start));
    const std::string_view host = href.substr(start, host_end - start);
    for (std::size_t from = 0;;) {
        const std::size_t dot = host.find('.', from);
        out += ascii_label(host.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
        if (dot == std::string_view::npos)
            break;
        out += '.';
        from = dot + 1;
    }
    out += href.substr(host_end);
    return out;
}

} // namespace

std::string shown_address(std::string_view href_as_given) {
    const std::string href = ascii_host(href_as_given);
    // A long address shows its start, where its host is; the cut falls
    // between characters.
    constexpr std::size_t kLongest = 300;
    if (href.size() <= kLongest)
        return href;
    std::size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(href[cut]) & 0xC0) == 0x80)
        --cut;
    return href.substr(0, cut) + "…";
}

namespace {

// The pieces of a span: its words, so that lines wrap between them, or the
// whole of it where white space is kept.
std::vector<std::string> span_pieces(const HtmlSpan& span, bool keep_spaces) {
    std::vector<std::string> words;
    if (keep_spaces) {
        words.push_back(span.text);
        return words;
    }
    for (std::size_t start = 0; start < span.text.size();) {
        std::size_t space = span.text.find(' ', start);
        std::size_t end = space == std::string::npos ? span.text.size() : space + 1;
        words.push_back(span.text.substr(start, end - start));
        start = end;
    }
    return words;
}

// The whole text of the link that a span is part of: the spans beside it
// that go to the same address.
std::string link_text(const std::vector<HtmlSpan>& spans, std::size_t i) {
    std::size_t from = i, to = i + 1;
    while (from > 0 && spans[from - 1].href == spans[i].href)
        --from;
    while (to < spans.size() && spans[to].href == spans[i].href)
        ++to;
    std::string text;
    for (std::size_t k = from; k < to; ++k)
        if (spans[k].picture.empty())
            text += spans[k].text;
    return text;
}

// What one build of the view draws its blocks with: the theme, where
// pictures and links go, and how many links it has drawn (each has an id
// of its own).
struct BlockDrawer {
    const core_kit::KitColors& c;
    const Base& bs;
    gui::App& app;
    const gui::ElementId& id;
    const std::shared_ptr<HtmlPictures>& pictures;
    const LinkHandler& link_handler;
    int link_index = 0;

    gui::Div styled(gui::Div d, const HtmlSpan& span) const {
        d.whitespace_nowrap();
        if (span.bold)
            d.font_weight(700);
        if (span.italic)
            d.italic();
        if (span.code)
            d.font_family(bs.mono_font_family).text_size(bs.mono_font_size);
        if (span.underline || !span.href.empty())
            d.underline({span.href.empty() ? col(c.foreground) : col(c.link), 1, false});
        if (span.strike)
            d.line_through({col(c.foreground), 1});
        if (span.color && span.href.empty())
            d.text_color(gui::rgb(*span.color));
        return d;
    }

    // A picture at its own size, narrowed to a page's width; without it, its
    // alternative text in brackets.
    void add_picture(gui::Div& into, const HtmlSpan& span, bool keep_spaces) const {
        if (auto image = pictures ? pictures->get(span.picture, app) : nullptr) {
            float w = float(image->width), h = float(image->height);
            const float widest = scaled(640);
            if (w > widest)
                h = h * widest / w, w = widest;
            into.child(gui::img(image).w(gui::px(w)).h(gui::px(h)));
            return;
        }
        if (span.text.empty())
            return;
        HtmlSpan alt = span;
        alt.text = "[" + span.text + "]";
        alt.picture.clear();
        for (auto& w : span_pieces(alt, keep_spaces))
            into.child(styled(gui::div(), alt).child(gui::text(w)));
    }

    // A link: its words in one element that shows where it goes and hands
    // a click to the handler (the view itself opens nothing).
    void add_link(gui::Div& into, const std::vector<HtmlSpan>& spans, std::size_t index, bool keep_spaces) {
        const HtmlSpan& span = spans[index];
        auto link = styled(gui::div(), span)
                        .id(gui::ElementId(id.text() + "-link", int64_t(link_index++)))
                        .flex_row()
                        .flex_wrap()
                        .text_color(col(c.link))
                        .cursor_pointer();
        for (auto& w : span_pieces(span, keep_spaces))
            link.child(gui::text(w));
        // Where the link goes shows on hover, whatever its text says.
        link.tooltip(shown_address(span.href));
        if (link_handler) {
            auto handler = link_handler;
            std::string href = span.href;
            std::string text = link_text(spans, index);
            link.on_click([handler, href, text](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                handler(href, text, w, a);
            });
        }
        into.child(std::move(link));
    }

    void add_span(gui::Div& into, const std::vector<HtmlSpan>& spans, std::size_t index, bool keep_spaces) {
        const HtmlSpan& span = spans[index];
        if (!span.picture.empty())
            return add_picture(into, span, keep_spaces);
        if (!span.href.empty())
            return add_link(into, spans, index, keep_spaces);
        // Plain words are texts of their own in the row, which keeps them on
        // one line each: a long message draws half the elements.
        const bool plain = !span.bold && !span.italic && !span.underline && !span.code && !span.strike && !span.color;
        for (auto& w : span_pieces(span, keep_spaces)) {
            if (plain)
                into.child(gui::text(w));
            else
                into.child(styled(gui::div(), span).child(gui::text(w)));
        }
    }

    // The look of a block's row by its kind.
    void shape_row(gui::Div& row, const HtmlBlock& block) const {
        using Kind = HtmlBlock::Kind;
        switch (block.kind) {
        case Kind::Heading:
            row.flex_wrap().font_weight(700).text_size(bs.font_size * heading_scale(block.level));
            break;
        case Kind::ListItem:
            row.flex_wrap()
                .pl(scaled(16) * float(std::max(1, block.indent)))
                .child(gui::div()
                           .flex_none()
                           .min_w(gui::px(scaled(18)))
                           .child(gui::text(block.marker + " ")));
            break;
        case Kind::Preformatted:
            row.font_family(bs.mono_font_family)
                .text_size(bs.mono_font_size)
                .min_h(gui::px(bs.line_height));
            break;
        case Kind::Rule:
            row.h(gui::px(1)).w_full().bg(col(c.border));
            break;
        default:
            row.flex_wrap();
        }
    }

    // Block n of the blocks, as a row (in its bars of quotation).
    gui::AnyElement block_row(const std::vector<HtmlBlock>& blocks, std::size_t n) {
        using Kind = HtmlBlock::Kind;
        const HtmlBlock& block = blocks[n];
        auto row = gui::div()
                       .id(gui::ElementId(id.text() + "-block", int64_t(n)))
                       .flex_row()
                       .items_end()
                       .whitespace_nowrap();
        // Lines of one paragraph stand close, list items and table rows a
        // little apart, paragraphs a blank line (a font's height) apart.
        if (n > 0) {
            const Kind before = blocks[n - 1].kind;
            const bool close_under =
                block.line_break || (block.kind == Kind::Preformatted && before == Kind::Preformatted);
            if (!close_under && block.kind == before && (block.kind == Kind::ListItem || block.kind == Kind::TableRow))
                row.mt(scaled(4));
            else if (!close_under)
                row.mt(bs.font_size);
        }
        // An empty line keeps its height.
        if (block.spans.empty() && block.kind == Kind::Paragraph)
            row.min_h(gui::px(bs.line_height));
        shape_row(row, block);
        if (block.kind == Kind::TableRow) {
            // Cells side by side, each wrapping on its own.
            row.items_start().gap(scaled(16));
            for (std::size_t k = 0; k < block.cells.size(); ++k) {
                std::size_t first = block.cells[k];
                std::size_t last = k + 1 < block.cells.size() ? block.cells[k + 1] : block.spans.size();
                auto cell = gui::div().flex_row().flex_wrap().min_w(gui::px(scaled(40)));
                for (std::size_t i = first; i < last; ++i)
                    add_span(cell, block.spans, i, false);
                row.child(std::move(cell));
            }
        } else {
            for (std::size_t i = 0; i < block.spans.size(); ++i)
                add_span(row, block.spans, i, block.kind == Kind::Preformatted);
        }
        if (block.quote <= 0)
            return row;
        // A bar at the left for each level of quotation.
        gui::AnyElement inner = std::move(row);
        for (int q = 0; q < block.quote; ++q)
            inner = gui::div()
                        .border_l(2)
                        .border_color(col(c.border))
                        .pl(scaled(10))
                        .text_color(col(c.muted_foreground))
                        .child(std::move(inner));
        return inner;
    }
};

} // namespace

gui::AnyElement HtmlView::build(gui::Window& window, gui::App& app) {
    const auto& c = colors(app);
    const Base& bs = base(app);
    auto view = gui::div()
                    .id(*id_)
                    .flex_col()
                    .text_size(bs.font_size)
                    .text_color(col(c.foreground));
    std::size_t count = blocks_.size();
    if (reach_) {
        // The last frame's layout says whether the drawn blocks reach two
        // screens past the one in view; if not, twice as many are drawn and
        // the next frame looks again.
        const auto& seen = *reach_->scroll.state();
        const float screen = seen.bounds.size.height;
        if (screen > 0 && reach_->blocks < count && seen.max.y + screen < -seen.offset.y + 3 * screen) {
            reach_->blocks *= 2;
            window.refresh();
        }
        count = std::min(count, reach_->blocks);
    }
    BlockDrawer drawer{c, bs, app, *id_, pictures_, link_};
    for (std::size_t n = 0; n < count; ++n)
        view.child(drawer.block_row(blocks_, n));
    if (!reach_)
        return view;
    // A scroll moves the view without building it again: the next frame
    // is built so that it can draw further.
    return gui::div()
        .id(id_->text() + "-scroll")
        .size_full()
        .overflow_y_scroll()
        .track_scroll(reach_->scroll)
        .on_scroll_wheel([](const gui::ScrollWheelEvent&, gui::Window& w, gui::App&) { w.refresh(); })
        .child(std::move(view));
}

namespace {

// The bytes of a "data:" address of a picture type in Base64; nothing for
// any other kind (a vector drawing may carry scripts and addresses of its
// own, so it stays out).
std::optional<std::string> data_picture(std::string_view source) {
    if (source.size() < 5 || core_base::text::ascii_lower(source.substr(0, 5)) != "data:")
        return std::nullopt;
    std::size_t comma = source.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    std::string head = core_base::text::ascii_lower(source.substr(5, comma - 5));
    if (!head.starts_with("image/") || !head.ends_with(";base64") || head.starts_with("image/svg"))
        return std::nullopt;
    return core_base::text::base64_decode(source.substr(comma + 1));
}

bool remote_picture(std::string_view source) {
    std::string lower = core_base::text::ascii_lower(source.substr(0, std::min<std::size_t>(source.size(), 8)));
    return lower.starts_with("http://") || lower.starts_with("https://");
}

} // namespace

std::shared_ptr<HtmlPictures> HtmlPictures::make(Loader remote) {
    auto made = std::shared_ptr<HtmlPictures>(new HtmlPictures);
    made->remote_ = std::move(remote);
    return made;
}

std::shared_ptr<const gui::ImageData> HtmlPictures::get(const std::string& source, gui::App& app) {
    if (auto found = entries_.find(source); found != entries_.end())
        return found->second.image;
    Entry& entry = entries_[source];
    std::function<std::optional<std::string>()> bytes;
    if (source.size() > 5 && core_base::text::ascii_lower(std::string_view(source).substr(0, 5)) == "data:") {
        bytes = [source] { return data_picture(source); };
    } else if (remote_ && remote_picture(source) && remote_asked_ < kMaxRemote) {
        ++remote_asked_;
        bytes = [loader = remote_, source] { return loader(source); };
    } else {
        return nullptr; // "cid:" left unresolved, relative addresses, other schemes
    }
    std::weak_ptr<HtmlPictures> self = weak_from_this();
    entry.job = app.background<std::shared_ptr<const gui::ImageData>>(
        [bytes = std::move(bytes)]() -> std::shared_ptr<const gui::ImageData> {
            auto raw = bytes();
            if (!raw)
                return nullptr;
            gui::DecodeOptions options;
            options.fit = gui::Size{1600, 1600};
            return gui::decode_image(*raw, options);
        },
        [self, source](std::shared_ptr<const gui::ImageData> image, gui::App& a) {
            auto pictures = self.lock();
            if (!pictures || !image)
                return;
            pictures->entries_[source].image = std::move(image);
            a.refresh();
        });
    return nullptr;
}

std::string format_size(uint64_t bytes) {
    char buf[32];
    if (bytes < 1024) {
        std::snprintf(buf, sizeof buf, "%llu B", static_cast<unsigned long long>(bytes));
        return buf;
    }
    const char* units[] = {"kB", "MB", "GB", "TB"};
    double v = double(bytes) / 1024;
    int u = 0;
    while (v >= 1024 && u < 3)
        v /= 1024, ++u;
    // With the Czech decimal comma.
    return core_base::number::text(v, {core_base::number::Format::Form::Fixed, v < 10 ? 1 : 0, false, ','}) + " " +
           units[u];
}

namespace {

// A file's name on one line. Its extension says what the file is, so a name
// too long is shortened before it: "faktura_za_….desktop", never
// "faktura.pdf.deskt…". An extension is what follows the last dot, when
// something stands before that dot and it is a short word.
gui::Div file_name_line(const std::string& id, const std::string& name) {
    auto line = gui::div().id(id).flex_row().min_w(gui::px(0)).font_weight(600).whitespace_nowrap();
    const std::size_t dot = name.rfind('.');
    const bool extension = dot != std::string::npos && dot > 0 && name.size() - dot <= 16 &&
                           name.find_first_of(" \t", dot) == std::string::npos && dot + 1 < name.size();
    if (!extension)
        return std::move(line).child(gui::div().min_w(gui::px(0)).truncate().child(gui::text(name)));
    return std::move(line)
        .child(gui::div().flex_shrink().min_w(gui::px(0)).truncate().child(gui::text(name.substr(0, dot))))
        .child(gui::div().flex_none().child(gui::text(name.substr(dot))));
}

} // namespace

gui::AnyElement AttachmentCard::build(gui::Window&, gui::App& app) {
    const auto& c = colors(app);
    auto card = gui::div()
                    .id(*id_)
                    .flex_row()
                    .items_center()
                    .gap(scaled(8))
                    .w(gui::px(scaled(220)))
                    .p(scaled(8))
                    .rounded(base(app).radius)
                    .border(1)
                    .border_color(col(c.border))
                    .bg(col(c.background))
                    .text_size(base(app).font_size)
                    .hover([h = col(c.list_hover)](gui::StyleEdit& s) { s.bg(h); })
                    .child(gui::div()
                               .flex_none()
                               .size(scaled(32))
                               .rounded(base(app).radius * 0.5f)
                               .bg(col(c.muted))
                               .flex()
                               .items_center()
                               .justify_center()
                               .text_color(col(c.muted_foreground))
                               .child(gui::svg().path("icons/" + icon_ + ".svg").size(scaled(18))))
                    .child(gui::div()
                               .flex_col()
                               .flex_1()
                               .min_w(gui::px(0))
                               .child(file_name_line(id_->text() + "-name", name_))
                               .child(gui::div()
                                          .id(id_->text() + "-size")
                                          .text_size(base(app).font_size - 2)
                                          .text_color(col(c.muted_foreground))
                                          .child(gui::text(description_ ? *description_ : format_size(size_)))));
    if (open_) {
        auto open = open_;
        card.cursor_pointer().on_click(
            [open](const gui::ClickEvent&, gui::Window& w, gui::App& a) { open(w, a); });
        if (open_label_)
            card.tooltip(*open_label_);
    }
    if (action_) {
        auto action = action_;
        card.child(Button(*action_id_)
                       .icon(action_icon_)
                       .ghost()
                       .size(ButtonSize::XSmall)
                       .tooltip(action_label_)
                       .on_click([action](gui::Window& w, gui::App& a) {
                           w.stop_propagation();
                           action(w, a);
                       }));
    }
    if (remove_) {
        auto remove = remove_;
        // Removing is not opening: the card's own click must not follow.
        card.child(Button(id_->text() + "-remove")
                       .icon("x")
                       .ghost()
                       .size(ButtonSize::XSmall)
                       .tooltip("Odebrat")
                       .on_click([remove](gui::Window& w, gui::App& a) {
                           w.stop_propagation();
                           remove(w, a);
                       }));
    }
    return card;
}

} // namespace kit
