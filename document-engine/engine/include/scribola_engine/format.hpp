#pragma once
// The character formatting module's shared entry points: the one operation
// through which every change of direct character formatting reaches the
// selected text, the rules that choose that text, and the effective formats
// of it that toggles and size steps decide by. The style, picture, reference
// and tools commands call these as well.
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "scribola_doc/forward.hpp"
#include "scribola_doc/pos.hpp"
#include "scribola_doc/props.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::format {

// One change of a run's (or mark's, or the typing) properties. It may be
// called any number of times, so it must only set fields.
using CharEdit = std::function<void(scribola_doc::props::CharProps&)>;
// Two positions in one story, start first.
using Range = std::pair<scribola_doc::Pos, scribola_doc::Pos>;

// The per-paragraph ranges of an active column selection or cell range;
// nothing when there is none or none of its segments is usable.
std::optional<std::vector<Range>> segment_ranges(const Session& s);
// The whole story of a selected text box.
std::optional<Range> text_box_range(const Session& s);
// The selection, or the word around a collapsed caret that sits between two
// word characters.
std::optional<Range> selection_or_word(const Session& s);
bool is_word_char(char32_t c);

// Visits each paragraph between the range's ends with the byte span the range
// covers in it and whether it is the range's first paragraph; a visitor that
// answers false ends the walk.
using PieceVisitor = std::function<bool(const scribola_doc::Paragraph& para, std::size_t from,
                                        std::size_t to, bool first)>;
void for_each_piece(const Session& s, const Range& range, const PieceVisitor& visit);

// Applies the edit to the target text (column segments, a selected text box,
// the selection or the word at the caret), or, on a collapsed caret outside a
// word, to the pending typing properties and an empty paragraph's mark.
// Never moves the selection; answers the selection result.
CmdResult apply(Session& s, const CharEdit& edit);

// The effective formats of the target text, one per run piece in document
// order; never empty (a caret outside a word reports the typing properties).
std::vector<scribola_doc::resolve::ResolvedChar> resolved_runs(const Session& s);

// What the ribbon shows of the target text's formatting: 22 keys, each the
// common value of every run (null when they differ or it is not set), a
// switch on only when on everywhere, and the paragraph style at the focus.
jsonkit::Value state(const Session& s);

} // namespace scribola_engine::cmd::format
