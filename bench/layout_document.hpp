#pragma once
// What the layout benchmarks share: the Debian faces they lay out in, the
// words their generated prose is made of, and its character formatting.
#include "scribola_doc/para.hpp"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>

namespace bench_layout {

// Points the engine's font folders at a private folder of links to the given
// Debian faces (once per process).
inline void use_fonts(const char* name, std::initializer_list<const char*> faces) {
    static const bool done = [&] {
        namespace fs = std::filesystem;
        const fs::path dir =
            fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        for (const char* f : faces) {
            std::error_code ec;
            fs::create_symlink(f, dir / fs::path(f).filename(), ec);
        }
        ::setenv("SCRIBOLA_FONT_DIRS", dir.c_str(), 1);
        return true;
    }();
    (void)done;
}

inline const char* const czech[] = {"Příliš", "žluťoučký", "kůň",  "úpěl",   "ďábelské", "ódy",
                                    "a",      "přitom",    "četl", "noviny", "o",        "výstavbě",
                                    "nové",   "čtvrti",    "u",    "řeky"};
inline const char* const english[] = {"The", "quick", "brown",    "fox",   "jumps",   "over",
                                      "the", "lazy",  "dog",      "while", "reading", "about",
                                      "a",   "new",   "district", "by",    "the",     "river"};

// Word i of a generated paragraph of `words` words (Czech for even seeds),
// with the space after it or, for the last one, the full stop.
inline std::string prose_word(unsigned seed, int i, int words) {
    const char* w = seed % 2 == 0 ? czech[(seed * 7 + unsigned(i) * 3) % 16] : english[(seed * 5 + unsigned(i) * 7) % 18];
    return std::string(w) + (i + 1 < words ? " " : ".");
}

inline scribola_doc::CharProps char_props(bool bold, bool italic) {
    scribola_doc::CharProps c;
    c.font = "Liberation Sans";
    c.size = 11;
    if (bold)
        c.bold = true;
    if (italic)
        c.italic = true;
    return c;
}

} // namespace bench_layout
