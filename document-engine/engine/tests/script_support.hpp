#pragma once
// A compact text form of a document and a runner of typed command scripts,
// shared by the command tests.
//
// Rendering: top-level blocks joined by " | ". A paragraph shows its direct
// paragraph properties other than its revision stamp as "{...}" (compact JSON
// of the document form) before its text, and each run with properties as
// "<{...}>text</>"; a simple field shows as "«instruction=result»". A table is "T[" rows joined by " / ", cells by " ; ",
// each cell's blocks rendered the same way "]".
//
// A script step runs one command and compares the document, the selection and
// the error; after every step that changed the document, undo must give back
// the document and the selection exactly as they were, and redo the step's
// outcome (as many undos and redos as the step left undo steps).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scribola_engine/session.hpp"
#include "support.hpp"

namespace script {

using scribola_doc::Blocks;
using scribola_doc::Document;
using scribola_engine::session::Session;

std::string render_para(const scribola_doc::Paragraph& p);
std::string render_blocks(const Blocks& blocks);
std::string render(const Document& d);
// The selection as "path:off" for a caret, else "path:off-path:off" (anchor
// first), a path being its indices joined by ".".
std::string selection(const Session& s);

// Rows name their fields ({.id = "para.indent", .doc = "..."}); a field left
// out is not checked.
struct Step {
    const char* id = nullptr;
    const char* args = "";       // JSON text; "" means {}
    const char* doc = nullptr;   // expected rendering after the step; nullptr: not checked
    const char* sel = nullptr;   // expected selection; nullptr: not checked
    const char* error = nullptr; // expected error text, or nullptr for success
    const char* result = nullptr; // expected result as compact JSON; nullptr: not checked
    // For a step that leaves more than one undo step (an automatic change
    // after the command): the rendering after the first undo.
    const char* first_undo = nullptr;
    // For a failing step: the selection, the undo history and the session's
    // editable ranges must also be as they were.
    bool unchanged = false;
    // The step may fail (random scripts): a failure must leave the document,
    // the selection and the undo history as they were.
    bool may_fail = false;
};

// Runs the steps in order on the session, checking each as described above.
void run(Session& s, const std::vector<Step>& steps);

} // namespace script
