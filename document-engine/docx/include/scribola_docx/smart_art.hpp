#pragma once
// SmartArt diagrams of our own: the data part that carries the outline, the
// layout of the eight diagram kinds into shapes, and the drawing part that
// caches them for other programs.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/graphic.hpp"
#include "scribola_doc/rgb.hpp"
#include "scribola_doc/smart_art.hpp"

namespace scribola_docx::smart_art {

// The data part ("dgm:dataModel") of a spec, naming its drawing relationship.
std::string data_model_xml(const scribola_doc::smart_art::SmartArtSpec& spec, std::string_view drawing_rel_id);
// The four model ids of item i: node, connection, parent and sibling transitions.
std::array<std::string, 4> point_ids(std::size_t item);
std::string model_id(std::uint64_t k);
// The colour scheme's unique id and category.
std::pair<std::string, std::string> colors_def_id(std::size_t colors);
std::string_view layout_type_id(scribola_doc::smart_art::SmartArtLayout layout);

// The three definition parts.
std::string layout_def_xml(scribola_doc::smart_art::SmartArtLayout layout);
std::string style_def_xml();
std::string colors_def_xml(scribola_doc::smart_art::SmartArtColors colors);

// One laid-out shape of a diagram.
struct ShapeFill {
    enum class Kind : std::uint8_t { Accent, AccentTint, None, Light };
    Kind kind = Kind::Accent;
    std::uint32_t tint = 0;
    std::uint32_t accent = 1;
};
struct SmartArtLine {
    std::string text;
    bool sub = false;
};
struct Sh {
    std::optional<std::int64_t> adjust;
    std::vector<SmartArtLine> lines;
    bool alpha_on = false;
    std::uint32_t alpha = 0;
    ShapeFill fill;
    ShapeFill line_fill{ShapeFill::Kind::Light, 0, 1};
    std::string geometry;
    float x = 0, y = 0, w = 0, h = 0;
    float text_x = 0, text_y = 0, text_w = 0, text_h = 0;
    float rotation = 0;
    float line_width = 1;
    bool flip_h = false;
    bool dark_text = false;
};
std::vector<Sh> layout_shapes(const scribola_doc::smart_art::SmartArtSpec& spec, float width, float height);
// The drawing part ("dsp:drawing") of the laid-out shapes at that size.
std::string drawing_xml(const scribola_doc::smart_art::SmartArtSpec& spec, float width, float height);
// The picture of a diagram (sanitized first by the caller): its drawing part
// at that size read back by the diagram drawing renderer, so that the screen
// shows what a reader of the saved drawing part sees.
std::vector<scribola_doc::graphic::GraphicItem> smart_art_items(const scribola_doc::smart_art::SmartArtSpec& spec,
                                                                const std::vector<scribola_doc::props::Rgb>& theme,
                                                                float width, float height);
// A text broken into lines by an estimated character width of 0.55 × size.
std::vector<std::string> wrap_words(std::string_view text, std::size_t max_lines, float size, float width);

} // namespace scribola_docx::smart_art
