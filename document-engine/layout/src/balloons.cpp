// Comment threads for the balloon column: anchors, replies and the cards.
#include "scribola_layout/balloons.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core_base/text.hpp"
#include "page/notes_lines.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/display.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/hit.hpp"
#include "scribola_layout/page.hpp"

namespace scribola_layout::balloons {

// Gives comment threads marked in the body text a card in a column added at the right of the
// pages. Control enters at add, which finds the marks, groups replies under their roots, lays each
// thread out as a Card and stacks the cards page by page. thread_root decides both which marks
// carry a card and which list a reply joins, so the two agree on what a root is. It climbs parent
// links until one is absent, points at itself or names an unknown comment; the step cap ends the
// climb where links form a ring.
std::uint32_t thread_root(const scribola_doc::Document& doc, std::uint32_t id) {
    const auto& comments = *doc.comments;
    std::uint32_t cur = id;
    for (int step = 0; step < max_parent_steps; ++step) {
        auto it = comments.find(cur);
        if (it == comments.end() || !it->second.parent) break;
        const std::uint32_t parent = *it->second.parent;
        if (parent == cur || !comments.count(parent)) break;
        cur = parent;
    }
    return cur;
}

// Yields at most one anchor per thread, in the order of the body's paragraphs and then of their
// text. Only the body story is walked, so a mark elsewhere gives no card. A thread whose root has
// no mark in the body gets none either, even if one of its replies is marked there.
std::vector<BalloonAnchor> anchors(const scribola_doc::Document& doc) {
    std::vector<BalloonAnchor> out;
    const auto& comments = *doc.comments;
    if (comments.empty()) return out;
    std::unordered_set<std::uint32_t> anchored;
    const auto body = scribola_doc::StoryRef::body();
    for (const auto& path : doc.para_paths(body)) {
        const auto* block = doc.block(body, path);
        const auto* p = block ? block->para() : nullptr;
        if (!p || p->objects.empty()) continue;
        const std::string_view text = p->text;
        // An inline object stands in the text as U+FFFC, three bytes in UTF-8, so the search
        // resumes 3 bytes on. With objects at bytes 4 and 7, it stops at 4 and then finds 7 from
        // offset 7. A match without a comment start behind it is passed over.
        for (std::size_t at = text.find("\xEF\xBF\xBC"); at != std::string_view::npos;
             at = text.find("\xEF\xBF\xBC", at + 3)) {
            const auto* obj = p->object_at(at);
            const auto* mark = obj ? obj->as<scribola_doc::para::InlineObject::CommentStart>() : nullptr;
            if (!mark || !comments.count(mark->id)) continue;
            // Replies have no balloon of their own; a thread's first mark wins.
            if (thread_root(doc, mark->id) != mark->id || !anchored.insert(mark->id).second) continue;
            out.push_back({mark->id, scribola_doc::Pos{body, path, at}});
            if (out.size() >= max_anchors) return out;
        }
    }
    return out;
}

// Maps a root's id to the ids below it at every depth: with 2 answering 1 and 3 answering 2, the
// entry for 1 is {2, 3}. A root without replies has no entry. Once a list holds max_replies ids,
// later ones are dropped.
std::map<std::uint32_t, std::vector<std::uint32_t>> replies(const scribola_doc::Document& doc) {
    std::map<std::uint32_t, std::vector<std::uint32_t>> out;
    for (const auto& [id, info] : *doc.comments) {
        (void)info;
        const std::uint32_t root = thread_root(doc, id);
        if (root == id) continue;
        auto& list = out[root];
        if (list.size() < max_replies) list.push_back(id);
    }
    return out;
}

namespace {

// The card geometry, in points.
constexpr float kContentWidth = 185, kCardWidth = 198, kGap = 9, kInset = 8, kPad = 5;
constexpr float kSeparatorGap = 3, kAuthorGap = 2, kBetween = 6, kMargin = 12, kLeastLimit = 30;
constexpr float kAbove = 10, kLeastRoom = 18;

struct Card {
    std::vector<Placed> items; // in card coordinates
    // An index into the layout's pages, not the number the page shows.
    std::size_t page = 0;
    float anchor_x = 0, anchor_bottom = 0, height = 0;
    scribola_doc::props::Rgb color;
};

// f32 values in their total order (negative zero before zero, NaNs at the
// ends by sign), as signed integers.
std::int32_t total_order(float v) {
    std::int32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    // For a negative float the shift gives 0x7FFFFFFF, which flips all bits but the sign, so
    // larger magnitudes sort lower; a positive one is left as it is. Negative zero becomes -1 and
    // zero stays 0.
    return bits ^ std::int32_t(std::uint32_t(bits >> 31) >> 1);
}

Placed::Rule card_rule(scribola_doc::props::Rgb color, float width, std::uint8_t dash, std::pair<float, float> from,
                       std::pair<float, float> to) {
    return Placed::Rule{color, width, dash, 0, from, to};
}

// The author line of a comment: its name in bold at 9 points in the author's
// colour. The layout cache knows paragraphs by their stamp, so the stamp is
// drawn from what the line shows, apart from the counter's range.
std::shared_ptr<const scribola_doc::para::Paragraph> author_line(std::string_view name,
                                                                  scribola_doc::props::Rgb color) {
    scribola_doc::props::CharProps c;
    c.bold = true;
    c.size = 9;
    c.color = scribola_doc::props::TextColor::of(color);
    auto p = scribola_doc::para::Paragraph::with_text(name, c);
    p.mark = c;
    std::uint64_t h = std::hash<std::string_view>{}(name);
    // Size and bold are the same for every author line, so name and colour are enough here. A
    // property that starts to vary between lines must be mixed in too, or the cache would return a
    // layout with the wrong look.
    h ^= (std::uint64_t(color.r) << 16 | std::uint64_t(color.g) << 8 | color.b) * 0x9E3779B97F4A7C15ull;
    p.rev = h | (std::uint64_t(1) << 63);
    return std::make_shared<const scribola_doc::para::Paragraph>(std::move(p));
}

// The authors' places among the distinct author names of all comments, in
// comment id order.
std::unordered_map<std::string, std::uint32_t> author_places(const scribola_doc::Document &doc) {
    std::unordered_map<std::string, std::uint32_t> out;
    for (const auto &[id, info] : *doc.comments) {
        (void)id;
        // The size is taken before the insertion, and a known name changes nothing: authors A, B,
        // A give A place 0 and B place 1.
        out.try_emplace(info.author, std::uint32_t(out.size()));
    }
    return out;
}

// One thread's card content from y 5 down; the height it reaches.
float thread_items(fields::FieldCtx &ctx, const scribola_doc::Document &doc, const std::vector<std::uint32_t> &thread,
                   scribola_doc::props::Rgb color, std::vector<Placed> &items) {
    float cur = kPad;
    bool first = true;
    for (const std::uint32_t id : thread) {
        const auto it = doc.comments->find(id);
        if (it == doc.comments->end()) continue;
        const auto &info = it->second;
        // The separator goes before each comment but the first one found. With titles 11 high and
        // texts 20 high, the first comment runs from 5 to 38, the rule lies at 41, and the second
        // runs from 44 to 77.
        if (!first) {
            cur += kSeparatorGap;
            items.push_back({card_rule({200, 200, 200}, 0.25f, 1, {kInset, cur}, {kInset + kContentWidth, cur})});
            cur += kSeparatorGap;
        }
        first = false;
        const auto story = scribola_doc::StoryRef::part(info.part);
        const std::string_view name =
            core_base::text::trim_white_space(info.author).empty() ? std::string_view("Author") : info.author;
        auto title = author_line(name, color);
        auto laid = ctx.cache->para(ctx, *title, nullptr, {}, std::nullopt, kContentWidth);
        // Marks where this title's items begin, so that the loop below attaches the title only to
        // its own lines and not to those of earlier comments.
        const std::size_t from = items.size();
        // The title is made here and is no block of the comment's story, so it gets a path of its
        // own instead of a real block's.
        const Path nowhere{UINT32_MAX};
        const float bottom = place_lines(items, story, nowhere, laid, 0, laid->lines.size(), kInset, cur,
                                         kContentWidth, 0, 0, 0);
        for (std::size_t i = from; i < items.size(); ++i)
            if (auto *l = std::get_if<Placed::Lines>(&items[i].v)) l->layout = with_own(std::move(l->layout), title);
        (void)bottom;
        cur += kAuthorGap + laid->height;
        const auto part = doc.parts.find(info.part);
        // A comment whose body part is missing still shows its author line, since the title's
        // height has already been added.
        if (part == doc.parts.end()) continue;
        auto text = flow_blocks(ctx, story, part->second.blocks, {}, false, kContentWidth, nullptr, 0,
                                AnchorArea{nullptr, 0, 0, 0, 2});
        for (auto &item : text.placed) {
            // The flowed text has its own origin, so its items move to the inset and to the height
            // reached so far.
            item.offset(kInset, cur);
            items.push_back(std::move(item));
        }
        cur += text.height;
    }
    return cur;
}

// The cards of one page stacked and drawn onto it; `width` is the page's
// width without the column.
void place_cards(Page &page, std::vector<Card> &cards, float width) {
    // Comparing integers keeps the order strict even when a coordinate is NaN, which the sort
    // requires. Cards anchored at the same spot keep the order in which add met their marks.
    std::stable_sort(cards.begin(), cards.end(), [](const Card &a, const Card &b) {
        return std::pair(total_order(a.anchor_bottom), total_order(a.anchor_x)) <
               std::pair(total_order(b.anchor_bottom), total_order(b.anchor_x));
    });
    const float limit = std::max(page.height - kMargin, kLeastLimit);
    std::vector<float> tops(cards.size());
    float next = kMargin;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        // The downward pass puts a card 10 points above its anchor's bottom, or below the previous
        // card if that is lower.
        tops[i] = std::max(cards[i].anchor_bottom - kAbove, next);
        next = tops[i] + cards[i].height + kBetween;
    }
    float floor = limit;
    // The upward pass only raises cards, keeping 6 points between them. On a page 792 high the
    // limit is 780: two cards 100 high, anchored at 700 and 710, first get tops 690 and 796, then
    // the second rises to 680 and the first to 574.
    for (std::size_t i = cards.size(); i-- > 0;) {
        if (tops[i] + cards[i].height > floor) tops[i] = floor - cards[i].height;
        floor = tops[i] - kBetween;
    }
    const float x = width + kGap;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        auto &card = cards[i];
        const float top = tops[i];
        if (!(top + kLeastRoom <= limit + 0.5f)) break;
        if (card.height > limit - top) {
            card.items = notes::clip_placed(std::move(card.items), limit - top - kPad);
            card.height = limit - top;
        }
        const auto c = card.color;
        auto &out = page.items;
        // The connector runs level from the anchor to the old page edge, then slants to 8 points
        // below the card's top, because stacking may have moved the card away from its anchor's
        // height.
        out.push_back({card_rule(c, 0.5f, 4, {card.anchor_x, card.anchor_bottom}, {width, card.anchor_bottom})});
        out.push_back({card_rule(c, 0.5f, 1, {width, card.anchor_bottom}, {x, top + 8})});
        // The white fill is pushed before the bar, the edges and the contents, so it lies under
        // them when items are drawn in list order.
        out.push_back({Placed::Fill{{255, 255, 255}, x, top, kCardWidth, card.height}});
        out.push_back({Placed::Fill{c, x, top, 3, card.height}});
        const float r = x + kCardWidth, b = top + card.height;
        out.push_back({card_rule(c, 0.5f, 1, {x, top}, {r, top})});
        out.push_back({card_rule(c, 0.5f, 1, {r, top}, {r, b})});
        out.push_back({card_rule(c, 0.5f, 1, {x, b}, {r, b})});
        out.push_back({card_rule(c, 0.5f, 1, {x, top}, {x, b})});
        for (auto &item : card.items) {
            item.offset(x, top);
            out.push_back(std::move(item));
        }
    }
}

} // namespace

// Without a usable mark the pages keep their width. Otherwise every page is widened, with or
// without cards, so that all gain the same column. Each call adds the column again, so a layout
// must pass through here only once.
void add(fields::FieldCtx &ctx, DocLayout &layout) {
    if (!ctx.document || !ctx.cache || layout.pages.empty()) return;
    const auto &doc = *ctx.document;
    const auto marks = anchors(doc);
    if (marks.empty()) return;
    const auto threads = replies(doc);
    const auto places = author_places(doc);
    std::map<std::size_t, std::vector<Card>> by_page;
    for (const auto &mark : marks) {
        const auto caret = layout.caret_on(mark.pos, 0);
        const auto it = doc.comments->find(mark.id);
        if (!caret || it == doc.comments->end() || caret->page >= layout.pages.size()) continue;
        Card card;
        card.page = caret->page;
        card.anchor_x = caret->x;
        card.anchor_bottom = caret->y + caret->height;
        const auto place = places.find(it->second.author);
        card.color = display::author_color(place == places.end() ? 0 : place->second);
        std::vector<std::uint32_t> thread{mark.id};
        // The root comes first, so its author line heads the card and the replies follow.
        if (const auto r = threads.find(mark.id); r != threads.end())
            thread.insert(thread.end(), r->second.begin(), r->second.end());
        // Must be set before the thread is laid out: the cache keys paragraphs with page fields on
        // this number, and comment text would otherwise show that of another page.
        ctx.page.page = layout.pages[card.page].number;
        card.height = thread_items(ctx, doc, thread, card.color, card.items) + kPad;
        by_page[card.page].push_back(std::move(card));
    }
    std::vector<float> widths;
    for (auto &page : layout.pages) {
        // The old width is kept because the cards and their connectors are placed from the edge
        // the page had before the column.
        widths.push_back(page.width);
        page.width += column_width;
        page.balloon_width = column_width;
    }
    for (auto &[index, cards] : by_page) place_cards(layout.pages[index], cards, widths[index]);
}

} // namespace scribola_layout::balloons
