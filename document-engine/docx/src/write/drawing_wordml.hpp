#pragma once
// Pictures of Word 2003 XML output: a DrawingML picture becomes a VML shape
// in "w:pict", its bytes a base64 "w:binData" under a "wordml://" address.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scribola_docx/package.hpp"
#include "scribola_docx/xml.hpp"

namespace scribola_docx::wordml2003_write {

struct WordmlPictures {
    const package::Package* package = nullptr;
    std::map<std::string, std::string> addresses; // part path to address
    std::vector<xml::El> pending;                 // "w:binData" the next "w:pict" takes
    std::int64_t shape_counter = 1025;            // number of the next "_x0000_i" shape
};

// The number with two decimals, trailing zeros and point removed.
std::string format_pt(double v);
// The target of the first relationship of the id, whatever its target mode.
std::optional<std::string> rel_target(const std::vector<package::Rel>& rels, std::string_view id);
// The picture part's address, its bytes made pending once; none for a part
// that is missing, of another kind, or past the 4096th.
std::optional<std::string> bin_data_name(WordmlPictures& state, std::string_view part);
// One "w:pict" standing for the drawing's picture, or nothing.
std::vector<xml::El> drawing_to_vml(WordmlPictures& state, const xml::El& drawing,
                                    const std::vector<package::Rel>& rels);

} // namespace scribola_docx::wordml2003_write
