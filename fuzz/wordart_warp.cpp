// WordArt warps: any preset, adjustment, rectangle and path bent through it,
// the same path as a shape's text bent into the rectangle, and the painting
// layers of any effects over the result.
#include "byte_reader.hpp"
#include "scribola_layout/wordart.hpp"

// Spends the input front to back on a preset, an optional adjustment, a rectangle, path segments
// and bounds, then runs the result through the warp and effect code. The path goes through
// warp_items as drawn text first, and after that through warp_path and art_layers. Nothing is
// checked on the results, so only a crash or a sanitizer report counts as a failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scribola_layout::wordart;
    static const char* presets[] = {"textWave1",   "textSlantUp",         "textSlantDown", "textInflate",
                                    "textDeflate", "textChevron",         "textChevronInverted",
                                    "textTriangle", "textTriangleInverted", "textArchUp", "textArchDown",
                                    "textCircle",  "textPlain"};
    ByteReader in{data, size};
    scribola_doc::wordart::TextWarp tw;
    // The 13 is the number of names in the table; a preset added there needs this changed too.
    tw.preset = presets[in.byte() % 13];
    // The product is taken in 64 bits, since a 32-bit value times 16 can reach 2^35 in size.
    if (in.byte() & 1) tw.adj.emplace_back("adj", std::int64_t(std::int32_t(in.byte() | in.byte() << 8 | in.byte() << 16 | std::uint32_t(in.byte()) << 24)) * 16);
    const scribola_layout::display::Box rect{in.num(), in.num(), in.num(), in.num()};
    auto warp = Warp::new_(tw, rect, in.num());
    Path path;
    // The cap of 2000 segments bounds the time one long input can take.
    while (!(in.n == 0) && path.size() < 2000) {
        ArtSeg s;
        s.kind = ArtSeg::Kind(in.byte() % 5);
        for (auto& p : s.pts) p = in.num();
        path.push_back(s);
    }
    std::array<double, 4> bounds{in.num(), in.num(), in.num(), in.num()};
    using scribola_layout::display::Draw;
    std::vector<Draw> text{Draw{Draw::ArtPath{path, {}, std::nullopt, 1, {0, 0, 0}}}};
    (void)warp_items(text, tw, rect);
    // Without a warp the path goes on to the effect layers unbent.
    if (warp) path = warp_path(path, bounds, *warp);
    scribola_doc::wordart::TextEffects fx;
    fx.shadow = scribola_doc::wordart::Shadow{};
    fx.glow = scribola_doc::wordart::Glow{};
    fx.reflection = scribola_doc::wordart::Reflection{};
    fx.outline = scribola_doc::wordart::TextOutline{};
    (void)art_layers(path, fx, {0, 0, 0}, 1);
    return 0;
}
