// Reads arbitrary bytes as a JMAP event stream cut into pieces at the points
// the first bytes choose, and every block it yields as an event: nothing
// crashes, no block is longer than what came in, and a notice always names
// something that changed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core_mail/jmap_push.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // Two bytes of piece lengths, then the stream.
    const std::size_t first = data[0] % 16 + 1;
    const std::size_t rest = data[1] % 64 + 1;
    std::string_view stream(reinterpret_cast<const char*>(data + 2), size - 2);
    core_mail::push::Blocks blocks;
    std::size_t at = 0;
    std::size_t out = 0;
    for (std::size_t piece = first; at < stream.size(); piece = rest) {
        std::string_view part = stream.substr(at, piece);
        at += part.size();
        if (!blocks.add(part))
            return 0;
        while (auto block = blocks.next()) {
            out += block->size();
            // Replacement characters may be three bytes for one.
            if (out > 3 * stream.size())
                std::abort();
            if (auto notice = core_mail::push::parse(*block, "a"))
                if (!notice->emails && !notice->mailboxes)
                    std::abort();
        }
    }
    // The whole input as one block too, as the reader is handed it.
    if (auto notice = core_mail::push::parse(stream, "a"))
        if (!notice->emails && !notice->mailboxes)
            std::abort();
    return 0;
}
