// The RTF writer: the body written first while fonts, colours, lists and
// revision authors are collected, then the header tables that declare them.
// Everything taken from the document is escaped; the output is 7-bit text.
#include <algorithm>
#include <array>
#include <cmath>

#include "core_base/text.hpp"
#include "shared/png_encode.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/link.hpp"
#include "scribola_formats/rtf.hpp"
#include "scribola_formats/values.hpp"
#include "scribola_geom/picture.hpp"

namespace scribola_formats::rtf {

namespace {

using namespace model;
namespace text = core_base::text;
using Border = scribola_doc::props::Border;
using BorderStyle = scribola_doc::props::BorderStyle;

// Turns a document into RTF text through one shared state that hands out the numbers of fonts,
// colours, lists and authors. Blocks go to the paragraph or the table writer, and cells, headers
// and footers come back through the same block writer. Those lists are only ever added to, so a
// number already written into the body stays right. The tables must therefore be written after the
// last piece of body text has asked for its numbers, though they stand before it in the output.
// Lengths are held in points and written in twips, 20 to a point.
constexpr std::array<float, 6> HEADING_SIZES{20, 16, 14, 12, 12, 11};
// The colour of a link that has none of its own. write_run and old_words both use it, so a tracked
// change of a link compares what is really written.
constexpr Rgb LINK_COLOR{5, 99, 193};

// Halves go away from zero: 20.5 gives 21 and -20.5 gives -21.
long round_half_away(double v) { return std::lround(v); }

std::string num(long v) { return std::to_string(v); }

// What the writing functions collect and share during one export.
struct Writer {
    // A font's position is its \f number; export_ puts the default font first so that it gets \f0.
    std::vector<std::string> fonts;
    // Numbered from 1 in the text, since entry 0 of the colour table is the automatic colour.
    std::vector<Rgb> colors;
    // For each list, which of its nine levels are numbered (true) or bulleted (false). The \ls
    // number is the position plus 1.
    std::vector<std::array<bool, 9>> lists;
    // Filled just for a document of two or more sections; while empty, no \sect is written.
    std::vector<SectionProps> sections;
    // The section being written; write_blocks moves it on at each section break.
    std::size_t section_index = 0;
    // Unset until the first revision mark, and without one no \revtbl is written. Authors count
    // from 1, as 0 is the table's "Unknown".
    std::optional<std::vector<std::string>> authors;
    // What the open paragraph's kind gives its text. write_para sets it before the runs and clears
    // it after them, for old_words to read.
    Fmt para_defaults;
    const scribola_doc::Document *doc = nullptr;

    // Finds a font in any case of letters or adds it: after "Arial", a request for "arial" gives
    // the same number and the first spelling stays.
    std::size_t font_index(std::string_view name) {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (text::ascii_iequal(fonts[i], name))
                return i;
        fonts.emplace_back(name);
        return fonts.size() - 1;
    }
    // Returns the number to write after \cf and its kin, never 0, which the callers write
    // themselves for no colour.
    std::size_t color_index(const Rgb &c) {
        for (std::size_t i = 0; i < colors.size(); ++i)
            if (colors[i] == c)
                return i + 1;
        colors.push_back(c);
        return colors.size();
    }
};

// Brings any level into 1 to 6: 0 becomes 1 and 9 becomes 6, so level - 1 is a valid index into
// HEADING_SIZES.
int heading_level(std::uint8_t level) { return std::clamp<int>(level == 0 ? 1 : level, 1, 6); }

// Points to twips for lengths that may not be negative: 72 gives 1440, while -3, an infinity or a
// NaN gives 0.
long twips_clamped(float pt) {
    if (!std::isfinite(pt))
        return 0;
    return std::max(0L, round_half_away(static_cast<double>(pt) * 20));
}

std::string sect_props(const SectionProps &s) {
    using Start = scribola_doc::section::SectionStart;
    using NF = scribola_doc::section::NumFormat;
    // \sectd puts the section back to its defaults, so words such as \lndscpsxn and \titlepg are
    // needed only where they apply and nothing carries over from the section before.
    std::string o = "\\sectd";
    switch (s.start) {
    case Start::NextPage: o += "\\sbkpage"; break;
    case Start::Continuous: o += "\\sbknone"; break;
    case Start::EvenPage: o += "\\sbkeven"; break;
    case Start::OddPage: o += "\\sbkodd"; break;
    case Start::NextColumn: o += "\\sbkcol"; break;
    }
    o += "\\pgwsxn" + num(twips_clamped(s.page_w)) + "\\pghsxn" + num(twips_clamped(s.page_h));
    if (s.landscape)
        o += "\\lndscpsxn";
    o += "\\marglsxn" + num(twips_clamped(s.margin_left)) + "\\margrsxn" +
         num(twips_clamped(s.margin_right)) + "\\margtsxn" + num(twips_clamped(s.margin_top)) +
         "\\margbsxn" + num(twips_clamped(s.margin_bottom)) + "\\headery" +
         num(twips_clamped(s.header)) + "\\footery" + num(twips_clamped(s.footer));
    if (s.columns.count > 1) {
        o += "\\cols" + num(s.columns.count) + "\\colsx" + num(twips_clamped(s.columns.space));
        if (s.columns.separator)
            o += "\\linebetcol";
        // Columns of their own widths keep them: the reader takes them back.
        if (s.columns.widths.size() == s.columns.count)
            for (std::size_t i = 0; i < s.columns.widths.size(); ++i) {
                // \colno counts from 1 and names the column that the next \colw and \colsr
                // describe. The last column has no space after it: two columns give
                // \colno1\colw..\colsr..\colno2\colw...
                o += "\\colno" + num(static_cast<long>(i + 1)) + "\\colw" +
                     num(twips_clamped(s.columns.widths[i].first));
                if (i + 1 < s.columns.widths.size())
                    o += "\\colsr" + num(twips_clamped(s.columns.widths[i].second));
            }
    }
    // Without these words the page numbers run on from the section before.
    if (s.page_num_start)
        o += "\\pgnrestart\\pgnstarts" + num(*s.page_num_start);
    switch (s.page_num_format) {
    case NF::UpperRoman: o += "\\pgnucrm"; break;
    case NF::LowerRoman: o += "\\pgnlcrm"; break;
    case NF::UpperLetter: o += "\\pgnucltr"; break;
    case NF::LowerLetter: o += "\\pgnlcltr"; break;
    // Other formats write no word and so keep the numbering that \sectd sets.
    default: break;
    }
    if (s.title_page)
        o += "\\titlepg";
    // The line break ends the last control word, so what follows is not read as part of it.
    o += '\n';
    return o;
}

// Writes one side, the side word first, because the style, width and colour words apply to the
// side named last. The prefix is "brdr" for paragraphs and "clbrdr" for cells.
void border(Writer &w, std::string_view prefix, char side, const Border &b, std::string &out) {
    out += '\\';
    out += prefix;
    out += side;
    switch (b.style) {
    case BorderStyle::None: out += "\\brdrnone"; break;
    case BorderStyle::Single: out += "\\brdrs"; break;
    case BorderStyle::Double: out += "\\brdrdb"; break;
    case BorderStyle::Dotted: out += "\\brdrdot"; break;
    case BorderStyle::Dashed: out += "\\brdrdash"; break;
    case BorderStyle::Thick: out += "\\brdrth"; break;
    case BorderStyle::Triple: out += "\\brdrtriple"; break;
    case BorderStyle::DotDash: out += "\\brdrdashd"; break;
    case BorderStyle::Wave: out += "\\brdrwavy"; break;
    }
    // Keeps the width between 1 and 150 twips: 0.5 points give 10, 0 gives 1 and 10 points give
    // 150.
    out += "\\brdrw" + num(std::clamp(round_half_away(static_cast<double>(b.width) * 20), 1L, 150L));
    // The room between border and text is a paragraph's matter; a cell has its padding words for
    // that.
    if (prefix == "brdr") {
        const long space = round_half_away(static_cast<double>(b.space) * 20);
        if (space > 0)
            out += "\\brsp" + num(space);
    }
    if (b.color)
        out += "\\brdrcf" + num(static_cast<long>(w.color_index(*b.color)));
}

void borders(Writer &w, std::string_view prefix, const scribola_doc::props::Borders &b, std::string &out) {
    const std::array<std::pair<char, const std::optional<Border> *>, 4> sides{
        {{'t', &b.top}, {'l', &b.left}, {'b', &b.bottom}, {'r', &b.right}}};
    // A side that is unset or not visible gets no words at all.
    for (const auto &[side, slot] : sides)
        if (*slot && (*slot)->visible())
            border(w, prefix, side, **slot, out);
}

// Writes the author's number and, when the date can be packed, the date. The keywords are passed
// in because insertions, deletions and the two kinds of formatting change each have their own
// pair.
std::string rev_stamp(Writer &w, std::string_view author_kw, std::string_view date_kw, const RevMark &m) {
    // Done even for a blank name: its number 0 still needs the table with its "Unknown" entry.
    if (!w.authors)
        w.authors.emplace();
    const std::string name(text::trim_white_space(m.author));
    std::size_t n = 0;
    if (!name.empty()) {
        auto it = std::find(w.authors->begin(), w.authors->end(), name);
        if (it == w.authors->end()) {
            w.authors->push_back(name);
            n = w.authors->size();
        } else {
            n = static_cast<std::size_t>(it - w.authors->begin()) + 1;
        }
    }
    std::string o(author_kw);
    o += num(static_cast<long>(n));
    if (auto d = iso_to_dttm(m.date)) {
        o += date_kw;
        // The number is written as signed 32 bits. The weekday sits in the top three bits, so
        // dates from Thursday (4) to Saturday (6) come out negative.
        o += num(static_cast<std::int32_t>(*d));
    }
    return o;
}

// Text can be inserted and deleted at once, each with its own author and date; a null pointer
// leaves that mark out.
std::string rev_marks(Writer &w, const RevMark *ins, const RevMark *del) {
    std::string o;
    if (ins)
        o += rev_stamp(w, "\\revised\\revauth", "\\revdttm", *ins);
    if (del)
        o += rev_stamp(w, "\\deleted\\revauthdel", "\\revdttmdel", *del);
    return o;
}

// Writes the style number and the look beside it, since a style number alone does not format the
// text in RTF. The numbers 1 to 9 must agree with the style sheet in export_, and weight, slant
// and size with kind_defaults.
std::string para_props(Writer &w, const Para &p, bool in_cell) {
    // Clears the paragraph and character formatting left by the paragraph before; RTF would
    // otherwise carry it on.
    std::string o = "\\pard\\plain";
    if (in_cell)
        o += "\\intbl";
    const int n = heading_level(p.level);
    switch (p.kind) {
    // Outline levels count from 0, so a level 2 heading gets \s2\outlinelevel1.
    case ParaKind::Heading: o += "\\s" + num(n) + "\\outlinelevel" + num(n - 1); break;
    case ParaKind::Title: o += "\\s7"; break;
    case ParaKind::Quote: o += "\\s8"; break;
    case ParaKind::Code: o += "\\s9"; break;
    default: break;
    }
    switch (p.align.value_or(Align::Left)) {
    case Align::Center: o += "\\qc"; break;
    case Align::Right: o += "\\qr"; break;
    case Align::Justify: o += "\\qj"; break;
    case Align::Distribute: o += "\\qd"; break;
    default: o += "\\ql"; break;
    }
    if (p.page_break_before)
        o += "\\pagebb";
    switch (p.kind) {
    case ParaKind::Heading:
        // \fs counts half points: level 2 has 16 points and gets \fs32.
        o += "\\sb240\\sa80\\keepn\\b\\fs" + num(static_cast<long>(HEADING_SIZES[static_cast<std::size_t>(n - 1)] * 2));
        break;
    case ParaKind::Title: o += "\\sa80\\fs56"; break;
    case ParaKind::Quote: o += "\\li720\\ri720\\i"; break;
    // Asking for the font here also puts it in the font table, even when no run of the paragraph
    // names it.
    case ParaKind::Code: o += "\\sa0\\f" + num(static_cast<long>(w.font_index("Courier New"))) + "\\fs20"; break;
    // A rule is a paragraph with nothing but a bottom border; write_para leaves out the
    // paragraph's own borders for this kind so that they do not replace it.
    case ParaKind::Rule: o += "\\brdrb\\brdrs\\brdrw15\\brsp20"; break;
    default: break;
    }
    return o;
}

// The look that para_props writes for the kind, as a format: \fs56 of a title is the 28 here. If
// one changes and the other does not, old_words leaves out or adds the wrong words.
Fmt kind_defaults(const Para &p) {
    Fmt f;
    switch (p.kind) {
    case ParaKind::Heading:
        f.bold = true;
        f.size = HEADING_SIZES[static_cast<std::size_t>(heading_level(p.level) - 1)];
        break;
    case ParaKind::Title: f.size = 28; break;
    case ParaKind::Quote: f.italic = true; break;
    case ParaKind::Code:
        f.size = 10;
        f.code = true;
        break;
    default: break;
    }
    return f;
}

// Sizes as \fs takes them: 10.5 gives 21. The limits keep the result between 1 and 1638 points.
long half_points(float size) {
    return std::clamp(round_half_away(static_cast<double>(size) * 2), 2L, 3276L);
}

// The words of the previous formatting where it differs from the current.
std::string old_words(Writer &w, Fmt old, Fmt now) {
    // Both formats first take on what the paragraph gives, so a difference that does not show is
    // not written. In a heading, a run whose old format was not bold and whose new one is compares
    // as bold in both and gets no \b0.
    const Fmt &d = w.para_defaults;
    for (Fmt *f : {&old, &now}) {
        f->bold = f->bold || d.bold;
        f->italic = f->italic || d.italic;
        if (!f->size)
            f->size = d.size;
        // A font of the run's own overrides the code look of the paragraph, so the default applies
        // just where neither is given.
        if (!f->code && !f->font)
            f->code = d.code;
    }
    std::string o;
    if (old.bold != now.bold)
        o += old.bold ? "\\b" : "\\b0";
    if (old.italic != now.italic)
        o += old.italic ? "\\i" : "\\i0";
    // A link is written underlined by write_run, so it counts as underlined here too.
    const bool oul = old.underline || old.link, nul = now.underline || now.link;
    if (oul != nul)
        o += oul ? "\\ul" : "\\ulnone";
    if (old.strike != now.strike)
        o += old.strike ? "\\strike" : "\\strike0";
    if (old.caps != now.caps)
        o += old.caps ? "\\caps" : "\\caps0";
    if (old.small_caps != now.small_caps)
        o += old.small_caps ? "\\scaps" : "\\scaps0";
    if (old.sup != now.sup || old.sub != now.sub)
        o += old.sup ? "\\super" : old.sub ? "\\sub" : "\\nosupersub";
    // Code stands before a named font, in the same order as write_run.
    auto font_of = [](const Fmt &f) -> std::optional<std::string> {
        if (f.code)
            return std::string("Courier New");
        return f.font;
    };
    if (font_of(old) != font_of(now)) {
        auto f = font_of(old);
        // Without an old font the text had the default one, which is \f0.
        o += "\\f" + num(f ? static_cast<long>(w.font_index(*f)) : 0L);
    }
    // Sizes are compared as they are written: 11 and 11.1 points both round to 22 half points and
    // give no word.
    auto hp = [](const Fmt &f) { return f.size ? std::optional<long>(half_points(*f.size)) : std::nullopt; };
    // 24 half points are the 12 points that \plain sets, for an old format that names no size.
    if (hp(old) != hp(now))
        o += "\\fs" + num(hp(old).value_or(24));
    auto color_of = [](const Fmt &f) -> std::optional<Rgb> {
        if (f.color)
            return f.color;
        if (f.link)
            return LINK_COLOR;
        return std::nullopt;
    };
    if (color_of(old) != color_of(now)) {
        auto c = color_of(old);
        // \cf0 is the automatic colour, used when the old format had none.
        o += "\\cf" + num(c ? static_cast<long>(w.color_index(*c)) : 0L);
    }
    if (old.background != now.background)
        o += "\\chcbpat" + num(old.background ? static_cast<long>(w.color_index(*old.background)) : 0L);
    return o;
}

// Collects the run's words in a prefix and puts prefix and text in one group, so the formatting
// ends at the closing brace and does not reach the next run.
void write_run(Writer &w, std::string_view t, const Fmt &f, std::string &out) {
    std::string prefix;
    // The old formatting goes into a starred group, which a reader that does not know it skips
    // whole.
    if (f.change)
        prefix += "{\\*\\oldcprops " + old_words(w, f.change->old, f) +
                  rev_stamp(w, "\\crauth", "\\crdate", f.change->mark) + "}";
    prefix += rev_marks(w, f.ins ? &*f.ins : nullptr, f.del ? &*f.del : nullptr);
    if (f.bold)
        prefix += "\\b";
    if (f.italic)
        prefix += "\\i";
    if (f.underline || f.link)
        prefix += "\\ul";
    if (f.strike)
        prefix += "\\strike";
    // Capitals and small capitals as the run has them: the reader takes
    // \caps and \scaps back, so a document saved as RTF keeps them.
    if (f.caps)
        prefix += "\\caps";
    if (f.small_caps)
        prefix += "\\scaps";
    // A run marked both raised and lowered is written as raised.
    if (f.sup)
        prefix += "\\super";
    else if (f.sub)
        prefix += "\\sub";
    if (f.code)
        prefix += "\\f" + num(static_cast<long>(w.font_index("Courier New")));
    else if (f.font)
        prefix += "\\f" + num(static_cast<long>(w.font_index(*f.font)));
    if (f.size)
        prefix += "\\fs" + num(half_points(*f.size));
    if (f.color)
        prefix += "\\cf" + num(static_cast<long>(w.color_index(*f.color)));
    else if (f.link)
        prefix += "\\cf" + num(static_cast<long>(w.color_index(LINK_COLOR)));
    if (f.background)
        prefix += "\\chcbpat" + num(static_cast<long>(w.color_index(*f.background)));
    // The blank ends the last control word and is not read as text. A run without formatting needs
    // no group.
    const std::string piece = prefix.empty() ? esc(t) : "{" + prefix + " " + esc(t) + "}";
    // A target that is_safe_href refuses is left out, while the text stays with its link colour
    // and underline.
    if (f.link && scribola_doc::link::is_safe_href(*f.link)) {
        std::string target = *f.link;
        // A quotation mark would end the quoted target early; field_argument turns %22 back. The
        // loop ends because the replacement holds no quotation mark.
        for (std::size_t at; (at = target.find('"')) != std::string::npos;)
            target.replace(at, 1, "%22");
        out += "{\\field{\\*\\fldinst{HYPERLINK \"" + esc(target) + "\"}}{\\fldrslt{" + piece + "}}}";
    } else {
        out += piece;
    }
}

void write_picture_data(const Picture &p, std::string &out);

// A linked picture: an INCLUDEPICTURE field whose result is the picture the
// file holds, or an empty one of its size.
void write_linked_picture(const Picture &p, std::string &out) {
    // The target is escaped twice, here for the field and by esc for RTF: C:\a becomes C:\\a and
    // then C:\\\\a in the output. A quotation mark is dropped, as it would end the argument.
    std::string target;
    for (char c : p.link)
        if (c == '\\')
            target += "\\\\";
        else if (c != '"')
            target += c;
    out += "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + esc(target) + "\" \\\\d}{\\fldrslt ";
    if (p.data) {
        write_picture_data(p, out);
    } else {
        // The group has no picture data; it is there to carry the width and height for the reader.
        out += "{\\pict\\pngblip\\picw1\\pich1\\picwgoal" + num(twips_clamped(p.width)) + "\\pichgoal" +
               num(twips_clamped(p.height)) + "}";
    }
    out += "}}";
}

void write_picture(const Picture &p, std::string &out) {
    if (!p.link.empty())
        write_linked_picture(p, out);
    else
        write_picture_data(p, out);
}

// The picture's bytes as a \pict group (none when it holds none).
void write_picture_data(const Picture &p, std::string &out) {
    if (!p.data)
        return;
    const std::vector<std::uint8_t> &src = *p.data;
    // Lives to the end of the function because `bytes` may point to it.
    std::vector<std::uint8_t> converted;
    const std::vector<std::uint8_t> *bytes = &src;
    std::string_view blip;
    if (p.format == "jpeg" || p.format == "jpg") {
        blip = "\\jpegblip";
    } else if (p.format == "png") {
        blip = "\\pngblip";
    } else {
        // Formats other than JPEG and PNG are decoded and written as PNG. If either step fails the
        // function returns before anything is added to the output, so no half-written group is
        // left.
        const std::string_view view(reinterpret_cast<const char *>(src.data()), src.size());
        auto image = scribola_geom::picture::decode(view, scribola_geom::picture::decode_budget);
        if (!image.ok())
            return;
        converted = png_encode(image.value());
        if (converted.empty())
            return;
        bytes = &converted;
        blip = "\\pngblip";
    }
    // The pixel size comes from the bytes really written; 1 by 1 stands in when it cannot be read.
    // The size on the page is given by the goal words below.
    const auto px = image_px(*bytes).value_or(std::pair<std::uint32_t, std::uint32_t>{1, 1});
    out += "{\\pict";
    out += blip;
    // The line break at the end keeps the first hex digits from being read as more digits of
    // \pichgoal.
    out += "\\picw" + num(px.first) + "\\pich" + num(px.second) + "\\picwgoal" +
           num(round_half_away(static_cast<double>(p.width) * 20)) + "\\pichgoal" +
           num(round_half_away(static_cast<double>(p.height) * 20)) + "\n";
    static constexpr char HEX[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes->size(); ++i) {
        out += HEX[(*bytes)[i] >> 4];
        out += HEX[(*bytes)[i] & 15];
        // Breaks the line after every 64 bytes (128 digits) and after the last; line breaks do not
        // count as picture data.
        if (i % 64 == 63 || i + 1 == bytes->size())
            out += '\n';
    }
    out += '}';
}

// The list a paragraph belongs to: its \ls number, from 1, and the label already worked out for
// this paragraph.
struct ListContext {
    std::size_t number;
    std::string label;
};

// Writes one paragraph in the order the format needs: properties, tracked old properties, borders,
// list, runs and then the terminator that closes it. `list` may be set only when p.list is,
// because its level is read from there.
void write_para(Writer &w, const Para &p, bool in_cell, const std::optional<ListContext> &list,
                std::string_view terminator, std::string &out) {
    out += para_props(w, p, in_cell);
    if (p.change) {
        const Para &old = p.change->old;
        out += "{\\*\\oldpprops " + para_props(w, old, in_cell);
        // The old place in a list is written with the number of the present list, so it is left
        // out when the paragraph is in no list now.
        if (old.list && list)
            out += "\\ls" + num(static_cast<long>(list->number)) + "\\ilvl" +
                   num(std::min<long>(old.list->level, 8));
        out += "}" + rev_stamp(w, "\\prauth", "\\prdate", p.change->mark);
    }
    if (p.kind != ParaKind::Rule && p.borders)
        borders(w, "brdr", *p.borders, out);
    if (list) {
        // RTF lists have nine levels, 0 to 8; anything deeper is written as 8.
        const long level = std::min<long>(p.list->level, 8);
        // Each level indents by 720 twips with a 360 hanging first line, the same as in
        // list_tables: level 1 gives \li1440. The \listtext group holds the label as plain text
        // for readers without lists; others skip it and number the paragraph themselves.
        out += "\\ls" + num(static_cast<long>(list->number)) + "\\ilvl" + num(level) + "\\fi-360\\li" +
               num(720 * (level + 1)) + " {\\listtext\\pard\\plain " + esc(list->label) + "\\tab}";
    } else {
        // Ends the last control word, so text that starts with a letter or digit does not become
        // part of it.
        out += ' ';
    }
    w.para_defaults = kind_defaults(p);
    std::vector<Inline> flat;
    const auto &items = equations_as_text(p.inlines, flat);
    for (const auto &item : items) {
        if (const auto *t = std::get_if<Text>(&item))
            write_run(w, t->text, t->fmt, out);
        else if (const auto *r = std::get_if<Ruby>(&item))
            write_run(w, r->base, r->fmt, out);
        else if (const auto *pic = std::get_if<Picture>(&item))
            write_picture(*pic, out);
        else if (const auto *a = std::get_if<Anchor>(&item))
            out += "{\\*\\bkmkstart " + esc(a->name) + "}{\\*\\bkmkend " + esc(a->name) + "}";
    }
    // Cleared so that the kind of this paragraph does not reach runs written later.
    w.para_defaults = Fmt{};
    const std::string marks = rev_marks(w, p.ins ? p.ins.get() : nullptr, p.del ? p.del.get() : nullptr);
    // The marks apply to the paragraph's end itself, so they stand in a group around \par. Other
    // terminators, such as \cell and \sect, are written without marks.
    if (terminator == "\\par" && !marks.empty())
        out += "{" + marks + " \\par}";
    else
        out += terminator;
    out += '\n';
}

// Declared ahead because section_text and write_table call it and it calls both of them.
void write_blocks(Writer &w, const std::vector<FBlock> &blocks, bool in_cell,
                  std::string_view terminator, std::string &out, std::size_t depth);

// A section's properties followed by its headers and footers, each a group
// of its own story's paragraphs: without them a document saved as RTF would
// lose its headers and footers.
std::string section_text(Writer &w, const SectionProps &s) {
    std::string o = sect_props(s);
    if (!w.doc)
        return o;
    const std::array<std::pair<std::string_view, const scribola_doc::section::HeaderSet *>, 2> sets{
        {{"header", &s.headers}, {"footer", &s.footers}}};
    for (const auto &[word, set] : sets) {
        // The slots become \header, \headerf for the first page and \headerl for left, that is
        // even, pages, and the same for \footer.
        const std::array<std::pair<std::string_view, std::optional<std::uint32_t>>, 3> slots{
            {{"", set->default_}, {"f", set->first}, {"l", set->even}}};
        for (const auto &[which, id] : slots) {
            if (!id)
                continue;
            // A slot whose id has no part in the document is skipped without an empty group.
            auto part = w.doc->parts.find(*id);
            if (part == w.doc->parts.end())
                continue;
            o += "{\\" + std::string(word) + std::string(which) + " ";
            write_blocks(w, story_blocks(*w.doc, part->second.blocks, true), false, "\\par", o, 0);
            o += "}\n";
        }
    }
    return o;
}

// A cell's padding (top, left, bottom, right, in points) in twips. The words
// for the top and the left side are written as office suites write and read
// them, each with the other's letter.
void cell_padding(const std::array<float, 4> &pad, std::string &out) {
    static constexpr std::array<std::string_view, 4> SIDES{"l", "t", "b", "r"};
    for (std::size_t i = 0; i < 4; ++i) {
        out += "\\clpad";
        out += SIDES[i];
        // At most 31680 twips, which is 22 inches; 5.4 points give 108.
        out += num(std::min(twips_clamped(pad[i]), 31680L));
        out += "\\clpadf";
        out += SIDES[i];
        // Unit 3 says that the value is in twips; the reader counts a side only with that unit.
        out += '3';
    }
}

void write_table(Writer &w, const FTable &t, std::string &out) {
    // A span of 0 counts as one column, and none counts as more than 63.
    auto span_of = [](const Cell &c) { return std::clamp<std::uint32_t>(c.colspan, 1, 63); };
    // The number of grid columns is the largest sum of spans in a row: rows with spans 2+1 and 1+1
    // give 3.
    std::size_t m = 1;
    for (const auto &row : t.rows) {
        std::size_t sum = 0;
        for (const auto &c : row)
            sum += span_of(c);
        m = std::max(m, sum);
    }
    // Without usable widths the columns share 9360 twips (6.5 inches) evenly, so three get 3120
    // each. The table's own widths count just when there is one for each column and all are finite
    // and above 0.
    std::vector<float> widths(m, 9360.0f / static_cast<float>(m));
    if (t.widths.size() == m &&
        std::all_of(t.widths.begin(), t.widths.end(), [](float x) { return std::isfinite(x) && x > 0; }))
        for (std::size_t i = 0; i < m; ++i)
            widths[i] = t.widths[i] * 20;
    for (const auto &row : t.rows) {
        out += "\\trowd\\trgaph108\\trleft0";
        if (t.align == Align::Center)
            out += "\\trqc";
        else if (t.align == Align::Right)
            out += "\\trqr";
        // The row repeats as a heading only when all its cells are header cells. The test for an
        // empty row is needed because all_of is true for no cells.
        if (!row.empty() && std::all_of(row.begin(), row.end(), [](const Cell &c) { return c.header; }))
            out += "\\trhdr";
        float edge = 0;
        std::size_t col = 0;
        for (const auto &c : row) {
            const std::size_t s = span_of(c);
            // \cellx takes the right edge of a cell, not its width, so the widths add up along the
            // row: with columns of 3120, spans 2 and 1 give 6240 and 9360.
            for (std::size_t k = col; k < std::min(col + s, m); ++k)
                edge += widths[k];
            // The first cell of a vertical merge starts it with \clvmgf, and the covered cells
            // below go on with \clvmrg.
            if (c.covered)
                out += "\\clvmrg";
            else if (c.rowspan >= 2)
                out += "\\clvmgf";
            if (c.valign) {
                switch (*c.valign) {
                case VAlign::Top: out += "\\clvertalt"; break;
                case VAlign::Center: out += "\\clvertalc"; break;
                case VAlign::Bottom: out += "\\clvertalb"; break;
                default: break;
                }
            }
            if (c.borders)
                borders(w, "clbrdr", *c.borders, out);
            else if (!t.borderless)
                out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                       "\\clbrdrr\\brdrs\\brdrw10";
            if (c.shading)
                out += "\\clcbpat" + num(static_cast<long>(w.color_index(*c.shading)));
            // The cell's own padding stands before the table's; without either the row's \trgaph
            // decides.
            if (const auto &pad = c.padding ? c.padding : t.padding)
                cell_padding(*pad, out);
            // \cellx closes the definition of a cell, so the words for its merge, borders, shading
            // and padding must all come before it.
            out += "\\cellx" + num(round_half_away(edge));
            col += s;
        }
        out += '\n';
        for (const auto &c : row) {
            // A covered cell still needs its \cell, because the row must have as many as it has
            // \cellx; otherwise later texts would move one cell to the left.
            if (c.covered) {
                out += "\\pard\\plain\\intbl \\cell\n";
                continue;
            }
            if (!c.header) {
                write_blocks(w, c.blocks, true, "\\cell", out, 0);
                continue;
            }
            // Works on a copy, so the bold of header cells goes to the output and not into the
            // document's own blocks.
            std::vector<FBlock> bold = c.blocks;
            for (auto &b : bold)
                if (Para *p = b.para())
                    for (auto &item : p->inlines)
                        if (auto *txt = std::get_if<Text>(&item))
                            txt->fmt.bold = true;
            write_blocks(w, bold, true, "\\cell", out, 0);
        }
        out += "\\row\n";
    }
}

// Writes a run of blocks for the body, a cell, a header or a footer. Blocks before the last end in
// \par and the last in the given terminator, which is how a cell's final paragraph gets its \cell.
// `depth` counts tables flattened inside cells.
void write_blocks(Writer &w, const std::vector<FBlock> &blocks, bool in_cell,
                  std::string_view terminator, std::string &out, std::size_t depth) {
    // An empty cell or body still needs its terminator, so an empty paragraph carries it.
    if (blocks.empty()) {
        if (!terminator.empty()) {
            out += "\\pard\\plain";
            if (in_cell)
                out += "\\intbl";
            out += " ";
            out += terminator;
            out += '\n';
        }
        return;
    }
    bool prev_list = false;
    bool level0_ordered = false;
    std::size_t list_number = 0;
    ListCounter counter;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const bool last = i + 1 == blocks.size();
        std::string term(last ? terminator : std::string_view("\\par"));
        if (const FTable *t = blocks[i].table()) {
            // A table inside a cell is not written as a table: the blocks of its cells follow one
            // another, row by row, as paragraphs of the outer cell. The terminator goes along, so
            // the last of them still closes that cell.
            if (in_cell || depth > 0) {
                if (depth < 8) {
                    std::vector<FBlock> flat;
                    for (const auto &row : t->rows)
                        for (const auto &c : row)
                            flat.insert(flat.end(), c.blocks.begin(), c.blocks.end());
                    write_blocks(w, flat, in_cell, term, out, depth + 1);
                }
            } else {
                write_table(w, *t, out);
            }
            // A table ends the list, and a list paragraph after it starts a new one.
            prev_list = false;
            continue;
        }
        const Para &p = *blocks[i].para();
        bool trailing_empty = false;
        // A break is written only while another section follows, so three sections give two \sect.
        // Paragraphs in cells do not break sections.
        if (!in_cell && depth == 0 && p.section && w.section_index + 1 < w.sections.size()) {
            ++w.section_index;
            // \sect takes the place of \par, and the words of the next section must follow it
            // directly. The headers are written into this string before write_para starts, so they
            // do not disturb its para_defaults.
            term = "\\sect\n" + section_text(w, w.sections[w.section_index]);
            trailing_empty = last;
        }
        std::optional<ListContext> ctx;
        if (p.list) {
            const bool ordered = p.list->ordered;
            // A new list starts after anything that is not a list paragraph, and where level 0
            // changes between numbers and bullets. A change on a deeper level stays within the
            // list.
            const bool fresh = !prev_list || (p.list->level == 0 && ordered != level0_ordered);
            if (p.list->level == 0)
                level0_ordered = ordered;
            if (fresh) {
                std::array<bool, 9> def;
                // Levels that the list does not use take the kind of its first paragraph.
                def.fill(ordered);
                std::array<bool, 9> given{};
                std::optional<bool> first_level0;
                // Looks ahead over the whole list, because its table entry describes all levels at
                // once. The first paragraph on a level decides it: a numbered level 0 with bullets
                // on level 1 gives true, false, then true for the rest.
                for (std::size_t j = i; j < blocks.size(); ++j) {
                    const Para *q = blocks[j].para();
                    if (!q || !q->list)
                        break;
                    const std::size_t lv = std::min<std::size_t>(q->list->level, 8);
                    if (lv == 0) {
                        // Stops where the main loop will start a new list, so that one's kinds do
                        // not get into this entry.
                        if (first_level0 && *first_level0 != q->list->ordered)
                            break;
                        first_level0 = q->list->ordered;
                    }
                    if (!given[lv]) {
                        given[lv] = true;
                        def[lv] = q->list->ordered;
                    }
                }
                w.lists.push_back(def);
                list_number = w.lists.size();
                // Labels count anew together with the new list number.
                counter = ListCounter{};
            }
            ctx = ListContext{list_number, counter.label(*p.list)};
            prev_list = true;
        } else {
            prev_list = false;
        }
        write_para(w, p, in_cell, ctx, term, out);
        // When the break stands on the last block, an empty paragraph gives the section after it
        // some content.
        if (trailing_empty)
            out += "\\pard\\plain \\par\n";
    }
}

// Declares each collected list with nine levels, then one override for each. Paragraphs name an
// override by \ls, not the list itself; both get the same number here, so \ls2 leads to list 2.
std::string list_tables(const Writer &w) {
    std::string o = "{\\*\\listtable";
    // Number formats of \levelnfc, repeated every three levels: decimal, lower-case letters,
    // lower-case Roman. The bullets below are Unicode code points and repeat the same way.
    static constexpr std::array<int, 3> FORMATS{0, 4, 2};
    static constexpr std::array<int, 3> BULLETS{8226, 9702, 9642};
    static constexpr char HEX[] = "0123456789abcdef";
    for (std::size_t n = 0; n < w.lists.size(); ++n) {
        o += "\n{\\list\\listtemplateid" + num(static_cast<long>(n + 1)) + "\\listhybrid";
        for (int i = 0; i < 9; ++i) {
            const std::string indent = num(720L * (i + 1));
            const std::string common =
                "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1\\levelspace0\\levelindent0";
            if (w.lists[n][static_cast<std::size_t>(i)]) {
                const std::string f = num(FORMATS[static_cast<std::size_t>(i % 3)]);
                // The label text starts with its length, 2, then the code of the level whose
                // number goes there, then a full stop: level 3 gives \'02\'03. with its number at
                // position 1, as \levelnumbers says. One hex digit is enough for levels 0 to 8.
                o += "{\\listlevel\\levelnfc" + f + "\\levelnfcn" + f + common + "{\\leveltext\\'02\\'0";
                o += HEX[i];
                o += ".;}{\\levelnumbers\\'01;}\\fi-360\\li" + indent + "\\lin" + indent + "}";
            } else {
                // A bullet's label has length 1 and holds no number, so \levelnumbers stays empty.
                o += "{\\listlevel\\levelnfc23\\levelnfcn23" + common + "{\\leveltext\\'01\\u" +
                     num(BULLETS[static_cast<std::size_t>(i % 3)]) + "?;}{\\levelnumbers;}\\fi-360\\li" +
                     indent + "\\lin" + indent + "}";
            }
        }
        o += "{\\listname ;}\\listid" + num(static_cast<long>(n + 1)) + "}";
    }
    o += "}\n{\\*\\listoverridetable";
    for (std::size_t n = 1; n <= w.lists.size(); ++n)
        o += "{\\listoverride\\listid" + num(static_cast<long>(n)) + "\\listoverridecount0\\ls" +
             num(static_cast<long>(n)) + "}";
    o += "}\n";
    return o;
}

// Reads the fields by their fixed places: 2024-03-05T14:07:00Z gives \yr2024\mo3\dy5\hr14\min7.
// Without a full date the group is left out; a missing time counts as 0.
std::string creation_time(std::string_view iso) {
    auto y = number_field(iso, 0, 4), m = number_field(iso, 5, 2), d = number_field(iso, 8, 2);
    if (!y || !m || !d)
        return {};
    const std::uint32_t h = number_field(iso, 11, 2).value_or(0), mi = number_field(iso, 14, 2).value_or(0);
    return "{\\creatim\\yr" + num(*y) + "\\mo" + num(*m) + "\\dy" + num(*d) + "\\hr" + num(h) +
           "\\min" + num(mi) + "}";
}

} // namespace

std::string export_(const scribola_doc::Document &doc) {
    const FDoc f = from_doc(doc, true);
    Writer w;
    w.doc = &doc;
    const auto &font = doc.styles->default_chr.font;
    // Must come before any body text is written, or another font would take number 0, to which
    // \deff0 points.
    w.fonts.push_back(font ? std::string(*font) : std::string("Aptos"));
    std::string body;
    const auto sections = doc.sections();
    // The first section has no \sect before it, so its properties and headers open the body;
    // write_blocks adds those of the later ones.
    if (!sections.empty())
        body += section_text(w, *sections.front().second);
    if (sections.size() >= 2)
        for (const auto &[_, s] : sections)
            w.sections.push_back(*s);
    write_blocks(w, f.blocks, false, "\\par", body, 0);

    std::string o = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\uc1\n{\\fonttbl";
    for (std::size_t n = 0; n < w.fonts.size(); ++n)
        o += "{\\f" + num(static_cast<long>(n)) + (is_mono(w.fonts[n]) ? "\\fmodern" : "\\fswiss") +
             "\\fcharset0 " + esc(w.fonts[n]) + ";}";
    // The semicolon right after \colortbl is the empty entry 0, the automatic colour, so the first
    // collected colour is number 1.
    o += "}\n{\\colortbl;";
    for (const auto &c : w.colors)
        o += "\\red" + num(c.r) + "\\green" + num(c.g) + "\\blue" + num(c.b) + ";";
    o += "}\n{\\*\\generator Scribola;}\n{\\stylesheet{\\s0\\snext0 Normal;}";
    // Declares under numbers 1 to 9 the styles that para_props names; a number changed here must
    // change there too.
    for (int i = 1; i <= 6; ++i)
        o += "{\\s" + num(i) + "\\sbasedon0\\snext0\\outlinelevel" + num(i - 1) + "\\keepn\\b\\fs" +
             num(static_cast<long>(HEADING_SIZES[static_cast<std::size_t>(i - 1)] * 2)) + " heading " +
             num(i) + ";}";
    o += "{\\s7\\sbasedon0\\snext0\\fs56 Title;}{\\s8\\sbasedon0\\snext0\\li720\\ri720\\i Quote;}"
         "{\\s9\\sbasedon0\\snext9\\sa0\\fs20 Code;}}\n";
    if (!w.lists.empty())
        o += list_tables(w);
    if (w.authors) {
        // "Unknown" takes number 0, so the first collected author is 1, as rev_stamp counts.
        o += "{\\*\\revtbl {Unknown;}";
        for (std::string a : *w.authors) {
            // A semicolon ends an entry of the table, so one inside a name would shift the numbers
            // of the authors after it.
            std::replace(a.begin(), a.end(), ';', ',');
            o += "{" + esc(a) + ";}";
        }
        o += "}\n";
    }
    o += "{\\info";
    const std::array<std::pair<std::string_view, const std::string *>, 5> info{
        {{"title", &f.meta.title},
         {"author", &f.meta.author},
         {"subject", &f.meta.subject},
         {"keywords", &f.meta.keywords},
         {"doccomm", &f.meta.description}}};
    for (const auto &[kw, value] : info)
        if (!value->empty())
            o += "{\\" + std::string(kw) + " " + esc(*value) + "}";
    o += creation_time(f.meta.created);
    o += "}\n";
    // The page words for the whole document come from the last section; each section repeats its
    // own after \sectd.
    const SectionProps &last = *doc.last_section;
    auto tw = [](float pt) { return num(round_half_away(static_cast<double>(pt) * 20)); };
    o += "\\paperw" + tw(last.page_w) + "\\paperh" + tw(last.page_h) + "\\margl" + tw(last.margin_left) +
         "\\margr" + tw(last.margin_right) + "\\margt" + tw(last.margin_top) + "\\margb" +
         tw(last.margin_bottom) + (last.landscape ? "\\landscape" : "") +
         // The document's settings the reader takes back from these words:
         // left and right pages, widow control, automatic hyphenation and
         // spacing between paragraphs that is not summed. Without them a
         // document written and opened again would lose them.
         (doc.settings->even_odd_headers ? "\\facingp" : "") +
         (doc.styles->default_para.widow_control.value_or(true) ? "\\widowctrl" : "") +
         (doc.settings->auto_hyphenation ? "\\hyphauto1" : "") +
         (doc.settings->sum_paragraph_spacing ? "" : "\\htmautsp") +
         "\\viewkind4\n";
    // The body goes last, since the tables its numbers refer to must be read before it.
    o += body;
    o += "}\n";
    return o;
}

} // namespace scribola_formats::rtf
