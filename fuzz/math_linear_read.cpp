// Equation text in the linear form comes from typing, pasting and files: the
// reader must never crash, must keep every letter and digit it was given (the
// rest past its limits stays as text), and what the writer makes of the tree
// must read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core_base/text.hpp"
#include "scribola_doc/math_linear.hpp"
#include "scribola_doc/math_linear_writer.hpp"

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
    if (alnum(written) != alnum(text))
        std::abort();
    (void)ml::parse(written);
    return 0;
}
