/*
 * Checks the reader and the writer against each other and against olefile. Most inputs come from
 * the writer, filled with generated data that can be made again for comparison; one test damages
 * such a file byte by byte at computed offsets, and the peer tests exchange files with Python
 * scripts and are skipped where olefile can't be imported. The buffer given to the reader stays
 * alive in each test for as long as the opened file is used.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <tuple>

#include "core_base/bytes.hpp"
#include "core_cfb/cfb.hpp"
#include "test_peer/support.hpp"

namespace {

using core_cfb::Error;
using core_cfb::File;
using core_cfb::Kind;
using core_cfb::Writer;

// Repeatable data that differs by seed. The i / 251 term breaks the 256-byte period of i * 131:
// bytes 512 apart differ by 2 or 3, so neighbouring sectors that were swapped or repeated would
// show.
std::string pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
    return s;
}

// Adds the streams in the given order, which also decides their place in the file. Failures are
// recorded without stopping the test, and a failed finish yields an empty string.
std::string build(const std::vector<std::pair<std::string, std::string>>& streams) {
    Writer w;
    for (const auto& [path, data] : streams)
        EXPECT_TRUE(w.add_stream(path, data)) << path;
    auto out = w.finish();
    EXPECT_TRUE(out) << out.error().message;
    return out ? *out : std::string();
}

// Overwrites four bytes in little-endian order; the string must already reach at + 4.
void put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

// Sizes on both sides of the mini stream's cutoff and of a sector, and one
// large enough that the allocation table needs DIFAT sectors past the header.
TEST(Cfb, WrittenStreamsReadBackWhole) {
    std::vector<std::pair<std::string, std::string>> streams;
    unsigned seed = 0;
    for (std::size_t n : {0u, 1u, 63u, 64u, 65u, 511u, 512u, 513u, 4095u, 4096u, 4097u, 100000u})
        streams.push_back({"s" + std::to_string(n), pattern(n, ++seed)});
    // The literal is split after \x06 because the letters D and a are hex digits and would be
    // taken into the escape.
    streams.push_back({"\x06" "DataSpaces/TransformInfo/StrongEncryptionTransform/\x06Primary", pattern(200, 9)});
    streams.push_back({"\x06" "DataSpaces/Version", pattern(76, 3)});
    streams.push_back({"Žluťoučký/kůň", "ano"});
    // 8 MiB fill 16384 sectors, whose entries alone need 128 FAT sectors, more than the 109 that
    // the header can list.
    streams.push_back({"big", pattern(8u << 20, 5)});
    std::string bytes = build(streams);
    ASSERT_EQ(bytes.size() % 512, 0u);
    auto f = File::open(bytes);
    ASSERT_TRUE(f) << f.error().message;
    for (const auto& [path, data] : streams) {
        auto r = f->read(path);
        ASSERT_TRUE(r) << path << ": " << r.error().message;
        EXPECT_TRUE(*r == data) << path << " differs";
        // A leading slash is ignored in lookups.
        EXPECT_EQ(f->kind("/" + path), Kind::Stream);
        // Read in place: the runs hold the same bytes; a stream of the mini
        // stream has none.
        auto runs = f->runs(path);
        ASSERT_TRUE(runs) << path;
        std::string joined;
        for (auto run : *runs)
            joined += run;
        // Below 4096 bytes the stream lies in the mini stream, or is empty, so there must be no
        // runs at all.
        EXPECT_TRUE(data.size() < 4096 ? runs->empty() : joined == data) << path;
    }
    EXPECT_EQ(f->kind("\x06" "DataSpaces"), Kind::Storage);
    // The lower-case spelling is found by the second pass of the lookup, which ignores ASCII case.
    EXPECT_EQ(f->kind("\x06" "dataspaces/transforminfo"), Kind::Storage);
    EXPECT_EQ(f->kind("nothing"), std::nullopt);
    // Parents come before their children.
    std::vector<std::string> paths;
    for (const auto& e : f->entries())
        paths.push_back(e.path);
    auto at = [&](const std::string& p) { return std::find(paths.begin(), paths.end(), p) - paths.begin(); };
    EXPECT_LT(at("\x06" "DataSpaces"), at("\x06" "DataSpaces/Version"));
    EXPECT_LT(at("Žluťoučký"), at("Žluťoučký/kůň"));
    // One byte below the stream's size, so the limit is just exceeded.
    auto r = f->read("big", (8u << 20) - 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, Error::Kind::TooLarge);
    // The path exists but is a storage, and read treats that like a missing stream.
    EXPECT_EQ(f->read("\x06" "DataSpaces").error().kind, Error::Kind::NotFound);
}

TEST(Cfb, WriterRefusesBadNames) {
    // 32 letters are one over the limit, and the lone 0xFF byte is not valid UTF-8. The last check
    // below covers the longest accepted name.
    for (const std::string& name : std::vector<std::string>{"", "a:b", "a!b", "a\\b", std::string(32, 'x'), "\xff"}) {
        Writer w;
        EXPECT_FALSE(w.add_stream(name, "x")) << name;
    }
    Writer w;
    ASSERT_TRUE(w.add_stream("A/b", "x"));
    // The storage "a" resolves to the existing "A", and there "B" clashes with "b".
    EXPECT_FALSE(w.add_stream("a/B", "y")) << "names compare without ASCII case";
    EXPECT_FALSE(w.add_stream("A/b/c", "y")) << "a stream is not a storage";
    EXPECT_TRUE(w.add_stream(std::string(31, 'x'), "x"));
}

// Damage that a hostile file carries: each must give an error, never a hang
// or a read past the input.
TEST(Cfb, DamagedFilesAreRefused) {
    // The small stream goes to the mini stream and the large one to regular sectors 0 to 39, so
    // the cases below can reach both kinds. The offsets rely on this layout.
    const std::string good = build({{"small", pattern(100, 1)}, {"large", pattern(20000, 2)}});
    auto f = File::open(good);
    ASSERT_TRUE(f);
    const std::uint32_t dir = core_base::bytes::le32(good, 0x30);
    const std::uint32_t fat0 = core_base::bytes::le32(good, 0x4C);
    // Sector k starts at (k + 1) * 512, because the header comes first.
    const std::size_t fat_at = (fat0 + 1) * 512;
    const std::size_t dir_at = (dir + 1) * 512;
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // Table entry k is at fat_at + k * 4, and directory entry e at dir_at + e * 128. Setting table
    // entry 1 to 0 makes the large stream's chain run 0, 1, 0; directory entry 1 is the small
    // stream and entry 2 the large one.
    std::vector<Case> cases = {
        {"signature", [](std::string& s) { s[0] = 'X'; }},
        {"truncated header", [](std::string& s) { s.resize(300); }},
        {"version", [](std::string& s) { put32(s, 0x1A, 5); }},
        {"FAT count past the file", [](std::string& s) { put32(s, 0x2C, 100000); }},
        {"FAT sector past the file", [](std::string& s) { put32(s, 0x4C, 9999); }},
        {"directory start past the file", [](std::string& s) { put32(s, 0x30, 9999); }},
        {"directory chain loops", [&](std::string& s) { put32(s, fat_at + dir * 4, dir); }},
        {"large stream's chain loops", [&](std::string& s) { put32(s, fat_at + 4, 0); }},
        {"root without type", [&](std::string& s) { s[dir_at + 0x42] = 0; }},
        {"sibling link loops to the root", [&](std::string& s) { put32(s, dir_at + 128 + 0x44, 0); }},
        {"child link past the directory", [&](std::string& s) { put32(s, dir_at + 0x4C, 77); }},
        {"stream larger than the file", [&](std::string& s) {
             // Both streams get the size, just under 2 GiB, and opening must refuse it before
             // anything is read.
             for (int e = 1; e <= 2; ++e)
                 put32(s, dir_at + e * 128 + 0x78, 0x7FFFFFFF);
         }},
        {"file cut in the middle", [](std::string& s) { s.resize(s.size() / 2); }},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // A fresh copy for each case, so that damage doesn't add up; it lives as long as the file
        // opened on it.
        std::string bad = good;
        c.damage(bad);
        auto opened = File::open(bad);
        bool refused = !opened;
        if (opened) {
            // Opening may succeed when only a stream's chain is damaged; the
            // read then fails.
            for (const auto& e : opened->entries())
                if (e.kind == Kind::Stream && !opened->read(e.path)) {
                    refused = true;
                    // In place the stream is refused alike.
                    EXPECT_TRUE(e.path == "small" || !opened->runs(e.path)) << c.what;
                }
        }
        EXPECT_TRUE(refused) << c.what;
    }
}

// True when the import exits with status 0; any other outcome makes the peer tests skip.
bool have_olefile() { return std::system("/usr/bin/python3 -c 'import olefile' 2>/dev/null") == 0; }

// An independent reader lists and reads what we write.
TEST(PeerOlefile, ReadsOurFiles) {
    if (!have_olefile())
        GTEST_SKIP() << "python3-olefile reads the file";
    test_peer::TempDir dir("cfb-peer");
    std::string bytes = build({{"EncryptionInfo", pattern(300, 1)},
                               {"EncryptedPackage", pattern(70000, 2)},
                               {"\x06" "DataSpaces/Version", pattern(76, 3)},
                               {"\x06" "DataSpaces/DataSpaceMap", pattern(112, 4)},
                               {"empty", ""}});
    auto path = dir.file("ours.cfb", bytes);
    // Prints one sorted line per stream with its name, length and the first 12 hex digits of its
    // SHA-1. The \x06 is shown as ^ to keep the output printable.
    auto printed = test_peer::python(R"(import sys, olefile, hashlib
ole = olefile.OleFileIO(sys.argv[1])
lines = []
for name in ("/".join(e) for e in ole.listdir(streams=True, storages=False)):
    data = ole.openstream(name).read()
    lines.append("%s %d %s" % (name.replace("\x06", "^"), len(data), hashlib.sha1(data).hexdigest()[:12]))
print("\n".join(sorted(lines)))
)", {path.string()});
    ASSERT_TRUE(printed.ok) << printed.out;
    // Hashes through Python as well, so both sides use the same function; the substr drops the
    // newline that print adds.
    auto digest = [](const std::string& s) {
        auto r = test_peer::python("import sys, hashlib; print(hashlib.sha1(open(sys.argv[1], 'rb').read()).hexdigest()[:12])",
                                   {s});
        return r.out.substr(0, 12);
    };
    std::vector<std::string> lines;
    // Lengths and seeds must match those given to build above, since the expected data is
    // generated anew from them.
    for (auto [name, n, seed] : std::vector<std::tuple<std::string, std::size_t, unsigned>>{
             {"EncryptedPackage", 70000, 2}, {"EncryptionInfo", 300, 1}, {"^DataSpaces/DataSpaceMap", 112, 4},
             {"^DataSpaces/Version", 76, 3}, {"empty", 0, 0}}) {
        auto p = dir.file("expected", n ? pattern(n, seed) : std::string());
        lines.push_back(name + " " + std::to_string(n) + " " + digest(p.string()) + "\n");
    }
    // Sorted like the script's output, so the order in which olefile lists the streams doesn't
    // matter.
    std::sort(lines.begin(), lines.end());
    std::string expected;
    for (const auto& l : lines)
        expected += l;
    EXPECT_EQ(printed.out, expected);
}

// A file written by an independent writer (a storage with a mini stream and
// a regular one) reads back with the same entries that olefile lists.
TEST(PeerOlefile, WeReadWhatItLists) {
    if (!have_olefile())
        GTEST_SKIP() << "python3-olefile lists the fixture";
    // The variable must name the Python script that writes the fixture. Once olefile is present, a
    // missing variable fails the test instead of skipping it.
    const char* script = std::getenv("CFB_FIXTURE_SCRIPT");
    ASSERT_NE(script, nullptr);
    test_peer::TempDir dir("cfb-peer");
    auto path = dir.path() / "fixture.cfb";
    auto made = test_peer::python(test_peer::read_file(script), {"plain", path.string()});
    ASSERT_TRUE(made.ok) << made.out;
    auto listed = test_peer::python(R"(import sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
for entry in ole.listdir(streams=True, storages=False):
    print("/".join(entry), ole.get_size("/".join(entry)))
)", {path.string()});
    ASSERT_TRUE(listed.ok) << listed.out;
    std::string bytes = test_peer::read_file(path);
    auto f = File::open(bytes);
    ASSERT_TRUE(f) << f.error().message;
    std::size_t streams = 0;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
        // The size follows the last space, so names that contain spaces are still split correctly.
        auto space = line.rfind(' ');
        std::string name = line.substr(0, space);
        auto r = f->read(name);
        ASSERT_TRUE(r) << name << ": " << r.error().message;
        EXPECT_EQ(std::to_string(r->size()), line.substr(space + 1)) << name;
        ++streams;
    }
    // Guards against passing on an empty listing, where the loop would have checked nothing.
    EXPECT_GE(streams, 2u);
    // The loop showed that each listed stream can be read; equal counts show that the reader finds
    // no extra ones.
    std::size_t ours = 0;
    for (const auto& e : f->entries())
        ours += e.kind == Kind::Stream;
    EXPECT_EQ(ours, streams);
    // The loop compares only sizes, so this checks the actual bytes of one small stream.
    EXPECT_EQ(*f->read("EncryptionInfo"), std::string("small stream of the fixture"));
}

} // namespace
