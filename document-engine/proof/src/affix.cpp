/*
 * Loads a Hunspell affix file and word file into hashed tables and tests whether a word can be
 * built from a stem with suffixes and prefixes. Loading runs in a fixed order: rules and settings,
 * then the sorted stems with merged flag sets, then the trie of suffix endings, and last the hash
 * slots and bit filters, which need the finished stems. Queries work backwards: the word is walked
 * from its end through the trie, the ending is replaced by the rule's strip, and the result is
 * looked up as a stem. The filters can give a false yes but not a false no, so a yes is settled by
 * comparing the stem's bytes.
 */
#include "scribola_proof/affix.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>

#include "uni.hpp"

namespace scribola_proof::affix {

namespace {

// Bounds both sides: longer entries of the word file are dropped, and longer words are refused by
// check_exact and may_accept, which also sizes a stack array by it.
constexpr size_t kMaxWordBytes = 120;
// The lengths of stem beginnings kept in the beginnings filter, ascending.
constexpr std::array<size_t, 5> kBeginnings = {3, 6, 10, 14, 18};
// Compared with the low half of a slot, which holds the stem number. No stem can have this number:
// the stems' bytes together are limited to 0xFFFFFFFF and each stem has at least one.
constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;

// Any of these directives makes loading fail. Other directives that from_hunspell has no branch
// for are passed over silently.
constexpr std::array<std::string_view, 22> kRefused = {"AF",
                                                       "AM",
                                                       "ICONV",
                                                       "OCONV",
                                                       "IGNORE",
                                                       "KEEPCASE",
                                                       "CIRCUMFIX",
                                                       "FULLSTRIP",
                                                       "NEEDAFFIX",
                                                       "PSEUDOROOT",
                                                       "CHECKSHARPS",
                                                       "COMPOUNDEND",
                                                       "COMPOUNDMIN",
                                                       "SUBSTANDARD",
                                                       "COMPOUNDFLAG",
                                                       "COMPOUNDRULE",
                                                       "COMPOUNDBEGIN",
                                                       "LEMMA_PRESENT",
                                                       "COMPOUNDMIDDLE",
                                                       "ONLYINCOMPOUND",
                                                       "COMPLEXPREFIXES",
                                                       "COMPOUNDPERMITFLAG"};

std::string line_error(size_t line, std::string_view message) {
    return "line " + std::to_string(line) + ": " + std::string(message);
}

// The characters of a flag text, without U+FE0F (variation selectors in flag fields).
std::u32string flag_chars(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        char32_t c = uni::next(s, i);
        // Dropping the selector lets a symbol followed by U+FE0F count as one character, which the
        // one-character flag tests in from_hunspell depend on.
        if (c != 0xFE0F)
            out.push_back(c);
    }
    return out;
}

bool cond_item_matches(const Cond& c, char32_t ch) {
    switch (c.kind) {
    case Cond::Kind::Any:
        return true;
    case Cond::Kind::Char:
        return c.ch == ch;
    case Cond::Kind::Set: {
        // Members are compared one by one and a hyphen has no range meaning: [a-c] holds a, the
        // hyphen and c, but not b.
        bool member = c.members.find(ch) != std::u32string::npos;
        return c.negated ? !member : member;
    }
    }
    return false;
}

bool ends_with(std::string_view s, std::string_view e) {
    // The size test must come first, because a longer ending would make the subtraction wrap and
    // substr throw.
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

// Folds the two halves of a mask into one hash. The multiplication keeps equal halves from
// cancelling: with bits 3 and 67 set, a plain xor would give 0, the same as for the empty mask.
struct MaskHash {
    size_t operator()(FlagMask m) const {
        uint64_t lo = static_cast<uint64_t>(m), hi = static_cast<uint64_t>(m >> 64);
        return std::hash<uint64_t>()(lo ^ (hi * 0x9E3779B97F4A7C15ull));
    }
};

// Multiplies to 128 bits and folds the high half onto the low one, so input bits spread over the
// whole result. Both ends of the hash are used later, the low bits as slot number and the high
// ones as tag.
uint64_t mix(uint64_t a, uint64_t b) {
    unsigned __int128 m = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(m) ^ static_cast<uint64_t>(m >> 64);
}

constexpr uint64_t kHashSeed = 0x9E3779B97F4A7C15ull, kHashMul = 0xD6E8FEB86659FD93ull;

// A fast hash of short texts, eight bytes at a time (all 64 bits are used:
// slot, tag and filter bits). A head is hashed once; hashing the head
// followed by each of several short tails then costs a block or two each.
class HashedHead {
public:
    // Mixes the whole blocks of eight bytes into h_ and keeps the 0 to 7 bytes left over twice, as
    // bytes for with() and as an integer for with_short(). A head of 11 bytes leaves 3.
    explicit HashedHead(std::string_view head) : total_(head.size()) {
        const char* p = head.data();
        size_t n = head.size();
        while (n >= 8) {
            uint64_t v;
            // Reads the block in the machine's byte order, while with_short puts the first byte
            // lowest by shifting. On a little-endian machine the two therefore hash equal texts
            // alike.
            std::memcpy(&v, p, 8);
            h_ = mix(h_ ^ v, kHashMul);
            p += 8;
            n -= 8;
        }
        rest_len_ = n;
        for (size_t i = 0; i < n; ++i) {
            rest_[i] = static_cast<unsigned char>(p[i]);
            rest_bits_ |= uint64_t{rest_[i]} << (8 * i);
        }
    }

    // The hash of the head followed by a tail of at most 8 bytes, given as
    // its little-endian bits.
    size_t with_short(uint64_t bits, size_t size) const {
        // Lays the tail directly behind the left-over bytes, with lo as the first eight bytes and
        // hi as the overflow. With 5 bytes left over and a tail of 6, lo takes 3 tail bytes, hi is
        // bits >> 24 with the other 3, and n is 11.
        uint64_t lo = rest_bits_ | (bits << (8 * rest_len_));
        // Without left-over bytes the shift would be by 64, which is undefined in C++.
        uint64_t hi = rest_len_ == 0 ? 0 : bits >> (64 - 8 * rest_len_);
        size_t n = rest_len_ + size;
        uint64_t h = h_;
        // These steps must mirror finish() exactly: a full block uses the plain multiplier and a
        // partial one has its length xored in. The slots are filled through with() and searched
        // through with_short(), so any difference would make stored stems impossible to find.
        if (n >= 8) {
            h = mix(h ^ lo, kHashMul);
            if (n > 8)
                h = mix(h ^ hi, kHashMul ^ (n - 8));
        } else if (n > 0) {
            h = mix(h ^ lo, kHashMul ^ n);
        }
        return static_cast<size_t>(mix(h ^ (total_ + size), kHashSeed));
    }

    // The hash of the head followed by tail.
    size_t with(std::string_view tail) const {
        size_t n = rest_len_ + tail.size();
        // 24 bytes is the most that leaves eight zero bytes at the end of the 32-byte buffer, as
        // finish() requires.
        if (n > 24)
            return with_long(tail);
        unsigned char buf[32] = {};
        std::memcpy(buf, rest_, sizeof rest_);
        for (size_t i = 0; i < tail.size(); ++i)
            buf[rest_len_ + i] = static_cast<unsigned char>(tail[i]);
        return finish(buf, n, total_ + tail.size());
    }

private:
    // p holds n bytes followed by at least eight zero bytes.
    size_t finish(const unsigned char* p, size_t n, size_t total) const {
        uint64_t h = h_;
        size_t off = 0;
        for (; n - off >= 8; off += 8) {
            uint64_t v;
            std::memcpy(&v, p + off, 8);
            h = mix(h ^ v, kHashMul);
        }
        if (off < n) {
            uint64_t v;
            std::memcpy(&v, p + off, 8);
            // The partial block's length enters the multiplier and the total length enters the
            // last mix, so a text and the same text with zero bytes added do not hash alike merely
            // because of the padding.
            h = mix(h ^ v, kHashMul ^ (n - off));
        }
        return static_cast<size_t>(mix(h ^ total, kHashSeed));
    }

    [[gnu::noinline]] size_t with_long(std::string_view tail) const {
        std::string bytes(reinterpret_cast<const char*>(rest_), rest_len_);
        bytes.append(tail);
        // Taken before the padding is added, so the zero bytes may be read but are not counted as
        // text.
        size_t n = bytes.size();
        bytes.append(8, '\0');
        return finish(reinterpret_cast<const unsigned char*>(bytes.data()), n,
                      total_ + tail.size());
    }

    uint64_t h_ = kHashSeed;
    uint64_t total_;
    // 0 to 7. The bytes of rest_ beyond it stay zero, and rest_bits_ holds the same bytes with the
    // first one lowest.
    size_t rest_len_ = 0;
    unsigned char rest_[8] = {};
    uint64_t rest_bits_ = 0;
};

// Gives the same value as any split of the text into head and tail, because blocks are counted
// from the start of the head: "walk" hashes like the head "wal" followed by "k". Stems are stored
// by this hash and found by that of a head plus strip.
size_t hash_bytes(std::string_view s) {
    return HashedHead(s).with({});
}

// The hash of a head followed by a group's strip.
size_t group_hash(const HashedHead& head, const SfxGroup& g) {
    // strip_bits has room for eight bytes, so a longer strip goes through the byte-wise path. Both
    // paths give the same hash.
    return g.strip.size() <= 8 ? head.with_short(g.strip_bits, g.strip.size()) : head.with(g.strip);
}

uint64_t edge_key(uint32_t node, unsigned char byte) {
    // The added 1 keeps a key from being 0, which marks a free slot in ending_edges. A node's keys
    // run from node * 256 + 1 to node * 256 + 256, so those of neighbouring nodes do not meet.
    return uint64_t{node} * 256 + byte + 1;
}

size_t edge_slot(uint64_t key, size_t mask) {
    // mask must be a power of two less one, as the table sizes in from_hunspell guarantee.
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 24) & mask;
}

// The two filter bits of a hash, for a filter of (mask + 1) bits.
std::pair<size_t, size_t> filter_bits(size_t h, size_t mask) {
    // Takes two stretches of one hash instead of hashing twice. They do not overlap while the
    // filter has at most 2^23 bits, which at eight bits per stem is enough for 1,048,576 stems.
    return {(h >> 40) & mask, (h >> 17) & mask};
}

// may_begin_with of the beginnings of one text, each filter length tested
// at most once.
class BeginningsOf {
public:
    // Keeps a reference and a view, so the dictionary and the text must outlive the object.
    BeginningsOf(const AffixDict& dict, std::string_view text) : dict_(dict), text_(text) {}
    // False when no stem begins with the first n bytes of the text.
    bool may_begin(size_t n) {
        // Picks the longest kept length not above n: for n = 12 the first 10 bytes are tested.
        // Below 3 bytes the filter knows nothing and the answer has to be true.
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
    // -1 is not yet tested, 0 is no and 1 is yes. There must be as many entries as kBeginnings has
    // lengths: one left out would start as 0 and wrongly say that no stem begins that way.
    std::array<int8_t, kBeginnings.size()> known_ = {-1, -1, -1, -1, -1};
};

// Without a stem beginning with the word's head, a group at an ending can
// still apply over a first suffix: then the stem begins with the head less
// what the first suffix adds beyond the group's strip.
bool may_take_second_suffix(const SfxGroup& g, size_t ending_start, BeginningsOf& begins,
                            FlagMask continuations) {
    // The outer rule can follow an inner suffix only when some suffix rule's continuation flags
    // allow it.
    if (!(g.flags & continuations))
        return false;
    size_t end = ending_start + g.strip.size();
    // The inner suffix may make up the whole base, so nothing is known of the stem's beginning.
    // One byte is below the shortest kept length, so the answer is true and the group stays in
    // play.
    if (end <= g.inner_reach)
        return begins.may_begin(1);
    // With a head of 9 bytes, a strip of 1 and an inner reach of 4, end is 10 and cut is 6, so the
    // stem must begin with the word's first 6 bytes. When cut is not below the head's length the
    // stem would begin with the whole head, which the caller has already excluded.
    size_t cut = end - g.inner_reach;
    return cut < ending_start && begins.may_begin(cut);
}

// Alphabet positions of flag characters.
class FlagIndex {
public:
    // Positions become shift counts in bit(), so the list may hold at most 128 flags.
    // from_hunspell tests that before it builds the index.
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
    FlagMask bit(char32_t c) const {
        int i = -1;
        if (c < small_.size()) {
            i = small_[c];
        } else if (auto it = large_.find(c); it != large_.end()) {
            i = it->second;
        }
        // A flag outside the alphabet gives an empty mask. A FORBIDDENWORD flag that no word or
        // rule carries therefore excludes nothing.
        return i < 0 ? FlagMask{0} : FlagMask{1} << i;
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

struct WordEntry {
    std::string word;
    std::u32string flags;
};

// One token of the word file: the word (with "\/" unescaped) and its flags.
std::optional<WordEntry> parse_word_token(std::string_view token) {
    WordEntry e;
    size_t i = 0;
    bool in_flags = false;
    while (i < token.size()) {
        // The escape has to be tested before the plain slash, or the slash in "\/" would start the
        // flags. Once the flags have started, slashes and backslashes are flags like any other
        // character.
        if (!in_flags && token[i] == '\\' && i + 1 < token.size() && token[i + 1] == '/') {
            e.word += '/';
            i += 2;
            continue;
        }
        if (!in_flags && token[i] == '/') {
            in_flags = true;
            ++i;
            continue;
        }
        if (in_flags) {
            char32_t c = uni::next(token, i);
            if (c != 0xFE0F)
                e.flags.push_back(c);
        } else {
            e.word += token[i];
            ++i;
        }
    }
    // A token such as "/A" has flags but no word and is dropped here.
    if (e.word.empty() || e.word.size() > kMaxWordBytes)
        return std::nullopt;
    // Words with an escaped slash are left out at this point: "km\/h/A" has become km/h with the
    // flag A, instead of being misread as a word with the flags h, / and A.
    if (e.word.find('/') != std::string::npos || e.word.find('\n') != std::string::npos)
        return std::nullopt;
    return e;
}

} // namespace

// ---- conditions and rules ----

core_base::Result<std::vector<Cond>, std::string> parse_condition(std::string_view text) {
    std::vector<Cond> out;
    // A lone dot asks for nothing, so it gives no items and matches even an empty base. A dot
    // inside a longer condition gives an item and needs a character in its place.
    if (text.empty() || text == ".")
        return out;
    std::u32string cs = uni::chars(text);
    for (size_t i = 0; i < cs.size(); ++i) {
        char32_t c = cs[i];
        if (c == '.') {
            out.push_back(Cond{});
        } else if (c == '[') {
            // "[^ae]y" becomes two items: a negated set of a and e, then the character y. The ^
            // negates only directly after the bracket; further on it is a member.
            Cond set;
            set.kind = Cond::Kind::Set;
            size_t j = i + 1;
            if (j < cs.size() && cs[j] == '^') {
                set.negated = true;
                ++j;
            }
            while (j < cs.size() && cs[j] != ']')
                set.members.push_back(cs[j++]);
            if (j >= cs.size())
                return core_base::err("unclosed `[` in condition `" + std::string(text) + "`");
            out.push_back(std::move(set));
            // Leaves i on the closing bracket, which the loop's ++i then passes. A ] met by the
            // loop itself is therefore one without an opening.
            i = j;
        } else if (c == ']') {
            return core_base::err("stray `]` in condition `" + std::string(text) + "`");
        } else {
            Cond ch;
            ch.kind = Cond::Kind::Char;
            ch.ch = c;
            out.push_back(ch);
        }
    }
    return out;
}

core_base::Result<Affix, std::string> Affix::compile(AffixEntry entry,
                                                     const std::vector<char32_t>& alphabet) {
    // Turns flag characters into bits by their position in the alphabet, which must be the same
    // sorted list that the stems' flag sets use; otherwise a rule would match the wrong stems.
    Affix a;
    for (char32_t c : uni::chars(entry.continuation)) {
        auto it = std::find(alphabet.begin(), alphabet.end(), c);
        // Continuation characters outside the alphabet, U+FE0F among them, are skipped: no stem or
        // rule carries such a flag, so it could not connect anything.
        if (it != alphabet.end())
            a.cont |= FlagMask{1} << (it - alphabet.begin());
    }
    auto it = std::find(alphabet.begin(), alphabet.end(), entry.flag);
    if (it != alphabet.end())
        a.flag_bit = FlagMask{1} << (it - alphabet.begin());
    a.strip = std::move(entry.strip);
    a.add = std::move(entry.add);
    a.strip.shrink_to_fit();
    a.add.shrink_to_fit();
    // from_hunspell has already parsed this text to report a bad condition with its line number.
    // Here the parsed items are kept.
    auto cond = parse_condition(entry.condition);
    if (!cond)
        return core_base::err(std::move(cond).error());
    a.cond = std::move(cond).value();
    a.cond_text = std::move(entry.condition);
    a.cond_text.shrink_to_fit();
    a.flag = entry.flag;
    a.cross = entry.cross_product;
    return a;
}

bool Affix::matches_end(std::string_view base) const {
    // Walks from the last character and the last item towards the front. For the condition
    // [^aeiou]y and the base "try", y is compared first and then r. A base with fewer characters
    // than items fails.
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
    // Longer conditions do not fit the kept characters, so the two pieces are joined and tested by
    // matches_end, with the same result.
    if (need > kKept) {
        std::string text(head_);
        text.append(tail_);
        return rule.matches_end(text);
    }
    // Decodes only as many characters as the longest condition so far has needed, and keeps them
    // for the other rules of the group. The tail is read first because it is the end of the text,
    // then the head.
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
        // chars_[0] is the last character of the text, so the condition is read from its last
        // item.
        if (!cond_item_matches(rule.cond[need - 1 - k], chars_[k]))
            return false;
    }
    return true;
}

bool Affix::matches_start(std::string_view base) const {
    // The prefix counterpart of matches_end: items and characters are compared from the front, and
    // a base that runs out of characters fails.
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
    // Characters without case count on neither side. "A" is Title, "iPhone" is Mixed, "3D" is
    // Upper because its one capital is not the first character, and an empty word is Lower.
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

// ---- building ----

core_base::Result<AffixDict, std::string>
AffixDict::from_hunspell(std::string_view affix_text, std::string_view word_text,
                         std::vector<std::string> sources) {
    // Built locally and returned only when complete, so a failure leaves no half-filled dictionary
    // behind.
    AffixDict d;
    d.sources = std::move(sources);
    std::vector<AffixEntry> prefix_entries, suffix_entries;
    std::map<std::pair<bool, char32_t>, bool> cross; // (is suffix, flag) -> header said "Y"
    // Kept as characters for now. Their bit positions are known only when the flags of all rules
    // and words have been collected.
    std::optional<char32_t> forbidden_flag, nosuggest_flag;
    bool map_count_seen = false;

    size_t line_no = 0;
    size_t start = 0;
    // The <= gives empty text and the empty piece after a last newline one pass. The loop then
    // ends through the breaks where end equals the text's size.
    while (start <= affix_text.size()) {
        size_t end = affix_text.find('\n', start);
        if (end == std::string_view::npos)
            end = affix_text.size();
        std::string_view line = affix_text.substr(start, end - start);
        start = end + 1;
        ++line_no;
        std::vector<std::string_view> t = uni::fields(line);
        if (t.empty() || t[0][0] == '#') {
            if (end == affix_text.size())
                break;
            continue;
        }
        std::string_view dir = t[0];
        if (std::find(kRefused.begin(), kRefused.end(), dir) != kRefused.end()) {
            return core_base::err(line_error(line_no, std::string(dir) + " is not supported"));
        }
        if (dir == "PFX" || dir == "SFX") {
            std::string_view flag_token = t.size() > 1 ? t[1] : std::string_view();
            std::u32string fc = flag_chars(flag_token);
            if (fc.size() != 1) {
                return core_base::err(line_error(line_no, "flag `" + std::string(flag_token) +
                                                              "` is not one character"));
            }
            if (t.size() < 4)
                return core_base::err(line_error(line_no, "short affix rule"));
            bool suffix = dir == "SFX";
            // Tells a header such as "SFX A Y 12" from a rule such as "SFX A y ies [^aeiou]y" by
            // its third and fourth fields. The count itself is not used.
            if ((t[2] == "Y" || t[2] == "N") && uni::is_unsigned_number(t[3])) {
                cross[{suffix, fc[0]}] = t[2] == "Y";
            } else {
                AffixEntry e;
                e.flag = fc[0];
                e.strip = t[2] == "0" ? std::string() : std::string(t[2]);
                std::string_view add = t[3];
                // What follows the first slash are the flags of rules that may be applied on top
                // of this one: "ness/S" adds ness and lets the S rules follow.
                size_t slash = add.find('/');
                if (slash != std::string_view::npos) {
                    e.continuation = std::string(add.substr(slash + 1));
                    add = add.substr(0, slash);
                }
                e.add = add == "0" ? std::string() : std::string(add);
                e.condition = t.size() >= 5 ? std::string(t[4]) : std::string(".");
                // Parsed here only to name the line of a bad condition; the result is thrown away
                // and Affix::compile parses again.
                auto parsed = parse_condition(e.condition);
                if (!parsed)
                    return core_base::err(line_error(line_no, parsed.error()));
                // A rule takes the cross-product setting of the header read before it. Without an
                // earlier header it does not combine with affixes of the other side.
                auto it = cross.find({suffix, fc[0]});
                e.cross_product = it != cross.end() && it->second;
                (suffix ? suffix_entries : prefix_entries).push_back(std::move(e));
            }
        } else if (dir == "TRY") {
            // A later TRY line replaces an earlier one. The first 128 distinct characters are kept
            // in their order.
            d.try_chars.clear();
            if (t.size() > 1) {
                std::u32string taken;
                for (char32_t c : uni::chars(t[1])) {
                    if (taken.size() >= 128)
                        break;
                    if (taken.find(c) == std::u32string::npos)
                        taken.push_back(c);
                }
                d.try_chars = uni::to_utf8(taken);
            }
        } else if (dir == "KEY") {
            d.key = t.size() > 1 ? std::string(t[1]) : std::string();
        } else if (dir == "MAP") {
            // Only the first numeric MAP line is taken as the count; a later one is a group of
            // digits. Groups with parentheses hold sequences of several letters, which a list of
            // single characters cannot express, and are skipped.
            if (!map_count_seen && t.size() > 1 && uni::is_unsigned_number(t[1])) {
                map_count_seen = true;
            } else if (t.size() < 2) {
                d.map.emplace_back();
            } else if (t[1].find('(') == std::string_view::npos) {
                d.map.push_back(uni::chars(t[1]));
            }
        } else if (dir == "REP") {
            // The count line "REP 12" has two fields and drops out through this test.
            if (t.size() >= 3)
                d.rep.emplace_back(std::string(t[1]), std::string(t[2]));
        } else if (dir == "FLAG") {
            if (t.size() > 1 && t[1] != "UTF-8" && t[1] != "utf-8" && t[1] != "UTF8" &&
                t[1] != "DEFAULT" && t[1] != "default") {
                return core_base::err(
                    line_error(line_no, "FLAG " + std::string(t[1]) +
                                            " is not supported (one-character flags only)"));
            }
        } else if (dir == "FORBIDDENWORD" || dir == "NOSUGGEST") {
            std::u32string fc = t.size() > 1 ? flag_chars(t[1]) : std::u32string();
            if (fc.size() != 1 || uni::is_white_space(fc[0])) {
                return core_base::err(
                    line_error(line_no, std::string(dir) + " needs one flag character"));
            }
            (dir == "FORBIDDENWORD" ? forbidden_flag : nosuggest_flag) = fc[0];
        }
        if (end == affix_text.size())
            break;
    }

    // The word file.
    std::vector<WordEntry> entries;
    {
        size_t pos = 0;
        while (pos < word_text.size()) {
            size_t end = word_text.find('\n', pos);
            if (end == std::string_view::npos)
                end = word_text.size();
            std::string_view line = word_text.substr(pos, end - pos);
            // Only a number on the very first line is the word count. A number further down is an
            // ordinary word.
            bool first_line = pos == 0;
            pos = end + 1;
            // Only the first token counts; morphological fields follow it.
            size_t b = 0;
            while (b < line.size()) {
                size_t j = b;
                // j moves past the character just read, and b follows only if that was white
                // space, so b stops at the start of the first other character.
                if (!uni::is_white_space(uni::next(line, j)))
                    break;
                b = j;
            }
            size_t e = b;
            while (e < line.size()) {
                size_t j = e;
                if (uni::is_white_space(uni::next(line, j)))
                    break;
                e = j;
            }
            std::string_view token = line.substr(b, e - b);
            if (token.empty())
                continue;
            if (first_line && uni::is_unsigned_number(token))
                continue; // the word count
            if (auto entry = parse_word_token(token))
                entries.push_back(std::move(*entry));
        }
    }

    // Flags, stems and flag sets.
    std::vector<char32_t> flags;
    for (const AffixEntry& e : prefix_entries)
        flags.push_back(e.flag);
    for (const AffixEntry& e : suffix_entries)
        flags.push_back(e.flag);
    for (const WordEntry& e : entries)
        flags.insert(flags.end(), e.flags.begin(), e.flags.end());
    // Sorted and without repeats, a flag's position in this list is its bit in every FlagMask of
    // the dictionary.
    std::sort(flags.begin(), flags.end());
    flags.erase(std::unique(flags.begin(), flags.end()), flags.end());
    // A FlagMask has 128 bits. The test must come before any shift by a position.
    if (flags.size() > 128) {
        return core_base::err(std::to_string(flags.size()) +
                              " distinct flags; at most 128 are supported");
    }
    d.flags = flags;
    FlagIndex index(flags);
    if (forbidden_flag)
        d.forbidden = index.bit(*forbidden_flag);
    if (nosuggest_flag)
        d.nosuggest = index.bit(*nosuggest_flag);

    // Sorts numbers instead of the entries themselves. Bytewise order is needed twice: equal words
    // become neighbours for merging, and the prefix searches over the stems are binary searches.
    std::vector<uint32_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return entries[a].word < entries[b].word; });
    std::unordered_map<FlagMask, uint16_t, MaskHash> set_index;
    for (size_t i = 0; i < order.size();) {
        const std::string& w = entries[order[i]].word;
        FlagMask m = 0;
        size_t j = i;
        // A word listed more than once becomes one stem with the flags of all its entries: walk/A
        // and walk/B give walk with A and B. lookup_hashed relies on each stem being there once.
        while (j < order.size() && entries[order[j]].word == w)
            m |= index.mask(entries[order[j++]].flags);
        // Stems share equal flag sets through a 16-bit number. A 65,537th set would wrap to number
        // 0 here, but the test below returns an error before the number is used.
        auto [it, inserted] = set_index.emplace(m, static_cast<uint16_t>(d.flag_sets.size()));
        if (inserted) {
            if (d.flag_sets.size() >= 65536)
                return core_base::err(std::string("too many distinct flag sets"));
            d.flag_sets.push_back(m);
        }
        if (d.stems.size() + w.size() > 0xFFFFFFFFull)
            return core_base::err(std::string("stems too large"));
        d.stems += w;
        // Where this stem ends, and so where the next one begins. The test above keeps it within
        // 32 bits.
        d.stem_starts.push_back(static_cast<uint32_t>(d.stems.size()));
        d.stem_sets.push_back(it->second);
        i = j;
    }
    entries.clear();
    entries.shrink_to_fit();
    // For each flag, all flags that stand beside it on some stem. With the sets {A, B} and {B, C},
    // B has the partners A, B and C, while A has only A and B. check_suffixed uses this to skip
    // suffixes that cannot share a stem with a prefix.
    d.flag_partners.assign(128, 0);
    for (FlagMask set : d.flag_sets) {
        for (size_t i = 0; i < 128; ++i) {
            if ((set >> i) & 1)
                d.flag_partners[i] |= set;
        }
    }

    for (AffixEntry& e : prefix_entries) {
        auto a = Affix::compile(std::move(e), flags);
        if (!a)
            return core_base::err(std::move(a).error());
        d.prefixes.push_back(std::move(a).value());
    }
    for (AffixEntry& e : suffix_entries) {
        auto a = Affix::compile(std::move(e), flags);
        if (!a)
            return core_base::err(std::move(a).error());
        d.suffixes.push_back(std::move(a).value());
    }
    // Builds a trie over the added texts, last byte first, so endings with the same tail share a
    // path: "ing" and "ng" both start g, n. Maps serve while building; the edges are copied into a
    // flat hash table below.
    std::map<std::string, size_t> ending_index;
    std::map<uint64_t, uint32_t> edge_index;
    for (uint32_t r = 0; r < d.suffixes.size(); ++r) {
        const Affix& a = d.suffixes[r];
        auto [pos, fresh] = ending_index.emplace(a.add, d.ending_groups.size());
        if (fresh) {
            d.ending_groups.emplace_back();
            uint32_t node = 0;
            for (size_t b = a.add.size(); b-- > 0;) {
                uint64_t key = edge_key(node, static_cast<unsigned char>(a.add[b]));
                // The new node's number is the size of ending_of_node before the push below, so
                // the two must stay together. -1 marks a node that lies on the way to an ending
                // but is none itself.
                auto [e, added] =
                    edge_index.emplace(key, static_cast<uint32_t>(d.ending_of_node.size()));
                if (added)
                    d.ending_of_node.push_back(-1);
                node = e->second;
            }
            // A rule that adds nothing ends at node 0, the root, and is found before any byte is
            // consumed.
            d.ending_of_node[node] = static_cast<int32_t>(pos->second);
        }
        auto& groups = d.ending_groups[pos->second];
        // Rules with the same added text and the same strip lead to the same base, so one group
        // needs one hash and one lookup for all of them.
        auto g = std::find_if(groups.begin(), groups.end(),
                              [&](const SfxGroup& x) { return x.strip == a.strip; });
        if (g == groups.end()) {
            groups.push_back(SfxGroup{a.strip, {}});
            g = groups.end() - 1;
        }
        g->rules.push_back(r);
        g->strip_bits = 0;
        // Packs the strip with its first byte lowest, as with_short expects. Beyond eight bytes
        // group_hash does not use the value.
        for (size_t i = 0; i < g->strip.size() && i < 8; ++i)
            g->strip_bits |= uint64_t{static_cast<unsigned char>(g->strip[i])} << (8 * i);
        // A strip that begins with a UTF-8 continuation byte (10xxxxxx) completes a character
        // whose start is in the head. The pieces cannot then be decoded separately, and the
        // queries join them before testing conditions.
        g->strip_valid =
            uni::valid(g->strip) &&
            (g->strip.empty() || (static_cast<unsigned char>(g->strip[0]) & 0xC0) != 0x80);
        // Unions over the group's rules: one mask test can dismiss the whole group, but a hit
        // still has to be confirmed rule by rule.
        g->conts |= a.cont;
        g->flags |= a.flag_bit;
        if (a.cross)
            g->cross_flags |= a.flag_bit;
        d.suffix_continuations |= a.cont;
        // Counted in characters, because any_ending steps by characters. inner_reach and
        // ending_reach are in bytes.
        d.max_suffix_len = std::max(d.max_suffix_len, uni::length(a.add));
    }
    // Per flag, the longest text added by a rule that a rule of that flag may follow.
    std::array<size_t, 128> reach_of_flag{};
    for (const Affix& a : d.suffixes) {
        for (size_t i = 0; i < 128; ++i) {
            if ((a.cont >> i) & 1)
                reach_of_flag[i] = std::max(reach_of_flag[i], a.add.size());
        }
    }
    for (auto& groups : d.ending_groups) {
        // How many bytes of the head a first suffix may account for, at most, over all groups of
        // this ending. An inner text of 4 bytes and a strip of 1 give 3. INT32_MIN stays when no
        // rule here can follow another suffix.
        int32_t reach = INT32_MIN;
        for (SfxGroup& g : groups) {
            for (size_t i = 0; i < 128; ++i) {
                if ((g.flags >> i) & 1)
                    g.inner_reach = std::max(g.inner_reach, reach_of_flag[i]);
            }
            if (g.flags & d.suffix_continuations) {
                reach = std::max(reach, static_cast<int32_t>(g.inner_reach) -
                                            static_cast<int32_t>(g.strip.size()));
            }
        }
        // Must stay parallel to ending_groups, since stem_part and may_accept use one index for
        // both.
        d.ending_reach.push_back(reach);
    }
    // A power of two, at least 2 and at least twice the number of edges. Free slots therefore
    // always remain, and they are what ends the search in ending_child.
    size_t edge_size = 2;
    while (edge_size < 2 * edge_index.size())
        edge_size *= 2;
    d.ending_edges.assign(edge_size, 0);
    for (auto [key, child] : edge_index) {
        size_t slot = edge_slot(key, edge_size - 1);
        while (d.ending_edges[slot] != 0)
            slot = (slot + 1) & (edge_size - 1);
        // The upper half holds the key and the lower half the child node. As no key is 0, a used
        // slot is never 0.
        d.ending_edges[slot] = (key << 32) | child;
    }

    // Both tables are powers of two, so a mask replaces the remainder. 50,000 stems get 131,072
    // slots and 524,288 filter bits.
    size_t size = 2;
    while (size < 2 * d.stem_count())
        size *= 2;
    size_t bits = 64;
    while (bits < 8 * d.stem_count())
        bits *= 2;
    d.filter.assign(bits / 64, 0);
    d.slots.assign(size, kEmptySlot);
    for (uint32_t s = 0; s < d.stem_count(); ++s) {
        size_t h = hash_bytes(d.stem(s));
        size_t slot = h & (size - 1);
        // Only the low half tells whether a slot is free; the high half of a used one holds the
        // tag.
        while (static_cast<uint32_t>(d.slots[slot]) != kEmptySlot)
            slot = (slot + 1) & (size - 1);
        // The hash's upper 32 bits are stored as a tag, so a search can pass over most other stems
        // without comparing text.
        d.slots[slot] = (uint64_t{static_cast<uint32_t>(h >> 32)} << 32) | s;
        auto [b1, b2] = filter_bits(h, bits - 1);
        d.filter[b1 / 64] |= uint64_t{1} << (b1 % 64);
        d.filter[b2 / 64] |= uint64_t{1} << (b2 % 64);
    }
    // The stems are sorted, so a beginning is new exactly when it is longer
    // than what the stem shares with the previous one.
    auto shared_with_previous = [&](uint32_t s) -> size_t {
        if (s == 0)
            return 0;
        std::string_view a = d.stem(s - 1), b = d.stem(s);
        size_t n = 0;
        while (n < a.size() && n < b.size() && a[n] == b[n])
            ++n;
        return n;
    };
    size_t distinct = 0;
    for (uint32_t s = 0; s < d.stem_count(); ++s) {
        size_t shared = shared_with_previous(s), size = d.stem(s).size();
        for (size_t len : kBeginnings)
            distinct += size >= len && shared < len;
    }
    size_t begin_bits = 64;
    while (begin_bits < 8 * distinct)
        begin_bits *= 2;
    d.beginnings.assign(begin_bits / 64, 0);
    for (uint32_t s = 0; s < d.stem_count(); ++s) {
        std::string_view t = d.stem(s);
        size_t shared = shared_with_previous(s);
        // Repeats the test of the counting pass, so the filter receives exactly the beginnings it
        // was sized for, at eight bits or more each.
        for (size_t len : kBeginnings) {
            if (t.size() < len || shared >= len)
                continue;
            auto [b1, b2] = filter_bits(hash_bytes(t.substr(0, len)), begin_bits - 1);
            d.beginnings[b1 / 64] |= uint64_t{1} << (b1 % 64);
            d.beginnings[b2 / 64] |= uint64_t{1} << (b2 % 64);
        }
    }
    return d;
}

// ---- queries ----

bool AffixDict::filter_has(size_t h) const {
    // The filter must not be empty, or the mask would wrap. The callers test slots or filter
    // first, and both are filled together.
    auto [b1, b2] = filter_bits(h, filter.size() * 64 - 1);
    return ((filter[b1 / 64] >> (b1 % 64)) & 1) && ((filter[b2 / 64] >> (b2 % 64)) & 1);
}

std::optional<FlagMask> AffixDict::lookup(std::string_view stem_text, FlagMask excluded) const {
    // The result has two levels: nothing means no such stem, while an empty mask is a stem without
    // flags. Callers must test for presence, not for a non-zero value.
    if (slots.empty())
        return std::nullopt;
    return lookup_hashed(stem_text, hash_bytes(stem_text), excluded);
}

std::optional<FlagMask> AffixDict::lookup_hashed(std::string_view stem_text, size_t h,
                                                 FlagMask excluded) const {
    // h must be the hash of exactly this text, however it was computed. A wrong one makes an
    // existing stem look absent.
    if (slots.empty() || !filter_has(h))
        return std::nullopt;
    size_t size = slots.size();
    uint32_t tag = static_cast<uint32_t>(h >> 32);
    size_t slot = h & (size - 1);
    for (size_t n = 0; n < size; ++n) {
        uint64_t entry = slots[slot];
        uint32_t s = static_cast<uint32_t>(entry);
        if (s == kEmptySlot)
            return std::nullopt;
        if (static_cast<uint32_t>(entry >> 32) == tag && stem(s) == stem_text) {
            FlagMask set = flag_sets[stem_sets[s]];
            // A stem with an excluded flag counts as absent. The search can stop here because
            // equal words were merged into one stem.
            if (set & excluded)
                return std::nullopt;
            return set;
        }
        slot = (slot + 1) & (size - 1);
    }
    return std::nullopt;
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
// max_suffix_len characters, at least one character left before it) that
// some suffix rule adds, shortest first; stops when f returns true.
template <class F> bool AffixDict::any_ending(std::string_view word, F f) const {
    // Follows the trie one character at a time from the word's end. In "tries" the ending "ies" is
    // reached after three steps with ending_start 2. The first pass, k = 0, consumes nothing and
    // offers the rules that add nothing.
    size_t ending_start = word.size();
    uint32_t node = 0;
    for (size_t k = 0; k <= max_suffix_len; ++k) {
        if (k > 0) {
            if (ending_start == 0)
                break;
            size_t end = ending_start;
            uni::prev(word, ending_start);
            // Feeds the character's bytes last to first, the order in which the endings were
            // inserted into the trie.
            for (size_t b = end; b-- > ending_start;) {
                node = ending_child(node, static_cast<unsigned char>(word[b]));
                if (node == 0)
                    return false; // no rule adds an ending this long
            }
        }
        if (ending_start == 0)
            break; // at least one character stays before the ending
        int32_t g = ending_of_node[node];
        if (g >= 0 && f(ending_start, ending_groups[static_cast<size_t>(g)]))
            return true;
    }
    return false;
}

bool AffixDict::has_flag_form(std::string_view base, FlagMask f, FlagMask excluded) const {
    // The base may itself be a stem with one of the flags. Otherwise it must be a form whose
    // suffix grants one.
    if (auto set = lookup(base, excluded); set && (*set & f))
        return true;
    return has_suffixed_flag_form(base, f, excluded);
}

// The second half of has_flag_form: base is a suffixed form whose suffix
// allows one of the flags f to follow.
bool AffixDict::has_suffixed_flag_form(std::string_view base, FlagMask f, FlagMask excluded) const {
    if (!(f & suffix_continuations))
        return false;
    std::string candidate;
    BeginningsOf begins(*this, base);
    // Returning false from the callback continues with the next longer ending, and true ends the
    // walk with success. The same holds for the other callbacks given to any_ending.
    return any_ending(base, [&](size_t ending_start, const std::vector<SfxGroup>& groups) {
        // The stem would begin with the head.
        if (!begins.may_begin(ending_start))
            return false;
        std::string_view head = base.substr(0, ending_start);
        // Filled when the first group needs it and then shared by all groups of this ending, since
        // they differ only in their strip.
        std::optional<HashedHead> head_hash;
        for (const SfxGroup& g : groups) {
            if (!(g.conts & f))
                continue;
            if (!g.strip_valid) {
                candidate.assign(head);
                candidate += g.strip;
            }
            TextEnd end = g.strip_valid ? TextEnd(head, g.strip) : TextEnd(candidate);
            // Collects the flags of the rules that fit the base and allow f to follow. For the
            // base "kindness" and the flag S, a rule N that adds ness and permits S puts N here,
            // and "kind" must then be a stem with N.
            FlagMask matching = 0;
            for (uint32_t r : g.rules) {
                const Affix& rule = suffixes[r];
                if ((rule.cont & f) && end.matches(rule))
                    matching |= rule.flag_bit;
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
            if (auto set = lookup_hashed(candidate, h, excluded); set && (*set & matching))
                return true;
        }
        return false;
    });
}

bool AffixDict::check_suffixed(std::string_view word, FlagMask required, FlagMask excluded) const {
    // Only rules whose flag can stand on a stem beside the required flags.
    FlagMask possible = ~FlagMask{0};
    // Visits the set bits from the lowest up, since rest & (rest - 1) clears the lowest one.
    // Intersecting the partners leaves flags that occur beside every required one; with nothing
    // required all flags stay possible.
    for (FlagMask rest = required; rest != 0; rest &= rest - 1) {
        uint64_t lo = static_cast<uint64_t>(rest);
        size_t i =
            lo != 0 ? static_cast<size_t>(__builtin_ctzll(lo))
                    : 64 + static_cast<size_t>(__builtin_ctzll(static_cast<uint64_t>(rest >> 64)));
        possible &= flag_partners[i];
    }
    std::string base;
    BeginningsOf begins(*this, word);
    return any_ending(word, [&](size_t ending_start, const std::vector<SfxGroup>& groups) {
        // A stem under one suffix begins with the head.
        bool one = begins.may_begin(ending_start);
        // Under a prefix this function tries one suffix only, so without a stem beginning with the
        // head this ending is finished.
        if (!one && required != 0)
            return false;
        std::string_view head = word.substr(0, ending_start);
        std::optional<HashedHead> head_hash;
        for (const SfxGroup& g : groups) {
            // Under a prefix only cross-product rules that can share a stem with it count.
            if (!((required != 0 ? g.cross_flags : g.flags) & possible))
                continue;
            if (!one && !may_take_second_suffix(g, ending_start, begins, suffix_continuations))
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
            FlagMask wanted = possible;
            // Here no stem equals the base. Under a prefix that settles the group; otherwise only
            // rules that may follow another suffix are still worth testing.
            if (!maybe_stem) {
                if (required != 0)
                    continue;
                wanted &= suffix_continuations;
            }
            if (!(wanted & g.flags))
                continue;
            if (!g.strip_valid) {
                base.assign(head);
                base += g.strip;
            }
            TextEnd end = g.strip_valid ? TextEnd(head, g.strip) : TextEnd(base);
            FlagMask matching = 0;
            for (uint32_t r : g.rules) {
                const Affix& rule = suffixes[r];
                // The group test above was coarse. Under a prefix each rule must itself allow the
                // cross product.
                if ((rule.flag_bit & wanted) && (required == 0 || rule.cross) &&
                    end.matches(rule)) {
                    matching |= rule.flag_bit;
                }
            }
            if (!matching)
                continue;
            // For "tries" with the strip y, the head "tr" gives the base "try". It is built only
            // now, when some rule's condition has matched.
            base.assign(head);
            base += g.strip;
            std::optional<FlagMask> set =
                maybe_stem ? lookup_hashed(base, h, excluded) : std::nullopt;
            // The same stem must carry all required flags and the flag of at least one matching
            // rule. With nothing required the first test is always true.
            if (set && (*set & required) == required && (*set & matching))
                return true;
            // A second suffix on a form that already carries one (the direct
            // stem was looked up just above).
            if (required == 0 && (matching & suffix_continuations) &&
                has_suffixed_flag_form(base, matching & suffix_continuations, excluded)) {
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
        // Uses the longest kept length that fits, as the most telling one: a text of 12 bytes is
        // tested by its first 10. Texts under 3 bytes and an empty filter give true, meaning not
        // known.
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
    // Finds the first stem not less than the prefix. In sorted order the stems that begin with the
    // prefix start exactly there, so looking at this one is enough.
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
        // Recovers the ending's number from the address of its groups. This holds only because
        // any_ending passes the element of ending_groups itself and not a copy.
        int32_t reach = ending_reach[static_cast<size_t>(&groups - ending_groups.data())];
        if (two_suffixes && reach > 0) {
            size_t r = static_cast<size_t>(reach);
            // For a head of 9 bytes and a reach of 3, only the first 6 bytes are certain to belong
            // to the stem. When the reach covers the whole head, one byte is left as the lower
            // limit.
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
    // The word must begin with the prefix's text, which the callers test. The view returned points
    // into word or built, so it is good only until built is filled again.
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
bool AffixDict::may_accept(std::string_view word) const {
    // A quick test ahead of check_exact: false means that check_exact refuses the word too, while
    // true only means it may accept it.
    if (word.empty() || word.size() > kMaxWordBytes)
        return false;
    // One walk over the word's endings serves the word and the bases under
    // prefixes without a strip: their endings are the word's that start
    // after the prefix.
    size_t starts[kMaxWordBytes + 1]; // left uninitialized: only count entries are read
    // The starts are distinct and lie between 1 and the word's length, so the array cannot
    // overflow.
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
    for (const Affix& p : prefixes) {
        if (word.size() <= p.add.size() || !starts_with(word, p.add))
            continue;
        std::string_view base = prefix_base(word, p, built);
        if (!p.matches_start(base))
            continue;
        size_t base_cut;
        // The byte after the prefix must begin a character. Otherwise the base's own walk would
        // split characters differently from the walk over the word, and its endings are computed
        // separately.
        if (p.strip.empty() && (static_cast<unsigned char>(word[p.add.size()]) & 0xC0) != 0x80) {
            base_cut = base.size();
            for (size_t k = 0; k < count; ++k) {
                // An ending that starts at or before the prefix's end would leave nothing of the
                // base in front of it. For others the position is shifted: start 6 after a prefix
                // of 2 bytes is 4 in the base.
                if (starts[k] > p.add.size())
                    base_cut = std::min(base_cut, starts[k] - p.add.size());
            }
        } else {
            base_cut = stem_part(base, false);
        }
        if (has_stem_starting(base.substr(0, std::max<size_t>(base_cut, 1))))
            return true;
    }
    return false;
}

bool AffixDict::check_exact(std::string_view word, FlagMask excluded) const {
    if (word.empty() || word.size() > kMaxWordBytes)
        return false;
    // Tries the bare stem, then suffixes, then each prefix. Excluded stems count as absent on
    // every one of these routes.
    if (lookup(word, excluded))
        return true;
    if (check_suffixed(word, 0, excluded))
        return true;
    std::string built;
    for (const Affix& p : prefixes) {
        // The word must be longer than the prefix's text, so a prefix alone is not accepted as a
        // word.
        if (word.size() <= p.add.size() || !starts_with(word, p.add))
            continue;
        std::string_view base = prefix_base(word, p, built);
        if (!p.matches_start(base))
            continue;
        // The stem under the prefix must carry the prefix's flag. When a suffix stands in between,
        // the flag may come from that suffix's continuation instead, which the next test covers.
        if (auto set = lookup(base, excluded); set && (*set & p.flag_bit))
            return true;
        // The stem itself was looked up just above.
        if (has_suffixed_flag_form(base, p.flag_bit, excluded))
            return true;
        // Prefix and suffix both belong to the stem: for "unlocked" the base is "locked", and
        // "lock" must carry the flags of both un and ed, with both rules marked for the cross
        // product.
        if (p.cross && check_suffixed(base, p.flag_bit, excluded))
            return true;
    }
    return false;
}

bool AffixDict::check(std::string_view word, FlagMask excluded) const {
    if (check_exact(word, excluded))
        return true;
    // Capitals are forgiven in one direction only: "Walk" is found through walk and "PARIS"
    // through Paris, but "paris" does not match a stem Paris. Mixed casing has to match as
    // written.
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

std::vector<std::string> AffixDict::forms(std::string_view stem_text) const {
    std::vector<std::string> out;
    auto set = lookup(stem_text, forbidden);
    if (!set)
        return out;
    // The stem comes first in the list. The list may contain repeats when different rules give the
    // same form.
    out.emplace_back(stem_text);
    std::vector<std::string> cross_forms;
    std::vector<std::pair<std::string, FlagMask>> continued;
    for (const Affix& r : suffixes) {
        // The condition alone does not guarantee that the stem ends with the strip, so this is
        // tested before the strip is cut off.
        if (!(*set & r.flag_bit) || !r.matches_end(stem_text) || !ends_with(stem_text, r.strip))
            continue;
        std::string form(stem_text.substr(0, stem_text.size() - r.strip.size()));
        form += r.add;
        out.push_back(form);
        if (r.cross)
            cross_forms.push_back(form);
        if (r.cont)
            continued.emplace_back(form, r.cont);
    }
    // Adds one more suffix at most. These longer forms are not collected for the prefixes below.
    for (const auto& [form, cont] : continued) {
        for (const Affix& s : suffixes) {
            if (!(cont & s.flag_bit) || !s.matches_end(form) || !ends_with(form, s.strip))
                continue;
            out.push_back(form.substr(0, form.size() - s.strip.size()) + s.add);
        }
    }
    for (const Affix& p : prefixes) {
        if (!(*set & p.flag_bit) || !p.matches_start(stem_text) || !starts_with(stem_text, p.strip))
            continue;
        out.push_back(p.add + std::string(stem_text.substr(p.strip.size())));
        if (p.cross) {
            for (const std::string& f : cross_forms) {
                // The suffix may have changed a short stem from its beginning on, so the form must
                // be tested again for the prefix's strip.
                if (starts_with(f, p.strip))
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
    // The iterator refers to this dictionary, which must outlive it. An empty prefix starts at the
    // first stem and yields every one.
    return StemsWithPrefix(*this, std::string(prefix), lo);
}

std::optional<std::string_view> StemsWithPrefix::next() {
    if (pos_ >= dict_->stem_count())
        return std::nullopt;
    std::string_view s = dict_->stem(pos_);
    if (!starts_with(s, prefix_)) {
        // Matching stems are neighbours, so the first mismatch ends the series. Moving to the end
        // makes later calls return nothing at once.
        pos_ = dict_->stem_count();
        return std::nullopt;
    }
    ++pos_;
    return s;
}

} // namespace scribola_proof::affix
