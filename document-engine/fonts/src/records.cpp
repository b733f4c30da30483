// Catalogue records of font files: names, styles and named instances.
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/sfnt.hpp"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core_base/text.hpp"
#include <algorithm>
#include <set>

namespace scribola_fonts::fontdb {

using namespace sfnt;

// Folds only ASCII letters, by adding 32, so "BOLD" matches "bold" while "É" and "é" stay
// different. Names of different byte length never match.
bool name_match(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Reduces a style name to its letters and numeric characters in lower case, so that spaces and
// hyphens make no difference: "Semi-Bold Italic" becomes "semibolditalic". Ill-formed UTF-8 is
// dropped.
std::string style_key(std::string_view style) {
    icu::UnicodeString kept;
    int32_t i = 0, n = int32_t(style.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(style.data(), i, n, c);
        if (c < 0) continue;
        if (u_isUAlphabetic(c) || u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
            u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE)
            kept.append(c);
    }
    // The root locale keeps the key the same on every system; under Turkish rules "I" would lower
    // to a dotless letter and "ITALIC" would not be found.
    kept.toLower(icu::Locale::getRoot());
    std::string out;
    kept.toUTF8String(out);
    return out;
}

// The order of the tests matters, because the key is searched for substrings: "Extra Light" gives
// "extralight", which also contains "light", so the compound words come before the plain ones. A
// style with none of the words gets 400.
float style_weight(std::string_view style) {
    std::string k = style_key(style);
    auto has = [&](const char* w) { return k.find(w) != std::string::npos; };
    if (has("extralight") || has("ultralight")) return 200;
    if (has("semibold") || has("demibold")) return 600;
    if (has("extrabold") || has("ultrabold")) return 800;
    if (has("hairline") || has("thin")) return 100;
    if (has("light")) return 300;
    if (has("medium")) return 500;
    if (has("bold")) return 700;
    if (has("black") || has("heavy")) return 900;
    return 400;
}

// "it" counts only as the whole key, since as a substring it would also be found in words such as
// "titling".
bool style_italic(std::string_view style) {
    std::string k = style_key(style);
    return k.find("italic") != std::string::npos || k.find("oblique") != std::string::npos ||
           k == "it";
}

// Appends to the family the style words other than the five listed here, compared without ASCII
// case: "Foo" with "Light Italic" gives "Foo Light", with "Bold Italic" just "Foo". Anything from
// a '{' on is ignored.
std::string word_family_of(std::string_view family, std::string_view style) {
    std::string_view s = style.substr(0, style.find('{'));
    std::string out(family);
    bool any = false;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
        size_t j = i;
        while (j < s.size() && !(s[j] == ' ' || (s[j] >= '\t' && s[j] <= '\r'))) ++j;
        if (j > i) {
            std::string_view w = s.substr(i, j - i);
            if (!name_match(w, "bold") && !name_match(w, "italic") && !name_match(w, "normal") &&
                !name_match(w, "oblique") && !name_match(w, "regular")) {
                out += ' ';
                out += w;
                any = true;
            }
        }
        i = j;
    }
    return any ? out : std::string(family);
}

namespace {

// The face's cmap maps all three of 中, 国 and 日.
bool maps_cjk_probe(const Face& face) {
    auto cmap = choose_cmap(face);
    if (!cmap) return false;
    return cmap->lookup(0x4E2D) && cmap->lookup(0x56FD) && cmap->lookup(0x65E5);
}

} // namespace

bool face_is_east_asian(const Face& face) {
    std::string_view os2 = face.table(tag("OS/2"));
    // The code page bits are read only from a table of nonzero version and at least 82 bytes; if
    // they are absent or all zero, the cmap decides. The mask covers bits 17 to 21, the Japanese,
    // Chinese and Korean code pages.
    if (os2.size() >= 82 && u16(os2, 0) != 0 && u32(os2, 78) != 0)
        return (u32(os2, 78) & 0x003E0000u) != 0;
    return maps_cjk_probe(face);
}

// Gives one record per distinctly named fvar instance, or a single record for the face itself when
// there is none. A face without a family name gives no records.
std::vector<FaceRecord> catalog_face(const Face& face, uint32_t index) {
    std::vector<FaceRecord> out;
    auto names = name_records(face.table(tag("name")));
    // Named instances may be many: look names up in a table made once.
    auto picked = pick_all_names(names);
    // The binary search relies on pick_all_names returning its pairs sorted by id. A missing id
    // gives an empty string, which the code below treats as absent.
    auto name_of = [&](uint16_t id) {
        auto it = std::lower_bound(picked.begin(), picked.end(), id,
                                   [](const auto& e, uint16_t k) { return e.first < k; });
        return it != picked.end() && it->first == id ? it->second : std::string();
    };
    // Ids 16 and 17 hold the typographic family and style; ids 1 and 2, the older four-style
    // grouping, stand in when they are missing.
    std::string family = name_of(16);
    if (family.empty()) family = name_of(1);
    if (family.empty()) return out;
    std::string style = name_of(17);
    if (style.empty()) style = name_of(2);
    if (style.empty()) style = "Regular";
    std::string name1 = name_of(1);

    std::vector<LocalName> local;
    // A name table may hold thousands of records: repeats are found in a set.
    std::set<std::pair<std::string, std::string>> seen;
    for (uint16_t id : {uint16_t(16), uint16_t(1)}) {
        for (const auto& r : names) {
            if (r.id != id || is_english(r.lang)) continue;
            std::string n = std::string(core_base::text::trim_white_space(r.text));
            if (n.empty() || name_match(n, family) || name_match(n, name1)) continue;
            if (seen.emplace(r.lang, n).second) local.push_back(LocalName{r.lang, std::move(n), family});
        }
    }
    bool east = face_is_east_asian(face);

    if (auto fvar = read_fvar(face.table(tag("fvar")))) {
        std::set<std::string> taken; // ASCII-lowercased styles
        for (const auto& inst : fvar->instances) {
            std::string s = name_of(inst.subfamily_name_id);
            if (s.empty()) continue;
            std::string low = s;
            for (char& c : low) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
            if (!taken.insert(low).second) continue;
            FaceRecord r;
            r.family = family;
            r.style = s;
            r.legacy_family = word_family_of(family, s);
            r.local_names = local;
            r.east_asian = east;
            r.index = index;
            for (size_t k = 0; k < fvar->axes.size() && k < inst.coords.size(); ++k)
                r.variations.emplace_back(fvar->axes[k].tag, inst.coords[k]);
            out.push_back(std::move(r));
        }
    }
    if (out.empty()) {
        FaceRecord r;
        r.family = family;
        r.style = style;
        // With family "Foo" and name 1 "Foo Light", name 1 is used as it stands. When it is empty
        // or equals the family, the name is derived from the style.
        r.legacy_family = !name1.empty() && !name_match(name1, family)
                              ? name1
                              : word_family_of(family, style);
        r.local_names = std::move(local);
        std::string full = name_of(4), ps = name_of(6);
        if (!full.empty()) r.full_name = full;
        if (!ps.empty()) r.postscript_name = ps;
        r.east_asian = east;
        r.index = index;
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<FaceRecord> read_font_records(std::string_view file) {
    std::vector<FaceRecord> out;
    uint32_t n = face_count(file);
    for (uint32_t i = 0; i < n; ++i) {
        auto face = open_face(file, i);
        if (!face) continue;
        auto recs = catalog_face(*face, i);
        for (auto& r : recs) out.push_back(std::move(r));
    }
    return out;
}

// Reads at offset without moving the descriptor's position. The result is n bytes long even when
// the file ends early, with the rest left zero; only a read error gives nullopt.
std::optional<std::string> read_at(int fd, uint64_t offset, size_t n) {
    std::string buf(n, '\0');
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, buf.data() + got, n - got, off_t(offset + got));
        if (r < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (r == 0) break;
        got += size_t(r);
    }
    return buf;
}

// Catalogues the face at the given offset without loading the whole file: it reads the directory
// and up to three tables, then packs these into a small font in memory so that catalog_face can be
// reused. That font has one face, so the records carry index 0.
std::vector<FaceRecord> read_face_records(int fd, uint64_t offset) {
    constexpr uint32_t max_table = 1u << 20;
    auto head = read_at(fd, offset, 12);
    if (!head) return {};
    uint16_t n = u16(*head, 4);
    auto dir = read_at(fd, offset + 12, 16 * size_t(n));
    if (!dir) return {};
    bool outlines = false;
    std::optional<std::pair<uint32_t, uint32_t>> name, os2, fvar;
    for (uint16_t i = 0; i < n; ++i) {
        size_t r = 16 * size_t(i);
        uint32_t t = u32(*dir, r), off = u32(*dir, r + 8), len = u32(*dir, r + 12);
        static constexpr uint32_t glyf = tag("glyf"), cff = tag("CFF "), cff2 = tag("CFF2"),
                                  varc = tag("VARC"), sbix = tag("sbix"), cbdt = tag("CBDT"),
                                  name_tag = tag("name"), os2_tag = tag("OS/2"), fvar_tag = tag("fvar");
        if (t == glyf || t == cff || t == cff2 || t == varc || t == sbix || t == cbdt) outlines = true;
        // The size limit comes after the outline test, so a glyf table over 1 MiB still counts as
        // outlines, while an oversized name table is treated as missing.
        if (len > max_table) continue;
        if (t == name_tag) name = {off, len};
        else if (t == os2_tag) os2 = {off, len};
        else if (t == fvar_tag) fvar = {off, len};
    }
    if (!outlines || !name) return {};
    // Offsets in a collection's directory count from the start of the file.
    std::vector<std::pair<uint32_t, std::string>> tables;
    auto add = [&](uint32_t t, const std::optional<std::pair<uint32_t, uint32_t>>& loc) {
        if (!loc) return true;
        auto bytes = read_at(fd, loc->first, loc->second);
        if (!bytes) return false;
        tables.emplace_back(t, std::move(*bytes));
        return true;
    };
    if (!add(tag("OS/2"), os2) || !add(tag("fvar"), fvar) || !add(tag("name"), name)) return {};
    std::string font = build_sfnt(tables);
    auto face = open_face(font, 0);
    if (!face) return {};
    return catalog_face(*face, 0);
}

std::optional<std::string> read_font_file(const std::filesystem::path& path) {
    // O_NONBLOCK keeps open from waiting on a named pipe that has no writer; the S_ISREG test
    // below then turns such files away.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= max_font_file) {
        // The size the file system gives only sizes the first read: the
        // file is read to its end, at most one byte past the limit, so a
        // file that grew is neither cut short nor taken past the limit.
        std::string buf(size_t(st.st_size) + 1, '\0');
        size_t got = 0;
        bool ok = true;
        while (got <= max_font_file) {
            // The spare byte lets a file of unchanged size reach its end without growing the
            // buffer: 100 bytes fill 100 of 101, and the next read returns 0. Otherwise the buffer
            // doubles, up to one byte past the limit.
            if (got == buf.size()) buf.resize(std::min<size_t>(buf.size() * 2, max_font_file + 1));
            ssize_t r = ::read(fd, buf.data() + got, buf.size() - got);
            if (r < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            if (r == 0) break;
            got += size_t(r);
        }
        if (ok && got <= max_font_file) {
            buf.resize(got);
            out = std::move(buf);
        }
    }
    ::close(fd);
    return out;
}

// Sorts the inclusive ranges and joins those that overlap or touch: {4,6}, {1,3} and {9,9} become
// {1,6} and {9,9}.
std::vector<std::pair<uint32_t, uint32_t>> merge_ranges(std::vector<std::pair<uint32_t, uint32_t>> r) {
    std::sort(r.begin(), r.end());
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& p : r) {
        // The sum is 64-bit so that an end of 0xFFFFFFFF does not wrap to 0. max keeps the longer
        // end when one range lies inside another.
        if (!out.empty() && uint64_t(p.first) <= uint64_t(out.back().second) + 1)
            out.back().second = std::max(out.back().second, p.second);
        else
            out.push_back(p);
    }
    return out;
}

} // namespace scribola_fonts::fontdb
