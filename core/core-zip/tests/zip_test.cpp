/*
 * Tests the Zip writer and reader against each other, against unzip and Python's zipfile, and
 * against archives damaged on purpose. Most tests build a small archive with `archive_of`, change
 * bytes at fixed header offsets in a copy, then open it and check the exact result or error text.
 * The byte offsets rest on the Zip layout: a 30-byte local header, a 46-byte directory record and
 * a 22-byte end record, each before its variable fields. The global allocation functions are
 * replaced for the whole test binary, but they record sizes only while one test has the watch
 * switched on.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "core_zip/zip.hpp"
#include "test_peer/support.hpp"

namespace {
// The largest single allocation while a read is watched: the reader's cap is
// a bound on memory only if no buffer is ever given room past it.
std::atomic<bool> zip_watch_allocations{false};
// Holds a maximum, not a total, so it must be set back to zero before each watched read. Both
// atomics start from constants, so an allocation made during static initialisation already finds
// them ready.
std::atomic<std::size_t> zip_largest_allocation{0};
} // namespace

// Must stand in the global namespace to replace the library's version, which is why the unnamed
// namespace closes before it. The default array form calls this one, so arrays are measured too;
// memory taken straight from malloc is not.
void* operator new(std::size_t n) {
    if (zip_watch_allocations.load(std::memory_order_relaxed) &&
        n > zip_largest_allocation.load(std::memory_order_relaxed))
        zip_largest_allocation.store(n, std::memory_order_relaxed);
    // malloc(0) may return null, while operator new must return a real pointer for size zero, so
    // one byte is asked for instead.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Replaced together with operator new, because memory from malloc has to go back through free. The
// sized form below does the same and ignores the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::string to_text(const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// Adds the entries in order with one method, and finishes the archive before taking its bytes. The
// checks are EXPECT, not ASSERT, because ASSERT returns without a value and cannot be used in a
// function that returns a string.
std::string archive_of(std::initializer_list<std::pair<std::string, std::string>> entries,
                       core_zip::Method method = core_zip::Method::Deflated) {
    core_zip::Writer w;
    for (const auto& [name, data] : entries)
        EXPECT_TRUE(w.add(name, data, method)) << name;
    EXPECT_TRUE(w.finish());
    return w.take();
}

TEST(ZipWriter, RoundTripsStoredAndDeflatedEntries) {
    std::string big(100000, 'x');
    for (auto method : {core_zip::Method::Stored, core_zip::Method::Deflated}) {
        std::string zip = archive_of({{"a.txt", "hello"}, {"dir/é.xml", big}, {"empty", ""}}, method);
        auto r = core_zip::Reader::open(zip);
        ASSERT_TRUE(r) << r.error().message;
        ASSERT_EQ(r->entries().size(), 3u);
        EXPECT_EQ(r->entries()[1].name, "dir/é.xml");
        auto a = r->read(0, 1 << 20, 1 << 20);
        ASSERT_TRUE(a);
        EXPECT_EQ(to_text(a->data), "hello");
        // The first capacity of 16 is far below the entry's 100,000 bytes, so the size asked for
        // first must not limit what is read.
        auto b = r->read(1, 1 << 20, 16);
        ASSERT_TRUE(b);
        EXPECT_EQ(to_text(b->data), big);
        // The returned buffer carries no spare room, even though the read was asked to start from
        // another capacity.
        EXPECT_EQ(b->data.capacity(), b->data.size());
        // A cap of zero still admits an empty entry: zero bytes do not exceed it, so `over` stays
        // false.
        auto e = r->read(2, 0, 0);
        ASSERT_TRUE(e);
        EXPECT_FALSE(e->over);
        EXPECT_TRUE(e->data.empty());
    }
}

TEST(ZipWriter, RefusesBadNamesAndRepeats) {
    // The name with a NUL is built with an explicit length of 3; from the bare literal the string
    // would end after "a" and be a valid name.
    for (std::string name : std::vector<std::string>{"", "/a", "a\\b", std::string("a\0b", 3), "a\tb", "a//b", "a/", "./a",
                             "a/../b", "..", "bad\xff"}) {
        // A new writer for each name, so a refusal can come from that name alone and not from an
        // earlier entry.
        core_zip::Writer w;
        auto r = w.add(name, "x");
        ASSERT_FALSE(r) << name;
        // rfind with position 0 can match at the start alone, so this is a prefix test; the rest
        // of the message may differ from name to name.
        EXPECT_EQ(r.error().message.rfind("invalid Zip archive: ", 0), 0u) << r.error().message;
    }
    core_zip::Writer w;
    ASSERT_TRUE(w.add("word/document.xml", "x"));
    // The repeat is refused although its data differs, and the next line shows the writer still
    // takes entries after a refusal.
    EXPECT_FALSE(w.add("word/document.xml", "y"));
    EXPECT_TRUE(w.add("word/..x/a.b", "x")); // dots inside a segment are fine
}

TEST(ZipWriter, RefusesMoreEntriesThanTheDirectoryCanCount) {
    core_zip::Writer w;
    // Fills the directory with e0 to e65534, which is 65,535 entries, the most a 16-bit count can
    // hold. The names must differ, since a repeat would be refused for another reason.
    for (int i = 0; i < 0xFFFF; ++i)
        ASSERT_TRUE(w.add("e" + std::to_string(i), "", core_zip::Method::Stored));
    auto r = w.add("one-more", "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Large file option has not been set");
    // The refused entry must leave no trace: the archive still finishes, and opens with exactly
    // the 65,535 entries added before it.
    ASSERT_TRUE(w.finish());
    auto opened = core_zip::Reader::open(w.take());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->entries().size(), 0xFFFFu);
}

TEST(ZipWriter, IndependentReadersAcceptTheArchive) {
    // The test is skipped, not failed, on a machine that lacks either tool.
    if (std::system("command -v unzip >/dev/null 2>&1 && test -x /usr/bin/python3") != 0)
        GTEST_SKIP() << "unzip and python3 check the archive";
    test_peer::TempDir dir("core-zip");
    auto path = dir.file("t.zip", archive_of({{"[Content_Types].xml", "<a/>"},
                                              {"word/document.xml", std::string(5000, 'q')},
                                              {"naïve.txt", "ü"}}));
    EXPECT_EQ(std::system(("unzip -tqq '" + path.string() + "'").c_str()), 0);
    // The script also pins the metadata: the date is 1980-01-01, the earliest a Zip timestamp can
    // express, and the upper 16 bits of the external attributes hold the Unix mode of a regular
    // file with permissions 644.
    auto script = dir.file("check.py", R"(import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
assert z.namelist() == ["[Content_Types].xml", "word/document.xml", "naïve.txt"], z.namelist()
assert z.read("word/document.xml") == b"q" * 5000
assert z.read("naïve.txt").decode() == "ü"
for i in z.infolist():
    assert i.date_time == (1980, 1, 1, 0, 0, 0)
    assert i.external_attr >> 16 == 0o100644
)");
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + script.string() + "' '" + path.string() + "'").c_str()), 0);
}

// Flips bytes of a written archive to make the faults a reader must name.
TEST(ZipReader, NamesBrokenArchives) {
    std::string good = archive_of({{"a", "hello hello hello"}});
    // One damaged archive with the full error text it must give; `what` appears in the failure
    // output only.
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // With no archive comment the end record is exactly the last 22 bytes, so the offsets below
    // count back from the end: size - 18 is the disk number, size - 6 the directory offset and
    // size - 2 the comment length.
    std::string no_eocd = good.substr(0, good.size() - 22);
    std::string bad_offset = good;
    bad_offset[good.size() - 6] = '\x7f';
    std::string multi = good;
    multi[good.size() - 18] = 1;
    std::string comment = good;
    comment[good.size() - 2] = 9;
    // The one entry's local header said to lie past the directory.
    std::string late_entry = good;
    // Reads the low two bytes of the directory offset, little-endian, which is enough for so small
    // an archive. The unsigned casts keep a byte of 0x80 or more from being sign-extended into the
    // upper bits.
    const std::size_t directory = static_cast<unsigned char>(good[good.size() - 6]) |
                                  static_cast<unsigned char>(good[good.size() - 5]) << 8;
    // Offset 42 of a directory record is where its local header's position is kept. It becomes one
    // byte past the directory's start, low byte first.
    late_entry[directory + 42] = static_cast<char>(directory + 1);
    late_entry[directory + 43] = static_cast<char>((directory + 1) >> 8);
    // An entry said to be AES-encrypted without the record naming its method.
    std::string aes = good;
    aes[directory + 10] = 99;
    // A digital signature record closing the directory, longer than the room left.
    auto signed_with = [&](std::uint16_t declared) {
        std::string out = good;
        const std::size_t eocd = good.size() - 22;
        out.insert(eocd, std::string("PK\x05\x05", 4) +
                             std::string{static_cast<char>(declared & 0xFF), static_cast<char>(declared >> 8)});
        // The six inserted bytes push the end record back by six, and its directory size, at
        // offset 12, must grow by six to cover them. Otherwise the new record would not count as
        // part of the directory.
        out[eocd + 6 + 12] = static_cast<char>(static_cast<unsigned char>(out[eocd + 6 + 12]) + 6);
        return out;
    };
    // With a declared length of 0 the six-byte record fits exactly. This shows that the later
    // failure with 100 comes from the length and not from the record being there.
    ASSERT_TRUE(core_zip::Reader::open(signed_with(0))) << "a signature record that fits";
    std::vector<Case> cases = {
        {"not a zip", "just text", "invalid Zip archive: Could not find EOCD"},
        {"AES without its record", aes, "invalid Zip archive: AES encryption without AES extra data field"},
        {"signature past the directory", signed_with(100), "invalid Zip archive: Invalid digital signature header"},
        {"entry after the directory", late_entry,
         "invalid Zip archive: A local file entry can't start after the central directory"},
        {"no end record", no_eocd, "invalid Zip archive: Could not find EOCD"},
        {"directory past the end", bad_offset, "invalid Zip archive: Invalid CDFH offset in EOCD"},
        {"multi-disk", multi, "unsupported Zip archive: Multi-disk ZIP files are not supported"},
        {"comment past the end", comment, "invalid Zip archive: EOCD comment exceeds file boundary"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto r = core_zip::Reader::open(c.bytes);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().message, c.message) << c.what;
    }
}

// An entry inflated a chunk at a time gives the bytes `read` gives, and its
// checksum is judged at its end.
TEST(ZipReader, StreamedEntriesMatchWholeReads) {
    std::string data;
    // The largest product, 199,999 * 7919, is about 1.58 billion and fits a 32-bit int. The
    // numbers run through 0 to 999 in a scattered order, giving 778,000 bytes in all, so the
    // largest chunk below, 1,048,576, exceeds the whole entry.
    for (int i = 0; i < 200000; ++i)
        data += std::to_string(i * 7919 % 1000) + (i % 13 ? " " : "\n");
    for (auto method : {core_zip::Method::Deflated, core_zip::Method::Stored}) {
        const std::string zip = archive_of({{"big", data}, {"empty", ""}}, method);
        auto r = core_zip::Reader::open(zip);
        ASSERT_TRUE(r);
        for (std::size_t chunk : {1u, 1000u, 1u << 20}) {
            auto s = r->stream(0);
            ASSERT_TRUE(s);
            std::string got;
            for (;;) {
                // `read` appends to `got` and returns how many bytes it added, with 0 at the end.
                // Single-byte reads are kept up until 5,001 bytes have come, then the chunk grows
                // to 65,536, which saves time and also tests a change of chunk size mid-stream.
                auto n = s->read(got, chunk == 1 && got.size() > 5000 ? 65536 : chunk);
                ASSERT_TRUE(n) << n.error().message;
                if (*n == 0)
                    break;
            }
            EXPECT_EQ(got, data);
            EXPECT_EQ(s->produced(), data.size());
        }
        auto e = r->stream(1);
        ASSERT_TRUE(e);
        std::string none;
        EXPECT_EQ(*e->read(none, 10), 0u);
        std::string bad_crc = zip;
        bad_crc[bad_crc.find("PK\x01\x02") + 16] ^= 1;
        auto b = core_zip::Reader::open(bad_crc);
        auto bs = b->stream(0);
        ASSERT_TRUE(bs);
        std::string out;
        // Starts at 1 so that the loop runs at least once. The loop tests for an error before it
        // looks at the count, and ends on either an error or a zero.
        core_base::Result<std::size_t, core_zip::Error> last = std::size_t{1};
        while (last && *last > 0)
            last = bs->read(out, 1u << 16);
        ASSERT_FALSE(last);
        EXPECT_EQ(last.error().message, "invalid Zip archive: Invalid checksum");
        // The checksum error is reported once; a further read gives 0, the same as a normal end. A
        // caller must therefore act on the error when it first comes.
        EXPECT_EQ(*bs->read(out, 10), 0u);
    }
    std::string corrupt = archive_of({{"a", std::string(1000, 'a')}});
    // The name is one byte long, so the data starts at 30 + 1. The low three bits of 0xFF mark a
    // last block of the reserved type 3, which no deflate decoder can accept.
    corrupt[30 + 1] = '\xff';
    corrupt[30 + 2] = '\xff';
    auto c = core_zip::Reader::open(corrupt);
    auto cs = c->stream(0);
    ASSERT_TRUE(cs);
    std::string out;
    core_base::Result<std::size_t, core_zip::Error> last = std::size_t{1};
    while (last && *last > 0)
        last = cs->read(out, 100);
    EXPECT_FALSE(last);
}

TEST(ZipReader, EntryFaultsAndTheCap) {
    std::string data(1000, 'a');
    std::string zip = archive_of({{"a", data}});
    // The central directory's CRC is at offset 16 of its record.
    std::size_t central = zip.find("PK\x01\x02");
    std::string bad_crc = zip;
    bad_crc[central + 16] ^= 1;
    auto r = core_zip::Reader::open(bad_crc);
    // Opening does not check entry data, so a wrong checksum appears only once the entry is read.
    ASSERT_TRUE(r);
    auto read = r->read(0, 5000, 5000);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, "invalid Zip archive: Invalid checksum");

    std::string encrypted = zip;
    // Offset 8 of the record holds the flags, whose lowest bit marks an encrypted entry. The
    // archive still opens, and the refusal comes from the read.
    encrypted[central + 8] |= 1;
    r = core_zip::Reader::open(encrypted);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->read(0, 5000, 0).error().message,
              "unsupported Zip archive: Password required to decrypt file");

    std::string method = zip;
    // Offset 10 is the compression method. The local header keeps the old value, so the refusal
    // shows that the reader goes by the directory's.
    method[central + 10] = 12;
    r = core_zip::Reader::open(method);
    EXPECT_EQ(r->read(0, 5000, 0).error().message,
              "unsupported Zip archive: Compression method not supported");

    std::string corrupt = zip;
    corrupt[30 + 1] = '\xff'; // first bytes of the deflate stream
    corrupt[30 + 2] = '\xff';
    r = core_zip::Reader::open(corrupt);
    auto bad = r->read(0, 5000, 0);
    ASSERT_FALSE(bad);

    r = core_zip::Reader::open(zip);
    // A cap of exactly the size reads; one byte less is over, and keeps nothing.
    auto exact = r->read(0, 1000, 0);
    ASSERT_TRUE(exact);
    EXPECT_FALSE(exact->over);
    auto over = r->read(0, 999, 0);
    ASSERT_TRUE(over);
    EXPECT_TRUE(over->over);
    EXPECT_TRUE(over->data.empty());
}

// An entry that declares a little and inflates to far more stops at the cap:
// its buffer is never given room past the cap, stored or deflated, whatever
// it declares and whatever first capacity is asked for.
TEST(ZipReader, AnEntryThatInflatesPastTheCapStopsAtIt) {
    // Six MiB of zeros, six times the cap, which deflate shrinks to a small fraction of that.
    const std::string bomb(std::size_t{6} << 20, '\0');
    constexpr std::uint64_t cap = std::uint64_t{1} << 20;
    struct Case {
        core_zip::Method method;
        std::uint32_t declared;
        std::size_t first_capacity;
    };
    // The rows cover a declared size below the cap, exactly at it and at the true size, and a
    // first capacity of 64 MiB that would break the bound if it were used as given.
    for (const Case& c : std::vector<Case>{{core_zip::Method::Deflated, 1024, 0},
                                           {core_zip::Method::Deflated, 1024, std::size_t{64} << 20},
                                           {core_zip::Method::Deflated, 1u << 20, std::size_t{64} << 20},
                                           {core_zip::Method::Deflated, std::uint32_t(bomb.size()), 1 << 16},
                                           {core_zip::Method::Stored, 1024, 0}}) {
        std::string zip = archive_of({{"bomb", bomb}}, c.method);
        const std::size_t central = zip.find("PK\x01\x02");
        for (int k = 0; k < 4; ++k)
            zip[central + 24 + k] = static_cast<char>((c.declared >> (8 * k)) & 0xFF);
        auto r = core_zip::Reader::open(zip);
        ASSERT_TRUE(r);
        // The reset and the watch come after the archive is built, because building it allocates
        // far more than the cap. The watch ends before the checks, so that their own allocations
        // are not counted.
        zip_largest_allocation = 0;
        zip_watch_allocations = true;
        auto read = r->read(0, cap, c.first_capacity);
        zip_watch_allocations = false;
        ASSERT_TRUE(read) << c.declared << ": " << read.error().message;
        EXPECT_TRUE(read->over) << c.declared;
        // Zero capacity, not just zero size: a read that goes over hands back no memory.
        EXPECT_EQ(read->data.capacity(), 0u) << c.declared;
        EXPECT_LE(zip_largest_allocation.load(), cap) << c.declared;
        // Exactly at the cap the whole entry still reads.
        auto whole = r->read(0, bomb.size(), c.first_capacity);
        ASSERT_TRUE(whole) << c.declared << ": " << whole.error().message;
        EXPECT_FALSE(whole->over);
        EXPECT_EQ(whole->data.size(), bomb.size());
    }
}

// A declared size that lies either way does not change what a whole read
// gives: the bytes the stream holds, their checksum judged, the cap counted
// on what really comes.
TEST(ZipReader, DeclaredSizesThatLieReadAsTheStreamGives) {
    std::string data;
    for (int i = 0; i < 20000; ++i)
        data += std::to_string(i * 31 % 977) + ' ';
    const std::string zip = archive_of({{"a", data}});
    const std::size_t central = zip.find("PK\x01\x02");
    // The false sizes are far too small, one short, one over and 2 MiB. The cap of 4 MiB used
    // below is above them all, so no declared size can exceed it by itself.
    for (std::uint32_t declared : {1u, std::uint32_t(data.size() - 1), std::uint32_t(data.size() + 1), 1u << 21}) {
        std::string lying = zip;
        for (int k = 0; k < 4; ++k)
            lying[central + 24 + k] = static_cast<char>((declared >> (8 * k)) & 0xFF);
        auto r = core_zip::Reader::open(lying);
        ASSERT_TRUE(r) << declared;
        auto read = r->read(0, 1 << 22, 0);
        ASSERT_TRUE(read) << declared << ": " << read.error().message;
        EXPECT_FALSE(read->over);
        EXPECT_EQ(to_text(read->data), data) << declared;
        // One byte under the real length must be over in every case, even where the declared size
        // is 1 and would fit the cap easily.
        auto capped = r->read(0, data.size() - 1, 0);
        ASSERT_TRUE(capped) << declared;
        EXPECT_TRUE(capped->over) << declared;
    }
}

TEST(ZipReader, NamesWithoutTheUtf8FlagAreCodePage437) {
    // The name is plain ASCII here and its replacement is equally long, so no offset or length
    // changes. The checksum covers the data and not the name, so it stays valid too.
    std::string zip = archive_of({{"\x41.txt", "x"}});
    // Rewrite the name in both headers as the single byte 0x81 + ".txt" (ü).
    for (std::size_t at = 0; (at = zip.find("A.txt", at)) != std::string::npos; ++at)
        zip[at] = '\x81';
    auto r = core_zip::Reader::open(zip);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->entries()[0].name, "ü.txt");
}

} // namespace

namespace {

// Python's zipfile writes the ZIP64 end records once an archive holds more
// than 65,535 entries.
TEST(ZipReader, OpensZip64Directories) {
    if (std::system("test -x /usr/bin/python3") != 0)
        GTEST_SKIP() << "python3 writes the archive";
    test_peer::TempDir dir("core-zip64");
    auto path = dir.path() / "many.zip";
    // Writes 65,537 entries, two more than a 16-bit count can hold, and only e0 has content.
    auto script = dir.file("make.py", R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for i in range(65537):
        z.writestr("e%d" % i, b"" if i else b"first")
)");
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script.string() + "' '" + path.string() + "'").c_str()), 0);
    std::string bytes = test_peer::read_file(path);
    auto r = core_zip::Reader::open(bytes);
    ASSERT_TRUE(r) << r.error().message;
    // The ordinary end record could state at most 65,535, so this number has to come from the
    // ZIP64 record.
    EXPECT_EQ(r->entries().size(), 65537u);
    auto first = r->read(0, 100, 100);
    ASSERT_TRUE(first);
    EXPECT_EQ(std::string(first->data.begin(), first->data.end()), "first");
}

} // namespace
