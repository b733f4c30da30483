// Property modifiers: the grpprl walk and the character and paragraph
// modifiers that change the model's properties.
#include <algorithm>
#include <cmath>
#include <functional>

#include "internal.hpp"

namespace scribola_docbin::fmt {

using namespace scribola_doc::props;

// The walk in for_each_sprm steps from one modifier to the next by this length, so a wrong answer
// misreads all that follows. The length counts any size bytes the operand starts with and is at
// least 1. It may run past the end of `rest`: the walk checks that and stops there, as it does
// when nothing is returned.
std::optional<std::size_t> operand_length(std::uint16_t sprm, std::string_view rest) {
    // The tab modifier can outgrow a one-byte size. A first byte of 255 means the length has to be
    // worked out from the operand's two counts instead.
    if (sprm == 0xC615) {
        if (rest.empty())
            return std::nullopt;
        const std::uint8_t first = bin::u8(rest, 0);
        if (first != 255)
            return std::size_t(first) + 1;
        if (rest.size() < 2)
            return std::nullopt;
        const std::size_t del = bin::u8(rest, 1);
        // Two leading bytes, then four bytes per deletion (a position and a tolerance), put the
        // count of added tabs here. With 2 deletions it lies at 10; with 1 tab added, at three
        // bytes each, the operand is 3 + 8 + 3 = 14 bytes long.
        const std::size_t add_at = 2 + 4 * del;
        if (add_at >= rest.size())
            return std::nullopt;
        return 3 + 4 * del + 3 * std::size_t(bin::u8(rest, add_at));
    }
    // The size here is a 16-bit number that stands one above the count of bytes after it, so the
    // two size bytes plus (size - 1) come to size + 1.
    if (sprm == 0xD608) {
        if (rest.size() < 2)
            return std::nullopt;
        return std::size_t(bin::u16(rest, 0)) + 1;
    }
    // For the other codes the top three bits tell the operand's size: 0x4A43 >> 13 is 2, two
    // bytes; 0x6870 >> 13 is 3, four bytes; 0xC60D >> 13 is 6, a size byte and as many bytes as it
    // says.
    switch (sprm >> 13) {
    case 0:
    case 1:
        return 1;
    case 2:
    case 4:
    case 5:
        return 2;
    case 3:
        return 4;
    case 7:
        return 3;
    default: // 6
        if (rest.empty())
            return std::nullopt;
        return std::size_t(bin::u8(rest, 0)) + 1;
    }
}

// The table holds colours as 0xRRGGBB, so index 2 (0x0000FF) gives red 0, green 0, blue 255. Index
// 0 and those above 16 give nothing; a caller that must tell automatic from invalid tests for 0
// itself.
std::optional<scribola_doc::Rgb> ico_color(std::uint32_t ico) {
    static constexpr std::uint32_t table[17] = {
        0,        0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0xFFFF00, 0xFFFFFF,
        0x000080, 0x008080, 0x008000, 0x800080, 0x800000, 0x808000, 0x808080, 0xC0C0C0};
    if (ico < 1 || ico > 16)
        return std::nullopt;
    const std::uint32_t v = table[ico];
    return scribola_doc::Rgb{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v)};
}

// Bytes 0-3 are the fore colour, 4-7 the back colour and 8-9 the pattern. The caller must pass the
// full ten bytes, since substr throws when its start lies beyond the view. A fourth colour byte of
// 0xFF marks the colour as automatic.
std::pair<std::optional<scribola_doc::Rgb>, std::uint16_t> shd(std::string_view e) {
    const auto colorref = [](std::string_view b) -> std::optional<scribola_doc::Rgb> {
        if (bin::u8(b, 3) == 0xFF)
            return std::nullopt;
        return scribola_doc::Rgb{bin::u8(b, 0), bin::u8(b, 1), bin::u8(b, 2)};
    };
    const std::uint16_t ipat = bin::u16(e, 8);
    return {ipat == 1 ? colorref(e.substr(0, 4)) : colorref(e.substr(4, 4)), ipat};
}

std::optional<scribola_doc::Rgb> shd80(std::uint16_t v) {
    // Five bits of fore colour, five of back colour and six of pattern: 0x0406 is pattern 1 with
    // fore 6, so red, while 0x00E0 is pattern 0 with back 7, so yellow. 0xFFFF needs no test of
    // its own, because its back colour of 31 is outside the colour table.
    const std::uint32_t fore = v & 0x1F, back = (v >> 5) & 0x1F, ipat = v >> 10;
    return ico_color(ipat == 1 ? fore : back);
}

namespace {

// The shading of a paragraph or of characters: an SHD80, or a SHD after
// its size byte; a pattern of none (0xFFFF) or automatic colours gives none.
template <class Slot> void read_shading(Slot& slot, std::string_view op, bool old_form) {
    // An operand too short for its form leaves the slot as it was; a complete one that names no
    // colour empties it, which takes away shading set before.
    if (old_form) {
        if (op.size() >= 2)
            slot = shd80(bin::u16(op, 0));
        return;
    }
    if (op.size() < 11)
        return;
    const auto [c, ipat] = shd(op.substr(1, 10));
    slot = ipat == 0xFFFF ? std::nullopt : c;
}

// The field is three-valued: unset, off or on. 0x80 leaves it as it stands, and 0x81 means the
// opposite of the base. Since 0x81 looks at the base and not at the field, meeting it twice in one
// grpprl gives the same result as meeting it once.
void toggle(std::optional<bool>& field, const Sprm& s, const std::optional<bool>& base) {
    if (s.operand.empty())
        return;
    const std::uint8_t v = bin::u8(s.operand, 0);
    if (v == 0)
        field = false;
    else if (v == 0x80)
        return;
    else if (v == 0x81)
        field = !base.value_or(false);
    else
        field = true;
}

// Several codes fold into one style, such as 4 and 20 into Dotted. A code not listed still draws a
// single line, so that underlined text stays underlined.
Underline kul(std::uint8_t k) {
    switch (k) {
    case 0:
        return Underline::None;
    case 2:
        return Underline::Words;
    case 3:
        return Underline::Double;
    case 4:
    case 20:
        return Underline::Dotted;
    case 6:
    case 23:
        return Underline::Thick;
    case 7:
    case 24:
        return Underline::Dash;
    case 9:
    case 25:
        return Underline::DotDash;
    case 10:
    case 26:
        return Underline::DotDotDash;
    case 11:
        return Underline::Wave;
    case 27:
        return Underline::DoubleWave;
    default:
        return Underline::Single;
    }
}

// Indexed by the operand byte, in the same order as the table in ico_color with 0 for none. The
// caller must check that the index is at most 16.
constexpr Highlight HIGHLIGHTS[17] = {
    Highlight::None,     Highlight::Black,  Highlight::Blue,     Highlight::Turquoise,
    Highlight::BrightGreen, Highlight::Pink, Highlight::Red,     Highlight::Yellow,
    Highlight::White,    Highlight::DarkBlue, Highlight::Teal,   Highlight::Green,
    Highlight::Violet,   Highlight::DarkRed, Highlight::DarkYellow, Highlight::Gray50,
    Highlight::Gray25};

// Twips are twentieths of a point, so 720 gives 36; the bounds are in points. Missing bytes would
// read as 0, so callers check for two bytes first to keep a short operand from setting a real
// zero.
float twips_clamped(std::string_view op, float lo, float hi) {
    return std::clamp(static_cast<float>(bin::i16(op, 0)) / 20.0f, lo, hi);
}

// Types without a case of their own become a single line, including those from 64 up, which
// brc_common gives another unit of width.
BorderStyle brc_style(std::uint8_t type) {
    switch (type) {
    case 0:
        return BorderStyle::None;
    case 3:
        return BorderStyle::Double;
    case 6:
        return BorderStyle::Dotted;
    case 7:
    case 22:
        return BorderStyle::Dashed;
    case 8:
    case 9:
        return BorderStyle::DotDash;
    case 10:
        return BorderStyle::Triple;
    case 20:
    case 21:
        return BorderStyle::Wave;
    default:
        return BorderStyle::Single;
    }
}

// Width, style and space shared by both border forms.
Border brc_common(std::uint8_t width, std::uint8_t type, std::uint8_t space) {
    Border b;
    b.style = brc_style(type);
    // Widths count eighths of a point, with anything under 3 raised to 2: 12 gives 1.5 points, and
    // 0 or 1 gives 0.25. From type 64 up the number is whole points and is taken as it is.
    b.width = type >= 64 ? float(width) : float(width < 3 ? 2 : width) / 8.0f;
    b.space = float(space & 0x1F);
    return b;
}

void set_side(ParaProps& p, std::uint16_t sprm, Border b) {
    // Works on a copy of the whole set and puts it back, so the other sides keep what they had and
    // the first border of a paragraph starts from an empty set.
    Borders all = p.borders ? *p.borders : Borders{};
    switch (sprm) {
    case 0x6424:
    case 0xC64E:
        all.top = b;
        break;
    case 0x6425:
    case 0xC64F:
        all.left = b;
        break;
    case 0x6426:
    case 0xC650:
        all.bottom = b;
        break;
    case 0x6427:
    case 0xC651:
        all.right = b;
        break;
    // Stands for 0x6428 and 0xC652. Any other code would land here too, so a new border code needs
    // its own case above before it is passed in.
    default:
        all.between = b;
        break;
    }
    p.borders = all;
}

// A signed length of an operand's first two bytes, `per` to the point: 0 is
// none, and it is held to a document's reach (22 inches either way).
void set_signed_points(std::optional<float>& to, std::string_view op, float per) {
    if (op.size() < 2)
        return;
    // Zero clears the slot and so overrides an inherited value, unlike an operand that is too
    // short, which changes nothing.
    if (const float v = float(bin::i16(op, 0)) / per; v != 0)
        to = std::clamp(v, -1584.0f, 1584.0f);
    else
        to.reset();
}

} // namespace

// The four bytes are width, type, colour index and space. All bits set means no border, and colour
// index 0 leaves the colour unset.
Border brc80(std::string_view b) {
    if (bin::u32(b, 0) == 0xFFFFFFFF)
        return Border{};
    Border out = brc_common(bin::u8(b, 0), bin::u8(b, 1), static_cast<std::uint8_t>(bin::u8(b, 3) & 0x1F));
    out.color = ico_color(bin::u8(b, 2));
    return out;
}

// Changes `t` in place, so of two modifiers for one property the later one wins. `base` is read
// only by the toggles. An operand that is too short mostly leaves its property alone; for
// highlight and underline an empty one means none.
void apply_char_sprm(CharProps& t, const Sprm& s, const CharProps& base, const Fonts& fonts) {
    const std::string_view op = s.operand;
    switch (s.code) {
    case 0x0835:
        toggle(t.bold, s, base.bold);
        break;
    case 0x0836:
        toggle(t.italic, s, base.italic);
        break;
    case 0x0837:
        toggle(t.strike, s, base.strike);
        break;
    case 0x083A:
        toggle(t.small_caps, s, base.small_caps);
        break;
    case 0x083B:
        toggle(t.caps, s, base.caps);
        break;
    case 0x083C:
        toggle(t.hidden, s, base.hidden);
        break;
    case 0x2A0C:
        if (op.empty())
            t.highlight = Highlight::None;
        else if (bin::u8(op, 0) <= 16)
            t.highlight = HIGHLIGHTS[bin::u8(op, 0)];
        break;
    case 0x2A3E:
        t.underline = op.empty() ? Underline::None : kul(bin::u8(op, 0));
        break;
    case 0x2A42:
        if (op.empty())
            break;
        // Index 0 is an explicit automatic colour, which replaces an inherited one. An index above
        // 16 has no colour and leaves the text colour as it was.
        if (bin::u8(op, 0) == 0)
            t.color = TextColor::automatic();
        else if (auto c = ico_color(bin::u8(op, 0)))
            t.color = TextColor::of(*c);
        break;
    // The raise of the baseline in half points: the letters keep their size
    // (a lowered run carries its own smaller size beside it).
    case 0x4845:
        set_signed_points(t.position, op, 2.0f);
        break;
    // Superscript or subscript at the size the layout gives such letters.
    case 0x2A48:
        if (!op.empty())
            t.vert_align = bin::u8(op, 0) == 1   ? VertAlign::Superscript
                           : bin::u8(op, 0) == 2 ? VertAlign::Subscript
                                                 : VertAlign::Baseline;
        break;
    case 0x4A43:
        // Sizes come in half points: 24 gives 12 points. The clamp keeps a size of 0 from reaching
        // the model.
        if (op.size() >= 2)
            t.size = std::clamp(float(bin::u16(op, 0)) / 2.0f, 1.0f, 1638.0f);
        break;
    // The room after each letter, in twips.
    case 0x8840:
        set_signed_points(t.spacing, op, 20.0f);
        break;
    // The letters' width in percent of their normal width.
    case 0x4852:
        if (op.size() >= 2)
            t.rare.mut().scale = std::clamp(float(bin::u16(op, 0)), 1.0f, 600.0f);
        break;
    // Pair kerning from this size (half points) up; 0 keeps the letters apart.
    case 0x484B:
        if (op.size() >= 2) {
            const std::uint16_t v = bin::u16(op, 0);
            // A zero is stored as 0.0, not as an empty value, so it still counts as set and
            // overrides the base's kerning.
            t.rare.mut().kern = v > 0 ? std::optional<float>(float(v) / 2.0f) : std::optional<float>(0.0f);
        }
        break;
    case 0x4A4F:
        // The operand is an index into the font names; one past their end keeps the font the text
        // already has.
        if (op.size() >= 2 && bin::u16(op, 0) < fonts.size())
            t.font = fonts[bin::u16(op, 0)];
        break;
    case 0x6870:
        if (op.size() >= 3)
            t.color = TextColor::of(Rgb{bin::u8(op, 0), bin::u8(op, 1), bin::u8(op, 2)});
        break;
    // The characters' shading (sprmCShd80, sprmCShd): a shaded heading of
    // white text keeps its ground.
    case 0x4866:
    case 0xCA71:
        read_shading(t.shading, op, s.code == 0x4866);
        break;
    default:
        break;
    }
}

void apply_char_sprms(CharProps& t, std::string_view grpprl, const CharProps& base, const Fonts& fonts) {
    // Two passes are needed because the full colour may come after the indexed one. The first pass
    // asks for the same three bytes that apply_char_sprm does, so the indexed colour is dropped
    // only where a full colour will really be set.
    bool full_colour = false;
    for_each_sprm(grpprl, [&](const Sprm& s) { full_colour = full_colour || (s.code == 0x6870 && s.operand.size() >= 3); });
    for_each_sprm(grpprl, [&](const Sprm& s) {
        // Group 2 holds the character modifiers: 0x2A42 >> 10 is 10, whose low three bits are 2,
        // while the paragraph code 0x2403 gives 1. Modifiers of other groups in the same grpprl
        // are passed over.
        if (s.sgc() == 2 && !(full_colour && s.code == 0x2A42))
            apply_char_sprm(t, s, base, fonts);
    });
}

// The operand is a size byte, a count of deletions, their positions, a count of additions, their
// positions and then one descriptor byte for each addition. Positions are signed twips. The list
// is built aside and replaces `tabs` only at the end.
void change_tabs(std::optional<std::vector<TabStop>>& tabs, std::string_view op, bool long_form) {
    // The cap bounds the work a count can cause. The place of the additions is still reckoned from
    // the uncapped count, or it would fall among the deletions: one deletion puts it at 4 in the
    // short form and at 6 in the long one.
    const std::size_t del = std::min<std::size_t>(bin::u8(op, 1), 64);
    std::vector<float> deleted;
    for (std::size_t i = 0; i < del; ++i)
        if (bin::fits(op, 2 + 2 * i, 2))
            deleted.push_back(float(bin::i16(op, 2 + 2 * i)) / 20.0f);
    // The long form keeps a tolerance per deletion, which is passed over.
    const std::size_t add_at = 2 + 2 * std::size_t(bin::u8(op, 1)) * (long_form ? 2 : 1);
    if (add_at >= op.size())
        return;
    std::vector<TabStop> list = tabs ? *tabs : std::vector<TabStop>{};
    // A stop within 1.25 points (25 twips) of a deletion counts as the one meant, so positions
    // need not match exactly.
    for (float d : deleted)
        std::erase_if(list, [d](const TabStop& t) { return std::fabs(t.pos - d) <= 1.25f; });
    // Each deletion also stays in the list as a Clear stop, whether or not a stop was found there.
    // This is a loop of its own because, joined with the one above, deletions at 10 and 11 points
    // would have the second erase the first one's Clear stop.
    for (float d : deleted)
        list.push_back(TabStop{d, TabAlign::Clear, TabLeader::None});
    const std::size_t add = std::min<std::size_t>(bin::u8(op, add_at), 64);
    const std::size_t pos_at = add_at + 1, tbd_at = pos_at + 2 * add;
    float last = 0;
    for (std::size_t i = 0; i < add; ++i) {
        if (bin::fits(op, pos_at + 2 * i, 2))
            last = float(bin::i16(op, pos_at + 2 * i)) / 20.0f;
        if (tbd_at + i >= op.size())
            break;
        // Bits 0-2 give the alignment and bits 3-5 the leader: 0x0A is alignment 2, right, with
        // leader 1, dots. Unlisted values fall back to a left stop and no leader.
        const std::uint8_t tbd = bin::u8(op, tbd_at + i);
        TabStop stop;
        stop.pos = last;
        switch (tbd & 7) {
        case 1: stop.align = TabAlign::Center; break;
        case 2: stop.align = TabAlign::Right; break;
        case 3: stop.align = TabAlign::Decimal; break;
        case 4: stop.align = TabAlign::Bar; break;
        default: stop.align = TabAlign::Left; break;
        }
        switch ((tbd >> 3) & 7) {
        case 1: stop.leader = TabLeader::Dot; break;
        case 2: stop.leader = TabLeader::Hyphen; break;
        case 3:
        case 4: stop.leader = TabLeader::Underscore; break;
        case 5: stop.leader = TabLeader::MiddleDot; break;
        default: stop.leader = TabLeader::None; break;
        }
        // A new stop replaces one already at its place, within a twentieth of a point. That
        // includes a Clear stop from the same operand, so a tab both deleted and added ends up
        // set.
        std::erase_if(list, [&](const TabStop& t) { return std::fabs(t.pos - stop.pos) <= 0.05f; });
        list.push_back(stop);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const TabStop& a, const TabStop& b) { return a.pos < b.pos; });
    tabs = std::move(list);
}

// A paragraph frame's setting, on the frame the paragraph has or on a new
// one: a frame set against the column and the top margin (what an
// operand of 0 says), as large as its text. The frame modifiers are read
// although they are not among the paragraph properties the reader is bound
// to take: the positioned blocks of templates (an address, a letterhead)
// would otherwise lose their place and size and run in the text.
void change_frame(ParaProps& t, const std::function<void(TextFrame&)>& change) {
    TextFrame f;
    if (t.frame) {
        f = *t.frame;
    } else {
        f.h_anchor = "text";
        f.v_anchor = "margin";
        f.wrap = "auto";
    }
    // A frame exists after this call whatever `change` does. Modifiers that must not create one
    // therefore test t.frame before they call.
    change(f);
    t.frame = std::move(f);
}

// To be called once, after all the paragraph's modifiers: the frame's distance may come after the
// drop cap in the grpprl. The frame is removed here, so a second call would find no distance and
// clear the one already kept.
void settle_drop_cap(ParaProps& t) {
    if (!t.drop_cap)
        return;
    if (t.frame && t.frame->h_space > 0)
        t.drop_cap_distance = t.frame->h_space;
    else
        t.drop_cap_distance.reset();
    t.frame = std::nullopt;
}

// Takes no base, unlike its character counterpart: each modifier works on what `t` already holds,
// so they must be applied in the order of the grpprl.
void apply_para_sprm(ParaProps& t, const Sprm& s) {
    const std::string_view op = s.operand;
    auto keep_flag = [&](std::optional<bool>& f) {
        if (op.empty())
            return;
        const std::uint8_t v = bin::u8(op, 0);
        if (v != 0 && v != 0x80 && v != 0x81)
            f = true;
    };
    switch (s.code) {
    case 0x2403:
    case 0x2461: {
        static constexpr Align aligns[5] = {Align::Left, Align::Center, Align::Right, Align::Justify,
                                            Align::Distribute};
        const std::uint8_t v = bin::u8(op, 0);
        // An alignment code of 5 or more, or an empty operand, gives left alignment.
        t.align = !op.empty() && v < 5 ? aligns[v] : Align::Left;
        break;
    }
    case 0x2405:
        keep_flag(t.keep_lines);
        break;
    case 0x2406:
        keep_flag(t.keep_next);
        break;
    case 0x2407:
        keep_flag(t.page_break_before);
        break;
    case 0x2431:
        if (!op.empty())
            t.widow_control = bin::u8(op, 0) != 0;
        break;
    // No space between this paragraph and a neighbour of its own style.
    case 0x246D:
        if (!op.empty())
            t.contextual_spacing = bin::u8(op, 0) != 0;
        break;
    case 0x2640:
        if (!op.empty())
            t.outline_level = std::min<std::uint8_t>(bin::u8(op, 0), 8);
        break;
    // The three indents in characters come in hundredths, so 200 is two characters. They have
    // fields of their own beside the indents in points.
    case 0x4455:
        if (op.size() >= 2)
            t.indent_right_chars = float(bin::i16(op, 0)) / 100.0f;
        break;
    case 0x4456:
        if (op.size() >= 2)
            t.indent_left_chars = float(bin::i16(op, 0)) / 100.0f;
        break;
    case 0x4457:
        if (op.size() >= 2)
            t.indent_first_chars = float(bin::i16(op, 0)) / 100.0f;
        break;
    case 0x6412:
        if (op.size() >= 2) {
            // Two numbers: the line height, and a second that is 1 when the height is a multiple
            // in 240ths of a line. With 1, 360 gives 1.5 lines. Otherwise a negative height is
            // exact, -240 giving 12 points, and one of zero or more is a minimum. The widening to
            // int lets -32768 change sign without overflow.
            const std::int16_t line = bin::i16(op, 0);
            if (op.size() >= 4 && bin::u16(op, 2) == 1)
                t.line_spacing = LineSpacing::multiple(
                    std::clamp(float(std::abs(int(line))) / 240.0f, 0.06f, 132.0f));
            else if (line < 0)
                t.line_spacing = LineSpacing::exactly(std::clamp(float(-int(line)) / 20.0f, 0.7f, 1584.0f));
            else
                t.line_spacing = LineSpacing::at_least(std::min(float(line) / 20.0f, 1584.0f));
        }
        break;
    // The paragraph's shading (sprmPShd80, sprmPShd).
    case 0x442D:
    case 0xC64D:
        read_shading(t.shading, op, s.code == 0x442D);
        break;
    case 0x6424:
    case 0x6425:
    case 0x6426:
    case 0x6427:
    case 0x6428:
        if (op.size() >= 4)
            set_side(t, s.code, brc80(op));
        break;
    // Both codes of each pair write the same field, so the later one in the grpprl holds. The
    // limit of 1000 points does take effect, as 16 bits of twips reach about 1638.
    case 0x840E:
    case 0x845D:
        if (op.size() >= 2)
            t.indent_right = twips_clamped(op, -1000, 1000);
        break;
    case 0x840F:
    case 0x845E:
        if (op.size() >= 2)
            t.indent_left = twips_clamped(op, -1000, 1000);
        break;
    case 0x8411:
    case 0x8460:
        if (op.size() >= 2)
            t.indent_first = twips_clamped(op, -1000, 1000);
        break;
    // Space before and after is read unsigned, so it cannot be negative: 240 gives 12 points, and
    // the largest operand, about 3277 points, is cut to 3168.
    case 0xA413:
        if (op.size() >= 2)
            t.space_before = std::clamp(float(bin::u16(op, 0)) / 20.0f, 0.0f, 3168.0f);
        break;
    case 0xA414:
        if (op.size() >= 2)
            t.space_after = std::clamp(float(bin::u16(op, 0)) / 20.0f, 0.0f, 3168.0f);
        break;
    case 0xC60D:
        change_tabs(t.tabs, op, false);
        break;
    case 0xC615:
        change_tabs(t.tabs, op, true);
        break;
    case 0x261B: {
        // Where the frame is measured from: bits 4-5 vertically (margin,
        // page, paragraph), bits 6-7 across (column, margin, page). The
        // first of each alone makes no frame.
        if (op.empty())
            break;
        const std::uint8_t v = bin::u8(op, 0);
        // On a paragraph that already has a frame, the same zero bits do count: they set its
        // anchors back to margin and column.
        if (!t.frame && (v & 0xF0) == 0)
            break;
        static constexpr const char* vert[4] = {"margin", "page", "text", "text"};
        static constexpr const char* horz[4] = {"text", "margin", "page", "text"};
        change_frame(t, [&](TextFrame& f) {
            // For example 0x90 has 1 in bits 4-5 and 2 in bits 6-7, so the frame is placed from
            // the page both ways. The fourth entry of each table keeps the value 3 within bounds.
            f.v_anchor = vert[(v >> 4) & 3];
            f.h_anchor = horz[(v >> 6) & 3];
        });
        break;
    }
    case 0x8418:
    case 0x8419: {
        // A place in twips, or a negative code for an alignment.
        if (op.size() < 2)
            break;
        const std::int16_t v = bin::i16(op, 0);
        const bool across = s.code == 0x8418;
        change_frame(t, [&](TextFrame& f) {
            static constexpr const char* xs[5] = {"left", "center", "right", "inside", "outside"};
            static constexpr const char* ys[5] = {"top", "center", "bottom", "inside", "outside"};
            // Alignment codes are multiples of -4, and the vertical ones start one step later:
            // across, -4 is center and -8 right; down, -4 is top and -8 center. Any other value is
            // a position: -20 across would be code 5, so it places the frame at -1 point.
            const int code = across ? -v / 4 : -v / 4 - 1;
            const bool aligned = v < 0 && v % 4 == 0 && code >= 0 && code < 5 && !(across && v == 0);
            auto& align = across ? f.x_align : f.y_align;
            if (aligned) {
                align = across ? xs[code] : ys[code];
            } else {
                // The alignment is cleared so that a position given later replaces one set by an
                // earlier modifier.
                align = std::nullopt;
                (across ? f.x : f.y) = std::clamp(float(v) / 20.0f, -1584.0f, 1584.0f);
            }
        });
        break;
    }
    case 0x841A:
        if (op.size() >= 2) {
            const std::uint16_t w = bin::u16(op, 0);
            change_frame(t, [&](TextFrame& f) {
                // A width of 0 means as wide as the text, so it removes a width set before.
                if (w > 0)
                    f.w = std::min(float(w) / 20.0f, 1584.0f);
                else
                    f.w.reset();
            });
        }
        break;
    case 0x442B:
        // The height: bits 0-14 in twips, bit 15 set for a least height.
        if (op.size() >= 2) {
            const std::uint16_t h = bin::u16(op, 0);
            change_frame(t, [&](TextFrame& f) {
                if ((h & 0x7FFF) > 0)
                    f.h = std::min(float(h & 0x7FFF) / 20.0f, 1584.0f);
                else
                    f.h.reset();
                // 0x0168 is exactly 18 points and 0x8168 at least 18. Without a height there is
                // nothing to be exact about, so the flag is false.
                f.h_exact = (h & 0x7FFF) > 0 && (h & 0x8000) == 0;
            });
        }
        break;
    case 0x2423:
        // Wrapping alone does not make a frame, so it is passed over when the paragraph has none
        // yet. Unknown codes wrap as "auto".
        if (!op.empty() && t.frame) {
            static constexpr const char* wraps[6] = {"auto", "notBeside", "around", "none", "tight", "through"};
            const std::uint8_t v = bin::u8(op, 0);
            change_frame(t, [&](TextFrame& f) { f.wrap = v < 6 ? wraps[v] : "auto"; });
        }
        break;
    case 0x442C:
        // The drop cap (a DCS): bits 0-2 its kind (1 in the text, 2 in the
        // margin, else none), bits 3-7 the lines it spans.
        if (op.size() >= 2) {
            const std::uint16_t v = bin::u16(op, 0);
            // 0x0019, for example, is kind 1 with 3 lines: a drop cap in the text. Spans above 10
            // lines are cut to 10.
            const unsigned kind = v & 7, lines = (v >> 3) & 0x1F;
            if ((kind == 1 || kind == 2) && lines >= 1) {
                t.drop_cap = static_cast<std::uint8_t>(std::min(lines, 10u));
                t.drop_cap_margin = kind == 2 ? std::optional<bool>(true) : std::nullopt;
            } else {
                // Any other kind, or a span of no lines, takes away a drop cap set before, along
                // with its margin setting.
                t.drop_cap.reset();
                t.drop_cap_margin.reset();
            }
        }
        break;
    case 0x842F:
    case 0x842E:
        // The distances apply only to a frame that already exists. The horizontal one is also what
        // settle_drop_cap later takes as the drop cap's distance.
        if (op.size() >= 2 && t.frame) {
            const float d = std::clamp(float(bin::u16(op, 0)) / 20.0f, 0.0f, 1584.0f);
            change_frame(t, [&](TextFrame& f) { (s.code == 0x842F ? f.h_space : f.v_space) = d; });
        }
        break;
    case 0xC64E:
    case 0xC64F:
    case 0xC650:
    case 0xC651:
    case 0xC652: {
        // The operand is its own size byte (8) and one 8-byte Brc; any other
        // size is an older border form this reader does not take.
        if (op.size() <= 8 || bin::u8(op, 0) != 8)
            break;
        const std::string_view brc = op.substr(1, 8);
        // All bits set means no border. An empty one is written, not skipped, so that it replaces
        // a border set before on that side.
        if (bin::u32(brc, 0) == 0xFFFFFFFF && bin::u32(brc, 4) == 0xFFFFFFFF) {
            set_side(t, s.code, Border{});
            break;
        }
        // In this form the colour fills bytes 0-3, and width, type and space follow at 4, 5 and 6.
        // In the four-byte form width and type come first.
        Border b = brc_common(bin::u8(brc, 4), bin::u8(brc, 5), bin::u8(brc, 6));
        if (bin::u32(brc, 0) != 0)
            b.color = Rgb{bin::u8(brc, 0), bin::u8(brc, 1), bin::u8(brc, 2)};
        set_side(t, s.code, b);
        break;
    }
    default:
        break;
    }
}

} // namespace scribola_docbin::fmt

namespace scribola_docbin {

CharProps char_props_from_grpprl(std::string_view grpprl, const Fonts& fonts, const CharProps& base) {
    CharProps out = base;
    // `out` starts as a copy while `base` stays fixed, so the toggles compare with the properties
    // from before the grpprl and not with a half-changed result.
    fmt::apply_char_sprms(out, grpprl, base, fonts);
    return out;
}

} // namespace scribola_docbin
