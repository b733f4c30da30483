#pragma once
// The font reader's (FreeType's) view of one face: opened once from the
// face's bytes, used under its own lock since a reader face serves one
// caller at a time.
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "scribola_fonts/fontdb.hpp"

namespace scribola_fonts::fontdb {

struct FontFace::Reader {
    std::mutex lock;
    FT_Face face = nullptr; // null when the bytes do not open
    bool hinted = false;    // the face needs its instructions
    bool hinting_made = false;
    int color = -1; // whether the face has colour glyphs; -1: not asked yet
    ~Reader();
};

} // namespace scribola_fonts::fontdb
