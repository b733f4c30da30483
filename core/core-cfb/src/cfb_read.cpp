/*
 * Parses a compound file held in memory and serves its streams by path. Opening works in a fixed
 * order because each step needs the one before: header checks, the allocation table, the directory
 * read through that table, the mini stream with its own table, and last the directory trees,
 * flattened into entries with full paths. A lookup turns a path into an index that entries_ and
 * nodes_ share, and the node's first sector then leads along a chain. The File only views the
 * input, so the caller's buffer must outlive it and the runs it hands out.
 */
#include <algorithm>

#include "core_cfb/cfb.hpp"

#include "cfb_common.hpp"
#include "core_base/bytes.hpp"
#include "core_base/text.hpp"

namespace core_cfb {

namespace {

using core_base::bytes::le16;
using core_base::bytes::le32;
using core_base::bytes::le64;

Error malformed(std::string m) { return Error{Error::Kind::Malformed, std::move(m)}; }

// Here units counts 16-bit units without the terminator, so a name of 5 units takes the first 10
// bytes of the entry.
std::string name_from_utf16(std::string_view raw, std::size_t units) {
    return core_base::text::utf16_to_utf8(raw.substr(0, units * 2), core_base::text::ByteOrder::Little);
}

// Despite the name, find passes whole paths here, not single segments.
bool segment_matches(std::string_view have, std::string_view want, bool exact) {
    return exact ? have == want : core_base::text::ascii_iequal(have, want);
}

} // namespace

Result<File> File::open(std::string_view bytes) {
    // The 512 bytes cover every header field read below: the last of the 109 table slots starts at
    // 0x4C + 108 * 4 and ends exactly at byte 512.
    if (bytes.size() < 512 || bytes.substr(0, 8) != SIGNATURE)
        return core_base::err(malformed("no compound-file signature"));
    File f;
    f.bytes_ = bytes;
    const std::uint16_t major = le16(bytes, 0x1A);
    const std::uint16_t shift = le16(bytes, 0x1E);
    if (le16(bytes, 0x1C) != 0xFFFE)
        return core_base::err(malformed("bad byte order mark"));
    // Only two pairings pass: version 3 with 512-byte sectors and version 4 with 4096-byte ones.
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)))
        return core_base::err(malformed("unsupported version " + std::to_string(major) +
                                        " with sector shift " + std::to_string(shift)));
    // A shift of 6 means mini sectors of 64 bytes, the size that chain has written in as a
    // constant.
    if (le16(bytes, 0x20) != 6)
        return core_base::err(malformed("bad mini sector shift"));
    f.sector_size_ = 1u << shift;
    // A version 4 header fills a whole 4096-byte sector, which the 512-byte test above does not
    // ensure.
    if (bytes.size() < f.sector_size_)
        return core_base::err(malformed("the header sector is truncated"));
    // A last sector cut short still counts: its missing bytes read as absent.
    const std::uint64_t sectors = (bytes.size() - f.sector_size_ + f.sector_size_ - 1) / f.sector_size_;
    // The header is not counted: 1300 bytes with 512-byte sectors give 1299 / 512 = 2 sectors, the
    // second one partial. The cap at MAX_REG means that an id below sectors_ can't be one of the
    // special markers.
    f.sectors_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors, MAX_REG));
    f.cutoff_ = le32(bytes, 0x38);
    if (f.cutoff_ != MINI_CUTOFF)
        return core_base::err(malformed("bad mini stream cutoff"));

    // The allocation table's sectors: 109 in the header, the rest in a chain
    // of DIFAT sectors.
    const std::uint32_t fat_count = le32(bytes, 0x2C);
    // The count comes from the file, so it is bounded before it decides how much memory to
    // reserve.
    if (fat_count > f.sectors_)
        return core_base::err(malformed("more FAT sectors than the file holds"));
    std::vector<std::uint32_t> fat_sectors;
    fat_sectors.reserve(fat_count);
    for (std::uint32_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i)
        fat_sectors.push_back(le32(bytes, 0x4C + i * 4));
    std::uint32_t difat = le32(bytes, 0x44);
    const std::uint32_t per = f.sector_size_ / 4;
    // Entered only when the header's 109 slots don't suffice. ENDOFCHAIN is above sectors_, so a
    // chain that stops too early fails the same test as a bad id.
    for (std::uint32_t steps = 0; fat_sectors.size() < fat_count; ++steps) {
        if (difat >= f.sectors_ || steps >= f.sectors_)
            return core_base::err(malformed("broken DIFAT chain"));
        std::string_view s = f.sector(difat);
        if (s.size() < f.sector_size_)
            return core_base::err(malformed("a DIFAT sector is cut short"));
        // The last slot links to the next DIFAT sector, so a 512-byte sector lists at most 127 FAT
        // sectors in its 128 slots.
        for (std::uint32_t i = 0; i + 1 < per && fat_sectors.size() < fat_count; ++i)
            fat_sectors.push_back(le32(s, i * 4));
        difat = le32(s, (per - 1) * 4);
    }
    f.fat_.reserve(std::size_t(fat_count) * per);
    // Order matters here: entry k of fat_ must describe sector k, so with 512-byte sectors the
    // second listed FAT sector supplies the entries from 128 on.
    for (std::uint32_t id : fat_sectors) {
        if (id >= f.sectors_)
            return core_base::err(malformed("a FAT sector lies beyond the file"));
        std::string_view s = f.sector(id);
        if (s.size() < f.sector_size_)
            return core_base::err(malformed("a FAT sector is cut short"));
        for (std::uint32_t i = 0; i < per; ++i)
            f.fat_.push_back(le32(s, i * 4));
    }

    // The directory.
    auto dir = f.chain(le32(bytes, 0x30), UINT64_MAX, false);
    if (!dir)
        return core_base::err(malformed("directory: " + dir.error().message));
    const std::string& d = *dir;
    // Entries take 128 bytes each. Entry 0 must be the root, type 5; the test for zero comes first
    // so that the type byte is not read from an empty directory.
    const std::size_t count = d.size() / 128;
    if (count == 0 || static_cast<std::uint8_t>(d[0x42]) != 5)
        return core_base::err(malformed("the directory has no root entry"));
    struct Raw {
        std::string name;
        std::uint8_t type;
        std::uint32_t left, right, child, start;
        std::uint64_t size;
    };
    std::vector<Raw> raw(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view e = std::string_view(d).substr(i * 128, 128);
        std::size_t len = le16(e, 0x40);
        // The stored length is in bytes and includes the terminator: 12 gives 12 / 2 - 1 = 5
        // units. A length outside 2 to 64 gives an empty name, which is an error only if the walk
        // below reaches the entry.
        std::size_t units = len >= 2 && len <= 64 ? len / 2 - 1 : 0;
        std::uint64_t size = le64(e, 0x78);
        if (major == 3)
            size &= 0xFFFFFFFFu; // the high half is undefined in version 3
        raw[i] = Raw{name_from_utf16(e, units), static_cast<std::uint8_t>(e[0x42]), le32(e, 0x44),
                     le32(e, 0x48), le32(e, 0x4C), le32(e, 0x74), size};
    }

    // The mini stream lives in the root's chain, its table in a chain of its own.
    const Raw& root = raw[0];
    // With a root size of zero both mini tables stay empty, and chain then refuses any mini sector
    // id.
    if (root.size > 0) {
        auto ms = f.chain(root.start, root.size, false);
        if (!ms)
            return core_base::err(malformed("mini stream: " + ms.error().message));
        // Joined into one string, so mini sector k is simply the 64 bytes at k * 64.
        f.mini_stream_ = std::move(*ms);
        auto mf = f.chain(le32(bytes, 0x3C), UINT64_MAX, false);
        if (!mf)
            return core_base::err(malformed("mini FAT: " + mf.error().message));
        f.mini_fat_.reserve(mf->size() / 4);
        for (std::size_t i = 0; i + 4 <= mf->size(); i += 4)
            f.mini_fat_.push_back(le32(*mf, i));
    }

    // Walk the trees of siblings under each storage; every entry is visited
    // at most once, so a cycle in the links ends the walk with an error.
    std::vector<bool> seen(count, false);
    // Marking the root beforehand turns any link back to entry 0 into an error.
    seen[0] = true;
    struct Todo {
        std::uint32_t storage_child;
        std::string prefix;
    };
    std::vector<Todo> storages{{root.child, ""}};
    for (std::size_t s = 0; s < storages.size(); ++s) {
        // A copy, because the push_back at the end of this pass may move the elements of storages.
        // Storages are handled in the order they were found, so a parent's entry precedes its
        // children's.
        std::string prefix = storages[s].prefix;
        std::vector<std::uint32_t> stack;
        std::vector<std::uint32_t> order;
        // In-order walk of the sibling tree, without recursion.
        std::uint32_t cur = storages[s].storage_child;
        // Goes down the left links, takes the entry, then turns right: entry 1 with left 2 and
        // right 3 yields 2, 1, 3.
        while (cur != NOSTREAM || !stack.empty()) {
            while (cur != NOSTREAM) {
                if (cur >= count || seen[cur])
                    return core_base::err(malformed("the directory's links are broken"));
                seen[cur] = true;
                stack.push_back(cur);
                cur = raw[cur].left;
            }
            cur = stack.back();
            stack.pop_back();
            order.push_back(cur);
            cur = raw[cur].right;
        }
        for (std::uint32_t i : order) {
            const Raw& r = raw[i];
            if (r.type != 1 && r.type != 2)
                return core_base::err(malformed("a directory entry of unknown type"));
            // A "/" in a name would make its path look like another entry's.
            if (r.name.empty() || r.name.find('/') != std::string::npos)
                return core_base::err(malformed("a directory entry has a bad name"));
            Entry e{prefix + r.name, r.type == 1 ? Kind::Storage : Kind::Stream, r.type == 2 ? r.size : 0};
            // Checked at opening, so a size listed in the entries never exceeds the input's
            // length.
            if (e.kind == Kind::Stream && e.size > bytes.size())
                return core_base::err(malformed("stream " + core_base::text::shown_in_error(e.path) +
                                                " is larger than the file"));
            // Both vectors grow together; stream_at returns an index into entries_ that read and
            // runs use on nodes_.
            f.entries_.push_back(e);
            f.nodes_.push_back(Node{r.start, e.size});
            if (e.kind == Kind::Storage)
                storages.push_back({r.child, e.path + "/"});
        }
    }
    return f;
}

// Sector 0 starts after the header, hence the + 1, computed in 64 bits so that a large id can't
// wrap. The view is empty past the end and may be short for the last sector, so callers must check
// its length.
std::string_view File::sector(std::uint32_t id) const {
    std::uint64_t at = (std::uint64_t(id) + 1) * sector_size_;
    if (at >= bytes_.size())
        return {};
    std::string_view s = bytes_.substr(at, sector_size_);
    return s;
}

// Follows a chain through either table and copies its bytes. A size of UINT64_MAX means the length
// is unknown: whole sectors are taken until ENDOFCHAIN. With a known size the walk stops once it
// has enough bytes, without looking at the last link.
Result<std::string> File::chain(std::uint32_t start, std::uint64_t size, bool mini) const {
    const std::vector<std::uint32_t>& table = mini ? mini_fat_ : fat_;
    const std::uint32_t unit = mini ? 64 : sector_size_;
    const std::uint64_t limit = mini ? mini_stream_.size() / 64 : sectors_;
    std::string out;
    if (size != UINT64_MAX)
        out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes_.size())));
    // A sector met twice is a loop, even when the size would end the walk.
    std::vector<bool> seen(static_cast<std::size_t>(std::min<std::uint64_t>(limit, table.size())), false);
    std::uint32_t cur = start;
    for (;;) {
        if (size != UINT64_MAX && out.size() >= size)
            break;
        if (cur == ENDOFCHAIN) {
            if (size != UINT64_MAX)
                return core_base::err(malformed("a stream is shorter than its size"));
            break;
        }
        if (cur >= limit || cur >= table.size())
            return core_base::err(malformed("a sector chain runs past the file"));
        if (seen[cur])
            return core_base::err(malformed("a sector chain loops"));
        seen[cur] = true;
        std::string_view chunk = mini ? std::string_view(mini_stream_).substr(std::size_t(cur) * 64, 64)
                                      : sector(cur);
        // The last piece may be partial: 1000 bytes in 512-byte sectors are taken as 512 and 488,
        // so a cut-off last sector is accepted if it still holds those 488.
        std::uint64_t want = size == UINT64_MAX ? unit : std::min<std::uint64_t>(unit, size - out.size());
        if (chunk.size() < want)
            return core_base::err(malformed("a sector is cut short"));
        out.append(chunk.substr(0, static_cast<std::size_t>(want)));
        cur = table[cur];
    }
    return out;
}

const Entry* File::find(std::string_view path, std::size_t* index) const {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    // The exact pass runs first, so of two paths that differ only in ASCII case the one spelled as
    // asked wins.
    for (bool exact : {true, false}) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            std::string_view have = entries_[i].path;
            if (have.size() == path.size() && segment_matches(have, path, exact)) {
                if (index)
                    *index = i;
                return &entries_[i];
            }
        }
    }
    return nullptr;
}

std::optional<Kind> File::kind(std::string_view path) const {
    const Entry* e = find(path, nullptr);
    if (!e)
        return std::nullopt;
    return e->kind;
}

// A storage is reported as NotFound, just like a missing path. The limit is compared with the
// declared size, before any data is copied.
Result<std::size_t> File::stream_at(std::string_view path, std::uint64_t limit) const {
    std::size_t i = 0;
    const Entry* e = find(path, &i);
    if (!e || e->kind != Kind::Stream)
        return core_base::err(Error{Error::Kind::NotFound, "no stream " + core_base::text::shown_in_error(path)});
    if (e->size > limit)
        return core_base::err(Error{Error::Kind::TooLarge, "the stream has " + std::to_string(e->size) + " bytes"});
    return i;
}

Result<std::string> File::read(std::string_view path, std::uint64_t limit) const {
    SEVO_TRY(const std::size_t i, stream_at(path, limit));
    const Node& n = nodes_[i];
    if (n.size == 0)
        return std::string();
    // A 4095-byte stream is looked up in the mini stream, a 4096-byte one in regular sectors.
    return chain(n.start, n.size, n.size < cutoff_);
}

// Gives views into the input instead of a copy, with the same checks as chain. Adjacent sectors
// merge: 1100 bytes in sectors 4, 5 and 9 of 512 bytes give two runs, of 1024 and 76 bytes. An
// empty list means an empty stream or one in the mini stream, which must be fetched with read.
Result<std::vector<std::string_view>> File::runs(std::string_view path, std::uint64_t limit) const {
    SEVO_TRY(const std::size_t i, stream_at(path, limit));
    const Node& n = nodes_[i];
    std::vector<std::string_view> out;
    if (n.size == 0 || n.size < cutoff_)
        return out;
    std::vector<bool> seen(static_cast<std::size_t>(std::min<std::uint64_t>(sectors_, fat_.size())), false);
    std::uint64_t left = n.size;
    std::uint32_t cur = n.start;
    while (left > 0) {
        if (cur == ENDOFCHAIN)
            return core_base::err(malformed("a stream is shorter than its size"));
        if (cur >= sectors_ || cur >= fat_.size())
            return core_base::err(malformed("a sector chain runs past the file"));
        if (seen[cur])
            return core_base::err(malformed("a sector chain loops"));
        seen[cur] = true;
        const std::string_view chunk = sector(cur);
        const std::uint64_t want = std::min<std::uint64_t>(sector_size_, left);
        if (chunk.size() < want)
            return core_base::err(malformed("a sector is cut short"));
        // A sector right after the last one's bytes lengthens its run.
        if (!out.empty() && out.back().data() + out.back().size() == chunk.data())
            out.back() = std::string_view(out.back().data(), out.back().size() + want);
        else
            out.push_back(chunk.substr(0, static_cast<std::size_t>(want)));
        left -= want;
        cur = fat_[cur];
    }
    return out;
}

} // namespace core_cfb
