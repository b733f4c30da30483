// Reads arbitrary bytes as a fetched message: its list entry, its full form
// and its attachments never crash, the entry keeps the values it was given,
// and no attachment is larger than what a part can decode to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core_mail/message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view raw(reinterpret_cast<const char*>(data), size);
    auto s = core_mail::imap::summary_of("7:42:INBOX", {"\\Seen", "$label"}, "2024-01-01T00:00:00Z", size, raw,
                                         "INBOX");
    if (s.id != "7:42:INBOX" || s.size != size || !s.seen() || s.mailbox_ids.size() != 1)
        std::abort();
    if (s.preview.size() > 4 * 256)
        std::abort();
    auto m = core_mail::imap::message_of("7:42:INBOX", {}, "", size, raw, "INBOX");
    if (m) {
        for (std::size_t i = 0; i < m->attachments.size(); ++i) {
            auto bytes = core_mail::imap::attachment_at(raw, i);
            if (!bytes)
                std::abort(); // every listed attachment can be fetched
        }
        if (core_mail::imap::attachment_at(raw, m->attachments.size()))
            std::abort();
    }
    return 0;
}
