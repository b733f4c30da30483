#pragma once
// The app's desktop notifications: what ties a notification to its thread,
// meeting or call, the buttons of each kind, and how an answer to one becomes
// a message for the main UI entity. Answers arrive on the notification
// centre's thread; they only pass through the two slots below, whose
// channels the main UI entity drains on the UI thread.
#include "core_base/channel.hpp"
#include "notify/centre.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sevo_app::macos {

// An answer to an incoming-call notification.
struct CallResponse {
    std::int64_t call = 0;
    // 0 "video", 1 "audio", 2 "decline", 3 the notification itself was clicked.
    std::uint8_t action = 0;
    friend bool operator==(const CallResponse&, const CallResponse&) = default;
};

// An answer to a message or meeting notification.
struct NoticeResponse {
    bool meeting = false;
    std::int64_t id = 0;
    std::optional<std::string> reply; // typed into the notification; never blank
    friend bool operator==(const NoticeResponse&, const NoticeResponse&) = default;
};

using CallResponses = std::shared_ptr<core_base::Channel<CallResponse>>;
using NoticeResponses = std::shared_ptr<core_base::Channel<NoticeResponse>>;

// The slots hold the senders given by the latest post of each kind; an
// answer that finds its slot empty, or the channel closed, is dropped.
void fill_call_response_slot(CallResponses sender);
void fill_notice_response_slot(NoticeResponses sender);

// Thread identifiers: "thread={}", "meeting={}", "call={};look".
std::string notice_thread(bool meeting, std::int64_t id);
std::string call_thread(std::int64_t call);
// Request identifiers: the thread identifier, "#" and a process-wide counter
// from 1 for messages and meetings; "call={}" for a call, so that its
// notification can be withdrawn when the ring ends.
std::string next_notice_request(std::string_view thread);
std::string call_request(std::int64_t call);

// The categories "reply" (a typed answer) and "call" ("video", "audio",
// "decline").
std::vector<notify::Category> notification_categories();

// Routes one answer: `thread` is the answered notification's thread
// identifier, `action` the chosen action ("default" for the notification
// itself), `typed` the text of a typed answer.
void on_notification_response(std::string_view thread, std::string_view action,
                              std::optional<std::string_view> typed);
// The same for an answer as the centre reports it; a closed notification
// sends nothing.
void did_receive_response(const notify::Response& response);

// The notification centre, held: while any holder is there, the centre
// runs (the first holder starts it when the session bus has a notification
// service, with the two categories, and logs what the service allows;
// without one nothing happens, and a later holder tries again). As the last
// holder goes, the centre ends and its thread is joined (the notices it
// posted stay with the service). The application holds it from `menus` on
// until it goes; a test that posts notices holds it for the test.
class HeldNotifications {
public:
    HeldNotifications();
    ~HeldNotifications();
    HeldNotifications(const HeldNotifications&) = delete;
    HeldNotifications& operator=(const HeldNotifications&) = delete;
};
// The centre, or nothing when there is no notification service or nothing
// holds it.
notify::Centre* notification_center();
// Takes back the notification of a call whose ring ended.
void withdraw_notifications(std::int64_t call);

} // namespace sevo_app::macos
