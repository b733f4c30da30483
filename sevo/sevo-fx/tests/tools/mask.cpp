// Runs the embedded person model on one packed RGB frame and writes the
// 256 × 144 weights as little-endian 32-bit floats.
//
//     sevo-fx-mask <frame.rgb> <width> <height> <out.f32>
#include "sevo_fx/background.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: sevo-fx-mask <frame.rgb> <width> <height> <out.f32>\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const unsigned width = unsigned(std::stoul(argv[2])), height = unsigned(std::stoul(argv[3]));
    auto model = sevo_fx::background::Model::load();
    if (!model) {
        std::fprintf(stderr, "%s\n", model.error().c_str());
        return 1;
    }
    auto mask = model->mask(rgb, width, height);
    if (!mask) {
        std::fprintf(stderr, "%s\n", mask.error().c_str());
        return 1;
    }
    std::ofstream out(argv[4], std::ios::binary);
    out.write(reinterpret_cast<const char*>(mask->data()), std::streamsize(mask->size() * sizeof(float)));
    return out ? 0 : 1;
}
