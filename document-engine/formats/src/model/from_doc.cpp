// A document into the side-format model: the first step of every writer and
// of the rich-text editor's copy path.
#include <algorithm>

#include "core_base/text.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/linear_format.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_formats/model.hpp"
#include "scribola_formats/values.hpp"

namespace scribola_formats::model {

namespace sd = scribola_doc;
namespace sp = scribola_doc::props;

namespace {

// A border needs both a style and a width above zero to show.
bool border_visible(const std::optional<sp::Border> &b) {
    return b && b->style != sp::BorderStyle::None && b->width > 0;
}

bool any_border_visible(const std::optional<sp::Borders> &b) {
    return b && (border_visible(b->top) || border_visible(b->left) || border_visible(b->bottom) ||
                 border_visible(b->right) || border_visible(b->between) ||
                 border_visible(b->inside_v));
}

bool is_code_style_name(std::string_view name) { return is_code_style(name); }

// Objects that mark the start or end of a range and put nothing on the page themselves. A
// paragraph that holds nothing else still counts as empty.
bool is_marker(const sd::InlineObject &o) {
    using O = sd::InlineObject;
    return o.is<O::FieldStart>() || o.is<O::FieldEnd>() || o.is<O::ControlStart>() ||
           o.is<O::ControlEnd>() || o.is<O::BookmarkStart>() || o.is<O::BookmarkEnd>() ||
           o.is<O::CommentStart>() || o.is<O::CommentEnd>() || o.is<O::PermStart>() ||
           o.is<O::PermEnd>();
}

bool blank(std::string_view s) { return core_base::text::trim_white_space(s).empty(); }

// Blank text, leaving out object anchors (the objects are judged apart).
bool blank_text(std::string_view s) {
    std::string rest(s);
    for (auto at = rest.find(sd::para::OBJ); at != std::string::npos; at = rest.find(sd::para::OBJ))
        rest.erase(at, 3);
    return blank(rest);
}

// Gives no list when the paragraph has no numbering or the numbering has no such level. Levels are
// held to 0 through 8, and a level without a number format counts as unordered, like bullets.
std::optional<ListInfo> list_of(const sd::Document &doc, const std::optional<sp::NumRef> &num) {
    if (!num)
        return std::nullopt;
    // The instance's override for the level, else its definition's level.
    auto lvl = doc.numbering->level(num->num, num->level);
    if (!lvl)
        return std::nullopt;
    ListInfo li;
    li.start = lvl->start;
    li.level = static_cast<std::uint8_t>(std::min<int>(num->level, 8));
    li.ordered = lvl->format != sd::NumFormat::Bullet && lvl->format != sd::NumFormat::None;
    // The paragraphs of one instance number on from each other across
    // what stands between them.
    li.list = num->num;
    return li;
}

// The first match decides: an outline level beats the style, then come title, quote and code. A
// rule is the last choice and needs an empty paragraph with a visible bottom border. The list is
// filled in before all this, so a numbered heading keeps it.
ParaKindInfo kind_of(const sd::Document &doc, const sp::ParaProps &props, bool empty) {
    ParaKindInfo out;
    auto resolved = doc.styles->resolve_para_in(props);
    out.list = list_of(doc, resolved.numbering);
    if (resolved.outline_level) {
        out.kind = ParaKind::Heading;
        // Outline levels count from 0 and headings from 1 to 6: 0 gives 1, while 5 and above give
        // 6.
        out.level = static_cast<std::uint8_t>(std::min<int>(*resolved.outline_level + 1, 6));
        return out;
    }
    // The whole style chain is searched, so a style that has Title in its chain counts as a title
    // too. A paragraph without a style is looked up as "Normal".
    std::string own = props.style.value_or("Normal");
    auto chain = doc.styles->chain(own);
    auto any = [&](auto pred) { return std::any_of(chain.begin(), chain.end(), pred); };
    if (any([](const sd::styles::Style *s) { return s->id == "Title"; }))
        out.kind = ParaKind::Title;
    else if (any([](const sd::styles::Style *s) { return s->id == "IntenseQuote" || s->id == "Quote"; }))
        out.kind = ParaKind::Quote;
    else if (any([](const sd::styles::Style *s) {
                 return is_code_style_name(s->id) || is_code_style_name(s->name);
             }) ||
             is_code_style_name(own))
        out.kind = ParaKind::Code;
    else if (empty && resolved.borders && border_visible(resolved.borders->bottom))
        out.kind = ParaKind::Rule;
    return out;
}

bool para_empty(const sd::Paragraph &p) {
    return blank_text(p.text) && std::all_of(p.objects.begin(), p.objects.end(), is_marker);
}

// Lays the character style's chain down first and the run's own properties last, so that the run
// wins. The paragraph style is not consulted here, so what it sets for its text doesn't appear in
// the result.
Fmt fmt_of(const sd::Document &doc, const sp::CharProps &run, bool in_code) {
    sp::CharProps eff;
    if (run.style)
        for (const sd::styles::Style *s : doc.styles->chain(*run.style))
            eff.overlay(s->chr);
    eff.overlay(run);
    Fmt f;
    // In a code paragraph the kind already says it, so neither the code flag nor a font is set.
    // Elsewhere a monospaced font becomes the code flag and its name is dropped.
    f.code = !in_code && eff.font && is_mono(*eff.font);
    if (!in_code && !f.code) {
        // A symbol font takes the place of the ordinary one.
        if (eff.rare->sym_font && !blank(*eff.rare->sym_font))
            f.font = eff.rare->sym_font;
        else
            f.font = eff.font;
    }
    f.bold = eff.bold.value_or(false);
    f.italic = eff.italic.value_or(false);
    // The underline of a linked run is left out; the link itself goes along below.
    f.underline = eff.underline && *eff.underline != sp::Underline::None && !eff.link;
    // The model has a single strike, so a double one is reduced to it.
    f.strike = eff.strike.value_or(false) || eff.rare->double_strike.value_or(false);
    // Capitals and small capitals go along: the RTF and ODT writers write
    // them, and a save in those formats lost them.
    f.caps = eff.caps.value_or(false);
    f.small_caps = eff.small_caps.value_or(false);
    f.sup = eff.vert_align == sp::VertAlign::Superscript;
    f.sub = eff.vert_align == sp::VertAlign::Subscript;
    f.link = eff.link;
    f.size = eff.size;
    // An automatic colour names no colour: left out, the writers leave the
    // text to the reader's own colour rather than fixing the one the model
    // keeps beside the flag.
    if (eff.color && !eff.color->is_auto)
        f.color = eff.color->rgb;
    // A highlight wins over shading when a run has both.
    if (eff.highlight && *eff.highlight != sp::Highlight::None)
        f.background = sp::highlight_rgb(*eff.highlight);
    else if (eff.shading)
        f.background = eff.shading;
    return f;
}

// The id is an index into the document's revisions. One out of range still gives a mark, with
// empty details, so the change stays visible as a change. The result is empty only when no id is
// given, which is why callers holding an id may dereference it.
std::optional<RevMark> rev_mark(const sd::Document &doc, const std::optional<std::uint32_t> &id) {
    if (!id)
        return std::nullopt;
    if (*id < doc.revisions->size())
        return RevMark{(*doc.revisions)[*id].author, (*doc.revisions)[*id].date, *id};
    return RevMark{};
}

// The bytes decide before the name does. If they aren't recognized, a file extension of one to
// five characters is used in lower case, so "photo.JPEG" gives "jpeg"; failing that, "png".
std::string picture_format(const sd::Document &doc, const std::string &media,
                           const std::vector<std::uint8_t> &bytes) {
    if (auto f = sniff_image(bytes))
        return std::string(*f);
    (void)doc;
    auto dot = media.rfind('.');
    if (dot != std::string::npos) {
        std::string ext = core_base::text::ascii_lower(std::string_view(media).substr(dot + 1));
        if (!ext.empty() && ext.size() <= 5)
            return ext;
    }
    return "png";
}

// Appends the paragraph's blocks (more than one where page breaks split it) to `out`.
void convert_paragraph(const sd::Document &doc, const sd::Paragraph &p, bool revs,
                       std::vector<FBlock> &out) {
    ParaKindInfo k = kind_of(doc, p.props, para_empty(p));
    // base holds what each piece of a split paragraph repeats, such as kind, borders and
    // alignment. What belongs to the first piece alone goes into cur below.
    Para base;
    base.kind = k.kind;
    base.level = k.level;
    // For a rule the border is the rule itself, so it isn't carried a second time as a paragraph
    // border.
    if (k.kind != ParaKind::Rule && any_border_visible(p.props.borders))
        base.borders = p.props.borders;
    base.line_spacing = p.props.line_spacing;
    base.align = p.props.align;
    base.keep_next = p.props.keep_next.value_or(false);
    // Widow control and its line counts go along: the RTF and ODT writers
    // keep them, and a saved file would break its pages elsewhere.
    base.widow_control = p.props.widow_control;
    base.orphans = p.props.orphans;
    base.widows = p.props.widows;
    // The list, the page break before and the drop cap are set on cur and not on base, so that
    // later pieces don't repeat them.
    Para cur = base;
    cur.list = k.list;
    cur.page_break_before = p.props.page_break_before.value_or(false);
    // The letter drops into the paragraph's first lines, not a later piece's.
    if (p.props.drop_cap.value_or(0) > 1)
        cur.drop_cap = DropCap{*p.props.drop_cap, p.props.drop_cap_distance.value_or(0.0f),
                               p.props.drop_cap_font ? std::optional<std::string>(*p.props.drop_cap_font)
                                                     : std::nullopt};
    bool in_code = k.kind == ParaKind::Code;
    // Counts object anchors across all runs: the nth anchor in the text belongs to the nth entry
    // of p.objects.
    std::size_t obj_index = 0;
    std::size_t at = 0;
    for (const sd::Run &run : p.runs) {
        // The start is held to the text's length, since substr throws beyond it. A run that
        // reaches past the end is cut short or empty.
        std::string_view text = std::string_view(p.text).substr(std::min(at, p.text.size()), run.len);
        at += run.len;
        // Hidden text is left out in both modes, and deleted text is kept only with revisions.
        // Inserted text goes out either way, but is marked only with revisions.
        bool contributes = !run.props.hidden.value_or(false) && (revs || !run.props.del);
        Fmt fmt = fmt_of(doc, run.props, in_code);
        if (revs) {
            fmt.ins = rev_mark(doc, run.props.ins);
            fmt.del = rev_mark(doc, run.props.del);
            if (run.props.rare->fmt_change)
                fmt.change = FmtChange{*rev_mark(doc, run.props.rare->fmt_change->rev),
                                       fmt_of(doc, run.props.rare->fmt_change->old, in_code)};
        }
        // Text waits here until an object, a page break or the run's end. flush must run before
        // anything else is added to cur, or that text would land after what follows it.
        std::string pending;
        auto flush = [&] {
            cur.push_text(pending, fmt);
            pending.clear();
        };
        std::size_t i = 0;
        while (i < text.size()) {
            if (text.compare(i, 3, sd::para::OBJ) == 0) {
                // The index moves on before the checks below: a hidden or deleted object still
                // uses up its entry, and skipping it would give later anchors the wrong objects.
                std::size_t idx = obj_index++;
                i += 3;
                if (!contributes || idx >= p.objects.size())
                    continue;
                flush();
                using O = sd::InlineObject;
                const O &o = p.objects[idx];
                if (auto *img = o.as<O::Image>()) {
                    if (img->float_.hidden)
                        continue;
                    // A decorative picture goes out with an empty description, even if the image
                    // has a text of its own.
                    std::string alt = img->float_.alt.decorative ? std::string() : img->float_.alt.text;
                    if (alt.empty() && !img->float_.alt.decorative)
                        alt = img->alt;
                    auto m = doc.media.find(img->media);
                    const bool held = m != doc.media.end() && m->second;
                    // A linked picture the file does not hold still goes out as a
                    // picture with its address, so the export keeps the picture.
                    if (held || !img->link.empty()) {
                        Picture pic;
                        if (held) {
                            pic.data = PictureBytes(*m->second);
                            pic.format = picture_format(doc, img->media, *m->second);
                        }
                        pic.alt = alt;
                        pic.width = img->w;
                        pic.height = img->h;
                        pic.link = img->link;
                        cur.inlines.emplace_back(std::move(pic));
                    } else {
                        // With neither bytes nor an address there is no picture to write, so its
                        // description takes its place as text.
                        cur.push_text(alt, fmt);
                    }
                } else if (auto *g = o.as<O::Graphic>()) {
                    if (!g->float_.hidden && !blank(g->alt))
                        cur.inlines.emplace_back(Placeholder{g->alt});
                } else if (auto *fld = o.as<O::Field>()) {
                    // A field is reduced to its stored result and becomes plain text in the model.
                    cur.push_text(fld->result, fmt);
                } else if (auto *bm = o.as<O::BookmarkStart>()) {
                    // Word keeps "_GoBack" for the last editing position; it is no target of the
                    // text.
                    if (bm->name != "_GoBack")
                        cur.inlines.emplace_back(Anchor{bm->name});
                } else if (auto *eq = o.as<O::Equation>()) {
                    // An equation read with only its tree (from OMML, say)
                    // still carries its text in the linear form.
                    std::string linear = eq->linear.empty() && eq->math
                                             ? sd::math::to_linear(eq->math->nodes)
                                             : eq->linear;
                    cur.inlines.emplace_back(Equation{std::move(linear), eq->display});
                } else if (auto *r = o.as<O::Ruby>()) {
                    cur.inlines.emplace_back(Ruby{r->base, r->ruby, fmt});
                } else if (o.is<O::PositionalTab>()) {
                    cur.push_text("\t", fmt);
                } else if (auto *op = o.as<O::Opaque>()) {
                    cur.push_text(op->text, fmt);
                }
                // Objects without a branch above, such as comment and field marks, leave nothing
                // in the model.
                continue;
            }
            // A run that is left out is still walked byte by byte, so that its object anchors are
            // counted.
            if (!contributes) {
                ++i;
                continue;
            }
            // A form feed is a page break and splits the paragraph. If the break itself is marked
            // as deleted it doesn't split, and stays in the text when revisions are kept.
            if (text[i] == '\x0C' && !run.props.del) {
                flush();
                Para next = base;
                next.page_break_before = true;
                // A break with nothing before it yields no empty piece, and the list moves to the
                // next one: a break followed by "b" gives one list item. With "a", break, "b", the
                // item "a" keeps the list and "b" has none, so the number isn't repeated.
                if (cur.inlines.empty()) {
                    next.list = cur.list;
                } else {
                    out.emplace_back(std::move(cur));
                }
                cur = std::move(next);
                ++i;
                continue;
            }
            // Up to the next byte that may start an object or a page break, the text is
            // taken as it is.
            std::size_t j = i + 1;
            // The search starts one byte further on, because the byte at i may be the first of OBJ
            // and yet begin another character. Stopping on it again would loop forever.
            while (j < text.size() && text[j] != sd::para::OBJ[0] && text[j] != '\x0C')
                ++j;
            pending.append(text.substr(i, j - i));
            i = j;
        }
        // The next run has its own format, so nothing may stay pending past this one.
        flush();
    }
    if (revs) {
        // Paragraph-mark revisions and property changes stay with the last piece.
        cur.ins = rev_mark(doc, p.mark.ins) ? scribola_doc::Boxed<RevMark>(*rev_mark(doc, p.mark.ins))
                                            : scribola_doc::Boxed<RevMark>();
        cur.del = rev_mark(doc, p.mark.del) ? scribola_doc::Boxed<RevMark>(*rev_mark(doc, p.mark.del))
                                            : scribola_doc::Boxed<RevMark>();
        if (p.props.fmt_change) {
            const sp::ParaProps &old_props = p.props.fmt_change->old;
            ParaKindInfo ok = kind_of(doc, old_props, true);
            // Holds the earlier properties alone; its inlines stay empty, as the text itself is in
            // cur.
            Para old;
            old.kind = ok.kind;
            old.level = ok.level;
            old.list = ok.list;
            old.align = old_props.align;
            old.page_break_before = old_props.page_break_before.value_or(false);
            cur.change = ParaChange{*rev_mark(doc, p.props.fmt_change->rev), std::move(old)};
        }
    }
    // The section goes with the last piece, so it still follows all of the paragraph's content.
    if (p.section)
        cur.section = *p.section;
    out.emplace_back(std::move(cur));
}

// Declared ahead because tables and block lists convert each other.
void convert_list(const sd::Document &doc, const sd::Blocks &blocks, std::size_t depth, bool revs,
                  std::vector<FBlock> &out);

FTable convert_doc_table(const sd::Document &doc, const sd::Table &t, std::size_t depth, bool revs) {
    FTable out;
    out.widths = t.grid;
    // The cell margins go along so that the RTF and ODT writers keep the padding.
    out.padding = t.props.cell_margins;
    // A centred or right-aligned table keeps its place in the RTF and ODT
    // writers; left is where they put a table anyway.
    if (t.props.align == Align::Center || t.props.align == Align::Right)
        out.align = t.props.align;
    bool cell_border = false;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        const sd::Row &row = t.rows[r];
        // The table's header-row look marks the first row only if others follow; a table of one
        // row is a header only when the row itself says so.
        bool header = row.props.header || (r == 0 && t.rows.size() > 1 && t.props.look.header_row);
        std::vector<Cell> cells;
        // The grid column where the current cell starts, counted from the columns the row leaves
        // free. Cells of different rows are matched by this and not by their index.
        std::uint32_t g = std::min<std::uint32_t>(row.props.grid_before, 63);
        for (std::size_t ci = 0; ci < row.cells.size(); ++ci) {
            const sd::Cell &c = row.cells[ci];
            Cell cell;
            convert_list(doc, c.blocks, depth + 1, revs, cell.blocks);
            cell.borders = c.props.borders;
            cell_border = cell_border || any_border_visible(c.props.borders);
            cell.shading = c.props.shading;
            cell.valign = c.props.valign;
            cell.padding = c.props.margins;
            // A span of 0 counts as 1. The scan of the rows below must read spans in the same way,
            // or the columns would drift apart.
            std::uint32_t span = std::clamp<std::uint32_t>(c.props.span == 0 ? 1 : c.props.span, 1, 63);
            cell.colspan = span;
            // A cell covered by a merge from above stays in its row and is flagged, so the writers
            // can tell it from a real one.
            cell.covered = c.props.vmerge == sd::table::VMerge::Continue;
            cell.header = header;
            // Counts the rows below whose cell at column g continues the merge, and stops at the
            // first that doesn't. The first cell that ends past g is the one there: for g = 2 and
            // three single cells the ends are 1, 2 and 3, so the third is looked at.
            if (c.props.vmerge == sd::table::VMerge::Restart) {
                std::uint32_t n = 1;
                for (std::size_t rr = r + 1; rr < t.rows.size(); ++rr) {
                    const sd::Row &below = t.rows[rr];
                    std::uint64_t end = std::min<std::uint32_t>(below.props.grid_before, 63);
                    const sd::Cell *hit = nullptr;
                    for (const sd::Cell &bc : below.cells) {
                        end += std::clamp<std::uint32_t>(bc.props.span == 0 ? 1 : bc.props.span, 1, 63);
                        if (end > g) {
                            hit = &bc;
                            break;
                        }
                    }
                    if (!hit || hit->props.vmerge != sd::table::VMerge::Continue)
                        break;
                    ++n;
                }
                cell.rowspan = n;
            }
            // Moves to the next cell's column only now, since the row span above needs the column
            // where this cell starts.
            g += span;
            cells.push_back(std::move(cell));
        }
        out.rows.push_back(std::move(cells));
    }
    // Borders from a table style aren't looked up here, so a table that names a style is not
    // called borderless.
    out.borderless = !t.props.style && !any_border_visible(t.props.borders) && !cell_border;
    return out;
}

void convert_list(const sd::Document &doc, const sd::Blocks &blocks, std::size_t depth, bool revs,
                  std::vector<FBlock> &out) {
    // At least a block for each, where the list grows one block at a time otherwise.
    if (out.empty())
        out.reserve(blocks.size());
    for (const sd::BlockRef &b : blocks) {
        if (const sd::Paragraph *p = b->para()) {
            convert_paragraph(doc, *p, revs, out);
        } else if (const sd::Table *t = b->table()) {
            // Tables at depths 0 to 7 stay tables. Deeper ones are dissolved: their cells' blocks
            // go into the surrounding list row by row, and the depth stays at 8, so tables within
            // them are dissolved too.
            if (depth <= 7) {
                out.emplace_back(convert_doc_table(doc, *t, depth, revs));
            } else {
                for (const sd::Row &row : t->rows)
                    for (const sd::Cell &c : row.cells)
                        convert_list(doc, c.blocks, 8, revs, out);
            }
        }
    }
}

} // namespace

// Judges the paragraph just as convert_paragraph does, so the answer matches the kind it gets in
// the model.
ParaKindInfo para_kind(const sd::Document &doc, const sd::Paragraph &p) {
    return kind_of(doc, p.props, para_empty(p));
}

// Converts the body and the document's core properties. Other stories, such as a header, are not
// included and go through story_blocks. Without revisions deleted text is missing and inserted
// text stands as ordinary text.
FDoc from_doc(const sd::Document &doc, bool with_revisions) {
    FDoc out;
    convert_list(doc, doc.body, 0, with_revisions, out.blocks);
    out.meta.title = doc.core->title;
    out.meta.author = doc.core->creator;
    out.meta.subject = doc.core->subject;
    out.meta.keywords = doc.core->keywords;
    out.meta.description = doc.core->description;
    out.meta.created = doc.core->created;
    return out;
}

// Starts at depth 0 like the body, so tables in a story may nest as deep as they do there.
std::vector<FBlock> story_blocks(const sd::Document &doc, const sd::Blocks &blocks, bool with_revisions) {
    std::vector<FBlock> out;
    convert_list(doc, blocks, 0, with_revisions, out);
    return out;
}

} // namespace scribola_formats::model
