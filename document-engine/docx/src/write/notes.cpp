// The notes parts, the comments part and the three parts that carry comment
// threads, resolution and durable ids.
#include <set>

#include "scribola_docx/xml.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write {

namespace {

using scribola_doc::para::NoteKind;

constexpr std::string_view MC_NS = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// A continuation notice takes up a note id, so this decides where the ordinary notes begin.
bool has_notice(const scribola_doc::Document& doc, NoteKind kind) {
    const auto& seps = kind == NoteKind::Footnote ? doc.footnote_separators.get() : doc.endnote_separators.get();
    return seps.continuation_notice.has_value();
}

// Tells two cases apart: without stored blocks the standard separator paragraph is written, while
// blocks that are present but empty give an empty paragraph and so no line at all.
void special_note(WriteCtx& ctx, std::string& out, std::string_view element, std::string_view type,
                  std::string_view id, const std::optional<scribola_doc::Blocks>& blocks, Rels& rels) {
    xml::write_start(out, element, {{"w:type", type}, {"w:id", id}});
    if (blocks) {
        if (blocks->empty())
            xml::write_empty(out, "w:p");
        else
            write_blocks(ctx, out, *blocks, rels, false, 0);
    } else {
        xml::write_start(out, "w:p");
        xml::write_start(out, "w:pPr");
        // No space after and single line spacing: with the "auto" rule, 240 is one line.
        xml::write_empty(out, "w:spacing", {{"w:after", "0"}, {"w:line", "240"}, {"w:lineRule", "auto"}});
        xml::write_end(out, "w:pPr");
        xml::write_start(out, "w:r");
        xml::write_empty(out, type == "separator" ? "w:separator" : "w:continuationSeparator");
        xml::write_end(out, "w:r");
        xml::write_end(out, "w:p");
    }
    xml::write_end(out, element);
}

// Writes the footnotes or the endnotes part from the references gathered in `ctx`, so the text
// that refers to the notes must be written first. Nothing is written when there are neither
// references nor separators of the document's own.
void notes_part(WriteCtx& ctx, Assembly& a, PartRels& main_rels, NoteKind kind) {
    const auto& doc = *ctx.doc;
    bool foot = kind == NoteKind::Footnote;
    const auto& seps = foot ? doc.footnote_separators.get() : doc.endnote_separators.get();
    // References made while a note is written join the list and are written too.
    auto& refs = foot ? ctx.footnote_refs : ctx.endnote_refs;
    if (refs.empty() && !seps.separator && !seps.continuation_separator && !seps.continuation_notice)
        return;
    std::string_view element = foot ? "w:footnote" : "w:endnote";
    std::string out;
    start_root(out, foot ? "w:footnotes" : "w:endnotes");
    PartRels rels;
    // The special notes hold fixed ids: -1 and 0 for the two separators and 1 for the notice if
    // there is one. Ordinary notes start after them.
    special_note(ctx, out, element, "separator", "-1", seps.separator, rels);
    special_note(ctx, out, element, "continuationSeparator", "0", seps.continuation_separator, rels);
    if (seps.continuation_notice) {
        xml::write_start(out, element, {{"w:type", "continuationNotice"}, {"w:id", "1"}});
        if (seps.continuation_notice->empty())
            xml::write_empty(out, "w:p");
        else
            write_blocks(ctx, out, *seps.continuation_notice, rels, false, 0);
        xml::write_end(out, element);
    }
    // Must agree with `note_ref_id`, or the references in the text would point to the wrong notes.
    // With a notice, the stories {7, 9} get the ids 2 and 3; without one, 1 and 2.
    std::uint32_t base = seps.continuation_notice ? 2 : 1;
    scribola_doc::Blocks empty;
    // The size is read again on every turn because writing a note may add to the list. The story
    // is copied for the same reason, since growth can move the elements.
    for (std::size_t i = 0; i < refs.size(); ++i) {
        std::uint32_t story = refs[i];
        xml::write_start(out, element, {{"w:id", std::to_string(base + i)}});
        auto it = doc.parts.find(story);
        // Tells the block writer which note it is in and which mark is still to be placed. All
        // three are put back afterwards, so text written later is not taken for part of this note.
        ctx.note_kind = kind;
        ctx.note_id = story;
        ctx.pending_note_mark = foot ? "w:footnoteRef" : "w:endnoteRef";
        // A story without a part still gets its note, with no blocks, so the reference in the text
        // keeps a target.
        write_blocks(ctx, out, it != doc.parts.end() ? it->second.blocks : empty, rels, false, 0);
        ctx.note_kind.reset();
        ctx.pending_note_mark.reset();
        ctx.note_id = 0;
        xml::write_end(out, element);
    }
    xml::write_end(out, foot ? "w:footnotes" : "w:endnotes");
    std::string name = foot ? "footnotes.xml" : "endnotes.xml";
    package::add_relationship(main_rels, std::string(REL_BASE) + (foot ? "footnotes" : "endnotes"), name, false);
    register_part(a, "word/" + name, std::move(out), std::string(WML_TYPE) + (foot ? "footnotes+xml" : "endnotes+xml"),
                  std::move(rels));
}

// Reads a stored durable id as hexadecimal, with an optional plus sign and at most eight digits.
// "+1A" gives 26, while "", "xyz" and "80000000" give nullopt, the last because the range ends at
// 0x7FFFFFFE.
std::optional<std::uint32_t> stored_durable(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    std::string_view t = *text;
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    if (t.empty() || t.size() > 8)
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : t) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0)
            return std::nullopt;
        v = v * 16 + static_cast<unsigned>(d);
    }
    if (v < 1 || v > 0x7FFFFFFE)
        return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

// Pads to eight upper case digits, so 26 becomes "0000001A". Ids are compared in this form, which
// makes "1a" and "0000001A" the same id.
std::string hex8(std::uint32_t v) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// Writes the comments and then up to three companion parts. These refer to a comment by the
// paragraph id found in `ctx.comment_para_ids`, and the last two are joined by the durable id.
void comments_parts(WriteCtx& ctx, Assembly& a, PartRels& main_rels) {
    const auto& doc = *ctx.doc;
    const auto& comments = doc.comments.get();
    if (comments.empty())
        return;
    const auto& settings = doc.settings.get();
    bool anonymous = settings.remove_personal_info, dateless = settings.remove_date_time;
    std::string out;
    start_root(out, "w:comments");
    PartRels rels;
    scribola_doc::Blocks empty;
    for (const auto& [id, c] : comments) {
        // Removing personal information replaces every author and all initials with the same fixed
        // values. Otherwise only an empty author is replaced, and empty initials are left out.
        std::string author = anonymous ? "Author" : c.author.empty() ? "Unknown" : c.author;
        std::string initials = anonymous ? "A" : c.initials;
        std::string sid = std::to_string(id);
        std::vector<xml::Attr> attrs{{"w:id", sid}, {"w:author", author}};
        if (!c.date.empty() && !dateless)
            attrs.emplace_back("w:date", c.date);
        if (!initials.empty())
            attrs.emplace_back("w:initials", initials);
        xml::write_start(out, "w:comment", xml::Attrs(attrs));
        auto it = doc.parts.find(c.part);
        write_blocks(ctx, out, it != doc.parts.end() ? it->second.blocks : empty, rels, false, 0);
        xml::write_end(out, "w:comment");
    }
    xml::write_end(out, "w:comments");
    package::add_relationship(main_rels, std::string(REL_BASE) + "comments", "comments.xml", false);
    register_part(a, "word/comments.xml", std::move(out), std::string(WML_TYPE) + "comments+xml", std::move(rels));

    std::map<std::uint32_t, std::string> para_of(ctx.comment_para_ids.begin(), ctx.comment_para_ids.end());
    std::string ex(xml::XML_DECLARATION);
    xml::write_start(ex, "w15:commentsEx",
                     {{"xmlns:w15", "http://schemas.microsoft.com/office/word/2012/wordml"}, {"xmlns:mc", MC_NS}});
    for (const auto& [id, c] : comments) {
        // An entry is tied to its comment only by the paragraph id, so a comment without one
        // cannot be listed.
        auto p = para_of.find(id);
        if (p == para_of.end())
            continue;
        std::vector<xml::Attr> attrs{{"w15:paraId", p->second}};
        // The parent is named only when it has a paragraph id too; otherwise the reply is written
        // as a comment of its own.
        if (c.parent)
            if (auto q = para_of.find(*c.parent); q != para_of.end())
                attrs.emplace_back("w15:paraIdParent", q->second);
        attrs.emplace_back("w15:done", c.resolved ? "1" : "0");
        xml::write_empty(ex, "w15:commentEx", xml::Attrs(attrs));
    }
    xml::write_end(ex, "w15:commentsEx");
    package::add_relationship(main_rels, "http://schemas.microsoft.com/office/2011/relationships/commentsExtended",
                              "commentsExtended.xml", false);
    register_part(a, "word/commentsExtended.xml", std::move(ex), std::string(WML_TYPE) + "commentsExtended+xml", {});

    if (ctx.comment_para_ids.empty())
        return;
    // Gathered from all comments before any id is made, so a new id does not take the text stored
    // on a comment that comes later.
    std::set<std::string> stored_texts;
    for (const auto& [id, c] : comments)
        if (c.durable_id)
            stored_texts.insert(*c.durable_id);
    std::set<std::string> given;
    std::uint32_t counter = 0x10000000;
    struct Entry {
        std::string para, durable;
        std::optional<std::string> date;
    };
    std::vector<Entry> entries;
    for (const auto& [id, para] : ctx.comment_para_ids) {
        // `at` throws when the id is missing, so every entry in `comment_para_ids` must belong to
        // a comment of the document.
        const auto& c = comments.at(id);
        std::string durable;
        // The first comment with a given id keeps it. A second one with the same id falls to the
        // counter, as does one whose stored text cannot be used.
        if (auto v = stored_durable(c.durable_id); v && !given.count(hex8(*v))) {
            durable = hex8(*v);
        } else {
            for (;;) {
                // Raised before use, so the first id made is 10000001. The counter runs on from
                // one comment to the next and stops at its highest value instead of wrapping round
                // to numbers already tried.
                if (counter != 0xFFFFFFFF)
                    ++counter;
                std::string candidate = hex8(counter);
                if (!given.count(candidate) && !stored_texts.count(candidate)) {
                    durable = candidate;
                    break;
                }
                if (counter == 0xFFFFFFFF)
                    break;
            }
        }
        given.insert(durable);
        std::optional<std::string> date;
        // The UTC date is held back under the same setting that drops the local date above.
        if (c.date_utc && !dateless)
            date = c.date_utc;
        entries.push_back({para, durable, date});
    }
    std::string ids(xml::XML_DECLARATION);
    // mc:Ignorable lets a reader that does not know this namespace skip its content instead of
    // rejecting the part.
    xml::write_start(ids, "w16cid:commentsIds",
                     {{"xmlns:mc", MC_NS},
                      {"xmlns:w16cid", "http://schemas.microsoft.com/office/word/2016/wordml/cid"},
                      {"mc:Ignorable", "w16cid"}});
    for (const auto& e : entries)
        xml::write_empty(ids, "w16cid:commentId", {{"w16cid:paraId", e.para}, {"w16cid:durableId", e.durable}});
    xml::write_end(ids, "w16cid:commentsIds");
    package::add_relationship(main_rels, "http://schemas.microsoft.com/office/2016/09/relationships/commentsIds",
                              "commentsIds.xml", false);
    register_part(a, "word/commentsIds.xml", std::move(ids), std::string(WML_TYPE) + "commentsIds+xml", {});

    std::string cex(xml::XML_DECLARATION);
    xml::write_start(cex, "w16cex:commentsExtensible",
                     {{"xmlns:mc", MC_NS},
                      {"xmlns:w16cex", "http://schemas.microsoft.com/office/word/2018/wordml/cex"},
                      {"mc:Ignorable", "w16cex"}});
    // Runs over the same entries as the part before, so both carry the same durable ids in the
    // same order.
    for (const auto& e : entries) {
        std::vector<xml::Attr> attrs{{"w16cex:durableId", e.durable}};
        if (e.date)
            attrs.emplace_back("w16cex:dateUtc", *e.date);
        xml::write_empty(cex, "w16cex:commentExtensible", xml::Attrs(attrs));
    }
    xml::write_end(cex, "w16cex:commentsExtensible");
    package::add_relationship(main_rels, "http://schemas.microsoft.com/office/2018/08/relationships/commentsExtensible",
                              "commentsExtensible.xml", false);
    register_part(a, "word/commentsExtensible.xml", std::move(cex), std::string(WML_TYPE) + "commentsExtensible+xml",
                  {});
}

} // namespace

// Gives the id the text uses to refer to a note, adding its story to the list on first use. With a
// notice, the first story gets 2 and the next 3, and referring to the first again gives 2 once
// more.
std::uint32_t note_ref_id(WriteCtx& ctx, NoteKind kind, std::uint32_t story) {
    auto& refs = kind == NoteKind::Footnote ? ctx.footnote_refs : ctx.endnote_refs;
    std::size_t at = 0;
    while (at < refs.size() && refs[at] != story)
        ++at;
    if (at == refs.size())
        refs.push_back(story);
    std::uint32_t base = has_notice(*ctx.doc, kind) ? 2 : 1;
    return static_cast<std::uint32_t>(std::min<std::size_t>(at + base, UINT32_MAX));
}

// Runs after the document's text has been written, because the references gathered there decide
// which notes exist. Endnotes follow footnotes, so an endnote referred to inside a footnote is
// already listed when its part is made.
void notes_and_comments(WriteCtx& ctx, Assembly& a, PartRels& main_rels) {
    notes_part(ctx, a, main_rels, NoteKind::Footnote);
    notes_part(ctx, a, main_rels, NoteKind::Endnote);
    comments_parts(ctx, a, main_rels);
}

} // namespace scribola_docx::write
