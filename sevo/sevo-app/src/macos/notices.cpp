#include "sevo_app/macos/notices.hpp"

#include "core_base/text.hpp"

#include "core_clients/utf8.hpp"
#include "core_telemetry/log.hpp"

#include <atomic>
#include <charconv>
#include <mutex>
#include <utility>

namespace sevo_app::macos {

namespace {

constexpr char kNotifyTarget[] = "sevo_app::macos::notify";

std::mutex g_call_mu;
CallResponses call_response_slot;
std::mutex g_notice_mu;
NoticeResponses notice_response_slot;
std::atomic<std::uint64_t> g_notice_counter{1};

// Started by the first holder, ended by the last (HeldNotifications).
std::mutex g_centre_mu;
notify::Centre* g_centre = nullptr;
std::size_t g_holders = 0;

// A decimal signed 64-bit number: one optional "+" or "-", then ASCII digits
// only, at least one, without overflow.
std::optional<std::int64_t> parse_id(std::string_view text) {
    return core_base::text::signed_digits(text);
}

// The answer without the blanks around it; one of blanks alone is no
// answer, since it would post a message of nothing but spaces.
std::optional<std::string> reply_text(std::optional<std::string_view> typed) {
    if (!typed)
        return std::nullopt;
    const std::string_view trimmed = core_clients::trim_space(*typed);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

std::optional<std::uint8_t> call_action(std::string_view action) {
    if (action == "video")
        return 0;
    if (action == "audio")
        return 1;
    if (action == "decline")
        return 2;
    if (action == notify::kDefaultAction)
        return 3;
    return std::nullopt;
}

// "call={id};{word}" with one of the words the app writes; the action comes
// from the answer, the word is only checked.
bool route_call(std::string_view rest, std::string_view action) {
    auto semicolon = rest.find(';');
    if (semicolon == std::string_view::npos)
        return false;
    std::string_view word = rest.substr(semicolon + 1);
    if (word != "look" && word != "video" && word != "audio" && word != "decline")
        return false;
    auto id = parse_id(rest.substr(0, semicolon));
    if (!id)
        return false;
    if (auto code = call_action(action)) {
        std::lock_guard lock(g_call_mu);
        if (call_response_slot)
            (void)call_response_slot->try_send(CallResponse{*id, *code});
    }
    return true;
}

} // namespace

void fill_call_response_slot(CallResponses sender) {
    std::lock_guard lock(g_call_mu);
    call_response_slot = std::move(sender);
}

void fill_notice_response_slot(NoticeResponses sender) {
    std::lock_guard lock(g_notice_mu);
    notice_response_slot = std::move(sender);
}

std::string notice_thread(bool meeting, std::int64_t id) {
    return (meeting ? "meeting=" : "thread=") + std::to_string(id);
}

std::string call_thread(std::int64_t call) {
    return "call=" + std::to_string(call) + ";look";
}

std::string next_notice_request(std::string_view thread) {
    return std::string(thread) + "#" + std::to_string(g_notice_counter.fetch_add(1));
}

std::string call_request(std::int64_t call) {
    return "call=" + std::to_string(call);
}

// The call's answers carry no foreground or destructive mark: the desktop's
// notification service has no such marks, and the app brings its window
// forward itself when an answer needs it.
std::vector<notify::Category> notification_categories() {
    return {
        {"reply", {{"reply", "Odpovědět", true, "Odeslat", "Napište odpověď"}}},
        {"call", {{"video", "Přijmout s videem"}, {"audio", "Přijmout"}, {"decline", "Odmítnout"}}},
    };
}

void on_notification_response(std::string_view thread, std::string_view action,
                              std::optional<std::string_view> typed) {
    constexpr std::string_view kCall = "call=";
    if (thread.substr(0, kCall.size()) == kCall && route_call(thread.substr(kCall.size()), action))
        return;
    // Everything else, a malformed call identifier too, must be "thread={id}"
    // or "meeting={id}".
    auto equals = thread.find('=');
    if (equals == std::string_view::npos)
        return;
    std::string_view key = thread.substr(0, equals);
    if (key != "thread" && key != "meeting")
        return;
    auto id = parse_id(thread.substr(equals + 1));
    if (!id)
        return;
    NoticeResponse response{key == "meeting", *id, reply_text(typed)};
    std::lock_guard lock(g_notice_mu);
    if (notice_response_slot)
        (void)notice_response_slot->try_send(std::move(response));
}

void did_receive_response(const notify::Response& response) {
    switch (response.kind) {
    case notify::Response::Kind::Action:
        on_notification_response(response.thread, response.action, std::nullopt);
        break;
    case notify::Response::Kind::Reply:
        on_notification_response(response.thread, response.action,
                                 std::optional<std::string_view>(response.reply.value_or("")));
        break;
    case notify::Response::Kind::Closed:
        break;
    }
}

HeldNotifications::HeldNotifications() {
    std::lock_guard lock(g_centre_mu);
    ++g_holders;
    if (g_centre)
        return;
    auto centre = notify::Centre::start("sevo", did_receive_response);
    if (!centre)
        return;
    centre->set_categories(notification_categories());
    // The service has no permission of its own to ask for: being on the bus
    // is the permission.
    SEVO_INFO(kNotifyTarget, "notifications asked for", {{"granted", true}, {"why", ""}});
    SEVO_INFO(kNotifyTarget, "notifications: 0 not asked yet, 1 refused, 2 allowed",
              {{"status", 2}});
    g_centre = centre.release();
}

HeldNotifications::~HeldNotifications() {
    std::unique_ptr<notify::Centre> centre;
    {
        std::lock_guard lock(g_centre_mu);
        if (--g_holders == 0)
            centre.reset(std::exchange(g_centre, nullptr));
    }
    // Outside the lock: the centre's thread may be routing an answer, and
    // the end joins it.
}

notify::Centre* notification_center() {
    std::lock_guard lock(g_centre_mu);
    return g_centre;
}

void withdraw_notifications(std::int64_t call) {
    if (auto* centre = notification_center())
        centre->withdraw(call_request(call));
}

} // namespace sevo_app::macos
