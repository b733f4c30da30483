// Line tokenizer: the rule stack, the search for the next pattern, captures
// and the scope operations a line turns into.
#include <atomic>
#include <cstdint>

#include "core_base/text.hpp"
#include "internal.hpp"
#include "prefilter.hpp"

namespace highlight {

namespace {

// Turns a line of text into scope push and pop operations, carrying open rules from one line to
// the next. ParseState::parse_line runs a Tokenizer over the line on a working copy of the frame
// pointer; the Tokenizer searches from the current position, pushes and pops frames, and records
// tokens in LineTokens. Afterwards diff compares the scope lists of neighbouring tokens and emits
// the steps between them. Frames and scope lists are linked through shared parent pointers and are
// copied rather than edited once in use, so saved state and working state can share them. A failed
// search throws LineFailed, and parse_line then returns before the saved state changes.
ScopeList push_one(const ScopeList& list, std::string scope) {
    auto n = std::make_shared<ScopeNode>();
    n->parent = list;
    n->scope = std::move(scope);
    // Depth is 1 for the outermost scope and a null list counts as 0; diff relies on this to bring
    // two lists to the same level.
    n->depth = list ? list->depth + 1 : 1;
    return n;
}

// A token has no end of its own: it reaches to the start of the next one, or to the end of the
// text.
struct Token {
    std::size_t start;
    ScopeList scopes;
};

struct LineTokens {
    std::vector<Token> tokens;
    std::size_t last_end = 0;

    // Closes the stretch from last_end to end under the given scopes. A call that does not move
    // forward is ignored, so callers may close the same place twice: with last_end 4, an end of 4
    // adds nothing, while an end of 7 adds a token starting at 4.
    void produce(const ScopeList& scopes, std::size_t end) {
        if (last_end >= end)
            return;
        tokens.push_back({last_end, scopes});
        last_end = end;
    }
};

// A failed search (retry limit, a pattern Oniguruma refuses) ends the line.
struct LineFailed {
    ParseError error;
};

// caps holds start and end offsets in pairs, group i at 2*i and 2*i+1, with group 0 the whole
// match. A negative start marks a group that took no part.
struct Match {
    int rule = 0; // rule id, kEnd or kWhile
    std::vector<int> caps;
    std::size_t start() const { return static_cast<std::size_t>(caps[0]); }
    std::size_t end() const { return static_cast<std::size_t>(caps[1]); }
};

// Only the two failures throw; Found::None passes through, so callers must still test for it. The
// exception also unwinds runs nested inside captures.
void fail_on(Found f) {
    if (f == Found::Failed)
        throw LineFailed{ParseError::BadPattern};
    if (f == Found::Limit)
        throw LineFailed{ParseError::SearchLimit};
}

// enter and anchor are offsets that mean something only within the line numbered by `line`;
// enter_of and anchor_of do that check. Without end_re the frame falls back to its rule's own end
// or while pattern.
FramePtr push_frame(const FramePtr& parent, int rule, long enter, long anchor, std::uint64_t line,
                    bool took_eol, const ScopeList& name_scopes, const ScopeList& content_scopes,
                    Regex* end_re = nullptr) {
    auto f = std::make_shared<Frame>();
    f->end_re = end_re;
    f->has_end = end_re != nullptr;
    f->parent = parent;
    f->rule = rule;
    f->enter = enter;
    f->anchor = anchor;
    f->line = line;
    f->begin_took_eol = took_eol;
    f->name_scopes = name_scopes;
    f->content_scopes = content_scopes;
    return f;
}

// A copy with other content scopes and, when given, its own end pattern.
FramePtr with_content(const FramePtr& f, const ScopeList& content, Regex* end_re = nullptr) {
    // The frame may also be held by the saved state of the ParseState, which has to survive a
    // failed line, so the change goes into a copy.
    auto c = std::make_shared<Frame>(*f);
    c->content_scopes = content;
    if (end_re) {
        c->end_re = end_re;
        c->has_end = true;
    }
    return c;
}

// Lives for one line. Captures with patterns of their own call run again on the same object, so
// their tokens land in the same sequence as those around them. It writes to the grammar's rules
// while searching, hence the caller holds the grammar's lock.
class Tokenizer {
public:
    Tokenizer(Grammar& g, std::uint64_t line, LineTokens& out) : g_(g), line_(line), out_(out) {}

    // Scans from pos to the end of text, leaving in stack the frame that is in force there. Each
    // round takes one match, closes the text before it, and then pops, pushes or just colours.
    // Only the call for the whole line passes check_while as true.
    void run(const Subject& text, bool first_line, std::size_t pos, FramePtr& stack, bool check_while) {
        const std::size_t len = text.size;
        // -1 equals no position, so \G stays off until a begin, an end or a while match sets an
        // anchor.
        long anchor = -1;
        if (check_while)
            check_while_conditions(text, first_line, pos, stack, anchor);

        for (;;) {
            Match m;
            if (!scan_next(text, first_line, pos, stack, anchor, m)) {
                out_.produce(stack->content_scopes, len);
                return;
            }
            // Measured from pos, not from the match's own start: with pos 3, an empty match found
            // at 5 still counts as progress.
            const bool advanced = m.end() > pos;
            if (m.rule == kEnd) {
                const Rule& popped_rule = rule(stack->rule);
                // Text before the end match is still content of the rule; the end match itself
                // gets only the rule's name.
                out_.produce(stack->content_scopes, m.start());
                // The end's captures are coloured over the rule's name
                // only; a frame with that content is made when a capture
                // nests patterns under it or the frame stays.
                const ScopeList name_scopes = stack->name_scopes;
                if (nests(popped_rule.end_captures))
                    stack = with_content(stack, name_scopes);
                handle_captures(text, first_line, stack, name_scopes, popped_rule.end_captures, m.caps);
                out_.produce(name_scopes, m.end());
                const FramePtr popped = stack;
                stack = stack->parent;
                // \G goes back to where it stood when the frame was pushed, or to -1 if that
                // happened on an earlier line.
                anchor = anchor_of(*popped);
                if (!advanced && enter_of(*popped) == static_cast<long>(pos)) {
                    // Pushed and popped without moving: stop rather than loop.
                    stack = popped->content_scopes == name_scopes ? popped : with_content(popped, name_scopes);
                    out_.produce(stack->content_scopes, len);
                    return;
                }
            } else {
                Rule& r = rule(m.rule);
                // The gap before the match is closed first, because handle_captures and the later
                // calls only cover text from the match's start on.
                out_.produce(stack->content_scopes, m.start());
                const FramePtr before = stack;
                const ScopeList name_scopes = push_name(stack->content_scopes, r.has_name, r.name,
                                                        r.name_refs, text, m.caps);
                const bool nested = nests(r.captures);
                if (r.kind == Rule::Kind::BeginEnd || r.kind == Rule::Kind::BeginWhile) {
                    const ScopeList content = push_name(name_scopes, r.has_content, r.content_name,
                                                        r.content_refs, text, m.caps);
                    // Stays null unless the end pattern refers to groups of the begin match. With
                    // begin "<<(\w+)" and end "^\1$", the text "<<END" gives this frame the end
                    // pattern "^END$".
                    Regex* end_re = nullptr;
                    if (r.end_refs)
                        end_re = g_.regex(
                            resolve_back_references(r.end, std::string_view(text.data, text.size), m.caps));
                    // Captures with patterns of their own run inside the
                    // rule's frame as it is before its content begins.
                    const FramePtr under = nested ? push_frame(stack, m.rule, static_cast<long>(pos), anchor,
                                                               line_, m.end() == len, name_scopes, name_scopes)
                                                  : nullptr;
                    // The frame records pos, where the search began, as its enter. The checks
                    // against endless loops compare that value, so it must not become the match's
                    // start.
                    stack = push_frame(stack, m.rule, static_cast<long>(pos), anchor, line_, m.end() == len,
                                       name_scopes, content, end_re);
                    handle_captures(text, first_line, under, name_scopes, r.captures, m.caps);
                    out_.produce(name_scopes, m.end());
                    // Lets \G in the inner patterns match directly behind the begin match.
                    anchor = static_cast<long>(m.end());
                    // A begin that takes nothing and whose rule was already entered at this
                    // position would push itself again on the next round. The new frame is taken
                    // back and the rest of the line closes under the frame below.
                    if (!advanced && same_rule(before, *stack)) {
                        stack = stack->parent;
                        out_.produce(stack->content_scopes, len);
                        return;
                    }
                } else {
                    // This frame exists only as a parent for nested captures; a plain match does
                    // not change the stack.
                    const FramePtr under = nested ? push_frame(stack, m.rule, static_cast<long>(pos), anchor,
                                                               line_, m.end() == len, name_scopes, name_scopes)
                                                  : nullptr;
                    handle_captures(text, first_line, under, name_scopes, r.captures, m.caps);
                    out_.produce(name_scopes, m.end());
                    if (!advanced) {
                        // A match that takes nothing would match again here.
                        if (stack->parent)
                            stack = stack->parent;
                        // The root frame has no parent and is kept, so stack is not null here.
                        out_.produce(stack->content_scopes, len);
                        return;
                    }
                }
            }
            // An empty match may leave pos where it is; the next round then searches the same
            // place with the changed stack. Once pos moves, the text start is behind it and
            // first_line must go.
            if (m.end() > pos) {
                pos = m.end();
                first_line = false;
            }
        }
    }

private:
    Rule& rule(int id) { return *g_.rules[static_cast<std::size_t>(id)]; }
    // An offset left over from another line could equal pos by chance. Reporting -1 for such
    // frames keeps them out of the loop checks.
    long enter_of(const Frame& f) const { return f.line == line_ ? f.enter : -1; }
    long anchor_of(const Frame& f) const { return f.line == line_ ? f.anchor : -1; }

    // Walks down the frames entered at the same position as `other`, so it also finds a cycle
    // through several rules: A, B and again A, all entered at offset 7. The first frame entered
    // elsewhere ends the walk.
    bool same_rule(const FramePtr& from, const Frame& other) const {
        for (const Frame* f = from.get(); f && enter_of(*f) == enter_of(other); f = f->parent.get())
            if (f->rule == other.rule)
                return true;
        return false;
    }

    // Without a name the result is base itself, not an equal copy, so comparing list pointers
    // still shows that nothing was added.
    ScopeList push_name(const ScopeList& base, bool has, const std::string& name, bool refs,
                        const Subject& text, const std::vector<int>& caps) {
        if (!has)
            return base;
        if (!refs)
            return push_scopes(base, &name);
        const std::string filled = fill_captures(name, std::string_view(text.data, text.size), caps);
        return push_scopes(base, &filled);
    }

    // Searches the patterns of the innermost rule from pos; the leftmost
    // match wins, the first listed among equals.
    bool scan_next(const Subject& text, bool first_line, std::size_t pos, const FramePtr& stack,
                   long anchor, Match& m) {
        Rule& r = rule(stack->rule);
        // A pattern's index in this list is its priority, and the paired id says which rule, or
        // kEnd, a match stands for.
        const std::vector<std::pair<Regex*, int>>* list = &scanner_of(g_, r);
        // An end pattern with back-references filled stands in for the rule's.
        Regex* const own_end = stack->has_end && r.kind == Rule::Kind::BeginEnd ? stack->end_re : nullptr;
        // Swaps only the regex of the end entry; its index, and so its priority, stays that of the
        // rule's list.
        auto pattern = [&](std::size_t i) {
            const auto& [re, id] = (*list)[i];
            return own_end && id == kEnd ? own_end : re;
        };
        const bool allow_g = anchor == static_cast<long>(pos);
        int best = -1;
        std::size_t best_start = 0;
        Regex* best_re = nullptr;
        // Costly patterns are tried after the cheap ones, so list order has to be restored here.
        // If cheap entry 3 matched at offset 5 and costly entry 1 then matches at 5 as well, entry
        // 1 wins.
        auto consider = [&](std::size_t i, Regex* re) {
            const auto start = static_cast<std::size_t>(re->caps()[0]);
            if (best < 0 || start < best_start || (start == best_start && static_cast<int>(i) < best)) {
                best = static_cast<int>(i);
                best_start = start;
                best_re = re;
            }
        };
        // Within one text the places only move forward: entries that surely
        // find nothing are dropped for the rest of it. The end entry stays,
        // as frames of one rule may carry different end patterns.
        std::vector<ScanEntry>& alive = r.alive;
        // The shortened list holds for one text only. A nested run over a capture brings its own
        // serial, and a rule used in both gets its list rebuilt.
        if (r.alive_subject != text.serial) {
            alive.resize(list->size());
            for (std::size_t i = 0; i < alive.size(); ++i) {
                const auto& [re, id] = (*list)[i];
                // The end entry's cost is left false here and asked at search time, because the
                // regex behind it can differ between frames.
                alive[i] = ScanEntry{static_cast<std::uint32_t>(i), id == kEnd, id != kEnd && re->costly()};
            }
        }
        r.alive_subject = 0; // until the list is whole again (a search may throw)
        // Cheap patterns first; the costly ones are then only tried where
        // they could still come first.
        std::vector<std::uint32_t>& costly = costly_;
        costly.clear();
        // The list is compacted in place: slots below kept are survivors, slots from kept up to k
        // are free, and the rest are unvisited. If entries 1 and 2 of five drop out and entry 3
        // matches at pos, kept is 2 and k is 4, and the erase leaves entries 0, 3 and 4.
        std::size_t kept = 0, k = 0;
        for (; k < alive.size(); ++k) {
            const ScanEntry e = alive[k];
            const std::uint32_t i = e.index;
            Regex* re = pattern(i);
            if (re->surely_none(text, pos)) {
                if (e.end)
                    alive[kept++] = e;
                continue;
            }
            alive[kept++] = e;
            if (e.end ? re->costly() : e.costly) {
                costly.push_back(i);
                continue;
            }
            const Found f = re->search(text, pos, first_line, allow_g);
            fail_on(f);
            if (f != Found::Match)
                continue;
            consider(i, re);
            // Holds for the cheap entries still to come. Costly ones listed earlier are already in
            // the costly list and get their turn below.
            if (best_start == pos) {
                ++k;
                break; // nothing later in the list can come first
            }
        }
        if (kept < k)
            alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(kept),
                        alive.begin() + static_cast<std::ptrdiff_t>(k));
        r.alive_subject = text.serial;
        // (each was found not surely empty from here above)
        for (const std::uint32_t i : costly) {
            Regex* re = pattern(i);
            std::size_t last = SIZE_MAX;
            // Limits how far right a match may start and still win. With the best match at offset
            // 10 from entry 4, entry 2 may start up to 10 because it wins a tie, but entry 6 only
            // up to 9. The skip above keeps best_start - 1 from wrapping: best_start can be 0 only
            // when pos is 0.
            if (best >= 0) {
                if (static_cast<int>(i) > best && best_start == pos)
                    continue;
                last = static_cast<int>(i) < best ? best_start : best_start - 1;
            }
            const Found f = re->search(text, pos, first_line, allow_g, last);
            fail_on(f);
            if (f == Found::Match)
                consider(i, re);
        }
        if (best < 0)
            return false;
        m.rule = (*list)[static_cast<std::size_t>(best)].second;
        // Taken before any nested search can run one of these patterns again.
        m.caps = best_re->caps();
        return true;
    }

    // Frames are collected from the inside out and tested from the outside in. The first one whose
    // pattern finds nothing is dropped with everything above it. With two frames whose pattern
    // takes "> ", the line "> > x" moves pos to 2 and then to 4; on "> x" only the inner frame
    // goes.
    void check_while_conditions(const Subject& text, bool& first_line, std::size_t& pos,
                                FramePtr& stack, long& anchor) {
        // If the begin match took the previous line's end, its content starts at offset 0 here, so
        // \G may match there.
        anchor = stack->begin_took_eol ? 0 : -1;
        std::vector<FramePtr> whiles;
        for (FramePtr f = stack; f; f = f->parent)
            if (rule(f->rule).kind == Rule::Kind::BeginWhile)
                whiles.push_back(f);
        for (auto it = whiles.rbegin(); it != whiles.rend(); ++it) {
            const FramePtr& node = *it;
            Rule& r = rule(node->rule);
            // Built on first use and kept in the rule; a frame with filled back-references uses
            // its own pattern instead.
            if (!r.end_re)
                r.end_re = g_.regex(r.end);
            Regex* re = node->has_end ? node->end_re : r.end_re;
            const Found f = re->search(text, pos, first_line, anchor == static_cast<long>(pos));
            fail_on(f);
            if (f == Found::None) {
                stack = node->parent;
                return;
            }
            // Held apart from the regex, since handle_captures may run further searches before the
            // offsets are used below.
            const std::vector<int> caps = re->caps();
            out_.produce(node->content_scopes, static_cast<std::size_t>(caps[0]));
            handle_captures(text, first_line, node, node->content_scopes, r.end_captures, caps);
            out_.produce(node->content_scopes, static_cast<std::size_t>(caps[1]));
            anchor = caps[1];
            if (static_cast<std::size_t>(caps[1]) > pos) {
                pos = static_cast<std::size_t>(caps[1]);
                first_line = false;
            }
        }
    }

    // Whether some capture has patterns of its own.
    bool nests(const std::vector<int>& captures) const {
        // Each entry is an index into capture_rules, negative where the group has no rule.
        for (int c : captures)
            if (c >= 0 && g_.capture_rules[static_cast<std::size_t>(c)].retokenize >= 0)
                return true;
        return false;
    }

    // Colours the groups of a match over `base`; a capture with patterns of
    // its own runs them in a frame above `stack` (given when nests()).
    void handle_captures(const Subject& text, bool first_line, const FramePtr& stack, const ScopeList& base,
                         const std::vector<int>& captures, const std::vector<int>& caps) {
        if (captures.empty())
            return;
        // A named group that is still open. With group 0 named A over 0-10 and group 1 named B
        // over 2-5, the tokens become A from 0, B from 2 and A again from 5.
        struct Local {
            ScopeList scopes;
            std::size_t end;
        };
        std::vector<Local> local;
        const std::size_t groups = std::min(captures.size(), caps.size() / 2);
        const auto max_end = static_cast<std::size_t>(caps[1]);
        for (std::size_t i = 0; i < groups; ++i) {
            if (captures[i] < 0)
                continue;
            const int b = caps[2 * i], e = caps[2 * i + 1];
            // A group that took no part or is empty has nothing to colour.
            if (b < 0 || e - b == 0)
                continue;
            const auto start = static_cast<std::size_t>(b);
            const auto end = static_cast<std::size_t>(e);
            if (start > max_end)
                break; // a group inside a look-ahead past the match
            const CaptureRule& c = g_.capture_rules[static_cast<std::size_t>(captures[i])];
            // Groups that ended at or before this start are closed innermost first, which brings
            // the enclosing group's scopes back in force.
            while (!local.empty() && local.back().end <= start) {
                out_.produce(local.back().scopes, local.back().end);
                local.pop_back();
            }
            if (!local.empty())
                out_.produce(local.back().scopes, start);
            else
                out_.produce(base, start);

            if (c.retokenize >= 0) {
                const ScopeList name_scopes =
                    push_name(base, c.has_name, c.name, c.name_refs, text, caps);
                const ScopeList content_scopes =
                    push_name(name_scopes, c.has_content, c.content_name, c.content_refs, text, caps);
                FramePtr inner = push_frame(stack, c.retokenize, b, -1, line_, false, name_scopes,
                                            content_scopes);
                // The view starts at the beginning of the text, so offsets stay those of the line,
                // and ends with the capture, so nested patterns cannot match beyond it. A fresh
                // serial keeps pattern lists shortened for the longer text from being used here.
                const Subject sub{text.data, end, next_subject_serial(), text.pairs};
                // The inner stack is thrown away afterwards: a rule opened inside a capture ends
                // with it.
                run(sub, first_line && start == 0, start, inner, false);
                continue;
            }
            if (c.has_name) {
                const ScopeList& outer = local.empty() ? base : local.back().scopes;
                local.push_back({push_name(outer, true, c.name, c.name_refs, text, caps), end});
            }
        }
        while (!local.empty()) {
            out_.produce(local.back().scopes, local.back().end);
            local.pop_back();
        }
    }

    Grammar& g_;
    std::uint64_t line_;
    LineTokens& out_;
    std::vector<std::uint32_t> costly_; // scan_next's costly entries of one step
};

// The operations that take `from` to `to`: pops down to their common part,
// then pushes.
void diff(const ScopeList& from, const ScopeList& to, std::size_t offset, std::vector<ScopeOp>& ops) {
    const ScopeNode* a = from.get();
    const ScopeNode* b = to.get();
    std::vector<const ScopeNode*> pushes;
    auto depth = [](const ScopeNode* n) { return n ? n->depth : 0; };
    std::size_t pops = 0;
    // Levels the longer list first; from then on both walk up together. Going from "a b c" to "a
    // d" pops c, then pops b and notes d, and ends at the shared a.
    while (depth(a) > depth(b)) {
        a = a->parent.get();
        ++pops;
    }
    while (depth(b) > depth(a)) {
        pushes.push_back(b);
        b = b->parent.get();
    }
    // Equal names count as common only above the same parent node. Since the depths are equal,
    // both pointers reach null together and the loop ends.
    while (a != b && !(a && b && a->scope == b->scope && a->parent == b->parent)) {
        a = a->parent.get();
        ++pops;
        pushes.push_back(b);
        b = b->parent.get();
    }
    for (std::size_t i = 0; i < pops; ++i)
        ops.push_back({offset, ScopeOp::Kind::Pop, {}});
    // The pushes were gathered innermost first, so they are emitted in reverse to put outer scopes
    // on first.
    for (auto it = pushes.rbegin(); it != pushes.rend(); ++it)
        ops.push_back({offset, ScopeOp::Kind::Push, (*it)->scope});
}

} // namespace

// One name may hold several scopes separated by spaces: "a b" pushes a and then b, leaving b
// innermost. A null name returns the list unchanged.
ScopeList push_scopes(const ScopeList& list, const std::string* name) {
    if (!name)
        return list;
    if (name->find(' ') == std::string::npos)
        return push_one(list, *name);
    ScopeList out = list;
    std::size_t at = 0;
    for (;;) {
        const std::size_t sp = name->find(' ', at);
        out = push_one(out, name->substr(at, sp == std::string::npos ? std::string::npos : sp - at));
        if (sp == std::string::npos)
            return out;
        at = sp + 1;
    }
}

std::string to_string(ParseError e) {
    switch (e) {
    case ParseError::LineTooLong: return "line too long to highlight";
    case ParseError::SearchLimit: return "pattern search limit reached";
    case ParseError::BadPattern: return "pattern cannot be searched";
    }
    return "parse error";
}

ParseState::ParseState(const Syntax& syntax) {
    const SetData& set = *syntax.set_;
    {
        // The set's lock covers only the lookup of the grammar; parsing takes the grammar's own
        // lock later.
        std::lock_guard lock(set.mu);
        grammar_ = &set.grammar(syntax.index_);
    }
    // stack_ stays null for a grammar without a root rule, which parse_line answers with an empty
    // list of operations.
    if (grammar_->root < 0)
        return;
    const std::string* scope = grammar_->root_scope.empty() ? nullptr : &grammar_->root_scope;
    static const std::string unknown = "unknown";
    const ScopeList root = push_scopes(nullptr, scope ? scope : &unknown);
    stack_ = push_frame(nullptr, grammar_->root, -1, -1, 0, false, root, root);
}

// Works on local copies and stores stack_, emitted_ and first_line_ only at the end. Every error
// return comes before that, so a caller can go on with the next line after a failure.
core_base::Result<std::vector<ScopeOp>, ParseError> ParseState::parse_line(std::string_view line) {
    if (line.size() > kMaxLineBytes)
        return core_base::err(ParseError::LineTooLong);
    std::vector<ScopeOp> ops;
    if (!stack_)
        return ops; // a grammar that could not be read colours nothing
    // Oniguruma is given only well-formed UTF-8.
    if (!core_base::text::utf8_valid(line))
        return core_base::err(ParseError::BadPattern);

    std::string text(line);
    if (text.empty() || text.back() != '\n')
        text += '\n';
    // Size as the caller passed it, without an added "\n". It separates tokens the caller can see
    // from one that starts on the added character.
    const std::size_t visible = line.size();

    // Shared by all parsers, so a frame's line number matches only during the run that pushed it.
    // It is atomic because parsers of different grammars do not share a lock.
    static std::atomic<std::uint64_t> lines{0};
    const std::uint64_t serial = ++lines;
    LineTokens tokens;
    FramePtr stack = stack_;
    {
        // Searching changes the rules' pattern lists, so two parsers of one grammar must take
        // turns.
        std::lock_guard lock(grammar_->mu);
        try {
            Tokenizer t(*grammar_, serial, tokens);
            thread_local TextPairs pairs;
            // The index is reused by later lines on this thread and has to be rebuilt for this
            // text before run reads it.
            pairs.index(text);
            t.run(Subject{text.data(), text.size(), next_subject_serial(), &pairs}, first_line_, 0, stack,
                  true);
        } catch (const LineFailed& f) {
            return core_base::err(f.error);
        }
    }
    ScopeList emitted = emitted_;
    for (const Token& t : tokens.tokens) {
        // For "zk" without a newline, a token starting at 2 lies on the added "\n" and is dropped;
        // the next line's first diff makes up for it. An empty line has visible 0 and keeps its
        // tokens, so its scope changes still come out.
        if (t.start >= visible && visible > 0)
            break;
        if (t.scopes != emitted) {
            diff(emitted, t.scopes, t.start, ops);
            emitted = t.scopes;
        }
    }
    stack_ = std::move(stack);
    emitted_ = std::move(emitted);
    first_line_ = false;
    return ops;
}

// A pop on an empty stack is ignored. The operations of a state's lines must be applied in order,
// since each line's list starts from where the last one ended.
void ScopeStack::apply(const ScopeOp& op) {
    if (op.kind == ScopeOp::Kind::Push)
        scopes_.push_back(op.scope);
    else if (!scopes_.empty())
        scopes_.pop_back();
}

} // namespace highlight
