#pragma once
// Windows metafiles (EMF, and WMF with or without the placeable header):
// their records played against a drawing state of our own, collected as
// device-independent shapes, images and text runs.
#include "core_base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace scribola_metafile {

using Color = uint32_t; // RGBA, red in the lowest byte

// The commands of a path, kept as their kinds and the points they use in one
// run (a move or a line one point, a cubic three, a close none): a corner of
// a polygon costs a byte and one point instead of a whole command. Each
// command reads back whole, as `Command` (kind and six coordinates, the
// unused ones 0); reading in order costs nothing more, and reading command i
// alone looks through at most the 31 commands before it.
template <class Command, class Coord> class PathList {
    static constexpr size_t block = 32;

public:
    static constexpr int points_of(uint8_t kind) { return kind == 2 ? 3 : kind < 2 ? 1 : 0; }

    class const_iterator {
    public:
        using value_type = Command;
        using difference_type = std::ptrdiff_t;
        const_iterator() = default;
        const_iterator(const PathList* list, size_t at, size_t coord) : list_(list), at_(at), coord_(coord) {}
        Command operator*() const { return list_->command(at_, coord_); }
        const_iterator& operator++() {
            coord_ += size_t(2 * points_of(list_->kinds_[at_]));
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator& o) const { return at_ == o.at_; }

    private:
        const PathList* list_ = nullptr;
        size_t at_ = 0, coord_ = 0;
    };

    PathList() = default;
    PathList(std::initializer_list<Command> commands) { *this = commands; }
    PathList& operator=(std::initializer_list<Command> commands) {
        clear();
        for (const auto& c : commands) push_back(c);
        return *this;
    }

    void reserve(size_t commands, size_t points) {
        kinds_.reserve(commands);
        coords_.reserve(2 * points);
    }
    void clear() {
        kinds_.clear();
        coords_.clear();
        starts_.clear();
    }
    // A command of `kind` with its points, x and y in turn from `xy`.
    void push(uint8_t kind, const Coord* xy) {
        if (!kinds_.empty() && kinds_.size() % block == 0) starts_.push_back(coords_.size());
        kinds_.push_back(kind);
        for (int i = 0, n = 2 * points_of(kind); i < n; ++i) coords_.push_back(xy[i]);
    }
    void push_back(const Command& c) {
        Coord xy[6];
        for (int i = 0; i < 6; ++i) xy[i] = Coord(c.pts[i]);
        push(c.kind, xy);
    }
    // This path's commands with every point passed through `map(x, y)`, which
    // answers the new point.
    template <class Other, class Map> void assign_mapped(const Other& from, Map&& map) {
        kinds_ = from.kinds();
        starts_ = from.starts_;
        const auto& in = from.coords();
        coords_.resize(in.size());
        for (size_t i = 0; i + 1 < in.size(); i += 2) {
            auto [x, y] = map(in[i], in[i + 1]);
            coords_[i] = Coord(x);
            coords_[i + 1] = Coord(y);
        }
    }

    size_t size() const { return kinds_.size(); }
    bool empty() const { return kinds_.empty(); }
    // The kinds in order, and all the points, x and y in turn, in order.
    const std::vector<uint8_t>& kinds() const { return kinds_; }
    const std::vector<Coord>& coords() const { return coords_; }
    Command operator[](size_t i) const {
        size_t coord = i < block ? 0 : size_t(starts_[i / block - 1]);
        for (size_t k = i - i % block; k < i; ++k) coord += size_t(2 * points_of(kinds_[k]));
        return command(i, coord);
    }
    Command front() const { return (*this)[0]; }
    Command back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0, 0}; }
    const_iterator end() const { return {this, size(), coords_.size()}; }

private:
    template <class, class> friend class PathList;
    Command command(size_t i, size_t coord) const {
        Command c;
        c.kind = kinds_[i];
        for (int k = 0; k < 2 * points_of(c.kind); ++k) c.pts[k] = coords_[coord + size_t(k)];
        return c;
    }
    std::vector<uint8_t> kinds_;
    std::vector<Coord> coords_;
    std::vector<size_t> starts_; // where commands block, 2 × block, ... start in coords_
};

struct PathCommand {
    uint8_t kind = 0; // 0 move, 1 line, 2 cubic, 3 close
    float pts[6] = {0, 0, 0, 0, 0, 0};
};
struct Stroke {
    Color color = 0;
    float width = 0; // 0: a cosmetic pen
};
struct Shape {
    using Path = PathList<PathCommand, float>;
    Path commands;
    std::optional<Stroke> stroke;
    Color fill = 0;
    bool filled = false;
    bool even_odd = true;
};
struct Image {
    std::vector<uint8_t> rgba;
    uint32_t pixel_width = 0, pixel_height = 0;
    float x = 0, y = 0, width = 0, height = 0;
};

enum class HAlign { Left, Centre, Right };
enum class VAlign { Top, Baseline, Bottom };

struct GlyphInput {
    size_t cluster = 0;
    double advance = 0, x_offset = 0, y_offset = 0;
};
struct TextLayout {
    std::vector<std::pair<double, double>> positions;
    double size = 0;
    double baseline = 0;
};

struct Text {
    std::string text;
    std::vector<float> advances;
    std::string face;
    float x = 0, y = 0;
    float size = 0;
    float angle = 0;
    Color color = 0;
    bool cell_height = false;
    bool bold = false, italic = false;
    HAlign h_align = HAlign::Left;
    VAlign v_align = VAlign::Top;

    std::optional<TextLayout> layout(const std::vector<GlyphInput>& glyphs, double units_per_em,
                                     double ascent, double descent) const;
};

using PictureItem = std::variant<Shape, Image, Text>;

struct Crop {
    float left = 0, top = 0, right = 0, bottom = 0;
};
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

namespace place {
struct PathElement {
    uint8_t kind = 0; // 0 move, 1 line, 2 cubic, 3 close
    double pts[6] = {0, 0, 0, 0, 0, 0};
};
struct PlacedShape {
    Color fill = 0;
    bool filled = false, even_odd = true;
    PathList<PathElement, double> path;
    std::optional<std::pair<Color, double>> stroke;
};
struct PlacedImage {
    size_t index = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
struct PlacedText {
    size_t index = 0;
    Affine matrix;
};
using PlacedItem = std::variant<PlacedShape, PlacedImage, PlacedText>;

struct CropWindow {
    double left = 0, top = 0, width = 1, height = 1;
};
CropWindow crop_window(const Crop& crop);
} // namespace place

struct Picture {
    std::vector<PictureItem> items;
    float width = 0, height = 0;

    std::optional<Affine> fit(double x0, double y0, double x1, double y1, const Crop& crop) const;
    std::vector<place::PlacedItem> place(double x0, double y0, double x1, double y1,
                                         const Crop& crop) const;
};

enum class MetafileError { NotMetafile, BadHeader, NoRecords };
std::string to_string(MetafileError e);

// Limits that bound what one file can make the interpreter spend.
constexpr uint64_t max_points = 2000000;
constexpr size_t max_items = 200000;
constexpr uint64_t max_payload = 268435456;
constexpr size_t max_objects = 4096;
constexpr size_t max_saved = 1024;

core_base::Result<Picture, MetafileError> parse(std::string_view bytes);

// Whether the bytes are an EMF (" EMF" at byte 40), a placeable WMF or a
// plain WMF (memory or disk, header of 9 words, version 1 or 3).
bool is_metafile(std::string_view bytes);

// The frame size of an EMF or WMF picture in points, shrunk so that the longer
// side is at most 1584 pt, with the file extension ("emf" or "wmf"); nothing
// for other bytes or a metafile that doesn't parse to a positive finite size.
struct MetafileSize {
    float width = 0, height = 0;
    std::string_view ext;
    bool operator==(const MetafileSize&) const = default;
};
std::optional<MetafileSize> metafile_size(std::string_view bytes);

} // namespace scribola_metafile
