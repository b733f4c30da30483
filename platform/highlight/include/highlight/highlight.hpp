#pragma once
// Syntax highlighting with TextMate grammars (JSON form) on Oniguruma.
//
// A SyntaxSet holds grammar definitions and finds them by language token,
// by display name and by a text's first line. A ParseState walks one text
// line by line and turns each line into scope operations (push a scope, pop
// the innermost one) at byte offsets; a ScopeStack applied with them gives
// the scopes in force at every byte. Supported: match, begin/end,
// begin/while, captures (also on begin, end and while, and captures with
// their own patterns), back-references from begin into end and while, \G,
// and includes of "#rule", "$self", "$base", "other.scope" and
// "other.scope#rule". Injections are not applied.
//
// Text from outside can be slow to match: every search has a retry limit,
// and a line that hits it, a line whose patterns fail, or a line longer than
// kMaxLineBytes is left unparsed (no operations) with the state unchanged.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"

namespace highlight {

inline constexpr std::size_t kMaxLineBytes = 20000;

class SyntaxSet;
struct SetData;
struct Grammar;

// One grammar definition of a set.
class Syntax {
public:
    const std::string& name() const { return display_name_; } // the label, e.g. "C++"
    const std::string& id() const { return id_; }             // the short name, e.g. "cpp"
    const std::string& scope() const { return scope_; }       // e.g. "source.cpp"
    const std::vector<std::string>& file_types() const { return file_types_; }
    const std::vector<std::string>& aliases() const { return aliases_; }

private:
    friend struct SyntaxFields;
    friend class SyntaxSet;
    friend class SyntaxSetBuilder;
    friend class ParseState;
    std::string display_name_, id_, scope_, first_line_;
    std::vector<std::string> file_types_, aliases_;
    std::size_t index_ = 0; // place in the set's list of sources
    const SetData* set_ = nullptr;
};

enum class DefinitionError : std::uint8_t { NotJson, NoScopeName, NoPatterns };
std::string to_string(DefinitionError e);

// Collects definitions. A definition added for a scope the builder already
// has takes that one's place, so an app's own grammar replaces a built-in one.
class SyntaxSetBuilder {
public:
    SyntaxSetBuilder();
    SyntaxSetBuilder(SyntaxSetBuilder&&) noexcept;
    SyntaxSetBuilder& operator=(SyntaxSetBuilder&&) noexcept;
    ~SyntaxSetBuilder();

    // The grammars embedded in the program. They are part of it: a damaged
    // embedded set is a broken invariant (panic).
    static SyntaxSetBuilder builtin();

    // Adds a grammar from its JSON text: "scopeName" and "patterns" are
    // required; "name", "displayName", "fileTypes", "firstLineMatch" and
    // "aliases" are used for lookup when present.
    core_base::Result<void, DefinitionError> add(std::string_view json_text);

    SyntaxSet build() &&;

private:
    std::unique_ptr<SetData> data_;
};

class SyntaxSet {
public:
    SyntaxSet();
    SyntaxSet(SyntaxSet&&) noexcept;
    SyntaxSet& operator=(SyntaxSet&&) noexcept;
    ~SyntaxSet();

    // By language token: a file type of a grammar, then a grammar's short
    // name, then one of its aliases. Exact, case-sensitive.
    const Syntax* find_by_token(std::string_view token) const;
    // By display name, exactly as written.
    const Syntax* find_by_name(std::string_view name) const;
    // By the grammars' own first-line patterns, tried on the text's first line.
    const Syntax* find_by_first_line(std::string_view text) const;
    const Syntax* find_by_scope(std::string_view scope) const;

    std::size_t size() const;
    const Syntax& at(std::size_t i) const;

private:
    friend class SyntaxSetBuilder;
    std::unique_ptr<SetData> data_;
};

// The licence notices of the embedded grammars, as their package ships them.
std::string embedded_notices();
// The app's own PowerShell grammar (JSON text).
std::string_view own_powershell_grammar();

struct ScopeOp {
    enum class Kind : std::uint8_t { Push, Pop };
    std::size_t offset = 0; // byte offset within the line
    Kind kind = Kind::Push;
    std::string scope; // for Push
    bool operator==(const ScopeOp&) const = default;
};

enum class ParseError : std::uint8_t { LineTooLong, SearchLimit, BadPattern };
std::string to_string(ParseError e);

struct ScopeNode;
struct Frame;

// The state carried from one line to the next. Copies are cheap and
// independent; none may outlive the set its syntax belongs to. States of one
// syntax may be used from several threads (one parses at a time).
class ParseState {
public:
    explicit ParseState(const Syntax& syntax);

    // Parses one line ("\n" included when it has one; a line without one is
    // parsed as if it had it). The operations take a scope stack from where
    // the previous line left it (empty before the first line) to the scopes
    // of each piece of this line. On an error the line has no operations and
    // the state is as before.
    core_base::Result<std::vector<ScopeOp>, ParseError> parse_line(std::string_view line);

private:
    Grammar* grammar_ = nullptr;
    std::shared_ptr<const Frame> stack_;
    std::shared_ptr<const ScopeNode> emitted_; // the scopes the caller's stack holds
    bool first_line_ = true;
};

// The scopes in force, outermost first.
class ScopeStack {
public:
    void apply(const ScopeOp& op);
    const std::vector<std::string>& scopes() const { return scopes_; }
    bool empty() const { return scopes_.empty(); }

private:
    std::vector<std::string> scopes_;
};

// A scope selector made of dot-separated atoms ("constant.numeric"). It
// selects a scope when its atoms are the first atoms of the scope:
// "keyword" selects "keyword.control" but not "keywords".
class Scope {
public:
    // Refuses empty text, empty atoms and white space.
    static std::optional<Scope> parse(std::string_view text);
    bool is_prefix_of(std::string_view scope) const;
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// A token class found for a stack: the innermost scope that any selector
// selects decides, the selectors tried in table order for each scope.
template <class Kind> struct ClassRow {
    Scope selector;
    Kind kind;
};
template <class Kind>
std::optional<Kind> class_of(const std::vector<std::string>& stack,
                             const std::vector<ClassRow<Kind>>& table) {
    for (auto s = stack.rbegin(); s != stack.rend(); ++s)
        for (const auto& row : table)
            if (row.selector.is_prefix_of(*s))
                return row.kind;
    return std::nullopt;
}

// One coloured piece of a text: [start, end) in bytes and its class.
struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
    std::uint8_t kind = 0;
    bool operator==(const Span&) const = default;
};

// Highlights a whole text: each line parsed in order with one state (a line
// that fails stays uncoloured and the next is parsed with the same state),
// each piece given the class of the scopes in force, and touching pieces of
// one class joined into one span.
std::vector<Span> highlight_text(const Syntax& syntax, std::string_view text,
                                 const std::vector<ClassRow<std::uint8_t>>& table);

} // namespace highlight
