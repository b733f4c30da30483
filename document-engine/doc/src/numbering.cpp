/*
 * Builds the nine default levels of a bulleted or numbered list, repeating three bullets or three
 * number formats down the levels.
 */
#include "scribola_doc/numbering.hpp"

#include <string>

namespace scribola_doc::numbering {

std::vector<Numbering::Level> levels_for(ListKind kind) {
    static const char *const bullets[3] = {"\xE2\x80\xA2", "\xE2\x97\x8B", "\xE2\x96\xAA"};
    static const NumFormat numbers[3] = {NumFormat::Decimal, NumFormat::LowerLetter,
                                         NumFormat::LowerRoman};
    std::vector<Numbering::Level> out(9);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (kind == ListKind::Bullet) {
            out[i].format = NumFormat::Bullet;
            out[i].text = bullets[i % 3];
        } else {
            out[i].format = numbers[i % 3];
            // The placeholder is one-based: index 0 gives "%1." and index 8 gives "%9.". Formats
            // repeat by i % 3, so index 3 is Decimal again.
            out[i].text = "%" + std::to_string(i + 1) + ".";
        }
    }
    return out;
}

} // namespace scribola_doc::numbering
