/*
 * Applies one HTML start tag to the document being built. Builder::start_tag first closes the
 * elements that the new tag ends implicitly, then deals with tags that yield content at once, such
 * as pictures and line breaks, and otherwise pushes a record for the open element. That record
 * starts from its parent's text format and is refined first by the tag name, then by attributes
 * and inline style. The order matters, because the parent is whatever is left on the stack after
 * the implicit closing. Open tables and cells have stacks of their own, which must change in step
 * with the element stack.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core_base/text.hpp"
#include "decimal.hpp"
#include "html_builder.hpp"
#include "scribola_doc/link.hpp"

namespace scribola_formats::html {

namespace {

bool css_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\x0C' || c == '\v';
}

std::optional<double> css_number(std::string_view s) {
    return decimal_number(core_base::text::trim_ascii(s));
}

// The first of several attributes with the same name wins. Names are compared exactly, so both
// sides must be lower-case already. The result points into attrs and lives no longer than it does.
const std::string *find_attr(const Attrs &attrs, std::string_view name) {
    for (const auto &a : attrs)
        if (a.first == name)
            return &a.second;
    return nullptr;
}

// One inline style: (property lower-cased, value trimmed, "!important" cut),
// the first 64 pieces.
std::vector<std::pair<std::string, std::string>> style_decls(std::string_view style) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t start = 0, pieces = 0;
    // start may equal the size after a trailing semicolon. That gives an empty piece with no
    // colon, which is ignored. Pieces without a colon still count towards the 64.
    while (start <= style.size() && pieces < 64) {
        std::size_t semi = style.find(';', start);
        std::string_view piece = style.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
        ++pieces;
        auto colon = piece.find(':');
        if (colon != std::string_view::npos) {
            std::string prop =
                core_base::text::ascii_lower(core_base::text::trim_ascii(piece.substr(0, colon)));
            std::string_view value = core_base::text::trim_ascii(piece.substr(colon + 1));
            // Just an exclamation mark followed by the word "important" is cut, blanks in between
            // allowed: "red ! important" becomes "red". Any other one stays in the value.
            auto bang = value.rfind('!');
            if (bang != std::string_view::npos &&
                core_base::text::ascii_lower(core_base::text::trim_ascii(value.substr(bang + 1))) ==
                    "important")
                value = core_base::text::trim_ascii(value.substr(0, bang));
            // Repeated properties are kept in source order, so a caller that applies them in turn
            // lets the later one win.
            out.emplace_back(std::move(prop), std::string(value));
        }
        if (semi == std::string_view::npos)
            break;
        start = semi + 1;
    }
    return out;
}

// The codes are 0 left, 1 centre, 2 right and 3 justify. The css flag selects the vocabulary:
// start and end are CSS words, while middle is accepted just from the align attribute. An unknown
// word gives kNoAlign.
std::uint8_t align_word(std::string_view v, bool css) {
    std::string w = core_base::text::ascii_lower(core_base::text::trim_ascii(v));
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

// One word that means no border is enough to hide it: "0 solid red" gives false and "1px solid
// #999" gives true. An empty value shows nothing.
bool border_value_shows(std::string_view value) {
    std::string v = core_base::text::ascii_lower(core_base::text::trim_ascii(value));
    if (v.empty())
        return false;
    std::size_t i = 0;
    while (i < v.size()) {
        while (i < v.size() && css_space(v[i]))
            ++i;
        std::size_t j = i;
        while (j < v.size() && !css_space(v[j]))
            ++j;
        std::string_view w(v.data() + i, j - i);
        if (w == "0" || w == "0px" || w == "0pt" || w == "none" || w == "hidden")
            return false;
        i = j;
    }
    return true;
}

// True when one visible side is found. The table flag also admits the border attribute, which is
// not valid on cells.
bool has_border(const Attrs &attrs, bool table) {
    if (table)
        if (const std::string *b = find_attr(attrs, "border")) {
            // A bare border attribute counts as a border. A value of 0 does not decide the matter,
            // as the style below can still supply one.
            std::string_view v = core_base::text::trim_ascii(*b);
            if (v.empty())
                return true;
            if (auto n = parse_int(v); n && *n >= 1)
                return true;
        }
    if (const std::string *style = find_attr(attrs, "style")) {
        std::string_view s = *style;
        std::size_t start = 0;
        for (;;) {
            std::size_t semi = s.find(';', start);
            std::string_view piece = s.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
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
bool el_named(const El &e, std::string_view n) {
    return e.name.size() == n.size() && std::string_view(e.name) == n;
}

// The elements whose start ends an open paragraph, even when its end tag is absent.
bool is_p_closer(std::string_view n) {
    static constexpr std::string_view names[] = {
        "p",      "dl",     "dd",      "dt",      "li",     "ol",      "ul",
        "hr",     "h1",     "h2",      "h3",      "h4",     "h5",      "h6",
        "div",    "nav",    "pre",     "form",    "main",   "aside",   "table",
        "footer", "header", "figure",  "center",  "address", "article", "section",
        "fieldset", "blockquote"};
    return std::find(std::begin(names), std::end(names), n) != std::end(names);
}

bool is_heading_name(std::string_view n) {
    return n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6';
}

// Handles the attributes of the old font element. A value that cannot be read leaves the inherited
// format as it was.
void apply_font_attrs(model::Fmt &f, const Attrs &attrs) {
    if (const std::string *c = find_attr(attrs, "color"))
        if (auto rgb = model::parse_color(*c))
            f.color = rgb;
    if (const std::string *face = find_attr(attrs, "face")) {
        // Takes the first family of a comma-separated list. A monospaced family sets the code flag
        // instead of a font name.
        std::string_view fam =
            core_base::text::trim_ascii(std::string_view(*face).substr(0, face->find(',')));
        if (model::is_mono(fam))
            f.code = true;
        else if (!fam.empty())
            f.font = std::string(fam);
    }
    // Sizes run from 1 to 7, and a sign makes them relative to 3: "+2" gives 5, which is 18pt,
    // "-1" gives 2, which is 10pt, and "9" is clamped to 7, which is 36pt. The limit on the number
    // of digits keeps atol within range.
    if (const std::string *size = find_attr(attrs, "size")) {
        std::string_view v = core_base::text::trim_ascii(*size);
        std::optional<long> n;
        if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
            std::string_view digits = v.substr(1);
            if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos &&
                digits.size() < 6) {
                long d = std::atol(std::string(digits).c_str());
                n = v[0] == '+' ? 3 + d : 3 - d;
            }
        } else if (!v.empty() && v.find_first_not_of("0123456789") == std::string_view::npos &&
                   v.size() < 6) {
            n = std::atol(std::string(v).c_str());
        }
        if (n) {
            static constexpr float sizes[7] = {7.5f, 10, 12, 13.5f, 18, 24, 36};
            f.size = sizes[std::clamp<long>(*n, 1, 7) - 1];
        }
    }
}

} // namespace

// Converts a CSS length to points, or gives nothing when it cannot be read. Negative results are
// possible, so callers check the range they need.
std::optional<float> css_len_pt(std::string_view value) {
    std::string v = core_base::text::ascii_lower(core_base::text::trim_ascii(value));
    struct Unit {
        std::string_view suffix;
        double factor;
    };
    // Order matters: rem must come before em, or "2rem" would match em and leave "2r" as the
    // number. Both em and percent are taken from a fixed 12pt base, not from the surrounding font,
    // so 150% gives 18pt.
    static const Unit units[] = {{"pt", 1},        {"px", 0.75},       {"rem", 12},
                                 {"em", 12},       {"in", 72},         {"cm", 72 / 2.54},
                                 {"mm", 72 / 25.4}, {"%", 0.12}};
    for (const Unit &u : units)
        if (std::string_view(v).ends_with(u.suffix)) {
            auto n = css_number(std::string_view(v).substr(0, v.size() - u.suffix.size()));
            if (!n)
                return std::nullopt;
            double r = *n * u.factor;
            if (!std::isfinite(r))
                return std::nullopt;
            return static_cast<float>(r);
        }
    static const std::pair<std::string_view, float> keywords[] = {
        {"xx-small", 7},    {"x-small", 7.5f}, {"small", 10},   {"smaller", 10},
        {"medium", 12},     {"large", 13.5f},  {"larger", 13.5f}, {"x-large", 18},
        {"xx-large", 24},   {"xxx-large", 36}};
    for (auto [k, pt] : keywords)
        if (v == k)
            return pt;
    // A number without a unit is read as pixels, so "16" gives 12pt.
    auto n = css_number(v);
    if (!n)
        return std::nullopt;
    double r = *n * 0.75;
    if (!std::isfinite(r))
        return std::nullopt;
    return static_cast<float>(r);
}

// Gives the structural kind and a detail number: the level for a heading, and 1 for ol to tell it
// from the unordered lists. The kind 255 means the name is not structural, and start_tag then
// treats it as inline.
std::pair<std::uint8_t, std::uint8_t> block_kind(std::string_view n) {
    static constexpr std::string_view blocks[] = {
        "p",       "div",     "nav",     "main",    "form",     "body",       "html",
        "aside",   "thead",   "tbody",   "tfoot",   "header",   "footer",     "figure",
        "center",  "legend",  "hgroup",  "section", "article",  "address",    "caption",
        "details", "summary", "fieldset", "figcaption", "dl",   "dt",         "dd"};
    if (is_heading_name(n))
        return {kHeading, static_cast<std::uint8_t>(n[1] - '0')};
    if (std::find(std::begin(blocks), std::end(blocks), n) != std::end(blocks))
        return {kBlock, 0};
    if (n == "blockquote")
        return {kQuote, 0};
    if (n == "pre" || n == "xmp" || n == "listing" || n == "plaintext")
        return {kPre, 0};
    if (n == "ul" || n == "dir" || n == "menu")
        return {kList, 0};
    if (n == "ol")
        return {kList, 1};
    if (n == "li")
        return {kItem, 0};
    if (n == "table")
        return {kTable, 0};
    if (n == "tr")
        return {kRow, 0};
    if (n == "td" || n == "th")
        return {kCell, 0};
    if (n == "head")
        return {kHead, 0};
    return {255, 0};
}

// Inserts the picture, or its alternative text when no usable picture results. Sizes from the
// style replace those from the width and height attributes, since they are applied later.
void Builder::picture(const Attrs &attrs) {
    std::string alt;
    if (const std::string *a = find_attr(attrs, "alt"))
        alt = *a;
    std::optional<float> w, h;
    // Pixels to points, so a width of 96 becomes 72pt.
    if (auto px = px_attr(attrs, "width"))
        w = *px * 0.75f;
    if (auto px = px_attr(attrs, "height"))
        h = *px * 0.75f;
    if (const std::string *style = find_attr(attrs, "style"))
        for (const auto &[prop, value] : style_decls(*style)) {
            if (prop == "width") {
                // A length that cannot be read keeps the size from the attribute.
                if (auto pt = css_len_pt(value))
                    w = pt;
            } else if (prop == "height") {
                if (auto pt = css_len_pt(value))
                    h = pt;
            }
        }
    std::optional<model::PictureBytes> bytes;
    if (const std::string *src = find_attr(attrs, "src")) {
        std::string_view s = *src;
        // Leading blanks would hide the data: prefix from the test below.
        while (!s.empty() && css_space(s.front()))
            s.remove_prefix(1);
        // A data URI that cannot be decoded is not passed on to the loader. The loader itself is
        // optional, both as a pointer and as a function.
        if (s.size() > 4 && s.starts_with("data:")) {
            if (auto data = model::data_uri(s))
                bytes = model::PictureBytes(std::move(*data));
        } else if (loader && *loader) {
            bytes = (*loader)(core_base::text::trim_ascii(s));
        }
    }
    // picture_inline can still refuse the bytes, in which case control falls through to the
    // alternative text.
    if (bytes && *bytes)
        if (auto pic = picture_inline(w, h, alt, *bytes)) {
            current_para().inlines.emplace_back(std::move(*pic));
            return;
        }
    if (!alt.empty())
        current_para().push_text(alt, inner_fmt());
}

// The steps run in a fixed order: implicit closing, tags with immediate content, then the new
// element. Several branches return early, and nothing is pushed for those tags.
void Builder::start_tag(const std::string &tag, const Attrs &attrs, bool self_closing) {
    // Compared against many literals below: a view avoids measuring each one.
    std::string_view name = tag;
    if (name == "meta") {
        const std::string *n = find_attr(attrs, "name");
        const std::string *c = find_attr(attrs, "content");
        // A later meta tag with the same name overwrites the earlier value, and one without
        // content sets the field to an empty string.
        std::string key = n ? core_base::text::ascii_lower(*n) : std::string();
        std::string content = c ? *c : std::string();
        if (key == "author")
            meta.author = content;
        else if (key == "subject")
            meta.subject = content;
        else if (key == "keywords")
            meta.keywords = content;
        else if (key == "description")
            meta.description = content;
        return;
    }
    // There is no return here: the title still goes through the steps below and is pushed like an
    // inline element.
    if (name == "title")
        title_buf = std::string();

    // Elements that end others implicitly.
    auto close_innermost = [&](auto match, auto give_up) {
        for (std::size_t i = stack.size(); i-- > 0;) {
            if (match(stack[i])) {
                close_to(i);
                return;
            }
            if (give_up(stack[i]))
                return;
        }
    };
    // A div inside an open p ends that p, but a p outside the current quote, list item, table or
    // cell stays open.
    if (is_p_closer(name))
        close_innermost([](const El &e) { return el_named(e, "p"); },
                        [](const El &e) {
                            return e.kind == kQuote || e.kind == kItem || e.kind == kTable ||
                                   e.kind == kCell;
                        });
    // Looks just at the innermost element: a heading that starts directly inside another heading
    // ends it.
    if (is_heading_name(name) && !stack.empty() && stack.back().kind == kHeading)
        close_to(stack.size() - 1);
    // An open list stops the search, so the first item of a nested list does not close the item
    // that contains it.
    if (name == "li")
        close_innermost([](const El &e) { return e.kind == kItem; },
                        [](const El &e) {
                            return e.kind == kList || e.kind == kTable || e.kind == kCell;
                        });
    if (name == "dt" || name == "dd")
        close_innermost([](const El &e) { return el_named(e, "dt") || el_named(e, "dd"); },
                        [](const El &e) {
                            return e.kind == kTable || e.kind == kCell || el_named(e, "dl");
                        });
    if (!tables.empty()) {
        // Stopping at the row means a cell can be ended just by another cell of the same row.
        if (name == "td" || name == "th")
            close_innermost([](const El &e) { return e.kind == kCell; },
                            [](const El &e) { return e.kind == kTable || e.kind == kRow; });
        // Closes the old row together with its open cell. With table, tbody, tr, td open, the
        // search hits td at index 3, first moves back to 2, and table and tbody remain.
        if (name == "tr")
            for (std::size_t i = stack.size(); i-- > 0;) {
                if (stack[i].kind == kRow || stack[i].kind == kCell) {
                    std::size_t first = i;
                    while (first > 0 && (stack[first - 1].kind == kRow || stack[first - 1].kind == kCell))
                        --first;
                    close_to(first);
                    break;
                }
                if (stack[i].kind == kTable)
                    break;
            }
    }

    // Elements that produce content at once.
    if (name == "br") {
        // In preformatted text each line is a paragraph of its own. current_para comes first so
        // that there is a paragraph to finish even when the line is empty.
        if (pre_open()) {
            current_para();
            finish_para();
        } else {
            current_para().push_text("\n", inner_fmt());
        }
        return;
    }
    if (name == "hr") {
        // The text before the rule must be filed first, or the rule would come out ahead of it.
        finish_para();
        model::Para rule;
        rule.kind = model::ParaKind::Rule;
        file_block(std::move(rule));
        return;
    }
    if (name == "wbr") {
        current_para().push_text("\xE2\x80\x8B", inner_fmt());
        return;
    }
    if (name == "img") {
        picture(attrs);
        return;
    }
    // These elements have no content and most never get an end tag, so pushing them would leave
    // them open around the text that follows.
    static constexpr std::string_view ignored[] = {"area",  "base",  "link",   "embed",
                                                   "input", "param", "track",  "frame",
                                                   "source", "basefont", "col"};
    if (std::find(std::begin(ignored), std::end(ignored), name) != std::end(ignored))
        return;

    // The anchor is placed before the element is pushed, so one tag can be both a target and a
    // link. The name attribute is used just when id is absent, not when id is empty.
    if (name == "a" && !head_open()) {
        const std::string *id = find_attr(attrs, "id");
        if (!id)
            id = find_attr(attrs, "name");
        if (id && !id->empty())
            current_para().inlines.emplace_back(model::Anchor{*id});
    }
    auto [bk, level] = block_kind(name);
    // The slash is honoured for names without a structural kind, except a and span. On a div or a
    // similar block it is ignored, and the element stays open.
    if (self_closing && bk == 255 && name != "a" && name != "span")
        return;
    // Beyond the limit the tag is dropped, and its text takes the format of the innermost element
    // that is open.
    if (stack.size() >= kMaxOpen)
        return;

    std::uint8_t kind = bk == 255 ? kInline : bk;
    // While eight tables are open, further table, row and cell tags count as plain blocks, which
    // bounds the nesting.
    if ((kind == kTable || kind == kRow || kind == kCell) && tables.size() >= 8)
        kind = kBlock;
    // A row or cell outside a table becomes a plain block. The branches below call tables.back(),
    // which needs at least one entry.
    if ((kind == kRow || kind == kCell) && tables.empty())
        kind = kBlock;
    // A block starts a new paragraph, so the text collected so far is closed off first.
    if (kind != kInline)
        finish_para();

    El el;
    el.name = tag;
    el.kind = kind;
    el.level = level;
    // The format is copied, not shared, so changes made here do not reach the parent's text.
    if (!stack.empty()) {
        el.fmt = stack.back().fmt;
        el.pre = stack.back().pre;
    }
    model::Fmt &f = el.fmt;
    if (name == "a") {
        if (const std::string *href = find_attr(attrs, "href")) {
            std::string_view h = core_base::text::trim_ascii(*href);
            // When the address is refused, the text is kept and the link is left as inherited.
            if (scribola_doc::link::is_safe_href(h))
                f.link = std::string(h);
        }
    } else if (name == "b" || name == "strong" || name == "th") {
        f.bold = true;
    } else if (name == "i" || name == "em" || name == "cite" || name == "var" || name == "dfn" ||
               name == "address") {
        f.italic = true;
    } else if (name == "u" || name == "ins") {
        f.underline = true;
    } else if (name == "s" || name == "strike" || name == "del") {
        f.strike = true;
    } else if (name == "code" || name == "samp" || name == "tt" || name == "kbd") {
        f.code = true;
    } else if (name == "sup") {
        f.sup = true;
    } else if (name == "sub") {
        f.sub = true;
    } else if (name == "mark") {
        f.background = model::Rgb{255, 255, 0};
    } else if (name == "big") {
        // Scales an inherited size within 1 to 1638 points, so 10pt becomes 12pt. Without a size,
        // big and small mean 14pt and 10pt.
        f.size = f.size ? std::min(*f.size * 1.2f, 1638.0f) : 14.0f;
    } else if (name == "small") {
        f.size = f.size ? std::max(*f.size * 0.833f, 1.0f) : 10.0f;
    } else if (name == "font") {
        apply_font_attrs(f, attrs);
    }

    // On a table the align attribute places the table itself, not the text in it, so it is left
    // out here.
    if (name != "table")
        if (const std::string *a = find_attr(attrs, "align"))
            el.align = align_word(*a, false);
    if (name == "center")
        el.align = 1;

    // Kept aside until the cell is built further down, because the style is read before that.
    std::optional<model::VAlign> css_valign;
    bool css_valign_seen = false;
    if (const std::string *style = find_attr(attrs, "style")) {
        // Runs after the tag name and the attributes have been applied, so the style wins: a b
        // element with font-weight:normal ends up not bold. An unreadable colour or size keeps the
        // earlier value.
        for (const auto &[prop, value] : style_decls(*style)) {
            std::string lv = core_base::text::ascii_lower(value);
            if (prop == "color") {
                if (auto c = model::parse_color(value))
                    f.color = c;
            } else if (prop == "font-size") {
                // A size outside 1 to 1638 points is ignored, not clamped.
                if (auto pt = css_len_pt(value); pt && *pt >= 1 && *pt <= 1638)
                    f.size = pt;
            } else if (prop == "font-style") {
                f.italic = lv == "italic" || lv == "oblique";
            } else if (prop == "font-weight") {
                // A weight made of digits is bold from 600 up, so 700 is and 500 is not. The words
                // bold and bolder are caught by the prefix test.
                auto n = lv.find_first_not_of("0123456789") == std::string::npos && !lv.empty()
                             ? parse_int(lv)
                             : std::nullopt;
                f.bold = lv.starts_with("bold") || (n && *n >= 600);
            } else if (prop == "font-family") {
                // Takes the first family and strips its quotes, so "'Courier New', monospace"
                // gives Courier New, which then goes to the is_mono test.
                std::string_view fam =
                    core_base::text::trim_ascii(std::string_view(value).substr(0, value.find(',')));
                while (!fam.empty() && (fam.front() == '"' || fam.front() == '\''))
                    fam.remove_prefix(1);
                while (!fam.empty() && (fam.back() == '"' || fam.back() == '\''))
                    fam.remove_suffix(1);
                std::string lf = core_base::text::ascii_lower(fam);
                // The generic families and the two CSS keywords name no actual font, so this
                // branch is empty on purpose and the inherited font stays.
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
                // The shorthand can mix several parts in any order, so each word is tried and the
                // first that reads as a colour is taken.
                std::size_t i = 0;
                while (i < value.size()) {
                    while (i < value.size() && css_space(value[i]))
                        ++i;
                    std::size_t j = i;
                    while (j < value.size() && !css_space(value[j]))
                        ++j;
                    if (j > i)
                        if (auto c = model::parse_color(std::string_view(value).substr(i, j - i))) {
                            f.background = c;
                            break;
                        }
                    i = j;
                }
            } else if (prop == "line-height") {
                // The rule is -1 for normal, 0 for a multiple and 2 for a height in points.
                // Percent and plain numbers must be tried before css_len_pt, which would read them
                // as lengths: 150% and 1.5 both give the multiple 1.5, while 18px gives 13.5
                // points.
                if (lv == "normal") {
                    el.spacing_rule = -1;
                } else if (!lv.empty() && lv.back() == '%') {
                    if (auto n = css_number(std::string_view(lv).substr(0, lv.size() - 1)); n && *n > 0 && std::isfinite(*n)) {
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
                // Covers pre, pre-wrap and pre-line. Any other value switches off an inherited
                // flag.
                el.pre = lv.size() >= 3 && lv.starts_with("pre");
            } else if (prop == "break-before" || prop == "page-break-before") {
                el.break_before = lv == "page" || lv == "always";
            } else if (prop == "break-after" || prop == "page-break-after") {
                el.break_after = lv == "page" || lv == "always";
            } else if (prop == "vertical-align") {
                // The property has two uses: super and sub shift text, and the other words place
                // the content of a cell. Every value sets both flags, so "baseline" also cancels a
                // sup tag.
                f.sup = lv == "super";
                f.sub = lv == "sub";
                css_valign_seen = true;
                if (auto v = v_align(lv))
                    css_valign = v;
            } else if (prop == "text-decoration" || prop == "text-decoration-line") {
                // The value can hold several words, and none is handled first, so a line named in
                // the same value is still set.
                if (lv.find("none") != std::string::npos)
                    f.underline = f.strike = false;
                if (lv.find("underline") != std::string::npos)
                    f.underline = true;
                if (lv.find("line-through") != std::string::npos)
                    f.strike = true;
            }
        }
    }
    (void)css_valign_seen;
    // Set after the style, so a pre element keeps its line breaks whatever white-space says.
    if (kind == kPre)
        el.pre = true;

    if (kind == kTable) {
        tables.push_back(TableB{{}, std::nullopt, has_border(attrs, true)});
    } else if (kind == kRow) {
        TableB &t = tables.back();
        // A row still pending is filed before the new one starts. It must be reset after the move,
        // or the emptied row would be filed a second time.
        if (t.row) {
            t.rows.push_back(std::move(*t.row));
            t.row.reset();
        }
    } else if (kind == kCell) {
        TableB &t = tables.back();
        // One bordered cell marks the whole table as bordered.
        if (has_border(attrs, false))
            t.border = true;
        bool row_open = false;
        // The search ends at the nearest table, so a row of an outer table does not count for a
        // cell of an inner one.
        for (std::size_t i = stack.size(); i-- > 0;) {
            if (stack[i].kind == kTable)
                break;
            if (stack[i].kind == kRow) {
                row_open = true;
                break;
            }
        }
        // A cell without an open tr files the pending row and starts one itself, so that there is
        // a row to take it.
        if (!row_open) {
            if (t.row)
                t.rows.push_back(std::move(*t.row));
            t.row.emplace();
        }
        model::Cell cell;
        std::optional<model::Rgb> shade;
        if (const std::string *bg = find_attr(attrs, "bgcolor"))
            shade = model::parse_color(*bg);
        // bgcolor goes before a background from the style or from an outer element. The background
        // is then removed from the text format, or the cell's text would carry the same colour
        // again as highlighting.
        cell.shading = shade ? shade : f.background;
        f.background.reset();
        if (const std::string *va = find_attr(attrs, "valign"))
            cell.valign = v_align(*va);
        // The style takes precedence over the valign attribute.
        if (css_valign)
            cell.valign = css_valign;
        if (const std::string *cs = find_attr(attrs, "colspan")) {
            auto n = parse_int(*cs);
            // A span that is unreadable or 0 counts as 1, and larger ones are capped, so a colspan
            // of 100 becomes 63. The cap for rows is 1000.
            cell.colspan = !n || *n == 0 ? 1 : std::min<std::uint32_t>(*n, 63);
        }
        if (const std::string *rs = find_attr(attrs, "rowspan")) {
            auto n = parse_int(*rs);
            cell.rowspan = !n || *n == 0 ? 1 : std::min<std::uint32_t>(*n, 1000);
        }
        cell.header = name == "th";
        // cells and containers each gain one entry per open cell, so whatever closes the cell has
        // to remove both.
        cells.push_back(std::move(cell));
        containers.emplace_back();
    }
    // f refers into el, so it must not be used after this move.
    push_el(std::move(el));
}

} // namespace scribola_formats::html
