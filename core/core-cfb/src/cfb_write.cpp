/*
 * Collects storages and streams in a tree of items and lays them out as a version 3 compound file
 * in memory. Items refer to each other by index in items_, with item 0 as the root; adding a path
 * walks or creates its storages and then adds the last name, and each name is checked on the way.
 * Finishing leaves the items unchanged and places the streams first, then the directory that
 * records their start sectors, and last the allocation table, whose length depends on everything
 * before it.
 */
#include "core_cfb/cfb.hpp"

#include <algorithm>
#include <functional>

#include "cfb_common.hpp"
#include "core_base/text.hpp"
#include "core_cfb/cfb.hpp"

namespace core_cfb {

namespace {

constexpr std::uint32_t SECTOR = 512;
constexpr std::uint32_t PER_SECTOR = SECTOR / 4;

Error bad_name(std::string m) { return Error{Error::Kind::BadName, std::move(m)}; }

void put16(std::string& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Returns nullopt for invalid UTF-8, so the decoding loop only meets well-formed sequences.
std::optional<std::u16string> to_utf16(std::string_view s) {
    if (!core_base::text::utf8_valid(s))
        return std::nullopt;
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        auto d = core_base::text::utf8_decode(s, i);
        i += d.length;
        // Characters above 0xFFFF become a surrogate pair: for 0x1F600 the offset is 0xF600,
        // giving 0xD83D and 0xDE00. Such a character counts as two units towards the name limit.
        if (d.c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((d.c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((d.c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(d.c));
        }
    }
    return out;
}

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The order of siblings in a directory tree: shorter names first, then by
// code unit with ASCII letters upper-cased.
bool name_less(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size())
        return a.size() < b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return upper(a[i]) < upper(b[i]);
    return false;
}

// Derived from name_less, so the test for duplicates and the order of the tree can't disagree.
bool name_equal(const std::u16string& a, const std::u16string& b) {
    return !name_less(a, b) && !name_less(b, a);
}

} // namespace

// Finds or adds a name under parent and returns its index. With create set the name must be new;
// without it an existing item of the same kind is reused, and a missing one is still added.
// Indexes are used because growing items_ may move the items.
Result<std::size_t> Writer::child(std::size_t parent, std::string_view name, Kind kind, bool create) {
    auto n16 = to_utf16(name);
    // The limit is in UTF-16 units: 31 and a terminator fill the 64 bytes that a directory entry
    // has for its name.
    if (!n16 || n16->empty() || n16->size() > 31 || name.find_first_of("/\\:!") != std::string_view::npos)
        return core_base::err(bad_name("bad entry name " + core_base::text::shown_in_error(name)));
    for (std::size_t c : items_[parent].children) {
        if (!name_equal(items_[c].name16, *n16))
            continue;
        if (create || items_[c].kind != kind)
            return core_base::err(bad_name("entry " + core_base::text::shown_in_error(name) + " exists"));
        return c;
    }
    items_.push_back(Item{std::string(name), std::move(*n16), kind, {}, {}});
    items_[parent].children.push_back(items_.size() - 1);
    return items_.size() - 1;
}

// Resolves all but the last part of a path: "A/B/c" finds or adds A and B and leaves "c" in leaf.
// Storages added on the way stay even if a later step fails. An empty part, as in "a//b", is
// refused by child.
Result<std::size_t> Writer::storage_for(std::string_view path, std::string_view* leaf) {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    std::size_t at = 0;
    for (;;) {
        std::size_t slash = path.find('/');
        if (slash == std::string_view::npos) {
            *leaf = path;
            return at;
        }
        SEVO_TRY(at, child(at, path.substr(0, slash), Kind::Storage, false));
        path.remove_prefix(slash + 1);
    }
}

// Fails if the storage is already there, even when it was only added implicitly by a longer path.
Result<void> Writer::add_storage(std::string_view path) {
    std::string_view leaf;
    SEVO_TRY(std::size_t parent, storage_for(path, &leaf));
    SEVO_TRY(std::size_t ignored, child(parent, leaf, Kind::Storage, true));
    (void)ignored;
    return {};
}

Result<void> Writer::add_stream(std::string_view path, std::string_view data) {
    // Tested before the path is resolved, so a refused stream adds no storages. The directory gets
    // the size as a 32-bit value.
    if (data.size() > 0xFFFFFFFFu)
        return core_base::err(Error{Error::Kind::TooLarge, "a stream of 4 GiB or more"});
    std::string_view leaf;
    SEVO_TRY(std::size_t parent, storage_for(path, &leaf));
    SEVO_TRY(std::size_t at, child(parent, leaf, Kind::Stream, true));
    items_[at].data.assign(data);
    return {};
}

Result<std::string> Writer::finish() const {
    const std::size_t n = items_.size();
    // Empty streams keep ENDOFCHAIN as their start, since they take no sector.
    std::vector<std::uint32_t> start(n, ENDOFCHAIN);

    // Small streams go to the mini stream in 64-byte mini sectors.
    std::string mini;
    std::vector<std::uint32_t> mini_fat;
    // Large streams, then the mini stream, its table and the directory, take
    // regular sectors in that order.
    std::vector<std::uint32_t> fat;
    std::string body;
    // Appends data to body, padded to whole sectors, and links them in fat. Both grow in step, so
    // fat.size() is the id of the next free sector. With 5 sectors placed, 1100 bytes get ids 5 to
    // 7, the links 6, 7 and ENDOFCHAIN, and 436 bytes of padding.
    auto place = [&](std::string_view data) -> std::uint32_t {
        if (data.empty())
            return ENDOFCHAIN;
        const std::uint32_t first = static_cast<std::uint32_t>(fat.size());
        const std::size_t count = (data.size() + SECTOR - 1) / SECTOR;
        for (std::size_t i = 0; i < count; ++i)
            fat.push_back(i + 1 < count ? first + static_cast<std::uint32_t>(i) + 1 : ENDOFCHAIN);
        body.append(data);
        body.append(count * SECTOR - data.size(), '\0');
        return first;
    };
    std::uint64_t total = 0;
    for (std::size_t i = 1; i < n; ++i)
        total += items_[i].data.size();
    body.reserve(static_cast<std::size_t>(total + total / 8 + 4 * SECTOR));
    for (std::size_t i = 1; i < n; ++i) {
        const Item& it = items_[i];
        if (it.kind != Kind::Stream || it.data.empty())
            continue;
        if (it.data.size() >= MINI_CUTOFF) {
            start[i] = place(it.data);
        } else {
            // The same scheme in units of 64 bytes, with ids that count mini sectors: 65 bytes
            // take two of them and 63 bytes of padding.
            const std::uint32_t first = static_cast<std::uint32_t>(mini_fat.size());
            const std::size_t count = (it.data.size() + 63) / 64;
            for (std::size_t k = 0; k < count; ++k)
                mini_fat.push_back(k + 1 < count ? first + static_cast<std::uint32_t>(k) + 1 : ENDOFCHAIN);
            mini.append(it.data);
            mini.append(count * 64 - it.data.size(), '\0');
            start[i] = first;
        }
    }
    // Only now is the mini stream complete. Its start sector is recorded in the root's entry.
    start[0] = place(mini);
    std::string mini_fat_bytes;
    if (!mini_fat.empty()) {
        // Filling with 0xFF makes the slots past the last mini sector read as FREESECT.
        mini_fat_bytes.assign((mini_fat.size() + PER_SECTOR - 1) / PER_SECTOR * SECTOR, '\xFF');
        for (std::size_t i = 0; i < mini_fat.size(); ++i)
            put32(mini_fat_bytes, i * 4, mini_fat[i]);
    }
    const std::uint32_t mini_fat_start = place(mini_fat_bytes);

    // The directory: each storage's children as a red-black tree, balanced by
    // halving the sorted list; the nodes on the deepest level are red, which
    // keeps every path's count of black nodes equal.
    std::vector<std::uint32_t> left(n, NOSTREAM), right(n, NOSTREAM), kid(n, NOSTREAM);
    std::vector<std::uint8_t> colour(n, 1);
    for (std::size_t p = 0; p < n; ++p) {
        std::vector<std::size_t> sorted = items_[p].children;
        if (sorted.empty())
            continue;
        std::sort(sorted.begin(), sorted.end(),
                  [&](std::size_t a, std::size_t b) { return name_less(items_[a].name16, items_[b].name16); });
        // The depth of the lowest level, with the top at 0: 5 children halve to 2 and then 1, so
        // it is 2.
        int deepest = 0;
        for (std::size_t len = sorted.size(); len > 1; len /= 2)
            ++deepest;
        std::function<std::uint32_t(std::size_t, std::size_t, int)> build =
            [&](std::size_t lo, std::size_t hi, int depth) -> std::uint32_t {
            if (lo >= hi)
                return NOSTREAM;
            std::size_t mid = lo + (hi - lo) / 2;
            std::size_t id = sorted[mid];
            left[id] = build(lo, mid, depth + 1);
            right[id] = build(mid + 1, hi, depth + 1);
            // An only child sits at depth 0, which is also the deepest level, and must stay black
            // as the root of its tree.
            colour[id] = depth == deepest && depth > 0 ? 0 : 1;
            return static_cast<std::uint32_t>(id);
        };
        kid[p] = build(0, sorted.size(), 0);
    }
    // Four 128-byte entries fill a sector, so 5 items give 2 sectors with 8 slots; the 3 spare
    // ones are zero but for their links.
    std::string dir((n + 3) / 4 * 512, '\0');
    for (std::size_t i = 0; i < (n + 3) / 4 * 4; ++i) {
        const std::size_t at = i * 128;
        if (i >= n) {
            put32(dir, at + 0x44, NOSTREAM);
            put32(dir, at + 0x48, NOSTREAM);
            put32(dir, at + 0x4C, NOSTREAM);
            continue;
        }
        const Item& it = items_[i];
        for (std::size_t k = 0; k < it.name16.size(); ++k)
            put16(dir, at + k * 2, it.name16[k]);
        // The length is in bytes and counts the terminator, which the zero fill supplies: 5 units
        // give 12.
        put16(dir, at + 0x40, static_cast<std::uint16_t>((it.name16.size() + 1) * 2));
        dir[at + 0x42] = static_cast<char>(i == 0 ? 5 : it.kind == Kind::Storage ? 1 : 2);
        dir[at + 0x43] = static_cast<char>(colour[i]);
        put32(dir, at + 0x44, left[i]);
        put32(dir, at + 0x48, right[i]);
        put32(dir, at + 0x4C, kid[i]);
        // The root is treated like a stream because its start and size describe the mini stream.
        const bool stream = i == 0 || it.kind == Kind::Stream;
        put32(dir, at + 0x74, stream ? start[i] : 0);
        put32(dir, at + 0x78, static_cast<std::uint32_t>(i == 0 ? mini.size() : stream ? it.data.size() : 0));
    }
    // Placed after the streams because its entries hold their start sectors.
    const std::uint32_t dir_start = place(dir);

    // The allocation table covers itself and the DIFAT sectors that list it
    // beyond the header's 109.
    const std::size_t data_sectors = fat.size();
    std::size_t fat_sectors = 1, difat_sectors = 0;
    // The table needs entries for its own sectors too, so the count is raised until it fits: 128
    // data sectors with 1 table sector make 129 entries, which need 2; 128 + 2 still fit in 2, and
    // the loop ends.
    for (;;) {
        difat_sectors = fat_sectors > 109 ? (fat_sectors - 109 + PER_SECTOR - 2) / (PER_SECTOR - 1) : 0;
        std::size_t need = (data_sectors + fat_sectors + difat_sectors + PER_SECTOR - 1) / PER_SECTOR;
        if (need <= fat_sectors)
            break;
        fat_sectors = need;
    }
    // Keeps the sector ids below the reserved markers, which also makes the 32-bit casts below
    // lossless.
    if (data_sectors + fat_sectors + difat_sectors >= MAX_REG)
        return core_base::err(Error{Error::Kind::TooLarge, "the file would be too large"});
    const std::uint32_t fat_first = static_cast<std::uint32_t>(data_sectors);
    const std::uint32_t difat_first = static_cast<std::uint32_t>(data_sectors + fat_sectors);
    for (std::size_t i = 0; i < fat_sectors; ++i)
        fat.push_back(FATSECT);
    for (std::size_t i = 0; i < difat_sectors; ++i)
        fat.push_back(DIFSECT);
    // The table must fill its sectors, so slots beyond the end of the file are marked free.
    fat.resize(fat_sectors * PER_SECTOR, FREESECT);

    std::string out(512, '\0');
    out.replace(0, 8, SIGNATURE);
    put16(out, 0x18, 0x003E);
    put16(out, 0x1A, 3);
    put16(out, 0x1C, 0xFFFE);
    put16(out, 0x1E, 9);
    put16(out, 0x20, 6);
    put32(out, 0x2C, static_cast<std::uint32_t>(fat_sectors));
    put32(out, 0x30, dir_start);
    put32(out, 0x38, MINI_CUTOFF);
    put32(out, 0x3C, mini_fat.empty() ? ENDOFCHAIN : mini_fat_start);
    put32(out, 0x40, static_cast<std::uint32_t>(mini_fat_bytes.size() / SECTOR));
    put32(out, 0x44, difat_sectors ? difat_first : ENDOFCHAIN);
    put32(out, 0x48, static_cast<std::uint32_t>(difat_sectors));
    for (std::size_t i = 0; i < 109; ++i)
        put32(out, 0x4C + i * 4, i < fat_sectors ? fat_first + static_cast<std::uint32_t>(i) : FREESECT);
    out.reserve(out.size() + body.size() + (fat_sectors + difat_sectors) * SECTOR);
    // The append order must match the ids given out above: body, then table, then DIFAT, so that
    // sector k starts at (k + 1) * 512.
    out.append(body);
    std::string table(fat_sectors * SECTOR, '\0');
    for (std::size_t i = 0; i < fat.size(); ++i)
        put32(table, i * 4, fat[i]);
    out.append(table);
    std::string difat(difat_sectors * SECTOR, '\xFF');
    // Here k is the number of the FAT sector and i its position after the header's 109. For k =
    // 236, i is 127, which lands in slot 0 of the second DIFAT sector.
    for (std::size_t k = 109, i = 0; k < fat_sectors; ++k, ++i) {
        std::size_t sector = i / (PER_SECTOR - 1), slot = i % (PER_SECTOR - 1);
        put32(difat, sector * SECTOR + slot * 4, fat_first + static_cast<std::uint32_t>(k));
    }
    // The last slot of each sector holds the link to the next, and ENDOFCHAIN closes the chain.
    for (std::size_t s = 0; s < difat_sectors; ++s)
        put32(difat, s * SECTOR + (PER_SECTOR - 1) * 4,
              s + 1 < difat_sectors ? difat_first + static_cast<std::uint32_t>(s) + 1 : ENDOFCHAIN);
    out.append(difat);
    return out;
}

} // namespace core_cfb
