/*
 * Checks the sfnt container code from both sides: build_sfnt makes small fonts in memory, and
 * open_face, face_count and the table readers take them apart. Damaged input is made by changing
 * single bytes of a good file, so each check meets one fault. The last test reads a generated
 * variable font through the same face and table calls.
 */
#include "font_fixtures.hpp"
#include "scribola_fonts/sfnt.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace scribola_fonts::sfnt;

TEST(Sfnt, FaceCountAndOpeningCheckBounds) {
    std::string single = build_sfnt({{tag("name"), std::string(8, '\0')}});
    EXPECT_EQ(face_count(single), 1u);
    ASSERT_TRUE(open_face(single, 0));
    EXPECT_FALSE(open_face(single, 1));
    EXPECT_EQ(open_face(single, 0)->table(tag("name")).size(), 8u);

    struct Case {
        const char* what;
        std::string bytes;
        uint32_t faces;
    };
    // The explicit length keeps the embedded zero bytes. A count of 2 calls for two four-byte
    // offsets, so the 12-byte header alone counts as 0 faces and 8 more bytes make it 2.
    std::string ttc("ttcf\0\1\0\0\0\0\0\2", 12); // announces two faces
    std::vector<Case> cases{
        {"shorter than a header", std::string("\0\1\0\0", 4), 0},
        {"unknown version", std::string(12, 'x'), 0},
        {"collection without its offsets", ttc, 0},
        {"collection with its offsets", ttc + std::string(8, '\0'), 2},
        {"OTTO", std::string("OTTO") + std::string(8, '\0'), 1},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(face_count(c.bytes), c.faces) << c.what;
    }

    // A directory that claims more tables than the file holds does not open;
    // a table record reaching past the end reads as absent.
    std::string lying = single;
    // Byte 5 is the low byte of the table count. Nine records need 12 + 9 * 16 = 156 bytes, and
    // the file has 36.
    lying[5] = 9;
    EXPECT_FALSE(open_face(lying, 0));
    std::string past = single;
    // The only record starts at 12, and its last byte is the low byte of the length, which becomes
    // 255.
    past[12 + 15] = char(0xFF);
    ASSERT_TRUE(open_face(past, 0));
    EXPECT_TRUE(open_face(past, 0)->table(tag("name")).empty());
}

TEST(Sfnt, BuildSfntPadsAndOrders) {
    std::string f = build_sfnt({{tag("OS/2"), "abc"}, {tag("name"), "defgh"}});
    // Header, two 16-byte records, then "abc" padded to 4 and "defgh" to 8. The directory keeps
    // the unpadded lengths, so the tables read back without padding.
    EXPECT_EQ(f.size(), 12u + 32 + 4 + 8);
    auto face = open_face(f, 0);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->table(tag("OS/2")), "abc");
    EXPECT_EQ(face->table(tag("name")), "defgh");
    EXPECT_EQ(u32(f, 12 + 16 + 8), 12u + 32 + 4);
}

TEST(Sfnt, ReadersOfRealFonts) {
    std::string file = font_fixtures::read_file(font_fixtures::generated() / "var.ttf");
    auto face = open_face(file, 0);
    ASSERT_TRUE(face);
    auto fvar = read_fvar(face->table(tag("fvar")));
    ASSERT_TRUE(fvar);
    ASSERT_EQ(fvar->axes.size(), 2u);
    EXPECT_EQ(fvar->axes[0].tag, tag("wght"));
    EXPECT_FLOAT_EQ(fvar->axes[0].max, 900);
    ASSERT_EQ(fvar->instances.size(), 4u);
    EXPECT_FLOAT_EQ(fvar->instances[3].coords[1], 75);
    auto names = name_records(face->table(tag("name")));
    const auto picked = pick_all_names(names);
    const auto family = std::find_if(picked.begin(), picked.end(), [](const auto& n) { return n.first == 1; });
    ASSERT_NE(family, picked.end());
    EXPECT_EQ(family->second, "Fixture Var");
    auto os2 = read_os2(face->table(tag("OS/2")));
    ASSERT_TRUE(os2);
    EXPECT_EQ(os2->cap_height, 700);
    // Each buffer is one byte short of the smallest table: 78 bytes for OS/2, 16 for the fvar
    // header.
    EXPECT_FALSE(read_os2(std::string(77, '\0')));
    EXPECT_FALSE(read_fvar(std::string(15, '\0')));
}
