#pragma once
// The highlighter's inner parts: the set's storage, compiled grammars, the
// regular-expression wrapper and the parse stack.
#define ONIG_ESCAPE_REGEX_T_COLLISION
#include <oniguruma.h>

#include <bitset>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "highlight/highlight.hpp"
#include "jsonkit/value.hpp"
#include "prefilter.hpp"

namespace highlight {

// ---- regular expressions ------------------------------------------------

// The text a search runs over; the serial tells texts apart for the result
// memo of each pattern.
class TextPairs;
struct Subject {
    const char* data = nullptr;
    std::size_t size = 0;
    std::uint64_t serial = 0;
    const TextPairs* pairs = nullptr; // of the line this text is part of
};
std::uint64_t next_subject_serial();

// Failed: the pattern cannot be used; Limit: the search took too many steps.
enum class Found : std::uint8_t { Match, None, Failed, Limit };

class Regex {
    enum class Memo : std::uint8_t { Empty, Match, None, Partial };

public:
    explicit Regex(std::string source);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // Finds the leftmost match at or after `from`. \A counts only when
    // allow_a, \G only (at `from`) when allow_g. On a match, caps holds a
    // start and end per group (-1 for a group that took no part). A caller
    // that only wants matches starting at or before `last` says so: the
    // answer is then None when the leftmost match starts after it.
    Found search(const Subject& s, std::size_t from, bool allow_a, bool allow_g,
                 std::size_t last = SIZE_MAX);
    // Whether a search from `from` surely finds nothing, known without a
    // call: the tokenizer asks this of every pattern at every step.
    bool surely_none(const Subject& s, std::size_t from) const {
        if (needs_subject_ == s.serial && (needs_last_ == std::string::npos || from > needs_last_))
            return true;
        return !has_a_ && !has_g_ && memo_subject_ == s.serial && memo_ == Memo::None && from >= memo_from_;
    }
    // A long pattern costs much at every place it is tried.
    bool costly() const { return source_.size() > 400; }
    const std::vector<int>& caps() const { return caps_; }
    const std::string& source() const { return source_; }

private:
    bool compile();
    void analyze();
    bool analyzed_ = false;

    std::string source_;
    OnigRegex re_ = nullptr;
    bool bad_ = false;
    bool has_a_ = false, has_g_ = false; // the pattern uses \A, \G
    // Texts one of which every match contains, and the last text found
    // to hold none of them.
    std::optional<NeededTexts> needs_;
    // What a match starts with, and whether it holds for the last text
    // looked at.
    std::optional<LeadIn> lead_;
    bool lead_read_ = false;
    std::uint64_t lead_subject_ = 0;
    std::vector<std::uint32_t> lead_places_; // where a match may start in that text,
    std::size_t lead_from_ = SIZE_MAX;        // from this place on
    // The places from `from` on where a match may start in the text, in
    // order (null: anywhere).
    const std::vector<std::uint32_t>* lead_places(const Subject& s, std::size_t from);
    // The bytes a match can start with (all when unsure), and the first
    // place from `from` on, before `end`, holding one of them (end: none).
    std::bitset<256> first_;
    bool has_first_ = false;
    std::size_t next_candidate(const Subject& s, std::size_t from, std::size_t end) const {
        if (!has_first_)
            return from;
        const auto* d = reinterpret_cast<const unsigned char*>(s.data);
        while (from < end && !first_.test(d[from]))
            ++from;
        return from;
    }
    std::uint64_t needs_subject_ = 0;
    std::size_t needs_last_ = 0; // no match of the pattern starts after it
    Found full_search(const Subject& s, std::size_t from, std::size_t at, bool allow_g,
                      OnigOptionType options);
    // Keeps the match's capture offsets and remembers that it matched.
    Found take_match(const OnigRegion& region);

    // The last search: a later search of the same text from a place between
    // its start and its match (or anywhere after its start when it found
    // nothing) gives the same answer, as long as \G cannot match there.
    // Partial: only that no match starts in [memo_from_, memo_clear_to_).
    std::uint64_t memo_subject_ = 0;
    std::size_t memo_from_ = 0;
    std::size_t memo_clear_to_ = 0;
    OnigOptionType memo_options_ = 0;
    Memo memo_ = Memo::Empty;
    std::vector<int> caps_;
};

// ---- the set ------------------------------------------------------------

struct Source {
    std::string_view compressed; // embedded grammars: inflated on first use
    std::unique_ptr<jsonkit::Value> tree;
    bool tried = false;
};

struct SetData {
    std::vector<std::unique_ptr<Syntax>> syntaxes;
    std::vector<std::unique_ptr<Source>> sources; // parallel to syntaxes
    // Compiled grammars and first-line patterns are made on first use.
    mutable std::mutex mu;
    mutable std::vector<std::unique_ptr<Grammar>> grammars;
    mutable std::vector<std::unique_ptr<Regex>> first_lines;

    // The grammar's JSON object, or null when it cannot be read (mu held).
    const jsonkit::Object* tree(std::size_t i) const;
    std::size_t find_scope(std::string_view scope) const; // npos when absent
    Grammar& grammar(std::size_t i) const;                // mu held
};

// ---- compiled grammars --------------------------------------------------

using ScopeList = std::shared_ptr<const ScopeNode>;
struct ScopeNode {
    ScopeList parent;
    std::string scope;
    std::size_t depth = 0;
};
// Pushes a rule name: nothing for none, one scope per space-separated part.
ScopeList push_scopes(const ScopeList& list, const std::string* name);

struct CaptureRule {
    std::string name, content_name;
    bool has_name = false, has_content = false;
    bool name_refs = false, content_refs = false; // name holds $n
    int retokenize = -1; // rule of the capture's own patterns
};

// An entry of a rule's scanner still worth asking on the current text.
struct ScanEntry {
    std::uint32_t index = 0; // in the scanner
    bool end = false;        // the end entry: its pattern can differ by frame
    bool costly = false;     // of the pattern, for entries other than the end
};

struct Rule {
    enum class Kind : std::uint8_t { Match, IncludeOnly, BeginEnd, BeginWhile };
    Kind kind = Kind::IncludeOnly;
    std::string name, content_name;
    bool has_name = false, has_content = false;
    bool name_refs = false, content_refs = false;
    std::string match;      // the match or begin pattern
    std::string end;        // the end or while pattern
    bool end_refs = false;  // end or while holds back-references
    bool end_last = false;  // applyEndPatternLast
    std::vector<int> captures;     // of match or begin (capture rule ids, -1 none)
    std::vector<int> end_captures; // of end or while
    std::vector<int> patterns;
    bool missing = false; // some included rule was not found
    // The patterns to search while this rule is innermost: (pattern, rule
    // id); kEnd stands for the end pattern.
    std::vector<std::pair<Regex*, int>> scanner;
    bool scanner_ready = false;
    // The scanner entries still worth asking on the text `alive_subject`:
    // a pattern that surely finds nothing from some place on finds nothing
    // further along the same text either, and the tokenizer only moves on.
    std::vector<ScanEntry> alive;
    std::uint64_t alive_subject = 0;
    Regex* end_re = nullptr;   // the while pattern, once looked up
    Regex* match_re = nullptr; // the match or begin pattern, once looked up
};
inline constexpr int kEnd = -1;
inline constexpr int kWhile = -2;

struct GrammarCtx {
    std::size_t source = 0;
    const jsonkit::Object* raw = nullptr;
    const jsonkit::Object* repository = nullptr;
    GrammarCtx* base = nullptr;
    int root = -1;
};

struct Grammar {
    const SetData* set = nullptr;
    std::size_t top = 0;
    std::vector<std::unique_ptr<Rule>> rules;
    std::vector<CaptureRule> capture_rules;
    std::unordered_map<const void*, int> ids;
    std::unordered_map<std::size_t, std::unique_ptr<GrammarCtx>> ctxs; // by source
    std::unordered_map<std::string, std::unique_ptr<Regex>> regexes;
    std::string root_scope;
    int root = -1;
    std::mutex mu; // one parse at a time

    Regex* regex(const std::string& source);
};

// Compiles the grammar of source `i` of the set (the set's mutex held).
std::unique_ptr<Grammar> compile_grammar(const SetData& set, std::size_t i);
// The patterns searched while `rule` is innermost, with `end` (when not
// null) in place of the rule's own end or while pattern.
std::vector<std::pair<Regex*, int>>& scanner_of(Grammar& g, Rule& rule);
// Resolves back-references (\1 ...) in an end or while pattern.
std::string resolve_back_references(const std::string& pattern, std::string_view text,
                                    const std::vector<int>& caps);
// A rule name with its $n and ${n:/downcase} parts filled from the captures.
std::string fill_captures(const std::string& name, std::string_view text,
                          const std::vector<int>& caps);

// ---- the parse stack ----------------------------------------------------

using FramePtr = std::shared_ptr<const Frame>;
struct Frame {
    FramePtr parent;
    int rule = -1;
    // Where the rule began and the \G place before it, both on the line
    // `line` only.
    long enter = -1;
    long anchor = -1;
    std::uint64_t line = 0;
    bool begin_took_eol = false; // the begin match reached the end of its line
    Regex* end_re = nullptr;     // the end or while pattern with back-references filled
    bool has_end = false;
    ScopeList name_scopes, content_scopes;
};

} // namespace highlight
