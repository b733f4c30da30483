#pragma once
// What the layout benchmarks share: the Debian faces they lay out in, the
// words their generated prose is made of, and its character formatting.
#include "scribola_doc/para.hpp"
#include "core_base/env.hpp"
#include "scratch_dir.hpp"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace bench_layout {

// Points the engine's font folders at a private folder of links to the given
// Debian faces (once per process; the folder goes at the program's end).
inline void use_fonts(const char* name, std::initializer_list<const char*> faces) {
    static const ScratchDir scratch(name);
    static const bool done = [&] {
        namespace fs = std::filesystem;
        for (const char* f : faces) {
            std::error_code ec;
            fs::create_symlink(f, scratch.dir / fs::path(f).filename(), ec);
        }
        core_base::env::set("SCRIBOLA_FONT_DIRS", scratch.dir);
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

// A paragraph of generated prose (Czech for even seeds, English for odd) with
// a bold and an italic stretch.
inline scribola_doc::Paragraph prose(unsigned seed, int words) {
    scribola_doc::Paragraph p;
    const bool cz = seed % 2 == 0;
    for (int i = 0; i < words; ++i) {
        const char* w = cz ? czech[(seed * 7 + i * 3) % 16] : english[(seed * 5 + i * 7) % 18];
        const std::string word = std::string(w) + (i + 1 < words ? " " : ".");
        p.text += word;
        const bool bold = i >= 10 && i < 13, italic = i >= 30 && i < 33;
        p.runs.push_back({word.size(), char_props(bold, italic)});
    }
    p.normalize();
    p.mark = char_props(false, false);
    return p;
}

} // namespace bench_layout
