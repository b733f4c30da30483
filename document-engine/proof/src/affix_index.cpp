// Building the index of a dictionary that has been read: the flag alphabet,
// the sorted stems with their flag sets, the compiled rules, the trie of
// suffix endings, the stem hash table and the filters in front of it.
#include "scribola_proof/affix.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <map>
#include <unordered_map>

#include "affix_internal.hpp"
#include "uni.hpp"
#include "core_base/text.hpp"

namespace scribola_proof::affix {

using namespace internal;

namespace {

// Hashes a flag mask word by word so it can key the map in store_stems. The multiplication between
// words makes the result depend on a word's position, so swapping two words of a mask normally
// changes the hash.
struct MaskHash {
    size_t operator()(FlagMask m) const {
        uint64_t h = 0;
        for (uint64_t x : m.w)
            h = (h ^ x) * 0x9E3779B97F4A7C15ull;
        return std::hash<uint64_t>()(h);
    }
};

// Alphabet positions of flag characters.
class FlagIndex {
public:
    // Positions in the given list become bit numbers, so any mask made here is meaningful only
    // together with that same list. Characters below 256 get a direct table where -1 means absent;
    // the others go to the map.
    explicit FlagIndex(const std::vector<char32_t>& flags) {
        small_.fill(-1);
        for (size_t i = 0; i < flags.size(); ++i) {
            if (flags[i] < small_.size()) {
                small_[flags[i]] = static_cast<int>(i);
            } else {
                large_[flags[i]] = static_cast<int>(i);
            }
        }
    }
    // A character outside the alphabet gives an empty mask rather than an error, so a test against
    // it matches nothing.
    FlagMask bit(char32_t c) const {
        int i = -1;
        if (c < small_.size()) {
            i = small_[c];
        } else if (auto it = large_.find(c); it != large_.end()) {
            i = it->second;
        }
        return i < 0 ? FlagMask{} : FlagMask::bit(static_cast<size_t>(i));
    }
    FlagMask mask(std::u32string_view cs) const {
        FlagMask m = 0;
        for (char32_t c : cs)
            m |= bit(c);
        return m;
    }

private:
    std::array<int, 256> small_;
    std::map<char32_t, int> large_;
};

// The trie's edges in their open-addressing table.
void fill_edge_table(AffixDict& d, const std::map<uint64_t, uint32_t>& edge_index) {
    size_t edge_size = 2;
    while (edge_size < 2 * edge_index.size())
        edge_size *= 2;
    d.ending_edges.assign(edge_size, 0);
    for (auto [key, child] : edge_index) {
        size_t slot = edge_slot(key, edge_size - 1);
        while (d.ending_edges[slot] != 0)
            slot = (slot + 1) & (edge_size - 1);
        // The key sits in the upper half of the word and the child node in the lower half. The
        // shift drops key bits above 32, so keys must fit in 32 bits, and a stored word must not
        // be 0 because 0 marks a free slot.
        d.ending_edges[slot] = (key << 32) | child;
    }
}

} // namespace

core_base::Result<Affix, std::string> Affix::compile(AffixEntry entry,
                                                     const std::vector<char32_t>& alphabet) {
    Affix a;
    // Continuation flags outside the alphabet are dropped silently. collect_flags does not gather
    // continuation flags in general, so a flag that no rule, word or noted binding flag uses gets
    // no bit here.
    for (char32_t c : entry.continuation) {
        auto it = std::find(alphabet.begin(), alphabet.end(), c);
        if (it != alphabet.end())
            a.continuation_mask |= FlagMask::bit(static_cast<size_t>(it - alphabet.begin()));
    }
    auto it = std::find(alphabet.begin(), alphabet.end(), entry.flag);
    if (it != alphabet.end())
        a.flag_mask = FlagMask::bit(static_cast<size_t>(it - alphabet.begin()));
    a.strip = std::move(entry.strip);
    a.add = std::move(entry.add);
    a.strip.shrink_to_fit();
    a.add.shrink_to_fit();
    // Parsing the condition is the one step that can fail; its error goes back to the caller
    // unchanged and the half-built rule is discarded. The source text is moved into the result
    // only after it has been parsed.
    auto cond = parse_condition(entry.condition);
    if (!cond)
        return core_base::err(std::move(cond).error());
    a.cond = std::move(cond).value();
    a.condition = std::move(entry.condition);
    a.condition.shrink_to_fit();
    a.flag = entry.flag;
    a.cross_product = entry.cross_product;
    return a;
}

namespace internal {

// Fixes the bit number of every flag, so it has to run before anything that builds a FlagMask:
// store_stems and compile_rules both read d.flags. Changing d.flags afterwards would make the
// existing masks point at other flags.
core_base::Result<void, std::string> collect_flags(AffixDict& d, const RuleEntries& rules,
                                                   const std::vector<WordEntry>& words) {
    // Words repeat a few flags many times: the common ones are marked in a
    // table, the rest gathered and sorted.
    std::vector<bool> seen(0x10000);
    std::vector<char32_t> rare;
    auto note = [&](char32_t c) {
        if (c < seen.size()) {
            seen[c] = true;
        } else {
            rare.push_back(c);
        }
    };
    for (const AffixEntry& e : rules.prefixes)
        note(e.flag);
    for (const AffixEntry& e : rules.suffixes)
        note(e.flag);
    for (const WordEntry& e : words) {
        for (char32_t c : e.flags)
            note(c);
    }
    // The binding flags may stand only in the rules' continuations, and they
    // need a bit of their own all the same for the word test to see them.
    for (const auto& flag : {rules.needaffix_flag, rules.circumfix_flag, rules.keepcase_flag,
                             rules.onlyincompound_flag}) {
        if (flag)
            note(*flag);
    }
    // The table is read in ascending order and every rare flag is 0x10000 or above, so appending
    // the sorted rare ones keeps the whole list sorted and free of duplicates. Flags B, A, A and
    // 0x10400 become A, B, 0x10400 with bits 0, 1 and 2.
    std::vector<char32_t> flags;
    for (char32_t c = 0; c < seen.size(); ++c) {
        if (seen[c])
            flags.push_back(c);
    }
    std::sort(rare.begin(), rare.end());
    rare.erase(std::unique(rare.begin(), rare.end()), rare.end());
    flags.insert(flags.end(), rare.begin(), rare.end());
    if (flags.size() > kMaxFlags) {
        return core_base::err(std::to_string(flags.size()) + " distinct flags; at most " +
                              std::to_string(kMaxFlags) + " are supported");
    }
    d.flags = std::move(flags);
    FlagIndex index(d.flags);
    // The forbidden and nosuggest flags were not noted above, so they have a bit only if some word
    // or rule carries them. Otherwise their mask is empty, which is right since no stem can have
    // the flag.
    if (rules.forbidden_flag)
        d.forbidden = index.bit(*rules.forbidden_flag);
    if (rules.nosuggest_flag)
        d.nosuggest = index.bit(*rules.nosuggest_flag);
    if (rules.needaffix_flag)
        d.needaffix = index.bit(*rules.needaffix_flag);
    if (rules.circumfix_flag)
        d.circumfix = index.bit(*rules.circumfix_flag);
    if (rules.keepcase_flag)
        d.keepcase = index.bit(*rules.keepcase_flag);
    if (rules.onlyincompound_flag)
        d.onlyincompound = index.bit(*rules.onlyincompound_flag);
    return core_base::ok;
}

// Turns the word list into one run of bytes with offsets, one stem per distinct word, each
// pointing to a shared flag set. It reads d.flags and the binding masks, so collect_flags comes
// first. The members of d are replaced only at the end, so an error leaves the earlier ones
// untouched.
core_base::Result<void, std::string> store_stems(AffixDict& d, std::vector<WordEntry> entries) {
    FlagIndex index(d.flags);
    // Sorted by the first eight bytes held beside each entry's number (most
    // comparisons end there without reading the words); the whole words
    // decide between equal beginnings. The order of equal words does not
    // matter: their flags are joined below.
    struct Key {
        uint64_t head;
        uint32_t entry;
    };
    std::vector<Key> keys(entries.size());
    for (uint32_t i = 0; i < entries.size(); ++i) {
        const std::string& w = entries[i].word;
        // The first byte goes into the highest position and short words are padded with zeros, so
        // comparing the numbers gives the same order as comparing unsigned bytes: "ab" becomes
        // 0x6162000000000000. Padding can tie with real zero bytes, which the full comparison then
        // settles.
        uint64_t head = 0;
        for (size_t k = 0; k < 8; ++k)
            head = head << 8 | (k < w.size() ? static_cast<unsigned char>(w[k]) : 0u);
        keys[i] = Key{head, i};
    }
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.head != b.head)
            return a.head < b.head;
        return entries[a.entry].word < entries[b.entry].word;
    });
    std::vector<uint32_t> order(entries.size());
    for (size_t i = 0; i < keys.size(); ++i)
        order[i] = keys[i].entry;
    keys = {};
    std::unordered_map<FlagMask, uint16_t, MaskHash> set_index;
    std::vector<char> stems;
    std::vector<uint32_t> starts{0};
    std::vector<uint16_t> stem_sets;
    std::vector<FlagMask> flag_sets;
    for (size_t i = 0; i < order.size();) {
        const std::string& w = entries[order[i]].word;
        // Homonyms join their flags; a flag that keeps a word from standing
        // alone or in another case stays only when every homonym has it, so
        // that one homonym's binding does not hide the plain use of another.
        FlagMask m = index.mask(entries[order[i]].flags);
        size_t j = i + 1;
        if (j < order.size() && entries[order[j]].word == w) {
            const FlagMask all_binding = d.needaffix | d.keepcase | d.onlyincompound;
            // Starts from the first homonym's binding flags and keeps only those shared by all.
            // With one entry {needaffix, A} and another {B}, the joined set is {A, B}: needaffix
            // falls away, the ordinary flags add up. The forbidden flag is not among the binding
            // ones, so one homonym carrying it marks the joined stem.
            FlagMask binding = m & all_binding;
            for (; j < order.size() && entries[order[j]].word == w; ++j) {
                FlagMask one = index.mask(entries[order[j]].flags);
                m |= one;
                binding &= one;
            }
            m = (m & ~all_binding) | binding;
        }
        // Stems with equal flags share one set number. At 65536 sets the cast would wrap to 0, but
        // the check below returns before that number is used, so stored numbers stay within 0 to
        // 65535.
        auto [it, inserted] = set_index.emplace(m, static_cast<uint16_t>(flag_sets.size()));
        if (inserted) {
            if (flag_sets.size() >= 65536)
                return core_base::err(std::string("too many distinct flag sets"));
            flag_sets.push_back(m);
        }
        if (stems.size() + w.size() > 0xFFFFFFFFull)
            return core_base::err(std::string("stems too large"));
        stems.insert(stems.end(), w.begin(), w.end());
        // With the leading 0, there is one more offset than there are stems: stem s runs from
        // starts[s] up to starts[s + 1]. The size check above keeps these offsets within 32 bits.
        starts.push_back(static_cast<uint32_t>(stems.size()));
        stem_sets.push_back(it->second);
        i = j;
    }
    d.stems = std::move(stems);
    d.stem_starts = std::move(starts);
    d.stem_sets = std::move(stem_sets);
    d.flag_sets = std::move(flag_sets);
    return core_base::ok;
}

// For each flag bit, the union of all stem flag sets that contain it, the flag itself included.
// Sets {0, 2} and {2, 5} give flag 2 the partners {0, 2, 5}. It needs the flag sets from
// store_stems; a flag found on no stem keeps an empty mask.
void note_flag_partners(AffixDict& d) {
    d.flag_partners.assign(kMaxFlags, 0);
    for (const FlagMask& set : d.flag_sets)
        set.each([&](size_t i) { d.flag_partners[i] |= set; });
}

// Appends the rules in input order, so a rule's index in d.prefixes or d.suffixes is the number
// the later indexes store. The first bad condition ends the work, with the rules compiled before
// it already in d.
core_base::Result<void, std::string> compile_rules(AffixDict& d, RuleEntries rules) {
    for (AffixEntry& e : rules.prefixes) {
        auto a = Affix::compile(std::move(e), d.flags);
        if (!a)
            return core_base::err(std::move(a).error());
        d.prefixes.push_back(std::move(a).value());
    }
    for (AffixEntry& e : rules.suffixes) {
        auto a = Affix::compile(std::move(e), d.flags);
        if (!a)
            return core_base::err(std::move(a).error());
        d.suffixes.push_back(std::move(a).value());
    }
    // An affix only inside compounds never makes a word here.
    if (d.onlyincompound) {
        for (auto* list : {&d.prefixes, &d.suffixes}) {
            for (Affix& a : *list) {
                // The rule is kept so that the numbering does not shift, but without a flag bit
                // rules_of_flag does not list it. This has to happen before mark_binding_rules and
                // index_suffix_endings, which copy the flag mask into other fields.
                if (a.continuation_mask & d.onlyincompound)
                    a.flag_mask = 0;
            }
        }
    }
    return core_base::ok;
}

// Groups the input conversions by the first byte of their pattern, longest pattern first, so a
// scan that takes the first match takes the longest. For patterns "a" and "ab" in that order, the
// list of byte 'a' is 1, 0. Without conversions the table has no rows at all, not 256 empty ones.
void index_conversions(AffixDict& d) {
    d.iconv_by_lead.clear();
    if (d.iconv.empty())
        return;
    d.iconv_by_lead.assign(256, {});
    for (uint32_t k = 0; k < d.iconv.size(); ++k)
        d.iconv_by_lead[static_cast<unsigned char>(d.iconv[k].first[0])].push_back(k);
    for (auto& list : d.iconv_by_lead) {
        // The stable sort keeps patterns of equal length in their original order.
        std::stable_sort(list.begin(), list.end(), [&](uint32_t a, uint32_t b) {
            return d.iconv[a].first.size() > d.iconv[b].first.size();
        });
    }
}

// Condenses the mask tests into small fields. compile gives a rule at most one flag bit, so the
// lowest bit is the only one; a rule with an empty flag mask gets kNoFlag.
void mark_binding_rules(AffixDict& d) {
    for (auto* list : {&d.prefixes, &d.suffixes}) {
        for (Affix& a : *list) {
            a.binds = static_cast<uint8_t>(
                ((a.continuation_mask & d.needaffix) ? Affix::kNeedsOther : 0) |
                ((a.continuation_mask & d.circumfix) ? Affix::kCircumfix : 0));
            a.flag_bit = a.flag_mask ? static_cast<uint16_t>(a.flag_mask.lowest()) : Affix::kNoFlag;
        }
    }
}

namespace {

// The rules of each flag bit, in rule order (a rule has one flag, or none
// when its flag is outside the alphabet).
std::vector<std::vector<uint32_t>> rules_of_flag(const std::vector<Affix>& rules) {
    std::vector<std::vector<uint32_t>> out(kMaxFlags);
    for (uint32_t r = 0; r < rules.size(); ++r)
        rules[r].flag_mask.each([&](size_t i) { out[i].push_back(r); });
    return out;
}

} // namespace

// Builds the lookup tables from rule numbers, so both rule lists must be final by now. Suffixes
// are entered into a trie by their added text read from the last byte backwards, which lets a word
// be matched from its end.
void index_suffix_endings(AffixDict& d) {
    d.prefixes_of_flag = rules_of_flag(d.prefixes);
    d.suffixes_of_flag = rules_of_flag(d.suffixes);
    d.prefixes_by_lead.assign(256, {});
    for (uint32_t r = 0; r < d.prefixes.size(); ++r) {
        const std::string& add = d.prefixes[r].add;
        // A prefix that adds nothing can apply whatever the word's first byte is, so it goes into
        // all 256 lists. As rules are visited in order, each list stays in rule order.
        if (add.empty()) {
            for (auto& rules : d.prefixes_by_lead)
                rules.push_back(r);
        } else {
            d.prefixes_by_lead[static_cast<unsigned char>(add[0])].push_back(r);
        }
    }
    std::map<std::string, size_t> ending_index;
    std::map<uint64_t, uint32_t> edge_index;
    for (uint32_t r = 0; r < d.suffixes.size(); ++r) {
        const Affix& a = d.suffixes[r];
        auto [pos, fresh] = ending_index.emplace(a.add, d.ending_groups.size());
        if (fresh) {
            d.ending_groups.emplace_back();
            // Node 0 is the root and new nodes are numbered by the size of ending_of_node, so the
            // root's entry must be there before the first suffix. After "s", adding "es" reuses
            // the node for 's' and creates just one more for 'e'. A new node holds -1 until an
            // ending stops there; an empty ending belongs to the root.
            uint32_t node = 0;
            for (size_t b = a.add.size(); b-- > 0;) {
                uint64_t key = edge_key(node, static_cast<unsigned char>(a.add[b]));
                auto [e, added] =
                    edge_index.emplace(key, static_cast<uint32_t>(d.ending_of_node.size()));
                if (added)
                    d.ending_of_node.push_back(-1);
                node = e->second;
            }
            d.ending_of_node[node] = static_cast<int32_t>(pos->second);
        }
        auto& groups = d.ending_groups[pos->second];
        // Rules with the same ending and the same stripped text share a group, so the text to
        // restore is handled once for all of them. The push can move the elements, hence the
        // iterator is taken again afterwards.
        auto g = std::find_if(groups.begin(), groups.end(),
                              [&](const SfxGroup& x) { return x.strip == a.strip; });
        if (g == groups.end()) {
            groups.push_back(SfxGroup{a.strip, {}});
            g = groups.end() - 1;
        }
        g->rules.push_back(r);
        g->strip_bits = 0;
        // Packs up to eight bytes with the first one lowest, so "fe" becomes 0x6566. Longer strips
        // are cut to their first eight bytes, so these bits alone do not identify them.
        for (size_t i = 0; i < g->strip.size() && i < 8; ++i)
            g->strip_bits |= uint64_t{static_cast<unsigned char>(g->strip[i])} << (8 * i);
        g->strip_valid =
            uni::valid(g->strip) &&
            (g->strip.empty() || !core_base::text::utf8_continuation(g->strip[0]));
        g->conts |= a.continuation_mask;
        g->flags |= a.flag_mask;
        if (a.cross_product)
            g->cross_flags |= a.flag_mask;
        d.suffix_continuations |= a.continuation_mask;
        // This length comes from uni::length, while measure_reaches counts bytes with add.size();
        // the two are not interchangeable for text beyond ASCII.
        d.max_suffix_len = std::max(d.max_suffix_len, uni::length(a.add));
    }
    fill_edge_table(d, edge_index);
}

// Works out how far an inner suffix can extend to the left of an outer one. It needs the groups'
// flags and d.suffix_continuations complete, so it follows index_suffix_endings, and it appends
// one reach per ending group, in the same order.
void measure_reaches(AffixDict& d) {
    // Per flag, the longest text added by a rule that a rule of that flag may follow.
    std::array<size_t, kMaxFlags> reach_of_flag{};
    for (const Affix& a : d.suffixes) {
        a.continuation_mask.each(
            [&](size_t i) { reach_of_flag[i] = std::max(reach_of_flag[i], a.add.size()); });
    }
    for (auto& groups : d.ending_groups) {
        int32_t reach = INT32_MIN;
        for (SfxGroup& g : groups) {
            g.flags.each(
                [&](size_t i) { g.inner_reach = std::max(g.inner_reach, reach_of_flag[i]); });
            g.follows_another = static_cast<bool>(g.flags & d.suffix_continuations);
            // The outer rule's stripped text is put back before the inner ending is looked for, so
            // it covers part of that ending: an inner "ity" under an outer strip "y" reaches 3 - 1
            // = 2 bytes further. The signed casts allow negative results, and INT32_MIN remains
            // when no group can follow another suffix.
            if (g.follows_another) {
                reach = std::max(reach, static_cast<int32_t>(g.inner_reach) -
                                            static_cast<int32_t>(g.strip.size()));
            }
        }
        d.ending_reach.push_back(reach);
    }
}

// Builds the hash table from stem text to stem number and a bit filter over the same hashes. For 5
// stems that means 16 slots and 64 filter bits; both sizes are powers of two because they are used
// as masks.
void fill_stem_table(AffixDict& d) {
    size_t size = 2;
    while (size < 2 * d.stem_count())
        size *= 2;
    size_t bits = 64;
    while (bits < 8 * d.stem_count())
        bits *= 2;
    std::vector<uint64_t> filter(bits / 64, 0);
    std::vector<uint64_t> slots(size, kEmptySlot);
    // The table is far larger than the processor's cache and each stem lands
    // in a random place: the hashes come first, so that the slots a few
    // stems ahead can be fetched while this one is placed.
    std::vector<size_t> hashes(d.stem_count());
    for (uint32_t s = 0; s < d.stem_count(); ++s)
        hashes[s] = hash_bytes(d.stem(s));
    constexpr size_t kAhead = 16;
    for (uint32_t s = 0; s < d.stem_count(); ++s) {
        if (s + kAhead < hashes.size())
            __builtin_prefetch(&slots[hashes[s + kAhead] & (size - 1)], 1);
        size_t h = hashes[s];
        size_t slot = h & (size - 1);
        // Only the lower half, the stem number, tells whether a slot is taken, so no stem may have
        // the number kEmptySlot.
        while (static_cast<uint32_t>(slots[slot]) != kEmptySlot)
            slot = (slot + 1) & (size - 1);
        // The upper half keeps the high 32 bits of the hash. The slot position comes from the low
        // bits, so the stored half helps tell apart stems that land close together without reading
        // their text.
        slots[slot] = (uint64_t{static_cast<uint32_t>(h >> 32)} << 32) | s;
        auto [b1, b2] = filter_bits(h, bits - 1);
        // Two bits are set per stem. If either is clear for some word's hash, that word is
        // certainly no stem; if both are set, the table still has to decide.
        filter[b1 / 64] |= uint64_t{1} << (b1 % 64);
        filter[b2 / 64] |= uint64_t{1} << (b2 % 64);
    }
    d.filter = std::move(filter);
    d.slots = std::move(slots);
}

// Fills a filter with the hashes of stem beginnings at the lengths in kBeginnings. Lengths are
// counted in bytes and may cut a character, so lookups have to cut the same way.
void fill_beginnings_filter(AffixDict& d) {
    // The stems are sorted, so a beginning is new exactly when it is longer
    // than what the stem shares with the previous one.
    std::vector<size_t> hashes;
    std::string_view previous;
    for (uint32_t s = 0; s < d.stem_count(); ++s) {
        std::string_view t = d.stem(s);
        size_t shared = 0;
        while (shared < previous.size() && shared < t.size() && previous[shared] == t[shared])
            ++shared;
        for (size_t len : kBeginnings) {
            // After "card", the stem "cart" shares 3 bytes: a beginning of length 3 was already
            // covered by an earlier stem, one of length 4 is new. Stems shorter than the length
            // add nothing.
            if (t.size() >= len && shared < len)
                hashes.push_back(hash_bytes(t.substr(0, len)));
        }
        previous = t;
    }
    // The hashes are gathered first because the filter is sized by the number of distinct
    // beginnings, at least 8 bits for each, which is known only after the pass over the stems.
    size_t begin_bits = 64;
    while (begin_bits < 8 * hashes.size())
        begin_bits *= 2;
    std::vector<uint64_t> beginnings(begin_bits / 64, 0);
    for (size_t h : hashes) {
        auto [b1, b2] = filter_bits(h, begin_bits - 1);
        beginnings[b1 / 64] |= uint64_t{1} << (b1 % 64);
        beginnings[b2 / 64] |= uint64_t{1} << (b2 % 64);
    }
    d.beginnings = std::move(beginnings);
}

} // namespace internal

} // namespace scribola_proof::affix
