/*
 * Plays a small IMAP server on loopback for tests, answering from a single INBOX held in memory.
 * One thread accepts connections and starts a thread running serve for each, which reads a
 * command, logs it, builds the answer and sends it. The test's own thread changes the folder or
 * the switches meanwhile, so this shared state is guarded by mu_, and an answer is built under the
 * lock but sent after it is released. A held command sleeps on changed_ until the switch is turned
 * off or the destructor runs.
 */
#include "test_mail/imap_peer.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "test_peer/sockets.hpp"

namespace test_mail {

namespace {

constexpr const char* kCapabilities = "IMAP4rev1 LITERAL+ UIDPLUS MOVE";

bool has(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Whether the UID lies in a set such as "1:4,7,9:*".
bool in_set(const std::string& set, std::uint32_t uid) {
    // For "1:4,7,9:*" and the UID 12 the parts are tried in turn: 1 to 4 no, 7 no, 9 to 4294967295
    // yes.
    std::size_t from = 0;
    while (from <= set.size()) {
        std::size_t comma = set.find(',', from);
        std::string part = set.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        std::size_t colon = part.find(':');
        auto value = [](const std::string& t) -> std::uint64_t {
            return t == "*" ? UINT32_MAX : std::strtoull(t.c_str(), nullptr, 10);
        };
        std::uint64_t a = value(part.substr(0, colon));
        std::uint64_t b = colon == std::string::npos ? a : value(part.substr(colon + 1));
        // A range may come either way round, so "4:1" means the same as "1:4".
        if (a > b)
            std::swap(a, b);
        if (uid >= a && uid <= b)
            return true;
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return false;
}

std::string literal(const std::string& bytes) { return "{" + std::to_string(bytes.size()) + "}\r\n" + bytes; }

} // namespace

struct ImapPeer::Served {
    int fd;
    std::string buf;
    bool selected = false;
    // The UIDVALIDITY this client last heard; once validity_ differs, serve announces the new one.
    std::uint32_t told_validity = 0;
    bool offer(const std::string& s) const {
        // MSG_NOSIGNAL turns a write to a client that has gone into an error instead of a SIGPIPE
        // that would end the test binary. A short write counts as a failure too.
        return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
    }
    // The next line; empty once the client has gone.
    std::string line() {
        return test_peer::next_line(fd, buf);
    }
};

ImapPeer::ImapPeer() {
    listener_ = test_peer::loopback_listener(port_, 16);
    accepting_ = std::thread([this] {
        for (;;) {
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            std::lock_guard lock(mu_);
            // A connection accepted while the destructor runs is not in open_ when that list is
            // shut down, so its thread could wait for a command for ever and the join would hang.
            if (stopping_) {
                ::close(fd);
                return;
            }
            open_.push_back(fd);
            threads_.emplace_back([this, fd] { serve(fd); });
        }
    });
}

ImapPeer::~ImapPeer() {
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
        // With a hold left on, a waiting command would go back to sleep after the wake-up and its
        // thread could not be joined.
        held_ = false;
        held_all_ = false;
        for (int fd : open_)
            ::shutdown(fd, SHUT_RDWR);
    }
    changed_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    // The accepting thread goes first because it alone adds to threads_. mu_ must be free by now,
    // since the serving threads take it to finish.
    accepting_.join();
    for (std::thread& t : threads_)
        t.join();
}

void ImapPeer::set_folder(std::uint32_t validity, std::vector<Message> messages) {
    std::lock_guard lock(mu_);
    validity_ = validity;
    messages_ = std::move(messages);
    // Sequence numbers are positions in this list, and IMAP wants them to rise with the UIDs.
    std::sort(messages_.begin(), messages_.end(), [](const Message& a, const Message& b) { return a.uid < b.uid; });
}

void ImapPeer::answer_unasked(std::optional<Message> stray, bool whole) {
    std::lock_guard lock(mu_);
    stray_ = std::move(stray);
    stray_whole_ = whole;
}

void ImapPeer::list_undelivered(std::vector<std::uint32_t> uids) {
    std::lock_guard lock(mu_);
    undelivered_ = std::move(uids);
}

void ImapPeer::hold(bool held) {
    {
        std::lock_guard lock(mu_);
        held_ = held;
    }
    changed_.notify_all();
}

void ImapPeer::hold_everything(bool held) {
    {
        std::lock_guard lock(mu_);
        held_all_ = held;
    }
    changed_.notify_all();
}

// Only shuts the sockets down: each serving thread then takes its descriptor out of open_ and
// closes it. Closing here would leave that thread using a number the system may hand out again.
void ImapPeer::reset_connections() {
    std::lock_guard lock(mu_);
    for (int fd : open_)
        ::shutdown(fd, SHUT_RDWR);
}

std::vector<std::string> ImapPeer::commands() const {
    std::lock_guard lock(mu_);
    return commands_;
}

int ImapPeer::waiting() const {
    std::lock_guard lock(mu_);
    return waiting_;
}

void ImapPeer::serve(int fd) {
    Served c{fd, {}};
    c.offer("* OK [CAPABILITY " + std::string(kCapabilities) + "] ready\r\n");
    for (;;) {
        std::string raw = c.line();
        if (raw.empty())
            break;
        while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r'))
            raw.pop_back();
        const std::size_t space = raw.find(' ');
        const std::string tag = raw.substr(0, space);
        const std::string command = space == std::string::npos ? std::string() : raw.substr(space + 1);
        const std::string verb = upper(command.substr(0, command.find(' ')));
        std::unique_lock lock(mu_);
        // Logged without the tag and before any hold, so a test can see a command that is still
        // waiting.
        commands_.push_back(command);
        const bool entries = verb == "UID" && has(upper(command), " FETCH ") && has(command, "BODY.PEEK[HEADER]");
        if ((held_ && entries) || held_all_) {
            ++waiting_;
            // The wait gives up mu_, so the test can still change the folder; the answer is built
            // from what it holds afterwards.
            changed_.wait(lock, [this, entries] { return !held_all_ && !(held_ && entries); });
            --waiting_;
            if (stopping_)
                break;
        }
        std::string out;
        if (c.selected && c.told_validity != validity_) {
            out += "* OK [UIDVALIDITY " + std::to_string(validity_) + "] renumbered\r\n";
            c.told_validity = validity_;
        }
        std::uint32_t unseen = 0;
        for (const Message& m : messages_)
            unseen += m.seen ? 0 : 1;
        if (verb == "CAPABILITY") {
            out += "* CAPABILITY " + std::string(kCapabilities) + "\r\n";
        } else if (verb == "LIST") {
            out += "* LIST () \"/\" \"INBOX\"\r\n";
        } else if (verb == "STATUS") {
            out += "* STATUS \"INBOX\" (MESSAGES " + std::to_string(messages_.size()) + " UNSEEN " +
                   std::to_string(unseen) + ")\r\n";
        } else if (verb == "SELECT" || verb == "EXAMINE") {
            c.selected = true;
            c.told_validity = validity_;
            out += "* " + std::to_string(messages_.size()) + " EXISTS\r\n* OK [UIDVALIDITY " +
                   std::to_string(validity_) + "] ok\r\n";
            out += tag + " OK [READ-WRITE] selected\r\n";
            lock.unlock();
            if (!c.offer(out))
                break;
            continue;
        } else if (verb == "UID" && has(upper(command), " SEARCH ")) {
            out += "* SEARCH";
            for (const Message& m : messages_)
                out += " " + std::to_string(m.uid);
            for (std::uint32_t u : undelivered_)
                out += " " + std::to_string(u);
            out += "\r\n";
        } else if (verb == "UID" && has(upper(command), " FETCH ")) {
            // In "UID FETCH 1:4 (FLAGS)" the search from index 4 finds the blank after FETCH,
            // which leaves "1:4 (FLAGS)", whose first word is the set.
            std::string rest = command.substr(command.find(' ', 4) + 1); // the set and the items
            const std::string set = rest.substr(0, rest.find(' '));
            // Messages outside the set count too: with the UIDs 7, 9 and 12, the set "9:*" yields
            // the sequence numbers 2 and 3.
            std::size_t seq = 0;
            std::vector<std::pair<std::size_t, Message>> told;
            for (const Message& m : messages_)
                if (++seq; in_set(set, m.uid))
                    told.emplace_back(seq, m);
            if (stray_)
                told.emplace_back(messages_.size() + 1, *stray_);
            for (const auto& [seq, m] : told) {
                // A stray that is not marked whole is answered with just its UID and FLAGS.
                const bool whole = !stray_ || m.uid != stray_->uid || stray_whole_;
                std::string header = "From: Eva <eva@example.org>\r\nTo: jana@example.org\r\nSubject: " +
                                     m.subject + "\r\nMessage-ID: <" + std::to_string(validity_) + "." +
                                     std::to_string(m.uid) + "@example.org>\r\n\r\n";
                std::string text = "telo zpravy\r\n";
                if (!m.raw.empty()) {
                    const std::size_t blank = m.raw.find("\r\n\r\n");
                    header = m.raw.substr(0, blank + 4);
                    text = m.raw.substr(blank + 4);
                }
                // The size of the complete message, also where the bytes sent are cut: with 5000
                // bytes and sent_up_to at 100, the answer says RFC822.SIZE 5000 but carries a
                // literal of 100.
                const std::string size = std::to_string(header.size() + text.size());
                out += "* " + std::to_string(seq) + " FETCH (UID " + std::to_string(m.uid) + " FLAGS (" +
                       (m.seen ? "\\Seen" : "") + ")";
                if (whole && has(rest, "BODY.PEEK[HEADER]")) {
                    if (m.broken_answer)
                        out += " BODYSTRUCTURE ((\"text\" \"plain\" NIL NIL NIL \"7bit\" 4 1";
                    out += " INTERNALDATE \"" + m.internal_date + "\" RFC822.SIZE " + size + " BODY[HEADER] " +
                           literal(header) + " BODY[TEXT]<0> " + literal(text.substr(0, 4096));
                } else if (whole && (has(rest, "BODY[]") || has(rest, "BODY.PEEK[]"))) {
                    const std::string all = header + text;
                    out += " INTERNALDATE \"" + m.internal_date + "\" RFC822.SIZE " + size + " BODY[] " +
                           literal(all.substr(0, m.sent_up_to.value_or(all.size())));
                }
                out += ")\r\n";
            }
        } else if (verb == "LOGOUT") {
            out += "* BYE logging out\r\n" + tag + " OK done\r\n";
            lock.unlock();
            c.offer(out);
            break;
        }
        out += tag + " OK done\r\n";
        lock.unlock();
        if (!c.offer(out))
            break;
    }
    std::lock_guard lock(mu_);
    // Taken out before the close, both under mu_, or reset_connections could shut down a new
    // socket that got the same number.
    open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
    ::close(fd);
}

} // namespace test_mail
