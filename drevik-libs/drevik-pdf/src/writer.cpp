// The document: pages, resources, fonts, structure tree, outline, links and
// the file's objects with their cross-reference table.
#include "internal.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <tuple>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace drevik_pdf::write {

using detail::append_num;
using detail::num;
using detail::text_string;

// One font as the whole file uses it. `Surface::glyphs` fills it while drawing, and `write_fonts`
// takes the subset, the widths and the text map from `glyphs`, so a glyph that is drawn must be in
// that map.
struct FontUse {
    Font font;
    std::string name;                     // resource name
    std::map<uint32_t, std::string> glyphs; // glyph → text it stands for
    // By glyph id, for the glyph loop: the text in `glyphs` (its nodes stay
    // put) or null before the glyph is used, and the advance once read.
    std::vector<std::string*> text_of;
    // -1 marks an advance not read yet, so that a true advance of 0 is still remembered.
    std::vector<double> width_of;

    std::string* find(uint32_t g) { return g < text_of.size() ? text_of[g] : nullptr; }
    // Meant for a glyph `find` does not know, as emplace leaves an existing text alone. The
    // pointer kept is into a map node, which later insertions do not move. Growth at least
    // doubles: glyph 300 makes 301 slots, then glyph 301 makes 602.
    std::string* add(uint32_t g, const std::string& text) {
        if (g >= text_of.size()) text_of.resize(std::max<size_t>(g + 1, text_of.size() * 2), nullptr);
        return text_of[g] = &glyphs.emplace(g, text).first->second;
    }
    double width(uint32_t g) {
        if (g >= width_of.size()) width_of.resize(std::max<size_t>(g + 1, width_of.size() * 2), -1);
        if (width_of[g] < 0) width_of[g] = font->width(g);
        return width_of[g];
    }
};

// The surface lives on the heap so that the reference `start_page` returned stays valid when the
// vector of pages grows.
struct PageRec {
    std::unique_ptr<Surface> surface;
    std::vector<Link> links;
};

namespace {
struct PdfFile;
} // namespace

// Surfaces add resources here as they draw and name them in their content by index, so the entries
// of `shadings`, `patterns`, `images` and `forms` must not be removed or reordered before `finish`
// has written them.
struct Writer::State {
    Settings settings;
    DocInfo info;
    std::optional<std::string> language;
    std::vector<PageRec> pages;
    std::vector<OutlineItem> outline;
    std::vector<Tag> tags;
    // Resources shared by every page.
    std::map<const FontSource*, FontUse> fonts;
    // Rounding lets nearly equal opacities share a state: 0.5 and 0.50001 both give 5000.
    std::map<std::tuple<long, long, Blend>, std::string> gstates; // opacities in 1/10000 and blend → name
    bool blended = false; // a state blends: the others then set the normal mode back
    std::vector<std::string> shadings;                  // dictionaries, named /Sh<n>
    std::vector<std::string> patterns;                  // shading patterns of strokes, named /P<n>
    // An entry is a dictionary left open, a '|', then the stream's bytes. `write_resources` splits
    // at the first '|', so the dictionary text must not contain one, while the data may.
    std::vector<std::string> images;                    // whole objects, named /Im<n>, each with its mask
    std::vector<std::string> image_masks;
    // The content of the transparency groups, named /Fm<n>; the same
    // content drawn again is the same group.
    std::vector<std::string> forms;
    // From a group's content to its index in `forms`.
    std::map<std::string, uint32_t, std::less<>> form_of;
    // Pages handed to the deflater while later pages are drawn, with the
    // length of their stream then (none: not handed over). A handed page's
    // surface gives its content up, so a long document does not hold every
    // page twice; what is drawn on it later follows the handed stream.
    std::unique_ptr<detail::PageDeflater> deflater;
    // Indexed by page. It can be shorter than `pages`: the pages past its end have not been
    // considered for handing over yet.
    std::vector<size_t> handed_at;

    // The steps of `finish`, each writing its part of the file; members so
    // that they reach the surfaces' content, which the writer may read.
    core_base::Result<std::string, WriteError> write_fonts(PdfFile& f); // the font dictionary
    void write_resources(PdfFile& f, const std::string& font_dict) const;
    void write_structure_tree(PdfFile& f) const;
    void write_pages(PdfFile& f);
    void write_outline(PdfFile& f) const;
    void write_catalog(PdfFile& f) const;
    uint32_t write_info(PdfFile& f) const;

    std::vector<std::string> page_contents();
    std::string write_links(PdfFile& f, size_t page) const;
    std::tuple<uint32_t, uint32_t, size_t>
    write_outline_level(PdfFile& f, const std::vector<OutlineItem>& items, uint32_t parent) const;
    // Page y down to PDF y up, and a destination array (empty when its page is missing).
    double flip_y(uint32_t page, double y) const;
    std::string dest_of(const PdfFile& f, const Destination& d) const;
};

namespace {

// No stream can be this long, so the value cannot be mistaken for a length.
constexpr size_t not_handed = SIZE_MAX;
// Pages compress on helpers from this many on; fewer are not worth threads.
constexpr size_t early_deflate_from = 16;

// A page's content stream before compression: the flip to y down first.
std::string page_stream(double height, const std::string& content) {
    // On a page 842 high this writes "1 0 0 -1 0 842 cm", which puts y = 0 at the top edge. A page
    // drawn on after being handed over must not get the line twice, as its stream already starts
    // with it.
    std::string out = "1 0 0 -1 0 " + num(height) + " cm\n";
    out.reserve(out.size() + content.size());
    out += content;
    return out;
}

} // namespace

Writer::Writer(std::unique_ptr<State> s) : s_(std::move(s)) {}
Writer::Writer(Writer&&) noexcept = default;
Writer& Writer::operator=(Writer&&) noexcept = default;
// Defaulted here and not in the class, because destroying the unique_ptr needs State to be a
// complete type.
Writer::~Writer() = default;

// An empty language counts as none, so the catalog gets no empty /Lang entry.
Writer Writer::new_with_language(Settings settings, DocInfo info,
                                 std::optional<std::string> language) {
    auto s = std::make_unique<State>();
    s->settings = settings;
    s->info = std::move(info);
    if (language && !language->empty()) s->language = std::move(language);
    return Writer(std::move(s));
}

// Called as a page starts, before it is added. The first 16 pages are thus handed over together
// when the 17th starts, and after that one page goes at each start. The last page of the document
// is not handed over; `page_contents` deals with it.
void Writer::hand_over_drawn_pages() {
    auto& st = *s_;
    if (!st.settings.compress || st.pages.size() < early_deflate_from) return;
    // Without workers (one usable core) the deflater compresses each page as
    // it is handed over: the same work as at the end, with only the
    // compressed bytes kept.
    if (!st.deflater) st.deflater = std::make_unique<detail::PageDeflater>();
    // Every page before the one about to start is drawn; one left with open
    // groups or marked content is finished and compressed at the end instead.
    for (size_t p = st.handed_at.size(); p < st.pages.size(); ++p) {
        Surface& surf = *st.pages[p].surface;
        // Only a balanced stream is handed over: if more is drawn later, it can then be appended
        // without depending on graphics states or groups still open in the compressed part.
        const bool closed = surf.marked_depth_ == 0 && surf.saved_ == 0 && surf.groups_.empty();
        if (!closed) {
            st.handed_at.push_back(not_handed);
            continue;
        }
        std::string stream = page_stream(surf.height_, surf.content_);
        // Swapping with an empty string gives the memory back, which clear() would not promise.
        std::string().swap(surf.content_);
        // The length is noted before the move empties `stream`. `page_contents` needs it exactly
        // if it has to inflate the page again.
        st.handed_at.push_back(stream.size());
        st.deflater->give(p, std::move(stream));
    }
}

Surface& Writer::start_page(double width, double height) {
    // Must come before the new page is added, or that page would be handed over while still empty.
    hand_over_drawn_pages();
    auto idx = static_cast<uint32_t>(s_->pages.size());
    s_->pages.push_back({std::unique_ptr<Surface>(new Surface(this, idx, width, height)), {}});
    return *s_->pages.back().surface;
}

uint32_t Writer::page_count() const { return static_cast<uint32_t>(s_->pages.size()); }
bool Writer::tagged() const { return s_->settings.tagged; }

void Writer::add_link(uint32_t page, Link link) {
    // A link to place on a page that has not been started is dropped without a word.
    if (page < s_->pages.size()) s_->pages[page].links.push_back(std::move(link));
}
void Writer::set_outline(std::vector<OutlineItem> items) { s_->outline = std::move(items); }
void Writer::set_tag_tree(std::vector<Tag> tags) { s_->tags = std::move(tags); }

// --- paths -----------------------------------------------------------------------

void Path::move_to(double x, double y) {
    ops_ += num(x) + ' ' + num(y) + " m\n";
    // The current point is tracked for `quad_to`, which needs the start of its segment.
    cx_ = x, cy_ = y;
}
void Path::line_to(double x, double y) {
    ops_ += num(x) + ' ' + num(y) + " l\n";
    cx_ = x, cy_ = y;
}
// Each cubic control point lies two thirds of the way from an end point to the quadratic's control
// point. From (0, 0) with control (3, 3) to (6, 0), they are (2, 2) and (4, 2).
void Path::quad_to(double qx, double qy, double x, double y) {
    // The quadratic segment as the cubic with the same curve.
    curve_to(cx_ + 2.0 / 3 * (qx - cx_), cy_ + 2.0 / 3 * (qy - cy_), x + 2.0 / 3 * (qx - x),
             y + 2.0 / 3 * (qy - y), x, y);
}
void Path::curve_to(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    ops_ += num(c1x) + ' ' + num(c1y) + ' ' + num(c2x) + ' ' + num(c2y) + ' ' + num(x) + ' ' +
            num(y) + " c\n";
    cx_ = x, cy_ = y;
}
void Path::close() { ops_ += "h\n"; }
void Path::rect(double x, double y, double w, double h) {
    ops_ += num(x) + ' ' + num(y) + ' ' + num(w) + ' ' + num(h) + " re\n";
    // After "re" the current point is the rectangle's first corner, not its last.
    cx_ = x, cy_ = y;
}

// --- the page surface ------------------------------------------------------------------

namespace {
// A value that is not finite counts as 1, so a broken opacity draws opaque and not invisible.
double unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0; }
} // namespace

// "q" and "Q" make the reader save and restore its state. `opacity_set_` and `ctm_` are this
// side's picture of that state and must follow, otherwise `gs_opacity` could leave out an operator
// that is needed, and stroke patterns would get the wrong matrix.
void Surface::save() {
    content_ += "q\n";
    saved_opacity_set_.push_back(opacity_set_);
    saved_ctm_.push_back(ctm_);
}
void Surface::restore() {
    content_ += "Q\n";
    if (!saved_opacity_set_.empty()) {
        opacity_set_ = saved_opacity_set_.back();
        saved_opacity_set_.pop_back();
    }
    if (!saved_ctm_.empty()) {
        ctm_ = saved_ctm_.back();
        saved_ctm_.pop_back();
    }
}

// With a shift by (10, 0) in force, pushing a scale of 2 gives {2, 0, 0, 2, 10, 0}: x = 1 is
// scaled first and lands at 12. The saved level lasts until the matching `pop_transform`.
void Surface::push_transform(double a, double b, double c, double d, double e, double f) {
    save();
    content_ += num(a) + ' ' + num(b) + ' ' + num(c) + ' ' + num(d) + ' ' + num(e) + ' ' +
                num(f) + " cm\n";
    // "cm" puts the new matrix before the current one.
    const Matrix m = ctm_;
    ctm_ = {a * m[0] + b * m[2], a * m[1] + b * m[3], c * m[0] + d * m[2],
            c * m[1] + d * m[3], e * m[0] + f * m[2] + m[4], e * m[1] + f * m[3] + m[5]};
    // Counts the levels opened by pushes and not yet popped. The short save and restore pairs
    // inside the drawing calls are not counted.
    ++saved_;
}
void Surface::pop_transform() {
    // A pop without a push is ignored, so no stray "Q" gets into the stream.
    if (saved_ == 0) return;
    restore();
    --saved_;
}
// "W n" clips to the path without painting it. Clips and transforms share one stack, so they have
// to be popped in the reverse order of their pushes.
void Surface::push_clip(const Path& path, FillRule rule) {
    save();
    content_ += path.ops() + (rule == FillRule::EvenOdd ? "W* n\n" : "W n\n");
    ++saved_;
}
void Surface::pop_clip() { pop_transform(); }

// Writes nothing itself: drawing calls multiply in the product of the stack through
// `group_opacity`.
void Surface::push_opacity(double opacity) {
    opacity_.push_back(unit(opacity));
}
void Surface::pop_opacity() {
    if (!opacity_.empty()) opacity_.pop_back();
}

// The innermost mode alone applies, unlike opacities, which multiply.
void Surface::push_blend(Blend mode) { blend_.push_back(mode); }
void Surface::pop_blend() {
    if (!blend_.empty()) blend_.pop_back();
}

// Parks the drawing state of the surrounding stream and starts an empty one. Until `end_group`,
// drawing calls append to the group's content without knowing that they are in a group. Groups may
// nest, as the parked states form a stack.
void Surface::begin_group() {
    groups_.push_back({std::move(content_), saved_, std::move(opacity_), std::move(blend_), opacity_set_,
                       std::move(saved_opacity_set_), ctm_, std::move(saved_ctm_)});
    // A group starts from the normal mode and full opacity, and cannot pop
    // what its stream saved before it; its content is drawn in its own
    // coordinates, which its drawing puts where the group began.
    content_.clear(), opacity_.clear(), blend_.clear(), saved_opacity_set_.clear(), saved_ctm_.clear();
    saved_ = 0, opacity_set_ = false;
    ctm_ = {1, 0, 0, 1, 0, 0};
}

// Closes what the group left open, brings the parked state back, then draws the group's content as
// one object in the surrounding stream. A call with no group open does nothing.
void Surface::end_group(Blend mode, double opacity) {
    if (groups_.empty()) return;
    while (saved_ > 0) pop_transform();
    std::string inner = std::move(content_);
    OpenGroup g = std::move(groups_.back());
    groups_.pop_back();
    content_ = std::move(g.content), saved_ = g.saved, opacity_ = std::move(g.opacity);
    blend_ = std::move(g.blend), opacity_set_ = g.opacity_set, saved_opacity_set_ = std::move(g.saved_opacity_set);
    ctm_ = g.ctm, saved_ctm_ = std::move(g.saved_ctm);
    // Tested after the parked state is back, so that an empty group leaves the surrounding stream
    // as it was.
    if (inner.empty()) return;
    auto& st = *writer_->s_;
    // Equal content shares one form: drawing the same group on ten pages stores it once and names
    // it ten times.
    auto it = st.form_of.find(inner);
    if (it == st.form_of.end()) {
        st.forms.push_back(inner);
        it = st.form_of.emplace(std::move(inner), uint32_t(st.forms.size() - 1)).first;
    }
    save();
    // Pushed just for this call, since `gs_opacity` takes the mode from the top of the stack. The
    // group's own opacity is multiplied by those open around it.
    blend_.push_back(mode);
    content_ += gs_opacity(unit(opacity) * group_opacity(), 1) + "/Fm" + std::to_string(it->second) + " Do\n";
    blend_.pop_back();
    restore();
}

// Two nested opacities of 0.5 give 0.25, and an empty stack gives 1.
double Surface::group_opacity() const {
    double k = 1;
    for (double o : opacity_) k *= o;
    return k;
}

// Returns the operator that sets opacities and blend mode, or nothing when the stream is already
// in the plain state. A fill at 0.5 gives "/GS0 gs", the next opaque one "/GS1 gs" to undo it, and
// the one after that nothing. The caller must write the result to the stream, as `opacity_set_`
// already assumes it.
std::string Surface::gs_opacity(double fill, double stroke) {
    const Blend blend = blend_.empty() ? Blend::Normal : blend_.back();
    auto key = std::make_tuple(std::lround(unit(fill) * 10000), std::lround(unit(stroke) * 10000), blend);
    const bool plain = std::get<0>(key) == 10000 && std::get<1>(key) == 10000 && blend == Blend::Normal;
    if (plain && !opacity_set_) return {};
    auto& names = writer_->s_->gstates;
    // From now on `write_resources` gives all states a blend mode, so that going back to a normal
    // one really ends the blending.
    if (blend != Blend::Normal) writer_->s_->blended = true;
    auto it = names.find(key);
    // The name uses the count before insertion, so states are numbered from 0 in order of first
    // use.
    if (it == names.end()) it = names.emplace(key, "GS" + std::to_string(names.size())).first;
    opacity_set_ = !plain;
    return '/' + it->second + " gs\n";
}

void Surface::color(const Rgb& c, bool stroke) {
    append_num(content_, c.r / 255.0);
    content_ += ' ';
    append_num(content_, c.g / 255.0);
    content_ += ' ';
    append_num(content_, c.b / 255.0);
    content_ += stroke ? " RG\n" : " rg\n";
}

namespace {

// Builds the function from 0..1 to a colour that a shading needs. The list is taken by value
// because it is cleaned up first: offsets clamped, sorted, and padded to cover 0 to 1. At least
// two stops are left, even from an empty list.
std::string function_of(std::vector<Stop> stops) {
    auto comps = [](const Rgb& c) {
        return '[' + num(c.r / 255.0) + ' ' + num(c.g / 255.0) + ' ' + num(c.b / 255.0) + ']';
    };
    for (auto& s : stops) s.offset = unit(s.offset);
    // The sort is stable so that two stops at the same offset keep their order, which makes a hard
    // edge come out the right way round.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.offset < b.offset; });
    if (stops.empty()) stops.push_back({0, {}});
    if (stops.front().offset > 0) stops.insert(stops.begin(), {0, stops.front().color});
    if (stops.back().offset < 1) stops.push_back({1, stops.back().color});
    auto pair = [&](size_t i) {
        return "<< /FunctionType 2 /Domain [0 1] /C0 " + comps(stops[i].color) + " /C1 " +
               comps(stops[i + 1].color) + " /N 1 >>";
    };
    if (stops.size() == 2) return pair(0);
    std::string fns, bounds, encode;
    // One linear piece runs between each two neighbours, and the inner offsets become the bounds.
    // Stops at 0, 0.3 and 1 give two pieces, one bound of 0.3 and "0 1 0 1 " as the encoding.
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        fns += pair(i) + ' ';
        encode += "0 1 ";
        if (i + 1 < stops.size() - 1) bounds += num(stops[i + 1].offset) + ' ';
    }
    return "<< /FunctionType 3 /Domain [0 1] /Functions [" + fns + "] /Bounds [" + bounds +
           "] /Encode [" + encode + "] >>";
}

} // namespace

namespace {

// The shading dictionary of a gradient paint.
std::string shading_of(const Paint& paint) {
    if (const auto* a = std::get_if<Axial>(&paint))
        return "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [" + num(a->x0) + ' ' + num(a->y0) + ' ' +
               num(a->x1) + ' ' + num(a->y1) + "] /Function " + function_of(a->stops) + " /Extend [true true] >>";
    // The paint must be a gradient here, as std::get throws for a plain colour; `fill` and
    // `stroke` deal with colours before they call this. Negative radii are raised to 0 below.
    const auto& r = std::get<Radial>(paint);
    return "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [" + num(r.x0) + ' ' + num(r.y0) + ' ' +
           num(std::max(0.0, r.r0)) + ' ' + num(r.x1) + ' ' + num(r.y1) + ' ' + num(std::max(0.0, r.r1)) +
           "] /Function " + function_of(r.stops) + " /Extend [true true] >>";
}

} // namespace

// A plain colour fills the path directly. A gradient has no path of its own, so the path becomes a
// clip, the shading is painted over it, and the restore takes the clip away again.
void Surface::fill(const Path& path, const Paint& paint, double opacity, FillRule rule) {
    if (path.empty()) return;
    double o = unit(opacity) * group_opacity();
    const char* op = rule == FillRule::EvenOdd ? "f*\n" : "f\n";
    if (const auto* c = std::get_if<Rgb>(&paint)) {
        content_ += gs_opacity(o, 1);
        color(*c, false);
        content_ += path.ops() + op;
        return;
    }
    auto& sh = writer_->s_->shadings;
    // Each gradient fill adds a shading, even if an equal one exists.
    sh.push_back(shading_of(paint));
    save();
    // The opacity is set inside the saved state, so the restore undoes it along with the clip.
    content_ += gs_opacity(o, 1) + path.ops() + (rule == FillRule::EvenOdd ? "W* n\n" : "W n\n") +
                "/Sh" + std::to_string(sh.size() - 1) + " sh\n";
    restore();
}

void Surface::stroke(const Path& path, const Stroke& s) {
    // Written as a negation so that a NaN width is refused too. A width of 0 passes and gives the
    // thinnest line the device can draw.
    if (path.empty() || !(s.width >= 0)) return;
    content_ += gs_opacity(1, unit(s.opacity) * group_opacity());
    if (const auto* c = std::get_if<Rgb>(&s.paint)) {
        color(*c, true);
    } else {
        // A shading has no stroke of its own: it paints the line as a
        // pattern, whose space is the stream's, so its matrix is where the
        // drawing stands now.
        auto& pats = writer_->s_->patterns;
        std::string m;
        for (double v : ctm_) m += num(v) + ' ';
        pats.push_back("<< /PatternType 2 /Shading " + shading_of(s.paint) + " /Matrix [" + m + "] >>");
        content_ += "/Pattern CS /P" + std::to_string(pats.size() - 1) + " SCN\n";
    }
    // All line settings are written for each stroke, so none can linger from an earlier one. Cap
    // and join go out as the numbers of their enumerators, which must therefore match the PDF
    // operators' values.
    content_ += num(s.width) + " w\n" + std::to_string(static_cast<int>(s.cap)) + " J\n" +
                std::to_string(static_cast<int>(s.join)) + " j\n" + num(s.miter_limit) + " M\n[";
    for (double d : s.dash) content_ += num(std::max(0.0, d)) + ' ';
    content_ += "] " + num(s.dash_offset) + " d\n" + path.ops() + "S\n";
}

// The id is counted even when the file is not tagged; just the marks are left out. Ids start over
// on each page, and `next_mcid_` later gives the length of the page's array in the parent tree.
ContentId Surface::begin_content(const char* tag) {
    ContentId id{page_, next_mcid_++};
    if (writer_->tagged()) {
        content_ += std::string("/") + tag + " << /MCID " + std::to_string(id.mcid) + " >> BDC\n";
        ++marked_depth_;
    }
    return id;
}
ContentId Surface::begin_span() { return begin_content("Span"); }
ContentId Surface::begin_other() { return begin_content("Figure"); }
// Artifacts take no id and so do not appear in the structure tree.
void Surface::begin_artifact() {
    if (!writer_->tagged()) return;
    content_ += "/Artifact BMC\n";
    ++marked_depth_;
}
void Surface::begin_watermark_artifact() {
    if (!writer_->tagged()) return;
    content_ += "/Artifact << /Type /Pagination /Subtype /Watermark >> BDC\n";
    ++marked_depth_;
}
void Surface::end_marked() {
    // Without tagging the depth stays 0, so callers can pair their calls the same way in both
    // cases.
    if (marked_depth_ == 0) return;
    content_ += "EMC\n";
    --marked_depth_;
}

// Writes the run as one text object and records its glyphs for `write_fonts`. A glyph goes out as
// its two-byte id, is placed by its advance plus a correction, and has its text either in the
// font's map or in a mark of its own.
void Surface::glyphs(const GlyphRun& run) {
    if (!run.font || run.glyphs.empty() || !std::isfinite(run.size)) return;
    auto& fonts = writer_->s_->fonts;
    // Fonts are told apart by the address of their source. The FontUse holds the Font as well, so
    // the source lives on and its address cannot be reused by another.
    auto it = fonts.find(run.font.get());
    if (it == fonts.end())
        it = fonts.emplace(run.font.get(), FontUse{run.font, "F" + std::to_string(fonts.size()), {}, {}, {}}).first;
    auto& use = it->second;
    double o = unit(run.opacity) * group_opacity();
    // Set for strokes as well as fills, because an emboldened run does both.
    content_ += gs_opacity(o, o);
    color(run.color, false);
    // The text object goes straight into the content.
    std::string& body = content_;
    // The font is selected at size 1; the real size is in the text matrix.
    body += "BT\n/";
    body += use.name;
    body += " 1 Tf\n";
    // Rendering mode 2 fills each glyph and strokes its outline, which thickens it. The mode
    // outlasts the text object, so it is set back to 0 at the end.
    if (run.embolden > 0) {
        color(run.color, true);
        append_num(body, run.embolden);
        body += " w\n2 Tr\n";
    }
    const double a = run.size * (std::isfinite(run.h_scale) ? run.h_scale : 1);
    const double c = run.size * (std::isfinite(run.skew) ? run.skew : 0);
    const bool with_texts = !run.texts.empty();
    static const std::string no_text;
    // Glyphs on one baseline share a text matrix and one array: each step
    // from a glyph to the next is the glyph's advance corrected by a number.
    // Glyph codes with no correction between them share one string.
    bool open = false, in_string = false;
    double prev_x = 0, prev_y = 0, prev_w = 0;
    auto close_string = [&] {
        if (in_string) body += ')';
        in_string = false;
    };
    // The two bytes of a glyph code, in a literal string: half the size of
    // hex digits, which the content's compression then need not undo. The
    // parentheses and the backslash are escaped, and so are both line ends,
    // which a reader takes as a single LF.
    auto code_byte = [&](unsigned char b) {
        switch (b) {
        case '(':
        case ')':
        case '\\':
            body += '\\';
            body += char(b);
            break;
        case '\r': body += "\\r"; break;
        case '\n': body += "\\n"; break;
        default: body += char(b); break;
        }
    };
    // The string has to be closed before the array that holds it.
    auto close_array = [&] {
        close_string();
        if (open) body += "] TJ\n";
        open = false;
    };
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
        const auto& g = run.glyphs[i];
        // Codes have two bytes, so larger ids cannot be written. A skipped glyph leaves `prev_x`
        // alone: the step to the next glyph is measured from the last one drawn.
        if (g.id > 0xFFFF || !std::isfinite(g.x) || !std::isfinite(g.y)) continue;
        bool replaced = false;
        const std::string* own_text = &no_text;
        std::string* known = use.find(g.id);
        if (with_texts) {
            // A text list shorter than the run counts as empty for the glyphs past its end.
            const std::string& t = i < run.texts.size() ? run.texts[i] : no_text;
            if (!known) known = use.add(g.id, t);
            else if (known->empty()) *known = t;
            // The font's map holds one text per glyph, and the first that is not empty stays. If a
            // glyph first stood for "A" and now stands for another letter with the same shape,
            // this occurrence is marked with that letter, so that copied text comes out right.
            if (t.empty() || *known != t) {
                // The map says otherwise for this glyph (or the glyph stands
                // for nothing here): it carries its own text.
                replaced = true;
                own_text = &t;
            }
        } else if (!known) {
            use.add(g.id, no_text);
        }
        // The mark of a replaced glyph cannot stand inside an array, a new baseline needs a new
        // matrix, and with `a` at 0 the step below would divide by zero. A glyph in any of these
        // cases starts its own array.
        if (open && (replaced || g.y != prev_y || a == 0)) close_array();
        if (replaced) {
            body += "/Span << /ActualText ";
            body += text_string(*own_text);
            body += " >> BDC\n";
        }
        if (!open) {
            append_num(body, a);
            body += " 0 ";
            append_num(body, c);
            body += ' ';
            // Negative because the page is flipped to y down: the second flip puts the glyphs
            // upright again.
            append_num(body, -run.size);
            body += ' ';
            append_num(body, g.x);
            body += ' ';
            append_num(body, g.y);
            body += " Tm [";
            open = true;
        } else {
            // A number in the array moves the next glyph back by that many thousandths. With `a`
            // at 10 and an advance of 600, the next glyph would land 6 further on; if it belongs
            // at 6.5, the number is 600 - 650 = -50, which moves it forward by 0.5.
            const double adjust = prev_w - 1000.0 * (g.x - prev_x) / a;
            // Smaller corrections are left out, so glyphs set at their natural advances stay in
            // one string.
            if (std::fabs(adjust) >= 0.005) {
                close_string();
                append_num(body, adjust);
            }
        }
        if (!in_string) body += '(';
        in_string = true;
        code_byte(static_cast<unsigned char>(g.id >> 8));
        code_byte(static_cast<unsigned char>(g.id & 0xFF));
        // This advance must be the one `write_fonts` puts in the width table, since the reader
        // moves by that table.
        prev_x = g.x, prev_y = g.y, prev_w = use.width(g.id);
        if (replaced) {
            // Ends the array before the mark, so the next glyph starts with a matrix of its own.
            close_array();
            body += "EMC\n";
        }
    }
    close_array();
    body += run.embolden > 0 ? "0 Tr\nET\n" : "ET\n";
}

void Surface::image_rgba(uint32_t width, uint32_t height, std::string_view pixels, double x,
                         double y, double w, double h, double opacity) {
    // The buffer may be longer than the picture. It is cut to size below, as `add_rgba` insists on
    // the exact length.
    if (width == 0 || height == 0 || uint64_t(width) * height * 4 > pixels.size()) return;
    if (auto im = add_rgba(width, height, pixels.substr(0, size_t(width) * height * 4)))
        image(*im, x, y, w, h, opacity);
}

// PDF keeps transparency apart from colour, so the pixels are split: a picture of 2 by 1 has 8
// bytes and gives 6 of colour and 2 of alpha. Returns nothing for an empty picture or a length
// that does not fit.
std::optional<Image> Surface::add_rgba(uint32_t width, uint32_t height, std::string_view pixels) {
    if (width == 0 || height == 0 || uint64_t(width) * height * 4 != pixels.size()) return std::nullopt;
    std::string rgb, alpha;
    rgb.reserve(size_t(width) * height * 3);
    alpha.reserve(size_t(width) * height);
    bool opaque = true;
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        rgb.append(pixels.substr(i * 4, 3));
        alpha += pixels[i * 4 + 3];
        if (static_cast<unsigned char>(pixels[i * 4 + 3]) != 255) opaque = false;
    }
    auto& st = *writer_->s_;
    std::string dims = " /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
                       " /BitsPerComponent 8 /Filter /FlateDecode";
    std::string mask;
    // A fully opaque picture gets no mask.
    if (!opaque) {
        st.image_masks.push_back("<< /Type /XObject /Subtype /Image /ColorSpace /DeviceGray" + dims +
                                 "|" + detail::deflate(alpha));
        // No object numbers exist while drawing, so "@n" holds the place of a reference to mask n
        // until `write_resources` fills it in.
        mask = " /SMask @" + std::to_string(st.image_masks.size() - 1);
    }
    st.images.push_back("<< /Type /XObject /Subtype /Image /ColorSpace /DeviceRGB" + dims + mask +
                        "|" + detail::deflate(rgb));
    return Image{uint32_t(st.images.size() - 1), width, height};
}

// The file's bytes are embedded as they are. Just its first three bytes are checked; size and
// component count are the caller's word and must agree with the data. One component means grey and
// three mean RGB.
std::optional<Image> Surface::add_jpeg(std::string_view data, uint32_t width, uint32_t height,
                                       uint32_t components) {
    if (width == 0 || height == 0 || (components != 1 && components != 3) || data.size() < 4 ||
        data.substr(0, 3) != "\xFF\xD8\xFF")
        return std::nullopt;
    auto& st = *writer_->s_;
    st.images.push_back(std::string("<< /Type /XObject /Subtype /Image /ColorSpace ") +
                        (components == 1 ? "/DeviceGray" : "/DeviceRGB") + " /Width " + std::to_string(width) +
                        " /Height " + std::to_string(height) + " /BitsPerComponent 8 /Filter /DCTDecode|" +
                        std::string(data));
    return Image{uint32_t(st.images.size() - 1), width, height};
}

// Takes compressed rows that still have PNG's filter byte in front. Predictor 15 lets the reader
// undo the filters, and the colours and columns tell it the row length: 100 pixels of RGB make 1 +
// 300 bytes. Nothing is decompressed here, so the figures must agree with the data.
std::optional<Image> Surface::add_png_rows(std::string_view zlib, uint32_t width, uint32_t height,
                                           uint32_t components) {
    if (width == 0 || height == 0 || (components != 1 && components != 3) || zlib.size() < 2) return std::nullopt;
    auto& st = *writer_->s_;
    const std::string w = std::to_string(width), c = std::to_string(components);
    st.images.push_back(std::string("<< /Type /XObject /Subtype /Image /ColorSpace ") +
                        (components == 1 ? "/DeviceGray" : "/DeviceRGB") + " /Width " + w + " /Height " +
                        std::to_string(height) + " /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << " +
                        "/Predictor 15 /Colors " + c + " /BitsPerComponent 8 /Columns " + w + " >>|" +
                        std::string(zlib));
    return Image{uint32_t(st.images.size() - 1), width, height};
}

void Surface::image(const Image& im, double x, double y, double w, double h, double opacity) {
    if (im.index >= writer_->s_->images.size()) return;
    save();
    // An image fills the unit square with its top at 1. The negative height turns it upright on
    // the flipped page: with y = 10 and h = 20, its top lands at 30 - 20 = 10 and its bottom at
    // 30.
    content_ += gs_opacity(unit(opacity) * group_opacity(), 1) + num(w) + " 0 0 " + num(-h) +
                ' ' + num(x) + ' ' + num(y + h) + " cm\n/Im" + std::to_string(im.index) + " Do\n";
    restore();
}

// --- serialising ------------------------------------------------------------------------

namespace {

// The objects of the file, numbered from 1 in order of allocation. `alloc` reserves a number
// before the body is known, which lets objects refer to each other in a circle; each number
// reserved must be given its body through `set` before `serialise`.
class Objects {
public:
    uint32_t alloc() {
        bodies_.emplace_back();
        return static_cast<uint32_t>(bodies_.size());
    }
    // `n` must come from `alloc`: the body of object n is at n - 1.
    void set(uint32_t n, std::string body) { bodies_[n - 1] = std::move(body); }
    uint32_t add(std::string body) {
        auto n = alloc();
        set(n, std::move(body));
        return n;
    }
    // The length written is that of the data after compression.
    uint32_t add_stream(std::string dict_inner, std::string data, bool compress) {
        if (compress) {
            data = detail::deflate(data);
            dict_inner += " /Filter /FlateDecode";
        }
        return add("<< " + dict_inner + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                   data + "\nendstream");
    }
    // For data that is compressed already: it names the filter but leaves the bytes alone.
    uint32_t add_deflated(std::string dict_inner, const std::string& data) {
        std::string body = "<< " + dict_inner + " /Filter /FlateDecode /Length " + std::to_string(data.size()) +
                           " >>\nstream\n";
        // The 10 are the bytes of the closing "\nendstream".
        body.reserve(body.size() + data.size() + 10);
        body += data;
        body += "\nendstream";
        return add(std::move(body));
    }
    // The cross-reference table gives each object's byte offset from the start of the file, so
    // nothing may be put in front of this string or changed in it afterwards. An `info` of 0 means
    // there is no such object.
    std::string serialise(const char* version, uint32_t root, uint32_t info) const {
        std::string out = std::string("%PDF-") + version + "\n%\xE2\xE3\xCF\xD3\n";
        // The file in one piece: room for the bodies, their numbers and the
        // cross-reference table taken at once.
        size_t room = out.size() + 256;
        // 48 bytes cover an object's number, the words around its body and its 20-byte line in the
        // table.
        for (const auto& b : bodies_) room += b.size() + 48;
        out.reserve(room);
        std::vector<size_t> offsets;
        offsets.reserve(bodies_.size());
        for (size_t i = 0; i < bodies_.size(); ++i) {
            offsets.push_back(out.size());
            out += std::to_string(i + 1);
            out += " 0 obj\n";
            out += bodies_[i];
            out += "\nendobj\n";
        }
        size_t xref = out.size();
        // The table counts one more than the objects, for entry 0, which heads the list of free
        // ones.
        out += "xref\n0 " + std::to_string(bodies_.size() + 1) + "\n0000000000 65535 f \n";
        char buf[32];
        for (size_t off : offsets) {
            // An entry must be exactly 20 bytes long, as readers seek by multiples of that; the
            // space before the line end is part of it.
            std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", off);
            out += buf;
        }
        out += "trailer\n<< /Size " + std::to_string(bodies_.size() + 1) + " /Root " +
               std::to_string(root) + " 0 R";
        if (info) out += " /Info " + std::to_string(info) + " 0 R";
        out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

private:
    std::vector<std::string> bodies_;
};

std::string ref(uint32_t n) { return std::to_string(n) + " 0 R"; }

// Clamping keeps each field at its fixed width. The time is written as UTC.
std::string date_string(const DateTime& d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d+00'00'", std::clamp(d.year, 0, 9999),
                  std::clamp(d.month, 1, 12), std::clamp(d.day, 1, 31), std::clamp(d.hour, 0, 23),
                  std::clamp(d.minute, 0, 59), std::clamp(d.second, 0, 59));
    return buf;
}

const char* version_text(Version v) {
    switch (v) {
    case Version::V1_4: return "1.4";
    case Version::V1_5: return "1.5";
    case Version::V1_6: return "1.6";
    case Version::V1_7: return "1.7";
    case Version::V2_0: return "2.0";
    }
    return "1.7";
}

const char* tag_name(TagKind k) {
    // Indexed by the enumerator's value, so the order must be that of TagKind, and a new kind
    // needs its name at the same place.
    static const char* names[] = {"P", "H1", "H2", "H3", "H4", "H5", "H6", "Div", "Figure"};
    return names[static_cast<int>(k)];
}

// A six-letter subset tag that differs between fonts of one file.
std::string subset_tag(size_t n) {
    std::string t(6, 'A');
    // Counts in base 26 with the last letter moving fastest: 0 is "AAAAAA", 26 is "AAAABA" and 27
    // is "AAAABB".
    for (int i = 5; i >= 0 && n; --i, n /= 26) t[i] = static_cast<char>('A' + n % 26);
    return t;
}

// The table a reader uses to turn glyph codes back into text when copying or searching. Glyph 36
// standing for "A" gives "<0024> <0041>", and a ligature gives several units on the right.
std::string to_unicode_cmap(const std::map<uint32_t, std::string>& glyphs) {
    static const char* hex = "0123456789ABCDEF";
    std::vector<std::string> entries;
    for (const auto& [g, text] : glyphs) {
        // A glyph without text gets no entry; where it was drawn in a run with texts, it has its
        // own mark in the content.
        if (text.empty() || g > 0xFFFF) continue;
        std::string units = detail::utf16be(text);
        if (units.size() > 512) continue;
        std::string e = "<";
        for (int s = 12; s >= 0; s -= 4) e += hex[(g >> s) & 15];
        e += "> <";
        for (unsigned char c : units) {
            e += hex[c >> 4];
            e += hex[c & 15];
        }
        e += ">\n";
        entries.push_back(std::move(e));
    }
    std::string out =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A CMap block may hold at most 100 entries: 250 make blocks of 100, 100 and 50.
    for (size_t i = 0; i < entries.size(); i += 100) {
        size_t n = std::min<size_t>(100, entries.size() - i);
        out += std::to_string(n) + " beginbfchar\n";
        for (size_t k = 0; k < n; ++k) out += entries[i + k];
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

} // namespace

// --- finishing: the steps of Writer::finish --------------------------------------------

namespace {

// The file being finished: its objects and the numbers of those its parts
// refer to, allocated first in this order.
struct PdfFile {
    // Members are initialised in the order they are declared, so `objs` must stay before the
    // numbers drawn from it. The catalog is object 1, the page tree 2, the shared resources 3, and
    // page p is 4 + p.
    explicit PdfFile(size_t pages)
        : catalog(objs.alloc()), pages_root(objs.alloc()), resources(objs.alloc()) {
        for (size_t i = 0; i < pages; ++i) page_objs.push_back(objs.alloc());
    }
    Objects objs;
    const uint32_t catalog, pages_root, resources;
    std::vector<uint32_t> page_objs;
    uint32_t struct_root = 0;  // none when untagged
    uint32_t outline_root = 0; // none without an outline
};

// The structure element of a tag and, before it, those of its children; the
// marked contents it holds have it as their parent.
uint32_t write_element(PdfFile& f, const Tag& t, uint32_t parent,
                       std::map<std::pair<uint32_t, uint32_t>, uint32_t>& parent_of) {
    // Reserved before the children are written, because they name this element as their parent;
    // the body follows once their numbers are known.
    uint32_t self = f.objs.alloc();
    std::string kids;
    for (const auto& child : t.children) {
        if (const auto* sub = std::get_if<TagBox>(&child)) {
            kids += ref(write_element(f, **sub, self, parent_of)) + ' ';
        } else {
            const auto& id = std::get<ContentId>(child);
            // Content on a page that does not exist is left out of the element.
            if (id.page >= f.page_objs.size()) continue;
            // If two elements claim the same content, the one visited later is recorded as its
            // parent.
            parent_of[{id.page, id.mcid}] = self;
            kids += "<< /Type /MCR /Pg " + ref(f.page_objs[id.page]) + " /MCID " +
                    std::to_string(id.mcid) + " >> ";
        }
    }
    std::string body = std::string("<< /Type /StructElem /S /") + tag_name(t.kind) + " /P " +
                       ref(parent) + " /K [" + kids + "]";
    if (!t.title.empty()) body += " /T " + text_string(t.title);
    if (t.alt) body += " /Alt " + text_string(*t.alt);
    f.objs.set(self, body + " >>");
    return self;
}

} // namespace

core_base::Result<std::string, WriteError> Writer::State::write_fonts(PdfFile& f) {
    std::string font_dict;
    size_t font_no = 0;
    // In the order the fonts were first used ("F0", "F1", ...), not by their
    // addresses, so one document gives the same bytes on every run.
    std::vector<FontUse*> in_use_order(fonts.size());
    // `Surface::glyphs` names fonts "F" and a running number, so the numbers run from 0 without
    // gaps and fill the vector exactly.
    for (auto& [key, use] : fonts) in_use_order[std::stoul(use.name.substr(1))] = &use;
    for (FontUse* used : in_use_order) {
        auto& use = *used;
        auto e = detail::embed(use.font, use.glyphs);
        if (!e) {
            auto err = std::move(e).error();
            // Kind and texts are replaced so that the message names the font: for this kind,
            // WriteError::text returns `detail` as it stands.
            err.kind = WriteError::Finish;
            err.font = use.font;
            err.reason = "its outlines could not be subset";
            err.detail = "font " + use.font->postscript_name + " could not be embedded: " + err.reason;
            return core_base::err(std::move(err));
        }
        const auto& ef = *e;
        // The tag in front of the name marks the font as a subset. Fonts are numbered afresh here,
        // so two fonts with the same PostScript name still differ.
        std::string base = subset_tag(font_no++) + '+' + use.font->postscript_name;
        // From here the objects are written from the inside out, as each refers to the one before:
        // font file, descriptor, glyph font, then the font the pages name. /Length1 is the size
        // before compression, and fonts are compressed whatever the settings say.
        uint32_t file = f.objs.add_stream(
            ef.cff ? "/Subtype /OpenType" : "/Length1 " + std::to_string(ef.file.size()), ef.file, true);
        // A font without a cap height gets its ascent in that place.
        uint32_t descriptor = f.objs.add(
            "<< /Type /FontDescriptor /FontName /" + base + " /Flags 4 /FontBBox [" +
            std::to_string(ef.bbox[0]) + ' ' + std::to_string(ef.bbox[1]) + ' ' +
            std::to_string(ef.bbox[2]) + ' ' + std::to_string(ef.bbox[3]) + "] /ItalicAngle 0 /Ascent " +
            num(ef.ascent) + " /Descent " + num(ef.descent) + " /CapHeight " +
            num(ef.cap_height ? ef.cap_height : ef.ascent) + " /StemV 80 " +
            (ef.cff ? "/FontFile3 " : "/FontFile2 ") + ref(file) + " >>");
        std::string widths = "[";
        // The widths the glyphs were placed with.
        for (const auto& [g, text] : use.glyphs) widths += std::to_string(g) + " [" + num(use.font->width(g)) + "] ";
        widths += ']';
        // Codes, character ids and glyph ids are the same number from end to end, which holds
        // because `embed` kept the ids. TrueType outlines need the identity map stated, CFF ones
        // do not.
        uint32_t cid = f.objs.add(
            std::string("<< /Type /Font /Subtype ") + (ef.cff ? "/CIDFontType0" : "/CIDFontType2") +
            " /BaseFont /" + base +
            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
            ref(descriptor) + " /DW 0 /W " + widths + (ef.cff ? "" : " /CIDToGIDMap /Identity") + " >>");
        uint32_t cmap = f.objs.add_stream("", to_unicode_cmap(use.glyphs), true);
        uint32_t type0 = f.objs.add("<< /Type /Font /Subtype /Type0 /BaseFont /" + base +
                                    " /Encoding /Identity-H /DescendantFonts [" + ref(cid) +
                                    "] /ToUnicode " + ref(cmap) + " >>");
        font_dict += '/' + use.name + ' ' + ref(type0) + ' ';
    }
    return font_dict;
}

// Writes the one resource dictionary that pages and groups share. Everything drawn must be known
// by now, since names from the content that are missing here would point to nothing.
void Writer::State::write_resources(PdfFile& f, const std::string& font_dict) const {
    Objects& objs = f.objs;
    std::string res = "<< /ProcSet [/PDF /Text /ImageB /ImageC]";
    if (!font_dict.empty()) res += " /Font << " + font_dict + ">>";
    if (!gstates.empty()) {
        res += " /ExtGState <<";
        // Indexed by the value of the Blend enumerator, so the order of the two must agree.
        static constexpr const char* blends[] = {
            "Normal", "Multiply", "Screen", "Overlay", "Darken", "Lighten", "ColorDodge", "ColorBurn",
            "HardLight", "SoftLight", "Difference", "Exclusion", "Hue", "Saturation", "Color", "Luminosity"};
        for (const auto& [k, name] : gstates) {
            // "ca" applies to fills and "CA" to strokes.
            res += " /" + name + " << /Type /ExtGState /ca " + num(std::get<0>(k) / 10000.0) + " /CA " +
                   num(std::get<1>(k) / 10000.0);
            if (blended) res += std::string(" /BM /") + blends[size_t(std::get<2>(k))];
            res += " >>";
        }
        res += " >>";
    }
    if (!shadings.empty()) {
        res += " /Shading <<";
        for (size_t i = 0; i < shadings.size(); ++i)
            res += " /Sh" + std::to_string(i) + ' ' + ref(objs.add(shadings[i]));
        res += " >>";
    }
    if (!patterns.empty()) {
        res += " /Pattern <<";
        for (size_t i = 0; i < patterns.size(); ++i)
            res += " /P" + std::to_string(i) + ' ' + ref(objs.add(patterns[i]));
        res += " >>";
    }
    if (!images.empty() || !forms.empty()) {
        std::vector<uint32_t> masks;
        // Masks are written before the images, which need their object numbers.
        for (const auto& m : image_masks) {
            auto bar = m.find('|');
            masks.push_back(objs.add(m.substr(0, bar) + " /Length " + std::to_string(m.size() - bar - 1) +
                                     " >>\nstream\n" + m.substr(bar + 1) + "\nendstream"));
        }
        res += " /XObject <<";
        for (size_t i = 0; i < images.size(); ++i) {
            const auto& im = images[i];
            auto bar = im.find('|');
            std::string dict = im.substr(0, bar);
            // The placeholder ends the dictionary text, so cutting at it loses nothing else. Its 9
            // characters precede the index of the mask.
            if (auto at = dict.find(" /SMask @"); at != std::string::npos) {
                size_t m = std::stoul(dict.substr(at + 9));
                dict = dict.substr(0, at) + " /SMask " + ref(masks[m]);
            }
            res += " /Im" + std::to_string(i) + ' ' +
                   ref(objs.add(dict + " /Length " + std::to_string(im.size() - bar - 1) +
                                " >>\nstream\n" + im.substr(bar + 1) + "\nendstream"));
        }
        // Groups use the pages' resources, this dictionary among them.
        for (size_t i = 0; i < forms.size(); ++i)
            res += " /Fm" + std::to_string(i) + ' ' +
                   ref(objs.add_stream("/Type /XObject /Subtype /Form /BBox [-100000 -100000 100000 100000] "
                                       "/Group << /Type /Group /S /Transparency /I true /CS /DeviceRGB >> "
                                       "/Resources " + ref(f.resources),
                                       forms[i], settings.compress));
        res += " >>";
    }
    objs.set(f.resources, res + " >>");
}

// Elements first, so every marked content knows its parent.
void Writer::State::write_structure_tree(PdfFile& f) const {
    if (!settings.tagged) return;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> parent_of; // (page, mcid) → element
    // Reserved first, as the top elements name it as their parent.
    f.struct_root = f.objs.alloc();
    std::string kids;
    for (const auto& t : tags) kids += ref(write_element(f, t, f.struct_root, parent_of)) + ' ';
    std::string nums;
    uint32_t key = 0;
    // The key equals the page's index, and `write_pages` writes that same index as /StructParents.
    for (size_t p = 0; p < pages.size(); ++p, ++key) {
        const auto& surf = *pages[p].surface;
        std::string arr = "[";
        // The reader looks a parent up by position, so ids that no element holds need a "null" to
        // keep the rest in place. Three ids with the middle one unclaimed give a reference, "null"
        // and a reference.
        for (uint32_t m = 0; m < surf.next_mcid_; ++m) {
            auto it = parent_of.find({static_cast<uint32_t>(p), m});
            arr += it == parent_of.end() ? "null " : ref(it->second) + ' ';
        }
        nums += std::to_string(key) + ' ' + arr + "] ";
    }
    uint32_t parent_tree = f.objs.add("<< /Nums [" + nums + "] >>");
    f.objs.set(f.struct_root, "<< /Type /StructTreeRoot /K [" + kids + "] /ParentTree " +
                                  ref(parent_tree) + " /ParentTreeNextKey " + std::to_string(key) +
                                  " >>");
}

// On a page 842 high, 100 from the top becomes 742 from the bottom. The page must exist, as the
// index is not checked here.
double Writer::State::flip_y(uint32_t page, double y) const {
    return pages[page].surface->height_ - y;
}

std::string Writer::State::dest_of(const PdfFile& f, const Destination& d) const {
    if (d.page >= f.page_objs.size()) return {};
    // The closing null leaves the reader's zoom as it is.
    return '[' + ref(f.page_objs[d.page]) + " /XYZ " + num(d.x) + ' ' + num(flip_y(d.page, d.y)) +
           " null]";
}

// Every page's content stream, compressed when the settings ask: pages left
// open are closed first, pages handed over and not drawn on since come
// compressed from the deflater. A page's drawing is let go as soon as its
// stream is made, and the pages left are compressed a batch at a time, so
// that no more than one batch of them is held twice (drawn and streamed).
std::vector<std::string> Writer::State::page_contents() {
    std::vector<std::string> contents(pages.size());
    // Enough pages for every helper of `deflate_each` to take its share.
    constexpr size_t batch = 64;
    std::vector<size_t> left; // pages of the running batch, compressed here
    std::vector<std::string> rest;
    // Moves the running batch into a vector of its own, since `deflate_each` works on a whole
    // vector, and puts the results back at their pages' places.
    auto compress_left = [&] {
        if (!settings.compress || left.empty()) return;
        rest.resize(left.size());
        for (size_t i = 0; i < left.size(); ++i) rest[i] = std::move(contents[left[i]]);
        detail::deflate_each(rest);
        for (size_t i = 0; i < left.size(); ++i) contents[left[i]] = std::move(rest[i]);
        left.clear();
    };
    for (size_t p = 0; p < pages.size(); ++p) {
        auto& surf = *pages[p].surface;
        // `handed_at` ends before the last page, hence the test of the index.
        const bool handed = deflater && p < handed_at.size() && handed_at[p] != not_handed;
        // Nothing was drawn since the page was handed over, so its compressed stream is final.
        // Taking it may wait for a worker.
        if (handed && surf.content_.empty() && surf.marked_depth_ == 0 && surf.saved_ == 0) {
            contents[p] = deflater->take(p);
            continue;
        }
        while (surf.marked_depth_ > 0) surf.end_marked();
        while (surf.saved_ > 0) surf.pop_transform();
        // The stream handed over ended balanced, so the later drawing can follow it directly. The
        // joined page is compressed again with the batch.
        if (handed) {
            // Drawn on after it was handed over: its stream back, then the rest.
            contents[p] = detail::inflate(deflater->take(p), handed_at[p]);
            contents[p] += surf.content_;
        } else {
            contents[p] = page_stream(surf.height_, surf.content_);
        }
        std::string().swap(surf.content_);
        left.push_back(p);
        if (left.size() == batch) compress_left();
    }
    // The last batch is rarely full: 150 pages compressed here go as 64, 64 and 22.
    compress_left();
    return contents;
}

std::string Writer::State::write_links(PdfFile& f, size_t p) const {
    std::string annots;
    for (const auto& l : pages[p].links) {
        // Flipping swaps the roles of top and bottom: on a page 842 high, a link from 100 to 120
        // gives 722 as the lower edge and 742 as the upper.
        std::string rect = '[' + num(l.left) + ' ' + num(flip_y(p, l.bottom)) + ' ' + num(l.right) +
                           ' ' + num(flip_y(p, l.top)) + ']';
        std::string target;
        if (const auto* d = std::get_if<Destination>(&l.target)) {
            auto dest = dest_of(f, *d);
            // A link to a page that does not exist is left out altogether.
            if (dest.empty()) continue;
            target = "/Dest " + dest;
        } else {
            const auto& uri = std::get<std::string>(l.target);
            // The address is written byte for byte, not as a text string, which could turn it into
            // UTF-16.
            target = "/A << /S /URI /URI " + detail::literal(uri) + " >>";
        }
        annots += ref(f.objs.add("<< /Type /Annot /Subtype /Link /Rect " + rect +
                                 " /Border [0 0 0] " + target + " /Contents " + text_string(l.alt) +
                                 " >>")) + ' ';
    }
    return annots;
}

// Pages, their content and their links.
void Writer::State::write_pages(PdfFile& f) {
    std::vector<std::string> contents = page_contents();
    std::string kids;
    for (size_t p = 0; p < pages.size(); ++p) {
        auto& surf = *pages[p].surface;
        // With compression on, `page_contents` has compressed the streams already, and doing it
        // again would make them unreadable.
        uint32_t stream = settings.compress ? f.objs.add_deflated("", std::move(contents[p]))
                                            : f.objs.add_stream("", std::move(contents[p]), false);
        std::string annots = write_links(f, p);
        std::string page = "<< /Type /Page /Parent " + ref(f.pages_root) + " /MediaBox [0 0 " +
                           num(surf.width_) + ' ' + num(surf.height_) + "] /Resources " +
                           ref(f.resources) + " /Contents " + ref(stream);
        if (!annots.empty()) page += " /Annots [" + annots + "]";
        if (settings.tagged) page += " /StructParents " + std::to_string(p) + " /Tabs /S";
        // The page's number was reserved when the PdfFile was made, so links and structure
        // elements could refer to it before this body existed.
        f.objs.set(f.page_objs[p], page + " >>");
        kids += ref(f.page_objs[p]) + ' ';
    }
    f.objs.set(f.pages_root, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                 std::to_string(pages.size()) + " >>");
}

// Writes the items under `parent`; returns (first, last, visible count).
std::tuple<uint32_t, uint32_t, size_t>
Writer::State::write_outline_level(PdfFile& f, const std::vector<OutlineItem>& items,
                                   uint32_t parent) const {
    // `items` must not be empty, since the first and last numbers are read at the end; both
    // callers test for it. The numbers of the whole level are reserved up front because an item
    // names the one after it.
    std::vector<uint32_t> nums;
    for (size_t i = 0; i < items.size(); ++i) nums.push_back(f.objs.alloc());
    // Items are written as open, so all descendants count as visible: two items, the first with
    // three children, give 5.
    size_t count = items.size();
    for (size_t i = 0; i < items.size(); ++i) {
        std::string body = "<< /Title " + text_string(items[i].title) + " /Parent " + ref(parent);
        if (i > 0) body += " /Prev " + ref(nums[i - 1]);
        if (i + 1 < items.size()) body += " /Next " + ref(nums[i + 1]);
        auto dest = dest_of(f, items[i].dest);
        // An item whose page is missing keeps its title and its children but leads nowhere.
        if (!dest.empty()) body += " /Dest " + dest;
        if (!items[i].children.empty()) {
            auto [first, last, n] = write_outline_level(f, items[i].children, nums[i]);
            body += " /First " + ref(first) + " /Last " + ref(last) + " /Count " +
                    std::to_string(n);
            count += n;
        }
        f.objs.set(nums[i], body + " >>");
    }
    return std::make_tuple(nums.front(), nums.back(), count);
}

void Writer::State::write_outline(PdfFile& f) const {
    // The root number stays 0, which tells `write_catalog` to leave the outline out.
    if (outline.empty()) return;
    f.outline_root = f.objs.alloc();
    auto [first, last, n] = write_outline_level(f, outline, f.outline_root);
    f.objs.set(f.outline_root, "<< /Type /Outlines /First " + ref(first) + " /Last " + ref(last) +
                                   " /Count " + std::to_string(n) + " >>");
}

// Runs after the structure tree and the outline, as it reads the root numbers those steps store in
// `f`.
void Writer::State::write_catalog(PdfFile& f) const {
    std::string cat = "<< /Type /Catalog /Pages " + ref(f.pages_root);
    if (f.outline_root) cat += " /Outlines " + ref(f.outline_root);
    if (settings.tagged)
        cat += " /StructTreeRoot " + ref(f.struct_root) + " /MarkInfo << /Marked true >>";
    if (language) cat += " /Lang " + text_string(*language);
    f.objs.set(f.catalog, cat + " >>");
}

// The document information dictionary; none when it would be empty.
uint32_t Writer::State::write_info(PdfFile& f) const {
    const auto& in = info;
    std::string dict;
    // Values that are unset or empty give no entry.
    auto entry = [&](const char* key, const std::optional<std::string>& v) {
        if (v && !v->empty()) dict += std::string(" /") + key + ' ' + text_string(*v);
    };
    entry("Title", in.title);
    // Authors share one entry, joined by commas, with empty names passed over.
    std::string authors;
    for (const auto& a : in.authors) {
        if (a.empty()) continue;
        if (!authors.empty()) authors += ", ";
        authors += a;
    }
    if (!authors.empty()) entry("Author", authors);
    entry("Subject", in.subject);
    entry("Keywords", in.keywords);
    entry("Creator", in.creator);
    entry("Producer", in.producer);
    if (in.created) dict += " /CreationDate " + detail::literal(date_string(*in.created));
    if (in.modified) dict += " /ModDate " + detail::literal(date_string(*in.modified));
    // 0 is not a valid object number here, so `serialise` takes it to mean no information
    // dictionary.
    return dict.empty() ? 0 : f.objs.add("<<" + dict + " >>");
}

// Ends the document and uses the writer up: page contents are moved out along the way, so it can
// run once. Fonts come first because the resources list them and because they are the step that
// can report an error.
core_base::Result<std::string, WriteError> Writer::finish() && {
    State& st = *s_;
#if defined(__GLIBC__)
    // Every page is drawn by now and what it was drawn from mostly freed, in
    // blocks the allocator would keep for the process. They go back to the
    // system before the fonts are cut and the file is put together, so the
    // file's bytes are not added on top of the freed pages at the export's
    // peak.
    malloc_trim(0);
#endif
    // Groups left open are closed before the resources name them.
    for (auto& page : st.pages)
        while (!page.surface->groups_.empty()) page.surface->end_group(Blend::Normal);
    // Made once all pages exist, since it reserves a number for each. Closing the groups had to
    // come earlier, as that can still add forms and graphics states.
    PdfFile file(st.pages.size());
    auto font_dict = st.write_fonts(file);
    if (!font_dict) return std::move(font_dict).take_err();
    st.write_resources(file, *font_dict);
    st.write_structure_tree(file);
    st.write_pages(file);
    st.write_outline(file);
    st.write_catalog(file);
    const uint32_t info = st.write_info(file);
    return file.objs.serialise(version_text(st.settings.version), file.catalog, info);
}

} // namespace drevik_pdf::write
