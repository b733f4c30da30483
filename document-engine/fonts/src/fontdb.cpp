// The font database: built-in faces, the folder catalogue and face lookup.
#include "internal.hpp"
#include "core_base/env.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

#include "core_base/bytes.hpp"
#include "core_base/number.hpp"
#include "core_base/panic.hpp"
#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"

namespace scribola_fonts::fontdb {

using namespace sfnt;
namespace fs = std::filesystem;

namespace {

// The folders the system's font configuration names: the usual ones and
// any its packages or the user add (TeX's font tree, say), so that every
// face the user's other programs can use is found here too.
// Only the configuration is read; fontconfig scans no font for it.
std::vector<fs::path> configured_font_dirs() {
    std::vector<fs::path> out;
    FcConfig* config = FcInitLoadConfig();
    if (!config) return out;
    if (FcStrList* list = FcConfigGetFontDirs(config)) {
        while (FcChar8* dir = FcStrListNext(list)) out.emplace_back(reinterpret_cast<const char*>(dir));
        FcStrListDone(list);
    }
    FcConfigDestroy(config);
    return out;
}

} // namespace

std::string configured_default_family() {
    // Asked once: the answer needs fontconfig's list of faces, which a
    // process that opens no such file never loads.
    static const std::string family = [] {
        std::string out;
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (!config) return out;
        if (FcPattern* pattern = FcPatternCreate()) {
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
                FcChar8* name = nullptr;
                if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
                    out = reinterpret_cast<const char*>(name);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
        FcConfigDestroy(config);
        return out;
    }();
    return family;
}

// The font folders the system's font configuration lists, or the usual
// Linux ones where it gives none. SCRIBOLA_FONT_DIRS names a fixed set
// instead, for runs whose text must not depend on the fonts a machine has
// installed (the tests, fixed set-ups).
std::vector<fs::path> system_font_dirs() {
    std::vector<fs::path> out;
    if (const auto list = core_base::env::get("SCRIBOLA_FONT_DIRS")) {
        std::string_view s(*list);
        while (!s.empty()) {
            size_t c = s.find(':');
            std::string_view part = s.substr(0, c);
            if (!part.empty()) out.emplace_back(std::string(part));
            if (c == std::string_view::npos) break;
            s.remove_prefix(c + 1);
        }
        return out;
    }
    out = configured_font_dirs();
    if (!out.empty()) return out;
    out.emplace_back("/usr/share/fonts");
    out.emplace_back("/usr/local/share/fonts");
    const std::string home = core_base::env::get("HOME").value_or("");
    const std::string data = core_base::env::get("XDG_DATA_HOME").value_or("");
    if (!data.empty()) out.emplace_back(fs::path(data) / "fonts");
    else if (!home.empty()) out.emplace_back(fs::path(home) / ".local/share/fonts");
    if (!home.empty()) out.emplace_back(fs::path(home) / ".fonts");
    return out;
}

std::unique_ptr<FontDb> FontDb::with_font_dirs(std::vector<fs::path> dirs) {
    auto db = std::make_unique<FontDb>();
    db->font_dirs = std::move(dirs);
    for (std::string_view file : builtin_font_files()) {
        for (auto& r : read_font_records(file)) {
            auto face = build_face(FontData{file, nullptr}, r.index, r.family, r.style,
                                   r.legacy_family, r.variations);
            if (!face) continue;
            copy_local_names(*face, r.local_names);
            face->full_name = r.full_name;
            face->postscript_name = r.postscript_name;
            db->faces_.push_back(std::move(face));
        }
    }
    return db;
}

FontDb& init_system_db() {
    static FontDb* db = FontDb::with_font_dirs(system_font_dirs()).release();
    return *db;
}

FacePtr default_face() {
    static FacePtr face = [] {
        std::string_view file = builtin_font_files().front();
        for (auto& r : read_font_records(file)) {
            auto f = build_face(FontData{file, nullptr}, r.index, r.family, r.style,
                                r.legacy_family, r.variations);
            if (f) {
                f->full_name = r.full_name;
                f->postscript_name = r.postscript_name;
                return f;
            }
        }
        core_base::panic("the compiled-in Source Sans 3 Regular parses");
    }();
    return face;
}

std::vector<FacePtr> FontDb::loaded_faces() const {
    std::shared_lock lock(faces_mutex_);
    return faces_;
}

void FontDb::ensure_catalog() {
    std::call_once(catalog_once_, [this] { scan_catalog(); });
}

std::vector<CatalogEntry> FontDb::catalog_entries() {
    ensure_catalog();
    std::shared_lock lock(catalog_mutex_);
    return catalog_;
}

namespace {

bool font_extension(const fs::path& p) {
    std::string name = p.filename().string();
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "otc";
}

// The faces of one font file on disk. The file is opened without blocking and
// read only when it is a regular file: a FIFO or device under a font name in a
// user-writable folder must not hang the scan.
void catalog_file_at(const fs::path& path, std::vector<CatalogEntry>& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    std::vector<uint64_t> offsets;
    if (auto head = read_at(fd, 0, 12)) {
        if (u32(*head, 0) == tag("ttcf")) {
            uint32_t n = std::min<uint32_t>(u32(*head, 8), 256);
            if (auto offs = read_at(fd, 12, 4 * size_t(n)))
                for (uint32_t i = 0; i < n; ++i) offsets.push_back(u32(*offs, 4 * size_t(i)));
        } else {
            offsets.push_back(0);
        }
    }
    for (size_t i = 0; i < offsets.size(); ++i) {
        for (auto& r : read_face_records(fd, offsets[i])) {
            CatalogEntry e;
            e.family = std::move(r.family);
            e.style = std::move(r.style);
            e.legacy_family = std::move(r.legacy_family);
            e.local_names = std::move(r.local_names);
            e.path = path;
            e.full_name = std::move(r.full_name);
            e.postscript_name = std::move(r.postscript_name);
            e.east_asian = r.east_asian;
            e.index = uint32_t(i);
            e.variations = std::move(r.variations);
            out.push_back(std::move(e));
        }
    }
    ::close(fd);
}

} // namespace

namespace {

// Every face of the font files under the folders.
std::vector<CatalogEntry> scan_folders(const std::vector<fs::path>& roots) {
    std::vector<fs::path> stack = roots;
    std::set<fs::path> visited;
    std::vector<CatalogEntry> entries;
    while (!stack.empty()) {
        fs::path dir = stack.back();
        stack.pop_back();
        std::error_code ec;
        fs::path canon = fs::canonical(dir, ec);
        if (ec) canon = dir;
        if (!visited.insert(canon).second) continue;
        fs::directory_iterator it(dir, ec);
        if (ec) continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            fs::path p = dir / it->path().filename();
            std::error_code ec2;
            if (fs::is_directory(p, ec2)) {
                stack.push_back(p);
                continue;
            }
            if (font_extension(p)) catalog_file_at(p, entries);
        }
    }
    return entries;
}

} // namespace

void FontDb::scan_catalog() {
    std::vector<CatalogEntry> entries = scan_folders(font_dirs);
    SEVO_DEBUG("scribola_fonts::fontdb", "cataloged " + std::to_string(entries.size()) + " system font faces");
    {
        std::unique_lock lock(catalog_mutex_);
        catalog_ = std::move(entries);
    }
    catalog_generation.fetch_add(1);
}

namespace {
std::string trim_alias(std::string_view s) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
    int32_t b = 0, e = u.length();
    while (b < e && u_hasBinaryProperty(u.char32At(b), UCHAR_WHITE_SPACE)) b = u.moveIndex32(b, 1);
    while (e > b) {
        int32_t p = u.moveIndex32(e, -1);
        if (!u_hasBinaryProperty(u.char32At(p), UCHAR_WHITE_SPACE)) break;
        e = p;
    }
    icu::UnicodeString t = u.tempSubStringBetween(b, e);
    if (t.countChar32() > 128) t = t.tempSubString(0, t.moveIndex32(0, 128));
    std::string out;
    t.toUTF8String(out);
    return out;
}

// The faces of one font file's bytes, appended to `built`; with an alias, a
// face whose names do not know it takes it as its family.
void build_file_faces(const FontData& data, const std::optional<std::string>& alias,
                      std::vector<FacePtr>& built) {
    for (auto& r : read_font_records(data.bytes)) {
        auto f = build_face(data, r.index, r.family, r.style, r.legacy_family, r.variations);
        if (!f) continue;
        copy_local_names(*f, r.local_names);
        f->full_name = r.full_name;
        f->postscript_name = r.postscript_name;
        if (alias) {
            bool known = name_match(*alias, f->family) ||
                         name_match(*alias, f->legacy_family) ||
                         (f->full_name && name_match(*alias, *f->full_name)) ||
                         (f->postscript_name && name_match(*alias, *f->postscript_name));
            for (const auto& ln : f->local_names) known = known || name_match(*alias, ln.name);
            if (!known) {
                f->family = *alias;
                f->legacy_family = *alias;
            }
        }
        built.push_back(std::move(f));
    }
}
} // namespace

std::vector<FacePtr> FontDb::build_faces(std::vector<FaceEntry>& entries) {
    std::vector<FacePtr> built;
    for (auto& entry : entries) {
        if (!entry.bytes) continue;
        std::optional<std::string> alias;
        if (entry.alias) {
            std::string a = trim_alias(*entry.alias);
            if (!a.empty()) alias = std::move(a);
        }
        build_file_faces(FontData{std::string_view(*entry.bytes), entry.bytes}, alias, built);
    }
    return built;
}

std::vector<FacePtr> FontDb::add_new_faces(std::vector<FacePtr> built, bool within) {
    std::vector<FacePtr> added;
    std::unique_lock lock(faces_mutex_);
    const size_t before = faces_.size();
    for (auto& f : built) {
        bool dup = false;
        const size_t known = within ? faces_.size() : before;
        for (size_t i = 0; i < known; ++i)
            if (name_match(faces_[i]->family, f->family) && name_match(faces_[i]->style, f->style)) {
                dup = true;
                break;
            }
        if (dup) continue;
        added.push_back(f);
        faces_.push_back(std::move(f));
    }
    return added;
}

size_t FontDb::insert_faces(std::vector<FaceEntry> entries) {
    return add_new_faces(build_faces(entries), true).size();
}

bool FontDb::covers_all(const std::vector<char32_t>& chars) {
    std::shared_lock lock(faces_mutex_);
    if (faces_.empty()) return false;
    for (const auto& f : faces_) {
        bool all = true;
        for (char32_t c : chars)
            if (!f->covers(c)) {
                all = false;
                break;
            }
        if (all) return true;
    }
    return false;
}

// --- lookup ---------------------------------------------------------------

FacePtr FontDb::face(std::string_view family, std::string_view style) {
    if (auto f = find_styled(family, style)) {
        // A face of the nearest weight or slant may stand in for one the
        // system has: the built-in faces hold only some styles of their
        // families (a bold Inter came out semibold where Inter Bold is
        // installed).
        if (style.find('{') != std::string_view::npos || style_key(f->style) == style_key(style) ||
            !fill_family(family))
            return f;
        return find_styled(family, style);
    }
    load_face(family);
    if (auto f = find_styled(family, style)) return f;
    if (auto e = english_family(family); e && !name_match(*e, family)) {
        if (auto f = find_styled(*e, style)) return f;
        load_face(*e);
        if (auto f = find_styled(*e, style)) return f;
    }
    if (auto f = find_styled("Source Sans 3", style)) return f;
    if (auto f = find_styled("Source Sans 3", "Regular")) return f;
    {
        std::shared_lock lock(faces_mutex_);
        if (!faces_.empty()) return faces_.front();
    }
    return default_face();
}

namespace {

// Parses "tag:value" items into the list; false on a malformed item.
bool parse_instance_items(std::string_view items, Variations& vars) {
    while (!items.empty() && items.back() == '}') items.remove_suffix(1);
    size_t start = 0;
    while (true) {
        size_t comma = items.find(',', start);
        std::string_view item = items.substr(start, comma == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : comma - start);
        size_t colon = item.find(':');
        if (colon == std::string_view::npos) return false;
        std::string_view t = core_base::text::trim_ascii(item.substr(0, colon));
        std::string_view v = core_base::text::trim_ascii(item.substr(colon + 1));
        if (t.size() != 4 || v.empty()) return false;
        // The style name is written with a "." whatever the user's locale.
        const std::optional<float> read = core_base::number::read<float>(v);
        // An infinity stands at its axis's end, as any value past it does;
        // "nan" has no place on an axis, and the shaping engine's clamp
        // would pass it on to an integer coordinate.
        if (!read || std::isnan(*read)) return false;
        const float value = *read;
        uint32_t tg = core_base::bytes::tag(t);
        bool found = false;
        for (auto& [k, val] : vars)
            if (k == tg) {
                val = value;
                found = true;
            }
        if (!found) vars.emplace_back(tg, value);
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

} // namespace

FacePtr FontDb::find_styled(std::string_view family, std::string_view style) {
    size_t brace = style.find('{');
    if (brace != std::string_view::npos) {
        // An instance made before, of a face of that name.
        auto made = [&](std::string_view name) -> FacePtr {
            std::shared_lock lock(faces_mutex_);
            for (const auto& f : faces_)
                if (f->named(name) && f->style == style) return f;
            return nullptr;
        };
        if (FacePtr f = made(family)) return f;
        FacePtr base = find_styled(family, core_base::text::trim_ascii(style.substr(0, brace)));
        if (!base) return nullptr;
        // Asked by a full or PostScript name, which an instance does not
        // carry: it is found again under its base's family, so that each
        // request does not add one more face.
        if (FacePtr f = made(base->family)) return f;
        auto parsed = open_face(base->data.bytes, base->index);
        if (!parsed) return base;
        std::string_view fvar = parsed->table(tag("fvar"));
        if (fvar.size() < 16 || u16(fvar, 8) == 0) return base;
        Variations vars = base->variations;
        if (!parse_instance_items(style.substr(brace + 1), vars)) return nullptr;
        auto f = build_face(base->data, base->index, base->family, std::string(style),
                            base->legacy_family, std::move(vars));
        if (!f) return nullptr;
        copy_local_names(*f, base->local_names);
        std::unique_lock lock(faces_mutex_);
        faces_.push_back(f);
        return f;
    }
    std::shared_lock lock(faces_mutex_);
    std::vector<const FacePtr*> cands;
    for (const auto& f : faces_)
        if (name_match(f->family, family)) cands.push_back(&f);
    if (cands.empty())
        for (const auto& f : faces_)
            if (name_match(f->legacy_family, family)) cands.push_back(&f);
    if (cands.empty()) {
        for (const auto& f : faces_)
            if (f->full_name && name_match(*f->full_name, family)) return f;
        for (const auto& f : faces_)
            if (f->postscript_name && name_match(*f->postscript_name, family)) return f;
        return nullptr;
    }
    std::string key = style_key(style);
    for (auto* f : cands)
        if (style_key((*f)->style) == key) return *f;
    float w = style_weight(style);
    bool it = style_italic(style);
    const FacePtr* best = nullptr;
    float best_score = 0;
    for (auto* f : cands) {
        float score = std::fabs((*f)->weight - w) + ((*f)->italic == it ? 0.0f : 1000.0f);
        if (!best || score < best_score) {
            best = f;
            best_score = score;
        }
    }
    return *best;
}

void FontDb::load_face(std::string_view family) {
    std::lock_guard load(load_lock_);
    {
        std::shared_lock lock(faces_mutex_);
        for (const auto& f : faces_)
            if (f->named(family)) return;
    }
    read_family_files(family_files(family));
}

size_t FontDb::read_family_files(const std::vector<fs::path>& paths) {
    // Read whole, not mapped: a font file rewritten in place while mapped
    // (a user copying a new version over it) would end the program at the
    // next glyph the face draws.
    std::vector<FaceEntry> entries;
    for (const auto& p : paths)
        if (auto bytes = read_font_file(p))
            entries.push_back({std::make_shared<const std::string>(std::move(*bytes)), std::nullopt});
    const size_t added = insert_faces(std::move(entries));
    std::lock_guard idx(file_index_mutex_);
    for (auto& f : files_)
        if (std::find(paths.begin(), paths.end(), f.path) != paths.end()) f.loaded = true;
    for (const auto& p : paths) loaded_files_.insert(p);
    return added;
}

// The cataloged files of a family that no load has read yet, read once: a
// family some of whose faces are built in or came with a document is
// otherwise never looked up among the system's files. Answers whether the
// family gained faces, now or by an earlier call, so that a caller that
// found a face before another thread's reading looks again.
bool FontDb::fill_family(std::string_view family) {
    const std::string key = core_base::text::ascii_lower(family);
    auto known = [&]() -> std::optional<bool> {
        std::lock_guard lock(filled_mutex_);
        auto it = filled_families_.find(key);
        return it == filled_families_.end() ? std::nullopt : std::optional<bool>(it->second);
    };
    if (auto k = known()) return *k;
    std::lock_guard load(load_lock_);
    if (auto k = known()) return *k;
    auto paths = family_files(family);
    {
        std::lock_guard idx(file_index_mutex_);
        std::erase_if(paths, [&](const fs::path& p) { return loaded_files_.count(p) > 0; });
    }
    const bool added = !paths.empty() && read_family_files(paths) > 0;
    std::lock_guard lock(filled_mutex_);
    filled_families_.emplace(key, added);
    return added;
}

std::vector<fs::path> FontDb::family_files(std::string_view name) {
    ensure_catalog();
    std::shared_lock lock(catalog_mutex_);
    std::vector<std::string_view> fams;
    for (const auto& e : catalog_)
        if (name_match(e.family, name) || name_match(e.legacy_family, name) ||
            (e.full_name && name_match(*e.full_name, name)) ||
            (e.postscript_name && name_match(*e.postscript_name, name)))
            fams.push_back(e.family);
    std::vector<fs::path> paths;
    if (fams.empty()) return paths;
    for (const auto& e : catalog_)
        for (auto f : fams)
            if (name_match(e.family, f)) {
                paths.push_back(e.path);
                break;
            }
    std::stable_sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

bool FontDb::has_family(std::string_view name) {
    {
        std::shared_lock lock(faces_mutex_);
        for (const auto& f : faces_)
            if (f->named(name)) return true;
    }
    ensure_catalog();
    {
        std::shared_lock lock(catalog_mutex_);
        for (const auto& e : catalog_)
            if (name_match(e.family, name) || name_match(e.legacy_family, name) ||
                (e.full_name && name_match(*e.full_name, name)) ||
                (e.postscript_name && name_match(*e.postscript_name, name)))
                return true;
    }
    return english_family(name).has_value();
}

std::optional<std::string> FontDb::english_family(std::string_view name) {
    {
        std::shared_lock lock(faces_mutex_);
        for (const auto& f : faces_)
            for (const auto& ln : f->local_names)
                if (name_match(ln.name, name)) return ln.family;
    }
    ensure_catalog();
    std::shared_lock lock(catalog_mutex_);
    for (const auto& e : catalog_)
        for (const auto& ln : e.local_names)
            if (name_match(ln.name, name)) return ln.family;
    return std::nullopt;
}

std::vector<std::string> FontDb::families() {
    std::vector<std::string> names;
    {
        std::shared_lock lock(faces_mutex_);
        for (const auto& f : faces_) {
            names.push_back(f->family);
            names.push_back(f->legacy_family);
        }
    }
    ensure_catalog();
    {
        std::shared_lock lock(catalog_mutex_);
        for (const auto& e : catalog_) {
            names.push_back(e.family);
            names.push_back(e.legacy_family);
        }
    }
    std::vector<std::pair<std::string, std::string>> keyed;
    for (auto& n : names) {
        std::string low;
        icu::UnicodeString::fromUTF8(n).toLower(icu::Locale::getRoot()).toUTF8String(low);
        keyed.emplace_back(std::move(low), std::move(n));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& [k, n] : keyed)
        if (out.empty() || !name_match(out.back(), n)) out.push_back(std::move(n));
    return out;
}

uint64_t FontDb::files_read_count() {
    std::lock_guard lock(file_index_mutex_);
    return files_read_;
}

// --- face references ------------------------------------------------------

FaceRef FaceRef::of(const FacePtr& face) {
    static std::shared_mutex mutex;
    static std::vector<FacePtr>* registry = new std::vector<FacePtr>();
    {
        std::shared_lock lock(mutex);
        if (face->id < registry->size() && (*registry)[face->id])
            return FaceRef((*registry)[face->id].get());
    }
    std::unique_lock lock(mutex);
    if (registry->size() <= face->id) registry->resize(size_t(face->id) + 1);
    if (!(*registry)[face->id]) (*registry)[face->id] = face;
    return FaceRef((*registry)[face->id].get());
}

} // namespace scribola_fonts::fontdb
