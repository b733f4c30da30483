// One paragraph of the editor's layout: its kind, font size and line rule,
// its shown text and pieces, its styled runs, and its rows through the cache.
#include <algorithm>

#include "jsonkit/write.hpp"
#include "key_bytes.hpp"
#include "richtext/layout.hpp"
#include "richtext_model/mention.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_doc/styles.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/json/char_props.hpp"

namespace richtext::layout {

namespace {

namespace sp = scribola_doc::props;
namespace fm = scribola_formats::model;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::resolve::ResolvedChar;

// Lays out paragraphs one after another, with the height, previous kind and list counter carried
// along in the Pass, so the order of calls matters. layout_paragraph hashes what the rows depend
// on into a key, takes a matching entry from the previous cache or has build_entry make one, and
// appends a ParaLayout. Body paragraphs away from the view keep their measures without text, rows
// or runs. shape_para later lays such a paragraph out again and gives the rows in view their
// shaped text, kept in a cache keyed by the address of the measured rows.
constexpr std::uint8_t KIND_HEADING = 1, KIND_TITLE = 2, KIND_QUOTE = 3, KIND_CODE = 4;
constexpr float PT_TO_PX = 4.f / 3.f;

// The scale of a paragraph's or run's size against the document's default.
float scale_of(float size_pt, float base_pt, std::uint8_t kind) {
    float r = size_pt / base_pt;
    // Headings and titles are held to a narrower range than body text: 33 pt against a base of 11
    // is a ratio of 3, which becomes 1.8 here but stays 3 in a plain paragraph.
    if (kind == KIND_HEADING || kind == KIND_TITLE)
        return std::clamp(r, 0.85f, 1.8f);
    // Code ignores the size set in the document.
    if (kind == KIND_CODE)
        return 0.92f;
    return std::clamp(r, 0.5f, 3.f);
}

gui::Hsla hsla_of(const sp::Rgb &c) {
    return gui::to_hsla({c.r / 255.f, c.g / 255.f, c.b / 255.f, 1});
}

rows::Align align_of(sp::Align a) {
    switch (a) {
    case sp::Align::Left:
        return rows::Align::Left;
    case sp::Align::Center:
        return rows::Align::Center;
    case sp::Align::Right:
        return rows::Align::Right;
    // Every alignment other than left, centre and right is laid out as justified.
    default:
        return rows::Align::Justify;
    }
}

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

// Everything the run styling of one paragraph needs.
struct Styler {
    // The pass and the paragraph are held by reference, so a Styler must not outlive the
    // build_entry call that makes it.
    const Pass &pass;
    const Paragraph &p;
    std::uint8_t kind;
    float px;
    const Ranges *spelling;
    std::optional<Range> marked;
    std::string default_family;
    // Byte offset in the paragraph's text at which each run starts. It needs one entry for each
    // run of p before any lookup, as props_at indexes it alongside p.runs.
    std::vector<std::size_t> run_starts;

    float size_px(float size_pt) const {
        return rows::round_px(pass.look.base_size * scale_of(size_pt, pass.base_pt, kind));
    }
    // The document run holding offset a, else the paragraph mark's properties.
    const sp::CharProps &props_at(std::size_t a) const {
        // With runs of 3 and 2 bytes, offset 3 falls in the second run and offset 5 in none, which
        // gives the mark's properties. Runs of no length never match.
        for (std::size_t i = 0; i < p.runs.size(); ++i)
            if (a >= run_starts[i] && a < run_starts[i] + p.runs[i].len)
                return p.runs[i].props;
        return p.mark;
    }
    ResolvedChar resolve(std::size_t a) const {
        const sp::CharProps *cell = pass.cell_text ? &*pass.cell_text : nullptr;
        return pass.doc->styles->resolve_char_in(p.props.style, cell, props_at(a));
    }

    // Styles the bytes [a, b) as one run. The caller must have cut the text so that the
    // properties, spelling and mark are the same throughout, since they are judged for the stretch
    // as a whole.
    gui::TextRun text_run(std::size_t a, std::size_t b, const ResolvedChar &rc) const {
        const Look &look = pass.look;
        bool code = kind == KIND_CODE;
        bool mono = fm::is_mono(rc.font);
        gui::TextRun run;
        run.len = b - a;
        run.font = look.ui_family;
        // A run in the document's default font is shown in the interface font; a family of its own
        // is used only when it differs from that default.
        if (code || mono)
            run.font.family = look.mono_family;
        else if (!rc.font.empty() && rc.font != default_family)
            run.font.family = rc.font;
        if (kind == KIND_HEADING || kind == KIND_TITLE || rc.bold)
            run.font.weight = 700;
        if (rc.italic)
            run.font.style = gui::FontStyle::Italic;
        // The first match wins: a link keeps the link colour even when the run sets another, and
        // the muted quote colour applies only to text with automatic colour.
        if (rc.link)
            run.color = look.link;
        else if (!rc.color.is_auto)
            run.color = hsla_of(rc.color.rgb);
        else if (kind == KIND_QUOTE)
            run.color = look.muted;
        else
            run.color = look.text;
        // Highlight goes before shading, and the code background is for monospaced runs outside
        // code paragraphs.
        if (rc.highlight)
            run.background = hsla_of(*rc.highlight);
        else if (rc.shading)
            run.background = hsla_of(*rc.shading);
        else if (mono && !code)
            run.background = look.code_background;
        // The stretch has to lie wholly inside a misspelled range. text_piece cuts at both ends of
        // those ranges, so a stretch is never partly inside one.
        bool misspelled = spelling && std::any_of(spelling->begin(), spelling->end(), [&](auto &r) {
                              return r.first <= a && b <= r.second;
                          });
        bool in_marked = marked && a >= marked->start && b <= marked->end;
        // There is room for one underline, so the spelling mark replaces that of a link, of
        // underlined text or of composed text.
        if (misspelled)
            run.underline = gui::UnderlineStyle{look.spelling, 1, true};
        else if (rc.link || rc.underline != sp::Underline::None || in_marked)
            run.underline = gui::UnderlineStyle{run.color, 1, false};
        if (rc.strike || rc.double_strike)
            run.strikethrough = gui::StrikethroughStyle{run.color, 1};
        return run;
    }

    // Splits a text piece wherever its style may change. A piece of 0 to 10 with a run boundary at
    // 4 and a misspelling from 6 to 9 is cut at 0, 4, 6, 9 and 10, which makes four runs.
    void text_piece(const Piece &pc, std::vector<rows::SizedRun> &out) const {
        std::vector<std::size_t> cuts{pc.doc.start, pc.doc.end};
        // Boundaries outside the piece land on its edges, where the removal of duplicates below
        // drops them.
        auto clamp_in = [&](std::size_t v) {
            cuts.push_back(std::clamp(v, pc.doc.start, pc.doc.end));
        };
        for (std::size_t i = 0; i < p.runs.size(); ++i) {
            clamp_in(run_starts[i]);
            clamp_in(run_starts[i] + p.runs[i].len);
        }
        if (spelling)
            for (auto [s, e] : *spelling) {
                clamp_in(s);
                clamp_in(e);
            }
        if (marked) {
            clamp_in(marked->start);
            clamp_in(marked->end);
        }
        // unique removes neighbouring duplicates only, so the cuts must be sorted first.
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            std::size_t a = cuts[i], b = cuts[i + 1];
            ResolvedChar rc = resolve(a);
            rows::push_run(out, text_run(a, b, rc), size_px(rc.size));
        }
    }

    void object_piece(const Piece &pc, std::vector<rows::SizedRun> &out) const {
        ResolvedChar rc = resolve(pc.doc.start);
        gui::TextRun run;
        // The length is that of the shown text, not of the document: a mention takes 3 bytes there
        // but may be shown as "@Ann", which is 4.
        run.len = pc.shown.end - pc.shown.start;
        run.font = pass.look.ui_family;
        run.font.weight = 600;
        if (rc.italic)
            run.font.style = gui::FontStyle::Italic;
        run.color = pass.look.link;
        run.background = pass.look.mention_background;
        rows::push_run(out, run, size_px(rc.size));
    }

    void picture_piece(const Piece &pc, std::vector<rows::SizedRun> &out) const {
        gui::TextRun run;
        run.len = pc.shown.end - pc.shown.start;
        run.font = pass.look.ui_family;
        // The picture's placeholder character is in the shown text but must not be seen.
        run.color = gui::transparent_black();
        // The placeholder takes the size of the run before it, or the paragraph's size when it
        // comes first.
        rows::push_run(out, run, out.empty() ? px : out.back().size);
    }
};

// The shown text and pieces of a paragraph; pictures are fitted to the
// available width and to 4000 pixels of height.
std::shared_ptr<Shown> shown_of(const Paragraph &p, float W) {
    auto out = std::make_shared<Shown>();
    std::string &shown = out->text;
    std::vector<Piece> &pieces = out->pieces;
    const std::string &t = p.text;
    // Start of document text that has been passed over but not yet copied to the shown text;
    // flush_text copies it and clears this.
    std::optional<std::size_t> pending;
    std::size_t next_object = 0;
    for (std::size_t i = 0; i < t.size();) {
        std::size_t at = t.find(scribola_doc::para::OBJ, i);
        if (at == std::string::npos)
            at = t.size();
        if (at > i)
            pending = i;
        if (at == t.size())
            break;
        i = at;
        flush_text(shown, pieces, pending, i, t);
        Piece pc;
        pc.kind = PieceKind::Object;
        // The object character takes three bytes of the paragraph's text, which is also how far
        // the scan moves on below.
        pc.doc = {i, i + 3};
        std::size_t o = shown.size();
        // Objects are matched to object characters by order: the second character stands for the
        // second object.
        const InlineObject *obj = next_object < p.objects.size() ? &p.objects[next_object] : nullptr;
        ++next_object;
        if (!obj) {
            // More object characters than objects: shown as nothing.
        } else if (const auto *img = obj->as<InlineObject::Image>()) {
            pc.kind = PieceKind::Picture;
            pc.name = img->media;
            float w = img->w * PT_TO_PX, h = img->h * PT_TO_PX;
            // A column narrower than 40 pixels counts as 40 here, so that a picture does not
            // shrink to nothing.
            float avail = std::max(W, 40.f), s = 1;
            if (w > avail)
                s = std::min(s, avail / w);
            if (h > 4000)
                s = std::min(s, 4000 / h);
            // Both sides use the smaller factor, which keeps the proportions: 600 by 300 points is
            // 800 by 400 pixels, and in a width of 400 it becomes 400 by 200.
            pc.w = w * s;
            pc.h = h * s;
            // The character stays in the shown text so that the picture has a position there,
            // which build_entry passes on to the rows.
            shown.append(scribola_doc::para::OBJ);
        } else if (auto m = richtext_model::mention::Mention::from_object(*obj)) {
            shown += "@";
            shown += m->name;
        } else {
            shown += scribola_doc::para::object_text(*obj);
        }
        pc.shown = {o, shown.size()};
        pc.span = pc.shown;
        pieces.push_back(std::move(pc));
        i += 3;
    }
    // Copies the text after the last object; an empty paragraph ends up with no pieces.
    flush_text(shown, pieces, pending, t.size(), t);
    return out;
}

// Whether a paragraph starting at the pass's height now is one the pass
// shapes (see Near); its bottom is not known before its rows are.
bool near_top(const Pass &pass, const BlockPath &path) {
    if (!pass.near)
        return true;
    const Near &n = *pass.near;
    // The first paragraph of the pass counts as near wherever the view is, and so do the paths
    // listed in Near.
    return (pass.y >= n.top && pass.y <= n.bottom) || pass.paras.empty() ||
           std::find(n.paths.begin(), n.paths.end(), path) != n.paths.end();
}

std::string cell_text_form(const std::optional<sp::CharProps> &cell_text) {
    if (!cell_text)
        return {};
    return jsonkit::to_string(scribola_engine::json::char_props_to_value(*cell_text));
}

} // namespace

// Copies the document bytes from pending up to end into the shown text as one piece and clears
// pending; without pending text it does nothing. Such a piece has the same length in the document
// and as shown, unlike an object's.
void flush_text(std::string &shown, std::vector<Piece> &pieces,
                std::optional<std::size_t> &pending, std::size_t end, std::string_view doc_text) {
    if (!pending)
        return;
    std::size_t s = *pending;
    pending.reset();
    std::size_t o = shown.size();
    shown.append(doc_text.substr(s, end - s));
    Piece pc;
    pc.doc = {s, end};
    pc.shown = {o, shown.size()};
    pc.span = pc.shown;
    pieces.push_back(std::move(pc));
}

namespace {

// A paragraph's kind, font size and line rule.
struct Metrics {
    fm::ParaKindInfo info;
    std::uint8_t kind = 0;
    float px = 16, H = 0;
    rows::LineRule rule;
    rows::Align align = rows::Align::Left;
};

Metrics metrics_of(const Pass &pass, const Paragraph &p) {
    const auto &sheet = *pass.doc->styles;
    Metrics m;
    m.info = fm::para_kind(*pass.doc, p);
    // The KIND_ constants are compared with this cast value, so they have to agree with the
    // numbering of the enum behind info.kind.
    m.kind = static_cast<std::uint8_t>(m.info.kind);
    // The first run with any length sets the paragraph's size. A paragraph without text takes its
    // size from its style alone.
    const sp::CharProps *first = nullptr;
    if (!p.text.empty())
        for (const auto &r : p.runs)
            if (r.len > 0) {
                first = &r.props;
                break;
            }
    static const sp::CharProps none;
    float size_pt = sheet.resolve_char_in(p.props.style, nullptr, first ? *first : none).size;
    m.px = rows::round_px(pass.look.base_size * scale_of(size_pt, pass.base_pt, m.kind));

    auto para = sheet.resolve_para_in(p.props);
    // Pixels for each point at this paragraph's scaled size, so spacing given in points follows
    // the font: 16 px for 12 pt makes an exact spacing of 18 pt 24 px. The lower limit of 1 avoids
    // division by zero.
    float over = m.px / std::max(size_pt, 1.f);
    switch (para.line_spacing.rule) {
    case sp::LineSpacing::Rule::Multiple:
        // Multiples are relative to the document's base: 2.5 over a base of 1.25 gives 2.
        m.rule = {rows::LineMode::Multiple, para.line_spacing.value / pass.base_multiple};
        break;
    case sp::LineSpacing::Rule::AtLeast:
        m.rule = {rows::LineMode::AtLeast, para.line_spacing.value * over};
        break;
    case sp::LineSpacing::Rule::Exactly:
        // At least 4 pixels, so that a tiny or zero exact spacing does not stack the rows on top
        // of each other.
        m.rule = {rows::LineMode::Exact, std::max(para.line_spacing.value * over, 4.f)};
        break;
    }
    m.H = rows::line_height(m.rule, m.px);
    m.align = align_of(para.align);
    return m;
}

// The result points into the pass's spelling map, so that entry must stay in place while the
// pointer is in use. Null means no ranges are recorded for this text.
const Ranges *spelling_for(const Pass &pass, const Paragraph &p) {
    if (pass.spelling)
        if (auto it = pass.spelling->find(p.text); it != pass.spelling->end())
            return &it->second;
    return nullptr;
}

std::optional<Range> marked_for(const Pass &pass, const BlockPath &path) {
    if (pass.marked && pass.marked->path == path)
        return Range{pass.marked->start, pass.marked->end};
    return std::nullopt;
}

// The shown text, runs and rows of a paragraph laid out W wide.
Cached build_entry(const Pass &pass, const Paragraph &p, const Metrics &m, float W,
                   const Ranges *spelling, std::optional<Range> marked, rows::Shaping shaping,
                   std::shared_ptr<RunStyles> &styles, gui::TextSystem &ts) {
    const Look &look = pass.look;
    static const sp::CharProps none;
    auto shown = shown_of(p, W);
    // The default family is the font found without style, cell or run properties; run_starts is
    // filled just below, before the first piece is styled.
    Styler st{pass, p, m.kind, m.px, spelling, marked,
              pass.doc->styles->resolve_char_in(std::nullopt, nullptr, none).font, {}};
    std::size_t at = 0;
    for (const auto &r : p.runs) {
        st.run_starts.push_back(at);
        at += r.len;
    }
    std::vector<rows::SizedRun> runs;
    std::vector<rows::Picture> pictures;
    // The pieces are taken in order and their runs appended, so the run lengths follow the shown
    // text from its start.
    for (const Piece &pc : shown->pieces) {
        switch (pc.kind) {
        case PieceKind::Text:
            st.text_piece(pc, runs);
            break;
        case PieceKind::Object:
            st.object_piece(pc, runs);
            break;
        case PieceKind::Picture:
            st.picture_piece(pc, runs);
            pictures.push_back({pc.name, pc.shown.start, pc.w, pc.h});
            break;
        }
    }
    // A space in the interface font gives the ascent and descent for the rows and the caret, so
    // that even a paragraph without text has them.
    auto space_line = ts.shape_line(" ", m.px, {gui::TextRun{1, look.ui_family, look.text}});
    float a0 = space_line->ascent, d0 = space_line->descent;
    rows::RowInput in{shown->text, runs, pictures, W, m.px, m.rule, m.align, a0, d0};
    in.shaping = shaping;
    in.lines_kept = false;
    Cached entry;
    // This moves the pointer, not the string, so the text described by the row input stays where
    // it is for build_rows.
    entry.shown = std::move(shown);
    entry.rows = std::make_shared<const Rows>(rows::build_rows(in, ts));
    // styles refers to the caller's pointer: the first paragraph creates the table and later ones
    // share it.
    if (!styles)
        styles = std::make_shared<RunStyles>();
    entry.runs = std::make_shared<const KeptRuns>(runs, styles);
    entry.ascent = a0;
    entry.caret_height = a0 + d0;
    for (const auto &r : *entry.rows)
        entry.height += r.height;
    return entry;
}

} // namespace

void layout_paragraph(Pass &pass, const Paragraph &p, const BlockPath &path, gui::TextSystem &ts,
                      float left, float right) {
    const Look &look = pass.look;
    const Metrics m = metrics_of(pass, p);
    const std::uint8_t kind = m.kind;
    const float H = m.H;
    const fm::ParaKindInfo &info = m.info;

    // Text origin and list label.
    float text_x = left;
    // Negative indents are ignored, as are missing ones.
    if (p.props.indent_left && *p.props.indent_left > 0)
        text_x += *p.props.indent_left * PT_TO_PX;
    std::optional<std::string> label;
    if (info.list) {
        // The label depends on the items before this one, so it is asked for on every pass and
        // kept out of the cached entry.
        label = pass.list_counter.label(*info.list);
        text_x += (float(info.list->level) + 1) * 22;
    } else {
        // A paragraph outside a list resets the counter, so numbering does not carry on across it.
        pass.list_counter = {};
    }
    if (kind == KIND_QUOTE)
        text_x += 14;
    else if (kind == KIND_CODE)
        text_x += 8;

    // Space before.
    float space = 0;
    // Half a line goes above a heading, except at the very start of the layout.
    if (kind == KIND_HEADING || kind == KIND_TITLE)
        space = pass.prev_kind == NO_KIND ? 0 : rows::round_px(H * 0.5f);
    else if (kind == KIND_CODE)
        space = pass.prev_kind == KIND_CODE ? 0 : 4;
    // Leaving a block of code adds 4 pixels to whatever the new kind asked for, so a heading after
    // code gets its half line and 4 more.
    if (pass.prev_kind == KIND_CODE && kind != KIND_CODE)
        space += 4;
    pass.y += space;

    float W = std::max(right - text_x, 20.f);

    // Cache key.
    const Ranges *spelling = spelling_for(pass, p);
    std::optional<Range> marked = marked_for(pass, path);
    // Whatever build_entry's result depends on must be in this key, or rows made for other inputs
    // would be reused. p.rev stands for the paragraph's own content.
    detail::KeyBytes key;
    key.u64(p.rev);
    key.f32(W);
    key.u64(pass.env);
    // The leading 1 or 0 tells present from absent, and the count before the spelling ranges does
    // the same for their number, so different inputs do not run together into equal bytes.
    if (marked) {
        key.u64(1);
        key.u64(marked->start);
        key.u64(marked->end);
    } else {
        key.u64(0);
    }
    if (spelling) {
        key.u64(1);
        key.u64(spelling->size());
        for (auto [s, e] : *spelling) {
            key.u64(s);
            key.u64(e);
        }
    } else {
        key.u64(0);
    }
    key.byte(info.list ? 1 : 0);
    key.b += cell_text_form(pass.cell_text);
    // This byte cannot occur in UTF-8 text, so it marks the end of the cell form, whose length is
    // not written.
    key.byte(0xFF);
    std::uint64_t k = key.hash();

    // A paragraph of the body away from the view keeps its measures alone,
    // in the cache as in its layout, and is laid out again from the document
    // once it comes near (shape_para). Holding the shown text, rows and runs
    // of every paragraph, a 4 MiB draft of 46,700 lines took about 38 MB: with
    // this and the spelling map keyed by hash, the draft benchmark's peak rise
    // went from 109.0 to 82.5 MB (53.7 MB above a level with the dictionary
    // loaded). A table's paragraphs keep theirs: the table is kept and moved
    // whole.
    const bool keep = near_top(pass, path) || path.size() != 1;
    Cached entry;
    // An entry holding measures alone will do only for a paragraph that is to keep no rows; one
    // that has come near the view is built again.
    if (auto it = pass.previous.find(k);
        it != pass.previous.end() && (it->second.rows || !keep)) {
        entry = std::move(it->second);
        pass.previous.erase(it);
    } else {
        // A paragraph that starts near the view is shaped through the text
        // system's caches, where shaping it for the view finds its lines; one
        // away from it is only measured.
        entry = build_entry(pass, p, m, W, spelling, marked,
                            keep ? rows::Shaping::Kept : rows::Shaping::Measured,
                            pass.cache.styles, ts);
    }
    if (!keep) {
        entry.shown.reset();
        entry.rows.reset();
        entry.runs.reset();
    }
    // Stored after the rows are dropped, so the cache does not hold on to what the layout has let
    // go. The copy shares its pointers with the entry used below.
    pass.cache.insert_or_assign(k, entry);

    ParaLayout out;
    out.path = path;
    // Provisional: shape_para moves the label to the left once its width is known.
    out.label_x = text_x;
    if (label) {
        // The length is read here because the next line moves the label's text away.
        gui::TextRun run{label->size(), look.ui_family, look.muted};
        out.list_label = std::make_shared<const Label>(Label{std::move(*label), std::move(run), m.px});
    }
    out.shown = entry.shown;
    out.rows = entry.rows;
    // Rows and measured start as the same object; needs_shaping takes that to mean that no shaped
    // rows have been put in yet.
    out.measured = entry.rows;
    out.runs = entry.runs;
    out.ascent = entry.ascent;
    out.caret_height = entry.caret_height;
    out.left = left;
    out.top = pass.y;
    out.height = entry.height;
    out.text_x = text_x;
    out.line_height = H;
    out.width = W;
    out.kind = kind;
    out.level = info.level;
    // Kept so that lay_out_again can put its result back under the same key; rev below lets it
    // notice a paragraph changed since.
    out.key = k;
    out.rev = p.rev;
    pass.y += out.height;
    pass.prev_kind = kind;
    pass.paras.push_back(std::move(out));
}

std::uint64_t Spelling::key_of(std::string_view text) {
    return scribola_layout::contour::siphash13(reinterpret_cast<const std::uint8_t *>(text.data()),
                                               text.size());
}

namespace {

// Lines and strikethrough enter the hash only by their presence. That is enough, because index_of
// compares candidates in full and needs just equal hashes for equal styles.
std::uint64_t style_hash(const rows::SizedRun &r) {
    detail::KeyBytes b;
    const gui::TextRun &t = r.run;
    b.f32(r.size);
    b.text(t.font.family);
    for (const auto &f : t.font.fallbacks)
        b.text(f);
    b.text(t.font.features);
    b.f32(t.font.weight);
    b.byte(static_cast<std::uint8_t>(t.font.style));
    for (const gui::Hsla *c : {&t.color, t.background ? &*t.background : nullptr})
        if (c) {
            b.f32(c->h);
            b.f32(c->s);
            b.f32(c->l);
            b.f32(c->a);
        }
    // One bit for each option: a background with a strikethrough gives 1 + 4 = 5.
    b.byte(std::uint8_t(t.background.has_value()) | std::uint8_t(t.underline.has_value()) << 1 |
           std::uint8_t(t.strikethrough.has_value()) << 2);
    return b.hash();
}

} // namespace

std::uint32_t RunStyles::index_of(const rows::SizedRun &run) {
    rows::SizedRun style = run;
    // Length is not part of a style: bold runs of 5 and of 9 bytes share one index.
    style.run.len = 0;
    const std::uint64_t h = style_hash(style);
    // Different styles can have the same hash, so each candidate is compared before its index is
    // used.
    for (auto [it, end] = by_hash.equal_range(h); it != end; ++it) {
        const rows::SizedRun &s = styles[it->second];
        if (s.size == style.size && s.run == style.run)
            return it->second;
    }
    // Styles are added at the end and never moved here, so indices handed out earlier stay valid.
    styles.push_back(std::move(style));
    by_hash.emplace(h, std::uint32_t(styles.size() - 1));
    return std::uint32_t(styles.size() - 1);
}

KeptRuns::KeptRuns(const std::vector<rows::SizedRun> &runs, std::shared_ptr<RunStyles> table) {
    spans.reserve(runs.size());
    for (const rows::SizedRun &r : runs)
        spans.push_back({r.run.len, table->index_of(r)});
    // Moved only after the loop, which still uses the table.
    styles = std::move(table);
}

std::vector<rows::SizedRun> KeptRuns::runs() const {
    std::vector<rows::SizedRun> out;
    out.reserve(spans.size());
    for (const Span &s : spans) {
        // The table holds styles with a length of 0, so each run gets its own length back from its
        // span.
        out.push_back(styles->styles[s.style]);
        out.back().run.len = s.len;
    }
    return out;
}

bool needs_shaping(const ParaLayout &para) {
    if (para.list_label && !para.label)
        return true;
    if (!para.rows)
        return true;
    // Once shape_para has put other rows in place the pointers differ and this is false, whichever
    // of those rows have text; shape_para itself checks the rows wanted.
    return para.rows == para.measured && para.measured &&
           std::any_of(para.measured->begin(), para.measured->end(), rows::lacks_text);
}

namespace {

// A body paragraph kept by its measures, laid out again as the pass that
// measured it would have: nothing when the document no longer holds it.
void lay_out_again(ParaLayout &para, Cache &cache, const scribola_doc::Document &doc,
                   const Spelling &spelling, gui::TextSystem &ts) {
    if (!cache.inputs || para.path.size() != 1)
        return;
    const auto *block = doc.block(scribola_doc::StoryRef::body(), scribola_doc::Path(para.path));
    const Paragraph *p = block ? block->para() : nullptr;
    // A paragraph edited since it was measured is left without rows, and shape_para then stops
    // early.
    if (!p || p->rev != para.rev)
        return;
    const PassInputs &in = *cache.inputs;
    // Rebuilds the parts of the pass that build_entry and its helpers read. Cell properties stay
    // unset, as only paths of one step get here.
    Pass pass;
    pass.doc = &doc;
    pass.look = in.look;
    pass.marked = in.marked;
    pass.spelling = &spelling;
    pass.env = in.env;
    pass.base_pt = in.base_pt;
    pass.base_multiple = in.base_multiple;
    Cached entry = build_entry(pass, *p, metrics_of(pass, *p), para.width, spelling_for(pass, *p),
                               marked_for(pass, para.path), rows::Shaping::Kept, cache.styles, ts);
    para.shown = entry.shown;
    para.rows = entry.rows;
    para.measured = entry.rows;
    para.runs = entry.runs;
    para.ascent = entry.ascent;
    para.caret_height = entry.caret_height;
    cache.insert_or_assign(para.key, std::move(entry));
}

} // namespace

namespace {

// Rows kept shaped on either side of those asked for, so that scrolling a
// little or moving the caret a line reuses them.
constexpr std::size_t kRowsShapedNear = 128;

struct RowSpan {
    std::size_t first = 0, last = 0; // rows [first, last)
    // Says that the span covers the paragraph, in which case shape_para releases no rows.
    bool whole = true;
};

// The rows of a paragraph reaching into a span of content coordinates, or
// all of them for a paragraph of few rows or when no span is given.
RowSpan rows_in(const ParaLayout &para, const Rows &rows,
                std::optional<std::pair<float, float>> span) {
    if (!span || rows.size() <= kRowsShapedWhole)
        return {0, rows.size(), true};
    const float top = span->first - para.top, bottom = span->second - para.top;
    // Both searches need the rows in order from top to bottom. With rows 20 high and a span from
    // 50 to 90 in a paragraph at 0, the first is row 2 and the end is row 5, so rows 2 to 4 are
    // taken.
    auto first = std::partition_point(rows.begin(), rows.end(),
                                      [&](const rows::Row &r) { return r.y + r.height < top; });
    auto last = std::partition_point(first, rows.end(),
                                     [&](const rows::Row &r) { return r.y <= bottom; });
    return {std::size_t(first - rows.begin()), std::size_t(last - rows.begin()), false};
}

bool shaped_in(const Rows &rows, const RowSpan &want) {
    for (std::size_t i = want.first; i < want.last; ++i)
        if (rows::lacks_text(rows[i]))
            return false;
    return true;
}

} // namespace

// Brings the paragraph's label and the rows reaching into span to a drawable state. Shaped rows
// are looked for in the paragraph, then in the cache, then in from, whose entry is moved over;
// only then is text shaped.
void shape_para(ParaLayout &para, Shaped *from, Cache &cache, const scribola_doc::Document &doc,
                const Spelling &spelling, gui::TextSystem &ts,
                std::optional<std::pair<float, float>> span) {
    Shaped &into = cache.shaped;
    if (!para.rows)
        lay_out_again(para, cache, doc, spelling, ts);
    if (para.list_label && !para.label) {
        const Label &l = *para.list_label;
        para.label = ts.shape_line(l.text, l.size, {l.run});
        // The label ends 6 pixels before the text but does not start left of the paragraph: text
        // at 44 and a label 14 wide put it at 24.
        para.label_x = std::max(para.left, para.text_x - 6 - para.label->width);
    }
    if (!para.shown || !para.runs || !para.measured)
        return;
    const RowSpan want = rows_in(para, *para.measured, span);
    if (para.rows && shaped_in(*para.rows, want))
        return;
    const Rows *key = para.measured.get();
    auto found = into.find(key);
    if (found == into.end() && from)
        if (auto it = from->find(key); it != from->end()) {
            found = into.emplace(key, std::move(it->second)).first;
            from->erase(it);
        }
    if (found != into.end() && shaped_in(*found->second.shaped, want)) {
        para.rows = found->second.shaped;
        return;
    }
    // Rows shaped before and still near stay shaped; the others are let go,
    // so that a paragraph of many rows keeps a bounded number shaped.
    const Rows &base = found != into.end() ? *found->second.shaped : *para.measured;
    auto shaped = std::make_shared<Rows>(
        rows::with_text(base, para.shown->text, para.runs->runs(), ts, want.first, want.last));
    if (!want.whole) {
        // The test avoids wrapping below zero. For wanted rows 300 to 340, end excluded, rows 172
        // to 467 keep their lines.
        const std::size_t keep_from = want.first > kRowsShapedNear ? want.first - kRowsShapedNear : 0;
        const std::size_t keep_to = want.last + kRowsShapedNear;
        for (std::size_t i = 0; i < shaped->size(); ++i)
            if (i < keep_from || i >= keep_to)
                for (rows::Frag &f : (*shaped)[i].frags)
                    if (auto *t = std::get_if<rows::TextFrag>(&f))
                        t->line.reset();
    }
    // The entry also holds the measured rows, which keeps them alive, so their address cannot be
    // reused for other rows while it serves as the key.
    into.insert_or_assign(key, ShapedRows{para.measured, shaped});
    para.rows = std::move(shaped);
}

} // namespace richtext::layout
