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
    bool deleted = false;
    std::vector<Reaction> reactions;
    std::optional<Quote> reply_to;
    std::optional<Who> pinned_by;
    std::vector<File> files;
    bool saved = false;
    bool mentions_me = false;
    std::vector<Link> links;
    bool announced = false;
    Box<Screen> screen; // the large cards are kept on the heap
    Box<CallTile> call;
    std::optional<std::int64_t> thread;
    std::int64_t replies = 0;
    std::vector<Who> repliers;
    std::int64_t unread = 0;
    std::string title;
    bool titled = false;
    std::vector<Msg> tail;
    std::string priority; // "important", "urgent" or empty
    std::vector<Who> seen;
    Box<MeetingCard> meeting;
    Box<GameCard> game;
    Box<PollCard> poll;
    friend bool operator==(const Msg&, const Msg&) = default;
};

} // namespace sevo_app::net
