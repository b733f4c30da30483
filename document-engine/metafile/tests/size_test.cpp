#include "scribola_metafile_testing/metafile_builders.hpp"
#include "scribola_metafile/picture.hpp"

#include <gtest/gtest.h>

using namespace scribola_metafile;

TEST(MetafileSize, FrameInPointsShrunkToTheLimit) {
    mf_test::Wmf w;
    w.rec(0x0102, {1}); // background mode: one record to play
    // 2 × 1 inches; 40 × 20 inches shrinks to 1584 pt on the longer side.
    EXPECT_EQ(metafile_size(w.bytes(true, 0, 0, 2880, 1440)), (MetafileSize{144, 72, "wmf"}));
    EXPECT_EQ(metafile_size(w.bytes(true, 0, 0, 2880, 1440, 72)), (MetafileSize{1584, 792, "wmf"}));

    std::string v2 = w.bytes(false);
    v2[4] = 0x00, v2[5] = 0x02; // version 0200 is no metafile of ours
    EXPECT_FALSE(metafile_size(v2));
    // A first u32 of 1 without the EMF signature is neither EMF nor WMF.
    EXPECT_FALSE(metafile_size(std::string("\x01\0\0\0\0\0\0\0", 8)));
    EXPECT_FALSE(metafile_size("abc"));
    EXPECT_FALSE(metafile_size("GIF89a......"));
}
