// Side-format blocks into an engine document: the last step of every reader.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "scribola_doc/document.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_formats/model.hpp"
#include "scribola_formats/values.hpp"

namespace scribola_formats::model {

namespace sd = scribola_doc;
namespace sp = scribola_doc::props;

// clean_text's work, appending to a text already there.
void append_clean_text(std::string &out, std::string_view text);

namespace {

// Eight bytes at a time: whether any is below 0x20 or is 0x7F, 0xC2 or
// 0xEF (the bytes that may start something clean_text drops), by the
// carry-free byte tests.
bool any_special(std::uint64_t v) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    auto has_zero = [](std::uint64_t x) { return ((x - ones) & ~x & highs) != 0; };
    return ((v - ones * 0x20) & ~v & highs) != 0 || has_zero(v ^ (ones * 0x7F)) ||
           has_zero(v ^ (ones * 0xC2)) || has_zero(v ^ (ones * 0xEF));
}

} // namespace

namespace {

struct ToDoc {
    sd::Document *doc = nullptr;
    float text_width = 468;
    // Equal revision marks share one entry of the revision table.
    std::map<std::tuple<int, std::string, std::string, std::optional<std::uint32_t>>, std::uint32_t>
        revisions;
    // The two kinds of list levels, made once per document, and the next
    // free list ids once the numbering has been looked at.
    std::optional<std::vector<sd::Numbering::Level>> numbered, bullets;
    // The instances made for the lists the file names, by the file's number.
    // Each list of the file: its instance, its abstract definition, and the
    // levels a paragraph has reached, each defined by the first that did.
    struct FileList {
        std::uint32_t num = 0;
        std::size_t abstract = 0;
        std::array<bool, 9> reached{};
    };
    std::map<std::uint32_t, FileList> file_lists;
    std::optional<std::uint32_t> next_abstract, next_num;
    // The model's texts may be moved into the document (the caller gave the
    // model up).
    bool take_texts = false;
    // Style names shared by every paragraph that has them, instead of one
    // copy each.
    std::array<sd::OptText, 6> heading_styles;
    sd::OptText title_style, quote_style, code_style, list_style;
    // The file's list styles by name and the model's style of each: the
    // first is the model's list paragraph style, each other one of its own
    // on it.
    std::vector<std::pair<std::string, sd::OptText>> named_list_styles;
    // How many note and text-box stories are being converted, one inside
    // the other.
    std::size_t stories = 0;

    explicit ToDoc(sd::Document &target);
    std::uint32_t revision(sd::Revision::Kind kind, const RevMark &m);
    sd::Blocks blocks(const std::vector<FBlock> &blocks, std::size_t depth);
    void para(sd::Paragraph &out, const Para &p, bool list_allowed, std::uint32_t list_id);
    void table(const FTable &t, std::size_t depth, sd::Blocks &out);
    std::uint32_t list_numbering(const std::vector<const Para *> &items);
    const sd::OptText &list_style_named(const std::string &name);
};

// Notes and text boxes inside one another, at most.
constexpr std::size_t MAX_STORY_NESTING = 4;

const sd::OptText &shared_style(sd::OptText &slot, std::string_view name) {
    if (!slot)
        slot = name;
    return slot;
}

// The character properties of a run with no formatting, compared against
// without making one each time.
const sp::CharProps &plain_props() {
    static const sp::CharProps p;
    return p;
}

// A format that gives a run no properties of its own: char_props_in of it
// is plain_props().
bool is_plain(const Fmt &f) {
    return !f.link && !f.font && !f.ins && !f.del && !f.size && !f.change && !f.color && !f.background &&
           !f.bold && !f.italic && !f.underline && !f.strike && !f.code && !f.sup && !f.sub && !f.kern &&
           !f.spacing && !f.scale && !f.caps && !f.small_caps;
}

// The document's revisions under their keys, so that a change of the same
// author and date as one already there (a header's beside the body's) takes
// that one's number; the first of equal ones counts, moves not at all.
ToDoc::ToDoc(sd::Document &target) : doc(&target) {
    const auto &revisions = *doc->revisions;
    for (std::size_t i = 0; i < revisions.size(); ++i)
        if (!revisions[i].move_name)
            this->revisions.emplace(std::make_tuple(static_cast<int>(revisions[i].kind), revisions[i].author,
                                                    revisions[i].date, std::optional<std::uint32_t>{}),
                                    static_cast<std::uint32_t>(i));
}

std::uint32_t ToDoc::revision(sd::Revision::Kind kind, const RevMark &m) {
    auto key = std::make_tuple(static_cast<int>(kind), m.author, m.date, m.id);
    auto it = this->revisions.find(key);
    if (it != this->revisions.end())
        return it->second;
    auto& revisions = doc->revisions.mut();
    auto id = static_cast<std::uint32_t>(revisions.size());
    revisions.push_back(sd::Revision{kind, m.author, m.date, std::nullopt});
    this->revisions.emplace(key, id);
    return id;
}

// The model's style of list items the file gives a style of that name.
const sd::OptText &ToDoc::list_style_named(const std::string &name) {
    for (const auto &[n, id] : named_list_styles)
        if (n == name)
            return id;
    sd::OptText id;
    if (named_list_styles.empty()) {
        id = shared_style(list_style, "ListParagraph");
    } else if (const sd::styles::Style *same = doc->styles->find(name);
               same && same->kind == sd::styles::StyleKind::Paragraph) {
        id = same->id;
    } else {
        sd::styles::Style own;
        own.id = doc->styles->new_id(name);
        own.name = name;
        own.kind = sd::styles::StyleKind::Paragraph;
        own.based_on = "ListParagraph";
        id = own.id;
        doc->styles.mut().upsert(std::move(own));
    }
    return named_list_styles.emplace_back(name, std::move(id)).second;
}

// The paragraph's properties, written into a record that holds none yet.
void para_props_into(ToDoc *ctx, sp::ParaProps &out, const Para &p, bool list_allowed,
                     std::uint32_t list_id) {
    auto style = [&](sd::OptText *slot, std::string_view name) {
        if (ctx)
            out.style = shared_style(*slot, name);
        else
            out.style = name;
    };
    switch (p.kind) {
    case ParaKind::Heading: {
        static constexpr std::string_view names[] = {"Heading1", "Heading2", "Heading3",
                                                     "Heading4", "Heading5", "Heading6"};
        const auto level = static_cast<std::size_t>(std::clamp<int>(p.level, 1, 6) - 1);
        style(ctx ? &ctx->heading_styles[level] : nullptr, names[level]);
        break;
    }
    case ParaKind::Title:
        style(ctx ? &ctx->title_style : nullptr, "Title");
        break;
    case ParaKind::Quote:
        style(ctx ? &ctx->quote_style : nullptr, "Quote");
        break;
    case ParaKind::Code:
        style(ctx ? &ctx->code_style : nullptr, "Code");
        break;
    default:
        break;
    }
    if (p.kind == ParaKind::Rule) {
        sp::Borders b;
        sp::Border none{sp::BorderStyle::None, 0, std::nullopt, 0};
        b.top = b.left = b.right = b.between = b.inside_v = none;
        // The file's own line when it gives one, else a thin grey rule.
        if (p.borders && p.borders->bottom && p.borders->bottom->style != sp::BorderStyle::None)
            b.bottom = p.borders->bottom;
        else
            b.bottom = sp::Border{sp::BorderStyle::Single, 0.75f, sp::Rgb{0xA0, 0xA0, 0xA0}, 1};
        out.borders = b;
    } else if (p.borders) {
        out.borders = p.borders;
    }
    if (p.list && list_allowed) {
        out.numbering = sp::NumRef{list_id, static_cast<std::uint8_t>(std::min<int>(p.list->level, 8))};
        if (!out.style) {
            if (ctx && p.list_style)
                out.style = ctx->list_style_named(*p.list_style);
            else
                style(ctx ? &ctx->list_style : nullptr, "ListParagraph");
        }
    }
    out.align = p.align;
    out.space_before = p.space_before;
    out.space_after = p.space_after;
    out.indent_left = p.indent_left;
    out.indent_right = p.indent_right;
    out.indent_first = p.indent_first;
    out.line_spacing = p.line_spacing;
    // The file's shading, frame and keep-with-next stay with the paragraph
    // rather than being lost on import.
    if (p.shading)
        out.shading = p.shading;
    if (p.frame)
        out.frame = *p.frame;
    if (p.drop_cap) {
        out.drop_cap = p.drop_cap->lines;
        if (p.drop_cap->distance > 0)
            out.drop_cap_distance = p.drop_cap->distance;
        if (p.drop_cap->font)
            out.drop_cap_font = *p.drop_cap->font;
    }
    if (p.page_break_before)
        out.page_break_before = true;
    if (p.keep_next)
        out.keep_next = true;
    if (p.outline_level)
        out.outline_level = *p.outline_level;
    // What the file says of the paragraph itself, where it says it.
    const auto take = [](auto &to, const auto &from) {
        if (from)
            to = from;
    };
    take(out.contextual_spacing, p.contextual_spacing);
    take(out.suppress_hyphens, p.suppress_hyphens);
    take(out.tabs, p.tabs);
    take(out.widow_control, p.widow_control);
    take(out.orphans, p.orphans);
    take(out.widows, p.widows);
    take(out.keep_lines, p.keep_lines);
}

sp::ParaProps para_props_of(const Para &p, bool list_allowed, std::uint32_t list_id) {
    sp::ParaProps out;
    para_props_into(nullptr, out, p, list_allowed, list_id);
    return out;
}

// A paragraph being filled, and whether its last run is known to have
// plain_props().
struct ParaFill {
    sd::Paragraph &p;
    bool last_plain = false;

    void extend(std::size_t added, const sp::CharProps &props) {
        if (!p.runs.empty() && p.runs.back().props == props) {
            p.runs.back().len += added;
        } else {
            p.runs.push_back(sd::Run{added, props});
        }
        last_plain = false;
    }
    void extend(std::size_t added, sp::CharProps &&props) {
        if (!p.runs.empty() && p.runs.back().props == props) {
            p.runs.back().len += added;
        } else {
            p.runs.push_back(sd::Run{added, std::move(props)});
        }
        last_plain = false;
    }
    // As extend with plain_props(), without copying or comparing a record
    // when the last run is known plain.
    void extend_plain(std::size_t added) {
        if (!p.runs.empty() && (last_plain || p.runs.back().props == plain_props())) {
            p.runs.back().len += added;
        } else {
            p.runs.emplace_back().len = added;
        }
        last_plain = true;
    }
    // One object at the end, lengthening the last run when its properties
    // are equal.
    void object(sd::InlineObject obj, const sp::CharProps *props) {
        p.objects.push_back(std::move(obj));
        p.text += sd::para::OBJ;
        if (props)
            extend(sd::para::OBJ.size(), *props);
        else
            extend_plain(sd::para::OBJ.size());
    }
    // A text cleaned of what the model does not hold.
    template <class Props> void text(std::string_view raw, Props &&props) {
        const std::size_t before = p.text.size();
        append_clean_text(p.text, raw);
        if (const std::size_t added = p.text.size() - before)
            extend(added, std::forward<Props>(props));
    }
    void plain_text(std::string_view raw) {
        const std::size_t before = p.text.size();
        append_clean_text(p.text, raw);
        if (const std::size_t added = p.text.size() - before)
            extend_plain(added);
    }
};

// Whether clean_text would keep every byte of the text: no byte below 0x20,
// 0x7F, 0xC2 or 0xEF in it at all.
bool plainly_clean(std::string_view text) {
    std::size_t j = 0;
    for (std::uint64_t v; j + 8 <= text.size(); j += 8) {
        std::memcpy(&v, text.data() + j, 8);
        if (any_special(v))
            return false;
    }
    for (; j < text.size(); ++j) {
        auto u = static_cast<unsigned char>(text[j]);
        if (u < 0x20 || u == 0x7F || u == 0xC2 || u == 0xEF)
            return false;
    }
    return true;
}

sp::CharProps char_props_in(ToDoc &ctx, const Fmt &f) {
    sp::CharProps c = char_props(f);
    if (f.ins)
        c.ins = ctx.revision(sd::Revision::Kind::Insert, *f.ins);
    if (f.del)
        c.del = ctx.revision(sd::Revision::Kind::Delete, *f.del);
    if (f.change)
        c.rare.mut().fmt_change = sp::PropChange<sp::CharProps>{
            ctx.revision(sd::Revision::Kind::Format, f.change->mark),
            char_props(f.change->old)};
    return c;
}


// The blocks of a note or text box, made a part of the document; nothing
// when the stories nest too deep or the document has no part id left.
std::optional<std::uint32_t> story_part(ToDoc &ctx, sd::PartKind kind, const std::vector<FBlock> &blocks) {
    if (ctx.stories >= MAX_STORY_NESTING)
        return std::nullopt;
    ++ctx.stories;
    sd::Blocks out = ctx.blocks(blocks, 0);
    --ctx.stories;
    if (out.empty() || !out.front()->para())
        out.insert(0, sd::para_block(sd::Paragraph()));
    auto id = ctx.doc->try_add_part(kind, std::move(out));
    if (!id.ok())
        return std::nullopt;
    return id.value();
}

sp::CharProps note_ref_props(bool endnote) {
    sp::CharProps c;
    c.style = std::string(endnote ? "EndnoteReference" : "FootnoteReference");
    return c;
}

// A note's reference, its text made a note part that starts with the
// reference mark as a note written here does.
std::optional<sd::InlineObject> note_object(ToDoc &ctx, const Note &n) {
    auto id = story_part(ctx, n.endnote ? sd::PartKind::Endnote : sd::PartKind::Footnote, n.blocks);
    if (!id)
        return std::nullopt;
    const sd::InlineObject ref(sd::InlineObject::NoteRef{
        n.endnote ? sd::para::NoteKind::Endnote : sd::para::NoteKind::Footnote, *id, {}});
    auto &blocks = ctx.doc->parts.at(*id).blocks;
    const std::string_view text_style = n.endnote ? "EndnoteText" : "FootnoteText";
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (const sd::Paragraph *p = blocks[i]->para(); p && !p->props.style)
            blocks[i].make_mut().para()->props.style = text_style;
    sd::Paragraph &first = *blocks[0].make_mut().para();
    // A tab carries the text past a hanging number to the indent, where a
    // note whose number hangs has its text.
    if (n.mark_hangs && ctx.doc->styles->resolve_para_in(first.props).indent_first < 0)
        (void)first.insert_text(0, "\t", first.props_at(0));
    (void)first.insert_object(0, ref, note_ref_props(n.endnote));
    return ref;
}

// The placement of a floating object out of where the file puts it.
sd::para::Float placed_float(const FloatPlace &f) {
    sd::para::Float out;
    out.wrap = f.wrap == sd::para::WrapMode::Inline ? sd::para::WrapMode::TopAndBottom : f.wrap;
    out.h_rel = f.h_rel.value_or(f.on_page ? sd::para::RelativeFrom::Page : sd::para::RelativeFrom::Column);
    out.v_rel = f.v_rel.value_or(f.on_page ? sd::para::RelativeFrom::Page : sd::para::RelativeFrom::Paragraph);
    out.h_align = f.h_align;
    out.v_align = f.v_align;
    out.x = std::isfinite(f.x) ? std::clamp(f.x, -1584.0f, 1584.0f) : 0;
    out.y = std::isfinite(f.y) ? std::clamp(f.y, -1584.0f, 1584.0f) : 0;
    return out;
}

// A text box: its story a part, shown in a box shape.
std::optional<sd::InlineObject> box_object(ToDoc &ctx, const TextBox &b) {
    auto id = story_part(ctx, sd::PartKind::TextBox, b.blocks);
    if (!id)
        return std::nullopt;
    auto side = [](float v, float otherwise) {
        return std::isfinite(v) && v >= 1 ? std::min(v, 1584.0f) : otherwise;
    };
    sd::InlineObject::Shape s;
    s.kind = sd::drawing::ShapeKind::TextBox;
    s.w = side(b.width, std::min(ctx.text_width, 144.0f));
    s.h = side(b.height, 72);
    if (b.inset) {
        std::array<std::uint32_t, 4> emu{};
        for (std::size_t k = 0; k < 4; ++k) {
            const float v = (*b.inset)[k];
            emu[k] = static_cast<std::uint32_t>(std::isfinite(v) ? std::clamp(v, 0.0f, 1584.0f) * 12700.0f : 0.0f);
        }
        ctx.doc->parts.at(*id).inset = emu;
    }
    if (b.grows) {
        // The box keeps all its text; one in the line is as tall as it.
        ctx.doc->parts.at(*id).auto_fit = true;
        if (!b.floating)
            s.h = 0;
    }
    if (b.fill)
        s.fill = sd::drawing::Fill{sd::fill::SolidFill{*b.fill, 0}};
    s.stroke = b.stroke;
    s.stroke_width = std::isfinite(b.stroke_width) ? std::clamp(b.stroke_width, 0.0f, 72.0f) : 0;
    s.story = *id;
    if (b.floating)
        s.float_ = placed_float(FloatPlace{b.x, b.y, b.h_rel, b.v_rel, b.h_align, b.v_align, b.on_page, b.wrap});
    return sd::InlineObject(std::move(s));
}

// A floating frame that grows with its text and holds only paragraphs is
// a frame in the document's own terms: its paragraphs are framed, placed
// where the box is and wrapped round as it was, each as tall as its text.
bool as_framed_paragraphs(const ToDoc &ctx, const TextBox &b) {
    return b.frame && b.grows && b.floating && !b.blocks.empty() && ctx.stories < MAX_STORY_NESTING &&
           std::all_of(b.blocks.begin(), b.blocks.end(), [](const FBlock &x) { return x.para() != nullptr; });
}


// The framed paragraphs of the paragraph's boxes that are frames, which
// go before the paragraph they are anchored in.
void framed_paragraphs(ToDoc &ctx, const Para &p, std::size_t depth, sd::Blocks &out) {
    for (const Inline &item : p.inlines) {
        const auto *b = std::get_if<TextBox>(&item);
        if (!b || !as_framed_paragraphs(ctx, *b))
            continue;
        auto fin = [](float v) { return std::isfinite(v) ? std::clamp(v, -1584.0f, 1584.0f) : 0.0f; };
        // The frame's size in whole twips, as the rules and their room
        // below: "2.778in" is the 200 pt it was written from.
        const auto twips = [](float v) { return std::round(v * 20) / 20; };
        sp::TextFrame f;
        if (fin(b->width) >= 1)
            f.w = twips(fin(b->width));
        if (fin(b->height) >= 1)
            f.h = twips(fin(b->height));
        f.x = fin(b->x);
        f.y = fin(b->y);
        using RF = sd::wrap::RelativeFrom;
        auto anchor = [&](std::optional<RF> rel) -> std::string {
            const RF r = rel.value_or(b->on_page ? RF::Page : RF::Paragraph);
            if (r == RF::Page || r == RF::LeftMargin || r == RF::RightMargin || r == RF::TopMargin ||
                r == RF::BottomMargin || r == RF::InsideMargin || r == RF::OutsideMargin)
                return "page";
            return r == RF::Margin ? "margin" : "text";
        };
        f.h_anchor = anchor(b->h_rel);
        f.v_anchor = anchor(b->v_rel);
        using FA = sd::wrap::FloatAlign;
        auto align = [](std::optional<FA> a, const char *start, const char *end) -> sd::OptText {
            if (!a)
                return std::nullopt;
            switch (*a) {
            case FA::Start: return start;
            case FA::Center: return "center";
            case FA::End: return end;
            case FA::Inside: return "inside";
            case FA::Outside: return "outside";
            }
            return std::nullopt;
        };
        f.x_align = align(b->h_align, "left", "right");
        f.y_align = align(b->v_align, "top", "bottom");
        using W = sd::para::WrapMode;
        f.wrap = b->wrap == W::TopAndBottom ? "notBeside"
                 : b->wrap == W::Tight || b->wrap == W::Through ? "tight"
                 : b->wrap == W::InFrontOfText || b->wrap == W::BehindText ? "none"
                                                                            : "around";
        std::optional<sp::Borders> sides;
        if (b->stroke) {
            // The rules and their room in whole twips too, as a document's
            // paragraph rules are kept: a file's "0.99pt" rule and "0.0555in"
            // padding are the point and the 4 pt they were written from.
            const float width = std::isfinite(b->stroke_width) ? twips(std::clamp(b->stroke_width, 0.25f, 6.0f)) : 0.75f;
            float space = 0;
            if (b->inset)
                for (float v : *b->inset)
                    if (std::isfinite(v))
                        space = std::max(space, twips(std::clamp(v, 0.0f, 31.0f)));
            const sp::Border line{sp::BorderStyle::Single, width, *b->stroke, space};
            sides = sp::Borders{};
            sides->top = sides->left = sides->bottom = sides->right = line;
        }
        // The box keeps its distance from the text round it, and an edge
        // set against the start of its place stands that far in.
        const auto room = [&](std::size_t k) { return std::isfinite(b->dist[k]) ? std::clamp(b->dist[k], 0.0f, 1584.0f) : 0.0f; };
        f.h_space = std::max(room(0), room(2));
        f.v_space = std::max(room(1), room(3));
        if (f.x_align && *f.x_align == "left" && f.h_anchor != "page")
            f.x_align.reset(), f.x = room(0);
        if (f.y_align && *f.y_align == "top" && f.v_anchor != "page")
            f.y_align.reset(), f.y = room(1);
        ++ctx.stories;
        sd::Blocks framed = ctx.blocks(b->blocks, depth + 1);
        --ctx.stories;
        for (std::size_t i = 0; i < framed.size(); ++i) {
            sd::Paragraph *q = framed[i].make_mut().para();
            if (!q)
                continue;
            q->props.frame = f;
            if (sides && !q->props.borders)
                q->props.borders = *sides;
            if (b->fill && !q->props.shading)
                q->props.shading = b->fill;
            out.push_back(std::move(framed[i]));
        }
    }
}

void ToDoc::para(sd::Paragraph &out, const Para &p, bool list_allowed, std::uint32_t list_id) {
    para_props_into(this, out.props, p, list_allowed, list_id);
    // A paragraph with no text keeps its mark's formatting: it sets the empty
    // line's height; so does a list item, whose label wears it. Taken first,
    // so that the mark's tracked insertion or deletion below is not written
    // over.
    if (p.mark && (p.inlines.empty() || p.list))
        out.mark = char_props(*p.mark);
    if (p.ins)
        out.mark.ins = revision(sd::Revision::Kind::Insert, *p.ins);
    if (p.del)
        out.mark.del = revision(sd::Revision::Kind::Delete, *p.del);
    if (p.change) {
        // A paragraph that was in a list keeps that list: the one it is in
        // when the kind is the same, else a list of its own.
        const Para &old = p.change->old;
        std::uint32_t old_list = 0;
        if (old.list)
            old_list = list_allowed && p.list && p.list->ordered == old.list->ordered
                           ? list_id
                           : list_numbering(std::vector<const Para *>{&old});
        out.props.fmt_change = sp::PropChange<sp::ParaProps>{
            revision(sd::Revision::Kind::Format, p.change->mark),
            para_props_of(old, old.list.has_value(), old_list)};
    }
    if (p.section)
        out.section = *p.section;
    // Room for every run and the text, taken once.
    std::size_t text_bytes = 0;
    for (const Inline &item : p.inlines)
        if (auto *t = std::get_if<Text>(&item))
            text_bytes += t->text.size();
    out.runs.reserve(p.inlines.size());
    ParaFill fill{out};
    for (const Inline &item : p.inlines) {
        if (auto *t = std::get_if<Text>(&item)) {
            const bool plain = is_plain(t->fmt);
            if (take_texts && out.text.empty() && !t->text.empty() && plainly_clean(t->text)) {
                // The first text of a paragraph, needing no cleaning, becomes
                // the paragraph's text as it stands.
                out.text = std::move(const_cast<std::string &>(t->text));
                if (out.text.capacity() < text_bytes)
                    out.text.reserve(text_bytes);
                if (plain)
                    fill.extend_plain(out.text.size());
                else
                    fill.extend(out.text.size(), char_props_in(*this, t->fmt));
                continue;
            }
            if (out.text.empty())
                out.text.reserve(text_bytes);
            if (plain)
                fill.plain_text(t->text);
            else
                fill.text(t->text, char_props_in(*this, t->fmt));
        } else if (auto *pic = std::get_if<Picture>(&item)) {
            if (!pic->data && pic->link.empty())
                continue;
            sd::InlineObject::Image img;
            // Equal pictures share one entry of the store.
            if (pic->data)
                img.media = doc->add_media(pic->data, pic->format.empty() ? std::string_view("bin")
                                                                               : std::string_view(pic->format));
            img.link = pic->link;
            // A size the file got wrong still gives a frame one can see and grab.
            auto side = [](float v) { return std::isfinite(v) ? std::clamp(v, 1.0f, 1584.0f) : 72.0f; };
            img.w = side(pic->width);
            img.h = side(pic->height);
            img.alt = pic->alt;
            if (pic->floating)
                img.float_ = placed_float(*pic->floating);
            img.float_.alt.text = pic->alt;
            fill.object(sd::InlineObject(std::move(img)), nullptr);
        } else if (auto *a = std::get_if<Anchor>(&item)) {
            fill.object(sd::InlineObject(sd::InlineObject::BookmarkStart{a->name}), nullptr);
            fill.object(sd::InlineObject(sd::InlineObject::BookmarkEnd{a->name}), nullptr);
        } else if (auto *ph = std::get_if<Placeholder>(&item)) {
            fill.plain_text(ph->alt);
        } else if (auto *e = std::get_if<Equation>(&item)) {
            std::string linear = clean_text(e->linear);
            if (linear.empty())
                continue;
            sd::InlineObject::Equation eq;
            eq.linear = std::move(linear);
            eq.display = e->display;
            fill.object(sd::InlineObject(std::move(eq)), nullptr);
        } else if (auto *r = std::get_if<Ruby>(&item)) {
            std::string base = clean_text(r->base), annotation = clean_text(r->text);
            const sp::CharProps props = char_props_in(*this, r->fmt);
            if (!base.empty() && !annotation.empty()) {
                float size = r->fmt.size.value_or(10.5f);
                fill.object(ruby_object(std::move(base), std::move(annotation), size), &props);
            } else if (!base.empty() || !annotation.empty()) {
                // Text over nothing, or nothing over text, is plain text.
                fill.text(base.empty() ? annotation : base, props);
            }
        } else if (auto *n = std::get_if<Note>(&item)) {
            if (auto ref = note_object(*this, *n)) {
                const sp::CharProps props = note_ref_props(n->endnote);
                fill.object(std::move(*ref), &props);
            }
        } else if (auto *box = std::get_if<TextBox>(&item)) {
            if (as_framed_paragraphs(*this, *box))
                continue;
            if (auto shape = box_object(*this, *box))
                fill.object(std::move(*shape), nullptr);
        } else if (auto *f = std::get_if<Field>(&item)) {
            sd::InlineObject::Field field;
            field.instr = f->instr;
            field.result = clean_text(f->result);
            if (is_plain(f->fmt)) {
                fill.object(sd::InlineObject(std::move(field)), nullptr);
            } else {
                const sp::CharProps props = char_props_in(*this, f->fmt);
                fill.object(sd::InlineObject(std::move(field)), &props);
            }
        }
    }
}

// A paragraph block converted where it will stay, in its shared holder.
sd::BlockRef para_block_of(ToDoc &ctx, const Para &p, bool list_allowed, std::uint32_t list_id) {
    auto block = std::make_shared<sd::Block>(sd::Paragraph());
    ctx.para(*block->para(), p, list_allowed, list_id);
    return sd::BlockRef(std::move(block));
}

std::uint32_t ToDoc::list_numbering(const std::vector<const Para *> &items) {
    sd::Numbering &num = doc->numbering.mut();
    if (!next_abstract) {
        std::uint32_t abstract_id = 0;
        for (const auto &a : num.abstracts)
            abstract_id = std::max(abstract_id, a.id + 1);
        std::uint32_t num_id = 1;
        for (const auto &n : num.nums)
            num_id = std::max(num_id, n.id + 1);
        next_abstract = abstract_id;
        next_num = num_id;
        this->numbered = sd::numbering::levels_for(sd::numbering::ListKind::Numbered);
        this->bullets = sd::numbering::levels_for(sd::numbering::ListKind::Bullet);
    }
    const std::uint32_t abstract_id = (*next_abstract)++;
    const std::uint32_t num_id = (*next_num)++;
    bool first_ordered = items.front()->list->ordered;
    const auto &numbered = *this->numbered;
    const auto &bullets = *this->bullets;
    // The first item at each level, found in one pass.
    const Para *first_at[9] = {};
    for (const Para *p : items) {
        const auto lvl = static_cast<std::size_t>(std::clamp<int>(p->list->level, 0, 8));
        if (!first_at[lvl])
            first_at[lvl] = p;
    }
    sd::Numbering::AbstractNum abs;
    abs.id = abstract_id;
    abs.levels.reserve(9);
    for (std::size_t lvl = 0; lvl < 9; ++lvl) {
        const Para *first = first_at[lvl];
        bool ordered = first ? first->list->ordered : first_ordered;
        sd::Numbering::Level level = ordered ? numbered[lvl] : bullets[lvl];
        if (ordered && first)
            level.start = first->list->start;
        abs.levels.push_back(std::move(level));
    }
    num.abstracts.push_back(std::move(abs));
    num.nums.push_back(sd::Numbering::Num{num_id, abstract_id});
    return num_id;
}

// One level of a file's list from the file's definition of it (the built-in
// level gives the indents and what the file leaves out).
sd::Numbering::Level file_level(const ToDoc &ctx, const ListLevelDef &def, std::size_t lvl) {
    sd::Numbering::Level level =
        def.format == sd::section::NumFormat::Bullet ? (*ctx.bullets)[lvl] : (*ctx.numbered)[lvl];
    level.format = def.format;
    level.text = def.text;
    level.start = def.start;
    // The label is in the file's font for it, else in the paragraph's: the
    // built-in level's own font is not the file's.
    level.chr = {};
    if (def.font)
        level.chr.font = def.font;
    if (def.size && std::isfinite(*def.size))
        level.chr.size = std::clamp(*def.size, 1.0f, 1638.0f);
    if (def.indent)
        level.indent = *def.indent;
    if (def.hanging)
        level.hanging = *def.hanging;
    return level;
}

// The instance of a list the file names, made at its first paragraph from the
// file's levels; every later paragraph of that list numbers on in it. A level
// is the file's as the first paragraph that reaches it defines it: a list
// nested in an item of another may bring a style of its own for its level.
std::uint32_t file_list(ToDoc &ctx, const ListInfo &info) {
    const std::size_t at = std::min<std::size_t>(info.level, 8);
    if (auto it = ctx.file_lists.find(info.list); it != ctx.file_lists.end()) {
        auto &known = it->second;
        if (!known.reached[at] && info.levels && at < info.levels->size()) {
            auto &levels = ctx.doc->numbering.mut().abstracts[known.abstract].levels;
            if (at < levels.size())
                levels[at] = file_level(ctx, (*info.levels)[at], at);
        }
        known.reached[at] = true;
        return known.num;
    }
    std::vector<const Para *> none;
    Para first;
    first.list = info;
    none.push_back(&first);
    const std::uint32_t id = ctx.list_numbering(none);
    sd::Numbering &num = ctx.doc->numbering.mut();
    if (info.levels) {
        auto &levels = num.abstracts.back().levels;
        for (std::size_t lvl = 0; lvl < levels.size() && lvl < info.levels->size(); ++lvl)
            levels[lvl] = file_level(ctx, (*info.levels)[lvl], lvl);
    }
    if (info.restart && at < num.abstracts.back().levels.size())
        num.abstracts.back().levels[at].start = *info.restart;
    ToDoc::FileList made{id, num.abstracts.size() - 1, {}};
    made.reached[at] = true;
    ctx.file_lists.emplace(info.list, made);
    return id;
}

void ToDoc::table(const FTable &t, std::size_t depth, sd::Blocks &out) {
    if (depth > 7) {
        // Too deep for the model: the cells' content stands in its place.
        for (const auto &row : t.rows)
            for (const Cell &c : row) {
                sd::Blocks inner = this->blocks(c.blocks, 8);
                for (const auto &b : inner)
                    out.push_back(b);
            }
        return;
    }
    // Rows without cells carry nothing; a table left with no rows is none.
    std::vector<const std::vector<Cell> *> kept;
    for (const auto &row : t.rows) {
        if (kept.size() >= sd::table::MAX_ROWS)
            break;
        if (!row.empty())
            kept.push_back(&row);
    }
    if (kept.empty())
        return;
    std::uint32_t cols = 1;
    for (const auto *row_ptr : kept) {
        const auto &row = *row_ptr;
        std::uint64_t sum = 0;
        for (const Cell &c : row)
            sum += std::clamp<std::uint32_t>(c.colspan, 1, 63);
        cols = static_cast<std::uint32_t>(std::max<std::uint64_t>(cols, std::min<std::uint64_t>(sum, 63)));
    }
    // One row is enough for the grid and the table's look; the rows are ours.
    sd::Table table = sd::Table::new_(1, cols, text_width);
    if (t.widths.size() == cols) {
        bool ok = std::all_of(t.widths.begin(), t.widths.end(),
                              [](float w) { return std::isfinite(w) && w > 1; });
        if (ok) {
            table.grid.clear();
            for (float w : t.widths)
                table.grid.push_back(std::clamp(w, 6.0f, 1584.0f));
        }
    }
    if (t.borderless)
        table.props.style.reset();
    table.props.fixed = t.fixed;
    table.props.cell_margins = t.padding;
    if (t.indent)
        table.props.indent = std::clamp(*t.indent, -1584.0f, 1584.0f);
    table.props.align = t.align;
    table.rows.clear();
    table.rows.reserve(kept.size());
    for (const auto *cells : kept) {
        sd::Row row;
        row.cells.reserve(std::min<std::size_t>(cells->size(), 63));
        bool all_header = true;
        const auto columns = static_cast<std::uint32_t>(table.grid.size());
        std::uint32_t g = 0;
        for (const Cell &c : *cells) {
            if (row.cells.size() >= 63)
                break;
            // Its blocks come below, ending with a paragraph as every cell's do.
            sd::Cell cell;
            // A cell past the grid keeps its place and content: one column
            // wide, with no width at the grid's end and a width of its own
            // beyond it.
            const std::uint32_t left = g < columns ? columns - g : 0;
            const std::uint32_t span =
                std::max<std::uint32_t>(std::min(std::clamp<std::uint32_t>(c.colspan, 1, 63), left), 1);
            cell.props.span = span;
            float w = 0;
            for (std::uint32_t k = g; k < g + span && k < columns; ++k)
                w += table.grid[k];
            cell.props.width = g == columns ? 0.0f : g > columns ? 72.0f : w;
            g += span;
            cell.props.shading = c.shading;
            cell.props.borders = c.borders;
            cell.props.valign = c.valign;
            cell.props.margins = c.padding;
            if (c.covered)
                cell.props.vmerge = sd::table::VMerge::Continue;
            else if (c.rowspan > 1)
                cell.props.vmerge = sd::table::VMerge::Restart;
            all_header = all_header && c.header;
            row.props.cant_split = row.props.cant_split || c.row_kept;
            cell.blocks = this->blocks(c.blocks, depth + 1);
            if (cell.blocks.empty() || cell.blocks.back()->is_table())
                cell.blocks.push_back(sd::para_block(sd::Paragraph()));
            row.cells.push_back(std::move(cell));
        }
        // A row repeats on each page only when the whole of it is a header.
        row.props.header = all_header;
        table.rows.push_back(std::move(row));
    }
    sd::Block block(std::move(table));
    out.push_back(sd::BlockRef(std::move(block)));
    (void)depth;
}

sd::Blocks ToDoc::blocks(const std::vector<FBlock> &blocks, std::size_t depth) {
    sd::Blocks out;
    std::vector<Inline> carried;
    std::size_t i = 0;
    while (i < blocks.size()) {
        const FBlock &b = blocks[i];
        if (auto *t = b.table()) {
            this->table(*t, depth, out);
            ++i;
            continue;
        }
        // Pictures and text boxes placed on the page go to the paragraph
        // after their holder, which takes no line of its own.
        std::optional<Para> with_carried;
        if (!carried.empty()) {
            with_carried = *b.para();
            with_carried->inlines.insert(with_carried->inlines.begin(), carried.begin(), carried.end());
            carried.clear();
        }
        const Para &p = with_carried ? *with_carried : *b.para();
        framed_paragraphs(*this, p, depth, out);
        if (!p.list) {
            // (Only a holder passes them on: a paragraph of its own keeps them.)
            if (!only_placed_on_page(*b.para()))
                out.push_back(para_block_of(*this, p, false, 0));
            else
                for (const Inline &item : p.inlines) {
                    const auto *box = std::get_if<TextBox>(&item);
                    if (std::holds_alternative<Picture>(item) || (box && !as_framed_paragraphs(*this, *box)))
                        carried.push_back(item);
                }
            // A holder with no plain paragraph after it keeps its pictures.
            if (!carried.empty() &&
                (i + 1 == blocks.size() || !blocks[i + 1].para() || blocks[i + 1].para()->list)) {
                out.push_back(para_block_of(*this, p, false, 0));
                carried.clear();
            }
            ++i;
            continue;
        }
        if (p.list->list != 0) {
            out.push_back(para_block_of(*this, p, true, file_list(*this, *p.list)));
            ++i;
            continue;
        }
        // A run of list paragraphs becomes one list; a level-0 item of the
        // other kind starts a new one.
        std::vector<const Para *> run;
        std::optional<bool> first_top;
        std::size_t j = i;
        while (j < blocks.size()) {
            const Para *q = blocks[j].para();
            if (!q || !q->list || q->list->list != 0)
                break;
            if (q->list->level == 0) {
                if (first_top && *first_top != q->list->ordered)
                    break;
                if (!first_top)
                    first_top = q->list->ordered;
            }
            run.push_back(q);
            ++j;
        }
        std::uint32_t id = list_numbering(run);
        for (const Para *q : run) {
            framed_paragraphs(*this, *q, depth, out);
            out.push_back(para_block_of(*this, *q, true, id));
        }
        i = j;
    }
    return out;
}

} // namespace

sp::CharProps char_props(const Fmt &f) {
    sp::CharProps c;
    // A code run names its font even in a code paragraph, whose style names
    // it too: headers, footers, notes and text boxes are converted without
    // the "Code" style, and their code would lose its fixed pitch. A file
    // that names a fixed-pitch face for it keeps that face: it is set where
    // it is installed, and stands in by its class where it is not.
    if (f.code)
        c.font = f.font && is_mono(*f.font) ? *f.font : std::string("Courier New");
    else if (f.font && !f.font->empty())
        c.font = f.font;
    if (f.size && std::isfinite(*f.size) && *f.size >= 1 && *f.size <= 1638)
        c.size = f.size;
    if (f.bold)
        c.bold = true;
    if (f.italic)
        c.italic = true;
    if (f.strike)
        c.strike = true;
    if (f.caps)
        c.caps = true;
    if (f.small_caps)
        c.small_caps = true;
    if (f.underline)
        c.underline = sp::Underline::Single;
    if (f.sup)
        c.vert_align = sp::VertAlign::Superscript;
    else if (f.sub)
        c.vert_align = sp::VertAlign::Subscript;
    if (f.color)
        c.color = sp::TextColor::of(*f.color);
    if (f.background)
        c.shading = f.background;
    if (f.link && !f.link->empty())
        c.link = f.link;
    if (f.kern && std::isfinite(*f.kern) && *f.kern >= 0 && *f.kern <= 1638)
        c.rare.mut().kern = f.kern;
    if (f.spacing && std::isfinite(*f.spacing) && *f.spacing != 0)
        c.spacing = std::clamp(*f.spacing, -1584.0f, 1584.0f);
    if (f.scale && std::isfinite(*f.scale))
        c.rare.mut().scale = std::clamp(*f.scale, 1.0f, 600.0f);
    return c;
}

std::string clean_text(std::string_view text) {
    std::string out;
    append_clean_text(out, text);
    return out;
}

void append_clean_text(std::string &out, std::string_view text) {
    // Runs of plain bytes are copied whole; only the rare byte that may
    // start something dropped is looked at alone.
    auto plain = [](unsigned char u) { return u >= 0x20 && u != 0x7F && u != 0xC2 && u != 0xEF; };
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t j = i;
        for (std::uint64_t v; j + 8 <= text.size(); j += 8) {
            std::memcpy(&v, text.data() + j, 8);
            if (any_special(v))
                break;
        }
        while (j < text.size() && plain(static_cast<unsigned char>(text[j])))
            ++j;
        if (j > i) {
            out.append(text.data() + i, j - i);
            i = j;
            if (i >= text.size())
                break;
        }
        auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x20) {
            if (u == 0x09 || u == 0x0A || u == 0x0C || u == 0x0E)
                out.push_back(text[i]);
            continue;
        }
        if (u == 0x7F)
            continue;
        // U+0080..U+009F are C2 80..C2 9F; U+FFFC is EF BF BC.
        if (u == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            ++i;
            continue;
        }
        if (u == 0xEF && text.compare(i, 3, sd::para::OBJ) == 0) {
            i += 2;
            continue;
        }
        out.push_back(text[i]);
    }
}

namespace {

// The file's own look of a paragraph kind in place of the built-in one: the
// style keeps its name, place and outline level, and takes the file's
// formatting whole, so nothing of the built-in look is left over.
void use_file_style(sd::StyleSheet &sheet, const FStyle &fs) {
    static constexpr std::string_view headings[] = {"Heading1", "Heading2", "Heading3",
                                                    "Heading4", "Heading5", "Heading6"};
    std::string_view id;
    switch (fs.kind) {
    case ParaKind::Heading:
        id = headings[static_cast<std::size_t>(std::clamp<int>(fs.level, 1, 6) - 1)];
        break;
    case ParaKind::Title: id = "Title"; break;
    case ParaKind::Quote: id = "Quote"; break;
    default: return;
    }
    sd::styles::Style style;
    if (const sd::styles::Style *was = sheet.get(id)) {
        style = *was;
    } else {
        style.id = std::string(id);
        style.name = std::string(id);
        style.based_on = "Normal";
        style.next = "Normal";
    }
    const auto outline = style.para.outline_level;
    style.para = para_props_of(fs.para, false, 0);
    style.para.outline_level = outline;
    if (fs.para.keep_next)
        style.para.keep_next = true;
    style.chr = char_props(fs.fmt);
    sheet.upsert(std::move(style));
}

// The file's defaults laid over the document's: only what the file gives.
void use_file_base(sd::StyleSheet &sheet, const FStyle &base) {
    auto lay = [](auto &to, const auto &from) {
        if (from)
            to = from;
    };
    const sp::CharProps c = char_props(base.fmt);
    lay(sheet.default_chr.font, c.font);
    lay(sheet.default_chr.size, c.size);
    lay(sheet.default_chr.color, c.color);
    if (c.rare->scale)
        sheet.default_chr.rare.mut().scale = c.rare->scale;
    lay(sheet.default_chr.spacing, c.spacing);
    const sp::ParaProps p = para_props_of(base.para, false, 0);
    lay(sheet.default_para.space_before, p.space_before);
    lay(sheet.default_para.space_after, p.space_after);
    lay(sheet.default_para.line_spacing, p.line_spacing);
}

sd::Document to_doc(const FDoc &fdoc, SectionProps section, bool take_texts) {
    sd::Document doc = sd::Document::new_();
    doc.last_section = std::move(section);
    doc.numbering = sd::Numbering{};
    if (std::any_of(fdoc.blocks.begin(), fdoc.blocks.end(),
                    [](const FBlock &b) { return block_has_kind(b, ParaKind::Code, 0, 0); })) {
        sd::styles::Style code;
        code.id = "Code";
        code.name = "Code";
        code.kind = sd::styles::StyleKind::Paragraph;
        code.based_on = "Normal";
        code.para.space_before = 0;
        code.para.space_after = 0;
        code.para.line_spacing = sp::LineSpacing::multiple(1.0f);
        code.chr.font = "Courier New";
        code.chr.size = 10;
        doc.styles.mut().upsert(std::move(code));
    }
    if (fdoc.base)
        use_file_base(doc.styles.mut(), *fdoc.base);
    for (const FStyle &fs : fdoc.styles)
        use_file_style(doc.styles.mut(), fs);
    ToDoc ctx(doc);
    ctx.take_texts = take_texts;
    ctx.text_width = text_width_of(doc.last_section);
    doc.body = ctx.blocks(fdoc.blocks, 0);
    doc.core.mut().title = fdoc.meta.title;
    doc.core.mut().creator = fdoc.meta.author;
    doc.core.mut().subject = fdoc.meta.subject;
    doc.core.mut().keywords = fdoc.meta.keywords;
    doc.core.mut().description = fdoc.meta.description;
    doc.core.mut().created = fdoc.meta.created;
    doc.ensure_nonempty();
    return doc;
}

} // namespace

sd::Document to_doc_in(const FDoc &fdoc, SectionProps section) {
    return to_doc(fdoc, std::move(section), false);
}

sd::Document to_doc_in(FDoc &&fdoc, SectionProps section) {
    return to_doc(fdoc, std::move(section), true);
}

sd::Blocks part_blocks(sd::Document &doc, const std::vector<FBlock> &blocks) {
    ToDoc ctx(doc);
    ctx.text_width = text_width_of(doc.last_section);
    sd::Blocks out = ctx.blocks(blocks, 0);
    if (out.empty())
        out.push_back(sd::para_block(sd::Paragraph()));
    return out;
}

sd::InlineObject ruby_object(std::string base, std::string text, float x) {
    sd::InlineObject::Ruby r;
    float base_size = std::isfinite(x) ? std::clamp(x, 1.0f, 1584.0f) : 10.5f;
    float size = std::max(std::floor(base_size) * 0.5f, 1.0f);
    r.base = std::move(base);
    r.ruby = std::move(text);
    r.base_size = base_size;
    r.size = size;
    r.raise = std::min(base_size * 0.8f + size * 0.2f, 1584.0f);
    r.align = sd::para::RubyAlign::Center;
    r.props = sp::CharProps{};
    return sd::InlineObject(std::move(r));
}

float text_width_of(const SectionProps &s) {
    const float w = s.page_w - s.margin_left - s.margin_right - s.gutter;
    return std::isfinite(w) ? std::max(w, 72.0f) : 468.0f;
}

} // namespace scribola_formats::model
