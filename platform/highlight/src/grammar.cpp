// Turns a grammar's JSON rules into numbered rules. Every reachable rule is
// compiled when the grammar is first used; patterns become Oniguruma
// patterns only when a rule is first innermost.
#include <charconv>
#include <cstdlib>
#include <unordered_set>

#include "internal.hpp"

namespace highlight {

namespace {

// Null stands for both an absent key and a value that is not a string, so callers treat a wrongly
// typed member as if it had not been written.
const std::string* str_member(const jsonkit::Object& o, std::string_view key) {
    const jsonkit::Value* v = o.find(key);
    return v ? v->as_string() : nullptr;
}

const jsonkit::Object* obj_member(const jsonkit::Object& o, std::string_view key) {
    const jsonkit::Value* v = o.find(key);
    return v ? v->as_object() : nullptr;
}

// Flags are written as true or 1.
bool truthy(const jsonkit::Object& o, std::string_view key) {
    // An absent key, null, false, an empty string and the number 0 are false. All else is true, so
    // the string "0", an empty array and an empty object count as set.
    const jsonkit::Value* v = o.find(key);
    if (!v || v->is_null())
        return false;
    if (const bool* b = v->as_bool())
        return *b;
    if (const std::string* s = v->as_string())
        return !s->empty();
    if (const jsonkit::Number* n = v->as_number())
        return n->f64() != 0;
    return true;
}

// Tells whether a scope name needs fill_captures: true for "$" and a digit ("entity.$1") or "${"
// and a digit ("${1:/downcase}"), false for "$x" or a last lone "$". The bound i + 1 < size also
// keeps an empty name from wrapping around.
bool has_capture_refs(const std::string& name) {
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] != '$')
            continue;
        const char c = name[i + 1];
        if (c >= '0' && c <= '9')
            return true;
        if (c == '{' && i + 2 < name.size() && name[i + 2] >= '0' && name[i + 2] <= '9')
            return true;
    }
    return false;
}

// Looks at the pattern text alone. rule_of calls it after prepare_pattern, whose replacement for
// \z adds no backslash before a digit and so cannot turn the answer to true.
bool has_back_refs(const std::string& pattern) {
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i)
        if (pattern[i] == '\\' && pattern[i + 1] >= '0' && pattern[i + 1] <= '9')
            return true;
    return false;
}

// Lines are searched with their "\n": \z (the very end) becomes "the end,
// with no newline before or after".
std::string prepare_pattern(const std::string& source) {
    std::string out;
    out.reserve(source.size());
    std::size_t i = 0;
    for (;;) {
        // Escapes are taken in pairs, so an escaped backslash followed by the letter z is copied
        // as it is: the first two characters go over together and the z is then plain text. A lone
        // backslash at the very end has no partner and is copied with the rest.
        const std::size_t slash = source.find('\\', i);
        if (slash == std::string::npos || slash + 1 >= source.size()) {
            out.append(source, i, std::string::npos);
            return out;
        }
        out.append(source, i, slash - i);
        if (source[slash + 1] == 'z')
            out += "$(?!\\n)(?<!\\n)";
        else
            out.append(source, slash, 2);
        i = slash + 2;
    }
}

// The repositories in force: a rule's own repository before the ones
// around it.
struct Repo {
    // Null for a rule without a repository of its own; find() then goes straight on to the outer
    // ones.
    const jsonkit::Object* own = nullptr;
    const Repo* outer = nullptr;
    GrammarCtx* ctx = nullptr;

    // The nearest repository that has the name wins. An entry that is not an object counts as
    // absent, so the search goes on outwards.
    const jsonkit::Object* find(std::string_view name) const {
        for (const Repo* r = this; r; r = r->outer)
            if (r->own)
                if (const jsonkit::Object* o = obj_member(*r->own, name))
                    return o;
        return nullptr;
    }
};

// Walks the JSON tree depth first and writes numbered rules into the Grammar. Rules refer to each
// other by index, which lets a grammar be cyclic: ctxs, ctx->root and ids record what has been
// started, and a second visit gets the recorded number instead of recursing again. Repo chains
// live on the call stack during this walk and are not stored in a rule.
class Compiler {
public:
    explicit Compiler(Grammar& g) : g_(g) {}

    // There is one context for each source in a Grammar, so the base counts only on the first call
    // for that source. The grammar compiled first passes null and becomes its own base. Null comes
    // back when the set has no tree for the source.
    GrammarCtx* ctx_for(std::size_t source, GrammarCtx* base) {
        auto it = g_.ctxs.find(source);
        if (it != g_.ctxs.end())
            return it->second.get();
        const jsonkit::Object* raw = g_.set->tree(source);
        if (!raw)
            return nullptr;
        auto ctx = std::make_unique<GrammarCtx>();
        ctx->source = source;
        ctx->raw = raw;
        ctx->repository = obj_member(*raw, "repository");
        ctx->base = base ? base : ctx.get();
        // Taken before the move empties ctx. The map owns the context through a unique_ptr, so
        // this address stays good when more contexts are added.
        GrammarCtx* p = ctx.get();
        g_.ctxs.emplace(source, std::move(ctx));
        return p;
    }

    // The grammar itself as a rule: its patterns, named by its scope.
    int root_of(GrammarCtx* ctx) {
        if (ctx->root >= 0)
            return ctx->root;
        const int id = new_rule();
        // Set before the patterns compile: a "$self" among them comes back here and must find the
        // number, or the recursion would not end.
        ctx->root = id;
        // This reference outlives the growth of g_.rules during compile_patterns because the
        // vector holds pointers; the Rule itself does not move.
        Rule& r = *g_.rules[static_cast<std::size_t>(id)];
        r.kind = Rule::Kind::IncludeOnly;
        if (const std::string* scope = str_member(*ctx->raw, "scopeName"); scope && !scope->empty()) {
            r.name = *scope;
            r.has_name = true;
        }
        Repo repo{ctx->repository, nullptr, ctx};
        const jsonkit::Value* pats = ctx->raw->find("patterns");
        compile_patterns(r, pats ? pats->as_array() : nullptr, repo);
        return id;
    }

    // Rules are known by the address of their JSON object, so the trees must stay in place while
    // the grammar compiles. An object reached by several includes becomes one rule, and the
    // repositories of the first visit decide what its "#name" includes mean.
    int rule_of(const jsonkit::Object& desc, const Repo& repo) {
        if (auto it = g_.ids.find(&desc); it != g_.ids.end())
            return it->second;
        const int id = new_rule();
        g_.ids.emplace(&desc, id);
        // The rule may be reached again while its patterns compile: it is
        // numbered first and filled in place.
        auto fill_names = [&](Rule& r) {
            if (const std::string* n = str_member(desc, "name"); n && !n->empty()) {
                r.name = *n;
                r.has_name = true;
                r.name_refs = has_capture_refs(*n);
            }
            if (const std::string* n = str_member(desc, "contentName"); n && !n->empty()) {
                r.content_name = *n;
                r.has_content = true;
                r.content_refs = has_capture_refs(*n);
            }
        };
        Rule* r = g_.rules[static_cast<std::size_t>(id)].get();
        fill_names(*r);
        const std::string* match = str_member(desc, "match");
        // A non-empty "match" takes precedence over "begin", and the nested "patterns" of such a
        // rule are not read. An empty one is ignored and the rule is judged by its other keys.
        if (match && !match->empty()) {
            r->kind = Rule::Kind::Match;
            r->match = prepare_pattern(*match);
            r->captures = compile_captures(obj_member(desc, "captures"), repo);
            return id;
        }
        // The presence of the key decides, not its type: a "begin" that is not a string still
        // makes a begin rule, with an empty pattern.
        if (!desc.find("begin")) {
            r->kind = Rule::Kind::IncludeOnly;
            // The rule's own repository goes in front of the enclosing ones, for this kind of rule
            // only. The chain points at the caller's repo, which lives until this call returns.
            Repo inner{obj_member(desc, "repository"), &repo, repo.ctx};
            const jsonkit::Value* pats = desc.find("patterns");
            if (pats && pats->as_array()) {
                // A "patterns" array is preferred; a bare "include" on the rule itself is read
                // only without one. It then acts as a list with one entry, and missing is set if
                // that entry led nowhere.
                compile_patterns(*r, pats->as_array(), inner);
            } else if (const std::string* inc = str_member(desc, "include")) {
                std::vector<int> ids;
                add_pattern(ids, nullptr, inc, inner);
                r->missing = ids.empty();
                r->patterns = std::move(ids);
            }
            return id;
        }
        const std::string* begin = str_member(desc, "begin");
        r->match = prepare_pattern(begin ? *begin : std::string());
        // "captures" serves both ends of the rule, and a specific member replaces it for its end
        // alone. With "captures" and "endCaptures" given, begin uses the first and end the second;
        // the two are not merged.
        const jsonkit::Object* both = obj_member(desc, "captures");
        const jsonkit::Object* begin_caps = obj_member(desc, "beginCaptures");
        const std::string* while_pattern = str_member(desc, "while");
        // A non-empty "while" wins over "end", which is then not read.
        if (while_pattern && !while_pattern->empty()) {
            r->kind = Rule::Kind::BeginWhile;
            r->end = prepare_pattern(*while_pattern);
            const jsonkit::Object* while_caps = obj_member(desc, "whileCaptures");
            r->captures = compile_captures(begin_caps ? begin_caps : both, repo);
            r->end_captures = compile_captures(while_caps ? while_caps : both, repo);
        } else {
            r->kind = Rule::Kind::BeginEnd;
            const std::string* end = str_member(desc, "end");
            // A begin without an end runs to the end of the text.
            r->end = end && !end->empty() ? prepare_pattern(*end) : std::string("\xEF\xBF\xBF");
            const jsonkit::Object* end_caps = obj_member(desc, "endCaptures");
            r->captures = compile_captures(begin_caps ? begin_caps : both, repo);
            r->end_captures = compile_captures(end_caps ? end_caps : both, repo);
            r->end_last = truthy(desc, "applyEndPatternLast");
        }
        r->end_refs = has_back_refs(r->end);
        const jsonkit::Value* pats = desc.find("patterns");
        compile_patterns(*r, pats ? pats->as_array() : nullptr, repo);
        return id;
    }

private:
    int new_rule() {
        g_.rules.push_back(std::make_unique<Rule>());
        return static_cast<int>(g_.rules.size() - 1);
    }

    // Gives a table from group number to an index in g_.capture_rules, with -1 for groups without
    // a rule. Keys "0" and "3" give four entries, of which 1 and 2 are -1. Keys that do not start
    // with a number, negative ones and values that are not objects are skipped.
    std::vector<int> compile_captures(const jsonkit::Object* caps, const Repo& repo) {
        std::vector<int> out;
        if (!caps)
            return out;
        // The first pass finds the highest group, so the table has its full size before it is
        // filled. With no usable key max stays -1 and the table is empty.
        int max = -1;
        for (const auto& [key, value] : *caps) {
            int n = 0;
            const auto [p, ec] = std::from_chars(key.data(), key.data() + key.size(), n);
            if (ec == std::errc() && p != key.data() && value.as_object())
                max = std::max(max, n);
        }
        out.assign(static_cast<std::size_t>(max + 1), -1);
        for (const auto& [key, value] : *caps) {
            int n = 0;
            const auto [p, ec] = std::from_chars(key.data(), key.data() + key.size(), n);
            const jsonkit::Object* desc = value.as_object();
            if (ec != std::errc() || p == key.data() || !desc || n < 0)
                continue;
            CaptureRule c;
            if (const std::string* s = str_member(*desc, "name"); s && !s->empty()) {
                c.name = *s;
                c.has_name = true;
                c.name_refs = has_capture_refs(*s);
            }
            if (const std::string* s = str_member(*desc, "contentName"); s && !s->empty()) {
                c.content_name = *s;
                c.has_content = true;
                c.content_refs = has_capture_refs(*s);
            }
            // The same object is compiled as a rule of its own, for running its patterns over the
            // captured text. This may recurse into compile_captures and add capture rules, so c is
            // built as a local and its index is read only after the push.
            if (desc->find("patterns"))
                c.retokenize = rule_of(*desc, repo);
            g_.capture_rules.push_back(std::move(c));
            out[static_cast<std::size_t>(n)] = static_cast<int>(g_.capture_rules.size() - 1);
        }
        return out;
    }

    // Resolves an include to a rule number, or -1 when its target is not found. "$self" is the
    // grammar the including rule belongs to, "$base" the one compilation started from: if grammar
    // A includes grammar B, then within B "$self" is B and "$base" is A.
    int include(const std::string& ref, const Repo& repo) {
        if (ref == "$self")
            return root_of(repo.ctx);
        if (ref == "$base")
            return root_of(repo.ctx->base);
        if (!ref.empty() && ref[0] == '#') {
            const jsonkit::Object* target = repo.find(std::string_view(ref).substr(1));
            return target ? rule_of(*target, repo) : -1;
        }
        const std::size_t hash = ref.find('#');
        const std::string scope = ref.substr(0, hash);
        const std::size_t source = g_.set->find_scope(scope);
        if (source == static_cast<std::size_t>(-1))
            return -1;
        // The base is handed on, so "$base" means the same grammar however deep the includes go.
        GrammarCtx* ctx = ctx_for(source, repo.ctx->base);
        if (!ctx)
            return -1;
        if (hash == std::string::npos)
            return root_of(ctx);
        if (!ctx->repository)
            return -1;
        const jsonkit::Object* target = obj_member(*ctx->repository, std::string_view(ref).substr(hash + 1));
        if (!target)
            return -1;
        // A new chain starts at the other grammar's repository: "#name" inside the target is
        // looked up there and not in the grammar that included it.
        Repo outer{ctx->repository, nullptr, ctx};
        return rule_of(*target, outer);
    }

    // With inc given, p is not used and may be null; without it p must point to a rule. An entry
    // with an "include" is therefore replaced by its target, and its other keys have no effect.
    void add_pattern(std::vector<int>& ids, const jsonkit::Object* p, const std::string* inc,
                     const Repo& repo) {
        const int id = inc ? include(*inc, repo) : rule_of(*p, repo);
        if (id < 0)
            return;
        const Rule& r = *g_.rules[static_cast<std::size_t>(id)];
        // A container whose every pattern was missing matches nothing.
        if (r.kind != Rule::Kind::Match && r.missing && r.patterns.empty())
            return;
        ids.push_back(id);
    }

    void compile_patterns(Rule& into, const jsonkit::Array* pats, const Repo& repo) {
        std::vector<int> ids;
        std::size_t given = 0;
        if (pats) {
            for (const jsonkit::Value& v : *pats) {
                const jsonkit::Object* p = v.as_object();
                if (!p)
                    continue;
                ++given;
                add_pattern(ids, p, str_member(*p, "include"), repo);
            }
        }
        // Three entries of which one include is unknown give 3 against 2, so missing is set, yet
        // the rule is kept for its two patterns. An empty list gives 0 against 0: nothing is
        // missing and the rule stays.
        into.missing = given != ids.size();
        into.patterns = std::move(ids);
    }

    Grammar& g_;
};

// Flattens containers into the rules that have a pattern to search for, in the order the grammar
// lists them. The open set holds the containers on the current path only; the erase at the end
// lets a container appear again under a sibling, while one inside itself is cut off.
void collect(Grammar& g, int id, std::vector<std::pair<Regex*, int>>& out,
             std::unordered_set<int>& open) {
    Rule& r = *g.rules[static_cast<std::size_t>(id)];
    switch (r.kind) {
    case Rule::Kind::Match:
    case Rule::Kind::BeginEnd:
    case Rule::Kind::BeginWhile:
        // Rules sit in many scanners: the pattern is looked up once.
        if (!r.match_re)
            r.match_re = g.regex(r.match);
        out.emplace_back(r.match_re, id);
        return;
    case Rule::Kind::IncludeOnly:
        if (!open.insert(id).second)
            return; // a container that includes itself adds nothing new
        for (int p : r.patterns)
            collect(g, p, out, open);
        open.erase(id);
        return;
    }
}

// Puts a backslash before characters with a meaning in a pattern, so captured text matches
// literally: "a.b" becomes "a\.b". White space and "#" are included because extended patterns
// ignore them.
void append_escaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '-': case '\\': case '{': case '}': case '*': case '+': case '?': case '|':
        case '^': case '$': case '.': case ',': case '[': case ']': case '(': case ')':
        case '#': case ' ': case '\t': case '\n': case '\r': case '\f': case '\v':
            out += '\\';
            break;
        default:
            break;
        }
        out += c;
    }
}

// Group i has its start at caps[2i] and its end at caps[2i + 1]; with caps 0, 5, 2, 4 group 1 is
// the two bytes from 2. A group past the table or with a negative start gives empty text. The
// offsets must belong to this same text.
std::string_view group_text(std::string_view text, const std::vector<int>& caps, std::size_t i) {
    if (2 * i + 1 >= caps.size() || caps[2 * i] < 0)
        return {};
    const auto b = static_cast<std::size_t>(caps[2 * i]);
    const auto e = static_cast<std::size_t>(caps[2 * i + 1]);
    return text.substr(b, e - b);
}

} // namespace

// Equal pattern texts share one Regex. The map owns it, so the pointers kept in rules and scanners
// last as long as the Grammar.
Regex* Grammar::regex(const std::string& source) {
    auto it = regexes.find(source);
    if (it == regexes.end())
        it = regexes.emplace(source, std::make_unique<Regex>(source)).first;
    return it->second.get();
}

// The result keeps the address of the set and pointers into its JSON trees, so the set must
// outlive it. Null when the set has no tree for i.
std::unique_ptr<Grammar> compile_grammar(const SetData& set, std::size_t i) {
    auto g = std::make_unique<Grammar>();
    g->set = &set;
    g->top = i;
    Compiler c(*g);
    GrammarCtx* ctx = c.ctx_for(i, nullptr);
    if (!ctx)
        return nullptr;
    g->root = c.root_of(ctx);
    g->root_scope = set.syntaxes[i]->scope();
    return g;
}

// Builds the rule's search list on first use and caches it in the rule; the returned reference
// points at that cache.
std::vector<std::pair<Regex*, int>>& scanner_of(Grammar& g, Rule& rule) {
    if (rule.scanner_ready)
        return rule.scanner;
    std::vector<std::pair<Regex*, int>> out;
    std::unordered_set<int> open;
    // Only a begin/end rule lists its end here, marked kEnd in place of a rule number; the pattern
    // of a begin/while rule is left out. The end comes first unless applyEndPatternLast asked for
    // it after the nested patterns. It is entered with its back-references unresolved, since the
    // list belongs to the rule and not to one match.
    const bool with_end = rule.kind == Rule::Kind::BeginEnd;
    if (with_end && !rule.end_last)
        out.emplace_back(g.regex(rule.end), kEnd);
    for (int p : rule.patterns)
        collect(g, p, out, open);
    if (with_end && rule.end_last)
        out.emplace_back(g.regex(rule.end), kEnd);
    rule.scanner = std::move(out);
    rule.scanner_ready = true;
    return rule.scanner;
}

// Puts the text of the begin match into an end or while pattern. With the text "<b>" and group 1
// covering "b", the pattern "</\1>" becomes "</b>". A group that is absent or took no part adds
// nothing.
std::string resolve_back_references(const std::string& pattern, std::string_view text,
                                    const std::vector<int>& caps) {
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\' && i + 1 < pattern.size() && pattern[i + 1] >= '0' &&
            pattern[i + 1] <= '9') {
            std::size_t j = i + 1;
            std::size_t n = 0;
            // Every digit in a row belongs to the number, so \12 is group 12. The limit on n keeps
            // a long run from overflowing; digits beyond it stay in the pattern as text.
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && n < 100000)
                n = n * 10 + static_cast<std::size_t>(pattern[j++] - '0');
            append_escaped(out, group_text(text, caps, n));
            // The loop's own ++i then lands on the first character after the digits.
            i = j - 1;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

// Replaces $n, ${n:/downcase} and ${n:/upcase} in a scope name: "tag.${1:/downcase}.x" with group
// 1 "DIV" gives "tag.div.x". Other text, a final "$" included, is copied as it stands.
std::string fill_captures(const std::string& name, std::string_view text, const std::vector<int>& caps) {
    std::string out;
    std::size_t i = 0;
    while (i < name.size()) {
        if (name[i] != '$' || i + 1 >= name.size()) {
            out += name[i++];
            continue;
        }
        std::size_t j = i + 1;
        std::size_t n = 0;
        int command = 0; // 1 downcase, 2 upcase
        bool ok = false;
        if (name[j] >= '0' && name[j] <= '9') {
            while (j < name.size() && name[j] >= '0' && name[j] <= '9' && n < 100000)
                n = n * 10 + static_cast<std::size_t>(name[j++] - '0');
            ok = true;
        } else if (name[j] == '{') {
            std::size_t k = j + 1;
            const std::size_t digits = k;
            while (k < name.size() && name[k] >= '0' && name[k] <= '9' && n < 100000)
                n = n * 10 + static_cast<std::size_t>(name[k++] - '0');
            const std::string_view rest = std::string_view(name).substr(k);
            if (k > digits) {
                if (rest.substr(0, 11) == ":/downcase}") {
                    command = 1;
                    j = k + 11;
                    ok = true;
                } else if (rest.substr(0, 9) == ":/upcase}") {
                    command = 2;
                    j = k + 9;
                    ok = true;
                }
            }
        }
        // With groups 0 and 1 caps has four entries, so "$2" needs index 5 and stays as "$2". A
        // group within the table that took no part is replaced by empty text instead. When the
        // form is not recognised only the "$" is copied, and the scan goes on with the next
        // character.
        if (!ok || 2 * n + 1 >= caps.size()) {
            // No such group: the reference stays as written.
            if (ok) {
                out.append(name, i, j - i);
                i = j;
            } else {
                out += name[i++];
            }
            continue;
        }
        std::string_view v = group_text(text, caps, n);
        // Leading dots go, so that "meta.$1" with ".note" gives "meta.note" and not an empty atom
        // between two dots.
        while (!v.empty() && v.front() == '.')
            v.remove_prefix(1);
        std::string piece(v);
        // Only ASCII letters change case; the bytes of multi-byte UTF-8 characters are left alone.
        for (char& c : piece) {
            if (command == 1 && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (command == 2 && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        out += piece;
        i = j;
    }
    return out;
}

} // namespace highlight
