#pragma once
// A PDF document writer: objects and cross references, compressed content
// streams, paths, clips, transforms, opacity, shadings, embedded subset fonts
// with text extraction maps, marked content, a structure tree, an outline and
// link annotations. One `Writer` builds one document in memory; `finish`
// serialises it into bytes.
#include <core_base/result.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace drevik_pdf::write {

// --- errors ------------------------------------------------------------------

struct FontSource;
// An embeddable font: the face's bytes, its index in a collection and its
// variation coordinates; shared by every page that draws with it.
using Font = std::shared_ptr<const FontSource>;

struct WriteError {
    enum Kind : uint8_t {
        Config,
        Finish,
        Internal,
        FontTooLarge,
        BadVariations,
        FontAlloc,
        FontUnreadable,
        PrintProfile,
    };
    Kind kind = Internal;
    std::string detail{}; // the writer's own report (Config, Finish) or the internal text
    Font font{};          // the font that could not be embedded, when that was the failure
    std::string reason{}; // why that font could not be embedded

    std::string text() const;
};

constexpr uint64_t max_font_bytes = 536870912;
constexpr size_t max_variations = 256;

struct Variation {
    uint32_t axis = 0; // OpenType axis tag
    float value = 0;
};

// Refuses font data past the embedding limit and coordinate lists that are too
// long or hold a value that is not finite.
core_base::Result<void, WriteError> check_font_limits(uint64_t bytes,
                                                      const std::vector<Variation>* variations);

// An embeddable font over a copy of the bytes. Refuses data that are not a
// face at `index`, or whose variation coordinates cannot be applied.
core_base::Result<Font, WriteError> font(std::string_view bytes, uint32_t index,
                                         const std::optional<std::vector<Variation>>& variations);

// Subsets the font as `finish` would, for a handful of glyphs: a font that
// passes here embeds.
core_base::Result<void, WriteError> trial_subset(const Font& font);

// --- document settings and information -----------------------------------------

enum class Version : uint8_t { V1_4, V1_5, V1_6, V1_7, V2_0 };

struct Settings {
    Version version = Version::V1_7;
    bool tagged = false;
    bool compress = true;
};

struct DateTime {
    int year = 1970; // 0..9999
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Empty texts and an empty list count as absent.
struct DocInfo {
    std::vector<std::string> authors;
    std::optional<std::string> creator;
    std::optional<std::string> producer;
    std::optional<std::string> title;
    std::optional<std::string> subject;
    std::optional<std::string> keywords;
    std::optional<DateTime> created;
    std::optional<DateTime> modified;
};

// --- drawing ----------------------------------------------------------------------

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// A path in page coordinates: points, origin at the top-left corner, y down.
class Path {
public:
    void move_to(double x, double y);
    void line_to(double x, double y);
    void quad_to(double cx, double cy, double x, double y);
    void curve_to(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void close();
    void rect(double x, double y, double w, double h);
    bool empty() const { return ops_.empty(); }
    const std::string& ops() const { return ops_; }

private:
    std::string ops_;
    double cx_ = 0, cy_ = 0; // current point, for quadratic segments
};

enum class FillRule : uint8_t { NonZero, EvenOdd };
enum class Cap : uint8_t { Butt, Round, Square };
enum class Join : uint8_t { Miter, Round, Bevel };

struct Stop {
    double offset = 0;
    Rgb color;
};

struct Axial {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<Stop> stops;
};

struct Radial {
    double x0 = 0, y0 = 0, r0 = 0, x1 = 0, y1 = 0, r1 = 0;
    std::vector<Stop> stops;
};

using Paint = std::variant<Rgb, Axial, Radial>;

// A gradient paint strokes through a shading pattern set in the page's
// coordinates where the line is drawn.
struct Stroke {
    Paint paint = Rgb{};
    double width = 1;
    double miter_limit = 10;
    Cap cap = Cap::Butt;
    Join join = Join::Miter;
    double opacity = 1;
    std::vector<double> dash;
    double dash_offset = 0;
};

// One positioned glyph of a run; x and y are the pen position on the baseline.
struct Glyph {
    uint32_t id = 0;
    double x = 0, y = 0;
};

struct GlyphRun {
    Font font;
    double size = 12;
    double h_scale = 1;  // horizontal scale of the glyphs
    double skew = 0;     // slant of synthetic italics (x shift per unit of height)
    double embolden = 0; // stroke width of synthetic bold, points (0: none)
    Rgb color;
    double opacity = 1;
    std::vector<Glyph> glyphs;
    // The text each glyph stands for, one entry per glyph (empty: none, as for
    // the second glyph of a cluster). The first text met for a glyph of a font
    // goes into the font's extraction map; a glyph whose text differs from its
    // map entry carries its own replacement text. No entries: the map alone.
    std::vector<std::string> texts;
};

// Marked content: identifies content of a page for the structure tree.
struct ContentId {
    uint32_t page = 0;
    uint32_t mcid = 0;
    bool operator==(const ContentId&) const = default;
};

class Writer;

// An image object of the document, written once however often pages draw it.
struct Image {
    uint32_t index = 0;
    uint32_t width = 0, height = 0;
    bool operator==(const Image&) const = default;
};

// The blend modes of the PDF imaging model, in its order.
enum class Blend : uint8_t {
    Normal, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn,
    HardLight, SoftLight, Difference, Exclusion, Hue, Saturation, Color, Luminosity
};

// The drawing surface of one page; coordinates in points, y down.
class Surface {
public:
    void push_transform(double a, double b, double c, double d, double e, double f);
    void pop_transform();
    void push_clip(const Path& path, FillRule rule = FillRule::NonZero);
    void pop_clip();
    // Everything drawn until the pop is drawn with this opacity as well.
    void push_opacity(double opacity);
    void pop_opacity();
    // Everything drawn until the pop is blended with what lies below it by
    // the mode (the innermost mode holds).
    void push_blend(Blend mode);
    void pop_blend();
    // Everything drawn until the matching end_group is drawn as a
    // transparency group of its own, over a transparent backdrop (an
    // isolated group), which then goes onto what lies below it by the mode
    // and with the opacity. Groups nest; one left open when the page ends is
    // closed plainly.
    void begin_group();
    void end_group(Blend mode, double opacity = 1);

    void fill(const Path& path, const Paint& paint, double opacity = 1,
              FillRule rule = FillRule::NonZero);
    void stroke(const Path& path, const Stroke& stroke);
    void glyphs(const GlyphRun& run);
    // An image of 8-bit RGBA pixels (straight alpha) drawn into the rectangle.
    void image_rgba(uint32_t width, uint32_t height, std::string_view pixels, double x, double y,
                    double w, double h, double opacity = 1);
    // An image object of the document from 8-bit RGBA pixels (straight alpha);
    // none when the size and the pixels disagree.
    std::optional<Image> add_rgba(uint32_t width, uint32_t height, std::string_view pixels);
    // An image object holding JPEG data as they are (DCT-coded 8-bit grey or
    // RGB, the given size and components); none for other data.
    std::optional<Image> add_jpeg(std::string_view data, uint32_t width, uint32_t height,
                                  uint32_t components);
    // An image object holding zlib data as they are: 8-bit grey (1
    // component) or RGB (3) rows, each led by its PNG filter byte, as a PNG
    // file's image data hold them; none for other sizes or components.
    std::optional<Image> add_png_rows(std::string_view zlib, uint32_t width, uint32_t height,
                                      uint32_t components);
    // Draws an image object of this writer into the rectangle.
    void image(const Image& image, double x, double y, double w, double h, double opacity = 1);

    // Marked content, written only when the document is tagged.
    ContentId begin_span();
    ContentId begin_other();
    void begin_artifact();
    void begin_watermark_artifact();
    void end_marked();

    double width() const { return width_; }
    double height() const { return height_; }

private:
    friend class Writer;
    Surface(Writer* w, uint32_t page, double width, double height)
        : writer_(w), page_(page), width_(width), height_(height), ctm_{1, 0, 0, -1, 0, height} {}
    std::string gs_opacity(double fill, double stroke);
    void color(const Rgb& c, bool stroke);
    double group_opacity() const;
    ContentId begin_content(const char* tag);
    void save();
    void restore();

    Writer* writer_;
    uint32_t page_;
    double width_, height_;
    std::string content_;
    uint32_t next_mcid_ = 0;
    int marked_depth_ = 0;
    int saved_ = 0;
    std::vector<double> opacity_;  // opacities of the open groups
    std::vector<Blend> blend_;     // blend modes of the open groups
    bool opacity_set_ = false;     // whether the state's opacity is not 1 or its blend not normal
    std::vector<bool> saved_opacity_set_;
    // The transformation from what is drawn to the stream's own coordinates
    // (the page's, or a group's), which a pattern's matrix must give; one
    // saved for each open save.
    using Matrix = std::array<double, 6>;
    Matrix ctm_;
    std::vector<Matrix> saved_ctm_;
    // What an open transparency group set aside: the content and state of
    // the stream it was begun in.
    struct OpenGroup {
        std::string content;
        int saved = 0;
        std::vector<double> opacity;
        std::vector<Blend> blend;
        bool opacity_set = false;
        std::vector<bool> saved_opacity_set;
        Matrix ctm;
        std::vector<Matrix> saved_ctm;
    };
    std::vector<OpenGroup> groups_;
};

// --- structure, outline, links ------------------------------------------------------

enum class TagKind : uint8_t { P, H1, H2, H3, H4, H5, H6, Div, Figure };

struct Tag;
// A child tag, held apart: nearly every child is a marked content (a long
// paragraph's tag has one a line), and a child costs what its largest kind
// does. Copies are deep.
class TagBox {
public:
    TagBox();
    TagBox(Tag t); // a tag is a child as it stands
    TagBox(const TagBox& o);
    TagBox(TagBox&& o) noexcept = default;
    TagBox& operator=(const TagBox& o);
    TagBox& operator=(TagBox&& o) noexcept = default;
    ~TagBox();
    const Tag& operator*() const { return *p_; }
    Tag& operator*() { return *p_; }
    const Tag* operator->() const { return p_.get(); }
    Tag* operator->() { return p_.get(); }

private:
    std::unique_ptr<Tag> p_;
};
using TagChild = std::variant<TagBox, ContentId>;
struct Tag {
    TagKind kind = TagKind::P;
    std::string title; // written as /T when not empty
    std::optional<std::string> alt;
    std::vector<TagChild> children;
};
inline TagBox::TagBox() : p_(std::make_unique<Tag>()) {}
inline TagBox::TagBox(Tag t) : p_(std::make_unique<Tag>(std::move(t))) {}
inline TagBox::TagBox(const TagBox& o) : p_(std::make_unique<Tag>(*o)) {}
inline TagBox& TagBox::operator=(const TagBox& o) {
    if (this != &o) p_ = std::make_unique<Tag>(*o);
    return *this;
}
inline TagBox::~TagBox() = default;

struct Destination {
    uint32_t page = 0; // index of the page in the document
    double x = 0, y = 0; // point on the page, y down
};

struct OutlineItem {
    std::string title;
    Destination dest;
    std::vector<OutlineItem> children;
};

struct Link {
    double left = 0, top = 0, right = 0, bottom = 0; // page points, y down
    std::variant<Destination, std::string> target; // a destination or a URI
    std::string alt; // the annotation's description
};

// --- the document ----------------------------------------------------------------------

class Writer {
public:
    static Writer new_with_language(Settings settings, DocInfo info,
                                    std::optional<std::string> language);
    Writer(Writer&&) noexcept;
    Writer& operator=(Writer&&) noexcept;
    ~Writer();

    // Starts a page of the given size in points; the surface stays valid until
    // the next page starts or the writer is finished.
    Surface& start_page(double width, double height);
    uint32_t page_count() const;
    void add_link(uint32_t page, Link link);
    void set_outline(std::vector<OutlineItem> items);
    void set_tag_tree(std::vector<Tag> tags);
    bool tagged() const;

    core_base::Result<std::string, WriteError> finish() &&;

private:
    friend class Surface;
    struct State;
    explicit Writer(std::unique_ptr<State> s);
    // Gives the pages drawn so far to be compressed while the rest are drawn.
    void hand_over_drawn_pages();
    std::unique_ptr<State> s_;
};

} // namespace drevik_pdf::write
