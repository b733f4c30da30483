#pragma once
// Font resolution and line metrics as a word processor computes them.
#include "scribola_fonts/fontdb.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace scribola_fonts::word {

struct Resolved {
    fontdb::FaceRef face;
    bool synthetic_bold = false;
    bool synthetic_italic = false;
    bool substituted = false;
};

struct FamilyAlias {
    const std::vector<std::string_view>* candidates = nullptr; // never empty
    bool specific = false;
};

Resolved resolve(std::string_view name, bool bold, bool italic);
FamilyAlias family_alias(std::string_view name);
std::string_view charset_base_family(std::string_view name);
// The family a name means: the first of a list the office suite writes with
// semicolons between families (it asks for no other), the name itself
// otherwise.
std::string_view first_family(std::string_view name);
bool is_thai_family(std::string_view name);
bool is_thai_serif_family(std::string_view lower_name);
std::optional<std::pair<double, double>> symbol_font_metrics(std::string_view name);

// Whether the face's line gap counts in the ascent: a document may ask for
// lines of the ascent and descent alone.
enum class LineGap : bool { Added, Left };

// Ascent and descent of a single line of the face, in font units.
std::pair<double, double> line_metrics(const fontdb::FontFace& face, LineGap gap = LineGap::Added);

} // namespace scribola_fonts::word
