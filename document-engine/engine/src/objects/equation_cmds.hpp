#pragma once
// The equation commands: editing an equation in place, inserting, converting
// and numbering equations, the structure gallery and the structure actions
// (internal).
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "scribola_doc/math.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::equation {

// ---- the structure gallery (equation_gallery.cpp) ----

struct StructureTemplate {
    std::string_view id, label, linear;
    std::optional<scribola_doc::math::LimLoc> lim_loc;
};
struct StructureSection {
    std::string_view name;
    std::vector<StructureTemplate> templates;
};
struct StructureGroup {
    std::string_view id, label; // a label may hold a line break
    std::vector<StructureSection> sections;
};

// The catalogue in its order: 11 groups, 38 sections, 222 templates.
const std::vector<StructureGroup>& structure_gallery();
// The first template whose id equals `id` byte for byte.
const StructureTemplate* find_template(std::string_view id);

// The ready-made equations of "insert.equation".
struct BuiltinEquation {
    std::string_view id, label, linear;
};
std::span<const BuiltinEquation> builtin_equations();

// The symbol sets offered for "equation.insertSymbol".
struct SymbolSet {
    std::string_view name, chars;
};
std::span<const SymbolSet> symbol_sets();

// ---- the commands (equation_cmds.cpp) ----

// The equation a command acts on: the edited one, else one at, just before or
// selected at the caret.
std::optional<scribola_doc::Pos> equation_target(const Session& s);
// The result of every equation command that leaves the session editing.
jsonkit::Value editing_result(const Session& s);
// Backspace (backward) or Delete inside the edited equation.
CmdResult delete_at(Session& s, bool backward);

} // namespace scribola_engine::cmd::equation

namespace scribola_engine::cmd::handlers {

CmdResult equation_edit(Session& s, const jsonkit::Value& args);
CmdResult equation_exit(Session& s, const jsonkit::Value& args);
CmdResult equation_type(Session& s, const jsonkit::Value& args);
CmdResult equation_move(Session& s, const jsonkit::Value& args);
CmdResult equation_backspace(Session& s, const jsonkit::Value& args);
CmdResult equation_delete(Session& s, const jsonkit::Value& args);
CmdResult equation_delete_surrounding(Session& s, const jsonkit::Value& args);
CmdResult equation_enter(Session& s, const jsonkit::Value& args);
CmdResult insert_equation(Session& s, const jsonkit::Value& args);
CmdResult equation_insert_structure(Session& s, const jsonkit::Value& args);
CmdResult equation_insert_symbol(Session& s, const jsonkit::Value& args);
CmdResult equation_convert(Session& s, const jsonkit::Value& args);
CmdResult equation_input_format(Session& s, const jsonkit::Value& args);
CmdResult equation_normal_text(Session& s, const jsonkit::Value& args);
CmdResult equation_display(Session& s, const jsonkit::Value& args);
CmdResult equation_justify(Session& s, const jsonkit::Value& args);
CmdResult equation_number(Session& s, const jsonkit::Value& args);
CmdResult equation_set(Session& s, const jsonkit::Value& args);
CmdResult equation_get(Session& s, const jsonkit::Value& args);
CmdResult equation_gallery(Session& s, const jsonkit::Value& args);
CmdResult equation_structure_actions(Session& s, const jsonkit::Value& args);
CmdResult equation_structure(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::handlers
