#pragma once
// Desktop notifications through the session bus's notification service. One
// thread ("sevo-notify") with a main context of its own talks to the service,
// so the centre works headless as well as beside a toolkit's main loop. It
// posts, replaces and withdraws notifications by the caller's request
// identifier and turns the service's answers into responses.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace notify {

// The action key of a click on the notification itself.
inline constexpr std::string_view kDefaultAction = "default";

// One button of a category. A text-input button is offered only where the
// service takes typed answers; elsewhere the notification goes without it.
struct Action {
    std::string id;
    std::string title;
    bool text_input = false;
    std::string send_title{};  // text input: the send button's label
    std::string placeholder{}; // text input: the hint in the empty field
};

// The buttons that notifications of one kind carry.
struct Category {
    std::string id;
    std::vector<Action> actions;
};

struct Notice {
    // A later post with the same request identifier replaces this one;
    // `withdraw` takes it back.
    std::string request;
    // Carried back in every response, to tell which notice was answered.
    std::string thread;
    std::string title;
    // Shown as plain text: markup characters are escaped for services that
    // would read markup.
    std::string body;
    std::string category; // empty: no buttons besides the click on the notice
    bool sound = false;
    // A picture file of this process's own (an absolute path) shown with the
    // notice; empty: none.
    std::string image{};
};

struct Response {
    enum class Kind {
        Action, // a button or the notice itself (`kDefaultAction`) was chosen
        Reply,  // a typed answer
        Closed, // the notice went away (dismissed, expired or withdrawn)
    };
    Kind kind = Kind::Action;
    std::string thread;
    std::string request;
    std::string action;               // Action: the key; Reply: the text-input button's id
    std::optional<std::string> reply; // Reply: the typed text
};

class Centre {
public:
    using Handler = std::function<void(Response)>;

    // Starts the thread. Nothing when the session bus cannot be reached or
    // has no notification service. `on_response` runs on the centre's thread,
    // for answers of the current service owner to notices posted here.
    static std::unique_ptr<Centre> start(std::string app_name, Handler on_response);
    ~Centre(); // stops the thread; the notices on screen stay
    Centre(const Centre&) = delete;
    Centre& operator=(const Centre&) = delete;

    // Replaces the categories; notices posted later use them.
    void set_categories(std::vector<Category> categories);
    // Queued for the centre's thread; a failure to post is dropped.
    void post(Notice notice);
    void withdraw(std::string request);
    // Waits until everything asked before has been done.
    void flush();
    // The service's capabilities as last read ("actions", "body-markup", ...).
    std::vector<std::string> capabilities();
    // Whether a service owns the name now (or the bus starts one on demand):
    // false from the moment the service leaves the bus until one comes back.
    bool has_service();

    struct Impl;

private:
    explicit Centre(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace notify
