// Parses arbitrary bytes as XML and draws the tree both as a chart part and
// as a diagram drawing part: the renderers take whatever comes and stay
// within their item caps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "read/drawing.hpp"
#include "scribola_docx/chart_render.hpp"
#include "scribola_docx/xml.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto root = scribola_docx::xml::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!root)
        return 0;
    const std::vector<scribola_doc::props::Rgb> theme = {{1, 2, 3}, {250, 250, 250}, {9, 9, 9}, {8, 8, 8}, {200, 0, 0}};
    std::vector<scribola_doc::graphic::GraphicItem> items;
    scribola_docx::chart_render::render_chart(items, *root, theme, 400, 300);
    auto drawn = scribola_docx::read::drawing_shape_items(*root, theme, {}, 400, 300);
    if (drawn.size() > 50'000 + 10'000)
        std::abort();
    return 0;
}
