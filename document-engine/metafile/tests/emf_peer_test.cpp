#include "scribola_metafile/picture.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace scribola_metafile;

// An EMF written by libEMF: its shapes, path and text read back.
TEST(MetafileEmfPeer, ReadsWhatAnotherWriterWrote) {
    auto path = std::filesystem::temp_directory_path() /
                ("scribola-emf-" + std::to_string(::getpid()) + ".emf");
    ASSERT_EQ(std::system((std::string(std::getenv("EMF_GENERATOR")) + " " + path.string()).c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::filesystem::remove(path);
    auto pic = parse(ss.str());
    ASSERT_TRUE(pic.ok()) << to_string(pic.error());
    std::vector<const Shape*> shapes;
    std::vector<const Text*> texts;
    for (const auto& i : pic->items) {
        if (auto* s = std::get_if<Shape>(&i)) shapes.push_back(s);
        if (auto* t = std::get_if<Text>(&i)) texts.push_back(t);
    }
    ASSERT_EQ(shapes.size(), 4u); // rectangle, ellipse, polygon, stroked path
    EXPECT_TRUE(shapes[0]->filled);
    EXPECT_EQ(shapes[0]->fill, 0xFFFF0000u); // blue, red in the lowest byte
    ASSERT_TRUE(shapes[0]->stroke);
    EXPECT_EQ(shapes[0]->stroke->color, 0xFF0000FFu);
    EXPECT_EQ(shapes[1]->commands[1].kind, 2); // the ellipse is made of curves
    EXPECT_EQ(shapes[2]->commands.back().kind, 3);
    EXPECT_FALSE(shapes[3]->filled);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "Ahoj");
    EXPECT_EQ(texts[0]->face, "Carlito");
    EXPECT_TRUE(texts[0]->bold);
    EXPECT_FALSE(texts[0]->cell_height);
    EXPECT_EQ(texts[0]->color, 0xFF008000u);
    // The rectangle is 100 units wide and the ellipse 100: the same width in the picture.
    float rect_w = shapes[0]->commands[1].pts[0] - shapes[0]->commands[0].pts[0];
    float ell_w = 0;
    float lo = 1e30f, hi = -1e30f;
    for (const auto& c : shapes[1]->commands)
        if (c.kind != 3)
            for (int k = 0; k < (c.kind == 2 ? 6 : 2); k += 2)
                lo = std::min(lo, c.pts[k]), hi = std::max(hi, c.pts[k]);
    ell_w = hi - lo;
    EXPECT_NEAR(rect_w, ell_w, 0.05 * rect_w);
}
