// The equation tree: node names, the styled alphabets of math letters and
// digits, and the slots of each structure.
#include "scribola_doc/math.hpp"

#include <array>
#include <utility>

#include "math/math_runs.hpp"
#include "math/math_slots.hpp"

namespace scribola_doc::math {

namespace {

// The position in the table is the enumerator's value, so a table must list its names in the order
// of the enum. The match is exact, case included.
template <class E, std::size_t N>
std::optional<E> find_name(const std::array<std::string_view, N>& names, std::string_view s) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == s) return static_cast<E>(i);
    return std::nullopt;
}

// A value outside the table gives an empty name instead of reading past the end.
template <class E, std::size_t N>
std::string_view name_of(const std::array<std::string_view, N>& names, E v) {
    auto i = static_cast<std::size_t>(v);
    return i < N ? names[i] : std::string_view{};
}

// Letters that Unicode keeps in the Letterlike Symbols block instead of the
// Mathematical Alphanumeric Symbols.
struct Hole {
    char letter;
    char32_t cp;
};
// Adding an offset to the alphabet's base would land on an unassigned code point for these
// letters: script B would be 0x1D49C + 1 = 0x1D49D, while the real character is U+212C.
constexpr Hole SCRIPT_HOLES[] = {{'B', 0x212C}, {'E', 0x2130}, {'F', 0x2131}, {'H', 0x210B},
                                 {'I', 0x2110}, {'L', 0x2112}, {'M', 0x2133}, {'R', 0x211B},
                                 {'e', 0x212F}, {'g', 0x210A}, {'o', 0x2134}};
constexpr Hole FRAKTUR_HOLES[] = {
    {'C', 0x212D}, {'H', 0x210C}, {'I', 0x2111}, {'R', 0x211C}, {'Z', 0x2128}};
constexpr Hole DOUBLE_HOLES[] = {{'C', 0x2102}, {'H', 0x210D}, {'N', 0x2115}, {'P', 0x2119},
                                 {'Q', 0x211A}, {'R', 0x211D}, {'Z', 0x2124}};

template <std::size_t N> std::optional<char32_t> hole(const Hole (&holes)[N], char32_t ch) {
    for (const auto& h : holes)
        if (static_cast<char32_t>(h.letter) == ch) return h.cp;
    return std::nullopt;
}

// The code points of the styled A and a; the other letters follow in alphabetical order.
struct Bases {
    char32_t capital, small;
};

// The capital and small bases of a styled Latin alphabet; nothing when the
// letter stays as it is.
std::optional<Bases> latin_bases(bool bold, bool italic, MathScr scr) {
    // Italic has no effect on script and fraktur, and neither bold nor italic has any on
    // double-struck and monospace, which have one alphabet each here.
    switch (scr) {
    case MathScr::Roman:
        if (bold && italic) return Bases{0x1D468, 0x1D482};
        if (bold) return Bases{0x1D400, 0x1D41A};
        if (italic) return Bases{0x1D434, 0x1D44E};
        return std::nullopt;
    case MathScr::Script:
        return bold ? Bases{0x1D4D0, 0x1D4EA} : Bases{0x1D49C, 0x1D4B6};
    case MathScr::Fraktur:
        return bold ? Bases{0x1D56C, 0x1D586} : Bases{0x1D504, 0x1D51E};
    case MathScr::DoubleStruck:
        return Bases{0x1D538, 0x1D552};
    case MathScr::SansSerif:
        if (bold && italic) return Bases{0x1D63C, 0x1D656};
        if (bold) return Bases{0x1D5D4, 0x1D5EE};
        if (italic) return Bases{0x1D608, 0x1D622};
        return Bases{0x1D5A0, 0x1D5BA};
    case MathScr::Monospace:
        return Bases{0x1D670, 0x1D68A};
    }
    return std::nullopt;
}

char32_t latin(char32_t ch, bool bold, bool italic, MathScr scr) {
    // Italic h is the one gap in the italic alphabet: 0x1D44E + 7 is unassigned, and Unicode has
    // the Planck constant sign for it.
    if (scr == MathScr::Roman && italic && !bold && ch == U'h') return 0x210E;
    std::optional<char32_t> h;
    // The bold script and bold fraktur alphabets have no gaps, so their letters must skip these
    // tables. Double-struck ignores bold, so its gaps apply either way.
    if (scr == MathScr::Script && !bold) h = hole(SCRIPT_HOLES, ch);
    if (scr == MathScr::Fraktur && !bold) h = hole(FRAKTUR_HOLES, ch);
    if (scr == MathScr::DoubleStruck) h = hole(DOUBLE_HOLES, ch);
    if (h) return *h;
    auto b = latin_bases(bold, italic, scr);
    if (!b) return ch;
    // Capitals come before small letters in ASCII, so one comparison tells them apart, given that
    // `ch` is an ASCII letter. Bold C is 0x1D400 + 2 = 0x1D402.
    return ch <= U'Z' ? b->capital + (ch - U'A') : b->small + (ch - U'a');
}

// There are no italic digits, and script and fraktur have none at all, so those stay plain. Bold 7
// is 0x1D7CE + 7 = 0x1D7D5.
char32_t digit(char32_t ch, bool bold, MathScr scr) {
    char32_t d = ch - U'0';
    switch (scr) {
    case MathScr::Roman:
        return bold ? 0x1D7CE + d : ch;
    case MathScr::DoubleStruck:
        return 0x1D7D8 + d;
    case MathScr::SansSerif:
        return (bold ? 0x1D7EC : 0x1D7E2) + d;
    case MathScr::Monospace:
        return 0x1D7F6 + d;
    default:
        return ch;
    }
}

// ∂ ϵ ϑ ϰ ϕ ϱ ϖ follow the small Greek letters of each styled alphabet.
constexpr char32_t GREEK_SYMBOLS[] = {0x2202, 0x03F5, 0x03D1, 0x03F0, 0x03D5, 0x03F1, 0x03D6};

char32_t greek(char32_t ch, bool bold, bool italic) {
    if (!bold && !italic) return ch;
    Bases b = bold && italic ? Bases{0x1D71C, 0x1D736}
              : bold         ? Bases{0x1D6A8, 0x1D6C2}
                             : Bases{0x1D6E2, 0x1D6FC};
    // U+03A2 is unassigned in the Greek block, but the styled alphabets use that position for the
    // capital theta symbol, so it must not be mapped by offset.
    if (ch >= 0x0391 && ch <= 0x03A9 && ch != 0x03A2) return b.capital + (ch - 0x0391);
    if (ch >= 0x03B1 && ch <= 0x03C9) return b.small + (ch - 0x03B1);
    // The small letters, final sigma included, take offsets 0 to 24, so the symbols start at 25:
    // italic ϕ, at index 4, is 0x1D6FC + 29 = 0x1D719. With bold alone they stay unstyled.
    if (italic)
        for (std::size_t i = 0; i < std::size(GREEK_SYMBOLS); ++i)
            if (GREEK_SYMBOLS[i] == ch) return b.small + 25 + static_cast<char32_t>(i);
    return ch;
}

// One body serves const and mutable access. Slots are numbered from 0 in the order `slot_count`
// counts them, and a slot past the last gives null.
template <class Node> auto* slot_ptr(Node& node, std::size_t slot) {
    using List = std::conditional_t<std::is_const_v<Node>, const Nodes, Nodes>;
    // Also the typed null for the early returns: the deduced return type needs each return to have
    // the same pointer type, which a bare nullptr would not.
    List* found = nullptr;
    if (auto* m = node.template as<MNode::Matrix>()) {
        // Cells are numbered row by row, and rows may differ in length. With rows of 2 and 3
        // cells, slot 3 skips the first row and becomes cell 1 of the second.
        for (auto& row : m->rows) {
            if (slot < row.size()) return &row[slot];
            slot -= row.size();
        }
        return found;
    }
    if (auto* d = node.template as<MNode::Delim>())
        return slot < d->elems.size() ? &d->elems[slot] : found;
    if (auto* a = node.template as<MNode::EqArr>())
        return slot < a->rows.size() ? &a->rows[slot] : found;
    // The walk cannot stop early, so it counts on past the match and leaves `found` alone.
    std::size_t i = 0;
    detail::for_each_slot(node, [&](List& l) {
        if (i++ == slot) found = &l;
    });
    return found;
}

} // namespace

std::string_view name(MathJc v) {
    return name_of(math_jc_names, v);
}
std::string_view name(FracKind v) {
    return name_of(frac_kind_names, v);
}
std::string_view name(ScriptKind v) {
    return name_of(script_kind_names, v);
}
std::string_view name(LimLoc v) {
    return name_of(lim_loc_names, v);
}
std::string_view name(MathSty v) {
    return name_of(math_sty_names, v);
}
std::string_view name(MathScr v) {
    return name_of(math_scr_names, v);
}
std::string_view name(ColJc v) {
    return name_of(col_jc_names, v);
}
std::optional<MathJc> math_jc_from(std::string_view s) {
    return find_name<MathJc>(math_jc_names, s);
}
std::optional<FracKind> frac_kind_from(std::string_view s) {
    return find_name<FracKind>(frac_kind_names, s);
}
std::optional<ScriptKind> script_kind_from(std::string_view s) {
    return find_name<ScriptKind>(script_kind_names, s);
}
std::optional<LimLoc> lim_loc_from(std::string_view s) {
    return find_name<LimLoc>(lim_loc_names, s);
}
std::optional<MathSty> math_sty_from(std::string_view s) {
    return find_name<MathSty>(math_sty_names, s);
}
std::optional<MathScr> math_scr_from(std::string_view s) {
    return find_name<MathScr>(math_scr_names, s);
}
std::optional<ColJc> col_jc_from(std::string_view s) {
    return find_name<ColJc>(col_jc_names, s);
}

// The tag table must follow the order of the alternatives in the variant.
std::string_view MNode::tag() const {
    return mnode_tags[v.index()];
}

// Has to agree with `slot_ptr`: each number below this count is taken as a slot that `child` can
// reach.
std::size_t MNode::slot_count() const {
    if (auto* m = as<Matrix>()) {
        std::size_t n = 0;
        for (const auto& row : m->rows) n += row.size();
        return n;
    }
    std::size_t n = 0;
    detail::for_each_slot(*this, [&](const Nodes&) { ++n; });
    return n;
}

const Nodes* MNode::child(std::size_t slot) const {
    return slot_ptr(*this, slot);
}
// Points into this node's own storage, so changing the list that holds the node, or the node's own
// structure, can leave the pointer dangling.
Nodes* MNode::child_mut(std::size_t slot) {
    return slot_ptr(*this, slot);
}

// The slots the caret visits, in reading order from left to right. The numbers are those `child`
// takes, and slots that are hidden or unused by the node's kind are left out.
std::vector<std::size_t> MNode::nav_children() const {
    if (is<Run>()) return {};
    if (auto* s = as<Script>()) {
        // Slot 0 is the base, 1 the subscript and 2 the superscript whatever the kind, so a plain
        // superscript skips slot 1. Pre-scripts stand before their base, which therefore comes
        // last.
        switch (s->kind) {
        case ScriptKind::Sup:
            return {0, 2};
        case ScriptKind::Sub:
            return {0, 1};
        case ScriptKind::SubSup:
            return {0, 1, 2};
        case ScriptKind::Pre:
            return {1, 2, 0};
        }
    }
    if (auto* r = as<Rad>()) {
        if (r->deg_hide) return {1};
        return {0, 1};
    }
    if (auto* n = as<Nary>()) {
        std::vector<std::size_t> out;
        if (!n->sub_hide) out.push_back(0);
        if (!n->sup_hide) out.push_back(1);
        out.push_back(2);
        return out;
    }
    if (is<Delim>() || is<EqArr>() || is<Matrix>() || is<Frac>() || is<Func>() || is<Lim>()) {
        std::vector<std::size_t> out(slot_count());
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = i;
        return out;
    }
    // The remaining structures offer the caret their first slot only.
    return {0};
}

// Maps a plain letter or digit to its styled code point. Greek is styled in the Roman alphabet
// only, and characters without a styled form come back unchanged.
char32_t math_alnum(char32_t ch, bool bold, bool italic, MathScr scr) {
    if ((ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z'))
        return latin(ch, bold, italic, scr);
    if (ch >= U'0' && ch <= U'9') return digit(ch, bold, scr);
    if (scr == MathScr::Roman) return greek(ch, bold, italic);
    return ch;
}

// `b` is the run that follows `a`. A break on `b` must keep its place, so it prevents the merge;
// one on `a` does not matter, since the merged run still starts where `a` did.
bool runs_merge(const MRun& a, const MRun& b) {
    return !b.brk && a.sty == b.sty && a.scr == b.scr && a.nor == b.nor && a.lit == b.lit &&
           a.size == b.size && a.color == b.color && a.font == b.font;
}

namespace {

// In place: a run that merges goes into the one kept before it, the rest
// moves down, and every argument list of a structure is merged the same way.
void merge_runs_in(Nodes& nodes) {
    // Nodes before `kept` are finished, and `kept` never passes `i`. For mergeable runs "a" and
    // "b" and then a fraction, "b" joins "a", the fraction moves from index 2 to 1, and the list
    // ends with two nodes.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        MNode& node = nodes[i];
        if (auto* run = node.as<MNode::Run>()) {
            // The last kept node, not the one at i - 1, whose text may already have gone into an
            // earlier run.
            auto* prev = kept ? nodes[kept - 1].as<MNode::Run>() : nullptr;
            if (prev && runs_merge(prev->run, run->run)) {
                prev->run.text += run->run.text;
                continue;
            }
        } else {
            for (std::size_t slot = 0; slot < node.slot_count(); ++slot)
                if (Nodes* child = node.child_mut(slot))
                    merge_runs_in(*child);
        }
        // Skipped when nothing has merged yet, because moving a node onto itself could empty it.
        if (kept != i)
            nodes[kept] = std::move(node);
        ++kept;
    }
    // What is left past `kept` has been merged or moved from.
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(kept), nodes.end());
}

} // namespace

// Works on its own copy; a caller that no longer needs its list can move it in.
Nodes merge_runs(Nodes nodes) {
    merge_runs_in(nodes);
    return nodes;
}

// Looks at the runs of this list only, not inside structures. A # in a run with `nor` or `lit` set
// does not count.
bool has_number_mark(const Nodes& nodes) {
    for (const auto& node : nodes) {
        auto* r = node.as<MNode::Run>();
        if (r && !r->run.nor && !r->run.lit && r->run.text.find('#') != std::string::npos)
            return true;
    }
    return false;
}

void for_each_run_mut(Nodes& nodes, const std::function<void(MRun&)>& f, std::size_t depth) {
    // Bounds the recursion: lists nested deeper than this are left untouched, without any sign to
    // the caller.
    if (depth > 64) return;
    for (auto& node : nodes) {
        if (auto* r = node.as<MNode::Run>()) f(r->run);
        detail::for_each_slot(node, [&](Nodes& l) { for_each_run_mut(l, f, depth + 1); });
    }
}

// Walks with its own stack instead of recursing, so that a very deep tree cannot exhaust the call
// stack while its depth is being measured.
bool too_deep(const MNode& node) {
    // Runs, the most common node, hold no lists.
    if (node.as<MNode::Run>())
        return false;
    std::vector<std::pair<const MNode*, std::size_t>> stack{{&node, 0}};
    while (!stack.empty()) {
        const MNode* n = stack.back().first;
        const std::size_t level = stack.back().second;
        stack.pop_back();
        // The node itself is level 0, so 31 levels below it are accepted and the first node found
        // at level 32 ends the walk.
        if (level > 31) return true;
        detail::for_each_slot(*n, [&](const Nodes& l) {
            for (const auto& c : l) stack.emplace_back(&c, level + 1);
        });
    }
    return false;
}


// Out of line, so that the files using equations do not each compile them.
MNode::MNode() = default;
MNode::MNode(const MNode&) = default;
// Being noexcept lets a growing vector move its nodes; otherwise it would copy them, with
// everything below them.
MNode::MNode(MNode&&) noexcept = default;
MNode& MNode::operator=(const MNode&) = default;
MNode& MNode::operator=(MNode&&) noexcept = default;
MNode::~MNode() = default;
// Spelled out rather than defaulted: one compiler crashes defaulting it out of
// line for a node that holds lists of itself.
bool MNode::operator==(const MNode& other) const {
    return v == other.v;
}

MNode MNode::run(std::string text) {
    return MNode(Run{MRun{std::move(text)}});
}

MNode MNode::run(MRun r) {
    return MNode(Run{std::move(r)});
}

Math::Math() = default;
Math::Math(const Math&) = default;
Math::Math(Math&&) noexcept = default;
Math& Math::operator=(const Math&) = default;
Math& Math::operator=(Math&&) noexcept = default;
Math::~Math() = default;
bool Math::operator==(const Math&) const = default;

} // namespace scribola_doc::math
