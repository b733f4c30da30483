// The ODT writer: the document's side-format model cut into sections, the
// body written with automatic styles, lists, tables, pictures and tracked
// changes registered on the way, and the package assembled from fixed
// style, metadata and manifest texts. Every XML part is built by
// concatenation; all text goes through one escaper.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "core_zip/zip.hpp"
#include "odt/odt_writer.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/link.hpp"
#include "scribola_formats/odt.hpp"

namespace scribola_formats::odt {

using model::FBlock;
using model::Fmt;
using model::Inline;
using model::Para;
using model::ParaKind;
namespace text = core_base::text;

// ---- shared helpers ---------------------------------------------------------------

std::string xml_esc(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Yields 0 past the end of the text, which matches none of the bytes tested below, so a
        // sequence cut off at the end is copied as it stands instead of being read out of bounds.
        const auto next = [&](std::size_t k) {
            return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
        };
        // XML 1.0 does not allow these control characters even when escaped, so they are dropped.
        // The carriage return goes too; tab and newline stay.
        if (c < 0x20 && c != '\t' && c != '\n')
            continue;
        if (c == 0x7F)
            continue;
        // The code points U+0080 to U+009F in their two-byte UTF-8 form. The increment here and
        // the loop's own skip both bytes; a no-break space, C2 A0, lies outside the range and is
        // kept.
        if (c == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {
            ++i;
            continue;
        }
        // U+FFFE and U+FFFF, which XML does not accept as characters: three bytes, two skipped
        // here and one by the loop.
        if (c == 0xEF && next(1) == 0xBF && (next(2) == 0xBE || next(2) == 0xBF)) {
            i += 2;
            continue;
        }
        // Both kinds of quote are escaped, so the result fits an attribute value as well as
        // element content. Bytes of longer UTF-8 sequences reach the default case and pass through
        // one by one.
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string pt(float points) {
    // Fixed form, because a length in this format is a plain decimal number with its unit and has
    // no place for an exponent.
    return core_base::number::text(points, {core_base::number::Format::Form::Fixed, 2, true}) + "pt";
}

// Serves both the page layouts and the styles of continuous sections. The count is held to 1 to
// 45, so a zero count is written as one column.
std::string columns_xml(const scribola_doc::section::Columns &c) {
    const std::uint32_t count = std::clamp<std::uint32_t>(c.count, 1, 45);
    std::string out = "<style:columns fo:column-count=\"" + std::to_string(count) +
                      "\" fo:column-gap=\"" + pt(c.space) + "\">";
    if (c.separator)
        out += "<style:column-sep style:width=\"0.5pt\" style:style=\"solid\" "
               "style:color=\"#000000\"/>";
    // Columns of their own widths: each one's share is its width and the
    // halves of the gaps beside it, the gaps its indents.
    if (c.widths.size() == count) {
        // Entered when there is one width for each column; otherwise the count and the common gap
        // above describe equal columns. Each pair holds a width and the gap after it. With (200,
        // 20) and (250, 0) the halves are 10 and 10, the shares 210 and 260, written as 4200* and
        // 5200*. The last column's gap is not read, and negative values count as zero.
        std::vector<float> before(count, 0), after(count, 0);
        for (std::size_t i = 0; i + 1 < count; ++i)
            after[i] = before[i + 1] = std::max(c.widths[i].second, 0.0f) / 2;
        for (std::size_t i = 0; i < count; ++i) {
            const float share = std::max(c.widths[i].first, 0.0f) + before[i] + after[i];
            out += "<style:column style:rel-width=\"" + std::to_string(std::lround(share * 20)) +
                   "*\" fo:start-indent=\"" + pt(before[i]) + "\" fo:end-indent=\"" + pt(after[i]) + "\"/>";
        }
    }
    return out + "</style:columns>";
}

// Ends the insertion held in the slot, if there is one. The slot is emptied, so a second call
// writes nothing, and callers can use it before each element an insertion must not cross.
void close_insertion(std::optional<OpenRegion> &slot, std::string &out) {
    if (!slot)
        return;
    out += "<text:change-end text:change-id=\"" + slot->id + "\"/>";
    slot.reset();
}

namespace {

std::string hex_lower(const model::Rgb &c) { return text::ascii_lower(c.hex()); }

std::string utc_now() {
    // A clock set before the default time point is raised to it, so the formatter does not get an
    // earlier time.
    auto now = std::max(core_base::time::Clock::now(), core_base::time::TimePoint{});
    return core_base::time::rfc3339_seconds(now);
}

// Registers a change region; its id.
std::string add_region(Writer &w, std::string_view kind, const model::RevMark &mark,
                       std::string_view content) {
    // The number comes from the regions already held, and regions are only ever appended, so ids
    // do not repeat within one writer: ct1, ct2 and so on. A blank date is replaced by the current
    // time. The content is inserted unescaped, so it has to be finished XML already.
    std::string id = "ct" + std::to_string(w.regions.size() + 1);
    std::string date = text::trim_white_space(mark.date).empty() ? utc_now() : xml_esc(mark.date);
    std::string k(kind);
    w.regions.push_back("<text:changed-region text:id=\"" + id + "\"><text:" + k +
                        "><office:change-info><dc:creator>" + xml_esc(mark.author) +
                        "</dc:creator><dc:date>" + date + "</dc:date></office:change-info>" +
                        std::string(content) + "</text:" + k + "></text:changed-region>");
    return id;
}

// Makes sure the slot holds an insertion with this mark. An equal mark keeps the region running,
// which lets one insertion span several runs or paragraphs under a single id; a different mark
// ends the old region first and registers a new one.
void open_insertion(Writer &w, std::optional<OpenRegion> &slot, const model::RevMark &mark,
                    std::string &out) {
    if (slot && slot->mark == mark)
        return;
    close_insertion(slot, out);
    std::string id = add_region(w, "insertion", mark, "");
    out += "<text:change-start text:change-id=\"" + id + "\"/>";
    slot = OpenRegion{mark, std::move(id)};
}

// Widow and orphan control as the format's line counts: off holds no line
// at either end of a page.
std::string count_attrs(bool control, std::optional<std::uint8_t> orphans,
                        std::optional<std::uint8_t> widows) {
    // With control on, a count that was not given becomes 2. With it off both are 0, whatever
    // counts are stored.
    return " fo:orphans=\"" + std::to_string(control ? orphans.value_or(2) : 0) +
           "\" fo:widows=\"" + std::to_string(control ? widows.value_or(2) : 0) + "\"";
}

// Declared ahead because the paragraph style needs it for the face of a drop cap.
std::string run_props(const Fmt &f);

// The automatic text style of the run properties, registered the first time.
std::string text_style(Writer &w, const std::string &props) {
    // The property string itself is the key, so runs formatted alike share one style. Names follow
    // the position in the list, T1, T2 and on, after the writer's prefix.
    for (const auto &[p, n] : w.text_styles)
        if (p == props)
            return n;
    std::string name = w.prefix + "T" + std::to_string(w.text_styles.size() + 1);
    w.text_styles.emplace_back(props, name);
    return name;
}

// Finds the style name for a paragraph: the named parent style if the paragraph adds nothing to
// it, otherwise an automatic style based on that parent, reused when an equal one exists. The page
// is given for a paragraph that has to start a new page style or restart the page number.
std::string para_style(Writer &w, const Para &p, const std::optional<PageRef> &page) {
    std::string parent = "Standard";
    switch (p.kind) {
    case ParaKind::Heading:
        // Levels 1 to 5 have their own style; any other value, 6 included, goes to the sixth. The
        // _20_ stands for the space in the displayed name, as in the styles part, and the two
        // spellings must agree.
        parent = p.level >= 1 && p.level <= 5 ? "Heading_20_" + std::to_string(p.level)
                                              : std::string("Heading_20_6");
        break;
    case ParaKind::Title:
        parent = "Title";
        break;
    case ParaKind::Quote:
        parent = "Quotations";
        break;
    case ParaKind::Code:
        parent = "Preformatted_20_Text";
        break;
    // The remaining kinds, list items and rules among them, keep Standard as their parent.
    default:
        break;
    }
    std::string props;
    if (p.align) {
        switch (*p.align) {
        case model::Align::Left:
            props += " fo:text-align=\"start\"";
            break;
        case model::Align::Center:
            props += " fo:text-align=\"center\"";
            break;
        case model::Align::Right:
            props += " fo:text-align=\"end\"";
            break;
        default:
            props += " fo:text-align=\"justify\"";
        }
    }
    // A master page name on a paragraph already starts a new page in this format, so the plain
    // break is written only without one. The number appears only where the section restarts it: a
    // page reference with number 5 gives page-number 5 here and its name through the master below.
    if (!page && p.page_break_before)
        props += " fo:break-before=\"page\"";
    else if (page && page->number)
        props += " style:page-number=\"" + std::to_string(*page->number) + "\"";
    if (p.keep_next)
        props += " fo:keep-with-next=\"always\"";
    // Three cases: unset writes nothing and leaves the default style's counts in force, on writes
    // the counts, and off writes zeros that override the default.
    if (p.widow_control)
        props += count_attrs(*p.widow_control, p.orphans, p.widows);
    if (p.kind == ParaKind::Rule)
        props += " fo:border-bottom=\"0.75pt solid #a0a0a0\" fo:padding-bottom=\"1pt\"";
    std::string inner;
    // A drop cap of one line or none changes nothing and is left out.
    if (p.drop_cap && p.drop_cap->lines >= 2) {
        inner = "<style:drop-cap style:lines=\"" + std::to_string(p.drop_cap->lines) + "\" style:distance=\"" +
                pt(p.drop_cap->distance) + "\"";
        if (p.drop_cap->font) {
            // The format takes the cap's font through a text style, so a format with nothing but
            // the face is registered. A run whose only property is that same font shares the
            // style.
            Fmt face;
            face.font = p.drop_cap->font;
            inner += " style:style-name=\"" + text_style(w, run_props(face)) + "\"";
        }
        inner += "/>";
    }
    const std::string master = page ? page->name : std::string();
    // Nothing beyond the parent: its name is used directly and no automatic style is registered.
    if (props.empty() && inner.empty() && master.empty())
        return parent;
    // The master is part of the comparison. If a paragraph that opens a page shared its style with
    // an otherwise equal one, the second would open a page too.
    for (const auto &s : w.para_styles)
        if (s.parent == parent && s.props == props && s.inner == inner && s.master == master)
            return s.name;
    std::string name = w.prefix + "P" + std::to_string(w.para_styles.size() + 1);
    w.para_styles.push_back({parent, props, std::move(inner), master, name});
    return name;
}

// Turns the run format into attributes, each with a leading space, always in the same order. The
// string does double duty: it is the key under which the style is found again and the text put
// into the style element. An empty string means the run needs no style.
std::string run_props(const Fmt &f) {
    std::string p;
    if (f.bold)
        p += " fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" "
             "style:font-weight-complex=\"bold\"";
    if (f.italic)
        p += " fo:font-style=\"italic\" style:font-style-asian=\"italic\" "
             "style:font-style-complex=\"italic\"";
    if (f.underline)
        p += " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" "
             "style:text-underline-color=\"font-color\"";
    if (f.strike)
        p += " style:text-line-through-style=\"solid\"";
    if (f.caps)
        p += " fo:text-transform=\"uppercase\"";
    if (f.small_caps)
        p += " fo:font-variant=\"small-caps\"";
    // The format has one position attribute, so superscript wins where both flags are set.
    if (f.sup)
        p += " style:text-position=\"super 58%\"";
    else if (f.sub)
        p += " style:text-position=\"sub 58%\"";
    if (f.color)
        p += " fo:color=\"#" + hex_lower(*f.color) + "\"";
    if (f.background)
        p += " fo:background-color=\"#" + hex_lower(*f.background) + "\"";
    if (f.size)
        p += " fo:font-size=\"" + pt(*f.size) + "\"";
    // Code takes the fixed face and any font named on the run is ignored.
    if (f.code) {
        p += " fo:font-family=\"'Courier New'\" style:font-family-generic=\"modern\" "
             "style:font-pitch=\"fixed\"";
    } else if (f.font) {
        std::string name = *f.font;
        // The family name stands between single quotes in the attribute, so an apostrophe inside
        // it would end the name early. It is removed before the escaper runs: D'Art Sans becomes
        // 'DArt Sans'.
        name.erase(std::remove(name.begin(), name.end(), '\''), name.end());
        p += " fo:font-family=\"'" + xml_esc(name) + "'\"";
    }
    return p;
}

// The content of one text run: protected spaces, tabs and line breaks.
std::string run_content(std::string_view t, bool last_item, bool &line_start) {
    std::string c;
    // Readers of the format collapse a stretch of spaces into one and drop it at the start of a
    // paragraph. Spaces are therefore counted here and written once it is known what follows: "a
    // b" becomes a, one plain space, an element for one more, b. At a line start both spaces go
    // into the element.
    std::size_t spaces = 0;
    auto s_el = [](std::size_t n) { return "<text:s text:c=\"" + std::to_string(n) + "\"/>"; };
    auto flush = [&](bool at_end) {
        if (!spaces)
            return;
        // Spaces that end the last item or stand at a line start would be lost as plain
        // characters, so all of them go into the element.
        if ((at_end && last_item) || line_start) {
            c += s_el(spaces);
        } else {
            c += ' ';
            if (spaces > 1)
                c += s_el(spaces - 1);
        }
        // The next run may begin with spaces, which would merge with the one just written.
        // Treating its beginning as a line start protects them. Reached only if this run did end
        // in spaces.
        if (at_end)
            line_start = true;
        spaces = 0;
    };
    // Start of the ordinary text not yet written, npos when there is none. It is copied a whole
    // stretch at a time; the characters that end a stretch are ASCII, so a multi-byte character
    // reaches the escaper in one piece.
    std::size_t plain = std::string::npos;
    auto flush_plain = [&](std::size_t upto) {
        if (plain != std::string::npos)
            c += xml_esc(t.substr(plain, upto - plain));
        plain = std::string::npos;
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char ch = t[i];
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\x0C' || ch == '\x0E') {
            // The text before the separator has to go out first, or the spaces and elements would
            // come before it.
            flush_plain(i);
            if (ch == ' ') {
                ++spaces;
                continue;
            }
            // Spaces waiting before a tab or break belong ahead of it.
            flush(false);
            if (ch == '\t') {
                c += "<text:tab/>";
                // Spaces right after a tab are protected in the same way as at the start of a
                // line.
                line_start = true;
            } else if (ch == '\n') {
                c += "<text:line-break/>";
                line_start = true;
            } else {
                // The two remaining characters, 0x0C and 0x0E, leave nothing in the output.
                line_start = false;
            }
            continue;
        }
        if (spaces)
            flush(false);
        if (plain == std::string::npos)
            plain = i;
        line_start = false;
    }
    // Not both can be pending: a space flushes the text and a text character flushes the spaces.
    // So the order of these two calls loses nothing.
    flush_plain(t.size());
    flush(true);
    return c;
}

} // namespace

void write_inlines(Writer &w, const std::vector<Inline> &raw, std::string &out) {
    // The two vectors hold the converted copies that the result may refer to, so they have to live
    // as long as the loop below. Equations and ruby become text there, before the loop looks at
    // the items.
    std::vector<Inline> no_equations, no_ruby;
    const std::vector<Inline> &items = model::ruby_as_text(model::equations_as_text(raw, no_equations), no_ruby);
    // The first and last items count as the edges of a paragraph, although a paragraph with
    // revision marks comes here one segment at a time. At a segment's edge this writes a space as
    // an element where a plain one might do, but no space is lost.
    bool line_start = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Inline &item = items[i];
        if (const auto *t = std::get_if<model::Text>(&item)) {
            std::string content = run_content(t->text, i + 1 == items.size(), line_start);
            // An address that does not pass the check costs the run only its link; the text is
            // still written.
            const bool link = t->fmt.link && scribola_doc::link::is_safe_href(*t->fmt.link);
            if (link)
                out += "<text:a xlink:type=\"simple\" xlink:href=\"" + xml_esc(*t->fmt.link) + "\">";
            std::string props = run_props(t->fmt);
            // A run without properties goes out bare and registers no style.
            if (props.empty()) {
                out += content;
            } else {
                out += "<text:span text:style-name=\"" + text_style(w, props) + "\">" + content + "</text:span>";
            }
            if (link)
                out += "</text:a>";
        } else if (const auto *p = std::get_if<model::Picture>(&item)) {
            // A picture stands in the line like a letter, so one space after it can be a plain
            // one.
            line_start = false;
            const std::string ext = p->format == "jpeg" ? "jpg" : p->format;
            // Body and header pictures share one folder of the package, and the base keeps their
            // numbers apart: after three body pictures the first one in a header is image4. A
            // linked picture is not registered and uses up no number.
            const std::size_t n = w.picture_base + w.pictures.size() + 1;
            // A linked picture stays a link, from the document's folder.
            const std::string path =
                p->link.empty() ? "Pictures/image" + std::to_string(n) + "." + ext : package_ref(p->link);
            if (p->link.empty())
                w.pictures.push_back({path, p->data, std::string(model::mime_of(p->format))});
            // Frames have a counter of their own that also moves for linked pictures, so a frame's
            // number can run ahead of the number in the image's path.
            out += "<draw:frame draw:name=\"Image" + std::to_string(++w.frames) +
                   "\" text:anchor-type=\"as-char\" svg:width=\"" + pt(p->width) +
                   "\" svg:height=\"" + pt(p->height) + "\" draw:z-index=\"0\"><draw:image xlink:href=\"" +
                   xml_esc(path) +
                   "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/>";
            if (!p->alt.empty())
                out += "<svg:desc>" + xml_esc(p->alt) + "</svg:desc>";
            out += "</draw:frame>";
        } else if (const auto *a = std::get_if<model::Anchor>(&item)) {
            out += "<text:bookmark text:name=\"" + xml_esc(a->name) + "\"/>";
        }
    }
}

namespace {

// One step of a paragraph written with its revision marks: an inline item,
// or the end of one paragraph of a joined group.
struct Item {
    // Exactly one of the two pointers is set. Both point into paragraphs owned elsewhere, which
    // must outlive the item.
    const Inline *inline_ = nullptr;
    const Para *boundary = nullptr;
};

// The deletion mark of an item, or null. For a boundary it is the mark on the paragraph itself,
// which stands for its paragraph break. Pictures and anchors carry none and count as unmarked.
const model::RevMark *del_of(const Item &i) {
    if (i.boundary)
        return i.boundary->del.get();
    if (auto *t = std::get_if<model::Text>(i.inline_))
        return t->fmt.del ? &*t->fmt.del : nullptr;
    if (auto *r = std::get_if<model::Ruby>(i.inline_))
        return r->fmt.del ? &*r->fmt.del : nullptr;
    return nullptr;
}

const model::RevMark *ins_of(const Item &i) {
    if (i.boundary)
        return i.boundary->ins.get();
    if (auto *t = std::get_if<model::Text>(i.inline_))
        return t->fmt.ins ? &*t->fmt.ins : nullptr;
    if (auto *r = std::get_if<model::Ruby>(i.inline_))
        return r->fmt.ins ? &*r->fmt.ins : nullptr;
    return nullptr;
}

// Marks are compared by value, so neighbouring runs with separate but equal marks form one
// stretch. Null equals only null.
bool same(const model::RevMark *a, const model::RevMark *b) {
    return a == b || (a && b && *a == *b);
}

// Copies the inline items because the inline writer takes a vector of them. Boundaries fall out
// here, so callers must have dealt with them already.
std::vector<Inline> inlines_of(std::span<const Item> items) {
    std::vector<Inline> out;
    for (const auto &i : items)
        if (i.inline_)
            out.push_back(*i.inline_);
    return out;
}

// Looks at the inline items only. The insertion mark of the paragraph itself is handled at the end
// of write_para, and its deletion mark by the joining in write_blocks.
bool has_marks(const Para &p) {
    for (const auto &i : p.inlines)
        if (del_of(Item{&i, nullptr}) || ins_of(Item{&i, nullptr}))
            return true;
    return false;
}

// Writes a deleted stretch. The removed text goes, as whole paragraphs, into a deletion region,
// and the body gets only a point that refers to it. Each boundary in the stretch ends one removed
// paragraph and begins the next.
void write_deleted(Writer &w, std::span<const Item> seg, const model::RevMark &mark,
                   std::string &out) {
    std::string removed;
    // Insertions inside the removed text use a slot of their own. With the body's slot, a start
    // mark could land in the region and its end in the body.
    std::optional<OpenRegion> local;
    std::size_t start = 0, part = 0;
    // The comparison includes the size so that a stretch ending in a boundary gets one more, empty
    // paragraph. For "ab" and its break the region holds two paragraphs, ab and an empty one, and
    // the pair of them stands for the removed break.
    while (start <= seg.size()) {
        std::size_t end = start;
        while (end < seg.size() && !seg[end].boundary)
            ++end;
        const bool at_boundary = end < seg.size();
        // The index moves once for each boundary crossed and lives in the writer, so a later
        // stretch of the same group carries on with the right paragraph's style.
        if (part++ > 0)
            ++w.group_index;
        // Outside a joined group the style list is empty and the paragraph's own style is used.
        const std::string &style =
            w.group_index < w.group_styles.size() ? w.group_styles[w.group_index] : w.current_style;
        removed += "<text:p text:style-name=\"" + style + "\">";
        std::size_t k = start;
        while (k < end) {
            // Text that was first inserted and then deleted keeps its insertion marks inside the
            // region, so the stretch is cut again wherever the insertion changes.
            const model::RevMark *ins = ins_of(seg[k]);
            std::size_t j = k + 1;
            while (j < end && same(ins_of(seg[j]), ins))
                ++j;
            if (ins)
                open_insertion(w, local, *ins, removed);
            else
                close_insertion(local, removed);
            write_inlines(w, inlines_of(seg.subspan(k, j - k)), removed);
            k = j;
        }
        // An inserted paragraph break is shown by an insertion still open when its paragraph ends.
        // The next removed paragraph continues or closes it. The last one has no boundary, so the
        // slot is empty on leaving.
        if (at_boundary && seg[end].boundary->ins)
            open_insertion(w, local, *seg[end].boundary->ins, removed);
        else
            close_insertion(local, removed);
        removed += "</text:p>";
        if (!at_boundary)
            break;
        start = end + 1;
    }
    // Registered after the content is complete, since insertions within it register regions too
    // and take their ids first.
    const std::string id = add_region(w, "deletion", mark, removed);
    out += "<text:change text:change-id=\"" + id + "\"/>";
}

} // namespace

// Writes one paragraph or heading. A group is the chain of paragraphs that write_blocks joined
// because their breaks are deleted; p is then the first of them and gives the element its kind and
// style. Without a group the paragraph stands alone.
void write_para(Writer &w, const Para &p, const std::vector<const Para *> *group, std::string &out) {
    // The page start is taken out of the writer at once, so one paragraph alone carries it. A list
    // of three items calls this three times for one block, and only the first may open the page.
    std::optional<PageRef> page = std::move(w.block_page);
    w.block_page.reset();
    w.group_styles.clear();
    // These styles are for the removed paragraphs in the deletion region, so they are asked for
    // without the page start.
    if (group)
        for (const Para *g : *group)
            w.group_styles.push_back(para_style(w, *g, std::nullopt));
    w.group_index = 0;
    w.current_style = para_style(w, p, page);
    const bool heading = p.kind == ParaKind::Heading;
    if (heading)
        out += "<text:h text:style-name=\"" + w.current_style + "\" text:outline-level=\"" +
               std::to_string(std::clamp<int>(p.level, 1, 6)) + "\">";
    else
        out += "<text:p text:style-name=\"" + w.current_style + "\">";
    if (!group && !has_marks(p)) {
        // An insertion still open from the paragraph before ends here, inside the new element.
        // That position makes the break between the two part of the insertion.
        close_insertion(w.open_region, out);
        write_inlines(w, p.inlines, out);
    } else {
        // The paragraphs are laid out as one row of items with a boundary between neighbours. The
        // last paragraph gets no boundary, as its break is still there.
        std::vector<const Para *> paras = group ? *group : std::vector<const Para *>{&p};
        std::vector<Item> items;
        for (std::size_t g = 0; g < paras.size(); ++g) {
            for (const auto &i : paras[g]->inlines)
                items.push_back({&i, nullptr});
            if (g + 1 < paras.size())
                items.push_back({nullptr, paras[g]});
        }
        std::size_t i = 0;
        while (i < items.size()) {
            // Cuts the row into stretches with equal marks. Deletion comes first: inside a deleted
            // stretch differing insertions do not cut, since write_deleted sorts them out itself.
            const model::RevMark *del = del_of(items[i]);
            const model::RevMark *ins = del ? nullptr : ins_of(items[i]);
            std::size_t j = i + 1;
            while (j < items.size() && same(del_of(items[j]), del) &&
                   (del || same(ins_of(items[j]), ins)))
                ++j;
            std::span<const Item> seg(items.data() + i, j - i);
            if (del) {
                // The body's open insertion is left alone here, so equal insertions before and
                // after a deletion remain one region.
                write_deleted(w, seg, *del, out);
            } else {
                if (ins)
                    open_insertion(w, w.open_region, *ins, out);
                else
                    close_insertion(w.open_region, out);
                write_inlines(w, inlines_of(seg), out);
            }
            i = j;
        }
    }
    // The break that remains belongs to the last paragraph of a group. If it was inserted, the
    // insertion stays open past the end of the element, for the next paragraph to continue or
    // close; otherwise it ends before the closing tag.
    const Para &last = group ? *group->back() : p;
    if (last.ins)
        open_insertion(w, w.open_region, *last.ins, out);
    else
        close_insertion(w.open_region, out);
    out += heading ? "</text:h>" : "</text:p>";
}

// ---- blocks, lists and tables ------------------------------------------------------

namespace {

void write_table(Writer &w, const model::FTable &t, std::string &out, std::size_t depth) {
    // A span of zero counts as one column and none counts for more than 63. The column count and
    // the cells below must use this same value, or the rows would not add up.
    auto span_of = [](std::uint32_t s) { return std::clamp<std::uint32_t>(s, 1, 63); };
    // The widest row sets the number of columns, and even a table without rows has one.
    std::size_t cols = 1;
    for (const auto &row : t.rows) {
        std::size_t sum = 0;
        for (const auto &c : row)
            sum += span_of(c.colspan);
        cols = std::max(cols, sum);
    }
    // The stored widths are used only if there is one for each column and all are finite and above
    // zero. Otherwise 468pt is shared out evenly, for instance 156pt to each of three columns.
    bool usable = t.widths.size() == cols;
    for (float x : t.widths)
        usable = usable && std::isfinite(x) && x > 0;
    std::vector<float> widths = usable ? t.widths : std::vector<float>(cols, 468.0f / cols);
    // Widths, pages and alignments are three lists read by one index, so each table adds to all of
    // them. This happens before the cells are written, because a table nested in a cell registers
    // itself in the same lists and must take a later number.
    w.table_widths.push_back(widths);
    const std::string n = std::to_string(w.table_widths.size());
    // The table's own style carries the page start. Clearing it keeps the first paragraph in a
    // cell from opening the page again.
    w.table_pages.push_back(std::move(w.block_page));
    w.block_page.reset();
    w.table_aligns.push_back(t.align == model::Align::Center  ? "center"
                             : t.align == model::Align::Right ? "right"
                                                              : "margins");
    const std::string t_name = w.prefix + "Table" + n;
    out += "<table:table table:name=\"" + t_name + "\" table:style-name=\"" + t_name + "\">";
    for (std::size_t k = 1; k <= cols; ++k)
        out += "<table:table-column table:style-name=\"" + t_name + ".C" + std::to_string(k) + "\"/>";
    // Only leading rows made up entirely of header cells repeat as headers. The test for an empty
    // row is needed because all_of is true for it; a header row further down is written as an
    // ordinary one.
    std::size_t h = 0;
    while (h < t.rows.size() && !t.rows[h].empty() &&
           std::all_of(t.rows[h].begin(), t.rows[h].end(), [](const auto &c) { return c.header; }))
        ++h;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        if (h > 0 && r == 0)
            out += "<table:table-header-rows>";
        out += "<table:table-row>";
        std::size_t used = 0;
        for (const auto &c : t.rows[r]) {
            const std::uint32_t s = span_of(c.colspan);
            used += s;
            // A place hidden under a cell from a row above still takes up its columns, so one
            // covered element is written for each.
            if (c.covered) {
                for (std::uint32_t k = 0; k < s; ++k)
                    out += "<table:covered-table-cell/>";
                continue;
            }
            // Cells with equal shading and vertical alignment share a style, whose number is its
            // position in the list plus one. automatic_style_list names the styles by the same
            // rule.
            std::pair key{c.shading, c.valign};
            auto it = std::find(w.cell_styles.begin(), w.cell_styles.end(), key);
            if (it == w.cell_styles.end()) {
                // Appending may move the list's storage, so the iterator is taken anew.
                w.cell_styles.push_back(key);
                it = w.cell_styles.end() - 1;
            }
            const auto j = static_cast<std::size_t>(it - w.cell_styles.begin()) + 1;
            out += "<table:table-cell table:style-name=\"" + w.prefix + "Cell" + std::to_string(j) +
                   "\" office:value-type=\"string\"";
            if (s > 1)
                out += " table:number-columns-spanned=\"" + std::to_string(s) + "\"";
            if (c.rowspan > 1)
                out += " table:number-rows-spanned=\"" + std::to_string(c.rowspan) + "\"";
            out += ">";
            // A cell without blocks still gets one empty paragraph; the call below then adds
            // nothing.
            if (c.blocks.empty())
                out += "<text:p text:style-name=\"Standard\"/>";
            write_blocks(w, c.blocks, out, depth + 1);
            // Ends any insertion left open by the cell's last paragraph, so its start and end
            // marks stay in the same cell.
            close_insertion(w.open_region, out);
            out += "</table:table-cell>";
            // A cell spanning three columns is followed by two covered ones, which makes the row's
            // elements match the columns counted in used.
            for (std::uint32_t k = 1; k < s; ++k)
                out += "<table:covered-table-cell/>";
        }
        // Short rows are filled up with empty cells: a row using two of five columns gets three
        // more.
        while (used < cols || (t.rows[r].empty() && used == 0)) {
            out += "<table:table-cell office:value-type=\"string\"><text:p/></table:table-cell>";
            ++used;
        }
        out += "</table:table-row>";
        // Without header rows h is 0 and this does not match, so the closing tag appears only if
        // the opening one did.
        if (r + 1 == h)
            out += "</table:table-header-rows>";
    }
    out += "</table:table>\n";
}

} // namespace

void write_blocks(Writer &w, std::span<const FBlock> blocks, std::string &out, std::size_t depth) {
    // Paragraphs whose marks are deleted join the following ones into one
    // paragraph element.
    std::vector<const FBlock *> work;
    // Each entry pairs a position in the work list with the paragraphs joined there. The pointers
    // refer to the caller's blocks, which must stay in place during the call.
    std::vector<std::pair<std::size_t, std::vector<const Para *>>> groups;
    const bool joins = std::any_of(blocks.begin(), blocks.end(), [](const FBlock &b) {
        return b.para() && b.para()->del;
    });
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        work.push_back(&blocks[i]);
        const Para *p = blocks[i].para();
        if (!joins || !p || !p->del)
            continue;
        // Collects the following paragraphs up to and including the first whose break is not
        // deleted. With A and B deleted, then C and D, the chain is A, B, C, and the work list
        // holds A and D. A table ends the chain early.
        std::vector<const Para *> chain{p};
        std::size_t j = i + 1;
        while (j < blocks.size() && blocks[j].para()) {
            const Para *q = blocks[j].para();
            chain.push_back(q);
            ++j;
            if (!q->del)
                break;
        }
        // A chain of one, at the end of the blocks or before a table, has nothing to join and is
        // written as a normal paragraph. Otherwise the index moves on so the joined paragraphs are
        // not written twice.
        if (chain.size() > 1) {
            groups.emplace_back(work.size() - 1, std::move(chain));
            i = j - 1;
        }
    }
    auto group_of = [&](std::size_t k) -> const std::vector<const Para *> * {
        for (const auto &g : groups)
            if (g.first == k)
                return &g.second;
        return nullptr;
    };
    for (std::size_t k = 0; k < work.size(); ++k) {
        // A section's page start passes to its first top-level block, and for later blocks this
        // empties the field. Nested calls for cells, and those for headers, have a greater depth
        // and leave both fields alone.
        if (depth == 0) {
            w.block_page = std::move(w.pending_page);
            w.pending_page.reset();
        }
        // Tables and blocks call each other in turn, and the depth bounds that recursion: a table
        // met at depth 8 or deeper is not written.
        if (const auto *t = work[k]->table()) {
            if (depth < 8)
                write_table(w, *t, out, depth);
            continue;
        }
        const Para &p = *work[k]->para();
        if (!p.list) {
            write_para(w, p, group_of(k), out);
            out += "\n";
            continue;
        }
        // The run of list paragraphs and the kinds of its levels.
        std::array<std::optional<bool>, 9> decided;
        std::size_t end = k;
        // The run takes in neighbouring list paragraphs until the outermost level changes between
        // numbers and bullets, which needs a new list. On deeper levels the first kind met holds
        // for the whole run. The first paragraph is always accepted, so the run is never empty.
        while (end < work.size() && work[end]->para() && work[end]->para()->list) {
            const auto &li = *work[end]->para()->list;
            const std::size_t lvl = std::min<std::size_t>(li.level, 8);
            if (lvl == 0 && decided[0] && *decided[0] != li.ordered)
                break;
            if (!decided[lvl])
                decided[lvl] = li.ordered;
            ++end;
        }
        std::array<bool, 9> flags{};
        // Levels the run does not use take the kind of its first paragraph.
        for (std::size_t v = 0; v < 9; ++v)
            flags[v] = decided[v].value_or(p.list->ordered);
        // A run of a list already written (paragraphs without a label, such
        // as an item's later ones, stood between) continues it in its style.
        const auto earlier = p.list->list ? w.written_lists.find(p.list->list) : w.written_lists.end();
        // Its style takes the levels this run decides first.
        std::size_t style_at = w.list_styles.size();
        // Two runs clash only at a level both have decided, and decided differently. A level still
        // open in either one is no obstacle.
        const auto fits = [&](const Writer::WrittenList &list) {
            for (std::size_t v = 0; v < 9; ++v)
                if (decided[v] && list.decided[v] && *decided[v] != *list.decided[v])
                    return false;
            return true;
        };
        const bool continues = earlier != w.written_lists.end() && fits(earlier->second);
        if (continues) {
            style_at = earlier->second.style;
            // If the earlier run used only level 1 and this one brings bullets on level 2, the
            // shared style's second level is changed in place. That does not affect items already
            // written, as none used the level, and the style elements are produced only after the
            // body is complete.
            for (std::size_t v = 0; v < 9; ++v)
                if (decided[v] && !earlier->second.decided[v]) {
                    earlier->second.decided[v] = decided[v];
                    w.list_styles[style_at][v] = *decided[v];
                }
            decided = earlier->second.decided;
        } else {
            // The new style lands at the index taken above, which was the size of the list before
            // this.
            w.list_styles.push_back(flags);
        }
        const std::string n = std::to_string(style_at + 1);
        // The id has a counter apart from the style's number, since several list elements may
        // share one style.
        const std::string id = w.prefix + "lst" + std::to_string(w.list_count++ + 1);
        std::string cont;
        // A run whose levels differ from the list's starts a list of its own.
        if (continues) {
            cont = " text:continue-list=\"" + earlier->second.id + "\"";
        } else if (depth == 0 && k == 0 && w.continue_list && w.last_list) {
            // The section before ended in a list and this one begins with one, so the numbering
            // runs on from the last top-level list. The flag is used up by doing so.
            cont = " text:continue-list=\"" + *w.last_list + "\"";
            w.continue_list = false;
        }
        // A run can hold items of several lists, and each of them now points to this element. The
        // attribute above was built first because this overwrites the earlier id; a third run then
        // continues the second, not the first.
        for (std::size_t i = k; i < end; ++i)
            if (const std::uint32_t own = work[i]->para()->list->list)
                w.written_lists[own] = {id, style_at, decided};
        // Only top-level lists are remembered, so a list in a table cell or a header is not
        // continued by a later section.
        if (depth == 0)
            w.last_list = id;
        // The number of list elements now open. For each depth from 1 to 9 the array tells whether
        // an item is open there; index 0 stays unused.
        std::size_t cur = 0;
        std::array<bool, 10> open{};
        for (std::size_t i = k; i < end; ++i) {
            const Para &item = *work[i]->para();
            const std::size_t target = std::min<std::size_t>(item.list->level, 8) + 1;
            // Going back to a shallower level closes each deeper list together with its open item.
            while (cur > target) {
                if (open[cur])
                    out += "</text:list-item>";
                out += "</text:list>";
                open[cur] = false;
                --cur;
            }
            // A nested list must stand inside an item, so one is opened where none is. A run
            // starting at level 2, counted from 0, opens list, item, list, item, list before its
            // first paragraph's own item.
            while (cur < target) {
                if (cur == 0) {
                    // Id, style and continuation belong to the outermost list element; the inner
                    // ones take their style from it.
                    out += "<text:list xml:id=\"" + id + "\" text:style-name=\"" + w.prefix + "L" + n + "\"" + cont + ">";
                } else {
                    if (!open[cur]) {
                        out += "<text:list-item>";
                        open[cur] = true;
                    }
                    out += "<text:list>";
                }
                ++cur;
                open[cur] = false;
            }
            // The item before at this depth was left open so that deeper lists could go into it.
            // It ends now that a sibling follows.
            if (open[target])
                out += "</text:list-item>";
            open[target] = true;
            out += "<text:list-item>";
            // A list paragraph can head a joined group too, so its position is looked up as well.
            write_para(w, item, group_of(i), out);
        }
        while (cur > 0) {
            if (open[cur])
                out += "</text:list-item>";
            out += "</text:list>";
            --cur;
        }
        out += "\n";
        // The loop adds one, which puts it on the first block after the run.
        k = end - 1;
    }
}

// ---- the package ---------------------------------------------------------------------

namespace {

constexpr std::string_view NS =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "office:version=\"1.3\"";

constexpr std::string_view XML_DECL = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// With a single column on both sides the gap, the line and the widths have no effect, so
// differences in them do not count.
bool columns_differ(const scribola_doc::section::Columns &a, const scribola_doc::section::Columns &b) {
    if (a.count != b.count)
        return true;
    if (a.count < 2)
        return false;
    return a.space != b.space || a.separator != b.separator || a.widths != b.widths;
}

std::string master_attr(const std::string &name) {
    return name.empty() ? std::string() : " style:master-page-name=\"" + xml_esc(name) + "\"";
}

// The automatic style elements the writer registered.
std::string automatic_style_list(const Writer &w) {
    // Must run after the writer has finished its blocks, since the lists it reads grow while they
    // are written. It serves the body's writer for the content part and the headers' writer for
    // the styles part.
    std::string s;
    for (const auto &[props, name] : w.text_styles)
        s += "<style:style style:name=\"" + name + "\" style:family=\"text\"><style:text-properties" +
             props + "/></style:style>";
    for (const auto &p : w.para_styles)
        s += "<style:style style:name=\"" + p.name + "\" style:family=\"paragraph\" "
             "style:parent-style-name=\"" + p.parent + "\"" + master_attr(p.master) +
             "><style:paragraph-properties" + p.props +
             (p.inner.empty() ? "/>" : ">" + p.inner + "</style:paragraph-properties>") + "</style:style>";
    static constexpr std::string_view formats[] = {"1", "a", "i"};
    static constexpr std::string_view bullets[] = {"\xE2\x80\xA2", "\xE2\x97\xA6", "\xE2\x96\xAA"};
    for (std::size_t n = 0; n < w.list_styles.size(); ++n) {
        s += "<text:list-style style:name=\"" + w.prefix + "L" + std::to_string(n + 1) + "\">";
        for (int v = 1; v <= 9; ++v) {
            // Each level moves the text 36pt further in and hangs the label 18pt before it: on
            // level 2 the text stands at 72pt and the label at 54pt.
            const std::string at = pt(36.0f * v);
            const std::string props =
                "<style:list-level-properties text:list-level-position-and-space-mode=\"label-alignment\">"
                "<style:list-level-label-alignment text:label-followed-by=\"listtab\" "
                "text:list-tab-stop-position=\"" + at + "\" fo:text-indent=\"-18pt\" fo:margin-left=\"" +
                at + "\"/></style:list-level-properties>";
            const std::string lv = std::to_string(v);
            // Three number formats and three bullets repeat over the nine levels. Level 5 takes
            // index (5 - 1) % 3 = 1, so its numbers are letters.
            if (w.list_styles[n][static_cast<std::size_t>(v - 1)])
                s += "<text:list-level-style-number text:level=\"" + lv +
                     "\" style:num-suffix=\".\" style:num-format=\"" +
                     std::string(formats[(v - 1) % 3]) + "\">" + props + "</text:list-level-style-number>";
            else
                s += "<text:list-level-style-bullet text:level=\"" + lv + "\" text:bullet-char=\"" +
                     std::string(bullets[(v - 1) % 3]) + "\">" + props + "</text:list-level-style-bullet>";
        }
        s += "</text:list-style>";
    }
    for (std::size_t n = 0; n < w.table_widths.size(); ++n) {
        const std::string t = w.prefix + "Table" + std::to_string(n + 1);
        // The table's width is the sum of its columns, so the two cannot disagree.
        float total = 0;
        for (float x : w.table_widths[n])
            total += x;
        // A table that opens a page names the master page in its own style, as a paragraph does in
        // its style.
        const auto &page = w.table_pages[n];
        s += "<style:style style:name=\"" + t + "\" style:family=\"table\"" +
             (page ? " style:master-page-name=\"" + xml_esc(page->name) + "\"" : std::string()) +
             "><style:table-properties style:width=\"" + pt(total) + "\" table:align=\"" + w.table_aligns[n] + "\"" +
             (page && page->number ? " style:page-number=\"" + std::to_string(*page->number) + "\""
                                   : std::string()) +
             "/></style:style>";
        for (std::size_t k = 0; k < w.table_widths[n].size(); ++k)
            s += "<style:style style:name=\"" + t + ".C" + std::to_string(k + 1) +
                 "\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"" +
                 pt(w.table_widths[n][k]) + "\"/></style:style>";
    }
    for (std::size_t n = 0; n < w.cell_styles.size(); ++n) {
        const auto &[bg, va] = w.cell_styles[n];
        s += "<style:style style:name=\"" + w.prefix + "Cell" + std::to_string(n + 1) +
             "\" style:family=\"table-cell\"><style:table-cell-properties fo:padding=\"4pt\" "
             "fo:border=\"0.5pt solid #000000\"";
        if (bg)
            s += " fo:background-color=\"#" + hex_lower(*bg) + "\"";
        if (va)
            s += *va == model::VAlign::Top      ? " style:vertical-align=\"top\""
                 : *va == model::VAlign::Center ? " style:vertical-align=\"middle\""
                                                : " style:vertical-align=\"bottom\"";
        s += "/></style:style>";
    }
    // These are complete elements already, built by the export as it met each section.
    for (const auto &sec : w.section_styles)
        s += sec;
    return s;
}

std::string automatic_styles(const Writer &w) {
    return "<office:automatic-styles>" + automatic_style_list(w) + "</office:automatic-styles>";
}

using Page = std::pair<std::string, model::SectionProps>;

// Pages and masters go by the same index: entry i gives the layout, named pm and i + 1, and the
// master page that refers to it. The caller has to supply one master for each page, empty when it
// has no headers or footers.
std::string styles_part(const std::vector<Page> &pages, const std::vector<std::string> &masters,
                        const std::string &own_styles, const std::string &font,
                        const scribola_doc::props::ParaProps &defaults) {
    std::string s(XML_DECL);
    s += "<office:document-styles " + std::string(NS) + "><office:styles>";
    // Widow and orphan control counts as on when the document does not say. Paragraphs without a
    // setting of their own depend on these counts.
    s += "<style:default-style style:family=\"paragraph\"><style:paragraph-properties "
         "fo:margin-bottom=\"8pt\"" +
         count_attrs(defaults.widow_control.value_or(true), defaults.orphans, defaults.widows) +
         "/><style:text-properties fo:font-family=\"'" + xml_esc(font) +
         "'\" fo:font-size=\"12pt\"/></style:default-style>";
    s += "<style:style style:name=\"Standard\" style:family=\"paragraph\" style:class=\"text\"/>"
         "<style:style style:name=\"Heading\" style:family=\"paragraph\" "
         "style:parent-style-name=\"Standard\" style:class=\"text\"><style:paragraph-properties "
         "fo:margin-top=\"12pt\" fo:margin-bottom=\"4pt\" fo:keep-with-next=\"always\"/>"
         "<style:text-properties fo:color=\"#0f4761\"/></style:style>";
    static constexpr float sizes[] = {20, 16, 14, 12, 12, 11};
    for (int n = 1; n <= 6; ++n) {
        const std::string l = std::to_string(n);
        s += "<style:style style:name=\"Heading_20_" + l + "\" style:display-name=\"Heading " + l +
             "\" style:family=\"paragraph\" style:parent-style-name=\"Heading\" "
             "style:next-style-name=\"Standard\" style:default-outline-level=\"" + l +
             "\" style:class=\"text\"><style:text-properties fo:font-size=\"" + pt(sizes[n - 1]) +
             "\"/></style:style>";
    }
    s += "<style:style style:name=\"Title\" style:family=\"paragraph\" "
         "style:parent-style-name=\"Standard\" style:class=\"chapter\"><style:text-properties "
         "fo:font-size=\"28pt\"/></style:style>"
         "<style:style style:name=\"Quotations\" style:family=\"paragraph\" "
         "style:parent-style-name=\"Standard\" style:class=\"html\"><style:paragraph-properties "
         "fo:margin-left=\"36pt\" fo:margin-right=\"36pt\"/><style:text-properties "
         "fo:font-style=\"italic\" fo:color=\"#404040\"/></style:style>"
         "<style:style style:name=\"Preformatted_20_Text\" style:display-name=\"Preformatted Text\" "
         "style:family=\"paragraph\" style:parent-style-name=\"Standard\" style:class=\"html\">"
         "<style:paragraph-properties fo:margin-top=\"0pt\" fo:margin-bottom=\"0pt\"/>"
         "<style:text-properties fo:font-family=\"'Courier New'\" style:font-family-generic=\"modern\" "
         "style:font-pitch=\"fixed\" fo:font-size=\"10pt\"/></style:style>";
    s += "</office:styles><office:automatic-styles>" + own_styles;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto &p = pages[i].second;
        // The orientation is worked out from the page size, and a square page counts as portrait.
        // Columns are written only from two upwards.
        s += "<style:page-layout style:name=\"pm" + std::to_string(i + 1) +
             "\"><style:page-layout-properties fo:page-width=\"" + pt(p.page_w) +
             "\" fo:page-height=\"" + pt(p.page_h) + "\" fo:margin-top=\"" + pt(p.margin_top) +
             "\" fo:margin-bottom=\"" + pt(p.margin_bottom) + "\" fo:margin-left=\"" +
             pt(p.margin_left) + "\" fo:margin-right=\"" + pt(p.margin_right) +
             "\" style:print-orientation=\"" + (p.page_w > p.page_h ? "landscape" : "portrait") +
             "\">" + (p.columns.count >= 2 ? columns_xml(p.columns) : std::string()) +
             "</style:page-layout-properties></style:page-layout>";
    }
    s += "</office:automatic-styles><office:master-styles>";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The name has to match the one the first block of the section refers to through its
        // style.
        s += "<style:master-page style:name=\"" + xml_esc(pages[i].first) +
             "\" style:page-layout-name=\"pm" + std::to_string(i + 1) + "\"";
        s += masters[i].empty() ? "/>" : ">" + masters[i] + "</style:master-page>";
    }
    return s + "</office:master-styles></office:document-styles>\n";
}

std::string meta_part(const model::FMeta &m) {
    std::string s(XML_DECL);
    s += "<office:document-meta " + std::string(NS) +
         "><office:meta><meta:generator>Scribola</meta:generator>";
    if (!m.title.empty())
        s += "<dc:title>" + xml_esc(m.title) + "</dc:title>";
    if (!m.subject.empty())
        s += "<dc:subject>" + xml_esc(m.subject) + "</dc:subject>";
    // Fields that are empty are left out altogether instead of being written as empty elements.
    if (!m.description.empty())
        s += "<dc:description>" + xml_esc(m.description) + "</dc:description>";
    // The one author known is given both as the first creator and as the last.
    if (!m.author.empty())
        s += "<meta:initial-creator>" + xml_esc(m.author) + "</meta:initial-creator><dc:creator>" +
             xml_esc(m.author) + "</dc:creator>";
    std::string_view k = m.keywords;
    // Keywords are parted at semicolons and commas, and blank pieces are skipped: "red;
    // blue,,green" gives three. The break after the last piece is needed, because npos + 1 wraps
    // to 0, nothing would be removed and the loop would not end.
    while (!k.empty()) {
        auto cut = k.find_first_of(";,");
        std::string_view piece = text::trim_white_space(k.substr(0, cut));
        if (!piece.empty())
            s += "<meta:keyword>" + xml_esc(piece) + "</meta:keyword>";
        if (cut == std::string_view::npos)
            break;
        k.remove_prefix(cut + 1);
    }
    if (!m.created.empty()) {
        // The time is written without its zone letter.
        std::string_view c = m.created;
        while (!c.empty() && c.back() == 'Z')
            c.remove_suffix(1);
        s += "<meta:creation-date>" + xml_esc(c) + "</meta:creation-date>";
    }
    return s + "</office:meta></office:document-meta>\n";
}

// The settings the layout of the text depends on: a document whose
// paragraph spacing takes the larger of two gaps says so, since a reader
// of the format adds them up otherwise.
std::string settings_part(const scribola_doc::Settings &s) {
    std::string out(XML_DECL);
    out += "<office:document-settings " + std::string(NS) +
           " xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\""
           // The set's name is read as a name of this namespace: unbound,
           // the office suite passes over every setting in it.
           " xmlns:ooo=\"http://openoffice.org/2004/office\"><office:settings>"
           "<config:config-item-set config:name=\"ooo:configuration-settings\">"
           "<config:config-item config:name=\"AddParaTableSpacing\" config:type=\"boolean\">";
    out += s.sum_paragraph_spacing ? "true" : "false";
    // Said either way: the office suite reads some settings files that
    // leave it out as asking for no line gap.
    out += "</config:config-item><config:config-item config:name=\"AddExternalLeading\" "
           "config:type=\"boolean\">";
    // The format's setting asks for the gap and the document's refuses it, so the value is turned
    // round.
    out += s.no_line_gap ? "false" : "true";
    return out + "</config:config-item></config:config-item-set></office:settings></office:document-settings>\n";
}

std::string manifest_part(const Writer &w) {
    std::string s(XML_DECL);
    s += "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
         "manifest:version=\"1.3\">\n"
         "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
         "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>\n"
         "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
         "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n"
         "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>\n"
         "<manifest:file-entry manifest:full-path=\"settings.xml\" manifest:media-type=\"text/xml\"/>\n";
    // The headers' pictures must already have been added to this writer, or they would be in the
    // package without an entry here. Linked pictures are not in the list and get none.
    for (const auto &p : w.pictures)
        s += "<manifest:file-entry manifest:full-path=\"" + xml_esc(p.path) +
             "\" manifest:media-type=\"" + p.mime + "\"/>\n";
    return s + "</manifest:manifest>\n";
}

} // namespace

core_base::Result<std::string, std::string> export_(const scribola_doc::Document &doc) {
    const model::FDoc f = model::from_doc(doc, true);
    const auto &body = f.blocks;
    // One section and its blocks, from the first index up to but not including the second.
    struct Section {
        model::SectionProps props;
        std::size_t from, to;
    };
    std::vector<Section> sections;
    std::size_t prev = 0;
    for (std::size_t i = 0; i < body.size(); ++i)
        if (const Para *p = body[i].para(); p && p->section) {
            // A section's properties sit on its last paragraph, so that paragraph belongs to the
            // section it ends. With ten blocks and a mark on the fifth, the ranges are 0 to 5 and
            // 5 to 10.
            sections.push_back({*p->section, prev, i + 1});
            prev = i + 1;
        }
    // Blocks after the last mark belong to the document's closing section. A document without
    // blocks gets it too, so there is at least one page style.
    if (prev < body.size() || sections.empty())
        sections.push_back({*doc.last_section, prev, body.size()});

    Writer w;
    std::string text;
    std::vector<Page> pages;
    scribola_doc::section::Columns base;
    for (std::size_t j = 0; j < sections.size(); ++j) {
        const auto &[props, from, to] = sections[j];
        bool open_section = false;
        // The first section uses the page style Standard. It asks for an explicit page start only
        // to set the page number.
        if (j == 0) {
            pages.emplace_back("Standard", props);
            base = props.columns;
            if (props.page_num_start)
                w.pending_page = PageRef{"Standard", props.page_num_start};
        } else if (props.start == scribola_doc::section::SectionStart::Continuous) {
            // A continuous section stays on the page it begins on, so it is compared with the
            // columns of that page's section, not of the one just before. Only a difference calls
            // for a section element of its own.
            if (columns_differ(props.columns, base)) {
                // An open insertion ends before the section starts, so its marks do not straddle
                // the section's tag.
                close_insertion(w.open_region, text);
                const std::string n = std::to_string(w.section_styles.size() + 1);
                w.section_styles.push_back("<style:style style:name=\"Sect" + n +
                                           "\" style:family=\"section\"><style:section-properties>" +
                                           columns_xml(props.columns) +
                                           "</style:section-properties></style:style>");
                text += "<text:section text:style-name=\"Sect" + n + "\" text:name=\"Section" + n + "\">";
                open_section = true;
            }
        } else {
            // Numbered by the page styles so far. Continuous sections add none, so a first, a
            // continuous and a new-page section give Standard and Page2.
            std::string name = "Page" + std::to_string(pages.size() + 1);
            pages.emplace_back(name, props);
            base = props.columns;
            w.pending_page = PageRef{std::move(name), props.page_num_start};
        }
        // A list cut by the section break is carried on only if the blocks on both sides of it are
        // list paragraphs.
        if (j > 0) {
            const Para *first = from < body.size() ? body[from].para() : nullptr;
            const Para *before = from > 0 && from <= body.size() ? body[from - 1].para() : nullptr;
            w.continue_list = first && before && first->list && before->list;
        }
        if (from <= to && to <= body.size())
            write_blocks(w, std::span<const FBlock>(body).subspan(from, to - from), text, 0);
        // Whatever the section's blocks did not use is dropped, so it cannot reach the next one.
        // The continuation flag is left set, for example, when the first run continued through its
        // own list number.
        w.pending_page.reset();
        w.continue_list = false;
        if (open_section) {
            close_insertion(w.open_region, text);
            text += "</text:section>\n";
        }
    }
    close_insertion(w.open_region, text);

    std::string tracked;
    // The element comes ahead of the text but can be built only now, as the body's writing fills
    // the regions. It is written without regions too if tracking is on, to record that state.
    if (!w.regions.empty() || doc.settings->track_changes) {
        tracked = std::string("<text:tracked-changes text:track-changes=\"") +
                  (doc.settings->track_changes ? "true" : "false") + "\">";
        for (const auto &r : w.regions)
            tracked += r;
        tracked += "</text:tracked-changes>\n";
    }
    // The body's text must be finished by this point: the styles placed before it are the ones it
    // registered.
    const std::string content = std::string(XML_DECL) + "<office:document-content " +
                                std::string(NS) + ">" + automatic_styles(w) +
                                "<office:body><office:text>\n" + tracked + text +
                                "</office:text></office:body></office:document-content>\n";
    const std::string font = doc.styles->default_chr.font.value_or("Aptos");

    // Each page's headers and footers, inherited from the page before where
    // a section has none of its own, written with automatic styles of their
    // own in the styles part.
    Writer mw;
    // Their automatic styles live in the styles part, the body's in the
    // content part: names of their own ("MP1" beside "P1") keep one name
    // from standing for two styles to a reader that looks in both.
    mw.prefix = "M";
    // Picture and frame numbers carry on from the body's. The body has been written by now, so its
    // counts are final.
    mw.picture_base = w.pictures.size();
    mw.frames = w.frames;
    std::vector<std::string> masters;
    // Both sets live outside the loop over the pages, which is how a later page inherits. The
    // pages must therefore be taken in document order.
    scribola_doc::section::HeaderSet heads, foots;
    // Each kind is inherited by itself: a section that brings only a first-page header keeps the
    // default and even ones from before.
    auto inherit = [](scribola_doc::section::HeaderSet &into, const scribola_doc::section::HeaderSet &s) {
        if (s.default_)
            into.default_ = s.default_;
        if (s.first)
            into.first = s.first;
        if (s.even)
            into.even = s.even;
    };
    for (const auto &[name, props] : pages) {
        inherit(heads, props.headers);
        inherit(foots, props.footers);
        std::string m;
        auto region = [&](std::string_view element, std::optional<std::uint32_t> id) {
            // No id, or one that leads to no part in the document, leaves the element out.
            if (!id)
                return;
            auto part = doc.parts.find(*id);
            if (part == doc.parts.end())
                return;
            const auto blocks = model::story_blocks(doc, part->second.blocks, false);
            m += "<style:" + std::string(element) + ">";
            // Written at depth 1, so the page starts and list continuation meant for top-level
            // body blocks do not apply.
            write_blocks(mw, blocks, m, 1);
            close_insertion(mw.open_region, m);
            m += "</style:" + std::string(element) + ">";
        };
        // Even and first-page variants are written only where the document or the section turns
        // them on. An unused one stays in the set, so a later section with a title page can still
        // show it.
        const bool even = doc.settings->even_odd_headers;
        region("header", heads.default_);
        if (even)
            region("header-left", heads.even);
        if (props.title_page)
            region("header-first", heads.first);
        region("footer", foots.default_);
        if (even)
            region("footer-left", foots.even);
        if (props.title_page)
            region("footer-first", foots.first);
        masters.push_back(std::move(m));
    }
    // Appended in the order they were numbered, and before the manifest is made from the list.
    for (auto &p : mw.pictures)
        w.pictures.push_back(std::move(p));

    core_zip::Writer zip;
    using core_zip::Method;
    auto failed = [](const core_zip::Error &e) {
        return core_base::err("ODT: " + e.message);
    };
    // The package format wants this entry first and uncompressed, so that a file's type can be
    // read from its opening bytes.
    if (auto r = zip.add("mimetype", "application/vnd.oasis.opendocument.text", Method::Stored); !r.ok())
        return failed(r.error());
    const std::pair<std::string_view, std::string> parts[] = {
        {"META-INF/manifest.xml", manifest_part(w)},
        {"content.xml", content},
        {"styles.xml",
         styles_part(pages, masters, automatic_style_list(mw), font, doc.styles->default_para)},
        {"meta.xml", meta_part(f.meta)},
        {"settings.xml", settings_part(*doc.settings)},
    };
    // The first entry that cannot be added ends the export with its error, and no partial package
    // is returned.
    for (const auto &[name, data] : parts)
        if (auto r = zip.add(name, data, Method::Deflated); !r.ok())
            return failed(r.error());
    for (const auto &p : w.pictures) {
        // A picture without data is still added as an empty entry, so that the paths in the
        // content and the manifest lead to something.
        std::string_view bytes;
        if (p.bytes)
            bytes = std::string_view(reinterpret_cast<const char *>(p.bytes->data()), p.bytes->size());
        if (auto r = zip.add(p.path, bytes, Method::Stored); !r.ok())
            return failed(r.error());
    }
    // The archive has to be finished before its bytes are taken.
    if (auto r = zip.finish(); !r.ok())
        return failed(r.error());
    return zip.take();
}

} // namespace scribola_formats::odt
