// Numeral modes, note marks, the bookmark fingerprint and list labels: the
// values of the pass context that fields and labels show.
#include "scribola_layout/cache.hpp"
#include "scribola_layout/contour.hpp"
#include "scribola_layout/fields.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"

#include <algorithm>
#include <cstring>

namespace scribola_layout {

// The whole text has to match one of the names; surrounding spaces are not trimmed, so " hindi"
// gives nothing.
std::optional<NumeralMode> parse_numeral_mode(std::string_view text) {
    // Only ASCII letters lower-case into the four names (no other character
    // lower-cases to a letter of them), so ASCII folding decides alike.
    std::string t(text);
    for (auto &c : t) {
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    }
    if (t == "arabic") return NumeralMode::Arabic;
    if (t == "hindi") return NumeralMode::Hindi;
    if (t == "context") return NumeralMode::Context;
    if (t == "system") return NumeralMode::System;
    return std::nullopt;
}

// Only System depends on the language; the other modes, Context included, pass through. Without a
// language the answer is Arabic.
NumeralMode resolve_numeral_mode(NumeralMode mode, std::optional<std::string_view> language) {
    if (mode != NumeralMode::System) return mode;
    if (!language) return NumeralMode::Arabic;
    // Keeps the part before the first separator: "fa_IR.UTF-8" gives "fa". With no separator, cut
    // is npos and the whole tag is compared.
    const auto cut = language->find_first_of("-_.@");
    std::string primary(language->substr(0, cut));
    for (auto &c : primary)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    for (const char *l : {"ar", "fa", "ur", "ps", "sd", "ku", "ckb"})
        if (primary == l) return NumeralMode::Hindi;
    return NumeralMode::Arabic;
}

namespace fields {

// A note without an entry in the table, or a missing table, shows the number 1 in the fallback
// format.
std::string FieldCtx::note_mark(std::uint32_t note, scribola_doc::NumFormat fallback) const {
    if (note_numbers) {
        auto it = note_numbers->find(note);
        if (it != note_numbers->end()) return scribola_doc::section::format(it->second.format, it->second.number);
    }
    return scribola_doc::section::format(fallback, 1);
}

// Writes the bookmarks out as bytes and hashes them, so a changed name, page number or format
// changes the input of the hash. Shifting out the low byte first keeps the bytes the same on every
// host.
std::uint64_t FieldCtx::marks_key() const {
    std::vector<std::uint8_t> b;
    auto u64 = [&](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    };
    // A missing table and an empty one both write a count of zero and so share a key.
    u64(marks ? marks->size() : 0);
    if (marks)
        for (const auto &[name, v] : *marks) { // std::map keeps byte order
            b.insert(b.end(), name.begin(), name.end());
            // Ends the name, whose length varies. The byte 0xFF never occurs in valid UTF-8, so it
            // cannot be taken for part of such a name.
            b.push_back(0xFF);
            for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v.first >> (8 * i)));
            u64(std::uint64_t(v.second));
        }
    return contour::siphash13(b.data(), b.size());
}

} // namespace fields

namespace {

std::optional<scribola_doc::props::NumRef> numbering_of(const scribola_doc::Document &doc,
                                                        const scribola_doc::para::Paragraph &p) {
    // The paragraph's own numbering wins, even with number 0. Since the callers treat 0 as no
    // list, a paragraph can opt out of the list its style would give it.
    if (p.props.numbering) return p.props.numbering;
    return doc.styles->resolve_para_in(p.props).numbering;
}

} // namespace

para::LabelSpec label_spec(std::string text, const scribola_doc::Numbering::Level &level) {
    para::LabelSpec s;
    s.text = std::move(text);
    s.props = level.chr;
    // A separate flag tells a tab at position 0 from no tab at all, as both leave tab_pos at 0.
    s.tab_set = level.tab ? 1 : 0;
    s.tab_pos = level.tab.value_or(0.0f);
    s.indent_left = level.indent;
    s.hanging = level.hanging;
    s.suffix = std::uint8_t(level.suffix);
    // Center is 1 and Right is 2; every other alignment falls back to 0.
    s.align = level.align == scribola_doc::props::Align::Center  ? 1
              : level.align == scribola_doc::props::Align::Right ? 2
                                                                  : 0;
    s.format = std::uint8_t(level.format);
    return s;
}

std::optional<para::LabelSpec> next_list_label(const scribola_doc::Document &doc,
                                               scribola_doc::numbering::Counters &counters,
                                               const scribola_doc::para::Paragraph &p) {
    const auto num = numbering_of(doc, p);
    // Leaves before the counters are touched, so unlisted paragraphs do not affect the numbering.
    if (!num || num->num == 0) return std::nullopt;
    auto label = counters.next_label(doc.numbering, num->num, num->level);
    if (!label) return std::nullopt;
    return label_spec(std::move(label->first), label->second);
}

// Takes the level's text as stored, with no counters involved, so it can be called for any
// paragraph in any order.
std::optional<para::LabelSpec> pattern_list_label(const scribola_doc::Document &doc,
                                                  const scribola_doc::para::Paragraph &p) {
    const auto num = numbering_of(doc, p);
    if (!num || num->num == 0) return std::nullopt;
    // Levels run from 0 to 8; a higher one is read as 8.
    const auto level = doc.numbering->level(num->num, std::min<std::uint8_t>(num->level, 8));
    if (!level) return std::nullopt;
    return label_spec(level->text, *level);
}

// Works on the counters kept in ctx, so labels depend on which paragraphs were asked for before.
// Without a cache the numbering is resolved directly.
std::optional<para::LabelSpec> para_label(fields::FieldCtx &ctx, const scribola_doc::para::Paragraph &p) {
    if (!ctx.document) return std::nullopt;
    // Most paragraphs are in no list: the cache knows without resolving.
    if (ctx.cache && !ctx.cache->traits(*ctx.document, p).numbered) return std::nullopt;
    return next_list_label(*ctx.document, ctx.counters, p);
}

bool is_numbered(const scribola_doc::Document &doc, const scribola_doc::para::Paragraph &p) {
    const auto num = numbering_of(doc, p);
    if (!num || num->num == 0) return false;
    // A reference alone is not enough: number 7 counts only if the document defines a list with id
    // 7.
    return std::any_of(doc.numbering->nums.begin(), doc.numbering->nums.end(),
                       [&](const auto &n) { return n.id == num->num; });
}

} // namespace scribola_layout
