/*
 * Reads TrueType and OpenType files and collections from bytes in memory, and packs tables into a
 * minimal font. open_face checks the header and directory once; Face::table then finds a table,
 * and the readers for names, OS/2, fvar and cmap parse the bytes they are handed. Face and Cmap
 * hold views, so the file's bytes must outlive both. Tables may be cut short or carry wrong
 * counts, and the readers then give an empty result or the part that fits.
 */
#include "scribola_fonts/sfnt.hpp"

#include <unicode/ucnv.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cstring>

#include "core_base/text.hpp"

namespace scribola_fonts::sfnt {

uint16_t u16(std::string_view d, size_t at) {
    return core_base::bytes::be16_or0(d, at);
}
int16_t i16(std::string_view d, size_t at) { return int16_t(u16(d, at)); }
uint32_t u32(std::string_view d, size_t at) {
    return core_base::bytes::be32_or0(d, at);
}

namespace {
bool sfnt_version_ok(uint32_t v) {
    return v == 0x00010000u || v == tag("true") || v == tag("OTTO");
}
} // namespace

uint32_t face_count(std::string_view file) {
    if (file.size() < 12) return 0;
    uint32_t v = u32(file, 0);
    if (v == tag("ttcf")) {
        // The count is 64-bit so that 4 * n cannot overflow. A collection of 2 needs 12 + 8 = 20
        // bytes; a shorter one counts as having no faces.
        uint64_t n = u32(file, 8);
        return 12 + 4 * n <= file.size() ? uint32_t(n) : 0;
    }
    return sfnt_version_ok(v) ? 1 : 0;
}

std::optional<Face> open_face(std::string_view file, uint32_t index) {
    if (file.size() < 12) return std::nullopt;
    uint64_t off = 0;
    if (u32(file, 0) == tag("ttcf")) {
        uint64_t n = u32(file, 8);
        if (index >= n || 12 + 4 * (uint64_t(index) + 1) > file.size()) return std::nullopt;
        off = u32(file, 12 + 4 * size_t(index));
    } else if (index != 0) {
        return std::nullopt;
    }
    if (off + 12 > file.size() || !sfnt_version_ok(u32(file, off))) return std::nullopt;
    uint16_t n = u16(file, off + 4);
    // With the whole directory known to fit, Face::table and Face::has can read its records
    // without further tests.
    if (off + 12 + 16 * uint64_t(n) > file.size()) return std::nullopt;
    return Face{file, size_t(off + 12), n};
}

// The first record with the tag decides. A table that reaches past the end of the file comes back
// empty, just like a missing one; has tells the two apart.
std::string_view Face::table(uint32_t t) const {
    for (uint16_t i = 0; i < num_tables; ++i) {
        size_t rec = directory + 16 * size_t(i);
        if (u32(file, rec) != t) continue;
        uint64_t off = u32(file, rec + 8), len = u32(file, rec + 12);
        if (off + len > file.size()) return {};
        return file.substr(off, len);
    }
    return {};
}

bool Face::has(uint32_t t) const {
    for (uint16_t i = 0; i < num_tables; ++i)
        if (u32(file, directory + 16 * size_t(i)) == t) return true;
    return false;
}

// Lays out a 12-byte header, a 16-byte record per table and then the tables in the given order.
// Checksums and the header's search fields stay 0, which open_face does not look at.
std::string build_sfnt(const std::vector<std::pair<uint32_t, std::string>>& tables) {
    std::string out;
    auto put16 = [&](uint32_t v) {
        out.push_back(char(v >> 8));
        out.push_back(char(v));
    };
    auto put32 = [&](uint64_t v) {
        if (v > 0xFFFFFFFFull) v = 0;
        put16(uint32_t(v >> 16) & 0xFFFF);
        put16(uint32_t(v) & 0xFFFF);
    };
    put32(0x00010000);
    put16(tables.size() > 65535 ? 0 : uint32_t(tables.size()));
    put16(0);
    put16(0);
    put16(0);
    size_t count = tables.size() > 65535 ? 0 : tables.size();
    uint64_t off = 12 + 16 * uint64_t(count);
    for (size_t i = 0; i < count; ++i) {
        put32(tables[i].first);
        put32(0);
        put32(off);
        put32(tables[i].second.size());
        // Offsets advance by the padded length, and the loop below must pad the same way: with
        // tables of 5 and 8 bytes the first starts at 12 + 32 = 44 and the second at 44 + 8 = 52.
        off += (tables[i].second.size() + 3) & ~size_t(3);
    }
    for (size_t i = 0; i < count; ++i) {
        out += tables[i].second;
        out.append((4 - tables[i].second.size() % 4) % 4, '\0');
    }
    return out;
}

namespace {

std::string mac_roman_to_utf8(std::string_view s) {
    // A Mac Roman byte becomes at most three bytes of UTF-8, and one more leaves room for the
    // terminator, which len does not count.
    std::string out(s.size() * 3 + 1, '\0');
    UErrorCode err = U_ZERO_ERROR;
    int32_t len = ucnv_convert("UTF-8", "macintosh", out.data(), int32_t(out.size()), s.data(),
                               int32_t(s.size()), &err);
    if (U_FAILURE(err)) return {};
    out.resize(size_t(len));
    return out;
}

// Turns a Windows language id into a lower-case language tag, 0x0409 into "en-us". Ids that ICU
// cannot map get a tag with their number, so that they stay distinct and are not taken for
// English.
std::string windows_lang(uint16_t lcid) {
    char buf[64];
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = uloc_getLocaleForLCID(lcid, buf, sizeof buf, &err);
    if (U_FAILURE(err) || n <= 0) return "x-win-" + std::to_string(lcid);
    char tagbuf[64];
    err = U_ZERO_ERROR;
    n = uloc_toLanguageTag(buf, tagbuf, sizeof tagbuf, false, &err);
    if (U_FAILURE(err) || n <= 0) return "x-win-" + std::to_string(lcid);
    std::string t(tagbuf, size_t(n));
    for (char& c : t) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return t;
}

std::string mac_lang(uint16_t id) {
    switch (id) {
    case 0: return "en";
    case 1: return "fr";
    case 2: return "de";
    case 3: return "it";
    case 4: return "nl";
    case 6: return "es";
    case 11: return "ja";
    case 19: return "zh-hant";
    case 23: return "ko";
    case 33: return "zh-hans";
    default: return "x-mac-" + std::to_string(id);
    }
}

} // namespace

std::vector<NameRecord> name_records(std::string_view t) {
    std::vector<NameRecord> out;
    uint16_t format = u16(t, 0), count = u16(t, 2), storage = u16(t, 4);
    if (t.size() < 6 || format > 1) return out;
    size_t recs = 6;
    if (recs + 12 * size_t(count) > t.size()) return out;
    // Format 1 names its languages by tag records after the name records.
    std::vector<std::string> lang_tags;
    if (format == 1) {
        size_t at = recs + 12 * size_t(count);
        uint16_t n = u16(t, at);
        for (uint16_t i = 0; i < n && at + 2 + 4 * size_t(i) + 4 <= t.size(); ++i) {
            uint16_t len = u16(t, at + 2 + 4 * size_t(i)), off = u16(t, at + 4 + 4 * size_t(i));
            size_t start = size_t(storage) + off;
            // A tag outside the table still takes its place as an empty string, because language
            // ids point into this list by position: 0x8001 means entry 1.
            lang_tags.push_back(start + len <= t.size() ? core_base::text::utf16_to_utf8(t.substr(start, len), core_base::text::ByteOrder::Big) : "");
        }
    }
    for (uint16_t i = 0; i < count; ++i) {
        size_t r = recs + 12 * size_t(i);
        NameRecord rec;
        rec.platform = u16(t, r);
        rec.encoding = u16(t, r + 2);
        rec.language = u16(t, r + 4);
        rec.id = u16(t, r + 6);
        uint16_t len = u16(t, r + 8), off = u16(t, r + 10);
        size_t start = size_t(storage) + off;
        if (start > t.size() || t.size() - start < len) continue;
        std::string_view raw = t.substr(start, len);
        if (rec.platform == 0 || (rec.platform == 3 && (rec.encoding == 1 || rec.encoding == 10 ||
                                                        rec.encoding == 0))) {
            rec.text = core_base::text::utf16_to_utf8(raw, core_base::text::ByteOrder::Big);
        } else if (rec.platform == 1 && rec.encoding == 0) {
            rec.text = mac_roman_to_utf8(raw);
        } else {
            continue; // encodings we do not decode
        }
        if (rec.language >= 0x8000 && rec.platform != 1) {
            size_t k = rec.language - 0x8000u;
            rec.lang = k < lang_tags.size() ? lang_tags[k] : "";
            for (char& c : rec.lang) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        } else if (rec.platform == 3) {
            rec.lang = windows_lang(rec.language);
        } else if (rec.platform == 1) {
            rec.lang = mac_lang(rec.language);
        } else {
            rec.lang = "en"; // Unicode-platform names carry no language
        }
        out.push_back(std::move(rec));
    }
    return out;
}

// Expects a lower-case tag. The hyphen matters: "en-gb" is English, "enm" is not.
bool is_english(std::string_view lang) {
    return lang == "en" || lang.substr(0, 3) == "en-";
}

// Picks one text per name id: the best English one, or the first non-empty one in any language if
// there is none. The result is sorted by id, which catalog_face needs for its binary search.
std::vector<std::pair<uint16_t, std::string>> pick_all_names(const std::vector<NameRecord>& records) {
    struct Best {
        const NameRecord* first = nullptr;
        const NameRecord* english = nullptr;
        int rank = 99;
    };
    std::vector<std::pair<uint16_t, Best>> best; // sorted by id
    for (const auto& r : records) {
        if (r.text.empty()) continue;
        auto it = std::lower_bound(best.begin(), best.end(), r.id,
                                   [](const auto& e, uint16_t id) { return e.first < id; });
        if (it == best.end() || it->first != r.id) it = best.insert(it, {r.id, Best{}});
        Best& b = it->second;
        if (!b.first) b.first = &r;
        if (!is_english(r.lang)) continue;
        // Windows US English beats other Windows English, which beats English on other platforms;
        // the starting 99 is worse than all three. On a tie the earlier record stays, since the
        // test below is strict.
        int rank = r.platform == 3 && r.language == 0x0409 ? 0 : r.platform == 3 ? 1 : 2;
        if (rank < b.rank) {
            b.rank = rank;
            b.english = &r;
        }
    }
    std::vector<std::pair<uint16_t, std::string>> out;
    for (auto& [id, b] : best) out.emplace_back(id, (b.english ? b.english : b.first)->text);
    return out;
}

std::optional<Os2> read_os2(std::string_view t) {
    if (t.size() < 78) return std::nullopt;
    Os2 o;
    o.length = t.size();
    o.version = u16(t, 0);
    o.weight_class = u16(t, 4);
    o.fs_selection = u16(t, 62);
    o.typo_ascender = i16(t, 68);
    o.typo_descender = i16(t, 70);
    o.typo_line_gap = i16(t, 72);
    o.win_ascent = u16(t, 74);
    o.win_descent = u16(t, 76);
    // The later fields go by the table's length, not its version: a table of 86 bytes has code
    // pages but no x-height, which needs bytes 86 and 87.
    if (t.size() >= 82) o.code_page_range1 = u32(t, 78);
    if (t.size() >= 88) o.x_height = i16(t, 86);
    if (t.size() >= 90) o.cap_height = i16(t, 88);
    return o;
}

std::optional<Fvar> read_fvar(std::string_view t) {
    if (t.size() < 16) return std::nullopt;
    uint16_t axes_off = u16(t, 4), axis_count = u16(t, 8), axis_size = u16(t, 10);
    uint16_t inst_count = u16(t, 12), inst_size = u16(t, 14);
    // An instance holds a 4-byte head and 4 bytes per axis, so two axes need at least 12. Larger
    // records are accepted, and the loops step by the stated size.
    if (axis_count == 0 || axis_size < 20 || inst_size < 4 + 4 * size_t(axis_count))
        return std::nullopt;
    if (size_t(axes_off) + size_t(axis_count) * axis_size > t.size()) return std::nullopt;
    // 16.16 fixed point: 0x00018000 is 98304, and divided by 65536 gives 1.5.
    auto fixed = [&](size_t at) { return float(int32_t(u32(t, at))) / 65536.0f; };
    Fvar f;
    for (uint16_t i = 0; i < axis_count; ++i) {
        size_t a = axes_off + size_t(i) * axis_size;
        f.axes.push_back({u32(t, a), fixed(a + 4), fixed(a + 8), fixed(a + 12)});
    }
    size_t inst = axes_off + size_t(axis_count) * axis_size;
    for (uint16_t i = 0; i < inst_count; ++i) {
        size_t r = inst + size_t(i) * inst_size;
        // A cut-off instance list keeps the complete instances before the cut.
        if (r + inst_size > t.size()) break;
        Instance in;
        in.subfamily_name_id = u16(t, r);
        for (uint16_t k = 0; k < axis_count; ++k) in.coords.push_back(fixed(r + 4 + 4 * size_t(k)));
        f.instances.push_back(std::move(in));
    }
    return f;
}

std::optional<Cmap> choose_cmap(const Face& face) {
    std::string_view t = face.table(tag("cmap"));
    if (t.size() < 4) return std::nullopt;
    uint16_t n = u16(t, 2);
    std::optional<Cmap> best;
    int best_pref = 0;
    for (uint16_t i = 0; i < n; ++i) {
        size_t r = 4 + 8 * size_t(i);
        if (r + 8 > t.size()) break;
        uint16_t platform = u16(t, r), encoding = u16(t, r + 2);
        int pref = 0;
        // A Windows symbol map ranks above the full Unicode maps, and these above the other
        // accepted ones; 0 means the record is not used. A font with readable (3, 0) and (3, 10)
        // maps therefore uses (3, 0).
        if (platform == 3 && encoding == 0) pref = 3;
        else if ((platform == 0 && encoding == 4) || (platform == 3 && encoding == 10)) pref = 2;
        else if ((platform == 0 && encoding != 4 && encoding != 5) || platform == 2 ||
                 (platform == 3 && encoding == 1))
            pref = 1;
        if (pref == 0) continue;
        uint32_t off = u32(t, r + 4);
        if (off > t.size() || t.size() - off < 4) continue;
        std::string_view sub = t.substr(off);
        uint16_t format = u16(sub, 0);
        size_t len;
        if (format == 4) len = u16(sub, 2);
        else if (format == 12 || format == 13) len = sub.size() >= 8 ? u32(sub, 4) : 0;
        else continue;
        if (len > sub.size()) len = sub.size(); // tolerate a stated length past the table
        sub = sub.substr(0, len);
        // Among records of equal preference the one listed last wins.
        if (pref >= best_pref) {
            best_pref = pref;
            best = Cmap{sub, format, pref == 3};
        }
    }
    return best;
}

uint32_t Cmap::lookup(uint32_t c) const {
    if (format == 4) {
        if (c > 0xFFFF) return 0;
        size_t seg = u16(sub, 6) / 2;
        // Four arrays of seg 16-bit values follow the 14-byte head, with two padding bytes after
        // the first. For two segments they start at 14, 20, 24 and 28, and the table needs 32
        // bytes.
        size_t ends = 14, starts = ends + 2 * seg + 2, deltas = starts + 2 * seg,
               ranges = deltas + 2 * seg;
        if (ranges + 2 * seg > sub.size()) return 0;
        size_t lo = 0, hi = seg;
        // Finds the first segment whose end is not below c, so segments must be sorted by end. c
        // may still lie in the gap before that segment, hence the test against start.
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (u16(sub, ends + 2 * mid) < c) lo = mid + 1;
            else hi = mid;
        }
        if (lo >= seg) return 0;
        uint16_t start = u16(sub, starts + 2 * lo);
        if (c < start) return 0;
        uint16_t delta = u16(sub, deltas + 2 * lo), ro = u16(sub, ranges + 2 * lo);
        // The sum wraps at 16 bits, which lets delta act as a negative number: 0x41 + 0xFFE4 gives
        // glyph 0x25.
        if (ro == 0) return (c + delta) & 0xFFFF;
        // The range offset counts from its own position in the table, so that position is part of
        // the sum. A 0 found there means no glyph and must not have delta added.
        size_t at = ranges + 2 * lo + ro + 2 * size_t(c - start);
        uint16_t g = u16(sub, at);
        return g == 0 ? 0 : (g + delta) & 0xFFFF;
    }
    if (format == 12 || format == 13) {
        uint64_t n = u32(sub, 12);
        // A count too large for the table is cut to the groups that fit: 50 bytes hold (50 - 16) /
        // 12 = 2. min keeps a table under 16 bytes from wrapping below zero.
        if (16 + 12 * n > sub.size()) n = (sub.size() - std::min<size_t>(sub.size(), 16)) / 12;
        size_t lo = 0, hi = size_t(n);
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (u32(sub, 16 + 12 * mid + 4) < c) lo = mid + 1;
            else hi = mid;
        }
        if (lo >= n) return 0;
        size_t g = 16 + 12 * lo;
        uint32_t start = u32(sub, g), glyph = u32(sub, g + 8);
        if (c < start) return 0;
        // Format 12 counts glyphs up along the group, format 13 gives the whole group one glyph.
        // With start 0x100 and glyph 5, 0x102 gives 7 or 5.
        return format == 12 ? glyph + (c - start) : glyph;
    }
    return 0;
}

// Calls f for the codes in table order, including those mapped to glyph 0. False means that the
// budget ran out; a stop asked for by f, or a table too short to read, gives true.
bool Cmap::walk(const std::function<bool(uint32_t, uint32_t)>& f, uint64_t budget) const {
    if (format == 4) {
        size_t seg = u16(sub, 6) / 2;
        size_t ends = 14, starts = ends + 2 * seg + 2, deltas = starts + 2 * seg,
               ranges = deltas + 2 * seg;
        if (ranges + 2 * seg > sub.size()) return true;
        for (size_t i = 0; i < seg; ++i) {
            uint32_t end = u16(sub, ends + 2 * i), start = u16(sub, starts + 2 * i);
            uint16_t delta = u16(sub, deltas + 2 * i), ro = u16(sub, ranges + 2 * i);
            for (uint32_t c = start; c <= end; ++c) {
                // The budget counts calls of f over the whole walk, so overlapping or huge ranges
                // cannot run on: a budget of 3 allows three calls and fails at the fourth.
                if (budget-- == 0) return false;
                uint32_t g;
                if (ro == 0) {
                    g = (c + delta) & 0xFFFF;
                } else {
                    uint16_t raw = u16(sub, ranges + 2 * i + ro + 2 * size_t(c - start));
                    g = raw == 0 ? 0 : (raw + delta) & 0xFFFF;
                }
                if (!f(c, g)) return true;
            }
        }
        return true;
    }
    if (format == 12 || format == 13) {
        uint64_t n = u32(sub, 12);
        if (16 + 12 * n > sub.size()) n = (sub.size() - std::min<size_t>(sub.size(), 16)) / 12;
        for (uint64_t i = 0; i < n; ++i) {
            size_t g = 16 + 12 * size_t(i);
            // The end is clipped to the last Unicode code point, so one bad group cannot span the
            // 32-bit range.
            uint32_t start = u32(sub, g), end = std::min<uint32_t>(u32(sub, g + 4), 0x10FFFF),
                     glyph = u32(sub, g + 8);
            for (uint64_t c = start; c <= end; ++c) {
                if (budget-- == 0) return false;
                uint32_t gl = format == 12 ? uint32_t(glyph + (c - start)) : glyph;
                if (!f(uint32_t(c), gl)) return true;
            }
        }
    }
    return true;
}

} // namespace scribola_fonts::sfnt
