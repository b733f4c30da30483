// Realtime frames and message pages from arbitrary bytes: every input gives
// a record or an error text, never a crash, and the reading is repeatable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sevo_app/net/decode.hpp"
#include "sevo_app/net/read.hpp"
#include "json/pull.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        json::Reader r(bytes);
        auto live = sevo_app::net::read_live(r);
        json::Reader again(bytes);
        auto second = sevo_app::net::read_live(again);
        if (live.ok() != second.ok())
            std::abort();
        if (live && !(*live == *second))
            std::abort();
        if (!live && live.error().text() != second.error().text())
            std::abort();
    }
    {
        json::Reader r(bytes);
        auto msgs = sevo_app::net::read_msg_list(r);
        if (!msgs && msgs.error().message.empty())
            std::abort();
    }
    auto chat = sevo_app::net::decode_chat(bytes);
    if (!chat && chat.error().empty())
        std::abort();
    return 0;
}
