// Equation text in the linear form comes from typing, pasting and files: the
// reader must never crash or recurse without bound, and neither it nor the
// writer invents letters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core_base/text.hpp"
#include "scribola_doc/math_linear.hpp"
#include "scribola_doc/linear_format.hpp"

namespace {

std::size_t alnum(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        n += (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ml = scribola_doc::math_linear;
    const std::string text =
        core_base::text::utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto nodes = ml::parse(text);
    const std::string written = scribola_doc::math::to_linear(nodes);
    // No letter or digit is made up (a cube or fourth root adds the digit of
    // its degree). Letters may go: a script given twice keeps the later one,
    // and run text holding structure characters reads back as structure.
    std::size_t roots = 0;
    for (std::size_t at = 0; (at = text.find("\u221B", at)) != std::string::npos; ++at)
        ++roots;
    for (std::size_t at = 0; (at = text.find("\u221C", at)) != std::string::npos; ++at)
        ++roots;
    if (alnum(written) > alnum(text) + roots)
        std::abort();
    if (alnum(scribola_doc::math::to_linear(ml::parse(written))) > alnum(written))
        std::abort();
    return 0;
}
