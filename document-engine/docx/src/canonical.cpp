/*
 * Turns document model values into text with one fixed spelling, and hashes that text into a
 * fingerprint for a list of building blocks. The print functions each make a short-lived Printer
 * over the caller's sink and call put, whose overloads work down from records through containers
 * to scalars and write as they go, with nothing held back or reread. The text itself is the
 * contract: names, field order, spacing and number forms reach the hash, so changing one of them
 * changes the fingerprint of unchanged content.
 */
#include "canonical.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "scribola_doc/chart.hpp"
#include "scribola_doc/connector.hpp"
#include "scribola_doc/fill.hpp"
#include "scribola_doc/freeform.hpp"
#include "scribola_doc/graphic.hpp"
#include "scribola_doc/line_dash.hpp"
#include "scribola_doc/smart_art.hpp"
#include "scribola_doc/table.hpp"

namespace scribola_docx::canon {
namespace {

namespace d = scribola_doc;
using d::Rgb;

// Variant names of the enumerations the model names only in its JSON form
// (lower camel case); the canonical text spells them in upper camel case.
constexpr std::array<std::string_view, 5> SECTION_START = {"NextPage", "Continuous", "EvenPage", "OddPage",
                                                           "NextColumn"};
// Position matters in these tables, since named uses the enumerator's numeric value as the index.
// A new enumerator has to take the same place here as in its enumeration, or the names after it
// shift.
constexpr std::array<std::string_view, 4> PAGE_VALIGN = {"Top", "Center", "Justify", "Bottom"};
constexpr std::array<std::string_view, 4> CONTROL_LOCK = {"Unlocked", "SdtLocked", "ContentLocked",
                                                          "SdtContentLocked"};
constexpr std::array<std::string_view, 2> NOTE_KIND = {"Footnote", "Endnote"};
constexpr std::array<std::string_view, 3> PTAB_ALIGN = {"Left", "Center", "Right"};
constexpr std::array<std::string_view, 2> PTAB_BASE = {"Margin", "Indent"};
constexpr std::array<std::string_view, 6> RUBY_ALIGN = {"Center", "DistributeLetter", "DistributeSpace",
                                                        "Left",   "Right",            "RightVertical"};

// Holds nothing but the sink, so a value's text doesn't depend on what was printed before it.
// Because the overloads are members, each body can call the others whatever their order in the
// class, which lets blocks, tables and inline objects nest in one another. A new model type needs
// its own put, and its name and fields become part of the output.
class Printer {
public:
    explicit Printer(visit::TextSink& out) : out_(out) {}

    // Writes text as it is, without quotes or escapes. It serves punctuation and names; text from
    // the document goes through put instead.
    void s(std::string_view t) { out_.write_str(t); }

    // One record with named fields: "Name { a: 1, b: 2 }".
    class Rec {
    public:
        // The name and opening brace go out at once and the destructor writes the closing brace.
        // Used as an unnamed temporary, the record therefore closes at the end of the full
        // statement, after the last chained field. Kept in a named variable it would stay open
        // until its scope ends, and later output would land inside the braces.
        Rec(Printer& p, std::string_view name) : p_(p) {
            p_.s(name);
            p_.s(" { ");
        }
        // Writes the separator before a field rather than after it, so the last field needs no
        // special case. A value that is itself a record opens and closes fully inside put, so
        // records nest without any depth count.
        template <class T> Rec& f(std::string_view name, const T& v) {
            if (!first_)
                p_.s(", ");
            first_ = false;
            p_.s(name);
            p_.s(": ");
            p_.put(v);
            return *this;
        }
        // A field added after prints were stored: left out while unset, so
        // that the prints of what lacks it stay the same.
        template <class T> Rec& f_set(std::string_view name, const std::optional<T>& v) {
            // Hands over the optional itself, not its content, so a set field reads Some(...) like
            // one written by f. When unset, first_ isn't touched either, and a following field
            // still gets the right separator.
            return v ? f(name, v) : *this;
        }
        ~Rec() { p_.s(" }"); }
        // A copy would run the destructor a second time and write a second closing brace.
        Rec(const Rec&) = delete;
        Rec& operator=(const Rec&) = delete;

    private:
        Printer& p_;
        bool first_ = true;
    };
    // Returning by value works without a copy or move constructor because the result is built
    // directly in the caller's temporary.
    Rec rec(std::string_view name) { return Rec(*this, name); }

    // A variant or record with unnamed values: "Name(a, b)".
    template <class... T> void tuple(std::string_view name, const T&... v) {
        s(name);
        s("(");
        // The fold over the comma operator runs left to right, so the values come out in argument
        // order with a separator before each but the first. With two values 1 and 2 the result is
        // Name(1, 2), and with none it is Name().
        bool first = true;
        ((first ? void() : s(", "), first = false, put(v)), ...);
        s(")");
    }

    // Prints an enumerator by its place in a name table. The names may be in lower or upper camel
    // case, since camel brings both to the same form.
    template <std::size_t N> void named(const std::array<std::string_view, N>& names, std::size_t i) {
        // A value beyond the table is printed as its number, so it still shows in the text and no
        // element past the end is read. A table of 4 names given the value 6 prints 6.
        if (i >= N) {
            put(static_cast<std::uint64_t>(i));
            return;
        }
        camel(names[i]);
    }
    // Raises only an ASCII first letter and leaves the rest, so nextPage becomes NextPage and
    // NextPage stays the same.
    void camel(std::string_view name) {
        // With an empty name there is no first character to read, and substr(1) would throw.
        if (name.empty())
            return;
        char first = name[0];
        if (first >= 'a' && first <= 'z')
            first = static_cast<char>(first - 'a' + 'A');
        // The view covers a local variable, so the sink has to take the byte before write_str
        // returns. The same holds for the number buffers below.
        out_.write_str(std::string_view(&first, 1));
        s(name.substr(1));
    }

    // ---- scalars ----
    void put(bool v) { s(v ? "true" : "false"); }
    // Prints a number, as with the wider types, so a byte of 65 gives 65 and not the letter A. The
    // narrow overloads only widen, which keeps the digits independent of the field's width.
    void put(std::uint8_t v) { put(static_cast<std::uint64_t>(v)); }
    void put(std::uint32_t v) { put(static_cast<std::uint64_t>(v)); }
    // Widened to the signed type so that a negative value keeps its sign: -1 prints as -1, not as
    // a huge unsigned number.
    void put(std::int32_t v) { put(static_cast<std::int64_t>(v)); }
    void put(std::uint64_t v) {
        // to_chars writes no terminator, so the length comes from the returned pointer. The
        // largest value has 20 digits and fits in 24 bytes, which is why the error code isn't
        // looked at.
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        s(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    }
    void put(std::int64_t v) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        s(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    }
    // Stays generic so that the shortest digits that read back to the same value are found in the
    // type's own precision. A float 0.1 prints as 0.1; widened to double first, it would come out
    // as 0.10000000149011612.
    template <class F> void real(F v) {
        // Settled before the range test below, where comparisons with NaN are false. The sign of a
        // NaN isn't printed.
        if (std::isnan(v)) {
            s("NaN");
            return;
        }
        if (std::isinf(v)) {
            s(v < 0 ? "-inf" : "inf");
            return;
        }
        char buf[64];
        F mag = std::fabs(v);
        // Zero has a test of its own, as it lies below the lower bound. The range includes 0.0001
        // and excludes 1e16, so 0.0001 is written out in full while 0.00001 and 1e16 take the
        // exponent form. Negative zero keeps its sign and prints as -0.0.
        if (mag == 0 || (mag >= F(1e-4) && mag < F(1e16))) {
            auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
            std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
            s(t);
            // Marks a whole number as a real one: the float 2 prints as 2.0 and the integer 2 as
            // 2, so the two can be told apart.
            if (t.find('.') == std::string_view::npos)
                s(".0");
            return;
        }
        // Shortest exponent form, without "+" and without leading zeros in the exponent.
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
        // Scientific form from to_chars has an e, and its exponent carries a sign and at least two
        // digits. 1e+16 is rewritten as 1e16 and 1.5e-05 as 1.5e-5.
        auto e = t.find('e');
        s(t.substr(0, e + 1));
        std::string_view exp = t.substr(e + 1);
        if (!exp.empty() && exp[0] == '-') {
            s("-");
            exp.remove_prefix(1);
        } else if (!exp.empty() && exp[0] == '+') {
            exp.remove_prefix(1);
        }
        // Keeps at least one digit, so an exponent of zeros would still leave a 0.
        while (exp.size() > 1 && exp[0] == '0')
            exp.remove_prefix(1);
        s(exp);
    }
    void put(float v) { real(v); }
    void put(double v) { real(v); }

    // quote is the delimiter around the text, and only that one gets a backslash: a double quote
    // inside a character literal and an apostrophe inside a string pass as they are.
    void escaped(char32_t c, char32_t quote) {
        switch (c) {
        case U'\\': s("\\\\"); return;
        case U'\t': s("\\t"); return;
        case U'\r': s("\\r"); return;
        case U'\n': s("\\n"); return;
        case U'\0': s("\\0"); return;
        default: break;
        }
        if (c == quote) {
            s("\\");
            out_.write_char(c);
            return;
        }
        // Other control characters take a braced form with lowercase hex and no leading zeros, so
        // code 0x1B puts 1b between the braces. At most two hex digits reach this point, which
        // leaves room in the buffer.
        if (c < 0x20 || c == 0x7F) {
            char buf[12];
            int n = std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
            s(std::string_view(buf, static_cast<std::size_t>(n)));
            return;
        }
        out_.write_char(c);
    }
    // Takes a string or a view. A bare literal passed to put would be turned into bool in
    // preference to string_view, and print as true.
    void put(std::string_view text) {
        s("\"");
        // Runs without anything to escape go out whole; the rest byte by byte
        // (UTF-8 continuation and lead bytes are never escaped).
        std::size_t from = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Plain char may be signed, and a byte of 0x80 or more would then be negative and look
            // like a control character below.
            unsigned char b = static_cast<unsigned char>(text[i]);
            if (b >= 0x20 && b != 0x7F && b != '"' && b != '\\')
                continue;
            // Clean bytes gathered since the last escape go first, to keep the order. For a,
            // quote, b this writes a, then the escaped quote, and the tail b after the loop.
            s(text.substr(from, i - from));
            escaped(b, U'"');
            from = i + 1;
        }
        // Also right when the last byte was escaped: from then equals the size, and the tail is
        // empty.
        s(text.substr(from));
        s("\"");
    }
    void put(const std::string& text) { put(std::string_view(text)); }
    // Single quotes set a character apart from a string of length one. Here the whole code point
    // is passed on, whereas strings are handled by byte.
    void put(char32_t c) {
        s("'");
        escaped(c, U'\'');
        s("'");
    }
    // Has the same two forms as an optional string, so the way the model stores the text doesn't
    // show. A set but empty text prints as Some("") and stays distinct from None.
    void put(const d::OptText& t) {
        if (!t) {
            s("None");
            return;
        }
        s("Some(");
        put(std::string_view(*t));
        s(")");
    }

    // ---- containers ----
    template <class T> void put(const std::optional<T>& v) {
        // The Some wrapper keeps nested cases apart: an outer optional that holds an unset one
        // prints Some(None), while an unset outer one prints None.
        if (!v) {
            s("None");
            return;
        }
        s("Some(");
        put(*v);
        s(")");
    }
    // Follows the form of std::optional, so moving a field from one holder to another leaves its
    // print as it was.
    template <class T> void put(const d::SharedOpt<T>& v) {
        if (!v) {
            s("None");
            return;
        }
        s("Some(");
        put(*v);
        s(")");
    }
    // A box or a shared value that may be empty prints as an optional.
    template <class T> void put(const d::Boxed<T>& v) {
        if (!v) {
            s("None");
            return;
        }
        s("Some(");
        put(*v);
        s(")");
    }
    // Prints the value pointed to, not the address or whether it is shared, so two separate but
    // equal objects give the same text.
    template <class T> void put(const d::Shared<T>& v) {
        if (!v) {
            s("None");
            return;
        }
        s("Some(");
        put(*v);
        s(")");
    }
    // Elements keep their stored order, which counts: the same items in another order give another
    // text. An empty list prints as [].
    template <class T> void put(const std::vector<T>& v) {
        s("[");
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i)
                s(", ");
            put(v[i]);
        }
        s("]");
    }
    // Has the look of a vector, so the fixed length can't be seen in the output.
    template <class T, std::size_t N> void put(const std::array<T, N>& v) {
        s("[");
        for (std::size_t i = 0; i < N; ++i) {
            if (i)
                s(", ");
            put(v[i]);
        }
        s("]");
    }
    // Round brackets tell a pair from a two-element array, which prints as [a, b].
    template <class A, class B> void put(const std::pair<A, B>& v) {
        s("(");
        put(v.first);
        s(", ");
        put(v.second);
        s(")");
    }
    void put(const d::Blocks& blocks) {
        s("[");
        bool first = true;
        for (const auto& b : blocks) {
            if (!first)
                s(", ");
            first = false;
            // Dereferenced by hand, so the elements appear as bare blocks and not inside the Some
            // that the pointer overloads above write.
            put(*b);
        }
        s("]");
    }

    // ---- enumerations without data ----
    void put(d::props::Underline v) { named(d::props::underline_names, static_cast<std::size_t>(v)); }
    // In this group the cast value indexes the name table that belongs to the type. Renaming an
    // entry in one of the model's tables changes the output here as well, since the spelling is
    // taken from there.
    void put(d::props::VertAlign v) { named(d::props::vert_align_names, static_cast<std::size_t>(v)); }
    void put(d::props::Highlight v) { named(d::props::highlight_names, static_cast<std::size_t>(v)); }
    void put(d::props::Align v) { named(d::props::align_names, static_cast<std::size_t>(v)); }
    void put(d::props::TabAlign v) { named(d::props::tab_align_names, static_cast<std::size_t>(v)); }
    void put(d::props::TabLeader v) { named(d::props::tab_leader_names, static_cast<std::size_t>(v)); }
    void put(d::props::BorderStyle v) { named(d::props::border_style_names, static_cast<std::size_t>(v)); }
    void put(d::props::CombineBrackets v) { named(d::props::combine_brackets_names, static_cast<std::size_t>(v)); }
    void put(d::props::TextDirection v) { named(d::props::text_direction_names, static_cast<std::size_t>(v)); }
    void put(d::props::VAlign v) { named(d::props::v_align_names, static_cast<std::size_t>(v)); }
    void put(d::props::VMerge v) { named(d::props::v_merge_names, static_cast<std::size_t>(v)); }
    void put(d::section::NumFormat v) { named(d::section::num_format_names, static_cast<std::size_t>(v)); }
    void put(d::section::SectionStart v) { named(SECTION_START, static_cast<std::size_t>(v)); }
    // Uses the local page table, not v_align_names, which goes with VAlign: the two enumerations
    // are separate types with tables of their own.
    void put(d::section::SectionVAlign v) { named(PAGE_VALIGN, static_cast<std::size_t>(v)); }
    void put(d::section::LineNumberRestart v) {
        named(d::section::line_number_restart_names, static_cast<std::size_t>(v));
    }
    void put(d::section::NotePosition v) { named(d::section::note_pos_names, static_cast<std::size_t>(v)); }
    void put(d::section::NoteRestart v) { named(d::section::note_restart_names, static_cast<std::size_t>(v)); }
    void put(d::section::DocGridType v) { named(d::section::doc_grid_type_names, static_cast<std::size_t>(v)); }
    void put(d::table::HeightRule v) { named(d::table::height_rule_names, static_cast<std::size_t>(v)); }
    void put(d::wrap::WrapMode v) { named(d::wrap::wrap_mode_names, static_cast<std::size_t>(v)); }
    void put(d::wrap::WrapText v) { named(d::wrap::wrap_text_names, static_cast<std::size_t>(v)); }
    void put(d::wrap::RelativeFrom v) { named(d::wrap::relative_from_names, static_cast<std::size_t>(v)); }
    void put(d::wrap::FloatAlign v) { named(d::wrap::float_align_names, static_cast<std::size_t>(v)); }
    void put(d::graphic::ShapeKind v) { named(d::graphic::shape_kind_names, static_cast<std::size_t>(v)); }
    void put(d::graphic::GraphicKind v) { named(d::graphic::graphic_kind_names, static_cast<std::size_t>(v)); }
    void put(d::graphic::TextAlign v) { named(d::graphic::text_align_names, static_cast<std::size_t>(v)); }
    void put(d::chart::ChartType v) { named(d::chart::chart_type_names, static_cast<std::size_t>(v)); }
    void put(d::chart::LegendPos v) { named(d::chart::legend_pos_names, static_cast<std::size_t>(v)); }
    void put(d::smart_art::SmartArtLayout v) { named(d::smart_art::layout_names, static_cast<std::size_t>(v)); }
    void put(d::smart_art::SmartArtColors v) { named(d::smart_art::colors_names, static_cast<std::size_t>(v)); }
    void put(d::freeform::InkTool v) { named(d::freeform::ink_tool_names, static_cast<std::size_t>(v)); }
    void put(d::fill::PathShape v) { named(d::fill::path_shape_names, static_cast<std::size_t>(v)); }
    void put(d::fill::TileFlip v) { named(d::fill::tile_flip_names, static_cast<std::size_t>(v)); }
    void put(d::line_dash::DashStyle v) { named(d::line_dash::dash_style_names, static_cast<std::size_t>(v)); }
    void put(d::line_dash::LineCap v) { named(d::line_dash::line_cap_names, static_cast<std::size_t>(v)); }
    // From here to RubyAlign the names come from the tables at the top. They must be kept in step
    // with the enumerations by hand, as nothing here checks that they match.
    void put(d::control::ControlLock v) { named(CONTROL_LOCK, static_cast<std::size_t>(v)); }
    void put(d::para::NoteKind v) { named(NOTE_KIND, static_cast<std::size_t>(v)); }
    void put(d::para::PTabAlign v) { named(PTAB_ALIGN, static_cast<std::size_t>(v)); }
    void put(d::para::PTabBase v) { named(PTAB_BASE, static_cast<std::size_t>(v)); }
    void put(d::para::RubyAlign v) { named(RUBY_ALIGN, static_cast<std::size_t>(v)); }
    void put(d::math::MathJc v) { named(d::math::math_jc_names, static_cast<std::size_t>(v)); }
    void put(d::math::FracKind v) { named(d::math::frac_kind_names, static_cast<std::size_t>(v)); }
    void put(d::math::ScriptKind v) { named(d::math::script_kind_names, static_cast<std::size_t>(v)); }
    void put(d::math::LimLoc v) { named(d::math::lim_loc_names, static_cast<std::size_t>(v)); }
    void put(d::math::MathSty v) { named(d::math::math_sty_names, static_cast<std::size_t>(v)); }
    void put(d::math::MathScr v) { named(d::math::math_scr_names, static_cast<std::size_t>(v)); }
    void put(d::math::ColJc v) { named(d::math::col_jc_names, static_cast<std::size_t>(v)); }

    // ---- property records ----
    void put(const Rgb& c) { tuple("Rgb", c.r, c.g, c.b); }
    // An automatic colour prints only Auto, so whatever rgb holds beside the flag can't affect the
    // text. Otherwise rgb goes through its own overload inside an outer Rgb( ).
    void put(const d::props::TextColor& c) {
        if (c.is_auto)
            s("Auto");
        else
            tuple("Rgb", c.rgb);
    }
    void put(const d::props::LineSpacing& l) {
        using R = d::props::LineSpacing::Rule;
        // Exactly is the remaining case and isn't tested for. A rule added to the enumeration
        // would print as Exactly until it is named here.
        tuple(l.rule == R::Multiple ? "Multiple" : l.rule == R::AtLeast ? "AtLeast" : "Exactly", l.value);
    }
    void put(const d::props::Border& b) {
        rec("Border").f("style", b.style).f("width", b.width).f("color", b.color).f("space", b.space);
    }
    void put(const d::props::Borders& b) {
        rec("Borders")
            .f("top", b.top)
            .f("left", b.left)
            .f("bottom", b.bottom)
            .f("right", b.right)
            .f("between", b.between)
            .f("inside_v", b.inside_v);
    }
    void put(const d::props::TabStop& t) {
        rec("TabStop").f("pos", t.pos).f("align", t.align).f("leader", t.leader);
    }
    void put(const d::props::TextFrame& t) {
        rec("TextFrame")
            .f("w", t.w)
            .f("h", t.h)
            .f("h_exact", t.h_exact)
            .f("x", t.x)
            .f("y", t.y)
            .f("x_align", t.x_align)
            .f("y_align", t.y_align)
            .f("h_anchor", t.h_anchor)
            .f("v_anchor", t.v_anchor)
            .f("wrap", t.wrap)
            .f("h_space", t.h_space)
            .f("v_space", t.v_space);
    }
    void put(const d::props::NumRef& n) { rec("NumRef").f("num", n.num).f("level", n.level); }
    void put(const d::props::NumChange& n) { rec("NumChange").f("rev", n.rev).f("original", n.original); }
    void put(const d::props::EastAsianLayout& e) {
        rec("EastAsianLayout")
            .f("id", e.id)
            .f("combine", e.combine)
            .f("combine_brackets", e.combine_brackets)
            .f("vert", e.vert)
            .f("vert_compress", e.vert_compress);
    }
    void put(const d::props::Ligatures& l) {
        rec("Ligatures")
            .f("standard", l.standard)
            .f("contextual", l.contextual)
            .f("historical", l.historical)
            .f("discretional", l.discretional);
    }
    // One overload serves the different record types that can be held as old. The old properties
    // are printed in full, so T must be a type with a put of its own.
    template <class T> void put(const d::props::PropChange<T>& c) { rec("PropChange").f("rev", c.rev).f("old", c.old); }

    void put(const d::wordart::GradStop& g) {
        rec("GradStop").f("pos", g.pos).f("color", g.color).f("transparency", g.transparency);
    }
    void put(const d::wordart::TextFill& f) {
        using namespace d::wordart;
        // This None names a kind of fill. If the fill sits in an optional, a set value of this
        // kind prints Some(None) and an unset one None, so the two stay apart.
        if (std::holds_alternative<NoTextFill>(f.kind))
            s("None");
        else if (const auto* so = std::get_if<SolidTextFill>(&f.kind))
            rec("Solid").f("color", so->color).f("transparency", so->transparency);
        else if (const auto* g = std::get_if<GradientTextFill>(&f.kind))
            rec("Gradient").f("stops", g->stops).f("angle", g->angle);
    }
    void put(const d::wordart::TextOutline& o) {
        rec("TextOutline").f("color", o.color).f("width", o.width).f("transparency", o.transparency);
    }
    void put(const d::effects::Shadow& sh) {
        rec("Shadow")
            .f("color", sh.color)
            .f("transparency", sh.transparency)
            .f("blur", sh.blur)
            .f("distance", sh.distance)
            .f("angle", sh.angle)
            .f("rot_with_shape", sh.rot_with_shape);
    }
    void put(const d::effects::Glow& g) {
        rec("Glow").f("color", g.color).f("size", g.size).f("transparency", g.transparency);
    }
    void put(const d::wordart::Reflection& r) {
        rec("Reflection")
            .f("transparency", r.transparency)
            .f("size", r.size)
            .f("distance", r.distance)
            .f("blur", r.blur);
    }
    void put(const d::wordart::TextEffects& e) {
        rec("TextEffects")
            .f("fill", e.fill)
            .f("outline", e.outline)
            .f("shadow", e.shadow)
            .f("glow", e.glow)
            .f("reflection", e.reflection);
    }

    void put(const d::CharProps& p) {
        // Some character properties live in a separate record behind rare, which is read without a
        // null test. Both parts are printed as one flat record and mixed in order, so the split
        // doesn't show; moving a field between them leaves the text alone if its place in the
        // chain stays.
        const auto& r = *p.rare;
        // f writes a field even when it is unset, as None, so the record has the same fields for
        // every value. Adding one with f alters the text of every CharProps; f_set is the way that
        // leaves values without it alone.
        rec("CharProps")
            .f("style", p.style)
            .f("font", p.font)
            .f("sym_font", r.sym_font)
            .f("size", p.size)
            .f("bold", p.bold)
            .f("italic", p.italic)
            .f("underline", p.underline)
            .f("underline_color", r.underline_color)
            .f("strike", p.strike)
            .f("double_strike", r.double_strike)
            .f("color", p.color)
            .f("highlight", p.highlight)
            .f("shading", p.shading)
            .f("border", r.border)
            .f("vert_align", p.vert_align)
            .f("caps", p.caps)
            .f("small_caps", p.small_caps)
            .f("hidden", p.hidden)
            .f("spacing", p.spacing)
            .f("scale", r.scale)
            .f("position", p.position)
            .f("kern", r.kern)
            .f("ligatures", r.ligatures)
            .f("outline", r.outline)
            .f("shadow", r.shadow)
            .f("emboss", r.emboss)
            .f("engrave", r.engrave)
            .f("text_effects", r.text_effects)
            .f("lang", p.lang)
            .f("no_proof", r.no_proof)
            .f("rtl", p.rtl)
            .f("cs", r.cs)
            .f("font_cs", r.font_cs)
            .f("font_ea", r.font_ea)
            .f("size_cs", p.size_cs)
            .f("bold_cs", p.bold_cs)
            .f("italic_cs", p.italic_cs)
            .f("lang_bidi", r.lang_bidi)
            .f("lang_ea", r.lang_ea)
            .f("east_asian_layout", r.east_asian_layout)
            .f("link", p.link)
            .f("ins", p.ins)
            .f("del", p.del)
            .f("fmt_change", r.fmt_change);
    }
    // The indents appear twice, plain and with _chars, and both are printed, so paragraphs that
    // differ only in one of the two forms give different texts.
    void put(const d::ParaProps& p) {
        rec("ParaProps")
            .f("style", p.style)
            .f("align", p.align)
            .f("indent_left", p.indent_left)
            .f("indent_right", p.indent_right)
            .f("indent_first", p.indent_first)
            .f("indent_left_chars", p.indent_left_chars)
            .f("indent_right_chars", p.indent_right_chars)
            .f("indent_first_chars", p.indent_first_chars)
            .f("space_before", p.space_before)
            .f("space_after", p.space_after)
            .f("space_before_auto", p.space_before_auto)
            .f("space_after_auto", p.space_after_auto)
            .f("line_spacing", p.line_spacing)
            .f("contextual_spacing", p.contextual_spacing)
            .f("mirror_indents", p.mirror_indents)
            .f("keep_next", p.keep_next)
            .f("keep_lines", p.keep_lines)
            .f("page_break_before", p.page_break_before)
            .f("widow_control", p.widow_control)
            .f("outline_level", p.outline_level)
            .f("numbering", p.numbering)
            .f("tabs", p.tabs)
            .f("shading", p.shading)
            .f("borders", p.borders)
            .f("suppress_hyphens", p.suppress_hyphens)
            .f("suppress_line_numbers", p.suppress_line_numbers)
            .f("bidi", p.bidi)
            .f("drop_cap", p.drop_cap)
            .f("drop_cap_margin", p.drop_cap_margin)
            .f("drop_cap_distance", p.drop_cap_distance)
            .f("drop_cap_font", p.drop_cap_font)
            .f("frame", p.frame)
            .f("kinsoku", p.kinsoku)
            .f("word_wrap", p.word_wrap)
            .f("overflow_punct", p.overflow_punct)
            .f("top_line_punct", p.top_line_punct)
            .f("auto_space_de", p.auto_space_de)
            .f("auto_space_dn", p.auto_space_dn)
            .f("num_change", p.num_change)
            .f("fmt_change", p.fmt_change)
            .f("snap_to_grid", p.snap_to_grid);
    }

    // ---- sections ----
    void put(const d::section::Columns& c) {
        rec("Columns").f("count", c.count).f("space", c.space).f("separator", c.separator).f("widths", c.widths);
    }
    // The label is default while the member is default_, since the plain word is reserved in C++.
    // Labels are strings of the output and need not follow a member's name.
    void put(const d::section::HeaderSet& h) {
        rec("HeaderSet").f("default", h.default_).f("first", h.first).f("even", h.even);
    }
    void put(const d::section::LineNumbering& l) {
        rec("LineNumbering")
            .f("count_by", l.count_by)
            .f("start", l.start)
            .f("distance", l.distance)
            .f("restart", l.restart);
    }
    void put(const d::section::DocGrid& g) {
        // Prints the member type under the label kind; renaming the label to match would change
        // the output.
        rec("DocGrid").f("kind", g.type).f("line_pitch", g.line_pitch).f("char_space", g.char_space);
    }
    void put(const d::section::NoteProps& n) {
        rec("NoteProps").f("pos", n.pos).f("num_fmt", n.num_fmt).f("num_start", n.num_start).f("num_restart",
                                                                                                n.num_restart);
    }
    // The model keeps what the page borders are measured from beside them.
    void put(const d::section::PageBorders& b) {
        rec("PageBorders").f("borders", b.borders).f("offset_from", b.offset_from);
    }
    void put(const d::SectionProps& p) {
        // page_num_set and text_direction_set are printed beside the values they accompany, so a
        // section where such a flag differs gives another text even if the value is the same.
        rec("SectionProps")
            .f("start", p.start)
            .f("page_w", p.page_w)
            .f("page_h", p.page_h)
            .f("landscape", p.landscape)
            .f("margin_top", p.margin_top)
            .f("margin_bottom", p.margin_bottom)
            .f("margin_left", p.margin_left)
            .f("margin_right", p.margin_right)
            .f("header", p.header)
            .f("footer", p.footer)
            .f("gutter", p.gutter)
            .f("columns", p.columns)
            .f("headers", p.headers)
            .f("footers", p.footers)
            .f("title_page", p.title_page)
            .f("page_num_start", p.page_num_start)
            .f("page_num_format", p.page_num_format)
            .f("page_num_set", p.page_num_set)
            .f("line_numbers", p.line_numbers)
            .f("valign", p.valign)
            .f("form_prot", p.form_prot)
            .f("page_borders", p.page_borders)
            .f("rtl", p.rtl)
            .f("text_direction", p.text_direction)
            .f("text_direction_set", p.text_direction_set)
            .f("fmt_change", p.fmt_change)
            .f("doc_grid", p.doc_grid)
            .f("footnote_pr", p.footnote_pr)
            .f("endnote_pr", p.endnote_pr);
    }

    // ---- content controls ----
    void put(const d::control::ListItem& i) { rec("ListItem").f("display", i.display).f("value", i.value); }
    void put(const d::ControlKind& k) {
        using K = d::ControlKind;
        // The visitor is compiled once per alternative, and if constexpr drops the branches for
        // other types, which is what lets each branch name members that only its own type has. The
        // last branch takes whatever wasn't tested, so a new alternative needs a branch before it
        // or it would print as RepeatingSectionItem.
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, K::RichText>)
                    s("RichText");
                else if constexpr (std::is_same_v<T, K::Text>)
                    rec("Text").f("multi_line", v.multi_line);
                else if constexpr (std::is_same_v<T, K::CheckBox>)
                    rec("CheckBox")
                        .f("checked", v.checked)
                        .f("checked_char", v.checked_char)
                        .f("checked_font", v.checked_font)
                        .f("unchecked_char", v.unchecked_char)
                        .f("unchecked_font", v.unchecked_font);
                else if constexpr (std::is_same_v<T, K::ComboBox>)
                    rec("ComboBox").f("items", v.items).f("last_value", v.last_value);
                else if constexpr (std::is_same_v<T, K::DropDown>)
                    rec("DropDown").f("items", v.items).f("last_value", v.last_value);
                else if constexpr (std::is_same_v<T, K::Date>)
                    rec("Date")
                        .f("full_date", v.full_date)
                        .f("format", v.format)
                        .f("lid", v.lid)
                        .f("calendar", v.calendar)
                        .f("store_as", v.store_as);
                else if constexpr (std::is_same_v<T, K::Picture>)
                    s("Picture");
                else if constexpr (std::is_same_v<T, K::Gallery>)
                    rec("Gallery")
                        .f("list", v.list)
                        .f("gallery", v.gallery)
                        .f("category", v.category)
                        .f("unique", v.unique);
                else if constexpr (std::is_same_v<T, K::RepeatingSection>)
                    rec("RepeatingSection").f("title", v.title).f("no_insert_delete", v.no_insert_delete);
                else
                    s("RepeatingSectionItem");
            },
            k.v);
    }
    void put(const d::ContentControl& c) {
        rec("ContentControl")
            .f("id", c.id)
            .f("tag", c.tag)
            .f("title", c.title)
            .f("lock", c.lock)
            .f("placeholder", c.placeholder)
            .f("showing_placeholder", c.showing_placeholder)
            .f("temporary", c.temporary)
            .f("kind", c.kind)
            .f("placeholder_text", c.placeholder_text)
            .f("block", c.block)
            .f("rpr_xml", c.rpr_xml)
            .f("run_props", c.run_props)
            .f("extra", c.extra)
            .f("end_pr_xml", c.end_pr_xml);
    }
    void put(const d::ControlWrap& w) { rec("ControlWrap").f("open", w.open).f("close", w.close); }

    // ---- tables ----
    void put(const d::table::TableLook& l) {
        rec("TableLook")
            .f("header_row", l.header_row)
            .f("total_row", l.total_row)
            .f("banded_rows", l.banded_rows)
            .f("first_column", l.first_column)
            .f("last_column", l.last_column)
            .f("banded_columns", l.banded_columns);
    }
    void put(const d::table::TableFloat& f) {
        rec("TableFloat")
            .f("h_rel", f.h_rel)
            .f("v_rel", f.v_rel)
            .f("x", f.x)
            .f("y", f.y)
            .f("h_align", f.h_align)
            .f("v_align", f.v_align)
            .f("dist", f.dist)
            .f("overlap", f.overlap);
    }
    void put(const d::table::TableProps& p) {
        rec("TableProps")
            .f("style", p.style)
            .f("width", p.width)
            .f("width_pct", p.width_pct)
            .f("align", p.align)
            .f("indent", p.indent)
            .f("borders", p.borders)
            .f("cell_margins", p.cell_margins)
            .f("fixed", p.fixed)
            .f("look", p.look)
            .f("shading", p.shading)
            .f("caption", p.caption)
            .f("description", p.description)
            .f("float", p.float_)
            .f("fmt_change", p.fmt_change)
            .f("bidi_visual", p.bidi_visual);
    }
    // del goes last and through f_set. A row without it prints a record that ends after
    // fmt_change, just as if the field didn't exist.
    void put(const d::table::RowProps& p) {
        rec("RowProps")
            .f("height", p.height)
            .f("height_rule", p.height_rule)
            .f("header", p.header)
            .f("cant_split", p.cant_split)
            .f("exceptions", p.exceptions)
            .f("grid_before", p.grid_before)
            .f("w_before", p.w_before)
            .f("grid_after", p.grid_after)
            .f("w_after", p.w_after)
            .f("fmt_change", p.fmt_change)
            .f_set("del", p.del);
    }
    void put(const d::table::CellProps& p) {
        rec("CellProps")
            .f("width", p.width)
            .f("width_pct", p.width_pct)
            .f("span", p.span)
            .f("vmerge", p.vmerge)
            .f("shading", p.shading)
            .f("borders", p.borders)
            .f("valign", p.valign)
            .f("margins", p.margins)
            .f("partial_margins", p.partial_margins)
            .f("text_direction", p.text_direction)
            .f("text_direction_set", p.text_direction_set)
            .f("no_wrap", p.no_wrap)
            .f("hide_mark", p.hide_mark)
            .f("fmt_change", p.fmt_change)
            .f_set("del", p.del);
    }
    // Blocks lead back to tables, so a table inside a cell is printed by recursion, and the depth
    // of calls follows the depth of nesting.
    void put(const d::Cell& c) { rec("Cell").f("props", c.props).f("blocks", c.blocks).f("controls", c.controls); }
    void put(const d::Row& r) { rec("Row").f("props", r.props).f("cells", r.cells).f("controls", r.controls); }
    void put(const d::Table& t) {
        rec("Table").f("props", t.props).f("grid", t.grid).f("rows", t.rows).f("controls", t.controls);
    }

    // ---- drawings ----
    void put(const d::para::AltText& a) {
        rec("AltText").f("text", a.text).f("title", a.title).f("decorative", a.decorative);
    }
    // Written out by hand because the points are stored as pairs, which would print in round
    // brackets. Each becomes a two-element array instead, so points (0, 0) and (5, 9) print as
    // [[0, 0], [5, 9]]. The braces and spaces have to match what Rec writes.
    void put(const d::wrap::WrapPolygon& w) {
        s("WrapPolygon { edited: ");
        put(w.edited);
        s(", points: [");
        for (std::size_t i = 0; i < w.points.size(); ++i) {
            if (i)
                s(", ");
            put(std::array<std::int32_t, 2>{w.points[i].first, w.points[i].second});
        }
        s("] }");
    }
    void put(const d::para::Float& f) {
        rec("Float")
            .f("wrap", f.wrap)
            .f("wrap_text", f.wrap_text)
            .f("h_rel", f.h_rel)
            .f("v_rel", f.v_rel)
            .f("x", f.x)
            .f("y", f.y)
            .f("h_align", f.h_align)
            .f("v_align", f.v_align)
            .f("dist", f.dist)
            .f("dist_top", f.dist_top)
            .f("dist_bottom", f.dist_bottom)
            .f("effect", f.effect)
            .f("rot", f.rot)
            .f("flip_h", f.flip_h)
            .f("flip_v", f.flip_v)
            .f("wrap_polygon", f.wrap_polygon)
            .f("alt", f.alt)
            .f("hidden", f.hidden)
            .f("outside_cell", f.outside_cell)
            .f("z", f.z);
    }
    void put(const d::fill::GradientKind& k) {
        if (const auto* l = std::get_if<d::fill::LinearGradient>(&k.kind))
            rec("Linear").f("angle", l->angle).f("scaled", l->scaled);
        else if (const auto* p = std::get_if<d::fill::PathGradient>(&k.kind))
            rec("Path").f("shape", p->shape).f("focus", p->focus);
    }
    void put(const d::fill::Gradient& g) {
        rec("Gradient")
            .f("stops", g.stops)
            .f("kind", g.kind)
            .f("tile", g.tile)
            .f("rot_with_shape", g.rot_with_shape)
            .f("flip", g.flip);
    }
    void put(const d::fill::Fill& f) {
        if (const auto* so = std::get_if<d::fill::SolidFill>(&f.kind)) {
            rec("Solid").f("color", so->color).f("transparency", so->transparency);
        } else if (const auto* g = std::get_if<std::shared_ptr<const d::fill::Gradient>>(&f.kind)) {
            s("Gradient(");
            // A missing gradient prints as a default one and not as None, so it gives the same
            // text as a pointer to a default gradient. The outer name marks the kind of fill and
            // the inner record repeats the word: Gradient(Gradient { ... }).
            if (*g)
                put(**g);
            else
                put(d::fill::Gradient{});
            s(")");
        }
    }
    void put(const d::para::CanvasStyle& c) {
        rec("CanvasStyle").f("fill", c.fill).f("stroke", c.stroke).f("stroke_width", c.stroke_width);
    }
    void put(const d::freeform::FreePath& p) { rec("FreePath").f("pts", p.pts).f("closed", p.closed); }
    void put(const d::freeform::Freeform& f) {
        rec("Freeform")
            .f("w", f.w)
            .f("h", f.h)
            .f("paths", f.paths)
            .f("alpha", f.alpha)
            .f("ink", f.ink)
            .f("order", f.order);
    }
    void put(const d::effects::ShapeEffects& e) {
        rec("ShapeEffects").f("shadow", e.shadow).f("glow", e.glow).f("soft_edge", e.soft_edge);
    }
    void put(const d::wordart::TextWarp& w) { rec("TextWarp").f("preset", w.preset).f("adj", w.adj); }
    void put(const d::connector::ConnEnd& c) { rec("ConnEnd").f("id", c.id).f("site", c.site); }
    // The model's dash carries a custom dash pattern beside its style, and
    // both must count: two dashes of one style may draw differently.
    void put(const d::line_dash::LineDash& l) { rec("LineDash").f("style", l.style).f("custom", l.custom); }
    void put(const d::connector::ShapeExtra& e) {
        rec("ShapeExtra")
            .f("id", e.id)
            .f("warp", e.warp)
            .f("start", e.start)
            .f("end", e.end)
            .f("arrow_start", e.arrow_start)
            .f("arrow_end", e.arrow_end)
            .f("corner", e.corner)
            .f("dash", e.dash)
            .f("cap", e.cap)
            .f("outline_fill", e.outline_fill);
    }
    void put(const d::graphic::PathSeg& p) {
        using namespace d::graphic;
        // Coordinates are unnamed, so their order carries the meaning: for a cubic, x1, y1, x2, y2
        // come before x and y. Close has no values and is the untested remaining case, so a new
        // segment type needs its own branch before it.
        if (const auto* m = std::get_if<MoveSeg>(&p.seg))
            tuple("Move", m->x, m->y);
        else if (const auto* l = std::get_if<LineSeg>(&p.seg))
            tuple("Line", l->x, l->y);
        else if (const auto* c = std::get_if<CubicSeg>(&p.seg))
            tuple("Cubic", c->x1, c->y1, c->x2, c->y2, c->x, c->y);
        else
            s("Close");
    }
    void put(const d::graphic::GraphicItem& g) {
        using namespace d::graphic;
        // Each branch prints only the fields of the active item. Shape and path share fill, stroke
        // and stroke_width, and are told apart by the record name and by rect or segs.
        if (const auto* sh = std::get_if<ShapeItem>(&g.item))
            rec("Shape")
                .f("rect", sh->rect)
                .f("kind", sh->kind)
                .f("fill", sh->fill)
                .f("stroke", sh->stroke)
                .f("stroke_width", sh->stroke_width);
        else if (const auto* p = std::get_if<PathItem>(&g.item))
            rec("Path").f("segs", p->segs).f("fill", p->fill).f("stroke", p->stroke).f("stroke_width",
                                                                                        p->stroke_width);
        else if (const auto* t = std::get_if<TextItem>(&g.item))
            rec("Text")
                .f("rect", t->rect)
                .f("text", t->text)
                .f("size", t->size)
                .f("color", t->color)
                .f("bold", t->bold)
                .f("align", t->align)
                .f("font", t->font);
        else if (const auto* i = std::get_if<ImageItem>(&g.item))
            rec("Image").f("rect", i->rect).f("media", i->media);
    }
    void put(const d::graphic::EmbeddedRef& r) {
        rec("EmbeddedRef").f("id", r.id).f("kind", r.kind).f("target", r.target).f("external", r.external);
    }
    // Prints xml as stored and doesn't parse it, so two fragments that differ only in spacing or
    // attribute order count as different.
    void put(const d::graphic::Embedded& e) { rec("Embedded").f("xml", e.xml).f("refs", e.refs); }
    void put(const d::chart::ChartSeries& c) { rec("ChartSeries").f("name", c.name).f("values", c.values); }
    void put(const d::chart::ChartSpec& c) {
        rec("ChartSpec")
            .f("kind", c.kind)
            .f("categories", c.categories)
            .f("series", c.series)
            .f("title", c.title)
            .f("legend", c.legend)
            .f("data_labels", c.data_labels);
    }
    void put(const d::smart_art::SmartArtItem& i) { rec("SmartArtItem").f("text", i.text).f("level", i.level); }
    void put(const d::smart_art::SmartArtSpec& a) {
        rec("SmartArtSpec").f("layout", a.layout).f("items", a.items).f("colors", a.colors);
    }
    void put(const d::graphic::Graphic& g) {
        rec("Graphic")
            .f("kind", g.kind)
            .f("items", g.items)
            .f("w", g.w)
            .f("h", g.h)
            .f("source", g.source)
            .f("smart_art", g.smart_art)
            .f("chart", g.chart);
    }
    void put(const d::para::GroupChild& c) { rec("GroupChild").f("x", c.x).f("y", c.y).f("obj", c.obj); }

    // ---- equations ----
    void put(const d::math::MRun& r) {
        rec("MRun")
            .f("text", r.text)
            .f("sty", r.sty)
            .f("scr", r.scr)
            .f("nor", r.nor)
            .f("lit", r.lit)
            .f("size", r.size)
            .f("color", r.color)
            .f("font", r.font)
            .f("brk", r.brk);
    }
    void put(const d::math::MNode& n) {
        using M = d::math::MNode;
        // The untested last branch here is Phant. Boxed in this list is the math node M::Boxed,
        // not the pointer type d::Boxed that has its own overload above. Nodes hold further parts
        // such as num, den and elems, which are printed through put again, so deep equations mean
        // deep recursion.
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, M::Run>)
                    tuple("Run", v.run);
                else if constexpr (std::is_same_v<T, M::Frac>)
                    rec("Frac").f("kind", v.kind).f("num", v.num).f("den", v.den);
                else if constexpr (std::is_same_v<T, M::Script>)
                    rec("Script").f("kind", v.kind).f("base", v.base).f("sub", v.sub).f("sup", v.sup);
                else if constexpr (std::is_same_v<T, M::Rad>)
                    rec("Rad").f("deg", v.deg).f("deg_hide", v.deg_hide).f("e", v.e);
                else if constexpr (std::is_same_v<T, M::Nary>)
                    rec("Nary")
                        .f("chr", v.chr)
                        .f("lim_loc", v.lim_loc)
                        .f("grow", v.grow)
                        .f("sub_hide", v.sub_hide)
                        .f("sup_hide", v.sup_hide)
                        .f("sub", v.sub)
                        .f("sup", v.sup)
                        .f("e", v.e);
                else if constexpr (std::is_same_v<T, M::Delim>)
                    rec("Delim")
                        .f("beg", v.beg)
                        .f("end", v.end)
                        .f("sep", v.sep)
                        .f("grow", v.grow)
                        .f("shp_match", v.shp_match)
                        .f("elems", v.elems);
                else if constexpr (std::is_same_v<T, M::Func>)
                    rec("Func").f("name", v.name).f("e", v.e);
                else if constexpr (std::is_same_v<T, M::Lim>)
                    rec("Lim").f("upper", v.upper).f("e", v.e).f("lim", v.lim);
                else if constexpr (std::is_same_v<T, M::Acc>)
                    rec("Acc").f("chr", v.chr).f("e", v.e);
                else if constexpr (std::is_same_v<T, M::Bar>)
                    rec("Bar").f("top", v.top).f("e", v.e);
                else if constexpr (std::is_same_v<T, M::BorderBox>)
                    rec("BorderBox").f("hide", v.hide).f("strike", v.strike).f("e", v.e);
                else if constexpr (std::is_same_v<T, M::Boxed>)
                    rec("Boxed").f("e", v.e);
                else if constexpr (std::is_same_v<T, M::GroupChr>)
                    rec("GroupChr").f("chr", v.chr).f("top", v.top).f("e", v.e);
                else if constexpr (std::is_same_v<T, M::EqArr>)
                    rec("EqArr").f("rows", v.rows);
                else if constexpr (std::is_same_v<T, M::Matrix>)
                    rec("Matrix").f("rows", v.rows).f("col_jc", v.col_jc);
                else
                    rec("Phant")
                        .f("show", v.show)
                        .f("zero_wid", v.zero_wid)
                        .f("zero_asc", v.zero_asc)
                        .f("zero_desc", v.zero_desc)
                        .f("e", v.e);
            },
            n.v);
    }
    // omml and linear are printed beside the nodes, so a formula whose nodes agree still counts as
    // different when one of these differs.
    void put(const d::math::Math& m) {
        rec("Math").f("nodes", m.nodes).f("omml", m.omml).f("jc", m.jc).f("linear", m.linear);
    }

    // ---- paragraphs ----
    void put(const d::InlineObject& o) {
        using O = d::InlineObject;
        // Opaque is the untested last branch, so an alternative added to the model without a
        // branch here would be printed as Opaque, or fail to compile if it lacks format, xml and
        // text.
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // The four crop values are copied into a std::array in index order, since that is
                // the type the bracketed overload takes; they print as a list of four reals.
                if constexpr (std::is_same_v<T, O::Image>)
                    rec("Image")
                        .f("media", v.media)
                        .f("w", v.w)
                        .f("h", v.h)
                        .f("alt", v.alt)
                        .f("float", v.float_)
                        .f("crop", std::array<float, 4>{v.crop[0], v.crop[1], v.crop[2], v.crop[3]})
                        .f("ole", v.ole);
                else if constexpr (std::is_same_v<T, O::Graphic>)
                    // The object always stands for a graphic; an empty pointer reads as a default one.
                    rec("Graphic")
                        .f("w", v.w)
                        .f("h", v.h)
                        .f("alt", v.alt)
                        .f("float", v.float_)
                        .f("graphic", v.graphic ? *v.graphic : d::drawing::Graphic{});
                else if constexpr (std::is_same_v<T, O::Shape>)
                    rec("Shape")
                        .f("kind", v.kind)
                        .f("w", v.w)
                        .f("h", v.h)
                        .f("fill", v.fill)
                        .f("stroke", v.stroke)
                        .f("stroke_width", v.stroke_width)
                        .f("float", v.float_)
                        .f("story", v.story)
                        .f("freeform", v.freeform)
                        .f("effects", v.effects)
                        .f("extra", v.extra);
                else if constexpr (std::is_same_v<T, O::Group>)
                    rec("Group")
                        .f("w", v.w)
                        .f("h", v.h)
                        .f("float", v.float_)
                        .f("ch_w", v.ch_w)
                        .f("ch_h", v.ch_h)
                        .f("children", v.children)
                        .f("canvas", v.canvas);
                else if constexpr (std::is_same_v<T, O::Field>)
                    rec("Field")
                        .f("instr", v.instr)
                        .f("result", v.result)
                        .f("locked", v.locked)
                        .f("dirty", v.dirty)
                        .f("code", v.code)
                        .f("form", v.form);
                else if constexpr (std::is_same_v<T, O::FieldStart>)
                    rec("FieldStart").f("instr", v.instr).f("locked", v.locked).f("dirty", v.dirty);
                else if constexpr (std::is_same_v<T, O::FieldEnd>)
                    s("FieldEnd");
                else if constexpr (std::is_same_v<T, O::ControlStart>) {
                    // The marker always stands for a control; an empty box reads as a default one.
                    s("ControlStart { control: ");
                    // Passing the box itself would write Some(...) or None. Testing it here keeps
                    // a bare record in both cases.
                    if (v.control)
                        put(*v.control);
                    else
                        put(d::ContentControl{});
                    s(" }");
                } else if constexpr (std::is_same_v<T, O::ControlEnd>)
                    s("ControlEnd");
                else if constexpr (std::is_same_v<T, O::NoteRef>)
                    rec("NoteRef").f("kind", v.kind).f("id", v.id).f("custom", v.custom);
                else if constexpr (std::is_same_v<T, O::BookmarkStart>)
                    rec("BookmarkStart").f("name", v.name);
                else if constexpr (std::is_same_v<T, O::BookmarkEnd>)
                    rec("BookmarkEnd").f("name", v.name);
                else if constexpr (std::is_same_v<T, O::CommentStart>)
                    rec("CommentStart").f("id", v.id);
                else if constexpr (std::is_same_v<T, O::CommentEnd>)
                    rec("CommentEnd").f("id", v.id);
                else if constexpr (std::is_same_v<T, O::PermStart>)
                    rec("PermStart").f("id", v.id).f("group", v.group).f("editor", v.editor);
                else if constexpr (std::is_same_v<T, O::PermEnd>)
                    rec("PermEnd").f("id", v.id);
                else if constexpr (std::is_same_v<T, O::Equation>)
                    rec("Equation").f("linear", v.linear).f("display", v.display).f("math", v.math);
                else if constexpr (std::is_same_v<T, O::Ruby>) {
                    s("Ruby { base: ");
                    put(v.base);
                    s(", ruby: ");
                    put(v.ruby);
                    s(", align: ");
                    put(v.align);
                    s(", size: ");
                    put(v.size);
                    s(", raise: ");
                    put(v.raise);
                    s(", base_size: ");
                    put(v.base_size);
                    s(", lang: ");
                    put(v.lang);
                    s(", props: ");
                    // As with the control above, an empty props prints as default character
                    // properties without Some, so it gives the same text as a pointer to a default
                    // CharProps.
                    if (v.props)
                        put(*v.props);
                    else
                        put(d::CharProps{});
                    s(" }");
                } else if constexpr (std::is_same_v<T, O::PositionalTab>)
                    rec("PositionalTab").f("align", v.align).f("relative_to", v.relative_to).f("leader", v.leader);
                else
                    rec("Opaque").f("format", v.format).f("xml", v.xml).f("text", v.text);
            },
            o.v);
    }
    // The cast settles which integer overload is used, whatever integer type len has on the
    // platform; the digits are the same for any non-negative length.
    void put(const d::Run& r) { rec("Run").f("len", static_cast<std::uint64_t>(r.len)).f("props", r.props); }
    void put(const d::Paragraph& p) {
        // Text, runs and objects are printed as separate fields, so the same text split into two
        // runs instead of one gives a different print, even if both runs have equal properties.
        rec("Paragraph")
            .f("text", p.text)
            .f("runs", p.runs)
            .f("props", p.props)
            .f("mark", p.mark)
            .f("objects", p.objects)
            .f("section", p.section)
            .f("rev", p.rev);
    }
    void put(const d::Block& b) {
        // A block is one of two kinds, and the wrapper shows which: Para(Paragraph { ... }) or
        // Table(Table { ... }).
        if (const auto* p = b.para())
            tuple("Para", *p);
        else if (const auto* t = b.table())
            tuple("Table", *t);
    }
    void put(const d::BuildingBlock& b) {
        // This is the record glossary_fingerprint hashes for each list entry. guid counts too, so
        // two entries that are otherwise alike but carry different identifiers give different
        // texts.
        rec("BuildingBlock")
            .f("name", b.name)
            .f("gallery", b.gallery)
            .f("category", b.category)
            .f("description", b.description)
            .f("guid", b.guid)
            .f("style", b.style)
            .f("types", b.types)
            .f("behaviors", b.behaviors)
            .f("blocks", b.blocks);
    }

private:
    // Not owned: the sink has to outlive the printer, which holds for the temporary printers made
    // below.
    visit::TextSink& out_;
};

} // namespace

void print(visit::TextSink& out, const std::vector<scribola_doc::BuildingBlock>& list) { Printer(out).put(list); }
void print(visit::TextSink& out, const scribola_doc::Paragraph& p) { Printer(out).put(p); }
void print(visit::TextSink& out, const scribola_doc::CharProps& p) { Printer(out).put(p); }
void print(visit::TextSink& out, const scribola_doc::ParaProps& p) { Printer(out).put(p); }
void print(visit::TextSink& out, const scribola_doc::InlineObject& o) { Printer(out).put(o); }
// Separate from the double overload so that a float isn't widened on the way in, which would
// change its shortest digits.
void print(visit::TextSink& out, float v) { Printer(out).put(v); }
void print(visit::TextSink& out, double v) { Printer(out).put(v); }
// Quotes and escapes the text, so an empty one prints as a pair of double quotes.
void print(visit::TextSink& out, std::string_view text) { Printer(out).put(text); }

std::string glossary_fingerprint(const std::vector<scribola_doc::BuildingBlock>& list) {
    // Receives the print piece by piece, and its state is read only after print has returned. An
    // empty list still prints [] and so is hashed like any other text.
    visit::FnvWriter sink;
    print(sink, list);
    // Always sixteen digits, leading zeros kept: the stored fingerprint is
    // compared byte for byte with the one the writer makes.
    char buf[20];
    // Sixteen digits and the terminator take 17 of the 20 bytes. A state of 0x1a2b gives
    // 0000000000001a2b. The cast matches the ll length in the format, whatever 64-bit type state
    // returns.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(sink.state()));
    return buf;
}

} // namespace scribola_docx::canon
