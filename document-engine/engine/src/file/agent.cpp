// The agent commands: an automated client reads the document as data (its
// structure, one story's text, one paragraph with its effective formatting,
// the selection, the pages) and may replace the body with plain text. The
// reading commands change nothing but the layout they may compute.
#include <cmath>

#include "file/handlers.hpp"
#include "scribola_doc/fragment.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/format.hpp"
#include "scribola_engine/json/blocks.hpp"
#include "scribola_engine/json/char_props.hpp"
#include "scribola_engine/json/document.hpp"
#include "scribola_engine/json/objects.hpp"
#include "scribola_engine/json/para_format.hpp"
#include "scribola_engine/json/para_props.hpp"
#include "scribola_engine/json/primitives.hpp"
#include "scribola_engine/json/results.hpp"
#include "scribola_engine/json/section.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/hit.hpp"

namespace scribola_engine::cmd::file {

namespace {

using scribola_doc::Paragraph;
using scribola_doc::StoryRef;
using scribola_doc::props::CharProps;
using scribola_doc::props::ParaProps;

// Answers list at most this many body blocks, whatever the document's length.
constexpr std::size_t INSPECT_BLOCK_LIMIT = 2000;

jsonkit::Value u64_value(std::size_t n) {
    return jsonkit::Value(static_cast<std::uint64_t>(n));
}

// Drops one final newline and no more, so empty paragraphs at the end still show: "a\n\n" becomes
// "a\n".
std::string story_text(const scribola_doc::Blocks& blocks, scribola_doc::TextMode mode) {
    std::string out;
    scribola_doc::blocks_text(blocks, out, 0, mode);
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The first object that can't be written as JSON fails the whole list, and with it the command
// that asked for it.
core_base::Result<jsonkit::Value, CmdError> objects_value(const Paragraph& p) {
    jsonkit::Array a;
    a.reserve(p.objects.size());
    for (const auto& obj : p.objects) {
        auto v = json::inline_object_to_value(obj);
        if (!v.ok())
            return core_base::err(CmdError::failed(std::move(v).error()));
        a.push_back(std::move(v).value());
    }
    return jsonkit::Value(std::move(a));
}

// Describes a table by its size, its style and the text of its cells. Only paragraphs directly in
// a cell count towards its text; a table nested in the cell is passed over.
jsonkit::Value table_summary(const scribola_doc::Table& t, std::size_t index) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(t.rows.size());
    for (const auto& row : t.rows) {
        std::vector<std::string>& cells = rows.emplace_back();
        cells.reserve(row.cells.size());
        for (const auto& cell : row.cells) {
            std::string text;
            // A flag rather than a test for empty text, so that an empty first paragraph still
            // counts as a line: "" and "x" give "\nx".
            bool first = true;
            for (const auto& b : cell.blocks)
                if (const Paragraph* p = b->para()) {
                    if (!first)
                        text += '\n';
                    text += p->plain_text();
                    first = false;
                }
            cells.push_back(std::move(text));
        }
    }
    jsonkit::Object o;
    o.reserve(6);
    o.push("index", u64_value(index));
    o.push("type", "table");
    o.push("rows", u64_value(t.rows.size()));
    o.push("cols", static_cast<std::uint64_t>(t.cols()));
    o.push("style", json::string_to_value(t.props.style));
    o.push("cells", json::items_to_value(rows));
    return jsonkit::Value(std::move(o));
}

// Describes one body paragraph briefly. Entries at their default value are left out, so a reader
// must take a missing "props", "list" or "runs" as plain. `index` is the block's place in the
// body, which document_paragraph takes as its path.
core_base::Result<jsonkit::Value, CmdError> paragraph_summary(const Paragraph& p, std::size_t index,
                                                              bool with_text) {
    jsonkit::Object o;
    o.reserve(10);
    o.push("index", u64_value(index));
    o.push("type", "paragraph");
    o.push("style", json::str_to_value(p.props.style ? *p.props.style : std::string_view("Normal")));
    // The length is that of the stored text and is given even when the text itself isn't asked
    // for.
    o.push("len", u64_value(p.text.size()));
    if (with_text)
        o.push("text", p.plain_text());
    // A numbering with num 0 stands for no list, so it gets no entry.
    if (p.props.numbering && p.props.numbering->num != 0)
        o.push("list", jsonkit::Value(jsonkit::Object{
                           {"num", static_cast<std::uint64_t>(p.props.numbering->num)},
                           {"level", static_cast<std::uint64_t>(p.props.numbering->level)}}));
    if (!(p.props == ParaProps{}))
        o.push("props", json::para_props_to_value(p.props));
    // The formatted runs, as run summaries are written everywhere: {start, len, props}.
    // A paragraph lists its first 50, which keeps a pasted paragraph of
    // thousands of runs from swelling the answer.
    constexpr std::size_t RUNS_LISTED = 50;
    jsonkit::Array runs;
    // Where the current run starts. It must move on past plain runs too, although they aren't
    // listed: a plain run of 5 followed by a bold one of 3 gives a single entry with start 5 and
    // len 3.
    std::size_t at = 0;
    for (const auto& r : p.runs) {
        // The limit counts listed runs only; plain ones in between don't use it up.
        if (runs.size() >= RUNS_LISTED)
            break;
        if (!(r.props == CharProps{}))
            runs.push_back(
                jsonkit::Value(jsonkit::Object{{"start", u64_value(at)},
                                               {"len", u64_value(r.len)},
                                               {"props", json::char_props_to_value(r.props)}}));
        at += r.len;
    }
    if (!runs.empty())
        o.push("runs", std::move(runs));
    if (!p.objects.empty()) {
        auto objects = objects_value(p);
        if (!objects.ok())
            return core_base::err(std::move(objects).error());
        o.push("objects", std::move(objects).value());
    }
    // Only a flag here; document_paragraph gives the section's properties in full.
    if (p.section)
        o.push("sectionBreak", true);
    return jsonkit::Value(std::move(o));
}

} // namespace

// The pointer returned leads into the layout that `hold` owns, so the caller must keep `hold` for
// as long as it uses the pages. Null means there are no pages to show, and callers answer with
// zero pages or empty lists instead of an error.
const scribola_layout::DocLayout* paged_layout(Session& s,
                                               std::shared_ptr<const session::DocLayout>& hold) {
    hold = s.fresh_layout(s.typing_word());
    return hold ? session::pages_of(*hold) : nullptr;
}

// JSON has no way to write an infinite or undefined number, so such a time becomes null, as does a
// missing layout.
jsonkit::Value layout_ms(const scribola_layout::DocLayout* pages) {
    return pages && std::isfinite(pages->elapsed_ms) ? jsonkit::Value(pages->elapsed_ms)
                                                     : jsonkit::Value(nullptr);
}

// Gathers the whole picture of a document in one answer. The block limit holds for "blocks" alone:
// pages, words, parts and sections still cover the full document, so they can speak of blocks that
// aren't listed.
CmdResult document_inspect(Session& s, const jsonkit::Value& args) {
    // Text is included unless the client turns it off. The switch affects body paragraphs only;
    // table cells and parts keep theirs.
    const bool with_text = p::boolean(args, "text").value_or(true);
    const scribola_doc::Document& d = s.document;
    jsonkit::Array blocks;
    const std::size_t shown = std::min(d.body.size(), INSPECT_BLOCK_LIMIT);
    blocks.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i) {
        const scribola_doc::Block& b = *d.body[i];
        if (const auto* t = b.table()) {
            // Both kinds of block pass on `i`, so an entry's index is its place in the body.
            blocks.push_back(table_summary(*t, i));
        } else if (const auto* p = b.para()) {
            auto v = paragraph_summary(*p, i, with_text);
            if (!v.ok())
                return core_base::err(std::move(v).error());
            blocks.push_back(std::move(v).value());
        }
    }
    jsonkit::Array parts;
    parts.reserve(d.parts.size());
    // Parts are read in the mode that takes all text, where document_text asks for the text
    // without deletions; the two can differ for the same story while changes are tracked.
    for (const auto& [id, part] : d.parts)
        parts.push_back(jsonkit::Value(
            jsonkit::Object{{"id", static_cast<std::uint64_t>(id)},
                            {"kind", json::part_kind_to_value(part.kind)},
                            {"text", story_text(part.blocks, scribola_doc::TextMode::All)}}));
    jsonkit::Array sections;
    // "endBlock" is the index that sections() gives for the section, and it can lie beyond the
    // last block listed above.
    for (const auto& [end, props] : d.sections())
        sections.push_back(jsonkit::Value(jsonkit::Object{
            {"endBlock", u64_value(end)}, {"props", json::section_props_to_value(*props)}}));
    // Has to live until the page count is read below.
    std::shared_ptr<const session::DocLayout> hold;
    const auto* pages = paged_layout(s, hold);

    jsonkit::Object o;
    o.reserve(12);
    o.push("blocks", std::move(blocks));
    o.push("parts", std::move(parts));
    o.push("selection",
           jsonkit::Value(jsonkit::Object{{"anchor", json::pos_to_value(s.selection.anchor)},
                                          {"focus", json::pos_to_value(s.selection.focus)},
                                          {"text", s.selected_text()}}));
    // 0 stands for "no layout", not for an empty document.
    o.push("pages", u64_value(pages ? pages->pages.size() : 0));
    o.push("words", u64_value(d.story_word_count(StoryRef::body())));
    o.push("sections", std::move(sections));
    o.push("comments", u64_value(d.comments->size()));
    o.push("trackChanges", d.settings->track_changes);
    o.push("properties", json::core_props_to_value(*d.core));
    o.push("canUndo", !s.undo_stack.empty());
    o.push("canRedo", !s.redo_stack.empty());
    return jsonkit::Value(std::move(o));
}

// An agent's story is the body when it names none (or none that reads),
// where other commands take the caret's: an agent reads the document as
// data, and its answer must not hang on where the user last clicked (a
// caret left in a header would answer with the header's text).
CmdResult document_text(Session& s, const jsonkit::Value& args) {
    // A story that isn't in the document answers with empty text rather than an error.
    const scribola_doc::Blocks* blocks = s.document.story(story_param(s, args, StoryRef::body()));
    return jsonkit::Value(jsonkit::Object{
        {"text",
         blocks ? story_text(*blocks, scribola_doc::TextMode::WithoutDeletions) : std::string()}});
}

CmdResult document_paragraph(Session& s, const jsonkit::Value& args) {
    // Without a path, the story's first block is meant. Indices that don't read as a path are
    // refused instead of falling back to it.
    scribola_doc::Path path{0};
    if (const jsonkit::Value* v = args.get("path")) {
        auto ix = json::indices_from_value(*v);
        if (!ix.ok())
            return core_base::err(CmdError::bad_params(ix.error().text()));
        path = scribola_doc::Path(std::move(ix).value());
    }
    // The body by default, as for `document.text`.
    const auto* block = s.document.block(story_param(s, args, StoryRef::body()), path);
    // A path that leads nowhere and one that leads to a table are treated alike: neither gives a
    // paragraph.
    const Paragraph* p = block ? block->para() : nullptr;
    if (!p)
        return core_base::err(CmdError::bad_params("no paragraph there"));

    jsonkit::Array runs;
    runs.reserve(p->runs.size());
    // Unlike the summary in document_inspect, this lists every run, plain ones too and without a
    // limit. Only lengths are given, so a client finds where a run starts by adding up those
    // before it; leaving out a plain run would shift all the later ones.
    for (const auto& r : p->runs) {
        jsonkit::Object run{{"len", u64_value(r.len)}};
        if (!(r.props == CharProps{}))
            run.push("props", json::char_props_to_value(r.props));
        runs.push_back(jsonkit::Value(std::move(run)));
    }
    jsonkit::Object para;
    para.reserve(6);
    // The text as stored, not plain_text(), because the run lengths above are measured on it.
    para.push("text", p->text);
    para.push("runs", std::move(runs));
    if (!(p->props == ParaProps{}))
        para.push("props", json::para_props_to_value(p->props));
    if (!(p->mark == CharProps{}))
        para.push("mark", json::char_props_to_value(p->mark));
    if (!p->objects.empty()) {
        auto objects = objects_value(*p);
        if (!objects.ok())
            return core_base::err(std::move(objects).error());
        para.push("objects", std::move(objects).value());
    }
    if (p->section)
        para.push("section", json::section_props_to_value(*p->section));
    // "props" holds what the paragraph sets itself, while "resolved" is the format that comes out
    // once the document's styles are taken into account, so it is there even when "props" is left
    // out.
    return jsonkit::Value(jsonkit::Object{
        {"paragraph", jsonkit::Value(std::move(para))},
        {"resolved", json::para_format_to_value(s.document.styles->resolve_para_in(p->props))}});
}

// Takes the usual selection answer and adds the selected text and the formatting state to it.
CmdResult document_selection(Session& s, const jsonkit::Value&) {
    jsonkit::Value out = sel_result(s);
    if (jsonkit::Object* o = out.as_object()) {
        o->push("text", s.selected_text());
        o->push("format", format::state(s));
    }
    return out;
}

// Lists the pages with their size and content, and where the caret falls on them. Without a layout
// it still succeeds, with no pages and null for the caret and the time.
CmdResult document_layout(Session& s, const jsonkit::Value&) {
    std::shared_ptr<const session::DocLayout> hold;
    const auto* layout = paged_layout(s, hold);
    jsonkit::Array pages;
    jsonkit::Value caret(nullptr);
    if (layout) {
        pages.reserve(layout->pages.size());
        for (const auto& page : layout->pages) {
            std::uint64_t lines = 0;
            for (const auto& item : page.items)
                if (const auto* l = std::get_if<scribola_layout::Placed::Lines>(&item.v))
                    lines += l->end - l->first;
            // Null tells a page without a header or footer story from one whose story has the id
            // 0.
            auto story_id = [](const std::optional<std::uint32_t>& id) {
                return id ? jsonkit::Value(static_cast<std::uint64_t>(*id))
                          : jsonkit::Value(nullptr);
            };
            jsonkit::Object o;
            o.reserve(8);
            // The number shown on the page, which needn't be its place in the list.
            o.push("number", static_cast<std::uint64_t>(page.number));
            o.push("w", static_cast<double>(page.width));
            o.push("h", static_cast<double>(page.height));
            o.push("section", u64_value(page.section));
            o.push("lines", lines);
            o.push("firstBlock", u64_value(page.first_block));
            o.push("header", story_id(page.header_story));
            o.push("footer", story_id(page.footer_story));
            pages.push_back(jsonkit::Value(std::move(o)));
        }
        // "page" is an index into the list of pages, starting at 0, and not the shown number. The
        // caret stays null when the layout can't place the focus, and the page hint goes along
        // with the position as it does for bookmarks.
        if (auto c = layout->caret_on(s.selection.focus, s.page_hint()))
            caret = jsonkit::Value(jsonkit::Object{{"page", u64_value(c->page)},
                                                   {"x", static_cast<double>(c->x)},
                                                   {"y", static_cast<double>(c->y)},
                                                   {"h", static_cast<double>(c->height)}});
    }
    return jsonkit::Value(jsonkit::Object{
        {"pages", std::move(pages)}, {"caret", std::move(caret)}, {"ms", layout_ms(layout)}});
}

// Replaces the body and answers with the new selection. The text is read first, so a call without
// it fails before anything has changed.
CmdResult document_set_text(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const std::string_view text, p::req_str(args, "text"));
    // Only the body is taken from the document built here; headers, styles, properties and
    // settings stay those of the open document.
    s.document.body = scribola_doc::Document::from_text(text).body;
    s.added_objects.clear();
    s.block_selection.reset();
    // The old selection may point at blocks that are gone, so the caret goes to the start of the
    // body. This has to follow the replacement, since start_of looks at the new blocks.
    s.selection = session::Selection::caret(s.document.start_of(StoryRef::body()));
    return sel_result(s);
}

} // namespace scribola_engine::cmd::file
