// Literal texts that every match of a pattern contains: a pattern none of
// whose texts occurs in a line cannot match there, and is not searched. Most
// patterns of a large grammar match nowhere on a given line, and this saves
// the pattern engine a walk over the line for each of them.
//
// The reading is conservative: whatever it does not understand (case-folding
// and extended flags, classes, back-references, conditionals, negative
// look-arounds) requires nothing, so a pattern is only skipped when it surely
// cannot match. A text a positive look-ahead needs counts too: the test is
// on the whole line, not on the match. Every text required starts at or
// after the start of the match, so a match starts no later than the last
// place one of them occurs.
//
// The same reader tells the bytes a match can start with, and a pattern's
// lead-in: the bytes that can come before the texts a match needs, so that
// only places from which the line's bytes lead to such a text are tried.
#include "prefilter.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include "core_base/text.hpp"

namespace highlight {

namespace {

constexpr std::size_t kMaxTexts = 128;

// nullopt: nothing required. An empty vector never happens for a requirement.
using Need = std::optional<std::vector<std::string>>;

struct Parser {
    std::string_view p;
    std::size_t i = 0;
    bool bad = false; // something this reader does not follow: require nothing
    bool bracket_first_literal = false; // a ']' first in a class is a member

    bool at_end() const { return i >= p.size(); }

    static std::size_t shortest(const std::vector<std::string>& v) {
        std::size_t n = SIZE_MAX;
        for (const auto& s : v)
            n = std::min(n, s.size());
        return n;
    }

    // The stronger of two requirements: longer texts, then fewer of them.
    static Need better(Need a, Need b) {
        if (!a)
            return b;
        if (!b)
            return a;
        const std::size_t la = shortest(*a), lb = shortest(*b);
        if (la != lb ? la > lb : a->size() <= b->size())
            return a;
        return b;
    }

    // Set by sequence() and alternation(): the part read last matches
    // exactly this text (a group such as (\() or (?:ab) is as good as the
    // letters themselves).
    bool exact = false;
    std::string exact_text{};

    Need alternation() {
        std::vector<std::string> all;
        bool any = false;
        bool one_exact = false;
        std::string one_text;
        for (bool first = true;; first = false) {
            Need n = sequence();
            if (bad)
                return std::nullopt;
            one_exact = first && exact;
            if (one_exact)
                one_text = std::move(exact_text);
            if (!n)
                any = true;
            else
                all.insert(all.end(), n->begin(), n->end());
            if (!at_end() && p[i] == '|') {
                ++i;
                continue;
            }
            break;
        }
        exact = one_exact;
        if (exact)
            exact_text = std::move(one_text);
        if (any || all.empty() || all.size() > kMaxTexts)
            return std::nullopt;
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }

    // Reads optional quantifiers (Oniguruma allows one on another, as in
    // \s+{0,1}); returns the least count the atom must occur (1 without
    // any) and sets `quantified`.
    bool quantified = false;
    std::size_t quantifier() {
        quantified = false;
        std::size_t min = 1;
        while (!at_end()) {
            std::size_t m = 1;
            const char c = p[i];
            if (c == '*' || c == '?') {
                m = 0;
                ++i;
            } else if (c == '+') {
                ++i;
            } else if (c == '{') {
                const auto count = read_count(p, i);
                if (!count)
                    break; // a plain brace
                i = count->end;
                m = count->min;
            } else {
                break;
            }
            quantified = true;
            min = m == 0 ? 0 : min;
            if (!at_end() && (p[i] == '?' || p[i] == '+') && (c != '+' || p[i] != '+'))
                ++i; // lazy or possessive
        }
        return min;
    }

    // Reads a class; returns its characters when it is a short list of
    // plain ASCII characters (as in [({] or [@\\]).
    Need char_class() {
        // at '['
        const std::size_t open = i;
        skip_class();
        if (bad)
            return std::nullopt;
        const std::string_view body = p.substr(open + 1, i - open - 2);
        if (body.empty() || body[0] == '^')
            return std::nullopt;
        std::vector<std::string> chars;
        for (std::size_t k = 0; k < body.size(); ++k) {
            char c = body[k];
            if (c == '\\') {
                if (k + 1 >= body.size())
                    return std::nullopt;
                c = body[++k];
                if (std::isalnum(static_cast<unsigned char>(c)))
                    return std::nullopt; // \w, \x41 and the like
            } else if (c == '[' || c == '-' || c == '&' || static_cast<unsigned char>(c) >= 0x80) {
                return std::nullopt;
            }
            chars.emplace_back(1, c);
        }
        if (chars.size() > 8)
            return std::nullopt;
        std::sort(chars.begin(), chars.end());
        chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
        return chars;
    }

    void skip_class() {
        // at '['
        ++i;
        if (!at_end() && p[i] == '^')
            ++i;
        if (!at_end() && p[i] == ']') {
            if (!bracket_first_literal) {
                bad = true; // read differently by different engines: not ours to guess
                return;
            }
            ++i; // Oniguruma takes it as a member
        }
        while (!at_end()) {
            const char c = p[i];
            if (c == '\\') {
                i += 2;
                continue;
            }
            if (c == '[') {
                skip_class();
                continue;
            }
            ++i;
            if (c == ']')
                return;
        }
        bad = true;
    }

    // What a group opens with, read just after its '(': bad for flags,
    // comments, conditionals and the like.
    enum class Open : std::uint8_t { Group, Ahead, NotAhead, Behind, NotBehind };
    Open open_group() {
        if (at_end() || p[i] != '?')
            return Open::Group;
        ++i;
        const char k = at_end() ? '\0' : p[i];
        if (k == ':' || k == '>') {
            ++i;
            return Open::Group;
        }
        if (k == '<' && i + 1 < p.size() && p[i + 1] != '=' && p[i + 1] != '!') {
            const std::size_t close = p.find('>', i); // a named group
            if (close == std::string_view::npos)
                bad = true;
            else
                i = close + 1;
            return Open::Group;
        }
        if (k == '=' || k == '!') {
            ++i;
            return k == '=' ? Open::Ahead : Open::NotAhead;
        }
        if (k == '<' && i + 1 < p.size()) {
            const char kind = p[i + 1];
            i += 2;
            return kind == '=' ? Open::Behind : Open::NotBehind;
        }
        bad = true;
        return Open::Group;
    }

    // Moves to the ')' that closes the group the reader is in, over
    // escapes, classes, comments and nested groups.
    void skip_group_body() {
        int depth = 0;
        while (!at_end() && !bad) {
            const char c = p[i];
            if (c == '\\') {
                i += 2;
            } else if (c == '[') {
                skip_class();
            } else if (c == '(' && p.substr(i, 3) == "(?#") {
                const std::size_t close = p.find(')', i);
                if (close == std::string_view::npos)
                    break;
                i = close + 1;
            } else if (c == '(') {
                ++depth;
                ++i;
            } else if (c == ')') {
                if (depth == 0)
                    return;
                --depth;
                ++i;
            } else {
                ++i;
            }
        }
        bad = true;
    }

    void skip_braced(char open, char close) {
        if (at_end() || p[i] != open) {
            bad = true;
            return;
        }
        const std::size_t end = p.find(close, i + 1);
        if (end == std::string_view::npos) {
            bad = true;
            return;
        }
        i = end + 1;
    }

    // The <name> or 'name' after \k or \g.
    void skip_group_name() {
        if (!at_end() && p[i] == '<')
            skip_braced('<', '>');
        else if (!at_end() && p[i] == '\'')
            skip_braced('\'', '\'');
        else
            bad = true;
    }

    void skip_hex(std::size_t max) {
        std::size_t n = 0;
        while (n < max && !at_end() && std::isxdigit(static_cast<unsigned char>(p[i]))) {
            ++i;
            ++n;
        }
        if (n == 0)
            bad = true;
    }


    // ---- the bytes a match can start with ----------------------------

    struct First {
        std::bitset<256> bytes;
        bool empty = false; // the part can match nothing at all
    };
    static First unknown() {
        First f;
        f.bytes.set();
        f.empty = true;
        return f;
    }
    static void add_range(std::bitset<256>& b, unsigned lo, unsigned hi) {
        for (unsigned c = lo; c <= hi; ++c)
            b.set(c);
    }
    // \w, \d, \s: their ASCII members and every byte that can begin a
    // longer character (they follow Unicode).
    static bool add_class_escape(std::bitset<256>& b, char e) {
        // Worked out once: these are met in almost every pattern.
        static const auto sets = [] {
            std::array<std::bitset<256>, 4> out; // \w, \d, \s, \h
            add_range(out[0], '0', '9'); add_range(out[0], 'A', 'Z'); add_range(out[0], 'a', 'z'); out[0].set('_');
            add_range(out[1], '0', '9');
            add_range(out[2], '\t', '\r'); out[2].set(' ');
            add_range(out[3], '0', '9'); add_range(out[3], 'A', 'F'); add_range(out[3], 'a', 'f'); // ASCII only
            for (int k = 0; k < 3; ++k)
                add_range(out[static_cast<std::size_t>(k)], 0x80, 0xFF);
            return out;
        }();
        switch (e) {
        case 'w': b |= sets[0]; return true;
        case 'd': b |= sets[1]; return true;
        case 's': b |= sets[2]; return true;
        case 'h': b |= sets[3]; return true;
        default: return false;
        }
    }
    static int literal_escape(char e) {
        switch (e) {
        case 'n': return '\n';
        case 't': return '\t';
        case 'r': return '\r';
        case 'f': return '\f';
        case 'v': return '\v';
        case 'e': return 0x1b;
        case 'a': return '\a';
        default: return -1;
        }
    }

    First first_class() {
        // at '['
        const std::size_t open = i;
        skip_class();
        if (bad)
            return unknown();
        const std::string_view body = p.substr(open + 1, i - open - 2);
        First f;
        // A class within the class (an escaped '[' is a member).
        bool nested = false;
        for (std::size_t k = 0; k < body.size() && !nested; ++k) {
            if (body[k] == '\\')
                ++k;
            else
                nested = body[k] == '[';
        }
        if (body.empty() || body[0] == '^' || nested || body.find("&&") != std::string_view::npos) {
            f.bytes.set();
            return f;
        }
        // Each member as the byte that starts it; a range between two of them.
        int prev = -1;
        for (std::size_t k = 0; k < body.size(); ++k) {
            int c = static_cast<unsigned char>(body[k]);
            if (c == '\\') {
                if (k + 1 >= body.size() || !std::isalnum(static_cast<unsigned char>(body[k + 1]))) {
                    c = k + 1 < body.size() ? static_cast<unsigned char>(body[++k]) : c;
                } else {
                    const char e = body[++k];
                    c = literal_escape(e);
                    if (c < 0) {
                        if (!add_class_escape(f.bytes, e))
                            f.bytes.set();
                        prev = -1;
                        continue;
                    }
                }
            } else if (c == '-' && prev >= 0 && k + 1 < body.size()) {
                int hi = static_cast<unsigned char>(body[++k]);
                if (hi == '\\' || hi < prev) {
                    f.bytes.set();
                    return f;
                }
                add_range(f.bytes, static_cast<unsigned>(prev), hi >= 0x80 ? 0xFF : static_cast<unsigned>(hi));
                prev = -1;
                continue;
            }
            if (c >= 0x80) {
                add_range(f.bytes, 0x80, 0xFF);
                prev = 0x80;
                while (k + 1 < body.size() && core_base::text::utf8_continuation(body[k + 1]))
                    ++k;
                continue;
            }
            f.bytes.set(static_cast<std::size_t>(c));
            prev = c;
        }
        return f;
    }

    First first_alternation() {
        First all;
        for (;;) {
            const First f = first_sequence();
            if (bad)
                return unknown();
            all.bytes |= f.bytes;
            all.empty = all.empty || f.empty;
            if (!at_end() && p[i] == '|') {
                ++i;
                continue;
            }
            return all;
        }
    }

    First first_sequence() {
        First seq;
        seq.empty = true;
        while (!at_end() && !bad) {
            const char c = p[i];
            if (c == '|' || c == ')')
                break;
            First atom; // what one pass of the atom starts with
            if (c == '(') {
                ++i;
                const Open open = open_group();
                if (bad)
                    return unknown(); // flags, comments, conditionals...
                const bool zero_width = open != Open::Group;
                if (zero_width) {
                    skip_group_body(); // a look-around takes nothing
                    atom = First{{}, true};
                } else {
                    atom = first_alternation();
                }
                if (bad || at_end() || p[i] != ')') {
                    bad = true;
                    return unknown();
                }
                ++i;
            } else if (c == '[') {
                atom = first_class();
                if (bad)
                    return unknown();
            } else if (c == '.') {
                ++i;
                atom.bytes.set();
            } else if (c == '^' || c == '$') {
                ++i;
                atom.empty = true;
            } else if (c == '\\') {
                if (i + 1 >= p.size()) {
                    bad = true;
                    return unknown();
                }
                const char e = p[i + 1];
                i += 2;
                switch (e) {
                case 'b':
                case 'B':
                case 'A':
                case 'z':
                case 'Z':
                case 'G':
                    atom.empty = true;
                    break;
                case 'W':
                case 'D':
                case 'S':
                case 'h':
                case 'H':
                case 'R':
                case 'N':
                case 'O':
                case 'X':
                    atom.bytes.set();
                    break;
                case 'p':
                case 'P':
                    skip_braced('{', '}');
                    atom.bytes.set();
                    break;
                case 'x':
                    if (!at_end() && p[i] == '{')
                        skip_braced('{', '}');
                    else
                        skip_hex(2);
                    atom.bytes.set();
                    break;
                case 'u':
                    skip_hex(4);
                    atom.bytes.set();
                    break;
                case 'k':
                case 'g': // back-reference or call: may take anything or nothing
                    skip_group_name();
                    atom = unknown();
                    break;
                default:
                    if (e >= '1' && e <= '9') {
                        while (!at_end() && p[i] >= '0' && p[i] <= '9')
                            ++i;
                        atom = unknown();
                    } else if (std::isalnum(static_cast<unsigned char>(e))) {
                        const int lit = literal_escape(e);
                        if (lit >= 0)
                            atom.bytes.set(static_cast<std::size_t>(lit));
                        else if (!add_class_escape(atom.bytes, e))
                            bad = true; // \K moves the start; octal and control escapes
                    } else {
                        atom.bytes.set(static_cast<unsigned char>(e));
                        if (static_cast<unsigned char>(e) >= 0x80)
                            i += core_base::text::utf8_lead_length(e) - 1;
                    }
                }
                if (bad) {
                    bad = true;
                    return unknown();
                }
            } else if (c == '*' || c == '+' || c == '?') {
                {
                    bad = true;
                    return unknown();
                }
            } else {
                atom.bytes.set(static_cast<unsigned char>(c));
                i += core_base::text::utf8_lead_length(c);
            }
            if (quantifier() == 0)
                atom.empty = true;
            if (bad) {
                bad = true;
                return unknown();
            }
            if (seq.empty) {
                seq.bytes |= atom.bytes;
                seq.empty = atom.empty;
            }
        }
        return seq;
    }

    // ---- what comes before the texts a match needs -------------------
    //
    // Lead: every match of the part holds one of `texts`, starting after a
    // stretch from the part's start made only of `bytes`. `closure` is
    // every byte the part can take.
    //
    // Passing through the part (on the way to another part's texts) takes
    // only `pass` bytes, or reaches one of `stops` after some of them. A
    // part that may take any byte at all (a comment, a string, an
    // attribute with .*?) but needs a text first passes as that stretch
    // and its texts: from a place, the bytes of the line lead either to
    // the texts a match needs or to one of those, else no match starts
    // there.

    struct Lead {
        std::bitset<256> closure;
        bool has = false;
        std::bitset<256> bytes;
        std::vector<std::string> texts;
        std::bitset<256> pass;
        std::vector<std::string> stops;
        bool inner_read = false; // a group's: pass and stops set

        // Too many stops to look for: the passage may then take any byte.
        void cap_stops() {
            if (stops.size() > kMaxTexts) {
                pass.set();
                stops.clear();
            }
        }
    };

    static bool any_high(const std::bitset<256>& b) {
        return (b >> 128).any();
    }

    static void add_texts(std::vector<std::string>& to, const std::vector<std::string>& from) {
        to.insert(to.end(), from.begin(), from.end());
    }

    Lead lead_alternation() {
        Lead all;
        bool usable = true;
        for (;;) {
            Lead l = lead_sequence();
            if (bad)
                return Lead{};
            all.closure |= l.closure;
            all.pass |= l.pass;
            add_texts(all.stops, l.stops);
            if (!l.has) {
                usable = false;
            } else {
                all.bytes |= l.bytes;
                add_texts(all.texts, l.texts);
            }
            if (!at_end() && p[i] == '|') {
                ++i;
                continue;
            }
            break;
        }
        all.has = usable && all.texts.size() <= kMaxTexts;
        if (!all.has)
            all.texts.clear();
        all.cap_stops();
        return all;
    }

    Lead lead_sequence() {
        Lead seq;
        std::bitset<256> before;               // bytes passed before the part that holds the texts
        std::vector<std::string> stops_before; // and the stops on the way
        bool extend = false; // the texts came from a literal: following letters join it
        while (!at_end() && !bad) {
            const char c = p[i];
            if (c == '|' || c == ')')
                break;
            Lead item;
            bool zero_width = false;
            bool ahead = false; // a positive look-ahead
            std::string literal;
            if (c == '(') {
                ++i;
                const Open open = open_group();
                if (bad)
                    return Lead{};
                ahead = open == Open::Ahead;
                zero_width = open != Open::Group;
                if (zero_width && !ahead)
                    skip_group_body();
                else
                    item = lead_alternation();
                item.inner_read = true;
                if (bad || at_end() || p[i] != ')') {
                    bad = true;
                    return Lead{};
                }
                ++i;
                if (ahead) {
                    // What a look-ahead needs is in the line from here on,
                    // though the match takes none of it.
                    const std::size_t min = quantifier();
                    if (bad)
                        return Lead{};
                    if (!seq.has && item.has && min > 0) {
                        seq.has = true;
                        seq.bytes = before | item.bytes;
                        seq.texts = std::move(item.texts);
                        extend = false;
                    }
                    continue;
                }
            } else if (c == '[') {
                const First f = first_class();
                if (bad)
                    return Lead{};
                item.closure = f.bytes;
                // A class of a few ASCII characters: each is a text.
                if (f.bytes.count() <= 8 && !any_high(f.bytes)) {
                    item.has = true;
                    for (unsigned b = 0; b < 0x80; ++b)
                        if (f.bytes.test(b))
                            item.texts.emplace_back(1, static_cast<char>(b));
                }
            } else if (c == '.') {
                ++i;
                item.closure.set();
            } else if (c == '^' || c == '$') {
                ++i;
                zero_width = true;
            } else if (c == '\\') {
                if (i + 1 >= p.size()) {
                    bad = true;
                    return Lead{};
                }
                const char e = p[i + 1];
                i += 2;
                if (e == 'b' || e == 'B' || e == 'A' || e == 'z' || e == 'Z' || e == 'G') {
                    zero_width = true;
                } else if (e == 'k' || e == 'g') {
                    skip_group_name();
                    item.closure.set();
                } else if (e == 'p' || e == 'P') {
                    skip_braced('{', '}');
                    item.closure.set();
                } else if (e == 'x') {
                    if (!at_end() && p[i] == '{')
                        skip_braced('{', '}');
                    else
                        skip_hex(2);
                    item.closure.set();
                } else if (e == 'u') {
                    skip_hex(4);
                    item.closure.set();
                } else if (e >= '1' && e <= '9') {
                    while (!at_end() && p[i] >= '0' && p[i] <= '9')
                        ++i;
                    item.closure.set();
                } else if (std::isalnum(static_cast<unsigned char>(e))) {
                    const int lit = literal_escape(e);
                    if (lit >= 0)
                        literal = std::string(1, static_cast<char>(lit));
                    else if (!add_class_escape(item.closure, e))
                        item.closure.set(); // \h, \R and the like; \K is refused above
                    if (e == 'K') {
                        bad = true;
                        return Lead{};
                    }
                } else {
                    const std::size_t n = core_base::text::utf8_lead_length(e);
                    literal = std::string(p.substr(i - 1, n));
                    i += n - 1;
                }
                if (bad)
                    return Lead{};
            } else if (c == '*' || c == '+' || c == '?') {
                bad = true;
                return Lead{};
            } else {
                const std::size_t n = core_base::text::utf8_lead_length(c);
                literal = std::string(p.substr(i, n));
                i += n;
            }
            for (const char b : literal)
                item.closure.set(static_cast<unsigned char>(b));
            if (item.inner_read)
                ; // a group: its pass and stops are read
            else
                item.pass = item.closure;
            const std::size_t min = quantifier();
            if (bad)
                return Lead{};
            if (zero_width)
                continue;
            seq.closure |= item.closure;
            seq.pass |= item.pass;
            add_texts(seq.stops, item.stops);
            if (seq.has) {
                if (extend && !literal.empty() && !quantified) {
                    seq.texts.front() += literal;
                    continue;
                }
                extend = false;
                continue;
            }
            if (!literal.empty() && min > 0) {
                seq.has = true;
                seq.bytes = before;
                seq.texts.assign(1, std::move(literal));
                extend = !quantified;
            } else if (item.has && min > 0) {
                seq.has = true;
                seq.bytes = before | item.bytes;
                seq.texts = std::move(item.texts);
            } else {
                before |= item.pass;
                add_texts(stops_before, item.stops);
                continue;
            }
        }
        if (seq.has) {
            // The literal (extended) is final now: the stops on the way join it.
            add_texts(seq.texts, stops_before);
            // Any passage shows one of the texts after a stretch of bytes:
            // better than passing as anything.
            if (seq.pass.all()) {
                seq.pass = seq.bytes;
                seq.stops = seq.texts;
            }
        }
        seq.cap_stops();
        return seq;
    }

    Need sequence() {
        Need best;
        std::string run; // literal text read so far, in one piece
        bool all_literal = true;
        std::string whole; // the sequence's text while all of it is literal
        auto close_run = [&] {
            if (!run.empty())
                best = better(std::move(best), std::vector<std::string>{run});
            run.clear();
        };
        while (!at_end() && !bad) {
            const char c = p[i];
            if (c == '|' || c == ')')
                break;
            std::string literal; // the atom is this literal text
            Need group;          // or the atom's group requirement
            bool group_exact = false;
            bool zero_width = false;
            if (c == '(') {
                ++i;
                if (!at_end() && p[i] == '?') {
                    ++i;
                    if (at_end()) {
                        bad = true;
                        break;
                    }
                    const char k = p[i];
                    if (k == ':' || k == '>') {
                        ++i;
                        group = alternation();
                        group_exact = exact;
                    } else if (k == '<' && i + 1 < p.size() && p[i + 1] != '=' && p[i + 1] != '!') {
                        // named group (?<name>...)
                        const std::size_t close = p.find('>', i);
                        if (close == std::string_view::npos) {
                            bad = true;
                            break;
                        }
                        i = close + 1;
                        group = alternation();
                        group_exact = exact;
                    } else if (k == '#') {
                        const std::size_t close = p.find(')', i);
                        if (close == std::string_view::npos) {
                            bad = true;
                            break;
                        }
                        i = close;
                        zero_width = true;
                    } else if (k == '=' || k == '!' || k == '<') {
                        // A look-around takes nothing from the match, but
                        // what a positive look-ahead looks at is in the
                        // text too, at or after where the match starts.
                        const bool positive = k == '=';
                        i += k == '<' ? 2 : 1;
                        if (positive) {
                            Need around = alternation();
                            if (around)
                                best = better(std::move(best), std::move(around));
                        } else {
                            skip_group_body(); // tells nothing
                        }
                        zero_width = true;
                    } else {
                        // flags, conditionals, absent operators...
                        bad = true;
                        break;
                    }
                } else {
                    group = alternation();
                    group_exact = exact;
                }
                if (bad || at_end() || p[i] != ')') {
                    bad = true;
                    break;
                }
                ++i;
                if (group_exact) {
                    literal = std::move(exact_text);
                    group.reset();
                }
            } else if (c == '[') {
                Need set = char_class();
                if (set && set->size() == 1)
                    literal = set->front();
                else
                    group = std::move(set);
            } else if (c == '.') {
                ++i;
            } else if (c == '^' || c == '$') {
                ++i;
                zero_width = true;
            } else if (c == '\\') {
                if (i + 1 >= p.size()) {
                    bad = true;
                    break;
                }
                const char e = p[i + 1];
                i += 2;
                switch (e) {
                case 'b': case 'B': case 'A': case 'z': case 'Z': case 'G': case 'K':
                    zero_width = true;
                    break;
                case 'w': case 'W': case 'd': case 'D': case 's': case 'S': case 'h': case 'H':
                case 'R': case 'N': case 'O': case 'X':
                    break; // one of many characters
                case 'n': literal = "\n"; break;
                case 't': literal = "\t"; break;
                case 'r': literal = "\r"; break;
                case 'f': literal = "\f"; break;
                case 'v': literal = "\v"; break;
                case 'e': literal = "\x1b"; break;
                case 'a': literal = "\a"; break;
                case 'p': case 'P': // a property class \p{...}
                    skip_braced('{', '}');
                    break;
                case 'x': // \xHH or \x{...}: one character, not followed further
                    if (!at_end() && p[i] == '{')
                        skip_braced('{', '}');
                    else
                        skip_hex(2);
                    break;
                case 'u':
                    skip_hex(4);
                    break;
                case 'k': case 'g': // \k<name>, \g<name>: back-reference or call
                    skip_group_name();
                    break;
                default:
                    if (e >= '1' && e <= '9') { // back-reference
                        while (!at_end() && p[i] >= '0' && p[i] <= '9')
                            ++i;
                        break;
                    }
                    if ((e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z') || e == '0') {
                        bad = true; // octal, control and other escapes
                        break;
                    }
                    literal = std::string(1, e);
                    if (static_cast<unsigned char>(e) >= 0x80) {
                        const std::size_t n = core_base::text::utf8_lead_length(e);
                        literal = std::string(p.substr(i - 1, n));
                        i += n - 1;
                    }
                }
                if (bad)
                    break;
            } else if (c == '*' || c == '+' || c == '?') {
                bad = true; // a quantifier with nothing before it
                break;
            } else {
                const std::size_t n = core_base::text::utf8_lead_length(c);
                literal = std::string(p.substr(i, n));
                i += n;
            }
            if (bad)
                break;
            const std::size_t min = quantifier();
            if (bad)
                break;
            if (!literal.empty() && !quantified)
                whole += literal;
            else
                all_literal = false;
            if (zero_width)
                continue; // nothing taken, the run goes on
            if (!literal.empty()) {
                if (min == 0) {
                    close_run();
                } else if (!quantified) {
                    run += literal;
                } else {
                    run += literal; // at least once; what follows is not adjacent
                    close_run();
                }
                continue;
            }
            close_run();
            if (min > 0 && group)
                best = better(std::move(best), std::move(group));
        }
        close_run();
        exact = all_literal && !bad && !whole.empty();
        if (exact)
            exact_text = std::move(whole);
        return best;
    }
};

} // namespace

std::optional<Count> read_count(std::string_view p, std::size_t at) {
    std::size_t j = at + 1;
    std::size_t lo = 0;
    bool digits = false;
    while (j < p.size() && p[j] >= '0' && p[j] <= '9') {
        lo = std::min<std::size_t>(lo * 10 + static_cast<std::size_t>(p[j] - '0'), 1000);
        digits = true;
        ++j;
    }
    bool comma = false;
    if (j < p.size() && p[j] == ',') {
        comma = true;
        ++j;
        while (j < p.size() && p[j] >= '0' && p[j] <= '9')
            ++j;
    }
    if (j >= p.size() || p[j] != '}' || !(digits || comma))
        return std::nullopt;
    return Count{digits ? lo : 0, j + 1};
}

std::optional<std::vector<std::string>> required_texts(std::string_view pattern) {
    // Case folding and extended syntax change what a literal means.
    if (pattern.find("(?i") != std::string_view::npos || pattern.find("(?x") != std::string_view::npos ||
        pattern.find("(?m") != std::string_view::npos || pattern.find("(?-") != std::string_view::npos ||
        pattern.find("(?a") != std::string_view::npos || pattern.find("(?u") != std::string_view::npos ||
        pattern.find("(?W") != std::string_view::npos || pattern.find("(?D") != std::string_view::npos ||
        pattern.find("(?S") != std::string_view::npos || pattern.find("(?P") != std::string_view::npos ||
        pattern.find("(?I") != std::string_view::npos || pattern.find("(?L") != std::string_view::npos)
        return std::nullopt;
    Parser parser{pattern};
    Need n = parser.alternation();
    if (parser.bad || !parser.at_end())
        return std::nullopt;
    return n;
}

std::optional<LeadIn> lead_in(std::string_view pattern) {
    for (std::size_t at = pattern.find("(?"); at != std::string_view::npos; at = pattern.find("(?", at + 2)) {
        const char k = at + 2 < pattern.size() ? pattern[at + 2] : '\0';
        if (k != ':' && k != '>' && k != '=' && k != '!' && k != '<')
            return std::nullopt; // flags (case folding, extended form), comments, conditionals
    }
    Parser parser{pattern};
    parser.bracket_first_literal = true;
    auto l = parser.lead_alternation();
    if (parser.bad || !parser.at_end() || !l.has || l.bytes.all() || l.texts.size() > kMaxTexts)
        return std::nullopt;
    std::sort(l.texts.begin(), l.texts.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    });
    l.texts.erase(std::unique(l.texts.begin(), l.texts.end()), l.texts.end());
    LeadIn lead{l.bytes, std::move(l.texts), {}};
    for (const std::string& t : lead.texts)
        lead.starts.set(static_cast<unsigned char>(t[0]));
    return lead;
}

bool LeadIn::text_at(std::string_view subject, std::size_t q) const {
    const auto b = static_cast<unsigned char>(subject[q]);
    if (!starts.test(b))
        return false;
    // The texts are in order: those starting with this byte are together.
    auto it = std::lower_bound(texts.begin(), texts.end(), b, [](const std::string& t, unsigned char c) {
        return static_cast<unsigned char>(t[0]) < c;
    });
    const std::string_view rest = subject.substr(q);
    for (; it != texts.end() && static_cast<unsigned char>((*it)[0]) == b; ++it)
        if (rest.starts_with(*it))
            return true;
    return false;
}

bool LeadIn::allows(std::string_view subject, std::size_t at) const {
    const auto* d = reinterpret_cast<const unsigned char*>(subject.data());
    for (std::size_t q = at; q < subject.size(); ++q) {
        if (text_at(subject, q))
            return true;
        if (!bytes.test(d[q]))
            return false;
    }
    return false;
}

void LeadIn::places(std::string_view subject, std::size_t from, std::vector<std::uint32_t>& out) const {
    out.clear();
    // From the end: a place leads to a text when one starts there, or when
    // its byte may come before one and the next place leads to one.
    const auto* d = reinterpret_cast<const unsigned char*>(subject.data());
    bool reach = false;
    for (std::size_t q = subject.size(); q-- > from;) {
        reach = text_at(subject, q) || (reach && bytes.test(d[q]));
        if (reach)
            out.push_back(static_cast<std::uint32_t>(q));
    }
    std::reverse(out.begin(), out.end());
}

std::optional<std::bitset<256>> first_bytes(std::string_view pattern) {
    // Case folding changes which bytes a literal stands for; \K moves the
    // start of the match.
    if (pattern.find("(?") != std::string_view::npos) {
        for (std::size_t at = pattern.find("(?"); at != std::string_view::npos; at = pattern.find("(?", at + 2)) {
            const char k = at + 2 < pattern.size() ? pattern[at + 2] : '\0';
            if (k != ':' && k != '>' && k != '=' && k != '!' && k != '<')
                return std::nullopt;
        }
    }
    Parser parser{pattern};
    const auto f = parser.first_alternation();
    if (parser.bad || !parser.at_end() || f.empty || f.bytes.all())
        return std::nullopt;
    return f.bytes;
}

void TextPairs::index(std::string_view text) {
    bytes_.reset();
    pairs_.reset();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        bytes_.set(a);
        if (i + 1 < text.size())
            pairs_.set(a * 256u + static_cast<unsigned char>(text[i + 1]));
    }
}

bool TextPairs::may_hold(std::string_view t) const {
    if (t.empty())
        return true;
    if (t.size() == 1)
        return bytes_.test(static_cast<unsigned char>(t[0]));
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        if (!pairs_.test(static_cast<unsigned char>(t[i]) * 256u + static_cast<unsigned char>(t[i + 1])))
            return false;
    return true;
}

bool may_match(const std::vector<std::string>& texts, std::string_view subject, const TextPairs* pairs) {
    return last_start(texts, subject, pairs) != std::string_view::npos;
}

namespace {

// The last place the text starts in the subject (npos: nowhere): the
// library's backward search for each byte of the text's first, then a
// compare.
std::size_t last_place(std::string_view subject, std::string_view text) {
    if (text.empty() || text.size() > subject.size())
        return text.empty() ? subject.size() : std::string_view::npos;
    std::size_t limit = subject.size() - text.size() + 1; // places before it can hold the text
    while (limit > 0) {
        const void* hit = memrchr(subject.data(), text[0], limit);
        if (!hit)
            break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - subject.data());
        if (std::memcmp(subject.data() + at + 1, text.data() + 1, text.size() - 1) == 0)
            return at;
        limit = at;
    }
    return std::string_view::npos;
}

} // namespace

NeededTexts::NeededTexts(std::vector<std::string> texts) {
    for (std::string& t : texts) {
        if (t.empty()) {
            empty_ = true;
            continue;
        }
        const auto* d = reinterpret_cast<const unsigned char*>(t.data());
        auto key = [&](std::size_t i) {
            return i + 1 < t.size() ? d[i] * 256u + d[i + 1] : TextPairs::kByte | d[i];
        };
        const std::uint32_t first = key(0), last = key(t.size() < 2 ? 0 : t.size() - 2);
        texts_.push_back({std::move(t), first, last, 0});
    }
    std::stable_sort(texts_.begin(), texts_.end(), [](const Text& a, const Text& b) { return a.first < b.first; });
    for (std::size_t n = texts_.size(); n-- > 0;)
        texts_[n].skip = n + 1 < texts_.size() && texts_[n + 1].first == texts_[n].first
                             ? texts_[n + 1].skip
                             : static_cast<std::uint32_t>(n + 1);
}

std::size_t NeededTexts::last_start(std::string_view subject, const TextPairs* pairs) const {
    if (empty_)
        return subject.size(); // the end included
    std::size_t last = std::string_view::npos;
    for (std::size_t n = 0; n < texts_.size();) {
        const Text& t = texts_[n];
        // Texts whose first pair the line lacks go together; of the others,
        // most fall at their last pair.
        if (pairs && !pairs->holds(t.first)) {
            n = t.skip;
            continue;
        }
        ++n;
        if (pairs && !pairs->holds(t.last))
            continue;
        const std::size_t at = last_place(subject, t.text);
        if (at != std::string_view::npos && (last == std::string_view::npos || at > last))
            last = at;
    }
    return last;
}

std::size_t last_start(const std::vector<std::string>& texts, std::string_view subject,
                       const TextPairs* pairs) {
    std::size_t last = std::string_view::npos;
    for (const std::string& t : texts) {
        if (pairs && !pairs->may_hold(t))
            continue;
        const std::size_t at = subject.rfind(t);
        if (at != std::string_view::npos && (last == std::string_view::npos || at > last))
            last = at;
    }
    return last;
}

} // namespace highlight
