// LaTeX math comes from pasted text and files: reading must never crash or
// recurse without bound, reading is a pure function of the text, and what the
// writer makes of the tree reads again. (The tree read back is not always the
// same: the braces the writer puts around a script's base or an n-ary
// operand only group, so a script on a script, or an operand with text after
// it, regroups on reading.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core_base/text.hpp"
#include "scribola_doc/math_latex.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace mx = scribola_doc::math_latex;
    const std::string text =
        core_base::text::utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto once = mx::parse_latex(text);
    if (!(mx::parse_latex(text) == once))
        std::abort();
    const std::string written = mx::to_latex(once);
    const auto twice = mx::parse_latex(written);
    (void)mx::to_latex(twice);
    return 0;
}
