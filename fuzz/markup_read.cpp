// Reads arbitrary bytes as chat message markup: every input gives a document
// of at least one paragraph, and writing that document back never fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "richtext_model/markup.hpp"
#include "scribola_doc/document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 1 << 16)
        return 0;
    std::string_view text(reinterpret_cast<const char *>(data), size);
    auto doc = richtext_model::markup::read(text, [](std::string_view name) {
        return name.size() % 2 ? std::optional<std::string>(std::string(name))
                               : std::optional<std::string>();
    });
    if (doc.body.empty())
        std::abort();
    (void)richtext_model::markup::write(doc);
    return 0;
}
