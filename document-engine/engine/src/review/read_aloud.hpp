/*
 * Declares the handlers of the read-aloud commands, which share one signature: they take the
 * session and the command's JSON arguments, work through the session's controller and return its
 * status, except past_citation, which moves the caret behind a citation and returns the selection.
 */
#pragma once
// The read-aloud commands (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::read_aloud {
CmdResult read_aloud(Session& s, const jsonkit::Value& args);     // review.readAloud
CmdResult play_pause(Session& s, const jsonkit::Value& args);     // readAloud.playPause
CmdResult next(Session& s, const jsonkit::Value& args);           // readAloud.next
CmdResult previous(Session& s, const jsonkit::Value& args);       // readAloud.previous
CmdResult stop(Session& s, const jsonkit::Value& args);           // readAloud.stop
CmdResult speed(Session& s, const jsonkit::Value& args);          // readAloud.speed
CmdResult skip_citations(Session& s, const jsonkit::Value& args); // readAloud.skipCitations
CmdResult status(Session& s, const jsonkit::Value& args);         // readAloud.status
CmdResult past_citation(Session& s, const jsonkit::Value& args);  // caret.pastCitation
} // namespace scribola_engine::cmd::read_aloud
