// Reads arbitrary bytes as a JMAP API answer: it reads or fails with a
// reason, never crashes, and each method response it reads carries a name
// and a call id that came from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core_mail/jmap.hpp"
#include "core_mail/jmap_client.hpp"
#include "core_mail/mail.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view json(reinterpret_cast<const char*>(data), size);
    auto answers = core_mail::jmap::read_response(json);
    if (!answers) {
        if (answers.error().empty())
            std::abort();
        return 0;
    }
    std::size_t held = answers->session_state.size();
    for (const auto& a : answers->list)
        held += a.name.size() + a.call_id.size();
    if (held > size)
        std::abort();
    // The same bytes as a session resource and as an Email entry.
    (void)core_mail::jmap::read_session(json);
    (void)core_mail::mail::summary_from_json(json);
    return 0;
}
