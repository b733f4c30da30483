// Fallback faces for characters that the chosen face lacks.
#include "internal.hpp"
#include "scribola_fonts/script.hpp"
#include "core_base/text.hpp"

#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace scribola_fonts::fontdb {

using namespace sfnt;

namespace {

// The order is the preference: rtl_rank turns a position here into a rank, and load_fallback_for
// tries these families in the same order. The list holds ten names, and rtl_rank's 10 for an
// unlisted family depends on that, so a change of length must change that number too.
const std::vector<std::string_view> RTL_FALLBACK_FAMILIES{
    "Helvetica", "Vazirmatn", "Noto Naskh Arabic", "Noto Sans Arabic", "Noto Sans Hebrew",
    "Geeza Pro", "SF Arabic", "Arial", "Tahoma", "DejaVu Sans"};
// Tried from front to back by load_fallback_for, after the families named for the script. The
// order decides only what is loaded first; faces already loaded are not ranked by it.
const std::vector<std::string_view> GENERAL_FALLBACK_FAMILIES{
    "Helvetica Neue", "Arial", "Segoe UI", "Noto Sans", "DejaVu Sans", "PingFang SC",
    "Hiragino Sans", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo", "Heiti SC", "STHeiti",
    "Microsoft YaHei", "Yu Gothic", "Malgun Gothic", "Noto Sans CJK SC", "Noto Sans CJK JP",
    "Arial Unicode MS", "Apple Symbols", "Segoe UI Symbol", "Noto Sans Symbols",
    "Noto Sans Symbols2", "Noto Emoji", "Segoe UI Emoji", "Apple Color Emoji", "Noto Color Emoji"};

// The direction alone is not enough: Arabic-Indic digits such as U+0660 and the Arabic vowel marks
// have other bidi classes, yet need the same face as the letters around them. The Arabic blocks
// therefore count whole.
bool is_rtl_char(char32_t c) {
    auto d = u_charDirection(UChar32(c));
    if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return true;
    return (c >= 0x600 && c <= 0x6FF) || (c >= 0x750 && c <= 0x77F) || (c >= 0x8A0 && c <= 0x8FF) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Controls and white space never start a search on disk. No-break space (U+00A0) passes the first
// test and is turned away by the white space property.
bool printable_for_loading(char32_t c) {
    if (c <= 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    return !u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
}

// Lower is better: "Helvetica" gives 0, "Arial" 7, and a family outside the list 10, behind all
// listed ones.
unsigned rtl_rank(std::string_view family) {
    for (size_t k = 0; k < RTL_FALLBACK_FAMILIES.size(); ++k)
        if (name_match(RTL_FALLBACK_FAMILIES[k], family)) return unsigned(k);
    return 10;
}

// A face that cannot be parsed counts as lacking the table, and so does one whose table is shorter
// than the 10 bytes of a GSUB 1.0 header. The font is opened again on each call, so pref_key asks
// only when a character needs layout tables.
bool lacks_gsub(const FontFace& f) {
    auto p = open_face(f.data.bytes, f.index);
    return !p || p->table(tag("GSUB")).size() < 10;
}

using PrefKey = std::tuple<unsigned, bool, unsigned, bool, bool, int32_t>;

// Smaller keys win, field by field, and false sorts before true. The family rank outweighs
// everything; then come a usable GSUB, the rank for the layout character, Source Sans 3, upright
// before italic, and last the distance from weight 400. An upright face of weight 900 thus beats
// an italic of 400, while between two uprights of 300 and 700 the distances 100 and 300 choose the
// lighter.
PrefKey pref_key(const FontFace& f, unsigned family_rank, std::optional<char32_t> layout) {
    bool no_gsub = false;
    unsigned lrank = 0;
    if (layout) {
        no_gsub = lacks_gsub(f);
        lrank = script::fallback_rank(*layout, f.family);
    }
    return {family_rank, no_gsub, lrank, !name_match(f.family, "Source Sans 3"), f.italic,
            int32_t(std::fabs(f.weight - 400.0f))};
}

std::vector<FacePtr> sorted_by(std::vector<std::pair<PrefKey, FacePtr>> keyed) {
    // Only the keys are compared. Faces with equal keys keep their order in faces_, so the one
    // added earlier wins and the answer does not hang on pointer values.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<FacePtr> out;
    for (auto& k : keyed) out.push_back(std::move(k.second));
    return out;
}

// Call it only with at least one of the two set: with neither, the answer would still be "Italic".
// Both callers return or skip first for a plain request.
const char* style_for(bool bold, bool italic) {
    return bold && italic ? "Bold Italic" : bold ? "Bold" : "Italic";
}

// The fonts the system's font configuration sorts in place of a family,
// best first, kept per family for the process: fontconfig's own sort (the
// family's aliases, then the faces of its kind it prefers), which the
// user's other programs take their missing letters from too.
class ConfiguredOrders {
public:
    // The families of the first few fonts of that order whose character sets
    // hold every one of `chars`, the family itself left out.
    std::vector<std::string> covering(std::string_view family, const std::vector<char32_t>& chars) {
        // Held to the end, because the set belongs to sets_ and a call for another family may
        // empty that map and destroy it.
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        FcFontSet* set = sorted(family);
        if (!set) return out;
        for (int i = 0; i < set->nfont && out.size() < 4; ++i) {
            FcCharSet* cs = nullptr;
            FcChar8* name = nullptr;
            // Both results point into the pattern and are not freed here; the name is copied into
            // a string before it leaves this function.
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs) != FcResultMatch || !cs ||
                FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch || !name)
                continue;
            bool all = true;
            for (char32_t c : chars) all = all && FcCharSetHasChar(cs, FcChar32(c));
            std::string fam(reinterpret_cast<const char*>(name));
            // The sort lists fonts, not families, so regular and bold of one family can both turn
            // up. A family is named once, at its first font that holds all the characters.
            if (!all || name_match(fam, family) ||
                std::any_of(out.begin(), out.end(), [&](const std::string& o) { return name_match(o, fam); }))
                continue;
            out.push_back(std::move(fam));
        }
        return out;
    }

private:
    // The caller must hold mutex_. The map owns the returned set, which stays valid only until a
    // later call empties the map.
    FcFontSet* sorted(std::string_view family) {
        // One attempt for the whole process: if the configuration fails to load, config_ stays
        // null and each later call returns null at once instead of loading again.
        if (!tried_) {
            tried_ = true;
            config_ = FcInitLoadConfigAndFonts();
        }
        if (!config_) return nullptr;
        std::string key = core_base::text::ascii_lower(family);
        if (auto it = sets_.find(key); it != sets_.end()) return it->second;
        // A full map is emptied before the new sort, so the set about to be returned is never
        // among those destroyed.
        if (sets_.size() >= 64) {
            for (auto& [k, v] : sets_)
                if (v) FcFontSetDestroy(v);
            sets_.clear();
        }
        FcFontSet* set = nullptr;
        // FcPatternAddString needs a terminating zero, which a string_view does not promise.
        std::string name(family);
        if (FcPattern* pattern = FcPatternCreate()) {
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
            FcConfigSubstitute(config_, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            // FcFalse turns trimming off. A trimmed list drops fonts that add no character to
            // those before them, and covering needs to see these too, since it wants one font that
            // holds all the characters.
            set = FcFontSort(config_, pattern, FcFalse, nullptr, &result);
            FcPatternDestroy(pattern);
        }
        // A null set is stored as well, so a family whose sort failed is not sorted again until
        // the map is emptied.
        sets_.emplace(std::move(key), set);
        return set;
    }

    std::mutex mutex_;
    bool tried_ = false;
    FcConfig* config_ = nullptr;
    std::map<std::string, FcFontSet*> sets_;
};

ConfiguredOrders& configured_orders() {
    // Never deleted, so no destructor runs at exit while another thread may still be asking for a
    // fallback.
    static auto* orders = new ConfiguredOrders();
    return *orders;
}

// Characters whose faces the fixed lists choose: right-to-left text, emoji
// and the scripts that need the layout tables of a face made for them.
bool chosen_by_lists(char32_t c) {
    return is_rtl_char(c) || script::is_emoji(c) || script::needs_layout_tables(c);
}

} // namespace

// Follows fontconfig's order for the family of the excluded face and returns a single face that
// covers all of `chars`, or null. One character that the fixed lists choose for, such as a Hebrew
// letter in a Latin run, turns the whole run away from this path.
FacePtr FontDb::configured_fallback(const std::vector<char32_t>& chars, uint32_t exclude) {
    if (chars.empty() || exclude == 0 || std::any_of(chars.begin(), chars.end(), chosen_by_lists))
        return nullptr;
    std::string family;
    {
        std::shared_lock lock(faces_mutex_);
        for (const auto& f : faces_)
            if (f->id == exclude) {
                // Copied out so that the lock can go before the work below: load_face needs
                // faces_mutex_ for writing.
                family = f->family;
                break;
            }
    }
    // The excluded face need not be in faces_; the one default_face builds, for instance, is kept
    // outside it.
    if (family.empty()) return nullptr;
    bool lazy;
    {
        std::lock_guard st(fallback_state_mutex_);
        lazy = lazy_;
    }
    for (const std::string& fam : configured_orders().covering(family, chars)) {
        // Fontconfig may name a family this database does not know, as when SCRIBOLA_FONT_DIRS
        // limits the folders.
        if (!has_family(fam)) continue;
        if (lazy) load_face(fam);
        std::shared_lock lock(faces_mutex_);
        FacePtr best;
        for (const auto& f : faces_) {
            if (f->id == exclude || !name_match(f->family, fam)) continue;
            // Coverage is checked again on the loaded faces: the files found here may differ from
            // the font fontconfig described, and not each style of a family has the same
            // characters.
            if (!std::all_of(chars.begin(), chars.end(), [&](char32_t c) { return f->covers(c); })) continue;
            // The upright face nearest the regular weight; the caller swaps in
            // the bold or italic one it asks for.
            if (!best || std::make_pair(f->italic, std::fabs(f->weight - 400.0f)) <
                             std::make_pair(best->italic, std::fabs(best->weight - 400.0f)))
                best = f;
        }
        if (best) return best;
    }
    return nullptr;
}

size_t FontDb::RunKeyHash::operator()(const RunKey& k) const {
    // The two style bits sit below the shifted id, so they never overlap it: exclude 5 with bold
    // alone gives 20 | 2 = 22. The loop depends on the order of the characters, which is why
    // fallback_for_run sorts them before making a key.
    size_t h = std::hash<uint64_t>()((uint64_t(k.exclude) << 2) | (k.bold << 1) | k.italic);
    for (char32_t c : k.chars) h = h * 1099511628211ull ^ c;
    return h;
}

// Looks only at faces already in memory and loads nothing. It sorts all candidates by preference
// and takes the first that covers `c`.
FacePtr FontDb::loaded_fallback(char32_t c, uint32_t exclude) {
    std::shared_lock lock(faces_mutex_);
    std::optional<char32_t> layout;
    if (script::needs_layout_tables(c)) layout = c;
    std::vector<std::pair<PrefKey, FacePtr>> keyed;
    for (const auto& f : faces_) {
        if (f->id == exclude) continue;
        // For a character that is neither right-to-left nor emoji all families tie at 0, and the
        // later fields of the key decide.
        unsigned rank = is_rtl_char(c) ? rtl_rank(f->family)
                        : script::is_emoji(c) ? script::fallback_rank(c, f->family)
                                              : 0;
        keyed.emplace_back(pref_key(*f, rank, layout), f);
    }
    for (auto& f : sorted_by(std::move(keyed)))
        if (f->covers(c)) return f;
    return nullptr;
}

FacePtr FontDb::loaded_run_fallback(const std::vector<char32_t>& chars, uint32_t exclude) {
    std::shared_lock lock(faces_mutex_);
    // One right-to-left character is enough to rank the faces for the whole run by the
    // right-to-left list.
    bool rtl = std::any_of(chars.begin(), chars.end(), is_rtl_char);
    std::optional<char32_t> layout;
    // Only the first such character sets the layout preference. fallback_for_run passes sorted
    // characters, so there it is the one with the lowest code point.
    for (char32_t c : chars)
        if (script::needs_layout_tables(c)) {
            layout = c;
            break;
        }
    std::vector<std::pair<PrefKey, FacePtr>> keyed;
    for (const auto& f : faces_)
        if (f->id != exclude) keyed.emplace_back(pref_key(*f, rtl ? rtl_rank(f->family) : 0, layout), f);
    if (keyed.empty()) return nullptr;
    auto order = sorted_by(std::move(keyed));
    if (chars.empty()) return order.front();
    for (auto& f : order)
        if (std::all_of(chars.begin(), chars.end(), [&](char32_t c) { return f->covers(c); }))
            return f;
    return nullptr;
}

FacePtr FontDb::fallback_styled(char32_t c, uint32_t exclude, bool bold, bool italic) {
    auto face_count = [this] {
        std::shared_lock lock(faces_mutex_);
        return faces_.size();
    };
    // The face count acts as the version of faces_: cached answers count only while it is
    // unchanged. `n` is read again after each step that may load faces, so that it matches the set
    // the answer came from.
    size_t n = face_count();
    FacePtr r;
    bool cached = false;
    {
        std::shared_lock lock(fallback_cache_mutex_);
        if (fallback_cache_faces_ == n && !fallback_cache_.empty()) {
            auto it = fallback_cache_.find({c, exclude});
            if (it != fallback_cache_.end()) {
                r = it->second;
                cached = true;
            }
        }
    }
    if (!cached) {
        bool found = false;
        // U+25CF (black circle) prefers Times New Roman over the usual order, first as already
        // loaded and then, in lazy mode, after loading it.
        if (c == 0x25CF) {
            auto try_tnr = [&] {
                auto f = find_styled("Times New Roman", "Regular");
                if (f && f->id != exclude && f->covers(0x25CF)) {
                    r = f;
                    n = face_count();
                    return true;
                }
                return false;
            };
            found = try_tnr();
            if (!found) {
                bool lazy;
                {
                    std::lock_guard st(fallback_state_mutex_);
                    lazy = lazy_;
                }
                if (lazy) {
                    load_face("Times New Roman");
                    found = try_tnr();
                }
            }
        }
        if (!found) {
            r = configured_fallback({c}, exclude);
            found = r != nullptr;
            n = face_count();
        }
        if (!found) {
            n = face_count();
            r = loaded_fallback(c, exclude);
            if (!r) {
                // Threads that miss together queue here. Each searches the loaded faces again once
                // it holds the lock, since the thread before it may have loaded the right one, and
                // only then goes to disk.
                std::lock_guard serial(fallback_lock_);
                n = face_count();
                r = loaded_fallback(c, exclude);
                // A true answer says only that some loaded face covers `c`, which may be the
                // excluded one, so the search has to run again.
                if (!r && load_fallback_for(c)) {
                    n = face_count();
                    r = loaded_fallback(c, exclude);
                }
            }
        }
        // If another thread added faces since `n` was read, the result may already be outdated; it
        // is returned but not stored.
        if (face_count() == n) {
            std::unique_lock lock(fallback_cache_mutex_);
            if (fallback_cache_faces_ != n || fallback_cache_.size() >= 20000) {
                fallback_cache_.clear();
                fallback_cache_faces_ = n;
            }
            fallback_cache_[{c, exclude}] = r;
        }
    }
    if (!r) return nullptr;
    if (!bold && !italic) return r;
    auto styled = face(r->family, style_for(bold, italic));
    // face() falls back to other families and to the nearest style, so its answer is checked: a
    // bold that lacks the character, or belongs to another family, loses to the plain face that
    // has it.
    if (name_match(styled->family, r->family) && styled->covers(c) && styled->id != exclude)
        return styled;
    return r;
}

// Seeks one face for a whole run, in widening steps: the cache, fontconfig's order, the loaded
// faces, the listed families for each missing character, and last any font file that covers the
// run. Null means that no single face does.
FacePtr FontDb::fallback_for_run(const std::vector<char32_t>& chars, uint32_t exclude, bool bold,
                                 bool italic) {
    if (chars.empty()) return nullptr;
    // Sorting and removing duplicates lets runs with the same characters share an entry: "abba"
    // and "ab" both become {a, b}.
    std::vector<char32_t> keys = chars;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    auto face_count = [this] {
        std::shared_lock lock(faces_mutex_);
        return faces_.size();
    };
    // Unlike in fallback_styled, the styled face itself is cached, so bold and italic belong to
    // the key.
    RunKey key{keys, exclude, bold, italic};
    {
        size_t n = face_count();
        std::shared_lock lock(run_cache_mutex_);
        if (run_cache_faces_ == n && !run_cache_.empty()) {
            auto it = run_cache_.find(key);
            if (it != run_cache_.end()) return it->second;
        }
    }
    FacePtr r = configured_fallback(keys, exclude);
    // `e` is the face count that the result will be filed under, so it is taken again after each
    // step that may load faces.
    size_t e = face_count();
    if (!r) r = loaded_run_fallback(keys, exclude);
    if (!r) {
        for (char32_t ch : keys) {
            bool covered = false;
            {
                std::shared_lock lock(faces_mutex_);
                for (const auto& f : faces_)
                    if (f->id != exclude && f->covers(ch)) {
                        covered = true;
                        break;
                    }
            }
            // Only characters that no other loaded face has are worth a load. After each
            // successful one the whole run is tried again, so loading stops as soon as one face
            // suffices.
            if (covered) continue;
            if (load_fallback_for(ch)) {
                e = face_count();
                r = loaded_run_fallback(keys, exclude);
                if (r) break;
            }
        }
    }
    if (!r) {
        bool lazy;
        {
            std::lock_guard st(fallback_state_mutex_);
            lazy = lazy_;
        }
        bool controls = std::any_of(keys.begin(), keys.end(), [](char32_t c) {
            return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
        });
        // Whole families are loaded here, so that the bold or italic asked for below can be found
        // beside the covering face. A run with a control character, a line feed for instance,
        // skips this search of the files.
        if (lazy && !controls) load_covering_files(keys, true);
        e = face_count();
        r = loaded_run_fallback(keys, exclude);
    }
    if (r && (bold || italic)) {
        auto styled = face(r->family, style_for(bold, italic));
        if (name_match(styled->family, r->family) && styled->id != exclude &&
            std::all_of(keys.begin(), keys.end(), [&](char32_t c) { return styled->covers(c); }))
            r = styled;
    }
    // Stored without a second count: if faces were added after `e` was taken, lookups compare
    // against the newer count and miss this entry.
    std::unique_lock lock(run_cache_mutex_);
    bool clear;
    if (run_cache_faces_ == e)
        clear = run_cache_.size() > 4095 || run_cache_chars_ + keys.size() > 1048576;
    else
        clear = true;
    if (clear) {
        run_cache_.clear();
        run_cache_faces_ = e;
        run_cache_chars_ = 0;
    }
    run_cache_chars_ += keys.size();
    run_cache_[std::move(key)] = r;
    return r;
}

// Loads fonts from disk until some face covers `c`. False means that nothing was found, or that no
// search was made: for white space and controls, outside lazy mode, or for a character that failed
// before.
bool FontDb::load_fallback_for(char32_t c) {
    if (!printable_for_loading(c)) return false;
    {
        std::lock_guard st(fallback_state_mutex_);
        if (!lazy_ || tried_chars_.count(c)) return false;
    }
    std::vector<std::string> catalog_families;
    for (const auto& e : catalog_entries()) catalog_families.push_back(e.family);
    std::vector<std::string_view> candidates = script::fallback_families(c);
    if (is_rtl_char(c))
        candidates.insert(candidates.end(), RTL_FALLBACK_FAMILIES.begin(), RTL_FALLBACK_FAMILIES.end());
    candidates.insert(candidates.end(), GENERAL_FALLBACK_FAMILIES.begin(),
                      GENERAL_FALLBACK_FAMILIES.end());
    // Families named for the script come first, then the right-to-left ones where they apply, then
    // the general list.
    for (std::string_view fam : candidates) {
        {
            std::shared_lock lock(faces_mutex_);
            bool loaded = false;
            for (const auto& f : faces_) loaded = loaded || f->named(fam);
            if (loaded) continue;
        }
        bool installed = false;
        for (const auto& cf : catalog_families) installed = installed || name_match(cf, fam);
        if (!installed) continue;
        {
            std::lock_guard st(fallback_state_mutex_);
            // Each family is loaded from here at most once, whichever character asked. This also
            // passes over names that stand in both lists, such as "Arial".
            if (!tried_families_.insert(std::string(fam)).second) continue;
        }
        load_face(fam);
        std::shared_lock lock(faces_mutex_);
        for (const auto& f : faces_)
            if (f->covers(c)) return true;
    }
    // No listed family helped, so any catalogued file with the character will do; just that file
    // is loaded, not its family.
    if (load_covering_files({c}, false)) return true;
    std::lock_guard st(fallback_state_mutex_);
    // Forgetting the failures costs only repeated searches, so the set is simply emptied when it
    // grows too large.
    if (tried_chars_.size() > 65535) tried_chars_.clear();
    tried_chars_.insert(c);
    return false;
}

namespace {

// The characters of all faces in the file, put together. For a collection this says that some face
// has each character, not that one face has them all.
std::vector<std::pair<uint32_t, uint32_t>> file_ranges(std::string_view file) {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    uint32_t n = std::min<uint32_t>(face_count(file), 256);
    // Shared by all faces of the file: each mapping visited takes one off, and the next face
    // starts with what is left.
    uint64_t budget = 4456448;
    bool stop = false;
    for (uint32_t i = 0; i < n && !stop; ++i) {
        auto f = open_face(file, i);
        if (!f) continue;
        auto cmap = choose_cmap(*f);
        if (!cmap) continue;
        uint64_t before = budget;
        bool complete = cmap->walk(
            [&](uint32_t p, uint32_t g) {
                --budget;
                // Glyph 0 is the missing glyph, so a mapping to it is no coverage.
                if (g == 0) return true;
                // Extends the last range: 65, 66, 67 become (65, 67). The sum is made in 64 bits
                // so that a range ending at the largest 32-bit value does not wrap to 0.
                if (!ranges.empty() && uint64_t(ranges.back().second) + 1 == p) {
                    ranges.back().second = p;
                } else if (!ranges.empty() && p >= ranges.back().first && p <= ranges.back().second) {
                } else {
                    // A full list is merged first, and the walk stops only if that frees no room.
                    // What was gathered until then is kept.
                    if (ranges.size() >= 131072) {
                        ranges = merge_ranges(std::move(ranges));
                        if (ranges.size() >= 131072) {
                            stop = true;
                            return false;
                        }
                    }
                    ranges.emplace_back(p, p);
                }
                return true;
            },
            before);
        if (!complete) stop = true;
    }
    // Each face starts again at low code points, so the list is out of order until merged, and
    // ranges_cover searches it by halves.
    return merge_ranges(std::move(ranges));
}

bool ranges_cover(const std::vector<std::pair<uint32_t, uint32_t>>& r,
                  const std::vector<char32_t>& chars) {
    for (char32_t c : chars) {
        // Finds the first range that starts after `c`; only the one before it can hold `c`. With
        // (65, 90) and (97, 122), 100 lands in the second, while 95 is checked against (65, 90)
        // and fails since 90 < 95. An empty list covers no character.
        auto it = std::upper_bound(r.begin(), r.end(), std::make_pair(uint32_t(c), UINT32_MAX));
        if (it == r.begin() || std::prev(it)->second < c) return false;
    }
    return true;
}

} // namespace

// Loads files by the characters they hold rather than by name, until one loaded face covers all of
// `chars`. The index lock is held throughout, and read_family_files takes the same lock, so the
// files are read and marked here and handed to insert_faces directly.
bool FontDb::load_covering_files(const std::vector<char32_t>& chars, bool whole_family) {
    ensure_catalog();
    std::lock_guard idx(file_index_mutex_);
    uint32_t cg = catalog_generation.load();
    // A new catalogue generation rebuilds the list, but entries for paths still present move over
    // with their ranges and loaded marks, so those files are not read again for indexing.
    if (!index_valid_ || index_generation_ != cg) {
        std::vector<IndexedFile> old = std::move(files_);
        std::vector<std::filesystem::path> paths;
        {
            std::shared_lock lock(catalog_mutex_);
            for (const auto& e : catalog_) paths.push_back(e.path);
        }
        std::sort(paths.begin(), paths.end());
        // The catalogue has one entry for each face, so a collection's path appears several times.
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
        files_.clear();
        for (const auto& p : paths) {
            auto it = std::find_if(old.begin(), old.end(), [&](const IndexedFile& f) { return f.path == p; });
            if (it != old.end()) files_.push_back(std::move(*it));
            else files_.push_back({p, std::nullopt, loaded_files_.count(p) > 0});
        }
        index_valid_ = true;
        index_generation_ = cg;
    }
    for (auto& entry : files_) {
        if (entry.loaded) continue;
        std::optional<std::string> bytes;
        if (!entry.ranges) {
            ++files_read_;
            bytes = read_font_file(entry.path);
            // An unreadable file gets an empty list, which covers nothing, and so is not tried
            // again on later searches.
            entry.ranges = bytes ? file_ranges(*bytes) : std::vector<std::pair<uint32_t, uint32_t>>{};
        }
        if (!ranges_cover(*entry.ranges, chars)) continue;
        // Set before the bytes are read and inserted, so a file that fails from here on is not
        // picked again.
        entry.loaded = true;
        std::vector<FaceEntry> load;
        if (!whole_family) {
            // The ranges may come from an earlier search, in which case the bytes were dropped and
            // must be read now.
            if (!bytes) {
                ++files_read_;
                bytes = read_font_file(entry.path);
                if (!bytes) continue;
            }
            load.push_back({std::make_shared<const std::string>(std::move(*bytes)), {}});
        } else {
            std::string family;
            {
                std::shared_lock lock(catalog_mutex_);
                for (const auto& e : catalog_)
                    if (e.path == entry.path) {
                        family = e.family;
                        break;
                    }
            }
            auto fam_paths = family_files(family);
            for (auto& other : files_) {
                bool same = other.path == entry.path;
                bool of_family = !other.loaded && std::find(fam_paths.begin(), fam_paths.end(),
                                                            other.path) != fam_paths.end();
                if (!same && !of_family) continue;
                // Siblings are marked as well, which keeps this loop from loading them a second
                // time.
                other.loaded = true;
                // The file indexed just now is not read a second time.
                const bool fresh = !(same && bytes);
                auto b = fresh ? read_font_file(other.path) : std::move(bytes);
                if (fresh) ++files_read_;
                if (!b) continue;
                load.push_back({std::make_shared<const std::string>(std::move(*b)), {}});
            }
        }
        // Both tests are needed. insert_faces drops faces whose family and style are already
        // present, so nothing may have been added. And a collection with "a" in one face and "b"
        // in another passes ranges_cover for both though no single face has them; the search then
        // goes on.
        if (insert_faces(std::move(load)) > 0 && covers_all(chars)) return true;
    }
    return false;
}

} // namespace scribola_fonts::fontdb
