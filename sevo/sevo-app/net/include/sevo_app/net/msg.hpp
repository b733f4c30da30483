#pragma once
// The server's record of one message: a chat message, a reply in a thread,
// or the message that opens a post.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sevo_app/net/box.hpp"
#include "sevo_app/net/cards.hpp"
#include "sevo_app/net/few.hpp"
#include "sevo_app/net/parts.hpp"

namespace sevo_app::net {

// What few messages carry: a quote, a pin, link previews, the cards, a
// post's title and who has seen a chat message. A page holds thousands of
// messages and most have none of these, so they are kept together in one
// part on the heap that most messages do not have.
struct MsgExtra {
    Box<Quote> reply_to;
    Box<Who> pinned_by;
    std::vector<Link> links;
    Box<Screen> screen;
    Box<CallTile> call;
    std::string title;
    std::vector<Who> seen;
    Box<MeetingCard> meeting;
    Box<GameCard> game;
    Box<PollCard> poll;
    friend bool operator==(const MsgExtra&, const MsgExtra&) = default;
};

// A part kept on the heap only when it was given: without one it reads as
// the part of empty values, and compares equal to one.
template <class T> class Spare {
public:
    const T& operator*() const { return p_ ? *p_ : empty(); }
    const T* operator->() const { return &**this; }
    // The part to change, made when there is none yet.
    T& make() {
        if (!p_)
            p_ = T{};
        return *p_;
    }
    bool given() const { return p_.has_value(); }
    // The part if it was given, else nothing (for changes that only clear).
    T* if_given() { return p_ ? &*p_ : nullptr; }

    friend bool operator==(const Spare& a, const Spare& b) { return *a == *b; }

private:
    static const T& empty() {
        static const T none{};
        return none;
    }
    Box<T> p_;
};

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
    // The short lists are kept inside the message up to their usual length.
    Few<Reaction, 1> reactions;
    Few<File, 1> files;
    std::optional<std::int64_t> thread;
    std::int64_t replies = 0;
    Few<Who, 1> repliers;
    std::int64_t unread = 0;
    std::vector<Msg> tail;
    std::string priority; // "important", "urgent" or empty
    Spare<MsgExtra> extra;

    // The rare parts, read; more() gives them to change.
    const Box<Quote>& reply_to() const { return extra->reply_to; }
    const Box<Who>& pinned_by() const { return extra->pinned_by; }
    const std::vector<Link>& links() const { return extra->links; }
    const Box<Screen>& screen() const { return extra->screen; }
    const Box<CallTile>& call() const { return extra->call; }
    const std::string& title() const { return extra->title; }
    const std::vector<Who>& seen() const { return extra->seen; }
    const Box<MeetingCard>& meeting() const { return extra->meeting; }
    const Box<GameCard>& game() const { return extra->game; }
    const Box<PollCard>& poll() const { return extra->poll; }
    MsgExtra& more() { return extra.make(); }

    friend bool operator==(const Msg&, const Msg&) = default;
};

} // namespace sevo_app::net
