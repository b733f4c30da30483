// A piece of text past the long-piece size is shaped slice by slice: its
// layout must be the one the whole piece shaped at once gives.
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout_fonts.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/builder.hpp"
#include "scribola_layout/para.hpp"

using namespace scribola_layout::para;

namespace {

// The paragraph's layout with pieces shaped whole or, past the usual size,
// in slices.
ParaLayout long_piece_layout(const scribola_doc::Paragraph& p, bool whole) {
    layout_fonts::use_test_fonts();
    ParaInput in;
    in.document = std::make_shared<scribola_doc::Document>(scribola_doc::Document::new_());
    in.width = 400;
    const std::size_t usual = long_piece_bytes;
    if (whole) long_piece_bytes = std::numeric_limits<std::size_t>::max();
    ParaLayout l = layout_para(p, in);
    long_piece_bytes = usual;
    return l;
}

struct LongPieceCase {
    const char* name;
    const char* font;
    std::vector<std::string> words; // repeated in turn
    bool caps = false;
    std::string every_200k; // a word put in at every 200 kB, if any
    float kern = 0;         // kerning from this size on, if any
};

TEST(LongPiece, SlicedShapingLaysOutAsTheWholePiece) {
    const std::vector<LongPieceCase> cases = {
        // Kerning, with words that kern with the space before them ("T", "A",
        // "Y" after a space), so that a cut is not allowed everywhere a line
        // may break.
        {"kerning face", "Liberation Sans",
         {"AVAST", "To", "Yes,", "Wall.", "1,234", "T.", "\"quoted\"", "A", "Y", "LT", "Vote", "fly"},
         false,
         "",
         1},
        // Capitals written out, ligatures and marks, in a face without space kerning.
        {"capitals and marks", "DejaVu Sans",
         {"office", "affine", "přílišný", "žluťoučký", "cafe\xCC\x81", "fi", "fl"},
         true,
         "",
         0},
        // Right-to-left, Devanagari and Thai words now and then among the Latin ones.
        {"other scripts", "Liberation Sans",
         {"The", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog."},
         false,
         "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 "
         "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5",
         0},
        // Runs of spaces longer than a slice, one of them after a Devanagari
        // word (its run's script carries over slices of spaces alone), shaped
        // word by word and, with kerning on, by the shaper's own cuts.
        {"runs of spaces", "Liberation Sans", {"The", "quick", "brown", "fox"}, false,
         std::string(150000, ' ') + "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87" +
             std::string(100000, ' ') + "fox",
         0},
        {"runs of spaces, kerned", "Liberation Sans", {"AVAST", "To", "Yes,", "fly"}, false,
         std::string(150000, ' ') + "Ya" + std::string(100000, ' ') + "T.",
         1},
        // List markers and no letter at all.
        {"markers", "DejaVu Sans", {"-", "-", "*", "1.", "\xE2\x80\xA2"}, false, "", 0},
    };
    for (const auto& c : cases) {
        scribola_doc::Paragraph p;
        const std::size_t size = 4 * long_piece_bytes + (std::size_t(100) << 10);
        for (std::size_t i = 0, next_extra = 200000; p.text.size() < size; ++i) {
            if (!c.every_200k.empty() && p.text.size() >= next_extra) {
                p.text += c.every_200k + ' ';
                next_extra += 200000;
            }
            p.text += c.words[i % c.words.size()];
            p.text += ' ';
        }
        scribola_doc::CharProps props;
        props.font = c.font;
        props.size = 11;
        props.caps = c.caps;
        if (c.kern > 0) props.rare.mut().kern = c.kern;
        p.runs.push_back({p.text.size(), props});
        p.mark = props;

        const ParaLayout whole = long_piece_layout(p, true), sliced = long_piece_layout(p, false);
        ASSERT_GT(whole.clusters.size(), std::size_t(1) << 19) << c.name;
        EXPECT_TRUE(sliced.clusters == whole.clusters) << c.name;
        EXPECT_TRUE(sliced.glyphs == whole.glyphs) << c.name;
        EXPECT_EQ(sliced.style_runs.size(), whole.style_runs.size()) << c.name;
        ASSERT_EQ(sliced.lines.size(), whole.lines.size()) << c.name;
        for (std::size_t i = 0; i < whole.lines.size(); ++i) {
            const Line &a = sliced.lines[i], &b = whole.lines[i];
            ASSERT_EQ(a.first, b.first) << c.name << ", line " << i;
            ASSERT_EQ(a.end, b.end) << c.name << ", line " << i;
            ASSERT_EQ(a.x_end, b.x_end) << c.name << ", line " << i;
            ASSERT_EQ(a.positions, b.positions) << c.name << ", line " << i;
        }
        EXPECT_EQ(sliced.height, whole.height) << c.name;
    }
}

} // namespace
