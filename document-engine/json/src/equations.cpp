// Equations: the equation record, its tree of nodes and their runs, the
// equation inline object, the document's equation settings and the caret of
// the equation editor.
#include "scribola_engine/json/equations.hpp"

#include "char_codec.hpp"
#include "colour_codecs.hpp"
#include "describe.hpp"
#include "tag_first.hpp"
#include "scribola_engine/json/primitives.hpp"

namespace math = scribola_doc::math;
using math::MNode;
using math::MRun;
using Equation = scribola_doc::para::InlineObject::Equation;

namespace {

// How deep node lists are being read on this thread. The text reader bounds
// its own nesting; a value tree handed in by a caller may nest without end,
// and each node read is a level of recursion.
thread_local std::size_t math_depth = 0;

// The guard counts a level on construction and gives it back on destruction. An early return, a
// failed read or an exception therefore leaves math_depth as it was before the node. It must be a
// named local that lives as long as the node's members are being read; a temporary would give its
// level back at once.
struct MathLevel {
    bool ok;
    // The increment comes before the comparison, so the node being entered is part of the count.
    // With a limit of 3, the third nested node still gets ok == true and the fourth gets false.
    MathLevel() : ok(++math_depth <= scribola_engine::json::kMaxMathDepth) {}
    // Runs for a refused level too, because the constructor has counted it either way.
    ~MathLevel() { --math_depth; }
};

} // namespace

// A node is read through the tagged choice below, one level deeper each time.
template <> struct jsonkit::Codec<MNode> {
    // From text, a node with its tag first is read without a buffered copy.
    static bool read(Reader& r, MNode& out);
    static bool read(Tree& t, const Value& v, MNode& out) {
        MathLevel level;
        // The limit is tested before the table is used, so a refused node reads none of its
        // members and the error travels up through the enclosing nodes.
        if (!level.ok)
            return t.fail(std::string(msg::recursion_limit));
        // The table holds the reader built from Union<MNode>. Its children that are nodes come
        // back through this Codec, and that is how their levels get counted.
        const TypeReader& d = Readers<MNode>::table;
        return d.tree(d, t, v, &out);
    }
};

// A run node holds its run's members directly after the tag.
template <> struct jsonkit::Codec<MNode::Run> {
    // MNode::Run has no Record here. Forwarding to the MRun codec makes the run's members sit
    // beside the tag and not inside a nested "run" object.
    static bool read(Reader& r, MNode::Run& out) { return Codec<MRun>::read(r, out.run); }
    static bool read(Tree& t, const Value& v, MNode::Run& out) {
        return Codec<MRun>::read(t, v, out.run);
    }
};

namespace scribola_engine::json {
// Declared ahead of the records and the macros below because an explicit specialisation must be
// declared before anything instantiates the template. The bodies come later, once the kinds'
// records exist.
template <> struct Out<MNode> {
    static bool text(PrettyWriter& w, const MNode& n, bool);
    static jsonkit::Value value(const MNode& n);
};
} // namespace scribola_engine::json

// This and the Enum blocks after it bind a reference to the name table kept in the math model. The
// JSON words therefore change with that table and are not repeated here.
template <> struct jsonkit::Enum<math::MathJc> {
    static constexpr const auto& names = math::math_jc_names;
};
template <> struct jsonkit::Enum<math::FracKind> {
    static constexpr const auto& names = math::frac_kind_names;
};
template <> struct jsonkit::Enum<math::ScriptKind> {
    static constexpr const auto& names = math::script_kind_names;
};
template <> struct jsonkit::Enum<math::LimLoc> {
    static constexpr const auto& names = math::lim_loc_names;
};
template <> struct jsonkit::Enum<math::MathSty> {
    static constexpr const auto& names = math::math_sty_names;
};
template <> struct jsonkit::Enum<math::MathScr> {
    static constexpr const auto& names = math::math_scr_names;
};
template <> struct jsonkit::Enum<math::ColJc> {
    static constexpr const auto& names = math::col_jc_names;
};
template <> struct jsonkit::Enum<math::BrkBin> {
    static constexpr const auto& names = math::brk_bin_names;
};
template <> struct jsonkit::Enum<math::BrkBinSub> {
    static constexpr const auto& names = math::brk_bin_sub_names;
};

template <> struct jsonkit::Record<MRun> {
    static constexpr std::string_view name = "MRun";
    // Only "text" has to be present, so {"text":"x"} is a complete run. The same list serves a run
    // on its own and a run node, where the tag stands before these members.
    static constexpr auto fields =
        std::make_tuple(required("text", &MRun::text), defaulted("sty", &MRun::sty),
                        defaulted("scr", &MRun::scr).write(Written::OmitWhenDefault),
                        defaulted("nor", &MRun::nor).write(Written::OmitWhenFalse),
                        defaulted("lit", &MRun::lit).write(Written::OmitWhenFalse),
                        defaulted("size", &MRun::size), defaulted("color", &MRun::color),
                        defaulted("font", &MRun::font), defaulted("brk", &MRun::brk));
};

// The structure kinds: every member always written. Characters not stated
// (a limit placement, a delimiter character) are written as null.
#define MATH_KIND(K) "struct variant", name = "MNode::" #K
template <> struct jsonkit::Record<MNode::Frac> {
    using N = MNode::Frac;
    // The macro closes this declaration and adds a second constant to it. It expands to kind =
    // "struct variant", name = "MNode::" "Frac", and the two adjacent literals join into
    // "MNode::Frac". One line thus declares both kind and name, and the macro is undefined after
    // the last kind.
    static constexpr std::string_view kind = MATH_KIND(Frac);
    // "kind" may be missing on input yet is written out every time, so a fraction read from just
    // "num" and "den" comes back with three members.
    static constexpr auto fields =
        std::make_tuple(defaulted("kind", &N::kind).write(Written::Always),
                        required("num", &N::num), required("den", &N::den));
};
template <> struct jsonkit::Record<MNode::Script> {
    using N = MNode::Script;
    static constexpr std::string_view kind = MATH_KIND(Script);
    // "kind" is required here, unlike in Frac. A missing "sub" or "sup" takes its default, and
    // both are written whichever script kind is set.
    static constexpr auto fields =
        std::make_tuple(required("kind", &N::kind), required("base", &N::base),
                        defaulted("sub", &N::sub).write(Written::Always),
                        defaulted("sup", &N::sup).write(Written::Always));
};
template <> struct jsonkit::Record<MNode::Rad> {
    using N = MNode::Rad;
    static constexpr std::string_view kind = MATH_KIND(Rad);
    // "deg" and "deg_hide" are separate members: hiding the degree does not drop its nodes from
    // the output.
    static constexpr auto fields = std::make_tuple(
        defaulted("deg", &N::deg).write(Written::Always),
        defaulted("deg_hide", &N::deg_hide).write(Written::Always), required("e", &N::e));
};
template <> struct jsonkit::Record<MNode::Nary> {
    using N = MNode::Nary;
    static constexpr std::string_view kind = MATH_KIND(Nary);
    // "chr" and "e" are the two members an input must state. "sub_hide" and "sup_hide" are flags
    // beside "sub" and "sup", so the hidden lists are still written and survive a round trip.
    static constexpr auto fields = std::make_tuple(
        required("chr", &N::chr), defaulted("lim_loc", &N::lim_loc).write(Written::NullWhenAbsent),
        defaulted("grow", &N::grow).write(Written::Always),
        defaulted("sub_hide", &N::sub_hide).write(Written::Always),
        defaulted("sup_hide", &N::sup_hide).write(Written::Always),
        defaulted("sub", &N::sub).write(Written::Always),
        defaulted("sup", &N::sup).write(Written::Always), required("e", &N::e));
};
// "beg" and "end" may be left out of an object, not of the array form.
template <> struct jsonkit::Record<MNode::Delim> {
    using N = MNode::Delim;
    static constexpr std::string_view kind = MATH_KIND(Delim);
    // "grow" passes its own default because a missing flag must read as true. The unary plus turns
    // the captureless lambda into a plain function pointer. "beg" and "end" use optional and "sep"
    // uses defaulted, which is why the array form treats them differently, though an unset value
    // in any of the three is written as null.
    static constexpr auto fields = std::make_tuple(
        optional("beg", &N::beg).write(Written::NullWhenAbsent),
        optional("end", &N::end).write(Written::NullWhenAbsent),
        defaulted("sep", &N::sep).write(Written::NullWhenAbsent),
        defaulted(
            "grow", &N::grow, +[] { return true; })
            .write(Written::Always),
        defaulted("shp_match", &N::shp_match).write(Written::Always), required("elems", &N::elems));
};
template <> struct jsonkit::Record<MNode::Func> {
    using N = MNode::Func;
    static constexpr std::string_view kind = MATH_KIND(Func);
    static constexpr auto fields =
        std::make_tuple(required("name", &N::name), required("e", &N::e));
};
template <> struct jsonkit::Record<MNode::Lim> {
    using N = MNode::Lim;
    static constexpr std::string_view kind = MATH_KIND(Lim);
    // "upper" has no default, so an input has to say on which side the limit goes.
    static constexpr auto fields = std::make_tuple(required("upper", &N::upper),
                                                   required("e", &N::e), required("lim", &N::lim));
};
template <> struct jsonkit::Record<MNode::Acc> {
    using N = MNode::Acc;
    static constexpr std::string_view kind = MATH_KIND(Acc);
    static constexpr auto fields = std::make_tuple(required("chr", &N::chr), required("e", &N::e));
};
template <> struct jsonkit::Record<MNode::Bar> {
    using N = MNode::Bar;
    static constexpr std::string_view kind = MATH_KIND(Bar);
    static constexpr auto fields = std::make_tuple(required("top", &N::top), required("e", &N::e));
};
template <> struct jsonkit::Record<MNode::BorderBox> {
    using N = MNode::BorderBox;
    static constexpr std::string_view kind = MATH_KIND(BorderBox);
    // "hide" and "strike" may be left out of an input, and "e" may not. All three are present in
    // the output.
    static constexpr auto fields = std::make_tuple(
        defaulted("hide", &N::hide).write(Written::Always),
        defaulted("strike", &N::strike).write(Written::Always), required("e", &N::e));
};
template <> struct jsonkit::Record<MNode::Boxed> {
    static constexpr std::string_view kind = MATH_KIND(Boxed);
    static constexpr auto fields = std::make_tuple(required("e", &MNode::Boxed::e));
};
template <> struct jsonkit::Record<MNode::GroupChr> {
    using N = MNode::GroupChr;
    static constexpr std::string_view kind = MATH_KIND(GroupChr);
    static constexpr auto fields =
        std::make_tuple(required("chr", &N::chr), required("top", &N::top), required("e", &N::e));
};
template <> struct jsonkit::Record<MNode::EqArr> {
    static constexpr std::string_view kind = MATH_KIND(EqArr);
    static constexpr auto fields = std::make_tuple(required("rows", &MNode::EqArr::rows));
};
template <> struct jsonkit::Record<MNode::Matrix> {
    using N = MNode::Matrix;
    static constexpr std::string_view kind = MATH_KIND(Matrix);
    // "col_jc" may be missing on input and then takes its default; "rows" must be there.
    static constexpr auto fields = std::make_tuple(
        required("rows", &N::rows), defaulted("col_jc", &N::col_jc).write(Written::Always));
};
template <> struct jsonkit::Record<MNode::Phant> {
    using N = MNode::Phant;
    static constexpr std::string_view kind = MATH_KIND(Phant);
    // "show" defaults to true through the same function pointer form as "grow" in Delim, while the
    // three "zero_" flags use the plain default. A phantom given as just "e" is therefore a shown
    // one.
    static constexpr auto fields = std::make_tuple(
        defaulted(
            "show", &N::show, +[] { return true; })
            .write(Written::Always),
        defaulted("zero_wid", &N::zero_wid).write(Written::Always),
        defaulted("zero_asc", &N::zero_asc).write(Written::Always),
        defaulted("zero_desc", &N::zero_desc).write(Written::Always), required("e", &N::e));
};
#undef MATH_KIND

template <> struct jsonkit::Union<MNode> {
    static constexpr std::string_view name = "MNode";
    static constexpr std::string_view tag = "t";
    // The position of a tag in this table is used as the index of the variant's alternative when a
    // node is read. The table and the alternatives of MNode::v must keep the same order, and a new
    // kind has to be added at the same place in both.
    static constexpr const auto& names = math::mnode_tags;
    static auto& get(MNode& n) { return n.v; }
};

// A run node is its run's members after the tag.
template <> struct scribola_engine::json::tag_first::Streamed<MNode::Run> : std::true_type {
    // Points the streaming reader at the inner MRun, since that is the type whose Record lists the
    // members.
    static MRun& target(MNode::Run& n) { return n.run; }
};

bool jsonkit::Codec<MNode>::read(Reader& r, MNode& out) {
    namespace tf = scribola_engine::json::tag_first;
    // One level is taken for the node before either way of reading it. The fallback below goes
    // straight to the table and not back through this function, so the same node is not counted
    // twice.
    MathLevel level;
    if (!level.ok)
        return r.fail(std::string(msg::recursion_limit));
    // A reader that has already failed skips the quick attempt and goes to the table's reader.
    if (!r.failed()) {
        // The mark must be taken before the object is opened, as it is the point to which a failed
        // attempt returns.
        tf::Mark start(r);
        const auto& names = Union<MNode>::names;
        if (tf::open(r, Union<MNode>::tag)) {
            // A negative index means that the tag is not a known name. That, like a case that
            // fails to read, drops through to the restore, so the general reader decides the
            // outcome and words the error.
            const int index = tf::case_name(r, names.data(), names.size());
            if (index >= 0 && tf::read_case<MNode>(r, static_cast<std::size_t>(index), out))
                return true;
        }
        // The attempt may have consumed the brace, the tag and some members. Without the restore
        // the general reader would start in the middle of the node, and a node whose tag comes
        // later could not be read.
        start.restore(r);
    }
    const TypeReader& d = Readers<MNode>::table;
    return d.text(d, r, &out);
}

// "nodes" is left out when empty and "linear" is a flag written only when set:
// the model's linear form is a flag, as the block writers give it.
template <> struct jsonkit::Record<math::Math> {
    using M = math::Math;
    static constexpr std::string_view name = "Math";
    // All four members have defaults, so {} reads as an empty Math. In turn, a Math with no nodes,
    // no markup, the default "jc" and no linear flag writes none of them.
    static constexpr auto fields =
        std::make_tuple(defaulted("nodes", &M::nodes).write(Written::OmitWhenEmpty),
                        defaulted("omml", &M::omml).write(Written::OmitWhenEmpty),
                        defaulted("jc", &M::jc).write(Written::OmitWhenDefault),
                        defaulted("linear", &M::linear).write(Written::OmitWhenFalse));
};

// An equation states nothing when its node list is empty and its markup and
// settings are unset; "math" is left out then, and an absent "math" is none.
template <> struct jsonkit::Record<Equation> {
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "InlineObject::Equation";
    // "linear" must be present here, whereas the member of the same name in Math is a flag that
    // may be left out. "display" may be missing on input but is written every time.
    static constexpr auto fields =
        std::make_tuple(required("linear", &Equation::linear),
                        defaulted("display", &Equation::display).write(Written::Always),
                        defaulted("math", &Equation::math).write(Written::OmitWhenEmpty));
};

template <> struct jsonkit::Record<math::MathProps> {
    using P = math::MathProps;
    static constexpr std::string_view name = "MathProps";
    // The keys are in camel case while the model's members use underscores, so both names have to
    // be kept in step by hand. "wrapIndent" goes through with_model_default and not the plain
    // defaulted rule, because its missing value is taken from the model.
    static constexpr auto fields =
        std::make_tuple(defaulted("brkBin", &P::brk_bin), defaulted("brkBinSub", &P::brk_bin_sub),
                        scribola_engine::json::with_model_default<&P::wrap_indent>("wrapIndent"),
                        defaulted("wrapRight", &P::wrap_right));
};

// MNode gets readers only, as its writer Out<MNode> is written by hand below. This line and the
// ones after it stay below the records: those specialisations must be declared before the macros
// make use of them.
JSON_READERS(MNode);
ENGINE_JSON_DESCRIBED(math::MathJc);
ENGINE_JSON_DESCRIBED(math::FracKind);
ENGINE_JSON_DESCRIBED(math::ScriptKind);
ENGINE_JSON_DESCRIBED(math::LimLoc);
ENGINE_JSON_DESCRIBED(math::MathSty);
ENGINE_JSON_DESCRIBED(math::MathScr);
ENGINE_JSON_DESCRIBED(math::ColJc);
ENGINE_JSON_DESCRIBED(math::BrkBin);
ENGINE_JSON_DESCRIBED(math::BrkBinSub);
ENGINE_JSON_DESCRIBED(MRun);
ENGINE_JSON_DESCRIBED(math::Math);
ENGINE_JSON_DESCRIBED(math::MathProps);
// The optional is described as a type of its own because read_math_settings and
// write_math_settings handle the settings as one value that may be unset.
ENGINE_JSON_DESCRIBED(std::optional<math::MathProps>);
ENGINE_JSON_DESCRIBED(Equation);

namespace scribola_engine::json {

// The tag first, then the kind's members (a run's own).
bool Out<MNode>::text(PrettyWriter& w, const MNode& n, bool) {
    if (!w.begin_object())
        return false;
    w.write_key("t");
    w.string(n.tag());
    // The visitor's two branches are chosen at compile time. A run passes its inner MRun, so its
    // members land directly after "t"; another kind passes itself and uses its own Record.
    const bool ok = std::visit(
        [&](const auto& c) {
            if constexpr (std::is_same_v<std::decay_t<decltype(c)>, MNode::Run>)
                return write_members_text(w, c.run);
            else
                return write_members_text(w, c);
        },
        n.v);
    // When a member fails to write, the object is left open and false goes up to the caller, so
    // the output up to there is not a complete document.
    return ok && w.end_object();
}

// Builds the same shape as text() in memory. A change to one of the two has to be made in the
// other, or the two outputs will differ.
jsonkit::Value Out<MNode>::value(const MNode& n) {
    jsonkit::Object o;
    // Pushed before the members so that the tag comes first. A node read back from text with its
    // tag first can take the quick way in Codec<MNode>::read.
    o.push("t", jsonkit::Value(n.tag()));
    std::visit(
        [&](const auto& c) {
            if constexpr (std::is_same_v<std::decay_t<decltype(c)>, MNode::Run>)
                members_to_value(o, c.run);
            else
                members_to_value(o, c);
        },
        n.v);
    return o;
}

// Writes the members alone. The caller opens and closes the object and may put a tag of its own
// before them.
bool write_equation_members(PrettyWriter& w, const Equation& e) {
    return write_members_text(w, e);
}
void equation_members_to_value(jsonkit::Object& object, const Equation& e) {
    members_to_value(object, e);
}
Read<Equation> equation_from_buffer(const jsonkit::Value& payload) {
    return from_buffer<Equation>(payload);
}

Read<Math> read_math(jsonkit::Reader& r) {
    return scribola_engine::json::read<Math>(r);
}
Read<Math> math_from_buffer(const jsonkit::Value& node) {
    return from_buffer<Math>(node);
}
Read<Math> math_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<Math>(v);
}
// Pushes "math" unconditionally, even for an empty Math, unlike the Equation record, which leaves
// an empty one out.
void equation_to_value(jsonkit::Object& object, const Math& m) {
    object.push("math", record_to_value(m));
}

Read<MNode> math_node_from_buffer(const jsonkit::Value& node) {
    return from_buffer<MNode>(node);
}
Read<Nodes> math_node_list_from_buffer(const jsonkit::Value& list) {
    Nodes out;
    // The list is read through a Tree set up here, in Content mode and with the null handling of
    // FORM_OPTIONS. On failure its error is moved into the result, and whatever was already read
    // into out is dropped.
    jsonkit::Tree t{jsonkit::Tree::Mode::Content, {}, FORM_OPTIONS.null_as_unit};
    if (!jsonkit::Codec<Nodes>::read(t, list, out))
        return core_base::err(std::move(t.error));
    return out;
}
// Despite the singular name this writes a whole list of nodes.
bool write_math_node(PrettyWriter& w, const Nodes& nodes) {
    return Out<Nodes>::text(w, nodes, false);
}
jsonkit::Value math_nodes_to_value(const Nodes& nodes) {
    return Out<Nodes>::value(nodes);
}
// Takes a list of node lists, so the result is an array holding one array for each row.
jsonkit::Value math_rows_to_value(const std::vector<Nodes>& rows) {
    return Out<std::vector<Nodes>>::value(rows);
}

Read<std::optional<MathProps>> read_math_settings(jsonkit::Reader& r) {
    return scribola_engine::json::read<std::optional<MathProps>>(r);
}
bool write_math_settings(PrettyWriter& w, const std::optional<MathProps>& props) {
    return Out<std::optional<MathProps>>::text(w, props, true);
}

namespace {

// Names the expected type in the error texts of parse_math_pos, alone or followed by " with 2
// elements".
constexpr std::string_view kMathPos = "struct MathPos";

Error pos_error(std::string text) {
    Error e;
    e.message = std::move(text);
    return e;
}

// Turns the index pairs into steps of the model's path, keeping their order. The pairs (0, 1) and
// (2, 0) with off 3 become two steps, node 0 child 1 and then node 2 child 0, and the offset 3.
Read<scribola_doc::math_edit::MathPos> math_pos_of(Read<std::vector<IndexPair>> path,
                                                   std::uint64_t off) {
    if (!path)
        return core_base::err(std::move(path).error());
    scribola_doc::math_edit::MathPos pos;
    pos.path.reserve(path->size());
    for (const auto& [node, child] : *path)
        pos.path.push_back({std::size_t(node), std::size_t(child)});
    pos.off = std::size_t(off);
    return pos;
}

} // namespace

// A record of two fields, "path" (defaulted: the top-level list) and "off".
Read<scribola_doc::math_edit::MathPos> parse_math_pos(const jsonkit::Value& v) {
    // The object form looks up its two keys and nothing else. An object with "off" 5 and no "path"
    // gives an empty path, which is offset 5 in the top-level list.
    if (const jsonkit::Object* o = v.as_object()) {
        const jsonkit::Value* path = o->find("path");
        const jsonkit::Value* off = o->find("off");
        // The second branch spells out the Read type so that both sides of the conditional have
        // the same type.
        Read<std::vector<IndexPair>> steps =
            path ? index_pairs_from_value(*path)
                 : Read<std::vector<IndexPair>>(std::vector<IndexPair>{});
        // The path is checked before "off", so an object with a bad path and no "off" reports the
        // path.
        if (!steps)
            return core_base::err(std::move(steps).error());
        if (!off)
            return core_base::err(pos_error(jsonkit::missing_field("off")));
        auto n = index_from_value(*off);
        if (!n)
            return core_base::err(std::move(n).error());
        return math_pos_of(std::move(steps), *n);
    }
    // The array form is positional: the path first, the offset second. Here the path cannot be
    // left out, so the top-level list is stated as an empty array, as in [[], 5].
    if (const jsonkit::Array* a = v.as_array()) {
        if (a->empty())
            return core_base::err(
                pos_error(jsonkit::invalid_length(0, std::string(kMathPos) + " with 2 elements")));
        auto steps = index_pairs_from_value((*a)[0]);
        if (!steps)
            return core_base::err(std::move(steps).error());
        // Element 0 was the path, so the offset is looked for from index 1.
        std::size_t next = 1;
        auto off = next_index_in_value(*a, next);
        if (!off)
            return core_base::err(std::move(off).error());
        // The result has two layers: the outer one carries an error in the value, the inner one is
        // empty when there is no value to read. An array holding just a path ends here, with a
        // length of 1 in the error.
        if (!*off)
            return core_base::err(
                pos_error(jsonkit::invalid_length(1, std::string(kMathPos) + " with 2 elements")));
        // Extra elements are refused only after both values have been read, so with three elements
        // a bad offset is reported before the length.
        if (a->size() > 2)
            return core_base::err(
                pos_error(jsonkit::invalid_length(a->size(), "fewer elements in array")));
        return math_pos_of(std::move(steps), **off);
    }
    return core_base::err(pos_error(jsonkit::invalid_type(jsonkit::describe(v, true), kMathPos)));
}

} // namespace scribola_engine::json
