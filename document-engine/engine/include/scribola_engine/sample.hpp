#pragma once
// The built-in documents a user can start from instead of a blank page: a
// handbook that shows off the engine's formatting, and skeletons of a letter,
// a report and a résumé with placeholder texts. Each is built in code on a
// fresh document; nothing is read from disk.
#include <string_view>

#include "scribola_doc/document.hpp"

namespace scribola_engine::sample {

scribola_doc::Document sample_document();
scribola_doc::Document letter();
scribola_doc::Document report();
scribola_doc::Document resume();

// Appends the text as a run with these properties at the paragraph's end;
// a failed insertion is passed over.
void push_run(scribola_doc::Paragraph& p, std::string_view text,
              const scribola_doc::props::CharProps& props);

} // namespace scribola_engine::sample
