#pragma once
// The operations the reading pane starts on the mail runtime: opening a
// message (wherever it lives, its inline pictures as data addresses, marked
// read) and saving an attachment into the downloads folder.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "core_mail/backend.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/records.hpp"
#include "durad_ui/runtime.hpp"

namespace durad_ui::account {
class Account;
}

namespace durad_ui::reading {

struct Opened {
    core_mail::mail::Message message;
    // Content id to "data:{type};base64,{bytes}".
    std::map<std::string, std::string> pictures;
    bool was_unseen = false;
};

// Without a backend only the cache (or the outbox) answers; nothing is
// downloaded or marked then.
runtime::Outcome<Opened> load_message(const std::optional<core_mail::mail::Backend>& backend,
                                      const core_mail::cache::Cache& cache, const std::string& account,
                                      const std::string& id);

runtime::Join<Opened> load_message_task(runtime::Runtime& rt, std::optional<core_mail::mail::Backend> backend,
                                        core_mail::cache::Cache cache, std::string account, std::string id);

// The path written in the downloads folder.
runtime::Join<std::filesystem::path> save_attachment_task(runtime::Runtime& rt, core_mail::mail::Backend backend,
                                                          core_mail::mail::Attachment attachment);

// What the reading pane asks of the mail window.
struct ReadingEvent {
    enum class Kind : std::uint8_t {
        Compose,  // write to an address (`value`)
        Seen,     // the message `value` was marked read
        Answered, // the message `value` was answered
    };
    Kind kind = Kind::Compose;
    std::string value;
};

// The reading pane: one message of one account. So far it keeps what it is
// asked to show and draws nothing; loading and drawing the message come
// with the pane's own views.
class ReadingPane {
public:
    std::optional<gui::Entity<account::Account>> account;
    // The message asked for, and the record once it is loaded.
    std::optional<std::string> message_id;
    std::optional<core_mail::mail::Message> message;
    // Whether pictures from the network may show, and the inline pictures'
    // addresses by content id.
    bool show_pictures = false;
    std::map<std::string, std::string> pictures;
    // The open message as shown, and whether a network picture was held back.
    std::optional<std::string> html;
    bool blocked = false;

    void open(gui::Entity<account::Account> account, std::string id, gui::Context<ReadingPane>& cx);
    void clear(gui::Context<ReadingPane>& cx);
    // The id of the message the pane shows, if any.
    const std::optional<std::string>& shown() const { return message_id; }
    // Makes the shown HTML of the open message again (after the pictures
    // switch changed, say); nothing without an open message.
    void show_html(gui::Context<ReadingPane>& cx);

    gui::AnyElement render(gui::Window& window, gui::Context<ReadingPane>& cx);
};

} // namespace durad_ui::reading
