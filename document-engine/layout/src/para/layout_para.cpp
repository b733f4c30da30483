// Paragraph layout: effective formatting, levels, clusters run by run, the
// cluster passes, list label, proofing marks, lines, and the collapse of a
// wholly hidden paragraph.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "core_base/text.hpp"
#include "para/chars.hpp"
#include "para/passes.hpp"
#include "para/casing.hpp"
#include "para/inline_objects.hpp"
#include "para/utf8.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/object_helpers.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/symbol_fonts.hpp"
#include "scribola_fonts/word.hpp"
#include "scribola_layout/builder.hpp"
#include "scribola_layout/proofing.hpp"
#include "scribola_layout/shape.hpp"

namespace scribola_layout {

namespace para {

namespace {

using scribola_doc::CharProps;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;

float finite_or(float v, float d) { return std::isfinite(v) ? v : d; }
float clamp_len(float v) { return std::clamp(finite_or(v, 0), -1584.0f, 1584.0f); }

bool sets_left(const scribola_doc::ParaProps& p) {
    return p.indent_left.has_value() || (p.indent_left_chars && *p.indent_left_chars != 0);
}
bool sets_first(const scribola_doc::ParaProps& p) {
    return p.indent_first.has_value() || (p.indent_first_chars && *p.indent_first_chars != 0);
}

// The effective paragraph formatting.
ResolvedPara effective_props(const Paragraph& p, const ParaInput& in, const scribola_doc::Document& doc) {
    const auto* extra = in.table ? &in.table->para : nullptr;
    ResolvedPara props = doc.styles->resolve_para_in(p.props, extra);
    if (in.line_spacing && std::isfinite(*in.line_spacing) && *in.line_spacing >= 1 &&
        *in.line_spacing <= 2)
        props.line_spacing = scribola_doc::props::LineSpacing::multiple(*in.line_spacing);
    if (props.indent_left_chars != 0 || props.indent_right_chars != 0 || props.indent_first_chars != 0) {
        const auto* chr = in.table ? &in.table->chr : nullptr;
        float s = doc.styles->resolve_char_in(p.props.style, chr, p.mark).size;
        s = std::isfinite(s) ? std::clamp(s, 1.0f, 1638.0f) : 12.0f;
        auto by_chars = [&](float chars, float& points) {
            if (chars != 0 && std::isfinite(chars)) points = std::clamp(chars * s, -1584.0f, 1584.0f);
        };
        by_chars(props.indent_left_chars, props.indent_left);
        by_chars(props.indent_right_chars, props.indent_right);
        by_chars(props.indent_first_chars, props.indent_first);
    }
    bool own_left = sets_left(p.props), own_first = sets_first(p.props);
    if (in.label) {
        bool left_set = own_left, first_set = own_first;
        if (!p.props.numbering) {
            auto chain = doc.styles->chain(p.props.style ? *p.props.style : "Normal");
            size_t from = chain.size();
            for (size_t i = chain.size(); i-- > 0;)
                if (chain[i]->para.numbering) {
                    from = i;
                    break;
                }
            for (size_t i = from; i < chain.size(); ++i) {
                left_set = left_set || sets_left(chain[i]->para);
                first_set = first_set || sets_first(chain[i]->para);
            }
        }
        if (!left_set) props.indent_left = clamp_len(in.label->indent_left);
        if (!first_set) props.indent_first = clamp_len(-in.label->hanging);
    } else if (p.props.numbering && p.props.numbering->num == 0) {
        if (!own_left) props.indent_left = 0;
        if (!own_first) props.indent_first = 0;
    }
    return props;
}

bool is_hidden_run(const ResolvedChar& rc, const ParaInput& in, const scribola_doc::Document& doc) {
    return out_of_view(rc, doc, in.show_hidden, in.hide_deletions != 0, in.hide_moves != 0);
}

void add_range(std::vector<std::pair<uint64_t, uint64_t>>& list, uint64_t a, uint64_t b) {
    if (!list.empty() && list.back().second == a)
        list.back().second = b;
    else
        list.emplace_back(a, b);
}

// The box of an inline picture, shape or group; zero size when it floats or
// is hidden.
void object_cluster(Builder& b, const InlineObject& obj, uint64_t index, uint64_t at, uint32_t run,
                    const ParaInput& in, const ResolvedPara& props) {
    const scribola_doc::para::Float* fl = nullptr;
    float w = 0, h = 0;
    if (auto* o = obj.as<InlineObject::Image>()) fl = &o->float_, w = o->w, h = o->h;
    else if (auto* o = obj.as<InlineObject::Graphic>()) fl = &o->float_, w = o->w, h = o->h;
    else if (auto* o = obj.as<InlineObject::Shape>()) fl = &o->float_, w = o->w, h = o->h;
    else if (auto* o = obj.as<InlineObject::Group>()) fl = &o->float_, w = o->w, h = o->h;
    Cluster c;
    c.kind = ClusterKind::Object;
    set_box_object(b.boxes, b.clusters.size(), index);
    c.start = at;
    c.end = at + 3;
    c.style_run = run;
    c.first_glyph = c.end_glyph = uint32_t(b.glyphs.size());
    if (fl && fl->wrap == scribola_doc::para::WrapMode::Inline && !fl->hidden) {
        for (auto [i, height] : in.object_heights)
            if (i == index) h = height;
        w = std::clamp(finite_or(w, 1), 1.0f, 4000.0f);
        h = std::clamp(finite_or(h, 1), 1.0f, 4000.0f);
        float avail = std::max(finite_or(in.width, 0) - std::max(props.indent_left, 0.0f) -
                                   std::max(props.indent_right, 0.0f),
                               18.0f);
        if (in.fit_objects && w > avail) {
            h *= avail / w;
            w = avail;
        }
        const auto e = fl->effect_extent();
        const auto [px, py] = fl->spin_pad(w, h);
        c.width = w + e[0] + e[2] + 2 * px;
        set_box(b.boxes, b.clusters.size(), h + e[1] + e[3] + 2 * py, 0);
    }
    b.clusters.push_back(c);
}

} // namespace

Grid Grid::of(const scribola_doc::Document& doc, const scribola_doc::section::SectionProps& s) {
    Grid g;
    if (!s.doc_grid) return g;
    auto type = uint8_t(s.doc_grid->type);
    if (type == 0 || type == 255) return g;
    g.present = 1;
    float pitch = s.doc_grid->line_pitch;
    g.line_pitch = std::isfinite(pitch) ? std::clamp(pitch, 1.0f, 1584.0f) : 18.0f;
    g.char_grid = type >= 2 && type <= 254;
    float base = doc.styles->resolve_char_in(std::string("Normal"), nullptr, CharProps()).size;
    g.base_size = std::isfinite(base) ? std::clamp(base, 1.0f, 1584.0f) : 10.5f;
    if (g.char_grid) {
        float space = std::clamp(float(s.doc_grid->char_space), -float(0x630000), float(0x630000));
        g.char_pitch = std::clamp(g.base_size + space / 4096.0f, 1.0f, 1584.0f);
    } else {
        g.char_pitch = 10.5f;
    }
    g.snap_all = type == 3;
    return g;
}

std::tuple<uint32_t, uint32_t, float> hyphen_glyph(const std::vector<StyleRun>& runs, uint32_t run,
                                                   HyphenCache& cache) {
    for (const auto& e : cache)
        if (std::get<0>(e) == run) return e;
    if (run >= runs.size() || !runs[run].face) return {run, 0, 0};
    const StyleRun& r = runs[run];
    auto g = shape_run(*r.face, "-", {}, nullptr, 0, false);
    if (g.empty()) return {run, 0, 0};
    float scale = r.props && std::isfinite(r.props->scale) ? r.props->scale / 100.0f : 1.0f;
    float width = float(r.size / std::max(r.face->units_per_em, 1.0) * scale * g[0].x_advance);
    std::tuple<uint32_t, uint32_t, float> out{run, g[0].id, width};
    cache.push_back(out);
    return out;
}

namespace {

// A paragraph being laid out: its input, the layout being filled and the
// builder of its clusters, with what the steps of `layout_para` hand on.
struct ParaBuild {
    ParaBuild(const Paragraph& para, const ParaInput& input, const scribola_doc::Document& document,
              ParaLayout& layout, Builder& builder)
        : p(para), in(input), doc(document), text(para.text), out(layout), b(builder),
          table_chr(input.table ? &input.table->chr : nullptr) {}

    const Paragraph& p;
    const ParaInput& in;
    const scribola_doc::Document& doc;
    const std::string& text;
    ParaLayout& out;
    Builder& b;
    const CharProps* table_chr;
    std::shared_ptr<const ResolvedChar> mark;
    uint32_t mark_run = 0;
    size_t drop_len = 0; // bytes of the drop-cap letter
    uint64_t object = 0; // inline objects met so far
    std::vector<ProofRun> proof;
    passes::Ranges markers;
};

// Resolved character formatting shared between paragraphs. A document uses
// few formattings, but every laid-out paragraph keeps those of its mark and
// runs, so a table of thousands of cells would hold thousands of equal copies.
// Entries are weak: a formatting no layout holds any more goes, and entries
// gone are swept whenever the pool has doubled since the last sweep. Each
// value has its own allocation, so an expired entry holds only its count.
class CharPool {
public:
    std::shared_ptr<const ResolvedChar> get(ResolvedChar rc) {
        const std::size_t h = hash(rc);
        std::lock_guard<std::mutex> hold(lock_);
        auto& bucket = entries_[h];
        for (const auto& w : bucket)
            if (auto p = w.lock(); p && *p == rc) return p;
        std::shared_ptr<const ResolvedChar> p(new ResolvedChar(std::move(rc)));
        bucket.push_back(p);
        if (++count_ > 2 * kept_ + 1024) sweep();
        return p;
    }

private:
    static std::size_t hash(const ResolvedChar& c) {
        std::size_t h = std::hash<std::string>{}(c.font);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
        mix(std::hash<float>{}(c.size));
        mix(std::size_t(c.bold) | std::size_t(c.italic) << 1 | std::size_t(c.hidden) << 2 |
            std::size_t(c.caps) << 3 | std::size_t(c.small_caps) << 4 | std::size_t(c.underline) << 8 |
            std::size_t(c.vert_align) << 16);
        mix(c.color.is_auto ? 0 : 1 + (std::size_t(c.color.rgb.r) << 8 | std::size_t(c.color.rgb.g) << 16 |
                                       std::size_t(c.color.rgb.b) << 24));
        if (c.lang) mix(std::hash<std::string>{}(*c.lang));
        return h;
    }
    void sweep() {
        count_ = 0;
        for (auto it = entries_.begin(); it != entries_.end();) {
            std::erase_if(it->second, [](const auto& w) { return w.expired(); });
            count_ += it->second.size();
            it = it->second.empty() ? entries_.erase(it) : std::next(it);
        }
        kept_ = count_;
    }
    std::mutex lock_;
    std::unordered_map<std::size_t, std::vector<std::weak_ptr<const ResolvedChar>>> entries_;
    std::size_t count_ = 0, kept_ = 0;
};

std::shared_ptr<const ResolvedChar> shared_char(ResolvedChar rc) {
    static CharPool pool;
    return pool.get(std::move(rc));
}

// The paragraph mark's formatting and its style run, the first one.
void add_mark_style_run(ParaBuild& s) {
    s.mark = shared_char(s.doc.styles->resolve_char_in(s.p.props.style, s.table_chr, s.p.mark));
    s.mark_run = s.b.style_run(s.mark, nullptr, false);
}

// The bytes of the drop-cap letter: none when the paragraph has no drop cap,
// starts with a special character or is nothing but the letter.
size_t drop_cap_letter(const ResolvedPara& props, const std::string& text) {
    if (props.drop_cap == 0 || text.empty()) return 0;
    size_t len;
    char32_t c = utf8::decode(text, 0, len);
    bool special =
        c == '\t' || c == '\n' || c == 0x0C || c == '\r' || c == 0x0E || c == ' ' || c == 0xFFFC;
    return !special && len < text.size() ? len : 0;
}

// Runs often repeat a few formattings: each is resolved once.
struct RunFormats {
    struct Format {
        const CharProps* props;
        std::shared_ptr<const ResolvedChar> rc;
        uint8_t lang;
    };
    std::vector<Format> formats;

    const Format& of(const CharProps& c, const ParaBuild& s) {
        for (const auto& f : formats)
            if (*f.props == c) return f;
        auto rc = shared_char(s.doc.styles->resolve_char_in(s.p.props.style, s.table_chr, c));
        auto lang = uint8_t(scribola_proof::lang::from_tag(
            rc->lang ? std::optional<std::string_view>(*rc->lang) : std::nullopt));
        if (formats.size() == 16) formats.pop_back();
        formats.push_back({&c, rc, lang});
        return formats.back();
    }
};

// A hidden run: one ignorable cluster per character, its note references
// still counted unless the run is a deletion the view hides.
void add_hidden_clusters(ParaBuild& s, uint64_t start, uint64_t end, const ResolvedChar& rc,
                         uint32_t plain_run) {
    add_range(s.out.hidden.list(), start, end);
    const bool deletion_hidden =
        rc.del && out_of_view(rc, s.doc, true, s.in.hide_deletions != 0, s.in.hide_moves != 0);
    for (uint64_t i = start; i < end;) {
        size_t len;
        char32_t c = utf8::decode(s.text, i, len);
        Cluster cl;
        cl.kind = ClusterKind::Ignorable;
        cl.start = i;
        cl.end = i + len;
        cl.style_run = plain_run;
        cl.first_glyph = cl.end_glyph = uint32_t(s.b.glyphs.size());
        if (c == 0xFFFC) {
            if (s.object < s.p.objects.size()) {
                const auto* note = s.p.objects[s.object].as<InlineObject::NoteRef>();
                if (note && !deletion_hidden) s.out.note_refs.emplace_back(s.b.clusters.size(), note->id);
            }
            ++s.object;
        }
        s.b.clusters.push_back(cl);
        i += len;
    }
}

// The drop-cap letter, shaped at the size that spans its lines, its width
// taken out of the text; returns where the run's text goes on.
uint64_t shape_drop_cap(ParaBuild& s, const ResolvedChar& rc, uint64_t end, float text_size) {
    ParaLayout& out = s.out;
    Builder& b = s.b;
    float size = std::isfinite(text_size) ? std::clamp(text_size, 1.0f, 1638.0f) : 12.0f;
    float lines = out.props.drop_cap;
    float d = std::max(
        std::min(((lines - 1) * std::max(1.2f * size, 1.0f) + 0.7f * size) / 0.7f, 1000.0f), size);
    ResolvedChar big = rc;
    big.size = d;
    big.size_cs = d;
    // The lines place the letter: a raise or drop its run has (one writer
    // lowers the letter it sets in a frame of its own) would shrink it to a
    // subscript's size and move it off the lines it spans.
    big.vert_align = scribola_doc::props::VertAlign::Baseline;
    big.position = 0;
    if (out.props.drop_cap_font) big.font = *out.props.drop_cap_font;
    size_t first = b.clusters.size();
    b.shape_with(std::string_view(s.text).substr(0, s.drop_len), 0,
                 std::make_shared<const ResolvedChar>(big), LevelSource::Paragraph);
    float width = 0;
    for (size_t i = first; i < b.clusters.size(); ++i) {
        width += b.clusters.width(i);
        b.clusters.set_width(i, 0);
    }
    float dist = finite_or(out.props.drop_cap_distance, 0);
    out.drop_cap = DropCap{b.clusters.size() - first, out.props.drop_cap,
                           out.props.drop_cap_margin ? 0.0f : dist + width};
    out.drop_cap_width = width;
    return std::min<uint64_t>(s.drop_len, end);
}

bool is_special_char(char32_t c) {
    return c == '\t' || c == '\n' || c == '\r' || c == 0x0C || c == 0x0E || c == 0xFFFC;
}

// The cluster of a tab, break or object character at byte i.
void add_special_cluster(ParaBuild& s, char32_t c, uint64_t i, size_t len, uint32_t plain_run,
                         const CharProps& run_props, const std::shared_ptr<const ResolvedChar>& rc) {
    Cluster cl;
    cl.start = i;
    cl.end = i + len;
    cl.style_run = plain_run;
    cl.first_glyph = cl.end_glyph = uint32_t(s.b.glyphs.size());
    switch (c) {
    case '\t': cl.kind = ClusterKind::Tab; break;
    case '\n':
    case '\r': cl.kind = ClusterKind::LineBreak; break;
    case 0x0C: cl.kind = s.in.table ? ClusterKind::Ignorable : ClusterKind::PageBreak; break;
    case 0x0E: cl.kind = ClusterKind::ColumnBreak; break;
    default: cl.kind = ClusterKind::Ignorable; break;
    }
    if (c == 0xFFFC) {
        const InlineObject* obj = s.object < s.p.objects.size() ? &s.p.objects[s.object] : nullptr;
        if (obj && (obj->is<InlineObject::Image>() || obj->is<InlineObject::Graphic>() ||
                    obj->is<InlineObject::Shape>() || obj->is<InlineObject::Group>())) {
            object_cluster(s.b, *obj, s.object, i, plain_run, s.in, s.out.props);
        } else if (!obj || !inline_object_clusters(s.b, s.out, s.in, *obj, s.object,
                                                   RunChars{run_props, s.p.props.style, s.table_chr}, rc, i,
                                                   i + len)) {
            // Marks of a range (fields, controls, bookmarks, comments,
            // permissions) and objects past the list take no room.
            s.markers.emplace_back(i, i + len);
            s.b.clusters.push_back(cl);
        }
        ++s.object;
    } else {
        s.b.clusters.push_back(cl);
    }
}

// Bytes [piece, end) of a shown run: the text between special characters
// shaped, each special character its own cluster.
void shape_run_text(ParaBuild& s, const CharProps& run_props, const std::shared_ptr<const ResolvedChar>& rc,
                    uint32_t plain_run,
                    uint64_t piece, uint64_t end) {
    const std::string_view text = s.text;
    for (uint64_t i = piece; i < end;) {
        size_t len;
        char32_t c = utf8::decode(text, i, len);
        if (!is_special_char(c)) {
            i += len;
            continue;
        }
        s.b.shape_with(text.substr(piece, i - piece), piece, rc, LevelSource::Paragraph);
        add_special_cluster(s, c, i, len, plain_run, run_props, rc);
        i += len;
        piece = i;
    }
    s.b.shape_with(text.substr(piece, end - piece), piece, rc, LevelSource::Paragraph);
}

// The clusters of the text, run by run, with each run's proofing record;
// text past the runs wears the paragraph mark's formatting. The runs are
// read where they stand: a paragraph of many runs is not copied.
void add_run_clusters(ParaBuild& s) {
    const std::string& text = s.text;
    RunFormats formats;
    // A dropped letter spans lines of the text that follows it, so its size
    // comes from the run after it: a letter the file already sized for its
    // lines (a run of its own) would otherwise be grown once more.
    float drop_text_size = 12.0f;
    if (s.drop_len > 0) {
        uint64_t run_end = 0;
        const CharProps* after = &s.p.mark;
        for (const auto& r : s.p.runs)
            if ((run_end += r.len) > s.drop_len) {
                after = &r.props;
                break;
            }
        drop_text_size = formats.of(*after, s).rc->size;
    }
    uint64_t at = 0;
    const auto add = [&](uint64_t len, const CharProps& props) {
        const uint64_t start = at, end = std::min<uint64_t>(at + len, text.size());
        at = end;
        if (start >= end) return;
        const RunFormats::Format& format = formats.of(props, s);
        auto rc = format.rc;
        s.proof.push_back(
            {start, end, format.lang, uint8_t(rc->no_proof || rc->hidden || rc->link.has_value())});
        const uint32_t plain_run = s.b.style_run(rc, nullptr, false);
        if (!utf8::is_boundary(text, start) || !utf8::is_boundary(text, end)) return;
        if (is_hidden_run(*rc, s.in, s.doc)) {
            add_hidden_clusters(s, start, end, *rc, plain_run);
            return;
        }
        uint64_t piece = start;
        if (start == 0 && s.drop_len > 0) piece = shape_drop_cap(s, *rc, end, drop_text_size);
        shape_run_text(s, props, rc, plain_run, piece, end);
    };
    for (const auto& r : s.p.runs) add(r.len, r.props);
    if (at < text.size()) add(text.size() - at, s.p.mark);
}

// The document grid or East Asian auto spacing: the last passes that move
// glyphs.
void run_width_passes(ParaBuild& s) {
    if (!passes::snap_to_grid(s.b, s.out.props, s.in.grid, s.text)) {
        std::vector<std::pair<uint64_t, float>> spaces;
        passes::auto_space(s.b, s.out.props, s.text, spaces);
        s.out.auto_spaces = std::move(spaces);
    }
}

// Break opportunities over the text without hidden and marker ranges.
passes::BreakText run_break_passes(ParaBuild& s) {
    passes::Ranges cut = s.out.hidden;
    cut.insert(cut.end(), s.markers.begin(), s.markers.end());
    passes::BreakText bt = passes::break_text(s.text, cut);
    passes::mark_breaks(s.b, s.out.props, bt);
    return bt;
}

// A paragraph of nothing but page breaks (and ignorable clusters) shows no
// list label.
bool only_page_breaks(const ClusterList& clusters) {
    return !clusters.empty() &&
           std::all_of(clusters.begin(), clusters.end(), [](const Cluster& c) {
               return c.kind == ClusterKind::PageBreak || c.kind == ClusterKind::Ignorable;
           }) &&
           std::any_of(clusters.begin(), clusters.end(),
                       [](const Cluster& c) { return c.kind == ClusterKind::PageBreak; });
}

// The label's text; a bullet of private-use characters that its font cannot
// show becomes a plain bullet of the level.
std::string label_text(const LabelSpec& spec, const ResolvedChar& lprops,
                       const ResolvedPara& props) {
    std::string ltext = spec.text;
    if (spec.format != 9 || ltext.empty()) return ltext;
    const auto* table = scribola_doc::symbol_fonts::font_table(lprops.font);
    auto res = scribola_fonts::word::resolve(lprops.font, lprops.bold, lprops.italic);
    bool ok = true;
    for (size_t i = 0; i < ltext.size() && ok;) {
        size_t len;
        char32_t c = utf8::decode(ltext, i, len);
        i += len;
        if (!((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000)) continue;
        if (table && c >= 0xF020 && c <= 0xF0FF) {
            char32_t u = (*table)[c - 0xF020];
            if (u != 0 && !(u >= 0xD800 && u <= 0xDFFF) && u <= 0x10FFFF) continue;
        }
        ok = res.face->covers(c) && !res.substituted;
    }
    if (!ok) {
        static const char* bullets[] = {"\u2022", "\u25CB", "\u25AA"};
        ltext = bullets[props.numbering ? props.numbering->level % 3 : 0];
    }
    return ltext;
}

// The label clusters in visual order.
std::vector<uint64_t> label_order(const std::vector<Cluster>& made,
                                  const std::vector<uint8_t>& llevels) {
    std::vector<uint64_t> order(made.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (!llevels.empty()) {
        std::vector<uint8_t> cl;
        for (const auto& c : made) cl.push_back(c.start < llevels.size() ? llevels[c.start] : 1);
        order = visual_order(cl);
    }
    return order;
}

// The text a label cluster shows: symbol font characters mapped, capitals
// written out.
std::string label_cluster_text(const ResolvedChar& lprops, std::string_view ltext,
                               const Cluster& c) {
    std::string part =
        scribola_doc::symbol_fonts::map_text(lprops.font, ltext.substr(c.start, c.end - c.start));
    if (lprops.caps || lprops.small_caps) {
        std::string up;
        for (size_t i = 0; i < part.size();) {
            size_t len;
            char32_t ch = utf8::decode(part, i, len);
            i += len;
            for (char32_t u : casing::upper_full(ch)) utf8::append(up, u);
        }
        part = up;
    }
    return part;
}

// The list label, shaped with the builder and then taken out of it: glyphs
// in visual order from x 0, and runs of one style run.
ListLabel make_list_label(ParaBuild& s) {
    Builder& b = s.b;
    const LabelSpec& spec = *s.in.label;
    CharProps lp = s.p.mark;
    lp.overlay(spec.props);
    auto lprops = std::make_shared<const ResolvedChar>(
        s.doc.styles->resolve_char_in(s.p.props.style, s.table_chr, lp));
    const std::string ltext = label_text(spec, *lprops, s.out.props);
    std::vector<uint8_t> llevels;
    if (s.out.props.bidi) llevels = bidi_levels(ltext, true);
    size_t first = b.clusters.size(), first_glyph = b.glyphs.size();
    b.shape_with(ltext, 0, lprops, llevels.empty() ? LevelSource::None : LevelSource::Own,
                 &llevels);
    std::vector<Cluster> made(b.clusters.begin() + long(first), b.clusters.end());
    b.clusters.resize(first);
    drop_boxes_from(b.boxes, first);
    ListLabel label;
    float pen = 0;
    for (uint64_t k : label_order(made, llevels)) {
        const Cluster& c = made[k];
        uint64_t g0 = label.glyphs.size();
        for (uint32_t g = c.first_glyph; g < c.end_glyph; ++g) {
            Glyph gl = b.glyphs[g];
            gl.x += pen;
            label.glyphs.push_back(gl);
        }
        pen += c.width;
        std::string part = label_cluster_text(*lprops, ltext, c);
        if (!label.runs.empty() && label.runs.back().style_run == c.style_run) {
            label.runs.back().text += part;
            label.runs.back().end_glyph = label.glyphs.size();
        } else {
            label.runs.push_back({part, g0, label.glyphs.size(), c.style_run});
        }
        const StyleRun& sr = b.style_runs[c.style_run];
        label.ascent = std::max(label.ascent, sr.ascent + std::max(sr.shift, 0.0f));
    }
    b.glyphs.resize(first_glyph);
    label.text = scribola_doc::symbol_fonts::map_text(lprops->font, ltext);
    label.style_run = label.runs.empty() ? s.mark_run : label.runs.back().style_run;
    label.width = pen;
    return label;
}

// Spelling and grammar squiggles, less the spelling ones on the word being
// typed.
void add_proofing_marks(ParaBuild& s) {
    const ParaInput& in = s.in;
    if (in.proofing == 2 || !in.document) return;
    auto issues = paragraph_issues(s.p, s.proof, in.proofing_options, in.proofing & 1,
                                   is_list_item(s.doc, s.p));
    for (const auto& is : issues) {
        if (in.typing_word && is.kind == 0 && is.start < in.typing_word->second &&
            in.typing_word->first < is.end)
            continue;
        s.out.marks.push_back({is.start, is.end, uint8_t(is.kind == 1)});
    }
}

void take_builder_records(ParaLayout& out, Builder& b) {
    out.style_runs = std::move(b.style_runs);
    b.clusters.seal();
    out.clusters = std::move(b.clusters);
    out.cluster_boxes = std::move(b.boxes);
    out.levels = std::move(b.levels);
    out.inline_texts = std::move(b.inline_texts);
}

// A wholly hidden paragraph takes no room and draws nothing.
void collapse_hidden_paragraph(ParaBuild& s) {
    ParaLayout& out = s.out;
    bool mark_hidden = is_hidden_run(*s.mark, s.in, s.doc);
    bool all_hidden = s.text.empty() || (out.hidden.size() == 1 && out.hidden[0].first == 0 &&
                                         out.hidden[0].second >= s.text.size());
    if (!mark_hidden || !all_hidden) return;
    for (auto& l : out.lines) l.top = l.height = l.baseline = 0;
    out.height = 0;
    out.props.space_before = out.props.space_after = 0;
    out.props.borders.reset();
    out.props.page_break_before = false;
    out.label.reset();
}

} // namespace

ClusterBox box_of(std::span<const ClusterBox> boxes, std::uint64_t cluster) {
    auto it = std::lower_bound(boxes.begin(), boxes.end(), cluster,
                               [](const ClusterBox& b, std::uint64_t c) { return b.cluster < c; });
    if (it != boxes.end() && it->cluster == cluster) return *it;
    return ClusterBox{std::uint32_t(cluster), 0, 0, 0};
}

namespace {
ClusterBox& box_at(std::vector<ClusterBox>& boxes, std::uint64_t cluster) {
    auto it = std::lower_bound(boxes.begin(), boxes.end(), cluster,
                               [](const ClusterBox& b, std::uint64_t c) { return b.cluster < c; });
    if (it == boxes.end() || it->cluster != cluster) it = boxes.insert(it, ClusterBox{std::uint32_t(cluster), 0, 0, 0});
    return *it;
}
} // namespace

void set_box(std::vector<ClusterBox>& boxes, std::uint64_t cluster, float ascent, float descent) {
    ClusterBox& b = box_at(boxes, cluster);
    b.ascent = ascent, b.descent = descent;
}

void set_box_object(std::vector<ClusterBox>& boxes, std::uint64_t cluster, std::uint64_t object) {
    box_at(boxes, cluster).object = std::uint32_t(object);
}

void drop_boxes_from(std::vector<ClusterBox>& boxes, std::uint64_t first) {
    while (!boxes.empty() && boxes.back().cluster >= first) boxes.pop_back();
}

bool out_of_view(const ResolvedChar& rc, const scribola_doc::Document& doc, bool show_hidden, bool hide_deletions,
                 bool hide_moves) {
    if (rc.hidden && !show_hidden) return true;
    if (rc.del) {
        bool move = *rc.del < doc.revisions->size() && (*doc.revisions)[*rc.del].move_name.has_value();
        return move ? hide_moves : hide_deletions;
    }
    return false;
}

ParaLayout layout_para(const Paragraph& p, const ParaInput& in) {
    static const scribola_doc::Document empty_doc;
    const scribola_doc::Document& doc = in.document ? *in.document : empty_doc;
    ParaLayout out;
    out.text_len = p.text.size();
    out.props = effective_props(p, in, doc);
    Builder b(in, bidi_levels(p.text, out.props.bidi));
    // The list label is shaped with the builder after the text and taken out
    // again: room for it too, or its few clusters would move the whole lists.
    b.expected_chars = core_base::text::utf8_count(p.text) + (in.label ? in.label->text.size() + 1 : 0);
    ParaBuild s(p, in, doc, out, b);
    add_mark_style_run(s);
    s.drop_len = drop_cap_letter(out.props, p.text);
    add_run_clusters(s);
    run_width_passes(s);
    if (in.label && !only_page_breaks(b.clusters)) out.label = make_list_label(s);
    // Nothing moves or adds a glyph from here on: the glyphs are packed now,
    // not beside the clusters while those are packed.
    b.glyphs.seal();
    out.glyphs = std::move(b.glyphs);
    {
        // The break text (a copy of the paragraph's) goes before the lines
        // are filled.
        const passes::BreakText bt = run_break_passes(s);
        out.split_offsets = passes::split_offsets(b.clusters, p.text);
        add_proofing_marks(s);
        passes::AutoHyphens automatic{doc.settings->auto_hyphenation && !out.props.suppress_hyphens,
                                      doc.settings->hyphenate_caps, &s.proof};
        auto hyphens = passes::hyphen_points(b.clusters, bt, automatic);
        passes::fix_breaks(b.clusters, out.split_offsets, hyphens);
        out.hyphen_points = std::move(hyphens);
        out.word_breaks = passes::word_break_points(b.clusters, bt);
    }
    take_builder_records(out, b);
    out.mark_run = s.mark_run;
    fill_lines(out, in, s.mark_run, in.label);
    collapse_hidden_paragraph(s);
    return out;
}

} // namespace para
} // namespace scribola_layout
