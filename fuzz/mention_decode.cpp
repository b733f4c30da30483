// Decodes arbitrary bytes as the id part of a mention link: a decoded id is
// UTF-8 and encodes back to a text that decodes to the same id.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core_base/text.hpp"
#include "richtext_model/mention.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace richtext_model::mention;
    std::string_view text(reinterpret_cast<const char *>(data), size);
    auto id = decode_id(text);
    if (!id)
        return 0;
    if (!core_base::text::utf8_valid(*id) || decode_id(encode_id(*id)) != id)
        std::abort();
    if (id->size() > size)
        std::abort();
    return 0;
}
