#pragma once
// HTML copied from Word marks list items as paragraphs with a list class or
// an "mso-list" style and writes the bullet or number as text. The rewrite
// turns each run of such paragraphs into nested "ul"/"ol" lists and copies
// everything else unchanged.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace richtext_model::wordlist {

struct Item {
    std::string content; // the paragraph's inner HTML without the marker
    float indent = 36;   // left margin in points
    bool ordered = false;
    std::uint8_t level = 1;
};

// The HTML with Word list paragraphs as lists; a copy when there are none.
std::string rewrite(std::string_view html);
// Appends the items as nested lists.
void write_lists(std::string &out, const std::vector<Item> &items);
// The text of a marker stretch: tags and stray ">" removed, references
// decoded, no-break spaces as spaces, trimmed.
std::string marker_text(std::string_view html);

} // namespace richtext_model::wordlist
