#pragma once
// A small IMAP server of the tests' own on loopback, for the exchanges a real
// server does not show on request: one folder, INBOX, whose UIDVALIDITY and
// UIDs the test changes under open connections, and whose message answers it
// can hold for as long as it likes. It speaks plain text (no TLS), takes any
// sign-in, answers LIST, STATUS, SELECT, UID SEARCH (every message, whatever
// the criteria), UID FETCH, IDLE and NOOP, and OK to everything else. Every
// connection is served on a thread of its own.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test_mail {

class ImapPeer {
public:
    struct Message {
        std::uint32_t uid = 0;
        std::string subject;
        std::string internal_date; // "01-Jan-2024 10:00:00 +0000"
        bool seen = false;
        // The whole message as sent (header, blank line, body) in place of
        // the one made of the subject; its own Subject header counts.
        std::string raw{};
        // Its whole form is sent only this far, while RFC822.SIZE tells its
        // true length, as a server that cuts a message short does.
        std::optional<std::size_t> sent_up_to{};
        // Its list entry's answer carries a BODYSTRUCTURE with a bracket too
        // few, which does not read.
        bool broken_answer = false;
    };

    ImapPeer();
    ~ImapPeer();
    ImapPeer(const ImapPeer&) = delete;
    ImapPeer& operator=(const ImapPeer&) = delete;

    std::uint16_t port() const { return port_; }

    // The folder's UIDVALIDITY and messages, in UID order. A change of the
    // UIDVALIDITY is told on every selected connection with its next answer
    // (an untagged "OK [UIDVALIDITY n]"), as a server that renumbers a
    // folder under an open SELECT does.
    void set_folder(std::uint32_t validity, std::vector<Message> messages);
    // Every UID FETCH answer also tells of this message, never asked for, as
    // a server that answers beyond the set does: as the items asked would
    // give it (`whole`), or its UID and flags alone. None: no such answer.
    void answer_unasked(std::optional<Message> stray, bool whole = true);
    // UIDs that every UID SEARCH names besides the folder's messages and no
    // FETCH ever answers for, as a server whose index and store disagree.
    void list_undelivered(std::vector<std::uint32_t> uids);
    // While held, a UID FETCH of list entries is read but not answered;
    // released, the held answers go out.
    void hold(bool held);
    // While held, no command of any connection is answered (new connections
    // are greeted, then held too), as a server that stops answering does;
    // released, the held answers go out.
    void hold_everything(bool held);
    // Ends every open connection (as a server restart does); later ones are
    // served again.
    void reset_connections();
    // The commands received so far, each without its tag and line end.
    std::vector<std::string> commands() const;
    // How many commands are waiting for a held answer.
    int waiting() const;

private:
    struct Served;
    void serve(int fd);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread accepting_;
    mutable std::mutex mu_;
    std::condition_variable changed_;
    std::uint32_t validity_ = 1;
    std::vector<Message> messages_;
    std::optional<Message> stray_;
    std::vector<std::uint32_t> undelivered_;
    bool stray_whole_ = true;
    bool held_ = false;
    bool held_all_ = false;
    bool stopping_ = false;
    int waiting_ = 0;
    std::vector<std::string> commands_;
    std::vector<int> open_;
    std::vector<std::thread> threads_;
};

} // namespace test_mail
