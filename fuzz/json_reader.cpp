// Parses arbitrary bytes; whatever parses must survive writing and reading
// back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"

// Parses the input, writes the value in compact and in pretty form, and parses both back; each
// must equal the first value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto first = jsonkit::parse_bytes(bytes);
    if (!first)
        return 0;
    std::string text = jsonkit::to_string(*first);
    auto second = jsonkit::parse(text);
    // Values are compared, not texts, so the input's own spacing can't cause a mismatch.
    if (!second || !(*second == *first))
        std::abort();
    std::string pretty = jsonkit::to_string_pretty(*first);
    auto third = jsonkit::parse(pretty);
    if (!third || !(*third == *first))
        std::abort();
    return 0;
}
