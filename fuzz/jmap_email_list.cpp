// Reads arbitrary bytes as an API answer holding an Email/get list, as the
// program reads one: any input reads or fails with a reason, never crashes,
// and no entry holds more text than came in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core_mail/jmap_client.hpp"
#include "core_mail/sync.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto answers = core_mail::jmap::read_response(bytes);
    if (!answers)
        return answers.error().empty() ? (std::abort(), 0) : 0;
    auto arguments = answers->get("0");
    if (!arguments)
        return 0;
    auto list = core_mail::mail::read_list<core_mail::mail::Summary>(**arguments);
    if (!list) {
        if (list.error().text().empty())
            std::abort();
        return 0;
    }
    for (const auto& s : *list)
        if (s.id.size() + s.preview.size() > size)
            std::abort();
    return 0;
}
