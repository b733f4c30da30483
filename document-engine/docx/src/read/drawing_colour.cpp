// DrawingML colours and fills, and the small readers the drawing code shares:
// turns and flips, flags, the preset geometry names.
#include <algorithm>
#include <cmath>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "read/drawing.hpp"
#include "scribola_docx/xml.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::fill::Gradient;

// A missing attribute and an unreadable one both give the fallback, so callers cannot tell them
// apart.
double num_or(const El& el, std::string_view name, double fallback) {
    auto v = el.attr(name);
    if (!v)
        return fallback;
    auto n = xml::parse_number(*v);
    return n ? static_cast<double>(*n) : fallback;
}

// Rounds before clamping: 127.5 gives 128, -3 gives 0 and 300 gives 255.
std::uint8_t channel(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
}

std::optional<Rgb> system_colour(std::string_view v) {
    for (std::string_view n : {"window", "menu", "highlightText"})
        if (v == n)
            return Rgb{255, 255, 255};
    for (std::string_view n : {"windowText", "menuText", "infoText", "btnText", "captionText"})
        if (v == n)
            return Rgb{0, 0, 0};
    if (v == "btnFace" || v == "3dLight")
        return Rgb{0xF0, 0xF0, 0xF0};
    if (v == "grayText" || v == "btnShadow")
        return Rgb{0xA0, 0xA0, 0xA0};
    if (v == "highlight")
        return Rgb{0x00, 0x78, 0xD7};
    return std::nullopt;
}

} // namespace

// ---- small readers ----

// Any number of digits, leading zeros included: only a value past 32 bits fails.
std::optional<std::uint32_t> parse_decimal_u32(std::string_view t) {
    // Only one sign is removed, so "++5" fails at the second plus.
    if (t.starts_with("+"))
        t.remove_prefix(1);
    // Catches the empty text and a lone "+", which would otherwise read as 0.
    if (t.empty())
        return std::nullopt;
    std::uint64_t n = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after each digit keeps n within 32 bits before the next step, so the 64-bit
        // product cannot overflow however long the text is.
        if (n > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(n);
}


// Any other value is true, even an empty one. This is looser than is_true_value: "on" is true here
// and false there.
bool attr_flag(const El& el, std::string_view name) {
    auto v = el.attr(name);
    if (!v)
        return false;
    return !(*v == "0" || *v == "off" || *v == "false");
}

bool is_true_value(std::string_view v) { return v == "true" || v == "1"; }

Spin read_xfrm(const El* el) {
    Spin s;
    if (!el)
        return s;
    // A "w14:xfrm" is accepted only as the element itself; among the children only "a:xfrm" is
    // looked for.
    const El* x = el->name == "a:xfrm" || el->name == "w14:xfrm" ? el : el->child("a:xfrm");
    if (!x)
        return s;
    std::int64_t rot = 0;
    if (auto v = x->attr("rot"))
        rot = xml::parse_number(*v).value_or(0);
    // Angles are in 60,000ths of a degree, so 21,600,000 is a full turn. The remainder keeps the
    // sign of the value, hence the added turn: -5,400,000 becomes 16,200,000, which is 270
    // degrees.
    std::int64_t r = rot % 21'600'000;
    if (r < 0)
        r += 21'600'000;
    double deg = static_cast<double>(r) / 60000.0;
    if (!std::isfinite(deg) || deg < 0 || deg >= 360)
        deg = 0;
    s.rot = static_cast<float>(deg);
    // Keeps the result below 360 after the narrowing to float as well.
    if (s.rot >= 360.0f)
        s.rot = 0;
    s.flip_h = attr_flag(*x, "flipH");
    s.flip_v = attr_flag(*x, "flipV");
    return s;
}

// Many presets share the nearest kind the model has, so "cloud" and "donut" both become an
// ellipse. Names are compared with case. A name without a row, including "rect" and the empty
// text, ends as a rectangle, so callers always get a kind.
ShapeKind preset_shape_kind(std::string_view p) {
    struct Row {
        ShapeKind kind;
        std::initializer_list<std::string_view> names;
    };
    static const Row rows[] = {
        {ShapeKind::RoundedRectangle,
         {"roundRect", "round1Rect", "round2SameRect", "round2DiagRect", "snipRoundRect", "plaque",
          "flowChartTerminator", "flowChartAlternateProcess", "wedgeRoundRectCallout"}},
        {ShapeKind::Ellipse,
         {"ellipse", "cloud", "donut", "cloudCallout", "wedgeEllipseCallout", "flowChartConnector",
          "flowChartOnlineStorage"}},
        {ShapeKind::FlowchartOr, {"flowChartOr"}},
        {ShapeKind::Triangle, {"triangle", "flowChartMerge", "flowChartExtract"}},
        {ShapeKind::RightTriangle, {"rtTriangle"}},
        {ShapeKind::Diamond, {"diamond", "flowChartDecision"}},
        {ShapeKind::Line, {"line", "lineInv"}},
        {ShapeKind::Arrow,
         {"rightArrow", "upDownArrow", "leftRightArrow", "notchedRightArrow", "stripedRightArrow"}},
        {ShapeKind::ArrowLeft, {"leftArrow"}},
        {ShapeKind::ArrowUp, {"upArrow"}},
        {ShapeKind::ArrowDown, {"downArrow"}},
        {ShapeKind::Star,
         {"star4", "star5", "star6", "star7", "star8", "star10", "star12", "star16", "star24", "star32"}},
        {ShapeKind::Heart, {"heart"}},
        {ShapeKind::StraightConnector, {"straightConnector1"}},
        {ShapeKind::ElbowConnector, {"bentConnector2", "bentConnector3", "bentConnector4", "bentConnector5"}},
        {ShapeKind::CurvedConnector,
         {"curvedConnector2", "curvedConnector3", "curvedConnector4", "curvedConnector5"}},
    };
    for (const auto& row : rows)
        for (auto n : row.names)
            if (n == p)
                return row.kind;
    return ShapeKind::Rectangle;
}

std::optional<ShapeKind> vml_shape_kind(std::uint32_t type) {
    // These numbers give no kind at all, unlike a number merely missing from the table below,
    // which gives a rectangle.
    if (type == 0 || type == 75 || type == 201 || (type >= 24 && type <= 31) || (type >= 136 && type <= 175) ||
        type > 202)
        return std::nullopt;
    if (type == 202)
        return ShapeKind::TextBox;
    // Numbers map to preset names rather than to kinds, so VML and DrawingML shapes share one
    // grouping: 23 gives "donut", which preset_shape_kind turns into an ellipse. A name changed
    // there must be changed here too, or the shape silently becomes a rectangle.
    static const std::pair<std::uint32_t, std::string_view> table[] = {
        {2, "roundRect"},        {3, "ellipse"},          {4, "diamond"},
        {5, "triangle"},         {6, "rtTriangle"},       {12, "star5"},
        {13, "rightArrow"},      {20, "line"},            {21, "plaque"},
        {23, "donut"},           {32, "line"},            {33, "bentConnector2"},
        {34, "bentConnector3"},  {35, "bentConnector4"},  {36, "bentConnector5"},
        {37, "curvedConnector2"}, {38, "curvedConnector3"}, {39, "curvedConnector4"},
        {40, "curvedConnector5"}, {58, "star8"},           {59, "star16"},
        {60, "star32"},          {62, "wedgeRoundRectCallout"}, {63, "wedgeEllipseCallout"},
        {66, "leftArrow"},       {67, "downArrow"},       {68, "upArrow"},
        {69, "leftRightArrow"},  {70, "upDownArrow"},     {74, "heart"},
        {92, "star24"},          {93, "stripedRightArrow"}, {94, "notchedRightArrow"},
        {106, "cloudCallout"},   {110, "flowChartDecision"}, {116, "flowChartTerminator"},
        {120, "flowChartConnector"}, {127, "flowChartExtract"}, {128, "flowChartMerge"},
        {130, "flowChartOnlineStorage"}, {176, "flowChartAlternateProcess"}, {187, "star4"},
    };
    for (const auto& [t, name] : table)
        if (t == type)
            return preset_shape_kind(name);
    return ShapeKind::Rectangle;
}

// One reader serves both axes: "left" and "top" are the start, "right" and "bottom" the end.
std::optional<scribola_doc::wrap::FloatAlign> parse_float_align(std::string_view t) {
    using scribola_doc::wrap::FloatAlign;
    if (t == "top" || t == "left")
        return FloatAlign::Start;
    if (t == "center")
        return FloatAlign::Center;
    if (t == "right" || t == "bottom")
        return FloatAlign::End;
    if (t == "inside")
        return FloatAlign::Inside;
    if (t == "outside")
        return FloatAlign::Outside;
    return std::nullopt;
}

// ---- colours ----

bool is_colour_element(std::string_view n) {
    return n == "a:srgbClr" || n == "a:schemeClr" || n == "a:sysClr" || n == "a:prstClr" || n == "a:hslClr" ||
           n == "a:scrgbClr";
}

// The result is a slot in the theme's colour list: the dark and light pairs take 0 to 3, the
// accents 4 to 9 and the links 10 and 11, so "accent3" gives 4 + 2 = 6. The text and background
// names are tied to fixed slots. The caller must check the slot against the list's size.
std::optional<std::size_t> scheme_colour_index(std::string_view n) {
    if (n == "dk1" || n == "tx1") return 0;
    if (n == "lt1" || n == "bg1") return 1;
    if (n == "dk2" || n == "tx2") return 2;
    if (n == "lt2" || n == "bg2") return 3;
    if (n.size() == 7 && n.starts_with("accent") && n[6] >= '1' && n[6] <= '6')
        return static_cast<std::size_t>(4 + (n[6] - '1'));
    if (n == "hlink") return 10;
    if (n == "folHlink") return 11;
    return std::nullopt;
}

std::optional<Rgb> preset_colour(std::string_view name) {
    static const std::pair<std::string_view, std::uint32_t> table[] = {
        {"black", 0x000000},   {"white", 0xFFFFFF},     {"red", 0xFF0000},       {"lime", 0x00FF00},
        {"blue", 0x0000FF},    {"yellow", 0xFFFF00},    {"cyan", 0x00FFFF},      {"aqua", 0x00FFFF},
        {"magenta", 0xFF00FF}, {"fuchsia", 0xFF00FF},   {"gray", 0x808080},      {"grey", 0x808080},
        {"silver", 0xC0C0C0},  {"ltgray", 0xD3D3D3},    {"ltgrey", 0xD3D3D3},    {"lightgray", 0xD3D3D3},
        {"lightgrey", 0xD3D3D3}, {"dkgray", 0xA9A9A9},  {"dkgrey", 0xA9A9A9},    {"darkgray", 0xA9A9A9},
        {"darkgrey", 0xA9A9A9}, {"maroon", 0x800000},   {"dkred", 0x8B0000},     {"darkred", 0x8B0000},
        {"green", 0x008000},   {"dkgreen", 0x006400},   {"darkgreen", 0x006400}, {"olive", 0x808000},
        {"navy", 0x000080},    {"dkblue", 0x00008B},    {"darkblue", 0x00008B},  {"ltblue", 0xADD8E6},
        {"lightblue", 0xADD8E6}, {"teal", 0x008080},    {"purple", 0x800080},    {"orange", 0xFFA500},
        {"brown", 0xA52A2A},   {"pink", 0xFFC0CB},      {"gold", 0xFFD700},      {"coral", 0xFF7F50},
        {"salmon", 0xFA8072},  {"tomato", 0xFF6347},    {"violet", 0xEE82EE},    {"indigo", 0x4B0082},
        {"beige", 0xF5F5DC},   {"ivory", 0xFFFFF0},
    };
    // The table is in lower case, so "dkRed" is found as "dkred". Values are packed as 0xRRGGBB,
    // and each cast keeps just the low byte.
    std::string lower = core_base::text::ascii_lower(name);
    for (const auto& [n, v] : table)
        if (n == lower)
            return Rgb{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                       static_cast<std::uint8_t>(v)};
    return std::nullopt;
}

std::optional<Colour> read_colour(const El& el, const std::vector<Rgb>& theme,
                                  const std::optional<Colour>& placeholder) {
    // The element may be a colour itself or a holder such as a fill or gradient stop, in which
    // case its first direct colour child is used.
    const El* c = is_colour_element(el.name) ? &el : nullptr;
    if (!c)
        for (const El* k : el.elements())
            if (is_colour_element(k->name)) {
                c = k;
                break;
            }
    if (!c)
        return std::nullopt;
    std::optional<Rgb> base;
    // Opacity is tracked in percent and turned into transparency only at the end, because the
    // alpha modifiers are defined on opacity.
    double opacity = 100;
    const std::string_view name = c->name;
    if (name == "a:srgbClr") {
        if (auto v = c->attr("val"))
            base = Rgb::parse(*v);
    } else if (name == "a:schemeClr") {
        auto v = c->attr("val");
        // The placeholder colour brings its opacity along, so later modifiers build on it: a
        // transparency of 30 starts at 70, and an "a:alphaMod" of 50000 makes it 35. Without a
        // placeholder there is no colour.
        if (v && *v == "phClr") {
            if (placeholder) {
                base = placeholder->rgb;
                opacity = 100 - placeholder->transparency;
            }
        } else if (v) {
            // A theme with too few colours leaves the base unset instead of reading past its end.
            if (auto i = scheme_colour_index(*v); i && *i < theme.size())
                base = theme[*i];
        }
    } else if (name == "a:sysClr") {
        // The colour saved in the file wins over the fixed table, which serves only when that is
        // missing or unreadable.
        if (auto last = c->attr("lastClr"))
            base = Rgb::parse(*last);
        if (!base)
            if (auto v = c->attr("val"))
                base = system_colour(*v);
    } else if (name == "a:prstClr") {
        if (auto v = c->attr("val"))
            base = preset_colour(*v);
    } else if (name == "a:hslClr") {
        // Hue is in 60,000ths of a degree and fmod keeps the sign, so a negative hue is moved up
        // by a turn. The conversion takes it as a fraction of a turn: 7,200,000 is 120 degrees,
        // passed as 1/3.
        double hue = std::fmod(num_or(*c, "hue", 0) / 60000.0, 360.0);
        if (hue < 0)
            hue += 360;
        double sat = std::clamp(num_or(*c, "sat", 0) / 100000.0, 0.0, 1.0);
        double lum = std::clamp(num_or(*c, "lum", 0) / 100000.0, 0.0, 1.0);
        base = scribola_doc::props::from_hsl(hue / 360.0, sat, lum);
    } else if (name == "a:scrgbClr") {
        // These channels are linear light, so each goes through the sRGB curve before scaling:
        // 50000 is 0.5, which becomes about 0.735 and is stored as 188.
        auto enc = [&](std::string_view a) {
            double v = std::clamp(num_or(*c, a, 0) / 100000.0, 0.0, 1.0);
            v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
            return channel(v * 255);
        };
        base = Rgb{enc("r"), enc("g"), enc("b")};
    }
    if (!base)
        return std::nullopt;
    Rgb rgb = *base;
    // Modifiers apply in document order, each to the result of the one before, so reordering them
    // changes the colour. A modifier without a readable "val" works with 0, and elements not named
    // below are skipped.
    for (const El* m : c->elements()) {
        double v = std::clamp(num_or(*m, "val", 0) / 100000.0, -10.0, 10.0);
        const std::string_view n = m->name;
        // The model knows these modifiers without their prefix, so "a:" is cut off.
        if (n == "a:tint" || n == "a:shade" || n == "a:lumMod" || n == "a:lumOff" || n == "a:satMod")
            rgb = rgb.modified(n.substr(2), v);
        else if (n == "a:alpha")
            opacity = v * 100;
        else if (n == "a:alphaMod")
            opacity *= v;
        else if (n == "a:alphaOff")
            opacity += v * 100;
    }
    // Opacity is limited only here, so it may pass 100 on the way: "a:alpha" 80000, "a:alphaOff"
    // 40000, then "a:alphaMod" 50000 go 80, 120, 60, giving a transparency of 40.
    return Colour{rgb, static_cast<float>(std::clamp(100 - opacity, 0.0, 100.0))};
}

// Reduces a fill to one colour: a gradient to its first stop, a pattern to its foreground.
// Transparency is dropped, and a placeholder colour gives none because no placeholder is passed
// on.
std::optional<Rgb> fill_colour(const El& fill, const std::vector<Rgb>& theme) {
    const std::string_view n = fill.name;
    if (n == "a:noFill" || n == "a:blipFill")
        return std::nullopt;
    std::optional<Colour> c;
    if (n == "a:gradFill") {
        const El* list = fill.child("a:gsLst");
        const El* gs = list ? list->child("a:gs") : nullptr;
        if (gs)
            c = read_colour(*gs, theme);
    } else if (n == "a:pattFill") {
        if (const El* fg = fill.child("a:fgClr"))
            c = read_colour(*fg, theme);
    } else {
        c = read_colour(fill, theme);
    }
    if (!c)
        return std::nullopt;
    return c->rgb;
}

Colour read_plain_colour(const El& parent, bool& found) {
    found = false;
    for (const El* c : parent.elements()) {
        const std::string_view n = c->name;
        // The first colour element decides. If it cannot be read, as with a scheme colour, later
        // siblings are not tried.
        if (!is_colour_element(n))
            continue;
        std::optional<Rgb> rgb;
        if (n == "a:sysClr") {
            if (auto v = c->attr("lastClr"))
                rgb = Rgb::parse(*v);
        } else if (n == "a:srgbClr") {
            if (auto v = c->attr("val"))
                rgb = Rgb::parse(*v);
        } else if (n == "a:prstClr") {
            // Just these names are known here, not the full preset table, so "red" counts as not
            // found.
            auto v = c->attr("val").value_or("");
            if (v == "gray" || v == "grey")
                rgb = Rgb{0x80, 0x80, 0x80};
            else if (v == "black")
                rgb = Rgb{0, 0, 0};
            else if (v == "white")
                rgb = Rgb{255, 255, 255};
        }
        // Only "a:alpha" is honoured, other modifiers are ignored. An alpha of 40000 is 40 percent
        // opaque, so the transparency is 60.
        double opacity = 100;
        if (const El* a = c->child("a:alpha"))
            if (auto v = a->attr("val"))
                if (auto n2 = xml::parse_number(*v))
                    opacity = static_cast<double>(std::clamp<std::int64_t>(*n2, 0, 100000)) / 1000.0;
        // A colour is returned even when none was read, with a default value in it, so callers
        // must test "found" before using it.
        found = rgb.has_value();
        return Colour{rgb.value_or(Rgb{}), static_cast<float>(100 - opacity)};
    }
    return Colour{};
}

// ---- fills ----

std::array<float, 4> read_rel_rect(const El* el, std::array<float, 4> fallback) {
    // The fallback is for a missing element only. In an element that is there, a missing or
    // unreadable side is 0.
    if (!el)
        return fallback;
    std::array<float, 4> out{};
    const char* names[] = {"l", "t", "r", "b"};
    for (int i = 0; i < 4; ++i) {
        std::int64_t v = 0;
        if (auto a = el->attr(names[i]))
            v = xml::parse_number(*a).value_or(0);
        // Sides are in thousandths of a percent, so 50000 gives 50. Negative values are kept, and
        // the clamp bounds what a damaged file can put into the model.
        out[static_cast<std::size_t>(i)] =
            static_cast<float>(static_cast<double>(std::clamp<std::int64_t>(v, -100'000'000, 100'000'000)) / 1000.0);
    }
    return out;
}

// Both spellings give thousandths of a percent: "62.5%" and "62500" each return 62500. White space
// is allowed around the number and before the sign.
std::optional<std::uint32_t> parse_percentage(std::string_view text) {
    std::string_view t = core_base::text::trim_white_space(text);
    if (t.ends_with("%")) {
        const auto v = core_base::number::read(core_base::text::trim_white_space(t.substr(0, t.size() - 1)));
        if (!v || !std::isfinite(*v))
            return std::nullopt;
        double r = std::round(*v * 1000);
        // The range is checked before the cast, since converting a double that does not fit an
        // integer type is undefined.
        if (r < 0 || r > 4294967295.0)
            return std::nullopt;
        return static_cast<std::uint32_t>(r);
    }
    return parse_decimal_u32(t);
}

std::optional<Fill> read_fill(const El& el, const std::vector<Rgb>& theme, const std::optional<Colour>& placeholder) {
    const std::string_view n = el.name;
    if (n == "a:solidFill") {
        auto c = read_colour(el, theme, placeholder);
        if (!c)
            return std::nullopt;
        return Fill{scribola_doc::fill::SolidFill{c->rgb, c->transparency}};
    }
    // A pattern is kept as a solid fill of its foreground; its background and preset are not read.
    if (n == "a:pattFill") {
        const El* fg = el.child("a:fgClr");
        auto c = fg ? read_colour(*fg, theme, placeholder) : std::nullopt;
        if (!c)
            return std::nullopt;
        return Fill{scribola_doc::fill::SolidFill{c->rgb, c->transparency}};
    }
    // Every other element gives none, picture fills included.
    if (n != "a:gradFill")
        return std::nullopt;
    Gradient g;
    if (const El* list = el.child("a:gsLst")) {
        std::size_t seen = 0;
        for (const El* gs : list->elements()) {
            if (gs->name != "a:gs")
                continue;
            // The count is taken before the colour is read, so stops without a readable colour use
            // up the limit of 40 too.
            if (++seen > 40)
                break;
            auto c = read_colour(*gs, theme, placeholder);
            if (!c)
                continue;
            std::int64_t pos = 0;
            if (auto p = gs->attr("pos"))
                pos = xml::parse_number(*p).value_or(0);
            pos = std::clamp<std::int64_t>(pos, -100'000'000, 100'000'000);
            // Positions become percent, so 50000 is 50. Stops are added in file order and are not
            // sorted here.
            g.stops.push_back({static_cast<float>(static_cast<double>(pos) / 1000.0), c->rgb, c->transparency});
        }
    }
    // A path takes precedence over a linear direction when both are given. With neither, the
    // gradient keeps its default kind.
    if (const El* path = el.child("a:path")) {
        scribola_doc::fill::PathGradient pg;
        auto p = path->attr("path").value_or("");
        // A missing or unknown path name is read as a circle.
        pg.shape = p == "rect"    ? scribola_doc::fill::PathShape::Rect
                   : p == "shape" ? scribola_doc::fill::PathShape::Shape
                                  : scribola_doc::fill::PathShape::Circle;
        pg.focus = read_rel_rect(path->child("a:fillToRect"), {});
        g.kind.kind = pg;
    } else if (const El* lin = el.child("a:lin")) {
        scribola_doc::fill::LinearGradient lg;
        std::int64_t ang = 0;
        if (auto a = lin->attr("ang"))
            ang = xml::parse_number(*a).value_or(0);
        // The remainder keeps the sign, so -5,400,000 gives -90 here; the final clean-up brings it
        // into range.
        lg.angle = static_cast<float>(static_cast<double>(ang % 21'600'000) / 60000.0);
        lg.scaled = is_true_value(lin->attr("scaled").value_or(""));
        g.kind.kind = lg;
    }
    auto flip = el.attr("flip").value_or("");
    g.flip = flip == "x"    ? scribola_doc::fill::TileFlip::X
             : flip == "y"  ? scribola_doc::fill::TileFlip::Y
             : flip == "xy" ? scribola_doc::fill::TileFlip::Xy
                            : scribola_doc::fill::TileFlip::None;
    if (const El* tile = el.child("a:tileRect"))
        g.tile = read_rel_rect(tile, {});
    g.rot_with_shape = is_true_value(el.attr("rotWithShape").value_or(""));
    // The gradient is moved into shared constant storage, so each of its fields must be set before
    // this line.
    Fill f{std::make_shared<const Gradient>(std::move(g))};
    // The model holds a linear angle within 0 to 360 degrees, so a file's
    // -90 degrees is kept as 270, which draws the same.
    return f.sanitized();
}

std::optional<std::optional<Fill>> read_fill_choice(const El& props, const std::vector<Rgb>& theme,
                                                    const std::optional<Fill>& group_fill) {
    // The first fill element among the children decides, and later ones are not looked at.
    for (const El* c : props.elements()) {
        const std::string_view n = c->name;
        // The outer optional is set and the inner one empty, so the caller sees a decision for no
        // fill and not a missing one.
        if (n == "a:noFill")
            return std::optional<Fill>{};
        // A group without a fill therefore also gives an explicit no fill, not an unset one.
        if (n == "a:grpFill")
            return group_fill;
        // A fill that read_fill cannot turn into one, such as a picture fill, comes out as
        // explicitly no fill as well.
        if (n == "a:solidFill" || n == "a:gradFill" || n == "a:blipFill" || n == "a:pattFill")
            return read_fill(*c, theme);
    }
    return std::nullopt;
}

} // namespace scribola_docx::read
