// The catalogue of the font folders kept between runs: what a scan found,
// with the times and sizes of every folder and font file it read, so that a
// later run that finds them all unchanged takes the catalogue without
// opening a font file.
#include "internal.hpp"

#include "core_base/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace scribola_fonts::fontdb {

namespace fs = std::filesystem;

namespace {

// Bumped whenever what is kept for an entry changes.
constexpr char kCatalogueMagic[] = "sevo font catalogue 1\n";
// Bounds on what a damaged file can make the reader allocate.
constexpr uint64_t kMaxCatalogueFile = 64u << 20;
constexpr uint32_t kMaxCatalogueCount = 1u << 20;
constexpr uint32_t kMaxCatalogueString = 1u << 16;
// A folder or file changed this recently may change again within the same
// tick of the file system's clock without its time moving: such a scan is
// not kept.
constexpr int64_t kCatalogueSettleSeconds = 2;

class CatalogueWriter {
public:
    void u8(uint8_t v) { s_.push_back(char(v)); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) s_.push_back(char((v >> (8 * i)) & 0xFF));
    }
    void i64(int64_t v) {
        for (int i = 0; i < 8; ++i) s_.push_back(char((uint64_t(v) >> (8 * i)) & 0xFF));
    }
    void str(std::string_view v) {
        u32(uint32_t(v.size()));
        s_.append(v);
    }
    void opt(const std::optional<std::string>& v) {
        u8(v ? 1 : 0);
        if (v) str(*v);
    }
    const std::string& bytes() const { return s_; }

private:
    std::string s_;
};

// Reads fail once and then stay failed; every value read after is empty.
class CatalogueReader {
public:
    explicit CatalogueReader(std::string_view s) : s_(s) {}
    bool ok() const { return ok_; }
    bool done() const { return ok_ && at_ == s_.size(); }
    uint8_t u8() { return uint8_t(take(1)[0]); }
    uint32_t u32() {
        std::string_view b = take(4);
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b[size_t(i)])) << (8 * i);
        return v;
    }
    int64_t i64() {
        std::string_view b = take(8);
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(uint8_t(b[size_t(i)])) << (8 * i);
        return int64_t(v);
    }
    uint32_t count() {
        uint32_t n = u32();
        if (n > kMaxCatalogueCount) fail();
        return ok_ ? n : 0;
    }
    std::string str() {
        uint32_t n = u32();
        if (n > kMaxCatalogueString) fail();
        return std::string(take(ok_ ? n : 0));
    }
    std::optional<std::string> opt() {
        if (u8() == 0) return std::nullopt;
        return str();
    }

private:
    std::string_view take(size_t n) {
        static const char zeros[8] = {};
        if (!ok_ || s_.size() - at_ < n) {
            fail();
            return std::string_view(zeros, n <= sizeof zeros ? n : 0);
        }
        std::string_view v = s_.substr(at_, n);
        at_ += n;
        return v;
    }
    void fail() { ok_ = false; }
    std::string_view s_;
    size_t at_ = 0;
    bool ok_ = true;
};

void put_catalogue_stamp(CatalogueWriter& o, const CatalogueStamp& s) {
    o.str(s.path);
    o.u8(s.present ? 1 : 0);
    o.i64(s.size);
    o.i64(s.seconds);
    o.i64(s.nanoseconds);
}
CatalogueStamp get_catalogue_stamp(CatalogueReader& in) {
    CatalogueStamp s;
    s.path = in.str();
    s.present = in.u8() != 0;
    s.size = in.i64();
    s.seconds = in.i64();
    s.nanoseconds = in.i64();
    return s;
}

void put_catalogue_entry(CatalogueWriter& o, const CatalogEntry& e) {
    o.str(e.family);
    o.str(e.style);
    o.str(e.legacy_family);
    o.u32(uint32_t(e.local_names.size()));
    for (const auto& n : e.local_names) {
        o.str(n.lang);
        o.str(n.name);
        o.str(n.family);
    }
    o.str(e.path.string());
    o.opt(e.full_name);
    o.opt(e.postscript_name);
    o.u8(e.east_asian ? 1 : 0);
    o.u32(e.index);
    o.u32(uint32_t(e.variations.size()));
    for (const auto& [tag, value] : e.variations) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        o.u32(tag);
        o.u32(bits);
    }
}
CatalogEntry get_catalogue_entry(CatalogueReader& in) {
    CatalogEntry e;
    e.family = in.str();
    e.style = in.str();
    e.legacy_family = in.str();
    for (uint32_t i = 0, n = in.count(); i < n && in.ok(); ++i) {
        LocalName l;
        l.lang = in.str();
        l.name = in.str();
        l.family = in.str();
        e.local_names.push_back(std::move(l));
    }
    e.path = in.str();
    e.full_name = in.opt();
    e.postscript_name = in.opt();
    e.east_asian = in.u8() != 0;
    e.index = in.u32();
    for (uint32_t i = 0, n = in.count(); i < n && in.ok(); ++i) {
        uint32_t tag = in.u32(), bits = in.u32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        e.variations.emplace_back(tag, value);
    }
    return e;
}

std::optional<std::string> read_catalogue_file(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= kMaxCatalogueFile) {
        std::string buf(size_t(st.st_size), '\0');
        size_t got = 0;
        while (got < buf.size()) {
            ssize_t r = ::read(fd, buf.data() + got, buf.size() - got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += size_t(r);
        }
        if (got == buf.size()) out = std::move(buf);
    }
    ::close(fd);
    return out;
}

} // namespace

CatalogueStamp stamp_of(const fs::path& path, const struct stat* known) {
    CatalogueStamp s;
    s.path = path.string();
    struct stat st {};
    if (known) st = *known;
    else if (::stat(path.c_str(), &st) != 0) return s;
    s.present = true;
    // A folder's size says nothing its time does not.
    s.size = S_ISDIR(st.st_mode) ? 0 : int64_t(st.st_size);
    s.seconds = int64_t(st.st_mtim.tv_sec);
    s.nanoseconds = int64_t(st.st_mtim.tv_nsec);
    return s;
}

std::optional<std::vector<CatalogEntry>> load_catalogue(const fs::path& file,
                                                        const std::vector<fs::path>& roots) {
    auto bytes = read_catalogue_file(file);
    if (!bytes || bytes->compare(0, sizeof kCatalogueMagic - 1, kCatalogueMagic) != 0) return std::nullopt;
    CatalogueReader in(std::string_view(*bytes).substr(sizeof kCatalogueMagic - 1));
    uint32_t n_roots = in.count();
    if (n_roots != roots.size()) return std::nullopt;
    for (const auto& r : roots)
        if (in.str() != r.string()) return std::nullopt;
    for (int list = 0; list < 2; ++list)
        for (uint32_t i = 0, n = in.count(); i < n && in.ok(); ++i) {
            CatalogueStamp kept = get_catalogue_stamp(in);
            if (!in.ok() || !(stamp_of(kept.path, nullptr) == kept)) return std::nullopt;
        }
    std::vector<CatalogEntry> entries;
    for (uint32_t i = 0, n = in.count(); i < n && in.ok(); ++i) entries.push_back(get_catalogue_entry(in));
    if (!in.done()) return std::nullopt;
    return entries;
}

void save_catalogue(const fs::path& file, const std::vector<fs::path>& roots, const CatalogueStamps& stamps,
                    const std::vector<CatalogEntry>& entries) {
    const int64_t now = int64_t(std::time(nullptr));
    for (const auto* list : {&stamps.dirs, &stamps.files})
        for (const auto& s : *list)
            if (s.present && s.seconds > now - kCatalogueSettleSeconds) return;
    CatalogueWriter o;
    o.u32(uint32_t(roots.size()));
    for (const auto& r : roots) o.str(r.string());
    for (const auto* list : {&stamps.dirs, &stamps.files}) {
        o.u32(uint32_t(list->size()));
        for (const auto& s : *list) put_catalogue_stamp(o, s);
    }
    o.u32(uint32_t(entries.size()));
    for (const auto& e : entries) put_catalogue_entry(o, e);
    const std::string bytes = kCatalogueMagic + o.bytes();
    if (bytes.size() > kMaxCatalogueFile) return;
    // Replaced whole, so that a reader finds the old catalogue or the new one.
    // A catalogue not kept is only scanned again: the error is dropped.
    if (core_base::files::private_folder(file.parent_path())) return;
    (void)core_base::files::replace(file, bytes);
}

fs::path system_catalogue_cache() {
    // Folders named for one run (tests, a special set-up) are scanned afresh.
    if (std::getenv("SCRIBOLA_FONT_DIRS")) return {};
    auto base = core_base::files::cache_folder();
    return base ? *base / "font-catalogue" : fs::path();
}

} // namespace scribola_fonts::fontdb
