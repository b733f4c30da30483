#pragma once
// The server's record of one message: a chat message, a reply in a thread,
// or the message that opens a post.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sevo_app/net/box.hpp"
#include "sevo_app/net/cards.hpp"
#include "sevo_app/net/parts.hpp"

namespace sevo_app::net {

struct Msg {
    std::int64_t id = 0;
    Who author;
    std::string body; // message markup
    std::int64_t at = 0;
    std::optional<std::int64_t> edited_at;
    // The flags side by side: a page holds thousands of messages, and each
    // flag on its own would take eight bytes.
    bool deleted = false;
    bool saved = false;
    bool mentions_me = false;
    bool announced = false;
    bool titled = false;
    std::vector<Reaction> reactions;
    // Few messages quote one or are pinned: these are kept on the heap too.
    Box<Quote> reply_to;
    Box<Who> pinned_by;
    std::vector<File> files;
    std::vector<Link> links;
    Box<Screen> screen; // the large cards are kept on the heap
    Box<CallTile> call;
    std::optional<std::int64_t> thread;
    std::int64_t replies = 0;
    std::vector<Who> repliers;
    std::int64_t unread = 0;
    std::string title;
    std::vector<Msg> tail;
    std::string priority; // "important", "urgent" or empty
    std::vector<Who> seen;
    Box<MeetingCard> meeting;
    Box<GameCard> game;
    Box<PollCard> poll;
    friend bool operator==(const Msg&, const Msg&) = default;
};

} // namespace sevo_app::net
