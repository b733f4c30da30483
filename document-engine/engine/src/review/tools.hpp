#pragma once
// The tools commands (internal).
#include <string_view>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::tools {
// Puts another document in the session's place and keeps the undo history,
// so the step the running command opened brings the earlier document back
// (Session::set_document would wipe it).
void replace_document(Session& s, scribola_doc::Document doc);
CmdResult repeat(Session& s, const jsonkit::Value& args);           // edit.repeat
CmdResult record_macro(Session& s, const jsonkit::Value& args);     // tools.recordMacro
CmdResult macros(Session& s, const jsonkit::Value& args);           // tools.macros
CmdResult versions(Session& s, const jsonkit::Value& args);         // file.versions
CmdResult autosave(Session& s, const jsonkit::Value& args);         // file.autosave
CmdResult compatibility(Session& s, const jsonkit::Value& args);    // file.compatibility
CmdResult share(Session& s, const jsonkit::Value& args);            // file.share
CmdResult new_from_template(Session& s, const jsonkit::Value& args); // file.newFromTemplate
CmdResult save_template(Session& s, const jsonkit::Value& args);     // file.saveTemplate
CmdResult doc_property(Session& s, const jsonkit::Value& args);      // insert.docProperty
CmdResult signature_line(Session& s, const jsonkit::Value& args);    // insert.signatureLine
CmdResult insert_object(Session& s, const jsonkit::Value& args);    // insert.object
CmdResult editor(Session& s, const jsonkit::Value& args);           // review.editor
CmdResult extend_selection(Session& s, const jsonkit::Value& args); // select.extend
CmdResult search(Session& s, const jsonkit::Value& args);           // tools.search
// Saving, deleting and inserting building blocks of one gallery.
CmdResult building_blocks(Session& s, const jsonkit::Value& args, std::string_view gallery);
CmdResult quick_parts(Session& s, const jsonkit::Value& args);      // insert.quickParts
CmdResult auto_text(Session& s, const jsonkit::Value& args);        // insert.autoText
CmdResult define_bullet(Session& s, const jsonkit::Value& args);    // para.defineBullet
CmdResult define_number(Session& s, const jsonkit::Value& args);    // para.defineNumber
CmdResult set_numbering_value(Session& s, const jsonkit::Value& args); // para.setNumberingValue
CmdResult insert_spreadsheet(Session& s, const jsonkit::Value& args); // insert.spreadsheet
CmdResult design_effects(Session& s, const jsonkit::Value& args);   // design.effects
CmdResult immersive(Session& s, const jsonkit::Value& args);        // view.immersive
CmdResult vertical(Session& s, const jsonkit::Value& args);         // view.vertical
CmdResult side_to_side(Session& s, const jsonkit::Value& args);     // view.sideToSide
CmdResult inspect(Session& s, const jsonkit::Value& args);          // file.inspect (inspect.cpp)
} // namespace scribola_engine::cmd::tools
