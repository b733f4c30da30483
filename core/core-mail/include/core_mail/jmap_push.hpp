#pragma once
// The push listener of a JMAP account: the server's event stream kept open
// on a thread of its own (the HTTP client blocks while the stream is open,
// and the mail runtime's threads serve every account), each state event for the account's mail turned into
// a change notice, and the stream opened again after a growing pause when it
// fails (2 s, doubling up to 60 s; 2 s after a stream the server ended).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core_mail/jmap_client.hpp"
#include "core_mail/push.hpp"

namespace core_mail::push {

// The standard reason phrase of an HTTP status code; empty for a code
// that has none.
std::string_view reason_phrase(long status);
// Why a stream the server answered with a status outside 200 to 299 ended:
// "the server answered {code} {phrase}" (the code alone when it has no
// phrase).
std::string refusal(long status);

// One block of the stream (its lines up to the blank line): the notice a
// "state" event gives for the account, or none.
std::optional<Changed> parse(std::string_view block, std::string_view account);

// Cuts the stream's text into blocks. A character or a CR LF that the network
// split between two pieces is carried over to the next piece, so that neither
// garbles the text nor hides the blank line that ends an event.
class Blocks {
public:
    // An unfinished block may grow to this size; past it the stream is given up.
    static constexpr std::size_t kLimit = 1024 * 1024;

    // Takes the next piece of the body; false when the unfinished block has
    // passed the limit.
    bool add(std::string_view piece);
    // The next whole block (with its blank line), or none.
    std::optional<std::string> next();

private:
    std::string carried_; // the start of a character or a CR at the end of the last piece
    std::string text_;    // decoded, line ends as LF, not yet cut
    std::size_t start_ = 0;
};

// Starts the listener with the client and the account's id; the notices
// arrive on the receiver, and dropping it ends the listener.
Receiver listen(jmap::Client client, std::string account);

} // namespace core_mail::push
