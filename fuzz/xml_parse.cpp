// Parses arbitrary bytes as XML in both modes; a tree that parses must write
// out as markup that parses again, and the kept-markup check must not fail on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scribola_docx/xml.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool strict : {false, true}) {
        auto root = scribola_docx::xml::parse(bytes, {}, strict);
        if (!root)
            continue;
        std::string text = root->to_xml();
        if (text.empty())
            continue; // an element of an unknown namespace is never written
        auto again = scribola_docx::xml::parse(text, {}, false);
        if (!again)
            std::abort();
        (void)scribola_docx::xml::check_kept_markup(text);
    }
    (void)scribola_docx::xml::check_kept_markup(bytes);
    return 0;
}
