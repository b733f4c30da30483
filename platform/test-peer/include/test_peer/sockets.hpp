#pragma once
// The TCP sockets of a process toward a loopback port and the state of
// each, as Linux reports them under /proc: for tests that check that a
// connection the far end ended is closed here too, not left half-closed
// (CLOSE-WAIT) until something happens to use it again.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace test_peer {

// The next line a peer sent on `fd` (with its line end), read on from what
// `buf` holds; empty once the peer has closed the connection.
inline std::string next_line(int fd, std::string& buf) {
    for (;;) {
        if (const std::size_t lf = buf.find('\n'); lf != std::string::npos) {
            std::string out = buf.substr(0, lf + 1);
            buf.erase(0, lf + 1);
            return out;
        }
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return {};
        buf.append(chunk, static_cast<std::size_t>(n));
    }
}

// A listening socket on a free loopback port (-1 if none could be made);
// `port` is set to it.
inline int loopback_listener(std::uint16_t& port, int backlog) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

enum class TcpState { Established, CloseWait, Other };

// The states of the process's sockets (this one's when `pid` is 0) whose far
// end is `port` over IPv4.
inline std::vector<TcpState> tcp_states_toward(std::uint16_t port, pid_t pid = 0) {
    const std::filesystem::path proc = pid > 0
                                           ? std::filesystem::path("/proc") / std::to_string(pid)
                                           : std::filesystem::path("/proc/self");
    // The socket inodes the process holds open.
    std::set<std::string> inodes;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator(proc / "fd", ec)) {
        std::error_code link_ec;
        const std::string target = std::filesystem::read_symlink(fd.path(), link_ec).string();
        if (!link_ec && target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    std::vector<TcpState> out;
    std::ifstream table(proc / "net" / "tcp");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        const auto colon = remote.find(':');
        if (colon == std::string::npos || !inodes.count(inode) ||
            std::strtoul(remote.c_str() + colon + 1, nullptr, 16) != port)
            continue;
        out.push_back(state == "01"   ? TcpState::Established
                      : state == "08" ? TcpState::CloseWait
                                      : TcpState::Other);
    }
    return out;
}

inline std::size_t count_state(const std::vector<TcpState>& states, TcpState wanted) {
    std::size_t n = 0;
    for (TcpState s : states)
        n += s == wanted;
    return n;
}

} // namespace test_peer
