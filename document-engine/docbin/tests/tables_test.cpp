// The structure readers on small hand-made byte sequences: the FIB, the
// piece table and bin tables, font names, style sheets, sections, notes and
// bookmarks, and the errors each of them reports.
#include <gtest/gtest.h>

#include "internal.hpp"
#include "support.hpp"

namespace {

using namespace scribola_docbin;
using docbin_test::le16;
using docbin_test::le32;
using docbin_test::put16;
using docbin_test::put32;
using Kind = DocbinError::Kind;

std::string text_of(const DocbinError& e) { return e.text(); }

TEST(DocbinError, DisplayTextsOfEveryKind) {
    // Pairs each factory with its full text. The two password errors take no detail, so their
    // texts are fixed, while the others append the detail after a colon.
    const std::pair<DocbinError, std::string_view> cases[] = {
        {DocbinError::not_compound("x"), "not a Word document (compound file): x"},
        {DocbinError::not_word("x"), "not a Word 97-2003 document: x"},
        {DocbinError::password_required(), "this document is protected with a password"},
        {DocbinError::wrong_password(), "the password is incorrect"},
        {DocbinError::encrypted("x"), "encrypted document: x"},
        {DocbinError::limit("x"), "limit exceeded: x"},
        {DocbinError::malformed("x"), "malformed document: x"},
    };
    for (const auto& [e, want] : cases)
        EXPECT_EQ(e.text(), want);
}

TEST(Fib, ChecksInOrderWithTheirDetails) {
    using docbin_test::fib;
    // Takes the stream by value, so a case damages its own copy and calls can be nested to change
    // two fields at once.
    auto with = [](std::string wd, std::size_t at, std::uint16_t v) {
        put16(wd, at, v);
        return wd;
    };
    // The character counts are summed before they are checked: 50000000 + 50000001 = 100000001,
    // one above the highest total the next stream shows to pass.
    std::string sum_over = fib(1536);
    put32(sum_over, 76, 50000000);
    put32(sum_over, 80, 50000001);
    // Lands exactly on the limit: 50000000 at byte 76 plus 50000000 at byte 104 is 100000000. Read
    // as unsigned, the -5 at byte 80 would add more than four thousand million and fail the case.
    std::string sum_exact = fib(1536);
    put32(sum_exact, 76, 50000000);
    put32(sum_exact, 104, 50000000);
    put32(sum_exact, 80, 0xFFFFFFFB); // -5 counts as nothing
    // Several sizes sit one byte under a bound. 151 is one short of the fixed part; a count of 1
    // pair needs 154 + 8 = 162 bytes, so 161 fails; 0x5D pairs need 154 + 744 = 898, so 897 fails.
    // The smallest accepted pair count depends on nFib: 0x5C is refused for 0x00C1, while a single
    // pair passes for 0x0102.
    const struct {
        std::string wd;
        std::string detail; // empty: passes
        Kind kind = Kind::NotWordDocument;
    } cases[] = {
        {std::string(151, '\0'), "WordDocument stream is 151 bytes"},
        {with(fib(1536), 0, 0xA5DC), "Word 6.0/95 format, only Word 97-2003 is supported"},
        {with(fib(1536), 0, 0x1234), "magic 0x1234, expected 0xA5EC"},
        {with(fib(1536), 32, 13), "csw is 0x000D"},
        {with(fib(1536), 62, 0x17), "cslw is 0x0017"},
        {sum_over, "document claims 100000001 characters", Kind::LimitExceeded},
        {sum_exact, ""},
        {fib(1536).substr(0, 152), "empty RgFcLcb"},
        {with(fib(1536), 152, 0x5C), "cbRgFcLcb is 0x005C for nFib 0x00C1"},
        {with(with(fib(1536), 152, 1), 2, 0x0102), ""},
        {with(with(fib(161), 152, 1), 2, 0x0102), "truncated RgFcLcb"},
        {fib(897), "truncated RgFcLcb"},
    };
    for (const auto& c : cases) {
        auto r = read_fib(c.wd);
        if (c.detail.empty()) {
            EXPECT_TRUE(r.ok()) << (r.ok() ? "" : text_of(r.error()));
            continue;
        }
        // ASSERT rather than EXPECT, because reading the error of a successful result on the next
        // lines would make no sense.
        ASSERT_FALSE(r.ok()) << c.detail;
        EXPECT_EQ(r.error().kind, c.kind) << c.detail;
        EXPECT_EQ(r.error().detail, c.detail);
    }
    auto ok = read_fib(sum_exact);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->ccp_ftn, 0u);
    // Offsets and lengths are stored as separate words, two for each of the 0x5D pairs, which is
    // why the tests further down index the vector by word.
    EXPECT_EQ(ok->fc_lcb.size(), 2u * 0x5D);
}

TEST(Fib, FiletimeText) {
    // Builds a typed property value: the type, then the low and the high half of the 64-bit time.
    // Type 64 is the FILETIME type.
    auto value = [](std::uint64_t ft, std::uint32_t type = 64) {
        return le32(type) + le32(static_cast<std::uint32_t>(ft)) + le32(static_cast<std::uint32_t>(ft >> 32));
    };
    // FILETIME counts units of 100 ns from 1601, and this value is the distance to 1970. The next
    // check shows that one unit earlier yields no text, so times before 1970 are not formatted.
    EXPECT_EQ(filetime_text(value(116444736000000000ULL)), "1970-01-01T00:00:00Z");
    EXPECT_EQ(filetime_text(value(116444736000000000ULL - 1)), std::nullopt);
    // 14 July 2003, 09:05:00 UTC.
    EXPECT_EQ(filetime_text(value(116444736000000000ULL + 1058173500ULL * 10000000ULL)), "2003-07-14T09:05:00Z");
    // The time itself is valid here; the type 30 alone makes the reader refuse it.
    EXPECT_EQ(filetime_text(value(116444736000000000ULL, 30)), std::nullopt);
}

// Builds a Pcdt: the marker 0x02, the PlcPcd's size, the CPs, then one 8-byte descriptor for each
// piece, one fewer than the CPs. Four CPs give 4 * 4 + 3 * 8 = 40 bytes. All pieces share the same
// fc, whose bit 0x40000000 marks text of one byte per character.
std::string pcdt(std::vector<std::uint32_t> cps) {
    std::string plc;
    for (auto cp : cps)
        plc += le32(cp);
    // Written as i + 1 < size so that an empty list makes no pieces; size - 1 would wrap around to
    // a huge count.
    for (std::size_t i = 0; i + 1 < cps.size(); ++i)
        plc += le16(0) + le32(0x40000000u | 2048) + le16(0);
    return "\x02" + le32(static_cast<std::uint32_t>(plc.size())) + plc;
}

TEST(PieceTable, ClxErrorsAndCps) {
    // A Prc item: the marker 0x01, a 16-bit length and that many bytes. On its own it is well
    // formed, so the first error case fails just because no Pcdt follows it.
    const std::string prc = "\x01" + le16(2) + "ab";
    const struct {
        std::string clx;
        std::string detail;
    } errors[] = {
        {prc, "Clx ends before the Pcdt"},
        {"\x03", "unexpected Clx item 0x03"},
        {"\x01\x05", "truncated Prc"},
        {"\x02\x10\x00", "truncated Pcdt"},
        {"\x02" + le32(16) + std::string(8, '\0'), "PlcPcd is outside the Clx"},
        {"\x02" + le32(10) + std::string(10, '\0'), "PlcPcd is 10 bytes"},
    };
    // The whole string is passed as the Clx, so these errors come from its content and not from
    // the range check tested after the loop.
    for (const auto& e : errors) {
        auto r = read_clx(e.clx, 0, static_cast<std::uint32_t>(e.clx.size()));
        ASSERT_FALSE(r.ok()) << e.detail;
        EXPECT_EQ(r.error().kind, Kind::Malformed);
        EXPECT_EQ(r.error().detail, e.detail);
    }
    // Offset 1 plus length 2 ends at 3, one past the two-byte table.
    auto outside = read_clx("ab", 1, 2);
    ASSERT_FALSE(outside.ok());
    EXPECT_EQ(outside.error().detail, "Clx at 1+2 is outside the Table stream");

    // The CPs step back from 10 to 5. The reader raises the 5 to the 10 before it, which leaves
    // the second piece empty and keeps the list ascending for the lookups below.
    const std::string clx = prc + pcdt({0, 10, 5, 20});
    auto r = read_clx(clx, 0, static_cast<std::uint32_t>(clx.size()));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->cps, (std::vector<std::uint32_t>{0, 10, 10, 20}));
    ASSERT_EQ(r->prcs.size(), 1u);
    EXPECT_EQ(r->prcs[0], "ab");
    EXPECT_TRUE(r->pieces[0].compressed);
    // The stored fc keeps the doubled value 2048, with the flag bit removed; the halving to the
    // real byte offset happens in fc_of.
    EXPECT_EQ(r->pieces[0].fc, 2048u);
    // The empty piece holds nothing; CP 10 is the third piece's.
    EXPECT_EQ(r->piece_of(10), 2u);
    // CP 12 is 2 characters into the piece that starts at CP 10. Compressed text begins at 2048 /
    // 2 = 1024 and takes one byte per character, hence 1024 + 2.
    EXPECT_EQ(r->fc_of(12), 1024u + 2);
    // The last CP is an exclusive end, so it belongs to no piece.
    EXPECT_EQ(r->piece_of(20), std::nullopt);

    // One CP and no descriptors is a valid, empty piece table. The length 9 is 1 marker byte, 4
    // size bytes and 4 for the CP.
    auto one_cp = read_clx("\x02" + le32(4) + le32(0), 0, 9);
    ASSERT_TRUE(one_cp.ok());
    EXPECT_TRUE(one_cp->pieces.empty());
}

TEST(PieceTable, PieceAndBinTableLimits) {
    // The size alone decides: the limits come before the arrays are read.
    std::string big = "\x02" + le32(12000004);
    // The 5 bytes are the marker and the size field. A PlcPcd of n pieces has 4 + 12 * n bytes, so
    // 12000004 means 1000000 pieces, which is refused, and the 11999992 used below means 999999,
    // which passes.
    big.resize(5 + 12000004, '\0');
    auto r = read_clx(big, 0, static_cast<std::uint32_t>(big.size()));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, Kind::LimitExceeded);
    EXPECT_EQ(r.error().detail, "piece table has 1000000 pieces");
    std::string fits = "\x02" + le32(11999992);
    fits.resize(5 + 11999992, '\0');
    EXPECT_TRUE(read_clx(fits, 0, static_cast<std::uint32_t>(fits.size())).ok());

    // A bin table of n entries has 4 + 8 * n bytes, so these 800012 bytes hold 100001 entries, one
    // more than the reader accepts, and the first 800004 hold exactly 100000.
    const std::string table(800012, '\0');
    // Too short for one CP, or not a whole number of entries (13 - 4 = 9): both give an empty
    // table and not an error.
    for (std::uint32_t lcb : {3u, 13u})
        EXPECT_TRUE(read_bin_table(table, 0, lcb)->fcs.empty());
    auto over = read_bin_table(table, 0, 800012);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().detail, "bin table has 100001 entries");
    EXPECT_EQ(read_bin_table(table, 0, 800004)->pns.size(), 100000u);
    // Offset 9 plus 800004 ends at 800013, one byte past the table, while the entry count itself
    // is still allowed.
    EXPECT_EQ(read_bin_table(table, 9, 800004).error().detail, "bin table outside the Table stream");
}

TEST(PieceTable, ChpxPageLookup) {
    // One page at pn 1: runs [100, 200) and [200, 300), the second with a grpprl.
    std::string wd(1024, '\0');
    std::string page(512, '\0');
    // Two runs need three boundaries of 4 bytes, so the run bytes start at 12. Their number is in
    // the page's last byte, 511.
    put32(page, 0, 100);
    put32(page, 4, 200);
    put32(page, 8, 300);
    page[511] = 2;
    page[12] = 0;   // first run: no properties
    // The run byte counts in units of 2 bytes: 100 stands for byte 200 of the page, where a length
    // byte comes before the properties themselves.
    page[13] = 100; // second run: CHPX at byte 200
    page[200] = 3;
    page.replace(201, 3, "\x35\x08\x01");
    // Page number 1 begins at 1 * 512 in the stream.
    wd.replace(512, 512, page);
    BinTable bins{{100, 300}, {1}};
    EXPECT_EQ(chpx_at(bins, bin::Stream(std::string_view(wd)), 150), "");
    EXPECT_EQ(chpx_at(bins, bin::Stream(std::string_view(wd)), 250), std::string_view("\x35\x08\x01", 3));
    // Position 50 lies before the first range of the bin table, so no page is looked up; the
    // result is the same empty view as for a run without properties.
    EXPECT_EQ(chpx_at(bins, bin::Stream(std::string_view(wd)), 50), "");
    // A page past the stream gives nothing.
    EXPECT_EQ(chpx_at(BinTable{{100, 300}, {5}}, bin::Stream(std::string_view(wd)), 250), "");
}

// A font entry without its length prefix: 39 fixed bytes left at zero, then the name in UTF-16
// with a zero terminator. The two table formats add their own prefix.
std::string ffn(std::u16string name) {
    std::string e(39, '\0');
    for (char16_t c : name)
        e += le16(c);
    e += le16(0);
    return e;
}

TEST(Stream, ReadsInPlaceAndAcrossRuns) {
    // 1536 bytes in three runs of a file's sectors, as a compound file may
    // lay a stream out: 1024, then 512 far from them.
    std::string file(4096, '\0');
    // The i / 256 term shifts the pattern from one 256-byte block to the next. Without it the
    // blocks would be identical, and reading the wrong run at the same offset would go unnoticed.
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>(i * 7 + i / 256);
    const std::string_view f(file);
    const bin::Stream s(std::vector<std::string_view>{f.substr(0, 1024), f.substr(3072, 512)});
    // The same bytes laid out flat serve as the reference for all comparisons below.
    std::string whole = file.substr(0, 1024) + file.substr(3072, 512);
    ASSERT_EQ(s.size(), 1536u);
    // The offsets surround the seam at 1024 and the end at 1536. A 32-bit read at 1022 takes two
    // bytes from either run; one at 1533 lacks a byte, and there the stream must answer just as
    // the flat reader does.
    for (std::uint64_t at : {0u, 511u, 1022u, 1023u, 1024u, 1533u, 1534u, 1535u, 1536u}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(s.u8(at), bin::u8(whole, at));
        EXPECT_EQ(s.u16(at), bin::u16(whole, at));
        EXPECT_EQ(s.u32(at), bin::u32(whole, at));
        EXPECT_EQ(s.copy(at, 5), std::string(bin::slice(whole, at, 5)));
    }
    // A slice inside a run is a view of the file; one across runs is put together.
    std::string scratch;
    // Compares addresses and not contents, to prove that nothing was copied. The next slice
    // crosses the seam and is built in scratch, so scratch has to outlive such a view.
    EXPECT_EQ(s.slice(100, 50, scratch).data(), file.data() + 100);
    EXPECT_EQ(s.slice(1020, 10, scratch), whole.substr(1020, 10));
    EXPECT_EQ(scratch, whole.substr(1020, 10));
    // Just 6 bytes remain after 1530: a slice that is too long is cut at the end and does not
    // fail.
    EXPECT_EQ(s.slice(1530, 100, scratch), whole.substr(1530));
    // Pages lie in place; one not on a 512 bound or past the end is none.
    EXPECT_EQ(s.page(1024).data(), file.data() + 3072);
    EXPECT_TRUE(s.page(100).empty());
    EXPECT_TRUE(s.page(1536).empty());
    // An owned copy, moved, still reads its bytes (a short one lives inside
    // the object); it can be changed in place.
    bin::Stream small(std::string("abc"));
    bin::Stream moved(std::move(small));
    EXPECT_EQ(moved.u16(1), bin::u16("abc", 1));
    bin::Stream in_place(std::vector<std::string_view>{f.substr(0, 2), f.substr(10, 2)});
    // Asking for the owned string joins the two runs into one buffer, so offsets into it are
    // stream offsets: bytes 0 and 1 come from the first run, 2 and 3 from the second.
    std::string& own = in_place.own();
    own[0] = 'x';
    EXPECT_EQ(in_place.copy(0, 4), "x" + file.substr(1, 1) + file.substr(10, 2));
}

TEST(FontNames, BothKindsCutsAndEightBitNames) {
    // This table starts directly with its entry count, and an entry has a one-byte length, so test
    // entries must stay under 256 bytes. The 70-letter name makes 39 + 140 + 2 = 181.
    auto eight_bit = [](std::vector<std::string> entries) {
        std::string t = le16(static_cast<std::uint16_t>(entries.size())) + le16(0);
        for (const auto& e : entries)
            t += static_cast<char>(e.size()) + e;
        return t;
    };
    // The leading 0xFFFF marks the other table kind, in which an entry's length is a 16-bit number
    // counting 16-bit units, hence the division by 2 below.
    std::string wide = le16(0xFFFF) + le16(1) + le16(0);
    const std::string arial = ffn(u"Arial");
    wide += le16(static_cast<std::uint16_t>(arial.size() / 2)) + arial;
    EXPECT_EQ(read_font_names(wide, 0, static_cast<std::uint32_t>(wide.size())), Fonts{"Arial"});

    std::u16string long_name(70, u'x');
    std::string t = eight_bit({ffn(u"Times New Roman"), ffn(long_name)});
    auto names = read_font_names(t, 0, static_cast<std::uint32_t>(t.size()));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "Times New Roman");
    // Names are cut at 64 characters, so 6 of the 70 are dropped.
    EXPECT_EQ(names[1], std::string(64, 'x'));

    // Bytes that read as UTF-16 give only control characters: read as Windows-1252.
    std::string legacy(39, '\0');
    // The explicit length keeps the zero bytes in the string. Read one byte at a time, the name
    // ends at the first zero, which leaves the single character 0x10.
    legacy += std::string("\x10\x00\x11\x00\x00\x00", 6);
    t = eight_bit({legacy});
    EXPECT_EQ(read_font_names(t, 0, static_cast<std::uint32_t>(t.size())), Fonts{"\x10"});
    EXPECT_TRUE(read_font_names(t, 0, 1).empty());
}

// An STSH of the given records (cbStd and the STD) with a 10-byte base.
std::string stsh(const std::vector<std::string>& stds, std::uint16_t base_size = 10) {
    // The 6 is the size of the three header words after it: the style count, the base size and a
    // word left at zero.
    std::string s = le16(6) + le16(static_cast<std::uint16_t>(stds.size())) + le16(base_size) + le16(0);
    for (const auto& d : stds)
        s += le16(static_cast<std::uint16_t>(d.size())) + d;
    return s;
}

// A paragraph STD: kind, base, name and one PAPX and CHPX.
std::string std_para(std::u16string name, std::uint16_t base, std::string papx, std::string chpx) {
    std::string d(10, '\0');
    // The low 4 bits hold the kind, 1 for a paragraph style, and the upper 12 the index of the
    // base. The index 4095 fills all 12 bits and means no base.
    put16(d, 2, static_cast<std::uint16_t>((base << 4) | 1));
    put16(d, 4, 2); // two UPXs
    d += le16(static_cast<std::uint16_t>(name.size()));
    for (char16_t c : name)
        d += le16(c);
    d += le16(0);
    // The paragraph properties begin with a 16-bit style index, so this block is at least 2 bytes
    // long even when papx is empty.
    const std::string upx1 = le16(0) + papx;
    d += le16(static_cast<std::uint16_t>(upx1.size())) + upx1;
    // The padding to an even offset is not counted in the length written before it, so a reader
    // has to skip it separately.
    if (upx1.size() % 2)
        d += '\0';
    d += le16(static_cast<std::uint16_t>(chpx.size())) + chpx;
    if (chpx.size() % 2)
        d += '\0';
    return d;
}

TEST(StyleSheet, NamesChainsAndLevels) {
    const std::string bold = "\x35\x08\x01";
    const std::string italic = "\x36\x08\x01";
    const std::string outline4 = std::string("\x40\x26\x04", 3);
    // Bases are positions in this list: A is record 2 and names 3, B is record 3 and names 2. The
    // empty last record is an unused slot.
    const std::string s = stsh({
        std_para(u"Normal", 4095, "", ""),
        std_para(u"heading 3", 0, "", bold),
        std_para(u"A", 3, "", italic), // A based on B based on A
        std_para(u"B", 2, "", bold),
        std_para(u"BODY TEXT", 0, "", ""),
        std_para(u"my style", 0, "", ""),
        std_para(u"heading 1", 0, outline4, ""),
        std_para(u"Heading 10", 0, "", ""),
        "",
    });
    auto raw = stsh::read_stsh(s, 0, static_cast<std::uint32_t>(s.size()));
    ASSERT_TRUE(raw.ok()) << raw.error().text();
    ASSERT_EQ(raw->size(), 9u);
    EXPECT_TRUE((*raw)[8].name.empty());
    // The font list supplies the default font, and the size is 10 points when nothing sets it.
    const auto sheet = stsh::build_style_sheet(*raw, {"Arial"});
    EXPECT_EQ(sheet.default_chr.font, "Arial");
    EXPECT_EQ(sheet.default_chr.size, 10.0f);
    auto find = [&](std::string_view id) { return sheet.get(id); };
    ASSERT_NE(find("Heading 3"), nullptr);
    EXPECT_EQ(find("Heading 3")->name, "Heading 3");
    // The level comes from the name and counts from 0, so "heading 3" gives 2. An outline level
    // among the style's own properties wins over it, as "heading 1" with its 4 shows further down.
    EXPECT_EQ(find("Heading 3")->para.outline_level, 2);
    EXPECT_EQ(find("Heading 3")->chr.bold, true);
    EXPECT_EQ(find("Heading 3")->based_on, "Normal");
    // The cycle: B's formatting first, then A's own.
    EXPECT_EQ(find("A")->chr.bold, true);
    EXPECT_EQ(find("A")->chr.italic, true);
    // The key and the shown name can differ: the style is found under the canonical "Body text"
    // but displays as "Body Text".
    EXPECT_EQ(find("Body text")->name, "Body Text");
    EXPECT_EQ(find("My Style")->name, "My Style");
    EXPECT_EQ(find("Heading 1")->para.outline_level, 4);
    EXPECT_EQ(find("Heading 10")->para.outline_level, std::nullopt);
    EXPECT_EQ(find("Heading 10")->name, "Heading 10");

    // A base size of 12 is read as 10.
    const std::string odd = stsh({std_para(u"Normal", 4095, "", "")}, 12);
    auto odd_base = stsh::read_stsh(odd, 0, static_cast<std::uint32_t>(odd.size()));
    ASSERT_TRUE(odd_base.ok());
    EXPECT_EQ((*odd_base)[0].name, "Normal");
    EXPECT_EQ(stsh::read_stsh(s, 4, static_cast<std::uint32_t>(s.size())).error().detail,
              "STSH outside the Table stream");
}

TEST(StyleSheet, CanonicalNamesAndHeadingLevels) {
    // Known names get their fixed spelling and lose outer blanks. Others have the first letter of
    // each word raised, with inner double blanks kept, and a letter after a digit or a hyphen left
    // small.
    const std::pair<std::string_view, std::string_view> names[] = {
        {"normal", "Normal"},      {" TITLE ", "Title"},    {"body text 2", "Body text 2"},
        {"BODY TEXT", "Body text"}, {"my style", "My Style"}, {"žlutý kůň", "Žlutý Kůň"},
        {"straße x", "Straße X"},  {"x-ray  2nd chart", "X-ray  2nd Chart"},
    };
    for (const auto& [in, want] : names)
        EXPECT_EQ(stsh::canonical_name(in), want) << in;
    // 0 means that the name is no heading. Levels run from 1 to 9; a plus sign and leading zeros
    // are accepted, a minus sign, a missing number or 10 are not.
    const std::pair<std::string_view, int> levels[] = {
        {"heading 1", 1}, {"Heading +9", 9}, {"heading 10", 0}, {"heading -1", 0},
        {"heading +", 0}, {"heading ", 0},   {"headings 2", 0}, {"heading 02", 2},
    };
    for (const auto& [in, want] : levels)
        EXPECT_EQ(stsh::heading_level(in), want) << in;
}

TEST(Sections, PropertiesStoriesAndPlcs) {
    // Two sections; the first with a landscape page by its sizes, the second without a SEPX.
    std::string wd(600, '\0');
    // Page sizes are in twips, 20 to a point: 15840 / 20 = 792 wide and 12240 / 20 = 612 high. The
    // column property stores the count less one, and the huge 0xFFFF is held to 44.
    std::string sepx = "\x1F\xB0" + le16(15840) + "\x20\xB0" + le16(12240) + std::string("\x09\x30\x00", 3) +
                       "\x0B\x50" + le16(0xFFFF);
    wd.replace(500, 2, le16(static_cast<std::uint16_t>(sepx.size())));
    wd.replace(502, sepx.size(), sepx);
    std::string plc = le32(0) + le32(10) + le32(20);
    std::string sed(12, '\0');
    // The offset of the section's properties sits at byte 2 of its 12-byte descriptor. The value
    // 0xFFFFFFFF, set for the second section, means that there are none, and the defaults apply.
    put32(sed, 2, 500);
    plc += sed;
    put32(sed, 2, 0xFFFFFFFF);
    plc += sed;
    auto secs = sections::read_sections(bin::Stream(std::string_view(wd)), plc, 0, static_cast<std::uint32_t>(plc.size()));
    ASSERT_EQ(secs.size(), 2u);
    EXPECT_EQ(secs[0].end, 10u);
    EXPECT_TRUE(secs[0].props.landscape);
    EXPECT_EQ(secs[0].props.page_w, 792.0f);
    EXPECT_EQ(secs[0].props.start, scribola_doc::section::SectionStart::Continuous);
    EXPECT_EQ(secs[0].props.columns.count, 44u);
    EXPECT_FALSE(secs[1].props.landscape);
    EXPECT_EQ(secs[1].props.page_w, 612.0f);
    // One section needs 2 * 4 + 12 = 20 bytes. A length of 24 fits no whole number of sections and
    // gives an empty list, not a partial one.
    EXPECT_EQ(sections::read_sections(bin::Stream(std::string_view(wd)), plc, 0, 24).size(), 0u);
    EXPECT_EQ(sections::read_sections(bin::Stream(std::string_view(wd)), plc, 0, 20).size(), 1u);

    const std::string hdd = le32(0) + le32(10) + le32(5) + le32(20);
    // Four CPs make three stories. The one from 10 back to 5 becomes empty at its start, and the
    // last comes out empty too: the closing CP 20 is not taken as its end.
    EXPECT_EQ(sections::story_ranges(hdd, 0, 16),
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 10}, {10, 10}, {5, 5}}));

    EXPECT_EQ(plc_cps(plc, 0, 3, 0), std::nullopt);
    EXPECT_EQ(plc_cps(plc, 0, 12, 0), (std::vector<std::uint32_t>{0, 10, 20}));
}

// Columns not evenly spaced take the widths and the room after each that
// the section gives; evenly spaced ones, or a width left out, share the text
// width.
TEST(Sections, ColumnsOfUnequalWidths) {
    // A column property carries the column's index before its value; 0xF203 sets the width and
    // 0xF204 the room after the column.
    auto col = [](std::uint16_t code, std::uint8_t i, std::uint16_t twips) {
        return le16(code) + std::string(1, char(i)) + le16(twips);
    };
    // The stored 1 means two columns, and 720 twips is the section's own spacing of 36 points,
    // used where a column names none.
    const std::string two = "\x0B\x50" + le16(1) + le16(0x900C) + le16(720);
    const std::string widths = col(0xF203, 0, 5040) + col(0xF204, 0, 360) + col(0xF203, 1, 2520);
    // Widths are expected only with the 0x3005 flag at 0 and a width for both columns: 5040 twips
    // is 252 points, 360 is 18 and 2520 is 126. The last column has no room after it.
    const struct {
        std::string sepx;
        std::vector<std::pair<float, float>> want;
    } rows[] = {
        {two + std::string("\x05\x30\x00", 3) + widths, {{252, 18}, {126, 0}}},
        // The room after the first column left out: the section's.
        {two + std::string("\x05\x30\x00", 3) + col(0xF203, 0, 5040) + col(0xF203, 1, 2520), {{252, 36}, {126, 0}}},
        {two + std::string("\x05\x30\x01", 3) + widths, {}},
        {two + widths, {}},
        {two + std::string("\x05\x30\x00", 3) + col(0xF203, 0, 5040), {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.want));
        std::string wd(600, '\0');
        wd.replace(500, 2, le16(static_cast<std::uint16_t>(r.sepx.size())));
        wd.replace(502, r.sepx.size(), r.sepx);
        std::string plc = le32(0) + le32(10);
        std::string sed(12, '\0');
        put32(sed, 2, 500);
        plc += sed;
        auto secs =
            sections::read_sections(bin::Stream(std::string_view(wd)), plc, 0, static_cast<std::uint32_t>(plc.size()));
        ASSERT_EQ(secs.size(), 1u);
        EXPECT_EQ(secs[0].props.columns.count, 2u);
        EXPECT_EQ(secs[0].props.columns.widths, r.want);
    }
}

// A FIB whose words point at the given tables inside one table stream.
struct Tables {
    std::string table;
    Fib fib;
    // All offsets and lengths start at zero, so a table that was never added has length 0.
    Tables() { fib.fc_lcb.assign(2 * 0x5D, 0); }
    // Takes the index of the offset word; the length goes into the word after it. The offset is
    // read before the data is appended, so tables can be added in any order.
    void add(std::size_t fc_word, const std::string& data) {
        fib.fc_lcb[fc_word] = static_cast<std::uint32_t>(table.size());
        fib.fc_lcb[fc_word + 1] = static_cast<std::uint32_t>(data.size());
        table += data;
    }
};

std::string cps(std::vector<std::uint32_t> v, std::size_t data_size = 0) {
    std::string s;
    for (auto c : v)
        s += le32(c);
    // One data item belongs to each gap between CPs, so there is one fewer than the CPs. The list
    // must not be empty when a data size is given, or the subtraction wraps.
    s += std::string(data_size * (v.size() - 1), '\0');
    return s;
}

TEST(Notes, RangesAndTheClosingCp) {
    Tables t;
    // Three references (and the closing CP); the second note's text is empty.
    t.add(4, cps({5, 9, 14, 100}, 2));
    t.add(6, cps({0, 10, 10, 30, 31}));
    // The arguments are pair numbers: 2 and 3 stand for words 4 and 6. The empty second note is
    // dropped together with its reference at 9, and the final range from 30 to 31 is no note.
    auto notes = notes::read_notes(t.table, t.fib, 2, 3);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].ref, 5u);
    EXPECT_EQ(notes[1].ref, 14u);
    EXPECT_EQ(notes[1].start, 10u);
    EXPECT_EQ(notes[1].end, 30u);
}

TEST(Notes, Bookmarks) {
    Tables t;
    std::string names = le16(0xFFFF) + le16(4) + le16(0);
    for (std::u16string n : {u"first", u"back", u"b", u"touch"}) {
        names += le16(static_cast<std::uint16_t>(n.size()));
        for (char16_t c : n)
            names += le16(c);
    }
    t.add(42, names);
    t.add(44, cps({1, 30, 40, 50, 99}, 4));
    // Starts and ends pair up by position here: 1 to 8, 30 to 12, 40 to 50 and 50 to 60. The last
    // CP, 99, closes either list and is no bookmark.
    t.add(46, cps({8, 12, 50, 60, 99}));
    auto marks = notes::parse_bookmarks(t.table, t.fib);
    std::vector<std::tuple<std::uint32_t, bool, std::string>> got;
    for (const auto& [cp, m] : marks)
        got.emplace_back(cp, m.start, m.name);
    // "back" runs backwards and is dropped; at CP 50 "touch" starts before "b" ends.
    EXPECT_EQ(got, (std::vector<std::tuple<std::uint32_t, bool, std::string>>{
                       {1, true, "first"}, {8, false, "first"}, {40, true, "b"}, {50, true, "touch"},
                       {50, false, "b"}, {60, false, "touch"}}));
}

} // namespace
