// The structure of an exported PDF: the outline from heading levels, the
// tag tree of paragraphs, headings and figures, and link annotations.
#include "exporter.hpp"

#include <core_base/text.hpp>
#include <drevik_pdf/link.hpp>

#include <algorithm>
#include <cmath>

#include "scribola_doc/para.hpp"
#include "scribola_doc/styles.hpp"
#include "scribola_layout/hit.hpp"

namespace scribola_pdf {

namespace text = core_base::text;
using scribola_layout::Placed;
using scribola_layout::para::ClusterKind;

namespace {

// Walks the placed items of the exported pages to build the outline, the tag tree and the link
// annotations. Outline entries and tags both start from a placed item, find its paragraph through
// story and path, and use its resolved level and visible text. Links to bookmarks are resolved
// through two caches, the bookmark list and the destinations by name. Layout positions become page
// positions by the scale and offset of the output page's placement, so the page map and placements
// must be final before a destination is asked for.
constexpr std::size_t kTitleChars = 200;

const scribola_doc::Paragraph* para_of(const scribola_doc::Document& doc, const Placed::Lines& l) {
    // Null when the path leads to no block or to one that is not a paragraph; callers test for it.
    const auto* block = doc.block(l.story, scribola_doc::Path(l.path));
    return block ? block->para() : nullptr;
}

// The resolved outline level, 0 to 8: the style resolution already takes
// level 9 (the highest stored) as body text, which has none.
std::optional<std::uint8_t> level_of(const scribola_doc::Document& doc, const scribola_doc::Paragraph& p) {
    auto r = doc.styles->resolve_para_in(p.props);
    if (r.outline_level) return std::min<std::uint8_t>(*r.outline_level, 8);
    return std::nullopt;
}

std::string first_chars(std::string_view s, std::size_t n) {
    std::size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        auto d = text::utf8_decode(s, i);
        // A length of 0 still moves one byte on, so the loop ends on malformed text. The count is
        // in characters: the first 3 of "naïve" take 4 bytes, and the cut falls between
        // characters.
        i += d.length ? d.length : 1;
        ++count;
    }
    return std::string(s.substr(0, i));
}

std::string collapse_white(std::string_view s) {
    std::string out;
    bool pending = false;
    for (std::size_t i = 0; i < s.size();) {
        auto d = text::utf8_decode(s, i);
        auto len = d.length ? d.length : 1;
        if (d.valid && text::is_white_space(d.c)) {
            // White space at the start sets nothing, and a gap is written just before the next
            // visible character, so both ends come out bare: "  A   B " becomes "A B". Invalid
            // bytes are kept as they are.
            pending = !out.empty();
        } else {
            if (pending) out += ' ';
            pending = false;
            out.append(s.substr(i, len));
        }
        i += len;
    }
    return out;
}

bool draws_nothing(ClusterKind k) {
    return k == ClusterKind::Ignorable || k == ClusterKind::PageBreak || k == ClusterKind::ColumnBreak ||
           k == ClusterKind::LineBreak;
}

// The first line of the item that shows something, or none.
std::optional<std::size_t> first_visible_line(const Placed::Lines& l) {
    const auto& lay = *l.layout;
    // first and end count lines of the whole paragraph layout, of which this item may hold a part.
    // The result is an index of the same kind, not one relative to the item.
    const auto end = std::min<std::uint64_t>(l.end, lay.lines.size());
    for (auto li = l.first; li < end; ++li) {
        const auto& line = lay.lines[li];
        const auto last = std::min<std::uint64_t>(line.end, lay.clusters.size());
        for (auto k = line.first; k < last; ++k)
            if (!draws_nothing(lay.clusters[k].kind)) return li;
    }
    return std::nullopt;
}

std::string alt_of_graphic(const std::string& described, std::uint8_t kind) {
    // Text of white space alone counts as no description; any other is returned untrimmed.
    if (!text::trim_white_space_loose_end(described).empty())
        return described;
    static const char* names[] = {"chart", "diagram", "ink"};
    return kind < 3 ? names[kind] : "picture";
}

} // namespace

std::string Exporter::outline_title(const scribola_doc::Paragraph& p,
                                    const scribola_layout::para::ParaLayout* lay) const {
    std::vector<std::pair<std::size_t, std::size_t>> hidden;
    if (lay)
        for (const auto& [a, b] : lay->hidden) hidden.push_back({a, b});
    // With markup on, deleted text stays in the title. Ranges the layout hides are left out either
    // way, and a null layout adds none.
    if (!options.markup)
        for (const auto& r : p.deleted_ranges()) hidden.push_back(r);
    return p.text_without(std::move(hidden));
}

std::vector<pdf::OutlineItem> Exporter::build_outline(const std::vector<std::uint32_t>& pages) {
    struct OutlineEntry {
        std::uint8_t level;
        pdf::OutlineItem item;
    };
    std::vector<OutlineEntry> entries;
    // n is the output page number and pages[n] the layout page it shows; placements runs parallel
    // to pages, and the shorter of the two ends the loop.
    for (std::size_t n = 0; n < pages.size() && n < placements.size(); ++n) {
        const auto& page = layout.pages[pages[n]];
        const auto& pl = placements[n];
        for (const auto& placed : page.items) {
            const auto* l = std::get_if<Placed::Lines>(&placed.v);
            if (!l || !l->story.is_body || !l->layout) continue;
            const auto* p = para_of(doc, *l);
            if (!p) continue;
            auto level = level_of(doc, *p);
            if (!level) continue;
            auto line = first_visible_line(*l);
            if (!line) continue;
            // White space is collapsed before the cut, so the limit counts characters that remain
            // in the title.
            auto title = first_chars(collapse_white(outline_title(*p, l->layout.get())), kTitleChars);
            if (title.empty()) continue;
            const auto& lines = l->layout->lines;
            // Line tops are relative to the layout, so the item's first line is taken off. Item y
            // 100, tops 40 and 55, scale 0.5 and offset 10 give 67.5.
            const double y = (l->y + lines[*line].top - lines[l->first].top) * pl.scale + pl.offset_y;
            const double x = l->x * pl.scale + pl.offset_x;
            entries.push_back({*level,
                               {title, {static_cast<std::uint32_t>(n), x, y}, {}}});
        }
    }
    // Each entry goes under the nearest earlier entry of a lower level.
    std::vector<pdf::OutlineItem> roots;
    // The chain of ancestors of the last entry, levels rising. The pointers stay valid because an
    // append can only move items of the list it grows, and the entries of that list have left the
    // chain by then. Levels 0, 2, 1, 2 put the second and third under the first and the fourth
    // under the third.
    std::vector<std::pair<std::uint8_t, pdf::OutlineItem*>> open;
    for (auto& e : entries) {
        while (!open.empty() && open.back().first >= e.level) open.pop_back();
        auto& list = open.empty() ? roots : open.back().second->children;
        list.push_back(std::move(e.item));
        open.push_back({e.level, &list.back()});
    }
    return roots;
}

void Exporter::tag_body_item(pdf::Surface& s, const Placed& placed, std::vector<Draw> items) {
    auto figure = [&](pdf::ContentId id, std::string alt) {
        // Pushed at the top level after the paragraph's entry, so a figure inside a line is a
        // sibling of its paragraph, not a child.
        tags.push_back({pdf::TagKind::Div, {}, std::nullopt, {pdf::Tag{pdf::TagKind::Figure, {}, std::move(alt), {id}}}});
    };
    auto as_figure = [&](std::string alt) {
        auto id = s.begin_other();
        for (const auto& item : items) draw_item(s, item);
        s.end_marked();
        figure(id, std::move(alt));
    };
    auto as_artifact = [&] {
        s.begin_artifact();
        for (const auto& item : items) draw_item(s, item);
        s.end_marked();
    };

    if (const auto* l = std::get_if<Placed::Lines>(&placed.v)) {
        auto key = std::make_pair(l->story, l->path);
        auto it = para_tags.find(key);
        // A paragraph split over several items or pages finds its first entry again and stays one
        // tag.
        if (it == para_tags.end()) {
            pdf::Tag entry{pdf::TagKind::P, {}, std::nullopt, {}};
            if (const auto* p = para_of(doc, *l)) {
                auto level = level_of(doc, *p);
                // PDF has six heading tags, so levels 6 to 8 stay plain paragraphs. The cast needs
                // H1 to H6 to be consecutive: level 2 gives H3.
                if (level && *level <= 5) {
                    entry.kind = static_cast<pdf::TagKind>(static_cast<int>(pdf::TagKind::H1) + *level);
                    entry.title = first_chars(std::string(text::trim_white_space_loose_end(
                                                  outline_title(*p, l->layout.get()))),
                                              kTitleChars);
                }
            }
            tags.push_back(std::move(entry));
            // Stores an index because tags grows as figures are added, which could leave a pointer
            // dangling. Entries must not be removed or reordered while para_tags is in use.
            it = para_tags.emplace(key, tags.size() - 1).first;
        }
        const std::size_t entry = it->second;
        for (const auto& item : items) {
            if (item.as<Draw::Glyphs>() || item.as<Draw::Turned>()) {
                auto id = s.begin_span();
                draw_item(s, item);
                s.end_marked();
                tags[entry].children.emplace_back(id);
            } else if (const auto* pic = item.as<Draw::Picture>()) {
                // The lowest bit of flag keeps the picture out of the tag tree.
                if (pic->flag & 1) {
                    s.begin_artifact();
                    draw_item(s, item);
                    s.end_marked();
                } else {
                    auto id = s.begin_other();
                    draw_item(s, item);
                    s.end_marked();
                    figure(id, pic->label.empty() ? "picture" : pic->label);
                }
            } else if (const auto* g = item.as<Draw::Group>()) {
                auto id = s.begin_other();
                draw_item(s, item);
                s.end_marked();
                std::string alt = g->alt_text;
                // Kinds 0 to 2 supply a name of their own when the description is blank.
                if (text::trim_white_space_loose_end(alt).empty() && g->graphic_kind < 3)
                    alt = alt_of_graphic(alt, g->graphic_kind);
                figure(id, alt.empty() ? "picture" : alt);
            } else if (item.as<Draw::Spun>() && contains_picture(item)) {
                // Goes to draw_tagged whole; a spun item without a picture falls through to the
                // artifact branch.
                draw_tagged(s, item);
            } else if (item.as<Draw::MarkGlyph>() || item.as<Draw::MarkLabel>()) {
                // Marks are neither drawn nor tagged here.
                continue;
            } else {
                s.begin_artifact();
                draw_item(s, item);
                s.end_marked();
            }
        }
        return;
    }
    if (const auto* o = std::get_if<Placed::Object>(&placed.v)) {
        // Its line draws and tags an object it holds.
        if (o->line_held()) return;
        const auto* block = doc.block(o->story, scribola_doc::Path(o->path));
        const auto* p = block ? block->para() : nullptr;
        const auto* obj = p ? p->object_at(o->offset) : nullptr;
        // Tested before any description is read, so a decorative object with alt text is still an
        // artifact.
        if (obj && obj->is_decorative()) return as_artifact();
        using Obj = scribola_doc::para::InlineObject;
        if (obj) {
            if (const auto* g = obj->as<Obj::Graphic>()) {
                // 255 lies past the named kinds, so a missing graphic without a description reads
                // "picture".
                std::uint8_t kind = g->graphic ? static_cast<std::uint8_t>(g->graphic->kind) : 255;
                return as_figure(alt_of_graphic(g->alt, kind));
            }
            if (const auto* im = obj->as<Obj::Image>(); im && !im->alt.empty()) return as_figure(im->alt);
        } else {
            // An object the model no longer holds: its drawing still says
            // what kind of graphic it was.
            for (const auto& item : items)
                if (const auto* g = item.as<Draw::Group>(); g && g->graphic_kind < 3)
                    return as_figure(alt_of_graphic(g->alt_text, g->graphic_kind));
        }
        return as_figure("picture");
    }
    as_artifact();
}

void Exporter::find_bookmarks() {
    // Read from the document once, on first need; later changes to its bookmarks are not picked
    // up.
    if (bookmarks) return;
    bookmarks.emplace();
    for (auto& [name, pos] : doc.bookmarks()) bookmarks->emplace(name, pos);
}

std::optional<pdf::Destination> Exporter::destination_of(const std::string& bookmark,
                                                         const scribola_doc::Pos& pos) {
    // An empty result is cached as well, so a bookmark without a place on the exported pages is
    // looked up just once.
    if (const auto known = destinations.find(bookmark); known != destinations.end()) return known->second;
    std::optional<pdf::Destination> dest;
    const scribola_layout::LineKey key{pos.story, pos.path.ix};
    const auto placed_at = layout.lines.find(key);
    auto caret = layout.caret_on(pos, 0);
    if (caret && page_map.count(caret->page)) {
        // The caret gives page and height, but x moves to the left edge of the first item placed
        // for that paragraph on the page, when that item holds lines.
        double x = caret->x;
        if (placed_at != layout.lines.end())
            for (auto [pg, idx] : placed_at->second)
                if (pg == caret->page) {
                    if (const auto* li = std::get_if<Placed::Lines>(&layout.pages[pg].items[idx].v)) x = li->x;
                    break;
                }
        // The count above guarantees the key; without it the brackets would insert a page mapped
        // to 0.
        auto out = page_map[caret->page];
        const auto& p2 = placements[out];
        dest = pdf::Destination{static_cast<std::uint32_t>(out), x * p2.scale + p2.offset_x,
                                caret->y * p2.scale + p2.offset_y};
    } else if (placed_at != layout.lines.end()) {
        // With no caret on an exported page, the first piece of the paragraph that was exported
        // stands in, by its top left corner.
        for (auto [pg, idx] : placed_at->second) {
            auto m = page_map.find(pg);
            if (m == page_map.end()) continue;
            const auto& p2 = placements[m->second];
            double x = 0, y = 0;
            if (const auto* li = std::get_if<Placed::Lines>(&layout.pages[pg].items[idx].v)) x = li->x, y = li->y;
            dest = pdf::Destination{static_cast<std::uint32_t>(m->second), x * p2.scale + p2.offset_x,
                                    y * p2.scale + p2.offset_y};
            break;
        }
    }
    destinations.emplace(bookmark, dest);
    return dest;
}

void Exporter::settle_destinations() {
    find_bookmarks();
    // Fills the cache for all names, so later lookups by write_links find their answer ready.
    for (const auto& [name, pos] : *bookmarks) destination_of(name, pos);
}

void Exporter::write_links(pdf::Writer& w, std::uint32_t output_page, const PagePlacement& pl) {
    for (const auto& link : links) {
        const double l = link.x0 * pl.scale + pl.offset_x, t = link.y0 * pl.scale + pl.offset_y;
        const double r = link.x1 * pl.scale + pl.offset_x, b = link.y1 * pl.scale + pl.offset_y;
        // Only reversed edges are refused here, so an area of zero width or height still passes.
        if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(b) || r < l || b < t ||
            !(r - l < 3.4028235e38) || !(b - t < 3.4028235e38))
            continue;
        pdf::Link annot{l, t, r, b, std::string(), link.target};
        if (!link.target.empty() && link.target[0] == '#') {
            find_bookmarks();
            std::string name = link.target.substr(1);
            auto it = bookmarks->find(name);
            // An exact name wins; failing that, the first match ignoring ASCII case is taken, so
            // "#intro" reaches "Intro" when no "intro" exists.
            if (it == bookmarks->end())
                for (auto i = bookmarks->begin(); i != bookmarks->end(); ++i)
                    if (text::ascii_iequal(i->first, name)) {
                        it = i;
                        break;
                    }
            if (it == bookmarks->end()) continue;
            // Uses the bookmark's own spelling, so links that differ in case share one cached
            // destination.
            const auto dest = destination_of(it->first, it->second);
            if (!dest) continue;
            annot.target = *dest;
        } else {
            auto url = std::string(text::trim_white_space_loose_end(link.target));
            // Trimmed before the test, so the checked text is the one written. A refused link is
            // dropped and the rest go on.
            if (url.empty() || !drevik_pdf::link::safe_url(url)) continue;
            annot.target = url;
        }
        w.add_link(output_page, std::move(annot));
    }
}

} // namespace scribola_pdf
