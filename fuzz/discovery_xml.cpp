// Reads arbitrary bytes as a discovery document: the XML reader either
// gives a tree or nothing, never crashes, holds no more text than came in,
// and the two document readers take whatever it gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core_mail/discover.hpp"

namespace {
std::size_t held(const core_mail::discover::Element& e, std::size_t depth) {
    if (depth > core_mail::discover::kDepthLimit)
        std::abort();
    std::size_t n = e.name.size() + e.text.size();
    for (const auto& [name, value] : e.attributes)
        n += name.size() + value.size();
    for (const auto& c : e.children)
        n += held(c, depth + 1);
    return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view document(reinterpret_cast<const char*>(data), size);
    if (auto root = core_mail::discover::read_xml(document)) {
        // CDATA's replacement characters may be three bytes for one.
        if (held(*root, 1) > 3 * size)
            std::abort();
        (void)core_mail::discover::find(*root, "Account");
    }
    (void)core_mail::discover::parse_autoconfig(document, "jana@example.cz");
    (void)core_mail::discover::parse_autodiscover(document, "jana@example.cz");
    return 0;
}
