#pragma once
// Equations in the document form.
//
// Math: "nodes" (written when not empty), "omml" (when not empty), "jc" (when
// not "centerGroup"), "linear" (when true); every key may be left out and
// none takes null. An equation node is an object tagged by "t" ("run",
// "frac", "script", "rad", "nary", "delim", "func", "lim", "acc", "bar",
// "borderBox", "boxed", "groupChr", "eqArr", "matrix", "phant"; buffered
// content may give the index instead), followed by its kind's members in
// snake_case, every one always written; a run's members follow the tag
// directly, "text" always and the rest when set. Node lists are arrays, and
// nest: each level of nodes takes two levels of JSON, and a tree read from a
// value nests no deeper than a text may.
//
// The equation inline object: "linear" (text, required), "display", then
// "math" when the equation states anything.
//
// MathProps, the document's equation settings: "brkBin", "brkBinSub",
// "wrapIndent" (72 when absent) and "wrapRight".
//
// The caret of the equation editor: {"path": [[node, child], …], "off": n}
// or [path, off]; an absent path is the top-level list.
#include <optional>

#include "scribola_doc/math.hpp"
#include "scribola_doc/math_edit.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_engine/json/form.hpp"

namespace jsonkit {
class Object;
}

namespace scribola_engine::json {

using scribola_doc::math::Math;
using scribola_doc::math::MathProps;
using scribola_doc::math::MNode;
using scribola_doc::math::Nodes;
using Equation = scribola_doc::para::InlineObject::Equation;

// Node lists nest at most this deep when read from a tree.
inline constexpr std::size_t kMaxMathDepth = 64;

// --- the equation inline object -------------------------------------------------------
// The members after "type": "linear", "display", and "math" when the equation
// states anything.
bool write_equation_members(PrettyWriter& w, const Equation& e);
void equation_members_to_value(jsonkit::Object& object, const Equation& e);
// The object's members without its tag.
Read<Equation> equation_from_buffer(const jsonkit::Value& payload);

// --- the equation ---------------------------------------------------------------------
Read<Math> read_math(jsonkit::Reader& r);
Read<Math> math_from_buffer(const jsonkit::Value& node);
Read<Math> math_from_value(const jsonkit::Value& v);
// The member "math" of the object being written.
void equation_to_value(jsonkit::Object& object, const Math& m);

// --- nodes -------------------------------------------------------------------------------
Read<MNode> math_node_from_buffer(const jsonkit::Value& node);
Read<Nodes> math_node_list_from_buffer(const jsonkit::Value& list);
// A node list as an array, at the place the value goes.
bool write_math_node(PrettyWriter& w, const Nodes& nodes);
// One object per node, each beginning with its tag "t"; a list of node lists
// ("elems", an equation array's "rows") as an array of such arrays.
jsonkit::Value math_nodes_to_value(const Nodes& nodes);
jsonkit::Value math_rows_to_value(const std::vector<Nodes>& rows);

// --- settings and the caret -------------------------------------------------------
// The document's "math" settings: null is none.
Read<std::optional<MathProps>> read_math_settings(jsonkit::Reader& r);
bool write_math_settings(PrettyWriter& w, const std::optional<MathProps>& props);
// The "pos" argument of equation editing, through the count readers of
// command arguments.
Read<scribola_doc::math_edit::MathPos> parse_math_pos(const jsonkit::Value& v);
// Its writer is `math_pos_to_value` among the command results (results.hpp).

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::math::MathJc);
ENGINE_JSON_EXTERN(scribola_doc::math::FracKind);
ENGINE_JSON_EXTERN(scribola_doc::math::ScriptKind);
ENGINE_JSON_EXTERN(scribola_doc::math::LimLoc);
ENGINE_JSON_EXTERN(scribola_doc::math::MathSty);
ENGINE_JSON_EXTERN(scribola_doc::math::MathScr);
ENGINE_JSON_EXTERN(scribola_doc::math::ColJc);
ENGINE_JSON_EXTERN(scribola_doc::math::BrkBin);
ENGINE_JSON_EXTERN(scribola_doc::math::BrkBinSub);
ENGINE_JSON_EXTERN(scribola_doc::math::MRun);
ENGINE_JSON_EXTERN(scribola_doc::math::Math);
ENGINE_JSON_EXTERN(scribola_doc::math::MathProps);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::math::MathProps>);
ENGINE_JSON_EXTERN(scribola_doc::para::InlineObject::Equation);
JSON_EXTERN_READERS(scribola_doc::math::MNode);
