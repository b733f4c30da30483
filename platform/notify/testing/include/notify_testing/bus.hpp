#pragma once
// Test support: a private session bus for the test process and a mock
// notification service on it (python3-dbusmock's notification_daemon
// template, run by Debian's interpreter), with its call log and its signals.
#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace notify_testing {

// Starts a bus of this process's own and points DBUS_SESSION_BUS_ADDRESS at
// it; call it before anything connects to the session bus. The bus allows
// no service to be started on demand. False when it cannot be started.
bool start_private_bus();

// One Notify call as the service received it. Hint values are in GVariant
// text form ("true", "'message-new-instant'").
struct NotifyCall {
    std::uint32_t replaces_id = 0;
    std::string summary;
    std::string body;
    std::vector<std::string> actions; // key, label, key, label, ...
    std::map<std::string, std::string> hints;
};

class MockDaemon {
public:
    // Owns the service name with these capabilities (space separated).
    explicit MockDaemon(const std::string& capabilities);
    ~MockDaemon(); // stops the service and waits until the name is free
    MockDaemon(const MockDaemon&) = delete;
    MockDaemon& operator=(const MockDaemon&) = delete;

    bool up() const { return up_; }
    std::vector<NotifyCall> notify_calls() const;
    std::vector<std::uint32_t> close_calls() const;

    // Signals sent by the service itself.
    void action_invoked(std::uint32_t id, const std::string& key) const;
    void replied(std::uint32_t id, const std::string& text) const;
    void closed(std::uint32_t id, std::uint32_t reason) const;

private:
    void emit(const char* name, const char* signature, const std::string& args) const;
    pid_t pid_ = -1;
    bool up_ = false;
};

// ActionInvoked with the service's interface and path, sent by a connection
// that does not own the service name.
void stranger_action_invoked(std::uint32_t id, const std::string& key);

// How many connections this process holds to the session bus.
int connections_of_this_process();

} // namespace notify_testing
