// Balancing the columns of a section's last page before a continuous
// section: the section's tail is flowed again from a checkpoint with the
// column height limited, searching for the smallest height that holds it.
#include "page_ops.hpp"
#include "notes_lines.hpp"
#include "scribola_layout/place.hpp"
#include "scribola_layout/table.hpp"

#include <algorithm>
#include <cmath>

#include "scribola_doc/document.hpp"

namespace scribola_layout::pageflow {

namespace {

float area_of_notes(const PageFlow &flow) { return notes_height(flow); }

} // namespace

Checkpoint take_checkpoint(PassCtx &pass, PageFlow &flow, std::size_t block) {
    Checkpoint c;
    // Pages and bases are moved out so that copying the flow doesn't copy every laid-out page;
    // both go back below, leaving the caller's flow as it was.
    auto pages = std::move(flow.pages);
    auto base = std::move(flow.page_item_base);
    flow.pages.clear(), flow.page_item_base.clear();
    c.flow = flow;
    c.pages = pages.size();
    c.items = pages.empty() ? 0 : pages.back().items.size();
    c.head = base.empty() ? 0 : base.back();
    flow.pages = std::move(pages);
    flow.page_item_base = std::move(base);
    c.counters = pass.fields.counters;
    c.equation = pass.fields.equation_number;
    c.page = pass.fields.page;
    c.block = block;
    c.placements = pass.placements;
    return c;
}

// Rewinds the flow and the pass's counters to the checkpoint before flowing, so trials can follow
// one another in any order and the flow keeps the layout of the last one, fitting or not.
bool try_balance(PassCtx &pass, PageFlow &flow, const Checkpoint &c, std::size_t first, std::size_t end,
                 std::size_t p, float column_top, float body_top, float h) {
    // The pages must leave the flow before the checkpoint is assigned over it, as the checkpoint's
    // flow carries none.
    auto pages = std::move(flow.pages);
    auto base = std::move(flow.page_item_base);
    if (pages.size() > c.pages) pages.resize(c.pages);
    const std::size_t v = std::min(c.pages, base.size());
    if (!pages.empty()) {
        auto &items = pages.back().items;
        const std::size_t D = v ? base[v - 1] : 0;
        // Objects behind the text come in at the end of the page's head, after
        // those there were at the checkpoint: those are dropped.
        const std::size_t at = std::min(c.flow.first_item + c.head, items.size());
        // Objects added to the head go before the tail is cut, or the cut would take the wrong
        // items. With first_item 2, head 3 and 10 items at the checkpoint, and now head 5 and 14
        // items, indices 5 and 6 are erased, then the last two of the remaining 12.
        const std::size_t drop = std::min(items.size() - at, D > c.head ? D - c.head : 0);
        items.erase(items.begin() + std::ptrdiff_t(at), items.begin() + std::ptrdiff_t(at + drop));
        if (items.size() > c.items) items.erase(items.begin() + std::ptrdiff_t(c.items), items.end());
    }
    base.resize(v);
    if (v > 0) base.back() = c.head;
    flow = c.flow;
    flow.pages = std::move(pages);
    flow.page_item_base = std::move(base);
    pass.fields.counters = c.counters;
    pass.fields.equation_number = c.equation;
    pass.fields.page = c.page;

    flow.balance_limit = std::pair(p, h);
    flow.bottom = flow.body_bottom - area_of_notes(flow);
    // The limit applies at once only when page `p` is already the last one; the tail may begin on
    // an earlier page.
    if (!flow.pages.empty() && p + 1 == flow.pages.size()) flow.bottom = std::min(flow.bottom, flow.column_top + h);
    const auto &doc = *pass.doc;
    for (std::size_t b = first; b < end && b < doc.body.size(); ++b) {
        if (const auto *para = doc.body[b]->para()) flow_paragraph(pass, flow, *para, b, body_top);
        else if (const auto *t = std::get_if<scribola_doc::Table>(&doc.body[b]->v)) place_table(pass, flow, *t, b, body_top);
        else break;
        // A page after `p` already means failure, so the remaining blocks are not flowed.
        if (flow.pages.size() > p + 1) break;
    }
    flow.balance_limit.reset();
    flow.bottom = flow.body_bottom - area_of_notes(flow);
    // Half a unit of overshoot still counts as fitting.
    return flow.max_bottom <= column_top + h + 0.5f && flow.pages.size() == p + 1;
}

void balance_columns(PassCtx &pass, PageFlow &flow, const Checkpoint &c, std::size_t end, float body_top) {
    if (!pass.doc || flow.pages.empty()) return;
    const std::size_t C = std::max<std::size_t>(flow.columns.size(), 1);
    const float top = flow.column_top;
    float notes = 0;
    if (!flow.notes.empty()) {
        notes = notes::separator_room(flow, flow.notes.front().continued);
        for (const auto &n : flow.notes) notes += n.height;
    }
    const float avail = flow.body_bottom - notes - top;
    const float content = std::min(flow.max_bottom, flow.body_bottom - notes) - top;
    const std::size_t p = flow.pages.size() - 1;
    // Returning here leaves the flow untouched, since no trial has run. The negated comparisons
    // also reject NaN.
    if ((flow.column_break_page && *flow.column_break_page == p) || c.pages == 0 || flow.pages.size() - c.pages > 16 ||
        !(avail > 1) || C < 2 || !(content > 1))
        return;
    std::pair<float, bool> last{0, false};
    auto trial = [&](float h) {
        last = {h, try_balance(pass, flow, c, c.block, end, p, top, body_top, h)};
        return last.second;
    };
    float U = avail;
    if (content < avail - 0.5f) U = trial(content) ? content : avail;
    // An even split bounds the search from below: content 300 in 3 columns gives 99, and from 300
    // the gap of 201 closes to under 1 in 8 halvings.
    float L = std::max(content / float(C) - 1, 0.0f);
    for (int n = 0; U - L > 1 && n < 12; ++n) {
        const float m = (U + L) / 2;
        if (trial(m)) U = m;
        else L = m;
    }
    // The last trial may have been a failed height, so `U` is laid out again unless it was the
    // last to run and fitted.
    if (!(last.first == U && last.second))
        if (!trial(U) && U < avail) trial(avail);
    // Trials don't rewind `placements`, so the difference covers everything placed since the
    // checkpoint.
    if (pass.placements > c.placements) pass.balance_discount += pass.placements - c.placements;
}

} // namespace scribola_layout::pageflow
