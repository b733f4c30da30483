#pragma once
// The laid-out paragraph and what it is made from: the layout input, clusters
// of shaped text, style runs, glyphs, lines, list label, drop cap and the side
// records of inline pieces; and the entry points that make them.
//
// All lengths are points (f32); text positions are byte offsets into the
// paragraph's UTF-8 text and fall on character boundaries. Records refer to
// one another by index, never by pointer, so a layout can be shared read-only.
#include <array>
#include <bit>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "scribola_doc/props.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_doc/shared_opt.hpp"

namespace scribola_doc {
class Document;
namespace para {
struct Paragraph;
}
namespace section {
struct SectionProps;
}
} // namespace scribola_doc

namespace scribola_fonts::fontdb {
class FontFace;
}

namespace scribola_layout {

namespace fields {
struct FieldCtx;
}
namespace contour {
struct WrapObstacle;
}
namespace math {
struct MathLayout;
}

// Digit shapes of the view: "arabic" 0, "hindi" 1, "context" 2, "system" 3.
enum class NumeralMode : std::uint8_t { Arabic, Hindi, Context, System };

namespace para {

using scribola_doc::resolve::ResolvedChar;
using scribola_doc::resolve::ResolvedPara;
using Face = scribola_fonts::fontdb::FontFace;

// One positioned glyph: x from the left edge of its cluster, y from the
// baseline as the shaper gives it.
struct Glyph {
    std::uint32_t id = 0;
    float x = 0;
    float y = 0;
    bool operator==(const Glyph&) const = default;
};

enum class ClusterKind : std::uint8_t {
    Text = 0,
    Space = 1,
    Tab = 2,
    LineBreak = 3,
    PageBreak = 4,
    ColumnBreak = 5,
    Object = 6,
    Ignorable = 7,
};

// One grapheme cluster of shaped text, one special character or one inline
// object, in logical text order. A layout holds one per character of its
// text, so the record is kept small: text offsets and object indexes are
// 32-bit (a paragraph's text is far shorter than 4 GiB), and the object
// index and heights that only objects have stand in the layout's
// `ClusterBox` list.
struct Cluster {
    ClusterKind kind = ClusterKind::Text;
    std::uint8_t break_after = 0;
    std::uint8_t comma_or_period = 0;
    std::uint32_t start = 0, end = 0;
    float width = 0;
    std::uint32_t style_run = 0;
    std::uint32_t first_glyph = 0, end_glyph = 0;
    bool operator==(const Cluster&) const = default;
};

// Text without a glyph of its own: a later letter of a ligature, whose one
// glyph is drawn with the first. A line may not end before it: the glyph
// would carry its letters with the line before.
inline bool ligature_tail(const Cluster& c) {
    return c.kind == ClusterKind::Text && c.first_glyph == c.end_glyph;
}

// A line, page or column break.
inline bool is_break(ClusterKind k) {
    return k == ClusterKind::LineBreak || k == ClusterKind::PageBreak || k == ClusterKind::ColumnBreak;
}

// What a cluster made from an inline object (or a positional tab) has beside
// the common fields: the object's index in its paragraph, and the cluster's
// own height (objects, equations, check boxes, ruby bases). Every other
// cluster has object 0 and no height above or below.
struct ClusterBox {
    std::uint32_t cluster = 0;
    std::uint32_t object = 0;
    float ascent = 0;  // height above the baseline
    float descent = 0; // depth below the baseline
    bool operator==(const ClusterBox&) const = default;
};
// The box of a cluster in a list sorted by cluster (zeros when it has none).
ClusterBox box_of(std::span<const ClusterBox> boxes, std::uint64_t cluster);
// Sets the heights of a cluster, keeping the list sorted.
void set_box(std::vector<ClusterBox>& boxes, std::uint64_t cluster, float ascent, float descent);
// Sets the object index of a cluster, keeping the list sorted.
void set_box_object(std::vector<ClusterBox>& boxes, std::uint64_t cluster, std::uint64_t object);
// Drops the boxes of clusters from `first` on (clusters cut off).
void drop_boxes_from(std::vector<ClusterBox>& boxes, std::uint64_t first);

// One distinct face, character formatting and small-capitals flag of a
// paragraph; clusters refer to it by index.
struct StyleRun {
    const Face* face = nullptr; // a registered face (FaceRef), valid for the process
    std::shared_ptr<const ResolvedChar> props;
    float size = 0;    // size used: 0.65 × for super/subscript, 0.8 × for small-caps lower case
    float ascent = 0;  // points
    float descent = 0; // points
    float shift = 0;   // baseline raise in points
    std::uint8_t fake_bold = 0;
    std::uint8_t fake_italic = 0;
    std::uint8_t small_caps = 0; // the lower-case part of small capitals
};

// A piece laid out as one unbreakable cluster (field result, note mark,
// overstrike, enclosed text): its text, its cluster and, per glyph of the
// unit, the byte range of the piece text it draws.
struct InlineText {
    std::string text;
    std::uint64_t cluster = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
};

// The section's document grid (`Grid::of`).
// Held by value with a `present` flag rather than as an optional, so that
// the layout inputs that carry it stay plain records compared field by
// field. `char_grid` is the character-pitch flag, `base_size` the Normal
// style's size the pitch is built on, `snap_all` whether every character
// snaps to the grid.
struct Grid {
    std::uint32_t present = 0;
    float line_pitch = 0;
    std::uint32_t char_grid = 0;
    float char_pitch = 0;
    float base_size = 10.5f;
    std::uint8_t snap_all = 0;

    // No grid for grid types none/default; pitches clamped to [1, 1584].
    static Grid of(const scribola_doc::Document& doc, const scribola_doc::section::SectionProps& s);
    bool operator==(const Grid&) const = default;
};

// The list label of a list-item paragraph, prepared from the numbering.
struct LabelSpec {
    std::string text;
    scribola_doc::props::CharProps props{}; // overlaid on the paragraph mark's
    std::uint32_t tab_set = 0;
    float tab_pos = 0;
    float indent_left = 0;
    float hanging = 0;
    std::uint8_t suffix = 0; // 0 tab, 1 space, 2 nothing
    std::uint8_t align = 0;  // 0 left, 1 centre, 2 right
    std::uint8_t format = 0; // number format; 9 is a bullet
};

// The conditional formatting of the enclosing table cell.
struct TableFormatting {
    scribola_doc::props::ParaProps para;
    scribola_doc::props::CharProps chr;
};

struct ParaInput {
    std::optional<std::pair<std::uint64_t, std::uint64_t>> typing_word;
    std::optional<LabelSpec> label;
    std::optional<float> line_spacing;
    Grid grid;
    std::shared_ptr<const scribola_doc::Document> document;
    const fields::FieldCtx* fields = nullptr;
    std::span<const contour::WrapObstacle> wrap;
    std::vector<std::pair<std::uint64_t, float>> object_heights;
    const TableFormatting* table = nullptr; // present only inside tables
    std::uint8_t proofing = 0;              // 2: no proofing marks
    std::array<std::uint8_t, 3> proofing_options{};
    float width = 0;
    std::uint32_t equation_context = 0;
    std::uint8_t hide_deletions = 0;
    std::uint8_t hide_moves = 0;
    std::uint8_t show_hidden = 0;
    std::uint8_t field_codes = 0;
    std::uint8_t fit_objects = 0;
    NumeralMode numerals = NumeralMode::Arabic;
};

struct DropCap {
    std::uint64_t clusters = 0; // leading clusters that form the letter
    std::uint8_t lines = 0;
    float indent = 0; // where the spanned lines start; 0 in the margin
};

struct LabelRun {
    std::string text;
    std::uint64_t first_glyph = 0, end_glyph = 0;
    std::uint32_t style_run = 0;
};

struct ListLabel {
    std::string text;
    std::vector<Glyph> glyphs; // x from 0 at the label's start
    std::vector<LabelRun> runs;
    float ascent = 0;
    std::uint32_t style_run = 0;
    float x = 0; // set by line filling
    float width = 0;
};

struct RubyLayout {
    std::vector<std::pair<std::uint32_t, Glyph>> glyphs; // (style run, glyph)
    std::string text;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    std::uint64_t base = 0;
    float raise = 0;
};

struct Enclosed {
    float x = 0, y = 0, width = 0, height = 0, line_width = 0;
    std::uint8_t shape = 0; // 2 circle, 0 square, 4 triangle, 6 diamond
};

// A spelling (grammar 0) or grammar (grammar 1) squiggle.
struct ProofMark {
    std::uint64_t start = 0, end = 0;
    std::uint8_t grammar = 0;
    bool operator==(const ProofMark&) const = default;
};

struct PositionalTab {
    std::uint64_t cluster = 0;
    std::uint8_t base = 0, align = 0, leader = 0;
};

// A cluster's visual place on a reordered line.
struct Piece {
    float x = 0, width = 0;
    std::uint8_t level = 0;
};

// The const reads of a list held behind a pointer that may be empty (no
// list reads as an empty one); `D` gives the pointer as `held()`.
template <class D, class T> class HeldListReads {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = const_iterator;

    const std::vector<T>& get() const {
        const std::vector<T>* v = self().held();
        return v ? *v : none();
    }
    operator const std::vector<T>&() const { return get(); }
    std::size_t size() const { return get().size(); }
    bool empty() const { return get().empty(); }
    const T& operator[](std::size_t i) const { return get()[i]; }
    const T& front() const { return get().front(); }
    const T& back() const { return get().back(); }
    const T* data() const { return get().data(); }
    const_iterator begin() const { return get().begin(); }
    const_iterator end() const { return get().end(); }

private:
    const D& self() const { return static_cast<const D&>(*this); }
    static const std::vector<T>& none() {
        static const std::vector<T> empty;
        return empty;
    }
};

// A list of a layout that most paragraphs leave empty (notes, equations,
// rubies, tabs of their own, enclosed text and the like): an empty one costs
// a pointer, where a vector costs three. Reads as a const vector; `list`
// gives the vector to change. Copies are deep.
template <class T> class SparseList : public HeldListReads<SparseList<T>, T> {
public:
    SparseList() = default;
    SparseList(std::vector<T> v) { *this = std::move(v); }
    SparseList(const SparseList& o)
        : v_(o.v_ ? std::make_unique<std::vector<T>>(*o.v_) : nullptr) {}
    SparseList(SparseList&&) noexcept = default;
    SparseList& operator=(const SparseList& o) {
        if (this != &o)
            v_ = o.v_ ? std::make_unique<std::vector<T>>(*o.v_) : nullptr;
        return *this;
    }
    SparseList& operator=(SparseList&&) noexcept = default;
    SparseList& operator=(std::vector<T> v) {
        v_ = v.empty() ? nullptr : std::make_unique<std::vector<T>>(std::move(v));
        return *this;
    }

    std::vector<T>& list() {
        if (!v_)
            v_ = std::make_unique<std::vector<T>>();
        return *v_;
    }
    void push_back(T v) { list().push_back(std::move(v)); }
    template <class... A> T& emplace_back(A&&... a) {
        return list().emplace_back(std::forward<A>(a)...);
    }
    bool operator==(const SparseList& o) const requires std::equality_comparable<T> {
        return this->get() == o.get();
    }
    const std::vector<T>* held() const { return v_.get(); }

private:
    std::unique_ptr<std::vector<T>> v_;
};

template <class L, class T> class IndexIterator;

// A line's caret positions, one x a cluster boundary, read as a list of
// floats and kept in little more than a byte an entry. They are a running
// sum of the clusters' advances moved by a few amounts of the line
// (alignment, justified spaces, tabs), so few distinct steps occur: every
// 16th entry is kept whole and each other one as a one-byte code of its
// step from the entry before, the step taken from the steps that the
// paragraph's lines share (its clusters' widths) or from the line's own. A
// read repeats the float additions from the entry's checkpoint, and the
// codes are kept only when every entry comes back with the very bits it was
// given (-0, infinities and NaN too); a line whose steps do not, or need
// more codes than a byte holds, is kept as plain floats.
class PositionList {
public:
    using value_type = float;
    using const_iterator = IndexIterator<PositionList, float>;
    using iterator = const_iterator;
    // The steps a paragraph's lines share, sorted by value.
    using Steps = std::shared_ptr<const std::vector<float>>;
    static constexpr std::size_t shared_max = 192; // codes left for a line's own: 64 or more

    PositionList() = default;
    PositionList(const std::vector<float>& v) { assign(v); }
    PositionList(std::initializer_list<float> v) { assign(std::span<const float>(v.begin(), v.size())); }
    PositionList(const PositionList& o);
    PositionList(PositionList&&) noexcept = default;
    PositionList& operator=(const PositionList& o);
    PositionList& operator=(PositionList&&) noexcept = default;
    PositionList& operator=(const std::vector<float>& v) { return assign(v), *this; }
    PositionList& operator=(std::initializer_list<float> v) {
        return assign(std::span<const float>(v.begin(), v.size())), *this;
    }
    // Keeps the values, coding their steps in `shared` (sorted, at most
    // `shared_max`) where it holds them.
    void assign(std::span<const float> v, const Steps& shared = nullptr);
    // The shared steps for widths with these counts: the most frequent
    // ones, sorted.
    static Steps shared_steps(std::vector<std::pair<float, std::size_t>> counts);

    std::size_t size() const { return d_ ? d_->n : 0; }
    bool empty() const { return size() == 0; }
    float operator[](std::size_t i) const;
    float front() const { return (*this)[0]; }
    float back() const { return (*this)[size() - 1]; }
    const_iterator begin() const;
    const_iterator end() const;
    std::vector<float> to_vector() const;
    // Whether the entries are kept as step codes rather than plain floats.
    bool coded() const { return d_ && d_->n_shared != raw; }
    // Entry by entry as floats compare (as a vector of them would).
    bool operator==(const PositionList& o) const;

private:
    static constexpr unsigned check_bits = 4; // a checkpoint every 16 entries
    static constexpr std::uint16_t raw = 0xffff; // n_shared of plain floats
    // The block's head; after it come the floats (all n when plain; else
    // the checkpoints and the own steps) and then the codes, one an entry
    // that is not a checkpoint.
    struct Head {
        Steps shared;
        std::uint32_t n = 0;
        std::uint16_t own = 0;      // own steps, coded from n_shared on
        std::uint16_t n_shared = 0; // shared steps the codes use, or `raw`
    };
    struct Free {
        void operator()(Head* h) const noexcept;
    };
    static std::size_t checks(std::size_t n) { return (n + (1u << check_bits) - 1) >> check_bits; }
    const float* floats() const { return reinterpret_cast<const float*>(d_.get() + 1); }
    const std::uint8_t* codes() const {
        return reinterpret_cast<const std::uint8_t*>(floats() + checks(d_->n) + d_->own);
    }
    // The step of each code of a coded list.
    struct StepTable {
        const float* shared;
        const float* own;
        unsigned n_shared;
        float operator[](unsigned code) const { return code < n_shared ? shared[code] : own[code - n_shared]; }
    };
    StepTable steps() const {
        return {d_->n_shared ? d_->shared->data() : nullptr, floats() + checks(d_->n), d_->n_shared};
    }
    static std::unique_ptr<Head, Free> make(std::size_t n, std::size_t own, std::uint16_t n_shared);
    std::size_t bytes() const;
    std::unique_ptr<Head, Free> d_;
};

// One laid-out line, or one segment of a band beside an object. Lines of
// left-to-right text have no pieces.
struct Line {
    PositionList positions;
    SparseList<std::pair<std::uint64_t, std::uint8_t>> leaders; // most lines have none
    SparseList<Piece> pieces;
    std::uint32_t hyphenated = 0;
    std::uint32_t hyphen_run = 0;
    std::uint32_t hyphen_id = 0;
    float hyphen_width = 0;
    std::uint64_t first = 0, end = 0;
    std::uint64_t start_offset = 0, end_offset = 0;
    float top = 0, height = 0, baseline = 0, ascent = 0, descent = 0;
    float x_start = 0, x_end = 0;
    std::uint8_t band_continued = 0;
    std::uint8_t rtl = 0;
    std::uint8_t ending = 0; // 0 wrapped, 1 line break, 2 page break, 3 column break, 4 end

    // The (x0, x1) extents of the visual pieces of clusters [first, end)
    // (clipped to the line) with a positive width, sorted, neighbours closer
    // than 0.01 joined; for a line without pieces, the one span between the
    // caret stops of first and end.
    std::vector<std::pair<float, float>> spans(std::uint64_t first, std::uint64_t end) const;
};

// A random-access iterator over a list read by index, giving values (the
// packed lists below make their records when read).
template <class L, class T> class IndexIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = T;
    struct pointer {
        T v;
        const T* operator->() const { return &v; }
    };

    IndexIterator() = default;
    IndexIterator(const L* l, std::size_t i) : l_(l), i_(i) {}
    T operator*() const { return (*l_)[i_]; }
    pointer operator->() const { return {**this}; }
    T operator[](difference_type n) const { return (*l_)[std::size_t(difference_type(i_) + n)]; }
    IndexIterator& operator++() { return ++i_, *this; }
    IndexIterator operator++(int) {
        auto t = *this;
        ++i_;
        return t;
    }
    IndexIterator& operator--() { return --i_, *this; }
    IndexIterator operator--(int) {
        auto t = *this;
        --i_;
        return t;
    }
    IndexIterator& operator+=(difference_type n) {
        return i_ = std::size_t(difference_type(i_) + n), *this;
    }
    IndexIterator& operator-=(difference_type n) { return *this += -n; }
    friend IndexIterator operator+(IndexIterator a, difference_type n) { return a += n; }
    friend IndexIterator operator+(difference_type n, IndexIterator a) { return a += n; }
    friend IndexIterator operator-(IndexIterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const IndexIterator& a, const IndexIterator& b) {
        return difference_type(a.i_) - difference_type(b.i_);
    }
    bool operator==(const IndexIterator& o) const { return i_ == o.i_; }
    auto operator<=>(const IndexIterator& o) const { return i_ <=> o.i_; }

private:
    const L* l_ = nullptr;
    std::size_t i_ = 0;
};

// A layout's glyphs, read as a list of `Glyph` values and kept in 2 bytes a
// glyph (font glyph ids are 16-bit): nearly every glyph sits at its
// cluster's left edge on the baseline, so a glyph with an offset (or an id
// of 0xffff or more) is kept whole in a side list, the id 0xffff marking
// it. The layouts filled again from a layout (the same
// shaping broken into other lines around wraps) share its records, so each
// holds only its own lines; a change copies them first while shared (a
// layout is shared read-only once made, so a count of one means no other
// thread can reach them).
class GlyphList {
public:
    using value_type = Glyph;
    using const_iterator = IndexIterator<GlyphList, Glyph>;
    using iterator = const_iterator;

    GlyphList() = default;
    GlyphList(std::vector<Glyph> v) { *this = std::move(v); }
    GlyphList(std::initializer_list<Glyph> v) { *this = std::vector<Glyph>(v); }
    GlyphList& operator=(std::vector<Glyph> v);

    std::size_t size() const { return d_ ? d_->packed.size() : 0; }
    bool empty() const { return size() == 0; }
    // Inlined always: the loops over a layout's records call these for
    // every glyph and cluster.
    [[gnu::always_inline]] Glyph operator[](std::size_t i) const {
        const std::uint16_t id = d_->packed[i];
        if (id == whole)
            return kept(i);
        return {id, 0, 0};
    }
    Glyph front() const { return (*this)[0]; }
    Glyph back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    std::vector<Glyph> to_vector() const;
    // Changes the glyphs through `f` (given them as a vector).
    template <class F> void rewrite(F&& f) {
        std::vector<Glyph> v = to_vector();
        f(v);
        *this = std::move(v);
    }

    // Made and changed in place while a paragraph is shaped, so that its
    // glyphs are never held unpacked; each first copies the records when
    // another layout still shares them.
    // Inlined: the builder appends one a glyph; a glyph of its own id alone
    // goes straight to the list it owns.
    [[gnu::always_inline]] void push_back(const Glyph& g) {
        if (d_ && d_.use_count() == 1 && alone(g)) [[likely]]
            d_->packed.push_back(std::uint16_t(g.id));
        else
            push_back_slow(g);
    }
    void set(std::size_t i, const Glyph& g);
    // Moves glyph i across by dx, or by (dx, dy).
    void move_by(std::size_t i, float dx);
    void move_by(std::size_t i, float dx, float dy);
    void resize(std::size_t n); // new glyphs are id 0 at the origin
    void reserve(std::size_t n);
    std::size_t capacity() const { return d_ ? d_->packed.capacity() : 0; }
    // Gives back the room grown into while the glyphs were made.
    void seal();

    // Whether both hold the very same records (not merely equal ones).
    bool same_as(const GlyphList& o) const { return d_ == o.d_; }
    bool operator==(const GlyphList& o) const;

private:
    static constexpr std::uint16_t whole = 0xffff;
    struct Data {
        std::vector<std::uint16_t> packed;                 // the ids
        std::vector<std::pair<std::uint32_t, Glyph>> kept; // sorted by index
    };
    // A glyph at its cluster's left edge on the baseline with a 16-bit id is
    // kept as its id alone; bit for bit, so a glyph at -0 keeps its sign.
    static bool alone(const Glyph& g) {
        return std::bit_cast<std::uint32_t>(g.x) == 0 && std::bit_cast<std::uint32_t>(g.y) == 0 && g.id < whole;
    }
    void push_back_slow(const Glyph& g);
    const Glyph& kept(std::size_t i) const;
    Data& own();
    std::shared_ptr<Data> d_;
};

// The clusters of a layout, read as a list of `Cluster` values and kept in
// 5 bytes a cluster, since a layout holds one per character and they are
// the largest part of a laid-out document. A cluster's end and glyph end
// are the next one's start and first glyph (the last one's stand apart);
// its start and first glyph are kept as 8-bit steps from those of the
// first cluster of its block of 32; kind, flags and style run share 16
// bits; its width is an index into the list's table of distinct widths (a
// paragraph's letters repeat, so there are few: one byte an index while
// there are at most 256, two beyond). A cluster that does not fit (one that
// leaves a gap before the next, a long step, a large value) is kept whole
// in a side list. Shared with the layouts filled again from this one, as
// the glyphs are.
class ClusterList {
public:
    using value_type = Cluster;
    using const_iterator = IndexIterator<ClusterList, Cluster>;
    using iterator = const_iterator;

    ClusterList() = default;
    ClusterList(std::vector<Cluster> v) { *this = std::move(v); }
    ClusterList(std::initializer_list<Cluster> v) { *this = std::vector<Cluster>(v); }
    ClusterList& operator=(std::vector<Cluster> v);

    std::size_t size() const { return d_ ? d_->packed.size() : 0; }
    bool empty() const { return size() == 0; }
    [[gnu::always_inline]] Cluster operator[](std::size_t i) const;
    Cluster front() const { return (*this)[0]; }
    Cluster back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Single fields, for the loops that read one of them over many clusters.
    [[gnu::always_inline]] ClusterKind kind(std::size_t i) const;
    [[gnu::always_inline]] float width(std::size_t i) const;
    [[gnu::always_inline]] std::uint32_t start(std::size_t i) const;
    [[gnu::always_inline]] std::uint32_t end(std::size_t i) const;
    [[gnu::always_inline]] std::uint32_t style_run(std::size_t i) const;

    std::vector<Cluster> to_vector() const;
    // How many clusters have each width, by bit pattern (each distinct
    // width once, in no particular order).
    std::vector<std::pair<float, std::size_t>> width_counts() const;
    // Changes one cluster's width, first copying the records when another
    // layout still shares them.
    void set_width(std::size_t i, float w);
    // Made and changed in place while a paragraph is shaped, as the glyphs
    // are; each first copies the records when another layout still shares
    // them.
    [[gnu::always_inline]] void push_back(const Cluster& c);
    void set(std::size_t i, const Cluster& c);
    // Sets one cluster's break flag (the break passes set every cluster's).
    [[gnu::always_inline]] void set_break(std::size_t i, std::uint8_t b);
    // Sets every cluster's break flag, in order, to what `f(end, kind)` gives
    // for the cluster's end and kind.
    template <class F> void set_breaks(F&& f);
    void resize(std::size_t n); // n at most the size: drops the clusters from n on
    void reserve(std::size_t n);
    std::size_t capacity() const { return d_ ? d_->packed.capacity() : 0; }
    // Gives back the room grown into while the clusters were made, and the
    // index that found their widths.
    void seal();
    // Changes the clusters through `f` (given them as a vector).
    template <class F> void rewrite(F&& f) {
        std::vector<Cluster> v = to_vector();
        f(v);
        *this = std::move(v);
    }

    // Whether both hold the very same records (not merely equal ones).
    bool same_as(const ClusterList& o) const { return d_ == o.d_; }
    bool operator==(const ClusterList& o) const;

private:
    static constexpr unsigned block_bits = 5;
    static constexpr std::uint16_t whole = 1u << 15; // kept in the side list
    static constexpr std::uint16_t run_mask = (1u << 9) - 1;
    static constexpr std::size_t narrow_max = 256, wide_max = 1u << 16; // widths a table holds
    struct Packed {
        std::uint8_t start = 0, glyph = 0; // steps from the block's
        std::uint16_t bits = 0; // style run 0-8, kind 9-11, break 12-13, comma 14, whole 15
    };
    struct Block {
        std::uint32_t start = 0, glyph = 0;
    };
    struct Data {
        std::vector<Packed> packed;
        std::vector<float> widths;          // distinct, by bit pattern
        std::vector<std::uint8_t> width_at; // one a cluster while widths has at most 256
        std::vector<std::uint16_t> wide_at; // one a cluster once it has more
        std::vector<Block> blocks;
        std::vector<std::pair<std::uint32_t, Cluster>> kept; // sorted by index
        std::uint32_t end = 0, end_glyph = 0;                // of the last cluster
        // While the clusters are made: an open hash of the widths (an entry's
        // index + 1 a slot, 0 an empty one). Empty once sealed.
        std::vector<std::uint32_t> slots;
    };
    const Cluster& kept(std::size_t i) const;
    Data& own();
    // The records to change when this list alone holds them, else none.
    Data* sole() const { return d_ && d_.use_count() == 1 ? d_.get() : nullptr; }
    void push_back_slow(const Cluster& c);
    void set_break_slow(std::size_t i, std::uint8_t b);
    // The slot of a width's bits in the open hash of `mask` + 1 slots.
    static std::size_t width_slot(std::uint32_t bits, std::size_t mask) {
        return std::size_t((bits * 0x9e3779b1u) >> 7) & mask;
    }
    // The open hash of a width table, at most half full (64 slots at least).
    static void hash_widths(std::vector<std::uint32_t>& slots, const std::vector<float>& widths);
    // The width's entry in the table, added when new (and the index list
    // widened past 256 entries); -1 when the table is full.
    long width_entry(float w);
    // Points the cluster at the width's entry; false when the table is full.
    bool index_width(std::size_t i, float w);
    // Writes cluster i (the last one's ends already noted) packed when it
    // fits, else whole in the side list.
    void place(std::size_t i, const Cluster& c);
    // Keeps cluster i whole as it reads now (what it derived from its
    // neighbour is about to change).
    void keep_whole(std::size_t i);
    float packed_width(std::size_t i) const {
        return d_->widths[d_->wide_at.empty() ? d_->width_at[i] : d_->wide_at[i]];
    }
    [[gnu::always_inline]] std::uint32_t start_at(std::size_t i) const; // the end for i == size()
    [[gnu::always_inline]] std::uint32_t glyph_at(std::size_t i) const;
    std::shared_ptr<Data> d_;
};

[[gnu::always_inline]] inline std::uint32_t ClusterList::start_at(std::size_t i) const {
    if (i == d_->packed.size())
        return d_->end;
    const Packed& p = d_->packed[i];
    return p.bits & whole ? kept(i).start : d_->blocks[i >> block_bits].start + p.start;
}
[[gnu::always_inline]] inline std::uint32_t ClusterList::glyph_at(std::size_t i) const {
    if (i == d_->packed.size())
        return d_->end_glyph;
    const Packed& p = d_->packed[i];
    return p.bits & whole ? kept(i).first_glyph : d_->blocks[i >> block_bits].glyph + p.glyph;
}
[[gnu::always_inline]] inline Cluster ClusterList::operator[](std::size_t i) const {
    const Packed& p = d_->packed[i];
    if (p.bits & whole)
        return kept(i);
    const Block& b = d_->blocks[i >> block_bits];
    Cluster c;
    c.kind = ClusterKind((p.bits >> 9) & 7);
    c.break_after = std::uint8_t((p.bits >> 12) & 3);
    c.comma_or_period = std::uint8_t((p.bits >> 14) & 1);
    c.start = b.start + p.start;
    c.end = start_at(i + 1);
    c.width = packed_width(i);
    c.style_run = std::uint32_t(p.bits & run_mask);
    c.first_glyph = b.glyph + p.glyph;
    c.end_glyph = glyph_at(i + 1);
    return c;
}
// Most clusters follow the one before, in the block it opened, with a width
// the table holds: those are written here, the others by the slow path.
[[gnu::always_inline]] inline void ClusterList::push_back(const Cluster& c) {
    Data* d = sole();
    if (d && !d->slots.empty() && d->wide_at.empty() && d->end == c.start && d->end_glyph == c.first_glyph) [[likely]] {
        const std::size_t i = d->packed.size();
        if ((i & ((std::size_t(1) << block_bits) - 1)) != 0) [[likely]] {
            const Block& b = d->blocks[i >> block_bits];
            const std::uint32_t ds = c.start - b.start, dg = c.first_glyph - b.glyph;
            if (ds <= 255 && dg <= 255 && std::uint8_t(c.kind) <= 7 && c.break_after <= 3 && c.comma_or_period <= 1 &&
                c.style_run <= run_mask) [[likely]] {
                const std::uint32_t wb = std::bit_cast<std::uint32_t>(c.width);
                const std::size_t mask = d->slots.size() - 1;
                for (std::size_t h = width_slot(wb, mask); d->slots[h] != 0; h = (h + 1) & mask)
                    if (std::bit_cast<std::uint32_t>(d->widths[d->slots[h] - 1]) == wb) {
                        d->packed.push_back({std::uint8_t(ds), std::uint8_t(dg),
                                             std::uint16_t(c.style_run | std::uint32_t(c.kind) << 9 |
                                                           std::uint32_t(c.break_after) << 12 |
                                                           std::uint32_t(c.comma_or_period) << 14)});
                        d->width_at.push_back(std::uint8_t(d->slots[h] - 1));
                        d->end = c.end;
                        d->end_glyph = c.end_glyph;
                        return;
                    }
            }
        }
    }
    push_back_slow(c);
}
[[gnu::always_inline]] inline void ClusterList::set_break(std::size_t i, std::uint8_t b) {
    if (Data* d = sole(); d && b <= 3 && !(d->packed[i].bits & whole)) [[likely]] {
        Packed& p = d->packed[i];
        p.bits = std::uint16_t((p.bits & ~(3u << 12)) | std::uint32_t(b) << 12);
        return;
    }
    set_break_slow(i, b);
}
template <class F> void ClusterList::set_breaks(F&& f) {
    const std::size_t n = size();
    if (n == 0)
        return;
    Data& d = own();
    for (std::size_t i = 0; i < n; ++i) {
        Packed& p = d.packed[i];
        if (p.bits & whole) [[unlikely]] {
            const Cluster& c = kept(i);
            set_break_slow(i, std::uint8_t(f(std::uint64_t(c.end), c.kind)));
            continue;
        }
        const std::uint8_t b = std::uint8_t(f(std::uint64_t(start_at(i + 1)), ClusterKind((p.bits >> 9) & 7)));
        if (b <= 3) [[likely]]
            p.bits = std::uint16_t((p.bits & ~(3u << 12)) | std::uint32_t(b) << 12);
        else
            set_break_slow(i, b);
    }
}
[[gnu::always_inline]] inline ClusterKind ClusterList::kind(std::size_t i) const {
    const Packed& p = d_->packed[i];
    return p.bits & whole ? kept(i).kind : ClusterKind((p.bits >> 9) & 7);
}
[[gnu::always_inline]] inline float ClusterList::width(std::size_t i) const {
    const Packed& p = d_->packed[i];
    return p.bits & whole ? kept(i).width : packed_width(i);
}
[[gnu::always_inline]] inline std::uint32_t ClusterList::start(std::size_t i) const {
    return start_at(i);
}
[[gnu::always_inline]] inline std::uint32_t ClusterList::end(std::size_t i) const {
    return d_->packed[i].bits & whole ? kept(i).end : start_at(i + 1);
}
[[gnu::always_inline]] inline std::uint32_t ClusterList::style_run(std::size_t i) const {
    const Packed& p = d_->packed[i];
    return p.bits & whole ? kept(i).style_run : std::uint32_t(p.bits & run_mask);
}

// Counts of values, by bit pattern, made one entry a value (sorted by bits).
void merge_counts(std::vector<std::pair<float, std::size_t>>& counts);

// The laid-out paragraph, shared read-only once made.
struct ParaLayout {
    std::optional<DropCap> drop_cap;
    ResolvedPara props;
    std::vector<StyleRun> style_runs;
    GlyphList glyphs;
    ClusterList clusters;
    SparseList<ClusterBox> cluster_boxes; // sorted by cluster
    std::vector<Line> lines;
    // The lists below that most paragraphs leave empty cost a pointer each:
    // a long table's cells keep thousands of layouts.
    SparseList<std::uint64_t> split_offsets;
    SparseList<std::pair<std::uint64_t, std::uint32_t>> note_refs; // (cluster, note id)
    SparseList<ProofMark> marks;
    SparseList<std::uint32_t> hyphen_points;
    // Clusters after which a word too long for a line divides (web
    // addresses, paths) before it is cut between characters.
    SparseList<std::uint32_t> word_breaks;
    SparseList<std::uint8_t> levels; // one per text byte, or empty
    SparseList<std::pair<std::uint64_t, std::shared_ptr<const math::MathLayout>>> equations;
    SparseList<RubyLayout> rubies;
    SparseList<std::pair<std::uint64_t, std::uint8_t>> display_equations; // (cluster, MathJc)
    SparseList<PositionalTab> positional_tabs;
    SparseList<std::pair<std::uint64_t, std::uint64_t>> hidden;
    SparseList<InlineText> inline_texts;
    SparseList<std::pair<std::uint64_t, Enclosed>> enclosures;
    SparseList<std::pair<std::uint64_t, float>> auto_spaces; // (cluster, extra width)
    // Few paragraphs are list items: an unset label costs a pointer.
    scribola_doc::SharedOpt<ListLabel> label;
    std::uint64_t text_len = 0;
    float height = 0;
    float drop_cap_width = 0;
    std::uint8_t page_fields = 0;
    std::uint32_t mark_run = 0; // the style run of the paragraph mark

    float cluster_ascent(std::uint64_t cluster) const {
        return box_of(cluster_boxes.get(), cluster).ascent;
    }
    float cluster_descent(std::uint64_t cluster) const {
        return box_of(cluster_boxes.get(), cluster).descent;
    }
    std::uint32_t cluster_object(std::uint64_t cluster) const {
        return box_of(cluster_boxes.get(), cluster).object;
    }

    // Queries on one line (an index past the last line gives nothing, or the
    // text length for off_at_x).
    // The caret stops of the line in logical order.
    std::vector<std::uint64_t> line_offsets(std::size_t line) const;
    // The caret x of an offset on the line.
    std::optional<float> x_of(std::size_t line, std::uint64_t offset) const;
    // The horizontal extents the byte range covers on the line.
    std::vector<std::pair<float, float>> x_spans(std::size_t line, std::uint64_t start,
                                                 std::uint64_t end) const;
    // The caret stop of the line nearest to x.
    std::uint64_t off_at_x(std::size_t line, float x) const;
};

inline PositionList::const_iterator PositionList::begin() const {
    return {this, 0};
}
inline PositionList::const_iterator PositionList::end() const {
    return {this, size()};
}
inline float PositionList::operator[](std::size_t i) const {
    const Head& h = *d_;
    const float* f = floats();
    if (h.n_shared == raw)
        return f[i];
    const std::size_t c = i >> check_bits;
    float v = f[c];
    const StepTable step = steps();
    // The codes of the entries after the checkpoint.
    const std::uint8_t* code = codes() + c * ((1u << check_bits) - 1);
    for (std::size_t k = 0; k < (i & ((1u << check_bits) - 1)); ++k)
        v += step[code[k]];
    return v;
}

// ---- proofing runs ------------------------------------------------------

// One run of the paragraph for the checker; the list tiles the text.
struct ProofRun {
    std::uint64_t start = 0, end = 0;
    std::uint8_t lang = 0; // ProofLang
    std::uint8_t skip = 0;
    bool operator==(const ProofRun&) const = default;
};

// ---- entry points --------------------------------------------------------

// Lays a paragraph out; pure, never fails.
ParaLayout layout_para(const scribola_doc::para::Paragraph& p, const ParaInput& in);

// Whether text of these properties is out of view: hidden text the view does
// not show, or a deletion the view hides (a move's by the moves flag).
bool out_of_view(const ResolvedChar& rc, const scribola_doc::Document& doc, bool show_hidden, bool hide_deletions,
                 bool hide_moves);

// Fills the layout's lines and height (the line filler).
void fill_lines(ParaLayout& layout, const ParaInput& in, std::uint32_t mark_run,
                const std::optional<LabelSpec>& label);

// The family to resolve for a font name of the document.
std::string substitute_family(const std::vector<std::string>& names, std::string_view name);

// (style run, glyph, width) of a hyphen in a style run, through a cache.
using HyphenCache = std::vector<std::tuple<std::uint32_t, std::uint32_t, float>>;
std::tuple<std::uint32_t, std::uint32_t, float> hyphen_glyph(const std::vector<StyleRun>& runs,
                                                             std::uint32_t run, HyphenCache& cache);

// The language of the proof run holding the offset; 0 when none does.
std::uint8_t run_lang_at(const std::vector<ProofRun>& runs, std::uint64_t offset);

// Proofing of one paragraph.
std::vector<ProofRun> proof_runs(const scribola_doc::Document& doc,
                                 const scribola_doc::para::Paragraph& p,
                                 const scribola_doc::props::CharProps* table_chr);
std::string proof_text(const scribola_doc::para::Paragraph& p);
bool is_list_item(const scribola_doc::Document& doc, const scribola_doc::para::Paragraph& p);

// ---- bidirectional text --------------------------------------------------

// Embedding levels, one per text byte (rules up to I2); empty for a
// left-to-right text without right-to-left characters.
std::vector<std::uint8_t> bidi_levels(std::string_view text, bool right_to_left);
// Visual order of elements with the given levels (rule L2): for each visual
// position from the left, the logical index shown there.
std::vector<std::uint64_t> visual_order(const std::vector<std::uint8_t>& levels);
// Levels of the clusters [first, end) of one line after rule L1: trailing
// white space and the white space before tabs and line breaks take the
// paragraph level. `levels` are the paragraph's (possibly empty).
std::vector<std::uint8_t> line_levels(const ClusterList& clusters, std::uint64_t first,
                                      std::uint64_t end, const std::vector<std::uint8_t>& levels,
                                      bool right_to_left);

// ---- letter classes ------------------------------------------------------

// An East Asian letter or digit (ideographs, kana, fullwidth forms; no Hangul).
bool is_cjk_letter(char32_t c);
// An alphabetic character that is neither East Asian nor Hangul.
bool is_latin_letter(char32_t c);
// A word (UTF-8) with no letter that is not a capital: digits and marks
// alone, and the empty word, count as capitals.
bool is_all_caps(std::string_view word);

// The line filler's marks of clusters (cluster, kind) before `end`, in their
// order: when a line ends earlier than the filler had come, the marks of the
// clusters that go to the next line are dropped.
void cut_marks(std::vector<std::pair<std::uint64_t, std::uint8_t>>& marks, std::uint64_t end);

} // namespace para
} // namespace scribola_layout
