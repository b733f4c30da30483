// Glyph outlines from the font reader: contours in font units, y down,
// hinted only for the faces whose shapes need their instructions.
#include "reader.hpp"
#include "scribola_fonts/outline.hpp"

#include <core_telemetry/log.hpp>

#include <algorithm>

#include FT_OUTLINE_H
#include FT_MULTIPLE_MASTERS_H

namespace scribola_fonts::fontdb {

namespace {

// One reader library for the process; faces are opened under its lock.
struct Library {
    std::mutex lock;
    FT_Library lib = nullptr;
    Library() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
};
Library& library() {
    static Library* l = new Library; // lives as long as the faces it made
    return *l;
}

struct Drawing {
    Path& path;
    FlipPen pen;
    double scale = 1; // the outline's units per font unit
};

Drawing& drawing(void* user) { return *static_cast<Drawing*>(user); }
float unit(const Drawing& d, FT_Pos v) { return float(double(v) / d.scale); }

int move_to(const FT_Vector* to, void* user) {
    auto& d = drawing(user);
    close_open_contour(d.path);
    d.pen.move_to(unit(d, to->x), unit(d, to->y));
    return 0;
}
int line_to(const FT_Vector* to, void* user) {
    auto& d = drawing(user);
    d.pen.line_to(unit(d, to->x), unit(d, to->y));
    return 0;
}
int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto& d = drawing(user);
    d.pen.quad_to(unit(d, c->x), unit(d, c->y), unit(d, to->x), unit(d, to->y));
    return 0;
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto& d = drawing(user);
    d.pen.curve_to(unit(d, c1->x), unit(d, c1->y), unit(d, c2->x), unit(d, c2->y), unit(d, to->x), unit(d, to->y));
    return 0;
}

} // namespace

FontFace::Reader::~Reader() {
    if (!face) return;
    std::lock_guard g(library().lock);
    FT_Done_Face(face);
}

FontFace::Reader* FontFace::reader_face() const {
    std::call_once(reader_once_, [&] {
        reader_ = std::make_unique<Reader>();
        auto& lib = library();
        std::lock_guard g(lib.lock);
        if (!lib.lib || data.bytes.empty()) return;
        FT_Face f = nullptr;
        if (FT_New_Memory_Face(lib.lib, reinterpret_cast<const FT_Byte*>(data.bytes.data()), FT_Long(data.bytes.size()),
                               FT_Long(index), &f) != 0)
            return;
        bool any = false;
        for (auto c : location) any = any || c != 0;
        if (any && FT_HAS_MULTIPLE_MASTERS(f)) {
            std::vector<FT_Fixed> coords;
            for (auto c : location) coords.push_back(FT_Fixed(c) * 4); // 2.14 to 16.16
            FT_Set_Var_Blend_Coordinates(f, FT_UInt(coords.size()), coords.data());
        }
        reader_->face = f;
    });
    return reader_->face ? reader_.get() : nullptr;
}

Path FontFace::glyph_outline(uint32_t glyph) const {
    Path path;
    Reader* r = reader_face();
    if (!r) return path;
    std::lock_guard g(r->lock);
    FT_Face f = r->face;
    if (glyph >= FT_UInt(f->num_glyphs) || !FT_IS_SCALABLE(f)) return path;
    if (!r->hinting_made) {
        r->hinting_made = true;
        // Faces whose glyphs are only right after their instructions ran
        // are drawn hinted at one pixel a font unit.
        if (FT_IS_TRICKY(f)) {
            // Clamped to the units per em a TrueType face may declare; only a
            // face outside that range is drawn at another size.
            const auto ppem = FT_UInt(std::clamp(units_per_em, 16.0, 16384.0));
            if (FT_Error e = FT_Set_Pixel_Sizes(f, ppem, ppem); e != 0)
                SEVO_WARN("scribola_fonts::fontdb", "Cannot initialize outline interpreter for " + family + ": " +
                                                        (FT_Error_String(e) ? FT_Error_String(e) : "error " + std::to_string(e)));
            else r->hinted = true;
        }
    }
    const FT_Int32 flags = r->hinted ? FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO | FT_LOAD_NO_AUTOHINT
                                     : FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING;
    if (FT_Error e = FT_Load_Glyph(f, glyph, flags); e != 0) {
        SEVO_WARN("scribola_fonts::fontdb", "Cannot draw glyph " + std::to_string(glyph) + " in " + family + ": " +
                                                (FT_Error_String(e) ? FT_Error_String(e) : "error " + std::to_string(e)));
        return path;
    }
    if (f->glyph->format != FT_GLYPH_FORMAT_OUTLINE || f->glyph->outline.n_contours <= 0) return path;
    static const FT_Outline_Funcs funcs = {move_to, line_to, conic_to, cubic_to, 0, 0};
    Drawing d{path, FlipPen(path), r->hinted ? 64.0 * double(f->size->metrics.x_ppem) / units_per_em : 1.0};
    if (FT_Error e = FT_Outline_Decompose(&f->glyph->outline, &funcs, &d); e != 0) {
        SEVO_WARN("scribola_fonts::fontdb", "Cannot draw glyph " + std::to_string(glyph) + " in " + family + ": " +
                                                (FT_Error_String(e) ? FT_Error_String(e) : "error " + std::to_string(e)));
        return {};
    }
    close_open_contour(path);
    return path;
}

} // namespace scribola_fonts::fontdb
