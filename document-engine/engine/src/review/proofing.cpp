// The proofing commands: they find issues with the layout's paragraph
// proofing and add positions, suggestions and JSON.
#include "review/proofing.hpp"

#include "core_base/text.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/para.hpp"
#include "scribola_layout/proofing.hpp"

namespace scribola_engine::cmd::review {

namespace {

using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_proof::ProofLang;

// The first limit applies to the whole listing, the second to each misspelt word.
constexpr std::size_t kMaxListed = 500;
constexpr std::size_t kMaxSpellingSuggestions = 6;
constexpr const char* kComplete = "The spelling and grammar check is complete.";

// Regional variants share one code, so British and Canadian English both give "en". A language
// without a case here gives the empty string.
const char* lang_code(ProofLang l) {
    switch (l) {
    case ProofLang::EnUs:
    case ProofLang::EnGb:
    case ProofLang::EnCa:
        return "en";
    case ProofLang::Pl:
        return "pl";
    case ProofLang::Bg:
        return "bg";
    case ProofLang::Pt:
        return "pt";
    case ProofLang::It:
        return "it";
    case ProofLang::Hr:
        return "hr";
    case ProofLang::Tr:
        return "tr";
    case ProofLang::Ru:
        return "ru";
    case ProofLang::Cs:
        return "cs";
    case ProofLang::Id:
        return "id";
    case ProofLang::Es:
    case ProofLang::EsMx:
    case ProofLang::Es419:
    case ProofLang::EsUy:
        return "es";
    case ProofLang::De:
        return "de";
    default:
        return "";
    }
}

// The end of the text is a boundary too. The index is compared with the size before the byte is
// read, so an index past the end gives false.
bool on_boundary(const std::string& t, std::size_t i) {
    return i == t.size() || (i < t.size() && !core_base::text::utf8_continuation(t[i]));
}

// The flagged text, or the empty text when the offsets no longer cut the
// paragraph at character boundaries (or it is gone).
std::string flagged_text(const Session& s, const LocatedIssue& li) {
    const scribola_doc::Paragraph* p = s.document.para_at(li.start);
    if (!p)
        return {};
    const std::string& t = p->text;
    std::size_t a = li.issue.start, b = li.issue.end;
    if (a > b || b > t.size() || !on_boundary(t, a) || !on_boundary(t, b))
        return {};
    return t.substr(a, b - a);
}

} // namespace

namespace {

// The findings of the paragraph `p`, which lies at (story, path).
std::vector<LocatedIssue> issues_of(const Session& s, StoryRef story, const Path& path,
                                    const scribola_doc::Paragraph& para) {
    std::vector<LocatedIssue> out;
    const scribola_doc::Paragraph* p = &para;
    const auto runs = scribola_layout::para::proof_runs(s.document, *p, nullptr);
    // The options are passed by position, so their order here is part of the call: uppercase
    // words, words with numbers, internet addresses.
    const std::array<std::uint8_t, 3> options = {std::uint8_t(s.prefs.ignore_uppercase),
                                                 std::uint8_t(s.prefs.ignore_numbers),
                                                 std::uint8_t(s.prefs.ignore_internet)};
    auto issues = scribola_layout::para::paragraph_issues(
        *p, runs, options, true, scribola_layout::para::is_list_item(s.document, *p));
    out.reserve(issues.size());
    for (scribola_proof::Issue& i : issues) {
        // The positions are built before the issue is moved into the list. Each entry thus holds
        // its offsets twice, in the issue and in the document positions, and the two agree.
        Pos a{story, path, i.start}, b{story, path, i.end};
        out.push_back({std::move(i), std::move(a), std::move(b)});
    }
    return out;
}

} // namespace

// Gives an empty list when the path names no block or a block that is not a paragraph, so callers
// need no test of their own.
std::vector<LocatedIssue> paragraph_issues_at(const Session& s, StoryRef story, const Path& path) {
    const scribola_doc::Block* block = s.document.block(story, path);
    const scribola_doc::Paragraph* p = block ? block->para() : nullptr;
    return p ? issues_of(s, story, path, *p) : std::vector<LocatedIssue>{};
}

namespace {

// The spelling suggestions for one word in one language; `memo`, when given,
// keeps them for the rest of one listing, where a misspelt name or term
// comes back page after page and each search costs milliseconds.
jsonkit::Array spelling_suggestions(const std::string& text, scribola_proof::ProofLang lang,
                                    SuggestionMemo* memo) {
    std::string key;
    if (memo) {
        // The key is the language as one byte followed by the word, which keeps the same spelling
        // in two languages apart.
        key.reserve(text.size() + 1);
        key.push_back(static_cast<char>(lang));
        key += text;
        if (auto it = memo->find(key); it != memo->end())
            return it->second;
    }
    jsonkit::Array sugg;
    for (std::string& g : scribola_proof::suggest_in(text, kMaxSpellingSuggestions, lang))
        sugg.push_back(jsonkit::Value(std::move(g)));
    // An empty result is kept as well, so a word without suggestions is not searched for again.
    if (memo)
        memo->emplace(std::move(key), sugg);
    return sugg;
}

} // namespace

jsonkit::Value issue_json(const Session& s, const LocatedIssue& li) { return issue_json(s, li, nullptr); }

// The memo may be null; review_issues passes one because it lists many findings, while the
// single-finding callers do not.
jsonkit::Value issue_json(const Session& s, const LocatedIssue& li, SuggestionMemo* memo) {
    std::string text = flagged_text(s, li);
    jsonkit::Array sugg;
    // Kind 1 is a grammar finding and already carries its suggestions. Any other kind is reported
    // as spelling, and its suggestions are searched for only now, unless the offsets no longer fit
    // the text.
    if (li.issue.kind == 1) {
        for (const std::string& g : li.issue.suggestions)
            sugg.push_back(jsonkit::Value(g));
    } else if (!text.empty()) {
        sugg = spelling_suggestions(text, li.issue.lang, memo);
    }
    jsonkit::Object o;
    o.reserve(7);
    o.push("start", pos_json(li.start));
    o.push("end", pos_json(li.end));
    // The text is moved out here, so the suggestion lookup that reads it has to come earlier.
    o.push("text", jsonkit::Value(std::move(text)));
    o.push("kind", jsonkit::Value(li.issue.kind == 1 ? "grammar" : "spelling"));
    o.push("message", jsonkit::Value(li.issue.message));
    o.push("suggestions", jsonkit::Value(std::move(sugg)));
    o.push("lang", jsonkit::Value(lang_code(li.issue.lang)));
    return jsonkit::Value(std::move(o));
}

std::optional<LocatedIssue> issue_at(const Session& s, const Pos& p) {
    for (LocatedIssue& li : paragraph_issues_at(s, p.story, p.path)) {
        // Both ends count, so a caret directly after a misspelt word still finds it: a finding
        // from 4 to 9 answers for offsets 4 through 9. Where two findings touch, the earlier in
        // the list wins.
        if (li.issue.start <= p.off && p.off <= li.issue.end)
            return std::move(li);
    }
    return std::nullopt;
}

// Goes forward from the end of the selection, within its story. A finding becomes the new
// selection, so the next call carries on after it.
CmdResult next_issue(Session& s, const jsonkit::Value&) {
    const Pos e = s.selection.ordered().second;
    const std::vector<Path> paths = s.document.para_paths(e.story);
    const std::size_t n = paths.size();
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (paths[i] == e.path) {
            k = i;
            break;
        }
    }
    for (std::size_t f = 0; f < n; ++f) {
        // The remainder wraps the walk round to the start of the story: with five paragraphs and
        // the caret in index 3, the order is 3, 4, 0, 1, 2.
        const Path& path = paths[(k + f) % n];
        std::vector<LocatedIssue> issues = paragraph_issues_at(s, e.story, path);
        const LocatedIssue* found = nullptr;
        if (f == 0 && n > 1 && path == e.path) {
            for (const LocatedIssue& li : issues) {
                // In the paragraph holding the selection, findings that start before its end are
                // passed over; without this the finding just selected would be returned again.
                if (li.issue.start >= e.off) {
                    found = &li;
                    break;
                }
            }
        } else if (!issues.empty()) {
            found = &issues.front();
        }
        if (found) {
            s.selection = session::Selection{found->start, found->end};
            return issue_json(s, *found);
        }
    }
    // Finding nothing is not a failure: the message goes to last_error while the command itself
    // succeeds with `done`.
    s.last_error = kComplete;
    jsonkit::Object o;
    o.push("done", jsonkit::Value(true));
    return jsonkit::Value(std::move(o));
}

// Lists the findings of the body story only, in document order, leaving the selection alone. The
// memo lives for this one call, so its suggestions cannot outlast the listing.
CmdResult review_issues(Session& s, const jsonkit::Value&) {
    jsonkit::Array out;
    SuggestionMemo memo;
    // The walk stops at the listing's limit: a long document's later
    // paragraphs are neither listed nor checked.
    s.document.visit_paras(StoryRef::body(), [&](const Path& path, const scribola_doc::Paragraph& p) {
        for (const LocatedIssue& li : issues_of(s, StoryRef::body(), path, p)) {
            // The test comes before the push, so the list never exceeds the limit; returning false
            // ends the whole walk, not just this paragraph.
            if (out.size() >= kMaxListed)
                return false;
            out.push_back(issue_json(s, li, &memo));
        }
        return true;
    });
    return jsonkit::Value(std::move(out));
}

// Answers for the position in `pos`, or for the selection's focus when none usable is given, and
// does not move the selection. No finding there gives null, not an error.
CmdResult issue_suggestions(Session& s, const jsonkit::Value& args) {
    Pos p = s.selection.focus;
    if (const jsonkit::Value* v = args.is_object() ? args.as_object()->find("pos") : nullptr) {
        // A position that names no paragraph is no valid position either:
        // the caret's finding answers, as for a malformed one.
        if (auto given = parse_pos(*v); given && s.document.para_at(*given))
            p = *given;
    }
    if (auto li = issue_at(s, p))
        return issue_json(s, *li);
    return jsonkit::Value(nullptr);
}

CmdResult apply_suggestion(Session& s, const jsonkit::Value& args) {
    // Read first, so a call without the text fails before the selection has moved.
    SEVO_TRY(std::string_view text, p::req_str(args, "text"));
    // Selecting the whole finding makes the insertion replace the flagged word even if only a
    // caret stood in it. With no finding at the focus, the text goes in at the selection as it
    // stands.
    if (auto li = issue_at(s, s.selection.focus))
        s.selection = session::Selection{li->start, li->end};
    SEVO_CHECK(insert_text(s, text, true));
    return sel_result(s);
}

} // namespace scribola_engine::cmd::review
