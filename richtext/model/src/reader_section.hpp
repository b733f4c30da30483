#pragma once
#include "scribola_formats/model.hpp"

namespace richtext_model::detail {

// The page the side-format readers give a new document: 612 x 792 pt with
// 72 pt margins, header and footer 36 pt from the edge.
inline scribola_formats::model::SectionProps reader_section() {
    scribola_formats::model::SectionProps section;
    section.page_w = 612;
    section.page_h = 792;
    section.margin_top = section.margin_bottom = section.margin_left = section.margin_right = 72;
    section.header = section.footer = 36;
    return section;
}

} // namespace richtext_model::detail
