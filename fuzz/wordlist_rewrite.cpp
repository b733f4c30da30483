// Rewrites arbitrary bytes as clipboard HTML from Word: any input gives a
// result, and input without a Word list comes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core_base/text.hpp"
#include "richtext_model/wordlist.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 1 << 16)
        return 0;
    std::string_view html(reinterpret_cast<const char *>(data), size);
    auto out = richtext_model::wordlist::rewrite(html);
    auto lower = core_base::text::ascii_lower(html);
    if (lower.find("msolistparagraph") == std::string::npos &&
        lower.find("mso-list:") == std::string::npos && out != html)
        std::abort();
    return 0;
}
