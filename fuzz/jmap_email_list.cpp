// Reads arbitrary bytes as an API answer holding an Email/get list, with the
// straight list reader: any input reads or fails with a reason, never
// crashes, and no entry holds more text than came in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core_mail/jmap_client.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto list = core_mail::jmap::read_email_list(bytes, "0", 4);
    if (!list) {
        if (list.error().text().empty())
            std::abort();
        return 0;
    }
    for (const auto& s : list->list)
        if (s.id.size() + s.preview.size() > size)
            std::abort();
    return 0;
}
