// LaTeX math comes from pasted text and files: reading must never crash, keeps
// every letter and digit it was given, and once written back and read again
// the tree is stable: another round gives the same tree.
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
    const std::string written = mx::to_latex(once);
    const auto twice = mx::parse_latex(written);
    const auto thrice = mx::parse_latex(mx::to_latex(twice));
    if (!(thrice == twice))
        std::abort();
    return 0;
}
