// The glossary document: building blocks (AutoText, cover pages, gallery
// entries, placeholder texts) read as stories of their own, apart from the
// body's markers and ids.
#include "canonical.hpp"
#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "read/parts.hpp"
#include "scribola_docx/helpers.hpp"
#include "text_util.hpp"

namespace scribola_docx::read {

namespace {

// Turns the glossary part that the main part relates into a list of building blocks on ctx.doc.
// read_glossary parses the part, reads named entries that have a body through the same read_blocks
// and finish_story as the main story, and cuts their properties to length. The delicate point is
// the shared ReadCtx: StoryIds swaps the ids and open ranges out of it before the first entry and
// back in after the last. keep_glossary_fingerprint has to run after read_glossary, because it
// prints whatever list ctx.doc holds at that moment.
constexpr std::string_view GLOSSARY_LOG = "scribola_docx::read::glossary";
constexpr std::size_t MAX_ENTRIES = 10'000;
constexpr std::size_t MAX_NAME = 1024;
constexpr std::string_view GLOSSARY_TYPE = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.glossary+xml";

// A null element, a missing child and a missing w:val all give the empty string, so callers can
// pass on the result of a failed lookup unchecked.
std::string val_of(const El* el, std::string_view child) {
    const El* c = el ? el->child(child) : nullptr;
    return c ? std::string(c->attr("w:val").value_or("")) : std::string();
}

// Keeps the values in file order, dropping unknown ones and repeats: with "p" and "pg" allowed,
// the items p, x, pg, p give {p, pg}. A null list gives an empty vector.
std::vector<std::string> read_value_list(const El* list, std::string_view item,
                                    std::initializer_list<std::string_view> allowed) {
    std::vector<std::string> out;
    if (!list)
        return out;
    for (const El* e : list->elements()) {
        if (e->name != item)
            continue;
        auto v = e->attr("w:val");
        if (v && std::find(allowed.begin(), allowed.end(), *v) != allowed.end() &&
            std::find(out.begin(), out.end(), *v) == out.end())
            out.emplace_back(*v);
    }
    return out;
}

// The story readers' ids and open ranges, set aside while the glossary's
// entries are read.
struct StoryIds {
    decltype(ReadCtx::bookmarks) bookmarks;
    decltype(ReadCtx::permissions) permissions;
    decltype(ReadCtx::comment_ids) comment_ids;
    decltype(ReadCtx::ended_comments) ended_comments;
    decltype(ReadCtx::move_from_stack) move_from_stack, move_to_stack;
    decltype(ReadCtx::last_move_from) last_move_from, last_move_to;
    decltype(ReadCtx::move_names) move_names;
    decltype(ReadCtx::footnotes) footnotes, endnotes;

    // The same call serves both ways. The first, on a fresh StoryIds, leaves ctx with empty
    // tables; the second brings the old ones back and leaves the glossary's in this object, to go
    // with it. ctx.revisions is not among them, so revision() goes on numbering changes in the one
    // list of the document.
    void swap_with(ReadCtx& ctx) {
        std::swap(bookmarks, ctx.bookmarks);
        std::swap(permissions, ctx.permissions);
        std::swap(comment_ids, ctx.comment_ids);
        std::swap(ended_comments, ctx.ended_comments);
        std::swap(move_from_stack, ctx.move_from_stack);
        std::swap(move_to_stack, ctx.move_to_stack);
        std::swap(last_move_from, ctx.last_move_from);
        std::swap(last_move_to, ctx.last_move_to);
        std::swap(move_names, ctx.move_names);
        std::swap(footnotes, ctx.footnotes);
        std::swap(endnotes, ctx.endnotes);
    }
};

} // namespace

static const Rel* glossary_rel(const Rels& rels) {
    for (const auto& r : rels)
        if (!r.external && util::names_match(r.type, std::string(REL_BASE) + "glossaryDocument"))
            return &r;
    return nullptr;
}

// Kept whenever the file relates a glossary, also one that could not be
// read: its empty list then counts as what was read, so a save that finds the
// glossary unchanged carries the original part over.
void keep_glossary_fingerprint(ReadCtx& ctx, const Rels& rels) {
    if (!glossary_rel(rels))
        return;
    std::string print = canon::glossary_fingerprint(ctx.doc.glossary);
    ctx.doc.passthrough[std::string(canon::GLOSSARY_READ_KEY)] =
        scribola_doc::Bytes(std::vector<std::uint8_t>(print.begin(), print.end()));
}

bool read_glossary(ReadCtx& ctx, const Rels& rels) {
    const Rel* rel = glossary_rel(rels);
    // A glossary relationship that points back at the main part is refused, or the document would
    // be taken for its own glossary.
    if (!rel || core_base::text::ascii_iequal(rel->target, ctx.main_part))
        return false;
    auto type = package::content_type_of(content_types(ctx), rel->target);
    auto text = part_text(ctx, rel->target);
    if (!text)
        return false;
    auto root = xml::parse(*text);
    if (!root) {
        SEVO_WARN(GLOSSARY_LOG, "docx: ignoring unreadable glossary " + shown(rel->target) + ": " +
                              root.error().text());
        return false;
    }
    // A part with no declared content type is accepted on its root element alone; a declared type
    // has to match exactly.
    if (root->name != "w:glossaryDocument" || (type && *type != GLOSSARY_TYPE))
        return false;
    Rels own = package::read_rels(*ctx.parts, rel->target);

    // No path may leave the function between this swap and the one after the loop, or the
    // document's own bookmarks, notes and move ranges would be lost to the readers that follow.
    // That is why the checks that return false all come before it.
    StoryIds aside;
    aside.swap_with(ctx);
    std::vector<scribola_doc::BuildingBlock> entries;
    if (const El* parts = root->child("w:docParts"))
        for (const El* part : parts->elements()) {
            if (part->name != "w:docPart")
                continue;
            // The limit counts entries kept, not elements met, so skipped parts use up none of it.
            // The warning comes when 10,000 are kept and one more w:docPart follows.
            if (entries.size() >= MAX_ENTRIES) {
                SEVO_WARN(GLOSSARY_LOG, "docx: glossary has more than " + std::to_string(MAX_ENTRIES) +
                                      " entries; the rest are dropped");
                break;
            }
            const El* pr = part->child("w:docPartPr");
            scribola_doc::BuildingBlock bb;
            bb.name = first_chars(val_of(pr, "w:name"), MAX_NAME);
            const El* body = part->child("w:docPartBody");
            // Tested before read_blocks, so a skipped entry leaves no trace in ctx.
            if (bb.name.empty() || !body)
                continue;
            StoryState st;
            // Relationship ids inside an entry belong to the glossary part, so its own table is
            // passed and not the main part's.
            read_blocks(ctx, st, *body, own, bb.blocks, 0);
            finish_story(st, bb.blocks);
            if (bb.blocks.empty())
                continue;
            // pr cannot be null here, since a null one would have given an empty name; the
            // category can be, and val_of then yields empty strings.
            const El* category = pr ? pr->child("w:category") : nullptr;
            bb.gallery = first_chars(val_of(category, "w:gallery"), MAX_NAME);
            bb.category = first_chars(val_of(category, "w:name"), MAX_NAME);
            bb.description = first_chars(val_of(pr, "w:description"), MAX_NAME);
            bb.guid = first_chars(val_of(pr, "w:guid"), MAX_NAME);
            bb.style = first_chars(val_of(pr, "w:style"), MAX_NAME);
            bb.types = read_value_list(pr ? pr->child("w:types") : nullptr, "w:type",
                                  {"none", "normal", "autoExp", "toolbar", "speller", "formFld", "bbPlcHdr"});
            bb.behaviors = read_value_list(pr ? pr->child("w:behaviors") : nullptr, "w:behavior", {"content", "p", "pg"});
            entries.push_back(std::move(bb));
        }
    aside.swap_with(ctx);
    // Assigned only on success. A glossary without w:docParts also gets here and gives an empty
    // list and true.
    ctx.doc.glossary = std::move(entries);
    return true;
}

} // namespace scribola_docx::read
