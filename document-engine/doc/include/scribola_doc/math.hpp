#pragma once
// Equations as trees of math nodes: structure nodes own their argument lists,
// the leaves are runs of styled math text. Plain values: copies are deep and
// equality is structural. Nothing here does I/O or keeps state between calls.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scribola_doc/props.hpp"

namespace scribola_doc::math {

enum class MathJc : std::uint8_t { CenterGroup, Center, Left, Right };
enum class FracKind : std::uint8_t { Bar, Skewed, Linear, NoBar };
enum class ScriptKind : std::uint8_t { Sup, Sub, SubSup, Pre };
enum class LimLoc : std::uint8_t { UndOvr, SubSup };
enum class MathSty : std::uint8_t { Plain, Bold, Italic, BoldItalic };
enum class MathScr : std::uint8_t { Roman, Script, Fraktur, DoubleStruck, SansSerif, Monospace };
enum class ColJc : std::uint8_t { Center, Left, Right };

// The names of the enumerations in the document's JSON form, in value order.
inline constexpr std::array<std::string_view, 4> math_jc_names{"centerGroup", "center", "left",
                                                               "right"};
inline constexpr std::array<std::string_view, 4> frac_kind_names{"bar", "skewed", "linear",
                                                                 "noBar"};
inline constexpr std::array<std::string_view, 4> script_kind_names{"sup", "sub", "subSup", "pre"};
inline constexpr std::array<std::string_view, 2> lim_loc_names{"undOvr", "subSup"};
inline constexpr std::array<std::string_view, 4> math_sty_names{"plain", "bold", "italic",
                                                                "boldItalic"};
inline constexpr std::array<std::string_view, 6> math_scr_names{
    "roman", "script", "fraktur", "doubleStruck", "sansSerif", "monospace"};
inline constexpr std::array<std::string_view, 3> col_jc_names{"center", "left", "right"};
// The kinds of equation nodes, in the order of MNode's alternatives.
inline constexpr std::array<std::string_view, 16> mnode_tags{
    "run", "frac", "script",    "rad",   "nary",     "delim", "func",   "lim",
    "acc", "bar",  "borderBox", "boxed", "groupChr", "eqArr", "matrix", "phant"};

// The names of the enumerations in the document's JSON form ("centerGroup",
// "noBar", "subSup", ...), and back; an unknown name gives nothing.
std::string_view name(MathJc v);
std::string_view name(FracKind v);
std::string_view name(ScriptKind v);
std::string_view name(LimLoc v);
std::string_view name(MathSty v);
std::string_view name(MathScr v);
std::string_view name(ColJc v);
std::optional<MathJc> math_jc_from(std::string_view s);
std::optional<FracKind> frac_kind_from(std::string_view s);
std::optional<ScriptKind> script_kind_from(std::string_view s);
std::optional<LimLoc> lim_loc_from(std::string_view s);
std::optional<MathSty> math_sty_from(std::string_view s);
std::optional<MathScr> math_scr_from(std::string_view s);
std::optional<ColJc> col_jc_from(std::string_view s);

// One run of math text.
struct MRun {
    std::string text;
    std::optional<MathSty> sty{};
    MathScr scr = MathScr::Roman;
    bool nor = false;          // normal (non-math) text
    bool lit = false;          // characters are not taken as operators
    std::optional<float> size{}; // points
    std::optional<props::Rgb> color{};
    std::optional<std::string> font{};
    // A manual line break before the run; the value is the operator index the
    // new line aligns at, 0 for none.
    std::optional<std::uint8_t> brk{};

    bool operator==(const MRun&) const = default;
};

struct MNode;
// A node list: the equation itself, or one argument of a structure. An empty
// argument list is an empty slot.
using Nodes = std::vector<MNode>;

// The characters of n-ary operators, accents and group characters default to
// the usual integral, circumflex and bottom brace; a phantom shows its content
// unless told otherwise.
struct MNode {
    struct Run {
        MRun run;
        bool operator==(const Run&) const = default;
    };
    struct Frac {
        FracKind kind = FracKind::Bar;
        Nodes num, den;
        bool operator==(const Frac&) const = default;
    };
    // All three arguments exist for every kind; the unused ones stay empty.
    struct Script {
        ScriptKind kind = ScriptKind::Sup;
        Nodes base, sub, sup;
        bool operator==(const Script&) const = default;
    };
    struct Rad {
        Nodes deg;
        bool deg_hide = false;
        Nodes e;
        bool operator==(const Rad&) const = default;
    };
    struct Nary {
        char32_t chr = U'\u222B';
        std::optional<LimLoc> lim_loc; // absent: no placement given
        bool grow = false, sub_hide = false, sup_hide = false;
        Nodes sub, sup, e;
        bool operator==(const Nary&) const = default;
    };
    // An absent character is not drawn; neither beg nor end is an invisible group.
    struct Delim {
        std::optional<char32_t> beg, end, sep;
        bool grow = false, shp_match = false;
        std::vector<Nodes> elems;
        bool operator==(const Delim&) const = default;
    };
    struct Func {
        Nodes name, e;
        bool operator==(const Func&) const = default;
    };
    struct Lim {
        bool upper = false;
        Nodes e, lim;
        bool operator==(const Lim&) const = default;
    };
    struct Acc {
        char32_t chr = U'\u0302';
        Nodes e;
        bool operator==(const Acc&) const = default;
    };
    struct Bar {
        bool top = false;
        Nodes e;
        bool operator==(const Bar&) const = default;
    };
    struct BorderBox {
        // Hidden sides: top, bottom, left, right.
        std::array<bool, 4> hide{};
        // Strikes: horizontal, vertical, bottom-left to top-right, top-left to bottom-right.
        std::array<bool, 4> strike{};
        Nodes e;
        bool operator==(const BorderBox&) const = default;
    };
    struct Boxed {
        Nodes e;
        bool operator==(const Boxed&) const = default;
    };
    struct GroupChr {
        char32_t chr = U'\u23DF';
        bool top = false;
        Nodes e;
        bool operator==(const GroupChr&) const = default;
    };
    struct EqArr {
        std::vector<Nodes> rows;
        bool operator==(const EqArr&) const = default;
    };
    struct Matrix {
        std::vector<std::vector<Nodes>> rows; // rows of cells
        std::vector<ColJc> col_jc;
        bool operator==(const Matrix&) const = default;
    };
    struct Phant {
        bool show = true, zero_wid = false, zero_asc = false, zero_desc = false;
        Nodes e;
        bool operator==(const Phant&) const = default;
    };

    std::variant<Run, Frac, Script, Rad, Nary, Delim, Func, Lim, Acc, Bar, BorderBox, Boxed,
                 GroupChr, EqArr, Matrix, Phant>
        v;

    MNode();
    MNode(const MNode&);
    MNode(MNode&&) noexcept;
    MNode& operator=(const MNode&);
    MNode& operator=(MNode&&) noexcept;
    ~MNode();
    template <class T> MNode(T x) : v(std::move(x)) {}
    static MNode run(std::string text);
    static MNode run(MRun r);

    template <class T> bool is() const { return std::holds_alternative<T>(v); }
    template <class T> T* as() { return std::get_if<T>(&v); }
    template <class T> const T* as() const { return std::get_if<T>(&v); }
    bool is_run() const { return is<Run>(); }
    // The tag of the variant in the JSON form ("run", "frac", "borderBox", ...).
    std::string_view tag() const;

    // The argument lists by slot number: the order every walker of the tree
    // uses. Runs have none; a matrix counts its cells row by row.
    std::size_t slot_count() const;
    const Nodes* child(std::size_t slot) const;
    Nodes* child_mut(std::size_t slot);
    // The slots the caret visits, in visiting order: hidden limits and a
    // hidden degree are skipped, a pre-script goes sub, sup, then base.
    std::vector<std::size_t> nav_children() const;

    bool operator==(const MNode&) const;
};

// The equation carried by an equation object of a paragraph.
struct Math {
    Nodes nodes;
    // The markup as read from a .docx file. Empty when none: the document
    // form writes the markup only when there is some, so an empty markup and
    // none read back alike.
    std::string omml;
    MathJc jc = MathJc::CenterGroup;
    bool linear = false; // shown in its one-line form instead of built up

    // No nodes, no markup and every setting at its default.
    bool is_empty() const {
        return nodes.empty() && omml.empty() && jc == MathJc::CenterGroup && !linear;
    }

    Math();
    Math(const Math&);
    Math(Math&&) noexcept;
    Math& operator=(const Math&);
    Math& operator=(Math&&) noexcept;
    ~Math();
    bool operator==(const Math&) const;
};

// Where a long equation breaks at a binary operator, and how a minus sign at
// such a break is shown.
enum class BrkBin : std::uint8_t { Before, After, Repeat };
enum class BrkBinSub : std::uint8_t { MinusMinus, MinusPlus, PlusMinus };
inline constexpr std::array<std::string_view, 3> brk_bin_names{"before", "after", "repeat"};
inline constexpr std::array<std::string_view, 3> brk_bin_sub_names{"minusMinus", "minusPlus",
                                                                   "plusMinus"};

// How the document's equations break across lines.
struct MathProps {
    BrkBin brk_bin = BrkBin::Before;
    BrkBinSub brk_bin_sub = BrkBinSub::MinusMinus;
    float wrap_indent = 72; // points, of the continuation lines
    bool wrap_right = false; // continuation lines aligned right instead of indented
    bool operator==(const MathProps&) const = default;
};

// The Mathematical Alphanumeric Symbol that shows `ch` in the given style, or
// `ch` itself when Unicode has none.
char32_t math_alnum(char32_t ch, bool bold, bool italic, MathScr scr);

// Merges neighbouring runs with equal properties, in every list of the tree.
// A run with a manual break always starts a new run.
Nodes merge_runs(Nodes nodes);

// Whether a top-level math run (neither normal text nor literal) holds the
// equation-number mark "#".
bool has_number_mark(const Nodes& nodes);

// Calls `f` on every run in document order; lists nested deeper than 64
// levels below `depth` are not visited. Callers pass 0.
void for_each_run_mut(Nodes& nodes, const std::function<void(MRun&)>& f, std::size_t depth);

// Whether some node lies more than 31 levels below `node`. Needs no recursion.
bool too_deep(const MNode& node);

} // namespace scribola_doc::math
