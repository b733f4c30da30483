// The layout fingerprint and the cache's pass start and end: what no
// paragraph key covers empties the cache when it changes, and entries no pass
// asks for are dropped once the cache grows well past the working set.
#include "scribola_layout/cache.hpp"
#include "scribola_layout/contour.hpp"
#include "scribola_layout/page.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_proof/proof.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace scribola_layout {

struct LayoutCache::StyleMemo {
    // Shared with the documents they came from: while a document still holds
    // the same records, the comparison below costs two pointer tests.
    scribola_doc::Cow<scribola_doc::StyleSheet> styles;
    scribola_doc::Cow<scribola_doc::Numbering> numbering;
    std::uint64_t token = 0;
};

namespace {

// Numbers standing for style sheets and numberings, unique in the process, so
// that two caches never take one for the other.
std::atomic<std::uint64_t> next_token{1};

struct Feed {
    std::vector<std::uint8_t> b;
    void byte(bool v) { b.push_back(v ? 1 : 0); }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    }
    void text(std::string_view s) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0xFF);
    }
    void opt_text(const std::shared_ptr<const std::string> &s) {
        u64(s ? 1 : 0);
        if (s) text(*s);
    }
};

} // namespace

std::uint64_t layout_fingerprint(LayoutCache &cache, const scribola_doc::Document &doc, const LayoutOptions &o) {
    // The style sheet and numbering enter as the number that stands for their
    // values: the same or equal values (compared field by field) keep it, so
    // the number is equal exactly when the values are. Their JSON text, which
    // changes exactly as well, is written anew at every pass: with only the
    // built-in styles that made a keystroke's relayout of 300 pages 7 % slower
    // (2.61 ms against 2.44) and an unchanged pass 5 % (2.46 ms against 2.35;
    // page_bench, release build, one core), and it grows with the styles.
    const auto &memo = cache.style_memo;
    if (!memo || !same_or_equal(memo->styles, doc.styles) || !same_or_equal(memo->numbering, doc.numbering)) {
        auto fresh = std::make_shared<LayoutCache::StyleMemo>();
        fresh->styles = doc.styles;
        fresh->numbering = doc.numbering;
        fresh->token = next_token.fetch_add(1);
        cache.style_memo = std::move(fresh);
    }
    Feed f;
    std::string head = "[" + std::to_string(cache.style_memo->token) + ",";
    const float tab = doc.settings->default_tab;
    if (std::isfinite(tab)) {
        std::uint32_t bits;
        std::memcpy(&bits, &tab, 4);
        head += std::to_string(bits);
    } else {
        head += "null";
    }
    head += ",\"" + std::string(scribola_doc::section::ooxml(doc.settings->footnote_format)) + "\"]";
    f.text(head);
    f.byte(o.show_hidden), f.byte(o.no_markup), f.byte(o.hide_deleted), f.byte(o.hide_moved_from);
    f.byte(o.revision_balloons), f.byte(o.check_spelling);
    f.u64(std::uint64_t(o.numeral_mode));
    f.byte(o.field_codes), f.byte(o.mark_grammar), f.byte(o.ignore_uppercase), f.byte(o.ignore_numbers);
    f.byte(o.ignore_internet);
    f.u64(scribola_proof::PROOF_GENERATION.load());
    // Automatic hyphenation changes where lines end in every paragraph.
    const auto &st = *doc.settings;
    f.byte(st.auto_hyphenation);
    std::uint32_t zone;
    std::memcpy(&zone, &st.hyphenation_zone, 4);
    f.u32(zone);
    f.byte(st.hyphenate_caps);
    f.u32(st.consecutive_hyphen_limit);
    // So does the height of every line.
    f.byte(st.no_line_gap);
    const bool outline = o.view_mode == ViewOutline;
    f.u64(outline ? 1 : 0);
    if (outline) f.b.push_back(std::uint8_t(o.outline_state & 1));
    f.opt_text(o.file_name);
    f.opt_text(o.file_path);
    return contour::siphash13(f.b.data(), f.b.size());
}

void LayoutCache::clear() {
    paras.clear();
    alike.clear();
    alike_swept = 0;
    widths.clear();
    para_traits.clear();
    outlines.clear();
    style_index_memo.reset();
}

bool LayoutCache::pass_start(const scribola_doc::Document &doc, const LayoutOptions &options) {
    const auto fp = layout_fingerprint(*this, doc, options);
    const bool changed = fp != fingerprint;
    if (changed) {
        paras.clear();
        widths.clear();
        para_traits.clear();
        fingerprint = fp;
    }
    used.clear();
    return changed;
}

void LayoutCache::pass_end() {
    const std::size_t bound = 4 * std::max<std::size_t>(used.size(), 1024);
    if (paras.size() + widths.size() <= bound) return;
    auto keep = std::move(used);
    used = UsedKeys{};
    std::erase_if(paras, [&](const auto &e) { return !keep.contains(e.first); });
    std::erase_if(widths, [&](const auto &e) { return !keep.contains(e.first); });
}

const LayoutCache::ParaTraits &LayoutCache::traits(const scribola_doc::Document &doc,
                                                   const scribola_doc::para::Paragraph &p) {
    auto [it, fresh] = para_traits.try_emplace(p.rev);
    if (fresh) {
        const auto r = doc.styles->resolve_para_in(p.props);
        it->second.borders = r.borders.has_value();
        const auto num = p.props.numbering ? p.props.numbering : r.numbering;
        it->second.numbered = num && num->num != 0;
    }
    return it->second;
}

void UsedKeys::settle() {
    if (settled_) return;
    std::sort(hashes_.begin(), hashes_.end());
    hashes_.erase(std::unique(hashes_.begin(), hashes_.end()), hashes_.end());
    settled_ = true;
}

bool UsedKeys::contains_hash(std::size_t h) {
    settle();
    return std::binary_search(hashes_.begin(), hashes_.end(), h);
}

std::size_t UsedKeys::size() {
    settle();
    return hashes_.size();
}

} // namespace scribola_layout
