// Legacy VML drawings ("w:pict", "w:object"): pictures, preset shapes,
// freeform paths, text boxes and WordArt, groups flattened into one space,
// and the header watermark.
#include <algorithm>
#include <cmath>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "read/drawing.hpp"
#include "read/props.hpp"
#include "scribola_docx/xml.hpp"
#include "text_util.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::drawing::Fill;
using scribola_doc::para::Float;
using scribola_doc::para::GroupChild;
using scribola_doc::wrap::RelativeFrom;
using scribola_doc::wrap::WrapMode;

// Limits what one call of read_pict returns; a group counts as one object.
constexpr std::size_t MAX_VML_OBJECTS = 1000;
// Limits the members under one outermost group. Nested groups share the count because they append
// to the same list.
constexpr std::size_t MAX_VML_MEMBERS = 1000;
// Compared as a prefix, so an id with more characters after it still matches.
constexpr std::string_view WATERMARK_ID = "PowerPlusWaterMarkObject";

std::string_view trimmed(std::string_view s) { return core_base::text::trim_white_space(s); }

// Anything else counts as on, including an empty value.
bool vml_off(std::string_view v) {
    v = trimmed(v);
    return v == "0" || v == "f" || v == "F" || core_base::text::ascii_iequal(v, "false");
}

// Infinities and NaN are refused here, so callers can calculate with the result without testing it
// again.
std::optional<double> decimal(std::string_view text) {
    const auto v = core_base::number::read(trimmed(text));
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

// A length in points from a style. A missing key, unreadable text and a non-finite value all give
// 0, so callers cannot tell them from a written zero.
float vml_length(std::string_view style, std::string_view key) {
    auto v = vml_style_value(style, key);
    auto pt = v ? parse_measure(*v, 1) : std::nullopt;
    return pt && std::isfinite(*pt) ? *pt : 0.0f;
}

// Needs a comma and two readable measures. A non-finite half becomes 0 rather than a failure, and
// for a "coordsize" the callers' test for positive values then rejects it.
std::optional<std::pair<float, float>> vml_pair(const El& el, std::string_view name) {
    auto v = el.attr(name);
    if (!v)
        return std::nullopt;
    auto comma = v->find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    auto a = parse_measure(v->substr(0, comma), 1), b = parse_measure(v->substr(comma + 1), 1);
    if (!a || !b)
        return std::nullopt;
    return std::pair<float, float>{std::isfinite(*a) ? *a : 0.0f, std::isfinite(*b) ? *b : 0.0f};
}

const El* first_child(const El& el, std::string_view name) { return el.child(name); }

// The shape's own attribute wins even when it is empty; the template is asked only when the
// attribute is absent.
std::optional<std::string_view> attr_or(const El& el, const El* tmpl, std::string_view name) {
    if (auto v = el.attr(name))
        return v;
    return tmpl ? tmpl->attr(name) : std::nullopt;
}

// Resolves quotes and backslash escapes of a style value. For example "\41 rial" becomes "Arial":
// 41 is the hex code of "A", and the space after it belongs to the escape.
std::string css_unescape(std::string_view value) {
    std::string_view v = trimmed(value);
    // The length test keeps a lone quote character from being taken as both the opening and the
    // closing one.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = trimmed(v.substr(1, v.size() - 2));
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\') {
            out.push_back(v[i]);
            continue;
        }
        // A backslash with nothing after it stands for itself.
        if (i + 1 >= v.size()) {
            out.push_back('\\');
            break;
        }
        std::size_t j = i + 1;
        std::uint32_t cp = 0;
        // Six digits at most, so the value fits 32 bits with room to spare, and a seventh digit is
        // ordinary text.
        while (j < v.size() && j - i - 1 < 6 && core_base::text::hex_value(v[j]) >= 0)
            cp = cp * 16 + static_cast<std::uint32_t>(core_base::text::hex_value(v[j++]));
        if (j > i + 1) {
            // Surrogates and values past the Unicode range add nothing to the output, but their
            // digits are still consumed.
            if (cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF))
                core_base::text::utf8_append(out, static_cast<char32_t>(cp));
            // One white space after the digits ends the escape and is not part of the text.
            if (j < v.size() && core_base::text::is_ascii_space(v[j]))
                ++j;
            // The loop's own increment then lands on the first character after the escape.
            i = j - 1;
        } else {
            // Before a character that is not a hex digit the backslash just quotes it.
            out.push_back(v[i + 1]);
            ++i;
        }
    }
    return out;
}

// Decoding comes before the cut, so the limit applies to the name itself and not to its escapes.
std::string vml_font_family(std::string_view value) { return first_chars(css_unescape(value), 100); }

// ---- stroke and fill ----

struct StrokeFill {
    // An empty stroke means no line is drawn and an empty fill means no fill. The width is in
    // points and is set even when there is no stroke.
    std::optional<Rgb> stroke;
    float width = 0.75f;
    scribola_doc::line_dash::LineCap cap = scribola_doc::line_dash::LineCap::Flat;
    std::optional<Fill> fill;
};

// Collects line and fill from the shape and, where the shape is silent, from its template. The
// stroke is settled first, so the early returns below mean "no fill" and still carry a complete
// stroke.
StrokeFill read_stroke_fill(const El& el, const El* tmpl) {
    StrokeFill sf;
    bool on = true;
    if (auto s = attr_or(el, tmpl, "stroked"))
        on = !vml_off(*s);
    if (on) {
        auto c = attr_or(el, tmpl, "strokecolor");
        // With no colour given the line is black. A colour that is given but cannot be read leaves
        // the stroke empty.
        sf.stroke = c ? parse_vml_color(*c) : Rgb{0, 0, 0};
    }
    if (auto w = attr_or(el, tmpl, "strokeweight"))
        if (auto v = parse_measure(*w, 1); v && std::isfinite(*v))
            sf.width = *v;
    sf.width = std::clamp(sf.width, 0.0f, 100.0f);
    const El* stroke = first_child(el, "v:stroke");
    std::optional<std::string_view> cap = stroke ? stroke->attr("endcap") : std::nullopt;
    // The cap is looked up attribute by attribute: a v:stroke of the shape that has no "endcap"
    // still lets the template supply it.
    if (!cap && tmpl)
        if (const El* ts = first_child(*tmpl, "v:stroke"))
            cap = ts->attr("endcap");
    if (cap && *cap == "square")
        sf.cap = scribola_doc::line_dash::LineCap::Square;
    else if (cap && *cap == "round")
        sf.cap = scribola_doc::line_dash::LineCap::Round;

    // The fill element is taken whole from one place. Once the shape has its own v:fill, the
    // attributes of the template's v:fill are not consulted.
    const El* fill_el = first_child(el, "v:fill");
    if (!fill_el && tmpl)
        fill_el = first_child(*tmpl, "v:fill");
    // Two switches can turn the fill off, "filled" on the shape or template and "on" on the fill
    // element. Either is enough.
    if (auto f = attr_or(el, tmpl, "filled"); f && vml_off(*f))
        return sf;
    if (fill_el)
        if (auto o = fill_el->attr("on"); o && vml_off(*o))
            return sf;
    std::optional<std::string_view> colour_text = fill_el ? fill_el->attr("color") : std::nullopt;
    if (!colour_text)
        colour_text = attr_or(el, tmpl, "fillcolor");
    // No colour anywhere means white, whereas unreadable colour text means no fill.
    std::optional<Rgb> c1 = colour_text ? parse_vml_color(*colour_text) : Rgb{255, 255, 255};
    if (!c1)
        return sf;
    if (!fill_el) {
        sf.fill = Fill{scribola_doc::fill::SolidFill{*c1, 0}};
        return sf;
    }
    float opacity = 1;
    if (auto o = fill_el->attr("opacity"))
        opacity = vml_fraction(*o).value_or(1);
    // The model counts transparency in percent, the reverse of opacity: "32768f" is an opacity of
    // 0.5 and gives 50.
    float t1 = 100 - 100 * opacity;
    auto type = fill_el->attr("type").value_or("");
    // Any type other than the two gradients is drawn as a solid fill of the first colour.
    if (type != "gradient" && type != "gradientRadial") {
        sf.fill = Fill{scribola_doc::fill::SolidFill{*c1, t1}}.sanitized();
        return sf;
    }
    Rgb c2 = Rgb{255, 255, 255};
    if (auto v = fill_el->attr("color2"))
        c2 = parse_vml_color(*v).value_or(Rgb{255, 255, 255});
    float op2 = 1;
    if (auto o = fill_el->attr("o:opacity2"))
        op2 = vml_fraction(*o).value_or(1);
    float t2 = 100 - 100 * op2;
    float f = 0;
    if (auto v = fill_el->attr("focus"))
        f = vml_fraction(*v).value_or(0);
    // The focus in percent, limited to -100 to 100. It says where the colour sequence turns round
    // and, by its sign, which colour is at the ends.
    const float F = 100 * std::clamp(f, -1.0f, 1.0f);
    scribola_doc::fill::Gradient g;
    // The list has the form "position colour;position colour". At most 10 entries are examined. An
    // entry without a space, or with an unreadable half, is skipped but still counts towards the
    // 10. The stops all take the first colour's transparency.
    if (auto colors = fill_el->attr("colors")) {
        std::size_t i = 0, entries = 0;
        while (i <= colors->size() && entries++ < 10) {
            auto end = colors->find(';', i);
            std::string_view entry = trimmed(colors->substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
            auto space = entry.find(' ');
            if (space != std::string_view::npos) {
                auto pos = vml_fraction(entry.substr(0, space));
                auto c = parse_vml_color(entry.substr(space + 1));
                if (pos && c)
                    g.stops.push_back({*pos * 100, *c, t1});
            }
            if (end == std::string_view::npos)
                break;
            i = end + 1;
        }
    }
    // Fewer than two usable stops make no gradient, so the list is dropped in favour of the two
    // colours and the focus. A focus of 50% gives first, second at 50, first; -50% gives second,
    // first at 50, second; 0 runs plainly from first to second.
    if (g.stops.size() < 2) {
        g.stops.clear();
        if (F <= -100)
            g.stops = {{0, c2, t2}, {100, *c1, t1}};
        else if (F == 0 || F >= 100)
            g.stops = {{0, *c1, t1}, {100, c2, t2}};
        else if (F > 0)
            g.stops = {{0, *c1, t1}, {F, c2, t2}, {100, *c1, t1}};
        else
            g.stops = {{0, c2, t2}, {-F, *c1, t1}, {100, c2, t2}};
    }
    if (type == "gradient") {
        double angle = 0;
        if (auto a = fill_el->attr("angle"))
            angle = decimal(*a).value_or(0);
        // The angle is measured from another axis and in the other sense: 0 becomes 90, and 90
        // becomes 0.
        g.kind.kind = scribola_doc::fill::LinearGradient{static_cast<float>(90 - angle), false};
    } else {
        // A single number without a comma serves for both axes, and an axis that cannot be read
        // goes to the middle.
        std::string_view fp = fill_el->attr("focusposition").value_or("0.5,0.5");
        auto comma = fp.find(',');
        std::string_view a = comma == std::string_view::npos ? fp : fp.substr(0, comma);
        std::string_view b = comma == std::string_view::npos ? fp : fp.substr(comma + 1);
        float fx = vml_fraction(a).has_value() ? *vml_fraction(a) * 100 : 50;
        float fy = vml_fraction(b).has_value() ? *vml_fraction(b) * 100 : 50;
        // The two numbers of an axis add up to 100, so the focus rectangle shrinks to a point:
        // "0.25,0.75" gives 25, 75, 75, 25.
        g.kind.kind = scribola_doc::fill::PathGradient{scribola_doc::fill::PathShape::Circle, {fx, fy, 100 - fx, 100 - fy}};
    }
    g.rot_with_shape = true;
    sf.fill = Fill{std::make_shared<const scribola_doc::fill::Gradient>(std::move(g))}.sanitized();
    return sf;
}

// Looks at the shape's own v:stroke and not at the template. Missing or unreadable opacity means
// fully opaque.
float vml_stroke_opacity(const El& el) {
    const El* s = first_child(el, "v:stroke");
    auto o = s ? s->attr("opacity") : std::nullopt;
    auto v = o ? vml_fraction(*o) : std::nullopt;
    return v ? std::clamp(*v, 0.0f, 1.0f) : 1.0f;
}

// ---- paths ----

struct PathResult {
    // The two flags can be set while the freeform is empty, since a path may hold those commands
    // and no points.
    std::optional<scribola_doc::drawing::Freeform> freeform;
    bool no_fill = false, no_stroke = false;
};

// Differs from vml_pair in that the second number may be missing or unreadable, which is reported
// as -1. The first is required. Both are held within ±1e12 so that later sums and products stay
// finite.
std::optional<std::pair<double, double>> number_pair(std::string_view text) {
    auto comma = text.find(',');
    auto a = xml::parse_number(trimmed(text.substr(0, comma)));
    if (!a)
        return std::nullopt;
    std::optional<std::int64_t> b;
    if (comma != std::string_view::npos)
        b = xml::parse_number(trimmed(text.substr(comma + 1)));
    auto clamp = [](double v) { return std::clamp(v, -1e12, 1e12); };
    return std::pair<double, double>{clamp(static_cast<double>(*a)), b ? clamp(static_cast<double>(*b)) : -1};
}

PathResult read_vml_path(const El& el, float w, float h) {
    // Works in three steps: the text is split into commands with their values, the commands are
    // turned into sub-paths in path units, and the points are scaled to the shape's size in
    // points.
    PathResult r;
    auto path_attr = el.attr("path");
    // An "@" refers to a formula result, and formulas are not evaluated here. The shape is then
    // dropped by read_vml_shape, because a "shape" with a path attribute has no preset kind to
    // fall back on.
    if (!path_attr || path_attr->find('@') != std::string_view::npos)
        return r;
    // At most 1,048,576 characters of the path are read, however many bytes
    // they take.
    std::string_view path = core_base::text::utf8_first(*path_attr, 1'048'576);
    // A coordinate space of 1000 by 1000 with its origin at 0,0 applies where the attributes say
    // nothing.
    double cw = 1000, ch = 1000, ox = 0, oy = 0;
    if (auto cs = el.attr("coordsize"))
        if (auto p = number_pair(*cs)) {
            // Zero and negative sizes fall back too, which also covers the -1 of a missing second
            // number: "21600" alone gives 21600 by 1000. The divisions further down rely on both
            // being positive.
            cw = p->first > 0 ? p->first : 1000;
            ch = p->second > 0 ? p->second : 1000;
        }
    if (auto co = el.attr("coordorigin"))
        if (auto p = number_pair(*co)) {
            ox = p->first;
            oy = p->second < 0 && co->find(',') == std::string_view::npos ? 0 : p->second;
            // As an origin, -1 is a legitimate value as well as number_pair's mark for a missing
            // number, so the second half is parsed again: "0,-1" gives -1, while "0," gives 0.
            if (co->find(',') != std::string_view::npos) {
                auto second = xml::parse_number(trimmed(co->substr(co->find(',') + 1)));
                oy = second ? std::clamp(static_cast<double>(*second), -1e12, 1e12) : 0;
            }
        }
    // Tokens: commands with their integer values.
    struct Cmd {
        std::string name;
        std::vector<double> values;
    };
    std::vector<Cmd> cmds;
    // Counts values over the whole path, so the limit of 40,000 is shared by the commands.
    std::size_t values = 0;
    // Starts as true so that the first command does not cause a zero to be added.
    bool had_value = true;
    // Supplies the zero that stands for an omitted value: "m,5" is read as m with 0 and 5. A
    // command that takes no values may also get a zero, which changes nothing because one value
    // makes no pair.
    auto pad = [&] {
        if (!had_value && !cmds.empty() && values < 40'000) {
            cmds.back().values.push_back(0);
            ++values;
        }
    };
    // These are tried before single letters. Without them "al" would be read as "a" followed by a
    // line command. "ae" and "al" are recognised for that reason although nothing below draws
    // them.
    static constexpr std::string_view two[] = {"nf", "ns", "ae", "al", "at", "ar", "wa", "wr", "qx", "qy", "qb"};
    for (std::size_t i = 0; i < path.size();) {
        char c = path[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            pad();
            had_value = false;
            if (cmds.size() >= 40'000)
                break;
            // Setting this bit lower-cases an ASCII letter, so upper-case commands mean the same
            // as lower-case ones.
            std::string name(1, static_cast<char>(c | 0x20));
            if (i + 1 < path.size()) {
                std::string pair = name + static_cast<char>(path[i + 1] | 0x20);
                if (std::find(std::begin(two), std::end(two), pair) != std::end(two)) {
                    name = pair;
                    ++i;
                }
            }
            cmds.push_back({name, {}});
            ++i;
        } else if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
            bool neg = c == '-';
            if (c == '+' || c == '-')
                ++i;
            double v = 0;
            bool skipping = false;
            // Digits after a decimal point are passed over, so "12.7" is read as 12. The value
            // stops growing at 1e12, however many digits follow.
            while (i < path.size() && ((path[i] >= '0' && path[i] <= '9') || path[i] == '.')) {
                if (path[i] == '.')
                    skipping = true;
                else if (!skipping)
                    v = std::min(v * 10 + (path[i] - '0'), 1e12);
                ++i;
            }
            had_value = true;
            // Numbers before the first command belong to nothing and are discarded.
            if (!cmds.empty() && values < 40'000) {
                cmds.back().values.push_back(neg ? -v : v);
                ++values;
            }
        } else if (c == ',') {
            // A comma right after a command or another comma marks an omitted value. After a
            // number it is a plain separator.
            pad();
            had_value = false;
            ++i;
        } else {
            ++i;
        }
    }
    // Completes a path that ends on a comma: "m0,0l5," gives the line command 5 and 0.
    pad();
    // Interpretation into sub-paths of path units.
    using P = std::array<double, 2>;
    // Finished sub-paths, with true for those closed by "x". No more than 256 are kept.
    std::vector<std::pair<std::vector<P>, bool>> done;
    std::vector<P> open;
    P cur{0, 0}, start{0, 0};
    // Stores the open sub-path as not closed. The explicit clear matters because it also discards
    // a sub-path past the limit and gives the moved-from vector a known state.
    auto finish = [&] {
        if (!open.empty() && done.size() < 256)
            done.emplace_back(std::move(open), false);
        open.clear();
    };
    auto move_to = [&](P p) {
        finish();
        open.push_back(p);
        // The start is remembered because "x" brings the current point back to it.
        cur = start = p;
    };
    auto line_to = [&](P p) {
        // Drawing may go on after "x" or "e" without a new move. The sub-path then begins at the
        // current point.
        if (open.empty()) {
            open.push_back(cur);
            start = cur;
        }
        // Points beyond 5000 are not stored, but the current point still advances, so later
        // relative commands keep their base.
        if (open.size() < 5000)
            open.push_back(p);
        cur = p;
    };
    auto rel = [&](P base, double x, double y) {
        return P{std::clamp(base[0] + x, -1e12, 1e12), std::clamp(base[1] + y, -1e12, 1e12)};
    };
    for (const auto& cmd : cmds) {
        if (done.size() >= 256)
            break;
        const auto& v = cmd.values;
        // Counts whole pairs; a lone value at the end is ignored.
        const std::size_t pts = v.size() / 2;
        const std::string& n = cmd.name;
        if (n == "m" || n == "t") {
            for (std::size_t k = 0; k < pts; ++k) {
                // The first pair moves and further pairs draw lines. For "t" a pair is relative to
                // the point the previous pair reached.
                P p = n == "t" ? rel(cur, v[2 * k], v[2 * k + 1]) : P{v[2 * k], v[2 * k + 1]};
                if (k == 0)
                    move_to(p);
                else
                    line_to(p);
            }
        } else if (n == "l" || n == "r" || n == "qx" || n == "qy") {
            for (std::size_t k = 0; k < pts; ++k)
                line_to(n == "r" ? rel(cur, v[2 * k], v[2 * k + 1]) : P{v[2 * k], v[2 * k + 1]});
        } else if (n == "c" || n == "v") {
            // Takes six values for a curve and ignores an incomplete set at the end. In the
            // relative form the three points are measured from where this curve starts, not from
            // one another.
            for (std::size_t k = 0; k + 6 <= v.size(); k += 6) {
                P base = cur;
                P ctl[4] = {cur, {v[k], v[k + 1]}, {v[k + 2], v[k + 3]}, {v[k + 4], v[k + 5]}};
                if (n == "v")
                    for (int j = 1; j < 4; ++j)
                        ctl[j] = rel(base, ctl[j][0], ctl[j][1]);
                // Replaces the curve by eight straight pieces. Repeated interpolation between
                // neighbouring control points leaves the curve point for t in work[0], and s = 8
                // gives t = 1, the curve's end point.
                for (int s = 1; s <= 8; ++s) {
                    double t = s / 8.0;
                    P work[4] = {ctl[0], ctl[1], ctl[2], ctl[3]};
                    for (int m = 4; m > 1; --m)
                        for (int j = 0; j + 1 < m; ++j)
                            work[j] = {work[j][0] + (work[j + 1][0] - work[j][0]) * t,
                                       work[j][1] + (work[j + 1][1] - work[j][1]) * t};
                    line_to(work[0]);
                }
            }
        } else if (n == "qb") {
            // Of the quadratic curve only the last pair is used, as the end of a straight line.
            if (pts >= 1)
                line_to({v[2 * pts - 2], v[2 * pts - 1]});
        } else if (n == "at" || n == "wa" || n == "ar" || n == "wr") {
            // An arc takes eight values: a bounding box, a start and an end. The box is not used,
            // and the arc becomes a straight line from start to end. "at" and "wa" join the start
            // to the sub-path so far; "ar" and "wr" begin a new one there.
            for (std::size_t k = 0; k + 8 <= v.size(); k += 8) {
                P s{v[k + 4], v[k + 5]}, e{v[k + 6], v[k + 7]};
                if (n == "at" || n == "wa")
                    line_to(s);
                else
                    move_to(s);
                line_to(e);
            }
        } else if (n == "x") {
            if (!open.empty() && done.size() < 256)
                done.emplace_back(std::move(open), true);
            open.clear();
            // After closing, the pen is back at the start, where a following line command opens
            // its own sub-path.
            cur = start;
        } else if (n == "e") {
            finish();
        } else if (n == "nf") {
            // This command and "ns" affect the whole shape, not just the sub-path they stand in.
            r.no_fill = true;
        } else if (n == "ns") {
            r.no_stroke = true;
        }
    }
    // A path need not end with "e"; this stores what is still open.
    finish();
    scribola_doc::drawing::Freeform ff;
    ff.w = std::isfinite(w) ? std::clamp(w, 0.0f, 1'000'000.0f) : 0.0f;
    ff.h = std::isfinite(h) ? std::clamp(h, 0.0f, 1'000'000.0f) : 0.0f;
    // Points per path unit. With a coordinate width of 21600 and a shape 108 wide the factor is
    // 0.005, so x = 10800 lands at 54. The origin is subtracted before scaling.
    const double sx = w / cw, sy = h / ch;
    for (auto& [pts, closed] : done) {
        scribola_doc::freeform::FreePath fp;
        fp.closed = closed;
        for (auto [x, y] : pts)
            fp.pts.push_back({static_cast<float>((x - ox) * sx), static_cast<float>((y - oy) * sy)});
        ff.paths.push_back(std::move(fp));
    }
    // A path without any sub-path leaves the freeform empty, which is how the caller learns that
    // there is nothing to draw.
    if (!ff.paths.empty())
        r.freeform = std::move(ff);
    return r;
}

// ---- placement ----

std::pair<float, std::pair<bool, bool>> vml_rotation(std::string_view style) {
    // Returns the turn in degrees, at least 0 and below 360, and then the horizontal and vertical
    // flips. The suffix "fd" counts 65536ths of a degree, so "2949120fd" is 45.
    float rot = 0;
    if (auto v = vml_style_value(style, "rotation")) {
        std::string_view t = *v;
        double scale = 1;
        if (t.ends_with("fd")) {
            t.remove_suffix(2);
            scale = 1 / 65536.0;
        }
        if (auto d = decimal(t)) {
            double r = std::fmod(*d * scale, 360.0);
            // The remainder keeps the sign of its input: -90 stays -90 and becomes 270 here.
            if (r < 0)
                r += 360;
            rot = std::isfinite(r) && r < 360 ? static_cast<float>(r) : 0.0f;
            // A double just below 360 can round up to 360 when narrowed to float, so the bound is
            // tested a second time.
            if (rot >= 360)
                rot = 0;
        }
    }
    auto flip = vml_style_value(style, "flip").value_or("");
    return {rot, {flip.find('x') != std::string_view::npos, flip.find('y') != std::string_view::npos}};
}

// Reads placement from a style. Visibility, turn and flips apply to any shape; position, wrapping
// and distances matter only for an absolutely positioned one, and other shapes return early with
// the defaults.
Float read_vml_style(const El& el, std::string_view style, bool outside_cell) {
    Float f;
    f.v_rel = RelativeFrom::Column;
    f.hidden = core_base::text::ascii_iequal(vml_style_value(style, "visibility").value_or(""), "hidden");
    auto [rot, flips] = vml_rotation(style);
    f.rot = rot;
    f.flip_h = flips.first;
    f.flip_v = flips.second;
    if (!core_base::text::ascii_iequal(vml_style_value(style, "position").value_or(""), "absolute"))
        return f;
    auto z = xml::parse_number(vml_style_value(style, "z-index").value_or(""));
    // The stacking order picks the wrap mode first: negative goes behind the text, missing or
    // unreadable goes in front. A w10:wrap of a known type overrides this below, while an unknown
    // type leaves it.
    f.wrap = z && *z < 0 ? WrapMode::BehindText : WrapMode::InFrontOfText;
    if (const El* wrap = el.child("w10:wrap")) {
        std::string type = core_base::text::ascii_lower(wrap->attr("type").value_or(""));
        if (type == "square")
            f.wrap = WrapMode::Square;
        else if (type == "tight")
            f.wrap = WrapMode::Tight;
        else if (type == "through")
            f.wrap = WrapMode::Through;
        else if (type == "topandbottom" || type == "top-and-bottom")
            f.wrap = WrapMode::TopAndBottom;
        auto side = wrap->attr("side");
        f.wrap_text = (side ? scribola_doc::wrap::wrap_text_from_ooxml(*side) : std::nullopt)
                          .value_or(scribola_doc::wrap::WrapText::BothSides);
    }
    std::string hr = core_base::text::ascii_lower(vml_style_value(style, "mso-position-horizontal-relative").value_or(""));
    f.h_rel = hr == "margin"              ? RelativeFrom::Margin
              : hr == "page"              ? RelativeFrom::Page
              : hr == "char"              ? RelativeFrom::Character
              : hr == "left-margin-area"  ? RelativeFrom::LeftMargin
              : hr == "right-margin-area" ? RelativeFrom::RightMargin
              : hr == "inner-margin-area" ? RelativeFrom::InsideMargin
              : hr == "outer-margin-area" ? RelativeFrom::OutsideMargin
                                          : RelativeFrom::Column;
    // Without a known reference a positioned shape is placed relative to the paragraph vertically
    // and to the column horizontally. The column value set at the top for the vertical reference
    // survives only for shapes that are not positioned.
    std::string vr = core_base::text::ascii_lower(vml_style_value(style, "mso-position-vertical-relative").value_or(""));
    f.v_rel = vr == "margin"               ? RelativeFrom::Margin
              : vr == "page"               ? RelativeFrom::Page
              : vr == "line"               ? RelativeFrom::Line
              : vr == "top-margin-area"    ? RelativeFrom::TopMargin
              : vr == "bottom-margin-area" ? RelativeFrom::BottomMargin
              : vr == "inner-margin-area"  ? RelativeFrom::InsideMargin
              : vr == "outer-margin-area"  ? RelativeFrom::OutsideMargin
                                           : RelativeFrom::Paragraph;
    // The two keys add up, and a missing one counts as 0, so a style may use either or both. The
    // sum is limited to 14400 points, 200 inches, in both directions.
    f.x = std::clamp(vml_length(style, "left") + vml_length(style, "margin-left"), -14400.0f, 14400.0f);
    f.y = std::clamp(vml_length(style, "top") + vml_length(style, "margin-top"), -14400.0f, 14400.0f);
    // An alignment is stored beside the offsets and does not clear them.
    if (auto a = vml_style_value(style, "mso-position-horizontal"))
        f.h_align = parse_float_align(*a);
    if (auto a = vml_style_value(style, "mso-position-vertical"))
        f.v_align = parse_float_align(*a);
    auto dist = [&](const char* k) { return std::clamp(vml_length(style, k), 0.0f, 1584.0f); };
    // The model has one distance for both sides, so the larger is kept: 9 on the left and 12 on
    // the right give 12.
    f.dist = std::max(dist("mso-wrap-distance-left"), dist("mso-wrap-distance-right"));
    f.dist_top = dist("mso-wrap-distance-top");
    f.dist_bottom = dist("mso-wrap-distance-bottom");
    f.outside_cell = outside_cell;
    return f;
}

// Finds the numeric shape type. The shape's "o:spt" comes first, then the template's, then the
// digits of a type name: "_x0000_t75" gives 75. An unreadable number moves on to the next source.
std::optional<std::uint32_t> vml_shape_type(const El& el, const El* tmpl, std::string_view type_ref) {
    if (auto v = el.attr("o:spt"))
        if (auto n = parse_decimal_u32(trimmed(*v)))
            return n;
    if (tmpl)
        if (auto v = tmpl->attr("o:spt"))
            if (auto n = parse_decimal_u32(trimmed(*v)))
                return n;
    if (type_ref.size() >= 8 && type_ref.starts_with("_x0000_t"))
        return parse_decimal_u32(trimmed(type_ref.substr(8)));
    return std::nullopt;
}

// Looks no deeper than 256 levels below the shape (depth d looks at level d + 1).
const El* find_vml_textbox(const El& el, std::size_t depth = 0) {
    if (depth >= 256)
        return nullptr;
    for (const El* c : el.elements()) {
        // A result is sure to have a w:txbxContent child, which read_vml_text_box_shape
        // dereferences without a test. A text box lacking one is not returned but is still
        // searched.
        if (c->name == "v:textbox" && c->child("w:txbxContent"))
            return c;
        if (const El* found = find_vml_textbox(*c, depth + 1))
            return found;
    }
    return nullptr;
}

// Bundles what the shape readers pass along. It holds references, so it must not outlive the call
// that built it. The scope is the element whose direct children are searched for shape types.
struct VmlScope {
    ReadCtx& ctx;
    std::uint32_t depth;
    bool header_footer;
    const El& scope;
    const Rels& rels;
};

// Indexed by shape type minus 136, so the order is part of the meaning: 136 is "textPlain" and 144
// is "textArchUp". The 40 entries match the range of 136 to 175 tested in read_vml_word_art.
constexpr std::string_view WARP_PRESETS[] = {
    "textPlain",         "textStop",          "textTriangle",      "textTriangleInverted",
    "textChevron",       "textChevronInverted", "textRingInside",  "textRingOutside",
    "textArchUp",        "textArchDown",      "textCircle",        "textButton",
    "textArchUpPour",    "textArchDownPour",  "textCirclePour",    "textButtonPour",
    "textCurveUp",       "textCurveDown",     "textCascadeUp",     "textCascadeDown",
    "textWave1",         "textWave2",         "textDoubleWave1",   "textWave4",
    "textInflate",       "textDeflate",       "textInflateBottom", "textDeflateBottom",
    "textInflateTop",    "textDeflateTop",    "textDeflateInflate", "textDeflateInflateDeflate",
    "textFadeRight",     "textFadeLeft",      "textFadeUp",        "textFadeDown",
    "textSlantUp",       "textSlantDown",     "textCanUp",         "textCanDown"};

// The float of a shape on its own, or, for a member of a group, the turn,
// flips and visibility of its style. A positioned shape of a header or
// footer stands outside the cell its anchor is in.
Float vml_shape_float(const El& el, std::string_view style, bool in_group, bool header_footer) {
    Float f;
    if (!in_group) {
        f = read_vml_style(el, style, header_footer);
    } else {
        // A member gets no position or wrapping here: read_group_children places it within the
        // group, and the group's own float places the whole.
        f.v_rel = RelativeFrom::Column;
        auto [rot, flips] = vml_rotation(style);
        f.rot = rot;
        f.flip_h = flips.first;
        f.flip_v = flips.second;
        f.hidden = core_base::text::ascii_iequal(vml_style_value(style, "visibility").value_or(""), "hidden");
    }
    return f;
}

// A shape that shows a picture: the picture, or nothing when it cannot be
// found.
std::optional<InlineObject> read_vml_image(const VmlScope& sc, const El& el, const El& image, float w, float h,
                                           Float f) {
    auto id = image.attr("r:id");
    if (!id)
        id = image.attr("r:pict");
    if (!id)
        return std::nullopt;
    // A picture that cannot be imported ends the shape. read_vml_shape returns this result
    // directly and does not try a path or a preset instead.
    auto media = import_media(sc.ctx, sc.rels, *id);
    if (!media)
        return std::nullopt;
    InlineObject::Image im;
    im.media = std::move(*media);
    im.w = w;
    im.h = h;
    // An "alt" given empty is the author's choice: only its absence falls back.
    auto alt = el.attr("alt");
    if (!alt)
        alt = image.attr("o:title");
    im.alt = std::string(alt.value_or(""));
    im.float_ = std::move(f);
    return InlineObject(std::move(im));
}

// The shape type the shape names, among the shape types of its scope.
const El* vml_shape_template(const VmlScope& sc, const std::string& type_ref) {
    // The name arrives without its leading "#". The test for an empty name is needed because a
    // shape type without an id reads as "" and would otherwise match a shape that names no type.
    if (!type_ref.empty())
        for (const El* c : sc.scope.elements())
            if (c->name == "v:shapetype" && c->attr("id").value_or("") == type_ref)
                return c;
    return nullptr;
}

// The preset a shape element draws: by its name, or for a generic shape
// without a path of its own by its shape type.
std::optional<scribola_doc::drawing::ShapeKind> vml_preset_kind(const El& el, const El* tmpl,
                                                                const std::string& type_ref) {
    using scribola_doc::drawing::ShapeKind;
    const std::string_view local = el.local();
    std::optional<ShapeKind> kind;
    if (local == "rect")
        kind = ShapeKind::Rectangle;
    else if (local == "roundrect")
        kind = ShapeKind::RoundedRectangle;
    else if (local == "oval")
        kind = ShapeKind::Ellipse;
    else if (local == "line")
        kind = ShapeKind::Line;
    else if (local == "shape") {
        const El* vpath = el.child("v:path");
        // A path, whether on the shape or in its v:path child, means that the shape is not simply
        // its preset, so no kind is given. Element names not listed here end without a kind as
        // well.
        if (!el.attr("path") && !(vpath && vpath->attr("v")))
            if (auto spt = vml_shape_type(el, tmpl, type_ref))
                kind = vml_shape_kind(*spt);
    }
    return kind;
}

// The text path of a generic shape when it is on and has text to show.
const El* active_text_path(const El& el, std::uint32_t depth) {
    if (el.local() != "shape")
        return nullptr;
    const El* tp = el.child("v:textpath");
    if (!tp)
        return nullptr;
    auto on = tp->attr("on");
    auto str = tp->attr("string");
    // Cut to the same 200 characters that read_vml_word_art will use, so text that is blank within
    // that limit is not turned into an empty WordArt.
    std::string text = str ? first_chars(*str, 200) : std::string();
    // Only these exact values switch a text path off, unlike the looser
    // off-values of strokes and fills.
    const bool off = on && (*on == "0" || *on == "f" || *on == "false");
    // The depth limit also holds for text boxes, since WordArt creates a story of its own.
    if (!off && str && !trimmed(text).empty() && depth < 4)
        return tp;
    return nullptr;
}

// WordArt: the text of an active text path as a story of its own.
InlineObject read_vml_word_art(const VmlScope& sc, const El& el, const El& tp, const El* tmpl,
                               const std::string& type_ref, const StrokeFill& sf, InlineObject::Shape s, Float f) {
    ReadCtx& ctx = sc.ctx;
    using scribola_doc::drawing::ShapeKind;
    // The attribute is dereferenced without a test because active_text_path returns only elements
    // that have it.
    std::string text = first_chars(*tp.attr("string"), 200);
    CharProps props;
    std::string font = vml_font_family(vml_style_value(tp.attr("style").value_or(""), "font-family").value_or(""));
    if (!font.empty())
        props.font = font;
    // The font size follows the height of the shape, within 8 to 200 points: a shape 40 points
    // high gets text of 30.
    props.size = std::clamp(0.75f * s.h, 8.0f, 200.0f);
    // The shape's fill colour becomes the text colour. The shape itself is given neither fill nor
    // stroke, so no box shows around the words.
    if (auto fc = attr_or(el, tmpl, "fillcolor"))
        if (auto c = parse_vml_color(*fc))
            props.color = scribola_doc::props::TextColor::of(*c);
    Blocks blocks;
    blocks.push_back(scribola_doc::para_block(Paragraph::with_text(text, std::move(props))));
    std::uint32_t id = ctx.doc.add_part(scribola_doc::PartKind::TextBox, std::move(blocks));
    if (auto part = ctx.doc.parts.find(id); part != ctx.doc.parts.end()) {
        // Zero insets and centring let the text use the whole box of the shape.
        part->second.inset = std::array<std::uint32_t, 4>{0, 0, 0, 0};
        part->second.anchor = "center";
    }
    if (auto spt = vml_shape_type(el, tmpl, type_ref); spt && *spt >= 136 && *spt <= 175)
        s.extra.warp = scribola_doc::wordart::TextWarp::new_(WARP_PRESETS[*spt - 136]);
    s.kind = ShapeKind::TextBox;
    // A story the document did not take leaves the shape without one, never with id 0.
    if (id != 0) {
        s.story = id;
        ctx.text_box_stories = true;
    }
    s.stroke_width = sf.width;
    s.float_ = std::move(f);
    return InlineObject(std::move(s));
}

// A text box's insets, fit to its text and anchor, from the box and the
// shape's style.
void set_vml_text_box_part(scribola_doc::Part& p, const El& tb, std::string_view style) {
    // The default insets in EMU, 0.1 inch at the sides and 0.05 inch above and below.
    std::array<std::uint32_t, 4> inset{91440, 45720, 91440, 45720};
    // In automatic mode the "inset" attribute is ignored even when it is present.
    if (!core_base::text::ascii_iequal(tb.attr("o:insetmode").value_or(""), "auto"))
        if (auto text = tb.attr("inset")) {
            std::size_t i = 0;
            // Values come in the order left, top, right, bottom. One that is missing or unreadable
            // keeps its default, and later values still count.
            for (std::size_t k = 0; k < 4 && i <= text->size(); ++k) {
                auto end = text->find(',', i);
                auto piece = text->substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
                // Points become EMU at 12700 each, so 3.6 gives 45720. Negative values become 0,
                // and the upper limit of 1584 points is applied before the conversion to 32 bits.
                if (auto v = parse_measure(piece, 12700); v && std::isfinite(*v))
                    inset[k] = static_cast<std::uint32_t>(
                        std::min<double>(std::llround(std::max(*v, 0.0f) * 12700.0), 20'116'800));
                if (end == std::string_view::npos)
                    break;
                i = end + 1;
            }
        }
    // The part's inset is written only when it differs from the default, which leaves ordinary
    // boxes without an explicit one.
    if (inset != std::array<std::uint32_t, 4>{91440, 45720, 91440, 45720})
        p.inset = inset;
    // For both the fit and the anchor, the text box's own style is asked before the shape's.
    std::string_view tb_style = tb.attr("style").value_or("");
    auto fit = vml_style_value(tb_style, "mso-fit-shape-to-text");
    if (!fit)
        fit = vml_style_value(style, "mso-fit-shape-to-text");
    p.auto_fit = fit && (core_base::text::ascii_iequal(*fit, "t") || core_base::text::ascii_iequal(*fit, "true"));
    auto anchor = vml_style_value(tb_style, "v-text-anchor");
    if (!anchor)
        anchor = vml_style_value(style, "v-text-anchor");
    if (anchor) {
        std::string a = core_base::text::ascii_lower(trimmed(*anchor));
        // Only the beginning of the word counts, so "middle-center" is centred like "middle".
        // Unknown values give "top", but with no anchor key at all the part's anchor is not
        // touched.
        p.anchor = a.starts_with("middle") || a == "center" ? "center" : a.starts_with("bottom") ? "bottom" : "top";
    }
}

// A shape holding a text box: its story read, the box drawn as the shape's
// preset, or as a plain text box for rectangles, lines and connectors.
InlineObject read_vml_text_box_shape(const VmlScope& sc, const El& tb, std::string_view style,
                                     std::optional<scribola_doc::drawing::ShapeKind> kind, const StrokeFill& sf,
                                     InlineObject::Shape s, Float f) {
    ReadCtx& ctx = sc.ctx;
    using scribola_doc::drawing::ShapeKind;
    // The story is read one way whatever the shape looks like; the drawing kind is chosen
    // afterwards and does not affect the text.
    std::uint32_t id = read_text_box_story(ctx, sc.depth, *tb.child("w:txbxContent"), sc.rels);
    // An id of 0 means that there is no story, so there is no part to adjust.
    if (auto part = ctx.doc.parts.find(id); id != 0 && part != ctx.doc.parts.end())
        set_vml_text_box_part(part->second, tb, style);
    // A shape without a known preset also becomes a plain text box, so its text is kept.
    if (!kind || *kind == ShapeKind::Rectangle || *kind == ShapeKind::Line || *kind == ShapeKind::StraightConnector ||
        *kind == ShapeKind::ElbowConnector || *kind == ShapeKind::CurvedConnector)
        kind = ShapeKind::TextBox;
    s.kind = *kind;
    // As for WordArt: no story rather than a story 0 that names no part.
    if (id != 0) {
        s.story = id;
        ctx.text_box_stories = true;
    }
    s.fill = sf.fill;
    s.stroke = sf.stroke;
    s.stroke_width = sf.width;
    s.float_ = std::move(f);
    return InlineObject(std::move(s));
}

// A freeform from the shape's path; nothing when it is neither filled nor
// stroked.
std::optional<InlineObject> vml_freeform_shape(const El& el, const StrokeFill& sf, PathResult& pr,
                                               InlineObject::Shape s, Float f) {
    using scribola_doc::drawing::ShapeKind;
    std::optional<Fill> fill = sf.fill;
    if (pr.no_fill)
        fill.reset();
    // A fill that is fully transparent is removed, so that a shape with no visible fill and no
    // stroke is recognised as nothing just below.
    if (const El* vf = first_child(el, "v:fill"))
        if (auto o = vf->attr("opacity"))
            if (auto v = vml_fraction(*o); v && std::clamp(*v, 0.0f, 1.0f) <= 0)
                fill.reset();
    // The path's own "ns" command overrules the stroke read from the attributes, as "nf" does for
    // the fill.
    std::optional<Rgb> stroke = pr.no_stroke ? std::nullopt : sf.stroke;
    if (!fill && !stroke)
        return std::nullopt;
    // The freeform must be present here, which read_vml_shape checks before the call. Its alpha
    // comes from the stroke's opacity, not from the fill's.
    pr.freeform->alpha = vml_stroke_opacity(el);
    s.kind = ShapeKind::Freeform;
    s.freeform = pr.freeform->sanitized();
    s.fill = fill;
    s.stroke = stroke;
    s.stroke_width = sf.width;
    s.float_ = std::move(f);
    return InlineObject(std::move(s));
}

// A line's arrows, and its box and flips from its two ends.
void vml_line_ends(const El& el, std::optional<std::pair<float, float>> scale, InlineObject::Shape& s, Float& f) {
    if (const El* st = first_child(el, "v:stroke")) {
        auto a = st->attr("startarrow"), b = st->attr("endarrow");
        // Any arrow type except "none" counts as an arrow; the kinds are not told apart. The
        // template's stroke is not consulted.
        s.extra.arrow_start = a && *a != "none";
        s.extra.arrow_end = b && *b != "none";
    }
    auto end = [](std::string_view t) {
        auto comma = t.find(',');
        auto part = [](std::string_view p) {
            auto v = parse_measure(p, 1);
            return v && std::isfinite(*v) ? std::clamp(*v, -14400.0f, 14400.0f) : 0.0f;
        };
        return std::pair<float, float>{part(t.substr(0, comma)),
                                       comma == std::string_view::npos ? 0.0f : part(t.substr(comma + 1))};
    };
    // A missing end or an unreadable coordinate counts as 0.
    auto from = end(el.attr("from").value_or("0,0")), to = end(el.attr("to").value_or("0,0"));
    float sx = scale ? scale->first : 1, sy = scale ? scale->second : 1;
    // The box comes from the ends and replaces the size from the style. Ends at (10, 40) and (70,
    // 10) give a width of 60, a height of 30, an offset of 10, 10 and a vertical flip.
    s.w = std::min(sx * std::abs(to.first - from.first), 14400.0f);
    s.h = std::min(sy * std::abs(to.second - from.second), 14400.0f);
    // In a group the size is scaled here but the offset is not. read_group_children adds the
    // offset to the member's position and scales the sum, so scaling it here would apply the
    // factor twice.
    f.x = std::clamp(f.x + std::min(from.first, to.first), -14400.0f, 14400.0f);
    f.y = std::clamp(f.y + std::min(from.second, to.second), -14400.0f, 14400.0f);
    // The flip is toggled and not set: a line that runs backwards and is also flipped by its style
    // ends up unflipped.
    if (to.first < from.first)
        f.flip_h = !f.flip_h;
    if (to.second < from.second)
        f.flip_v = !f.flip_v;
}

// A preset shape; nothing when it would draw nothing.
std::optional<InlineObject> vml_preset_shape(const El& el, std::optional<std::pair<float, float>> scale,
                                             scribola_doc::drawing::ShapeKind kind, const StrokeFill& sf,
                                             InlineObject::Shape s, Float f) {
    using scribola_doc::drawing::ShapeKind;
    s.kind = kind;
    s.fill = sf.fill;
    if (kind == ShapeKind::Line)
        vml_line_ends(el, scale, s, f);
    // A line needs a stroke to be visible, while other presets can show by fill alone.
    if (!sf.stroke && (kind == ShapeKind::Line || !s.fill))
        return std::nullopt;
    // A line encloses no area, so a fill inherited from the attributes or from the white default
    // is removed.
    if (sf.stroke && kind == ShapeKind::Line)
        s.fill.reset();
    s.stroke = sf.stroke;
    s.stroke_width = sf.width;
    s.float_ = std::move(f);
    return InlineObject(std::move(s));
}

// Turns one shape element into one object by the first reading that fits: picture, WordArt, text
// box, path, preset. A scale is passed for members of a group and is absent for a shape on its
// own, which also decides how its placement is read.
std::optional<InlineObject> read_vml_shape(const VmlScope& sc, const El& el, std::optional<std::pair<float, float>> scale) {
    std::string_view style = el.attr("style").value_or("");
    float width = std::clamp(vml_length(style, "width"), 0.0f, 14400.0f);
    float height = std::clamp(vml_length(style, "height"), 0.0f, 14400.0f);
    float w = scale ? std::min(scale->first * width, 14400.0f) : width;
    float h = scale ? std::min(scale->second * height, 14400.0f) : height;
    Float f = vml_shape_float(el, style, scale.has_value(), sc.header_footer);
    // The picture test comes before stroke, fill and template are worked out, because a picture
    // uses none of them.
    if (const El* image = el.find("v:imagedata"))
        return read_vml_image(sc, el, *image, w, h, std::move(f));
    std::string type_ref(trimmed(el.attr("type").value_or("")));
    // A reference is written as "#name" while the shape type's id is plain "name", so the mark is
    // removed before comparing.
    while (!type_ref.empty() && type_ref.front() == '#')
        type_ref.erase(type_ref.begin());
    const El* tmpl = vml_shape_template(sc, type_ref);
    StrokeFill sf = read_stroke_fill(el, tmpl);
    const auto kind = vml_preset_kind(el, tmpl, type_ref);
    InlineObject::Shape s;
    s.w = w;
    s.h = h;
    s.extra.cap = sf.cap;
    // Tried before the text box and the path, so an active text path wins when a shape has more
    // than one of them.
    if (const El* tp = active_text_path(el, sc.depth))
        return read_vml_word_art(sc, el, *tp, tmpl, type_ref, sf, std::move(s), std::move(f));
    // From depth 4 on the text box is ignored, and the shape may still be drawn from its path or
    // preset. This bounds stories nested in stories.
    if (const El* tb = find_vml_textbox(el); tb && sc.depth < 4)
        return read_vml_text_box_shape(sc, *tb, style, kind, sf, std::move(s), std::move(f));
    // A shape whose text path is switched off or empty does not have its path drawn as an outline.
    if (el.local() == "shape" && !el.child("v:textpath") && el.attr("path")) {
        PathResult pr = read_vml_path(el, w, h);
        // Once there is a freeform its result is final, even when it is nothing because the shape
        // has neither fill nor stroke.
        if (pr.freeform)
            return vml_freeform_shape(el, sf, pr, std::move(s), std::move(f));
    }
    if (!kind)
        return std::nullopt;
    return vml_preset_shape(el, scale, *kind, sf, std::move(s), std::move(f));
}

// Shape types are definitions that other shapes refer to, so they draw nothing themselves.
// Elements outside the "v:" prefix are passed over too.
bool counts(const El& c) {
    return c.name.size() >= 2 && c.name.starts_with("v:") && c.local() != "shapetype";
}

void read_group_children(const VmlScope& sc, const El& group, TreeXfrm t, std::uint32_t level,
                         std::vector<GroupChild>& out) {
    // Flattens nested groups: members at any level go into one list, with positions in the
    // outermost group's space. The transform takes a coordinate p of the current group to offset
    // plus scale times p.
    for (const El* c : group.elements()) {
        if (!counts(*c))
            continue;
        // Checked before another member is added; a nested call that fills the list also ends the
        // loops of its callers here.
        if (out.size() >= MAX_VML_MEMBERS)
            return;
        std::string_view style = c->attr("style").value_or("");
        float left = vml_length(style, "left"), top = vml_length(style, "top");
        float width = vml_length(style, "width"), height = vml_length(style, "height");
        if (c->local() == "group") {
            // The outermost group is read at level 0, so nested groups can go eight deep. A deeper
            // one is skipped with its contents, and its siblings are still read.
            if (level > 7)
                continue;
            auto cs = vml_pair(*c, "coordsize");
            // Without a usable coordinate size the group's own size is taken, which gives a scale
            // of 1. The minimum of 1 prevents a division by zero when the group has no size.
            std::pair<float, float> ext = cs && cs->first > 0 && cs->second > 0
                                              ? *cs
                                              : std::pair<float, float>{std::max(width, 1.0f), std::max(height, 1.0f)};
            auto co = vml_pair(*c, "coordorigin").value_or(std::pair<float, float>{0, 0});
            float s_x = width / ext.first, s_y = height / ext.second;
            // Composes the two transforms. With an outer offset of 0 and scale 1, a group at left
            // 100 with width 200, coordinate width 1000 and origin 500 has scale 0.2 and offset
            // 100 - 0.2 * 500 = 0, so its coordinate 1000 lands at 200.
            TreeXfrm inner{t.dx + t.sx * (left - s_x * co.first), t.dy + t.sy * (top - s_y * co.second), t.sx * s_x,
                           t.sy * s_y};
            read_group_children(sc, *c, inner, level + 1, out);
            continue;
        }
        auto obj = read_vml_shape(sc, *c, std::pair<float, float>{t.sx, t.sy});
        if (!obj)
            continue;
        float ox = 0, oy = 0;
        // Moves the float's offset, which vml_line_ends sets for lines, into the member's
        // position. The float is zeroed so that the offset is not applied twice.
        auto take = [&](Float& f) {
            ox = f.x;
            oy = f.y;
            f.x = f.y = 0;
        };
        if (auto* im = obj->as<InlineObject::Image>())
            take(im->float_);
        else if (auto* s = obj->as<InlineObject::Shape>())
            take(s->float_);
        auto pos = [](float v) { return std::isfinite(v) ? std::clamp(v, -14400.0f, 14400.0f) : 0.0f; };
        // The offset is still in the group's units, so it is added to the position before scaling.
        out.push_back(GroupChild{pos(t.dx + t.sx * (left + ox)), pos(t.dy + t.sy * (top + oy)), std::move(*obj)});
    }
}

// A header's watermark: a centred text path, kept as the document's setting.
bool read_watermark(ReadCtx& ctx, const El& c) {
    // True means that the shape has been dealt with and read_pict must not draw it; false sends it
    // on to be read as an ordinary shape.
    const El* tp = c.child("v:textpath");
    if (!tp)
        return false;
    if (auto on = tp->attr("on"); on && (*on == "0" || *on == "f" || *on == "false"))
        return false;
    std::string_view style = c.attr("style").value_or("");
    // Either sign is enough: the known id prefix, or an absolute position centred in both
    // directions.
    bool candidate = c.attr("id").value_or("").starts_with(WATERMARK_ID) ||
                     (core_base::text::ascii_iequal(vml_style_value(style, "position").value_or(""), "absolute") &&
                      core_base::text::ascii_iequal(vml_style_value(style, "mso-position-horizontal").value_or(""), "center") &&
                      core_base::text::ascii_iequal(vml_style_value(style, "mso-position-vertical").value_or(""), "center"));
    if (!candidate)
        return false;
    auto str = tp->attr("string");
    if (!str)
        return false;
    std::string text = first_chars(*str, 200);
    // Text that is blank within the first 200 characters is no watermark.
    if (trimmed(text).empty())
        return false;
    scribola_doc::Watermark wm;
    wm.text = text;
    std::string font = vml_font_family(vml_style_value(tp->attr("style").value_or(""), "font-family").value_or(""));
    if (!font.empty())
        wm.font = font;
    if (auto fc = c.attr("fillcolor"))
        if (auto rgb = parse_vml_color(*fc))
            wm.color = *rgb;
    wm.semitransparent = false;
    // Semitransparent only when the shape's own fill states an opacity below 1; a missing or
    // unreadable one counts as opaque.
    if (const El* fill = c.child("v:fill"))
        if (auto o = fill->attr("opacity"))
            if (auto v = vml_fraction(*o))
                wm.semitransparent = std::clamp(*v, 0.0f, 1.0f) < 1;
    auto w = parse_measure(vml_style_value(style, "width").value_or(""), 1);
    auto h = parse_measure(vml_style_value(style, "height").value_or(""), 1);
    // The size is set only when both measures are positive; otherwise the watermark keeps its
    // default size.
    if (w && h && *w > 0 && *h > 0)
        wm.size = std::pair<float, float>{std::min(*w, 4000.0f), std::min(*h, 4000.0f)};
    // The model stores only whether the text is turned, so any rotation other than 0 counts as
    // diagonal.
    wm.diagonal = vml_rotation(style).first != 0;
    // The first watermark found wins. Later ones are still reported as dealt with, so they do not
    // appear as shapes.
    if (!ctx.doc.settings->watermark)
        ctx.doc.settings.mut().watermark = std::move(wm);
    return true;
}

} // namespace

// Reads the three ways VML writes a fraction: "50%", "32768f" in 65536ths, and plain "0.5" all
// give 0.5. The result is not limited to 0 to 1, so callers that need that range clamp it
// themselves.
std::optional<float> vml_fraction(std::string_view text) {
    std::string_view t = trimmed(text);
    double div = 1;
    if (t.ends_with("%")) {
        t.remove_suffix(1);
        div = 100;
    } else if (t.ends_with("f")) {
        t.remove_suffix(1);
        div = 65536;
    }
    auto v = decimal(t);
    if (!v)
        return std::nullopt;
    double r = *v / div;
    if (!std::isfinite(r))
        return std::nullopt;
    return static_cast<float>(r);
}

// Accepts the rgb form, hex with or without "#", and colour names. A malformed rgb form is not
// rejected at once but goes on to the later tests.
std::optional<Rgb> parse_vml_color(std::string_view text) {
    std::string_view t = trimmed(text);
    if (t.starts_with("rgb(") || t.starts_with("rgba(")) {
        std::string_view inner = t.substr(t.find('(') + 1);
        while (inner.ends_with(")"))
            inner.remove_suffix(1);
        std::array<std::uint8_t, 3> c{};
        int got = 0;
        std::size_t i = 0;
        for (int k = 0; k < 3 && i <= inner.size(); ++k) {
            auto end = inner.find(',', i);
            std::string_view piece = trimmed(inner.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
            std::optional<double> v;
            if (piece.ends_with("%")) {
                // Percentages are parts of 255: 50% is 127.5 and rounds to 128.
                if (auto p = decimal(piece.substr(0, piece.size() - 1)))
                    v = std::clamp(*p, 0.0, 100.0) * 255.0 / 100.0;
            } else if (auto p = decimal(piece)) {
                v = std::clamp(*p, 0.0, 255.0);
            }
            // Counts the components that could be read. A bad one leaves the count below 3, so the
            // colour is not built from a partial set. A fourth component, the alpha of "rgba", is
            // never reached.
            if (v)
                c[static_cast<std::size_t>(got++)] = static_cast<std::uint8_t>(std::round(*v));
            if (end == std::string_view::npos)
                break;
            i = end + 1;
        }
        if (got == 3)
            return Rgb{c[0], c[1], c[2]};
    }
    // Only the first word counts, so a palette index after the colour is ignored: "#ff0000 [3204]"
    // is read as "#ff0000".
    const auto words = white_space_words(t, 1);
    if (words.empty())
        return std::nullopt;
    std::string_view word = words.front();
    std::string_view hex = word.starts_with("#") ? word.substr(1) : word;
    auto all_hex = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return core_base::text::hex_value(c) >= 0; });
    };
    if (hex.size() == 6 && all_hex(hex))
        return Rgb::parse(hex);
    if (hex.size() == 3 && all_hex(hex)) {
        // Multiplying by 17 doubles a hex digit: "f80" becomes 255, 136, 0, the same as "ff8800".
        auto d = [&](std::size_t i) { return static_cast<std::uint8_t>(core_base::text::hex_value(hex[i]) * 17); };
        return Rgb{d(0), d(1), d(2)};
    }
    return preset_colour(word);
}

// Finds a key in "key:value;key:value" text. The whole key is compared without regard to case, so
// "left" does not match "margin-left", and the first match wins. The result is a view into the
// style text and lives no longer than that text; it may be empty.
std::optional<std::string_view> vml_style_value(std::string_view style, std::string_view key) {
    std::size_t i = 0;
    while (i <= style.size()) {
        std::size_t end = style.find(';', i);
        std::string_view piece = style.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        std::size_t colon = piece.find(':');
        if (colon != std::string_view::npos && core_base::text::ascii_iequal(trimmed(piece.substr(0, colon)), key) &&
            !trimmed(piece.substr(0, colon)).empty())
            return trimmed(piece.substr(colon + 1));
        if (end == std::string_view::npos)
            break;
        i = end + 1;
    }
    return std::nullopt;
}

// Recognises a signature line: exactly one shape besides shape types, a v:shape with an
// o:signatureline child. Anything else gives nothing.
std::optional<InlineObject> read_signature_line(ReadCtx& ctx, std::uint32_t depth, bool header_footer,
                                                const El& pict, const Rels& rels) {
    const El* shape = nullptr;
    for (const El* c : pict.elements()) {
        if (!c->name.starts_with("v:") || c->local() == "shapetype")
            continue;
        // A second shape ends the search at once, since the signature line must stand alone.
        if (shape)
            return std::nullopt;
        shape = c;
    }
    if (!shape || shape->name != "v:shape" || !shape->child("o:signatureline"))
        return std::nullopt;
    VmlScope sc{ctx, depth, header_footer, pict, rels};
    auto obj = read_vml_shape(sc, *shape, std::nullopt);
    // The whole element is captured with the picture because the picture alone does not carry the
    // signature data. A result that is not a picture is returned without it.
    if (obj)
        if (auto* im = obj->as<InlineObject::Image>())
            im->ole = capture_embedded(ctx, pict, rels);
    return obj;
}

// Reads the direct children in order. Shapes that cannot be read, or that would show nothing,
// leave no gap or placeholder in the result.
std::vector<InlineObject> read_pict(ReadCtx& ctx, std::uint32_t depth, bool header_footer, const El& pict,
                                    const Rels& rels) {
    std::vector<InlineObject> out;
    VmlScope sc{ctx, depth, header_footer, pict, rels};
    for (const El* c : pict.elements()) {
        if (out.size() >= MAX_VML_OBJECTS)
            break;
        if (!counts(*c))
            continue;
        // Tested before groups and shapes, and only in headers and footers; the same shape in the
        // body is drawn as WordArt or another object.
        if (header_footer && read_watermark(ctx, *c))
            continue;
        if (c->local() == "group") {
            std::string_view style = c->attr("style").value_or("");
            float w = std::clamp(vml_length(style, "width"), 0.0f, 14400.0f);
            float h = std::clamp(vml_length(style, "height"), 0.0f, 14400.0f);
            auto cs = vml_pair(*c, "coordsize");
            // The extent falls back to the group's size when no positive coordinate size is given,
            // with 1 as the least value so that later scaling has something to divide by.
            std::pair<float, float> ext = cs && cs->first > 0 && cs->second > 0
                                              ? *cs
                                              : std::pair<float, float>{std::max(w, 1.0f), std::max(h, 1.0f)};
            auto co = vml_pair(*c, "coordorigin").value_or(std::pair<float, float>{0, 0});
            std::vector<GroupChild> children;
            // The outermost transform only shifts the origin to 0: with an origin of 1000 a member
            // at 1500 is stored at 500. Positions stay in the group's units, and ch_w and ch_h
            // record the extent they are measured against. Nested groups, in contrast, are folded
            // into their members.
            read_group_children(sc, *c, TreeXfrm{-co.first, -co.second, 1, 1}, 0, children);
            // A group in which nothing could be read is left out.
            if (children.empty())
                continue;
            InlineObject::Group g;
            g.float_ = read_vml_style(*c, style, header_footer);
            g.w = w;
            g.h = h;
            g.ch_w = ext.first;
            g.ch_h = ext.second;
            g.children = std::move(children);
            out.emplace_back(std::move(g));
            continue;
        }
        if (auto obj = read_vml_shape(sc, *c, std::nullopt))
            out.push_back(std::move(*obj));
    }
    return out;
}

} // namespace scribola_docx::read
