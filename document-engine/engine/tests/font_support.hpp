/*
 * Writes a Python script into the directory, runs it through the shell with fontTools and returns
 * the path meant for the font. The path comes back whether or not a font was made, so a caller
 * learns of success only by looking for the file.
 */
#pragma once
// A small TrueType font of one family, made by fontTools for a test.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace font_support {

// "<dir>/<family>.ttf": capital letters as boxes, style Regular.
inline std::filesystem::path make_font(const std::filesystem::path& dir, const std::string& family) {
    // The family is used as a file name and as a single-quoted shell word, so it must hold no
    // slash and no single quote.
    const std::filesystem::path out = dir / (family + ".ttf");
    // The codes 0x20 to 0x7E, space and small letters included, share one box with an advance of
    // 500 on a 1000-unit em, so each character is 6 points wide at 12 points.
    const std::string script =
        "import sys\n"
        "from fontTools.fontBuilder import FontBuilder\n"
        "from fontTools.pens.ttGlyphPen import TTGlyphPen\n"
        "pen = TTGlyphPen(None)\n"
        "pen.moveTo((50, 0)); pen.lineTo((50, 700)); pen.lineTo((450, 700)); pen.lineTo((450, 0))\n"
        "pen.closePath()\n"
        "box = pen.glyph()\n"
        "names = ['.notdef'] + ['g%d' % c for c in range(0x20, 0x7F)]\n"
        "fb = FontBuilder(1000, isTTF=True)\n"
        "fb.setupGlyphOrder(names)\n"
        "fb.setupCharacterMap({c: 'g%d' % c for c in range(0x20, 0x7F)})\n"
        "fb.setupGlyf({n: box for n in names})\n"
        "fb.setupHorizontalMetrics({n: (500, 50) for n in names})\n"
        "fb.setupHorizontalHeader(ascent=800, descent=-200)\n"
        "fb.setupNameTable(dict(familyName=sys.argv[1], styleName='Regular'))\n"
        "fb.setupOS2()\n"
        "fb.setupPost()\n"
        "fb.save(sys.argv[2])\n";
    const std::filesystem::path py = dir / "make_font.py";
    FILE* f = std::fopen(py.c_str(), "w");
    if (!f)
        return out;
    std::fputs(script.c_str(), f);
    std::fclose(f);
    const std::string cmd = "/usr/bin/python3 '" + py.string() + "' '" + family + "' '" + out.string() + "'";
    // A failed run may leave half a font behind; removing it makes a missing file the sign of
    // failure.
    if (std::system(cmd.c_str()) != 0)
        std::filesystem::remove(out);
    return out;
}

} // namespace font_support
