// The footnotes and endnotes parts: separator notes and ordinary notes.
#include "core_telemetry/log.hpp"
#include "read/story.hpp"

namespace scribola_docx::read {

// Reads one notes part, footnotes or endnotes by a flag, into the document, and logs parts that
// could not be read. Notes with a type other than "normal" fill the separator slots; the others
// become document parts of their own, and the context's map leads from the id in the file to the
// part's index. A missing part counts as success. The context carries in_separator and
// current_note only while read_blocks runs, so both must be cleared before the next note.
void warn_unreadable(std::string_view label, const DocxError& error) {
    SEVO_WARN("scribola_docx::read", "docx: ignoring unreadable " + std::string(label) + ": " + error.text());
}

DocxResult<void> read_notes_part(ReadCtx& ctx, std::string_view part, bool footnotes) {
    using scribola_doc::PartKind;
    using scribola_doc::para::NoteKind;
    const auto* bytes = ctx.parts ? package::find_part_ci(*ctx.parts, part) : nullptr;
    if (!bytes)
        return {};
    SEVO_TRY(El root, xml::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
    Rels rels = package::read_rels(*ctx.parts, part);
    const std::string_view note_name = footnotes ? "w:footnote" : "w:endnote";
    auto& map = footnotes ? ctx.footnotes : ctx.endnotes;
    for (const auto& node : root.children) {
        const El* note = node.element();
        if (!note || note->name != note_name)
            continue;
        auto type = note->attr("w:type");
        if (type && *type != "normal") {
            auto& seps = footnotes ? ctx.doc.footnote_separators : ctx.doc.endnote_separators;
            std::optional<Blocks>* slot = nullptr;
            if (*type == "separator")
                slot = &seps.mut().separator;
            else if (*type == "continuationSeparator")
                slot = &seps.mut().continuation_separator;
            else if (*type == "continuationNotice")
                slot = &seps.mut().continuation_notice;
            // Unknown types are skipped, and the first separator of each kind wins over later
            // ones.
            if (!slot || *slot)
                continue;
            StoryState st;
            Blocks blocks;
            ctx.in_separator = true;
            read_blocks(ctx, st, *note, rels, blocks, 0);
            ctx.in_separator = false;
            finish_story(st, blocks);
            // A separator that is present but empty holds one blank paragraph instead of no
            // blocks.
            if (blocks.empty())
                blocks.push_back(scribola_doc::para_block(Paragraph()));
            *slot = std::move(blocks);
            continue;
        }
        auto id = xml::parse_number(note->attr("w:id").value_or(""));
        if (!id)
            continue;
        // The cap counts all parts of the document, not just notes; reaching it ends the loop and
        // keeps what was read so far.
        if (ctx.doc.parts.size() >= 50000)
            break;
        // The part is added before its content is read, because current_note needs the index while
        // read_blocks runs.
        std::uint32_t story = ctx.doc.add_part(footnotes ? PartKind::Footnote : PartKind::Endnote, {});
        ctx.current_note = ReadCtx::CurrentNote{footnotes ? NoteKind::Footnote : NoteKind::Endnote, story};
        StoryState st;
        Blocks blocks;
        read_blocks(ctx, st, *note, rels, blocks, 0);
        ctx.current_note.reset();
        finish_story(st, blocks);
        if (!blocks.empty())
            ctx.doc.parts[story].blocks = std::move(blocks);
        // When an id is repeated, the map points to the last note that had it.
        map[*id] = story;
    }
    return {};
}

} // namespace scribola_docx::read
