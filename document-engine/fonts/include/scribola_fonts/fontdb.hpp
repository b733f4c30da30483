#pragma once
// The document engine's font database: the built-in faces, the catalogue of
// the font folders, loaded faces and their queries, face lookup by family and
// style, and fallback faces for characters a face lacks.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "scribola_fonts/color.hpp"
#include "scribola_fonts/outline.hpp"
#include "scribola_fonts/user.hpp"

struct hb_face_t;
struct hb_font_t;

namespace scribola_fonts::fontdb {

// A non-English family name of a face.
struct LocalName {
    std::string lang; // the name record's language tag, lowercased
    std::string name; // the localised family name, trimmed
    std::string family; // the English family of the same face
    bool operator==(const LocalName&) const = default;
};

using Variations = std::vector<std::pair<uint32_t, float>>; // (axis tag, user value)

// One face found in a font file (a named instance of a variable face is a face
// of its own).
struct FaceRecord {
    std::string family{};
    std::string style{};
    std::string legacy_family{};
    std::vector<LocalName> local_names{};
    std::optional<std::string> full_name{};
    std::optional<std::string> postscript_name{};
    bool east_asian = false;
    uint32_t index = 0;
    Variations variations{};
};

struct CatalogEntry {
    std::string family;
    std::string style;
    std::string legacy_family;
    std::vector<LocalName> local_names;
    std::filesystem::path path;
    std::optional<std::string> full_name;
    std::optional<std::string> postscript_name;
    bool east_asian = false;
    uint32_t index = 0;
    Variations variations;
};

// A face's normalised variation coordinates (2.14 fixed point), one per axis
// in the font's axis order; empty or all zeros is the default instance. Eight
// are held in place, so that the faces of most variable fonts need no heap.
class Location {
public:
    void push_back(int16_t v) {
        if (heap_.empty() && size_ < inline_.size()) {
            inline_[size_++] = v;
            return;
        }
        if (heap_.empty()) heap_.assign(inline_.begin(), inline_.end());
        heap_.push_back(v);
        ++size_;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const int16_t* data() const { return heap_.empty() ? inline_.data() : heap_.data(); }
    const int16_t* begin() const { return data(); }
    const int16_t* end() const { return data() + size_; }
    int16_t operator[](size_t i) const { return data()[i]; }

private:
    std::array<int16_t, 8> inline_{};
    std::vector<int16_t> heap_;
    size_t size_ = 0;
};

// The bytes of a whole font file: built-in (static), shared or mapped from
// disk.
struct FontData {
    std::string_view bytes;
    std::shared_ptr<const void> owner; // null for built-in bytes
};

class FontFace {
public:
    FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace();

    Location location;
    std::string family;
    std::string style;
    std::string legacy_family;
    std::vector<LocalName> local_names;
    Variations variations;
    std::optional<std::string> full_name;
    std::optional<std::string> postscript_name;
    FontData data;
    double units_per_em = 1;
    double ascent = 0;
    double descent = 0;
    double cap_height = 0;
    double x_height = 0;
    uint32_t id = 0;
    float weight = 400;
    uint32_t index = 0;
    bool italic = false;

    // Queries: none fails; a face whose bytes do not parse answers defaults.
    uint32_t glyph_for(char32_t c) const;
    bool covers(char32_t c) const;
    std::vector<std::pair<char32_t, uint32_t>> chars() const;
    double advance(uint32_t glyph) const;
    // The field holds the name `location`, so its read-only view goes by this one.
    std::span<const int16_t> location_view() const { return {location.data(), location.size()}; }
    bool named(std::string_view name) const;
    bool is_east_asian() const;
    // The glyph's outline in font units at the face's variation location,
    // y down, drawn anew by the font reader: hinted (in font units) only for
    // faces that need their instructions to come out right; empty for a glyph
    // without one or one that cannot be drawn.
    Path glyph_outline(uint32_t glyph) const;
    // Whether the face carries colour glyphs (a COLR, sbix or CBDT table).
    bool has_color_glyphs() const;
    // The glyph in colour: its COLR layers, else its bitmap from the colour
    // strike the reader picks for `size` pixels per em (64 when not a
    // positive finite number, at most 4,096); nothing for a plain glyph.
    std::optional<ColorGlyph> color_glyph(uint32_t glyph, float size) const;
    // The font reader's view of the face (private to the font library); null
    // when the reader cannot open the bytes. Opened once, on first use, and
    // kept with the face: opening reads the font's tables and allocates,
    // and outlines and colour glyphs ask for it glyph by glyph.
    struct Reader;
    Reader* reader_face() const;
    // The shaping engine's view of the face, and its instance at the face's
    // variation location. Both are made once by the builder and kept with the
    // face, since shaping asks for them for every run and the engine keeps
    // its shaping plans with them.
    hb_face_t* hb() const { return shaper_data_; }
    hb_font_t* shaper_instance() const { return shaper_instance_; }
    std::string_view bytes() const { return data.bytes; }

    // Set by the face builder.
    hb_face_t* shaper_data_ = nullptr;
    hb_font_t* shaper_instance_ = nullptr;
    // What an advance needs to know of the face's tables, read once: its
    // glyph count, and whether it has usable horizontal metrics at all.
    uint32_t glyph_count_ = 0;
    bool h_metrics_ = false;

private:
    const std::array<uint64_t, 1024>& coverage() const;
    mutable std::once_flag coverage_once_;
    mutable std::unique_ptr<std::array<uint64_t, 1024>> bmp_coverage_;
    mutable std::once_flag reader_once_;
    mutable std::unique_ptr<Reader> reader_;
};

using FacePtr = std::shared_ptr<FontFace>;

// --- services of the font files -------------------------------------------

// Letters and digits of a style text, lowercased ("Semi-Bold" → "semibold").
std::string style_key(std::string_view style);
float style_weight(std::string_view style);
bool style_italic(std::string_view style);
// The family as a word processor groups it: the family plus the style's words
// other than regular, normal, bold, italic and oblique.
std::string word_family_of(std::string_view family, std::string_view style);
// ASCII case-insensitive equality of whole strings.
bool name_match(std::string_view a, std::string_view b);

// The catalogue records of every face of a font file's bytes.
std::vector<FaceRecord> read_font_records(std::string_view file);
// The records of the face at `offset` of an open file, reading only its
// directory and its naming, OS/2 and fvar tables.
std::vector<FaceRecord> read_face_records(int fd, uint64_t offset);
// Up to n bytes at an offset into a zero-filled buffer of n bytes.
std::optional<std::string> read_at(int fd, uint64_t offset, size_t n);
// A whole font file, at most 40 MiB; nothing when unreadable or larger.
std::optional<std::string> read_font_file(const std::filesystem::path& path);
constexpr uint64_t max_font_file = 41943040;

// A face over the bytes, or null when they do not parse as a face at `index`.
FacePtr build_face(FontData data, uint32_t index, std::string family, std::string style,
                   std::string legacy_family, Variations variations);
void copy_local_names(FontFace& face, const std::vector<LocalName>& names);

std::vector<std::pair<uint32_t, uint32_t>> merge_ranges(std::vector<std::pair<uint32_t, uint32_t>> r);

// The font folders of this system: SCRIBOLA_FONT_DIRS (a colon list) when set,
// otherwise those the system's font configuration lists (the usual Linux
// folders when it lists none).
std::vector<std::filesystem::path> system_font_dirs();

// The built-in "Source Sans 3" Regular face.
FacePtr default_face();

// Font bytes with an optional alias under which a document names them.
struct FaceEntry {
    std::shared_ptr<const std::string> bytes;
    std::optional<std::string> alias;
};

struct IndexedFile {
    std::filesystem::path path;
    std::optional<std::vector<std::pair<uint32_t, uint32_t>>> ranges;
    bool loaded = false;
};

// A font file a user added: its name, the faces it brought into the database
// and, once it is kept in the user font folder, where.
struct UserFont {
    std::string file;
    std::vector<std::pair<std::string, std::string>> faces; // (family, style)
    std::vector<uint32_t> face_ids;
    std::optional<std::filesystem::path> path;

    // The distinct families of the faces, first spelling kept.
    std::vector<std::string> families() const;
};

// An added font and, when it could not be kept on disk, why.
struct InstalledFont {
    UserFont font;
    std::optional<std::string> note;
};

class FontDb {
public:
    // The compiled-in faces, with the folders whose catalogue is scanned on
    // first use.
    static std::unique_ptr<FontDb> with_font_dirs(std::vector<std::filesystem::path> dirs);

    // Lookup.
    FacePtr face(std::string_view family, std::string_view style);
    FacePtr find_styled(std::string_view family, std::string_view style);
    void load_face(std::string_view family);
    std::vector<std::filesystem::path> family_files(std::string_view name);
    bool has_family(std::string_view name);
    std::optional<std::string> english_family(std::string_view name);
    std::vector<std::string> families();

    size_t insert_faces(std::vector<FaceEntry> entries);

    // User fonts. The folder, when the host names one, keeps added fonts
    // between runs: naming it adds the fonts stored there (files that are no
    // fonts are passed over with a warning) and answers how many were added.
    core_base::Result<InstalledFont, user::UserFontError> install_font(std::string_view source,
                                                                       std::string_view bytes);
    core_base::Result<std::vector<UserFont>, user::UserFontError>
    remove_user_font(std::string_view name);
    std::vector<UserFont> user_fonts() const;
    std::optional<std::filesystem::path> user_font_dir() const;
    size_t set_user_font_dir(std::filesystem::path dir);
    // The set of faces changed: drops the fallback answers and raises the
    // generation that word-level resolution checks.
    void fonts_changed();
    bool covers_all(const std::vector<char32_t>& chars);

    // Fallback.
    FacePtr fallback_styled(char32_t c, uint32_t exclude, bool bold, bool italic);
    FacePtr fallback_for_run(const std::vector<char32_t>& chars, uint32_t exclude, bool bold,
                             bool italic);

    // The glyph's outline in font units, y down, origin on the baseline; empty
    // for a glyph without one. Cached.
    SharedPath outline(const FontFace& face, uint32_t glyph);

    std::vector<FacePtr> loaded_faces() const;
    std::vector<CatalogEntry> catalog_entries();
    uint32_t catalog_generation_value() const { return catalog_generation.load(); }
    uint64_t generation_value() const { return generation.load(std::memory_order_acquire); }
    uint64_t files_read_count();

    std::vector<std::filesystem::path> font_dirs;
    std::atomic<uint64_t> generation{0};
    std::atomic<uint32_t> catalog_generation{0};

private:
    std::vector<FacePtr> build_faces(std::vector<FaceEntry>& entries);
    // Appends the faces whose family and style no loaded face has (`within`:
    // nor one appended before it by this call); answers those.
    std::vector<FacePtr> add_new_faces(std::vector<FacePtr> built, bool within);
    core_base::Result<UserFont, user::UserFontError>
    register_user_font(std::string file, std::shared_ptr<const std::string> bytes,
                       std::optional<std::filesystem::path> stored);
    void ensure_catalog();
    void scan_catalog();
    FacePtr loaded_fallback(char32_t c, uint32_t exclude);
    FacePtr configured_fallback(const std::vector<char32_t>& chars, uint32_t exclude);
    bool load_fallback_for(char32_t c);
    bool load_covering_files(const std::vector<char32_t>& chars, bool whole_family);
    FacePtr loaded_run_fallback(const std::vector<char32_t>& keys, uint32_t exclude);

    mutable std::shared_mutex faces_mutex_;
    std::vector<FacePtr> faces_;
    std::shared_mutex catalog_mutex_;
    std::vector<CatalogEntry> catalog_;
    std::once_flag catalog_once_;
    std::mutex load_lock_;
    // Families whose cataloged files were read once more for a style their
    // loaded faces lack, and whether that added faces.
    std::mutex filled_mutex_;
    std::map<std::string, bool> filled_families_;
    bool fill_family(std::string_view family);
    size_t read_family_files(const std::vector<std::filesystem::path>& paths);

    struct CharKeyHash {
        size_t operator()(const std::pair<char32_t, uint32_t>& k) const {
            return std::hash<uint64_t>()((uint64_t(k.first) << 32) | k.second);
        }
    };
    std::shared_mutex fallback_cache_mutex_;
    std::unordered_map<std::pair<char32_t, uint32_t>, FacePtr, CharKeyHash> fallback_cache_;
    size_t fallback_cache_faces_ = 0;

    struct RunKey {
        std::vector<char32_t> chars;
        uint32_t exclude;
        bool bold, italic;
        bool operator==(const RunKey&) const = default;
    };
    struct RunKeyHash {
        size_t operator()(const RunKey& k) const;
    };
    std::shared_mutex run_cache_mutex_;
    std::unordered_map<RunKey, FacePtr, RunKeyHash> run_cache_;
    size_t run_cache_faces_ = 0;
    size_t run_cache_chars_ = 0;

    std::mutex fallback_state_mutex_;
    std::unordered_set<char32_t> tried_chars_;
    std::set<std::string> tried_families_;
    bool lazy_ = true;
    std::mutex fallback_lock_;

    std::mutex file_index_mutex_;
    std::vector<IndexedFile> files_;
    bool index_valid_ = false;
    uint32_t index_generation_ = 0;
    std::set<std::filesystem::path> loaded_files_;
    uint64_t files_read_ = 0;

    mutable std::shared_mutex user_mutex_;
    std::vector<UserFont> user_fonts_;
    std::optional<std::filesystem::path> user_dir_;

    struct OutlineCache;
    std::shared_ptr<OutlineCache> outline_cache_;
    std::once_flag outline_once_;
};

// The process-wide database over system_font_dirs(), made on first use.
FontDb& init_system_db();

// A reference to a loaded face that stays valid for the rest of the process.
class FaceRef {
public:
    static FaceRef of(const FacePtr& face);
    const FontFace& operator*() const { return *face_; }
    const FontFace* operator->() const { return face_; }
    const FontFace* get() const { return face_; }
    bool operator==(const FaceRef& o) const { return face_ == o.face_; }

private:
    explicit FaceRef(const FontFace* f) : face_(f) {}
    const FontFace* face_ = nullptr;
};

} // namespace scribola_fonts::fontdb
