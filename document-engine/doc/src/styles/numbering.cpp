// List numbering: lists and their levels, new ids, restarts and the list kind
// a level shows.
#include "scribola_doc/numbering.hpp"
#include "core_base/text.hpp"

#include <algorithm>
#include <limits>
#include <string>

namespace scribola_doc {

namespace {

// Reserved as the ceiling for ids and for counts: free_id changes its search once this value is in
// use, and next_label stops counting here so that a number cannot wrap round to 0.
constexpr std::uint32_t max_id = std::numeric_limits<std::uint32_t>::max();

// A new id: the largest in use plus one (or `first` when none is in use);
// past the largest possible id the smallest free one of `first` or more.
template <class Ids> std::optional<std::uint32_t> free_id(const Ids& in_use, std::uint32_t first) {
    // Only an empty set yields `first` directly; otherwise the largest id decides, so {1, 2, 7}
    // gives 8 and the gap at 3 is left alone.
    if (in_use.empty()) return first;
    std::vector<std::uint32_t> ids(in_use.begin(), in_use.end());
    std::sort(ids.begin(), ids.end());
    // Duplicates go, since the gap search below reads the ids as a strictly rising sequence.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.back() < max_id) return ids.back() + 1;
    // Reached when the largest possible id is taken. `want` is the lowest candidate not yet ruled
    // out: with first = 1 and ids 1, 2, 5 and the maximum, it moves 1, 2, 3, and meeting 5 proves
    // that 3 is free.
    std::uint32_t want = first;
    for (std::uint32_t id : ids) {
        if (id < first) continue;
        if (id > want) break;
        if (want == max_id) return std::nullopt;
        want = id + 1;
    }
    if (want == max_id) return std::nullopt;
    return want;
}

// The first instance with the id wins. The pointer leads into `nums`, so adding to that vector may
// leave it dangling; restart() therefore appends only after its last use of the instance.
const Numbering::Num* find_num(const Numbering& n, std::uint32_t id) {
    auto it = std::find_if(n.nums.begin(), n.nums.end(), [&](const auto& x) { return x.id == id; });
    return it == n.nums.end() ? nullptr : &*it;
}

const Numbering::AbstractNum* find_abstract(const Numbering& n, std::uint32_t id) {
    auto it = std::find_if(n.abstracts.begin(), n.abstracts.end(), [&](const auto& x) { return x.id == id; });
    return it == n.abstracts.end() ? nullptr : &*it;
}

// An override replaces the whole level definition; nothing is merged field by field. It is looked
// up first and works without an abstract definition, hence `abs` may be null. Null comes back when
// neither source knows the level.
const Numbering::Level* effective(const Numbering::Num& num, const Numbering::AbstractNum* abs, std::size_t level) {
    for (const auto& [l, def] : num.level_overrides)
        if (l == level) return &def;
    if (abs && level < abs->levels.size()) return &abs->levels[level];
    return nullptr;
}

// The one scalar value of a text of exactly one well-formed character.
std::optional<char32_t> single_char(std::string_view s) {
    if (s.empty()) return std::nullopt;
    const core_base::text::Decoded d = core_base::text::utf8_decode(s, 0);
    // The length test turns away longer texts: a valid first character that does not span all the
    // bytes means more follows.
    if (!d.valid || d.length != s.size()) return std::nullopt;
    return d.c;
}

} // namespace

DocResult<std::uint32_t> Numbering::try_add_levels(std::optional<std::string> name, std::vector<Level> levels) {
    std::vector<std::uint32_t> a, n;
    for (const auto& x : abstracts) a.push_back(x.id);
    for (const auto& x : nums) n.push_back(x.id);
    // Both ids are settled before anything is stored, so a failure leaves the numbering as it was.
    // Instance ids begin at 1 because num 0 stands for "no list" when a paragraph is resolved;
    // abstract ids may begin at 0.
    const auto abs_id = free_id(a, 0);
    const auto num_id = free_id(n, 1);
    if (!abs_id || !num_id) return core_base::err(DocError::invalid("no free list id"));
    AbstractNum def;
    def.id = *abs_id;
    def.name = std::move(name);
    def.levels = std::move(levels);
    abstracts.push_back(std::move(def));
    Num inst;
    inst.id = *num_id;
    inst.abstract_id = *abs_id;
    nums.push_back(std::move(inst));
    return *num_id;
}

// Each call stores a new definition and a new instance, even if a list of the same kind exists;
// find_kind is the way to look for one first.
DocResult<std::uint32_t> Numbering::try_add_list(const numbering::ListKind& kind) {
    return try_add_levels(std::nullopt, numbering::levels_for(kind));
}

// Gives a copy, so later changes to the lists do not reach it. An instance whose abstract
// definition is absent can still answer for the levels it overrides.
std::optional<Numbering::Level> Numbering::level(std::uint32_t num, std::uint8_t lvl) const {
    const Num* inst = find_num(*this, num);
    if (!inst) return std::nullopt;
    const Level* def = effective(*inst, find_abstract(*this, inst->abstract_id), lvl);
    if (!def) return std::nullopt;
    return *def;
}

// Makes a second instance on the same abstract definition. Since Counters keeps its counts per
// abstract definition, a new id alone would number on; the start overrides added below are what
// make each level begin again.
std::optional<std::uint32_t> Numbering::restart(std::uint32_t num) {
    const Num* inst = find_num(*this, num);
    if (!inst) return std::nullopt;
    Num fresh;
    fresh.abstract_id = inst->abstract_id;
    fresh.level_overrides = inst->level_overrides;
    std::vector<std::uint32_t> n;
    for (const auto& x : nums) n.push_back(x.id);
    const auto id = free_id(n, 1);
    if (!id) return std::nullopt;
    fresh.id = *id;
    // The start comes from the definition in force for the new instance, copied level overrides
    // included. Both loop bounds matter: k within `levels` guarantees that effective() finds a
    // definition, and k up to 255 fits the eight-bit level number.
    if (const AbstractNum* abs = find_abstract(*this, inst->abstract_id))
        for (std::size_t k = 0; k < abs->levels.size() && k <= 255; ++k)
            fresh.start_overrides.emplace_back(std::uint8_t(k), effective(fresh, abs, k)->start);
    nums.push_back(std::move(fresh));
    return *id;
}

// Returns the earliest instance in `nums` whose abstract definition has the format and text that
// levels_for gives the kind at level 0. Deeper levels and the instance's own overrides are not
// compared.
std::optional<std::uint32_t> Numbering::find_kind(const numbering::ListKind& kind) const {
    const Level first = numbering::levels_for(kind).front();
    for (const auto& inst : nums) {
        const AbstractNum* abs = find_abstract(*this, inst.abstract_id);
        if (abs && !abs->levels.empty() && abs->levels[0].format == first.format && abs->levels[0].text == first.text)
            return inst.id;
    }
    return std::nullopt;
}

namespace numbering {

// Names match exactly, case included. A text that is none of them but is one character long
// becomes a custom bullet, so "-" gives a list with that mark, while "--" and the empty text give
// nothing.
std::optional<ListKind> ListKind::parse(std::string_view t) {
    if (t == "bullet") return ListKind(Bullet);
    if (t == "number" || t == "numbered") return ListKind(Numbered);
    if (t == "numberedParen") return ListKind(NumberedParen);
    if (t == "outline") return ListKind(Outline);
    if (t == "upperLetter") return ListKind(UpperLetter);
    if (t == "lowerLetter") return ListKind(LowerLetter);
    if (t == "lowerLetterDot") return ListKind(LowerLetterDot);
    if (t == "lowerRoman") return ListKind(LowerRoman);
    if (t == "legal" || t == "multilevel") return ListKind(Legal);
    if (auto c = single_char(t)) return ListKind(BulletChar, *c);
    return std::nullopt;
}

std::vector<Numbering::Level> levels_for(const ListKind& kind) {
    using F = NumFormat;
    static const char32_t bullets[3] = {0x2022, 0x25CB, 0x25AA};
    // Formats repeat every three levels: i = 0, 3 and 6 take a, i = 1, 4 and 7 take b, the others
    // c.
    auto by3 = [](F a, F b, F c, std::size_t i) { return i % 3 == 0 ? a : i % 3 == 1 ? b : c; };
    std::vector<Numbering::Level> out(9);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto& l = out[i];
        // Placeholders count levels from 1, so level index 0 writes "%1"; next_label takes the 1
        // off again.
        const std::string n = std::to_string(i + 1);
        l.indent = 36.0f * float(i + 1);
        l.hanging = 18;
        switch (kind.tag) {
        case ListKind::Bullet:
        case ListKind::BulletChar: {
            // The chosen character marks the top level alone; deeper levels fall back to the
            // built-in bullets, starting at bullets[1] for level index 1.
            const char32_t c = kind.tag == ListKind::BulletChar && i == 0 ? kind.chr : bullets[i % 3];
            l.format = F::Bullet;
            l.text.clear();
            core_base::text::utf8_append(l.text, c);
            // The font follows the character: the three built-in bullets get one, other characters
            // from 0x80 up get a symbol font, and those below 0x80, like 0x2013, keep the font
            // unset.
            if (c == 0x2022 || c == 0x25AA || c == 0x25CB) l.chr.font = "Arial";
            else if (c >= 0x80 && c != 0x2013) l.chr.font = "Segoe UI Symbol";
            break;
        }
        case ListKind::Numbered:
        case ListKind::NumberedParen:
            l.text = "%" + n + (kind.tag == ListKind::Numbered ? "." : ")");
            l.format = by3(F::Decimal, F::LowerLetter, F::LowerRoman, i);
            break;
        case ListKind::Outline: {
            static const F outline[5] = {F::UpperRoman, F::UpperLetter, F::Decimal, F::LowerLetter, F::LowerRoman};
            l.text = "%" + n + ".";
            l.format = i < 5 ? outline[i] : F::Decimal;
            break;
        }
        case ListKind::UpperLetter:
            l.text = "%" + n + ".";
            l.format = by3(F::UpperLetter, F::LowerLetter, F::LowerRoman, i);
            break;
        case ListKind::LowerLetter:
        case ListKind::LowerLetterDot:
            l.text = "%" + n + (kind.tag == ListKind::LowerLetter ? ")" : ".");
            l.format = by3(F::LowerLetter, F::LowerRoman, F::Decimal, i);
            break;
        case ListKind::LowerRoman:
            l.text = "%" + n + ".";
            l.format = by3(F::LowerRoman, F::LowerLetter, F::Decimal, i);
            break;
        case ListKind::Legal:
            l.text.clear();
            // Each level shows the whole path down to itself: level index 2 gets "%1.%2.%3.".
            for (std::size_t k = 1; k <= i + 1; ++k) l.text += "%" + std::to_string(k) + ".";
            l.format = F::Decimal;
            // Replaces the indents set before the switch, as the labels grow with depth: level
            // index 2 gets 18 + 50 = 68 with a hanging part of 18 + 14 = 32.
            l.indent = 18.0f + 25.0f * float(i);
            l.hanging = 18.0f + 7.0f * float(i);
            break;
        }
    }
    return out;
}

// Advances the counters and builds the label in one step, so call it once for each numbered
// paragraph, in document order. Unknown instances, absent definitions and levels of format None
// return before any counter changes.
std::optional<std::pair<std::string, Numbering::Level>> Counters::next_label(const Numbering& numbering,
                                                                             std::uint32_t num, std::uint8_t level) {
    const Numbering::Num* inst = find_num(numbering, num);
    if (!inst) return std::nullopt;
    const Numbering::AbstractNum* abs = find_abstract(numbering, inst->abstract_id);
    if (!abs) return std::nullopt;
    // Levels past 8 are treated as level 8, the last of the nine that the counters keep.
    const std::size_t l = std::min<std::size_t>(level, 8);
    const Numbering::Level* found = effective(*inst, abs, l);
    if (!found) return std::nullopt;
    Numbering::Level def = *found;
    if (def.format == NumFormat::None) return std::nullopt;
    // Keyed by the abstract definition, so instances that share one continue each other's numbers
    // unless a start override steps in.
    auto& count = counts[abs->id];
    auto& flag = flags[abs->id];
    // An instance whose first paragraph stands below some of its levels
    // began inside the list: the start overrides of those higher levels are
    // passed by and the list numbers on there.
    const auto begun = seen.lower_bound({num, 0});
    if (begun == seen.end() || begun->first != num)
        for (std::size_t j = 0; j < l; ++j) seen.insert({num, std::uint8_t(j)});
    // The insertion succeeds only the first time this instance meets the level, so a start
    // override acts once. If the shared count stands at 5 and the override says 1, the level is
    // marked as not started with 1 pending, and this paragraph gets 1, not 6.
    if (seen.insert({num, std::uint8_t(l)}).second) {
        for (const auto& [ol, start] : inst->start_overrides)
            if (ol == l) {
                count[l] = 0;
                flag[l] = LevelFlags{start, false};
                break;
            }
    }
    // A higher level not numbered yet counts as numbered at its start, as its
    // number shows in this label: the next paragraph on that level follows it.
    for (std::size_t j = 0; j < l; ++j)
        if (!flag[j].started)
            if (const Numbering::Level* dj = effective(*inst, abs, j); dj && dj->format != NumFormat::None) {
                count[j] = flag[j].pending_start.value_or(dj->start);
                flag[j] = LevelFlags{std::nullopt, true};
            }
    // The first number is the start itself, with no step added; later ones add one and stay at the
    // maximum once there.
    if (flag[l].started) count[l] = count[l] == max_id ? max_id : count[l] + 1;
    else count[l] = flag[l].pending_start.value_or(def.start);
    flag[l].pending_start.reset();
    flag[l].started = true;
    for (std::size_t k = l + 1; k < 9; ++k) {
        const Numbering::Level* d = effective(*inst, abs, k);
        // Deeper levels begin again after this paragraph unless their definition says otherwise.
        // With restart_after = 1, a paragraph on level index 0 resets the deeper level (0 >= 1 is
        // false), while one on level index 1 leaves it counting.
        const bool keep = d && (!d->restart || (d->restart_after && l >= *d->restart_after));
        if (!keep) count[k] = 0, flag[k] = LevelFlags{};
    }
    // A bullet's text is used as it stands, so a "%" in it is not a placeholder. The counters
    // above have already moved on.
    if (def.format == NumFormat::Bullet) return std::pair{def.text, def};
    std::string label;
    const std::string& t = def.text;
    std::size_t i = 0, chars = 0;
    auto char_len = [&](std::size_t at) { return core_base::text::utf8_next(t, at) - at; };
    // At most 64 characters of the level text are read, a placeholder such as "%1" counting as two
    // of them.
    while (i < t.size() && chars < 64) {
        if (t[i] != '%') {
            const std::size_t n = char_len(i);
            label.append(t, i, n);
            i += n, ++chars;
            continue;
        }
        ++i, ++chars;
        if (i >= t.size() || chars >= 64) {
            label += '%';
            break;
        }
        // A "%" without a digit is plain text. In "%%1" the first one is written out and the
        // second starts a placeholder, giving "%" and then the number.
        if (t[i] < '0' || t[i] > '9') {
            label += '%';
            continue; // the next character is read on its own
        }
        // "%1" to "%9" mean level indexes 0 to 8, and "%0" is read like "%1".
        const std::size_t j = t[i] == '0' ? 0 : std::size_t(t[i] - '1');
        ++i, ++chars;
        const Numbering::Level* dj = effective(*inst, abs, j);
        // A level that has not started shows the start it would have, or 1 when it has no
        // definition.
        const std::uint32_t value = flag[j].started ? count[j] : dj ? dj->start : 1;
        NumFormat f = dj ? dj->format : NumFormat::Decimal;
        // A legal label turns the numbers into decimals whatever format their levels use: a Roman
        // II from level index 0 shows as 2. DecimalZero is left alone.
        if (def.legal && f != NumFormat::DecimalZero) f = NumFormat::Decimal;
        label += section::format(f, value);
        // Measured in bytes after each number, this stops formats that write long numbers from
        // growing the label much further.
        if (label.size() > 256) break;
    }
    return std::pair{std::move(label), std::move(def)};
}

} // namespace numbering

} // namespace scribola_doc

namespace scribola_doc {

// Out of line, so that the files using these records do not each compile them.
Numbering::Numbering() = default;
Numbering::Numbering(const Numbering&) = default;
Numbering::Numbering(Numbering&&) noexcept = default;
Numbering& Numbering::operator=(const Numbering&) = default;
Numbering& Numbering::operator=(Numbering&&) noexcept = default;
Numbering::~Numbering() = default;
bool Numbering::operator==(const Numbering&) const = default;
bool Numbering::Level::operator==(const Level&) const = default;
bool Numbering::AbstractNum::operator==(const AbstractNum&) const = default;
bool Numbering::Num::operator==(const Num&) const = default;

// Instantiates the copy-on-write handle's members here, where Numbering is a complete type.
template class Cow<Numbering>;

} // namespace scribola_doc
