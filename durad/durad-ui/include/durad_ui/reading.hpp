#pragma once
// The reading pane and the operations it starts on the mail runtime:
// opening a message (wherever it lives, its inline pictures as data
// addresses, marked read), saving an attachment into the downloads folder
// or where the user chose, answering an invitation, and fetching a picture
// from the network once the user allowed it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_mail/backend.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/itip.hpp"
#include "core_mail/records.hpp"
#include "durad_ui/runtime.hpp"
#include "gui/latest.hpp"

namespace durad_ui::account {
class Account;
}
namespace kit {
class HtmlPictures;
struct HtmlReach;
}

namespace durad_ui::reading {

// What a queued message held back for good shows in the pane: why, and
// whether the user may send it again (one its server was given and never
// answered: only the user knows whether it came).
struct Refusal {
    std::string text;
    bool send_again = false;
    bool operator==(const Refusal&) const = default;
};

struct Opened {
    core_mail::mail::Message message;
    // Content id to "data:{type};base64,{bytes}".
    std::map<std::string, std::string> pictures;
    bool was_unseen = false;
    // A queued message held back for good: why.
    std::optional<Refusal> refusal;
};

// Without a backend only the cache (or the outbox) answers; nothing is
// downloaded or marked then.
runtime::Outcome<Opened> load_message(const std::optional<core_mail::mail::Backend>& backend,
                                      const core_mail::cache::Cache& cache, const std::string& account,
                                      const std::string& id);

// Why the queued message is held back for good, in the user's words;
// nothing while it waits to go (or when that cannot be read).
std::optional<Refusal> refusal_of(const core_mail::cache::Cache& cache, const std::string& account,
                                  const std::string& id);

runtime::Join<Opened> load_message_task(runtime::Runtime& rt, std::optional<core_mail::mail::Backend> backend,
                                        core_mail::cache::Cache cache, std::string account, std::string id);

// An attachment saved in the downloads folder: the path written and the
// file's first bytes (at most 512), read there, for telling what it really
// is.
struct Saved {
    std::filesystem::path path;
    std::string head;
};
runtime::Join<Saved> save_attachment(runtime::Runtime& rt, core_mail::mail::Backend backend,
                                          core_mail::mail::Attachment attachment);

// The user's downloads folder (made when missing), where the save dialog
// starts.
runtime::Join<std::filesystem::path> downloads_folder_task(runtime::Runtime& rt);

// Downloads the attachment and writes it to exactly the path the user
// chose (the save dialog asked before replacing a file there), as
// `core_mail::files::save` does; a failure in the user's words.
runtime::Join<void> save_attachment_to(runtime::Runtime& rt, core_mail::mail::Backend backend,
                                            core_mail::mail::Attachment attachment, std::filesystem::path path);

// Sends an invitation's answer at once through the connection (not through
// the outbox). Only whether it went matters to the pane, so the sent
// message's id is not handed back.
runtime::Join<void> send_answer(runtime::Runtime& rt, core_mail::mail::Backend backend,
                                core_mail::mail::Identity identity, std::vector<core_mail::mail::Mailbox> mailboxes,
                                core_mail::mail::Draft reply);

// A picture of a message from the network, for the body view once the user
// allowed it: http or https only, at most 10 MiB in at most 20 s, sent with
// no cookie, no credentials and no referrer, no redirect followed; nothing
// when any of that does not hold or the server gives no picture.
std::optional<std::string> remote_picture(const std::string& url);

// "Jana <jana@x>, petr@y": named addresses with their address, bare ones
// alone; empty without a list.
std::string address_list(const std::optional<std::vector<core_mail::mail::Address>>& list);
// What a message that came in part says under its header: how much of it
// came, and which attachments (named as their cards name them) and whether
// its text did not come whole. Empty for a whole message.
std::string partial_text(const core_mail::mail::Message& message);
// A receive time in the local zone, "4. 6. 2025 9:05"; empty when it does
// not read as a date and time.
std::string header_date(const std::string& received);
// An invitation's time in the local zone: "čt 5. 6. 2025 9:00–10:30", or
// for a whole day "čt 5. 6. 2025"; empty outside the dates the system
// can write.
std::string invitation_time(const core_mail::itip::CalendarEvent& event);

// What a file is when opening it would run a program rather than show a
// document, as the question about it names it ("spouštěč aplikace
// (.desktop)", "skript (.sh)", "spustitelný program (ELF)"); nothing for
// any other file. Judged by the name's extension, by the media type the
// message gives it, and by the file's first bytes when they are known (a
// launcher, a script or a program under a document's name).
std::optional<std::string> runs_code(std::string_view name, std::string_view media_type,
                                     std::string_view head = {});

// What the reading pane asks of the mail window.
struct ReadingEvent {
    enum class Kind : std::uint8_t {
        Compose,  // write to an address (`value`)
        Seen,     // the message `value` was marked read
        Answered, // the invitation of message `value` was answered
    };
    Kind kind = Kind::Compose;
    std::string value;
    // With Answered: the account and the folder the answered message lay
    // in when its answer was sent (the pane may show another one by then).
    std::optional<gui::Entity<account::Account>> account{};
    std::optional<std::string> folder{};
};

enum class Answer : std::uint8_t { Accepted = 1, Tentative = 2, Declined = 3 };

// The reading pane: one message of one account, with its header,
// attachment cards, invitation and body. It loads what it is asked to show
// off the UI thread; only the load started last may show its message.
class ReadingPane {
public:
    using Cx = gui::Context<ReadingPane>;

    // The invitation of the shown message, kept when it asks (REQUEST) or
    // calls off (CANCEL).
    std::optional<core_mail::itip::Invite> invitation;
    std::optional<core_mail::mail::Message> message;
    // What the body view shows.
    std::string html;
    // A failed load, drawn only while no message is shown.
    std::optional<std::string> error;
    // One line under the invitation: attachment and answer progress, owned
    // by the click that set it last.
    gui::Latest<std::string> notice;
    // A queued message its server refused for good: why, under its header.
    std::optional<Refusal> refusal;
    // The shown message's inline pictures: content id to data address;
    // replaced whole with each message, never edited.
    std::shared_ptr<const std::map<std::string, std::string>> pictures =
        std::make_shared<const std::map<std::string, std::string>>();
    std::optional<gui::Entity<account::Account>> account;
    // The message asked for last.
    std::optional<std::string> message_id;
    // Raised by every open and clear; a load applies only while it matches.
    std::uint64_t generation = 0;
    // The generation whose load has come back, and whether the pane says
    // that it waits for one that takes longer than a moment.
    std::uint64_t loaded = 0;
    bool waiting = false;
    // Whether pictures from the network were held back from `html`.
    bool held_back = false;
    bool show_pictures = false;
    // Attachments that would run a program, saved rather than opened, by
    // blob id: where each went and what the notice said. Clicked again, the
    // card says so again instead of writing another copy.
    std::map<std::string, std::pair<std::filesystem::path, std::string>> kept_programs;
    // The answer sent for the shown invitation.
    std::optional<Answer> answer;
    // The body's pictures, made anew with each `html`.
    std::shared_ptr<kit::HtmlPictures> images;
    // How far the body is drawn and scrolled, made anew with each message.
    std::shared_ptr<kit::HtmlReach> reach;

    void open(gui::Entity<account::Account> account, std::string id, Cx& cx);
    void clear(Cx& cx);
    // Drops what the shown message brought (body, pictures, invitation,
    // answer, notices), keeping which message was asked for last.
    void drop_shown();
    // The id of the message the pane was asked to show, if any.
    const std::optional<std::string>& shown() const { return message_id; }
    // Makes `html` and `held_back` again from the shown message (after the
    // pictures switch changed, say); nothing without a message. Its callers
    // redraw.
    void refresh_html();
    // The shown queued message's refusal read again, as its account's
    // outbox changed: an answer that came while it is shown is drawn
    // without opening it again. Nothing for any other message.
    void refresh_refusal(Cx& cx);
    // "Odeslat znovu" of a queued message its server never answered: the
    // user's word that it may go again, which the account's outbox pass
    // then sends.
    void send_again(Cx& cx);

    // The click of an attachment card, of its "Uložit jako…" button, and of
    // an answer button; the index counts every attachment of the message.
    // A file that would run a program when opened is only saved into the
    // downloads folder, after a question that names what it is.
    void open_attachment(std::size_t index, gui::Window& window, Cx& cx);
    void save_attachment(std::size_t index, gui::Window& window, Cx& cx);
    void send_answer(Answer kind, Cx& cx);
    // A link clicked in the body, with the text it shows: a web link whose
    // text names another address opens only after a question.
    void follow_link(const std::string& href, const std::string& text, gui::Window& window, Cx& cx);
    std::optional<std::pair<core_mail::mail::Attachment, core_mail::mail::Backend>> fetchable(std::size_t index,
                                                                                             Cx& cx);

    gui::AnyElement render(gui::Window& window, Cx& cx);
};

} // namespace durad_ui::reading
