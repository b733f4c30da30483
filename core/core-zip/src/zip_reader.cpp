/*
 * Opens a ZIP archive that lies in memory and gives back its entries, whole or a chunk at a time.
 * Opening works from the back: the end record is found first, then the directory's place is worked
 * out from it (or from its ZIP64 counterpart), then the directory headers are parsed into entries.
 * Local headers are looked at when an entry is read, in one shared check that both ways of reading
 * go through before they touch compressed bytes. Nothing here copies the archive, so the reader
 * and its streams hold views into the caller's bytes. Both ways of reading compare the CRC-32 with
 * the directory's value once they have the whole entry.
 */
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "core_base/bytes.hpp"
#include "core_base/text.hpp"
#include "core_zip/zip.hpp"

namespace core_zip {

namespace {

// Signatures as le32 reads them, so the lowest byte comes first in the file: 0x04034b50 is the
// bytes 50 4B 03 04, "PK" followed by 3 and 4.
constexpr std::uint32_t SIG_LOCAL = 0x04034b50;
constexpr std::uint32_t SIG_CENTRAL = 0x02014b50;
constexpr std::uint32_t SIG_EOCD = 0x06054b50;
constexpr std::uint32_t SIG_EOCD64 = 0x06064b50;
constexpr std::uint32_t SIG_LOCATOR = 0x07064b50;
constexpr std::uint32_t SIG_SIGNATURE = 0x05054b50;
constexpr std::uint16_t METHOD_AES = 99;
constexpr std::uint16_t EXTRA_AES = 0x9901;
// Sizes of the fixed part of each record. Names, extra fields and comments follow it, and their
// lengths must be added and checked apart.
constexpr std::size_t EOCD_SIZE = 22;
constexpr std::size_t CENTRAL_SIZE = 46;
constexpr std::size_t LOCAL_SIZE = 30;
// Entries up to this size may be inflated in one call.
constexpr std::uint64_t WHOLE_INFLATE_MAX = std::uint64_t{4} << 20;

// The error code stays empty in both helpers, because these are faults of the archive and not of
// the operating system.
Error invalid(std::string_view detail) {
    return {{}, "invalid Zip archive: " + std::string(detail)};
}
Error unsupported(std::string_view detail) {
    return {{}, "unsupported Zip archive: " + std::string(detail)};
}

using core_base::bytes::le16;
using core_base::bytes::le32;
using core_base::bytes::le64;

// The upper half of code page 437, the encoding of names without flag bit 11.
constexpr char16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Bytes below 0x80 are the same in both encodings; a higher one is looked up in the table, so 0x81
// takes index 1 and becomes U+00FC. The reserve is only a starting size, since such a character
// takes two or three bytes in UTF-8.
std::string decode_name(std::string_view raw, bool utf8) {
    if (utf8)
        return core_base::text::utf8_lossy(raw);
    std::string out;
    out.reserve(raw.size());
    for (unsigned char c : raw) {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else
            core_base::text::utf8_append(out, CP437_HIGH[c - 0x80]);
    }
    return out;
}

// Wide enough for the ZIP64 values, so the classic 16 and 32 bit fields and their replacements
// share one form. The offset counts from the first byte of the archive.
struct Directory {
    std::uint64_t count = 0, size = 0, offset = 0;
};

// Gives the position of the end record. The search runs backwards, so the signature nearest the
// end decides: if its comment runs past the bytes, that is an error and no earlier candidate is
// tried. Bytes left over after the comment are accepted.
core_base::Result<std::size_t, Error> find_eocd(std::string_view b) {
    if (b.size() < EOCD_SIZE)
        return core_base::err(invalid("Could not find EOCD"));
    // The comment's length is a 16 bit field, so the record can't start further back than this.
    // With 100,000 bytes the search stops at 100,000 - 22 - 65,535 = 34,443.
    std::size_t lowest = b.size() > EOCD_SIZE + 0xFFFF ? b.size() - EOCD_SIZE - 0xFFFF : 0;
    // The test comes before the decrement, so the body sees size - 22 first and `lowest` last, and
    // the unsigned counter never wraps inside it, even when `lowest` is 0.
    for (std::size_t at = b.size() - EOCD_SIZE + 1; at-- > lowest;)
        if (le32(b, at) == SIG_EOCD) {
            std::size_t comment = le16(b, at + 20);
            if (at + EOCD_SIZE + comment > b.size())
                return core_base::err(invalid("EOCD comment exceeds file boundary"));
            return at;
        }
    return core_base::err(invalid("Could not find EOCD"));
}

// Takes the classic fields first and lets a ZIP64 record replace them. On success the directory
// lies wholly before the end records and its count fits its size; `open` relies on both and
// doesn't check them again.
core_base::Result<Directory, Error> read_directory(std::string_view b, std::size_t eocd) {
    if (le16(b, eocd + 4) != 0 || le16(b, eocd + 6) != 0)
        return core_base::err(unsupported("Multi-disk ZIP files are not supported"));
    Directory d;
    d.count = le16(b, eocd + 10);
    d.size = le32(b, eocd + 12);
    d.offset = le32(b, eocd + 16);
    // A field filled with ones says that the real value is in the ZIP64 record.
    bool wants64 = d.count == 0xFFFF || d.size == 0xFFFFFFFF || d.offset == 0xFFFFFFFF;
    // The locator is 20 bytes long and sits right before the end record. It is followed whenever
    // it is there, even if no classic field holds a marker.
    if (eocd >= 20 && le32(b, eocd - 20) == SIG_LOCATOR) {
        std::size_t locator = eocd - 20;
        if (le32(b, locator + 4) != 0 || le32(b, locator + 16) > 1)
            return core_base::err(unsupported("Support for multi-disk files is not implemented"));
        std::uint64_t at = le64(b, locator + 8);
        // Must come before the subtraction below, which would wrap for a record said to start
        // after its locator.
        if (at > locator)
            return core_base::err(invalid("Invalid EOCD64 Locator CD offset"));
        // 56 bytes is the fixed part of the ZIP64 end record, so the reads up to offset 48 + 8
        // stay in front of the locator.
        if (locator - at < 56 || le32(b, at) != SIG_EOCD64)
            return core_base::err(invalid("Could not find EOCD64"));
        std::uint64_t record = le64(b, at + 4);
        // The size field leaves out the signature and itself, 4 + 8 bytes, so the smallest record
        // gives 56 - 12 = 44.
        if (record < 44)
            return core_base::err(invalid("Low EOCD64 record size"));
        if (record > locator - at - 12)
            return core_base::err(invalid("EOCD64 extends beyond EOCD64 locator"));
        if (le32(b, at + 16) != 0 || le32(b, at + 20) != 0)
            return core_base::err(unsupported("Multi-disk ZIP files are not supported"));
        std::uint64_t here = le64(b, at + 24), total = le64(b, at + 32);
        if (here != total)
            return core_base::err(invalid("Invalid EOCD64: inconsistent number of files"));
        d.count = total;
        d.size = le64(b, at + 40);
        d.offset = le64(b, at + 48);
        eocd = at; // the directory ends where the ZIP64 record begins
    } else if (wants64 && d.count == 0xFFFF && d.size != 0xFFFFFFFF && d.offset != 0xFFFFFFFF) {
        // 65,535 entries exactly, written without ZIP64 records: fine.
    } else if (wants64) {
        return core_base::err(invalid("Could not find EOCD64"));
    }
    // Written as a subtraction because the ZIP64 values are 64 bit ones chosen by the archive, and
    // offset + size could wrap to a small number and pass.
    if (d.offset > eocd || d.size > eocd - d.offset)
        return core_base::err(invalid("Invalid CDFH offset in EOCD"));
    // Each header takes at least 46 bytes, so a directory of 460 bytes can't hold more than 10.
    // This also bounds the memory that `open` reserves from the count.
    if (d.count > d.size / CENTRAL_SIZE)
        return core_base::err(invalid("Oversized central directory"));
    return d;
}

// The data of the first record of an extra field with the given id; none
// when there is none or the records before it run past the field.
std::optional<std::string_view> find_extra(std::string_view extra, std::uint16_t wanted) {
    // A record is a 2 byte id, a 2 byte length and the data. A first record with 5 bytes of data
    // puts the next at 0 + 4 + 5 = 9. Fewer than 4 bytes at the end are ignored.
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        std::uint16_t id = le16(extra, at), len = le16(extra, at + 2);
        if (at + 4 + len > extra.size())
            return std::nullopt;
        if (id == wanted)
            return extra.substr(at + 4, len);
        at += 4 + len;
    }
    return std::nullopt;
}

// Fills the sizes and offset that the central directory left at their ZIP64
// markers from the entry's ZIP64 extra field.
bool apply_zip64_extra(std::string_view extra, Entry& e, bool size64, bool comp64, bool off64) {
    auto f = find_extra(extra, 0x0001);
    // Without the record the call succeeds only if no field was waiting for a value.
    if (!f)
        return !(size64 || comp64 || off64);
    std::size_t p = 0;
    // Takes the next 8 bytes of the record; when too few are left it gives false and leaves the
    // field as it was.
    auto take = [&](std::uint64_t& v) {
        if (p + 8 > f->size())
            return false;
        v = le64(*f, p);
        p += 8;
        return true;
    };
    // The record holds only the values whose fields were at the marker, in this fixed order. If
    // just the offset is missing, it is the first 8 bytes; taking the three in another order would
    // mix them up.
    if (size64 && !take(e.size))
        return false;
    if (comp64 && !take(e.compressed))
        return false;
    if (off64 && !take(e.local_offset))
        return false;
    return true;
}

} // namespace

// Either the whole directory parses or the call fails: one bad header refuses the archive. Local
// headers aren't looked at here, so an archive can open and still fail on reading an entry.
core_base::Result<Reader, Error> Reader::open(std::string_view bytes) {
    SEVO_TRY(std::size_t eocd, find_eocd(bytes));
    SEVO_TRY(Directory d, read_directory(bytes, eocd));
    Reader r;
    r.bytes_ = bytes;
    r.entries_.reserve(static_cast<std::size_t>(d.count));
    std::size_t at = static_cast<std::size_t>(d.offset);
    std::size_t end = static_cast<std::size_t>(d.offset + d.size);
    for (std::uint64_t i = 0; i < d.count; ++i) {
        // The fixed part must fit before its fields are read; the three lengths found in it are
        // then checked below before the name and extra field are cut out.
        if (at + CENTRAL_SIZE > end || le32(bytes, at) != SIG_CENTRAL)
            return core_base::err(invalid(i == 0 ? "No CDFH found" : "Invalid Central Directory header"));
        std::size_t name_len = le16(bytes, at + 28), extra_len = le16(bytes, at + 30),
                    comment_len = le16(bytes, at + 32);
        if (at + CENTRAL_SIZE + name_len + extra_len + comment_len > end)
            return core_base::err(invalid("Invalid Central Directory header"));
        Entry e;
        e.flags = le16(bytes, at + 8);
        e.method = le16(bytes, at + 10);
        e.crc = le32(bytes, at + 16);
        e.compressed = le32(bytes, at + 20);
        e.size = le32(bytes, at + 24);
        e.local_offset = le32(bytes, at + 42);
        e.name = decode_name(bytes.substr(at + CENTRAL_SIZE, name_len), (e.flags & (1 << 11)) != 0);
        // Noted before the ZIP64 values are filled in, since those overwrite the fields that the
        // markers are read from.
        bool size64 = e.size == 0xFFFFFFFF, comp64 = e.compressed == 0xFFFFFFFF,
             off64 = e.local_offset == 0xFFFFFFFF;
        if ((size64 || comp64 || off64) &&
            !apply_zip64_extra(bytes.substr(at + CENTRAL_SIZE + name_len, extra_len), e, size64,
                               comp64, off64))
            return core_base::err(invalid("Invalid Central Directory header"));
        if (e.local_offset > d.offset)
            return core_base::err(invalid("A local file entry can't start after the central directory"));
        // An AES-encrypted entry names its real method in an extra record.
        if (e.method == METHOD_AES && !find_extra(bytes.substr(at + CENTRAL_SIZE + name_len, extra_len), EXTRA_AES))
            return core_base::err(invalid("AES encryption without AES extra data field"));
        r.entries_.push_back(std::move(e));
        at += CENTRAL_SIZE + name_len + extra_len + comment_len;
    }
    // A digital signature record may close the directory; it must fit in it.
    if (at + 6 <= end && le32(bytes, at) == SIG_SIGNATURE && at + 6 + le16(bytes, at + 4) > end)
        return core_base::err(invalid("Invalid digital signature header"));
    return r;
}

// Sizes come from the directory and not from the local header, so an entry whose local sizes were
// left at zero can still be read. An index out of range throws std::out_of_range.
core_base::Result<std::string_view, Error> Reader::open_entry(std::size_t i) const {
    const Entry& e = entries_.at(i);
    if (e.flags & 1)
        return core_base::err(unsupported("Password required to decrypt file"));
    // An entry with the AES method is listed by `open` but refused here, as its method is neither
    // 0 nor 8.
    if (e.method != 0 && e.method != 8)
        return core_base::err(unsupported("Compression method not supported"));
    std::uint64_t at = e.local_offset;
    // The order matters: only once the offset is known to be inside the bytes can the subtraction
    // not wrap.
    if (at > bytes_.size() || bytes_.size() - at < LOCAL_SIZE || le32(bytes_, at) != SIG_LOCAL)
        return core_base::err(invalid("Invalid local file header"));
    // The name and extra lengths are read from the local header, because its extra field may
    // differ in length from the directory's. A header at 0 with a 5 byte name and no extra field
    // puts the data at 35.
    std::uint64_t data = at + LOCAL_SIZE + le16(bytes_, at + 26) + le16(bytes_, at + 28);
    if (data > bytes_.size() || e.compressed > bytes_.size() - data)
        return core_base::err(invalid("Invalid local file header"));
    return bytes_.substr(static_cast<std::size_t>(data), static_cast<std::size_t>(e.compressed));
}

namespace {

// Whether a zlib stream that has filled its room gives one more byte: the
// byte goes to a scratch slot, so a part that runs past its cap never costs
// more than the cap. Gives 1 for more, 0 for the end, -1 for a broken stream.
int inflate_probe(z_stream& zs, std::string_view body, std::size_t& in_at) {
    unsigned char scratch = 0;
    for (;;) {
        if (zs.avail_in == 0 && in_at < body.size()) {
            // zlib counts input in a uInt, so a larger body is handed over in pieces of at most 1
            // GiB.
            std::size_t n = std::min<std::size_t>(body.size() - in_at, 1u << 30);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + in_at));
            zs.avail_in = static_cast<uInt>(n);
            in_at += n;
        }
        zs.next_out = &scratch;
        zs.avail_out = 1;
        const uInt had_in = zs.avail_in;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        // Tested before the return code, because the last byte can come in the same call that
        // reports the end of the stream.
        if (zs.avail_out == 0)
            return 1;
        if (rc == Z_STREAM_END)
            return 0;
        // A call may use input and give no byte, for instance on the end of a block, and then the
        // loop goes on. With no input left and none used, the stream is cut short.
        if (rc != Z_OK || (zs.avail_in == had_in && in_at >= body.size()))
            return -1;
    }
}

} // namespace

// Tries the whole-buffer inflater for small entries, copies stored ones and streams the rest.
// Going over the cap is a result and not an error, and returns before the checksum.
core_base::Result<ReadOut, Error> Reader::read(std::size_t i, std::uint64_t cap,
                                               std::size_t first_capacity) const {
    SEVO_TRY(std::string_view body, open_entry(i));
    const Entry& e = entries_[i];
    ReadOut out;
    // Nothing past the cap is ever kept: the buffer never grows beyond it,
    // and whether more would come is asked of the stream one byte at a time.
    auto too_much = [&out] {
        out.over = true;
        std::vector<std::uint8_t>().swap(out.data);
        return out;
    };
    // A declared 10 MiB with a first capacity of 1 MiB and a cap of 5 MiB reserves 1 MiB.
    std::size_t reserve = static_cast<std::size_t>(std::min<std::uint64_t>({e.size, first_capacity, cap}));
    if (reserve > 0)
        out.data.reserve(reserve);
    // An entry of a few MiB at most is inflated in one call of the faster
    // whole-buffer inflater, into room of its declared size; whatever that
    // does not settle exactly (a size that lies, a broken stream) is
    // inflated again by the streaming inflater below, which gives the
    // results and errors it always gave.
    bool whole = false;
    // The declared size is within the cap here and the output buffer has exactly that size, so
    // this path can't go past the cap.
    if (e.method == 8 && e.size > 0 && e.size <= std::min<std::uint64_t>(cap, WHOLE_INFLATE_MAX)) {
        if (libdeflate_decompressor* d = libdeflate_alloc_decompressor()) {
            out.data.resize(static_cast<std::size_t>(e.size));
            std::size_t got = 0;
            const auto rc = libdeflate_deflate_decompress_ex(d, body.data(), body.size(), out.data.data(),
                                                             out.data.size(), nullptr, &got);
            libdeflate_free_decompressor(d);
            // The call also succeeds when the output is shorter than the buffer, so the count has
            // to match too.
            whole = rc == LIBDEFLATE_SUCCESS && got == out.data.size();
            if (!whole)
                out.data.clear();
        }
    }
    if (whole) {
    } else if (e.method == 0) {
        if (body.size() > cap)
            return too_much();
        out.data.assign(body.begin(), body.end());
    } else {
        z_stream zs{};
        // Negative window bits mean raw DEFLATE with no zlib header or trailer, which is how ZIP
        // stores it; 15 allows the full 32 KiB window.
        if (inflateInit2(&zs, -15) != Z_OK)
            return core_base::err(invalid("corrupt deflate stream"));
        std::size_t in_at = 0;
        int rc = Z_OK;
        // Inflated straight into the buffer's spare room (grown by doubling
        // when full, never past the cap), so a large part is written once,
        // not staged and copied; the room is opened 4 MiB at a time, so a
        // declared size that lies costs no more than the bytes that really
        // come.
        while (rc != Z_STREAM_END) {
            const std::size_t had = out.data.size();
            // The buffer is full to the cap, but the stream may still hold its end marker, so an
            // entry of exactly the cap's size must not count as over. A cap of 0 comes here on the
            // first round.
            if (had >= cap) {
                const int more = inflate_probe(zs, body, in_at);
                inflateEnd(&zs);
                if (more < 0)
                    return core_base::err(invalid("corrupt deflate stream"));
                if (more > 0)
                    return too_much();
                // `rc` isn't Z_STREAM_END here, so the inflateEnd after the loop doesn't run a
                // second time.
                break;
            }
            if (zs.avail_in == 0 && in_at < body.size()) {
                std::size_t n = std::min<std::size_t>(body.size() - in_at, 1u << 30);
                zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + in_at));
                zs.avail_in = static_cast<uInt>(n);
                in_at += n;
            }
            if (out.data.capacity() == had)
                out.data.reserve(static_cast<std::size_t>(
                    std::min<std::uint64_t>(std::max<std::size_t>(had * 2, 64 * 1024), cap)));
            // The capacity may be larger than the cap, so both limit the room. With 6 MiB held, a
            // capacity of 8 MiB and a cap of 7 MiB, it is min(2, 1, 4) = 1 MiB.
            const std::uint64_t room = std::min<std::uint64_t>(
                {out.data.capacity() - had, cap - had, std::uint64_t{4} << 20});
            out.data.resize(had + static_cast<std::size_t>(room));
            // Set anew each round, since the reserve above may have moved the buffer.
            zs.next_out = out.data.data() + had;
            zs.avail_out = static_cast<uInt>(room);
            rc = inflate(&zs, Z_NO_FLUSH);
            std::size_t got = static_cast<std::size_t>(room - zs.avail_out);
            out.data.resize(had + got);
            if (rc == Z_STREAM_END)
                break;
            // Z_BUF_ERROR is no failure if bytes came out. No output with all input used up means
            // that the stream ends too early.
            if ((rc != Z_OK && !(rc == Z_BUF_ERROR && got > 0)) ||
                (got == 0 && zs.avail_in == 0 && in_at >= body.size())) {
                inflateEnd(&zs);
                return core_base::err(invalid("corrupt deflate stream"));
            }
        }
        if (rc == Z_STREAM_END)
            inflateEnd(&zs);
    }
    const std::uint32_t crc = libdeflate_crc32(0, out.data.data(), out.data.size());
    if (crc != e.crc)
        return core_base::err(invalid("Invalid checksum"));
    if (out.data.capacity() != out.data.size())
        out.data.shrink_to_fit();
    return out;
}

// Lives on the heap at a fixed address because zlib's inner state points back to its z_stream: a
// stream is moved by handing over the pointer, never by copying this struct.
struct EntryStream::State {
    z_stream zs{};
    bool deflated = false, zinit = false, ended = false;
    std::string_view body;
    std::size_t in_at = 0;
    std::uint64_t produced = 0;
    std::uint32_t want_crc = 0;
    std::uint32_t crc = 0;
    // `zinit` is set only after inflateInit2 succeeds, so stored entries and failed starts skip
    // the call.
    ~State() {
        if (zinit)
            inflateEnd(&zs);
    }
};

EntryStream::EntryStream(State* s) : s_(s) {}
// The source is left with null, which `read` and `produced` treat as an ended stream with nothing
// produced.
EntryStream::EntryStream(EntryStream&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
EntryStream& EntryStream::operator=(EntryStream&& o) noexcept {
    // Without this test, assigning a stream to itself would delete the state it is about to keep.
    if (this != &o) {
        delete s_;
        s_ = o.s_;
        o.s_ = nullptr;
    }
    return *this;
}
EntryStream::~EntryStream() { delete s_; }

std::uint64_t EntryStream::produced() const { return s_ ? s_->produced : 0; }

// With `max` above 0, a count of 0 means the end. A deflated entry may fill `max` exactly before
// its end marker is seen, so the checksum may be compared only in the next call, which then gives
// 0. A caller that wants the check must read until 0 or an error.
core_base::Result<std::size_t, Error> EntryStream::read(std::string& out, std::size_t max) {
    if (!s_ || s_->ended || max == 0)
        return std::size_t{0};
    State& st = *s_;
    const std::size_t had = out.size();
    std::size_t got = 0;
    bool at_end = false;
    if (!st.deflated) {
        got = std::min(max, st.body.size() - st.in_at);
        out.append(st.body.substr(st.in_at, got));
        st.in_at += got;
        // Already true in the call that gives the last stored byte, and in the first call for an
        // empty entry.
        at_end = st.in_at == st.body.size();
    } else {
        // Room is opened in the caller's string and cut back afterwards to what came. One call
        // fills at most 1 GiB of it, as zlib counts output in a uInt.
        out.resize(had + max);
        st.zs.next_out = reinterpret_cast<Bytef*>(out.data() + had);
        st.zs.avail_out = static_cast<uInt>(std::min<std::size_t>(max, 1u << 30));
        const uInt room = st.zs.avail_out;
        while (st.zs.avail_out > 0) {
            if (st.zs.avail_in == 0 && st.in_at < st.body.size()) {
                std::size_t n = std::min<std::size_t>(st.body.size() - st.in_at, 1u << 30);
                st.zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(st.body.data() + st.in_at));
                st.zs.avail_in = static_cast<uInt>(n);
                st.in_at += n;
            }
            const uInt before = st.zs.avail_out;
            const int rc = inflate(&st.zs, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                at_end = true;
                break;
            }
            const bool moved = st.zs.avail_out != before;
            if ((rc != Z_OK && !(rc == Z_BUF_ERROR && moved)) ||
                (!moved && st.zs.avail_in == 0 && st.in_at >= st.body.size())) {
                // Drops what this call had inflated, so `out` is as the caller passed it, and
                // `produced` doesn't count those bytes.
                out.resize(had);
                st.ended = true;
                return core_base::err(invalid("corrupt deflate stream"));
            }
        }
        got = room - st.zs.avail_out;
        out.resize(had + got);
    }
    // The CRC carries on from the last chunk, so its final value is that of the whole entry,
    // however the reads were split.
    st.crc = libdeflate_crc32(st.crc, out.data() + had, got);
    st.produced += got;
    if (at_end) {
        st.ended = true;
        if (st.crc != st.want_crc)
            return core_base::err(invalid("Invalid checksum"));
    }
    return got;
}

core_base::Result<EntryStream, Error> Reader::stream(std::size_t i) const {
    SEVO_TRY(std::string_view body, open_entry(i));
    auto* st = new EntryStream::State;
    // Takes ownership at once, so the early return below frees the state.
    EntryStream out(st);
    st->body = body;
    st->want_crc = entries_[i].crc;
    if (entries_[i].method == 8) {
        st->deflated = true;
        if (inflateInit2(&st->zs, -15) != Z_OK)
            return core_base::err(invalid("corrupt deflate stream"));
        st->zinit = true;
    }
    return out;
}

} // namespace core_zip
