// The accessibility checker: findings about what makes the main text hard
// to use with a screen reader or hard to read (alternative texts, floating
// objects, empty paragraphs for spacing, skipped heading levels, vague link
// texts, low contrast, tables without headers or with spacing rows), each
// with a hint and, where one exists, a command that fixes it.
#include <cmath>
#include "scribola_doc/object_helpers.hpp"
#include <cstdio>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "review/accessibility.hpp"
#include "scribola_doc/graphic.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/json/results.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::accessibility {

using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;

namespace {

// Applied in order of discovery, before sorting. Once 1000 findings are held, add drops every
// later one, whatever its severity.
constexpr std::size_t COLLECT_LIMIT = 1000;
// Applied after sorting, so the cut takes the mildest of the collected findings first.
constexpr std::size_t RESULT_LIMIT = 500;
// Limits how many columns check_table tests for emptiness; with 70 columns, the last 7 are not
// looked at.
constexpr std::size_t COLUMN_LIMIT = 63;

using Findings = std::vector<jsonkit::Value>;

// Text made up only of white space counts as blank, so an alternative text or title of a few
// spaces is treated as not given.
bool blank(std::string_view t) { return core_base::text::trim_white_space(t).empty(); }

// One finding before it becomes JSON. The call sites fill it by position, so reordering or
// inserting fields changes what every one of them means.
struct Finding {
    // "error", "warning" or "tip"; check sorts by these exact strings, and anything else ranks
    // with the tips.
    const char* kind;
    const char* rule;
    std::string issue;
    std::optional<std::string> what;
    // Path of the paragraph or table concerned; left out for findings about the document as a
    // whole.
    std::optional<Path> where;
    std::optional<Pos> pos;
    // Asks for a selection as well as a position; it has no effect unless pos is set.
    bool select = false;
    std::optional<std::string> fix;
    std::optional<jsonkit::Value> action;
};

// Turns a finding into a JSON object and appends it. It takes the finding by value because the
// issue text and action are moved out. Optional parts that aren't set leave their key out instead
// of writing null, so readers must test for presence.
void add(Findings& out, Finding f) {
    if (out.size() >= COLLECT_LIMIT)
        return;
    jsonkit::Object o;
    o.push("kind", jsonkit::Value(f.kind));
    o.push("rule", jsonkit::Value(f.rule));
    o.push("issue", jsonkit::Value(std::move(f.issue)));
    if (f.what)
        o.push("what", jsonkit::Value(*f.what));
    if (f.where)
        o.push("where", json::numbers_to_value(f.where->ix));
    if (f.pos)
        o.push("pos", pos_json(*f.pos));
    if (f.select && f.pos) {
        // The selection starts at the finding's position and its focus lies 3 further on in the
        // same paragraph. Only object_rules asks for one, with the object's own offset as the
        // start.
        Pos end = *f.pos;
        end.off += 3;
        jsonkit::Object sel;
        sel.push("anchor", pos_json(*f.pos));
        sel.push("focus", pos_json(end));
        o.push("select", jsonkit::Value(std::move(sel)));
    }
    if (f.fix)
        o.push("fix", jsonkit::Value(*f.fix));
    if (f.action)
        o.push("action", std::move(*f.action));
    out.push_back(jsonkit::Value(std::move(o)));
}

// Builds the command a user can run to fix a finding. The params must match what the named command
// expects, as nothing here checks them.
jsonkit::Value action(const char* label, const char* command, jsonkit::Value params) {
    jsonkit::Object a;
    a.push("label", jsonkit::Value(label));
    a.push("command", jsonkit::Value(command));
    a.push("params", std::move(params));
    return jsonkit::Value(std::move(a));
}

// Tells whether a text box's story can speak for itself. A table in it counts as text even if its
// cells are empty, and an id without a part counts as no text.
bool story_has_text(const scribola_doc::Document& d, std::uint32_t id) {
    const auto it = d.parts.find(id);
    if (it == d.parts.end())
        return false;
    for (const auto& b : it->second.blocks)
        if (b->table() || (b->para() && !blank(b->para()->text)))
            return true;
    return false;
}

// Reports missing alternative texts and floating placement for each object in the paragraph; one
// object can yield both findings.
void object_rules(const scribola_doc::Document& d, const Paragraph& p, const Path& path,
                  Findings& out) {
    for (std::size_t off : p.object_offsets()) {
        const InlineObject* o = p.object_at(off);
        const scribola_doc::para::Float* f = o ? scribola_doc::para::placement_of(*o) : nullptr;
        // Objects without a placement record, marked decorative or hidden are skipped for both
        // rules, so a decorative picture gets no floating tip either.
        if (!f || f->alt.decorative || f->hidden)
            continue;
        // Ink is handwriting, not a picture to describe: strokes drawn as
        // freeforms and ink drawings read from a file alike.
        const auto* shape = o->as<InlineObject::Shape>();
        if (shape && shape->freeform && shape->freeform->ink)
            continue;
        if (const auto* g = o->as<InlineObject::Graphic>();
            g && g->graphic && g->graphic->kind == scribola_doc::graphic::GraphicKind::Ink)
            continue;
        std::string what = "picture";
        bool chart = false;
        std::string legacy;
        if (const auto* i = o->as<InlineObject::Image>()) {
            what = i->ole ? "object" : "picture";
            legacy = i->alt;
        } else if (const auto* g = o->as<InlineObject::Graphic>()) {
            what = "chart";
            chart = true;
            legacy = g->alt;
        } else if (shape) {
            what = shape->story ? "textBox" : "shape";
        } else {
            what = "group";
        }
        const Pos at{StoryRef::body(), path, off};
        // A picture's own alt text (what insert.picture's "alt" sets, and
        // what files bring) describes it as well as the Alt Text record.
        bool described = !blank(f->alt.text) || !blank(f->alt.title) || !blank(legacy);
        // A text box with content needs no alternative text, since its own text can be read out. A
        // shape without a story still needs one.
        if (!described && shape && shape->story)
            described = story_has_text(d, *shape->story);
        if (!described)
            add(out, {"error", "altText",
                      chart ? "Chart or diagram has no alternative text" : "Missing alternative text",
                      what, path, at, true,
                      "Describe it in the Alt Text pane (object.altText), or mark it decorative",
                      action("Mark as decorative", "object.altText",
                             jsonkit::Value(jsonkit::Object{{"decorative", true}}))});
        if (f->wrap != scribola_doc::para::WrapMode::Inline) {
            std::optional<jsonkit::Value> act;
            // Charts get the same hint as other objects but no command to run with it.
            if (!chart)
                act = action("In Line with Text", "arrange.wrap",
                             jsonkit::Value(jsonkit::Object{{"wrap", "inline"}}));
            add(out, {"tip", "floating",
                      "Object isn't in line with text, so its reading order is unclear", what, path,
                      at, true, "Place it in line with text (Layout › Wrap Text)", std::move(act)});
        }
    }
}

// Consecutive empty paragraphs at the top level of the body, gathered by check. A count of 0 means
// no run is open.
struct BlankRun {
    std::optional<Path> first;
    std::uint32_t last = 0;
    std::size_t count = 0;
};

// Closes the current run: reports it if it has three or more paragraphs, then resets it either
// way. Calling it with no open run does nothing. Empty blocks 4, 5 and 6 give "3 empty paragraphs
// in a row", placed at block 4.
void report_blank_run(BlankRun& run, Findings& out) {
    if (run.count >= 3 && run.first)
        add(out, {"tip", "blankParagraphs", std::to_string(run.count) + " empty paragraphs in a row",
                  std::nullopt, *run.first, Pos{StoryRef::body(), *run.first, 0}, false,
                  "Use Space Before/After (Layout › Paragraph) or a page break instead of empty "
                  "paragraphs",
                  std::nullopt});
    run = {};
}

// Converts one sRGB byte to linear light from 0 to 1. Bytes up to 10 take the straight part (10 /
// 255 is about 0.039) and 11 upwards the power curve.
double channel(unsigned byte) {
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance, from 0 for black to 1 for white. Red is in the lowest byte, then green, then
// blue, which must match the order used by packed.
double luminance(std::uint32_t packed) {
    return 0.2126 * channel(packed & 0xFF) + 0.7152 * channel((packed >> 8) & 0xFF) +
           0.0722 * channel((packed >> 16) & 0xFF);
}

std::uint32_t packed(const scribola_doc::props::Rgb& c) {
    // Pure red gives 255, pure green 65280 and pure blue 16711680.
    return c.r + 256u * c.g + 65536u * c.b;
}

// Finds the innermost table cell holding a paragraph, or returns null when the path isn't inside a
// table. The table pointer is set only on success, so callers may read it only when a cell came
// back.
const scribola_doc::table::Cell* cell_of(const scribola_doc::Document& d, const Path& path,
                                         const scribola_doc::Table** table) {
    if (path.size() <= 3)
        return nullptr;
    // The last three steps of a path inside a table are row, cell and block. For {4, 1, 2, 0} the
    // table is at {4}, the row is 1 and the cell is 2.
    const Path tp(std::vector<std::uint32_t>(path.ix.begin(), path.ix.end() - 3));
    const auto* b = d.block(StoryRef::body(), tp);
    const auto* t = b ? b->table() : nullptr;
    const std::uint32_t r = path[path.size() - 3], c = path[path.size() - 2];
    if (!t || r >= t->rows.size() || c >= t->rows[r].cells.size())
        return nullptr;
    *table = t;
    return &t->rows[r].cells[c];
}

// Compares the text colour of each run with the background behind it and reports at most one
// finding per paragraph. The fallback background is the cell's shading, then the table's, then the
// page colour, then white.
void contrast_rule(const scribola_doc::Document& d, const Paragraph& p, const Path& path,
                   Findings& out) {
    scribola_doc::props::Rgb base{255, 255, 255};
    if (d.settings->page_color)
        base = *d.settings->page_color;
    const scribola_doc::Table* table = nullptr;
    if (const auto* cell = cell_of(d, path, &table)) {
        if (cell->props.shading)
            base = *cell->props.shading;
        else if (table->props.shading)
            base = *table->props.shading;
        else if (!d.settings->page_color)
            base = {255, 255, 255};
    }
    const auto para = d.styles->resolve_para_in(p.props);
    const std::optional<std::string> style =
        p.props.style ? std::optional<std::string>(*p.props.style) : std::nullopt;
    std::size_t at = 0;
    for (const auto& run : p.runs) {
        const std::string_view text = std::string_view(p.text).substr(at, run.len);
        // Must advance before any of the skips below, or later runs would be matched with the
        // wrong slice of text. Runs of length 5 and 3 cover 0 to 5 and 5 to 8.
        at += run.len;
        if (blank(text) || run.props.hidden == true)
            continue;
        // Resolved through the paragraph's style, because the run itself may not set a colour or
        // size.
        const auto rc = d.styles->resolve_char_in(style, nullptr, run.props);
        // An automatic colour has no fixed value to measure, so the run is passed over.
        if (rc.color.is_auto)
            continue;
        // The closest layer wins: highlight, then the run's shading, then the paragraph's, then
        // the fallback background.
        const scribola_doc::props::Rgb bg =
            rc.highlight ? *rc.highlight : rc.shading ? *rc.shading : para.shading ? *para.shading : base;
        const double ratio = contrast_ratio(packed(rc.color.rgb), packed(bg));
        // Large text, meaning size 18 and up or bold from 14, needs only 3:1. Bold text at 14 with
        // a ratio of 3.5 passes, while the same text not in bold fails.
        const bool large = rc.size >= 18 || (rc.bold && rc.size >= 14);
        const double need = large ? 3.0 : 4.5;
        if (ratio >= need)
            continue;
        std::string said =
            core_base::text::fill("Text is hard to read: contrast {}:1, {}:1 needed",
                                  {core_base::number::text(ratio, {core_base::number::Format::Form::Fixed, 1}),
                                   large ? "3" : "4.5"});
        // Below 3:1 it is a warning, otherwise a tip. Large text is reported only below 3:1, so
        // its findings are always warnings.
        add(out, {ratio < 3 ? "warning" : "tip", "contrast", std::move(said), std::nullopt, path,
                  Pos{StoryRef::body(), path, 0}, false,
                  "Use a darker or lighter text colour, or change the shading behind it",
                  std::nullopt});
        // One finding per paragraph is enough; later runs are not looked at.
        return;
    }
}

// A nested table makes a cell count as filled, even when that table is empty itself.
bool cell_blank(const scribola_doc::table::Cell& c) {
    for (const auto& b : c.blocks)
        if (b->table() || (b->para() && !blank(b->para()->text)))
            return false;
    return true;
}

// Runs the rules that concern a table as a whole. Called once per table, after all paragraphs have
// been visited.
void check_table(const scribola_doc::Table& t, const Path& path, Findings& out) {
    // Builds the position at the start of a cell's first block by appending row, cell and block 0
    // to the table's path, the reverse of what cell_of takes apart.
    auto cell_pos = [&](std::uint32_t r, std::uint32_t c) {
        std::vector<std::uint32_t> ix = path.ix;
        ix.insert(ix.end(), {r, c, 0});
        return Pos{StoryRef::body(), Path(std::move(ix)), 0};
    };
    const Pos first = cell_pos(0, 0);
    if (blank(t.props.caption.value_or("")) && blank(t.props.description.value_or("")))
        add(out, {"warning", "tableAltText", "Table has no alternative text", std::nullopt, path,
                  first, false, "Give it a title or description (table.altText)", std::nullopt});
    // A table with a single row is not asked for a header row.
    if (t.rows.size() >= 2 && !t.rows[0].props.header)
        add(out, {"warning", "tableHeader", "Table has no header row", std::nullopt, path, first,
                  false, "Repeat the first row as a header row (table.repeatHeader)",
                  action("Repeat Header Rows", "table.repeatHeader",
                         jsonkit::Value(jsonkit::Object{{"value", true}}))});
    bool content = false;
    std::size_t widest = 0;
    for (const auto& row : t.rows) {
        widest = std::max(widest, row.cells.size());
        for (const auto& c : row.cells)
            content = content || !cell_blank(c);
    }
    // A table that is empty throughout is a form or a fresh table, not spacing, so it gets no
    // finding for each row and column.
    if (content && t.rows.size() >= 2) {
        for (std::uint32_t r = 0; r < t.rows.size(); ++r) {
            const auto& row = t.rows[r];
            if (row.cells.empty())
                continue;
            bool empty = true;
            for (const auto& c : row.cells)
                empty = empty && cell_blank(c);
            if (empty)
                add(out, {"warning", "blankRow",
                          "Row " + std::to_string(r + 1) + " of a table is empty: it looks like spacing",
                          std::nullopt, path, cell_pos(r, 0), false,
                          "Delete the row and use cell margins or spacing instead", std::nullopt});
        }
        // In a one-column table with content, that column can't be empty, so there is nothing to
        // test.
        if (widest >= 2)
            for (std::uint32_t j = 0; j < std::min(widest, COLUMN_LIMIT); ++j) {
                bool empty = true;
                // Rows too short to reach this column have no say. At least one row does reach it,
                // since j stays below the widest row.
                for (const auto& row : t.rows)
                    if (j < row.cells.size())
                        empty = empty && cell_blank(row.cells[j]);
                if (empty)
                    add(out, {"warning", "blankColumn",
                              "Column " + std::to_string(j + 1) +
                                  " of a table is empty: it looks like spacing",
                              std::nullopt, path, cell_pos(0, j), false,
                              "Delete the column and use cell margins instead", std::nullopt});
            }
    }
    for (const auto& row : t.rows)
        for (const auto& c : row.cells)
            if (c.props.span > 1 || c.props.vmerge != scribola_doc::table::VMerge::None) {
                // Only the first merged cell is reported, and the return leaves the whole
                // function, so a new table rule has to go above this loop.
                add(out, {"tip", "mergedCells",
                          "Table has merged cells, which screen readers can lose track of",
                          std::nullopt, path, first, false,
                          "Split the merged cells (Table Layout › Merge)", std::nullopt});
                return;
            }
}

std::string lowered(std::string_view s) { return core_base::text::ascii_lower(s); }

} // namespace

// The order of the two colours doesn't matter. Black on white gives (1 + 0.05) / (0 + 0.05) = 21,
// and equal colours give 1.
double contrast_ratio(std::uint32_t a, std::uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Walks the body's paragraphs once, running the paragraph rules and noting tables on the way, then
// checks the tables and the title, and finally sorts and trims the list.
std::vector<jsonkit::Value> check(const scribola_doc::Document& d) {
    Findings out;
    std::vector<Path> tables;
    BlankRun run;
    // Outline level of the latest heading, counted from 0. It is unset until one is met, so the
    // first heading may have any level.
    std::optional<std::uint8_t> last_heading;
    const StoryRef body = StoryRef::body();
    for (const Path& path : d.para_paths(body)) {
        const auto* block = d.block(body, path);
        const Paragraph* p = block ? block->para() : nullptr;
        if (!p)
            continue;
        if (path.size() > 3) {
            const Path tp(std::vector<std::uint32_t>(path.ix.begin(), path.ix.end() - 3));
            // Each paragraph in a table leads back to the same table path, so it is kept once, in
            // order of first appearance.
            if (std::find(tables.begin(), tables.end(), tp) == tables.end())
                tables.push_back(tp);
        }
        object_rules(d, *p, path, out);
        // A paragraph that carries a section isn't spacing, so it ends a run instead of extending
        // it.
        const bool empty = blank(p->text) && !p->section;
        if (path.size() == 1 && empty) {
            // Block numbers must follow on directly, so a block in between that isn't a paragraph
            // also ends the run.
            if (run.count > 0 && path[0] == run.last + 1) {
                ++run.count;
                run.last = path[0];
            } else {
                report_blank_run(run, out);
                run.first = path;
                run.last = path[0];
                run.count = 1;
            }
        } else {
            report_blank_run(run, out);
        }
        const auto para = d.styles->resolve_para_in(p->props);
        // Level 9 is body text (what "Do Not Show" sets), not a heading.
        if (para.outline_level && *para.outline_level < 9 && !blank(p->plain_text())) {
            const std::uint8_t level = *para.outline_level;
            // Only steps down by more than one level are reported; going back up is fine. Level 2
            // after level 0 reads "Heading 3 after Heading 1".
            if (last_heading && level > *last_heading + 1)
                add(out, {"warning", "headingOrder",
                          "Heading level skipped (Heading " + std::to_string(level + 1) +
                              " after Heading " + std::to_string(*last_heading + 1) + ")",
                          std::nullopt, path, Pos{body, path, 0}, false,
                          "Use the next heading level down, so the outline has no gaps",
                          std::nullopt});
            // Updated after a skip as well, so the headings that follow are measured against this
            // one and a single gap isn't reported again for each of them.
            last_heading = level;
        }
        for (const auto& r : p->runs)
            if (r.props.link) {
                if (lowered(p->plain_text()).find("click here") != std::string::npos)
                    add(out, {"tip", "linkText", "Link text \"click here\" isn't descriptive",
                              std::nullopt, path, Pos{body, path, 0}, false, std::nullopt,
                              std::nullopt});
                // The test covers the whole paragraph, so a further linked run would only repeat
                // the same answer.
                break;
            }
        contrast_rule(d, *p, path, out);
    }
    // Empty paragraphs at the end of the document have nothing after them to close their run, so
    // it is closed here.
    report_blank_run(run, out);
    for (const Path& tp : tables) {
        const auto* b = d.block(body, tp);
        if (const auto* t = b ? b->table() : nullptr)
            check_table(*t, tp, out);
    }
    if (blank(d.core->title))
        add(out, {"tip", "docTitle", "Document has no title", std::nullopt, std::nullopt,
                  std::nullopt, false, "file.properties {title}", std::nullopt});
    // Errors, then warnings, then the rest (another kind, or none).
    auto rank = [](const jsonkit::Value& v) {
        const jsonkit::Value* kind = v.get("kind");
        const std::string* k = kind ? kind->as_string() : nullptr;
        return !k ? 2 : *k == "error" ? 0 : *k == "warning" ? 1 : 2;
    };
    // The sort is stable, so findings of equal rank keep the order in which they were found.
    std::stable_sort(out.begin(), out.end(),
                     [&](const jsonkit::Value& a, const jsonkit::Value& b) { return rank(a) < rank(b); });
    if (out.size() > RESULT_LIMIT)
        out.resize(RESULT_LIMIT);
    return out;
}

// Wraps the findings for the caller. "ok" is true only when there are none at all, so a single tip
// makes it false.
CmdResult check_command(Session& s, const jsonkit::Value&) {
    auto list = check(s.document);
    const bool ok = list.empty();
    jsonkit::Array issues;
    for (auto& v : list)
        issues.push_back(std::move(v));
    jsonkit::Object o;
    o.push("ok", jsonkit::Value(ok));
    o.push("issues", jsonkit::Value(std::move(issues)));
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::cmd::accessibility
