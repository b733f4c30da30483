// The cached binary form of a dictionary. The file is a fixed header (magic,
// format version, a stamp of this build's hashing and layout, the body's size
// and checksum) and a body of records and arrays in native byte order. The
// large arrays (stems, their flag sets, the stem table and the filters) are
// used in place from the mapped file; the small parts (rules, suggestion
// data) are read into objects, and the indexes over the rules are built
// again from them, so the file holds nothing that the checks below cannot
// vouch for.
#include "scribola_proof/dict_cache.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "affix_internal.hpp"
#include "core_base/files.hpp"
#include "folder_setting.hpp"
#include "uni.hpp"
#include "core_base/system_error.hpp"

namespace scribola_proof::dict_cache {

namespace fs = std::filesystem;
using namespace affix::internal;
using affix::Affix;
using affix::Table;

namespace {

// A copy that translates line ends would change the last two bytes, and check_header would then
// refuse the file.
constexpr char kMagic[8] = {'S', 'V', 'D', 'I', 'C', 'T', '\r', '\n'};
// Raised whenever the body's layout or the meaning of a field changes.
constexpr uint32_t kVersion = 2;
// The fields in use end at byte 40 and the rest stays zero. Being a multiple of kAlign, the header
// leaves the body's start aligned.
constexpr size_t kHeaderBytes = 64;
// Arrays start at multiples of this, counted from the start of the file, so that they can be used
// in place as typed data.
constexpr size_t kAlign = 16;
// Far above any real dictionary (the source files are limited to 64 MiB each).
constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;

// What else a cache file depends on: the stem hash, the filter lengths, the
// word limit, the mask size and the byte order of the machine.
uint64_t layout_stamp() {
    // Hashing a fixed text makes the stamp depend on the hash function itself: if hash_bytes gives
    // other values, older files no longer match.
    uint64_t h = hash_bytes("sevo dictionary layout: stems, table, filters");
    for (size_t len : kBeginnings)
        h = mix(h ^ len, kHashMul);
    h = mix(h ^ kMaxWordBytes, kHashMul);
    h = mix(h ^ (sizeof(affix::FlagMask) << 8 | sizeof(char32_t)), kHashMul);
    const uint64_t order = 0x0102030405060708ull;
    unsigned char first = 0;
    // The first byte in memory is 8 on a little-endian machine and 1 on a big-endian one, so files
    // do not pass between the two.
    std::memcpy(&first, &order, 1);
    return mix(h ^ first, kHashSeed);
}

// Four independent lanes of eight bytes, so the multiplications overlap.
uint64_t checksum(std::string_view s) {
    // The seeds differ, so equal data in two lanes does not give equal lane values.
    uint64_t lane[4] = {kHashSeed, kHashSeed ^ 1, kHashSeed ^ 2, kHashSeed ^ 3};
    const char* p = s.data();
    size_t n = s.size();
    for (; n >= 32; p += 32, n -= 32) {
        for (int k = 0; k < 4; ++k) {
            uint64_t v;
            std::memcpy(&v, p + 8 * k, 8);
            lane[k] = mix(lane[k] ^ v, kHashMul);
        }
    }
    // The remaining 0 to 31 bytes are padded with zeros and mixed in even when there are none. For
    // 70 bytes, two blocks take 64 and the tail holds 6; n, now 6, also enters the multiplier.
    unsigned char tail[32] = {};
    std::memcpy(tail, p, n);
    for (int k = 0; k < 4; ++k) {
        uint64_t v;
        std::memcpy(&v, tail + 8 * k, 8);
        lane[k] = mix(lane[k] ^ v, kHashMul ^ n);
    }
    // Starting from the full length tells apart inputs that differ just in zeros at the end, which
    // the padding would otherwise hide.
    uint64_t h = s.size();
    for (uint64_t l : lane)
        h = mix(h ^ l, kHashSeed);
    return h;
}

// ---- writing ----

class Writer {
public:
    // Holds the whole file, header included, so that its size is also the file offset that align()
    // needs.
    std::string out;

    // Fields are written back to back in native byte order, without padding; Reader::get copies
    // them out and needs no alignment.
    template <class T> void put(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void put_bytes(std::string_view s) {
        put(static_cast<uint32_t>(s.size()));
        out.append(s);
    }
    // At size 70 this adds 10 zeros to reach 80; at 80 the outer remainder turns 16 into 0 and
    // nothing is added.
    void align() { out.append((kAlign - out.size() % kAlign) % kAlign, '\0'); }
    // The count comes before the padding, and Reader::get_table must take them in the same order,
    // since the padding depends on the offset after the count.
    template <class T> void put_array(const T* data, size_t n) {
        put(static_cast<uint64_t>(n));
        align();
        out.append(reinterpret_cast<const char*>(data), n * sizeof(T));
    }
    template <class T> void put_table(const Table<T>& t) { put_array(t.data(), t.size()); }
    // The field order must match Reader::get_affix. The parsed form of the condition is not
    // written; the reader parses it again from the text.
    void put_affix(const Affix& a) {
        put_bytes(a.strip);
        put_bytes(a.add);
        put_bytes(a.condition);
        put(static_cast<uint32_t>(a.flag));
        put(static_cast<uint8_t>(a.cross_product));
        put(a.flag_mask);
        put(a.continuation_mask);
    }
};

// ---- reading: every step is bounded by what is left ----

// The texts of rules and suggestion data are valid UTF-8 as the reader of
// the dictionary's files made them. (The stems are not decoded here: the
// lookups compare them as bytes, and what decodes them checks its bounds.)
bool texts_valid(std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts) {
        if (!uni::valid(t))
            return false;
    }
    return true;
}

// Walks the body with a failure flag that stays set: once a read goes past the end, later ones
// give zero or empty values and do not move. Callers can thus read several fields and test once.
// The starting position must not lie beyond the end, because the bounds are computed as size minus
// position.
class Reader {
public:
    Reader(std::string_view bytes, size_t pos) : bytes_(bytes), pos_(pos) {}
    bool ok() const { return ok_; }
    bool at_end() const { return ok_ && pos_ == bytes_.size(); }

    template <class T> T get() {
        T v{};
        if (!take(sizeof v))
            return v;
        // take() has already moved pos_ past the value, hence the step back. The copy is needed
        // because the source may not be aligned for T.
        std::memcpy(&v, bytes_.data() + pos_ - sizeof v, sizeof v);
        return v;
    }
    std::string get_bytes() {
        uint32_t n = get<uint32_t>();
        if (!take(n))
            return {};
        return std::string(bytes_.substr(pos_ - n, n));
    }
    // Returns a table that points into the mapped bytes instead of copying them; keep is handed
    // along to hold their owner alive.
    template <class T> Table<T> get_table(const std::shared_ptr<const void>& keep) {
        uint64_t n = get<uint64_t>();
        size_t pad = (kAlign - pos_ % kAlign) % kAlign;
        // The count is compared by division, since n * sizeof(T) could wrap round for a huge n and
        // seem to fit.
        if (!take(pad) || n > (bytes_.size() - pos_) / sizeof(T)) {
            ok_ = false;
            return {};
        }
        const char* start = bytes_.data() + pos_;
        take(static_cast<size_t>(n) * sizeof(T));
        return Table<T>(reinterpret_cast<const T*>(start), static_cast<size_t>(n), keep);
    }
    std::optional<Affix> get_affix() {
        Affix a;
        a.strip = get_bytes();
        a.add = get_bytes();
        a.condition = get_bytes();
        a.flag = get<uint32_t>();
        a.cross_product = get<uint8_t>() != 0;
        a.flag_mask = get<affix::FlagMask>();
        a.continuation_mask = get<affix::FlagMask>();
        // Tested before the condition is parsed, so that the parser sees neither a cut-off record
        // nor invalid UTF-8.
        if (!ok_ || !texts_valid({a.strip, a.add, a.condition}))
            return std::nullopt;
        auto cond = affix::parse_condition(a.condition);
        if (!cond || a.strip.size() > kMaxWordBytes || a.add.size() > kMaxWordBytes)
            return std::nullopt;
        a.cond = std::move(cond).value();
        return a;
    }
    // A count of records that each take at least `least` bytes.
    uint32_t get_count(size_t least) {
        // Bounds the count before a loop relies on it: with 100 bytes left and records of at least
        // 8, a count above 12 fails and 0 is returned. `least` must not be zero.
        uint32_t n = get<uint32_t>();
        if (n > (bytes_.size() - pos_) / least)
            ok_ = false;
        return ok_ ? n : 0;
    }

private:
    bool take(size_t n) {
        // Compares with what is left, because pos_ + n could overflow.
        if (!ok_ || n > bytes_.size() - pos_) {
            ok_ = false;
            return false;
        }
        pos_ += n;
        return true;
    }
    std::string_view bytes_;
    size_t pos_;
    bool ok_ = true;
};

// For 8, 8 & 7 is 0; for 6, 6 & 5 is 4. Zero would pass the bit test and is ruled out first.
bool power_of_two(size_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

// What the lookups take for granted of the arrays, so that none reads out of
// bounds or loops for ever whatever the file held.
std::optional<std::string> table_fault(const AffixDict& d) {
    // Returns the first fault found, or nullopt. from_binary calls it before it builds the
    // indexes.
    size_t n = d.stem_sets.size();
    if (d.flags.size() > affix::kMaxFlags)
        return "too many flags";
    // The size is tested first, so that the two element reads are in bounds. With the first bound
    // 0, the last equal to the text's size and none descending, each stem lies inside d.stems.
    if (d.stem_starts.size() != n + 1 || d.stem_starts[0] != 0 ||
        d.stem_starts[n] != d.stems.size())
        return "stem bounds do not match the stems";
    for (size_t i = 0; i < n; ++i) {
        if (d.stem_starts[i] > d.stem_starts[i + 1])
            return "stem bounds out of order";
        if (d.stem_sets[i] >= d.flag_sets.size())
            return "flag set number out of range";
    }
    // With 3 stems the smallest table accepted has 4 slots; with 4 stems it has 8, as the size
    // must exceed the number of stems.
    if (!power_of_two(d.slots.size()) || d.slots.size() <= n)
        return "stem table of a wrong size";
    for (uint64_t slot : d.slots) {
        // The low 32 bits of a slot are the stem number, or kEmptySlot for a free one; the upper
        // bits are not checked here.
        uint32_t s = static_cast<uint32_t>(slot);
        if (s != kEmptySlot && s >= n)
            return "stem number out of range";
    }
    if (!power_of_two(d.filter.size()) || !power_of_two(d.beginnings.size()))
        return "filter of a wrong size";
    return std::nullopt;
}

core_base::Result<void, std::string> fail(std::string message) {
    return core_base::err(std::move(message));
}

// The fields of a stamp and the large arrays, in their order in the file;
// writing and reading walk the same lists.
template <class S, class F> void each_stamp_field(S& s, F f) {
    f(s.affix_path);
    f(s.word_path);
    f(s.affix_size);
    f(s.word_size);
    f(s.affix_mtime_ns);
    f(s.word_mtime_ns);
}
// D may be const for writing or mutable for reading. Changing the order or the set of tables
// changes the body's layout, so kVersion must be raised with it.
template <class D, class F> void each_table(D& d, F f) {
    f(d.stems);
    f(d.stem_starts);
    f(d.stem_sets);
    f(d.flag_sets);
    f(d.slots);
    f(d.filter);
    f(d.beginnings);
}

// Strings go out with a length in front and numbers as raw bytes, chosen by each field's type at
// compile time.
void put_stamp(Writer& w, const SourceStamp& s) {
    each_stamp_field(s, [&](const auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
            w.put_bytes(v);
        } else {
            w.put(v);
        }
    });
}

// A body that ends too early leaves fields empty or zero and marks r as failed, so from_binary
// refuses it at its at_end() test if not before.
SourceStamp get_stamp(Reader& r) {
    SourceStamp s;
    each_stamp_field(s, [&](auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
            v = r.get_bytes();
        } else {
            v = r.get<T>();
        }
    });
    return s;
}

// The header's fields at their offsets.
constexpr size_t kVersionAt = 8, kLayoutAt = 16, kSizeAt = 24, kSumAt = 32;

// Does no bounds check: the caller must know that the value lies within bytes.
template <class T> T read_at(std::string_view bytes, size_t at) {
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

core_base::Result<void, std::string> check_header(std::string_view bytes) {
    // The length test comes first because the reads below assume a full header. The checksum comes
    // last, as it has to go through the whole body.
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a dictionary cache file");
    if (read_at<uint32_t>(bytes, kVersionAt) != kVersion ||
        read_at<uint64_t>(bytes, kLayoutAt) != layout_stamp())
        return fail("made by another version");
    // The size must match exactly, so a file with extra bytes is refused too: one of 1000 bytes
    // must state 936.
    if (read_at<uint64_t>(bytes, kSizeAt) != bytes.size() - kHeaderBytes)
        return fail("truncated");
    if (read_at<uint64_t>(bytes, kSumAt) != checksum(bytes.substr(kHeaderBytes)))
        return fail("checksum mismatch");
    return core_base::ok;
}

FolderSetting& folder_setting() {
    static FolderSetting s;
    return s;
}

} // namespace

std::optional<SourceStamp> stamp_of(const fs::path& affix_path, const fs::path& word_path) {
    struct stat a {
    }, w{};
    if (::stat(affix_path.c_str(), &a) != 0 || ::stat(word_path.c_str(), &w) != 0)
        return std::nullopt;
    // Seconds and nanoseconds become one number: 5 s and 20 ns give 5000000020.
    auto ns = [](const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    std::error_code ec1, ec2;
    SourceStamp s;
    // Normalizing makes "a/../b.aff" and "b.aff" give the same stamp. It works on the text alone
    // and does not resolve symbolic links.
    s.affix_path = fs::absolute(affix_path, ec1).lexically_normal().string();
    s.word_path = fs::absolute(word_path, ec2).lexically_normal().string();
    if (ec1 || ec2)
        return std::nullopt;
    s.affix_size = static_cast<uint64_t>(a.st_size);
    s.word_size = static_cast<uint64_t>(w.st_size);
    s.affix_mtime_ns = ns(a.st_mtim);
    s.word_mtime_ns = ns(w.st_mtim);
    return s;
}

// Writes the body in the order from_binary reads it, behind a header that is filled in at the end.
// A field added here must be read at the same place there, and kVersion raised.
std::string to_binary(const AffixDict& d, const SourceStamp& stamp) {
    Writer w;
    // Room for the header is taken first, so that align() counts offsets from the start of the
    // file.
    w.out.assign(kHeaderBytes, '\0');
    std::memcpy(w.out.data(), kMagic, sizeof kMagic);
    put_stamp(w, stamp);
    w.put(d.forbidden);
    w.put(d.nosuggest);
    w.put(d.needaffix);
    w.put(d.circumfix);
    w.put(d.keepcase);
    w.put(d.onlyincompound);
    w.put(static_cast<uint8_t>(d.fullstrip));
    w.put(static_cast<uint32_t>(d.iconv.size()));
    for (const auto& [from, to] : d.iconv) {
        w.put_bytes(from);
        w.put_bytes(to);
    }
    w.put_array(d.flags.data(), d.flags.size());
    for (const auto* rules : {&d.prefixes, &d.suffixes}) {
        w.put(static_cast<uint32_t>(rules->size()));
        for (const Affix& a : *rules)
            w.put_affix(a);
    }
    w.put_bytes(d.try_chars);
    w.put_bytes(d.key);
    w.put(static_cast<uint32_t>(d.map.size()));
    // Characters are stored as raw four-byte units and the length counts bytes, so the reader
    // divides it by 4.
    for (const std::u32string& m : d.map)
        w.put_bytes(std::string_view(reinterpret_cast<const char*>(m.data()), m.size() * 4));
    w.put(static_cast<uint32_t>(d.rep.size()));
    for (const auto& [from, to] : d.rep) {
        w.put_bytes(from);
        w.put_bytes(to);
    }
    each_table(d, [&](const auto& t) { w.put_table(t); });

    std::string& out = w.out;
    uint32_t version = kVersion;
    uint64_t layout = layout_stamp();
    std::memcpy(out.data() + kVersionAt, &version, sizeof version);
    std::memcpy(out.data() + kLayoutAt, &layout, sizeof layout);
    // Comes after the last write to the body, since it records the body's size and checksum.
    seal(out);
    return out;
}

// Sets the size and checksum fields from the body as it stands and leaves the rest of the header
// alone. Input shorter than a header is left unchanged.
void seal(std::string& bytes) {
    if (bytes.size() < kHeaderBytes)
        return;
    uint64_t size = bytes.size() - kHeaderBytes;
    uint64_t sum = checksum(std::string_view(bytes).substr(kHeaderBytes));
    std::memcpy(bytes.data() + kSizeAt, &size, sizeof size);
    std::memcpy(bytes.data() + kSumAt, &sum, sizeof sum);
}

// Builds a dictionary whose large tables point into bytes, which keep must hold alive. The header
// and the source stamp are tested before the body is read, and the contents are checked before the
// indexes are built from them.
core_base::Result<AffixDict, std::string>
from_binary(std::string_view bytes, std::shared_ptr<const void> keep, const SourceStamp& expected) {
    // Padding is worked out from file offsets, so arrays are aligned in memory only if the buffer
    // itself starts on such a boundary.
    if (reinterpret_cast<uintptr_t>(bytes.data()) % kAlign != 0)
        return core_base::err(std::string("misaligned"));
    SEVO_CHECK(check_header(bytes));
    Reader r(bytes, kHeaderBytes);
    // The file's name depends on the source paths alone; a source whose size or time has changed
    // is noticed here.
    if (get_stamp(r) != expected)
        return core_base::err(std::string("made from other files"));
    AffixDict d;
    d.forbidden = r.get<affix::FlagMask>();
    d.nosuggest = r.get<affix::FlagMask>();
    d.needaffix = r.get<affix::FlagMask>();
    d.circumfix = r.get<affix::FlagMask>();
    d.keepcase = r.get<affix::FlagMask>();
    d.onlyincompound = r.get<affix::FlagMask>();
    d.fullstrip = r.get<uint8_t>() != 0;
    // The smallest conversion is two empty strings, that is two four-byte lengths.
    uint32_t conversions = r.get_count(8);
    for (uint32_t i = 0; i < conversions && r.ok(); ++i) {
        // Read in a statement of its own: as two arguments of one call, the reads could run in
        // either order and swap the texts.
        std::string from = r.get_bytes();
        if (from.empty())
            return core_base::err(std::string("damaged conversion"));
        d.iconv.emplace_back(std::move(from), r.get_bytes());
    }
    Table<char32_t> flags = r.get_table<char32_t>(keep);
    // The flags are copied into the dictionary, unlike the large tables below, which stay in the
    // mapped bytes.
    d.flags.assign(flags.begin(), flags.end());
    for (auto* rules : {&d.prefixes, &d.suffixes}) {
        // The smallest rule: three string lengths, the flag, the cross-product byte and two masks.
        uint32_t n = r.get_count(3 * 4 + 4 + 1 + 2 * sizeof(affix::FlagMask));
        for (uint32_t i = 0; i < n && r.ok(); ++i) {
            auto a = r.get_affix();
            if (!a)
                return core_base::err(std::string("damaged rule"));
            rules->push_back(std::move(*a));
        }
    }
    d.try_chars = r.get_bytes();
    d.key = r.get_bytes();
    uint32_t maps = r.get_count(4);
    for (uint32_t i = 0; i < maps && r.ok(); ++i) {
        std::string raw = r.get_bytes();
        if (raw.size() % 4 != 0)
            return core_base::err(std::string("damaged map"));
        std::u32string chars(raw.size() / 4, U'\0');
        // Copied, not cast, since the bytes of a string need not be aligned for char32_t.
        std::memcpy(chars.data(), raw.data(), raw.size());
        for (char32_t c : chars) {
            // Surrogates and values above 0x10FFFF are not characters and have no valid UTF-8
            // form.
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                return core_base::err(std::string("damaged map"));
        }
        d.map.push_back(std::move(chars));
    }
    uint32_t reps = r.get_count(8);
    for (uint32_t i = 0; i < reps && r.ok(); ++i) {
        std::string from = r.get_bytes();
        d.rep.emplace_back(std::move(from), r.get_bytes());
    }
    // The element type comes from each table's own value_type, and each table is given keep for
    // the bytes it points into.
    each_table(
        d, [&](auto& t) { t = r.get_table<typename std::decay_t<decltype(t)>::value_type>(keep); });
    // Catches bytes left over as well as any earlier read that failed, including one that ended a
    // loop above early.
    if (!r.at_end())
        return core_base::err(std::string("damaged body"));
    bool valid = texts_valid({d.try_chars, d.key});
    for (const auto& [from, to] : d.rep)
        valid = valid && texts_valid({from, to});
    for (const auto& [from, to] : d.iconv)
        valid = valid && texts_valid({from, to});
    if (!valid)
        return core_base::err(std::string("damaged text"));
    if (auto fault = table_fault(d))
        return core_base::err(std::move(*fault));
    note_flag_partners(d);
    index_conversions(d);
    mark_binding_rules(d);
    index_suffix_endings(d);
    measure_reaches(d);
    return d;
}

std::optional<fs::path> folder() {
    // Three cases: a set path is used as it is, an empty one means no cache folder at all, and
    // without a setting the "dictionaries" folder under the general cache folder is used.
    if (auto set = folder_setting().get()) {
        if (set->empty())
            return std::nullopt;
        return set;
    }
    auto base = core_base::files::cache_folder();
    if (!base)
        return std::nullopt;
    return *base / "dictionaries";
}

void set_folder(std::optional<fs::path> folder) {
    folder_setting().set(std::move(folder));
}

fs::path file_for(const fs::path& folder, const SourceStamp& stamp) {
    // The zero byte keeps the two paths apart: without it "ab" with "c" and "a" with "bc" would
    // hash alike. Sizes and times are left out, so a rebuilt cache takes the place of the old
    // file.
    std::string both = stamp.affix_path;
    both += '\0';
    both += stamp.word_path;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash_bytes(both)));
    // For the word path "/x/en_US.dic" the name is "en_US-", 16 hex digits and ".dict".
    return folder / (fs::path(stamp.word_path).stem().string() + "-" + hex + ".dict");
}

core_base::Result<AffixDict, std::string> open(const fs::path& file, const SourceStamp& stamp) {
    std::error_code error;
    auto mapped = core_base::files::map_read_only(
        file, {.least = kHeaderBytes, .most = kMaxFileBytes, .no_links = true, .populate = true}, error);
    if (!mapped) {
        // The mapping's invalid_argument error is reported in the same words as a wrong magic;
        // other errors give the system's text.
        if (error == std::errc::invalid_argument)
            return core_base::err(std::string("not a dictionary cache file"));
        return core_base::err(core_base::system_error_text(error));
    }
    // The owner of the mapping passes into the tables, so the mapping lasts beyond this call.
    return from_binary(mapped->bytes, std::move(mapped->owner), stamp);
}

// Writes the bytes as given, without checking them; they should come from to_binary. An error text
// starts with the path of the step that failed.
core_base::Result<void, std::string> store(const fs::path& file, std::string_view bytes) {
    // The old file may still be mapped by dictionaries in use: it is renamed
    // over, never written in place, so their pages stay as they were.
    const fs::path parent = file.parent_path();
    if (auto ec = core_base::files::private_folder(parent))
        return fail(parent.string() + ": " + core_base::system_error_text(ec));
    if (auto ec = core_base::files::replace(file, bytes))
        return fail(file.string() + ": " + core_base::system_error_text(ec));
    return core_base::ok;
}

} // namespace scribola_proof::dict_cache
