// The field update engine: recomputes the results of simple fields from the
// clock, the document's properties and statistics, bookmarks and the pages
// they fall on, then lets the generated lists refresh theirs.
#include "scribola_engine/references.hpp"

#include <limits>
#include <unordered_map>

#include "core_base/text.hpp"
#include "scribola_doc/boundaries.hpp"
#include "scribola_doc/fragment.hpp"
#include "scribola_engine/date_picture.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/field_switches.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/hit.hpp"
#include "shared/command_helpers.hpp"
#include "tables/table_formula.hpp"

namespace scribola_engine::cmd::references {

namespace {

// The layout's field text reads the same instructions (FILENAME's and
// REF's \p among them): one reading serves the page and the update.
namespace lf = scribola_layout::fields;
namespace tx = core_base::text;
using scribola_doc::CoreProps;
using scribola_doc::InlineObject;
using scribola_doc::NumFormat;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;

// Caps document counts in number_result, since the format helpers take 32-bit numbers.
constexpr std::uint32_t U32_MAX = std::numeric_limits<std::uint32_t>::max();

// Bookmark name to (shown page number, the page's section number format).
using BookmarkPages = std::unordered_map<std::string, std::pair<std::uint32_t, NumFormat>>;

// Pairs each bookmark with what a PAGEREF shows for it. The position is looked up in the session's
// layout, which gives an index into the pages, and that page gives its shown number and its
// section's format. A mark the layout can't place, or any mark when there is no layout, gets page
// 1 in decimal rather than being left out, so PAGEREF only fails on names that don't exist.
BookmarkPages bookmark_pages(Session& s) {
    BookmarkPages out;
    const auto marks = s.document.bookmarks();
    // Without bookmarks the layout isn't asked for at all.
    if (marks.empty())
        return out;
    // Indexed by a page's section number below, so the order must stay that of sections().
    std::vector<NumFormat> formats;
    for (const auto& [last, props] : s.document.sections())
        formats.push_back(props->page_num_format);
    // Keeps the layout alive while `pages` points into it.
    const auto held = s.layout();
    const scribola_layout::DocLayout* pages = held ? session::pages_of(*held) : nullptr;
    for (const auto& [name, pos] : marks) {
        // The first bookmark of a name wins; skipping the others here also saves their caret
        // lookups.
        if (out.count(name))
            continue;
        std::pair<std::uint32_t, NumFormat> entry{1, NumFormat::Decimal};
        if (pages)
            if (auto c = pages->caret_on(pos, s.page_hint()); c && c->page < pages->pages.size()) {
                const auto& page = pages->pages[c->page];
                // The shown number belongs to the page and can differ from its index, for instance
                // where a section restarts its numbering.
                entry = {page.number,
                         page.section < formats.size() ? formats[page.section] : NumFormat::Decimal};
            }
        out.emplace(name, entry);
    }
    return out;
}

// The picture for a date field whose instruction gives none. Only TIME shows the hour; the other
// date fields share the date form.
std::string default_picture(std::string_view name) {
    return name == "TIME" ? "h:mm am/pm" : "M/d/yyyy";
}

// A picture in the instruction goes before the default one, and the case switch is applied last,
// to the finished text.
std::string date_result(std::string_view instr, std::string_view name) {
    const std::string picture = date_picture(instr).value_or(default_picture(name));
    return lf::apply_case_switch(instr, insert::format_date(picture));
}

// The format range a number may be shown in; outside it, decimal digits.
bool in_range(NumFormat f, std::uint32_t v) {
    switch (f) {
    case NumFormat::UpperRoman:
    case NumFormat::LowerRoman:
        // Roman numerals and letters have no zero, so 0 is out of range for both and number_result
        // shows it as the digit.
        return v >= 1 && v <= 50000;
    case NumFormat::UpperLetter:
    case NumFormat::LowerLetter:
        return v >= 1 && v <= 780;
    case NumFormat::CardinalText:
    case NumFormat::OrdinalText:
        return v <= 999999;
    default:
        return true;
    }
}

// Shows a count in the format the instruction asks for, or in decimal when the value doesn't fit
// it: 800 asked for in letters is past 780 and comes out as digits.
std::string number_result(std::string_view instr, std::uint64_t value) {
    // Clamped, not just cast: 5000000000 becomes 4294967295, where a bare cast would wrap round to
    // 705032704.
    const auto v = static_cast<std::uint32_t>(std::min<std::uint64_t>(value, U32_MAX));
    NumFormat f = lf::format_switch(instr).value_or(NumFormat::Decimal);
    if (!in_range(f, v))
        f = NumFormat::Decimal;
    return lf::field_number(instr, f, v);
}

// The first `n` characters of a text.
std::string first_chars(std::string_view s, std::size_t n) {
    // `i` counts bytes and `k` characters, so the cut never splits a UTF-8 sequence: two
    // characters of "añb" are three bytes, "añ". A text shorter than `n` comes back whole.
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < s.size(); ++k)
        i += tx::utf8_decode(s, i).length;
    return std::string(s.substr(0, i));
}

// Gives a pointer into `core`, so that the caller can set the property as well as read it; null
// means the field isn't one of these properties. AUTHOR maps to the creator and COMMENTS to the
// description.
std::string* core_prop(CoreProps& core, std::string_view name) {
    if (name == "TITLE")
        return &core.title;
    if (name == "SUBJECT")
        return &core.subject;
    if (name == "AUTHOR")
        return &core.creator;
    if (name == "KEYWORDS")
        return &core.keywords;
    if (name == "COMMENTS")
        return &core.description;
    return nullptr;
}

// Reads the property's name out of the instruction and looks it up, first among the custom
// properties, then among the built-in ones. For DOCPROPERTY "Last Saved By" the first word is
// skipped, the quotes give the name, its lower-case form picks last_modified_by, and the
// instruction's case switch is applied to that value. No name, or an unknown one, gives nothing,
// and the field keeps its result.
std::optional<std::string> doc_property(const scribola_doc::Document& doc, const CoreProps& core,
                                        std::string_view instr) {
    std::string_view rest = core_base::text::trim_white_space(instr);
    std::size_t i = 0;
    // Steps over the field's own word; if nothing follows it, there is no property to look up.
    while (i < rest.size() && !tx::is_white_space(tx::utf8_decode(rest, i).c))
        i += tx::utf8_decode(rest, i).length;
    if (i >= rest.size())
        return std::nullopt;
    rest = core_base::text::trim_white_space(rest.substr(i));
    std::string_view name;
    if (!rest.empty() && rest[0] == '"') {
        rest.remove_prefix(1);
        // Without a closing quote, find gives npos and the name runs to the end of the
        // instruction.
        name = rest.substr(0, rest.find('"'));
    } else {
        // An unquoted name also ends at a backslash, so a switch written right after it doesn't
        // become part of the name.
        name = rest.substr(0, rest.find_first_of(" \\"));
    }
    if (name.empty())
        return std::nullopt;
    // Tried before the built-in names, so a custom property called Title hides the document's own
    // title. The name goes in as written; only the built-in lookup below trims it and lowers its
    // case.
    if (auto custom = doc.custom_prop(name))
        return lf::apply_case_switch(instr, *custom);
    const std::string key = tx::ascii_lower(core_base::text::trim_white_space(name));
    std::string value;
    if (key == "title")
        value = core.title;
    else if (key == "subject")
        value = core.subject;
    else if (key == "author" || key == "creator")
        value = core.creator;
    else if (key == "keywords")
        value = core.keywords;
    else if (key == "comments" || key == "description")
        value = core.description;
    else if (key == "category")
        value = core.category;
    else if (key == "last modified by" || key == "lastmodifiedby" || key == "last saved by" ||
             key == "lastsavedby")
        value = core.last_modified_by;
    else if (key == "revision" || key == "revision number" || key == "revisionnumber")
        value = std::to_string(core.revision);
    else
        return std::nullopt;
    return lf::apply_case_switch(instr, std::move(value));
}

// Counts characters rather than bytes: "a é" gives 2, although é takes two bytes.
std::size_t non_white_chars(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto d = tx::utf8_decode(text, i);
        i += d.length;
        n += !tx::is_white_space(d.c);
    }
    return n;
}

// The text from a bookmark's start marker at `pos` to its end marker in the
// same paragraph, or to the paragraph's end; trimmed.
std::optional<std::string> text_from_mark(const scribola_doc::Document& doc, std::string_view name,
                                          const Pos& pos) {
    // The mark's position may not lead to a paragraph; the REF field then keeps its result.
    const Paragraph* p = doc.para_at(pos);
    if (!p)
        return std::nullopt;
    Pos to = pos;
    // Start with the paragraph's end, and move back to the end marker only if bookmark_end finds
    // one.
    to.off = p->text.size();
    if (auto end = cmd::insert::bookmark_end(doc, pos, name, pos.path))
        to = *end;
    return std::string(core_base::text::trim_white_space(doc.copy_range(pos, to).plain_text()));
}

// What one run of the engine computes fields from.
struct Engine {
    Session& s;
    CoreProps core; // the working copy; fields with an argument set properties
    // Filled by the first PAGEREF of the run, so that a run without one never looks at the layout.
    std::optional<BookmarkPages> pages;
    // Counted when a field first needs them and dropped by update_fields_in after it writes to the
    // body, so that the next count field counts again.
    std::optional<std::uint64_t> words, chars;
    // The body's bookmarks, first of each name: fields change only their own
    // results, so the marks stay where they are for the whole run.
    std::optional<std::unordered_map<std::string, Pos>> marks;

    // The first call builds the table and later ones return the same one, so the PAGEREF fields of
    // a run agree with each other.
    const BookmarkPages& bookmark_pages_once() {
        if (!pages)
            pages = bookmark_pages(s);
        return *pages;
    }

    // Works out the new text of one field from its instruction. An empty optional means "leave the
    // field's result alone", while an empty string is a real result that replaces the old one.
    // Fields that carry a property's name may also change `core`, so the order of calls matters:
    // it must follow the document.
    std::optional<std::string> result(const std::string& instr) {
        const std::string_view lead = core_base::text::trim_white_space(instr);
        // A formula is worked out from its table before this; one outside a
        // table keeps its result.
        if (!lead.empty() && lead[0] == '=')
            return std::nullopt;
        const std::string name = lf::field_name(instr);
        if (name == "DATE" || name == "TIME" || name == "SAVEDATE" || name == "PRINTDATE" ||
            name == "CREATEDATE")
            return date_result(instr, name);
        if (name == "FILENAME") {
            // FILENAME shows the bare name, or the full path when the instruction has the \p
            // switch.
            auto [file, path] = s.resolved_filenames();
            return lf::apply_case_switch(instr, lf::has_p_switch(instr) ? path : file);
        }
        if (name == "LASTSAVEDBY")
            return lf::apply_case_switch(instr, core.last_modified_by);
        if (name == "REVNUM")
            return number_result(instr, core.revision);
        if (name == "NUMWORDS") {
            if (!words)
                words = s.document.story_word_count(StoryRef::body());
            return number_result(instr, *words);
        }
        if (name == "NUMCHARS") {
            if (!chars)
                chars = non_white_chars(s.document.plain_text(StoryRef::body()));
            return number_result(instr, *chars);
        }
        // With an argument, the field sets the property before showing it, cut to 255 characters.
        // As this changes the working copy, a later field for the same property, DOCPROPERTY
        // included, shows the new value, while one earlier in the run has already shown the old.
        if (std::string* prop = core_prop(core, name)) {
            const FieldCode code = FieldCode::parse(instr);
            if (!code.args.empty())
                *prop = first_chars(code.args[0], 255);
            return lf::apply_case_switch(instr, *prop);
        }
        if (name == "REF" || name == "PAGEREF") {
            const FieldCode code = FieldCode::parse(instr);
            std::string_view mark = code.args.empty() ? std::string_view() : code.args[0];
            // Cuts off a switch attached to the name, then the quotes around it: an argument of
            // intro\h leaves intro. Without an argument the name stays empty and is looked up as
            // such.
            mark = mark.substr(0, mark.find('\\'));
            while (!mark.empty() && mark.front() == '"')
                mark.remove_prefix(1);
            while (!mark.empty() && mark.back() == '"')
                mark.remove_suffix(1);
            // Only a bookmark's text and page number are worked out here; with \p either field
            // keeps its stored result.
            if (lf::has_p_switch(instr))
                return std::nullopt;
            if (name == "REF") {
                // Built by the first REF of the run, so that further ones don't walk the bookmarks
                // again; emplace leaves a name that is already there alone.
                if (!marks) {
                    marks.emplace();
                    for (auto& [n, pos] : s.document.bookmarks())
                        marks->emplace(std::move(n), std::move(pos));
                }
                auto it = marks->find(std::string(mark));
                auto text = it == marks->end() ? std::nullopt : text_from_mark(s.document, mark, it->second);
                if (!text)
                    return std::nullopt;
                return lf::apply_case_switch(instr, std::move(*text));
            }
            const auto& table = bookmark_pages_once();
            auto it = table.find(std::string(mark));
            if (it == table.end())
                return std::nullopt;
            // The instruction's own format goes before that of the section the page is in: page 4
            // of a lower-case Roman section shows as iv unless a switch asks for something else.
            const NumFormat f = lf::format_switch(instr).value_or(it->second.second);
            return lf::field_number(instr, f, it->second.first);
        }
        if (name == "DOCPROPERTY")
            return doc_property(s.document, core, instr);
        // A field of any other kind keeps its result.
        return std::nullopt;
    }
};

bool has_simple_field(const Paragraph& p) {
    for (const auto& o : p.objects)
        if (o.is<InlineObject::Field>())
            return true;
    return false;
}

// The paths of the paragraphs that hold a simple field, in document order
// (cells included, to the depth the model walks).
void field_paths(const scribola_doc::Blocks& list, std::vector<std::uint32_t>& path, std::size_t depth,
                 std::vector<Path>& out) {
    // Depth counts nested tables, not path entries; a story's top blocks are at 0.
    if (depth > scribola_doc::MAX_WALK_DEPTH)
        return;
    std::uint32_t b = 0;
    for (const auto& block : list) {
        // A path is the block's index, then for each table entered a row, a cell and a block
        // within that cell. The first paragraph in the third cell of the second row of a table at
        // block 4 has the path 4, 1, 2, 0. The one vector is shared by the whole walk, so whatever
        // is pushed must be popped again before the next block.
        path.push_back(b++);
        if (const Paragraph* p = block->para()) {
            if (has_simple_field(*p))
                out.emplace_back(path);
        } else {
            const auto& rows = block->table()->rows;
            for (std::uint32_t r = 0; r < rows.size(); ++r)
                for (std::uint32_t c = 0; c < rows[r].cells.size(); ++c) {
                    path.push_back(r);
                    path.push_back(c);
                    field_paths(rows[r].cells[c].blocks, path, depth + 1, out);
                    path.resize(path.size() - 2);
                }
        }
        path.pop_back();
    }
}

// The list is complete before a caller writes its first result, so no walk over the blocks is
// under way while paragraphs are changed. A story that doesn't exist gives an empty list.
std::vector<Path> field_paths(const scribola_doc::Document& d, StoryRef story) {
    std::vector<Path> out;
    std::vector<std::uint32_t> path;
    if (const auto* list = d.story(story))
        field_paths(*list, path, 0, out);
    return out;
}

using Results = std::vector<std::pair<std::size_t, std::string>>;

// The new results of the paragraph's unlocked simple fields, by object index;
// a field `compute` gives nothing for keeps its result.
template <class Compute> Results field_results(const Paragraph& p, Compute&& compute) {
    Results out;
    for (std::size_t i = 0; i < p.objects.size(); ++i) {
        const auto* f = p.objects[i].as<InlineObject::Field>();
        // A locked field never reaches `compute`, so a locked TITLE with an argument doesn't set
        // the title either.
        if (!f || f->locked)
            continue;
        if (auto text = compute(*f))
            out.emplace_back(i, std::move(*text));
    }
    return out;
}

// The indices must come from field_results on the same paragraph with its objects unchanged since.
// The texts are moved out of `results`, so it can't be used a second time.
void write_results(Paragraph& p, Results& results, bool clear_dirty) {
    for (auto& [i, text] : results)
        if (auto* f = p.objects[i].as<InlineObject::Field>()) {
            f->result = std::move(text);
            if (clear_dirty)
                f->dirty = false;
        }
    p.touch();
}

} // namespace

// The first bookmark of that name decides, as for REF fields; without one there is no text, which
// differs from a bookmark around nothing.
std::optional<std::string> bookmark_text(const scribola_doc::Document& doc, std::string_view name) {
    for (const auto& [mark, pos] : doc.bookmarks())
        if (mark == name)
            return text_from_mark(doc, name, pos);
    return std::nullopt;
}

// Brings only DATE and TIME fields up to date, in every story. The dirty flags stay as they are,
// since the other fields haven't been recomputed.
void refresh_date_fields(scribola_doc::Document& doc) {
    for (StoryRef story : doc.all_stories()) {
        for (const Path& path : field_paths(doc, story)) {
            const Paragraph* p = doc.block(story, path)->para();
            Results results = field_results(*p, [](const InlineObject::Field& f) -> std::optional<std::string> {
                const std::string name = lf::field_name(f.instr);
                if (name == "DATE" || name == "TIME")
                    return date_result(f.instr, name);
                return std::nullopt;
            });
            // Paragraphs with nothing to write are skipped before para_mut, so they aren't opened
            // for change.
            if (results.empty())
                continue;
            // A paragraph that can't be opened for change is passed over; update_fields_in reports
            // that as an error instead.
            if (auto para = doc.para_mut(story, path))
                write_results(**para, results, false);
        }
    }
}

// Updates the fields of every story, or only those of the story the caret is in. The sequence
// fields and the generated lists belong to the body, so they are left out when a single other
// story is updated. The order is sequence numbers, then simple fields, then lists, so each step
// works on what the earlier ones have written.
core_base::Result<void, CmdError> update_fields_in(Session& s, bool all) {
    const StoryRef caret_story = s.selection.focus.story;
    const bool body = all || caret_story.is_body;
    if (body)
        if (auto r = update_seq(s); !r)
            return r;
    // One engine serves all stories, so properties set by a field in one story reach the fields of
    // those that follow.
    Engine engine{s, s.document.core, {}, {}, {}, {}};
    const std::optional<std::string> formula_lang = helpers::fallback_lang(s);
    const std::vector<StoryRef> stories = all ? s.document.all_stories() : std::vector<StoryRef>{caret_story};
    for (StoryRef story : stories) {
        for (const Path& path : field_paths(s.document, story)) {
            const Paragraph* p = s.document.block(story, path)->para();
            // All fields of a paragraph are worked out before any is written, so a word count
            // doesn't see the new text of a field beside it in the same paragraph.
            Results results = field_results(*p, [&](const InlineObject::Field& f) -> std::optional<std::string> {
                // A formula in a table cell is worked out from its table, in any story.
                if (core_base::text::trim_white_space(f.instr).starts_with("="))
                    if (auto shown = table_formula::field_text_at(s.document, story, path, f.instr, formula_lang))
                        return shown;
                // A formula the table gave no text for also ends up here, and keeps its result
                // because of its leading "=".
                return engine.result(f.instr);
            });
            // Carries properties set by fields back to the document. The comparison leaves the
            // document's own copy untouched when no field changed anything.
            if (!(engine.core == *s.document.core))
                s.document.core = engine.core;
            if (results.empty())
                continue;
            SEVO_TRY(auto para, s.document.para_mut(story, path));
            write_results(*para, results, true);
            // The results are now body text: a count field further on counts them.
            if (story.is_body)
                engine.words.reset(), engine.chars.reset();
        }
    }
    if (!body)
        return {};
    // The lists come last, when the field results in the body are already in place. An error in
    // one of them ends the command before the next.
    if (auto r = refresh_citations(s); !r)
        return r;
    if (auto r = update_generated(s); !r)
        return r;
    return update_toc(s);
}

} // namespace scribola_engine::cmd::references
