// Server records from arbitrary bytes: the first byte chooses the reader,
// the rest is the text. Every input gives a record or an error text, never a
// crash, and reading it twice gives the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sevo_app/net/decode.hpp"
#include "sevo_app/net/read.hpp"
#include "sevo_app/net/server_msg.hpp"
#include "soubory/config.hpp"
#include "jsonkit/pull.hpp"

namespace {

using namespace sevo_app::net;

template <class R> void same(const R& first, const R& second) {
    if (first.ok() != second.ok())
        std::abort();
    if (first && !(*first == *second))
        std::abort();
}

template <class T> void decoded(Decoded<T> (*decode)(std::string_view), std::string_view body) {
    auto first = decode(body);
    same(first, decode(body));
    if (!first && first.error().empty())
        std::abort();
}

template <class T, Decoded<T> (*D)(std::string_view)> void run(std::string_view body) {
    decoded(D, body);
}

void live(std::string_view text) {
    jsonkit::Reader r(text);
    auto first = read_live(r);
    jsonkit::Reader again(text);
    auto second = read_live(again);
    same(first, second);
    if (!first && first.error().text() != second.error().text())
        std::abort();
}

// A conversation page read straight from the pull reader (its messages are
// read by the same record description as every nested record).
void conversation(std::string_view text) {
    jsonkit::Reader r(text);
    auto page = read_conversation(r);
    if (!page && page.error().message.empty())
        std::abort();
}

void server_msg(std::string_view text) {
    auto first = read_server_msg(text);
    same(first, read_server_msg(text));
}

// Buffered payloads: the call's peer list (the other realtime payloads are
// read inside the events `live` reads).
void content(std::string_view text) {
    jsonkit::Reader r(text);
    jsonkit::Value v;
    if (!jsonkit::read_value(r, v, true))
        return;
    (void)read_peer_info_list(v);
}

// The settings file: what reads is written again and reads back the same.
void settings(std::string_view text) {
    auto first = soubory::config::parse(text);
    same(first, soubory::config::parse(text));
    if (!first)
        return;
    auto written = soubory::config::to_text(*first, text);
    if (!written)
        std::abort();
    auto back = soubory::config::parse(*written);
    if (!back || !(*back == *first))
        std::abort();
}

using Check = void (*)(std::string_view);

constexpr Check kReaders[] = {
    live,
    conversation,
    run<Chat, decode_chat>,
    server_msg,
    content,
    settings,
    run<std::vector<Occurrence>, decode_occurrences>,
    run<std::vector<Version>, decode_versions>,
    run<std::vector<Person>, decode_people>,
    run<Conversation, decode_conversation>,
    run<Me, decode_me>,
    run<Card, decode_card>,
    run<Feed, decode_feed>,
    run<GameCard, decode_game_card>,
    run<Settings, decode_settings>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    kReaders[data[0] % std::size(kReaders)](text);
    return 0;
}
