// The style sheet: raw style records, then the model's styles with their
// built-in names, base chains and outline levels.
#include <algorithm>

#include "core_base/case_map.hpp"
#include "core_base/text.hpp"
#include "internal.hpp"

namespace scribola_docbin::stsh {

namespace text = core_base::text;

// Reads the style records out of the Table stream and turns them into the model's style sheet.
// read_stsh pushes one entry per slot, empty ones too, because a record names its base by slot
// number and build_style_sheet follows those numbers as indexes into the same vector. That second
// step skips nameless entries and links styles by id instead, so canonical_name has to shape a
// style's own id and its base reference alike. Properties are flattened along the base chain, and
// heading_level supplies outline levels the modifiers leave out.
Result<std::vector<RawStyle>> read_stsh(std::string_view table, std::uint32_t fc, std::uint32_t lcb) {
    if (!bin::inside(table.size(), fc, lcb))
        return core_base::err(DocbinError::malformed("STSH outside the Table stream"));
    std::vector<RawStyle> out;
    if (lcb <= 3)
        return out;
    const std::string_view s = table.substr(fc, lcb);
    const std::uint16_t cb_stshi = bin::u16(s, 0);
    if (cb_stshi <= 3 || lcb < std::uint32_t(cb_stshi) + 2)
        return out;
    const std::uint16_t cstd = bin::u16(s, 2);
    const std::size_t base = bin::u16(s, 4) == 18 ? 18 : 10;
    const std::size_t slots = std::min<std::size_t>(cstd, 4096);
    std::size_t pos = 2 + std::size_t(cb_stshi);
    while (out.size() < slots && s.size() >= pos + 2) {
        const std::size_t cb = bin::u16(s, pos);
        // The stream's end may cut the last record short. Clipping here keeps pos within s, and
        // the test below decides whether enough is left to use.
        const std::string_view rec = s.substr(pos, std::min(cb + 2, s.size() - pos));
        pos += rec.size();
        RawStyle st;
        // With a base of 10 and cb of 40, at least 12 bytes must be present: the length word and
        // the fixed part. The guard on cb - 2 keeps a length of 1 from wrapping round.
        if (cb == 0 || rec.size() < std::min(cb >= 2 ? cb - 2 : 0, base) + 2) {
            // An empty slot keeps "no base" (4095) rather than style 0:
            // nothing asks an unnamed slot for its base, and none is what
            // it has.
            out.push_back(std::move(st));
            continue;
        }
        const std::string_view std_ = rec.substr(2);
        st.stk = 1;
        if (cb >= 5) {
            st.stk = bin::u8(std_, 2) & 0x0F;
            if (st.stk == 0)
                st.stk = 1;
        }
        // The base shares its word with the low four bits, so 0x0012 gives base 1.
        if (cb >= 6)
            st.istd_base = bin::u16(std_, 2) >> 4;
        const std::size_t cupx = cb >= 8 ? std::min<std::size_t>(bin::u8(std_, 4) & 0x0F, 3) : 0;
        std::size_t cch = 0;
        if (rec.size() >= base + 4) {
            // rec still starts with its length word, which shifts every offset by 2. With base 10
            // and a name of 6 characters, the count is at 12, the text at 14 to 25, two more bytes
            // follow, and the property blocks start at 28.
            cch = std::min<std::size_t>(bin::u16(rec, base + 2), 256);
            if (rec.size() >= base + 4 + 2 * cch)
                st.name = bin::utf16le_text(rec.substr(base + 4, 2 * cch), cch, false);
        }
        std::vector<std::string_view> upx;
        std::size_t at = base + 6 + 2 * cch;
        for (std::size_t k = 0; k < cupx; ++k) {
            if (!bin::fits(rec, at, 2))
                break;
            const std::size_t n = bin::u16(rec, at);
            // A block that runs past the record is kept as an empty view, so the blocks keep their
            // positions, which tell paragraph from character properties below.
            upx.push_back(bin::fits(rec, at + 2, n) ? rec.substr(at + 2, n) : std::string_view{});
            // Blocks start on even distances from the first: a length of 5 moves on by 2 + 5 + 1 =
            // 8 bytes.
            at += 2 + n + (n & 1);
        }
        // A paragraph style has its paragraph block first, led by a two-byte style index that is
        // dropped, then its character block. A character style has its character block first.
        // Other kinds keep neither.
        if (st.stk == 1) {
            if (!upx.empty() && upx[0].size() > 2)
                st.papx = std::string(upx[0].substr(2));
            if (upx.size() > 1)
                st.chpx = std::string(upx[1]);
        } else if (st.stk == 2 && !upx.empty()) {
            st.chpx = std::string(upx[0]);
        }
        out.push_back(std::move(st));
    }
    return out;
}

// Lower case serves for matching the known names. Any other name keeps its own letters except the
// first of each word, so "myStyle two" becomes "MyStyle Two".
std::string canonical_name(std::string_view name) {
    const std::string_view t = text::trim_white_space(name);
    const std::string lower = text::ascii_lower(t);
    static constexpr std::pair<std::string_view, std::string_view> fixed[] = {
        {"normal", "Normal"},
        {"title", "Title"},
        {"subtitle", "Subtitle"},
        {"default paragraph font", "Default Paragraph Font"}};
    for (const auto& [k, v] : fixed)
        if (lower == k)
            return std::string(v);
    // These names take one capital, at the front: "body text 2" becomes "Body text 2", where the
    // general path below would give "Body Text 2".
    for (std::string_view k : {"quote", "body text", "body text 2", "body text 3", "body text indent",
                               "body text indent 2", "body text indent 3"})
        if (lower == k) {
            std::string out = lower;
            out[0] = static_cast<char>(out[0] - 'a' + 'A');
            return out;
        }
    std::string out;
    bool upper = true;
    std::size_t i = 0;
    while (i < t.size()) {
        const std::size_t start = i;
        const auto c0 = static_cast<unsigned char>(t[i]);
        const std::size_t n = core_base::text::utf8_next(t, i) - i;
        i += n;
        const std::string_view ch = t.substr(start, n);
        if (upper && n == 1) {
            // An ASCII letter maps alone; the case tables are not needed
            // (nor paged in) for the names most files hold.
            out += static_cast<char>(c0 >= 'a' && c0 <= 'z' ? c0 - 'a' + 'A' : c0);
        } else if (upper) {
            char32_t cp = c0;
            if (n > 1) {
                // The lead byte gives its low bits and each later byte six more: C3 A9 gives 3,
                // then 3 * 64 + 0x29 = 0xE9.
                cp = c0 & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
                for (std::size_t k = 1; k < n; ++k)
                    cp = (cp << 6) | (static_cast<unsigned char>(ch[k]) & 0x3F);
            }
            text::append_case_mapped(out, cp, text::Case::Upper);
        } else {
            out += ch;
        }
        // A word starts after a plain space and nothing else, so "foo-bar baz" becomes "Foo-bar
        // Baz".
        upper = ch == " ";
    }
    return out;
}

// Returns 1 to 9, or 0 for a name that is no heading. "Heading 3", "heading +3" and "heading 03"
// all give 3; "heading 1 char" gives 0, since what follows the prefix must be digits to the end.
int heading_level(std::string_view name) {
    const std::string lower = text::ascii_lower(text::trim_white_space(name));
    constexpr std::string_view prefix = "heading ";
    if (lower.size() <= prefix.size() || lower.compare(0, prefix.size(), prefix) != 0)
        return 0;
    std::string_view rest = std::string_view(lower).substr(prefix.size());
    if (rest == "+" || rest == "-")
        return 0;
    if (rest.front() == '+')
        rest.remove_prefix(1);
    if (rest.empty())
        return 0;
    int v = 0;
    for (char c : rest) {
        if (c < '0' || c > '9')
            return 0;
        // Holding the value at 100 keeps a long run of digits from overflowing, and 100 is still
        // outside the accepted range.
        v = std::min(v * 10 + (c - '0'), 100);
    }
    return v >= 1 && v <= 9 ? v : 0;
}

scribola_doc::StyleSheet build_style_sheet(const std::vector<RawStyle>& raw, const Fonts& fonts) {
    using scribola_doc::styles::StyleKind;
    scribola_doc::StyleSheet sheet = scribola_doc::StyleSheet::empty();
    if (!fonts.empty())
        sheet.default_chr.font = fonts.front();
    if (!sheet.default_chr.size)
        sheet.default_chr.size = 10;
    const std::size_t n = raw.size();
    // Treats a base as absent when it is the "none" value, the style itself, past the last record
    // or a nameless slot. The last would otherwise leave based_on naming a style that is not in
    // the sheet.
    auto usable_base = [&](std::size_t i) -> std::optional<std::size_t> {
        const std::size_t b = raw[i].istd_base;
        if (b == 4095 || b == i || b >= n || raw[b].name.empty())
            return std::nullopt;
        return b;
    };
    // The sheet holds a style per named record, each a few KiB: no slack.
    sheet.styles.reserve(sheet.styles.size() +
                         static_cast<std::size_t>(std::count_if(raw.begin(), raw.end(),
                                                                [](const RawStyle& r) { return !r.name.empty(); })));
    for (std::size_t i = 0; i < n; ++i) {
        const RawStyle& r = raw[i];
        if (r.name.empty())
            continue;
        scribola_doc::Style st;
        st.id = canonical_name(r.name);
        st.kind = r.stk == 2 ? StyleKind::Character
                  : r.stk == 3 ? StyleKind::Table
                  : r.stk == 4 ? StyleKind::Numbering
                               : StyleKind::Paragraph;
        if (auto b = usable_base(i))
            st.based_on = canonical_name(raw[*b].name);
        // The chain runs from the style towards its root. It stops at a style already in it, so
        // two styles based on each other end the walk, and at 16 links in any case.
        std::vector<std::size_t> chain{i};
        for (std::size_t cur = i; chain.size() < 16;) {
            const auto b = usable_base(cur);
            if (!b || std::find(chain.begin(), chain.end(), *b) != chain.end())
                break;
            chain.push_back(*b);
            cur = *b;
        }
        // Applied from the root down, so a nearer style overrides a farther one: for 5 based on 1
        // based on 0, the order is 0, 1, 5.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const RawStyle& link = raw[*it];
            // A copy, because st.chr changes while the link's modifiers are applied and they are
            // also given the properties as inherited.
            const CharProps before = st.chr;
            fmt::apply_char_sprms(st.chr, link.chpx, before, fonts);
            fmt::for_each_sprm(link.papx, [&](const fmt::Sprm& s) {
                if (s.sgc() == 1)
                    fmt::apply_para_sprm(st.para, s);
            });
        }
        const int level = heading_level(r.name);
        // An outline level set by the style or a base it inherits from wins over the one its name
        // implies. Levels are stored from 0, so "heading 1" gives 0.
        if (st.kind == StyleKind::Paragraph && !st.para.outline_level && level > 0)
            st.para.outline_level = static_cast<std::uint8_t>(level - 1);
        // The shown name may differ from the id: "heading +3" has the id "Heading +3" and the name
        // "Heading 3". Links go by id, so this does not disturb them.
        if (level > 0)
            st.name = "Heading " + std::to_string(level);
        else if (text::ascii_lower(text::trim_white_space(r.name)) == "body text")
            st.name = "Body Text";
        else
            st.name = st.id;
        sheet.styles.push_back(std::move(st));
    }
    return sheet;
}

} // namespace scribola_docbin::stsh
