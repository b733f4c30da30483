#pragma once
// A scripted IMAP server on loopback for the tests of exchanges that a real
// server rarely shows: it serves each connection it accepts with a script.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "core_mail/imap.hpp"
#include "core_mail/imap_text.hpp"
#include "mail_peers.hpp"
#include "test_peer/sockets.hpp"

namespace scripted_imap {

using namespace core_mail;

// Serves every connection it accepts with the script, one after another,
// and keeps the lines each connection sent.
class ScriptedServer {
public:
    struct Conn {
        int fd;
        std::string buf;
        void send(const std::string& s) { (void)!::write(fd, s.data(), s.size()); }
        // False once the client has closed the connection (no signal).
        bool offer(const std::string& s) { return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size()); }
        // The next line the client sent; empty when it closed.
        std::string line() {
            return test_peer::next_line(fd, buf);
        }
        // The next `n` bytes the client sent (fewer when it closed).
        std::string bytes(std::size_t n) {
            while (buf.size() < n) {
                char chunk[4096];
                const ssize_t got = ::read(fd, chunk, sizeof chunk);
                if (got <= 0)
                    break;
                buf.append(chunk, static_cast<std::size_t>(got));
            }
            std::string out = buf.substr(0, n);
            buf.erase(0, out.size());
            return out;
        }
        // Until the client closes the connection.
        void drain() {
            while (!line().empty()) {
            }
        }
    };
    using Script = std::function<void(Conn&, int number)>;

    explicit ScriptedServer(Script script) {
        listener_ = mail_peers::loopback_listener(port_, 4);
        thread_ = std::thread([this, script] {
            for (int n = 0;; ++n) {
                int fd = ::accept(listener_, nullptr, nullptr);
                if (fd < 0)
                    return;
                connections_ = n + 1;
                Conn c{fd, {}};
                script(c, n);
                ::close(fd);
            }
        });
    }
    ~ScriptedServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    std::uint16_t port() const { return port_; }
    int connections() const { return connections_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// Greeting, LOGIN and CAPABILITY as a server answers them.
inline void sign_in(ScriptedServer::Conn& c, const std::string& capabilities = "IMAP4rev1 IDLE") {
    c.send("* OK ready\r\n");
    std::string login = c.line();
    c.send(login.substr(0, login.find(' ')) + " OK signed in\r\n");
    std::string cap = c.line();
    c.send("* CAPABILITY " + capabilities + "\r\n" + cap.substr(0, cap.find(' ')) + " OK done\r\n");
}

inline std::string tag_of(const std::string& line) { return line.substr(0, line.find(' ')); }

// Selects the folder on the account's connection by the road the program
// takes: a refresh whose one cached id is of another numbering gives the
// folder's cache up after the SELECT alone.
inline core_base::Result<void, Error> selected(const imap::Imap& imap, const std::string& folder) {
    auto r = imap.refresh(folder, {imap::id(0xffffffffu, 1, folder)});
    if (!r)
        return core_base::err(std::move(r.error()));
    return core_base::ok;
}

inline imap::Imap backend(std::uint16_t port) {
    account::ImapSettings s;
    s.imap = {"127.0.0.1", port, account::Security::Plain, "jana"};
    return imap::Imap(s, "heslo");
}

} // namespace scripted_imap
