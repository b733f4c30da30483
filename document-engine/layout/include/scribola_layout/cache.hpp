#pragma once
// The layout cache: laid-out paragraphs by the key of everything that can
// change them, the keys used in a pass, hit and miss counts, and the traced
// wrap outlines of pictures.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "scribola_doc/boxed.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_layout/para.hpp"

namespace scribola_layout {

namespace fields {
struct FieldCtx;
}
namespace styleref {
struct StyleIndex;
}
struct LayoutOptions;
class Ahead;

struct Key {
    // Inputs few paragraphs have are held apart, one pointer each when
    // absent: a cell paragraph's key is looked up and kept for every cell of
    // a long table.
    // The list label: its text, indents, tab (f32 bits, the tab 0 when none
    // is set), suffix and alignment, and its character formatting as a
    // number drawn once per distinct formatting.
    struct Label {
        std::string text;
        std::uint32_t indent = 0, hanging = 0, tab = 0;
        std::uint8_t tab_set = 0, suffix = 0, align = 0;
        std::uint64_t props = 0;
        bool operator==(const Label &) const = default;
    };
    // What page fields show: page, pages, section pages and section, the
    // marks and number format, and a hash of the line-to-page list.
    struct Page {
        std::array<std::uint32_t, 4> counts{};
        std::uint8_t format = 0;
        std::uint64_t marks = 0;
        std::uint64_t fields = 0;
        bool operator==(const Page &) const = default;
    };
    // What only some paragraphs or views bring: a cited note, wrap
    // obstacles, measured text boxes, STYLEREF fields, numbered equations,
    // the read view's line spacing, the document grid and the word being
    // typed. Absent when every one of them is 0 or unset.
    struct Rare {
        std::uint64_t notes = 0; // note state when the paragraph cites a note
        std::uint64_t wrap = 0;  // hash of the wrap obstacles
        std::uint64_t boxes = 0; // hash of the measured inline text-box heights
        std::uint64_t styleref = 0;
        std::uint32_t equation_base = 0;
        std::optional<std::uint32_t> line_spacing; // f32 bits of the override
        std::uint32_t line_pitch = 0, char_pitch = 0, grid_font_size = 0; // f32 bits
        std::uint8_t grid_snap = 0;
        std::optional<std::pair<std::uint64_t, std::uint64_t>> typing;
        bool operator==(const Rare &) const = default;
    };
    std::uint64_t rev = 0;
    std::uint64_t cell_text = 0; // hash of the cell formatting, 0 outside tables
    scribola_doc::Boxed<Label> label;
    scribola_doc::Boxed<Page> page; // only for paragraphs with page fields
    scribola_doc::Boxed<Rare> rare;
    std::uint32_t width = 0; // f32 bits
    std::uint8_t hide_deletions = 0, hide_moves = 0;
    // Inputs of the paragraph layout that the pass context decides, in bits:
    // a key of 48 bytes makes a map entry of 72, one allocation size less.
    std::uint16_t in_text_box : 1 = 0;
    std::uint16_t show_hidden : 1 = 0, field_codes : 1 = 0, numerals : 2 = 0, proofing : 2 = 0;
    std::uint16_t proofing_options : 3 = 0; // bit k: option k

    bool operator==(const Key &) const = default;

    // The key of a paragraph under the current context; advances the running
    // equation number and the page-count flag.
    static Key of_para(fields::FieldCtx &ctx, const scribola_doc::para::Paragraph &p,
                       const para::TableFormatting *cell, std::span<const contour::WrapObstacle> wrap,
                       const std::optional<para::LabelSpec> &label,
                       const std::vector<std::pair<std::uint64_t, float>> &heights, float width);
};

// A key with its hash worked out once, for looking it up without hashing again.
struct HashedKey {
    const Key *key = nullptr;
    std::size_t hash = 0;
};

// Cannot throw: the maps then keep no hash in their entries.
struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(const Key &k) const noexcept;
    std::size_t operator()(const HashedKey &k) const noexcept { return k.hash; }
};
struct KeyEq {
    using is_transparent = void;
    bool operator()(const Key &a, const Key &b) const { return a == b; }
    bool operator()(const HashedKey &a, const Key &b) const { return *a.key == b; }
    bool operator()(const Key &a, const HashedKey &b) const { return a == *b.key; }
};

// The keys a pass used, held as their hashes in a list that keeps its room
// between passes: eviction keeps what a pass used, and a rare collision only
// keeps one entry more.
class UsedKeys {
public:
    void insert(const Key &k) { insert_hash(KeyHash{}(k)); }
    void insert_hash(std::size_t h) { hashes_.push_back(h), settled_ = false; }
    bool contains(const Key &k) { return contains_hash(KeyHash{}(k)); }
    bool contains_hash(std::size_t h);
    bool empty() const { return hashes_.empty(); }
    // The number of distinct keys.
    std::size_t size();
    void clear() { hashes_.clear(), settled_ = true; }

private:
    void settle();
    std::vector<std::size_t> hashes_;
    bool settled_ = true;
};

using Outline = std::shared_ptr<const std::vector<std::pair<float, float>>>;

struct OutlineKey {
    std::string media;
    std::uintptr_t data = 0; // identity of the shared picture bytes
    std::uint64_t len = 0;
    std::array<std::uint32_t, 4> crop{}; // f32 bits
    bool operator==(const OutlineKey &) const = default;
};
struct OutlineKeyHash {
    std::size_t operator()(const OutlineKey &k) const;
};

class LayoutCache {
public:
    std::unordered_map<Key, std::shared_ptr<const para::ParaLayout>, KeyHash, KeyEq> paras;
    UsedKeys used;
    std::uint64_t hits = 0, misses = 0;
    std::unordered_map<OutlineKey, std::optional<Outline>, OutlineKeyHash> outlines;
    // Helper threads that lay a pass's body paragraphs out ahead of the page
    // loop (0: all on the calling thread), the misses they had laid out
    // already, and the running pass's helpers (none outside a pass).
    std::uint8_t helpers = 3;
    std::uint64_t ahead_hits = 0;
    Ahead *ahead = nullptr;

    // The paragraph's layout under the context, laid out on a miss.
    std::shared_ptr<const para::ParaLayout> para(fields::FieldCtx &ctx, const scribola_doc::para::Paragraph &p,
                                                 const para::TableFormatting *cell,
                                                 std::span<const contour::WrapObstacle> wrap,
                                                 const std::optional<para::LabelSpec> &label, float width);
    // The paragraph's layout under `key` around the wraps of `in`, filled
    // again from its layout without wraps when that is at hand (the shaping
    // is the same); none when it is not, or its filling changed more than
    // its lines.
    std::shared_ptr<const para::ParaLayout> refill_around(const Key &key, const para::ParaInput &in);
    // Laid-out paragraphs equal in every field share one record (cells of
    // long tables repeat their texts): by a hash of the layout, weak so the
    // cache's own entries decide how long a layout lives.
    std::unordered_multimap<std::uint64_t, std::weak_ptr<const para::ParaLayout>> alike;
    std::size_t alike_swept = 0; // the pool's size after its last sweep of expired entries
    // The pooled layout equal to `laid`, else `laid`, then pooled.
    std::shared_ptr<const para::ParaLayout> share_alike(std::shared_ptr<const para::ParaLayout> laid);
    // Narrowest and widest content widths of measured paragraphs.
    std::unordered_map<Key, std::pair<float, float>, KeyHash> widths;
    // What every pass asks of a paragraph's resolved formatting, by its
    // revision (which stands for its text and formatting; a style change
    // empties the cache, as for its layouts).
    struct ParaTraits {
        bool borders = false;
        bool numbered = false; // names a list (a number other than 0)
    };
    std::unordered_map<std::uint64_t, ParaTraits> para_traits;
    const ParaTraits &traits(const scribola_doc::Document &doc, const scribola_doc::para::Paragraph &p);
    // Stands for every document-wide input no key covers; see `layout_fingerprint`.
    std::uint64_t fingerprint = 0;
    // Recent table-cell and list-label formattings with their numbers, at
    // most 64 each, kept across passes so that the cells of a styled table
    // and the labels of a list hit on the next one.
    std::vector<std::pair<para::TableFormatting, std::uint64_t>> cell_contexts;
    std::vector<std::pair<scribola_doc::props::CharProps, std::uint64_t>> label_props;

    // Empties the paragraph, width and outline maps; the counters, the used
    // keys and the fingerprint stay.
    void clear();
    // Start of a pass: a changed fingerprint empties the paragraph and width
    // maps; the used keys are forgotten. Returns whether the maps were emptied.
    bool pass_start(const scribola_doc::Document &doc, const LayoutOptions &options);
    // End of a finished pass: once the maps hold more than four times the
    // working set (at least 1024), only the keys this pass used survive.
    void pass_end();

    // The style sheet and numbering the last fingerprint saw, with the number
    // that stands for them in it: equal values keep the number, any change
    // draws a new one.
    struct StyleMemo;
    std::shared_ptr<const StyleMemo> style_memo;

    // The document's STYLEREF index, shared between passes and pages while the
    // body keeps the same block handles and the fingerprint stays; any edit of
    // the body replaces a handle and so builds it anew. `clear` drops it.
    std::shared_ptr<const styleref::StyleIndex> style_index(const scribola_doc::Document &doc);
    struct StyleIndexMemo;
    std::shared_ptr<const StyleIndexMemo> style_index_memo;
};

// The layout fingerprint: style sheet and numbering, default tab stop and
// footnote number format, the view and proofing options, the user-dictionary
// generation and the file names fields show. Updates the cache's style memo.
std::uint64_t layout_fingerprint(LayoutCache &cache, const scribola_doc::Document &doc, const LayoutOptions &options);

// The label of a list level showing `text`.
para::LabelSpec label_spec(std::string text, const scribola_doc::Numbering::Level &level);
// The paragraph's list label (direct numbering, else its style's), advancing
// the counters; nothing outside lists and for levels that show no label.
std::optional<para::LabelSpec> next_list_label(const scribola_doc::Document &doc,
                                               scribola_doc::numbering::Counters &counters,
                                               const scribola_doc::para::Paragraph &p);
// The same with the pass's counters; call once per placement of the paragraph.
std::optional<para::LabelSpec> para_label(fields::FieldCtx &ctx, const scribola_doc::para::Paragraph &p);
// The paragraph's list label showing its level's stored pattern ("%1."), as
// table measurement sizes it: nothing outside lists or when the list or
// level is missing.
std::optional<para::LabelSpec> pattern_list_label(const scribola_doc::Document &doc,
                                                  const scribola_doc::para::Paragraph &p);
// Whether the paragraph's numbering names an existing list instance.
bool is_numbered(const scribola_doc::Document &doc, const scribola_doc::para::Paragraph &p);

// Whether the paragraph's list level shows a label.
bool has_list_label(const scribola_doc::Document &doc, const scribola_doc::para::Paragraph &p);

// Heights of the paragraph's inline text boxes that size to their text,
// measured by laying their stories out.
std::vector<std::pair<std::uint64_t, float>> inline_box_heights(fields::FieldCtx &ctx,
                                                                 const scribola_doc::para::Paragraph &p);

} // namespace scribola_layout
