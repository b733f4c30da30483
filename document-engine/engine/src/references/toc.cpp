// The table of contents: a heading paragraph holding the TOC field, followed by
// one generated paragraph per entry. Inserting, updating and removing it, the
// outline level that lists a paragraph, and the heading list links target.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "core_base/text.hpp"
#include "references/handlers.hpp"
#include "scribola_doc/complex_fields.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/controls.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "scribola_engine/references.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/hit.hpp"
#include "scribola_layout/page.hpp"

namespace scribola_engine::session {

// The entry paragraphs of the last rebuild, found by entry_key. rebuild_toc starts a new memo each
// time, so entries that have gone don't pile up.
struct TocMemo {
    std::unordered_map<std::string, scribola_doc::Paragraph> entries;
};

} // namespace scribola_engine::session

namespace scribola_engine::cmd::references {

namespace {

using scribola_doc::Block;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::props::TabAlign;
using scribola_doc::props::TabLeader;
using scribola_doc::props::TabStop;

using SavedTabs = std::vector<std::pair<std::string, std::vector<TabStop>>>;
// Lies outside the real leader codes, which end at 4, and tells rebuild_toc to take the leader
// from the entries now in the document.
constexpr std::uint8_t kKeepLeader = 255;

// With the \c or \a switch a TOC field lists captions, such as a table of figures, so it isn't
// taken for a table of contents.
bool is_toc_code(const FieldCode& c) { return c.name == "TOC" && !c.find(U'c') && !c.find(U'a'); }

// The instruction of the paragraph's first TOC field.
std::optional<std::string> toc_field_instr(const Paragraph& p) {
    for (const auto& o : p.objects)
        if (const auto* f = o.as<InlineObject::Field>())
            if (is_toc_code(FieldCode::parse(f->instr))) return f->instr;
    return std::nullopt;
}

// Matches by prefix, so any style id that begins with TOC counts except the title's. find_tocs
// uses this to see where the table ends.
bool is_entry_style(std::string_view id) { return id.size() >= 3 && id.substr(0, 3) == "TOC" && id != "TOCHeading"; }

// The view points into the paragraph's own style string, so it must not outlive the paragraph or a
// change of its style.
std::string_view toc_style_of(const Paragraph& p) { return p.props.style ? std::string_view(*p.props.style) : "Normal"; }

// A number above 255 gives nothing instead of wrapping round; a bare cast would turn 256 into 0.
std::optional<std::uint8_t> toc_u8(std::string_view s) {
    const auto v = core_base::text::plus_digits(s);
    if (!v || *v > 255) return std::nullopt;
    return std::uint8_t(*v);
}

// Changes ASCII letters only, so the bytes of other UTF-8 characters pass through untouched.
std::string toc_upper(std::string t) {
    for (auto& c : t)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return t;
}

std::uint8_t toc_clamp_level(unsigned v) { return std::uint8_t(std::clamp(v, 1u, 9u)); }

// Null both past the end of the body and for a block that isn't a paragraph, so callers have to
// test the result.
const Paragraph* toc_top_para(const scribola_doc::Document& d, std::size_t i) {
    return i < d.body.size() ? d.body[i]->para() : nullptr;
}

// A complex TOC field: from its start marker to its end marker.
struct ComplexToc {
    Pos start, end; // the end marker's own offset
    std::string instr;
};

// The first complex TOC field of the body that is nested in no other field, is
// not locked and lies in top-level paragraphs.
std::optional<ComplexToc> first_complex_toc(const scribola_doc::Document& d) {
    for (const auto& r : d.field_ranges(StoryRef::body())) {
        if (r.depth != 0 || r.locked || r.start.path.size() > 1 || r.end.path.size() > 1)
            continue;
        if (!is_toc_code(FieldCode::parse(r.instr)))
            continue;
        return ComplexToc{r.start, r.end, r.instr};
    }
    return std::nullopt;
}

// Collects the tab stops of the present entries by style, so that entry_tabs can put them back. It
// has to run before anything that removes the entries, and that includes normalize_complex_toc.
SavedTabs saved_toc_tabs(const Session& s) {
    const auto& d = s.document;
    std::size_t a = 0, b = 0;
    if (auto t = find_tocs(d)) {
        // Entries begin in the paragraph after the field. In a table without entries `a` is then
        // past `b`, and the loop doesn't run.
        a = t->first + 1, b = t->second;
    } else if (auto c = first_complex_toc(d)) {
        // In the complex form the search begins with the paragraph of the start marker itself,
        // which can hold the first entry.
        a = c->start.path[0], b = c->end.path[0];
    } else {
        return {};
    }
    SavedTabs out;
    for (std::size_t i = a; i <= b && i < d.body.size(); ++i) {
        const Paragraph* p = toc_top_para(d, i);
        if (!p || !p->props.style || !p->props.tabs) continue;
        const auto& tabs = *p->props.tabs;
        // A list with nothing but right or bar tabs isn't worth saving, because entry_tabs drops
        // those and makes the page number's right tab itself.
        const bool has = std::any_of(tabs.begin(), tabs.end(), [](const TabStop& t) {
            return t.align == TabAlign::Left || t.align == TabAlign::Center || t.align == TabAlign::Decimal;
        });
        const std::string& id = *p->props.style;
        if (!has || !is_entry_style(id)) continue;
        // The first entry of a style decides; later ones with other tabs don't replace it.
        if (std::none_of(out.begin(), out.end(), [&](const auto& e) { return e.first == id; }))
            out.emplace_back(id, tabs);
    }
    return out;
}

// Turns a complex TOC field, together with the entries between its markers, into a single field
// object, the form find_tocs and rebuild_toc work with. It does nothing when such a table is
// already there or when neither form is found.
core_base::Result<void, CmdError> normalize_complex_toc(Session& s) {
    auto& d = s.document;
    if (find_tocs(d)) return {};
    const auto c = first_complex_toc(d);
    if (!c) return {};
    // The character properties at the start marker are read first, as the deletion below takes
    // that marker away.
    const Paragraph* sp = d.para_at(c->start);
    const scribola_doc::props::CharProps props =
        sp ? controls::props_holding(*sp, c->start.off) : scribola_doc::props::CharProps{};
    // A marker takes three bytes of text, so the range reaches three past the end marker's offset
    // to take the marker along.
    SEVO_TRY(auto del, d.delete_range(c->start, Pos{c->end.story, c->end.path, c->end.off + 3}));
    Pos p = del;
    // The deletion can leave an empty line under the title. When the paragraph before is the title
    // or is empty, that leftover is removed and the field goes to the end of the paragraph before.
    if (p.path.size() == 1 && p.path[0] > 0) {
        const Paragraph* q = toc_top_para(d, p.path[0]);
        const Paragraph* prev = toc_top_para(d, p.path[0] - 1);
        if (q && prev && is_toc_heading_or_empty(*prev)) {
            bool leftover = q->text.empty() && q->objects.empty();
            // An entry paragraph also counts as leftover when it holds nothing but closing control
            // marks, each a three-byte placeholder in the text. "abc" passes the length test but
            // fails the comparison with OBJ.
            if (!leftover && is_entry_style(toc_style_of(*q)) && q->props.style) {
                bool only_marks = std::all_of(q->objects.begin(), q->objects.end(),
                                              [](const InlineObject& o) { return o.is<InlineObject::ControlEnd>(); });
                std::string_view t = q->text;
                bool only_objects = t.size() % 3 == 0;
                for (std::size_t i = 0; only_objects && i < t.size(); i += 3) only_objects = t.substr(i, 3) == scribola_doc::para::OBJ;
                leftover = only_marks && only_objects;
            }
            if (leftover) {
                // The length is taken before the block is removed, because `prev` must not be
                // relied on once the body has changed.
                const std::size_t prev_len = prev->text.size();
                SEVO_CHECK(d.remove_block(StoryRef::body(), p.path));
                p = Pos::body(p.path[0] - 1, prev_len);
            }
        }
    }
    std::string instr(core_base::text::trim_white_space(c->instr));
    SEVO_TRY(auto ins, d.insert_object(p, InlineObject(InlineObject::Field{std::move(instr), ""}), props));
    const Pos after = ins;
    // Text behind the field moves to a paragraph of its own. remove_toc deletes the field's
    // paragraph whole, and such text would go with it.
    if (const Paragraph* q = d.para_at(after); q && after.off < q->text.size())
        SEVO_CHECK(d.split_paragraph(after));
    s.clamp_selection();
    return {};
}

// Removes the table at start..end; gives where a new one would go.
core_base::Result<std::size_t, CmdError> remove_toc(Session& s, std::size_t start, std::size_t end) {
    auto& d = s.document;
    // Goes from the last entry backwards so that the indexes still to be removed stay right. The
    // field's paragraph is dealt with separately below.
    for (std::size_t i = end; i > start; --i)
        SEVO_CHECK(d.remove_block(StoryRef::body(), Path{std::uint32_t(i)}));
    std::size_t at = start;
    const Paragraph* h = toc_top_para(d, start);
    // When the field's paragraph ends a section, an empty paragraph takes over the section break;
    // deleting it would merge two sections. A new table then belongs after that paragraph, hence
    // start + 1.
    if (h && h->section) {
        Paragraph empty;
        empty.section = h->section;
        empty.touch();
        SEVO_TRY(auto list, d.container_mut(StoryRef::body(), Path{std::uint32_t(start)}));
        (*list)[start] = scribola_doc::para_block(std::move(empty));
        at = start + 1;
    } else {
        SEVO_CHECK(d.remove_block(StoryRef::body(), Path{std::uint32_t(start)}));
    }
    if (start > 0) {
        const Paragraph* before = toc_top_para(d, start - 1);
        // A title can stand in a paragraph of its own above the field. It goes too, unless it
        // carries a section break or a TOC field. With the title at 4 and the field at 5, both are
        // removed and the result is 4.
        if (before && before->props.style && *before->props.style == "TOCHeading" && !before->section &&
            !toc_field_instr(*before)) {
            SEVO_CHECK(d.remove_block(StoryRef::body(), Path{std::uint32_t(start - 1)}));
            --at;
        }
    }
    return at;
}

// The width the entries have to fill: the first column of the section they stand in, or the page
// less margins and gutter, at least 18.
float text_width(const scribola_doc::Document& d, std::size_t start) {
    const Paragraph* h = toc_top_para(d, start);
    // A heading that ends its section has its entries in the next one. With sections ending at
    // blocks 4 and 20 and such a heading at 4, `need` is 5 and the second section is used.
    const std::size_t need = h && h->section ? start + 1 : start;
    const auto secs = d.sections();
    const scribola_doc::SectionProps* sp = secs.empty() ? &*d.last_section : secs.front().second;
    // The number with each section is the index of its last block, so the first one that reaches
    // `need` is the section looked for.
    for (const auto& [last, props] : secs)
        if (last >= need) {
            sp = props;
            break;
        }
    const auto boxes = sp->column_boxes();
    if (!boxes.empty()) return boxes.front().second;
    return std::max(18.0f, sp->page_w - sp->margin_left - sp->margin_right - sp->gutter);
}

// The tab stops each TOC style gives by itself, looked up once per update.
using StyleTabs = std::unordered_map<std::string, std::vector<TabStop>>;

// Gives the stops to set on one entry. `text` is the entry without separator and page number, so a
// tab in it is the one after a number label. An empty result means the paragraph gets no tabs of
// its own.
std::vector<TabStop> entry_tabs(const Session& s, const std::string& style, const std::string& text, float W,
                                bool numbered_page, bool sep_has_tab, TabLeader leader, const SavedTabs& saved,
                                StyleTabs& style_tabs) {
    std::vector<TabStop> own;
    const bool has_tab = text.find('\t') != std::string::npos;
    // Saved stops serve the tab behind the label, so an entry without one doesn't take them.
    if (has_tab)
        for (const auto& [id, tabs] : saved)
            if (id == style) {
                own = tabs;
                break;
            }
    // Without a page number set off by a tab there is nothing to align on the right, and the saved
    // stops go back unchanged.
    if (!(numbered_page && sep_has_tab)) return own;
    std::vector<TabStop> list;
    // Old right stops are left out because the new one is added below, and so are stops at or
    // beyond the right edge.
    for (const auto& t : own)
        if (t.pos < W - 1 && t.align != TabAlign::Right && t.align != TabAlign::Bar) list.push_back(t);
    // Here the page number's tab is the first in the line and would stop at the style's own stops.
    // Each one is therefore cleared at its position: a stop at 100 in the style gets a Clear at
    // 100. Entries with a label keep the style's stops for the label's tab.
    if (!has_tab) {
        auto it = style_tabs.find(style);
        if (it == style_tabs.end()) {
            scribola_doc::props::ParaProps only;
            only.style = style;
            it = style_tabs.emplace(style, s.document.styles->resolve_para_in(only).tabs).first;
        }
        for (const auto& t : it->second)
            if (t.pos < W - 1 && t.align != TabAlign::Right && t.align != TabAlign::Bar)
                list.push_back(TabStop{t.pos, TabAlign::Clear, TabLeader::None});
    }
    // Placed half a unit inside the edge, so a width of 450 gives 449.5. It must stay last in the
    // list, since existing_toc_leader reads the leader from the last stop.
    list.push_back(TabStop{W - 0.5f, TabAlign::Right, leader});
    return list;
}

// Everything an entry paragraph holds, for finding it again (an index only:
// a found paragraph is compared whole before it is used).
std::string entry_key(const Paragraph& p) {
    // The zero bytes keep the fields apart; without them style "TOC1" with text "2x" would read
    // the same as "TOC12" with "x".
    std::string k = p.props.style.value_or("");
    k += '\0';
    k += p.text;
    k += '\0';
    // An entry is built as one stretch of text with one set of properties, so the first run's link
    // stands for the paragraph.
    if (!p.runs.empty() && p.runs.front().props.link) k += *p.runs.front().props.link;
    if (p.props.tabs)
        for (const auto& t : *p.props.tabs) {
            // Seven bytes for each stop: a zero, the four bytes of the position, the alignment and
            // the leader. The position goes in bit for bit, so two that differ slightly give
            // different keys.
            char bits[7] = {'\0'};
            std::memcpy(bits + 1, &t.pos, sizeof t.pos);
            bits[5] = char(t.align), bits[6] = char(t.leader);
            k.append(bits, sizeof bits);
        }
    return k;
}

core_base::Result<std::string, CmdError> toc_bookmark_in(Session& s, const Path& path, std::size_t k,
                                                         std::optional<std::uint64_t>& top);

// Call it after a change to the body and before asking for a layout, or the old layout would be
// read. The generation stops at its largest value instead of starting again at 0.
void toc_invalidate(Session& s) {
    if (s.generation != UINT64_MAX) ++s.generation;
    s.cached_layout.reset();
}

// Makes the entries anew under the field's paragraph, which stays. The old entries go first, then
// the headings are collected and bookmarked, and then the entries are written in one or two
// passes. Without a table it succeeds and changes nothing.
core_base::Result<void, CmdError> rebuild_toc(Session& s, std::uint8_t leader_code, const SavedTabs& saved) {
    if (auto r = normalize_complex_toc(s); !r.ok()) return r;
    auto& d = s.document;
    const auto found = find_tocs(d);
    if (!found) return {};
    const auto [start, end] = *found;
    const Path start_path{std::uint32_t(start)};
    // A copy of the instruction, so it holds while the paragraphs change below.
    const auto instr = toc_top_para(d, start) ? toc_field_instr(*toc_top_para(d, start)) : std::nullopt;
    if (!instr) return {};
    {
        SEVO_TRY(auto hp, d.para_mut(StoryRef::body(), start_path));
        // The entries live in paragraphs of their own, so the result text stored in the field is
        // emptied.
        for (auto& o : hp->objects)
            if (auto* f = o.as<InlineObject::Field>(); f && is_toc_code(FieldCode::parse(f->instr))) f->result.clear();
        hp->touch();
    }
    const FieldCode code = FieldCode::parse(*instr);
    // Has to be read before the old entries are erased, because the leader to keep is taken from
    // the first of them.
    const TabLeader leader = leader_code == kKeepLeader ? existing_toc_leader(d.body, start, end)
                                                        : TabLeader(std::min<std::uint8_t>(leader_code, 4));
    {
        SEVO_TRY(auto list, d.container_mut(StoryRef::body(), start_path));
        // `end` is the last entry itself, so the range erased runs to end + 1, capped at the size
        // of the body.
        list->erase(start + 1, std::min(end + 1, list->size()));
    }
    const float W = text_width(d, start);
    // Collected while no entries stand in the body, so the paths count without them; the passes
    // below add the shift.
    const auto entries = collect_toc_entries(s, code);

    std::vector<std::optional<std::string>> links(entries.size());
    std::optional<std::uint64_t> top_mark;
    // The bookmarks are set before the first layout. They go inside existing paragraphs, so the
    // block indexes in the collected paths still hold.
    if (code.find(U'h'))
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const auto* b = d.block(StoryRef::body(), entries[k].path);
            const Paragraph* p = b ? b->para() : nullptr;
            // Leading '\f' characters are skipped so that the bookmark stands right before the
            // heading's words, the same place collect_toc_entries records as the offset.
            std::size_t ff = 0;
            while (p && ff < p->text.size() && p->text[ff] == '\f') ++ff;
            auto name = toc_bookmark_in(s, entries[k].path, ff, top_mark);
            if (!name.ok()) return core_base::err(name.error());
            links[k] = "#" + *name;
        }

    std::optional<std::pair<std::uint8_t, std::uint8_t>> no_pages;
    if (code.find(U'n')) no_pages = omitted_page_levels(code);
    std::string sep(default_page_separator());
    if (const auto* pa = code.find(U'p'); pa && *pa) sep = **pa;
    const bool sep_tab = sep.find('\t') != std::string::npos;

    const std::size_t n = entries.size();
    std::unordered_map<std::string, Paragraph> old_memo;
    // The earlier entries are moved out and a new memo takes their place, so after the update it
    // holds this update's entries alone.
    if (s.toc_memo) old_memo = std::move(s.toc_memo->entries);
    auto memo = std::make_shared<session::TocMemo>();
    memo->entries.reserve(n);
    StyleTabs style_tabs;
    s.toc_memo = memo;
    const auto numbered = [&](const TocEntry& e) {
        // Entry levels count from 0 and the switch's from 1. With \n "2-3" an entry of level 0
        // compares as 1 and keeps its number, while one of level 1 compares as 2 and goes without.
        return !no_pages || e.level + 1 < no_pages->first || e.level + 1 > no_pages->second;
    };
    // The first pass lays out without the entries, the second with the first
    // pass's entries in place, so the numbers account for the table's own
    // length. When no entry shows a page number the layouts would be read for
    // nothing, and one pass makes the same entries.
    const bool pages_read = std::any_of(entries.begin(), entries.end(), numbered);
    std::size_t in_place = 0; // entries now between the field's start and the rest
    for (int pass = 0; pass < (pages_read ? 2 : 1); ++pass) {
        toc_invalidate(s);
        // `pages` points into the layout, so `layout` has to live until the end of the pass.
        const auto layout = pages_read ? s.layout() : nullptr;
        const scribola_layout::DocLayout* pages = layout ? session::pages_of(*layout) : nullptr;
        SEVO_TRY(auto list, d.container_mut(StoryRef::body(), start_path));
        // In the first pass this range is empty; in the second it takes out the entries of the
        // first, which the layout just made has already counted.
        list->erase(start + 1, start + 1 + in_place);
        // Entries come in body order, so the search for each one starts from the page where the
        // last was found.
        std::size_t hint = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const auto& e = entries[k];
            Path path = e.path;
            // The layout was made with `in_place` entries below the field, so blocks after the
            // field are looked up that much further down, although the entries are already erased
            // from the list. With the field at 2 and 30 entries, a heading collected at 12 is
            // looked up at 42 in the second pass.
            if (!path.ix.empty() && path.ix[0] > start)
                path.ix[0] = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(path.ix[0]) + in_place, UINT32_MAX));
            // Stays 1 when no layout is read or the position isn't found on a page.
            std::uint32_t page = 1;
            if (pages)
                if (auto c = pages->caret_on(Pos{StoryRef::body(), path, e.offset}, hint); c && c->page < pages->pages.size()) {
                    // The page's own number, which can differ from its index in the layout.
                    page = pages->pages[c->page].number;
                    hint = c->page;
                }
            const bool shows_page = numbered(e);
            std::string t = e.text;
            if (shows_page) t += sep + std::to_string(page);
            scribola_doc::props::CharProps cp;
            if (links[k]) cp.link = *links[k];
            Paragraph para = Paragraph::with_text(t, cp);
            // Level 0 takes style TOC1, level 8 takes TOC9.
            const std::string style = "TOC" + std::to_string(e.level + 1);
            para.props.style = style;
            // Passes e.text and not `t`, because the tab of the separator would otherwise be
            // mistaken for the one after a label.
            auto tabs = entry_tabs(s, style, e.text, W, shows_page, sep_tab, leader, saved, style_tabs);
            if (!tabs.empty()) para.props.tabs = std::move(tabs);
            // An entry the last update or the first pass made already goes in
            // as that paragraph, with the stamp the layout cache knows: an
            // update of a thousand entries then lays out one paragraph anew
            // instead of every entry, in a third of the time (toc_bench).
            std::string key = entry_key(para);
            // An old paragraph is moved out and its slot erased, so it serves once. A second entry
            // with the same content finds the copy in the new memo instead.
            if (auto it = old_memo.find(key); it != old_memo.end() && it->second == para) {
                para = std::move(it->second);
                old_memo.erase(it);
            } else if (auto jt = memo->entries.find(key); jt != memo->entries.end() && jt->second == para) {
                para = jt->second;
            }
            // The memo gets its copy here, before the next line moves the paragraph into the body.
            memo->entries.insert_or_assign(std::move(key), para);
            list->insert(start + 1 + k, scribola_doc::para_block(std::move(para)));
        }
        in_place = n;
    }
    // The last layout was made before the final entries went in, so it is dropped too.
    toc_invalidate(s);
    return {};
}

// An unknown leader name counts as "dot" and gives no error.
TabLeader toc_tab_leader(const jsonkit::Value& args) {
    const auto v = p::str(args, "tabLeader").value_or("dot");
    if (v == "none") return TabLeader::None;
    if (v == "hyphen") return TabLeader::Hyphen;
    if (v == "underscore") return TabLeader::Underscore;
    if (v == "middleDot") return TabLeader::MiddleDot;
    return TabLeader::Dot;
}

// A JSON number as a level: integers as they are, finite fractions truncated.
std::optional<std::uint64_t> toc_level_number(const jsonkit::Value* v) {
    if (!v || !v->as_number()) return std::nullopt;
    const auto& n = *v->as_number();
    if (n.is_u64()) return n.u64();
    // Capped before the cast, which would be undefined for a fraction beyond the range of the
    // integer. Callers limit the level to 9 themselves.
    if (n.is_f64() && std::isfinite(n.f64()) && n.f64() >= 0) return std::uint64_t(std::min(n.f64(), 1e18));
    return std::nullopt;
}

} // namespace

// Reads a switch argument as a pair, lower level first, each limited to 1 to 9: "2" gives 2 and 2,
// "3-1" gives 1 and 3, "0-12" gives 1 and 9. What follows a second dash is ignored, so "1-3-5"
// reads as 1 to 3.
std::optional<std::pair<std::uint8_t, std::uint8_t>> level_range(std::string_view t) {
    const auto dash = t.find('-');
    std::string_view low = t.substr(0, dash), high;
    if (dash != std::string_view::npos) {
        high = t.substr(dash + 1);
        high = high.substr(0, high.find('-'));
    }
    const auto a = toc_u8(core_base::text::trim_white_space(low));
    if (!a) return std::nullopt;
    const std::uint8_t ca = toc_clamp_level(*a);
    if (dash == std::string_view::npos) return std::pair(ca, ca);
    const auto b = toc_u8(core_base::text::trim_white_space(high));
    if (!b) return std::nullopt;
    const std::uint8_t cb = toc_clamp_level(*b);
    return std::pair(std::min(ca, cb), std::max(ca, cb));
}

std::string toc_instr(const jsonkit::Value& args) {
    static const jsonkit::Value empty{jsonkit::Object{}};
    // Arguments that aren't an object count as an empty one, so the defaults apply.
    const jsonkit::Value& a = args.as_object() ? args : empty;
    const std::uint64_t L = std::clamp<std::uint64_t>(toc_level_number(a.get("levels")).value_or(3), 1, 9);
    const std::string range = "\"1-" + std::to_string(L) + "\"";
    std::string out = "TOC";
    if (p::boolean(a, "headingStyles").value_or(true)) out += " \\o " + range;
    if (p::boolean(a, "hyperlinks").value_or(true)) out += " \\h";
    out += " \\z";
    if (p::boolean(a, "outlineLevels").value_or(true)) out += " \\u";
    if (p::boolean(a, "tcFields").value_or(false)) out += " \\f \\l " + range;
    // Without page numbers `rightAlign` has no effect. With them, turning it off makes the
    // separator a space, and since that holds no tab, entry_tabs adds no right stop.
    if (!p::boolean(a, "pageNumbers").value_or(true)) out += " \\n " + range;
    else if (!p::boolean(a, "rightAlign").value_or(true)) out += " \\p \" \"";
    if (const auto* sl = a.get("styleLevels"); sl && sl->as_object()) {
        std::string pairs;
        for (const auto& [key, val] : *sl->as_object()) {
            std::string name;
            std::size_t chars = 0;
            for (std::size_t i = 0; i < key.size() && chars < 64;) {
                const auto d = core_base::text::utf8_decode(key, i);
                // Quotes, commas and backslashes are dropped from the name because the pairs go
                // into a quoted list split at commas: "My, Style" with level 2 becomes "My
                // Style,2". Names are cut at 64 characters, not bytes.
                if (d.c != '"' && d.c != ',' && d.c != '\\') {
                    name.append(key, i, d.length);
                    ++chars;
                }
                i += d.length;
            }
            const std::string trimmed(core_base::text::trim_white_space(name));
            const auto* num = val.as_number();
            // A pair with an empty name or a level that isn't a whole, non-negative number is left
            // out; the rest still go in.
            if (trimmed.empty() || !num || !num->is_integer() || !num->is_u64()) continue;
            if (!pairs.empty()) pairs += ',';
            // Limited to 9 before the narrowing cast, so a huge number can't wrap round to a small
            // level. 0 becomes 1.
            pairs += trimmed + "," + std::to_string(toc_clamp_level(unsigned(std::min<std::uint64_t>(num->u64(), 9))));
        }
        if (!pairs.empty()) out += " \\t \"" + pairs + "\"";
    }
    return out;
}

// Takes names and levels in turn. An odd item at the end is ignored, and a pair whose level can't
// be read is skipped without shifting the pairs after it.
std::vector<std::pair<std::string, std::uint8_t>> toc_style_levels(const std::vector<std::string>& items) {
    std::vector<std::pair<std::string, std::uint8_t>> out;
    for (std::size_t i = 0; i + 1 < items.size(); i += 2)
        if (auto l = toc_u8(items[i + 1])) out.emplace_back(items[i], toc_clamp_level(*l));
    return out;
}

// The \n switch with no range, or with one that can't be read, covers levels 1 to 9.
std::pair<std::uint8_t, std::uint8_t> omitted_page_levels(const FieldCode& code) {
    if (const auto* n = code.find(U'n'); n && *n)
        if (auto r = level_range(**n)) return *r;
    return {1, 9};
}

std::string_view default_page_separator() { return "\t"; }

// Relies on entry_tabs putting the page number's stop last. Without entries, or when the first one
// has no tabs, the leader is dots.
TabLeader existing_toc_leader(const scribola_doc::Blocks& body, std::size_t first, std::size_t last) {
    if (first + 1 < body.size() && last > first)
        if (const Paragraph* p = body[first + 1]->para(); p && p->props.tabs && !p->props.tabs->empty())
            return p->props.tabs->back().leader;
    return TabLeader::Dot;
}

bool is_toc_heading_or_empty(const Paragraph& p) {
    return (p.props.style && *p.props.style == "TOCHeading") || (p.text.empty() && p.objects.empty());
}

// Finds the first table among the top-level paragraphs and gives the field's paragraph and the
// last entry, both included. A field at 3 with entries at 4 to 8 gives 3 and 8; without entries
// both numbers are the field's.
std::optional<std::pair<std::size_t, std::size_t>> find_tocs(const scribola_doc::Document& d) {
    for (std::size_t i = 0; i < d.body.size(); ++i) {
        const Paragraph* p = d.body[i]->para();
        if (!p || !toc_field_instr(*p)) continue;
        std::size_t end = i;
        while (end + 1 < d.body.size()) {
            const Paragraph* q = d.body[end + 1]->para();
            // The first block that isn't an entry paragraph ends the table. A paragraph in an
            // entry style directly below it is therefore counted, and replaced at the next update.
            if (!q || !q->props.style || !is_entry_style(*q->props.style)) break;
            ++end;
        }
        return std::pair(i, end);
    }
    return std::nullopt;
}

// Walks the body once and gives the entries in text order. A paragraph can be listed for its style
// or outline level, and also once for each TC field in it.
std::vector<TocEntry> collect_toc_entries(const Session& s, const FieldCode& code) {
    const auto& d = s.document;
    std::optional<std::pair<std::uint8_t, std::uint8_t>> heading_range;
    // The \o switch without a readable range means levels 1 to 9; without the switch, headings
    // aren't looked for by style.
    if (const auto* o = code.find(U'o')) heading_range = (*o ? level_range(**o) : std::nullopt).value_or(std::pair<std::uint8_t, std::uint8_t>(1, 9));
    const std::uint8_t high = heading_range ? heading_range->second : 9;
    std::vector<std::pair<std::string, std::uint8_t>> pairs;
    if (const auto* t = code.find(U't'); t && *t) {
        std::vector<std::string> parts;
        std::string_view rest = **t;
        while (true) {
            const auto cut = rest.find_first_of(",;");
            parts.emplace_back(core_base::text::trim_white_space(rest.substr(0, cut)));
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + 1);
        }
        pairs = toc_style_levels(parts);
    }
    const auto* fsw = code.find(U'f');
    std::optional<std::string> tc_id;
    // Three cases: without \f the TC fields are ignored, with a bare \f they all qualify, and with
    // an identifier just those that match it, regardless of ASCII case.
    if (fsw) tc_id = *fsw ? toc_upper(**fsw) : std::string();
    std::pair<std::uint8_t, std::uint8_t> tc_range{1, 9};
    if (const auto* l = code.find(U'l'); l && *l)
        if (auto r = level_range(**l)) tc_range = *r;
    const bool use_own = code.find(U'u') != nullptr;

    std::vector<TocEntry> out;
    scribola_doc::numbering::Counters counters;
    const auto& nb = *d.numbering;
    // What a paragraph's style chain alone gives: its numbering and outline level.
    struct StyleFacts {
        std::optional<scribola_doc::props::NumRef> numbering;
        std::optional<std::uint8_t> outline_level;
    };
    // Looked up by the style name as it stands: no copy per paragraph.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    std::unordered_map<std::string, StyleFacts, NameHash, std::equal_to<>> facts;
    // Paragraphs without a style share one slot. The reference handed back stays good when later
    // styles are added, because an unordered_map doesn't move its elements.
    auto style_facts = [&](const Paragraph& p) -> const StyleFacts& {
        const std::string_view key = p.props.style ? std::string_view(*p.props.style) : std::string_view();
        auto it = facts.find(key);
        if (it == facts.end()) {
            scribola_doc::props::ParaProps only;
            only.style = p.props.style;
            const auto r = d.styles->resolve_para_in(only);
            it = facts.emplace(std::string(key), StyleFacts{r.numbering, r.outline_level}).first;
        }
        return it->second;
    };
    for (const auto& path : d.para_paths(StoryRef::body())) {
        const auto* b = d.block(StoryRef::body(), path);
        const Paragraph* p = b ? b->para() : nullptr;
        if (!p) continue;
        std::string label;
        std::optional<scribola_doc::props::NumRef> num = p->props.numbering;
        // The style's numbering counts only when the paragraph has none of its own. A paragraph
        // with number 0 has switched numbering off, and the style isn't asked.
        if (!num) num = style_facts(*p).numbering;
        // The counters have to advance for numbered paragraphs that aren't listed too, so this
        // stands before the tests that skip a paragraph. Otherwise the labels after a skipped one
        // would be too low.
        if (num && num->num != 0)
            if (auto l = counters.next_label(nb, num->num, num->level);
                l && !l->first.empty() && l->second.format != scribola_doc::NumFormat::Bullet &&
                l->second.format != scribola_doc::NumFormat::None) {
                label = l->first;
                using Sfx = scribola_doc::Numbering::LevelSuffix;
                if (l->second.suffix == Sfx::Tab) label += '\t';
                else if (l->second.suffix == Sfx::Space) label += ' ';
            }
        const std::string_view style = toc_style_of(*p);
        // Leaves out the table's own title and entries, so an update doesn't list them.
        if (style.size() >= 3 && style.compare(0, 3, "TOC") == 0) continue;
        std::size_t start = 0;
        while (start < p->text.size() && p->text[start] == '\f') ++start;

        std::optional<std::uint8_t> pair_level;
        for (const auto& [name, lvl] : pairs) {
            const auto* st = d.styles->get(style);
            // A \t name matches the style's name regardless of ASCII case, or its id exactly. The
            // first matching pair decides.
            if ((st && core_base::text::ascii_iequal(st->name, name)) || name == style) {
                pair_level = lvl;
                break;
            }
        }
        std::optional<std::uint8_t> own;
        bool excluded = false;
        if (use_own && p->props.outline_level) {
            const auto ol = *p->props.outline_level;
            // Outline levels are stored from 0, so 0 lists as level 1. The upper end of the \o
            // range limits them too: with \o "1-3", a stored 3 is level 4 and isn't taken.
            if (ol < 9 && ol + 1 <= high) own = std::uint8_t(ol + 1);
            if (ol == 9) excluded = true;
        }
        std::optional<std::uint8_t> heading;
        if (heading_range && !excluded) {
            auto h = heading_level(*p);
            if (!h)
                if (auto ol = style_facts(*p).outline_level) h = std::uint8_t(std::min(*ol + 1, 255));
            if (h && *h >= heading_range->first && *h <= heading_range->second) heading = h;
        }
        // A \t pair goes before the paragraph's own outline level, and that before the level its
        // style gives.
        const auto level = pair_level ? pair_level : own ? own : heading;
        if (level) {
            std::string t = p->plain_text();
            for (auto& c : t)
                if (c == '\n' || c == '\f' || c == '\t') c = ' ';
            const std::string trimmed(core_base::text::trim_white_space(t));
            // An empty heading isn't listed, though its number has been counted above. The level
            // is stored from 0.
            if (!trimmed.empty()) out.push_back({path, label + trimmed, start, std::uint8_t(*level - 1)});
        }
        if (tc_id) {
            const auto offs = p->object_offsets();
            // Objects and offsets run side by side, the n-th offset belonging to the n-th object;
            // the loop stops at the shorter list.
            for (std::size_t i = 0; i < p->objects.size() && i < offs.size(); ++i) {
                const auto* f = p->objects[i].as<InlineObject::Field>();
                if (!f) continue;
                const FieldCode tc = FieldCode::parse(f->instr);
                if (tc.name != "TC") continue;
                // A TC field without \f has the identifier C, so a table with \f C takes it.
                std::string id = "C";
                if (const auto* own_f = tc.find(U'f')) {
                    id = *own_f ? toc_upper(**own_f) : std::string();
                }
                std::uint8_t lvl = 1;
                // A missing or unreadable level, or 0, stays at 1, and one above 9 becomes 9.
                if (const auto* l = tc.find(U'l'); l && *l)
                    if (auto v = toc_u8(core_base::text::trim_white_space(**l)); v && *v > 0)
                        lvl = std::min<std::uint8_t>(*v, 9);
                const std::string t =
                    tc.args.empty()
                        ? std::string()
                        : std::string(core_base::text::trim_white_space(tc.args.front()));
                if ((tc_id->empty() || *tc_id == id) && lvl >= tc_range.first && lvl <= tc_range.second && !t.empty())
                    out.push_back({path, t, offs[i], std::uint8_t(lvl - 1)});
            }
        }
    }
    return out;
}

// Uses the collector of the table itself, so the list of link targets and a table with these
// switches agree on what a heading is. Levels are given from 1 here, and paths of more than three
// steps are left out.
std::vector<HeadingEntry> heading_entries(const Session& s) {
    std::vector<HeadingEntry> out;
    for (auto& e : collect_toc_entries(s, FieldCode::parse(R"(TOC \o "1-9" \u)")))
        if (e.path.size() <= 3) out.push_back({std::move(e.text), e.path.last(), std::uint8_t(e.level + 1), e.offset});
    return out;
}

// The number behind a prefix: "_Toc000000012" gives 12. A name with more digits than fit gives
// nothing, so it can't pass for the largest number and push up those made later.
std::optional<std::uint64_t> bookmark_number(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    std::string_view digits = name.substr(prefix.size());
    const auto v = core_base::text::plus_digits(digits);
    if (!v || *v < UINT64_MAX) return v;
    // The value stops at the largest one, which fits only when written out.
    if (digits.front() == '+') digits.remove_prefix(1);
    // A plus sign and leading zeros don't change the value, so they are stripped before the digits
    // are compared.
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits != "18446744073709551615") return std::nullopt;
    return v;
}

namespace {

// The largest number among the "_Toc" bookmarks, 0 without any.
std::uint64_t top_toc_number(const scribola_doc::Document& d) {
    std::uint64_t top = 0;
    // The body's bookmark starts, read straight from the objects: no list of
    // names and places to build.
    for (const Path& path : d.para_paths(StoryRef::body())) {
        const auto* b = d.block(StoryRef::body(), path);
        const Paragraph* p = b ? b->para() : nullptr;
        if (!p) continue;
        for (const auto& o : p->objects) {
            const auto* bm = o.as<InlineObject::BookmarkStart>();
            if (!bm) continue;
            if (const auto v = bookmark_number(bm->name, "_Toc")) top = std::max(top, *v);
        }
    }
    return top;
}

// The bookmark at the heading, made when there is none. `top` caches the
// largest "_Toc" number across the calls of one update.
core_base::Result<std::string, CmdError> toc_bookmark_in(Session& s, const Path& path, std::size_t k,
                                                         std::optional<std::uint64_t>& top) {
    auto& d = s.document;
    const auto* b = d.block(StoryRef::body(), path);
    const Paragraph* p = b ? b->para() : nullptr;
    if (!p) return core_base::err(CmdError::failed("heading is gone"));
    // A "_Toc" bookmark exactly at `k` is used again, so repeated updates find the one made before
    // and don't add more.
    if (const auto* o = p->object_at(k))
        if (const auto* bm = o->as<InlineObject::BookmarkStart>(); bm && bm->name.size() >= 4 && bm->name.compare(0, 4, "_Toc") == 0)
            return bm->name;
    if (!top) top = top_toc_number(d);
    const std::uint64_t N = *top == std::numeric_limits<std::uint64_t>::max() ? *top : *top + 1;
    // The next call in the same update goes on from here without another walk over the body.
    top = N;
    std::string num = std::to_string(N);
    // Padded to nine digits: after a largest number of 12 the name is "_Toc000000013".
    if (num.size() < 9) num.insert(0, 9 - num.size(), '0');
    const std::string name = "_Toc" + num;
    const std::size_t old_end = p->text.size();
    const Pos at_end{StoryRef::body(), path, old_end};
    // The end goes in before the start, so the offset of neither is shifted by the other. `p`
    // isn't used after this point, which is why the old length was saved above.
    SEVO_CHECK(d.insert_object(at_end, InlineObject(InlineObject::BookmarkEnd{name}), {}));
    SEVO_CHECK(d.insert_object(Pos{StoryRef::body(), path, k}, InlineObject(InlineObject::BookmarkStart{name}), {}));
    // Moves a selection in this paragraph along with the text; each mark takes three bytes. With k
    // at 0 and an old length of 10, offset 4 becomes 7 and 10 becomes 13, still before the end
    // mark. Offset 0 stays at the front.
    auto keep = [&](Pos& e) {
        if (e.story != StoryRef::body() || e.path != path) return;
        if (e.off > old_end) e.off = e.off > SIZE_MAX - 6 ? SIZE_MAX : e.off + 6;
        else if (e.off != 0 && e.off >= k) e.off += 3;
    };
    keep(s.selection.anchor);
    keep(s.selection.focus);
    return name;
}

} // namespace

// For a single bookmark: nothing is cached, so the largest number is looked up when a new name is
// needed.
core_base::Result<std::string, CmdError> toc_bookmark(Session& s, const Path& path, std::size_t k) {
    std::optional<std::uint64_t> top;
    return toc_bookmark_in(s, path, k, top);
}

core_base::Result<void, CmdError> update_toc(Session& s) {
    // With no table of contents in either form there is nothing to rebuild,
    // and the walks over the body for its tabs and its field are spared.
    if (!find_tocs(s.document) && !first_complex_toc(s.document)) return {};
    // The tabs are collected as an argument, before rebuild_toc turns a complex field into a
    // simple one and drops its entries.
    return rebuild_toc(s, kKeepLeader, saved_toc_tabs(s));
}

} // namespace scribola_engine::cmd::references

namespace scribola_engine::cmd::handlers {

using namespace references;

// Three ways through: a table without options given is updated in place, one with options is
// replaced where it stands, and without a table a new one goes in at the selection.
CmdResult references_toc(Session& s, const jsonkit::Value& args) {
    // Comes first because normalizing deletes the entries of a complex table, and their tabs with
    // them.
    auto saved = saved_toc_tabs(s);
    if (auto r = normalize_complex_toc(s); !r.ok()) return core_base::err(r.error());
    auto& d = s.document;
    const auto found = find_tocs(d);
    const bool empty_args = !args.as_object() || args.as_object()->empty();
    if (found && empty_args) {
        if (auto r = rebuild_toc(s, kKeepLeader, saved); !r.ok()) return core_base::err(r.error());
        // The selection may have stood in entries the rebuild replaced.
        s.clamp_selection();
        return sel_result(s);
    }
    Pos p;
    bool replaced = false;
    if (found) {
        auto i = remove_toc(s, found->first, found->second);
        if (!i.ok()) return core_base::err(i.error());
        // An empty paragraph holds the place of the removed table, so that the code below has a
        // position to work from whichever way it came. It is taken out again before the heading
        // goes in.
        SEVO_CHECK(d.insert_block(StoryRef::body(), Path{std::uint32_t(*i)}, Block(Paragraph())));
        p = Pos::body(std::uint32_t(*i), 0);
        s.selection = session::Selection::caret(p);
        replaced = true;
    } else {
        auto del = delete_selection(s);
        if (!del.ok()) return core_base::err(del.error());
        p = s.selection.focus;
    }
    std::string title = "Contents";
    if (const auto t = p::str(args, "title")) title = std::string(*t);
    if (!p.story.is_body || p.path.size() != 1)
        return core_base::err(CmdError::failed("a table of contents goes in the main text"));

    Paragraph heading = Paragraph::with_text(title, {});
    heading.props.style = "TOCHeading";
    // The field follows the title in the same paragraph, and find_tocs will recognise the table by
    // it.
    SEVO_CHECK(heading.insert_object(heading.text.size(), InlineObject(InlineObject::Field{toc_instr(args), ""}), {}));
    std::size_t j = p.path[0];
    const Paragraph* at = d.para_at(p);
    // In a paragraph with text the heading goes in at the split. An empty paragraph isn't split:
    // the user's own stays below the new table, while the placeholder is removed.
    if (!at || !at->text.empty()) {
        SEVO_TRY(auto sp, d.split_paragraph(p));
        j = sp.path[0];
    } else if (replaced) {
        SEVO_CHECK(d.remove_block(StoryRef::body(), p.path));
    }
    SEVO_CHECK(d.insert_block(StoryRef::body(), Path{std::uint32_t(j)}, Block(std::move(heading))));
    // The heading has no entries yet, so there is no leader to keep and the chosen one is passed
    // on; the saved tabs come from the table before.
    if (auto r = rebuild_toc(s, std::uint8_t(toc_tab_leader(args)), saved); !r.ok()) return core_base::err(r.error());
    s.clamp_selection();
    return sel_result(s);
}

CmdResult references_update_toc(Session& s, const jsonkit::Value&) {
    if (auto r = update_toc(s); !r.ok()) return core_base::err(r.error());
    return sel_result(s);
}

CmdResult references_remove_toc(Session& s, const jsonkit::Value&) {
    // Without a table to remove the command still succeeds and answers with the selection as it
    // is.
    if (const auto found = find_tocs(s.document)) {
        if (auto r = remove_toc(s, found->first, found->second); !r.ok()) return core_base::err(r.error());
        s.clamp_selection();
    }
    return sel_result(s);
}

CmdResult references_add_text(Session& s, const jsonkit::Value& args) {
    const std::uint64_t level = std::min<std::uint64_t>(toc_level_number(args.get("level")).value_or(0), 9);
    const std::uint8_t outline = level == 0 ? 9 : std::uint8_t(level - 1);
    return para::fmt(s, [outline](scribola_doc::props::ParaProps& pp) { pp.outline_level = outline; });
}

} // namespace scribola_engine::cmd::handlers
