#pragma once
// The proofing commands of the Review tab: the next spelling or grammar
// finding, all findings of the main text, the fix for the finding at a
// position and applying it.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "scribola_engine/cmd.hpp"
#include "scribola_proof/proof.hpp"

namespace scribola_engine::cmd::review {

// A finding with its ends as positions in one paragraph.
struct LocatedIssue {
    scribola_proof::Issue issue;
    scribola_doc::Pos start, end;
};

// The spelling and grammar findings of the paragraph at (story, path), in
// the checker's order; empty when no paragraph is there.
std::vector<LocatedIssue> paragraph_issues_at(const Session& s, scribola_doc::StoryRef story,
                                              const scribola_doc::Path& path);
// {"start", "end", "text", "kind", "message", "suggestions", "lang"}.
jsonkit::Value issue_json(const Session& s, const LocatedIssue& issue);
// Spelling suggestions already found in one listing, by language and word.
using SuggestionMemo = std::unordered_map<std::string, jsonkit::Array>;
jsonkit::Value issue_json(const Session& s, const LocatedIssue& issue, SuggestionMemo* memo);
// The first finding of p's paragraph with start <= p.off <= end.
std::optional<LocatedIssue> issue_at(const Session& s, const scribola_doc::Pos& p);

CmdResult next_issue(Session& s, const jsonkit::Value& args);        // review.spelling
CmdResult review_issues(Session& s, const jsonkit::Value& args);     // review.issues
CmdResult issue_suggestions(Session& s, const jsonkit::Value& args); // review.suggestions
CmdResult apply_suggestion(Session& s, const jsonkit::Value& args);  // review.applySuggestion

} // namespace scribola_engine::cmd::review
