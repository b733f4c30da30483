// The list tables: one definition per list, one instance per override, the
// instances numbered as paragraphs refer to them.
#include <algorithm>

#include "core_base/text.hpp"
#include "internal.hpp"

namespace scribola_docbin::list {

using scribola_doc::Numbering;

// Reads one level at `off` and returns it with the number of bytes it takes up. Levels lie back to
// back with no table of their places, so callers add that length to find the next one.
std::optional<std::pair<RawLvl, std::size_t>> read_lvl(std::string_view t, std::uint64_t off) {
    // The fixed part is 28 bytes, so every field read up to `cb_papx` is in range once this
    // passes.
    if (!bin::fits(t, off, 28))
        return std::nullopt;
    RawLvl r;
    // A negative start or one past 0x7FFF reads as 0x7FFF, as in the
    // overrides' start values.
    const std::int32_t start = bin::i32(t, off);
    r.start = start < 0 || start > 0x7FFF ? 0x7FFF : std::uint32_t(start);
    r.nfc = bin::u8(t, off + 4);
    r.flags = bin::u8(t, off + 5);
    r.jc = r.flags & 3;
    // These bytes are one-based positions in the level's text where a level number belongs;
    // level_from_raw looks them up with `i + 1`.
    for (std::size_t i = 0; i < 9; ++i)
        r.placeholders[i] = bin::u8(t, off + 6 + i);
    r.follow = bin::u8(t, off + 15);
    // The two lengths are stored in the opposite order to the data: the paragraph bytes, whose
    // length comes second, lie first after the fixed part.
    const std::uint8_t cb_chpx = bin::u8(t, off + 24), cb_papx = bin::u8(t, off + 25);
    std::uint64_t pos = off + 28;
    if (bin::fits(t, pos, cb_papx))
        r.papx = std::string(t.substr(pos, cb_papx));
    pos += cb_papx;
    if (bin::fits(t, pos, cb_chpx))
        r.chpx = std::string(t.substr(pos, cb_chpx));
    pos += cb_chpx;
    if (!bin::fits(t, pos, 2))
        return std::nullopt;
    const std::size_t cch = std::min<std::size_t>(bin::u16(t, pos), 64);
    if (!bin::fits(t, pos + 2, 2 * cch))
        return std::nullopt;
    for (std::size_t i = 0; i < cch; ++i)
        r.text.push_back(static_cast<char16_t>(bin::u16(t, pos + 2 + 2 * i)));
    // The length follows from the parts: 4 paragraph bytes, 6 character bytes and 2 text units
    // give 28 + 4 + 6 + 2 + 4 = 44.
    return std::pair{std::move(r), std::size_t(28) + cb_papx + cb_chpx + 2 + 2 * cch};
}

// Turns a raw level into the document's form. It serves the lists' own levels and the overrides
// alike, so read_lists can compare the two results. `index` is zero-based and matters only for the
// default indent.
Numbering::Level level_from_raw(const RawLvl& raw, int index, const Fonts& fonts) {
    Numbering::Level lv;
    std::u16string text;
    for (std::size_t i = 0; i < raw.text.size(); ++i) {
        char16_t u = raw.text[i];
        // A unit counts as a level number only if it is at most 8 and its position is listed. Text
        // {0, '.'} with 1 among the placeholders becomes "%1.", since unit 0 stands for the first
        // level.
        const bool placeholder =
            u <= 8 && std::find(raw.placeholders.begin(), raw.placeholders.end(), std::uint8_t(i + 1)) !=
                          raw.placeholders.end();
        if (placeholder) {
            text.push_back(u'%');
            text.push_back(static_cast<char16_t>(u'1' + u));
            continue;
        }
        // Units in the range 0xF000 to 0xF0FF are reduced to their low byte first, so that the
        // switch below can match them: 0xF0B7 becomes 0xB7 and then the bullet 0x2022.
        if (u >= 0xF000 && u <= 0xF0FF)
            u = u & 0xFF;
        switch (u) {
        case 0x6F: u = 0x25CB; break;
        case 0x77:
        case 0x78: u = 0x25CF; break;
        case 0xA7: u = 0x25AA; break;
        case 0xB7: u = 0x2022; break;
        default: break;
        }
        text.push_back(u);
    }
    lv.text.clear();
    // The level's text is its label: a numbered level without text shows
    // none, whatever its number format; a bullet level without text keeps
    // a plain bullet.
    if (raw.text.empty() && raw.nfc == 23)
        lv.text = "\xE2\x80\xA2";
    else
        core_base::text::utf16_append(lv.text, text);
    ParaProps p;
    // Only the paragraph properties of group 1 are applied; others in these bytes are passed over.
    fmt::for_each_sprm(raw.papx, [&](const fmt::Sprm& s) {
        if (s.sgc() == 1)
            fmt::apply_para_sprm(p, s);
    });
    // Without an indent of its own a level gets 18 per step, so index 2 gives 54. Both branches
    // stay at or below 1000.
    lv.indent = p.indent_left ? std::clamp(*p.indent_left, 0.0f, 1000.0f)
                              : std::min(float(index + 1) * 18.0f, 1000.0f);
    // The hanging indent is the first line's indent with its sign turned: -18 gives 18, while a
    // positive first-line indent clamps to 0.
    lv.hanging = p.indent_first ? std::clamp(-*p.indent_first, 0.0f, 1000.0f) : 18.0f;
    CharProps c;
    const CharProps empty;
    fmt::apply_char_sprms(c, raw.chpx, empty, fonts);
    lv.chr = std::move(c);
    // Numbering starts at 1 at the lowest, so a stored 0 becomes 1.
    lv.start = raw.start <= 1 ? 1 : raw.start;
    // `nfc` is the index into this table, so the order must not change. Entry 23 is the bullet,
    // the same value tested above for a level without text.
    static constexpr std::string_view names[40] = {
        "decimal", "upperRoman", "lowerRoman", "upperLetter", "lowerLetter", "ordinal",
        "cardinalText", "ordinalText", "hex", "chicago", "ideographDigital", "japaneseCounting",
        "aiueo", "iroha", "decimalFullWidth", "decimalHalfWidth", "japaneseLegal",
        "japaneseDigitalTenThousand", "decimalEnclosedCircle", "decimalFullWidth2", "aiueoFullWidth",
        "irohaFullWidth", "decimalZero", "bullet", "ganada", "chosung", "decimalEnclosedFullstop",
        "decimalEnclosedParen", "decimalEnclosedCircleChinese", "ideographEnclosedCircle",
        "ideographTraditional", "ideographZodiac", "ideographZodiacTraditional", "taiwaneseCounting",
        "ideographLegalTraditional", "taiwaneseCountingThousand", "taiwaneseDigital",
        "chineseCounting", "chineseLegalSimplified", "chineseCountingThousand"};
    // 255 means no number, and 40 to 254, which have no name in the table, fall back to decimal.
    if (raw.nfc == 255)
        lv.format = scribola_doc::NumFormat::None;
    else if (raw.nfc < 40)
        lv.format = scribola_doc::section::num_format_from_ooxml(names[raw.nfc]);
    else
        lv.format = scribola_doc::NumFormat::Decimal;
    lv.align = raw.jc == 1   ? scribola_doc::props::Align::Center
               : raw.jc == 2 ? scribola_doc::props::Align::Right
                             : scribola_doc::props::Align::Left;
    lv.suffix = raw.follow == 1   ? Numbering::LevelSuffix::Space
                : raw.follow == 2 ? Numbering::LevelSuffix::Nothing
                                  : Numbering::LevelSuffix::Tab;
    // This bit is inverted: when it is set, the level does not restart.
    lv.restart = (raw.flags & 0x08) == 0;
    lv.legal = (raw.flags & 0x04) != 0;
    return lv;
}

namespace {

// The offset after `count` LFOLVLs, each followed by its LVL when it has one.
std::uint64_t skip_lfo_levels(std::string_view t, std::uint64_t off, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        if (!bin::fits(t, off, 8))
            return off;
        // The 0x20 bit says that a whole level follows the 8-byte entry. Its size varies, so
        // read_lvl has to parse it even though only the length is used.
        const bool formatting = (bin::u8(t, off + 4) & 0x20) != 0;
        off += 8;
        if (formatting) {
            const auto lvl = read_lvl(t, off);
            if (!lvl)
                return off;
            off += lvl->second;
        }
    }
    return off;
}

} // namespace

// Works in two passes. The first builds an abstract list for each definition; the second walks the
// instances, ties each to its definition by `lsid`, and appends a changed copy of the list where
// overrides make a difference.
std::pair<std::vector<Numbering::AbstractNum>, std::vector<Numbering::Num>>
read_lists(std::string_view t, const Fib& fib, const Fonts& fonts) {
    std::vector<Numbering::AbstractNum> abstracts;
    std::vector<Numbering::Num> nums;
    if (!fib.has(147))
        return {};
    const std::uint32_t fc = fib.word(146);
    if (!bin::fits(t, fc, 2))
        return {};
    const std::uint16_t count = bin::u16(t, fc);
    // A count outside 1 to 2000 gives no lists and no instances at all.
    if (count < 1 || count > 2000)
        return {};
    struct ListDef {
        std::int32_t lsid;
        std::vector<RawLvl> levels;
    };
    std::vector<ListDef> defs;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t at = std::uint64_t(fc) + 2 + 28 * k;
        ListDef d;
        // An entry that doesn't fit gets -1 for its id, the same value an unreadable instance gets
        // below.
        d.lsid = bin::fits(t, at, 4) ? bin::i32(t, at) : -1;
        // Bit 0 marks a list with a single level; otherwise nine levels are expected.
        const bool simple = at + 26 < t.size() && (bin::u8(t, at + 26) & 1);
        d.levels.resize(simple ? 1 : 9);
        defs.push_back(std::move(d));
    }
    // The levels of all lists come after the last definition, not between them. With `fc` 100 and
    // 3 definitions they begin at 100 + 2 + 84 = 186.
    std::uint64_t pos = std::uint64_t(fc) + 2 + 28 * std::uint64_t(count);
    bool stopped = false;
    for (auto& d : defs) {
        // Once a level can't be read, the place of everything after it is unknown, so all later
        // lists are left without levels.
        if (stopped) {
            d.levels.clear();
            continue;
        }
        for (std::size_t l = 0; l < d.levels.size(); ++l) {
            auto lvl = read_lvl(t, pos);
            if (!lvl) {
                // The levels already read are kept; only the failed one and those after it go.
                d.levels.resize(l);
                stopped = true;
                break;
            }
            d.levels[l] = std::move(lvl->first);
            pos += lvl->second;
        }
    }
    for (std::size_t k = 0; k < defs.size(); ++k) {
        Numbering::AbstractNum a;
        // An abstract list's id equals its index, both here and for the copies appended below.
        // `def_index` relies on `defs` and `abstracts` sharing their order.
        a.id = static_cast<std::uint32_t>(k);
        for (std::size_t l = 0; l < defs[k].levels.size(); ++l)
            a.levels.push_back(level_from_raw(defs[k].levels[l], int(l), fonts));
        abstracts.push_back(std::move(a));
    }
    // Without an instance table the lists are still returned, with no instances.
    if (!fib.has(149) || fib.word(149) == 0)
        return {std::move(abstracts), std::move(nums)};
    const std::uint32_t lfc = fib.word(148);
    if (!bin::fits(t, lfc, 4))
        return {std::move(abstracts), std::move(nums)};
    const std::int32_t mac_raw = bin::i32(t, lfc);
    // A negative count is read as the cap of 2000.
    const std::size_t mac = mac_raw < 0 ? 2000 : std::min<std::size_t>(std::size_t(mac_raw), 2000);
    // The override data follows the 16-byte instance entries: `lfc` 500 with 2 entries puts it at
    // 500 + 4 + 32 = 536. From here `data` must move past each instance's share, used or not.
    std::uint64_t data = std::uint64_t(lfc) + 4 + 16 * std::uint64_t(mac);
    for (std::size_t i = 0; i < mac; ++i) {
        const std::uint64_t at = std::uint64_t(lfc) + 4 + 16 * i;
        const std::int32_t lsid = bin::fits(t, at, 4) ? bin::i32(t, at) : -1;
        const std::size_t clfolvl = bin::u8(t, at + 12);
        // If two definitions carry the same id, the first one is taken.
        const auto def = std::find_if(defs.begin(), defs.end(), [&](const ListDef& d) { return d.lsid == lsid; });
        if (def == defs.end()) {
            // An instance without a list yields nothing, but its data is still stepped over so
            // that the next instance reads from the right place.
            data = skip_lfo_levels(t, data + 4, clfolvl);
            continue;
        }
        data += 4;
        Numbering::Num num;
        // Ids follow the place in the table, counted from 1. Skipped instances leave gaps, which
        // keeps the numbers that paragraphs use correct.
        num.id = static_cast<std::uint32_t>(i + 1);
        std::vector<std::pair<std::uint8_t, RawLvl>> overrides;
        // At most nine overrides are kept; with 12, the last 3 are skipped after the loop.
        const std::size_t read = std::min<std::size_t>(clfolvl, 9);
        bool cut = false;
        for (std::size_t k = 0; k < read; ++k) {
            if (!bin::fits(t, data, 8)) {
                cut = true;
                break;
            }
            const std::int32_t start = bin::i32(t, data);
            const std::uint8_t f = bin::u8(t, data + 4);
            // Four bits can name levels up to 15, so the loops below check the level against the
            // list's size before using it.
            const auto level = static_cast<std::uint8_t>(f & 0x0F);
            data += 8;
            std::optional<RawLvl> lvl;
            if (f & 0x20) {
                auto r = read_lvl(t, data);
                if (!r) {
                    cut = true;
                    // Leaving here also drops this entry's start value, as that is recorded only
                    // after its level has been read.
                    break;
                }
                data += r->second;
                lvl = std::move(r->first);
            }
            if (f & 0x10)
                num.start_overrides.emplace_back(
                    level, start < 0 || start > 0x7FFF ? 0x7FFF : std::uint32_t(start));
            if (lvl)
                overrides.emplace_back(level, std::move(*lvl));
        }
        if (!cut && clfolvl >= 10)
            data = skip_lfo_levels(t, data, clfolvl - 9);
        const std::size_t def_index = static_cast<std::size_t>(def - defs.begin());
        num.abstract_id = static_cast<std::uint32_t>(def_index);
        // An override that changes a level's look or start makes the
        // instance a list of its own, counted apart and starting where its
        // levels say; one that repeats the list's own levels keeps to the
        // list, whose numbering it restarts only where it is first used.
        Numbering::AbstractNum copy = abstracts[def_index];
        // Whole levels are replaced first and start values set afterwards, so a start override
        // wins over the start in the replacing level.
        for (const auto& [level, lvl] : overrides)
            if (level < copy.levels.size())
                copy.levels[level] = level_from_raw(lvl, level, fonts);
        for (const auto& [level, start] : num.start_overrides)
            if (level < copy.levels.size())
                copy.levels[level].start = std::max<std::uint32_t>(start, 1);
        if (!(copy.levels == abstracts[def_index].levels)) {
            // The id is taken before the push, when the size is still the index the copy will
            // have.
            copy.id = static_cast<std::uint32_t>(abstracts.size());
            num.abstract_id = copy.id;
            abstracts.push_back(std::move(copy));
        }
        nums.push_back(std::move(num));
    }
    return {std::move(abstracts), std::move(nums)};
}

} // namespace scribola_docbin::list
