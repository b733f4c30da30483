#pragma once
// WordArt: glyph runs as outline paths, text bent into arches and envelopes,
// the effects a run's formatting stands for, and the layers both painters
// paint for text drawn as outlines.
#include <array>
#include <optional>
#include <variant>
#include <vector>

#include "scribola_doc/resolve.hpp"
#include "scribola_doc/wordart.hpp"
#include "scribola_layout/display.hpp"

namespace scribola_layout::wordart {

using display::ArtSeg;
using Path = std::vector<ArtSeg>;
using scribola_doc::wordart::TextEffects;

// The glyphs' outlines in page points, y down: each outline scaled by
// size / units per em from its origin, leaning right when oblique. Glyphs
// without a finite origin are left out.
Path glyph_path(const display::Face& face, const std::vector<display::Draw::Glyph>& glyphs, bool oblique,
                float size);

enum class Profile : std::uint8_t {
    Wave,
    SlantUp,
    SlantDown,
    Inflate,
    Deflate,
    Chevron,
    ChevronInverted,
    Triangle,
    TriangleInverted
};
// The top and bottom of an envelope's text band at u of its width, as
// fractions of its height from the top.
std::pair<float, float> profile_edges(Profile profile, float u, float amount);

struct WarpEnvelope {
    Profile profile = Profile::Wave;
};
struct WarpArch {
    bool up = true;
    float start = 0, sweep = 0; // radians, counter-clockwise with y up
};

// The kind of bending: an envelope or an arch.
using WarpShape = std::variant<WarpEnvelope, WarpArch>;

struct Warp {
    using Envelope = WarpEnvelope;
    using Arch = WarpArch;
    WarpShape shape;
    display::Box rect;
    float amount = 0;    // envelopes: depth as a fraction of the height
    float thickness = 0; // arches: the text band as a fraction of the radius

    // The warp of a preset into the rectangle for text `ratio` times as high
    // as it is wide; nothing for a preset not bent here or a rectangle of at
    // most half a point a side. Adjustments are clamped to their ranges.
    // Called `new_`: `new` is a keyword of the language.
    static std::optional<Warp> new_(const scribola_doc::wordart::TextWarp& warp, display::Box rect, float ratio);
};

// The path bent through the warp, its points read against the box (x0, y0,
// x1, y1) of the unwarped text: curves flattened within 0.05 pt, lines cut
// into steps of 1/96 of the width (at most 256 a line); at most 250,000
// elements in all.
Path warp_path(const Path& path, std::array<double, 4> bounds, const Warp& warp);

// A shape's text items bent through the shape's warp into its text
// rectangle: every glyph run and outline path among them becomes its outline
// bent against the union box of them all (so the runs keep their places to
// each other), all the outlines first, then the glyph runs, unseen, for the
// text they carry; items of other kinds are left out. False, the items
// untouched, when the warp bends nothing.
bool warp_items(std::vector<display::Draw>& items, const scribola_doc::wordart::TextWarp& warp, display::Box rect);
// The same for text in several lists, each drawn in a frame of its own that
// stands (dx, dy) from the common frame the rectangle is in: the runs of all
// of them are bent as one text.
struct WarpFrame {
    std::vector<display::Draw>* items = nullptr;
    double dx = 0, dy = 0;
};
bool warp_item_frames(const std::vector<WarpFrame>& frames, const scribola_doc::wordart::TextWarp& warp,
                      display::Box rect);

// The effects a run is drawn with: its own, over those its legacy outline,
// shadow, emboss and engrave flags stand for; nothing for plain text.
std::optional<TextEffects> run_effects(const scribola_doc::resolve::ResolvedChar& rc, display::Rgb color);

struct LayerFill {};
struct LayerStroke {
    float width = 0;
};
struct LayerSolid {
    display::Rgb color;
    float alpha = 1;
};
struct LayerStop {
    float pos = 0;
    display::Rgb color;
    float alpha = 1;
};
struct LayerLinear {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<LayerStop> stops;
};

struct ArtLayer {
    using Fill = LayerFill;
    using Stroke = LayerStroke;
    using Solid = LayerSolid;
    using Stop = LayerStop;
    using Linear = LayerLinear;
    Path path;
    std::variant<Fill, Stroke> paint;
    std::variant<Solid, Linear> brush;
    bool body = false; // the text itself (fill, outline), not an effect
};

// The layers to paint for a path with effects, first painted first:
// reflection, shadow bands, glow bands, fill, outline.
std::vector<ArtLayer> art_layers(const Path& path, const TextEffects& effects, display::Rgb color, float opacity);

} // namespace scribola_layout::wordart
