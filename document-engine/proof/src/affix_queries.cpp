// Checking words against the affix dictionary: stem lookups through the hash
// table and its filters, the walk over a word's suffix endings, prefixes and
// at most two suffixes, and the forms a stem takes.
#include "scribola_proof/affix.hpp"

#include <algorithm>
#include <optional>

#include "affix_internal.hpp"
#include "uni.hpp"
#include "core_base/text.hpp"

namespace scribola_proof::affix {

using namespace internal;

namespace {

bool cond_item_matches(const Cond& c, char32_t ch) {
    switch (c.kind) {
    case Cond::Kind::Any:
        return true;
    case Cond::Kind::Char:
        return c.ch == ch;
    case Cond::Kind::Set: {
        bool member = c.members.find(ch) != std::u32string::npos;
        return c.negated ? !member : member;
    }
    }
    return false;
}

bool ends_with(std::string_view s, std::string_view e) {
    return s.size() >= e.size() && s.substr(s.size() - e.size()) == e;
}
// Prefix texts are short: a byte loop beats a call to memcmp.
bool starts_with(std::string_view s, std::string_view p) {
    if (s.size() < p.size())
        return false;
    for (size_t i = 0; i < p.size(); ++i) {
        if (s[i] != p[i])
            return false;
    }
    return true;
}

// The hash of a head followed by a group's strip.
size_t group_hash(const HashedHead& head, const SfxGroup& g) {
    return g.strip.size() <= 8 ? head.with_short(g.strip_bits, g.strip.size()) : head.with(g.strip);
}

// may_begin_with of the beginnings of one text, each filter length tested
// at most once.
class BeginningsOf {
public:
    BeginningsOf(const AffixDict& dict, std::string_view text) : dict_(dict), text_(text) {}
    // False when no stem begins with the first n bytes of the text.
    bool may_begin(size_t n) {
        size_t k = kBeginnings.size();
        while (k > 0 && kBeginnings[k - 1] > n)
            --k;
        if (k == 0)
            return true;
        --k;
        if (known_[k] < 0)
            known_[k] = dict_.may_begin_with(text_.substr(0, kBeginnings[k])) ? 1 : 0;
        return known_[k] != 0;
    }

private:
    const AffixDict& dict_;
    std::string_view text_;
    std::array<int8_t, kBeginnings.size()> known_ = {-1, -1, -1, -1, -1};
};

// Without a stem beginning with the word's head, a group at an ending can
// still apply over a first suffix: then the stem begins with the head less
// what the first suffix adds beyond the group's strip.
bool may_take_second_suffix(const SfxGroup& g, size_t ending_start, BeginningsOf& begins) {
    if (!g.follows_another)
        return false;
    size_t end = ending_start + g.strip.size();
    if (end <= g.inner_reach)
        return begins.may_begin(1);
    size_t cut = end - g.inner_reach;
    return cut < ending_start && begins.may_begin(cut);
}

} // namespace

// ---- rule conditions ----

bool Affix::matches_end(std::string_view base) const {
    size_t pos = base.size();
    for (size_t k = cond.size(); k-- > 0;) {
        if (pos == 0)
            return false;
        char32_t c = uni::prev(base, pos);
        if (!cond_item_matches(cond[k], c))
            return false;
    }
    return true;
}

bool TextEnd::matches(const Affix& rule) {
    size_t need = rule.cond.size();
    if (need > kKept) {
        std::string text(head_);
        text.append(tail_);
        return rule.matches_end(text);
    }
    while (count_ < need) {
        if (tail_pos_ > 0) {
            chars_[count_++] = uni::prev(tail_, tail_pos_);
        } else if (head_pos_ > 0) {
            chars_[count_++] = uni::prev(head_, head_pos_);
        } else {
            return false;
        }
    }
    for (size_t k = 0; k < need; ++k) {
        if (!cond_item_matches(rule.cond[need - 1 - k], chars_[k]))
            return false;
    }
    return true;
}

bool Affix::matches_start(std::string_view base) const {
    size_t pos = 0;
    for (const Cond& c : cond) {
        if (pos >= base.size())
            return false;
        if (!cond_item_matches(c, uni::next(base, pos)))
            return false;
    }
    return true;
}

// ---- casing ----

Casing casing(std::string_view word) {
    size_t upper = 0, lower = 0;
    bool first_upper = false;
    bool first = true;
    for (size_t i = 0; i < word.size();) {
        char32_t c = uni::next(word, i);
        if (uni::is_uppercase(c)) {
            ++upper;
            if (first)
                first_upper = true;
        } else if (uni::is_lowercase(c)) {
            ++lower;
        }
        first = false;
    }
    if (upper == 0)
        return Casing::Lower;
    if (upper == 1 && first_upper)
        return Casing::Title;
    return lower > 0 ? Casing::Mixed : Casing::Upper;
}

std::string capitalize(std::string_view word) {
    return uni::capitalize(word);
}

// ---- queries ----

[[gnu::always_inline]] inline bool AffixDict::filter_has(size_t h) const {
    auto [b1, b2] = filter_bits(h, filter.size() * 64 - 1);
    return ((filter[b1 / 64] >> (b1 % 64)) & 1) && ((filter[b2 / 64] >> (b2 % 64)) & 1);
}

std::optional<FlagMask> AffixDict::lookup(std::string_view stem_text, FlagMask excluded) const {
    if (const FlagMask* set = find(stem_text, excluded))
        return *set;
    return std::nullopt;
}

const FlagMask* AffixDict::find(std::string_view stem_text, const FlagMask& excluded) const {
    if (slots.empty())
        return nullptr;
    return find_hashed(stem_text, hash_bytes(stem_text), excluded);
}

const FlagMask* AffixDict::find_hashed(std::string_view stem_text, size_t h,
                                       const FlagMask& excluded) const {
    if (slots.empty() || !filter_has(h))
        return nullptr;
    size_t size = slots.size();
    uint32_t tag = static_cast<uint32_t>(h >> 32);
    size_t slot = h & (size - 1);
    for (size_t n = 0; n < size; ++n) {
        uint64_t entry = slots[slot];
        uint32_t s = static_cast<uint32_t>(entry);
        if (s == kEmptySlot)
            return nullptr;
        if (static_cast<uint32_t>(entry >> 32) == tag && stem(s) == stem_text) {
            const FlagMask& set = flag_sets[stem_sets[s]];
            return (set & excluded) ? nullptr : &set;
        }
        slot = (slot + 1) & (size - 1);
    }
    return nullptr;
}

uint32_t AffixDict::ending_child(uint32_t node, unsigned char byte) const {
    if (ending_edges.empty())
        return 0;
    uint64_t key = edge_key(node, byte);
    size_t mask = ending_edges.size() - 1;
    for (size_t slot = edge_slot(key, mask);; slot = (slot + 1) & mask) {
        uint64_t e = ending_edges[slot];
        if (e == 0)
            return 0; // the root is nobody's child: 0 means none
        if ((e >> 32) == key)
            return static_cast<uint32_t>(e);
    }
}

// Calls f(ending_start, groups) for each ending of the word (at most
// max_suffix_len characters, at least one character left before it unless
// rules may strip whole stems) that some suffix rule adds, shortest first;
// stops when f returns true.
template <class F> bool AffixDict::any_ending(std::string_view word, F f) const {
    size_t ending_start = word.size();
    uint32_t node = 0;
    for (size_t k = 0; k <= max_suffix_len; ++k) {
        if (k > 0) {
            if (ending_start == 0)
                break;
            size_t end = ending_start;
            uni::prev(word, ending_start);
            for (size_t b = end; b-- > ending_start;) {
                node = ending_child(node, static_cast<unsigned char>(word[b]));
                if (node == 0)
                    return false; // no rule adds an ending this long
            }
        }
        if (ending_start == 0 && !fullstrip)
            break; // at least one character stays before the ending
        int32_t g = ending_of_node[node];
        if (g >= 0 && f(ending_start, ending_groups[static_cast<size_t>(g)]))
            return true;
    }
    return false;
}

bool AffixDict::has_flag_form(std::string_view base, FlagMask f, FlagMask excluded) const {
    if (const FlagMask* set = find(base, excluded); set && (*set & f))
        return true;
    return has_suffixed_flag_form(base, f, excluded, Affix::kCircumfix, 0);
}

// The second half of has_flag_form: base is a suffixed form whose suffix
// allows one of the flags f to follow.
bool AffixDict::has_suffixed_flag_form(std::string_view base, const FlagMask& f,
                                       const FlagMask& excluded, uint8_t forbid,
                                       uint8_t want) const {
    if (!(f & suffix_continuations))
        return false;
    std::string candidate;
    BeginningsOf begins(*this, base);
    return any_ending(base, [&](size_t ending_start, const std::vector<SfxGroup>& groups) {
        // The stem would begin with the head.
        if (!begins.may_begin(ending_start))
            return false;
        std::string_view head = base.substr(0, ending_start);
        std::optional<HashedHead> head_hash;
        for (const SfxGroup& g : groups) {
            if (!(g.conts & f))
                continue;
            if (!g.strip_valid) {
                candidate.assign(head);
                candidate += g.strip;
            }
            TextEnd end = g.strip_valid ? TextEnd(head, g.strip) : TextEnd(candidate);
            FlagMask matching = 0;
            for (uint32_t r : g.rules) {
                const Affix& rule = suffixes[r];
                if ((rule.continuation_mask & f) && (rule.binds & forbid) == 0 &&
                    (rule.binds & want) == want && rule.flag_bit != Affix::kNoFlag &&
                    end.matches(rule))
                    matching.set(rule.flag_bit);
            }
            if (!matching || filter.empty())
                continue;
            if (!head_hash)
                head_hash.emplace(head);
            size_t h = group_hash(*head_hash, g);
            if (!filter_has(h))
                continue;
            candidate.assign(head);
            candidate += g.strip;
            if (const FlagMask* set = find_hashed(candidate, h, excluded); set && (*set & matching))
                return true;
        }
        return false;
    });
}

bool AffixDict::check_suffixed(std::string_view word, const FlagMask& required,
                               const FlagMask& excluded, uint8_t forbid, uint8_t want) const {
    // Only rules whose flag can stand on a stem beside the required flags.
    FlagMask possible = ~FlagMask{0};
    required.each([&](size_t i) { possible &= flag_partners[i]; });
    const bool prefixed = required.any();
    std::string base;
    BeginningsOf begins(*this, word);
    return any_ending(word, [&](size_t ending_start, const std::vector<SfxGroup>& groups) {
        // A stem under one suffix begins with the head.
        bool one = begins.may_begin(ending_start);
        if (!one && prefixed)
            return false;
        std::string_view head = word.substr(0, ending_start);
        std::optional<HashedHead> head_hash;
        for (const SfxGroup& g : groups) {
            // Under a prefix only cross-product rules that can share a stem with it count.
            if (prefixed && !(g.cross_flags & possible))
                continue;
            if (!one && !may_take_second_suffix(g, ending_start, begins))
                continue;
            size_t h = 0;
            bool maybe_stem = false;
            if (one && !filter.empty()) {
                if (!head_hash)
                    head_hash.emplace(head);
                h = group_hash(*head_hash, g);
                maybe_stem = filter_has(h);
            }
            // When the base (the word without its ending, plus the strip) is
            // certainly no stem only a second suffix can help; the conditions
            // are tested only for the rules that can still matter, on the
            // base's pieces before it is built.
            const FlagMask* wanted = &possible;
            if (!maybe_stem) {
                if (prefixed || !g.follows_another)
                    continue;
                wanted = &suffix_continuations;
            } else if (prefixed && !(possible & g.flags)) {
                continue;
            }
            if (!g.strip_valid) {
                base.assign(head);
                base += g.strip;
            }
            TextEnd end = g.strip_valid ? TextEnd(head, g.strip) : TextEnd(base);
            // The rules that may end the word on a stem (`alone`), and those
            // that may stand over another suffix: these need no partner
            // (their needing another is met by the inner suffix), but a
            // circumfix has no prefix here.
            FlagMask alone = 0, bound = 0;
            bool any_alone = false, any_over = false;
            for (uint32_t r : g.rules) {
                const Affix& rule = suffixes[r];
                if (rule.has_flag_in(*wanted) && (!prefixed || rule.cross_product) &&
                    end.matches(rule)) {
                    if (((rule.binds & forbid) | (~rule.binds & want)) == 0) {
                        alone.set(rule.flag_bit);
                        any_alone = true;
                    } else if (!(rule.binds & Affix::kCircumfix)) {
                        bound.set(rule.flag_bit);
                    } else {
                        continue;
                    }
                    any_over = any_over || suffix_continuations.test(rule.flag_bit);
                }
            }
            // Without a prefix every rule in `alone` binds nothing.
            if (!any_alone && (prefixed || !any_over))
                continue;
            base.assign(head);
            base += g.strip;
            const FlagMask* set = maybe_stem && any_alone ? find_hashed(base, h, excluded) : nullptr;
            if (set && (*set & alone) && (!prefixed || (*set & required) == required))
                return true;
            // A second suffix on a form that already carries one (the direct
            // stem was looked up just above).
            if (!prefixed && any_over &&
                has_suffixed_flag_form(base, (alone | bound) & suffix_continuations, excluded,
                                       Affix::kCircumfix, 0)) {
                return true;
            }
        }
        return false;
    });
}

bool AffixDict::may_begin_with(std::string_view text) const {
    // Every stem that begins with the text also begins with its first len
    // bytes, which the filter then holds.
    for (size_t k = kBeginnings.size(); k-- > 0;) {
        size_t len = kBeginnings[k];
        if (text.size() < len || beginnings.empty())
            continue;
        auto [b1, b2] = filter_bits(hash_bytes(text.substr(0, len)), beginnings.size() * 64 - 1);
        return ((beginnings[b1 / 64] >> (b1 % 64)) & 1) && ((beginnings[b2 / 64] >> (b2 % 64)) & 1);
    }
    return true;
}

bool AffixDict::has_stem_starting(std::string_view prefix) const {
    if (!may_begin_with(prefix))
        return false;
    size_t lo = 0, hi = stem_count();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (stem(mid) < prefix) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo < stem_count() && starts_with(stem(lo), prefix);
}

// The length of the beginning of the word that every stem it can be built
// from begins with (at least one byte): the word itself, the word without an
// ending that some rule adds and, when two suffixes may apply and that
// ending's rules can follow another, less what that other adds beyond the strip.
size_t AffixDict::stem_part(std::string_view word, bool two_suffixes) const {
    size_t cut = word.size();
    any_ending(word, [&](size_t start, const std::vector<SfxGroup>& groups) {
        cut = std::min(cut, start);
        int32_t reach = ending_reach[static_cast<size_t>(&groups - ending_groups.data())];
        if (two_suffixes && reach > 0) {
            size_t r = static_cast<size_t>(reach);
            cut = std::min(cut, start > r ? start - r : 1);
        }
        return false;
    });
    return std::max<size_t>(cut, 1);
}

namespace {

// The base under a prefix the word begins with: the word without the prefix's
// text, after the prefix's strip (built in `built` only when there is one).
std::string_view prefix_base(std::string_view word, const Affix& p, std::string& built) {
    std::string_view rest = word.substr(p.add.size());
    if (p.strip.empty())
        return rest;
    built.assign(p.strip);
    built.append(rest);
    return built;
}

} // namespace

// Every way check_exact accepts a word ends at a stem that begins with part
// of the word, or under a prefix with part of the base: see stem_part (a
// prefix's base takes one suffix only).
namespace {

// Calls f with each prefix rule that may begin the (non-empty) word, in rule
// order, until f returns true; whether one did.
template <class F> bool any_prefix_of(const AffixDict& d, std::string_view word, F f) {
    if (d.prefixes_by_lead.size() != 256) {
        for (const Affix& p : d.prefixes) {
            if (f(p))
                return true;
        }
        return false;
    }
    for (uint32_t n : d.prefixes_by_lead[static_cast<unsigned char>(word[0])]) {
        if (f(d.prefixes[n]))
            return true;
    }
    return false;
}

} // namespace

bool AffixDict::may_accept(std::string_view word) const {
    if (word.empty() || word.size() > kMaxWordBytes)
        return false;
    if (fullstrip)
        return true; // a word may share nothing with its stem
    // One walk over the word's endings serves the word and the bases under
    // prefixes without a strip: their endings are the word's that start
    // after the prefix.
    size_t starts[kMaxWordBytes + 1]; // left uninitialized: only count entries are read
    size_t count = 0;
    size_t cut = word.size();
    any_ending(word, [&](size_t start, const std::vector<SfxGroup>& groups) {
        starts[count++] = start;
        int32_t reach = ending_reach[static_cast<size_t>(&groups - ending_groups.data())];
        cut = std::min(cut, start);
        if (reach > 0) {
            size_t r = static_cast<size_t>(reach);
            cut = std::min(cut, start > r ? start - r : 1);
        }
        return false;
    });
    if (has_stem_starting(word.substr(0, std::max<size_t>(cut, 1))))
        return true;
    std::string built;
    const bool two_under_prefix = two_suffixes_under_prefix();
    return any_prefix_of(*this, word, [&](const Affix& p) {
        if (word.size() <= p.add.size() || !starts_with(word, p.add))
            return false;
        std::string_view base = prefix_base(word, p, built);
        if (!p.matches_start(base))
            return false;
        size_t base_cut;
        if (!two_under_prefix && p.strip.empty() &&
            !core_base::text::utf8_continuation(word[p.add.size()])) {
            base_cut = base.size();
            for (size_t k = 0; k < count; ++k) {
                if (starts[k] > p.add.size())
                    base_cut = std::min(base_cut, starts[k] - p.add.size());
            }
        } else {
            base_cut = stem_part(base, two_under_prefix);
        }
        return has_stem_starting(base.substr(0, std::max<size_t>(base_cut, 1)));
    });
}

bool AffixDict::check_exact(std::string_view word, FlagMask excluded) const {
    if (word.empty() || word.size() > kMaxWordBytes)
        return false;
    if (onlyincompound)
        excluded |= onlyincompound;
    if (find(word, needaffix ? excluded | needaffix : excluded))
        return true;
    // A suffix alone may need no partner.
    constexpr uint8_t kBound = Affix::kNeedsOther | Affix::kCircumfix;
    if (check_suffixed(word, 0, excluded, kBound, 0))
        return true;
    std::string built;
    const bool two_under_prefix = two_suffixes_under_prefix();
    return any_prefix_of(*this, word, [&](const Affix& p) {
        if (word.size() < p.add.size() || (word.size() == p.add.size() && !fullstrip) ||
            !starts_with(word, p.add))
            return false;
        std::string_view base = prefix_base(word, p, built);
        if (!p.matches_start(base))
            return false;
        // A circumfix prefix may stand without its suffix; one that needs
        // another affix may not.
        if (!(p.binds & Affix::kNeedsOther)) {
            if (const FlagMask* set = find(base, excluded); set && (*set & p.flag_mask))
                return true;
        }
        // A suffix beside the prefix: a circumfix on both or neither, and
        // not both needing another.
        uint8_t forbid = static_cast<uint8_t>((p.binds & Affix::kCircumfix ? 0 : Affix::kCircumfix) |
                                              (p.binds & Affix::kNeedsOther));
        uint8_t want = p.binds & Affix::kCircumfix;
        // The stem itself was looked up just above.
        if (has_suffixed_flag_form(base, p.flag_mask, excluded, forbid, want))
            return true;
        if (p.cross_product && check_suffixed(base, p.flag_mask, excluded, forbid, want))
            return true;
        return two_under_prefix && has_two_suffixes_under(base, p, excluded, forbid, want);
    });
}

// The base under a prefix as a stem with two suffixes: the outer one any
// that may follow another (no circumfix: the prefix's partner is the inner).
bool AffixDict::has_two_suffixes_under(std::string_view base, const Affix& prefix,
                                       FlagMask excluded, uint8_t forbid, uint8_t want) const {
    std::string form;
    return any_ending(base, [&](size_t ending_start, const std::vector<SfxGroup>& groups) {
        std::string_view head = base.substr(0, ending_start);
        for (const SfxGroup& g : groups) {
            if (!(g.flags & suffix_continuations))
                continue;
            form.assign(head);
            form += g.strip;
            TextEnd end(form);
            FlagMask outer = 0;
            for (uint32_t r : g.rules) {
                const Affix& rule = suffixes[r];
                if ((rule.flag_mask & suffix_continuations) && !(rule.binds & Affix::kCircumfix) &&
                    end.matches(rule))
                    outer |= rule.flag_mask;
            }
            if (outer && has_inner_suffix_under(form, outer, prefix, excluded, forbid, want))
                return true;
        }
        return false;
    });
}

// A form under a prefix as a stem with an inner suffix that one of the
// `outer` flags may follow. The prefix is allowed by the inner suffix's
// continuation, or by the stem's flags when both are cross products.
bool AffixDict::has_inner_suffix_under(std::string_view form, FlagMask outer, const Affix& prefix,
                                       FlagMask excluded, uint8_t forbid, uint8_t want) const {
    std::string candidate;
    return any_ending(form, [&](size_t ending_start, const std::vector<SfxGroup>& groups) {
        std::string_view head = form.substr(0, ending_start);
        for (const SfxGroup& g : groups) {
            if (!(g.conts & outer))
                continue;
            candidate.assign(head);
            candidate += g.strip;
            TextEnd end(candidate);
            FlagMask by_rule = 0, by_stem = 0;
            for (uint32_t r : g.rules) {
                const Affix& rule = suffixes[r];
                if (!(rule.continuation_mask & outer) || (rule.binds & forbid) != 0 ||
                    (rule.binds & want) != want || !end.matches(rule))
                    continue;
                if (rule.continuation_mask & prefix.flag_mask) {
                    by_rule |= rule.flag_mask;
                } else if (prefix.cross_product && rule.cross_product) {
                    by_stem |= rule.flag_mask;
                }
            }
            if (!by_rule && !by_stem)
                continue;
            if (const FlagMask* set = find(candidate, excluded);
                set && ((*set & by_rule) || ((*set & by_stem) && (*set & prefix.flag_mask))))
                return true;
        }
        return false;
    });
}

bool AffixDict::convert(std::string_view word, std::string& out) const {
    if (iconv_by_lead.size() != 256)
        return false;
    bool changed = false;
    size_t copied = 0; // the bytes of the word before this are in `out`
    for (size_t i = 0; i < word.size();) {
        const std::pair<std::string, std::string>* hit = nullptr;
        for (uint32_t k : iconv_by_lead[static_cast<unsigned char>(word[i])]) {
            const std::string& from = iconv[k].first;
            if (word.size() - i >= from.size() && word.compare(i, from.size(), from) == 0) {
                hit = &iconv[k];
                break;
            }
        }
        if (!hit) {
            ++i;
            continue;
        }
        if (!changed)
            out.clear();
        changed = true;
        out.append(word.substr(copied, i - copied));
        out += hit->second;
        i += hit->first.size();
        copied = i;
    }
    if (!changed)
        return false;
    out.append(word.substr(copied));
    return true;
}

std::string AffixDict::converted(std::string_view word) const {
    std::string out;
    return convert(word, out) ? out : std::string(word);
}

bool AffixDict::check(std::string_view word, FlagMask excluded) const {
    std::string changed;
    if (!iconv.empty() && convert(word, changed))
        return check_cased(changed, excluded);
    return check_cased(word, excluded);
}

bool AffixDict::check_cased(std::string_view word, FlagMask excluded) const {
    if (check_exact(word, excluded))
        return true;
    // A word in another case than its stem's is not one that keeps its case.
    excluded |= keepcase;
    switch (casing(word)) {
    case Casing::Title:
        return check_exact(uni::to_lower(word), excluded);
    case Casing::Upper: {
        std::string lower = uni::to_lower(word);
        return check_exact(capitalize(lower), excluded) || check_exact(lower, excluded);
    }
    default:
        return false;
    }
}

namespace {

// The numbers of the rules whose flag is among `flags`, ascending (the order
// of the rules in the affix file); every rule when the per-flag lists were
// not built.
void rules_with_flags(const std::vector<std::vector<uint32_t>>& of_flag, size_t rule_count,
                      FlagMask flags, std::vector<uint32_t>& out) {
    out.clear();
    if (of_flag.size() != kMaxFlags) {
        for (uint32_t r = 0; r < rule_count; ++r)
            out.push_back(r);
        return;
    }
    flags.each([&](size_t i) { out.insert(out.end(), of_flag[i].begin(), of_flag[i].end()); });
    std::sort(out.begin(), out.end());
}

} // namespace

std::vector<std::string> AffixDict::forms(std::string_view stem_text) const {
    std::vector<std::string> out;
    const FlagMask* set = find(stem_text, forbidden);
    if (!set)
        return out;
    if (!(*set & needaffix))
        out.emplace_back(stem_text);
    std::vector<std::pair<std::string, uint8_t>> cross_forms; // with their rule's binds
    std::vector<std::pair<std::string, FlagMask>> continued;
    std::vector<uint32_t> numbers;
    rules_with_flags(suffixes_of_flag, suffixes.size(), *set, numbers);
    for (uint32_t n : numbers) {
        const Affix& r = suffixes[n];
        if (!r.has_flag_in(*set) || !r.matches_end(stem_text) || !ends_with(stem_text, r.strip))
            continue;
        std::string form(stem_text.substr(0, stem_text.size() - r.strip.size()));
        form += r.add;
        if (r.binds == 0)
            out.push_back(form);
        if (r.cross_product)
            cross_forms.emplace_back(form, r.binds);
        if (r.continuation_mask && !(r.binds & Affix::kCircumfix))
            continued.emplace_back(form, r.continuation_mask);
    }
    for (const auto& [form, cont] : continued) {
        rules_with_flags(suffixes_of_flag, suffixes.size(), cont, numbers);
        for (uint32_t n : numbers) {
            const Affix& s = suffixes[n];
            if (!s.has_flag_in(cont) || !s.matches_end(form) || !ends_with(form, s.strip) ||
                (s.binds & Affix::kCircumfix))
                continue;
            out.push_back(form.substr(0, form.size() - s.strip.size()) + s.add);
        }
    }
    rules_with_flags(prefixes_of_flag, prefixes.size(), *set, numbers);
    for (uint32_t n : numbers) {
        const Affix& p = prefixes[n];
        if (!p.has_flag_in(*set) || !p.matches_start(stem_text) || !starts_with(stem_text, p.strip))
            continue;
        if (!(p.binds & Affix::kNeedsOther))
            out.push_back(p.add + std::string(stem_text.substr(p.strip.size())));
        if (p.cross_product) {
            for (const auto& [f, binds] : cross_forms) {
                bool partners = (binds & Affix::kCircumfix) == (p.binds & Affix::kCircumfix) &&
                                !(binds & p.binds & Affix::kNeedsOther);
                if (partners && starts_with(f, p.strip))
                    out.push_back(p.add + f.substr(p.strip.size()));
            }
        }
    }
    return out;
}

StemsWithPrefix AffixDict::stems_with_prefix(std::string_view prefix) const {
    size_t lo = 0, hi = stem_count();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (stem(mid) < prefix) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return StemsWithPrefix(*this, std::string(prefix), lo);
}

std::optional<std::string_view> StemsWithPrefix::next() {
    if (pos_ >= dict_->stem_count())
        return std::nullopt;
    std::string_view s = dict_->stem(pos_);
    if (!starts_with(s, prefix_)) {
        pos_ = dict_->stem_count();
        return std::nullopt;
    }
    ++pos_;
    return s;
}

} // namespace scribola_proof::affix