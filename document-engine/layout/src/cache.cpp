#include "scribola_layout/cache.hpp"
#include "scribola_layout/contour.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/math.hpp"
#include "scribola_layout/styleref.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/math_linear.hpp"

#include <array>
#include <type_traits>
#include <atomic>
#include <functional>
#include <cstring>

namespace scribola_layout {
namespace {

std::uint32_t bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Gathers the bytes to hash on the stack; only long texts spill to the heap.
struct Hasher {
    std::array<std::uint8_t, 384> inline_bytes;
    std::size_t n = 0;
    std::vector<std::uint8_t> spilled;
    void put(const std::uint8_t *d, std::size_t len) {
        if (spilled.empty() && n + len <= inline_bytes.size()) {
            if (len) std::memcpy(inline_bytes.data() + n, d, len);
            n += len;
            return;
        }
        if (spilled.empty()) spilled.assign(inline_bytes.data(), inline_bytes.data() + n);
        spilled.insert(spilled.end(), d, d + len);
    }
    void u64(std::uint64_t v) {
        std::uint8_t b[8];
        for (int i = 0; i < 8; ++i) b[i] = std::uint8_t(v >> (8 * i));
        put(b, 8);
    }
    void f32(float f) { u64(bits(f)); }
    void text(std::string_view s) {
        put(reinterpret_cast<const std::uint8_t *>(s.data()), s.size());
        const std::uint8_t end = 0xff;
        put(&end, 1);
    }
    std::uint64_t done() const {
        return spilled.empty() ? contour::siphash13(inline_bytes.data(), n)
                               : contour::siphash13(spilled.data(), spilled.size());
    }
};

std::uint64_t wrap_hash(std::span<const contour::WrapObstacle> wrap) {
    if (wrap.empty()) return 0;
    Hasher h;
    for (const auto &o : wrap) {
        h.f32(o.top), h.f32(o.bottom), h.f32(o.left), h.f32(o.right);
        h.u64(o.side), h.u64(o.no_beside), h.u64(o.exact_probe), h.u64(o.measure);
        h.u64(o.contour ? o.contour->key : 0);
        h.u64(o.contour ? 1 : 0);
    }
    return h.done();
}

bool is_page_field(const std::string &name) {
    return name == "PAGE" || name == "SECTION" || name == "PAGEREF" || name == "NUMPAGES" ||
           name == "SECTIONPAGES";
}

// Cell and label formattings have no text form: each distinct one gets a
// fresh number, drawn once for the process so that a number stands for one
// formatting only, and a formatting that left its memo misses rather than
// matching another. The memos are the cache's (the pass's without a cache),
// so they outlive the pass and no other document's formattings push one out.
std::atomic<std::uint64_t> next_formatting_id{1};

template <class T, class Same>
std::uint64_t remembered_id(std::vector<std::pair<T, std::uint64_t>> &memo, const T &value, Same same) {
    for (auto it = memo.rbegin(); it != memo.rend(); ++it)
        if (same(it->first, value)) return it->second;
    if (memo.size() >= 64) memo.clear();
    const auto id = next_formatting_id.fetch_add(1);
    memo.emplace_back(value, id);
    return id;
}

} // namespace

// A map entry is the key, the layout pointer and a link: 72 bytes, the
// allocation size below the next.
static_assert(sizeof(Key) == 48 && std::is_nothrow_invocable_v<const KeyHash &, const Key &>);

std::size_t KeyHash::operator()(const Key &k) const noexcept {
    // Looked up for every paragraph of every pass: the fields are mixed
    // straight in, and the options that hold for a whole pass are left out
    // (equality still compares them). A fixed mix serves: the keys are
    // revision stamps, widths and hashes the layout makes itself, which no
    // document can choose to collide, and nothing keyed leaves the process.
    struct Mix {
        std::uint64_t h = 0x9e3779b97f4a7c15ull;
        void operator()(std::uint64_t v) {
            h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            h *= 0xff51afd7ed558ccdull;
            h ^= h >> 33;
        }
    } mix;
    mix(k.rev), mix(k.width), mix(k.label ? 1 : 0);
    if (const auto *l = k.label.get()) {
        mix(std::hash<std::string_view>{}(l->text));
        mix(l->indent), mix(l->hanging), mix(l->tab);
        mix(l->tab_set | std::uint64_t(l->suffix) << 8 | std::uint64_t(l->align) << 16);
        mix(l->props);
    }
    if (k.page)
        for (auto v : k.page->counts) mix(v);
    mix(k.page ? k.page->marks : 0), mix(k.page ? k.page->fields : 0);
    static const Key::Rare none;
    const Key::Rare &r = k.rare ? *k.rare : none;
    mix(k.cell_text), mix(r.notes), mix(r.wrap), mix(r.boxes);
    mix(r.styleref), mix(r.line_pitch), mix(r.char_pitch), mix(k.in_text_box);
    if (r.typing) mix(r.typing->first), mix(r.typing->second);
    return std::size_t(mix.h);
}

std::size_t OutlineKeyHash::operator()(const OutlineKey &k) const {
    // Fixed keys serve: the map is emptied past a few hundred pictures, so a
    // document that made its pictures' keys collide slows only those few.
    Hasher h;
    h.text(k.media), h.u64(k.data), h.u64(k.len);
    for (auto c : k.crop) h.u64(c);
    return std::size_t(h.done());
}

Key Key::of_para(fields::FieldCtx &ctx, const scribola_doc::para::Paragraph &p,
                 const para::TableFormatting *cell, std::span<const contour::WrapObstacle> wrap,
                 const std::optional<para::LabelSpec> &label,
                 const std::vector<std::pair<std::uint64_t, float>> &heights, float width) {
    using scribola_doc::para::InlineObject;
    Key k;
    k.rev = p.rev;
    k.width = bits(width);
    bool page_dep = false, cites_note = false;
    for (const auto &o : p.objects) {
        if (const auto *f = o.as<InlineObject::Field>()) {
            const auto name = fields::field_name(f->instr);
            page_dep = page_dep || is_page_field(name);
            if ((name == "NUMPAGES" || name == "SECTIONPAGES") && ctx.record_page_count) ctx.uses_page_count = 1;
        }
        cites_note = cites_note || o.is<InlineObject::NoteRef>();
    }
    if (label) {
        auto &l = k.label.emplace();
        l.text = label->text;
        l.indent = bits(label->indent_left), l.hanging = bits(label->hanging);
        l.tab_set = label->tab_set ? 1 : 0;
        l.tab = label->tab_set ? bits(label->tab_pos) : 0;
        l.suffix = label->suffix, l.align = label->align;
        l.props = remembered_id(ctx.cache ? ctx.cache->label_props : ctx.label_props, label->props,
                                std::equal_to<>{});
    }
    if (page_dep) {
        auto &pg = k.page.emplace();
        pg.counts = {ctx.page.page, ctx.page.pages, ctx.page.section_pages, ctx.page.section};
        pg.marks = ctx.page.marks, pg.format = ctx.page.format;
        if (!ctx.line_pages.empty()) {
            Hasher h;
            h.u64(ctx.line_pages.size());
            for (auto [off, n] : ctx.line_pages) h.u64(off), h.u64(n);
            pg.fields = h.done();
        }
    }
    if (cell) {
        k.cell_text = remembered_id(ctx.cache ? ctx.cache->cell_contexts : ctx.cell_contexts, *cell,
                                    [](const para::TableFormatting &a, const para::TableFormatting &b) {
                                        return a.para == b.para && a.chr == b.chr;
                                    });
    }
    Rare r;
    r.notes = cites_note ? ctx.notes : 0;
    r.wrap = wrap_hash(wrap);
    // Of a measured text box only its height enters: that is all of the box
    // the anchoring paragraph's layout reads.
    if (!heights.empty()) {
        Hasher h;
        for (auto [i, v] : heights) h.u64(i), h.f32(v);
        r.boxes = h.done();
    }
    // The paragraph's numbered display equations take their numbers from the
    // running count; a paragraph that takes none keys on 0.
    std::uint64_t numbers = 0;
    for (const auto &o : p.objects)
        if (const auto *e = o.as<InlineObject::Equation>(); e && e->display) {
            if (e->math && !e->math->nodes.empty()) numbers += math::auto_numbers(e->math->nodes, true);
            else if (!(e->math && e->math->linear) && e->linear.find('#') != std::string::npos)
                numbers += math::auto_numbers(scribola_doc::math_linear::parse(e->linear), true);
        }
    r.equation_base = numbers ? ctx.equation_number : 0;
    ctx.equation_number = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(ctx.equation_number) + numbers, 0xFFFFFFFFu));
    if (ctx.view.line_spacing_mode == 3 && ctx.view.line_spacing) r.line_spacing = bits(*ctx.view.line_spacing);
    if (ctx.grid.present) {
        r.line_pitch = bits(ctx.grid.line_pitch);
        r.char_pitch = ctx.grid.char_grid ? bits(ctx.grid.char_pitch) : 0;
        r.grid_font_size = bits(ctx.grid.base_size);
        r.grid_snap = ctx.grid.snap_all;
    }
    if (ctx.has_style_index && styleref::has_styleref(p)) r.styleref = ctx.styleref_key(p);
    if (ctx.view.typing_word && ctx.view.typing_word->first == p.rev) r.typing = ctx.view.typing_word->second;
    if (!(r == Rare{})) k.rare = std::move(r);
    k.in_text_box = ctx.boxes.stack.empty() ? 0 : 1;
    k.hide_deletions = ctx.hide_deletions, k.hide_moves = ctx.hide_moves;
    k.show_hidden = ctx.view.show_hidden, k.field_codes = ctx.view.field_codes;
    k.numerals = std::uint8_t(ctx.view.numerals);
    k.proofing = ctx.view.proofing ? ctx.view.proofing_mode : 2;
    if (ctx.view.proofing)
        for (std::size_t i = 0; i < 3; ++i)
            if (ctx.view.proofing_options[i]) k.proofing_options |= 1u << i;
    return k;
}

bool has_list_label(const scribola_doc::Document &doc, const scribola_doc::para::Paragraph &p) {
    std::optional<scribola_doc::props::NumRef> num = p.props.numbering;
    if (!num) num = doc.styles->resolve_para_in(p.props).numbering;
    if (!num || num->num == 0) return false;
    // The instance's own level replacement comes before its definition's.
    const auto level = doc.numbering->level(num->num, std::min<std::uint8_t>(num->level, 8));
    return level && level->format != scribola_doc::NumFormat::None;
}

namespace fields {

std::uint64_t FieldCtx::styleref_key(const scribola_doc::para::Paragraph &p) const {
    // Without both the index and the place the pass evaluates for, STYLEREF
    // shows its stored result, which the paragraph's own key holds.
    if (!has_style_index || !style_index || !styleref_page) return 0;
    // What STYLEREF shows here: the index's answers for the pass's place.
    // Never 0 then.
    Hasher h;
    for (const auto &o : p.objects)
        if (const auto *f = o.as<scribola_doc::para::InlineObject::Field>())
            if (field_name(f->instr) == "STYLEREF") h.text(style_index->eval(f->instr, *styleref_page));
    const auto v = h.done();
    return v > 1 ? v : 1;
}

} // namespace fields

namespace styleref {
bool has_styleref(const scribola_doc::para::Paragraph &p) {
    for (const auto &o : p.objects)
        if (const auto *f = o.as<scribola_doc::para::InlineObject::Field>())
            if (fields::field_name(f->instr) == "STYLEREF") return true;
    return false;
}
} // namespace styleref

} // namespace scribola_layout
