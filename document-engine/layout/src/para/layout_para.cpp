// Paragraph layout: effective formatting, levels, clusters run by run, the
// cluster passes, list label, proofing marks, lines, and the collapse of a
// wholly hidden paragraph.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "para/chars.hpp"
#include "para/passes.hpp"
#include "para/casing.hpp"
#include "para/utf8.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/symbol_fonts.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/word.hpp"
#include "scribola_layout/builder.hpp"
#include "scribola_layout/proofing.hpp"
#include "scribola_layout/shape.hpp"

namespace scribola_layout {

NumeralMode numeral_mode_from_name(std::string_view name) {
    using scribola_fonts::fontdb::name_match;
    if (name_match(name, "hindi")) return NumeralMode::Hindi;
    if (name_match(name, "context")) return NumeralMode::Context;
    if (name_match(name, "system")) return NumeralMode::System;
    return NumeralMode::Arabic;
}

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

// Step 1: effective paragraph formatting.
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
    if (rc.hidden && !in.show_hidden) return true;
    if (rc.del) {
        bool move = *rc.del < doc.revisions->size() && (*doc.revisions)[*rc.del].move_name.has_value();
        return move ? in.hide_moves != 0 : in.hide_deletions != 0;
    }
    return false;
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
    c.object = index;
    c.start = at;
    c.end = at + 3;
    c.style_run = run;
    c.first_glyph = c.glyph_end = uint32_t(b.glyphs.size());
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
        float e[4];
        for (int k = 0; k < 4; ++k) e[k] = std::clamp(finite_or(fl->effect[k], 0), 0.0f, 1584.0f);
        float rot = std::fmod(finite_or(fl->rot, 0), 360.0f) * std::numbers::pi_v<float> / 180.0f;
        float cw = std::fabs(std::cos(rot)), sw = std::fabs(std::sin(rot));
        float px = std::max((cw * w + sw * h - w) * 0.5f, 0.0f);
        float py = std::max((sw * w + cw * h - h) * 0.5f, 0.0f);
        c.width = w + e[0] + e[2] + 2 * px;
        c.ascent = h + e[1] + e[3] + 2 * py;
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

ParaLayout layout_para(const Paragraph& p, const ParaInput& in) {
    static const scribola_doc::Document empty_doc;
    const scribola_doc::Document& doc = in.document ? *in.document : empty_doc;
    const std::string& text = p.text;
    ParaLayout out;
    out.text_len = text.size();

    // Steps 1 to 3.
    out.props = effective_props(p, in, doc);
    Builder b(in, bidi_levels(text, out.props.bidi));
    const CharProps* table_chr = in.table ? &in.table->chr : nullptr;
    auto mark = std::make_shared<const ResolvedChar>(doc.styles->resolve_char_in(p.props.style, table_chr, p.mark));
    const uint32_t mark_run = b.style_run(mark, nullptr, false);

    // Step 4: the drop-cap letter.
    size_t drop_len = 0;
    if (out.props.drop_cap != 0 && !text.empty()) {
        size_t len;
        char32_t c = utf8::decode(text, 0, len);
        bool special = c == '\t' || c == '\n' || c == 0x0C || c == '\r' || c == 0x0E || c == ' ' || c == 0xFFFC;
        if (!special && len < text.size()) drop_len = len;
    }

    // Step 5: clusters, run by run.
    std::vector<ProofRun> proof;
    passes::Ranges markers;
    uint64_t object = 0;
    uint64_t at = 0;
    auto runs = p.runs;
    uint64_t covered = 0;
    for (const auto& r : runs) covered += r.len;
    if (covered < text.size()) runs.push_back({text.size() - covered, p.mark});
    // Runs often repeat a few formattings: each is resolved once.
    struct Format {
        const CharProps* props;
        std::shared_ptr<const ResolvedChar> rc;
        uint8_t lang;
    };
    std::vector<Format> formats;
    auto resolved = [&](const CharProps& c) -> const Format& {
        for (const auto& f : formats)
            if (*f.props == c) return f;
        auto rc = std::make_shared<const ResolvedChar>(doc.styles->resolve_char_in(p.props.style, table_chr, c));
        auto lang = uint8_t(scribola_proof::lang::from_tag(
            rc->lang ? std::optional<std::string_view>(*rc->lang) : std::nullopt));
        if (formats.size() == 16) formats.pop_back();
        formats.push_back({&c, rc, lang});
        return formats.back();
    };
    for (const auto& run : runs) {
        const uint64_t start = at, end = std::min<uint64_t>(at + run.len, text.size());
        at = end;
        if (start >= end) continue;
        const Format& format = resolved(run.props);
        auto rc = format.rc;
        proof.push_back({start, end, format.lang, uint8_t(rc->no_proof || rc->hidden || rc->link.has_value())});
        const uint32_t plain_run = b.style_run(rc, nullptr, false);
        if (!utf8::is_boundary(text, start) || !utf8::is_boundary(text, end)) continue;
        if (is_hidden_run(*rc, in, doc)) {
            add_range(out.hidden, start, end);
            for (uint64_t i = start; i < end;) {
                size_t len;
                char32_t c = utf8::decode(text, i, len);
                Cluster cl;
                cl.kind = ClusterKind::Ignorable;
                cl.start = i;
                cl.end = i + len;
                cl.style_run = plain_run;
                cl.first_glyph = cl.glyph_end = uint32_t(b.glyphs.size());
                if (c == 0xFFFC) {
                    if (object < p.objects.size()) {
                        const auto* note = p.objects[object].as<InlineObject::NoteRef>();
                        if (note && !rc->del) out.note_refs.emplace_back(b.clusters.size(), note->id);
                    }
                    ++object;
                }
                b.clusters.push_back(cl);
                i += len;
            }
            continue;
        }
        uint64_t piece = start;
        if (start == 0 && drop_len > 0) {
            float s = std::isfinite(rc->size) ? std::clamp(rc->size, 1.0f, 1638.0f) : 12.0f;
            float lines = out.props.drop_cap;
            float d = std::max(std::min(((lines - 1) * std::max(1.2f * s, 1.0f) + 0.7f * s) / 0.7f, 1000.0f), s);
            ResolvedChar big = *rc;
            big.size = d;
            big.size_cs = d;
            if (out.props.drop_cap_font) big.font = *out.props.drop_cap_font;
            size_t first = b.clusters.size();
            b.shape_with(std::string_view(text).substr(0, drop_len), 0,
                         std::make_shared<const ResolvedChar>(big), LevelSource::Paragraph);
            float width = 0;
            for (size_t i = first; i < b.clusters.size(); ++i) {
                width += b.clusters[i].width;
                b.clusters[i].width = 0;
            }
            float dist = finite_or(out.props.drop_cap_distance, 0);
            out.drop_cap = DropCap{b.clusters.size() - first, out.props.drop_cap,
                                   out.props.drop_cap_margin ? 0.0f : dist + width};
            out.drop_cap_width = width;
            piece = std::min<uint64_t>(drop_len, end);
        }
        for (uint64_t i = piece; i < end;) {
            size_t len;
            char32_t c = utf8::decode(text, i, len);
            bool special = c == '\t' || c == '\n' || c == '\r' || c == 0x0C || c == 0x0E || c == 0xFFFC;
            if (!special) {
                i += len;
                continue;
            }
            b.shape_with(std::string_view(text).substr(piece, i - piece), piece, rc, LevelSource::Paragraph);
            Cluster cl;
            cl.start = i;
            cl.end = i + len;
            cl.style_run = plain_run;
            cl.first_glyph = cl.glyph_end = uint32_t(b.glyphs.size());
            switch (c) {
            case '\t': cl.kind = ClusterKind::Tab; break;
            case '\n':
            case '\r': cl.kind = ClusterKind::LineBreak; break;
            case 0x0C: cl.kind = in.table ? ClusterKind::Ignorable : ClusterKind::PageBreak; break;
            case 0x0E: cl.kind = ClusterKind::ColumnBreak; break;
            default: cl.kind = ClusterKind::Ignorable; break;
            }
            if (c == 0xFFFC) {
                const InlineObject* obj = object < p.objects.size() ? &p.objects[object] : nullptr;
                if (obj && (obj->is<InlineObject::Image>() || obj->is<InlineObject::Graphic>() ||
                            obj->is<InlineObject::Shape>() || obj->is<InlineObject::Group>())) {
                    object_cluster(b, *obj, object, i, plain_run, in, out.props);
                } else {
                    // Other objects are zero-width markers until their layout exists.
                    markers.emplace_back(i, i + len);
                    b.clusters.push_back(cl);
                }
                ++object;
            } else {
                b.clusters.push_back(cl);
            }
            i += len;
            piece = i;
        }
        b.shape_with(std::string_view(text).substr(piece, end - piece), piece, rc, LevelSource::Paragraph);
    }

    // Steps 6 to 8.
    if (!passes::snap_to_grid(b, out.props, in.grid, text)) passes::auto_space(b, out.props, text, out.auto_spaces);
    passes::Ranges cut = out.hidden;
    cut.insert(cut.end(), markers.begin(), markers.end());
    passes::BreakText bt = passes::break_text(text, cut);
    passes::mark_breaks(b, out.props, bt);

    // Step 9: the list label.
    bool only_breaks = !b.clusters.empty() &&
                       std::all_of(b.clusters.begin(), b.clusters.end(), [](const Cluster& c) {
                           return c.kind == ClusterKind::PageBreak || c.kind == ClusterKind::Ignorable;
                       }) &&
                       std::any_of(b.clusters.begin(), b.clusters.end(),
                                   [](const Cluster& c) { return c.kind == ClusterKind::PageBreak; });
    if (in.label && !only_breaks) {
        const LabelSpec& spec = *in.label;
        CharProps lp = p.mark;
        lp.overlay(spec.props);
        auto lprops = std::make_shared<const ResolvedChar>(doc.styles->resolve_char_in(p.props.style, table_chr, lp));
        std::string ltext = spec.text;
        if (spec.format == 9 && !ltext.empty()) {
            const auto* table = scribola_doc::symbol_fonts::font_table(lprops->font);
            auto res = scribola_fonts::word::resolve(lprops->font, lprops->bold, lprops->italic);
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
                ltext = bullets[out.props.numbering ? out.props.numbering->level % 3 : 0];
            }
        }
        std::vector<uint8_t> llevels;
        if (out.props.bidi) llevels = bidi_levels(ltext, true);
        size_t first = b.clusters.size(), first_glyph = b.glyphs.size();
        b.shape_with(ltext, 0, lprops, llevels.empty() ? LevelSource::None : LevelSource::Own, &llevels);
        std::vector<Cluster> made(b.clusters.begin() + long(first), b.clusters.end());
        b.clusters.resize(first);
        std::vector<uint64_t> order(made.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        if (!llevels.empty()) {
            std::vector<uint8_t> cl;
            for (const auto& c : made) cl.push_back(c.start < llevels.size() ? llevels[c.start] : 1);
            order = visual_order(cl);
        }
        ListLabel label;
        float pen = 0;
        for (uint64_t k : order) {
            const Cluster& c = made[k];
            uint64_t g0 = label.glyphs.size();
            for (uint32_t g = c.first_glyph; g < c.glyph_end; ++g) {
                Glyph gl = b.glyphs[g];
                gl.x += pen;
                label.glyphs.push_back(gl);
            }
            pen += c.width;
            std::string part = scribola_doc::symbol_fonts::map_text(
                lprops->font, std::string_view(ltext).substr(c.start, c.end - c.start));
            if (lprops->caps || lprops->small_caps) {
                std::string up;
                for (size_t i = 0; i < part.size();) {
                    size_t len;
                    char32_t ch = utf8::decode(part, i, len);
                    i += len;
                    for (char32_t u : casing::upper_full(ch)) utf8::append(up, u);
                }
                part = up;
            }
            if (!label.runs.empty() && label.runs.back().style_run == c.style_run) {
                label.runs.back().text += part;
                label.runs.back().glyph_end = label.glyphs.size();
            } else {
                label.runs.push_back({part, g0, label.glyphs.size(), c.style_run});
            }
            const StyleRun& sr = b.style_runs[c.style_run];
            label.ascent = std::max(label.ascent, sr.ascent + std::max(sr.shift, 0.0f));
        }
        b.glyphs.resize(first_glyph);
        label.text = scribola_doc::symbol_fonts::map_text(lprops->font, ltext);
        label.style_run = label.runs.empty() ? mark_run : label.runs.back().style_run;
        label.width = pen;
        out.label = std::move(label);
    }

    // Step 10: split offsets.
    out.split_offsets = passes::split_offsets(b.clusters, text);

    // Step 11: proofing marks.
    if (in.proofing != 2 && in.document) {
        auto issues = paragraph_issues(p, proof, in.proofing_options, in.proofing & 1,
                                       is_list_item(doc, p));
        for (const auto& is : issues) {
            if (in.typing_word && is.kind == 0 && is.start < in.typing_word->second &&
                in.typing_word->first < is.end)
                continue;
            out.marks.push_back({is.start, is.end, uint8_t(is.kind == 1)});
        }
    }

    // Steps 12 and 13.
    out.hyphen_points = passes::hyphen_points(b.clusters, bt);
    passes::fix_breaks(b.clusters, out.split_offsets, out.hyphen_points);

    out.style_runs = std::move(b.style_runs);
    out.glyphs = std::move(b.glyphs);
    out.clusters = std::move(b.clusters);
    out.levels = std::move(b.levels);
    out.inline_texts = std::move(b.inline_texts);

    // Step 14: lines.
    fill_lines(out, in, mark_run, in.label);

    // Step 15: a wholly hidden paragraph takes no room and draws nothing.
    bool mark_hidden = is_hidden_run(*mark, in, doc);
    bool all_hidden = text.empty() || (out.hidden.size() == 1 && out.hidden[0].first == 0 &&
                                       out.hidden[0].second >= text.size());
    if (mark_hidden && all_hidden) {
        for (auto& l : out.lines) l.top = l.height = l.baseline = 0;
        out.height = 0;
        out.props.space_before = out.props.space_after = 0;
        out.props.borders.reset();
        out.props.page_break_before = false;
        out.label.reset();
    }
    return out;
}

} // namespace para
} // namespace scribola_layout
