#pragma once
// Paragraphs: UTF-8 text, formatting runs tiling it, inline objects standing on
// U+FFFC characters, and a change stamp drawn from the global counter REV.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <utility>
#include <vector>

#include "scribola_doc/boxed.hpp"
#include "scribola_doc/control.hpp"
#include "scribola_doc/drawing.hpp"
#include "scribola_doc/legacy_form.hpp"
#include "scribola_doc/math.hpp"
#include "scribola_doc/pos.hpp"
#include "scribola_doc/props.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_doc/wrap.hpp"

namespace scribola_doc::para {

// The engine-wide paragraph revision counter. Starts at 1; a stamp is the value
// before an atomic add, so stamps are unique and never 0.
extern std::atomic<std::uint64_t> REV;
std::uint64_t next_rev();

// The placeholder character of inline objects, U+FFFC.
inline constexpr std::string_view OBJ = "\xEF\xBF\xBC";

struct AltText {
    std::string text;
    std::string title;
    bool decorative = false;
    // Nothing stated: no text, no title, not decorative.
    bool is_empty() const { return text.empty() && title.empty() && !decorative; }
    bool operator==(const AltText&) const = default;
};

using wrap::FloatAlign;
using wrap::RelativeFrom;
using wrap::WrapMode;
using wrap::WrapPolygon;
using wrap::WrapText;

// An object's turn and mirroring as drawing applies them.
struct Spin {
    float angle = 0; // degrees, in [0, 360)
    bool flip_h = false, flip_v = false;
    bool operator==(const Spin&) const = default;
};

// Where a picture, drawing, shape or group sits: in the line (wrap Inline) or
// floating, placed against a reference with text wrapping round it.
// Every inline object holds one; its special members are compiled once, in the library.
struct Float {
    Float();
    Float(const Float&);
    Float(Float&&) noexcept;
    Float& operator=(const Float&);
    Float& operator=(Float&&) noexcept;
    ~Float();
    WrapMode wrap = WrapMode::Inline;
    WrapText wrap_text = WrapText::BothSides;
    RelativeFrom h_rel = RelativeFrom::Column, v_rel = RelativeFrom::Paragraph;
    float x = 0, y = 0;
    // An alignment takes the place of the offset on its axis.
    std::optional<FloatAlign> h_align, v_align;
    float dist = 0, dist_top = 0, dist_bottom = 0;
    std::array<float, 4> effect{}; // left, top, right, bottom
    float rot = 0;                 // degrees
    bool flip_h = false, flip_v = false;
    Shared<WrapPolygon> wrap_polygon;
    AltText alt;
    bool hidden = false;
    bool outside_cell = false;
    std::uint32_t z = 0;

    // The turn reduced into [0, 360) (0 when not finite) with the two flips.
    Spin spin() const;
    // How far the object's effects (shadows, glows) reach beyond its frame, left,
    // top, right and bottom: each finite value clamped to 0..1584 points, else 0.
    std::array<float, 4> effect_extent() const;
    // How much the upright box around the turned object exceeds the object on
    // each side (horizontal, vertical), in points; negative where it is narrower.
    std::pair<float, float> spin_pad(float width, float height) const;
    bool operator==(const Float&) const;
};

struct CanvasStyle {
    std::optional<drawing::Fill> fill;
    std::optional<props::Rgb> stroke;
    float stroke_width = 0;
    bool operator==(const CanvasStyle&) const = default;
};

enum class NoteKind : std::uint8_t { Footnote, Endnote };
enum class PTabAlign : std::uint8_t { Left, Center, Right };
enum class PTabBase : std::uint8_t { Margin, Indent };
enum class RubyAlign : std::uint8_t {
    Center,
    DistributeLetter,
    DistributeSpace,
    Left,
    Right,
    RightVertical
};
std::optional<PTabAlign> ptab_align_from_ooxml(std::string_view name);
std::optional<PTabBase> ptab_base_from_ooxml(std::string_view name);
std::optional<RubyAlign> ruby_align_from_ooxml(std::string_view name);

struct GroupChild;

// A picture in the text. It stands outside `InlineObject`, which names it
// `Image`: as the first of its kinds it is what a new object holds, and
// clang judges a nested class with member initialisers not default-
// constructible until the class around it is complete, which left the
// object without a default constructor there.
struct InlineImage {
    std::string media;
    float w = 0, h = 0;
    std::string alt{};
    Float float_{};
    float crop[4] = {0, 0, 0, 0};
    Shared<drawing::Embedded> ole{};
    // The address of the picture a file links to instead of holding it:
    // kept as written, so that saving gives the link back, and never
    // fetched.
    std::string link{};
    bool operator==(const InlineImage&) const = default;
};

struct InlineObject {
    using Image = InlineImage;
    struct Graphic {
        float w = 0, h = 0;
        std::string alt;
        Float float_;
        Shared<drawing::Graphic> graphic;
        bool operator==(const Graphic&) const = default;
    };
    struct Shape {
        drawing::ShapeKind kind = drawing::ShapeKind::Rectangle;
        float w = 0, h = 0;
        std::optional<drawing::Fill> fill;
        std::optional<props::Rgb> stroke;
        float stroke_width = 0;
        Float float_;
        std::optional<std::uint32_t> story;
        Shared<drawing::Freeform> freeform;
        drawing::ShapeEffects effects;
        drawing::ShapeExtra extra;
        bool operator==(const Shape&) const = default;
    };
    struct Group {
        float w = 0, h = 0;
        Float float_;
        float ch_w = 0, ch_h = 0;
        std::vector<GroupChild> children;
        std::optional<CanvasStyle> canvas;
        bool operator==(const Group&) const;
    };
    struct Field {
        std::string instr, result;
        bool locked = false, dirty = false, code = false;
        std::string form{};
        bool operator==(const Field&) const = default;
    };
    struct FieldStart {
        std::string instr;
        bool locked = false, dirty = false;
        bool operator==(const FieldStart&) const = default;
    };
    struct FieldEnd {
        bool operator==(const FieldEnd&) const = default;
    };
    struct ControlStart {
        Boxed<ContentControl> control;
        bool operator==(const ControlStart&) const = default;
    };
    struct ControlEnd {
        bool operator==(const ControlEnd&) const = default;
    };
    struct NoteRef {
        NoteKind kind = NoteKind::Footnote;
        std::uint32_t id = 0;
        std::string custom;
        bool operator==(const NoteRef&) const = default;
    };
    struct BookmarkStart {
        std::string name;
        bool operator==(const BookmarkStart&) const = default;
    };
    struct BookmarkEnd {
        std::string name;
        bool operator==(const BookmarkEnd&) const = default;
    };
    struct CommentStart {
        std::uint32_t id = 0;
        bool operator==(const CommentStart&) const = default;
    };
    struct CommentEnd {
        std::uint32_t id = 0;
        bool operator==(const CommentEnd&) const = default;
    };
    struct PermStart {
        std::uint32_t id = 0;
        std::string group, editor;
        bool operator==(const PermStart&) const = default;
    };
    struct PermEnd {
        std::uint32_t id = 0;
        bool operator==(const PermEnd&) const = default;
    };
    struct Equation {
        std::string linear;
        bool display = false;
        std::optional<math::Math> math{};
        bool operator==(const Equation&) const = default;
    };
    struct Ruby {
        std::string base, ruby;
        RubyAlign align = RubyAlign::Center;
        float size = 0, raise = 0, base_size = 0;
        std::string lang;
        Boxed<props::CharProps> props;
        bool operator==(const Ruby&) const = default;
    };
    struct PositionalTab {
        PTabAlign align = PTabAlign::Left;
        PTabBase relative_to = PTabBase::Margin;
        props::TabLeader leader = props::TabLeader::None;
        bool operator==(const PositionalTab&) const = default;
    };
    struct Opaque {
        std::string format, xml, text;
        bool operator==(const Opaque&) const = default;
    };

    std::variant<Image, Graphic, Shape, Group, Field, FieldStart, FieldEnd, ControlStart,
                 ControlEnd, NoteRef, BookmarkStart, BookmarkEnd, CommentStart, CommentEnd,
                 PermStart, PermEnd, Equation, Ruby, PositionalTab, Opaque>
        v;

    InlineObject() = default;
    InlineObject(const InlineObject&);
    InlineObject(InlineObject&&) noexcept;
    InlineObject& operator=(const InlineObject&);
    InlineObject& operator=(InlineObject&&) noexcept;
    ~InlineObject();
    template <class T> InlineObject(T x) : v(std::move(x)) {}
    template <class T> bool is() const { return std::holds_alternative<T>(v); }
    template <class T> T* as() { return std::get_if<T>(&v); }
    template <class T> const T* as() const { return std::get_if<T>(&v); }
    // The name of the variant in the JSON form ("image", "controlStart", ...).
    std::string_view type_name() const;
    // The legacy form of a field that keeps form data; none for anything else.
    std::optional<LegacyForm> legacy_form() const;

    // Ids of the text-box parts the object holds.
    std::vector<std::uint32_t> text_boxes() const;
    // The `story` slots that can hold a text box, set or not.
    std::vector<std::optional<std::uint32_t>*> text_box_slots();
    struct Rect {
        float x, y, w, h;
        const InlineObject* obj;
    };
    // Where the members of a group lie when it occupies the given box.
    std::vector<Rect> group_rects(float x, float y, float w, float h) const;
    bool set_alt_text(std::string_view text);
    bool is_decorative() const;
    static InlineObject note_separator(bool continuation);

    bool operator==(const InlineObject&) const;
};

struct GroupChild {
    float x = 0, y = 0;
    InlineObject obj;
    bool operator==(const GroupChild&) const = default;
};

// What an inline object stands for in a paragraph's text views: a field's
// result, an equation's linear text, a ruby base, a tab for a positional tab,
// an opaque object's text; nothing for every other object.
std::string_view object_text(const InlineObject& obj);

struct Run {
    std::size_t len = 0;
    props::CharProps props;
    bool operator==(const Run&) const = default;
};

using CharChange = std::function<void(props::CharProps&)>;

struct Paragraph {
    std::string text;
    std::vector<Run> runs;
    props::ParaProps props;
    props::CharProps mark;
    std::vector<InlineObject> objects;
    Boxed<section::SectionProps> section;
    std::uint64_t rev = 0;

    // An empty paragraph with a fresh stamp.
    Paragraph();
    Paragraph(const Paragraph&);
    Paragraph(Paragraph&&) noexcept;
    Paragraph& operator=(const Paragraph&);
    Paragraph& operator=(Paragraph&&) noexcept;
    ~Paragraph();
    static Paragraph with_text(std::string_view text, props::CharProps props);
    static Paragraph styled(Paragraph p, std::string_view style);

    DocResult<std::size_t> insert_text(std::size_t at, std::string_view text,
                                       const props::CharProps& props);
    DocStatus delete_(std::size_t a, std::size_t b);
    DocStatus delete_except(std::size_t a, std::size_t b, const std::vector<std::size_t>& keep);
    DocResult<Paragraph> split_off(std::size_t at);
    void append(Paragraph other);
    DocStatus format(std::size_t a, std::size_t b, const CharChange& change);
    void normalize();
    const props::CharProps& props_at(std::size_t at) const;

    DocStatus insert_object(std::size_t at, InlineObject obj, const props::CharProps& props);
    const InlineObject* object_at(std::size_t at) const;
    InlineObject* object_at_mut(std::size_t at);
    std::vector<std::size_t> object_offsets() const;

    // Whether `at` is within the text and on a character boundary.
    bool is_boundary(std::size_t at) const;

    // ---- text views and boundaries (boundaries.cpp) ----
    // Offsets are clamped to the text and moved back to a character start.
    // The text with each object's U+FFFC spelled out as the object's text.
    std::string plain_text() const;
    // The plain text with symbol-font codes shown as the characters they depict.
    std::string shown_text() const;
    // The plain text without the characters that start inside any range.
    std::string text_without(std::vector<std::pair<std::size_t, std::size_t>> ranges) const;
    // The byte ranges of the runs marked deleted, one per run, in order.
    std::vector<std::pair<std::size_t, std::size_t>> deleted_ranges() const;
    // Where the word before `at` starts (its trailing spaces and punctuation skipped).
    std::size_t word_start(std::size_t at) const;
    // Where the next word starts, or where a word or punctuation mark ends.
    std::size_t word_end(std::size_t at) const;
    // The word at `at` with the spaces after it.
    std::pair<std::size_t, std::size_t> word_at(std::size_t at) const;
    std::pair<std::size_t, std::size_t> sentence_at(std::size_t at) const;
    // The next or previous boundary of a character cluster.
    std::size_t next_boundary(std::size_t at) const;
    std::size_t prev_boundary(std::size_t at) const;
    // Where the text that one Backspace at `at` removes starts.
    std::size_t backspace_from(std::size_t at) const;
    // Takes a fresh stamp from REV.
    void touch() { rev = next_rev(); }
    bool has_control_marker() const;

    // Equality leaves the stamp out.
    bool operator==(const Paragraph& o) const;

private:
    void place_run(std::size_t at, std::size_t len, const props::CharProps& props);
    // The run that text typed at `at` in `props` simply lengthens, if any.
    Run* run_taking(std::size_t at, const props::CharProps& props);
    std::size_t objects_before(std::size_t at) const;
};

} // namespace scribola_doc::para

namespace scribola_doc {
using para::InlineObject;
using para::Paragraph;
using para::Run;
} // namespace scribola_doc
