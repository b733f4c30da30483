// Runs random scripts of editing commands with random JSON arguments on a
// small document holding runs, a list and a table. Nothing may crash; after
// every step the document stays sound (runs within their text, positions on
// character boundaries, the selection inside the document), and a step that
// changed the document is undone to exactly what was before and redone to
// exactly what it made.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_engine/session.hpp"
#include "jsonkit/value.hpp"

#include "byte_reader.hpp"

namespace {

using scribola_doc::Document;
using scribola_doc::Pos;
using scribola_engine::session::Session;

// A step picks its command as one byte modulo 134, so byte 0 and byte 134 both give "text.insert".
// Adding, removing or moving an entry changes which commands a stored input runs. One byte reaches
// at most 256 entries. The stated size must match the list: too large a number would compile and
// leave empty names at the end.
constexpr std::array<std::string_view, 134> IDS = {
    "text.insert",        "text.newParagraph",   "text.lineBreak",     "text.tab",
    "text.backTab",       "text.insertTab",      "text.backspace",     "text.delete",
    "text.deleteWordBack", "select.all",         "select.range",       "select.word",
    "select.sentence",    "select.paragraph",    "select.dragUnit",    "select.line",
    "select.text",        "select.collapse",     "edit.undo",          "edit.undoTo",
    "edit.undoHistory",   "edit.redo",           "edit.cut",           "edit.copy",
    "edit.spike",         "edit.insertSpike",    "edit.paste",         "edit.pasteText",
    "edit.pasteMerge",    "edit.clipboardItems", "edit.pasteClipboardItem", "edit.pasteAllClipboard",
    "edit.deleteClipboardItem", "edit.clearClipboard", "format.bold", "format.italic",
    "format.underline",   "format.strikethrough", "format.subscript",  "format.superscript",
    "format.allCaps",     "format.font",         "format.size",        "format.growFont",
    "format.shrinkFont",  "format.color",        "format.highlight",   "format.changeCase",
    "format.clear",       "format.spacing",      "format.position",    "format.charStyle",
    "format.set",         "para.alignLeft",      "para.alignCenter",   "para.justify",
    "para.align",         "para.indent",         "para.outdent",       "para.hangingIndent",
    "para.indents",       "para.lineSpacing",    "para.spacing",       "para.addSpaceBefore",
    "para.reset",         "para.style",          "para.normal",        "para.heading1",
    "para.bullets",       "para.numbering",      "para.multilevel",    "para.listLevel",
    "para.restartNumbering", "para.keepNext",    "para.outlineLevel",  "para.set",
    "styles.create",      "styles.modify",       "styles.delete",      "styles.setVisibility",
    "styles.apply",       "table.style",         "table.selectTable",  "table.selectRow",
    "table.selectColumn", "table.selectCell",    "table.newStyle",     "table.modifyStyle",
    "table.deleteStyle",  "text.nbsp",           "select.column",      "format.doubleUnderline",
    "para.rtl",           "para.single",         "para.double",        "format.hidden",
    "table.insertRowAbove",
    "table.insertRowBelow",
    "table.insertColumnLeft",
    "table.insertColumnRight",
    "table.deleteRow",
    "table.deleteColumn",
    "table.deleteTable",
    "table.deleteCells",
    "table.merge",
    "table.split",
    "table.splitTable",
    "table.look",
    "table.borders",
    "table.shading",
    "table.cellAlign",
    "insert.table",
    "insert.picture",
    "insert.shape",
    "insert.textBox",
    "insert.symbol",
    "insert.field",
    "insert.dateTime",
    "insert.dropCap",
    "insert.horizontalLine",
    "insert.link",
    "insert.removeLink",
    "insert.bookmark",
    "insert.deleteBookmark",
    "picture.size",
    "picture.crop",
    "picture.altText",
    "picture.reset",
    "references.caption",
    "references.toc",
    "references.updateToc",
    "references.removeToc",
    "references.updateFields",
    "tools.autocorrect",
};

// Names for arguments and for the members of nested objects alike. They are drawn without regard
// to the command or to the value that follows, so commands meet missing, needless and wrongly
// typed arguments.
constexpr std::array<std::string_view, 59> KEYS = {
    "text",  "kind",   "off",    "level", "value", "name",  "size",   "color",
    "font",  "unit",   "anchor", "focus", "pos",   "style", "id",     "on",
    "align", "left",   "right",  "first", "before", "after", "line",  "rule",
    "props", "n",      "index",  "html",  "case",  "position", "basedOn", "next",
    "type",  "hidden", "para",   "char",  "rows",  "cols",  "whole",  "extend",
    "instr",
    "result",
    "url",
    "data",
    "width",
    "height",
    "scale",
    "label",
    "columns",
    "headerRow",
    "bandedRows",
    "firstColumn",
    "enabled",
    "add",
    "remove",
    "from",
    "to",
    "top",
    "format",
};

// Strings come from this list and not from raw input, so they are all valid UTF-8. The last one
// starts with a two-byte character, which makes offset 1 in it a place where no position may
// stand.
constexpr std::array<std::string_view, 16> WORDS = {
    "",        "a",         "Heading1", "Normal",     "bullet", "numbered", "legal",   "green",
    "red",     "Title",     "x\ty",     "-",          "***",    "1.",       "<b>x</b>", "\xc3\xa9z",
};

// Makes a position that need not exist: an odd first byte gives a body block from 0 to 5 and an
// offset up to 11, which is past the end of "five six". Commands have to cope with such places.
Pos pos(ByteReader& r) {
    const std::uint8_t f = r.byte();
    if (f & 1)
        return Pos::body(r.byte() % 6, r.byte() % 12);
    // A place inside the table's cells.
    scribola_doc::Pos p = Pos::body(2, r.byte() % 6);
    // Replaces the one-step path with four steps: block 2, where the start document has its table,
    // then a row and a column that fit its 3 by 3 cells, then a block in the cell.
    p.path = scribola_doc::Path{2, std::uint32_t(r.byte() % 3), std::uint32_t(r.byte() % 3),
                                 std::uint32_t(r.byte() % 2)};
    return p;
}

// Writes a position in the shape commands take as an argument; offset 3 in the second cell of the
// first row becomes {"path":[2,0,1,0],"off":3}.
jsonkit::Value pos_value(const Pos& p) {
    jsonkit::Array path;
    for (std::size_t i = 0; i < p.path.size(); ++i)
        path.emplace_back(std::int64_t(p.path[i]));
    jsonkit::Object o;
    o.set("path", jsonkit::Value(std::move(path)));
    o.set("off", jsonkit::Value(std::int64_t(p.off)));
    return jsonkit::Value(std::move(o));
}

// Builds a random argument. Remainders 8 and 9 both fall to the default, so small whole numbers
// come up more often. Once the input is used up every byte reads as 0, which gives false, so
// building ends by itself.
jsonkit::Value value(ByteReader& r, int depth) {
    switch (r.byte() % 10) {
    case 0: return jsonkit::Value(bool(r.byte() & 1));
    // Gives -8 to 247, so that counts, levels and offsets also come in negative.
    case 1: return jsonkit::Value(std::int64_t(r.byte()) - 8);
    // The value is handed over without passing through JSON text, so NaN and infinity, which JSON
    // cannot write, still reach the commands.
    case 2: return jsonkit::Value(double(r.num()));
    case 3: return jsonkit::Value(std::string(WORDS[r.byte() % WORDS.size()]));
    case 4: return pos_value(pos(r));
    case 5: return jsonkit::Value();
    case 6:
        // The outermost value has depth 0, so containers nest three deep and one at depth 3 stays
        // empty. This bounds the recursion whatever the input says.
        if (depth < 3) {
            jsonkit::Object o;
            for (int k = r.byte() % 4; k > 0; --k)
                o.set(std::string(KEYS[r.byte() % KEYS.size()]), value(r, depth + 1));
            return jsonkit::Value(std::move(o));
        }
        return jsonkit::Value(jsonkit::Object{});
    case 7:
        if (depth < 3) {
            jsonkit::Array a;
            for (int k = r.byte() % 4; k > 0; --k)
                a.push_back(value(r, depth + 1));
            return jsonkit::Value(std::move(a));
        }
        return jsonkit::Value(jsonkit::Array{});
    default: return jsonkit::Value(std::int64_t(r.byte() % 10));
    }
}

// The document every input starts from. Building it (its built-in style sheet
// above all) cost more than a short script; a copy shares its parts and each
// edit copies what it writes, as it does on any document.
Document build_start() {
    // Each line becomes a paragraph, one of them empty. The bold range covers "two", so the first
    // paragraph has more than one run from the start.
    Document d = Document::from_text("One two. Three four.\nfive six\n\nseven");
    (void)d.format_range(Pos::body(0, 4), Pos::body(0, 7),
                         [&](scribola_doc::props::CharProps& c) { c.bold = true; });
    // The table goes in as block 2, the index that pos() has built in; moving it here means
    // changing it there.
    scribola_doc::Table t = scribola_doc::Table::new_(3, 3, 300);
    (void)d.insert_block(scribola_doc::StoryRef::body(), scribola_doc::Path{2},
                         scribola_doc::Block(std::move(t)));
    return d;
}

// Built on the first call and then shared by every input in the process, so it must stay
// unchanged. The const reference makes each session work on its own document.
const Document& start() {
    static const Document d = build_start();
    return d;
}

// Aborts if the document or the selection breaks a rule that must hold after any command,
// including one that failed or did nothing.
void check_sound(const Session& s) {
    const Document& d = s.document;
    if (d.body.empty())
        std::abort();
    // Goes through every story, not only the body, and each path listed for a paragraph must
    // really lead to one.
    for (const auto story : d.all_stories())
        for (const auto& path : d.para_paths(story)) {
            const auto* b = d.block(story, path);
            const auto* p = b ? b->para() : nullptr;
            if (!p)
                std::abort();
            // Runs may cover less than the text but never more: for a text of 8, runs of 4 and 3
            // pass and runs of 4 and 5 abort.
            std::size_t sum = 0;
            for (const auto& run : p->runs)
                sum += run.len;
            if (sum > p->text.size())
                std::abort();
        }
    // Both ends are checked, as a command may move one and leave the other in text that is gone.
    // The null test must come first, since the boundary test needs the paragraph.
    for (const Pos& p : {s.selection.anchor, s.selection.focus}) {
        const auto* para = d.para_at(p);
        if (!para || !para->is_boundary(p.off))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader r{data, size, 1e30f, 4.0f};
    Session s(start());
    // At most 24 commands run, which bounds the time for one input. The input is tested only
    // between steps, so the last command may get arguments made of the zeros read after the end.
    for (int step = 0; step < 24 && r.n > 0; ++step) {
        const std::string_view id = IDS[r.byte() % IDS.size()];
        jsonkit::Object args;
        for (int k = r.byte() % 5; k > 0; --k)
            args.set(std::string(KEYS[r.byte() % KEYS.size()]), value(r, 0));
        // The state must be saved before the command runs: the document and selection to compare
        // with after undo, and the stack size to tell whether the command recorded an undo step.
        const Document before = s.document;
        const auto sel_before = s.selection;
        const std::size_t undo_before = s.undo_stack.size();
        (void)s.run(id, jsonkit::Value(std::move(args)));
        check_sound(s);
        // These commands move through the history themselves. An undo run after "edit.undo" would
        // go one step further back instead of returning to the saved state, so only soundness is
        // checked for them.
        if (id == "edit.undo" || id == "edit.redo" || id == "edit.undoTo")
            continue;
        // Both conditions are needed. If the stack did not grow, one undo could take back more
        // than this step, and if the content is the same there is no change to test.
        if (s.undo_stack.size() > undo_before &&
            !s.document.same_content(before)) {
            // Saved before the undo below, as the redo has to arrive at exactly this state.
            const Document after = s.document;
            const auto sel_after = s.selection;
            // The order matters: the undo runs first and the comparisons then look at what it
            // left. The selection has to come back as well as the content.
            if (!s.run("edit.undo", jsonkit::Value(jsonkit::Object{})).ok() ||
                !s.document.same_content(before) ||
                !(s.selection == sel_before))
                std::abort();
            // Besides testing redo, this puts the edited document and selection back, so the next
            // step goes on from the command's result.
            if (!s.run("edit.redo", jsonkit::Value(jsonkit::Object{})).ok() ||
                !s.document.same_content(after) ||
                !(s.selection == sel_after))
                std::abort();
        }
    }
    return 0;
}
