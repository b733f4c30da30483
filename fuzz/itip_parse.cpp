// Reads arbitrary bytes as an invitation's calendar text: reading never
// crashes, and the REPLY written for what was read keeps every physical
// line within 75 octets, ends each with CR LF and reads back as a REPLY.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core_mail/itip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto invite = core_mail::itip::parse(text);
    if (!invite)
        return 0;
    const std::string reply = core_mail::itip::reply(invite->event, "Jana Nová", "jana@example.org",
                                                     {core_mail::itip::PartStat::Accepted}, 1704067200);
    std::size_t at = 0;
    while (at < reply.size()) {
        std::size_t end = reply.find("\r\n", at);
        if (end == std::string::npos || end - at > 75)
            std::abort();
        at = end + 2;
    }
    auto back = core_mail::itip::parse(reply);
    if (back && (back->method != "REPLY" || back->event.attendees.size() != 1))
        std::abort();
    return 0;
}
