// A pattern rewritten so that the engine backtracks less, matching the
// same places with the same groups.
//
// The large grammars build their patterns out of shared pieces: long lists
// of keywords (as in (?!(?:alignas|alignof|and|...)\b)) and a lead-in that
// may take white space, a comment or nothing under several conditions (as
// in (\s++|(?<=\W)|(?=\W)|^|\n?$|\A|\Z)). The engine tries each keyword in
// turn at every place it reaches, and when the rest of the pattern fails
// after a lead-in that took nothing it tries the same rest again for every
// other condition that holds there. Two rewrites remove that work:
//
// - A list of plain words becomes a tree of shared beginnings. Only words
//   that begin one another can both match at one place, and those keep
//   their order; the order of the others cannot change a match. A word
//   met again is dropped: it cannot lead anywhere the first did not.
// - Neighbouring alternatives that only test the place (anchors and
//   look-arounds without groups) become one atomic group: whichever of
//   them holds, the pattern goes on from the same place with the same
//   groups, so trying the rest again after another one is wasted.
//
// Anything the reader does not follow (flags, conditionals, comments,
// absent operators, unusual classes) leaves the pattern as it is.
#include "prefilter.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include "core_base/text.hpp"

namespace highlight {

namespace {

// The pattern read as a tree kept in flat arrays: an atom with its
// quantifiers, and the alternatives of the pattern and of each group. An
// alternative is a chain of atoms linked by `next`.
struct FormItem {
    // Places in the pattern: the atom's text (a group's opening, as "(?:"
    // or "(?<name>"), and the quantifiers after it.
    std::uint32_t at = 0, quant_at = 0;
    std::uint16_t size = 0, quant_size = 0;
    int inner = -1;         // a group's alternatives (index into the choices)
    int next = -1;          // the next atom of the alternative
    bool word_char = false; // raw is one of [0-9A-Za-z_]
    bool assertion = false; // raw is an anchor taking nothing
    bool around = false;    // a look-ahead or look-behind group
    bool captures = false;  // a numbered or named group
};

// The alternatives of one group: `count` chain heads from `first` on.
struct FormChoice {
    std::size_t first = 0, count = 0;
};

struct FormTree {
    std::vector<FormItem> items;
    std::vector<int> heads; // first atom of each alternative (-1: empty)
    std::vector<FormChoice> choices;
    int top = -1;
};

class FormReader {
public:
    FormReader(std::string_view p, FormTree& t) : p_(p), t_(t) {}

    bool read() {
        if (p_.size() >= 0xFFFFFFFF)
            return false;
        t_.top = alternation();
        return !bad_ && i_ == p_.size();
    }

private:
    std::string_view p_;
    FormTree& t_;
    std::size_t i_ = 0;
    bool bad_ = false;
    std::vector<int> pending_; // heads of the alternations being read, innermost last

    int alternation() {
        const std::size_t base = pending_.size();
        pending_.push_back(-1);
        int tail = -1;
        while (i_ < p_.size() && !bad_) {
            const char c = p_[i_];
            if (c == ')')
                break;
            if (c == '|') {
                ++i_;
                pending_.push_back(-1);
                tail = -1;
                continue;
            }
            FormItem item;
            if (!atom(item))
                break;
            quantifiers(item);
            const int at = static_cast<int>(t_.items.size());
            t_.items.push_back(item);
            if (tail < 0)
                pending_.back() = at;
            else
                t_.items[static_cast<std::size_t>(tail)].next = at;
            tail = at;
        }
        FormChoice choice{t_.heads.size(), pending_.size() - base};
        t_.heads.insert(t_.heads.end(), pending_.begin() + static_cast<std::ptrdiff_t>(base), pending_.end());
        pending_.resize(base);
        t_.choices.push_back(choice);
        return static_cast<int>(t_.choices.size() - 1);
    }

    bool atom(FormItem& item) {
        const char c = p_[i_];
        if (c == '(') {
            std::size_t j = i_ + 1;
            if (j < p_.size() && p_[j] == '?') {
                const char k = j + 1 < p_.size() ? p_[j + 1] : '\0';
                if (k == ':' || k == '>' || k == '=' || k == '!') {
                    j += 2;
                } else if (k == '<' && j + 2 < p_.size() && (p_[j + 2] == '=' || p_[j + 2] == '!')) {
                    j += 3;
                } else if (k == '<') {
                    const std::size_t close = p_.find('>', j + 2);
                    if (close == std::string_view::npos || !plain_name(p_.substr(j + 2, close - j - 2)))
                        return fail();
                    j = close + 1;
                } else {
                    return fail(); // flags, comments, conditionals, absent operators
                }
            }
            set_text(item, i_, j - i_);
            item.captures = j == i_ + 1 || (p_[i_ + 2] == '<' && p_[i_ + 3] != '=' && p_[i_ + 3] != '!');
            item.around = !item.captures && (p_[i_ + 2] == '=' || p_[i_ + 2] == '!' || p_[i_ + 2] == '<');
            i_ = j;
            item.inner = alternation();
            if (bad_ || i_ >= p_.size() || p_[i_] != ')')
                return fail();
            ++i_;
            return true;
        }
        if (c == '[')
            return char_class(item);
        if (c == '\\')
            return escape(item);
        if (c == '*' || c == '+' || c == '?' || c == '{')
            return fail(); // a quantifier with nothing before it, or a brace left to the engine
        const std::size_t n = core_base::text::utf8_lead_length(c);
        set_text(item, i_, n);
        i_ += n;
        item.word_char = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        item.assertion = c == '^' || c == '$';
        return true;
    }

    static bool plain_name(std::string_view name) {
        if (name.empty())
            return false;
        for (const char c : name)
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'))
                return false;
        return true;
    }

    bool escape(FormItem& item) {
        const std::size_t start = i_;
        if (i_ + 1 >= p_.size())
            return fail();
        const char e = p_[i_ + 1];
        i_ += 2;
        if ((e == 'x' || e == 'p' || e == 'P') && i_ < p_.size() && p_[i_] == '{') {
            if (!skip_to('}'))
                return false;
        } else if ((e == 'k' || e == 'g') && i_ < p_.size() && (p_[i_] == '<' || p_[i_] == '\'')) {
            if (!skip_to(p_[i_] == '<' ? '>' : '\''))
                return false;
        } else if (e == 'Q' || e == 'E' || e == 'K' || e == 'y' || e == 'Y' || e == 'X') {
            return fail(); // not followed here
        } else if (static_cast<unsigned char>(e) >= 0x80) {
            return fail();
        }
        // Other escapes (\xHH, octal, \cX...) leave their tail as atoms of
        // their own: they are written back unchanged and never look like a
        // plain word, since the escape itself is not a word character.
        set_text(item, start, i_ - start);
        item.assertion = e == 'b' || e == 'B' || e == 'A' || e == 'z' || e == 'Z' || e == 'G';
        return true;
    }

    bool skip_to(char close) {
        const std::size_t end = p_.find(close, i_ + 1);
        if (end == std::string_view::npos)
            return fail();
        i_ = end + 1;
        return true;
    }

    bool char_class(FormItem& item) {
        const std::size_t start = i_;
        if (!skip_class())
            return false;
        set_text(item, start, i_ - start);
        return true;
    }

    bool skip_class() {
        ++i_; // '['
        if (i_ < p_.size() && p_[i_] == '^')
            ++i_;
        if (i_ < p_.size() && p_[i_] == ']')
            ++i_; // a member, not the end, for Oniguruma
        while (i_ < p_.size()) {
            const char c = p_[i_];
            if (c == '\\') {
                i_ += 2;
                continue;
            }
            if (c == '[') {
                if (!skip_class())
                    return false;
                continue;
            }
            ++i_;
            if (c == ']')
                return true;
        }
        return fail();
    }

    void quantifiers(FormItem& item) {
        const std::size_t start = i_;
        while (i_ < p_.size() && count_at(i_))
            ;
        item.quant_at = static_cast<std::uint32_t>(start);
        item.quant_size = static_cast<std::uint16_t>(std::min<std::size_t>(i_ - start, 0xFFFF));
        if (i_ - start > 0xFFFF)
            fail();
    }

    void set_text(FormItem& item, std::size_t at, std::size_t size) {
        item.at = static_cast<std::uint32_t>(at);
        item.size = static_cast<std::uint16_t>(std::min<std::size_t>(size, 0xFFFF));
        if (size > 0xFFFF)
            fail();
    }

    // Reads one quantifier at `at` (moving past it); false when there is
    // none there.
    bool count_at(std::size_t at) {
        const char c = p_[at];
        if (c == '*' || c == '+' || c == '?') {
            i_ = at + 1;
            return true;
        }
        if (c != '{')
            return false;
        const auto count = read_count(p_, at);
        if (!count)
            return fail(); // a brace that is not a count: left to the engine
        i_ = count->end;
        return true;
    }

    bool fail() {
        bad_ = true;
        return false;
    }
};

// ---- rewrites -------------------------------------------------------------

class FormWriter {
public:
    FormWriter(std::string_view p, const FormTree& t, std::string& out) : p_(p), t_(t), out_(out) {}

    void choice(int c) {
        const FormChoice& ch = t_.choices[static_cast<std::size_t>(c)];
        // A list of plain words.
        constexpr std::size_t kFewWords = 4;
        if (ch.count >= kFewWords && words_of(ch)) {
            word_tree(words_, 0, words_.size(), 0);
            return;
        }
        for (std::size_t k = 0; k < ch.count;) {
            if (k > 0)
                out_ += '|';
            std::size_t run = k;
            while (run < ch.count && tests_place_only(head(ch, run)))
                ++run;
            if (run - k >= 2) {
                out_ += "(?>";
                for (std::size_t r = k; r < run; ++r) {
                    if (r > k)
                        out_ += '|';
                    chain(head(ch, r));
                }
                out_ += ')';
                k = run;
                continue;
            }
            chain(head(ch, k));
            ++k;
        }
    }

private:
    std::string_view p_;
    const FormTree& t_;
    std::string& out_;
    std::vector<std::string_view> words_;

    int head(const FormChoice& ch, std::size_t k) const { return t_.heads[ch.first + k]; }
    const FormItem& item(int i) const { return t_.items[static_cast<std::size_t>(i)]; }
    std::string_view text(const FormItem& it) const { return p_.substr(it.at, it.size); }
    std::string_view quant(const FormItem& it) const { return p_.substr(it.quant_at, it.quant_size); }

    void chain(int i) {
        for (; i >= 0; i = item(i).next) {
            const FormItem& it = item(i);
            out_ += text(it);
            if (it.inner >= 0) {
                choice(it.inner);
                out_ += ')';
            }
            out_ += quant(it);
        }
    }

    bool has_group(int c) const {
        const FormChoice& ch = t_.choices[static_cast<std::size_t>(c)];
        for (std::size_t k = 0; k < ch.count; ++k)
            for (int i = head(ch, k); i >= 0; i = item(i).next)
                if (item(i).inner >= 0 && (item(i).captures || has_group(item(i).inner)))
                    return true;
        return false;
    }

    // An alternative that only tests the place: anchors and look-arounds
    // without groups of their own, none repeated.
    bool tests_place_only(int i) const {
        if (i < 0)
            return false;
        for (; i >= 0; i = item(i).next) {
            const FormItem& it = item(i);
            if (it.quant_size != 0)
                return false;
            if (it.inner >= 0) {
                if (!it.around || has_group(it.inner))
                    return false;
            } else if (!it.assertion) {
                return false;
            }
        }
        return true;
    }

    // Every alternative a plain word ([0-9A-Za-z_] only, nothing repeated;
    // its atoms lie next to each other in the pattern): the words in
    // words_.
    bool words_of(const FormChoice& ch) {
        words_.clear();
        for (std::size_t k = 0; k < ch.count; ++k) {
            int i = head(ch, k);
            if (i < 0)
                return false;
            const std::size_t begin = item(i).at;
            std::size_t end = begin;
            for (; i >= 0; i = item(i).next) {
                if (!item(i).word_char || item(i).quant_size != 0)
                    return false;
                end = item(i).at + 1u;
            }
            words_.push_back(p_.substr(begin, end - begin));
        }
        return true;
    }

    // Writes words_[from, to) without their first `depth` letters (which
    // they share) as alternatives sharing their beginnings. Two words can
    // both match at one place only when one begins the other; those keep
    // their order, and a word that ends here keeps its place among the
    // others. Words that differ in a letter may change places. Moves words
    // within the range.
    void word_tree(std::vector<std::string_view>& words, std::size_t from, std::size_t to, std::size_t depth) {
        bool first = true;
        auto bar = [&] {
            if (!first)
                out_ += '|';
            first = false;
        };
        bool ended = false;
        for (std::size_t k = from; k < to;) {
            if (words[k].size() == depth) {
                // A word met again cannot lead anywhere the first did not.
                if (!ended)
                    bar();
                ended = true;
                ++k;
                continue;
            }
            // A run of words that go on, grouped by their next letter with
            // their order kept within each group (a stable insertion sort:
            // the lists are short).
            std::size_t end = k;
            while (end < to && words[end].size() > depth)
                ++end;
            for (std::size_t w = k + 1; w < end; ++w) {
                const std::string_view moving = words[w];
                std::size_t at = w;
                while (at > k && static_cast<unsigned char>(words[at - 1][depth]) >
                                     static_cast<unsigned char>(moving[depth])) {
                    words[at] = words[at - 1];
                    --at;
                }
                words[at] = moving;
            }
            for (std::size_t g = k; g < end;) {
                const char c = words[g][depth];
                std::size_t stop = g + 1;
                while (stop < end && words[stop][depth] == c)
                    ++stop;
                // The letters all of them share, then what follows.
                std::size_t shared = words[g].size();
                for (std::size_t w = g + 1; w < stop; ++w) {
                    std::size_t n = depth + 1;
                    while (n < shared && n < words[w].size() && words[w][n] == words[g][n])
                        ++n;
                    shared = std::min({shared, n, words[w].size()});
                }
                bar();
                out_ += words[g].substr(depth, shared - depth);
                bool same = true;
                for (std::size_t w = g; w < stop && same; ++w)
                    same = words[w].size() == shared;
                if (!same) {
                    out_ += "(?:";
                    word_tree(words, g, stop, shared);
                    out_ += ')';
                }
                g = stop;
            }
            k = end;
        }
    }
};

} // namespace

std::string quicker_form(std::string_view pattern) {
    FormTree tree;
    if (!FormReader(pattern, tree).read())
        return std::string(pattern);
    std::string out;
    out.reserve(pattern.size() + pattern.size() / 4);
    FormWriter(pattern, tree, out).choice(tree.top);
    return out;
}

} // namespace highlight
