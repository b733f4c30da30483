// The paragraph writer: one paragraph into one "w:p", its text cut into runs
// by formatting, writing direction and special characters.
#include <unicode/ubidi.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <utility>

#include "core_base/text.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_doc/styles.hpp"
#include "scribola_docx/xml.hpp"
#include "text_util.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write {

namespace {

using scribola_doc::CharProps;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;

// Relationship type for links whose target lies outside the document. A link that starts with "#"
// becomes a w:anchor attribute instead and needs no relationship.
constexpr std::string_view REL_HYPERLINK = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";

// A byte range [start, end) of the paragraph text with one set of properties. It holds its own
// CharProps because make_pieces may add a direction and a language that the source run lacks.
struct Piece {
    std::size_t start, end;
    CharProps props;
};

enum class ItemKind { Text, Tab, Break, PageBreak, ColumnBreak, NoBreakHyphen, SoftHyphen, Symbol, Object };

// One thing to write inside a run, or one inline object; kind decides which fields count. props
// points into the Piece the item came from and object into the paragraph, so both must outlive the
// items, and the piece vector must not change once items exist.
struct Item {
    ItemKind kind;
    std::string text;          // Text
    char32_t code = 0;         // Symbol
    std::string font;          // Symbol
    const InlineObject* object = nullptr;
    std::size_t offset = 0;    // Object: its offset in the text
    const CharProps* props = nullptr;
};

// Lets make_pieces skip the bidi algorithm for most text. It looks for code points in the
// right-to-left script blocks and their presentation forms. Direction marks such as U+200F are
// outside these ranges, so text with nothing but those takes the short path.
bool needs_bidi(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto d = core_base::text::utf8_decode(text, i);
        char32_t c = d.c;
        if ((c >= 0x590 && c <= 0x8FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
            (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF))
            return true;
        i += d.length;
    }
    return false;
}

// Compares only the part before the first "-" or "_", in lower case, so "ar_EG" and "AR" both
// match "ar". Without a separator, find_first_of gives npos and substr keeps the whole tag.
bool rtl_primary(std::string_view lang) {
    std::string primary = core_base::text::ascii_lower(lang.substr(0, lang.find_first_of("-_")));
    for (const char* p : {"he", "iw", "yi", "ar", "fa", "ur", "ps", "sd", "ug", "dv", "ku", "ckb", "syr"})
        if (primary == p)
            return true;
    return false;
}

// Embedding levels for every byte of the text.
std::vector<UBiDiLevel> byte_levels(std::string_view text, UBiDiLevel base) {
    // Filled with the base level first, so that when ICU fails the caller still gets one level per
    // byte, all in the paragraph's direction.
    std::vector<UBiDiLevel> out(text.size(), base);
    std::u16string u16;
    std::vector<std::size_t> unit_byte; // byte offset of each UTF-16 unit
    for (std::size_t i = 0; i < text.size();) {
        auto d = core_base::text::utf8_decode(text, i);
        char32_t c = d.valid ? d.c : 0xFFFD;
        if (c >= 0x10000) {
            // Splits the code point into a surrogate pair. U+1F600 minus 0x10000 is 0xF600, whose
            // upper bits give D83D and whose lower ten bits, 0x200, give DE00.
            u16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            u16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            unit_byte.push_back(i);
            unit_byte.push_back(i);
        } else {
            u16.push_back(static_cast<char16_t>(c));
            unit_byte.push_back(i);
        }
        i += d.length;
    }
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(u16.size()), 0, &status);
    if (U_FAILURE(status))
        return out;
    // The base is passed as a fixed level, 0 or 1 from make_pieces, so ICU does not guess the
    // paragraph direction from the first strong character.
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(u16.data()), static_cast<int32_t>(u16.size()), base,
                  nullptr, &status);
    // The array belongs to the UBiDi object, so the levels must be copied out before ubidi_close.
    const UBiDiLevel* levels = U_SUCCESS(status) ? ubidi_getLevels(bidi, &status) : nullptr;
    if (levels && U_SUCCESS(status)) {
        for (std::size_t u = 0; u < u16.size(); ++u) {
            std::size_t b = unit_byte[u];
            // A unit covers the bytes up to the next unit's offset. The first half of a surrogate
            // pair has the same offset as the second and so covers none; the second half fills all
            // bytes of the character. No character ends up with two levels.
            std::size_t end = u + 1 < u16.size() ? unit_byte[u + 1] : text.size();
            for (std::size_t k = b; k < end; ++k)
                out[k] = levels[u];
        }
    }
    ubidi_close(bidi);
    return out;
}

// Whether a right-to-left language is already given to the runs of the
// paragraph by its style (over the document defaults) or by the run's own
// style chain, in which case no guessed one may override it.
struct StyledLangBidi {
    const scribola_doc::styles::StyleSheet& sheet;
    // Answer for the paragraph's style, empty until first asked for. It is not keyed by paragraph,
    // so an instance must serve one paragraph only.
    std::optional<bool> para;
    bool set_for(const Paragraph& p, const CharProps& run) {
        if (!para)
            para = sheet.style_para_props(p.props.style.value_or("Normal"), {}, sheet.default_chr)
                       .second.rare->lang_bidi.has_value();
        if (*para)
            return true;
        // Not cached, since each run may name a different character style.
        if (run.style)
            for (const auto* st : sheet.chain(*run.style))
                if (st->chr.rare->lang_bidi)
                    return true;
        return false;
    }
};

// Cuts the runs further where the writing direction changes, so that each piece can carry its own
// w:rtl and language. Pieces come out in text order, which make_items relies on to pair objects
// with their placeholders.
std::vector<Piece> make_pieces(const scribola_doc::Document& doc, const Paragraph& p) {
    std::vector<Piece> pieces;
    std::size_t at = 0;
    // Without right-to-left characters, each run is one piece and no style is resolved. Run
    // lengths are not checked against the text here; make_items drops a piece that does not fit.
    if (!needs_bidi(p.text)) {
        for (const auto& r : p.runs) {
            pieces.push_back({at, at + r.len, r.props});
            at += r.len;
        }
        return pieces;
    }
    const auto& sheet = doc.styles.get();
    UBiDiLevel base = sheet.resolve_para_in(p.props).bidi ? 1 : 0;
    auto levels = byte_levels(p.text, base);
    StyledLangBidi styled{sheet, std::nullopt};
    for (const auto& r : p.runs) {
        std::size_t start = at, end = std::min(at + r.len, p.text.size());
        at += r.len;
        if (start >= end)
            continue;
        // A run that already carries its own rtl setting is kept whole and unchanged, so the
        // computed levels never override it.
        if (r.props.rtl) {
            pieces.push_back({start, end, r.props});
            continue;
        }
        std::size_t s = start;
        while (s < end) {
            std::size_t e = s + 1;
            // Only the parity of a level matters, odd being right to left. In a left-to-right
            // paragraph, "abc " followed by three Hebrew letters has level 0 on bytes 0 to 3 and
            // level 1 on bytes 4 to 9, which gives the pieces [0, 4) and [4, 10).
            while (e < end && (levels[e] & 1) == (levels[s] & 1))
                ++e;
            CharProps props = r.props;
            if (levels[s] & 1) {
                props.rtl = true;
                std::optional<std::string> lang;
                // A language is guessed only when neither the run nor a style gives one. The run's
                // main language comes first if it is right to left, then the script of the piece,
                // then that of the whole paragraph. The last helps a run that holds just the space
                // between two Hebrew words.
                if (!props.rare->lang_bidi && !styled.set_for(p, r.props)) {
                    if (r.props.lang && rtl_primary(*r.props.lang))
                        lang = *r.props.lang;
                    else if (auto g = rtl_lang_tag(std::string_view(p.text).substr(s, e - s)))
                        lang = std::string(*g);
                    else if (auto w = rtl_lang_tag(p.text))
                        lang = std::string(*w);
                    if (lang)
                        props.rare.mut().lang_bidi = lang;
                }
                // The added direction and language come from the text and are not an edit. They
                // are copied into the old properties as well, or the tracked format change would
                // report them as changed.
                if (props.rare->fmt_change) {
                    auto& old = props.rare.mut().fmt_change->old;
                    if (!old.rtl)
                        old.rtl = true;
                    if (lang && !old.rare->lang_bidi)
                        old.rare.mut().lang_bidi = lang;
                }
            }
            pieces.push_back({s, e, std::move(props)});
            s = e;
        }
    }
    return pieces;
}

// Turns pieces into items: stretches of plain text, characters that have an element of their own,
// symbols and objects. The n-th U+FFFC met takes the n-th entry of p.objects, so the counter runs
// across all pieces.
std::vector<Item> make_items(const Paragraph& p, const std::vector<Piece>& pieces) {
    std::vector<Item> items;
    std::size_t next_object = 0;
    for (const auto& piece : pieces) {
        // Skips empty pieces and those that run past the text or would cut a character in two, as
        // decoding must start and stop on character boundaries.
        if (piece.start >= piece.end || piece.end > p.text.size() || !p.is_boundary(piece.start) ||
            !(piece.end == p.text.size() || p.is_boundary(piece.end)))
            continue;
        std::string sym_font;
        if (piece.props.rare->sym_font) {
            sym_font = std::string(core_base::text::trim_white_space(*piece.props.rare->sym_font));
        }
        std::string pending;
        // Ends the current stretch of text. It must run before any other item is added, or the
        // text would land after it. It also runs at the end of each piece, because an item has
        // only one set of properties.
        auto flush = [&]() {
            if (!pending.empty())
                items.push_back({ItemKind::Text, std::move(pending), 0, {}, nullptr, 0, &piece.props});
            pending.clear();
        };
        for (std::size_t i = piece.start; i < piece.end;) {
            auto d = core_base::text::utf8_decode(p.text, i);
            char32_t c = d.c;
            auto special = [&](ItemKind k) {
                flush();
                items.push_back({k, {}, 0, {}, nullptr, 0, &piece.props});
            };
            if (c == '\t') special(ItemKind::Tab);
            else if (c == '\n') special(ItemKind::Break);
            else if (c == '\f') special(ItemKind::PageBreak);
            else if (c == 0x0E) special(ItemKind::ColumnBreak);
            else if (c == 0x2011) special(ItemKind::NoBreakHyphen);
            else if (c == 0xAD) special(ItemKind::SoftHyphen);
            else if (c == 0xFFFC) {
                flush();
                // A placeholder with no object left becomes an empty text item, for which
                // write_item writes nothing.
                if (next_object < p.objects.size())
                    items.push_back({ItemKind::Object, {}, 0, {}, &p.objects[next_object++], i, &piece.props});
                else
                    items.push_back({ItemKind::Text, {}, 0, {}, nullptr, 0, &piece.props});
            } else if (!sym_font.empty() && c >= 0x20 && c <= 0xFFFF) {
                // In a symbol font each character becomes its own w:sym. The special characters
                // above are tested first and keep their elements, and code points over 0xFFFF stay
                // plain text since w:char holds four hex digits.
                flush();
                items.push_back({ItemKind::Symbol, {}, c, sym_font, nullptr, 0, &piece.props});
            } else {
                pending.append(p.text, i, d.length);
            }
            i += d.length;
        }
        flush();
    }
    return items;
}

// Writes what goes inside a w:r; the caller opens and closes the run and writes its properties.
// Objects write nothing here because write_paragraph handles them outside the run.
void write_item(const scribola_doc::Document& doc, std::string& out, const Item& item) {
    switch (item.kind) {
    case ItemKind::Text:
        if (!item.text.empty())
            xml::write_text_element(out, deleted_text(doc, *item.props) ? "w:delText" : "w:t",
                                    {{"xml:space", "preserve"}}, item.text);
        break;
    case ItemKind::Tab: xml::write_empty(out, "w:tab"); break;
    case ItemKind::Break: xml::write_empty(out, "w:br"); break;
    case ItemKind::PageBreak: xml::write_empty(out, "w:br", {{"w:type", "page"}}); break;
    case ItemKind::ColumnBreak: xml::write_empty(out, "w:br", {{"w:type", "column"}}); break;
    case ItemKind::NoBreakHyphen: xml::write_empty(out, "w:noBreakHyphen"); break;
    case ItemKind::SoftHyphen: xml::write_empty(out, "w:softHyphen"); break;
    case ItemKind::Symbol: {
        char hex[8];
        // Pads to four digits, so 0x41 becomes "0041". make_items lets no code over 0xFFFF
        // through, so the text fits the buffer.
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(item.code));
        xml::write_empty(out, "w:sym", {{"w:font", item.font}, {"w:char", hex}});
        break;
    }
    case ItemKind::Object: break;
    }
}

} // namespace

// The first character with a known script decides, so Hebrew followed by Arabic gives "he-IL". The
// tag stands for a script rather than a language: the Persian letter U+067E gives "ar-SA", which
// is why make_pieces tries the run's own language first.
std::optional<std::string_view> rtl_lang_tag(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto d = core_base::text::utf8_decode(text, i);
        char32_t c = d.c;
        if ((c >= 0x590 && c <= 0x5FF) || (c >= 0xFB1D && c <= 0xFB4F))
            return "he-IL";
        if ((c >= 0x600 && c <= 0x6FF) || (c >= 0x750 && c <= 0x77F) || (c >= 0x870 && c <= 0x8FF) ||
            (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
            return "ar-SA";
        if (c >= 0x700 && c <= 0x74F)
            return "syr-SY";
        if (c >= 0x780 && c <= 0x7BF)
            return "dv-MV";
        i += d.length;
    }
    return std::nullopt;
}

// Writes the opening half of a field as three runs: begin, instruction and separator. The caller
// must write the result and the "end" w:fldChar itself. Each run repeats the same properties,
// since w:r elements share none.
void write_field_begin(const scribola_doc::Document& doc, std::string& out, std::string_view instr, bool lock,
                       bool dirty, std::string_view kept, const CharProps& props) {
    bool deleted = deleted_text(doc, props);
    std::vector<xml::Attr> attrs{{"w:fldCharType", "begin"}};
    if (lock)
        attrs.emplace_back("w:fldLock", "1");
    if (dirty)
        attrs.emplace_back("w:dirty", "true");
    xml::write_start(out, "w:r");
    write_rpr_element(out, props);
    // kept is markup copied unescaped into the begin mark, so it must already be well-formed XML.
    if (kept.empty()) {
        xml::write_empty(out, "w:fldChar", xml::Attrs(attrs));
    } else {
        xml::write_start(out, "w:fldChar", xml::Attrs(attrs));
        out += kept;
        xml::write_end(out, "w:fldChar");
    }
    xml::write_end(out, "w:r");
    std::string_view t = core_base::text::trim_white_space(instr);
    xml::write_start(out, "w:r");
    write_rpr_element(out, props);
    xml::write_text_element(out, deleted ? "w:delInstrText" : "w:instrText", {{"xml:space", "preserve"}},
                            " " + std::string(t) + " ");
    xml::write_end(out, "w:r");
    xml::write_start(out, "w:r");
    write_rpr_element(out, props);
    xml::write_empty(out, "w:fldChar", {{"w:fldCharType", "separate"}});
    xml::write_end(out, "w:r");
}

// Writes properties first, then the note mark, pending markup and table of contents field, then
// the content. The one-shot values in ctx are cleared as they are used, so they apply to a single
// paragraph.
void write_paragraph(WriteCtx& ctx, std::string& out, const Paragraph& p, Rels& rels, bool body,
                     std::size_t depth, bool drop_cap) {
    const auto& doc = *ctx.doc;
    if (auto it = ctx.para_ids.find(&p); it != ctx.para_ids.end())
        xml::write_start(out, "w:p", {{"w14:paraId", it->second}, {"w14:textId", "77777777"}});
    else
        xml::write_start(out, "w:p");

    // Paragraph properties and the mark.
    scribola_doc::ParaProps props = p.props;
    // Cleared on the copy, so that a drop cap that is not to be written does not by itself cause
    // an empty w:pPr.
    if (!drop_cap)
        props.drop_cap.reset();
    const auto& revisions = doc.revisions.get();
    struct MarkRev {
        std::string_view name;
        std::uint32_t rev;
    };
    std::vector<MarkRev> mark_revs;
    // Ignores a revision index outside the list and format revisions. One with a move name becomes
    // a move element, any other an insertion or deletion.
    auto collect = [&](const std::optional<std::uint32_t>& rev, bool ins) {
        if (!rev || *rev >= revisions.size() || revisions[*rev].kind == scribola_doc::Revision::Kind::Format)
            return;
        bool move = revisions[*rev].move_name.has_value();
        mark_revs.push_back({ins ? (move ? "w:moveTo" : "w:ins") : (move ? "w:moveFrom" : "w:del"), *rev});
    };
    collect(p.mark.ins, true);
    collect(p.mark.del, false);
    bool mark_formatting =
        !(p.mark.formatting() == CharProps{}) || !mark_revs.empty() || p.mark.rare->fmt_change;
    bool section = body && p.section;
    if (section || !(props == scribola_doc::ParaProps{}) || mark_formatting) {
        xml::write_start(out, "w:pPr");
        std::vector<std::pair<std::string, std::string>> num_change;
        if (props.num_change) {
            num_change = revision_attrs(ctx, props.num_change->rev);
            num_change.emplace_back("w:original", props.num_change->original);
        }
        write_ppr(out, props, drop_cap, props.num_change ? &num_change : nullptr);
        if (mark_formatting) {
            // Inside the mark's w:rPr the schema wants revision marks first, then the properties,
            // then the record of their change.
            xml::write_start(out, "w:rPr");
            for (const auto& m : mark_revs)
                write_empty_owned(out, m.name, revision_attrs(ctx, m.rev));
            write_rpr(out, p.mark);
            if (p.mark.rare->fmt_change)
                write_rpr_change(ctx, out, *p.mark.rare->fmt_change);
            xml::write_end(out, "w:rPr");
        }
        // The section and then the old paragraph properties must follow the w:rPr, in this order,
        // at the end of w:pPr.
        if (section)
            write_sect_pr(ctx, out, *p.section, rels);
        if (props.fmt_change) {
            write_start_owned(out, "w:pPrChange", revision_attrs(ctx, props.fmt_change->rev));
            xml::write_start(out, "w:pPr");
            write_ppr(out, props.fmt_change->old, false, nullptr);
            xml::write_end(out, "w:pPr");
            xml::write_end(out, "w:pPrChange");
        }
        xml::write_end(out, "w:pPr");
    }

    // The first paragraph of a note carries the note's reference mark, unless
    // the note places its own reference, which then takes the mark.
    if (ctx.note_kind && ctx.pending_note_mark) {
        bool own = false;
        for (const auto& o : p.objects)
            if (const auto* n = o.as<InlineObject::NoteRef>())
                own = own || (n->kind == *ctx.note_kind && n->id == ctx.note_id);
        if (!own) {
            xml::write_start(out, "w:r");
            xml::write_start(out, "w:rPr");
            xml::write_empty(out, "w:vertAlign", {{"w:val", "superscript"}});
            xml::write_end(out, "w:rPr");
            xml::write_empty(out, *ctx.pending_note_mark);
            xml::write_end(out, "w:r");
            ctx.pending_note_mark.reset();
        }
    }
    if (depth == 0 && ctx.pending_markup) {
        out += *ctx.pending_markup;
        ctx.pending_markup.reset();
    }
    // The flag is cleared even when no field is waiting, so it cannot carry over to a later
    // paragraph.
    if (std::exchange(ctx.toc_next_para, false) && ctx.pending_toc_field) {
        WriteCtx::TocField f = std::move(*ctx.pending_toc_field);
        ctx.pending_toc_field.reset();
        open_revision(ctx, out, f.props);
        write_field_begin(doc, out, f.instr, f.lock, f.dirty, {}, f.props);
        close_revision(doc, out, f.props);
    }
    // Taken before any object is written, so that the field end stays with this paragraph. The
    // list of controls is taken over for the same reason, and cleared because a moved-from vector
    // has no specified content.
    bool toc_end = std::exchange(ctx.toc_last_para, false);
    std::vector<std::size_t> controls = std::move(ctx.inline_controls);
    ctx.inline_controls.clear();

    std::vector<Piece> pieces = make_pieces(doc, p);
    std::vector<Item> items = make_items(p, pieces);
    std::size_t open_controls = 0;
    std::optional<std::string> open_link;
    auto close_link = [&]() {
        if (open_link) {
            xml::write_end(out, "w:hyperlink");
            open_link.reset();
        }
    };
    for (std::size_t u = 0; u < items.size();) {
        const Item& item = items[u];
        if (item.kind == ItemKind::Object && (item.object->is<InlineObject::ControlStart>() ||
                                              item.object->is<InlineObject::ControlEnd>())) {
            // A marker not listed belongs to a block-level control, written around the blocks.
            if (std::binary_search(controls.begin(), controls.end(), item.offset)) {
                // The link is closed first, so that the control and the hyperlink never overlap.
                close_link();
                // The paragraph's own controls are kept balanced, so that it
                // stays well formed: a start without a control opens nothing,
                // an end closes only a control this paragraph opened.
                if (const auto* start = item.object->as<InlineObject::ControlStart>()) {
                    if (start->control) {
                        write_sdt_start(out, *start->control);
                        ++open_controls;
                    }
                } else if (open_controls > 0) {
                    out += SDT_END;
                    --open_controls;
                }
            }
            ++u;
            continue;
        }
        const auto& link = item.props->link;
        // Neighbouring items with the same link share one w:hyperlink, even across runs with
        // different formatting.
        if (open_link && (!link || *link != *open_link))
            close_link();
        if (link && !link->empty() && !open_link) {
            // "#intro" becomes the anchor "intro".
            if ((*link)[0] == '#') {
                xml::write_start(out, "w:hyperlink", {{"w:anchor", link->substr(1)}, {"w:history", "1"}});
            } else {
                std::string id = package::add_relationship(rels, REL_HYPERLINK, *link, true);
                xml::write_start(out, "w:hyperlink", {{"r:id", id}, {"w:history", "1"}});
            }
            open_link = *link;
        }
        if (item.kind == ItemKind::Object) {
            write_inline_object(ctx, out, *item.object, *item.props, rels, depth);
            ++u;
            continue;
        }
        std::size_t end = u + 1;
        // Joins following items with equal properties into one w:r, even from different pieces.
        // Objects end the run.
        while (end < items.size() && items[end].kind != ItemKind::Object && *items[end].props == *item.props)
            ++end;
        const CharProps& rp = *item.props;
        // Move ranges are brought up to date before the revision element opens, so that their
        // marks lie outside it.
        sync_move_ranges(ctx, out, move_list(doc, rp));
        open_revision(ctx, out, rp);
        xml::write_start(out, "w:r");
        write_run_props(ctx, out, rp);
        for (std::size_t k = u; k < end; ++k)
            write_item(doc, out, items[k]);
        xml::write_end(out, "w:r");
        close_revision(doc, out, rp);
        u = end;
    }
    close_link();
    // Controls still open close with the paragraph's runs, before the
    // field end a table of contents' last paragraph carries.
    for (; open_controls > 0; --open_controls)
        out += SDT_END;
    if (toc_end)
        out += "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    // The paragraph mark may belong to another move than the last run, so the ranges are matched
    // to it before the paragraph closes.
    sync_move_ranges(ctx, out, move_list(doc, p.mark));
    xml::write_end(out, "w:p");
}

} // namespace scribola_docx::write
