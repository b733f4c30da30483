// MathML comes inside HTML from mail and the clipboard: any bytes wrapped in
// a math element must read without a crash, and an equation read from them
// must write and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scribola_formats/html.hpp"
#include "scribola_formats/mathml.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string html = "<math>";
    html.append(reinterpret_cast<const char *>(data), size);
    auto doc = scribola_formats::html::read(html);
    for (const auto &b : doc.blocks)
        if (auto *p = b.para())
            for (const auto &in : p->inlines)
                if (auto *e = std::get_if<scribola_formats::model::Equation>(&in)) {
                    if (e->linear.empty())
                        std::abort();
                    (void)scribola_formats::html::read(
                        scribola_formats::mathml::linear_to_mathml(e->linear, e->display));
                }
    return 0;
}
